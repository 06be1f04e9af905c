// The combo boxes with an editable text field.
//
//   CEditComboBox           *EditComboBox: the user picks one of the
//                           listed options or types a value (font sizes,
//                           names). Bound to a free-text display
//                           information that holds both the options and
//                           the current text. The edit field is
//                           subclassed so that its key strokes pass the
//                           hot-key filter (help key, access keys, Alt+D)
//                           before the field sees them.
//   CEditComboBox_Favorite  the base of the boxes in which the user names
//                           saved settings: the text is limited in length,
//                           its characters are checked against the
//                           device's code set and its bytes in the model's
//                           code page are counted; a choice from the list
//                           refreshes the box. Subclasses give the lengths.
//
// The kill-focus check (subclasses validate there) is skipped while the
// focus goes to a Cancel button (items 2, 3110, 3033 of the dialog), after
// the page was left, and when a subclass asks so.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/dialogs/combo_box.h"
#include "ui/dialogs/control_window_proc.h"

namespace Kppf {
class CCheckStringCode;
}  // namespace Kppf

namespace sheetui {

// The flags of CEditComboBox.
constexpr uint32_t kEditComboNoCheck = 0x1;  // set by subclasses
constexpr uint32_t kEditComboLeaving = 0x2;  // the page was left

class CEditComboBox : public CComboBox, public IControlWindow {
 public:
  CEditComboBox(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name);
  // The edit field's own procedure back (while ours).
  ~CEditComboBox() override;

  // The leaving flag set. 0.
  LRESULT OnLeave(CMsgInfo* message) override;
  // The flags cleared, then the combo box's.
  LRESULT InitDisplay(CMsgInfo* message) override;
  // The control's refresh, then SubclassEdit.
  LRESULT Refresh(CMsgInfo* message) override;
  // CBN_KILLFOCUS: OnEditKillFocus; CBN_EDITUPDATE: OnEditUpdate; other
  // notifications as the combo box.
  LRESULT OnCommand(CMsgInfo& message) override;
  // The display information's text (its variant for the box) in the field,
  // then UpdateState.
  void UpdateAppearance() override;
  // When the feature or the option states changed: the list anew (options
  // in state 7 left out; no widths measured). When anything changed and an
  // option is selected, its list position becomes the selection (a typed
  // text has none). Then UpdateContent, UpdateAppearance and the tooltip.
  void ApplyChanges(uint32_t flags, bool synced) override;

  // The field's text: empty when it has none.
  virtual std::u16string GetText();
  // True here; subclasses react to typing.
  virtual LRESULT OnEditUpdate(CMsgInfo& message);
  // True here; subclasses validate.
  virtual LRESULT OnEditKillFocus(CMsgInfo& message);
  // True for anything but a CBN_KILLFOCUS; for that false when the focus
  // goes to a Cancel button (dialog items 2, 3110, 3033) or a flag is set.
  virtual bool ShouldValidateOnKillFocus(CMsgInfo& message);
  // Once: the edit field (the box's child "Edit" window) gets
  // ControlWindowProc, its own procedure kept.
  virtual void SubclassEdit();
  // The hot-key filter first (handled: its answer, the field does not see
  // the message); then the field's own procedure; E_FAIL without one.
  virtual LRESULT OnEditMessage(CMsgInfo& message);
  LRESULT WindowProc(CMsgInfo& message) override;

  // `text` in the field, the caret after its last character, nothing
  // selected.
  void SetText(const std::u16string& text);

  uint32_t GetFlags() const { return m_flags; }
  void SetFlags(uint32_t flags) { m_flags = flags; }
  HWND GetEditWindow() const { return m_edit; }
  bool IsEditSubclassed() const { return m_previous != nullptr; }

 protected:
  void UnsubclassEdit();

  uint32_t m_flags = 0;
  WNDPROC m_previous = nullptr;
  HWND m_edit = nullptr;
};

class CEditComboBox_Favorite : public CEditComboBox {
 public:
  CEditComboBox_Favorite(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name);
  ~CEditComboBox_Favorite() override;

  // CBN_EDITUPDATE: OnEditUpdate; CBN_CLOSEUP: OnCloseUp; CBN_SELENDOK:
  // OnSelEndOk, and the choice is noted; CBN_SELENDCANCEL: 0. These four
  // forget an earlier choice, except CBN_SELENDOK. Other notifications as
  // the edit combo box.
  LRESULT OnCommand(CMsgInfo& message) override;
  // The list closed: Refresh after a choice, else OnEditUpdate.
  virtual LRESULT OnCloseUp(CMsgInfo& message);
  // With `rejectBlank`, a text of white space only fails. Otherwise
  // CheckStringCode and the length in characters within the limits (an
  // empty text is judged by the minimum alone).
  virtual bool IsTextValid(const std::u16string& text, bool rejectBlank);
  // The device's code set accepts the text, and it takes no more bytes in
  // the model's code page than the maximum length.
  virtual bool CheckStringCode(const std::u16string& text);
  virtual uint32_t GetMaxLength() = 0;
  virtual uint32_t GetMinLength() = 0;

  // The title, the field's limit (CB_LIMITTEXT with the maximum length)
  // and a new character checker for the feature `keyword`.
  void CreateStringChecker(const std::string& keyword);
  // `text` cut to the maximum length in bytes of the model's code page.
  std::u16string TruncateText(const std::u16string& text);

  bool IsSelectionAccepted() const { return m_selectionAccepted; }
  bool HasStringChecker() const { return m_checker != nullptr; }

 protected:
  std::unique_ptr<Kppf::CCheckStringCode> m_checker;
  bool m_selectionAccepted = false;
};

}  // namespace sheetui
