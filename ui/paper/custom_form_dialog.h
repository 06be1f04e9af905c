// The custom paper-size dialog "DLG_D052_CustomForm": a size typed in or a
// stored form chosen from the list becomes the job's paper size on OK.
// The stored forms themselves change at once when they are saved or
// deleted (ui/paper/custom_form_store.h), not on OK.
#pragma once

#include <string>

#include "ui/dialogs/dsp_dlg.h"

namespace Kppf {
class CForm;
}

namespace sheetui {

// OK's change of the job's settings, after the dialog's checks: a selected
// stored form becomes "PaperSize" through the constraint engine (its
// "OutputPaperSize" rules run again); without one, message 102 asks and the
// size becomes the job's custom size ("SpecifySize"). Then the poster check
// with "PaperSize" "SpecifySize". False, and the dialog stays, when the
// selection cannot be read or the user cancels message 102.
bool ApplyCustomFormSize(Kppf::IDataMgr* dataMgr, HWND dialog);

class CDlgCustomForm : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;
  // The model as the dialog opens (PrepareCustomFormModel), then the
  // dialog's own initialisation.
  LRESULT OnInitDialog(CMsgInfo& message) override;
  // CanClose, the portrait rule (a refusal refreshes the boxes), then
  // ApplyCustomFormSize; ends with IDOK when all pass.
  LRESULT OnOK(CMsgInfo& message) override;

 private:
  bool IsDocumentMode();
};

}  // namespace sheetui
