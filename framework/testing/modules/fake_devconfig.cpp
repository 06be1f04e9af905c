// A stand-in for the device-configuration library, built as a loadable
// module for the tests. Every entry appends "<name>(<arguments>)" to a call
// log that AdcFakeLog copies out (the test keeps a reference of its own so
// the log survives the caller's load and free around each call). Values are
// made from the arguments so a test can check them.
#include <cstdio>
#include <cstring>
#include <string>

#include "compat/win_types.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::string g_log;
void Log(const std::string& call) { g_log += call + ";"; }
std::string S(const char* t) { return t ? t : "<null>"; }
}  // namespace

FAKE_EXPORT void AdcFakeLog(char* out, DWORD size) { std::snprintf(out, size, "%s", g_log.c_str()); }
FAKE_EXPORT void AdcFakeReset() { g_log.clear(); }

FAKE_EXPORT UINT_PTR KPZADC_OpenDevice(const char* a, const char* b, DWORD n) {
  Log("OpenDevice(" + S(a) + "," + S(b) + "," + std::to_string(n) + ")");
  return 0x5A;
}
FAKE_EXPORT LONG KPZADC_CloseDevice(UINT_PTR d) {
  Log("CloseDevice(" + std::to_string(d) + ")");
  return 0;
}
FAKE_EXPORT LONG KPZADC_SelectDevice(UINT_PTR d, DWORD n, const char* a, const char* b, const char* c) {
  Log("SelectDevice(" + std::to_string(d) + "," + std::to_string(n) + "," + S(a) + "," + S(b) + "," + S(c) + ")");
  return 8;
}
FAKE_EXPORT LONG KPZADC_SetAttribute(UINT_PTR d, const char* name, const void* value) {
  Log("SetAttribute(" + std::to_string(d) + "," + S(name) + "," + S(static_cast<const char*>(value)) + ")");
  return 0;
}
FAKE_EXPORT LONG KPZADC_GetValueBoolean(UINT_PTR d, const char* key, WORD n, WORD* v) {
  Log("GetValueBoolean(" + std::to_string(d) + "," + S(key) + "," + std::to_string(n) + ")");
  *v = 1;
  return 0;
}
FAKE_EXPORT LONG KPZADC_GetValueInteger(UINT_PTR d, const char* key, WORD n, LONG* v) {
  Log("GetValueInteger(" + std::to_string(d) + "," + S(key) + "," + std::to_string(n) + ")");
  *v = -static_cast<LONG>(n);
  return 0;
}
FAKE_EXPORT LONG KPZADC_GetValueUInteger(UINT_PTR d, const char* key, WORD n, DWORD* v) {
  Log("GetValueUInteger(" + std::to_string(d) + "," + S(key) + "," + std::to_string(n) + ")");
  *v = n + 1000u;
  return 0;
}
FAKE_EXPORT LONG KPZADC_GetValueString(UINT_PTR d, const char* key, WORD n, char* buffer) {
  Log("GetValueString(" + std::to_string(d) + "," + S(key) + "," + std::to_string(n) + ")");
  std::strcpy(buffer, ("value of " + S(key)).c_str());
  return 0;
}
FAKE_EXPORT LONG KPZADC_GetNumberOfInputTrayInfo(UINT_PTR d, DWORD* count) {
  Log("GetNumberOfInputTrayInfo(" + std::to_string(d) + ")");
  *count = 3;
  return 0;
}
FAKE_EXPORT LONG KPZADC_GetInputTrayInfo(UINT_PTR d, WORD index, BYTE* record) {
  Log("GetInputTrayInfo(" + std::to_string(d) + "," + std::to_string(index) + ")");
  const DWORD id = 100u + index;
  std::memcpy(record, &id, sizeof(id));
  return 0;
}
