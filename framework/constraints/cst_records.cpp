/*
 * Holds the results of a constraint check as small lists in insertion order, looked up by feature
 * or option name. The feature and option lists combine entries in two ways: Add keeps the
 * numerically highest state for a name, while Merge lets the later list win unless that would turn
 * a state of 5 or above into one of 4 or below. Causes, results and chosen solutions are kept in
 * separate records, and the solution set pairs its list with a name-to-index map that must change
 * in step with it.
 */
#include "framework/constraints/cst_handler.h"

#include <algorithm>

namespace Kppf {

bool IsSelectableCstAction(int32_t kind) {
  // Tests by exclusion, so 0 and any unlisted value count as selectable.
  return kind != kCstActionNotAllow && kind != kCstActionDimOut && kind != kCstActionHide;
}

bool IsChangeCstAction(int32_t kind) { return kind >= 1 && kind <= 4; }

namespace {
// A display or refusal state (5 and above) is not replaced by a change kind.
bool MergeReplaces(int32_t existing, int32_t incoming) { return !(incoming <= 4 && existing >= 5); }
}  // namespace

// ---- CCstFeaturesInfo

CCstFeaturesInfo::~CCstFeaturesInfo() = default;

// Returns the live list, so a later Add or Merge can invalidate iterators into it.
const std::vector<CstFeatureState>& CCstFeaturesInfo::GetList() const { return m_list; }

void CCstFeaturesInfo::Add(const std::string& feature, int32_t state) {
  for (auto& entry : m_list) {
    if (entry.feature == feature) {
      if (state > entry.state) entry.state = state;
      return;
    }
  }
  m_list.push_back({feature, state});
}

// Order matters, and a state can go down: incoming 2 replaces 4, and 5 replaces 7, but 4 leaves an
// existing 5 alone.
void CCstFeaturesInfo::Merge(const CCstFeaturesInfo& other) {
  for (const auto& incoming : other.GetList()) {
    auto it = std::find_if(m_list.begin(), m_list.end(),
                           [&](const CstFeatureState& e) { return e.feature == incoming.feature; });
    if (it == m_list.end()) {
      m_list.push_back(incoming);
    } else if (MergeReplaces(it->state, incoming.state)) {
      it->state = incoming.state;
    }
  }
}

void CCstFeaturesInfo::Clear() { m_list.clear(); }

// ---- CCstOptionsInfo

CCstOptionsInfo::~CCstOptionsInfo() = default;

const std::vector<CstOptionState>& CCstOptionsInfo::GetList() const { return m_list; }

void CCstOptionsInfo::Add(const std::string& option, int32_t state, const std::string& text) {
  for (auto& entry : m_list) {
    if (entry.option == option) {
      // The text moves only with a strictly higher state, so on a tie the first text stays.
      if (state > entry.state) {
        entry.state = state;
        entry.text = text;
      }
      return;
    }
  }
  m_list.push_back({option, state, text});
}

void CCstOptionsInfo::Merge(const CCstOptionsInfo& other) {
  for (const auto& incoming : other.GetList()) {
    auto it = std::find_if(m_list.begin(), m_list.end(),
                           [&](const CstOptionState& e) { return e.option == incoming.option; });
    if (it == m_list.end()) {
      m_list.push_back(incoming);
    } else if (MergeReplaces(it->state, incoming.state)) {
      it->state = incoming.state;
      // Unlike in Add, an equal state also passes the test, so the later text wins a tie.
      it->text = incoming.text;
    }
  }
}

// ---- CWhyCstInfo

CWhyCstInfo::~CWhyCstInfo() = default;

void CWhyCstInfo::Clear() {
  m_kind = 0;
  m_causes.clear();
  m_results.clear();
  m_others.clear();
  m_text.clear();
}

const std::vector<CstSolution>& CWhyCstInfo::GetCauses() const { return m_causes; }
const std::vector<CstSolution>& CWhyCstInfo::GetOthers() const { return m_others; }
const std::vector<CstSolution>& CWhyCstInfo::GetResults() const { return m_results; }
int32_t CWhyCstInfo::GetKind() const { return m_kind; }
const std::string& CWhyCstInfo::GetText() const { return m_text; }
void CWhyCstInfo::SetKind(int32_t kind) { m_kind = kind; }
void CWhyCstInfo::SetText(const std::string& text) { m_text = text; }

void CWhyCstInfo::AddCause(const std::string& feature, const std::string& option, int32_t kind) {
  for (const auto& cause : m_causes) {
    // Only the feature is compared: a second cause with another option or kind is dropped.
    if (cause.feature == feature) return;
  }
  m_causes.push_back({feature, option, kind});
}

// Repeats are kept here, as in AddResult.
void CWhyCstInfo::AddOther(const std::string& feature, const std::string& option, int32_t kind) {
  m_others.push_back({feature, option, kind});
}

void CWhyCstInfo::AddResult(const std::string& feature, const std::string& option, int32_t kind) {
  m_results.push_back({feature, option, kind});
}

// ---- CFinalSolutionsInfo

CFinalSolutionsInfo::~CFinalSolutionsInfo() = default;

const std::vector<CstSolution>& CFinalSolutionsInfo::GetSolutions() const { return m_solutions; }

bool CFinalSolutionsInfo::Contains(const std::string& feature, const std::string& option) const {
  const auto it = m_positions.find(feature);
  return it != m_positions.end() && m_solutions[it->second].option == option;
}

void CFinalSolutionsInfo::SetSolution(const std::string& feature, const std::string& option) {
  // The size before the push is the index of the new entry: with two solutions stored, a third
  // feature maps to 2.
  const auto [it, added] = m_positions.try_emplace(feature, m_solutions.size());
  if (!added) {
    // Overwriting in place keeps the feature's position and leaves the other indices valid.
    m_solutions[it->second].option = option;
    return;
  }
  m_solutions.push_back({feature, option, 0});
}

void CFinalSolutionsInfo::Clear() {
  m_solutions.clear();
  // Indices left behind would point past the end of the emptied list. The two flags keep their
  // values.
  m_positions.clear();
}
void CFinalSolutionsInfo::SetLockedWarning(bool set) { m_lockedWarning = set; }
bool CFinalSolutionsInfo::HasLockedWarning() const { return m_lockedWarning; }
bool CFinalSolutionsInfo::IsInstallableOption() const { return m_installableOption; }
void CFinalSolutionsInfo::SetInstallableOption(bool set) { m_installableOption = set; }

}  // namespace Kppf
