// The list side of the special-pages list model: loading the value,
// selection, delete, delete all, undo, moves, the cover-options sync and
// the tests the tab's buttons ask.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "compat/testing/source_tree.h"
#include "ui/specialpages/sp_list_view_display_info.h"
#include "ui/testing/fake_scripted_data_mgr.h"
#include "ui/testing/fake_sp_constraint_mgr.h"
#include "ui/testing/special_pages_helpers.h"

namespace sheetui {
namespace {

using Bytes = std::vector<BYTE>;
using testing::BackCover;
using testing::DescribeSPList;
using testing::Exception;
using testing::FrontCover;
using testing::Insert;
using testing::ScriptedDataMgr;
using testing::Selected;

// A front cover, an insert after page 3, an exception over pages 5 to 7.
Bytes Fixture() {
  // Binary mode keeps the bytes as they are on platforms that translate line ends. A file that
  // cannot be opened gives an empty vector rather than an error here, so a wrong path only shows
  // up later, as a failed check in the test that uses the value.
  std::ifstream in(compat::testing::SourceDir() / "framework/settings/testdata/special_pages_summary.bin",
                   std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The element objects of a list, to tell a kept list from a rebuilt one.
std::vector<const CSPElement*> Objects(const SPElementList& list) {
  // The pointers are compared by address and own nothing. Two results are equal only when the same
  // objects stand in the same order, which the text of DescribeSPList cannot show. Never
  // dereference them after the list has changed.
  std::vector<const CSPElement*> objects;
  for (const std::unique_ptr<CSPElement>& e : list) objects.push_back(e.get());
  return objects;
}

// GoogleTest builds a new fixture object for each test, so dm_ and model_ start fresh every time.
// Most tests fill the list directly through SetList and reach the option store only through the
// dm_ they pass in; the loading tests go through dm_.stored instead.
class SPListModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::AddSpecialPageOptions(dm_);
    testing::SetSpecialPageSettings(dm_);
  }
  // Replaces only the elements. The undo snapshot, the list-changed flag and the last operation
  // keep whatever an earlier step left, so a test that checks one of them has to set it after this
  // call. The vector is taken by value because the elements can be moved but not copied.
  void SetList(std::vector<std::unique_ptr<CSPElement>> elements) {
    model_.Elements().clear();
    for (auto& e : elements) model_.Elements().push_back(std::move(e));
  }
  std::string List() const { return DescribeSPList(model_.Elements()); }
  std::string Snapshot() const { return DescribeSPList(model_.UndoSnapshot()); }
  // Undo and CanUndo depend on this code, and the tests record it as a step of its own after the
  // change. Leaving it out after a delete would make Undo refuse even though the snapshot is
  // filled.
  void SetLastOperation(int32_t code) { model_.SetLastOperation(&code); }
  // What the tab's callers do after a change: build the value and write it.
  void WriteValue() {
    DWORD size = 0;
    // BuildSummary hands out a pointer and sets the size through its argument. The bytes are
    // copied into the store at once, so nothing here relies on how long that pointer stays good.
    const BYTE* data = model_.BuildSummary(size);
    dm_.stored["SpecialPagesSummary"].assign(data, data + size);
  }
  // The list has no random access, so this walks to the element. The index must be below the
  // list's size; there is no check.
  CSPElement& At(size_t index) { return **std::next(model_.Elements().begin(), static_cast<long>(index)); }

  ScriptedDataMgr dm_;
  CSP_ListViewDisplayInfo model_;
};

// An initializer list gives only const access to its members, so unique_ptrs could not be moved
// out of one. Defaulted parameters take its place and limit a list to five elements.
std::vector<std::unique_ptr<CSPElement>> Elements(std::unique_ptr<CSPElement> a, std::unique_ptr<CSPElement> b = {},
                                                  std::unique_ptr<CSPElement> c = {},
                                                  std::unique_ptr<CSPElement> d = {},
                                                  std::unique_ptr<CSPElement> e = {}) {
  std::vector<std::unique_ptr<CSPElement>> list;
  // Parameters left out are null and are skipped, so Elements(Insert(3)) gives a list of one.
  for (auto* p : {&a, &b, &c, &d, &e})
    if (*p) list.push_back(std::move(*p));
  return list;
}

// ---- loading

TEST_F(SPListModelTest, ANewValueIsParsedWithItsFirstElementSelected) {
  dm_.stored["SpecialPagesSummary"] = Fixture();
  dm_.current["NumberInSequence"] = "7";
  EXPECT_TRUE(model_.LoadSummary(&dm_));
  EXPECT_EQ(List(), "F* I3 E5-7:A3");
  EXPECT_TRUE(model_.IsListChanged());
  EXPECT_EQ(dm_.current["CoverOptions"], "FrontOnly");
  EXPECT_EQ(model_.NumberInSequenceSnapshot(), 7);
  EXPECT_EQ(model_.HeldValue(), Fixture());
}

// Reloading the value the model holds (also the one it has just built and
// its caller written) keeps the list, its selection and the undo snapshot.
TEST_F(SPListModelTest, AnUnchangedValueKeepsListSelectionAndSnapshot) {
  dm_.stored["SpecialPagesSummary"] = Fixture();
  ASSERT_TRUE(model_.LoadSummary(&dm_));
  // Moves the selection from the first element to the third. A list parsed again would come back
  // with its first element selected, so the star in "E5-7:A3*" shows that the old one was kept.
  At(0).SetSelectionState(kSPNotSelected);
  At(2).SetSelectionState(kSPSelected);
  model_.SetListChanged(false);
  const auto list = Objects(model_.Elements());

  EXPECT_TRUE(model_.LoadSummary(&dm_));
  EXPECT_EQ(Objects(model_.Elements()), list);
  EXPECT_EQ(List(), "F I3 E5-7:A3*");
  EXPECT_FALSE(model_.IsListChanged());

  // A change, written back as the tab's callers do, then reloaded.
  ASSERT_TRUE(model_.DeleteSelected());
  SetLastOperation(kSPOperationDelete);
  WriteValue();
  model_.SetListChanged(false);
  const auto afterDelete = Objects(model_.Elements());
  const auto snapshot = Objects(model_.UndoSnapshot());
  EXPECT_TRUE(model_.LoadSummary(&dm_));
  EXPECT_EQ(Objects(model_.Elements()), afterDelete);
  EXPECT_EQ(Objects(model_.UndoSnapshot()), snapshot);
  // The deleted exception was the last element, so the selection went round to the first one, the
  // front cover.
  EXPECT_EQ(List(), "F* I3");
  EXPECT_FALSE(model_.IsListChanged());
  EXPECT_TRUE(model_.CanUndo(&dm_));
}

// Another value rebuilds the list, and nothing of the old one can be
// undone any more (Undo would otherwise empty the list just read).
TEST_F(SPListModelTest, AChangedValueIsParsedAgainAndEndsTheUndo) {
  SetList(Elements(Insert(2), Selected(Insert(4))));
  ASSERT_TRUE(model_.DeleteSelected());
  SetLastOperation(kSPOperationDelete);
  WriteValue();
  ASSERT_TRUE(model_.LoadSummary(&dm_));  // its own value: no change
  EXPECT_EQ(List(), "I2*");
  // The snapshot is the list from before the delete, with the star still on I4, and reloading the
  // model's own value leaves it alone.
  EXPECT_EQ(Snapshot(), "I2 I4*");

  dm_.stored["SpecialPagesSummary"] = Fixture();
  EXPECT_TRUE(model_.LoadSummary(&dm_));
  EXPECT_EQ(List(), "F* I3 E5-7:A3");
  EXPECT_TRUE(model_.UndoSnapshot().empty());
  EXPECT_EQ(model_.GetLastOperation(), kSPOperationNone);
  EXPECT_FALSE(model_.CanUndo(&dm_));
}

// A setting that cannot be read is the zeroed buffer, an empty list; so is
// a stored value larger than the setting holds.
TEST_F(SPListModelTest, AnUnreadableValueIsTheZeroedBuffer) {
  dm_.stored["SpecialPagesSummary"] = Fixture();
  ASSERT_TRUE(model_.LoadSummary(&dm_));
  // Makes sure there are elements to lose, so that the empty list checked below can only come from
  // the failed read.
  ASSERT_EQ(model_.Elements().size(), 3u);

  dm_.stored.erase("SpecialPagesSummary");
  EXPECT_TRUE(model_.LoadSummary(&dm_));
  EXPECT_TRUE(model_.Elements().empty());
  EXPECT_EQ(model_.HeldValue(), Bytes(8283, 0));
  EXPECT_TRUE(model_.IsListChanged());

  Bytes larger = Fixture();
  // 9000 bytes is more than the 8283 the setting holds. The front part is still the fixture, so a
  // read that merely cut the value short would find its three elements and fail the check for an
  // empty list.
  larger.resize(9000, 0);
  dm_.stored["SpecialPagesSummary"] = larger;
  // Fills the list again. Without this step it would still be empty from the read before, and the
  // check after the next load would prove nothing.
  ASSERT_TRUE(model_.ParseSummary(&dm_, Fixture()));
  EXPECT_TRUE(model_.LoadSummary(&dm_));
  EXPECT_TRUE(model_.Elements().empty());
  EXPECT_EQ(model_.HeldValue(), Bytes(8283, 0));
}

TEST_F(SPListModelTest, RefreshNumberInSequenceAnswersAChangeSinceTheLastRead) {
  // The number is 1 before anything has been read, which is why reading "1" next counts as no
  // change.
  EXPECT_EQ(model_.NumberInSequenceSnapshot(), 1);
  dm_.current["NumberInSequence"] = "1";
  EXPECT_FALSE(model_.RefreshNumberInSequence(&dm_));
  dm_.current["NumberInSequence"] = "4";
  EXPECT_TRUE(model_.RefreshNumberInSequence(&dm_));
  // The call before has already taken over the 4, so asking again without a new value answers
  // false. A caller gets each change reported once.
  EXPECT_FALSE(model_.RefreshNumberInSequence(&dm_));
  EXPECT_EQ(model_.NumberInSequenceSnapshot(), 4);
  // Unreadable: no change, the number kept.
  dm_.current.erase("NumberInSequence");
  EXPECT_FALSE(model_.RefreshNumberInSequence(&dm_));
  EXPECT_EQ(model_.NumberInSequenceSnapshot(), 4);
  dm_.current["NumberInSequence"] = "1";
  // The failed read kept 4, so going back to 1 is a change. Had it fallen back to the initial 1,
  // this would answer false.
  EXPECT_TRUE(model_.RefreshNumberInSequence(&dm_));
}

TEST_F(SPListModelTest, ResetForgetsTheValueTheListsAndTheCodes) {
  dm_.stored["SpecialPagesSummary"] = Fixture();
  ASSERT_TRUE(model_.LoadSummary(&dm_));
  ASSERT_TRUE(model_.DeleteSelected());
  // The setters take pointers, so the codes need named variables.
  const int32_t op = kSPOperationDelete, context = kSPDialogEdit;
  model_.SetLastOperation(&op);
  model_.SetDialogContext(&context);
  model_.Reset();
  EXPECT_FALSE(model_.HoldsValue());
  EXPECT_TRUE(model_.HeldValue().empty());
  EXPECT_TRUE(model_.Elements().empty());
  EXPECT_TRUE(model_.UndoSnapshot().empty());
  EXPECT_EQ(model_.GetLastOperation(), 0);
  EXPECT_EQ(model_.GetDialogContext(), 0);
  EXPECT_FALSE(model_.IsListChanged());
  // Held nothing, so the same value is new again.
  EXPECT_TRUE(model_.LoadSummary(&dm_));
  EXPECT_EQ(model_.Elements().size(), 3u);
}

// ---- delete, delete all, undo

TEST_F(SPListModelTest, DeletingMovesTheSelectionOn) {
  // Example for two apart: with I1 and I3 selected, both go and I2, the element behind the first
  // deleted one, takes the selection. I4, behind the second, stays unselected.
  struct Case {
    const char* what;
    std::vector<bool> selected;  // of I1 I2 I3 I4
    const char* after;
  } cases[] = {
      {"the last: the first is selected", {false, false, false, true}, "I1* I2 I3"},
      {"two adjacent: the one after the second", {false, true, true, false}, "I1 I4*"},
      {"the first: the next", {true, false, false, false}, "I2* I3 I4"},
      {"two apart: only the one after the first", {true, false, true, false}, "I2* I4"},
      {"all: an empty list", {true, true, true, true}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetList(Elements(Insert(1), Insert(2), Insert(3), Insert(4)));
    for (size_t i = 0; i < 4; ++i)
      if (c.selected[i]) At(i).SetSelectionState(kSPSelected);
    // Taken after the selection is set, because the snapshot has to give back the stars as well as
    // the elements.
    const std::string before = List();
    model_.SetListChanged(false);
    EXPECT_TRUE(model_.DeleteSelected());
    EXPECT_EQ(List(), c.after);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(model_.IsListChanged());
  }
}

TEST_F(SPListModelTest, DeleteAllThenUndoGivesBackTheListWithItsSelection) {
  SetList(Elements(FrontCover(), Selected(Insert(3)), Exception(5, 7), BackCover()));
  // Addresses from before the delete, used twice below: once for the snapshot and once for the
  // restored list.
  const auto objects = Objects(model_.Elements());
  EXPECT_TRUE(model_.DeleteAll());
  EXPECT_TRUE(model_.Elements().empty());
  // The elements themselves, not copies, wait in the snapshot.
  EXPECT_EQ(Objects(model_.UndoSnapshot()), objects);
  SetLastOperation(kSPOperationDeleteAll);
  EXPECT_TRUE(model_.Undo(&dm_));
  EXPECT_EQ(List(), "F I3* E5-7:A4 B");
  EXPECT_EQ(Objects(model_.Elements()), objects);
  EXPECT_TRUE(model_.UndoSnapshot().empty());
  // Undo also writes the cover option to match the restored list. With both covers present the
  // front cover's option is the one written.
  EXPECT_EQ(dm_.current["CoverOptions"], "FrontOnly");
  // The Undo command records 7: a second Undo is refused.
  SetLastOperation(kSPOperationUndo);
  EXPECT_FALSE(model_.CanUndo(&dm_));
  EXPECT_FALSE(model_.Undo(&dm_));
  EXPECT_EQ(Objects(model_.Elements()), objects);
}

// Operations with nothing to act on answer false and change nothing.
TEST_F(SPListModelTest, NothingToActOnChangesNothing) {
  SetList(Elements(Insert(1), Insert(2)));
  // Gives the model a filled snapshot, so the two Undo calls below are refused because of the
  // operation code and not for want of something to restore.
  model_.SaveUndoSnapshot();
  const auto list = Objects(model_.Elements());
  const auto snapshot = Objects(model_.UndoSnapshot());
  model_.SetListChanged(false);

  EXPECT_FALSE(model_.DeleteSelected());  // no selection
  SetLastOperation(kSPOperationNone);
  EXPECT_FALSE(model_.Undo(&dm_));
  SetLastOperation(kSPOperationUndo);
  EXPECT_FALSE(model_.Undo(&dm_));
  EXPECT_FALSE(model_.RemoveFrontOnlyCover());  // no front cover
  EXPECT_EQ(Objects(model_.Elements()), list);
  EXPECT_EQ(Objects(model_.UndoSnapshot()), snapshot);
  EXPECT_FALSE(model_.IsListChanged());

  // Clears the list directly, without touching the snapshot. DeleteAll on an empty list must then
  // leave the snapshot alone, or an empty one would replace the last state that could be restored.
  model_.Elements().clear();
  EXPECT_FALSE(model_.DeleteAll());
  EXPECT_EQ(Objects(model_.UndoSnapshot()), snapshot);
  EXPECT_FALSE(model_.IsListChanged());
}

// After Add Inserts the restored element selected is the one before the
// first insert added.
TEST_F(SPListModelTest, UndoAfterAddingSelectsWhereTheAdditionsBegan) {
  SetList(Elements(FrontCover(), Insert(2), Exception(5, 6), BackCover()));
  At(1).SetSelectionState(kSPSelected);
  // AddInsertAfterPage passes F, I2 and E5-6, since neither page 2 nor first page 5 is larger than
  // 6, and stops at the back cover. I6 goes in there and I7 behind it, so the element before the
  // first addition is the exception.
  dm_.current["InsertPages"] = "6-7";
  ASSERT_EQ(model_.AddInserts(&dm_), kSPPlaced);
  ASSERT_EQ(List(), "F I2* E5-6:A4 I6 I7 B");
  SetLastOperation(kSPOperationAddInserts);
  EXPECT_TRUE(model_.Undo(&dm_));
  EXPECT_EQ(List(), "F I2 E5-6:A4* B");

  // Added in front of everything: the first element is selected.
  SetList(Elements(Insert(3), Insert(4)));
  // Page 1 comes before I3, so the new insert lands at the head with no element in front of it to
  // select.
  dm_.current["InsertPages"] = "1";
  ASSERT_EQ(model_.AddInserts(&dm_), kSPPlaced);
  SetLastOperation(kSPOperationAddInserts);
  EXPECT_TRUE(model_.Undo(&dm_));
  EXPECT_EQ(List(), "I3* I4");

  // A replaced front cover: the old one, and with it the back cover.
  SetList(Elements(FrontCover("Both"), Insert(3), Selected(BackCover("Both"))));
  dm_.current["CoverOptions"] = "Both";
  // SetBothCovers returns early, without a snapshot, when both new covers equal those in the list.
  // The other paper size makes the front one differ, so both covers are replaced and there is
  // something to undo.
  dm_.current["SPPaperSize"] = "A3";  // another front cover
  ASSERT_EQ(model_.AddCovers(&dm_), kSPPlaced);
  ASSERT_EQ(DescribeSPList(model_.UndoSnapshot()), "F I3 B*");
  SetLastOperation(kSPOperationAddCovers);
  EXPECT_TRUE(model_.Undo(&dm_));
  EXPECT_EQ(List(), "F* I3 B*");

  // Other operations: the restored elements keep the selection they had.
  SetList(Elements(Insert(1), Selected(Insert(2)), Insert(3)));
  ASSERT_TRUE(model_.DeleteSelected());
  SetLastOperation(kSPOperationDelete);
  EXPECT_TRUE(model_.Undo(&dm_));
  EXPECT_EQ(List(), "I1 I2* I3");
}

// ---- covers

TEST_F(SPListModelTest, SyncCoverOptionsWritesTheCoversOfTheList) {
  // The lists hold unique_ptrs, so the cases are not const and each list is moved out by the one
  // pass that uses it.
  struct Case {
    const char* what;
    std::vector<std::unique_ptr<CSPElement>> list;
    const char* written;
  };
  Case cases[] = {
      {"a Before insert and a back cover", Elements(Insert(0), BackCover("BackOnly")), "BackOnly"},
      {"both covers: the front one's", Elements(FrontCover("BothDifferent"), BackCover("Both")), "BothDifferent"},
      {"no cover", Elements(Insert(3)), "None"},
      {"a back cover not at the end", Elements(BackCover(), Insert(3)), "None"},
      {"nothing", {}, "None"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetList(std::move(c.list));
    // No case expects "?", so a sync that writes nothing fails even where the answer is "None".
    dm_.current["CoverOptions"] = "?";
    model_.SyncCoverOptions(&dm_);
    EXPECT_EQ(dm_.current["CoverOptions"], c.written);
  }
}

TEST_F(SPListModelTest, LinkCoverSelectionSelectsBothCoversTogether) {
  struct Case {
    const char* what;
    std::vector<std::unique_ptr<CSPElement>> list;
    const char* linked;
  };
  Case cases[] = {
      {"front selected", Elements(Selected(FrontCover()), Insert(3), BackCover()), "F* I3 B*"},
      {"back selected", Elements(FrontCover(), Insert(3), Selected(BackCover())), "F* I3 B*"},
      {"a lone back cover", Elements(Insert(3), Selected(BackCover())), "I3 B*"},
      {"a lone front cover", Elements(Selected(FrontCover()), Insert(3)), "F* I3"},
      {"neither", Elements(FrontCover(), Selected(Insert(3)), BackCover()), "F I3* B"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetList(std::move(c.list));
    model_.LinkCoverSelection();
    EXPECT_EQ(List(), c.linked);
  }
}

TEST_F(SPListModelTest, RemoveFrontOnlyCoverTakesOnlyAFrontOnlyCover) {
  SetList(Elements(FrontCover("FrontOnly"), Insert(3)));
  model_.SetListChanged(false);
  // The removal sets the list-changed flag but saves no undo snapshot, so it cannot be taken back
  // by Undo.
  EXPECT_TRUE(model_.RemoveFrontOnlyCover());
  EXPECT_EQ(List(), "I3");
  EXPECT_TRUE(model_.IsListChanged());
  // A front cover set as "Both" belongs with the back cover, so its option, not its mere presence,
  // decides that it stays.
  SetList(Elements(FrontCover("Both"), BackCover("Both")));
  EXPECT_FALSE(model_.RemoveFrontOnlyCover());
  EXPECT_EQ(List(), "F B");
}

// ---- the buttons' tests

TEST_F(SPListModelTest, InsertsMoveOnlyAmongInsertsAtTheirPage) {
  struct Case {
    const char* what;
    std::vector<std::unique_ptr<CSPElement>> list;
    bool up, down;
  };
  Case cases[] = {
      {"a cover before, a cover after", Elements(FrontCover(), Selected(Insert(4)), BackCover()), false, false},
      {"an exception before and after", Elements(Exception(3, 4), Selected(Insert(4)), Exception(5, 5)), false,
       false},
      {"inserts at other pages", Elements(Insert(3), Selected(Insert(4)), Insert(5)), false, false},
      {"inserts at the same page", Elements(Insert(4), Selected(Insert(4)), Insert(4)), true, true},
      {"Before inserts", Elements(Insert(0), Selected(Insert(0)), Insert(0)), true, true},
      {"the first and the last selected", Elements(Selected(Insert(4)), Insert(4), Selected(Insert(4))), false,
       false},
      {"a span over one at another page", Elements(Insert(4), Selected(Insert(4)), Insert(5), Selected(Insert(4)),
                                                   Insert(4)),
       false, false},
      {"a span over one at the same page", Elements(Insert(4), Selected(Insert(4)), Insert(4), Selected(Insert(4)),
                                                    Insert(4)),
       true, true},
      {"nothing selected", Elements(Insert(4), Insert(4)), false, false},
  };
  // The neighbour just outside the selected span must be an insert at the same page, and so must
  // everything inside it. In I4 I4* I5 I4* I4 both neighbours fit, but the I5 in between blocks
  // both directions.
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetList(std::move(c.list));
    EXPECT_EQ(model_.CanMoveUp(&dm_), c.up);
    EXPECT_EQ(model_.CanMoveDown(&dm_), c.down);
  }
  // The neighbour on one side only.
  SetList(Elements(Insert(3), Selected(Insert(4)), Insert(4)));
  EXPECT_FALSE(model_.CanMoveUp(&dm_));
  EXPECT_TRUE(model_.CanMoveDown(&dm_));
}

TEST_F(SPListModelTest, MovesShiftTheSelectedOnePlace) {
  // Inserts at one page told apart by their quantity.
  auto quantities = [this] {
    // One digit per element, so the quantities have to stay below 10 for the text to be read as an
    // order.
    std::string q;
    for (const auto& e : model_.Elements()) q += std::to_string(e->GetInsertQuantity());
    return q;
  };
  SetList(Elements(Insert(4, 1), Selected(Insert(4, 2)), Selected(Insert(4, 3)), Insert(4, 4)));
  model_.SetListChanged(false);
  // The selected 2 and 3 move as a block past the 1, so 1234 becomes 2314. Two moves down then
  // give 1234 and 1423.
  EXPECT_TRUE(model_.MoveUp());
  EXPECT_EQ(quantities(), "2314");
  EXPECT_EQ(DescribeSPList(model_.UndoSnapshot()), "I4 I4* I4* I4");
  EXPECT_TRUE(model_.IsListChanged());
  EXPECT_TRUE(model_.MoveDown());
  EXPECT_EQ(quantities(), "1234");
  EXPECT_TRUE(model_.MoveDown());
  EXPECT_EQ(quantities(), "1423");
  SetLastOperation(kSPOperationMove);
  EXPECT_TRUE(model_.Undo(&dm_));
  EXPECT_EQ(quantities(), "1234");
  EXPECT_EQ(List(), "I4 I4* I4* I4");
  // At the end already: they stay.
  SetList(Elements(Insert(4, 1), Selected(Insert(4, 2)), Selected(Insert(4, 3))));
  // The answer is true although nothing could move. The result therefore does not tell whether the
  // order changed; CanMoveDown is the test for that.
  EXPECT_TRUE(model_.MoveDown());
  EXPECT_EQ(quantities(), "123");
  // The first element cannot go up and stays, while the selected 3 still passes the 2, which gives
  // 132.
  SetList(Elements(Selected(Insert(4, 1)), Insert(4, 2), Selected(Insert(4, 3))));
  EXPECT_TRUE(model_.MoveUp());
  EXPECT_EQ(quantities(), "132");
}

TEST_F(SPListModelTest, AddingIsOfferedBelowTheLimits) {
  // The limit is 250 inserts: one more is offered at 249 and none at 250.
  for (int i = 1; i <= 249; ++i) model_.Elements().push_back(Insert(i));
  EXPECT_TRUE(model_.CanAddInserts());
  model_.Elements().push_back(Insert(250));
  EXPECT_FALSE(model_.CanAddInserts());
  EXPECT_TRUE(model_.CanAddExceptions());
  // Pushed straight into the list. AddExceptions would join these neighbouring pages of the same
  // paper into a single range, and the count would never come near the limit. The 250 inserts
  // already there do not count towards it.
  for (int i = 1; i <= 249; ++i) model_.Elements().push_back(Exception(1000 + i, 1000 + i));
  EXPECT_TRUE(model_.CanAddExceptions());
  model_.Elements().push_back(Exception(2000, 2000));
  EXPECT_FALSE(model_.CanAddExceptions());
  model_.Elements().clear();
  EXPECT_TRUE(model_.CanAddInserts());
  EXPECT_FALSE(model_.CanDeleteAll());
}

TEST_F(SPListModelTest, SelectionKindAndCount) {
  struct Case {
    const char* what;
    std::vector<std::unique_ptr<CSPElement>> list;
    // Kind 5 stands for a mixed selection and for none at all, so only the count tells the two
    // apart. Covers selected together count as one kind, that of the front cover.
    int32_t kind, count;
    bool canEdit;
  };
  Case cases[] = {
      {"front and back cover", Elements(Selected(FrontCover()), Insert(3), Selected(BackCover())), 1, 2, true},
      {"the back cover", Elements(FrontCover(), Selected(BackCover())), 2, 1, true},
      {"an insert and an exception", Elements(Selected(Insert(3)), Selected(Exception(5, 5))), 5, 2, false},
      {"two exceptions", Elements(Selected(Exception(1, 1)), Insert(3), Selected(Exception(5, 5))), 4, 2, true},
      {"a cover and an insert", Elements(Selected(FrontCover()), Selected(Insert(3))), 5, 2, false},
      {"nothing", Elements(Insert(3)), 5, 0, false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetList(std::move(c.list));
    // A value no selection can give, so the check on the count also shows that the call sets it
    // when nothing is selected.
    int32_t count = -1;
    EXPECT_EQ(model_.GetSelectionKind(count), c.kind);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(model_.CanEdit(), c.canEdit);
    EXPECT_EQ(model_.CanDelete(), c.count > 0);
    EXPECT_EQ(model_.HasNoSelection(), c.count == 0);
  }
}

TEST_F(SPListModelTest, EditingSeveralNeedsTheEditContextAndSeveralOfOneKind) {
  const int32_t edit = kSPDialogEdit, add = kSPDialogAddInserts;
  SetList(Elements(Selected(Insert(3)), Selected(Insert(4))));
  EXPECT_FALSE(model_.IsEditingSeveral());
  model_.SetDialogContext(&edit);
  EXPECT_TRUE(model_.IsEditingSeveral());
  At(1).SetSelectionState(kSPNotSelected);
  EXPECT_FALSE(model_.IsEditingSeveral());
  // Two covers are selected and the edit context is still set, yet this is not editing several: a
  // pair of covers is edited as one.
  SetList(Elements(Selected(FrontCover()), Selected(BackCover())));
  EXPECT_FALSE(model_.IsEditingSeveral());
  model_.SetDialogContext(&add);
  EXPECT_EQ(model_.GetDialogContext(), kSPDialogAddInserts);
}

TEST_F(SPListModelTest, ExceptionPagesText) {
  EXPECT_EQ(model_.GetExceptionPagesText(Exception(5, 5).get()), "5");
  EXPECT_EQ(model_.GetExceptionPagesText(Exception(5, 7).get()), "5-7");
  EXPECT_EQ(model_.GetExceptionPagesText(Insert(5).get()), "");
  EXPECT_EQ(model_.GetExceptionPagesText(nullptr), "");
}

// EditInserts relies on this answer for a single insert: true takes it out and adds it anew at the
// dialog's pages, false changes its settings where it stands. "3, 4" starts at page 3 but is two
// ranges, so it counts as changed.
TEST_F(SPListModelTest, AnInsertsPageChangesUnlessOneRangeStartsThere) {
  const auto insert = Insert(3);
  struct Case {
    const char* pages;
    bool changed;
  } cases[] = {{"3", false}, {"3-5", false}, {" 3 ", false}, {"3, 4", true}, {"4", true},
               {"-3", true},  {"", true},     {"2-3", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pages);
    dm_.current["InsertPages"] = c.pages;
    EXPECT_EQ(model_.IsInsertPageChanged(&dm_, insert.get()), c.changed);
  }
  dm_.current.erase("InsertPages");
  EXPECT_TRUE(model_.IsInsertPageChanged(&dm_, insert.get()));
}

// Undo is not offered when it would bring back an element whose dialog
// the constraints disable now, or that uses an option they disable.
TEST_F(SPListModelTest, UndoIsBlockedByWhatTheConstraintsDisable) {
  // Only the insert gets deleted, but the snapshot holds the exception too. Undo restores the
  // whole snapshot, so the exception can block it just as well.
  SetList(Elements(Selected(Insert(3, 1, "A3")), Exception(5, 5, "A4")));
  ASSERT_TRUE(model_.DeleteSelected());
  SetLastOperation(kSPOperationDelete);
  EXPECT_TRUE(model_.CanUndo(&dm_));

  dm_.featureStates["OpenAddInserts"] = 8;
  EXPECT_TRUE(model_.IsUndoBlocked(&dm_));
  EXPECT_FALSE(model_.CanUndo(&dm_));
  dm_.featureStates["OpenAddInserts"] = 9;  // hidden is not disabled
  EXPECT_FALSE(model_.IsUndoBlocked(&dm_));
  dm_.featureStates["OpenAddCovers"] = 8;  // the snapshot holds no cover
  EXPECT_FALSE(model_.IsUndoBlocked(&dm_));
  dm_.featureStates["OpenAddExceptions"] = 8;
  EXPECT_TRUE(model_.IsUndoBlocked(&dm_));
  // Lifts the feature states, so that from here on only the paper constraints can block the undo.
  dm_.featureStates.clear();

  // The model is never handed this object but finds it by itself, so it has to stay alive for all
  // the checks below.
  testing::FakeSPConstraintMgr constraints;
  constraints.disabled = {"A4"};  // the exception's paper
  EXPECT_TRUE(model_.IsUndoBlocked(&dm_));
  EXPECT_EQ(constraints.askedWith, &dm_);
  constraints.disabled = {"Letter"};
  EXPECT_FALSE(model_.IsUndoBlocked(&dm_));
  EXPECT_TRUE(model_.CanUndo(&dm_));
  constraints.disabled = {"A3"};  // the insert's
  EXPECT_FALSE(model_.CanUndo(&dm_));
}

// The defaults command empties the list; it reads the value first when
// the model holds none, and leaves "CoverOptions" at "None" in any case.
TEST_F(SPListModelTest, DeleteAllCommandLoadsFirstAndSyncsTheCovers) {
  dm_.stored["SpecialPagesSummary"] = Fixture();
  dm_.current["CoverOptions"] = "FrontOnly";
  EXPECT_TRUE(model_.DeleteAllCommand(&dm_));
  EXPECT_TRUE(model_.Elements().empty());
  EXPECT_EQ(Snapshot(), "F* I3 E5-7:A3");
  EXPECT_EQ(dm_.current["CoverOptions"], "None");

  // The model now holds a value, so this second call does not read the stored fixture again. It
  // finds an empty list, answers false and keeps the snapshot, but still sets the cover option.
  dm_.current["CoverOptions"] = "Both";
  EXPECT_FALSE(model_.DeleteAllCommand(&dm_));
  EXPECT_EQ(dm_.current["CoverOptions"], "None");
  EXPECT_EQ(Snapshot(), "F* I3 E5-7:A3");
}

TEST_F(SPListModelTest, DeleteSelectedCommandSyncsTheCovers) {
  // Deleting the front cover leaves the back cover as the only one, so its own option, "BackOnly",
  // is what gets written.
  SetList(Elements(Selected(FrontCover()), Insert(3), BackCover("BackOnly")));
  EXPECT_TRUE(model_.DeleteSelectedCommand(&dm_));
  EXPECT_EQ(List(), "I3* B");
  EXPECT_EQ(dm_.current["CoverOptions"], "BackOnly");
}

}  // namespace
}  // namespace sheetui
