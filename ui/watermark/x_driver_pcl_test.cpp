// The PCL XL driver's operators, byte for byte, read back by the test-side
// reader, and checked against the operators Ghostscript's pxlcolor writes
// for similar paths.
#include "ui/watermark/x_driver_pcl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "host/pclxl_reader/pclxl_reader.h"
#include "host/pclxl_reader/testing/ghostscript_oracle.h"
#include "host/pclxl_reader/testing/pclxl_helpers.h"

namespace sheetui::testing {
namespace {

using Kppf::BrushRecord;
using Kppf::CXDriverPCL;
using Kppf::PathPoint;
using Kppf::PenRecord;
using Bytes = std::vector<uint8_t>;

// The third value of a point is its type: 6 moves the cursor, 2 draws a line, 4 is one point of a
// curve, and an added 1 closes the figure after that point. The last point here is 2 | 1, so its
// LinePath is followed by CloseSubPath. No line back to (0, 0) is listed.
const std::vector<PathPoint> kRectangle = {{0, 0, 6}, {100, 0, 2}, {100, 50, 2}, {0, 50, 2 | 1}};
// The path bytes expected for kRectangle, without the PaintPath that follows them. Several tests
// share the pair, so the two must change together. Each coordinate takes two bytes, low byte
// first, which is why 100 appears as 100, 0.
const Bytes kRectanglePath = {0x85,                                      // NewPath
                              0xD3, 0, 0, 0, 0, 0xF8, 0x4C, 0x6B,        // SetCursor (0, 0)
                              0xD3, 100, 0, 0, 0, 0xF8, 0x45, 0x9B,      // LinePath (100, 0)
                              0xD3, 100, 0, 50, 0, 0xF8, 0x45, 0x9B,     // LinePath (100, 50)
                              0xD3, 0, 0, 50, 0, 0xF8, 0x45, 0x9B,       // LinePath (0, 50)
                              0x84};                                     // CloseSubPath

// Concatenates the parts in the order given, so an expectation can mix literal operators with
// shared pieces such as kRectanglePath.
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Each test gets a fresh driver attached to its own sink. A test calls the driver, then compares
// the raw bytes from Output() or has ReadBack() parse them as a complete job.
class PclDriverTest : public ::testing::Test {
 protected:
  // sink_ is declared before driver_, so it is built first and destroyed last; keep that order,
  // since the driver writes into it.
  PclDriverTest() { driver_.AttachBuffer(&sink_); }
  // Returns a copy of the first `used` bytes. Calls append, so this holds everything written since
  // the buffer was new or `used` was last set to 0.
  Bytes Output() const {
    const Kppf::XDriverBuffer& b = *sink_.m_buffer;
    return Bytes(b.Data(), b.Data() + b.used);
  }
  // The output in a job: stream header, session, data source and one page.
  kphost::pclxl::Job ReadBack() {
    using kphost::pclxl::testing::FramedJob;
    // The driver emits only page content, which the reader cannot take alone, so Output() has to
    // sit between BeginPage and EndPage. In each operator the attributes come first and the
    // operator's own byte last, such as 0x43 for BeginPage.
    const Bytes job = FramedJob({
        {0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0xC0, 0x03, 0xF8, 0x8F, 0x41},
        {0xC0, 0x00, 0xF8, 0x88, 0xC0, 0x01, 0xF8, 0x82, 0x48},  // OpenDataSource
        {0xC0, 0x00, 0xF8, 0x28, 0xC0, 0x02, 0xF8, 0x25, 0x43},  // BeginPage
        Output(),
        {0x44, 0x49, 0x42},  // EndPage, CloseDataSource, EndSession
    });
    kphost::pclxl::Job read;
    kphost::pclxl::ReadError error;
    // The ASSERT macros need a function returning void, and this one returns the job. A failed
    // read therefore marks the test as failed but still hands back whatever was read.
    EXPECT_TRUE(kphost::pclxl::ReadJob(job, read, error)) << error.Text();
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // faults themselves.
    EXPECT_EQ(kphost::pclxl::testing::StructureFaults(read), std::vector<std::string>{});
    return read;
  }

  Kppf::XDriverSink sink_;
  CXDriverPCL driver_;
  // Left at its defaults, it carries no DEVMODE; the resolution test relies on that for its
  // failing case.
  Kppf::XDriverContext context_;
};

TEST_F(PclDriverTest, AFillIsPaintedWithAPenAndABrushOfItsColour) {
  const BrushRecord red{0, RGB(255, 0, 0), -1};
  ASSERT_TRUE(driver_.FillPath(&context_, &kRectangle, &red));
  EXPECT_EQ(Output(), Join({{0xC0, 0x02, 0xF8, 0x03, 0x6A},                          // SetColorSpace eRGB
                            {0xC1, 0x02, 0x00, 0xF8, 0x4B, 0x7A},                    // SetPenWidth 2
                            {0xC8, 0xC0, 0x03, 0xFF, 0x00, 0x00, 0xF8, 0x0B, 0x79},  // SetPenSource red
                            {0xC8, 0xC0, 0x03, 0xFF, 0x00, 0x00, 0xF8, 0x0B, 0x63},  // SetBrushSource red
                            kRectanglePath,
                            {0x86}}));  // PaintPath

  // The byte comparison above fixes the encoding; reading the same output back checks that a
  // separate parser finds the intended operators, in order, with the intended values.
  const kphost::pclxl::Job job = ReadBack();
  EXPECT_EQ(job.Names(),
            (std::vector<std::string>{"BeginSession", "OpenDataSource", "BeginPage", "SetColorSpace", "SetPenWidth",
                                      "SetPenSource", "SetBrushSource", "NewPath", "SetCursor", "LinePath",
                                      "LinePath", "LinePath", "CloseSubPath", "PaintPath", "EndPage",
                                      "CloseDataSource", "EndSession"}));
  EXPECT_EQ(job.First("SetColorSpace")->Int("ColorSpace"), 2);
  EXPECT_EQ(job.First("SetPenWidth")->Int("PenWidth"), 2);
  EXPECT_EQ(job.First("SetPenSource")->Array("RGBColor"), (std::vector<double>{255, 0, 0}));
  EXPECT_EQ(job.First("SetBrushSource")->Array("RGBColor"), (std::vector<double>{255, 0, 0}));
  EXPECT_EQ(job.First("SetCursor")->XyOf("Point"), (kphost::pclxl::Xy{0, 0}));
  const auto lines = job.All("LinePath");
  // Must stop the test on a mismatch, because lines[1] is indexed next. That line ends at (100,
  // 50), the only corner whose coordinates are both non-zero, so swapped x and y would show.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1]->XyOf("EndPoint"), (kphost::pclxl::Xy{100, 50}));
}

TEST_F(PclDriverTest, PenAndBrushFormsFollowTheRecords) {
  // A null pointer means the record is not given. `head` holds the bytes expected between
  // SetColorSpace and NewPath: pen width, pen source, brush source.
  struct Case {
    const char* what;
    const BrushRecord* stroke;
    const PenRecord* pen;
    const BrushRecord* fill;
    Bytes head;
  };
  // The hatched brush has three different colour components, so a wrong channel order would show.
  // Its expected bytes are a plain RGBColor brush source.
  const BrushRecord blue{0, RGB(0, 0, 255), -1}, hatched{1, RGB(1, 2, 3), 1};
  // The two bytes of the width differ, so the expected 0x34, 0x12 proves that the low byte goes
  // first.
  const PenRecord pen{0, 0x1234};
  // The first case shows the defaults: width 2, NullPen and NullBrush. In the last one stroke and
  // fill colours differ, so the blue pen source shows that the stroke colour takes precedence over
  // the fill colour for the pen.
  const Case cases[] = {
      {"neither", nullptr, nullptr, nullptr,
       {0xC1, 0x02, 0x00, 0xF8, 0x4B, 0x7A, 0xC0, 0x00, 0xF8, 0x05, 0x79, 0xC0, 0x00, 0xF8, 0x04, 0x63}},
      {"a stroke", &blue, &pen, nullptr,
       {0xC1, 0x34, 0x12, 0xF8, 0x4B, 0x7A, 0xC8, 0xC0, 0x03, 0x00, 0x00, 0xFF, 0xF8, 0x0B, 0x79, 0xC0, 0x00, 0xF8,
        0x04, 0x63}},
      {"stroke and hatched fill", &blue, &pen, &hatched,
       {0xC1, 0x34, 0x12, 0xF8, 0x4B, 0x7A, 0xC8, 0xC0, 0x03, 0x00, 0x00, 0xFF, 0xF8, 0x0B, 0x79, 0xC8, 0xC0, 0x03, 1,
        2, 3, 0xF8, 0x0B, 0x63}},
  };
  for (const Case& c : cases) {
    // Calls append to the sink, so without this reset each case would also see the bytes of the
    // cases before it.
    sink_.m_buffer->used = 0;
    ASSERT_TRUE(driver_.StrokeAndFillPath(&context_, &kRectangle, c.stroke, c.pen, c.fill)) << c.what;
    EXPECT_EQ(Output(), Join({{0xC0, 0x02, 0xF8, 0x03, 0x6A}, c.head, kRectanglePath, {0x86}})) << c.what;
  }
  // A stroke is the same without a fill brush.
  sink_.m_buffer->used = 0;
  // The expectation reuses cases[1], the stroke without a fill, so the order of the table matters
  // here.
  ASSERT_TRUE(driver_.StrokePath(&context_, &kRectangle, &blue, &pen));
  EXPECT_EQ(Output(), Join({{0xC0, 0x02, 0xF8, 0x03, 0x6A}, cases[1].head, kRectanglePath, {0x86}}));
  const kphost::pclxl::Job job = ReadBack();
  EXPECT_EQ(job.First("SetPenWidth")->Int("PenWidth"), 0x1234);
  EXPECT_TRUE(job.First("SetBrushSource")->Has("NullBrush"));
}

TEST_F(PclDriverTest, CurvesAndCoordinates) {
  // The three points of type 4 after the move make one curve, and the close bit on the third
  // closes the figure. The last point would start another curve but lacks the two points that must
  // follow it, so it adds no bytes.
  const std::vector<PathPoint> points = {{70000, -5, 6}, {1, 2, 4}, {3, 4, 4}, {5, 6, 4 | 1}, {7, 8, 4}};
  const BrushRecord red{0, RGB(255, 0, 0), -1};
  ASSERT_TRUE(driver_.FillPath(&context_, &points, &red));
  const Bytes out = Output();
  // After the colour space and the pen and brush (5 + 6 + 9 + 9 bytes).
  EXPECT_EQ(Bytes(out.begin() + 29, out.end()),
            (Bytes{0x85, 0xD3, 0x70, 0x11, 0xFB, 0xFF, 0xF8, 0x4C, 0x6B,  // 70000 as 0x1170, -5 as 0xFFFB
                   0xD3, 1, 0, 2, 0, 0xF8, 0x51, 0xD3, 3, 0, 4, 0, 0xF8, 0x52, 0xD3, 5, 0, 6, 0, 0xF8, 0x45, 0x93,
                   0x84,  // the curve closes its figure
                   0x86}));  // the curve cut short is left out
  const kphost::pclxl::Job job = ReadBack();
  // 70000 is 0x11170, and its low 16 bits are 0x1170, or 4464. The bytes FB FF read back as -5
  // because the coordinates are signed.
  EXPECT_EQ(job.First("SetCursor")->XyOf("Point"), (kphost::pclxl::Xy{0x1170, -5}));
  const kphost::pclxl::Operator* curve = job.First("BezierPath");
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(curve->XyOf("ControlPoint1"), (kphost::pclxl::Xy{1, 2}));
  EXPECT_EQ(curve->XyOf("ControlPoint2"), (kphost::pclxl::Xy{3, 4}));
  EXPECT_EQ(curve->XyOf("EndPoint"), (kphost::pclxl::Xy{5, 6}));
}

// Every point a closed line, the most bytes a point takes; then a shorter
// path on the same driver, which writes only its own bytes.
TEST_F(PclDriverTest, EachCallWritesOnlyItsOwnBytes) {
  std::vector<PathPoint> closedLines = {{0, 0, 6}};
  Bytes linesPath = {0x85, 0xD3, 0, 0, 0, 0, 0xF8, 0x4C, 0x6B};
  // Each step adds nine bytes, eight for LinePath and one for CloseSubPath, so linesPath grows
  // from 9 to 369 bytes. The largest coordinate is 80, which keeps every high byte 0; past i = 127
  // the cast of 2 * i would lose bits.
  for (BYTE i = 1; i <= 40; ++i) {
    closedLines.push_back({i, 2 * i, 2 | 1});
    linesPath.insert(linesPath.end(), {0xD3, i, 0, static_cast<BYTE>(2 * i), 0, 0xF8, 0x45, 0x9B, 0x84});
  }
  const Bytes head = {0xC0, 0x02, 0xF8, 0x03, 0x6A, 0xC1, 0x02, 0x00, 0xF8, 0x4B, 0x7A,
                      0xC8, 0xC0, 0x03, 0x00, 0x00, 0xFF, 0xF8, 0x0B, 0x79,
                      0xC8, 0xC0, 0x03, 0x00, 0x00, 0xFF, 0xF8, 0x0B, 0x63};
  const BrushRecord blue{0, RGB(0, 0, 255), -1};
  ASSERT_TRUE(driver_.FillPath(&context_, &closedLines, &blue));
  // The sink is deliberately not reset between the two calls. The rectangle's path is far shorter
  // than the 40 lines, so bytes left over from the first call in the driver's reused buffer would
  // show up in the comparison.
  ASSERT_TRUE(driver_.FillPath(&context_, &kRectangle, &blue));
  EXPECT_EQ(Output(), Join({head, linesPath, {0x86}, head, kRectanglePath, {0x86}}));
  EXPECT_EQ(ReadBack().All("PaintPath").size(), 2u);
}

TEST_F(PclDriverTest, NothingIsWrittenForAnEmptyPathOrABitmap) {
  const std::vector<PathPoint> none;
  const BrushRecord red{0, RGB(255, 0, 0), -1};
  EXPECT_FALSE(driver_.FillPath(&context_, &none, &red));
  // A null point list must be refused just like an empty one, even though both brushes are given.
  EXPECT_FALSE(driver_.StrokeAndFillPath(&context_, nullptr, &red, nullptr, &red));
  const RECT rect{0, 0, 1, 1};
  EXPECT_FALSE(driver_.DrawBitmap(&context_, &rect, {}, SRCCOPY));
  EXPECT_EQ(sink_.m_buffer->used, 0u);
}

// The operators Ghostscript's pxlcolor writes for a filled figure, a
// stroked curve and a stroked closed figure: each operator of ours is one it
// uses, and where it sets a colour space, a pen, a brush or the cursor, or
// draws a line, it does so with the same attributes of the same types.
TEST_F(PclDriverTest, GhostscriptWritesTheSameOperatorsAndAttributes) {
  using kphost::pclxl::testing::RunGhostscript;
  using kphost::pclxl::testing::ScratchFolder;
  ScratchFolder scratch("kp-xdraw-pxl");
  // The first two figures use the same points as `figure` and `curve` below. Ghostscript may scale
  // or reorder what it draws, so only the forms of the operators are compared, not their values.
  const std::string program =
      "%!PS\n<</PageSize [200 200]>> setpagedevice\n"
      "1 0 0 setrgbcolor newpath 10 10 moveto 100 10 lineto 60 50 lineto closepath fill\n"
      "0 0 1 setrgbcolor 3 setlinewidth newpath 20 20 moveto 40 80 60 80 80 20 curveto stroke\n"
      "newpath 120 120 moveto 180 120 lineto 150 180 lineto closepath stroke\nshowpage\n";
  const std::filesystem::path output = scratch.path() / "gs.pxl";
  const auto run = RunGhostscript("pxlcolor", {}, program, output);
  ASSERT_TRUE(run.Succeeded()) << run.Describe();
  kphost::pclxl::Job gs;
  kphost::pclxl::ReadError error;
  ASSERT_TRUE(kphost::pclxl::ReadJobFile(output, gs, error)) << error.Text();

  // (operator tag, attribute ids with their value tags) of an operator.
  using Form = std::tuple<uint8_t, std::vector<std::pair<uint16_t, uint8_t>>>;
  // Drops the values but keeps the order of the attributes and their types. Our SetPenWidth
  // becomes tag 0x7A with the pair (0x4B, 0xC1), whatever the width is.
  auto form = [](const kphost::pclxl::Operator& op) {
    std::vector<std::pair<uint16_t, uint8_t>> attributes;
    for (const auto& a : op.attributes) attributes.emplace_back(a.id, a.value.tag);
    return Form{op.tag, attributes};
  };
  std::set<uint8_t> gsTags;
  std::set<Form> gsForms;
  for (const auto& op : gs.operators) {
    gsTags.insert(op.tag);
    gsForms.insert(form(op));
  }

  const BrushRecord red{0, RGB(255, 0, 0), -1}, blue{0, RGB(0, 0, 255), -1};
  const PenRecord pen{0, 3};
  const std::vector<PathPoint> figure = {{10, 10, 6}, {100, 10, 2}, {60, 50, 2 | 1}};
  const std::vector<PathPoint> curve = {{20, 20, 6}, {40, 80, 4}, {60, 80, 4}, {80, 20, 4}};
  ASSERT_TRUE(driver_.StrokeAndFillPath(&context_, &figure, nullptr, nullptr, &red));
  ASSERT_TRUE(driver_.StrokeAndFillPath(&context_, &curve, &blue, &pen, nullptr));
  const kphost::pclxl::Job ours = ReadBack();
  // Counts the full comparisons, so the loop cannot pass merely because few or no operators
  // matched the names it looks for.
  size_t compared = 0;
  for (const auto& op : ours.operators) {
    const std::string name = op.name;
    // These come from the frame that ReadBack() adds, not from the driver.
    if (name == "BeginSession" || name == "OpenDataSource" || name == "BeginPage" || name == "EndPage" ||
        name == "CloseDataSource" || name == "EndSession")
      continue;
    // The weaker check, applied to every operator the driver wrote. For NewPath, BezierPath,
    // CloseSubPath and PaintPath it is the only one.
    EXPECT_TRUE(gsTags.count(op.tag)) << name;
    if (name == "SetColorSpace" || name == "SetPenSource" || name == "SetBrushSource" || name == "SetPenWidth" ||
        name == "SetCursor" || name == "LinePath") {
      EXPECT_TRUE(gsForms.count(form(op))) << name << " at " << op.offset;
      ++compared;
    }
  }
  // Twice the colour space, a pen width, a pen (red, then blue), a brush
  // (red, then none) and a cursor; the figure's two lines.
  EXPECT_EQ(compared, 12u);
}

TEST_F(PclDriverTest, TheResolutionIsThePrintQuality) {
  DEVMODEW devmode{};
  devmode.dmPrintQuality = 300;
  Kppf::XDriverContext withDevmode{nullptr, &devmode, nullptr};
  // Starting from 0 shows that both values were set by the call.
  int32_t x = 0, y = 0;
  ASSERT_TRUE(driver_.GetResolution(&withDevmode, x, y));
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 300);
  EXPECT_FALSE(driver_.GetResolution(&context_, x, y));
}

}  // namespace
}  // namespace sheetui::testing
