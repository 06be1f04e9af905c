#include "compat/engine_objects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compat/testing/graphics_engine.h"
#include "compat/testing/system.h"
#include "compat/testing/test_system.h"

// Points compare and print as values (found by argument lookup: the type is
// global).
static bool operator==(const POINTFIX& a, const POINTFIX& b) { return a.x == b.x && a.y == b.y; }
static std::ostream& operator<<(std::ostream& os, const POINTFIX& p) {
  return os << "(" << p.x << "," << p.y << ")";
}

namespace {

using compat::Brush;
using compat::BrushPattern;
using compat::Clip;
using compat::FixPoint;
using compat::LineAttributes;
using compat::Path;
using compat::Surface;
using compat::Transform;
using compat::Translation;

struct FormatCase {
  ULONG format;
  ULONG bits;
  // For example, 13 pixels of 4 bits are 52 bits, which take two words or 8 bytes.
  LONG strideOf13;  // bytes of a scan line of 13 pixels
};
// Worked out by hand: 13 pixels of b bits rounded up to whole 32-bit words.
const FormatCase kFormats[] = {
    {BMF_1BPP, 1, 4}, {BMF_4BPP, 4, 8}, {BMF_8BPP, 8, 16}, {BMF_16BPP, 16, 28}, {BMF_24BPP, 24, 40}, {BMF_32BPP, 32, 52},
};

// The 32-bit case stands apart because shifting a 32-bit value by its full width is undefined. For
// 4 bits the result is 16 - 1 = 15.
ULONG AllOnes(ULONG bits) { return bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1; }

// Runs each format in both directions, checking first the fields a driver reads, then where pixels
// really land in memory.
TEST(SurfaceTest, BitmapsOfEveryFormatLayTheirScanLinesAsTheirDirectionSays) {
  for (const FormatCase& f : kFormats) {
    for (bool topDown : {true, false}) {
      SCOPED_TRACE(std::to_string(f.bits) + (topDown ? " bpp top-down" : " bpp bottom-up"));
      const LONG height = 5;
      auto bitmap = Surface::Bitmap(f.format, 13, height, topDown);
      ASSERT_NE(bitmap, nullptr);
      SURFOBJ* so = bitmap->get();
      EXPECT_EQ(so->iType, STYPE_BITMAP);
      EXPECT_EQ(so->iBitmapFormat, f.format);
      EXPECT_EQ(so->sizlBitmap.cx, 13);
      EXPECT_EQ(so->sizlBitmap.cy, height);
      // The whole buffer counts, padding included: at 24 bits it is 5 lines of 40 bytes, or 200.
      EXPECT_EQ(so->cjBits, static_cast<ULONG>(f.strideOf13 * height));
      EXPECT_EQ(compat::ScanLineBytes(f.format, 13), f.strideOf13);
      EXPECT_EQ(compat::BitsPerPixel(f.format), f.bits);
      EXPECT_EQ((so->fjBitmap & BMF_TOPDOWN) != 0, topDown);
      BYTE* bits = static_cast<BYTE*>(so->pvBits);
      if (topDown) {
        EXPECT_EQ(so->pvScan0, so->pvBits);
        EXPECT_EQ(so->lDelta, f.strideOf13);
      } else {
        // The top line comes last in memory, four strides after the first byte for a height of 5.
        EXPECT_EQ(static_cast<BYTE*>(so->pvScan0), bits + f.strideOf13 * (height - 1));
        EXPECT_EQ(so->lDelta, -f.strideOf13);
      }
      // Every byte starts at zero.
      EXPECT_EQ(std::vector<BYTE>(bits, bits + so->cjBits), std::vector<BYTE>(so->cjBits, 0));

      // The top left pixel lands in the first byte of the top scan line, in
      // its high bits for fewer than 8 bits, little-endian for more.
      bitmap->SetPixel(0, 0, AllOnes(f.bits));
      const BYTE* top = topDown ? bits : bits + f.strideOf13 * (height - 1);
      EXPECT_EQ(top, bitmap->ScanLine(0));
      if (f.bits < 8) {
        // The shift leaves the pixel's ones at the top of the low byte: 0xFF00 >> 1 is 0x7F80,
        // which the cast cuts to 0x80, and for 4 bits 0x0FF0 becomes 0xF0.
        EXPECT_EQ(top[0], static_cast<BYTE>(0xFF00u >> f.bits));
      } else {
        for (ULONG i = 0; i < f.bits / 8; ++i) EXPECT_EQ(top[i], 0xFF) << "byte " << i;
        // The byte after the pixel belongs to its neighbour and must still be zero. A line of 13
        // pixels is long enough for this index in each of these formats.
        EXPECT_EQ(top[f.bits / 8], 0);
      }
      // A value written to one pixel reads back from it and leaves its
      // neighbours alone.
      const ULONG value = 0x89ABCDEFu & AllOnes(f.bits);
      bitmap->SetPixel(6, 3, value);
      EXPECT_EQ(bitmap->Pixel(6, 3), value);
      // At 1 bit, pixels 5, 6 and 7 share a byte, so a write that touched more than its own bit
      // would show here. At 4 bits, pixels 6 and 7 share one.
      EXPECT_EQ(bitmap->Pixel(5, 3), 0u);
      EXPECT_EQ(bitmap->Pixel(7, 3), 0u);
      // The lines above and below catch a step of the wrong length or direction.
      EXPECT_EQ(bitmap->Pixel(6, 2), 0u);
      EXPECT_EQ(bitmap->Pixel(6, 4), 0u);
      EXPECT_EQ(bitmap->Pixel(0, 0), AllOnes(f.bits));
      // Outside the bitmap nothing is read or written.
      bitmap->SetPixel(13, 0, value);
      bitmap->SetPixel(0, height, value);
      EXPECT_EQ(bitmap->Pixel(-1, 0), 0u);
      EXPECT_EQ(bitmap->ScanLine(height), nullptr);
    }
  }
}

TEST(SurfaceTest, RefusesUnknownFormatsAndEmptySizes) {
  // The formats 0 and 7 here, and 9 below, are not among those BitsPerPixel knows, so their stride
  // is 0 and no surface is made.
  EXPECT_EQ(Surface::Bitmap(0, 4, 4, true), nullptr);
  EXPECT_EQ(Surface::Bitmap(7, 4, 4, true), nullptr);
  // A width of 0 also gives a stride of 0, as (0 + 31) / 32 is 0.
  EXPECT_EQ(Surface::Bitmap(BMF_8BPP, 0, 4, true), nullptr);
  // The stride is 4 here, so it is the separate height check that refuses this one.
  EXPECT_EQ(Surface::Bitmap(BMF_8BPP, 4, 0, false), nullptr);
  EXPECT_EQ(compat::ScanLineBytes(9, 10), 0);
}

TEST(SurfaceTest, DeviceSurfaceCarriesItsPdevAndSize) {
  // Just its address matters: it serves as an opaque handle that must come back unchanged.
  int pdev = 0;
  auto device = Surface::Device(reinterpret_cast<DHPDEV>(&pdev), SIZEL{4960, 7016});
  SURFOBJ* so = device->get();
  EXPECT_EQ(so->iType, STYPE_DEVICE);
  EXPECT_EQ(reinterpret_cast<int*>(so->dhpdev), &pdev);
  EXPECT_EQ(so->sizlBitmap.cx, 4960);
  EXPECT_EQ(so->sizlBitmap.cy, 7016);
  EXPECT_EQ(so->pvBits, nullptr);
  EXPECT_EQ(so->pvScan0, nullptr);
  EXPECT_NE(so->hsurf, nullptr);
}

// ---------------------------------------------------------------------------
// Paths

struct ExpectedRecord {
  FLONG flags;
  ULONG count;
};

// Drains a path the way a driver does, from a fresh start until the callback says that nothing
// follows. On request it also collects the points and the answer of each call.
std::vector<ExpectedRecord> Enumerate(PATHOBJ* ppo, std::vector<POINTFIX>* points = nullptr,
                                      std::vector<BOOL>* more = nullptr) {
  std::vector<ExpectedRecord> records;
  PATHOBJ_vEnumStart(ppo);
  PATHDATA pd{};
  BOOL again;
  do {
    again = PATHOBJ_bEnum(ppo, &pd);
    // Stored before the empty check, so the answer that comes with an empty record is kept too.
    if (more) more->push_back(again);
    // A path without figures yields an empty first record, which is not counted.
    if (pd.count == 0) break;
    records.push_back({pd.flags, pd.count});
    // Copied at once, because the points belong to the path's records.
    if (points) points->insert(points->end(), pd.pptfx, pd.pptfx + pd.count);
  } while (again);
  return records;
}

// Lets whole vectors of records be compared in one expectation; the printer below makes a mismatch
// readable.
bool operator==(const ExpectedRecord& a, const ExpectedRecord& b) { return a.flags == b.flags && a.count == b.count; }
std::ostream& operator<<(std::ostream& os, const ExpectedRecord& r) {
  return os << "{flags 0x" << std::hex << r.flags << std::dec << ", " << r.count << " points}";
}

constexpr FLONG B = PD_BEGINSUBPATH, E = PD_ENDSUBPATH, C = PD_CLOSEFIGURE, Z = PD_BEZIERS;

// A figure of `lines` lines from (0, 0), each one pixel to the right.
void AddLines(Path& path, int lines, LONG y = 0) {
  // The start counts as a point, so n lines give n + 1 points.
  path.MoveTo(FixPoint(0, y));
  for (int i = 1; i <= lines; ++i) path.LineTo(FixPoint(i, y));
}
// Chains curves that each end where the next begins, three pixels further right. With the start, n
// curves give 3n + 1 points.
void AddBeziers(Path& path, int curves) {
  path.MoveTo(FixPoint(0, 0));
  for (int i = 0; i < curves; ++i)
    path.BezierTo(FixPoint(3 * i + 1, 1), FixPoint(3 * i + 2, 1), FixPoint(3 * i + 3, 0));
}

TEST(PathTest, EnumeratesInRecordsOfAtMostTheBatchSize) {
  struct Case {
    const char* name;
    ULONG batch;
    // A plain function pointer is enough, since the lambdas below capture nothing.
    void (*build)(Path&);
    std::vector<ExpectedRecord> records;
  };
  const Case cases[] = {
      {"9 lines, closed, batch 4", 4,
       [](Path& p) {
         // Ten points split into 4, 4 and 2. Closing adds no point, just the flag on the last
         // record.
         AddLines(p, 9);
         p.CloseFigure();
       },
       {{B, 4}, {0, 4}, {E | C, 2}}},
      {"7 lines fill two batches of 4 exactly", 4, [](Path& p) { AddLines(p, 7); }, {{B, 4}, {E, 4}}},
      {"3 lines fit one batch of 4", 4, [](Path& p) { AddLines(p, 3); }, {{B | E, 4}}},
      {"3 Beziers, batch 4: the start and one curve, then one per record", 4, [](Path& p) { AddBeziers(p, 3); },
       {{B | Z, 4}, {Z, 3}, {E | Z, 3}}},
      {"3 Beziers, batch 8: whole curves only", 8, [](Path& p) { AddBeziers(p, 3); }, {{B | Z, 7}, {E | Z, 3}}},
      {"a batch below 4 still holds a start and a curve", 2, [](Path& p) { AddBeziers(p, 2); },
       {{B | Z, 4}, {E | Z, 3}}},
      {"lines and a Bezier never share a record", 64,
       [](Path& p) {
         p.MoveTo(FixPoint(0, 0));
         p.LineTo(FixPoint(1, 0));
         // The curve's record has three points and no start of its own: it goes on from the last
         // point of the line record before it. The line after it likewise brings a single point.
         p.BezierTo(FixPoint(2, 1), FixPoint(3, 1), FixPoint(4, 0));
         p.LineTo(FixPoint(5, 0));
         p.CloseFigure();
       },
       {{B, 2}, {Z, 3}, {E | C, 1}}},
      {"two figures", 64,
       [](Path& p) {
         AddLines(p, 1, 0);
         // The first figure is ended by this helper's MoveTo and so lacks the close flag. The
         // limit of 64 would hold both figures, but a record never spans two.
         AddLines(p, 2, 5);
         p.CloseFigure();
       },
       {{B | E, 2}, {B | E | C, 3}}},
      {"a lone move", 64, [](Path& p) { p.MoveTo(FixPoint(3, 3)); }, {{B | E, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto path = Path::Make(c.batch);
    c.build(*path);
    std::vector<BOOL> more;
    EXPECT_EQ(Enumerate(path->get(), nullptr, &more), c.records);
    // Every record but the last says that more follow.
    ASSERT_EQ(more.size(), c.records.size());
    for (size_t i = 0; i < more.size(); ++i) EXPECT_EQ(more[i], i + 1 < more.size() ? TRUE : FALSE) << i;
  }
}

// Mixes lines and a curve under a small limit, so the points arrive in several records and their
// order across the cuts is tested.
TEST(PathTest, RecordsCarryThePointsInOrderAndEnumerationRestarts) {
  auto path = Path::Make(4);
  // Half a pixel left of the origin, as 16 units make a pixel; negative coordinates must pass
  // through unchanged.
  path->MoveTo(POINTFIX{-8, 24});
  path->LineTo(POINTFIX{40, 24});
  path->BezierTo(POINTFIX{41, 30}, POINTFIX{50, 35}, POINTFIX{60, 24});
  path->LineTo(POINTFIX{60, -3});
  path->CloseFigure();
  // The closing line adds no point, so the start does not appear again at the end.
  const std::vector<POINTFIX> expected{{-8, 24}, {40, 24}, {41, 30}, {50, 35}, {60, 24}, {60, -3}};
  std::vector<POINTFIX> first, second;
  Enumerate(path->get(), &first);
  EXPECT_EQ(first, expected);
  // The helper calls PATHOBJ_vEnumStart first, which rewinds to the first record without an edit.
  Enumerate(path->get(), &second);
  EXPECT_EQ(second, expected);

  // Past the end the enumeration gives nothing.
  PATHDATA pd{};
  // No restart comes before this call, so it continues after the last record of the drain above.
  EXPECT_FALSE(PATHOBJ_bEnum(path->get(), &pd));
  EXPECT_EQ(pd.count, 0u);

  EXPECT_EQ(path->get()->fl & PO_BEZIERS, PO_BEZIERS);
  // Two lines and one Bezier; the closing line is not counted.
  EXPECT_EQ(path->get()->cCurves, 3u);
  RECTFX bounds{};
  PATHOBJ_vGetBounds(path->get(), &bounds);
  EXPECT_EQ(bounds.xLeft, -8);
  // The top is negative because the last line rises above the origin, y growing downwards.
  EXPECT_EQ(bounds.yTop, -3);
  EXPECT_EQ(bounds.xRight, 60);
  EXPECT_EQ(bounds.yBottom, 35);  // a control point counts
}

TEST(PathTest, LinesOnlyPathHasNoBezierFlag) {
  auto path = Path::Make();
  AddLines(*path, 4);
  EXPECT_EQ(path->get()->fl & PO_BEZIERS, 0u);
  EXPECT_EQ(path->get()->cCurves, 4u);
  // Filled with ones, so the zeros expected below must have been written by the call.
  RECTFX bounds{1, 1, 1, 1};
  PATHOBJ_vGetBounds(path->get(), &bounds);
  EXPECT_EQ(bounds.xLeft, 0);
  // Four lines of one pixel, at 16 units each.
  EXPECT_EQ(bounds.xRight, 4 * 16);
  EXPECT_EQ(bounds.yTop, 0);
  EXPECT_EQ(bounds.yBottom, 0);
}

TEST(PathTest, AFigureAfterACloseStartsWhereTheClosedOneDid) {
  auto path = Path::Make();
  path->MoveTo(FixPoint(2, 2));
  path->LineTo(FixPoint(5, 2));
  path->CloseFigure();
  // Drawn without a MoveTo after the close, so the builder has to open a second figure by itself.
  path->LineTo(FixPoint(2, 9));
  std::vector<POINTFIX> points;
  EXPECT_EQ(Enumerate(path->get(), &points), (std::vector<ExpectedRecord>{{B | E | C, 2}, {B | E, 2}}));
  // The third point is the start of the new figure, taken from the closed figure's start and not
  // from its last point (5, 2).
  EXPECT_EQ(points, (std::vector<POINTFIX>{FixPoint(2, 2), FixPoint(5, 2), FixPoint(2, 2), FixPoint(2, 9)}));
}

TEST(PathTest, AnEllipseIsFourQuartersAndMarksAPathOfItAlone) {
  // In units of a sixteenth this is 160 to 800 across and 320 to 640 down.
  const RECTFX box{FixPoint(10, 20).x, FixPoint(10, 20).y, FixPoint(50, 40).x, FixPoint(50, 40).y};
  auto path = Path::Make();
  path->AddEllipse(box);
  // Compared as a whole value, so another flag would fail here.
  EXPECT_EQ(path->get()->fl, PO_BEZIERS | PO_ELLIPSE);
  EXPECT_EQ(path->get()->cCurves, 4u);
  std::vector<POINTFIX> points;
  // The start and four curves of three points make 13, which fit one record at the default limit
  // of 64.
  ASSERT_EQ(Enumerate(path->get(), &points), (std::vector<ExpectedRecord>{{B | E | C | PD_BEZIERS, 13}}));
  // From the middle of the right edge through the top, left and bottom
  // middles back to it; the bounds are the box.
  EXPECT_EQ(points[0], FixPoint(50, 30));
  EXPECT_EQ(points[3], FixPoint(30, 20));
  EXPECT_EQ(points[6], FixPoint(10, 30));
  EXPECT_EQ(points[9], FixPoint(30, 40));
  EXPECT_EQ(points[12], points[0]);
  RECTFX bounds{};
  PATHOBJ_vGetBounds(path->get(), &bounds);
  EXPECT_EQ(bounds.xLeft, box.xLeft);
  EXPECT_EQ(bounds.yBottom, box.yBottom);
  // The copy carries the ellipse mark along with the figures. The temporary lives until the end of
  // the full expression, so the pointer into it is still good.
  EXPECT_EQ(path->Copy()->get()->fl & PO_ELLIPSE, PO_ELLIPSE);

  // Anything more and it is a path like any other.
  path->LineTo(FixPoint(0, 0));
  EXPECT_EQ(path->get()->fl & PO_ELLIPSE, 0u);
  auto second = Path::Make();
  second->MoveTo(FixPoint(0, 0));
  second->LineTo(FixPoint(5, 5));
  // The ellipse comes second here, after a figure that was already in the path, so the mark is
  // never set.
  second->AddEllipse(box);
  EXPECT_EQ(second->get()->fl & PO_ELLIPSE, 0u);
}

TEST(PathTest, EnumerationOfAnObjectTheEngineDidNotMakeGivesNothing) {
  // No builder registered this address, so the lookup finds none, whatever its fields say.
  PATHOBJ stranger{0, 3};
  // Starts with a count of 7 to show that the callback overwrites it rather than leaving the
  // caller's data standing.
  PATHDATA pd{PD_BEZIERS, 7, nullptr};
  EXPECT_FALSE(PATHOBJ_bEnum(&stranger, &pd));
  EXPECT_EQ(pd.count, 0u);
  RECTFX bounds{1, 2, 3, 4};
  PATHOBJ_vGetBounds(&stranger, &bounds);
  EXPECT_EQ(bounds.xRight, 0);
}

// ---------------------------------------------------------------------------
// Clips

TEST(ClipTest, TrivialAndRectangleClipsDescribeThemselves) {
  auto trivial = Clip::Trivial(RECTL{0, 0, 100, 200});
  EXPECT_EQ(trivial->get()->iDComplexity, DC_TRIVIAL);
  EXPECT_EQ(trivial->get()->rclBounds.bottom, 200);
  auto rect = Clip::Rectangle(RECTL{10, 20, 30, 40});
  EXPECT_EQ(rect->get()->iDComplexity, DC_RECT);
  EXPECT_EQ(rect->get()->rclBounds.left, 10);
  EXPECT_EQ(rect->get()->rclBounds.top, 20);
  EXPECT_EQ(rect->get()->rclBounds.right, 30);
  EXPECT_EQ(rect->get()->rclBounds.bottom, 40);
  // Both numbers come from the shared counter, so two clips can be told apart by them.
  EXPECT_NE(trivial->get()->iUniq, rect->get()->iUniq);
  // Neither has a path.
  EXPECT_EQ(CLIPOBJ_ppoGetPath(trivial->get()), nullptr);
  // A rectangle is described by its bounds alone; a region is kept just for a complex clip.
  EXPECT_EQ(CLIPOBJ_ppoGetPath(rect->get()), nullptr);
}

// Follows the copies a driver gets from a complex clip: each call makes a new one, the engine
// counts those not yet deleted, and deleting one leaves the others alone.
TEST(ClipTest, ComplexClipHandsOutCopiesOfItsRegionThatTheCallerDeletes) {
  compat::testing::TestSystem system;
  compat::GraphicsEngine& engine = system->graphicsEngine();
  auto region = Path::Make(4);
  region->MoveTo(POINTFIX{17, 33});  // (1.0625, 2.0625)
  region->LineTo(POINTFIX{160, 33});
  region->LineTo(POINTFIX{160, 161});
  region->LineTo(POINTFIX{17, 161});
  region->CloseFigure();
  std::vector<POINTFIX> regionPoints;
  // Read out before the source path is destroyed, to compare with the copies later.
  Enumerate(region->get(), &regionPoints);

  auto clip = Clip::Complex(*region);
  region.reset();  // the clip keeps its own copy
  CLIPOBJ* pco = clip->get();
  EXPECT_EQ(pco->iDComplexity, DC_COMPLEX);
  // The bounds are the pixels the region touches.
  EXPECT_EQ(pco->rclBounds.left, 1);
  EXPECT_EQ(pco->rclBounds.top, 2);
  // The right edge of 160 is exactly 10 pixels and stays 10, while the bottom of 161 reaches into
  // the next pixel and becomes 11.
  EXPECT_EQ(pco->rclBounds.right, 10);
  EXPECT_EQ(pco->rclBounds.bottom, 11);

  PATHOBJ* first = CLIPOBJ_ppoGetPath(pco);
  PATHOBJ* second = CLIPOBJ_ppoGetPath(pco);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(engine.OutstandingClipPaths(), 2u);
  std::vector<POINTFIX> points;
  // Four points fit one record even at the limit of 4, which Copy hands on to the new path.
  EXPECT_EQ(Enumerate(first, &points), (std::vector<ExpectedRecord>{{B | E | C, 4}}));
  EXPECT_EQ(points, regionPoints);
  RECTFX bounds{};
  PATHOBJ_vGetBounds(second, &bounds);
  EXPECT_EQ(bounds.xLeft, 17);
  EXPECT_EQ(bounds.yBottom, 161);

  EngDeletePath(first);
  EXPECT_EQ(engine.OutstandingClipPaths(), 1u);
  // The other copy is untouched by the first one's deletion.
  points.clear();
  Enumerate(second, &points);
  EXPECT_EQ(points, regionPoints);
  EngDeletePath(second);
  EXPECT_EQ(engine.OutstandingClipPaths(), 0u);
}

TEST(ClipTest, EngDeletePathLeavesABuildersPathAlone) {
  compat::testing::TestSystem system;
  auto path = Path::Make();
  AddLines(*path, 2);
  // This path belongs to its unique_ptr. Were it freed here, the owner would destroy it a second
  // time at the end of the test.
  EngDeletePath(path->get());
  // Two lines and their start are still there, so the builder's path survived the call.
  EXPECT_EQ(Enumerate(path->get()), (std::vector<ExpectedRecord>{{B | E, 3}}));
}

TEST(ClipTest, ACopyOfAClipObjectHasNoPath) {
  auto region = Path::Make();
  AddLines(*region, 3);
  region->CloseFigure();
  auto clip = Clip::Complex(*region);
  // The fields match the original, DC_COMPLEX among them, but the copy lies at another address,
  // and the registry goes by address.
  CLIPOBJ copy = *clip->get();
  EXPECT_EQ(CLIPOBJ_ppoGetPath(&copy), nullptr);
}

// ---------------------------------------------------------------------------
// Transforms

TEST(TransformTest, ReportsItsKindAndMatrix) {
  struct Case {
    const char* name;
    XFORML matrix;
    ULONG kind;
  };
  // The kind follows from the matrix alone: an off-diagonal value makes it general, a diagonal
  // other than 1 makes it a scale with or without an offset, and an offset by itself has its own
  // kind.
  const Case cases[] = {
      {"identity", {1, 0, 0, 1, 0, 0}, GX_IDENTITY},
      {"offset", {1, 0, 0, 1, 5, -3}, GX_OFFSET},
      {"scale", {2, 0, 0, 0.5f, 0, 0}, GX_SCALE},
      {"scale with offset", {2, 0, 0, 2, 7, 7}, GX_SCALE},
      {"rotation", {0, 1, -1, 0, 0, 0}, GX_GENERAL},
      {"shear", {1, 0, 0.25f, 1, 0, 0}, GX_GENERAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = Transform::General(c.matrix);
    // Filled with nines, which no case contains, so a member left unwritten would be noticed.
    XFORML out{9, 9, 9, 9, 9, 9};
    EXPECT_EQ(XFORMOBJ_iGetXform(t->get(), &out), c.kind);
    // Compared byte by byte, so the matrix must come back exactly as given, with no rounding.
    EXPECT_EQ(std::memcmp(&out, &c.matrix, sizeof out), 0);
    // The output is optional: with null, the kind is still reported.
    EXPECT_EQ(XFORMOBJ_iGetXform(t->get(), nullptr), c.kind);
  }
  EXPECT_EQ(XFORMOBJ_iGetXform(Transform::Identity()->get(), nullptr), GX_IDENTITY);
  EXPECT_EQ(XFORMOBJ_iGetXform(Transform::Scale(3, 3)->get(), nullptr), GX_SCALE);
}

TEST(TransformTest, AppliesToPointsAndToFixedPoint) {
  struct Case {
    const char* name;
    XFORML matrix;
    POINTL in;
    POINTL toLong;
    POINTFIX toFix;
  };
  // In the last case x is 1 * 1 + 3 * 1 + 10 = 14 and y is 2 * 1 + 4 * 1 + 20 = 26, or 224 and 416
  // in sixteenths. For 1/16, an input of 24 gives 1.5, which rounds to 2 as an integer but stays
  // exactly 24 in fixed point.
  const Case cases[] = {
      {"identity", {1, 0, 0, 1, 0, 0}, {3, -4}, {3, -4}, {48, -64}},
      {"scale 2.5 rounds halves away from zero", {2.5f, 0, 0, 2.5f, 0, 0}, {3, -3}, {8, -8}, {120, -120}},
      {"scale 1/16 keeps the fraction in 28.4", {0.0625f, 0, 0, 0.0625f, 0, 0}, {5, 24}, {0, 2}, {5, 24}},
      {"rotation by a quarter turn", {0, 1, -1, 0, 0, 0}, {4096, 0}, {0, 4096}, {0, 65536}},
      {"general with offset", {1, 2, 3, 4, 10, 20}, {1, 1}, {14, 26}, {224, 416}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = Transform::General(c.matrix);
    // The second point is the origin, so its result shows the offset alone and proves that the
    // count is honoured.
    POINTL in[2] = {c.in, POINTL{0, 0}};
    POINTL outL[2] = {};
    POINTFIX outF[2] = {};
    ASSERT_TRUE(XFORMOBJ_bApplyXform(t->get(), XF_LTOL, 2, in, outL));
    EXPECT_EQ(outL[0].x, c.toLong.x);
    EXPECT_EQ(outL[0].y, c.toLong.y);
    EXPECT_EQ(outL[1].x, static_cast<LONG>(c.matrix.eDx));  // the origin goes to the offset
    ASSERT_TRUE(XFORMOBJ_bApplyXform(t->get(), XF_LTOFX, 1, in, outF));
    EXPECT_EQ(outF[0].x, c.toFix.x);
    EXPECT_EQ(outF[0].y, c.toFix.y);
    // In place.
    POINTL same[1] = {c.in};
    // Input and output are the same array, so both coordinates of a point must be read before
    // either is written.
    ASSERT_TRUE(XFORMOBJ_bApplyXform(t->get(), XF_LTOL, 1, same, same));
    EXPECT_EQ(same[0].x, c.toLong.x);
    EXPECT_EQ(same[0].y, c.toLong.y);
  }
}

TEST(TransformTest, RefusesUnknownModesAndObjects) {
  auto t = Transform::Identity();
  POINTL p{1, 1};
  EXPECT_FALSE(XFORMOBJ_bApplyXform(t->get(), 1, 1, &p, &p));
  // A null input is refused rather than read.
  EXPECT_FALSE(XFORMOBJ_bApplyXform(t->get(), XF_LTOL, 1, nullptr, &p));
  XFORMOBJ stranger{0};
  EXPECT_FALSE(XFORMOBJ_bApplyXform(&stranger, XF_LTOL, 1, &p, &p));
  // All ones is the answer for an unknown object, a value distinct from the kinds tested above.
  EXPECT_EQ(XFORMOBJ_iGetXform(&stranger, nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(XFORMOBJ_iGetXform(nullptr, nullptr), 0xFFFFFFFFu);
}

// ---------------------------------------------------------------------------
// Brushes

// A driver's DrvRealizeBrush that keeps what it was called with and makes a
// realization of the hatch and the pattern's width.
struct RealizeLog {
  int calls = 0;
  BRUSHOBJ* brush = nullptr;
  SURFOBJ* target = nullptr;
  SURFOBJ* pattern = nullptr;
  SURFOBJ* mask = nullptr;
  XLATEOBJ* xlate = nullptr;
  ULONG hatch = 0;
  BOOL answer = TRUE;
  // Chooses between the two ways a driver may hand back its result: storing pvRbrush itself, or
  // leaving the allocation for the brush to pick up.
  bool setsRbrushItself = false;
};
// Global because the driver function is called through a plain function pointer, with no argument
// to carry test state.
RealizeLog g_realize;

BOOL TestRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                      ULONG iHatch) {
  ++g_realize.calls;
  g_realize.brush = pbo;
  g_realize.target = psoTarget;
  g_realize.pattern = psoPattern;
  g_realize.mask = psoMask;
  g_realize.xlate = pxlo;
  g_realize.hatch = iHatch;
  // The 64 bytes hold 16 values of 4 bytes, so index 15 below is the last one.
  auto* record = static_cast<ULONG*>(BRUSHOBJ_pvAllocRbrush(pbo, 64));
  if (record == nullptr) return FALSE;
  record[0] = iHatch;
  // Reads the pattern surface without a check, so a brush using this function needs a non-null
  // pattern.
  record[1] = static_cast<ULONG>(psoPattern->sizlBitmap.cx);
  record[15] = 0xA5A5A5A5u;  // the whole block is writable
  if (g_realize.setsRbrushItself) pbo->pvRbrush = record;
  return g_realize.answer;
}

class BrushTest : public ::testing::Test {
 protected:
  // The log outlives each test, so without this reset calls and settings would leak into the next
  // one.
  void SetUp() override { g_realize = RealizeLog{}; }
  // The fixture owns the surfaces and the translation, which thus outlive the brushes local to
  // each test that point to them.
  std::unique_ptr<Surface> device_ = Surface::Device(nullptr, SIZEL{100, 100});
  std::unique_ptr<Surface> pattern_ = Surface::Bitmap(BMF_8BPP, 8, 8, true);
  std::unique_ptr<Translation> xlate_ = Translation::Identity();
};

TEST_F(BrushTest, SolidBrushHasItsColourAndNoRealization) {
  auto brush = Brush::Solid(0x00123456);
  EXPECT_EQ(brush->get()->iSolidColor, 0x00123456u);
  // Null is the expected answer here, as a solid brush has no function to realize it with.
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush->get()), nullptr);
  EXPECT_EQ(brush->RealizeCalls(), 0);
}

TEST_F(BrushTest, PatternBrushIsRealizedOnceByTheDriverWithWhatItNeeds) {
  auto brush = Brush::Pattern(BrushPattern{&TestRealizeBrush, device_->get(), pattern_->get(), nullptr,
                                           xlate_->get(), 6});
  EXPECT_EQ(brush->get()->iSolidColor, 0xFFFFFFFFu);
  EXPECT_EQ(brush->get()->pvRbrush, nullptr);
  EXPECT_EQ(g_realize.calls, 0);  // nothing until it is asked

  auto* first = static_cast<ULONG*>(BRUSHOBJ_pvGetRbrush(brush->get()));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first[0], 6u);
  EXPECT_EQ(first[1], 8u);
  EXPECT_EQ(first[15], 0xA5A5A5A5u);
  // The result is kept in the structure, where a driver can read it directly.
  EXPECT_EQ(brush->get()->pvRbrush, first);
  EXPECT_EQ(g_realize.brush, brush->get());
  EXPECT_EQ(g_realize.target, device_->get());
  EXPECT_EQ(g_realize.pattern, pattern_->get());
  EXPECT_EQ(g_realize.mask, nullptr);
  EXPECT_EQ(g_realize.xlate, xlate_->get());

  // The second request is answered from pvRbrush, so the count stays at 1.
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush->get()), first);
  EXPECT_EQ(g_realize.calls, 1);
  EXPECT_EQ(brush->RealizeCalls(), 1);
}

TEST_F(BrushTest, RealizationTheDriverStoresItselfIsKept) {
  g_realize.setsRbrushItself = true;
  auto brush = Brush::Pattern(BrushPattern{&TestRealizeBrush, device_->get(), pattern_->get(), nullptr,
                                           xlate_->get(), 2});
  // The driver has already set pvRbrush, so the brush must keep that pointer and not replace it.
  auto* r = static_cast<ULONG*>(BRUSHOBJ_pvGetRbrush(brush->get()));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r[0], 2u);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush->get()), r);
  EXPECT_EQ(g_realize.calls, 1);
}

TEST_F(BrushTest, FailedRealizationGivesNullAndIsNotRetried) {
  g_realize.answer = FALSE;
  auto brush = Brush::Pattern(BrushPattern{&TestRealizeBrush, device_->get(), pattern_->get(), nullptr,
                                           xlate_->get(), 7});
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush->get()), nullptr);
  // The block allocated during the failed call must not surface here either, and the driver is not
  // asked again.
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush->get()), nullptr);
  EXPECT_EQ(g_realize.calls, 1);
  EXPECT_EQ(brush->get()->pvRbrush, nullptr);
}

TEST_F(BrushTest, DriverCanRealizeDirectlyAndMemoryStaysWithTheBrush) {
  auto brush = Brush::Pattern(BrushPattern{&TestRealizeBrush, device_->get(), pattern_->get(), nullptr,
                                           xlate_->get(), 9});
  // A driver's own call (as its DrvRealizeBrush test would make) gets
  // memory of the brush too; the brush frees it when it goes.
  void* a = BRUSHOBJ_pvAllocRbrush(brush->get(), 100);
  void* b = BRUSHOBJ_pvAllocRbrush(brush->get(), 100);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  std::memset(a, 0x11, 100);
  std::memset(b, 0x22, 100);
  // Looks at the last byte of the first block after the second was filled, so an overlap would
  // show.
  EXPECT_EQ(static_cast<BYTE*>(a)[99], 0x11);
  BRUSHOBJ stranger{0xFFFFFFFFu, nullptr, 0};
  // Without a builder there is nobody to own the memory, so none is given.
  EXPECT_EQ(BRUSHOBJ_pvAllocRbrush(&stranger, 16), nullptr);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(&stranger), nullptr);
}

// ---------------------------------------------------------------------------
// Colour translations

TEST(TranslationTest, TranslatesByItsKind) {
  auto identity = Translation::Identity();
  auto table = Translation::Table({0x000000, 0xFFFFFF, 0x00FF00});
  auto bgrToRgb = Translation::Between(PAL_BGR, PAL_RGB);
  auto rgbToBgr = Translation::Between(PAL_RGB, PAL_BGR);
  auto bgrToBgr = Translation::Between(PAL_BGR, PAL_BGR);
  // A driver's own two-entry table, as a plain struct.
  ULONG entries[2] = {0x000000, 0xFFFFFF};
  // Not made by a builder. Translations are not registered, so the callback has to work from the
  // fields alone.
  XLATEOBJ own{0, XO_TABLE, static_cast<USHORT>(PAL_INDEXED), static_cast<USHORT>(PAL_RGB), 2, entries};
  struct Case {
    const char* name;
    XLATEOBJ* xlate;
    ULONG in;
    ULONG out;
  };
  // Between the two colour orders the outer bytes change places and the middle one stays: 0x112233
  // becomes 0x332211. An index at or past the entry count gives all ones.
  const Case cases[] = {
      {"identity", identity->get(), 0x00ABCDEF, 0x00ABCDEF},
      {"no object", nullptr, 0x00ABCDEF, 0x00ABCDEF},
      {"table first", table->get(), 0, 0x000000},
      {"table second", table->get(), 1, 0xFFFFFF},
      {"table third", table->get(), 2, 0x00FF00},
      {"table past its end", table->get(), 3, 0xFFFFFFFF},
      {"BGR to RGB", bgrToRgb->get(), 0x00112233, 0x00332211},
      {"RGB to BGR", rgbToBgr->get(), 0x00A0B0C0, 0x00C0B0A0},
      {"BGR to BGR", bgrToBgr->get(), 0x00112233, 0x00112233},
      {"driver's table index 0", &own, 0, 0x000000},
      {"driver's table index 1", &own, 1, 0xFFFFFF},
      {"driver's table past its end", &own, 2, 0xFFFFFFFF},
  };
  for (const Case& c : cases) EXPECT_EQ(XLATEOBJ_iXlate(c.xlate, c.in), c.out) << c.name;

  EXPECT_EQ(table->get()->flXlate & XO_TABLE, XO_TABLE);
  EXPECT_EQ(table->get()->cEntries, 3u);
  ASSERT_NE(table->get()->pulXlate, nullptr);
  EXPECT_EQ(table->get()->pulXlate[1], 0xFFFFFFu);
  EXPECT_EQ(identity->get()->flXlate & XO_TRIVIAL, XO_TRIVIAL);
  EXPECT_EQ(bgrToRgb->get()->iSrcType, PAL_BGR);
  EXPECT_EQ(bgrToRgb->get()->iDstType, PAL_RGB);
}

// ---------------------------------------------------------------------------
// Line attributes

TEST(LineAttributesTest, CosmeticAndGeometricLinesCarryTheirWidthsAndStyles) {
  auto cosmetic = LineAttributes::Cosmetic(3, {2, 1, 4}, LA_STARTGAP);
  LINEATTRS* c = cosmetic->get();
  // Compared exactly: the flag given comes through, and no geometric flag is added.
  EXPECT_EQ(c->fl, LA_STARTGAP);
  EXPECT_EQ(c->elWidth.l, 3);
  ASSERT_EQ(c->cstyle, 3u);
  EXPECT_EQ(c->pstyle[0].l, 2);
  EXPECT_EQ(c->pstyle[2].l, 4);

  auto alternate = LineAttributes::Cosmetic(1, {}, LA_ALTERNATE | LA_GEOMETRIC);
  EXPECT_EQ(alternate->get()->fl, LA_ALTERNATE);  // a cosmetic line is never geometric
  EXPECT_EQ(alternate->get()->cstyle, 0u);
  EXPECT_EQ(alternate->get()->pstyle, nullptr);

  // These fractions are exact in binary, so comparing them with == below is sound.
  auto geometric = LineAttributes::Geometric(2.75f, JOIN_MITER, ENDCAP_SQUARE, 0.5f, {1.5f, 0.25f});
  LINEATTRS* g = geometric->get();
  EXPECT_EQ(g->fl & LA_GEOMETRIC, LA_GEOMETRIC);
  EXPECT_EQ(g->elWidth.e, 2.75f);
  EXPECT_EQ(g->iJoin, JOIN_MITER);
  EXPECT_EQ(g->iEndCap, ENDCAP_SQUARE);
  EXPECT_EQ(g->eMiterLimit, 0.5f);
  ASSERT_EQ(g->cstyle, 2u);
  EXPECT_EQ(g->pstyle[0].e, 1.5f);
  EXPECT_EQ(g->pstyle[1].e, 0.25f);
  // Set through the float member and read through the integer one; a float zero has all its bits
  // clear, so both readings agree.
  EXPECT_EQ(g->elStyleState.l, 0);
}

}  // namespace
