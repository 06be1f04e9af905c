// The sample model's device-data pair and the device-data fuzz seeds are
// committed files made by the test support's writer: these tests fail while
// a committed file differs from what the writer makes now, and write the
// files instead when KP_UPDATE_SAMPLE=1 is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "render/testing/device_data_helpers.h"
#include "render/testing/device_data_source.h"
#include "render/testing/device_data_writer.h"
#include "render/testing/device_font_helpers.h"
#include "compat/testing/source_tree.h"

namespace {

using render::testing::DeviceDataWriter;

using compat::testing::SourceDir;

bool Updating() {
  const char* update = std::getenv("KP_UPDATE_SAMPLE");
  return update != nullptr && std::string(update) == "1";
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream f(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Compares `file` with `bytes`, or writes it when updating.
void CheckOrWrite(const std::filesystem::path& file, const std::string& bytes) {
  if (Updating()) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    f.close();
    ASSERT_TRUE(f) << "cannot write " << file;
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(file)) << file << " is missing; run with KP_UPDATE_SAMPLE=1 to write it";
  const std::string committed = ReadFile(file);
  if (committed == bytes) return;
  size_t at = 0;
  while (at < committed.size() && at < bytes.size() && committed[at] == bytes[at]) ++at;
  ADD_FAILURE() << file << " (" << committed.size() << " bytes) differs from what the writer makes ("
                << bytes.size() << " bytes) from byte " << at
                << " on; run the test with KP_UPDATE_SAMPLE=1 to write it again";
}

DeviceDataWriter SampleWriter() {
  DeviceDataWriter w;
  std::string error;
  EXPECT_TRUE(render::testing::LoadDeviceDataSource(SourceDir() / "data/sample/KPSAMPLE_devdata.txt", w, error))
      << error;
  return w;
}

uint32_t Le(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int k = bytes - 1; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(b.at(at + static_cast<size_t>(k)));
  return v;
}

TEST(SampleDeviceDataTest, CommittedPairIsWhatTheWriterMakesOfTheSource) {
  const DeviceDataWriter w = SampleWriter();
  CheckOrWrite(SourceDir() / "data/sample/KPSAMPLE.ddd", w.Ddd());
  CheckOrWrite(SourceDir() / "data/sample/KPSAMPLE.cdd", w.Cdd());
}

TEST(SampleDeviceDataTest, FuzzSeedsAreTheWritersPairs) {
  const std::filesystem::path corpus = SourceDir() / "fuzz/corpus/fuzz_device_data";
  CheckOrWrite(corpus / "sample", render::testing::JoinDeviceDataPair(SampleWriter()));
  for (const auto& [name, writer] : render::testing::SmallDeviceDataPairs()) {
    SCOPED_TRACE(name);
    CheckOrWrite(corpus / name, render::testing::JoinDeviceDataPair(writer));
  }
}

// Seeds of the device-font fuzz target: a first byte that chooses (even: a
// font data block, odd: a glyph-set resource), then the bytes.
TEST(SampleDeviceDataTest, DeviceFontFuzzSeedsAreTheHelpersFonts) {
  using render::testing::DeviceFontSpec;
  const std::filesystem::path corpus = SourceDir() / "fuzz/corpus/fuzz_device_fonts";
  DeviceFontSpec swiss;
  swiss.extent.assign(0x7E - 0x20 + 1, 556);
  swiss.kerning = {{'A', 'V', -80}, {'T', 'o', -60}};
  swiss.extMetrics = {{14, 718}, {16, 523}, {18, 900}, {34, 50}, {46, 50}};
  DeviceFontSpec fixed;
  fixed.pitchAndFamily = 0x30;
  fixed.averageWidth = 600;
  fixed.maximumWidth = 600;
  DeviceFontSpec jis;
  jis.charSet = 0x80;
  jis.pitchAndFamily = 0x30;
  jis.first = 0x20;
  jis.last = 0xDF;
  jis.extent.assign(0xDF - 0x20 + 1, 500);
  jis.pairs = {{0x8140, 1000}, {0x8141, 0x8000}, {0x9000, 1000}};
  jis.ranges = {{0x8141, 0x9FFC, 1000}};
  jis.arrays = {{0xE040, 0xE042, {900, 950, 1000}}};
  // A glyph-set resource: {size, accelerators, glyphs, runs}, two runs, the
  // handles.
  std::string glyphs;
  for (uint32_t v : {40u, 0u, 3u, 2u}) glyphs += std::string(reinterpret_cast<const char*>(&v), 4);
  for (uint16_t v : {uint16_t{0x20}, uint16_t{2}, uint16_t{0}, uint16_t{0}, uint16_t{0x3000}, uint16_t{1},
                     uint16_t{0}, uint16_t{0}}) {
    glyphs += std::string(reinterpret_cast<const char*>(&v), 2);
  }
  for (uint32_t v : {1u, 2u, 3u}) glyphs += std::string(reinterpret_cast<const char*>(&v), 4);
  CheckOrWrite(corpus / "swiss", std::string(1, '\0') + render::testing::MakeDeviceFontData(swiss));
  CheckOrWrite(corpus / "fixed", std::string(1, '\0') + render::testing::MakeDeviceFontData(fixed));
  CheckOrWrite(corpus / "shift_jis", std::string(1, '\0') + render::testing::MakeDeviceFontData(jis));
  CheckOrWrite(corpus / "glyph_set", std::string(1, '\1') + glyphs);
}

// What the sample's index holds, read from the committed .ddd by hand: the
// papers, trays, settings and fonts the sample model describes, in that
// order, with the files that hold them.
TEST(SampleDeviceDataTest, IndexesHoldTheSamplesRecords) {
  const std::string ddd = ReadFile(SourceDir() / "data/sample/KPSAMPLE.ddd");
  ASSERT_GT(ddd.size(), 0xE4u);
  EXPECT_EQ(Le(ddd, 0x5C, 1) << 24 | Le(ddd, 0x5D, 1) << 16 | Le(ddd, 0x5E, 1) << 8 | Le(ddd, 0x5F, 1), 0x2000u);
  EXPECT_EQ(ddd.substr(0x60, 15), std::string("KP Sample 3000\0", 15));
  const uint32_t directory = Le(ddd, 0xE0, 4) + 0xEA;
  // {slot in the directory's kind order, kind, the (file number, id) entries}
  const struct {
    int slot;
    int kind;
    std::vector<std::pair<uint32_t, uint32_t>> entries;
  } expected[] = {
      {8, 10, {{2, 9}, {2, 1}, {2, 8}, {2, 262}}},
      {2, 5, {{2, 1}, {2, 2}, {2, 3}, {2, 4}}},
      {1, 4, {{2, 274}}},
      {12, 14, {{2, 301}, {2, 302}}},
      {0, 3, {{2, 4100}}},
      {11, 13, {{2, 4101}, {2, 4102}}},
      {9, 11, {{0, 1}, {0, 2}, {0, 3}, {0, 4}}},
      {4, 17, {{2, 101}, {2, 108}, {2, 109}, {2, 200}, {2, 401}, {2, 408}, {2, 409}, {2, 462}, {2, 310}, {2, 311}}},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.kind);
    const uint32_t index = Le(ddd, directory + 7 * static_cast<uint32_t>(e.slot) + 3, 4);
    ASSERT_EQ(Le(ddd, index + 4, 2), e.entries.size());
    for (size_t i = 0; i < e.entries.size(); ++i) {
      const size_t entry = index + 6 + 7 * i;
      EXPECT_EQ(Le(ddd, entry, 1), e.entries[i].first);
      EXPECT_EQ(Le(ddd, entry + 1, 2), e.entries[i].second);
    }
  }
}

}  // namespace
