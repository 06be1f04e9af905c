// A stand-in for the fax library, built as a loadable module for the tests.
// Each entry logs "<name>(<arguments>)" (FaxFakeLog); FaxFakeSet chooses
// what the help and dialog entries answer and whether the result record
// gets a destination list. FaxFakeAnswer sets the text the dialogs answer
// and FaxFakeRecord the record StartDocFaxEx fills (copied, its texts
// with it). Built without "SetupGDPCallbackAio" when
// KP_FAKE_NO_CALLBACK is defined.
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>

#include "compat/win_types.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::string g_log;
BOOL g_help = 1;
BOOL g_dialog = 1;
bool g_destinations = true;
int g_frees = 0;

std::string Narrow(const WCHAR* t) {
  std::string out;
  for (; t && *t; ++t) out += *t < 0x80 ? static_cast<char>(*t) : '?';
  return out;
}
WCHAR* Copy(const char16_t* text, size_t units) {
  auto* p = static_cast<WCHAR*>(std::malloc(units * sizeof(WCHAR)));
  std::memcpy(p, text, units * sizeof(WCHAR));
  return p;
}
// The dialogs' text of a test, when it set one; else each entry's own.
std::string g_answer;
bool g_answered = false;
void Answer(BYTE* buffer, const char* text) {
  if (g_dialog == 1) std::strcpy(reinterpret_cast<char*>(buffer), g_answered ? g_answer.c_str() : text);
}
struct Record {
  DWORD value;
  BYTE b4, b5, b6, b7;
  WCHAR* destinations;
  WCHAR* texts[7];
};
// The record of a test; used when set.
bool g_scripted = false;
Record g_record{};
size_t Units(const WCHAR* t) {
  size_t n = 0;
  while (t[n]) ++n;
  return n;
}
size_t ListUnits(const WCHAR* list) {
  size_t n = 0;
  while (list[n]) n += Units(list + n) + 1;
  return n + 1;
}
}  // namespace

FAKE_EXPORT void FaxFakeSet(BOOL help, BOOL dialog, BOOL destinations) {
  g_help = help;
  g_dialog = dialog;
  g_destinations = destinations != 0;
  g_log.clear();
  g_frees = 0;
  g_answered = false;
  g_scripted = false;
}
FAKE_EXPORT void FaxFakeAnswer(const char* text) {
  g_answered = text != nullptr;
  g_answer = text ? text : "";
}
// The record's texts must stay until the next StartDocFaxEx.
FAKE_EXPORT void FaxFakeRecord(const Record* record) {
  g_scripted = record != nullptr;
  if (record) g_record = *record;
}
FAKE_EXPORT void FaxFakeLog(char* out, DWORD size) { std::snprintf(out, size, "%s", g_log.c_str()); }
FAKE_EXPORT int FaxFakeFrees() { return g_frees; }

FAKE_EXPORT BOOL SetHelpFax(const WCHAR* help) {
  g_log += "SetHelpFax(" + Narrow(help) + ");";
  return g_help;
}
FAKE_EXPORT BOOL uiPhonebook(UINT_PTR value, const WCHAR* key) {
  g_log += "uiPhonebook(" + std::to_string(value) + "," + Narrow(key) + ");";
  return 1;
}
FAKE_EXPORT BOOL StartDocFax(DWORD zero, UINT_PTR handle, BYTE* buffer, DWORD flags) {
  g_log += "StartDocFax(" + std::to_string(zero) + "," + std::to_string(handle) + "," +
           Narrow(reinterpret_cast<WCHAR*>(buffer)) + "," + std::to_string(flags) + ");";
  Answer(buffer, "fax text");
  return g_dialog;
}
FAKE_EXPORT BOOL StartDocFaxEx(DWORD zero, UINT_PTR handle, BYTE* buffer, DWORD flags, void* printer, Record* r) {
  g_log += "StartDocFaxEx(" + std::to_string(zero) + "," + std::to_string(handle) + "," +
           Narrow(reinterpret_cast<WCHAR*>(buffer)) + "," + std::to_string(flags) + "," +
           (printer ? "printer" : "null") + ");";
  Answer(buffer, "fax ex text");
  if (g_dialog == 1 && g_scripted) {
    *r = g_record;
    if (g_record.destinations) r->destinations = Copy(g_record.destinations, ListUnits(g_record.destinations));
    for (int i = 0; i < 7; ++i)
      if (g_record.texts[i]) r->texts[i] = Copy(g_record.texts[i], Units(g_record.texts[i]) + 1);
  } else if (g_dialog == 1) {
    r->value = 0x11223344;
    r->b4 = 4;
    r->b5 = 5;
    r->b6 = 6;
    r->b7 = 7;
    if (g_destinations) r->destinations = Copy(u"0123\0+81 3\0\0", 12);
    r->texts[0] = Copy(u"first", 6);
    r->texts[6] = Copy(u"last", 5);
  }
  return g_dialog;
}
FAKE_EXPORT BOOL StartDocFaxAio(DWORD zero, UINT_PTR handle, BYTE* buffer) {
  g_log += "StartDocFaxAio(" + std::to_string(zero) + "," + std::to_string(handle) + "," +
           Narrow(reinterpret_cast<WCHAR*>(buffer)) + ");";
  Answer(buffer, "aio text");
  return g_dialog;
}
FAKE_EXPORT void FreeAllocatedMemory_Fax(Record* r) {
  ++g_frees;
  std::free(r->destinations);
  for (WCHAR* t : r->texts) std::free(t);
  std::memset(r, 0, sizeof(*r));
}
#ifndef KP_FAKE_NO_CALLBACK
FAKE_EXPORT BOOL SetupGDPCallbackAio(BOOL (*callback)(WORD*, WCHAR*, DWORD)) {
  WCHAR text[16] = {};
  WORD flag = 9;
  const BOOL result = callback(&flag, text, 16);
  g_log += "SetupGDPCallbackAio(" + std::to_string(result) + "," + std::to_string(flag) + "," + Narrow(text) + ");";
  return result;
}
#endif
