// Test fixture of the UI plug-in over the bundled sample model: its files
// copied into the driver directory of the test's system (its description
// with any feature entries the test appends), its printer, the stand-in
// Unidrv core helper over the sample's core features (the PostScript one
// over its PostScript features when a test sets postScript_), and the four
// collaborators the plug-in's data manager serves: a real device-model
// manager, the main constraint handler, the layout handler and the resource
// handler, with the plug-in's data manager over them. The device-model
// manager works on the core driver's DEVMODE and the plug-in's section of the
// printer's default DEVMODE.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "compat/spooler.h"
#include "compat/testing/source_tree.h"
#include "compat/testing/test_system.h"
#include "framework/constraints/cst_handler.h"
#include "framework/manager/device_model_mgr.h"
#include "framework/model/device_description_binary.h"
#include "framework/model/description_cache.h"
#include "framework/model/device_description_plugin_bin.h"
#include "framework/model/dxd_tree.h"
#include "framework/platform/resource_handler.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/devmode_handler.h"
#include "framework/settings/plugin_devmode_section.h"
#include "framework/testing/framework_fixture.h"
#include "host/standin/core_helper.h"
#include "host/standin/core_public.h"
#include "host/standin/core_tables.h"
#include "ui/dialogs/layout_handler.h"
#include "ui/testing/fake_data_mgr.h"

namespace sheetui::testing {

class SampleModelTest : public Kppf::testing::FrameworkTest {
 protected:
  // Installs the sample with `extraEntries` appended to its description and
  // makes the collaborators and the data manager over it.
  void Load(const std::string& extraEntries = "") {
    dir_ = sys_->driverDirectory() + u"\\";
    const std::filesystem::path sample = compat::testing::SourceDir() / "data" / "sample";
    for (const auto& entry : std::filesystem::directory_iterator(sample)) {
      if (!entry.is_regular_file()) continue;
      const std::filesystem::path target = sys_.Host(dir_ + Kppf::Utf8ToWide(entry.path().filename().string()));
      std::filesystem::copy_file(entry.path(), target, std::filesystem::copy_options::overwrite_existing);
    }
    EditSample();
    const std::u16string main = dir_ + u"KPSAMPLE.dxd";
    if (!extraEntries.empty()) {
      const std::filesystem::path host = sys_.Host(main);
      compat::testing::WriteHostFile(host, WithoutRedefinedFeatures(compat::testing::ReadHostFile(host), extraEntries) +
                                               "\n" + extraEntries + "\n");
    }

    Kppf::CDxdTree tree(main);
    Kppf::DeviceDescriptionBinary binary;
    ASSERT_TRUE(binary.Build(tree));
    description_ = std::make_unique<Kppf::CDeviceDescription_PlugIn_bin>(std::move(binary));
    description_->SetBaseDirectory(main);

    kphost::CoreTables tables;
    std::string error;
    const char16_t* features = postScript_ ? u"KPSAMPLE_PSCRIPT.features" : u"KPSAMPLE_UNIDRV.features";
    ASSERT_TRUE(kphost::LoadCoreTables(sys_.Host(dir_ + features), tables, error)) << error;
    if (postScript_) {
      ps_ = std::make_unique<kphost::StandInCoreHelperPS>(tables);
    } else {
      uni_ = std::make_unique<kphost::StandInCoreHelperUni>(tables);
    }

    printer_ = sys_.OpenNewLocalPrinter(u"KP Sample", u"KP Sample Driver", {main});
    ASSERT_NE(printer_, nullptr);
    // The public DEVMODE the plug-in works on is the core driver's, as the
    // core driver hands it over: the one the helper's option changes write
    // (a paper size set through the core driver changes its paper fields,
    // found in the printer's forms).
    const auto bind = [&](auto& helper) {
      helper.SetForms(kphost::ReadForms(printer_));
      coreDevmode_ = helper.CurrentDevmode();
      helper.BindCurrentDevmode(&publicDevmode(), static_cast<DWORD>(coreDevmode_.size()));
    };
    if (postScript_) {
      bind(*ps_);
    } else {
      bind(*uni_);
    }

    // A sheet works on a DEVMODE whose plug-in section holds the settings
    // kept there: the printer's default one, as the DEVMODE handler builds
    // it over a device-model manager of its own, so that the test's manager
    // has made no call yet.
    const auto bindModel = [&](Kppf::CDeviceModelMgr& manager) {
      manager.SetDeviceDescription(description_.get());
      manager.SetPublicDevmode(&publicDevmode());
      manager.SetPrinter(printer_);
      if (postScript_) {
        manager.SetCoreHelperPS(ps_.get());
      } else {
        manager.SetCoreHelperUni(uni_.get());
      }
    };
    {
      Kppf::CDeviceModelMgr defaults;
      bindModel(defaults);
      ASSERT_EQ(defaults.Initialize(true), S_OK);
      Kppf::CDevmodeHandler handler(printer_, Kppf::kPluginKindUi);
      section_.assign(handler.GetPrivateDevmodeSize(), 0);
      OEMDMPARAM params{};
      params.cbSize = sizeof params;
      params.hPrinter = printer_;
      params.pPublicDMIn = &publicDevmode();
      params.pPublicDMOut = &publicDevmode();
      params.pOEMDMOut = section_.data();
      params.cbBufSize = static_cast<DWORD>(section_.size());
      ASSERT_EQ(handler.BuildDefault(&params, &defaults), S_OK);
    }
    // The handler read the installed description and the defaults' reads
    // loaded its resource modules: a module or file the test writes after
    // Load (its own strings and templates, a preconfiguration) is read when
    // first used, as without them.
    Kppf::CResourceAccess::ReleaseModules();
    Kppf::CDXDSingleton::ReleaseDescription();

    manager_ = MakeModelMgr();
    bindModel(*manager_);
    manager_->SetPrivateDevmode(reinterpret_cast<Kppf::PluginDevmodeHeader*>(section_.data()));
    ASSERT_EQ(manager_->Initialize(true), S_OK);

    cstHandler_ = Kppf::CCstHandler::Create(description_.get(), manager_.get());
    resources_ = std::make_unique<Kppf::CResourceHandler>(dir_);
    layout_ = std::make_unique<CLayoutHandler>();
    ASSERT_TRUE(layout_->Initialize(description_.get(), manager_.get()));

    dataMgr_.SetDeviceModelMgr(manager_.get());
    dataMgr_.SetConstraintHandler(cstHandler_.get());
    dataMgr_.SetLayoutHandler(layout_.get());
    dataMgr_.SetResourceHandler(resources_.get());
  }

  // Called by Load when the sample's files are in the driver directory
  // (dir_), before they are read (the core driver's features too): a test
  // may change its copies there.
  virtual void EditSample() {}

  // `sample` without the job features (the job type, the secure-print user
  // ID and passcode, the driver's own job mark) and the finishing preview's
  // settings (page layout, N-up, staples, punching, folding ...) and the
  // booklet's and poster's (division, finishing, sheets, limit, tiles) and the
  // separators dialog's open mark that
  // `entries` define anew
  // with a storage of their own ("*OEMDataType:" as the first line of the
  // block): the tests that define their own job type keep it as they
  // define it. A block that only adds to a feature (options, attributes)
  // is merged as before, and every other feature is left as it is.
  static std::string WithoutRedefinedFeatures(std::string sample, const std::string& entries) {
    const std::string keyword = "*Feature: ";
    for (const char* name : {"JobType", "SecurePrintUserID", "SecurePrintPasscode", "DocEventCreateJobType",
                             "MultipleUp", "PageLayout", "ImageRotation", "StapleInMenu", "1Staple",
                             "EnableMixSizePrint", "PunchHoleInMenu", "FoldingType", "OHPInsertEnabled",
                             "InsertSeparators", "PosterMode", "Divide", "BookletFinishing", "SheetsPerSubsets",
                             "MaxBookletNumber", "IsOpenSeparatorsCoversDialog"}) {
      const size_t at = entries.find(keyword + name + "\n");
      if (at == std::string::npos) continue;
      const size_t nameEnd = entries.find('\n', at);
      const size_t body = entries.find_first_not_of(" \t\r\n{", nameEnd);
      if (body == std::string::npos || entries.compare(body, 13, "*OEMDataType:") != 0) continue;
      // The feature's own block, not a control's line that names it.
      size_t start = sample.find("\n" + keyword + name + "\n");
      if (start == std::string::npos) continue;
      ++start;
      size_t end = sample.find('{', start);
      if (end == std::string::npos) continue;
      for (int depth = 0; end < sample.size(); ++end) {
        if (sample[end] == '{') ++depth;
        if (sample[end] == '}' && --depth == 0) break;
      }
      if (end < sample.size()) sample.erase(start, end + 1 - start);
    }
    return sample;
  }

  // The device-model manager Load initialises (a test may make one of a
  // class of its own).
  virtual std::unique_ptr<Kppf::CDeviceModelMgr> MakeModelMgr() { return std::make_unique<Kppf::CDeviceModelMgr>(); }

  void TearDown() override {
    layout_.reset();
    cstHandler_.reset();
    manager_.reset();
    if (printer_) ClosePrinter(printer_);
    printer_ = nullptr;
  }

  // The public part of the core driver's DEVMODE (coreDevmode_).
  DEVMODEW& publicDevmode() { return *reinterpret_cast<DEVMODEW*>(coreDevmode_.data()); }

  std::u16string dir_;
  HANDLE printer_ = nullptr;
  // The core driver's DEVMODE: its public part, then the core driver's own.
  std::vector<BYTE> coreDevmode_;
  // The plug-in's section of the DEVMODE, with the description's defaults.
  std::vector<BYTE> section_;
  std::unique_ptr<Kppf::CDeviceDescription_PlugIn_bin> description_;
  bool postScript_ = false;  // the PostScript core driver instead of Unidrv
  std::unique_ptr<kphost::StandInCoreHelperUni> uni_;
  std::unique_ptr<kphost::StandInCoreHelperPS> ps_;
  std::unique_ptr<Kppf::CDeviceModelMgr> manager_;
  std::unique_ptr<Kppf::ICstHandler> cstHandler_;
  std::unique_ptr<Kppf::CResourceHandler> resources_;
  std::unique_ptr<CLayoutHandler> layout_;
  CDataMgr dataMgr_;
};

}  // namespace sheetui::testing
