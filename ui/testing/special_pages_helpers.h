// Test inputs of the special pages: the options of the special-page
// features with their "*Value:" numbers and display names, in a scripted
// data manager. The numbers are those the value packed by
// framework/settings/testdata/special_pages_summary.py uses; every
// enumerated field has numbers of its own, and no option has the number 0,
// so an option text the maps do not know (written as 0) reads back as
// empty.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include "ui/specialpages/sp_list_view_display_info.h"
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

// The settings the Add dialogs leave behind, as a dialog opened on the
// defaults would: an A4 white plain sheet in millimetres for the front
// cover, inserts and exceptions, an A3 blue one for the back cover, one
// sheet per insert after the pages of "InsertPages", exceptions keeping
// the job's duplex setting, no "NoChange" choice, page lists up to
// "*MaxValue:" 999. "CoverPrintingOptions" and "BackCoverPrintingOptions"
// read "Changed" and have the defaults "Printed" and "PrintOnBack", so a
// reset shows. Tests change single entries of dm.current.
inline void SetSpecialPageSettings(ScriptedDataMgr& dm) {
  for (const char* twin : {"", "2nd"}) {
    const std::string t = twin;
    dm.current["SPPaperSize" + t] = t.empty() ? "A4" : "A3";
    dm.current["SPPaperColor" + t] = t.empty() ? "White" : "Blue";
    dm.current["SPPaperType" + t] = "Plain";
    dm.current["SPTray8Inserter" + t] = "Off";
    dm.current["SPCustomPageLength" + t] = "0";
    dm.current["SPCustomPageWidth" + t] = "0";
  }
  dm.current["Units"] = "Millimeter";
  dm.current["CoverOptions"] = "None";
  dm.current["CoverPrintingOptions"] = "Changed";
  dm.current["BackCoverPrintingOptions"] = "Changed";
  dm.featureAttributes[{"CoverPrintingOptions", "DefaultOption"}] = {"Printed"};
  dm.featureAttributes[{"BackCoverPrintingOptions", "DefaultOption"}] = {"PrintOnBack"};
  dm.current["InsertOptions"] = "After";
  dm.current["InsertQuantity"] = "1";
  dm.current["InsertPages"] = "";
  dm.current["ExceptionDuplex"] = "None";
  dm.current["ExceptionPages"] = "";
  for (const char* f : {"SPPaperSizeNoChange", "SPPaperColorNoChange", "SPPaperTypeNoChange", "ExceptionDuplexNoChange"})
    dm.current[f] = "Off";
  dm.featureAttributes[{"InsertPages", "*MaxValue:"}] = {"999"};
  dm.featureAttributes[{"ExceptionPages", "*MaxValue:"}] = {"999"};
  dm.current["NumberInSequence"] = "1";
}

// Elements for the tests' lists: A4 white plain in millimetres unless told.
inline std::unique_ptr<CSPElement> FrontCover(const std::string& coverOptions = "FrontOnly",
                                              const std::string& paperSize = "A4") {
  return std::make_unique<CSP_CoverElement>(coverOptions, paperSize, "White", "Plain", "Printed", "Off", "Millimeter",
                                            0, 0, kSPKindFrontCover, kSPNotSelected);
}
inline std::unique_ptr<CSPElement> BackCover(const std::string& coverOptions = "BackOnly",
                                             const std::string& paperSize = "A3") {
  return std::make_unique<CSP_CoverElement>(coverOptions, paperSize, "Blue", "Plain", "PrintOnBack", "Off",
                                            "Millimeter", 0, 0, kSPKindBackCover, kSPNotSelected);
}
// An insert after `page`; page 0 is an insert before the first page.
inline std::unique_ptr<CSPElement> Insert(int32_t page, int32_t quantity = 1, const std::string& paperSize = "A4") {
  return std::make_unique<CSP_InsertElement>(page == 0 ? "Before" : "After", paperSize, "White", "Plain", "Off",
                                             "Millimeter", quantity, page, 0, 0, kSPNotSelected);
}
inline std::unique_ptr<CSPElement> Exception(int32_t first, int32_t last, const std::string& paperSize = "A4",
                                             const std::string& duplex = "None") {
  auto e = std::make_unique<CSP_ExceptionElement>(paperSize, "White", "Plain", "Millimeter", 0, 0, kSPNotSelected);
  e->SetExceptionDuplex(duplex);
  e->SetFirstPage(first);
  e->SetLastPage(last);
  return e;
}
inline std::unique_ptr<CSPElement> Selected(std::unique_ptr<CSPElement> e) {
  e->SetSelectionState(kSPSelected);
  return e;
}

// A list as one line: "F" and "B" for the covers, "I<page>" an insert
// ("I0" before the first page), "E<first>[-<last>]:<paper size>" an
// exception, "*" after a selected element; separated by blanks.
inline std::string DescribeSPList(const SPElementList& list) {
  std::string text;
  for (const std::unique_ptr<CSPElement>& e : list) {
    if (!text.empty()) text += ' ';
    switch (e->GetKind()) {
      case kSPKindFrontCover:
        text += 'F';
        break;
      case kSPKindBackCover:
        text += 'B';
        break;
      case kSPKindInsert:
        text += 'I' + std::to_string(e->GetInsertPage());
        break;
      case kSPKindException:
        text += 'E' + std::to_string(e->GetFirstPage());
        if (e->GetLastPage() != e->GetFirstPage()) text += '-' + std::to_string(e->GetLastPage());
        text += ':' + e->GetPaperSize();
        break;
      default:
        text += '?';
        break;
    }
    if (e->GetSelectionState() == kSPSelected) text += '*';
  }
  return text;
}

}  // namespace sheetui::testing
