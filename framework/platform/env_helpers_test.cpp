/*
 * Checks each environment helper against literal expected answers. Where a helper asks the
 * machine, a TestSystem stands in for it: the test sets the locale, environment, command line,
 * registry or host files there, calls the helper and compares. The paper-size tests share a
 * fixture, because they also need an installed printer and process-wide caches emptied around each
 * test. The check sum tests need no system and compare with known values and a second, bitwise
 * calculation.
 */
#include "framework/platform/env_helpers.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "compat/testing/registry.h"
#include "compat/testing/test_system.h"
#include "framework/model/description_cache.h"
#include "framework/model/description_cache_test_util.h"
#include "framework/model/description_test_util.h"
#include "framework/platform/resource_handler.h"
#include "framework/platform/text_conv.h"

namespace Kppf {
namespace {

using compat::testing::WriteHostFile;

// The codes sit on and just outside the edges of the ranges: 499 and 500, 592 to 594, 599 and 600.
// The gaps at 55 and 593 are tested because one wide range would wrongly take them in.
TEST(EnvHelpersTest, LetterRegionsByCountryCode) {
  compat::testing::TestSystem sys;
  const struct {
    DWORD country;
    bool letter;
  } cases[] = {{1, true},    {2, true},    {52, true},   {599, true},  {500, true},  {592, true},
               {594, true},  {56, true},   {0, false},   {3, false},   {49, false},  {55, false},
               {593, false}, {81, false},  {600, false}, {499, false}, {60, false},  {44, false}};
  for (const auto& c : cases) {
    compat::LocaleSettings locale;
    locale.country = c.country;
    sys->setLocale(locale);
    EXPECT_EQ(IsLetterRegion(), c.letter) << c.country;
  }
}

// The variables are removed one at a time, so each step exposes the next template in the search
// order.
TEST(EnvHelpersTest, TempFolderTakesTheFirstTemplateThatExpands) {
  compat::testing::TestSystem sys;
  sys->setEnvironmentVariable(u"TMP", u"C:\\tmp-a");
  sys->setEnvironmentVariable(u"TEMP", u"C:\\temp-b");
  std::u16string path;
  ASSERT_TRUE(GetUserTempFolder(path));
  EXPECT_EQ(path, u"C:\\tmp-a\\");

  // Without the variable, expansion leaves "%TMP%\" as it was, and a result equal to its template
  // counts as a failure.
  sys->setEnvironmentVariable(u"TMP", std::nullopt);
  ASSERT_TRUE(GetUserTempFolder(path));
  EXPECT_EQ(path, u"C:\\temp-b\\");

  sys->setEnvironmentVariable(u"TEMP", std::nullopt);
  ASSERT_TRUE(GetUserTempFolder(path));
  EXPECT_EQ(path, u"C:\\Windows\\");

  // An expansion that does not fit in 260 characters counts as not expanded.
  sys->setEnvironmentVariable(u"TMP", std::u16string(300, u'x'));
  // TEMP is still unset here, so the search passes both templates and ends at windir.
  ASSERT_TRUE(GetUserTempFolder(path));
  EXPECT_EQ(path, u"C:\\Windows\\");

  sys->setEnvironmentVariable(u"TMP", std::nullopt);
  sys->setEnvironmentVariable(u"windir", std::nullopt);
  path = u"untouched";
  EXPECT_FALSE(GetUserTempFolder(path));
  EXPECT_EQ(path, u"untouched");
}

// The name keeps the case of the command line while the proxy check ignores it. "splwow64.exe.bak"
// shows that the whole name is compared, not just its beginning.
TEST(EnvHelpersTest, HostExecutableAndPrintProxy) {
  compat::testing::TestSystem sys;
  const struct {
    std::u16string commandLine;
    std::u16string name;
    bool proxy;
  } cases[] = {
      {u"C:\\Windows\\splwow64.exe 8192", u"splwow64.exe", true},
      {u"\"C:\\Windows\\SPLWOW64.EXE\"", u"SPLWOW64.EXE", true},
      {u"splwow64", u"splwow64", true},
      {u"\"C:\\Program Files\\app\\splwow64.exe.bak\" x", u"splwow64.exe.bak", false},
      {u"C:\\Windows\\splwow32.exe", u"splwow32.exe", false},
      {u"\"C:\\Program Files\\Word\\winword.exe\" /n", u"winword.exe", false},
  };
  for (const auto& c : cases) {
    sys->setCommandLine(c.commandLine);
    // A fresh string for each case, so a name left from the round before cannot satisfy the
    // comparison.
    std::u16string name;
    EXPECT_TRUE(GetHostExecutableName(name)) << WideToUtf8(c.commandLine);
    EXPECT_EQ(name, c.name) << WideToUtf8(c.commandLine);
    EXPECT_EQ(IsRunningInSplwow64(), c.proxy) << WideToUtf8(c.commandLine);
  }
  sys->setCommandLine(u"C:\\dir\\ x");  // the first argument ends in a backslash
  std::u16string name = u"untouched";
  EXPECT_FALSE(GetHostExecutableName(name));
  EXPECT_EQ(name, u"untouched");
  EXPECT_FALSE(IsRunningInSplwow64());
}

constexpr char16_t kWinlogon[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";

TEST(EnvHelpersTest, WinlogonDefaultUserName) {
  compat::testing::TestSystem sys;
  std::u16string name = u"untouched";
  EXPECT_FALSE(GetWinlogonDefaultUserName(name));  // no key

  auto& reg = sys->registry();
  // Writing another value creates the key, so the next call fails on the missing value alone.
  ASSERT_TRUE(reg.SetString(HKEY_LOCAL_MACHINE, kWinlogon, u"Other", u"x"));
  EXPECT_FALSE(GetWinlogonDefaultUserName(name));  // no value
  EXPECT_EQ(name, u"untouched");

  ASSERT_TRUE(reg.SetString(HKEY_LOCAL_MACHINE, kWinlogon, u"DefaultUserName", u"operator"));
  ASSERT_TRUE(GetWinlogonDefaultUserName(name));
  EXPECT_EQ(name, u"operator");

  // The text ends at its first NUL.
  const std::u16string embedded(u"ab\0cd", 5);
  // The explicit length 5 keeps the inner NUL and "cd" in the stored data; building from the bare
  // literal would stop at "ab".
  ASSERT_TRUE(reg.SetString(HKEY_LOCAL_MACHINE, kWinlogon, u"DefaultUserName", embedded));
  ASSERT_TRUE(GetWinlogonDefaultUserName(name));
  EXPECT_EQ(name, u"ab");

  // 128 characters with the NUL are 256 bytes, the most that is read.
  const std::u16string longest(127, u'n');
  ASSERT_TRUE(reg.SetString(HKEY_LOCAL_MACHINE, kWinlogon, u"DefaultUserName", longest));
  ASSERT_TRUE(GetWinlogonDefaultUserName(name));
  EXPECT_EQ(name, longest);
  name = u"untouched";
  // One character more makes 129 with the NUL, or 258 bytes, just over the limit.
  ASSERT_TRUE(reg.SetString(HKEY_LOCAL_MACHINE, kWinlogon, u"DefaultUserName", longest + u"n"));
  EXPECT_FALSE(GetWinlogonDefaultUserName(name));
  EXPECT_EQ(name, u"untouched");
  ASSERT_TRUE(reg.SetValue(HKEY_LOCAL_MACHINE, kWinlogon, u"DefaultUserName", REG_SZ, {}));
  EXPECT_FALSE(GetWinlogonDefaultUserName(name));  // 0 bytes
}

// 74565 is 0x12345: clearing the low 4 bits gives 0x12340, and the cut to 16 bits leaves 0x2340. A
// prefix without digits and a description without the node both give 0.
TEST(EnvHelpersTest, ModelFamilyId) {
  compat::testing::TestSystem sys;
  const struct {
    std::string text;
    uint16_t family;
  } cases[] = {
      {"*ModelID: 0x1234\n", 0x1230},
      {"*ModelID: 74565\n", 0x2340},  // 0x12345: cut to 16 bits
      {"*ModelID: 0x000F\n", 0},
      {"*ModelID: 0xABCD\n", 0xABC0},
      {"*ModelID: \"0x\"\n", 0},
      {"*ModelName: \"x\"\n", 0},
  };
  for (const auto& c : cases) {
    auto description = testing::MakeDescription(sys, c.text);
    EXPECT_EQ(GetModelFamilyId(description.get()), c.family) << c.text;
  }
  EXPECT_EQ(GetModelFamilyId(nullptr), 0);
}

// The printer's shared description names "strings.dll" beside it in the
// driver directory (the only folder modules load from), whose paper-size
// templates the tests choose.
const std::u16string kDriverDir = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
class PaperSizeTextTest : public ::testing::Test {
 protected:
  static bool NoPreConfig(HANDLE, const std::u16string&, std::u16string&) { return false; }

  void SetUp() override {
    // The shared description and the resource modules outlive a single test, so they are dropped
    // before this test's files are written; otherwise strings of an earlier test could be used.
    CDXDSingleton::ResetForTesting();
    CResourceAccess::ResetForTesting();
    previous_ = CDXDSingleton::SetPreConfigWriter(&NoPreConfig);
    WriteHostFile(sys_.Host(kDriverDir + u"model.dxd"),
                  "*DefaultStringDLL: Strings\n"
                  "*Feature: RESDLL\n{\n*Option: Strings\n{\n*Name: \"strings.dll\"\n}\n}\n");
    testing::InstallTestDriver(sys_, {kDriverDir + u"model.dxd"}, printer_);
  }
  // Runs before the fields are destroyed, so the printer is closed while sys_ still exists. The
  // handle is still null if SetUp stopped before opening it.
  void TearDown() override {
    CDXDSingleton::ResetForTesting();
    CResourceAccess::ResetForTesting();
    CDXDSingleton::SetPreConfigWriter(previous_);
    if (printer_) ClosePrinter(printer_);
  }

  // Replaces the whole string table, so an id left out of `table` is a missing resource. The tests
  // call it before they format anything.
  void Strings(const std::string& table) {
    WriteHostFile(sys_.Host(kDriverDir + u"strings.dll"), "KPRESOURCE 1\nSTRINGTABLE\n" + table + "END\n");
  }
  // Changes only the measure and keeps the other locale settings. 0 selects metric, 1 inches.
  void Measure(DWORD measure) {
    compat::LocaleSettings locale = sys_->locale();
    locale.measure = measure;
    sys_->setLocale(locale);
  }

  compat::testing::TestSystem sys_;
  HANDLE printer_ = nullptr;
  CDXDSingleton::PreConfigWriter previous_ = nullptr;
};

constexpr char kTemplates[] =
    "50126 \"%1: %2 \xC3\x97 %3 mm\"\n"
    "50127 \"%1: %2 / %3 in\"\n"
    "50128 \"%1.%2\"\n";

TEST_F(PaperSizeTextTest, MetricShowsWholeMillimetres) {
  Strings(kTemplates);
  Measure(0);
  EXPECT_EQ(FormatPaperSizeText(printer_, u"A4", u",", 210000, 297000), u"A4: 210 \u00D7 297 mm");
  // Only whole millimetres: 210.9 mm is shown as 210.
  EXPECT_EQ(FormatPaperSizeText(printer_, u"Odd", u",", 210999, 99), u"Odd: 210 \u00D7 0 mm");
}

// A4's height: 297000 / 100 = 2970, times 1000 / 254 = 11692, plus 5 = 11697, / 100 = 116 tenths,
// shown as 11.6. Letter's height comes to exactly 110 tenths, hence "11".
TEST_F(PaperSizeTextTest, InchesInTenthsWithTheCallersSeparator) {
  Strings(kTemplates);
  Measure(1);
  // The rounding term lands after the cut to hundredths: 8.27 in shows 8.2.
  EXPECT_EQ(FormatPaperSizeText(printer_, u"A4", u".", 210000, 297000), u"A4: 8.2 / 11.6 in");
  EXPECT_EQ(FormatPaperSizeText(printer_, u"A4", u",", 210000, 297000), u"A4: 8,2 / 11,6 in");
  // Letter, 215.9 by 279.4 mm: whole inches have no decimal part.
  EXPECT_EQ(FormatPaperSizeText(printer_, u"Letter", u",", 215900, 279400), u"Letter: 8,5 / 11 in");
}

TEST_F(PaperSizeTextTest, MissingTemplatesGiveEmptyOrPartialText) {
  Strings("50126 \"%1: %2 x %3 mm\"\n");
  Measure(1);
  EXPECT_EQ(FormatPaperSizeText(printer_, u"A4", u",", 210000, 297000), u"");
  Measure(0);
  EXPECT_EQ(FormatPaperSizeText(printer_, u"A4", u",", 210000, 297000), u"A4: 210 x 297 mm");
  // Without the decimal template a dimension with tenths comes out empty.
  CResourceHandler handler(kDriverDir);
  // 82 has a tenths digit and needs string 50128, which the table lacks; 80 is a whole 8 and never
  // asks for it.
  EXPECT_EQ(FormatTenthsValue(&handler, u"strings.dll", u",", 82), u"");
  EXPECT_EQ(FormatTenthsValue(&handler, u"strings.dll", u",", 80), u"8");
}

// The separator goes into the template before the numbers do: "%1.%2 (.)" becomes "%1 dot %2 (.)",
// and 1234 then fills in 123 and 4. A null handler gives no template, so 7 comes out empty.
TEST_F(PaperSizeTextTest, TenthsValueReplacesOnlyTheFirstDot) {
  Strings("50128 \"%1.%2 (.)\"\n");
  CResourceHandler handler(kDriverDir);
  EXPECT_EQ(FormatTenthsValue(&handler, u"strings.dll", u" dot ", 1234), u"123 dot 4 (.)");
  EXPECT_EQ(FormatTenthsValue(&handler, u"strings.dll", u",", 0), u"0");
  EXPECT_EQ(FormatTenthsValue(&handler, u"strings.dll", u",", 7), u"0,7 (.)");
  EXPECT_EQ(FormatTenthsValue(nullptr, u"strings.dll", u",", 7), u"");
}

// CRC-CCITT with an all-zero start, bit by bit, MSB first: a second,
// independent way to the same register.
uint16_t BitwiseCcitt(const std::vector<BYTE>& bytes) {
  uint16_t reg = 0;
  for (BYTE b : bytes) {
    // The byte enters at the top of the register, so no zero bytes need to follow the message.
    reg ^= static_cast<uint16_t>(b << 8);
    // A set top bit is shifted out and the polynomial folded in. The byte 0x01 starts as 0x0100,
    // reaches 0x8000 after seven shifts, and the eighth gives 0x1021.
    for (int k = 0; k < 8; ++k) reg = (reg & 0x8000) ? static_cast<uint16_t>((reg << 1) ^ 0x1021) : reg << 1;
  }
  return reg;
}
// Bit k moves to bit 7 - k: 0x06 becomes 0x60.
BYTE Reverse(BYTE b) {
  BYTE r = 0;
  for (int k = 0; k < 8; ++k)
    if (b & (1 << k)) r |= static_cast<BYTE>(0x80 >> k);
  return r;
}

TEST(EnvHelpersTest, Crc16KnownValues) {
  const std::string digits = "123456789";
  EXPECT_EQ(ComputeCrc16(reinterpret_cast<const BYTE*>(digits.data()), digits.size()), 0xFE0A);
  EXPECT_EQ(ComputeCrc16(reinterpret_cast<const BYTE*>(digits.data()), 0), 0);
  EXPECT_EQ(ComputeCrc16(nullptr, 0), 0);
  const BYTE one = 0x80;  // reversed to 0x01, fed into the low byte
  // The register is 0 before this byte, so the table entry and the shift add nothing and the
  // reversed byte itself remains.
  EXPECT_EQ(ComputeCrc16(&one, 1), 0x0001);
}

// ComputeCrc16 feeds bytes in at the low end, so the last two still wait in the register when it
// returns; two zero bytes push them through the table. For 0x80 the register goes 0x0001, 0x0100,
// 0x1021, which is what BitwiseCcitt gives for the reversed byte 0x01.
TEST(EnvHelpersTest, Crc16OfAMessageWithTwoZeroBytesIsTheCcittOfItsReversedBytes) {
  // The fixed seed yields the same messages in every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (size_t length : {1u, 2u, 5u, 31u, 200u}) {
    std::vector<BYTE> message(length);
    for (BYTE& b : message) b = static_cast<BYTE>(random());
    std::vector<BYTE> reversed;
    for (BYTE b : message) reversed.push_back(Reverse(b));
    std::vector<BYTE> augmented = message;
    augmented.push_back(0);
    augmented.push_back(0);
    EXPECT_EQ(ComputeCrc16(augmented.data(), augmented.size()), BitwiseCcitt(reversed)) << length;
  }
}

}  // namespace
}  // namespace Kppf
