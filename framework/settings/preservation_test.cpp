/*
 * Tests which features of a printer description a CPreservation store picks for a kind, how it
 * packs their values into one memory block, and how values travel between that block and printer
 * data, the per-user key, an INI file or the description default. A fixture registers a driver and
 * a printer with the test system's spooler, and small subclasses route the virtual read and write
 * calls to one location per mode and record them. A store goes through Initialize, AttachBuffer
 * and Load; GetOption then loads values on demand and Save writes them back. Further tests cover
 * the record cache and protected secrets.
 */
#include "framework/settings/preservation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "compat/profile.h"
#include "compat/spooler.h"
#include "compat/testing/spooler.h"
#include "framework/model/description_cache.h"
#include "framework/model/per_printer_key.h"
#include "framework/platform/printer_data.h"
#include "framework/platform/text_conv.h"
#include "framework/platform/value_scrambler.h"
#include "framework/settings/attribute_cache.h"
#include "framework/settings/plugin_devmode_section.h"
#include "framework/testing/description_helpers.h"
#include "framework/testing/framework_fixture.h"

namespace Kppf {
namespace {

using compat::testing::ReadHostFile;
using compat::testing::TestSystem;
using compat::testing::WriteHostFile;

// The order of the features matters, because records and offsets follow it. The five OEMDM
// features at the end take 4 (Copies) + 32 (Pin, 16 units of 2 bytes) + 4 (Blob) + 4 (Color) + 16
// (Title) = 60 bytes. A feature added, resized or moved here changes the counts, sizes and offsets
// that the tests below expect.
const char kText[] =
    "*RegSubKey: \"Kp\\Test\"\n"
    "*Feature: NoType\n{\n*OEMDataType: OEMDM_MUST\n*DefaultOption: 7\n}\n"
    "*Feature: Mapped\n{\n*OEMDataType: OEMDM_MUST\n*GPDKeywordMap: Duplex\n*DefaultOption: 1\n}\n"
    "*Feature: PsMapped\n{\n*OEMDataType: OEMDM_MUST\n*PPDKeywordMap: Duplex\n*DefaultOption: 1\n}\n"
    "*Feature: Name\n{\n*OEMDataType: OEMDM_MUST\n*DataType: STR(32)\n*DefaultOption: \"abc\"\n}\n"
    "*Feature: Lower\n{\n*OEMDataType: oemdm_must\n*DefaultOption: 1\n}\n"
    "*Feature: BadType\n{\n*OEMDataType: OEMDM_MUST\n*DataType: FOO\n*DefaultOption: 1\n}\n"
    "*Feature: OneWord\n{\n*OEMDataType: OEMDM_MUST\n*DataType: \"STR 32\"\n*DefaultOption: 1\n}\n"
    "*Feature: NoOption\n{\n*OEMDataType: OEMDM_MUST\n}\n"
    "*Feature: FirstOption\n{\n*OEMDataType: OEMDM_MUST\n*DataType: WORD\n*InputType: PickOne\n"
    "*Option: Low\n*Option: High\n}\n"
    "*Feature: TempMapped\n{\n*OEMDataType: TEMPORARY\n*GPDKeywordMap: X\n*DefaultOption: 0\n}\n"
    "*Feature: ExtPlain\n{\n*OEMDataType: EXTERNAL\n*DefaultOption: 0\n}\n"
    "*Feature: ExtPopup\n{\n*OEMDataType: EXTERNAL\n*Featuretype: POPUP\n*DefaultOption: 0\n}\n"
    "*Feature: DevPlain\n{\n*OEMDataType: EXTERNAL_PRINTERDATA\n*DefaultOption: 0\n}\n"
    "*Feature: DevComm\n{\n*OEMDataType: EXTERNAL_PRINTERDATA\n*FeatureProperty: DEVICE_COMMUNICATION\n"
    "*DefaultOption: 0\n}\n"
    "*Feature: Copies\n{\n*OEMDataType: OEMDM\n*DefaultOption: 1\n}\n"
    "*Feature: Pin\n{\n*OEMDataType: OEMDM\n*DataType: STR(16)\n*Security: Encrypt\n*DefaultOption: \"1234\"\n}\n"
    "*Feature: Blob\n{\n*OEMDataType: OEMDM\n*DataType: BYTE(4)\n*DefaultOption: 00000000\n}\n"
    "*Feature: Color\n{\n*OEMDataType: OEMDM\n*InputType: PickOne\n*DefaultOption: Mono\n"
    "*Option: Mono\n*Option: Color\n}\n"
    "*Feature: Title\n{\n*OEMDataType: OEMDM\n*DataType: STR(8)\n*DefaultOption: \"t\"\n}\n";

constexpr char16_t kDriverFile[] = u"C:\\drv\\model.dxd";

// The stores of these tests read and write through the base locations:
// mode/action 0 printer data "Test", 1 the user key "Test", 4 the INI file,
// section "Test"; mode 5 the default; any other mode reads nothing.
class LocationStore : public CPreservation {
 public:
  bool ReadValue(int32_t mode, const std::string& name, std::string& text) override {
    // Counted before anything can fail, so the tests see attempts and not just successful reads.
    ++reads;
    if (failReads) return false;
    const std::u16string wname = Utf8ToWide(name);
    std::u16string wide;
    bool ok = false;
    switch (mode) {
      case 0: ok = ReadPrinterDataValue(u"Test", wname, wide); break;
      case 1: ok = ReadUserValue(u"Test", wname, wide); break;
      case 4: ok = ReadIniValue(u"Test", wname, wide); break;
      case 5: ok = ReadDefaultValue(wname, wide); break;
      // Returning false makes the lazy load treat the value as not read, so the block keeps what
      // it held.
      default: return false;
    }
    // The caller's text is assigned only after a successful read; a failed one leaves it as it
    // was.
    if (ok) text = WideToUtf8(wide);
    return ok;
  }
  bool WriteValue(int32_t action, const std::string& name, const std::string& text) override {
    // Recorded before the write is tried, so an action that is refused below still shows up in the
    // list, in call order.
    writes.emplace_back(action, name, text);
    const std::u16string wname = Utf8ToWide(name), wtext = Utf8ToWide(text);
    switch (action) {
      case 0: return WritePrinterDataValue(u"Test", wname, wtext);
      case 1: return WriteUserValue(u"Test", wname, wtext);
      case 4: return WriteIniValue(u"Test", wname, wtext);
      default: return false;
    }
  }
  int reads = 0;
  bool failReads = false;
  // Action, feature name and text of each WriteValue call. For a secret feature the text is what
  // the store hands over for storage, not necessarily the clear value.
  std::vector<std::tuple<int32_t, std::string, std::string>> writes;
};

// A store whose per-user fallback answers itself, to show that the INI
// reader falls back through the virtual call.
class OverridingStore : public LocationStore {
 public:
  bool ReadUserOrPrinterDataValue(const std::u16string& subPath, const std::u16string& name,
                                  std::u16string& text) override {
    // Joined as "Test/Title", so one string shows both arguments, and the length of the list shows
    // how often the reader fell back.
    fallbacks.push_back(subPath + u"/" + name);
    text = u"9";
    return true;
  }
  std::vector<std::u16string> fallbacks;
};

class StoreTest : public ::Kppf::testing::FrameworkTest {
 protected:
  void SetUp() override {
    WriteHostFile(sys_.Host(kDriverFile), kText);
    compat::SpoolerDriver driver;
    driver.name = u"Driver";
    driver.dependentFiles = {kDriverFile};
    // The driver has to be registered first, since the printer refers to it by name.
    ASSERT_TRUE(sys_->spooler().AddDriver(driver));
    compat::SpoolerPrinter printer;
    printer.name = u"P";
    printer.driverName = u"Driver";
    printer.attributes = PRINTER_ATTRIBUTE_LOCAL;
    ASSERT_TRUE(sys_->spooler().AddPrinter(printer));
    printer_ = Open(PRINTER_ALL_ACCESS);
    description_ = testing::MakeDescription(sys_, kText);
    // This hash is what the cache identifier in printer data is compared with.
    // CacheTest::SetId(0x1234) therefore makes cached records match this description.
    description_->SetSourceHash(0x1234);
  }
  void TearDown() override {
    for (HANDLE h : handles_) ClosePrinter(h);
  }
  HANDLE Open(DWORD access) {
    // OpenPrinterW takes a pointer to non-const characters, so the name needs a writable local
    // string.
    std::u16string name = u"P";
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(name.data(), &h, &defaults));
    // The fixture owns the handle from here on and closes it in TearDown; callers must not close
    // it themselves.
    handles_.push_back(h);
    return h;
  }
  // Initializes `store` for a kind and gives it a zeroed block.
  template <class Store>
  void Init(Store& store, const char* kind, const char* type = nullptr, const char* property = nullptr,
            bool writeCache = false) {
    // An ASSERT in a helper leaves only the helper. The calling test goes on after a failure here,
    // with a store that has no block.
    ASSERT_TRUE(store.Initialize(description_.get(), printer_, kind, type, property, writeCache));
    // The spare byte gives data() a real pointer even for a store of size 0. The block belongs to
    // the fixture and is shared: a second Init zeroes or replaces it, so the values of a store
    // initialized earlier must not be used afterwards.
    block_.assign(store.GetDataSize() + 1, 0);
    ASSERT_TRUE(store.AttachBuffer(block_.data(), store.GetDataSize()));
  }
  // Turns each record's feature node back into its name through the description, in record order,
  // so a test can compare selection and order in one step. The description must be the one the
  // store was initialized with, because the node numbers mean nothing in another.
  static std::vector<std::string> Names(CPreservation& store, CDeviceDescription_PlugIn& d) {
    std::vector<std::string> names;
    for (const FeatureDataRecord& r : store.Records()) {
      DescriptionNodeRef ref{r.featureNode};
      const char* text = nullptr;
      d.GetNodeText(&ref, &text, nullptr);
      names.push_back(text ? text : "?");
    }
    return names;
  }
  std::string Get(CPreservation& store, const char* name) {
    const char* text = nullptr;
    // The marker text keeps a failed call apart from a feature whose value is an empty string. The
    // call passes no buffer, so the attached block is used.
    if (FAILED(store.GetOption(nullptr, name, &text))) return "<fail>";
    return text;
  }
  void SetIniFile(CPreservation& store, const std::string& content) {
    WriteHostFile(sys_.Host(u"C:\\Windows\\Temp\\doc.ini"), content);
    // The store only receives the path; the content stays in the file. Without this named value
    // the INI writer fails and the INI reader falls back.
    store.SetNamedValue(kNamedDocPropFileName, u"C:\\Windows\\Temp\\doc.ini");
  }

  std::vector<HANDLE> handles_;
  HANDLE printer_ = nullptr;
  std::unique_ptr<CDeviceDescription_PlugIn_bin> description_;
  std::vector<BYTE> block_;
};

TEST_F(StoreTest, EachKindSelectsItsFeaturesWithTheDefaultsOfMissingSubKinds) {
  struct Case {
    const char* kind;
    const char* type;
    const char* property;
    DWORD core;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      // Mapped features live in the core driver's DEVMODE; unknown types,
      // a one-word "STR 32" and a feature without options are left out.
      {"OEMDM_MUST", nullptr, nullptr, kCoreUnidrv, {"NoType", "PsMapped", "Name", "FirstOption"}},
      {"OEMDM_MUST", nullptr, nullptr, kCorePostScript, {"NoType", "Mapped", "Name", "FirstOption"}},
      {"TEMPORARY", nullptr, nullptr, kCoreUnidrv, {"TempMapped"}},
      {"EXTERNAL", "DOC_PROPERTY", nullptr, kCoreUnidrv, {"ExtPlain"}},
      {"EXTERNAL", "PRINTER_PROPERTY", nullptr, kCoreUnidrv, {}},
      {"EXTERNAL", "POPUP", nullptr, kCoreUnidrv, {"ExtPopup"}},
      {"EXTERNAL_PRINTERDATA", nullptr, "DEVICE_OPTIONS", kCoreUnidrv, {"DevPlain"}},
      {"EXTERNAL_PRINTERDATA", nullptr, "DEVICE_COMMUNICATION", kCoreUnidrv, {"DevComm"}},
      {"oemdm_must", nullptr, nullptr, kCoreUnidrv, {"Lower"}},
  };
  for (const Case& c : cases) {
    PostScriptCoreFlag = c.core;
    // The attribute cache is a singleton and outlives a single store, so it is emptied whenever
    // the core flag is set; no case then starts from what an earlier one left there.
    CAttributeCache_Singleton::Instance(nullptr).Reset();
    CPreservation store;
    ASSERT_TRUE(store.Initialize(description_.get(), printer_, c.kind, c.type, c.property, false));
    EXPECT_EQ(Names(store, *description_), c.names) << c.kind << " " << (c.type ? c.type : "")
                                                    << (c.property ? c.property : "") << " core " << c.core;
  }
}

// Offsets run without padding in record order: "NoType" 0 to 4, the mapped feature 4 to 8, "Name"
// 8 to 72 (32 * 2 bytes), "FirstOption" 72 to 74 as a 2-byte WORD. Whichever core is set, one of
// the two mapped DWORD features remains, so the numbers are the same for both.
TEST_F(StoreTest, RecordsTakeTypeSizeFlagsAndPackedOffsets) {
  CPreservation store;
  ASSERT_TRUE(store.Initialize(description_.get(), printer_, "OEMDM_MUST", nullptr, nullptr, false));
  const auto& r = store.Records();
  ASSERT_EQ(r.size(), 4u);
  // No *DataType: is one DWORD.
  EXPECT_EQ(r[0].dataType, kDataTypeDword);
  EXPECT_EQ(r[0].unitSize * r[0].count, 4u);
  EXPECT_EQ(r[0].offset, 0u);
  // STR(32): 32 units of 2 bytes.
  EXPECT_EQ(r[2].dataType, kDataTypeStr);
  EXPECT_EQ(r[2].count, 32u);
  EXPECT_EQ(r[2].offset, 8u);
  // PickOne without *DefaultOption: takes the first option.
  EXPECT_EQ(r[3].pickOne, 1);
  EXPECT_EQ(r[3].offset, 72u);
  // The record stores a node number and not the text, so the default has to be looked up in the
  // description again.
  DescriptionNodeRef def{r[3].defaultOptionNode};
  const char* text = nullptr;
  description_->GetNodeText(&def, &text, nullptr);
  EXPECT_STREQ(text, "Low");
  // The total is the end of the last record, 72 + 2, with no rounding up to a DWORD.
  EXPECT_EQ(store.GetDataSize(), 74u);

  CPreservation nonDev;
  ASSERT_TRUE(nonDev.Initialize(description_.get(), printer_, "OEMDM", nullptr, nullptr, false));
  ASSERT_NE(nonDev.FindFeature("Pin"), nullptr);
  EXPECT_TRUE(nonDev.FindFeature("Pin")->IsEncrypted());
  EXPECT_TRUE(nonDev.FindFeature("Blob")->IsByteArray());
}

TEST_F(StoreTest, CacheValueNamesAreExact) {
  CPreservation store;
  // The name is worked out from the three arguments alone; this store was never initialized.
  EXPECT_EQ(std::u16string(store.GetCacheValueName("EXTERNAL", "PRINTER_PROPERTY", nullptr)),
            u"FeatureDataCache_UserInfoPrnProp");
  EXPECT_EQ(std::u16string(store.GetCacheValueName("EXTERNAL_PRINTERDATA", nullptr, "DEVICE_COMMUNICATION")),
            u"FeatureDataCache_UserDeviceCommunication");
  // EXTERNAL needs its type to have a cache name, so nullptr here means there is nothing to read
  // or write.
  EXPECT_EQ(store.GetCacheValueName("EXTERNAL", nullptr, nullptr), nullptr);
  // The trailing space is deliberate: kinds must match exactly and are not trimmed.
  EXPECT_EQ(store.GetCacheValueName("OEMDM_MUST ", nullptr, nullptr), nullptr);
  EXPECT_EQ(store.GetCacheValueName(nullptr, nullptr, nullptr), nullptr);
}

class CacheTest : public StoreTest {
 protected:
  void SetId(DWORD id) {
    // The identifier is stored as four bytes, lowest first: 0x1234 becomes 34 12 00 00.
    std::vector<BYTE> bytes = {BYTE(id), BYTE(id >> 8), BYTE(id >> 16), BYTE(id >> 24)};
    ASSERT_TRUE(SetPrinterDataBinary(printer_, u"", kFeatureDataCacheIdName, bytes));
  }
  std::vector<BYTE> Cached(const char16_t* name) {
    std::vector<BYTE> bytes;
    // The result is ignored on purpose. A value that is absent leaves the vector empty, which is
    // what the tests check for "not cached".
    GetPrinterDataBinary(printer_, u"", name, bytes);
    return bytes;
  }
};

TEST_F(CacheTest, BuiltRecordsAreCachedAsThirtyTwoByteRecords) {
  CPreservation store;
  ASSERT_TRUE(store.Initialize(description_.get(), printer_, "OEMDM", nullptr, nullptr, true));
  const std::vector<BYTE> bytes = Cached(u"FeatureDataCache_NonDev");
  ASSERT_EQ(bytes.size(), 5 * 32u);
  std::vector<BYTE> expected(5 * 32);
  // The cache is a raw copy of the records, so the in-memory layout of FeatureDataRecord is also
  // the stored format. A change to its size or field order makes values already in printer data
  // unreadable as records.
  std::memcpy(expected.data(), store.Records().data(), expected.size());
  EXPECT_EQ(bytes, expected);
  // The Encrypt flag of "Pin" (second record) at byte 29, reserved bytes 0.
  EXPECT_EQ(bytes[32 + 29], 1);
  EXPECT_EQ(bytes[32 + 30], 0);
  EXPECT_EQ(bytes[32 + 31], 0);
  // Without the write-cache flag nothing is written.
  CPreservation other;
  ASSERT_TRUE(other.Initialize(description_.get(), printer_, "TEMPORARY", nullptr, nullptr, false));
  EXPECT_TRUE(Cached(u"FeatureDataCache_Temp").empty());
}

TEST_F(CacheTest, AMatchingIdentifierReusesTheCachedRecordsAnotherRebuilds) {
  {
    CPreservation store;
    ASSERT_TRUE(store.Initialize(description_.get(), printer_, "OEMDM", nullptr, nullptr, true));
  }
  // Set after the first store wrote its records, so that the next Initialize finds both the cache
  // value and an identifier equal to the hash of its description.
  SetId(0x1234);
  // A feature of another kind moves to this one: with the same identifier
  // the cached records stand (the moved feature is not there), and the
  // cache is not rewritten.
  std::string moved = kText;
  const std::string from = "*Feature: ExtPlain\n{\n*OEMDataType: EXTERNAL\n";
  // If kText no longer contains this exact sequence, find returns npos and replace throws, so the
  // two texts must be edited together.
  moved.replace(moved.find(from), from.size(), "*Feature: ExtPlain\n{\n*OEMDataType: OEMDM\n");
  auto changed = testing::MakeDescription(sys_, moved);
  changed->SetSourceHash(0x1234);
  {
    CPreservation store;
    ASSERT_TRUE(store.Initialize(changed.get(), printer_, "OEMDM", nullptr, nullptr, true));
    // "ExtPlain" is an OEMDM feature in the changed description, so its absence proves that the
    // records came from the cache and were not built anew.
    EXPECT_EQ(store.FindFeature("ExtPlain"), nullptr);
    EXPECT_NE(store.FindFeature("Copies"), nullptr);
    EXPECT_EQ(Cached(u"FeatureDataCache_NonDev").size(), 5 * 32u);
  }
  // A new identifier rebuilds and rewrites.
  changed->SetSourceHash(0x5678);
  CPreservation store;
  ASSERT_TRUE(store.Initialize(changed.get(), printer_, "OEMDM", nullptr, nullptr, true));
  EXPECT_NE(store.FindFeature("ExtPlain"), nullptr);
  // The rebuild finds six features, the five from before and "ExtPlain", which makes 6 * 32 = 192
  // bytes. The block grows by one DWORD, from 60 to 64 bytes.
  EXPECT_EQ(Cached(u"FeatureDataCache_NonDev").size(), 6 * 32u);
  EXPECT_EQ(store.GetDataSize(), 4u + 32u + 4u + 4u + 16u + 4u);
}

TEST_F(CacheTest, UnsoundCachedRecordsAreRebuilt) {
  CPreservation built;
  ASSERT_TRUE(built.Initialize(description_.get(), printer_, "OEMDM", nullptr, nullptr, false));
  const std::vector<FeatureDataRecord> good = built.Records();
  // The identifier matches the description, so only the check of the records themselves can lead
  // to a rebuild in the cases below.
  SetId(0x1234);
  struct Case {
    const char* what;
    // Damages one field of a copy of the good records. The lambdas below must stay without
    // captures, or they no longer convert to this function pointer.
    void (*spoil)(std::vector<FeatureDataRecord>&);
  };
  const Case cases[] = {
      {"node past the table", [](std::vector<FeatureDataRecord>& r) { r[0].featureNode = 0x7FFFFFF0; }},
      {"node of another record", [](std::vector<FeatureDataRecord>& r) { r[0].featureNode = r[0].defaultOptionNode; }},
      {"feature of another kind", [](std::vector<FeatureDataRecord>& r) { r[0].featureNode = 1; }},
      {"gap in the layout", [](std::vector<FeatureDataRecord>& r) { r[1].offset += 4; }},
      {"huge count", [](std::vector<FeatureDataRecord>& r) { r[1].count = 0x40000000; }},
      {"other default node", [](std::vector<FeatureDataRecord>& r) { r[2].defaultOptionNode += 1; }},
  };
  for (const Case& c : cases) {
    std::vector<FeatureDataRecord> spoilt = good;
    c.spoil(spoilt);
    std::vector<BYTE> bytes(spoilt.size() * 32);
    std::memcpy(bytes.data(), spoilt.data(), bytes.size());
    // A part record at the end is refused as well.
    if (std::strcmp(c.what, "huge count") == 0) bytes.push_back(0);
    ASSERT_TRUE(SetPrinterDataBinary(printer_, u"", u"FeatureDataCache_NonDev", bytes));
    CPreservation store;
    ASSERT_TRUE(store.Initialize(description_.get(), printer_, "OEMDM", nullptr, nullptr, true)) << c.what;
    ASSERT_EQ(store.Records().size(), good.size()) << c.what;
    // The rebuilt records must equal the ones built without a cache byte for byte, reserved bytes
    // included, so these must have a fixed value.
    EXPECT_EQ(std::memcmp(store.Records().data(), good.data(), good.size() * 32), 0) << c.what;
    EXPECT_EQ(store.GetDataSize(), built.GetDataSize()) << c.what;
    EXPECT_EQ(Cached(u"FeatureDataCache_NonDev").size(), good.size() * 32) << c.what << ": rewritten";
  }
}

TEST_F(CacheTest, AKindWithoutFeaturesDropsAnEarlierCacheValue) {
  // Records of an earlier description under the name of a kind that now
  // has no features would otherwise pass the identifier check later.
  CPreservation nonDev;
  ASSERT_TRUE(nonDev.Initialize(description_.get(), printer_, "OEMDM", nullptr, nullptr, false));
  std::vector<BYTE> bytes(nonDev.Records().size() * 32);
  std::memcpy(bytes.data(), nonDev.Records().data(), bytes.size());
  // Well-formed records of OEMDM are put under the value name of another kind, one for which this
  // description has no features.
  ASSERT_TRUE(SetPrinterDataBinary(printer_, u"", u"FeatureDataCache_UserInfoPrnProp", bytes));
  CPreservation store;
  ASSERT_TRUE(store.Initialize(description_.get(), printer_, "EXTERNAL", "PRINTER_PROPERTY", nullptr, true));
  EXPECT_EQ(store.FeatureCount(), 0u);
  EXPECT_TRUE(Cached(u"FeatureDataCache_UserInfoPrnProp").empty());
}

TEST_F(CacheTest, ACacheWriteThatIsRefusedIsIgnored) {
  // The rights change after SetUp has opened printer_, so the store works with a handle that was
  // opened earlier with PRINTER_ALL_ACCESS. The cache is only a shortcut: Initialize still
  // succeeds with records built from the description.
  ASSERT_TRUE(sys_->spooler().SetRights(u"P", compat::PrinterRights{true, false, true}));
  CPreservation store;
  EXPECT_TRUE(store.Initialize(description_.get(), printer_, "OEMDM", nullptr, nullptr, true));
  EXPECT_EQ(store.FeatureCount(), 5u);
  EXPECT_TRUE(Cached(u"FeatureDataCache_NonDev").empty());
}

TEST_F(StoreTest, ArgumentsAndUnknownNamesFail) {
  LocationStore store;
  const char* text = nullptr;
  // Before a block is attached.
  ASSERT_TRUE(store.Initialize(description_.get(), printer_, "OEMDM", nullptr, nullptr, false));
  EXPECT_EQ(store.GetOption(nullptr, "Copies", &text), E_FAIL);
  EXPECT_EQ(store.SetOption(nullptr, "Copies", "2"), E_FAIL);
  // One byte short: 59 where the five features need 60.
  std::vector<BYTE> small(store.GetDataSize() - 1);
  EXPECT_FALSE(store.AttachBuffer(small.data(), static_cast<DWORD>(small.size())));
  EXPECT_FALSE(store.AttachBuffer(nullptr, 100));
  block_.assign(store.GetDataSize(), 0);
  ASSERT_TRUE(store.AttachBuffer(block_.data(), store.GetDataSize()));
  EXPECT_EQ(store.GetOption(nullptr, "Nope", &text), E_FAIL);
  EXPECT_EQ(store.GetOption(nullptr, nullptr, &text), E_FAIL);
  EXPECT_EQ(store.GetOption(nullptr, "Copies", nullptr), E_FAIL);
  EXPECT_EQ(store.SetOption(nullptr, "Nope", "1"), E_FAIL);
  EXPECT_EQ(store.SetOption(nullptr, "Copies", nullptr), E_FAIL);
  EXPECT_EQ(store.SetOption(nullptr, "Color", "Purple"), E_FAIL);
  // The refused "Purple" left no trace: the feature still counts as not loaded.
  EXPECT_EQ(store.GetFeatureState("Color"), kStateNotLoaded);
  // An unknown name gives the same state as a feature that was not read yet, so the state cannot
  // be used to test whether a feature exists.
  EXPECT_EQ(store.GetFeatureState("Nope"), kStateNotLoaded);
  // None of the failing calls reached ReadValue; arguments and names are checked before a lazy
  // load starts.
  EXPECT_EQ(store.reads, 0);
  // A set value is state 2 and is not loaded over.
  EXPECT_EQ(store.SetOption(nullptr, "Color", "Color"), S_OK);
  EXPECT_EQ(store.GetFeatureState("Color"), kStateChanged);
  EXPECT_EQ(Get(store, "Color"), "Color");
  EXPECT_EQ(store.reads, 0);
  // An explicit buffer is used instead of the block.
  std::vector<BYTE> other(store.GetDataSize(), 0);
  EXPECT_EQ(store.SetOption(other.data(), "Copies", "5"), S_OK);
  EXPECT_EQ(store.GetOption(other.data(), "Copies", &text), S_OK);
  EXPECT_STREQ(text, "5");
  EXPECT_TRUE(store.Clear());
  // The second call finds nothing left to drop and reports that with false.
  EXPECT_FALSE(store.Clear());
  EXPECT_EQ(store.FeatureCount(), 0u);
}

TEST_F(StoreTest, LazyLoadRetriesAFailedReadAndTracksTheValueSource) {
  LocationStore store;
  Init(store, "OEMDM");
  ASSERT_TRUE(SetPrinterDataString(printer_, u"Test", u"Copies", u"3"));
  store.Load(printer_, 0, 0);
  // Load only sets the stage: no value has been read yet, and 3 means that no source is known.
  EXPECT_EQ(store.GetValueSource(), 3);
  store.failReads = true;
  // The block is zero: a failed load leaves state 3 and is tried again.
  EXPECT_EQ(Get(store, "Copies"), "0");
  EXPECT_EQ(store.GetFeatureState("Copies"), kStateNotLoaded);
  EXPECT_EQ(Get(store, "Copies"), "0");
  // Both Get calls succeeded with the zeroed block, yet each tried the location again. A failed
  // read is thus not reported by GetOption.
  EXPECT_EQ(store.reads, 2);
  store.failReads = false;
  EXPECT_EQ(Get(store, "Copies"), "3");
  EXPECT_EQ(store.GetFeatureState("Copies"), kStateLoaded);
  EXPECT_EQ(store.GetValueSource(), 1);
  EXPECT_EQ(Get(store, "Copies"), "3");
  // The third attempt loaded the value; the Get after it was served from the block and added no
  // read.
  EXPECT_EQ(store.reads, 3);
  // "Color" is not in printer data: the default, and the marker stays 0 for
  // every later load, even one from a store location.
  EXPECT_EQ(Get(store, "Color"), "Mono");
  EXPECT_EQ(store.GetFeatureState("Color"), kStateFromDefault);
  EXPECT_EQ(store.GetValueSource(), 0);
  ASSERT_TRUE(SetPrinterDataString(printer_, u"Test", u"Title", u"Doc"));
  EXPECT_EQ(Get(store, "Title"), "Doc");
  // "Doc" did come from printer data. The state is taken from the store-wide marker, which "Color"
  // set to 0, and not from where this one value was found. "Copies" keeps the state it got
  // earlier.
  EXPECT_EQ(store.GetFeatureState("Title"), kStateFromDefault);
  EXPECT_EQ(store.GetFeatureState("Copies"), kStateLoaded);
}

TEST_F(StoreTest, SetModeKeepsValuesForTheSameModeAndReloadsForAnotherOrTheFavorite) {
  LocationStore store;
  Init(store, "OEMDM");
  ASSERT_TRUE(SetPrinterDataString(printer_, u"Test", u"Copies", u"3"));
  store.Load(printer_, 0, 0);
  EXPECT_EQ(Get(store, "Copies"), "3");
  EXPECT_EQ(store.SetOption(nullptr, "Title", "Mine"), S_OK);
  // Printer data now differs from the block, so the Get calls below show whether a reload took
  // place.
  ASSERT_TRUE(SetPrinterDataString(printer_, u"Test", u"Copies", u"4"));
  store.Load(printer_, 0, 1);
  EXPECT_EQ(Get(store, "Copies"), "3");
  EXPECT_EQ(Get(store, "Title"), "Mine");
  // Loading again with the same mode threw nothing away: "Copies" still has its first read and
  // "Title" keeps the value that was set.
  EXPECT_EQ(store.reads, 1);
  store.SetMode(0);
  EXPECT_EQ(Get(store, "Copies"), "3");
  // Another mode resets every value; mode 5 here reads the default.
  store.SetMode(5);
  EXPECT_EQ(store.GetFeatureState("Title"), kStateNotLoaded);
  EXPECT_EQ(Get(store, "Copies"), "1");
  // The change to "Title" is lost with the switch of mode; values that must survive have to be
  // saved first.
  EXPECT_EQ(Get(store, "Title"), "t");
  // Mode 2 reloads even when it is the current mode (this store reads
  // nothing for it, so the values stay in the block, in state 3).
  store.SetMode(2);
  EXPECT_EQ(store.GetFeatureState("Copies"), kStateNotLoaded);
  const int before = store.reads;
  store.SetMode(2);
  // The "1" is left over from mode 5. A reset clears the states and not the bytes of the block.
  EXPECT_EQ(Get(store, "Copies"), "1");
  EXPECT_EQ(store.reads, before + 1);
  EXPECT_EQ(store.GetReadMode(), 2);
}

TEST_F(StoreTest, PerUserValuesFallBackToPrinterDataThenToTheDefault) {
  LocationStore store;
  Init(store, "OEMDM");
  std::u16string text;
  ASSERT_TRUE(SetPrinterDataString(printer_, u"Test", u"Copies", u"6"));
  // The readers work straight after Initialize, without a Load, on the printer passed there.
  EXPECT_TRUE(store.ReadUserOrPrinterDataValue(u"Test", u"Copies", text));
  EXPECT_EQ(text, u"6");
  ASSERT_TRUE(SetPerPrinterString(printer_, u"Test", u"Copies", u"8"));
  EXPECT_TRUE(store.ReadUserOrPrinterDataValue(u"Test", u"Copies", text));
  EXPECT_EQ(text, u"8");
  // Two direct reads from stored locations left the marker alone. Falling through to the default
  // does change it, as the next read shows.
  EXPECT_EQ(store.GetValueSource(), 3);
  // Nothing is stored under "Other", neither for the user nor in printer data, so the description
  // default "1" is returned and the marker becomes 0.
  EXPECT_TRUE(store.ReadUserValue(u"Other", u"Copies", text));
  EXPECT_EQ(text, u"1");
  EXPECT_EQ(store.GetValueSource(), 0);
  EXPECT_FALSE(store.ReadDefaultValue(u"Nope", text));
  // Writes land where the readers look.
  EXPECT_TRUE(store.WriteUserValue(u"Sub\\Deeper", u"Copies", u"11"));
  EXPECT_TRUE(GetPerPrinterString(printer_, u"Sub\\Deeper", u"Copies", text));
  EXPECT_EQ(text, u"11");
  EXPECT_TRUE(store.WritePrinterDataValue(u"Sub", u"Copies", u"12"));
  EXPECT_TRUE(GetPrinterDataString(printer_, u"Sub", u"Copies", text));
  EXPECT_EQ(text, u"12");
}

TEST_F(StoreTest, IniValuesUseHex4KeysAndValuesExceptForByteArrays) {
  LocationStore store;
  Init(store, "OEMDM");
  SetIniFile(store, "");
  EXPECT_TRUE(store.WriteIniValue(u"Test", u"Title", u"Ab"));
  EXPECT_TRUE(store.WriteIniValue(u"Test", u"Blob", u"0a0b0c0d"));
  const std::string file = ReadHostFile(sys_.Host(u"C:\\Windows\\Temp\\doc.ini"));
  // "Title" is 0054 0069 0074 006c 0065; "Ab" is 0041 0062.
  EXPECT_NE(file.find("005400690074006c0065=00410062"), std::string::npos) << file;
  // The key is in hex-4 for each feature tested, also for "Blob"; only the value of a byte array
  // stays as it is, being hex digits already.
  EXPECT_NE(file.find("0042006c006f0062=0a0b0c0d"), std::string::npos) << file;
  std::u16string text;
  EXPECT_TRUE(store.ReadIniValue(u"Test", u"Title", text));
  EXPECT_EQ(text, u"Ab");
  EXPECT_TRUE(store.ReadIniValue(u"Test", u"Blob", text));
  EXPECT_EQ(text, u"0a0b0c0d");
  // Through a lazy load, in mode 4.
  store.Load(printer_, 4, 3);
  EXPECT_EQ(Get(store, "Blob"), "0a0b0c0d");
  EXPECT_EQ(Get(store, "Title"), "Ab");
  EXPECT_EQ(store.GetFeatureState("Title"), kStateLoaded);
  // Without a path nothing is written.
  LocationStore bare;
  // This takes over the shared block, so `store` must not be used for values below this point.
  Init(bare, "OEMDM");
  EXPECT_FALSE(bare.WriteIniValue(u"Test", u"Title", u"x"));
}

TEST_F(StoreTest, MissingIniValuesFallBackThroughTheVirtualPerUserReader) {
  struct Case {
    const char* what;
    std::string file;  // "-" for no file
    bool withPath;
  };
  const Case cases[] = {
      {"NoData text", "[Test]\n005400690074006c0065=NoData\n", true},
      {"key missing", "[Test]\nother=1\n", true},
      {"other section", "[Else]\n005400690074006c0065=00410062\n", true},
      {"empty file", "", true},
      {"no file", "-", true},
      {"no path", "[Test]\n005400690074006c0065=00410062\n", false},
      {"not hex-4", "[Test]\n005400690074006c0065=hello\n", true},
  };
  for (const Case& c : cases) {
    OverridingStore store;
    Init(store, "OEMDM");
    if (c.file != "-") WriteHostFile(sys_.Host(u"C:\\Windows\\Temp\\doc.ini"), c.file);
    else std::filesystem::remove(sys_.Host(u"C:\\Windows\\Temp\\doc.ini"));
    if (c.withPath) store.SetNamedValue(kNamedDocPropFileName, u"C:\\Windows\\Temp\\doc.ini");
    std::u16string text;
    // Called directly, without Load, so the fallback seen here comes from the INI reader and not
    // from the lazy load.
    EXPECT_TRUE(store.ReadIniValueAlias(u"Test", u"Title", text)) << c.what;
    EXPECT_EQ(text, u"9") << c.what;
    // Exactly one fallback, with the sub path and name in plain form and not as hex-4.
    EXPECT_EQ(store.fallbacks, std::vector<std::u16string>{u"Test/Title"}) << c.what;
  }
}

TEST_F(StoreTest, SaveWritesEveryValueInNameOrderLoadingUntouchedOnesFirst) {
  LocationStore store;
  Init(store, "OEMDM");
  // Mode 5 reads the defaults, so the features not set below get their default text when Save
  // loads them.
  store.Load(printer_, 5, 0);
  EXPECT_EQ(store.SetOption(nullptr, "Copies", "2"), S_OK);
  EXPECT_EQ(store.SetOption(nullptr, "Blob", "01020304"), S_OK);
  store.Save(printer_, 1);
  std::vector<std::string> names;
  for (const auto& [action, name, text] : store.writes) {
    EXPECT_EQ(action, 1);
    names.push_back(name);
  }
  // Sorted by name; the description has them as Copies, Pin, Blob, Color, Title. Untouched
  // features are written too, so saving fixes their defaults at the target.
  EXPECT_EQ(names, (std::vector<std::string>{"Blob", "Color", "Copies", "Pin", "Title"}));
  std::u16string text;
  ASSERT_TRUE(GetPerPrinterString(printer_, u"Test", u"Copies", text));
  EXPECT_EQ(text, u"2");
  ASSERT_TRUE(GetPerPrinterString(printer_, u"Test", u"Color", text));
  EXPECT_EQ(text, u"Mono");
  // Base store: every write refused, nothing anywhere.
  CPreservation base;
  ASSERT_TRUE(base.Initialize(description_.get(), printer_, "OEMDM", nullptr, nullptr, false));
  EXPECT_FALSE(base.WriteValue(0, "Copies", "1"));
  std::string out;
  EXPECT_FALSE(base.ReadValue(0, "Copies", out));
}

TEST_F(StoreTest, SecretsAreProtectedAtRestAndReadBackClear) {
  LocationStore store;
  Init(store, "OEMDM");
  store.Load(printer_, 0, 0);
  EXPECT_EQ(store.SetOption(nullptr, "Pin", "4711"), S_OK);
  store.Save(printer_, 0);
  std::u16string stored;
  ASSERT_TRUE(GetPrinterDataString(printer_, u"Test", u"Pin", stored));
  const std::string atRest = WideToUtf8(stored);
  // rfind with position 0 can only match at the start, so this tests for the prefix.
  EXPECT_EQ(atRest.rfind(kProtectedTextPrefix, 0), 0u) << atRest;
  EXPECT_EQ(atRest.find("4711"), std::string::npos);
  // The protected form differs from the older scrambled one, and the decoder for that form yields
  // an empty text for it.
  EXPECT_NE(atRest, EncodeSecureValue("4711"));
  EXPECT_EQ(DecodeSecureValue(atRest), "");

  LocationStore reader;
  // Init zeroes the shared block, so the "4711" read below can only come from printer data.
  Init(reader, "OEMDM");
  reader.Load(printer_, 0, 0);
  EXPECT_EQ(Get(reader, "Pin"), "4711");
  EXPECT_EQ(reader.GetFeatureState("Pin"), kStateLoaded);

  // A value written scrambled by an earlier release still reads.
  ASSERT_TRUE(SetPrinterDataString(printer_, u"Test", u"Pin", Utf8ToWide(EncodeSecureValue("0815"))));
  LocationStore legacy;
  Init(legacy, "OEMDM");
  legacy.Load(printer_, 0, 0);
  EXPECT_EQ(Get(legacy, "Pin"), "0815");

  // A protected value that was changed reads as empty, never as its text.
  std::string spoilt = atRest;
  // Swaps one character near the end for a different one, whatever it was, and leaves the prefix
  // intact. The value is therefore still recognized as protected but can no longer be opened.
  spoilt[spoilt.size() - 3] = spoilt[spoilt.size() - 3] == 'A' ? 'B' : 'A';
  ASSERT_TRUE(SetPrinterDataString(printer_, u"Test", u"Pin", Utf8ToWide(spoilt)));
  LocationStore tampered;
  Init(tampered, "OEMDM");
  tampered.Load(printer_, 0, 0);
  EXPECT_EQ(Get(tampered, "Pin"), "");

  // The description default of a secret is plain text.
  LocationStore fresh;
  Init(fresh, "OEMDM");
  // Mode 5 takes the default from the description, where it carries no prefix and is passed
  // through unchanged.
  fresh.Load(printer_, 5, 0);
  EXPECT_EQ(Get(fresh, "Pin"), "1234");
}

TEST_F(StoreTest, SecretsForTheUserAreProtectedWithTheUsersKey) {
  LocationStore store;
  Init(store, "OEMDM");
  store.Load(printer_, 1, 0);
  EXPECT_EQ(store.SetOption(nullptr, "Pin", "2468"), S_OK);
  store.Save(printer_, 1);
  std::u16string stored;
  ASSERT_TRUE(GetPerPrinterString(printer_, u"Test", u"Pin", stored));
  std::string clear;
  // Opened here without the store, to check that what was stored is the complete protected text of
  // the value.
  ASSERT_TRUE(UnprotectSecureText(WideToUtf8(stored), clear));
  EXPECT_EQ(clear, "2468");
  // Another user of the machine cannot read it.
  const std::u16string owner = sys_->userName();
  // Only the user name of the test system changes; the stored text stays the same.
  sys_->setUserName(u"mallory");
  EXPECT_FALSE(UnprotectSecureText(WideToUtf8(stored), clear));
  sys_->setUserName(owner);
  // Reading works again under the first name, so the failure came from the user and not from a
  // damaged text.
  EXPECT_TRUE(UnprotectSecureText(WideToUtf8(stored), clear));
}

TEST(SecureText, FormsAndFailures) {
  // There is no fixture here, so the test sets up its own system; it must live until the last
  // call.
  TestSystem system;
  // An empty text stays empty and gets no prefix, so nothing stored and an empty secret look
  // alike.
  EXPECT_EQ(ProtectSecureText("", true), "");
  const std::string sealed = ProtectSecureText("pass word", true);
  ASSERT_FALSE(sealed.empty());
  std::string clear = "unchanged";
  EXPECT_TRUE(UnprotectSecureText(sealed, clear));
  EXPECT_EQ(clear, "pass word");
  // Not the protected form: false, the output untouched.
  clear = "unchanged";
  EXPECT_FALSE(UnprotectSecureText("pass word", clear));
  EXPECT_FALSE(UnprotectSecureText(std::string(kProtectedTextPrefix) + "!!!!", clear));
  EXPECT_FALSE(UnprotectSecureText(kProtectedTextPrefix, clear));
  EXPECT_EQ(clear, "unchanged");
  // This reader accepts both stored forms. Protected text is opened, text without the prefix is
  // decoded as the older scrambled form, and text with the prefix that cannot be opened gives an
  // empty result instead of being passed on.
  EXPECT_EQ(RevealSecureText(sealed), "pass word");
  EXPECT_EQ(RevealSecureText(EncodeSecureValue("old")), "old");
  EXPECT_EQ(RevealSecureText(std::string(kProtectedTextPrefix) + "AAAA"), "");
  // Two protections of one text differ (fresh nonce).
  EXPECT_NE(ProtectSecureText("same", false), ProtectSecureText("same", false));
}

}  // namespace
}  // namespace Kppf
