// Test fixture of one page opened at a time over the page fixture
// (ui/testing/page_fixture.h): the page the test opened (`page_`, closed at
// the end), its controls by layout name and its items by id, the model's
// options, typing, focus and the message boxes shown.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compat/testing/message_box.h"
#include "compat/testing/ui_actions.h"
#include "ui/dialogs/ctrl_base.h"
#include "ui/testing/page_fixture.h"

namespace sheetui::testing {

class OpenPageTest : public PageTest {
 protected:
  void TearDown() override {
    ClosePage(page_);
    PageTest::TearDown();
  }

  // The page's control of the layout name `name` (null when it has none).
  template <class T = CCtrlBase>
  T* Control(const std::string& name) {
    for (size_t i = 0; i < page_->GetControlCount(); ++i) {
      CCtrlBase* control = page_->GetControl(i);
      if (control->GetName() == name) return dynamic_cast<T*>(control);
    }
    return nullptr;
  }
  void RefreshAll() {
    for (size_t i = 0; i < page_->GetControlCount(); ++i) page_->GetControl(i)->Refresh(nullptr);
  }
  HWND Item(int id) { return GetDlgItem(page_->GetWindow(), id); }
  std::u16string Text(int id) { return ItemText(*page_, id); }

  void SetOption(const std::string& feature, const std::string& option) {
    ASSERT_EQ(pageData_.SetCurrentOption(feature, option), S_OK) << feature << "=" << option;
  }
  std::string Current(const std::string& feature) {
    std::string option;
    return SUCCEEDED(pageData_.GetCurrentOption(feature, option)) ? option : "<none>";
  }

  // Types `text` into the edit `id` in place of its text, as a user does
  // (an empty text deletes it).
  void Retype(int id, const std::u16string& text) {
    HWND edit = Item(id);
    ASSERT_TRUE(compat::testing::user::Focus(edit));
    SendMessageW(edit, EM_SETSEL, 0, -1);
    ASSERT_TRUE(compat::testing::user::Type(edit, text.empty() ? std::u16string_view(u"\b")
                                                               : std::u16string_view(text)));
  }
  // Moves the focus to the item `id` (the field that had it is left).
  void FocusOn(int id) { ASSERT_TRUE(compat::testing::user::Focus(Item(id))); }
  std::vector<compat::MessageBoxRecord> Boxes() { return sys_->messageBoxes().Shown(); }
  void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }

  std::unique_ptr<TestPage> page_;
};

}  // namespace sheetui::testing
