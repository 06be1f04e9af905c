// The Add dialogs of the sample, run modally on the stand-in window
// manager as the special-pages tab opens them (CUICmd_OpenDlg around the
// dialog, the model's dialog context set), with a scripted user and
// scripted message boxes. The sample's Add Inserts and Add Exceptions
// dialogs share template 219: the option list 2721, the page edit 2723,
// the paper size 2725 and Defaults 2729; Add Covers is template 109.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compat/testing/message_box.h"
#include "compat/testing/ui_actions.h"
#include "compat/testing/ui_script.h"
#include "framework/platform/text_conv.h"
#include "ui/controls/special_pages_controls.h"
#include "ui/dialogs/msg_info.h"
#include "ui/specialpages/sp_add_dialogs.h"
#include "ui/specialpages/sp_display_info_registry.h"
#include "ui/specialpages/sp_list_view_display_info.h"
#include "ui/testing/page_fixture.h"
#include "ui/testing/special_pages_helpers.h"

namespace sheetui {
namespace {

using compat::testing::ModalScript;
namespace user = compat::testing::user;

constexpr int kCoversTemplate = 109;
constexpr int kPagesTemplate = 219;
// An item of the covers template. The four ids below belong to the template that inserts and
// exceptions share, which is why the same helpers can drive both of those dialogs.
constexpr int kCoverOptionsItem = 2701;
constexpr int kOptionItem = 2721;  // insert position, or the exceptions' 2-sided printing
constexpr int kPagesItem = 2723;
constexpr int kPaperItem = 2725;
constexpr int kDefaultsItem = 2729;

constexpr char kCovers[] = "DLG_D035_AddCovers";
constexpr char kInserts[] = "DLG_D036_AddInserts";
constexpr char kExceptions[] = "DLG_D037_AddExceptions";

// The refreshes the opener's window received.
int g_refreshes = 0;
// Put in place of the owner window's procedure to count the refreshes posted to it. A window
// procedure gets no fixture pointer, hence the global counter. Messages are still passed on, so
// the window otherwise behaves by default.
LRESULT CountingOpenerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kMsgRefresh) ++g_refreshes;
  return DefWindowProcW(window, message, wParam, lParam);
}

// Runs the dialogs against loaded pages and their real settings. SetList prepares the list, Run
// opens a dialog with a scripted user, and afterwards Read, StoredList, TakeRefreshes and Boxes
// tell what it left behind. Values that exist only while the dialog is open must be captured
// inside the script.
class SPAddDialogWindowTest : public testing::PageTest {
 protected:
  // The pages come first, because the model's value maps are read from their data and the owner
  // window is needed for the counter. A fatal failure in LoadPages would leave only that function,
  // so the macro is needed to stop the setup as well.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoadPages());
    ReleaseSPDisplayInfoRegistry();
    model_ = JobSpecialPages();
    ASSERT_NE(model_, nullptr);
    model_->LoadOptionValueMaps(&pageData_);
    SetWindowLongPtrW(OwnerWindow(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingOpenerProc));
    g_refreshes = 0;
  }
  // Undoes the setup in reverse: the registry, whose model was filled from the page data, goes
  // before the pages do.
  void TearDown() override {
    ReleaseSPDisplayInfoRegistry();
    PageTest::TearDown();
  }
  // The display name of the insert pages holds printf directives: they
  // must show as they are.
  void EditSample() override {
    // Rewrites one string of the sample's resource text. The string's number is part of the
    // search, so another string with the same words is not changed by mistake, and a sample
    // without it fails here instead of quietly testing the ordinary name.
    const auto path = sys_.Host(dir_ + u"KPSAMPLE.DLL");
    std::string text = compat::testing::ReadHostFile(path);
    const std::string from = "1119 \"Insert Pages\"";
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, from.size(), "1119 \"Pages %s%n%d\"");
    compat::testing::WriteHostFile(path, text);
  }

  template <class... E>
  void SetList(E... elements) {
    // The list is replaced in the model and then written to the settings as well, so that the
    // model and StoredList agree before the dialog runs. The dialog context is not set here; Run
    // passes it.
    CSP_ListViewDisplayInfo::ClearElements(model_->Elements());
    (model_->Elements().push_back(std::move(elements)), ...);
    ASSERT_EQ(WriteSpecialPagesSummary(&pageData_, model_), S_OK);
  }
  // Runs the dialog `name` in `context` as the tab's commands do, with the
  // scripted user's `script`; the dialog's end code.
  INT_PTR Run(const std::string& name, int32_t context, ModalScript script) {
    // Queued before the dialog is opened: the call below is modal and returns only after the
    // script has ended the dialog.
    sys_->uiScript().QueueAnswer(std::move(script));
    const SpecialPageDialogContext dialog{owner_.get(), &pageData_, OwnerWindow()};
    // The operation is the same for every run. Whether the dialog edits or adds is told by
    // `context` alone.
    return OpenSpecialPageDialogFor(dialog, model_, name, context, kSPOperationEdit, SPDialogOk::kAlways);
  }
  std::string Read(const std::string& feature) {
    std::string value;
    return SUCCEEDED(pageData_.GetCurrentOption(feature, value)) ? value : "<none>";
  }
  // Reads the stored setting back through a model of its own, so it shows what was written and not
  // what `model_` holds in memory. The result is short text such as "E2:A4 I3", and the two
  // failure texts cannot be mistaken for a list.
  std::string StoredList() {
    std::vector<BYTE> value(8283);
    // Goes in as the room in the buffer and is then taken as the length of the stored value. The
    // buffer is cut to it, so the parser does not see the unused rest.
    DWORD size = static_cast<DWORD>(value.size());
    if (FAILED(pageData_.GetStoredOption("SpecialPagesSummary", value.data(), &size))) return "(unreadable)";
    value.resize(size);
    CSP_ListViewDisplayInfo reader;
    reader.LoadOptionValueMaps(&pageData_);
    if (!reader.ParseSummary(&pageData_, value)) return "(malformed)";
    return testing::DescribeSPList(reader.Elements());
  }
  // The refreshes posted to the opener's window since the last call, once
  // what is posted has run.
  int TakeRefreshes() {
    // Posted messages reach the window procedure only when they are pumped, so a count taken
    // before this could miss some. Tests also call this right after SetList, to drop what came
    // before the dialog.
    compat::testing::PumpMessages();
    const int count = g_refreshes;
    g_refreshes = 0;
    return count;
  }
  // OK or Cancel as the keyboard gives them (Enter, Escape): the focus
  // stays where it is.
  static void Press(HWND dialog, int id) {
    // With Press, an edit holding text that has not been accepted still has the focus when OK
    // arrives, so it falls to OK to have that text checked.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
  }
  static std::u16string Text(HWND dialog, int id) {
    // Larger than the longest page list of 255 characters, so a text that grew past that limit
    // would be seen at its full length and not cut to look right.
    WCHAR text[512] = {};
    GetDlgItemTextW(dialog, id, text, 512);
    return text;
  }
  static std::u16string Title(HWND window) {
    WCHAR text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
  }
  static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
  // A failed assertion here leaves only the helper, not the script step that called it. The
  // control's id is printed because many steps look alike in a failure.
  static void Click(HWND dialog, int id) { ASSERT_TRUE(user::Click(GetDlgItem(dialog, id))) << id; }
  static void Type(HWND dialog, int id, std::u16string_view text) {
    ASSERT_TRUE(user::Type(GetDlgItem(dialog, id), text)) << id;
  }
  // Picks the list's entry whose text is `text`.
  static void Pick(HWND dialog, int id, const std::u16string& text) {
    // Looks for the whole text from the start of the list; a missing entry gives a negative index
    // and fails with the text in the message. The choice is then made as a user's, because a bare
    // CB_SETCURSEL sends the dialog no CBN_SELCHANGE and its settings would not follow.
    const HWND combo = GetDlgItem(dialog, id);
    const LRESULT at = SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(text.c_str()));
    ASSERT_GE(at, 0) << Kppf::WideToUtf8(text);
    ASSERT_TRUE(user::Select(combo, static_cast<int>(at)));
  }
  std::vector<compat::MessageBoxRecord> Boxes() { return sys_->messageBoxes().Shown(); }

  CSP_ListViewDisplayInfo* model_ = nullptr;
};

// The flag must read "True" inside the script and "False" after the dialog has ended, by Cancel as
// well as by OK.
TEST_F(SPAddDialogWindowTest, EachDialogIsMarkedOpenWhileItRunsAndTitledForAnEdit) {
  struct Case {
    const char* name;
    int templateId;
    const char* flag;
    const char16_t* editTitle;
    const char16_t* addTitle;
    int32_t addContext;
  };
  const Case cases[] = {
      {kCovers, kCoversTemplate, "IsOpenAddCoversDialog", u"Edit Covers", u"Add Covers", kSPDialogAddCovers},
      {kInserts, kPagesTemplate, "IsOpenAddInsertsDialog", u"Edit Inserts", u"Add Inserts", kSPDialogAddInserts},
      {kExceptions, kPagesTemplate, "IsOpenAddExceptionsDialog", u"Edit Exceptions", u"Add Exceptions",
       kSPDialogAddExceptions}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One selected element of each kind, so the same list gives every one of the three dialogs
    // something to edit.
    SetList(testing::Selected(testing::FrontCover()), testing::Selected(testing::Insert(3)),
            testing::Selected(testing::Exception(5, 6)));
    std::string during;
    std::u16string title;
    EXPECT_EQ(Run(c.name, kSPDialogEdit,
                  ModalScript::Dialog(c.templateId).Do("look, then cancel",
                                                       [&](HWND d) {
                                                         // Read here because the flag is back to "False" by
                                                         // the time Run returns.
                                                         during = Read(c.flag);
                                                         title = Title(d);
                                                         Click(d, IDCANCEL);
                                                       })),
              IDCANCEL);
    EXPECT_EQ(during, "True");
    EXPECT_EQ(title, c.editTitle);
    EXPECT_EQ(Read(c.flag), "False");

    // Adding: the layout's own title; OK ends it (a page list for the
    // exceptions, which need one).
    SetList();
    EXPECT_EQ(Run(c.name, c.addContext,
                  ModalScript::Dialog(c.templateId).Do("ok", [&](HWND d) {
                    during = Read(c.flag);
                    title = Title(d);
                    // The comparison is with a std::string, so it compares the characters and not
                    // two pointers. The other two dialogs can be accepted as they open.
                    if (c.name == std::string(kExceptions)) Type(d, kPagesItem, u"2");
                    Click(d, IDOK);
                  })),
              IDOK);
    EXPECT_EQ(during, "True");
    EXPECT_EQ(title, c.addTitle);
    EXPECT_EQ(Read(c.flag), "False");
  }
}

// The range 3-5 becomes three inserts, one after each page, added to the exception already in the
// list. Stored setting and model must show the same result.
TEST_F(SPAddDialogWindowTest, AddingInsertsWritesTheListAndRefreshesTheOpenerOnce) {
  SetList(testing::Exception(2, 2));
  TakeRefreshes();
  // Both variables start as the opposite of what is expected, so a script step that never ran
  // cannot pass the test.
  bool okEnabledBefore = true;
  bool okEnabledAfter = false;
  EXPECT_EQ(Run(kInserts, kSPDialogAddInserts,
                ModalScript::Dialog(kPagesTemplate).Do("after pages 3 to 5", [&](HWND d) {
                  Pick(d, kOptionItem, u"After");
                  // The state of OK follows the picked position through a posted refresh, so that
                  // has to run before the button is looked at.
                  compat::testing::PumpMessages();
                  okEnabledBefore = Enabled(d, IDOK);
                  Type(d, kPagesItem, u"3-5");
                  // Read straight after typing, with the focus still in the edit: typing is enough
                  // to enable OK, without leaving the edit first.
                  okEnabledAfter = Enabled(d, IDOK);
                  Click(d, IDOK);
                })),
            IDOK);
  EXPECT_FALSE(okEnabledBefore);  // "After" with no pages
  EXPECT_TRUE(okEnabledAfter);
  EXPECT_EQ(StoredList(), "E2:A4 I3 I4 I5");
  EXPECT_EQ(testing::DescribeSPList(model_->Elements()), "E2:A4 I3 I4 I5");
  EXPECT_EQ(Read("InsertPages"), "3-5");
  // The inserts dialog posts a refresh at OK and none at its opening, unlike the covers dialog.
  EXPECT_EQ(TakeRefreshes(), 1);
  EXPECT_TRUE(Boxes().empty());
}

// Two ways to have the page list checked, by leaving the edit and by pressing OK in it. In both
// cases the setting keeps the last accepted list, "4".
TEST_F(SPAddDialogWindowTest, ABadPageListGoesBackToTheSettingWithAMessageAndTheFocus) {
  SetList();
  std::u16string restored;
  bool focusBack = false;
  std::string pagesAfterOk;
  // The boxes come up inside the script's own calls, when the script cannot answer them, so the
  // reply has to be in place beforehand.
  sys_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK, false});
  EXPECT_EQ(Run(kInserts, kSPDialogAddInserts,
                ModalScript::Dialog(kPagesTemplate).Do("a reversed range, then OK with one", [&](HWND d) {
                  Pick(d, kOptionItem, u"After");
                  Type(d, kPagesItem, u"4");
                  ASSERT_TRUE(user::Focus(GetDlgItem(d, kPaperItem)));  // accepted: written
                  Type(d, kPagesItem, u"-2");                           // "4-2"
                  ASSERT_TRUE(user::Focus(GetDlgItem(d, kPaperItem)));
                  // Taken after the refusal: the edit shows the accepted "4" again instead of
                  // "4-2", and the focus has come back to it.
                  restored = Text(d, kPagesItem);
                  focusBack = GetFocus() == GetDlgItem(d, kPagesItem);
                  // Added to the restored "4", this makes "4, 3- -5". The part after the comma has
                  // two dashes with an open end each, which gives a different message from the
                  // reversed range.
                  Type(d, kPagesItem, u", 3- -5");
                  Press(d, IDOK);  // refused: the dialog stays
                  pagesAfterOk = Read("InsertPages");
                  Press(d, IDCANCEL);
                })),
            IDCANCEL);
  EXPECT_EQ(restored, u"4");
  EXPECT_TRUE(focusBack);
  EXPECT_EQ(pagesAfterOk, "4");
  const auto boxes = Boxes();
  // One box for each refusal; the Cancel that follows adds none, although the edit was last given
  // a bad list.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(Kppf::WideToUtf8(boxes[0].caption), "Page Range");
  // The setting's display name is put in as it is, directives and all.
  EXPECT_EQ(Kppf::WideToUtf8(boxes[0].text), "Pages %s%n%d: a page range cannot end before the page it starts at.");
  EXPECT_EQ(Kppf::WideToUtf8(boxes[1].text), "Pages %s%n%d: each part between commas can leave only one range open.");
  EXPECT_EQ(StoredList(), "");
}

// "1-251" is well formed and passes the edit's own check, but it asks for 251 inserts, and the
// list model refuses those at OK. The message therefore has the caption "Special Pages" and not
// "Page Range".
TEST_F(SPAddDialogWindowTest, TheListRefusingTheInsertsKeepsTheDialogOpenWithAMessage) {
  SetList();
  sys_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK, false});
  std::string flag;
  EXPECT_EQ(Run(kInserts, kSPDialogAddInserts,
                ModalScript::Dialog(kPagesTemplate).Do("too many inserts", [&](HWND d) {
                  Pick(d, kOptionItem, u"After");
                  Type(d, kPagesItem, u"1-251");
                  Click(d, IDOK);
                  // Reads "False" although the dialog is still open: OK writes the flag before it
                  // asks the list, and a refusal does not set it again.
                  flag = Read("IsOpenAddInsertsDialog");
                  Click(d, IDCANCEL);
                })),
            IDCANCEL);
  EXPECT_EQ(flag, "False");
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(Kppf::WideToUtf8(boxes[0].caption), "Special Pages");
  // A match at position 0 means that the text starts with these words. What follows them in the
  // message is not checked.
  EXPECT_EQ(Kppf::WideToUtf8(boxes[0].text).rfind("Pages %s%n%d: these pages cannot be added.", 0), 0u);
  EXPECT_EQ(StoredList(), "");
}

TEST_F(SPAddDialogWindowTest, TypingPastTheLongestPageListIsTakenBack) {
  SetList();
  std::u16string text;
  EXPECT_EQ(Run(kInserts, kSPDialogAddInserts,
                ModalScript::Dialog(kPagesTemplate).Do("type too much", [&](HWND d) {
                  Pick(d, kOptionItem, u"After");
                  const HWND edit = GetDlgItem(d, kPagesItem);
                  // The edit's own limit lifted, as a paste past it would be.
                  SendMessageW(edit, EM_LIMITTEXT, 0, 0);
                  std::u16string pages;
                  // 127 times "1," is 254 characters, and the final "1" makes 255, the longest
                  // list allowed. The "2" typed next would be the 256th and has to disappear.
                  for (int i = 0; i < 127; ++i) pages += u"1,";
                  Type(d, kPagesItem, pages + u"1");
                  Type(d, kPagesItem, u"2");
                  text = Text(d, kPagesItem);
                  Press(d, IDCANCEL);
                })),
            IDCANCEL);
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(text.back(), u'1');
}

// Empty pages are valid for "Before", so OK stays enabled, while "After" without pages disables
// it. The insert is stored for page 0, shown as "I0".
TEST_F(SPAddDialogWindowTest, BeforeEmptiesThePagesAtEveryRefreshAndLeavesOkEnabled) {
  SetList();
  std::u16string text;
  bool okEnabled = false;
  EXPECT_EQ(Run(kInserts, kSPDialogAddInserts,
                ModalScript::Dialog(kPagesTemplate).Do("pages, then before", [&](HWND d) {
                  Pick(d, kOptionItem, u"After");
                  Type(d, kPagesItem, u"7");
                  // Leaving the edit writes "7" to the setting. The later check thus covers a
                  // stored page list being emptied, not just typed text that was never accepted.
                  ASSERT_TRUE(user::Focus(GetDlgItem(d, kPaperItem)));
                  Pick(d, kOptionItem, u"Before the First Page");
                  compat::testing::PumpMessages();
                  text = Text(d, kPagesItem);
                  okEnabled = Enabled(d, IDOK);
                  Click(d, IDOK);
                })),
            IDOK);
  EXPECT_EQ(text, u"");
  EXPECT_TRUE(okEnabled);
  EXPECT_EQ(Read("InsertPages"), "");
  EXPECT_EQ(StoredList(), "I0");
}

// Both changes reach the settings while the dialog is open. Afterwards the list is as before, in
// the stored setting and in the model, and the two settings are back at the values they had when
// the dialog was opened.
TEST_F(SPAddDialogWindowTest, CancelLeavesTheListAndTheOpenerRestoresTheSettings) {
  SetList(testing::Insert(4));
  const std::string before = StoredList();
  EXPECT_EQ(Run(kExceptions, kSPDialogAddExceptions,
                ModalScript::Dialog(kPagesTemplate).Do("change, then cancel", [&](HWND d) {
                  Type(d, kPagesItem, u"8");
                  // Moves the focus so that "8" is accepted and written; otherwise there would be
                  // no changed page setting to restore.
                  ASSERT_TRUE(user::Focus(GetDlgItem(d, kPaperItem)));
                  Pick(d, kPaperItem, u"A3");
                  Click(d, IDCANCEL);
                })),
            IDCANCEL);
  EXPECT_EQ(StoredList(), before);
  EXPECT_EQ(testing::DescribeSPList(model_->Elements()), "I4");
  EXPECT_EQ(Read("ExceptionPages"), "");
  EXPECT_EQ(Read("SPPaperSize"), "Letter");
}

// The two exceptions differ in their duplex setting, so the dialog opens with its flag "On" and
// the list shows the no-change entry. The pages are shown joined but disabled, as each exception
// keeps its own in an edit of several.
TEST_F(SPAddDialogWindowTest, EditingSeveralExceptionsOffersTheNoChangeEntryAndKeepsTheirPages) {
  SetList(testing::Selected(testing::Exception(3, 3, "A4", "Simplex")),
          testing::Selected(testing::Exception(5, 9, "A4", "Duplex")));
  std::u16string pages;
  bool pagesEnabled = true;
  std::u16string shown;
  std::string flagAfterPick;
  std::string flagAfterDefaults;
  EXPECT_EQ(Run(kExceptions, kSPDialogEdit,
                ModalScript::Dialog(kPagesTemplate).Do("look, pick, defaults", [&](HWND d) {
                  pages = Text(d, kPagesItem);
                  pagesEnabled = Enabled(d, kPagesItem);
                  shown = Text(d, kOptionItem);
                  Pick(d, kOptionItem, u"2-Sided");
                  flagAfterPick = Read("ExceptionDuplexNoChange");
                  // For an edit of several elements, Defaults goes back to keeping each one's
                  // setting: the flag returns to "On" although "2-Sided" was picked just before.
                  Click(d, kDefaultsItem);
                  flagAfterDefaults = Read("ExceptionDuplexNoChange");
                  Click(d, IDOK);
                })),
            IDOK);
  EXPECT_EQ(pages, u"3, 5-9");
  EXPECT_FALSE(pagesEnabled);
  EXPECT_EQ(shown, u"(Keep each one's setting)");
  EXPECT_EQ(flagAfterPick, "Off");
  EXPECT_EQ(flagAfterDefaults, "On");
  // Each kept its own pages and, with the flag "On" again, its duplex.
  ASSERT_EQ(model_->Elements().size(), 2u);
  // Had the flag stayed "Off", the picked setting would have been given to both, and the first
  // would no longer be "Simplex".
  EXPECT_EQ(model_->Elements().front()->GetExceptionDuplex(), "Simplex");
  EXPECT_EQ(model_->Elements().back()->GetExceptionDuplex(), "Duplex");
}

// The list has just a front cover on A4. "Letter" is the default paper, so "A4" in the second set
// and on the new back cover can only have come from the front cover.
TEST_F(SPAddDialogWindowTest, BothCoversFromTheListAndTheCoversChoiceInTheList) {
  SetList(testing::FrontCover("FrontOnly", "A4"));
  TakeRefreshes();
  std::u16string shown;
  EXPECT_EQ(Run(kCovers, kSPDialogEdit,
                ModalScript::Dialog(kCoversTemplate).Do("both", [&](HWND d) {
                  shown = Text(d, kCoverOptionsItem);
                  Pick(d, kCoverOptionsItem, u"Front and Back Covers");
                  Click(d, IDOK);
                })),
            IDOK);
  EXPECT_EQ(shown, u"Front Cover Only");
  // From front-only to both: the back cover takes the front cover's paper.
  EXPECT_EQ(Read("SPPaperSize2nd"), "A4");
  EXPECT_EQ(StoredList(), "F B");
  ASSERT_EQ(model_->Elements().size(), 2u);
  EXPECT_EQ(model_->Elements().back()->GetPaperSize(), "A4");
  EXPECT_TRUE(Boxes().empty());
  // One refresh at the opening, one at OK.
  EXPECT_EQ(TakeRefreshes(), 2);
}

// The special pages' paper selection dialog, which the sample does not
// have: the two paper-size lists and the two Defaults buttons of a
// module of the test's (template 993).
const char kPaperSelectionEntries[] = R"kp(
*Feature: RESDLL
{
    *Option: SPDlgRes
    {
        *Name: "KPSPDLG.DLL"
    }
}
*Dialog: DLG_D039_SPAdvancedPaperSelection
{
    *Resource: RESDLL.SPDlgRes.993
    *rcNameID: LAY.5580
    *ComboBox: CMB_D039_SPPaperSize
    {
        *Resource: RESDLL.SPDlgRes.3001
        *Feature: SPPaperSize
    }
    *ComboBox: CMB_D039_SPPaperSize2nd
    {
        *Resource: RESDLL.SPDlgRes.3002
        *Feature: SPPaperSize2nd
    }
    *PushButton: BTN_D039_Defaults
    {
        *Resource: RESDLL.SPDlgRes.3003
        *Feature: SpecialPagesDefaults
    }
    *PushButton: BTN_D039_Defaults2nd
    {
        *Resource: RESDLL.SPDlgRes.3004
        *Feature: SpecialPagesDefaults
    }
}
)kp";

// The module's resources in text form, saved under the name the entries above give. The template
// number and the ids 3001 to 3004 must match those entries, and the script waits for the same
// template. Controls 1 and 2 are IDOK and IDCANCEL, which is what Press sends.
constexpr char kPaperSelectionModule[] =
    "KPRESOURCE 1\n"
    "RESOURCE DIALOG 993 LINES END_DIALOG\n"
    "DIALOG 0 0 220 90\n"
    "CAPTION \"paper\"\n"
    "STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME\n"
    "FONT 9 \"Segoe UI\"\n"
    "CONTROL 3001 ComboBox \"\" 5 5 100 80 STYLE CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP\n"
    "CONTROL 3002 ComboBox \"\" 110 5 100 80 STYLE CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP\n"
    "CONTROL 3003 Button \"defaults\" 5 40 50 14 STYLE BS_PUSHBUTTON | WS_TABSTOP\n"
    "CONTROL 3004 Button \"defaults 2nd\" 110 40 50 14 STYLE BS_PUSHBUTTON | WS_TABSTOP\n"
    "CONTROL 1 Button \"OK\" 109 69 50 14 STYLE BS_DEFPUSHBUTTON | WS_TABSTOP\n"
    "CONTROL 2 Button \"Cancel\" 163 69 50 14 STYLE WS_TABSTOP\n"
    "END_DIALOG\n";

// Reuses the helpers of the Add dialogs' tests but opens the paper selection on its own. No Add
// dialog is there to set the context, the cover choice or the flags, so each test sets what it
// needs through Set or on the model.
class SPPaperSelectionTest : public SPAddDialogWindowTest {
 protected:
  // Replaces the base's setup without calling it, because the pages must be loaded with the extra
  // dialog entries. The module is written once the directory is known and before any test opens
  // the dialog. The owner's procedure is not exchanged, so refreshes are not counted in these
  // tests.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoadPages(kPaperSelectionEntries));
    compat::testing::WriteHostFile(sys_.Host(dir_ + u"KPSPDLG.DLL"), kPaperSelectionModule);
    ReleaseSPDisplayInfoRegistry();
    model_ = JobSpecialPages();
    ASSERT_NE(model_, nullptr);
    model_->LoadOptionValueMaps(&pageData_);
  }
  // Leaves the sample's strings alone; no test here looks at the display name of the insert pages.
  void EditSample() override {}
  void Set(const std::vector<std::pair<std::string, std::string>>& settings) {
    // Written one after another in the order given; a setting that is not accepted ends the loop
    // and is named in the failure.
    for (const auto& [name, value] : settings) ASSERT_EQ(pageData_.SetCurrentOption(name, value), S_OK) << name;
  }
  // The paper selection dialog with `script`, plainly (no Add dialog
  // around it).
  void RunPaper(std::function<void(HWND)> script) {
    // As in Run, the script is queued first. It must end with OK, since any other end code fails
    // the check below.
    sys_->uiScript().QueueAnswer(ModalScript::Dialog(993).Do("paper", std::move(script)));
    const SpecialPageDialogContext dialog{owner_.get(), &pageData_, OwnerWindow()};
    EXPECT_EQ(OpenSpecialPageDialog(dialog, "DLG_D039_SPAdvancedPaperSelection"), IDOK);
  }
};

// Picks once from each side, because the copying has to work both ways: A3 in the first list
// reaches the second set, then A4 in the second list reaches the first.
TEST_F(SPPaperSelectionTest, WithBothCoversOnOnePaperAPickInEitherSetChangesTheOther) {
  Set({{"CoverOptions", "Both"}, {"SPTray8Inserter", "On"}, {"SPTray8Inserter2nd", "On"}});
  std::vector<std::string> seen;
  RunPaper([&](HWND d) {
    Pick(d, 3001, u"A3");
    // Read before the next pick overwrites the papers. Both inserter settings started "On", so
    // "Off" shows that the pick turned them off.
    seen = {Read("SPPaperSize"), Read("SPPaperSize2nd"), Read("SPTray8Inserter"), Read("SPTray8Inserter2nd")};
    Pick(d, 3002, u"A4");
    seen.push_back(Read("SPPaperSize"));
    Press(d, IDOK);
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"A3", "A3", "Off", "Off", "A4"}));
}

// The same steps as for covers on one paper. Now the second set keeps "Letter" after the first
// pick, and the first keeps "A3" after the second. The inserters are not separate in this way: one
// pick turns both "Off".
TEST_F(SPPaperSelectionTest, WithDifferentCoversAPickChangesItsOwnSetAndTheInserters) {
  Set({{"CoverOptions", "BothDifferent"}, {"SPTray8Inserter", "On"}, {"SPTray8Inserter2nd", "On"}});
  std::vector<std::string> seen;
  RunPaper([&](HWND d) {
    Pick(d, 3001, u"A3");
    seen = {Read("SPPaperSize"), Read("SPPaperSize2nd"), Read("SPTray8Inserter"), Read("SPTray8Inserter2nd")};
    Pick(d, 3002, u"A4");
    seen.push_back(Read("SPPaperSize"));
    Press(d, IDOK);
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"A3", "Letter", "Off", "Off", "A3"}));
}

// The colors show which way the copy went. With "Both", the first button leaves Blue in both sets
// and the second leaves White in both; with "BothDifferent" nothing is copied and each set keeps
// its own.
TEST_F(SPPaperSelectionTest, EachDefaultsButtonCopiesTheSetItResetsWhenBothAreAlike) {
  struct Case {
    int button;
    const char* cover;
    const char* color;   // "SPPaperColor" afterwards
    const char* color2;  // "SPPaperColor2nd"
  };
  for (const Case& c : {Case{3003, "Both", "Blue", "Blue"}, Case{3004, "Both", "White", "White"},
                        Case{3003, "BothDifferent", "Blue", "White"}}) {
    SCOPED_TRACE(::testing::Message() << c.button << c.cover);
    // The colors are made different even for "Both", where they would normally agree; with equal
    // ones the direction of the copy could not be seen. A3 is set again for each case so that the
    // reset to "Letter" is visible every time.
    Set({{"CoverOptions", c.cover}, {"SPPaperColor", "Blue"}, {"SPPaperColor2nd", "White"}, {"SPPaperSize", "A3"}});
    RunPaper([&](HWND d) {
      Click(d, c.button);
      Press(d, IDOK);
    });
    EXPECT_EQ(Read("SPPaperSize"), "Letter");  // the list's own default
    EXPECT_EQ(Read("SPPaperColor"), c.color);
    EXPECT_EQ(Read("SPPaperColor2nd"), c.color2);
  }
}

TEST_F(SPPaperSelectionTest, EditingSeveralTheListsStartWithTheNoChangeEntry) {
  SetList(testing::Selected(testing::Insert(2)), testing::Selected(testing::Insert(4)));
  const int32_t edit = kSPDialogEdit;
  // Set on the model directly, because the plain opening used by RunPaper takes no context.
  // Together with the two selected inserts this makes it an edit of several elements.
  model_->SetDialogContext(&edit);
  // Stands in for the load of an Add dialog, which would have set the flag for differing papers.
  // With it "On" the list shows the no-change entry, and picking a real paper turns it "Off".
  Set({{"SPPaperSizeNoChange", "On"}});
  std::u16string shown;
  std::string flag;
  RunPaper([&](HWND d) {
    shown = Text(d, 3001);
    Pick(d, 3001, u"A3");
    flag = Read("SPPaperSizeNoChange");
    Press(d, IDOK);
  });
  EXPECT_EQ(shown, u"(Keep each one's setting)");
  EXPECT_EQ(flag, "Off");
  EXPECT_EQ(Read("SPPaperSize"), "A3");
}

}  // namespace
}  // namespace sheetui
