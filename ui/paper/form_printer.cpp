/*
 * Sends a form file to the printer as one spool job, together with the accounting data the job
 * carries. Execute opens the file and PrintForm does the rest: prompt, job table, document start,
 * header, body, trailer. That order matters, because the prompt sets the answers and the flag
 * FillJobInfo reads, and the header generator works on the table FillJobInfo fills. Once
 * CFormPrinter holds a handle, an early return from PrintForm aborts the job through its
 * destructor.
 */
#include "ui/paper/form_printer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "compat/combase.h"
#include "compat/memory.h"
#include "compat/spooler.h"
#include "framework/manager/device_model_mgr.h"
#include "framework/model/device_model_mgr.h"
#include "framework/platform/accounting_tool.h"
#include "framework/platform/doc_monitor_library.h"
#include "framework/platform/spooler_info.h"
#include "ui/docevents/job_settings_checks.h"
#include "ui/docevents/user_details_prompt.h"
#include "ui/paper/doc_monitor_job.h"
#include "ui/paper/form_file.h"

namespace sheetui {

namespace {

bool ReadModelOption(Kppf::IDeviceModelMgr* model, const char* feature, std::string& value) {
  if (!model) return false;
  try {
    return model->GetCurrentOption(feature, value) == S_OK;
  } catch (const std::exception&) {
    return false;
  }
}

// The whole of `bytes` written; a write that fails, takes fewer bytes or
// takes none fails.
bool WriteAll(HANDLE printer, const void* bytes, DWORD size) {
  DWORD written = 0;
  if (!WritePrinter(printer, const_cast<void*>(bytes), size, &written)) return false;
  // A request for zero bytes fails too; written == size alone would let it pass with both at 0.
  return written == size && written != 0;
}

bool WriteText(HANDLE printer, const std::string& text) {
  // An empty text is a failure, so a generator that yields no header or trailer fails the whole
  // job. The upper bound keeps the cast to DWORD from cutting the size.
  if (text.empty() || text.size() > UINT32_MAX) return false;
  return WriteAll(printer, text.data(), static_cast<DWORD>(text.size()));
}

// Zeroes the field first, so no tail of a longer earlier text survives: "77" over "12345" leaves
// "77" and zeros. An answer of N or more characters fills the field to its end, without a
// terminator.
template <size_t N>
void CopyAnswer(std::array<char16_t, N>& field, const char16_t* answer, size_t answerSize) {
  field.fill(0);
  size_t n = 0;
  while (n < answerSize && n < N && answer[n] != 0) ++n;
  std::copy_n(answer, n, field.begin());
}

}  // namespace

bool IsDocumentMonitorWanted(Kppf::IDeviceModelMgr* model) {
  if (!model) return false;
  std::string supported;
  try {
    if (model->GetGlobalAttribute("*CapSupport_JOBLENS:", supported) != S_OK || supported != "True") return false;
  } catch (const std::exception&) {
    return false;
  }
  std::string use;
  if (!ReadModelOption(model, "UseDocumentMonitor", use) || use == "Off") return false;
  // Only a probe. The job itself uses the session of its CDocumentMonitorJob, so this one has to
  // be closed here.
  void* session = Kppf::JobLensInitialize(0);
  if (!session) return false;
  Kppf::JobLensUninitialize(session);
  return true;
}

// ---------------------------------------------------------------------------
// CFormPrinter

CFormPrinter::~CFormPrinter() {
  if (!m_printer) return;
  // AbortPrinter needs the open handle, so it comes before ClosePrinter.
  if (m_abortOnDestroy) AbortPrinter(m_printer);
  ClosePrinter(m_printer);
  m_printer = nullptr;
}

bool CFormPrinter::Open(const std::u16string& name) {
  // A second Open would overwrite the held handle, which could then be neither aborted nor closed.
  if (m_printer) return false;
  std::u16string copy = name;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(copy.data(), &printer, nullptr) || !printer) return false;
  m_printer = printer;
  m_abortOnDestroy = true;
  return true;
}

bool CFormPrinter::Close() {
  // When ClosePrinter fails, the handle and the abort flag stay set, and the destructor still
  // aborts and closes.
  if (!m_printer || !ClosePrinter(m_printer)) return false;
  m_printer = nullptr;
  m_abortOnDestroy = false;
  return true;
}

// ---------------------------------------------------------------------------
// CUICmd_RegisterForm

CUICmd_RegisterForm::CUICmd_RegisterForm(Kppf::IDataMgr* dataMgr, HWND page, std::u16string formPath)
    : m_dataMgr(dataMgr), m_page(page), m_formPath(std::move(formPath)) {}

// Covers answers gathered by a CheckAccounting call outside PrintForm. SecureZeroMemory is used
// because a compiler may drop a plain memset on a dying object.
CUICmd_RegisterForm::~CUICmd_RegisterForm() { SecureZeroMemory(&m_answers, sizeof m_answers); }

INT_PTR CUICmd_RegisterForm::Execute() {
  if (!m_dataMgr) return 0;
  Kppf::IDeviceModelMgr* model = m_dataMgr->GetDeviceModelMgr();
  std::u16string pattern;
  if (!m_dataMgr->GetFeatureDisplayName("FormBrowseFilter", pattern)) pattern.clear();
  // "*.frm" becomes ".frm". An empty pattern is handled apart because substr(1) throws on an empty
  // string.
  const std::u16string extension = pattern.empty() ? std::u16string() : pattern.substr(1);
  CKpFormFile form;
  // An unreadable file fails in the body step of the print.
  form.OpenWithExtension(m_formPath.c_str(), 0, extension.c_str());
  return PrintForm(model, form) == 0 ? 1 : 0;
}

std::unique_ptr<Kppf::CJobHeaderGeneratorBase> CUICmd_RegisterForm::MakeHeaderGenerator(
    Kppf::IDeviceModelMgr* model) {
  auto* full = dynamic_cast<Kppf::CDeviceModelMgr*>(model);
  if (!full) return nullptr;
  return std::make_unique<Kppf::CJobHeaderGenerator>(full, &m_jobInfo, nullptr);
}

void CUICmd_RegisterForm::WipeAccounting() {
  SecureZeroMemory(&m_answers, sizeof m_answers);
  // Zeros only overwrite an existing entry; a table without an account record stays without one.
  if (m_jobInfo.GetEntrySize(Kppf::kJobInfoAccountRecord) != 0) {
    BYTE zero[Kppf::JobAccountRecord::kSize] = {};
    m_jobInfo.SetEntry(Kppf::kJobInfoAccountRecord, zero, sizeof zero);
  }
}

int CUICmd_RegisterForm::PrintForm(Kppf::IDeviceModelMgr* model, CKpFormFile& form) {
  // Declared first, so it runs on every return path, and only after the generator, the monitor and
  // the printer are destroyed.
  struct Wipe {
    CUICmd_RegisterForm* command;
    ~Wipe() { command->WipeAccounting(); }
  } wipe{this};

  if (!model || !m_dataMgr) return -1;
  Kppf::CPrinterInfoBuffer info(model->GetPrinter(), 2);
  if (!info.Refresh()) return -1;
  const auto* record = info.As<PRINTER_INFO_2W>();
  if (!record->pPrinterName) return -1;
  CFormPrinter printer;
  if (!printer.Open(record->pPrinterName)) return -1;

  // Asked before StartDocPrinterW, so a cancelled prompt leaves no document to abort.
  if (!CheckAccounting(m_dataMgr, m_page)) return -1;

  std::u16string document = form.GetDocumentName();
  FillJobInfo(m_jobInfo, document);

  DOC_INFO_1W doc{document.data(), nullptr, nullptr};
  if (StartDocPrinterW(printer.Handle(), 1, reinterpret_cast<LPBYTE>(&doc)) == 0) return -1;
  if (!StartPagePrinter(printer.Handle())) return -1;

  std::unique_ptr<CDocumentMonitorJob> monitor;
  if (IsDocumentMonitorWanted(m_dataMgr->GetDeviceModelMgr())) {
    monitor = std::make_unique<CDocumentMonitorJob>();
    // A monitor that does not open leaves the print unaffected; the job goes on without it.
    if (monitor->Open(m_jobInfo, *model) && monitor->HasSession()) monitor->Execute();
  }

  std::unique_ptr<Kppf::CJobHeaderGeneratorBase> generator = MakeHeaderGenerator(model);
  if (!generator) return -1;
  if (!WriteHeader(printer.Handle(), *generator) || !WriteBody(printer.Handle(), form)) return -1;
  // The frame kind is asked for after WriteBody, which has located the frame. For kind 3 the body
  // already ran to the end of the file, trailer included.
  if (form.FrameKind() != 3 && !WriteTrailer(printer.Handle(), *generator)) return -1;

  // A job whose end the spooler refuses is not registered: it is aborted
  // (by the printer's destruction) and reported as a failure.
  if (!EndPagePrinter(printer.Handle()) || !EndDocPrinter(printer.Handle())) return -1;
  printer.Close();

  if (monitor) {
    // Reached only when the document has ended, so a failed registration is not passed to
    // JobLensExec.
    if (monitor->Accepted()) Kppf::JobLensExec(monitor->Session());
    monitor->Reset();
  }
  return 0;
}

// True means the print may go on, which includes an unreadable option, a tool that is not
// installed and an unknown system name.
bool CUICmd_RegisterForm::CheckAccounting(Kppf::IDataMgr* dataMgr, HWND page) {
  if (!dataMgr) return true;
  std::string system;
  if (dataMgr->GetCurrentOption("AccountingSystem", system) != S_OK) return true;
  if (system == "UseTool") {
    if (!Kppf::IsAccountingToolInstalled()) return true;
    if (FAILED(CoInitialize(nullptr))) {
      m_usedAccountingTool = false;
      return false;
    }
    CAccountToolPrompt prompt(true, &m_answers);
    bool cancelled = false;
    // The prompt fills m_answers through the pointer it was given; this flag later tells
    // FillJobInfo to use them.
    m_usedAccountingTool = prompt.Run(page, &cancelled);
    return m_usedAccountingTool;
  }
  if (system == "Standard") {
    if (!IsAccountPopupRequired(dataMgr, kFormJobType)) return true;
    return ShowEnterUserDetailsDialog(dataMgr, page) != IDCANCEL;
  }
  return true;
}

bool CUICmd_RegisterForm::FillJobInfo(Kppf::CJobInfoTable& table, const std::u16string& documentName) {
  table.SetModel(m_dataMgr ? m_dataMgr->GetDeviceModelMgr() : nullptr);
  // Runs twice when the tool was used: first to set the flag before the other fills, then to store
  // the answers after them, so that the answers replace whatever those fills put in the same
  // fields.
  const auto storeRecord = [&](bool withAnswers) {
    // Entry numbers start at 1, table indexes at 0.
    const Kppf::JobInfoEntryDef& def = Kppf::kJobInfoEntryTable[Kppf::kJobInfoAccountRecord - 1];
    if (def.type != Kppf::kJobInfoBinary || table.GetEntrySize(Kppf::kJobInfoAccountRecord) == 0) return;
    Kppf::JobAccountRecord account;
    if (!table.GetAccountRecord(account)) return;
    if (!withAnswers) {
      account.flags |= Kppf::JobAccountRecord::kFlagFromPrompt;
    } else {
      CopyAnswer(account.ownerName, m_answers.userId.data(), m_answers.userId.size());
      CopyAnswer(account.accountId, m_answers.accountId.data(), m_answers.accountId.size());
      CopyAnswer(account.ownerPassword, m_answers.password.data(), m_answers.password.size());
      account.billingId.fill(0);
      account.billingPassword.fill(0);
    }
    table.SetAccountRecord(account);
    // The local copy holds the password, so it is wiped before the stack is reused.
    SecureZeroMemory(&account, sizeof account);
  };
  if (m_usedAccountingTool) storeRecord(false);

  if (!m_dataMgr) return false;
  Kppf::CPrinterInfoBuffer info(m_dataMgr->GetPrinter(), 5);
  if (!info.Refresh()) return false;
  const auto* record = info.As<PRINTER_INFO_5W>();
  table.SetStringW(Kppf::kJobInfoPortName, record->pPortName ? std::u16string(record->pPortName) : u"");
  table.SetStringW(Kppf::kJobInfoPrinterName, record->pPrinterName ? std::u16string(record->pPrinterName) : u"");
  table.SetStringW(Kppf::kJobInfoStorageTarget, documentName);
  table.SetStringW(Kppf::kJobInfoDocumentName, documentName);

  table.FillJobTypeAndSecurity();
  table.FillOwnerStrings();
  // Set after FillJobTypeAndSecurity, so that "Form" is the job type that stays.
  table.SetString(Kppf::kJobInfoJobType, kFormJobType);
  if (Kppf::kJobInfoEntryTable[Kppf::kJobInfoPagesPerSheet - 1].type == Kppf::kJobInfoInt16)
    table.SetInt16(Kppf::kJobInfoPagesPerSheet, 1);

  if (m_usedAccountingTool) storeRecord(true);
  return true;
}

bool CUICmd_RegisterForm::WriteHeader(HANDLE printer, Kppf::CJobHeaderGeneratorBase& generator) {
  std::string header;
  if (!generator.BuildHeader(header)) return false;
  return WriteText(printer, header);
}

bool CUICmd_RegisterForm::WriteTrailer(HANDLE printer, Kppf::CJobHeaderGeneratorBase& generator) {
  std::string trailer;
  if (!generator.BuildTrailer(trailer)) return false;
  return WriteText(printer, trailer);
}

bool CUICmd_RegisterForm::WriteBody(HANDLE printer, CKpFormFile& form) {
  // Has to come first: the offsets and the kind used below describe the frame it finds.
  if (!form.FindFrame()) return false;
  if (!form.SeekTo(form.BodyStart())) return false;
  const uint32_t end = form.FrameKind() == 3 ? form.FileSize() : form.TrailerStart();
  // Also keeps the unsigned subtraction below from wrapping when the trailer starts before the
  // body.
  if (end <= form.BodyStart()) return false;
  uint32_t left = end - form.BodyStart();
  BYTE piece[kFormWritePiece];
  while (left > 0) {
    const DWORD want = std::min<uint32_t>(left, kFormWritePiece);
    const DWORD got = form.Read(piece, want);
    // A read that returns fewer bytes than asked is accepted, and the loop asks for the rest. With
    // got at most want, and want at most left, left cannot go below zero.
    if (got == 0 || got > want) return false;
    if (!WriteAll(printer, piece, got)) return false;
    left -= got;
  }
  return true;
}

}  // namespace sheetui
