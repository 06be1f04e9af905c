// Registering a form overlay: the chosen form file's page description is
// sent to the printer as a RAW spool job of its own, so that the device
// stores it.
//
//   job stream   the generated PJL job header (framework/jobheader), the
//                form file's body (ui/paper/form_file.h) in pieces of at
//                most 512 bytes, and the generated trailer, except for a
//                form file of frame kind 3, which keeps its own trailer
//   job info     a job-information table filled for a job of type "Form"
//                on the printer: port and printer names, the document name
//                (the form file's name), entry 8 = 1, the account record
//   accounting   "AccountingSystem" "UseTool": the outside tool's prompt
//                when it is installed (its answers go into the account
//                record with bit 31 of its flags); "Standard": the user
//                details prompt when the job type "Form" asks for it
//   monitor      the optional document monitor follows the job when the
//                model supports it and "UseDocumentMonitor" is not "Off"
//
// Every failure after the job started aborts it (AbortPrinter): no job of
// a failed registration stays in the spooler. A job whose page or document
// end the spooler refuses is a failure too. The accounting answers and the
// account record are wiped when the print ends, whatever its result.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "compat/windows.h"
#include "framework/jobheader/job_header_generator.h"
#include "framework/jobheader/job_info_table.h"
#include "framework/platform/data_mgr.h"
#include "ui/dialogs/ui_command.h"
#include "ui/docevents/account_tool_prompt.h"

namespace Kppf {
class IDeviceModelMgr;
}  // namespace Kppf

namespace sheetui {

class CKpFormFile;

// The largest piece the body is written in.
inline constexpr uint32_t kFormWritePiece = 512;
// The job type of a form registration (entry 17).
inline constexpr char kFormJobType[] = "Form";

// True when the model supports the document monitor ("*CapSupport_JOBLENS:"
// "True"), "UseDocumentMonitor" reads and is not "Off", and the monitor's
// library starts (JobLensInitialize(0), uninitialised again at once).
bool IsDocumentMonitorWanted(Kppf::IDeviceModelMgr* model);

// The spooler handle of one form job. Destroyed while it still holds the
// handle, it aborts the job (when one may be open) and closes the handle.
class CFormPrinter {
 public:
  CFormPrinter() = default;
  CFormPrinter(const CFormPrinter&) = delete;
  CFormPrinter& operator=(const CFormPrinter&) = delete;
  virtual ~CFormPrinter();

  // OpenPrinterW of `name` with no defaults; false when it fails.
  bool Open(const std::u16string& name);
  // ClosePrinter; when it succeeds the handle is forgotten (nothing is
  // aborted any more). False when it failed or there was no handle.
  bool Close();

  HANDLE Handle() const { return m_printer; }

 private:
  HANDLE m_printer = nullptr;
  bool m_abortOnDestroy = false;
};

class CUICmd_RegisterForm : public CUICommand {
 public:
  // `dataMgr` is not owned; `page` owns the prompts; `formPath` is the
  // chosen form file's full path.
  CUICmd_RegisterForm(Kppf::IDataMgr* dataMgr, HWND page, std::u16string formPath);
  // Wipes the accounting answers.
  ~CUICmd_RegisterForm() override;

  // Opens the form file with the extension of "FormBrowseFilter"'s display
  // name (its first character dropped) and prints it: 1 when the whole job
  // was sent and closed, 0 otherwise.
  INT_PTR Execute() override;

  // The form job on the printer of `model`: 0 when it was sent and ended,
  // -1 otherwise (the job aborted). Wipes the accounting answers and the
  // account record before it returns.
  int PrintForm(Kppf::IDeviceModelMgr* model, CKpFormFile& form);
  // The accounting prompt "AccountingSystem" asks for; false when the user
  // cancelled it or the accounting tool failed.
  bool CheckAccounting(Kppf::IDataMgr* dataMgr, HWND page);
  // Fills `table` for the form job named `documentName`; false when the
  // printer's information cannot be read (nothing further is filled).
  bool FillJobInfo(Kppf::CJobInfoTable& table, const std::u16string& documentName);
  // The generator's header (trailer) written to `printer`: true when every
  // byte of a non-empty text was taken.
  bool WriteHeader(HANDLE printer, Kppf::CJobHeaderGeneratorBase& generator);
  bool WriteTrailer(HANDLE printer, Kppf::CJobHeaderGeneratorBase& generator);
  // The form file's body written to `printer` in pieces of at most 512
  // bytes; false without a frame, on a failed or short read or write, and
  // for an empty body.
  bool WriteBody(HANDLE printer, CKpFormFile& form);

  Kppf::CJobInfoTable& JobInfo() { return m_jobInfo; }
  bool UsedAccountingTool() const { return m_usedAccountingTool; }
  const AccountAnswers& Answers() const { return m_answers; }
  const std::u16string& FormPath() const { return m_formPath; }

 protected:
  // The header generator of the job over `model` and the command's table;
  // null when the model is not the full device-model manager.
  virtual std::unique_ptr<Kppf::CJobHeaderGeneratorBase> MakeHeaderGenerator(Kppf::IDeviceModelMgr* model);

 private:
  void WipeAccounting();

  Kppf::IDataMgr* m_dataMgr;
  HWND m_page;
  std::u16string m_formPath;
  bool m_usedAccountingTool = false;
  Kppf::CJobInfoTable m_jobInfo;
  AccountAnswers m_answers{};
};

}  // namespace sheetui
