// GDI paths as PCL XL path operators, read back through the host's reader:
// the point encoding of each run, whole paths with their figures, the
// 16-bit carrier around far paths, and the shape tests.
#include "render/pclxl/path_segments.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compat/engine_objects.h"
#include "compat/windows.h"
#include "render/testing/graphics_fixture.h"

namespace render {
namespace {

using compat::FixPoint;
using testing::Points;
using testing::Strings;

// Each test asserts the operator names before it looks at one operator. The ASSERT matters: it
// leaves the test when the list is shorter than expected, so the ops[n] lookups after it stay
// inside the list.
class PathSegmentsTest : public testing::GraphicsTest {};

// In "jump back" the steps are (200, 200) and (-190, -190), too wide for a byte, while the points
// themselves fit unsigned bytes. In "near the origin" the first step is -1005 each way, but -5 and
// 3 fit signed bytes. "far steps" has only positive numbers and still expects the signed 16-bit
// type.
TEST_F(PathSegmentsTest, EachRunTakesTheSmallerEncodingRelativeUnlessAbsoluteIsSmaller) {
  struct Case {
    const char* name;
    POINTL current;
    std::vector<POINTL> points;
    const char* op;
    int64_t pointType;
    Points written;
  } cases[] = {
      // Bytes either way: relative (absolute only when strictly smaller).
      {"small steps", {100, 100}, {{110, 105}, {120, 103}}, "LineRelPath", kPointSByte, {{10, 5}, {10, -2}}},
      // Absolute bytes against relative 16-bit numbers.
      {"jump back", {0, 0}, {{200, 200}, {10, 10}}, "LinePath", kPointUByte, {{200, 200}, {10, 10}}},
      {"near the origin", {1000, 1000}, {{-5, -5}, {3, 3}}, "LinePath", kPointSByte, {{-5, -5}, {3, 3}}},
      // 16-bit numbers either way: relative.
      {"far steps", {0, 0}, {{300, 10}, {310, 20}}, "LineRelPath", kPointSInt16, {{300, 10}, {10, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    POINTL current = c.current;
    ASSERT_EQ(EmitLineSegments(Pdev(), static_cast<DWORD>(c.points.size()), c.points.data(), &current), 0);
    EXPECT_EQ(current.x, c.points.back().x);
    EXPECT_EQ(current.y, c.points.back().y);
    const auto ops = NewOperators();
    ASSERT_EQ(Names(ops), (Strings{c.op}));
    EXPECT_EQ(ops[0]->Int("PointType"), c.pointType);
    EXPECT_EQ(ops[0]->Int("NumberOfPoints"), static_cast<int64_t>(c.points.size()));
    EXPECT_EQ(PathPoints(*ops[0]), c.written);
  }
}

// The second step is 40000 - (-100) = 40100, above the signed 16-bit limit of 32767, and the first
// is negative, so no single type holds both. One call then gives two operators, and the second run
// is measured from where the first ended.
TEST_F(PathSegmentsTest, APointNoTypeOfTheRunHoldsStartsTheNextRun) {
  // (-100, 0) is a signed number, (40000, 0) and its step from there only
  // unsigned 16-bit ones.
  const POINTL points[2] = {{-100, 0}, {40000, 0}};
  POINTL current{0, 0};
  ASSERT_EQ(EmitLineSegments(Pdev(), 2, points, &current), 0);
  const auto ops = NewOperators();
  ASSERT_EQ(Names(ops), (Strings{"LineRelPath", "LineRelPath"}));
  EXPECT_EQ(PathPoints(*ops[0]), (Points{{-100, 0}}));
  EXPECT_EQ(ops[1]->Int("PointType"), kPointUInt16);
  EXPECT_EQ(PathPoints(*ops[1]), (Points{{40100, 0}}));
}

// The second curve starts where the first ended, at (130, 130), so (150, 120) is written as (20,
// -10) and (160, 100) as (30, -30). Steps from point to point, as lines use them, would give (10,
// -10) and (10, -20).
TEST_F(PathSegmentsTest, BezierPointsAreRelativeToTheStartOfTheirCurve) {
  const POINTL points[6] = {{110, 100}, {120, 110}, {130, 130}, {140, 130}, {150, 120}, {160, 100}};
  POINTL current{100, 100};
  ASSERT_EQ(EmitBezierSegments(Pdev(), 6, points, &current), 0);
  EXPECT_EQ(current.x, 160);
  const auto ops = NewOperators();
  ASSERT_EQ(Names(ops), (Strings{"BezierRelPath"}));
  EXPECT_EQ(PathPoints(*ops[0]), (Points{{10, 0}, {20, 10}, {30, 30}, {10, 0}, {20, -10}, {30, -30}}));
  EXPECT_EQ(EmitBezierSegments(Pdev(), 4, points, &current), -1) << "not whole curves";
}

// One NewPath covers both figures; only the first was closed, so only it ends with CloseSubPath.
// Coordinates become pixels before steps are taken: from the cursor (-1, 1) the line to (20, 1) is
// (21, 0), and the curve is then measured from (20, 1).
TEST_F(PathSegmentsTest, AFigureIsItsCursorItsSegmentsAndItsClose) {
  auto path = compat::Path::Make();
  // 28.4: -1/16 of a pixel is pixel -1, 31/16 pixel 1.
  path->MoveTo(POINTFIX{-1, 31});
  path->LineTo(FixPoint(20, 1));
  path->BezierTo(FixPoint(30, 10), FixPoint(30, 20), FixPoint(20, 30));
  path->CloseFigure();
  path->MoveTo(FixPoint(50, 50));
  path->LineTo(FixPoint(60, 50));
  ASSERT_EQ(EmitPathObject(Pdev(), path->get(), nullptr), 1);
  const auto ops = NewOperators();
  ASSERT_EQ(Names(ops), (Strings{"NewPath", "SetCursor", "LineRelPath", "BezierRelPath", "CloseSubPath", "SetCursor",
                                 "LineRelPath"}));
  EXPECT_EQ(ops[1]->XyOf("Point"), (kphost::pclxl::Xy{-1, 1}));
  EXPECT_EQ(PathPoints(*ops[2]), (Points{{21, 0}}));
  EXPECT_EQ(PathPoints(*ops[3]), (Points{{10, 9}, {10, 19}, {0, 29}}));
  EXPECT_EQ(ops[5]->XyOf("Point"), (kphost::pclxl::Xy{50, 50}));
}

// The second record goes on with an open figure, so all four of its points belong to curves, and 4
// is not a multiple of 3. With PD_BEGINSUBPATH the same points are accepted: one goes to SetCursor
// and three are left for one curve.
TEST_F(PathSegmentsTest, ABezierRecordOfFourPointsIsRefused) {
  const POINTFIX line[2] = {FixPoint(0, 0), FixPoint(10, 0)};
  const POINTFIX curve[4] = {FixPoint(20, 0), FixPoint(30, 10), FixPoint(40, 10), FixPoint(50, 0)};
  const PATHDATA records[2] = {{PD_BEGINSUBPATH, 2, const_cast<POINTFIX*>(line)},
                               {PD_BEZIERS | PD_ENDSUBPATH, 4, const_cast<POINTFIX*>(curve)}};
  const PathRecordList list{records, 2};
  SetLastError(0);
  EXPECT_EQ(EmitPathObject(Pdev(), nullptr, &list), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  const auto refused = NewOperators();
  EXPECT_EQ(Count(refused, "BezierPath") + Count(refused, "BezierRelPath"), 0u);

  // Beginning a figure, the first of four points is the cursor.
  const PATHDATA begun[1] = {{PD_BEGINSUBPATH | PD_BEZIERS | PD_ENDSUBPATH, 4, const_cast<POINTFIX*>(curve)}};
  const PathRecordList whole{begun, 1};
  EXPECT_EQ(EmitPathObject(Pdev(), nullptr, &whole), 1);
  EXPECT_EQ(Count(NewOperators(), "BezierRelPath"), 1u);
}

// x = 40000 is above 32767, so coordinates are taken from the centre of the bounds, (20000, 50),
// and (0, 0) becomes (-20000, -50). Steps do not depend on the origin: the first line is still
// 40000 wide.
TEST_F(PathSegmentsTest, APathBeyondSixteenBitsIsWrittenAroundItsCentre) {
  auto path = compat::Path::Make();
  path->MoveTo(FixPoint(0, 0));
  path->LineTo(FixPoint(40000, 0));
  path->LineTo(FixPoint(40000, 100));
  path->CloseFigure();
  ASSERT_EQ(EmitPathObject(Pdev(), path->get(), nullptr), 1);
  const auto ops = NewOperators();
  ASSERT_EQ(Names(ops), (Strings{"SetPageOrigin", "NewPath", "SetCursor", "LineRelPath", "CloseSubPath",
                                 "SetPageOrigin"}));
  EXPECT_EQ(ops[0]->XyOf("PageOrigin"), (kphost::pclxl::Xy{20000, 50}));
  EXPECT_EQ(ops[2]->XyOf("Point"), (kphost::pclxl::Xy{-20000, -50}));
  EXPECT_EQ(PathPoints(*ops[3]), (Points{{40000, 0}, {0, 100}}));
  // The origin moves by the given amount, so the negated values bring the old one back.
  EXPECT_EQ(ops[5]->XyOf("PageOrigin"), (kphost::pclxl::Xy{-20000, -50}));
}

// The width of 200000 pixels does not fit 65535 even around the centre. A scale of 4 brings it to
// 50000; 3 would leave about 66667.
TEST_F(PathSegmentsTest, APathSpanningMoreThanSixteenBitsIsAlsoScaled) {
  auto path = compat::Path::Make();
  path->MoveTo(FixPoint(-100000, 0));
  path->LineTo(FixPoint(100000, 100));
  ASSERT_EQ(EmitPathObject(Pdev(), path->get(), nullptr), 1);
  const auto ops = NewOperators();
  ASSERT_EQ(Names(ops), (Strings{"SetPageOrigin", "SetPageScale", "NewPath", "SetCursor", "LineRelPath",
                                 "SetPageScale", "SetPageOrigin"}));
  EXPECT_EQ(ops[0]->XyOf("PageOrigin"), (kphost::pclxl::Xy{0, 50}));
  EXPECT_EQ(ops[1]->XyOf("PageScale"), (kphost::pclxl::Xy{4, 4}));
  // (0 - 50) / 4 is -12.5, written as -12, and the other end, 12.5, becomes 12. The step is
  // therefore 24 and not 25: points are rounded first and subtracted after.
  EXPECT_EQ(ops[3]->XyOf("Point"), (kphost::pclxl::Xy{-25000, -12}));
  EXPECT_EQ(PathPoints(*ops[4]), (Points{{50000, 24}}));
  // Undone in the reverse order of the setup: the scale goes first, so the origin moves back in
  // the units in which it was set.
  EXPECT_EQ(ops[5]->XyOf("PageScale"), (kphost::pclxl::Xy{0.25, 0.25}));
  EXPECT_EQ(ops[6]->XyOf("PageOrigin"), (kphost::pclxl::Xy{0, -50}));
}

// "upright" covers the same box as the first rectangle and is still general, because its first
// side is not horizontal. The line cases change one thing at a time: under the scale a wide pen
// makes kinds 1 and 3 general, while kind 2 with that pen, or a cosmetic line, leaves the
// rectangle.
TEST_F(PathSegmentsTest, ShapesTellEllipsesAndRectanglesFromOtherPaths) {
  const RECTFX box{FixPoint(10, 10).x, FixPoint(10, 10).y, FixPoint(50, 30).x, FixPoint(50, 30).y};
  auto rectangle = [](compat::Path& p, LONG left, LONG top, LONG right, LONG bottom) {
    p.MoveTo(FixPoint(left, top));
    p.LineTo(FixPoint(right, top));
    p.LineTo(FixPoint(right, bottom));
    p.LineTo(FixPoint(left, bottom));
    p.CloseFigure();
  };
  auto ellipse = compat::Path::Make();
  ellipse->AddEllipse(box);
  auto one = compat::Path::Make();
  rectangle(*one, 10, 10, 50, 30);
  auto two = compat::Path::Make();
  rectangle(*two, 10, 10, 50, 30);
  rectangle(*two, 60, 10, 80, 30);
  auto upright = compat::Path::Make();  // its first side is vertical
  upright->MoveTo(FixPoint(10, 10));
  upright->LineTo(FixPoint(10, 30));
  upright->LineTo(FixPoint(50, 30));
  upright->LineTo(FixPoint(50, 10));
  upright->CloseFigure();
  auto ellipseAndMore = compat::Path::Make();
  ellipseAndMore->AddEllipse(box);
  ellipseAndMore->MoveTo(FixPoint(0, 0));
  ellipseAndMore->LineTo(FixPoint(5, 5));
  auto cosmetic = compat::LineAttributes::Cosmetic(1);
  auto wide = compat::LineAttributes::Geometric(3.0f, JOIN_MITER, ENDCAP_BUTT, 10.0f);
  auto identity = compat::Transform::Identity();
  auto scale = compat::Transform::Scale(2, 2);
  struct Case {
    const char* name;
    PATHOBJ* path;
    LINEATTRS* line;
    XFORMOBJ* xform;
    ULONG kind;
    int shape;
  } cases[] = {
      {"ellipse fill", ellipse->get(), nullptr, nullptr, 2, kPathShapeEllipse},
      {"ellipse stroke", ellipse->get(), cosmetic->get(), identity->get(), 1, kPathShapeEllipse},
      {"rectangle", one->get(), nullptr, nullptr, 2, kPathShapeRectangle},
      {"rectangle wide", one->get(), wide->get(), identity->get(), 3, kPathShapeRectangle},
      {"two rectangles", two->get(), nullptr, nullptr, 2, kPathShapeGeneral},
      {"upright", upright->get(), nullptr, nullptr, 2, kPathShapeGeneral},
      {"ellipse and a line", ellipseAndMore->get(), nullptr, nullptr, 2, kPathShapeGeneral},
      {"wide under a scale", one->get(), wide->get(), scale->get(), 1, kPathShapeGeneral},
      {"wide ellipse under a scale", ellipse->get(), wide->get(), scale->get(), 3, kPathShapeGeneral},
      {"fill under a scale", one->get(), wide->get(), scale->get(), 2, kPathShapeRectangle},
      {"cosmetic under a scale", one->get(), cosmetic->get(), scale->get(), 1, kPathShapeRectangle},
  };
  for (const Case& c : cases) EXPECT_EQ(GetPathShape(c.path, c.line, c.xform, c.kind), c.shape) << c.name;
}

// The cutting clip ends at 40 and the bounds at 51. The trivial clip has the same box as the
// cutting one and still gives 0, so the kind of clip counts and not just its numbers. The triangle
// is refused for its shape alone: its clip and bounds are those of the first case.
TEST_F(PathSegmentsTest, ARectangleClipCutsOnlyARectangleItDoesNotHold) {
  auto rect = compat::Path::Make();
  rect->MoveTo(FixPoint(10, 10));
  rect->LineTo(FixPoint(50, 10));
  rect->LineTo(FixPoint(50, 30));
  rect->LineTo(FixPoint(10, 30));
  rect->CloseFigure();
  auto triangle = compat::Path::Make();
  triangle->MoveTo(FixPoint(10, 10));
  triangle->LineTo(FixPoint(50, 10));
  triangle->LineTo(FixPoint(30, 30));
  triangle->CloseFigure();
  auto cutting = compat::Clip::Rectangle(RECTL{0, 0, 40, 40});
  auto holding = compat::Clip::Rectangle(RECTL{0, 0, 100, 100});
  auto trivial = compat::Clip::Trivial(RECTL{0, 0, 40, 40});
  const RECTL bounds = PathDeviceBounds(rect->get());
  EXPECT_EQ(bounds.right, 51);
  EXPECT_EQ(bounds.bottom, 31);
  EXPECT_EQ(ClipCutsRectanglePath(rect->get(), cutting->get(), bounds), 1);
  EXPECT_EQ(ClipCutsRectanglePath(nullptr, cutting->get(), bounds), 1);
  EXPECT_EQ(ClipCutsRectanglePath(rect->get(), holding->get(), bounds), 0);
  EXPECT_EQ(ClipCutsRectanglePath(rect->get(), trivial->get(), bounds), 0);
  EXPECT_EQ(ClipCutsRectanglePath(triangle->get(), cutting->get(), bounds), 0);
}

}  // namespace
}  // namespace render
