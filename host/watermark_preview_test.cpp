// kphost watermark preview: both previews of the sample's watermark as
// text and pictures, and the editor's preview dragged with scripted mouse
// steps.
#include "host/watermark_preview.h"

#include <gtest/gtest.h>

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

// The sample's description declares no preview settings ("wmPreviewPaperSize",
// "wmPreviewOrientation", "wmPreviewInColor"): the previews have no paper,
// paint nothing of a page and take no drag.
TEST_F(WatermarkPreviewCommandTest, WithoutThePreviewSettingsNothingIsPrepared) {
  const std::filesystem::path dir = scratch_ / "pictures";
  ASSERT_EQ(Run({"--select", "Confidential", "--pictures", dir.string(), "--down", "100,100", "--move", "120,80",
                 "--up"}),
            0)
      << err;
  EXPECT_EQ(err, "");
  EXPECT_TRUE(Has("watermark: \"Confidential\"\n")) << out;
  EXPECT_TRUE(Has("preview BMP_T014_wmPreviewBitmap (tab):\n  not prepared: the preview's paper (none)")) << out;
  EXPECT_TRUE(Has("preview BMP_D026_wmPreviewBitmap (editor):\n  not prepared: the preview's paper (none)")) << out;
  EXPECT_TRUE(Has("down 100,100: not dragging, wmHorizontal 0, wmVertical 100")) << out;
  EXPECT_TRUE(Has("up: not dragging")) << out;
  for (const char* name : {"BMP_T014_wmPreviewBitmap.bmp", "BMP_D026_wmPreviewBitmap.bmp"}) {
    std::error_code ec;
    EXPECT_GT(std::filesystem::file_size(dir / name, ec), 200u * 200u * 3u) << name;
  }
  // A preview setting the model does not have is refused.
  EXPECT_EQ(Run({"--set", "wmPreviewPaperSize=A4"}), 2);
  EXPECT_NE(err.find("--set wmPreviewPaperSize=A4: the model refuses the value"), std::string::npos) << err;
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
