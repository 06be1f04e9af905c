/*
 * Checks the public DEVMODE model against raw bytes at fixed offsets, so that the layout is tested
 * apart from the table's own offsets. Most tests build a DEVMODE on the stack, point a model at
 * it, act through the ReadOption and Write helpers and then look at the record. Outputs are preset
 * to marker values, which shows whether a call wrote them or left them alone. The favorite tests
 * at the end add registry storage and two printers from a fixture, and check what is saved,
 * removed and restored for each printer.
 */
#include "framework/settings/device_model_public.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "compat/testing/test_system.h"
#include "compat/windows.h"
#include "framework/model/description_cache.h"
#include "framework/model/per_printer_key.h"
#include "framework/platform/per_user_registry.h"
#include "framework/platform/printer_data.h"
#include "framework/settings/favorite_reg_info.h"
#include "framework/testing/favorite_fixture.h"

namespace Kppf {
namespace {

using namespace std::string_literals;

constexpr BYTE kFill = 0xAA;
// Preset for text outputs. Where a table expects it together with S_OK, the call succeeded without
// giving an answer.
const char* const kUntouched = "untouched";

// A DEVMODE whose every byte is kFill, so that any byte written shows.
DEVMODEW FilledDevmode() {
  DEVMODEW dm;
  std::memset(&dm, kFill, sizeof dm);
  return dm;
}

// Byte access to the whole record, for comparing or patching it without the struct's member names.
BYTE* Raw(DEVMODEW& dm) { return reinterpret_cast<BYTE*>(&dm); }

void PutWord(DEVMODEW& dm, size_t offset, uint16_t value) { std::memcpy(Raw(dm) + offset, &value, 2); }
void PutDword(DEVMODEW& dm, size_t offset, uint32_t value) { std::memcpy(Raw(dm) + offset, &value, 4); }
// Copies exactly the units given and adds no NUL. A caller that wants one puts it into the
// literal, and the `s` suffix keeps such embedded NULs in the string's length.
void PutUnits(DEVMODEW& dm, size_t offset, const std::u16string& units) {
  std::memcpy(Raw(dm) + offset, units.data(), units.size() * 2);
}

struct Read {
  HRESULT hr;
  const char* option;
};

// Both parts start with values the model is not expected to give: E_UNEXPECTED for the result and
// the marker for the text. With the default arguments the model's own DEVMODE is read.
Read ReadOption(CDeviceModel& model, const char* feature, const DEVMODEW* dm = nullptr, DWORD size = 0) {
  Read r{E_UNEXPECTED, kUntouched};
  r.hr = model.GetOptionFromDevmode(dm, size, feature, &r.option);
  return r;
}

// The pair lives only for this call, so the model must be done with both texts when SetOption
// returns.
HRESULT Write(CDeviceModel& model, const char* feature, const char* option, DWORD* result = nullptr) {
  const PRINT_FEATURE_OPTION pair{feature, option};
  return model.SetOption(&pair, result);
}

// Each feature lands in its own field at the DEVMODE's byte offset, in the
// field's width, and reads back as the text that was written; no other byte
// changes (dmFields neither).
TEST(DeviceModelPublicTest, EachFeatureWritesOnlyItsFieldAndReadsItBack) {
  struct Case {
    const char* feature;
    const char* text;
    size_t offset;
    std::vector<BYTE> bytes;
  };
  // "A4" takes four bytes, and the remaining 60 of the 64-byte field must be zero, not the fill
  // value.
  std::vector<BYTE> formName = {'A', 0, '4', 0};
  formName.resize(64, 0);
  // Expected bytes are written out low byte first: 305419896 is 0x12345678, 2970 is 0x0B9A and -4
  // is 0xFFFC. Every text is in the form the model itself prints, since it is compared again after
  // reading back.
  const std::vector<Case> cases = {
      {"DMFields", "305419896", 72, {0x78, 0x56, 0x34, 0x12}},
      {"dmPaperSize", "9", 78, {9, 0}},
      {"PaperLength", "2970", 80, {0x9A, 0x0B}},
      {"PaperWidth", "2100", 82, {0x34, 0x08}},
      {"dmFormName", "A4", 102, formName},
      {"InputBin", "7", 88, {7, 0}},
      {"AppZoomValue", "100", 84, {100, 0}},
      {"Copies", "3", 86, {3, 0}},
      {"ColorMode", "Mono", 92, {1, 0}},
      {"TTOption", "Download", 98, {2, 0}},
      {"ICMMethod", "Device", 188, {4, 0, 0, 0}},
      {"ICMIntent", "AbsColorIMetric", 192, {4, 0, 0, 0}},
      {"Orientation", "Landscape", 76, {2, 0}},
      {"Duplex", "DuplexShortEdge", 94, {3, 0}},
      {"Collate", "Off", 100, {0, 0}},
      {"PaperType", "5", 196, {5, 0}},
      {"PrintQuality", "-4", 90, {0xFC, 0xFF}},
      {"YResolution", "1200", 96, {0xB0, 0x04}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.feature);
    // A fresh record for each case, so a stray write of one feature cannot hide behind another's.
    DEVMODEW dm = FilledDevmode();
    CDeviceModel_public model(&dm);
    // Any nonzero start value would do; it shows that success really sets the result to 0.
    DWORD result = 77;
    ASSERT_EQ(Write(model, c.feature, c.text, &result), S_OK);
    EXPECT_EQ(result, 0u);
    for (size_t i = 0; i < sizeof dm; ++i) {
      const bool inField = i >= c.offset && i < c.offset + c.bytes.size();
      // Inside the field the expected byte comes from the case, everywhere else it is the fill.
      // One loop thus checks the value, the width and the neighbours.
      const BYTE want = inField ? c.bytes[i - c.offset] : kFill;
      ASSERT_EQ(Raw(dm)[i], want) << "byte " << i;
    }
    const Read r = ReadOption(model, c.feature);
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_STREQ(r.option, c.text);
  }
}

TEST(DeviceModelPublicTest, ReadingFieldsByKind) {
  struct Case {
    const char* feature;
    // The lambdas in the table capture nothing, which is what lets them convert to a plain
    // function pointer.
    void (*set)(DEVMODEW&);
    HRESULT hr;
    const char* want;  // kUntouched: S_OK without an answer
  };
  const std::vector<Case> cases = {
      {"Orientation", [](DEVMODEW& d) { PutWord(d, 76, 2); }, S_OK, "Landscape"},
      {"Orientation", [](DEVMODEW& d) { PutWord(d, 76, 5); }, S_OK, kUntouched},
      {"Collate", [](DEVMODEW& d) { PutWord(d, 100, 0); }, S_OK, "Off"},
      // Two-byte option fields compare two bytes; four-byte ones all four.
      {"Duplex", [](DEVMODEW& d) { PutWord(d, 94, 2); }, S_OK, "DuplexLongEdge"},
      {"ICMMethod", [](DEVMODEW& d) { PutDword(d, 188, 2); }, S_OK, "System"},
      {"ICMMethod", [](DEVMODEW& d) { PutDword(d, 188, 0x00010002); }, S_OK, kUntouched},
      {"Copies", [](DEVMODEW& d) { PutWord(d, 86, 0xFFFF); }, S_OK, "-1"},
      {"PaperLength", [](DEVMODEW& d) { PutWord(d, 80, 0x8000); }, S_OK, "-32768"},
      {"DMFields", [](DEVMODEW& d) { PutDword(d, 72, 0x80000001); }, S_OK, "-2147483647"},
      {"dmFormName", [](DEVMODEW& d) { PutUnits(d, 102, u"Letter\0x"s); }, S_OK, "Letter"},
      {"dmFormName", [](DEVMODEW& d) { PutUnits(d, 102, u"Caf\u00e9\0"s); }, S_OK, "Caf\xE9"},
      {"dmFormName", [](DEVMODEW& d) { PutUnits(d, 102, std::u16string(1, u'\0')); }, S_OK, kUntouched},
      {"dmFormName", [](DEVMODEW& d) { PutUnits(d, 102, u"A\u0100\0"s); }, E_FAIL, kUntouched},
      // A full field without a NUL ends at the field: dmLogPixels is not text.
      {"dmFormName",
       [](DEVMODEW& d) {
         // The 32 units occupy bytes 102 to 165, so the word placed at 166 follows directly. A
         // read that ran on would end in 'Z'.
         PutUnits(d, 102, std::u16string(32, u'n'));
         PutWord(d, 166, 'Z');
       },
       S_OK, "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"},
      {"dmformname", [](DEVMODEW&) {}, E_FAIL, kUntouched},
      {"Resolution", [](DEVMODEW&) {}, E_FAIL, kUntouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.feature);
    DEVMODEW dm = FilledDevmode();
    c.set(dm);
    CDeviceModel_public model(&dm);
    const Read r = ReadOption(model, c.feature);
    EXPECT_EQ(r.hr, c.hr);
    // A failed read must leave the output alone too, so the E_FAIL rows also expect the marker.
    EXPECT_STREQ(r.option, c.want);
  }
}

TEST(DeviceModelPublicTest, WritingNumbersFromText) {
  struct Case {
    const char* feature;
    const char* text;
    HRESULT hr;
    const char* readBack;
  };
  // The rows cover blanks, signs, trailing letters, missing digits and both ends of each range.
  // 65535 is accepted but reads back as "-1", because reading is signed.
  const std::vector<Case> cases = {
      {"Copies", "12ab", S_OK, "12"},   {"Copies", "  -7", S_OK, "-7"},     {"Copies", "+5", S_OK, "5"},
      {"Copies", "abc", S_OK, "0"},     {"dmPaperSize", "A4", S_OK, "0"},   {"Copies", "", S_OK, "0"},
      {"Copies", "65535", S_OK, "-1"},  {"Copies", "-32768", S_OK, "-32768"},
      // Beyond what the field holds either way: refused, the field kept.
      {"Copies", "65536", E_FAIL, "2"}, {"Copies", "-32769", E_FAIL, "2"}, {"Copies", "70000", E_FAIL, "2"},
      {"Copies", "99999999999999999999", E_FAIL, "2"},
      {"DMFields", "4294967295", S_OK, "-1"}, {"DMFields", "-2147483648", S_OK, "-2147483648"},
      {"DMFields", "4294967296", E_FAIL, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + " <- '" + c.text + "'");
    DEVMODEW dm{};
    // Both fields start at 2, a value no accepted row produces, so a readback of "2" proves that
    // the refused write changed nothing.
    dm.dmCopies = 2;
    dm.dmFields = 2;
    CDeviceModel_public model(&dm);
    EXPECT_EQ(Write(model, c.feature, c.text), c.hr);
    const Read r = ReadOption(model, c.feature);
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_STREQ(r.option, c.readBack);
  }
}

TEST(DeviceModelPublicTest, UnknownOptionsAndFeaturesOnWrite) {
  DEVMODEW dm = FilledDevmode();
  // A full copy, compared after all three writes that must leave no trace.
  const DEVMODEW before = dm;
  CDeviceModel_public model(&dm);
  DWORD result = 77;
  EXPECT_EQ(Write(model, "Orientation", "Sideways", &result), S_OK);
  // An unknown option counts as success, so the result is set even though no field was written.
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(Write(model, "Orientation", "landscape"), S_OK);  // names compare exactly
  EXPECT_EQ(Write(model, "Staple", "On"), E_FAIL);
  EXPECT_EQ(std::memcmp(&dm, &before, sizeof dm), 0);
  // The correct spelling is written last, to show that the earlier attempts had no effect because
  // of their names and not because of the model or the field.
  EXPECT_EQ(Write(model, "Orientation", "Landscape"), S_OK);
  EXPECT_EQ(dm.dmOrientation, DMORIENT_LANDSCAPE);
}

TEST(DeviceModelPublicTest, FormNamesMustFitTheField) {
  DEVMODEW dm = FilledDevmode();
  CDeviceModel_public model(&dm);
  // The field holds 32 units and one is needed for the NUL, which makes 31 the longest name.
  const std::string longest(31, 'x');
  // The longer name has to go in first; otherwise there would be no old tail for the shorter one
  // to leave behind.
  ASSERT_EQ(Write(model, "dmFormName", "A much longer name"), S_OK);
  ASSERT_EQ(Write(model, "dmFormName", "A4"), S_OK);
  // The shorter name leaves no trace of the longer one.
  std::vector<BYTE> field(Raw(dm) + 102, Raw(dm) + 166);
  std::vector<BYTE> want = {'A', 0, '4', 0};
  want.resize(64, 0);
  EXPECT_EQ(field, want);

  ASSERT_EQ(Write(model, "dmFormName", longest.c_str()), S_OK);
  EXPECT_STREQ(ReadOption(model, "dmFormName").option, longest.c_str());

  // Taken while the 31-character name is stored, so a refused write that cleared the field would
  // show as well.
  const DEVMODEW before = dm;
  // 32 characters fail for want of room for the NUL alone, 40 exceed the field outright.
  for (size_t length : {32u, 40u}) {
    SCOPED_TRACE(length);
    const std::string name(length, 'y');
    EXPECT_EQ(Write(model, "dmFormName", name.c_str()), E_FAIL);
    EXPECT_EQ(std::memcmp(&dm, &before, sizeof dm), 0);
  }

  // Bytes widen to the units of the same value.
  ASSERT_EQ(Write(model, "dmFormName", "Caf\xE9"), S_OK);
  // Building the string from the array relies on the NUL that the write left behind the four
  // units.
  EXPECT_EQ(std::u16string(dm.dmFormName), u"Caf\u00e9");
}

TEST(DeviceModelPublicTest, TextsAreCachedPerFeatureAndRefreshedByTheNextRead) {
  DEVMODEW dm{};
  dm.dmCopies = 1;
  dm.dmScale = 100;
  dm.dmDuplex = DMDUP_VERTICAL;
  CDeviceModel_public model(&dm);

  const Read copies = ReadOption(model, "Copies");
  ASSERT_EQ(copies.hr, S_OK);
  EXPECT_STREQ(copies.option, "1");
  // This pointer is held across the second read of Copies, to show that the cache keeps a separate
  // text for each feature.
  const Read zoom = ReadOption(model, "AppZoomValue");
  ASSERT_EQ(zoom.hr, S_OK);

  // Changed directly in the record, without telling the model. The next read must give "25", so
  // the cache stores answers but does not serve old ones. The pointer in `copies` is not used
  // after that read.
  dm.dmCopies = 25;
  const Read again = ReadOption(model, "Copies");
  ASSERT_EQ(again.hr, S_OK);
  EXPECT_STREQ(again.option, "25");
  // Another feature's text stays as it was read.
  EXPECT_STREQ(zoom.option, "100");

  // Option names come from the table: the same pointer each time, the one
  // EnumOptions lists.
  const char** names = nullptr;
  DWORD count = 0;
  ASSERT_EQ(model.EnumOptions("Duplex", &names, &count), S_OK);
  const Read first = ReadOption(model, "Duplex");
  const Read second = ReadOption(model, "Duplex");
  EXPECT_EQ(first.option, second.option);
  // DMDUP_VERTICAL is the second option, hence index 1. Comparing pointers, not texts, shows that
  // no copy was made.
  EXPECT_EQ(first.option, names[1]);
}

TEST(DeviceModelPublicTest, WithoutADevmodeReadsAndWritesAreInvalid) {
  CDeviceModel_public model(nullptr);
  EXPECT_EQ(ReadOption(model, "Copies").hr, E_INVALIDARG);
  // The missing DEVMODE is noticed before the name is looked up; with a record present the same
  // name would give E_FAIL.
  EXPECT_EQ(ReadOption(model, "Unknown").hr, E_INVALIDARG);
  EXPECT_EQ(Write(model, "Copies", "2"), E_INVALIDARG);
  const PRINT_FEATURE_OPTION pair{"Copies", "2"};
  DWORD written = 9;
  EXPECT_EQ(model.SetOptions(nullptr, 0, FALSE, &pair, 1, &written, nullptr), E_INVALIDARG);
  // A failed SetOptions leaves the count of written pairs as the caller set it.
  EXPECT_EQ(written, 9u);

  // A DEVMODE given with the call is used; then one set on the model.
  DEVMODEW given{};
  given.dmCopies = 4;
  // The model still has no record of its own here, so the "4" can only come from the one passed
  // in.
  EXPECT_STREQ(ReadOption(model, "Copies", &given, sizeof given).option, "4");
  EXPECT_EQ(model.SetOptionInDevmode(&given, sizeof given, &pair, nullptr), S_OK);
  EXPECT_EQ(given.dmCopies, 2);
  model.SetPublicDevmode(&given);
  EXPECT_STREQ(ReadOption(model, "Copies").option, "2");
  model.SetPublicDevmode(nullptr);
  EXPECT_EQ(ReadOption(model, "Copies").hr, E_INVALIDARG);

  // A null output or pair is refused even though this model has a DEVMODE.
  EXPECT_EQ(CDeviceModel_public(&given).GetOption("Copies", nullptr), E_INVALIDARG);
  EXPECT_EQ(CDeviceModel_public(&given).SetOption(nullptr, nullptr), E_INVALIDARG);
  const PRINT_FEATURE_OPTION noText{"Copies", nullptr};
  EXPECT_EQ(CDeviceModel_public(&given).SetOption(&noText, nullptr), E_INVALIDARG);
  // Still the 2 written earlier: none of the refused calls reached the field.
  EXPECT_EQ(given.dmCopies, 2);
}

TEST(DeviceModelPublicTest, AGivenSizeBoundsTheFields) {
  DEVMODEW dm{};
  dm.dmCopies = 3;
  dm.dmICMMethod = DMICMMETHOD_SYSTEM;
  // The model has no record of its own, so every answer below comes from the record and size given
  // with the call.
  CDeviceModel_public model(nullptr);
  // A record of 156 bytes holds dmCopies but not the ICM fields.
  EXPECT_STREQ(ReadOption(model, "Copies", &dm, 156).option, "3");
  EXPECT_EQ(ReadOption(model, "ICMMethod", &dm, 156).hr, E_INVALIDARG);
  // dmICMMethod covers bytes 188 to 191, so a size of 191 cuts off its last byte and 192 is the
  // first that holds it.
  EXPECT_EQ(ReadOption(model, "ICMMethod", &dm, 191).hr, E_INVALIDARG);
  EXPECT_STREQ(ReadOption(model, "ICMMethod", &dm, 192).option, "System");
  EXPECT_STREQ(ReadOption(model, "ICMMethod", &dm, 0).option, "System");  // size unknown
  const PRINT_FEATURE_OPTION pair{"ICMMethod", "Device"};
  EXPECT_EQ(model.SetOptionInDevmode(&dm, 156, &pair, nullptr), E_INVALIDARG);
  // Writes obey the same bound as reads, and the refused one left the old method in place.
  EXPECT_EQ(dm.dmICMMethod, DMICMMETHOD_SYSTEM);
  const PRINT_FEATURE_OPTION name{"dmFormName", "A4"};
  // The form name ends at 102 + 64 = 166 bytes. The whole field must fit, even for a name as short
  // as "A4".
  EXPECT_EQ(model.SetOptionInDevmode(&dm, 165, &name, nullptr), E_INVALIDARG);
  EXPECT_EQ(model.SetOptionInDevmode(&dm, 166, &name, nullptr), S_OK);
}

TEST(DeviceModelPublicTest, SetOptionsAppliesOnlyTheFirstPair) {
  const PRINT_FEATURE_OPTION pairs[] = {{"Copies", "6"}, {"Duplex", "DuplexLongEdge"}};
  {
    DEVMODEW dm{};
    CDeviceModel_public model(&dm);
    DWORD written = 9, result = 9;
    ASSERT_EQ(model.SetOptions(nullptr, 0, FALSE, pairs, 2, &written, &result), S_OK);
    EXPECT_EQ(written, 1u);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(dm.dmCopies, 6);
    // The second pair is not applied although the call reports success; `written` is 1 for that
    // reason.
    EXPECT_EQ(dm.dmDuplex, 0);
  }
  {
    DEVMODEW dm{};
    CDeviceModel_public model(&dm);
    DWORD written = 9, result = 9;
    // Refused because of the count, before either pair is looked at.
    EXPECT_EQ(model.SetOptions(nullptr, 0, TRUE, pairs, 2, &written, &result), E_FAIL);
    EXPECT_EQ(written, 9u);
    EXPECT_EQ(dm.dmCopies, 0);
    // With `resolve` set, an empty list fails the count test first and gives E_FAIL; the same list
    // without it gives E_INVALIDARG further down.
    EXPECT_EQ(model.SetOptions(nullptr, 0, TRUE, pairs, 0, &written, &result), E_FAIL);
    // One pair with resolve, into a DEVMODE of the call.
    DEVMODEW other{};
    ASSERT_EQ(model.SetOptions(&other, sizeof other, TRUE, &pairs[1], 1, &written, &result), S_OK);
    EXPECT_EQ(written, 1u);
    EXPECT_EQ(other.dmDuplex, DMDUP_VERTICAL);
    // The record passed with the call took the write, so the model's own stays at zero.
    EXPECT_EQ(dm.dmDuplex, 0);
  }
  {
    DEVMODEW dm{};
    CDeviceModel_public model(&dm);
    // The bad pair stands first on purpose: its failure ends the call, and the good pair behind it
    // is not tried.
    const PRINT_FEATURE_OPTION bad[] = {{"Staple", "On"}, {"Copies", "6"}};
    DWORD written = 9;
    EXPECT_EQ(model.SetOptions(nullptr, 0, FALSE, bad, 2, &written, nullptr), E_FAIL);
    EXPECT_EQ(written, 9u);
    EXPECT_EQ(dm.dmCopies, 0);
    EXPECT_EQ(model.SetOptions(nullptr, 0, FALSE, pairs, 0, &written, nullptr), E_INVALIDARG);
    EXPECT_EQ(model.SetOptions(nullptr, 0, FALSE, nullptr, 1, &written, nullptr), E_INVALIDARG);
  }
}

TEST(DeviceModelPublicTest, FeatureAndOptionLists) {
  DEVMODEW dm{};
  CDeviceModel_public model(&dm);
  const char** names = nullptr;
  DWORD count = 0;
  ASSERT_EQ(model.EnumFeatures(&names, &count), S_OK);
  // Copied through pointer and count, so a wrong count would show as well as a wrong order.
  const std::vector<std::string> features(names, names + count);
  EXPECT_EQ(features, (std::vector<std::string>{"DMFields", "dmPaperSize", "PaperLength", "PaperWidth",
                                                "dmFormName", "InputBin", "AppZoomValue", "Copies", "ColorMode",
                                                "TTOption", "ICMMethod", "ICMIntent", "Orientation", "Duplex",
                                                "Collate", "PaperType", "PrintQuality", "YResolution"}));

  struct Case {
    const char* feature;
    HRESULT hr;
    std::vector<std::string> options;
  };
  const std::vector<Case> cases = {
      {"Duplex", S_OK, {"None", "DuplexLongEdge", "DuplexShortEdge"}},
      {"TTOption", S_OK, {"Bitmap", "SubDev", "Download", "DownloadOutline"}},
      {"Collate", S_OK, {"On", "Off"}},
      {"Copies", E_FAIL, {}},
      {"dmFormName", E_FAIL, {}},
      {"Unknown", E_FAIL, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.feature);
    // A non-null start value makes it visible that a refused request sets the list to null.
    const char* sentinel[] = {kUntouched};
    const char** list = sentinel;
    DWORD n = 77;
    EXPECT_EQ(model.EnumOptions(c.feature, &list, &n), c.hr);
    // Must hold before the copy below, which uses `n` as the length of the list.
    ASSERT_EQ(n, c.options.size());
    if (c.hr != S_OK) {
      EXPECT_EQ(list, nullptr);
      continue;
    }
    EXPECT_EQ(std::vector<std::string>(list, list + n), c.options);
  }
}

TEST(DeviceModelPublicTest, FeatureAttributes) {
  DEVMODEW dm{};
  CDeviceModel_public model(&dm);
  struct Case {
    const char* feature;
    const char* attribute;
    HRESULT hr;
    DWORD type;
    DWORD size;
    std::u16string wide;  // kADT_UNICODE answers
    std::string narrow;   // kADT_ASCII answers
  };
  // Sizes include the terminator: "Copies" in UTF-16 is 7 * 2 = 14 bytes and "Contrast" in bytes
  // is 8 + 1 = 9. Refused rows expect 99, the start value, so type and size must stay untouched.
  const std::vector<Case> cases = {
      {"Copies", "DisplayName", S_OK, kADT_UNICODE, 14, u"Copies", ""},
      {"dmPaperSize", "DefaultOption", S_OK, kADT_ASCII, 3, u"", "A4"},
      {"ICMIntent", "DefaultOption", S_OK, kADT_ASCII, 9, u"", "Contrast"},
      {"Duplex", "OpenGroupType", S_OK, kADT_ASCII, 2, u"", ""},
      {"Copies", "*OEMDataType:", E_FAIL, 99, 99, u"", ""},
      {"Copies", "displayname", E_FAIL, 99, 99, u"", ""},
      {"Staple", "DisplayName", E_INVALIDARG, 99, 99, u"", ""},
      {nullptr, "DisplayName", E_INVALIDARG, 99, 99, u"", ""},
      {"Copies", nullptr, E_INVALIDARG, 99, 99, u"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.feature ? c.feature : "(null)") + "/" + (c.attribute ? c.attribute : "(null)"));
    DWORD type = 99, size = 99;
    const void* data = kUntouched;
    EXPECT_EQ(model.GetFeatureAttribute(c.feature, c.attribute, &type, &data, &size), c.hr);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(size, c.size);
    if (c.hr != S_OK) {
      EXPECT_EQ(data, kUntouched);
    } else if (c.type == kADT_UNICODE) {
      EXPECT_EQ(std::u16string(static_cast<const char16_t*>(data)), c.wide);
    } else {
      EXPECT_EQ(std::string(static_cast<const char*>(data)), c.narrow);
      // The first NUL within the reported size must sit right after the text. For the empty group
      // type that is the first of its two bytes.
      EXPECT_EQ(std::memchr(data, 0, size), static_cast<const char*>(data) + c.narrow.size());
    }
  }
  DWORD type = 0, size = 0;
  EXPECT_EQ(model.GetFeatureAttribute("Copies", "DisplayName", &type, nullptr, &size), E_INVALIDARG);
  const void* data = nullptr;
  EXPECT_EQ(model.GetGlobalAttribute("*ModelID:", &type, &data, &size), E_FAIL);

  // The model keeps display names; asking again gives the same buffer.
  const void* first = nullptr;
  const void* second = nullptr;
  ASSERT_EQ(model.GetFeatureAttribute("Duplex", "DisplayName", &type, &first, &size), S_OK);
  ASSERT_EQ(model.GetFeatureAttribute("Duplex", "DisplayName", &type, &second, &size), S_OK);
  // The same address twice means that the second request found the stored text and did not build
  // another.
  EXPECT_EQ(first, second);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(first)), u"Duplex");
}

TEST(DeviceModelPublicTest, OptionAttributes) {
  DEVMODEW dm{};
  CDeviceModel_public model(&dm);
  DWORD type = 99, size = 99;
  const void* data = nullptr;
  ASSERT_EQ(model.GetOptionAttribute("Duplex", "DuplexLongEdge", "DisplayName", &type, &data, &size), S_OK);
  EXPECT_EQ(type, kADT_UNICODE);
  // "DuplexLongEdge" has 14 letters, so (14 + 1) * 2 = 30 bytes.
  EXPECT_EQ(size, 30u);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(data)), u"DuplexLongEdge");

  struct Case {
    const char* feature;
    const char* option;
    const char* attribute;
  };
  // Each row breaks one condition: unknown option, unsupported attribute, feature without options,
  // unknown feature, then each argument null in turn. All give the same code, unlike feature
  // attributes, where an unsupported attribute is E_FAIL.
  const std::vector<Case> refused = {
      {"Duplex", "Sideways", "DisplayName"}, {"Duplex", "None", "DefaultOption"}, {"Copies", "1", "DisplayName"},
      {"Staple", "On", "DisplayName"},       {nullptr, "None", "DisplayName"},    {"Duplex", nullptr, "DisplayName"},
      {"Duplex", "None", nullptr},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.option ? c.option : "(null)");
    // Reset for every row, so that a value written by one refusal cannot pass unnoticed in the
    // next.
    type = size = 99;
    data = kUntouched;
    EXPECT_EQ(model.GetOptionAttribute(c.feature, c.option, c.attribute, &type, &data, &size), E_INVALIDARG);
    EXPECT_EQ(data, kUntouched);
    EXPECT_EQ(type, 99u);
  }
  EXPECT_EQ(model.GetOptionAttribute("Duplex", "None", "DisplayName", &type, nullptr, &size), E_INVALIDARG);
}

TEST(DeviceModelPublicTest, ByteWideningAndNarrowing) {
  // The bytes from 0x80 up are the ones that would go wrong if a signed char were widened
  // directly.
  EXPECT_EQ(CDeviceModel_public::WidenBytes("a\x7F\x80\xFF"), u"a\u007f\u0080\u00ff");
  std::string out = "kept";
  EXPECT_TRUE(CDeviceModel_public::NarrowBytes(u"a\u00ff", out));
  EXPECT_EQ(out, "a\xFF");
  out = "kept";
  EXPECT_FALSE(CDeviceModel_public::NarrowBytes(u"a\u0100", out));
  // The first unit could be narrowed, yet nothing of it shows: a failure leaves the old text
  // whole.
  EXPECT_EQ(out, "kept");
}

TEST(DeviceModelPublicTest, ContainerCreatesAndRepointsThePublicModel) {
  DEVMODEW first{}, second{};
  first.dmCopies = 1;
  second.dmCopies = 2;
  {
    CDeviceModelContainer container;
    container.CreatePublicModel(&first);
    CDeviceModel* model = container.GetModel(kModelPublicDevmode);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(container.GetModel(kModelPlugIn), nullptr);
    EXPECT_STREQ(ReadOption(*model, "Copies").option, "1");
    container.CreatePublicModel(&second);  // kind 2 exists: nothing changes
    EXPECT_EQ(container.GetModel(kModelPublicDevmode), model);
    // Still the first record's value, so the second create call did not re-point the model either.
    EXPECT_STREQ(ReadOption(*model, "Copies").option, "1");
    EXPECT_EQ(container.SetPublicDevmode(&second), S_OK);
    // The object must be the same one after re-pointing, because `model` was fetched before and is
    // used again below.
    EXPECT_EQ(container.GetModel(kModelPublicDevmode), model);
    EXPECT_STREQ(ReadOption(*model, "Copies").option, "2");
    // A null DEVMODE is accepted and detaches the model, which stays in the container but refuses
    // reads.
    EXPECT_EQ(container.SetPublicDevmode(nullptr), S_OK);
    EXPECT_EQ(ReadOption(*model, "Copies").hr, E_INVALIDARG);
  }
  {
    CDeviceModelContainer container;
    // Nothing was created beforehand, so this call has to create the model itself.
    EXPECT_EQ(container.SetPublicDevmode(&second), S_OK);
    auto* model = dynamic_cast<CDeviceModel_public*>(container.GetModel(kModelPublicDevmode));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetPublicDevmode(), &second);
  }
}

// Favorites live in the user's per-printer key of each printer.
class PublicFavoriteTest : public testing::FavoritePrintersTest {
 protected:
  void SetUp() override {
    // The base fixture is set up before any printer is added to it.
    FavoritePrintersTest::SetUp();
    mine_ = AddPrinter(u"Mine");
    other_ = AddPrinter(u"Other");
  }
  // Gives nullopt when the value cannot be read, which keeps a missing value apart from a stored
  // empty text.
  std::optional<std::u16string> Stored(HANDLE printer, const std::u16string& favorite, const std::u16string& name) {
    std::u16string v;
    if (!GetPerPrinterString(printer, MakeFavoriteSubKey(favorite), name, v)) return std::nullopt;
    return v;
  }
  // Lists what is really in the favorite's key, so values that should not be there are seen too.
  std::vector<std::u16string> StoredNames(HANDLE printer, const std::u16string& favorite) {
    std::vector<std::u16string> names;
    CCurrentUserRegAccess(FavoriteKey(printer, favorite)).EnumValueNames(names);
    return names;
  }

  HANDLE mine_ = nullptr;
  HANDLE other_ = nullptr;
};

TEST_F(PublicFavoriteTest, SaveWritesEveryFeatureWithAText) {
  DEVMODEW dm{};
  dm.dmCopies = 3;
  dm.dmDuplex = DMDUP_VERTICAL;
  dm.dmColor = DMCOLOR_COLOR;
  dm.dmTTOption = DMTT_SUBDEV;
  dm.dmICMMethod = DMICMMETHOD_NONE;
  dm.dmICMIntent = DMICM_CONTRAST;
  dm.dmOrientation = 7;  // no option of that value
  // Ten bytes are the four units and the NUL.
  std::memcpy(dm.dmFormName, u"Caf\u00e9", 10);
  CDeviceModel_public model(&dm);
  model.SaveFavorite(mine_, u"Fav");

  EXPECT_EQ(Stored(mine_, u"Fav", u"Copies"), u"3");
  EXPECT_EQ(Stored(mine_, u"Fav", u"Duplex"), u"DuplexLongEdge");
  EXPECT_EQ(Stored(mine_, u"Fav", u"dmFormName"), u"Caf\u00e9");
  // dmCollate was left at zero, which is the value of "Off", so a field nobody set is saved as
  // well.
  EXPECT_EQ(Stored(mine_, u"Fav", u"Collate"), u"Off");
  EXPECT_EQ(Stored(mine_, u"Fav", u"Orientation"), std::nullopt);
  // Every feature but Orientation, which has no text.
  std::vector<std::u16string> names = StoredNames(mine_, u"Fav");
  std::vector<std::u16string> want;
  for (const PublicDevmodeFeature& row : PublicDevmodeFeatureTable) {
    if (std::string(row.name) != "Orientation") want.push_back(CDeviceModel_public::WidenBytes(row.name));
  }
  // Both lists are sorted because the order in which the registry names its values is not part of
  // the test.
  std::sort(names.begin(), names.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(names, want);
  // Per printer: the other printer has no such favorite.
  EXPECT_EQ(Stored(other_, u"Fav", u"Copies"), std::nullopt);
}

TEST_F(PublicFavoriteTest, LoadAppliesStoredValuesAndKeepsTheOthers) {
  // Orientation stays zero here, which matches no option, so the save stores nothing for it; the
  // text added below is its only value.
  DEVMODEW saved{};
  saved.dmCopies = 3;
  saved.dmDuplex = DMDUP_HORIZONTAL;
  saved.dmColor = DMCOLOR_MONOCHROME;
  std::memcpy(saved.dmFormName, u"Caf\u00e9", 10);
  CDeviceModel_public(&saved).SaveFavorite(mine_, u"Fav");
  // The unit 0x0151 is above 0xFF, so narrowing fails and the feature is skipped before SetOption
  // is called.
  ASSERT_TRUE(SetPerPrinterString(mine_, MakeFavoriteSubKey(u"Fav"), u"ColorMode", u"Mon\u0151"));  // not narrowable
  ASSERT_TRUE(SetPerPrinterString(mine_, MakeFavoriteSubKey(u"Fav"), u"Orientation", u"Sideways"));
  // Narrows without trouble but exceeds 65535, so this one is refused by SetOption itself.
  ASSERT_TRUE(SetPerPrinterString(mine_, MakeFavoriteSubKey(u"Fav"), u"PrintQuality", u"70000"));

  DEVMODEW dm{};
  // The start values differ from the saved ones, so a field that was loaded can be told from one
  // that was kept.
  dm.dmCopies = 9;
  dm.dmColor = DMCOLOR_COLOR;
  dm.dmOrientation = DMORIENT_LANDSCAPE;
  dm.dmPrintQuality = 300;
  CDeviceModel_public model(&dm);
  // Loading from the other printer comes first, while any change to dmCopies would still show.
  model.LoadFavorite(other_, u"Fav");  // not this printer's favorite
  EXPECT_EQ(dm.dmCopies, 9);
  model.LoadFavorite(mine_, u"Fav");
  EXPECT_EQ(dm.dmCopies, 3);
  EXPECT_EQ(dm.dmDuplex, DMDUP_HORIZONTAL);
  EXPECT_EQ(std::u16string(dm.dmFormName), u"Caf\u00e9");
  // From here on the three values overwritten above are checked: not narrowable, unknown option
  // and out of range. Each leaves its field as it was.
  EXPECT_EQ(dm.dmColor, DMCOLOR_COLOR);
  EXPECT_EQ(dm.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(dm.dmPrintQuality, 300);
}

TEST_F(PublicFavoriteTest, AnEmptyFormNameIsNotSavedAndNotRestored) {
  DEVMODEW dm{};
  // Twelve bytes are the six letters alone; the NUL comes from the zeroed record.
  std::memcpy(dm.dmFormName, u"Letter", 12);
  CDeviceModel_public model(&dm);
  model.SaveFavorite(mine_, u"Fav");
  ASSERT_EQ(Stored(mine_, u"Fav", u"dmFormName"), u"Letter");

  // Saved again under the same name with no form name: the older one goes.
  dm.dmFormName[0] = 0;
  model.SaveFavorite(mine_, u"Fav");
  EXPECT_EQ(Stored(mine_, u"Fav", u"dmFormName"), std::nullopt);
  // A number of zero is still a text, "0", so only the empty form name lost its value.
  EXPECT_EQ(Stored(mine_, u"Fav", u"Copies"), u"0");

  std::memcpy(dm.dmFormName, u"A5", 6);
  model.LoadFavorite(mine_, u"Fav");
  // With no stored form name the load passes the field by, and the name set after the save
  // survives.
  EXPECT_EQ(std::u16string(dm.dmFormName), u"A5");
}

TEST_F(PublicFavoriteTest, NoPrinterOrNoNameDoesNothing) {
  DEVMODEW dm{};
  dm.dmCopies = 5;
  CDeviceModel_public model(&dm);
  model.SaveFavorite(mine_, u"");
  model.SaveFavorite(nullptr, u"Fav");
  std::u16string key;
  ASSERT_TRUE(GetPerPrinterKeyPath(mine_, key));
  // Checks the parent of all favorites, so a save with an empty name or no printer must not leave
  // even an empty key.
  EXPECT_FALSE(CCurrentUserRegAccess(key + u"\\" + kFavoriteKeyName).KeyExists());

  // A real value is stored first, so the null printer is the reason that the load below changes
  // nothing.
  ASSERT_TRUE(SetPerPrinterString(mine_, MakeFavoriteSubKey(u"Fav"), u"Copies", u"8"));
  model.LoadFavorite(nullptr, u"Fav");
  EXPECT_EQ(dm.dmCopies, 5);
}

}  // namespace
}  // namespace Kppf
