// The reader calibrated on a real producer: Ghostscript's pxlmono and
// pxlcolor devices write small PostScript pages (a filled rectangle, a
// dashed stroke, a Bezier curve, a line of Helvetica, a 256 x 256 RGB image
// of flat bands) with each compression, and every stream must read without
// error, with the structure a printer needs and the image decoding back to
// its bands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/pclxl_reader/pclxl_image.h"
#include "host/pclxl_reader/pclxl_reader.h"
#include "host/pclxl_reader/testing/ghostscript_oracle.h"
#include "host/pclxl_reader/testing/pclxl_helpers.h"

namespace kphost::pclxl {
namespace {

using testing::RunGhostscript;
using testing::ScratchFolder;

// The image's four bands of 64 rows, top first.
struct Rgb {
  int r, g, b;
};
const Rgb kBands[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {128, 128, 128}};

// Five pages, one drawing each.
const char kPages[] = R"(%!PS
%%Pages: 5
<< /PageSize [612 792] >> setpagedevice
% 1: a filled rectangle
0.2 0.4 0.6 setrgbcolor 72 72 144 108 rectfill
showpage
% 2: a dashed stroke
0 setgray 4 setlinewidth [12 6] 0 setdash
72 400 moveto 500 400 lineto 500 600 lineto stroke
showpage
% 3: a Bezier curve
0 setgray 3 setlinewidth
100 100 moveto 200 300 300 -100 400 100 curveto stroke
showpage
% 4: a line of Helvetica
/Helvetica findfont 24 scalefont setfont 72 600 moveto (Hello PCL XL) show
showpage
% 5: a 256 x 256 RGB image of four flat bands, 64 rows each, top first
/bands [ <ff0000> <00ff00> <0000ff> <808080> ] def
/row 768 string def
/y 0 def
72 72 translate 256 256 scale
256 256 8 [256 0 0 -256 0 256]
{ bands y 64 idiv get /c exch def
  0 3 765 { row exch c putinterval } for
  /y y 1 add def row }
false 3 colorimage
showpage
)";

struct GsRun {
  std::string device;
  int compressMode;  // -1: Ghostscript's default
};

std::string Label(const GsRun& run) {
  return run.device + (run.compressMode < 0 ? "" : " CompressMode=" + std::to_string(run.compressMode));
}

bool PageHas(const std::vector<const Operator*>& page, std::string_view name) {
  for (const Operator* op : page)
    if (name == op->name) return true;
  return false;
}

class GhostscriptCalibrationTest : public ::testing::Test {
 protected:
  // Writes the pages through gs and reads the stream.
  Job Produce(const GsRun& run) {
    std::vector<std::string> options;
    if (run.compressMode >= 0) options.push_back("-dCompressMode=" + std::to_string(run.compressMode));
    const std::filesystem::path out = scratch_.path() / (run.device + std::to_string(run.compressMode) + ".pxl");
    const testing::ProgramRun gs = RunGhostscript(run.device, options, kPages, out);
    EXPECT_TRUE(gs.Succeeded()) << Label(run) << ": gs " << gs.Describe();
    Job job;
    ReadError error;
    EXPECT_TRUE(ReadJobFile(out, job, error)) << Label(run) << ": " << error.Text();
    return job;
  }

  ScratchFolder scratch_{"kp-pclxl-gs"};
};

const GsRun kRuns[] = {{"pxlmono", -1},  {"pxlmono", 1},  {"pxlmono", 2},  {"pxlmono", 3},
                       {"pxlcolor", -1}, {"pxlcolor", 1}, {"pxlcolor", 2}, {"pxlcolor", 3}};

TEST_F(GhostscriptCalibrationTest, EveryStreamReadsWithTheStructureOfAJob) {
  for (const GsRun& run : kRuns) {
    SCOPED_TRACE(Label(run));
    const Job job = Produce(run);
    ASSERT_FALSE(job.operators.empty());
    EXPECT_EQ(job.header.binding, ')');
    EXPECT_EQ(job.header.nulsBeforeLf, 1u);
    EXPECT_FALSE(job.pjlLines.empty());
    EXPECT_TRUE(job.hasTrailer);
    EXPECT_EQ(job.Count("BeginSession"), 1u);
    EXPECT_EQ(job.Count("OpenDataSource"), 1u);
    EXPECT_EQ(job.operators.front().name, std::string_view("BeginSession"));
    EXPECT_EQ(job.operators.back().name, std::string_view("EndSession"));
    // BeginPage and EndPage alternate, starting with BeginPage.
    int open = 0;
    for (const Operator& op : job.operators) {
      const std::string_view name = op.name;
      if (name == "BeginPage") {
        EXPECT_EQ(open++, 0) << "BeginPage at " << op.offset << " inside a page";
      }
      if (name == "EndPage") {
        EXPECT_EQ(open--, 1) << "EndPage at " << op.offset << " outside a page";
      }
    }
    EXPECT_EQ(open, 0);
    EXPECT_EQ(job.Count("BeginPage"), 5u);
    EXPECT_EQ(testing::StructureFaults(job), std::vector<std::string>{});
    EXPECT_EQ(job.Count("EndPage"), 5u);
    // A font's header comes before its characters.
    std::map<std::string, bool> headers;
    for (const Operator& op : job.operators) {
      const std::string_view name = op.name;
      if (name == "BeginFontHeader") headers[op.Text("FontName").value_or("")] = true;
      if (name == "BeginChar") {
        EXPECT_TRUE(headers.count(op.Text("FontName").value_or("?"))) << "BeginChar at " << op.offset;
      }
    }
    // Embedded data as long as the attributes that describe it say.
    size_t described = 0;
    for (const Operator& op : job.operators) {
      const std::string_view name = op.name;
      std::optional<int64_t> size;
      if (name == "ReadChar") size = op.Int("CharDataSize");
      if (name == "ReadFontHeader") size = op.Int("FontHeaderLength");
      if (name == "ReadStream") size = op.Int("StreamDataLength");
      if (name == "ReadImage" && op.Has("BlockByteLength")) size = op.Int("BlockByteLength");
      // Points of a path: x and y of 1 byte (ubyte 0, sbyte 1) or 2 bytes
      // (uint16 2, sint16 3) each.
      if (op.Has("NumberOfPoints") && op.Has("PointType"))
        size = *op.Int("NumberOfPoints") * 2 * (*op.Int("PointType") < 2 ? 1 : 2);
      if (!size) continue;
      ++described;
      EXPECT_TRUE(op.hasData) << op.name << " at " << op.offset;
      EXPECT_EQ(static_cast<int64_t>(op.data.size()), *size) << op.name << " at " << op.offset;
    }
    EXPECT_GT(described, 0u);
    // Every image's blocks cover its rows and decode.
    for (size_t i = 0; i < job.operators.size(); ++i) {
      if (std::string_view(job.operators[i].name) != "BeginImage") continue;
      ImageInfo image;
      ReadError error;
      ASSERT_TRUE(CollectImage(job, i, image, error)) << error.Text();
      std::vector<std::vector<uint8_t>> rows;
      EXPECT_TRUE(DecodeImage(image, rows, error)) << error.Text();
    }
  }
}

TEST_F(GhostscriptCalibrationTest, EachPageCarriesItsDrawing) {
  for (const GsRun& run : kRuns) {
    SCOPED_TRACE(Label(run));
    const Job job = Produce(run);
    const std::vector<std::vector<const Operator*>> pages = job.Pages();
    ASSERT_EQ(pages.size(), 5u);
    // 1: the rectangle, in its colour on pxlcolor (0.2 0.4 0.6 of 255).
    bool rectangle = false;
    for (const Operator* op : pages[0])
      if (std::string_view(op->name) == "Rectangle") {
        rectangle = true;
        EXPECT_TRUE(op->BoxOf("BoundingBox").has_value());
      }
    EXPECT_TRUE(rectangle);
    if (run.device == "pxlcolor") {
      bool colour = false;
      for (const Operator* op : pages[0])
        if (op->Array("RGBColor") == std::vector<double>{51, 102, 153}) colour = true;
      EXPECT_TRUE(colour);
    }
    // 2: the dash pattern.
    bool dash = false;
    for (const Operator* op : pages[1])
      if (std::string_view(op->name) == "SetLineDash" && op->Array("LineDashStyle")) dash = true;
    EXPECT_TRUE(dash);
    // 3: the curve.
    EXPECT_TRUE(PageHas(pages[2], "BezierPath") || PageHas(pages[2], "BezierRelPath"));
    // 4: the text through a downloaded font.
    for (const char* name :
         {"BeginFontHeader", "ReadFontHeader", "EndFontHeader", "BeginChar", "ReadChar", "EndChar", "SetFont", "Text"})
      EXPECT_TRUE(PageHas(pages[3], name)) << name;
    // 5: the image.
    EXPECT_TRUE(PageHas(pages[4], "BeginImage"));
  }
}

// The image page decodes back to its bands: exactly for the lossless
// forms, within a small tolerance for JPEG. pxlmono sends grey levels.
TEST_F(GhostscriptCalibrationTest, TheImageDecodesBackToItsBands) {
  for (const GsRun& run : kRuns) {
    SCOPED_TRACE(Label(run));
    const Job job = Produce(run);
    const bool colour = run.device == "pxlcolor";
    size_t found = 0;
    std::map<int, size_t> modes;
    for (size_t i = 0; i < job.operators.size(); ++i) {
      if (std::string_view(job.operators[i].name) != "BeginImage") continue;
      ImageInfo image;
      ReadError error;
      ASSERT_TRUE(CollectImage(job, i, image, error)) << error.Text();
      if (image.width != 256 || image.height != 256) continue;
      ++found;
      EXPECT_EQ(image.components, colour ? 3u : 1u);
      EXPECT_EQ(image.bitsPerComponent, 8u);
      for (const ImageBlock& block : image.blocks) ++modes[block.compressMode];
      std::vector<std::vector<uint8_t>> rows;
      ASSERT_TRUE(DecodeImage(image, rows, error)) << error.Text();
      ASSERT_EQ(rows.size(), 256u);
      // Grey levels may be off by one level of rounding.
      const int tolerance = run.compressMode == kJpegCompression ? 6 : (colour ? 0 : 1);
      int worst = 0;
      std::string first;   // the first pixel off, for the message
      double squares = 0;  // of the differences of all samples
      for (size_t y = 0; y < rows.size(); ++y) {
        ASSERT_EQ(rows[y].size(), 256u * image.components);
        const Rgb& band = kBands[y / 64];
        // Grey as Ghostscript's device turns RGB into it: 0.30 R + 0.59 G
        // + 0.11 B.
        const int grey = static_cast<int>(std::lround(0.30 * band.r + 0.59 * band.g + 0.11 * band.b));
        // JPEG's chroma is subsampled and smoothed: the rows next to a
        // band's edge take a blend of both bands; they count only in the
        // image's PSNR.
        const bool edge = run.compressMode == kJpegCompression && (y % 64 < 2 || y % 64 > 61) && y > 1 && y < 254;
        for (size_t x = 0; x < 256 * image.components; ++x) {
          const int want = colour ? (x % 3 == 0 ? band.r : x % 3 == 1 ? band.g : band.b) : grey;
          squares += double(rows[y][x] - want) * (rows[y][x] - want);
        }
        if (edge) continue;
        for (size_t x = 0; x < 256; ++x) {
          if (colour) {
            const uint8_t* p = &rows[y][x * 3];
            const int off = std::max({std::abs(p[0] - band.r), std::abs(p[1] - band.g), std::abs(p[2] - band.b)});
            if (off > tolerance && first.empty())
              first = "(" + std::to_string(x) + "," + std::to_string(y) + ") is " + std::to_string(p[0]) + " " +
                      std::to_string(p[1]) + " " + std::to_string(p[2]);
            worst = std::max(worst, off);
          } else {
            const int off = std::abs(rows[y][x] - grey);
            if (off > tolerance && first.empty())
              first = "(" + std::to_string(x) + "," + std::to_string(y) + ") is " + std::to_string(rows[y][x]);
            worst = std::max(worst, off);
          }
        }
      }
      EXPECT_LE(worst, tolerance) << "the largest difference from the bands; first pixel off: " << first;
      const double mse = squares / (256.0 * 256.0 * image.components);
      if (mse > 0) {
        EXPECT_GT(10 * std::log10(255.0 * 255.0 / mse), 30.0) << "PSNR in dB";
      }
    }
    EXPECT_EQ(found, 1u) << "one 256 x 256 image";
    // gs sends a block uncompressed where that is smaller; the mode asked
    // for is the one of at least one block.
    if (run.compressMode > 0) {
      EXPECT_GT(modes[run.compressMode], 0u);
    }
  }
}

// A PPM (P6, maxval 255) as djpeg writes it: the pixels, or nothing.
bool ReadPpm(const std::vector<uint8_t>& file, uint32_t& width, uint32_t& height, std::vector<uint8_t>& pixels) {
  std::string text(file.begin(), file.end());
  std::istringstream in(text);
  std::string magic;
  int maxval = 0;
  in >> magic >> width >> height >> maxval;
  if (!in || (magic != "P6" && magic != "P5") || maxval != 255) return false;
  const size_t start = static_cast<size_t>(in.tellg()) + 1;  // one white-space byte after maxval
  const size_t size = size_t{width} * height * (magic == "P6" ? 3 : 1);
  if (file.size() < start + size) return false;
  pixels.assign(file.begin() + static_cast<std::ptrdiff_t>(start),
                file.begin() + static_cast<std::ptrdiff_t>(start + size));
  return true;
}

// The JPEG blocks that Ghostscript writes, decoded by libjpeg here and by
// djpeg: the same size, components and pixels.
TEST_F(GhostscriptCalibrationTest, JpegBlocksDecodeAsDjpegDecodesThem) {
  size_t blocks = 0;
  for (const char* device : {"pxlcolor", "pxlmono"}) {
    SCOPED_TRACE(device);
    const Job job = Produce({device, kJpegCompression});
    for (const Operator& op : job.operators) {
      if (std::string_view(op.name) != "ReadImage" || op.Int("CompressMode") != kJpegCompression) continue;
      ++blocks;
      const std::filesystem::path jpeg = scratch_.path() / ("block" + std::to_string(blocks) + ".jpg");
      const std::filesystem::path ppm = scratch_.path() / ("block" + std::to_string(blocks) + ".pnm");
      {
        std::ofstream out(jpeg, std::ios::binary);
        out.write(reinterpret_cast<const char*>(op.data.data()), static_cast<std::streamsize>(op.data.size()));
      }
      const testing::ProgramRun djpeg =
          testing::RunProgram({"djpeg", "-pnm", "-outfile", ppm.string(), jpeg.string()}, scratch_.path());
      ASSERT_TRUE(djpeg.Succeeded()) << "djpeg " << djpeg.Describe();
      uint32_t width = 0, height = 0;
      std::vector<uint8_t> expected;
      ASSERT_TRUE(ReadPpm(testing::ReadBytes(ppm), width, height, expected));
      JpegImage decoded;
      std::string error;
      ASSERT_TRUE(DecodeJpeg(op.data, decoded, error)) << error;
      EXPECT_EQ(decoded.width, width);
      EXPECT_EQ(decoded.height, height);
      EXPECT_EQ(decoded.components, std::string(device) == "pxlcolor" ? 3u : 1u);
      EXPECT_EQ(decoded.height, static_cast<uint32_t>(op.Int("BlockHeight").value_or(0)));
      EXPECT_TRUE(decoded.pixels == expected) << "the pixels differ from djpeg's";
    }
  }
  EXPECT_GT(blocks, 0u);
}

}  // namespace
}  // namespace kphost::pclxl
