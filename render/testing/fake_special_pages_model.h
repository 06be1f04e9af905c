// Test support for the special pages' job ticket: the PDEV's fake model
// (fake_ddm_model.h) that also answers option lists and values of bytes,
// filled with the options a ticket translates.
//
// The options and their numbers (every enumerated field its own, so a
// field read at the wrong offset or looked up in the wrong table shows):
//   SPPaperType   Plain 1, Tab2 18        PaperType   the same names, with
//   SPPaperColor  White 1, Blue 2           keyword stationery, tab-stock
//   Duplex        None 80, Long 81        PaperColor  keyword white, blue
//   CoverPrintingOptions Blank 65 (print-none), Printed 66 (print-front)
//   Duplex's texts  one-sided, two-sided-long-edge
//   SPPaperSize   A4 9 (integer (21000,29700)), SpecifySize 256, Bare 7
//                 (no QPIF texts)
//   SPTray8Inserter  Off 96, On 97        InsertOptions  Before 5, After 6
#pragma once

#include <algorithm>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "compat/win_types.h"
#include "render/testing/fake_ddm_model.h"

namespace render::testing {

class FakeSpecialPagesModel : public FakeDdmModel {
 public:
  // An option of `feature` (appended to its list) with its keywords.
  void AddOption(const std::string& feature, const std::string& option,
                 std::initializer_list<std::pair<const char*, std::string>> keywords) {
    optionLists[feature].push_back(option);
    for (const auto& [keyword, text] : keywords) optionAttributes[feature + "/" + option + "/" + keyword] = {text};
  }
  // The options of a ticket (the table above), "pfsst_QPIF_SpecialPages"
  // "ON" and no summary yet.
  void AddTicketOptions() {
    current["pfsst_QPIF_SpecialPages"] = "ON";
    AddOption("SPPaperType", "Plain", {{"*Value:", "1"}});
    AddOption("SPPaperType", "Tab2", {{"*Value:", "18"}});
    AddOption("PaperType", "Plain", {{"*QPIFSyntax:", "keyword"}, {"*QPIFValue:", "stationery"}});
    AddOption("PaperType", "Tab2", {{"*QPIFSyntax:", "keyword"}, {"*QPIFValue:", "tab-stock"}});
    AddOption("SPPaperColor", "White", {{"*Value:", "1"}});
    AddOption("SPPaperColor", "Blue", {{"*Value:", "2"}});
    AddOption("PaperColor", "White", {{"*QPIFSyntax:", "keyword"}, {"*QPIFValue:", "white"}});
    AddOption("PaperColor", "Blue", {{"*QPIFSyntax:", "keyword"}, {"*QPIFValue:", "blue"}});
    AddOption("Duplex", "None", {{"*Value:", "80"}, {"*QPIFSyntax:", "keyword"}, {"*QPIFValue:", "one-sided"}});
    AddOption("Duplex", "Long",
              {{"*Value:", "81"}, {"*QPIFSyntax:", "keyword"}, {"*QPIFValue:", "two-sided-long-edge"}});
    AddOption("CoverPrintingOptions", "Blank",
              {{"*Value:", "65"}, {"*QPIFSyntax:", "keyword"}, {"*QPIFValue:", "print-none"}});
    AddOption("CoverPrintingOptions", "Printed",
              {{"*Value:", "66"}, {"*QPIFSyntax:", "keyword"}, {"*QPIFValue:", "print-front"}});
    AddOption("SPPaperSize", "A4", {{"*Value:", "9"}, {"*QPIFSyntax:", "integer"}, {"*QPIFValue:", "(21000,29700)"}});
    AddOption("SPPaperSize", "SpecifySize", {{"*Value:", "256"}});
    AddOption("SPPaperSize", "Bare", {{"*Value:", "7"}});
    AddOption("SPTray8Inserter", "Off", {{"*Value:", "96"}});
    AddOption("SPTray8Inserter", "On", {{"*Value:", "97"}});
    AddOption("InsertOptions", "Before", {{"*Value:", "5"}});
    AddOption("InsertOptions", "After", {{"*Value:", "6"}});
  }

  HRESULT EnumOptions(const std::string& feature, std::vector<std::string>& options, DWORD) override {
    const auto it = optionLists.find(feature);
    if (it == optionLists.end()) return E_FAIL;
    options.insert(options.end(), it->second.begin(), it->second.end());
    return S_OK;
  }
  // As the model answers a value of bytes: `size` in, the buffer's size;
  // out, the bytes written, or those needed and E_OUTOFMEMORY when they
  // do not fit.
  HRESULT GetBinaryValue(const std::string& feature, BYTE* buffer, DWORD* size) override {
    ++binaryReads;
    const auto it = binaryValues.find(feature);
    if (it == binaryValues.end() || size == nullptr) return E_FAIL;
    const std::vector<BYTE>& value = it->second;
    if (value.size() > *size) {
      *size = static_cast<DWORD>(value.size());
      return E_OUTOFMEMORY;
    }
    if (!value.empty() && buffer == nullptr) return E_INVALIDARG;
    std::copy(value.begin(), value.end(), buffer);
    *size = static_cast<DWORD>(value.size());
    return S_OK;
  }

  std::map<std::string, std::vector<std::string>> optionLists;
  std::map<std::string, std::vector<BYTE>> binaryValues;
  int binaryReads = 0;
};

}  // namespace render::testing
