// What the framework's fuzz targets of stored settings share: a printer of
// the run's System, opened with every right and given its identity, whose
// driver's description is a text of the target (so that the per-user key
// of the printer exists), and that description in its binary form.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compat/registry.h"
#include "compat/testing/registry.h"
#include "compat/spooler.h"
#include "compat/testing/spooler.h"
#include "compat/testing/system.h"
#include "framework/model/device_description_binary.h"
#include "framework/model/device_description_plugin_bin.h"
#include "framework/model/dxd_tree.h"
#include "framework/platform/printer_data.h"
#include "fuzz/fuzz_support.h"

namespace kpfuzz {

struct PrinterFixture {
  std::unique_ptr<Kppf::CDeviceDescription_PlugIn_bin> description;
  HANDLE printer = nullptr;
};

// Made on first use with the System tagged `tag`: the description text
// `description` (it must build) as the driver's dependent file, one local
// printer "P" of that driver. Lives for the whole run.
inline PrinterFixture& Printer(const char* tag, std::string_view description) {
  static PrinterFixture* fixture = [&] {
    compat::System& s = RunSystem(tag, {u"C:\\drv"});
    const std::u16string path = u"C:\\drv\\main.dxd";
    Check(WriteFile(path, description));
    Kppf::CDxdTree tree(path);
    Kppf::DeviceDescriptionBinary binary;
    Check(binary.Build(tree));
    auto* f = new PrinterFixture;
    f->description = std::make_unique<Kppf::CDeviceDescription_PlugIn_bin>(std::move(binary));
    compat::SpoolerDriver driver;
    driver.name = u"Fuzz Driver";
    driver.dependentFiles = {path};
    Check(s.spooler().AddDriver(driver));
    compat::SpoolerPrinter printer;
    printer.name = u"P";
    printer.driverName = u"Fuzz Driver";
    printer.attributes = PRINTER_ATTRIBUTE_LOCAL;
    Check(s.spooler().AddPrinter(printer));
    std::u16string name = u"P";
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    Check(OpenPrinterW(name.data(), &f->printer, &defaults) == TRUE);
    Check(Kppf::GetOrCreatePrinterId(f->printer, nullptr));
    return f;
  }();
  return *fixture;
}

// The input read as a list of records: a byte choosing a name, a byte
// choosing a value type, a length byte, then that many bytes of data (cut
// at the end of the input).
struct ValueRecord {
  uint8_t name = 0;
  uint8_t type = 0;
  std::vector<BYTE> data;
};

inline std::vector<ValueRecord> SplitRecords(const uint8_t* data, size_t size) {
  std::vector<ValueRecord> records;
  size_t pos = 0;
  while (pos + 3 <= size) {
    ValueRecord r;
    r.name = data[pos];
    r.type = data[pos + 1];
    const size_t length = std::min<size_t>(data[pos + 2], size - pos - 3);
    r.data.assign(data + pos + 3, data + pos + 3 + length);
    records.push_back(std::move(r));
    pos += 3 + length;
  }
  return records;
}

// The registry value types a stored value may have: the common ones most of
// the time, any other number now and then.
inline DWORD ValueType(uint8_t choice) {
  static constexpr DWORD kTypes[] = {REG_SZ, REG_SZ, REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ,
                                     REG_NONE};
  if (choice < 8 * (256 / 8 - 1)) return kTypes[choice % 8];
  return choice;  // 248..255: types no writer uses
}

// Stores `bytes` as the value `name` of type `type` below HKEY_CURRENT_USER
// at `path` (the key made when missing).
inline void SetUserValue(const std::u16string& path, const std::u16string& name, DWORD type,
                         const std::vector<BYTE>& bytes) {
  HKEY key = nullptr;
  Check(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
        ERROR_SUCCESS);
  Check(RegSetValueExW(key, name.c_str(), 0, type, bytes.empty() ? nullptr : bytes.data(),
                       static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS);
  RegCloseKey(key);
}

// Stores `bytes` as the printer-data value `name` of type `type` at `key`.
inline void SetPrinterValue(HANDLE printer, const std::u16string& key, const std::u16string& name, DWORD type,
                            const std::vector<BYTE>& bytes) {
  std::vector<BYTE> copy = bytes;
  Check(SetPrinterDataExW(printer, key.c_str(), name.c_str(), type, copy.empty() ? nullptr : copy.data(),
                          static_cast<DWORD>(copy.size())) == ERROR_SUCCESS);
}

}  // namespace kpfuzz
