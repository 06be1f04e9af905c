// A stand-in for the document-monitor library, built as a loadable module
// for the tests in three forms: with every entry, without "QvdSetJobId"
// (KP_FAKE_NO_SETJOBID) and without "QvdSetQvdDataEx" (KP_FAKE_NO_EX). The
// data entries copy what they are given so a test can read it after the
// caller freed it (QvdFakeLast); QvdFakeCounts tells the calls made;
// QvdFakeIds and QvdFakeRefuseData script the ids and the data entries.
#include <cstring>
#include <string>
#include <vector>

#include "compat/win_types.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int g_context = 0;
DWORD g_refused = 0;
int g_inits = 0;
int g_uninits = 0;
int g_execs = 0;
DWORD g_which = 0;  // 1 QvdSetQvdData, 2 QvdSetQvdDataEx
const void* g_pointer = nullptr;
std::vector<BYTE> g_data;
std::string g_jobId = "JOB-1";
std::string g_clientId = "CLIENT-1";
LONG g_jobIdResult = 1;
LONG g_clientIdResult = 1;
bool g_refuseData = false;
uint32_t U32(const void* p, size_t at) {
  uint32_t v;
  std::memcpy(&v, static_cast<const BYTE*>(p) + at, 4);
  return v;
}
}  // namespace

FAKE_EXPORT void QvdFakeReset() {
  g_refused = 0;
  g_inits = g_uninits = g_execs = 0;
  g_which = 0;
  g_pointer = nullptr;
  g_data.clear();
  g_jobId = "JOB-1";
  g_clientId = "CLIENT-1";
  g_jobIdResult = g_clientIdResult = 1;
  g_refuseData = false;
}
// The ids the library hands out (at most 64 characters each) and what the
// two id entries answer (0 is a refusal).
FAKE_EXPORT void QvdFakeIds(const char* jobId, LONG jobIdResult, const char* clientId, LONG clientIdResult) {
  g_jobId = jobId;
  g_jobIdResult = jobIdResult;
  g_clientId = clientId;
  g_clientIdResult = clientIdResult;
}
// Whether the data entries refuse the record (answer 0; it is still copied).
FAKE_EXPORT void QvdFakeRefuseData(int refuse) { g_refuseData = refuse != 0; }
FAKE_EXPORT void QvdFakeCounts(int* inits, int* uninits, int* execs) {
  *inits = g_inits;
  *uninits = g_uninits;
  *execs = g_execs;
}
FAKE_EXPORT DWORD QvdFakeLast(BYTE* out, DWORD size, DWORD* got, const void** pointer) {
  *got = static_cast<DWORD>(g_data.size());
  *pointer = g_pointer;
  if (!g_data.empty()) std::memcpy(out, g_data.data(), g_data.size() < size ? g_data.size() : size);
  return g_which;
}

// The flag the library refuses (0 unless a test chose another); any other
// gives the context.
FAKE_EXPORT void QvdFakeRefuseFlag(DWORD flag) { g_refused = flag; }
FAKE_EXPORT void* QvdInitializeJobLens(DWORD flag) {
  ++g_inits;
  return flag != g_refused ? &g_context : nullptr;
}
FAKE_EXPORT LONG QvdUnInitializeJobLens(void* context) {
  ++g_uninits;
  return context == &g_context ? 7 : -1;
}
FAKE_EXPORT LONG QvdExecJobLens(void* context) {
  ++g_execs;
  return context == &g_context ? 11 : -1;
}
FAKE_EXPORT LONG QvdCreateJobId(void*, char* buffer) {
  std::memcpy(buffer, g_jobId.c_str(), g_jobId.size() + 1);
  return g_jobIdResult;
}
FAKE_EXPORT LONG QvdCreateClientId(void*, char* buffer) {
  std::memcpy(buffer, g_clientId.c_str(), g_clientId.size() + 1);
  return g_clientIdResult;
}
FAKE_EXPORT LONG QvdSetQvdData(void*, void* block) {
  g_which = 1;
  g_pointer = block;
  const size_t size = 536 + 660 * size_t{U32(block, 0)};
  g_data.assign(static_cast<BYTE*>(block), static_cast<BYTE*>(block) + size);
  return g_refuseData ? 0 : 21;
}
#ifndef KP_FAKE_NO_EX
FAKE_EXPORT LONG QvdSetQvdDataEx(void*, const void* record) {
  g_which = 2;
  g_pointer = record;
  const size_t size = 608 + 812 * size_t{U32(record, 4)};
  g_data.assign(static_cast<const BYTE*>(record), static_cast<const BYTE*>(record) + size);
  return g_refuseData ? 0 : 22;
}
#endif
#ifndef KP_FAKE_NO_SETJOBID
FAKE_EXPORT LONG QvdSetJobId(void*) { return 0; }
#endif
FAKE_EXPORT LONG QvdSetGroupStyle(void*) { return 0; }
FAKE_EXPORT LONG QvdSetDestinationCount(void*) { return 0; }
FAKE_EXPORT LONG QvdSetPortName(void*) { return 0; }
FAKE_EXPORT LONG QvdSetFriendlyName(void*) { return 0; }
FAKE_EXPORT LONG QvdSetParamStyle(void*) { return 0; }
FAKE_EXPORT LONG QvdExecJobLensPreferences(void*) { return 0; }
FAKE_EXPORT LONG QvdSetJobDestinations(void*) { return 0; }
FAKE_EXPORT LONG QvdExecJobLensWithStatus(void*) { return 0; }
FAKE_EXPORT LONG QvdExecJobLensPreferencesWithStatus(void*) { return 0; }
