// kphost watermark preview: both previews of the sample's watermark as
// text and pictures, and the editor's preview dragged with scripted mouse
// steps.
#include "host/watermark_preview.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "compat/testing/source_tree.h"
#include "host/sample_command_fixture.h"
#include "host/watermark.h"
#include "ui/watermark/water_mark_list.h"

namespace {

using compat::testing::SourceDir;

class WatermarkPreviewCommandTest : public kphost::testing::SampleCommandTest {
 protected:
  WatermarkPreviewCommandTest() : SampleCommandTest("wmpreview") {}
  void Release() override {
    SampleCommandTest::Release();
    Kppf::CWaterMarkList::ReleaseInstances();
  }
  int Run(const std::vector<std::string>& args) {
    std::vector<std::string> all{"preview"};
    all.insert(all.end(), args.begin(), args.end());
    all.insert(all.end(), {"--root", (scratch_ / "root").string(), "--data", (SourceDir() / "data").string()});
    std::ostringstream o, e;
    const int code = kphost::WatermarkCommand(all, o, e);
    out = o.str();
    err = e.str();
    Release();
    return code;
  }
  bool Has(const std::string& text) const { return out.find(text) != std::string::npos; }

  std::string out, err;
};

// The preview settings take the job's paper and orientation (A4 upright):
// in a 200 x 200 window the page is 190 high and 190 x 210 / 297 wide,
// centred; turned with --set, 190 wide. A watermark at offsets 0, 0 has an
// extent and no bounds; both pictures are written.
TEST_F(WatermarkPreviewCommandTest, BothPreviewsShowTheJobsPaper) {
  const std::filesystem::path dir = scratch_ / "pictures";
  ASSERT_EQ(Run({"--select", "Draft", "--pictures", dir.string()}), 0) << err;
  EXPECT_EQ(err, "");
  EXPECT_TRUE(Has("watermark: \"Draft\"\n")) << out;
  for (const char* name : {"BMP_T014_wmPreviewBitmap (tab)", "BMP_D026_wmPreviewBitmap (editor)"}) {
    const size_t at = out.find(std::string("preview ") + name + ":\n");
    ASSERT_NE(at, std::string::npos) << name << "\n" << out;
    const std::string block = out.substr(at, out.find("preview ", at + 8) - at);
    EXPECT_NE(block.find("  paper: A4, orientation Portrait\n  page: left 33, top 5, 134 x 190 control pixels\n"),
              std::string::npos)
        << block;
    EXPECT_NE(block.find("canvas pixels, bounds none\n"), std::string::npos) << block;
    EXPECT_NE(block.find("  canvases: built by this paint (1 build)\n"), std::string::npos) << block;
  }
  for (const char* name : {"BMP_T014_wmPreviewBitmap.bmp", "BMP_D026_wmPreviewBitmap.bmp"}) {
    std::error_code ec;
    EXPECT_GT(std::filesystem::file_size(dir / name, ec), 200u * 200u * 3u) << name;
  }

  ASSERT_EQ(Run({"--select", "Draft", "--set", "wmPreviewOrientation=Landscape"}), 0) << err;
  EXPECT_TRUE(Has("  paper: A4, orientation Landscape\n  page: left 5, top 33, 190 x 134 control pixels\n")) << out;

  // A value the preview setting does not take is refused.
  EXPECT_EQ(Run({"--set", "wmPreviewOrientation=Sideways"}), 2);
  EXPECT_NE(err.find("--set wmPreviewOrientation=Sideways: the model refuses the value"), std::string::npos) << err;
}

// Dragging the editor's preview writes whole millimetres (tenths that are
// multiples of 10) and shows them in items 41038 and 41040 in the unit
// chosen (millimetres: no decimals); after the button is up the page is
// drawn again, now with the watermark's bounds. The tab's preview keeps
// its first picture.
TEST_F(WatermarkPreviewCommandTest, DraggingTheEditorsPreviewWritesWholeMillimetres) {
  ASSERT_EQ(Run({"--select", "Draft", "--set", "wmPosition=LeftTop", "--set", "Units=Millimeter", "--down", "100,100",
                 "--move", "80,60", "--up"}),
            0)
      << err;
  std::istringstream in(out);
  int steps = 0;
  for (std::string line; std::getline(in, line);) {
    int h = 0, v = 0;
    char shownH[16] = {}, shownV[16] = {};
    if (std::sscanf(line.c_str(), "%*[^:]: dragging, wmHorizontal %d, wmVertical %d, item 41038 \"%15[^\"]\", item 41040 \"%15[^\"]\"",
                    &h, &v, shownH, shownV) != 4)
      continue;
    ++steps;
    EXPECT_EQ(h % 10, 0) << line;
    EXPECT_EQ(v % 10, 0) << line;
    EXPECT_EQ(std::string(shownH), std::to_string(h / 10)) << line;
    EXPECT_EQ(std::string(shownV), std::to_string(v / 10)) << line;
  }
  EXPECT_EQ(steps, 2) << out;  // the press and the move drag; the release does not
  EXPECT_TRUE(Has("\nup: not dragging, wmHorizontal ")) << out;
  const size_t after = out.find("after the mouse steps:\npreview BMP_D026_wmPreviewBitmap (editor):\n");
  ASSERT_NE(after, std::string::npos) << out;
  EXPECT_EQ(out.find("bounds none", after), std::string::npos) << out.substr(after);
  EXPECT_NE(out.find("  canvases: kept (1 build)\n", after), std::string::npos) << out.substr(after);
}

TEST_F(WatermarkPreviewCommandTest, BadCommandLines) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--down", "1"}, {"--size", "5x5"}, {"--set", "=x"}, {"--bogus"}}) {
    EXPECT_EQ(Run(args), 2) << args[0];
    EXPECT_NE(err.find("kphost: watermark: preview: "), std::string::npos) << err;
  }
  EXPECT_EQ(Run({"--select", "No Such Mark"}), 1);
}

}  // namespace
