/*
 * Turns the current print settings into the small numbers the finishing preview draws from. The
 * main function wraps the data manager in a reader that answers yes or no about one option at a
 * time; most fields come from a chain of such questions, whose last value also covers options the
 * chain does not list. The staple, punch and fold marks and the sheet's orientation come from the
 * device model manager instead, which may be null. Nothing is kept between calls, so the same
 * settings can be computed again at any time and the records compared.
 */
#include "ui/paper/finishing_state.h"

#include "framework/model/finishing_marks.h"
#include "framework/platform/data_mgr.h"
#include "ui/tabs/job_type_inputs.h"

namespace sheetui {

namespace {

// The header/footer items, tested in this order.
constexpr const char* kHeaderFooterItems[] = {"HFUserNameToPrint", "HFUserIDToPrint",     "HFDocNameToPrint",
                                              "HFPageNumberToPrint", "HFDateToPrint", "HFTimeToPrint"};

// Ties the data manager to the option test so that the long chains below name just feature and
// option. It holds a plain pointer and owns nothing, so it must not outlive the call it is made
// in.
class Reader {
 public:
  explicit Reader(Kppf::IDataMgr* dataMgr) : m_dataMgr(dataMgr) {}
  bool Is(const char* feature, const char* option) const { return IsCurrentOption(m_dataMgr, feature, option); }

 private:
  Kppf::IDataMgr* m_dataMgr;
};

}  // namespace

bool IsMonochromeOutput(Kppf::IDataMgr* dataMgr) {
  const Reader r(dataMgr);
  // "Mono" decides alone, whatever "OutputColor" says, while "Gray" counts just together with
  // "Color" mode.
  return (r.Is("OutputColor", "Gray") && r.Is("ColorMode", "Color")) || r.Is("ColorMode", "Mono");
}

bool ComputeFinishingPreviewState(Kppf::IDataMgr* dataMgr, const std::string& pdlKind, FinishingPreviewState* state) {
  // Tested before the reset below, so a refused call leaves the caller's record as it was.
  if (!state || !dataMgr) return false;
  *state = FinishingPreviewState{};
  FinishingPreviewState& s = *state;
  const Reader r(dataMgr);
  Kppf::IDeviceModelMgr* manager = dataMgr->GetDeviceModelMgr();

  s.nupOrientation = r.Is("NupOrientation", "Auto") ? 0 : r.Is("NupOrientation", "Portrait") ? 1 : 2;
  s.orientation = r.Is("Orientation", "Portrait") ? 1 : 2;
  // The && binds tighter than the ?:, so a null manager skips the call and gives 2.
  s.sheetOrientation = manager && Kppf::GetSheetOrientation(*manager) == "Portrait" ? 1 : 2;
  s.collate = r.Is("Collate", "On") ? 1 : 0;
  s.duplex = r.Is("Duplex", "None") ? 1 : r.Is("Duplex", "DuplexLongEdge") ? 2 : 3;
  s.monochrome = IsMonochromeOutput(dataMgr) ? 1 : 0;
  s.ohpInsert = r.Is("OHPInsertEnabled", "Off") ? 0 : 1;

  const bool twoUp = r.Is("MultipleUp", "2Up");
  // An option outside this list, such as "3Up", ends at 32.
  s.pagesPerSheet = r.Is("MultipleUp", "None") ? 1
                    : twoUp                    ? 2
                    : r.Is("MultipleUp", "4Up")  ? 4
                    : r.Is("MultipleUp", "8Up")  ? 8
                    : r.Is("MultipleUp", "9Up")  ? 9
                    : r.Is("MultipleUp", "16Up") ? 16
                                                 : 32;
  if (twoUp) {
    // "Regular_Vert" has no value of its own here: with "2Up" it gives 0, with "4Up" the other
    // chain gives 4.
    s.imageOrder = r.Is("ImageOrder", "Regular_Horz") ? 1 : r.Is("ImageOrder", "Converse_Horz") ? 2 : 0;
  } else {
    // Also taken for "None", so a single page per sheet still gets 3 to 6.
    s.imageOrder = r.Is("ImageOrder", "Regular_Horz")    ? 3
                   : r.Is("ImageOrder", "Regular_Vert")  ? 4
                   : r.Is("ImageOrder", "Converse_Horz") ? 5
                                                         : 6;
  }
  s.drawOutlines = r.Is("DrawOutlines", "On") ? 1 : 0;
  s.pageLayout = r.Is("PageLayout", "None") ? 0 : r.Is("PageLayout", "Poster") ? 1 : 2;
  // The first figure goes to the high byte and the second to the low one: "1x3" is 0x0103. An
  // unlisted grid such as "5x5" becomes 0x0404.
  s.posterGrid = r.Is("PosterMode", "1x2")   ? 0x0102
                 : r.Is("PosterMode", "1x3") ? 0x0103
                 : r.Is("PosterMode", "1x4") ? 0x0104
                 : r.Is("PosterMode", "2x2") ? 0x0202
                 : r.Is("PosterMode", "3x3") ? 0x0303
                                             : 0x0404;
  s.posterCropMarks = r.Is("PosterCropMarks", "Off") ? 0 : 1;
  std::u16string watermark;
  // A failed read counts as no watermark, the same as an empty name.
  s.watermark = SUCCEEDED(dataMgr->GetCurrentOptionW("wmName", watermark)) && !watermark.empty() ? 1 : 0;
  s.stapleMark = manager ? static_cast<int16_t>(Kppf::GetStapleMarkType(*manager)) : 0;
  s.punchMark = manager ? static_cast<int16_t>(Kppf::GetPunchMarkType(*manager)) : 0;
  s.bindEdge = r.Is("BindEdge", "LeftTop") ? 0 : 1;
  s.divide = r.Is("Divide", "NoSubsets") ? 0 : r.Is("Divide", "AutoSubsets") ? 1 : 2;
  s.imageRotation = r.Is("ImageRotation", "Off")         ? 0
                    : r.Is("ImageRotation", "Landscape") ? 1
                    : r.Is("ImageRotation", "Portrait")  ? 2
                                                         : 3;
  s.ohpInsertPrint = r.Is("OHPInsertPrint", "Blank") ? 0 : 1;
  // These are codes, not hole counts: "3Hole" is 2 and "4Hole" is 1.
  s.punchHoles = r.Is("PunchHoleInMenu", "3Hole") ? 2 : r.Is("PunchHoleInMenu", "4Hole") ? 1 : 0;
  s.bookletFold = r.Is("BookletFinishing", "FoldAndStaple") ? 1 : 0;
  // Here 0 is the fall-back for unlisted options and "None" is 2, so a zero does not mean that the
  // banner is off.
  s.bannerSheet = r.Is("BannerSheet", "None") ? 2 : r.Is("BannerSheet", "StartPage") ? 1 : 0;
  s.frontCover = r.Is("AddFrontCover", "On") ? 1 : 0;
  // Just one of the two front cover fields is written; the other keeps the 0 from the reset. The
  // comparison is exact, so any spelling but "PS" takes the second branch.
  if (pdlKind == "PS") {
    s.frontCoverPrintedPS = r.Is("PrintOnFrontCover", "On") ? 1 : 0;
  } else {
    s.frontCoverSides = r.Is("PrintOnFrontCover", "1Sided") ? 3 : r.Is("PrintOnFrontCover", "2Sided") ? 1 : 0;
  }
  s.backCover = r.Is("AddBackCover", "On") ? 1 : 0;
  s.separators = r.Is("InsertSeparators", "Off") ? 0 : 1;
  s.formOverlay = r.Is("FormOverlay", "On") ? 1 : 0;
  s.mixedSize = r.Is("EnableMixSizePrint", "False") ? 0 : 1;
  s.foldMark = manager ? static_cast<uint8_t>(Kppf::GetFoldMarkType(*manager)) : 0;
  s.zFoldRightBind = r.Is("ZFoldHalfSheetOrientation", "LeftBind") ? 0 : 1;
  s.foldOutside = r.Is("FoldingType", "CTriFoldSingleOutside") || r.Is("FoldingType", "ZTriFoldSingleOutside") ||
                          r.Is("FoldingType", "BiFoldSingleOutside")
                      ? 1
                      : 0;
  // One item that is on is enough, so the search stops there and the order cannot change the
  // result.
  for (const char* item : kHeaderFooterItems) {
    if (r.Is(item, "On")) {
      s.headerFooter = 1;
      break;
    }
  }
  return true;
}

}  // namespace sheetui
