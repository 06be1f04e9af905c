/*
 * Takes the core driver's user-interface calls and turns them into work on one device model that
 * the object keeps from call to call. The usual path finds the device description from a printer
 * handle, points the model at the printer and the caller's DEVMODE parts, loads it, and then lets
 * a handler read it directly or through the data manager. The order matters: a load without a
 * description fails, and the layout, constraint and resource handlers are made from that
 * description. The core kind set by PublishDriverInterface decides which capabilities are
 * accepted, whether fonts are substituted and whether job attributes are answered, so it has to be
 * known before those calls.
 */
#include "ui/entry/oem_ui.h"

#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "compat/spooler.h"
#include "compat/value_tree.h"
#include "compat/windows.h"
#include "framework/constraints/cst_handler.h"
#include "framework/model/description_cache.h"
#include "framework/model/per_printer_key.h"
#include "framework/platform/critical_section2.h"
#include "framework/platform/debug_log.h"
#include "framework/platform/printer_data.h"
#include "framework/platform/resource_handler.h"
#include "framework/settings/customize_info.h"
#include "framework/settings/devmode_dump.h"
#include "framework/settings/devmode_handler.h"
#include "framework/settings/device_model_plugin.h"
#include "framework/settings/plugin_devmode_section.h"
#include "ui/dialogs/layout_handler.h"
#include "ui/entry/dev_caps.h"
#include "ui/entry/dll_entry.h"
#include "ui/entry/font_substitute.h"
#include "ui/entry/pending_services.h"
#include "ui/entry/prop_sheet.h"

namespace sheetui {
namespace {

// The document-event dispatcher's codes of the two core drivers.
constexpr INT kDocumentEventPostScript = 1;
constexpr INT kDocumentEventUnidrv = 3;

// Settings kinds of LoadSettings.
constexpr int32_t kSettingsPrinter = 0;
// QueryJobAttributes loads with this kind; the default DEVMODE and the capabilities load with the
// printer kind.
constexpr int32_t kSettingsJob = 4;

// The reason travels in the thread's last error, because the returned E_FAIL carries none.
HRESULT InvalidParameter() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return E_FAIL;
}

// The public DEVMODE fields (mask bit 0x1) and dmFields bits (0x2); a
// missing DEVMODE as one line.
void LogDevmode(std::ostream& log, const DEVMODEW* devmode) {
  // The null line is written whatever the log switches say. The two dumps below depend on their
  // own switches, so a present DEVMODE can leave no line at all.
  if (!devmode) {
    log << "lpDevmode = NULL\n";
    log.flush();
    return;
  }
  if (Kppf::IsDebugLogOn(Kppf::kDebugLogPublicDevmode)) {
    Kppf::DumpPublicDevmode(log, devmode);
    log << "\n";
    log.flush();
  }
  if (Kppf::IsDebugLogOn(Kppf::kDebugLogDevmodeFields)) {
    Kppf::DumpDevmodeFields(log, devmode);
    log << "\n";
    log.flush();
  }
}

// The features of `section` when it is this plug-in's section and lies
// inside `devmode`, read through a model made for the dump.
void LogPrivateSection(std::ostream& log, Kppf::CDeviceDescription_PlugIn* description, HANDLE printer,
                       const DEVMODEW* devmode, const void* section) {
  if (!description || !Kppf::IsDebugLogOn(Kppf::kDebugLogPrivateDevmode)) return;
  const DWORD inside = Kppf::SectionBytesInside(devmode, section);
  // The header must fit before its fields can be read. The size it declares is then held against
  // the same count: with 200 bytes inside and a declared size of 240, nothing is dumped.
  if (inside < Kppf::kPluginDevmodeHeaderSize) return;
  auto* header = static_cast<Kppf::PluginDevmodeHeader*>(const_cast<void*>(section));
  if (header->signature != Kppf::kPluginDevmodeSignature || header->size > inside) return;
  try {
    // A local model leaves the object's model_ and its load count alone, so turning the log on
    // does not change which section later calls work with.
    Kppf::CDeviceModel_PlugIn model(description, header, printer);
    Kppf::DumpPrivateDevmodeFromDevice(log, model);
  } catch (const std::exception&) {
    // A dump never changes a result.
  }
}

// The first group is accepted for both core drivers, the second only without PostScript: DC_BINS
// gives true under Unidrv and false under PostScript. The caller turns false into E_NOTIMPL before
// any model work.
bool IsAcceptedCapability(WORD capability, bool postScript) {
  switch (capability) {
    case DC_PAPERS:
    case DC_PAPERSIZE:
    case DC_DUPLEX:
    case DC_PAPERNAMES:
    case DC_COLLATE:
    case DC_STAPLE:
      return true;
    case DC_MINEXTENT:
    case DC_MAXEXTENT:
    case DC_BINS:
    case DC_BINNAMES:
    case DC_ENUMRESOLUTIONS:
    case DC_TRUETYPE:
    case DC_ORIENTATION:
    case DC_COLORDEVICE:
    case DC_NUP:
      return !postScript;
    default:
      return false;
  }
}

// Opens the printer by name; null when it cannot be opened.
HANDLE OpenPrinterByName(PWSTR name, DWORD access) {
  // OpenPrinterW takes a null name as the local print server, so a missing name has to be stopped
  // here.
  if (!name) return nullptr;
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
  // Access 0 passes no defaults structure, which leaves the rights to the spooler. The delete
  // events open that way, while the initialize event asks for full access because it writes
  // printer data. The caller closes the handle.
  if (!OpenPrinterW(name, &printer, access ? &defaults : nullptr)) return nullptr;
  return printer;
}

// The folder of a path (up to and with its last backslash).
std::u16string FolderOf(const std::u16string& path) {
  // The backslash is kept so that a file name can be appended directly: "C:\a\b" has its last one
  // at index 4 and gives the first 5 characters, "C:\a\". A path that already ends in a backslash
  // comes back unchanged, and one without any gives an empty string.
  const size_t slash = path.find_last_of(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

}  // namespace

IOemUI::IOemUI() { AddLiveObject(); }

IOemUI::~IOemUI() {
  // coreHelper_ and the kind-specific pointer name one object with one reference, so it is
  // released once and the other pointers are merely cleared.
  if (coreHelper_) coreHelper_->Release();
  coreHelper_ = helperPS_ = nullptr;
  helperUni_ = nullptr;
  Released("core helper");
  if (coreUI_) coreUI_->Release();
  coreUI_ = nullptr;
  Released("core UI");
  // The sheet goes before the handlers because it was given the data manager, which holds raw
  // pointers to the layout, constraint and resource handlers. Those in turn were given model_, a
  // plain member that outlives this body.
  sheet_.reset();
  Released("sheet handler");
  devmodeHandler_.reset();
  Released("DEVMODE handler");
  layout_.reset();
  Released("layout handler");
  cstHandler_.reset();
  Released("constraint handler");
  resources_.reset();
  Released("resource handler");
  devCaps_.reset();
  Released("capabilities handler");
  // The data manager and the device-model manager go with the object, in
  // the reverse of their declaration: the data manager first.
  RemoveLiveObject();
}

void IOemUI::Released(std::string_view member) {
  // Runs inside the destructor, just after the named member is gone. Without an observer it does
  // nothing.
  if (releaseObserver_) releaseObserver_(member);
}

HRESULT IOemUI::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // IPrintOemUI2 extends IPrintOemUI, so one pointer serves both interface ids. The result was
  // cleared above, so a refused id leaves the caller with null.
  if (IsEqualGUID(iid, IID_IUnknown)) {
    *object = static_cast<IUnknown*>(this);
  } else if (IsEqualGUID(iid, IID_IPrintOemUI) || IsEqualGUID(iid, IID_IPrintOemUI2)) {
    *object = static_cast<IPrintOemUI2*>(this);
  } else {
    return E_NOINTERFACE;
  }
  // The pointer handed out carries a reference of its own, which the caller must release.
  AddRef();
  return S_OK;
}

ULONG IOemUI::AddRef() { return static_cast<ULONG>(++references_); }

ULONG IOemUI::Release() {
  // The count is kept in a local because the object, and references_ with it, no longer exists
  // after the delete. The atomic decrement lets exactly one caller see 0.
  const LONG left = --references_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

// --- Shared steps -----------------------------------------------------------

void IOemUI::EnsureDeviceDescription(HANDLE printer) {
  // The first description found serves the object for good, whatever printer later calls bring.
  // After a failure the pointer stays null and the next call tries again.
  if (description_) return;
  try {
    description_ = Kppf::CDXDSingleton::Instance().GetDescription(printer);
  } catch (const std::exception&) {
    description_ = nullptr;
  }
}

HRESULT IOemUI::LoadModel(Kppf::PluginDevmodeHeader* section) {
  // A missing description ends the load before it is counted; a load that fails later, in
  // Initialize, does count.
  if (!description_) return E_FAIL;
  ++modelLoads_;
  try {
    // The section and the description are set first because Initialize works from them. The model
    // keeps the section pointer rather than owning the memory, so the caller must keep it alive.
    // Null means there is no private section, as when a default is built.
    model_.SetPrivateDevmode(section);
    model_.SetDeviceDescription(description_);
    return model_.Initialize(true);
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

void IOemUI::EnsureHandlers() {
  if (description_) {
    try {
      if (!layout_) {
        // Initialized as a local and moved in afterwards: if Initialize throws, layout_ stays
        // empty and the next call makes it afresh.
        auto layout = std::make_unique<CLayoutHandler>();
        layout->Initialize(description_, &model_);
        layout_ = std::move(layout);
      }
      // One try covers the three handlers in order, so a throw while making the layout also puts
      // off the constraint and resource handlers until the next call.
      if (!cstHandler_) cstHandler_ = Kppf::CCstHandler::Create(description_, &model_);
      if (!resources_) resources_ = std::make_unique<Kppf::CResourceHandler>(FolderOf(description_->GetBaseDirectory()));
    } catch (const std::exception&) {
      // A handler that cannot be made stays missing; the data manager then
      // answers failure for what needs it.
    }
  }
  // Done on every call, even when nothing could be made, so the data manager sees the current
  // pointers, null ones included. Ownership stays with this object.
  dataMgr_.SetDeviceModelMgr(&model_);
  dataMgr_.SetLayoutHandler(layout_.get());
  dataMgr_.SetConstraintHandler(cstHandler_.get());
  dataMgr_.SetResourceHandler(resources_.get());
}

Kppf::CDevmodeHandler* IOemUI::DevmodeHandlerFor(HANDLE printer) {
  // The handler is made once and stays bound to the printer of that first call. This function
  // takes no lock itself; DevMode and PrinterEvent hold the DEVMODE lock around it.
  if (!devmodeHandler_) {
    try {
      devmodeHandler_ = std::make_unique<Kppf::CDevmodeHandler>(printer, Kppf::kPluginKindUi);
    } catch (const std::exception&) {
      devmodeHandler_.reset();
    }
  }
  return devmodeHandler_.get();
}

// --- IPrintOemUI2 -------------------------------------------------------------

HRESULT IOemUI::GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) {
  return Kppf::AnswerPluginInfo(dwMode, pBuffer, cbSize, pcbNeeded);
}

HRESULT IOemUI::DevMode(DWORD dwMode, POEMDMPARAM p) {
  if (!p) return E_FAIL;
  // Held for the whole call, because it covers both making the shared handler and the work done
  // through it.
  const Kppf::CCriticalSection2::Lock lock(DevmodeLock());
  Kppf::CDevmodeHandler* handler = DevmodeHandlerFor(p->hPrinter);
  if (!handler) return E_FAIL;
  try {
    switch (dwMode) {
      case OEMDM_SIZE:
        p->cbBufSize = handler->GetPrivateDevmodeSize();
        return S_OK;
      case OEMDM_DEFAULT: {
        // A stored default ends the call without touching the model. Any other result, not just an
        // error code, leads to building one.
        if (handler->GetStoredDefault(p, true) == S_OK) return S_OK;
        EnsureDeviceDescription(p->hPrinter);
        model_.SetPrinter(p->hPrinter);
        // The default is built from the model's features: without a model
        // there is nothing to build it from.
        const HRESULT loaded = LoadModel(nullptr);
        if (FAILED(loaded)) return loaded;
        model_.LoadSettings(p->hPrinter, kSettingsPrinter, false);
        return handler->BuildDefault(p, &model_);
      }
      case OEMDM_CONVERT:
        // The incoming DEVMODE is logged before the conversion runs. The description is fetched
        // here for the dump alone, since Convert takes nothing but the parameter block.
        if (Kppf::IsDebugLogOn(Kppf::kDebugLogUiConvert)) {
          Kppf::CLog log;
          log << "<IOemUI::DevMode OEMDM_CONVERT> in\n";
          LogDevmode(log, p->pPublicDMIn);
          EnsureDeviceDescription(p->hPrinter);
          LogPrivateSection(log, description_, p->hPrinter, p->pPublicDMIn, p->pOEMDMIn);
        }
        return handler->Convert(p);
      case OEMDM_MERGE: {
        const HRESULT merged = handler->Merge(p);
        // The public DEVMODE is adjusted only after a merge that returned exactly S_OK.
        // coreHelper_ is null here when no helper was published.
        if (merged == S_OK) {
          handler->ApplyPublicDevmode(p->pPublicDMOut, static_cast<Kppf::PluginDevmodeHeader*>(p->pOEMDMOut),
                                      coreHelper_);
        }
        // Logged after the adjustment above, so the dump shows what the caller receives.
        if (Kppf::IsDebugLogOn(Kppf::kDebugLogUiMerge)) {
          Kppf::CLog log;
          log << "<IOemUI::DevMode OEMDM_MERGE> out\n";
          LogDevmode(log, p->pPublicDMOut);
          EnsureDeviceDescription(p->hPrinter);
          LogPrivateSection(log, description_, p->hPrinter, p->pPublicDMOut, p->pOEMDMOut);
        }
        return merged;
      }
      default:
        // 0 is S_OK: an unknown mode counts as success and leaves the parameter block as it was.
        return 0;
    }
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

HRESULT IOemUI::PublishDriverInterface(IUnknown* pIUnknown) {
  if (!pIUnknown) return E_FAIL;
  if (!coreHelper_) {
    void* helper = nullptr;
    // A successful query hands over a reference, which is kept through coreHelper_ until the
    // destructor releases it.
    if (pIUnknown->QueryInterface(IID_IPrintCoreHelperPS, &helper) == S_OK && helper) {
      helperPS_ = static_cast<IPrintCoreHelperPS*>(helper);
      coreHelper_ = helperPS_;
      SetCoreDriverKind(kCoreKindPostScript);
      model_.SetCoreHelperPS(helperPS_);
      postScript_ = true;
      return S_OK;
    }
    // Cleared so that the second query does not start from a value the first one left.
    helper = nullptr;
    if (pIUnknown->QueryInterface(IID_IPrintCoreHelperUni, &helper) == S_OK && helper) {
      helperUni_ = static_cast<IPrintCoreHelperUni*>(helper);
      coreHelper_ = helperUni_;
      SetCoreDriverKind(kCoreKindUnidrv);
      model_.SetCoreHelperUni(helperUni_);
      // This is also the initial value, so an object that never got a helper follows the Unidrv
      // paths.
      postScript_ = false;
      return S_OK;
    }
  }
  // Reached when a helper is already held or none was offered. An object offering both a helper
  // and the core UI is therefore used twice: the first call returns with the helper, the second
  // takes the UI, and a third fails here.
  if (coreUI_) return E_FAIL;
  void* coreUI = nullptr;
  if (pIUnknown->QueryInterface(IID_IPrintCoreUI2, &coreUI) == S_OK && coreUI) {
    coreUI_ = static_cast<IPrintCoreUI2*>(coreUI);
    return S_OK;
  }
  return E_FAIL;
}

HRESULT IOemUI::CommonUIProp(DWORD dwMode, POEMCUIPPARAM pOemCUIPParam) {
  if ((dwMode != OEMCUIP_DOCPROP && dwMode != OEMCUIP_PRNPROP) || !pOemCUIPParam) return InvalidParameter();
  // A null item array is the request for a count. With an array present, the items and the count
  // stay as the caller set them.
  if (!pOemCUIPParam->pOEMOptItems) pOemCUIPParam->cOEMOptItems = 0;
  return S_OK;
}

HRESULT IOemUI::PropertySheets(PPROPSHEETUI_INFO info, LPARAM param, bool document) {
  if (!info || !info->lParamInit) return InvalidParameter();
  auto* params = reinterpret_cast<OEMUIPSPARAM*>(info->lParamInit);
  // Remembered before the sheet is made, so that the call that makes it does not also take the
  // reinitialize branch below and read the model twice.
  const bool existed = sheet_ != nullptr;
  if (!sheet_) {
    EnsureDeviceDescription(params->hPrinter);
    if (document) {
      model_.SetPublicDevmode(params->pPublicDM);
    } else if (coreUI_) {
      dataMgr_.SetCoreUI(coreUI_, params->poemuiobj);
    }
    model_.SetPrinter(params->hPrinter);
    // The handlers are made only after a load that returned S_OK. Otherwise sheet_ stays empty and
    // the next sheet call tries everything again.
    if (LoadModel(static_cast<Kppf::PluginDevmodeHeader*>(params->pOEMDM)) == S_OK) {
      EnsureHandlers();
      if (document) {
        sheet_.reset(new (std::nothrow)
                         CDocumentPropSheet(info->hComPropSheet, info->pfnComPropSheet, params, &dataMgr_));
      } else {
        sheet_.reset(new (std::nothrow)
                         CDevicePropSheet(info->hComPropSheet, info->pfnComPropSheet, params, &dataMgr_));
      }
    }
  }
  // Covers a failed load and a failed allocation alike: the nothrow new gives null instead of
  // throwing through the COM boundary.
  if (!sheet_) return S_OK;
  // A later sheet of the object brings a DEVMODE of its own: the model,
  // loaded once, is pointed at it (the first sheet's may be gone).
  if (existed && info->Reason == PROPSHEETUI_REASON_INIT) {
    if (document) {
      model_.SetPublicDevmode(params->pPublicDM);
    } else if (coreUI_) {
      dataMgr_.SetCoreUI(coreUI_, params->poemuiobj);
    }
    model_.SetPrinter(params->hPrinter);
    // Repoints the model without LoadModel: the description stays and modelLoads_ does not grow.
    // The new section must be in place before Reinitialize reads it.
    model_.SetPrivateDevmode(static_cast<Kppf::PluginDevmodeHeader*>(params->pOEMDM));
    try {
      model_.Reinitialize(true);
    } catch (const std::exception&) {
      // The model keeps what it read; the sheet still runs.
    }
  }

  // Read once, so that an "in" block gets its "out" block even if the switch changes during
  // Dispatch.
  const bool logged = document && Kppf::IsDebugLogOn(Kppf::kDebugLogUiDocumentSheets);
  // The DEVMODE and the model are read anew at each use, so comparing the two blocks shows what
  // Dispatch changed.
  const auto logBlock = [&](const char* line) {
    Kppf::CLog log;
    log << line << "\n";
    LogDevmode(log, params->pPublicDM);
    if (Kppf::IsDebugLogOn(Kppf::kDebugLogPrivateDevmode)) {
      try {
        Kppf::DumpPrivateDevmodeFromModelMgr(log, model_);
      } catch (const std::exception&) {
        // A dump never changes a result.
      }
    }
  };
  if (logged) logBlock("<IOemUI::DocumentPropertySheets> in");
  // The stage's value is the call's answer (0, or E_FAIL from a commit
  // that could not choose the output bin).
  const auto hr = static_cast<HRESULT>(sheet_->Dispatch(info, param));
  if (logged) logBlock("<IOemUI::DocumentPropertySheets> out");
  return hr;
}

HRESULT IOemUI::DocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
  return PropertySheets(pPSUIInfo, lParam, true);
}

HRESULT IOemUI::DevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
  return PropertySheets(pPSUIInfo, lParam, false);
}

HRESULT IOemUI::DevQueryPrintEx(POEMUIOBJ, PVOID, PDEVMODEW, PVOID) { return E_NOTIMPL; }

HRESULT IOemUI::DeviceCapabilities(POEMUIOBJ, HANDLE hPrinter, PWSTR, WORD wCapability, PVOID pOutput,
                                   PDEVMODEW pPublicDM, PVOID pOEMDM, DWORD dwOld, DWORD* dwResult) {
  // Filtered first, so a capability that is not handled costs neither a section check nor a model
  // load.
  if (!IsAcceptedCapability(wCapability, postScript_)) return E_NOTIMPL;
  return AnswerDeviceCapability(hPrinter, wCapability, pOutput, pPublicDM, pOEMDM, dwOld, dwResult);
}

HRESULT IOemUI::AnswerDeviceCapability(HANDLE printer, WORD capability, PVOID output, PDEVMODEW publicDevmode,
                                       PVOID section, DWORD old, DWORD* result) {
  if (!result) return E_NOTIMPL;
  try {
    // The section must be one of this release, inside the DEVMODE it came
    // with: its header is read only within dmSize + dmDriverExtra.
    const DWORD inside = Kppf::SectionBytesInside(publicDevmode, section);
    // Too few bytes for a header also covers a section outside the DEVMODE; the fields below may
    // not be read before this test.
    if (inside < Kppf::kPluginDevmodeHeaderSize) return E_NOTIMPL;
    const auto* header = static_cast<const Kppf::PluginDevmodeHeader*>(section);
    // A handler of its own supplies the expected size, so the shared devmodeHandler_ is not used
    // and the DEVMODE lock is not needed here.
    Kppf::CDevmodeHandler probe(printer, Kppf::kPluginKindUi);
    // The size has to match exactly and also fit. If this release's section were 300 bytes, a
    // header saying 296 is refused, and so is one saying 300 when only 280 bytes lie inside.
    if (header->signature != Kppf::kPluginDevmodeSignature || header->version != Kppf::GetPluginVersion() ||
        header->size != probe.GetPrivateDevmodeSize() || header->size > inside) {
      return E_NOTIMPL;
    }

    // Made once, with the core kind and printer of the first accepted query.
    if (!devCaps_) devCaps_ = std::make_unique<CDevCaps_Handler>(&model_, postScript_, printer);
    CDevCaps* caps = devCaps_->findCapability(capability);
    if (!caps) return E_NOTIMPL;
    // The capability's own status is the answer on both the cached and the computed path.
    const HRESULT status = caps->getStatus();
    // A cached answer returns before the model is touched, which saves the load for a repeated
    // query.
    if (devCaps_->getCapability(kCapabilityFromCache, capability, output, old, result)) return status;

    // Without a printer, a description found by an earlier call is used; if there is none,
    // LoadModel fails and the answer is E_NOTIMPL.
    if (printer) {
      EnsureDeviceDescription(printer);
      model_.SetPrinter(printer);
    }
    if (publicDevmode) model_.SetPublicDevmode(publicDevmode);
    if (LoadModel(static_cast<Kppf::PluginDevmodeHeader*>(section)) != S_OK) return E_NOTIMPL;
    model_.LoadSettings(printer, kSettingsPrinter, false);
    if (!devCaps_->getCapability(kCapabilityComputed, capability, output, old, result)) return E_NOTIMPL;
    return status;
  } catch (const std::exception&) {
    return E_NOTIMPL;
  }
}

HRESULT IOemUI::UpgradePrinter(DWORD, PBYTE) { return E_NOTIMPL; }

HRESULT IOemUI::PrinterEvent(PWSTR pPrinterName, INT iDriverEvent, DWORD, LPARAM) {
  if (iDriverEvent == PRINTER_EVENT_DELETE_CONNECTION || iDriverEvent == PRINTER_EVENT_DELETE) {
    if (HANDLE printer = OpenPrinterByName(pPrinterName, 0)) {
      // The inner try makes sure the handle is closed below even when the deletion throws.
      try {
        Kppf::DeletePrinterUserSettings(printer);
      } catch (const std::exception&) {
        // The printer goes anyway.
      }
      ClosePrinter(printer);
    }
    return S_OK;
  }
  if (iDriverEvent != PRINTER_EVENT_INITIALIZE) return E_NOTIMPL;

  HANDLE printer = OpenPrinterByName(pPrinterName, PRINTER_ALL_ACCESS);
  if (!printer) return S_OK;
  try {
    std::u16string id;
    if (Kppf::GetOrCreatePrinterId(printer, &id)) {
      // Root and id are joined with one backslash: "Software\X" and "42" give "Software\X\42".
      std::u16string path = Kppf::GetDriverRegistryRoot(printer) + u"\\" + id;
      std::u16string name = u"UserEntrySubPath";
      // The byte count includes the terminating null, as REG_SZ data needs: a path of 13
      // characters is written as (13 + 1) * 2 = 28 bytes.
      SetPrinterDataW(printer, name.data(), REG_SZ, reinterpret_cast<LPBYTE>(path.data()),
                      static_cast<DWORD>((path.size() + 1) * sizeof(char16_t)));
    }
    {
      // The block limits the lock to the stored default, so it is not held during the model load
      // that follows.
      const Kppf::CCriticalSection2::Lock lock(DevmodeLock());
      if (Kppf::CDevmodeHandler* handler = DevmodeHandlerFor(printer)) handler->InitializeStoredDefault();
    }
    EnsureDeviceDescription(printer);
    model_.SetPrinter(printer);
    // There is no private section at this point, hence null. A failed load does not end the event;
    // the steps below still run.
    LoadModel(nullptr);
    if (!postScript_) {
      // The font table is built through the data manager, so its handlers must be in place first.
      // A null table is skipped.
      EnsureHandlers();
      if (auto table = CFontSubstitute::Create(&dataMgr_, printer)) table->BuildDefaultTable();
    }
    Kppf::CDriverCustomizeInfo customize(&model_, nullptr, printer);
    customize.StoreCustomizedDriverFlag();
    // devmodeHandler_ can still be null here when it could not be made above.
    if (postScript_ && customize.IsCustomizedDriver() && devmodeHandler_) {
      devmodeHandler_->ApplyCustomizedPrinterDefaults(&model_);
    }
  } catch (const std::exception&) {
    // What was done stays; the event is not refused.
  }
  // Placed after the catch so that the handle is closed on both paths.
  ClosePrinter(printer);
  return S_OK;
}

HRESULT IOemUI::DriverEvent(DWORD, DWORD, LPBYTE, LPARAM) { return E_NOTIMPL; }
HRESULT IOemUI::QueryColorProfile(HANDLE, POEMUIOBJ, PDEVMODEW, PVOID, ULONG, PVOID, ULONG*, ULONG*) {
  return E_NOTIMPL;
}
HRESULT IOemUI::FontInstallerDlgProc(HWND, UINT, WPARAM, LPARAM) { return E_NOTIMPL; }
HRESULT IOemUI::UpdateExternalFonts(HANDLE, HANDLE, PWSTR) { return E_NOTIMPL; }

HRESULT IOemUI::QueryJobAttributes(HANDLE hPrinter, PDEVMODEW pDevmode, DWORD, LPBYTE lpAttributeInfo) {
  if (!postScript_) return E_NOTIMPL;
  try {
    EnsureDeviceDescription(hPrinter);
    DWORD needed = 0;
    // This call just asks for the size and is expected to fail. A size below the fixed structure
    // means there is nothing usable, and the job goes on unchanged.
    GetPrinterW(hPrinter, 2, nullptr, 0, &needed);
    if (needed < sizeof(PRINTER_INFO_2W)) return S_OK;
    std::vector<BYTE> info(needed);
    if (!GetPrinterW(hPrinter, 2, info.data(), needed, &needed)) return S_OK;

    // The private section of the printer's stored DEVMODE: after the public
    // part and the core driver's part, all of it inside dmSize +
    // dmDriverExtra (and inside the buffer it came in).
    Kppf::PluginDevmodeHeader* section = nullptr;
    const auto* stored = reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pDevMode;
    if (stored) {
      const BYTE* begin = info.data();
      const BYTE* bytes = reinterpret_cast<const BYTE*>(stored);
      // GetPrinterW places the DEVMODE in the same buffer as the structure, so a pointer outside
      // it is not followed.
      if (bytes < begin || bytes >= begin + info.size()) return S_OK;
      const size_t available = static_cast<size_t>(begin + info.size() - bytes);
      // dmDriverExtra comes right after dmSize, so reaching its end makes both lengths readable.
      // Only then can the total be computed and compared.
      if (available < offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD)) return S_OK;
      const size_t total = static_cast<size_t>(stored->dmSize) + stored->dmDriverExtra;
      if (total > available) return S_OK;
      const size_t coreLength = Kppf::CoreDriverPrivateLength(bytes, available, Kppf::kCorePostScript);
      // With dmSize 220, dmDriverExtra 1000 and a core part of 700, the section starts at 920 of
      // 1220, leaving 300 bytes. A header declaring 300 is taken; one declaring 301 ends the query
      // with S_OK.
      const size_t offset = static_cast<size_t>(stored->dmSize) + coreLength;
      if (coreLength > stored->dmDriverExtra) return S_OK;
      // No room for a header is no error: section stays null and the model is loaded without one.
      // A section that declares too much ends the query instead.
      if (offset + Kppf::kPluginDevmodeHeaderSize <= total) {
        auto* candidate = reinterpret_cast<Kppf::PluginDevmodeHeader*>(const_cast<BYTE*>(bytes) + offset);
        if (candidate->size > total - offset) return S_OK;
        section = candidate;
      }
    }

    // The model borrows both DEVMODEs: they are kept until the next query.
    std::vector<BYTE> job;
    if (pDevmode) {
      const BYTE* bytes = reinterpret_cast<const BYTE*>(pDevmode);
      // Copied because the model keeps the pointer after this call, when the caller's DEVMODE may
      // be gone.
      job.assign(bytes, bytes + pDevmode->dmSize + pDevmode->dmDriverExtra);
    }
    model_.SetPrinter(hPrinter);
    model_.SetPublicDevmode(job.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(job.data()));
    LoadModel(section);
    // Swapping exchanges the buffers without moving their bytes, so the pointers just given to the
    // model stay valid. The previous query's buffers pass to the locals and are freed on return,
    // after the model has stopped pointing at them.
    jobPrinterInfo_.swap(info);
    jobDevmode_.swap(job);
    EnsureHandlers();
    // The settings are loaded once for the data manager; later queries reuse them.
    if (!dataMgr_.IsSettingsLoaded()) dataMgr_.LoadSettings(hPrinter, kSettingsJob, false);
    return QueryCollateAttributes(reinterpret_cast<ATTRIBUTE_INFO*>(lpAttributeInfo));
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

HRESULT IOemUI::QueryCollateAttributes(ATTRIBUTE_INFO* attributes) {
  std::string collate;
  if (dataMgr_.GetCurrentOption("Collate", collate) != S_OK) return E_NOTIMPL;
  if (collate == "Off") return S_OK;
  std::string deviceCollate;
  std::string electronicSort;
  // Both options must be readable before either counts. "DeviceCollate" "True" with
  // "ElectronicSort" "Off" sets the copies to 1; "True" with "On" leaves them alone. A null
  // attribute block also leads to S_OK with nothing written.
  if (dataMgr_.GetCurrentOption("DeviceCollate", deviceCollate) == S_OK &&
      dataMgr_.GetCurrentOption("ElectronicSort", electronicSort) == S_OK &&
      (deviceCollate == "False" || electronicSort == "Off") && attributes) {
    attributes->dwDrvNumberOfCopies = 1;
  }
  return S_OK;
}

HRESULT IOemUI::HideStandardUI(DWORD) { return S_OK; }

HRESULT IOemUI::DocumentEvent(HANDLE hPrinter, HDC hdc, INT iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut,
                              INT* piResult) {
  // The dispatcher runs only when there is somewhere to put its answer. An event's own outcome
  // travels in *piResult, not in the HRESULT.
  if (piResult) {
    *piResult = DispatchDocumentEvent(hPrinter, hdc, iEsc, cbIn, pvIn, cbOut, pvOut, coreHelper_,
                                      postScript_ ? kDocumentEventPostScript : kDocumentEventUnidrv);
  }
  return S_OK;
}

}  // namespace sheetui
