/*
 * Turns log calls into text lines and sends them to appenders for standard output or a file.
 * LogManager creates and owns loggers and appenders and hands out raw pointers; a logger it makes
 * is registered with the root logger "All", which passes its settings and appenders on. LogV drops
 * levels outside the mask, FormatLine builds the line, masks registered secrets and cuts it, and
 * the appenders write it. Locks are taken from manager to root to logger to appender, and new code
 * must keep that order. Null loggers and appenders stand in after many failures, so callers can go
 * on logging.
 */
#include "devquery/log/logger.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>

#include "compat/codepage.h"
#include "compat/fileapi.h"
#include "compat/handle_table.h"
#include "compat/timeapi.h"
#include "devquery/pmc_status.h"

namespace {

constexpr char kNullMessage[] = "(client was about to output null message...)";

bool Is(const char* guid, const char* iid) { return std::strcmp(guid, iid) == 0; }

// A path in the ANSI code page as wide text; empty when it does not convert.
std::u16string WidePath(const char* path) {
  // The length -1 makes the count include the NUL: 1 means an empty path and 0 a failed
  // conversion, and both give an empty result.
  const int n = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
  if (n <= 1) return {};
  std::u16string wide(static_cast<size_t>(n), u'\0');
  if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), n) != n) return {};
  wide.pop_back();  // the NUL
  return wide;
}

// Opens the log file for writing, shared with readers.
HANDLE OpenLogFile(const std::u16string& path, DWORD disposition) {
  return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

LONG Answer(void** out, void* object) {
  *out = object;
  return object ? PMC_OK : PMC_E_NO_INTERFACE;
}


// ------------------------------------------------------------- secrets

struct Secrets {
  std::mutex mutex;
  std::map<std::string, int> counts;
};

Secrets& TheSecrets() {
  static Secrets* secrets = new Secrets;  // used by loggers until the very end
  return *secrets;
}

// Longer secrets are replaced first. With "abc" and "abcdef" registered, starting with the shorter
// would turn "abcdef" into "***def" and leave a piece of the longer one readable.
void MaskSecrets(std::string& line) {
  Secrets& s = TheSecrets();
  std::lock_guard<std::mutex> g(s.mutex);
  if (s.counts.empty()) return;
  std::vector<const std::string*> bySize;
  for (const auto& [secret, count] : s.counts) bySize.push_back(&secret);
  std::sort(bySize.begin(), bySize.end(), [](const auto* a, const auto* b) { return a->size() > b->size(); });
  for (const std::string* secret : bySize) {
    // The search goes on after the three asterisks; a secret such as "*" would otherwise be found
    // in its own replacement without end.
    for (size_t at = line.find(*secret); at != std::string::npos; at = line.find(*secret, at + 3))
      line.replace(at, secret->size(), "***");
  }
}

// ------------------------------------------------------------ appenders

class NullLogAppender final : public LogAppender {
 public:
  explicit NullLogAppender(const char* kind) : kind_(kind) {}
  LONG Query(const char* guid, void** out) override {
    if (!guid || !out) return PMC_E_ARGUMENT;
    return Answer(out, Is(guid, kLogIidComponent) || Is(guid, kLogIidAppender) ? this : nullptr);
  }
  LONG QueryInterface(const char* guid, void** out) override { return Query(guid, out); }
  LONG Unsupported() override { return PMC_E_NOT_APPLICABLE; }
  void Release() override {}  // owned by its factory
  const char* Kind() override { return kind_; }
  const char* Name() override { return kind_; }
  LONG Write(const char*) override { return PMC_OK; }

 private:
  const char* kind_;
};

class StdoutLogAppender final : public LogAppender {
 public:
  explicit StdoutLogAppender(const char* name) : name_(name) {}
  LONG Query(const char* guid, void** out) override {
    if (!guid || !out) return PMC_E_ARGUMENT;
    return Answer(out, Is(guid, kLogIidComponent) || Is(guid, kLogIidAppender) ? this : nullptr);
  }
  LONG QueryInterface(const char* guid, void** out) override { return Query(guid, out); }
  LONG Unsupported() override { return PMC_E_NOT_APPLICABLE; }
  // Deletes the object, so no logger may still hold it; the manager clears the loggers' lists
  // before calling this.
  void Release() override { delete this; }
  const char* Kind() override { return "stdout"; }
  const char* Name() override { return name_.Text(); }
  LONG Write(const char* line) override {
    if (!line) return PMC_E_ARGUMENT;
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return PMC_OK;
  }

 private:
  CPmcStringBuffer name_;
};

class StdoutFactory final : public LogAppenderFactory {
 public:
  const char* Kind() override { return "stdout"; }
  LogAppender* Create(const char* name, LogPropertySet*) override {
    if (!name) return &null_;
    return new (std::nothrow) StdoutLogAppender(name);
  }
  LogAppender* NullAppender() override { return &null_; }

 private:
  NullLogAppender null_{"null_standard"};
};

class FileFactory final : public LogAppenderFactory {
 public:
  const char* Kind() override { return "file"; }
  // The file path comes from the property "ExtentionName" (so spelled);
  // without properties the path stays empty and the file never opens.
  LogAppender* Create(const char* name, LogPropertySet* properties) override {
    if (!name) return &null_;
    auto* appender = new (std::nothrow) LogFileAppender(name);
    if (!appender || !properties) return appender;
    const char* path = properties->Property("ExtentionName");
    if (!path || appender->SetFilePath(path) != PMC_OK) {
      appender->Release();
      return &null_;
    }
    return appender;
  }
  LogAppender* NullAppender() override { return &null_; }

 private:
  NullLogAppender null_{"null_file"};
};

// ------------------------------------------------------------ null logger

class NullSessionLogger final : public Logger {
 public:
  // Answers success to settings and log calls and keeps nothing, so code given this logger after
  // an error runs on unchanged.
  NullSessionLogger() : Logger("null_session") {}
  LONG AddAppender(LogAppender*) override { return PMC_OK; }
  LONG SetLevelMask(ULONG) override { return PMC_OK; }
  ULONG LevelMask() override { return 0; }
  LONG SetIndent(ULONG) override { return PMC_OK; }
  ULONG Indent() override { return 0; }
  LONG SetLineFlags(ULONG) override { return PMC_OK; }
  ULONG LineFlags() override { return 0; }
  LONG SetNumberBase(ULONG) override { return PMC_OK; }
  ULONG NumberBase() override { return 10; }
  LONG LogV(ULONG, const char*, va_list) override { return PMC_OK; }
  void Reset() override {}
};

}  // namespace

// ------------------------------------------------------- file appender

LogFileAppender::LogFileAppender(const char* name) : name_(name) {}

LogFileAppender::~LogFileAppender() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

LONG LogFileAppender::Query(const char* guid, void** out) {
  if (!guid || !out) return PMC_E_ARGUMENT;
  if (Is(guid, kLogIidFileAppender)) return Answer(out, this);
  return Answer(out, Is(guid, kLogIidComponent) || Is(guid, kLogIidAppender) ? this : nullptr);
}
LONG LogFileAppender::QueryInterface(const char* guid, void** out) { return Query(guid, out); }
LONG LogFileAppender::Unsupported() { return PMC_E_NOT_APPLICABLE; }
void LogFileAppender::Release() { delete this; }
const char* LogFileAppender::Kind() { return "file"; }
const char* LogFileAppender::Name() { return name_.Text(); }

void LogFileAppender::SetMaxSize(uint64_t bytes) {
  std::lock_guard<std::mutex> g(mutex_);
  maxSize_ = bytes;
}

// Closing the old file here makes the next Write open the new path and measure its size afresh. An
// empty path is accepted and leaves the appender without a file.
LONG LogFileAppender::SetFilePath(const char* path) {
  if (!path) return PMC_E_ARGUMENT;
  std::lock_guard<std::mutex> g(mutex_);
  if (file_ != INVALID_HANDLE_VALUE) {
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }
  return path_.Assign(path) || !*path ? PMC_OK : PMC_E_MEMORY;
}

LONG LogFileAppender::Write(const char* line) {
  if (!line) return PMC_E_ARGUMENT;
  std::lock_guard<std::mutex> g(mutex_);
  const std::u16string path = WidePath(path_.Text());
  // The file is opened by the first Write, not by SetFilePath, so an appender that logs nothing
  // creates no file. A failed open is tried again on the next call.
  if (file_ == INVALID_HANDLE_VALUE) {
    if (path.empty()) return PMC_E_FILE;
    file_ = OpenLogFile(path, OPEN_ALWAYS);
    if (file_ == INVALID_HANDLE_VALUE) return PMC_E_FILE;
    DWORD high = 0;
    const DWORD low = GetFileSize(file_, &high);
    // 0xFFFFFFFF can be a real low half, so only GetLastError tells it from a failure. With high 1
    // and low 5 the size is 4294967301.
    size_ = low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR ? 0 : (uint64_t{high} << 32) | low;
    LONG endHigh = 0;
    // OPEN_ALWAYS leaves the position at the start; without this move new lines would overwrite
    // old ones.
    SetFilePointer(file_, 0, &endHigh, FILE_END);
  }
  const size_t length = std::strlen(line);
  // The two extra bytes are the line end. A line larger than the whole limit is refused before any
  // rotation, since even an empty file could not hold it.
  const uint64_t cost = length + 2;
  if (cost > maxSize_) return PMC_E_OUT_OF_RANGE;
  // Filling the limit exactly is allowed: with maxSize_ 100 and size_ 93, a 5-character line costs
  // 7 and fits; at size_ 94 it causes a rotation.
  if (size_ + cost > maxSize_) {
    // Closed first because the handle was opened without delete sharing, which would make the
    // rename fail. The single backup replaces the previous one.
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    const std::u16string backup = path + u".bak";
    MoveFileExW(path.c_str(), backup.c_str(), MOVEFILE_REPLACE_EXISTING);
    file_ = OpenLogFile(path, CREATE_ALWAYS);
    if (file_ == INVALID_HANDLE_VALUE) return PMC_E_FILE;
    size_ = 0;
  }
  std::string text(line, length);
  text += "\r\n";
  DWORD written = 0;
  if (!WriteFile(file_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written != text.size())
    return PMC_E_FILE;
  size_ += cost;
  return PMC_OK;
}

// ----------------------------------------------------------------- logger

Logger::Logger(const char* name) : name_(name) {}
Logger::~Logger() = default;

LONG Logger::Query(const char* guid, void** out) {
  if (!guid || !out) return PMC_E_ARGUMENT;
  const bool known = Is(guid, kLogIidComponent) || Is(guid, kLogIidLogger) || Is(guid, kLogIidLoggerSettings) ||
                     Is(guid, kLogIidLoggerImpl);
  return Answer(out, known ? this : nullptr);
}
LONG Logger::QueryInterface(const char* guid, void** out) { return Query(guid, out); }
LONG Logger::Unsupported() { return PMC_E_NOT_APPLICABLE; }
void Logger::Release() {}  // loggers belong to their manager
const char* Logger::Name() { return name_.Text(); }

// Appenders are borrowed, not owned. One whose name is already in the list is skipped with
// success, so a repeated add does not double the output.
LONG Logger::AddAppender(LogAppender* appender) {
  if (!appender) return PMC_E_ARGUMENT;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  for (LogAppender* a : appenders_)
    if (std::strcmp(a->Name(), appender->Name()) == 0) return PMC_OK;
  appenders_.push_back(appender);
  return PMC_OK;
}

LONG Logger::SetLevelMask(ULONG mask) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  mask_ = mask;
  return PMC_OK;
}
ULONG Logger::LevelMask() {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  return mask_;
}

LONG Logger::SetIndent(ULONG count) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // Four blanks per step: count 3 gives 12. The product is taken in 64 bits so that a large count
  // cannot wrap before the cap.
  indent_ = count;
  // The prefix can never be longer than a line.
  const size_t blanks = std::min<uint64_t>(uint64_t{count} * 4, kLogLineMax);
  indentPrefix_.Clear();
  for (size_t i = 0; i < blanks; ++i) indentPrefix_.Append(' ');
  return PMC_OK;
}
ULONG Logger::Indent() {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  return indent_;
}

LONG Logger::SetLineFlags(ULONG flags) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  flags_ = flags;
  return PMC_OK;
}
ULONG Logger::LineFlags() {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  return flags_;
}

LONG Logger::SetNumberBase(ULONG base) {
  if (base != 10 && base != 16) return PMC_E_ARGUMENT;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  base_ = base;
  return PMC_OK;
}
ULONG Logger::NumberBase() {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  return base_;
}

LONG Logger::Unsupported2() { return PMC_E_NO_SUCH_LOGGER; }

LONG Logger::Log(ULONG level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const LONG rc = LogV(level, format, args);
  va_end(args);
  return rc;
}

// The lock is held through formatting and writing, so lines of one logger do not mix and its
// appender list stays fixed. A failing appender does not stop the rest; the last failure is the
// result.
LONG Logger::LogV(ULONG level, const char* format, va_list args) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  if ((level & mask_) == 0) return PMC_OK;
  const std::string line = FormatLine(level, format, args);
  LONG result = PMC_OK;
  for (LogAppender* a : appenders_)
    if (LONG rc = a->Write(line.c_str()); rc != PMC_OK) result = rc;
  return result;
}

// Fields have set widths, and blanks replace a disabled one, so columns line up: 23 for the time,
// 10 for each id with its separator, 20 for the name and 7 for a listed level. With ids of up to 8
// digits, the message starts after 70 characters plus the indent.
std::string Logger::FormatLine(ULONG level, const char* format, va_list args) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  char field[64];
  std::string line;
  if (flags_ & LOG_LINE_TIME) {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    std::snprintf(field, sizeof field, "%04d/%02d/%02d %02d:%02d:%02d:%03d", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond, t.wMilliseconds);
    line += field;
  } else {
    line.append(23, ' ');
  }
  for (ULONG flag : {LOG_LINE_PROCESS, LOG_LINE_THREAD}) {
    line += ", ";
    if (flags_ & flag) {
      const DWORD id = flag == LOG_LINE_PROCESS ? GetCurrentProcessId() : GetCurrentThreadId();
      // Id 4660 prints as 00001234 in base 16 and right-aligned in 8 columns in base 10.
      std::snprintf(field, sizeof field, base_ == 16 ? "%08X" : "%8d", static_cast<int>(id));
      line += field;
    } else {
      line.append(8, ' ');
    }
  }
  std::snprintf(field, sizeof field, ", %-16.16s, ", name_.Text());
  line += field;
  switch (level) {
    case LOG_ERROR: line += "Error, "; break;
    case LOG_WARN: line += "Warn , "; break;
    case LOG_INFO: line += "Info , "; break;
    case LOG_DEBUG: line += "Debug, "; break;
    case LOG_TRACE: line += "Trace, "; break;
    case LOG_ALL: line += "All  , "; break;
    default: break;
  }
  line += indentPrefix_.Text();
  if (!format) {
    line += kNullMessage;
  } else {
    va_list copy;
    // Measuring uses up an argument list, so the first pass works on a copy and the second on
    // args. The buffer has one more byte for the NUL, which resize then drops. An empty or failed
    // format adds nothing after the prefix.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n > 0) {
      std::string message(static_cast<size_t>(n) + 1, '\0');
      std::vsnprintf(message.data(), message.size(), format, args);
      message.resize(static_cast<size_t>(n));
      line += message;
    }
  }
  // Secrets go before the cut, so that no part of one survives it.
  MaskSecrets(line);
  if (line.size() > kLogLineMax) line.resize(kLogLineMax);
  return line;
}

// Mask 0 silences the logger until a new level mask is set. The appender list is only cleared, not
// released, as the appenders belong to the manager.
void Logger::Reset() {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  mask_ = 0;
  indent_ = 0;
  indentPrefix_.Clear();
  flags_ = LOG_LINE_TIME | LOG_LINE_PROCESS | LOG_LINE_THREAD;
  base_ = 10;
  appenders_.clear();
}

// ------------------------------------------------------------ root logger

LogRootLogger::LogRootLogger() : Logger("All") {}

LONG LogRootLogger::Query(const char* guid, void** out) {
  if (guid && out && Is(guid, kLogIidRootLogger)) return Answer(out, this);
  return Logger::Query(guid, out);
}

// The recursive mutex lets the base method lock again. An appender whose name the root already has
// still goes to the registered loggers, each of which checks its own list.
LONG LogRootLogger::AddAppender(LogAppender* appender) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  if (LONG rc = Logger::AddAppender(appender); rc != PMC_OK) return rc;
  for (Logger* l : registered_) l->AddAppender(appender);
  return PMC_OK;
}

LONG LogRootLogger::SetLevelMask(ULONG mask) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Logger::SetLevelMask(mask);
  for (Logger* l : registered_) l->SetLevelMask(mask);
  return PMC_OK;
}

LONG LogRootLogger::SetIndent(ULONG count) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Logger::SetIndent(count);
  for (Logger* l : registered_) l->SetIndent(count);
  return PMC_OK;
}

LONG LogRootLogger::SetLineFlags(ULONG flags) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Logger::SetLineFlags(flags);
  for (Logger* l : registered_) l->SetLineFlags(flags);
  return PMC_OK;
}

LONG LogRootLogger::SetNumberBase(ULONG base) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  if (LONG rc = Logger::SetNumberBase(base); rc != PMC_OK) return rc;
  for (Logger* l : registered_) l->SetNumberBase(base);
  return PMC_OK;
}

// Clears the root's own settings only; registered_ stays, so later settings still reach the
// loggers.
void LogRootLogger::Reset() {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Logger::Reset();
}

// A new logger takes over the root's present settings and appenders; later changes reach it
// through the root's setters. The pointer is not owned, so a logger must be unregistered before it
// is deleted while the root is still in use.
LONG LogRootLogger::Register(Logger* logger) {
  if (!logger) return PMC_E_ARGUMENT;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  if (std::find(registered_.begin(), registered_.end(), logger) != registered_.end()) return PMC_OK;
  registered_.push_back(logger);
  logger->SetLevelMask(mask_);
  logger->SetIndent(indent_);
  logger->SetLineFlags(flags_);
  logger->SetNumberBase(base_);
  for (LogAppender* a : appenders_) logger->AddAppender(a);
  return PMC_OK;
}

void LogRootLogger::Unregister(Logger* logger) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  std::erase(registered_, logger);
}

// ---------------------------------------------------------------- manager

LogManager::LogManager() : nullLogger_(std::make_unique<NullSessionLogger>()) {
  factories_.push_back(std::make_unique<StdoutFactory>());
  factories_.push_back(std::make_unique<FileFactory>());
}

LogManager::~LogManager() {
  // Loggers let go of their appenders before these are deleted, so none is left with a dangling
  // pointer.
  for (auto& l : loggers_) l->Reset();
  root_.Reset();
  for (LogAppender* a : appenders_) a->Release();
}

// Finds or creates a logger. The root answers to its own name, and for a logger that exists
// already the given appender is ignored. On failure the null logger is returned with the error in
// code, which may be null.
Logger* LogManager::GetLogger(const char* name, LogAppender* appender, LONG* code) {
  auto answer = [code](Logger* l, LONG rc) {
    if (code) *code = rc;
    return l;
  };
  if (!name) return answer(NullLogger(), PMC_E_ARGUMENT);
  std::lock_guard<std::recursive_mutex> g(mutex_);
  if (std::strcmp(name, root_.Name()) == 0) return answer(&root_, PMC_OK);
  for (auto& l : loggers_)
    if (std::strcmp(l->Name(), name) == 0) return answer(l.get(), PMC_OK);
  std::unique_ptr<Logger> logger(new (std::nothrow) Logger(name));
  // The name is copied by the constructor, which returns no status; a name that reads back
  // different shows that the copy failed.
  if (!logger || std::strcmp(logger->Name(), name) != 0) return answer(NullLogger(), PMC_E_MEMORY);
  if (LONG rc = root_.Register(logger.get()); rc != PMC_OK) return answer(NullLogger(), rc);
  if (appender) {
    if (LONG rc = logger->AddAppender(appender); rc != PMC_OK) {
      // The root must forget the logger before the unique_ptr deletes it on return.
      root_.Unregister(logger.get());
      return answer(NullLogger(), rc);
    }
  }
  loggers_.push_back(std::move(logger));
  return answer(loggers_.back().get(), PMC_OK);
}

Logger* LogManager::FindLogger(const char* name, LONG* code) {
  auto answer = [code](Logger* l, LONG rc) {
    if (code) *code = rc;
    return l;
  };
  if (!name) return answer(NullLogger(), PMC_E_ARGUMENT);
  std::lock_guard<std::recursive_mutex> g(mutex_);
  if (std::strcmp(name, root_.Name()) == 0) return answer(&root_, PMC_OK);
  for (auto& l : loggers_)
    if (std::strcmp(l->Name(), name) == 0) return answer(l.get(), PMC_OK);
  // Unlike GetLogger, an unknown name gives null here, not the null logger, and creates nothing.
  return answer(nullptr, PMC_E_NO_SUCH_LOGGER);
}

Logger* LogManager::GetLogger(const char* name, LONG* code) { return GetLogger(name, nullptr, code); }

void LogManager::Release() {}

LogAppenderFactory* LogManager::Factory(const char* kind) {
  for (auto& f : factories_)
    if (std::strcmp(f->Kind(), kind) == 0) return f.get();
  return nullptr;
}

LogAppender* LogManager::NullAppenderOf(const char* kind) {
  LogAppenderFactory* f = Factory(kind);
  return f ? f->NullAppender() : nullptr;
}

// Names are unique across kinds: asking for kind "file" with a name held by a stdout appender
// gives the null file appender. An unknown kind gives null.
LogAppender* LogManager::GetAppender(const char* kind, const char* name) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  if (!kind || !name) return NullAppenderOf(kind ? kind : "stdout");
  for (LogAppender* a : appenders_) {
    if (std::strcmp(a->Name(), name) != 0) continue;
    return std::strcmp(a->Kind(), kind) == 0 ? a : NullAppenderOf(kind);
  }
  LogAppenderFactory* f = Factory(kind);
  if (!f) return nullptr;
  LogAppender* a = f->Create(name, nullptr);
  if (!a) return f->NullAppender();
  if (a != f->NullAppender()) appenders_.push_back(a);
  return a;
}

LogAppender* LogManager::FindAppender(const char* name) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  if (name) {
    for (LogAppender* a : appenders_)
      if (std::strcmp(a->Name(), name) == 0) return a;
  }
  return NullAppenderOf("stdout");
}

LONG LogManager::AddAppenderFactory(LogAppenderFactory* factory) {
  if (!factory) return PMC_E_ARGUMENT;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // The manager takes ownership. Factory() returns the first match, so a later factory of an
  // existing kind is not reached.
  factories_.emplace_back(factory);
  return PMC_OK;
}

// Loggers survive with their settings back at the start, so pointers to them stay valid; pointers
// to released appenders do not. The loggers' lists are cleared before the appenders are released.
void LogManager::Reset() {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  for (auto& l : loggers_) l->Reset();
  root_.Reset();
  for (LogAppender* a : appenders_) a->Release();
  appenders_.clear();
}

LogManager* GetLogManager() {
  static LogManager manager;
  return &manager;
}

void LogRegisterSecret(const char* secret) {
  // An empty secret would match at each position of a line, so it is not stored.
  if (!secret || !*secret) return;
  Secrets& s = TheSecrets();
  std::lock_guard<std::mutex> g(s.mutex);
  // A new entry starts at 0, so the first registration makes it 1; a secret registered twice stays
  // masked until it is unregistered twice.
  ++s.counts[secret];
}

void LogUnregisterSecret(const char* secret) {
  if (!secret || !*secret) return;
  Secrets& s = TheSecrets();
  std::lock_guard<std::mutex> g(s.mutex);
  auto it = s.counts.find(secret);
  if (it != s.counts.end() && --it->second <= 0) s.counts.erase(it);
}
