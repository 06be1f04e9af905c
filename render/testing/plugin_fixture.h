// Test support: the sample printer on a test's own system, with the render
// plug-in run in two ways:
//   - through the stand-in Unidrv core driver (host/unidrv/core_driver.h),
//     on the built module copied into the driver directory as
//     "renderhook.dll" (the protocol as the core driver walks it);
//   - through the plug-in's own code linked into the test (its DllMain is
//     run at the fixture's start and end as the loader runs it, so that its
//     locks exist and the framework's process-wide state is given back).
//
// The sample model is installed from data/sample: its description, device
// data, resource modules and settings files become the dependent files of
// "KP Sample Driver", and "KP Sample" its printer. A test may add a
// description source of its own (a ".dxdt" file loaded after the sample's
// description) and leave the device data out. The test program stands in
// the driver directory (kphost.exe), so that the module directory of the
// linked-in copy is the driver's.
//
// A PDEV of the loaded module is the same record as the linked-in code's:
// tests read it through the core driver's device object (OemPdevOfDriver).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "compat/module.h"
#include "compat/print_oem.h"
#include "compat/spooler.h"
#include "compat/testing/module.h"
#include "compat/testing/source_tree.h"
#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"
#include "host/standin/core_helper.h"
#include "host/standin/core_tables.h"
#include "host/unidrv/core_driver.h"
#include "render/entry/dll_entry.h"
#include "render/entry/render_pdev.h"
#include "render/entry/trace_log.h"

namespace render::testing {

inline constexpr char16_t kSampleDriverName[] = u"KP Sample Driver";
inline constexpr char16_t kSamplePrinterName[] = u"KP Sample";
inline constexpr char16_t kPluginFileName[] = u"renderhook.dll";

struct SampleInstall {
  // A description source added to the sample's (its text, UTF-8); none
  // when empty.
  std::string extraDescription;
  // The sample's device-data pair among the driver's files.
  bool deviceData = true;
  // The printer's attributes (PRINTER_ATTRIBUTE_*).
  DWORD attributes = PRINTER_ATTRIBUTE_LOCAL;
};

// The core driver's object that a test publishes to the linked-in plug-in:
// its QueryInterface answers the core helper (both of its ids) and
// IPrintOemDriverUni, whose DrvWriteSpoolBuf keeps the bytes. The test owns
// it; AddRef and Release only count. Every interface id asked is recorded.
class TestCoreObject final : public IPrintOemDriverUni {
 public:
  explicit TestCoreObject(kphost::StandInCoreHelperUni& helper) : helper_(helper) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    asked.push_back(iid);
    if (!object) return E_POINTER;
    *object = nullptr;
    if (IsEqualGUID(iid, IID_IPrintCoreHelperUniRender) || IsEqualGUID(iid, IID_IPrintCoreHelperUni)) {
      return answerHelper ? helper_.QueryInterface(iid, object) : E_NOINTERFACE;
    }
    if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IPrintOemDriverUni)) return E_NOINTERFACE;
    *object = static_cast<IPrintOemDriverUni*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return references == 0 ? 0 : --references; }
  // Takes at most `takeLimit` bytes of each write.
  HRESULT DrvWriteSpoolBuf(PDEVOBJ, PVOID buffer, DWORD size, DWORD* written) override {
    const DWORD taken = std::min(size, takeLimit);
    spooled.append(static_cast<const char*>(buffer), taken);
    if (written) *written = taken;
    return taken == size ? S_OK : E_FAIL;
  }

  std::vector<IID> asked;
  bool answerHelper = true;
  ULONG references = 1;  // the test's
  DWORD takeLimit = 0xFFFFFFFF;
  std::string spooled;

 private:
  kphost::StandInCoreHelperUni& helper_;
};

// A PDEV of the linked-in plug-in as the core driver keeps it: the device
// object first, the DEVMODE it points into, the surface description the
// plug-in fills, and the device surface whose dhpdev is the device object.
struct TestPdev {
  DEVOBJ devobj{};
  GDIINFO gdiInfo{};
  DEVINFO devInfo{};
  HSURF patterns[6]{};
  DRVENABLEDATA coreTable{};
  std::vector<BYTE> devmode;
  SURFOBJ surface{};
  bool enabled = false;

  COemPdev* owner() const { return OemPdevOf(&devobj); }
  RenderPdev* pdev() const { return owner() ? owner()->RenderPdev : nullptr; }
  DEVMODEW* publicDevmode() { return reinterpret_cast<DEVMODEW*>(devmode.data()); }
};

class RenderPluginTest : public ::testing::Test {
 protected:
  RenderPluginTest() {
    ForgetTraceState();
    driverDir_ = sys_->driverDirectory();
    sys_->modules().setProgramPath(driverDir_ + u"\\kphost.exe");
    DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
  }
  ~RenderPluginTest() override {
    if (helper_) helper_->BindCurrentDevmode(nullptr, 0);
    for (const auto& pdev : testPdevs_) {
      if (pdev->enabled && plugin_) plugin_->DisablePDEV(&pdev->devobj);
    }
    testPdevs_.clear();
    if (plugin_) plugin_->Release();
    plugin_ = nullptr;
    driver_.reset();
    if (printer_) ClosePrinter(printer_);
    DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
    ForgetTraceState();
  }

  // Installs the sample driver and printer and opens the printer (full
  // access) into printer_.
  void InstallSample(const SampleInstall& install = {}) {
    const std::filesystem::path target = sys_.Host(driverDir_);
    std::filesystem::create_directories(target);
    std::vector<std::u16string> files;
    for (const auto& entry : std::filesystem::directory_iterator(compat::testing::SourceDir() / "data/sample")) {
      if (!entry.is_regular_file()) continue;
      const std::string name = entry.path().filename().string();
      const std::string extension = entry.path().extension().string();
      if (!install.deviceData && (extension == ".ddd" || extension == ".cdd")) continue;
      std::filesystem::copy_file(entry.path(), target / name, std::filesystem::copy_options::overwrite_existing);
      files.push_back(driverDir_ + u"\\" + std::u16string(name.begin(), name.end()));
    }
    if (!install.extraDescription.empty()) {
      compat::testing::WriteHostFile(target / "KPTEST.dxdt", install.extraDescription);
      files.push_back(driverDir_ + u"\\KPTEST.dxdt");
    }
    sys_->spooler().AddBuiltInForms();
    compat::SpoolerDriver driver;
    driver.name = kSampleDriverName;
    driver.dependentFiles = files;
    ASSERT_TRUE(sys_->spooler().AddDriver(driver));
    compat::SpoolerPrinter printer;
    printer.name = kSamplePrinterName;
    printer.driverName = kSampleDriverName;
    printer.attributes = install.attributes;
    ASSERT_TRUE(sys_->spooler().AddPrinter(printer));
    std::u16string name = kSamplePrinterName;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &defaults));
  }

  // The core helper of the sample's Unidrv features.
  kphost::StandInCoreHelperUni& Helper() {
    if (!helper_) {
      kphost::CoreTables tables;
      std::string error;
      EXPECT_TRUE(kphost::LoadCoreTables(compat::testing::SourceDir() / "data/sample/KPSAMPLE_UNIDRV.features",
                                         tables, error))
          << error;
      helper_ = std::make_unique<kphost::StandInCoreHelperUni>(tables);
      helper_->SetDeviceName(kSamplePrinterName);
    }
    return *helper_;
  }

  // The stand-in core driver on the built module at `modulePath`, copied
  // into the driver directory.
  kphost::UnidrvCoreDriver& Driver(const std::filesystem::path& modulePath) {
    if (!driver_) {
      std::filesystem::copy_file(modulePath, sys_.Host(driverDir_ + u"\\" + kPluginFileName),
                                 std::filesystem::copy_options::overwrite_existing);
      driver_ = std::make_unique<kphost::UnidrvCoreDriver>(kSamplePrinterName, Helper());
    }
    return *driver_;
  }

  // Every step of the core driver up to a PDEV with its surface.
  void EnableUpToPdev(kphost::UnidrvCoreDriver& driver) {
    ASSERT_TRUE(driver.Load(kPluginFileName));
    ASSERT_EQ(driver.CreatePlugin(), S_OK);
    ASSERT_EQ(driver.QueryInfo(), S_OK);
    ASSERT_EQ(driver.Publish(), S_OK);
    ASSERT_EQ(driver.BuildDevmode(), S_OK);
    ASSERT_EQ(driver.EnableDriver(), S_OK);
    ASSERT_EQ(driver.QueryHooks(), S_OK);
    ASSERT_EQ(driver.EnablePdev(), S_OK);
  }

  // The linked-in plug-in object, made through the linked-in
  // DllGetClassObject and published to `core` (the fixture's TestCoreObject
  // when null); made once per test.
  IPrintOemUni3* Plugin(TestCoreObject* core = nullptr) {
    if (!plugin_) {
      void* factory = nullptr;
      EXPECT_EQ(DllGetClassObject(CLSID_OEMRENDER, IID_IClassFactory, &factory), S_OK);
      if (!factory) return nullptr;
      void* object = nullptr;
      EXPECT_EQ(static_cast<IClassFactory*>(factory)->CreateInstance(nullptr, IID_IPrintOemUni3, &object), S_OK);
      static_cast<IClassFactory*>(factory)->Release();
      plugin_ = static_cast<IPrintOemUni3*>(object);
      if (plugin_) plugin_->PublishDriverInterface(core ? core : &CoreObject());
    }
    return plugin_;
  }
  TestCoreObject& CoreObject() {
    if (!core_) core_ = std::make_unique<TestCoreObject>(Helper());
    return *core_;
  }

  // The core driver's default DEVMODE with the plug-in's default section
  // after the core's part (DevMode OEMDM_SIZE, then OEMDM_DEFAULT).
  std::vector<BYTE> DefaultDevmode() {
    OEMDMPARAM param{};
    param.cbSize = sizeof param;
    param.hPrinter = printer_;
    EXPECT_EQ(Plugin()->DevMode(OEMDM_SIZE, &param), S_OK);
    std::vector<BYTE> input = Helper().MakeDevmode();
    std::vector<BYTE> devmode = Helper().MakeDevmode(param.cbBufSize);
    param.pPublicDMIn = reinterpret_cast<DEVMODEW*>(input.data());
    param.pPublicDMOut = reinterpret_cast<DEVMODEW*>(devmode.data());
    param.pOEMDMOut = devmode.data() + sizeof(DEVMODEW) + Helper().PrivateLength();
    EXPECT_EQ(Plugin()->DevMode(OEMDM_DEFAULT, &param), S_OK);
    return devmode;
  }

  // A PDEV of the linked-in plug-in for `devmode` (the default DEVMODE when
  // empty); the fixture disables it at the end unless the test did. The
  // DEVMODE's section is the bytes after the core's part. As the core
  // driver's, the core helper's current settings (calls with a null
  // DEVMODE) become those of the PDEV's DEVMODE.
  TestPdev& EnableTestPdev(std::vector<BYTE> devmode = {}, HRESULT* result = nullptr) {
    auto pdev = std::make_unique<TestPdev>();
    pdev->devmode = devmode.empty() ? DefaultDevmode() : std::move(devmode);
    pdev->coreTable.iDriverVersion = 0x10000;
    static BYTE patternSurfaces[6];
    for (int i = 0; i < 6; ++i) pdev->patterns[i] = reinterpret_cast<HSURF>(&patternSurfaces[i]);
    DEVOBJ& d = pdev->devobj;
    d.dwSize = sizeof(DEVOBJ);
    d.hEngine = reinterpret_cast<HANDLE>(pdev.get());
    d.hPrinter = printer_;
    d.pPublicDM = pdev->publicDevmode();
    const size_t section = sizeof(DEVMODEW) + Helper().PrivateLength();
    d.pOEMDM = pdev->devmode.size() > section ? pdev->devmode.data() + section : nullptr;
    std::u16string name = kSamplePrinterName;
    PDEVOEM oem = nullptr;
    Helper().BindCurrentDevmode(pdev->publicDevmode(), static_cast<DWORD>(pdev->devmode.size()));
    const HRESULT hr = Plugin()->EnablePDEV(&d, name.data(), 6, pdev->patterns, sizeof(GDIINFO), &pdev->gdiInfo,
                                            sizeof(DEVINFO), &pdev->devInfo, &pdev->coreTable, &oem);
    if (result) *result = hr;
    EXPECT_TRUE(hr == S_OK || result) << std::hex << hr;
    d.pdevOEM = oem;
    pdev->enabled = hr == S_OK;
    pdev->surface.dhpdev = reinterpret_cast<DHPDEV>(&pdev->devobj);
    pdev->surface.iType = STYPE_DEVICE;
    pdev->surface.sizlBitmap = SIZEL{static_cast<LONG>(pdev->gdiInfo.ulHorzRes), static_cast<LONG>(pdev->gdiInfo.ulVertRes)};
    testPdevs_.push_back(std::move(pdev));
    return *testPdevs_.back();
  }
  HRESULT DisableTestPdev(TestPdev& pdev) {
    pdev.enabled = false;
    return Plugin()->DisablePDEV(&pdev.devobj);
  }

  // The loaded module's COemPdev and RenderPdev of the core driver's PDEV.
  static COemPdev* OemPdevOfDriver(kphost::UnidrvCoreDriver& driver) { return OemPdevOf(driver.devobj()); }
  static RenderPdev* RenderPdevOfDriver(kphost::UnidrvCoreDriver& driver) {
    COemPdev* owner = OemPdevOfDriver(driver);
    return owner ? owner->RenderPdev : nullptr;
  }

  compat::testing::TestSystem sys_;
  std::u16string driverDir_;
  HANDLE printer_ = nullptr;
  std::unique_ptr<kphost::StandInCoreHelperUni> helper_;
  std::unique_ptr<kphost::UnidrvCoreDriver> driver_;
  std::unique_ptr<TestCoreObject> core_;
  IPrintOemUni3* plugin_ = nullptr;
  std::vector<std::unique_ptr<TestPdev>> testPdevs_;
};

}  // namespace render::testing
