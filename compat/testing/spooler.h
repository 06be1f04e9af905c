// The state of the stand-in spooler behind the Win32 spooler functions
// (compat/spooler.h): plain data (SpoolerDriver, SpoolerPrinter, SpoolerJob,
// ...) under one lock, which tests and the host set up and read through
// compat::Spooler (System::spooler()).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compat/devmode.h"
#include "compat/spooler.h"
#include "compat/testing/gdi.h"
#include "compat/value_tree.h"

namespace compat {

class System;

// ---------------------------------------------------------------------------
// The spooler's state: plain data, so that it can be copied, compared and
// stored.

struct SpoolerDriver {
  std::u16string name;
  std::u16string environment = kSpoolerEnvironment;
  DWORD version = 3;
  // File fields and dependent files are full Windows paths; a bare file name
  // given to AddDriver is placed in the driver directory.
  std::u16string driverPath;
  std::u16string dataFile;
  std::u16string configFile;
  std::u16string helpFile;
  std::vector<std::u16string> dependentFiles;
  std::u16string monitorName;
  std::u16string defaultDataType = u"RAW";
};

struct SpoolerJob {
  DWORD id = 0;  // given by AddJob
  std::u16string document;
  std::u16string userName;     // empty: the system's user
  std::u16string machineName;  // empty: "\\" and the system's computer name
  std::u16string notifyName;   // empty: the user name
  std::u16string dataType = u"RAW";
  std::u16string printProcessor = u"winprint";
  std::u16string parameters;
  std::u16string statusText;
  DWORD status = 0;
  DWORD priority = DEF_PRIORITY;
  DWORD startTime = 0;
  DWORD untilTime = 0;
  DWORD totalPages = 0;
  DWORD pagesPrinted = 0;
  DWORD size = 0;
  DWORD time = 0;            // milliseconds since it was submitted
  SYSTEMTIME submitted{};    // UTC; a zero year means "now" at AddJob
  std::vector<BYTE> devMode;  // the job's DEVMODE, empty for none
  // A document spooled through StartDocPrinterW: the bytes WritePrinter
  // took, in order (`size` follows their count), the count each call took
  // (one entry per successful call, 0 included), the pages ended, and
  // whether EndDocPrinter ended it.
  std::vector<BYTE> data;
  std::vector<DWORD> writeSizes;
  DWORD pagesEnded = 0;
  bool documentEnded = false;
};

// Faults a test makes the document functions of one printer show. Each error
// that is not 0 is set as the last error of a failed call.
struct SpoolerDocumentFaults {
  DWORD startDocError = 0;   // StartDocPrinterW fails (returns 0)
  DWORD startPageError = 0;  // StartPagePrinter fails
  // WritePrinter: the first `writesBeforeFault` calls (counted over all the
  // printer's documents since the faults were set) work; each later one
  // fails with `writeError` when that is not 0, or else takes at most
  // `shortWrite` bytes (and succeeds) when that is set.
  DWORD writesBeforeFault = 0;
  DWORD writeError = 0;
  std::optional<DWORD> shortWrite;
  DWORD endPageError = 0;  // EndPagePrinter fails (the page stays open)
  DWORD endDocError = 0;   // EndDocPrinter fails (the document stays open)
  // Calls of WritePrinter seen since the faults were set.
  DWORD writesSeen = 0;
};

struct SpoolerJobCommand {
  DWORD jobId = 0;
  DWORD command = 0;
};

// What a test can deny on a printer.
struct PrinterRights {
  // OpenPrinterW with PRINTER_ACCESS_ADMINISTER (PRINTER_ALL_ACCESS) or one
  // of the standard rights DELETE, WRITE_DAC, WRITE_OWNER.
  bool administer = true;
  // SetPrinterData[Ex], DeletePrinterData[Ex], DeletePrinterKey.
  bool setPrinterData = true;
  // AddFormW and DeleteFormW through this printer's handle.
  bool manageForms = true;
  // SetFormW through this printer's handle.
  bool changeForms = true;
};

struct SpoolerPrinter {
  std::u16string name;
  std::u16string driverName;
  std::u16string portName = u"LPT1:";
  std::u16string shareName;
  std::u16string comment;
  std::u16string location;
  std::u16string sepFile;
  std::u16string printProcessor = u"winprint";
  std::u16string dataType = u"RAW";
  std::u16string parameters;
  std::u16string objectGuid;  // PRINTER_INFO_7W; empty when not published
  DWORD publishAction = DSPRINT_UNPUBLISH;
  DWORD attributes = PRINTER_ATTRIBUTE_LOCAL;
  DWORD priority = DEF_PRIORITY;
  DWORD defaultPriority = 0;
  DWORD startTime = 0;
  DWORD untilTime = 0;
  DWORD status = 0;
  DWORD averagePpm = 0;
  DWORD deviceNotSelectedTimeout = 15000;
  DWORD transmissionRetryTimeout = 45000;
  // Printer data ("PrinterDriverData" and the other keys).
  ValueTree data;
  // The printer-wide default DEVMODE (dmSize + dmDriverExtra bytes), empty
  // for none; and each user's own default, keyed by upper-cased user name.
  std::vector<BYTE> devMode;
  std::map<std::u16string, std::vector<BYTE>> userDevModes;
  // Jobs in queue order.
  std::vector<SpoolerJob> jobs;
  // Every SetJobW command (JOB_CONTROL_*) that reached a job of this
  // printer, in order; also those that removed the job.
  std::vector<SpoolerJobCommand> jobCommands;
  PrinterRights rights;
  SpoolerDocumentFaults documentFaults;
  // The printer's own fonts, which its information context (CreateICW)
  // lists after the installed ones (none unless set; fontType
  // DEVICE_FONTTYPE for printer-resident fonts).
  std::vector<InstalledFontFamily> deviceFonts;
};

// One PORT_INFO_3W that a monitor reported for a port.
struct SpoolerPortStatus {
  DWORD status = 0;
  std::u16string text;  // pszStatus, empty for null
  DWORD severity = 0;
};

// A port of the local server. Its port monitor answers XcvDataW requests
// on a ",XcvPort <name>" handle from `xcvData`: a data name such as
// "IPAddress" or "HostName" and its text.
struct SpoolerPort {
  std::u16string name;
  std::u16string monitorName = u"Local Port";
  std::u16string description;
  DWORD portType = PORT_TYPE_WRITE | PORT_TYPE_READ;
  std::map<std::u16string, std::u16string> xcvData;
  // Every status a monitor reported with SetPortW level 3, in order.
  std::vector<SpoolerPortStatus> statusLog;
};

// A form of the server's forms database (micrometres).
struct SpoolerForm {
  std::u16string name;
  DWORD flags = FORM_USER;
  SIZEL size{};
  RECTL imageableArea{};  // left, top, right, bottom from the sheet's top-left corner
};

// The whole state. Monitors will be added here.
struct SpoolerState {
  std::vector<SpoolerDriver> drivers;
  std::vector<SpoolerPrinter> printers;  // in creation order
  std::vector<SpoolerPort> ports;        // in creation order
  ValueTree serverData;                  // printer data of the server handle
  std::vector<SpoolerForm> forms;        // the forms database, in enumeration order
  DWORD nextJobId = 1;
};

// ---------------------------------------------------------------------------

class KP_API Spooler {
 public:
  explicit Spooler(System& system);
  ~Spooler();
  Spooler(const Spooler&) = delete;
  Spooler& operator=(const Spooler&) = delete;

  // Drivers. AddDriver replaces a driver of the same name and environment;
  // false for an empty name. RemoveDriver is false when the driver is missing
  // or a printer uses it.
  bool AddDriver(SpoolerDriver driver);
  bool RemoveDriver(std::u16string_view name);
  std::optional<SpoolerDriver> FindDriver(std::u16string_view name) const;

  // Printers. AddPrinter is false for an empty name, a name in use (compared
  // without regard to case) or a driver that is not installed. A removed
  // printer's open handles fail with ERROR_INVALID_HANDLE.
  bool AddPrinter(SpoolerPrinter printer);
  bool RemovePrinter(std::u16string_view name);
  std::vector<std::u16string> PrinterNames() const;
  // A copy of the printer's state, nullopt when there is none.
  std::optional<SpoolerPrinter> FindPrinter(std::u16string_view name) const;
  // Runs `edit` on the printer's state under the spooler's lock (it must not
  // call into the spooler). False when there is no such printer.
  bool EditPrinter(std::u16string_view name, const std::function<void(SpoolerPrinter&)>& edit);
  bool SetRights(std::u16string_view printerName, const PrinterRights& rights);
  // Replaces the printer's document faults (their writesSeen starts again at
  // 0); a default SpoolerDocumentFaults clears them. False when there is no
  // such printer.
  bool SetDocumentFaults(std::u16string_view printerName, const SpoolerDocumentFaults& faults);

  // Jobs. AddJob queues `job` at the end of the printer's queue and returns
  // its new identifier (0 when there is no such printer).
  DWORD AddJob(std::u16string_view printerName, SpoolerJob job);
  bool RemoveJob(std::u16string_view printerName, DWORD jobId);
  // A copy of a job of the printer (with its spooled data), nullopt when
  // there is none.
  std::optional<SpoolerJob> FindJob(std::u16string_view printerName, DWORD jobId) const;

  // The documents of printer DCs (compat/printer_dc.h) on the printer
  // handle `printer`: StartDocument starts one as StartDocPrinterW does, of
  // the data type `dataType` and with `devMode` (empty: the printer's) as
  // the job's DEVMODE; the job id, or 0 with the last error set.
  // ReopenDocument opens the ended job `jobId` of the handle's printer on
  // the handle again for its playback: its data, pages and write sizes
  // start anew, and EndDocPrinter ends it again. False, with the last error
  // set, when the handle has a document open or the job is gone.
  DWORD StartDocument(HANDLE printer, std::u16string_view document, std::u16string_view dataType,
                      const std::vector<BYTE>& devMode);
  bool ReopenDocument(HANDLE printer, DWORD jobId);

  // Ports. AddPort is false for an empty name or one in use (compared
  // without regard to case); RemovePort is false when there is none.
  bool AddPort(SpoolerPort port);
  bool RemovePort(std::u16string_view name);
  std::optional<SpoolerPort> FindPort(std::u16string_view name) const;

  // Forms. AddForm appends a form of any flags; false for an empty name or
  // one in use (compared without regard to case). RemoveForm is false when
  // there is none. Forms() lists them in enumeration order.
  bool AddForm(SpoolerForm form);
  // Appends the built-in forms a system's database starts with, from Letter
  // (position 1) to A5 (position 11), each at its DMPAPER_ position when the
  // database was empty; names already in use are skipped.
  void AddBuiltInForms();
  bool RemoveForm(std::u16string_view name);
  std::vector<SpoolerForm> Forms() const;

  // A copy of the whole state, and its replacement (open handles of printers
  // that are gone then fail).
  SpoolerState Snapshot() const;
  void Restore(SpoolerState state);

  // The state behind the Win32 interface (opaque outside the spooler).
  struct Shared;
  const std::shared_ptr<Shared>& shared() const { return shared_; }

 private:
  System& system_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace compat
