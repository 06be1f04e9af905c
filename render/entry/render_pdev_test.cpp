// The PDEV records and their lifecycle: EnablePDEV's two records on a
// private heap, a DC without its RenderPdev, the markers, page start and
// end, the hand-over of ResetPDEV and DisablePDEV. The protocol runs
// through the stand-in Unidrv core driver on the built module; the
// hand-over, which needs two PDEVs side by side, on the code linked into
// the test.
#include "render/entry/render_pdev.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "compat/memory.h"
#include "compat/testing/graphics_engine.h"
#include "compat/windows.h"
#include "framework/ddm/device_model_mgr_ddm.h"
#include "framework/settings/devmode_handler.h"
#include "framework/settings/plugin_devmode_section.h"
#include "render/entry/ddi_hooks.h"
#include "render/entry/paper_selection.h"
#include "render/testing/plugin_fixture.h"

namespace {

using render::RenderPdev;
using render::testing::RenderPluginTest;
using render::testing::TestPdev;

// Adds nothing to the plugin fixture. The name only keeps these plain tests apart from the
// parameterised suite below, which derives from the same fixture.
class RenderPdevTest : public RenderPluginTest {};

// A job resource as a later step makes it: one zero-filled block.
template <class Resource>
Resource* NewResource(size_t bytes = 64) {
  // GPTR asks for fixed, zero-filled memory, so the returned handle is the address itself and can
  // be cast. No constructor runs, so Resource must be usable as plain zero bytes. The tests do not
  // free the block: that falls to the PDEV that holds it at the end.
  return static_cast<Resource*>(GlobalAlloc(GPTR, bytes));
}

// The PDEV in the middle of a job: the document started, the job's output
// begun, every per-job resource held and one font downloaded.
struct JobResources {
  // Plain copies of the pointers, not owners. After a hand-over the old PDEV's fields are null,
  // and these copies are what a test still has to compare with the new PDEV and to write through.
  render::PclXlOutputChannel* output;
  render::PageTransformCache* transforms;
  render::ImageStore* images;
  render::ColorContext* color;
  render::KpJobInfoComment* comment;
  // May be null when a test passes a set without the font, because the font stayed with a PDEV
  // that is gone.
  render::DownloadedFont* font;
};
// Puts the job's state straight into the PDEV without DrvStartDoc or any drawing call. It
// overwrites the resource pointers without freeing them, so it must be called on a PDEV that holds
// no job yet.
JobResources StartJob(RenderPdev* pdev) {
  JobResources r{};
  // The flag is added to what EnablePDEV set, whereas the job state below is replaced as a whole.
  pdev->PdevFlags |= render::kPdevDocumentStarted;
  pdev->JobPage.jobState = render::kJobOpen | render::kJobOutputStarted;
  pdev->Output = r.output = NewResource<render::PclXlOutputChannel>(sizeof(render::PclXlOutputChannel));
  r.transforms = NewResource<render::PageTransformCache>(sizeof(render::PageTransformCache));
  // The back pointer makes this record different from the other resources: moving the pointer to
  // another PDEV is not enough, the owner in the record must change with it.
  r.transforms->owner = pdev;
  r.transforms->entry = NewResource<render::TransformCacheEntry>(sizeof(render::TransformCacheEntry));
  // Reads the PDEV's Output, so the line that sets it has to come first.
  r.transforms->output = pdev->Output;
  pdev->JobResources.PageTransforms = r.transforms;
  pdev->JobResources.Images = r.images = NewResource<render::ImageStore>();
  pdev->JobResources.Color = r.color = NewResource<render::ColorContext>(sizeof(render::ColorContext));
  pdev->JobResources.JobInfoComment = r.comment =
      NewResource<render::KpJobInfoComment>(sizeof(render::KpJobInfoComment));
  r.font = NewResource<render::DownloadedFont>(sizeof(render::DownloadedFont));
  r.font->size = 1000;
  // One font of 1000 bytes. The second and the last value add up to the whole budget, so the
  // record is consistent with a single download.
  pdev->FontDownload = {1, 1000, r.font, render::kFontDownloadBudget - 1000};
  return r;
}

// Writes into every block: after a PDEV that does not own them is freed
// they must still be there (AddressSanitizer reports a use after free).
void TouchResources(const JobResources& r) {
  // The fill is 64 bytes whatever the type, while the block was allocated with the size of the
  // type. PclXlOutputChannel, and ColorContext below, must therefore be at least 64 bytes long.
  std::memset(static_cast<void*>(r.output), 0x5A, 64);
  r.transforms->resetPending = 1;
  r.transforms->entry->valid = 1;
  r.images->limit = 0x5A5A;  // (its scratch file pointer stays: the store's release follows it)
  std::memset(static_cast<void*>(r.color), 0x5A, 64);
  r.comment->present[1] = 0x5A;
  r.comment->status = 0x5A5A;
  // Writes the value StartJob gave, so the size still agrees with the amounts in FontDownload when
  // the PDEV that holds the font removes it.
  if (r.font) r.font->size = 1000;
}

// --- EnablePDEV -------------------------------------------------------------

TEST_F(RenderPdevTest, EnablePdevBuildsBothRecordsOnThePdevsOwnHeap) {
  InstallSample();
  kphost::UnidrvCoreDriver& driver = Driver(KP_RENDERHOOK_PATH);
  EnableUpToPdev(driver);
  // An ASSERT that fails inside a helper only returns from that helper. Without this check the
  // test would go on with a driver that has no PDEV.
  ASSERT_FALSE(HasFatalFailure());
  const DEVOBJ* devobj = driver.devobj();
  render::COemPdev* owner = OemPdevOfDriver(driver);
  ASSERT_NE(owner, nullptr);
  RenderPdev* pdev = owner->RenderPdev;
  ASSERT_NE(pdev, nullptr);
  // The literal pins the value itself. A comparison with kRenderPdevMarker would still pass if the
  // constant were changed.
  EXPECT_EQ(pdev->LeadMarker, 0x5A514C44u);
  EXPECT_EQ(pdev->TrailMarker, 0x5A514C44u);
  EXPECT_EQ(pdev->Owner, owner);
  EXPECT_EQ(pdev->Printer, devobj->hPrinter);
  EXPECT_EQ(owner->Printer, devobj->hPrinter);
  EXPECT_EQ(pdev->Engine, devobj->hEngine);
  ASSERT_NE(pdev->Heap, nullptr);
  ASSERT_NE(pdev->JobBlock, nullptr);
  // The job block is a block of the PDEV's heap, of no other.
  HANDLE other = HeapCreate(0, 0, 0);
  EXPECT_FALSE(HeapFree(other, 0, pdev->JobBlock));
  HeapDestroy(other);
  EXPECT_NE(owner->Model, nullptr);
  EXPECT_NE(owner->Description, nullptr);
  ASSERT_NE(owner->PrivateDevmode, nullptr);
  // Compares the whole private section with the one the core driver passed in, so a copy that
  // stops early or leaves a gap fails here.
  EXPECT_EQ(std::memcmp(owner->PrivateDevmode, devobj->pOEMDM, owner->PrivateDevmodeSize), 0);
  EXPECT_NE(pdev->DeviceData, nullptr);
  // The PDEV's two file pointers are the very readers of its device data, not readers opened a
  // second time.
  EXPECT_EQ(pdev->DddFile, pdev->DeviceData->DddReader);
  EXPECT_EQ(pdev->CddFile, pdev->DeviceData->CddReader);
  EXPECT_NE(pdev->FontSubstitution, nullptr);
  EXPECT_EQ(pdev->PdevFlags & render::kPdevOverridesCached, render::kPdevOverridesCached);

  // The sample's default: one copy of A4 portrait at 600 dpi.
  EXPECT_EQ(pdev->Copies, 1);
  EXPECT_EQ(pdev->Resolution, 600);
  ASSERT_NE(pdev->FormPaper.paperRecord, nullptr);
  // 9 is DMPAPER_A4, which agrees with the form name checked below.
  EXPECT_EQ(pdev->FormPaper.paperRecord->id, 9);
  ASSERT_NE(pdev->MediaPaper.paperRecord, nullptr);
  EXPECT_NE(pdev->MediaPaper.paperRecord, pdev->FormPaper.paperRecord) << "each paper owns its record";
  EXPECT_EQ(pdev->FormPaper.width, 152390);
  EXPECT_EQ(std::u16string(pdev->FormPaper.formName), u"A4");
  EXPECT_EQ(pdev->FormPaper.landscape, 0);

  // The surface the core driver is told about.
  const GDIINFO& g = driver.gdiInfo();
  EXPECT_EQ(g.ulVersion, 0x400u);
  EXPECT_EQ(g.ulTechnology, DT_RASPRINTER);
  EXPECT_EQ(g.ulLogPixelsX, 600u);
  EXPECT_EQ(g.ulLogPixelsY, 600u);
  // A4 is 210 by 297 mm. At 600 dpi that gives 210 / 25.4 * 600 = 4960.6 and 297 / 25.4 * 600 =
  // 7015.7, rounded to 4961 and 7016. This is the whole sheet, not the printable area.
  EXPECT_EQ(g.szlPhysSize.cx, 4961);
  EXPECT_EQ(g.szlPhysSize.cy, 7016);
  EXPECT_GT(g.ulHorzRes, 0u);
  // The printable width and a margin on both sides must fit on the sheet. One pixel is allowed for
  // rounding. The cast keeps the sum signed, as ulHorzRes is unsigned and the offset is not.
  EXPECT_LE(static_cast<LONG>(g.ulHorzRes) + 2 * g.ptlPhysOffset.x, g.szlPhysSize.cx + 1);
  EXPECT_EQ(g.ulHTPatternSize, 7u);
  EXPECT_EQ(g.denStyleStep, 24);
  // The bitmap covers the printable width, not the 4961 pixels of the sheet.
  EXPECT_EQ(driver.surface()->sizlBitmap.cx, static_cast<LONG>(g.ulHorzRes));
  const DEVINFO& d = driver.devInfo();
  // Every bit of the mask must be set; other capability bits are not looked at.
  EXPECT_EQ(d.flGraphicsCaps & 0x11Fu, 0x11Fu);
  EXPECT_EQ(d.iDitherFormat, static_cast<ULONG>(BMF_24BPP));
  // The core driver and the PDEV share one palette handle. The live count of one shows that no
  // second palette was made, and the count after the teardown that this one was deleted.
  EXPECT_EQ(d.hpalDefault, pdev->DefaultPalette);
  EXPECT_EQ(sys_->graphicsEngine().LivePalettes(), 1u);

  driver.Teardown();
  EXPECT_EQ(sys_->graphicsEngine().LivePalettes(), 0u) << "DisablePDEV deletes the palette";
  EXPECT_EQ(driver.canUnload(), S_OK);
}

TEST_F(RenderPdevTest, EnablePdevClearsThePatternHandles) {
  InstallSample();
  TestPdev& pdev = EnableTestPdev();
  ASSERT_NE(pdev.pdev(), nullptr);
  for (HSURF pattern : pdev.patterns) EXPECT_EQ(pattern, nullptr);
}

TEST_F(RenderPdevTest, LandscapeTurnsTheFormPaperOnly) {
  InstallSample();
  std::vector<BYTE> devmode = DefaultDevmode();
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  // 2 is DMORIENT_LANDSCAPE. A DEVMODE field counts only when its bit in dmFields is set, so the
  // next line is needed for the orientation to have an effect.
  dm->dmOrientation = 2;
  dm->dmFields |= DM_ORIENTATION;
  TestPdev& pdev = EnableTestPdev(devmode);
  RenderPdev* p = pdev.pdev();
  ASSERT_NE(p, nullptr);
  const render::PaperRecord& form = p->FormPaper;
  const render::PaperRecord& media = p->MediaPaper;
  EXPECT_EQ(form.landscape, 1);
  EXPECT_EQ(media.landscape, 0);
  // The form is the media paper turned by a quarter, so the distance to the media's right edge
  // becomes the top margin. With a media of 100 by 200 and a printable area of left 5, top 10,
  // right 90, bottom 190, the form is 200 by 100 with left 10, top 100 - 90 = 10, right 190 and
  // bottom 100 - 5 = 95. The printable area keeps its size: 180 by 85 against 85 by 180.
  EXPECT_EQ(form.width, media.height);
  EXPECT_EQ(form.height, media.width);
  EXPECT_EQ(form.left, media.top);
  EXPECT_EQ(form.top, media.width - media.right);
  EXPECT_EQ(form.right, media.bottom);
  EXPECT_EQ(form.bottom, media.width - media.left);
  // The A4 pixels of the portrait case, exchanged.
  EXPECT_EQ(pdev.gdiInfo.szlPhysSize.cx, 7016);
  EXPECT_EQ(pdev.gdiInfo.szlPhysSize.cy, 4961);
}

// Calls the hook of `index` with arguments that pass its own argument
// checks (a device surface whose dhpdev is `devobj`), so that only the
// check of the PDEV can refuse it. True when the hook answered its failure
// value.
bool HookFails(ULONG index, const DRVFN& entry, SURFOBJ* surface) {
  // The font queries take the PDEV handle itself, the drawing and page hooks take the surface.
  // Reading the handle from the surface gives both groups the same PDEV.
  const auto dhpdev = surface->dhpdev;
  RECTL rect{0, 0, 8, 8};
  POINTL point{0, 0};
  SURFOBJ bitmap{};
  bitmap.iType = STYPE_BITMAP;
  PATHOBJ path{};
  LINEATTRS line{};
  FONTOBJ font{};
  font.iFace = 1;
  HGLYPH glyph = 1;
  LONG widths[2] = {};
  BRUSHOBJ brush{};
  ULONG_PTR id = 0;
  // DrvFnAs gives the untyped table entry the signature that belongs to its index. The failure
  // value depends on the hook: FALSE for most, a null pointer for DrvQueryFont and
  // DrvQueryFontTree, FD_ERROR for DrvQueryFontData and 0 for DrvEscape.
  switch (index) {
    case INDEX_DrvAlphaBlend:
      return !compat::DrvFnAs<INDEX_DrvAlphaBlend>(entry)(surface, &bitmap, nullptr, nullptr, &rect, &rect, nullptr);
    case INDEX_DrvBitBlt:
      // 0xCCCC copies the source for both halves of the raster operation, yet the source here is
      // null. That is enough because the hook is expected to stop at the PDEV, before it draws.
      return !compat::DrvFnAs<INDEX_DrvBitBlt>(entry)(surface, nullptr, nullptr, nullptr, nullptr, &rect, &point,
                                                      nullptr, nullptr, nullptr, 0xCCCC);
    case INDEX_DrvCopyBits:
      return !compat::DrvFnAs<INDEX_DrvCopyBits>(entry)(surface, &bitmap, nullptr, nullptr, &rect, &point);
    // 0x0D0D is R2_COPYPEN for the foreground and the background mix; the text and stroke calls
    // below use the same value.
    case INDEX_DrvFillPath:
      return !compat::DrvFnAs<INDEX_DrvFillPath>(entry)(surface, &path, nullptr, &brush, nullptr, 0x0D0D, 1);
    case INDEX_DrvQueryAdvanceWidths:
      return !compat::DrvFnAs<INDEX_DrvQueryAdvanceWidths>(entry)(dhpdev, &font, QAW_GETWIDTHS, &glyph, widths, 1);
    case INDEX_DrvQueryFont:
      return compat::DrvFnAs<INDEX_DrvQueryFont>(entry)(dhpdev, 0, 1, &id) == nullptr;
    case INDEX_DrvQueryFontData:
      return compat::DrvFnAs<INDEX_DrvQueryFontData>(entry)(dhpdev, &font, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0) ==
             FD_ERROR;
    case INDEX_DrvQueryFontTree:
      return compat::DrvFnAs<INDEX_DrvQueryFontTree>(entry)(dhpdev, 0, 1, QFT_GLYPHSET, &id) == nullptr;
    case INDEX_DrvRealizeBrush:
      return !compat::DrvFnAs<INDEX_DrvRealizeBrush>(entry)(&brush, surface, &bitmap, nullptr, nullptr, 0);
    case INDEX_DrvStretchBlt:
      return !compat::DrvFnAs<INDEX_DrvStretchBlt>(entry)(surface, &bitmap, nullptr, nullptr, nullptr, nullptr,
                                                          nullptr, &rect, &rect, nullptr, HALFTONE);
    case INDEX_DrvStretchBltROP:
      return !compat::DrvFnAs<INDEX_DrvStretchBltROP>(entry)(surface, &bitmap, nullptr, nullptr, nullptr, nullptr,
                                                             nullptr, &rect, &rect, nullptr, HALFTONE, &brush,
                                                             0xCCCC);
    case INDEX_DrvStrokeAndFillPath:
      return !compat::DrvFnAs<INDEX_DrvStrokeAndFillPath>(entry)(surface, &path, nullptr, nullptr, &brush, &line,
                                                                 &brush, nullptr, 0x0D0D, 1);
    case INDEX_DrvStrokePath:
      return !compat::DrvFnAs<INDEX_DrvStrokePath>(entry)(surface, &path, nullptr, nullptr, &brush, nullptr, &line,
                                                          0x0D0D);
    case INDEX_DrvTextOut:
      return !compat::DrvFnAs<INDEX_DrvTextOut>(entry)(surface, nullptr, &font, nullptr, nullptr, nullptr, &brush,
                                                       nullptr, nullptr, 0x0D0D);
    case INDEX_DrvTransparentBlt:
      return !compat::DrvFnAs<INDEX_DrvTransparentBlt>(entry)(surface, &bitmap, nullptr, nullptr, &rect, &rect, 0, 0);
    // The braces are required: without them the jump to a later case label would cross the
    // initialisation of name, which C++ does not allow. The name is an array and not a literal
    // because the hook takes a writable string.
    case INDEX_DrvStartDoc: {
      WCHAR name[] = u"Report";
      return !compat::DrvFnAs<INDEX_DrvStartDoc>(entry)(surface, name, 7);
    }
    case INDEX_DrvEndDoc:
      return !compat::DrvFnAs<INDEX_DrvEndDoc>(entry)(surface, 0);
    case INDEX_DrvStartPage:
      return !compat::DrvFnAs<INDEX_DrvStartPage>(entry)(surface);
    case INDEX_DrvSendPage:
      return !compat::DrvFnAs<INDEX_DrvSendPage>(entry)(surface);
    case INDEX_DrvEscape: {
      DWORD copies = 2;
      return compat::DrvFnAs<INDEX_DrvEscape>(entry)(surface, SETCOPYCOUNT, sizeof copies, &copies, 0, nullptr) == 0;
    }
    // A hook that is added without a call here is reported by its index. The false answer then
    // also fails the caller's expectation, so the hook cannot pass unnoticed.
    default:
      ADD_FAILURE() << "no call for hook " << index;
      return false;
  }
}

TEST_F(RenderPdevTest, WithoutDeviceDataTheDcExistsAndEveryHookRefusesIt) {
  // With the device data left out, EnablePDEV still succeeds, but the owner has a null RenderPdev.
  // The model and the DC exist, and no palette is made.
  InstallSample({.deviceData = false});
  kphost::UnidrvCoreDriver& driver = Driver(KP_RENDERHOOK_PATH);
  EnableUpToPdev(driver);
  ASSERT_FALSE(HasFatalFailure());
  render::COemPdev* owner = OemPdevOfDriver(driver);
  ASSERT_NE(owner, nullptr) << "the DC is there";
  EXPECT_EQ(owner->RenderPdev, nullptr);
  EXPECT_NE(owner->Model, nullptr);
  EXPECT_EQ(sys_->graphicsEngine().LivePalettes(), 0u);
  // The loop below proves something only for hooks that are in the table, so the table must be
  // complete first.
  ASSERT_EQ(driver.hooks().size(), render::kRenderHookCount);
  for (const auto& [index, entry] : driver.hooks()) {
    // DrvGetGlyphMode answers without looking at the PDEV.
    if (index == INDEX_DrvGetGlyphMode) continue;
    SCOPED_TRACE(kphost::DrvFunctionName(index));
    // Cleared for each hook; otherwise the error code left by the hook before would satisfy the
    // check after the call.
    SetLastError(0);
    EXPECT_TRUE(HookFails(index, entry, driver.surface()));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  driver.Teardown();
  EXPECT_EQ(driver.canUnload(), S_OK);
}

TEST_F(RenderPdevTest, ADamagedMarkerIsRefusedByPageStartAndEnd) {
  InstallSample();
  TestPdev& pdev = EnableTestPdev();
  RenderPdev* p = pdev.pdev();
  ASSERT_NE(p, nullptr);
  // Pointers to members let one loop body damage either marker. Each round damages just one of
  // them, so a check that looked at only one end of the record would fail in the other round.
  const struct {
    const char* what;
    DWORD RenderPdev::*marker;
  } kMarkers[] = {{"trailing marker", &RenderPdev::TrailMarker}, {"leading marker", &RenderPdev::LeadMarker}};
  for (const auto& c : kMarkers) {
    SCOPED_TRACE(c.what);
    // Differs from the real marker only in the lowest byte, 0x45 in place of 0x44, so a comparison
    // of part of the value may not be enough to notice it.
    p->*c.marker = 0x5A514C45;
    const DWORD flags = p->PdevFlags;
    SetLastError(0);
    EXPECT_FALSE(render::DrvStartPage(&pdev.surface));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(0);
    EXPECT_FALSE(render::DrvSendPage(&pdev.surface));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The refusal must come before any change of state: neither the page start nor the page end
    // may have touched the page flags.
    EXPECT_EQ(p->PdevFlags, flags);
    p->*c.marker = render::kRenderPdevMarker;
  }
  // With both markers restored the same call succeeds, so the marker alone was the reason for the
  // refusals above.
  EXPECT_TRUE(render::DrvStartPage(&pdev.surface));
}

TEST_F(RenderPdevTest, ASecondPageStartWithoutPageEndChangesNothing) {
  InstallSample();
  TestPdev& pdev = EnableTestPdev();
  RenderPdev* p = pdev.pdev();
  ASSERT_NE(p, nullptr);
  // The cached path comes from the PDEV's own heap because page start returns it to that heap. A
  // block from elsewhere would not do here.
  p->ClipState = {7, RECTL{1, 2, 3, 4}, HeapAlloc(p->Heap, 0, 32), 32, 1};
  p->PdevFlags |= render::kPdevPageMarkerA;
  ASSERT_TRUE(render::DrvStartPage(&pdev.surface));
  EXPECT_EQ(p->ClipState.state, render::kClipStateReset);
  EXPECT_EQ(p->ClipState.cachedRect.right, 0);
  EXPECT_EQ(p->ClipState.cachedPath, nullptr) << "freed from the PDEV heap";
  EXPECT_EQ(p->ClipState.cachedPathSize, 0u);
  // The first page start sets the open and the pending bit and drops marker A. No job output has
  // started in this test, which is why a page is pending.
  EXPECT_EQ(p->PdevFlags & (render::kPdevPageOpen | render::kPdevPageMarkerA | render::kPdevPagePending),
            render::kPdevPageOpen | render::kPdevPagePending);

  // Drawing since: the clip and the font list as a page leaves them.
  void* path = HeapAlloc(p->Heap, 0, 32);
  p->ClipState = {1, RECTL{5, 6, 7, 8}, path, 32, 1};
  auto* font = static_cast<render::DownloadedFont*>(GlobalAlloc(GPTR, sizeof(render::DownloadedFont)));
  // The two amounts, 500 and 7999500, add up to 8000000, in the way the amounts in StartJob add up
  // to the font budget.
  p->FontDownload = {1, 500, font, 7999500};
  const DWORD flags = p->PdevFlags;
  // The page is still open, so the call answers success and skips the reset seen above. A second
  // reset would free the cached path and lose the clip in the middle of a page.
  EXPECT_TRUE(render::DrvStartPage(&pdev.surface));
  EXPECT_EQ(p->PdevFlags, flags);
  EXPECT_EQ(p->ClipState.state, 1);
  EXPECT_EQ(p->ClipState.cachedRect.bottom, 8);
  EXPECT_EQ(p->ClipState.cachedPath, path);
  EXPECT_EQ(p->FontDownload.head, font);
  EXPECT_EQ(p->FontDownload.count, 1);
}

TEST_F(RenderPdevTest, PageStartOfAFailedDocumentIsRefused) {
  InstallSample();
  TestPdev& pdev = EnableTestPdev();
  RenderPdev* p = pdev.pdev();
  ASSERT_NE(p, nullptr);
  // Stands for a document whose start failed. The page must not be marked open either, not just be
  // refused.
  p->PdevFlags |= render::kPdevStartFailed;
  EXPECT_FALSE(render::DrvStartPage(&pdev.surface));
  EXPECT_EQ(p->PdevFlags & render::kPdevPageOpen, 0u);
}

TEST_F(RenderPdevTest, PageStartOfACarriedOverJobClearsItsMarks) {
  InstallSample();
  TestPdev& pdev = EnableTestPdev();
  RenderPdev* p = pdev.pdev();
  ASSERT_NE(p, nullptr);
  // Sets kJobOutputStarted, which decides the pending bit checked below: with output under way
  // page start leaves it clear, without it the bit is set.
  StartJob(p);
  p->PdevFlags |= render::kPdevCarriedOver | render::kPdevPageMarkerB;
  ASSERT_TRUE(render::DrvStartPage(&pdev.surface));
  EXPECT_EQ(p->PdevFlags & (render::kPdevCarriedOver | render::kPdevPageMarkerB | render::kPdevPagePending), 0u)
      << "the job's output has started: no page is pending";
  EXPECT_EQ(p->FontDownload.count, 1) << "the job's fonts stay downloaded";
}

TEST_F(RenderPdevTest, PageEndCountsThePageOfAJobAndFailsWithoutOne) {
  InstallSample();
  TestPdev& pdev = EnableTestPdev();
  RenderPdev* p = pdev.pdev();
  ASSERT_NE(p, nullptr);
  // No document: no job output record.
  ASSERT_TRUE(render::DrvStartPage(&pdev.surface));
  // The page end fails without a job output, but it still closes the page. If the open bit stayed,
  // the next page start would be taken for a repeated one and change nothing.
  EXPECT_FALSE(render::DrvSendPage(&pdev.surface));
  EXPECT_EQ(p->PdevFlags & render::kPdevPageOpen, 0u);

  // A page drawn on: its logical and physical page are open.
  constexpr DWORD kPageOpen = render::kJobPhysicalPageOpen | render::kJobLogicalPageOpen;
  const JobResources r = StartJob(p);
  ASSERT_TRUE(render::DrvStartPage(&pdev.surface));
  // No drawing call runs in this test, so the bits that drawing would leave are set by hand. They
  // are set again for the second page too.
  p->JobPage.jobState |= kPageOpen;
  EXPECT_TRUE(render::DrvSendPage(&pdev.surface));
  EXPECT_EQ(p->JobPage.logicalPageCount, 1);
  EXPECT_EQ(p->FontDownload.count, 0) << "the page's fonts are removed";
  EXPECT_EQ(p->PdevFlags & render::kPdevPageOpen, 0u);

  // Plain pages: the whole job is stored and the page layout restored.
  p->JobPage.layoutSaveMode = 1;
  ASSERT_TRUE(render::DrvStartPage(&pdev.surface));
  p->JobPage.jobState |= kPageOpen;
  EXPECT_TRUE(render::DrvSendPage(&pdev.surface));
  EXPECT_EQ(p->JobSettings.storeWholeJob, 1);
  EXPECT_EQ(p->JobPage.logicalPageCount, 1) << "a plain page is not counted";

  // An aborted job ends its pages as failures.
  p->JobPage.jobState |= render::kJobAborted;
  // An aborted job can still open a page; the failure is reported at its end, and that page is not
  // counted.
  ASSERT_TRUE(render::DrvStartPage(&pdev.surface));
  EXPECT_FALSE(render::DrvSendPage(&pdev.surface));
  EXPECT_EQ(p->JobPage.logicalPageCount, 1);
  // The page end leaves the job's resources in place, even after a failure. They last until the
  // document ends or the PDEV is disabled.
  EXPECT_EQ(p->JobResources.PageTransforms, r.transforms);
}

TEST_F(RenderPdevTest, EndDocReleasesTheJobOutput) {
  InstallSample();
  TestPdev& pdev = EnableTestPdev();
  RenderPdev* p = pdev.pdev();
  ASSERT_NE(p, nullptr);
  StartJob(p);
  // Made with new and not deleted here: DrvEndDoc takes the object over, and the owner's pointer
  // must be null afterwards.
  pdev.owner()->JobDataReceiver = new render::CJobDataReceiver();
  // The second argument of 0 means a normal end, without the abort flag.
  EXPECT_TRUE(render::DrvEndDoc(&pdev.surface, 0));
  EXPECT_EQ(p->Output, nullptr);
  EXPECT_EQ(p->JobResources.PageTransforms, nullptr);
  EXPECT_EQ(p->JobResources.Images, nullptr);
  EXPECT_EQ(p->JobResources.Color, nullptr);
  EXPECT_EQ(p->JobResources.JobInfoComment, nullptr);
  EXPECT_EQ(p->FontDownload.head, nullptr);
  EXPECT_EQ(p->JobPage.jobState, 0u);
  EXPECT_EQ(p->PdevFlags & render::kPdevDocumentStarted, 0u);
  EXPECT_EQ(pdev.owner()->JobDataReceiver, nullptr);
}

TEST_F(RenderPdevTest, StartDocPreparesTheJobAndWritesNothing) {
  InstallSample();
  TestPdev& pdev = EnableTestPdev();
  WCHAR name[] = u"Report";
  SetLastError(0);
  EXPECT_TRUE(render::DrvStartDoc(&pdev.surface, name, 4));
  EXPECT_EQ(GetLastError(), 0u);
  RenderPdev* p = pdev.pdev();
  // Compared as a whole, not by mask: the job is open, and kJobOutputStarted must not be set
  // although the output record already exists.
  EXPECT_EQ(p->JobPage.jobState, render::kJobOpen);
  EXPECT_EQ(p->JobId, 4u);
  ASSERT_NE(p->Output, nullptr);
  EXPECT_EQ(p->Output->fill, 0u) << "nothing is written before the first drawing call";
  EXPECT_EQ(std::u16string(p->DocumentName), u"Report");
}

// --- ResetPDEV --------------------------------------------------------------

TEST_F(RenderPdevTest, ResetPdevInMidJobMovesTheJobAndLeavesTheOldPdevWithout) {
  InstallSample();
  TestPdev& oldPdev = EnableTestPdev();
  // Two PDEVs are alive at once, as during a reset of a DC. The reference to the first must stay
  // valid after the second is enabled.
  TestPdev& newPdev = EnableTestPdev();
  RenderPdev* before = oldPdev.pdev();
  RenderPdev* after = newPdev.pdev();
  ASSERT_NE(before, nullptr);
  ASSERT_NE(after, nullptr);
  const JobResources r = StartJob(before);
  // Values that a fresh PDEV does not have, so that finding them in the new PDEV shows they were
  // carried and not set up anew.
  before->JobId = 17;
  before->PdevFlags |= render::kPdevPagePending;
  before->JobSettings.storeWholeJob = 1;
  // Kept aside because the hand-over sets the old PDEV's field to null.
  render::DeviceDataPaperRecord* media = before->MediaPaper.paperRecord;
  std::strcpy(reinterpret_cast<char*>(before->JobDevmode.bytes), "snapshot");

  // The old PDEV is the first argument and the new one the second. The move goes one way, so
  // exchanging them would move the empty side.
  ASSERT_EQ(Plugin()->ResetPDEV(&oldPdev.devobj, &newPdev.devobj), S_OK);
  EXPECT_EQ(after->Output, r.output);
  EXPECT_EQ(after->JobResources.PageTransforms, r.transforms);
  EXPECT_EQ(r.transforms->owner, after) << "the record points at its new PDEV";
  EXPECT_EQ(after->JobResources.Images, r.images);
  EXPECT_EQ(after->JobResources.Color, r.color);
  EXPECT_EQ(after->JobResources.JobInfoComment, r.comment);
  EXPECT_EQ(after->FontDownload.head, r.font);
  EXPECT_EQ(after->FontDownload.count, 1);
  EXPECT_EQ(after->JobId, 17u);
  EXPECT_EQ(after->JobSettings.storeWholeJob, 1);
  EXPECT_EQ(after->MediaPaper.paperRecord, media) << "the media paper of the running job";
  // The record's reader must be one of the new PDEV's two files. If it is DddFile the expression
  // compares the reader with itself and passes; otherwise it must equal CddFile. A reader still
  // belonging to the old PDEV would be left hanging once that PDEV is gone.
  EXPECT_EQ(media->reader, after->DddFile == media->reader ? after->DddFile : after->CddFile);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(after->JobDevmode.bytes)), "snapshot");
  EXPECT_EQ(after->PdevFlags & (render::kPdevCarriedOver | render::kPdevDocumentStarted | render::kPdevPagePending),
            render::kPdevCarriedOver | render::kPdevDocumentStarted | render::kPdevPagePending);
  // The state bits of the running job are kept, and the bit for a pending layout reset is added
  // for the new PDEV.
  EXPECT_EQ(after->JobPage.jobState,
            render::kJobOpen | render::kJobOutputStarted | render::kJobLayoutResetPending);

  EXPECT_EQ(before->PdevFlags & render::kPdevSuperseded, render::kPdevSuperseded);
  // What has moved must be null here, since the old PDEV is disabled next and would otherwise free
  // the blocks that the new one now holds.
  EXPECT_EQ(before->Output, nullptr);
  EXPECT_EQ(before->JobResources.PageTransforms, nullptr);
  EXPECT_EQ(before->JobResources.Images, nullptr);
  EXPECT_EQ(before->FontDownload.head, nullptr);
  EXPECT_EQ(before->MediaPaper.paperRecord, nullptr);

  // The old PDEV goes and leaves the job alone; the new one frees it.
  EXPECT_EQ(DisableTestPdev(oldPdev), S_OK);
  TouchResources(r);
  // The media paper moved with its name, so the text must outlive the old PDEV as well.
  EXPECT_NE(media->name.text, nullptr);
  EXPECT_EQ(DisableTestPdev(newPdev), S_OK);
}

TEST_F(RenderPdevTest, ResetPdevOfAnAbortedJobFailsAndLeavesNothingTwice) {
  InstallSample();
  const struct {
    const char* what;
    DWORD oldState;
    DWORD newState;  // written into the old PDEV too: the new one copies it
  } kCases[] = {
      {"the job was aborted", render::kJobAborted, 0},
      {"a logical page is open", render::kJobOpen | render::kJobOutputStarted | render::kJobLogicalPageOpen, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TestPdev& oldPdev = EnableTestPdev();
    TestPdev& newPdev = EnableTestPdev();
    const JobResources r = StartJob(oldPdev.pdev());
    // Replaces the state set by StartJob; the document flag stays, so the hand-over still takes
    // place.
    oldPdev.pdev()->JobPage.jobState = c.oldState;
    EXPECT_EQ(Plugin()->ResetPDEV(&oldPdev.devobj, &newPdev.devobj), E_FAIL);
    // The call fails, yet the resources have moved and are not moved back. Each block must have
    // exactly one holder even then, which the two DisablePDEV calls below put to the test.
    EXPECT_EQ(newPdev.pdev()->JobResources.Images, r.images);
    EXPECT_EQ(DisableTestPdev(oldPdev), S_OK);
    TouchResources(r);
    EXPECT_EQ(DisableTestPdev(newPdev), S_OK);
  }
}

TEST_F(RenderPdevTest, ResetPdevBeforeAnyDocumentCarriesOnlyTheDevmodeText) {
  InstallSample();
  TestPdev& oldPdev = EnableTestPdev();
  TestPdev& newPdev = EnableTestPdev();
  RenderPdev* before = oldPdev.pdev();
  RenderPdev* after = newPdev.pdev();
  // A job number alone does not make a job: the document flag is not set and no UI plug-in is
  // noted, so ResetPDEV succeeds without moving anything.
  before->JobId = 9;
  auto* images = NewResource<render::ImageStore>();
  before->JobResources.Images = images;
  ASSERT_EQ(Plugin()->ResetPDEV(&oldPdev.devobj, &newPdev.devobj), S_OK);
  EXPECT_EQ(after->JobId, 0u);
  EXPECT_EQ(after->JobResources.Images, nullptr);
  EXPECT_EQ(after->PdevFlags & render::kPdevCarriedOver, 0u);
  EXPECT_EQ(before->PdevFlags & render::kPdevSuperseded, 0u) << "the old PDEV keeps what it has";
  EXPECT_EQ(before->JobResources.Images, images);
  // The old PDEV still owns its resource: its DisablePDEV frees it.
  EXPECT_EQ(DisableTestPdev(oldPdev), S_OK);
}

TEST_F(RenderPdevTest, ResetPdevOfTheUiPluginsJobMovesItBeforeTheDocumentStarts) {
  InstallSample();
  TestPdev& oldPdev = EnableTestPdev();
  TestPdev& newPdev = EnableTestPdev();
  RenderPdev* before = oldPdev.pdev();
  RenderPdev* after = newPdev.pdev();
  const JobResources r = StartJob(before);
  // Takes back the flag that StartJob set, which leaves UiPluginPresent as the reason for the
  // move. The test before this one, with neither of the two, moves nothing.
  before->PdevFlags &= ~render::kPdevDocumentStarted;
  before->JobControl.UiPluginPresent = 1;
  ASSERT_EQ(Plugin()->ResetPDEV(&oldPdev.devobj, &newPdev.devobj), S_OK);
  EXPECT_EQ(after->JobResources.PageTransforms, r.transforms);
  EXPECT_EQ(r.transforms->owner, after);
  EXPECT_EQ(after->JobControl.UiPluginPresent, 1);
  // The fonts go with a started document only.
  EXPECT_EQ(after->FontDownload.head, nullptr);
  EXPECT_EQ(before->FontDownload.head, r.font);
  EXPECT_EQ(DisableTestPdev(oldPdev), S_OK);
  // The font stayed with the old PDEV and was freed with it, so it is left out here; writing to it
  // would be a use after free.
  TouchResources(JobResources{r.output, r.transforms, r.images, r.color, r.comment, nullptr});
  EXPECT_EQ(DisableTestPdev(newPdev), S_OK);
}

TEST_F(RenderPdevTest, ResetPdevReadsTheDevmodeTextOnlyInsideItsBlock) {
  InstallSample();
  const struct {
    const char* what;
    std::string text;  // at byte 693; "" fills the block to its end without a NUL
    std::string carried;
  } kCases[] = {
      {"a text", "Quarterly report", "Quarterly report"},
      {"an empty text", std::string(), std::string()},
      {"the block filled to its end", std::string(render::kDevmodeBlockSize - render::kDevmodeBlockTextOffset, 'x'),
       std::string()},
      {"a text ending at the last byte",
       std::string(render::kDevmodeBlockSize - render::kDevmodeBlockTextOffset - 1, 'y'),
       std::string(render::kDevmodeBlockSize - render::kDevmodeBlockTextOffset - 1, 'y')},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TestPdev& oldPdev = EnableTestPdev();
    TestPdev& newPdev = EnableTestPdev();
    BYTE* from = oldPdev.pdev()->Devmode.bytes;
    // Filled with a byte that is not zero, so no stray NUL can end the text earlier than the case
    // intends.
    std::memset(from, 'z', render::kDevmodeBlockSize);
    std::memcpy(from + render::kDevmodeBlockTextOffset, c.text.data(), c.text.size());
    // The NUL is written only if it still fits. "Quarterly report" has 16 characters, so its NUL
    // is at byte 693 + 16 = 709. A text one byte shorter than the space gets its NUL in the last
    // byte of the block, and one that fills the space gets none and must not be carried.
    if (render::kDevmodeBlockTextOffset + c.text.size() < render::kDevmodeBlockSize) {
      from[render::kDevmodeBlockTextOffset + c.text.size()] = 0;
    }
    BYTE* to = newPdev.pdev()->Devmode.bytes;
    std::memset(to, 'q', render::kDevmodeBlockSize);
    ASSERT_EQ(Plugin()->ResetPDEV(&oldPdev.devobj, &newPdev.devobj), S_OK);
    // The length is taken within the block: if nothing were carried, the target would hold only q
    // bytes, and a search for the NUL without a limit would run past its end.
    const std::string carried(reinterpret_cast<const char*>(to + render::kDevmodeBlockTextOffset),
                              render::BoundedTextLength(to, render::kDevmodeBlockSize,
                                                        render::kDevmodeBlockTextOffset));
    EXPECT_EQ(carried, c.carried);
    EXPECT_EQ(to[0], 'q') << "only the text is carried";
    EXPECT_EQ(DisableTestPdev(oldPdev), S_OK);
    EXPECT_EQ(DisableTestPdev(newPdev), S_OK);
  }
}

TEST_F(RenderPdevTest, ResetPdevWithoutEitherPdevDoesNothing) {
  InstallSample();
  TestPdev& pdev = EnableTestPdev();
  // A copy of the DEVOBJ with the PDEV pointer cleared. The original stays whole and serves as the
  // other side of the call.
  DEVOBJ bare = pdev.devobj;
  bare.pdevOEM = nullptr;
  EXPECT_EQ(Plugin()->ResetPDEV(&bare, &pdev.devobj), S_OK);
  EXPECT_EQ(Plugin()->ResetPDEV(&pdev.devobj, nullptr), S_OK);
  EXPECT_EQ(pdev.pdev()->PdevFlags & (render::kPdevSuperseded | render::kPdevCarriedOver), 0u);
  // A PDEV cannot take over its own job; nothing of it is given away.
  const JobResources r = StartJob(pdev.pdev());
  SetLastError(0);
  // With the same PDEV on both sides, clearing the old side would also clear what the new side had
  // just received, and the job would be lost.
  EXPECT_EQ(Plugin()->ResetPDEV(&pdev.devobj, &pdev.devobj), E_FAIL);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(pdev.pdev()->JobResources.Images, r.images);
  TouchResources(r);
  // A damaged PDEV is refused.
  TestPdev& other = EnableTestPdev();
  // Only the trailing marker is damaged, and on the new side, so the check has to cover the
  // receiving PDEV too.
  other.pdev()->TrailMarker = 0;
  SetLastError(0);
  EXPECT_EQ(Plugin()->ResetPDEV(&pdev.devobj, &other.devobj), E_FAIL);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Put back so that the record is whole again when the PDEV is released.
  other.pdev()->TrailMarker = render::kRenderPdevMarker;
}

// --- The job data and the private section ------------------------------------

constexpr char kOutputColorFeatures[] = R"(*Feature: OutputColor
{
    *OEMDataType: OEMDM_MUST
    *DataType: BYTE
    *InputType: PickOne
    *DMOrder: 41
    *DefaultOption: Color
    *Option: Color
    {
        *Value: 0
    }
    *Option: Gray
    {
        *Value: 1
    }
}
*Feature: ApplicationSpecifyDmColor
{
    *OEMDataType: OEMDM_MUST
    *DataType: BYTE
    *InputType: PickOne
    *DMOrder: 42
    *DefaultOption: On
    *Option: Off
    {
        *Value: 0
    }
    *Option: On
    {
        *Value: 1
    }
}
)";

TEST_F(RenderPdevTest, ResetPdevHandsTheJobDataToTheNewObject) {
  InstallSample({kOutputColorFeatures});
  TestPdev& oldPdev = EnableTestPdev();
  TestPdev& newPdev = EnableTestPdev();
  render::COemPdev* before = oldPdev.owner();
  render::COemPdev* after = newPdev.owner();
  // The application chooses the colour: the option the model took from its
  // DEVMODE is kept. The job data's pairs choose the other one.
  const std::string application = after->ApplicationColor;
  ASSERT_FALSE(application.empty());
  const std::string other = application == "Gray" ? "Color" : "Gray";
  // Each entry is a name and a value, both ended by a NUL. With Gray this is 11 + 1 + 4 + 1 = 17
  // bytes. The NULs are added as one-character strings, because a literal holding only a NUL would
  // be appended as empty.
  const std::string pairs = "OutputColor" + std::string(1, '\0') + other + std::string(1, '\0');
  auto* receiver = new render::CJobDataReceiver();
  ASSERT_TRUE(Kppf::CJobInfoTable::ReplaceBlob(receiver->WorkBuffer(2), pairs.size(), pairs.data()));
  // The owner now holds the receiver. The local pointer is used further down only to recognise the
  // object and to mark the page start.
  before->JobDataReceiver = receiver;
  before->JobDataState = 2;
  before->DocEventJob = 1;

  ASSERT_EQ(Plugin()->ResetPDEV(&oldPdev.devobj, &newPdev.devobj), S_OK);
  EXPECT_EQ(after->JobDataReceiver, receiver);
  EXPECT_EQ(before->JobDataReceiver, nullptr);
  EXPECT_EQ(after->JobDataState, 2);
  EXPECT_EQ(after->DocEventJob, 1);
  // No page has started yet: the application's colour is put back over the
  // pairs.
  std::string color;
  ASSERT_EQ(after->Model->GetCurrentOption("OutputColor", color), S_OK);
  EXPECT_EQ(color, application);

  // Once a page has started, the pairs stand.
  TestPdev& third = EnableTestPdev();
  receiver->SetPageStarted();
  // The former new PDEV is the old side now, since it holds the receiver after the first reset.
  ASSERT_EQ(Plugin()->ResetPDEV(&newPdev.devobj, &third.devobj), S_OK);
  ASSERT_EQ(third.owner()->Model->GetCurrentOption("OutputColor", color), S_OK);
  EXPECT_EQ(color, other);
}

TEST_F(RenderPdevTest, PrivateSectionIsCopiedOnlyAsFarAsItsDevmodeGoes) {
  InstallSample({kOutputColorFeatures});
  render::COemPdev owner;
  owner.Printer = printer_;
  const DWORD size = Kppf::CDevmodeHandler(printer_, Kppf::kPluginKindRender).GetPrivateDevmodeSize();
  // The section must be longer than its header; otherwise there would be no plug-in data whose
  // copying could be checked.
  ASSERT_GT(size, Kppf::kPluginDevmodeHeaderSize);
  std::vector<BYTE> section(size, 0x77);
  // A null section is refused whatever size goes with it.
  EXPECT_FALSE(owner.StorePrivateDevmode(nullptr, size));
  // Only 10 bytes are said to be readable. The copy still has the full size of the section, with
  // those 10 bytes in front and zeros behind them, so nothing is read past the end of the source.
  ASSERT_TRUE(owner.StorePrivateDevmode(section.data(), 10));
  ASSERT_EQ(owner.PrivateDevmodeSize, size);
  EXPECT_EQ(std::vector<BYTE>(owner.PrivateDevmode, owner.PrivateDevmode + 10), std::vector<BYTE>(10, 0x77));
  EXPECT_EQ(std::vector<BYTE>(owner.PrivateDevmode + 10, owner.PrivateDevmode + size),
            std::vector<BYTE>(size - 10, 0));
  // A second call replaces the first copy; no zero of the short one may remain.
  ASSERT_TRUE(owner.StorePrivateDevmode(section.data(), size));
  EXPECT_EQ(std::vector<BYTE>(owner.PrivateDevmode, owner.PrivateDevmode + size), section);
}

TEST_F(RenderPdevTest, ValidatedSectionsReplaceTheCopyOnlyWhenBothAreOfThisRelease) {
  InstallSample({kOutputColorFeatures});
  const DWORD size = Kppf::CDevmodeHandler(printer_, Kppf::kPluginKindRender).GetPrivateDevmodeSize();
  // The fill comes first and the header is written over it. In the other order the fill would
  // destroy the header, and no section would be valid.
  auto Section = [&](BYTE fill) {
    std::vector<BYTE> s(size, fill);
    Kppf::WriteNewPluginHeader(reinterpret_cast<Kppf::PluginDevmodeHeader*>(s.data()), size);
    return s;
  };
  const struct {
    const char* what;
    size_t field;  // byte offset changed in the incoming section; 0: none
    DWORD value;
    DWORD available;
    bool valid;
  } kCases[] = {
      {"this release", 0, 0, size, true},
      {"another signature", 4, 0x4B505047, size, false},
      {"another version", 8, 0x64040000, size, false},
      {"another size", 0, size + 1, size, false},
      {"fewer bytes than the section", 0, 0, size - 1, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    render::COemPdev owner;
    owner.Printer = printer_;
    std::vector<BYTE> own = Section(0x11);
    ASSERT_TRUE(owner.StorePrivateDevmode(own.data(), size));
    std::vector<BYTE> in = Section(0x22);
    // A value of 0 means that the section stays as built. For the other rows the four bytes at the
    // offset are replaced: 0 holds the size, 4 the signature and 8 the version. The row with fewer
    // bytes has an intact section and differs only in the length it is given with.
    if (c.value != 0) std::memcpy(in.data() + c.field, &c.value, sizeof c.value);
    EXPECT_EQ(owner.ValidatePrivateDevmode(in.data(), c.available), c.valid);
    // After a refusal the owner's copy must still be its own, byte for byte; a copy overwritten in
    // part before the check would show up here.
    EXPECT_EQ(std::vector<BYTE>(owner.PrivateDevmode, owner.PrivateDevmode + size), c.valid ? in : own);
  }
  // This owner has not stored a section, so even a valid one is refused: validation replaces a
  // copy and does not create the first.
  render::COemPdev empty;
  empty.Printer = printer_;
  std::vector<BYTE> in = Section(0x22);
  EXPECT_FALSE(empty.ValidatePrivateDevmode(in.data(), size)) << "no copy to replace";
}

// --- The print proxy ---------------------------------------------------------

constexpr char kWatermarkFeatures[] = R"(*Feature: wmName
{
    *OEMDataType: TEMPORARY
    *DataType: STR(64)
    *InputType: Text
    *DefaultOption: "Confidential"
}
*Feature: MetafileSpool
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: False
    *Option: False
    {
    }
    *Option: True
    {
    }
}
)";

struct ProxyCase {
  // Also the source of the test's name, so it must differ from case to case even after everything
  // but letters and digits has become an underscore.
  const char* what;
  const char16_t* host;
  bool watermark;
  DWORD attributes;
  // The value the MetafileSpool option must have once the PDEV is enabled.
  const char* spool;
};

// GoogleTest finds this function through the namespace of ProxyCase and prints the case by its
// text, instead of as raw bytes.
void PrintTo(const ProxyCase& c, std::ostream* os) { *os << c.what; }

class ProxyHostTest : public RenderPluginTest, public ::testing::WithParamInterface<ProxyCase> {};

TEST_P(ProxyHostTest, SpoolsToAMetafileWhenTheUiPluginDrawsOnThePages) {
  const ProxyCase& c = GetParam();
  std::string description = kWatermarkFeatures;
  // 14 is the length of the quoted default, 12 letters and two quotes. It becomes a pair of
  // quotes, so the feature still exists but its text is empty.
  if (!c.watermark) description.replace(description.find("\"Confidential\""), 14, "\"\"");
  InstallSample({description, true, c.attributes});
  // Must come before the PDEV is enabled, because the option read below is already settled by
  // then.
  sys_->setCommandLine(c.host);
  EXPECT_EQ(render::GetPrinterRawOnly(printer_), (c.attributes & PRINTER_ATTRIBUTE_RAW_ONLY) != 0);
  TestPdev& pdev = EnableTestPdev();
  ASSERT_NE(pdev.owner(), nullptr);
  std::string spool;
  ASSERT_EQ(pdev.owner()->Model->GetCurrentOption("MetafileSpool", spool), S_OK);
  EXPECT_EQ(spool, c.spool);
}

// The first two rows meet all conditions: the splwow64 host in either case, a watermark text and a
// printer that is not raw-only. Each of the other rows breaks just one of them, which is enough
// for False.
INSTANTIATE_TEST_SUITE_P(
    Hosts, ProxyHostTest,
    ::testing::Values(
        ProxyCase{"proxy, watermark", u"C:\\Windows\\splwow64.exe", true, PRINTER_ATTRIBUTE_LOCAL, "True"},
        ProxyCase{"proxy in upper case", u"C:\\WINDOWS\\SPLWOW64.EXE", true, PRINTER_ATTRIBUTE_LOCAL, "True"},
        ProxyCase{"proxy, raw-only printer", u"C:\\Windows\\splwow64.exe", true,
                  PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_RAW_ONLY, "False"},
        ProxyCase{"proxy without watermark", u"C:\\Windows\\splwow64.exe", false, PRINTER_ATTRIBUTE_LOCAL, "False"},
        ProxyCase{"another host", u"C:\\Program Files\\App\\app.exe", true, PRINTER_ATTRIBUTE_LOCAL, "False"}),
    [](const ::testing::TestParamInfo<ProxyCase>& info) {
      std::string name;
      // Test names may hold only letters, digits and underscores, so "proxy, watermark" becomes
      // proxy__watermark. The cast is needed because isalnum is undefined for a negative char.
      for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

TEST_F(RenderPdevTest, PrinterAttributesThatCannotBeReadAreNotRawOnly) {
  // Needs no installed printer. The null handle makes the query fail, and the answer is then the
  // same as for a printer without the raw-only attribute.
  EXPECT_FALSE(render::GetPrinterRawOnly(nullptr));
}

}  // namespace
