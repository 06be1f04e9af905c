// A forms list whose counts, limits, access level and records a test sets:
// the rules of the custom paper-size dialog read nothing else of CForm.
//   local, shared, maxLocal, maxShared, accessLevel   what the counts, the
//                     limits and GetDatabaseAccessLevel answer
//   records           what FindFormByOptionName searches (by OptionName)
//   fixed             FormNames that CanModifyForm refuses at every level;
//                     any other record may be changed at level 3 only,
//                     per-user records at every level
#pragma once

#include <set>
#include <string>
#include <vector>

#include "framework/model/forms_database.h"

namespace sheetui::testing {

class FakeForms : public Kppf::CForm {
 public:
  DWORD local = 0;
  DWORD shared = 0;
  DWORD maxLocal = 8;
  DWORD maxShared = 12;
  DWORD accessLevel = Kppf::kFormAccessAddAndChange;
  std::vector<Kppf::FormRecord> records;
  std::set<std::u16string> fixed;

  DWORD CountLocalForms() override { return local; }
  DWORD CountCommonForms() override { return shared; }
  DWORD GetMaxLocalForms(Kppf::IDataMgr*) override { return maxLocal; }
  DWORD GetMaxCommonForms(Kppf::IDataMgr*) override { return maxShared; }
  DWORD GetDatabaseAccessLevel() override { return accessLevel; }
  bool FindFormByOptionName(const std::string& optionName, Kppf::FormRecord& out) override {
    for (const Kppf::FormRecord& r : records) {
      if (r.OptionName != optionName) continue;
      out = r;
      return true;
    }
    return false;
  }
  bool CanModifyForm(const Kppf::FormRecord& record, DWORD level) override {
    if (fixed.count(record.FormName)) return false;
    return record.FormType == Kppf::kFormTypeLocal || level == Kppf::kFormAccessAddAndChange;
  }
};

}  // namespace sheetui::testing
