// CDocEvent: the job object of one printer DC, from the core driver's
// CREATEDCPRE of the DC's printer handle to its DELETEDC (the dispatcher,
// ui/docevents/doc_event_dispatch.h, makes and deletes it). It keeps its own
// copy of the job's DEVMODE and a settings model built from it, follows the
// document through the events, asks the render plug-in on the same DC
// through private escapes (ui/docevents/render_send_data.h) whether it
// renders the document and which DEVMODE it holds, and at the start of a
// job runs the job-time steps and hands over the job data.
//
// The phase: 0 before STARTDOC, 1 after it, 2 after STARTDOCPOST without the
// render plug-in's confirmation, 3 when the render plug-in confirmed that
// it renders this DC in this process.
//
// Two flavours supply the parts that depend on the core driver:
// CDocEventPS (PostScript, kind 1) and CDocEventPCLQWL (Unidrv, kind 3;
// the base also treats kinds 2 and 4 as Unidrv). All calls of one object
// come from the thread that delivers its printer handle's events.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compat/devmode.h"
#include "compat/print_core.h"
#include "compat/win_types.h"
#include "framework/jobheader/job_info_table.h"
#include "framework/manager/device_model_mgr.h"
#include "framework/model/fax_library.h"
#include "framework/platform/data_mgr.h"
#include "ui/docevents/account_tool_prompt.h"

namespace Kppf {
struct PluginDevmodeHeader;
class CDeviceDescription_PlugIn;
}  // namespace Kppf

namespace sheetui {

class CDdmSession;
class CRenderSendData;

// Core-driver kinds of the document events.
inline constexpr int kDocEventPostScript = 1;
inline constexpr int kDocEventUnidrv = 3;

// The size of a DEVMODEW without a private part.
inline constexpr DWORD kPublicDevmodeSize = 220;

// The job record that the hand-off gives the document monitor: Open fills
// it from the job information and the settings and opens a session with
// the monitor (Session is null when none opened); Execute passes the record,
// and Accepted tells whether the monitor took it; Reset ends the session.
class IDocumentMonitorJob {
 public:
  virtual ~IDocumentMonitorJob() = default;
  virtual bool Open(Kppf::CJobInfoTable& jobInfo, Kppf::IDeviceModelMgr& model) = 0;
  virtual void Execute() = 0;
  virtual void* Session() const = 0;
  virtual bool Accepted() const = 0;
  virtual void Reset() = 0;
};
// What makes the hand-off's job records; by default, and after a null
// factory is set, the plug-in's own record (ui/docevents/
// doc_monitor_record.h). A factory that answers null hands no job off.
// Process-wide.
using DocumentMonitorJobFactory = std::function<std::unique_ptr<IDocumentMonitorJob>()>;
void SetDocumentMonitorJobFactory(DocumentMonitorJobFactory factory);

class CDocEvent {
 public:
  CDocEvent(HANDLE printer, int kind);
  CDocEvent(const CDocEvent&) = delete;
  CDocEvent& operator=(const CDocEvent&) = delete;
  virtual ~CDocEvent();

  // Stores the DC and the core helper (a new helper prepares the model
  // again), then routes the event to its slot; 0 for an unknown code.
  virtual int DispatchEvent(int event, HDC dc, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output,
                            IPrintCoreHelper* helper);
  // The event slots; answers are 1 (success), 0 (unsupported) or -1
  // (failure: the core driver fails the call).
  virtual int OnCreateDCPre(ULONG inputSize, PVOID input, ULONG outputSize, PVOID output);
  virtual int OnCreateDCPost(ULONG inputSize, PVOID input, ULONG outputSize, PVOID output);
  virtual int OnResetDCPre(ULONG inputSize, PVOID input, ULONG outputSize, PVOID output);
  virtual int OnResetDCPost(ULONG inputSize, PVOID input, ULONG outputSize, PVOID output);
  virtual int OnStartDoc(ULONG inputSize, PVOID input, ULONG outputSize, PVOID output);
  virtual int OnStartDocPost(ULONG inputSize, PVOID input, ULONG outputSize, PVOID output);
  virtual int OnStartPage(ULONG inputSize, PVOID input, ULONG outputSize, PVOID output);
  virtual int OnEndPage(ULONG inputSize, PVOID input, ULONG outputSize, PVOID output);
  virtual int OnEscape(ULONG inputSize, PVOID input, ULONG outputSize, PVOID output);
  virtual int OnAbortDoc(ULONG inputSize, PVOID input, ULONG outputSize, PVOID output);
  virtual int OnEndDoc(ULONG inputSize, PVOID input, ULONG outputSize, PVOID output);
  virtual int OnEndDocPost(ULONG inputSize, PVOID input, ULONG outputSize, PVOID output);
  virtual int OnDeleteDC(ULONG inputSize, PVOID input, ULONG outputSize, PVOID output);

  // Points the plug-in section at the section inside the held DEVMODE (or
  // clears it).
  virtual void FindPluginDevmode() = 0;
  // The size of the core driver's private part of `devmode`.
  virtual DWORD GetCorePrivateSize(const DEVMODEW* devmode) = 0;
  // Builds the job data and sends it; 1.
  virtual int BuildAndSendJobData();
  // The render-state selector of the DEVMODE image.
  virtual int32_t GetDevmodeSelector() = 0;
  // Item 8193: 1 when added, -1 when not.
  virtual int AddFeatureOptionsItem(CRenderSendData& data);
  // Item 4098, the job-information block: 1.
  virtual int AddJobInfoItem(CRenderSendData& data);
  // The device-option list of item 8193 (keyword NUL option NUL ... NUL);
  // true when it is not empty.
  virtual bool CollectFeatureOptions(std::vector<BYTE>& list);
  // Item 8195, the fax cover sheet drawn from the fax data the fax prompt
  // kept (the whole XDriverBuffer record): 1, or -1 without fax data or
  // when the page language or paper has no cover page.
  virtual int AddCoverSheetItem(CRenderSendData& data);
  // Sends the built block by escape, or in the 32-bit print host through
  // the job-information file or the separate job; 1.
  virtual int SendJobData(CRenderSendData& data);
  // The job-time prompts at STARTDOC: a fax job's data (ReadOneTimeFaxFile,
  // else RunFaxPrompt), the secure-print data, then by "AccountingSystem"
  // the outside accounting tool's prompt ("UseTool", when the tool is
  // installed) or the user-details prompt ("Standard", when the job asks
  // for them). 1, or -1; a prompt the user cancelled also leaves the last
  // error ERROR_PRINT_CANCELLED.
  virtual int RunJobPrompts();
  // A fax job's data: the one-time fax file of the job, or the fax
  // prompt (fax_job_data.h), which keeps the cover sheet's data the fax
  // library answered with until the handler goes.
  virtual bool ReadOneTimeFaxFile(Kppf::CJobInfoTable& jobInfo);
  virtual bool RunFaxPrompt(Kppf::IDataMgr* dataMgr, HWND owner, Kppf::CJobInfoTable& jobInfo, bool* cancelled);

  // Binds the model to the printer, the core helper and the held DEVMODE and
  // initialises it; 1, or -1 when the initialisation fails.
  int PrepareModel();
  // Holds a copy of `devmode` (dmSize + dmDriverExtra bytes); with `keep` 1
  // a held private part of the same size is kept. The bytes held, 0 for no
  // DEVMODE.
  DWORD SetDevmode(const DEVMODEW* devmode, int keep);
  // Replaces the held DEVMODE by the image the render plug-in holds.
  void FetchRenderDevmode(int keep);
  // The document set-up of the flavours' page steps.
  void SetUpDocument();
  // Whether this process is the 32-bit print host (asked once).
  bool IsSplwowProcess();
  // The model-level attribute "*<name>:" reads "True".
  bool IsModelCapSupported(const std::string& name);

  // The job type (entry 17): ResolveJobType's, or "NormalPrint" when it
  // fails; true.
  bool SetJobType();
  // The job type the job prints as (ui/docevents/job_settings_checks.h):
  // the preconfiguration's enforced "JobType" or a "JobType" locked by
  // customisation fixes it. False when "JobType" cannot be read.
  bool ResolveJobType(std::string& jobType);
  // The checks of the job settings at STARTDOC: 1, or -1 after the
  // message that refuses the job.
  int ValidateJobSettings();
  // The secure, sample and mailbox print data, the messages owned by
  // `owner`; a too-short passcode that the user lets print normally turns
  // entry 17 into "NormalPrint".
  bool CheckSecurePrintData(Kppf::IDataMgr* dataMgr, HWND owner);
  // A form job on a shared network printer confirmed by the user and
  // announced to the render plug-in (STARTDOCPOST); true for any other job.
  bool ConfirmFormJob();
  bool IsBillingPasscodeShort();
  int GetMinDigitPasscode();
  // Whether the job asks for the user's details (IsAccountPopupRequired,
  // ui/docevents/job_settings_checks.h, for the job type of entry 17).
  bool IsAccountPopupRequiredForJob();
  // The job information gets the destination text, the job id, what the
  // table fills itself from the model and, after the outside accounting
  // tool's prompt, its answers in the account record.
  void FillJobInfo(int32_t jobId);
  // Entry 11 (ui/docevents/job_destination.h); under the Unidrv core a job
  // to an output bin of a printer with a mailbox tray takes the mailbox
  // first (SetMailboxTrayText). True.
  bool SetDestinationText();
  // Entry 25: the "OutputMethod" option of the printer's per-user DEVMODE,
  // with the mailbox-bin rule applied to the job's settings. Left as it was
  // when the printer has no such DEVMODE or its option cannot be read. True.
  bool SetMailboxTrayText();
  // Hands the job to the document monitor when the model supports it, the
  // monitor is installed and the job allows it, and "UseDocumentMonitor"
  // reads "On".
  void HandOffToDocumentMonitor();
  // False for a form job in the page language "PCL".
  bool IsDocumentMonitorAllowed();
  // Before the job started: opens "SpecifyURL" (an http: or https: address)
  // for the job's user in the browser (ui/docevents/accounting_web_page.h),
  // unless there is no accounting ("AccountingSystem" "None") or the job is
  // billed by billing ID. True when the shell opened it.
  bool OpenAccountingWebPage();
  // The job type is "Form", the render plug-in renders this DC (phase 3)
  // and the printer is both shared and on the network.
  bool IsFormJobOnSharedPrinter();
  // Entry 17.
  std::string JobType() const { return jobInfo_.GetString(Kppf::kJobInfoJobType); }
  bool jobTypeFixed() const { return jobTypeFixed_; }
  // The outside accounting tool's answers and whether it answered.
  const AccountAnswers& accountAnswers() const { return account_; }
  bool accountToolAnswered() const { return accountTool_; }

  // The job-information file road of the 32-bit print host: whether the
  // file may be written here (a shared network printer whose spooler
  // despools metafiles on the server may not), and the writing. False
  // sends the block through the separate job instead. A file written for
  // a document whose ENDDOC never comes (the document cancelled or aborted,
  // or its DC deleted with it open) is deleted when the next document
  // starts, at ABORTDOC, or when the object goes; after ENDDOC it is left
  // for the render plug-in, which reads and deletes it at despool.
  bool CanWriteJobInfoFile();
  bool WriteJobInfoFile(uint32_t size, const BYTE* block);

  // A private escape on the event's DC; its answer.
  int Escape(ULONG code, ULONG inputSize, const void* input, ULONG outputSize, void* output);

  HANDLE printer() const { return printer_; }
  HDC dc() const { return dc_; }
  int kind() const { return kind_; }
  IPrintCoreHelper* coreHelper() const { return helper_; }
  int phase() const { return phase_; }
  int32_t jobId() const { return jobId_; }
  bool jobStarted() const { return jobStarted_; }
  bool documentStarted() const { return documentStarted_; }
  bool resetPending() const { return resetPending_; }
  bool storedBlockApplied() const { return storedBlock_; }
  const DEVMODEW* devmode() const { return reinterpret_cast<const DEVMODEW*>(devmode_.get()); }
  DWORD devmodeSize() const { return devmodeSize_; }
  const Kppf::PluginDevmodeHeader* pluginSection() const { return section_; }
  Kppf::IDeviceModelMgr& model() { return model_; }
  Kppf::CJobInfoTable& jobInfo() { return jobInfo_; }
  // The fax library's result the fax prompt kept: the cover sheet's data.
  Kppf::FaxResultHolder& faxData() { return faxData_; }

 protected:
  Kppf::PluginDevmodeHeader* section_ = nullptr;  // inside devmode_, or null
  std::unique_ptr<BYTE[]> devmode_;
  DWORD devmodeSize_ = 0;
  HANDLE printer_;
  HDC dc_ = nullptr;
  Kppf::CDeviceDescription_PlugIn* description_ = nullptr;
  Kppf::CDeviceModelMgr model_;
  IPrintCoreHelper* helper_ = nullptr;
  bool jobStarted_ = false;
  bool documentStarted_ = false;
  bool resetPending_ = false;
  bool jobTypeFixed_ = false;
  int phase_ = 0;
  int hostProcess_ = 0;  // 0 not asked, 1 not the 32-bit print host, 2 the 32-bit print host
  int kind_;
  Kppf::CJobInfoTable jobInfo_;
  // The outside accounting prompt's answers, and whether it answered.
  AccountAnswers account_;
  bool accountTool_ = false;
  Kppf::FaxResultHolder faxData_;
  int32_t jobId_ = 0;
  bool modelBound_ = false;
  bool storedBlock_ = false;
  std::unique_ptr<CDdmSession> ddmSession_;

  // The plug-in section of the held DEVMODE when the core's private part is
  // `coreSize` bytes: its header inside dmDriverExtra, its signature "KPPF"
  // and its size no larger than what follows the core's part.
  Kppf::PluginDevmodeHeader* SectionBehind(DWORD coreSize) const;
  // DocEventCreateJobType of the model (0 when it cannot be read).
  int32_t CreateJobType();

 private:
  int RouteEvent(int event, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output);
  void DeleteUnreadJobInfoFile();
  // The job-information file written for the open document until its
  // ENDDOC.
  std::u16string unreadJobInfoFile_;
};

}  // namespace sheetui
