#include "framework/settings/dm_lite_access.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "framework/settings/attribute_cache.h"
#include "framework/settings/preservation_printer_data.h"
#include "framework/settings/printer_driver_settings.h"
#include "framework/testing/store_fixture.h"
#include "host/standin/core_helper.h"

namespace Kppf {
namespace {

using testing::StoreTest;

// A public DEVMODE with a plug-in section of `dataSize` bytes right after it.
struct LiteDevmode {
  // The buffer starts at zero, so a value that a test does not set reads as 0. dmSize plus
  // dmDriverExtra comes to the whole buffer: with 15 data bytes the driver part is the header size
  // plus 15. dmDriverExtra is a WORD, so dataSize plus the header must stay below 65536.
  explicit LiteDevmode(DWORD dataSize) : bytes(sizeof(DEVMODEW) + kPluginDevmodeHeaderSize + dataSize, 0) {
    Devmode()->dmSize = sizeof(DEVMODEW);
    Devmode()->dmDriverExtra = static_cast<WORD>(kPluginDevmodeHeaderSize + dataSize);
    WriteNewPluginHeader(Section(), kPluginDevmodeHeaderSize + dataSize);
  }
  // The pointers are worked out from the vector at each call and point into it, so this object
  // must outlive any CDMLiteAccess built on it, and the vector must not be resized meanwhile.
  DEVMODEW* Devmode() { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
  // The section begins at sizeof(DEVMODEW), the same number the constructor stores in dmSize; the
  // two have to stay equal.
  PluginDevmodeHeader* Section() { return reinterpret_cast<PluginDevmodeHeader*>(bytes.data() + sizeof(DEVMODEW)); }
  BYTE* Data() { return PluginFeatureData(Section()); }
  // Public fields, section header and data in one block. Tests copy it whole before a call and
  // compare it afterwards, which finds a changed byte wherever it lies.
  std::vector<BYTE> bytes;
};

class LiteTest : public StoreTest {
 protected:
  // Turns every status other than S_OK into nullopt, so that one comparison checks both the status
  // and the text, and a failed read cannot be mistaken for an empty text.
  std::optional<std::string> Value(CDMLiteAccess& lite, const std::string& feature) {
    std::string text;
    if (lite.GetValue(feature, text) != S_OK) return std::nullopt;
    return text;
  }
};

TEST(DataTypeSizeTest, SizesOfTheTypeTexts) {
  struct Case {
    const char* text;
    uint32_t size;
  };
  // The size is count times unit: "STR(32)" is 32 x 2 = 64 and "WORD(3)" is 3 x 2 = 6. Brackets
  // without a number count as 0, so "BYTE()" and "BYTE(x)" take no bytes, while a missing bracket
  // counts as 1. An unknown type has unit 0, which makes "XYZ(4)" 0 whatever its count.
  const Case cases[] = {
      {"STR(32)", 64}, {"DWORD", 4},   {"BIT", 0},    {"BYTE(16)", 16}, {"CHAR(3)", 3}, {"BOOL", 1},
      {"SHORT", 2},    {"WORD(3)", 6}, {"LONG", 4},   {"FLOAT", 4},     {"DOUBLE", 8},  {"XYZ(4)", 0},
      {"", 0},         {nullptr, 0},   {"BYTE()", 0}, {"BYTE(x)", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CDMLiteAccess::DataTypeSize(c.text), c.size) << (c.text ? c.text : "null");
}

// The size rule agrees with the stores' layout for every type they accept.
TEST_F(LiteTest, DataTypeSizeMatchesTheStoreLayout) {
  const char* types[] = {"CHAR(5)", "SHORT", "LONG", "FLOAT", "DOUBLE", "BOOL",
                         "BIT",     "BYTE(3)", "WORD", "DWORD", "STR(7)"};
  std::string text;
  // Numbers the features F0, F1 and so on, to give each type a feature name of its own.
  int n = 0;
  for (const char* t : types) {
    // No *DMOrder: is written, so the order texts are equal and the table keeps description order.
    // The loop below relies on this when it pairs table entry i with types[i].
    text += "*Feature: F" + std::to_string(n++) + "\n{\n*OEMDataType: OEMDM_MUST\n*DataType: " + t +
            "\n*DefaultOption: 0\n}\n";
  }
  UseDescription(text);
  CDMLiteAccess lite(admin_, description_.get(), nullptr, nullptr, nullptr);
  ASSERT_TRUE(lite.Load());
  // "BIT" has size 0 but must still have its entry; if it were dropped, the entries after it would
  // be paired with the wrong types.
  ASSERT_EQ(lite.DevmodeTable().size(), std::size(types));
  for (size_t i = 0; i < std::size(types); ++i)
    EXPECT_EQ(lite.DevmodeTable()[i].size, CDMLiteAccess::DataTypeSize(types[i])) << types[i];
}

// Description order differs from the *DMOrder: order; "10" sorts before
// "9", a feature without *DMOrder: first, equal texts keep their order; a
// feature of a core keyword map belongs to the core driver.
constexpr char kLayout[] =
    "*Feature: Nine\n{\n*OEMDataType: OEMDM_MUST\n*DataType: WORD\n*DMOrder: 9\n*Option: A\n}\n"
    "*Feature: Ten\n{\n*OEMDataType: OEMDM_MUST\n*DataType: BYTE\n*DMOrder: 10\n*Option: Off\n}\n"
    "*Feature: FiveA\n{\n*OEMDataType: OEMDM_MUST\n*DataType: STR(4)\n*DMOrder: 5\n*DefaultOption: \"\"\n}\n"
    "*Feature: Bin\n{\n*OEMDataType: OEMDM_MUST\n*DataType: BYTE\n*DMOrder: 1\n*GPDKeywordMap: InputBin\n"
    "*Option: Auto\n}\n"
    "*Feature: NoOrder\n{\n*OEMDataType: OEMDM_MUST\n*DataType: LONG\n*Option: X\n}\n"
    "*Feature: FiveB\n{\n*OEMDataType: OEMDM_MUST\n*DataType: WORD\n*DMOrder: 5\n*Option: Y\n}\n"
    "*Feature: Admin\n{\n*OEMDataType: PRINTERDATA\n*DefaultOption: Off\n*Option: Off\n*Option: On\n}\n"
    "*Feature: Pub\n{\n*OEMDataType: PUBDM\n*DataType: STR(32)\n*Option: P\n}\n"
    "*Feature: Loose\n{\n*Option: L\n}\n";

// The part of a table entry that decides where a value lies. Node and order text are left out, so
// records taken from the store and entries of the lite tables can be compared directly.
struct Layout {
  std::string name;
  uint32_t offset, size;
  friend bool operator==(const Layout&, const Layout&) = default;
};
// Lets a failed comparison print readable entries, such as "Ten@4+1" for one byte at offset 4.
std::ostream& operator<<(std::ostream& os, const Layout& l) {
  return os << l.name << "@" << l.offset << "+" << l.size;
}
std::vector<Layout> LayoutOf(const std::vector<LiteFeatureEntry>& table) {
  std::vector<Layout> out;
  for (const auto& e : table) out.push_back({e.name, e.offset, e.size});
  return out;
}

TEST_F(LiteTest, DevmodeTableIsTheDevmodeStoresLayoutWithOrWithoutCaches) {
  UseDescription(kLayout);
  description_->SetSourceHash(0x1234);
  // The values are packed without padding: NoOrder takes 0..3, Ten 4, FiveA 5..12 (4 x 2 bytes),
  // FiveB 13..14 and Nine 15..16. Bin is absent because of its keyword map, and Loose because it
  // has no *OEMDataType:.
  const std::vector<Layout> expected = {
      {"NoOrder", 0, 4}, {"Ten", 4, 1}, {"FiveA", 5, 8}, {"FiveB", 13, 2}, {"Nine", 15, 2}};

  // The settings stores write both cache values and the identifier.
  std::vector<Layout> store;
  {
    CPrinterDriverSettings settings(description_.get(), admin_, nullptr);
    // Reads the layout from the store itself, so the expected list is shown to be the store's own
    // before the lite table is held against it.
    for (const FeatureDataRecord& r : settings.Store(kStoreDevmode)->Records()) {
      const DescriptionNodeRef node{r.featureNode};
      const char* name = nullptr;
      description_->GetNodeText(&node, &name, nullptr);
      // unitSize times count is the record's counterpart of LiteFeatureEntry::size; for FiveA both
      // sides must come to 8.
      store.push_back({name, r.offset, r.unitSize * r.count});
    }
  }
  ASSERT_EQ(store, expected);
  std::vector<BYTE> cache;
  // Both cache values have to exist here, or the first Load below would not cover the case where
  // caches are present.
  ASSERT_TRUE(GetPrinterDataBinary(admin_, u"", u"FeatureDataCache_Devmode", cache));
  ASSERT_TRUE(GetPrinterDataBinary(admin_, u"", u"FeatureDataCache_PrinterData", cache));

  // Load needs only the printer and the description; DEVMODE, section and helper matter when
  // values are read or written.
  CDMLiteAccess lite(admin_, description_.get(), nullptr, nullptr, nullptr);
  ASSERT_TRUE(lite.Load());
  EXPECT_EQ(LayoutOf(lite.DevmodeTable()), expected);
  ASSERT_EQ(lite.PrinterDataTable().size(), 1u);
  EXPECT_EQ(lite.PrinterDataTable()[0].name, "Admin");
  ASSERT_EQ(lite.PublicTable().size(), 1u);
  EXPECT_EQ(lite.PublicTable()[0].name, "Pub");
  EXPECT_EQ(lite.PublicTable()[0].size, 64u);

  // One cache value missing, then a stale identifier: the same layout.
  ASSERT_EQ(DeletePrinterDataExW(admin_, u"PrinterDriverData", u"FeatureDataCache_PrinterData"), ERROR_SUCCESS);
  // The same object loads again. Load has to empty the tables first, otherwise the entries would
  // be doubled and the comparisons below would fail.
  ASSERT_TRUE(lite.Load());
  EXPECT_EQ(LayoutOf(lite.DevmodeTable()), expected);
  EXPECT_EQ(lite.PrinterDataTable().size(), 1u);
  std::vector<BYTE> staleId = {1, 2, 3, 4};
  ASSERT_TRUE(SetPrinterDataBinary(admin_, u"", kFeatureDataCacheIdName, staleId));
  ASSERT_TRUE(lite.Load());
  EXPECT_EQ(LayoutOf(lite.DevmodeTable()), expected);
  // Entry 1 is Ten. Its order text has to be filled in as well as its offset, and it stays text:
  // "10" comes before "5" and "9" because the first characters are compared.
  EXPECT_EQ(lite.DevmodeTable()[1].dmOrder, "10");
  EXPECT_EQ(lite.DevmodeTable()[0].dmOrder, "");
}

TEST_F(LiteTest, TamperedCacheDoesNotMoveTheOffsets) {
  UseDescription(kLayout);
  description_->SetSourceHash(0x55);
  { CPrinterDriverSettings settings(description_.get(), admin_, nullptr); }
  std::vector<BYTE> cache;
  ASSERT_TRUE(GetPrinterDataBinary(admin_, u"", u"FeatureDataCache_Devmode", cache));
  // The record to be changed is the second one, so the cache must hold at least two.
  ASSERT_GE(cache.size(), 2 * sizeof(FeatureDataRecord));
  // The record is copied out and back with memcpy because the cache is a plain byte vector, which
  // should not be accessed as a FeatureDataRecord in place.
  FeatureDataRecord second;
  std::memcpy(&second, cache.data() + sizeof(FeatureDataRecord), sizeof second);
  second.offset = 60000;  // points far past the section
  std::memcpy(cache.data() + sizeof(FeatureDataRecord), &second, sizeof second);
  // Only this value is replaced; the identifier and the other cache value stay as the store wrote
  // them, so the cache does not look out of date by its identifier.
  ASSERT_TRUE(SetPrinterDataBinary(admin_, u"", u"FeatureDataCache_Devmode", cache));

  CDMLiteAccess lite(admin_, description_.get(), nullptr, nullptr, nullptr);
  ASSERT_TRUE(lite.Load());
  ASSERT_EQ(lite.DevmodeTable().size(), 5u);
  EXPECT_EQ(lite.DevmodeTable()[1].name, "Ten");
  // Offset 4 is the one worked out from the description. An answer of 60000 would mean the changed
  // record had been taken over.
  EXPECT_EQ(lite.DevmodeTable()[1].offset, 4u);
}

TEST_F(LiteTest, LoadWithoutDescriptionFails) {
  CDMLiteAccess lite(admin_, nullptr, nullptr, nullptr, nullptr);
  EXPECT_FALSE(lite.Load());
  std::string text;
  // With empty tables and neither DEVMODE nor helper, the read has to pass through each kind of
  // feature and end in E_FAIL without using the null description.
  EXPECT_EQ(lite.GetValue("X", text), E_FAIL);
}

// Offsets: Small 0 (1 byte), Mid 1 (2), Big 3 (4), Text 7 (8); 15 bytes.
constexpr char kValues[] =
    "*Feature: Small\n{\n*OEMDataType: OEMDM_MUST\n*DataType: BYTE\n*DMOrder: 1\n"
    "*Option: Low\n{\n*Value: 1\n}\n*Option: High\n{\n*Value: 255\n}\n}\n"
    "*Feature: Mid\n{\n*OEMDataType: OEMDM_MUST\n*DataType: WORD\n*DMOrder: 2\n"
    "*Option: Zero\n{\n*Value: 0\n}\n*Option: M\n{\n*Value: 65535\n}\n}\n"
    "*Feature: Big\n{\n*OEMDataType: OEMDM_MUST\n*DataType: LONG\n*DMOrder: 3\n"
    "*Option: Neg\n{\n*Value: -1\n}\n*Option: Pos\n{\n*Value: 7\n}\n*Option: PosToo\n{\n*Value: 7\n}\n}\n"
    "*Feature: Text\n{\n*OEMDataType: OEMDM_MUST\n*DataType: STR(4)\n*DMOrder: 4\n*DefaultOption: \"\"\n}\n"
    "*Feature: Admin\n{\n*OEMDataType: PRINTERDATA\n*DefaultOption: Off\n*Option: Off\n*Option: On\n}\n"
    "*Feature: FirstOnly\n{\n*OEMDataType: PRINTERDATA\n*Option: One\n*Option: Two\n}\n"
    "*Feature: Pin\n{\n*OEMDataType: PRINTERDATA\n*Security: Encrypt\n*DataType: STR(8)\n"
    "*DefaultOption: \"\"\n}\n";
// 1 + 2 + 4 + 8 bytes for the four OEMDM_MUST features; the PRINTERDATA features take no room in
// the section. A changed *DataType: in kValues alters this number and the offsets in the cases
// below.
constexpr DWORD kValuesSize = 15;

TEST_F(LiteTest, DevmodeFeatureReadsItsWidthAndMatchesOptionValues) {
  UseDescription(kValues);
  struct Case {
    const char* feature;
    uint32_t offset;
    std::vector<BYTE> stored;
    std::optional<std::string> expected;
  };
  // Each row puts raw little-endian bytes at the feature's offset and names the option to be
  // found. For Mid, FF FF read unsigned is 65535, which is M's *Value:. For Small, 5 equals
  // neither 1 nor 255, so there is no answer rather than a default.
  const Case cases[] = {
      {"Small", 0, {0xFF}, "High"},  // unsigned: a signed byte would be -1
      {"Small", 0, {0x01}, "Low"},
      {"Small", 0, {0x05}, std::nullopt},
      {"Mid", 1, {0xFF, 0xFF}, "M"},
      {"Mid", 1, {0x00, 0x00}, "Zero"},
      {"Big", 3, {0xFF, 0xFF, 0xFF, 0xFF}, "Neg"},  // signed
      {"Big", 3, {0x07, 0x00, 0x00, 0x00}, "Pos"},  // the first match
  };
  for (const Case& c : cases) {
    // A fresh, zeroed DEVMODE for each row keeps the bytes of one case out of the next.
    LiteDevmode dm(kValuesSize);
    std::memcpy(dm.Data() + c.offset, c.stored.data(), c.stored.size());
    CDMLiteAccess lite(admin_, description_.get(), dm.Devmode(), dm.Section(), nullptr);
    ASSERT_TRUE(lite.Load());
    // The byte is cast to int so that the message shows a number and not a character.
    EXPECT_EQ(Value(lite, c.feature), c.expected) << c.feature << " " << int(c.stored[0]);
  }
}

TEST_F(LiteTest, DevmodeFeatureWithoutSectionOrOutsideItIsNotRead) {
  UseDescription(kValues);
  LiteDevmode dm(kValuesSize);
  // Load succeeds without a section, since the offsets come from the description; it is the read
  // of the value that fails.
  CDMLiteAccess lite(admin_, description_.get(), dm.Devmode(), nullptr, nullptr);
  ASSERT_TRUE(lite.Load());
  EXPECT_EQ(Value(lite, "Mid"), std::nullopt);
  // A section that claims only 4 data bytes: Big (3..6) lies outside it.
  dm.Section()->size = kPluginDevmodeHeaderSize + 4;
  // No new Load is needed: SetDevmode keeps the tables, and the offsets do not depend on which
  // section is in use.
  lite.SetDevmode(dm.Devmode(), dm.Section());
  // Mid takes bytes 1..2 and fits into the 4 claimed bytes, so it is still read; its zero bytes
  // match the option Zero.
  EXPECT_EQ(Value(lite, "Mid"), "Zero");
  EXPECT_EQ(Value(lite, "Big"), std::nullopt);
  const std::vector<BYTE> before = dm.bytes;
  // Big is neither a public field nor reachable without a helper, so SetValue fails first. The
  // write into the section is then refused as well, because 3 + 4 exceeds 4, and SetValue's
  // failure is the answer.
  EXPECT_EQ(lite.SetIntValue("Big", 7), E_FAIL);
  // The buffer still has room for all 15 bytes, so a write past the claimed end would change the
  // image here instead of running out of memory bounds.
  EXPECT_EQ(dm.bytes, before);
}

TEST_F(LiteTest, SetIntValueWritesTheLowBytesAtTheOffset) {
  UseDescription(kValues);
  struct Case {
    const char* feature;
    int32_t value;
    uint32_t offset;
    std::vector<BYTE> written;
  };
  // The number is cut to the width of the feature, not rejected: 0x1FF in one byte leaves FF, and
  // 0x1234ABCD in two bytes leaves CD AB, low byte first.
  const Case cases[] = {
      {"Small", 0x1FF, 0, {0xFF}},
      {"Mid", 0x1234ABCD, 1, {0xCD, 0xAB}},
      {"Mid", -1, 1, {0xFF, 0xFF}},
      {"Big", -2, 3, {0xFE, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    LiteDevmode dm(kValuesSize);
    // The data is filled with a value other than 0 so that a stray zero written next to the field
    // is noticed too.
    std::memset(dm.Data(), 0x5A, kValuesSize);
    std::vector<BYTE> expected = dm.bytes;
    // Counts from the front of the buffer: public DEVMODE, section header, then the feature's
    // offset. Only these bytes may differ from the filled image.
    std::memcpy(expected.data() + sizeof(DEVMODEW) + kPluginDevmodeHeaderSize + c.offset, c.written.data(),
                c.written.size());
    CDMLiteAccess lite(admin_, description_.get(), dm.Devmode(), dm.Section(), nullptr);
    ASSERT_TRUE(lite.Load());
    // SetValue cannot place these features, having no public field and no helper for them, so S_OK
    // shows that the fallback into the section was used.
    EXPECT_EQ(lite.SetIntValue(c.feature, c.value), S_OK) << c.feature;
    EXPECT_EQ(dm.bytes, expected) << c.feature << " " << c.value;
  }
  // Written values read back as options.
  LiteDevmode dm(kValuesSize);
  CDMLiteAccess lite(admin_, description_.get(), dm.Devmode(), dm.Section(), nullptr);
  ASSERT_TRUE(lite.Load());
  // 65535 is stored as FF FF and read back unsigned as 65535, the *Value: of M. Read as a signed
  // number it would be -1 and match nothing.
  ASSERT_EQ(lite.SetIntValue("Mid", 65535), S_OK);
  EXPECT_EQ(Value(lite, "Mid"), "M");
}

TEST_F(LiteTest, SetIntValueThatCannotBeWrittenFails) {
  UseDescription(kValues);
  LiteDevmode dm(kValuesSize);
  const std::vector<BYTE> before = dm.bytes;
  CDMLiteAccess lite(admin_, description_.get(), dm.Devmode(), dm.Section(), nullptr);
  ASSERT_TRUE(lite.Load());
  EXPECT_EQ(lite.SetIntValue("Text", 5), E_FAIL);      // 8 bytes: not a number field
  EXPECT_EQ(lite.SetIntValue("Unknown", 5), E_FAIL);
  EXPECT_EQ(dm.bytes, before);
  // Mid is writable in the tests above; taking away the section alone must make it fail and leave
  // the DEVMODE as it was.
  lite.SetDevmode(dm.Devmode(), nullptr);
  EXPECT_EQ(lite.SetIntValue("Mid", 5), E_FAIL);
  EXPECT_EQ(dm.bytes, before);
}

TEST_F(LiteTest, PrinterDataFeatureReadsDriverSettingsElseItsDefault) {
  UseDescription(kValues);
  CDMLiteAccess lite(admin_, description_.get(), nullptr, nullptr, nullptr);
  ASSERT_TRUE(lite.Load());
  // Nothing is stored yet, so the defaults answer: Admin has a *DefaultOption:, while FirstOnly
  // has none and falls back to its first option.
  EXPECT_EQ(Value(lite, "Admin"), "Off");
  EXPECT_EQ(Value(lite, "FirstOnly"), "One");
  // Stored after Load and still seen by the next read: the table says which features live in
  // printer data, while the value is fetched at the time of the call.
  SetPrinterData(kDriverSettingsSubKey, u"Admin", u"On");
  EXPECT_EQ(Value(lite, "Admin"), "On");
  // A secret as the store keeps it.
  SetPrinterData(kDriverSettingsSubKey, u"Pin", Utf8ToWide(ProtectSecureText("4711", true)));
  EXPECT_EQ(Value(lite, "Pin"), "4711");
  // A text that looks like a stored secret but was not made by ProtectSecureText. It must give no
  // value at all, neither the raw text nor the default.
  SetPrinterData(kDriverSettingsSubKey, u"Pin", u"KPDP1:bm90IGEgYmxvYg==");
  EXPECT_EQ(Value(lite, "Pin"), std::nullopt);
}

TEST_F(LiteTest, PublicFieldsAreReadAndWrittenInTheDevmode) {
  UseDescription(kValues);
  LiteDevmode dm(kValuesSize);
  dm.Devmode()->dmOrientation = DMORIENT_LANDSCAPE;
  CDMLiteAccess lite(admin_, description_.get(), dm.Devmode(), dm.Section(), nullptr);
  ASSERT_TRUE(lite.Load());
  // kValues has no Orientation or Copies feature, so these answers come from the public DEVMODE
  // fields and not from one of the tables.
  EXPECT_EQ(Value(lite, "Orientation"), "Landscape");
  EXPECT_EQ(lite.SetValue("Orientation", "Portrait"), S_OK);
  EXPECT_EQ(dm.Devmode()->dmOrientation, DMORIENT_PORTRAIT);
  // The number travels as the text "3" through SetValue to the public model, which writes
  // dmCopies; the section is not involved.
  EXPECT_EQ(lite.SetIntValue("Copies", 3), S_OK);
  EXPECT_EQ(dm.Devmode()->dmCopies, 3);
  int32_t n = 0;
  EXPECT_EQ(lite.GetIntValue("Copies", n), S_OK);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(lite.GetIntValue("Orientation", n), E_FAIL);  // not a number
  EXPECT_EQ(lite.GetIntValue("Small", n), E_FAIL);        // plug-in features are not read here
  EXPECT_EQ(lite.GetDevmode(), dm.Devmode());
  std::vector<std::string> options;
  EXPECT_EQ(lite.EnumOptions("Orientation", options), S_OK);
  EXPECT_EQ(options, (std::vector<std::string>{"Portrait", "Landscape"}));
  // EnumOptions appends, so the list has to be emptied before the next feature is asked.
  options.clear();
  EXPECT_EQ(lite.EnumOptions("Big", options), S_OK);
  // PosToo is listed although it shares *Value: 7 with Pos, and reading the value 7 answers Pos.
  EXPECT_EQ(options, (std::vector<std::string>{"Neg", "Pos", "PosToo"}));
  EXPECT_EQ(lite.EnumOptions("Nothing", options), E_FAIL);
}

// A plug-in feature of the core driver, mapped under both core drivers.
constexpr char kCore[] =
    "*Feature: DuplexMode\n{\n*OEMDataType: OEMDM_MUST\n*GPDKeywordMap: Duplex\n*PPDKeywordMap: Duplex\n"
    "*DefaultOption: Off\n"
    "*Option: Off\n{\n*GPDKeywordMap: NONE\n*PPDKeywordMap: None\n}\n"
    "*Option: Long\n{\n*GPDKeywordMap: VERTICAL\n*PPDKeywordMap: DuplexNoTumble\n}\n"
    "*Option: Short\n{\n*GPDKeywordMap: HORIZONTAL\n*PPDKeywordMap: DuplexTumble\n}\n"
    "*Option: Unmapped\n}\n"
    "*Feature: Media\n{\n*OEMDataType: OEMDM_MUST\n*GPDKeywordMap: PaperSize\n*Option: A4\n*Option: Letter\n}\n";

// Uses EXPECT_TRUE because the ASSERT macros can only be used in functions that return void; a
// parse error is reported with its text and the test goes on.
kphost::CoreTables Tables(const char* text) {
  kphost::CoreTables tables;
  std::string error;
  EXPECT_TRUE(kphost::ParseCoreTables(text, tables, error)) << error;
  return tables;
}

// Runs the same steps over either core helper. The caller must have installed kCore and set the
// core driver flag to suit the helper; longCore is the core option that the plug-in option Long
// maps to. The helper's table must lack the core option of Short, because the steps expect that
// write to be refused.
template <class Helper>
void ExerciseCoreFeature(CDeviceDescription_PlugIn* description, HANDLE printer, Helper& helper,
                         const char* longCore) {
  // The helper makes the DEVMODE, and this vector owns it for as long as the access object uses
  // it. No section is passed, so values can only go to the core driver or the public fields.
  std::vector<BYTE> dm = helper.MakeDevmode();
  auto* devmode = reinterpret_cast<DEVMODEW*>(dm.data());
  CDMLiteAccess lite(printer, description, devmode, nullptr, &helper);
  ASSERT_TRUE(lite.Load());
  for (const LiteFeatureEntry& e : lite.DevmodeTable()) EXPECT_NE(e.name, "DuplexMode");  // the core's
  std::string text;
  // The core option of the fresh DEVMODE is mapped back through the options' keyword maps, so the
  // plug-in's name Off is answered and not the core's NONE or None.
  EXPECT_EQ(lite.GetValue("DuplexMode", text), S_OK);
  EXPECT_EQ(text, "Off");
  EXPECT_EQ(lite.SetValue("DuplexMode", "Long"), S_OK);
  const char* option = nullptr;
  // Asks the helper directly for the core feature. Reading through the access object alone could
  // hide a wrong mapping that is the same in both directions.
  ASSERT_EQ(helper.GetOption(devmode, static_cast<DWORD>(dm.size()), "Duplex", &option), S_OK);
  EXPECT_STREQ(option, longCore);
  EXPECT_EQ(lite.GetValue("DuplexMode", text), S_OK);
  EXPECT_EQ(text, "Long");
  // A core option the core driver does not know; an option without a map.
  EXPECT_EQ(lite.SetValue("DuplexMode", "Short"), E_INVALIDARG);
  // Unmapped has no keyword map, so there is no pair to hand over and the answer is E_FAIL, unlike
  // the helper's own E_INVALIDARG for Short.
  EXPECT_EQ(lite.SetValue("DuplexMode", "Unmapped"), E_FAIL);
  // "1" is not an option of DuplexMode, and the feature is not in the DEVMODE table, so there is
  // no offset to fall back to.
  EXPECT_EQ(lite.SetIntValue("DuplexMode", 1), E_FAIL);
  // An access violation inside the core driver is contained.
  helper.RaiseAccessViolation(kphost::CoreCall::kGetOption);
  EXPECT_EQ(lite.GetValue("DuplexMode", text), E_FAIL);
  helper.RaiseAccessViolation(kphost::CoreCall::kGetOption, false);
}

TEST_F(LiteTest, CoreFeatureGoesThroughTheUnidrvHelper) {
  UseDescription(kCore);
  // HORIZONTAL is left out on purpose of the steps above: it is the option that the write of Short
  // must fail on.
  kphost::StandInCoreHelperUni helper(Tables("feature Duplex\noption NONE\noption VERTICAL\n"));
  ExerciseCoreFeature(description_.get(), admin_, helper, "VERTICAL");
}

TEST_F(LiteTest, CoreFeatureGoesThroughThePostScriptHelper) {
  // Has to be set before the feature is used, since it selects *PPDKeywordMap:. With the
  // *GPDKeywordMap: names, Long would become VERTICAL, which this helper's table does not know.
  PostScriptCoreFlag = kCorePostScript;
  UseDescription(kCore);
  kphost::StandInCoreHelperPS helper(Tables("feature Duplex\noption None\noption DuplexNoTumble\n"));
  ExerciseCoreFeature(description_.get(), admin_, helper, "DuplexNoTumble");
}

TEST_F(LiteTest, CoreFeatureWithoutHelperFails) {
  UseDescription(kCore);
  // A valid DEVMODE is given, so the missing helper is what makes the core feature fail.
  LiteDevmode dm(0);
  CDMLiteAccess lite(admin_, description_.get(), dm.Devmode(), nullptr, nullptr);
  ASSERT_TRUE(lite.Load());
  // A marker text, to show that a failed read leaves the caller's string alone.
  std::string text = "kept";
  EXPECT_EQ(lite.GetValue("DuplexMode", text), E_FAIL);
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(lite.SetValue("DuplexMode", "Long"), E_FAIL);
  std::vector<std::string> options;
  // Found through Media, whose *GPDKeywordMap: is PaperSize. This needs the description only, so
  // it works without a helper.
  EXPECT_EQ(lite.EnumOptions("PaperSize", options), S_OK);
  EXPECT_EQ(options, (std::vector<std::string>{"A4", "Letter"}));
}

TEST_F(LiteTest, EnumPaperSizeWithoutAMappedFeatureFails) {
  UseDescription(kValues);
  CDMLiteAccess lite(admin_, description_.get(), nullptr, nullptr, nullptr);
  ASSERT_TRUE(lite.Load());
  std::vector<std::string> options;
  EXPECT_EQ(lite.EnumOptions("PaperSize", options), E_FAIL);
  EXPECT_TRUE(options.empty());
}

// Orientation is fixed to Landscape, InputBin to Tray1 (*DdmMap: 0x0F),
// Staple (in the section) to On; Collate only has a customised default.
constexpr char kCustomized[] =
    "*Feature: Orientation\n{\n*OEMDataType: PUBDM\n*CustomizeFlag: NotChange\n*CustomizedDefault: Landscape\n"
    "*DefaultOption: Portrait\n*Option: Portrait\n*Option: Landscape\n}\n"
    "*Feature: InputBin\n{\n*OEMDataType: OEMDM_MUST\n*GPDKeywordMap: InputBin\n*CustomizeFlag: NotChange\n"
    "*CustomizedDefault: Tray1\n*DefaultOption: Auto\n"
    "*Option: Auto\n{\n*DdmMap: 7\n}\n*Option: Tray1\n{\n*DdmMap: 0x0F\n}\n}\n"
    "*Feature: Staple\n{\n*OEMDataType: OEMDM_MUST\n*DataType: BYTE\n*CustomizeFlag: NotChange\n"
    "*CustomizedDefault: On\n*Option: Off\n{\n*Value: 0\n}\n*Option: On\n{\n*Value: 1\n}\n}\n"
    "*Feature: Collate\n{\n*OEMDataType: PUBDM\n*CustomizeFlag: DefaultOption\n*CustomizedDefault: Off\n"
    "*Option: On\n*Option: Off\n}\n"
    "*Feature: Plain\n{\n*OEMDataType: PUBDM\n*Option: First\n*Option: Second\n}\n";

TEST_F(LiteTest, CustomizedDriverHoldsFixedFeaturesAtTheirDefault) {
  // The *PDCTID: record is the one difference from the description of the next test, and it makes
  // this driver a customised one.
  UseDescription(std::string("*PDCTID: \"CUST-1\"\n") + kCustomized);
  // Staple, a single BYTE, is the only feature here that lies in the section; InputBin is left to
  // the core driver by its keyword map.
  LiteDevmode dm(1);
  dm.Devmode()->dmOrientation = DMORIENT_PORTRAIT;
  // Orientation and paper source start at values other than their fixed defaults, so the reads
  // below can tell the customised default from the DEVMODE's content.
  dm.Devmode()->dmDefaultSource = 7;
  CDMLiteAccess lite(admin_, description_.get(), dm.Devmode(), dm.Section(), nullptr);
  ASSERT_TRUE(lite.Load());
  ASSERT_TRUE(lite.IsCustomizedDriver());

  const std::vector<BYTE> before = dm.bytes;
  EXPECT_EQ(lite.SetValue("Orientation", "Portrait"), S_FALSE);
  // InputBin is compared by number: "7" is Auto's *DdmMap:, while the fixed default Tray1 has
  // 0x0F, which is 15.
  EXPECT_EQ(lite.SetIntValue("InputBin", 7), S_FALSE);
  // A refusal has to end the call. Going on to the section fallback would write the byte in spite
  // of the fixed default.
  EXPECT_EQ(lite.SetIntValue("Staple", 0), S_FALSE);
  EXPECT_EQ(dm.bytes, before);
  // Reads answer the fixed value whatever the DEVMODE holds.
  EXPECT_EQ(Value(lite, "Orientation"), "Landscape");
  EXPECT_EQ(Value(lite, "Staple"), "On");
  int32_t bin = 0;
  EXPECT_EQ(lite.GetIntValue("InputBin", bin), S_OK);
  EXPECT_EQ(bin, 15);

  // Setting the fixed default itself is accepted and really written: until now the DEVMODE still
  // held Portrait, although reads answered Landscape.
  EXPECT_EQ(lite.SetValue("Orientation", "Landscape"), S_OK);
  EXPECT_EQ(dm.Devmode()->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(lite.SetIntValue("InputBin", 15), S_OK);  // the default's *DdmMap: in decimal
  EXPECT_EQ(dm.Devmode()->dmDefaultSource, 15);
  EXPECT_TRUE(lite.CheckChangeable("Collate", "On"));  // a customised default alone fixes nothing
  EXPECT_TRUE(lite.CheckChangeable("Plain", "Second"));
  EXPECT_FALSE(lite.CheckChangeable("Staple", "Off"));
  EXPECT_TRUE(lite.CheckChangeable("Staple", "On"));
}

TEST_F(LiteTest, DriverThatIsNotCustomizedChangesEverything) {
  UseDescription(kCustomized);
  LiteDevmode dm(1);
  dm.Devmode()->dmOrientation = DMORIENT_LANDSCAPE;
  CDMLiteAccess lite(admin_, description_.get(), dm.Devmode(), dm.Section(), nullptr);
  ASSERT_TRUE(lite.Load());
  EXPECT_FALSE(lite.IsCustomizedDriver());
  EXPECT_EQ(lite.SetValue("Orientation", "Portrait"), S_OK);
  EXPECT_EQ(dm.Devmode()->dmOrientation, DMORIENT_PORTRAIT);
  EXPECT_EQ(Value(lite, "Orientation"), "Portrait");
  // Without customisation the section byte counts again: it is 0, the *Value: of Off.
  EXPECT_EQ(Value(lite, "Staple"), "Off");
  EXPECT_EQ(lite.SetIntValue("Staple", 1), S_OK);
  EXPECT_EQ(dm.Data()[0], 1);
}

TEST_F(LiteTest, FeatureAttributes) {
  // In the two last fields nullopt stands for E_FAIL with nothing appended.
  struct Case {
    bool customized;
    const char* feature;
    const char* keyword;
    std::optional<std::string> raw;       // GetFeatureAttributeRaw
    std::optional<std::string> answered;  // GetFeatureAttribute
  };
  // The two answers differ in the first row only: on a customised driver GetFeatureAttribute puts
  // *CustomizedDefault: in place of *DefaultOption:, while the raw form still gives Portrait.
  const Case cases[] = {
      {true, "Orientation", "*DefaultOption:", "Portrait", "Landscape"},
      {false, "Orientation", "*DefaultOption:", "Portrait", "Portrait"},
      {true, "Plain", "*DefaultOption:", "First", "First"},  // no *DefaultOption: nor customised one
      {true, "Orientation", "*CustomizeFlag:", "NotChange", "NotChange"},
      {false, "Orientation", "*CustomizeFlag:", "None", "None"},
      {true, "Plain", "*CustomizeFlag:", "None", "None"},
      {true, "Missing", "*CustomizeFlag:", "None", "None"},
      {true, "InputBin", "*GPDKeywordMap:", "InputBin", "InputBin"},
      {true, "InputBin", "*PPDKeywordMap:", std::nullopt, std::nullopt},
      {true, "Collate", "*CustomizedDefault:", "Off", "Off"},
      {true, "Orientation", "*Option:", std::nullopt, std::nullopt},
      {true, "Missing", "*DefaultOption:", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    UseDescription(std::string(c.customized ? "*PDCTID: \"C\"\n" : "") + kCustomized);
    // Built anew for each row, because the object borrows the description that UseDescription
    // replaces and remembers whether the driver is customised.
    CDMLiteAccess lite(admin_, description_.get(), nullptr, nullptr, nullptr);
    ASSERT_TRUE(lite.Load());
    for (bool raw : {true, false}) {
      // The entry already in the list must survive, which shows that values are appended and that
      // a failure adds nothing.
      std::vector<std::string> values{"before"};
      const HRESULT hr = raw ? lite.GetFeatureAttributeRaw(c.feature, c.keyword, values)
                             : lite.GetFeatureAttribute(c.feature, c.keyword, values);
      const std::optional<std::string>& expected = raw ? c.raw : c.answered;
      if (expected) {
        EXPECT_EQ(hr, S_OK) << c.feature << " " << c.keyword << " raw " << raw;
        EXPECT_EQ(values, (std::vector<std::string>{"before", *expected})) << c.feature << " " << c.keyword;
      } else {
        EXPECT_EQ(hr, E_FAIL) << c.feature << " " << c.keyword << " raw " << raw;
        EXPECT_EQ(values, (std::vector<std::string>{"before"})) << c.feature << " " << c.keyword;
      }
    }
  }
}

TEST_F(LiteTest, OptionAndGlobalAttributes) {
  UseDescription(std::string("*PDCTID: \"CUST-1\"\n") + kCustomized);
  CDMLiteAccess lite(admin_, description_.get(), nullptr, nullptr, nullptr);
  ASSERT_TRUE(lite.Load());
  std::vector<std::string> values;
  EXPECT_EQ(lite.GetOptionAttribute("InputBin", "Tray1", "*DdmMap:", values), S_OK);
  EXPECT_EQ(values, (std::vector<std::string>{"0x0F"}));
  // Three different failures follow: a keyword that is not served for options, an option that does
  // not exist, and an option without the attribute asked for.
  EXPECT_EQ(lite.GetOptionAttribute("InputBin", "Tray1", "*Value:", values), E_FAIL);
  EXPECT_EQ(lite.GetOptionAttribute("InputBin", "Tray9", "*DdmMap:", values), E_FAIL);
  EXPECT_EQ(lite.GetOptionAttribute("Staple", "On", "*DdmMap:", values), E_FAIL);
  // Still the one entry of the successful call, so none of the three failures appended anything.
  EXPECT_EQ(values.size(), 1u);
  std::string global = "kept";
  EXPECT_EQ(lite.GetGlobalAttribute("*PDCTID:", global), S_OK);
  EXPECT_EQ(global, "CUST-1");
  // Set back to the marker, since the successful call replaced it; otherwise an unchanged value
  // could not be recognised after the failure.
  global = "kept";
  EXPECT_EQ(lite.GetGlobalAttribute("*CustomizedDriver:", global), E_FAIL);
  EXPECT_EQ(global, "kept");
}

}  // namespace
}  // namespace Kppf
