// The texts of the paper and finishing summaries of the paper tab and its
// paper dialogs, and the mixed-size rules they share with the mixed-size
// dialog: the partner size of a mixed pair and the choice between the
// dialog's two explanatory texts.
//
// Every text is built from the model alone; lines are joined by CR LF. The
// summaries take the control's title variant of each display name through
// `SummaryContext::title` (the control's BuildTitleText).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Kppf {
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

// The partner of a mixed-size pair (A3 and A4, B4 and B5, Tabloid and
// Letter, 8KAI and 16KAI, 8KAI_GCO and 16KAI_GCO, both ways): true with the
// partner for a name that equals a pair's paper exactly (case-sensitive),
// false with an empty partner otherwise.
bool GetMixedSizePartner(const std::string& paper, std::string& partner);

// True when `paper` is one of the "PaperSize" options the constraint macro
// `macro` lists; false for an empty or undefined list.
bool IsPaperSizeInMacro(Kppf::IDataMgr* dataMgr, const std::string& macro, const std::string& paper);
// The same for the current "PaperSize".
bool IsCurrentPaperSizeInMacro(Kppf::IDataMgr* dataMgr, const std::string& macro);

// Which explanatory text the mixed-size dialog shows: the display name of
// "MixSizeInfo_A" or of "MixSizeInfo_B".
enum class MixSizeInfoText { kA, kB };
// Text A while mixed sizes are off; under the "Second" pattern with
// "FitToOrientation" "On" text B unless "ImageRotation" is "Off"; else by
// the paper (a small or a big paper of the mixed pairs, the macros
// "@CM_PaperSize_Small" and "@CM_PaperSize_Big"), the rotation (fixed when
// "Portrait" or "Landscape") and the two orientations; text A for a paper in
// neither list.
MixSizeInfoText ChooseMixSizeInfoText(Kppf::IDataMgr* dataMgr);
// True for a fixed rotation: "Portrait" or "Landscape".
bool IsFixedRotation(const std::string& rotation);
// The choice for a small paper (or, with `big`, a big one) under the
// "ImageRotation" value `rotation`: with a free rotation text B only for
// "Orientation" "Portrait" with "MixPageOrientation" "Landscape" (for a big
// paper the other way round), with a fixed rotation text A only then.
MixSizeInfoText ChooseMixSizeInfoTextForPaper(Kppf::IDataMgr* dataMgr, bool big, const std::string& rotation);

// What a summary needs besides the model.
struct SummaryContext {
  Kppf::IDataMgr* dataMgr = nullptr;
  // The control's variant of a display text; the text itself when unset.
  std::function<std::u16string(const std::u16string&)> title;
  // The display state of option `index` of "InputBin" as the tray list
  // shows it (7: hidden); every option counts as shown when unset.
  std::function<int32_t(uint32_t)> trayState;
};

// The details of the paper the device reports in tray `tray` (an "InputBin"
// option): "size, colour, type" from its per-tray variables, each part only
// when it has a text; empty without bidirectional communication or for a
// tray that is not an option.
std::u16string GetTrayDetails(const SummaryContext& context, const std::string& tray);

// The paper summary: the size line, then (unless "JobType" is "Fax") the
// mixed-size, colour, type and tray lines, the three cover and separator
// lines and the transparency separator line, each after CR LF.
std::u16string BuildPaperSummaryText(const SummaryContext& context);

// The finishing summary: empty for "JobType" "Fax"; else the staple, punch,
// fold, Z-fold and collate lines that are produced, joined by CR LF.
std::u16string BuildFinishingSummaryText(const SummaryContext& context);

}  // namespace sheetui
