/*
 * Runs the driver UI's part of a print job, from DC creation to the end of the document.
 * DispatchEvent stores the DC and helper, then routes each event code to a handler; handlers query
 * the render side through Escape, keep a copy of its DEVMODE, and PrepareModel ties that copy to
 * the settings model. StartDoc settles the job type, prompts and validates; StartDocPost, once the
 * job id is known, fills the job table and sends it. The flags documentStarted_, resetPending_,
 * jobStarted_ and the number phase_ carry the order of events from one call to the next.
 */
#include "ui/docevents/doc_event.h"

#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "compat/combase.h"
#include "compat/fileapi.h"
#include "compat/spooler.h"
#include "compat/window_state.h"
#include "compat/printer_dc.h"
#include "compat/shellapi.h"
#include "compat/winddiui.h"
#include "framework/constraints/cst_handler.h"
#include "framework/constraints/settings_predicates.h"
#include "framework/platform/accounting_tool.h"
#include "framework/platform/doc_monitor_library.h"
#include "framework/platform/text_conv.h"
#include "framework/model/description_cache.h"
#include "framework/platform/host_process.h"
#include "framework/platform/preconfig_info.h"
#include "framework/platform/system_ui_info.h"
#include "framework/settings/customize_info.h"
#include "framework/settings/plugin_devmode_section.h"
#include "ui/docevents/ddm_session.h"
#include "ui/docevents/accounting_web_page.h"
#include "ui/docevents/doc_monitor_record.h"
#include "ui/docevents/doc_prop_file.h"
#include "ui/docevents/fax_job_data.h"
#include "ui/docevents/job_settings_checks.h"
#include "ui/docevents/job_destination.h"
#include "ui/docevents/job_setting_reads.h"
#include "ui/docevents/job_time_data_mgr.h"
#include "ui/docevents/render_send_data.h"
#include "ui/docevents/secret_memory.h"
#include "ui/docevents/user_details_prompt.h"

namespace sheetui {

namespace {

constexpr char kCreateJobType[] = "DocEventCreateJobType";
constexpr char kJobTypeFeature[] = "JobType";
constexpr int32_t kSettingsJob = 4;

// An 8-byte render-state query with an 8-byte answer; the answer's first
// int32 (0 when the escape is not answered).
int32_t QueryState(CDocEvent& event, int32_t selector) {
  const int32_t input[2] = {selector, 0};
  int32_t output[2] = {0, 0};
  event.Escape(kEscQueryRenderState, sizeof input, input, sizeof output, output);
  return output[0];
}

// The static lives inside the function, so it exists from first use, and the returned reference
// lets the setter replace the very object that HandOffToDocumentMonitor calls.
DocumentMonitorJobFactory& MonitorJobFactory() {
  static DocumentMonitorJobFactory factory = MakeDocumentMonitorRecord;
  return factory;
}

}  // namespace

void SetDocumentMonitorJobFactory(DocumentMonitorJobFactory factory) {
  // An empty factory puts the default back rather than storing something that cannot be called.
  MonitorJobFactory() = factory ? std::move(factory) : DocumentMonitorJobFactory(MakeDocumentMonitorRecord);
}

CDocEvent::CDocEvent(HANDLE printer, int kind) : printer_(printer), kind_(kind) {}

CDocEvent::~CDocEvent() {
  DeleteUnreadJobInfoFile();
  // section_ points into the devmode_ buffer, so it is dropped before that buffer is wiped; the
  // buffer itself is freed after this body ends.
  section_ = nullptr;
  WipeForRelease(devmode_.get(), devmodeSize_);
  WipeForRelease(&account_, sizeof account_);
  // The fax result is kept until here because AddCoverSheetItem reads it well after the prompt has
  // closed.
  Kppf::FreeFaxResult(faxData_);
}

// Uses the DC of the event now being dispatched, so it is meaningful only inside a handler. With a
// null output buffer, callers take the return value as the size the answer needs.
int CDocEvent::Escape(ULONG code, ULONG inputSize, const void* input, ULONG outputSize, void* output) {
  return ExtEscape(dc_, static_cast<int>(code), static_cast<int>(inputSize), static_cast<LPCSTR>(input),
                   static_cast<int>(outputSize), static_cast<LPSTR>(output));
}

int CDocEvent::DispatchEvent(int event, HDC dc, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output,
                             IPrintCoreHelper* helper) {
  // Set before anything else, because every Escape sent by the handler goes to this DC.
  dc_ = dc;
  // Only a changed helper pointer rebinds the model here; handlers that take a new DEVMODE call
  // PrepareModel themselves.
  if (helper != helper_) {
    helper_ = helper;
    PrepareModel();
  }
  // A job-information file written for a document that never reached its
  // end (cancelled, aborted, or its DC deleted first) is never despooled
  // and read: it goes when the job ends. One whose document ended is the
  // render plug-in's to read and delete at despool.
  if (event == DOCUMENTEVENT_STARTDOC || event == DOCUMENTEVENT_ABORTDOC) DeleteUnreadJobInfoFile();
  if (event == DOCUMENTEVENT_ENDDOC) unreadJobInfoFile_.clear();
  return RouteEvent(event, inputSize, input, outputSize, output);
}

int CDocEvent::RouteEvent(int event, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) {
  switch (event) {
    case DOCUMENTEVENT_CREATEDCPRE: return OnCreateDCPre(inputSize, input, outputSize, output);
    case DOCUMENTEVENT_CREATEDCPOST: return OnCreateDCPost(inputSize, input, outputSize, output);
    case DOCUMENTEVENT_RESETDCPRE: return OnResetDCPre(inputSize, input, outputSize, output);
    case DOCUMENTEVENT_RESETDCPOST: return OnResetDCPost(inputSize, input, outputSize, output);
    case DOCUMENTEVENT_STARTDOC: return OnStartDoc(inputSize, input, outputSize, output);
    case DOCUMENTEVENT_STARTPAGE: return OnStartPage(inputSize, input, outputSize, output);
    case DOCUMENTEVENT_ENDPAGE: return OnEndPage(inputSize, input, outputSize, output);
    case DOCUMENTEVENT_ENDDOC: return OnEndDoc(inputSize, input, outputSize, output);
    case DOCUMENTEVENT_ABORTDOC: return OnAbortDoc(inputSize, input, outputSize, output);
    case DOCUMENTEVENT_DELETEDC: return OnDeleteDC(inputSize, input, outputSize, output);
    case DOCUMENTEVENT_ESCAPE: return OnEscape(inputSize, input, outputSize, output);
    case DOCUMENTEVENT_ENDDOCPOST: return OnEndDocPost(inputSize, input, outputSize, output);
    case DOCUMENTEVENT_STARTDOCPOST: return OnStartDocPost(inputSize, input, outputSize, output);
    default: return DOCUMENTEVENT_UNSUPPORTED;
  }
}

// Forgets the name after one attempt, whatever DeleteFileW returns, so the later calls from
// StartDoc, AbortDoc or the destructor do nothing. ENDDOC clears the name without deleting, which
// leaves the file for its reader.
void CDocEvent::DeleteUnreadJobInfoFile() {
  if (unreadJobInfoFile_.empty()) return;
  DeleteFileW(reinterpret_cast<LPCWSTR>(unreadJobInfoFile_.c_str()));
  unreadJobInfoFile_.clear();
}

// --- The model and the DEVMODE ------------------------------------------------

int CDocEvent::PrepareModel() {
  // The description and the printer are bound once; the helper, DEVMODE pointers and settings
  // below are applied again on each call, since SetDevmode may have replaced the buffer.
  if (!modelBound_) {
    if (!description_) {
      try {
        description_ = Kppf::CDXDSingleton::Instance().GetDescription(printer_);
      } catch (const std::exception&) {
        // Without a description the model is still bound, and as modelBound_ becomes true either
        // way, the lookup is not repeated.
        description_ = nullptr;
      }
    }
    model_.SetDeviceDescription(description_);
    model_.SetPrinter(printer_);
  }
  // kind_ decides which interface the untyped helper is cast to, so it must agree with the helper
  // the caller passes. For kinds outside both tests the model gets no helper.
  if (helper_) {
    if (kind_ == kDocEventPostScript)
      model_.SetCoreHelperPS(static_cast<IPrintCoreHelperPS*>(helper_));
    else if (kind_ >= 2 && kind_ <= 4)
      model_.SetCoreHelperUni(static_cast<IPrintCoreHelperUni*>(helper_));
  }
  if (devmode_) model_.SetPublicDevmode(reinterpret_cast<DEVMODEW*>(devmode_.get()));
  if (section_) model_.SetPrivateDevmode(section_);
  HRESULT initialised = S_OK;
  // Without a located plug-in section nothing is initialised or loaded, and the call still reports
  // success.
  if (devmode_ && section_) {
    try {
      initialised = model_.Initialize(true);
      // A model already marked as loaded for the job keeps its settings. The result of
      // LoadSettings is not looked at; only Initialize or an exception can make this call fail.
      if (!model_.IsJobLoadMarked()) model_.LoadSettings(printer_, kSettingsJob, true);
    } catch (const std::exception&) {
      initialised = E_FAIL;
    }
  }
  modelBound_ = true;
  // The two values equal DOCUMENTEVENT_FAILURE and DOCUMENTEVENT_SUCCESS, which lets OnStartDoc
  // return them as they are.
  return initialised < 0 ? -1 : 1;
}

// Takes a private copy and returns its size, or 0 for null input or no memory, when the held
// DEVMODE stays untouched. The source must be readable for dmSize + dmDriverExtra bytes. With keep
// 1 the driver-private bytes already held are carried into the new copy where possible; with 0 the
// new ones are taken whole.
DWORD CDocEvent::SetDevmode(const DEVMODEW* devmode, int keep) {
  if (!devmode) return 0;
  const DWORD size = static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra;
  std::unique_ptr<BYTE[]> copy(new (std::nothrow) BYTE[size]);
  if (!copy) return 0;
  std::memcpy(copy.get(), devmode, size);
  if (devmode_) {
    const auto* held = reinterpret_cast<const DEVMODEW*>(devmode_.get());
    // Held private bytes are carried over only if a section was located and both private sizes
    // agree. With dmSize 220 and dmDriverExtra 1000 on both sides, bytes 220 to 1219 of the copy
    // are replaced. Each side uses its own dmSize as offset, so the public parts may differ in
    // length.
    if (keep == 1 && section_ && held->dmDriverExtra == devmode->dmDriverExtra) {
      std::memcpy(copy.get() + devmode->dmSize, devmode_.get() + held->dmSize, held->dmDriverExtra);
      // From here the copy is handled like a full replacement, so section_ is looked up again in
      // the new buffer.
      keep = 0;
    }
    // The old section address dies with the old buffer, which is released by the assignment below.
    section_ = nullptr;
    WipeForRelease(devmode_.get(), devmodeSize_);
  }
  devmode_ = std::move(copy);
  devmodeSize_ = size;
  // Still 1 means nothing was carried over: section_ stays null, and PrepareModel skips
  // initialisation until a call with keep 0 locates the section.
  if (keep == 1) return size;
  const auto* now = reinterpret_cast<const DEVMODEW*>(devmode_.get());
  // A plug-in section can exist only if the core driver's private part leaves bytes over in
  // dmDriverExtra.
  if (GetCorePrivateSize(now) < now->dmDriverExtra)
    FindPluginDevmode();
  else
    section_ = nullptr;
  return size;
}

// Checks for a plug-in section right after coreSize private bytes and returns its address inside
// devmode_, valid until SetDevmode replaces the buffer; null if there is none.
Kppf::PluginDevmodeHeader* CDocEvent::SectionBehind(DWORD coreSize) const {
  if (!devmode_) return nullptr;
  const auto* dm = reinterpret_cast<const DEVMODEW*>(devmode_.get());
  const DWORD extra = dm->dmDriverExtra;
  // The first test keeps the unsigned subtraction from wrapping. With 1000 private bytes and a
  // coreSize of 900, 100 remain, and the header must fit in those.
  if (coreSize > extra || extra - coreSize < sizeof(Kppf::PluginDevmodeHeader)) return nullptr;
  BYTE* at = devmode_.get() + dm->dmSize + coreSize;
  Kppf::PluginDevmodeHeader header;
  // Read through a copy, as the section may start at an address not aligned for the header type.
  std::memcpy(&header, at, sizeof header);
  if (header.signature != Kppf::kPluginDevmodeSignature) return nullptr;
  // The section's own size must cover its header and stay within the remaining bytes: in the
  // example above, at most 100.
  if (header.size < sizeof header || header.size > extra - coreSize) return nullptr;
  return reinterpret_cast<Kppf::PluginDevmodeHeader*>(at);
}

// Asks twice: first without a buffer to learn the size, then for the bytes. A size below the
// public part, a failed allocation or a second answer of another length leaves the held DEVMODE as
// it was.
void CDocEvent::FetchRenderDevmode(int keep) {
  const int32_t input[2] = {GetDevmodeSelector(), 0};
  const int size = Escape(kEscQueryRenderState, sizeof input, input, 0, nullptr);
  if (size < static_cast<int>(kPublicDevmodeSize)) return;
  std::unique_ptr<BYTE[]> image(new (std::nothrow) BYTE[static_cast<size_t>(size)]());
  if (!image) return;
  if (Escape(kEscQueryRenderState, sizeof input, input, static_cast<ULONG>(size), image.get()) == size) {
    // The image is the render plug-in's word for its size: one that claims
    // more than it carries, or too small a public part, is not taken.
    DEVMODEW head;
    std::memcpy(&head, image.get(), sizeof head);
    if (head.dmSize >= kPublicDevmodeSize &&
        static_cast<DWORD>(head.dmSize) + head.dmDriverExtra <= static_cast<DWORD>(size))
      SetDevmode(reinterpret_cast<const DEVMODEW*>(image.get()), keep);
  }
  // Wiped whether or not the image was taken, since SetDevmode works on its own copy.
  WipeForRelease(image.get(), static_cast<size_t>(size));
}

// Two latches make repeated calls cheap: documentStarted_ covers the DEVMODE, storedBlock_ the
// feature options. OnStartDoc sets the first and clears the second, so after it only the options
// remain to be fetched here.
void CDocEvent::SetUpDocument() {
  if (!documentStarted_) {
    FetchRenderDevmode(0);
    PrepareModel();
    documentStarted_ = true;
  }
  if (storedBlock_) return;
  const int32_t input[2] = {kRenderStateFeatureOptions, 0};
  const int size = Escape(kEscQueryRenderState, sizeof input, input, 0, nullptr);
  // No answer leaves storedBlock_ false, so the next call asks again.
  if (size < 1) return;
  std::unique_ptr<BYTE[]> pairs(new (std::nothrow) BYTE[static_cast<size_t>(size)]());
  if (!pairs) return;
  if (Escape(kEscQueryRenderState, sizeof input, input, static_cast<ULONG>(size), pairs.get()) == size) {
    try {
      Kppf::ApplyFeatureOptionPairs(model_, static_cast<DWORD>(size), pairs.get());
    } catch (const std::exception&) {
    }
    // Set even if applying the pairs threw, so one document does not apply them twice.
    storedBlock_ = true;
  }
  WipeForRelease(pairs.get(), static_cast<size_t>(size));
}

bool CDocEvent::IsSplwowProcess() {
  // 0 means not asked yet, 1 no and 2 yes; the process is queried once and the answer kept.
  if (hostProcess_ == 0) hostProcess_ = Kppf::IsRunningInSplwow64() ? 2 : 1;
  return hostProcess_ == 2;
}

bool CDocEvent::IsModelCapSupported(const std::string& name) {
  std::string value;
  try {
    // The name is wrapped as a keyword, so "CapSupport_JOBLENS" is looked up as
    // "*CapSupport_JOBLENS:". Only the exact text "True" counts; a failed lookup reads as
    // unsupported.
    return model_.GetGlobalAttribute("*" + name + ":", value) == S_OK && value == "True";
  } catch (const std::exception&) {
    return false;
  }
}

// Returns 0 both for a setting of 0 and for one that cannot be read, and 0 is the value on which
// the start handlers prompt and send job data. OnResetDCPost reads the option itself because it
// has to tell those two cases apart.
int32_t CDocEvent::CreateJobType() {
  int32_t value = 0;
  try {
    if (model_.GetCurrentOptionInt(kCreateJobType, value) != S_OK) value = 0;
  } catch (const std::exception&) {
    value = 0;
  }
  return value;
}

// --- The event slots ------------------------------------------------------------

int CDocEvent::OnCreateDCPre(ULONG inputSize, PVOID input, ULONG, PVOID) {
  if (!input || inputSize < sizeof(DOCEVENT_CREATEDCPRE)) return DOCUMENTEVENT_SUCCESS;
  const auto* pre = static_cast<const DOCEVENT_CREATEDCPRE*>(input);
  // A DEVMODE without private bytes is passed over. With no section located yet, keep 1 just
  // stores the copy.
  if (pre->pdm && pre->pdm->dmDriverExtra != 0) SetDevmode(pre->pdm, 1);
  return DOCUMENTEVENT_SUCCESS;
}

int CDocEvent::OnCreateDCPost(ULONG, PVOID, ULONG, PVOID) {
  FetchRenderDevmode(1);
  return DOCUMENTEVENT_SUCCESS;
}

int CDocEvent::OnResetDCPre(ULONG, PVOID, ULONG, PVOID) { return DOCUMENTEVENT_UNSUPPORTED; }

int CDocEvent::OnResetDCPost(ULONG, PVOID, ULONG, PVOID) {
  // Once a document is under way the new DEVMODE is not fetched here; the flag leaves that to
  // OnEndPage, so the current page finishes with the settings it began with.
  if (documentStarted_) {
    resetPending_ = true;
  } else {
    // The render side may know of a started document although this object saw no StartDoc. Then
    // its DEVMODE is taken whole; otherwise private bytes already held are preserved.
    if (QueryState(*this, kRenderStateDocumentStarted) == 1) {
      documentStarted_ = true;
      phase_ = 3;
      FetchRenderDevmode(0);
    } else {
      FetchRenderDevmode(1);
    }
    PrepareModel();
  }
  // Before StartDocPost has completed there is no job whose data would need sending again.
  if (!jobStarted_) return DOCUMENTEVENT_SUCCESS;
  int result = DOCUMENTEVENT_SUCCESS;
  if (phase_ == 3 && !IsSplwowProcess()) {
    int32_t value = 0;
    bool read = false;
    try {
      read = model_.GetCurrentOptionInt(kCreateJobType, value) == S_OK;
    } catch (const std::exception&) {
      read = false;
    }
    // An unreadable option fails the event but still lets the form-job step below run, while a
    // failed send returns at once.
    if (!read) result = DOCUMENTEVENT_FAILURE;
    if (read && value == 0 && BuildAndSendJobData() == DOCUMENTEVENT_FAILURE) return DOCUMENTEVENT_FAILURE;
  }
  std::string pdl;
  bool pdlRead = false;
  try {
    pdlRead = model_.GetCurrentOption("PDLKind", pdl) == S_OK;
  } catch (const std::exception&) {
    pdlRead = false;
  }
  // Only a kind that was read and is "PCL" skips this step; an unreadable kind is treated like the
  // others.
  if (!(pdlRead && pdl == "PCL") && IsFormJobOnSharedPrinter()) {
    const int32_t on = 1;
    if (Escape(kEscNetworkFormJob, sizeof on, &on, 0, nullptr) < 1) result = DOCUMENTEVENT_FAILURE;
  }
  return result;
}

int CDocEvent::OnStartDoc(ULONG, PVOID, ULONG, PVOID) {
  // Clears what an earlier document left in this object. documentStarted_ goes to true at once so
  // that a later reset is deferred to the end of a page.
  jobStarted_ = false;
  storedBlock_ = false;
  documentStarted_ = true;
  resetPending_ = false;
  CDocPropFile(printer_).DeleteStaleFiles();
  const int32_t enable[2] = {1, 0};
  // Sent before the job starts; OnStartDocPost then asks the render side how its job data stands.
  Escape(kEscEnableJobData, sizeof enable, enable, 0, nullptr);
  phase_ = 1;
  FetchRenderDevmode(0);
  // This result is returned only when CreateJobType is not 0; otherwise the outcome of the prompts
  // replaces it.
  int result = PrepareModel();
  jobInfo_.SetModel(&model_);
  if (CreateJobType() == 0) {
    // The job type comes first because the prompts and the checks branch on it. Validation comes
    // last, since the prompts can change settings and even the job type.
    SetJobType();
    result = RunJobPrompts();
    if (result == DOCUMENTEVENT_SUCCESS) result = ValidateJobSettings();
  }
  return result;
}

int CDocEvent::OnStartDocPost(ULONG inputSize, PVOID input, ULONG, PVOID) {
  // Phase 3 needs the answer 2 from the render side. IsFormJobOnSharedPrinter accepts no other
  // phase, so this must precede ConfirmFormJob.
  phase_ = QueryState(*this, kRenderStateJobDataEnabled) == 2 ? 3 : 2;
  // Missing or short input leaves the former jobId_ in place.
  if (inputSize >= sizeof(int32_t) && input) std::memcpy(&jobId_, input, sizeof jobId_);
  if (CreateJobType() == 0) {
    // Confirmation precedes everything that leaves this object, so a refused job sends nothing.
    // FillJobInfo must then run before the monitor and the send, which work from the filled table.
    if (!ConfirmFormJob()) return DOCUMENTEVENT_FAILURE;
    FillJobInfo(jobId_);
    HandOffToDocumentMonitor();
    if (BuildAndSendJobData() == DOCUMENTEVENT_FAILURE) return DOCUMENTEVENT_FAILURE;
    std::string launch;
    bool read = false;
    try {
      read = model_.GetCurrentOption("LaunchWebBrowser", launch) == S_OK;
    } catch (const std::exception&) {
      read = false;
    }
    if (read && launch == "On") OpenAccountingWebPage();
  }
  // Set after the web page step, because OpenAccountingWebPage refuses to run once the job counts
  // as started.
  jobStarted_ = true;
  return DOCUMENTEVENT_SUCCESS;
}

int CDocEvent::OnStartPage(ULONG, PVOID, ULONG, PVOID) { return DOCUMENTEVENT_UNSUPPORTED; }

int CDocEvent::OnEndPage(ULONG, PVOID, ULONG, PVOID) {
  // Carries out the reset that OnResetDCPost deferred, now that the page is complete.
  if (resetPending_) {
    FetchRenderDevmode(0);
    PrepareModel();
    resetPending_ = false;
  }
  return DOCUMENTEVENT_SUCCESS;
}

namespace {
// The bytes of an escape's input: none without a buffer.
size_t InputSize(const DOCEVENT_ESCAPE* escape) {
  // A negative count also gives 0, which keeps the cast from turning it into a huge size.
  return escape->pvInData && escape->cjInput > 0 ? static_cast<size_t>(escape->cjInput) : 0;
}
}  // namespace

int CDocEvent::OnEscape(ULONG inputSize, PVOID input, ULONG, PVOID) {
  if (!input || inputSize < sizeof(DOCEVENT_ESCAPE)) return DOCUMENTEVENT_UNSUPPORTED;
  const auto* escape = static_cast<const DOCEVENT_ESCAPE*>(input);
  // Once a session exists every escape goes to it. Until then each escape is offered to Create,
  // and one that starts no session leaves the pointer null for the next attempt.
  if (ddmSession_)
    return ddmSession_->HandleEscape(helper_, escape->iEscape, escape->pvInData, InputSize(escape),
                                     kind_ == kDocEventPostScript)
               ? DOCUMENTEVENT_SUCCESS
               : DOCUMENTEVENT_UNSUPPORTED;
  ddmSession_ = CDdmSession::Create(printer_, helper_, escape->iEscape, escape->pvInData, InputSize(escape));
  return ddmSession_ ? DOCUMENTEVENT_SUCCESS : DOCUMENTEVENT_UNSUPPORTED;
}

int CDocEvent::OnAbortDoc(ULONG, PVOID, ULONG, PVOID) { return DOCUMENTEVENT_UNSUPPORTED; }
int CDocEvent::OnEndDoc(ULONG, PVOID, ULONG, PVOID) { return DOCUMENTEVENT_UNSUPPORTED; }
int CDocEvent::OnEndDocPost(ULONG, PVOID, ULONG, PVOID) { return DOCUMENTEVENT_UNSUPPORTED; }
int CDocEvent::OnDeleteDC(ULONG, PVOID, ULONG, PVOID) { return DOCUMENTEVENT_UNSUPPORTED; }

// --- Job-time steps not built yet -----------------------------------------------

bool CDocEvent::SetJobType() {
  std::string jobType;
  // Falls back to a normal print job, so the table receives a type either way.
  if (!ResolveJobType(jobType)) jobType = kJobTypeNormalPrint;
  jobInfo_.SetString(Kppf::kJobInfoJobType, jobType.c_str());
  return true;
}

// Gathers what may pin the job type, an enforced option and a customization lock, and leaves the
// choice to the free function. A lookup that throws counts as no lock, so it cannot stop the job.
bool CDocEvent::ResolveJobType(std::string& jobType) {
  JobTypeLocks locks;
  try {
    std::string enforced;
    if (Kppf::CPreConfigInfo(printer_).GetEnforcedOption(kJobTypeFeature, enforced)) locks.enforced = enforced;
  } catch (const std::exception&) {
    locks.enforced.reset();
  }
  try {
    locks.customizationLocked = Kppf::CCustomizeInfo(&model_, nullptr).IsNotChangeable(kJobTypeFeature);
  } catch (const std::exception&) {
    locks.customizationLocked = false;
  }
  CJobTimeDataMgr dataMgr(&model_, description_);
  // The qualifier is required: an unqualified name would find this member function instead.
  // jobTypeFixed_ is handed on later to the settings checks.
  return sheetui::ResolveJobType(dataMgr.get(), locks, jobType, jobTypeFixed_);
}

int CDocEvent::ValidateJobSettings() {
  CJobTimeDataMgr dataMgr(&model_, description_);
  return CJobSettingsChecks(dataMgr.get(), GetActiveWindow()).ValidateJobSettings(JobType(), jobTypeFixed_) == 1
             ? DOCUMENTEVENT_SUCCESS
             : DOCUMENTEVENT_FAILURE;
}

// The check receives the job type by reference and may change it. A changed type is written back
// to the table even if the check fails, so later steps see the new one.
bool CDocEvent::CheckSecurePrintData(Kppf::IDataMgr* dataMgr, HWND owner) {
  std::string jobType = JobType();
  const std::string before = jobType;
  const bool passes = CJobSettingsChecks(dataMgr, owner).CheckSecurePrintData(jobType, jobTypeFixed_);
  if (jobType != before) jobInfo_.SetString(Kppf::kJobInfoJobType, jobType.c_str());
  return passes;
}

bool CDocEvent::IsBillingPasscodeShort() {
  CJobTimeDataMgr dataMgr(&model_, description_);
  return CJobSettingsChecks(dataMgr.get(), nullptr).IsBillingPasscodeShort();
}

int CDocEvent::GetMinDigitPasscode() {
  CJobTimeDataMgr dataMgr(&model_, description_);
  return CJobSettingsChecks(dataMgr.get(), nullptr).GetMinDigitPasscode();
}

// Other jobs pass without a question. The escape is wrapped in a lambda so that the checker
// decides whether to send it and sees its result.
bool CDocEvent::ConfirmFormJob() {
  if (!IsFormJobOnSharedPrinter()) return true;
  CJobTimeDataMgr dataMgr(&model_, description_);
  return CJobSettingsChecks(dataMgr.get(), GetActiveWindow()).ConfirmSharedFormJob([this] {
    const int32_t on = 1;
    return Escape(kEscNetworkFormJob, sizeof on, &on, 0, nullptr);
  });
}

int CDocEvent::RunJobPrompts() {
  int result = DOCUMENTEVENT_SUCCESS;
  bool cancelled = false;
  {
    // The inner scope destroys the data manager before SetLastError below, as cleanup calls could
    // overwrite the error code.
    CJobTimeDataMgr dataMgr(&model_, description_);
    const HWND owner = GetActiveWindow();
    // A one-time fax file takes the place of the dialog; the prompt appears only when that file
    // gives nothing.
    if (JobType() == kJobTypeFax && !ReadOneTimeFaxFile(jobInfo_) &&
        !RunFaxPrompt(dataMgr.get(), owner, jobInfo_, &cancelled))
      result = DOCUMENTEVENT_FAILURE;
    // Runs even after a failed fax step, whereas the accounting prompt below needs both to have
    // passed.
    if (!CheckSecurePrintData(dataMgr.get(), owner)) result = DOCUMENTEVENT_FAILURE;
    std::string system;
    if (result == DOCUMENTEVENT_SUCCESS && ReadJobOption(&model_, "AccountingSystem", system)) {
      if (system == "UseTool") {
        // Without the tool installed the job goes on with no account question.
        if (Kppf::IsAccountingToolInstalled()) {
          CAccountToolPrompt prompt(true, &account_);
          bool answered = false;
          // S_FALSE, for a thread where COM is already initialised, counts as success. If COM
          // cannot be initialised the prompt is not shown and the job fails.
          if (SUCCEEDED(CoInitialize(nullptr))) answered = prompt.Run(owner, &cancelled);
          // Tells FillJobInfo to put the answers in account_ into the job's account record.
          accountTool_ = answered;
          if (!answered) result = DOCUMENTEVENT_FAILURE;
        }
      } else if (system == "Standard" && IsAccountPopupRequiredForJob()) {
        std::unique_ptr<Kppf::ICstHandler> constraints;
        try {
          constraints = Kppf::CCstHandler::Create(description_, &model_);
        } catch (const std::exception&) {
          constraints.reset();
        }
        // The data manager is lent a raw pointer, so it is taken back below before the handler is
        // destroyed at the end of this branch. It is null if creation threw.
        dataMgr.get()->SetConstraintHandler(constraints.get());
        if (ShowEnterUserDetailsDialog(dataMgr.get(), owner) == IDCANCEL) {
          cancelled = true;
          result = DOCUMENTEVENT_FAILURE;
        }
        dataMgr.get()->SetConstraintHandler(nullptr);
      }
    }
  }
  // Set last: nothing after it may overwrite it on the way back to the
  // application.
  if (result == DOCUMENTEVENT_FAILURE && cancelled) SetLastError(ERROR_PRINT_CANCELLED);
  return result;
}

bool CDocEvent::ReadOneTimeFaxFile(Kppf::CJobInfoTable& jobInfo) { return sheetui::ReadOneTimeFaxFile(model_, jobInfo); }

// The prompt's result goes into faxData_, which outlives the dialog and later feeds the cover
// sheet. The lambda lets the dialog query capabilities without knowing this class.
bool CDocEvent::RunFaxPrompt(Kppf::IDataMgr* dataMgr, HWND owner, Kppf::CJobInfoTable& jobInfo, bool* cancelled) {
  Kppf::CPrintingUIInfo uiInfo(printer_);
  return sheetui::RunFaxPrompt(
      &uiInfo, dataMgr, owner, [this](const std::string& name) { return IsModelCapSupported(name); }, jobInfo,
      faxData_, cancelled);
}

bool CDocEvent::IsAccountPopupRequiredForJob() {
  CJobTimeDataMgr dataMgr(&model_, description_);
  return IsAccountPopupRequired(dataMgr.get(), JobType());
}

bool CDocEvent::SetDestinationText() {
  const std::string jobType = JobType();
  const bool postScript = kind_ == kDocEventPostScript;
  std::string tray;
  // The tray is considered only for drivers other than PostScript and for jobs that are neither
  // mailbox nor form jobs. This precedes the destination text because the bin rule can alter the
  // model.
  if (!postScript && jobType != kJobTypeSaveToMailBox && jobType != kJobTypeForm &&
      ReadJobOption(&model_, "MailboxTray", tray) && tray == "True")
    SetMailboxTrayText();
  CJobTimeDataMgr dataMgr(&model_, description_);
  jobInfo_.SetStringW(Kppf::kJobInfoStorageTarget, BuildDestinationText(dataMgr.get(), jobType, postScript));
  return true;
}

bool CDocEvent::SetMailboxTrayText() {
  DWORD needed = 0;
  // The call without a buffer is meant to fail and report the size needed. Level 9 holds the
  // per-user default DEVMODE; every exit returns true, so having none is no error.
  if (GetPrinterW(printer_, 9, nullptr, 0, &needed) || needed < sizeof(PRINTER_INFO_9W)) return true;
  std::vector<BYTE> info(needed);
  if (!GetPrinterW(printer_, 9, info.data(), needed, &needed)) return true;
  PRINTER_INFO_9W record;
  std::memcpy(&record, info.data(), sizeof record);
  if (!record.pDevMode) return true;
  // This pointer leads into info, so that buffer has to live until the copy below is made.
  const DEVMODEW* given = record.pDevMode;
  const DWORD size = static_cast<DWORD>(given->dmSize) + given->dmDriverExtra;
  std::vector<BYTE> devmode(size);
  std::memcpy(devmode.data(), given, size);
  const char* option = nullptr;
  HRESULT read = E_FAIL;
  try {
    read = model_.GetOptionFromDevmode(reinterpret_cast<const DEVMODEW*>(devmode.data()), size, "OutputMethod",
                                       &option);
  } catch (const std::exception&) {
    read = E_FAIL;
  }
  if (read != S_OK || !option) return true;
  const std::string method = option;
  jobInfo_.SetStringW(Kppf::kJobInfoOutputMethod, Kppf::Utf8ToWide(method));
  try {
    Kppf::ApplyMailboxBinRule(model_, method);
  } catch (const std::exception&) {
  }
  return true;
}

void CDocEvent::HandOffToDocumentMonitor() {
  if (!IsModelCapSupported("CapSupport_JOBLENS")) return;
  // Initialising and closing at once only tests whether the library answers; a null result ends
  // the hand-off before a job is built.
  void* probe = Kppf::JobLensInitialize(0);
  Kppf::JobLensUninitialize(probe);
  if (!probe) return;
  if (!IsDocumentMonitorAllowed()) return;
  std::string use;
  if (!ReadJobOption(&model_, "UseDocumentMonitor", use) || use != "On") return;
  const DocumentMonitorJobFactory& factory = MonitorJobFactory();
  std::unique_ptr<IDocumentMonitorJob> job = factory ? factory() : nullptr;
  if (!job) return;
  // Execute needs both an opened job and a session, and only an accepted job is passed to the
  // library. Reset follows in either case.
  if (job->Open(jobInfo_, model_) && job->Session()) {
    job->Execute();
    if (job->Accepted()) Kppf::JobLensExec(job->Session());
  }
  job->Reset();
}

bool CDocEvent::IsDocumentMonitorAllowed() {
  std::string pdl;
  // Only a form job whose kind reads as "PCL" is refused; an unreadable kind is allowed.
  return !(ReadJobOption(&model_, "PDLKind", pdl) && pdl == "PCL" && JobType() == kJobTypeForm);
}

bool CDocEvent::OpenAccountingWebPage() {
  if (jobStarted_) return false;
  std::string system, selection, page;
  if (!ReadJobOption(&model_, "AccountingSystem", system) || system == "None") return false;
  if (!ReadJobOption(&model_, "AccountIDSelection", selection) || selection == "BillingID") return false;
  if (!ReadJobOption(&model_, "SpecifyURL", page)) return false;
  Kppf::JobAccountRecord record;
  // Entry ids start at 1 while the table starts at 0, hence the minus one. The record is read only
  // if the table declares that entry binary.
  const bool haveRecord =
      Kppf::kJobInfoEntryTable[Kppf::kJobInfoAccountRecord - 1].type == Kppf::kJobInfoBinary &&
      jobInfo_.GetAccountRecord(record);
  std::u16string identity = AccountingIdentity(haveRecord ? &record : nullptr,
                                               jobInfo_.GetString(Kppf::kJobInfoUserName));
  // The record has password fields, so it is wiped once the identity text has been derived from
  // it.
  WipeForRelease(&record, sizeof record);
  std::u16string url;
  if (!BuildAccountingPageUrl(page, identity, url)) return false;
  const HINSTANCE opened = ShellExecuteW(nullptr, reinterpret_cast<LPCWSTR>(u"open"),
                                         reinterpret_cast<LPCWSTR>(url.c_str()), nullptr, nullptr, SW_SHOW);
  // ShellExecuteW reports success with a value above 32; smaller values are error codes.
  return reinterpret_cast<INT_PTR>(opened) > 32;
}

bool CDocEvent::IsFormJobOnSharedPrinter() {
  if (JobType() != kJobTypeForm || phase_ != 3) return false;
  DWORD needed = 0;
  if (GetPrinterW(printer_, 5, nullptr, 0, &needed) || needed < sizeof(PRINTER_INFO_5W)) return false;
  std::vector<BYTE> info(needed);
  if (!GetPrinterW(printer_, 5, info.data(), needed, &needed)) return false;
  PRINTER_INFO_5W record;
  std::memcpy(&record, info.data(), sizeof record);
  const DWORD both = PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK;
  // Both bits must be set. With SHARED 0x8 and NETWORK 0x10 the mask is 0x18, so attributes of
  // 0x8, a local printer being shared, give false.
  return (record.Attributes & both) == both;
}
// Returns 1 when a cover sheet was added and -1 when there is no fax data or the generator made
// nothing.
int CDocEvent::AddCoverSheetItem(CRenderSendData& data) {
  const FaxCoverRecord fax(faxData_);
  if (!fax.IsPresent()) return -1;
  CJobTimeDataMgr dataMgr(&model_, description_);
  CFaxCoverSheetJobGenerator generator(std::make_unique<Kppf::GDIInfo>());
  Kppf::XDriverBufferPtr output;
  const auto* devmode = reinterpret_cast<const DEVMODEW*>(devmode_.get());
  if (generator.Generate(output, dataMgr.get(), printer_, fax, devmode) != CFaxCoverSheetJobGenerator::kMade ||
      !output)
    return -1;
  data.AddItem(kJobDataCoverSheet, static_cast<uint32_t>(output->RecordSize()), output->Record());
  return 1;
}

void CDocEvent::FillJobInfo(int32_t jobId) {
  // The prompt flag is set before Fill, but the answers themselves are written after it, so
  // nothing Fill stores can replace them.
  if (accountTool_) {
    Kppf::JobAccountRecord record;
    if (jobInfo_.GetAccountRecord(record)) {
      record.flags |= Kppf::JobAccountRecord::kFlagFromPrompt;
      jobInfo_.SetAccountRecord(record);
    }
  }
  SetDestinationText();
  if (Kppf::kJobInfoEntryTable[Kppf::kJobInfoJobId - 1].type == Kppf::kJobInfoInt32)
    jobInfo_.SetInt32(Kppf::kJobInfoJobId, jobId);
  // A failure here is tolerated: the job continues with the entries already set, and the account
  // is still written below.
  try {
    jobInfo_.Fill(printer_);
  } catch (const std::exception&) {
  }
  if (accountTool_) {
    Kppf::JobAccountRecord record;
    if (jobInfo_.GetAccountRecord(record)) {
      std::memcpy(record.ownerName.data(), account_.userId.data(), sizeof account_.userId);
      std::memcpy(record.accountId.data(), account_.accountId.data(), sizeof account_.accountId);
      std::memcpy(record.ownerPassword.data(), account_.password.data(), sizeof account_.password);
      // The billing fields are blanked so that the record carries only the account from the
      // prompt.
      record.billingId.fill(u'\0');
      record.billingPassword.fill(u'\0');
      jobInfo_.SetAccountRecord(record);
      // Wipes just this local copy; account_ keeps the answers until the destructor.
      WipeForRelease(&record, sizeof record);
    }
  }
}

}  // namespace sheetui
