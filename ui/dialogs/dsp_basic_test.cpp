#include "ui/dialogs/dsp_basic.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "compat/common_controls.h"
#include "compat/testing/gdi.h"
#include "compat/testing/html_help.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_actions.h"
#include "compat/testing/ui_script.h"
#include "framework/constraints/cst_handler.h"
#include "framework/testing/fake_constraint_engine.h"
#include "framework/testing/fake_data_mgr.h"
#include "ui/dialogs/ctrl_base.h"
#include "ui/dialogs/msg_info.h"
#include "ui/dialogs/static_text.h"
#include "ui/testing/page_fixture.h"

namespace sheetui {
namespace {

using compat::testing::MessageKind;
using compat::testing::PumpMessages;
using testing::PageTest;
using testing::TestPage;
namespace user = compat::testing::user;
using Log = std::vector<std::string>;

// A control that writes what it is asked into the test's log; the test
// says what its command handler does and whether it validates.
class Probe : public CStaticText {
 public:
  Probe(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name, Log& log)
      : CStaticText(owner, dataMgr, dialog, name, "TAB_T090_Test", 0), log_(log) {}

  LRESULT Refresh(CMsgInfo* message) override {
    Note("Refresh");
    return CStaticText::Refresh(message);
  }
  LRESULT OnCommand(CMsgInfo& message) override {
    Note("OnCommand");
    if (onCommand) onCommand(message);
    return 0;
  }
  // Painting comes whenever the window manager repaints: logged only when
  // the test asks.
  LRESULT OnDrawItem(DRAWITEMSTRUCT* item) override {
    if (!logDrawing) return 0;
    Note("OnDrawItem");
    if (item) drawnIds.push_back(item->CtlID);
    return 0;
  }
  LRESULT OnClick(CMsgInfo&) override {
    Note("OnClick");
    return 0;
  }
  LRESULT OnDeltaPos(CMsgInfo&) override {
    Note("OnDeltaPos");
    return 0;
  }
  LRESULT OnHelp(CMsgInfo&) override {
    Note("OnHelp");
    return 0;
  }
  LRESULT OnLeave(CMsgInfo*) override {
    Note("OnLeave");
    return 0;
  }
  bool Validate() override {
    Note("Validate");
    return valid;
  }

  std::function<void(CMsgInfo&)> onCommand;
  bool valid = true;
  bool logDrawing = false;
  std::vector<UINT> drawnIds;

 private:
  void Note(const char* what) { log_.push_back(std::string(what) + " " + GetName()); }
  Log& log_;
};

// A queued command that writes its number into the log when it runs (and,
// when given, queues another on its page).
class LoggedCommand : public CUICommand {
 public:
  LoggedCommand(Log& log, int number, CDspBase* queueOn = nullptr) : log_(log), number_(number), page_(queueOn) {}
  INT_PTR Execute() override {
    log_.push_back("command " + std::to_string(number_));
    if (page_) page_->AddCommand(std::make_unique<LoggedCommand>(log_, number_ * 10));
    return number_;
  }

 private:
  Log& log_;
  int number_;
  CDspBase* page_;
};

class DspBasicTest : public PageTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(LoadPages()); }

  // The test tab with probes of its three items the factory leaves alone,
  // added after its own controls.
  std::unique_ptr<TestPage> ProbedPage() {
    auto page = OpenPage("TAB_T090_Test", true, testing::kProbes);
    for (const char* name : {"BTN_T090_Probe", "SPN_T090_Spin", "BMP_T090_Drawn"}) {
      auto probe = std::make_unique<Probe>(owner_.get(), &pageData_, page->GetWindow(), name, log_);
      probes_.push_back(probe.get());
      page->AddControl(std::move(probe));
    }
    // As the page shows its controls: they read the model.
    SendMessageW(page->GetWindow(), kMsgRefresh, 0, 0);
    PumpMessages();
    Clear();
    return page;
  }
  HWND Item(TestPage& page, int id) { return GetDlgItem(page.GetWindow(), id); }
  void Clear() {
    log_.clear();
    sys_->uiScript().ClearTrace();
  }

  std::vector<Probe*> probes_;  // BTN, SPN, BMP
};

TEST_F(DspBasicTest, ThePageReadsItsTemplateTitleAndHelpFromItsLayoutItem) {
  TestPage page(owner_.get(), &pageData_, "TAB_T090_Test");
  EXPECT_EQ(page.GetResourceID(), 900u);
  EXPECT_EQ(page.GetTitle(), u"Test");
  EXPECT_EQ(page.GetName(), "TAB_T090_Test");
  EXPECT_TRUE(page.GetPropertyKind());
  EXPECT_EQ(page.GetWindow(), nullptr);
  EXPECT_THROW(TestPage(owner_.get(), &pageData_, "TAB_T099_Missing"), std::invalid_argument);
}

TEST_F(DspBasicTest, MessagesReachTheControlByWindowThenById) {
  auto page = ProbedPage();
  Clear();
  // A click of the real button: WM_COMMAND with its window.
  ASSERT_TRUE(user::Click(Item(*page, 911)));
  EXPECT_EQ(log_, (Log{"OnCommand BTN_T090_Probe"}));
  // A command without window (a menu's, an accelerator's): by id.
  Clear();
  SendMessageW(page->GetWindow(), WM_COMMAND, MAKEWPARAM(911, 0), 0);
  SendMessageW(page->GetWindow(), WM_COMMAND, MAKEWPARAM(0, 0), 0);  // claimed by none
  EXPECT_EQ(log_, (Log{"OnCommand BTN_T090_Probe"}));
  // The controls are asked in order, each by window, then by id: the
  // button's id comes before the picture's window.
  Clear();
  SendMessageW(page->GetWindow(), WM_COMMAND, MAKEWPARAM(911, BN_CLICKED),
               reinterpret_cast<LPARAM>(Item(*page, 913)));
  EXPECT_EQ(log_, (Log{"OnCommand BTN_T090_Probe"}));
  // Notifications by the sender's id; one without record finds nobody.
  Clear();
  NMHDR click{Item(*page, 913), 913, NM_CLICK};
  SendMessageW(page->GetWindow(), WM_NOTIFY, 913, reinterpret_cast<LPARAM>(&click));
  SendMessageW(page->GetWindow(), WM_NOTIFY, 913, 0);
  EXPECT_EQ(log_, (Log{"OnClick BMP_T090_Drawn"}));
  // The owner-drawn static paints through its page: WM_DRAWITEM by id.
  PumpMessages();
  probes_[1]->logDrawing = probes_[2]->logDrawing = true;
  Clear();
  InvalidateRect(Item(*page, 913), nullptr, TRUE);
  PumpMessages();
  EXPECT_EQ(log_, (Log{"OnDrawItem BMP_T090_Drawn"}));
  EXPECT_EQ(probes_[2]->drawnIds, (std::vector<UINT>{913}));
  DRAWITEMSTRUCT item{};
  item.CtlID = 912;
  SendMessageW(page->GetWindow(), WM_DRAWITEM, 912, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(log_.back(), "OnDrawItem SPN_T090_Spin");
  ClosePage(page);
}

// Tips are asked for by the tool window: the static text of a title feature
// shows its title; another static text shows none.
TEST_F(DspBasicTest, TheTipOfAControlIsAskedForByItsWindow) {
  auto page = ProbedPage();
  const std::vector<std::u16string> shown = user::Hover(Item(*page, 908));
  EXPECT_EQ(shown, (std::vector<std::u16string>{u"Print Position "}));
  EXPECT_TRUE(user::Hover(Item(*page, 902)).empty());
  // Every control with a window registered, the two dropped ones too.
  EXPECT_EQ(SendMessageW(page->ToolTipWindow(), TTM_GETTOOLCOUNT, 0, 0), 11);
  ClosePage(page);
}

TEST_F(DspBasicTest, WithToolTipsOffNoControlRegisters) {
  ASSERT_EQ(pageData_.SetCurrentOption("pfsst_UseToolTip", "Off"), S_OK);
  auto page = ProbedPage();
  EXPECT_EQ(SendMessageW(page->ToolTipWindow(), TTM_GETTOOLCOUNT, 0, 0), 0);
  EXPECT_TRUE(user::Hover(Item(*page, 908)).empty());
  ClosePage(page);
}

// Two changes inside one handled message post one refresh; the refresh
// recomputes the constraints once, then refreshes every control in the
// order the page made them.
TEST_F(DspBasicTest, TwoChangesInOneMessagePostOneRefresh) {
  auto page = ProbedPage();
  probes_[0]->onCommand = [this](CMsgInfo& message) {
    pageData_.SetCurrentOption("Finish", "Gloss");
    message.PostRefresh();
    pageData_.SetCurrentOption("Units", "Inches");
    message.PostRefresh();
  };
  const int updates = pageData_.updates;
  Clear();
  ASSERT_TRUE(user::Click(Item(*page, 911)));
  EXPECT_EQ(sys_->uiScript().CountTraced(MessageKind::Posted, kMsgRefresh, page->GetWindow()), 1u);
  EXPECT_EQ(pageData_.updates, updates + 1);
  EXPECT_EQ(log_, (Log{"OnCommand BTN_T090_Probe", "UpdateConstraints", "Refresh BTN_T090_Probe",
                       "Refresh SPN_T090_Spin", "Refresh BMP_T090_Drawn"}));
  EXPECT_EQ(ItemText(*page, 904), u"A glossy finish.");  // the page's own controls too
  // Two messages that each change a setting: two refreshes.
  Clear();
  SendMessageW(page->GetWindow(), WM_COMMAND, MAKEWPARAM(911, 0), 0);
  SendMessageW(page->GetWindow(), WM_COMMAND, MAKEWPARAM(911, 0), 0);
  PumpMessages();
  EXPECT_EQ(sys_->uiScript().CountTraced(MessageKind::Posted, kMsgRefresh, page->GetWindow()), 2u);
  EXPECT_EQ(pageData_.updates, updates + 3);
  ClosePage(page);
}

// A handler that sends a message to its own page: the inner message has a
// record of its own, so the outer one can still post its refresh.
TEST_F(DspBasicTest, ARefreshPostedInsideAnInnerMessageLeavesTheOuterOnesToPost) {
  auto page = ProbedPage();
  bool inner = false;
  probes_[0]->onCommand = [&](CMsgInfo& message) {
    if (!inner) {
      inner = true;
      SendMessageW(page->GetWindow(), WM_COMMAND, MAKEWPARAM(911, 0), 0);
      EXPECT_FALSE(message.IsRefreshPosted());
    }
    message.PostRefresh();
  };
  Clear();
  SendMessageW(page->GetWindow(), WM_COMMAND, MAKEWPARAM(911, 0), 0);
  EXPECT_EQ(sys_->uiScript().CountTraced(MessageKind::Posted, kMsgRefresh, page->GetWindow()), 2u);
  PumpMessages();
  ClosePage(page);
}

TEST_F(DspBasicTest, APaletteChangeRefreshesLikeTheRefreshMessage) {
  auto page = ProbedPage();
  for (UINT message : {UINT{WM_PALETTECHANGED}, UINT{WM_QUERYNEWPALETTE}, kMsgRefresh}) {
    Clear();
    SendMessageW(page->GetWindow(), message, 0, 0);
    EXPECT_EQ(log_, (Log{"UpdateConstraints", "Refresh BTN_T090_Probe", "Refresh SPN_T090_Spin",
                         "Refresh BMP_T090_Drawn"}))
        << message;
  }
  ClosePage(page);
}

TEST_F(DspBasicTest, QueuedCommandsRunInQueueOrder) {
  auto page = ProbedPage();
  page->AddCommand(std::make_unique<LoggedCommand>(log_, 1));
  page->AddCommand(std::make_unique<LoggedCommand>(log_, 2, page.get()));
  page->AddCommand(std::make_unique<LoggedCommand>(log_, 3));
  PumpMessages();
  Clear();
  PostMessageW(page->GetWindow(), kMsgRunCommands, 0, 0);
  PumpMessages();
  EXPECT_EQ(log_, (Log{"command 1", "command 2", "command 3"}));
  // What a command queued while the queue ran waits for the next time.
  EXPECT_EQ(page->CommandCount(), 1u);
  PostMessageW(page->GetWindow(), kMsgRunCommands, 0, 0);
  PumpMessages();
  EXPECT_EQ(log_.back(), "command 20");
  EXPECT_EQ(page->CommandCount(), 0u);
  // Commands never run are deleted with the page.
  page->AddCommand(std::make_unique<LoggedCommand>(log_, 4));
  ClosePage(page);
  EXPECT_EQ(log_.back(), "command 20");
}

// The access keys of the controls in creation order: "&Label text",
// "Print Position (&P)", "Tit&le", then the three probes' "&Probe"; a
// dimmed control has none.
TEST_F(DspBasicTest, CollectingMnemonicsWritesTheHotKeyTable) {
  auto page = ProbedPage();
  EXPECT_EQ(SendMessageW(page->GetWindow(), kMsgCollectMnemonics, 0, 0), 0);
  std::string table;
  ASSERT_EQ(pageData_.GetCurrentOption("HotKeyTable", table), S_OK);
  EXPECT_EQ(table, "LPlPPP");
  Kppf::testing::FakeCstScript script;
  Kppf::testing::FakeCstHandler handler(script, manager_.get());
  pageData_.SetConstraintHandler(&handler);
  script.featureStates["ProbeButton"] = Kppf::kCstActionDimOut;
  SendMessageW(page->GetWindow(), kMsgRefresh, 0, 0);
  SendMessageW(page->GetWindow(), kMsgCollectMnemonics, 0, 0);
  ASSERT_EQ(pageData_.GetCurrentOption("HotKeyTable", table), S_OK);
  EXPECT_EQ(table, "LPl");
  pageData_.SetConstraintHandler(cstHandler_.get());
  ClosePage(page);
}

// The first spin notification after "IsDeltaPosActive" was reset only arms
// it; the control hears the next ones.
TEST_F(DspBasicTest, TheFirstSpinAfterTheResetOnlyArmsIt) {
  auto page = ProbedPage();
  const HWND spin = Item(*page, 912);
  Clear();
  ASSERT_TRUE(user::Spin(spin, 1));
  EXPECT_TRUE(log_.empty());
  std::string active;
  ASSERT_EQ(pageData_.GetCurrentOption("IsDeltaPosActive", active), S_OK);
  EXPECT_EQ(active, "True");
  ASSERT_TRUE(user::Spin(spin, 1));
  EXPECT_EQ(log_, (Log{"OnDeltaPos SPN_T090_Spin"}));
  ASSERT_EQ(pageData_.SetCurrentOption("IsDeltaPosActive", "False"), S_OK);
  Clear();
  ASSERT_TRUE(user::Spin(spin, 1));
  EXPECT_TRUE(log_.empty());
  ASSERT_TRUE(user::Spin(spin, 1));
  EXPECT_EQ(log_, (Log{"OnDeltaPos SPN_T090_Spin"}));
  ClosePage(page);
}

TEST_F(DspBasicTest, TheFocusControlGetsTheFocusWhenItHasAnItem) {
  struct Case {
    const char* focus;
    LRESULT answer;
  } cases[] = {{"", 1}, {"BTN_T090_Probe", 0}, {"ST_T091_NoResource", 1}};
  for (const Case& c : cases) {
    auto page = std::make_unique<TestPage>(owner_.get(), &pageData_, "TAB_T090_Test");
    page->SetFocusControl(c.focus);
    ASSERT_NE(page->Open(OwnerWindow()), nullptr);
    EXPECT_EQ(page->initControlsAnswer, c.answer) << c.focus;
    if (c.answer == 0) {
      EXPECT_EQ(GetFocus(), Item(*page, 911));
    }
    ClosePage(page);
  }
}

TEST_F(DspBasicTest, ValidationStopsAtTheFirstControlThatRefuses) {
  auto page = ProbedPage();
  probes_[1]->valid = false;
  Clear();
  EXPECT_FALSE(page->ValidateAll());
  EXPECT_EQ(log_, (Log{"Validate BTN_T090_Probe", "Validate SPN_T090_Spin"}));
  Clear();
  EXPECT_FALSE(page->CanClose());
  probes_[1]->valid = true;
  EXPECT_TRUE(page->ValidateAll());
  Clear();
  CMsgInfo message(WM_NOTIFY, 0, 0, page->GetWindow());
  EXPECT_TRUE(page->NotifyLeave(message));
  EXPECT_EQ(log_, (Log{"OnLeave BTN_T090_Probe", "OnLeave SPN_T090_Spin", "OnLeave BMP_T090_Drawn"}));
  ClosePage(page);
}

// Help asked for over a control's title goes to that control.
TEST_F(DspBasicTest, HelpForATitleGoesToItsControl) {
  auto page = OpenPage("TAB_T091_Extra", false);
  page->AddControl(std::make_unique<Probe>(owner_.get(), &pageData_, page->GetWindow(), "CMB_T091_Both", log_));
  Clear();
  HELPINFO title{sizeof(HELPINFO), HELPINFO_WINDOW, 903, Item(*page, 903), 0, POINT{0, 0}};
  SendMessageW(page->GetWindow(), WM_HELP, 0, reinterpret_cast<LPARAM>(&title));
  HELPINFO other{sizeof(HELPINFO), HELPINFO_WINDOW, 905, Item(*page, 905), 0, POINT{0, 0}};
  SendMessageW(page->GetWindow(), WM_HELP, 0, reinterpret_cast<LPARAM>(&other));
  EXPECT_EQ(log_, (Log{"OnHelp CMB_T091_Both"}));
  ClosePage(page);
}

TEST_F(DspBasicTest, ClosingThePageClosesTheHelpThatIsOpen) {
  const std::u16string chm = dir_ + u"KPSAMPLE.chm";
  compat::testing::WriteHostFile(sys_.Host(chm), "help");
  HANDLE printer = sys_.OpenNewLocalPrinter(u"KP Help", u"KP Help Driver", {dir_ + u"KPSAMPLE.dxd", chm});
  ASSERT_NE(printer, nullptr);
  MakeOwner(Kppf::CSystemUIInfo::kDocumentSettings, true, printer);
  // No help window open: nothing is closed.
  auto page = OpenPage("TAB_T090_Test");
  ClosePage(page);
  auto calls = sys_->htmlHelp().Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].command, HH_GET_WIN_HANDLE);
  EXPECT_EQ(calls[0].file, chm);
  EXPECT_EQ(calls[0].dataText, u"main");
  // The help shown: closing the page closes it.
  page = OpenPage("TAB_T090_Test");
  ASSERT_NE(HtmlHelpW(GetDesktopWindow(), (chm + u"::test.htm").c_str(), HH_DISPLAY_TOPIC, 0), nullptr);
  sys_->htmlHelp().ClearCalls();
  ClosePage(page);
  calls = sys_->htmlHelp().Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].command, HH_CLOSE_ALL);
  EXPECT_EQ(sys_->htmlHelp().viewer(), nullptr);
  ClosePrinter(printer);
}

// The sheet closes: its window goes with the page's and the tooltip it
// owns, then the page object with its controls.
TEST_F(DspBasicTest, ClosingThePageDeletesEveryControlAndWindow) {
  const long controls = CCtrlBase::LiveControlCount();
  const size_t windows = compat::testing::LiveWindows();
  const size_t fonts = sys_->display().LiveFonts();
  auto page = ProbedPage();
  EXPECT_EQ(CCtrlBase::LiveControlCount(), controls + 9);
  EXPECT_GT(compat::testing::LiveWindows(), windows);
  EXPECT_GT(sys_->display().LiveFonts(), fonts);
  DestroyWindow(OwnerWindow());
  EXPECT_FALSE(IsWindow(page->GetWindow()));
  EXPECT_FALSE(IsWindow(page->ToolTipWindow()));
  page.reset();
  EXPECT_EQ(CCtrlBase::LiveControlCount(), controls);
  EXPECT_EQ(compat::testing::LiveWindows(), windows);
  EXPECT_EQ(sys_->display().LiveFonts(), fonts);
}

// The model's default of "Units" follows the user's measurement system:
// whichever it is, the current option goes back to it.
TEST_F(DspBasicTest, TheUnitsGoBackToTheirDefault) {
  TestPage page(owner_.get(), &pageData_, "TAB_T090_Test");
  std::vector<std::string> defaults;
  ASSERT_EQ(pageData_.GetFeatureAttribute("Units", "DefaultOption", defaults), S_OK);
  ASSERT_FALSE(defaults.empty());
  const std::string other = defaults.front() == "Point" ? "Pica" : "Point";
  ASSERT_EQ(pageData_.SetCurrentOption("Units", other), S_OK);
  page.SyncUnitsDefault();
  std::string units;
  ASSERT_EQ(pageData_.GetCurrentOption("Units", units), S_OK);
  EXPECT_EQ(units, defaults.front());
}

// A data manager of one page with one bold group text, for a page of its
// own on each thread (the model's objects are not shared across threads).
class OneGroupDataMgr : public Kppf::testing::FailingDataMgr {
 public:
  explicit OneGroupDataMgr(HMODULE templates) : templates_(templates) {}
  bool GetResource(const std::string& item, const std::string& kind, std::u16string& module, UINT& id) override {
    if (kind != "Resource") return false;
    module = u"KPTEST.DLL";
    id = item == "TAB_T090_Test" ? 900 : 901;
    return true;
  }
  HMODULE LoadResourceModule(const std::u16string&, UINT, LPCWSTR, DWORD) override { return templates_; }
  bool EnumLayout(const std::string&, std::list<std::string>& names, bool) override {
    names.push_back("ST_Group");
    return true;
  }
  int32_t GetLayoutTypeID(const std::string&) override { return 6; }
  bool GetFeature(const std::string&, std::string& feature) override {
    feature = "GroupTitle";
    return true;
  }
  HRESULT EnumFeaturesToList(std::list<std::string>& features) override {
    features.push_back("GroupTitle");
    return S_OK;
  }
  bool GetFeatureDisplayName(const std::string&, std::u16string& name) override {
    name = u"Group";
    return true;
  }
  std::string GetLayoutAttrID(const std::string&, const std::string&) override { return {}; }

 private:
  HMODULE templates_;
};

// The bold font is made and deleted under the lock of the count of living
// controls: pages made and closed on two threads at once leave no font.
TEST_F(DspBasicTest, PagesOnTwoThreadsLeaveNoFontBehind) {
  HMODULE templates = LoadLibraryW(u"KPTEST.DLL");
  ASSERT_NE(templates, nullptr);
  const size_t fonts = sys_->display().LiveFonts();
  const long controls = CCtrlBase::LiveControlCount();
  auto run = [&] {
    OneGroupDataMgr dataMgr(templates);
    Kppf::CSystemUIInfo owner(nullptr);
    owner.SetPermission(true);
    for (int i = 0; i < 40; ++i) {
      HWND top = CreateWindowExW(0, compat::testing::kPlainWindowClass, u"sheet", WS_OVERLAPPEDWINDOW, 0, 0, 400,
                                 300, nullptr, nullptr, nullptr, nullptr);
      auto page = std::make_unique<TestPage>(&owner, &dataMgr, "TAB_T090_Test");
      const HWND window = page->Open(top);
      EXPECT_NE(window, nullptr);
      if (window) {
        LOGFONTW logFont{};
        GetObjectW(reinterpret_cast<HFONT>(SendDlgItemMessageW(window, 901, WM_GETFONT, 0, 0)), sizeof logFont,
                   &logFont);
        EXPECT_EQ(logFont.lfWeight, 700);
      }
      DestroyWindow(top);
      page.reset();
    }
  };
  std::thread first(run), second(run);
  first.join();
  second.join();
  EXPECT_EQ(CCtrlBase::LiveControlCount(), controls);
  EXPECT_FALSE(CCtrlBase::HasBoldTitleFont());
  EXPECT_EQ(sys_->display().LiveFonts(), fonts);
  FreeLibrary(templates);
}

}  // namespace
}  // namespace sheetui
