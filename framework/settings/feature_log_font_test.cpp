/*
 * Checks that an unset watermark font is replaced by the default font on each route in and out:
 * text, pairs, devmode and binary. Expected fonts are built and turned into hexadecimal here,
 * independently of the feature, and compared with what it returns or stores. Raw reads and writes
 * bypass the replacement, so a test can plant an unset value or see what was really stored.
 */
#include "framework/settings/feature_log_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/platform/resource_handler.h"
#include "framework/settings/device_model_plugin.h"
#include "framework/settings/printer_driver_settings.h"
#include "framework/testing/plugin_feature_fixture.h"

namespace Kppf {
namespace {

using testing::kResources;
using testing::PlugInFeatureTest;
using testing::Stored;

// ---- wmLogfont

// The text form of a stored LOGFONT: 184 lower-case hexadecimal digits.
std::string Hex(const LOGFONTW& font) {
  static const char kDigits[] = "0123456789abcdef";
  const auto* bytes = reinterpret_cast<const BYTE*>(&font);
  std::string text;
  for (size_t i = 0; i < sizeof font; ++i) {
    // High half first, so the byte 0x48 becomes "48".
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

// Starts the settings with one font feature whose stored option is "0", that is, unset. The
// strings are set after the start, which works because the default is not built before it is first
// asked for.
class LogFontTest : public PlugInFeatureTest {
 protected:
  void StartFont(const std::string& strings = "21090 \"128\"\n50109 \"Kp Gothic\"\n") {
    Start(std::string(kResources) + Stored("wmLogfont", {"0"}, "*DataType: STR(200)\n"));
    ASSERT_NE(dynamic_cast<CFeature_LogFont*>(Feature("wmLogfont")), nullptr);
    UseStrings(strings);
  }
  CFeature_LogFont* Font() { return dynamic_cast<CFeature_LogFont*>(Feature("wmLogfont")); }
  // The expected default for a character set and a face name.
  static LOGFONTW Expected(BYTE charSet, const std::u16string& face) {
    LOGFONTW font;
    std::memset(&font, 0, sizeof font);
    font.lfHeight = 72;
    font.lfWeight = 400;
    font.lfCharSet = charSet;
    font.lfQuality = 2;
    // Stops at 31 units like the code under test, leaving the last unit of the field as the
    // terminator.
    for (size_t i = 0; i < face.size() && i < 31; ++i) font.lfFaceName[i] = face[i];
    return font;
  }
};

// Each row starts anew, since a feature builds its default only once. Missing strings must still
// give a usable font with character set 0 and an empty name, and a name of 36 letters is cut to
// 31.
TEST_F(LogFontTest, DefaultIsMadeFromTheResourceStrings) {
  struct Case {
    const char* name;
    std::string strings;
    BYTE charSet;
    std::u16string face;
  } cases[] = {
      {"Japanese", "21090 \"128\"\n50109 \"Kp Gothic\"\n", 128, u"Kp Gothic"},
      {"Western", "21090 \"0\"\n50109 \"Arial\"\n", 0, u"Arial"},
      {"missing strings", "1 \"unused\"\n", 0, u""},
      {"long face name", "21090 \"1\"\n50109 \"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij\"\n", 1,
       u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartFont(c.strings);
    const LOGFONTW expected = Expected(c.charSet, c.face);
    const Attribute a = Default("wmLogfont");
    EXPECT_EQ(a.hr, S_OK);
    EXPECT_EQ(a.type, static_cast<DWORD>(kADT_BINARY));
    ASSERT_EQ(a.bytes.size(), 92u);
    EXPECT_EQ(std::memcmp(a.bytes.data(), &expected, 92), 0);
    // The face name starts at byte 28, after five LONGs and eight single bytes; its unit 31, the
    // last, is at byte 90.
    EXPECT_EQ(a.bytes[28 + 2 * 31], 0);  // the face name ends inside its field
    EXPECT_STREQ(Font()->DefaultText(), Hex(expected).c_str());
  }
}

TEST_F(LogFontTest, TextFormOfTheDefault) {
  StartFont();
  const std::string text = Font()->DefaultText();
  ASSERT_EQ(text.size(), 184u);
  // Little-endian: 72 is 0x48, so its byte comes first.
  EXPECT_EQ(text.substr(0, 8), "48000000");    // height 72
  // The weight is the fifth LONG, at byte 16 and so at digit 32; 400 is 0x190, stored as 90 01.
  EXPECT_EQ(text.substr(32, 8), "90010000");   // weight 400
  // Bytes 20 to 27, one per field: 128 is 0x80 in the fourth and the quality 2 is in the seventh.
  EXPECT_EQ(text.substr(40, 16), "0000008000000200");  // flags, character set 128, quality 2
  EXPECT_EQ(text.substr(56, 8), "4b007000");   // "Kp" in UTF-16LE
  EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos);
}

// Goes through both reading routes for each stored text. "00a0" and "10" show that a single digit
// other than zero is enough to keep a value as it is.
TEST_F(LogFontTest, UnsetTextsReadAsTheDefault) {
  StartFont();
  LOGFONTW real = Expected(0, u"Real");
  real.lfHeight = 30;
  const std::string realText = Hex(real);
  struct Case {
    std::string stored;
    bool unset;
  } cases[] = {
      {"", true}, {"0", true}, {std::string(184, '0'), true}, {realText, false}, {"00a0", false}, {"10", false},
  };
  for (const Case& c : cases) {
    SetRaw("wmLogfont", c.stored.c_str());
    const std::string expected = c.unset ? Font()->DefaultText() : c.stored;
    EXPECT_EQ(Current("wmLogfont"), expected) << "'" << c.stored << "'";
    const char* option = nullptr;
    ASSERT_EQ(Feature("wmLogfont")->GetOptionFromDevmode(nullptr, 0, &option), S_OK);
    EXPECT_STREQ(option, expected.c_str()) << "'" << c.stored << "'";
  }
}

TEST_F(LogFontTest, UnsetTextsAreWrittenAsTheDefault) {
  StartFont();
  const std::string realText = Hex(Expected(0, u"Real"));
  struct Case {
    std::string written;
    bool unset;
  } cases[] = {{"", true}, {std::string(184, '0'), true}, {realText, false}, {"01", false}};
  for (const Case& c : cases) {
    const std::string expected = c.unset ? Font()->DefaultText() : c.written;
    // "ff" is planted before each write so that a write that did nothing would be noticed.
    SetRaw("wmLogfont", "ff");
    Set("wmLogfont", c.written.c_str());
    EXPECT_EQ(Raw("wmLogfont"), expected) << "'" << c.written << "'";
    SetRaw("wmLogfont", "ff");
    const PRINT_FEATURE_OPTION pairs[] = {{"wmLogfont", c.written.c_str()}};
    DWORD written = 0, result = 0;
    EXPECT_EQ(Feature("wmLogfont")->SetOptions(nullptr, 0, FALSE, pairs, 1, &written, &result), S_OK);
    EXPECT_EQ(Raw("wmLogfont"), expected) << "'" << c.written << "'";
    // The caller's pair is not changed.
    EXPECT_EQ(pairs[0].pszOption, c.written.c_str());
  }
}

TEST_F(LogFontTest, BinaryValuesStandForTheDefaultWhenAllZero) {
  StartFont();
  const std::string defaultText = Font()->DefaultText();
  // A short zero value keeps its length: 10 bytes store the first 20 digits of the default. With
  // 93 bytes the value is longer than a font and its zeros are stored unchanged, as 186 digits.
  struct Case {
    const char* name;
    std::vector<BYTE> data;
    std::string stored;
  } cases[] = {
      {"a whole zero font", std::vector<BYTE>(92, 0), defaultText},
      {"a short zero value keeps its size", std::vector<BYTE>(10, 0), defaultText.substr(0, 20)},
      {"longer than a font", std::vector<BYTE>(93, 0), std::string(186, '0')},
      {"not zero", {0, 0, 1}, "000001"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(manager_->SetBinaryValue("wmLogfont", c.data.data(), static_cast<DWORD>(c.data.size())), S_OK)
        << c.name;
    EXPECT_EQ(Raw("wmLogfont"), c.stored) << c.name;
  }

  const LOGFONTW& font = Font()->DefaultLogFont();
  const auto* defaultBytes = reinterpret_cast<const BYTE*>(&font);
  // Capacity goes in and size comes out: an unset value fills the buffer up to 92 bytes, whereas
  // the real value "0102" reports its own 2 bytes.
  struct Read {
    const char* name;
    std::string stored;
    DWORD capacity;
    DWORD size;
    bool isDefault;
  } reads[] = {
      {"empty", "", 92, 92, true},
      {"zeros", std::string(184, '0'), 92, 92, true},
      {"a small buffer is not overrun", "", 40, 40, true},
      {"a value", "0102", 92, 2, false},
  };
  for (const Read& r : reads) {
    SetRaw("wmLogfont", r.stored.c_str());
    // The 0xEE filler makes a byte written past the stated capacity visible in the loop at the
    // end.
    std::vector<BYTE> buffer(100, 0xEE);
    DWORD size = r.capacity;
    ASSERT_EQ(Feature("wmLogfont")->GetBinaryValue(buffer.data(), &size), S_OK) << r.name;
    EXPECT_EQ(size, r.size) << r.name;
    if (r.isDefault) {
      EXPECT_EQ(std::memcmp(buffer.data(), defaultBytes, r.size), 0) << r.name;
    } else {
      EXPECT_EQ(buffer[0], 1) << r.name;
      EXPECT_EQ(buffer[1], 2) << r.name;
    }
    for (size_t i = r.capacity; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << r.name << " at " << i;
  }
}

// The default attribute is binary, and its bytes include many zeros: the height 72 alone is 48 00
// 00 00. Treated as a C string it would end after one byte, so the raw value must be the full 184
// digits.
TEST_F(LogFontTest, ResetAfterALoadStoresTheDefaultFont) {
  StartFont();
  // A value never stored is reset to the default after a load: the whole
  // font, not the text up to its first zero byte.
  manager_->ResetSpecialFeatures(4);
  EXPECT_EQ(Raw("wmLogfont"), Font()->DefaultText());
  EXPECT_EQ(Current("wmLogfont"), Font()->DefaultText());
}

}  // namespace
}  // namespace Kppf
