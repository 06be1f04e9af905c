// The booklet sheet limit: the most sheets the finisher folds and staples
// into one booklet ("MaxBookletNumber"), the tests that apply it, and the
// constraint handlers of the division, booklet-finishing and fold-type
// choices that lower the sheet count to the limit when a change would
// exceed it.
//
// Every test reads "SheetsPerSubsets" as an integer (0 when it cannot be
// read, which is never over the limit) and is true only when that count is
// greater than the limit; the other settings are compared with
// IsCurrentOption (exact, case-sensitive).
#pragma once

#include <cstdint>
#include <string>

#include "framework/constraints/cst_handler_override.h"

namespace Kppf {
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

// The limit: the current option of "MaxBookletNumber" after its last
// underscore ("Max_15" is 15, "20" is 20), read as C atoi does (leading
// digits, 0 when there are none). 0 when it cannot be read, so every
// positive count is then over the limit.
int32_t GetMaxBookletNumber(Kppf::IDataMgr* dataMgr);
// The limit an option of "MaxBookletNumber" names, as above (a count
// beyond 32 bits is clamped).
int32_t ParseMaxBookletNumber(const std::string& option);

// A custom-subset booklet ("PageLayout" "Booklet", "Divide"
// "CustomSubsets") that is folded and stapled ("BookletFinishing"
// "FoldAndStaple") with more sheets per subset than the limit.
bool IsSheetsPerSubsetOverLimit(Kppf::IDataMgr* dataMgr);

// The handler of the division choice. Over the limit (see IsOverLimit) the
// evaluation asks for the sheet count to be lowered: silently under a page
// language other than "QWL", after the user confirmed under "QWL"; the
// solution sets "SheetsPerSubsets" to the limit.
class CCstHandler_Divide : public Kppf::CCstHandler_Override {
 public:
  // Neither is owned.
  CCstHandler_Divide(Kppf::ICstHandler* main, Kppf::IDataMgr* dataMgr)
      : CCstHandler_Override(main), m_dataMgr(dataMgr) {}

  // The wrapped handler's explanation (false ends it, nothing added). Over
  // the limit the kind becomes 1 (silent) under a language other than
  // "QWL"; under "QWL" it becomes 3 (the user confirms) with the causes
  // ("SheetsPerSubsets", its count), ("PageLayout", "Booklet"), ("Divide",
  // "CustomSubsets") and ("BookletFinishing", "FoldAndStaple"). True.
  bool ApplyRulesAndClear(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                          const std::string& option, Kppf::CWhyCstInfo& why) override;
  // The wrapped handler's solve (false ends it); over the limit
  // "SheetsPerSubsets" takes the limit as decimal text. True.
  bool Solve(const DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
             Kppf::CFinalSolutionsInfo& solutions) override;
  // The change is "Divide" to "CustomSubsets" of a folded and stapled
  // booklet whose sheet count is over the limit.
  virtual bool IsOverLimit(const std::string& feature, const std::string& option);

 private:
  Kppf::IDataMgr* m_dataMgr;
};

// The handler of the booklet-finishing choice: under "PDLKind" "PS" only,
// choosing "FoldAndStaple" for a custom-subset booklet over the limit
// lowers the sheet count to the limit silently.
class CCstHandler_BookletFinishing : public Kppf::CCstHandler_Override {
 public:
  CCstHandler_BookletFinishing(Kppf::ICstHandler* main, Kppf::IDataMgr* dataMgr)
      : CCstHandler_Override(main), m_dataMgr(dataMgr) {}

  // The wrapped handler's explanation (false ends it); over the limit the
  // kind becomes 1. True.
  bool ApplyRulesAndClear(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                          const std::string& option, Kppf::CWhyCstInfo& why) override;
  // The wrapped handler's solve (false ends it); over the limit
  // "SheetsPerSubsets" takes the limit. True.
  bool Solve(const DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
             Kppf::CFinalSolutionsInfo& solutions) override;
  virtual bool IsOverLimit(const std::string& feature, const std::string& option);

 private:
  Kppf::IDataMgr* m_dataMgr;
};

// The option groups of the folding dialog's titles: a title feature and
// its two "FoldingType" options.
struct FoldingTitleGroup {
  const char* title;
  const char* options[2];
};
// "BiFoldSingleTitle", "BiFoldMultipleTitle", "CTriFoldSingleTitle",
// "ZTriFoldSingleTitle" with their options ("BiFoldMutiple" is spelled so
// in the description data). Null for another feature.
const FoldingTitleGroup* FindFoldingTitleGroup(const std::string& feature);

// The handler of the fold types and their group titles: under "PDLKind"
// "PS", "BiFoldAndStapleMultiple" for a custom-subset booklet over the
// limit lowers the sheet count silently; a title is dimmed when both its
// fold types are.
class CCstHandler_FoldingType : public Kppf::CCstHandler_Override {
 public:
  CCstHandler_FoldingType(Kppf::ICstHandler* main, Kppf::IDataMgr* dataMgr)
      : CCstHandler_Override(main), m_dataMgr(dataMgr) {}

  bool ApplyRulesAndClear(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                          const std::string& option, Kppf::CWhyCstInfo& why) override;
  bool Solve(const DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
             Kppf::CFinalSolutionsInfo& solutions) override;
  // A title feature: 8 (dimmed) when both its options of "FoldingType" are
  // listed as state 8 by the constrained options; 0 as soon as one is
  // missing or in another state. Any other feature: the wrapped handler's
  // state.
  int32_t GetFeatureState(const std::string& feature) override;
  // "PDLKind" "PS", the change "FoldingType" to "BiFoldAndStapleMultiple",
  // a custom-subset booklet and a sheet count over the limit.
  virtual bool IsOverLimit(const std::string& feature, const std::string& option);

 private:
  Kppf::IDataMgr* m_dataMgr;
};

}  // namespace sheetui
