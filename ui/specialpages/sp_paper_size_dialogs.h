// The custom paper-size dialogs: the document's custom size
// ("DLG_D034_SpecifyPaperSize") and that of the special pages' first and
// second paper set ("DLG_D040_SPSpecifyPaperSize", "..._SPSpecifyPaperSize2nd").
// Their spin edits, unit texts and units radio group are ordinary controls;
// the dialogs only make sure, on OK, that the width is not larger than the
// length.
//
// OK, before the dialog's own OK (so the writes stay when a control then
// refuses to close):
//   1. width W and length L of the dialog's own set are read;
//   2. W > L: message 87 tells the user (owned by the page that opened the
//      dialog), then the width becomes L and the length W;
//   3. the special-page dialogs, with "CoverOptions" "Both": the other set
//      takes the same width and length;
//   4. the document's dialog: "PaperSize" becomes "SpecifySize".
// When a width or length was written, the dialog's controls are refreshed
// before its own OK validates them: the spin edits write the values they
// show back when they are validated, and would otherwise put the values from
// before the swap back.
//
//   dialog       width / length                               other set
//   D034         CustomPageWidth / CustomPageLength           none
//   D040         SPCustomPageWidth / SPCustomPageLength       the "2nd" ones
//   D040 2nd     SPCustomPageWidth2nd / SPCustomPageLength2nd the first ones
#pragma once

#include <string>

#include "ui/dialogs/dsp_dlg.h"

namespace sheetui {

// The features of one custom-size dialog.
struct CustomSizeSet {
  const char* width;
  const char* length;
  const char* otherWidth;   // null: no other set
  const char* otherLength;
  bool selectsCustomSize;   // "PaperSize" := "SpecifySize"
};

// Steps 1 to 4 over `set`; `owner` owns message 87. True when a width or
// length was written.
bool CheckCustomSizeOnOK(Kppf::IDataMgr* dataMgr, HWND owner, const CustomSizeSet& set);

class CDlgSpecifyPaperSize : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;
  LRESULT OnOK(CMsgInfo& message) override;
};

class CDlgSPSpecifyPaperSize : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;
  LRESULT OnOK(CMsgInfo& message) override;
};

class CDlgSPSpecifyPaperSize2nd : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;
  LRESULT OnOK(CMsgInfo& message) override;
};

}  // namespace sheetui
