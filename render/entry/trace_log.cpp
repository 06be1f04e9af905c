#include "render/entry/trace_log.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>

#include "compat/codepage.h"
#include "compat/memory.h"
#include "compat/profile.h"
#include "framework/settings/devmode_emulation.h"
#include "render/entry/host_process.h"
#include "render/entry/ini_section.h"

namespace render {
namespace {

// The "Log" value: read into 261 characters, at most 10 of them used.
constexpr DWORD kSwitchValueChars = 261;
constexpr size_t kSwitchValueLimit = 10;
constexpr std::u16string_view kDdmIdKey = u"LOGOUT.DDMID=";

struct TraceState {
  std::mutex mutex;
  bool switchRead = false;
  DWORD bits = 0;
  std::vector<int32_t> ddmIds;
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

// Callers hold the state's lock.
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

}  // namespace

void ReadTraceSwitch() {
  TraceState& s = State();
  std::lock_guard lock(s.mutex);
  ReadSwitchLocked(s);
}

TraceSwitchState GetTraceSwitchState() {
  TraceState& s = State();
  std::lock_guard lock(s.mutex);
  return TraceSwitchState{s.switchRead, s.bits, s.ddmIds};
}

void ForgetTraceState() {
  TraceState& s = State();
  std::lock_guard lock(s.mutex);
  s.switchRead = false;
  s.bits = 0;
  s.ddmIds.clear();
}

}  // namespace render
