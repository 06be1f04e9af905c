// The sample's printing-preferences sheet built from its layout data through
// the UI plug-in's object, as the core driver drives it: INIT (every tab
// made and added to the common sheet), the sheet shown headlessly with each
// page activated once (its dialog made, its controls made and shown, their
// first refresh run), then DESTROY; on one plug-in object whose model is
// loaded already. The peer is the text parse of the same description (as
// BM_DescriptionFromText of bench_description.cpp does it: the description
// tree read from the sample's source files, including its layout entries,
// and built into the binary form the plug-in reads).
//
// Counters: the microseconds of one sheet and of one parse, and ratio (the
// sheet's time over the parse's); the sheet is to stay within 3 times the
// parse (ratio at most 3).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "compat/print_oem_ui.h"
#include "compat/spooler.h"
#include "compat/testing/clock.h"
#include "compat/testing/common_sheet.h"
#include "compat/testing/module.h"
#include "compat/testing/spooler.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_script.h"
#include "framework/model/device_description_binary.h"
#include "framework/model/device_description_plugin_bin.h"
#include "framework/model/dxd_tree.h"
#include "framework/platform/text_conv.h"
#include "host/core_ui/core_ui_objects.h"
#include "host/standin/core_helper.h"
#include "host/standin/core_public.h"
#include "host/standin/core_tables.h"
#include "ui/entry/dll_entry.h"
#include "ui/entry/oem_ui.h"

namespace {

using compat::testing::CommonSheetHost;
using compat::testing::ModalScript;

std::filesystem::path SampleDir() {
  if (const char* dir = std::getenv("KP_SOURCE_DIR")) return std::filesystem::path(dir) / "data" / "sample";
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "sample";
}

constexpr char16_t kDriver[] = u"KP Sample Driver";
constexpr char16_t kPrinter[] = u"KP Sample";

// The sample printer on a system of its own, the Unidrv core's objects, and
// the plug-in object published to them with its default DEVMODE.
class SheetFixture {
 public:
  SheetFixture()
      : system_(std::filesystem::temp_directory_path() / ("kp-bench-sheet-" + std::to_string(getpid()))) {
    compat::System::Install(&system_);
    system_.clock().SetVirtual();
    const std::u16string driverDir = system_.driverDirectory();
    system_.modules().setProgramPath(driverDir + u"\\kphost.exe");
    const std::filesystem::path target = system_.MapPath(driverDir);
    std::filesystem::create_directories(target);
    std::vector<std::u16string> files;
    for (const auto& entry : std::filesystem::directory_iterator(SampleDir())) {
      if (!entry.is_regular_file()) continue;
      std::filesystem::copy_file(entry.path(), target / entry.path().filename(),
                                 std::filesystem::copy_options::overwrite_existing);
      files.push_back(driverDir + u"\\" + Kppf::Utf8ToWide(entry.path().filename().string()));
    }
    system_.spooler().AddBuiltInForms();
    compat::SpoolerDriver driver;
    driver.name = kDriver;
    driver.dependentFiles = files;
    system_.spooler().AddDriver(driver);
    compat::SpoolerPrinter printer;
    printer.name = kPrinter;
    printer.driverName = kDriver;
    printer.attributes = PRINTER_ATTRIBUTE_LOCAL;
    system_.spooler().AddPrinter(printer);
    std::u16string name = kPrinter;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(name.data(), &printer_, &defaults)) return;

    kphost::CoreTables tables;
    std::string error;
    if (!kphost::LoadCoreTables(SampleDir() / "KPSAMPLE_UNIDRV.features", tables, error)) return;
    helper_ = std::make_unique<kphost::StandInCoreHelperUni>(tables);
    helper_->SetDeviceName(kPrinter);
    helper_->SetForms(kphost::ReadForms(printer_));
    core_ = std::make_unique<kphost::CoreDriverObject>(helper_.get(), &coreUI_);

    sheetui::ResetCoreDriverKindForTesting();
    DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
    void* factory = nullptr;
    if (DllGetClassObject(CLSID_OEMUI, IID_IClassFactory, &factory) != S_OK || !factory) return;
    void* object = nullptr;
    static_cast<IClassFactory*>(factory)->CreateInstance(nullptr, IID_IPrintOemUI2, &object);
    static_cast<IClassFactory*>(factory)->Release();
    plugin_ = static_cast<IPrintOemUI2*>(object);
    if (!plugin_ || plugin_->PublishDriverInterface(core_.get()) != S_OK ||
        plugin_->PublishDriverInterface(core_.get()) != S_OK) {
      return;
    }
    OEMDMPARAM param{};
    param.cbSize = sizeof param;
    param.hPrinter = printer_;
    if (plugin_->DevMode(OEMDM_SIZE, &param) != S_OK) return;
    const size_t offset = sizeof(DEVMODEW) + helper_->PrivateLength();
    std::vector<BYTE> input = helper_->MakeDevmode(0);
    devmode_ = helper_->MakeDevmode(param.cbBufSize);
    param.pPublicDMIn = reinterpret_cast<DEVMODEW*>(input.data());
    param.pPublicDMOut = reinterpret_cast<DEVMODEW*>(devmode_.data());
    param.pOEMDMOut = devmode_.data() + offset;
    if (plugin_->DevMode(OEMDM_DEFAULT, &param) != S_OK) return;
    helper_->BindCurrentDevmode(reinterpret_cast<DEVMODEW*>(devmode_.data()), static_cast<DWORD>(devmode_.size()));
    params_.cbSize = sizeof params_;
    params_.hPrinter = printer_;
    params_.pPrinterName = name_.data();
    params_.poemuiobj = reinterpret_cast<POEMUIOBJ>(core_.get());
    params_.pPublicDM = reinterpret_cast<DEVMODEW*>(devmode_.data());
    params_.pOEMDM = devmode_.data() + offset;
    params_.dwFlags = DM_USER_DEFAULT;
    // The first sheet loads the model; the ones measured reuse it.
    ok_ = Sheet() == 2;
    sourceFile_ = driverDir + u"\\KPSAMPLE.dxd";
  }
  ~SheetFixture() {
    if (plugin_) plugin_->Release();
    DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
    if (printer_) ClosePrinter(printer_);
    compat::System::Install(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(system_.root(), ec);
  }

  bool ok() const { return ok_; }
  const std::u16string& sourceFile() const { return sourceFile_; }

  // One sheet: INIT, every page shown once, Cancel, DESTROY. The number of
  // pages the sheet showed; 0 when a stage failed.
  size_t Sheet() {
    CommonSheetHost host;
    PROPSHEETUI_INFO info = host.Info(PROPSHEETUI_REASON_INIT, reinterpret_cast<LPARAM>(&params_));
    if (plugin_->DocumentPropertySheets(&info, 0) != S_OK) return 0;
    const size_t pages = host.PageCount();
    ModalScript step = ModalScript::Sheet();
    for (size_t i = 1; i < pages; ++i) step.SwitchPage(static_cast<int>(i));
    step.PressCancel();
    system_.uiScript().QueueAnswer(step);
    const LONG_PTR result = host.Run(u"KP Sample Printing Preferences");
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    if (plugin_->DocumentPropertySheets(&info, 0) != S_OK || result != CPSUI_CANCEL ||
        !system_.uiScript().TakeFailures().empty()) {
      return 0;
    }
    const std::vector<compat::testing::ModalRecord> modals = system_.uiScript().Modals();
    system_.uiScript().ClearModals();
    system_.uiScript().ClearAnswers();
    size_t made = 0;
    if (!modals.empty())
      for (const auto& page : modals.back().pages) made += page.made ? 1 : 0;
    return made;
  }

 private:
  compat::System system_;
  HANDLE printer_ = nullptr;
  std::u16string name_ = kPrinter;
  std::unique_ptr<kphost::StandInCoreHelperUni> helper_;
  kphost::RecordingCoreUI coreUI_;
  std::unique_ptr<kphost::CoreDriverObject> core_;
  IPrintOemUI2* plugin_ = nullptr;
  std::vector<BYTE> devmode_;
  OEMUIPSPARAM params_{};
  std::u16string sourceFile_;
  bool ok_ = false;
};

void BM_SheetBuildAgainstTheDescriptionParse(benchmark::State& state) {
  SheetFixture fixture;
  if (!fixture.ok()) {
    state.SkipWithError("the sample's sheet could not be set up");
    return;
  }
  double sheetSeconds = 0, parseSeconds = 0;
  int64_t rounds = 0;
  for (auto _ : state) {
    const auto a = std::chrono::steady_clock::now();
    const size_t pages = fixture.Sheet();
    const auto b = std::chrono::steady_clock::now();
    Kppf::CDxdTree tree(fixture.sourceFile());
    Kppf::DeviceDescriptionBinary binary;
    const bool built = binary.Build(tree);
    Kppf::CDeviceDescription_PlugIn_bin description(std::move(binary));
    benchmark::DoNotOptimize(description.Binary().RecordCount());
    const auto c = std::chrono::steady_clock::now();
    if (pages != 2 || !built) {
      state.SkipWithError("a sheet or a parse failed");
      break;
    }
    sheetSeconds += std::chrono::duration<double>(b - a).count();
    parseSeconds += std::chrono::duration<double>(c - b).count();
    ++rounds;
  }
  if (rounds > 0) {
    state.counters["sheet_us"] = sheetSeconds / static_cast<double>(rounds) * 1e6;
    state.counters["parse_us"] = parseSeconds / static_cast<double>(rounds) * 1e6;
    state.counters["ratio"] = sheetSeconds / parseSeconds;
  }
}
BENCHMARK(BM_SheetBuildAgainstTheDescriptionParse)->Unit(benchmark::kMicrosecond);

}  // namespace
