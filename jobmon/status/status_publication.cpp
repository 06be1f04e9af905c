/*
 * Delivers the port's changed status rows to the printer nodes that each row's kind selects, and
 * turns PrinterStatus into the port status shown by the spooler. PublishChangedVariables walks the
 * table and SendByKind picks the route; node calls made here go through SendValueToNode. The
 * changed mark belongs to the row, not to a node, so one refusal makes the next round send the
 * value again to nodes that already took it. PublishAllToNode reads the same table for a single
 * node and leaves marks and data alone. The port status takes its own path: a copy of the words is
 * adjusted, looked up and written with SetPortW under a named mutex.
 */
#include "jobmon/status/status_publication.h"

#include <cstring>
#include <string_view>

#include "compat/kernel.h"
#include "compat/spooler.h"
#include "jobmon/model_mask.h"
#include "jobmon/status/job_list.h"
#include "jobmon/status/job_tracking.h"
#include "jobmon/status/monitored_port.h"
#include "jobmon/status/printer_node.h"
#include "jobmon/status/status_mappings.h"
#include "jobmon/status/status_variables.h"

namespace jobmon {
namespace {

// Second-word bits that let PrinterStatus reach a node of another model.
constexpr DWORD kOtherModelPassBits = 0x11F00;
// The same for the full set of a newly bound node.
constexpr DWORD kNewNodePassBits = 0xF00;

// Third-word adjustments of the port status.
constexpr DWORD kOfflineBits = 0x2 | 0x20000;
// Replacing the bit changes which port status row matches: 0x2 left in place gives status 10,
// while 0x800 gives 8.
constexpr DWORD kOfflineAsBits = 0x800;
constexpr DWORD kTonerLowBit = 0x4000;
constexpr DWORD kTonerLowAsBit = 0x80000;
constexpr DWORD kPaperOutBit = 0x4000000;
// Stands in for kPaperOutBit while idlePaperOut is set, which turns "paper problem" into "paper
// out".
constexpr DWORD kPaperOutIdleAsBit = 0x800000;

// One common bit is enough. A port with mask 0 shares none, so every node then counts as another
// model.
bool NodeOfPortModel(const PrinterNode& node, const MonitoredPort& port) {
  return MasksShareBit(node.modelMask, port.device.modelMask);
}

// The second word of a value; 0 when it has none.
DWORD SecondWord(const BYTE* data, DWORD size) {
  // Stays 0 for values shorter than 8 bytes, so a single-word value can't pass on its second word.
  DWORD w = 0;
  if (size >= 8) std::memcpy(&w, data + 4, 4);
  return w;
}

// Sends PrinterStatus (or another kind-8 value) to `node`: a node of another
// model gets the neutral record, in the value's size, unless the second
// word has one of `passBits`.
bool SendStatusValue(MonitoredPort& port, PrinterNode& node, const StatusVariable& row, DWORD size, DWORD passBits) {
  // The two sets of pass bits differ in 0x11000: a second word of 0x1000 reaches another model in
  // a changed round but not in the full set of a new node.
  if (NodeOfPortModel(node, port) || (SecondWord(row.data.get(), size) & passBits))
    return SendValueToNode(node, row.name, row.data.get(), size);
  BYTE neutral[sizeof kNeutralPrinterStatus] = {};
  std::memcpy(neutral, kNeutralPrinterStatus, sizeof neutral);
  // Up to 12 bytes the record is cut to the value's size: a 4-byte value arrives as its first
  // word, 0.
  if (size <= sizeof neutral) return SendValueToNode(node, row.name, neutral, size);
  // Longer values get the record followed by zeros. If the allocation fails, the value counts as
  // refused.
  HeapBuffer<BYTE> padded(static_cast<BYTE*>(HeapZeroAlloc(size)));
  if (!padded) return false;
  std::memcpy(padded.get(), neutral, sizeof neutral);
  return SendValueToNode(node, row.name, padded.get(), size);
}

// Kinds 1, 8 and 9: every (matching) node; a node without a manager fails
// the row at once.
bool SendToNodes(MonitoredPort& port, const StatusVariable& row, DWORD size) {
  bool all = true;
  for (PrinterNode* node = port.printerNodes; node; node = node->next) {
    // A skipped node is no failure. If no node matches, or the list is empty, the row still counts
    // as sent.
    if (row.kind == kPublishSameModel && !NodeOfPortModel(*node, port)) continue;
    if (node->flags & kNodePublishOff) continue;
    // Nodes later in the list get nothing in this round, whereas a mere refusal below lets the
    // loop go on. Publishing off is tested first, so such a node needs no manager.
    if (!node->manager || !node->updatePrinterStatus) return false;
    const bool ok = row.kind == kPublishPrinterStatus ? SendStatusValue(port, *node, row, size, kOtherModelPassBits)
                                                      : SendValueToNode(*node, row.name, row.data.get(), size);
    all = all && ok;
  }
  return all;
}

// Kind 5: the node of every listed job, once per node.
bool SendToJobNodes(MonitoredPort& port, const StatusVariable& row, DWORD size) {
  bool all = true;
  for (JobNode* job = port.jobHead; job; job = job->next) {
    PrinterNode* node = job->node;
    if (!node) {
      all = false;
      continue;
    }
    // Two jobs on one node lead to one call. Only acceptance sets the flag, so a node that refused
    // is tried again at its next job, though the round has failed by then.
    if (node->flags & kNodeRoundAccepted) continue;
    if (SendValueToNode(*node, row.name, row.data.get(), size))
      node->flags |= kNodeRoundAccepted;
    else
      all = false;
  }
  // The flag must be down again before the next value, or these nodes would be passed over for it.
  for (PrinterNode* node = port.printerNodes; node; node = node->next) node->flags &= ~kNodeRoundAccepted;
  return all;
}

bool SendByKind(MonitoredPort& port, StatusVariable& row, DWORD size) {
  switch (row.kind) {
    case kPublishAllNodes:
    case kPublishPrinterStatus:
    case kPublishSameModel:
      return SendToNodes(port, row, size);
    case kPublishJobNode:
      return PublishJobRecord(port, row);
    case kPublishNobody:
      // Success without a receiver: the caller clears the mark and frees the data unless the row
      // keeps it.
      return true;
    case kPublishJobListNodes:
      return SendToJobNodes(port, row, size);
    case kPublishCurrentNode:
      // Without a current node the row fails and keeps its mark, so the value waits until there is
      // one.
      return port.currentNode && SendValueToNode(*port.currentNode, row.name, row.data.get(), size);
    case kPublishSecondNode:
      return port.extraReceiver && SendValueToNode(*port.extraReceiver, row.name, row.data.get(), size);
    default:
      return false;
  }
}

}  // namespace

bool SendValueToNode(PrinterNode& node, const char* name, const BYTE* data, DWORD size) {
  if (node.flags & kNodePublishOff) return true;
  if (!node.manager || !node.updatePrinterStatus) return false;
  return node.updatePrinterStatus(node.manager, name, data, size) == 0;
}

int PublishChangedVariables(MonitoredPort& port) {
  if (!port.status.table) return 0;
  PortSection section(port);
  int published = 0;
  for (StatusVariable* row = port.status.table->rows; row->name; ++row) {
    if (!row->changed || !row->data) continue;
    const DWORD size = VariableDataSize(*row);
    // Rows passed over here keep their mark and their data.
    if (size == 0 || size == kVariableSize) continue;
    // The job-information records keep or drop their data by the queue.
    if (row->kind == kPublishJobNode && std::string_view(row->name) == "PrintingJobInfo2") {
      // The continue skips the clearing below, so the mark and the data of this row are left to
      // PublishPrintingJobRecord.
      if (PublishPrintingJobRecord(port, *row)) ++published;
      continue;
    }
    if (!SendByKind(port, *row, size)) continue;
    row->changed = 0;
    ++published;
    // Freed last, because the sends read straight from the row's buffer.
    if (!(row->flags & kVarKeepData)) FreeVariableData(*row);
  }
  return published;
}

int PublishAllToNode(MonitoredPort& port, PrinterNode& node) {
  if (!port.status.table) return 0;
  PortSection section(port);
  int accepted = 0;
  for (StatusVariable* row = port.status.table->rows; row->name; ++row) {
    if (!(row->flags & kVarSendToNewNode) || !row->data) continue;
    if (std::string_view(row->name) == "SpooledFileInfo") continue;
    const DWORD size = VariableDataSize(*row);
    if (size == 0 || size == kVariableSize) continue;
    bool ok = false;
    switch (row->kind) {
      case kPublishAllNodes:
      // The new node gets this kind even when it isn't the port's current node.
      case kPublishCurrentNode:
        ok = SendValueToNode(node, row->name, row->data.get(), size);
        break;
      case kPublishPrinterStatus:
        ok = SendStatusValue(port, node, *row, size, kNewNodePassBits);
        break;
      case kPublishSameModel:
        ok = NodeOfPortModel(node, port) && SendValueToNode(node, row->name, row->data.get(), size);
        break;
      default:
        break;
    }
    // A node with publishing off accepts without a call, so its values are counted too.
    if (ok) ++accepted;
  }
  return accepted;
}

int MarkSnapshotVariablesChanged(StatusVariableTable& table) {
  // Kind 5 (binary 101) and kind 9 (1001) share a bit with 0x9; kind 6 (110) does not and stays as
  // it is.
  for (StatusVariable* row = table.rows; row->name; ++row)
    if (row->data && (row->kind & 0x9)) row->changed = 1;
  return 1;
}

bool PublishJobRecord(MonitoredPort& port, StatusVariable& row) {
  const DWORD size = VariableDataSize(row);
  // The record must reach past the job id, or the copy below would read beyond the row's data.
  if (size == kVariableSize || size < kJobInfoJobIdOffset + sizeof(DWORD)) return false;
  DWORD jobId;
  std::memcpy(&jobId, row.data.get() + kJobInfoJobIdOffset, sizeof jobId);
  for (JobNode* job = port.jobHead; job; job = job->next) {
    if (job->jobId != jobId) continue;
    // The answer is ignored, so a refused record is not repeated; a listed job without a node ends
    // the same way. Only an unlisted id returns false and leaves the record waiting.
    if (job->node) SendValueToNode(*job->node, row.name, row.data.get(), size);
    return true;
  }
  return false;
}

void PublishPortStatus(MonitoredPort& port, PrinterNode* node, const DWORD* words) {
  if (!node || !node->manager) return;
  if (!NodePrinterHandle(*node)) return;
  DWORD w[3] = {0, 0, 0};
  // A copy, so the changes below don't reach the caller's words, which PublishPortStatusAll passes
  // on to the next node.
  if (words) std::memcpy(w, words, sizeof w);
  if (w[0] & kPrinterStatusNoStatus) return;

  // Offline goes first and excludes the toner step: 0x4002 becomes 0x4800 with the toner bit
  // untouched.
  if ((w[2] & kOfflineBits) && !port.status.deviceBusy)
    w[2] = (w[2] & ~kOfflineBits) | kOfflineAsBits;
  else if ((w[2] & kTonerLowBit) && !port.status.deviceBusy)
    w[2] = (w[2] & ~kTonerLowBit) | kTonerLowAsBit;
  // Applies on top of the step above: with idlePaperOut set, 0x4000002 first becomes 0x4000800 and
  // then 0x800800.
  if ((w[2] & kPaperOutBit) && port.status.idlePaperOut) w[2] = (w[2] & ~kPaperOutBit) | kPaperOutIdleAsBit;

  HANDLE mutex = CreateMutexW(nullptr, FALSE, kSetPortMutexName);
  if (!mutex) return;
  // A zero timeout never waits, which matters because PublishPortStatusAll gets here with the port
  // section held.
  const DWORD wait = WaitForSingleObject(mutex, 0);
  // An abandoned mutex is owned by the waiter as well, so it has to be used and released like a
  // free one.
  if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) {
    // These zeros are sent as they are when no row matches or the first node is of another model,
    // which clears the port's status.
    PORT_INFO_3W info{0, nullptr, 0};
    const PrinterNode* first = port.printerNodes;
    if (first && NodeOfPortModel(*first, port))
      if (const PortStatusRow* row = FindPortStatusRow(w)) {
        info.dwStatus = row->portStatus;
        info.dwSeverity = row->severity;
      }
    port.status.portStatusSeverity = info.dwSeverity;
    SetPortW(nullptr, port.endpoint.name, 3, reinterpret_cast<LPBYTE>(&info));
    ReleaseMutex(mutex);
  }
  CloseHandle(mutex);
}

void PublishPortStatusAll(MonitoredPort& port) {
  PortSection section(port);
  // Read once under the section, so every node's call works from the same words.
  DWORD words[3];
  GetPrinterStatus(port, words);
  for (PrinterNode* node = port.printerNodes; node; node = node->next) PublishPortStatus(port, node, words);
}

}  // namespace jobmon
