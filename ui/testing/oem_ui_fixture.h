// Test fixture of the UI plug-in object: the sample model installed on the
// test's own system (its files the dependent files of "KP Sample Driver",
// "KP Sample" its printer, optionally with a description source of the
// test's appended), the stand-in core helpers of both core drivers over the
// sample's feature tables, the recording core UI and the core driver's
// object that publishes them, and the plug-in object made through the
// linked-in DllGetClassObject. The module's DllMain runs at the start and
// the end as the loader runs it, and the process-wide core-driver kind
// starts unknown in every test, as in a fresh process.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "compat/module.h"
#include "compat/print_oem_ui.h"
#include "compat/spooler.h"
#include "compat/testing/module.h"
#include "compat/testing/source_tree.h"
#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"
#include "host/core_ui/core_ui_objects.h"
#include "host/standin/core_helper.h"
#include "host/standin/core_tables.h"
#include "ui/entry/dll_entry.h"
#include "ui/entry/oem_ui.h"

namespace sheetui::testing {

inline constexpr char16_t kSampleDriverName[] = u"KP Sample Driver";
inline constexpr char16_t kSamplePrinterName[] = u"KP Sample";

class OemUiTest : public ::testing::Test {
 protected:
  OemUiTest() {
    driverDir_ = sys_->driverDirectory();
    sys_->modules().setProgramPath(driverDir_ + u"\\kphost.exe");
    ResetCoreDriverKindForTesting();
    DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
  }
  ~OemUiTest() override {
    if (plugin_) plugin_->Release();
    plugin_ = nullptr;
    if (printer_) ClosePrinter(printer_);
    DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
    ResetCoreDriverKindForTesting();
  }

  // Installs the sample driver and printer, `extraDescription` (UTF-8
  // description source) added to the driver's files when not empty, the
  // main description's features named in `withoutFeatures` left out, and
  // opens the printer with full access into printer_.
  void InstallSample(const std::string& extraDescription = "",
                     const std::vector<std::string>& withoutFeatures = {}) {
    const std::filesystem::path target = sys_.Host(driverDir_);
    std::filesystem::create_directories(target);
    std::vector<std::u16string> files;
    for (const auto& entry : std::filesystem::directory_iterator(compat::testing::SourceDir() / "data/sample")) {
      if (!entry.is_regular_file()) continue;
      const std::string name = entry.path().filename().string();
      std::filesystem::copy_file(entry.path(), target / name, std::filesystem::copy_options::overwrite_existing);
      files.push_back(driverDir_ + u"\\" + std::u16string(name.begin(), name.end()));
    }
    if (!withoutFeatures.empty()) {
      const std::filesystem::path main = target / "KPSAMPLE.dxd";
      std::string text = compat::testing::ReadFileBytes(main);
      for (const std::string& feature : withoutFeatures) {
        // The feature's block, from its keyword to the brace that closes it.
        const size_t at = text.find("*Feature: " + feature + "\n");
        ASSERT_NE(at, std::string::npos) << feature;
        size_t end = text.find('{', at);
        ASSERT_NE(end, std::string::npos) << feature;
        for (int depth = 0; end < text.size(); ++end) {
          if (text[end] == '{') ++depth;
          if (text[end] == '}' && --depth == 0) break;
        }
        ASSERT_LT(end, text.size()) << feature;
        text.erase(at, end + 1 - at);
      }
      compat::testing::WriteHostFile(main, text);
    }
    if (!extraDescription.empty()) {
      compat::testing::WriteHostFile(target / "KPTEST.dxdt", extraDescription);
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
    printer.attributes = PRINTER_ATTRIBUTE_LOCAL;
    ASSERT_TRUE(sys_->spooler().AddPrinter(printer));
    std::u16string name = kSamplePrinterName;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &defaults));
  }

  static kphost::CoreTables Tables(const char* file) {
    kphost::CoreTables tables;
    std::string error;
    EXPECT_TRUE(kphost::LoadCoreTables(compat::testing::SourceDir() / "data/sample" / file, tables, error)) << error;
    return tables;
  }
  kphost::StandInCoreHelperUni& Uni() {
    if (!uni_) {
      uni_ = std::make_unique<kphost::StandInCoreHelperUni>(Tables("KPSAMPLE_UNIDRV.features"));
      uni_->SetDeviceName(kSamplePrinterName);
    }
    return *uni_;
  }
  kphost::StandInCoreHelperPS& PS() {
    if (!ps_) {
      ps_ = std::make_unique<kphost::StandInCoreHelperPS>(Tables("KPSAMPLE_PSCRIPT.features"));
      ps_->SetDeviceName(kSamplePrinterName);
    }
    return *ps_;
  }
  // The core driver's object of the PostScript or the Unidrv core.
  kphost::CoreDriverObject& Core(bool postScript) {
    if (!core_) {
      core_ = std::make_unique<kphost::CoreDriverObject>(
          postScript ? static_cast<IPrintCoreHelper*>(&PS()) : static_cast<IPrintCoreHelper*>(&Uni()), &coreUI_);
    }
    return *core_;
  }

  // The plug-in object made through the linked-in class factory (once).
  IOemUI* Plugin() {
    if (!plugin_) {
      void* factory = nullptr;
      EXPECT_EQ(DllGetClassObject(CLSID_OEMUI, IID_IClassFactory, &factory), S_OK);
      if (!factory) return nullptr;
      void* object = nullptr;
      EXPECT_EQ(static_cast<IClassFactory*>(factory)->CreateInstance(nullptr, IID_IPrintOemUI2, &object), S_OK);
      static_cast<IClassFactory*>(factory)->Release();
      plugin_ = static_cast<IOemUI*>(static_cast<IPrintOemUI2*>(object));
    }
    return plugin_;
  }
  // The plug-in object published to the core driver's object as the core
  // driver does: helper, then core UI.
  IOemUI* Published(bool postScript) {
    IOemUI* plugin = Plugin();
    EXPECT_EQ(plugin->PublishDriverInterface(&Core(postScript)), S_OK);
    EXPECT_EQ(plugin->PublishDriverInterface(&Core(postScript)), S_OK);
    return plugin;
  }

  // A DEVMODE of the core driver with room for the plug-in's section after
  // the core's part, and that section.
  std::vector<BYTE> NewDevmode(bool postScript, DWORD sectionSize) {
    return postScript ? PS().MakeDevmode(sectionSize) : Uni().MakeDevmode(sectionSize);
  }
  size_t SectionOffset(bool postScript) {
    return sizeof(DEVMODEW) + (postScript ? PS().PrivateLength() : Uni().PrivateLength());
  }

  // DevMode SIZE, then DEFAULT into a new DEVMODE of the core driver.
  std::vector<BYTE> DefaultDevmode(bool postScript, HRESULT* result = nullptr) {
    OEMDMPARAM param{};
    param.cbSize = sizeof param;
    param.hPrinter = printer_;
    EXPECT_EQ(Plugin()->DevMode(OEMDM_SIZE, &param), S_OK);
    std::vector<BYTE> input = NewDevmode(postScript, 0);
    std::vector<BYTE> devmode = NewDevmode(postScript, param.cbBufSize);
    param.pPublicDMIn = reinterpret_cast<DEVMODEW*>(input.data());
    param.pPublicDMOut = reinterpret_cast<DEVMODEW*>(devmode.data());
    param.pOEMDMOut = devmode.data() + SectionOffset(postScript);
    const HRESULT hr = Plugin()->DevMode(OEMDM_DEFAULT, &param);
    if (result) {
      *result = hr;
    } else {
      EXPECT_EQ(hr, S_OK);
    }
    return devmode;
  }

  compat::testing::TestSystem sys_;
  std::u16string driverDir_;
  HANDLE printer_ = nullptr;
  std::unique_ptr<kphost::StandInCoreHelperUni> uni_;
  std::unique_ptr<kphost::StandInCoreHelperPS> ps_;
  kphost::RecordingCoreUI coreUI_;
  std::unique_ptr<kphost::CoreDriverObject> core_;
  IOemUI* plugin_ = nullptr;
};

}  // namespace sheetui::testing
