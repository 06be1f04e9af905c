/*
 * Solves the output bin in two steps: the settings are first read into one set of conditions, and
 * an ordered decision then turns them into a bin name. The decision stops at the first level that
 * applies: the job type, then the output method, then the finisher with its staple, punch, fold
 * and offset settings. It still asks the device model for a few settings that only some branches
 * need, so the conditions must come from the same settings. Nothing is kept between solves; each
 * one reads the model afresh.
 */
#include "framework/constraints/cst_handler_output_bin.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "framework/constraints/settings_predicates.h"
#include "framework/model/device_model_mgr.h"
#include "framework/model/finishing_marks.h"

namespace Kppf {
namespace {

using Conditions = OutputBinConditions;

// Must equal the code GetStapleMarkType gives for a saddle staple, since the corner and edge test
// works by excluding it.
constexpr uint8_t kSaddleStaple = 11;
constexpr char kAFinisherMacro[] = "@CM_PaperSize_All_CanOutput_OutputBin_AFinisher";

// The current option, or nothing when it cannot be read. An unread value
// equals no option and differs from every option.
std::optional<std::string> Read(IDeviceModelMgr& manager, const char* feature) {
  std::string option;
  // On failure the string is dropped, whatever the call may have left in it.
  if (manager.GetCurrentOption(feature, option) != S_OK) return std::nullopt;
  return option;
}

bool Is(const std::optional<std::string>& value, const char* option) { return value && *value == option; }
bool IsNot(const std::optional<std::string>& value, const char* option) { return !Is(value, option); }

bool IsOn(IDeviceModelMgr& manager, const char* feature, const char* option) {
  return Is(Read(manager, feature), option);
}

// Whole names are compared, so "CFinisherBooklet" cannot match "CFinisher" and the table order is
// free. An unread value ends as kOther, not kNone, so it does not count as having no finisher.
Conditions::Finisher FinisherOf(const std::optional<std::string>& value) {
  static const struct {
    const char* option;
    Conditions::Finisher finisher;
  } kFinishers[] = {
      {"None", Conditions::Finisher::kNone},       {"Light", Conditions::Finisher::kLight},
      {"BFinisher", Conditions::Finisher::kB},     {"CFinisher", Conditions::Finisher::kC},
      {"DFinisher", Conditions::Finisher::kD},     {"CFinisherBooklet", Conditions::Finisher::kCBooklet},
      {"DFinisherFold", Conditions::Finisher::kDFold}, {"SBFinisher", Conditions::Finisher::kSB},
      {"AFinisher", Conditions::Finisher::kA},
  };
  for (const auto& entry : kFinishers) {
    if (Is(value, entry.option)) return entry.finisher;
  }
  return Conditions::Finisher::kOther;
}

void SetOutputMethod(const std::optional<std::string>& value, Conditions& conditions) {
  static const struct {
    const char* option;
    Conditions::OutputMethod method;
  } kMethods[] = {
      {"LargeStack", Conditions::OutputMethod::kLargeStack}, {"FaceUp", Conditions::OutputMethod::kFaceUp},
      {"FaceDown", Conditions::OutputMethod::kFaceDown},     {"Top", Conditions::OutputMethod::kTop},
      {"HCStack", Conditions::OutputMethod::kHCStack},
  };
  // Both fields are reset first, so mailBin is non-zero only together with kMailBin.
  conditions.outputMethod = Conditions::OutputMethod::kNone;
  conditions.mailBin = 0;
  if (!value) return;
  for (const auto& entry : kMethods) {
    if (*value == entry.option) {
      conditions.outputMethod = entry.method;
      return;
    }
  }
  // "MailBin10" matches only at bin 10. "MailBin11" and "MailBin0" match no bin, keep kNone and so
  // leave the choice to the finisher.
  for (uint8_t bin = 1; bin <= 10; ++bin) {
    if (*value == "MailBin" + std::to_string(bin)) {
      conditions.outputMethod = Conditions::OutputMethod::kMailBin;
      conditions.mailBin = bin;
      return;
    }
  }
}

// The interposer feeds a cover or separator; the tests stop at the first
// that holds.
bool IsInterposerInUse(IDeviceModelMgr& manager) {
  // The tray alone is not enough: "Interposer" counts only while its cover is switched on.
  if (IsOn(manager, "AddFrontCover", "On") && IsOn(manager, "FrontCoverTray", "Interposer")) return true;
  if (IsOn(manager, "AddBackCover", "On") && IsOn(manager, "BackCoverTray", "Interposer")) return true;
  if (IsOn(manager, "InsertSeparators", "On") && IsOn(manager, "SeparatorTray", "Interposer")) return true;
  if (IsOn(manager, "Separators", "Tray8")) return true;
  return IsOn(manager, "SP_CNST_6868", "True");
}

// Code 2 passes; 0 and 11 do not.
bool IsCornerOrEdgeStaple(const Conditions& c) { return c.stapleMark != 0 && c.stapleMark != kSaddleStaple; }
// kOther also covers a layout that cannot be read; "None" and "Poster" rule the booklet handling
// out.
bool IsFoldAndStapleLayout(const Conditions& c) {
  return c.pageLayout == Conditions::PageLayout::kOther && c.foldAndStaple;
}
bool IsBiFold(const Conditions& c) { return c.foldMark == 4 || c.foldMark == 5; }

// The Light finisher's tests, which the B finisher shares.
void ApplyLightTests(const Conditions& c, std::string& bin) {
  // Leaves bin alone when neither test holds, so the caller must put its own default there first.
  if (IsCornerOrEdgeStaple(c) || (c.offsetStacking && !c.offsetCatchTray)) bin = "FinisherTray";
}

}  // namespace

OutputBinConditions CCstHandler_OutputBin::GatherConditions() {
  Conditions c;
  IDeviceModelMgr& m = *m_manager;
  c.finisher = FinisherOf(Read(m, "Finisher"));
  // An unread stacker counts as fitted, and an unread offset setting below counts as on.
  c.stacker = IsNot(Read(m, "Stacker"), "False");
  SetOutputMethod(Read(m, "OutputMethod"), c);
  c.offsetCatchTray = IsOn(m, "OffsetCatchTray", "True");
  c.offsetStacking = IsNot(Read(m, "OffsetStacking"), "None");
  c.stapleMark = static_cast<uint8_t>(GetStapleMarkType(m));
  const std::optional<std::string> layout = Read(m, "PageLayout");
  c.pageLayout = Is(layout, "None")     ? Conditions::PageLayout::kNone
                 : Is(layout, "Poster") ? Conditions::PageLayout::kPoster
                                        : Conditions::PageLayout::kOther;
  c.foldAndStaple = IsOn(m, "BookletFinishing", "FoldAndStaple");
  c.punchMark = static_cast<uint8_t>(GetPunchMarkType(m));
  c.foldMark = static_cast<uint8_t>(GetFoldMarkType(m));
  c.innerOutputTray = IsOn(m, "InnerOutputTray", "True");
  c.interposerInUse = IsInterposerInUse(m);
  return c;
}

// Looks for a reason to use the side tray: the paper size must be readable and missing from the
// macro's list. Every other outcome, failures included, ends in the finisher tray.
std::string CCstHandler_OutputBin::DecideAFinisherBin() {
  IDeviceModelMgr& m = *m_manager;
  // Only a readable "False" settles it here; an unread setting goes on to the paper size.
  if (IsOn(m, "SideOutputTray", "False")) return "FinisherTray";

  // The paper feature whose size decides; none under PostScript or when
  // the deciding setting cannot be read.
  std::string paperFeature;
  const std::optional<std::string> pdl = Read(m, "PDLKind");
  if (Is(pdl, "PCL") || Is(pdl, "TRNL")) {
    if (const std::optional<std::string> fit = Read(m, "FitToNewPage")) {
      // With "On", output size A3 and paper size B5, it is A3 that is looked up.
      paperFeature = *fit == "On" ? "OutputPaperSize" : "PaperSize";
    }
  } else if (Is(pdl, "QWL")) {
    if (const std::optional<std::string> output = Read(m, "OutputPaperSize")) {
      paperFeature = *output == "SameAsPaperSize" ? "PaperSize" : "OutputPaperSize";
    }
  }

  std::vector<std::string> sizes;
  // The macro is evaluated even when no paper feature was chosen, and it receives the empty name
  // then.
  if (!EvaluateMacro(kAFinisherMacro, paperFeature, sizes)) return "FinisherTray";
  const std::optional<std::string> paper = Read(m, paperFeature.c_str());
  if (!paper || std::find(sizes.begin(), sizes.end(), *paper) != sizes.end()) return "FinisherTray";
  return "SideTray";
}

// The order of the levels is the rule: moving one changes which setting wins when several apply.
std::string CCstHandler_OutputBin::DecideBin(const OutputBinConditions& c) {
  using Finisher = Conditions::Finisher;
  using Method = Conditions::OutputMethod;
  IDeviceModelMgr& m = *m_manager;

  // Comes before the output method, so a mailbox job with "MailBin3" and the A finisher gets
  // "FinisherTray", not "MainBin3".
  if (IsOn(m, "JobType", "SaveToMailBox")) {
    switch (c.finisher) {
      case Finisher::kB:
      case Finisher::kC:
      case Finisher::kCBooklet:
      case Finisher::kSB: return "CenterTrayALT";
      case Finisher::kA: return "FinisherTray";
      default: return "CenterTray";
    }
  }

  // Each recognised method returns here, so the finisher rules below run only for kNone.
  switch (c.outputMethod) {
    case Method::kLargeStack: return "FinisherTray";
    case Method::kFaceUp: return "SideTray";
    case Method::kMailBin: return "MainBin" + std::to_string(c.mailBin);
    case Method::kFaceDown:
      return c.finisher == Finisher::kNone && c.innerOutputTray ? "CenterTrayUpper" : "CenterTray";
    // An unread finisher is kOther and therefore gives "TopTray".
    case Method::kTop: return c.finisher != Finisher::kNone ? "TopTray" : "CenterTray";
    case Method::kHCStack: return "HCSTray";
    case Method::kNone: break;
  }

  std::string bin = "CenterTray";
  switch (c.finisher) {
    case Finisher::kNone:
      // The stacker wins over the inner tray when both are present.
      if (c.stacker) {
        bin = "HCSTopTray";
      } else if (c.innerOutputTray) {
        bin = "CenterTrayLower";
      }
      break;
    case Finisher::kLight: ApplyLightTests(c, bin); break;
    case Finisher::kB:
      bin = "CenterTrayALT";
      ApplyLightTests(c, bin);
      break;
    case Finisher::kC:
    case Finisher::kCBooklet:
      // This is only the default; the staple and fold tests below replace it.
      bin = IsCenterTrayDefaultOutput(m) && c.punchMark == 0 ? "CenterTrayALT" : "TopTray";
      // A corner or edge staple is tested first, so it wins over a bi-fold set at the same time.
      if (IsCornerOrEdgeStaple(c)) {
        bin = "FinisherTray";
      } else if (c.stapleMark == kSaddleStaple || IsFoldAndStapleLayout(c) || IsBiFold(c)) {
        bin = "BookletTray";
      }
      break;
    case Finisher::kD:
    case Finisher::kDFold:
      // The stacker's top tray needs all four conditions; a punch, fold code 1 or the interposer
      // each send the sheets to "TopTray".
      bin = c.stacker && c.punchMark == 0 && c.foldMark != 1 && !c.interposerInUse ? "HCSTopTray" : "TopTray";
      if (IsCornerOrEdgeStaple(c)) {
        bin = "FinisherTray";
      } else if (c.stapleMark == kSaddleStaple || IsFoldAndStapleLayout(c) || IsBiFold(c)) {
        bin = "BookletTray";
      } else if (c.foldMark == 2 || c.foldMark == 3) {
        // Tested before offset stacking, so a job with fold code 2 and an offset goes to the fold
        // tray.
        bin = "FoldTray";
      } else if (c.offsetStacking) {
        bin = "FinisherTray";
      }
      break;
    case Finisher::kSB:
      bin = "CenterTrayALT";
      // Any staple code counts here, 11 included, because this finisher's branch has no booklet
      // tray.
      if (c.punchMark != 0 || c.stapleMark != 0 || IsFoldAndStapleLayout(c) || IsBiFold(c)) {
        bin = "FinisherTray";
      } else if (c.offsetStacking) {
        std::string type;
        // Either this attribute or a missing catch tray is enough, so "USEFOROFFSET" picks the
        // finisher tray even with the catch tray present.
        if (m.GetGlobalAttribute("*SBFinisherType:", type) == S_OK && type == "USEFOROFFSET") bin = "FinisherTray";
        if (!c.offsetCatchTray) bin = "FinisherTray";
      }
      break;
    case Finisher::kA: bin = DecideAFinisherBin(); break;
    // Keeps "CenterTray", even when a stacker is fitted.
    case Finisher::kOther: break;
  }
  return bin;
}

bool CCstHandler_OutputBin::Solve(const DEVMODEW*, DWORD, const std::string&, const std::string&,
                                  CFinalSolutionsInfo& solutions) {
  // Without a manager there is nothing to read, so no solution is added and the result is still
  // true.
  if (m_manager == nullptr) return true;
  const Conditions conditions = GatherConditions();
  std::string current;
  // Emptied so that an unread bin differs from every decided name and the solution is recorded.
  if (m_manager->GetCurrentOption("OutputBin", current) != S_OK) current.clear();
  const std::string bin = DecideBin(conditions);
  if (bin != current) solutions.SetSolution("OutputBin", bin);
  return true;
}

// Returns null if either argument is null. The caller keeps ownership of both and must destroy the
// returned handler first.
std::unique_ptr<ICstHandler> CreateOutputBinHandler(ICstHandler* main, IDeviceModelMgr* manager) {
  if (main == nullptr || manager == nullptr) return nullptr;
  return std::make_unique<CCstHandler_OutputBin>(main, manager);
}

}  // namespace Kppf
