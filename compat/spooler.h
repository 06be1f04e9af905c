// The stand-in print spooler: drivers, printers with their printer data and
// default DEVMODEs, and jobs; the Win32 spooler interface over them.
//
// The state is plain data (SpoolerDriver, SpoolerPrinter, SpoolerJob) under
// one lock. Tests and the host set it up through compat::Spooler
// (compat/testing/spooler.h); the code under test reaches it only through
// the Win32 functions below. Printer
// handles are kernel-object handles (compat/handle_table.h) closed with
// ClosePrinter.
//
// Access: OpenPrinterW grants what was asked for when the printer's rights
// allow it. Writing printer data (SetPrinterData[Ex], DeletePrinterData[Ex],
// DeletePrinterKey) and SetPrinterW levels 2, 7 and 8 need a handle opened
// with PRINTER_ACCESS_ADMINISTER (PRINTER_ALL_ACCESS) and, for printer data,
// the printer's setPrinterData right at the time of the call. Level 9 (the
// user's own DEVMODE) and reading need only an open handle.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compat/devmode.h"
#include "compat/monitor.h"  // DOC_INFO_1W
#include "compat/value_tree.h"
#include "compat/win_types.h"

// ---------------------------------------------------------------------------
// Constants.

// Access rights of printer and server handles.
constexpr DWORD SERVER_ACCESS_ADMINISTER = 0x00000001;
constexpr DWORD SERVER_ACCESS_ENUMERATE = 0x00000002;
constexpr DWORD PRINTER_ACCESS_ADMINISTER = 0x00000004;
constexpr DWORD PRINTER_ACCESS_USE = 0x00000008;
constexpr DWORD JOB_ACCESS_ADMINISTER = 0x00000010;
constexpr DWORD JOB_ACCESS_READ = 0x00000020;
constexpr DWORD PRINTER_ACCESS_MANAGE_LIMITED = 0x00000040;
constexpr DWORD SERVER_ALL_ACCESS = STANDARD_RIGHTS_REQUIRED | SERVER_ACCESS_ADMINISTER | SERVER_ACCESS_ENUMERATE;
constexpr DWORD SERVER_READ = STANDARD_RIGHTS_READ | SERVER_ACCESS_ENUMERATE;
constexpr DWORD PRINTER_ALL_ACCESS = STANDARD_RIGHTS_REQUIRED | PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_USE;
constexpr DWORD PRINTER_READ = STANDARD_RIGHTS_READ | PRINTER_ACCESS_USE;
constexpr DWORD PRINTER_WRITE = STANDARD_RIGHTS_WRITE | PRINTER_ACCESS_USE;
constexpr DWORD PRINTER_EXECUTE = STANDARD_RIGHTS_EXECUTE | PRINTER_ACCESS_USE;
constexpr DWORD JOB_ALL_ACCESS = STANDARD_RIGHTS_REQUIRED | JOB_ACCESS_ADMINISTER | JOB_ACCESS_READ;
static_assert(PRINTER_ALL_ACCESS == 0x000F000C);

// EnumPrintersW flags.
constexpr DWORD PRINTER_ENUM_DEFAULT = 0x00000001;
constexpr DWORD PRINTER_ENUM_LOCAL = 0x00000002;
constexpr DWORD PRINTER_ENUM_CONNECTIONS = 0x00000004;
constexpr DWORD PRINTER_ENUM_FAVORITE = 0x00000004;
constexpr DWORD PRINTER_ENUM_NAME = 0x00000008;
constexpr DWORD PRINTER_ENUM_REMOTE = 0x00000010;
constexpr DWORD PRINTER_ENUM_SHARED = 0x00000020;
constexpr DWORD PRINTER_ENUM_NETWORK = 0x00000040;
constexpr DWORD PRINTER_ENUM_ICON8 = 0x00800000;  // PRINTER_INFO_1W.Flags of a printer

// Printer attributes.
constexpr DWORD PRINTER_ATTRIBUTE_QUEUED = 0x00000001;
constexpr DWORD PRINTER_ATTRIBUTE_DIRECT = 0x00000002;
constexpr DWORD PRINTER_ATTRIBUTE_DEFAULT = 0x00000004;
constexpr DWORD PRINTER_ATTRIBUTE_SHARED = 0x00000008;
constexpr DWORD PRINTER_ATTRIBUTE_NETWORK = 0x00000010;
constexpr DWORD PRINTER_ATTRIBUTE_HIDDEN = 0x00000020;
constexpr DWORD PRINTER_ATTRIBUTE_LOCAL = 0x00000040;
constexpr DWORD PRINTER_ATTRIBUTE_ENABLE_DEVQ = 0x00000080;
constexpr DWORD PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS = 0x00000100;
constexpr DWORD PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST = 0x00000200;
constexpr DWORD PRINTER_ATTRIBUTE_WORK_OFFLINE = 0x00000400;
constexpr DWORD PRINTER_ATTRIBUTE_ENABLE_BIDI = 0x00000800;
constexpr DWORD PRINTER_ATTRIBUTE_RAW_ONLY = 0x00001000;
constexpr DWORD PRINTER_ATTRIBUTE_PUBLISHED = 0x00002000;

// Printer status bits.
constexpr DWORD PRINTER_STATUS_PAUSED = 0x00000001;
constexpr DWORD PRINTER_STATUS_ERROR = 0x00000002;
constexpr DWORD PRINTER_STATUS_PENDING_DELETION = 0x00000004;
constexpr DWORD PRINTER_STATUS_PAPER_JAM = 0x00000008;
constexpr DWORD PRINTER_STATUS_PAPER_OUT = 0x00000010;
constexpr DWORD PRINTER_STATUS_MANUAL_FEED = 0x00000020;
constexpr DWORD PRINTER_STATUS_PAPER_PROBLEM = 0x00000040;
constexpr DWORD PRINTER_STATUS_OFFLINE = 0x00000080;
constexpr DWORD PRINTER_STATUS_IO_ACTIVE = 0x00000100;
constexpr DWORD PRINTER_STATUS_BUSY = 0x00000200;
constexpr DWORD PRINTER_STATUS_PRINTING = 0x00000400;
constexpr DWORD PRINTER_STATUS_OUTPUT_BIN_FULL = 0x00000800;
constexpr DWORD PRINTER_STATUS_NOT_AVAILABLE = 0x00001000;
constexpr DWORD PRINTER_STATUS_WAITING = 0x00002000;
constexpr DWORD PRINTER_STATUS_PROCESSING = 0x00004000;
constexpr DWORD PRINTER_STATUS_INITIALIZING = 0x00008000;
constexpr DWORD PRINTER_STATUS_WARMING_UP = 0x00010000;
constexpr DWORD PRINTER_STATUS_TONER_LOW = 0x00020000;
constexpr DWORD PRINTER_STATUS_NO_TONER = 0x00040000;
constexpr DWORD PRINTER_STATUS_PAGE_PUNT = 0x00080000;
constexpr DWORD PRINTER_STATUS_USER_INTERVENTION = 0x00100000;
constexpr DWORD PRINTER_STATUS_OUT_OF_MEMORY = 0x00200000;
constexpr DWORD PRINTER_STATUS_DOOR_OPEN = 0x00400000;
constexpr DWORD PRINTER_STATUS_SERVER_UNKNOWN = 0x00800000;
constexpr DWORD PRINTER_STATUS_POWER_SAVE = 0x01000000;

// SetPrinterW level-0 commands.
constexpr DWORD PRINTER_CONTROL_PAUSE = 1;
constexpr DWORD PRINTER_CONTROL_RESUME = 2;
constexpr DWORD PRINTER_CONTROL_PURGE = 3;
constexpr DWORD PRINTER_CONTROL_SET_STATUS = 4;

// PRINTER_INFO_7W.dwAction.
constexpr DWORD DSPRINT_PUBLISH = 0x00000001;
constexpr DWORD DSPRINT_UPDATE = 0x00000002;
constexpr DWORD DSPRINT_UNPUBLISH = 0x00000004;
constexpr DWORD DSPRINT_REPUBLISH = 0x00000008;
constexpr DWORD DSPRINT_PENDING = 0x80000000;

// Job status bits.
constexpr DWORD JOB_STATUS_PAUSED = 0x00000001;
constexpr DWORD JOB_STATUS_ERROR = 0x00000002;
constexpr DWORD JOB_STATUS_DELETING = 0x00000004;
constexpr DWORD JOB_STATUS_SPOOLING = 0x00000008;
constexpr DWORD JOB_STATUS_PRINTING = 0x00000010;
constexpr DWORD JOB_STATUS_OFFLINE = 0x00000020;
constexpr DWORD JOB_STATUS_PAPEROUT = 0x00000040;
constexpr DWORD JOB_STATUS_PRINTED = 0x00000080;
constexpr DWORD JOB_STATUS_DELETED = 0x00000100;
constexpr DWORD JOB_STATUS_BLOCKED_DEVQ = 0x00000200;
constexpr DWORD JOB_STATUS_USER_INTERVENTION = 0x00000400;
constexpr DWORD JOB_STATUS_RESTART = 0x00000800;
constexpr DWORD JOB_STATUS_COMPLETE = 0x00001000;
constexpr DWORD JOB_STATUS_RETAINED = 0x00002000;
constexpr DWORD JOB_STATUS_RENDERING_LOCALLY = 0x00004000;

// SetJobW commands.
constexpr DWORD JOB_CONTROL_PAUSE = 1;
constexpr DWORD JOB_CONTROL_RESUME = 2;
constexpr DWORD JOB_CONTROL_CANCEL = 3;
constexpr DWORD JOB_CONTROL_RESTART = 4;
constexpr DWORD JOB_CONTROL_DELETE = 5;
constexpr DWORD JOB_CONTROL_SENT_TO_PRINTER = 6;
constexpr DWORD JOB_CONTROL_LAST_PAGE_EJECTED = 7;
constexpr DWORD JOB_CONTROL_RETAIN = 8;
constexpr DWORD JOB_CONTROL_RELEASE = 9;

constexpr DWORD JOB_POSITION_UNSPECIFIED = 0;

// Port types (PORT_INFO_2W.fPortType).
constexpr DWORD PORT_TYPE_WRITE = 0x0001;
constexpr DWORD PORT_TYPE_READ = 0x0002;
constexpr DWORD PORT_TYPE_REDIRECTED = 0x0004;
constexpr DWORD PORT_TYPE_NET_ATTACHED = 0x0008;
constexpr DWORD MIN_PRIORITY = 1;
constexpr DWORD MAX_PRIORITY = 99;
constexpr DWORD DEF_PRIORITY = 1;

// ---------------------------------------------------------------------------
// Records. Every LPWSTR points into the buffer the caller passed; on this
// 64-bit build pointers are 8 bytes and fields are naturally aligned.

struct PRINTER_DEFAULTSW {
  LPWSTR pDatatype;
  LPDEVMODEW pDevMode;
  ACCESS_MASK DesiredAccess;
};

struct PRINTER_INFO_1W {
  DWORD Flags;
  LPWSTR pDescription;  // "name,driver,location"
  LPWSTR pName;
  LPWSTR pComment;
};

struct PRINTER_INFO_2W {
  LPWSTR pServerName;  // null for a local printer
  LPWSTR pPrinterName;
  LPWSTR pShareName;
  LPWSTR pPortName;
  LPWSTR pDriverName;
  LPWSTR pComment;
  LPWSTR pLocation;
  LPDEVMODEW pDevMode;  // the printer-wide default, null when none
  LPWSTR pSepFile;
  LPWSTR pPrintProcessor;
  LPWSTR pDatatype;
  LPWSTR pParameters;
  void* pSecurityDescriptor;  // always null here
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
};

struct PRINTER_INFO_4W {
  LPWSTR pPrinterName;
  LPWSTR pServerName;  // null for a local printer
  DWORD Attributes;
};

struct PRINTER_INFO_5W {
  LPWSTR pPrinterName;
  LPWSTR pPortName;
  DWORD Attributes;
  DWORD DeviceNotSelectedTimeout;
  DWORD TransmissionRetryTimeout;
};

struct PRINTER_INFO_7W {
  LPWSTR pszObjectGUID;  // null when not published
  DWORD dwAction;
};

struct PRINTER_INFO_8W {
  LPDEVMODEW pDevMode;  // the printer-wide default DEVMODE
};

struct PRINTER_INFO_9W {
  LPDEVMODEW pDevMode;  // the user's own default DEVMODE, null when none
};

struct DRIVER_INFO_1W {
  LPWSTR pName;
};

struct DRIVER_INFO_2W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
};

struct DRIVER_INFO_3W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
  LPWSTR pHelpFile;         // null when the driver has none
  LPWSTR pDependentFiles;   // NUL-separated, double-NUL-ended; null when none
  LPWSTR pMonitorName;      // null when none
  LPWSTR pDefaultDataType;  // null when none
};

struct JOB_INFO_1W {
  DWORD JobId;
  LPWSTR pPrinterName;
  LPWSTR pMachineName;
  LPWSTR pUserName;
  LPWSTR pDocument;
  LPWSTR pDatatype;
  LPWSTR pStatus;  // status text, null when none
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD TotalPages;
  DWORD PagesPrinted;
  SYSTEMTIME Submitted;  // UTC
};

struct JOB_INFO_2W {
  DWORD JobId;
  LPWSTR pPrinterName;
  LPWSTR pMachineName;
  LPWSTR pUserName;
  LPWSTR pDocument;
  LPWSTR pNotifyName;
  LPWSTR pDatatype;
  LPWSTR pPrintProcessor;
  LPWSTR pParameters;
  LPWSTR pDriverName;
  LPDEVMODEW pDevMode;  // null when the job has none
  LPWSTR pStatus;       // null when none
  void* pSecurityDescriptor;  // always null here
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD TotalPages;
  DWORD Size;
  SYSTEMTIME Submitted;  // UTC
  DWORD Time;
  DWORD PagesPrinted;
};

struct PORT_INFO_1W {
  LPWSTR pName;
};

struct PORT_INFO_2W {
  LPWSTR pPortName;
  LPWSTR pMonitorName;  // the port monitor's name, e.g. "TCPMON.DLL" or "Local Port"
  LPWSTR pDescription;
  DWORD fPortType;
  DWORD Reserved;
};

// A port's status as a monitor reports it (SetPortW level 3).
struct PORT_INFO_3W {
  DWORD dwStatus;
  LPWSTR pszStatus;
  DWORD dwSeverity;
};
// PORT_INFO_3W dwStatus values and severities.
constexpr DWORD PORT_STATUS_OFFLINE = 1;
constexpr DWORD PORT_STATUS_PAPER_JAM = 2;
constexpr DWORD PORT_STATUS_PAPER_OUT = 3;
constexpr DWORD PORT_STATUS_OUTPUT_BIN_FULL = 4;
constexpr DWORD PORT_STATUS_PAPER_PROBLEM = 5;
constexpr DWORD PORT_STATUS_NO_TONER = 6;
constexpr DWORD PORT_STATUS_DOOR_OPEN = 7;
constexpr DWORD PORT_STATUS_USER_INTERVENTION = 8;
constexpr DWORD PORT_STATUS_OUT_OF_MEMORY = 9;
constexpr DWORD PORT_STATUS_TONER_LOW = 10;
constexpr DWORD PORT_STATUS_WARMING_UP = 11;
constexpr DWORD PORT_STATUS_POWER_SAVE = 12;
constexpr DWORD PORT_STATUS_TYPE_ERROR = 1;
constexpr DWORD PORT_STATUS_TYPE_WARNING = 2;
constexpr DWORD PORT_STATUS_TYPE_INFO = 3;

// Forms of the server's forms database (EnumFormsW and friends, level 1).
// Sizes are in micrometres.
constexpr DWORD FORM_USER = 0x00000000;
constexpr DWORD FORM_BUILTIN = 0x00000001;
constexpr DWORD FORM_PRINTER = 0x00000002;

struct FORM_INFO_1W {
  DWORD Flags;
  LPWSTR pName;
  SIZEL Size;
  RECTL ImageableArea;
};
using PFORM_INFO_1W = FORM_INFO_1W*;

// The longest document name StartDocPrinterW keeps, in UTF-16 units without
// the NUL; a longer one fails the call rather than being cut.
constexpr size_t kMaxDocumentName = MAX_PATH - 1;

// Errors of the document functions.
constexpr DWORD ERROR_INVALID_DATATYPE = 1804;
constexpr DWORD ERROR_SPL_NO_STARTDOC = 3003;

static_assert(sizeof(PRINTER_DEFAULTSW) == 24);
static_assert(sizeof(PRINTER_INFO_1W) == 32);
static_assert(sizeof(PRINTER_INFO_2W) == 136);
static_assert(offsetof(PRINTER_INFO_2W, pDevMode) == 56 && offsetof(PRINTER_INFO_2W, Attributes) == 104);
static_assert(sizeof(PRINTER_INFO_4W) == 24);
static_assert(sizeof(FORM_INFO_1W) == 40 && offsetof(FORM_INFO_1W, Size) == 16);
static_assert(sizeof(PRINTER_INFO_5W) == 32 && offsetof(PRINTER_INFO_5W, Attributes) == 16);
static_assert(sizeof(PRINTER_INFO_7W) == 16);
static_assert(sizeof(PRINTER_INFO_8W) == 8 && sizeof(PRINTER_INFO_9W) == 8);
static_assert(sizeof(DRIVER_INFO_1W) == 8);
static_assert(sizeof(DRIVER_INFO_2W) == 48);
static_assert(sizeof(DRIVER_INFO_3W) == 80 && offsetof(DRIVER_INFO_3W, pDependentFiles) == 56);
static_assert(sizeof(JOB_INFO_1W) == 96 && offsetof(JOB_INFO_1W, Submitted) == 76);
static_assert(sizeof(JOB_INFO_2W) == 160 && offsetof(JOB_INFO_2W, Submitted) == 132 &&
              offsetof(JOB_INFO_2W, PagesPrinted) == 152);
static_assert(sizeof(PORT_INFO_1W) == 8 && sizeof(PORT_INFO_2W) == 32 && sizeof(PORT_INFO_3W) == 24);

// The environment of this build's drivers.
inline constexpr char16_t kSpoolerEnvironment[] = u"Windows x64";

// ---------------------------------------------------------------------------
// The Win32 interface. BOOL functions set the last error on failure; the
// printer-data functions return a Win32 error code instead.

extern "C" {

// Opens the printer `pPrinterName` (compared without regard to case; also
// "\\<computer name>\<printer>"), or the local server for a null or empty
// name or "\\<computer name>". A name ",XcvPort <port>" opens a handle on
// the port monitor's side of that port, good for XcvDataW and ClosePrinter
// only (ERROR_UNKNOWN_PORT when there is no such port). `pDefault` null or a DesiredAccess of 0 asks
// for PRINTER_ACCESS_USE (SERVER_ACCESS_ENUMERATE for the server); the
// generic rights map to PRINTER_ALL_ACCESS (GENERIC_ALL) and PRINTER_READ.
// Failures: ERROR_INVALID_PRINTER_NAME, ERROR_ACCESS_DENIED,
// ERROR_INVALID_PARAMETER (null phPrinter); *phPrinter is then null.
KP_API BOOL OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, PRINTER_DEFAULTSW* pDefault);
// ERROR_INVALID_HANDLE for anything but a printer or server handle.
KP_API BOOL ClosePrinter(HANDLE hPrinter);

// Levels 1, 2, 4, 5, 7, 8 and 9. Size protocol: *pcbNeeded always receives
// the size of the record with its strings and DEVMODE, which are packed
// after it; a smaller cbBuf (or a null buffer) fails with
// ERROR_INSUFFICIENT_BUFFER. ERROR_INVALID_LEVEL, ERROR_INVALID_HANDLE.
KP_API BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);
// Level 0: the PRINTER_CONTROL_* `Command` (pause, resume, purge). Level 2:
// port, driver, comment, location, separator file, print processor, data
// type, parameters, attributes, priorities and times, and the printer-wide
// DEVMODE when pDevMode is not null. Level 7: the publishing action. Level 8:
// the printer-wide DEVMODE. Level 9: the user's own DEVMODE (null removes
// it). A DEVMODE is taken as dmSize + dmDriverExtra bytes; a dmSize below
// 76 fails with ERROR_INVALID_PARAMETER.
KP_API BOOL SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command);
// Local printers (PRINTER_ENUM_LOCAL, or PRINTER_ENUM_NAME with a null or
// local name) at levels 1, 2, 4 and 5, records first and their strings
// after them. A buffer too small: ERROR_INSUFFICIENT_BUFFER, *pcReturned 0.
KP_API BOOL EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                          LPDWORD pcbNeeded, LPDWORD pcReturned);

// The printer's driver at levels 1, 2 and 3 for a null or "Windows x64"
// environment (another known environment: ERROR_UNKNOWN_PRINTER_DRIVER; an
// unknown one: ERROR_INVALID_ENVIRONMENT). Same size protocol as GetPrinterW.
KP_API BOOL GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                              LPDWORD pcbNeeded);
// The driver directory of the local server, level 1 only; sizes in bytes
// with the terminating NUL.
KP_API BOOL GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory,
                                       DWORD cbBuf, LPDWORD pcbNeeded);

// Printer data. Key names are paths below the printer's data ("PrinterDriverData",
// "PrinterDriverData\Sub"); names compare without regard to case. Results:
// ERROR_SUCCESS; ERROR_FILE_NOT_FOUND for a missing key or value;
// ERROR_MORE_DATA when nSize is below the value's size (a size query with a
// null buffer and 0 answers it whenever the value is not empty), *pType and
// *pcbNeeded being set in both cases; ERROR_ACCESS_DENIED for writes the
// handle or the printer's rights do not allow; ERROR_INVALID_HANDLE;
// ERROR_INVALID_PARAMETER for an empty key name of the Ex functions, or a
// null buffer with a non-zero size.
KP_API DWORD GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData,
                               DWORD nSize, LPDWORD pcbNeeded);
// Creates the key when needed.
KP_API DWORD SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type, LPBYTE pData,
                               DWORD cbData);
KP_API DWORD DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName);
// Deletes the key with all its sub keys and values.
KP_API DWORD DeletePrinterKeyW(HANDLE hPrinter, LPCWSTR pKeyName);
// The forms without "Ex" work on the key "PrinterDriverData".
KP_API DWORD GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                             LPDWORD pcbNeeded);
KP_API DWORD SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData);
KP_API DWORD DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName);
// GetPrinterDataW with a name in the ANSI code page. Text values (REG_SZ,
// REG_EXPAND_SZ, REG_MULTI_SZ) are answered in the ANSI code page, and the
// sizes are those of the converted text; other values are answered as
// stored.
KP_API DWORD GetPrinterDataA(HANDLE hPrinter, LPSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                             LPDWORD pcbNeeded);

// A job of the printer at levels 1 and 2, same size protocol as GetPrinterW;
// ERROR_INVALID_PARAMETER for an unknown job.
KP_API BOOL GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded);
// Up to NoJobs jobs from queue position FirstJob (0-based).
KP_API BOOL EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                      LPDWORD pcbNeeded, LPDWORD pcReturned);
// `Command` (JOB_CONTROL_*) when not 0: pause, resume, restart, cancel or
// delete (both remove the job), retain, release, sent-to-printer and
// last-page-ejected; each is recorded in the printer's jobCommands.
// Otherwise level 1 or 2 data: document, user name, data type, status text,
// status, priority and position (level 2 also notify name, print processor,
// parameters, start and until times). Level 0 with no command does nothing.
KP_API BOOL SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command);

// --- Documents -------------------------------------------------------------

// A printer handle carries at most one document at a time; its job is queued
// on the printer (JOB_STATUS_SPOOLING until EndDocPrinter) and keeps every
// byte WritePrinter took, with each call's size (compat::SpoolerJob).
//
// StartDocPrinterW, level 1 only (ERROR_INVALID_LEVEL): the new job's id, 0
// on failure. The data type must be "RAW" (without regard to case) or null
// (ERROR_INVALID_DATATYPE); an output file is not supported
// (ERROR_NOT_SUPPORTED); a document name longer than kMaxDocumentName fails
// with ERROR_INVALID_PARAMETER, as does a null record; a handle with a
// document open fails with ERROR_INVALID_PRINTER_STATE; ERROR_INVALID_HANDLE
// for the server or a handle of a removed printer. The job's user is the
// system's user, its submission time the clock's.
KP_API DWORD StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo);
// A page of the open document (the job's TotalPages counts them).
// ERROR_SPL_NO_STARTDOC without a document.
KP_API BOOL StartPagePrinter(HANDLE hPrinter);
// Appends cbBuf bytes (or fewer, when a test says so) to the open document's
// job; *pcWritten receives the count taken, 0 on failure.
// ERROR_SPL_NO_STARTDOC without a document, ERROR_PRINT_CANCELLED when its
// job was deleted, ERROR_INVALID_PARAMETER for a null pcWritten or a null
// buffer with a non-zero size.
KP_API BOOL WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten);
// Ends the open page; ERROR_SPL_NO_STARTDOC without a document,
// ERROR_INVALID_PARAMETER without an open page.
KP_API BOOL EndPagePrinter(HANDLE hPrinter);
// Ends the open document (and its page): the job loses JOB_STATUS_SPOOLING.
// ERROR_SPL_NO_STARTDOC without a document. ClosePrinter does not end a
// document: its job stays as it was, so a test sees the missing end.
KP_API BOOL EndDocPrinter(HANDLE hPrinter);
// Ends the open document by deleting its job: nothing of it stays queued and
// the handle can start another. ERROR_SPL_NO_STARTDOC without a document; a
// job deleted meanwhile still ends the handle's document.
KP_API BOOL AbortPrinter(HANDLE hPrinter);

// --- Forms -----------------------------------------------------------------

// The server's forms database, level 1 (FORM_INFO_1W), shared by every
// printer handle and the server handle; names compare without regard to
// case. EnumFormsW packs the records first and the names after them; a
// buffer too small fails with ERROR_INSUFFICIENT_BUFFER, *pcbNeeded set and
// *pcReturned 0. GetFormW has the same size protocol for one form.
// Rights (ERROR_ACCESS_DENIED otherwise): through a printer handle AddFormW
// and DeleteFormW need the printer's manageForms right and SetFormW its
// changeForms right; through the server handle all three need
// SERVER_ACCESS_ADMINISTER. AddFormW: ERROR_FILE_EXISTS for a name in use,
// ERROR_INVALID_PARAMETER for a null record or a null or empty name,
// ERROR_INVALID_FORM_SIZE for a width or length below 1; the new form is a
// FORM_USER one whatever the record's flags, appended. SetFormW changes a
// form's size and area (same size check), DeleteFormW removes it; both fail
// with ERROR_INVALID_FORM_NAME for an unknown name and
// ERROR_INVALID_PARAMETER for a built-in form. ERROR_INVALID_LEVEL for a
// level other than 1, ERROR_INVALID_HANDLE.
KP_API BOOL EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                       LPDWORD pcReturned);
KP_API BOOL GetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded);
KP_API BOOL AddFormW(HANDLE hPrinter, DWORD Level, LPBYTE pForm);
KP_API BOOL SetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm);
KP_API BOOL DeleteFormW(HANDLE hPrinter, LPWSTR pFormName);

// --- Ports -----------------------------------------------------------------

// The local server's ports (`pName` null, empty or "\\<computer name>") at
// level 1 or 2, records first and their strings after them; same size
// protocol as EnumPrintersW. ERROR_INVALID_NAME for another server,
// ERROR_INVALID_LEVEL.
KP_API BOOL EnumPortsW(LPWSTR pName, DWORD Level, LPBYTE pPorts, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned);
// A request to the port monitor through a ",XcvPort <port>" handle. TRUE
// when the request reached the monitor; its own result is in *pdwStatus:
// ERROR_SUCCESS with the data's text (UTF-16 with its NUL) in pOutputData
// and its size in *pcbOutputNeeded; ERROR_INSUFFICIENT_BUFFER with the size
// needed when cbOutputData is smaller; ERROR_INVALID_PARAMETER for a data
// name the port does not have. FALSE with ERROR_INVALID_HANDLE for any
// other handle or a port that is gone, ERROR_INVALID_PARAMETER for null
// size or status pointers.
// A monitor's report of a port's status (level 3, PORT_INFO_3W), appended to
// the port's status log. `pName` names the local server as for EnumPortsW.
// ERROR_UNKNOWN_PORT, ERROR_INVALID_LEVEL, ERROR_INVALID_PARAMETER for a null
// record or port name, ERROR_INVALID_NAME for another server.
KP_API BOOL SetPortW(LPWSTR pName, LPWSTR pPortName, DWORD dwLevel, LPBYTE pPortInfo);
KP_API BOOL XcvDataW(HANDLE hXcv, LPCWSTR pszDataName, PBYTE pInputData, DWORD cbInputData, PBYTE pOutputData,
                     DWORD cbOutputData, PDWORD pcbOutputNeeded, PDWORD pdwStatus);
}
