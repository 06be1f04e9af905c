// The poster and booklet dialog of the page language "QWL" and the
// controls around the poster check (ui/paper/poster_check.h).
//
//   CDlgPosterBooklet             the four "DLG_D061_PosterBooklet..."
//                                 dialogs: "IsOpenPosterBookletDialog" is
//                                 "True" from the dialog's initialisation
//                                 until it is deleted; tooltips always on
//   CStaticText_CenterMarginInfo  the display name of "CenterMarginInfo"
//                                 with the display name of the booklet
//                                 limit's option in its first "%s"
//   CRadioButtons_PageLayoutQWL,  the page layout, the poster's tiles and
//   CIconicComboBox_PosterMode,   the basic tab's paper sizes: their changes
//   CComboBox_PaperSizeQWL        go through CCstHandler_Poster and are
//                                 followed by the poster check; the paper
//                                 sizes choose "SpecifySize" as the other
//                                 paper-size lists do (SelectPaperSize)
//   CSpinEditBox_SheetsPerSubsets the sheet count: a count over the booklet
//                                 limit asks whether folding and stapling
//                                 are to be switched off; No puts the count
//                                 back
#pragma once

#include <memory>
#include <new>
#include <string>

#include "ui/controls/ctrl_with_cst_handler.h"
#include "ui/dialogs/combo_box.h"
#include "ui/dialogs/edit_box_value.h"
#include "ui/dialogs/radio_buttons.h"
#include "ui/dialogs/static_text.h"
#include "ui/entry/named_pages.h"
#include "ui/paper/poster_check.h"

namespace sheetui {

class CDlgPosterBooklet : public CDspMarkedDlg {
 public:
  CDlgPosterBooklet(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission)
      : CDspMarkedDlg(owner, dataMgr, name, permission, "IsOpenPosterBookletDialog") {}

  // "IsOpenPosterBookletDialog" "True", then the dialog's own.
  LRESULT OnInitDialog(CMsgInfo& message) override;
  // True: the dialog's tooltips do not follow the user's setting.
  bool IsToolTipEnabled() override { return true; }
};

// A control whose changes are followed by the poster check: its handler is
// a CCstHandler_Poster over the data manager's constraint side, the
// warnings owned by the control's window.
template <class Base>
class CCtrlWithPosterHandler : public CCtrlWithCstHandler<Base, CCstHandler_Poster> {
 public:
  using CCtrlWithCstHandler<Base, CCstHandler_Poster>::CCtrlWithCstHandler;

 protected:
  std::unique_ptr<Kppf::ICstHandler> CreateCstHandler() override {
    Kppf::IDataMgr* dataMgr = this->m_dataMgr;
    return std::unique_ptr<Kppf::ICstHandler>(new (std::nothrow) CCstHandler_Poster(
        dataMgr ? dataMgr->GetConstraintSide() : nullptr, dataMgr, this->GetWindow()));
  }
};

class CRadioButtons_PageLayoutQWL : public CCtrlWithPosterHandler<CRadioButtons> {
 public:
  using CCtrlWithPosterHandler::CCtrlWithPosterHandler;
};

class CIconicComboBox_PosterMode : public CCtrlWithPosterHandler<CIconicComboBox> {
 public:
  using CCtrlWithPosterHandler::CCtrlWithPosterHandler;
};

class CComboBox_PaperSizeQWL : public CCtrlWithPosterHandler<CComboBox> {
 public:
  using CCtrlWithPosterHandler::CCtrlWithPosterHandler;
  // SelectPaperSize.
  LRESULT OnSelEndOk(CMsgInfo& message) override;
};

class CStaticText_CenterMarginInfo : public CStaticText {
 public:
  using CStaticText::CStaticText;
  // CollectChanges (its flags unused); the item's text becomes
  // CenterMarginInfoText, then the state. 1; nothing without a display
  // information.
  LRESULT Refresh(CMsgInfo* message) override;
  // The display name of "CenterMarginInfo" with its first "%s" replaced by
  // the display name of the current option of "MaxBookletNumber" (a name
  // without "%s" as it is); empty when that option cannot be read.
  std::u16string CenterMarginInfoText();
};

class CSpinEditBox_SheetsPerSubsets : public CSpinEditBox {
 public:
  using CSpinEditBox::CSpinEditBox;
  // The number box's own handling (the count taken or refused). Then, over
  // the booklet limit (IsSheetsPerSubsetOverLimit), message 8 asks whether
  // "BookletFinishing" and "FoldingType" are to become "Off" (the causes
  // the count, the booklet, the custom subsets and the folding and
  // stapling): Yes sets both and posts the dialog's refresh; No puts the
  // count held before back into the box and the model. The number box's
  // answer.
  LRESULT OnKillFocus(CMsgInfo& message) override;
};

}  // namespace sheetui
