// The output-bin handler: its Solve derives the output bin ("OutputBin")
// from the finisher, the output method, the job type and the finishing
// settings of the device model, and records it as the only solution when it
// differs from the current bin. Everything else is the override's
// forwarding (EvaluateMacro reaches the main handler).
//
// A feature that cannot be read counts as an empty value: a test that it
// equals an option fails and a test that it differs from one holds.
#pragma once

#include <cstdint>
#include <string>

#include "framework/constraints/cst_handler_override.h"

namespace Kppf {

class IDeviceModelMgr;

// The facts one output-bin solve decides on, gathered in this order.
struct OutputBinConditions {
  enum class Finisher : uint8_t {
    kNone,
    kLight,
    kB,
    kC,
    kD,
    kCBooklet,
    kDFold,
    kSB,
    kA,
    kOther,  // any other option, or an unreadable one
  };
  enum class OutputMethod : uint8_t {
    kNone,  // also any unrecognised option
    kLargeStack,
    kFaceUp,
    kMailBin,  // MailBin1 to MailBin10, number in mailBin
    kFaceDown,
    kTop,
    kHCStack,
  };
  enum class PageLayout : uint8_t { kNone, kPoster, kOther };

  Finisher finisher = Finisher::kOther;
  bool stacker = false;  // "Stacker" is not "False"
  OutputMethod outputMethod = OutputMethod::kNone;
  uint8_t mailBin = 0;  // 1 to 10 with OutputMethod::kMailBin
  bool offsetCatchTray = false;
  bool offsetStacking = false;  // "OffsetStacking" is not "None"
  uint8_t stapleMark = 0;       // 0 none, 11 saddle staple, else corner or edge
  PageLayout pageLayout = PageLayout::kNone;
  bool foldAndStaple = false;  // "BookletFinishing" is "FoldAndStaple"
  uint8_t punchMark = 0;       // 0 none
  uint8_t foldMark = 0;        // fold mark code
  bool innerOutputTray = false;
  bool interposerInUse = false;
};

class CCstHandler_OutputBin : public CCstHandler_Override {
 public:
  // Both borrowed; they must outlive the handler.
  CCstHandler_OutputBin(ICstHandler* main, IDeviceModelMgr* manager)
      : CCstHandler_Override(main), m_manager(manager) {}

  // The change being tried is ignored. Adds ("OutputBin", bin) when the
  // decided bin differs from the current one; always true.
  bool Solve(const DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
             CFinalSolutionsInfo& solutions) override;

  // The conditions and the decided bin over the current settings (what
  // Solve compares with the current "OutputBin").
  OutputBinConditions GatherConditions();
  std::string DecideBin(const OutputBinConditions& conditions);

 private:
  std::string DecideAFinisherBin();

  IDeviceModelMgr* m_manager;
};

}  // namespace Kppf
