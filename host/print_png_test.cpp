// kphost print --core ps --png DIR: Ghostscript renders each page of the
// job into DIR, where the sample page's marks show; --png only goes with
// the PostScript core.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "compat/testing/source_tree.h"
#include "host/print.h"
#include "host/pscript/ps_png.h"

namespace kphost {
namespace {

class PrintPngTest : public ::testing::Test {
 protected:
  PrintPngTest() {
    static int serial = 0;
    folder_ = std::filesystem::temp_directory_path() /
              ("kp-print-png-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  ~PrintPngTest() override { std::filesystem::remove_all(folder_); }

  // The picture's width, height, the count of pixels that are not white and
  // the pixels (three bytes each, red, green, blue, row by row).
  struct Picture {
    int width = 0, height = 0, marked = 0;
    std::vector<png_byte> rgb;
  };
  static bool Decode(const std::filesystem::path& file, Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
      png_image_free(&image);
      return false;
    }
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
      picture.marked += !(rgb[i] == 255 && rgb[i + 1] == 255 && rgb[i + 2] == 255);
    picture.rgb = std::move(rgb);
    return true;
  }

  PrintOptions Options(const std::vector<std::string>& settings, const std::string& run) const {
    PrintOptions options;
    options.root = folder_ / ("root-" + run);
    options.data = compat::testing::SourceDir() / "data";
    options.plugin = KP_RENDERHOOK_PATH;
    options.uiPlugin = KP_SHEETUI_PATH;
    options.settings = settings;
    options.pages = 2;
    options.postScript = true;
    options.out = folder_ / (run + ".ps");
    options.png = folder_ / run;
    return options;
  }

  std::filesystem::path folder_;
};

TEST_F(PrintPngTest, GhostscriptRendersEachPageIntoTheFolder) {
  PrintOptions options;
  options.root = folder_ / "root";
  options.data = compat::testing::SourceDir() / "data";
  options.plugin = KP_RENDERHOOK_PATH;
  options.uiPlugin = KP_SHEETUI_PATH;
  options.pages = 2;
  options.postScript = true;
  options.out = folder_ / "job.ps";
  options.png = folder_ / "pages";
  std::ostringstream out, err;
  ASSERT_EQ(RunPrint(options, out, err), 0) << out.str() << err.str();
  EXPECT_EQ(err.str(), "");
  EXPECT_NE(out.str().find("Ghostscript rendered 2 pages into " + options.png.string() + "\n"), std::string::npos)
      << out.str();
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(options.png)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"page1.png", "page2.png"}));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Picture picture;
    ASSERT_TRUE(Decode(options.png / name, picture));
    EXPECT_EQ(picture.width, 595);  // A4 at 72 dots per inch
    EXPECT_EQ(picture.height, 842);
    EXPECT_GT(picture.marked, 500) << "the sample page's marks";
  }
  // A second run into the same folder leaves no picture of the first.
  options.pages = 1;
  std::ostringstream again, againErr;
  ASSERT_EQ(RunPrint(options, again, againErr), 0) << againErr.str();
  EXPECT_TRUE(std::filesystem::exists(options.png / "page1.png"));
  EXPECT_FALSE(std::filesystem::exists(options.png / "page2.png"));
}

// The count of the picture's pixels within 2 of the colour (red, green, blue).
int CountColour(const std::vector<png_byte>& rgb, int red, int green, int blue) {
  int count = 0;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3)
    count += std::abs(rgb[i] - red) <= 2 && std::abs(rgb[i + 1] - green) <= 2 && std::abs(rgb[i + 2] - blue) <= 2;
  return count;
}

// The watermark chosen by --set wmName travels with the document's DEVMODE
// to the job: Ghostscript shows it on every page, in the predefined
// watermark's colour lightened by its density; without a watermark no pixel
// has that colour.
TEST_F(PrintPngTest, TheWatermarkChosenBySetIsOnEveryPage) {
  struct Case {
    const char* name;
    int red, green, blue;  // the watermark's colour, lightened
  } cases[] = {
      {"Draft", 191, 191, 191},       // grey 128 at density 50
      {"Confidential", 255, 51, 51},  // red at density 80
  };
  std::ostringstream plainOut, plainErr;
  const PrintOptions plain = Options({}, "plain");
  ASSERT_EQ(RunPrint(plain, plainOut, plainErr), 0) << plainOut.str() << plainErr.str();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PrintOptions options = Options({std::string("wmName=") + c.name}, c.name);
    std::ostringstream out, err;
    ASSERT_EQ(RunPrint(options, out, err), 0) << out.str() << err.str();
    EXPECT_EQ(err.str(), "");
    for (const char* page : {"page1.png", "page2.png"}) {
      SCOPED_TRACE(page);
      Picture marked, bare;
      ASSERT_TRUE(Decode(options.png / page, marked));
      ASSERT_TRUE(Decode(plain.png / page, bare));
      EXPECT_GT(CountColour(marked.rgb, c.red, c.green, c.blue), 1000);
      EXPECT_EQ(CountColour(bare.rgb, c.red, c.green, c.blue), 0);
    }
  }
}

// A name that no watermark has is refused: the job would print none.
// --fax-cover --cover-out: the cover sheet's PostScript page that the job
// data carried renders in Ghostscript as one A4 page whose text starts a
// line below 1.5 inches from the top and keeps left of the 7.5-inch column.
TEST_F(PrintPngTest, AFaxCoverSheetRendersAsAnA4Page) {
  PrintOptions options = Options({"JobType=Fax"}, "fax");
  options.png.clear();
  options.pages = 1;
  options.faxCover = true;
  options.coverOut = folder_ / "cover.ps";
  std::ostringstream out, err;
  ASSERT_EQ(RunPrint(options, out, err), 0) << out.str() << err.str();
  EXPECT_NE(out.str().find("wrote the cover sheet to " + options.coverOut.string() + "\n"), std::string::npos)
      << out.str();
  int pages = 0;
  std::string error;
  ASSERT_TRUE(RenderPostScriptPages(options.coverOut, folder_ / "cover", pages, error)) << error;
  ASSERT_EQ(pages, 1);
  Picture picture;
  ASSERT_TRUE(Decode(folder_ / "cover" / "page1.png", picture));
  EXPECT_EQ(picture.width, 595);
  EXPECT_EQ(picture.height, 842);
  int top = -1, right = -1;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const png_byte* p = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
      if (p[0] > 64 || p[1] > 64 || p[2] > 64) continue;
      if (top < 0) top = y;
      right = std::max(right, x);
    }
  EXPECT_GE(top, 108) << "1.5 inches at 72 dots per inch";
  EXPECT_LT(top, 108 + 17) << "within the first line of 12 points";
  EXPECT_GE(right, 0);
  EXPECT_LE(right, 540) << "7.5 inches";
  EXPECT_GT(picture.marked, 1000) << "the headings and lines of the cover";
}

// --cover-out takes the cover of --fax-cover under the PostScript core.
TEST_F(PrintPngTest, CoverOutGoesWithTheFaxCoverUnderThePostScriptCore) {
  const std::string root = (folder_ / "root").string(), data = (compat::testing::SourceDir() / "data").string();
  const std::string cover = (folder_ / "cover.ps").string(), job = (folder_ / "job.ps").string();
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--root", root, "--data", data, "--core", "ps", "--set", "JobType=Fax", "--cover-out", cover, "--out", job},
           {"--root", root, "--data", data, "--set", "JobType=Fax", "--fax-cover", "--cover-out", cover, "--out", job}}) {
    std::ostringstream out, err;
    EXPECT_EQ(PrintCommand(args, KP_RENDERHOOK_PATH, KP_SHEETUI_PATH, "", out, err), 2);
    EXPECT_NE(err.str().find("--cover-out goes with --fax-cover and --core ps"), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(cover));
  }
}

TEST_F(PrintPngTest, AWatermarkNameNoWatermarkHasIsRefused) {
  const PrintOptions options = Options({"wmName=Nonesuch"}, "unknown");
  std::ostringstream out, err;
  EXPECT_EQ(RunPrint(options, out, err), 1);
  EXPECT_NE(err.str().find("kphost: print: --set wmName: no watermark is named \"Nonesuch\"\n"), std::string::npos)
      << err.str();
  EXPECT_FALSE(std::filesystem::exists(options.out));
}

// A job Ghostscript complains about, or cannot read, fails with its words.
TEST_F(PrintPngTest, AJobGhostscriptRefusesFails) {
  const std::filesystem::path job = folder_ / "bad.ps";
  {
    std::ofstream file(job);
    file << "%!PS\nnosuchoperator\nshowpage\n";
  }
  int pages = -1;
  std::string error;
  EXPECT_FALSE(RenderPostScriptPages(job, folder_ / "bad", pages, error));
  EXPECT_NE(error.find("undefined"), std::string::npos) << error;
  EXPECT_FALSE(RenderPostScriptPages(folder_ / "missing.ps", folder_ / "bad", pages, error));
  EXPECT_NE(error.find("gs exited with"), std::string::npos) << error;
}

TEST_F(PrintPngTest, PngGoesWithThePostScriptCore) {
  const std::vector<std::string> args = {"--root", (folder_ / "root").string(), "--data",
                                         (compat::testing::SourceDir() / "data").string(), "--out", "x", "--png", "d"};
  std::ostringstream out, err;
  EXPECT_EQ(PrintCommand(args, KP_RENDERHOOK_PATH, KP_SHEETUI_PATH, "", out, err), 2);
  EXPECT_EQ(err.str().rfind("kphost: print: --png goes with --core ps\n", 0), 0u) << err.str();
}

}  // namespace
}  // namespace kphost
