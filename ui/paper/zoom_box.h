// The application zoom of the basic tab.
//
//   CCheckBox_ApplicationZoom  switching the zoom on resets the value to
//                              100 and puts the cursor into the zoom box
//   CEditBox_ApplicationZoom   the zoom value: read-only while the zoom is
//                              off and neither N-up nor a page layout is
//                              chosen, and while the zoom is off with a
//                              poster; with the zoom off no text is refused;
//                              a committed value is followed by the poster
//                              check (ui/paper/poster_check.h)
#pragma once

#include <string>

#include "ui/dialogs/check_box.h"
#include "ui/dialogs/edit_box_value.h"

namespace sheetui {

class CCheckBox_ApplicationZoom : public CCheckBox {
 public:
  using CCheckBox::CCheckBox;
  // The check box's own (the option set). When the box is now checked the
  // dialog item of "EDT_T013_SpecifyZoomValue" gets the focus (when it is
  // found) and "SpecifyZoomValue" becomes "100". The check box's answer.
  LRESULT OnCommand(CMsgInfo& message) override;
};

class CEditBox_ApplicationZoom : public CEditBox_Value {
 public:
  using CEditBox_Value::CEditBox_Value;

  // Read-only for ("ApplicationZoom" "Off", "MultipleUp" "None",
  // "PageLayout" "None") and for ("ApplicationZoom" "Off", "PageLayout"
  // "Poster"), editable otherwise; then UpdateContent and
  // UpdateAppearance, whatever changed.
  void ApplyChanges(uint32_t flags, bool synced) override;
  // With the zoom "Off" no text is refused (false); a text the number box
  // would refuse then leaves the value as stored. Otherwise the number
  // box's test.
  bool CheckValueText(std::u16string& text) override;
  // The number box's own handling (0 ends it). When the loss of focus is
  // one to act on, the poster check of "SpecifyZoomValue" with its
  // current value runs, no loss of focus being acted on while its warning
  // is shown. The number box's answer.
  LRESULT OnKillFocus(CMsgInfo& message) override;
  // One answer per kill-focus message: asked again for the message being
  // handled, the first answer (asking has effects: a pending Cancel is
  // told once).
  bool ShouldCheck(CMsgInfo* message) override;

 protected:
  // The stored value's shown form for a text refused while the zoom is
  // off; otherwise the number box's.
  int32_t TakenValue(const std::u16string& text) override;

 private:
  bool m_textRefused = false;
  CMsgInfo* m_asked = nullptr;  // the kill-focus message being handled
  bool m_askedAnswered = false;
  bool m_askedAnswer = false;
};

}  // namespace sheetui
