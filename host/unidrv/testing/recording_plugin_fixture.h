// A stand-in system with a printer whose driver directory holds the
// recording plug-in (host/unidrv/testing/recording_plugin.cpp), for the
// tests that run the stand-in Unidrv core driver on it: the plug-in's hook
// flags, its log and the walk up to a PDEV with its surface.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"
#include "host/standin/core_tables.h"
#include "host/unidrv/core_driver.h"

namespace kphost::testing {

inline constexpr char16_t kRecordingPrinter[] = u"Recording Printer";
inline constexpr char16_t kRecordingPluginFile[] = u"recorder.dll";
inline constexpr char16_t kRecordingPluginLog[] = u"C:\\plugin.log";

// Two features of the core's part: the resolution and duplex.
inline CoreTables RecordingCoreTables() {
  CoreTables t;
  std::string error;
  EXPECT_TRUE(ParseCoreTables("feature Resolution\noption 300dpi\noption 600dpi\n"
                              "feature Duplex\noption None\noption Long\ndefault None\n",
                              t, error))
      << error;
  return t;
}

class RecordingPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    compat::SpoolerDriver d;
    d.name = u"Recording Driver";
    d.driverPath = u"UNIDRV.DLL";
    ASSERT_TRUE(sys_->spooler().AddDriver(d));
    compat::SpoolerPrinter p;
    p.name = kRecordingPrinter;
    p.driverName = u"Recording Driver";
    ASSERT_TRUE(sys_->spooler().AddPrinter(p));
    const auto host = sys_.Host(sys_->driverDirectory() + u"\\" + kRecordingPluginFile);
    std::filesystem::create_directories(host.parent_path());
    std::filesystem::copy_file(KP_RECORDING_PLUGIN_PATH, host, std::filesystem::copy_options::overwrite_existing);
    sys_->setEnvironmentVariable(u"KP_RECORDING_PLUGIN_LOG", std::u16string(kRecordingPluginLog));
  }

  // The drawing calls the plug-in's DriverDMS hooks.
  void SetHooks(FLONG flags) {
    std::ostringstream hex;
    hex << std::hex << flags;
    const std::string text = hex.str();
    sys_->setEnvironmentVariable(u"KP_RECORDING_PLUGIN_HOOKS", std::u16string(text.begin(), text.end()));
  }

  // The plug-in's record, one entry per call.
  std::vector<std::string> Log() {
    std::ifstream in(sys_.Host(kRecordingPluginLog));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  void ClearLog() { std::filesystem::remove(sys_.Host(kRecordingPluginLog)); }

  // Every step up to a PDEV with its surface.
  void EnableUpToPdev(UnidrvCoreDriver& driver) {
    ASSERT_TRUE(driver.Load(kRecordingPluginFile));
    ASSERT_EQ(driver.CreatePlugin(), S_OK);
    ASSERT_EQ(driver.QueryInfo(), S_OK);
    ASSERT_EQ(driver.Publish(), S_OK);
    ASSERT_EQ(driver.BuildDevmode(), S_OK);
    ASSERT_EQ(driver.EnableDriver(), S_OK);
    ASSERT_EQ(driver.QueryHooks(), S_OK);
    ASSERT_EQ(driver.EnablePdev(), S_OK);
  }

  compat::testing::TestSystem sys_;
  StandInCoreHelperUni helper_{RecordingCoreTables()};
};

}  // namespace kphost::testing
