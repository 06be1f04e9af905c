// The folding dialog and the transparency-separator dialog.
//
//   CDlgFolding                   "DLG_D014_Folding" and its trimmer
//                                 variant: "IsOpenFoldingDialog" is "True"
//                                 from the dialog's initialisation until it
//                                 is deleted
//   CRadioButtons_FoldingType,    the fold types and their four group
//   CStaticTextTitle_FoldingType  titles, over CCstHandler_FoldingType
//                                 (ui/tabs/booklet_limit.h): a title is
//                                 dimmed when both its fold types are, and
//                                 fold-and-staple obeys the booklet limit
//   CDlgTransparencySeparators    "IsOpenTransparencySeparatorsDialog" as
//                                 above; its tooltips are always on for the
//                                 page language "QWL"
#pragma once

#include <string>

#include "ui/dialogs/radio_buttons.h"
#include "ui/dialogs/static_text.h"
#include "ui/entry/named_pages.h"
#include "ui/tabs/booklet_dialog.h"
#include "ui/tabs/booklet_limit.h"

namespace sheetui {

class CDlgFolding : public CDspMarkedDlg {
 public:
  CDlgFolding(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission)
      : CDspMarkedDlg(owner, dataMgr, name, permission, "IsOpenFoldingDialog") {}

  // "IsOpenFoldingDialog" "True", then the dialog's own.
  LRESULT OnInitDialog(CMsgInfo& message) override;
};

class CDlgTransparencySeparators : public CDspMarkedDlg {
 public:
  CDlgTransparencySeparators(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name,
                             bool permission)
      : CDspMarkedDlg(owner, dataMgr, name, permission, "IsOpenTransparencySeparatorsDialog") {}

  // "IsOpenTransparencySeparatorsDialog" "True", then the dialog's own.
  LRESULT OnInitDialog(CMsgInfo& message) override;
  // True for "PDLKind" "QWL"; otherwise the user's tooltip setting.
  bool IsToolTipEnabled() override;
};

class CRadioButtons_FoldingType : public CCtrlWithLimitHandler<CRadioButtons, CCstHandler_FoldingType> {
 public:
  using CCtrlWithLimitHandler::CCtrlWithLimitHandler;
};

class CStaticTextTitle_FoldingType : public CCtrlWithLimitHandler<CStaticTextTitle, CCstHandler_FoldingType> {
 public:
  using CCtrlWithLimitHandler::CCtrlWithLimitHandler;
};

}  // namespace sheetui
