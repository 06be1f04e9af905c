// Where staples, punch holes and folds land on the sheet, as small mark
// codes for the finishing preview and the output-bin rules, and the sheet
// size of a PostScript booklet.
//
// Every current option is read through the device-model manager
// (GetCurrentOption); an option that cannot be read counts as the empty
// text. Nothing here keeps state, throws or logs.
#pragma once

#include <cstdint>
#include <string>

namespace Kppf {

class IDeviceModelMgr;

// Mark codes; 0 is no mark.
//  Staples: single staples are corners (2 top left, 4 top right, 6 bottom
//  right, 8 bottom left); two staples are edges (1 left, 3 top, 5 right,
//  7 bottom); 12 to 15 are those edges (12 left, 13 top, 14 right, 15 bottom)
//  for other staple kinds; 9 one and 10 several staples on mixed sizes;
//  11 saddle stitch.
//  Punches: 1 left, 2 top, 3 right, 4 bottom; 5 on mixed sizes.
//  Folds: 4 bi-fold, 5 bi-fold of several sheets, 3 C-fold, 2 Z-fold,
//  1 Z-fold of half sheets, 6 that on mixed sizes.
using MarkCode = uint16_t;

// "Portrait" or "Landscape": the document's "Orientation" ("Portrait" is
// portrait, anything else landscape), turned when "MultipleUp" is not one of
// "None", "4Up", "9Up", "16Up" (the N-up layouts that turn the page).
std::string GetSheetOrientation(IDeviceModelMgr& manager);

// The staple mark of "StapleInMenu" with the positions of "1Staple" and
// "2Staple" (the letters after "P_" name the corner or edge on a portrait
// sheet, after "L_" on a landscape one). 0 when "StapleInMenu" cannot be
// read; 11 for "FoldingType" "BiFoldAndStapleMultiple"; unless
// "EnableMixSizePrint" reads "False" (an unreadable value counts as mixed
// sizes) "Off" gives 0, "Staple1" 9 and any other staple 10.
MarkCode GetStapleMarkType(IDeviceModelMgr& manager);

// The punch mark of "PunchHoleInMenu" at the edge that "2Staple" names. 0
// when "PunchHoleInMenu" cannot be read or is "None"; 5 when
// "EnableMixSizePrint" reads "True" (an unreadable value counts as no mixed
// sizes, unlike the staple rule).
MarkCode GetPunchMarkType(IDeviceModelMgr& manager);

// The fold mark of "FoldingType"; "ZFoldHalfSheet" "On" makes it 1 (6 when
// "EnableMixSizePrint" reads "True") whatever the folding type.
MarkCode GetFoldMarkType(IDeviceModelMgr& manager);

// A device takes A3 unless "pfsst_A3Device" reads "False" (an unreadable
// feature counts as an A3 device).
bool IsA3Device(IDeviceModelMgr& manager);

// Whether (document paper, booklet output paper) is a row of the device's
// signature pairs:
//   A3 device    A3/A3, A4/A3, A5/A4, B4/B4, B5/B4, Tabloid/Tabloid,
//                Letter/Tabloid, Statement/Letter
//   other device A4/A4, A5/A4, Letter/Letter, Statement/Letter
bool IsSignaturePairListed(IDeviceModelMgr& manager, const std::string& paper, const std::string& output);

// Whether `paper` is the document paper of a row of the device's pairs.
bool IsSignaturePaperListed(IDeviceModelMgr& manager, const std::string& paper);

// The booklet sheet before the device caps. With "BookletFitToNewPage" other
// than "Off" and an output paper that does not contain "PaperFromTray": the
// paper when the pair is listed, else the output paper. Otherwise the paper
// when it is a listed document paper, else the regional default ("Tabloid"
// on an A3 device and "Letter" otherwise in Letter regions, "A3" or "A4"
// elsewhere).
void ResolveSignaturePaperSize(IDeviceModelMgr& manager, const std::string& paper, const std::string& output,
                               std::string& result);

// The sheet size of a PostScript booklet for the document's "PaperSize"
// option and the current "BookletOutputPaperSize": ResolveSignaturePaperSize,
// then "A4" in place of "Tabloid" or "Letter" when the global attribute
// "*CapSupport_PSSignatureSizeTabloid:" reads "False", and in place of
// "Statement" when "*CapSupport_PSSignatureSizeLetter:" reads "False".
// Always true.
bool GetSignaturePaperSize(IDeviceModelMgr& manager, const std::string& paper, const std::string& output,
                           std::string& result);

}  // namespace Kppf
