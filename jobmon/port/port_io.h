// The calls through which the monitor uses the port monitor's port. Each
// takes the port context; the caller holds the port lock where the port
// needs one.
#pragma once

#include "compat/win_types.h"

namespace jobmon {

struct PortContext;

// The document the monitor opens for its own status traffic: job id -1,
// level 3, DOC_INFO_3 with the name "VOZIRU Doc" and no other fields.
inline constexpr char16_t kStatusDocName[] = u"VOZIRU Doc";
constexpr DWORD kStatusJobId = 0xFFFFFFFFu;

// The port monitor's StartDocPort; on a COM port 100 ms after a wait. On
// success a USB port gets the time-outs of a USB job (read interval and
// multiplier 0xFFFFFFFF, read constant 10, write constant 10,000) and any
// other port the short read time-outs; the last error of StartDocPort is
// kept.
BOOL PortStartDoc(PortContext& port, LPWSTR printerName, DWORD jobId, DWORD level, LPBYTE docInfo);
// PortStartDoc with the monitor's own document.
BOOL PortStartStatusDoc(PortContext& port);
// The port monitor's SetPortTimeOuts with read interval 10 and read
// constant 100 ms, all else 0.
void SetShortReadTimeouts(PortContext& port);
// The port monitor's WritePort, with memory-flow mode (MyPortMode bit 2):
// while the device reports fewer free memory blocks than it needs, nothing
// is written and TRUE is returned with 0 bytes and the write-failed flag.
// A USB failure is recorded as the last write error. The last error of
// WritePort is kept.
BOOL PortWrite(PortContext& port, LPBYTE data, DWORD length, LPDWORD written);
// The port monitor's EndDocPort; on a COM port followed by a 100 ms wait.
BOOL PortEndDoc(PortContext& port);
// The port monitor's ReadPort, once more when it gave no bytes. On Windows
// XP or later a USB read that fails with ERROR_GEN_FAILURE and no bytes is
// an empty read (TRUE, 0 bytes).
BOOL PortRead(PortContext& port, LPBYTE buffer, DWORD length, LPDWORD read);

// Reads "MyPortMode" of the monitor's key: a non-zero value is stored; when
// the key or value is missing or 0, a non-zero mode is kept and 0 becomes 1.
void ReadMyPortMode(PortContext& port);

}  // namespace jobmon
