// The edit boxes of integer features.
//
//   CEditBox_Value  *EditBox: with "*InputType:" "Integer". Accepts decimal
//                   digits with an optional leading minus; the value is
//                   checked against the feature's "*MinValue:" and
//                   "*MaxValue:" when the box loses the focus and before
//                   the page is left, and taken then only. An out-of-range
//                   value shows the range message and the stored value
//                   comes back.
//   CSpinEditBox    *SpinEditBox: with an up-down buddy (the item's
//                   "SubResource"), which steps the value within the range
//                   and is shown, enabled and hidden with the box. Commas
//                   typed into the box are removed at once.
//
// Shown and stored values differ by a factor (stored = shown × factor),
// which is 1 unless a derived box sets another.
#pragma once

#include <cstdint>
#include <string>

#include "ui/dialogs/edit_box.h"

namespace sheetui {

class CEditBox_Value : public CEditBox {
 public:
  CEditBox_Value(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name);

  // In display states 0, 6 and 7 the window text is checked: rejected, the
  // range message, the stored value shown again, the focus on the box and
  // false; accepted, the value goes to the model. In any other state true
  // and nothing is taken.
  bool Validate() override;
  // The stored value shown again; leaving set. 1.
  LRESULT OnLeave(CMsgInfo* message) override;
  // The base, the title anew, then a text limit of the longer of the two
  // ends of the range as text.
  void UpdateContent(uint32_t flags, bool synced) override;
  // The stored value shown, then UpdateState.
  void UpdateAppearance() override;
  // UpdateContent and UpdateAppearance, whatever changed.
  void ApplyChanges(uint32_t flags, bool synced) override;
  // Nothing: the value is taken when the box loses the focus. 1.
  LRESULT StoreText(CMsgInfo& message) override;
  // A valid window text becomes the value (written to the model, a refresh
  // posted); a rejected one, when the check is due, shows the range
  // message, the stored value comes back and the focus stays. 1.
  LRESULT OnKillFocus(CMsgInfo& message) override;
  // True (invalid) for an empty text, "-", "-0", any character other than
  // a digit (after one leading "-"), or a value outside the range; a valid
  // text is put into its "%d" form (no leading zeros).
  bool CheckValueText(std::u16string& text) override;
  // The range message with the box's title and the two ends of the range.
  void ShowError() override;

  virtual int32_t ToInternal(int32_t shown);
  virtual int32_t FromInternal(int32_t stored);
  // `value` as "%d" in the window, the caret at its end.
  virtual void ShowValue(int32_t value);
  virtual void SetFactor(int32_t factor);
  virtual int32_t GetFactor();
  // The display information's range, each end through ToInternal.
  virtual void GetRange(int32_t& maximum, int32_t& minimum);
  virtual std::u16string FormatValue(int32_t value);
  virtual int32_t GetStoredMinValue();
  virtual int32_t GetStoredMaxValue();

  // The title of the range message: the title's variant without access
  // keys, cut before its first "%s", without trailing blanks.
  std::u16string RangeTitle();

 protected:
  // The value of a text CheckValueText accepted (its "%d" form).
  static int32_t ValueOf(const std::u16string& text);
  // The shown value of a text CheckValueText has just accepted: ValueOf.
  virtual int32_t TakenValue(const std::u16string& text);

  int32_t m_factor = 1;
};

class CSpinEditBox : public CEditBox_Value {
 public:
  // The buddy's item ID from the layout item's "SubResource".
  CSpinEditBox(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name);

  // The base; a box that is not in the layout hides its buddy too (or,
  // without a buddy item, hides and disables box and title) and answers
  // false.
  bool Initialize(CToolTip* toolTip) override;
  // Box and title, then the buddy.
  void UpdateState() override;
  // The box's ID and the buddy's.
  bool IsControlID(UINT_PTR id) override;
  bool IsControlWindow(HWND window) override;
  // One step of the buddy (UDN_DELTAPOS): from the window text's value (the
  // stored value when the text is invalid), clamped to the range; written
  // to the model, with a refresh when that changed it. 1: the buddy does
  // not step itself.
  LRESULT OnDeltaPos(CMsgInfo& message) override;
  // The base, then the buddy's range.
  void UpdateContent(uint32_t flags, bool synced) override;
  // The base, then the buddy's position follows the shown value.
  void UpdateAppearance() override;
  // EN_UPDATE: the commas are removed from the window text; a text that is
  // then too short or too long is undone. The undo buffer is emptied. 1.
  LRESULT StoreText(CMsgInfo& message) override;

  virtual UINT GetBuddyID();
  HWND GetBuddyWindow();

 private:
  UINT m_buddyId = 0;
  bool m_storing = false;  // StoreText's own edits send EN_UPDATE again
};

// `text` without its commas (the thousands separators a user may type).
std::u16string RemoveCommas(const std::u16string& text);

}  // namespace sheetui
