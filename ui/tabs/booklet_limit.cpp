/*
 * Decides whether a booklet's sheet count exceeds the finisher's limit and, if so, adds that limit
 * to a constraint solution. Each handler first lets its base class evaluate or solve, then applies
 * its own IsOverLimit to the proposed feature and option. ApplyRulesAndClear only marks the kind
 * of change; Solve supplies the new count. Nothing is remembered between the two calls: both read
 * the current settings again through the data manager, so a setting changed in between changes the
 * answer.
 */
#include "ui/tabs/booklet_limit.h"

#include <cctype>
#include <cstdint>
#include <string>

#include "framework/constraints/cst_handler.h"
#include "framework/platform/data_mgr.h"
#include "ui/tabs/job_type_inputs.h"

namespace sheetui {

namespace {

constexpr int32_t kSilentChange = 1;
constexpr int32_t kSelectionChange = 3;

constexpr char kSheetsPerSubsets[] = "SheetsPerSubsets";
constexpr char kPageLayout[] = "PageLayout";
constexpr char kDivide[] = "Divide";
constexpr char kBookletFinishing[] = "BookletFinishing";
constexpr char kFoldingType[] = "FoldingType";
constexpr char kBooklet[] = "Booklet";
constexpr char kCustomSubsets[] = "CustomSubsets";
constexpr char kFoldAndStaple[] = "FoldAndStaple";
// An option of "FoldingType", unlike kFoldAndStaple, which belongs to "BookletFinishing".
constexpr char kFoldAndStapleMultiple[] = "BiFoldAndStapleMultiple";

// C atoi over the text: optional blanks and sign, then the leading digits;
// 0 without digits. The magnitude is clamped to 32 bits instead of
// overflowing.
int32_t AtoiLike(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  // The sign is consumed whichever it is, so the digit loop starts after it; a second sign ends
  // the number at once and gives 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // One past INT32_MAX marks overflow. Further digits push the value above the bound again and
    // it is reset here, so any length of text stays within 64 bits. Negated, the marker is exactly
    // INT32_MIN.
    if (value > INT32_MAX) value = int64_t{INT32_MAX} + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int32_t SheetCount(Kppf::IDataMgr* dataMgr) {
  int32_t count = 0;
  // Any result but S_OK counts as unreadable, including other success codes. The 0 returned is not
  // over a limit of zero or more.
  if (!dataMgr || dataMgr->GetCurrentOptionInt(kSheetsPerSubsets, count) != S_OK) return 0;
  return count;
}

// Strictly greater: with a limit of 15, 15 sheets pass and 16 are over.
bool CountOverLimit(Kppf::IDataMgr* dataMgr) { return SheetCount(dataMgr) > GetMaxBookletNumber(dataMgr); }

bool IsPostScript(Kppf::IDataMgr* dataMgr) { return IsCurrentOption(dataMgr, "PDLKind", "PS"); }

// The sheet count lowered to the limit.
void SolveToLimit(Kppf::IDataMgr* dataMgr, Kppf::CFinalSolutionsInfo& solutions) {
  solutions.SetSolution(kSheetsPerSubsets, std::to_string(GetMaxBookletNumber(dataMgr)));
}

}  // namespace

int32_t GetMaxBookletNumber(Kppf::IDataMgr* dataMgr) {
  std::string option;
  // A null manager or a failed read gives 0 here, before any parsing.
  if (!dataMgr || FAILED(dataMgr->GetCurrentOption("MaxBookletNumber", option))) return 0;
  return ParseMaxBookletNumber(option);
}

int32_t ParseMaxBookletNumber(const std::string& option) {
  const size_t underscore = option.rfind('_');
  // For "Max_15" the underscore is at index 3 and "15" is parsed. For "Max_" the substring starts
  // at the end of the text, which substr allows, and the empty rest gives 0. A sign is kept, so
  // "Max_-3" gives -3.
  return AtoiLike(underscore == std::string::npos ? option : option.substr(underscore + 1));
}

bool IsSheetsPerSubsetOverLimit(Kppf::IDataMgr* dataMgr) {
  // All four conditions come from the current settings, so this suits a check after a change. The
  // handlers' IsOverLimit instead take the option being chosen from their arguments.
  return IsCurrentOption(dataMgr, kPageLayout, kBooklet) && IsCurrentOption(dataMgr, kDivide, kCustomSubsets) &&
         IsCurrentOption(dataMgr, kBookletFinishing, kFoldAndStaple) && CountOverLimit(dataMgr);
}

// ---------------------------------------------------------------- division

bool CCstHandler_Divide::IsOverLimit(const std::string& feature, const std::string& option) {
  // "Divide" is judged by the proposed option, since the current one may still be "Off" while the
  // change is being evaluated. The other settings are read as they stand.
  return feature == kDivide && option == kCustomSubsets && IsCurrentOption(m_dataMgr, kPageLayout, kBooklet) &&
         IsCurrentOption(m_dataMgr, kBookletFinishing, kFoldAndStaple) && CountOverLimit(m_dataMgr);
}

bool CCstHandler_Divide::ApplyRulesAndClear(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                            const std::string& option, Kppf::CWhyCstInfo& why) {
  // The base evaluation runs first, so the kind set below replaces whatever kind it left in `why`.
  if (!CCstHandler_Override::ApplyRulesAndClear(devmode, size, feature, option, why)) return false;
  if (!IsOverLimit(feature, option)) return true;
  if (!IsCurrentOption(m_dataMgr, "PDLKind", "QWL")) {
    why.SetKind(kSilentChange);
    return true;
  }
  why.SetKind(kSelectionChange);
  // The cause carries the current count, for example "16", not the limit it will be lowered to.
  why.AddCause(kSheetsPerSubsets, std::to_string(SheetCount(m_dataMgr)), 0);
  why.AddCause(kPageLayout, kBooklet, 0);
  why.AddCause(kDivide, kCustomSubsets, 0);
  why.AddCause(kBookletFinishing, kFoldAndStaple, 0);
  return true;
}

bool CCstHandler_Divide::Solve(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                               const std::string& option, Kppf::CFinalSolutionsInfo& solutions) {
  if (!CCstHandler_Override::Solve(devmode, size, feature, option, solutions)) return false;
  // Depends only on the limit test, not on the kind reported earlier, so the same count is set
  // under "QWL" as under the other languages. It is added after the base class's own solutions.
  if (IsOverLimit(feature, option)) SolveToLimit(m_dataMgr, solutions);
  return true;
}

// ---------------------------------------------------------------- booklet finishing

bool CCstHandler_BookletFinishing::IsOverLimit(const std::string& feature, const std::string& option) {
  // The language is tested first; outside "PS" the handler adds nothing to its base class's
  // result. "BookletFinishing" is judged by the proposed option, the page layout and division by
  // their current ones.
  return IsPostScript(m_dataMgr) && feature == kBookletFinishing && option == kFoldAndStaple &&
         IsCurrentOption(m_dataMgr, kPageLayout, kBooklet) && IsCurrentOption(m_dataMgr, kDivide, kCustomSubsets) &&
         CountOverLimit(m_dataMgr);
}

bool CCstHandler_BookletFinishing::ApplyRulesAndClear(const DEVMODEW* devmode, DWORD size,
                                                      const std::string& feature, const std::string& option,
                                                      Kppf::CWhyCstInfo& why) {
  if (!CCstHandler_Override::ApplyRulesAndClear(devmode, size, feature, option, why)) return false;
  if (IsOverLimit(feature, option)) why.SetKind(kSilentChange);
  return true;
}

bool CCstHandler_BookletFinishing::Solve(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                         const std::string& option, Kppf::CFinalSolutionsInfo& solutions) {
  if (!CCstHandler_Override::Solve(devmode, size, feature, option, solutions)) return false;
  if (IsOverLimit(feature, option)) SolveToLimit(m_dataMgr, solutions);
  return true;
}

// ---------------------------------------------------------------- fold types

namespace {

// The option names must match the "FoldingType" entries character for character, because
// GetFeatureState compares them as text.
constexpr FoldingTitleGroup kFoldingTitleGroups[] = {
    {"BiFoldSingleTitle", {"BiFoldSingleInside", "BiFoldSingleOutside"}},
    {"BiFoldMultipleTitle", {"BiFoldMutiple", "BiFoldAndStapleMultiple"}},
    {"CTriFoldSingleTitle", {"CTriFoldSingleInside", "CTriFoldSingleOutside"}},
    {"ZTriFoldSingleTitle", {"ZTriFoldSingleInside", "ZTriFoldSingleOutside"}},
};

}  // namespace

const FoldingTitleGroup* FindFoldingTitleGroup(const std::string& feature) {
  for (const FoldingTitleGroup& group : kFoldingTitleGroups) {
    // Compares the text, not the pointers. The result points into the constant table, so the
    // caller need not free it and it stays valid.
    if (feature == group.title) return &group;
  }
  return nullptr;
}

bool CCstHandler_FoldingType::IsOverLimit(const std::string& feature, const std::string& option) {
  // The current "BookletFinishing" is not consulted: the proposed fold type itself stands for
  // folding and stapling, so the limit applies even with that setting "Off".
  return IsPostScript(m_dataMgr) && feature == kFoldingType && option == kFoldAndStapleMultiple &&
         IsCurrentOption(m_dataMgr, kPageLayout, kBooklet) && IsCurrentOption(m_dataMgr, kDivide, kCustomSubsets) &&
         CountOverLimit(m_dataMgr);
}

bool CCstHandler_FoldingType::ApplyRulesAndClear(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                                 const std::string& option, Kppf::CWhyCstInfo& why) {
  if (!CCstHandler_Override::ApplyRulesAndClear(devmode, size, feature, option, why)) return false;
  if (IsOverLimit(feature, option)) why.SetKind(kSilentChange);
  return true;
}

bool CCstHandler_FoldingType::Solve(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                    const std::string& option, Kppf::CFinalSolutionsInfo& solutions) {
  if (!CCstHandler_Override::Solve(devmode, size, feature, option, solutions)) return false;
  if (IsOverLimit(feature, option)) SolveToLimit(m_dataMgr, solutions);
  return true;
}

int32_t CCstHandler_FoldingType::GetFeatureState(const std::string& feature) {
  const FoldingTitleGroup* group = FindFoldingTitleGroup(feature);
  if (!group) return CCstHandler_Override::GetFeatureState(feature);
  for (const char* wanted : group->options) {
    // A fresh list for each option, so entries from the first pass cannot mix with those of the
    // second.
    Kppf::CCstOptionsInfo info;
    // When the options cannot be listed the title is reported as 0, not dimmed.
    if (!GetConstrainedOptions(nullptr, 0, kFoldingType, info)) return 0;
    bool dimmed = false;
    for (const Kppf::CstOptionState& entry : info.GetList()) {
      // The first entry with the wanted name decides. If none matches, `dimmed` stays false and
      // the title gets 0.
      if (entry.option == wanted) {
        dimmed = entry.state == Kppf::kCstActionDimOut;
        break;
      }
    }
    if (!dimmed) return 0;
  }
  // Reached only when neither option ended the loop early, that is, when both were listed as
  // dimmed.
  return Kppf::kCstActionDimOut;
}

}  // namespace sheetui
