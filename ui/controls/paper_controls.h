// Feature controls of the paper settings.
//
//   CEditBox_PaperSummary  the read-only summary of the paper settings on
//                          the paper and output tab and in the advanced
//                          paper and transparency dialogs. It owns the
//                          display information of the trays ("InputBin")
//                          that the control factory makes for it, and opens
//                          the paper menu from the tab. The summary's text
//                          is the edit box's until the summary lines come.
#pragma once

#include <memory>
#include <string>

#include "ui/dialogs/edit_box.h"

namespace sheetui {

class CDspInfo;

class CEditBox_PaperSummary : public CEditBox_Summary {
 public:
  // `trayInfo` (may be null) becomes the box's own.
  CEditBox_PaperSummary(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                        std::unique_ptr<CDspInfo> trayInfo);
  // The trays' display information goes first, then the summary box.
  ~CEditBox_PaperSummary() override;

  // On the tab ("EDT_T003_PaperSummary"): "MN_SelectPaper" while the
  // select-paper button "BTN_T003_SelectPaper" is enabled or is not in the
  // dialog; otherwise, and in the dialogs, none (empty).
  std::string GetMenuName() override;
  // The edit box's refresh, then the summary text (SummaryText) into the
  // window and the state applied. 1.
  LRESULT Refresh(CMsgInfo* message) override;
  // The paper summary of the model with this control's title variants,
  // the trays counted as their display information shows them.
  std::u16string SummaryText();

  // The trays' display information; null when it could not be made.
  CDspInfo* GetTrayInfo() const { return m_trayInfo.get(); }

 private:
  std::unique_ptr<CDspInfo> m_trayInfo;
};

class CEditBox_FinishingSummary : public CEditBox_Summary {
 public:
  using CEditBox_Summary::CEditBox_Summary;
  ~CEditBox_FinishingSummary() override;

  // "MN_SelectFinishing" while the button "BTN_T003_SelectFinishing" is
  // enabled or is not in the dialog; otherwise none (empty).
  std::string GetMenuName() override;
  // The edit box's refresh, then the summary text (SummaryText) into the
  // window and the state applied. 1.
  LRESULT Refresh(CMsgInfo* message) override;
  // The finishing summary of the model with this control's title variants.
  std::u16string SummaryText();
};

}  // namespace sheetui
