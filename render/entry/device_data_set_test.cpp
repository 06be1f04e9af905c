/*
 * Exercises finding, loading and freeing the device-data set, and building colour-engine paths,
 * against a simulated spooler and file system. Each test registers printers whose drivers have
 * chosen dependent files and driver paths, writes the data files it needs, and checks the result
 * the functions give. The trace-switch test goes through its stages in order, because once the
 * switch has been read the earlier expectations could no longer be checked.
 */
#include "render/entry/device_data_set.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "compat/memory.h"
#include "compat/testing/spooler.h"
#include "framework/testing/fake_device_model_mgr.h"
#include "render/entry/device_data_query.h"
#include "render/entry/trace_log.h"
#include "render/testing/device_data_fixture.h"

namespace {

using namespace render;
using namespace render::testing;

// Keeps the printer handles a test opens and closes them in its destructor, which runs before the
// base fixture's own and so while the simulated system is still there.
class DeviceDataSetTest : public DeviceDataTest {
 protected:
  ~DeviceDataSetTest() override {
    for (HANDLE p : printers_) ClosePrinter(p);
  }

  // A new printer on a new driver with these dependent files (bare names
  // are placed in the driver directory) and driver path.
  HANDLE Printer(std::vector<std::u16string> files, std::u16string driverPath = u"UNIDRV.DLL") {
    // The letter comes from the number of printers opened so far: the first is "Printer A", the
    // next "Printer B". A test can thus add several printers, each with its own driver, without a
    // name clash.
    const std::u16string n = std::u16string(u"Printer ") + static_cast<char16_t>(u'A' + printers_.size());
    compat::SpoolerDriver d;
    d.name = n + u" Driver";
    d.driverPath = std::move(driverPath);
    d.dependentFiles = std::move(files);
    EXPECT_TRUE(sys_->spooler().AddDriver(d));
    compat::SpoolerPrinter p;
    p.name = n;
    p.driverName = d.name;
    EXPECT_TRUE(sys_->spooler().AddPrinter(p));
    HANDLE handle = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    EXPECT_TRUE(OpenPrinterW(p.name.data(), &handle, &defaults));
    printers_.push_back(handle);
    return handle;
  }

  std::vector<HANDLE> printers_;
};

TEST_F(DeviceDataSetTest, TheFirstDependentFileEndingInDddIsTheDeviceDataFile) {
  // The first row holds near misses: "model.ddd.bak" ends in ".bak", "modelddd" has no dot, and
  // "model.dd" is one letter short. The third row has two matches, so it shows that list order
  // decides.
  const struct {
    std::vector<std::u16string> files;
    std::u16string found;  // "" for none
  } kCases[] = {
      {{u"model.cdd", u"model.dll", u"model.ddd.bak", u"modelddd", u"model.dd"}, u""},
      {{}, u""},
      {{u"a.dll", u"Model.DDD", u"other.ddd"}, u"Model.DDD"},
      {{u"x.Ddd"}, u"x.Ddd"},
  };
  for (const auto& c : kCases) {
    WCHAR* name = FindDeviceDataFileName(Printer(c.files));
    // The expected name is a full path because the spooler places bare names in the driver
    // directory. A null result is compared as empty text.
    EXPECT_EQ(Wide(name), c.found.empty() ? u"" : PathOf(c.found));
    if (name) GlobalFree(name);
  }
  EXPECT_EQ(FindDeviceDataFileName(nullptr), nullptr);
}

TEST_F(DeviceDataSetTest, ADependentFileListWithoutADddGivesNoSet) {
  // Both files are on disk, so the null result can only come from the driver's list.
  WritePair(writer_.Ddd(), writer_.Cdd());
  EXPECT_EQ(LoadDeviceDataSet(Printer({u"model.cdd", u"model.ddd.bak"})), nullptr);
  EXPECT_EQ(LoadDeviceDataSet(nullptr), nullptr);
}

TEST_F(DeviceDataSetTest, ASetLoadsFromThePrinterWhoseDriverListsADdd) {
  writer_.header.secondDescription = "KP Sample 3000";
  // The record is placed in the .cdd, so the lookup below succeeds only if the set's second reader
  // is open and usable.
  writer_.Add(17, 1, DdSizes{1, 2, 3, 4}, DdFile::Cdd);
  WritePair(writer_.Ddd(), writer_.Cdd());
  DeviceDataSet* set = LoadDeviceDataSet(Printer({u"model.gpd", u"model.DDD", u"model.cdd"}));
  ASSERT_NE(set, nullptr);
  ASSERT_NE(set->DddReader, nullptr);
  ASSERT_NE(set->CddReader, nullptr);
  EXPECT_NE(set->DddReader->loaded, nullptr);
  // The link between the readers shows that they were opened as a pair and not one by one.
  EXPECT_EQ(set->CddReader->partner, set->DddReader);
  EXPECT_EQ(Wide(set->CddReader->fileName), u"model.cdd");
  DeviceDataRecord* record = nullptr;
  ASSERT_EQ(LoadDeviceDataRecordById(0, set->DddReader, set->CddReader, 17, 1, &record), 0);
  EXPECT_EQ(record->reader, set->CddReader);
  FreeDeviceDataRecord(&record, -1);
  EXPECT_EQ(FreeDeviceDataSet(set), 1);
  EXPECT_EQ(FreeDeviceDataSet(nullptr), 0);
}

TEST_F(DeviceDataSetTest, ADddThatCannotBeOpenedGivesNoSet) {
  // Two different failures: here the .ddd exists but its companion does not, while "absent.ddd" is
  // listed by the driver and is not on disk.
  WriteFile(u"model.ddd", writer_.Ddd());  // no .cdd
  EXPECT_EQ(LoadDeviceDataSet(Printer({u"model.ddd"})), nullptr);
  EXPECT_EQ(LoadDeviceDataSet(Printer({u"absent.ddd"})), nullptr);
}

TEST_F(DeviceDataSetTest, FreeingASetWithAReaderAlreadyClosedAnswers0) {
  WritePair(writer_.Ddd(), writer_.Cdd());
  DeviceDataSet* set = LoadDeviceDataSet(Printer({u"model.ddd"}));
  ASSERT_NE(set, nullptr);
  // The set's own close then meets a reader that is no longer loaded. That turns the answer into
  // 0, though the set is still freed and must not be used again.
  EXPECT_EQ(CloseDeviceDataReader(set->CddReader), 0);
  EXPECT_EQ(FreeDeviceDataSet(set), 0);
}

TEST_F(DeviceDataSetTest, TheModelSettingsFileBesideThePlugInRereadsTheTraceSwitch) {
  WritePair(writer_.Ddd(), writer_.Cdd());
  // The file with the switch value is there from the start, so an unread switch in the first two
  // stages is due to the missing model.cfg alone.
  WriteFile(u"KP6KLAL.CFG", "[LOG]\nLog=0x3\n");
  HANDLE printer = Printer({u"model.ddd"});

  // Without model.cfg the switch is not read.
  DeviceDataSet* set = LoadDeviceDataSet(printer);
  ASSERT_NE(set, nullptr);
  EXPECT_FALSE(GetTraceSwitchState().read);
  FreeDeviceDataSet(set);

  // A folder of that name is not the file.
  ASSERT_TRUE(CreateDirectoryW(PathOf(u"model.cfg").c_str(), nullptr));
  set = LoadDeviceDataSet(printer);
  ASSERT_NE(set, nullptr);
  EXPECT_FALSE(GetTraceSwitchState().read);
  FreeDeviceDataSet(set);
  // The folder has to go before a file can take its name.
  ASSERT_TRUE(std::filesystem::remove(sys_.Host(PathOf(u"model.cfg"))));

  // The contents have nothing to do with logging: the bits 0x3 expected below come from
  // KP6KLAL.CFG, and this file only triggers the read.
  WriteFile(u"model.cfg", "[anything]\n");
  set = LoadDeviceDataSet(printer);
  ASSERT_NE(set, nullptr);
  EXPECT_TRUE(GetTraceSwitchState().read);
  EXPECT_EQ(GetTraceSwitchState().bits, 0x3u);
  FreeDeviceDataSet(set);
}

// Answers global attributes from a map that the test fills, and fails for a key that is not in it,
// as for a model that does not name an engine.
class EngineNameModel : public Kppf::testing::StubDeviceModelMgr {
 public:
  std::map<std::string, std::string> attributes;
  HRESULT GetGlobalAttribute(const std::string& attribute, std::string& value) override {
    auto it = attributes.find(attribute);
    if (it == attributes.end()) return E_FAIL;
    value = it->second;
    return S_OK;
  }
};

TEST_F(DeviceDataSetTest, DriverFilePathsAreTheDriverFolderAndTheEngineName) {
  EngineNameModel model;
  model.attributes["*RMTmqDLL:"] = "tmq.dll";
  model.attributes["*RMTmqIFDLL:"] = "tmqif.dll";
  HANDLE printer = Printer({}, u"UNIDRV.DLL");
  WCHAR* path = BuildDriverFilePath(&model, printer, kColorEngineInterfaceDll);
  EXPECT_EQ(Wide(path), PathOf(u"tmqif.dll"));
  GlobalFree(path);
  path = BuildDriverFilePath(&model, printer, kColorEngineDll);
  EXPECT_EQ(Wide(path), PathOf(u"tmq.dll"));
  GlobalFree(path);
  // The value 2 selects neither engine file, so there is no name to join, although the printer and
  // the attributes are the ones that worked above.
  EXPECT_EQ(BuildDriverFilePath(&model, printer, 2), nullptr);

  // The folder ends at the last backslash before the first ".DLL".
  path = BuildDriverFilePath(&model, Printer({}, u"C:\\Drv\\kp.dll\\unidrv.dll"), kColorEngineDll);
  EXPECT_EQ(Wide(path), u"C:\\Drv\\tmq.dll");
  GlobalFree(path);
  // This path has a folder but no ".DLL" in it, so no driver folder is found and the valid engine
  // name alone is not enough.
  EXPECT_EQ(BuildDriverFilePath(&model, Printer({}, u"C:\\Drv\\unidrv.exe"), kColorEngineDll), nullptr);

  // A name from the description is a bare file name or nothing.
  for (const char* name : {"..\\tmq.dll", "C:\\other\\tmq.dll", "sub/tmq.dll", "..", ""}) {
    model.attributes["*RMTmqDLL:"] = name;
    EXPECT_EQ(BuildDriverFilePath(&model, printer, kColorEngineDll), nullptr) << name;
  }
  model.attributes.clear();
  EXPECT_EQ(BuildDriverFilePath(&model, printer, kColorEngineDll), nullptr);
}

}  // namespace
