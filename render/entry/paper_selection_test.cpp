/*
 * Checks how a print job's paper is chosen and how the chosen paper becomes the surface reported
 * to GDI. One group enables whole PDEVs on a sample printer and reads the form and media papers
 * they hold, or calls the paper functions on such a PDEV. A second group fills GDIINFO and DEVINFO
 * from a PDEV whose paper and settings are set by hand. The last one scripts a model over device
 * data written by the test, to pin the order in which a media paper is picked. A paper that comes
 * back with a device-data record owns it, so the tests free such records themselves.
 */
#include "render/entry/paper_selection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compat/testing/graphics_engine.h"
#include "compat/testing/test_system.h"
#include "render/entry/ddm_settings.h"
#include "render/entry/host_process.h"
#include "render/entry/render_pdev.h"
#include "render/testing/ddm_pdev_fixture.h"
#include "render/testing/device_data_fixture.h"
#include "render/testing/fake_ddm_model.h"
#include "render/testing/plugin_fixture.h"

namespace {

using render::PaperRecord;
using render::RenderPdev;
using render::TenthsMmToPaperUnits;
using render::testing::TestPdev;

// Paper units are about 72.567 to a tenth of a millimetre, so 42 tenths are 3047.8 units and must
// give 3047, not 3048.
TEST(PaperUnitsTest, ConversionsTruncateInSinglePrecision) {
  const struct {
    int32_t tenths;
    int32_t units;
  } cases[] = {
      {2100, 152390},  // 152,390.55: the formula's value, truncated
      {2970, 215523},
      {42, 3047},
      {0, 0},
      {1, 72},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tenths);
    EXPECT_EQ(TenthsMmToPaperUnits(c.tenths), c.units);
    // The way back cannot truncate as well: 72 units are only 0.99 tenths and still have to give
    // 1.
    EXPECT_EQ(render::PaperUnitsToTenthsMm(c.units), c.tenths) << "and back";
  }
  EXPECT_EQ(render::MicronsToPaperUnits(210000), 152390);
  EXPECT_EQ(render::MicronsToTenthsMm(209950), 2100);
  // The step lies at half a tenth, which is 50 microns: 209950 goes up to 2100, while one micron
  // less stays at 2099.
  EXPECT_EQ(render::MicronsToTenthsMm(209949), 2099);
  // Pixels round half up on the tenths of the remainder.
  EXPECT_EQ(render::TenthsMmToPixels(2100, 600), 4961);  // 4960.63
  EXPECT_EQ(render::TenthsMmToPixels(42, 600), 99);      // 99.21
  // Pixels are tenths times dpi over 254, here 127 * 300 / 254, so this case shows that an exact
  // result is not pushed up.
  EXPECT_EQ(render::TenthsMmToPixels(127, 300), 150);    // exactly 150
  EXPECT_EQ(render::TenthsMmToPixels(1, 127), 1);        // 0.5
}

// Papers of the sample printer's PDEVs.
class PaperSelectionTest : public render::testing::RenderPluginTest {
 protected:
  // Enables a PDEV on the default DEVMODE after an optional edit of it. The result can be null
  // when the build failed, so callers assert on it before use.
  RenderPdev* Enable(void (*edit)(DEVMODEW*) = nullptr) {
    std::vector<BYTE> devmode = DefaultDevmode();
    if (edit) edit(reinterpret_cast<DEVMODEW*>(devmode.data()));
    pdev_ = &EnableTestPdev(devmode);
    return pdev_->pdev();
  }
  // Points at the PDEV that EnableTestPdev returned by reference; it is not deleted here.
  TestPdev* pdev_ = nullptr;
};

TEST_F(PaperSelectionTest, ThePapersFollowTheDevmodesPaper) {
  InstallSample();
  const struct {
    const char* name;
    short paperSize;
    WORD record;
    int32_t width, height;  // tenths
    const char16_t* formName;
  } cases[] = {
      {"A4", 9, 9, 2100, 2970, u"A4"},
      {"A3", 8, 8, 2970, 4200, u"A3"},
      {"Letter", 1, 1, 2159, 2794, u"Letter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> devmode = DefaultDevmode();
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    dm->dmPaperSize = c.paperSize;
    // The size code counts as given by the DEVMODE only with its field bit set, so both are
    // written together.
    dm->dmFields |= DM_PAPERSIZE;
    RenderPdev* p = EnableTestPdev(devmode).pdev();
    ASSERT_NE(p, nullptr);
    const PaperRecord& form = p->FormPaper;
    ASSERT_NE(form.paperRecord, nullptr);
    EXPECT_EQ(form.paperRecord->id, c.record);
    EXPECT_EQ(form.width, TenthsMmToPaperUnits(c.width));
    EXPECT_EQ(form.height, TenthsMmToPaperUnits(c.height));
    // The sample's margins are 4.2 mm on every side.
    EXPECT_EQ(form.left, TenthsMmToPaperUnits(42));
    // The right and bottom values are positions measured from the paper's left and top edge, not
    // margin widths: for A4 the right edge is 2100 - 42 = 2058 tenths.
    EXPECT_EQ(form.right, TenthsMmToPaperUnits(c.width - 42));
    EXPECT_EQ(form.bottom, TenthsMmToPaperUnits(c.height - 42));
    EXPECT_EQ(std::u16string(form.formName), c.formName);
    EXPECT_EQ(form.substituted, 0);
    // A paper record takes this size: the media paper is the same paper
    // with its own record.
    const PaperRecord& media = p->MediaPaper;
    ASSERT_NE(media.paperRecord, nullptr);
    // Form and media paper must not share a record, because each paper's record is freed on its
    // own.
    EXPECT_NE(media.paperRecord, form.paperRecord);
    EXPECT_EQ(media.paperRecord->id, c.record);
    EXPECT_EQ(media.width, form.width);
    EXPECT_EQ(media.right, form.right);
    EXPECT_EQ(media.substituted, 0);
  }
}

// A user-defined size of the DEVMODE: the form paper is that size on the
// record of user sizes; the media paper is a copy of it while the record
// takes the size, else the default paper, substituted.
TEST_F(PaperSelectionTest, UserSizeOfTheDevmodeAndTheMediaPaperForIt) {
  InstallSample();
  const struct {
    short width, length;  // tenths
    // The first two sizes lie inside the record's range, the second exactly on its upper bounds;
    // 2980 is 10 tenths wider than the widest paper.
    bool mediaIsForm;
  } cases[] = {{1500, 2500, true}, {2970, 6000, true}, {2980, 2500, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.length);
    std::vector<BYTE> devmode = DefaultDevmode();
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    dm->dmPaperSize = DMPAPER_USER;
    dm->dmPaperWidth = c.width;
    dm->dmPaperLength = c.length;
    // The form name is cleared along with its field bit, so that only the width and length
    // describe the paper.
    dm->dmFields = (dm->dmFields | DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH) & ~DM_FORMNAME;
    std::memset(dm->dmFormName, 0, sizeof dm->dmFormName);
    RenderPdev* p = EnableTestPdev(devmode).pdev();
    ASSERT_NE(p, nullptr);
    const PaperRecord& form = p->FormPaper;
    ASSERT_NE(form.paperRecord, nullptr);
    EXPECT_EQ(form.paperRecord->id, render::kUserPaperRecordId);
    EXPECT_EQ(form.width, TenthsMmToPaperUnits(c.width));
    EXPECT_EQ(form.height, TenthsMmToPaperUnits(c.length));
    // At most 2886 tenths can be printed across, and the rest is split with the odd tenth on the
    // left: 2980 gives (94 + 1) / 2 = 47. Up to 2970 the plain margin of 42 holds, and at 2970
    // both ways agree.
    EXPECT_EQ(form.left, TenthsMmToPaperUnits(c.width > 2970 ? (c.width - 2886 + 1) / 2 : 42));
    const PaperRecord& media = p->MediaPaper;
    ASSERT_NE(media.paperRecord, nullptr);
    if (c.mediaIsForm) {
      EXPECT_EQ(media.paperRecord->id, render::kUserPaperRecordId);
      EXPECT_EQ(media.width, form.width);
      EXPECT_EQ(media.substituted, 0);
    } else {
      // Wider than any paper the device takes: the default paper.
      EXPECT_EQ(media.paperRecord->id, 9);
      EXPECT_EQ(media.width, TenthsMmToPaperUnits(2100));
      // The substitute also carries the option name of the default paper, not just its size.
      EXPECT_EQ(std::string(media.option), "A4");
      EXPECT_EQ(media.substituted, 1);
    }
  }
}

// The printer's own forms, found by name without regard to case, give a
// user size; the built-in forms are not the printer's own.
TEST_F(PaperSelectionTest, PrintersOwnFormsAreFoundByName) {
  InstallSample();
  std::u16string card = u"KP Card";
  FORM_INFO_1W form{};
  form.Flags = FORM_USER;
  form.pName = card.data();
  form.Size = {100000, 150000};
  // The form claims its whole area as printable, in microns, yet the margins checked below are 4.2
  // mm: they come from the user-size record and not from the form.
  form.ImageableArea = {0, 0, 100000, 150000};
  ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<BYTE*>(&form)));
  RenderPdev* p = Enable();
  ASSERT_NE(p, nullptr);

  PaperRecord paper{};
  // The case differs from the name added above on purpose, to pin the comparison without regard to
  // case.
  ASSERT_EQ(render::SetPaperByFormName(p, u"kp CARD", &paper), 1);
  EXPECT_EQ(paper.width, render::MicronsToPaperUnits(100000));
  EXPECT_EQ(paper.height, render::MicronsToPaperUnits(150000));
  EXPECT_EQ(paper.left, TenthsMmToPaperUnits(42));
  EXPECT_EQ(paper.right, TenthsMmToPaperUnits(1000 - 42));
  ASSERT_NE(paper.paperRecord, nullptr);
  EXPECT_EQ(paper.paperRecord->id, render::kUserPaperRecordId);
  // The lookup leaves the record with the caller, who has to free it before the paper goes out of
  // scope.
  FreeDeviceDataRecord(&paper.paperRecord, -1);

  PaperRecord builtIn{};
  EXPECT_EQ(render::SetPaperByFormName(p, u"A4", &builtIn), 0);
  EXPECT_EQ(render::SetPaperByFormName(p, u"KP Postcard", &builtIn), 0);
  // A lookup that finds nothing leaves the paper without a record, so there is nothing to free
  // after the two calls above.
  EXPECT_EQ(builtIn.paperRecord, nullptr);
  // With a name that is not found, the size decides.
  ASSERT_EQ(render::SetPaperBySize(p, 1200, 1800, u"KP Postcard", &builtIn), 1);
  EXPECT_EQ(builtIn.width, TenthsMmToPaperUnits(1200));
  FreeDeviceDataRecord(&builtIn.paperRecord, -1);
  // A size with a zero side is refused, even though the other side is valid and no name is given.
  EXPECT_EQ(render::SetPaperBySize(p, 0, 1800, nullptr, &builtIn), 0);
}

TEST_F(PaperSelectionTest, OverWideUserSizeIsCentredWithTheOddTenthOnTheLeft) {
  InstallSample();
  RenderPdev* p = Enable();
  ASSERT_NE(p, nullptr);
  // The sample's user sizes print at most 288.6 x 591.6 mm with 4.2 mm
  // margins.
  const struct {
    // Each margin is the larger of 42 tenths and its share of what exceeds the printable size. For
    // a height of 6001 the excess over 5916 is 85, which splits into 43 at the top and 42 at the
    // bottom.
    int32_t width, height;
    int32_t left, right, top, bottom;  // margins, tenths
  } cases[] = {
      {3001, 2000, 58, 57, 42, 42},   // 115 tenths too wide: 58 left, 57 right
      {3000, 6001, 57, 57, 43, 42},   // and too long: 43 top, 42 bottom
      {2970, 2000, 42, 42, 42, 42},   // exactly what fits with the margins
      {1000, 1500, 42, 42, 42, 42},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    // A fresh zeroed paper for each case keeps a value of the case before from passing for a
    // result.
    PaperRecord paper{};
    ASSERT_EQ(render::SetUserPaperMargins(p, c.width, c.height, &paper), 1);
    ASSERT_NE(paper.paperRecord, nullptr);
    EXPECT_EQ(paper.paperRecord->id, render::kUserPaperRecordId);
    EXPECT_EQ(paper.left, TenthsMmToPaperUnits(c.left));
    EXPECT_EQ(paper.right, TenthsMmToPaperUnits(c.width - c.right));
    EXPECT_EQ(paper.top, TenthsMmToPaperUnits(c.top));
    EXPECT_EQ(paper.bottom, TenthsMmToPaperUnits(c.height - c.bottom));
    FreeDeviceDataRecord(&paper.paperRecord, -1);
  }
}

TEST_F(PaperSelectionTest, UserPaperUnitAddsTheRestToTheRightAndBottom) {
  render::testing::SampleInstall install;
  // The extra line in the sample's description sets the unit to 10 tenths; without it the sizes
  // below would keep plain 4.2 mm margins.
  install.extraDescription = "*RMUserPaperUnit: 10\n";
  InstallSample(install);
  RenderPdev* p = Enable();
  ASSERT_NE(p, nullptr);
  PaperRecord paper{};
  ASSERT_EQ(render::SetUserPaperMargins(p, 2105, 2973, &paper), 1);
  EXPECT_EQ(paper.left, TenthsMmToPaperUnits(42));
  // 2105 is 5 tenths over a whole number of units, and those 5 are added to the right margin only;
  // the left one stays at 42.
  EXPECT_EQ(paper.right, TenthsMmToPaperUnits(2105 - 42 - 5));
  // The 3 shows that the remainder above the last whole unit counts, 2973 - 2970, and not the 7
  // tenths missing to the next one.
  EXPECT_EQ(paper.bottom, TenthsMmToPaperUnits(2973 - 42 - 3));
  FreeDeviceDataRecord(&paper.paperRecord, -1);
}

TEST_F(PaperSelectionTest, SizeRangeAndGeometryOfTheRecords) {
  InstallSample();
  RenderPdev* p = Enable();
  ASSERT_NE(p, nullptr);
  render::DeviceDataPaperRecord* user = render::LoadPaperRecord(p, render::kUserPaperRecordId, nullptr);
  ASSERT_NE(user, nullptr);
  // 90 x 140 mm up to 297 x 600 mm, bounds included.
  EXPECT_EQ(render::IsSizeWithinPaperLimits(user, TenthsMmToPaperUnits(900), TenthsMmToPaperUnits(1400)), 1);
  EXPECT_EQ(render::IsSizeWithinPaperLimits(user, TenthsMmToPaperUnits(2970), TenthsMmToPaperUnits(6000)), 1);
  // One tenth beyond a bound is enough to refuse the size, and a single bad side suffices: here
  // the width is too large, in the next check the height is too small.
  EXPECT_EQ(render::IsSizeWithinPaperLimits(user, TenthsMmToPaperUnits(2971), TenthsMmToPaperUnits(2000)), 0);
  EXPECT_EQ(render::IsSizeWithinPaperLimits(user, TenthsMmToPaperUnits(1000), TenthsMmToPaperUnits(1399)), 0);
  FreeDeviceDataRecord(&user, -1);

  WORD status = 0;
  // An unknown id gives a null record and a status that tells this case apart from other failures.
  EXPECT_EQ(render::LoadPaperRecord(p, 77, &status), nullptr);
  EXPECT_EQ(status, render::kDeviceDataNotFound);

  // Mode 0 keeps the record's margins, mode 1 gives the whole sheet with margins of zero; the
  // paper size is the same in both.
  const struct {
    int mode;
    int32_t margin;
  } cases[] = {{0, 42}, {1, 0}};
  for (const auto& c : cases) {
    PaperRecord paper{};
    // The loaded record is passed straight on and is released through the paper further down, so
    // the test keeps no pointer of its own.
    ASSERT_EQ(render::GetPaperGeometry(render::LoadPaperRecord(p, 8, nullptr), &paper, c.mode), 1);
    EXPECT_EQ(std::u16string(paper.formName), u"A3");
    EXPECT_EQ(paper.width, TenthsMmToPaperUnits(2970));
    EXPECT_EQ(paper.left, TenthsMmToPaperUnits(c.margin)) << c.mode;
    EXPECT_EQ(paper.bottom, TenthsMmToPaperUnits(4200 - c.margin)) << c.mode;
    FreeDeviceDataRecord(&paper.paperRecord, -1);
  }
}

TEST_F(PaperSelectionTest, SurfaceOfTheSamplesA4) {
  InstallSample();
  RenderPdev* p = Enable();
  ASSERT_NE(p, nullptr);
  const GDIINFO& g = pdev_->gdiInfo;
  // 210 x 297 mm, 4.2 mm margins, 600 dpi.
  EXPECT_EQ(g.szlPhysSize.cx, 4961);
  EXPECT_EQ(g.szlPhysSize.cy, 7016);
  EXPECT_EQ(g.ptlPhysOffset.x, 99);
  EXPECT_EQ(g.ptlPhysOffset.y, 99);
  // The printable width is rounded from its own length, 2016 tenths or 4762.2 pixels. Subtracting
  // rounded offsets from the rounded paper would give 4961 - 99 - 99 = 4763, one pixel too many.
  EXPECT_EQ(g.ulHorzRes, 4762u);  // 201.6 mm
  EXPECT_EQ(g.ulVertRes, 6817u);  // 288.6 mm
  EXPECT_EQ(g.ulHorzSize, 202u);  // millimetres, 201.6 rounded
  // The diagonal of 600 by 600 dpi is 848.5, and it is cut off rather than rounded.
  EXPECT_EQ(g.ulAspectXY, 848u);

  // The page-size query measures the same page on a PDEV of its own.
  const int users = render::ResourceLibraryUsers();
  // The count of resource module users is taken before the query, so the comparison below shows
  // that the query gives back whatever it takes.
  render::SurfaceSize size{};
  ASSERT_EQ(render::GetSurfaceSize(pdev_->devobj.hEngine, printer_, pdev_->owner(), &size), 1);
  EXPECT_EQ(size.printableWidth, 4762);
  EXPECT_EQ(size.printableHeight, 6817);
  EXPECT_EQ(size.paperWidth, 4961);
  EXPECT_EQ(size.paperHeight, 7016);
  EXPECT_EQ(render::ResourceLibraryUsers(), users) << "the measuring PDEV holds no resource module";
  // Without an engine handle or a printer handle nothing is measured and the query returns 0.
  EXPECT_EQ(render::GetSurfaceSize(nullptr, printer_, pdev_->owner(), &size), 0);
  EXPECT_EQ(render::GetSurfaceSize(pdev_->devobj.hEngine, nullptr, pdev_->owner(), &size), 0);
}

// The surface description of a PDEV whose settings a test sets.
class SurfaceTest : public render::testing::DdmPdevTest {
 protected:
  SurfaceTest() {
    // A4 with 4.2 mm margins, no paper record.
    PaperRecord& form = Pdev()->FormPaper;
    form.width = TenthsMmToPaperUnits(2100);
    form.height = TenthsMmToPaperUnits(2970);
    form.left = TenthsMmToPaperUnits(42);
    form.top = TenthsMmToPaperUnits(42);
    form.right = TenthsMmToPaperUnits(2058);
    form.bottom = TenthsMmToPaperUnits(2928);
    Pdev()->Resolution = 600;
    // The dpi setting gets the same 600 as the PDEV's own resolution above, so the two agree at
    // the start of every test.
    Set(20, 600);
  }
  // Changes one setting of the scripted model. The overrides are reset after each write because
  // these tests change settings between two fills of the same PDEV.
  void Set(WORD id, int32_t value) {
    Model().values[id] = value;
    render::ResetDdmOverrides(Pdev(), false);
  }
  GDIINFO Fill() {
    GDIINFO g{};
    // EXPECT is needed here because an ASSERT can only stand in a function that returns void. The
    // structure starts zeroed and is returned even after a failure.
    EXPECT_EQ(render::FillGdiinfo(Pdev(), nullptr, sizeof g, &g), 1);
    return g;
  }
  compat::testing::TestSystem sys_;
};

// The style step is dpi / 25, truncated: 399 gives 15 and 179 gives 7. The pattern size changes at
// 400 and at 180, so both sides of these two limits are in the table.
TEST_F(SurfaceTest, HalftonePatternAndStyleStepByResolution) {
  const struct {
    int32_t dpi;
    ULONG pattern;
    LONG styleStep;
  } cases[] = {{600, 7, 24}, {1200, 11, 48}, {2400, 15, 96}, {1800, 13, 72}, {900, 9, 36},
               {400, 7, 16}, {399, 5, 15},   {180, 5, 7},    {179, 3, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dpi);
    Set(20, c.dpi);
    const GDIINFO g = Fill();
    EXPECT_EQ(g.ulHTPatternSize, c.pattern);
    EXPECT_EQ(g.denStyleStep, c.styleStep);
    EXPECT_EQ(g.ulAspectX, static_cast<ULONG>(c.dpi));
  }
}

TEST_F(SurfaceTest, BorderlessPrintsTheWholePaper) {
  const GDIINFO framed = Fill();
  EXPECT_EQ(framed.ptlPhysOffset.x, 99);
  EXPECT_LT(framed.ulHorzRes, static_cast<ULONG>(framed.szlPhysSize.cx));
  const struct {
    const char* name;
    WORD id;
  } cases[] = {{"borderless", 383}, {"whole page", 473}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both settings are removed first, so that each case proves that its own setting alone is
    // enough.
    Model().values.erase(383);
    Model().values.erase(473);
    Set(c.id, 1);
    const GDIINFO g = Fill();
    EXPECT_EQ(g.ptlPhysOffset.x, 0);
    EXPECT_EQ(g.ptlPhysOffset.y, 0);
    EXPECT_EQ(g.ulHorzRes, static_cast<ULONG>(g.szlPhysSize.cx));
    EXPECT_EQ(g.ulVertRes, static_cast<ULONG>(g.szlPhysSize.cy));
    // Only the printable area grows; the physical paper has the same pixels as with margins.
    EXPECT_EQ(g.szlPhysSize.cx, framed.szlPhysSize.cx);
  }
}

TEST_F(SurfaceTest, ModelMarginsAreTakenTurnedUnlessPortrait) {
  const render::PrintMarginRecord margins{9, 9, 100, 200, 300, 400};  // left, right, top, bottom
  Set(387, 1);
  const struct {
    // With orientation 2 the bottom margin of 400 becomes the left offset and the left margin of
    // 100 the top one. The width then loses top plus bottom, 700, and the height left plus right,
    // 300, while the paper itself stays 2100 by 2970.
    int32_t orientation;
    int32_t x, y, width, height;  // tenths
  } cases[] = {{1, 100, 300, 2100 - 300, 2970 - 700}, {2, 400, 100, 2100 - 700, 2970 - 300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    Set(7, c.orientation);
    GDIINFO g{};
    ASSERT_EQ(render::FillGdiinfo(Pdev(), &margins, sizeof g, &g), 1);
    EXPECT_EQ(g.ptlPhysOffset.x, render::TenthsMmToPixels(c.x, 600));
    EXPECT_EQ(g.ptlPhysOffset.y, render::TenthsMmToPixels(c.y, 600));
    EXPECT_EQ(g.ulHorzRes, static_cast<ULONG>(render::TenthsMmToPixels(c.width, 600)));
    EXPECT_EQ(g.ulVertRes, static_cast<ULONG>(render::TenthsMmToPixels(c.height, 600)));
  }
}

TEST_F(SurfaceTest, ColoursAndTheDeviceColourInfo) {
  Set(15, 2);
  Set(464, 1);
  GDIINFO g = Fill();
  EXPECT_EQ(g.cBitsPixel, 24u);
  // This is 2 to the power of 24, less one, for 24 bits a pixel; with one bit the count below is
  // the full 2.
  EXPECT_EQ(g.ulNumColors, 16777215u);
  EXPECT_EQ(g.ulHTOutputFormat, 2u);
  // With this setting on, the same colour surface reports another halftone output format.
  Set(270, 1);
  EXPECT_EQ(Fill().ulHTOutputFormat, 0u);
  Set(15, 1);
  g = Fill();
  EXPECT_EQ(g.cBitsPixel, 1u);
  EXPECT_EQ(g.ulNumColors, 2u);
  EXPECT_EQ(g.flTextCaps, 0x19F7u);
  EXPECT_EQ(g.flHTFlags, 2u);
  // The device's colour coordinates are in ten-thousandths, so 6380 stands for 0.638.
  EXPECT_EQ(g.ciDevice.Red.x, 6380);
  EXPECT_EQ(g.ciDevice.AlignmentWhite.y, 3290);
  EXPECT_EQ(g.ciDevice.MagentaInCyanDye, 585);
  EXPECT_EQ(g.ciDevice.MagentaInYellowDye, 10000);
}

TEST_F(SurfaceTest, CallerBuffersGetAtMost320And312Bytes) {
  // The buffer is larger than either structure and aligned for the pointer-sized fields of the
  // types it is cast to.
  alignas(8) BYTE buffer[512];
  const struct {
    ULONG size;
    size_t written;
  } gdi[] = {{512, 320}, {320, 320}, {100, 100}};
  for (const auto& c : gdi) {
    SCOPED_TRACE(c.size);
    // The filler byte marks what the call leaves alone: for a size of 512 the bytes from 320 on
    // must still hold it, and for a size of 100 those from 100 on.
    std::memset(buffer, 0xCD, sizeof buffer);
    ASSERT_EQ(render::FillGdiinfo(Pdev(), nullptr, c.size, reinterpret_cast<GDIINFO*>(buffer)), 1);
    EXPECT_EQ(reinterpret_cast<GDIINFO*>(buffer)->ulVersion, 0x400u);
    EXPECT_NE(buffer[c.written - 1], 0xCD) << "the last byte written is a field's";
    for (size_t i = c.written; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0xCD) << i;
  }
  const struct {
    ULONG size;
    size_t written;
  } dev[] = {{512, 312}, {200, 200}};
  for (const auto& c : dev) {
    SCOPED_TRACE(c.size);
    std::memset(buffer, 0xCD, sizeof buffer);
    ASSERT_EQ(render::FillDevinfo(Pdev(), c.size, reinterpret_cast<DEVINFO*>(buffer)), 1);
    for (size_t i = c.written; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0xCD) << i;
  }
  // FillDevinfo leaves a palette in the PDEV, which the test has to delete itself, since this PDEV
  // does not go through DisableRenderPdev.
  EngDeletePalette(Pdev()->DefaultPalette);
  Pdev()->DefaultPalette = nullptr;
}

TEST_F(SurfaceTest, GraphicsCapsAndFontsBySettings) {
  Pdev()->DeviceFontCount = 5;
  // The default device font, id 7, among the name records.
  WCHAR face[] = u"Courier";
  render::DeviceFontNameRecord names[1] = {};
  names[0].faceName = face;
  names[0].fontId = 7;
  // The PDEV only borrows this array and the face name in it, so both must live until the last
  // fill of the test.
  Pdev()->DeviceFontNames = names;
  Pdev()->DeviceFontNameCount = 1;
  // As the font count is not zero, the default font's id has to be found among the names, or the
  // whole DEVINFO fails.
  Set(384, 7);
  const struct {
    int32_t journal;  // DDM 1333
    int32_t noFonts;  // DDM 292
    ULONG caps;
    ULONG fonts;
  } cases[] = {{0, 0, 0x211F, 5}, {1, 0, 0x11F, 5}, {0, 1, 0x211F, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.journal << c.noFonts);
    // The journal setting takes the bit 0x2000 out of the caps, 0x211F to 0x11F, and leaves the
    // font count alone; the other setting does the reverse.
    Set(1333, c.journal);
    Set(292, c.noFonts);
    DEVINFO d{};
    ASSERT_EQ(render::FillDevinfo(Pdev(), sizeof d, &d), 1);
    EXPECT_EQ(d.flGraphicsCaps, c.caps);
    EXPECT_EQ(d.cFonts, c.fonts);
    EXPECT_EQ(d.iDitherFormat, static_cast<ULONG>(BMF_24BPP));
    EXPECT_EQ(d.hpalDefault, Pdev()->DefaultPalette);
  }
  // Three fills have run by now, so a palette that was not deleted on replacement would show up as
  // a count above one.
  EXPECT_EQ(sys_->graphicsEngine().LivePalettes(), 1u) << "each new palette replaces the one before";
  EngDeletePalette(Pdev()->DefaultPalette);
  Pdev()->DefaultPalette = nullptr;
}

TEST_F(SurfaceTest, TheDefaultDeviceFontAndItsTwoVariants) {
  WCHAR times[] = u"Times";
  WCHAR mincho[] = u"Mincho";
  render::DeviceFontNameRecord names[2] = {};
  names[0].faceName = times;
  names[0].fontId = 3;
  names[0].pitchAndFamily = 0x11;
  names[1].faceName = mincho;
  names[1].fontId = 0x12;
  names[1].charSet = 0x80;
  names[1].pitchAndFamily = 0x30;
  Pdev()->DeviceFontNames = names;
  Pdev()->DeviceFontNameCount = 2;
  Pdev()->DeviceFontCount = 2;
  Set(384, 0x12);
  // The size is in tenths of a point: 105 * 1200 / 720 = 175 pixels. It is negative in the LOGFONT
  // because it measures the character height without internal leading.
  Set(385, 105);  // 10.5 points
  Set(20, 1200);
  DEVINFO d{};
  ASSERT_EQ(render::FillDevinfo(Pdev(), sizeof d, &d), 1);
  EXPECT_EQ(std::u16string(d.lfDefaultFont.lfFaceName), u"Mincho");
  EXPECT_EQ(d.lfDefaultFont.lfHeight, -175);
  EXPECT_EQ(d.lfDefaultFont.lfWeight, 400);
  EXPECT_EQ(d.lfDefaultFont.lfCharSet, 0x80);
  EXPECT_EQ(d.lfDefaultFont.lfPitchAndFamily, 0x30);
  EXPECT_EQ(std::u16string(d.lfAnsiVarFont.lfFaceName), u"Helvetica");
  EXPECT_EQ(d.lfAnsiVarFont.lfHeight, -175);
  // The variable-pitch variant keeps the height of the default font but takes a face, family and
  // character set of its own, so the 0x80 of the default font must not leak into it.
  EXPECT_EQ(d.lfAnsiVarFont.lfPitchAndFamily, 0x22);
  EXPECT_EQ(d.lfAnsiVarFont.lfCharSet, 0);
  EXPECT_EQ(std::u16string(d.lfAnsiFixFont.lfFaceName), u"Courier");
  EXPECT_EQ(d.lfAnsiFixFont.lfPitchAndFamily, 0x31);
  EXPECT_EQ(d.lfAnsiFixFont.lfCharSet, 0);
  EngDeletePalette(Pdev()->DefaultPalette);
  Pdev()->DefaultPalette = nullptr;
  // An id no font has fails the DEVINFO; without device fonts none is asked for.
  Set(384, 0x13);
  EXPECT_EQ(render::FillDevinfo(Pdev(), sizeof d, &d), 0);
  // The id set above is still unknown. A font count of zero makes that harmless, and the default
  // font stays without a face name.
  Pdev()->DeviceFontCount = 0;
  DEVINFO none{};
  ASSERT_EQ(render::FillDevinfo(Pdev(), sizeof none, &none), 1);
  EXPECT_EQ(none.lfDefaultFont.lfFaceName[0], 0);
  EXPECT_EQ(none.cFonts, 0u);
  EngDeletePalette(Pdev()->DefaultPalette);
  Pdev()->DefaultPalette = nullptr;
}

// The media paper over device data a test writes and a model it scripts:
// A4 (id 9, 4.2 mm margins), a paper for any size from 100 x 100 mm to
// 300 x 300 mm (id 5), and a record for any size at all (id 0xFFFF).
class MediaPaperTest : public render::testing::DeviceDataTest {
 protected:
  // The size records come first and the papers refer to them by id: 109 for A4's fixed size, 150
  // for the range and 200 for the margins.
  void SetUp() override {
    writer_.Add(17, 109, render::testing::DdSizes{2100, 2970, 2100, 2970});
    writer_.Add(17, 150, render::testing::DdSizes{1000, 1000, 3000, 3000});
    writer_.Add(17, 200, render::testing::DdSizes{42, 42, 42, 42});
    writer_.Add(10, 9, render::testing::DdPaper{render::testing::DdText::Plain("A4"), 2, 109, 109, 200});
    writer_.Add(10, 5, render::testing::DdPaper{render::testing::DdText::Plain("Range"), 81, 150, 150, 200});
    // This paper has the same limits as the one with id 5, so a difference between the two in a
    // test comes from the id 0xFFFF alone.
    writer_.Add(10, 0xFFFF, render::testing::DdPaper{render::testing::DdText::Plain("Any"), 81, 150, 150, 200});
    ASSERT_EQ(Open(), 0);
    // This PDEV is put together by hand, so it gets the two markers that InitRenderPdev would have
    // set.
    pdev_.LeadMarker = pdev_.TrailMarker = render::kRenderPdevMarker;
    pdev_.DddFile = &ddd_;
    pdev_.CddFile = &cdd_;
    pdev_.Owner = &owner_;
    model_ = new render::testing::FakeDdmModel();
    // The destructor of the owner deletes the model, so the test must not.
    owner_.Model = model_;
    model_->values[262] = 0;
    model_->values[383] = 0;
  }
  // Records of the media and the form paper are freed by hand, because the PDEV here is a plain
  // member that nothing disables.
  void TearDown() override {
    render::FreePdevPapers(&pdev_);
    FreeDeviceDataRecord(&form_.paperRecord, -1);
  }
  // The form paper: `width` x `height` tenths on record `id`.
  void SetForm(WORD id, int32_t width, int32_t height) {
    FreeDeviceDataRecord(&form_.paperRecord, -1);
    // The record of the form before was freed above, so clearing the whole paper loses nothing;
    // the left and top edges stay zero.
    form_ = PaperRecord{};
    form_.width = TenthsMmToPaperUnits(width);
    form_.height = TenthsMmToPaperUnits(height);
    form_.right = TenthsMmToPaperUnits(width - 42);
    form_.bottom = TenthsMmToPaperUnits(height - 42);
    form_.paperRecord = render::LoadPaperRecord(&pdev_, id, nullptr);
    ASSERT_NE(form_.paperRecord, nullptr);
  }

  RenderPdev pdev_{};
  render::COemPdev owner_;
  render::testing::FakeDdmModel* model_ = nullptr;  // owned by owner_
  PaperRecord form_{};
};

TEST_F(MediaPaperTest, TheModelsOutputPaperComesFirst) {
  SetForm(5, 1500, 1500);
  model_->current["OutputPaperSize"] = "A4Out";
  // The option name leads to record 9 through this attribute, and the record supplies the margins.
  model_->optionAttributes["PaperSize/A4Out/*DdmMap:"] = {"9"};
  // The size is given in microns and comes from the option, not from the record.
  model_->optionAttributes["OutputPaperSize/A4Out/PaperDimension"] = {"210000", "297000"};
  PaperRecord& media = pdev_.MediaPaper;
  ASSERT_EQ(render::SelectMediaPaper(&pdev_, &form_, &media), 1);
  ASSERT_NE(media.paperRecord, nullptr);
  EXPECT_EQ(media.paperRecord->id, 9);
  EXPECT_EQ(std::string(media.option), "A4Out");
  EXPECT_EQ(media.width, render::MicronsToPaperUnits(210000));
  EXPECT_EQ(media.right, TenthsMmToPaperUnits(2100 - 42));
  EXPECT_EQ(media.substituted, 0);

  // While the output paper follows the job's paper, the form paper's
  // record decides.
  model_->values[262] = render::kFollowPaperCode;
  // The record of the first selection is freed before the paper is cleared, since clearing alone
  // would lose the pointer to it.
  render::FreePdevPapers(&pdev_);
  media = PaperRecord{};
  ASSERT_EQ(render::SelectMediaPaper(&pdev_, &form_, &media), 1);
  EXPECT_EQ(media.paperRecord->id, 5);
}

TEST_F(MediaPaperTest, TheFormPapersRecordOrTheDefaultPaper) {
  const struct {
    const char* name;
    WORD formRecord;
    int32_t width, height;
    WORD mediaRecord;
    // For the record that takes any size, the outcome hangs on the default A4: 1500 by 2500 fits
    // on it and keeps its size, marked as substituted, while 2500 by 3500 does not fit and gives
    // the plain A4, unmarked.
    bool formSize;  // the media paper has the form's size
    int32_t substituted;
  } cases[] = {
      {"a size the record takes", 5, 1500, 2500, 5, true, 0},
      {"a size the record does not take", 5, 3500, 2500, 9, false, 1},
      {"any size, within the default paper", 0xFFFF, 1500, 2500, 9, true, 1},
      {"any size, beyond the default paper", 0xFFFF, 2500, 3500, 9, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetForm(c.formRecord, c.width, c.height);
    // The media paper left by the case before is released first, so each selection starts from an
    // empty paper.
    render::FreePdevPapers(&pdev_);
    PaperRecord& media = pdev_.MediaPaper;
    media = PaperRecord{};
    ASSERT_EQ(render::SelectMediaPaper(&pdev_, &form_, &media), 1);
    ASSERT_NE(media.paperRecord, nullptr);
    EXPECT_NE(media.paperRecord, form_.paperRecord) << "the media paper owns its record";
    EXPECT_EQ(media.paperRecord->id, c.mediaRecord);
    EXPECT_EQ(media.width, c.formSize ? form_.width : TenthsMmToPaperUnits(2100));
    EXPECT_EQ(media.height, c.formSize ? form_.height : TenthsMmToPaperUnits(2970));
    EXPECT_EQ(media.substituted, c.substituted);
  }
}

}  // namespace
