// What the Add dialogs load into the settings when they open (the covers
// of the list, the selected inserts or exceptions), and how every setting
// they load goes through the constraint engine's solutions. The dialogs
// run here without windows, over a scripted data manager whose solve
// answers each request with itself unless a test refuses it or gives it
// consequences.
#include "ui/specialpages/sp_add_dialogs.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/constraints/cst_handler.h"
#include "ui/controls/special_pages_controls.h"
#include "ui/dialogs/msg_info.h"
#include "ui/specialpages/sp_display_info_registry.h"
#include "ui/specialpages/sp_list_view_display_info.h"
#include "ui/testing/fake_scripted_data_mgr.h"
#include "ui/testing/special_pages_helpers.h"

namespace sheetui {
namespace {

using testing::BackCover;
using testing::Exception;
using testing::FrontCover;
using testing::Insert;
using testing::ScriptedDataMgr;
using testing::Selected;
using Write = ScriptedDataMgr::Write;
using Writes = std::vector<Write>;
using Setting = std::pair<std::string, std::string>;

// Solves each request into itself, unless refused; consequences follow it.
class SolvingDataMgr : public ScriptedDataMgr {
 public:
  // Records the request before looking it up, so a refused one still shows in `solves`. A refusal
  // returns before `solutions` is touched; otherwise the request becomes the first solution and
  // its scripted consequences follow in the order given.
  bool SolveWithLayoutRules(const DEVMODEW*, DWORD, const std::string& feature, const std::string& option,
                            Kppf::CFinalSolutionsInfo& solutions) override {
    solves.push_back(feature + "=" + option);
    if (refused.count({feature, option})) return false;
    solutions.SetSolution(feature, option);
    for (const auto& [f, o] : consequences[{feature, option}]) solutions.SetSolution(f, o);
    return true;
  }

  // Keyed by feature and option together: refusing "SPPaperSize" = "A3" still lets another paper
  // size through. A refusal wins over consequences scripted for the same pair.
  std::set<Setting> refused;
  std::map<Setting, std::vector<Setting>> consequences;
  // The requests as "feature=option", in the order the dialogs made them. Consequences are not
  // listed, because they are never asked for themselves.
  std::vector<std::string> solves;
};

// Runs the dialogs against the job's list model and a scripted data manager. A test fills the list
// with SetList, calls the dialog's method directly and then compares what `dm_` recorded. The
// model comes from a registry that outlives a test, so SetUp and TearDown both release it.
class SPAddDialogsTest : public ::testing::Test {
 protected:
  // The release comes before JobSpecialPages, so that `model_` belongs to the registry this test
  // goes on using. The option values and defaults must be in `dm_` before LoadOptionValueMaps gets
  // it.
  void SetUp() override {
    ReleaseSPDisplayInfoRegistry();
    testing::AddSpecialPageOptions(dm_);
    testing::SetSpecialPageSettings(dm_);
    // "Letter" differs from the current "A4" and from the papers the tests give their elements, so
    // a load that fell back to the default can be told from one that took an element's paper or
    // wrote nothing.
    dm_.featureAttributes[{"SPPaperSize", "DefaultOption"}] = {"Letter"};
    dm_.featureAttributes[{"SPPaperColor", "DefaultOption"}] = {"White"};
    dm_.featureAttributes[{"SPPaperType", "DefaultOption"}] = {"Plain"};
    dm_.featureAttributes[{"ExceptionDuplex", "DefaultOption"}] = {"None"};
    dm_.featureAttributes[{"InsertQuantity", "DefaultOption"}] = {"1"};
    dm_.featureAttributes[{"ExceptionPages", "DefaultOption"}] = {""};
    model_ = JobSpecialPages();
    ASSERT_NE(model_, nullptr);
    model_->LoadOptionValueMaps(&dm_);
  }
  void TearDown() override { ReleaseSPDisplayInfoRegistry(); }

  // Replaces the whole list, in the order of the arguments, and sets the dialog context. The
  // records are cleared last, so a following check sees just what the dialog did. Current values,
  // refusals and consequences stay as they were, which some tests use to make a second load start
  // from the first one's results.
  template <class... E>
  void SetList(int32_t context, E... elements) {
    // Without elements the fold below expands to nothing, and the list stays empty after this
    // clearing.
    CSP_ListViewDisplayInfo::ClearElements(model_->Elements());
    (model_->Elements().push_back(std::move(elements)), ...);
    model_->SetDialogContext(&context);
    dm_.writes.clear();
    dm_.solves.clear();
  }
  // The writes of the features among `features`, in order.
  Writes WritesOf(const std::set<std::string>& features) const {
    // Keeps the order and any repeats. A feature that is asked for but missing from the expected
    // list is thereby checked as not written.
    Writes picked;
    for (const Write& w : dm_.writes)
      if (features.count(w.feature)) picked.push_back(w);
    return picked;
  }
  // The last write wins. The marker keeps "not written" apart from "written as an empty string", a
  // difference the page lists depend on.
  std::string WrittenValue(const std::string& feature) const {
    std::string value = "<unwritten>";
    for (const Write& w : dm_.writes)
      if (w.feature == feature) value = w.value;
    return value;
  }

  SolvingDataMgr dm_;
  CSP_ListViewDisplayInfo* model_ = nullptr;
};

// Takes width before length, while the element's constructor wants length before width. Exchanging
// them in the call would make a 2100 by 2970 paper load as 2970 by 2100. The element is made
// unselected and then passed through Selected, since the loads read the selection.
std::unique_ptr<CSPElement> CustomInsert(int32_t page, int32_t width, int32_t length, const std::string& units) {
  return Selected(std::make_unique<CSP_InsertElement>("After", kSPSpecifySize, "White", "Plain", "Off", units, 1, page,
                                                      length, width, kSPNotSelected));
}

// Checks that the two ends of the list decide: a back cover after an exception counts, as does a
// front cover before an insert. A list with just an insert, and an empty list, have no covers.
TEST_F(SPAddDialogsTest, CoversOfTheListSayWhetherTheCoversDialogLoadsThem) {
  CDlgAddCovers dialog(nullptr, &dm_, "DLG_D035_AddCovers", true);
  SetList(kSPDialogAddCovers, Insert(3));
  EXPECT_FALSE(dialog.HasCovers());
  SetList(kSPDialogAddCovers, Exception(2, 4), BackCover());
  EXPECT_TRUE(dialog.HasCovers());
  SetList(kSPDialogAddCovers, FrontCover(), Insert(3));
  EXPECT_TRUE(dialog.HasCovers());
  SetList(kSPDialogAddCovers);
  EXPECT_FALSE(dialog.HasCovers());
}

// Compares every write, not a selection of them. That is what shows that neither a front setting
// nor "Units" is touched when the list has no front cover; the insert ahead of the back cover adds
// nothing either.
TEST_F(SPAddDialogsTest, ABackCoverAloneLoadsOnlyTheBackSettingsAndKeepsTheUnits) {
  CDlgAddCovers dialog(nullptr, &dm_, "DLG_D035_AddCovers", true);
  SetList(kSPDialogAddCovers, Insert(2), BackCover("BackOnly", "A3"));
  dialog.LoadFromCovers();
  EXPECT_EQ(dm_.writes, (Writes{{"CoverOptions", "BackOnly"},
                                {"SPPaperSize2nd", "A3"},
                                {"SPPaperColor2nd", "Blue"},
                                {"SPPaperType2nd", "Plain"},
                                {"SPTray8Inserter2nd", "Off"},
                                {"BackCoverPrintingOptions", "PrintOnBack"},
                                {"SPCustomPageWidth2nd", "0"},
                                {"SPCustomPageLength2nd", "0"}}));
}

// With covers at both ends, the choice is written when it is one of the two kinds for both covers.
// For a pair made as "FrontOnly" the choice stays unwritten, yet both sets of paper settings are
// still loaded.
TEST_F(SPAddDialogsTest, TwoCoversLoadTheirCoversChoiceAndEachSetFromItsCover) {
  struct Case {
    const char* made;
    const char* written;  // "CoverOptions" as loaded; empty: not written
  };
  for (const Case& c : {Case{"Both", "Both"}, Case{"BothDifferent", "BothDifferent"}, Case{"FrontOnly", ""}}) {
    SCOPED_TRACE(c.made);
    CDlgAddCovers dialog(nullptr, &dm_, "DLG_D035_AddCovers", true);
    auto front = FrontCover(c.made, "A4");
    // The front cover gets just a width and the back cover just a length, on different papers, so
    // that a value loaded into the wrong set shows up at once.
    front->SetCustomWidth(2100);
    auto back = BackCover(c.made, "A3");
    back->SetCustomLength(4200);
    SetList(kSPDialogEdit, std::move(front), Insert(3), std::move(back));
    dialog.LoadFromCovers();
    EXPECT_EQ(WrittenValue("CoverOptions"), *c.written ? c.written : "<unwritten>");
    EXPECT_EQ(WrittenValue("SPPaperSize"), "A4");
    EXPECT_EQ(WrittenValue("SPCustomPageWidth"), "2100");
    EXPECT_EQ(WrittenValue("Units"), "Millimeter");
    EXPECT_EQ(WrittenValue("SPPaperSize2nd"), "A3");
    EXPECT_EQ(WrittenValue("SPCustomPageLength2nd"), "4200");
    EXPECT_EQ(WrittenValue("CoverPrintingOptions"), "Printed");
    EXPECT_EQ(WrittenValue("BackCoverPrintingOptions"), "PrintOnBack");
  }
}

// The counterpart of the back cover alone: here "Units" is written. "SPPaperSize2nd" is in the
// filter but not in the expected writes, which checks that the back set is left alone.
TEST_F(SPAddDialogsTest, AFrontCoverAloneLoadsOnlyTheFrontSettings) {
  CDlgAddCovers dialog(nullptr, &dm_, "DLG_D035_AddCovers", true);
  SetList(kSPDialogAddCovers, FrontCover("FrontOnly", "A4"), Insert(3));
  dialog.LoadFromCovers();
  EXPECT_EQ(WritesOf({"CoverOptions", "SPPaperSize", "Units", "SPPaperSize2nd"}),
            (Writes{{"CoverOptions", "FrontOnly"}, {"SPPaperSize", "A4"}, {"Units", "Millimeter"}}));
}

// Three requests give three solves: the consequences of "Units" are written as they come, without
// being solved in turn. The last request checks that a negative number keeps its sign in decimal.
TEST_F(SPAddDialogsTest, ARequestTheEngineRefusesIsNotWrittenAndConsequencesFollowInOrder) {
  CDlgAddCovers dialog(nullptr, &dm_, "DLG_D035_AddCovers", true);
  dm_.refused.insert({"SPPaperSize", "A3"});
  // The second consequence names the requested feature itself. "Units" therefore ends as "Point"
  // but keeps its first place, before the width that was added after it.
  dm_.consequences[{"Units", "Inches"}] = {{"SPCustomPageWidth", "850"}, {"Units", "Point"}};
  SetList(kSPDialogAddCovers);
  dialog.ApplyOption("SPPaperSize", "A3");
  dialog.ApplyOption("Units", "Inches");
  dialog.ApplyOptionInt("InsertQuantity", -12);
  EXPECT_EQ(dm_.solves, (std::vector<std::string>{"SPPaperSize=A3", "Units=Inches", "InsertQuantity=-12"}));
  // A solution for a feature already solved replaces it in its place.
  EXPECT_EQ(dm_.writes, (Writes{{"Units", "Point"}, {"SPCustomPageWidth", "850"}, {"InsertQuantity", "-12"}}));
  // The refused "A3" leaves the current value as the fixture set it.
  EXPECT_EQ(dm_.current["SPPaperSize"], "A4");
}

// An edit starts from the selection however many elements are selected. Adding does so for exactly
// one selected insert: two give no single pattern, and a selected cover is not an insert.
TEST_F(SPAddDialogsTest, TheInsertsDialogStartsFromTheSelectionInAnEditOrForOneSelectedInsert) {
  struct Case {
    int32_t context;
    bool selectTwo;
    bool selectCover;
    bool starts;
  };
  for (const Case& c : {Case{kSPDialogEdit, true, false, true}, Case{kSPDialogAddInserts, false, false, true},
                        Case{kSPDialogAddInserts, true, false, false}, Case{kSPDialogAddInserts, false, true, false}}) {
    SCOPED_TRACE(::testing::Message() << c.context << c.selectTwo << c.selectCover);
    CDlgAddInserts dialog(nullptr, &dm_, "DLG_D036_AddInserts", true);
    auto cover = FrontCover();
    if (c.selectCover) cover->SetSelectionState(kSPSelected);
    auto second = Insert(5);
    if (c.selectTwo) second->SetSelectionState(kSPSelected);
    // The first insert is left unselected when the cover is selected, so in the last case the
    // cover is the whole selection. Otherwise that case would also contain a selected insert and
    // prove nothing.
    SetList(c.context, std::move(cover), c.selectCover ? Insert(2) : Selected(Insert(2)), std::move(second));
    EXPECT_EQ(dialog.StartsFromSelection(), c.starts);
  }
}

// Page 0 stands for a sheet before the document and has no number to show. Pages 2, 0 and 7 join
// to "2, 7"; one real page is enough for "After", and with nothing but zeros the text is empty and
// the position "Before".
TEST_F(SPAddDialogsTest, SelectedInsertsJoinTheirPagesAndChooseTheInsertPosition) {
  struct Case {
    std::vector<int32_t> pages;
    const char* text;
    const char* position;
  };
  for (const Case& c : {Case{{2, 0, 7}, "2, 7", "After"}, Case{{0, 0}, "", "Before"}, Case{{0, 4}, "4", "After"}}) {
    SCOPED_TRACE(c.text);
    CDlgAddInserts dialog(nullptr, &dm_, "DLG_D036_AddInserts", true);
    // Filled by hand because the number of inserts varies with the case, which SetList's argument
    // list cannot follow. The context and the clearing of the writes, normally SetList's work,
    // therefore have to be done here too.
    CSP_ListViewDisplayInfo::ClearElements(model_->Elements());
    for (int32_t page : c.pages) model_->Elements().push_back(Selected(Insert(page)));
    model_->Elements().push_back(Insert(9));  // not selected
    const int32_t edit = kSPDialogEdit;
    model_->SetDialogContext(&edit);
    dm_.writes.clear();
    dialog.LoadFromSelection();
    EXPECT_EQ(WrittenValue("InsertPages"), c.text);
    EXPECT_EQ(WrittenValue("InsertOptions"), c.position);
  }
}

// The first selected element decides: with a cover in front nothing is written, although an insert
// is selected as well.
TEST_F(SPAddDialogsTest, TheInsertsDialogWritesItsSettingsInOrderAndNothingForACover) {
  CDlgAddInserts dialog(nullptr, &dm_, "DLG_D036_AddInserts", true);
  SetList(kSPDialogEdit, Selected(FrontCover()), Selected(Insert(3)));
  dialog.LoadFromSelection();
  EXPECT_TRUE(dm_.writes.empty());

  // Two inserts alike in everything but their pages load their common values. The no-change flags
  // are written even when "Off", so one left "On" by an earlier edit cannot survive, and the pages
  // are joined to "3, 6".
  SetList(kSPDialogEdit, Selected(Insert(3, 2, "A3")), Selected(Insert(6, 2, "A3")));
  dialog.LoadFromSelection();
  EXPECT_EQ(dm_.writes, (Writes{{"SPPaperSize", "A3"},
                                {"SPPaperColor", "White"},
                                {"SPPaperType", "Plain"},
                                {"SPPaperSizeNoChange", "Off"},
                                {"SPPaperColorNoChange", "Off"},
                                {"SPPaperTypeNoChange", "Off"},
                                {"SPTray8Inserter", "Off"},
                                {"InsertQuantity", "2"},
                                {"InsertOptions", "After"},
                                {"Units", "Millimeter"},
                                {"InsertPages", "3, 6"},
                                {"SPCustomPageWidth", "0"},
                                {"SPCustomPageLength", "0"}}));
}

// Each value is compared on its own. A4 against A3 gives "Letter" and the flag "On"; the equal
// paper types keep "Plain" and "Off". White against Blue ends as "White", which is also the first
// insert's color, so there the flag is what proves the difference was seen. Quantities 2 and 3
// fall back to "1".
TEST_F(SPAddDialogsTest, DifferingInsertsSetTheirNoChangeFlagsAndTakeTheDefaults) {
  CDlgAddInserts dialog(nullptr, &dm_, "DLG_D036_AddInserts", true);
  auto other = Selected(Insert(6, 3, "A3"));
  other->SetPaperColor("Blue");
  other->SetTray8Inserter("On");
  SetList(kSPDialogEdit, Selected(Insert(3, 2, "A4")), std::move(other));
  dialog.LoadFromSelection();
  EXPECT_EQ(WritesOf({"SPPaperSize", "SPPaperColor", "SPPaperType", "SPPaperSizeNoChange", "SPPaperColorNoChange",
                      "SPPaperTypeNoChange", "SPTray8Inserter", "InsertQuantity"}),
            (Writes{{"SPPaperSize", "Letter"},
                    {"SPPaperColor", "White"},
                    {"SPPaperType", "Plain"},
                    {"SPPaperSizeNoChange", "On"},
                    {"SPPaperColorNoChange", "On"},
                    {"SPPaperTypeNoChange", "Off"},
                    {"SPTray8Inserter", "Off"},
                    {"InsertQuantity", "1"}}));

  // Without a default for the quantity it is left as it is.
  dm_.featureAttributes.erase({"InsertQuantity", "DefaultOption"});
  // Here the inserts differ in quantity but not in paper. SetList has cleared the earlier writes,
  // so "<unwritten>" speaks for this load alone.
  SetList(kSPDialogEdit, Selected(Insert(3, 2)), Selected(Insert(6, 3)));
  dialog.LoadFromSelection();
  EXPECT_EQ(WrittenValue("InsertQuantity"), "<unwritten>");
}

// The inserter is loaded as "On" when both selected inserts use it. The test before this one has
// the mixed case, where a single "On" gives "Off".
TEST_F(SPAddDialogsTest, EveryInsertFromTheInserterKeepsTheInserter) {
  CDlgAddInserts dialog(nullptr, &dm_, "DLG_D036_AddInserts", true);
  auto first = Selected(Insert(3));
  first->SetTray8Inserter("On");
  auto second = Selected(Insert(4));
  second->SetTray8Inserter("On");
  SetList(kSPDialogEdit, std::move(first), std::move(second));
  dialog.LoadFromSelection();
  EXPECT_EQ(WrittenValue("SPTray8Inserter"), "On");
}

// Both inserts have the same custom paper name, so the numbers must decide. 2100 by 2970 twice
// counts as one size even with different units, and "Inches" is then written. With widths 2100 and
// 2000 the flag goes "On" and the default size is loaded, while the width and length settings
// still get the first insert's 2100 and 2970.
TEST_F(SPAddDialogsTest, CustomSizesCompareByWidthAndLengthAndTheirUnitsByTheUnitsFlag) {
  struct Case {
    int32_t width2;
    const char* units2;
    const char* sizeFlag;
    const char* size;
    const char* units;
  };
  for (const Case& c : {Case{2100, "Inches", "Off", kSPSpecifySize, "Inches"},
                        Case{2100, "Millimeter", "Off", kSPSpecifySize, "Millimeter"},
                        Case{2000, "Inches", "On", "Letter", "Millimeter"}}) {
    SCOPED_TRACE(::testing::Message() << c.width2 << c.units2);
    CDlgAddInserts dialog(nullptr, &dm_, "DLG_D036_AddInserts", true);
    SetList(kSPDialogEdit, CustomInsert(3, 2100, 2970, "Millimeter"), CustomInsert(5, c.width2, 2970, c.units2));
    dialog.LoadFromSelection();
    EXPECT_EQ(WrittenValue("SPPaperSizeNoChange"), c.sizeFlag);
    EXPECT_EQ(WrittenValue("SPPaperSize"), c.size);
    EXPECT_EQ(WrittenValue("Units"), c.units);
    EXPECT_EQ(WrittenValue("SPCustomPageWidth"), "2100");
    EXPECT_EQ(WrittenValue("SPCustomPageLength"), "2970");
  }
}

// The selected exceptions have an unselected one between them and an unselected insert ahead;
// neither affects the result. Pages 3 to 3 shorten to "3", 5 to 9 stay a range, and page 4 is
// absent. Simplex against Duplex loads the default "None" with the flag "On".
TEST_F(SPAddDialogsTest, SelectedExceptionsJoinTheirPagesAndFlagADifferingDuplexSetting) {
  CDlgAddExceptions dialog(nullptr, &dm_, "DLG_D037_AddExceptions", true);
  SetList(kSPDialogEdit, Insert(1), Selected(Exception(3, 3, "A4", "Simplex")), Exception(4, 4),
          Selected(Exception(5, 9, "A4", "Duplex")));
  dialog.LoadFromSelection();
  EXPECT_EQ(dm_.writes, (Writes{{"SPPaperSize", "A4"},
                                {"SPPaperColor", "White"},
                                {"SPPaperType", "Plain"},
                                {"ExceptionDuplex", "None"},
                                {"SPPaperSizeNoChange", "Off"},
                                {"SPPaperColorNoChange", "Off"},
                                {"SPPaperTypeNoChange", "Off"},
                                {"ExceptionDuplexNoChange", "On"},
                                {"Units", "Millimeter"},
                                {"ExceptionPages", "3, 5-9"},
                                {"SPCustomPageWidth", "0"},
                                {"SPCustomPageLength", "0"}}));
}

// Adding copies the pattern's paper and duplex setting but not its pages 5 to 9, since the new
// exception is meant for pages still to be typed.
TEST_F(SPAddDialogsTest, AddingWithOneExceptionAsAPatternKeepsTheDefaultPages) {
  CDlgAddExceptions dialog(nullptr, &dm_, "DLG_D037_AddExceptions", true);
  EXPECT_FALSE(dialog.StartsFromSelection());
  SetList(kSPDialogAddExceptions, Selected(Exception(5, 9, "A3", "Duplex")));
  ASSERT_TRUE(dialog.StartsFromSelection());
  // A value other than the default, so that the load has to write the empty default to get back to
  // it. The next load finds the default in place.
  dm_.current["ExceptionPages"] = "12";
  dialog.LoadFromSelection();
  EXPECT_EQ(WrittenValue("ExceptionPages"), "");
  EXPECT_EQ(WrittenValue("ExceptionDuplex"), "Duplex");
  EXPECT_EQ(WrittenValue("SPPaperSize"), "A3");

  // Already at the default: not written again.
  SetList(kSPDialogAddExceptions, Selected(Exception(5, 9)));
  dialog.LoadFromSelection();
  EXPECT_EQ(WrittenValue("ExceptionPages"), "<unwritten>");
  // A selection that starts with something else writes nothing.
  SetList(kSPDialogEdit, Selected(Insert(2)), Selected(Exception(5, 9)));
  dialog.LoadFromSelection();
  EXPECT_TRUE(dm_.writes.empty());
}

// Opening: the consequences of "DocProp" "OPEN" first, then the flag; a
// dialog that starts from the defaults turns the no-change choices off.
TEST_F(SPAddDialogsTest, OpeningWritesTheOpeningSolutionsThenTheFlag) {
  // The flag's name and the number of no-change flags are what set the three dialogs apart here.
  // The exceptions have four such flags, because their duplex setting has one in addition to the
  // three for the paper.
  struct Case {
    const char* name;
    const char* flag;
    size_t noChangeFlags;
  };
  for (const Case& c : {Case{"DLG_D035_AddCovers", "IsOpenAddCoversDialog", 3},
                        Case{"DLG_D036_AddInserts", "IsOpenAddInsertsDialog", 3},
                        Case{"DLG_D037_AddExceptions", "IsOpenAddExceptionsDialog", 4}}) {
    SCOPED_TRACE(c.name);
    dm_.consequences[{"DocProp", "OPEN"}] = {{"SPPaperType", "Tab2"}};
    // The refusal is looked up before the consequences, so the first opening ignores the "Tab2"
    // scripted above. Clearing `refused` further down lets the same request through for the second
    // opening.
    dm_.refused.insert({"DocProp", "OPEN"});
    // With an empty list and a context other than edit, none of the three dialogs has anything to
    // start from, so they load their defaults.
    SetList(kSPDialogAddCovers);
    const std::string name = c.name;
    std::unique_ptr<CDspDlg> dialog;
    if (name == "DLG_D035_AddCovers") dialog = std::make_unique<CDlgAddCovers>(nullptr, &dm_, name, true);
    if (name == "DLG_D036_AddInserts") dialog = std::make_unique<CDlgAddInserts>(nullptr, &dm_, name, true);
    if (name == "DLG_D037_AddExceptions") dialog = std::make_unique<CDlgAddExceptions>(nullptr, &dm_, name, true);
    CMsgInfo init(WM_INITDIALOG, 0, 0, nullptr);
    // Refused: nothing is written for it.
    dialog->OnInitDialog(init);
    ASSERT_FALSE(dm_.writes.empty());
    // The flag does not depend on the opening request: refused or not, the dialog is marked open.
    EXPECT_EQ(dm_.writes.front(), (Write{c.flag, "True"}));
    dm_.refused.clear();
    dm_.writes.clear();
    dialog->OnInitDialog(init);
    ASSERT_GE(dm_.writes.size(), 3u);
    EXPECT_EQ(dm_.writes[0], (Write{"DocProp", "OPEN"}));
    EXPECT_EQ(dm_.writes[1], (Write{"SPPaperType", "Tab2"}));
    EXPECT_EQ(dm_.writes[2], (Write{c.flag, "True"}));
    // Counts the "Off" writes of the second opening alone, as the writes were cleared before it. A
    // flag written "On", or left out, would make the count fall short.
    size_t off = 0;
    for (const Write& w : dm_.writes)
      if (w.feature.ends_with("NoChange") && w.value == "Off") ++off;
    EXPECT_EQ(off, c.noChangeFlags);
  }
}

}  // namespace
}  // namespace sheetui
