// kphost sheet through the mixed-size dialog's picture: the class the
// control factory chose for it, the bitmap it shows or, for the QWL
// language, its layers, as the dialog's switch and the partner pages'
// orientation change; and the composed picture written as a BMP file.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "host/sheet_command_fixture.h"

namespace {

using SheetMixedSizePictureTest = kphost::testing::SheetCommandTest;

constexpr char kHeader[] = "  mixed-size picture BMP_D010_MixBitmap, item 3350: ";

// The Paper/Output tab's paper menu opens the dialog; the switch is ticked,
// then the partner pages are turned to landscape.
std::vector<std::string> Script(std::vector<std::string> before, const std::filesystem::path& pictures) {
  std::vector<std::string> args = std::move(before);
  for (const char* arg : {"--page", "8", "--click", "BTN_T003_SelectPaper", "--choose", "Mixed Sizes...", "--set",
                          "CHK_D010_EnableMixSizePrint=on", "--set", "CMB_D010_MixPageOrientation=#2", "--ok",
                          "--pictures"})
    args.push_back(arg);
  args.push_back(pictures.string());
  return args;
}

// A 24-bit BMP file read whole; its size and the colour at a point.
struct Bmp {
  std::string bytes;
  int32_t Number(size_t at) const {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
                                static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
                                static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
                                static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24);
  }
  int32_t Width() const { return Number(18); }
  int32_t Height() const { return Number(22); }
  // 0xRRGGBB at (x, y) from the top left (the rows are stored bottom-up).
  uint32_t At(int x, int y) const {
    const size_t row = (static_cast<size_t>(Width()) * 3 + 3) / 4 * 4;
    const size_t at = static_cast<size_t>(Number(10)) + row * static_cast<size_t>(Height() - 1 - y) +
                      static_cast<size_t>(x) * 3;
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<unsigned char>(bytes[at]);
  }
};

Bmp ReadBmp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bmp{std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())};
}

class PicturesDir {
 public:
  explicit PicturesDir(const std::filesystem::path& root)
      : path_(root.parent_path() / (root.filename().string() + "-mixed-pictures")) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~PicturesDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The sample's page language: the first picture, whose bitmap is the plain
// sheet until the switch is ticked, then the combination's (A4 with A3
// pages, portrait, then landscape).
TEST_F(SheetMixedSizePictureTest, TheFirstPictureShowsTheBitmapOfTheCombination) {
  const PicturesDir pictures(root_);
  std::string out, err;
  ASSERT_EQ(Run(Script({}, pictures.path()), out, err), 0) << out << err;
  ExpectInOrder(out, {"> --click BTN_T003_SelectPaper --choose Mixed Sizes...", "dialog \"Mixed Sizes\"",
                      "    Static #3350 \"\" enabled visible picture 56568 drawn 66x44",
                      std::string(kHeader) + "CBitmapCtrl_MixBitmap, bitmap 56568",
                      "> --set CHK_D010_EnableMixSizePrint=on",
                      "    Static #3350 \"\" enabled visible picture 55800 drawn 66x44",
                      std::string(kHeader) + "CBitmapCtrl_MixBitmap, bitmap 55800",
                      "> --set CMB_D010_MixPageOrientation=#2",
                      "    Static #3350 \"\" enabled visible picture 55804 drawn 66x44",
                      std::string(kHeader) + "CBitmapCtrl_MixBitmap, bitmap 55804", "> --ok"});
  const Bmp picture = ReadBmp(pictures.path() / "BMP_D010_MixBitmap.bmp");
  ASSERT_GT(picture.bytes.size(), 54u) << out;
  EXPECT_EQ(picture.bytes.substr(0, 2), "BM");
  EXPECT_EQ(picture.Width(), 154);
  EXPECT_EQ(picture.Height(), 143);
  // The landscape partner sheet's frame at the left, black.
  EXPECT_EQ(picture.At(0, 30), 0x000000u);
}

// QWL: the layered picture, one plain sheet while mixed sizes are off, then
// the two sheets and their pages for A4, the partner pages turning with the
// orientation (the big Z-fold step has no row without Z-folding).
TEST_F(SheetMixedSizePictureTest, TheLayeredPictureOfQwlListsItsLayers) {
  const PicturesDir pictures(root_);
  std::string out, err;
  ASSERT_EQ(Run(Script({"--pdl", "QWL"}, pictures.path()), out, err), 0) << out << err;
  ExpectInOrder(out, {"> --click BTN_T003_SelectPaper --choose Mixed Sizes...", "dialog \"Mixed Sizes\"",
                      "    Static #3350 \"\" enabled visible picture 24257,56568 drawn 154x143",
                      std::string(kHeader) + "CBitmapCtrl_MixBitmap_QWL", "    layer 56568 at 0,0",
                      "> --set CHK_D010_EnableMixSizePrint=on",
                      std::string(kHeader) + "CBitmapCtrl_MixBitmap_QWL", "    layer 24034 at 32,31",
                      "    layer 24040 at 80,44", "    layer 24036 at 27,26", "    layer 24140 at 35,53",
                      "    layers failed", "> --set CMB_D010_MixPageOrientation=#2",
                      "    Static #3350 \"\" enabled visible picture 24257,24034,24042,24036,24140 drawn 154x143",
                      std::string(kHeader) + "CBitmapCtrl_MixBitmap_QWL", "    layer 24034 at 32,31",
                      "    layer 24042 at 75,57", "    layer 24036 at 27,26", "    layer 24140 at 35,53",
                      "    layers failed", "> --ok"});
  const Bmp picture = ReadBmp(pictures.path() / "BMP_D010_MixBitmap.bmp");
  ASSERT_GT(picture.bytes.size(), 54u) << out;
  EXPECT_EQ(picture.Width(), 154);
  EXPECT_EQ(picture.Height(), 143);
  // Sheet A's right edge (x 32 + 59) below sheet C, black; outside the
  // sheets the tiled background shows, never the transparent magenta.
  EXPECT_EQ(picture.At(91, 100), 0x000000u);
  EXPECT_NE(picture.At(140, 5), 0xff00ffu);
}

}  // namespace
