// Paths through the drawing hooks of the linked-in plug-in on the sample
// printer (DrvStrokePath, DrvFillPath, DrvStrokeAndFillPath), read back
// with the host's PCL XL reader: rectangles, ellipses and general paths,
// line attributes, fill modes, geometric strokes under a transform, the
// second pass of an overlay and the page's colour; and the brush
// realization.
#include "render/pclxl/path_drawing.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compat/engine_objects.h"
#include "compat/spooler.h"
#include "compat/testing/spooler.h"
#include "compat/windows.h"
#include "framework/ddm/device_model_mgr_ddm.h"
#include "host/pclxl_reader/pclxl_reader.h"
#include "render/entry/ddi_hooks.h"
#include "render/job/page_control.h"
#include "render/pclxl/brush_selection.h"
#include "render/pclxl/drawing.h"
#include "render/pclxl/output_channel.h"
#include "render/pclxl/stream_encoder.h"
#include "render/testing/graphics_fixture.h"
#include "render/testing/plugin_fixture.h"

namespace {

namespace pclxl = kphost::pclxl;
using compat::FixPoint;
using render::testing::Numbers;
using render::testing::Strings;

// The low byte is the foreground mix and the high byte the background mix; both are 0x0D,
// R2_COPYPEN, so the paint simply replaces what is there. The stream shows it as ROP3 0xF0.
constexpr MIX kCopyPen = 0x0D0D;

// The sample's model with some DDM ids answering a test's values.
std::map<WORD, int32_t>& Overrides() {
  // The model is made by a maker function and the tests hold no pointer to it, so the values live
  // in this shared map instead. It outlives a test, which is why SetUp clears it.
  static std::map<WORD, int32_t> values;
  return values;
}
// Ids with an entry in Overrides() answer that entry, looked up at each call; the rest fall
// through to the sample's own model.
class OverridingModel : public Kppf::CDeviceModelMgrDdm {
 public:
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, int32_t* value) override {
    const auto it = Overrides().find(id);
    if (it == Overrides().end()) return Kppf::CDeviceModelMgrDdm::GetValue(devmode, size, id, value);
    // A null `value` is accepted and the id still answers S_OK.
    if (value) *value = it->second;
    return S_OK;
  }
};
Kppf::CDeviceModelMgrDdm* MakeOverridingModel() { return new OverridingModel(); }

// The corners go along the top edge first, then down, back and closed. IsRectangleRecord accepts
// this order alone: points 0 and 1 share y, 1 and 2 share x, 2 and 3 share y, 3 and 0 share x.
// Equal corners are allowed and give a rectangle of no size.
std::unique_ptr<compat::Path> RectanglePath(LONG left, LONG top, LONG right, LONG bottom) {
  auto path = compat::Path::Make();
  path->MoveTo(FixPoint(left, top));
  path->LineTo(FixPoint(right, top));
  path->LineTo(FixPoint(right, bottom));
  path->LineTo(FixPoint(left, bottom));
  path->CloseFigure();
  return path;
}
// Three points can't pass as a rectangle record, which needs four, so this path goes the general
// way with NewPath and PaintPath.
std::unique_ptr<compat::Path> TrianglePath() {
  auto path = compat::Path::Make();
  path->MoveTo(FixPoint(100, 100));
  path->LineTo(FixPoint(400, 100));
  path->LineTo(FixPoint(250, 300));
  path->CloseFigure();
  return path;
}

// Each test draws between StartPage and EndPage and then checks the operators that EndPage read
// back. The pdev is enabled on first use, so a test can still set its overrides before that.
class PathDrawingTest : public render::testing::RenderPluginTest {
 protected:
  // The map is emptied first, because it may hold values of the test before. The maker is replaced
  // before the sample is installed and before a pdev is enabled, so that models made from then on
  // are overriding ones.
  void SetUp() override {
    Overrides().clear();
    Overrides()[270] = 2;  // colour pages: nothing waits for its colour
    previousMaker_ = render::SetDeviceModelMaker(MakeOverridingModel);
    InstallSample();
  }
  // The maker is global to the plug-in; without this, later tests in the same process would still
  // get the overriding model.
  void TearDown() override { render::SetDeviceModelMaker(previousMaker_); }

  // Setting pdev_ to null makes the next call enable another pdev, which is how a test changes the
  // resolution between two jobs.
  render::testing::TestPdev& Pdev() {
    if (!pdev_) pdev_ = &EnableTestPdev();
    return *pdev_;
  }
  render::RenderPdev* Render() { return Pdev().pdev(); }
  SURFOBJ* Surface() { return &Pdev().surface; }

  // A document with its first page open.
  void StartPage() {
    // Called for its effect: the pdev is enabled here at the latest, with the overrides set so
    // far.
    Pdev();
    std::u16string doc = u"Paths", type = u"RAW";
    DOC_INFO_1W info{doc.data(), nullptr, type.data()};
    // EndPage finds the spooled data by this id, and DrvStartDoc gets the same id, so both sides
    // speak of one job.
    jobId_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(jobId_, 0u);
    WCHAR name[] = u"Paths";
    // A failed ASSERT leaves StartPage but not the test that called it, which goes on to its own
    // checks.
    ASSERT_TRUE(render::DrvStartDoc(Surface(), name, jobId_));
    ASSERT_TRUE(render::DrvStartPage(Surface()));
  }
  // The page ended, the document ended, and the page's operators read back.
  std::vector<const pclxl::Operator*> EndPage() {
    // The page, the document and the printer's job are ended in this order before the data is
    // read, so that the reader sees a complete stream. The checks are EXPECT because ASSERT can't
    // be used in a function that returns a value.
    EXPECT_TRUE(render::DrvSendPage(Surface()));
    EXPECT_TRUE(render::DrvEndDoc(Surface(), 0));
    EndDocPrinter(printer_);
    const auto spooled = sys_->spooler().FindJob(render::testing::kSamplePrinterName, jobId_);
    pclxl::ReadError error;
    EXPECT_TRUE(spooled && pclxl::ReadJob(spooled->data, job_, error)) << error.Text();
    const auto pages = job_.Pages();
    EXPECT_EQ(pages.size(), 1u);
    // The operators are handed out as pointers; job_ is a member so that what was read stays alive
    // while the test looks at them. Without a page the list is empty.
    return pages.empty() ? std::vector<const pclxl::Operator*>{} : pages[0];
  }
  // The operators after the page's own start (its BeginPage and the page's
  // comments), from the first drawing operator on.
  static std::vector<const pclxl::Operator*> Drawing(const std::vector<const pclxl::Operator*>& page) {
    // Operators are filtered by name wherever they stand and the rest keep their order. The
    // transforms written at the page's start therefore stay in the list, and the scale test relies
    // on that for its first SetPageOrigin.
    std::vector<const pclxl::Operator*> ops;
    for (const auto* op : page)
      if (op->name != std::string("BeginPage") && op->name != std::string("EndPage") &&
          op->name != std::string("Comment"))
        ops.push_back(op);
    return ops;
  }
  static Strings Names(const std::vector<const pclxl::Operator*>& ops) {
    Strings names;
    for (const auto* op : ops) names.push_back(op->name);
    return names;
  }
  static size_t Count(const std::vector<const pclxl::Operator*>& ops, const std::string& name) {
    size_t n = 0;
    for (const auto* op : ops) n += op->name == name;
    return n;
  }
  // The last operator of a name tells which setting was in force at the end. The answer is null
  // when there is none, so a test that follows the pointer needs the operator to be there.
  static const pclxl::Operator* Last(const std::vector<const pclxl::Operator*>& ops, const std::string& name) {
    const pclxl::Operator* last = nullptr;
    for (const auto* op : ops)
      if (op->name == name) last = op;
    return last;
  }
  // Null when the name does not occur, as in Last.
  static const pclxl::Operator* First(const std::vector<const pclxl::Operator*>& ops, const std::string& name) {
    for (const auto* op : ops)
      if (op->name == name) return op;
    return nullptr;
  }

  // The brush origin and the mix are the same for all fills here, so a test varies just the path,
  // the clip, the brush and the fill mode.
  BOOL Fill(PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, FLONG options = FP_ALTERNATEMODE) {
    POINTL origin{0, 0};
    return render::DrvFillPath(Surface(), path, clip, brush, &origin, kCopyPen, options);
  }
  // Strokes pass no clip. `xform` may be null, which the cosmetic lines use; a geometric line
  // needs it for the choice between a plain and a transformed stroke.
  BOOL Stroke(PATHOBJ* path, XFORMOBJ* xform, LINEATTRS* line, BRUSHOBJ* brush) {
    POINTL origin{0, 0};
    return render::DrvStrokePath(Surface(), path, nullptr, xform, brush, &origin, line, kCopyPen);
  }

  render::DeviceModelMaker previousMaker_ = nullptr;
  // Borrowed from EnableTestPdev, which answers a reference; the fixture does not delete it.
  render::testing::TestPdev* pdev_ = nullptr;
  DWORD jobId_ = 0;
  pclxl::Job job_;
};

TEST_F(PathDrawingTest, ARectangleFillThatAClipCutsIsOneRectangleOfTheCommonPart) {
  StartPage();
  auto path = RectanglePath(100, 100, 300, 200);
  // Just the left edge at 150 runs through the rectangle; the other edges lie outside it. The
  // common part is max(100, 150), max(100, 0), min(300, 1000), min(200, 1000), that is 150, 100,
  // 300, 200.
  auto clip = compat::Clip::Rectangle(RECTL{150, 0, 1000, 1000});
  auto black = compat::Brush::Solid(0);
  ASSERT_TRUE(Fill(path->get(), clip->get(), black->get()));
  const auto ops = Drawing(EndPage());
  EXPECT_EQ(Count(ops, "Rectangle"), 1u);
  // The cut rectangle already stands for the clip, so writing the clip as well would be a second,
  // needless limit.
  EXPECT_EQ(Count(ops, "SetClipRectangle"), 0u);
  EXPECT_EQ(Count(ops, "PaintPath"), 0u);
  EXPECT_EQ(Last(ops, "Rectangle")->BoxOf("BoundingBox"), (pclxl::Box{150, 100, 300, 200}));
  EXPECT_EQ(Last(ops, "SetPenSource")->Int("NullPen"), 0) << "a fill has no pen";
  // The pdev's own record of the clip has to agree with the stream, where none was set.
  EXPECT_EQ(Render()->ClipState.state, render::kClipKindNone);
}

TEST_F(PathDrawingTest, APathThatIsMoreThanOneRectangleKeepsTheClip) {
  StartPage();
  auto path = RectanglePath(100, 100, 300, 200);
  // A second figure means that cutting the first rectangle can't replace the clip, as the clip
  // applies to the triangle too. The clip is then written whole, 150, 0, 1000, 1000, and not cut
  // to the path.
  path->MoveTo(FixPoint(400, 400));
  path->LineTo(FixPoint(500, 400));
  path->LineTo(FixPoint(450, 500));
  path->CloseFigure();
  auto clip = compat::Clip::Rectangle(RECTL{150, 0, 1000, 1000});
  auto black = compat::Brush::Solid(0);
  ASSERT_TRUE(Fill(path->get(), clip->get(), black->get()));
  const auto ops = Drawing(EndPage());
  ASSERT_EQ(Count(ops, "SetClipRectangle"), 1u);
  EXPECT_EQ(Last(ops, "SetClipRectangle")->BoxOf("BoundingBox"), (pclxl::Box{150, 0, 1000, 1000}));
  EXPECT_EQ(Count(ops, "PaintPath"), 1u);
}

TEST_F(PathDrawingTest, AnEllipseIsAnEllipseOfItsBounds) {
  StartPage();
  auto path = compat::Path::Make();
  // The bounds are 28.4 fixed point, sixteen units to a pixel: 100 goes in as 1600 and must come
  // back as 100.
  path->AddEllipse(RECTFX{FixPoint(100, 200).x, FixPoint(100, 200).y, FixPoint(500, 400).x, FixPoint(500, 400).y});
  auto grey = compat::Brush::Solid(0x808080);
  ASSERT_TRUE(Fill(path->get(), nullptr, grey->get()));
  const auto ops = Drawing(EndPage());
  ASSERT_EQ(Count(ops, "Ellipse"), 1u);
  EXPECT_EQ(Last(ops, "Ellipse")->BoxOf("BoundingBox"), (pclxl::Box{100, 200, 500, 400}));
  // GetPathShape looks at the path's PO_ELLIPSE flag before its points, so the curves that make up
  // the ellipse are never written as a path.
  EXPECT_EQ(Count(ops, "NewPath"), 0u);
}

TEST_F(PathDrawingTest, AStrokedRectangleOfNoSizeHasRoundJoins) {
  StartPage();
  // Four equal points still pass IsRectangleRecord, since it compares coordinates for equality and
  // asks for no size. The dot is therefore drawn as a rectangle and not as a general path.
  auto dot = RectanglePath(200, 200, 200, 200);
  auto line = compat::LineAttributes::Geometric(8.0f, JOIN_MITER, ENDCAP_BUTT, 10.0f);
  // With a geometric line, another transform than the identity would make GetPathShape answer a
  // general path, and neither figure would be a Rectangle.
  auto xform = compat::Transform::Identity();
  auto black = compat::Brush::Solid(0);
  ASSERT_TRUE(Stroke(dot->get(), xform->get(), line->get(), black->get()));
  // An ordinary square with the same attributes shows that the round join of the dot does not stay
  // behind: the miter join must be written again.
  auto square = RectanglePath(300, 300, 400, 400);
  ASSERT_TRUE(Stroke(square->get(), xform->get(), line->get(), black->get()));
  const auto ops = Drawing(EndPage());
  std::vector<int64_t> joins;
  for (const auto* op : ops)
    if (op->name == std::string("SetLineJoin")) joins.push_back(*op->Int("LineJoinStyle"));
  EXPECT_EQ(joins, (std::vector<int64_t>{1, 0})) << "round for the dot, then the line's miter";
  ASSERT_EQ(Count(ops, "Rectangle"), 2u);
  EXPECT_EQ(First(ops, "Rectangle")->BoxOf("BoundingBox"), (pclxl::Box{200, 200, 200, 200}))
      << "a sixteenth of a pixel larger, the same pixel";
  EXPECT_EQ(First(ops, "SetBrushSource")->Int("NullBrush"), 0) << "a stroke has no brush";
}

TEST_F(PathDrawingTest, CosmeticStyleUnitsAreTwentyFourPixelsAt600DpiAndFortyEightAt1200) {
  // One job per case: the resolution, the style flags, the style in style units, and the dash
  // pattern expected in pixels.
  struct Case {
    int32_t dpi;
    FLONG flags;
    std::vector<LONG> style;
    Numbers dashes;
    double offset;  // 0: none written
  } cases[] = {
      {600, 0, {1, 1}, {24, 24}, 0},
      {1200, 0, {1, 1}, {48, 48}, 0},
      {600, 0, {3, 1}, {72, 24}, 0},
      {600, LA_STARTGAP, {3, 1, 2}, {48, 72, 24}, 48},  // starts with the last entry's gap
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    // These two ids give the resolution, and both get the same value. At 600 a unit is 24 pixels,
    // so a style of 3, 1 becomes 72, 24; at 1200 the unit is 48.
    Overrides()[20] = Overrides()[21] = c.dpi;
    // Drops the pdev of the case before, so that StartPage enables one that sees the new
    // resolution.
    pdev_ = nullptr;
    StartPage();
    auto path = compat::Path::Make();
    path->MoveTo(FixPoint(10, 10));
    path->LineTo(FixPoint(500, 10));
    auto line = compat::LineAttributes::Cosmetic(1, c.style, c.flags);
    auto black = compat::Brush::Solid(0);
    ASSERT_TRUE(Stroke(path->get(), nullptr, line->get(), black->get()));
    const auto ops = Drawing(EndPage());
    // With LA_STARTGAP the last entry moves to the front: 3, 1, 2 becomes 2, 3, 1, times 24 is 48,
    // 72, 24, and the offset of 48 is that first entry's length.
    const auto* dash = Last(ops, "SetLineDash");
    ASSERT_NE(dash, nullptr);
    EXPECT_EQ(dash->Array("LineDashStyle"), c.dashes);
    if (c.offset != 0)
      EXPECT_EQ(dash->Int("DashOffset"), c.offset);
    else
      EXPECT_FALSE(dash->Has("DashOffset"));
    EXPECT_EQ(Last(ops, "SetPenWidth")->Int("PenWidth"), 1);
  }
}

TEST_F(PathDrawingTest, TheStyleUnitOfTheSettingsAndTheAlternateStyle) {
  // Set before StartPage, which enables the pdev. The value lies in 1..24, so it is taken instead
  // of the default of 24.
  Overrides()[467] = 2;
  StartPage();
  auto path = compat::Path::Make();
  path->MoveTo(FixPoint(10, 10));
  path->LineTo(FixPoint(500, 10));
  auto styled = compat::LineAttributes::Cosmetic(1, {1, 1});
  // An alternate line has no style entries; its pattern is one pixel on and one off and is not
  // multiplied by the unit of 2.
  auto alternate = compat::LineAttributes::Cosmetic(1, {}, LA_ALTERNATE);
  // Drawn last on purpose: after a dashed line, a line without a style must write the solid dash,
  // or it would inherit the pattern of the stroke before.
  auto solid = compat::LineAttributes::Cosmetic(1);
  auto black = compat::Brush::Solid(0);
  ASSERT_TRUE(Stroke(path->get(), nullptr, styled->get(), black->get()));
  ASSERT_TRUE(Stroke(path->get(), nullptr, alternate->get(), black->get()));
  ASSERT_TRUE(Stroke(path->get(), nullptr, solid->get(), black->get()));
  const auto ops = Drawing(EndPage());
  std::vector<const pclxl::Operator*> dashes;
  for (const auto* op : ops)
    if (op->name == std::string("SetLineDash")) dashes.push_back(op);
  ASSERT_EQ(dashes.size(), 3u);
  EXPECT_EQ(dashes[0]->Array("LineDashStyle"), (Numbers{2, 2})) << "two pixels a unit at 600 dpi";
  EXPECT_EQ(dashes[1]->Array("LineDashStyle"), (Numbers{1, 1}));
  EXPECT_EQ(dashes[2]->Int("SolidLine"), 0);
}

TEST_F(PathDrawingTest, GeometricLinesSetJoinsCapsMiterAndWidth) {
  StartPage();
  auto path = TrianglePath();
  auto xform = compat::Transform::Identity();
  auto black = compat::Brush::Solid(0);
  // Each value here is one that has to change on the way: the width 5.7 is cut to 5 and the miter
  // limit 0.5 is raised to 1.
  auto low = compat::LineAttributes::Geometric(5.7f, JOIN_BEVEL, ENDCAP_SQUARE, 0.5f);
  ASSERT_TRUE(Stroke(path->get(), xform->get(), low->get(), black->get()));
  EXPECT_EQ(low->get()->eMiterLimit, 1.0f) << "also in the caller's attributes";
  // Join, cap, width, miter limit and dashes all differ from the first line's, so the second
  // stroke has to write them anew.
  auto fraction = compat::LineAttributes::Geometric(3.0f, JOIN_ROUND, ENDCAP_ROUND, 2.5f, {2.0f, 1.5f});
  ASSERT_TRUE(Stroke(path->get(), xform->get(), fraction->get(), black->get()));
  const auto ops = Drawing(EndPage());
  std::vector<const pclxl::Operator*> miters;
  for (const auto* op : ops)
    if (op->name == std::string("SetMiterLimit")) miters.push_back(op);
  ASSERT_EQ(miters.size(), 2u);
  EXPECT_EQ(miters[0]->Int("MiterLength"), 1) << "0.5 becomes 1";
  // A limit with a fraction must not be truncated as the pen width is, so it is written as a real.
  EXPECT_EQ(miters[1]->Find("MiterLength")->value.TypeName(), std::string("real32"));
  EXPECT_EQ(miters[1]->Real("MiterLength"), 2.5);
  EXPECT_EQ(First(ops, "SetLineJoin")->Int("LineJoinStyle"), 2) << "bevel";
  // The numbers of GDI and of the stream differ: ENDCAP_SQUARE is 1 in GDI and 2 here,
  // ENDCAP_ROUND is 0 and becomes 1 below. JOIN_BEVEL likewise goes from 1 to 2.
  EXPECT_EQ(First(ops, "SetLineCap")->Int("LineCapStyle"), 2) << "square";
  EXPECT_EQ(First(ops, "SetPenWidth")->Int("PenWidth"), 5) << "truncated";
  EXPECT_EQ(Last(ops, "SetLineCap")->Int("LineCapStyle"), 1);
  EXPECT_EQ(Last(ops, "SetLineDash")->Array("LineDashStyle"), (Numbers{2, 1})) << "float entries truncated";
}

TEST_F(PathDrawingTest, AGeometricStrokeUnderAScaleIsPaintedWithThePageScaledAndSetBack) {
  StartPage();
  auto path = TrianglePath();
  auto xform = compat::Transform::Scale(2, 3, 50, 60);
  auto line = compat::LineAttributes::Geometric(4.0f, JOIN_MITER, ENDCAP_BUTT, 10.0f);
  auto black = compat::Brush::Solid(0);
  ASSERT_TRUE(Stroke(path->get(), xform->get(), line->get(), black->get()));
  const auto ops = Drawing(EndPage());
  // Keeps the index of the last PaintPath. Zero means none was found, which is no loss, since a
  // paint can't be the first operator.
  size_t paint = 0;
  for (size_t i = 0; i < ops.size(); ++i)
    if (ops[i]->name == std::string("PaintPath")) paint = i;
  ASSERT_GT(paint, 0u);
  // The stroke is split at its paint: what comes before must hold the path and the scaled page,
  // what comes after the page set back.
  const std::vector<const pclxl::Operator*> before(ops.begin(), ops.begin() + static_cast<long>(paint));
  const std::vector<const pclxl::Operator*> after(ops.begin() + static_cast<long>(paint) + 1, ops.end());
  EXPECT_GT(Count(before, "NewPath"), 0u) << "the path comes first, in page units";
  ASSERT_NE(Last(before, "SetPageScale"), nullptr);
  EXPECT_EQ(Last(before, "SetPageScale")->XyOf("PageScale"), (pclxl::Xy{2, 3}));
  EXPECT_EQ(Last(before, "SetPageDefaultCTM") != nullptr, true);
  // A scale moves nothing: the origin stays the page's own placement (its
  // printable offset), the first transform the page wrote.
  ASSERT_NE(First(ops, "SetPageOrigin"), Last(before, "SetPageOrigin"));
  EXPECT_EQ(Last(before, "SetPageOrigin")->XyOf("PageOrigin"), First(ops, "SetPageOrigin")->XyOf("PageOrigin"))
      << "a scale moves nothing";
  ASSERT_NE(First(after, "SetPageScale"), nullptr);
  // The scale of 2, 3 would otherwise stay in force and stretch whatever is drawn next on the
  // page.
  EXPECT_EQ(First(after, "SetPageScale")->XyOf("PageScale"), (pclxl::Xy{1, 1}));
  EXPECT_EQ(Count(after, "SetPageDefaultCTM"), 1u);
}

TEST_F(PathDrawingTest, FillModesFollowTheOptionsAndOtherOptionsFail) {
  StartPage();
  auto path = TrianglePath();
  auto black = compat::Brush::Solid(0);
  ASSERT_TRUE(Fill(path->get(), nullptr, black->get(), FP_ALTERNATEMODE));
  ASSERT_TRUE(Fill(path->get(), nullptr, black->get(), FP_WINDINGMODE));
  // Neither of the two modes is given, so the fill fails before anything of it is painted.
  EXPECT_FALSE(Fill(path->get(), nullptr, black->get(), 0));
  const auto ops = Drawing(EndPage());
  std::vector<int64_t> modes;
  for (const auto* op : ops)
    if (op->name == std::string("SetFillMode")) modes.push_back(*op->Int("FillMode"));
  // Even-odd is 1 in the stream and nonzero winding 0, while GDI has FP_ALTERNATEMODE as 1 and
  // FP_WINDINGMODE as 2. Two entries also show that the failed fill wrote no mode.
  EXPECT_EQ(modes, (std::vector<int64_t>{1, 0}));
  EXPECT_EQ(Count(ops, "PaintPath"), 2u) << "the failed fill paints nothing";
}

TEST_F(PathDrawingTest, StrokeAndFillSelectsPenAndBrushAndPaintsOnce) {
  StartPage();
  auto path = TrianglePath();
  // Different colours for pen and brush show a mix-up of the two. The solid colours here have red
  // in the high byte: 0x00FF0000 is read back as 255, 0, 0.
  auto red = compat::Brush::Solid(0x00FF0000);
  auto blue = compat::Brush::Solid(0x000000FF);
  auto line = compat::LineAttributes::Cosmetic(2);
  auto xform = compat::Transform::Identity();
  POINTL origin{0, 0};
  ASSERT_TRUE(render::DrvStrokeAndFillPath(Surface(), path->get(), nullptr, xform->get(), red->get(), line->get(),
                                           blue->get(), &origin, kCopyPen, FP_WINDINGMODE));
  const auto ops = Drawing(EndPage());
  EXPECT_EQ(Last(ops, "SetPenSource")->Array("RGBColor"), (Numbers{255, 0, 0}));
  EXPECT_EQ(Last(ops, "SetBrushSource")->Array("RGBColor"), (Numbers{0, 0, 255}));
  // One PaintPath does both, as pen and brush are selected together; two paints would mean that
  // the path was drawn in separate steps.
  EXPECT_EQ(Count(ops, "PaintPath"), 1u);
  EXPECT_EQ(Names(ops).back(), "PaintPath");
}

TEST_F(PathDrawingTest, DuringAnOverlaysSecondPassEachPathIsDrawnTwice) {
  StartPage();
  auto black = compat::Brush::Solid(0);
  auto path = TrianglePath();
  ASSERT_TRUE(Fill(path->get(), nullptr, black->get()));  // opens the page
  render::RenderPdev* p = Render();
  // The three fields together put the page into the overlay. They are set after the black fill has
  // opened the page, so the page start is written as usual, and the overlay flag is cleared again
  // before the page ends.
  p->JobPage.watermarkOverlay = 1;
  p->JobSettings.ddm1288On = 1;
  p->JobSettings.ddm1287Value = 1;
  auto red = compat::Brush::Solid(0x00FF0000);
  auto square = RectanglePath(100, 100, 200, 200);
  ASSERT_TRUE(Fill(square->get(), nullptr, red->get()));
  p->JobPage.watermarkOverlay = 0;
  const auto ops = Drawing(EndPage());
  // One rectangle for each pass, from a single call of the hook.
  EXPECT_EQ(Count(ops, "Rectangle"), 2u);
  std::vector<int64_t> rops;
  for (const auto* op : ops)
    if (op->name == std::string("SetROP")) rops.push_back(*op->Int("ROP3"));
  // The fill's ROP, the first pass's, the fill's again and the second's.
  EXPECT_EQ(rops, (std::vector<int64_t>{0xF0, 0xA0, 0xF0, 0xFA}));
  EXPECT_EQ(Count(ops, "BeginRastPattern"), 2u) << "black on white, then red on black";
}

// An automatic page's colour is unknown (pageValue 0) until something in
// colour is drawn on it; a page start written then says so. (Automatic
// colour stores the job's pages, for a replay that starts each page once
// its colour is known; here a colour page is opened and then made an
// automatic page whose colour is not known yet, as a stored page is.)
TEST_F(PathDrawingTest, ColourOnAnAutomaticPageMakesItAColourPage) {
  StartPage();
  auto black = compat::Brush::Solid(0);
  // Equal red, green and blue count as no colour, so this fill must not decide the page.
  auto grey = compat::Brush::Solid(0x606060);
  auto red = compat::Brush::Solid(0x00FF0000);
  auto path = TrianglePath();
  ASSERT_TRUE(Fill(path->get(), nullptr, black->get()));  // opens the page
  Render()->JobSettings.colorMode = 0;
  Render()->JobPage.pageValue = 0;
  ASSERT_TRUE(Fill(path->get(), nullptr, grey->get()));
  EXPECT_EQ(Render()->JobPage.pageValue, 0) << "grey leaves it unknown";
  // A page start while the colour is unknown is a monochrome page start.
  auto restart = [this] {
    // Ends the device page by its bare operator, without the page hooks. The open flag is taken
    // away before the new page start and set again after it, so that it follows the stream.
    EXPECT_EQ(render::EmitByte(Render(), render::kOpEndPage), 0);
    Render()->JobPage.jobState &= ~render::kJobLogicalPageOpen;
    ASSERT_EQ(render::BeginDevicePage(Render()), 0);
    Render()->JobPage.jobState |= render::kJobLogicalPageOpen;
  };
  restart();
  ASSERT_TRUE(Fill(path->get(), nullptr, red->get()));
  // From red on the page is known as a colour page, and the next page start has to say so.
  EXPECT_EQ(Render()->JobPage.pageValue, 2);
  restart();
  // Ended by hand, because EndPage expects a job of one page and the two restarts have made it
  // three.
  EXPECT_TRUE(render::DrvSendPage(Surface()));
  EXPECT_TRUE(render::DrvEndDoc(Surface(), 0));
  EndDocPrinter(printer_);
  const auto spooled = sys_->spooler().FindJob(render::testing::kSamplePrinterName, jobId_);
  ASSERT_TRUE(spooled);
  pclxl::ReadError error;
  ASSERT_TRUE(pclxl::ReadJob(spooled->data, job_, error)) << error.Text();
  std::vector<std::string> tags;
  // All comments of the job are searched, since each device page start carries its own tag. A
  // comment without text counts as empty and is skipped.
  for (const pclxl::Operator* op : job_.All("Comment")) {
    const std::string text = op->Text("CommentData").value_or("");
    if (text.rfind("KPPC=", 0) == 0) tags.push_back(text);
  }
  // In order: the page opened as a colour page, the restart while the colour was unknown, and the
  // restart after the red fill.
  EXPECT_EQ(tags, (std::vector<std::string>{"KPPC=03", "KPPC=01", "KPPC=03"}));
}

TEST_F(PathDrawingTest, APageThatIsNotToBeDrawnOnTakesPathsWithoutWritingThem) {
  StartPage();
  // With this flag a fill reports success, so that the caller goes on, but nothing reaches the
  // output.
  Render()->PdevFlags |= render::kPdevPageMarkerA;
  auto black = compat::Brush::Solid(0);
  auto path = TrianglePath();
  EXPECT_TRUE(Fill(path->get(), nullptr, black->get()));
  EXPECT_EQ(Render()->JobPage.jobState & render::kJobOutputStarted, 0u) << "not even the job's output started";
  // The first flag is cleared so that the next answer comes from kPdevStartFailed alone, which
  // makes the fill fail.
  Render()->PdevFlags &= ~render::kPdevPageMarkerA;
  Render()->PdevFlags |= render::kPdevStartFailed;
  EXPECT_FALSE(Fill(path->get(), nullptr, black->get()));
  // A zeroed surface belongs to no pdev of the plug-in. The last error is cleared first, so the
  // code seen afterwards was set by this call.
  SURFOBJ foreign{};
  SetLastError(0);
  EXPECT_FALSE(render::DrvFillPath(&foreign, path->get(), nullptr, black->get(), nullptr, kCopyPen, 1));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(PathDrawingTest, AChannelThatRefusesTheWriteFailsTheFill) {
  StartPage();
  auto black = compat::Brush::Solid(0);
  auto path = TrianglePath();
  // Opens the page while the channel still takes data, so that the failures below are those of the
  // path itself.
  ASSERT_TRUE(Fill(path->get(), nullptr, black->get()));
  Render()->Output->mode = render::kOutputClosed;
  EXPECT_FALSE(Fill(path->get(), nullptr, black->get()));
  // The triangle goes through the general path and this one through the rectangle; both ways have
  // to pass the refused write on.
  auto other = RectanglePath(10, 10, 20, 20);
  EXPECT_FALSE(Fill(other->get(), nullptr, black->get()));
  // Set back so that the fixture is torn down with a working channel.
  Render()->Output->mode = render::kOutputPrinter;
}

// The realization through the engine: a brush of a 16-bit pattern becomes
// 24-bit rows of blue, green, red through the translation.
class BrushRealizationTest : public render::testing::GraphicsTest {};

TEST_F(BrushRealizationTest, ASixteenBitPatternIsRealizedAsTwentyFourBitRows) {
  auto bits = compat::Surface::Bitmap(BMF_16BPP, 3, 2, false);
  // The pixels get the values 1 to 6, all different and inside the table of eight, so a swapped
  // row or column shows.
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 3; ++x) bits->SetPixel(x, y, static_cast<ULONG>(1 + x + 3 * y));
  std::vector<ULONG> colours(8);
  // The bytes of an entry differ from each other, so their order can be checked: entry 1 is
  // 0x102030 and must be stored as 0x30, 0x20, 0x10.
  for (ULONG i = 0; i < colours.size(); ++i) colours[i] = 0x00102030u * i;
  auto xlate = compat::Translation::Table(colours);
  compat::BrushPattern p;
  // The realization is not called here but by BRUSHOBJ_pvGetRbrush below, when the brush has none
  // yet.
  p.realize = render::RealizeDeviceBrush;
  p.target = Surface();
  p.pattern = bits->get();
  p.xlate = xlate->get();
  // The hatch styles are 0 to 5, so 6 means that the pattern's bits are to be used.
  p.hatch = 6;
  auto brush = compat::Brush::Pattern(p);
  const auto* realized = static_cast<const render::RealizedBrush*>(BRUSHOBJ_pvGetRbrush(brush->get()));
  ASSERT_NE(realized, nullptr);
  EXPECT_EQ(realized->format, BMF_24BPP);
  EXPECT_EQ(realized->width, 3);
  EXPECT_EQ(realized->height, 2);
  EXPECT_NE(realized->flags & BMF_TOPDOWN, 0u);
  EXPECT_EQ(realized->hatch, 6u);
  EXPECT_EQ(realized->paletteEntries, 8u);
  EXPECT_EQ(render::RealizedBrushRowBytes(*realized), 12u) << "3 pixels of 3 bytes, padded to 4";
  // The palette follows the rows directly: two rows of 12 bytes after the header.
  EXPECT_EQ(realized->paletteOffset, 2 * 12 + sizeof(render::RealizedBrush));
  const BYTE* rows = reinterpret_cast<const BYTE*>(realized) + sizeof(render::RealizedBrush);
  for (LONG y = 0; y < 2; ++y) {
    for (LONG x = 0; x < 3; ++x) {
      const ULONG colour = colours[static_cast<size_t>(1 + x + 3 * y)];
      const BYTE* px = rows + 12 * y + 3 * x;
      EXPECT_EQ(px[0], static_cast<BYTE>(colour)) << x << "," << y;
      EXPECT_EQ(px[1], static_cast<BYTE>(colour >> 8));
      EXPECT_EQ(px[2], static_cast<BYTE>(colour >> 16));
    }
    // The pixels take bytes 0 to 8 of a row; byte 9 is the first of three bytes of padding.
    EXPECT_EQ(rows[12 * y + 9], 0) << "the row's padding";
  }
  const ULONG* palette = reinterpret_cast<const ULONG*>(reinterpret_cast<const BYTE*>(realized) + realized->paletteOffset);
  EXPECT_EQ(palette[7], colours[7]);
}

TEST_F(BrushRealizationTest, AOneBitPatternKeepsItsRowsAndAHatchOnlyItsPalette) {
  auto bits = compat::Surface::Bitmap(BMF_1BPP, 8, 3, true);
  // The two corners test the bit order and the row order: pixel 0 is the highest bit of a byte,
  // and pixel 7 of row 2 is the lowest bit of byte 8, as a row takes 4 bytes.
  bits->SetPixel(0, 0, 1);
  bits->SetPixel(7, 2, 1);
  auto xlate = compat::Translation::Table({0x111111, 0x222222});
  auto owner = compat::Brush::Solid(0);  // memory for the realization
  ASSERT_TRUE(render::RealizeDeviceBrush(owner->get(), Surface(), bits->get(), nullptr, xlate->get(), 6));
  const auto* realized = static_cast<const render::RealizedBrush*>(owner->get()->pvRbrush);
  ASSERT_NE(realized, nullptr);
  const BYTE* rows = reinterpret_cast<const BYTE*>(realized) + sizeof(render::RealizedBrush);
  EXPECT_EQ(rows[0], 0x80);
  EXPECT_EQ(rows[8], 0x01);
  // Realizes the same brush again, now with a hatch style. The pointer is read anew below, because
  // the one from the first call need not hold any more.
  ASSERT_TRUE(render::RealizeDeviceBrush(owner->get(), Surface(), bits->get(), nullptr, xlate->get(), 2));
  realized = static_cast<const render::RealizedBrush*>(owner->get()->pvRbrush);
  EXPECT_EQ(realized->hatch, 2u);
  EXPECT_EQ(realized->width, 0) << "a hatch has no rows";
  // With no rows in between, the palette starts right after the header.
  EXPECT_EQ(realized->paletteOffset, sizeof(render::RealizedBrush));
}

TEST_F(BrushRealizationTest, BadArgumentsAndFormatsAreRefused) {
  auto bits = compat::Surface::Bitmap(BMF_8BPP, 4, 4, true);
  auto xlate = compat::Translation::Identity();
  auto brush = compat::Brush::Solid(0);
  SURFOBJ foreign{};
  struct Case {
    // Each case spoils one argument and leaves the others good, so a refusal can be put down to
    // that one.
    BRUSHOBJ* brush;
    SURFOBJ* target;
    SURFOBJ* pattern;
    XLATEOBJ* xlate;
  } refused[] = {
      {nullptr, Surface(), bits->get(), xlate->get()},
      {brush->get(), nullptr, bits->get(), xlate->get()},
      {brush->get(), Surface(), nullptr, xlate->get()},
      {brush->get(), Surface(), bits->get(), nullptr},
      {brush->get(), &foreign, bits->get(), xlate->get()},
  };
  for (const Case& c : refused) {
    SetLastError(0);
    EXPECT_FALSE(render::RealizeDeviceBrush(c.brush, c.target, c.pattern, nullptr, c.xlate, 6));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // A copy of the structure is changed, not the bitmap, and the other fields stay valid.
  SURFOBJ odd = *bits->get();
  odd.iBitmapFormat = 9;
  SetLastError(0);
  EXPECT_FALSE(render::RealizeDeviceBrush(brush->get(), Surface(), &odd, nullptr, xlate->get(), 6));
  EXPECT_EQ(GetLastError(), 0u) << "another format has no error code";
  SURFOBJ shortRows = *bits->get();
  // A row of four 8-bit pixels needs 4 bytes, so reading it with a step of 2 would run one row
  // into the next.
  shortRows.lDelta = 2;  // less than a row of four 8-bit pixels
  EXPECT_FALSE(render::RealizeDeviceBrush(brush->get(), Surface(), &shortRows, nullptr, xlate->get(), 6));
  SURFOBJ tooTall = *bits->get();
  // The bitmap was made with four rows; a fifth would be read past its end.
  tooTall.sizlBitmap.cy = 5;  // a row more than its bits hold
  EXPECT_FALSE(render::RealizeDeviceBrush(brush->get(), Surface(), &tooTall, nullptr, xlate->get(), 6));
}

// The fill's PaintPath decides the fill: a channel that takes the path but
// not the paint fails it.
TEST_F(BrushRealizationTest, AFillWhosePaintIsNotWrittenFails) {
  auto path = compat::Path::Make();
  path->MoveTo(FixPoint(10, 10));
  path->LineTo(FixPoint(90, 10));
  path->LineTo(FixPoint(50, 80));
  path->CloseFigure();
  // What the fill writes, its PaintPath byte last.
  ASSERT_EQ(render::DrawGeneralPath(Pdev(), path->get(), nullptr, nullptr, render::kPathFill), 1);
  // The length of a whole fill, with the byte of PaintPath as its last.
  const size_t written = Printed().size();
  ASSERT_GT(written, 1u);
  Restart();
  // The buffer full but for the paint's byte, which must be sent to a
  // printer that takes nothing.
  const std::vector<BYTE> filler(render::kOutputBufferSize - (written - 1), 0x20);
  // Leaves room for exactly `written` - 1 bytes. If the fill takes 40 bytes, 39 still fit, and the
  // fortieth, the paint, forces the buffer out.
  ASSERT_EQ(render::WriteStreamBytes(Channel(), static_cast<DWORD>(filler.size()), filler.data()),
            static_cast<int>(filler.size()));
  FailPrinterWrites(0);
  // The arguments are those of the first call, so the bytes are the same and the filler's size
  // fits. The path has been taken by then; the answer must still be 0.
  EXPECT_EQ(render::DrawGeneralPath(Pdev(), path->get(), nullptr, nullptr, render::kPathFill), 0);
}

}  // namespace
