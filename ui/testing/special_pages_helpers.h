// Test inputs of the special pages: the options of the special-page
// features with their "*Value:" numbers and display names, in a scripted
// data manager. The numbers are those the value packed by
// framework/settings/testdata/special_pages_summary.py uses; every
// enumerated field has numbers of its own, and no option has the number 0,
// so an option text the maps do not know (written as 0) reads back as
// empty.
#pragma once

#include <initializer_list>
#include <string>

#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui::testing {

// The display name the helpers give option `option`: "<option> name".
inline std::u16string SPOptionName(const std::string& option) { return Kppf::Utf8ToWide(option + " name"); }

// Adds the options of the special-page features (and their back-cover
// twins, with the same numbers) to `dm`, each with its display name.
inline void AddSpecialPageOptions(ScriptedDataMgr& dm) {
  struct Option {
    const char* option;
    const char* value;
  };
  auto add = [&dm](std::initializer_list<const char*> features, std::initializer_list<Option> options) {
    for (const char* feature : features)
      for (const Option& o : options) dm.AddOption(feature, o.option, SPOptionName(o.option), o.value);
  };
  add({"CoverOptions"}, {{"FrontOnly", "1"}, {"BackOnly", "2"}, {"Both", "3"}, {"BothDifferent", "4"}});
  add({"SPPaperSize", "SPPaperSize2nd"}, {{"A4", "9"}, {"A3", "8"}, {"SpecifySize", "256"}});
  add({"SPPaperColor", "SPPaperColor2nd"}, {{"White", "1"}, {"Blue", "2"}, {"Custom1", "33"}});
  add({"SPPaperType", "SPPaperType2nd"}, {{"Plain", "1"}, {"Tab2", "18"}, {"Custom1", "49"}});
  add({"CoverPrintingOptions"}, {{"Printed", "66"}});
  add({"BackCoverPrintingOptions"}, {{"PrintOnBack", "67"}});
  add({"InsertOptions"}, {{"Before", "5"}, {"After", "6"}});
  add({"ExceptionDuplex"}, {{"None", "80"}, {"Simplex", "81"}});
  add({"SPTray8Inserter", "SPTray8Inserter2nd"}, {{"Off", "96"}, {"On", "97"}});
  add({"Units"}, {{"Millimeter", "112"}, {"Inches", "113"}, {"Point", "114"}});
}

}  // namespace sheetui::testing
