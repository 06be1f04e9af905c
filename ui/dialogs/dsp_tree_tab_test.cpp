#include "ui/dialogs/dsp_tree_tab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "compat/common_controls.h"
#include "compat/htmlhelp.h"
#include "compat/prsht.h"
#include "compat/testing/common_sheet.h"
#include "compat/testing/gdi.h"
#include "compat/testing/html_help.h"
#include "compat/testing/menu.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_script.h"
#include "framework/platform/host_detection.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/menu_entry.h"
#include "ui/testing/tree_page_fixture.h"

namespace sheetui {
namespace {

using compat::testing::CommonSheetHost;
using compat::testing::MessageKind;
using compat::testing::ModalScript;
using testing::TestTreeTab;

class DspTreeTabTest : public testing::TreePageTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(LoadTree()); }

  // A page window as the common sheet makes it: a child of the owner
  // window with a tree-view child at (10, 20), 100 by 50.
  HWND PageWindow() {
    const HWND page = CreateWindowExW(0, compat::testing::kPlainWindowClass, u"page", WS_CHILD | WS_VISIBLE, 5, 5,
                                      300, 200, OwnerWindow(), nullptr, nullptr, nullptr);
    EXPECT_NE(page, nullptr);
    tree_ = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD | WS_VISIBLE, 10, 20, 100, 50, page,
                            reinterpret_cast<HMENU>(0x100), nullptr, nullptr);
    EXPECT_NE(tree_, nullptr);
    return page;
  }

  OPTITEM& At(TestTreeTab& tab, const std::string& feature) {
    const int index = ItemOf(tab, feature);
    EXPECT_GE(index, 0) << feature;
    return tab.GetOptItems().at(static_cast<size_t>(index < 0 ? 0 : index));
  }

  // Every item's OPTIF_CHANGED cleared, as the common UI does after reading
  // them.
  static void ClearChanged(TestTreeTab& tab) {
    for (OPTITEM& item : tab.GetOptItems()) item.Flags &= ~OPTIF_CHANGED;
  }

  HWND tree_ = nullptr;
};

std::u16string Text(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(u"<null>"); }

// The items follow the tree in file order: levels from the layout depth,
// the option type by input type, headers for nodes without a feature, the
// extensions by the sub-node's feature; a node the model does not know goes
// with its children, and a child that is no node gives no item.
TEST_F(DspTreeTabTest, TheItemsFollowTheTreeWithTheirTypesAndExtensions) {
  auto owner = TreeOwner(nullptr);
  auto tab = TreeTab(owner.get());
  EXPECT_EQ(tab->GetTreeName(), "TV_T094_Tree");
  EXPECT_EQ(tab->GetTabTitle(), u"Tree Tab");
  EXPECT_EQ(tab->GetOptItemName(), u"Advanced Items");

  struct Row {
    std::u16string name;
    BYTE level;
    int type;  // -1: no option type
  };
  const std::vector<Row> expected = {
      // A header shows its string as it is; a feature its name without access keys.
      {u"&Document Options", 1, -1}, {u"Finish", 2, TVOT_COMBOBOX},  {u"Copies", 2, TVOT_UDARROW},
      {u"Staple", 1, TVOT_COMBOBOX}, {u"Fold", 1, TVOT_COMBOBOX},   {u"Locked", 1, TVOT_COMBOBOX},
      {u"Settings", 1, TVOT_PUSHBUTTON}, {u"Not a Dialog", 1, TVOT_PUSHBUTTON},
      {u"Plain Button", 1, TVOT_PUSHBUTTON}, {u"Help", 1, TVOT_PUSHBUTTON}, {u"Defaults", 1, TVOT_PUSHBUTTON},
      {u"Versions", 1, TVOT_PUSHBUTTON}, {u"Note", 1, -1}, {u"Details", 1, -1},
  };
  const auto& items = tab->GetOptItems();
  std::string names;
  for (const OPTITEM& item : items) names += Kppf::WideToUtf8(Text(item.pName)) + "; ";
  ASSERT_EQ(items.size(), expected.size()) << names;
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    const OPTITEM& item = items[i];
    EXPECT_EQ(item.cbSize, sizeof(OPTITEM));
    EXPECT_EQ(Text(item.pName), expected[i].name);
    EXPECT_EQ(item.Level, expected[i].level);
    EXPECT_TRUE(item.Flags & OPTIF_CALLBACK);
    ASSERT_NE(CDspTreeTab::RecordOf(item), nullptr);
    if (expected[i].type < 0) {
      EXPECT_EQ(item.pOptType, nullptr);
      if (CDspTreeTab::RecordOf(item)->feature.empty()) EXPECT_EQ(item.Sel, static_cast<LONG>(kTreeHeaderIcon));
    } else {
      ASSERT_NE(item.pOptType, nullptr);
      EXPECT_EQ(item.pOptType->cbSize, sizeof(OPTTYPE));
      EXPECT_EQ(item.pOptType->Type, expected[i].type);
      for (WORD p = 0; p < item.pOptType->Count; ++p) EXPECT_EQ(item.pOptType->pOptParam[p].cbSize, sizeof(OPTPARAM));
    }
  }

  // The list: one parameter per option with its display name.
  const OPTITEM& staple = items[3];
  ASSERT_EQ(staple.pOptType->Count, 3);
  EXPECT_EQ(Text(staple.pOptType->pOptParam[0].pData), u"&No Staple");
  EXPECT_EQ(Text(staple.pOptType->pOptParam[1].pData), u"Co&rner");
  EXPECT_EQ(CDspTreeTab::RecordOf(staple)->options, (std::vector<std::string>{"None", "Corner", "Edge"}));
  // Its sub-node's feature has no action: a check box.
  ASSERT_NE(staple.pExtChkBox, nullptr);
  EXPECT_FALSE(staple.Flags & OPTIF_EXT_IS_EXTPUSH);
  EXPECT_EQ(staple.pExtChkBox->cbSize, sizeof(EXTCHKBOX));
  EXPECT_EQ(Text(staple.pExtChkBox->pTitle), u"Staple &Always");
  EXPECT_EQ(Text(staple.pExtChkBox->pCheckedName), u"Staple &Always");
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(staple.pExtChkBox->pSeparator), kTreeSeparatorString);
  EXPECT_EQ(CDspTreeTab::RecordOf(staple)->extFeature, "TreeStapleAlways");
  // One with an action: a push button.
  const OPTITEM& fold = items[4];
  EXPECT_TRUE(fold.Flags & OPTIF_EXT_IS_EXTPUSH);
  ASSERT_NE(fold.pExtPush, nullptr);
  EXPECT_EQ(fold.pExtPush->cbSize, sizeof(EXTPUSH));
  EXPECT_EQ(Text(fold.pExtPush->pTitle), u"Fold &Options");
  // Not fixed by customisation on this driver: its extension push button.
  const OPTITEM& locked = items[5];
  EXPECT_TRUE(locked.Flags & OPTIF_EXT_IS_EXTPUSH);
  EXPECT_EQ(CDspTreeTab::RecordOf(locked)->extFeature, "TreeLockedMore");
  // The number: its range, its value.
  const OPTITEM& copies = items[2];
  ASSERT_EQ(copies.pOptType->Count, 2);
  EXPECT_EQ(copies.pOptType->pOptParam[1].IconID, 1u);
  EXPECT_EQ(copies.pOptType->pOptParam[1].lParam, 999);
  EXPECT_EQ(copies.Sel, 1);
  // The push button calls the page back.
  const OPTITEM& settings = items[6];
  ASSERT_EQ(settings.pOptType->Count, 1);
  EXPECT_EQ(settings.pOptType->pOptParam[0].Style, PUSHBUTTON_TYPE_CALLBACK);
  EXPECT_EQ(reinterpret_cast<void*>(settings.pOptType->pOptParam[0].pData),
            reinterpret_cast<void*>(&CDspTreeTab::PageCallback));
  // The list's selection is the current option's index.
  ASSERT_EQ(data_.SetCurrentOption("Finish", "Plain"), S_OK);
  tab->UpdateItems();
  EXPECT_EQ(items[1].Sel, 2);
}

// A tree page over a model with entries of the test's own (LoadTree).
class DspTreeTabModelTest : public DspTreeTabTest {
 protected:
  void SetUp() override {}
};

// A feature fixed by customisation gets no extension push button: its
// sub-node is an item of its own, one level below.
TEST_F(DspTreeTabModelTest, AFixedFeaturesSubNodeIsAnItemOfItsOwn) {
  ASSERT_NO_FATAL_FAILURE(LoadTree(testing::kCustomizedDriver));
  auto owner = TreeOwner(nullptr);
  auto tab = TreeTab(owner.get());
  const int locked = ItemOf(*tab, "TreeLocked");
  ASSERT_GE(locked, 0);
  const auto& items = tab->GetOptItems();
  EXPECT_EQ(items[locked].pExtPush, nullptr);
  EXPECT_FALSE(items[locked].Flags & OPTIF_EXT_IS_EXTPUSH);
  EXPECT_TRUE(CDspTreeTab::RecordOf(items[locked])->extFeature.empty());
  ASSERT_LT(static_cast<size_t>(locked + 1), items.size());
  const OPTITEM& more = items[locked + 1];
  EXPECT_EQ(CDspTreeTab::RecordOf(more)->feature, "TreeLockedMore");
  EXPECT_EQ(more.Level, items[locked].Level + 1);
  ASSERT_NE(more.pOptType, nullptr);
  EXPECT_EQ(more.pOptType->Type, TVOT_PUSHBUTTON);
  // The other sub-node with an action stays an extension.
  EXPECT_TRUE(At(*tab, "TreeFold").Flags & OPTIF_EXT_IS_EXTPUSH);
}

// Warnings not displayed: options in states 2 and 3 are plain, one in state
// 4 keeps the warning icon.
TEST_F(DspTreeTabModelTest, WithoutWarningsOnlyState4ShowsTheWarningIcon) {
  ASSERT_NO_FATAL_FAILURE(LoadTree("", false));
  auto owner = TreeOwner(nullptr);
  auto tab = TreeTab(owner.get());
  OPTITEM& staple = At(*tab, "TreeStaple");
  OPTPARAM* params = staple.pOptType->pOptParam;
  states_->options["TreeStaple"] = {{"None", 4}, {"Corner", 2}, {"Edge", 3}};
  tab->UpdateItemState(staple);
  EXPECT_TRUE(params[0].Flags & OPTPF_ICONID_AS_HICON);
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(params[i].IconID, kTreeOptionIcon) << i;
    EXPECT_EQ(params[i].Flags, 0) << i;
  }
}

// A range reads signed decimal text; what cannot be read is 0.
TEST_F(DspTreeTabModelTest, TheRangeReadsSignedDecimalText) {
  ASSERT_NO_FATAL_FAILURE(LoadTree(R"kp(
*Feature: TreeSigned
{
    *OEMDataType: TEMPORARY
    *InputType: Integer
    *MinValue: "  -40 degrees"
    *MaxValue: "plenty"
    *DefaultOption: 0
}
)kp"));
  auto owner = TreeOwner(nullptr);
  auto tab = TreeTab(owner.get());
  auto type = tab->CreateRangeOptType("TreeSigned");
  ASSERT_NE(type, nullptr);
  ASSERT_EQ(type->type.Count, 2);
  EXPECT_EQ(static_cast<LONG_PTR>(type->params[1].IconID), -40);
  EXPECT_EQ(type->params[1].lParam, 0);
  // A list without options has no type; a text feature none either.
  EXPECT_EQ(tab->CreateOptType("TreeNote"), nullptr);
}

// Create hands the common sheet the page's own item array and texts.
TEST_F(DspTreeTabTest, CreateHandsTheItemsToTheCommonSheet) {
  CommonSheetHost host;
  auto owner = TreeOwner(&host);
  auto tab = TreeTab(owner.get());
  const INT_PTR handle = tab->Create();
  ASSERT_NE(handle, 0);
  EXPECT_EQ(tab->GetContext(), handle);
  const auto calls = host.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].function, CPSFUNC_ADD_PCOMPROPSHEETUIW);
  const COMPROPSHEETUI* ui = host.TreeRecord(reinterpret_cast<HANDLE>(handle));
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->Flags, CPSUIF_UPDATE_PERMISSION | CPSUIF_ABOUT_CALLBACK);
  EXPECT_EQ(ui->pOptItem, tab->GetOptItems().data());
  EXPECT_EQ(ui->cOptItem, tab->GetOptItems().size());
  EXPECT_EQ(ui->UserData, reinterpret_cast<ULONG_PTR>(tab.get()));
  EXPECT_EQ(ui->IconID, kTreePageIcon);
  EXPECT_EQ(Text(ui->pOptItemName), u"Advanced Items");
  EXPECT_EQ(Text(ui->pCallerName), u"");
  EXPECT_EQ(ui->CallerVersion, 0x0100);
  EXPECT_EQ(ui->OptItemVersion, 0x0100);
  ASSERT_EQ(ui->cDlgPage, 1);
  EXPECT_EQ(ui->pDlgPage->DlgTemplateID, DP_STD_TREEVIEWPAGE);
  EXPECT_EQ(Text(ui->pDlgPage->pTabName), u"Tree Tab");
  EXPECT_EQ(host.PageCount(), 1u);

  // The array the common UI holds never moves: no item is added after.
  const OPTITEM* before = tab->GetOptItems().data();
  const size_t count = tab->GetOptItems().size();
  tab->AddDetailItems({"TreeCopies"});
  EXPECT_EQ(tab->GetOptItems().data(), before);
  EXPECT_EQ(tab->GetOptItems().size(), count);

  // Without the sheet's callback the page is not added.
  auto alone = TreeOwner(nullptr);
  auto other = TreeTab(alone.get());
  EXPECT_EQ(other->Create(), 0);
  EXPECT_EQ(other->GetContext(), 0);
}

// The page in the common sheet: activated it prepares the model, the user's
// changes are written through the constraint engine, and OK reports the
// page's result.
TEST_F(DspTreeTabTest, TheSheetShowsThePageAndWritesTheUsersChanges) {
  CommonSheetHost host;
  auto owner = TreeOwner(&host);
  auto tab = TreeTab(owner.get());
  const INT_PTR handle = tab->Create();
  ASSERT_NE(handle, 0);
  const int finish = ItemOf(*tab, "Finish");
  const int copies = ItemOf(*tab, "TreeCopies");
  const int staple = ItemOf(*tab, "TreeStaple");
  bool preparedAtFirstAction = false;
  HWND treeWindow = nullptr;
  HWND attachedTo = nullptr;
  sys_->uiScript().QueueAnswer(
      ModalScript::Sheet()
          .Do("look",
              [&](HWND page) {
                preparedAtFirstAction = tab->GetModelPreparation().ran;
                treeWindow = FindWindowExW(page, nullptr, WC_TREEVIEWW, nullptr);
              })
          .Do(compat::testing::SelectOptItem(copies, 25))
          .Do(compat::testing::SelectOptItem(finish, 1))
          .Do(compat::testing::CheckOptItemExtension(staple, true))
          .Do("attached", [&](HWND) { attachedTo = tab->GetTreeSubClass().GetWindow(); })
          .PressOK());
  EXPECT_EQ(host.Run(u"Printing Preferences", OwnerWindow()), CPSUI_OK);
  EXPECT_TRUE(preparedAtFirstAction);
  EXPECT_EQ(tab->subClassesMade, 1);
  ASSERT_NE(treeWindow, nullptr);
  EXPECT_EQ(attachedTo, treeWindow);
  // The number as decimal text, the option by its keyword; the check box
  // sets its feature directly.
  EXPECT_EQ(data_.executed, (std::vector<testing::Setting>{{"TreeCopies", "25"}, {"Finish", "Gloss"}}));
  EXPECT_EQ(data_.Option("TreeCopies"), "25");
  EXPECT_EQ(data_.Option("Finish"), "Gloss");
  EXPECT_EQ(data_.Option("TreeStapleAlways"), "On");
  const auto results = host.Results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].page, reinterpret_cast<HANDLE>(handle));
  EXPECT_EQ(results[0].result, CPSUI_OK);
  // What the page answered the common UI, reason by reason.
  std::vector<std::pair<WORD, LONG>> answers;
  for (const auto& call : host.ItemCallbacks()) answers.emplace_back(call.reason, call.answer);
  ASSERT_GE(answers.size(), 5u);
  EXPECT_EQ(answers.front().first, CPSUICB_REASON_SETACTIVE);
  EXPECT_TRUE((std::find(answers.begin(), answers.end(),
                         std::pair<WORD, LONG>{CPSUICB_REASON_SEL_CHANGED, CPSUICB_ACTION_OPTIF_CHANGED}) !=
               answers.end()));
  EXPECT_TRUE((std::find(answers.begin(), answers.end(),
                         std::pair<WORD, LONG>{CPSUICB_REASON_ECB_CHANGED, CPSUICB_ACTION_OPTIF_CHANGED}) !=
               answers.end()));
  EXPECT_EQ(answers.back(), (std::pair<WORD, LONG>{CPSUICB_REASON_APPLYNOW, CPSUICB_ACTION_ITEMS_APPLIED}));
}

// A selection the item does not offer writes nothing; the item shows the
// model's option again.
TEST_F(DspTreeTabTest, ASelectionOutsideTheOptionsIsPutBack) {
  auto owner = TreeOwner(nullptr);
  auto tab = TreeTab(owner.get());
  OPTITEM& finish = At(*tab, "Finish");
  const LONG current = finish.Sel;
  finish.Sel = 7;
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_SEL_CHANGED, ItemOf(*tab, "Finish")), CPSUICB_ACTION_OPTIF_CHANGED);
  EXPECT_EQ(finish.Sel, current);
  EXPECT_TRUE(data_.executed.empty());
  // The model's selection unchanged: nothing to answer.
  ClearChanged(*tab);
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_SEL_CHANGED, ItemOf(*tab, "TreeNote")), CPSUICB_ACTION_NONE);
}

// The callback reasons go to their handlers; SETACTIVE prepares the model
// first; any other reason answers 0, and so does a page the parameter does
// not name or a handler that throws.
TEST_F(DspTreeTabTest, TheCallbackRoutesEachReasonToItsHandler) {
  class RoutingTab : public TestTreeTab {
   public:
    using TestTreeTab::TestTreeTab;
    LONG OnSelChanged(PCPSUICBPARAM) override { return Note("SelChanged", 11); }
    LONG OnPushButton(PCPSUICBPARAM) override { return Note("PushButton", 12); }
    LONG OnEcbChanged(PCPSUICBPARAM) override { return Note("EcbChanged", 13); }
    LONG OnExtPush(PCPSUICBPARAM) override { return Note("ExtPush", 14); }
    LONG OnApplyNow(PCPSUICBPARAM) override { return Note("ApplyNow", 15); }
    LONG OnItemFocus(PCPSUICBPARAM) override { throw std::invalid_argument("no such item"); }
    LONG OnSetActive(PCPSUICBPARAM) override {
      return Note(GetModelPreparation().ran ? "SetActive prepared" : "SetActive unprepared", 16);
    }
    LONG Note(const char* what, LONG answer) {
      log.push_back(what);
      return answer;
    }
    std::vector<std::string> log;
  };
  auto owner = TreeOwner(nullptr);
  RoutingTab tab(owner.get(), &data_, "TAB_T094_Tree", true);
  ASSERT_TRUE(tab.OnCreate());
  struct Case {
    WORD reason;
    LONG answer;
    const char* handler;  // null: none
  };
  const Case cases[] = {
      {CPSUICB_REASON_SEL_CHANGED, 11, "SelChanged"}, {CPSUICB_REASON_PUSHBUTTON, 12, "PushButton"},
      {CPSUICB_REASON_ECB_CHANGED, 13, "EcbChanged"}, {CPSUICB_REASON_EXTPUSH, 14, "ExtPush"},
      {CPSUICB_REASON_APPLYNOW, 15, "ApplyNow"},      {CPSUICB_REASON_SETACTIVE, 16, "SetActive prepared"},
      {CPSUICB_REASON_OPTITEM_SETFOCUS, 0, nullptr},  {CPSUICB_REASON_DLGPROC, 0, nullptr},
      {CPSUICB_REASON_UNDO_CHANGES, 0, nullptr},      {CPSUICB_REASON_ITEMS_REVERTED, 0, nullptr},
      {CPSUICB_REASON_ABOUT, 0, nullptr},             {CPSUICB_REASON_KILLACTIVE, 0, nullptr},
  };
  const HWND page = PageWindow();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    tab.log.clear();
    EXPECT_EQ(Call(tab, c.reason, 1, page), c.answer);
    EXPECT_EQ(tab.log, c.handler ? std::vector<std::string>{c.handler} : std::vector<std::string>{});
  }
  // The model was prepared for the tree window of the page.
  EXPECT_TRUE(tab.GetModelPreparation().ran);
  EXPECT_EQ(owner->GetOwnerWindow(), tree_);
  // No page named by the parameter, or no parameter.
  CPSUICBPARAM orphan{};
  orphan.cbSize = sizeof orphan;
  orphan.Reason = CPSUICB_REASON_SEL_CHANGED;
  EXPECT_EQ(CDspTreeTab::PageCallback(&orphan), CPSUICB_ACTION_NONE);
  EXPECT_EQ(CDspTreeTab::PageCallback(nullptr), CPSUICB_ACTION_NONE);
}

// Apply reports CPSUI_OK for the page; a refusal keeps the sheet open, and
// without the permission nothing is applied.
TEST_F(DspTreeTabTest, ApplyReportsTheResultUnlessTheSheetRefusesIt) {
  CommonSheetHost host;
  auto owner = TreeOwner(&host);
  auto tab = TreeTab(owner.get());
  const INT_PTR handle = tab->Create();
  ASSERT_NE(handle, 0);
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_APPLYNOW, -1), CPSUICB_ACTION_ITEMS_APPLIED);
  host.RefuseSetResult();
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_APPLYNOW, -1), CPSUICB_ACTION_NO_APPLY_EXIT);
  const auto results = host.Results();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].page, reinterpret_cast<HANDLE>(handle));
  EXPECT_EQ(results[0].result, CPSUI_OK);
  EXPECT_EQ(results[1].answer, -1);

  // Parameters without a callback to report to.
  auto unreported = TreeOwner(nullptr);
  auto second = TreeTab(unreported.get());
  EXPECT_EQ(Call(*second, CPSUICB_REASON_APPLYNOW, -1), CPSUICB_ACTION_NO_APPLY_EXIT);

  // Without permission: 0, and nothing reported.
  CommonSheetHost locked;
  auto viewer = TreeOwner(&locked, false);
  auto third = TreeTab(viewer.get());
  ASSERT_NE(third->Create(), 0);
  EXPECT_EQ(Call(*third, CPSUICB_REASON_APPLYNOW, -1), CPSUICB_ACTION_NONE);
  EXPECT_TRUE(locked.Results().empty());
}

// Feature states 8 and 9 disable and hide the item, 0 shows it again, and
// OPTIF_CHANGED marks only an item whose flags changed (a list item is
// always marked: its options' states are read again); the extension follows
// its own feature's state.
TEST_F(DspTreeTabTest, FeatureStatesDisableOrHideItemsAndMarkOnlyChanges) {
  auto owner = TreeOwner(nullptr);
  auto tab = TreeTab(owner.get());
  OPTITEM& copies = At(*tab, "TreeCopies");
  OPTITEM& staple = At(*tab, "TreeStaple");
  struct Step {
    int32_t state;
    DWORD shown;  // OPTIF_DISABLED | OPTIF_HIDE after the step
    bool changed;
  };
  const Step steps[] = {
      {8, OPTIF_DISABLED, true}, {8, OPTIF_DISABLED, false}, {9, OPTIF_DISABLED | OPTIF_HIDE, true},
      {3, OPTIF_DISABLED | OPTIF_HIDE, false}, {0, 0, true}, {0, 0, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.state);
    ClearChanged(*tab);
    states_->features["TreeCopies"] = step.state;
    EXPECT_TRUE(tab->UpdateItems());  // the list items' options
    EXPECT_EQ(copies.Flags & (OPTIF_DISABLED | OPTIF_HIDE), step.shown);
    EXPECT_EQ((copies.Flags & OPTIF_CHANGED) != 0, step.changed);
  }
  EXPECT_GT(states_->refreshes, 0);
  // The item itself.
  ClearChanged(*tab);
  states_->features["TreeCopies"] = 8;
  EXPECT_TRUE(tab->UpdateItemState(copies));
  EXPECT_FALSE(tab->UpdateItemState(copies));
  // A list item: its options make it changed each time.
  OPTITEM& finish = At(*tab, "Finish");
  finish.Flags &= ~OPTIF_CHANGED;
  EXPECT_TRUE(tab->UpdateItemState(finish));
  EXPECT_TRUE(finish.Flags & OPTIF_CHANGED);

  // The extension check box.
  const struct {
    int32_t state;
    DWORD shown;
    bool changed;
  } extension[] = {{8, OPTIF_EXT_DISABLED, true}, {9, OPTIF_EXT_DISABLED | OPTIF_EXT_HIDE, true},
                   {4, OPTIF_EXT_DISABLED | OPTIF_EXT_HIDE, false}, {0, 0, true}};
  for (const auto& step : extension) {
    SCOPED_TRACE(step.state);
    staple.Flags &= ~OPTIF_CHANGED;
    states_->features["TreeStapleAlways"] = step.state;
    EXPECT_EQ(tab->UpdateExtState(staple), step.changed);
    EXPECT_EQ(staple.Flags & (OPTIF_EXT_DISABLED | OPTIF_EXT_HIDE), step.shown);
    EXPECT_EQ((staple.Flags & OPTIF_CHANGED) != 0, step.changed);
  }
}

// The extension check box shows its feature's option: a rule that switches
// it on or off checks or clears the box.
TEST_F(DspTreeTabTest, TheCheckBoxFollowsItsFeature) {
  auto owner = TreeOwner(nullptr);
  auto tab = TreeTab(owner.get());
  OPTITEM& staple = At(*tab, "TreeStaple");
  EXPECT_FALSE(staple.Flags & OPTIF_ECB_CHECKED);
  ClearChanged(*tab);
  ASSERT_EQ(data_.SetCurrentOption("TreeStapleAlways", "On"), S_OK);
  EXPECT_TRUE(tab->UpdateItems());
  EXPECT_EQ(staple.Flags & (OPTIF_ECB_CHECKED | OPTIF_CHANGED), OPTIF_ECB_CHECKED | OPTIF_CHANGED);
  ClearChanged(*tab);
  ASSERT_EQ(data_.SetCurrentOption("TreeStapleAlways", "Off"), S_OK);
  EXPECT_TRUE(tab->UpdateItems());
  EXPECT_EQ(staple.Flags & (OPTIF_ECB_CHECKED | OPTIF_CHANGED), OPTIF_CHANGED);

  // The user's check writes "On", the clear "Off".
  staple.Flags |= OPTIF_ECB_CHECKED;
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_ECB_CHANGED, ItemOf(*tab, "TreeStaple")), CPSUICB_ACTION_OPTIF_CHANGED);
  EXPECT_EQ(data_.Option("TreeStapleAlways"), "On");
  staple.Flags &= ~OPTIF_ECB_CHECKED;
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_ECB_CHANGED, ItemOf(*tab, "TreeStaple")), CPSUICB_ACTION_OPTIF_CHANGED);
  EXPECT_EQ(data_.Option("TreeStapleAlways"), "Off");
  // An item without an extension check box.
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_ECB_CHANGED, ItemOf(*tab, "Finish")), CPSUICB_ACTION_NONE);
}

// The option states of a list: 5 the not-allowed icon, 8 disabled, 9
// hidden, 4 the layout module's warning icon, 2 and 3 that icon only while
// warnings are displayed; an option without a state is plain again.
TEST_F(DspTreeTabTest, OptionStatesGiveTheOptionsIconsAndFlags) {
  auto owner = TreeOwner(nullptr);
  auto tab = TreeTab(owner.get());
  OPTITEM& staple = At(*tab, "TreeStaple");
  OPTPARAM* params = staple.pOptType->pOptParam;
  const auto warningIcon = [&](const OPTPARAM& param) -> int {
    if (!(param.Flags & OPTPF_ICONID_AS_HICON)) return 0;
    const auto object = sys_->display().Get(reinterpret_cast<HGDIOBJ>(param.IconID));
    return object ? object->icon.id : -1;
  };

  states_->options["TreeStaple"] = {{"None", 5}, {"Corner", 8}, {"Edge", 9}};
  ClearChanged(*tab);
  EXPECT_TRUE(tab->UpdateItemState(staple));
  EXPECT_TRUE(staple.Flags & OPTIF_CHANGED);
  EXPECT_EQ(params[0].IconID, kTreeNotAllowedIcon);
  EXPECT_EQ(params[0].Flags, 0);
  EXPECT_EQ(params[1].IconID, kTreeOptionIcon);
  EXPECT_EQ(params[1].Flags, OPTPF_DISABLED);
  EXPECT_EQ(params[2].Flags, OPTPF_HIDE);

  states_->options["TreeStaple"] = {{"None", 4}, {"Corner", 2}, {"Edge", 3}};
  tab->UpdateItemState(staple);
  EXPECT_EQ(warningIcon(params[0]), static_cast<int>(kTreeWarningIconVista));
  EXPECT_EQ(warningIcon(params[1]), static_cast<int>(kTreeWarningIconVista));
  EXPECT_EQ(warningIcon(params[2]), static_cast<int>(kTreeWarningIconVista));
  // No states: every option plain again.
  states_->options["TreeStaple"] = {};
  tab->UpdateItemState(staple);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(params[i].IconID, kTreeOptionIcon) << i;
    EXPECT_EQ(params[i].Flags & 0x0F, 0) << i;
  }

  // Before Windows Vista the other icon.
  compat::OsVersionSettings xp;
  xp.major = 5;
  xp.minor = 1;
  sys_->setOsVersion(xp);
  Kppf::ResetHostDetectionCaches();
  states_->options["TreeStaple"] = {{"None", 4}};
  tab->UpdateItemState(staple);
  EXPECT_EQ(warningIcon(params[0]), static_cast<int>(kTreeWarningIconOlder));
  Kppf::ResetHostDetectionCaches();
}

// A layout module without the warning icon leaves the option's icon id.
TEST_F(DspTreeTabTest, AWarningIconThatCannotBeLoadedKeepsTheIconId) {
  const auto layout = sys_.Host(dir_ + u"KPSMPLAY.DLL");
  std::string text = compat::testing::ReadHostFile(layout);
  text = text.substr(0, text.find("\nRESOURCE GROUP_ICON 7018"));
  compat::testing::WriteHostFile(layout, text);
  auto owner = TreeOwner(nullptr);
  auto tab = TreeTab(owner.get());
  OPTITEM& staple = At(*tab, "TreeStaple");
  states_->options["TreeStaple"] = {{"None", 4}};
  tab->UpdateItemState(staple);
  EXPECT_EQ(staple.pOptType->pOptParam[0].IconID, kTreeOptionIcon);
  EXPECT_FALSE(staple.pOptType->pOptParam[0].Flags & OPTPF_ICONID_AS_HICON);
}

// Without the permission to change settings only Help and the buttons that
// open a dialog stay usable (and items whose state locks them already).
TEST_F(DspTreeTabTest, WithoutPermissionOnlyHelpAndDialogButtonsStayEnabled) {
  auto owner = TreeOwner(nullptr, false);
  states_->features["TreeStaple"] = 7;
  auto tab = TreeTab(owner.get());
  struct Case {
    const char* feature;
    bool disabled;
  };
  const Case cases[] = {
      {"Finish", true},         {"TreeCopies", true},     {"TreeStaple", false}, {"TreePlain", true},
      {"Defaults", true},       {"Help", false},          {"TreeSettings", false}, {"TreeNotDialog", false},
      {"OpenVersions", false},  {"TreeNote", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ((At(*tab, c.feature).Flags & OPTIF_DISABLED) != 0, c.disabled) << c.feature;
  }
  // The lock flags stay with every refresh.
  tab->UpdateItems();
  EXPECT_TRUE(At(*tab, "Finish").Flags & OPTIF_DISABLED);
  EXPECT_EQ(tab->GetLockFlags("", 0, TVOT_COMBOBOX), static_cast<DWORD>(OPTIF_DISABLED));
  EXPECT_EQ(tab->GetLockFlags("Finish", 8, TVOT_COMBOBOX), 0u);
}

// The buttons' subclass shows the stored caption and widens a button that
// is shown smaller than it; WM_DESTROY forgets the caption.
TEST_F(DspTreeTabTest, TheButtonSubclassShowsAndFitsTheStoredCaption) {
  const HWND button = CreateWindowExW(0, u"Button", u"old", WS_CHILD | BS_PUSHBUTTON, 0, 0, 4, 4, OwnerWindow(),
                                      nullptr, nullptr, nullptr);
  ASSERT_NE(button, nullptr);
  CButtonSubClass subClass;
  ASSERT_TRUE(subClass.Attach(button));
  WCHAR text[64] = {};
  // Without a caption the text given is shown.
  SetWindowTextW(button, u"given");
  GetWindowTextW(button, text, 64);
  EXPECT_EQ(std::u16string(text), u"given");
  subClass.SetCaption(u"A much longer caption");
  SetWindowTextW(button, u"given");
  GetWindowTextW(button, text, 64);
  EXPECT_EQ(std::u16string(text), u"A much longer caption");

  // Not shown: the size stays.
  SetWindowPos(button, nullptr, 0, 0, 4, 4, SWP_NOMOVE | SWP_NOZORDER);
  RECT rect{};
  GetWindowRect(button, &rect);
  EXPECT_EQ(rect.right - rect.left, 4);
  // Shown: at least as wide as the caption, and 5 higher.
  HDC dc = GetDC(button);
  SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0)));
  RECT measured{};
  DrawTextW(dc, u"A much longer caption", -1, &measured, DT_CALCRECT);
  ReleaseDC(button, dc);
  ASSERT_GT(measured.right, 4);
  SetWindowPos(button, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER | SWP_NOSIZE | SWP_SHOWWINDOW);
  GetWindowRect(button, &rect);
  EXPECT_EQ(rect.right - rect.left, measured.right - measured.left);
  EXPECT_EQ(rect.bottom - rect.top, measured.bottom - measured.top + 5);
  // Large enough already: the size stays.
  SetWindowPos(button, nullptr, 0, 0, 400, 60, SWP_NOMOVE | SWP_NOZORDER | SWP_SHOWWINDOW);
  GetWindowRect(button, &rect);
  EXPECT_EQ(rect.right - rect.left, 400);
  EXPECT_EQ(rect.bottom - rect.top, 60);

  DestroyWindow(button);
  EXPECT_EQ(subClass.GetCaption(), u"");
}

// Focus on a push button appends string 4 to the caption once, however
// often it comes; "Defaults" and "OpenVersions" and other items do not.
TEST_F(DspTreeTabTest, FocusOnAPushButtonAppendsTheSuffixOnce) {
  auto owner = TreeOwner(nullptr);
  auto tab = TreeTab(owner.get());
  tab->GetButtonSubClass().SetCaption(u"Settings");
  for (const char* feature : {"Defaults", "OpenVersions", "Finish"}) {
    EXPECT_EQ(Call(*tab, CPSUICB_REASON_OPTITEM_SETFOCUS, ItemOf(*tab, feature)), CPSUICB_ACTION_NONE);
    EXPECT_EQ(tab->GetButtonSubClass().GetCaption(), u"Settings") << feature;
  }
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Call(*tab, CPSUICB_REASON_OPTITEM_SETFOCUS, ItemOf(*tab, "TreeSettings")), CPSUICB_ACTION_NONE);
  EXPECT_EQ(tab->GetButtonSubClass().GetCaption(), u"Settings...");
  // A new caption starts without the suffix.
  tab->GetButtonSubClass().SetCaption(u"Help");
  EXPECT_EQ(tab->GetButtonSubClass().GetCaption(), u"Help");
}

TEST_F(DspTreeTabTest, AMissingSuffixStringLeavesTheCaption) {
  const auto strings = sys_.Host(dir_ + u"KPSAMPLE.DLL");
  std::string text = compat::testing::ReadHostFile(strings);
  const size_t line = text.find("  4 \"...\"\n");
  ASSERT_NE(line, std::string::npos);
  text.erase(line, std::string("  4 \"...\"\n").size());
  compat::testing::WriteHostFile(strings, text);
  auto owner = TreeOwner(nullptr);
  auto tab = TreeTab(owner.get());
  tab->GetButtonSubClass().SetCaption(u"Settings");
  Call(*tab, CPSUICB_REASON_OPTITEM_SETFOCUS, ItemOf(*tab, "TreeSettings"));
  EXPECT_EQ(tab->GetButtonSubClass().GetCaption(), u"Settings");
}

// Activation: the page's subclass is made once, the tree gets its help and
// context menu and is sized to its page keeping its left and top offsets on
// the other sides too.
TEST_F(DspTreeTabTest, ActivationSizesTheTreeAndGivesItHelpAndAMenu) {
  const HANDLE printer = HelpPrinter();
  auto owner = TreeOwner(nullptr, true, printer);
  auto tab = TreeTab(owner.get());
  const HWND page = PageWindow();
  Call(*tab, CPSUICB_REASON_SETACTIVE, 0, page);
  RECT rect{};
  GetWindowRect(tree_, &rect);
  POINT origin{0, 0};
  ClientToScreen(page, &origin);
  EXPECT_EQ(rect.left - origin.x, 10);
  EXPECT_EQ(rect.top - origin.y, 20);
  EXPECT_EQ(rect.right - rect.left, 300 - 2 * 10);
  EXPECT_EQ(rect.bottom - rect.top, 200 - 2 * 20);
  EXPECT_EQ(tab->GetTreeSubClass().GetWindow(), tree_);
  EXPECT_EQ(tab->GetTreeSubClass().GetHelpString(), chm_ + u"::tree.htm");
  ASSERT_NE(tab->GetTreeSubClass().GetContextMenu(), nullptr);
  ASSERT_NE(tab->GetDialogSubClass(), nullptr);
  EXPECT_EQ(tab->GetDialogSubClass()->GetWindow(), page);
  // Again: the same subclass, a new menu.
  Call(*tab, CPSUICB_REASON_SETACTIVE, 0, page);
  EXPECT_EQ(tab->subClassesMade, 1);

  // The tree's messages: help, the context menu, the right button.
  EXPECT_EQ(SendMessageW(tree_, WM_HELP, 0, 0), 0);
  const auto help = sys_->htmlHelp().Calls();
  ASSERT_FALSE(help.empty());
  EXPECT_EQ(help.back().file, chm_ + u"::tree.htm");
  EXPECT_EQ(help.back().command, HH_DISPLAY_TOPIC);
  EXPECT_EQ(help.back().caller, GetDesktopWindow());
  sys_->uiScript().QueueAnswer(compat::testing::DismissMenu());
  EXPECT_EQ(SendMessageW(tree_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(tree_), MAKELPARAM(40, 0xFFFD)), 0);
  const auto tracked = sys_->menus().Tracked();
  ASSERT_EQ(tracked.size(), 1u);
  EXPECT_EQ(tracked[0].x, 40);
  EXPECT_EQ(tracked[0].y, -3);
  EXPECT_EQ(SendMessageW(tree_, WM_RBUTTONDOWN, 0, 0), 0);
  // Destroyed: the menu goes with the tree.
  DestroyWindow(tree_);
  EXPECT_EQ(tab->GetTreeSubClass().GetContextMenu(), nullptr);
  DestroyWindow(page);
  ClosePrinter(printer);
}

// A printer without a help file gives the tree no help to show.
TEST_F(DspTreeTabTest, TreeHelpNeedsAHelpFile) {
  auto owner = TreeOwner(nullptr);
  auto tab = TreeTab(owner.get());
  const HWND page = PageWindow();
  tab->AttachTreeHelp(tree_);
  EXPECT_EQ(tab->GetTreeSubClass().GetHelpString(), u"");
  EXPECT_EQ(SendMessageW(tree_, WM_HELP, 0, 0), 0);
  EXPECT_TRUE(sys_->htmlHelp().Calls().empty());
  DestroyWindow(page);
}

// "Defaults" puts every item's feature and extension back to its default.
TEST_F(DspTreeTabTest, DefaultsRestoreEveryItemAndItsExtension) {
  auto owner = TreeOwner(nullptr);
  auto tab = TreeTab(owner.get());
  Set({{"Finish", "Gloss"}, {"TreeCopies", "7"}, {"TreeStapleAlways", "On"}, {"TreeStaple", "Edge"}});
  tab->UpdateItems();
  ClearChanged(*tab);
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_PUSHBUTTON, ItemOf(*tab, "Defaults")), CPSUICB_ACTION_OPTIF_CHANGED);
  EXPECT_EQ(data_.Option("Finish"), "Matte");
  EXPECT_EQ(data_.Option("TreeCopies"), "1");
  EXPECT_EQ(data_.Option("TreeStapleAlways"), "Off");
  EXPECT_EQ(data_.Option("TreeStaple"), "None");
  EXPECT_EQ(At(*tab, "TreeCopies").Sel, 1);
  EXPECT_FALSE(At(*tab, "TreeStaple").Flags & OPTIF_ECB_CHECKED);
  // Again: the values stay the defaults.
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_PUSHBUTTON, ItemOf(*tab, "Defaults")), CPSUICB_ACTION_OPTIF_CHANGED);
  EXPECT_EQ(data_.Option("Finish"), "Matte");
  EXPECT_EQ(At(*tab, "Finish").Sel, 0);
}

// "Help" shows the page's topic in the printer's help file.
TEST_F(DspTreeTabTest, HelpShowsThePagesTopic) {
  const HANDLE printer = HelpPrinter();
  auto owner = TreeOwner(nullptr, true, printer);
  auto tab = TreeTab(owner.get());
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_PUSHBUTTON, ItemOf(*tab, "Help")), CPSUICB_ACTION_NONE);
  const auto calls = sys_->htmlHelp().Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].file, chm_ + u"::tree.htm");
  EXPECT_EQ(calls[0].command, HH_DISPLAY_TOPIC);
  // No help file: nothing shown.
  auto plain = TreeOwner(nullptr);
  auto other = TreeTab(plain.get());
  Call(*other, CPSUICB_REASON_PUSHBUTTON, ItemOf(*other, "Help"));
  EXPECT_EQ(sys_->htmlHelp().Calls().size(), 1u);
  ClosePrinter(printer);
}

// The buttons that open a dialog: OK marks the sheet changed (the page's
// parent gets PSM_CHANGED), Cancel puts the settings back; a name that is no
// dialog opens nothing.
TEST_F(DspTreeTabTest, ButtonsOpenTheDialogOfTheirAction) {
  auto owner = TreeOwner(nullptr);
  auto tab = TreeTab(owner.get());
  const HWND page = PageWindow();
  const int settings = ItemOf(*tab, "TreeSettings");

  sys_->uiScript().QueueAnswer(ModalScript::Dialog(960)
                                   .Do("change", [&](HWND) { ASSERT_EQ(data_.SetCurrentOption("Finish", "Gloss"), S_OK); })
                                   .PressOK());
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_PUSHBUTTON, settings, page), CPSUICB_ACTION_OPTIF_CHANGED);
  EXPECT_EQ(sys_->uiScript().CountTraced(MessageKind::Sent, PSM_CHANGED, OwnerWindow()), 1u);
  EXPECT_EQ(At(*tab, "Finish").Sel, 1);

  sys_->uiScript().QueueAnswer(ModalScript::Dialog(960)
                                   .Do("change", [&](HWND) { ASSERT_EQ(data_.SetCurrentOption("Finish", "Plain"), S_OK); })
                                   .PressCancel());
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_PUSHBUTTON, settings, page), CPSUICB_ACTION_NONE);
  EXPECT_EQ(data_.Option("Finish"), "Gloss");
  EXPECT_EQ(sys_->uiScript().CountTraced(MessageKind::Sent, PSM_CHANGED, OwnerWindow()), 1u);

  // The extension push button.
  sys_->uiScript().QueueAnswer(ModalScript::Dialog(960).PressOK());
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_EXTPUSH, ItemOf(*tab, "TreeFold"), page), CPSUICB_ACTION_NONE);
  EXPECT_EQ(sys_->uiScript().CountTraced(MessageKind::Sent, PSM_CHANGED, OwnerWindow()), 2u);

  // An option whose action opens a dialog, once it is written.
  At(*tab, "TreeFold").Sel = 1;
  sys_->uiScript().QueueAnswer(ModalScript::Dialog(960).PressOK());
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_SEL_CHANGED, ItemOf(*tab, "TreeFold"), page), CPSUICB_ACTION_OPTIF_CHANGED);
  EXPECT_EQ(data_.Option("TreeFold"), "Half");

  // Not a dialog, no dialog action: nothing opens.
  const size_t modals = sys_->uiScript().Modals().size();
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_PUSHBUTTON, ItemOf(*tab, "TreeNotDialog"), page), CPSUICB_ACTION_NONE);
  EXPECT_EQ(Call(*tab, CPSUICB_REASON_PUSHBUTTON, ItemOf(*tab, "TreePlain"), page), CPSUICB_ACTION_NONE);
  EXPECT_EQ(tab->OpenDialog("TAB_T092_Sheet", page), 0);
  EXPECT_EQ(sys_->uiScript().Modals().size(), modals);
  EXPECT_EQ(sys_->uiScript().PendingAnswers(), 0u);
  DestroyWindow(page);
}

// A page without a tree has no items but its title.
TEST_F(DspTreeTabTest, APageWithoutATreeHasNoItems) {
  auto owner = TreeOwner(nullptr);
  auto tab = TreeTab(owner.get(), "TAB_T097_NoTree");
  EXPECT_TRUE(tab->GetOptItems().empty());
  EXPECT_EQ(tab->GetTabTitle(), u"No Tree");
  EXPECT_EQ(tab->GetOptItemName(), u"");
  EXPECT_FALSE(tab->FindTree());
}

// The detail features: what no layout item of the sheet places, of the
// sheet's kind; they become items one level below the detail node.
TEST_F(DspTreeTabTest, DetailFeaturesAreThoseNoItemOfTheSheetPlaces) {
  const auto contains = [](const std::list<std::string>& list, const char* feature) {
    return std::find(list.begin(), list.end(), feature) != list.end();
  };
  auto owner = TreeOwner(nullptr);
  auto tab = TreeTab(owner.get());
  std::list<std::string> document;
  tab->CollectDetailFeatures(document);
  EXPECT_TRUE(contains(document, "TreeCopies"));      // only on the tree tab, outside the sheet
  EXPECT_FALSE(contains(document, "DefColor"));       // placed on a tab of the sheet
  EXPECT_FALSE(contains(document, "DefBelow"));       // placed in a dialog below one
  EXPECT_FALSE(contains(document, "TreePrinterOnly"));  // a printer property
  auto device = TreeOwner(nullptr, true, nullptr, Kppf::CSystemUIInfo::kDeviceSettings);
  auto deviceTab = TreeTab(device.get());
  std::list<std::string> printer;
  deviceTab->CollectDetailFeatures(printer);
  EXPECT_TRUE(contains(printer, "TreePrinterOnly"));
  EXPECT_FALSE(contains(printer, "TreeCopies"));
  EXPECT_FALSE(contains(printer, "DefPrinterProp"));  // placed on the device tab

  const size_t before = tab->GetOptItems().size();
  tab->AddDetailItems({"TreeCopies", "TreeNote"});
  const auto& items = tab->GetOptItems();
  ASSERT_EQ(items.size(), before + 2);
  const OPTITEM& header = items[before - 1];
  EXPECT_EQ(Text(header.pName), u"Details");
  EXPECT_EQ(items[before].Level, header.Level + 1);
  EXPECT_EQ(CDspTreeTab::RecordOf(items[before])->feature, "TreeCopies");
  ASSERT_NE(items[before].pOptType, nullptr);
  EXPECT_EQ(items[before].pOptType->Type, TVOT_UDARROW);
  EXPECT_EQ(items[before + 1].pOptType, nullptr);
}

}  // namespace
}  // namespace sheetui
