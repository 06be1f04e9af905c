// Publication of the port's status variables: changed rows go to the status
// manager of the printer nodes that their kind names, and PrinterStatus
// also becomes the port status that the spooler shows (SetPortW).
//
// Sending a value is one call of the node's set-value entry (manager handle,
// name, data, size); 0 is acceptance. A node that has publishing switched
// off accepts without a call. A row that is refused stays marked changed and
// is sent again by the next publication. Calls into the status manager are
// made with the per-port critical section held.
#pragma once

#include "compat/win_types.h"

namespace jobmon {

struct MonitoredPort;
struct PrinterNode;
struct StatusVariable;
struct StatusVariableTable;

// The record a node of another model receives instead of PrinterStatus.
inline constexpr DWORD kNeutralPrinterStatus[3] = {0, 512, 0};

// Named mutex around SetPortW, shared by every port and process; taken only
// when free at once.
inline constexpr char16_t kSetPortMutexName[] = u"VUDIDIV:OpenPrinterMutex";

// Sends one value to `node`: true when it was accepted (publishing off
// counts as accepted). False when the node has no manager handle or
// set-value entry, or the manager refuses.
bool SendValueToNode(PrinterNode& node, const char* name, const BYTE* data, DWORD size);

// Sends every changed row that has data and a size other than 0 to the
// receivers of its kind; under the per-port critical section. A sent row is
// no longer changed and loses its data unless it keeps it (kVarKeepData).
// Returns the number of rows published.
int PublishChangedVariables(MonitoredPort& port);

// The full set for a newly bound node: every row with kVarSendToNewNode,
// data and a size other than 0, except SpooledFileInfo; kinds 1, 6 and 8
// (PrinterStatus of another model as the neutral record unless its second
// word has a bit of 0xF00), kind 9 only to a node of the port's model.
// Returns the number of values the node accepted.
int PublishAllToNode(MonitoredPort& port, PrinterNode& node);

// Marks every row that has data and whose kind has bit 0 or bit 3 set
// (kinds 1, 5, 8, 9) as changed; 1.
int MarkSnapshotVariablesChanged(StatusVariableTable& table);

// The kind-2 route: the record goes to the printer node of the listed job
// whose id it holds (at kJobInfoJobIdOffset). True when the job was found
// (then the record counts as published, also when the node refuses it).
// PrintingJobInfo2 is published by the job-information rules instead
// (PublishPrintingJobRecord, jobmon/status/job_tracking.h).
bool PublishJobRecord(MonitoredPort& port, StatusVariable& row);

// The port status of `words` (PrinterStatus; null = empty status) for
// `node`: nothing without the node's printer and manager handles, or when
// the first word has kPrinterStatusNoStatus. Otherwise the status is mapped
// to a PORT_INFO_3W (only when the port's first node is of the port's
// model; else {0, null, 0}), its severity remembered in the port, and
// SetPortW called under the named mutex; a busy mutex skips the update.
void PublishPortStatus(MonitoredPort& port, PrinterNode* node, const DWORD* words);
// PublishPortStatus with the port's PrinterStatus for every printer node.
void PublishPortStatusAll(MonitoredPort& port);

}  // namespace jobmon
