#include "jobmon/status/trovekit_commands.h"

#include <algorithm>
#include <cstring>

#include "compat/timeapi.h"
#include "jobmon/heap.h"
#include "jobmon/model_mask.h"
#include "jobmon/port_address.h"
#include "jobmon/query/tcp_printer_client.h"
#include "jobmon/status/back_channel_drain.h"
#include "jobmon/status/device_id.h"
#include "jobmon/status/job_tracking.h"
#include "jobmon/status/monitored_port.h"
#include "jobmon/status/port_channel.h"
#include "jobmon/status/printer_node.h"
#include "jobmon/status/reply_parser.h"
#include "jobmon/status/status_publication.h"
#include "jobmon/status/status_variables.h"

namespace jobmon {
namespace {

// Answers of the get-value entry's size query besides 0 (the value does not
// fit; no such value); with each the needed size may come.
constexpr LONG kManagerNoSuchValue = -33;
constexpr LONG kManagerTooSmall = -36;
constexpr size_t kGetResponseLength = sizeof kToolGetResponse - 1;

bool JobsAtPort(const MonitoredPort& port) { return port.jobHead || port.job.state.Has(kJobActive); }

// The named node with a get-value entry; the caller holds the per-port
// critical section. Looked up again for every use: its watch thread may
// free it between two calls.
PrinterNode* ToolNode(MonitoredPort& port, LPCWSTR printerName) {
  PrinterNode* node = FindPrinterNode(port, printerName);
  return node && node->getPrinterStatusA ? node : nullptr;
}

// What one command holds while it runs: the port lock, the monitor's
// document when opened here, and the device's answer.
class ToolExchange {
 public:
  explicit ToolExchange(MonitoredPort& port) : port_(port) {}
  ~ToolExchange() {
    CloseDocument();
    ReleaseLock();
  }
  ToolExchange(const ToolExchange&) = delete;
  ToolExchange& operator=(const ToolExchange&) = delete;

  bool Lock() {
    locked_ = AcquirePortLock(port_, kPortLockWaitMs);
    return locked_;
  }
  void ReleaseLock() {
    if (locked_) ReleasePortLock(port_);
    locked_ = false;
  }
  bool OpenDocument() {
    if (port_.state.Has(kPortDocOpen)) return true;
    if (!PortStartStatusDoc(port_)) return false;
    port_.state.Set(kPortDocOpen);
    opened_ = true;
    return true;
  }
  void CloseDocument() {
    if (opened_ && PortEndDoc(port_)) port_.state.Clear(kPortDocOpen);
    opened_ = false;
  }

  // The answer buffer of kToolAnswerSize bytes; null when it cannot be had.
  char* AnswerBuffer() {
    if (!answer_) {
      answer_.reset(static_cast<BYTE*>(HeapZeroAlloc(kToolAnswerSize)));
      capacity_ = answer_ ? kToolAnswerSize : 0;
    }
    return reinterpret_cast<char*>(answer_.get());
  }
  void SetAnswerLength(DWORD length) { length_ = std::min(length, capacity_); }
  // Reads the back channel `reads` times, kToolAnswerReadPauseMs apart,
  // into the growing answer buffer. False (and no answer) when a read fails.
  bool ReadAnswer(int reads) {
    AnswerBuffer();
    for (int i = 0; i < reads; ++i) {
      if (i > 0) Sleep(kToolAnswerReadPauseMs);
      if (!ReadPortToBuffer(port_, answer_, capacity_, length_)) {
        length_ = 0;
        return false;
      }
    }
    return true;
  }
  const BYTE* answer() const { return answer_.get(); }
  DWORD length() const { return length_; }

 private:
  MonitoredPort& port_;
  bool locked_ = false;
  bool opened_ = false;
  HeapBuffer<BYTE> answer_;
  DWORD capacity_ = 0;
  DWORD length_ = 0;
};

struct ToolBlock {
  HeapBuffer<BYTE> data;
  DWORD size = 0;

  bool StartsWith(const char* text, size_t length) const {
    return size >= length && std::memcmp(data.get(), text, length) == 0;
  }
};

// The block of `value` from the node's status manager: the size query, then
// the read. False when the node, the value or its bytes are missing.
bool FetchBlock(MonitoredPort& port, LPCWSTR printerName, const char* value, ToolBlock& block) {
  PortSection section(port);
  PrinterNode* node = ToolNode(port, printerName);
  if (!node) return false;
  DWORD needed = 0;
  const LONG asked = node->getPrinterStatusA(node->manager, value, nullptr, 0, &needed);
  if ((asked != 0 && asked != kManagerNoSuchValue && asked != kManagerTooSmall) || needed == 0) return false;
  block.data.reset(static_cast<BYTE*>(HeapZeroAlloc(needed)));
  if (!block.data) return false;
  DWORD got = needed;
  if (node->getPrinterStatusA(node->manager, value, block.data.get(), needed, &got) != 0) return false;
  block.size = std::min(got, needed);
  return block.size > 0;
}

// Steps 1 to 3 of every command but the end of a session: true when the
// printer has a node with a get-value entry on a bidirectional port.
bool FindToolPrinter(MonitoredPort& port, LPCWSTR printerName) {
  port.tool.replyAwaited = FALSE;
  if (!printerName || !*printerName || !port.status.table) return false;
  SyncPrinterNodes(port);
  BindStatusManager(port);
  if (!(port.endpoint.kind & kKindBidi)) return false;
  PortSection section(port);
  return ToolNode(port, printerName) != nullptr;
}

// The device ID polled again, then PrinterStatus and the node's model
// tested; the caller holds the port lock.
LONG CheckDevice(MonitoredPort& port, LPCWSTR printerName) {
  PollDeviceId(port);
  PortSection section(port);
  DWORD words[3];
  if (!GetPrinterStatus(port, words)) return kToolNoSuchPrinter;
  if (words[1] & kPrinterStatusSilent) return kToolDeviceSilent;
  const PrinterNode* node = ToolNode(port, printerName);
  if (!node) return kToolNoSuchPrinter;
  if (!MasksShareBit(node->modelMask, port.device.modelMask)) return kToolOtherModel;
  if (words[2] & kPrinterStatusJobBit) return kToolBusy;
  return kToolDone;
}

// Writes the block through the port monitor; output left pending is flushed
// until it is gone. False when nothing was taken, or when a flush took
// nothing (the pending output is then dropped).
bool WriteBlock(MonitoredPort& port, const ToolBlock& block) {
  DWORD written = 0;
  if (!WritePendingAware(port, block.data.get(), block.size, &written, false)) return false;
  if (written == 0 && port.job.output.length == 0) return false;
  while (port.job.output.length) {
    const DWORD before = port.job.output.length;
    DWORD more = 0;
    WritePendingAware(port, nullptr, 0, &more, false);
    if (port.job.output.length == before) {
      port.job.output.bytes.reset();
      port.job.output.length = 0;
      return false;
    }
  }
  return true;
}

// Sets `name` at the node's status manager directly (a node whose
// publishing is off is asked too: the tool waits for it). The entry's
// result; -1 without a manager or set-value entry. The caller holds the
// per-port critical section.
LONG SetToolValue(PrinterNode& node, const char* name, const void* data, DWORD size) {
  if (!node.manager || !node.updatePrinterStatus) return -1;
  return node.updatePrinterStatus(node.manager, name, static_cast<const BYTE*>(data), size);
}

// Stores the outcome: with `setAnswer` "TKValue" := the answer and a NUL,
// then the document closed, "RWResult" := `code`, the lock released. The
// code, or when it is 0 the result of setting "TKValue".
LONG Report(MonitoredPort& port, LPCWSTR printerName, ToolExchange& x, LONG code, bool setAnswer) {
  LONG answerResult = 0;
  if (setAnswer) {
    HeapBuffer<BYTE> value(static_cast<BYTE*>(HeapZeroAlloc(x.length() + 1)));
    PortSection section(port);
    PrinterNode* node = ToolNode(port, printerName);
    if (node && node->manager && node->updatePrinterStatus) {
      if (value) {
        if (x.length()) std::memcpy(value.get(), x.answer(), x.length());
        answerResult = SetToolValue(*node, kToolAnswerValue, value.get(), x.length() + 1);
      } else {
        answerResult = -1;
      }
    }
  }
  x.CloseDocument();
  {
    PortSection section(port);
    if (PrinterNode* node = ToolNode(port, printerName); node && node->manager && node->updatePrinterStatus)
      SetToolValue(*node, kToolResultValue, &code, sizeof code);
  }
  x.ReleaseLock();
  return code != kToolDone ? code : answerResult;
}

// The port's address for the raw printing port; null when it has none.
HeapText ToolHost(MonitoredPort& port) { return ReadPortAddress(port.endpoint.name); }

LONG SendOverTcp(MonitoredPort& port, const ToolBlock& block, bool answerWanted, ToolExchange& x) {
  HeapText host = ToolHost(port);
  if (!host) return kToolIoFailed;
  if (answerWanted) {
    char* reply = x.AnswerBuffer();
    if (!reply) return kToolIoFailed;
    DWORD total = 0;
    TcpExchange(host.get(), block.data.get(), block.size, reply, kToolAnswerSize, &total, port.endpoint.services.raw);
    x.SetAnswerLength(total);
    // A device that answered nothing failed the exchange, whether it kept
    // the connection until the receive time-out or closed it.
    return x.length() ? kToolDone : kToolIoFailed;
  }
  TcpPrinterClient* client = nullptr;
  const bool sent =
      TcpOpen(&client, host.get(), TRUE, port.endpoint.services.raw) && TcpSendOn(client, block.data.get(), block.size);
  TcpClose(client);
  return sent ? kToolDone : kToolIoFailed;
}

LONG RunCommand(MonitoredPort& port, LPCWSTR printerName, bool answerWanted, ToolExchange& x) {
  ToolBlock block;
  if (!FetchBlock(port, printerName, answerWanted ? kToolAnswerValue : kToolBlockNoAnswerValue, block))
    return kToolNoSuchPrinter;
  if (JobsAtPort(port) || port.tool.open) return kToolNoSuchPrinter;
  if (!x.Lock()) return kToolBusy;
  if (JobsAtPort(port) || port.tool.open) return kToolBusy;
  if (const LONG device = CheckDevice(port, printerName); device != kToolDone) return device;
  if (IsTcp(port)) return SendOverTcp(port, block, answerWanted, x);
  if (!x.OpenDocument()) return kToolNoSuchPrinter;
  DrainBackChannel(false, port);
  port.tool.replyAwaited = TRUE;
  if (!WriteBlock(port, block)) return kToolIoFailed;
  if (answerWanted && !x.ReadAnswer(kToolAnswerReads)) return kToolIoFailed;
  return kToolDone;
}

LONG StartSession(MonitoredPort& port, LPCWSTR printerName, bool keepAlive, ToolExchange& x) {
  if (JobsAtPort(port) || port.tool.open) return kToolBusy;
  if (!x.Lock()) return kToolBusy;
  if (JobsAtPort(port)) return kToolBusy;
  if (const LONG device = CheckDevice(port, printerName); device != kToolDone) return device;
  if (IsTcp(port)) {
    // A session left behind (its end never came) gives way to the new one.
    TcpClose(port.tool.client);
    port.tool.client = nullptr;
    HeapText host = ToolHost(port);
    if (!host) return kToolIoFailed;
    TcpPrinterClient* client = nullptr;
    if (!TcpOpen(&client, host.get(), keepAlive ? TRUE : FALSE, port.endpoint.services.raw)) {
      TcpClose(client);
      return kToolIoFailed;
    }
    port.tool.client = client;
    return kToolDone;
  }
  return DrainBackChannel(false, port) ? kToolDone : kToolIoFailed;
}

LONG ReadSession(MonitoredPort& port, LPCWSTR printerName, ToolExchange& x) {
  ToolBlock block;
  if (!FetchBlock(port, printerName, kToolSessionValue, block)) return kToolNoSuchPrinter;
  if (JobsAtPort(port)) return kToolBusy;
  if (!x.Lock()) return kToolBusy;
  if (JobsAtPort(port)) return kToolBusy;
  if (const LONG device = CheckDevice(port, printerName); device != kToolDone) return device;
  const bool getResponse = block.StartsWith(kToolGetResponse, kGetResponseLength);
  if (IsTcp(port)) {
    if (!getResponse) return TcpSendOn(port.tool.client, block.data.get(), block.size) ? kToolDone : kToolIoFailed;
    char* reply = x.AnswerBuffer();
    if (!reply) return kToolIoFailed;
    DWORD total = 0;
    TcpReceiveOn(port.tool.client, reply, kToolAnswerSize, &total);
    x.SetAnswerLength(total);
    return x.length() ? kToolDone : kToolIoFailed;
  }
  if (!x.OpenDocument()) return kToolIoFailed;
  if (getResponse) return x.ReadAnswer(1) ? kToolDone : kToolIoFailed;
  DrainBackChannel(false, port);
  port.tool.replyAwaited = TRUE;
  return WriteBlock(port, block) ? kToolDone : kToolIoFailed;
}

}  // namespace

LONG RunTrovekitCommand(LPCWSTR printerName, MonitoredPort& port, bool answerWanted, LONG preset) {
  if (!FindToolPrinter(port, printerName)) return kToolNoSuchPrinter;
  ToolExchange x(port);
  const LONG code = preset != kNoPresetResult ? preset : RunCommand(port, printerName, answerWanted, x);
  return Report(port, printerName, x, code, answerWanted);
}

LONG StartTrovekitSession(LPCWSTR printerName, MonitoredPort& port, LONG preset, bool keepAlive) {
  if (!FindToolPrinter(port, printerName)) return kToolNoSuchPrinter;
  ToolExchange x(port);
  const LONG code = preset != kNoPresetResult ? preset : StartSession(port, printerName, keepAlive, x);
  return Report(port, printerName, x, code, false);
}

LONG ReadTrovekitSession(LPCWSTR printerName, MonitoredPort& port, LONG preset) {
  if (!FindToolPrinter(port, printerName)) return kToolNoSuchPrinter;
  ToolExchange x(port);
  const LONG code = preset != kNoPresetResult ? preset : ReadSession(port, printerName, x);
  return Report(port, printerName, x, code, true);
}

LONG EndTrovekitSession(LPCWSTR printerName, MonitoredPort& port) {
  // The session is the port's: it ends whoever asks, under the port lock
  // that its reads and sends hold.
  if (port.tool.client && AcquirePortLock(port, kPortLockWaitMs)) {
    TcpClose(port.tool.client);
    port.tool.client = nullptr;
    ReleasePortLock(port);
  }
  if (!printerName || !*printerName) return kToolNoSuchPrinter;
  PortSection section(port);
  PrinterNode* node = ToolNode(port, printerName);
  if (!node) return kToolNoSuchPrinter;
  const LONG done = kToolDone;
  SendValueToNode(*node, kToolResultValue, reinterpret_cast<const BYTE*>(&done), sizeof done);
  return kToolDone;
}

}  // namespace jobmon
