/*
 * Carries a driver's property sheet through the stages that the common sheet reports. Dispatch
 * turns the reason code into a call of a virtual handler, so the document sheet can add its
 * open-sheet counter to INIT and DESTROY and leave the rest to the base. INIT fills m_pages from
 * the layout's tabs, and an accepted SET_RESULT runs Commit, which completes the data manager's
 * model and then saves it.
 */
#include "ui/entry/prop_sheet.h"

#include <list>
#include <string>
#include <stdexcept>
#include <utility>

#include "compat/combase.h"
#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_handler_output_bin.h"
#include "framework/manager/device_model_mgr.h"
#include "framework/model/per_printer_key.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/kp_file.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/public_devmode_sync.h"
#include "framework/settings/vlk_info.h"
#include "ui/controls/ctrl_with_cst_handler.h"
#include "ui/dialogs/ctrl_base.h"
#include "ui/dialogs/dsp_base.h"
#include "ui/docevents/doc_prop_file.h"
#include "ui/entry/dsp_creator.h"

namespace sheetui {

namespace {

constexpr char kDocPropFileName[] = "DocPropFileName";
constexpr char kPrinterPreference[] = "PrinterPreference";

// The living controls and their handlers, to the debugger.
void TraceSheetObjects(const char16_t* stage) {
  std::u16string line = kSheetObjectsTrace;
  line.append(stage).append(u": ");
  line.append(Kppf::Utf8ToWide(std::to_string(CCtrlBase::LiveControlCount()))).append(u" controls, ");
  line.append(Kppf::Utf8ToWide(std::to_string(COwnedCstHandler::LiveCount())))
      .append(u" per-control constraint handlers\n");
  OutputDebugStringW(line.c_str());
}

}  // namespace

CPropSheet::CPropSheet(HANDLE comPropSheet, PFNCOMPROPSHEET callback, const OEMUIPSPARAM* params, int32_t uiMode,
                       Kppf::IDataMgr* dataMgr)
    : m_uiInfo(std::make_unique<Kppf::CSystemUIInfo>(comPropSheet, params, callback, uiMode)),
      m_dataMgr(dataMgr),
      m_uiMode(uiMode) {}

CPropSheet::~CPropSheet() { m_pages.clear(); }

LONG_PTR CPropSheet::Dispatch(PPROPSHEETUI_INFO info, LPARAM param) {
  if (!info || info->Version != PROPSHEETUI_INFO_VERSION) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  LONG_PTR value = 0;
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: value = OnInit(info); break;
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
      if (auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(param)) header->pTitle = kSheetHeaderTitle;
      break;
    case PROPSHEETUI_REASON_DESTROY: value = OnDestroy(); break;
    case PROPSHEETUI_REASON_SET_RESULT:
      // The result of this stage is the sheet's own (OnSetResult keeps it):
      // the core driver reads it to learn how the sheet ended.
      return OnSetResult(info, reinterpret_cast<const SETRESULT_INFO*>(param));
    default: break;
  }
  // SET_RESULT has returned before this line: a failed commit gives E_FAIL to the caller while
  // info->Result still says CPSUI_OK.
  info->Result = static_cast<ULONG_PTR>(value);
  return value;
}

LONG_PTR CPropSheet::OnInit(PPROPSHEETUI_INFO info) {
  // A later sheet shows in a common sheet of its own, with parameters of its
  // own: the context of the first one is gone with it.
  if (m_pages.empty() && info && info->lParamInit) {
    // Replaced only while no page exists, because BuildPages hands the pages m_uiInfo.get() as a
    // raw pointer. With a null lParamInit the constructor's context stays.
    m_uiInfo = std::make_unique<Kppf::CSystemUIInfo>(info->hComPropSheet,
                                                     reinterpret_cast<const OEMUIPSPARAM*>(info->lParamInit),
                                                     info->pfnComPropSheet, m_uiMode);
  }
  // S_FALSE, for COM already initialised on this thread, counts as success and needs its
  // CoUninitialize too; a failure such as RPC_E_CHANGED_MODE must not be balanced.
  if (SUCCEEDED(CoInitialize(nullptr))) ++m_comInits;
  TraceSheetObjects(u"INIT");
  return BuildPages();
}

LONG_PTR CPropSheet::BuildPages() {
  if (!m_dataMgr) return 0;
  const char* topLevel = m_uiMode == kUiModeDocument ? "DOCPROP" : "DEVPROP";
  std::list<std::string> tabs;
  try {
    if (!m_dataMgr->EnumTabs(topLevel, tabs)) return 0;
  } catch (const std::invalid_argument&) {
    return 0;  // a layout without sheets
  }
  for (const std::string& name : tabs) {
    std::unique_ptr<CDspBase> page = CreateTabByName(m_uiInfo.get(), m_dataMgr, m_uiInfo->HasPermission(), name);
    if (!page) continue;
    page->Create();
    // Moving the unique_ptr leaves the page at its address, so pointers to it survive growth of
    // the vector.
    m_pages.push_back(std::move(page));
  }
  return 0;
}

LONG_PTR CPropSheet::OnSetResult(PPROPSHEETUI_INFO info, const SETRESULT_INFO* result) {
  // A missing record counts as a cancel, so nothing is committed without an explicit CPSUI_OK.
  const LRESULT sheetResult = result ? result->Result : CPSUI_CANCEL;
  if (info) info->Result = static_cast<ULONG_PTR>(sheetResult);
  // A cancelled sheet keeps nothing of what the user changed in it.
  if (sheetResult != CPSUI_OK) return 0;
  return Commit();
}

void CPropSheet::SolveOutputBin(Kppf::CFinalSolutionsInfo& solutions) {
  Kppf::ICstHandler* main = m_dataMgr->GetConstraintSide();
  Kppf::IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr();
  // Leaves `solutions` empty, which Commit takes as no bin to set.
  if (!main || !manager) return;
  Kppf::CCstHandler_OutputBin handler(main, manager);
  handler.Solve(nullptr, 0, std::string(), std::string(), solutions);
}

LONG_PTR CPropSheet::Commit() {
  if (!m_dataMgr) return 0;
  const HANDLE printer = Printer();
  // The context of the sheet, classified now when no page did it.
  const int32_t context = m_uiInfo->GetUIContext(m_uiInfo->GetOwnerWindow());
  if (context == Kppf::CSystemUIInfo::kApplicationDocumentProperties) {
    std::string named;
    // The option must be readable, non-empty and name a file on disk. A name whose file has since
    // been deleted therefore gets a new temporary file.
    const bool exists = SUCCEEDED(m_dataMgr->GetCurrentOption(kDocPropFileName, named)) && !named.empty() &&
                        Kppf::FileExists(Kppf::Utf8ToWide(named).c_str());
    if (!exists) {
      CDocPropFile files(printer);
      std::u16string path;
      files.CreateTempFile(path, m_uiInfo->GetOwnerWindow());
      if (!path.empty()) m_dataMgr->SetCurrentOption(kDocPropFileName, Kppf::WideToUtf8(path));
    }
  } else if (context == Kppf::CSystemUIInfo::kPreferencesFromPrintersFolder) {
    m_dataMgr->SetCurrentOption(kPrinterPreference, "True");
  }

  Kppf::CFinalSolutionsInfo bins;
  SolveOutputBin(bins);
  const auto& found = bins.GetSolutions();
  // Leaves before the public fields are synced and the settings saved; with no candidate the
  // current bin stays and the commit goes on.
  if (found.size() > 1) return E_FAIL;
  if (found.size() == 1) m_dataMgr->SetCurrentOption(found.front().feature, found.front().option);

  Kppf::IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr();
  // Has to follow the bin choice and precede SaveSettings, so that the public DEVMODE fields
  // reflect the chosen bin when they are stored.
  Kppf::CModifyDevmode(manager, nullptr).SyncToPublicFields();
  m_dataMgr->SaveSettings(printer, context);
  // GetVlkInfo is reached through the concrete manager; a null manager or another implementation
  // gives null here and skips the step.
  if (auto* full = dynamic_cast<Kppf::CDeviceModelMgr*>(manager)) {
    if (Kppf::CVlkInfo* vlk = full->GetVlkInfo()) vlk->Save(printer, context);
  }
  return 0;
}

LONG_PTR CPropSheet::OnDestroy() {
  // Pages go first, while COM is still initialised for anything their destructors release.
  m_pages.clear();
  TraceSheetObjects(u"DESTROY");
  if (m_comInits > 0) {
    --m_comInits;
    CoUninitialize();
  }
  return 0;
}

// ---------------------------------------------------------------- document sheets

CDocumentPropSheet::~CDocumentPropSheet() {
  if (m_counter) Decrement();
}

LONG_PTR CDocumentPropSheet::OnInit(PPROPSHEETUI_INFO info) {
  const auto* params = info ? reinterpret_cast<const OEMUIPSPARAM*>(info->lParamInit) : nullptr;
  // A sheet that was never destroyed gives its count back first.
  if (m_counter) Decrement();
  // The printer is taken from this INIT's parameters, as the base has not yet replaced m_uiInfo.
  // Keeping it in the record makes Decrement lower the same printer's count that Increment raised.
  m_counter = std::make_unique<Counter>(Counter{params ? params->hPrinter : Printer(), kPrinterBidiKey});
  Increment();
  return CPropSheet::OnInit(info);
}

LONG_PTR CDocumentPropSheet::OnDestroy() {
  if (m_counter) Decrement();
  return CPropSheet::OnDestroy();
}

void CDocumentPropSheet::Increment() {
  DWORD count = 0;
  if (!Kppf::GetPerPrinterDword(m_counter->printer, m_counter->subKey, kReferenceCounterValue, count)) count = 0;
  Kppf::SetPerPrinterDword(m_counter->printer, m_counter->subKey, kReferenceCounterValue, count + 1);
}

void CDocumentPropSheet::Decrement() {
  DWORD count = 0;
  // A stored 2 becomes 1, while 0 or an unreadable value is left alone, since count - 1 would wrap
  // around in a DWORD.
  if (Kppf::GetPerPrinterDword(m_counter->printer, m_counter->subKey, kReferenceCounterValue, count) && count > 0)
    Kppf::SetPerPrinterDword(m_counter->printer, m_counter->subKey, kReferenceCounterValue, count - 1);
  // Dropped even if nothing was written, so DESTROY followed by the destructor gives the count
  // back once.
  m_counter.reset();
}

}  // namespace sheetui
