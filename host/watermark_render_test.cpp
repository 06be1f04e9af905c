// kphost watermark render: the sample's watermarks painted on an A4 page
// through each driver, the extent and bounds it prints, and what its files
// hold: a PostScript page Ghostscript renders, a PCL XL job the reader
// reads, a .bmp of the screen's pixels.
#include "host/watermark_render.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "compat/testing/source_tree.h"
#include "host/pclxl_reader/pclxl_reader.h"
#include "host/pclxl_reader/testing/ghostscript_oracle.h"
#include "host/sample_command_fixture.h"
#include "host/watermark.h"
#include "ui/watermark/water_mark_list.h"

namespace {

using compat::testing::ReadFileBytes;
using compat::testing::SourceDir;

// The painted (not white) pixels of a binary PPM as Ghostscript's ppmraw
// writes it; -1 when it is none.
int PaintedPixels(const std::string& bytes, int& width, int& height) {
  // The header is four fields: the mark P6, the width, the height and the largest sample value.
  // Comment lines starting with # may stand before a field and are skipped.
  std::istringstream in(bytes);
  std::string fields[4];
  for (std::string& field : fields) {
    while (in >> std::ws && in.peek() == '#') {
      std::string comment;
      std::getline(in, comment);
    }
    in >> field;
  }
  // Exactly one white space character separates the header from the pixels. Skipping all white
  // space here would swallow pixel bytes that happen to have such values.
  in.get();
  if (!in || fields[0] != "P6" || fields[3] != "255") return -1;
  width = std::stoi(fields[1]);
  height = std::stoi(fields[2]);
  const size_t start = static_cast<size_t>(in.tellg());
  const size_t count = static_cast<size_t>(width) * height;
  // Three bytes a pixel must follow the header; a shorter file gives -1 instead of a read past the
  // end of the string.
  if (bytes.size() < start + 3 * count) return -1;
  int painted = 0;
  for (size_t i = 0; i < count; ++i) {
    // The bytes are read as unsigned because a plain char may be signed, and 0xFF would then be -1
    // and never equal 255.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + start + 3 * i);
    painted += p[0] != 255 || p[1] != 255 || p[2] != 255;
  }
  return painted;
}

// Runs the command in-process in a scratch folder and keeps what the latest run wrote in out and
// err, so a test must look at them before it calls Run again.
class WatermarkRenderTest : public kphost::testing::SampleCommandTest {
 protected:
  WatermarkRenderTest() : SampleCommandTest("wmrender") {}
  // The watermark list keeps shared instances of its own, which are released after the base
  // fixture's. Run calls this after each command, so that a later run in the same test does not
  // meet the earlier run's instances.
  void Release() override {
    SampleCommandTest::Release();
    Kppf::CWaterMarkList::ReleaseInstances();
  }
  int Run(const std::vector<std::string>& args) {
    std::vector<std::string> all{"render"};
    all.insert(all.end(), args.begin(), args.end());
    // --root and --data are always added, so the cases about their absence cannot use Run and call
    // WatermarkCommand directly.
    all.insert(all.end(), {"--root", (scratch_ / "root").string(), "--data", (SourceDir() / "data").string()});
    std::ostringstream o, e;
    const int code = kphost::WatermarkCommand(all, o, e);
    out = o.str();
    err = e.str();
    Release();
    return code;
  }
  bool Has(const std::string& text) const { return out.find(text) != std::string::npos; }
  std::string File(const std::string& name) const { return (scratch_ / name).string(); }

  std::string out, err;
};

TEST_F(WatermarkRenderTest, APostScriptPageGhostscriptRenders) {
  ASSERT_EQ(Run({"--select", "Confidential", "--pdl", "PS", "--to", File("mark.ps")}), 0) << err;
  EXPECT_EQ(err, "");
  // This watermark repeats, which is why no bounds are expected further down although its vertical
  // offset is 100.
  EXPECT_TRUE(Has("watermark: \"Confidential\", Text \"CONFIDENTIAL\", angle 30, position Top, offsets 0, 100, "
                  "border Circle, repeated\n"))
      << out;
  EXPECT_TRUE(Has("paper: A4, 210000 x 297000 micrometres\n")) << out;
  // 210000 and 297000 micrometres at 96 dots per inch are 793.7 and 1122.5 units, rounded to 794
  // and 1123. The 600 dpi of the device context do not change them.
  EXPECT_TRUE(Has("surface: 794 x 1123 design units at 96 x 96 dots per inch, page (0,0)-(794,1123), margins 0\n"))
      << out;
  EXPECT_TRUE(Has("device context: CPrintDC, driver CXDriverPS, 600 x 600 dots per inch\n")) << out;
  EXPECT_TRUE(Has("DrawTextWatermark: true\n")) << out;
  EXPECT_TRUE(Has("\nextent: ")) << out;
  EXPECT_TRUE(Has("\nbounds: none (both offsets are 0, the watermark repeats, or it has no extent)\n")) << out;
  const std::string page = ReadFileBytes(File("mark.ps"));
  ASSERT_EQ(page.rfind("%!PS-Adobe-3.0\n", 0), 0u);
  // The page size is in whole points, and the same 842 moves the origin to the top edge.
  EXPECT_NE(page.find("<</PageSize [595 842]>> setpagedevice\n0 842 translate 72 600 div 72 600 div neg scale\n"),
            std::string::npos);
  kphost::pclxl::testing::ScratchFolder scratch("kp-wmrender-gs");
  // At 72 dots per inch one pixel is one point, so the picture must measure exactly the 595 x 842
  // of the page size.
  const auto rendered = kphost::pclxl::testing::RunGhostscript("ppmraw", {"-r72"}, page, scratch.path() / "page.ppm");
  ASSERT_TRUE(rendered.Succeeded()) << rendered.Describe();
  EXPECT_EQ(rendered.output.find("Error"), std::string::npos) << rendered.output;
  int w = 0, h = 0;
  const int painted = PaintedPixels(ReadFileBytes(scratch.path() / "page.ppm"), w, h);
  EXPECT_EQ(w, 595);
  EXPECT_EQ(h, 842);
  // Repeated over the page: a good share of it.
  EXPECT_GT(painted, w * h / 10);
}

TEST_F(WatermarkRenderTest, TheExtentAndTheBoundsOfAMovedWatermark) {
  // "DRAFT" in bold 72 points at 96 dots per inch: 285 x 128, turned by 45
  // degrees 292 x 292; 10 mm to the right of the centre of 794 x 1123.
  ASSERT_EQ(Run({"--select", "Draft", "--set", "wmHorizontal=100", "--pdl", "PS", "--to", File("draft.ps")}), 0)
      << err;
  // Turned by 45 degrees, the box needs (285 + 128) * 0.7071 = 292 units in both directions.
  EXPECT_TRUE(Has("extent: 292 x 292 design units\n")) << out;
  // The offset counts tenths of a millimetre, so 100 is 10 mm or 37.8 units. The middle of these
  // bounds is at x = 434, which is 37 right of the page's middle at 397. They are 298 units wide,
  // 6 more than the extent.
  EXPECT_TRUE(Has("bounds: (285,412)-(583,710)\n")) << out;
  // Upright, the text box itself.
  ASSERT_EQ(Run({"--select", "Draft", "--set", "wmAngle=0", "--pdl", "PS", "--to", File("draft.ps")}), 0) << err;
  EXPECT_TRUE(Has("extent: 285 x 128 design units\n")) << out;
  // Only the angle is set here. The offset of the run before must not carry over, or there would
  // be bounds again.
  EXPECT_TRUE(Has("bounds: none")) << out;
}

TEST_F(WatermarkRenderTest, APclXlJobTheReaderReads) {
  ASSERT_EQ(Run({"--select", "Confidential", "--pdl", "PCL", "--dpi", "300", "--to", File("mark.prn")}), 0) << err;
  EXPECT_TRUE(Has("device context: CPrintDC, driver CXDriverPCL, 300 x 300 dots per inch\n")) << out;
  EXPECT_TRUE(Has("\nread back: ")) << out;
  const std::string file = ReadFileBytes(File("mark.prn"));
  kphost::pclxl::Job job;
  kphost::pclxl::ReadError error;
  ASSERT_TRUE(kphost::pclxl::ReadJob(std::vector<uint8_t>(file.begin(), file.end()), job, error)) << error.Text();
  ASSERT_NE(job.First("BeginSession"), nullptr);
  // Shows that --dpi reaches the session header in both directions.
  EXPECT_EQ(job.First("BeginSession")->XyOf("UnitsPerMeasure"), (kphost::pclxl::Xy{300, 300}));
  EXPECT_EQ(job.First("BeginPage")->Int("MediaSize"), 2);  // A4
  // One tile paints two paths, so more than two means that the watermark was repeated.
  EXPECT_GT(job.Count("PaintPath"), 2u);  // a ring and a text a tile
  EXPECT_EQ(job.Count("PaintPath"), job.Count("NewPath"));
  // The count the command printed must agree with the count from reading the written file again.
  EXPECT_TRUE(Has(", " + std::to_string(job.Count("PaintPath")) + " PaintPath,")) << out;
  // A form PCL XL has no number for goes by its name.
  ASSERT_EQ(Run({"--select", "Draft", "--pdl", "PCL", "--paper", "Statement", "--to", File("small.prn")}), 0) << err;
  const std::string small = ReadFileBytes(File("small.prn"));
  ASSERT_TRUE(kphost::pclxl::ReadJob(std::vector<uint8_t>(small.begin(), small.end()), job, error)) << error.Text();
  // Statement is not in the table of media size numbers, so the frame has to write the name
  // itself.
  EXPECT_EQ(job.First("BeginPage")->Text("MediaSize"), "Statement");
}

TEST_F(WatermarkRenderTest, TheScreenWritesThePreviewsPicture) {
  ASSERT_EQ(Run({"--select", "Confidential", "--pdl", "screen", "--to", File("mark.bmp")}), 0) << err;
  EXPECT_TRUE(Has("device context: CPaintDC, driver CXDriverDisp, 96 x 96 dots per inch\n")) << out;
  EXPECT_TRUE(Has("output: a 794 x 1123 picture, ")) << out;
  // The size alone would also fit a blank page, so a count of zero painted pixels is ruled out.
  EXPECT_FALSE(Has("picture, 0 pixels painted")) << out;
  const std::string picture = ReadFileBytes(File("mark.bmp"));
  EXPECT_EQ(picture.substr(0, 2), "BM");
  // The headers take 14 + 40 = 54 bytes. A row of 794 pixels is 2382 bytes and is padded to 2384,
  // a multiple of four.
  EXPECT_EQ(picture.size(), 54u + 2384u * 1123u);
}

TEST_F(WatermarkRenderTest, TransparencyPaintsWithTheHatch) {
  ASSERT_EQ(Run({"--select", "Draft", "--transparent", "--pdl", "PS", "--to", File("draft.ps")}), 0) << err;
  EXPECT_TRUE(Has(", transparent\n")) << out;
  // The pattern colour in the file shows that the option reached the driver and not just the
  // printed summary.
  EXPECT_NE(ReadFileBytes(File("draft.ps")).find("specialpattern setcolor"), std::string::npos);
}

TEST_F(WatermarkRenderTest, RefusedRunsAndBadCommandLines) {
  EXPECT_EQ(Run({"--select", "Nobody", "--pdl", "PS", "--to", File("x.ps")}), 1);
  EXPECT_EQ(err, "kphost: watermark: render: --select: no watermark is named \"Nobody\"\n");
  EXPECT_EQ(Run({"--select", "Draft", "--paper", "Napkin", "--pdl", "PS", "--to", File("x.ps")}), 2);
  EXPECT_EQ(err, "kphost: watermark: render: --paper Napkin: the system has no such form\n");
  EXPECT_EQ(Run({"--set", "NoSuchFeature=1", "--pdl", "PS", "--to", File("x.ps")}), 2);
  EXPECT_EQ(err, "kphost: watermark: render: --set NoSuchFeature=1: the model refuses the value\n");
  // The folders do not exist and the command does not create them, so the painting succeeds and
  // the write fails, which gives 1 and not 2.
  EXPECT_EQ(Run({"--select", "Draft", "--pdl", "PS", "--to", (scratch_ / "no" / "such" / "x.ps").string()}), 1);
  EXPECT_NE(err.find(": cannot be written\n"), std::string::npos) << err;
  // The three runs that named this file were refused before painting, and a refused run must not
  // leave an empty file behind.
  EXPECT_FALSE(std::filesystem::exists(File("x.ps")));

  // Each message is the first mistake found, so a line may lack other options: "--dpi 10" is
  // refused during parsing, before the missing --root is noticed. The screen case needs --root and
  // --data because their absence is checked first, but the folder "d" need not exist, as it is
  // looked for last.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"render", "--to", "x"}, "--pdl is missing"},
      {{"render", "--pdl", "PS"}, "--to FILE is missing"},
      {{"render", "--pdl", "XPS", "--to", "x"}, "--pdl XPS is none of PS, PCL and screen"},
      {{"render", "--pdl", "PS", "--to", "x", "--dpi", "10"}, "--dpi 10 is no number from 72 to 2400"},
      {{"render", "--pdl", "PS", "--to", "x", "--dpi", "600x"}, "--dpi 600x is no number from 72 to 2400"},
      {{"render", "--pdl", "screen", "--to", "x", "--dpi", "600", "--root", "r", "--data", "d"},
       "--dpi is the printer's resolution"},
      {{"render", "--pdl", "PS", "--to", "x", "--set", "wmAngle"}, "--set takes FEATURE=VALUE, not 'wmAngle'"},
      {{"render", "--pdl", "PS", "--pdl", "PCL"}, "--pdl is given more than once"},
      {{"render", "--transparent", "--transparent"}, "--transparent is given more than once"},
      {{"render", "--pdl", "PS", "--to"}, "--to needs a value"},
      {{"render", "--pdl", "PS", "--to", "x", "--bmp", "y"}, "unknown option --bmp"},
      {{"render", "--pdl", "PS", "--to", "x"}, "--root DIR is missing"},
  };
  for (const auto& c : cases) {
    std::ostringstream o, e;
    EXPECT_EQ(kphost::WatermarkCommand(c.args, o, e), 2) << c.message;
    // The message must stand at the very start of the error text, so nothing may be printed before
    // it.
    EXPECT_EQ(e.str().rfind("kphost: watermark: render: " + c.message, 0), 0u) << e.str();
    EXPECT_NE(e.str().find("\nusage: kphost watermark render --pdl PS|PCL|screen --to FILE"), std::string::npos)
        << e.str();
  }
  std::ostringstream o, e;
  // Help needs none of the required options and goes to the normal output with exit code 0.
  EXPECT_EQ(kphost::WatermarkCommand({"render", "--help"}, o, e), 0);
  EXPECT_EQ(o.str().rfind("usage: kphost watermark render ", 0), 0u);
}

}  // namespace
