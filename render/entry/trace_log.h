// The plug-in's trace log: a text file "DDI_UM_TRACE_LOG.txt" in the debug-
// log folder (host_process.h, EnsureDebugLogFolder), written only when the
// switch file beside the plug-in asks for it.
//
// Switch file: "KP6KLAL.CFG" in the module directory (GetModuleDirectory),
// section "LOG":
//   Log=<number>             the switch bits below, decimal or "0x"
//                            hexadecimal (ParseDmeNumber); a value of more
//                            than 10 characters or one that is not such a
//                            number gives 0 (tracing off)
//   LOGOUT.DDMID=<number>    a DDM id whose listing enables DEVMODE dumps;
//                            any number of lines, each id kept once (the
//                            first kTraceDdmIdLimit distinct ids, in file
//                            order; the key compares without regard to case
//                            as every key of the file does)
//
// The state is process-wide and guarded by one lock: the switch, read at the
// first trace request of the process and again whenever ReadTraceSwitch is
// called, the log file's path, built at its first open, the open file and
// its nesting count, and whether an open has failed: once one has, no
// further line reaches the file during the process.
#pragma once

#include <cstdint>
#include <vector>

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

// Reads the switch file again: the switch bits and the DDM id list are
// replaced by what it holds now (both empty when the module directory cannot
// be read, or the file, its section or key is missing; the id list is also
// left empty when the bits are 0 because the value is not a short number).
// Called at the first trace request of the process, and by the device-data
// code whenever it finds the model's settings file.
void ReadTraceSwitch();

// What the trace log has read of its switch.
struct TraceSwitchState {
  bool read = false;             // the switch file has been read
  DWORD bits = 0;
  std::vector<int32_t> ddmIds;   // in file order, each once
};
TraceSwitchState GetTraceSwitchState();

// For tests, which each make their own system: closes the log file when it
// is open and forgets everything the trace log has read, built and learnt
// (the switch, the path, the nesting, a failed open), as at the start of a
// process. Nothing in the plug-in calls it.
void ForgetTraceState();

}  // namespace render
