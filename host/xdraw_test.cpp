// kphost xdraw: the fixed figure on each driver, and what its outputs
// hold: a PostScript page Ghostscript renders, a PCL XL job the reader
// reads, a .bmp of the screen's pixels.
#include "host/xdraw.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "compat/testing/source_tree.h"
#include "host/pclxl_reader/pclxl_reader.h"
#include "host/pclxl_reader/testing/ghostscript_oracle.h"

namespace {

using compat::testing::ReadFileBytes;
using compat::testing::SourceDir;
using kphost::pclxl::testing::RunGhostscript;
using kphost::pclxl::testing::ScratchFolder;

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << c.r << "," << c.g << "," << c.b; }

constexpr Rgb kWhite{255, 255, 255}, kRed{255, 0, 0}, kGreen{0, 128, 0};

// A picture of w x h pixels, the top row first.
struct Picture {
  int w = 0, h = 0;
  std::vector<Rgb> pixels;
  // Rows lie one after another: with a width of 320, (80, 60) is index 60 * 320 + 80 = 19280. The
  // caller must keep x and y inside the picture.
  Rgb At(int x, int y) const { return pixels[static_cast<size_t>(y) * w + x]; }
};

// A binary PPM (P6, maxval 255) as Ghostscript's ppmraw writes it (with a
// comment line after the magic number) or Pillow writes it.
bool ReadPpm(const std::string& bytes, Picture& p) {
  std::istringstream in(bytes);
  std::string fields[4];
  // In order: magic number, width, height, maximum value. Comment lines may stand before any of
  // them.
  for (std::string& field : fields) {
    while (in >> std::ws && in.peek() == '#') {
      std::string comment;
      std::getline(in, comment);
    }
    in >> field;
  }
  // Exactly one whitespace byte separates the header from the pixels. Skipping more with std::ws
  // would swallow pixel bytes whose values happen to be whitespace, such as 10 or 32.
  in.get();
  if (!in || fields[0] != "P6" || fields[3] != "255") return false;
  p.w = std::stoi(fields[1]);
  p.h = std::stoi(fields[2]);
  if (p.w <= 0 || p.h <= 0) return false;
  const size_t start = static_cast<size_t>(in.tellg());
  // Three bytes a pixel, checked up front so that the loop stays inside the data.
  if (bytes.size() < start + 3 * static_cast<size_t>(p.w) * p.h) return false;
  for (size_t i = 0; i < static_cast<size_t>(p.w) * p.h; ++i) {
    const auto* q = reinterpret_cast<const unsigned char*>(bytes.data() + start + 3 * i);
    p.pixels.push_back({q[0], q[1], q[2]});
  }
  return true;
}

// A 24-bit bottom-up .bmp with a 40-byte header.
bool ReadBmp24(const std::string& bytes, Picture& p) {
  // 14 bytes of file header and 40 of bitmap header; this also covers the offsets read below.
  if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0) return false;
  // Little-endian. The casts keep a byte of 0x80 or more from being sign-extended into the higher
  // ones.
  auto at32 = [&](size_t o) {
    return static_cast<int>(static_cast<unsigned char>(bytes[o]) | static_cast<unsigned char>(bytes[o + 1]) << 8 |
                            static_cast<unsigned char>(bytes[o + 2]) << 16 | static_cast<unsigned char>(bytes[o + 3]) << 24);
  };
  p.w = at32(18);
  p.h = at32(22);
  // Rows are padded to a multiple of 4 bytes: 7 pixels take 21 bytes and a stride of 24, while 320
  // pixels take 960 and need no padding.
  const size_t off = static_cast<size_t>(at32(10)), stride = (3 * static_cast<size_t>(p.w) + 3) / 4 * 4;
  if (p.w <= 0 || p.h <= 0 || bytes.size() < off + stride * p.h) return false;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      // The file stores the bottom row first, so row 0 comes from the last one; the bytes of a
      // pixel are blue, green, red.
      const auto* q = reinterpret_cast<const unsigned char*>(bytes.data() + off + (p.h - 1 - y) * stride + 3 * x);
      p.pixels.push_back({q[2], q[1], q[0]});
    }
  return true;
}

class XdrawCommandTest : public ::testing::Test {
 protected:
  // Replaces out and err on each call, so a test that runs the command twice sees only the latest
  // text.
  int Run(const std::vector<std::string>& args) {
    std::ostringstream o, e;
    const int code = kphost::XdrawCommand(args, o, e);
    out = o.str();
    err = e.str();
    return code;
  }
  std::string Path(const std::string& name) const { return (scratch_.path() / name).string(); }

  ScratchFolder scratch_{"kp-xdraw"};
  std::string out, err;
};

// The figure's colours where a person would look: inside the rectangle, on
// the ellipse's right edge, on the first letter's outline, in its hole,
// outside everything.
void CheckFigure(const Picture& p, const std::string& what) {
  // A wrong size must stop here, before At indexes by it. ASSERT leaves only this function, not
  // the calling test.
  ASSERT_EQ(p.w, 320) << what;
  ASSERT_EQ(p.h, 200) << what;
  EXPECT_EQ(p.At(80, 60), kRed) << what;
  EXPECT_EQ(p.At(23, 125), kGreen) << what;
  EXPECT_EQ(p.At(34, 152), kWhite) << what;
  EXPECT_EQ(p.At(10, 10), kWhite) << what;
  // The centre of the ellipse, x = (160 + 300) / 2 = 230, stays white because the ellipse is
  // stroked and not filled.
  EXPECT_EQ(p.At(230, 60), kWhite) << what;
  // A stroke 4 wide centred on x = 300 covers 298 to 302, so 299 lies in it; the loose limits
  // leave room for blended edge pixels.
  const Rgb edge = p.At(299, 60);
  EXPECT_TRUE(edge.b > 128 && edge.r < 128 && edge.g < 128) << what << ": " << edge;
}

TEST_F(XdrawCommandTest, PostScriptIsAPageGhostscriptRenders) {
  ASSERT_EQ(Run({"--pdl", "PS", "--to", Path("figure.ps")}), 0) << err;
  EXPECT_EQ(err, "");
  EXPECT_NE(out.find("pdl: PS\ndevice context: CPrintDC, driver CXDriverPS, resolution 600 x 600\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("rectangle (20,20)-(140,100), 4 points, filled red: true\n"), std::string::npos) << out;
  // 13 points are a start and three for each of four Bezier curves.
  EXPECT_NE(out.find("ellipse (160,20)-(300,100), 13 points, stroked blue 4 wide: true\n"), std::string::npos) << out;
  EXPECT_NE(out.find("outline points, filled green: true\n"), std::string::npos) << out;
  const std::string page = ReadFileBytes(Path("figure.ps"));
  ASSERT_EQ(page.rfind("%!PS", 0), 0u);
  // At 72 dots per inch one point is one pixel, which gives the 320 x 200 that CheckFigure
  // requires.
  const auto run = RunGhostscript("ppmraw", {"-r72"}, page, scratch_.path() / "figure.ppm");
  ASSERT_TRUE(run.Succeeded()) << run.Describe();
  EXPECT_EQ(run.output.find("Error"), std::string::npos) << run.output;
  Picture p;
  ASSERT_TRUE(ReadPpm(ReadFileBytes(Path("figure.ppm")), p));
  CheckFigure(p, "PostScript");
}

TEST_F(XdrawCommandTest, PostScriptDrawsTheBitmap) {
  const std::string bmp = (SourceDir() / "compat/testdata/bmp/rgb24_im.bmp").string();
  ASSERT_EQ(Run({"--pdl", "PS", "--bmp", bmp, "--to", Path("figure.ps")}), 0) << err;
  EXPECT_NE(out.find("bitmap 7 x 5 into (200,115)-(300,190): true\n"), std::string::npos) << out;
  const auto run = RunGhostscript("ppmraw", {"-r72"}, ReadFileBytes(Path("figure.ps")), scratch_.path() / "f.ppm");
  ASSERT_TRUE(run.Succeeded()) << run.Describe();
  Picture p, reference;
  ASSERT_TRUE(ReadPpm(ReadFileBytes(Path("f.ppm")), p));
  // The fixture's own pixels (Pillow's decoding): each drawn as a block of
  // about 14 x 15 page pixels, upright and not mirrored.
  ASSERT_TRUE(ReadPpm(ReadFileBytes(SourceDir() / "compat/testdata/bmp/rgb24_im.ppm"), reference));
  // Each source pixel covers 100 / 7, about 14.3, by 75 / 5 = 15 page pixels, and the 7 added
  // lands near the middle of the block. Multiplying before dividing keeps the rounding from adding
  // up: column 6 starts at 200 + 600 / 7 = 285, so x = 292 is sampled.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      EXPECT_EQ(p.At(200 + x * 100 / 7 + 7, 115 + y * 15 + 7), reference.At(x, y)) << x << "," << y;
  CheckFigure(p, "PostScript with a bitmap");
}

TEST_F(XdrawCommandTest, PclXlIsAJobTheReaderReads) {
  ASSERT_EQ(Run({"--pdl", "PCL", "--to", Path("figure.prn")}), 0) << err;
  EXPECT_NE(out.find("driver CXDriverPCL, resolution 600 x 600\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" PaintPath"), std::string::npos) << out;
  EXPECT_NE(out.find(" SetPenWidth PenWidth=uint16:4"), std::string::npos) << out;
  kphost::pclxl::Job job;
  kphost::pclxl::ReadError error;
  ASSERT_TRUE(kphost::pclxl::ReadJobFile(Path("figure.prn"), job, error)) << error.Text();
  EXPECT_EQ(job.Count("PaintPath"), 3u);
  EXPECT_EQ(job.Count("BezierPath"), 4u);
  // One for the rectangle, one for the ellipse and four for the text, as "A" and "b" each have an
  // outer contour and a hole.
  EXPECT_EQ(job.Count("CloseSubPath"), 1u + 1u + 4u);
  // A bitmap is not drawn.
  const std::string bmp = (SourceDir() / "compat/testdata/bmp/rgb24_im.bmp").string();
  // The refused image shows only in its own line; the exit code is still 0.
  ASSERT_EQ(Run({"--pdl", "PCL", "--bmp", bmp}), 0) << err;
  EXPECT_NE(out.find("bitmap 7 x 5 into (200,115)-(300,190): false\n"), std::string::npos) << out;
}

TEST_F(XdrawCommandTest, TheScreenIsAPicture) {
  ASSERT_EQ(Run({"--pdl", "screen", "--to", Path("figure.bmp")}), 0) << err;
  EXPECT_NE(out.find("device context: CPaintDC, driver CXDriverDisp, resolution 96 x 96\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("output: a 320 x 200 picture, "), std::string::npos) << out;
  Picture p;
  ASSERT_TRUE(ReadBmp24(ReadFileBytes(Path("figure.bmp")), p));
  CheckFigure(p, "screen");
}

TEST_F(XdrawCommandTest, QwlMakesNoDriver) {
  // Exit code 0 although nothing is drawn: a missing driver is a reported result, not a failure.
  ASSERT_EQ(Run({"--pdl", "QWL"}), 0) << err;
  EXPECT_EQ(out.rfind("pdl: QWL\ndevice context: CPrintDC, no driver was made (PDLKind QWL), resolution 0 x 0\n", 0),
            0u)
      << out;
  EXPECT_NE(out.find("filled red: false\n"), std::string::npos) << out;
  EXPECT_NE(out.find("stroked blue 4 wide: false\n"), std::string::npos) << out;
  EXPECT_NE(out.find("filled green: false\n"), std::string::npos) << out;
  EXPECT_NE(out.find("output: nothing\n"), std::string::npos) << out;
}

TEST_F(XdrawCommandTest, BadInputIsRefused) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string error;
  };
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // cases run.
  std::ofstream(Path("text.bmp")) << "not a bitmap";
  // Code 2 stands for a command line that is refused before a file is touched, 1 for a file that
  // cannot be read, loaded or written.
  const Case cases[] = {
      {{}, 2, "kphost: xdraw: --pdl is missing"},
      {{"--pdl", "XPS"}, 2, "kphost: xdraw: --pdl XPS is none of PS, PCL, QWL and screen"},
      {{"--pdl"}, 2, "kphost: xdraw: --pdl needs a value (PS, PCL, QWL or screen)"},
      {{"--pdl", "PS", "--pdl", "PCL"}, 2, "kphost: xdraw: --pdl is given more than once"},
      {{"--pdl", "PS", "--all"}, 2, "kphost: xdraw: unknown option --all"},
      {{"--pdl", "PS", "extra"}, 2, "kphost: xdraw: unexpected argument 'extra'"},
      {{"--pdl", "PS", "--bmp", Path("missing.bmp")}, 1, "kphost: xdraw: " + Path("missing.bmp") + ": cannot be read"},
      {{"--pdl", "PS", "--bmp", Path("text.bmp")}, 1, "kphost: xdraw: " + Path("text.bmp") + ": the drawing layer"},
      {{"--pdl", "screen", "--to", Path("no/such/folder.bmp")}, 1,
       "kphost: xdraw: " + Path("no/such/folder.bmp") + ": cannot be written"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), c.code) << ::testing::PrintToString(c.args);
    // Only the beginning is compared: the usage follows the message for code 2, and the bitmap
    // message goes on with its reasons.
    EXPECT_EQ(err.rfind(c.error, 0), 0u) << err;
  }
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_EQ(out.rfind("usage: kphost xdraw --pdl PS|PCL|QWL|screen [--bmp FILE] [--to FILE]\n", 0), 0u) << out;
}

}  // namespace
