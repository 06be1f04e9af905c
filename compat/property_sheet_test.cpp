/*
 * Runs modal property sheets through PropertySheetW with a queued script in the user's place, then
 * checks what the pages were sent and what the call answered. The fixture holds two page records,
 * a header that points at them and a recorder for each page; a test alters these before it starts
 * the sheet. The call does not return while the sheet is open, so the open sheet is inspected from
 * Do steps and page handlers, which store what they see in locals. Afterwards the checks read
 * those locals, the recorders' messages and the script's lists of modals and failures.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/activation_context.h"
#include "compat/prsht.h"
#include "compat/testing/dialog.h"
#include "compat/testing/dialog_fixture.h"
#include "compat/window_state.h"

namespace {

using compat::testing::ClassOf;
using compat::testing::DialogTest;
using compat::testing::ModalScript;
using compat::testing::RecordingDialog;
using compat::testing::TextOf;

// Template 201 carries WS_CAPTION and DS_MODALFRAME on purpose: a test checks that the sheet
// strips both when it makes the page a child. The two captions become the tab titles unless a page
// sets PSP_USETITLE, and string 300 serves as a title given by resource id.
constexpr char kPages[] =
    "KPRESOURCE 1\n"
    "STRINGTABLE\n"
    "300 \"Layout\"\n"
    "END\n"
    "RESOURCE DIALOG 201 LINES END_DIALOG\n"
    "DIALOG 0 0 220 150\n"
    "CAPTION \"Paper page\"\n"
    "STYLE WS_CHILD | WS_CAPTION | DS_MODALFRAME\n"
    "CONTROL 1001 KpTestItem \"\" 7 7 100 12 STYLE WS_TABSTOP\n"
    "END_DIALOG\n"
    "RESOURCE DIALOG 202 LINES END_DIALOG\n"
    "DIALOG 0 0 230 120\n"
    "CAPTION \"Finishing page\"\n"
    "CONTROL 2001 KpTestItem \"\" 7 7 100 12 STYLE WS_TABSTOP\n"
    "END_DIALOG\n";

// The records and the header hold raw pointers into this object: header_.ppsp points at pages_,
// and each record's lParam at an element of procs_. They stay valid because the fixture outlives
// each modal call made in a test body.
class PropertySheetTest : public DialogTest {
 protected:
  // The module must be loaded before Reset, which copies module_ into the records and the header.
  void SetUp() override {
    module_ = LoadTemplates(kPages);
    ASSERT_NE(module_, nullptr);
    Reset();
  }

  // Two pages of templates 201 and 202, in a header of PSH_PROPSHEETPAGE.
  void Reset() {
    for (int i = 0; i < 2; ++i) {
      PROPSHEETPAGEW& p = pages_[i];
      // Clearing the whole record first drops flags and pointers an earlier case set, so Reset can
      // be called again in the middle of a test. It leaves procs_ alone: recorded messages and
      // handlers survive it.
      p = PROPSHEETPAGEW{};
      p.dwSize = sizeof(PROPSHEETPAGEW);
      p.dwFlags = PSP_DEFAULT;
      p.hInstance = module_;
      // Page 0 gets template 201 and page 1 gets 202, so a page's index is its template id less
      // 201.
      p.pszTemplate = MAKEINTRESOURCEW(201 + i);
      p.pfnDlgProc = &RecordingDialog::PageProc;
      // Both pages share one dialog procedure; the recorder's address in lParam is what tells them
      // apart.
      p.lParam = reinterpret_cast<LPARAM>(&procs_[i]);
    }
    header_ = PROPSHEETHEADERW{};
    header_.dwSize = sizeof(PROPSHEETHEADERW);
    // With this flag the sheet takes its pages from the ppsp array; without it, from the handles
    // in phpage.
    header_.dwFlags = PSH_PROPSHEETPAGE;
    header_.hInstance = module_;
    header_.pszCaption = u"Preferences";
    header_.nPages = 2;
    header_.ppsp = pages_;
  }

  // The script has to be queued before the call, since PropertySheetW is modal and control comes
  // back here only when it has ended. The header is read as it stands now, so changes to it must
  // come before Run.
  INT_PTR Run(ModalScript step) {
    script().QueueAnswer(step);
    return PropertySheetW(&header_);
  }

  // The notification codes page `i` got, in order.
  std::vector<UINT> Codes(int i) const { return procs_[i].NotifyCodes(); }

  HMODULE module_ = nullptr;
  PROPSHEETPAGEW pages_[2]{};
  RecordingDialog procs_[2];
  PROPSHEETHEADERW header_{};
};

TEST_F(PropertySheetTest, EachActivationSendsSetActiveAndAPageIsMadeAtItsFirstOnly) {
  // WM_INITDIALOG carries the sheet's copy of the page record, with the
  // caller's lParam.
  const PROPSHEETPAGEW* records[2] = {};
  LPARAM lParams[2] = {};
  for (int i = 0; i < 2; ++i) {
    // The index is captured by value because the loop variable is gone when the handler runs.
    // Returning nonzero for WM_INITDIALOG leaves the initial focus to the dialog manager; zero for
    // the rest means the message was not handled.
    procs_[i].handler = [&records, &lParams, i](HWND, UINT message, WPARAM, LPARAM lParam) -> INT_PTR {
      if (message == WM_INITDIALOG) {
        records[i] = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
        // The caller's value is read while the message is being handled, as the record belongs to
        // the sheet. After the run only the record's address is compared; it is not read through
        // again.
        lParams[i] = records[i]->lParam;
      }
      return message == WM_INITDIALOG;
    };
  }
  std::vector<HWND> secondPageBefore;
  // ASSERT_TRUE returns from this lambda only, not from the test. The vector then stays empty, and
  // the comparison after the run fails as well.
  const auto lookAtSecondPage = [&](HWND page) {
    const auto state = compat::SheetState(GetParent(page));
    ASSERT_TRUE(state.has_value());
    secondPageBefore.push_back(state->pages[1].window);
  };
  EXPECT_EQ(Run(ModalScript::Sheet(u"Preferences")
                    .Do("look", lookAtSecondPage)
                    .SwitchPage(1)
                    .SwitchPage(0)
                    .SwitchPage(1)
                    .PressOK()),
            1);
  EXPECT_EQ(secondPageBefore, std::vector<HWND>{nullptr});  // not made before its first activation
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(procs_[i].Of(WM_INITDIALOG).size(), 1u);
    EXPECT_NE(records[i], &pages_[i]);
    EXPECT_EQ(lParams[i], reinterpret_cast<LPARAM>(&procs_[i]));
  }
  // Page 0 is activated at the start and by SwitchPage(0), and left by the two switches to page 1.
  // Page 1 is left by SwitchPage(0) and then by OK, which sends PSN_KILLACTIVE to the current page
  // before PSN_APPLY goes to both.
  EXPECT_EQ(Codes(0), (std::vector<UINT>{PSN_SETACTIVE, PSN_KILLACTIVE, PSN_SETACTIVE, PSN_KILLACTIVE, PSN_APPLY}));
  EXPECT_EQ(Codes(1), (std::vector<UINT>{PSN_SETACTIVE, PSN_KILLACTIVE, PSN_SETACTIVE, PSN_KILLACTIVE, PSN_APPLY}));
  // OK: PSN_APPLY with lParam TRUE, to both pages.
  EXPECT_EQ(procs_[1].Of(WM_NOTIFY).back().notifyParam, TRUE);
  const auto modals = script().Modals();
  ASSERT_EQ(modals.size(), 1u);
  EXPECT_EQ(modals[0].kind, "sheet");
  EXPECT_EQ(modals[0].caption, u"Preferences");
  ASSERT_EQ(modals[0].pages.size(), 2u);
  EXPECT_EQ(modals[0].pages[0].title, u"Paper page");
  EXPECT_EQ(modals[0].pages[0].activations, 2);
  EXPECT_EQ(modals[0].pages[1].activations, 2);
  EXPECT_TRUE(modals[0].pages[1].made);
}

TEST_F(PropertySheetTest, PagesAreChildDialogsOfTheSheetBesideItsButtons) {
  HWND owner = MakeOwner();
  header_.hwndParent = owner;
  HWND page = nullptr, sheet = nullptr;
  // Starts as true so that the check for a disabled owner fails if the look step never ran.
  bool ownerEnabled = true;
  EXPECT_EQ(Run(ModalScript::Sheet().Do("look",
                                        [&](HWND p) {
                                          page = p;
                                          sheet = GetParent(p);
                                          ownerEnabled = IsWindowEnabled(owner) != FALSE;
                                          EXPECT_TRUE(IsWindowVisible(p));
                                          const LONG style = GetWindowLongW(p, GWL_STYLE);
                                          EXPECT_TRUE(style & WS_CHILD);
                                          // The template asked for both of these styles, so this
                                          // shows they were removed and not merely absent.
                                          EXPECT_FALSE(style & (WS_CAPTION | DS_MODALFRAME));
                                          EXPECT_EQ(ClassOf(sheet), u"#32770");
                                          EXPECT_EQ(TextOf(sheet), u"Preferences");
                                          // Cancel is item 2 of the page's parent.
                                          HWND cancel = GetDlgItem(GetParent(p), 2);
                                          ASSERT_NE(cancel, nullptr);
                                          EXPECT_EQ(TextOf(cancel), u"Cancel");
                                          EXPECT_EQ(GetParent(cancel), sheet);
                                          EXPECT_EQ(TextOf(GetDlgItem(sheet, IDOK)), u"OK");
                                          HWND apply = GetDlgItem(sheet, ID_APPLY_NOW);
                                          ASSERT_NE(apply, nullptr);
                                          EXPECT_FALSE(IsWindowEnabled(apply));  // nothing changed yet
                                          EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)), p);
                                          // The start page is index 0, as the header names no
                                          // other.
                                          EXPECT_EQ(SendMessageW(sheet, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(p), 0), 0);
                                          EXPECT_EQ(GetAncestor(sheet, GA_ROOTOWNER), owner);
                                        })
                    .Do("press Cancel as a click",
                        [](HWND p) {
                          HWND cancel = GetDlgItem(GetParent(p), 2);
                          // This has the form of a real button click: the id in the low word, 0
                          // (BN_CLICKED) in the high word and the button's handle in lParam.
                          SendMessageW(GetParent(p), WM_COMMAND, MAKEWPARAM(IDCANCEL, 0),
                                       reinterpret_cast<LPARAM>(cancel));
                        })),
            0);
  EXPECT_FALSE(ownerEnabled);
  // The sheet disables its owner only while it runs. The handles of the sheet and the page must be
  // dead by now too.
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_FALSE(IsWindow(sheet));
  EXPECT_FALSE(IsWindow(page));
}

TEST_F(PropertySheetTest, ATrueKillActiveKeepsThePage) {
  // The return value of a dialog procedure cannot carry a notification's result by itself, so the
  // answer is given through RecordingDialog::Answer, which needs the page's window.
  procs_[0].handler = [](HWND w, UINT message, WPARAM, LPARAM lParam) -> INT_PTR {
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == PSN_KILLACTIVE)
      return RecordingDialog::Answer(w, TRUE);
    return message == WM_INITDIALOG;
  };
  // -2 is no page index, so a look step that did not run cannot pass for page 0.
  int currentAfter = -2;
  // OK cannot end this sheet because page 0 refuses to be left, so the script closes it with 77, a
  // result that neither OK (1) nor Cancel (0) gives.
  EXPECT_EQ(Run(ModalScript::Sheet()
                    .SwitchPage(1)
                    .Do("look", [&](HWND p) { currentAfter = compat::SheetState(GetParent(p))->current; })
                    .PressOK()  // refused too: OK leaves the page first
                    .Close(77)),
            77);
  EXPECT_EQ(currentAfter, 0);
  EXPECT_TRUE(procs_[1].messages.empty());  // never made
  // One PSN_KILLACTIVE comes from the switch and one from OK. PSN_APPLY is missing because a
  // refused PSN_KILLACTIVE stops OK before it applies anything.
  EXPECT_EQ(Codes(0), (std::vector<UINT>{PSN_SETACTIVE, PSN_KILLACTIVE, PSN_KILLACTIVE}));
}

// OK is pressed on page 0 and page 1 refuses the apply. PSNRET_INVALID brings the refusing page to
// the front, so the current page becomes 1; PSNRET_INVALID_NOCHANGEPAGE leaves page 0 showing.
TEST_F(PropertySheetTest, InvalidApplyAnswersKeepTheSheetOpen) {
  struct Case {
    LRESULT answer;
    int currentAfterOK;  // the page shown after the refused OK
  };
  for (const Case c : {Case{PSNRET_INVALID, 1}, Case{PSNRET_INVALID_NOCHANGEPAGE, 0}}) {
    SCOPED_TRACE(c.answer);
    // Both cases use the same fixture, so the records of the first are dropped before the second
    // runs.
    script().ClearModals();
    procs_[0].messages.clear();
    procs_[1].messages.clear();
    int refusals = 1;
    // The handler refers to locals of this loop pass, so it has to be set anew in each pass before
    // the sheet runs.
    procs_[1].handler = [&](HWND w, UINT message, WPARAM, LPARAM lParam) -> INT_PTR {
      if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == PSN_APPLY && refusals > 0) {
        // A single refusal is allowed: the first OK uses it up (1 to 0), and the second then goes
        // through and ends the sheet with 1.
        --refusals;
        return RecordingDialog::Answer(w, c.answer);
      }
      return message == WM_INITDIALOG;
    };
    int current = -2;
    bool open = false;
    EXPECT_EQ(Run(ModalScript::Sheet()
                      .SwitchPage(1)
                      .SwitchPage(0)
                      .PressOK()
                      .Do("look",
                          [&](HWND p) {
                            open = IsWindowVisible(GetParent(p)) != FALSE;
                            current = compat::SheetState(GetParent(p))->current;
                          })
                      .PressOK()),
              1);
    EXPECT_TRUE(open);
    EXPECT_EQ(current, c.currentAfterOK);
    EXPECT_EQ(procs_[1].Of(WM_NOTIFY).back().code, PSN_APPLY);
  }
}

TEST_F(PropertySheetTest, CancelAsksTheCurrentPageThenResetsEveryMadePage) {
  // One log serves both pages, because the order between pages matters here and the separate
  // recorders cannot show it.
  std::vector<std::pair<int, UINT>> log;
  bool refuseCancel = true;
  for (int i = 0; i < 2; ++i) {
    procs_[i].handler = [&, i](HWND w, UINT message, WPARAM, LPARAM lParam) -> INT_PTR {
      if (message != WM_NOTIFY) return message == WM_INITDIALOG;
      const UINT code = reinterpret_cast<NMHDR*>(lParam)->code;
      log.emplace_back(i, code);
      if (code == PSN_QUERYCANCEL && refuseCancel) {
        refuseCancel = false;
        return RecordingDialog::Answer(w, TRUE);
      }
      return FALSE;
    };
  }
  // The second Cancel is accepted because the handler refuses just once. Both pages then get
  // PSN_RESET in index order, though page 1 is current, and no PSN_KILLACTIVE is sent on this way
  // out.
  EXPECT_EQ(Run(ModalScript::Sheet().SwitchPage(1).PressCancel().PressCancel()), 0);
  const std::vector<std::pair<int, UINT>> expected = {
      {0, PSN_SETACTIVE}, {0, PSN_KILLACTIVE}, {1, PSN_SETACTIVE},
      {1, PSN_QUERYCANCEL},  // refused: the sheet stays
      {1, PSN_QUERYCANCEL}, {0, PSN_RESET}, {1, PSN_RESET},
  };
  EXPECT_EQ(log, expected);
}

TEST_F(PropertySheetTest, ChangedIsRecordedForThePageThatSentItAndApplyGoesThrough) {
  std::vector<bool> applyEnabled;
  const auto readApply = [&](HWND p) {
    applyEnabled.push_back(compat::SheetState(GetParent(p))->applyEnabled);
  };
  // The three reads give true after PSM_CHANGED, false after Apply has gone through, and false
  // again once PSM_UNCHANGED has taken back the second change.
  EXPECT_EQ(Run(ModalScript::Sheet()
                    .SwitchPage(1)
                    .Do("change", [](HWND p) { SendMessageW(GetParent(p), PSM_CHANGED, reinterpret_cast<WPARAM>(p), 0); })
                    .Do("read", readApply)
                    .PressApply()
                    .Do("read", readApply)
                    .Do("change", [](HWND p) { SendMessageW(GetParent(p), PSM_CHANGED, reinterpret_cast<WPARAM>(p), 0); })
                    .Do("unchange",
                        [](HWND p) { SendMessageW(GetParent(p), PSM_UNCHANGED, reinterpret_cast<WPARAM>(p), 0); })
                    .Do("read", readApply)
                    .PressCancel()),
            1);  // an Apply went through before Cancel
  EXPECT_EQ(applyEnabled, (std::vector<bool>{true, false, false}));
  const auto modals = script().Modals();
  ASSERT_EQ(modals.size(), 1u);
  EXPECT_EQ(modals[0].pages[0].changedCount, 0);
  // The count goes up with each PSM_CHANGED and is lowered by neither Apply nor PSM_UNCHANGED, so
  // two changes leave 2 while the changed flag ends false.
  EXPECT_EQ(modals[0].pages[1].changedCount, 2);
  EXPECT_FALSE(modals[0].pages[1].changed);
  // Apply: PSN_KILLACTIVE, then PSN_APPLY with lParam FALSE to both pages.
  const auto page1 = procs_[1].Of(WM_NOTIFY);
  // Guards the indexing below: entry 0 is the PSN_SETACTIVE from the switch, and entries 1 and 2
  // come from Apply.
  ASSERT_GE(page1.size(), 3u);
  EXPECT_EQ(page1[1].code, PSN_KILLACTIVE);
  EXPECT_EQ(page1[2].code, PSN_APPLY);
  EXPECT_EQ(page1[2].notifyParam, FALSE);
  // An earlier Apply does not spare the pages: Cancel still sends PSN_RESET, even to page 0, which
  // is not the current one.
  EXPECT_EQ(procs_[0].Of(WM_NOTIFY).back().code, PSN_RESET);
}

// Three ways a script can fail to end a sheet: nothing is queued, the queued actions run out, or
// the next step names another caption. Each returns -1 instead of waiting, and records one
// failure.
TEST_F(PropertySheetTest, ASheetWhoseScriptRunsOutAnswersMinusOneAtOnce) {
  const size_t windowsBefore = compat::testing::LiveWindows();
  EXPECT_EQ(PropertySheetW(&header_), -1);
  // TakeFailures also empties the list, so each comparison sees just the failure of the call
  // before it.
  EXPECT_EQ(script().TakeFailures(),
            std::vector<std::string>{
                "PropertySheetW \"Preferences\": the script has no answer left (a sheet answer was needed)"});
  script().QueueAnswer(ModalScript::Sheet().SwitchPage(1));
  EXPECT_EQ(PropertySheetW(&header_), -1);
  EXPECT_EQ(script().TakeFailures(),
            std::vector<std::string>{"PropertySheetW \"Preferences\": the script's 1 action ran out before it ended"});
  script().QueueAnswer(ModalScript::Sheet(u"Other").PressOK());
  EXPECT_EQ(PropertySheetW(&header_), -1);
  EXPECT_EQ(script().TakeFailures(),
            std::vector<std::string>{
                "PropertySheetW \"Preferences\": the script's next sheet step is for a sheet titled \"Other\"; it "
                "stays queued"});
  // The step meant for "Other" was not consumed, so it is removed here by hand.
  script().ClearAnswers();
  // Sheets that ended with -1 must have destroyed their windows as well.
  EXPECT_EQ(compat::testing::LiveWindows(), windowsBefore);
  const auto modals = script().Modals();
  ASSERT_EQ(modals.size(), 3u);
  for (const auto& m : modals) {
    EXPECT_EQ(m.result, -1);
    EXPECT_FALSE(m.scripted);
  }
}

TEST_F(PropertySheetTest, WithoutApplyNowThereIsNoApplyButton) {
  header_.dwFlags |= PSH_NOAPPLYNOW;
  // A press on a missing button is recorded as a failure but does not stop the script, so PressOK
  // still runs and the answer is 1.
  EXPECT_EQ(Run(ModalScript::Sheet()
                    .Do("look", [](HWND p) { EXPECT_EQ(GetDlgItem(GetParent(p), ID_APPLY_NOW), nullptr); })
                    .PressApply()
                    .PressOK()),
            1);
  EXPECT_EQ(script().TakeFailures(), std::vector<std::string>{"pressApply: the window has no Apply button"});
}

TEST_F(PropertySheetTest, SwitchingToAPageThatIsNotThereIsAScriptFailure) {
  // Page indexes start at 0, so 2 is one past the last of the two pages. The sheet stays open and
  // the next action ends it.
  EXPECT_EQ(Run(ModalScript::Sheet().SwitchPage(2).PressOK()), 1);
  EXPECT_EQ(script().TakeFailures(), std::vector<std::string>{"switchPage: the sheet has no page 2 (it has 2)"});
}

TEST_F(PropertySheetTest, TitlesStartPageHandlesAndPageCallbacks) {
  struct Calls {
    std::vector<UINT> messages;
  } calls;
  // pfnCallback is a plain function pointer, so its lambda cannot capture. A static pointer is
  // reachable without a capture, and it is cleared at the end because calls goes out of scope.
  static Calls* current = nullptr;
  current = &calls;
  pages_[0].dwFlags = PSP_USETITLE | PSP_USECALLBACK;
  pages_[0].pszTitle = MAKEINTRESOURCEW(300);  // a string of the page's module
  pages_[0].pfnCallback = [](HWND, UINT message, PROPSHEETPAGEW*) -> UINT {
    current->messages.push_back(message);
    // Nonzero lets the page be created when the message is PSPCB_CREATE; a 0 there would refuse
    // it.
    return 1;
  };
  pages_[1].dwFlags = PSP_USETITLE;
  pages_[1].pszTitle = u"Finishing";
  HPROPSHEETPAGE handles[2] = {CreatePropertySheetPageW(&pages_[0]), CreatePropertySheetPageW(&pages_[1])};
  ASSERT_NE(handles[0], nullptr);
  ASSERT_NE(handles[1], nullptr);
  // Creating the handle already sends PSPCB_ADDREF, before any sheet exists. There is one entry
  // because page 1 has no callback.
  EXPECT_EQ(calls.messages, std::vector<UINT>{PSPCB_ADDREF});
  // Assigning the flags instead of adding to them drops PSH_PROPSHEETPAGE, so the sheet uses the
  // handles in phpage and finds its start page by title.
  header_.dwFlags = PSH_USEPSTARTPAGE;
  header_.pStartPage = u"Finishing";
  header_.phpage = handles;
  EXPECT_EQ(Run(ModalScript::Sheet()
                    .Do("select by handle",
                        [&](HWND p) {
                          EXPECT_EQ(p, procs_[1].window);  // the start page by its title
                          EXPECT_EQ(SendMessageW(GetParent(p), PSM_SETCURSEL, 0,
                                                 reinterpret_cast<LPARAM>(handles[0])),
                                    TRUE);
                        })
                    .PressOK()),
            1);
  // PSPCB_CREATE comes when page 0 is selected by its handle, since the sheet started on page 1.
  // PSPCB_RELEASE arrives without the test destroying the handles: the sheet takes them over.
  EXPECT_EQ(calls.messages, (std::vector<UINT>{PSPCB_ADDREF, PSPCB_CREATE, PSPCB_RELEASE}));
  const auto modals = script().Modals();
  ASSERT_EQ(modals.size(), 1u);
  EXPECT_EQ(modals[0].pages[0].title, u"Layout");
  EXPECT_EQ(modals[0].pages[1].title, u"Finishing");
  current = nullptr;
}

TEST_F(PropertySheetTest, APageWhoseCallbackRefusesCreationIsNotShown) {
  pages_[1].dwFlags = PSP_USECALLBACK;
  // Refuses PSPCB_CREATE alone, so the page stays in the sheet but its dialog is never made.
  pages_[1].pfnCallback = [](HWND, UINT message, PROPSHEETPAGEW*) -> UINT { return message == PSPCB_CREATE ? 0 : 1; };
  EXPECT_EQ(Run(ModalScript::Sheet()
                    .SwitchPage(1)
                    .Do("look", [](HWND p) { EXPECT_EQ(compat::SheetState(GetParent(p))->current, 0); })
                    .PressOK()),
            1);
  EXPECT_TRUE(procs_[1].messages.empty());
  // Page 0 was left and taken again when page 1 could not be shown.
  EXPECT_EQ(Codes(0), (std::vector<UINT>{PSN_SETACTIVE, PSN_KILLACTIVE, PSN_SETACTIVE, PSN_KILLACTIVE, PSN_APPLY}));
}

TEST_F(PropertySheetTest, TheFusionContextIsActiveWhileThePageIsMade) {
  ACTCTXW context{};
  context.cbSize = sizeof(ACTCTXW);
  context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  context.lpSource = u"C:\\drivers\\plugin.dll";
  context.lpResourceName = MAKEINTRESOURCEW(2);
  HANDLE handle = CreateActCtxW(&context);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  pages_[0].dwFlags |= PSP_USEFUSIONCONTEXT;
  pages_[0].hActCtx = handle;
  HANDLE activeAtInit = nullptr;
  procs_[0].handler = [&](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      GetCurrentActCtx(&activeAtInit);
      // GetCurrentActCtx adds a reference that must be given back. The handle can still be
      // compared afterwards because the test keeps its own reference until its last line.
      if (activeAtInit) ReleaseActCtx(activeAtInit);
    }
    return message == WM_INITDIALOG;
  };
  EXPECT_EQ(Run(ModalScript::Sheet().PressOK()), 1);
  EXPECT_EQ(activeAtInit, handle);
  // Starts as a non-null value so that null afterwards proves the call wrote it, and thus that the
  // page's context was deactivated again.
  HANDLE after = reinterpret_cast<HANDLE>(1);
  GetCurrentActCtx(&after);
  EXPECT_EQ(after, nullptr);
  ReleaseActCtx(handle);
}

TEST_F(PropertySheetTest, RefusesHeadersItCannotRun) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; each gets the header
    // and the first of the two page records.
    void (*change)(PROPSHEETHEADERW&, PROPSHEETPAGEW*);
  };
  const Case cases[] = {
      {"dwSize", [](PROPSHEETHEADERW& h, PROPSHEETPAGEW*) { h.dwSize = 96 - 8; }},
      {"too many pages", [](PROPSHEETHEADERW& h, PROPSHEETPAGEW*) { h.nPages = MAXPROPPAGES + 1; }},
      {"a short page record", [](PROPSHEETHEADERW&, PROPSHEETPAGEW* p) { p[1].dwSize = 40; }},
      // Refused before anything is read past the records.
      {"a page record that claims 64 KiB and more", [](PROPSHEETHEADERW&, PROPSHEETPAGEW* p) { p[0].dwSize = 70000; }},
      {"a wizard", [](PROPSHEETHEADERW& h, PROPSHEETPAGEW*) { h.dwFlags |= PSH_WIZARD; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a valid header and valid pages, so the one change it makes is the sole
    // reason for the refusal.
    Reset();
    c.change(header_, pages_);
    // Clearing the error first keeps the value left by the previous case from satisfying the
    // check. The code matters here, as -1 is also what a sheet without a script answers.
    SetLastError(0);
    EXPECT_EQ(PropertySheetW(&header_), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  SetLastError(0);
  EXPECT_EQ(PropertySheetW(nullptr), -1);
  PROPSHEETPAGEW huge = pages_[0];
  huge.dwSize = 70000;
  EXPECT_EQ(CreatePropertySheetPageW(&huge), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Pages whose templates are missing: nothing can be shown.
  Reset();
  pages_[0].pszTemplate = MAKEINTRESOURCEW(998);
  pages_[1].pszTemplate = MAKEINTRESOURCEW(999);
  EXPECT_EQ(PropertySheetW(&header_), -1);
  // Both templates are missing, and the message gives the reason for the first page, 998.
  EXPECT_EQ(compat::LastDialogTemplateError(), "PropertySheetW \"Preferences\": no page can be shown: dialog 998: no such template");
  // No script was queued, so an empty failure list shows that the call gave up before it asked for
  // one; it left no modal record either.
  EXPECT_TRUE(script().Failures().empty());
  EXPECT_TRUE(script().Modals().empty());
}

}  // namespace
