// kp-fuzz-link: kppf
// Any bytes as a store's cached feature records in printer data, under the
// matching description identifier: the store either takes them or rebuilds
// from the description, and in both cases every value lies inside the data
// size, and every value of a block of exactly that size reads and writes
// back without an access outside it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "compat/spooler.h"
#include "compat/testing/spooler.h"
#include "compat/testing/system.h"
#include "framework/model/device_description_binary.h"
#include "framework/model/device_description_plugin_bin.h"
#include "framework/model/dxd_tree.h"
#include "framework/platform/kp_file.h"
#include "framework/platform/printer_data.h"
#include "framework/settings/preservation.h"

namespace {

// Calls abort rather than using assert, so a broken property still stops the run in a build with
// NDEBUG, and libFuzzer records the input as a crash.
void Check(bool ok) {
  if (!ok) std::abort();
}

// The features vary in data type, count, pick-one input and absent *DataType. T alone carries
// TEMPORARY instead of the OEMDM that the store is initialized with.
constexpr char kDescription[] =
    "*Feature: C\n{\n*OEMDataType: OEMDM\n*DataType: CHAR(5)\n*DefaultOption: a\n}\n"
    "*Feature: S\n{\n*OEMDataType: OEMDM\n*DataType: STR(3)\n*DefaultOption: a\n}\n"
    "*Feature: Y\n{\n*OEMDataType: OEMDM\n*DataType: BYTE(3)\n*DefaultOption: 00\n}\n"
    "*Feature: P\n{\n*OEMDataType: OEMDM\n*DataType: BYTE\n*InputType: PickOne\n"
    "*Option: A\n*Option: B\n{\n*Value: 200\n}\n}\n"
    "*Feature: T\n{\n*OEMDataType: TEMPORARY\n*DataType: DOUBLE\n*DefaultOption: 1\n}\n"
    "*Feature: X\n{\n*OEMDataType: OEMDM\n*DefaultOption: 0\n}\n";

struct Fixture {
  std::unique_ptr<Kppf::CDeviceDescription_PlugIn_bin> description;
  HANDLE printer = nullptr;
};

// Built on the first input and kept for the run, so the printer and its stored data carry over
// from one input to the next.
Fixture& FuzzFixture() {
  static Fixture* fixture = [] {
    // The process id keeps fuzzing processes that run in parallel out of each other's folder.
    const auto root = std::filesystem::temp_directory_path() / ("kp-fuzz-cache-" + std::to_string(getpid()));
    auto* system = new compat::System(root);  // lives for the whole run
    compat::System::Install(system);
    std::filesystem::create_directories(system->MapPath(u"C:\\desc"));
    Kppf::CKpFile file;
    Check(file.Open(u"C:\\desc\\main.dxd", 1));
    Check(file.Write(kDescription, sizeof kDescription - 1) == sizeof kDescription - 1);
    file.Close();
    Kppf::CDxdTree tree(u"C:\\desc\\main.dxd");
    Kppf::DeviceDescriptionBinary binary;
    Check(binary.Build(tree));
    auto* f = new Fixture;
    f->description = std::make_unique<Kppf::CDeviceDescription_PlugIn_bin>(std::move(binary));
    f->description->SetSourceHash(0x5150);
    compat::SpoolerDriver driver;
    driver.name = u"Driver";
    Check(system->spooler().AddDriver(driver));
    compat::SpoolerPrinter printer;
    printer.name = u"P";
    printer.driverName = u"Driver";
    Check(system->spooler().AddPrinter(printer));
    std::u16string name = u"P";
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    Check(OpenPrinterW(name.data(), &f->printer, &defaults) == TRUE);
    // The source hash 0x5150 as a little-endian DWORD: 50 51 00 00. The two must stay equal, or
    // the cached records no longer count as belonging to this description.
    std::vector<BYTE> id = {0x50, 0x51, 0, 0};
    Check(Kppf::SetPrinterDataBinary(f->printer, u"", Kppf::kFeatureDataCacheIdName, id));
    return f;
  }();
  return *fixture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fixture& f = FuzzFixture();
  std::vector<BYTE> value(data, data + size);
  if (value.empty()) {
    // Without this, an empty input would run on the records left by the input before it. The
    // result is ignored because there may be no value to delete.
    DeletePrinterDataExW(f.printer, u"PrinterDriverData", u"FeatureDataCache_NonDev");
  } else {
    Check(Kppf::SetPrinterDataBinary(f.printer, u"", u"FeatureDataCache_NonDev", value));
  }
  Kppf::CPreservation store;
  Check(store.Initialize(f.description.get(), f.printer, "OEMDM", nullptr, nullptr, false));
  const DWORD dataSize = store.GetDataSize();
  // Checked before the block is allocated, which also bounds that allocation.
  Check(dataSize <= Kppf::kMaxFeatureDataSize);
  uint64_t end = 0;
  for (const Kppf::FeatureDataRecord& r : store.Records()) {
    // Records must lie end to end: one at offset 0 with unit size 2 and count 5 puts the next at
    // 10. The sum is 64-bit, since 65536 * 65536 would wrap to 0 in 32 bits.
    Check(r.offset == end);
    end += static_cast<uint64_t>(r.unitSize) * r.count;
  }
  Check(end == dataSize);
  // Exactly the data size, so AddressSanitizer catches an access even one byte past it.
  std::vector<BYTE> block(dataSize);
  Check(store.AttachBuffer(block.data(), dataSize) || dataSize == 0);
  if (dataSize == 0) return 0;
  for (const char* name : {"C", "S", "Y", "P", "T", "X"}) {
    const char* text = nullptr;
    if (FAILED(store.GetOption(nullptr, name, &text))) continue;
    // Copied so that SetOption does not read its text from storage it may be overwriting.
    const std::string copy = text;
    store.SetOption(nullptr, name, copy.c_str());
  }
  return 0;
}
