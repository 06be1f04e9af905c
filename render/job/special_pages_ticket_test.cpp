/*
 * Builds special-page record lists with SpecialPagesValue, turns them into ticket XML over a fake
 * device model, and compares the result as whole text or through XPath queries. The fake model is
 * the shared state: its options supply the translations, and its current values the booklet mode
 * and the ON switch. GoogleTest makes a new fixture for each test, but inside one test the model
 * keeps its settings, so a table loop has to reset what an earlier case set. A second fixture puts
 * the same fake behind a PDEV and examines the PJL header that carries the ticket. The last test
 * hands finished tickets, and deliberately damaged ones, to xmllint with a RELAX NG schema.
 */
#include "render/job/special_pages_ticket.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "compat/memory.h"
#include "compat/testing/peers.h"
#include "compat/testing/source_tree.h"
#include "compat/testing/xml_oracle.h"
#include "host/pclxl_reader/testing/ghostscript_oracle.h"
#include "render/entry/model_queries.h"
#include "render/job/job_data_receiver.h"
#include "render/testing/ddm_pdev_fixture.h"
#include "render/testing/fake_special_pages_model.h"
#include "render/testing/special_pages_helpers.h"

namespace {

using render::testing::FakeSpecialPagesModel;
using render::testing::SpecialPagesValue;

// Option numbers of the fake model (fake_special_pages_model.h).
constexpr uint8_t kPlain = 1, kTab2 = 18, kWhite = 1, kBlue = 2, kBlank = 65, kPrinted = 66, kOneSided = 80,
                  kLongEdge = 81, kTrayOff = 96, kTrayOn = 97, kBefore = 5, kAfter = 6;
// Sizes are 16-bit where the numbers above fit in a byte. kSpecifySize takes the dimensions from
// the record's own length and width; kBare gives no media-size, because its option carries no QPIF
// texts.
constexpr int16_t kA4 = 9, kSpecifySize = 256, kBare = 7;

// Joins with CR LF between the lines and none after the last, which matches a ticket whose final
// closing tag has no line end.
std::string Lines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) {
    if (!text.empty()) text += "\r\n";
    text += line;
  }
  return text;
}

// The names of the group elements (level 2) as they open, in order.
std::vector<std::string> Groups(const std::string& ticket) {
  std::vector<std::string> names;
  size_t at = 0;
  // Two tabs followed directly by "<" occur only at level 2: a deeper element has a third tab
  // where the "<" is expected, and job-template-attributes has a single tab.
  while ((at = ticket.find("\r\n\t\t<", at)) != std::string::npos) {
    // Five is the length of the pattern (CR, LF, two tabs, "<"), so `at` lands on the first
    // character of the name, or on the "/" of a closing tag. It also moves the next search past
    // this match, which the `continue` below relies on to make progress.
    at += 5;
    if (ticket[at] == '/') continue;
    // An opening tag's name ends at the space before its syntax attribute, or at ">" if it has
    // none.
    const size_t end = ticket.find_first_of(" >", at);
    names.push_back(ticket.substr(at, end - at));
  }
  return names;
}

// Fixture for the builder tests. Booklet mode is not an argument of Ticket(): the builder reads it
// from model_.current, so a test sets it there before the call.
class SpecialPagesTicketTest : public ::testing::Test {
 protected:
  SpecialPagesTicketTest() { model_.AddTicketOptions(); }

  // The ticket of `value` (empty when none was written), with booklet
  // mode on when asked.
  std::string Ticket(const std::vector<BYTE>& value) {
    // The text put in front shows that the builder appends and leaves earlier content alone;
    // substr(6) below cuts off exactly the six letters of "before".
    std::string out = "before";
    const bool written = render::BuildSpecialPagesTicket(&model_, out, static_cast<DWORD>(value.size()), value.data());
    EXPECT_EQ(out.rfind("before", 0), 0u);
    std::string ticket = out.substr(6);
    // The return value and the output have to agree: true comes with text, false with nothing
    // appended.
    EXPECT_EQ(written, !ticket.empty());
    if (!ticket.empty()) {
      // Each ticket that comes through here is also parsed, so a test that looks at one element
      // still fails when the document as a whole is not well-formed.
      compat::testing::XmlOracle xml(ticket);
      EXPECT_TRUE(xml.ok()) << xml.error() << "\n" << ticket;
    }
    return ticket;
  }
  // Parses the ticket anew on each call and wraps the path in XPath's count(), so a union such as
  // "//a | //b" gives one total.
  double Count(const std::string& ticket, const std::string& xpath) {
    return compat::testing::XmlOracle(ticket).Number("count(" + xpath + ")");
  }
  std::vector<std::string> Values(const std::string& ticket, const std::string& xpath) {
    return compat::testing::XmlOracle(ticket).Strings(xpath);
  }

  // Tests change this model freely, by adding options or setting current values, because it lasts
  // for a single test.
  FakeSpecialPagesModel model_;
};

// One record of each kind, with two inserts. The record gives length before width, while the
// ticket writes x (width) first: the insert's 60, 50 becomes x 500 and y 600. The second insert
// shows two more rules at once: "Before" turns its page 7 into 0, and kBare leaves out media-size
// but keeps type and colour.
TEST_F(SpecialPagesTicketTest, CoverInsertsAndExceptionAreWrittenElementByElement) {
  const std::string ticket =
      Ticket(SpecialPagesValue()
                 .Cover(1, kPrinted, kA4, kWhite, kPlain, kTrayOff, 2970, 2100)
                 .Insert(kAfter, 3, 2, kSpecifySize, kBlue, kTab2, kTrayOff, 60, 50)
                 .Insert(kBefore, 7, 1, kBare, kWhite, kPlain, kTrayOff)
                 .Exception(5, 7, kLongEdge, kA4, kWhite, kPlain)
                 .Bytes());
  // Comparing the whole text also fixes what XPath cannot see: indentation, line ends and the lack
  // of a trailing line end. The input-documents range is 1 to 1 although the record holds no such
  // number; the pages range 5 to 7 comes from the exception.
  EXPECT_EQ(ticket,
            Lines({"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                   "<qpif version=\"1.0\" cpss-version=\"2.06\" xml:lang=\"en-US\">",
                   "\t<job-template-attributes>",
                   "\t\t<cover-front syntax=\"collection\">",
                   "\t\t\t<cover-type syntax=\"keyword\">print-front</cover-type>",
                   "\t\t\t<media-col syntax=\"collection\">",
                   "\t\t\t\t<media-type syntax=\"keyword\">stationery</media-type>",
                   "\t\t\t\t<media-color syntax=\"keyword\">white</media-color>",
                   "\t\t\t\t<media-size syntax=\"collection\">",
                   "\t\t\t\t\t<x-dimension syntax=\"integer\">21000</x-dimension>",
                   "\t\t\t\t\t<y-dimension syntax=\"integer\">29700</y-dimension>",
                   "\t\t\t\t</media-size>",
                   "\t\t\t</media-col>",
                   "\t\t</cover-front>",
                   "\t\t<insert-sheet syntax=\"1setOf\">",
                   "\t\t\t<value syntax=\"collection\">",
                   "\t\t\t\t<insert-after-page-number syntax=\"integer\">3</insert-after-page-number>",
                   "\t\t\t\t<insert-count syntax=\"integer\">2</insert-count>",
                   "\t\t\t\t<media-col syntax=\"collection\">",
                   "\t\t\t\t\t<media-type syntax=\"keyword\">tab-stock</media-type>",
                   "\t\t\t\t\t<media-color syntax=\"keyword\">blue</media-color>",
                   "\t\t\t\t\t<media-size syntax=\"collection\">",
                   "\t\t\t\t\t\t<x-dimension syntax=\"integer\">500</x-dimension>",
                   "\t\t\t\t\t\t<y-dimension syntax=\"integer\">600</y-dimension>",
                   "\t\t\t\t\t</media-size>",
                   "\t\t\t\t</media-col>",
                   "\t\t\t</value>",
                   "\t\t\t<value syntax=\"collection\">",
                   "\t\t\t\t<insert-after-page-number syntax=\"integer\">0</insert-after-page-number>",
                   "\t\t\t\t<insert-count syntax=\"integer\">1</insert-count>",
                   "\t\t\t\t<media-col syntax=\"collection\">",
                   "\t\t\t\t\t<media-type syntax=\"keyword\">stationery</media-type>",
                   "\t\t\t\t\t<media-color syntax=\"keyword\">white</media-color>",
                   "\t\t\t\t</media-col>",
                   "\t\t\t</value>",
                   "\t\t</insert-sheet>",
                   "\t\t<page-overrides syntax=\"1setOf\">",
                   "\t\t\t<value syntax=\"collection\">",
                   "\t\t\t\t<input-documents syntax=\"1setOf\">",
                   "\t\t\t\t\t<value syntax=\"rangeOfInteger\">",
                   "\t\t\t\t\t\t<lower-bound syntax=\"integer\">1</lower-bound>",
                   "\t\t\t\t\t\t<upper-bound syntax=\"integer\">1</upper-bound>",
                   "\t\t\t\t\t</value>",
                   "\t\t\t\t</input-documents>",
                   "\t\t\t\t<pages syntax=\"1setOf\">",
                   "\t\t\t\t\t<value syntax=\"rangeOfInteger\">",
                   "\t\t\t\t\t\t<lower-bound syntax=\"integer\">5</lower-bound>",
                   "\t\t\t\t\t\t<upper-bound syntax=\"integer\">7</upper-bound>",
                   "\t\t\t\t\t</value>",
                   "\t\t\t\t</pages>",
                   "\t\t\t\t<sides syntax=\"keyword\">two-sided-long-edge</sides>",
                   "\t\t\t\t<media-col syntax=\"collection\">",
                   "\t\t\t\t\t<media-type syntax=\"keyword\">stationery</media-type>",
                   "\t\t\t\t\t<media-color syntax=\"keyword\">white</media-color>",
                   "\t\t\t\t\t<media-size syntax=\"collection\">",
                   "\t\t\t\t\t\t<x-dimension syntax=\"integer\">21000</x-dimension>",
                   "\t\t\t\t\t\t<y-dimension syntax=\"integer\">29700</y-dimension>",
                   "\t\t\t\t\t</media-size>",
                   "\t\t\t\t</media-col>",
                   "\t\t\t</value>",
                   "\t\t</page-overrides>",
                   "\t</job-template-attributes>",
                   "</qpif>"}));
}

// Grouping depends on neighbouring records only: a record of another kind closes the group, so
// insert, exception, insert gives two insert-sheet elements and not one. The booklet cases show
// that a back cover is dropped because some record precedes it, of whatever kind; as the first
// record it is still written.
TEST_F(SpecialPagesTicketTest, GroupsFollowTheRecordOrder) {
  const struct {
    const char* what;
    SpecialPagesValue value;
    bool booklet;
    std::vector<std::string> groups;
    int values;  // value collections of insert-sheet and page-overrides
  } cases[] = {
      {"consecutive inserts share a group",
       SpecialPagesValue()
           .Cover(1, kPrinted, kA4, kWhite, kPlain, kTrayOff)
           .Insert(kAfter, 1, 1, kA4, kWhite, kPlain, kTrayOff)
           .Insert(kAfter, 2, 1, kA4, kWhite, kPlain, kTrayOff)
           .Exception(3, 3, kOneSided, kA4, kWhite, kPlain),
       false,
       {"cover-front", "insert-sheet", "page-overrides"},
       3},
      {"an exception between inserts makes two insert groups",
       SpecialPagesValue()
           .Insert(kAfter, 1, 1, kA4, kWhite, kPlain, kTrayOff)
           .Exception(2, 2, kOneSided, kA4, kWhite, kPlain)
           .Insert(kAfter, 3, 1, kA4, kWhite, kPlain, kTrayOff),
       false,
       {"insert-sheet", "page-overrides", "insert-sheet"},
       3},
      {"consecutive exceptions share a group",
       SpecialPagesValue()
           .Exception(2, 3, kOneSided, kA4, kWhite, kPlain)
           .Exception(5, 5, kLongEdge, kA4, kBlue, kTab2),
       false,
       {"page-overrides"},
       2},
      {"each cover is a group of its own",
       SpecialPagesValue()
           .Cover(1, kPrinted, kA4, kWhite, kPlain, kTrayOff)
           .Cover(1, kBlank, kA4, kWhite, kPlain, kTrayOff)
           .Cover(2, kBlank, kA4, kWhite, kPlain, kTrayOff),
       false,
       {"cover-front", "cover-front", "cover-back"},
       0},
      {"a back cover after the front cover is passed in booklet mode",
       SpecialPagesValue()
           .Cover(1, kPrinted, kA4, kWhite, kPlain, kTrayOff)
           .Cover(2, kBlank, kA4, kWhite, kPlain, kTrayOff)
           .Insert(kAfter, 1, 1, kA4, kWhite, kPlain, kTrayOff),
       true,
       {"cover-front", "insert-sheet"},
       1},
      {"and after any record",
       SpecialPagesValue()
           .Insert(kAfter, 1, 1, kA4, kWhite, kPlain, kTrayOff)
           .Cover(2, kBlank, kA4, kWhite, kPlain, kTrayOff),
       true,
       {"insert-sheet"},
       1},
      {"outside booklet mode it is written",
       SpecialPagesValue()
           .Cover(1, kPrinted, kA4, kWhite, kPlain, kTrayOff)
           .Cover(2, kBlank, kA4, kWhite, kPlain, kTrayOff),
       false,
       {"cover-front", "cover-back"},
       0},
      {"a back cover on its own is written in booklet mode",
       SpecialPagesValue().Cover(2, kBlank, kA4, kWhite, kPlain, kTrayOff),
       true,
       {"cover-back"},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.booklet) {
      model_.current["BookletLayout"] = "On";
    } else {
      // Without the erase, "On" from an earlier case would stay in the shared model and drop the
      // back cover from the cases that expect one.
      model_.current.erase("BookletLayout");
    }
    const std::string ticket = Ticket(c.value.Bytes());
    ASSERT_FALSE(ticket.empty());
    EXPECT_EQ(Groups(ticket), c.groups);
    // Only direct children of the two groups are counted. An exception holds further "value"
    // elements inside input-documents and pages, which these paths do not reach, so the first case
    // gives 2 inserts + 1 exception = 3.
    EXPECT_EQ(Count(ticket, "//insert-sheet/value | //page-overrides/value"), c.values);
  }
}

TEST_F(SpecialPagesTicketTest, BookletModeComesFromTheBookletSettings) {
  // The front cover has to come first: a back cover that opens the list is written in both modes
  // and would not show which one is active.
  const std::vector<BYTE> value = SpecialPagesValue()
                                      .Cover(1, kPrinted, kA4, kWhite, kPlain, kTrayOff)
                                      .Cover(2, kBlank, kA4, kWhite, kPlain, kTrayOff)
                                      .Bytes();
  // Either setting is enough on its own, so "Off" with "Fold" is still booklet mode. The
  // comparison is exact, hence "on" does not count, nor does a finishing without a fold.
  const struct {
    const char* layout;     // BookletLayout, null: none
    const char* finishing;  // BookletFinishing, null: none
    bool booklet;
  } cases[] = {
      {"On", nullptr, true},         {"Off", nullptr, false},       {nullptr, "FoldAndStaple", true},
      {nullptr, "Fold", true},       {nullptr, "Staple", false},    {"on", nullptr, false},
      {"Off", "Fold", true},         {nullptr, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.layout ? c.layout : "-") + " " + (c.finishing ? c.finishing : "-"));
    // Both settings are removed first, so that a null in the table really means an absent setting
    // and not the value of the case before.
    model_.current.erase("BookletLayout");
    model_.current.erase("BookletFinishing");
    if (c.layout) model_.current["BookletLayout"] = c.layout;
    if (c.finishing) model_.current["BookletFinishing"] = c.finishing;
    EXPECT_EQ(Count(Ticket(value), "//cover-back"), c.booklet ? 0 : 1);
  }
}

TEST_F(SpecialPagesTicketTest, PaperSizes) {
  // For option sizes the pair is cut from the QPIF value: the text between "(" and "," becomes x,
  // the text between "," and ")" becomes y.
  model_.AddOption("SPPaperSize", "Pair", {{"*Value:", "300"}, {"*QPIFSyntax:", "keyword"}, {"*QPIFValue:", "(500,600)"}});
  model_.AddOption("SPPaperSize", "NoPair", {{"*Value:", "301"}, {"*QPIFSyntax:", "keyword"}, {"*QPIFValue:", "500x600"}});
  model_.AddOption("SPPaperSize", "NoValue", {{"*Value:", "302"}, {"*QPIFSyntax:", "keyword"}});
  // Nothing is trimmed or read as a number: "( 1, 2 ) x" gives " 1" and " 2 " with their blanks,
  // and what follows the ")" is ignored.
  model_.AddOption("SPPaperSize", "Blanks", {{"*Value:", "303"}, {"*QPIFSyntax:", "integer"}, {"*QPIFValue:", "( 1, 2 ) x"}});
  // Custom sizes are multiplied by ten, so the largest field value 65535 gives 655350, which no
  // longer fits in 16 bits; the arithmetic has to be wider than the record's fields. The case with
  // -9 checks a negative size against a table with uint16_t keys, where it would stand as 65527.
  const struct {
    const char* what;
    int16_t size;
    uint16_t length, width;
    const char* syntax;  // null: no media-size
    const char* x;
    const char* y;
  } cases[] = {
      {"a custom size in hundredths of a millimetre", kSpecifySize, 60, 50, "integer", "500", "600"},
      {"the largest custom size", kSpecifySize, 65535, 65535, "integer", "655350", "655350"},
      {"an option's pair with its syntax", 300, 0, 0, "keyword", "500", "600"},
      {"the pair's texts as they are", 303, 0, 0, "integer", " 1", " 2 "},
      {"no pair in the text", 301, 0, 0, nullptr, nullptr, nullptr},
      {"no value", 302, 0, 0, nullptr, nullptr, nullptr},
      {"no texts at all", kBare, 0, 0, nullptr, nullptr, nullptr},
      {"a number no option has", 999, 0, 0, nullptr, nullptr, nullptr},
      {"a negative number no option has", -9, 0, 0, nullptr, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string ticket =
        Ticket(SpecialPagesValue().Cover(1, kPrinted, c.size, kWhite, kPlain, kTrayOff, c.length, c.width).Bytes());
    ASSERT_FALSE(ticket.empty()) << "a paper size leaves out only its media-size";
    if (!c.syntax) {
      EXPECT_EQ(Count(ticket, "//media-size"), 0);
      // The colour is still there, so only media-size was left out and not the media-col around
      // it.
      EXPECT_EQ(Count(ticket, "//media-color"), 1);
      continue;
    }
    // Both dimensions carry the syntax of the option, or "integer" for a custom size; expecting
    // exactly two entries also rules out a second media-size.
    EXPECT_EQ(Values(ticket, "//media-size/*/@syntax"), (std::vector<std::string>{c.syntax, c.syntax}));
    EXPECT_EQ(Values(ticket, "//media-size/x-dimension"), std::vector<std::string>{c.x});
    EXPECT_EQ(Values(ticket, "//media-size/y-dimension"), std::vector<std::string>{c.y});
  }
}

TEST_F(SpecialPagesTicketTest, InsertPositionAndInserter) {
  // Position and tray numbers without an option do not drop the ticket, unlike an unknown paper
  // type: the page is kept as recorded, and the sheet is treated as not coming from the inserter.
  const struct {
    const char* what;
    uint8_t position;
    uint16_t page;
    uint8_t tray;
    const char* after;
    std::vector<std::string> media;  // the media-col's children
  } cases[] = {
      {"after a page", kAfter, 4, kTrayOff, "4", {"media-type", "media-color", "media-size"}},
      {"before the first page whatever the record holds", kBefore, 4, kTrayOff, "0",
       {"media-type", "media-color", "media-size"}},
      {"a position no option has keeps the page", 77, 4, kTrayOff, "4", {"media-type", "media-color", "media-size"}},
      {"from the inserter", kAfter, 2, kTrayOn, "2", {"media-type"}},
      {"a tray no option has", kAfter, 2, 55, "2", {"media-type", "media-color", "media-size"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string ticket =
        Ticket(SpecialPagesValue().Insert(c.position, c.page, 3, kA4, kBlue, kTab2, c.tray).Bytes());
    ASSERT_FALSE(ticket.empty());
    EXPECT_EQ(Values(ticket, "//insert-after-page-number"), std::vector<std::string>{c.after});
    EXPECT_EQ(Values(ticket, "//insert-count"), std::vector<std::string>{"3"});
    compat::testing::XmlOracle xml(ticket);
    std::vector<std::string> names;
    // The names are collected in the order of this list, not of the document, so the comparison
    // below checks which children are present and leaves their order to the full-text test.
    for (const char* name : {"media-type", "media-color", "media-size"})
      if (xml.Number(std::string("count(//media-col/") + name + ")") == 1) names.push_back(name);
    // An equal total shows that media-col has no child besides the three names asked for.
    EXPECT_EQ(xml.Number("count(//media-col/*)"), static_cast<double>(names.size()));
    EXPECT_EQ(names, c.media);
    // From the inserter the sheet's own blue tab stock is not mentioned: a single media-type
    // "interposer" with syntax "name" replaces type, colour and size.
    if (c.tray == kTrayOn) {
      EXPECT_EQ(Values(ticket, "//media-type/@syntax"), std::vector<std::string>{"name"});
      EXPECT_EQ(Values(ticket, "//media-type"), std::vector<std::string>{"interposer"});
    }
  }
}

TEST_F(SpecialPagesTicketTest, ACoverFromTheInserterIsAnInterposer) {
  // The sheet's paper type and colour have no translation: the inserter
  // asks for none.
  const std::string ticket = Ticket(SpecialPagesValue().Cover(1, kBlank, kA4, 200, 200, kTrayOn).Bytes());
  ASSERT_FALSE(ticket.empty());
  EXPECT_EQ(Values(ticket, "//cover-front/media-col/media-type"), std::vector<std::string>{"interposer"});
  // A count of one shows that the size is left out as well, although kA4 does have a translation.
  EXPECT_EQ(Count(ticket, "//cover-front/media-col/*"), 1);
  EXPECT_EQ(Values(ticket, "//cover-type"), std::vector<std::string>{"print-none"});
}

// Each case has one number without an option in an otherwise good list: 64 lies beside the known
// cover printings 65 and 66, and 1 is not among the sides 80 and 81. The exception with colour 200
// contrasts with the inserter cover above, which accepts that colour since it never looks it up.
TEST_F(SpecialPagesTicketTest, AMissingTranslationDropsTheWholeTicket) {
  const struct {
    const char* what;
    SpecialPagesValue value;
  } cases[] = {
      {"cover printing", SpecialPagesValue().Cover(1, 64, kA4, kWhite, kPlain, kTrayOff)},
      {"paper type", SpecialPagesValue().Cover(1, kPrinted, kA4, kWhite, 3, kTrayOff)},
      {"paper colour", SpecialPagesValue().Cover(1, kPrinted, kA4, 3, kPlain, kTrayOff)},
      {"sides", SpecialPagesValue().Exception(1, 2, 1, kA4, kWhite, kPlain)},
      {"an exception has no inserter", SpecialPagesValue().Exception(1, 2, kOneSided, kA4, 200, kPlain)},
      {"the last record",
       SpecialPagesValue()
           .Cover(1, kPrinted, kA4, kWhite, kPlain, kTrayOff)
           .Insert(kAfter, 1, 1, kA4, kWhite, kPlain, kTrayOff)
           .Insert(kAfter, 2, 1, kA4, kWhite, 77, kTrayOff)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The output starts with text so that "unchanged" can be told from "emptied". The last case
    // matters most here: a cover and an insert translate before the third record fails, and still
    // none of their elements may reach `out`.
    std::string out = "header";
    const std::vector<BYTE> value = c.value.Bytes();
    EXPECT_FALSE(render::BuildSpecialPagesTicket(&model_, out, static_cast<DWORD>(value.size()), value.data()));
    EXPECT_EQ(out, "header");
  }
}

TEST_F(SpecialPagesTicketTest, ValuesWithoutRecordsGiveNoTicket) {
  const std::vector<BYTE> good = SpecialPagesValue().Cover(1, kPrinted, kA4, kWhite, kPlain, kTrayOff).Bytes();
  // The records start after 4 leading bytes, and a cover takes 14. Stopping at 4 + 13 = 17 bytes
  // therefore cuts off the last byte of the record.
  std::vector<BYTE> cut(good.begin(), good.begin() + 4 + 13);
  std::vector<BYTE> unknown = good;
  // Index 4 is the first byte after the leading four, where the first record's type stands.
  unknown[4] = 5;
  // Two kinds of refusal are covered: values of at most 4 bytes are not parsed at all, and longer
  // ones either fail to parse or parse to no record. The complete 14-byte record without its
  // terminator is refused too.
  const struct {
    const char* what;
    std::vector<BYTE> value;
  } cases[] = {
      {"1 byte", {1}},
      {"4 bytes", {1, 0, 0, 0}},
      {"4 bytes of a good value", std::vector<BYTE>(good.begin(), good.begin() + 4)},
      {"only the terminator", SpecialPagesValue().Bytes()},
      {"all zeros", std::vector<BYTE>(8283, 0)},
      {"a record cut off", cut},
      {"an unknown record type", unknown},
      {"no terminator", std::vector<BYTE>(good.begin(), good.begin() + 4 + 14)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out;
    EXPECT_FALSE(render::BuildSpecialPagesTicket(&model_, out, static_cast<DWORD>(c.value.size()), c.value.data()));
    EXPECT_EQ(out, "");
  }
  // The shortest value that holds a record: the record and its terminator.
  std::string out;
  // 4 + 14 + 1 = 19 bytes, one more than the refused case without a terminator. Whatever Bytes()
  // puts after the terminator is not needed.
  const std::vector<BYTE> shortest(good.begin(), good.begin() + 4 + 14 + 1);
  EXPECT_TRUE(render::BuildSpecialPagesTicket(&model_, out, static_cast<DWORD>(shortest.size()), shortest.data()));
}

TEST_F(SpecialPagesTicketTest, TablesComeFromTheOptions) {
  // A later option with the same number replaces an earlier one; an option
  // without both texts, or with a number that does not read, is left out.
  model_.AddOption("SPPaperType", "Second", {{"*Value:", "1"}});
  // The two features are joined by option name: SPPaperType's "Second" gives the number 1,
  // PaperType's "Second" the texts. Number 1 already belonged to the plain paper, so its
  // "stationery" gives way to "second".
  model_.AddOption("PaperType", "Second", {{"*QPIFSyntax:", "name"}, {"*QPIFValue:", "second"}});
  model_.AddOption("SPPaperType", "Half", {{"*Value:", "40"}});
  // Only the syntax is given, so number 40 gets no table entry at all, not one with an empty
  // value.
  model_.AddOption("PaperType", "Half", {{"*QPIFSyntax:", "name"}});
  model_.AddOption("SPPaperType", "Word", {{"*Value:", "forty-one"}});
  model_.AddOption("PaperType", "Word", {{"*QPIFSyntax:", "name"}, {"*QPIFValue:", "word"}});
  // Numbers are 16-bit keys; the records' bytes look them up as bytes, so
  // 0x141 is not found by 0x41.
  model_.AddOption("SPPaperType", "Wide", {{"*Value:", "321"}});
  // 321 is 0x141, whose low byte is 0x41 = 65. The entry has to be stored under the full 321; a
  // key cut to a byte would wrongly answer for paper type 65.
  model_.AddOption("PaperType", "Wide", {{"*QPIFSyntax:", "name"}, {"*QPIFValue:", "wide"}});
  // PaperType's options without a number of SPPaperType are not in it.
  model_.AddOption("PaperType", "Lonely", {{"*QPIFSyntax:", "name"}, {"*QPIFValue:", "lonely"}});

  // The writer is used directly because BuildSpecialPagesTicket keeps its own to itself, and the
  // tables are to be inspected through Data().
  render::QpifTicketWriter writer(&model_);
  const std::vector<BYTE> value = SpecialPagesValue().Cover(1, kPrinted, kA4, kWhite, 1, kTrayOff).Bytes();
  // Loading has to come before building: with no record loaded, BuildQpifTicketText succeeds
  // without writing anything. The tables are filled during the build, so Data() is of use only
  // after it.
  ASSERT_TRUE(writer.LoadSpecialPageEntries(value.data(), static_cast<DWORD>(value.size()), false));
  std::string out;
  ASSERT_TRUE(writer.BuildQpifTicketText(out));
  // Comparing the complete map also proves what is absent: no entry for "Half" (40), for "Word",
  // whose number does not read, or for "Lonely", which has no number.
  EXPECT_EQ(writer.Data().paperTypes,
            (render::QpifSyntaxValueTable{{1, {"name", "second"}}, {18, {"keyword", "tab-stock"}}, {321, {"name", "wide"}}}));
  EXPECT_EQ(writer.Data().insertPositions, (render::QpifOptionNameTable{{5, "Before"}, {6, "After"}}));
  EXPECT_EQ(writer.Data().sides.size(), 2u);
  EXPECT_EQ(Values(out, "//media-type"), std::vector<std::string>{"second"});

  // The same omissions seen from outside: a cover that asks for one of these types finds no
  // translation, and the whole ticket is dropped.
  for (const uint8_t type : {uint8_t{40}, uint8_t{41}, uint8_t{0x41}}) {
    SCOPED_TRACE(int{type});
    const std::vector<BYTE> v = SpecialPagesValue().Cover(1, kPrinted, kA4, kWhite, type, kTrayOff).Bytes();
    std::string none;
    EXPECT_FALSE(render::BuildSpecialPagesTicket(&model_, none, static_cast<DWORD>(v.size()), v.data()));
  }
}

TEST_F(SpecialPagesTicketTest, DescriptionTextsAreEscaped) {
  model_.AddOption("SPPaperColor", "Odd", {{"*Value:", "7"}});
  // Syntax and value are both description text, so both need escaping: a bare quote in the syntax
  // would end the attribute early, and "]]>" may not stand unescaped in XML character data.
  model_.AddOption("PaperColor", "Odd", {{"*QPIFSyntax:", "key\"word'"}, {"*QPIFValue:", "<&>]]>"}});
  const std::string ticket = Ticket(SpecialPagesValue().Cover(1, kPrinted, kA4, 7, kPlain, kTrayOff).Bytes());
  ASSERT_FALSE(ticket.empty());
  EXPECT_NE(ticket.find("<media-color syntax=\"key&quot;word&apos;\">&lt;&amp;&gt;]]&gt;</media-color>"),
            std::string::npos)
      << ticket;
  // Reading the values back through a parser shows that the escapes restore the original text, so
  // nothing is escaped twice.
  EXPECT_EQ(Values(ticket, "//media-color"), std::vector<std::string>{"<&>]]>"});
  EXPECT_EQ(Values(ticket, "//media-color/@syntax"), std::vector<std::string>{"key\"word'"});
}

TEST_F(SpecialPagesTicketTest, TextsXmlCannotCarryCountAsMissing) {
  // The NUL case passes its length of 5, since a plain literal would end at the NUL. When adding
  // cases, keep a character that is not a hex digit after each \x escape: the escape takes in
  // every hex digit that follows it.
  const struct {
    const char* what;
    std::string text;
    bool carried;
  } cases[] = {
      {"plain", "blue", true},
      {"UTF-8", "bl\xC3\xA4u \xE2\x82\xAC \xF0\x9F\x96\xA8", true},
      {"a control character", std::string("bl\x01ue"), false},
      {"a tab", "bl\tue", false},
      {"a line end", "bl\r\nue", false},
      {"a NUL", std::string("bl\0ue", 5), false},
      {"a lone continuation byte", "bl\x80ue", false},
      {"a cut sequence", "blu\xE2\x82", false},
      {"an overlong form", "\xC0\xAF", false},
      {"a surrogate", "\xED\xA0\x80", false},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
      {"U+FFFE", "\xEF\xBF\xBE", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(render::IsQpifText(c.text), c.carried);
    FakeSpecialPagesModel model;
    model.AddTicketOptions();
    // Only Blue's value is replaced, and the cover below asks for blue. A refused text therefore
    // counts as an untranslated colour, which drops the ticket, so the build result equals
    // `carried`.
    model.optionAttributes["PaperColor/Blue/*QPIFValue:"] = {c.text};
    const std::vector<BYTE> value = SpecialPagesValue().Cover(1, kPrinted, kA4, kBlue, kPlain, kTrayOff).Bytes();
    std::string out;
    EXPECT_EQ(render::BuildSpecialPagesTicket(&model, out, static_cast<DWORD>(value.size()), value.data()), c.carried);
    if (c.carried) {
      compat::testing::XmlOracle xml(out);
      EXPECT_TRUE(xml.ok()) << xml.error();
      EXPECT_EQ(xml.Strings("//media-color"), std::vector<std::string>{c.text});
    }
  }
}

TEST_F(SpecialPagesTicketTest, OnlyAnExactOnSwitchesTheTicketOn) {
  const struct {
    const char* option;  // null: the feature cannot be read
    bool on;
  } cases[] = {{"ON", true}, {"on", false}, {"On", false}, {"OFF", false}, {"ON ", false}, {"", false}, {nullptr, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option ? c.option : "(none)");
    if (c.option) {
      model_.current["pfsst_QPIF_SpecialPages"] = c.option;
    } else {
      // An absent entry is how the fake model presents a feature that cannot be read, which is
      // different from the empty string tested before it.
      model_.current.erase("pfsst_QPIF_SpecialPages");
    }
    EXPECT_EQ(render::IsQpifSpecialPagesOn(&model_), c.on);
  }
  EXPECT_FALSE(render::IsQpifSpecialPagesOn(nullptr));
}

TEST_F(SpecialPagesTicketTest, TheSummaryIsReadBySizeThenValue) {
  const std::vector<BYTE> value = SpecialPagesValue().Cover(1, kPrinted, kA4, kWhite, kPlain, kTrayOff).Bytes();
  std::string text = "x";
  // Success here means that the header may go on, not that a ticket was added; only the text shows
  // that.
  EXPECT_TRUE(render::AppendSpecialPagesTicket(&model_, text)) << "no summary: the header goes on";
  EXPECT_EQ(text, "x");

  model_.binaryValues["SpecialPagesSummary"] = value;
  // The counter is cleared because the call above may have read as well. Two reads are then
  // expected: the size first, then the value.
  model_.binaryReads = 0;
  EXPECT_TRUE(render::AppendSpecialPagesTicket(&model_, text));
  EXPECT_EQ(model_.binaryReads, 2);
  // Seven characters are the "x" that was already there and the six of "<?xml "; the nine at the
  // end are CR LF and the seven of "</qpif>".
  EXPECT_EQ(text.substr(0, 7), "x<?xml ");
  EXPECT_EQ(text.substr(text.size() - 9), "\r\n</qpif>");

  // An empty summary gives no bytes to build from, so it behaves like an absent one: success, and
  // the text as it was.
  model_.binaryValues["SpecialPagesSummary"] = {};
  text = "x";
  EXPECT_TRUE(render::AppendSpecialPagesTicket(&model_, text));
  EXPECT_EQ(text, "x");
  EXPECT_TRUE(render::AppendSpecialPagesTicket(nullptr, text));
}

// The ticket in the job header of a PDEV.
class SpecialPagesHeaderTest : public render::testing::DdmPdevTest {
 protected:
  SpecialPagesHeaderTest() {
    auto model = std::make_unique<FakeSpecialPagesModel>();
    // The raw pointer has to be taken before the unique_ptr is moved into UseModel; through it the
    // tests go on changing the model that the PDEV uses.
    model_ = model.get();
    UseModel(std::move(model));
    model_->AddTicketOptions();
    model_->current["PDLKind"] = "PCL";
    model_->binaryValues["SpecialPagesSummary"] =
        SpecialPagesValue().Cover(1, kPrinted, kA4, kWhite, kPlain, kTrayOff).Bytes();
    Pdev()->Owner->JobDataReceiver = new render::CJobDataReceiver();
  }

  // Mode 1 builds the job header and mode 0 the trailer. The bytes are copied with their explicit
  // length before the buffer, which the callee allocates, is released with GlobalFree.
  std::string Build(int mode) {
    char* text = nullptr;
    DWORD length = 0;
    if (!render::BuildPjlJobHeader(Pdev()->Owner, &text, &length, mode, nullptr)) return "(failed)";
    std::string built(text, length);
    GlobalFree(text);
    return built;
  }

  FakeSpecialPagesModel* model_ = nullptr;
};

TEST_F(SpecialPagesHeaderTest, TheTicketPrecedesTheHeadersUniversalExit) {
  const std::string header = Build(1);
  // rfind with position 0 can match only at the very start, so this asks for a prefix: nothing may
  // precede the XML declaration.
  ASSERT_EQ(header.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<qpif ", 0), 0u) << header;
  const size_t end = header.find("</qpif>");
  ASSERT_NE(end, std::string::npos);
  // No line end after the last closing tag: the header's UEL follows it.
  EXPECT_EQ(header.substr(end + 7, 9), "\x1b%-12345X");
  // Seven is the length of "</qpif>", so the copy ends with the closing tag and the checks below
  // do not see the line ends of the PJL part. The nine characters compared above are ESC and the
  // eight of "%-12345X".
  const std::string ticket = header.substr(0, end + 7);
  EXPECT_EQ(ticket.find("\n"), ticket.find("\r\n") + 1) << "every line ends with CR LF";
  // Each LF has to follow a CR. Reading at - 1 stays in range because the ticket starts with "<",
  // so no LF is at index 0.
  for (size_t at = ticket.find('\n'); at != std::string::npos; at = ticket.find('\n', at + 1))
    EXPECT_EQ(ticket[at - 1], '\r');

  model_->current["pfsst_QPIF_SpecialPages"] = "on";
  EXPECT_EQ(Build(1).rfind("\x1b%-12345X", 0), 0u) << "no ticket";
  model_->current["pfsst_QPIF_SpecialPages"] = "ON";
  EXPECT_EQ(Build(0).find("qpif"), std::string::npos) << "the trailer has none";

  // A ticket that cannot be translated leaves the header as it is.
  const std::string plain = [&] {
    // With the switch off, the same job gives the reference header that the failed ticket is
    // compared with.
    model_->current["pfsst_QPIF_SpecialPages"] = "OFF";
    return Build(1);
  }();
  // The switch has to be on again before the comparison; left at "OFF", the headers would match
  // without the untranslatable cover printing 3 ever being looked up.
  model_->current["pfsst_QPIF_SpecialPages"] = "ON";
  model_->binaryValues["SpecialPagesSummary"] =
      SpecialPagesValue().Cover(1, 3, kA4, kWhite, kPlain, kTrayOff).Bytes();
  EXPECT_EQ(Build(1), plain);
}

// Every ticket the cases above build passes xmllint against the schema of
// the ticket (render/job/testdata/qpif_ticket.rng): its groups, the syntax
// attribute on every element below the template, the nesting.
TEST_F(SpecialPagesTicketTest, TicketsValidateAgainstTheSchema) {
  if (kp_testing::FindProgram("xmllint").empty()) KP_MISSING_PEER() << "xmllint is not installed";
  // The pair need not be numeric: "a" and "b" are carried into the ticket with the syntax
  // "keyword", and the schema has to accept that.
  model_.AddOption("SPPaperSize", "Pair", {{"*Value:", "300"}, {"*QPIFSyntax:", "keyword"}, {"*QPIFValue:", "(a,b)"}});
  // The first list mixes both covers, inserts and exceptions, with and without inserter and size,
  // and has an insert after the exceptions that opens a second insert-sheet. The second is a lone
  // back cover without media-size, small enough to be damaged in one precise place below. The
  // third takes the page range up to 65535.
  const std::vector<std::vector<BYTE>> values = {
      SpecialPagesValue()
          .Cover(1, kPrinted, kA4, kWhite, kPlain, kTrayOff)
          .Cover(2, kBlank, 300, kBlue, kTab2, kTrayOn)
          .Insert(kAfter, 3, 2, kSpecifySize, kBlue, kTab2, kTrayOff, 60, 50)
          .Insert(kBefore, 7, 1, kBare, kWhite, kPlain, kTrayOn)
          .Exception(5, 7, kLongEdge, kA4, kWhite, kPlain)
          .Exception(9, 9, kOneSided, 300, kBlue, kTab2)
          .Insert(kAfter, 9, 1, 999, kWhite, kPlain, kTrayOff)
          .Bytes(),
      SpecialPagesValue().Cover(2, kBlank, kBare, kWhite, kPlain, kTrayOff).Bytes(),
      SpecialPagesValue().Exception(1, 65535, kOneSided, kSpecifySize, kWhite, kPlain, 65535, 1).Bytes(),
  };
  kphost::pclxl::testing::ScratchFolder folder("kp-qpif");
  // The schema path has to stay at index 3, since the runs on the damaged tickets take it from
  // argv[3]. The ticket files are appended after it, and one xmllint run checks them together.
  std::vector<std::string> argv = {
      "xmllint", "--noout", "--relaxng",
      (compat::testing::SourceDir() / "render/job/testdata/qpif_ticket.rng").string()};
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string ticket = Ticket(values[i]);
    ASSERT_FALSE(ticket.empty()) << i;
    const auto file = folder.path() / ("ticket" + std::to_string(i) + ".xml");
    // Binary mode keeps the CR LF as written on each platform. The temporary stream closes at the
    // end of the statement, so the file is complete before xmllint opens it.
    std::ofstream(file, std::ios::binary) << ticket;
    argv.push_back(file.string());
  }
  const auto run = kphost::pclxl::testing::RunProgram(argv, folder.path());
  EXPECT_TRUE(run.Succeeded()) << run.Describe();

  // The schema refuses what the ticket must not be: an element below the
  // template without its syntax, and a media-col outside a group.
  std::string ticket = Ticket(values[1]);
  // Each entry damages its own copy of the ticket. The lengths have to match the texts removed: 17
  // for the syntax attribute with its leading space, 32 for the whole opening tag. In the third,
  // "cover-side" is as long as "cover-back", so the position of the closing tag found in the
  // untouched ticket still holds after the opening tag is renamed.
  const std::vector<std::string> broken = {
      std::string(ticket).replace(ticket.find(" syntax=\"keyword\""), 17, ""),
      std::string(ticket).replace(ticket.find("<cover-back syntax=\"collection\">"), 32, "<cover-back>"),
      std::string(ticket).replace(ticket.find("cover-back"), 10, "cover-side").replace(ticket.rfind("cover-back"), 10,
                                                                                       "cover-side"),
  };
  for (size_t i = 0; i < broken.size(); ++i) {
    SCOPED_TRACE(i);
    const auto file = folder.path() / ("broken" + std::to_string(i) + ".xml");
    std::ofstream(file, std::ios::binary) << broken[i];
    compat::testing::XmlOracle xml(broken[i]);
    // The damaged text must still parse; otherwise xmllint would refuse it for its XML and say
    // nothing about the schema.
    ASSERT_TRUE(xml.ok()) << "well-formed, only not a ticket";
    const auto refused = kphost::pclxl::testing::RunProgram(
        {"xmllint", "--noout", "--relaxng", argv[3], file.string()}, folder.path());
    // A nonzero exit code counts only if the program really started, so a failure to launch
    // xmllint is not taken for a refusal.
    EXPECT_TRUE(refused.started && refused.exitCode != 0) << refused.Describe();
  }
}

}  // namespace
