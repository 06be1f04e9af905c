#include "host/devicedata.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "render/testing/device_data_source.h"
#include "render/testing/device_data_writer.h"
#include "compat/testing/source_tree.h"

namespace {

using compat::testing::ReadFileBytes;
using compat::testing::SourceDir;


void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

TEST(DeviceDataItemsTest, ListsOfCodesAndValues) {
  struct Code {
    uint16_t code;
    bool hasValue;
    uint16_t value;
  };
  const struct {
    std::string text;
    std::vector<Code> items;
  } good[] = {
      {"274,259,0x8001", {{274, false, 0}, {259, false, 0}, {0x8001, false, 0}}},
      {"0x8001:9", {{0x8001, true, 9}}},
      // Hexadecimal in either case, for codes and values; every code that
      // takes a value; the ends of the 16-bit range.
      {"0X800b:0xfF,0x8002:4,0x8003:65535,0,65535,0xFFFF",
       {{0x800B, true, 0xFF},
        {0x8002, true, 4},
        {0x8003, true, 65535},
        {0, false, 0},
        {65535, false, 0},
        {0xFFFF, false, 0}}},
      // Leading zeros are digits like any other.
      {"000259,0x00008001:0009", {{259, false, 0}, {0x8001, true, 9}}},
  };
  for (const auto& c : good) {
    SCOPED_TRACE(c.text);
    std::vector<kphost::DeviceDataItem> items;
    std::string error;
    ASSERT_TRUE(kphost::ParseDeviceDataItems(c.text, items, error)) << error;
    ASSERT_EQ(items.size(), c.items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].code, c.items[i].code) << i;
      EXPECT_EQ(items[i].hasValue, c.items[i].hasValue) << i;
      EXPECT_EQ(items[i].value, c.items[i].value) << i;
    }
  }
}

TEST(DeviceDataItemsTest, RefusedListsNameTheirEntry) {
  const struct {
    std::string text;
    std::string named;  // what the error names
  } bad[] = {
      {"", "at least one"},
      {",", "empty entry"},
      {"274,", "empty entry"},
      {",274", "empty entry"},
      {"274,,259", "empty entry"},
      {"65536", "'65536'"},
      {"0x10000", "'0x10000'"},
      // Long enough to wrap a 32-bit accumulator.
      {"259,4294967555", "'4294967555'"},
      {"0x100000103", "'0x100000103'"},
      {"-1", "'-1'"},
      {"+1", "'+1'"},
      {" 1", "' 1'"},
      {"1 ", "'1 '"},
      {"0x", "'0x'"},
      {"x10", "'x10'"},
      {"12a", "'12a'"},
      {"0x8001:", "'0x8001:'"},
      {"0x8001:70000", "'0x8001:70000'"},
      {"0x8001:1:2", "'0x8001:1:2'"},
      {":9", "':9'"},
      {"274:1", "'274:1'"},
      {"259:0", "'259:0'"},
      {"0x8004:1", "'0x8004:1'"},
      {"0x800A:1", "'0x800A:1'"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.text);
    std::vector<kphost::DeviceDataItem> items = {{}};
    std::string error;
    EXPECT_FALSE(kphost::ParseDeviceDataItems(c.text, items, error));
    EXPECT_TRUE(items.empty());
    EXPECT_NE(error.find("--item"), std::string::npos) << error;
    EXPECT_NE(error.find(c.named), std::string::npos) << error;
  }
}

// The sample model in a folder of its own, whose device-data pair a test
// may replace with one the writer makes of an edited copy of the sample's
// source.
class DeviceDataCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ =
        std::filesystem::temp_directory_path() / ("kp-devicedata-" + std::to_string(getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(scratch_);
    std::filesystem::create_directories(sample());
    for (const auto& entry : std::filesystem::directory_iterator(SourceDir() / "data/sample"))
      std::filesystem::copy_file(entry.path(), sample() / entry.path().filename());
    source_ = ReadFileBytes(SourceDir() / "data/sample/KPSAMPLE_devdata.txt");
    ASSERT_NE(source_, "");
  }
  void TearDown() override { std::filesystem::remove_all(scratch_); }

  std::filesystem::path sample() const { return scratch_ / "data/sample"; }

  // Replaces the first `from` of the sample's source with `to`.
  void Edit(const std::string& from, const std::string& to) {
    const size_t at = source_.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    source_.replace(at, from.size(), to);
  }
  // Writes the pair of the edited source in place of the sample's.
  void WritePair() {
    render::testing::DeviceDataWriter writer;
    std::string error;
    ASSERT_TRUE(render::testing::ParseDeviceDataSource(source_, writer, error)) << error;
    WriteFile(sample() / "KPSAMPLE.ddd", writer.Ddd());
    WriteFile(sample() / "KPSAMPLE.cdd", writer.Cdd());
  }

  int Run(const std::string& items = kphost::kDefaultDeviceDataItems) {
    kphost::DeviceDataOptions options{scratch_ / "root", scratch_ / "data", {}};
    std::string error;
    EXPECT_TRUE(kphost::ParseDeviceDataItems(items, options.items, error)) << error;
    out_.str("");
    err_.str("");
    return kphost::RunDeviceData(options, out_, err_);
  }
  bool Shows(const std::string& line) const {
    return ("\n" + out_.str()).find("\n" + line + "\n") != std::string::npos;
  }

  std::filesystem::path scratch_;
  std::string source_;
  std::ostringstream out_, err_;
};

// A paper whose size link names no record: its line says so, the other
// papers and the rest are still listed, and the command fails.
TEST_F(DeviceDataCommandTest, RecordThatCannotBeReadIsShownAndFailsTheCommand) {
  Edit("  name = \"A4\"\n  code = 0\n  sizeLink = 109", "  name = \"A4\"\n  code = 0\n  sizeLink = 999");
  WritePair();
  EXPECT_EQ(Run("0x8001:1"), 1) << out_.str();
  EXPECT_TRUE(Shows("  paper at position 1 cannot be read: status 2 (not found)")) << out_.str();
  EXPECT_TRUE(Shows("  paper 1: \"Letter\", code 0, size 2159 x 2794, margins left 42, top 42, right 42, bottom 42"))
      << out_.str();
  EXPECT_TRUE(Shows("  tray 4: \"Multi-Purpose Tray\", code 3, sizes 900 x 1400 to 2970 x 6000")) << out_.str();
  EXPECT_TRUE(Shows("  item 0x8001 value 1: status 0 (success), kind 10, record 1 of kind 10, name \"Letter\""))
      << out_.str();
  const std::string err = err_.str();
  EXPECT_EQ(err.rfind("kphost: devicedata: 1 of the reads", 0), 0u) << err;
}

// Stored bytes print as one line of text whatever they hold.
TEST_F(DeviceDataCommandTest, QuotesBackslashesAndControlCharactersAreEscaped) {
  Edit("  name = \"A4\"", "  name = \"A\\x01\\\"4\\\\\\x1B[2J\"");
  Edit("header second \"KP Sample 3000\"", "header second \"KP\\x09Sample\"");
  WritePair();
  ASSERT_EQ(Run("259,0x8001:9"), 0) << err_.str();
  EXPECT_TRUE(
      Shows("  paper 9: \"A\\x01\\\"4\\\\\\x1B[2J\", code 0, size 2100 x 2970, margins left 42, top 42, "
            "right 42, bottom 42"))
      << out_.str();
  EXPECT_TRUE(Shows("  second description: \"KP\\x09Sample\"")) << out_.str();
  EXPECT_TRUE(Shows("  item 259: status 0 (success), kind 1, text \"KP\\x09Sample\"")) << out_.str();
}

// A set that cannot be opened fails with one line naming the .ddd, and
// nothing is listed.
TEST_F(DeviceDataCommandTest, SetThatCannotBeOpenedFailsWithItsReason) {
  const struct {
    const char* what;
    const char* remove;  // a file of the sample taken away
    size_t dddBytes;     // the .ddd cut to this many bytes (0: whole)
    const char* reason;  // words of the error line
  } cases[] = {
      {"no .cdd", "KPSAMPLE.cdd", 0,
       "cannot open the device-data set C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KPSAMPLE.ddd"},
      {"a .ddd shorter than its header", nullptr, 100, "cannot open the device-data set"},
      {"no .ddd", "KPSAMPLE.ddd", 0, "lists no .ddd file"},
  };
  const std::string ddd = ReadFileBytes(sample() / "KPSAMPLE.ddd");
  const std::string cdd = ReadFileBytes(sample() / "KPSAMPLE.cdd");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(sample() / "KPSAMPLE.ddd", c.dddBytes ? ddd.substr(0, c.dddBytes) : ddd);
    WriteFile(sample() / "KPSAMPLE.cdd", cdd);
    if (c.remove) std::filesystem::remove(sample() / c.remove);
    std::filesystem::remove_all(scratch_ / "root");
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(out_.str(), "");
    const std::string err = err_.str();
    EXPECT_EQ(err.rfind("kphost: devicedata: ", 0), 0u) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line\n" << err;
  }
}

}  // namespace
