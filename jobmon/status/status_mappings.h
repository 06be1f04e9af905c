// Fixed tables that turn device codes into status words: the internal
// status code into IconState and PrinterStatus, PrinterStatus into the
// spooler's port status, the PJL status code ranges and the online state
// into PrinterStatus changes, load-paper codes into tray records, and
// device codes into table values.
#pragma once

#include "compat/win_types.h"

namespace jobmon {

struct MonitoredPort;
struct StatusVariable;
struct StatusVariableTable;

// One row of the status code table: the internal status code, IconState
// and the three PrinterStatus words.
struct StatusCodeRow {
  DWORD status;
  DWORD icon;
  DWORD words[3];
};
// The row of `status`; null for a code the table does not have (then icon 0
// and three zero words apply).
const StatusCodeRow* FindStatusCode(DWORD status);
// The icon and words of `status` (0 and zeros for an unknown code).
void StatusCodeWords(DWORD status, DWORD* icon, DWORD words[3]);

// The status the port has from a status code (status 0xFFFF: the status
// block was not understood).
constexpr DWORD kStatusNotUnderstood = 0xFFFF;
// Statuses during which the device counts as busy.
constexpr bool IsBusyStatus(DWORD status) { return status == 21 || status == 49 || status == 51; }

// One row of the port status table: it applies when it shares a bit with
// the corresponding PrinterStatus word; PORT_STATUS_ value and severity.
struct PortStatusRow {
  DWORD words[3];
  DWORD portStatus;
  DWORD severity;
};
// The first row that applies to `words`; null when none does.
const PortStatusRow* FindPortStatusRow(const DWORD words[3]);

// The error variables and the PrinterStatus bits that keep them.
struct ErrorClearRow {
  const char* name;
  DWORD words[3];
};
// The table, ended by a row without a name.
const ErrorClearRow* ErrorClearTable();

// The PJL status code `code` applied to PrinterStatus (`row`, which may have
// no data: zeros then): the first range whose upper code is at least the
// code sets and clears its bits and ORs its flag bits into `flags`. Code
// 10005 while `flags` has 0x4 clears that bit and changes nothing else.
// Codes below 10001 or above 50000 change nothing. 1 when the three words
// changed (the new words stored and marked changed), else 0.
int ApplyPjlStatusCode(DWORD code, StatusVariable* row, DWORD& flags);
// The online or offline state applied to PrinterStatus in the same way;
// 1 when the words changed.
int ApplyOnlineState(bool online, StatusVariable* row);

// A tray and paper record of a load-paper code.
struct LoadPaperRecord {
  WORD tray;   // 2001 for the bypass tray
  WORD paper;  // Windows paper code, 65535 when unknown
  BYTE level;  // 255
  BYTE reserved;
  SHORT extra;  // -1
};
static_assert(sizeof(LoadPaperRecord) == 8);
// Fills `out` from `code`: tray = the hundreds digit of (code mod 1000),
// 0 and 1 giving 2001; paper = the Windows code of (code mod 100). 1; 0 for
// a null `out`.
int DecodeLoadPaperCode(DWORD code, LoadPaperRecord* out);

// The table value of (code mod 1000); -1 for 0 and for codes it lacks.
LONG MapDeviceCode(DWORD code);

// The tray of `trayWord` (low 16 bits the tray id, high 16 bits the media)
// checked against PrinterBinConfig: a tray other than the bypass tray whose
// media differs and that has paper changes nothing; otherwise PrinterStatus
// word 2 gets bit 0x800000 and loses 0x4000000, marked changed. 1 when the
// tray is known, 0 when not (or without PrinterBinConfig or PrinterStatus).
int CheckTrayMedia(StatusVariableTable& table, StatusVariable* printerStatus, DWORD trayWord, MonitoredPort& port);

}  // namespace jobmon
