/*
 * Exercises the id operations of the manager against descriptions built in code. A test lists
 * features with their "*DdmMap:" ids, starts a manager on them, then reads and writes by id while
 * checking the option text the model holds under the feature name. Several tests pass their own
 * registration, to isolate the description's adapter or to set fixed adapters against it. Refused
 * calls are checked for what they leave untouched as well as for their result.
 */
#include "framework/ddm/device_model_mgr_ddm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/testing/ddm_model_fixture.h"

namespace Kppf::testing {
namespace {

// A plug-in feature kept in the manager, with the keywords a test lists
// (no "*DataType:" unless given).
DescNode& MappedFeature(DescriptionBuilder& d, const std::string& name, const std::string& id,
                        const std::string& defaultOption) {
  DescNode& f = d.Top("*Feature:", name);
  f.With("*OEMDataType:", "TEMPORARY");
  // An empty id or default leaves its keyword out altogether, so a test can describe a feature
  // that has no id.
  if (!id.empty()) f.With("*DdmMap:", id);
  if (!defaultOption.empty()) f.With("*DefaultOption:", defaultOption);
  return f;
}

// A coded adapter of the test: answers its ids with a fixed value.
class FixedAdapter : public CDdmAdapter {
 public:
  FixedAdapter(CDeviceModelMgrDdm* manager, std::vector<WORD> ids, int32_t answer)
      : CDdmAdapter(manager, kDdmInteger, 0), m_ids(std::move(ids)), m_answer(answer) {}
  // Passes the list on as given, zeros and duplicates included, so a test controls exactly what
  // the manager has to index.
  void GetIds(std::vector<WORD>& ids) override { ids.insert(ids.end(), m_ids.begin(), m_ids.end()); }
  // Ignores the id and the DEVMODE, so the value read tells which adapter the manager chose.
  HRESULT GetValue(const DEVMODEW*, DWORD, WORD, int32_t* value) override {
    *value = m_answer;
    return S_OK;
  }

 private:
  std::vector<WORD> m_ids;
  int32_t m_answer;
};

// Three features of three kinds: a pick-one under 326 (0x146), an integer under 9 and a text of up
// to 32 characters under 1856. Option codes are given in decimal and in hex, and "Half" has none,
// for the case of a current option that cannot be expressed as a number.
void StapleAndCopies(DescriptionBuilder& d) {
  DescNode& staple = MappedFeature(d, "Staple", "0x146", "Off");
  staple.With("*InputType:", "PickOne").With("*DataType:", "DWORD");
  staple.Child("*Option:", "Off").With("*DdmMap:", "0");
  staple.Child("*Option:", "On").With("*DdmMap:", "0x1");
  staple.Child("*Option:", "Twice").With("*DdmMap:", "2");
  staple.Child("*Option:", "Half");
  MappedFeature(d, "Copies", "9", "1")
      .With("*InputType:", "Integer")
      .With("*DataType:", "CHAR(4)")
      .With("*MinValue:", "1")
      .With("*MaxValue:", "999");
  MappedFeature(d, "Title", "1856", "hello").With("*InputType:", "Text").With("*DataType:", "STR(32)");
}

// With `load` false the test calls LoadSettings itself, to look at the manager before the load or
// to catch what the load throws.
DdmModelOptions Registered(CDeviceModelMgrDdm::Registration registration, bool load = true) {
  DdmModelOptions options;
  options.registration = std::move(registration);
  options.load = load;
  return options;
}

// Leaves the description as the sole source of ids. It can rely on GetDdmFeature because
// RegisterAdapters creates the id map before it runs the registration.
void OnlyDescription(CDeviceModelMgrDdm& m) {
  m.AddAdapter(std::make_unique<CDdmAdapter_SimpleMap>(&m, m.GetDdmFeature()));
}

TEST_F(DdmModelTest, NoIdIsServedBeforeTheFirstLoad) {
  DescriptionBuilder d;
  StapleAndCopies(d);
  Start(d, Registered(nullptr, false));
  CDeviceModelMgrDdm& m = Manager();
  // Ids the description maps are mixed with 0 and 0xFFFF: before the load the index is empty, so
  // all of them must fail alike.
  for (WORD id : {WORD{326}, WORD{9}, WORD{1856}, WORD{0}, WORD{0xFFFF}}) {
    // The outputs start with marker values, so a write by a failing call would show.
    int32_t value = 77;
    EXPECT_EQ(m.GetValue(nullptr, 0, id, &value), E_FAIL) << id;
    EXPECT_EQ(value, 77);
    EXPECT_EQ(m.SetValue(nullptr, 0, id, 1), E_FAIL) << id;
    EXPECT_EQ(m.SetStringA(nullptr, 0, id, "x", 1), E_FAIL) << id;
    const WCHAR* text = u"untouched";
    EXPECT_EQ(m.GetStringPtr(nullptr, 0, id, &text), E_FAIL) << id;
    EXPECT_EQ(std::u16string(text), u"untouched");
    char buffer[64] = "untouched";
    DWORD length = sizeof buffer;
    EXPECT_EQ(m.GetStringA(nullptr, 0, id, buffer, &length), E_FAIL) << id;
    EXPECT_EQ(length, sizeof buffer);
    LOGFONTW fontW{};
    LOGFONTA fontA{};
    EXPECT_EQ(m.SetLogFontW(id, fontW), E_FAIL);
    EXPECT_EQ(m.SetLogFontA(id, fontA), E_FAIL);
    EXPECT_EQ(m.GetLogFontW(id, &fontW), E_FAIL);
    EXPECT_EQ(m.GetLogFontA(id, &fontA), E_FAIL);
    int32_t type = 55;
    EXPECT_EQ(m.GetValueSize(id, &type), 0u);
    EXPECT_EQ(type, 55);
    // Starts non-empty, because the list must be emptied even when no adapter is found.
    std::vector<int32_t> values = {4};
    EXPECT_FALSE(m.GetValueList(id, values));
    EXPECT_TRUE(values.empty());
  }
  std::vector<WORD> ids;
  m.GetDdmIds(ids);
  EXPECT_TRUE(ids.empty());
  EXPECT_FALSE(m.IsRegistered());

  // The same manager now answers the same ids, so the failures above came only from the load not
  // having run.
  m.LoadSettings(printer_, 4, false);
  EXPECT_TRUE(m.IsRegistered());
  EXPECT_EQ(Value(326), 0);
  EXPECT_EQ(Value(9), 1);
  EXPECT_EQ(Text(1856), u"hello");
}

TEST_F(DdmModelTest, DescriptionMapsIdsKindsAndSizes) {
  DescriptionBuilder d;
  // PCL matters here: with PS as the current option, id 8210 below would be left out of the map.
  MappedFeature(d, "PDLKind", "", "PCL").With("*DataType:", "STR(8)").With("*Option:", "PCL").With("*Option:", "PS");
  // Without "*InputType:" and "*DataType:" the feature is expected to act as a pick-one of four
  // bytes, as the row for 326 shows.
  MappedFeature(d, "First", "0x146", "a");
  MappedFeature(d, "Second", "326", "b").With("*InputType:", "Integer");  // id taken: skipped
  // The id is cut to the 16 bits of a WORD, so 0x10009 is served as 9. WORD(3) is 6 bytes in the
  // description, yet GetValueSize reports 4, the size of the int32_t that integer values travel
  // in.
  MappedFeature(d, "Wide", "0x10009", "3").With("*InputType:", "Integer").With("*DataType:", "WORD(3)");
  MappedFeature(d, "Odd", "20", "x").With("*InputType:", "Boolean");  // unknown kind: skipped
  MappedFeature(d, "Name", "8210", "n").With("*InputType:", "Text").With("*DataType:", "STR(32)");
  MappedFeature(d, "Font", "0x2013", "").With("*InputType:", "Logfont").With("*DataType:", "BYTE(92)");
  MappedFeature(d, "Pick", "21", "p").With("*InputType:", "PickOne").With("*DataType:", "DWORD");
  MappedFeature(d, "Plain", "", "q");
  MappedFeature(d, "Lower", "22", "r").With("*InputType:", "text");  // case-sensitive: skipped
  Start(d, Registered(OnlyDescription));
  std::vector<WORD> ids;
  Manager().GetDdmIds(ids);
  // The ids come back in ascending order, not in the order of the description.
  EXPECT_EQ(ids, (std::vector<WORD>{9, 21, 326, 8210, 8211}));

  // `bytes` is the size the description declares and `count` is what GetValueSize reports. They
  // differ for text, where 32 characters of two bytes make 64, and for the font, where 92 is the
  // size of a LOGFONTW and 60 that of a LOGFONTA.
  const struct {
    WORD id;
    const char* feature;
    int32_t kind;
    DWORD bytes;
    DWORD count;
    int32_t type;
  } rows[] = {
      {326, "First", 0, 4, 4, 0},   {9, "Wide", 1, 6, 4, 0},     {8210, "Name", 2, 64, 32, 1},
      {8211, "Font", 3, 92, 60, 2}, {21, "Pick", 0, 4, 4, 0},
  };
  for (const auto& row : rows) {
    CDdmAdapter* adapter = Manager().FindAdapter(row.id);
    ASSERT_NE(adapter, nullptr) << row.id;
    std::string feature;
    int32_t kind = -1;
    DWORD bytes = 0;
    EXPECT_TRUE(adapter->GetTypeInfo(row.id, feature, &kind, &bytes)) << row.id;
    EXPECT_EQ(feature, row.feature);
    EXPECT_EQ(kind, row.kind) << row.id;
    EXPECT_EQ(bytes, row.bytes) << row.id;
    int32_t type = -1;
    EXPECT_EQ(Manager().GetValueSize(row.id, &type), row.count) << row.id;
    EXPECT_EQ(type, row.type) << row.id;
    // The type code is optional: a null pointer must not change the size returned.
    EXPECT_EQ(Manager().GetValueSize(row.id, nullptr), row.count) << row.id;
  }
  EXPECT_EQ(Manager().GetValueSize(20, nullptr), 0u);
}

TEST_F(DdmModelTest, PostScriptSkipsOneId) {
  // Both rounds use the same features and differ only in the current PDLKind, so the missing 8210
  // (0x2012) under PS can have no other cause. Its neighbour 8209 stays in both.
  for (const char* pdl : {"PS", "PCL"}) {
    DescriptionBuilder d;
    MappedFeature(d, "PDLKind", "", pdl).With("*DataType:", "STR(8)").With("*Option:", "PCL").With("*Option:", "PS");
    MappedFeature(d, "Name", "0x2012", "n").With("*InputType:", "Text").With("*DataType:", "STR(32)");
    MappedFeature(d, "Other", "8209", "o").With("*InputType:", "Text").With("*DataType:", "STR(32)");
    Start(d, Registered(OnlyDescription));
    std::vector<WORD> ids;
    Manager().GetDdmIds(ids);
    const std::vector<WORD> expected =
        std::string(pdl) == "PS" ? std::vector<WORD>{8209} : std::vector<WORD>{8209, 8210};
    EXPECT_EQ(ids, expected) << pdl;
  }
}

TEST_F(DdmModelTest, PickOneAndIntegerValues) {
  DescriptionBuilder d;
  StapleAndCopies(d);
  Start(d);
  CDeviceModelMgrDdm& m = Manager();
  EXPECT_EQ(Value(326), 0);
  // A write looks for the option whose code equals the value: 2 belongs to "Twice", and that name
  // is what the model stores.
  EXPECT_EQ(m.SetValue(nullptr, 0, 326, 2), S_OK);
  EXPECT_EQ(Current("Staple"), "Twice");
  EXPECT_EQ(Value(326), 2);
  // No option has code 7, so the write is refused and the current option stays.
  EXPECT_EQ(m.SetValue(nullptr, 0, 326, 7), E_FAIL);
  EXPECT_EQ(Current("Staple"), "Twice");
  SetCurrent("Staple", "Half");  // an option without a code
  EXPECT_EQ(Value(326), -99999);
  std::vector<int32_t> values = {42};
  // "Half" adds no entry, having no code, and the old 42 must be gone.
  EXPECT_TRUE(m.GetValueList(326, values));
  EXPECT_EQ(values, (std::vector<int32_t>{0, 1, 2}));

  // The option text is read as a decimal number: leading blanks and a sign are accepted and
  // reading stops at the first other character. So "12a" gives 12, "0x1" gives 0 because it stops
  // at the x, and "abc" gives 0 rather than a failure.
  for (const auto& [text, number] : std::vector<std::pair<std::string, int32_t>>{
           {"5", 5}, {" -3", -3}, {"12a", 12}, {"abc", 0}, {"+8", 8}, {"0x1", 0}}) {
    SetCurrent("Copies", text);
    EXPECT_EQ(Value(9), number) << text;
  }
  // The limits 1 and 999 are reported by GetValueList but do not bound a write, so -40 is stored
  // as text.
  EXPECT_EQ(m.SetValue(nullptr, 0, 9, -40), S_OK);
  EXPECT_EQ(Current("Copies"), "-40");
  EXPECT_TRUE(m.GetValueList(9, values));
  // For an integer the list is the pair of minimum and maximum, not every value between them.
  EXPECT_EQ(values, (std::vector<int32_t>{1, 999}));
  // A text id has no integer value and takes none.
  EXPECT_EQ(Value(1856), -99999);
  EXPECT_EQ(m.SetValue(nullptr, 0, 1856, 3), E_FAIL);
  EXPECT_FALSE(m.GetValueList(1856, values));
  EXPECT_TRUE(values.empty());
}

// CHAR(4), as in "Copies", is still read as an integer, but the eight bytes of CHAR(8) are not.
// The write does not depend on the size, since it stores the number as option text.
TEST_F(DdmModelTest, IntegerOfMoreThanFourBytesIsNotRead) {
  DescriptionBuilder d;
  MappedFeature(d, "Big", "30", "5").With("*InputType:", "Integer").With("*DataType:", "CHAR(8)");
  Start(d);
  EXPECT_EQ(Value(30), -99999);
  EXPECT_EQ(Manager().SetValue(nullptr, 0, 30, 6), S_OK);
  EXPECT_EQ(Current("Big"), "6");
}

TEST_F(DdmModelTest, TextsThroughTheDescriptionMap) {
  DescriptionBuilder d;
  StapleAndCopies(d);
  Start(d);
  CDeviceModelMgrDdm& m = Manager();
  int32_t type = -1;
  EXPECT_EQ(m.GetValueSize(1856, &type), 32u);
  EXPECT_EQ(type, 1);

  char buffer[40];
  std::memset(buffer, 'x', sizeof buffer);
  // "hello" would fit into 10, but the full declared length of 32 is demanded. The failing call
  // reports that length, so a caller can allocate and try again.
  DWORD length = 10;
  EXPECT_EQ(m.GetStringA(nullptr, 0, 1856, buffer, &length), E_FAIL);
  EXPECT_EQ(length, 32u);
  EXPECT_EQ(buffer[0], 'x');
  length = 32;
  EXPECT_EQ(m.GetStringA(nullptr, 0, 1856, buffer, &length), S_OK);
  EXPECT_STREQ(buffer, "hello");

  // Over the limit: refused, nothing written.
  const std::string tooLong(33, 'z');
  EXPECT_EQ(m.SetStringA(nullptr, 0, 1856, tooLong.c_str(), 33), E_FAIL);
  EXPECT_EQ(Current("Title"), "hello");
  EXPECT_EQ(m.SetStringA(nullptr, 0, 1856, nullptr, 0), E_FAIL);
  // ANSI in, UTF-8 in the model, UTF-16 out.
  EXPECT_EQ(m.SetStringA(nullptr, 0, 1856, "caf\xe9", 32), S_OK);
  // The single ANSI byte E9 becomes the two bytes C3 A9, so the model holds five bytes for a text
  // of four characters.
  EXPECT_EQ(Current("Title"), "caf\xc3\xa9");
  EXPECT_EQ(Text(1856), u"caf\u00e9");
  length = 32;
  EXPECT_EQ(m.GetStringA(nullptr, 0, 1856, buffer, &length), S_OK);
  EXPECT_STREQ(buffer, "caf\xe9");
  // Integer ids have no text form through the text operations.
  EXPECT_EQ(m.SetStringA(nullptr, 0, 9, "5", 1), E_FAIL);
  const WCHAR* text = nullptr;
  EXPECT_EQ(m.GetStringPtr(nullptr, 0, 9, &text), E_FAIL);
  EXPECT_EQ(text, nullptr);
}

TEST_F(DdmModelTest, PooledTextsStayValid) {
  DescriptionBuilder d;
  StapleAndCopies(d);
  Start(d);
  CDeviceModelMgrDdm& m = Manager();
  const WCHAR* first = nullptr;
  ASSERT_EQ(m.GetStringPtr(nullptr, 0, 1856, &first), S_OK);
  const WCHAR* again = nullptr;
  ASSERT_EQ(m.GetStringPtr(nullptr, 0, 1856, &again), S_OK);
  // Asking again for an unchanged text gives the same pointer, not a second copy.
  EXPECT_EQ(first, again);
  // Changes the option without reading it, so only the last text, "text 49", is fetched by the
  // next call.
  for (int i = 0; i < 50; ++i) SetCurrent("Title", "text " + std::to_string(i));
  const WCHAR* later = nullptr;
  ASSERT_EQ(m.GetStringPtr(nullptr, 0, 1856, &later), S_OK);
  // Fifty further distinct texts are fetched so that the pool has to grow; pointers handed out
  // earlier must survive that.
  for (int i = 0; i < 50; ++i) {
    SetCurrent("Title", "pooled " + std::to_string(i));
    const WCHAR* p = nullptr;
    ASSERT_EQ(m.GetStringPtr(nullptr, 0, 1856, &p), S_OK);
  }
  EXPECT_EQ(std::u16string(first), u"hello");
  EXPECT_EQ(std::u16string(later), u"text 49");
}

TEST_F(DdmModelTest, LogFontsThroughTheDescriptionMap) {
  DescriptionBuilder d;
  // The option holds the font as hex text, two digits a byte, so the 92 bytes of BYTE(92) need 184
  // digits.
  MappedFeature(d, "Font", "0x2013", std::string(184, '0'))
      .With("*InputType:", "Logfont")
      .With("*DataType:", "BYTE(92)");
  MappedFeature(d, "Copies", "9", "1").With("*InputType:", "Integer").With("*DataType:", "LONG");
  Start(d);
  CDeviceModelMgrDdm& m = Manager();
  LOGFONTA in{};
  in.lfHeight = -11;
  in.lfWeight = 400;
  in.lfCharSet = 1;
  std::strcpy(in.lfFaceName, "Caf\xe9");
  ASSERT_EQ(m.SetLogFontA(8211, in), S_OK);
  // Written through the ANSI form and read through the wide one: both work on the same stored
  // font, and only the face name needs converting.
  LOGFONTW wide{};
  ASSERT_EQ(m.GetLogFontW(8211, &wide), S_OK);
  EXPECT_EQ(wide.lfHeight, -11);
  EXPECT_EQ(std::u16string(wide.lfFaceName), u"Caf\u00e9");
  LOGFONTA out;
  // Filled with a pattern first, so the memcmp also proves that the bytes after the name's
  // terminator are written; in `in` they are zero.
  std::memset(&out, 0x33, sizeof out);
  ASSERT_EQ(m.GetLogFontA(8211, &out), S_OK);
  EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);

  wide.lfWeight = 700;
  std::u16string face = u"Gothic";
  std::copy(face.begin(), face.end() + 1, wide.lfFaceName);
  ASSERT_EQ(m.SetLogFontW(8211, wide), S_OK);
  ASSERT_EQ(m.GetLogFontA(8211, &out), S_OK);
  EXPECT_EQ(out.lfWeight, 700);
  EXPECT_STREQ(out.lfFaceName, "Gothic");

  LOGFONTA unterminated = in;
  // All LF_FACESIZE characters are used and no terminator is left, so the font is refused and the
  // stored "Gothic" must remain.
  std::memset(unterminated.lfFaceName, 'A', LF_FACESIZE);
  EXPECT_EQ(m.SetLogFontA(8211, unterminated), E_FAIL);
  ASSERT_EQ(m.GetLogFontA(8211, &out), S_OK);
  EXPECT_STREQ(out.lfFaceName, "Gothic");
  // Only LOGFONT ids take fonts.
  EXPECT_EQ(m.SetLogFontA(9, in), E_FAIL);
  EXPECT_EQ(m.GetLogFontW(9, &wide), E_FAIL);
}

TEST_F(DdmModelTest, DescriptionOverridesCodedAdapters) {
  auto registration = [](CDeviceModelMgrDdm& m) {
    m.AddAdapter(std::make_unique<CDdmAdapter_SimpleMap>(&m, m.GetDdmFeature()));
    m.AddAdapter(std::make_unique<FixedAdapter>(&m, std::vector<WORD>{262, 263}, 100));
    // Claims 262 a second time and lists 0. Neither gets an index entry, but both still appear in
    // GetDdmIds.
    m.AddAdapter(std::make_unique<FixedAdapter>(&m, std::vector<WORD>{262, 0, 264}, 200));
  };
  DescriptionBuilder mapped;
  DescNode& size = MappedFeature(mapped, "OutSize", "262", "A4");
  size.With("*InputType:", "PickOne").With("*DataType:", "DWORD");
  size.Child("*Option:", "A4").With("*DdmMap:", "9");
  Start(mapped, Registered(registration));
  // Three adapters list 262, and the description's was added first, so the answer is the code 9 of
  // "A4" and not 100 or 200.
  EXPECT_EQ(Value(262), 9);
  EXPECT_EQ(Value(263), 100);
  EXPECT_EQ(Value(264), 200);
  EXPECT_EQ(Value(0), -99999);
  // Every adapter's list, whole and in order: duplicates stay.
  std::vector<WORD> ids;
  Manager().GetDdmIds(ids);
  EXPECT_EQ(ids, (std::vector<WORD>{262, 262, 263, 262, 0, 264}));

  // Without an id in the description its adapter claims nothing, so 262 falls to the next adapter
  // in order, which answers 100.
  DescriptionBuilder unmapped;
  MappedFeature(unmapped, "OutSize", "", "A4");
  Start(unmapped, Registered(registration));
  EXPECT_EQ(Value(262), 100);
  // Needed because GetDdmIds appends to what the list already holds.
  ids.clear();
  Manager().GetDdmIds(ids);
  EXPECT_EQ(ids, (std::vector<WORD>{262, 263, 262, 0, 264}));
}

TEST_F(DdmModelTest, AdaptersAreRegisteredOnce) {
  int runs = 0;
  DescriptionBuilder d;
  StapleAndCopies(d);
  Start(d, Registered([&runs](CDeviceModelMgrDdm& m) {
          ++runs;
          // The adapter answers with the number of the run that created it, and a second run would
          // also list 500 twice below.
          m.AddAdapter(std::make_unique<FixedAdapter>(&m, std::vector<WORD>{500}, runs));
        }));
  EXPECT_EQ(runs, 1);
  ASSERT_NE(Manager().GetDdmFeature(), nullptr);
  Manager().LoadSettings(printer_, 4, false);
  Manager().RegisterAdapters();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(Value(500), 1);
  Manager().AddAdapter(nullptr);
  std::vector<WORD> ids;
  Manager().GetDdmIds(ids);
  EXPECT_EQ(ids, std::vector<WORD>{500});
}

TEST_F(DdmModelTest, FailedRegistrationKeepsWhatWasAdded) {
  int runs = 0;
  DescriptionBuilder d;
  StapleAndCopies(d);
  Start(d, Registered(
               [&runs](CDeviceModelMgrDdm& m) {
                 ++runs;
                 m.AddAdapter(std::make_unique<FixedAdapter>(&m, std::vector<WORD>{500}, runs));
                 // Thrown after the adapter was added, so the manager is left with a working index
                 // entry but is not marked as registered.
                 if (runs == 1) throw std::bad_alloc();
               },
               false));
  EXPECT_THROW(Manager().LoadSettings(printer_, 4, false), std::bad_alloc);
  EXPECT_FALSE(Manager().IsRegistered());
  EXPECT_EQ(Value(500), 1);
  // The second run adds an adapter that would answer 2, but 500 is already indexed for the first
  // one.
  Manager().LoadSettings(printer_, 4, false);
  EXPECT_TRUE(Manager().IsRegistered());
  EXPECT_EQ(Value(500), 1);  // the first claim still answers
}

TEST_F(DdmModelTest, PlugInRegistrationPutsTheDescriptionFirst) {
  DescriptionBuilder d;
  StapleAndCopies(d);
  Start(d);
  std::vector<WORD> ids;
  Manager().GetDdmIds(ids);
  // Stops the test before the iterator arithmetic below could run past the end. More ids may
  // follow the three of the description.
  ASSERT_GE(ids.size(), 3u);
  EXPECT_EQ(std::vector<WORD>(ids.begin(), ids.begin() + 3), (std::vector<WORD>{9, 326, 1856}));
  EXPECT_NE(dynamic_cast<CDdmAdapter_SimpleMap*>(Manager().FindAdapter(326)), nullptr);
}

// Records the DEVMODE every DEVMODE-indexed access of the adapters passes.
class DevmodeRecordingManager : public CDeviceModelMgrDdm {
 public:
  using CDeviceModelMgrDdm::CDeviceModelMgrDdm;
  // Notes what the adapter passed, then works on the current settings instead, so the test's
  // DEVMODE needs no valid content.
  HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature,
                               const char** option) override {
    seen.emplace_back(devmode, size);
    return CDeviceModelMgrDdm::GetOptionFromDevmode(nullptr, 0, feature, option);
  }
  HRESULT SetOptionToDevmode(DEVMODEW* devmode, DWORD size, const char* feature, const char* option) override {
    seen.emplace_back(devmode, size);
    return CDeviceModelMgrDdm::SetOptionToDevmode(nullptr, 0, feature, option);
  }
  std::vector<std::pair<const DEVMODEW*, DWORD>> seen;
};

TEST_F(DdmModelTest, SessionDevmodeReachesTheModel) {
  DescriptionBuilder d;
  StapleAndCopies(d);
  Start(d);
  // Set up by hand because the test needs its own manager class. The helper, printer and
  // description are set before Initialize, and LoadSettings comes last because it registers the
  // adapters.
  auto recording = std::make_unique<DevmodeRecordingManager>();
  DevmodeRecordingManager& m = *recording;
  m.SetCoreHelperUni(uni_.get());
  m.SetPrinter(printer_);
  m.SetDeviceDescription(description_.get());
  ASSERT_EQ(m.Initialize(false), S_OK);
  m.LoadSettings(printer_, 4, false);

  // Larger than a bare DEVMODEW, so a size recomputed from the type would differ from the one
  // passed in.
  std::vector<BYTE> buffer(sizeof(DEVMODEW) + 64);
  DEVMODEW* devmode = reinterpret_cast<DEVMODEW*>(buffer.data());
  const DWORD size = static_cast<DWORD>(buffer.size());
  int32_t value = -1;
  EXPECT_EQ(m.SetValue(devmode, size, 326, 1), S_OK);
  EXPECT_EQ(m.GetValue(devmode, size, 326, &value), S_OK);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(m.SetStringA(devmode, size, 1856, "abc", 32), S_OK);
  char text[40];
  DWORD length = sizeof text;
  EXPECT_EQ(m.GetStringA(devmode, size, 1856, text, &length), S_OK);
  EXPECT_STREQ(text, "abc");
  // Two writes and two reads, each reaching the model exactly once and with the caller's own
  // pointer and size.
  ASSERT_EQ(m.seen.size(), 4u);
  for (const auto& [seenDevmode, seenSize] : m.seen) {
    EXPECT_EQ(seenDevmode, devmode);
    EXPECT_EQ(seenSize, size);
  }
  // The fixture takes over the manager, which was given plain pointers to the fixture's helper and
  // description.
  manager_ = std::move(recording);
}

}  // namespace
}  // namespace Kppf::testing
