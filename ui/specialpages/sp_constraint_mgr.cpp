/*
 * Keeps lists of option values that the constraint engine dims or hides while the Add dialogs
 * count as open, and tests elements against them. Refresh fills the lists: it marks the dialogs
 * open, runs the collectors and puts the marks back. Questions about an element search those lists
 * and never ask the engine, so an answer is as old as the last refresh. Callers reach the manager
 * through an installed lookup or, without one, through the single instance held here.
 */
#include "ui/specialpages/sp_constraint_mgr.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_rule.h"
#include "framework/platform/data_mgr.h"
#include "ui/specialpages/sp_element.h"

namespace sheetui {

namespace {

SPConstraintMgrLookup g_lookup = nullptr;

// The process-wide manager; released at exit with the other statics.
std::unique_ptr<CSPConstraintMgr>& Instance() {
  static std::unique_ptr<CSPConstraintMgr> instance;
  return instance;
}

constexpr const char* kDialogMarks[] = {"IsOpenAddCoversDialog", "IsOpenAddInsertsDialog", "IsOpenAddExceptionsDialog"};

// The comparison is exact and case-sensitive: with "Both" in the list, "both" is not found. An
// empty list holds nothing.
bool Holds(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

SPConstraintMgrLookup SetSPConstraintMgrLookup(SPConstraintMgrLookup lookup) {
  const SPConstraintMgrLookup previous = g_lookup;
  g_lookup = lookup;
  return previous;
}

ISPConstraintMgr* GetSPConstraintMgr(Kppf::IDataMgr* dataMgr) {
  // Does not make the instance, so without a lookup the answer is null until GetInstance has run,
  // and again after ReleaseInstance.
  return g_lookup ? g_lookup(dataMgr) : Instance().get();
}

// ---------------------------------------------------------------- CSPConstraintMgr

CSPConstraintMgr* CSPConstraintMgr::GetInstance() {
  std::unique_ptr<CSPConstraintMgr>& instance = Instance();
  if (!instance) instance = std::make_unique<CSPConstraintMgr>();
  return instance.get();
}

void CSPConstraintMgr::ReleaseInstance() { Instance().reset(); }

CSPConstraintMgr::~CSPConstraintMgr() {
  m_coverOptions.clear();
  m_coverPrintingOptions.clear();
  m_exceptionDuplex.clear();
  m_paperSizes.clear();
  m_paperTypes.clear();
}

bool CSPConstraintMgr::IsElementDisabled(const CSPElement* element) {
  if (!element) return false;
  switch (element->GetKind()) {
    case kSPKindFrontCover:
    case kSPKindBackCover:
      return Holds(m_coverOptions, element->GetCoverOptions()) ||
             Holds(m_coverPrintingOptions, element->GetPrintingOptions()) ||
             Holds(m_paperSizes, element->GetPaperSize()) || Holds(m_paperTypes, element->GetPaperType());
    // An insert's cover text is left out on purpose, so it cannot disable the insert even when it
    // stands in the cover list.
    case kSPKindInsert:
      return Holds(m_paperSizes, element->GetPaperSize()) || Holds(m_paperTypes, element->GetPaperType());
    case kSPKindException:
      return Holds(m_exceptionDuplex, element->GetExceptionDuplex()) || Holds(m_paperSizes, element->GetPaperSize()) ||
             Holds(m_paperTypes, element->GetPaperType());
    default:
      return false;
  }
}

bool CSPConstraintMgr::UsesDisabledOption(Kppf::IDataMgr*, const CSPElement* element) {
  return IsElementDisabled(element);
}

void CSPConstraintMgr::CollectCoverOptions(Kppf::IDataMgr* dataMgr) {
  CollectDisabledOptions(dataMgr, "CoverOptions", m_coverOptions);
  CollectDisabledOptions(dataMgr, "CoverPrintingOptions", m_coverPrintingOptions);
}

void CSPConstraintMgr::CollectInsertOptions(Kppf::IDataMgr*) {}

void CSPConstraintMgr::CollectExceptionOptions(Kppf::IDataMgr* dataMgr) {
  CollectDisabledOptions(dataMgr, "ExceptionDuplex", m_exceptionDuplex);
}

void CSPConstraintMgr::CollectPaperOptions(Kppf::IDataMgr* dataMgr) {
  CollectDisabledOptions(dataMgr, "SPPaperSize", m_paperSizes);
  CollectDisabledOptions(dataMgr, "SPPaperType", m_paperTypes);
}

// Appends without emptying the target. Refresh clears the lists beforehand; a collector run twice
// on its own would store each option twice.
void CSPConstraintMgr::CollectDisabledOptions(Kppf::IDataMgr* dataMgr, const std::string& feature,
                                              std::vector<std::string>& target) {
  if (!dataMgr) return;
  Kppf::CCstOptionsInfo info;
  dataMgr->GetConstrainedOptions(nullptr, 0, feature, info);
  for (const Kppf::CstOptionState& entry : info.GetList()) {
    if (entry.state == Kppf::kCstDimOut || entry.state == Kppf::kCstHide) target.push_back(entry.option);
  }
}

void CSPConstraintMgr::Refresh(Kppf::IDataMgr* dataMgr) {
  m_coverOptions.clear();
  m_coverPrintingOptions.clear();
  m_exceptionDuplex.clear();
  m_paperSizes.clear();
  m_paperTypes.clear();
  // The lists are already empty here, so a refresh with a null data manager leaves every element
  // enabled instead of keeping old answers.
  if (!dataMgr) return;
  std::string before[std::size(kDialogMarks)];
  for (size_t i = 0; i < std::size(kDialogMarks); ++i) {
    // The old value must be read before "True" overwrites it. A failed read is stored as empty
    // text, which the last loop then writes back.
    if (FAILED(dataMgr->GetCurrentOption(kDialogMarks[i], before[i]))) before[i].clear();
    dataMgr->SetCurrentOption(kDialogMarks[i], "True");
  }
  // The collectors have to run between the two loops, because rules that depend on an open dialog
  // apply only while its mark reads "True".
  CollectCoverOptions(dataMgr);
  CollectInsertOptions(dataMgr);
  CollectExceptionOptions(dataMgr);
  CollectPaperOptions(dataMgr);
  for (size_t i = 0; i < std::size(kDialogMarks); ++i) dataMgr->SetCurrentOption(kDialogMarks[i], before[i]);
}

}  // namespace sheetui
