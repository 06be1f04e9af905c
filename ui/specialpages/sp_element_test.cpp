/*
 * Checks the special-page elements through their base class CSPElement: the texts they show, the
 * fields they answer for, their clones, and how they compare. A test fills a Fields, changes the
 * members it cares about, and passes it to Cover, Insert or Exception to get an element. The texts
 * are then made against the fixture's scripted data manager, whose strings, option names, current
 * options and feature states decide the wording. The comparison tests need no data manager and
 * work on pairs of elements built from nearly equal Fields.
 */
#include "ui/specialpages/sp_element.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/testing/fake_scripted_data_mgr.h"
#include "ui/testing/special_pages_helpers.h"

namespace sheetui {
namespace {

using testing::ScriptedDataMgr;
using testing::SPOptionName;

// Every field of an element, as a test builds it.
struct Fields {
  std::string coverOptions = "FrontOnly";
  std::string insertOptions = "After";
  std::string paperSize = "A4";
  std::string paperColor = "Blue";
  std::string paperType = "Plain";
  std::string printing = "Printed";
  std::string tray = "Off";
  std::string duplex = "None";
  std::string units = "Millimeter";
  // Length and width are in tenths of a millimetre whatever the units say: 2970 shows as 297,0 in
  // millimetres and as 11,69 in inches (2970 / 254).
  int32_t length = 2970;
  int32_t width = 2100;
  // Quantity, page, first and last hold four different numbers, so a text or getter that picks up
  // the wrong one gives a visibly wrong result.
  int32_t quantity = 2;
  int32_t page = 3;
  int32_t first = 5;
  int32_t last = 7;
  int32_t selection = kSPNotSelected;
};

// The insert options, duplex, quantity and page members of Fields are not used here. The
// constructor takes length before width, and since both are int32_t a swap would compile.
std::unique_ptr<CSPElement> Cover(const Fields& f, int32_t kind = kSPKindFrontCover) {
  return std::make_unique<CSP_CoverElement>(f.coverOptions, f.paperSize, f.paperColor, f.paperType, f.printing,
                                            f.tray, f.units, f.length, f.width, kind, f.selection);
}
// The page and the quantity go in through the constructor; first, last, printing and duplex are
// ignored, so changing those in a test has no effect on an insert.
std::unique_ptr<CSPElement> Insert(const Fields& f) {
  return std::make_unique<CSP_InsertElement>(f.insertOptions, f.paperSize, f.paperColor, f.paperType, f.tray,
                                             f.units, f.quantity, f.page, f.length, f.width, f.selection);
}
// Duplex and the page range are not constructor arguments, so they are set afterwards; an
// exception built without these three calls would not carry the values in Fields.
std::unique_ptr<CSPElement> Exception(const Fields& f) {
  auto e = std::make_unique<CSP_ExceptionElement>(f.paperSize, f.paperColor, f.paperType, f.units, f.length,
                                                  f.width, f.selection);
  e->SetExceptionDuplex(f.duplex);
  e->SetFirstPage(f.first);
  e->SetLastPage(f.last);
  return e;
}

// Gives each test its own data manager with known labels, so the expected texts can be spelled out
// in full.
class SPElementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::AddSpecialPageOptions(dm_);
    // The labels for quantity, custom colour and custom type end in a space because the element
    // text joins label and value directly: "Sheets " and 2 make "Sheets 2".
    dm_.strings = {{kSPStringFrontCover, u"Front"},        {kSPStringBackCover, u"Back"},
                   {kSPStringCoverKind, u"Cover"},         {kSPStringQuantity, u"Sheets "},
                   {kSPStringInsertKind, u"Insert"},       {kSPStringExceptionKind, u"Exception"},
                   {kSPStringCustomColor, u"Own colour "}, {kSPStringCustomType, u"Own type "}};
    // The brackets around a tab number are looked up as feature names too, so the expected "(5)"
    // depends on these two entries.
    dm_.featureNames = {{"SPTray8Inserter", u"Inserter"},
                        {"Parentheses_Left", u"("},
                        {"Parentheses_Right", u")"}};
    // With these values custom sizes use a comma as decimal separator and tab stock ends in "(5)".
    // Tests that need another value overwrite or erase the entry.
    dm_.current = {{"DecimalComma", ","}, {"NumberInSequence", "5"}};
  }
  // Tests may change it freely, since gtest builds a new fixture object for each test.
  ScriptedDataMgr dm_;
};

// ---- texts

TEST_F(SPElementTest, PagesAndKindTexts) {
  Fields before;
  // Page 0 together with the option "Before" is the place ahead of the first page; its text is the
  // option's display name instead of a number.
  before.page = 0;
  before.insertOptions = "Before";
  Fields twelve;
  twelve.page = 12;
  Fields single;
  single.first = single.last = 3;
  Fields range;
  range.first = 3;
  range.last = 7;
  Fields reversed;
  reversed.first = 7;
  reversed.last = 3;
  struct Case {
    const char* what;
    std::unique_ptr<CSPElement> element;
    std::u16string pages;
    std::u16string kind;
  } cases[] = {
      {"front cover", Cover({}), u"Front", u"Cover"},
      {"back cover", Cover({}, kSPKindBackCover), u"Back", u"Cover"},
      {"insert before the first page", Insert(before), SPOptionName("Before"), u"Insert"},
      {"insert after page 12", Insert(twelve), u"12", u"Insert"},
      {"exception of one page", Exception(single), u"3", u"Exception"},
      {"exception of pages 3 to 7", Exception(range), u"3-7", u"Exception"},
      {"exception whose last page is before its first", Exception(reversed), u"7", u"Exception"},
  };
  // The trace names the failing row, because both checks sit on the same lines for all rows.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.element->GetPagesText(&dm_), c.pages);
    EXPECT_EQ(c.element->GetKindText(&dm_), c.kind);
  }
}

// Covers the order of the pieces: first what is special to the kind (printing option, quantity or
// duplex) closed by "; ", then size, colour and type joined by ", ". The inserter's name takes the
// place of the three paper pieces.
TEST_F(SPElementTest, SettingsTexts) {
  const std::u16string a4 = SPOptionName("A4"), blue = SPOptionName("Blue"), plain = SPOptionName("Plain");
  // The paper part shared by the three kinds, so a row spells out just what differs from it.
  const std::u16string paper = a4 + u", " + blue + u", " + plain;
  const std::u16string front = SPOptionName("Printed") + u"; ";
  // With the tray on, the feature state decides the text: at 9 the inserter is hidden and the
  // paper is described as usual, at 8 it is disabled but still named.
  Fields onInserter;
  onInserter.tray = "On";
  Fields customColor;
  customColor.paperColor = "Custom1";
  Fields customType;
  customType.paperType = "Custom1";
  // A tab type brings the sequence number as a suffix. Its text is cut to three characters, so
  // "1234" shows as "(123)".
  Fields tab;
  tab.paperType = "Tab2";
  // An option without a display name leaves its piece empty but keeps the separator, so the text
  // starts with "; ".
  Fields unnamedPrinting;
  unnamedPrinting.printing = "NoSuchPrinting";
  // This size name makes the element write out width and length, width first, in place of a
  // display name.
  Fields custom;
  custom.paperSize = kSPSpecifySize;
  Fields inches = custom;
  inches.units = "Inches";
  Fields points = custom;
  points.units = "Point";
  // 2159 and 2794 tenths of a millimetre are exactly 8.5 and 11 inches, so two decimals must still
  // be printed: "8,50" and "11,00".
  Fields letterInches = inches;
  letterInches.width = 2159;
  letterInches.length = 2794;
  // Units that are not recognised give an empty size, and the text then begins with the ", " that
  // follows it.
  Fields unknownUnits = custom;
  unknownUnits.units = "Furlong";
  // The default duplex "None" adds nothing to an exception's text; any other value here puts its
  // name and "; " in front.
  Fields simplex;
  simplex.duplex = "Simplex";
  Fields unnamedSize;
  unnamedSize.paperSize = "NoSuchSize";

  // One row of the table. The optional model function adjusts the data manager for that row before
  // the text is made.
  struct Case {
    const char* what;
    std::unique_ptr<CSPElement> element;
    std::u16string settings;
    std::function<void(ScriptedDataMgr&)> model = nullptr;
  } cases[] = {
      {"cover", Cover({}), front + paper},
      {"cover on the inserter", Cover(onInserter), front + u"Inserter"},
      {"cover on the hidden inserter shows its paper", Cover(onInserter), front + paper,
       [](ScriptedDataMgr& dm) { dm.featureStates["SPTray8Inserter"] = 9; }},
      {"cover on the disabled inserter still names it", Cover(onInserter), front + u"Inserter",
       [](ScriptedDataMgr& dm) { dm.featureStates["SPTray8Inserter"] = 8; }},
      {"cover whose printing option has no display name", Cover(unnamedPrinting), u"; " + paper},
      {"insert", Insert({}), u"Sheets 2; " + paper},
      {"insert on the inserter", Insert(onInserter), u"Sheets 2; Inserter"},
      {"insert on the hidden inserter", Insert(onInserter), u"Sheets 2; " + paper,
       [](ScriptedDataMgr& dm) { dm.featureStates["SPTray8Inserter"] = 9; }},
      {"insert without its quantity label", Insert({}), u"2; " + paper,
       [](ScriptedDataMgr& dm) { dm.strings.erase(kSPStringQuantity); }},
      {"exception keeping the job's duplex", Exception({}), paper},
      {"exception with its own duplex", Exception(simplex), SPOptionName("Simplex") + u"; " + paper},
      {"custom colour", Exception(customColor), a4 + u", Own colour " + SPOptionName("Custom1") + u", " + plain},
      {"custom type", Exception(customType), a4 + u", " + blue + u", Own type " + SPOptionName("Custom1")},
      {"tab stock with its sequence number", Exception(tab), a4 + u", " + blue + u", " + SPOptionName("Tab2") + u"(5)"},
      {"tab stock with a four-digit number", Exception(tab), a4 + u", " + blue + u", " + SPOptionName("Tab2") + u"(123)",
       [](ScriptedDataMgr& dm) { dm.current["NumberInSequence"] = "1234"; }},
      {"custom size in millimetres", Exception(custom), u"210,0 x 297,0 mm, " + blue + u", " + plain},
      {"custom size in inches", Exception(inches), u"8,27 x 11,69 Inches, " + blue + u", " + plain},
      {"inches rounded half up", Exception(letterInches), u"8,50 x 11,00 Inches, " + blue + u", " + plain},
      {"custom size in points", Exception(points), u"595 x 842 Points, " + blue + u", " + plain},
      {"custom size with a decimal point", Exception(custom), u"210.0 x 297.0 mm, " + blue + u", " + plain,
       [](ScriptedDataMgr& dm) { dm.current["DecimalComma"] = "."; }},
      {"custom size without a separator setting", Exception(custom), u"210.0 x 297.0 mm, " + blue + u", " + plain,
       [](ScriptedDataMgr& dm) { dm.current.erase("DecimalComma"); }},
      {"custom size in unknown units", Exception(unknownUnits), u", " + blue + u", " + plain},
      {"paper size without a display name", Exception(unnamedSize), u", " + blue + u", " + plain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Work on a copy, so a hidden inserter or an erased string in one row does not carry over to
    // the next.
    ScriptedDataMgr dm = dm_;
    // Rows without a model function hold an empty std::function, which tests false here and would
    // throw if called.
    if (c.model) c.model(dm);
    EXPECT_EQ(c.element->GetSettingsText(&dm), c.settings);
  }
}

// A back cover is described under the first cover's features: its paper
// under "SPPaperSize", its printing option under "CoverPrintingOptions".
TEST_F(SPElementTest, ABackCoverIsDescribedUnderTheFrontCoversFeatures) {
  // A second name for A4 under the feature the text must not consult; if it were used, "second A4"
  // would turn up in the result.
  dm_.optionNames[{"SPPaperSize2nd", "A4"}] = u"second A4";
  // The name is entered under the front cover's list, so finding it in the text shows which list
  // was searched.
  dm_.optionNames[{"CoverPrintingOptions", "PrintOnBack"}] = u"front list's name";
  Fields back;
  back.printing = "PrintOnBack";
  const std::unique_ptr<CSPElement> cover = Cover(back, kSPKindBackCover);
  EXPECT_EQ(cover->GetSettingsText(&dm_), u"front list's name; " + SPOptionName("A4") + u", " +
                                              SPOptionName("Blue") + u", " + SPOptionName("Plain"));
}

// The sequence number is read each time the text is made.
TEST_F(SPElementTest, TheTabSuffixFollowsNumberInSequence) {
  Fields tab;
  tab.paperType = "Tab2";
  // The same element is used for both texts. If it had stored the number when it was built, the
  // second text would still end in "(5)".
  const std::unique_ptr<CSPElement> insert = Insert(tab);
  const std::u16string before = insert->GetSettingsText(&dm_);
  dm_.current["NumberInSequence"] = "7";
  const std::u16string after = insert->GetSettingsText(&dm_);
  // The suffix is three characters long, bracket, digit, bracket, so the comparison looks at just
  // the end of the text.
  EXPECT_EQ(before.substr(before.size() - 3), u"(5)");
  EXPECT_EQ(after.substr(after.size() - 3), u"(7)");
  EXPECT_EQ(insert->GetTabNumberText(&dm_), u"(7)");
  // A type that is not tab stock has no suffix at all, not even empty brackets.
  Fields plain;
  EXPECT_EQ(Insert(plain)->GetTabNumberText(&dm_), u"");
}

TEST_F(SPElementTest, MissingStringsLeaveTheirPiecesEmpty) {
  // This removes the labels but leaves the option names, so pieces made from option names must
  // survive.
  dm_.strings.clear();
  EXPECT_EQ(Cover({})->GetPagesText(&dm_), u"");
  EXPECT_EQ(Insert({})->GetKindText(&dm_), u"");
  Fields customColor;
  customColor.paperColor = "Custom1";
  // The label "Own colour " drops out and the colour's own name stays, with the separators
  // unchanged.
  EXPECT_EQ(Exception(customColor)->GetSettingsText(&dm_),
            SPOptionName("A4") + u", " + SPOptionName("Custom1") + u", " + SPOptionName("Plain"));
  // Without a data manager every text is empty.
  EXPECT_EQ(Exception({})->GetSettingsText(nullptr), u"");
  EXPECT_EQ(Insert({})->GetPagesText(nullptr), u"");
}

// Tests the static formatter directly. Inches are tenths of a millimetre divided by 254 and
// rounded to two decimals (2100 gives 8.267, so 8,27); points are multiplied by 72 / 254 and
// rounded to whole numbers (595.3 gives 595, 841.9 gives 842).
TEST_F(SPElementTest, FormatCustomSize) {
  // Negative sizes keep their sign, and 5 tenths show as "0,5" with the leading zero. Unit names
  // must match in case too: "millimeter" gives an empty text.
  struct Case {
    int32_t width, length;
    const char* units;
    const char* separator;
    std::u16string text;
  } cases[] = {
      {2100, 2970, "Millimeter", ",", u"210,0 x 297,0 mm"},
      {2100, 2970, "Millimeter", ".", u"210.0 x 297.0 mm"},
      {2100, 2970, "Inches", ",", u"8,27 x 11,69 Inches"},
      {2100, 2970, "Point", ",", u"595 x 842 Points"},
      {-2100, 5, "Millimeter", ",", u"-210,0 x 0,5 mm"},
      {-2100, 0, "Inches", ",", u"-8,27 x 0,00 Inches"},
      // A separator of another length replaces the point all the same.
      {2100, 2970, "Millimeter", "::", u"210::0 x 297::0 mm"},
      {2100, 2970, "millimeter", ",", u""},
      {2100, 2970, "", ",", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.units) + " " + c.separator);
    // Set for every row, so the order of the rows does not matter even though they share dm_.
    dm_.current["DecimalComma"] = c.separator;
    EXPECT_EQ(CSPElement::FormatCustomSize(c.width, c.length, c.units, &dm_), c.text);
  }
}

// ---- fields, comparison and copies

TEST_F(SPElementTest, FieldsAClassLacksReadAsEmptyOrMinusOne) {
  // The base class offers setters and getters for fields that a given kind lacks. Setting such a
  // field must change nothing, and reading it must give -1 or an empty string instead of failing.
  const std::unique_ptr<CSPElement> cover = Cover({});
  const std::unique_ptr<CSPElement> insert = Insert({});
  const std::unique_ptr<CSPElement> exception = Exception({});
  // Every element gets the same eight calls, including those it has no field for; the numbers
  // differ so that a value stored in the wrong field is noticed.
  for (CSPElement* e : {cover.get(), insert.get(), exception.get()}) {
    e->SetFirstPage(40);
    e->SetLastPage(41);
    e->SetInsertPage(42);
    e->SetInsertQuantity(43);
    e->SetExceptionDuplex("Duplex");
    e->SetPrintingOptions("Printed");
    e->SetInsertOptions("Before");
    e->SetTray8Inserter("On");
  }
  EXPECT_EQ(cover->GetFirstPage(), -1);
  EXPECT_EQ(cover->GetLastPage(), -1);
  EXPECT_EQ(cover->GetInsertPage(), -1);
  EXPECT_EQ(cover->GetInsertQuantity(), -1);
  EXPECT_EQ(cover->GetExceptionDuplex(), "");
  EXPECT_EQ(cover->GetInsertOptions(), "");
  // Printing option and tray are real cover fields, so here the values set must come back.
  EXPECT_EQ(cover->GetPrintingOptions(), "Printed");
  EXPECT_EQ(cover->GetTray8Inserter(), "On");

  // An insert's first page is its page.
  EXPECT_EQ(insert->GetInsertPage(), 42);
  // The loop sets the first page to 40 and then the insert page to 42, so 42 is the number
  // expected from both getters.
  EXPECT_EQ(insert->GetFirstPage(), 42);
  EXPECT_EQ(insert->GetLastPage(), -1);
  EXPECT_EQ(insert->GetInsertQuantity(), 43);
  EXPECT_EQ(insert->GetInsertOptions(), "Before");
  EXPECT_EQ(insert->GetCoverOptions(), "");
  EXPECT_EQ(insert->GetPrintingOptions(), "");

  EXPECT_EQ(exception->GetFirstPage(), 40);
  EXPECT_EQ(exception->GetLastPage(), 41);
  EXPECT_EQ(exception->GetInsertPage(), -1);
  EXPECT_EQ(exception->GetInsertQuantity(), -1);
  EXPECT_EQ(exception->GetExceptionDuplex(), "Duplex");
  // An exception has no tray field, so the "On" set above is not kept.
  EXPECT_EQ(exception->GetTray8Inserter(), "");
  EXPECT_EQ(exception->GetKind(), kSPKindException);
}

TEST_F(SPElementTest, ClonesCopyEveryFieldAndAreNotDifferent) {
  Fields selected;
  selected.selection = kSPSelected;
  Fields backFields;
  // Both selection states and all four kinds are present, so a clone that always came out
  // unselected or as a front cover would fail.
  const std::unique_ptr<CSPElement> elements[] = {Cover(selected), Cover(backFields, kSPKindBackCover),
                                                  Insert(selected), Exception(selected)};
  for (const std::unique_ptr<CSPElement>& element : elements) {
    SCOPED_TRACE(element->GetKind());
    const std::unique_ptr<CSPElement> clone = element->Clone();
    // ASSERT ends the test here on a null clone; the checks below dereference it.
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone.get(), element.get());
    EXPECT_EQ(clone->GetKind(), element->GetKind());
    EXPECT_EQ(clone->GetSelectionState(), element->GetSelectionState());
    EXPECT_EQ(clone->GetSettingsText(&dm_), element->GetSettingsText(&dm_));
    EXPECT_EQ(clone->GetPagesText(&dm_), element->GetPagesText(&dm_));
    // Compared in both directions, since each call runs the method of the object on its left.
    EXPECT_FALSE(element->IsDifferent(clone.get()));
    EXPECT_FALSE(clone->IsDifferent(element.get()));
    // The selection is not compared.
    clone->SetSelectionState(clone->GetSelectionState() == kSPSelected ? kSPNotSelected : kSPSelected);
    EXPECT_FALSE(element->IsDifferent(clone.get()));
    // A clone is a copy, not a view: changing it leaves the original.
    clone->SetPaperColor("White");
    // Clone and original must not share their strings, because the undo snapshot relies on clones
    // staying as they were.
    EXPECT_EQ(element->GetPaperColor(), "Blue");
    EXPECT_TRUE(element->IsDifferent(clone.get()));
  }
}

TEST_F(SPElementTest, ElementsOfOtherKindsAreDifferent) {
  const Fields same;
  // All four come from the same Fields. The two covers are even of the same class and differ in
  // nothing but their kind, which alone must make them different.
  const std::unique_ptr<CSPElement> front = Cover(same), back = Cover(same, kSPKindBackCover), insert = Insert(same),
                                    exception = Exception(same);
  const CSPElement* all[] = {front.get(), back.get(), insert.get(), exception.get()};
  for (const CSPElement* a : all) {
    // Null counts as different, so callers may compare without checking first.
    EXPECT_TRUE(a->IsDifferent(nullptr));
    // Runs through the 12 ordered pairs of distinct elements, so each pair is compared in both
    // directions.
    for (const CSPElement* b : all)
      if (a != b) {
        EXPECT_TRUE(a->IsDifferent(b)) << a->GetKind() << " " << b->GetKind();
      }
  }
}

// Starts from two equal elements, changes one field in one of them, and expects a difference. A
// field left out of IsDifferent shows up as the row that fails, so a newly compared field needs a
// row here.
TEST_F(SPElementTest, EachComparedFieldMakesElementsDifferent) {
  using Change = std::function<void(Fields&)>;
  struct Case {
    const char* field;
    Change change;
  };
  // Used for both covers. Custom length and width count even though the paper size is A4 and the
  // text does not show them, and names are compared with regard to case.
  const Case cover[] = {
      {"cover options", [](Fields& f) { f.coverOptions = "Both"; }},
      {"paper size", [](Fields& f) { f.paperSize = "A3"; }},
      {"paper size in another case", [](Fields& f) { f.paperSize = "a4"; }},
      {"colour", [](Fields& f) { f.paperColor = "White"; }},
      {"type", [](Fields& f) { f.paperType = "Tab2"; }},
      {"printing option", [](Fields& f) { f.printing = "Blank"; }},
      {"tray-8 inserter", [](Fields& f) { f.tray = "On"; }},
      {"units", [](Fields& f) { f.units = "Inches"; }},
      {"custom length", [](Fields& f) { f.length = 2971; }},
      {"custom width", [](Fields& f) { f.width = 2101; }},
  };
  const Case insert[] = {
      {"insert options", [](Fields& f) { f.insertOptions = "Before"; }},
      {"paper size", [](Fields& f) { f.paperSize = "A3"; }},
      {"colour", [](Fields& f) { f.paperColor = "White"; }},
      {"type", [](Fields& f) { f.paperType = "Tab2"; }},
      {"tray-8 inserter", [](Fields& f) { f.tray = "On"; }},
      {"units", [](Fields& f) { f.units = "Point"; }},
      {"quantity", [](Fields& f) { f.quantity = 3; }},
      {"page", [](Fields& f) { f.page = 4; }},
      {"custom length", [](Fields& f) { f.length = 1; }},
      {"custom width", [](Fields& f) { f.width = 1; }},
  };
  // Has no row for tray or printing option, fields an exception does not keep.
  const Case exception[] = {
      {"paper size", [](Fields& f) { f.paperSize = "A3"; }},
      {"colour", [](Fields& f) { f.paperColor = "White"; }},
      {"type", [](Fields& f) { f.paperType = "Tab2"; }},
      {"exception duplex", [](Fields& f) { f.duplex = "Simplex"; }},
      {"units", [](Fields& f) { f.units = "Inches"; }},
      {"first page", [](Fields& f) { f.first = 4; }},
      {"last page", [](Fields& f) { f.last = 8; }},
      {"custom length", [](Fields& f) { f.length = 0; }},
      {"custom width", [](Fields& f) { f.width = 0; }},
  };
  // Ties a builder to its table. The tables differ in length (10, 10 and 9 rows), hence a pointer
  // with a count.
  struct Kind {
    const char* name;
    std::function<std::unique_ptr<CSPElement>(const Fields&)> make;
    const Case* cases;
    size_t count;
  } kinds[] = {
      {"front cover", [](const Fields& f) { return Cover(f); }, cover, std::size(cover)},
      {"back cover", [](const Fields& f) { return Cover(f, kSPKindBackCover); }, cover, std::size(cover)},
      {"insert", Insert, insert, std::size(insert)},
      {"exception", Exception, exception, std::size(exception)},
  };
  for (const Kind& kind : kinds) {
    const std::unique_ptr<CSPElement> base = kind.make(Fields{});
    for (size_t i = 0; i < kind.count; ++i) {
      SCOPED_TRACE(std::string(kind.name) + ": " + kind.cases[i].field);
      // Fresh defaults for each row, so the one change is the sole difference from base.
      Fields changed;
      kind.cases[i].change(changed);
      const std::unique_ptr<CSPElement> other = kind.make(changed);
      EXPECT_TRUE(base->IsDifferent(other.get()));
      EXPECT_TRUE(other->IsDifferent(base.get()));
    }
  }
}

// Compares an insert's page with an exception's first page, so the order works across kinds: 3
// comes before 5.
TEST_F(SPElementTest, FirstPageOrder) {
  Fields five;
  five.page = 5;
  Fields three;
  three.first = 3;
  const std::unique_ptr<CSPElement> insert = Insert(five), exception = Exception(three);
  EXPECT_TRUE(IsFirstPageLess(exception.get(), insert.get()));
  EXPECT_FALSE(IsFirstPageLess(insert.get(), exception.get()));
  // An element is not less than itself, as std::sort and std::list::sort require of their
  // comparison.
  EXPECT_FALSE(IsFirstPageLess(insert.get(), insert.get()));
}

}  // namespace
}  // namespace sheetui
