#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compat/testing/message_box.h"
#include "framework/model/device_model_mgr.h"
#include "framework/platform/text_conv.h"
#include "ui/controls/ctr_creator.h"
#include "ui/dialogs/dsp_basic.h"
#include "ui/dialogs/menu_entry.h"
#include "ui/entry/dsp_creator.h"
#include "compat/testing/menu.h"
#include "compat/testing/ui_actions.h"
#include "ui/dialogs/msg_info.h"
#include "ui/testing/page_fixture.h"
#include "ui/watermark/water_mark_list.h"
#include "ui/watermark/watermark_menu.h"

namespace sheetui {
namespace {

constexpr char kTab[] = "TAB_T014_WatermarkForm";
constexpr char kLayoutTab[] = "TAB_T006_LayoutWatermark";
// The items of the layout and watermark tab: the summary box and its button.
constexpr int kSummaryItem = 3401;
constexpr int kMenuButtonItem = 3402;
// The watermark tab's list.
constexpr int kListItem = 2402;

// The watermark tabs on the sample model, their pages on real windows.
class WatermarkTabsTest : public testing::PageTest {
 protected:
  void SetUp() override {
    Kppf::CWaterMarkList::ReleaseInstances();
    ASSERT_NO_FATAL_FAILURE(LoadPages());
    sys_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK, false});
    // What the preview shows while the box is up.
    sys_->messageBoxes().SetOnShow([this](const compat::MessageBoxRecord&) { atBox_.push_back(Option("wmPreviewPaperSize")); });
  }
  void TearDown() override {
    sys_->messageBoxes().SetOnShow(nullptr);
    // The page goes before its tab.
    if (layoutPage_ && IsWindow(layoutPage_)) DestroyWindow(layoutPage_);
    layoutTab_.reset();
    Kppf::CWaterMarkList::ReleaseInstances();
    PageTest::TearDown();
  }
  std::string Option(const char* feature) {
    std::string option;
    if (FAILED(pageData_.GetCurrentOption(feature, option))) option = "(unreadable)";
    return option;
  }
  // The page window of `tab`, the template of `name` (its dialog procedure
  // runs its initialisation).
  HWND Open(CDspBasic& tab, const char* name = kTab) {
    std::u16string module;
    UINT id = 0;
    EXPECT_TRUE(pageData_.GetResource(name, "Resource", module, id));
    record_ = PROPSHEETPAGEW{};
    record_.dwSize = sizeof record_;
    record_.lParam = reinterpret_cast<LPARAM>(&tab);
    return CreateDialogParamW(pageData_.LoadResourceModule(module, id, RT_DIALOG, 0), MAKEINTRESOURCEW(id),
                              OwnerWindow(), &DspPageProc, reinterpret_cast<LPARAM>(&record_));
  }
  static LRESULT Activate(HWND page) {
    PSHNOTIFY notify{};
    notify.hdr.hwndFrom = GetParent(page);
    notify.hdr.code = PSN_SETACTIVE;
    return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
  }
  // The activation of a `Tab` with a current watermark no store holds.
  template <class Tab>
  void ExpectTheReconcileFirst(const std::u16string& name) {
    ASSERT_EQ(pageData_.SetCurrentOptionW("wmName", name), S_OK);
    const std::string paperBefore = Option("wmPreviewPaperSize");
    ASSERT_NE(paperBefore, Option("PaperSize"));
    Tab tab(owner_.get(), &pageData_, kTab, true);
    const HWND page = Open(tab);
    ASSERT_NE(page, nullptr);
    sys_->messageBoxes().Clear();
    Activate(page);
    ASSERT_EQ(sys_->messageBoxes().Shown().size(), 1u);
    EXPECT_EQ(sys_->messageBoxes().Shown()[0].owner, page);
    // The box came before the preview was set up from the job.
    EXPECT_EQ(atBox_, std::vector<std::string>{paperBefore});
    EXPECT_EQ(Option("wmPreviewPaperSize"), Option("PaperSize"));
    // The watermark tab's list took the focus when the page was made; it
    // shows the stored watermark, selected, after the activation.
    ExpectListSelects(page, name);
    // Stored: a new list reads it from the registry.
    Kppf::CWaterMarkList::ReleaseInstances();
    EXPECT_TRUE(Kppf::CWaterMarkList::GetInstance(&pageData_)->IsUserDefined(name));
    // A second activation asks nothing, and the list reads the renewed list.
    Activate(page);
    EXPECT_EQ(sys_->messageBoxes().Shown().size(), 1u);
    ExpectListSelects(page, name);
    DestroyWindow(page);
  }

  // The watermark list of the page: `name` is its selected entry.
  static void ExpectListSelects(HWND page, const std::u16string& name) {
    const HWND list = GetDlgItem(page, kListItem);
    ASSERT_NE(list, nullptr);
    const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
    ASSERT_GE(selected, 0);
    WCHAR text[256] = {};
    ASSERT_LT(SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(selected), 0), 256);
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::u16string(text), name);
  }

  // The sample's layout and watermark tab as the factory makes it, its page
  // window open and activated.
  HWND OpenLayoutTab() {
    layoutTab_ = CreateTabByName(owner_.get(), &pageData_, true, kLayoutTab);
    auto* tab = dynamic_cast<CTabLayoutWatermark*>(layoutTab_.get());
    EXPECT_NE(tab, nullptr);
    if (!tab) return nullptr;
    layoutPage_ = Open(*tab, kLayoutTab);
    EXPECT_NE(layoutPage_, nullptr);
    if (layoutPage_) Activate(layoutPage_);
    return layoutPage_;
  }
  static std::u16string TextOf(HWND window) {
    WCHAR text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
  }
  std::u16string NoWatermark() {
    std::u16string text;
    EXPECT_TRUE(pageData_.GetOptionDisplayName("Watermark", "Off", text));
    return text;
  }
  size_t Refreshes(HWND page) {
    return sys_->uiScript().CountTraced(compat::testing::MessageKind::Posted, kMsgRefresh, page);
  }

  std::unique_ptr<CDspBase> layoutTab_;
  HWND layoutPage_ = nullptr;
  PROPSHEETPAGEW record_{};
  std::vector<std::string> atBox_;
};

TEST_F(WatermarkTabsTest, TheFactoryMakesTheWatermarkFormTab) {
  EXPECT_NE(dynamic_cast<CTabWatermarkForm*>(CreateTabByName(owner_.get(), &pageData_, true, kTab).get()), nullptr);
}

// The factory makes the menu's entries by their names, built: the list
// shows no watermark (the default option's name) and the two predefined
// watermarks, the first checked.
TEST_F(WatermarkTabsTest, TheFactoryMakesTheMenuEntries) {
  CCtrCreator creator(owner_.get(), &pageData_);
  std::unique_ptr<CMenuEntry> list = creator.CreateMenu(OwnerWindow(), 25, "MI_Watermark", 1);
  ASSERT_NE(dynamic_cast<CMenuItems_Watermark*>(list.get()), nullptr);
  ASSERT_EQ(list->GetItems().size(), 3u);
  std::u16string noWatermark;
  ASSERT_TRUE(pageData_.GetOptionDisplayName("Watermark", "Off", noWatermark));
  EXPECT_EQ(std::u16string(list->GetItems()[0]->dwTypeData), noWatermark);
  EXPECT_EQ(std::u16string(list->GetItems()[1]->dwTypeData), u"Draft");
  EXPECT_NE(list->GetItems()[0]->fState & MFS_CHECKED, 0u);
  // Choosing the second item applies the first predefined watermark.
  EXPECT_TRUE(list->OnCommand(2));
  EXPECT_EQ(Option("wmName"), "Draft");
  EXPECT_NE(dynamic_cast<CMenuAction_NewWM*>(creator.CreateMenu(OwnerWindow(), 25, "MI_NewWatermark", 1).get()),
            nullptr);
  EXPECT_NE(dynamic_cast<CMenuAction_EditWM*>(creator.CreateMenu(OwnerWindow(), 25, "MI_EditWatermark", 1).get()),
            nullptr);
  EXPECT_NE(dynamic_cast<CMenuAction_DelWM*>(creator.CreateMenu(OwnerWindow(), 25, "MI_DeleteWatermark", 1).get()),
            nullptr);
}

TEST_F(WatermarkTabsTest, TheWatermarkFormTabStoresAWatermarkFromElsewhereFirst) {
  ExpectTheReconcileFirst<CTabWatermarkForm>(u"Elsewhere");
}

TEST_F(WatermarkTabsTest, TheLayoutTabReconcilesAsTheWatermarkFormTabDoes) {
  ExpectTheReconcileFirst<CTabLayoutWatermark>(u"From afar");
}

TEST_F(WatermarkTabsTest, NoWatermarkAsksNothing) {
  ASSERT_EQ(Option("wmName"), "");  // the default
  CTabWatermarkForm tab(owner_.get(), &pageData_, kTab, true);
  const HWND page = Open(tab);
  ASSERT_NE(page, nullptr);
  sys_->messageBoxes().Clear();
  Activate(page);
  EXPECT_TRUE(sys_->messageBoxes().Shown().empty());
  EXPECT_EQ(Option("wmPreviewPaperSize"), Option("PaperSize"));
  DestroyWindow(page);
}

// On the sample's layout and watermark tab, a name from elsewhere with the
// user watermarks full is dropped when the tab is shown, before its
// controls refresh: the summary shows no watermark.
TEST_F(WatermarkTabsTest, TheLayoutTabDropsAWatermarkTheFullListCannotTakeBeforeItsBoxShows) {
  Kppf::CWaterMarkList* list = Kppf::CWaterMarkList::GetInstance(&pageData_);
  for (const char16_t* name : {u"One", u"Two", u"Three", u"Four", u"Five"})
    ASSERT_EQ(list->SaveAsUser(&pageData_, name), S_OK);
  ASSERT_EQ(list->GetTotalCount(), list->GetCapacity(&pageData_));
  ASSERT_EQ(pageData_.SetCurrentOptionW("wmName", u"Lost"), S_OK);
  sys_->messageBoxes().Clear();
  const HWND page = OpenLayoutTab();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(sys_->messageBoxes().Shown().size(), 1u);
  EXPECT_EQ(sys_->messageBoxes().Shown()[0].caption, u"Watermark Removed");
  EXPECT_EQ(Option("wmName"), "");
  EXPECT_EQ(TextOf(GetDlgItem(page, kSummaryItem)), NoWatermark());
  EXPECT_FALSE(list->IsExist(u"Lost"));
  DestroyWindow(page);
}

// A click in the summary box opens "MN_SelectWatermark" below it: no
// watermark (checked), the predefined ones, then New, Edit and Delete.
// Choosing one applies it and posts one refresh, after which the box shows
// it. The sample's "Watermark" has no option "None": the rule run after the
// choice finds nothing to change. With the menu button disabled the box
// opens nothing.
TEST_F(WatermarkTabsTest, TheSummaryBoxOpensTheWatermarkMenuAndAChoiceApplies) {
  const HWND page = OpenLayoutTab();
  ASSERT_NE(page, nullptr);
  ShowWindow(page, SW_SHOW);  // as the sheet shows it
  const HWND box = GetDlgItem(page, kSummaryItem);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(TextOf(box), NoWatermark());
  sys_->uiScript().ClearTrace();
  sys_->uiScript().QueueAnswer(compat::testing::ChooseMenuPath(u"Confidential"));
  const size_t menus = sys_->menus().Tracked().size();
  ASSERT_TRUE(compat::testing::user::Click(box));
  const std::vector<compat::TrackedMenu> tracked = sys_->menus().Tracked();
  ASSERT_EQ(tracked.size(), menus + 1);
  const compat::TrackedMenu& shown = tracked.back();
  RECT rect{};
  GetWindowRect(box, &rect);
  EXPECT_EQ(shown.x, rect.left);
  EXPECT_EQ(shown.y, rect.bottom);
  const std::string items = compat::DescribeMenu(shown.items);
  const std::string off = Kppf::WideToUtf8(NoWatermark());
  // The first item, no watermark, is checked (the texts are padded to one
  // width).
  EXPECT_EQ(items.rfind("2 \"" + off, 0), 0u) << items;
  EXPECT_LT(items.find(" checked"), items.find('\n')) << items;
  for (const std::string& item : {std::string("\"Draft\""), std::string("\"Confidential\""),
                                  std::string("---"), std::string("\"&New...\""), std::string("\"&Edit...\""),
                                  std::string("\"&Delete\"")})
    EXPECT_NE(items.find(item), std::string::npos) << item << " in\n" << items;
  EXPECT_EQ(Option("wmName"), "Confidential");
  EXPECT_EQ(Option("wmText"), "CONFIDENTIAL");
  EXPECT_EQ(Option("Watermark"), "Off");
  EXPECT_EQ(Refreshes(page), 1u);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_EQ(TextOf(box), u"Confidential");

  // The menu button disabled: the box opens no menu.
  SetFocus(page);
  EnableWindow(GetDlgItem(page, kMenuButtonItem), FALSE);
  ASSERT_TRUE(compat::testing::user::Click(box));
  EXPECT_EQ(sys_->menus().Tracked().size(), menus + 1);
  DestroyWindow(page);
}

}  // namespace
}  // namespace sheetui
