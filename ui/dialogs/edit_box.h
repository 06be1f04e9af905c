// The edit boxes bound to a text feature.
//
//   CEditBox              *EditBox: with "*InputType:" "Text". Shows the
//                         display information's text, hands every edit to
//                         it and checks the text when the box loses the
//                         focus: its length must lie within the feature's
//                         "*MinLength:" and "*MaxLength:". A rejected edit
//                         is undone.
//   CEditBoxSBCS/MBCS     also check the characters against the feature's
//                         allowed character codes (single-byte only, or
//                         with double-byte characters); a rejected text
//                         shows a message and the last accepted text comes
//                         back. The MBCS box also cuts a text to the byte
//                         limit in the model's code page.
//   CEditBox_Summary      read-only multi-line boxes that show a summary
//                         and open a menu when they get the focus.
//
// Deferred checks: the kill-focus check is skipped while the page itself
// puts the focus back after an error, after the page was left, when the
// focus goes to a Cancel or defaults button being pressed (the button gets
// the box's ID and posts the check again if its click is abandoned), to
// the sheet's Cancel button, or to the item named by the box's
// "*RelatedCtrlID:" (a refresh is posted instead).
//
// The box's window is subclassed at its first refresh: its key messages go
// through the hot-key filter first. The window's own procedure is put back
// when the box is deleted or the window is destroyed, whichever is first.
#pragma once

#include <memory>
#include <string>

#include "ui/dialogs/control_window_proc.h"
#include "ui/dialogs/ctrl_base.h"
#include "ui/dialogs/sub_class_base.h"

namespace Kppf {
class CCheckStringCode;
}  // namespace Kppf

namespace sheetui {

class CEditBox : public CCtrlBase, public IControlWindow {
 public:
  // The title suffix is string 3.
  CEditBox(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name);
  // The window's own procedure back (while ours), the checker deleted.
  ~CEditBox() override;

  // The next kill-focus is caused by leaving the page: no check. 1.
  LRESULT OnLeave(CMsgInfo* message) override;
  // Leaving cleared, then Refresh.
  LRESULT InitDisplay(CMsgInfo* message) override;
  // The base refresh, then Subclass.
  LRESULT Refresh(CMsgInfo* message) override;
  // EN_KILLFOCUS: OnKillFocus; EN_UPDATE: StoreText; anything else 0.
  LRESULT OnCommand(CMsgInfo& message) override;
  // The title, the text limit (EM_LIMITTEXT with the maximum length) and a
  // new character checker for the feature.
  void UpdateContent(uint32_t flags, bool synced) override;
  // The display information's text in the window, then UpdateState.
  void UpdateAppearance() override;

  // The window's text to the display information when it differs. 1.
  virtual LRESULT StoreText(CMsgInfo& message);
  // The display information's text checked (IsTextValid): rejected, the
  // last edit is undone and "IsDeltaPosActive" becomes "False"; accepted,
  // it is written to the model (a refresh posted when that changed
  // anything). The undo buffer is emptied. 1.
  virtual LRESULT OnKillFocus(CMsgInfo& message);
  // The length in UTF-16 units within the limits (both included) and
  // CheckCharacters.
  virtual bool IsTextValid(const std::u16string& text);
  // True here.
  virtual bool CheckCharacters(const std::u16string& text);
  // The window's text, at most 1023 characters.
  virtual std::u16string GetText();
  // The window's text, with the caret after its last character.
  virtual void SetText(const std::u16string& text);
  // True when `text` is not a valid value; may put the text into its
  // normal form. False here (the number boxes check).
  virtual bool CheckValueText(std::u16string& text);
  // Nothing here.
  virtual void ShowError();
  // Whether the kill-focus `message` should check (see the file note);
  // false without a message, true for anything but EN_KILLFOCUS.
  virtual bool ShouldCheck(CMsgInfo* message);
  // The hot-key filter first (handled: 0); then the window's own procedure;
  // E_FAIL without one.
  LRESULT WindowProc(CMsgInfo& message) override;
  // Once: ControlWindowProc becomes the window's procedure.
  virtual void Subclass();
  // The focus went to a Cancel button (items 2, 3110, 3033 of the dialog)
  // pressed with the mouse: the button gets the box's ID (WM_APP+3) and the
  // answer is true. Otherwise true when the focus is on the sheet's Cancel
  // (item 2 of the dialog's parent).
  virtual bool IsCancelPending();

  bool IsSubclassed() const { return m_previous != nullptr; }
  bool IsLeaving() const { return m_leaving; }

 protected:
  // The window's own procedure back (when it still is ours).
  void Unsubclass();
  // The focus is on the item named by "*RelatedCtrlID:".
  bool IsFocusOnRelated();
  // The kill-focus and the page check of the boxes that keep their last
  // accepted text (SBCS, MBCS).
  LRESULT CheckedKillFocus(CMsgInfo& message);
  bool CheckedValidate();
  // The model's value as the last accepted text.
  void ResetLastAccepted();

  std::unique_ptr<Kppf::CCheckStringCode> m_checker;
  bool m_checkSuppressed = false;
  bool m_leaving = false;
  WNDPROC m_previous = nullptr;
  std::u16string m_lastAccepted;  // the character-checking boxes'
};

class CEditBoxSBCS : public CEditBox {
 public:
  using CEditBox::CEditBox;
  // Only in display state 0: the window's text checked; rejected, the
  // message, the focus and the last accepted text come back (false).
  bool Validate() override;
  // Leaving cleared, Refresh, the model's value becomes the last accepted
  // text.
  LRESULT InitDisplay(CMsgInfo* message) override;
  // When due (ShouldCheck): an accepted window text becomes the last
  // accepted one and goes to the model; a rejected one shows the message,
  // the last accepted text comes back and the focus stays. 1.
  LRESULT OnKillFocus(CMsgInfo& message) override;
  // Single-byte characters the feature allows.
  bool CheckCharacters(const std::u16string& text) override;
  // The length message (54).
  void ShowError() override;
  const std::u16string& GetLastAccepted() const { return m_lastAccepted; }
};

class CEditBoxMBCS : public CEditBox {
 public:
  using CEditBox::CEditBox;
  bool Validate() override;
  LRESULT InitDisplay(CMsgInfo* message) override;
  LRESULT OnKillFocus(CMsgInfo& message) override;
  // The window's text cut to the byte limit (LimitBytes; a cut text is put
  // back into the window), then as CEditBox.
  LRESULT StoreText(CMsgInfo& message) override;
  // The characters the feature allows, double-byte ones included.
  bool CheckCharacters(const std::u16string& text) override;
  // The length message (24).
  void ShowError() override;
  // Cuts `text` from its end until it takes at most the maximum length in
  // bytes in the model's code page (never inside a character); true when
  // it was cut.
  virtual bool LimitBytes(std::u16string& text);
  const std::u16string& GetLastAccepted() const { return m_lastAccepted; }
};

// The subclass of a summary box's window: no context menu, no right-click
// selection.
class CSubClass_Summary : public CSubClassBase {
 public:
  // WM_CONTEXTMENU, WM_RBUTTONDOWN and WM_RBUTTONUP: 1, not passed on.
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CEditBox_Summary : public CEditBox {
 public:
  using CEditBox::CEditBox;
  // The box's own procedure comes off the window first (it went on over
  // the summary hook), then the hook gives back the window's procedure.
  ~CEditBox_Summary() override;

  // The summary subclass attached, leaving cleared, then Refresh.
  LRESULT InitDisplay(CMsgInfo* message) override;
  // EN_SETFOCUS: the focus moves on to the next tab stop after the box,
  // then its menu opens (the page's refresh posted when it did). 1. Other
  // notifications as CEditBox.
  LRESULT OnCommand(CMsgInfo& message) override;
  // Window text and background colours: the read-only box looks like an
  // input field.
  LRESULT OnCtlColorStatic(CMsgInfo& message) override;
  // The menu `name` from the control factory opened below the box; false
  // for an empty name.
  virtual bool OpenMenu(const std::string& name);
  // The menu of the summary: each summary class names its own.
  virtual std::string GetMenuName() = 0;

 protected:
  // The menu the control factory makes for `name` (null for none).
  virtual std::unique_ptr<class CMenuEntry> CreateMenu(const std::string& name);

  CSubClass_Summary m_summarySubclass;
};

// Every line feed becomes a carriage return and a line feed.
std::u16string ConvertLineBreaks(const std::u16string& text);
// True when `text` is not empty and every character is white space.
bool IsAllWhiteSpace(const std::u16string& text);

}  // namespace sheetui
