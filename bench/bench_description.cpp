// The device description read from its text source files against the same
// description loaded from its binary form, side by side; for the bundled
// sample model (range 0) and a generated large model (range 1), plus the
// hashed feature and option lookups that sheets repeat thousands of times.
// The load from the binary file is also split into its two halves: the
// checks of bytes in memory, and the file's bytes through the system.
// The module's description as a process gets it (CDXDSingleton) cold, built
// from the text and written to the cache, against warm, from the cache.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "compat/spooler.h"
#include "compat/testing/spooler.h"
#include "compat/testing/system.h"
#include "framework/model/description_cache.h"
#include "framework/model/device_description_binary.h"
#include "framework/model/device_description_plugin_bin.h"
#include "framework/model/dxd_tree.h"
#include "framework/platform/kp_file.h"

namespace {

std::filesystem::path SampleDir() {
  if (const char* dir = std::getenv("KP_SOURCE_DIR")) return std::filesystem::path(dir) / "data" / "sample";
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "sample";
}

// 200 features of 20 options, each option with four attributes.
std::string LargeDescription() {
  std::string t = "*ModelName: \"Large\"\n";
  for (int f = 0; f < 200; ++f) {
    t += "*Feature: Feature" + std::to_string(f) + "\n{\n*rcNameID: RESDLL.Strings." + std::to_string(1000 + f) +
         "\n*OEMDataType: OEMDM_MUST\n*DataType: BYTE\n*DefaultOption: O0\n";
    for (int o = 0; o < 20; ++o) {
      t += "*Option: O" + std::to_string(o) + "\n{\n*rcNameID: RESDLL.Strings." + std::to_string(2000 + o) +
           "\n*Value: " + std::to_string(o + 1) + "\n*GPDKeywordMap: K" + std::to_string(o) +
           "\n*PageDimensions: (210000, 297000)\n}\n";
    }
    t += "}\n";
  }
  return t;
}

// The stand-in system with both descriptions as text (C:\desc\sample.dxd
// with its include, C:\desc\large.dxd) and as binary files (.dxdc).
struct Fixture {
  compat::System system;
  Fixture() : system(std::filesystem::temp_directory_path() / ("kp-bench-desc-" + std::to_string(getpid()))) {
    compat::System::Install(&system);
    const auto dir = system.MapPath(u"C:\\desc");
    std::filesystem::create_directories(dir);
    for (const auto& e : std::filesystem::directory_iterator(SampleDir())) {
      std::filesystem::copy_file(e.path(), dir / e.path().filename(), std::filesystem::copy_options::overwrite_existing);
    }
    std::filesystem::rename(dir / "KPSAMPLE.dxd", dir / "sample.dxd");
    std::ofstream(dir / "large.dxd") << LargeDescription();
    for (int i = 0; i < 2; ++i) {
      Kppf::CDxdTree tree(TextPath(i));
      Kppf::DeviceDescriptionBinary binary;
      binary.Build(tree);
      Kppf::CKpFile file;
      file.Open(BinaryPath(i).c_str(), 1);
      binary.Write(file);
    }
    // One printer per description, its driver listing the text source.
    for (int i = 0; i < 2; ++i) {
      compat::SpoolerDriver driver;
      driver.name = DriverName(i);
      driver.dependentFiles = {TextPath(i)};
      system.spooler().AddDriver(driver);
      compat::SpoolerPrinter printer;
      printer.name = DriverName(i);
      printer.driverName = DriverName(i);
      system.spooler().AddPrinter(printer);
      std::u16string name = DriverName(i);
      OpenPrinterW(name.data(), &printers[i], nullptr);
    }
  }
  ~Fixture() {
    Kppf::CDXDSingleton::ReleaseDescription();
    for (HANDLE printer : printers) ClosePrinter(printer);
    compat::System::Install(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(system.root(), ec);
  }
  static std::u16string TextPath(int i) { return i == 0 ? u"C:\\desc\\sample.dxd" : u"C:\\desc\\large.dxd"; }
  static std::u16string BinaryPath(int i) { return i == 0 ? u"C:\\desc\\sample.dxdc" : u"C:\\desc\\large.dxdc"; }
  static std::u16string DriverName(int i) { return i == 0 ? u"Sample Module" : u"Large Module"; }
  // Where the module's cache of printer i goes: beside its source.
  static std::u16string CachePath(int i) { return u"C:\\desc\\" + DriverName(i) + u".dxdc"; }
  HANDLE printers[2] = {};
};

Fixture& Files() {
  static Fixture fixture;
  return fixture;
}

void BM_DescriptionFromText(benchmark::State& state) {
  const std::u16string path = Files().TextPath(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Kppf::CDxdTree tree(path);
    Kppf::DeviceDescriptionBinary binary;
    if (!binary.Build(tree)) state.SkipWithError("build failed");
    Kppf::CDeviceDescription_PlugIn_bin description(std::move(binary));
    benchmark::DoNotOptimize(description.Binary().RecordCount());
  }
}
BENCHMARK(BM_DescriptionFromText)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_DescriptionFromBinary(benchmark::State& state) {
  const std::u16string path = Files().BinaryPath(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Kppf::DeviceDescriptionBinary binary;
    if (!binary.Read(path)) state.SkipWithError("read failed");
    Kppf::CDeviceDescription_PlugIn_bin description(std::move(binary));
    benchmark::DoNotOptimize(description.Binary().RecordCount());
  }
}
BENCHMARK(BM_DescriptionFromBinary)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The two halves of the load above. The checks and the copy of bytes
// already in memory (no file at all):
void BM_DescriptionFromBinaryImage(benchmark::State& state) {
  Kppf::DeviceDescriptionBinary loaded;
  if (!loaded.Read(Files().BinaryPath(static_cast<int>(state.range(0))))) state.SkipWithError("read failed");
  const std::vector<BYTE> bytes = loaded.Bytes();
  for (auto _ : state) {
    Kppf::DeviceDescriptionBinary binary;
    if (!binary.ReadImage(bytes.data(), bytes.size())) state.SkipWithError("check failed");
    Kppf::CDeviceDescription_PlugIn_bin description(std::move(binary));
    benchmark::DoNotOptimize(description.Binary().RecordCount());
  }
}
BENCHMARK(BM_DescriptionFromBinaryImage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// and the file's bytes alone: open, one read past its end, close.
void BM_BinaryFileBytes(benchmark::State& state) {
  const std::u16string path = Files().BinaryPath(static_cast<int>(state.range(0)));
  std::vector<BYTE> buffer(1 << 20);
  for (auto _ : state) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    const DWORD size = static_cast<DWORD>(buffer.size());
    DWORD got = 0;
    if (file == INVALID_HANDLE_VALUE || !ReadFile(file, buffer.data(), size, &got, nullptr))
      state.SkipWithError("read failed");
    CloseHandle(file);
    benchmark::DoNotOptimize(got);
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_BinaryFileBytes)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A new process without a cache: the sources are parsed, the binary form
// built and written.
void BM_ModuleDescriptionCold(benchmark::State& state) {
  const int i = static_cast<int>(state.range(0));
  HANDLE printer = Files().printers[i];
  for (auto _ : state) {
    Kppf::CDXDSingleton::ReleaseDescription();
    DeleteFileW(Files().CachePath(i).c_str());
    benchmark::DoNotOptimize(Kppf::CDXDSingleton::Instance().GetDescription(printer));
  }
}
BENCHMARK(BM_ModuleDescriptionCold)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A new process with a current cache: the source hash from the directory
// entries and one file read.
void BM_ModuleDescriptionWarm(benchmark::State& state) {
  const int i = static_cast<int>(state.range(0));
  HANDLE printer = Files().printers[i];
  Kppf::CDXDSingleton::ReleaseDescription();
  Kppf::CDXDSingleton::Instance().GetDescription(printer);  // writes the cache
  for (auto _ : state) {
    Kppf::CDXDSingleton::ReleaseDescription();
    benchmark::DoNotOptimize(Kppf::CDXDSingleton::Instance().GetDescription(printer));
  }
}
BENCHMARK(BM_ModuleDescriptionWarm)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One feature by name, then one of its options by value and its first
// attribute: the shape of most questions a sheet asks.
void BM_FeatureOptionLookup(benchmark::State& state) {
  Kppf::DeviceDescriptionBinary binary;
  binary.Read(Files().BinaryPath(1));
  Kppf::CDeviceDescription_PlugIn_bin description(std::move(binary));
  int f = 0;
  for (auto _ : state) {
    const std::string name = "Feature" + std::to_string(f);
    f = (f + 37) % 200;
    Kppf::DescriptionNodeRef feature, option;
    description.FindChildByValue(nullptr, &feature, "*Feature:", name.c_str());
    description.FindChildByValue(&feature, &option, "*Option:", "O17");
    const char* text = nullptr;
    int length = 0;
    description.GetNthChildValue(&option, &text, &length, "*GPDKeywordMap:", 0);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_FeatureOptionLookup);

}  // namespace
