#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compat/testing/message_box.h"
#include "framework/model/device_model_mgr.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/devmode_handler.h"
#include "framework/settings/plugin_devmode_section.h"
#include "ui/controls/ctr_creator.h"
#include "ui/dialogs/dsp_basic.h"
#include "ui/dialogs/menu_entry.h"
#include "ui/entry/dsp_creator.h"
#include "ui/testing/page_fixture.h"
#include "ui/watermark/water_mark_list.h"
#include "ui/watermark/watermark_menu.h"

namespace sheetui {
namespace {

constexpr char kTab[] = "TAB_T014_WatermarkForm";

// The watermark menu of the summary box.
constexpr char kMenuEntries[] = R"kp(
*Menu: MN_SelectWatermark
{
    *MenuItem: MI_Watermark
    {
        *Feature: Watermark
    }
    *MenuItem: MI_NewWatermark
    {
        *Feature: NewWatermarkDialog
    }
    *MenuItem: MI_EditWatermark
    {
        *Feature: NewWatermarkDialog
    }
    *MenuItem: MI_DeleteWatermark
    {
        *Feature: wmName
    }
}
)kp";

// The watermark tabs on the sample model, their pages on real windows.
class WatermarkTabsTest : public testing::PageTest {
 protected:
  void SetUp() override {
    Kppf::CWaterMarkList::ReleaseInstances();
    ASSERT_NO_FATAL_FAILURE(LoadPages(kMenuEntries));
    // The watermark's settings live in the plug-in's section of the
    // DEVMODE: the printer's default one, as the DEVMODE handler builds it.
    Kppf::CDevmodeHandler handler(printer_, Kppf::kPluginKindUi);
    section_.assign(handler.GetPrivateDevmodeSize(), 0);
    OEMDMPARAM params{};
    params.cbSize = sizeof params;
    params.hPrinter = printer_;
    params.pPublicDMIn = &publicDevmode();
    params.pPublicDMOut = &publicDevmode();
    params.pOEMDMOut = section_.data();
    params.cbBufSize = static_cast<DWORD>(section_.size());
    ASSERT_EQ(handler.BuildDefault(&params, manager_.get()), S_OK);
    manager_->SetPrivateDevmode(reinterpret_cast<Kppf::PluginDevmodeHeader*>(section_.data()));
    ASSERT_EQ(manager_->Initialize(true), S_OK);
    sys_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK, false});
    // What the preview shows while the box is up.
    sys_->messageBoxes().SetOnShow([this](const compat::MessageBoxRecord&) { atBox_.push_back(Option("wmPreviewPaperSize")); });
  }
  void TearDown() override {
    sys_->messageBoxes().SetOnShow(nullptr);
    Kppf::CWaterMarkList::ReleaseInstances();
    PageTest::TearDown();
  }
  std::string Option(const char* feature) {
    std::string option;
    if (FAILED(pageData_.GetCurrentOption(feature, option))) option = "(unreadable)";
    return option;
  }
  // The page window of `tab` (its dialog procedure runs its initialisation).
  HWND Open(CDspBasic& tab) {
    std::u16string module;
    UINT id = 0;
    EXPECT_TRUE(pageData_.GetResource(kTab, "Resource", module, id));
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
    // Stored: a new list reads it from the registry.
    Kppf::CWaterMarkList::ReleaseInstances();
    EXPECT_TRUE(Kppf::CWaterMarkList::GetInstance(&pageData_)->IsUserDefined(name));
    // A second activation asks nothing.
    Activate(page);
    EXPECT_EQ(sys_->messageBoxes().Shown().size(), 1u);
    DestroyWindow(page);
  }

  PROPSHEETPAGEW record_{};
  std::vector<std::string> atBox_;
  std::vector<BYTE> section_;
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

}  // namespace
}  // namespace sheetui
