#include "render/entry/trace_log.h"

#include <algorithm>
#include <cstdarg>
#include <mutex>
#include <string>
#include <string_view>

#include "compat/codepage.h"
#include "compat/debugapi.h"
#include "compat/fileapi.h"
#include "compat/handle_table.h"
#include "compat/memory.h"
#include "compat/profile.h"
#include "compat/wsprintf.h"
#include "framework/settings/devmode_emulation.h"
#include "render/entry/host_process.h"
#include "render/entry/ini_section.h"

namespace render {
namespace {

// The "Log" value: read into 261 characters, at most 10 of them used.
constexpr DWORD kSwitchValueChars = 261;
constexpr size_t kSwitchValueLimit = 10;
constexpr std::u16string_view kDdmIdKey = u"LOGOUT.DDMID=";
constexpr std::u16string_view kInPrefix = u"IN <<";
constexpr std::u16string_view kOutPrefix = u"OUT>>";
constexpr size_t kDumpRuleLength = 69;

struct TraceState {
  std::mutex mutex;
  bool switchRead = false;
  DWORD bits = 0;
  std::vector<int32_t> ddmIds;
  std::u16string path;  // built at the first open that finds the folder
  HANDLE file = INVALID_HANDLE_VALUE;
  int nesting = 0;      // opens not yet closed; the file is open while above 0
  bool openFailed = false;
};

TraceState& State() {
  static TraceState state;
  return state;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() &&
         CompareStringOrdinal(text.data(), static_cast<int>(prefix.size()), prefix.data(),
                              static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
}

// The ids of the "LOGOUT.DDMID=" entries of the section list `entries`
// (`chars` units long), each once, at most kTraceDdmIdLimit of them.
void CollectDdmIds(const WCHAR* entries, size_t chars, std::vector<int32_t>& ids) {
  size_t at = 0;
  while (at < chars && entries[at] != u'\0' && ids.size() < kTraceDdmIdLimit) {
    size_t end = at;
    while (end < chars && entries[end] != u'\0') ++end;
    const std::u16string_view entry(entries + at, end - at);
    int32_t id = 0;
    if (StartsWithNoCase(entry, kDdmIdKey) && Kppf::ParseDmeNumber(entry.substr(kDdmIdKey.size()), &id) &&
        std::find(ids.begin(), ids.end(), id) == ids.end()) {
      ids.push_back(id);
    }
    at = end + 1;
  }
}

// The length of the NUL-ended list of NUL-ended entries at `entries`, its
// final NUL left out.
size_t ListLength(const WCHAR* entries) {
  size_t at = 0;
  while (entries[at] != u'\0') {
    while (entries[at] != u'\0') ++at;
    ++at;
  }
  return at;
}

// The length of `text`, counted no further than `limit` + 1.
size_t BoundedLength(const WCHAR* text, size_t limit) {
  size_t n = 0;
  while (n <= limit && text[n] != u'\0') ++n;
  return n;
}

// Every function below is called with the state's lock held.

void ReadSwitchLocked(TraceState& s) {
  s.switchRead = true;
  s.bits = 0;
  s.ddmIds.clear();
  WCHAR directory[kModuleDirectoryChars] = {};
  if (GetModuleDirectory(directory, kModuleDirectoryChars) == 0) return;
  const std::u16string file = std::u16string(directory) + kTraceSwitchFile;
  WCHAR value[kSwitchValueChars] = {};
  const DWORD length = GetPrivateProfileStringW(u"LOG", u"Log", u"0", value, kSwitchValueChars, file.c_str());
  if (length > kSwitchValueLimit) return;
  int32_t bits = 0;
  if (!Kppf::ParseDmeNumber(std::u16string_view(value, length), &bits)) return;
  s.bits = static_cast<DWORD>(bits);
  if (WCHAR* section = ReadIniSection(file.c_str(), u"LOG")) {
    CollectDdmIds(section, ListLength(section), s.ddmIds);
    GlobalFree(section);
  }
}

void EnsureSwitchLocked(TraceState& s) {
  if (!s.switchRead) ReadSwitchLocked(s);
}

bool ToDebugger(const TraceState& s) { return (s.bits & kTraceToDebugger) != 0; }

bool OpenLocked(TraceState& s) {
  if (s.openFailed) return false;
  if (s.nesting > 0) {
    ++s.nesting;
    return true;
  }
  if (s.path.empty()) {
    WCHAR folder[MAX_PATH] = {};
    if (EnsureDebugLogFolder(folder)) s.path = std::u16string(folder) + u"\\" + kTraceLogFile;
  }
  HANDLE file = INVALID_HANDLE_VALUE;
  if (!s.path.empty()) {
    file = CreateFileW(s.path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (file != INVALID_HANDLE_VALUE) {
    LONG high = 0;
    SetLastError(NO_ERROR);
    if (SetFilePointer(file, 0, &high, FILE_END) == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
      CloseHandle(file);
      file = INVALID_HANDLE_VALUE;
    }
  }
  if (file == INVALID_HANDLE_VALUE) {
    s.openFailed = true;
    return false;
  }
  s.file = file;
  s.nesting = 1;
  return true;
}

void CloseLocked(TraceState& s) {
  if (s.nesting == 0) return;
  if (--s.nesting == 0) {
    CloseHandle(s.file);
    s.file = INVALID_HANDLE_VALUE;
  }
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// `text` in the ANSI code page, cut after the last whole character that
// fits in kTraceLineBytes bytes; a surrogate pair counts as one character.
// False when the conversion fails.
bool ToAnsiLine(std::u16string_view text, std::string& out) {
  out.clear();
  if (text.empty()) return true;
  const int whole = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                        nullptr);
  if (whole <= 0) return false;
  if (static_cast<size_t>(whole) <= kTraceLineBytes) {
    out.resize(static_cast<size_t>(whole));
    return WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), whole, nullptr,
                               nullptr) == whole;
  }
  // Too long: character by character, as far as they fit.
  for (size_t i = 0; i < text.size();) {
    const size_t units = IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]) ? 2 : 1;
    char bytes[16];
    const int n = WideCharToMultiByte(CP_ACP, 0, text.data() + i, static_cast<int>(units), bytes, sizeof bytes,
                                      nullptr, nullptr);
    if (n <= 0) return false;
    if (out.size() + static_cast<size_t>(n) > kTraceLineBytes) break;
    out.append(bytes, static_cast<size_t>(n));
    i += units;
  }
  return true;
}

// Writes `text` as one line, followed by an empty line when `blankAfter`:
// to the debugger, or to the file (opened for the line when it is not held).
bool WriteLineLocked(TraceState& s, std::u16string_view text, bool blankAfter) {
  const std::u16string_view ends = blankAfter ? u"\n\n" : u"\n";
  if (ToDebugger(s)) {
    std::u16string line(text.substr(0, kTraceWriteLimit));
    line += ends;
    OutputDebugStringW(line.c_str());
    return true;
  }
  if (s.openFailed) return false;
  std::string bytes;
  if (!ToAnsiLine(text, bytes)) return false;
  bytes.append(ends.size(), '\n');
  const bool held = s.nesting > 0;
  if (!held && !OpenLocked(s)) return false;
  DWORD written = 0;
  const bool ok = WriteFile(s.file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  if (!held) CloseLocked(s);
  return ok;
}

// A line of `prefix` and the text of `format`, when the switch has every bit
// of `needed`; see TracePrintf and TraceWrite.
int WriteFormatted(DWORD needed, std::u16string_view prefix, size_t limit, bool blankAfter, LPCWSTR format,
                   va_list args) {
  TraceState& s = State();
  std::lock_guard lock(s.mutex);
  EnsureSwitchLocked(s);
  if ((s.bits & needed) != needed) return 1;
  if (!format) return 0;
  WCHAR text[kWsprintfLimit];
  const int length = wvsprintfW(text, format, args);
  if (length < 0 || static_cast<size_t>(length) > limit) return 0;
  std::u16string line(prefix);
  line.append(text, static_cast<size_t>(length));
  return WriteLineLocked(s, line, blankAfter) ? 1 : 0;
}

}  // namespace

void ReadTraceSwitch() {
  TraceState& s = State();
  std::lock_guard lock(s.mutex);
  ReadSwitchLocked(s);
}

int TraceIn(LPCWSTR name) {
  TraceState& s = State();
  std::lock_guard lock(s.mutex);
  EnsureSwitchLocked(s);
  if ((s.bits & (kTraceOn | kTraceCalls)) != (kTraceOn | kTraceCalls)) return 1;
  if (!name) return 0;
  const size_t length = BoundedLength(name, kTraceTextLimit);
  if (length > kTraceTextLimit) return 0;
  std::u16string line(kInPrefix);
  line.append(name, length);
  return WriteLineLocked(s, line, false) ? 1 : 0;
}

int TracePrintf(LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  const int result = WriteFormatted(kTraceOn | kTraceCalls, kOutPrefix, kTraceTextLimit, true, format, args);
  va_end(args);
  return result;
}

int TraceWrite(LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  const int result = WriteFormatted(kTraceOn, {}, kTraceWriteLimit, false, format, args);
  va_end(args);
  return result;
}

int TraceDevmode(DWORD category, LPCWSTR title, const DEVMODEW* devmode) {
  TraceState& s = State();
  std::lock_guard lock(s.mutex);
  EnsureSwitchLocked(s);
  if (!devmode || !(s.bits & kTraceOn)) return 1;
  const bool dumps = (s.bits & kTraceDumps) != 0 || !s.ddmIds.empty();
  const DWORD categories = s.bits & kTraceCategories;
  if (!dumps || (categories != 0 && (category & categories) == 0)) return 1;
  // The dump's lines go through one open of the file.
  const bool held = !ToDebugger(s) && OpenLocked(s);
  if (title && title[0] != u'\0') {
    WriteLineLocked(s, std::u16string_view(title, BoundedLength(title, kTraceWriteLimit)), false);
  }
  const std::u16string rule(kDumpRuleLength, u'-');
  WriteLineLocked(s, rule, false);
  WriteLineLocked(s, rule, false);
  if (held) CloseLocked(s);
  return 1;
}

BOOL OpenTraceLog() {
  TraceState& s = State();
  std::lock_guard lock(s.mutex);
  EnsureSwitchLocked(s);
  if (!(s.bits & kTraceOn) || ToDebugger(s)) return FALSE;
  return OpenLocked(s) ? TRUE : FALSE;
}

void CloseTraceLog() {
  TraceState& s = State();
  std::lock_guard lock(s.mutex);
  CloseLocked(s);
}

TraceSwitchState GetTraceSwitchState() {
  TraceState& s = State();
  std::lock_guard lock(s.mutex);
  return TraceSwitchState{s.switchRead, s.bits, s.ddmIds};
}

void ForgetTraceState() {
  TraceState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.file != INVALID_HANDLE_VALUE) CloseHandle(s.file);
  s.file = INVALID_HANDLE_VALUE;
  s.nesting = 0;
  s.path.clear();
  s.openFailed = false;
  s.switchRead = false;
  s.bits = 0;
  s.ddmIds.clear();
}

}  // namespace render
