#include "host/standin/core_helper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace kphost {
namespace {

// The expectations below depend on this exact shape. Three features give three index WORDs, or 6
// bytes, after either header. Resolution starts at index 1 because of its default line, while
// Duplex and MediaType start at index 0. The one constraint makes Transparency and DuplexNoTumble
// exclude each other, so DuplexTumble can be set without a conflict.
constexpr char kTables[] =
    "global-attribute LanguageLevel dword 3\n"
    "feature Duplex\n"
    "feature-attribute DisplayName ascii Two-Sided\n"
    "option None\n"
    "option DuplexNoTumble\n"
    "option-attribute DisplayName ascii Long Edge\n"
    "option DuplexTumble\n"
    "feature MediaType\n"
    "option Plain\n"
    "option Transparency\n"
    "feature Resolution\n"
    "option 300dpi\n"
    "option 600dpi\n"
    "default 600dpi\n"
    "constraint MediaType Transparency Duplex DuplexNoTumble\n"
    "font Arial = Helvetica\n";

CoreTables Tables(const char* text = kTables) {
  CoreTables t;
  std::string error;
  // EXPECT rather than ASSERT, because ASSERT macros return without a value and do not compile in
  // a function that returns a table. A parse error is reported with its text and the test goes on.
  EXPECT_TRUE(ParseCoreTables(text, t, error)) << error;
  return t;
}

// A view into the vector's own bytes, not a copy: writes through it change the buffer, and it
// dangles once the vector reallocates.
DEVMODEW* AsDevmode(std::vector<BYTE>& bytes) { return reinterpret_cast<DEVMODEW*>(bytes.data()); }

std::string Option(IPrintCoreHelper& helper, const char* feature, std::vector<BYTE>* devmode = nullptr) {
  const char* option = nullptr;
  const HRESULT hr = devmode ? helper.GetOption(AsDevmode(*devmode), static_cast<DWORD>(devmode->size()), feature,
                                                &option)
                             : helper.GetOption(nullptr, 0, feature, &option);
  // A failure becomes text that matches no option keyword, so a comparison fails and prints the
  // code. It also keeps the null pointer from being turned into a std::string.
  if (hr != S_OK) return "error " + std::to_string(hr);
  return option;
}

// The pairs are passed as a plain array that lives until the end of the calling statement, which
// covers the call.
HRESULT Set(IPrintCoreHelper& helper, std::vector<BYTE>* devmode, BOOL resolve,
            std::initializer_list<PRINT_FEATURE_OPTION> pairs, DWORD* written = nullptr, DWORD* result = nullptr) {
  return helper.SetOptions(devmode ? AsDevmode(*devmode) : nullptr, devmode ? static_cast<DWORD>(devmode->size()) : 0,
                           resolve, pairs.begin(), static_cast<DWORD>(pairs.size()), written, result);
}

TEST(StandInCoreHelperTest, DevmodeCarriesTheOptionsInTheCorePrivatePart) {
  StandInCoreHelperUni uni(Tables());
  StandInCoreHelperPS ps(Tables());
  for (IPrintCoreHelper* helper : {static_cast<IPrintCoreHelper*>(&uni), static_cast<IPrintCoreHelper*>(&ps)}) {
    // MakeDevmode is not part of IPrintCoreHelper, so the concrete object has to be picked by
    // comparing addresses. The 40 extra bytes stand for the plug-ins' sections.
    std::vector<BYTE> dm = helper == &uni ? uni.MakeDevmode(40) : ps.MakeDevmode(40);
    EXPECT_EQ(Option(*helper, "Resolution", &dm), "600dpi");  // the table's default
    EXPECT_EQ(Option(*helper, "Duplex", &dm), "None");        // the first option
    ASSERT_EQ(Set(*helper, &dm, FALSE, {{"Duplex", "DuplexTumble"}}), S_OK);
    EXPECT_EQ(Option(*helper, "Duplex", &dm), "DuplexTumble");
    EXPECT_EQ(Option(*helper, "Duplex"), "None");  // the current settings are another DEVMODE
    ASSERT_EQ(Set(*helper, nullptr, FALSE, {{"Resolution", "300dpi"}}), S_OK);
    EXPECT_EQ(Option(*helper, "Resolution"), "300dpi");
    EXPECT_EQ(Option(*helper, "Resolution", &dm), "600dpi");
  }
  // The length of the core's part sits where the plug-ins look for it, and
  // the plug-ins' bytes follow it inside dmDriverExtra.
  for (auto [dm, lengthOffset, length] : {std::tuple{uni.MakeDevmode(40), size_t{8}, uni.PrivateLength()},
                                          std::tuple{ps.MakeDevmode(40), size_t{114}, ps.PrivateLength()}}) {
    const DEVMODEW* head = AsDevmode(dm);
    EXPECT_EQ(head->dmSize, sizeof(DEVMODEW));
    // With the 40 plug-in bytes this is 20 + 40 = 60 for Unidrv and 122 + 40 = 162 for PostScript.
    EXPECT_EQ(head->dmDriverExtra, length + 40);
    EXPECT_EQ(dm.size(), sizeof(DEVMODEW) + length + 40);
    WORD stored;
    // Copied out bytewise because the buffer holds plain bytes, not a WORD object. The offset
    // counts from the end of the public part: byte 220 + 8 = 228 for Unidrv, 220 + 114 = 334 for
    // PostScript.
    std::memcpy(&stored, dm.data() + sizeof(DEVMODEW) + lengthOffset, 2);
    EXPECT_EQ(stored, length);
  }
  EXPECT_EQ(uni.PrivateLength(), 14u + 2 * 3);
  EXPECT_EQ(ps.PrivateLength(), 116u + 2 * 3);
}

TEST(StandInCoreHelperTest, RefusesDevmodesItCannotRead) {
  StandInCoreHelperUni helper(Tables());
  // Same features, same option counts and so the same private length as kTables; only the keyword
  // 1200dpi differs from 600dpi. Signature, count and length all match, which leaves the keyword
  // hash as the one thing that can refuse its DEVMODE.
  StandInCoreHelperUni other(Tables("feature Duplex\noption None\noption DuplexNoTumble\noption DuplexTumble\n"
                                 "feature MediaType\noption Plain\noption Transparency\n"
                                 "feature Resolution\noption 300dpi\noption 1200dpi\n"));
  StandInCoreHelperPS ps(Tables());
  const size_t part = sizeof(DEVMODEW);
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    DWORD size;  // 0: the buffer's size
  } cases[] = {
      {"size below the header", helper.MakeDevmode(), 70},
      {"size below dmSize + dmDriverExtra", helper.MakeDevmode(), static_cast<DWORD>(part + 5)},
      {"dmDriverExtra below the part", helper.MakeDevmode(), 0},
      {"dmSize beyond the buffer", helper.MakeDevmode(), 0},
      {"signature", helper.MakeDevmode(), 0},
      {"feature count", helper.MakeDevmode(), 0},
      {"table of another model", other.MakeDevmode(), 0},
      {"PostScript part under Unidrv", ps.MakeDevmode(), 0},
      {"option index out of range", helper.MakeDevmode(), 0},
  };
  // The cases are damaged by position, so inserting or reordering entries above means changing
  // these indices too. The part is 20 bytes long, and 19 is one too few to hold it.
  AsDevmode(cases[2].bytes)->dmDriverExtra = static_cast<WORD>(helper.PrivateLength() - 1);
  AsDevmode(cases[3].bytes)->dmSize = 0xFFF0;
  cases[4].bytes[part] = 'X';
  // Low byte of the feature count, which turns 3 into 4.
  cases[5].bytes[part + 4] = 4;
  // The Unidrv header is 14 bytes, so this is the low byte of the first index WORD, the one of
  // Duplex.
  cases[8].bytes[part + 14] = 3;  // Duplex has options 0 to 2
  for (Case& c : cases) {
    const DWORD size = c.size ? c.size : static_cast<DWORD>(c.bytes.size());
    // A marker value: a refused call must leave the caller's pointer as it was.
    const char* option = "unchanged";
    EXPECT_EQ(helper.GetOption(AsDevmode(c.bytes), size, "Duplex", &option), E_INVALIDARG) << c.what;
    EXPECT_STREQ(option, "unchanged") << c.what;
    // Taken before SetOptions so that a refusal which had already written part of the DEVMODE
    // would show.
    const std::vector<BYTE> before = c.bytes;
    PRINT_FEATURE_OPTION pair{"Resolution", "300dpi"};
    // The damaged index belongs to Duplex while the pair sets Resolution, so no refusal is
    // expected of this call.
    if (std::string(c.what) != "option index out of range") {
      EXPECT_EQ(helper.SetOptions(AsDevmode(c.bytes), size, TRUE, &pair, 1, nullptr, nullptr), E_INVALIDARG)
          << c.what;
      EXPECT_EQ(c.bytes, before) << c.what;
    }
  }
  // The out-of-range index spoils that feature only.
  EXPECT_EQ(Option(helper, "Resolution", &cases[8].bytes), "600dpi");
  // A null DEVMODE with a size is not the current settings.
  const char* option = nullptr;
  EXPECT_EQ(helper.GetOption(nullptr, 4, "Duplex", &option), E_INVALIDARG);
}

TEST(StandInCoreHelperTest, SetOptionsAppliesPairsInOrderAndReportsConflicts) {
  StandInCoreHelperPS helper(Tables());
  // Preset to a value no call here produces, so an output that was not written cannot pass for a
  // correct one.
  DWORD written = 99, result = 99;
  // An unknown option stops the call; the pairs before it stay.
  EXPECT_EQ(Set(helper, nullptr, TRUE, {{"Resolution", "300dpi"}, {"Duplex", "Sideways"}, {"MediaType", "Transparency"}},
                &written, &result),
            E_INVALIDARG);
  // Only the Resolution pair was applied. The Transparency pair behind the bad one was never
  // reached, which is why MediaType is still Plain below.
  EXPECT_EQ(written, 1u);
  EXPECT_EQ(Option(helper, "Resolution"), "300dpi");
  EXPECT_EQ(Option(helper, "MediaType"), "Plain");
  EXPECT_EQ(Set(helper, nullptr, TRUE, {{"Nothing", "None"}}, &written, &result), E_INVALIDARG);
  EXPECT_EQ(written, 0u);
  // An empty list of pairs is refused, not treated as a success that sets nothing.
  EXPECT_EQ(helper.SetOptions(nullptr, 0, TRUE, nullptr, 0, &written, &result), E_INVALIDARG);

  // Resolution moves the feature that was not set by this call.
  ASSERT_EQ(Set(helper, nullptr, TRUE, {{"Duplex", "DuplexNoTumble"}}, &written, &result), S_OK);
  // MediaType is still Plain here, so DuplexNoTumble has nothing to clash with.
  EXPECT_EQ(result, SETOPTIONS_RESULT_NO_CONFLICT);
  ASSERT_EQ(Set(helper, nullptr, TRUE, {{"MediaType", "Transparency"}}, &written, &result), S_OK);
  EXPECT_EQ(written, 1u);
  EXPECT_EQ(result, SETOPTIONS_RESULT_CONFLICT_RESOLVED);
  EXPECT_EQ(Option(helper, "MediaType"), "Transparency");
  // Duplex was DuplexNoTumble from the call before. It gave way because this call set only
  // MediaType, and it fell back to None.
  EXPECT_EQ(Option(helper, "Duplex"), "None");
  // Both set in one call: the later pair wins.
  ASSERT_EQ(Set(helper, nullptr, TRUE, {{"MediaType", "Transparency"}, {"Duplex", "DuplexNoTumble"}}, &written, &result),
            S_OK);
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(result, SETOPTIONS_RESULT_CONFLICT_RESOLVED);
  EXPECT_EQ(Option(helper, "Duplex"), "DuplexNoTumble");
  EXPECT_EQ(Option(helper, "MediaType"), "Plain");
  // Without resolution the conflict stays.
  ASSERT_EQ(Set(helper, nullptr, FALSE, {{"MediaType", "Transparency"}}, &written, &result), S_OK);
  // The call still succeeds with S_OK; the conflict is told only through the result value. Duplex
  // keeps the DuplexNoTumble of the previous call.
  EXPECT_EQ(result, SETOPTIONS_RESULT_CONFLICT_REMAINED);
  EXPECT_EQ(Option(helper, "Duplex"), "DuplexNoTumble");
  EXPECT_EQ(Option(helper, "MediaType"), "Transparency");
}

TEST(StandInCoreHelperTest, ListsFontsAndAttributes) {
  StandInCoreHelperPS helper(Tables());
  const char** list = nullptr;
  DWORD count = 0;
  ASSERT_EQ(helper.EnumFeatures(&list, &count), S_OK);
  ASSERT_EQ(count, 3u);
  EXPECT_STREQ(list[0], "Duplex");
  EXPECT_STREQ(list[2], "Resolution");
  ASSERT_EQ(helper.EnumOptions("Duplex", &list, &count), S_OK);
  ASSERT_EQ(count, 3u);
  EXPECT_STREQ(list[1], "DuplexNoTumble");
  EXPECT_EQ(helper.EnumOptions("Staple", &list, &count), E_INVALIDARG);

  const WCHAR* device = nullptr;
  ASSERT_EQ(helper.GetFontSubstitution(u"Arial", &device), S_OK);
  // Compared as std::u16string because EXPECT_STREQ takes only char and wchar_t strings.
  EXPECT_EQ(std::u16string(device), u"Helvetica");
  ASSERT_EQ(helper.SetFontSubstitution(u"Arial", u"Courier"), S_OK);
  ASSERT_EQ(helper.GetFontSubstitution(u"Arial", &device), S_OK);
  EXPECT_EQ(std::u16string(device), u"Courier");
  ASSERT_EQ(helper.SetFontSubstitution(u"Arial", u""), S_OK);
  ASSERT_EQ(helper.GetFontSubstitution(u"Arial", &device), S_OK);
  EXPECT_EQ(std::u16string(device), u"");
  EXPECT_EQ(helper.SetFontSubstitution(u"", u"Courier"), E_INVALIDARG);

  DWORD type = 0, size = 0;
  const void* data = nullptr;
  ASSERT_EQ(helper.GetGlobalAttribute("LanguageLevel", &type, &data, &size), S_OK);
  EXPECT_EQ(type, kADT_DWORD);
  ASSERT_EQ(size, 4u);
  // Reads the lowest byte of the little-endian DWORD, enough for the value 3.
  EXPECT_EQ(*static_cast<const BYTE*>(data), 3);
  ASSERT_EQ(helper.GetFeatureAttribute("Duplex", "DisplayName", &type, &data, &size), S_OK);
  EXPECT_EQ(type, kADT_ASCII);
  // The size of an ASCII attribute includes its terminating zero: "Two-Sided" has 9 characters and
  // the expected length is 10.
  EXPECT_EQ(std::string(static_cast<const char*>(data), size), std::string("Two-Sided", 10));
  ASSERT_EQ(helper.GetOptionAttribute("Duplex", "DuplexNoTumble", "DisplayName", &type, &data, &size), S_OK);
  EXPECT_STREQ(static_cast<const char*>(data), "Long Edge");
  // These three lookups miss at different levels: the attribute, then the option, then the
  // feature. Each gives the same error.
  EXPECT_EQ(helper.GetFeatureAttribute("Duplex", "OpenGroupType", &type, &data, &size), E_INVALIDARG);
  EXPECT_EQ(helper.GetOptionAttribute("Duplex", "Sideways", "DisplayName", &type, &data, &size), E_INVALIDARG);
  EXPECT_EQ(helper.GetOptionAttribute("Staple", "None", "DisplayName", &type, &data, &size), E_INVALIDARG);
}

TEST(StandInCoreHelperTest, AnswersItsInterfacesAndCountsReferences) {
  StandInCoreHelperUni uni(Tables());
  StandInCoreHelperPS ps(Tables());
  struct Case {
    IUnknown* object;
    const IID* iid;
    bool answers;
  } cases[] = {
      {&uni, &IID_IUnknown, true},           {&uni, &IID_IPrintCoreHelperUni, true},
      {&uni, &IID_IPrintCoreHelperUniRender, true}, {&uni, &IID_IPrintCoreHelperPS, false},
      {&ps, &IID_IUnknown, true},            {&ps, &IID_IPrintCoreHelperPS, true},
      {&ps, &IID_IPrintCoreHelperUni, false},
  };
  for (const Case& c : cases) {
    // A non-null start value shows that a refused query really clears the pointer.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(c.object->QueryInterface(*c.iid, &out), c.answers ? S_OK : E_NOINTERFACE);
    if (c.answers) {
      EXPECT_EQ(out, c.object);
      // Gives back the reference the successful query took; without it the counts checked after
      // the loop would be too high.
      c.object->Release();
    } else {
      EXPECT_EQ(out, nullptr);
    }
  }
  EXPECT_EQ(uni.QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  // The answer 2 also shows that the query with a null result pointer took no reference, since the
  // owner's 1 was all there was.
  EXPECT_EQ(uni.AddRef(), 2u);
  EXPECT_EQ(uni.References(), 2u);
  EXPECT_EQ(uni.Release(), 1u);
  // Two queries on this object succeeded and were released, and the refused one took nothing, so
  // only the owner's reference is left.
  EXPECT_EQ(ps.References(), 1u);
}

TEST(StandInCoreHelperTest, RaisesAnAccessViolationInTheCallsSwitchedOn) {
  StandInCoreHelperPS helper(Tables());
  helper.RaiseAccessViolation(CoreCall::kGetOption);
  const char* option = nullptr;
  EXPECT_THROW(helper.GetOption(nullptr, 0, "Duplex", &option), compat::AccessViolation);
  // The guard turns the exception into E_FAIL, so the plug-in side sees an ordinary failure code.
  EXPECT_EQ(compat::GuardAccessViolation([&] { return helper.GetOption(nullptr, 0, "Duplex", &option); }), E_FAIL);
  // Calls are counted before the fault is raised, so both failed calls are included.
  EXPECT_EQ(helper.Calls(CoreCall::kGetOption), 2);
  // Other calls answer.
  const char** list = nullptr;
  DWORD count = 0;
  EXPECT_EQ(helper.EnumFeatures(&list, &count), S_OK);
  EXPECT_EQ(helper.Calls(CoreCall::kEnumFeatures), 1);
  // Two GetOption calls plus one EnumFeatures call.
  EXPECT_EQ(helper.TotalCalls(), 3);
  helper.RaiseAccessViolation(CoreCall::kGetOption, false);
  EXPECT_EQ(helper.GetOption(nullptr, 0, "Duplex", &option), S_OK);
  helper.ResetCalls();
  EXPECT_EQ(helper.TotalCalls(), 0);
}

}  // namespace
}  // namespace kphost
