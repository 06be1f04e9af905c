/*
 * Looks device codes up in constant tables and turns them into status words, and folds PJL codes,
 * the online state and tray checks into the three stored PrinterStatus words. Plain lookups return
 * a row or a default. The changing functions read the stored words, treat missing data as zeros,
 * compute new ones and write them back through SetVariableBytes. A later FindPortStatusRow call
 * can then turn those words into the spooler's port status. No function here takes a lock, so a
 * caller working on the port's table must already hold the per-port critical section.
 */
#include "jobmon/status/status_mappings.h"

#include <cstring>

#include "jobmon/status/monitored_port.h"
#include "jobmon/status/status_variables.h"

namespace jobmon {
namespace {

// Matched by exact status and each status occurs once, so the order of the rows has no effect.
constexpr StatusCodeRow kStatusCodes[] = {
    {7, 1, {0x0, 0x80, 0x0}},          {9, 1, {0x0, 0x0, 0x8000000}},     {10, 1, {0x0, 0x0, 0x8000}},
    {11, 1, {0x0, 0x0, 0x8000}},       {12, 1, {0x200, 0x0, 0x0}},        {13, 1, {0x0, 0x0, 0x2000}},
    {14, 1, {0x8000, 0x0, 0x0}},       {15, 1, {0x0, 0x80000000, 0x0}},   {16, 1, {0x4000, 0x0, 0x0}},
    {17, 1, {0x0, 0x4, 0x0}},          {18, 1, {0x0, 0x8, 0x0}},          {19, 1, {0x0, 0x0, 0x10000}},
    {20, 1, {0x0, 0x0, 0x10000}},      {21, 1, {0x0, 0x0, 0x4000}},       {50, 2, {0x0, 0x0, 0x3}},
    {53, 2, {0x0, 0x800000, 0x1}},     {30, 2, {0x0, 0x1000000, 0x0}},    {22, 1, {0x0, 0x0, 0x4000}},
    {23, 1, {0x0, 0x0, 0x4000}},       {24, 1, {0x0, 0x0, 0x4000}},       {25, 1, {0x0, 0x0, 0x4000}},
    {26, 1, {0x0, 0x0, 0x4000}},       {28, 1, {0x0, 0x0, 0x4000000}},    {29, 1, {0x0, 0x0, 0x40000}},
    {60, 2, {0x100, 0x0, 0x1}},        {31, 1, {0x20, 0x0, 0x0}},         {33, 1, {0x0, 0x0, 0x200000}},
    {34, 1, {0x1000, 0x0, 0x0}},       {35, 1, {0x2000, 0x0, 0x0}},       {36, 1, {0x40, 0x0, 0x0}},
    {27, 1, {0x0, 0x200000, 0x0}},     {38, 1, {0x0, 0x0, 0x1000000}},    {39, 1, {0x0, 0x0, 0x40000000}},
    {40, 1, {0x0, 0x0, 0x800000}},     {41, 1, {0x0, 0x0, 0x1000}},       {43, 2, {0x0, 0x0, 0x201}},
    {44, 0, {0x0, 0x0, 0x11}},         {45, 0, {0x0, 0x0, 0x11}},         {46, 0, {0x0, 0x0, 0x9}},
    {48, 2, {0x0, 0x0, 0x801}},        {49, 2, {0x0, 0x0, 0x3}},          {51, 2, {0x0, 0x0, 0x20001}},
    {52, 2, {0x0, 0x0, 0x20001}},      {54, 2, {0x0, 0x20000, 0x1}},      {55, 0, {0x0, 0x0, 0x1}},
    {56, 0, {0x0, 0x0, 0x41}},         {4, 0, {0x0, 0x0, 0x1}},           {58, 0, {0x0, 0x0, 0x1}},
    {61, 1, {0x0, 0x0, 0x20000000}},   {62, 0, {0x0, 0x0, 0x80}},         {65535, 2, {0x80000, 0x200, 0x0}},
};

// Order is priority, because the search stops at the first row sharing a bit. Words {0, 0, 0x8001}
// give port status 7 with severity 1 from the 0x8000 row, although the 0x1 row further down would
// give 0 and 0.
constexpr PortStatusRow kPortStatus[] = {
    {{0x0, 0x100, 0x0}, 0, 0},        {{0x0, 0x200, 0x0}, 0, 0},         {{0x0, 0x80, 0x0}, 8, 1},
    {{0x0, 0x0, 0x20}, 0, 0},         {{0x80, 0x0, 0x0}, 8, 1},          {{0x0, 0x0, 0x8000}, 7, 1},
    {{0x0, 0x0, 0x2000}, 8, 1},       {{0x8000, 0x0, 0x0}, 8, 1},        {{0x0, 0x80000000, 0x0}, 8, 1},
    {{0x0, 0x1000000, 0x0}, 8, 1},    {{0x0, 0x4, 0x0}, 8, 1},           {{0x0, 0x0, 0x10000}, 2, 1},
    {{0x0, 0x0, 0x1000000}, 8, 1},    {{0x8, 0x0, 0x0}, 8, 1},           {{0x0, 0x8, 0x0}, 5, 1},
    {{0x0, 0x10, 0x0}, 8, 1},         {{0x0, 0x0, 0x4000}, 6, 2},        {{0x0, 0x0, 0x40000}, 5, 1},
    {{0x0, 0x0, 0x80000}, 8, 2},      {{0x0, 0x0, 0x100000}, 9, 1},      {{0x1000, 0x0, 0x0}, 8, 1},
    {{0x0, 0x0, 0x200000}, 9, 1},     {{0x0, 0x0, 0x400000}, 9, 1},      {{0x2000, 0x0, 0x0}, 8, 1},
    {{0x0, 0x0, 0x40000000}, 3, 1},   {{0x0, 0x0, 0x800000}, 3, 1},      {{0x0, 0x0, 0x4000000}, 5, 1},
    {{0x10, 0x0, 0x0}, 8, 1},         {{0x20, 0x0, 0x0}, 8, 1},          {{0x100, 0x0, 0x0}, 8, 2},
    {{0x0, 0x0, 0x8000000}, 8, 1},    {{0x0, 0x0, 0x20000}, 10, 2},      {{0x0, 0x40000000, 0x0}, 1, 1},
    {{0x0, 0x0, 0x80000}, 8, 2},      {{0x0, 0x200000, 0x0}, 8, 2},      {{0x200, 0x0, 0x0}, 8, 2},
    {{0x4000, 0x0, 0x0}, 8, 2},       {{0x0, 0x0, 0x1000}, 1, 1},        {{0x0, 0x0, 0x100}, 0, 0},
    {{0x0, 0x0, 0x8000000}, 0, 0},    {{0x0, 0x0, 0x10000000}, 0, 0},    {{0x0, 0x0, 0x200}, 0, 0},
    {{0x0, 0x0, 0x10}, 11, 3},        {{0x0, 0x8000, 0x0}, 11, 3},       {{0x0, 0x0, 0x8}, 0, 0},
    {{0x0, 0x4000, 0x0}, 8, 2},       {{0x0, 0x0, 0x2}, 10, 2},          {{0x0, 0x800000, 0x0}, 8, 2},
    {{0x0, 0x1000000, 0x0}, 0, 2},    {{0x0, 0x20000, 0x0}, 8, 2},       {{0x0, 0x0, 0x800}, 8, 2},
    {{0x0, 0x0, 0x4}, 0, 0},          {{0x0, 0x0, 0x40}, 0, 0},          {{0x0, 0x0, 0x1}, 0, 0},
    {{0x0, 0x10000, 0x0}, 0, 0},
};
static_assert(sizeof kPortStatus / sizeof kPortStatus[0] == 55);

// ErrorClearTable hands this out as a bare pointer without a count, so the null name is what stops
// a walk; new rows go above it.
constexpr ErrorClearRow kErrorClear[] = {
    {"ErrPaperJam", {0, 0x8, 0x01010000}},
    {"ErrJamZone", {0, 0x8, 0x01010000}},
    {"ErrPaperSizeError", {0, 0, 0x40000}},
    {"ErrNoPaper2", {0, 0, 0x04840000}},
    {"ErrCoverOpen", {0, 0, 0x8000}},
    {"ErrHWError", {0, 0x80, 0}},
    {"ErrHWErrorDetail", {0, 0x80, 0}},
    {"ErrSupplies", {0, 0x80000000, 0x26002}},
    {"ErrSupplies2", {0, 0x80000000, 0x26002}},
    {"ErrBinError", {0, 0x40004010, 0}},
    {"ErrPeriodicChange", {0, 0, 0x80800}},
    {"ErrConsumables", {0, 0, 0x80800}},
    {nullptr, {0, 0, 0}},
};

// {upper code, set words, clear words, flag bits}, ended by 0xFFFFFFFF.
struct StatusMaskRow {
  DWORD upper;
  DWORD set[3];
  DWORD clear[3];
  // ORed into the caller's flags when the row is chosen, even if the status words stay the same.
  DWORD flags;
};
// Rows must stay in ascending order of `upper`: each covers the codes above the previous row's
// value up to its own, so 25000 falls to the 30016 row. The first row covers 10001 alone, since
// ApplyPjlStatusCode uses its `upper` as the lower limit too.
constexpr StatusMaskRow kStatusCodeMaskTable[] = {
    {10001, {0, 0, 0x1}, {0xFFFFFFFF, 0xFFFFFF7F, 0xE37FFDA4}, 0},
    {10002, {0, 0, 0x1000}, {0xFFFFFFFF, 0xFFFFFF73, 0xE7FFEDB7}, 0},
    {10003, {0, 0, 0x10}, {0xFFFFFFFF, 0xFFFFFFFF, 0xE7FFEDA6}, 0x80},
    {10006, {0, 0, 0x2}, {0xFFFFFFFF, 0xFFFFFFFF, 0xE7FFEDB4}, 0},
    {10014, {0, 0, 0x100}, {0xFFFFFFFF, 0xFFFFFFFF, 0xE7FFECB6}, 0x4},
    {10023, {0, 0, 0x8}, {0xFFFFFFFF, 0xFFFFFFFF, 0xE7FFEDB2}, 0},
    {30016, {0, 0, 0x101000}, {0xFFFFFFFF, 0xFFFFFFFF, 0xE7EFEDB7}, 0},
    {30017, {0, 0, 0x41000}, {0xFFFFFFFF, 0xFFFFFFFF, 0xE7FBEDB7}, 0},
    {40010, {0, 0, 0x5000}, {0xFFFFFFFF, 0xFFFFFFFF, 0xE7FFADB7}, 0},
    {40021, {0, 0, 0x9000}, {0xFFFFFFFF, 0xFFFFFFFF, 0xE7FE4DB7}, 0},
    {40022, {0, 0, 0x11000}, {0xFFFFFFFF, 0xFFFFFFFF, 0xE7FEEDB7}, 0},
    {40023, {0, 0, 0x4001000}, {0xFFFFFFFF, 0xFFFFFFFF, 0xE3FFEDB7}, 0},
    {41999, {0, 0, 0x801000}, {0xFFFFFFFF, 0xFFFFFFFF, 0xE77FEDB7}, 0x2},
    {50000, {0, 0x80, 0x1000}, {0xFFFFFFFF, 0xFFFFFF7F, 0xE7FFEDB7}, 0x8000},
    {0xFFFFFFFF, {0, 0, 0}, {0, 0, 0}, 0},
};

// The online and offline rows are applied directly, so their `upper` is never compared. Online
// clears many bits of the third word, while offline clears only 0x1 there and leaves the other
// conditions standing.
constexpr StatusMaskRow kOnlineRow = {0, {0, 0, 0x1}, {0xFFFFFFFF, 0xFFFFBF7F, 0xE37FFD20}, 0};
constexpr StatusMaskRow kOfflineRow = {0, {0, 0, 0x1000}, {0xFFFFFF47, 0x7FFFFF63, 0x1}, 0};

// The skip flag is the 0x4 that the 10014 row raises, so the two values must agree. After a code
// from 10007 to 10014, the next 10005 is swallowed once; another 10005 then uses the 10006 row.
constexpr DWORD kPjlSkipCode = 10005;
constexpr DWORD kPjlSkipFlag = 0x4;

// Fewer than 12 allocated bytes count as no data, which keeps the copy inside the buffer.
void CurrentWords(const StatusVariable& row, DWORD words[3]) {
  words[0] = words[1] = words[2] = 0;
  if (row.data && row.allocated >= 12) std::memcpy(words, row.data.get(), 12);
}

// Applies one row's set and clear words; 1 when the words changed.
int ApplyMaskRow(const StatusMaskRow& mask, StatusVariable* row) {
  DWORD old[3];
  CurrentWords(*row, old);
  DWORD now[3];
  // Clearing comes after setting, so a bit in both masks would end up clear. With code 10001, a
  // third word of 0x1000 becomes 0x1001 and then 0x1.
  for (int i = 0; i < 3; ++i) now[i] = (old[i] | mask.set[i]) & ~mask.clear[i];
  // Equal words are not stored, so a repeated code does not mark the variable changed again.
  if (std::memcmp(now, old, sizeof now) == 0) return 0;
  return SetVariableBytes(row, now, sizeof now, true);
}

struct LoadPaperRow {
  DWORD code;
  WORD paper;
};
constexpr LoadPaperRow kLoadPaperCodes[] = {
    {2, 1},   // LETTER
    {94, 1234},  // A3W
    {7, 8},      // A3
    {4, 9},      // A4
    {91, 11},    // A5
    {12, 12},    // B4
    {13, 13},    // B5
    {17, 69},    // JPOSTD
    {16, 43},    // JPOST
    {92, 91},    // ENV4
    {3, 5},      // LEGAL
    {6, 4},      // LEDGER
    {93, 256},   // USER
};
constexpr WORD kUnknownPaper = 65535;
// Serves both as the tray id in load-paper records and as the tray kind in PrinterBinConfig
// records.
constexpr WORD kBypassTray = 2001;

struct DeviceCodeRow {
  DWORD code;
  LONG value;
};
constexpr DeviceCodeRow kDeviceCodes[] = {{3, 70340}, {4, 60340}, {5, 10358}, {6, 160324}, {7, 160370}};

// PrinterBinConfig records: {tray id, tray kind, paper size, level, type
// byte, orientation flags}.
constexpr DWORD kBinRecordSize = 12;
// Swapping the paper-out bit for this one also changes the port status: with no earlier row
// matching, 0x800000 gives 3 where 0x4000000 gives 5.
constexpr DWORD kPaperProblemBit = 0x800000;
constexpr DWORD kPaperOutBit = 0x4000000;

}  // namespace

const StatusCodeRow* FindStatusCode(DWORD status) {
  for (const StatusCodeRow& row : kStatusCodes)
    if (row.status == status) return &row;
  return nullptr;
}

// `icon` may be null, `words` may not. Some known codes also have icon 0, so use FindStatusCode to
// tell an unknown code apart.
void StatusCodeWords(DWORD status, DWORD* icon, DWORD words[3]) {
  const StatusCodeRow* row = FindStatusCode(status);
  if (icon) *icon = row ? row->icon : 0;
  for (int i = 0; i < 3; ++i) words[i] = row ? row->words[i] : 0;
}

const PortStatusRow* FindPortStatusRow(const DWORD words[3]) {
  for (const PortStatusRow& row : kPortStatus)
    if ((row.words[0] & words[0]) || (row.words[1] & words[1]) || (row.words[2] & words[2])) return &row;
  return nullptr;
}

const ErrorClearRow* ErrorClearTable() { return kErrorClear; }

int ApplyPjlStatusCode(DWORD code, StatusVariable* row, DWORD& flags) {
  if (!row || code < kStatusCodeMaskTable[0].upper) return 0;
  for (const StatusMaskRow* mask = kStatusCodeMaskTable; mask->upper != 0xFFFFFFFF; ++mask) {
    // Tested before a range is picked, so a swallowed 10005 leaves the words alone and uses up the
    // flag.
    if (code == kPjlSkipCode && (flags & kPjlSkipFlag)) {
      flags &= ~kPjlSkipFlag;
      return 0;
    }
    if (mask->upper < code) continue;
    flags |= mask->flags;
    return ApplyMaskRow(*mask, row);
  }
  return 0;
}

int ApplyOnlineState(bool online, StatusVariable* row) {
  if (!row) return 0;
  return ApplyMaskRow(online ? kOnlineRow : kOfflineRow, row);
}

// Only the last three digits count. Code 41203 gives tray 2 and paper 5; 41094 has hundreds digit
// 0 and gives tray 2001 with paper 1234.
int DecodeLoadPaperCode(DWORD code, LoadPaperRecord* out) {
  if (!out) return 0;
  const DWORD tray = (code % 1000) / 100;
  out->tray = tray <= 1 ? kBypassTray : static_cast<WORD>(tray);
  out->paper = kUnknownPaper;
  for (const LoadPaperRow& row : kLoadPaperCodes)
    if (row.code == code % 100) out->paper = row.paper;
  out->level = 255;
  out->reserved = 0;
  out->extra = -1;
  return 1;
}

// The thousands are dropped first, so 10003 is looked up as 3 and gives 70340, while 10008 gives
// -1.
LONG MapDeviceCode(DWORD code) {
  const DWORD c = code % 1000;
  if (c == 0) return -1;
  for (const DeviceCodeRow& row : kDeviceCodes)
    if (row.code == c) return row.value;
  return -1;
}

// A `trayWord` of 0x00090002 asks about tray 2 with media 9. The first record with that tray id
// decides the result, and later ones are not looked at.
int CheckTrayMedia(StatusVariableTable& table, StatusVariable* printerStatus, DWORD trayWord, MonitoredPort& port) {
  StatusVariable* bins = FindVariable("PrinterBinConfig", &table, port, false);
  if (!bins || !printerStatus) return 0;
  const DWORD bytes = VariableDataSize(*bins);
  // The record count takes the first four bytes, so shorter data is rejected before it is read.
  if (bytes == kVariableSize || bytes < 4) return 0;
  const BYTE* data = bins->data.get();
  DWORD count;
  std::memcpy(&count, data, 4);
  // The count comes from the data itself, so the size check also bounds the loop: 28 bytes hold
  // two whole records, whatever larger count is given.
  for (DWORD i = 0; i < count && 4 + (i + 1) * kBinRecordSize <= bytes; ++i) {
    const BYTE* rec = data + 4 + i * kBinRecordSize;
    WORD id, kind, media;
    std::memcpy(&id, rec, 2);
    std::memcpy(&kind, rec + 2, 2);
    std::memcpy(&media, rec + 4, 2);
    if (id != (trayWord & 0xFFFF)) continue;
    // The level is a signed byte: 0xFE must read as -2, not 254. Levels 0, -1 and -3 count as no
    // paper, other values as paper.
    const int level = static_cast<signed char>(rec[6]);
    const bool hasPaper = (level >= 1 && level <= 127) || level == -2 || (level >= -128 && level <= -4);
    // The bypass tray is recognised by its kind, not its id. Returning 1 here means the tray was
    // found, not that PrinterStatus changed.
    if (kind != kBypassTray && media != (trayWord >> 16) && hasPaper) return 1;
    DWORD words[3];
    CurrentWords(*printerStatus, words);
    words[2] = (words[2] | kPaperProblemBit) & ~kPaperOutBit;
    // Unlike ApplyMaskRow, this stores the words without comparing them first, so the variable is
    // marked changed even when both bits already stood that way.
    SetVariableBytes(printerStatus, words, sizeof words, true);
    return 1;
  }
  return 0;
}

}  // namespace jobmon
