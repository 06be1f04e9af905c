// A stand-in for the job-owner helper library, built as a loadable module
// for the tests. Each entry writes a text that shows the arguments it got,
// so a test can check what the caller passed; DhFakeSetResult chooses what
// the entries answer.
#include <cstdio>
#include <string>

#include "compat/win_types.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

BOOL g_result = TRUE;

std::string Narrow(const WCHAR* text) {
  std::string out;
  for (; text && *text; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

void Put(char* out, DWORD* capacity, const std::string& text) {
  if (!out || !capacity || *capacity == 0) return;
  std::snprintf(out, *capacity, "%s", text.c_str());
}

}  // namespace

FAKE_EXPORT void DhFakeSetResult(BOOL result) { g_result = result; }

FAKE_EXPORT BOOL DHGetQJCLStringOfJobOwnerStringFromUserHostName(WORD kind, WORD form, DWORD reserved, char* out,
                                                                 DWORD* capacity, DWORD* work) {
  Put(out, capacity,
      "login " + std::to_string(kind) + "," + std::to_string(form) + "," + std::to_string(reserved) +
          " cap=" + std::to_string(capacity ? *capacity : 0) + " work=" + std::to_string(work ? 1 : 0));
  return g_result;
}

FAKE_EXPORT BOOL DHGetQJCLStringOfJobOwnerFromInputW(WORD kind, const WCHAR* name, WORD form, DWORD reserved,
                                                     char* out, DWORD* capacity, DWORD* work) {
  Put(out, capacity,
      "input " + std::to_string(kind) + "," + Narrow(name) + "," + std::to_string(form) + "," +
          std::to_string(reserved) + " cap=" + std::to_string(capacity ? *capacity : 0) +
          " work=" + std::to_string(work ? 1 : 0));
  return g_result;
}

FAKE_EXPORT BOOL DHGetQJCLStringOfHostAddress(char* out, DWORD* capacity, DWORD* work) {
  Put(out, capacity, "host cap=" + std::to_string(capacity ? *capacity : 0) + " work=" + std::to_string(work ? 1 : 0));
  return g_result;
}
