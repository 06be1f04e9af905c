// Test side of the status-manager stand-in (fake_qstatmgr_module.cpp, built
// as its own module): installs the built module as "QSTATMGR.DLL" in the test
// system's driver directory, holds one reference to it (so its records
// outlive the monitor's FreeLibrary) and reaches its control entries.
//
// The stand-in keeps per printer (names compare without case) the values
// "PrinterName" (the printer's name), "Port" (the spooler's port of the
// printer, read at the first open) and "TerminateManager" (0) until a test
// changes them. A change made here signals the notification events that
// watch the value; a manager's own UpdatePrinterStatusA does not signal
// that manager's events. Results: 0 success, -33 no such value, -36 buffer
// too small (the needed size is answered), -6 a closed or unknown handle,
// -1 refused.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "compat/testing/test_system.h"
#include "compat/win_types.h"

namespace jobmon::testing {

inline constexpr char16_t kQstatmgrDriverPath[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QSTATMGR.DLL";

class FakeQstatmgr {
 public:
  // Copies the module into `sys`'s driver directory and loads it.
  explicit FakeQstatmgr(compat::testing::TestSystem& sys);
  ~FakeQstatmgr();
  FakeQstatmgr(const FakeQstatmgr&) = delete;
  FakeQstatmgr& operator=(const FakeQstatmgr&) = delete;

  bool loaded() const { return module_ && log_; }

  // As the status tools: sets a value and signals who watches it.
  void SetDword(const char16_t* printer, const char* name, DWORD value) {
    setValue_(printer, name, &value, sizeof value);
  }
  void SetText(const char16_t* printer, const char* name, const char16_t* text) { setText_(printer, name, text); }
  void SetBytes(const char16_t* printer, const char* name, const std::string& bytes) {
    setValue_(printer, name, bytes.data(), static_cast<DWORD>(bytes.size()));
  }
  void Remove(const char16_t* printer, const char* name) { removeValue_(printer, name); }
  void RefuseOpen(const char16_t* printer, bool refuse = true) { refuseOpen_(printer, refuse ? TRUE : FALSE); }
  // The next `times` updates of `name` are refused (-1: all).
  void RefuseUpdate(const char16_t* printer, const char* name, int times = -1) {
    refuseUpdate_(printer, name, times);
  }
  // Updates of `name` wait until `event` is set (null: they no longer wait).
  void HoldUpdate(const char16_t* printer, const char* name, HANDLE event) { holdUpdate_(printer, name, event); }

  // The bytes of a value; empty when there is none.
  std::vector<BYTE> Value(const char16_t* printer, const char* name);
  bool HasValue(const char16_t* printer, const char* name) { return getValue_(printer, name, nullptr, 0) >= 0; }
  std::vector<DWORD> Words(const char16_t* printer, const char* name);

  DWORD OpenManagers(const char16_t* printer) { return openManagers_(printer); }
  DWORD Registrations(const char16_t* printer) { return registrations_(printer); }

  // The call log, one "<PRINTER>|<call> <details>" per line.
  std::vector<std::string> Log();
  // How many log lines are exactly `line`.
  size_t Count(const std::string& line);

 private:
  template <class F>
  void Bind(const char* name, F*& out);

  HMODULE module_ = nullptr;
  void (*reset_)() = nullptr;
  void (*setValue_)(LPCWSTR, LPCSTR, const void*, DWORD) = nullptr;
  void (*setText_)(LPCWSTR, LPCSTR, LPCWSTR) = nullptr;
  void (*removeValue_)(LPCWSTR, LPCSTR) = nullptr;
  void (*refuseOpen_)(LPCWSTR, BOOL) = nullptr;
  void (*refuseUpdate_)(LPCWSTR, LPCSTR, int) = nullptr;
  void (*holdUpdate_)(LPCWSTR, LPCSTR, HANDLE) = nullptr;
  LONG (*getValue_)(LPCWSTR, LPCSTR, void*, DWORD) = nullptr;
  DWORD (*openManagers_)(LPCWSTR) = nullptr;
  DWORD (*registrations_)(LPCWSTR) = nullptr;
  DWORD (*log_)(char*, DWORD) = nullptr;
};

}  // namespace jobmon::testing
