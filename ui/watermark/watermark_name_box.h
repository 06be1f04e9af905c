// CEditBox_WmName: the name and the text boxes of the watermark editor
// ("EDT_D026_wmName" on "wmName", "EDT_D026_wmText" on "wmText"). The model
// follows every keystroke, so the preview shows the text as it is typed;
// the undo buffer is emptied at each one. A text is acceptable when its
// length in UTF-16 units lies within the feature's "*MinLength:" and
// "*MaxLength:" (an empty one then only when the minimum is 0) and it is
// not made of white space only; every character is allowed. A refused
// text, on leaving the box or in the dialog's check before OK, shows
// message 96 (the feature's display name and its maximum length), the
// last accepted text comes back, in the window and in the model, and the
// focus returns to the box.
#pragma once

#include <string>

#include "ui/dialogs/edit_box.h"

namespace sheetui {

class CEditBox_WmName : public CEditBoxMBCS {
 public:
  using CEditBoxMBCS::CEditBoxMBCS;

  // EN_UPDATE: OnTextUpdate.
  LRESULT StoreText(CMsgInfo& message) override;
  // When the loss of focus calls for a test (ShouldCheck): an acceptable
  // window text becomes the last accepted one; a refused one shows the
  // message, the last accepted text comes back and the box keeps the
  // focus. 1.
  LRESULT OnKillFocus(CMsgInfo& message) override;
  // The dialog's check before OK: a refused window text as on leaving the
  // box (false).
  bool Validate() override;
  // IsTextAcceptable: the dialog's check and the kill-focus test use it.
  bool IsTextValid(const std::u16string& text) override;
  // Every character: true.
  bool CheckCharacters(const std::u16string& text) override;
  // ShowInvalidMessage.
  void ShowError() override;

  // The window text (at most 1,023 characters), when it differs from the
  // display information's, goes to it and to the model (the refresh posted
  // when the model changed); the undo buffer is emptied. 1.
  virtual LRESULT OnTextUpdate(CMsgInfo& message);
  virtual bool IsTextAcceptable(const std::u16string& text);
  // Message 96 for the box's feature.
  virtual void ShowInvalidMessage();

 private:
  // `text` into the display information and the model.
  bool Apply(const std::u16string& text);
};

}  // namespace sheetui
