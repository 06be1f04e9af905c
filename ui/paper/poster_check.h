// The poster check of the QWL page language: one document page printed as
// a poster is enlarged by the application zoom and cut into a grid of
// sheets. CCstPosterChecker warns when the zoomed page is larger than the
// grid (part of the page is lost) or when the grid has at least one whole
// sheet more than the zoomed page needs. It never changes a setting.
//
// Six settings are watched, in this order: "PaperSize", "OutputPaperSize",
// "ApplicationZoom", "SpecifyZoomValue", "PageLayout", "PosterMode". A
// check is one short-lived object: construct, SetPendingChange,
// CheckAndWarn, destroy. The pseudo-change ("DocProp", "OPEN") is the
// check made when a page's model is prepared; it chooses the opening
// messages.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "compat/windows.h"
#include "framework/constraints/constraint_action.h"
#include "framework/constraints/cst_handler_override.h"

namespace Kppf {
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

// A watched setting: its name and value (the pending value of the setting
// being changed, else its current value).
struct WatchedSetting {
  std::string name;
  std::string value;
};

enum class PosterCheckResult : int32_t {
  Fits = 1,                    // no warning
  NotEvaluated = 2,            // the rule cannot be computed; no warning
  PageExceedsPoster = 3,       // part of the zoomed page is lost
  PosterLargerThanNeeded = 4,  // at least one whole sheet is not needed
};

// The tile code of a "PosterMode" option's "*DdmMap:": columns in bits 8-15,
// rows in bits 0-7; 258 (one column, two rows) is the turned layout.
inline constexpr int64_t kTurnedPosterTileCode = 0x0102;

// A number of the poster rule: hexadecimal after "0x" or "0X", else
// decimal; the leading digits count (0 without any), a leading "-" makes
// a decimal negative. Clamped to 32 bits.
int32_t ParsePosterNumber(const std::string& text);

// The rule on printable extents (source Sw x Sh, output Ow x Oh, in one
// unit), the tile code and the zoom percentage, in 64-bit arithmetic (it
// cannot overflow for any 32-bit inputs). The slack in units times 100:
//   Dx = Ow x C x 100 - Sw x Z, Dy = Oh x R x 100 - Sh x Z
// (tile 258: Dx = Oh x C x 100 - Sw x Z, Dy = Ow x R x 100 - Sh x Z).
// PageExceedsPoster when either is negative; else PosterLargerThanNeeded
// when Dx >= Ow x 100 and Dy >= Oh x 100 (tile 258: Dy > Ow x 100 alone);
// else Fits.
PosterCheckResult EvaluatePosterSlack(int32_t tileCode, int32_t zoom, int32_t sourceWidth, int32_t sourceHeight,
                                      int32_t outputWidth, int32_t outputHeight);

class CCstPosterChecker {
 public:
  // `dataMgr` is borrowed (null checks nothing); `owner` (may be null) owns
  // the message boxes.
  CCstPosterChecker(Kppf::IDataMgr* dataMgr, HWND owner);
  CCstPosterChecker(const CCstPosterChecker&) = delete;
  CCstPosterChecker& operator=(const CCstPosterChecker&) = delete;
  virtual ~CCstPosterChecker();

  // Records the change (feature, option) about to be made or just made and
  // the current values of the other watched settings. Under a page
  // language other than "QWL" nothing is recorded and the answer is true.
  // False as soon as a watched setting other than `feature` cannot be read
  // (the records after it keep empty values).
  bool SetPendingChange(const std::string& feature, const std::string& option);
  // Evaluates the rule on the recorded values and shows its warning:
  //   PageExceedsPoster       message 25 (strings 4129, 4132) for a change,
  //                           34 for the opening check;
  //   PosterLargerThanNeeded  26 for a change, 35 for the opening check.
  // The settings listed are the recorded ones but "PageLayout" and
  // `feature`. No message otherwise; the answer of the box is not used.
  void CheckAndWarn(const std::string& feature, const std::string& option);
  // The rule on the recorded values:
  //   - not "QWL": Fits;
  //   - no "*DdmMap:" value for the recorded "PosterMode": NotEvaluated;
  //   - "PageLayout" not "Poster" or "ApplicationZoom" not "On": Fits;
  //   - the printable extent of the source paper cannot be built or is not
  //     positive, or that of the output paper ("SameAsPaperSize": the
  //     source paper) cannot be built: NotEvaluated;
  //   - else EvaluatePosterSlack.
  PosterCheckResult EvaluatePosterRules();
  // The recorded value of `name`; empty when nothing is recorded for it.
  std::string GetPendingValue(const std::string& name) const;
  // The printable width and height of a "PaperSize" option (the paper
  // geometry and its printable size); false when no geometry can be built.
  bool GetPrintableExtent(const std::string& paper, int32_t& width, int32_t& height);

  bool IsOpeningCheck() const { return m_openingCheck; }
  const std::list<WatchedSetting>& GetPendingList() const { return m_pending; }

 private:
  Kppf::IDataMgr* m_dataMgr;
  bool m_openingCheck = false;
  WatchedSetting m_watched[6];
  std::list<WatchedSetting> m_pending;
  HWND m_owner;
};

// The handler of the controls whose changes are followed by the poster
// check (the page-layout and poster-mode controls, the basic tab's paper
// sizes).
class CCstHandler_Poster : public Kppf::CCstHandler_Override {
 public:
  // None is owned; `owner` (may be null) owns the warnings.
  CCstHandler_Poster(Kppf::ICstHandler* main, Kppf::IDataMgr* dataMgr, HWND owner)
      : CCstHandler_Override(main), m_dataMgr(dataMgr), m_owner(owner) {}

  // The change evaluated as the base does; the action is a
  // CConstraintAction_Poster of the explanation's kind.
  std::unique_ptr<Kppf::CConstraintAction> GetActionForChange(const std::string& feature, const std::string& option,
                                                              Kppf::CWhyCstInfo& why) override;
  // A poster check of (feature, option): true when its record could be
  // made and it was checked; false, without a warning, when a watched
  // setting cannot be read.
  virtual bool CheckPoster(const std::string& feature, const std::string& option);

 private:
  Kppf::IDataMgr* m_dataMgr;
  HWND m_owner;
};

// A change followed by the poster check.
class CConstraintAction_Poster : public Kppf::CConstraintAction {
 public:
  using CConstraintAction::CConstraintAction;
  // Without causes and without results no rule applies: the option is set
  // directly. Otherwise the ordinary action of the kind carries the change
  // out. Once the change is made, the handler's poster check runs (when
  // `handler` is a CCstHandler_Poster). True when the change was made,
  // also when the check could not be made; false when the rule refused it.
  bool Execute(const std::string& feature, const std::string& option, Kppf::IDeviceModelMgr* manager,
               const Kppf::CWhyCstInfo& why, Kppf::ICstHandler* handler, Kppf::CCstMessageCreator* creator) override;
};

}  // namespace sheetui
