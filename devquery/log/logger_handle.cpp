/*
 * Links callers to named loggers lazily: SocketLogger and SnmpLogger return function-local static
 * handles, get() asks the manager once and caches the pointer, and TraceScope keeps that pointer
 * for both its lines.
 */
#include "devquery/log/logger_handle.h"

LoggerHandle::LoggerHandle(const char* name) : name_(name) {}

Logger* LoggerHandle::get() {
  if (Logger* logger = logger_.load(std::memory_order_acquire)) return logger;
  std::lock_guard<std::mutex> guard(lock_);
  // Looked at again under the lock, since another thread may have stored it meanwhile.
  Logger* logger = logger_.load(std::memory_order_relaxed);
  if (!logger) {
    LONG code = 0;
    logger = GetLogManager()->GetLogger(name_.Text(), &code);
    logger_.store(logger, std::memory_order_release);
  }
  return logger;
}

LoggerHandle& SocketLogger() {
  static LoggerHandle handle("socket");
  return handle;
}

LoggerHandle& SnmpLogger() {
  static LoggerHandle handle("snmp");
  return handle;
}

TraceScope::TraceScope(const char* function, LoggerHandle& logger) : function_(function), logger_(logger.get()) {
  logger_->Log(LOG_TRACE, "[%s] enter.", function_);
}

TraceScope::~TraceScope() { logger_->Log(LOG_TRACE, "[%s] exit.", function_); }
