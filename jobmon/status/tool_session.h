// The session of a status tool (jobmon/status/trovekit_commands.h): the
// TCP 9100 connection of a Standard TCP/IP port and the marks that keep the
// poll thread and "Refresh:" out of the tool's way.
//
// Locks: `client` is opened, used and closed by the tool's commands with
// the port lock held, and freed with the port. The two marks are atomic.
#pragma once

#include <atomic>

#include "compat/win_types.h"

namespace jobmon {

class TcpPrinterClient;

struct ToolSession {
  TcpPrinterClient* client = nullptr;
  std::atomic<BOOL> open{FALSE};          // from the session's start to its end
  std::atomic<BOOL> replyAwaited{FALSE};  // a tool's block was written and its reply is awaited
};

}  // namespace jobmon
