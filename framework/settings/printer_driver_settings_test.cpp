/*
 * Exercises the nine-store owner against a test spooler and host files. The fixture installs a
 * driver whose text has features for the various store kinds, opens a printer on it and builds a
 * description with a fixed identifier. Some tests put recording stores in through the factory to
 * see the codes and the order of calls; others use the real stores and check the values in blocks,
 * printer keys or files. The last test runs the sample model under two core drivers.
 */
#include "framework/settings/printer_driver_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "compat/fileapi.h"
#include "compat/spooler.h"
#include "compat/testing/spooler.h"
#include "framework/model/description_cache.h"
#include "framework/model/dxd_tree.h"
#include "framework/model/per_printer_key.h"
#include "framework/platform/printer_data.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/attribute_cache.h"
#include "framework/settings/feature_on_devmode.h"
#include "framework/settings/preservation_doc_user.h"
#include "framework/testing/description_helpers.h"
#include "framework/testing/framework_fixture.h"

namespace Kppf {
namespace {

using compat::testing::TestSystem;
using compat::testing::WriteHostFile;

// The five OEMDM_MUST features give DMOrder 2, 10, 1, 3 and 4 in file order, so that the layout
// test can tell text order from numeric order and file order. Doc leaves out *Featuretype and Opt
// leaves out *FeatureProperty. DocPropFileName, PrinterPreference and SettingName are the names
// that PassNamedValues asks for, so renaming them here breaks the save and load tests.
const char kText[] =
    "*RegSubKey: \"Kp\\Owner\"\n"
    "*Feature: Zeta\n{\n*OEMDataType: OEMDM_MUST\n*DMOrder: 2\n*DefaultOption: 5\n}\n"
    "*Feature: Alpha\n{\n*OEMDataType: OEMDM_MUST\n*DMOrder: 10\n*DataType: WORD\n*DefaultOption: 1\n}\n"
    "*Feature: Mid\n{\n*OEMDataType: OEMDM_MUST\n*DMOrder: 1\n*DataType: STR(4)\n*DefaultOption: \"ab\"\n}\n"
    "*Feature: DocPropFileName\n{\n*OEMDataType: OEMDM_MUST\n*DMOrder: 3\n*DataType: STR(64)\n"
    "*DefaultOption: \"\"\n}\n"
    "*Feature: PrinterPreference\n{\n*OEMDataType: OEMDM_MUST\n*DMOrder: 4\n*DataType: STR(8)\n"
    "*DefaultOption: \"False\"\n}\n"
    "*Feature: SettingName\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(32)\n*DefaultOption: \"\"\n}\n"
    "*Feature: Admin\n{\n*OEMDataType: PRINTERDATA\n*DefaultOption: 0\n}\n"
    "*Feature: Doc\n{\n*OEMDataType: EXTERNAL\n*DefaultOption: 0\n}\n"
    "*Feature: Prn\n{\n*OEMDataType: EXTERNAL\n*Featuretype: PRINTER_PROPERTY\n*DefaultOption: 0\n}\n"
    "*Feature: Pop\n{\n*OEMDataType: EXTERNAL\n*Featuretype: POPUP\n*DefaultOption: 0\n}\n"
    "*Feature: Copies\n{\n*OEMDataType: OEMDM\n*DefaultOption: 1\n}\n"
    "*Feature: Bin\n{\n*OEMDataType: OEMDM\n*DataType: BYTE(2)\n*DefaultOption: 0000\n}\n"
    "*Feature: Tag\n{\n*OEMDataType: OEMDM\n*DataType: STR(8)\n*DefaultOption: \"\"\n}\n"
    "*Feature: Opt\n{\n*OEMDataType: EXTERNAL_PRINTERDATA\n*DefaultOption: 0\n}\n"
    "*Feature: Comm\n{\n*OEMDataType: EXTERNAL_PRINTERDATA\n*FeatureProperty: DEVICE_COMMUNICATION\n"
    "*DefaultOption: 0\n}\n";

constexpr char16_t kDriverFile[] = u"C:\\drv\\owner.dxd";

// A store that records what its owner asks of it.
class RecordingStore : public CPreservation {
 public:
  // Notes the action and the save type as they stand on entry, then forwards, so that the base
  // class still does its work.
  void Save(HANDLE printer, int32_t action) override {
    saves.push_back(action);
    saveTypeAtSave = GetSaveType();
    CPreservation::Save(printer, action);
  }
  void Load(HANDLE printer, int32_t mode, int32_t settingsType) override {
    loads.push_back(mode);
    saveTypeAtLoad = GetSaveType();
    lastSettingsType = settingsType;
    CPreservation::Load(printer, mode, settingsType);
  }
  bool Initialize(CDeviceDescription_PlugIn* description, HANDLE printer, const char* kind, const char* type,
                  const char* property, bool writeCache) override {
    std::vector<BYTE> id;
    // Read before the base class runs: the value stored at this moment shows whether the owner
    // wrote the identifier too early.
    GetPrinterDataBinary(printer, u"", kFeatureDataCacheIdName, id);
    idAtInitialize = id;
    initializedKind = kind;
    writeCacheFlag = writeCache;
    return CPreservation::Initialize(description, printer, kind, type, property, writeCache);
  }
  std::vector<int32_t> saves, loads;
  int32_t saveTypeAtSave = -1, saveTypeAtLoad = -1, lastSettingsType = -1;
  std::vector<BYTE> idAtInitialize;
  std::string initializedKind;
  bool writeCacheFlag = false;
};

class OwnerTest : public ::Kppf::testing::FrameworkTest {
 protected:
  void SetUp() override {
    WriteHostFile(sys_.Host(kDriverFile), kText);
    compat::SpoolerDriver driver;
    driver.name = u"Driver";
    driver.dependentFiles = {kDriverFile};
    ASSERT_TRUE(sys_->spooler().AddDriver(driver));
    compat::SpoolerPrinter printer;
    printer.name = u"P";
    printer.driverName = u"Driver";
    printer.attributes = PRINTER_ATTRIBUTE_LOCAL;
    ASSERT_TRUE(sys_->spooler().AddPrinter(printer));
    std::u16string name = u"P";
    // Full access, because the settings write printer data through this handle.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &defaults));
    description_ = testing::MakeDescription(sys_, kText);
    // Four different byte values make the byte order of the stored identifier visible.
    description_->SetSourceHash(0x0A0B0C0D);
  }
  void TearDown() override {
    ClosePrinter(printer_);
  }
  // A private section with room for the DEVMODE store's data.
  std::vector<BYTE> Section(DWORD dataSize) {
    std::vector<BYTE> bytes(kPluginDevmodeHeaderSize + dataSize, 0);
    WriteNewPluginHeader(reinterpret_cast<PluginDevmodeHeader*>(bytes.data()),
                         static_cast<DWORD>(bytes.size()));
    return bytes;
  }
  // A DEVMODE with a Unidrv private part of 16 bytes and then the section.
  std::vector<BYTE> Devmode(DWORD dataSize) {
    const DWORD core = 16;
    std::vector<BYTE> bytes(sizeof(DEVMODEW) + core, 0);
    auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
    dm->dmSize = sizeof(DEVMODEW);
    // The extra size covers the 16 core bytes, the section header and the data, that is, whatever
    // follows the public structure.
    dm->dmDriverExtra = static_cast<WORD>(core + kPluginDevmodeHeaderSize + dataSize);
    // Byte 8 of the core part carries that part's length, and the section starts right after it,
    // at sizeof(DEVMODEW) + 16.
    bytes[sizeof(DEVMODEW) + 8] = static_cast<BYTE>(core);
    const std::vector<BYTE> section = Section(dataSize);
    bytes.insert(bytes.end(), section.begin(), section.end());
    return bytes;
  }
  // Without a DEVMODE the attached blocks are read. A failed lookup becomes a marker text, which
  // keeps a check to one comparison.
  static std::string Text(CPrinterDriverSettings& s, const char* name, DEVMODEW* dm = nullptr, DWORD size = 0) {
    const char* text = nullptr;
    if (FAILED(s.GetOption(dm, size, name, &text))) return "<fail>";
    return text;
  }

  HANDLE printer_ = nullptr;
  std::unique_ptr<CDeviceDescription_PlugIn_bin> description_;
};

// Spot checks the kind table. Type 7 and index 9 are the first values past the end, -1 the last
// before the start; they must be refused before the array is read.
TEST(SettingsTables, KindsActionsAndModesPerSettingsType) {
  const auto& kinds = PreservationKindTable();
  EXPECT_STREQ(kinds[0].oemDataType, "OEMDM_MUST");
  EXPECT_STREQ(kinds[4].featureType, "POPUP");
  EXPECT_STREQ(kinds[8].featureProperty, "DEVICE_COMMUNICATION");
  EXPECT_EQ(kinds[7].featureType, nullptr);
  // Outside the tables everything is "no location".
  for (int32_t type : {-1, 7, 100}) {
    for (int32_t i = 0; i < kStoreCount; ++i) {
      EXPECT_EQ(SaveActionCode(type, i), 7);
      EXPECT_EQ(LoadReadMode(type, i), 7);
    }
  }
  EXPECT_EQ(SaveActionCode(0, 9), 7);
  EXPECT_EQ(LoadReadMode(0, -1), 7);
}

// For each row a new owner with nine recording stores saves and loads once, so each store must
// hold exactly one action and one mode. The expected numbers are written out again here instead of
// being read from the tables, so a changed table entry fails the test.
TEST_F(OwnerTest, EachSettingsTypeDrivesEveryStoreWithItsActionAndReadMode) {
  // type: the nine actions of SaveSettings, then the nine read modes of
  // LoadSettings.
  struct Row {
    int32_t type;
    std::vector<int32_t> actions, modes;
  };
  // The last two rows lie outside the tables on either side; the owner must still call its stores,
  // with 7.
  const Row rows[] = {
      {0, {7, 0, 7, 1, 7, 7, 7, 6, 6}, {7, 0, 1, 1, 1, 7, 7, 6, 6}},
      {1, {7, 7, 0, 7, 7, 0, 7, 6, 6}, {7, 0, 0, 1, 1, 0, 7, 6, 6}},
      {2, {7, 7, 1, 7, 7, 1, 7, 6, 6}, {7, 0, 1, 1, 1, 1, 7, 6, 6}},
      {3, {7, 7, 1, 7, 7, 4, 7, 6, 6}, {7, 0, 1, 1, 1, 4, 7, 6, 6}},
      {4, {7, 7, 7, 7, 1, 7, 7, 6, 6}, {7, 0, 1, 1, 1, 4, 7, 6, 6}},
      {5, {2, 7, 7, 7, 7, 2, 7, 7, 7}, {2, 7, 7, 7, 7, 2, 7, 7, 7}},
      {6, {7, 7, 7, 7, 7, 4, 7, 7, 7}, {7, 7, 7, 7, 7, 4, 7, 7, 7}},
      {7, {7, 7, 7, 7, 7, 7, 7, 7, 7}, {7, 7, 7, 7, 7, 7, 7, 7, 7}},
      {-3, {7, 7, 7, 7, 7, 7, 7, 7, 7}, {7, 7, 7, 7, 7, 7, 7, 7, 7}},
  };
  for (const Row& row : rows) {
    std::vector<RecordingStore*> stores;
    // The factory ignores its index: the constructor asks for stores 0 to 8 in order, so stores[i]
    // is store i. The raw pointers hold good while settings lives.
    CPrinterDriverSettings settings(description_.get(), printer_, nullptr, [&](int32_t) {
      auto store = std::make_unique<RecordingStore>();
      stores.push_back(store.get());
      return store;
    });
    ASSERT_EQ(stores.size(), 9u);
    EXPECT_TRUE(settings.SaveSettings(printer_, row.type));
    EXPECT_TRUE(settings.LoadSettings(printer_, row.type));
    for (int32_t i = 0; i < kStoreCount; ++i) {
      const RecordingStore& s = *stores[i];
      EXPECT_EQ(s.saves, std::vector<int32_t>{row.actions[i]}) << "type " << row.type << " store " << i;
      EXPECT_EQ(s.loads, std::vector<int32_t>{row.modes[i]}) << "type " << row.type << " store " << i;
      EXPECT_EQ(s.lastSettingsType, row.type);
      EXPECT_EQ(SaveActionCode(row.type, i), row.actions[i]);
      EXPECT_EQ(LoadReadMode(row.type, i), row.modes[i]);
      // Only the device-settings stores learn the settings type, before
      // they save or load.
      const int32_t expectedType = (i == 7 || i == 8) ? row.type : kLocationNone;
      EXPECT_EQ(s.saveTypeAtSave, expectedType) << i;
      EXPECT_EQ(s.saveTypeAtLoad, expectedType) << i;
      EXPECT_EQ(s.GetReadMode(), row.modes[i]);
    }
  }
}

// Runs the constructor three times on the same printer: with no identifier stored, with a changed
// description under the old identifier, and with a new identifier. The printer data left by one
// run is the input of the next, so the blocks must stay in this order.
TEST_F(OwnerTest, StoresAreInitializedWithTheirKindsBlocksAndThenTheIdentifier) {
  std::vector<RecordingStore*> stores;
  auto factory = [&](int32_t) {
    auto store = std::make_unique<RecordingStore>();
    stores.push_back(store.get());
    return store;
  };
  {
    CPrinterDriverSettings settings(description_.get(), printer_, nullptr, factory);
    for (int32_t i = 0; i < kStoreCount; ++i) {
      EXPECT_EQ(stores[i]->initializedKind, PreservationKindTable()[i].oemDataType);
      EXPECT_TRUE(stores[i]->writeCacheFlag);
      // Every store was built before the identifier existed.
      EXPECT_TRUE(stores[i]->idAtInitialize.empty()) << i;
      if (i == 0) {
        EXPECT_EQ(settings.Block(0).Data(), nullptr);
        continue;
      }
      EXPECT_TRUE(settings.Block(i).Owned());
      EXPECT_EQ(settings.Block(i).Size(), stores[i]->GetDataSize());
    }
  }
  std::vector<BYTE> id;
  ASSERT_TRUE(GetPrinterDataBinary(printer_, u"", kFeatureDataCacheIdName, id));
  EXPECT_EQ(id, (std::vector<BYTE>{0x0D, 0x0C, 0x0B, 0x0A}));
  std::vector<BYTE> cache;
  ASSERT_TRUE(GetPrinterDataBinary(printer_, u"", u"FeatureDataCache_UserInfoPopUp", cache));
  // Pop is the only popup feature, and its one record takes 32 bytes. At the end of the test the
  // two records of the printer data store make 64.
  EXPECT_EQ(cache.size(), 32u);

  // A description with a new identifier: every store rebuilds and rewrites
  // its cache value while the old identifier is still stored.
  std::string moved = kText;
  const std::string from = "*Feature: Tag\n{\n*OEMDataType: OEMDM\n";
  // Tag changes from the non-DEVMODE kind to printer data. The search text has to match kText
  // exactly: if find returned npos, replace would throw.
  moved.replace(moved.find(from), from.size(), "*Feature: Tag\n{\n*OEMDataType: PRINTERDATA\n");
  auto changed = testing::MakeDescription(sys_, moved);
  changed->SetSourceHash(0x0A0B0C0D);
  // The old pointers are dead, and the new stores must start at index 0 again.
  stores.clear();
  {
    // Same identifier: sound cached records stand (the printer-data store
    // does not see "Tag"); records that name a feature no longer of the
    // store's kind are rebuilt.
    CPrinterDriverSettings settings(changed.get(), printer_, nullptr, factory);
    // The printer data store keeps its cached record for Admin alone. The non-DEVMODE store goes
    // from Copies, Bin and Tag to Copies and Bin, since its cached record of Tag no longer fits.
    EXPECT_EQ(stores[kStorePrinterData]->FeatureCount(), 1u);
    EXPECT_EQ(stores[kStoreNonDev]->FeatureCount(), 2u);
  }
  // With a new identifier the cached records no longer count, so printer data now finds both Admin
  // and Tag.
  changed->SetSourceHash(0x01020304);
  stores.clear();
  {
    CPrinterDriverSettings settings(changed.get(), printer_, nullptr, factory);
    for (int32_t i = 0; i < kStoreCount; ++i) {
      // The old identifier must still be in place while store 8, the last, initializes. Had it
      // been replaced earlier, a store yet to come could take its old cache for current.
      EXPECT_EQ(stores[i]->idAtInitialize, (std::vector<BYTE>{0x0D, 0x0C, 0x0B, 0x0A})) << i;
    }
    EXPECT_EQ(stores[kStorePrinterData]->FeatureCount(), 2u);
    EXPECT_EQ(stores[kStoreNonDev]->FeatureCount(), 2u);
  }
  ASSERT_TRUE(GetPrinterDataBinary(printer_, u"", kFeatureDataCacheIdName, id));
  EXPECT_EQ(id, (std::vector<BYTE>{0x04, 0x03, 0x02, 0x01}));
  ASSERT_TRUE(GetPrinterDataBinary(printer_, u"", u"FeatureDataCache_PrinterData", cache));
  EXPECT_EQ(cache.size(), 64u);
}

TEST_F(OwnerTest, DevmodeLayoutFollowsTheDMOrderTexts) {
  CPrinterDriverSettings settings(description_.get(), printer_, nullptr);
  const CPreservation& store = *settings.Store(kStoreDevmode);
  std::vector<std::string> order;
  for (const FeatureDataRecord& r : store.Records()) {
    DescriptionNodeRef ref{r.featureNode};
    const char* name = nullptr;
    description_->GetNodeText(&ref, &name, nullptr);
    order.push_back(name);
  }
  // "1" < "10" < "2" < "3" < "4", byte by byte.
  EXPECT_EQ(order, (std::vector<std::string>{"Mid", "Alpha", "Zeta", "DocPropFileName", "PrinterPreference"}));
  EXPECT_EQ(store.Records()[1].offset, 8u);   // after STR(4)
  EXPECT_EQ(store.Records()[2].offset, 10u);  // after WORD
  // Mid 8, Alpha 2, Zeta 4, DocPropFileName 128 and PrinterPreference 16 add up to 158; a STR
  // takes two bytes a character.
  EXPECT_EQ(settings.Store(kStoreDevmode)->GetDataSize(), 8u + 2 + 4 + 128 + 16);
}

TEST_F(OwnerTest, GetAndSetAreRoutedToTheStoreThatHoldsTheFeature) {
  CPrinterDriverSettings settings(description_.get(), printer_, nullptr);
  const DWORD dataSize = settings.Store(kStoreDevmode)->GetDataSize();
  std::vector<BYTE> section = Section(dataSize);
  settings.AttachPrivateDevmode(reinterpret_cast<PluginDevmodeHeader*>(section.data()));
  EXPECT_EQ(settings.Block(0).Data(), section.data() + kPluginDevmodeHeaderSize);
  EXPECT_FALSE(settings.Block(0).Owned());
  settings.AttachPrivateDevmode(nullptr);  // keeps the section
  EXPECT_EQ(settings.Block(0).Data(), section.data() + kPluginDevmodeHeaderSize);

  EXPECT_EQ(settings.SetOption(nullptr, 0, "Zeta", "42"), S_OK);
  // Zeta lies after 8 bytes of Mid and 2 of Alpha, so its low byte is at 28 + 10 = 38.
  EXPECT_EQ(section[kPluginDevmodeHeaderSize + 10], 42);
  EXPECT_EQ(settings.SetOption(nullptr, 0, "Copies", "3"), S_OK);
  EXPECT_EQ(settings.SetOption(nullptr, 0, "Pop", "4"), S_OK);
  EXPECT_EQ(Text(settings, "Copies"), "3");
  EXPECT_EQ(Text(settings, "Pop"), "4");
  EXPECT_EQ(settings.GetFeatureState(kStoreNonDev, "Copies"), kStateChanged);
  EXPECT_EQ(settings.GetFeatureState(kStorePopup, "Copies"), kStateNotLoaded);
  EXPECT_EQ(settings.GetFeatureState(9, "Copies"), kStateNotLoaded);
  EXPECT_EQ(settings.GetFeatureState(-1, "Copies"), kStateNotLoaded);
  EXPECT_EQ(settings.SetOption(nullptr, 0, "Nowhere", "1"), E_FAIL);
  EXPECT_EQ(Text(settings, "Nowhere"), "<fail>");

  // With a DEVMODE, the DEVMODE store reads and writes that DEVMODE's
  // section; the other stores still use their own blocks.
  std::vector<BYTE> dm = Devmode(dataSize);
  auto* devmode = reinterpret_cast<DEVMODEW*>(dm.data());
  const DWORD dmSize = static_cast<DWORD>(dm.size());
  // This set goes to the section inside dm; the attached one keeps 42, as the read without a
  // DEVMODE shows.
  EXPECT_EQ(settings.SetOption(devmode, dmSize, "Zeta", "9"), S_OK);
  EXPECT_EQ(Text(settings, "Zeta", devmode, dmSize), "9");
  EXPECT_EQ(Text(settings, "Zeta"), "42");
  EXPECT_EQ(Text(settings, "Copies", devmode, dmSize), "3");
  BYTE* block = nullptr;
  EXPECT_TRUE(settings.GetKindBuffer(devmode, dmSize, 0, &block));
  EXPECT_EQ(block, dm.data() + sizeof(DEVMODEW) + 16 + kPluginDevmodeHeaderSize);
  // Store 3 gets true and a null block, which replaces the pointer left from the call before.
  EXPECT_TRUE(settings.GetKindBuffer(devmode, dmSize, 3, &block));
  EXPECT_EQ(block, nullptr);
  // A byte count that does not hold the data, or no section: store 0 is
  // skipped.
  EXPECT_FALSE(settings.GetKindBuffer(devmode, dataSize + kPluginDevmodeHeaderSize, 0, &block));
  EXPECT_EQ(Text(settings, "Zeta", devmode, dataSize + kPluginDevmodeHeaderSize), "<fail>");
  // One byte short is still above the needed size, since sizeof(DEVMODEW) + 16 bytes count too.
  // The refusal therefore comes from the section check, and no other store knows Zeta.
  EXPECT_EQ(settings.SetOption(devmode, dmSize - 1, "Zeta", "1"), E_FAIL);
  std::vector<BYTE> plain = dm;
  plain[sizeof(DEVMODEW) + 16 + 4] = 'X';  // signature
  // A damaged signature hides the section from store 0, while Copies still answers from its own
  // block.
  EXPECT_EQ(Text(settings, "Zeta", reinterpret_cast<DEVMODEW*>(plain.data()), dmSize), "<fail>");
  EXPECT_EQ(Text(settings, "Copies", reinterpret_cast<DEVMODEW*>(plain.data()), dmSize), "3");
}

// Bin is a BYTE(2) feature and Tag a STR(8) one. Both take the same hexadecimal text, because the
// owner converts the bytes without looking at the data type.
TEST_F(OwnerTest, BinaryOptionsTravelAsLowerCaseHexText) {
  CPrinterDriverSettings settings(description_.get(), printer_, nullptr);
  const BYTE bytes[] = {0x01, 0xAB};
  EXPECT_EQ(settings.SetBinaryOption("Bin", bytes, 2), S_OK);
  EXPECT_EQ(Text(settings, "Bin"), "01ab");
  EXPECT_EQ(settings.SetBinaryOption("Tag", bytes, 2), S_OK);
  EXPECT_EQ(Text(settings, "Tag"), "01ab");
  BYTE out[4] = {0, 0, 0, 0};
  DWORD size = sizeof(out);
  EXPECT_EQ(settings.GetBinaryOption("Bin", out, &size), S_OK);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(out[0], 0x01);
  EXPECT_EQ(out[1], 0xAB);
  // size is the capacity in and the count out, so it is set again before the call; 1 byte cannot
  // hold the 2 that 01ab needs.
  size = 1;
  EXPECT_EQ(settings.GetBinaryOption("Tag", out, &size), E_OUTOFMEMORY);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(settings.SetOption(nullptr, 0, "Tag", "zz"), S_OK);
  size = sizeof(out);
  EXPECT_EQ(settings.GetBinaryOption("Tag", out, &size), E_FAIL);
  EXPECT_EQ(settings.GetBinaryOption("Nowhere", out, &size), E_FAIL);
  EXPECT_EQ(settings.SetBinaryOption("Nowhere", bytes, 2), E_FAIL);
  EXPECT_EQ(settings.GetBinaryOption("Bin", out, nullptr), E_FAIL);
}

// Type 5 gives code 2 to stores 0 and 5 and code 7 to the rest. Zeta, Copies and Doc lie in stores
// 0, 5 and 2, so the first two must be saved and the third must not.
TEST_F(OwnerTest, FavoritesSaveOnlyTheDevmodeAndNonDevStoresUnderTheFavoriteKey) {
  CPrinterDriverSettings settings(description_.get(), printer_, nullptr);
  std::vector<BYTE> section = Section(settings.Store(kStoreDevmode)->GetDataSize());
  settings.AttachPrivateDevmode(reinterpret_cast<PluginDevmodeHeader*>(section.data()));
  // SaveSettings hands this name to stores 0 and 5, so it must be set before the save.
  EXPECT_EQ(settings.SetOption(nullptr, 0, "SettingName", "Fav"), S_OK);
  EXPECT_EQ(settings.SetOption(nullptr, 0, "Zeta", "7"), S_OK);
  EXPECT_EQ(settings.SetOption(nullptr, 0, "Copies", "8"), S_OK);
  EXPECT_EQ(settings.SetOption(nullptr, 0, "Doc", "9"), S_OK);
  EXPECT_TRUE(settings.SaveSettings(printer_, 5));
  std::u16string name;
  EXPECT_TRUE(settings.Store(kStoreDevmode)->GetNamedValue(kNamedSettingName, name));
  EXPECT_EQ(name, u"Fav");
  EXPECT_TRUE(settings.Store(kStoreNonDev)->GetNamedValue(kNamedSettingName, name));
  const std::u16string key = FavoriteSubKeyOf(u"Fav");
  std::u16string text;
  ASSERT_TRUE(GetPerPrinterString(printer_, key, u"Zeta", text));
  EXPECT_EQ(text, u"7");
  ASSERT_TRUE(GetPerPrinterString(printer_, key, u"Copies", text));
  EXPECT_EQ(text, u"8");
  // Doc must be missing both here and under UserInfo. DocPropFileName belongs to store 0 but must
  // stay out of the favorite too.
  EXPECT_FALSE(GetPerPrinterString(printer_, key, u"Doc", text));
  EXPECT_FALSE(GetPerPrinterString(printer_, key, u"DocPropFileName", text));
  EXPECT_FALSE(GetPerPrinterString(printer_, u"UserInfo", u"Doc", text));

  // Loading the favorite into fresh settings gives the saved values.
  CPrinterDriverSettings other(description_.get(), printer_, nullptr);
  std::vector<BYTE> otherSection = Section(other.Store(kStoreDevmode)->GetDataSize());
  other.AttachPrivateDevmode(reinterpret_cast<PluginDevmodeHeader*>(otherSection.data()));
  // SettingName is kept in memory, so a new owner does not know it and needs it set before
  // LoadSettings.
  EXPECT_EQ(other.SetOption(nullptr, 0, "SettingName", "Fav"), S_OK);
  EXPECT_TRUE(other.LoadSettings(printer_, 5));
  EXPECT_EQ(Text(other, "Zeta"), "7");
  EXPECT_EQ(Text(other, "Copies"), "8");
  EXPECT_EQ(Text(other, "Doc"), "0");  // store 2 reads nothing in mode 7
}

// Type 6 gives code 4 to store 5 and code 7 to the others, so this test is about the document file
// alone.
TEST_F(OwnerTest, TheDocumentFileNamedInTheDevmodeFeedsTheNonDevStore) {
  CPrinterDriverSettings settings(description_.get(), printer_, nullptr);
  std::vector<BYTE> section = Section(settings.Store(kStoreDevmode)->GetDataSize());
  settings.AttachPrivateDevmode(reinterpret_cast<PluginDevmodeHeader*>(section.data()));
  EXPECT_EQ(settings.SetOption(nullptr, 0, "DocPropFileName", "C:\\docs\\job.ini"), S_OK);
  EXPECT_EQ(settings.SetOption(nullptr, 0, "PrinterPreference", "True"), S_OK);
  EXPECT_EQ(settings.SetOption(nullptr, 0, "Copies", "6"), S_OK);
  // The non-DEVMODE store opens the file of that base name in the temporary
  // folder only.
  WCHAR temp[MAX_PATH + 1] = {};
  // GetTempPathW returns the length without the terminator and a path that ends in a backslash, so
  // the file name is appended directly.
  const std::u16string docFile = std::u16string(temp, GetTempPathW(MAX_PATH + 1, temp)) + u"job.ini";
  // The file starts empty, so the text found in it later comes from the save.
  WriteHostFile(sys_.Host(docFile), "");
  EXPECT_TRUE(settings.SaveSettings(printer_, 6));
  std::u16string text;
  EXPECT_TRUE(settings.Store(kStoreNonDev)->GetNamedValue(kNamedDocPropFileName, text));
  EXPECT_EQ(text, u"C:\\docs\\job.ini");
  // Saving does not pass "PrinterPreference"; loading does.
  EXPECT_FALSE(settings.Store(kStoreNonDev)->GetNamedValue(kNamedPrinterPreference, text));
  const std::string file = compat::testing::ReadHostFile(sys_.Host(docFile));
  EXPECT_NE(file.find("0043006f0070006900650073=0036"), std::string::npos) << file;

  // Type 6 reloads every value of the store from the file.
  EXPECT_EQ(settings.SetOption(nullptr, 0, "Copies", "2"), S_OK);
  EXPECT_TRUE(settings.LoadSettings(printer_, 6));
  EXPECT_TRUE(settings.Store(kStoreNonDev)->GetNamedValue(kNamedPrinterPreference, text));
  EXPECT_EQ(text, u"True");
  EXPECT_EQ(Text(settings, "Copies"), "6");
  EXPECT_EQ(settings.GetFeatureState(kStoreNonDev, "Copies"), kStateLoaded);
}

// Without a description Initialize does not run: no features, no data blocks and no identifier
// written. Saving and loading must still pass through the nine stores and return true.
TEST_F(OwnerTest, WithoutADescriptionTheStoresHoldNothing) {
  CPrinterDriverSettings settings(nullptr, printer_, nullptr);
  EXPECT_EQ(Text(settings, "Zeta"), "<fail>");
  EXPECT_TRUE(settings.SaveSettings(printer_, 0));
  EXPECT_TRUE(settings.LoadSettings(printer_, 0));
  std::vector<BYTE> id;
  EXPECT_FALSE(GetPrinterDataBinary(printer_, u"", kFeatureDataCacheIdName, id));
}

TEST_F(OwnerTest, SampleModelFeaturesLandInTheirStoresAndTheDevmodeLayoutIsTheSections) {
  const char* dir = std::getenv("KP_SOURCE_DIR");
  const std::filesystem::path sample = std::filesystem::path(dir ? dir : ".") / "data" / "sample";
  for (const char* name : {"KPSAMPLE.dxd", "KPSAMPLE_PAPER.dxi", "KPSAMPLE_MARGINS.dxi"}) {
    const std::string text = compat::testing::ReadHostFile(sample / name);
    ASSERT_FALSE(text.empty()) << name;
    WriteHostFile(sys_.Host(u"C:\\sample\\" + Utf8ToWide(name)), text);
  }
  CDxdTree tree(u"C:\\sample\\KPSAMPLE.dxd");
  DeviceDescriptionBinary binary;
  ASSERT_TRUE(binary.Build(tree));
  CDeviceDescription_PlugIn_bin description(std::move(binary));
  for (DWORD core : {kCoreUnidrv, kCorePostScript}) {
    // The flag is global and has to be set before the owner is built; the assignment after the
    // loop puts Unidrv back.
    PostScriptCoreFlag = core;
    // Attributes cached for the first core must not serve the second.
    CAttributeCache_Singleton::Instance(nullptr).Reset();
    // A printer keeps one core driver; another identifier stands for the
    // other core here, so the records cached for the first are not taken.
    description.SetSourceHash(static_cast<int>(0x100 + core));
    CPrinterDriverSettings settings(&description, printer_, nullptr);
    // The DEVMODE store lays its values out as the section does.
    std::vector<FeatureDataRecord> layout;
    DWORD size = 0;
    // The reference for store 0: total size and record count are compared first, then the records
    // byte for byte.
    ASSERT_TRUE(BuildDevmodeFeatureLayout(description, core, layout, size));
    CPreservation& devmode = *settings.Store(kStoreDevmode);
    EXPECT_EQ(devmode.GetDataSize(), size) << core;
    ASSERT_EQ(devmode.Records().size(), layout.size()) << core;
    // An empty vector may give a null data pointer, which memcmp must not get.
    if (!layout.empty()) {
      EXPECT_EQ(std::memcmp(devmode.Records().data(), layout.data(), layout.size() * sizeof(FeatureDataRecord)), 0);
    }
    // Duplex and Resolution carry a core keyword map: only the PostScript
    // core leaves them to the plug-in. The public-DEVMODE feature is in no
    // store.
    for (int32_t i = 0; i < kStoreCount; ++i) {
      CPreservation& store = *settings.Store(i);
      // With store 0 and the PostScript core the feature must be found; in the other 17
      // combinations of store and core it must not.
      EXPECT_EQ(store.FindFeature("Duplex") != nullptr, i == kStoreDevmode && core == kCorePostScript) << i;
      EXPECT_EQ(store.FindFeature("Orientation"), nullptr) << i;
      EXPECT_EQ(store.FindFeature("Resolution") != nullptr, i == kStoreDevmode && core == kCorePostScript) << i;
      EXPECT_EQ(store.FindFeature("JobOwnerName_User") != nullptr, i == kStorePopup) << i;
    }
  }
  PostScriptCoreFlag = kCoreUnidrv;
}

}  // namespace
}  // namespace Kppf
