// devquery's logging component: a process-wide log manager hands out named
// loggers ("socket", "snmp"); a logger filters by its level mask, formats a
// line (time, process, thread, logger name, level) and passes it to its
// appenders (a file with rollover, standard output). Nothing switches a mask
// on in production: every logger keeps mask 0 and writes nothing.
//
// The objects answer their interfaces by GUID text (slot 0, Query): 0, -2
// for a null argument, -4 for an interface the object does not have.
//
// Secrets: community strings and pass phrases never reach a log. Code that
// holds one registers it with LogRegisterSecret for as long as it holds it;
// every occurrence in a line is written as "***".
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "compat/win_types.h"
#include "devquery/pmc_string_buffer.h"

// Interface GUID texts.
inline constexpr char kLogIidComponent[] = "da74598a-9178-43c9-86c6-cee9988f1b7f";
inline constexpr char kLogIidAppender[] = "13102460-7602-11d5-82f1-00e02941dfe1";
inline constexpr char kLogIidFileAppender[] = "2fb9f6c0-7602-11d5-82f1-00e02941dfe1";
inline constexpr char kLogIidLogger[] = "a1fc9560-6b6f-11d5-82ea-00e02941dfe1";
inline constexpr char kLogIidLoggerSettings[] = "5fe5b960-6b6f-11d5-82ea-00e02941dfe1";
inline constexpr char kLogIidLoggerImpl[] = "d638c730-6b6f-11d5-82ea-00e02941dfe1";
inline constexpr char kLogIidRootLogger[] = "34430190-6b77-11d5-82ea-00e02941dfe1";

// Levels, the bits of a mask.
constexpr ULONG LOG_ERROR = 1;
constexpr ULONG LOG_WARN = 2;
constexpr ULONG LOG_INFO = 4;
constexpr ULONG LOG_DEBUG = 8;
constexpr ULONG LOG_TRACE = 16;
constexpr ULONG LOG_ALL = 31;

// Line flags: which fields of the head are filled (else blanks).
constexpr ULONG LOG_LINE_TIME = 1;
constexpr ULONG LOG_LINE_PROCESS = 2;
constexpr ULONG LOG_LINE_THREAD = 4;

// The longest line, without its NUL.
constexpr size_t kLogLineMax = 1024;

// Common base of the component's objects.
class LogComponent {
 public:
  // 0, 1: writes the object's view of interface `guid` into *out.
  virtual LONG Query(const char* guid, void** out) = 0;
  virtual LONG QueryInterface(const char* guid, void** out) = 0;
  // 2: -5.
  virtual LONG Unsupported() = 0;
  // 3: destroys the object (objects the manager owns are released by it).
  virtual void Release() = 0;

 protected:
  ~LogComponent() = default;
};

class LogAppender : public LogComponent {
 public:
  // 4: "file", "stdout", "null_file" or "null_standard".
  virtual const char* Kind() = 0;
  // 5: the appender's name, unique in its manager.
  virtual const char* Name() = 0;
  // 6: writes one line; 0 or an error code.
  virtual LONG Write(const char* line) = 0;

 protected:
  ~LogAppender() = default;
};

// A log file, opened on the first write and kept open (others may read it
// meanwhile). A line costs its length plus 2: it is written with CR LF, as
// the platform's text mode does. A line that would pass the maximum size
// moves the file to its ".bak" name (replacing an older one) and starts a
// new file; a line larger than the maximum is refused with -7. The path is
// in the ANSI code page.
class LogFileAppender final : public LogAppender {
 public:
  static constexpr uint64_t kDefaultMaxSize = 4194304;

  explicit LogFileAppender(const char* name);
  ~LogFileAppender();
  LogFileAppender(const LogFileAppender&) = delete;
  LogFileAppender& operator=(const LogFileAppender&) = delete;

  LONG Query(const char* guid, void** out) override;
  LONG QueryInterface(const char* guid, void** out) override;
  LONG Unsupported() override;
  void Release() override;
  const char* Kind() override;
  const char* Name() override;
  // -10 when the file cannot be opened or written, -7 for a line larger
  // than the maximum size.
  LONG Write(const char* line) override;
  // 7, 8.
  virtual void SetMaxSize(uint64_t bytes);
  virtual LONG SetFilePath(const char* path);

 private:
  CPmcStringBuffer name_;
  CPmcStringBuffer path_;
  std::mutex mutex_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  uint64_t maxSize_ = kDefaultMaxSize;
  uint64_t size_ = 0;
};

// Properties handed to an appender factory.
class LogPropertySet {
 public:
  // The value of property `name`, null when it has none.
  virtual const char* Property(const char* name) = 0;

 protected:
  ~LogPropertySet() = default;
};

class LogAppenderFactory {
 public:
  virtual ~LogAppenderFactory() = default;
  virtual const char* Kind() = 0;
  // A new appender named `name`; null name: the null appender of the kind
  // (owned by the factory). Null when it cannot be made.
  virtual LogAppender* Create(const char* name, LogPropertySet* properties) = 0;
  // The factory's null appender.
  virtual LogAppender* NullAppender() = 0;
};

class LogRootLogger;

class Logger : public LogComponent {
 public:
  explicit Logger(const char* name);
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  LONG Query(const char* guid, void** out) override;
  LONG QueryInterface(const char* guid, void** out) override;
  LONG Unsupported() override;
  void Release() override;
  // 4.
  virtual const char* Name();
  // 5: adds an appender unless one of that name is there already.
  virtual LONG AddAppender(LogAppender* appender);
  // 6 .. 13.
  virtual LONG SetLevelMask(ULONG mask);
  virtual ULONG LevelMask();
  // The indent prefix is count times four blanks.
  virtual LONG SetIndent(ULONG count);
  virtual ULONG Indent();
  virtual LONG SetLineFlags(ULONG flags);
  virtual ULONG LineFlags();
  // Base of the process and thread numbers: 10 or 16 (else -2).
  virtual LONG SetNumberBase(ULONG base);
  virtual ULONG NumberBase();
  // 14: -6.
  virtual LONG Unsupported2();
  // 15, 16: writes a line when `level` has a bit in common with the mask;
  // the result is the last non-zero result of an appender, else 0.
  virtual LONG Log(ULONG level, const char* format, ...) KP_PRINTF_FORMAT(3, 4);
  virtual LONG LogV(ULONG level, const char* format, va_list args) KP_PRINTF_FORMAT(3, 0);
  // 17.
  virtual ~Logger();
  // 18: mask 0, indent 0, flags 7, base 10, appenders forgotten.
  virtual void Reset();

  // The line Log would write at `level`, without appenders (for tests and
  // the root).
  std::string FormatLine(ULONG level, const char* format, va_list args);

 protected:
  friend class LogRootLogger;
  CPmcStringBuffer name_;
  CPmcStringBuffer indentPrefix_;
  std::recursive_mutex mutex_;
  ULONG mask_ = 0;
  ULONG indent_ = 0;
  ULONG flags_ = LOG_LINE_TIME | LOG_LINE_PROCESS | LOG_LINE_THREAD;
  ULONG base_ = 10;
  std::vector<LogAppender*> appenders_;  // owned by the manager
};

// The logger named "All": its settings and appenders go to every
// registered logger, and a logger takes them when it registers.
class LogRootLogger final : public Logger {
 public:
  LogRootLogger();
  LONG Query(const char* guid, void** out) override;
  LONG AddAppender(LogAppender* appender) override;
  LONG SetLevelMask(ULONG mask) override;
  LONG SetIndent(ULONG count) override;
  LONG SetLineFlags(ULONG flags) override;
  LONG SetNumberBase(ULONG base) override;
  void Reset() override;
  LONG Register(Logger* logger);
  void Unregister(Logger* logger);

 private:
  std::vector<Logger*> registered_;
};

class LogManager {
 public:
  LogManager();
  virtual ~LogManager();
  LogManager(const LogManager&) = delete;
  LogManager& operator=(const LogManager&) = delete;

  // 0: the logger `name`, made (and given the root's settings and
  // `appender`) when unknown. A null name or a failure: the null logger
  // "null_session" with the code.
  virtual Logger* GetLogger(const char* name, LogAppender* appender, LONG* code);
  // 1: a registered logger; null name: the null logger with -2; unknown:
  // null with -6.
  virtual Logger* FindLogger(const char* name, LONG* code);
  // 2: GetLogger without an appender.
  virtual Logger* GetLogger(const char* name, LONG* code);
  // 3: nothing; the manager lives until the process ends.
  virtual void Release();
  // 4: the appender `name` of `kind` ("stdout", "file"), made when unknown.
  // A null kind or name, a name taken by another kind or a factory that
  // fails give the kind's null appender; an unknown kind gives null.
  virtual LogAppender* GetAppender(const char* kind, const char* name);
  // 5: the appender `name`, else the "null_standard" appender.
  virtual LogAppender* FindAppender(const char* name);
  // 6: adds a factory (the manager owns it).
  virtual LONG AddAppenderFactory(LogAppenderFactory* factory);
  // 7: every logger back to its first settings without appenders, every
  // appender released. Loggers stay valid: their users keep the pointers.
  virtual void Reset();

  LogRootLogger* Root() { return &root_; }
  Logger* NullLogger() { return nullLogger_.get(); }

 private:
  LogAppender* NullAppenderOf(const char* kind);
  LogAppenderFactory* Factory(const char* kind);

  std::recursive_mutex mutex_;
  LogRootLogger root_;
  std::unique_ptr<Logger> nullLogger_;
  std::vector<std::unique_ptr<Logger>> loggers_;
  std::vector<LogAppender*> appenders_;  // released by the manager
  std::vector<std::unique_ptr<LogAppenderFactory>> factories_;
};

// The process's manager, made on first use.
LogManager* GetLogManager();

// Secrets that never reach a log line; registrations are counted.
void LogRegisterSecret(const char* secret);
void LogUnregisterSecret(const char* secret);
