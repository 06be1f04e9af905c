/*
 * Builds each port's table of named status values from one constant definition list, and reads,
 * changes and resets those values. Writers find a row by name and port model, compare the new
 * bytes with the old ones and mark the row changed; PublishChangedVariables acts on that mark. The
 * low-level setters take no lock, so their caller must hold the port lock, while the reset and bit
 * helpers enter it themselves and do any publishing before they leave it. The error and display
 * resets decide by PrinterStatus, so it must be up to date before they run.
 */
#include "jobmon/status/status_variables.h"

#include <cstring>

#include "jobmon/model_mask.h"
#include "jobmon/status/monitored_port.h"
#include "jobmon/status/printer_node.h"
#include "jobmon/status/status_mappings.h"
#include "jobmon/status/status_publication.h"

namespace jobmon {
namespace {

struct Definition {
  const char* name;
  uint64_t modelMask;
  DWORD size;
  DWORD elementSize;
  DWORD kind;
  DWORD refreshGroup;
  DWORD flags;
};

constexpr uint64_t kAll = kAllModels;
// Every bit but 32 to 35, so a port whose mask has only those bits does not get the row. The
// supported mask shares bits 48 and 49 with it.
constexpr uint64_t kNotModel4 = 0xFFFFFFF0FFFFFFFF;
constexpr DWORD kVar = kVariableSize;
constexpr DWORD kBoth = kVarSendToNewNode | kVarKeepData;

// One entry too few would still compile and leave a null name, which FindVariable takes as the end
// of the table, so kStatusVariableCount has to follow each added or removed row.
constexpr Definition kDefinitions[kStatusVariableCount] = {
    {"ErrPeriodicChange", kAll, 4, 0, 1, 0, kBoth},
    {"ErrConsumables", kAll, 4, 0, 1, 0, kBoth},
    {"TonerRemain", kAll, 4, 0, 1, 0x1, kBoth},
    {"DrumRemain", kAll, 4, 0, 1, 0x1, kBoth},
    {"CRURemain", kAll, 4, 0, 1, 0x1, kBoth},
    {"ErrBinError", kAll, 4, 0, 1, 0, kBoth},
    {"ErrHWError", kAll, 4, 0, 1, 0x2, kBoth},
    {"ErrHWErrorDetail", kAll, 4, 0, 1, 0x2, kBoth},
    {"ErrSupplies", kAll, 4, 0, 1, 0, kBoth},
    {"ErrSupplies2", kAll, 4, 0, 1, 0, kBoth},
    {"ErrPaperJam", kAll, 4, 0, 1, 0, kBoth},
    {"ErrJamZone", kAll, 4, 0, 1, 0, kBoth},
    {"ErrPaperSizeError", kAll, 4, 0, 1, 0, kBoth},
    {"ErrNoPaper2", kAll, 8, 0, 1, 0, kBoth},
    {"ErrCoverOpen", kAll, 4, 0, 1, 0x1, kBoth},
    {"PowerSaveEnd", kAll, 4, 0, 1, 0x2, kBoth},
    {"CurrentFeeder", kAll, 4, 0, 1, 0x2, kBoth},
    {"PrinterBinConfig", kAll, kVar, 12, 1, 0x2, kBoth},
    {"PrinterExtConfig", kAll, 4, 0, 1, 0x1, kBoth},
    {"PrinterStatus", kAll, 12, 0, 8, 0x1, kBoth},
    {"FWStatus", kAll, 4, 0, 8, 0x1, kBoth},
    {"PrinterDisplay2", kAll, 260, 0, 1, 0x8, kBoth},
    {"PrinterDisplay", kAll, 132, 0, 1, 0x8, kBoth},
    {"ServiceTag", kAll, 32, 0, 9, 0x10, kBoth},
    {"DisplayLang", kAll, 4, 0, 9, 0x20, kBoth},
    {"PrinterExtStatus", kAll, 4, 0, 1, 0x1, kBoth},
    {"PrinterManufacturer", kAll, 32, 0, 1, 0x2, kBoth},
    {"PrinterModel", kAll, 64, 0, 1, 0x2, kBoth},
    {"JobStatus", kAll, 4, 0, 6, 0, kBoth},
    {"SendingJobInfo", kAll, 292, 0, 2, 0, 0},
    {"PrintingJobInfo2", kAll, 320, 0, 2, 0, 0},
    {"PrinterQueue", kAll, 4, 0, 5, 0, 0},
    {"PrinterOptConfig", kAll, kVar, 8, 9, 0x2, kBoth},
    {"PrinterMemory", kAll, 4, 0, 9, 0x2, kBoth},
    {"EmulationInfo", kAll, kVar, 4, 9, 0x2, kBoth},
    {"PageCount", kAll, 4, 0, 9, 0, kBoth},
    {"PrinterName", kAll, 0, 0, 0, 0, 0},
    {"Port", kAll, 0, 0, 0, 0, 0},
    {"OppPowerSaveTime", kAll, 4, 0, 9, 0x4, kBoth},
    {"OppPowerSaveTime2", kNotModel4, 4, 0, 9, 0x4, kBoth},
    {"OppPaperType", kAll, 4, 0, 9, 0x4, kBoth},
    {"OppPaperType1", kAll, 4, 0, 9, 0x4, kBoth},
    {"OppPaperType2", kAll, 4, 0, 9, 0x4, kBoth},
    {"OppPaperType3", kAll, 4, 0, 9, 0x4, kBoth},
    {"OppPaperType4", kAll, 4, 0, 9, 0x4, kBoth},
    {"OppPaperType5", kNotModel4, 4, 0, 9, 0x4, kBoth},
    {"OppIntrayMTDir", kAll, 4, 0, 9, 0x4, kBoth},
    {"OppPaperSort", kAll, 4, 0, 9, 0x4, kBoth},
    {"OppOuttray", kAll, 4, 0, 9, 0x4, kBoth},
    {"SpooledFileInfo", kAll, 300, 0, 6, 0, kBoth},
    {"CurrentStatus", kAll, 0, 0, 0, 0x1, 0},
    {"PrinterStatusEx", kAll, 0, 0, 0, 0x1, 0},
    {"PortEx", kAll, 0, 0, 0, 0x1, 0},
    {"IconState", kAll, 4, 0, 1, 0x2, kBoth},
};

constexpr DWORD kMinusOne = 0xFFFFFFFF;
constexpr BYTE kNoPaperCleared[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr DWORD kDisplaySize = 132;
constexpr DWORD kDisplay2Size = 260;

// PrinterBinConfig without a device: the bypass tray and trays 1 to 3.
struct BinRecord {
  WORD trayId;
  WORD trayKind;
  WORD paperSize;
  BYTE level;
  BYTE type;
  DWORD flags;
};
// The record must match the element size 12 of PrinterBinConfig. The default block is then 4 + 4 ×
// 12 = 52 bytes, the length SetVariableBytes demands for a count of 4.
static_assert(sizeof(BinRecord) == 12);

struct DefaultBinConfig {
  DWORD count;
  BinRecord records[4];
};
constexpr DefaultBinConfig kDefaultBinConfig = {
    4, {{2001, 2001, 0xFFFF, 255, 0, 0}, {1, 3, 9, 249, 0, 0}, {2, 3, 9, 249, 0, 0}, {3, 3, 9, 249, 0, 0}}};

bool IsCounted(const StatusVariable& row) { return row.size == kVariableSize; }

// Both signs of silence count, the device state and the bit in the second status word. A port mask
// of 0 shares no bit, so an unrecognised model gives false as well.
bool DeviceAnswersWithModel(const MonitoredPort& port, const DWORD words[3]) {
  return !port.device.state.Has(kDeviceSilent) && !(words[1] & kPrinterStatusSilent) &&
         MasksShareBit(port.device.modelMask, kSupportedModelMask);
}

// Writes 32-bit `value` into the row's first word (created when needed);
// true when it changed.
bool SetFirstWord(StatusVariable* row, DWORD value) {
  if (!row || row->size == 0 || (!IsCounted(*row) && row->size < 4)) return false;
  if (!row->data) {
    // A new block counts as a change even for value 0, since the comparison is made only when
    // there was data before.
    row->data.reset(static_cast<BYTE*>(HeapZeroAlloc(row->size)));
    if (!row->data) return false;
    row->allocated = row->size;
  } else {
    DWORD old;
    std::memcpy(&old, row->data.get(), 4);
    if (old == value) return false;
  }
  std::memcpy(row->data.get(), &value, 4);
  row->changed = 1;
  return true;
}

}  // namespace

HeapObject<StatusVariableTable> CreateStatusVariableTable() {
  HeapObject<StatusVariableTable> table = MakeHeapObject<StatusVariableTable>();
  if (!table) return nullptr;
  for (size_t i = 0; i < kStatusVariableCount; ++i) {
    const Definition& d = kDefinitions[i];
    StatusVariable& row = table->rows[i];
    row.name = d.name;
    row.modelMask = d.modelMask;
    row.size = d.size;
    row.elementSize = d.elementSize;
    row.kind = d.kind;
    row.refreshGroup = d.refreshGroup;
    row.flags = d.flags;
  }
  return table;
}

DWORD VariableDataSize(const StatusVariable& row) {
  if (!row.data) return kVariableSize;
  if (!IsCounted(row)) return row.size;
  if (row.allocated < 4) return kVariableSize;
  DWORD count;
  std::memcpy(&count, row.data.get(), 4);
  // Computed in 64 bits so that a large count cannot wrap to a small size. A count that claims
  // more than the block holds gives the same answer as no data.
  const uint64_t bytes = 4 + uint64_t{count} * row.elementSize;
  return bytes <= row.allocated ? static_cast<DWORD>(bytes) : kVariableSize;
}

bool VariableApplies(const StatusVariable& row, uint64_t portMask) {
  // The equality test matters for a port mask of 0: it shares no bit with anything, yet the rows
  // for all models must be found there.
  return row.modelMask == kAllModels || MasksShareBit(row.modelMask, portMask);
}

StatusVariable* FindVariable(const char* name, StatusVariableTable* table, const MonitoredPort& port, bool create) {
  if (!name || !table) return nullptr;
  for (StatusVariable* row = table->rows; row->name; ++row) {
    if (std::strcmp(row->name, name) != 0 || !VariableApplies(*row, port.device.modelMask)) continue;
    // The size field of a counted row is a marker, not a number of bytes to allocate. If the
    // allocation fails, the row is returned without data, so callers still have to test it.
    if (create && !row->data && row->size != 0 && !IsCounted(*row)) {
      row->data.reset(static_cast<BYTE*>(HeapZeroAlloc(row->size)));
      if (row->data) row->allocated = row->size;
    }
    return row;
  }
  return nullptr;
}

StatusVariable* FindVariable(MonitoredPort& port, const char* name, bool create) {
  return FindVariable(name, port.status.table.get(), port, create);
}

int SetVariableBytes(StatusVariable* row, const void* source, DWORD bytes, bool force) {
  if (!row || !source || row->size == 0) return 0;
  if (IsCounted(*row)) {
    if (bytes < 4) return 0;
    DWORD count;
    std::memcpy(&count, source, 4);
    if (4 + uint64_t{count} * row->elementSize != bytes) return 0;
  } else if (bytes != row->size) {
    return 0;
  }
  // The size is compared first, so memcmp stays inside the old block and a list of another length
  // always counts as different.
  if (row->data && !force && VariableDataSize(*row) == bytes && std::memcmp(row->data.get(), source, bytes) == 0)
    return 0;
  if (!row->data || row->allocated < bytes) {
    // The old block is let go only after the new one has been obtained, which keeps the old value
    // when the heap has no room.
    HeapBuffer<BYTE> block(static_cast<BYTE*>(HeapZeroAlloc(bytes)));
    if (!block) return 0;
    row->data = std::move(block);
    row->allocated = bytes;
  } else if (row->allocated > bytes) {
    // A larger block is reused and keeps its allocated size. The tail is zeroed so that no
    // elements of the longer list remain: going from 20 bytes to 4 clears 16.
    std::memset(row->data.get() + bytes, 0, row->allocated - bytes);
  }
  std::memcpy(row->data.get(), source, bytes);
  row->changed = 1;
  return 1;
}

int SetVariableData(StatusVariable* row, const void* source, bool force) {
  if (!row || !source) return 0;
  DWORD bytes = row->size;
  if (IsCounted(*row)) {
    DWORD count;
    std::memcpy(&count, source, 4);
    const uint64_t total = 4 + uint64_t{count} * row->elementSize;
    if (total > 0xFFFFFFF0u) return 0;
    bytes = static_cast<DWORD>(total);
  }
  return SetVariableBytes(row, source, bytes, force);
}

bool SetVariableDword(MonitoredPort& port, const char* name, DWORD value) {
  StatusVariable* row = FindVariable(port, name, false);
  if (!row || row->size != 4) return false;
  return SetFirstWord(row, value);
}

bool GetVariableDword(MonitoredPort& port, const char* name, DWORD* value) {
  StatusVariable* row = FindVariable(port, name, false);
  // On false the output is left untouched, so callers in this file set it to 0 first.
  if (!row || !row->data || row->allocated < 4 || !value) return false;
  std::memcpy(value, row->data.get(), 4);
  return true;
}

const SendingJobInfoRecord* SendingJobInfo(MonitoredPort& port) {
  StatusVariable* row = FindVariable(port, "SendingJobInfo", false);
  if (!row || !row->data || row->allocated < sizeof(SendingJobInfoRecord) || !(row->recordFlags & kJobInfoHasData))
    return nullptr;
  // Points into the row's own block, so it is good only until the row is freed or given a new
  // block.
  return reinterpret_cast<const SendingJobInfoRecord*>(row->data.get());
}

void FreeVariableData(StatusVariable& row) {
  row.data.reset();
  row.allocated = 0;
}

bool GetPrinterStatus(MonitoredPort& port, DWORD words[3]) {
  // Zeroed before the lookup, so that callers which ignore the result, such as the reset
  // functions, work with defined words.
  words[0] = words[1] = words[2] = 0;
  StatusVariable* row = FindVariable(port, "PrinterStatus", false);
  if (!row) return false;
  if (row->data) std::memcpy(words, row->data.get(), 12);
  return true;
}

bool SetPrinterStatus(MonitoredPort& port, DWORD word0, DWORD word1, DWORD word2) {
  StatusVariable* row = FindVariable(port, "PrinterStatus", false);
  if (!row) return false;
  const DWORD words[3] = {word0, word1, word2};
  const bool differs = SetVariableData(row, words, false) == 1;
  // Marked even when equal, so the next publication sends the status again; the result still tells
  // whether the words differed.
  row->changed = 1;
  return differs;
}

void ResetPrinterStatus(MonitoredPort& port, bool publish) {
  EnterPortLock(&port);
  DWORD words[3];
  GetPrinterStatus(port, words);
  // The first two words are replaced whole, and of the third only the job bit survives: 0x4000008
  // becomes 0x8.
  SetPrinterStatus(port, 0, (port.endpoint.kind & kKindBidi) ? kPrinterStatusBidi : kPrinterStatusNotBidi,
                   words[2] & kPrinterStatusJobBit);
  if (publish) {
    PublishChangedVariables(port);
    PublishPortStatusAll(port);
  }
  LeavePortLock(&port);
}

void SetJobBit(MonitoredPort& port, bool on) {
  EnterPortLock(&port);
  DWORD words[3];
  if (GetPrinterStatus(port, words)) {
    const DWORD now = on ? (words[2] | kPrinterStatusJobBit) : (words[2] & ~kPrinterStatusJobBit);
    // An unchanged bit must stop here, because SetPrinterStatus marks the row regardless and the
    // status would be sent again.
    if (now != words[2]) {
      SetPrinterStatus(port, words[0], words[1], now);
      PublishChangedVariables(port);
      PublishPortStatusAll(port);
    }
  }
  LeavePortLock(&port);
}

void ResetErrorVariables(MonitoredPort& port, bool publish) {
  if (!port.status.table) return;
  EnterPortLock(&port);
  DWORD words[3];
  GetPrinterStatus(port, words);
  const bool fromBlock = DeviceAnswersWithModel(port, words);
  bool forced = false;
  for (const ErrorClearRow* clear = ErrorClearTable(); clear->name; ++clear) {
    // Missing rows are created, so a cleared error has a real value to send: the new zero block
    // differs from -1 and is overwritten below unless the error is kept.
    StatusVariable* row = FindVariable(port, clear->name, true);
    if (!row || !row->data) continue;
    const std::string_view name(clear->name);
    const bool blockError = name == "ErrSupplies" || name == "ErrSupplies2" || name == "ErrPeriodicChange" ||
                            name == "ErrConsumables" || name == "ErrHWError" || name == "ErrHWErrorDetail";
    if (fromBlock && blockError) continue;
    // One shared bit in any of the three words keeps the error.
    const bool kept =
        (words[0] & clear->words[0]) || (words[1] & clear->words[1]) || (words[2] & clear->words[2]);
    const bool noPaper = name == "ErrNoPaper2";
    const BYTE* cleared = noPaper ? kNoPaperCleared : reinterpret_cast<const BYTE*>(&kMinusOne);
    const DWORD bytes = noPaper ? 8 : 4;
    // ErrCoverOpen is left out because its status bits do not decide it; only the forced step
    // below clears it.
    if (!kept && name != "ErrCoverOpen" && std::memcmp(row->data.get(), cleared, bytes) != 0) {
      std::memcpy(row->data.get(), cleared, bytes);
      if (publish) row->changed = 1;
    }
    // These rows are rewritten and marked on every such call, even if they hold -1 already or
    // their status bits are still set.
    if (!fromBlock && (name == "ErrCoverOpen" || name == "ErrSupplies" || name == "ErrSupplies2")) {
      std::memcpy(row->data.get(), &kMinusOne, 4);
      row->changed = 1;
      forced = true;
    }
  }
  // A forced row publishes even without `publish`, and rows marked earlier by other writers go
  // along. Rows cleared above without `publish` get no mark from this function.
  if (publish || forced) PublishChangedVariables(port);
  LeavePortLock(&port);
}

void ResetDisplayVariables(MonitoredPort& port, bool publish) {
  if (!port.status.table) return;
  EnterPortLock(&port);
  DWORD words[3];
  GetPrinterStatus(port, words);
  bool changed = false;
  if (!DeviceAnswersWithModel(port, words)) {
    // The |= operator always evaluates its right side, so an early change does not keep the later
    // rows from being reset.
    for (const char* name : {"IconState", "TonerRemain", "DrumRemain", "CRURemain"})
      changed |= SetFirstWord(FindVariable(port, name, false), kMinusOne);
    static constexpr BYTE kZeros[kDisplay2Size] = {};
    changed |= SetVariableBytes(FindVariable(port, "PrinterDisplay2", false), kZeros, kDisplay2Size, false) == 1;
    changed |= SetVariableBytes(FindVariable(port, "PrinterDisplay", false), kZeros, kDisplaySize, false) == 1;
    changed |= SetVariableBytes(FindVariable(port, "PrinterBinConfig", false), &kDefaultBinConfig,
                                sizeof kDefaultBinConfig, false) == 1;
  }
  if (publish && changed) PublishChangedVariables(port);
  LeavePortLock(&port);
}

void SetJobStatus(MonitoredPort& port, DWORD value) {
  EnterPortLock(&port);
  SetFirstWord(FindVariable(port, "JobStatus", false), value);
  LeavePortLock(&port);
}

void UpdateJobStatusBits(MonitoredPort& port, DWORD bits, bool set) {
  if (!NodeBound(port.currentNode)) return;
  EnterPortLock(&port);
  // Without data this stays 0. Removing bits then still creates the row with 0, which counts as a
  // change and is published.
  DWORD old = 0;
  GetVariableDword(port, "JobStatus", &old);
  if (SetFirstWord(FindVariable(port, "JobStatus", false), set ? (old | bits) : (old & ~bits)))
    PublishChangedVariables(port);
  LeavePortLock(&port);
}

void SetPrinterQueue(MonitoredPort& port, DWORD value) {
  EnterPortLock(&port);
  if (StatusVariable* row = FindVariable(port, "PrinterQueue", false)) {
    SetFirstWord(row, value);
    // SetFirstWord does not mark an equal value, so the mark is set here. The data test keeps a
    // row whose allocation failed from being marked without a value.
    if (row->data) row->changed = 1;
  }
  LeavePortLock(&port);
}

void InitPrinterExtStatus(MonitoredPort& port) {
  EnterPortLock(&port);
  DWORD value = 0;
  GetVariableDword(port, "PrinterExtStatus", &value);
  // Rebuilds the low three bits and keeps the rest: 0x107 becomes 0x101 on a one-way port and
  // stays 0x107 on a bidirectional one.
  value = (value & ~DWORD{7}) | kExtStatusPortOpen | ((port.endpoint.kind & kKindBidi) ? kExtStatusBidi : 0);
  if (StatusVariable* row = FindVariable(port, "PrinterExtStatus", false)) {
    SetFirstWord(row, value);
    if (row->data) row->changed = 1;
  }
  LeavePortLock(&port);
}

void ClearPrinterExtStatusLowBits(MonitoredPort& port) {
  EnterPortLock(&port);
  DWORD value = 0;
  if (GetVariableDword(port, "PrinterExtStatus", &value) && (value & 7)) {
    SetFirstWord(FindVariable(port, "PrinterExtStatus", false), value & ~DWORD{7});
    PublishChangedVariables(port);
  }
  LeavePortLock(&port);
}

}  // namespace jobmon
