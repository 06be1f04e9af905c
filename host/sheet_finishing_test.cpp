// kphost sheet through the sample's finishing preview on the Layout tab:
// its layers and hover texts follow the duplex, staple and mixed-size
// settings, and its picture is written with the others.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/sheet_command_fixture.h"

namespace {

using SheetFinishingTest = kphost::testing::SheetCommandTest;

constexpr char kHeader[] = "  finishing preview BMP_T013_FinishingBitmap, item 2750:\n";

// The preview's block after the action line `action`.
std::string BlockAfter(const std::string& out, const std::string& action) {
  const size_t at = out.find("> " + action + "\n");
  if (at == std::string::npos) return {};
  const size_t start = out.find(kHeader, at);
  if (start == std::string::npos) return {};
  const size_t end = out.find("tip 5:", start);
  return out.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST_F(SheetFinishingTest, StaplingAndTwoSidedPrintingAddTheirLayersAndMixedSizesTheStapleTip) {
  const std::filesystem::path pictures = root_.parent_path() / (root_.filename().string() + "-pictures");
  std::filesystem::remove_all(pictures);
  std::filesystem::create_directories(pictures);
  std::string out, err;
  ASSERT_EQ(Run({"--page", "2", "--page", "1", "--set", "CMB_T002_Duplex=#2", "--page", "2", "--set",
                 "CMB_T004_StapleInMenu=#2", "--set", "CMB_T004_EnableMixSizePrint=#2", "--pictures",
                 pictures.string()},
                out, err),
            0)
      << out << err;

  // One-sided, no staple: the sheet, its page, the orientation and the
  // collation icons; only those two icons have hover texts.
  const std::string plain = BlockAfter(out, "--page 2");
  EXPECT_EQ(plain, std::string(kHeader) +
                       "  layer 23301 at 95,15\n"
                       "  layer 23303 at 104,24\n"
                       "  layer 24157 at 2,0\n"
                       "  layer 24166 at 2,32\n"
                       "  tip 0: Orientation: Portrait\n"
                       "  tip 1: Collate: On\n"
                       "  tip 2: none\n"
                       "  tip 3: none\n"
                       "  tip 4: none\n  ")
      << out;
  // Two-sided: the back side and the two-sided mark; then the staple at the
  // top left corner, whose icon has no text while mixed sizes are off.
  const std::string stapled = BlockAfter(out, "--set CMB_T004_StapleInMenu=#2");
  ExpectInOrder(stapled, {"  layer 23301 at 95,15", "  layer 23303 at 104,24", "  layer 23503 at 140,7",
                          "  layer 23796 at 156,7", "  layer 23806 at 97,17", "  layer 24157 at 2,0", "  tip 4: none"});
  // Mixed sizes: the mixed-size icon, and its hover text lists the staple.
  const std::string mixed = BlockAfter(out, "--set CMB_T004_EnableMixSizePrint=#2");
  ExpectInOrder(mixed, {"  layer 23503 at 140,7", "  layer 23806 at 97,17", "  layer 24245 at 36,0",
                        "  tip 4: Staple: 1 Staple, Mixed Sizes: On"});

  // The picture: the client area of the preview, 24 bits.
  const std::filesystem::path picture = pictures / "BMP_T013_FinishingBitmap.bmp";
  ASSERT_TRUE(std::filesystem::exists(picture)) << out;
  std::ifstream file(picture, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 54u);
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  EXPECT_EQ(static_cast<unsigned char>(bytes[28]), 24);
  std::filesystem::remove_all(pictures);
}

}  // namespace
