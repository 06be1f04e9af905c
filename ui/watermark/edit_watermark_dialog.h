// CDlgEditWatermark: the watermark editor ("DLG_D026_EditWatermark"). It
// edits the current watermark settings (the wm* values) in place, as every
// control of the dialog writes them at once; OK stores them as a user
// watermark of the process-wide watermark list, Cancel is the dialog's
// (the opening command restores the settings it backed up).
//
// While it lives, "IsOpenWatermarkDialog" reads "True": set when it is
// made, "False" on a successful OK and again when it is deleted, however
// it ended (a restored backup holds the "True" of the open dialog).
// "wmOldName" holds the name the dialog was opened with; "IsNewWatermark"
// (set by the opener) tells a new watermark from an edited one.
//
// OK, in order, stays open at the first check that fails:
//   - a control refuses its entry (its own message);
//   - the name is a predefined watermark's: message 81;
//   - editing: the list is full and the name is no stored user watermark
//     (saving would add one; the entry of the old name stays): message 29
//     with the user limit, the focus on the name (item 41002); the name
//     was changed to another stored user watermark: message 30, Cancel
//     keeps the dialog open with the focus on the name;
//   - new: the list is full: message 29; the name is a stored user
//     watermark: message 30 as above;
//   - a bitmap watermark without a file: message 80, the focus on the file
//     (item 41011).
// Then what the kind does not use goes back to its neutral value (a text
// watermark has no bitmap, scale 100 and the first time format; a time
// stamp the default text, no bitmap, scale 100; a bitmap watermark the
// default text, no frame, angle 0, the first time format, colour 0 and the
// default font), the watermark is stored under the name (a store that
// refuses the name shows message 96 for "wmName", the focus goes to the
// name and the dialog stays open), "Watermark" is set to "None" through
// the constraint engine, a PostScript bitmap watermark drawn with
// "Transparency" is drawn in the "Background", and the dialog ends with
// IDOK.
#pragma once

#include <string>

#include "ui/dialogs/dsp_dlg.h"

namespace Kppf {
class CWaterMarkList;
}  // namespace Kppf

namespace sheetui {

class CDlgEditWatermark : public CDspDlg {
 public:
  // The dialog items OK puts the focus on: the name and the bitmap file.
  static constexpr int kNameItem = 41002;
  static constexpr int kBitmapItem = 41011;

  // With the process-wide list of `dataMgr` (CWaterMarkList::GetInstance).
  CDlgEditWatermark(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission);
  // With `list` (not owned; null: OK stores nothing and stays open). Copies
  // "wmName" into "wmOldName" and sets "IsOpenWatermarkDialog" to "True".
  CDlgEditWatermark(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission,
                    Kppf::CWaterMarkList* list);
  // "IsOpenWatermarkDialog" back to "False".
  ~CDlgEditWatermark() override;

  // A new watermark ("IsNewWatermark" "True") starts from the editor's
  // defaults with the default text (string 21091) and the default name
  // (string 21089); the preview takes the job's paper; then the dialog's
  // own initialisation (the controls are made).
  LRESULT OnInitDialog(CMsgInfo& message) override;
  // The checks and the save described above; the EndDialog answer when the
  // dialog ends, 0 when it stays open.
  LRESULT OnOK(CMsgInfo& message) override;

  Kppf::CWaterMarkList* GetWaterMarkList() const { return m_list; }

 protected:
  // The checks of OK after the controls' own: true when the watermark may
  // be stored under `name`; otherwise the message was shown and the focus
  // moved.
  virtual bool CheckName(const std::u16string& name);
  // The settings the kind ("wmType") does not use back to neutral values.
  virtual void ResetUnusedAttributes();
  // The dialog item `id` gets the focus (when the dialog has it).
  void FocusItem(int id);

 private:
  Kppf::CWaterMarkList* m_list;
};

}  // namespace sheetui
