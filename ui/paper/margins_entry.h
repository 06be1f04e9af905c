// The entry list and the entry paper-size combo box of the margins dialog,
// and the constraint handler that keeps the six margin entries on
// different paper sizes.
//
//   CCstHandler_PrintMarginsPaperSize  the handler of the entry paper-size
//                      combo box: an entry's list never offers a paper size
//                      that another entry uses (hidden, state 9), and a new
//                      paper size for an entry changes silently, bringing
//                      back the default margins of that entry
//   CComboBox_MarginsPaperSize  the paper size of the selected entry
//                      ("CMB_D071_MarginsPaperSize"), bound to the entry's
//                      "MarginsEntry<n>_PaperSize" with that handler
//   CListBox_MarginsEntry  the entries ("LST_D071_MarginsEntryList", the
//                      options of "MarginsEntryList"), owner-drawn: each row
//                      shows the entry's paper name, and every row is drawn
//                      anew at each refresh
#pragma once

#include <string>

#include "framework/constraints/cst_handler_override.h"
#include "ui/controls/ctrl_with_cst_handler.h"
#include "ui/dialogs/combo_box.h"
#include "ui/dialogs/list_box.h"

namespace Kppf {
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

// The option of "MarginsEntryList" that stands for the margins of every
// other paper size.
inline constexpr char kMarginsOtherSize[] = "MarginsEntry_OtherSize";
// The string of the other sizes' row in the entry list.
inline constexpr UINT kOtherSizesStringId = 35407;

class CCstHandler_PrintMarginsPaperSize : public Kppf::CCstHandler_Override {
 public:
  // Wraps `dataMgr`'s constraint side; reads the entries through `dataMgr`
  // (borrowed).
  explicit CCstHandler_PrintMarginsPaperSize(Kppf::IDataMgr* dataMgr);

  // The wrapped handler's answer; then the paper size of every other entry
  // in use ("MarginsEntry1_PaperSize" ... "MarginsEntry6_PaperSize" but
  // `feature`, not "NotDefined") is hidden (state 9, no text; a listed
  // option keeps the higher state).
  bool GetConstrainedOptions(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                             Kppf::CCstOptionsInfo& info) override;
  // The wrapped handler's explanation; when `option` is not the current
  // option of `feature`, the change is silent (kind 1) with (feature,
  // option) as its cause.
  bool ApplyRules(const DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                  Kppf::CWhyCstInfo& why, bool clear) override;
  // The wrapped handler's solution; when `option` is not the current option
  // of `feature`, the entry's four margins (the prefix is the first 13
  // characters of the feature's name, "MarginsEntry4") are added at their
  // "*DefaultOption:" values, left, right, top and bottom. An entry whose
  // four margins do not each have a default adds none.
  bool Solve(const DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
             Kppf::CFinalSolutionsInfo& solutions) override;

 private:
  bool IsCurrent(const std::string& feature, const std::string& option);

  Kppf::IDataMgr* m_dataMgr;
};

class CComboBox_MarginsPaperSize
    : public CCtrlWithCstHandler<CComboBox, CCstHandler_PrintMarginsPaperSize> {
 public:
  using CCtrlWithCstHandler::CCtrlWithCstHandler;

  // The user's choice. Unless the entry's paper was "NotDefined", the
  // handler's solution for the chosen paper is written first, each setting
  // directly; then the combo box's own selection handling.
  LRESULT OnSelEndOk(CMsgInfo& message) override;
};

class CListBox_MarginsEntry : public CListBox {
 public:
  using CListBox::CListBox;

  // The base refresh, then the whole list drawn again (its rows show paper
  // names that other controls change).
  LRESULT Refresh(CMsgInfo* message) override;
  // The row's text (RowText) from the small icon's width + 1, one line
  // centred, on a transparent background.
  void DrawItemText(DRAWITEMSTRUCT* item) override;

  // The text of the entry `option` (an option of "MarginsEntryList"): an
  // entry in use shows the "DisplayNameBase" of its paper, one not in use
  // the display name of "NotDefined", the other sizes string 35407 of the
  // string modules. Empty when it cannot be read.
  std::u16string RowText(const std::string& option);
};

}  // namespace sheetui
