/*
 * Checks whether a poster's sheets suit the zoomed page and warns when the page is too big for
 * them or sheets are left over. A changed setting goes through CConstraintAction_Poster, which
 * applies it first and then asks CCstHandler_Poster for the check. The handler makes a fresh
 * CCstPosterChecker, whose SetPendingChange must succeed before CheckAndWarn, since the rules read
 * the snapshot it takes. The check applies only when "PDLKind" is "QWL"; otherwise it passes
 * silently.
 */
#include "ui/paper/poster_check.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_messages.h"
#include "framework/manager/device_model_mgr.h"
#include "framework/model/paper_info.h"
#include "framework/platform/data_mgr.h"

namespace sheetui {

namespace {

constexpr const char* kWatchedNames[6] = {"PaperSize",        "OutputPaperSize", "ApplicationZoom",
                                          "SpecifyZoomValue", "PageLayout",      "PosterMode"};

// A null data manager or a failed read counts as not QWL, so callers that get true may use the
// pointer.
bool IsQwl(Kppf::IDataMgr* dataMgr) {
  std::string pdl;
  return dataMgr && dataMgr->GetCurrentOption("PDLKind", pdl) == S_OK && pdl == "QWL";
}

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Reads as many digits as it can and ignores the rest: "0x0203" gives 515, "-12abc" gives -12, and
// a text with no digits gives 0. A sign is accepted only before decimal digits, and results
// outside 32 bits are clamped to the nearest limit.
int32_t ParsePosterNumber(const std::string& text) {
  const bool hex = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  size_t i = hex ? 2 : 0;
  bool negative = false;
  if (!hex && i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  const int base = hex ? 16 : 10;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i], hex);
    if (digit < 0) break;
    value = value * base + digit;
    // Pinning at 2^31 keeps the next multiplication far inside 64 bits, and still lets a negated
    // value reach INT32_MIN exactly.
    if (value > INT32_MAX) value = int64_t{INT32_MAX} + 1;  // stays beyond 32 bits, never overflows
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Compares the poster's area with the zoomed page in each direction, scaled by 100 because the
// zoom is a percentage. Take tile code 0x0202 with source and output both 2000 x 2900. Zoom 200
// leaves 0 both ways and fits; zoom 250 gives dx = 400000 - 500000, so the page exceeds the
// poster; zoom 100 leaves 200000 and 290000, a whole spare sheet each way, so the poster is larger
// than needed.
PosterCheckResult EvaluatePosterSlack(int32_t tileCode, int32_t zoom, int32_t sourceWidth, int32_t sourceHeight,
                                      int32_t outputWidth, int32_t outputHeight) {
  // Every product below is at most 2^31 x 2^31 or 2^31 x 255 x 100 in
  // magnitude and their differences stay below 2^63.
  const int64_t columns = (tileCode >> 8) & 0xFF;
  const int64_t rows = tileCode & 0xFF;
  const int64_t z = zoom;
  const int64_t sw = sourceWidth, sh = sourceHeight, ow = outputWidth, oh = outputHeight;
  const bool turned = tileCode == kTurnedPosterTileCode;
  // For the turned tile code the sheets lie on their side, so the output height counts across and
  // the output width counts down.
  const int64_t dx = (turned ? oh : ow) * columns * 100 - sw * z;
  const int64_t dy = (turned ? ow : oh) * rows * 100 - sh * z;
  if (dx < 0 || dy < 0) return PosterCheckResult::PageExceedsPoster;
  // The turned layout looks only at the vertical remainder, and exactly one spare sheet still
  // fits; the test below needs a spare sheet in both directions and counts an exact one.
  if (turned) return dy > ow * 100 ? PosterCheckResult::PosterLargerThanNeeded : PosterCheckResult::Fits;
  if (dx >= ow * 100 && dy >= oh * 100) return PosterCheckResult::PosterLargerThanNeeded;
  return PosterCheckResult::Fits;
}

CCstPosterChecker::CCstPosterChecker(Kppf::IDataMgr* dataMgr, HWND owner) : m_dataMgr(dataMgr), m_owner(owner) {}

CCstPosterChecker::~CCstPosterChecker() = default;

// Takes a snapshot of the watched settings as they stand with the change in place. False means a
// setting could not be read and the snapshot is incomplete, so the caller must not evaluate it.
// Outside QWL it returns true and leaves any earlier snapshot alone.
bool CCstPosterChecker::SetPendingChange(const std::string& feature, const std::string& option) {
  if (!IsQwl(m_dataMgr)) return true;
  m_pending.clear();
  for (size_t i = 0; i < 6; ++i) {
    m_watched[i] = WatchedSetting{kWatchedNames[i], std::string()};
    m_pending.push_back(m_watched[i]);
  }
  // "DocProp" is not a watched name, so for the opening check the loop below reads all the values
  // from the data manager.
  m_openingCheck = feature == "DocProp" && option == "OPEN";
  for (WatchedSetting& record : m_pending) {
    if (record.name == feature) {
      record.value = option;
    } else if (m_dataMgr->GetCurrentOption(record.name, record.value) != S_OK) {
      record.value.clear();
      return false;
    }
  }
  return true;
}

// An unknown name gives an empty string, just like a setting whose value is empty.
std::string CCstPosterChecker::GetPendingValue(const std::string& name) const {
  for (const WatchedSetting& record : m_pending) {
    if (record.name == name) return record.value;
  }
  return std::string();
}

bool CCstPosterChecker::GetPrintableExtent(const std::string& paper, int32_t& width, int32_t& height) {
  Kppf::IDeviceModelMgr* manager = m_dataMgr ? m_dataMgr->GetDeviceModelMgr() : nullptr;
  if (!manager) return false;
  std::unique_ptr<Kppf::CPaperInfo> info = Kppf::CPaperInfo::Create(*manager, paper);
  if (!info) return false;
  return Kppf::GetPrintableSize(*manager, paper, *info, width, height);
}

PosterCheckResult CCstPosterChecker::EvaluatePosterRules() {
  if (!IsQwl(m_dataMgr)) return PosterCheckResult::Fits;
  std::vector<std::string> map;
  // The map is read before the layout is tested, so a missing one gives NotEvaluated even when no
  // poster is selected.
  if (FAILED(m_dataMgr->GetOptionAttribute("PosterMode", GetPendingValue("PosterMode"), "*DdmMap:", map)) ||
      map.empty() || map.front().empty())
    return PosterCheckResult::NotEvaluated;
  const int32_t tileCode = ParsePosterNumber(map.front());
  if (GetPendingValue("PageLayout") != "Poster" || GetPendingValue("ApplicationZoom") != "On")
    return PosterCheckResult::Fits;

  const std::string source = GetPendingValue("PaperSize");
  std::string output = GetPendingValue("OutputPaperSize");
  // Resolving the alias to the real paper name lets the output reuse the source extent below
  // without a second lookup.
  if (output == Kppf::CPaperInfo::kSameAsPaperSize) output = source;
  const int32_t zoom = ParsePosterNumber(GetPendingValue("SpecifyZoomValue"));

  int32_t sw = 0, sh = 0;
  // A source without a positive extent cannot be compared, so the rules report NotEvaluated rather
  // than a false fit.
  if (!GetPrintableExtent(source, sw, sh) || sw <= 0 || sh <= 0) return PosterCheckResult::NotEvaluated;
  int32_t ow = sw, oh = sh;
  if (output != source && !GetPrintableExtent(output, ow, oh)) return PosterCheckResult::NotEvaluated;
  return EvaluatePosterSlack(tileCode, zoom, sw, sh, ow, oh);
}

void CCstPosterChecker::CheckAndWarn(const std::string& feature, const std::string& option) {
  const PosterCheckResult result = EvaluatePosterRules();
  // NotEvaluated is as silent as Fits: a check that could not be made shows no message.
  if (result != PosterCheckResult::PageExceedsPoster && result != PosterCheckResult::PosterLargerThanNeeded) return;
  std::u16string dlls;
  m_dataMgr->GetResourceDllName("String", dlls);
  Kppf::CstSettingLinkedList settings;
  for (const WatchedSetting& record : m_pending) {
    // The message lists the other settings involved: a change of "PosterMode" leaves four of the
    // six, while the opening check drops only "PageLayout" and leaves five.
    if (record.name == "PageLayout" || record.name == feature) continue;
    settings.push_back(Kppf::CstSolution{record.name, record.value, 0});
  }
  if (result == PosterCheckResult::PageExceedsPoster) {
    if (m_openingCheck) {
      Kppf::CCstMessage_34(m_dataMgr, dlls, m_owner).ShowWith(settings);
    } else {
      Kppf::CCstMessage_25(m_dataMgr, dlls, m_owner).ShowWith(4129, 4132, feature, option, settings);
    }
  } else if (m_openingCheck) {
    Kppf::CCstMessage_35(m_dataMgr, dlls, m_owner).ShowWith(settings);
  } else {
    Kppf::CCstMessage_26(m_dataMgr, dlls, m_owner).ShowWith(feature, option, settings);
  }
}

// ---------------------------------------------------------------- handler and action

std::unique_ptr<Kppf::CConstraintAction> CCstHandler_Poster::GetActionForChange(const std::string& feature,
                                                                                const std::string& option,
                                                                                Kppf::CWhyCstInfo& why) {
  // The rules must run first, because they fill in the kind that the action is built with.
  ApplyRulesAndClear(nullptr, 0, feature, option, why);
  return std::make_unique<CConstraintAction_Poster>(why.GetKind());
}

// True means that the check could run, not that the poster fits. The checker lives for one call,
// so no snapshot carries over to the next change.
bool CCstHandler_Poster::CheckPoster(const std::string& feature, const std::string& option) {
  CCstPosterChecker checker(m_dataMgr, m_owner);
  if (!checker.SetPendingChange(feature, option)) return false;
  checker.CheckAndWarn(feature, option);
  return true;
}

bool CConstraintAction_Poster::Execute(const std::string& feature, const std::string& option,
                                       Kppf::IDeviceModelMgr* manager, const Kppf::CWhyCstInfo& why,
                                       Kppf::ICstHandler* handler, Kppf::CCstMessageCreator* creator) {
  if (!manager) return false;
  bool changed = false;
  // With no causes and no results there is no conflict to settle, so the option is set directly;
  // otherwise the standard action for the kind makes the change.
  if (why.GetCauses().empty() && why.GetResults().empty()) {
    changed = SUCCEEDED(manager->SetCurrentOption(feature, option));
  } else {
    std::unique_ptr<Kppf::CConstraintAction> inner = Kppf::CConstraintAction::Create(why.GetKind());
    changed = inner && inner->Execute(feature, option, manager, why, handler, creator);
  }
  // A change that was not made ends here, so no warning appears for a setting that is not in
  // force.
  if (!changed) return false;
  // The change is made whether or not the check can be.
  if (auto* poster = dynamic_cast<CCstHandler_Poster*>(handler)) poster->CheckPoster(feature, option);
  return true;
}

}  // namespace sheetui
