// The placement rules of the special-pages list: covers, inserts and
// exceptions from the Add dialogs' settings, where each goes, the merge
// and cut of exception ranges, the limits and the result codes. Every case
// also checks the undo snapshot.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/specialpages/sp_list_view_display_info.h"
#include "ui/testing/fake_scripted_data_mgr.h"
#include "ui/testing/special_pages_helpers.h"

namespace sheetui {
namespace {

using testing::BackCover;
using testing::DescribeSPList;
using testing::Exception;
using testing::FrontCover;
using testing::Insert;
using testing::ScriptedDataMgr;
using testing::Selected;

using Elements = std::vector<std::unique_ptr<CSPElement>>;

// Takes the elements by value and moves them in, because a unique_ptr can't be copied out of a
// braced initializer list. With no arguments the fold does nothing, so `List()` is an empty list.
template <class... E>
Elements List(E... elements) {
  Elements list;
  (list.push_back(std::move(elements)), ...);
  return list;
}

// Plain pointers, compared by address: a call that replaced an element with an equal copy gives a
// different result here, though the list's text would read the same.
std::vector<const CSPElement*> Objects(const SPElementList& list) {
  std::vector<const CSPElement*> objects;
  for (const std::unique_ptr<CSPElement>& e : list) objects.push_back(e.get());
  return objects;
}

// Every test gets its own data manager and model. The helpers below write settings into
// `dm_.current` and call the model; what they write stays there for later calls in the same test.
class SPPlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::AddSpecialPageOptions(dm_);
    testing::SetSpecialPageSettings(dm_);
  }
  // Makes `elements` the starting state and takes ownership of them. The snapshot and the changed
  // flag are cleared last, so whatever a test finds in them afterwards comes from the operation it
  // ran, not from this setup.
  void SetList(Elements elements) {
    model_.Elements().clear();
    for (auto& e : elements) model_.Elements().push_back(std::move(e));
    model_.ClearUndoSnapshot();
    model_.SetListChanged(false);
  }
  // The list as text. As the expectations below show, F and B are the covers, I4 an insert after
  // page 4, I0 a Before insert, E3-5:A4 an exception with its paper size, and a trailing * marks a
  // selected element.
  std::string Listed() const { return DescribeSPList(model_.Elements()); }
  std::string Snapshot() const { return DescribeSPList(model_.UndoSnapshot()); }
  // Sets `feature` and runs AddCovers.
  int32_t Covers(const char* options) {
    dm_.current["CoverOptions"] = options;
    return model_.AddCovers(&dm_);
  }
  // `insertOptions` is written on every call, so a "Before" from an earlier call does not carry
  // over into one that leaves it out.
  int32_t Inserts(const char* pages, const char* insertOptions = "After") {
    dm_.current["InsertOptions"] = insertOptions;
    dm_.current["InsertPages"] = pages;
    return model_.AddInserts(&dm_);
  }
  int32_t Exceptions(const char* pages, const char* paperSize = "A4") {
    dm_.current["ExceptionPages"] = pages;
    dm_.current["SPPaperSize"] = paperSize;
    return model_.AddExceptions(&dm_);
  }
  // Walks from the start of the list, then dereferences twice: the iterator, then the unique_ptr.
  // `index` must be below the list's size, since there is no bounds check.
  CSPElement& At(size_t index) { return **std::next(model_.Elements().begin(), static_cast<long>(index)); }

  ScriptedDataMgr dm_;
  CSP_ListViewDisplayInfo model_;
};

// What a refusal must leave: the same element objects in the list and the
// snapshot, with their fields and selection.
class Unchanged {
 public:
  // Records the state when constructed, so it has to be made after the setup, including
  // SetListChanged(false), and before the call under test. It keeps a reference to the model,
  // which must outlive it.
  explicit Unchanged(const CSP_ListViewDisplayInfo& model)
      : model_(model),
        list_(Objects(model.Elements())),
        snapshot_(Objects(model.UndoSnapshot())),
        listText_(DescribeSPList(model.Elements())),
        snapshotText_(DescribeSPList(model.UndoSnapshot())),
        changed_(model.IsListChanged()) {}
  void Check() const {
    // Addresses and text complement each other: the addresses show an element that was removed,
    // replaced or reordered, the texts show one that was altered in place, as far as the
    // description prints the altered part.
    EXPECT_EQ(Objects(model_.Elements()), list_);
    EXPECT_EQ(Objects(model_.UndoSnapshot()), snapshot_);
    EXPECT_EQ(DescribeSPList(model_.Elements()), listText_);
    EXPECT_EQ(DescribeSPList(model_.UndoSnapshot()), snapshotText_);
    EXPECT_EQ(model_.IsListChanged(), changed_);
  }

 private:
  const CSP_ListViewDisplayInfo& model_;
  std::vector<const CSPElement*> list_, snapshot_;
  std::string listText_, snapshotText_;
  bool changed_;
};

// ---- covers

TEST_F(SPPlacementTest, CoversReplaceTheCoversOfTheList) {
  // The rows own their elements, and SetList moves them out. That is why the loop takes `Case&`
  // and not a const reference, and why a row can be used once.
  struct Case {
    const char* what;
    Elements list;
    const char* options;
    const char* after;
  };
  // In the first row the front cover takes the place of both I0 and leaves I3 and E5 alone: "I0 I0
  // I3 E5:A4" becomes "F I3 E5:A4". A back cover leaves Before inserts where they are, as "I0
  // E2-4:A4 B" shows.
  Case cases[] = {
      {"a front cover removes the leading Before inserts", List(Insert(0), Insert(0), Insert(3), Exception(5, 5)),
       "FrontOnly", "F I3 E5:A4"},
      {"also when the list held a back cover only", List(Insert(0), Insert(0), BackCover()), "FrontOnly", "F"},
      {"a front cover replaces both", List(FrontCover("Both"), Insert(3), BackCover("Both")), "FrontOnly", "F I3"},
      {"into an empty list", List(), "FrontOnly", "F"},
      {"a back cover goes to the end", List(Insert(0), Exception(2, 4)), "BackOnly", "I0 E2-4:A4 B"},
      {"a back cover replaces a front cover", List(FrontCover(), Insert(3)), "BackOnly", "I3 B"},
      {"both into a list with Before inserts", List(Insert(0), Insert(4)), "Both", "F I4 B"},
      {"both in place of a back cover", List(Insert(0), Insert(4), BackCover()), "BothDifferent", "F I4 B"},
      {"both in place of a front cover", List(FrontCover(), Insert(4)), "Both", "F I4 B"},
      {"None removes both", List(FrontCover("Both"), Insert(4), BackCover("Both")), "None", "I4"},
      {"None removes a lone back cover", List(BackCover()), "None", ""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetList(std::move(c.list));
    // Taken as text before the call, because the snapshot must describe the list as it stood then,
    // including any covers and Before inserts the call removes.
    const std::string before = Listed();
    EXPECT_EQ(Covers(c.options), kSPPlaced);
    EXPECT_EQ(Listed(), c.after);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(model_.IsListChanged());
  }
}

// With "BothDifferent" the back cover is made from the settings ending in "2nd" and from
// "BackCoverPrintingOptions", the front cover from the plain ones. The two must not mix: the front
// stays A4 while the back gets "SpecifySize".
TEST_F(SPPlacementTest, CoversAreMadeOfTheirOwnSettings) {
  dm_.current["SPPaperSize2nd"] = "SpecifySize";
  dm_.current["SPCustomPageWidth2nd"] = "2100";
  dm_.current["SPCustomPageLength2nd"] = "2970";
  dm_.current["SPTray8Inserter2nd"] = "On";
  dm_.current["BackCoverPrintingOptions"] = "PrintOnBack";
  dm_.current["CoverPrintingOptions"] = "Printed";
  dm_.current["Units"] = "Inches";
  ASSERT_EQ(Covers("BothDifferent"), kSPPlaced);
  const CSPElement& front = *model_.Elements().front();
  const CSPElement& back = *model_.Elements().back();
  EXPECT_EQ(front.GetKind(), kSPKindFrontCover);
  EXPECT_EQ(front.GetCoverOptions(), "BothDifferent");
  EXPECT_EQ(front.GetPaperSize(), "A4");
  EXPECT_EQ(front.GetPaperColor(), "White");
  EXPECT_EQ(front.GetPrintingOptions(), "Printed");
  EXPECT_EQ(back.GetKind(), kSPKindBackCover);
  EXPECT_EQ(back.GetCoverOptions(), "BothDifferent");
  EXPECT_EQ(back.GetPaperSize(), "SpecifySize");
  EXPECT_EQ(back.GetPaperColor(), "Blue");
  // The settings hold text; the element holds numbers, so "2100" arrives as 2100.
  EXPECT_EQ(back.GetCustomWidth(), 2100);
  EXPECT_EQ(back.GetCustomLength(), 2970);
  EXPECT_EQ(back.GetTray8Inserter(), "On");
  EXPECT_EQ(back.GetPrintingOptions(), "PrintOnBack");
  // "Units" is set here without a "2nd" form, and the back cover takes it all the same.
  EXPECT_EQ(back.GetUnits(), "Inches");
  EXPECT_EQ(front.GetSelectionState(), kSPNotSelected);
}

// Covers equal to those they would replace change nothing, not even the
// snapshot; another "CoverOptions" text changes nothing either.
TEST_F(SPPlacementTest, TheSameCoversAgainChangeNothing) {
  ASSERT_EQ(Covers("FrontOnly"), kSPPlaced);
  ASSERT_EQ(model_.Elements().size(), 1u);
  // The first call set the flag. Without this reset, Unchanged would record true and could not
  // show that the second call set it again.
  model_.SetListChanged(false);
  {
    const Unchanged unchanged(model_);
    // The result is still kSPPlaced, so the code alone does not tell a caller whether the list
    // changed; IsListChanged does.
    EXPECT_EQ(Covers("FrontOnly"), kSPPlaced);
    unchanged.Check();
  }
  SetList(List(Insert(2)));
  ASSERT_EQ(Covers("BackOnly"), kSPPlaced);
  model_.SetListChanged(false);
  {
    const Unchanged unchanged(model_);
    EXPECT_EQ(Covers("BackOnly"), kSPPlaced);
    // An option the model does not know is no error: it returns kSPPlaced and leaves the back
    // cover in place, where "None" would have removed it.
    EXPECT_EQ(Covers("Sideways"), kSPPlaced);
    unchanged.Check();
  }
  SetList(List(Insert(2)));
  ASSERT_EQ(Covers("Both"), kSPPlaced);
  model_.SetListChanged(false);
  {
    const Unchanged unchanged(model_);
    EXPECT_EQ(Covers("Both"), kSPPlaced);
    unchanged.Check();
  }
  // None with no cover.
  SetList(List(Insert(2)));
  // SetList has just emptied the snapshot, so this also checks that removing covers that aren't
  // there does not take one.
  const Unchanged unchanged(model_);
  EXPECT_EQ(Covers("None"), kSPPlaced);
  unchanged.Check();
  // A different paper is a new cover.
  SetList(List(Insert(2)));
  ASSERT_EQ(Covers("FrontOnly"), kSPPlaced);
  // One differing field is enough to make the cover a new one. The snapshot then reads "F I2": it
  // holds the earlier front cover, not the coverless list from before both calls.
  dm_.current["SPPaperType"] = "Tab2";
  EXPECT_EQ(Covers("FrontOnly"), kSPPlaced);
  EXPECT_EQ(model_.Elements().front()->GetPaperType(), "Tab2");
  EXPECT_EQ(Snapshot(), "F I2");
}

// ---- inserts

TEST_F(SPPlacementTest, BeforeInsertsOpenTheListUnlessAFrontCoverDoes) {
  struct Case {
    const char* what;
    Elements list;
    const char* after;
  };
  // A Before insert counts as page 0 and goes ahead of exceptions, later inserts and a back cover.
  // Behind a front cover none is added, so the last row ends as it began, "F I3".
  Case cases[] = {
      {"an empty list", List(), "I0"},
      {"behind the Before inserts", List(Insert(0), Insert(3)), "I0 I0 I3"},
      {"in front of an exception", List(Exception(1, 2), Insert(3)), "I0 E1-2:A4 I3"},
      {"in front of a back cover", List(BackCover()), "I0 B"},
      {"not behind a front cover", List(FrontCover(), Insert(3)), "F I3"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetList(std::move(c.list));
    const std::string before = Listed();
    EXPECT_EQ(Inserts("5-9", "Before"), kSPPlaced);  // the pages play no part
    EXPECT_EQ(Listed(), c.after);
    // This holds for the front cover row too: although no insert is added, the call takes a
    // snapshot and sets the changed flag, unlike covers that equal the present ones.
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(model_.IsListChanged());
  }
  SetList(List());
  ASSERT_EQ(Inserts("", "Before"), kSPPlaced);
  EXPECT_EQ(model_.Elements().front()->GetInsertOptions(), "Before");
  EXPECT_EQ(model_.Elements().front()->GetInsertPage(), 0);
}

TEST_F(SPPlacementTest, InsertsGoAfterTheirPages) {
  dm_.current["InsertQuantity"] = "3";
  dm_.current["SPPaperColor"] = "Blue";
  dm_.current["Units"] = "Point";
  // Page 1 goes ahead of I2. Page 4 goes behind E3-5, because an exception is ordered by its first
  // page, 3. Page 9 goes behind I6 but ahead of the back cover, which stays last.
  SetList(List(FrontCover(), Insert(2), Exception(3, 5), Insert(6), BackCover()));
  EXPECT_EQ(Inserts("4, 9, 1"), kSPPlaced);
  EXPECT_EQ(Listed(), "F I1 I2 E3-5:A4 I4 I6 I9 B");
  // Three inserts from one call give one snapshot, so a single undo can take all of them back.
  EXPECT_EQ(Snapshot(), "F I2 E3-5:A4 I6 B");
  // The insert for page 1, which came last in the page text: the pages are sorted into the list,
  // and the settings are shared by the inserts of a call.
  const CSPElement& added = At(1);
  EXPECT_EQ(added.GetInsertOptions(), "After");
  EXPECT_EQ(added.GetInsertQuantity(), 3);
  EXPECT_EQ(added.GetPaperColor(), "Blue");
  EXPECT_EQ(added.GetUnits(), "Point");
}

// A range from page 0 gives After inserts from page 1 and one Before
// insert, three against the limit for 0 to 2.
TEST_F(SPPlacementTest, PageZeroOfARangeIsABeforeInsert) {
  EXPECT_EQ(Inserts("0-2"), kSPPlaced);
  EXPECT_EQ(Listed(), "I0 I1 I2");
  EXPECT_EQ(At(0).GetInsertOptions(), "Before");
  EXPECT_EQ(Snapshot(), "");

  Elements full;
  // Pages 101 to 347, clear of the new ones. 247 present and 3 new make exactly 250, which is
  // still accepted; the block below starts with 248, and 251 is refused.
  for (int i = 1; i <= 247; ++i) full.push_back(Insert(100 + i));
  SetList(std::move(full));
  EXPECT_EQ(Inserts("0-2"), kSPPlaced);
  EXPECT_EQ(model_.Elements().size(), 250u);

  Elements fuller;
  for (int i = 1; i <= 248; ++i) fuller.push_back(Insert(100 + i));
  SetList(std::move(fuller));
  const Unchanged unchanged(model_);
  EXPECT_EQ(Inserts("0-2"), kSPPageLimit);
  unchanged.Check();
}

// The limit is 250 inserts, and the pages must be counted before any element is made or the
// snapshot is touched. `max` is the largest page, which closes an open range.
TEST_F(SPPlacementTest, TooManyInsertsAreRefusedWithNothingChanged) {
  struct Case {
    const char* pages;
    const char* max;
  } cases[] = {
      {"5-", "999"},                          // 995 pages
      {"-251", "999"},                        // from page 1
      {"1-100, 101-200, 201-251", "999"},     // the sum
      {"0-2147483647", "2147483647"},         // a count beyond 32 bits
      {"1-2000000000, 1-2000000000", "2147483647"},  // a sum beyond 32 bits
      {"3", "-1"},                            // a largest page below 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pages);
    SetList(List(Insert(0), Exception(4, 4)));
    // Leaves "I0 E4:A4" as the snapshot, so a refusal that cleared or replaced it would show. An
    // empty snapshot could not reveal a clearing.
    ASSERT_EQ(Inserts("1"), kSPPlaced);  // a snapshot to keep
    model_.SetListChanged(false);
    dm_.featureAttributes[{"InsertPages", "*MaxValue:"}] = {c.max};
    const Unchanged unchanged(model_);
    EXPECT_EQ(Inserts(c.pages), kSPPageLimit);
    unchanged.Check();
    // Put back for the next row, whose first insert at page 1 needs a largest page that admits it.
    dm_.featureAttributes[{"InsertPages", "*MaxValue:"}] = {"999"};
  }
  // A Before insert over the limit too.
  Elements full;
  // 250 inserts fill the limit, so a single Before insert would be the 251st. The limit counts
  // Before and After inserts together.
  for (int i = 1; i <= 250; ++i) full.push_back(Insert(i));
  SetList(std::move(full));
  const Unchanged unchanged(model_);
  EXPECT_EQ(Inserts("", "Before"), kSPPageLimit);
  unchanged.Check();
}

// A range whose end lies before its start names no page; an open end
// reaches the largest page, which without "*MaxValue:" is the largest
// 32-bit page.
TEST_F(SPPlacementTest, PageRangesAreCountedAsThePagesTheyName) {
  // "10-1" adds nothing to the count, neither as ten pages nor as a negative number, so 249
  // inserts result and the limit of 250 is kept.
  EXPECT_EQ(Inserts("10-1, 1-249"), kSPPlaced);
  EXPECT_EQ(model_.Elements().size(), 249u);

  SetList(List());
  // The open end stops at the largest page, so "10-" gives 10, 11 and 12.
  dm_.featureAttributes[{"InsertPages", "*MaxValue:"}] = {"12"};
  EXPECT_EQ(Inserts("10-"), kSPPlaced);
  EXPECT_EQ(Listed(), "I10 I11 I12");

  SetList(List());
  // With no largest page given, page 40000 is accepted. The open range "9-" then reaches so far
  // that the count goes over the limit and is refused.
  dm_.featureAttributes.erase({"InsertPages", "*MaxValue:"});
  EXPECT_EQ(Inserts("7, 40000"), kSPPlaced);
  EXPECT_EQ(Listed(), "I7 I40000");
  EXPECT_EQ(Inserts("9-"), kSPPageLimit);
}

// Inserts at one page stand in the order added; an exception from that
// page stands in front of them, one from the next page behind them.
TEST_F(SPPlacementTest, InsertsAndExceptionsAtOnePage) {
  // The text shows no quantity, so quantities 1 and 2 tell the two inserts at page 4 apart and
  // prove their order further down.
  dm_.current["InsertQuantity"] = "1";
  ASSERT_EQ(Inserts("4"), kSPPlaced);
  dm_.current["InsertQuantity"] = "2";
  ASSERT_EQ(Inserts("4"), kSPPlaced);
  ASSERT_EQ(Exceptions("5", "A3"), kSPPlaced);
  ASSERT_EQ(Exceptions("4", "A4"), kSPPlaced);
  EXPECT_EQ(Listed(), "E4:A4 I4 I4 E5:A3");
  // The snapshot goes back one operation, not to the start of the test: just E4 is missing from
  // it.
  EXPECT_EQ(Snapshot(), "I4 I4 E5:A3");
  EXPECT_EQ(At(1).GetInsertQuantity(), 1);
  EXPECT_EQ(At(2).GetInsertQuantity(), 2);

  // The same the other way round.
  SetList(List());
  // The order of the calls decides nothing between an insert and an exception; both sequences end
  // in "E4:A4 I4 I4 E5:A3". It matters between inserts at the same page, where the later one goes
  // behind.
  ASSERT_EQ(Exceptions("4", "A4"), kSPPlaced);
  ASSERT_EQ(Exceptions("5", "A3"), kSPPlaced);
  dm_.current["InsertQuantity"] = "1";
  ASSERT_EQ(Inserts("4"), kSPPlaced);
  dm_.current["InsertQuantity"] = "2";
  ASSERT_EQ(Inserts("4"), kSPPlaced);
  EXPECT_EQ(Listed(), "E4:A4 I4 I4 E5:A3");
  EXPECT_EQ(At(2).GetInsertQuantity(), 2);
}

// ---- exceptions

TEST_F(SPPlacementTest, ExceptionsJoinAndCut) {
  struct Case {
    const char* what;
    Elements list;
    const char* pages;
    const char* paper;
    const char* after;
  };
  // Ranges touch when one ends a page before the other starts: 3-5 and 6-9 become 3-9, while 1-4
  // and 6-9 leave page 5 free and stay two. With other settings the new range wins and the old one
  // keeps what is left: 4-6 in A3 cuts 1-10 into 1-3 and 7-10. An old range that is fully covered
  // disappears.
  Case cases[] = {
      {"touching, same settings: one", List(Exception(6, 9)), "3-5", "A4", "E3-9:A4"},
      {"overlapping, same settings: one", List(Exception(6, 9)), "8-12", "A4", "E6-12:A4"},
      {"inside, same settings", List(Exception(1, 10)), "4-6", "A4", "E1-10:A4"},
      {"apart, same settings: two", List(Exception(6, 9)), "1-4", "A4", "E1-4:A4 E6-9:A4"},
      {"touching, other settings: two", List(Exception(6, 9)), "3-5", "A3", "E3-5:A3 E6-9:A4"},
      {"inside, other settings: split", List(Exception(1, 10)), "4-6", "A3", "E1-3:A4 E4-6:A3 E7-10:A4"},
      {"over the start", List(Exception(1, 10)), "1-3", "A3", "E1-3:A3 E4-10:A4"},
      {"over the end", List(Exception(1, 10)), "8-12", "A3", "E1-7:A4 E8-12:A3"},
      {"over the whole", List(Exception(3, 5)), "1-10", "A3", "E1-10:A3"},
      {"two new ranges through one", List(Exception(1, 10)), "2, 5-6", "A3", "E1:A4 E2:A3 E3-4:A4 E5-6:A3 E7-10:A4"},
      {"new ranges join each other", List(), "5-6, 1-2, 3-4", "A4", "E1-6:A4"},
      {"new ranges apart", List(), "5-6, 1-2, 3", "A4", "E1-3:A4 E5-6:A4"},
      {"an open end", List(Exception(3, 5, "A3")), "7-", "A4", "E3-5:A3 E7-999:A4"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetList(std::move(c.list));
    const std::string before = Listed();
    EXPECT_EQ(Exceptions(c.pages, c.paper), kSPPlaced);
    EXPECT_EQ(Listed(), c.after);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(model_.IsListChanged());
  }
}

// A group of other than exceptions of one settings text is not joined.
TEST_F(SPPlacementTest, OnlyExceptionsOfOneSettingsTextAreJoined) {
  // The ranges 1-4 and 5-6 touch, but their paper differs. The merge refuses the group and leaves
  // it as it was, even its unsorted order.
  SPElementList group;
  group.push_back(Exception(5, 6));
  group.push_back(Exception(1, 4, "A3"));
  EXPECT_EQ(CSP_ListViewDisplayInfo::MergeExceptionRanges(&dm_, group), kSPMixedGroup);
  EXPECT_EQ(DescribeSPList(group), "E5-6:A4 E1-4:A3");
  group.back() = Insert(3);
  EXPECT_EQ(CSP_ListViewDisplayInfo::MergeExceptionRanges(&dm_, group), kSPMixedGroup);
  // Now the group has one settings text. The merge sorts 5-6, 1-4, 3 and 8-9 by first page; 3 lies
  // within 1-4, 5-6 touches it, and 8-9 stays apart because page 7 is missing.
  group.back() = Exception(1, 4);
  group.push_back(Exception(3, 3));
  group.push_back(Exception(8, 9));
  EXPECT_EQ(CSP_ListViewDisplayInfo::MergeExceptionRanges(&dm_, group), kSPPlaced);
  EXPECT_EQ(DescribeSPList(group), "E1-6:A4 E8-9:A4");

  // The rest's pieces go into the group by first page; the rest ends empty.
  SPElementList rest;
  // The group covers 1-6 and 8-9, so of 2-12 the pages 7 and 10-12 are left. One element becomes
  // two, and both pieces keep its selection mark.
  rest.push_back(Selected(Exception(2, 12, "A3")));
  CSP_ListViewDisplayInfo::CutExceptionRanges(rest, group);
  EXPECT_TRUE(rest.empty());
  EXPECT_EQ(DescribeSPList(group), "E1-6:A4 E7:A3* E8-9:A4 E10-12:A3*");
}

// Exceptions are told apart by their settings text: a different duplex
// option is another exception, equal texts join.
TEST_F(SPPlacementTest, ExceptionsOfOtherDuplexSettingsDoNotJoin) {
  SetList(List(Exception(1, 3, "A4", "Simplex")));
  // The text prints the paper size but not the duplex option, so two neighbours that look alike as
  // ":A4" can still be different exceptions.
  dm_.current["ExceptionDuplex"] = "None";
  ASSERT_EQ(Exceptions("4-5"), kSPPlaced);
  EXPECT_EQ(Listed(), "E1-3:A4 E4-5:A4");
  dm_.current["ExceptionDuplex"] = "Simplex";
  ASSERT_EQ(Exceptions("6"), kSPPlaced);
  EXPECT_EQ(Listed(), "E1-3:A4 E4-5:A4 E6:A4");
  ASSERT_EQ(Exceptions("5"), kSPPlaced);  // cuts the None one, joins neither
  // Page 5 is taken from the "None" exception 4-5, which shrinks to page 4, and joins the
  // "Simplex" exception at page 6. E1-3 has the same settings but stays apart, since page 4 lies
  // between.
  EXPECT_EQ(Listed(), "E1-3:A4 E4:A4 E5-6:A4");
  EXPECT_EQ(At(2).GetExceptionDuplex(), "Simplex");
}

TEST_F(SPPlacementTest, ExceptionsArePlacedByTheirFirstPage) {
  // Page 1 goes ahead of I2, 3-6 ahead of both I6 because its first page counts and not its last,
  // and 8-9 behind them but ahead of the back cover.
  SetList(List(FrontCover(), Insert(2), Insert(6), Insert(6), BackCover()));
  ASSERT_EQ(Exceptions("8-9, 1, 3-6"), kSPPlaced);
  EXPECT_EQ(Listed(), "F E1:A4 I2 E3-6:A4 I6 I6 E8-9:A4 B");

  // Before inserts count as page 0 and so stay ahead of an exception.
  SetList(List(Insert(0), Insert(0)));
  ASSERT_EQ(Exceptions("2"), kSPPlaced);
  EXPECT_EQ(Listed(), "I0 I0 E2:A4");
}

TEST_F(SPPlacementTest, The251stExceptionIsRefused) {
  Elements full;
  // Even pages from 2 to 500: a free page between neighbours keeps equal settings from joining, so
  // there really are 250 exceptions.
  for (int i = 1; i <= 250; ++i) full.push_back(Exception(2 * i, 2 * i));
  SetList(std::move(full));
  // Accepted although the list holds 250 elements already: inserts and exceptions have separate
  // limits.
  ASSERT_EQ(Inserts("1"), kSPPlaced);  // a snapshot to keep
  model_.SetListChanged(false);
  const Unchanged unchanged(model_);
  EXPECT_EQ(Exceptions("1000"), kSPTooManyExceptions);
  unchanged.Check();
  // Joined to a neighbour it makes no 251st.
  EXPECT_EQ(Exceptions("501"), kSPPlaced);
  // Page 501 touches the exception at 500 and extends it, so the limit is checked against the
  // number after joining.
  EXPECT_EQ(model_.Elements().size(), 251u);  // the insert and 250 exceptions
}

TEST_F(SPPlacementTest, ALargestPageBelowZeroRefusesExceptions) {
  SetList(List(Exception(1, 3)));
  // No page can lie within such a maximum, so the call is refused with the page code before the
  // list is touched.
  dm_.featureAttributes[{"ExceptionPages", "*MaxValue:"}] = {"-5"};
  const Unchanged unchanged(model_);
  EXPECT_EQ(Exceptions("5"), kSPPageLimit);
  unchanged.Check();
}

// ---- edits

TEST_F(SPPlacementTest, EditingOneInsertToAnotherPageMovesIt) {
  SetList(List(Insert(2), Selected(Insert(5)), Exception(7, 7)));
  // The page differs from the selected insert's 5, so the edit is a move: the insert is taken out
  // and a new one goes behind E7. The new one is not selected, as "I8" has no mark.
  dm_.current["InsertPages"] = "8";
  EXPECT_EQ(model_.EditInserts(&dm_), kSPPlaced);
  EXPECT_EQ(Listed(), "I2 E7:A4 I8");
  EXPECT_EQ(Snapshot(), "I2 I5* E7:A4");
  const int32_t edit = kSPOperationEdit;
  // The test names the last operation itself, by pointer, before it calls Undo. The restored list
  // also has its selection mark back.
  model_.SetLastOperation(&edit);
  EXPECT_TRUE(model_.Undo(&dm_));
  EXPECT_EQ(Listed(), "I2 I5* E7:A4");
}

// A refused move leaves the very insert where it stood.
TEST_F(SPPlacementTest, ARefusedInsertEditChangesNothing) {
  SetList(List(Insert(2), Selected(Insert(5)), Exception(7, 7)));
  ASSERT_EQ(Exceptions("9"), kSPPlaced);  // a snapshot to keep
  model_.SetListChanged(false);
  // The first page, 3, is not the insert's 5, so this counts as a move, and the open range names
  // more pages than the limit allows. The count must come before the old insert is removed.
  dm_.current["InsertPages"] = "3-";
  const Unchanged unchanged(model_);
  EXPECT_EQ(model_.EditInserts(&dm_), kSPPageLimit);
  unchanged.Check();
}

// Several inserts, or one whose page stays, take the paper where its
// no-change setting is "Off", and always the quantity, tray and size.
TEST_F(SPPlacementTest, EditingInsertsInPlace) {
  // The unselected insert between the two shows that an edit touches selected elements and not
  // everything from the first to the last.
  SetList(List(Selected(Insert(3, 1, "A3")), Insert(4, 1, "A3"), Selected(Insert(5, 1, "A3"))));
  dm_.current["SPPaperSize"] = "A4";
  dm_.current["SPPaperColor"] = "Blue";
  dm_.current["SPPaperColorNoChange"] = "On";
  dm_.current["InsertQuantity"] = "4";
  dm_.current["SPTray8Inserter"] = "On";
  dm_.current["SPCustomPageWidth"] = "1000";
  dm_.current["Units"] = "Inches";
  dm_.current["InsertPages"] = "9";  // several: the pages stay
  EXPECT_EQ(model_.EditInserts(&dm_), kSPPlaced);
  EXPECT_EQ(Snapshot(), "I3* I4 I5*");
  for (size_t i : {0u, 2u}) {
    const CSPElement& e = At(i);
    EXPECT_EQ(e.GetPaperSize(), "A4");
    // "SPPaperColorNoChange" is "On", so the blue in the settings is not taken. The units stay
    // too, although the custom width is taken from the same settings.
    EXPECT_EQ(e.GetPaperColor(), "White");
    EXPECT_EQ(e.GetInsertQuantity(), 4);
    EXPECT_EQ(e.GetTray8Inserter(), "On");
    EXPECT_EQ(e.GetCustomWidth(), 1000);
    EXPECT_EQ(e.GetUnits(), "Millimeter");
  }
  EXPECT_EQ(At(1).GetPaperSize(), "A3");
  EXPECT_EQ(Listed(), "I3* I4 I5*");

  // One insert whose page list still starts at its page.
  SetList(List(Insert(2), Selected(Insert(5, 1, "A3"))));
  // The first page decides: 5 is the insert's own page, so it is edited in place and stays
  // selected. Pages 6 and 7 add no inserts.
  dm_.current["InsertPages"] = "5-7";
  EXPECT_EQ(model_.EditInserts(&dm_), kSPPlaced);
  EXPECT_EQ(Listed(), "I2 I5*");
  EXPECT_EQ(At(1).GetPaperSize(), "A4");
}

TEST_F(SPPlacementTest, EditingOneExceptionAddsItAnew) {
  SetList(List(Selected(Exception(1, 3)), Exception(5, 9), Insert(6)));
  // The old 1-3 is removed and not cut, so its pages become free. The new page 4 has the settings
  // of 5-9 and touches it, which gives 4-9, still ahead of I6.
  dm_.current["ExceptionPages"] = "4";
  EXPECT_EQ(model_.EditExceptions(&dm_), kSPPlaced);
  EXPECT_EQ(Listed(), "E4-9:A4 I6");
  EXPECT_EQ(Snapshot(), "E1-3:A4* E5-9:A4 I6");
  const int32_t edit = kSPOperationEdit;
  model_.SetLastOperation(&edit);
  EXPECT_TRUE(model_.Undo(&dm_));
  EXPECT_EQ(Listed(), "E1-3:A4* E5-9:A4 I6");

  // Refused: as it was.
  Elements full;
  // Page 1 and the even pages from 4 to 500 make 250 exceptions. The edit removes one and "1,
  // 1000" adds two that touch nothing, so 249 + 2 = 251 is over the limit. The removed exception
  // must then still be in its place.
  full.push_back(Selected(Exception(1, 1)));
  for (int i = 2; i <= 250; ++i) full.push_back(Exception(2 * i, 2 * i));
  SetList(std::move(full));
  ASSERT_EQ(Inserts("1"), kSPPlaced);
  model_.SetListChanged(false);
  dm_.current["ExceptionPages"] = "1, 1000";
  const Unchanged unchanged(model_);
  EXPECT_EQ(model_.EditExceptions(&dm_), kSPTooManyExceptions);
  unchanged.Check();
}

// Several exceptions keep their pages; those of equal settings that touch
// become one, and the number of exceptions never grows.
TEST_F(SPPlacementTest, EditingSeveralExceptionsJoinsThoseThatNowMatch) {
  // In A4 the edited 1-2 and 5-6 match the unselected 3-4, and the three become 1-6. The joined
  // exception is selected although one part was not, and stands ahead of I5 by its first page. 8-9
  // is not selected and keeps A3.
  SetList(List(Selected(Exception(1, 2, "A3")), Exception(3, 4), Selected(Exception(5, 6, "A3")), Insert(5),
               Exception(8, 9, "A3")));
  dm_.current["SPPaperSize"] = "A4";
  dm_.current["ExceptionDuplex"] = "Simplex";
  dm_.current["ExceptionDuplexNoChange"] = "On";
  EXPECT_EQ(model_.EditExceptions(&dm_), kSPPlaced);
  EXPECT_EQ(Listed(), "E1-6:A4* I5 E8-9:A3");
  // "ExceptionDuplexNoChange" is "On", so "Simplex" is not taken. Had just the selected ones
  // changed duplex, they would no longer match 3-4 and would not have joined it.
  EXPECT_EQ(At(0).GetExceptionDuplex(), "None");
  EXPECT_EQ(Snapshot(), "E1-2:A3* E3-4:A4 E5-6:A3* I5 E8-9:A3");

  // Keeping the size: nothing to join.
  SetList(List(Selected(Exception(1, 2, "A3")), Selected(Exception(3, 4, "A4"))));
  // The two ranges touch, but each keeps its own paper size, so their settings still differ after
  // both turn blue.
  dm_.current["SPPaperSizeNoChange"] = "On";
  dm_.current["SPPaperColor"] = "Blue";
  EXPECT_EQ(model_.EditExceptions(&dm_), kSPPlaced);
  EXPECT_EQ(Listed(), "E1-2:A3* E3-4:A4*");
  EXPECT_EQ(At(0).GetPaperColor(), "Blue");
}

TEST_F(SPPlacementTest, EditsRefuseTheWrongSelection) {
  struct Case {
    const char* what;
    Elements list;
    bool inserts;
    int32_t code;
  };
  // The codes are not symmetrical: with nothing selected, EditExceptions answers
  // kSPNothingSelected, while EditInserts answers kSPWrongSelection, the same as for a wrong kind.
  Case cases[] = {
      {"inserts: nothing selected", List(Insert(3)), true, kSPWrongSelection},
      {"inserts: an exception", List(Insert(3), Selected(Exception(5, 5))), true, kSPWrongSelection},
      {"inserts: an insert and an exception", List(Selected(Insert(3)), Selected(Exception(5, 5))), true,
       kSPWrongSelection},
      {"exceptions: nothing selected", List(Exception(5, 5)), false, kSPNothingSelected},
      {"exceptions: an insert", List(Selected(Insert(3)), Exception(5, 5)), false, kSPWrongSelection},
      {"exceptions: a cover", List(Selected(FrontCover()), Exception(5, 5)), false, kSPWrongSelection},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetList(std::move(c.list));
    // Both page settings are valid, so a refusal can come from the selection alone.
    dm_.current["InsertPages"] = "7";
    dm_.current["ExceptionPages"] = "7";
    const Unchanged unchanged(model_);
    EXPECT_EQ(c.inserts ? model_.EditInserts(&dm_) : model_.EditExceptions(&dm_), c.code);
    unchanged.Check();
  }
}

// A model whose selection answer names an element the list does not hold.
class SelectionOutOfStep : public CSP_ListViewDisplayInfo {
 public:
  // Public and mutable so that one model can play both cases. The fixed count of 1 sends an edit
  // down the path for a single element, which then searches the list for it.
  int32_t kind = kSPKindInsert;
  int32_t GetSelectionKind(int32_t& count) const override {
    count = 1;
    return kind;
  }
};

TEST_F(SPPlacementTest, AnEditFindingNoSelectedElementRefuses) {
  SelectionOutOfStep model;
  // Neither element is selected, so the search for the one the answer promises finds nothing. It
  // must end in a result code and not use an element that isn't there.
  model.Elements().push_back(Insert(3));
  model.Elements().push_back(Exception(5, 5));
  dm_.current["InsertPages"] = "7";
  dm_.current["ExceptionPages"] = "7";
  const Unchanged unchanged(model);
  EXPECT_EQ(model.EditInserts(&dm_), kSPSelectedNotFound);
  model.kind = kSPKindException;
  EXPECT_EQ(model.EditExceptions(&dm_), kSPSelectedNotFound);
  unchanged.Check();
}

// Adding and editing inserts and exceptions first puts the cover printing
// options back to their defaults (each only when it has one).
TEST_F(SPPlacementTest, InsertsAndExceptionsResetTheCoverPrintingOptions) {
  struct Case {
    const char* what;
    // The four operations share one signature, so each row can hold its operation as a member
    // pointer. They are called as `(model_.*c.operation)(&dm_)`; the inner parentheses are needed
    // because a call binds tighter than `.*`.
    int32_t (CSP_ListViewDisplayInfo::*operation)(Kppf::IDataMgr*);
    Elements list;
  };
  Case cases[] = {
      {"AddInserts", &CSP_ListViewDisplayInfo::AddInserts, List()},
      {"EditInserts", &CSP_ListViewDisplayInfo::EditInserts, List(Selected(Insert(3)))},
      {"AddExceptions", &CSP_ListViewDisplayInfo::AddExceptions, List()},
      {"EditExceptions", &CSP_ListViewDisplayInfo::EditExceptions, List(Selected(Exception(3, 3)))},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetList(std::move(c.list));
    dm_.current["CoverPrintingOptions"] = "Changed";
    dm_.current["BackCoverPrintingOptions"] = "Changed";
    dm_.current["InsertPages"] = "3";
    dm_.current["ExceptionPages"] = "3";
    // Leaves the operation's own writes in the record, so the positions 0 and 1 below are its
    // first two.
    dm_.writes.clear();
    EXPECT_EQ((model_.*c.operation)(&dm_), kSPPlaced);
    // An assertion and not an expectation, since the next lines index the writes. More writes may
    // follow; it is the order of the first two, front before back, that is fixed.
    ASSERT_GE(dm_.writes.size(), 2u);
    EXPECT_EQ(dm_.writes[0], (ScriptedDataMgr::Write{"CoverPrintingOptions", "Printed"}));
    EXPECT_EQ(dm_.writes[1], (ScriptedDataMgr::Write{"BackCoverPrintingOptions", "PrintOnBack"}));
  }
  // Without a default, nothing is written; covers reset nothing.
  dm_.featureAttributes.erase({"BackCoverPrintingOptions", "DefaultOption"});
  dm_.writes.clear();
  EXPECT_EQ(Inserts("4"), kSPPlaced);
  EXPECT_EQ(dm_.writes, (std::vector<ScriptedDataMgr::Write>{{"CoverPrintingOptions", "Printed"}}));
  dm_.writes.clear();
  EXPECT_EQ(Covers("FrontOnly"), kSPPlaced);
  EXPECT_TRUE(dm_.writes.empty());
}

}  // namespace
}  // namespace sheetui
