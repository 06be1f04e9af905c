// CRadioButtons: a selection feature shown as a group of radio buttons
// (*RadioButtons:, *RadioButtonsWithGroup:). The group's layout item holds
// one *RadioButton: child per button, paired with the feature's options by
// order: the first child shows the first option, and so on. Each button
// shows its option's text (also as its tip), may have a help topic of its
// own, and is hidden or disabled with its option; the group's state holds
// for all of them.
//
//   CRadioButtons_withGroupBox  *RadioButtonsWithGroup: (no title suffix)
//   CRadioButtons_Units         the group of the "Units" setting, which it
//                               sets to its default when it is made
//
// Feature groups of particular pages derive from these classes.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "ui/dialogs/ctrl_base.h"

namespace sheetui {

class CRadioButtons : public CCtrlBase {
 public:
  // One button: its window (none when the dialog lacks the item), its
  // dialog item ID and its help topic.
  struct Button {
    HWND window = nullptr;
    UINT id = 0;
    std::string helpTopic;
  };

  // `stringId` is the title suffix: 3 for *RadioButtons:, 0 for
  // *RadioButtonsWithGroup:.
  CRadioButtons(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                UINT stringId);

  // The base initialisation; then each child's dialog item is hidden and
  // disabled when the group's feature is not in the model (the control and
  // title instead when the item is missing), or else registered with the
  // tooltip when one is given. IsInLayout. True at once when bound already.
  bool Initialize(CToolTip* toolTip) override;
  // The group's state on control and title; then each button's own: 7 when
  // the group's or its option's state is 7, else 6 when either is 6, else
  // 0 (adjusted for a user without permission). When the feature is not in
  // the model every button item is hidden and disabled.
  void UpdateState() override;
  // The control ID and every listed button's.
  bool IsControlID(UINT_PTR id) override;
  bool IsControlWindow(HWND window) override;
  // Refresh.
  LRESULT InitDisplay(CMsgInfo* message) override;
  // The first checked button's option selected with the constraint engine;
  // the page's refresh is posted. 1 (0 when no button is checked).
  LRESULT OnCommand(CMsgInfo& message) override;
  // For a listed button: its option's text without access keys or leading
  // blanks, in the record's own buffer (at most 80 characters). 0.
  LRESULT OnGetToolTipText(CMsgInfo& message) override;
  // UpdateTitle; the button list rebuilt from the layout; each button's
  // text its option's text (BuildTitleText).
  void UpdateContent(uint32_t flags, bool synced) override;
  // Checks the button of the selected option, unchecks the others; then
  // UpdateState.
  void UpdateAppearance() override;
  // A listed button's own topic for a message about it; else the group's.
  std::string GetHelpTopic(CMsgInfo& message) override;
  using CCtrlBase::GetHelpTopic;

  const std::vector<Button>& GetButtons() const { return m_buttons; }

 protected:
  // The child layout items in their order.
  std::list<std::string> ChildItems();
  // The dialog item of a child's "Resource"; null when none.
  HWND ChildWindow(const std::string& child, UINT* id = nullptr);
  // Hides and disables each child's item (control and title for a child
  // without one).
  void HideChildren();
  // The listed button whose window is `window`; null when none.
  const Button* FindButton(HWND window) const;

  std::vector<Button> m_buttons;
};

class CRadioButtons_withGroupBox : public CRadioButtons {
 public:
  CRadioButtons_withGroupBox(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                             const std::string& name)
      : CRadioButtons(owner, dataMgr, dialog, name, 0) {}
};

class CRadioButtons_Units : public CRadioButtons {
 public:
  CRadioButtons_Units(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name)
      : CRadioButtons(owner, dataMgr, dialog, name, 3) {}

  // True at once when bound already. Otherwise the group's initialisation
  // (false ends it); then "Units" is set to its "DefaultOption" when its
  // current option differs. True.
  bool Initialize(CToolTip* toolTip) override;
  // UpdateContent when the feature changed; UpdateAppearance always.
  void ApplyChanges(uint32_t flags, bool synced) override;
};

}  // namespace sheetui
