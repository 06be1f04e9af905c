/*
 * Keeps two independent logs, each with its own lock and process-wide state. The debug log is set
 * up lazily: asking for the switch word or building a CLog runs InitLocked, which reads the
 * configuration once and, for a non-zero word, opens a handle that stays open until CloseDebugLog.
 * CLog text gathers in its Sink and reaches that handle in sync. The trace log holds no handle:
 * WriteTraceLog filters and formats a line, and AppendTraceLine opens, extends and closes the file
 * for it. The configuration path has to be set before the first use of the debug log, or it is not
 * read.
 */
#include "framework/platform/debug_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "compat/windows.h"
#include "framework/platform/text_conv.h"

namespace Kppf {
namespace {

constexpr DWORD kProfileBufferChars = 261;
constexpr DWORD kTempPathChars = 259;
constexpr size_t kTraceLineLimit = 255;
// A sharing violation is followed by a 10 ms sleep on each of the five tries, so a file held
// throughout delays the caller by at least 50 ms.
constexpr int kTraceOpenAttempts = 5;
constexpr DWORD kTraceRetryMs = 10;
constexpr size_t kDumpNameWidth = 25;

// Everything the debug log keeps for the process, under one lock.
struct DebugLogState {
  std::mutex mutex;
  bool initialized = false;
  DWORD switches = 0;
  std::u16string configPath;
  std::u16string driveRoot;
  std::u16string folder;
  // The log file, opened for writing; every write goes to its end.
  HANDLE file = INVALID_HANDLE_VALUE;
  bool fileGood = false;  // the file is open and no write has failed
};

// The static is built on the first call, so the state is ready even for code that runs during
// static initialisation.
DebugLogState& State() {
  static DebugLogState state;
  return state;
}

// Callers hold the state's lock.
std::u16string DriveRootLocked(DebugLogState& s) {
  if (s.driveRoot.empty()) {
    WCHAR buffer[MAX_PATH + 1] = {};
    // On success the result is the length without the terminator; a result of MAX_PATH or more
    // means the buffer was too small. The root then stays empty and the next call tries again.
    const UINT n = GetWindowsDirectoryW(buffer, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
      const std::u16string dir(buffer, n);
      const size_t slash = dir.find(u'\\');
      // For "C:\Windows" the backslash is at index 2, so three characters, "C:\", are kept.
      if (slash != std::u16string::npos) s.driveRoot = dir.substr(0, slash + 1);
    }
  }
  return s.driveRoot;
}

std::u16string FolderLocked(DebugLogState& s) {
  if (!s.folder.empty()) return s.folder;
  const std::u16string path = DriveRootLocked(s) + u"DEBUG_LOG";
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // A plain file of this name has no directory bit; creating the folder then fails and the
  // uncached path is returned, so a later call looks again.
  const bool isDir = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (isDir || CreateDirectoryW(path.c_str(), nullptr)) {
    s.folder = path + u"\\";
    return s.folder;
  }
  return path;
}

// The caller holds the state's lock. The mutex is not recursive, so this may use the Locked
// helpers but not the public getters, which would lock it again.
void InitLocked(DebugLogState& s) {
  if (s.initialized) return;
  const std::u16string fallback = Utf8ToWide(std::to_string(s.switches));
  WCHAR buffer[kProfileBufferChars] = {};
  const DWORD n = GetPrivateProfileStringW(u"Log", u"Log", fallback.c_str(), buffer, kProfileBufferChars,
                                           s.configPath.c_str());
  // An empty value gives n == 0 and leaves the word as it was.
  if (n > 0) s.switches = static_cast<DWORD>(ParseIntAutoBase(WideToUtf8(std::u16string(buffer, n))));
  if (s.switches != 0) {
    if (s.file == INVALID_HANDLE_VALUE) {
      const std::u16string path = FolderLocked(s) + u"DEBUG_LOG.txt";
      // OPEN_ALWAYS keeps the text of an existing file. Opening does not move to the end;
      // Sink::sync does that before each write.
      s.file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
      s.fileGood = s.file != INVALID_HANDLE_VALUE;
    } else {
      s.fileGood = false;
    }
  }
  // Set even when the open failed, so the failure stands and is not retried until CloseDebugLog
  // resets the state.
  s.initialized = true;
}

// Separate from the debug log's lock, so a trace writer that sleeps in its retry loop does not
// hold up CLog.
std::mutex& TraceMutex() {
  static std::mutex mutex;
  return mutex;
}

struct TraceSettings {
  int32_t threshold = 0;
  std::u16string baseName;
};

TraceSettings& Trace() {
  static TraceSettings settings;
  return settings;
}

// The result may point into `scratch`, so it is valid only as long as the caller's array. The
// longest number, "-2147483648", needs 12 bytes with its terminator.
const char* LevelName(int32_t level, char (&scratch)[16]) {
  static const char* const kNames[] = {"NONE", "INFO", "NOTICE", "WARN", "ERROR", "ASSERT"};
  if (level >= 0 && level < 6) return kNames[level];
  std::snprintf(scratch, sizeof scratch, "%d", static_cast<int>(level));
  return scratch;
}

// Cuts `line` to `limit` bytes without splitting a UTF-8 sequence.
void CutUtf8(std::string& line, size_t limit) {
  if (line.size() <= limit) return;
  // line[end] is the first byte to be dropped. While it is a continuation byte the cut moves back,
  // ending on the lead byte, which is dropped too. With limit 255 and a two-byte character at 254
  // and 255, 254 bytes remain.
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
  line.resize(end);
}

}  // namespace

void SetDebugLogConfigPath(const std::u16string& path) {
  DebugLogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // An empty argument leaves the slot open for a later caller. A path stored after initialisation
  // has no effect on the word already read.
  if (s.configPath.empty()) s.configPath = path;
}

std::u16string GetDebugLogConfigPath() {
  DebugLogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.configPath;
}

void InitDebugLog() {
  DebugLogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  InitLocked(s);
}

DWORD GetDebugLogSwitches() {
  DebugLogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  InitLocked(s);
  return s.switches;
}

bool IsDebugLogOn(DWORD bits) { return (GetDebugLogSwitches() & bits) != 0; }

std::u16string GetWindowsDriveRoot() {
  DebugLogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return DriveRootLocked(s);
}

std::u16string GetDebugLogFolder() {
  DebugLogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return FolderLocked(s);
}

// A CLog that is still alive keeps its sink. Its next sync finds fileGood false and discards the
// text, unless the log has been initialised again by then. The trace settings are not touched.
void CloseDebugLog() {
  DebugLogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.file != INVALID_HANDLE_VALUE) CloseHandle(s.file);
  s.file = INVALID_HANDLE_VALUE;
  s.fileGood = false;
  s.initialized = false;
  s.switches = 0;
  s.configPath.clear();
  s.driveRoot.clear();
  s.folder.clear();
}

// The base is built without a buffer because sink_ does not exist yet at that point. fileGood is
// sampled once here, so a stream made while the log is off stays bad for its whole life.
CLog::CLog() : std::ostream(nullptr) {
  DebugLogState& s = State();
  bool good = false;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    InitLocked(s);
    good = s.fileGood;
  }
  if (good) {
    rdbuf(&sink_);  // also clears the state
  } else {
    setstate(std::ios::badbit);
  }
  setf(std::ios::left, std::ios::adjustfield);
}

CLog::~CLog() {
  if (rdbuf()) flush();
  // The ostream base outlives sink_, so the pointer is taken away before the member is destroyed.
  rdbuf(nullptr);
}

// Picks up text that a flush left behind; pending_ is still alive while this body runs.
CLog::Sink::~Sink() { sync(); }

// The sink sets up no put area, so single characters arrive here one by one. not_eof makes a call
// with eof, which carries no character, count as success.
CLog::Sink::int_type CLog::Sink::overflow(int_type c) {
  if (!traits_type::eq_int_type(c, traits_type::eof())) pending_.push_back(traits_type::to_char_type(c));
  return traits_type::not_eof(c);
}

std::streamsize CLog::Sink::xsputn(const char* s, std::streamsize n) {
  pending_.append(s, static_cast<size_t>(n));
  return n;
}

// Hands the whole pending text to one WriteFile under the lock, so text flushed as complete lines
// stays complete. It reports success even after a failed write; the failure is kept in fileGood,
// not in the stream.
int CLog::Sink::sync() {
  if (pending_.empty()) return 0;
  DebugLogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.fileGood) {
    const DWORD size = static_cast<DWORD>(pending_.size());
    DWORD written = 0;
    // The end is sought every time because the file is shared for writing and another process may
    // have extended it. A failed seek or a short write clears fileGood, and later syncs then skip
    // the file.
    s.fileGood = SetFilePointer(s.file, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER &&
                 WriteFile(s.file, pending_.data(), size, &written, nullptr) && written == size;
  }
  // Cleared after a failure as well, so dropped text neither piles up nor turns up later.
  pending_.clear();
  return 0;
}

void WriteDumpLine(std::ostream& log, const std::string& name, const std::string& value) {
  // The line is assembled first and written in one piece, which makes it a single sync on a CLog.
  // Padding is done by hand, so the stream's width and fill settings play no part: "dmCopies" gets
  // 17 spaces.
  std::string line = name;
  if (line.size() < kDumpNameWidth) line.append(kDumpNameWidth - line.size(), ' ');
  line += "=  ";
  line += value;
  line += '\n';
  log.write(line.data(), static_cast<std::streamsize>(line.size()));
  log.flush();
}

void SetTraceLogThreshold(int32_t threshold) {
  std::lock_guard<std::mutex> lock(TraceMutex());
  Trace().threshold = threshold;
}

int32_t GetTraceLogThreshold() {
  std::lock_guard<std::mutex> lock(TraceMutex());
  return Trace().threshold;
}

bool SetTraceLogBaseName(const std::u16string& baseName) {
  // These names could lead out of the temporary folder. An empty name is accepted and makes
  // AppendTraceLine write nothing.
  if (baseName.find_first_of(u"\\/:") != std::u16string::npos || baseName == u"." || baseName == u"..") return false;
  std::lock_guard<std::mutex> lock(TraceMutex());
  Trace().baseName = baseName;
  return true;
}

std::u16string GetTraceLogBaseName() {
  std::lock_guard<std::mutex> lock(TraceMutex());
  return Trace().baseName;
}

bool TraceFormat(const char* format, ...) {
  if (!format) return false;
  // The line the trace would show; the trace itself has no output.
  char line[260];
  va_list args;
  va_start(args, format);
  // vsnprintf returns the length the full text would have, without the terminator: 259 fits the
  // 260 bytes, 260 does not, and a negative value is a formatting error.
  const int written = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  return written >= 0 && static_cast<size_t>(written) < sizeof line;
}

int WriteTraceLog(int32_t level, const char* file, int line, const char* function, const char* format, ...) {
  if (!format) return -1;
  // The getter releases the trace lock before returning. It must not be held here, since
  // AppendTraceLine takes the same non-recursive mutex.
  const int32_t threshold = GetTraceLogThreshold();
  if (threshold == 0 || level < threshold) return 0;

  char scratch[16];
  std::string text = "KPPS[";
  text += LevelName(level, scratch);
  text += "]: ";
  if (file && *file) {
    // Only backslashes are looked for; a path written with forward slashes is kept whole.
    const char* name = std::strrchr(file, '\\');
    name = name ? name + 1 : file;
    text += name;
    text += '(';
    text += std::to_string(line) + "): ";
  }
  if (function && *function) {
    text += function;
    text += ": ";
  }
  va_list args;
  va_start(args, format);
  va_list copy;
  // The first vsnprintf only measures and uses up the list it is given, so it gets a copy and
  // `args` stays fresh for the real formatting.
  va_copy(copy, args);
  const int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (needed > 0) {
    // One extra byte takes the terminator that vsnprintf writes; the resize then removes it.
    std::string message(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(message.data(), message.size(), format, args);
    message.resize(static_cast<size_t>(needed));
    text += message;
  }
  va_end(args);
  // The limit covers prefix and message but not the 20-byte time stamp or the CR LF added later,
  // so a record can reach 277 bytes.
  CutUtf8(text, kTraceLineLimit);
  AppendTraceLine(text);
  return 0;
}

bool AppendTraceLine(const std::string& text) {
  // Held until the file is closed, retries included. The file is opened without sharing, so two
  // threads of this process would otherwise lock each other out.
  std::lock_guard<std::mutex> lock(TraceMutex());
  const std::u16string baseName = Trace().baseName;
  if (baseName.empty()) return false;

  SYSTEMTIME now = {};
  GetLocalTime(&now);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d ", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond);

  WCHAR temp[kTempPathChars + 1] = {};
  const DWORD n = GetTempPathW(kTempPathChars, temp);
  // A result above the limit is the size that would have been needed, with no usable path in the
  // buffer.
  if (n == 0 || n > kTempPathChars) return false;
  const std::u16string path = std::u16string(temp, n) + baseName + u".log";

  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < kTraceOpenAttempts; ++attempt) {
    file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Only a sharing violation is worth waiting for; any other error ends the loop at once.
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION) break;
    Sleep(kTraceRetryMs);
  }
  if (file == INVALID_HANDLE_VALUE) return false;

  std::string record = stamp;
  record += text;
  if (!record.empty() && record.back() == '\n') record.pop_back();
  record += "\r\n";
  bool ok = SetFilePointer(file, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER;
  DWORD written = 0;
  ok = ok && WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr) &&
       written == record.size();
  CloseHandle(file);
  return ok;
}

}  // namespace Kppf
