// Test support: a fixture for the device-data reader's tests. Each test has
// its own system whose program (standing in for the plug-in's module, whose
// folder the string DLLs and settings files are read from) sits in the
// driver directory; the pair written by the fixture's DeviceDataWriter goes
// there as "model.ddd" and "model.cdd" and is opened into two readers that
// the fixture closes at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "compat/testing/module.h"
#include "compat/testing/test_system.h"
#include "render/entry/device_data_reader.h"
#include "render/entry/device_data_records.h"
#include "render/entry/trace_log.h"
#include "render/testing/device_data_writer.h"

namespace render::testing {

// Little-endian patches of file bytes, for malformed input.
inline void PutLe16(std::string& bytes, size_t at, uint16_t value) {
  bytes.at(at) = static_cast<char>(value & 0xFF);
  bytes.at(at + 1) = static_cast<char>(value >> 8);
}
inline void PutLe32(std::string& bytes, size_t at, uint32_t value) {
  PutLe16(bytes, at, static_cast<uint16_t>(value & 0xFFFF));
  PutLe16(bytes, at + 2, static_cast<uint16_t>(value >> 16));
}

// A wide string of the reader as UTF-16 text ("" for null).
inline std::u16string Wide(const WCHAR* text) { return text ? std::u16string(text) : std::u16string(); }

class DeviceDataTest : public ::testing::Test {
 protected:
  DeviceDataTest() {
    ForgetTraceState();
    folder_ = sys_->driverDirectory() + u"\\";
    sys_->modules().setProgramPath(folder_ + u"kphost.exe");
  }
  ~DeviceDataTest() override {
    CloseDeviceDataReader(&cdd_);
    CloseDeviceDataReader(&ddd_);
    ForgetTraceState();
  }

  // The Windows path of a file in the driver directory.
  std::u16string PathOf(const std::u16string& name) const { return folder_ + name; }
  void WriteFile(const std::u16string& name, const std::string& bytes) {
    compat::testing::WriteHostFile(sys_.Host(PathOf(name)), bytes);
  }
  // Writes these bytes as model.ddd and model.cdd.
  void WritePair(const std::string& ddd, const std::string& cdd) {
    WriteFile(u"model.ddd", ddd);
    WriteFile(u"model.cdd", cdd);
  }
  // Opens model.ddd (and its .cdd) into the fixture's readers.
  WORD OpenModel() { return OpenDeviceDataFiles(PathOf(u"model.ddd").c_str(), &ddd_, &cdd_); }
  // Writes the writer's pair and opens it.
  WORD Open() {
    WritePair(writer_.Ddd(), writer_.Cdd());
    return OpenModel();
  }
  WORD OpenBytes(const std::string& ddd, const std::string& cdd) {
    WritePair(ddd, cdd);
    return OpenModel();
  }

  // Records of the open pair.
  WORD Load(WORD kind, WORD position, DeviceDataRecordPtr<>& record, int full = 1) {
    DeviceDataRecord* r = nullptr;
    const WORD status = LoadDeviceDataRecord(full, &ddd_, &cdd_, kind, position, &r);
    record.reset(r);
    return status;
  }
  WORD LoadById(WORD kind, WORD id, DeviceDataRecordPtr<>& record, int full = 1) {
    DeviceDataRecord* r = nullptr;
    const WORD status = LoadDeviceDataRecordById(full, &ddd_, &cdd_, kind, id, &r);
    record.reset(r);
    return status;
  }

  // A string-resource module in the stand-in's text format, in the driver
  // directory.
  void WriteStringModule(const std::u16string& name, const std::string& table) {
    WriteFile(name, "KPRESOURCE 1\nSTRINGTABLE\n" + table + "END\n");
  }

  compat::testing::TestSystem sys_;
  std::u16string folder_;
  DeviceDataWriter writer_;
  DeviceDataReader ddd_{};
  DeviceDataReader cdd_{};
};

}  // namespace render::testing
