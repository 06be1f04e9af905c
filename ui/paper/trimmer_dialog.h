// The trimmer and square-fold dialog "DLG_D059_TrimmerSquareFold": trimming
// on or off ("BookletTrim") and the trim width. It marks itself open in
// "IsOpenTrimmerSquareFoldDialog" ("True" from its window's creation until
// it is deleted) and, on OK with trimming on, records the long edge of the
// booklet's paper in "TrimWidthLongEdgeSize", which the trim width uses
// while trimming is off.
#pragma once

#include <string>

#include "ui/entry/named_pages.h"

namespace sheetui {

class CDlgTrimmerSquareFold : public CDspMarkedDlg {
 public:
  CDlgTrimmerSquareFold(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name,
                        bool permission);

  // "IsOpenTrimmerSquareFoldDialog" "True", then the dialog's own.
  LRESULT OnInitDialog(CMsgInfo& message) override;
  // Stays open (0) when a control refuses its entry or "BookletTrim"
  // cannot be read. With trimming on the long edge of the paper that the
  // setting named by "StandardPaperSize" holds is recorded (when it can be
  // found); the dialog ends with IDOK.
  LRESULT OnOK(CMsgInfo& message) override;
};

}  // namespace sheetui
