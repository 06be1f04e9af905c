// The form-overlay registration of the watermark-and-form tab
// (TAB_T014_WatermarkForm):
//
//   CButton_OpenRegisterForm       asks for a form file (the open dialog of
//                                  CCommOpenFileDlg_SubmitForm), prints it
//                                  as a job of its own (ui/paper/
//                                  form_printer.h) and, after a completed
//                                  print, offers the form at once: OK in
//                                  the completion message sets
//                                  "FormOverlayName" to the file name
//                                  without its last extension
//   CCommOpenFileDlg_SubmitForm    the open dialog whose OK button carries
//                                  string 23083 (both dialog kinds; an
//                                  empty string keeps the standard label);
//                                  its start folder "FormFolder" is created
//                                  when it is missing, but only when it is
//                                  a full path without ".." parts
#pragma once

#include <memory>
#include <string>

#include "compat/commdlg.h"
#include "ui/dialogs/button.h"
#include "ui/dialogs/comm_file_dlg.h"
#include "ui/dialogs/ui_command.h"

namespace sheetui {

// String ids of the registration.
inline constexpr UINT kFormOkLabelString = 23083;
// The file dialog's options: path and file must exist; before Windows
// Vista the read-only box is hidden as well.
inline constexpr DWORD kSubmitFormOptions = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
// What the classic dialog adds to its flags: the Explorer style and the
// hook that labels the OK button.
inline constexpr DWORD kSubmitFormHookFlags = OFN_EXPLORER | OFN_ENABLEHOOK;
// The notification of the classic dialog's end of initialisation.
inline constexpr UINT kFileDialogInitDone = static_cast<UINT>(-601);

// `file` without its last "." and what follows it; whole when it has none.
std::u16string FormOverlayNameOf(const std::u16string& file);
// True for a folder the dialog may create: a drive path ("C:\...") or a
// network path ("\\server\share...") with no ".." part.
bool IsCreatableFormFolder(const std::u16string& folder);

class CCommOpenFileDlg_SubmitForm : public CCommOpenFileDlg {
 public:
  // Creates a missing start folder (see IsCreatableFormFolder).
  CCommOpenFileDlg_SubmitForm(HWND owner, Kppf::IDataMgr* dataMgr);
  ~CCommOpenFileDlg_SubmitForm() override;

  // A missing folder that may not be created becomes the current directory
  // (as for a dialog that creates none); otherwise the base's creation.
  bool EnsureFolder(std::u16string& folder) override;
  // The base's record, then the Explorer-style and hook flags, the dialog
  // as custom data and HookProc as its hook.
  bool FillOpenFileName(CClassicFileDialogArea& area) override;
  // The base's preparation, then string 23083 as the OK label when it is
  // not empty; false when the dialog refuses the label.
  bool PrepareFileDialog(IFileDialog* dialog) override;

  // The classic dialog's hook: WM_INITDIALOG keeps the dialog object (the
  // record's custom data) in the window's DWLP_USER; CDN_INITDONE sets
  // string 23083, when not empty, as the text of item IDOK of the hook
  // window's parent. 0 for everything.
  static UINT_PTR HookProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // String 23083; empty when it cannot be loaded.
  std::u16string OkButtonLabel() const;
};

class CButton_OpenRegisterForm : public CButton {
 public:
  using CButton::CButton;

  // SelectFormFile, then the registration; after a completed print the
  // completion message, whose OK sets "FormOverlayName" and posts the page
  // refresh. 0.
  LRESULT OnCommand(CMsgInfo& message) override;
  // The title with string 4 after it.
  std::u16string LoadTitleText() override;

  // The file dialog: one filter (string 20413 with the display name of
  // "FormBrowseFilter" as description, that name as pattern), start folder
  // "FormFolder", title the display name of "FormBrowseTitle". True with
  // the chosen file's full path and its name.
  virtual bool SelectFormFile(std::u16string& path, std::u16string& file);

 protected:
  // The dialog SelectFormFile shows and the command that registers `path`
  // (a test gives its own).
  virtual std::unique_ptr<CCommOpenFileDlg> CreateFileDialog();
  virtual std::unique_ptr<CUICommand> CreateRegisterCommand(const std::u16string& path);
  // The completion message for `file`: its button.
  virtual int ShowCompleted(const std::u16string& file);
};

}  // namespace sheetui
