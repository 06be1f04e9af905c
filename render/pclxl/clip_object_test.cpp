// GDI clips as the device clip, read back through the host's reader: what
// a rectangle inside the one in force, a larger one, a trivial clip and a
// complex region write, what recurs without a write, and the path copy on
// the PDEV heap.
#include "render/pclxl/clip_object.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "compat/engine_objects.h"
#include "compat/testing/graphics_engine.h"
#include "render/testing/graphics_fixture.h"

namespace render {
namespace {

using compat::FixPoint;
using testing::Strings;

// Triangle gives a closed path of one record with three points. The shift moves it sideways only,
// so two shifts give paths that differ in their points but not in size.
class ClipObjectTest : public testing::GraphicsTest {
 protected:
  static std::unique_ptr<compat::Path> Triangle(LONG shift) {
    auto path = compat::Path::Make();
    path->MoveTo(FixPoint(10 + shift, 10));
    path->LineTo(FixPoint(90 + shift, 10));
    path->LineTo(FixPoint(50 + shift, 80));
    path->CloseFigure();
    return path;
  }
};

// Runs one sequence on a single PDEV, so the operators expected from a call depend on the clip the
// call before left in force.
TEST_F(ClipObjectTest, ARectangleInsideTheOneInForceIntersectsALargerOneResetsFirst) {
  auto outer = compat::Clip::Rectangle(RECTL{100, 100, 500, 500});
  auto inner = compat::Clip::Rectangle(RECTL{200, 200, 300, 300});
  auto larger = compat::Clip::Rectangle(RECTL{50, 50, 600, 600});
  ASSERT_EQ(ClipToObject(Pdev(), outer->get(), nullptr, nullptr), 1);
  auto ops = NewOperators();
  ASSERT_EQ(Names(ops), (Strings{"SetClipToPage", "SetClipRectangle"})) << "the device's clip is not known yet";
  EXPECT_EQ(ops[1]->BoxOf("BoundingBox"), (kphost::pclxl::Box{100, 100, 500, 500}));

  ASSERT_EQ(ClipToObject(Pdev(), outer->get(), nullptr, nullptr), 1);
  EXPECT_TRUE(NewOperators().empty()) << "the same rectangle";

  // 200..300 lies inside 100..500, so no reset is expected: the intersection is the inner
  // rectangle itself.
  ASSERT_EQ(ClipToObject(Pdev(), inner->get(), nullptr, nullptr), 1);
  ops = NewOperators();
  ASSERT_EQ(Names(ops), (Strings{"SetClipRectangle"}));
  EXPECT_EQ(ops[0]->BoxOf("BoundingBox"), (kphost::pclxl::Box{200, 200, 300, 300}));

  // 50..600 reaches outside the 200..300 now in force; intersecting would leave 200..300, hence
  // the reset to the page first.
  ASSERT_EQ(ClipToObject(Pdev(), larger->get(), nullptr, nullptr), 1);
  EXPECT_EQ(Names(NewOperators()), (Strings{"SetClipToPage", "SetClipRectangle"}));
  EXPECT_EQ(Pdev()->ClipState.state, kClipKindRectangle);

  // Nothing clipped: back to the page, once.
  ASSERT_EQ(ClipToObject(Pdev(), nullptr, nullptr, nullptr), 1);
  // The null clip has already set the state to kClipKindNone, so the trivial one writes nothing
  // and the two calls share one SetClipToPage.
  auto trivial = compat::Clip::Trivial(RECTL{0, 0, 10, 10});
  ASSERT_EQ(ClipToObject(Pdev(), trivial->get(), nullptr, nullptr), 1);
  EXPECT_EQ(Names(NewOperators()), (Strings{"SetClipToPage"}));
  EXPECT_EQ(Pdev()->ClipState.state, kClipKindNone);
}

// The bounds decide whether the rectangle is written at all: 10..20 lies within 0..1000, while
// 900..1100 does not.
TEST_F(ClipObjectTest, ARectangleThatHoldsTheDrawingClipsNothing) {
  auto clip = compat::Clip::Rectangle(RECTL{0, 0, 1000, 1000});
  const RECTL inside{10, 10, 20, 20};
  const RECTL across{900, 900, 1100, 1100};
  ASSERT_EQ(ClipToObject(Pdev(), clip->get(), &inside, nullptr), 1);
  EXPECT_TRUE(NewOperators().empty());
  ASSERT_EQ(ClipToObject(Pdev(), clip->get(), &across, nullptr), 1);
  EXPECT_EQ(Names(NewOperators()), (Strings{"SetClipToPage", "SetClipRectangle"}));
  // A rectangle given the wrong way round is set the right way round.
  auto reversed = compat::Clip::Rectangle(RECTL{80, 90, 30, 40});
  // The corners become 30, 40, 80, 90, which lie inside the 0..1000 rectangle in force, so a
  // single operator without a reset is enough.
  ASSERT_EQ(ClipToObject(Pdev(), reversed->get(), nullptr, nullptr), 1);
  const auto ops = NewOperators();
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0]->BoxOf("BoundingBox"), (kphost::pclxl::Box{30, 40, 80, 90}));
}

TEST_F(ClipObjectTest, AfterAPageStartTheClipGoesBackToThePageFirst) {
  auto clip = compat::Clip::Rectangle(RECTL{100, 100, 500, 500});
  ASSERT_EQ(ClipToObject(Pdev(), clip->get(), nullptr, nullptr), 1);
  // Drops the operators written so far, so that the last check sees only what follows
  // ForgetClipObject.
  NewOperators();
  ForgetClipObject(Pdev());
  EXPECT_EQ(Pdev()->ClipState.state, kClipStateReset);
  ASSERT_EQ(ClipToObject(Pdev(), clip->get(), nullptr, nullptr), 1);
  EXPECT_EQ(Names(NewOperators()), (Strings{"SetClipToPage", "SetClipRectangle"}));
}

// Follows the path copy through its life: made by the first clip, matched by an equal path,
// replaced by a different one and freed at a page start.
TEST_F(ClipObjectTest, AComplexRegionIsItsPathAndIsKeptToBeSeenAgain) {
  auto triangle = Triangle(0);
  auto clip = compat::Clip::Complex(*triangle);
  ASSERT_EQ(ClipToObject(Pdev(), clip->get(), nullptr, nullptr), 1);
  auto ops = NewOperators();
  ASSERT_EQ(Names(ops), (Strings{"SetClipToPage", "NewPath", "SetCursor", "LineRelPath", "CloseSubPath",
                                 "SetClipMode", "SetClipReplace"}));
  EXPECT_EQ(ops[5]->Int("ClipMode"), 1) << "even-odd";
  EXPECT_EQ(ops[6]->Int("ClipRegion"), 0);
  EXPECT_EQ(Pdev()->ClipState.state, kClipKindPath);
  ASSERT_NE(Pdev()->ClipState.cachedPath, nullptr);
  EXPECT_EQ(Pdev()->ClipState.cachedPathRecords, 1u);
  // 16 bytes for the record and 24 for the points make 40.
  EXPECT_EQ(Pdev()->ClipState.cachedPathSize, (2 * 1 + 3) * 8u) << "one record of three points";
  EXPECT_EQ(sys_->graphicsEngine().OutstandingClipPaths(), 0u) << "the engine's path is deleted again";

  // The same region again: nothing; another one: its path.
  auto same = compat::Clip::Complex(*Triangle(0));
  ASSERT_EQ(ClipToObject(Pdev(), same->get(), nullptr, nullptr), 1);
  EXPECT_TRUE(NewOperators().empty());
  // Flags, counts and size equal those of the copy, so only the comparison of the point bytes can
  // tell the two triangles apart.
  auto other = compat::Clip::Complex(*Triangle(5));
  ASSERT_EQ(ClipToObject(Pdev(), other->get(), nullptr, nullptr), 1);
  ops = NewOperators();
  ASSERT_EQ(Count(ops, "SetClipReplace"), 1u);
  EXPECT_EQ(FirstOf(ops, "SetCursor")->XyOf("Point"), (kphost::pclxl::Xy{15, 10}));

  // A page start frees the copy: the region is written again.
  ForgetClipObject(Pdev());
  EXPECT_EQ(Pdev()->ClipState.cachedPath, nullptr);
  EXPECT_EQ(Pdev()->ClipState.cachedPathSize, 0u);
  // This region was the clip in force a moment ago; it is written again because the copy and the
  // state are gone.
  ASSERT_EQ(ClipToObject(Pdev(), other->get(), nullptr, nullptr), 1);
  EXPECT_EQ(Count(NewOperators(), "SetClipReplace"), 1u);
}

TEST_F(ClipObjectTest, ACallersRecordListIsTheClipPathAndAnEmptyOneFails) {
  const POINTFIX points[3] = {FixPoint(0, 0), FixPoint(20, 0), FixPoint(10, 20)};
  const PATHDATA record{PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE, 3, const_cast<POINTFIX*>(points)};
  const PathRecordList list{&record, 1};
  // The region's own path starts at 10, 10 and the list at 0, 0, so the cursor shows which of them
  // was emitted.
  auto region = compat::Clip::Complex(*Triangle(0));
  ASSERT_EQ(ClipToObject(Pdev(), region->get(), nullptr, &list), 1);
  const auto ops = NewOperators();
  EXPECT_EQ(FirstOf(ops, "SetCursor")->XyOf("Point"), (kphost::pclxl::Xy{0, 0})) << "the list's path";
  // No engine path is fetched when a list is given, so none can be left over.
  EXPECT_EQ(sys_->graphicsEngine().OutstandingClipPaths(), 0u);

  // The list has a record but the record has no points, which counts as an empty path.
  const PATHDATA empty{PD_BEGINSUBPATH, 0, nullptr};
  const PathRecordList none{&empty, 1};
  EXPECT_EQ(ClipToObject(Pdev(), region->get(), nullptr, &none), 0);
  EXPECT_EQ(ComparePathCache(Pdev(), nullptr, &none), kClipPathEmpty);
}

TEST_F(ClipObjectTest, AnUnknownComplexityFails) {
  CLIPOBJ clip{};
  // 2 lies between DC_RECT (1) and DC_COMPLEX (3) and matches no case.
  clip.iDComplexity = 2;
  clip.rclBounds = RECTL{0, 0, 10, 10};
  EXPECT_EQ(ClipToObject(Pdev(), &clip, nullptr, nullptr), 0);
}

TEST_F(ClipObjectTest, TheOverlayClipExemption) {
  // In {1, 1, 0, 0, 0} the watermark has neither flag set and blocks the header and footer;
  // setting off, as in {1, 1, 0, 1, 0}, lifts that. {1, 1, 1, 0, 1} fails both ways: the swap
  // rules out the first, the header and footer the second.
  struct Case {
    DWORD watermark, headerFooter;
    int32_t on, off, swap;
    bool exempt;
  } cases[] = {
      {0, 0, 0, 0, 0, false}, {0, 1, 0, 0, 0, true},  {0, 1, 0, 0, 1, false}, {1, 1, 0, 0, 0, false},
      {1, 1, 0, 1, 0, true},  {1, 0, 1, 0, 0, true},  {1, 1, 1, 0, 1, false}, {1, 0, 0, 1, 0, false},
  };
  for (const Case& c : cases) {
    Pdev()->JobPage.watermarkOverlay = c.watermark;
    Pdev()->JobPage.headerFooterOverlay = c.headerFooter;
    Pdev()->JobSettings.ddm1288On = c.on;
    Pdev()->JobSettings.ddm1288Off = c.off;
    Pdev()->JobSettings.headerFooterSwapBooklet = c.swap;
    EXPECT_EQ(IsOverlayClipExempt(Pdev()), c.exempt)
        << c.watermark << c.headerFooter << " on " << c.on << " off " << c.off << " swap " << c.swap;
  }
}

}  // namespace
}  // namespace render
