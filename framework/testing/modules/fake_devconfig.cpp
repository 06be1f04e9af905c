// A stand-in for the device-configuration library, built as a loadable
// module for the tests. Every entry appends "<name>(<arguments>)" to a call
// log that AdcFakeLog copies out (the test keeps a reference of its own so
// the log and the script survive the caller's load and free around each
// call). Attribute values are logged as the library reads them: the
// 16-bit "_KPZADC_LangId" and "_KPZADC_Mode" as numbers, the others as
// texts.
//
// Unscripted, the answers are made from the arguments so a test can check
// them: OpenDevice the handle 0x5A, SelectDevice 8, every other call 0; a
// boolean 1, an integer -index, an unsigned integer index + 1000, a text
// "value of <key>", three trays whose record holds only the tray id 100 +
// index.
//
// The script (AdcFakeReset empties it with the log):
//   AdcFakeSetCall(call, code): the answer of "OpenDevice" (the handle, 0
//     for none), "CloseDevice", "SelectDevice" or "SetAttribute:<name>";
//   AdcFakeAddValue(key, code, value): one answer of a boolean, integer or
//     unsigned read of `key`; answers queue up, a read takes the oldest and
//     the last stays for every later read;
//   AdcFakeSetString(key, code, bytes, length): the answer of a text read:
//     the bytes are written as the library writes its fixed-size texts,
//     at most the field's size (256 bytes, 32 for "_KPZADC_CommunityName"),
//     followed by a NUL only when there is room left in the field;
//   AdcFakeSetTrayCount(code, count): the tray count's answer;
//   AdcFakeSetTray(index, code, record): tray `index` answers `code` and
//     the 552 bytes of `record`; once any tray is scripted, a tray that is
//     not answers 1.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "compat/win_types.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr size_t kTrayRecordSize = 552;

struct Answer {
  LONG code = 0;
  LONG value = 0;
};

struct TextAnswer {
  LONG code = 0;
  std::string bytes;
};

struct TrayAnswer {
  LONG code = 0;
  std::vector<BYTE> record;
};

struct Script {
  std::map<std::string, LONG> calls;
  std::map<std::string, std::deque<Answer>> values;
  std::map<std::string, TextAnswer> texts;
  bool trayCountSet = false;
  Answer trayCount;
  std::map<WORD, TrayAnswer> trays;
};

std::string g_log;
Script g_script;

void Log(const std::string& call) { g_log += call + ";"; }
std::string S(const char* t) { return t ? t : "<null>"; }

LONG CallAnswer(const std::string& call, LONG unscripted) {
  auto it = g_script.calls.find(call);
  return it == g_script.calls.end() ? unscripted : it->second;
}

// The next answer of a read of `key`; false when none is scripted.
bool TakeValue(const char* key, Answer& answer) {
  auto it = g_script.values.find(S(key));
  if (it == g_script.values.end() || it->second.empty()) return false;
  answer = it->second.front();
  if (it->second.size() > 1) it->second.pop_front();
  return true;
}

size_t TextFieldSize(const std::string& key) { return key == "_KPZADC_CommunityName" ? 32 : 256; }

}  // namespace

FAKE_EXPORT void AdcFakeLog(char* out, DWORD size) { std::snprintf(out, size, "%s", g_log.c_str()); }
FAKE_EXPORT DWORD AdcFakeLogLength() { return static_cast<DWORD>(g_log.size()); }
FAKE_EXPORT void AdcFakeReset() {
  g_log.clear();
  g_script = Script{};
}
FAKE_EXPORT void AdcFakeSetCall(const char* call, LONG code) { g_script.calls[S(call)] = code; }
FAKE_EXPORT void AdcFakeAddValue(const char* key, LONG code, LONG value) {
  g_script.values[S(key)].push_back(Answer{code, value});
}
FAKE_EXPORT void AdcFakeSetString(const char* key, LONG code, const char* bytes, DWORD length) {
  g_script.texts[S(key)] = TextAnswer{code, std::string(bytes, length)};
}
FAKE_EXPORT void AdcFakeSetTrayCount(LONG code, DWORD count) {
  g_script.trayCountSet = true;
  g_script.trayCount = Answer{code, static_cast<LONG>(count)};
}
FAKE_EXPORT void AdcFakeSetTray(WORD index, LONG code, const BYTE* record) {
  g_script.trays[index] = TrayAnswer{code, std::vector<BYTE>(record, record + kTrayRecordSize)};
}

FAKE_EXPORT UINT_PTR KPZADC_OpenDevice(const char* a, const char* b, DWORD n) {
  Log("OpenDevice(" + S(a) + "," + S(b) + "," + std::to_string(n) + ")");
  return static_cast<UINT_PTR>(CallAnswer("OpenDevice", 0x5A));
}
FAKE_EXPORT LONG KPZADC_CloseDevice(UINT_PTR d) {
  Log("CloseDevice(" + std::to_string(d) + ")");
  return CallAnswer("CloseDevice", 0);
}
FAKE_EXPORT LONG KPZADC_SelectDevice(UINT_PTR d, DWORD n, const char* a, const char* b, const char* c) {
  Log("SelectDevice(" + std::to_string(d) + "," + std::to_string(n) + "," + S(a) + "," + S(b) + "," + S(c) + ")");
  return CallAnswer("SelectDevice", 8);
}
FAKE_EXPORT LONG KPZADC_SetAttribute(UINT_PTR d, const char* name, const void* value) {
  const std::string n = S(name);
  std::string shown;
  if (!value) {
    shown = "<null>";
  } else if (n == "_KPZADC_LangId" || n == "_KPZADC_Mode") {
    WORD number = 0;
    std::memcpy(&number, value, sizeof number);
    shown = std::to_string(number);
  } else {
    shown = static_cast<const char*>(value);
  }
  Log("SetAttribute(" + std::to_string(d) + "," + n + "," + shown + ")");
  return CallAnswer("SetAttribute:" + n, 0);
}
FAKE_EXPORT LONG KPZADC_GetValueBoolean(UINT_PTR d, const char* key, WORD n, WORD* v) {
  Log("GetValueBoolean(" + std::to_string(d) + "," + S(key) + "," + std::to_string(n) + ")");
  Answer a{0, 1};
  TakeValue(key, a);
  *v = static_cast<WORD>(a.value);
  return a.code;
}
FAKE_EXPORT LONG KPZADC_GetValueInteger(UINT_PTR d, const char* key, WORD n, LONG* v) {
  Log("GetValueInteger(" + std::to_string(d) + "," + S(key) + "," + std::to_string(n) + ")");
  Answer a{0, -static_cast<LONG>(n)};
  TakeValue(key, a);
  *v = a.value;
  return a.code;
}
FAKE_EXPORT LONG KPZADC_GetValueUInteger(UINT_PTR d, const char* key, WORD n, DWORD* v) {
  Log("GetValueUInteger(" + std::to_string(d) + "," + S(key) + "," + std::to_string(n) + ")");
  Answer a{0, static_cast<LONG>(n + 1000u)};
  TakeValue(key, a);
  *v = static_cast<DWORD>(a.value);
  return a.code;
}
FAKE_EXPORT LONG KPZADC_GetValueString(UINT_PTR d, const char* key, WORD n, char* buffer) {
  Log("GetValueString(" + std::to_string(d) + "," + S(key) + "," + std::to_string(n) + ")");
  auto it = g_script.texts.find(S(key));
  if (it == g_script.texts.end()) {
    std::strcpy(buffer, ("value of " + S(key)).c_str());
    return 0;
  }
  const size_t field = TextFieldSize(S(key));
  const size_t length = std::min(it->second.bytes.size(), field);
  std::memcpy(buffer, it->second.bytes.data(), length);
  if (length < field) buffer[length] = 0;
  return it->second.code;
}
FAKE_EXPORT LONG KPZADC_GetNumberOfInputTrayInfo(UINT_PTR d, DWORD* count) {
  Log("GetNumberOfInputTrayInfo(" + std::to_string(d) + ")");
  if (!g_script.trayCountSet) {
    *count = 3;
    return 0;
  }
  *count = static_cast<DWORD>(g_script.trayCount.value);
  return g_script.trayCount.code;
}
FAKE_EXPORT LONG KPZADC_GetInputTrayInfo(UINT_PTR d, WORD index, BYTE* record) {
  Log("GetInputTrayInfo(" + std::to_string(d) + "," + std::to_string(index) + ")");
  if (g_script.trays.empty()) {
    const DWORD id = 100u + index;
    std::memcpy(record, &id, sizeof(id));
    return 0;
  }
  auto it = g_script.trays.find(index);
  if (it == g_script.trays.end()) return 1;
  std::memcpy(record, it->second.record.data(), kTrayRecordSize);
  return it->second.code;
}
