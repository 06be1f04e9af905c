// A stand-in for the device maker's status manager, built as a loadable
// module for the tests: the monitor loads it by name from the driver
// directory like the real one. It keeps named values per printer, opens
// managers on them, signals notification events when a value changes from
// outside (the status tools, played by the test) and records every call.
//
// The entry points the monitor binds have the signatures of
// jobmon/status/printer_node.h; the control entries (QsmFake*) are the
// test's, described in jobmon/testing/fake_qstatmgr.h.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "compat/codepage.h"
#include "compat/kernel.h"
#include "compat/spooler.h"
#include "compat/testing/spooler.h"
#include "compat/win_types.h"

#define QSM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Results of the fake (0 is success, as for every entry).
constexpr LONG kNoSuchValue = -33;
constexpr LONG kTooSmall = -36;
constexpr LONG kRefused = -1;
constexpr LONG kBadHandle = -6;

struct Printer {
  std::map<std::string, std::vector<BYTE>> values;
  bool refuseOpen = false;
  std::map<std::string, int> refuseUpdate;  // value name -> times left (-1: always)
  std::map<std::string, HANDLE> holdUpdate;  // value name -> event its updates wait for
};

struct Manager {
  std::u16string printer;  // upper-cased key
  bool open = true;
};

struct Registration {
  Manager* manager;
  std::vector<std::string> names;
  std::vector<HANDLE> events;
};

struct State {
  std::recursive_mutex mutex;
  std::map<std::u16string, Printer> printers;
  std::vector<std::unique_ptr<Manager>> managers;
  std::map<DWORD, Registration> registrations;
  DWORD nextCookie = 1;
  std::string log;
};

State& S() {
  static State s;
  return s;
}

std::u16string Key(LPCWSTR printer) { return compat::UpcaseText(printer ? printer : u""); }

std::vector<BYTE> WideBytes(std::u16string_view text) {
  std::vector<BYTE> b((text.size() + 1) * sizeof(char16_t), 0);
  std::memcpy(b.data(), text.data(), text.size() * sizeof(char16_t));
  return b;
}

std::vector<BYTE> DwordBytes(DWORD v) {
  std::vector<BYTE> b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}

void Log(const std::u16string& printer, const std::string& line) {
  S().log += compat::Utf16ToUtf8(printer) + "|" + line + "\n";
}

// The printer's port as the spooler has it; empty when it cannot be read.
std::u16string SpoolerPort(LPCWSTR printerName) {
  HANDLE h = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &h, nullptr)) return {};
  std::u16string port;
  DWORD needed = 0;
  GetPrinterW(h, 2, nullptr, 0, &needed);
  if (needed >= sizeof(PRINTER_INFO_2W)) {
    std::vector<BYTE> buffer(needed);
    if (GetPrinterW(h, 2, buffer.data(), needed, &needed)) {
      const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
      if (info->pPortName) port = info->pPortName;
    }
  }
  ClosePrinter(h);
  return port;
}

// The printer's entry; made on first use with its name, the spooler's port
// and TerminateManager 0.
Printer& Entry(LPCWSTR printerName) {
  const std::u16string key = Key(printerName);
  auto it = S().printers.find(key);
  if (it != S().printers.end()) return it->second;
  Printer& p = S().printers[key];
  const std::u16string name = printerName ? printerName : u"";
  p.values["PrinterName"] = WideBytes(name);
  p.values["Port"] = WideBytes(SpoolerPort(printerName));
  p.values["TerminateManager"] = DwordBytes(0);
  return p;
}

Manager* Live(HANDLE handle) {
  for (const auto& m : S().managers)
    if (m.get() == handle && m->open) return m.get();
  return nullptr;
}

// Signals the registrations of the printer that watch `name`, except those
// of `except` (a manager is not told of its own writes).
void Notify(const std::u16string& printer, const std::string& name, const Manager* except) {
  for (auto& [cookie, reg] : S().registrations) {
    if (reg.manager->printer != printer || reg.manager == except) continue;
    for (size_t i = 0; i < reg.names.size() && i < reg.events.size(); ++i)
      if (reg.names[i] == name) SetEvent(reg.events[i]);
  }
}

LONG Get(HANDLE handle, const std::string& name, LPVOID buffer, DWORD size, DWORD* needed, const char* call) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  Manager* m = Live(handle);
  if (!m) return kBadHandle;
  Log(m->printer, std::string(call) + " " + name);
  Printer& p = S().printers[m->printer];
  auto it = p.values.find(name);
  if (it == p.values.end()) return kNoSuchValue;
  const DWORD bytes = static_cast<DWORD>(it->second.size());
  if (needed) *needed = bytes;
  if (!buffer || size < bytes) return kTooSmall;
  std::memcpy(buffer, it->second.data(), bytes);
  return 0;
}

}  // namespace

// ------------------------------------------------------------ the entries

QSM_EXPORT LONG OpenManagerExW(LPCWSTR printerName, LPCWSTR server, DWORD mode, HANDLE* manager) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  const std::u16string key = Key(printerName);
  Log(key, "OpenManagerExW " + compat::Utf16ToUtf8(server ? server : u"") + " " + std::to_string(mode));
  if (!manager) return kRefused;
  *manager = nullptr;
  Printer& p = Entry(printerName);
  if (p.refuseOpen) return kRefused;
  S().managers.push_back(std::make_unique<Manager>());
  S().managers.back()->printer = key;
  *manager = S().managers.back().get();
  return 0;
}

QSM_EXPORT LONG CloseManager(HANDLE handle) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  Manager* m = Live(handle);
  if (!m) return kBadHandle;
  Log(m->printer, "CloseManager");
  m->open = false;
  std::erase_if(S().registrations, [&](const auto& r) { return r.second.manager == m; });
  return 0;
}

QSM_EXPORT LONG GetPrinterStatusA(HANDLE handle, LPCSTR name, LPVOID buffer, DWORD size, DWORD* needed) {
  return Get(handle, name ? name : "", buffer, size, needed, "GetPrinterStatusA");
}

QSM_EXPORT LONG GetPrinterStatusW(HANDLE handle, LPCWSTR name, LPVOID buffer, DWORD size, DWORD* needed) {
  return Get(handle, compat::Utf16ToUtf8(name ? name : u""), buffer, size, needed, "GetPrinterStatusW");
}

// An update of a held value waits for its event first, outside the fake's
// lock (the caller's own locks stay held).
void WaitWhileHeld(HANDLE handle, LPCSTR name) {
  HANDLE event = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(S().mutex);
    Manager* m = Live(handle);
    if (!m || !name) return;
    const auto& holds = S().printers[m->printer].holdUpdate;
    const auto it = holds.find(name);
    if (it == holds.end()) return;
    event = it->second;
  }
  WaitForSingleObject(event, INFINITE);
}

QSM_EXPORT LONG UpdatePrinterStatusA(HANDLE handle, LPCSTR name, const BYTE* data, DWORD size) {
  WaitWhileHeld(handle, name);
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  Manager* m = Live(handle);
  if (!m || !name) return kBadHandle;
  Printer& p = S().printers[m->printer];
  auto refuse = p.refuseUpdate.find(name);
  if (refuse != p.refuseUpdate.end() && refuse->second != 0) {
    if (refuse->second > 0) --refuse->second;
    Log(m->printer, std::string("Refused ") + name);
    return kRefused;
  }
  Log(m->printer, std::string("UpdatePrinterStatusA ") + name);
  p.values[name] = data ? std::vector<BYTE>(data, data + size) : std::vector<BYTE>();
  Notify(m->printer, name, m);
  return 0;
}

QSM_EXPORT LONG SetNotificationEventExA(HANDLE handle, DWORD count, LPCSTR names, HANDLE* events, DWORD* cookie) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  Manager* m = Live(handle);
  if (!m || !names || !events || !cookie) return kBadHandle;
  Registration reg{m, {}, {}};
  std::string all = names;
  for (size_t at = 0; at <= all.size();) {
    const size_t end = std::min(all.find(';', at), all.size());
    reg.names.push_back(all.substr(at, end - at));
    at = end + 1;
  }
  if (reg.names.size() != count) return kRefused;
  reg.events.assign(events, events + count);
  *cookie = S().nextCookie++;
  S().registrations[*cookie] = std::move(reg);
  Log(m->printer, std::string("SetNotificationEventExA ") + std::to_string(count) + " " + names);
  return 0;
}

QSM_EXPORT LONG KillNotificationEvent(HANDLE handle, DWORD cookie) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  Manager* m = Live(handle);
  if (!m) return kBadHandle;
  Log(m->printer, "KillNotificationEvent");
  auto it = S().registrations.find(cookie);
  if (it == S().registrations.end() || it->second.manager != m) return kRefused;
  S().registrations.erase(it);
  return 0;
}

// ------------------------------------------------------------- control

QSM_EXPORT void QsmFakeReset() {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  S().printers.clear();
  S().registrations.clear();
  S().managers.clear();
  S().log.clear();
}

QSM_EXPORT void QsmFakeSetValue(LPCWSTR printer, LPCSTR name, const void* data, DWORD size) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  const auto* b = static_cast<const BYTE*>(data);
  Entry(printer).values[name] = b ? std::vector<BYTE>(b, b + size) : std::vector<BYTE>();
  Notify(Key(printer), name, nullptr);
}

QSM_EXPORT void QsmFakeSetText(LPCWSTR printer, LPCSTR name, LPCWSTR text) {
  const std::vector<BYTE> b = WideBytes(text ? text : u"");
  QsmFakeSetValue(printer, name, b.data(), static_cast<DWORD>(b.size()));
}

QSM_EXPORT void QsmFakeRemoveValue(LPCWSTR printer, LPCSTR name) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  Entry(printer).values.erase(name);
}

QSM_EXPORT void QsmFakeRefuseOpen(LPCWSTR printer, BOOL refuse) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  Entry(printer).refuseOpen = refuse != FALSE;
}

QSM_EXPORT void QsmFakeRefuseUpdate(LPCWSTR printer, LPCSTR name, int times) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  Entry(printer).refuseUpdate[name] = times;
}

QSM_EXPORT void QsmFakeHoldUpdate(LPCWSTR printer, LPCSTR name, HANDLE event) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  if (event)
    Entry(printer).holdUpdate[name] = event;
  else
    Entry(printer).holdUpdate.erase(name);
}

// The value's bytes into `buffer` (up to `size`); its size, or -1 when the
// printer has no such value.
QSM_EXPORT LONG QsmFakeGetValue(LPCWSTR printer, LPCSTR name, void* buffer, DWORD size) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  auto p = S().printers.find(Key(printer));
  if (p == S().printers.end()) return -1;
  auto v = p->second.values.find(name);
  if (v == p->second.values.end()) return -1;
  if (buffer) std::memcpy(buffer, v->second.data(), std::min<size_t>(size, v->second.size()));
  return static_cast<LONG>(v->second.size());
}

QSM_EXPORT DWORD QsmFakeOpenManagers(LPCWSTR printer) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  const std::u16string key = Key(printer);
  DWORD n = 0;
  for (const auto& m : S().managers) n += m->open && m->printer == key;
  return n;
}

QSM_EXPORT DWORD QsmFakeRegistrations(LPCWSTR printer) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  const std::u16string key = Key(printer);
  DWORD n = 0;
  for (const auto& [cookie, reg] : S().registrations) n += reg.manager->printer == key;
  return n;
}

// The call log, lines "<PRINTER>|<call> <details>" in UTF-8; returns its
// length and copies up to size - 1 bytes and a NUL.
QSM_EXPORT DWORD QsmFakeLog(char* buffer, DWORD size) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  const std::string& log = S().log;
  if (buffer && size) {
    const size_t n = std::min<size_t>(size - 1, log.size());
    std::memcpy(buffer, log.data(), n);
    buffer[n] = 0;
  }
  return static_cast<DWORD>(log.size());
}
