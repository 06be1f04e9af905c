// The record the finishing preview draws from: 34 small numbers computed
// from the current settings (page layout, duplex, colour, covers, staples,
// punches, folds, overlays). The preview keeps the record of the picture it
// shows and repaints only when a freshly computed one differs in any field.
//
// Every test of an option is the exact, case-sensitive comparison of the
// current option (IsCurrentOption); a test that a feature is not some
// option also holds when the model does not know the feature.
#pragma once

#include <cstdint>
#include <string>

namespace Kppf {
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

struct FinishingPreviewState {
  int16_t nupOrientation = 0;       // "NupOrientation": Auto 0, Portrait 1, else 2
  int16_t orientation = 0;          // "Orientation": Portrait 1, else 2
  int16_t sheetOrientation = 0;     // the sheet (GetSheetOrientation): Portrait 1, else 2
  int32_t collate = 0;              // "Collate" On
  int16_t duplex = 0;               // "Duplex": None 1, DuplexLongEdge 2, else 3
  int16_t monochrome = 0;           // the output is monochrome (IsMonochromeOutput)
  int32_t ohpInsert = 0;            // "OHPInsertEnabled" not Off
  int16_t pagesPerSheet = 0;        // "MultipleUp": None 1, 2Up 2 ... 16Up 16, else 32
  int16_t imageOrder = 0;           // "ImageOrder": 2Up 1, 2, else 0; otherwise 3 to 6
  int32_t drawOutlines = 0;         // "DrawOutlines" On
  int16_t pageLayout = 0;           // "PageLayout": None 0, Poster 1, else 2
  int16_t posterGrid = 0;           // "PosterMode": 1x2 0x0102 ... 3x3 0x0303, else 0x0404
  int32_t posterCropMarks = 0;      // "PosterCropMarks" not Off
  uint8_t watermark = 0;            // "wmName" (wide) not empty
  int16_t stapleMark = 0;           // GetStapleMarkType
  int16_t punchMark = 0;            // GetPunchMarkType
  int16_t bindEdge = 0;             // "BindEdge": LeftTop 0, else 1
  uint8_t divide = 0;               // "Divide": NoSubsets 0, AutoSubsets 1, else 2
  uint8_t imageRotation = 0;        // "ImageRotation": Off 0, Landscape 1, Portrait 2, else 3
  uint8_t ohpInsertPrint = 0;       // "OHPInsertPrint" not Blank
  uint8_t punchHoles = 0;           // "PunchHoleInMenu": 3Hole 2, 4Hole 1, else 0
  int32_t bookletFold = 0;          // "BookletFinishing" FoldAndStaple
  uint8_t bannerSheet = 0;          // "BannerSheet": None 2, StartPage 1, else 0
  int16_t frontCover = 0;           // "AddFrontCover" On
  int32_t frontCoverPrintedPS = 0;  // PostScript only: "PrintOnFrontCover" On
  int16_t frontCoverSides = 0;      // other languages: "PrintOnFrontCover" 1Sided 3, 2Sided 1, else 0
  int16_t backCover = 0;            // "AddBackCover" On
  int16_t separators = 0;           // "InsertSeparators" not Off
  uint8_t formOverlay = 0;          // "FormOverlay" On
  int32_t mixedSize = 0;            // "EnableMixSizePrint" not False
  uint8_t foldMark = 0;             // GetFoldMarkType
  uint8_t zFoldRightBind = 0;       // "ZFoldHalfSheetOrientation" not LeftBind
  uint8_t foldOutside = 0;          // "FoldingType" one of the three single-sheet outside folds
  int32_t headerFooter = 0;         // any header/footer item's "HF...ToPrint" On

  bool operator==(const FinishingPreviewState&) const = default;
};

// Colour unless "OutputColor" is Gray with "ColorMode" Color, or "ColorMode"
// is Mono (a model without "ColorMode" prints in colour).
bool IsMonochromeOutput(Kppf::IDataMgr* dataMgr);

// Fills `state` (every field set to 0 first) from the current settings;
// `pdlKind` is the page language the preview read when it was made ("PS"
// reads the printed front cover as On, any other as 1Sided or 2Sided).
// False only for a null record or data manager.
bool ComputeFinishingPreviewState(Kppf::IDataMgr* dataMgr, const std::string& pdlKind, FinishingPreviewState* state);

}  // namespace sheetui
