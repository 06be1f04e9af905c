/*
 * Checks reads and writes of print settings by numeric id, using a fixture that supplies a PDEV, a
 * replaceable settings model and a colour kind. A read is answered by a valid override row if
 * there is one, then by the model, then by the default table of the colour or mono model; rules on
 * colour mode can still turn the answer into zero or a failure. Tests store values in the model,
 * change the colour kind or the cache, and compare what the readers return. ZeroDdmValue and
 * GetDdmDefault are also called directly, without a PDEV, and the last test swaps in a real
 * framework manager.
 */
#include "render/entry/ddm_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compat/devmode.h"
#include "framework/ddm/ddm_adapter_registration.h"
#include "framework/ddm/device_model_mgr_ddm.h"
#include "render/entry/render_pdev.h"
#include "render/testing/ddm_pdev_fixture.h"

namespace {

using namespace render;
using namespace render::testing;

using DdmSettingsTest = DdmPdevTest;

// The public DEVMODE of a default model with the factory values of the
// colour model ("KP Valmora Color 1") or the mono one ("KP Valmora 3").
DEVMODEW DefaultModelDevmode(bool mono) {
  // The zero initialisation matters twice: the names are copied without a NUL and are ended by the
  // zeros behind them, and the fields not set here, such as dmICMMethod and dmMediaType, are
  // expected to read as 0.
  DEVMODEW dm{};
  const std::u16string name = mono ? u"KP Valmora 3" : u"KP Valmora Color 1";
  std::copy(name.begin(), name.end(), dm.dmDeviceName);
  dm.dmSpecVersion = 0x401;
  dm.dmDriverVersion = 0x5230;
  // The stored size is part of the expected image, so it is the literal 220 and not sizeof of the
  // structure.
  dm.dmSize = 220;
  dm.dmDriverExtra = 1384;
  dm.dmFields = 0x781FF13;
  dm.dmOrientation = 1;
  dm.dmPaperSize = 9;
  dm.dmPaperLength = 2970;
  dm.dmPaperWidth = 2100;
  dm.dmScale = 100;
  dm.dmCopies = 1;
  dm.dmDefaultSource = 15;
  dm.dmPrintQuality = mono ? 600 : 300;
  dm.dmYResolution = mono ? 600 : 300;
  dm.dmColor = mono ? 1 : 2;
  dm.dmDuplex = 1;
  dm.dmTTOption = 3;
  dm.dmCollate = 1;
  const std::u16string form = u"A4";
  std::copy(form.begin(), form.end(), dm.dmFormName);
  return dm;
}

// A read of `id` with the caller's type and size into a buffer of 0xAA
// bytes, so that a test sees how many bytes were written.
struct Read {
  WORD status;
  WORD type;
  WORD size;
  BYTE bytes[16];

  // Joins the bytes low byte first: 0x2C, 0x01 with a count of 2 gives 0x012C, which is 300. The
  // count may not exceed 8, since a larger shift would leave the 64-bit value.
  uint64_t Number(size_t count) const {
    uint64_t value = 0;
    for (size_t i = 0; i < count; ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return value;
  }
  // A text read leaves a pointer in the buffer, not characters. It is copied out with memcpy
  // because `bytes` starts after three WORDs, at offset 6, where a pointer is not aligned.
  const WCHAR* Text() const {
    const WCHAR* text = nullptr;
    std::memcpy(&text, bytes, sizeof text);
    return text;
  }
  // The bytes from `from` on were left alone.
  bool UntouchedFrom(size_t from) const {
    return std::all_of(bytes + from, bytes + sizeof bytes, [](BYTE b) { return b == 0xAA; });
  }
};

// Type and size go in as the caller's request and come back as what the access reported, so `Read`
// holds the results. Zero for both leaves the choice to the id itself.
Read ReadId(RenderPdev* pdev, WORD id, WORD type = 0, WORD size = 0) {
  Read read{};
  std::memset(read.bytes, 0xAA, sizeof read.bytes);
  read.type = type;
  read.size = size;
  read.status = GetDdmValue(id, pdev, &read.type, &read.size, read.bytes);
  return read;
}

// A null pointer becomes a visible marker, so a failed comparison tells a missing text from an
// empty one.
std::u16string TextOf(uintptr_t pointer) {
  const auto* text = reinterpret_cast<const WCHAR*>(pointer);
  return text != nullptr ? std::u16string(text) : u"<null>";
}

// ---- the default image ------------------------------------------------------

TEST_F(DdmSettingsTest, ResolutionComesFromTheDefaultModelTheColourKindSelects) {
  // Only kind 1 selects the mono defaults here; 2, 18 and also 0 give the colour model's 300 dpi.
  const struct {
    BYTE colorDeviceKind;
    int16_t dpi;
  } kCases[] = {{1, 600}, {2, 300}, {18, 300}, {0, 300}};
  for (const auto& c : kCases) {
    SetColorDeviceKind(c.colorDeviceKind);
    EXPECT_EQ(GetDdmShort(Pdev(), 20), c.dpi) << int{c.colorDeviceKind};
    EXPECT_EQ(GetDdmShort(Pdev(), 21), c.dpi) << int{c.colorDeviceKind};
    EXPECT_EQ(QueryDdmValue(Pdev(), 20, kDdmInt16, 2), static_cast<uintptr_t>(c.dpi));
  }
  EXPECT_GT(Model().ReadsOf(20), 0);  // the model was asked first
  // With the model gone, and later its owner too, the answer must still follow the colour kind,
  // which shows that the default tables need neither.
  DropModel();
  SetColorDeviceKind(1);
  EXPECT_EQ(GetDdmShort(Pdev(), 20), 600);
  DropOwner();
  SetColorDeviceKind(2);
  EXPECT_EQ(GetDdmShort(Pdev(), 20), 300);
}

// Takes each field's expected bytes from a DEVMODEW built independently of the default tables, at
// the offset the compiler gives. A wrong offset, width or value in a table therefore shows up as a
// mismatch for that id.
TEST_F(DdmSettingsTest, Ids1To25ReadTheDevmodeFieldsAtTheirOffsets) {
  const struct {
    WORD id;
    size_t offset;
    size_t size;
    bool text;
  } kFields[] = {
      {1, offsetof(DEVMODEW, dmDeviceName), 64, true},   {2, offsetof(DEVMODEW, dmSpecVersion), 2, false},
      {3, offsetof(DEVMODEW, dmDriverVersion), 2, false}, {4, offsetof(DEVMODEW, dmSize), 2, false},
      {5, offsetof(DEVMODEW, dmDriverExtra), 2, false},   {6, offsetof(DEVMODEW, dmFields), 4, false},
      {7, offsetof(DEVMODEW, dmOrientation), 2, false},   {8, offsetof(DEVMODEW, dmPaperSize), 2, false},
      {9, offsetof(DEVMODEW, dmPaperLength), 2, false},   {10, offsetof(DEVMODEW, dmPaperWidth), 2, false},
      {11, offsetof(DEVMODEW, dmScale), 2, false},        {12, offsetof(DEVMODEW, dmCopies), 2, false},
      {13, offsetof(DEVMODEW, dmDefaultSource), 2, false}, {15, offsetof(DEVMODEW, dmColor), 2, false},
      {16, offsetof(DEVMODEW, dmDuplex), 2, false},       {17, offsetof(DEVMODEW, dmTTOption), 2, false},
      {18, offsetof(DEVMODEW, dmCollate), 2, false},      {19, offsetof(DEVMODEW, dmFormName), 64, true},
      {20, offsetof(DEVMODEW, dmPrintQuality), 2, false}, {21, offsetof(DEVMODEW, dmYResolution), 2, false},
      {22, offsetof(DEVMODEW, dmICMMethod), 4, false},    {23, offsetof(DEVMODEW, dmICMIntent), 4, false},
      {24, offsetof(DEVMODEW, dmMediaType), 4, false},    {25, offsetof(DEVMODEW, dmDitherType), 4, false},
  };
  // Both images are checked, because name, resolution and colour differ between them while the
  // offsets are shared.
  for (const bool mono : {false, true}) {
    SetColorDeviceKind(mono ? 1 : 2);
    const DEVMODEW expected = DefaultModelDevmode(mono);
    const auto* bytes = reinterpret_cast<const BYTE*>(&expected);
    for (const auto& f : kFields) {
      const Read read = ReadId(Pdev(), f.id);
      ASSERT_EQ(read.status, kDdmOk) << f.id;
      if (f.text) {
        std::u16string want(reinterpret_cast<const WCHAR*>(bytes + f.offset));
        EXPECT_EQ(read.type, kDdmText) << f.id;
        EXPECT_EQ(std::u16string(read.Text()), want) << f.id;
        // The reported size of a text is in bytes and includes the NUL: "A4" gives (2 + 1) * 2 =
        // 6.
        EXPECT_EQ(read.size, (want.size() + 1) * 2) << f.id;
        continue;
      }
      uint64_t want = 0;
      // Same low-byte-first order as Read::Number, so both sides can be compared whatever the
      // field's width or sign.
      for (size_t i = 0; i < f.size; ++i) want |= static_cast<uint64_t>(bytes[f.offset + i]) << (8 * i);
      EXPECT_EQ(DdmTypeSize(read.type), f.size) << f.id;
      EXPECT_EQ(read.Number(f.size), want) << f.id << (mono ? " mono" : " colour");
      EXPECT_TRUE(read.UntouchedFrom(f.size)) << f.id;
      EXPECT_EQ(read.size, 0) << f.id;  // a number of the default image
    }
  }
}

// A wider read of a DEVMODE field is the field's value, not the field and
// its neighbour; id 14 (the 32-bit view of dmPrintQuality) has no default.
TEST_F(DdmSettingsTest, DefaultsAreReadAtTheirOwnWidth) {
  // Four raw bytes at dmPrintQuality would be 300 with dmColor 2 above it, 0x0002012C or 131372.
  // The default has to be taken at its 16 bits first and widened afterwards.
  EXPECT_EQ(GetDdmInt(Pdev(), 20), 300);  // dmColor 2 follows it
  EXPECT_EQ(GetDdmInt(Pdev(), 7), 1);     // dmPaperSize 9 follows it
  // The table has an item for 14 at the place of dmPrintQuality, so a plain table read would give
  // a nonzero number; the answer has to be 0.
  EXPECT_EQ(GetDdmInt(Pdev(), 14), 0);
  // The opposite case, a request narrower than the field: dmFields is stored as 13 FF 81 07, and
  // one byte of it is 0x13.
  const Read narrow = ReadId(Pdev(), 6, kDdmUInt8, 1);  // dmFields 0x781FF13
  EXPECT_EQ(narrow.Number(1), 0x13u);
  EXPECT_TRUE(narrow.UntouchedFrom(1));
  EXPECT_EQ(GetDdmFlags(Pdev()), 0x781FF13u);
}

// Follows a text through its three sources by removing one at a time: the model's "Letter", then
// the default "A4" once the model's texts are cleared, then the empty text for an id whose default
// has no characters.
TEST_F(DdmSettingsTest, TextsComeFromTheModelElseTheDefaultElseEmpty) {
  Model().texts[19] = u"Letter";
  EXPECT_EQ(TextOf(GetDdmValueTyped(Pdev(), 19, kDdmText)), u"Letter");
  Model().texts.clear();
  EXPECT_EQ(TextOf(GetDdmValueTyped(Pdev(), 19, kDdmText)), u"A4");
  SetColorDeviceKind(1);
  EXPECT_EQ(TextOf(QueryDdmValue(Pdev(), 1, kDdmText, 8)), u"KP Valmora 3");
  // A text id whose default is empty, and a number read as a text.
  const Read empty = ReadId(Pdev(), 259);
  ASSERT_EQ(empty.status, kDdmOk);
  EXPECT_EQ(std::u16string(empty.Text()), u"");
  // An empty text still counts its NUL, hence 2 bytes and not 0.
  EXPECT_EQ(empty.size, 2);
  // A number asked for as a text succeeds with a valid pointer to an empty text. The 300 stored
  // for id 20 must not come back as an address.
  const Read numberAsText = ReadId(Pdev(), 20, kDdmText, 8);
  ASSERT_EQ(numberAsText.status, kDdmOk);
  EXPECT_EQ(std::u16string(numberAsText.Text()), u"");
  // A pointer does not fit two bytes: refused, nothing written.
  const Read tooSmall = ReadId(Pdev(), 19, kDdmText, 2);
  EXPECT_EQ(tooSmall.status, kDdmFailed);
  EXPECT_TRUE(tooSmall.UntouchedFrom(0));
}

TEST_F(DdmSettingsTest, BitFlagIdsDefaultToTheirBit) {
  // Within a run each id owns bit (id - first) % 32. For 4103 in the run from 4097 that is bit 6,
  // so 64; 1312 in the run from 1281 is bit 31, which makes the int negative and explains the cast
  // below.
  EXPECT_EQ(GetDdmInt(Pdev(), 4103), 64);
  EXPECT_EQ(QueryDdmValue(Pdev(), 4103, kDdmInt32, 4), 64u);
  EXPECT_EQ(static_cast<uint32_t>(GetDdmInt(Pdev(), 1312)), 0x80000000u);
  // A stored zero is an answer like any other and hides the default bit; only an absent value lets
  // the default through.
  Model().values[4103] = 0;
  EXPECT_EQ(GetDdmInt(Pdev(), 4103), 0);
}

TEST_F(DdmSettingsTest, OutputColourModeDefaultsByModelAndReadsOneWithoutAnySource) {
  EXPECT_EQ(GetDdmInt(Pdev(), 270), 0);  // automatic colour on the colour model
  SetColorDeviceKind(1);
  EXPECT_EQ(GetDdmInt(Pdev(), 270), 1);
  Model().values[270] = 5;
  EXPECT_EQ(GetDdmInt(Pdev(), 270), 5);

  BYTE bytes[8];
  std::memset(bytes, 0xAA, sizeof bytes);
  // Id 270 has 1 as its zero value. Without a size it is written as 16 bits even for a byte type,
  // so the second byte becomes 0; with size 1 only the first byte changes.
  ASSERT_EQ(ZeroDdmValue(270, bytes, kDdmUInt8, 0), kDdmOk);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(bytes[2], 0xAA);
  std::memset(bytes, 0xAA, sizeof bytes);
  ASSERT_EQ(ZeroDdmValue(270, bytes, kDdmUInt8, 1), kDdmOk);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[1], 0xAA);
}

// A given size wins over the width of the type: kDdmInt32 with size 2 writes two bytes. Ids 29244
// and 29245 answer 10000 instead of 0, and 29245 even accepts kDdmZero64, which fails for 600.
// Texts and types 0 and 11 are refused.
TEST(DdmZeroValueTest, EachTypeHasItsZeroOfItsWidth) {
  const struct {
    WORD id;
    WORD type;
    WORD size;
    WORD status;
    size_t written;
    uint64_t value;
  } kCases[] = {
      {600, kDdmInt32, 0, kDdmOk, 4, 0},      {600, kDdmValue32, 0, kDdmOk, 4, 0},
      {600, kDdmFlags32, 0, kDdmOk, 4, 0},    {600, 7, 0, kDdmOk, 4, 0},
      {600, kDdmValue32b, 0, kDdmOk, 4, 0},   {600, kDdmInt16, 0, kDdmOk, 2, 0},
      {600, kDdmUInt16, 0, kDdmOk, 2, 0},     {600, kDdmUInt8, 0, kDdmOk, 1, 0},
      {600, kDdmInt32, 2, kDdmOk, 2, 0},      {600, kDdmText, 8, kDdmFailed, 0, 0},
      {600, kDdmZero64, 8, kDdmFailed, 0, 0}, {600, 0, 4, kDdmFailed, 0, 0},
      {600, 11, 4, kDdmFailed, 0, 0},         {29244, kDdmInt32, 0, kDdmOk, 4, 10000},
      {29245, kDdmInt16, 2, kDdmOk, 2, 10000}, {29245, kDdmZero64, 0, kDdmOk, 4, 10000},
      {270, kDdmInt32, 4, kDdmOk, 4, 1},      {270, kDdmText, 8, kDdmFailed, 0, 0},
  };
  for (const auto& c : kCases) {
    // Twelve bytes are more than the widest write of four, so an overrun lands in bytes that are
    // checked.
    BYTE bytes[12];
    std::memset(bytes, 0xAA, sizeof bytes);
    EXPECT_EQ(ZeroDdmValue(c.id, bytes, c.type, c.size), c.status) << c.id << " type " << c.type;
    uint64_t value = 0;
    // For refused cases `written` is 0, so the value stays 0 and the loop after it checks the
    // whole buffer for untouched bytes.
    for (size_t i = 0; i < c.written; ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    EXPECT_EQ(value, c.value) << c.id << " type " << c.type;
    for (size_t i = c.written; i < sizeof bytes; ++i) EXPECT_EQ(bytes[i], 0xAA) << c.id << " type " << c.type;
  }
  EXPECT_EQ(ZeroDdmValue(600, nullptr, kDdmInt32, 4), kDdmFailed);
}

TEST(DdmDefaultTest, Id311HasADefaultOnlyWhenTheValueAfterItAgrees) {
  // Two 32-bit numbers, low byte first, both 5. Changing table[4] alters only the second one, the
  // neighbour that 311 is compared with.
  alignas(8) BYTE table[8] = {5, 0, 0, 0, 5, 0, 0, 0};
  DdmDefaultInfo item{kDdmKindDevmode, kDdmValue32, 4, 0, 0, table, sizeof table};
  int32_t value = -1;
  ASSERT_EQ(GetDdmDefault(311, item, kDdmValue32, 4, &value, nullptr), kDdmOk);
  EXPECT_EQ(value, 5);
  table[4] = 6;
  EXPECT_EQ(GetDdmDefault(311, item, kDdmValue32, 4, &value, nullptr), kDdmFailed);
  // Any other id does not look past its own value.
  EXPECT_EQ(GetDdmDefault(312, item, kDdmValue32, 4, &value, nullptr), kDdmOk);
  // Nor does 311 at the end of a table.
  item.available = 4;
  // The neighbour agrees again, so the refusal can only come from the shorter table: with 4 bytes
  // available, bytes 4 to 7 may not be read.
  table[4] = 5;
  EXPECT_EQ(GetDdmDefault(311, item, kDdmValue32, 4, &value, nullptr), kDdmFailed);
}

TEST(DdmDefaultTest, ATextDefaultEndsWithinItsLimit) {
  // Three UTF-16 units and a NUL take exactly the 8 bytes of the first limit. A limit of 6 ends
  // right after 'c' and leaves the NUL in bytes 6 and 7 outside.
  alignas(8) BYTE table[8] = {'a', 0, 'b', 0, 'c', 0, 0, 0};
  DdmDefaultInfo item{kDdmKindCommon, kDdmText, sizeof(const WCHAR*), 8, 0, table, sizeof table};
  const WCHAR* text = nullptr;
  WORD bytes = 0;
  ASSERT_EQ(GetDdmDefault(1806, item, kDdmText, sizeof text, &text, &bytes), kDdmOk);
  EXPECT_EQ(std::u16string(text), u"abc");
  EXPECT_EQ(bytes, 8);
  // Without a NUL inside the limit the text has no default.
  item.lengthLimit = 6;
  EXPECT_EQ(GetDdmDefault(1806, item, kDdmText, sizeof text, &text, &bytes), kDdmFailed);
}

// ---- derived ids -------------------------------------------------------------

TEST_F(DdmSettingsTest, Id346ReadsZeroUnlessTheResolutionIs600) {
  // The stored value passes only at exactly 600 dpi; 1200 gives 0 just as 300 does. Resolution is
  // itself read by id, so the model's value for 20 decides.
  const struct {
    int32_t dpi;
    int32_t stored;
    uintptr_t expected;
  } kCases[] = {{300, 5, 0}, {600, 5, 5}, {1200, 5, 0}, {600, 11, 11}};
  for (const auto& c : kCases) {
    Model().values[20] = c.dpi;
    Model().values[346] = c.stored;
    EXPECT_EQ(GetDdmValueTyped(Pdev(), 346, kDdmUInt8), c.expected) << c.dpi;
    EXPECT_EQ(QueryDdmValue(Pdev(), 346, kDdmUInt8, 1), c.expected) << c.dpi;
  }
}

TEST_F(DdmSettingsTest, Id8205IsFixedForStoredJobs) {
  // Only the value 1 in 336 triggers the fixed answer 0x1010802; 0 and 2 let the stored protocol
  // through.
  const struct {
    int32_t storedJob;
    int32_t protocol;
    uintptr_t expected;
  } kCases[] = {{1, 0x02010000, 0x1010802}, {0, 0x02010000, 0x02010000}, {2, 0x02000000, 0x02000000}};
  for (const auto& c : kCases) {
    Model().values[336] = c.storedJob;
    Model().values[8205] = c.protocol;
    EXPECT_EQ(QueryDdmValue(Pdev(), 8205, kDdmValue32, 4), c.expected) << c.storedJob;
    EXPECT_EQ(static_cast<uint32_t>(GetDdmInt(Pdev(), 8205)), c.expected) << c.storedJob;
  }
  // Clearing also removes 336, whose default is 0, so the fixed answer does not apply and the
  // default of 8205 is seen.
  Model().values.clear();
  EXPECT_EQ(QueryDdmValue(Pdev(), 8205, kDdmValue32, 4), 0x02000000u);  // the default: protocol 2.0
}

// ---- applicability -----------------------------------------------------------

TEST_F(DdmSettingsTest, ColourModeRulesDecideWhichIdsApply) {
  // In these cases the adjust-mode ids, such as 273, 1303 and 1832, apply for 293 = 2 or 4. Ids
  // such as 278 and 291 also need a colour mode other than 1; 392, 400 and 1317 need only that.
  // Ids 454, 1308, 1311 and 1318 need mode 1 exactly, so 3 fails, and 1307 needs quality 8. Ids
  // 401 and 1309 lie just outside the rule ranges and always apply.
  const struct {
    WORD id;
    int32_t colorMode;   // DDM 270
    int32_t adjustMode;  // DDM 293
    int32_t quality;     // DDM 271
    bool applies;
  } kCases[] = {
      {273, 0, 2, 0, true},   {273, 0, 3, 0, false},  {277, 1, 4, 0, true},   {1303, 1, 2, 0, true},
      {1304, 0, 1, 0, false}, {1832, 0, 4, 0, true},  {1833, 0, 5, 0, false}, {278, 0, 2, 0, true},
      {281, 1, 2, 0, false},  {279, 0, 1, 0, false},  {291, 2, 4, 0, true},   {291, 1, 4, 0, false},
      {282, 1, 4, 0, true},   {288, 1, 0, 0, false},  {392, 0, 0, 0, true},   {400, 1, 0, 0, false},
      {1317, 2, 0, 0, true},  {1317, 1, 0, 0, false}, {454, 1, 0, 0, true},   {454, 0, 0, 0, false},
      {1308, 1, 0, 0, true},  {1311, 0, 0, 0, false}, {1318, 1, 0, 0, true},  {1318, 3, 0, 0, false},
      {1307, 1, 0, 8, true},  {1307, 1, 0, 1, false}, {401, 1, 0, 0, true},   {1309, 0, 0, 0, true},
      {20, 1, 1, 1, true},
  };
  for (const auto& c : kCases) {
    // All three deciding values are set for every case, so nothing carries over from the case
    // before.
    Model().values[270] = c.colorMode;
    Model().values[293] = c.adjustMode;
    Model().values[271] = c.quality;
    EXPECT_EQ(CheckDdmApplicable(Pdev(), c.id), c.applies) << c.id << " " << c.colorMode << "/" << c.adjustMode;
    EXPECT_EQ(CheckDdmApplicableThreeWay(Pdev(), c.id),
              c.applies ? DdmApplicability::kApplicable : DdmApplicability::kNotApplicable)
        << c.id;
  }
  // Without a PDEV the deciding id cannot be read.
  EXPECT_EQ(CheckDdmApplicableThreeWay(nullptr, 273), DdmApplicability::kReadFailed);
  // The two-way check has no room for a failed read and reports it as not applicable. Id 20 has no
  // rule, needs no read and so applies even without a PDEV.
  EXPECT_FALSE(CheckDdmApplicable(nullptr, 273));
  EXPECT_EQ(CheckDdmApplicableThreeWay(nullptr, 20), DdmApplicability::kApplicable);
}

// An id outside its colour mode still reads successfully, but as zero in place of the stored 1.
// The same stored value shows again once 270 becomes 1, so the model's data is not altered.
TEST_F(DdmSettingsTest, MonochromeIdsAreZeroedInColourJobs) {
  Model().values[1308] = 1;
  Model().values[270] = 0;
  const Read colour = ReadId(Pdev(), 1308);
  ASSERT_EQ(colour.status, kDdmOk);
  EXPECT_EQ(colour.Number(4), 0u);
  EXPECT_EQ(GetDdmInt(Pdev(), 1308), 0);
  EXPECT_EQ(QueryDdmValue(Pdev(), 1308, kDdmInt32, 4), 0u);
  Model().values[270] = 1;
  EXPECT_EQ(GetDdmInt(Pdev(), 1308), 1);
  EXPECT_EQ(QueryDdmValue(Pdev(), 1308, kDdmInt32, 4), 1u);
  // Erased rather than set to 0, because a stored 0 would answer and hide the default. The bit is
  // 1308 - 1281 = 27.
  Model().values.erase(1308);
  EXPECT_EQ(GetDdmInt(Pdev(), 1308), 1 << 27);  // its bit in the flag word of 1281
}

// A text outside its colour mode has no zero: the read fails, and the
// query answers the null fallback rather than a value no caller may take
// for a pointer.
TEST_F(DdmSettingsTest, AProfileNameOutsideItsModeQueriesAsNull) {
  Model().texts[1832] = u"monitor.icc";
  Model().values[293] = 2;
  EXPECT_EQ(TextOf(QueryDdmValue(Pdev(), 1832, kDdmText, 8)), u"monitor.icc");
  // The model still holds the name here, so the failures below come from the mode rule and not
  // from a missing text.
  Model().values[293] = 1;
  EXPECT_EQ(ReadId(Pdev(), 1832).status, kDdmFailed);
  EXPECT_EQ(QueryDdmValue(Pdev(), 1832, kDdmText, 8), 0u);
  EXPECT_EQ(GetDdmValueTyped(Pdev(), 1832, kDdmText), 0u);
}

// ---- ids in no table -----------------------------------------------------------

TEST_F(DdmSettingsTest, AnIdInNoTableReadsAsA16BitValue) {
  // 30000 lies above the highest range of the tables, which ends at 8215, so no item supplies a
  // type and 16 bits are assumed.
  EXPECT_EQ(QueryDdmValue(Pdev(), 30000, 0, 0), 0u);
  const Read none = ReadId(Pdev(), 30000);
  ASSERT_EQ(none.status, kDdmOk);
  EXPECT_EQ(none.type, kDdmUInt16);
  EXPECT_EQ(none.Number(2), 0u);
  EXPECT_TRUE(none.UntouchedFrom(2));
  Model().values[30000] = 0x12345;
  // Without a type only the low 16 bits of 0x12345 are kept; asking for 32 bits returns the whole
  // value.
  EXPECT_EQ(QueryDdmValue(Pdev(), 30000, 0, 0), 0x2345u);
  EXPECT_EQ(QueryDdmValue(Pdev(), 30000, kDdmInt32, 4), 0x12345u);
  // Nothing reads without a PDEV.
  EXPECT_EQ(QueryDdmValue(nullptr, 30000, 0, 0), kDdmNoValue);
  EXPECT_EQ(GetDdmInt(nullptr, 20), 0);
}

TEST_F(DdmSettingsTest, TypedReadersReadTheirWidthOnly) {
  // The high half is filled so that a reader taking too many bits is noticed: 16 bits give 3, and
  // so do 8.
  Model().values[12] = 0x7FFF0003;
  EXPECT_EQ(GetDdmInt(Pdev(), 12), 0x7FFF0003);
  EXPECT_EQ(GetDdmShort(Pdev(), 12), 3);
  EXPECT_EQ(GetDdmValueTyped(Pdev(), 12, kDdmUInt8), 3u);
  Model().values[12] = -2;
  EXPECT_EQ(GetDdmShort(Pdev(), 12), -2);
  // The stored -2 is 0xFFFFFFFE; its low 16 bits are -2 as a signed short and 0xFFFE as a WORD.
  EXPECT_EQ(GetDdmWord(Pdev(), 12), 0xFFFE);
  const int before = Model().ReadsOf(12);
  // These types are turned away before the model is asked, which the unchanged read count proves.
  // Type 7 is among them although ZeroDdmValue accepts it.
  for (WORD type : {0, 7, 9, 10, 11}) EXPECT_EQ(GetDdmValueTyped(Pdev(), 12, type), 0u) << type;
  EXPECT_EQ(Model().ReadsOf(12), before);
}

// ---- writes ------------------------------------------------------------------

TEST_F(DdmSettingsTest, WritesGoToTheModel) {
  const int32_t three = 3;
  EXPECT_EQ(SetDdmValue(12, Pdev(), &three), kDdmOk);
  EXPECT_EQ(GetDdmShort(Pdev(), 12), 3);
  // A refusal by the model must reach the caller as a failure, not be swallowed.
  Model().refused.insert(295);
  EXPECT_EQ(SetDdmValue(295, Pdev(), &three), kDdmFailed);
  // Texts and ids in no table are not written.
  EXPECT_EQ(SetDdmValue(259, Pdev(), &three), kDdmOk);
  EXPECT_EQ(SetDdmValue(30000, Pdev(), &three), kDdmFailed);
  EXPECT_EQ(SetDdmValue(12, Pdev(), nullptr), kDdmFailed);
  // Lists the attempts that reached the model: 295 is included although it was refused. The text
  // id 259 reports success without a write, while 30000 and the null value fail before the model
  // is called.
  const std::vector<std::pair<WORD, int32_t>> expected = {{12, 3}, {295, 3}};
  EXPECT_EQ(Model().writes, expected);
  DropModel();
  // Unlike a read, a write has no default table to fall back on, so it fails without a model.
  EXPECT_EQ(SetDdmValue(12, Pdev(), &three), kDdmFailed);
}

// ---- the override cache --------------------------------------------------------

TEST_F(DdmSettingsTest, ACachedRowAnswersByTheCallersSize) {
  // Resetting without caching fills the rows with their ids and types but leaves them invalid,
  // which gives the test a row for 20 to validate by hand.
  ResetDdmOverrides(Pdev(), false);
  DdmOverrideRow* row = nullptr;
  // Bound by reference because `row` has to point into the PDEV's own cache; a copy would leave
  // the reads below unaffected.
  for (DdmOverrideRow& r : Pdev()->DdmOverrides.rows) {
    if (r.id == 20) row = &r;
  }
  ASSERT_NE(row, nullptr);
  row->valid = 1;
  row->value = 0x12345678;
  // A different value in the model makes it visible which source answered; the read count of 0
  // further down confirms the model was not consulted.
  Model().values[20] = 1200;
  for (WORD size = 1; size <= 4; ++size) {
    const Read read = ReadId(Pdev(), 20, kDdmInt16, size);
    ASSERT_EQ(read.status, kDdmOk);
    // With a size given, the row reports kDdmUInt16 whatever the width, even though kDdmInt16 was
    // asked for. The value is cut to the size: 0x78, 0x5678, 0x345678, then all of 0x12345678.
    EXPECT_EQ(read.type, kDdmUInt16) << size;
    EXPECT_EQ(read.size, size);
    EXPECT_EQ(read.Number(size), 0x12345678ull & ((1ull << (8 * size)) - 1)) << size;
    EXPECT_TRUE(read.UntouchedFrom(size)) << size;
  }
  // Without a size: the row's own type and width.
  const Read own = ReadId(Pdev(), 20);
  EXPECT_EQ(own.type, kDdmInt16);
  EXPECT_EQ(own.size, 2);
  EXPECT_EQ(own.Number(2), 0x5678u);
  EXPECT_TRUE(own.UntouchedFrom(2));
  EXPECT_EQ(Model().ReadsOf(20), 0);
  // A text read is no number: the cached value is never handed out as a
  // pointer.
  EXPECT_EQ(TextOf(GetDdmValueTyped(Pdev(), 20, kDdmText)), u"");
}

TEST_F(DdmSettingsTest, ResettingTheCacheWithCachingKeepsTheValuesUntilTheNextReset) {
  // The values have to be in the model before the reset, since that is when the cache takes its
  // copy.
  Model().values[20] = 1200;
  Model().values[455] = 2;
  Model().values[12] = 4;
  // A flag unrelated to the cache is set beforehand, to show that both resets change only the
  // cache's own bit.
  Pdev()->PdevFlags = kPdevPageOpen;
  ResetDdmOverrides(Pdev(), true);
  EXPECT_EQ(Pdev()->PdevFlags, kPdevPageOpen | kPdevOverridesCached);
  const auto seeds = GetDdmOverrideTemplate();
  // Stops before the last seed, which has id 0 and ends the list; its row must stay an end mark
  // and not become valid.
  for (size_t i = 0; i + 1 < seeds.size(); ++i) {
    const DdmOverrideRow& row = Pdev()->DdmOverrides.rows[i];
    EXPECT_EQ(row.id, static_cast<int16_t>(seeds[i].id));
    EXPECT_EQ(row.type, static_cast<int16_t>(seeds[i].type));
    EXPECT_EQ(row.valid, 1) << row.id;
  }
  EXPECT_EQ(Pdev()->DdmOverrides.rows[kDdmOverrideRows - 1].id, 0);

  const int reads = Model().ReadsOf(20);
  // Changes the model behind the cache: ids with a row, 20 and 455, must keep the old values,
  // while 12 has no row and shows the new one.
  Model().values[20] = 300;
  Model().values[455] = 1;
  Model().values[12] = 5;
  EXPECT_EQ(GetDdmShort(Pdev(), 20), 1200);
  EXPECT_EQ(GetDdmValueTyped(Pdev(), 455, kDdmUInt8), 2u);
  EXPECT_EQ(GetDdmValueTyped(Pdev(), 346, kDdmUInt8), 0u);  // derived at 1200 dpi when cached
  // 1335 is 54 places into the run from 1281, so it falls in the second flag word at bit 54 - 32 =
  // 22.
  EXPECT_EQ(GetDdmInt(Pdev(), 1335), 1 << 22);              // its default bit
  EXPECT_EQ(GetDdmShort(Pdev(), 12), 5);                    // not a cached id
  EXPECT_EQ(Model().ReadsOf(20), reads);

  // A reset without caching drops the copies, clears the cached flag and restores the seed values,
  // after which the model's changed values are seen.
  ResetDdmOverrides(Pdev(), false);
  EXPECT_EQ(Pdev()->PdevFlags, kPdevPageOpen);
  for (size_t i = 0; i < seeds.size(); ++i) {
    const DdmOverrideRow& row = Pdev()->DdmOverrides.rows[i];
    EXPECT_EQ(row.valid, 0);
    EXPECT_EQ(row.id, static_cast<int16_t>(seeds[i].id));
    EXPECT_EQ(row.value, seeds[i].value);
  }
  EXPECT_EQ(GetDdmShort(Pdev(), 20), 300);
  EXPECT_EQ(GetDdmValueTyped(Pdev(), 455, kDdmUInt8), 1u);
}

// ---- a real settings-by-id manager ------------------------------------------------

TEST_F(DdmSettingsTest, TheFrameworksDevmodeAdaptersAnswerBeforeTheDefaults) {
  // The manager works on this structure itself: the write of 20 below changes dm.dmPrintQuality.
  // It therefore has to stay alive for all reads and writes of the test.
  DEVMODEW dm{};
  dm.dmSize = sizeof dm;
  // Only three bits are set, so the flags read below can be told from the default 0x781FF13.
  dm.dmFields = DM_PRINTQUALITY | DM_YRESOLUTION | DM_FORMNAME;
  dm.dmPrintQuality = 1200;
  dm.dmYResolution = 1200;
  const std::u16string form = u"Letter";
  std::copy(form.begin(), form.end(), dm.dmFormName);
  auto model = std::make_unique<Kppf::CDeviceModelMgrDdm>([](Kppf::CDeviceModelMgrDdm& manager) {
    manager.AddAdapter(Kppf::CreateDdmAdpt_ResolutionPQYR(&manager, 0, 2));
    manager.AddAdapter(Kppf::CreateDdmAdpt_DMFields(&manager, 1, 4));
    manager.AddAdapter(Kppf::CreateDdmAdpt_FormName(&manager, 2, 64));
  });
  model->SetPublicDevmode(&dm);
  model->RegisterAdapters();
  // Ownership passes to the fixture here, so `model` is empty afterwards and must not be used
  // again.
  UseModel(std::move(model));

  EXPECT_EQ(GetDdmShort(Pdev(), 20), 1200);
  EXPECT_EQ(GetDdmShort(Pdev(), 21), 1200);
  EXPECT_EQ(GetDdmFlags(Pdev()), DM_PRINTQUALITY | DM_YRESOLUTION | DM_FORMNAME);
  EXPECT_EQ(TextOf(GetDdmValueTyped(Pdev(), 19, kDdmText)), u"Letter");
  EXPECT_EQ(GetDdmShort(Pdev(), 12), 1);  // no adapter: the default's copies
  const int32_t value = 600;
  EXPECT_EQ(SetDdmValue(20, Pdev(), &value), kDdmOk);
  EXPECT_EQ(dm.dmPrintQuality, 600);
  // Id 12 was readable above through its default, but a write needs an adapter that takes it, and
  // none is registered.
  EXPECT_EQ(SetDdmValue(12, Pdev(), &value), kDdmFailed);
}

}  // namespace
