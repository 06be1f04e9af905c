// Controls of the small dialogs that collect a text a job needs: the form
// and overlay files, the e-mail address, the URL and the mailbox number;
// and the fax tab's button that opens the fax library's phonebook.
//
//   CButton_BrowseForm        chooses a form file: its folder goes to
//                             "FormFolder", its name without the last
//                             extension to the button's form feature
//                             ("FormName" for "BTN_D047_Browse",
//                             "FormOverlayName" for "BTN_D053_Browse")
//   CEditBox_FormFolder       the folder, cut to its byte limit in the
//                             model's code page
//   CEditBox_FormName         the form name; empty is accepted
//   CEditBox_FormOverlayName  the overlay name, taken without a check
//   CEditBox_EmailAddress,    the address; the dialog's OK button is
//   CEditBox_URL              enabled only while it is not empty
//   CButton_EmailAddressOk,   OK buttons greyed while the address is empty
//   CButton_URLOk             (their own constraint handlers)
//   CEditBox_MailBoxNumber    the mailbox number; 0 shows as an empty field
//   CButton_FaxExeTool        the fax library's phonebook
//
// The fax library asks for the device's address through a callback that
// finds the data manager in one process-wide value (SetFaxCallbackDataMgr):
// the fax button sets it just before it registers the callback and clears
// it when the button goes, so a callback the library makes after the page
// closed answers failure instead of reaching a freed data manager.
#pragma once

#include <memory>
#include <string>

#include "ui/controls/cst_handler_control.h"
#include "ui/controls/ctrl_with_cst_handler.h"
#include "ui/dialogs/button.h"
#include "ui/dialogs/edit_box.h"
#include "ui/dialogs/edit_box_value.h"

namespace Kppf {
class CQFaxHandlerProxy;
}  // namespace Kppf

namespace sheetui {

class CCommOpenFileDlg;

// The filter description: string 20413, its "%s" the filter pattern.
inline constexpr UINT kFormFilterString = 20413;
// The item of the e-mail dialog whose focus counts as a cancel.
inline constexpr UINT kEmailCancelItem = 3604;
// The file dialog's options: the file and its path must exist ("FormName"),
// or the path only; before Windows Vista read-only is hidden too.
inline constexpr DWORD kFormFileMustExist = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
inline constexpr DWORD kFormPathMustExist = OFN_PATHMUSTEXIST;

// The form feature of a browse button's layout name; empty for any other.
std::string FormFeatureOfBrowseButton(const std::string& name);
// The file name without its last extension (from the last ".").
std::u16string WithoutLastExtension(const std::u16string& file);
// Adds the form files' filter to `dialog`: the display name of
// "FormBrowseFilter" as its pattern, described by string 20413 with that
// pattern in its "%s" (the description empty when the string is missing).
void AddFormFileFilter(CCommOpenFileDlg& dialog, Kppf::IDataMgr* dataMgr);

class CButton_BrowseForm : public CButton {
 public:
  using CButton::CButton;

  // Browse, the page's refresh posted, the focus back on the button. 1.
  LRESULT OnCommand(CMsgInfo& message) override;
  // The title with string 4 after it.
  std::u16string LoadTitleText() override;

  // The file dialog (one filter: string 20413 with the display name of
  // "FormBrowseFilter" as description, that name as pattern; start folder
  // "FormFolder"; title the display name of "FormBrowseTitle") until the
  // user cancels or chooses a valid file: a choice that IsSelectionValid
  // refuses shows message 48 and the dialog again. A chosen folder or name
  // goes to "FormFolder" and the form feature.
  virtual void Browse();
  // True when both are empty; otherwise the folder's length within the
  // first "*MaxLength:" (of "FormFolder"), and the name within the second
  // (of the form feature) and of the characters that feature allows. False
  // when either limit cannot be read.
  virtual bool IsSelectionValid(const std::u16string& folder, const std::u16string& name);

 protected:
  // The dialog Browse shows (a test gives its own).
  virtual std::unique_ptr<CCommOpenFileDlg> CreateFileDialog();
};

class CEditBox_FormFolder : public CEditBoxMBCS {
 public:
  using CEditBoxMBCS::CEditBoxMBCS;

  // The window's text cut to the byte limit (a cut text put back into the
  // window), handed to the display information. 1.
  LRESULT StoreText(CMsgInfo& message) override;
};

class CEditBox_FormName : public CEditBoxSBCS {
 public:
  using CEditBoxSBCS::CEditBoxSBCS;

  // An empty text, or one the edit box accepts.
  bool IsTextValid(const std::u16string& text) override;
  // Message 41 of the feature.
  void ShowError() override;
};

class CEditBox_FormOverlayName : public CEditBoxSBCS {
 public:
  using CEditBoxSBCS::CEditBoxSBCS;

  // The window's text to the display information and the model, whatever
  // it holds; the page's refresh posted when the model changed. 1.
  LRESULT OnKillFocus(CMsgInfo& message) override;
  // Message 5 with the box's title (access keys removed).
  void ShowError() override;
};

// The address boxes: after the text is stored, the dialog's OK button (the
// "Resource" of `okButton`) is enabled exactly while the text is not empty.
class CEditBox_EmailAddress : public CEditBoxSBCS {
 public:
  using CEditBoxSBCS::CEditBoxSBCS;

  LRESULT StoreText(CMsgInfo& message) override;
  // The focus goes to item 3604; true.
  bool CanLeave() override;
  // The edit box's, or the focus on item 3604.
  bool IsCancelPending() override;
};

class CEditBox_URL : public CEditBoxSBCS {
 public:
  using CEditBoxSBCS::CEditBoxSBCS;

  LRESULT StoreText(CMsgInfo& message) override;
};

class CButton_EmailAddressOk : public CCtrlWithCstHandler<CButton, CCstHandler_EmailAddressOk> {
 public:
  using CCtrlWithCstHandler::CCtrlWithCstHandler;
};

class CButton_URLOk : public CCtrlWithCstHandler<CButton, CCstHandler_URLOk> {
 public:
  using CCtrlWithCstHandler::CCtrlWithCstHandler;
};

class CEditBox_MailBoxNumber : public CEditBox_Value {
 public:
  using CEditBox_Value::CEditBox_Value;

  // "0" shows as an empty field.
  void SetText(const std::u16string& text) override;
  // True (rejected) for a character other than a digit, or a value outside
  // the range (the text then becomes the value divided by 10); an empty
  // text is mailbox 0.
  bool CheckValueText(std::u16string& text) override;
};

class CButton_FaxExeTool : public CButton_DOT {
 public:
  // Makes the fax library's proxy.
  CButton_FaxExeTool(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                     const std::string& page);
  // The proxy deleted; the callback's data manager cleared when it is this
  // button's.
  ~CButton_FaxExeTool() override;

  // With the library bound: the callback's data manager set and
  // "SetupGDPCallbackAio" called with the callback; when it answers nonzero
  // and the help file is passed, the phonebook ("uiPhonebook") with the
  // all-in-one phonebook key. Then as the button.
  LRESULT OnCommand(CMsgInfo& message) override;

  Kppf::CQFaxHandlerProxy* GetProxy() const { return m_proxy.get(); }

 private:
  std::unique_ptr<Kppf::CQFaxHandlerProxy> m_proxy;
};

}  // namespace sheetui
