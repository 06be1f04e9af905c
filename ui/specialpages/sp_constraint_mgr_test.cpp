/*
 * Tests the constraint manager on its own and then through the special-pages tab and dialog that
 * use it. A data manager that logs selected calls shares one log with the probe controls, so a
 * test can compare the order of steps across both. The rules text disables a few known values, and
 * the helper elements are built from those values or from harmless ones. The manager and the
 * display-info registry outlive a single test, so the fixture releases them before and after each
 * one. Tab tests send property-sheet notifications to a real page window, while dialog tests queue
 * a script that acts during the modal run.
 */
#include "ui/specialpages/sp_constraint_mgr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compat/prsht.h"
#include "compat/testing/ui_script.h"
#include "framework/constraints/cst_handler.h"
#include "ui/controls/special_pages_controls.h"
#include "ui/dialogs/msg_info.h"
#include "ui/specialpages/sp_display_info_registry.h"
#include "ui/specialpages/sp_element.h"
#include "ui/specialpages/sp_list_view_display_info.h"
#include "ui/specialpages/special_pages_tab.h"
#include "ui/testing/sheet_fixture.h"

namespace sheetui {
namespace {

using testing::Log;

// While the Add dialogs are open (their marks "True"), the covers' "Both",
// the special-page paper A3 and an exception's "Simplex" are dimmed out or
// hidden, the paper type "Tab2" dimmed out; a cover's printed option is
// not allowed (state 5), which does not disable it.
const char kRules[] = R"kp(
*Feature: IsOpenAddCoversDialog
{
    *OEMDataType: TEMPORARY
    *DataType: STR(8)
    *InputType: Text
    *DefaultOption: False
}
*Feature: IsOpenAddInsertsDialog
{
    *OEMDataType: TEMPORARY
    *DataType: STR(8)
    *InputType: Text
    *DefaultOption: False
}
*Feature: IsOpenAddExceptionsDialog
{
    *OEMDataType: TEMPORARY
    *DataType: STR(8)
    *InputType: Text
    *DefaultOption: False
}
*Feature: SP_CNST_6624
{
    *OEMDataType: TEMPORARY
    *DataType: STR(8)
    *InputType: Text
    *DefaultOption: False
}
*Feature: SP_CNST_7031
{
    *OEMDataType: TEMPORARY
    *DataType: STR(8)
    *InputType: Text
    *DefaultOption: False
}
*ConstraintsArray: WhileAddingCovers
{
    *Constraint: LIST(IsOpenAddCoversDialog.LIST(True),NORMAL,NONE)
    *Constraint: LIST(CoverOptions.LIST(Both),DIMOUT,NONE)
}
*ConstraintsArray: PrintedCoversWhileAdding
{
    *Constraint: LIST(IsOpenAddCoversDialog.LIST(True),NORMAL,NONE)
    *Constraint: LIST(CoverPrintingOptions.LIST(Printed),NOTALLOW,NONE)
}
*ConstraintsArray: LargePaperWhileAdding
{
    *Constraint: LIST(IsOpenAddCoversDialog.LIST(True),NORMAL,NONE)
    *Constraint: LIST(SPPaperSize.LIST(A3),HIDE,NONE)
}
*ConstraintsArray: WhileAddingInserts
{
    *Constraint: LIST(IsOpenAddInsertsDialog.LIST(True),NORMAL,NONE)
    *Constraint: LIST(SPPaperType.LIST(Tab2),DIMOUT,NONE)
}
*ConstraintsArray: WhileAddingExceptions
{
    *Constraint: LIST(IsOpenAddExceptionsDialog.LIST(True),NORMAL,NONE)
    *Constraint: LIST(ExceptionDuplex.LIST(Simplex),HIDE,NONE)
}
)kp";

// The same order in which Refresh walks the marks; index 0 is covers, 1 inserts and 2 exceptions.
constexpr const char* kMarks[] = {"IsOpenAddCoversDialog", "IsOpenAddInsertsDialog", "IsOpenAddExceptionsDialog"};

// The sheets' data manager, writing into the log the dialog marks and flags
// it is given, the engine's option questions and the reads of the
// special-pages value.
class LoggingDataMgr : public testing::SheetDataMgr {
 public:
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    // Finding the prefix at position 0 makes this a starts-with test, so all three dialog marks
    // are logged. The line is written before the call is passed on, which keeps the log in call
    // order even if the base class causes further calls.
    if (log && (feature.rfind("IsOpenAdd", 0) == 0 || feature == "SP_CNST_6624" || feature == "SP_CNST_7031"))
      log->push_back("set " + feature + " " + option);
    return SheetDataMgr::SetCurrentOption(feature, option);
  }
  bool GetConstrainedOptions(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                             Kppf::CCstOptionsInfo& info) override {
    // The added text appears when either argument is not zero. The refresh test compares whole
    // lines, so a collector that passed a DEVMODE or a size would fail it.
    if (log) log->push_back("options " + feature + (devmode || size ? " with a DEVMODE" : ""));
    return SheetDataMgr::GetConstrainedOptions(devmode, size, feature, info);
  }
  HRESULT GetStoredOption(const std::string& feature, BYTE* buffer, DWORD* size) override {
    // Reads of other features are passed on without a log line, so a "read" line means that the
    // special-pages value was fetched.
    if (log && feature == "SpecialPagesSummary") log->push_back("read " + feature);
    return SheetDataMgr::GetStoredOption(feature, buffer, size);
  }
};

// A back cover. The default paper, A4 and Plain, is untouched by the rules, so a case that leaves
// it alone tests just the cover text and the printing option.
std::unique_ptr<CSPElement> Cover(const std::string& coverOptions, const std::string& printing,
                                  const std::string& size = "A4", const std::string& type = "Plain") {
  return std::make_unique<CSP_CoverElement>(coverOptions, size, "White", type, printing, "Off", "Millimeter", 0, 0,
                                            kSPKindBackCover, kSPNotSelected);
}
std::unique_ptr<CSPElement> Insert(const std::string& size, const std::string& type) {
  return std::make_unique<CSP_InsertElement>("After", size, "White", type, "Off", "Millimeter", 1, 1, 0, 0,
                                             kSPNotSelected);
}
std::unique_ptr<CSPElement> Exception(const std::string& duplex, const std::string& size = "A4",
                                      const std::string& type = "Plain") {
  // The constructor takes no duplex option, so it is set afterwards, before the element is handed
  // out as its base type.
  auto e = std::make_unique<CSP_ExceptionElement>(size, "White", type, "Millimeter", 0, 0, kSPNotSelected);
  e->SetExceptionDuplex(duplex);
  return e;
}

// An element of a kind outside the four, with values the lists hold.
class OddElement : public CSPElement {
 public:
  // A3 and Tab2, with the "Both" and "Simplex" below, would each disable an element of a fitting
  // kind. A false answer for this class therefore comes from its kind and not from its values.
  explicit OddElement(int32_t kind) : CSPElement("A3", "White", "Tab2", "Millimeter", 0, 0, kind, kSPNotSelected) {}
  std::string GetCoverOptions() const override { return "Both"; }
  std::string GetExceptionDuplex() const override { return "Simplex"; }
  std::unique_ptr<CSPElement> Clone() const override { return std::make_unique<OddElement>(GetKind()); }
};

class SPConstraintMgrTest : public testing::SheetTest {
 protected:
  void SetUp() override {
    // Released first as well as in TearDown, so that a manager or list left by earlier code in the
    // process cannot change the result.
    CSPConstraintMgr::ReleaseInstance();
    ReleaseSPDisplayInfoRegistry();
    // A fatal failure while loading returns from SetUp at once, before the handlers below are
    // used.
    ASSERT_NO_FATAL_FAILURE(LoadSheets(kRules));
    dm_.SetDeviceModelMgr(manager_.get());
    dm_.SetConstraintHandler(cstHandler_.get());
    dm_.SetLayoutHandler(layout_.get());
    dm_.SetResourceHandler(resources_.get());
    // Connected last, so calls made through this data manager while the fixture is being set up
    // leave no lines in the log.
    dm_.log = &log_;
  }
  void TearDown() override {
    CSPConstraintMgr::ReleaseInstance();
    ReleaseSPDisplayInfoRegistry();
    SheetTest::TearDown();
  }
  std::string Read(const std::string& name) {
    std::string value;
    return SUCCEEDED(dm_.GetCurrentOption(name, value)) ? value : "<none>";
  }
  // The result follows the order of the log, not the order of the prefixes. Leaving the inner loop
  // at the first match keeps a line that fits two prefixes from being added twice.
  Log Picked(const std::vector<std::string>& prefixes) const {
    Log picked;
    for (const std::string& line : log_)
      for (const std::string& p : prefixes)
        if (line.rfind(p, 0) == 0) {
          picked.push_back(line);
          break;
        }
    return picked;
  }

  LoggingDataMgr dm_;
};

TEST_F(SPConstraintMgrTest, BeforeAnyRefreshNoElementIsDisabled) {
  CSPConstraintMgr* mgr = CSPConstraintMgr::GetInstance();
  ASSERT_NE(mgr, nullptr);
  // The second call has to answer the same object, and the lookup function must find it too, since
  // the list model reaches the manager that way.
  EXPECT_EQ(CSPConstraintMgr::GetInstance(), mgr);
  EXPECT_EQ(GetSPConstraintMgr(&dm_), mgr);
  // These are the values that a refresh under the test rules would disable. That they pass here
  // shows that the lists start empty, not that the values are harmless.
  for (auto& e : {Cover("Both", "Printed", "A3", "Tab2"), Insert("A3", "Tab2"), Exception("Simplex", "A3", "Tab2")})
    EXPECT_FALSE(mgr->IsElementDisabled(e.get())) << e->GetKind();
}

TEST_F(SPConstraintMgrTest, RefreshCollectsWhatTheAddDialogsDimOrHide) {
  CSPConstraintMgr* mgr = CSPConstraintMgr::GetInstance();
  // Outside the dialogs nothing is dimmed.
  Kppf::CCstOptionsInfo outside;
  // Asked while the marks hold their default "False". The empty answer shows that Tab2, collected
  // further down, is dimmed because Refresh sets the marks.
  dm_.GetConstrainedOptions(nullptr, 0, "SPPaperType", outside);
  EXPECT_TRUE(outside.GetList().empty());

  // Drops the line of the question just asked, so that the full comparison below sees the calls of
  // Refresh alone.
  log_.clear();
  mgr->Refresh(&dm_);
  EXPECT_EQ(mgr->CoverOptions(), std::vector<std::string>{"Both"});
  EXPECT_TRUE(mgr->CoverPrintingOptions().empty()) << "not allowed is not collected";
  EXPECT_EQ(mgr->ExceptionDuplex(), std::vector<std::string>{"Simplex"});
  EXPECT_EQ(mgr->PaperSizes(), std::vector<std::string>{"A3"});
  EXPECT_EQ(mgr->PaperTypes(), std::vector<std::string>{"Tab2"});
  // The marks are set, the lists taken, the marks put back.
  EXPECT_EQ(
      Picked({"set ", "options "}),
      (Log{"set IsOpenAddCoversDialog True", "set IsOpenAddInsertsDialog True", "set IsOpenAddExceptionsDialog True",
           "options CoverOptions", "options CoverPrintingOptions", "options ExceptionDuplex", "options SPPaperSize",
           "options SPPaperType", "set IsOpenAddCoversDialog False", "set IsOpenAddInsertsDialog False",
           "set IsOpenAddExceptionsDialog False"}));

  // Each true case carries one disabled value, so it passes only if that very list is searched.
  // For example, the cover with FrontOnly, Blank, A4 and Tab2 gets past three searches and is
  // caught by the paper type. The "both" case shows that letter case counts.
  const struct Case {
    std::unique_ptr<CSPElement> element;
    bool disabled;
  } cases[] = {
      {Cover("Both", "Blank"), true},
      {Cover("FrontOnly", "Printed"), false},  // state 5
      {Cover("FrontOnly", "Blank", "A3"), true},
      {Cover("FrontOnly", "Blank", "A4", "Tab2"), true},
      {Cover("both", "Blank"), false},
      {Insert("A4", "Tab2"), true},
      {Insert("A3", "Plain"), true},
      {Insert("A4", "Plain"), false},
      {Exception("Simplex"), true},
      {Exception("None"), false},
      {Exception("None", "A3"), true},
      {std::make_unique<OddElement>(0), false},
      {std::make_unique<OddElement>(5), false},
      {std::make_unique<OddElement>(-1), false},
      {nullptr, false},
  };
  for (const Case& c : cases) {
    // The null case has no element to describe, so the trace must test the pointer before it calls
    // anything on it.
    SCOPED_TRACE(c.element ? std::to_string(c.element->GetKind()) + " " + c.element->GetCoverOptions() + " " +
                                 c.element->GetPaperSize() + " " + c.element->GetPaperType() + " " +
                                 c.element->GetExceptionDuplex()
                           : "null");
    EXPECT_EQ(mgr->IsElementDisabled(c.element.get()), c.disabled);
    // The same question through the interface and the lookup, which must agree with the direct
    // call for each case.
    EXPECT_EQ(GetSPConstraintMgr(&dm_)->UsesDisabledOption(&dm_, c.element.get()), c.disabled);
  }
  // An insert is not tested for a cover option it does not have: an insert
  // class answering "Both" there is still enabled.
  class InsertWithCoverText : public CSP_InsertElement {
   public:
    // Paper A4 and Plain are both allowed, so the cover text is the one value that could disable
    // this insert.
    InsertWithCoverText() : CSP_InsertElement("After", "A4", "White", "Plain", "Off", "Millimeter", 1, 1, 0, 0, 0) {}
    std::string GetCoverOptions() const override { return "Both"; }
  } insert;
  EXPECT_FALSE(mgr->IsElementDisabled(&insert));
}

// The marks read afterwards what they read before: "True", "False", or
// the empty text of a value never written.
TEST_F(SPConstraintMgrTest, TheDialogMarksAreRestored) {
  // Three different starting values: a restore that simply wrote "False" would fail for the first
  // mark and the third. The first also shows that a mark already "True" stays so.
  ASSERT_EQ(dm_.SetCurrentOption(kMarks[0], "True"), S_OK);
  ASSERT_EQ(dm_.SetCurrentOption(kMarks[1], "False"), S_OK);
  ASSERT_EQ(dm_.SetCurrentOption(kMarks[2], ""), S_OK);
  CSPConstraintMgr* mgr = CSPConstraintMgr::GetInstance();
  mgr->Refresh(&dm_);
  EXPECT_EQ(Read(kMarks[0]), "True");
  EXPECT_EQ(Read(kMarks[1]), "False");
  EXPECT_EQ(Read(kMarks[2]), "");
  // A second refresh starts from empty lists.
  mgr->Refresh(&dm_);
  // Without the clearing at the start of Refresh, Tab2 would stand here twice.
  EXPECT_EQ(mgr->PaperTypes(), std::vector<std::string>{"Tab2"});
  // A new manager after the release starts empty again.
  CSPConstraintMgr::ReleaseInstance();
  // From here on the pointer held in mgr is no longer valid, so the checks fetch the manager anew.
  auto insert = Insert("A4", "Tab2");
  // Must come before the next line, whose GetInstance call makes a new manager.
  EXPECT_EQ(GetSPConstraintMgr(&dm_), nullptr);
  EXPECT_FALSE(CSPConstraintMgr::GetInstance()->IsElementDisabled(insert.get()));
}

// ---------------------------------------------------------------- the tab

class SpecialPagesTabTest : public SPConstraintMgrTest {
 protected:
  std::unique_ptr<testing::Probed<CTabSepcialPage>> Tab() {
    // The probes write to the same log as the data manager, which is what lets the tests compare
    // validation with the setting of flags.
    return std::make_unique<testing::Probed<CTabSepcialPage>>(owner_.get(), &dm_, "TAB_T092_Sheet", log_,
                                                              "ST_T092_Probe1", "ST_T092_Probe2");
  }
  // Creates the page as a plain dialog window, with no property sheet around it. The page object
  // must outlive the window, so the tests destroy the window before their tab goes out of scope.
  HWND ShowPage(CDspBasic& page) {
    std::u16string module;
    UINT id = 0;
    EXPECT_TRUE(dm_.GetResource(page.GetName(), "Resource", module, id));
    PROPSHEETPAGEW record{};
    record.dwSize = sizeof record;
    // A property sheet hands a page its PROPSHEETPAGE record at creation, with the owner's own
    // value in lParam. The record built here takes that role and lives on the stack, which is
    // enough because CreateDialogParamW delivers WM_INITDIALOG before it returns.
    record.lParam = reinterpret_cast<LPARAM>(&page);
    const HWND window = CreateDialogParamW(dm_.LoadResourceModule(module, id, RT_DIALOG, 0), MAKEINTRESOURCEW(id),
                                           OwnerWindow(), &DspPageProc, reinterpret_cast<LPARAM>(&record));
    EXPECT_NE(window, nullptr);
    return window;
  }
  // Sends what a property sheet would send, with the parent window as the sender. The result is
  // the page's answer: for PSN_KILLACTIVE, TRUE keeps the page active and FALSE lets it go.
  static LRESULT Notify(HWND page, UINT code) {
    PSHNOTIFY notify{};
    notify.hdr.hwndFrom = GetParent(page);
    notify.hdr.code = code;
    return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
  }
  SPElementList& List() {
    const int32_t key = 0;
    // Looks the list up again on each call rather than keeping a reference, and answers the list
    // itself, so elements pushed by a test are seen by the code under test.
    return GetSPDisplayInfo(GetSPDisplayInfoRegistry(), &key)->Elements();
  }
};

// Leaving: the flags are evaluated first, then the controls are asked; the
// evaluation happens also when a control keeps the page.
TEST_F(SpecialPagesTabTest, LeavingEvaluatesTheSpecialPagesBeforeTheLeaveCheck) {
  auto tab = Tab();
  const HWND page = ShowPage(*tab);
  // A fatal check, because the probes are indexed below.
  ASSERT_EQ(tab->probes.size(), 2u);
  // One plain insert is enough to turn SP_CNST_7031 on, while SP_CNST_6624 stays "False".
  List().push_back(Insert("A4", "Plain"));
  tab->probes[0]->valid = false;
  log_.clear();
  EXPECT_EQ(Notify(page, PSN_KILLACTIVE), TRUE);
  // Both flags are first set to "False", then 7031 becomes "True" for the insert. Only the first
  // probe is asked, since its refusal ends the validation.
  EXPECT_EQ(Picked({"set SP_CNST", "Validate"}), (Log{"set SP_CNST_6624 False", "set SP_CNST_7031 False",
                                                      "set SP_CNST_7031 True", "Validate ST_T092_Probe1"}));
  // The flag keeps its new value although the page was not left.
  EXPECT_EQ(Read("SP_CNST_7031"), "True");
  tab->probes[0]->valid = true;
  // With no elements left, the second attempt must bring the flag back to "False", and with both
  // probes valid the page may go.
  List().clear();
  log_.clear();
  EXPECT_EQ(Notify(page, PSN_KILLACTIVE), FALSE);
  EXPECT_EQ(Read("SP_CNST_7031"), "False");
  const Log order = Picked({"set SP_CNST_7031", "Validate", "OnLeave"});
  // Guards the call of front below, which is undefined on an empty vector.
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(order.front(), "set SP_CNST_7031 False");
  DestroyWindow(page);
}

// Activation: the manager is refreshed (the marks and the option
// questions), then the key-0 list reads the special-pages value, then the
// tab's own activation (its constraint update).
TEST_F(SpecialPagesTabTest, ActivationRefreshesTheManagerThenReloadsTheList) {
  auto tab = Tab();
  const HWND page = ShowPage(*tab);
  // This insert is in the list but not in the stored value, so its absence at the end proves that
  // activation reloaded the list.
  List().push_back(Insert("A4", "Plain"));
  log_.clear();
  Notify(page, PSN_SETACTIVE);
  // One mark and the last option question stand for the whole refresh: mark on, SPPaperType asked,
  // mark off. The other lines are filtered out to keep the comparison short.
  const Log order = Picked({"set IsOpenAddCoversDialog", "options SPPaperType", "read ", "UpdateConstraints"});
  ASSERT_GE(order.size(), 5u);
  // Compares the first five lines and leaves room for more, since activation may log further
  // constraint updates after them.
  EXPECT_EQ(Log(order.begin(), order.begin() + 5),
            (Log{"set IsOpenAddCoversDialog True", "options SPPaperType", "set IsOpenAddCoversDialog False",
                 "read SpecialPagesSummary", "UpdateConstraints"}));
  EXPECT_EQ(CSPConstraintMgr::GetInstance()->PaperTypes(), std::vector<std::string>{"Tab2"});
  // The list now holds what the value holds (the sample's value is empty).
  EXPECT_TRUE(List().empty());
  DestroyWindow(page);
}

// Each time the dialog opens, the key-0 list reads the special-pages value
// first: a value written elsewhere meanwhile shows, the elements held from
// before are gone.
TEST_F(SpecialPagesTabTest, TheDialogReloadsTheListWhenItOpens) {
  auto dialog = std::make_unique<testing::Probed<CDlgSepcialPage>>(owner_.get(), &dm_, "DLG_D094_Options", log_,
                                                                   "ST_D094_Probe1", "ST_D094_Probe2");
  dialog->SetParentInfo(OwnerWindow());
  // A separate display info stands for another writer: it stores its element through the data
  // manager without touching the key-0 list.
  CSP_ListViewDisplayInfo elsewhere;
  elsewhere.LoadOptionValueMaps(&dm_);
  elsewhere.Elements().push_back(Insert("A3", "Tab2"));
  ASSERT_EQ(WriteSpecialPagesSummary(&dm_, &elsewhere), S_OK);
  // Two A4 inserts against one stored A3 insert: a dialog that kept the old list, or added the
  // stored element to it, would show something other than the single "A3 Tab2".
  List().push_back(Insert("A4", "Plain"));
  List().push_back(Insert("A4", "Plain"));
  using compat::testing::ModalScript;
  std::vector<std::string> shown;
  // Queued before Open, because Open returns only after the dialog has closed. The step runs in
  // between and copies the texts while the list is on show; the captured locals are still alive
  // then.
  sys_->uiScript().QueueAnswer(ModalScript::Dialog(960)
                                   .Do("look",
                                       [&](HWND) {
                                         for (const auto& e : List())
                                           shown.push_back(e->GetPaperSize() + " " + e->GetPaperType());
                                       })
                                   .PressCancel());
  log_.clear();
  EXPECT_EQ(dialog->Open(), IDCANCEL);
  EXPECT_EQ(shown, std::vector<std::string>{"A3 Tab2"});
  const Log order = Picked({"read SpecialPagesSummary", "UpdateConstraints"});
  // The read has to be the first of the picked lines, so the constraint update already works with
  // the reloaded list.
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(order.front(), "read SpecialPagesSummary");
}

// The dialog's OK evaluates the special pages first, then validates its
// controls: also an OK that a control refuses has evaluated them.
TEST_F(SpecialPagesTabTest, TheDialogsOkEvaluatesTheSpecialPagesFirst) {
  auto dialog = std::make_unique<testing::Probed<CDlgSepcialPage>>(owner_.get(), &dm_, "DLG_D094_Options", log_,
                                                                   "ST_D094_Probe1", "ST_D094_Probe2");
  dialog->SetParentInfo(OwnerWindow());
  using compat::testing::ModalScript;
  // The script presses OK twice in one modal run: the first OK is refused by a probe, the second
  // is accepted. The checks between them run inside the dialog.
  sys_->uiScript().QueueAnswer(ModalScript::Dialog(960)
                                   .Do("refuse", [&](HWND) {
                                     // Changed while the dialog is open (it
                                     // read the stored list when it opened).
                                     List().push_back(Insert("A4", "Plain"));
                                     // A fatal check inside a lambda leaves only the lambda, not
                                     // the test, but it does stop the indexing on the next line.
                                     ASSERT_EQ(dialog->probes.size(), 2u);
                                     dialog->probes[0]->valid = false;
                                     // Cleared just before OK is pressed, so the lines from
                                     // opening the dialog do not mix with those of the OK.
                                     log_.clear();
                                   })
                                   .PressOK()
                                   .Do("kept open", [&](HWND) {
                                     // The flag goes to "False" and then to "True" for the one
                                     // insert before the first probe refuses, so the evaluation
                                     // came before the validation.
                                     EXPECT_EQ(Picked({"set SP_CNST_7031", "Validate"}),
                                               (Log{"set SP_CNST_7031 False", "set SP_CNST_7031 True",
                                                    "Validate ST_D094_Probe1"}));
                                     dialog->probes[0]->valid = true;
                                     // The list is emptied before the second OK so that the flag
                                     // has a different result to show than after the first.
                                     List().clear();
                                     log_.clear();
                                   })
                                   .PressOK());
  EXPECT_EQ(dialog->Open(), IDOK);
  // With an empty list there is no "True" line, and with no refusal both probes are asked in turn.
  EXPECT_EQ(Picked({"set SP_CNST_7031", "Validate"}),
            (Log{"set SP_CNST_7031 False", "Validate ST_D094_Probe1", "Validate ST_D094_Probe2"}));
  EXPECT_EQ(Read("SP_CNST_7031"), "False");
}

}  // namespace
}  // namespace sheetui
