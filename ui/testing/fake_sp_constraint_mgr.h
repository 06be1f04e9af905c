// A special-page constraint manager for the tests: the options its rules
// disable are a set the test fills, and while it lives it is the process's
// manager (the list model reaches it through GetSPConstraintMgr). Which of
// an element's texts count follows the real manager: a cover's
// CoverOptions text, printing option, paper size and paper type; an
// insert's paper size and type; an exception's duplex option, paper size
// and type.
#pragma once

#include <initializer_list>
#include <set>
#include <string>

#include "ui/specialpages/sp_constraint_mgr.h"
#include "ui/specialpages/sp_element.h"

namespace sheetui::testing {

class FakeSPConstraintMgr : public ISPConstraintMgr {
 public:
  FakeSPConstraintMgr() : previous_(SetSPConstraintMgrLookup(&Lookup)) { current_ = this; }
  ~FakeSPConstraintMgr() override {
    SetSPConstraintMgrLookup(previous_);
    current_ = nullptr;
  }
  FakeSPConstraintMgr(const FakeSPConstraintMgr&) = delete;
  FakeSPConstraintMgr& operator=(const FakeSPConstraintMgr&) = delete;

  // Option texts the constraints disable.
  std::set<std::string> disabled;
  // The data manager of the last question, and the number of questions.
  Kppf::IDataMgr* askedWith = nullptr;
  int questions = 0;

  bool UsesDisabledOption(Kppf::IDataMgr* dataMgr, const CSPElement* element) override {
    askedWith = dataMgr;
    ++questions;
    if (!element) return false;
    switch (element->GetKind()) {
      case kSPKindFrontCover:
      case kSPKindBackCover:
        return AnyDisabled({element->GetCoverOptions(), element->GetPrintingOptions(), element->GetPaperSize(),
                            element->GetPaperType()});
      case kSPKindInsert:
        return AnyDisabled({element->GetPaperSize(), element->GetPaperType()});
      case kSPKindException:
        return AnyDisabled({element->GetExceptionDuplex(), element->GetPaperSize(), element->GetPaperType()});
      default:
        return false;
    }
  }

 private:
  bool AnyDisabled(std::initializer_list<std::string> texts) const {
    for (const std::string& t : texts)
      if (disabled.count(t)) return true;
    return false;
  }
  static ISPConstraintMgr* Lookup(Kppf::IDataMgr*) { return current_; }

  inline static FakeSPConstraintMgr* current_ = nullptr;
  SPConstraintMgrLookup previous_;
};

}  // namespace sheetui::testing
