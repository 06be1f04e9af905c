// Test support: the document-monitor product registered with the library's
// stand-in (the framework's fake module, built by its tests) in the test
// system's driver directory. The test program defines KP_DOCMON_FAKE_PATH.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "compat/module.h"
#include "compat/registry.h"
#include "compat/testing/test_system.h"
#include "framework/testing/outside_library_helpers.h"

namespace sheetui::testing {

inline constexpr char16_t kDocMonitorProductFile[] = u"C:\\Program Files (x86)\\JobLens\\JobLens.exe";

// Writes the product's file, registers it and its library under the 32-bit
// view of HKLM, installs the stand-in and loads the test's own reference to
// it into `monitor`: reset, and starting for every flag.
inline void InstallDocumentMonitor(compat::testing::TestSystem& sys, HMODULE& monitor) {
  compat::testing::WriteHostFile(sys.Host(kDocMonitorProductFile), "x");
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Palvane\\Hubline\\Client\\JobLens", 0, nullptr, 0,
                            KEY_WRITE | KEY_WOW64_32KEY, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::pair<const char16_t*, std::u16string> values[] = {{nullptr, kDocMonitorProductFile},
                                                               {u"QvdApi", u"QVDAPI.DLL"}};
  for (const auto& [name, text] : values) {
    const LONG set = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                    static_cast<DWORD>((text.size() + 1) * 2));
    EXPECT_EQ(set, ERROR_SUCCESS);
  }
  RegCloseKey(key);
  ::Kppf::testing::InstallDriverLibrary(sys, KP_DOCMON_FAKE_PATH, u"QVDAPI.DLL");
  monitor = LoadLibraryW(u"QVDAPI.DLL");
  ASSERT_NE(monitor, nullptr);
  compat::ProcAs<void()>(GetProcAddress(monitor, "QvdFakeReset"))();
  compat::ProcAs<void(DWORD)>(GetProcAddress(monitor, "QvdFakeRefuseFlag"))(0xFFFFFFFF);
}

// The record the stand-in's data entry got last (empty when none) into
// `data`, and the address it was handed into `pointer`; answers the entry
// (1 the older one, 2 the one that takes the record as it is, 0 none).
inline DWORD DocumentMonitorLastRecord(HMODULE monitor, std::vector<BYTE>& data, const void*& pointer) {
  data.assign(1 << 16, 0);
  DWORD got = 0;
  const DWORD which = compat::ProcAs<DWORD(BYTE*, DWORD, DWORD*, const void**)>(
      GetProcAddress(monitor, "QvdFakeLast"))(data.data(), static_cast<DWORD>(data.size()), &got, &pointer);
  data.resize(got);
  return which;
}

}  // namespace sheetui::testing
