// One user change on the sample's Basic tab, the round trip a click makes:
// the Duplex combo box's CBN_SELENDOK, the option applied through the data
// manager and the constraint engine (ExecuteConstraintAction), the refresh
// the control posts, the page's UpdateConstraints and the refresh of every
// control (the toner-save check box follows the sample's rule). The clicks
// alternate between two-sided and one-sided printing, so that each is a
// change.
//
// The peer is the constraint work of the same change alone, on the same
// model and handler, as bench_cst_solve.cpp measures it: ApplyRulesAndClear,
// Solve and RefreshFeatureStates of that (feature, option).
//
// Counters: click_us, the microseconds of one click (on the sample it is to
// stay well under 1000), peer_us, and ratio (click over peer), which is to
// stay at most 4.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "compat/spooler.h"
#include "compat/testing/spooler.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_fixture.h"
#include "compat/testing/ui_script.h"
#include "framework/constraints/cst_handler.h"
#include "framework/manager/device_model_mgr.h"
#include "framework/model/device_description_binary.h"
#include "framework/model/device_description_plugin_bin.h"
#include "framework/model/dxd_tree.h"
#include "framework/platform/resource_handler.h"
#include "framework/platform/system_ui_info.h"
#include "framework/platform/text_conv.h"
#include "host/standin/core_helper.h"
#include "host/standin/core_tables.h"
#include "ui/dialogs/layout_handler.h"
#include "ui/entry/data_mgr.h"
#include "ui/testing/test_page.h"

namespace {

std::filesystem::path SampleDir() {
  if (const char* dir = std::getenv("KP_SOURCE_DIR")) return std::filesystem::path(dir) / "data" / "sample";
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "sample";
}

constexpr char16_t kDriver[] = u"KP Sample Driver";
constexpr char16_t kPrinter[] = u"KP Sample";
constexpr int kDuplexCombo = 1005;
constexpr int kTonerSaveBox = 1008;

// The sample printer, its model with the data manager's collaborators, and
// its Basic tab shown below a window of its own.
class ClickFixture {
 public:
  ClickFixture() : system_(std::filesystem::temp_directory_path() / ("kp-bench-click-" + std::to_string(getpid()))) {
    compat::System::Install(&system_);
    system_.clock().SetVirtual();
    const std::u16string dir = system_.driverDirectory();
    std::filesystem::create_directories(system_.MapPath(dir));
    std::vector<std::u16string> files;
    for (const auto& entry : std::filesystem::directory_iterator(SampleDir())) {
      if (!entry.is_regular_file()) continue;
      std::filesystem::copy_file(entry.path(), system_.MapPath(dir) / entry.path().filename(),
                                 std::filesystem::copy_options::overwrite_existing);
      files.push_back(dir + u"\\" + Kppf::Utf8ToWide(entry.path().filename().string()));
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

    const std::u16string main = dir + u"\\KPSAMPLE.dxd";
    Kppf::CDxdTree tree(main);
    Kppf::DeviceDescriptionBinary binary;
    if (!binary.Build(tree)) return;
    description_ = std::make_unique<Kppf::CDeviceDescription_PlugIn_bin>(std::move(binary));
    description_->SetBaseDirectory(main);
    kphost::CoreTables tables;
    std::string error;
    if (!kphost::LoadCoreTables(SampleDir() / "KPSAMPLE_UNIDRV.features", tables, error)) return;
    helper_ = std::make_unique<kphost::StandInCoreHelperUni>(tables);
    std::memset(&publicDevmode_, 0, sizeof publicDevmode_);
    publicDevmode_.dmSize = sizeof(DEVMODEW);
    manager_ = std::make_unique<Kppf::CDeviceModelMgr>();
    manager_->SetDeviceDescription(description_.get());
    manager_->SetPublicDevmode(&publicDevmode_);
    manager_->SetPrinter(printer_);
    manager_->SetCoreHelperUni(helper_.get());
    if (manager_->Initialize(true) != S_OK) return;
    handler_ = Kppf::CCstHandler::Create(description_.get(), manager_.get());
    resources_ = std::make_unique<Kppf::CResourceHandler>(dir + u"\\");
    if (!layout_.Initialize(description_.get(), manager_.get())) return;
    dataMgr_.SetDeviceModelMgr(manager_.get());
    dataMgr_.SetConstraintHandler(handler_.get());
    dataMgr_.SetLayoutHandler(&layout_);
    dataMgr_.SetResourceHandler(resources_.get());
    params_.cbSize = sizeof params_;
    params_.hPrinter = printer_;
    owner_ = std::make_unique<Kppf::CSystemUIInfo>(nullptr, &params_, nullptr, Kppf::CSystemUIInfo::kDocumentSettings);

    WNDCLASSW wc{};
    wc.lpfnWndProc = &DefWindowProcW;
    wc.lpszClassName = compat::testing::kPlainWindowClass;
    RegisterClassW(&wc);
    window_ = CreateWindowExW(0, compat::testing::kPlainWindowClass, u"sheet", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                              800, 600, nullptr, nullptr, nullptr, nullptr);
    page_ = std::make_unique<sheetui::testing::TestPage>(owner_.get(), &dataMgr_, "TAB_T002_Basic");
    if (!page_->Open(window_)) return;
    ShowWindow(page_->GetWindow(), SW_SHOW);
    compat::testing::PumpMessages();
    ok_ = GetDlgItem(page_->GetWindow(), kDuplexCombo) && GetDlgItem(page_->GetWindow(), kTonerSaveBox);
  }
  ~ClickFixture() {
    if (window_) DestroyWindow(window_);
    page_.reset();
    owner_.reset();
    handler_.reset();
    manager_.reset();
    if (printer_) ClosePrinter(printer_);
    compat::System::Install(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(system_.root(), ec);
  }

  bool ok() const { return ok_; }

  // The user chooses the Duplex list's item `position` (0 one-sided, 1
  // long edge): true when the toner-save check box then is as the rule
  // has it (disabled for two-sided printing). Click and Peer stay out of
  // line, so an instruction count can single them out (callgrind
  // --toggle-collect='*ClickFixture::Click*').
  [[gnu::noinline]] bool Click(int position) {
    const HWND page = page_->GetWindow();
    const HWND combo = GetDlgItem(page, kDuplexCombo);
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(kDuplexCombo, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
    compat::testing::PumpMessages();
    return (IsWindowEnabled(GetDlgItem(page, kTonerSaveBox)) != FALSE) == (position == 0);
  }

  // The constraint work of the same change alone.
  [[gnu::noinline]] void Peer(const char* option) {
    Kppf::CWhyCstInfo why;
    handler_->ApplyRulesAndClear(nullptr, 0, "Duplex", option, why);
    Kppf::CFinalSolutionsInfo solutions;
    benchmark::DoNotOptimize(handler_->Solve(nullptr, 0, "Duplex", option, solutions));
    handler_->RefreshFeatureStates();
    benchmark::DoNotOptimize(handler_->GetFeatureState("SaveToner"));
  }

  bool Failed() { return !system_.uiScript().TakeFailures().empty(); }

 private:
  compat::System system_;
  HANDLE printer_ = nullptr;
  std::unique_ptr<Kppf::CDeviceDescription_PlugIn_bin> description_;
  std::unique_ptr<kphost::StandInCoreHelperUni> helper_;
  DEVMODEW publicDevmode_{};
  std::unique_ptr<Kppf::CDeviceModelMgr> manager_;
  std::unique_ptr<Kppf::ICstHandler> handler_;
  std::unique_ptr<Kppf::CResourceHandler> resources_;
  sheetui::CLayoutHandler layout_;
  sheetui::CDataMgr dataMgr_;
  OEMUIPSPARAM params_{};
  std::unique_ptr<Kppf::CSystemUIInfo> owner_;
  HWND window_ = nullptr;
  std::unique_ptr<sheetui::testing::TestPage> page_;
  bool ok_ = false;
};

void BM_SheetClickAgainstItsConstraintWork(benchmark::State& state) {
  ClickFixture fixture;
  if (!fixture.ok()) {
    state.SkipWithError("the sample's page could not be set up");
    return;
  }
  double clickSeconds = 0, peerSeconds = 0;
  int64_t rounds = 0;
  for (auto _ : state) {
    const int position = static_cast<int>(rounds % 2 == 0 ? 1 : 0);
    const char* option = position == 1 ? "DuplexLongEdge" : "None";
    const auto a = std::chrono::steady_clock::now();
    const bool followed = fixture.Click(position);
    const auto b = std::chrono::steady_clock::now();
    fixture.Peer(option);
    const auto c = std::chrono::steady_clock::now();
    if (!followed || fixture.Failed()) {
      state.SkipWithError("the click did not change the page as the sample's rule has it");
      break;
    }
    clickSeconds += std::chrono::duration<double>(b - a).count();
    peerSeconds += std::chrono::duration<double>(c - b).count();
    ++rounds;
  }
  if (rounds > 0) {
    state.counters["click_us"] = clickSeconds / static_cast<double>(rounds) * 1e6;
    state.counters["peer_us"] = peerSeconds / static_cast<double>(rounds) * 1e6;
    state.counters["ratio"] = clickSeconds / peerSeconds;
  }
}
BENCHMARK(BM_SheetClickAgainstItsConstraintWork)->Unit(benchmark::kMicrosecond);

}  // namespace
