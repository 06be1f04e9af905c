// Device-ID polling: the IEEE 1284 device ID of the port's device (through
// the port monitor with IOCTL_PAR_QUERY_DEVICE_ID, or over SNMP for a
// Standard TCP/IP port), the recognition of the model, the fields of the
// device ID ("MFG:"/"MANUFACTURER:", "MDL:"/"MODEL:", "CMD:", "STS:") and the
// application of the binary status block to the status variables and the
// device configuration.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "compat/win_types.h"

namespace jobmon {

struct DeviceStatusBlock;
struct MonitoredPort;

// One model the monitor supports.
struct ModelRow {
  const char* deviceIdModel;  // the "MDL:" text of the device
  size_t length;              // its length in characters
  const char* driverName;     // the printer driver of the model
  uint64_t mask;
};
// The model table, ended by a row whose mask is 0.
const ModelRow* ModelTable();

// Bytes of the device-ID buffer; at most one less is asked for.
constexpr DWORD kDeviceIdBufferSize = 2048;
// The longest run of blanks a device ID may hold.
constexpr size_t kMaxBlankRun = 256;
// Waits of the poll, in milliseconds.
constexpr DWORD kMemoryFlowPollWaitMs = 200;
constexpr DWORD kDeviceIdRetryWaitMs = 1000;
constexpr DWORD kSilentJobStatusMs = 100;
constexpr DWORD kJobEndDetectMs = 3000;

// The model mask of the printer's driver: the value "Printer Driver" of the
// printer's key under HKEY_LOCAL_MACHINE
// "System\\CurrentControlSet\\control\\Print\\Printers" (each backslash of
// the name a comma), or, when the key has no such value, the driver name
// the spooler gives; compared with the model table's driver names without
// regard to case. 0 when no row matches. `row` (may be null) gets the
// row's index + 1 (0 for none).
uint64_t DriverModelMask(LPCWSTR printerName, LONG* row = nullptr);
// The port's driver model (its model index) from its printer's driver.
void MatchDriverModel(MonitoredPort& port);

// True when the device ID is accepted: it ends, before its NUL and after
// trailing blanks, with ';', and holds no run of more than kMaxBlankRun
// blanks.
bool AcceptDeviceId(std::string_view text);

// Recognises the model from the value of the first "MDL:" or "MODEL:" field
// (fields end at ';'): a model-table row with the same text (same length,
// without regard to case) whose mask shares a bit with the port's driver
// model (looked up first when the port has none). Recognised: the
// model-recognised flag set, the port's model mask := the row's; true.
// Otherwise the flag cleared and the mask 0; false. Without a model field
// nothing changes (false). When the mask changed while no job is active and
// the job list is empty, every printer node gets the whole set of values.
bool MatchModel(MonitoredPort& port, std::string_view text);

// The fields of a device ID into the status variables: manufacturer and
// model (cut to their rows), the device configuration's system name (31
// characters), EmulationInfo (no command sets are known: count 0) and the
// status block. `status` (may be null) gets the status the block gave,
// 0xFFFF when it was not understood, and 0 without a block. Publishes when
// anything changed. Under the per-port critical section.
void ParseDeviceId(std::string_view text, MonitoredPort& port, DWORD* status);
// Only the manufacturer and model fields; publishes when one changed.
void ParseDeviceIdNames(std::string_view text, MonitoredPort& port);

// Applies a decoded block (FWStatus, status code, memory, cover, supplies,
// jam, trays, options, supply errors, memory-flow counters, PrinterStatus);
// returns the internal status code, 0xFFFF for a block of another format
// (its values are then stored but not marked for publication).
DWORD ApplyStatusBlock(DeviceStatusBlock& block, MonitoredPort& port);

// Reads and applies the device ID. A port that is not bidirectional: true.
// A Standard TCP/IP port: QueryDeviceIdBySnmp. Otherwise the port monitor
// is asked (3 attempts, 1,000 ms apart, after a USB reset or during a job,
// else 1), in the monitor's own document when none is open. No answer: the
// device is silent (its variables reset and its jobs ended), false. A text
// that is not accepted: false, nothing changed. True when the recognised
// model answered with a status block that was understood (or none).
bool PollDeviceId(MonitoredPort& port);
// The device ID of a Standard TCP/IP port over SNMP (the configured device-ID
// object, DeviceIdOid), under the per-port critical section; the client is
// made again when the port's address changed. Then as PollDeviceId.
// No answer: PrinterStatus {0, 0x10000, 0}, variables reset, silent; false.
bool QueryDeviceIdBySnmp(MonitoredPort& port);

}  // namespace jobmon
