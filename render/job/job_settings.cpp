#include "render/job/job_settings.h"

#include "render/entry/ddm_settings.h"
#include "render/entry/render_pdev.h"
#include "render/job/job_controller.h"
#include "render/job/page_control.h"

namespace render {
namespace {

constexpr WORD kDdmCopies = 12;
constexpr WORD kDdmSides = 16;
constexpr WORD kDdmResolution = 20;
constexpr WORD kDdmMediaPaperCode = 262;
constexpr WORD kDdmColourMode = 270;
constexpr WORD kDdmNoJobFraming = 336;
constexpr WORD kDdmFormOverlay = 339;
constexpr WORD kDdmOverlayName = 340;
constexpr WORD kDdmColourFallback = 1289;
constexpr WORD kDdmSheetRoutingBit0 = 1293;
constexpr WORD kDdmSheetRoutingBit2 = 1294;
constexpr WORD kDdmBlankPagesSuppressed = 1334;
constexpr WORD kDdmInformOrientation = 5149;

bool HasText(RenderPdev* pdev, WORD id) {
  const auto* text = reinterpret_cast<const WCHAR*>(GetDdmValueTyped(pdev, id, 6));
  return text && text[0] != 0;
}

}  // namespace

int DeriveJobSettings(JobSettings* settings, RenderPdev* pdev, DWORD protocol) {
  if (!settings || !pdev) return -1;
  JobSettings& s = *settings;
  s.protocolVersion = protocol;
  if (protocol < 0x02000000 || protocol > 0x02010000) return -1;
  const int32_t fallback = GetDdmInt(pdev, kDdmColourFallback);
  s.ddm1289Flag = fallback != 0 ? 1 : 0;
  switch (GetDdmWord(pdev, kDdmColourMode)) {
    case 0: s.colorMode = 0; break;
    case 1: s.colorMode = 1; break;
    case 2: s.colorMode = 2; break;
    case 3: s.colorMode = fallback == 0 ? 2 : 0; break;
    default: return -1;
  }
  switch (GetDdmShort(pdev, kDdmSides)) {
    case 1: s.duplexMode = 1; break;
    case 2:
    case 3: s.duplexMode = 2; break;
    default: return -1;
  }
  // One logical page per side: the N-up grid is not placed yet.
  s.nupCount = 1;
  s.perPagePaperSize = GetDdmShort(pdev, kDdmMediaPaperCode) == kFollowPaperCode ? 1 : 0;
  s.perPagePaperSource = 1;
  s.ddm1334Flag = GetDdmInt(pdev, kDdmBlankPagesSuppressed) != 0 ? 1 : 0;
  s.kpsrBit0 = GetDdmInt(pdev, kDdmSheetRoutingBit0) == 1 ? 1 : 0;
  s.kpsrBit2 = GetDdmInt(pdev, kDdmSheetRoutingBit2) == 1 ? 1 : 0;
  s.noJobFraming = GetDdmInt(pdev, kDdmNoJobFraming) == 1 ? 1 : 0;
  s.formOverlayOn = GetDdmInt(pdev, kDdmFormOverlay) == 1 && HasText(pdev, kDdmOverlayName) ? 1 : 0;
  s.copies = static_cast<WORD>(QueryDdmValue(pdev, kDdmCopies, 2, 2));
  s.ddm5149On = QueryDdmValue(pdev, kDdmInformOrientation, 8, 1) == 1 && !s.noJobFraming ? 1 : 0;
  s.trayPaperOn = 1;
  s.jobInfoCommentOn = 1;
  return 0;
}

int PrepareJobOutput(RenderPdev* pdev) {
  if (!pdev) return -1;
  int result = 0;
  const DWORD protocol = GetProtocolVersion(pdev);
  result |= DeriveJobSettings(&pdev->JobSettings, pdev, protocol);
  if (pdev->JobResources.EscapeBlobs.storeWholeJob.data) pdev->JobSettings.storeWholeJob = 1;
  PageLayoutState& layout = pdev->PageLayout;
  const int16_t resolution = GetDdmShort(pdev, kDdmResolution);
  layout.resolutionX = layout.resolutionY = resolution > 0 ? resolution : 600;
  layout.nupCount = layout.nupColumns = layout.nupRows = 1;
  layout.posterColumns = layout.posterRows = 1;
  layout.zoomPercent = 100;
  layout.scaleX = layout.scaleY = 10000;
  result |= ReadFormPaper(pdev, &layout.formPaper, &layout.landscape, &pdev->JobPage.customPaperPage);
  result |= ReadMediaPaper(pdev, &layout.mediaPaper);
  result |= ChoosePaperSource(pdev, &layout.paperSource);
  JobPageFlags& job = pdev->JobPage;
  job.sheetIndex = 0;
  job.physicalPageIndex = job.logicalPageCount = job.slotIndex = job.sideIndex = 0;
  job.storedFirstPage = job.storedPageCount = 0;
  job.pageNumber = 1;
  job.watermarkOverlay = job.overlayClipActive = job.headerFooterOverlay = 0;
  job.trayPaperFound = 0;
  job.trayPaperValue = 0;
  job.sheetDuplexCode = 0;
  job.borderDrawing = 0;
  job.logicalCountValid = 1;
  ComputeDirectionCode(pdev);
  return result;
}

int ComputeDirectionCode(RenderPdev* pdev) {
  if (!pdev) return 0;
  const int32_t landscape = pdev->PageLayout.landscape;
  pdev->JobPage.directionCode = landscape == 0 ? 1 : landscape == 1 ? 3 : 0;
  return 0;
}

int PreparePhysicalPageState(RenderPdev* pdev) {
  if (!pdev) return -1;
  pdev->JobPage.pageValue = pdev->JobSettings.colorMode;
  ResetPageGraphics(pdev, false);
  ComputeDirectionCode(pdev);
  return 0;
}

}  // namespace render
