/*
 * Pins down the description form byte by byte: the tests build small descriptions from text, then
 * look at them through the record and string accessors or as the raw bytes of a file. Images taken
 * from Bytes are also patched, cut or lengthened and handed to ReadImage and Read, which must give
 * the same verdict on them. Expected record numbers, offsets and sizes are worked out by hand from
 * the layout, so changing the layout means working them out anew. A TestSystem must exist before a
 * description is built or a file is touched.
 */
#include "framework/model/device_description_binary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/platform/kp_file.h"
#include "framework/testing/description_helpers.h"

namespace Kppf {
namespace {

using compat::testing::TestSystem;
using testing::BuildDescription;

// Copies the bytes out instead of casting a pointer, so any offset works whatever its alignment.
// The caller keeps at + 4 within the vector.
DWORD U32(const std::vector<BYTE>& b, size_t at) {
  DWORD v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
WORD U16(const std::vector<BYTE>& b, size_t at) {
  WORD v;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}
// Overwrites bytes in place and never lengthens the vector, so a patched image keeps its size and
// only the chosen field differs.
void PutU32(std::vector<BYTE>& b, size_t at, DWORD v) { std::memcpy(b.data() + at, &v, 4); }
void PutU16(std::vector<BYTE>& b, size_t at, WORD v) { std::memcpy(b.data() + at, &v, 2); }

// Returns a std::string so that the expectations compare text, not pointers. The form must have
// records and `record` must lie inside the table, so callers first assert the record count or a
// successful read.
std::string Key(const DeviceDescriptionBinary& d, DWORD record) { return d.StringAt(d.Records()[record].keyIndex); }

TEST(DescriptionStringHashTest, SignedBytes) {
  EXPECT_EQ(DescriptionStringHash(""), 0);
  EXPECT_EQ(DescriptionStringHash("A"), 65);
  EXPECT_EQ(DescriptionStringHash("AB"), 8971);
  // 0xE9 is 233 and counts as 233 - 256 = -23. After "A" the same byte gives 65 * 137 - 23 = 8882;
  // unsigned bytes would give 9138.
  EXPECT_EQ(DescriptionStringHash("\xE9"), 65536 - 23);
  EXPECT_EQ(DescriptionStringHash("A\xE9"), 65 * 137 - 23);
  // Wraps modulo 65536: 8971 * 137 + 67 = 1229094.
  EXPECT_EQ(DescriptionStringHash("ABC"), 1229094 % 65536);
}

TEST(DeviceDescriptionBinaryTest, EmptyForm) {
  DeviceDescriptionBinary d;
  EXPECT_TRUE(d.IsEmpty());
  EXPECT_EQ(d.Header().sourceHash, 0xFFFFFFFFu);
  EXPECT_EQ(d.Header().totalSize, 44u);
  EXPECT_EQ(d.RecordCount(), 0u);
  // All 44 bytes are compared, so a stray value in another field fails too: only the source hash
  // at offset 8 and the total size at 16 are non-zero.
  std::vector<BYTE> expected(44, 0);
  PutU32(expected, 8, 0xFFFFFFFFu);
  PutU32(expected, 16, 44);
  EXPECT_EQ(d.Bytes(), expected);
}

TEST(DeviceDescriptionBinaryTest, RecordsAreLaidOutBreadthFirst) {
  TestSystem system;
  const DeviceDescriptionBinary d = BuildDescription(system, "*A: 1\n{\n*C: 3\n}\n*B: 2\n*E: 5\n{\n}\n");
  ASSERT_FALSE(d.IsEmpty());
  // 1 A, 2 B, 3 E, 4 terminator, 5 C (A's run), 6 terminator, 7 E's empty run.
  ASSERT_EQ(d.RecordCount(), 8u);
  const DeviceDescriptionNode* r = d.Records();
  EXPECT_EQ(r[0].firstChild, 8u);
  EXPECT_EQ(r[0].keyIndex, 0);
  EXPECT_EQ(Key(d, 1), "*A:");
  EXPECT_EQ(Key(d, 2), "*B:");
  EXPECT_EQ(Key(d, 3), "*E:");
  EXPECT_EQ(r[4].keyIndex, 0);
  EXPECT_EQ(Key(d, 5), "*C:");
  // A's run begins right after the top-level terminator at 4. B has no block and keeps 0, while
  // E's empty block still gets a run of its own, the lone terminator at 7, so the two cases can be
  // told apart.
  EXPECT_EQ(r[1].firstChild, 5u);
  EXPECT_EQ(r[2].firstChild, 0u);
  EXPECT_EQ(r[3].firstChild, 7u);
  const DeviceDescriptionNode zero{};
  // A terminator must be zero in all twelve bytes. Comparing it whole works because the four WORDs
  // and the DWORD leave no padding.
  for (DWORD t : {4u, 6u, 7u}) EXPECT_EQ(std::memcmp(&r[t], &zero, sizeof zero), 0) << t;
  EXPECT_EQ(r[1].keyHash, DescriptionStringHash("*A:"));
  EXPECT_EQ(r[1].valueHash, DescriptionStringHash("1"));
}

TEST(DeviceDescriptionBinaryTest, TwoNodeExampleBytes) {
  TestSystem system;
  const DeviceDescriptionBinary d = BuildDescription(system, "*A: x\n{\n*C: y\n}\n*B: x\n");
  const std::vector<BYTE> b = d.Bytes();
  // Records 1 A, 2 B, 3 terminator, 4 C, 5 terminator; strings *A: *B: *C: x y.
  ASSERT_EQ(U32(b, 20), 6u);          // record count
  // Five strings and entry 0: x is the value of both A and B but is stored once.
  ASSERT_EQ(U16(b, 24), 6u);          // string count
  EXPECT_EQ(U32(b, 4), 0x44584443u);  // "CDXD"
  // The low byte is stored first, so 0x44584443 lies in the file as 43 44 58 44, which reads CDXD.
  EXPECT_EQ(std::string(b.begin() + 4, b.begin() + 8), "CDXD");
  EXPECT_EQ(U32(b, 0), 0u);
  EXPECT_EQ(U32(b, 8), 0u);  // source hash, set by whoever writes the cache
  EXPECT_EQ(U16(b, 12), 1u);
  EXPECT_EQ(U16(b, 14), 44u);
  // The parts follow one another without gaps: the offset table at 44 + 72 = 116, the pool at 116
  // + 24 = 140, the end at 140 + 16 = 156.
  EXPECT_EQ(U32(b, 32), 44u);
  EXPECT_EQ(U32(b, 36), 44u + 12 * 6);
  EXPECT_EQ(U32(b, 40), 44u + 12 * 6 + 4 * 6);
  EXPECT_EQ(U32(b, 28), 4u * 3 + 2 * 2);  // "*A:\0*B:\0*C:\0x\0y\0"
  EXPECT_EQ(U32(b, 16), b.size());
  EXPECT_EQ(U32(b, 16), 44u + 72 + 24 + 16);
  EXPECT_EQ(U32(b, 44 + 8), 6u);       // record 0: the record count
  EXPECT_EQ(U32(b, 44 + 12 + 8), 4u);  // record 1 (A): its run starts at 4
  EXPECT_EQ(U16(b, 44 + 12 * 4), 3u);  // record 4 is C (string 3)
  const size_t offsets = 44 + 72;
  EXPECT_EQ(U32(b, offsets), 6u);
  // Each step is the length of the string before plus its zero byte: 4 for *A:, *B: and *C:, then
  // 2 for x, which puts y at 14.
  const std::vector<DWORD> expectedOffsets{0, 4, 8, 12, 14};
  for (size_t i = 1; i < 6; ++i) EXPECT_EQ(U32(b, offsets + 4 * i), expectedOffsets[i - 1]) << i;
  // The explicit length 16 is needed because the literal holds zero bytes; without it the string
  // would end after *A:.
  EXPECT_EQ(std::string(b.begin() + 44 + 72 + 24, b.end()), std::string("*A:\0*B:\0*C:\0x\0y\0", 16));
}

TEST(DeviceDescriptionBinaryTest, StringsInUnsignedByteOrder) {
  TestSystem system;
  // Keys sort after the values here: 'z' is above every value's first byte
  // but 0xC3.
  const DeviceDescriptionBinary d =
      BuildDescription(system, "zb: B\nzc: A\nzd: AB\nze: a\nzf: \"\"\nzg: \xC3\xA9\nzh: A\n");
  // Read as signed, 0xC3 would be -61 and its string would come before A; here it must be last.
  // The empty value is a string like any other and takes index 1, since index 0 names none.
  const std::vector<std::string> expected{"", "A", "AB", "B", "a", "zb:", "zc:", "zd:", "ze:", "zf:", "zg:", "zh:",
                                          "\xC3\xA9"};
  ASSERT_EQ(d.StringCount(), expected.size() + 1);
  EXPECT_EQ(d.StringOffsets()[0], expected.size() + 1);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(d.StringAt(static_cast<WORD>(i + 1)), expected[i]) << i;
  // Each record names its strings by index; "A" is stored once.
  EXPECT_EQ(d.Records()[2].valueIndex, 2);  // zc: A
  // Without blocks, record i is the i-th line of the text, so 7 is zh and 5 is zf.
  EXPECT_EQ(d.Records()[7].valueIndex, 2);  // zh: A
  EXPECT_EQ(d.Records()[5].valueIndex, 1);  // zf: ""
  EXPECT_STREQ(d.StringAt(0), "");
  EXPECT_STREQ(d.StringAt(500), "");
}

TEST(DeviceDescriptionBinaryTest, HangingBlocksAreLeftOut) {
  TestSystem system;
  // Neither the block at the top nor the one nested directly in F's block has a node above it.
  // Their nodes get no record, and *H:, 1, *G: and 2 get no string.
  const DeviceDescriptionBinary d = BuildDescription(system, "{\n*H: 1\n}\n*F: x\n{\n{\n*G: 2\n}\n}\n");
  // 1 F, 2 terminator, 3 F's run (empty: its block only hangs).
  ASSERT_EQ(d.RecordCount(), 4u);
  EXPECT_EQ(Key(d, 1), "*F:");
  EXPECT_EQ(d.Records()[1].firstChild, 3u);
  EXPECT_EQ(d.Records()[3].keyIndex, 0);
  EXPECT_EQ(d.StringCount(), 3);  // *F: and x only
}

TEST(DeviceDescriptionBinaryTest, StringLimit) {
  TestSystem system;
  // 256 features (keys *Feature: and *Option:, 256 names) with `options`
  // distinct option names in all.
  const auto text = [](int options) {
    std::string t;
    for (int f = 0; f < 256 && options > 0; ++f) {
      t += "*Feature: f" + std::to_string(f) + "\n{\n";
      // f * 256 + o numbers the options across all features, so no name repeats. The count runs
      // down along with o, so the last feature used may hold fewer than 256.
      for (int o = 0; o < 256 && options > 0; ++o, --options) t += "*Option: o" + std::to_string(f * 256 + o) + "\n";
      t += "}\n";
    }
    // Every one of the 256 names, also those left without options.
    for (int f = 0; f < 256; ++f) t += "*Feature: f" + std::to_string(f) + "\n";
    return t;
  };
  // 65534 less 2 keys and 256 feature names leaves 65276 options. They fill 254 features and put
  // 252 into the next one, so f255 gets no block; without the second loop its name would be
  // missing and the total one string short.
  const int fits = static_cast<int>(kMaxDescriptionStrings) - 2 - 256;
  const DeviceDescriptionBinary full = BuildDescription(system, text(fits));
  ASSERT_FALSE(full.IsEmpty());
  EXPECT_EQ(full.StringCount(), 65535);
  // One more option name passes the limit, and the outcome is the empty form, not a shortened one.
  EXPECT_TRUE(BuildDescription(system, text(fits + 1)).IsEmpty());
}

// A valid image of a small description, for the read checks below.
std::vector<BYTE> SampleImage(TestSystem& system) {
  // Eight records and eight offset entries, 222 bytes in all; the last run is Long's empty block.
  // Bytes returns a copy, so the image outlives the temporary description.
  return BuildDescription(system, "*Feature: Duplex\n{\n*Option: None\n*Option: Long\n{\n}\n}\n*ModelName: M\n").Bytes();
}

TEST(DeviceDescriptionBinaryTest, ReadsWhatItWrites) {
  TestSystem system;
  const DeviceDescriptionBinary built = BuildDescription(system, "*Feature: Duplex\n{\n*Option: None\n}\n");
  CKpFile file;
  ASSERT_TRUE(file.Open(u"C:\\desc\\cache.dxdc", 1));
  EXPECT_EQ(built.Write(file), built.Header().totalSize);
  // Closed before the read, so that Read opens a finished file.
  file.Close();

  DeviceDescriptionBinary read;
  ASSERT_TRUE(read.Read(u"C:\\desc\\cache.dxdc"));
  EXPECT_EQ(read.Bytes(), built.Bytes());
  EXPECT_EQ(Key(read, 1), "*Feature:");
  EXPECT_STREQ(read.StringAt(read.Records()[1].valueIndex), "Duplex");
}

TEST(DeviceDescriptionBinaryTest, MissingOrShortFilesReadAsTheEmptyForm) {
  TestSystem system;
  DeviceDescriptionBinary d;
  EXPECT_FALSE(d.Read(u"C:\\desc\\none.dxdc"));
  EXPECT_TRUE(d.IsEmpty());
  std::vector<BYTE> image = SampleImage(system);
  // Cut down to the bare header, whose total size still speaks of the full form.
  image.resize(44);
  compat::testing::WriteHostFile(system.Host(u"C:\\desc\\short.dxdc"), std::string(image.begin(), image.end()));
  EXPECT_FALSE(d.Read(u"C:\\desc\\short.dxdc"));
  EXPECT_TRUE(d.IsEmpty());
  EXPECT_EQ(d.Header().totalSize, 44u);
  EXPECT_EQ(d.Header().sourceHash, 0xFFFFFFFFu);
}

// Files of about 64 KiB and larger: a form of each size is read whole, and
// the same bytes with one byte more or less are refused.
TEST(DeviceDescriptionBinaryTest, ReadsLargeFilesWhole) {
  TestSystem system;
  // One top-level node whose value is `length` letters: the form grows by
  // one byte per letter.
  const auto build = [&](size_t length) {
    return BuildDescription(system, "*ModelName: " + std::string(length, 'm') + "\n").Bytes();
  };
  // With one letter the form takes 44 + 36 + 12 + 14 = 106 bytes, so `fixed` is 105 and a size of
  // 65535 asks for 65430 letters.
  const size_t fixed = build(1).size() - 1;
  // The first three sizes lie just below, on and just above 64 KiB. At 65536 and 131072, a reader
  // fetching in 64 KiB steps would get full steps only and learn of the end from one more read.
  for (const size_t size : {size_t{65535}, size_t{65536}, size_t{65537}, size_t{131072}, size_t{300001}}) {
    const std::vector<BYTE> image = build(size - fixed);
    ASSERT_EQ(image.size(), size);
    const struct {
      const char* name;
      std::vector<BYTE> bytes;
      bool accepted;
    } files[] = {
        {"the form", image, true},
        {"one byte more", [&] { auto b = image; b.push_back(0); return b; }(), false},
        {"one byte less", std::vector<BYTE>(image.begin(), image.end() - 1), false},
    };
    for (const auto& f : files) {
      compat::testing::WriteHostFile(system.Host(u"C:\\desc\\large.dxdc"),
                                     std::string(f.bytes.begin(), f.bytes.end()));
      DeviceDescriptionBinary d;
      EXPECT_EQ(d.Read(u"C:\\desc\\large.dxdc"), f.accepted) << size << ": " << f.name;
      if (f.accepted) {
        EXPECT_EQ(d.Bytes(), image) << size;
        EXPECT_EQ(d.StringAt(d.Records()[1].valueIndex), std::string(size - fixed, 'm')) << size;
      } else {
        EXPECT_TRUE(d.IsEmpty()) << size << ": " << f.name;
      }
    }
  }
}

TEST(DeviceDescriptionBinaryTest, InconsistentImagesAreRefused) {
  TestSystem system;
  const std::vector<BYTE> good = SampleImage(system);
  DeviceDescriptionBinary check;
  // The unchanged sample must pass first; otherwise the refusals below would prove nothing.
  ASSERT_TRUE(check.ReadImage(good.data(), good.size()));
  // For the sample these are 8 records, 8 offset entries, an offset table at 44 + 96 = 140, a pool
  // at 140 + 32 = 172 and a pool size of 50.
  const DWORD records = U32(good, 20);
  const WORD strings = U16(good, 24);
  const size_t recordAt = 44, offsetsAt = U32(good, 36), poolAt = U32(good, 40);
  const DWORD poolSize = U32(good, 28);

  // Record i starts at recordAt + 12 * i, with its value index 2 bytes in and its first child 8
  // bytes in; offset entry i is at offsetsAt + 4 * i. The high bits of entry 0 may differ because
  // the string count is 16 bits wide: 8 + 0x10000 still counts as 8.
  const struct {
    const char* name;
    std::function<void(std::vector<BYTE>&)> change;
    bool accepted;
  } cases[] = {
      {"other magic and version", [](auto& b) { PutU32(b, 4, 0x12345678); PutU16(b, 12, 7); }, true},
      {"other source hash", [](auto& b) { PutU32(b, 8, 42); }, true},
      {"total size one too large", [](auto& b) { PutU32(b, 16, U32(b, 16) + 1); }, false},
      {"total size one too small", [](auto& b) { PutU32(b, 16, U32(b, 16) - 1); }, false},
      {"file one byte longer", [](auto& b) { b.push_back(0); }, false},
      {"file one byte shorter", [](auto& b) { b.pop_back(); }, false},
      {"string count 5, offset entry 0 6", [&](auto& b) { PutU32(b, offsetsAt, strings + 1); }, false},
      {"offset entry 0 with other high bits", [&](auto& b) { PutU32(b, offsetsAt, strings + 0x10000); }, true},
      {"record 0 disagrees", [&](auto& b) { PutU32(b, recordAt + 8, records + 1); }, false},
      {"record table elsewhere", [](auto& b) { PutU32(b, 32, 48); }, false},
      {"header size not 44", [](auto& b) { PutU16(b, 14, 40); PutU32(b, 32, 40); }, false},
      {"offset table elsewhere", [](auto& b) { PutU32(b, 36, U32(b, 36) + 4); }, false},
      {"pool elsewhere", [](auto& b) { PutU32(b, 40, U32(b, 40) - 4); }, false},
      {"first child outside the table", [&](auto& b) { PutU32(b, recordAt + 12 + 8, 1000); }, false},
      {"first child back to the top", [&](auto& b) { PutU32(b, recordAt + 12 + 8, 1); }, false},
      {"two records share a run", [&](auto& b) { PutU32(b, recordAt + 24 + 8, U32(b, recordAt + 12 + 8)); }, false},
      {"key index past the offset table", [&](auto& b) { PutU16(b, recordAt + 12, strings); }, false},
      {"value index past the offset table", [&](auto& b) { PutU16(b, recordAt + 12 + 2, 0xFFFF); }, false},
      {"string offset past the pool", [&](auto& b) { PutU32(b, offsetsAt + 4, poolSize); }, false},
      {"pool without its last zero", [&](auto& b) { b[poolAt + poolSize - 1] = 'x'; }, false},
      {"terminator with a first child", [&](auto& b) { PutU32(b, recordAt + 12 * 3 + 8, 4); }, false},
      {"terminator with a value", [&](auto& b) { PutU16(b, recordAt + 12 * 3 + 2, 1); }, false},
      {"run without a terminator",
       [&](auto& b) { PutU16(b, recordAt + 12 * (records - 1), 1); }, false},
      // Records: 1 Duplex (block at 4), 2 ModelName, 3 end; 4 None, 5 Long
      // (its empty block at 7), 6 end; 7 end.
      {"the empty block moved to a record of the top level",
       [&](auto& b) { PutU32(b, recordAt + 12 * 2 + 8, 7); PutU32(b, recordAt + 12 * 5 + 8, 0); }, true},
      {"two blocks named in the other order",
       [&](auto& b) { PutU32(b, recordAt + 12 * 1 + 8, 7); PutU32(b, recordAt + 12 * 2 + 8, 4);
                      // Long gives up its block, so both runs are still named once and only their
                      // order is wrong: Duplex comes first in the table, so its run would have to
                      // be the one at 4, not the one at 7.
                      PutU32(b, recordAt + 12 * 5 + 8, 0); }, false},
      {"a record naming the run it is in", [&](auto& b) { PutU32(b, recordAt + 12 * 5 + 8, 4); }, false},
      {"a record of each level naming the empty block",
       [&](auto& b) { PutU32(b, recordAt + 12 * 2 + 8, 7); }, false},
      {"a last run nobody names", [&](auto& b) { PutU32(b, recordAt + 12 * 5 + 8, 0); }, false},
  };
  for (const auto& c : cases) {
    // Each case patches its own copy, so changes never add up.
    std::vector<BYTE> image = good;
    c.change(image);
    DeviceDescriptionBinary d;
    EXPECT_EQ(d.ReadImage(image.data(), image.size()), c.accepted) << c.name;
    EXPECT_EQ(d.IsEmpty(), !c.accepted) << c.name;
    // A refusal must leave nothing of the image behind, not even its total size.
    if (!c.accepted) {
      EXPECT_EQ(d.Header().totalSize, 44u) << c.name;
    }
    // The same bytes as a file.
    compat::testing::WriteHostFile(system.Host(u"C:\\desc\\case.dxdc"), std::string(image.begin(), image.end()));
    DeviceDescriptionBinary fromFile;
    EXPECT_EQ(fromFile.Read(u"C:\\desc\\case.dxdc"), c.accepted) << c.name;
    if (c.accepted) {
      // Equal bytes show that an accepted image is kept as it is, a different magic, version or
      // source hash included.
      EXPECT_EQ(fromFile.Bytes(), image) << c.name;
    }
  }
}

}  // namespace
}  // namespace Kppf
