/*
 * Checks the id table from two sides: as plain data against the registration rows, and against the
 * adapters that a started manager really holds. The fixture builds a description for a page
 * language and model, starts the manager on it, and then reads back the ids served, the classes
 * registered and their order. The device is set up so that the extra rules of the table are met,
 * which leaves the registration condition as the deciding factor. Later tests add mapped features
 * to the description to see when it takes precedence over a coded adapter.
 */
#include "framework/ddm/ddm_id_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <typeindex>
#include <vector>

#include "framework/ddm/ddm_adpt_device_config.h"
#include "framework/platform/text_conv.h"
#include "framework/testing/ddm_model_fixture.h"

namespace Kppf::testing {
namespace {

// Finds a registration row by class name. The result points into the registration's own rows and
// is null for an unknown name, so callers check it before use.
const DdmAdapterRow* RowOf(const std::string& adapter) {
  for (const DdmAdapterRow& row : GetDdmAdapterRows()) {
    // Comparing a std::string with the row's name compares the characters; two plain C strings
    // would compare addresses here.
    if (adapter == row.adapter) return &row;
  }
  return nullptr;
}

// The device of a case: a page language, a "*ModelID:" and the settings
// that let the conditional ids exist (the NupType id under PS, the
// negative-image id).
struct Device {
  // Passed on as the "PDLKind" option exactly as written, including its case.
  const char* pdl;
  // Kept as text because it goes into the description as is; FamilyOf turns it into a number when
  // a test needs the family.
  const char* modelId;
};

// Whether an entry's id exists on a device built by DdmRegistryTest::StartDevice.
bool Exists(const DdmIdEntry& entry, WORD family, const std::string& pdl) {
  // Ignores entry.extra on purpose: StartDevice sets "WindowsVista" and "Mono", and unless a test
  // adds mapped features nothing carries a "*DdmMap:", so each extra rule is already met. A test
  // that changes those settings cannot rely on this result.
  return DdmRowApplies(entry.condition, family, pdl);
}

// Clears the low four bits, so models that differ only in the last hex digit share a family: 0x7C5
// gives 0x7C0, 0x86F gives 0x860, and decimal 12 gives 0.
WORD FamilyOf(const char* modelId) { return static_cast<WORD>(ParseIntAutoBase(modelId) & 0xFFF0); }

class DdmRegistryTest : public DdmIdAdapterTest {
 protected:
  // Adds the device settings to a builder that may already hold a test's own features. The
  // settings must go in before Start, which builds the manager from the description.
  void StartDevice(const Device& device, DescriptionBuilder& d) {
    d.Global("*ModelID:", device.modelId);
    d.Feature("PDLKind", {device.pdl});
    d.Feature("OSType", {"WindowsVista"});
    d.Feature("pfsst_ImagerType", {"Mono"});
    DdmModelOptions options;
    // Every page language but the exact text "PS" runs with unidrv set, so lower-case "pcl" does
    // as well.
    options.unidrv = std::strcmp(device.pdl, "PS") != 0;
    Start(d, options);
  }
  // Starts from an empty description, so no feature is mapped and the coded adapters answer alone.
  void StartDevice(const Device& device) {
    DescriptionBuilder d;
    StartDevice(device, d);
  }

  // The class name of every registered adapter but the first, found by
  // making each named row's adapter once.
  std::vector<std::string> AdapterNames() {
    // Keyed by run-time type, because an adapter in the manager is compared by its class and the
    // name is known only to the registration row.
    std::map<std::type_index, std::string> names;
    for (const DdmAdapterRow& row : GetDdmAdapterRows()) {
      // A row without a factory has no object to make, so its class could not be named here.
      if (row.factory == nullptr) continue;
      auto made = row.factory(&Manager(), row.kind, row.size);
      if (!made) continue;
      const auto& adapter = *made;
      // Dereferencing gives typeid the object itself, so it reports the concrete class and not the
      // base or the smart pointer. If two rows made the same class, emplace would keep the first
      // name.
      names.emplace(typeid(adapter), row.adapter);
    }
    std::vector<std::string> seen;
    const auto& adapters = Manager().GetAdapters();
    // Starts at 1 because the front adapter is the description's map, which the order test checks
    // separately.
    for (size_t i = 1; i < adapters.size(); ++i) {
      const auto& adapter = *adapters[i];
      auto it = names.find(typeid(adapter));
      // An unmatched class still takes up its place in the list, so a failed comparison shows
      // where it stands.
      seen.push_back(it != names.end() ? it->second : "<unknown>");
    }
    return seen;
  }

  // The type of the class a row names, made over this manager.
  std::type_index TypeOf(const std::string& adapter) {
    const DdmAdapterRow* row = RowOf(adapter);
    // typeid(void) stands for "no such class". No object can have that type, so the comparison
    // with a real adapter fails instead of the test crashing on a null row.
    if (row == nullptr || row->factory == nullptr) return typeid(void);
    auto made = row->factory(&Manager(), row->kind, row->size);
    if (!made) return typeid(void);
    const auto& object = *made;
    return typeid(object);
  }

  std::set<WORD> ServedIds() {
    std::set<WORD> ids;
    // The counter is wider than WORD on purpose: a 16-bit counter would wrap from 0xFFFF to 0 and
    // the loop would never end.
    for (uint32_t id = 1; id <= 0xFFFF; ++id) {
      if (Manager().FindAdapter(static_cast<WORD>(id)) != nullptr) ids.insert(static_cast<WORD>(id));
    }
    return ids;
  }
};

// The two PCL models differ in family, 0x7C0 against 0x7E0, so both tray classes of id 4357 are
// met under one page language. PCLXL with model 0 covers a device that gets neither the separator
// ids nor id 293.
const Device kDevices[] = {
    {"PS", "0x7E0"}, {"PCL", "0x7C5"}, {"PCL", "0x7E0"}, {"QWL", "0x7B3"}, {"TRNL", "0x860"}, {"PCLXL", "0"},
};

// ---- the table as data, against the registration

TEST(DdmIdTableData, RunsAscendAndOverlapOnlyBetweenAlternatives) {
  const auto table = GetDdmIdTable();
  ASSERT_FALSE(table.empty());
  for (size_t i = 0; i < table.size(); ++i) {
    const DdmIdEntry& entry = table[i];
    EXPECT_LE(entry.first, entry.last) << entry.first;
    EXPECT_NE(entry.first, 0) << "id 0 is never served";
    if (i == 0) continue;
    const DdmIdEntry& before = table[i - 1];
    EXPECT_LE(before.first, entry.first) << entry.first;
    // A run that begins after the previous one ends needs no further check: 6160 follows 6159.
    // Only rows that share ids, such as the two for 262, go on to the loops below.
    if (entry.first > before.last) continue;
    // One id, two classes: never both on one device.
    for (WORD family : {WORD{0}, WORD{0x7C0}, WORD{0x7E0}}) {
      for (const char* pdl : {"PS", "PCL", "QWL", "TRNL", "PCLXL"}) {
        EXPECT_FALSE(Exists(before, family, pdl) && Exists(entry, family, pdl))
            << entry.first << " " << family << " " << pdl;
      }
    }
  }
}

TEST(DdmIdTableData, EveryEntryAgreesWithItsRegistrationRow) {
  for (const DdmIdEntry& entry : GetDdmIdTable()) {
    SCOPED_TRACE(entry.first);
    // Several entries may lead to one row, as the six CDdmAdpt_RequisiteFeatures entries do, so
    // that row's condition has to suit them all.
    const DdmAdapterRow* row = RowOf(entry.adapter);
    ASSERT_NE(row, nullptr) << entry.adapter;
    EXPECT_NE(row->factory, nullptr) << entry.adapter;
    EXPECT_EQ(row->condition, entry.condition) << entry.adapter;
    switch (entry.value) {
      case DdmIdValue::kText:
        EXPECT_EQ(row->kind, kDdmText);
        // The registration counts bytes and the table UTF-16 characters: 32 characters match a
        // size of 64, and the 42 of the network address match 84.
        EXPECT_EQ(row->size, 2u * entry.textLength);
        break;
      case DdmIdValue::kInteger:
        EXPECT_TRUE(row->kind == kDdmPickOne || row->kind == kDdmInteger) << row->kind;
        EXPECT_EQ(entry.textLength, 0);
        break;
      case DdmIdValue::kPerId:
        EXPECT_NE(row->kind, kDdmText);
        break;
      case DdmIdValue::kPerIdText:
        EXPECT_EQ(row->kind, kDdmPerId);
        break;
    }
  }
  // And every registered class serves something of the table.
  for (const DdmAdapterRow& row : GetDdmAdapterRows()) {
    // Looks in the other direction, so a class added to the registration without an entry in the
    // table fails here.
    const bool listed = std::any_of(GetDdmIdTable().begin(), GetDdmIdTable().end(),
                                    [&](const DdmIdEntry& e) { return std::strcmp(e.adapter, row.adapter) == 0; });
    EXPECT_TRUE(listed) << row.adapter;
  }
}

TEST(DdmIdTableData, LooksUpIdsInsideRunsAndAlternatives) {
  const struct {
    WORD id;
    std::vector<std::string> adapters;
  } rows[] = {
      {331, {"CDdmAdpt_OffsetCatch"}},
      {262, {"CDdmAdpt_OutputPaperSize", "CDdmAdpt_OutputPaperSize_PS"}},
      {4357, {"CDdmAdpt_TrayModuleSelect", "CDdmAdpt_TrayModuleSelect_Kisyu"}},
      {397, {"CDdmAdpt_FixedQuality"}},
      {6224, {"CDdmAdpt_PaperInDevice"}},
      {6225, {}},  // between two tray runs
      {6309, {"CDdmAdpt_PaperInDevice"}},
      {5928, {"CDdmAdpt_CustomPaperSize"}},
      {5929, {"CDdmAdpt_CustomPaperName"}},
      {29192, {"CDdmAdpt_PasswordWithEncrypting"}},
      {29193, {}},
      {297, {}},  // read through the description only
      {0, {}},
  };
  // The names are compared as ordered lists, so alternatives must come in table order. The ids sit
  // on run edges: 5928 and 5929 fall in adjoining runs, while 29192 is the last of its run and
  // 29193 is outside.
  for (const auto& row : rows) {
    std::vector<std::string> found;
    for (const DdmIdEntry* entry : FindDdmIdEntries(row.id)) found.push_back(entry->adapter);
    EXPECT_EQ(found, row.adapters) << row.id;
  }
}

// ---- the registered adapters, against the table

TEST_F(DdmRegistryTest, ServedIdsClassesAndSizesFollowTheTable) {
  for (const Device& device : kDevices) {
    SCOPED_TRACE(std::string(device.pdl) + " " + device.modelId);
    StartDevice(device);
    const WORD family = FamilyOf(device.modelId);
    std::set<WORD> expected;
    for (const DdmIdEntry& entry : GetDdmIdTable()) {
      if (!Exists(entry, family, device.pdl)) continue;
      // Widened to 32 bits so that the counter can pass entry.last even if a run ended at 0xFFFF.
      for (uint32_t id = entry.first; id <= entry.last; ++id) expected.insert(static_cast<WORD>(id));
    }
    // Comparing whole sets catches both a listed id that nobody serves and a served id that the
    // table lacks.
    EXPECT_EQ(ServedIds(), expected);

    for (WORD id : expected) {
      const DdmIdEntry* entry = nullptr;
      for (const DdmIdEntry* e : FindDdmIdEntries(id)) {
        // At most one alternative holds for a device, so overwriting the pointer cannot hide a
        // second match.
        if (Exists(*e, family, device.pdl)) entry = e;
      }
      ASSERT_NE(entry, nullptr) << id;
      CDdmAdapter* adapter = Manager().FindAdapter(id);
      ASSERT_NE(adapter, nullptr) << id;
      EXPECT_EQ(std::type_index(typeid(*adapter)), TypeOf(entry->adapter)) << id << " " << entry->adapter;
      // Starts at -1 so that a type the manager never filled in would not pass for a valid one by
      // chance.
      int32_t type = -1;
      const DWORD count = Manager().GetValueSize(id, &type);
      switch (entry->value) {
        case DdmIdValue::kInteger:
          EXPECT_EQ(count, 4u) << id;
          EXPECT_EQ(type, kDdmTypeInteger) << id;
          break;
        case DdmIdValue::kText:
          // For text the manager reports characters, not bytes, so the count equals textLength
          // without doubling; for integers it is the 4 bytes of the value.
          EXPECT_EQ(count, entry->textLength) << id;
          EXPECT_EQ(type, kDdmTypeText) << id;
          break;
        case DdmIdValue::kPerId:
          EXPECT_GT(count, 0u) << id;
          EXPECT_TRUE(type == kDdmTypeInteger || type == kDdmTypeText) << id << " " << type;
          break;
        case DdmIdValue::kPerIdText:
          // Sized by the feature behind it, which this description lacks.
          EXPECT_EQ(type, kDdmTypeText) << id;
          break;
      }
    }
  }
}

TEST_F(DdmRegistryTest, ReadOnlyIdsAcceptWritesAndKeepTheirValue) {
  for (const Device& device : {Device{"PCL", "0x7E0"}, Device{"PS", "0x7E0"}}) {
    SCOPED_TRACE(device.pdl);
    StartDevice(device);
    for (const DdmIdEntry& entry : GetDdmIdTable()) {
      // 0x7E0 is the family of both devices in this test, since their model id has a zero last
      // digit.
      if (!entry.readOnly || !Exists(entry, 0x7E0, device.pdl)) continue;
      for (uint32_t n = entry.first; n <= entry.last; ++n) {
        const WORD id = static_cast<WORD>(n);
        if (entry.value == DdmIdValue::kText) {
          const std::u16string before = Text(id);
          EXPECT_EQ(Manager().SetStringA(nullptr, 0, id, "Zq", 2), S_OK) << id;
          EXPECT_EQ(Text(id), before) << id;
          continue;
        }
        HRESULT hr = E_FAIL;
        const int32_t before = Value(id, &hr);
        // Writing the old value plus one makes sure that a write which did take effect would be
        // noticed.
        EXPECT_EQ(SetValue(id, before + 1), S_OK) << id;
        // Some ids may fail to read on this bare device. The write must still answer S_OK, but
        // there is then no earlier value to compare with.
        if (hr == S_OK) {
          EXPECT_EQ(Value(id), before) << id;
        }
      }
    }
  }
}

TEST_F(DdmRegistryTest, IdsReadThroughTheDescriptionHaveNoCodedAdapter) {
  const auto table = GetDdmIdTable();
  for (const Device& device : {Device{"PCL", "0x7E0"}, Device{"QWL", "0"}}) {
    SCOPED_TRACE(device.pdl);
    StartDevice(device);
    for (const DdmIdFromDescription& read : GetDdmIdsFromDescription()) {
      EXPECT_TRUE(std::any_of(table.begin(), table.end(), [&](const DdmIdEntry& e) { return e.first == read.reader; }))
          << read.reader;
      for (uint32_t id = read.first; id <= read.last; ++id) {
        // An id must be missing from the table and also from the running manager, so neither a
        // stray row nor a class that claims the id unlisted gets through.
        EXPECT_TRUE(FindDdmIdEntries(static_cast<WORD>(id)).empty()) << id;
        EXPECT_EQ(Manager().FindAdapter(static_cast<WORD>(id)), nullptr) << id;
      }
    }
  }
  // Declared by the description, the stamp list's source is served by it.
  DescriptionBuilder d;
  // The builder is filled before StartDevice adds the device settings, and the mapping to 297 is
  // what makes the description's adapter answer that id.
  d.Feature("StampList", {}, "Draft").With("*DdmMap:", "297").With("*InputType:", "Text");
  StartDevice({"PCL", "0"}, d);
  EXPECT_NE(dynamic_cast<CDdmAdapter_SimpleMap*>(Manager().FindAdapter(297)), nullptr);
}

// ---- registration order

// The registration order by row number (the "*DdmMap:" adapter is row 1),
// written out independently of the registration table.
const char* const kOrder[] = {
    nullptr,
    nullptr,  // 1: the description's map
    "CDdmAdpt_OffsetCatch",
    "CDdmAdpt_WatermarkOptions",
    "CDdmAdpt_EnableVQJ",
    "CDdmAdpt_NupType",
    "CDdmAdpt_DMFields",
    "CDdmAdpt_FormName",
    "CDdmAdpt_PunchHoleSetting",
    "CDdmAdpt_FoldingType",
    "CDdmAdpt_ResolutionPQYR",
    "CDdmAdpt_PrintQuality",
    "CDdmAdpt_PaperWidthLength",
    "CDdmAdpt_DriverVersion",
    "CDdmAdpt_DMDriverVersion",
    "CDdmAdpt_DMStructVersion",
    "CDdmAdpt_ModelName",
    "CDdmAdpt_StampNameList",
    "CDdmAdpt_StampColor",
    "CDdmAdpt_MixStaple",
    "CDdmAdpt_MixPunch",
    "CDdmAdpt_Password",
    "CDdmAdpt_NetworkAddress",
    "CDdmAdpt_ModelID",
    "CDdmAdpt_DelayedPrintTime",
    "CDdmAdpt_UseTabCoatPaper",
    "CDdmAdpt_DeviceName",
    "CDdmAdpt_SpecVersion",
    "CDdmAdpt_PunchEdge",
    "CDdmAdpt_StapleEdge",
    "CDdmAdpt_MarginEdge",
    "CDdmAdpt_LorecaseNo",
    "CDdmAdpt_PasswordWithEncrypting",
    "CDdmAdpt_ConfigEnableBidi",
    "CDdmAdpt_TonerSave",
    "CDdmAdpt_ColorTemperature",
    "CDdmAdpt_GammaCorrection",
    nullptr,  // 37: by model family
    "CDdmAdpt_PaperInDevice",
    "CDdmAdpt_FixedQuality",
    "CDdmAdpt_CustomPaperSize",
    "CDdmAdpt_CustomPaperName",
    "CDdmAdpt_StampScale",
    "CDdmAdpt_PageComposeType",
    "CDdmAdpt_MixPageOrientation",
    "CDdmAdpt_OutputPaperSize",
    "CDdmAdpt_ProfileInputImage",
    "CDdmAdpt_FewColorPrint",
    "CDdmAdpt_PrintType",
    "CDdmAdpt_AdjustObject",
    "CDdmAdpt_DefaultFontSize",
    "CDdmAdpt_HeaderLFHeight",
    "CDdmAdpt_MemorySelect",
    "CDdmAdpt_GradationEnhance",
    "CDdmAdpt_WayfindPaperSize",
    "CDdmAdpt_SeparatorOptions",
    "CDdmAdpt_CenterMargin",
    "CDdmAdpt_OutputPaperSize_PS",
    "CDdmAdpt_NegativeImage",
    "CDdmAdpt_ICMMode",
    "CDdmAdpt_RequisiteFeatures",
};

// Both ends are included, so Rows(45, 54) gives ten numbers, and a start above the end gives an
// empty list.
std::vector<int> Rows(int from, int to) {
  std::vector<int> rows;
  for (int i = from; i <= to; ++i) rows.push_back(i);
  return rows;
}

TEST_F(DdmRegistryTest, OrderByPageLanguageAndModelFamily) {
  // Rows 45 to 54 and 60 apply to each non-PS language, and PCL and TRNL add 55 and 56, the
  // separator and center margin classes.
  const std::vector<int> pclRows = [] {
    auto r = Rows(45, 56);
    r.push_back(60);
    return r;
  }();
  // QWL leaves out 55 and 56 and adds row 59, the class behind id 293.
  const std::vector<int> qwlRows = [] {
    auto r = Rows(45, 54);
    r.push_back(59);
    r.push_back(60);
    return r;
  }();
  const std::vector<int> otherRows = [] {
    auto r = Rows(45, 54);
    r.push_back(60);
    return r;
  }();
  // The models probe the edges of the family rule: 0x86F falls to 0x860 and takes the Kisyu tray
  // class, 0x870 does not. Lower-case "pcl" expects the short tail, which shows that the page
  // language is matched with its case.
  const struct {
    Device device;
    const char* trayClass;
    std::vector<int> tail;
  } cases[] = {
      {{"PS", "0x7C5"}, "CDdmAdpt_TrayModuleSelect_Kisyu", Rows(55, 58)},
      {{"PCL", "0x7E0"}, "CDdmAdpt_TrayModuleSelect", pclRows},
      {{"TRNL", "0x7D1"}, "CDdmAdpt_TrayModuleSelect_Kisyu", pclRows},
      {{"QWL", "0x86F"}, "CDdmAdpt_TrayModuleSelect_Kisyu", qwlRows},
      {{"QWL", "0x870"}, "CDdmAdpt_TrayModuleSelect", qwlRows},
      {{"PCLXL", "0x7B0"}, "CDdmAdpt_TrayModuleSelect_Kisyu", otherRows},
      {{"pcl", "12"}, "CDdmAdpt_TrayModuleSelect", otherRows},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.device.pdl) + " " + c.device.modelId);
    StartDevice(c.device);
    std::vector<std::string> expected;
    // Array index equals row number, hence the unused slot 0 in kOrder. Rows 2 to 44 are common to
    // all devices except that 37 takes the tray class of the case. The tails must not name 0, 1 or
    // 37, whose null entries cannot become a std::string.
    for (int row = 2; row <= 44; ++row) expected.push_back(row == 37 ? c.trayClass : kOrder[row]);
    for (int row : c.tail) expected.push_back(kOrder[row]);
    EXPECT_EQ(AdapterNames(), expected);
    ASSERT_FALSE(Manager().GetAdapters().empty());
    EXPECT_NE(dynamic_cast<CDdmAdapter_SimpleMap*>(Manager().GetAdapters().front().get()), nullptr);
  }
}

TEST_F(DdmRegistryTest, IdListStartsWithTheOffsetIdsWhenNothingIsMapped) {
  for (const Device& device : kDevices) {
    SCOPED_TRACE(device.pdl);
    StartDevice(device);
    std::vector<WORD> ids;
    Manager().GetDdmIds(ids);
    ASSERT_GE(ids.size(), 2u);
    // The list follows registration order, not id order: the map adapter adds nothing here, so the
    // ids of row 2, CDdmAdpt_OffsetCatch, come first, and 474 stands ahead of far smaller ids.
    EXPECT_EQ(ids[0], 331);
    EXPECT_EQ(ids[1], 474);
  }
}

TEST_F(DdmRegistryTest, PageLanguageDecidesTheConditionalIds) {
  const struct {
    const char* pdl;
    bool icm;         // 293
    bool separators;  // 441, 1291, 1292, 1313
  } rows[] = {
      {"PS", false, true}, {"PCL", false, true}, {"TRNL", false, true}, {"QWL", true, false}, {"PCLXL", false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.pdl);
    // Model "0" keeps the family the same throughout, so any difference comes from the page
    // language.
    StartDevice({row.pdl, "0"});
    EXPECT_EQ(Manager().FindAdapter(293) != nullptr, row.icm);
    for (WORD id : {WORD{441}, WORD{1291}, WORD{1292}, WORD{1313}}) {
      EXPECT_EQ(Manager().FindAdapter(id) != nullptr, row.separators) << id;
    }
  }
}

// The id list appends each adapter's list whole: an id that the description
// maps and a coded adapter also lists comes twice; the description answers.
TEST_F(DdmRegistryTest, IdListKeepsAnIdTwiceWhenTwoAdaptersListIt) {
  for (const char* pdl : {"PCL", "QWL", "PS"}) {
    SCOPED_TRACE(pdl);
    DescriptionBuilder d;
    // Id 262 suits all three languages because one of its two coded classes exists under each, so
    // the mapped id always meets a coded rival.
    d.Feature("PaperOut", {"Same", "Big"}).With("*DdmMap:", "262");
    StartDevice({pdl, "0"}, d);
    std::vector<WORD> ids;
    Manager().GetDdmIds(ids);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), WORD{262}), 2);
    // The description's adapter is registered first, so its ids open the list, and the same order
    // lets it win the lookup below.
    EXPECT_EQ(ids.front(), 262);
    EXPECT_NE(dynamic_cast<CDdmAdapter_SimpleMap*>(Manager().FindAdapter(262)), nullptr);
  }
}

// The last row is kept only while one of its features is unmapped.
TEST_F(DdmRegistryTest, RequisiteAdapterIsDroppedWithoutIds) {
  const std::pair<const char*, int> features[] = {{"PaperSize", 8},    {"OutputColor", 270}, {"ImageQuality", 271},
                                                  {"Margins", 383},    {"PrintAsGray", 1318}, {"BarcodeMode", 1355}};
  // Reads Manager() on each call, so one lambda serves every device started later in the test.
  auto count = [this] {
    return std::count_if(Manager().GetAdapters().begin(), Manager().GetAdapters().end(), [](const auto& a) {
      return dynamic_cast<CDdmAdpt_RequisiteFeatures*>(a.get()) != nullptr;
    });
  };
  // Runs one step past the last index on purpose: in passes 0 to 5 one feature stays unmapped, and
  // in pass 6 all six are mapped, so the class has no id left and must be gone.
  for (size_t unmapped = 0; unmapped <= std::size(features); ++unmapped) {
    SCOPED_TRACE(unmapped);
    DescriptionBuilder d;
    for (size_t i = 0; i < std::size(features); ++i) {
      DescNode& f = d.Feature(features[i].first, {"A", "B"});
      if (i != unmapped) f.With("*DdmMap:", std::to_string(features[i].second));
    }
    StartDevice({"PCL", "0"}, d);
    const bool kept = unmapped < std::size(features);
    EXPECT_EQ(count(), kept ? 1 : 0);
    for (size_t i = 0; i < std::size(features); ++i) {
      const WORD id = static_cast<WORD>(features[i].second);
      CDdmAdapter* adapter = Manager().FindAdapter(id);
      if (i == unmapped) {
        // The single unmapped feature is answered by the coded class while the other five go to
        // the description's adapter, so the class gives up its ids one by one and not all
        // together.
        EXPECT_NE(dynamic_cast<CDdmAdpt_RequisiteFeatures*>(adapter), nullptr) << id;
      } else {
        EXPECT_NE(dynamic_cast<CDdmAdapter_SimpleMap*>(adapter), nullptr) << id;
      }
    }
  }
  // Nothing is mapped here, yet the class is absent, because its registration condition excludes
  // PS.
  StartDevice({"PS", "0"});
  EXPECT_EQ(count(), 0);
}

}  // namespace
}  // namespace Kppf::testing
