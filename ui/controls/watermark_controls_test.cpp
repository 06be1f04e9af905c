/*
 * Checks that the new-watermark button is disabled without the user's permission while a plain
 * action button stays enabled. Each case makes an owner with the wanted mode and permission, opens
 * a page on it, builds one of the two button classes there and compares both the computed state
 * and the real window with the expectation.
 */
#include "ui/controls/watermark_controls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/platform/system_ui_info.h"
#include "ui/dialogs/button.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/testing/control_teardown_fixture.h"

namespace sheetui {
namespace {

class WatermarkButtonTest : public testing::ControlTeardownTest {};

// The new-watermark button follows the user's permission as every control
// does; the other action buttons (the More Settings button here) stay
// usable without it. A user with the permission may use both.
TEST_F(WatermarkButtonTest, TheNewWatermarkButtonNeedsThePermission) {
  struct Case {
    const char* what;
    bool newWatermark;
    int32_t mode;
    bool permission;
    bool enabled;
  };
  const Case cases[] = {
      {"action button, no permission", false, Kppf::CSystemUIInfo::kDocumentSettings, false, true},
      {"new watermark, no permission", true, Kppf::CSystemUIInfo::kDocumentSettings, false, false},
      {"new watermark, no permission, device sheet", true, Kppf::CSystemUIInfo::kDeviceSettings, false, false},
      {"action button, permission", false, Kppf::CSystemUIInfo::kDocumentSettings, true, true},
      {"new watermark, permission", true, Kppf::CSystemUIInfo::kDocumentSettings, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeOwner(c.mode, c.permission);
    std::unique_ptr<testing::TestPage> page = OpenTeardownPage();
    ASSERT_NE(page->GetWindow(), nullptr);
    std::unique_ptr<CButton> button;
    // Both classes get the same item and page names, so a differing result comes from the class
    // and not from the item.
    if (c.newWatermark) {
      button = std::make_unique<CButton_NewWM>(owner_.get(), &pageData_, page->GetWindow(), "BTN_T089_More",
                                               "TAB_T089_Teardown");
    } else {
      button = std::make_unique<CButton>(owner_.get(), &pageData_, page->GetWindow(), "BTN_T089_More",
                                         "TAB_T089_Teardown");
    }
    ASSERT_TRUE(button->Initialize(nullptr));
    button->InitDisplay(nullptr);
    EXPECT_EQ(button->ComputeState() == kDspStateNormal, c.enabled);
    // Checks the window as well as the computed state, since InitDisplay has to carry the state
    // over to the item.
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(page->GetWindow(), 898)) != FALSE, c.enabled);
    // The button was built on the page's window, so it goes before the page is closed.
    button.reset();
    ClosePage(page);
  }
}

}  // namespace
}  // namespace sheetui
