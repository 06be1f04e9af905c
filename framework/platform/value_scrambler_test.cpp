/*
 * Exercises the scrambler from its raw bytes up to a key configured through a printer. The first
 * tests fix the XOR, the capacity rules and the stored text form; the later ones write
 * configuration files into the test system and check which key results. Since the key in use is
 * shared by the whole process, the fixture puts the default back around each test.
 */
#include "framework/platform/value_scrambler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"
#include "compat/windows.h"
#include "framework/testing/framework_fixture.h"

namespace Kppf {
namespace {

using compat::testing::ReadHostFile;
using compat::testing::WriteHostFile;

// The driver directory as a Windows path; WriteCfg maps it to a host file through the test system.
constexpr char16_t kDir[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";

class ValueScramblerTest : public ::Kppf::testing::FrameworkTest {
 protected:
  // A key left over from another test would change the stored forms expected here, so the default
  // is set before and again after.
  void SetUp() override { SetScrambleKey(kDefaultScrambleKey); }
  void TearDown() override {
    SetScrambleKey(kDefaultScrambleKey);
    if (printer_) ClosePrinter(printer_);
  }
  // Returns the Windows path, the form ReadScrambleKey takes, not the host path written to.
  std::u16string WriteCfg(const std::u16string& name, std::string_view text) {
    const std::u16string path = std::u16string(kDir) + name;
    WriteHostFile(sys_.Host(path), text);
    return path;
  }
  HANDLE printer_ = nullptr;
};

// Runs ScrambleBytes on a buffer 4 bytes larger than the capacity it is told, filled with 0xEE.
// The extra bytes must keep that filling, which shows that nothing is written past the capacity.
// The result is cut to the reported length.
std::vector<BYTE> Scramble(const std::vector<BYTE>& in, int capacity, int* code, int* written) {
  std::vector<BYTE> out(static_cast<size_t>(capacity) + 4, 0xEE);
  *written = -7;
  *code = ScrambleBytes(in.data(), static_cast<int>(in.size()), out.data(), written, capacity);
  for (size_t i = static_cast<size_t>(capacity); i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << i;
  out.resize(static_cast<size_t>(*written));
  return out;
}

TEST_F(ValueScramblerTest, ScrambleXorsWithTheRepeatingKeyAndIsItsOwnInverse) {
  // Zero input bytes show the key itself, and the two bytes after them show it starting again:
  // 0xFF ^ 0x01 = 0xFE, 0x10 ^ 0x02 = 0x12.
  SetScrambleKey({0x01, 0x02, 0x04, 0x80});
  const std::vector<BYTE> in = {0x00, 0x00, 0x00, 0x00, 0xFF, 0x10};
  int code = 1;
  int n = 0;
  const std::vector<BYTE> out = Scramble(in, 6, &code, &n);
  EXPECT_EQ(code, kCodecOk);
  EXPECT_EQ(out, (std::vector<BYTE>{0x01, 0x02, 0x04, 0x80, 0xFE, 0x12}));
  EXPECT_EQ(Scramble(out, 6, &code, &n), in);
}

TEST_F(ValueScramblerTest, ScrambleStopsBeforeTheGroupThatDoesNotFit) {
  const std::vector<BYTE> in(6, 0x41);
  // Six bytes are a group of 4 and a rest of 2. Capacity 3 fails at the first group with nothing
  // written; 4 and 5 hold the group but not the rest, so 4 is reported.
  const struct {
    int capacity;
    int code;
    int written;
  } cases[] = {{3, kCodecOutputTooSmall, 0}, {4, kCodecOutputTooSmall, 4}, {5, kCodecOutputTooSmall, 4},
               {6, kCodecOk, 6},           {9, kCodecOk, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.capacity);
    int code = 1;
    int n = 0;
    Scramble(in, c.capacity, &code, &n);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(n, c.written);
  }
  BYTE out[8];
  // Starts at a value other than 0, although only the return codes are checked from here on.
  int n = 3;
  EXPECT_EQ(ScrambleBytes(in.data(), 0, out, &n, 8), kCodecBadInput);
  EXPECT_EQ(ScrambleBytes(in.data(), 6, out, &n, 0), kCodecBadInput);
  EXPECT_EQ(ScrambleBytes(nullptr, 6, out, &n, 8), kCodecNullArgument);
  EXPECT_EQ(ScrambleBytes(in.data(), 6, nullptr, &n, 8), kCodecNullArgument);
  EXPECT_EQ(ScrambleBytes(in.data(), 6, out, nullptr, 8), kCodecNullArgument);
}

TEST_F(ValueScramblerTest, SecureValueRoundTrips) {
  // The lengths cover all three remainders of a division by 3, hence Base64 with no, one and two
  // padding characters, and both whole and partial key groups.
  for (const std::string& text : std::vector<std::string>{"a", "ab", "abc", "abcd", "p@ss w0rd!", "\xc3\xa9t\xc3\xa9", "\x01\xff\x7f",
                                 std::string(200, 'z')}) {
    SCOPED_TRACE(text);
    const std::string stored = EncodeSecureValue(text);
    // The 10 bytes of "p@ss w0rd!" give 12 / 3 × 4 = 16 characters.
    EXPECT_EQ(stored.size(), (text.size() + 2) / 3 * 4);
    EXPECT_EQ(stored.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    EXPECT_EQ(DecodeSecureValue(stored), text);
  }
}

TEST_F(ValueScramblerTest, StoredFormUnderTheDefaultKeyIsStable) {
  // Values stored by earlier versions and read by devices must keep reading
  // back: "A" is 0x41 ^ 0xA7 = 0xE6, "1234" is 31 32 33 34 ^ A7 3D 5C 19.
  EXPECT_EQ(EncodeSecureValue("A"), "5g==");
  // The XOR gives 96 0F 6F 2D; the first three bytes become "lg9v", and the last one "LQ" with two
  // padding characters.
  EXPECT_EQ(EncodeSecureValue("1234"), "lg9vLQ==");
  EXPECT_EQ(DecodeSecureValue("lg9vLQ=="), "1234");
}

TEST_F(ValueScramblerTest, FailuresGiveTheEmptyText) {
  EXPECT_EQ(EncodeSecureValue(""), "");
  // The text counts only up to its first NUL, so four bytes that begin with one are an empty text.
  EXPECT_EQ(EncodeSecureValue(std::string("\0abc", 4)), "");
  EXPECT_EQ(DecodeSecureValue(""), "");
  // Missing padding, a lone character, characters outside the alphabet and data after the padding
  // are all refused, not decoded in part.
  for (const char* text : {"not base64!", "5g", "5", "****", "5g==5g=="}) EXPECT_EQ(DecodeSecureValue(text), "") << text;
  // A scrambled NUL byte cuts the value there: "x", NUL, "y" under the key.
  const BYTE raw[3] = {static_cast<BYTE>('x' ^ 0xA7), 0x3D, static_cast<BYTE>('y' ^ 0x5C)};
  char text[8] = {};
  int n = 0;
  ASSERT_EQ(Base64Encode(raw, 3, text, &n, sizeof text), kCodecOk);
  EXPECT_EQ(DecodeSecureValue(text), "x");
}

TEST_F(ValueScramblerTest, KeyIsReadFromTheSecuritySection) {
  const ScrambleKey def = kDefaultScrambleKey;
  // Section and entry names match in any case, and blanks or quotes around the value are dropped.
  // The rejected values have 7 digits, 9 digits, a "g", and a "0x" prefix that makes up the right
  // length of 8 but contains an "x".
  const struct {
    std::string file;
    ScrambleKey key;
  } cases[] = {
      {"[Security]\nScrambleKey=0102A0ff\n", {0x01, 0x02, 0xA0, 0xFF}},
      {"[security]\r\n  scramblekey = DEADBEEF \r\n", {0xDE, 0xAD, 0xBE, 0xEF}},
      {"[Security]\nScrambleKey=\"00000000\"\n", {0, 0, 0, 0}},
      {"[Log]\nLog=0\n", def},
      {"[Security]\n;ScrambleKey=01020304\n", def},
      {"[Security]\nScrambleKey=\n", def},
      {"[Security]\nScrambleKey=0102030\n", def},
      {"[Security]\nScrambleKey=010203040\n", def},
      {"[Security]\nScrambleKey=01020g04\n", def},
      {"[Security]\nScrambleKey=0x010203\n", def},
      {"[Other]\nScrambleKey=01020304\n", def},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Each case overwrites the same file, so a key remembered from the case before would show up
    // as a failure.
    EXPECT_EQ(ReadScrambleKey(WriteCfg(u"model.cfg", c.file)), c.key);
  }
  EXPECT_EQ(ReadScrambleKey(std::u16string(kDir) + u"missing.cfg"), def);
  EXPECT_EQ(ReadScrambleKey(u""), def);
}

TEST_F(ValueScramblerTest, PrinterConfigurationSetsTheKeyInUse) {
  WriteCfg(u"model.cfg", "[Security]\nScrambleKey=11223344\n");
  compat::SpoolerDriver d;
  d.name = u"Model";
  // The ".cfg" file stands second, so it has to be found by its extension and not by its position.
  d.dependentFiles = {u"model.dxd", u"model.cfg"};
  ASSERT_TRUE(sys_->spooler().AddDriver(d));
  compat::SpoolerPrinter p;
  p.name = u"Printer";
  p.driverName = u"Model";
  ASSERT_TRUE(sys_->spooler().AddPrinter(p));
  std::u16string name = u"Printer";
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, nullptr));

  // Taken before the printer's key is set, to compare with the same text stored under the other
  // key.
  const std::string underDefault = EncodeSecureValue("secret");
  EXPECT_EQ(ConfigureScrambleKeyForPrinter(printer_), (ScrambleKey{0x11, 0x22, 0x33, 0x44}));
  EXPECT_EQ(GetScrambleKey(), (ScrambleKey{0x11, 0x22, 0x33, 0x44}));
  const std::string underSetting = EncodeSecureValue("secret");
  EXPECT_NE(underSetting, underDefault);
  EXPECT_EQ(DecodeSecureValue(underSetting), "secret");
  // A value stored under the old key no longer reads back once the key has changed.
  EXPECT_NE(DecodeSecureValue(underDefault), "secret");

  // Without a configuration file the default comes back.
  EXPECT_EQ(ConfigureScrambleKey(u""), kDefaultScrambleKey);
  // Equal again, so the stored form depends on the text and the key alone.
  EXPECT_EQ(EncodeSecureValue("secret"), underDefault);
}

TEST_F(ValueScramblerTest, SampleConfigurationDocumentsTheDefaultKey) {
  const char* dir = std::getenv("KP_SOURCE_DIR");
  // The sample is read from the source tree, or from below the current directory when the variable
  // is not set.
  const std::string sample = ReadHostFile(std::filesystem::path(dir ? dir : ".") / "data/sample/KPSAMPLE.cfg");
  const std::string commented = ";ScrambleKey=";
  const size_t at = sample.find(commented);
  // The edits below cut the sample at this offset, so the test stops if the entry is not found.
  ASSERT_NE(at, std::string::npos);
  // As shipped the entry is a comment; switched on it names the default.
  SetScrambleKey({0, 0, 0, 0});
  EXPECT_EQ(ConfigureScrambleKey(WriteCfg(u"KPSAMPLE.cfg", sample)), kDefaultScrambleKey);
  // Leaves out just the character at `at`, the semicolon, which turns the comment into a live
  // entry.
  EXPECT_EQ(ReadScrambleKey(WriteCfg(u"on.cfg", sample.substr(0, at) + sample.substr(at + 1))), kDefaultScrambleKey);
  // The 12 characters after the semicolon are "ScrambleKey="; the sample's own digits and all that
  // follows them are replaced.
  EXPECT_EQ(ReadScrambleKey(WriteCfg(u"other.cfg", sample.substr(0, at) + sample.substr(at + 1, 12) + "01020304\n")),
            (ScrambleKey{1, 2, 3, 4}));
}

}  // namespace
}  // namespace Kppf
