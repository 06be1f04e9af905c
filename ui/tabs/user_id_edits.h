// The user-ID edits of the stored-job dialogs (secure print, sample print,
// private and public mailbox). A user ID must fit the device's byte limit
// in the model's code page, be long enough, use only the characters the
// model allows and not be blank; the empty user ID passes here (the dialog
// decides whether it may stay empty).
//
// In the secure-print and private-mailbox dialogs the passcode belongs to
// the user ID: while the user ID is empty the passcode is emptied and its
// edit and title are disabled.
//
// A refused text of these boxes (and of the other double-byte text boxes
// of the stored-job and accounting dialogs) shows message 05 with the
// box's title on "MF" devices ("pfsst_DeviceType"), else message 24.
#pragma once

#include <cstdint>
#include <string>

#include "compat/windows.h"
#include "ui/dialogs/edit_box.h"

namespace sheetui {

// The user-ID rules over `text`: its encoding in `codePage` (without NUL)
// takes at most `maxBytes` bytes (a text that cannot be encoded fails); it
// is empty or at least `minLength` UTF-16 units long; `charactersAccepted`
// (the model's character check); it is empty or not all white space.
bool IsValidUserIdText(const std::u16string& text, UINT codePage, uint32_t maxBytes, uint32_t minLength,
                       bool charactersAccepted);

// The input error of the double-byte text boxes: on "MF" devices message
// 05 with the box's title (access keys removed), else message 24 for its
// feature; owned by the box's dialog.
void ShowDoubleByteTextError(CCtrlBase& box, Kppf::IDataMgr* dataMgr, HWND dialog);

// Enables or disables the dialog items of the layout item `item`'s
// "Resource" and "Title" ids, only when `dialog` has both.
void EnableItemAndTitle(Kppf::IDataMgr* dataMgr, HWND dialog, const char* item, bool enable);

class CEditBoxMBCS_UserID : public CEditBoxMBCS {
 public:
  using CEditBoxMBCS::CEditBoxMBCS;
  // IsValidUserIdText with the display information's limits, the model's
  // code page and the box's character check; false without display
  // information.
  bool IsTextValid(const std::u16string& text) override;
  // ShowDoubleByteTextError.
  void ShowError() override;

 protected:
  // The base store first; then a text over the byte limit is cut (whole
  // characters) and shown cut; an empty text empties "SecurePrintPasscode"
  // and disables the passcode `passcodeItem` and its title, a text enables
  // them (only when the dialog has both). The base store's answer.
  LRESULT StoreAndLockPasscode(CMsgInfo& message, const char* passcodeItem);
};

class CEditBox_SecurePrintUserID : public CEditBoxMBCS_UserID {
 public:
  using CEditBoxMBCS_UserID::CEditBoxMBCS_UserID;
  // StoreAndLockPasscode with "EDT_D002_SecurePrintPasscode" (a dialog
  // without that passcode stores normally).
  LRESULT StoreText(CMsgInfo& message) override;
};

class CEditBox_PrivateMailboxUserID : public CEditBoxMBCS_UserID {
 public:
  using CEditBoxMBCS_UserID::CEditBoxMBCS_UserID;
  // StoreAndLockPasscode with "EDT_D092_SecurePrintPasscode".
  LRESULT StoreText(CMsgInfo& message) override;
};

}  // namespace sheetui
