// LoggerHandle: a process-wide link to one named logger of the log manager,
// made on first use; TraceScope: a local object that writes the enter and
// exit lines of a function at Trace level.
#pragma once

#include <atomic>
#include <mutex>

#include "devquery/log/logger.h"
#include "devquery/pmc_string_buffer.h"

class LoggerHandle {
 public:
  explicit LoggerHandle(const char* name);
  LoggerHandle(const LoggerHandle&) = delete;
  LoggerHandle& operator=(const LoggerHandle&) = delete;

  // The logger of the handle's name, asked of the log manager on the first
  // call (double-checked under the handle's lock). Never null: a manager
  // failure gives its null logger. The manager owns the logger.
  Logger* get();

 private:
  std::atomic<Logger*> logger_{nullptr};
  CPmcStringBuffer name_;
  std::mutex lock_;
};

// The "socket" logger (addresses and sockets) and the "snmp" logger
// (codec and sessions).
LoggerHandle& SocketLogger();
LoggerHandle& SnmpLogger();

class TraceScope {
 public:
  // Writes "[<function>] enter." now and "[<function>] exit." when the scope
  // ends, both at level Trace.
  TraceScope(const char* function, LoggerHandle& logger);
  ~TraceScope();
  TraceScope(const TraceScope&) = delete;
  TraceScope& operator=(const TraceScope&) = delete;

 private:
  const char* function_;
  Logger* logger_;
};
