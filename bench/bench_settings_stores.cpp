// Creating the nine settings stores of a plug-in object over a generated
// description of 300 features spread over the storage kinds: cold (no
// cached records in printer data, every store walks the description and
// writes its records) against warm (every store takes its cached records).
// Then the first read of every value of a loaded object, which loads it
// lazily from its location.
#include <benchmark/benchmark.h>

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
#include "framework/settings/printer_driver_settings.h"

namespace {

// Indexed by f % 6, so the 300 features fall evenly, 50 to a kind: F0 is OEMDM_MUST, F7 (7 % 6 =
// 1) is PRINTERDATA.
const char* const kKinds[] = {"OEMDM_MUST", "PRINTERDATA", "EXTERNAL", "OEMDM", "TEMPORARY", "EXTERNAL_PRINTERDATA"};

// Builds the description as text. Every feature is a PickOne with options O0 to O4 and default O1,
// and its DMOrder is its own number, so no two features share an order.
std::string Description() {
  std::string t = "*RegSubKey: \"Kp\\Bench\"\n";
  for (int f = 0; f < 300; ++f) {
    t += "*Feature: F" + std::to_string(f) + "\n{\n*OEMDataType: " + kKinds[f % 6] +
         "\n*DataType: WORD\n*InputType: PickOne\n*DMOrder: " + std::to_string(f) + "\n*DefaultOption: O1\n";
    for (int o = 0; o < 5; ++o) t += "*Option: O" + std::to_string(o) + "\n";
    t += "}\n";
  }
  return t;
}

// The system is declared first and so destroyed last, after the description and the names.
struct Fixture {
  compat::System system;
  std::unique_ptr<Kppf::CDeviceDescription_PlugIn_bin> description;
  HANDLE printer = nullptr;
  std::vector<std::string> names;

  Fixture() : system(std::filesystem::temp_directory_path() / ("kp-bench-stores-" + std::to_string(getpid()))) {
    // Installed before the file is written and the printer opened, since both go through the
    // compat layer with Windows paths and names.
    compat::System::Install(&system);
    std::filesystem::create_directories(system.MapPath(u"C:\\desc"));
    const std::string text = Description();
    Kppf::CKpFile file;
    file.Open(u"C:\\desc\\bench.dxd", 1);
    file.Write(text.data(), static_cast<DWORD>(text.size()));
    file.Close();
    Kppf::CDxdTree tree(u"C:\\desc\\bench.dxd");
    Kppf::DeviceDescriptionBinary binary;
    binary.Build(tree);
    description = std::make_unique<Kppf::CDeviceDescription_PlugIn_bin>(std::move(binary));
    description->SetSourceHash(0x600D);
    compat::SpoolerDriver driver;
    driver.name = u"Driver";
    driver.dependentFiles = {u"C:\\desc\\bench.dxd"};
    system.spooler().AddDriver(driver);
    compat::SpoolerPrinter p;
    p.name = u"P";
    p.driverName = u"Driver";
    system.spooler().AddPrinter(p);
    std::u16string name = u"P";
    // Full access, because the cold benchmark deletes printer data through this same handle.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    OpenPrinterW(name.data(), &printer, &defaults);
    // The names must match those Description() generates. They are made here so that the timed
    // reads build no strings.
    for (int f = 0; f < 300; ++f) {
      names.emplace_back("F");
      names.back() += std::to_string(f);
    }
  }
  ~Fixture() {
    ClosePrinter(printer);
    std::error_code ec;
    std::filesystem::remove_all(system.root(), ec);
  }
};

// Built on the first call and kept until exit, so all the benchmarks share one printer, and
// records one leaves in its printer data are there for the next.
Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void BM_CreateStoresCold(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    state.PauseTiming();
    // Runs in every iteration because the stores created below write the records again; without it
    // only the first pass could be cold. The timer is paused, so the deletion is not counted.
    DeletePrinterDataExW(f.printer, u"PrinterDriverData", Kppf::kFeatureDataCacheIdName);
    state.ResumeTiming();
    Kppf::CPrinterDriverSettings settings(f.description.get(), f.printer, nullptr);
    benchmark::DoNotOptimize(settings.Store(0));
  }
}
BENCHMARK(BM_CreateStoresCold)->Unit(benchmark::kMillisecond);

// The object made before the loop leaves the records in place, so the first timed iteration is
// warm too, even when this benchmark runs alone.
void BM_CreateStoresWarm(benchmark::State& state) {
  Fixture& f = Shared();
  { Kppf::CPrinterDriverSettings prime(f.description.get(), f.printer, nullptr); }
  for (auto _ : state) {
    Kppf::CPrinterDriverSettings settings(f.description.get(), f.printer, nullptr);
    benchmark::DoNotOptimize(settings.Store(0));
  }
}
BENCHMARK(BM_CreateStoresWarm)->Unit(benchmark::kMillisecond);

// One iteration is 300 reads, so the time of a single read is the reported figure divided by 300.
void BM_FirstReadOfEveryValue(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    state.PauseTiming();
    // A new object each time, since a value already read would no longer be loaded from its
    // location.
    Kppf::CPrinterDriverSettings settings(f.description.get(), f.printer, nullptr);
    settings.LoadSettings(f.printer, 0);
    state.ResumeTiming();
    for (const std::string& name : f.names) {
      const char* text = nullptr;
      benchmark::DoNotOptimize(settings.GetOption(nullptr, 0, name.c_str(), &text));
    }
  }
}
BENCHMARK(BM_FirstReadOfEveryValue)->Unit(benchmark::kMillisecond);

}  // namespace
