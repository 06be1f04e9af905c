// The scripted user's steps for modal dialogs and property sheets
// (compat/testing/ui_script.h).
#include <string>
#include <string_view>
#include <utility>

#include "compat/dialog_manager.h"
#include "compat/prsht.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_actions.h"
#include "compat/testing/ui_script.h"
#include "compat/window_state.h"

namespace compat::testing {
namespace {

constexpr WORD kBnClicked = 0;

void Fail(const std::string& text) { System::Current().uiScript().AddFailure(text); }

// Presses the button `id` of `modal` as the user would, unless it is
// disabled or hidden: a push button of the "Button" class is clicked with
// the mouse (it takes the focus, so the control that had it hears it leave
// before the button's BN_CLICKED reaches the dialog); an item of another
// class, or no item at all, makes the dialog get WM_COMMAND (id,
// BN_CLICKED) with that window (null when there is none).
void Press(HWND modal, int id, const std::string& what) {
  HWND button = GetDlgItem(modal, id);
  if (button && (!IsWindowEnabled(button) || !IsWindowVisible(button))) {
    Fail(what + ": the button " + std::to_string(id) + " is " + (IsWindowEnabled(button) ? "hidden" : "disabled") +
         "; it was not pressed");
    return;
  }
  WCHAR className[16] = {};
  if (button && GetClassNameW(button, className, 16) > 0 && std::u16string_view(className) == u"Button") {
    if (!user::Click(button)) Fail(what + ": the button " + std::to_string(id) + " could not be clicked");
    return;
  }
  SendMessageW(modal, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), kBnClicked), reinterpret_cast<LPARAM>(button));
}

}  // namespace

ModalScript ModalScript::Dialog(int templateId) {
  ModalScript s;
  s.answer_.kind = "dialog";
  s.answer_.value = templateId;
  return s;
}

ModalScript ModalScript::DialogTitled(std::u16string caption) {
  ModalScript s;
  s.answer_.kind = "dialog";
  s.answer_.text = std::move(caption);
  return s;
}

ModalScript ModalScript::Sheet(std::u16string caption) {
  ModalScript s;
  s.answer_.kind = "sheet";
  s.answer_.text = std::move(caption);
  return s;
}

ModalScript& ModalScript::Do(std::string what, std::function<void(HWND)> action) {
  return Do(UiAction{std::move(what), [action = std::move(action)](const ModalTarget& target) {
                       if (action) action(target.items());
                     }});
}

ModalScript& ModalScript::Do(UiAction action) {
  answer_.actions.push_back(std::move(action));
  return *this;
}

ModalScript& ModalScript::PressOK() {
  return Do(UiAction{"pressOK", [](const ModalTarget& target) {
                       const LRESULT defId = SendMessageW(target.modal, DM_GETDEFID, 0, 0);
                       const int id = HIWORD(static_cast<DWORD>(defId)) == DC_HASDEFID
                                          ? LOWORD(static_cast<DWORD>(defId))
                                          : IDOK;
                       Press(target.modal, id, "pressOK");
                     }});
}

ModalScript& ModalScript::PressCancel() {
  return Do(UiAction{"pressCancel", [](const ModalTarget& target) { Press(target.modal, IDCANCEL, "pressCancel"); }});
}

ModalScript& ModalScript::PressApply() {
  return Do(UiAction{"pressApply", [](const ModalTarget& target) {
                       if (!GetDlgItem(target.modal, ID_APPLY_NOW)) {
                         Fail("pressApply: the window has no Apply button");
                         return;
                       }
                       Press(target.modal, ID_APPLY_NOW, "pressApply");
                     }});
}

ModalScript& ModalScript::SwitchPage(int index) {
  return Do(UiAction{"switchPage(" + std::to_string(index) + ")", [index](const ModalTarget& target) {
                       const std::optional<SheetSnapshot> sheet = SheetState(target.modal);
                       if (!sheet) {
                         Fail("switchPage: the window is no property sheet");
                         return;
                       }
                       if (index < 0 || static_cast<size_t>(index) >= sheet->pages.size()) {
                         Fail("switchPage: the sheet has no page " + std::to_string(index) + " (it has " +
                              std::to_string(sheet->pages.size()) + ")");
                         return;
                       }
                       SendMessageW(target.modal, PSM_SETCURSEL, static_cast<WPARAM>(index), 0);
                     }});
}

ModalScript& ModalScript::Close(INT_PTR result) {
  return Do(UiAction{"close(" + std::to_string(result) + ")", [result](const ModalTarget& target) {
                       if (!dialog::CloseSheet(target.modal, result)) EndDialog(target.modal, result);
                     }});
}

}  // namespace compat::testing
