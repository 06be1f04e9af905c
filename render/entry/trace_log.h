// The plug-in's trace log: one line per hooked call and its result, and
// markers of the DEVMODEs the hooks receive, in the text file
// "DDI_UM_TRACE_LOG.txt" of the debug-log folder (EnsureDebugLogFolder,
// host_process.h), or for the debugger. Nothing is written unless the switch
// file beside the plug-in asks for it.
//
// Switch file: "KP6KLAL.CFG" in the module directory (GetModuleDirectory),
// section "LOG":
//   Log=<number>             the switch bits below, decimal or "0x"
//                            hexadecimal (ParseDmeNumber); a value of more
//                            than 10 characters or one that is not such a
//                            number gives 0 (tracing off)
//   LOGOUT.DDMID=<number>    a DDM id; a listed id enables DEVMODE dumps.
//                            Any number of lines, each id kept once: the
//                            first kTraceDdmIdLimit distinct ids in file
//                            order (the key compares without regard to case,
//                            as every key of the file does)
//
// The log file is opened for reading and writing, shared for both, created
// when missing, and written at its end. Each line is converted to the ANSI
// code page, cut after the last whole character that fits in
// kTraceLineBytes bytes (a character is never split, so the line may end a
// byte or more short of the limit), and ended with LF. A line written while
// the file is not held open (OpenTraceLog) opens it, writes and closes it
// again.
//
// The state is process-wide and guarded by one lock: the switch, read at the
// first trace request of the process and again whenever ReadTraceSwitch is
// called; the log file's path, built at its first open; the open file and
// its nesting count; and whether an open has failed: once one has, no
// further line reaches the file during the process.
#pragma once

#include <cstdint>
#include <vector>

#include "compat/devmode.h"
#include "compat/win_types.h"

namespace render {

// Switch bits.
inline constexpr DWORD kTraceOn = 0x1;            // tracing on
inline constexpr DWORD kTraceCalls = 0x2;         // call lines (TraceIn, TracePrintf)
inline constexpr DWORD kTraceDumps = 0x30;        // either bit: DEVMODE dumps
inline constexpr DWORD kTraceAtEnablePdev = 0x10000;   // dump categories
inline constexpr DWORD kTraceAtResetPdev = 0x20000;
inline constexpr DWORD kTraceAtStartDoc = 0x80000;
inline constexpr DWORD kTraceAtStartPage = 0x100000;
inline constexpr DWORD kTraceCategories = kTraceAtEnablePdev | kTraceAtResetPdev | kTraceAtStartDoc | kTraceAtStartPage;
inline constexpr DWORD kTraceToDebugger = 0x80000000;  // lines go to OutputDebugStringW, not the file

// The switch file's name in the module directory.
inline constexpr WCHAR kTraceSwitchFile[] = u"KP6KLAL.CFG";
// The most distinct DDM ids the switch file lists.
inline constexpr size_t kTraceDdmIdLimit = 256;
// The log file's name in the debug-log folder.
inline constexpr WCHAR kTraceLogFile[] = u"DDI_UM_TRACE_LOG.txt";
// The longest name of TraceIn and text of TracePrintf, in UTF-16 units.
inline constexpr size_t kTraceTextLimit = 508;
// The longest text of TraceWrite, in UTF-16 units.
inline constexpr size_t kTraceWriteLimit = 513;
// The most bytes of a line in the file, its LF (or LFs) not counted.
inline constexpr size_t kTraceLineBytes = 513;

// Reads the switch file again: the switch bits and the DDM id list are
// replaced by what it holds now (both empty when the module directory cannot
// be read, or the file, its section or key is missing; the id list is also
// left empty when the bits are 0 because the value is not a short number).
// Called at the first trace request of the process, and by the device-data
// code whenever it finds the model's settings file.
void ReadTraceSwitch();

// A call line "IN <<" followed by `name` (such as "DrvStretchBltROP"),
// written with bits kTraceOn and kTraceCalls. 1 when written or when those
// bits are not both set; 0 for a null name or one longer than
// kTraceTextLimit, or when the line could not be written.
int TraceIn(LPCWSTR name);

// A result line: "OUT>>" followed by the text that wvsprintfW makes of
// `format` and the arguments (such as "DrvStartDoc RetValue = %d"), and an
// empty line after it; written with bits kTraceOn and kTraceCalls. 1 when
// written or when those bits are not both set; 0 for a null format or a text
// longer than kTraceTextLimit (nothing is written), or when the line could
// not be written.
int TracePrintf(LPCWSTR format, ...);

// A DEVMODE dump of one category (kTraceAtEnablePdev ... kTraceAtStartPage)
// for the DEVMODE `devmode`: the title line when `title` is given and not
// empty (such as "<INPUT  DEVMODE>"), then two lines of 69 "-". Written
// when `devmode` is not null, bit kTraceOn is set, dumps are enabled (a bit
// of kTraceDumps, or a DDM id listed) and the category passes: when no bit
// of kTraceCategories is set every category does, otherwise those whose bit
// is set.
//
// A dump marks where a DEVMODE passed; no field of it is written. Its public
// fields are the core driver's, and its private part carries settings such
// as passwords and PINs, which no log may hold.
//
// Always 1.
int TraceDevmode(DWORD category, LPCWSTR title, const DEVMODEW* devmode);

// One line of the text that wvsprintfW makes of `format` and the arguments,
// as it stands; written with bit kTraceOn. 1 when written or when the bit is
// not set; 0 for a null format or a text longer than kTraceWriteLimit
// (nothing is written), or when the line could not be written.
int TraceWrite(LPCWSTR format, ...);

// Holds the log file open for the lines that follow, so that a run of lines
// is written through one open: the first open opens the file (and, the
// first time, builds its path, making the debug-log folder), and later ones
// only count. TRUE when the file is held; FALSE when tracing is off, the
// lines go to the debugger, or the file cannot be opened (then, and for the
// rest of the process, no line reaches the file). Each TRUE is matched by
// one CloseTraceLog.
BOOL OpenTraceLog();
// Counts one open down; the last one closes the file. Nothing when the file
// is not held.
void CloseTraceLog();

// What the trace log has read of its switch.
struct TraceSwitchState {
  bool read = false;             // the switch file has been read
  DWORD bits = 0;
  std::vector<int32_t> ddmIds;   // in file order, each once
};
TraceSwitchState GetTraceSwitchState();

// For tests, which each make their own system: closes the log file when it
// is held and forgets everything the trace log has read, built and learnt
// (the switch, the path, the nesting, a failed open), as at the start of a
// process. Nothing in the plug-in calls it.
void ForgetTraceState();

}  // namespace render
