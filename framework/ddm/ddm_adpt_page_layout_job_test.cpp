/*
 * Exercises the ids for page composition, mixed-page orientation, delayed-print time and stamp
 * scale against small printer descriptions. A test builds a description, starts the DDM on it,
 * then either puts an option and reads the id, or writes the id and looks at the option. Starting
 * has to come first, because the description supplies the options that the ids work on. Table rows
 * that share one start also share its options, so a row can begin from what the row before it
 * left.
 */
#include "framework/ddm/ddm_adpt_page_layout_job.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/testing/ddm_adapter_fixture.h"

namespace Kppf {
namespace {

using testing::DescriptionBuilder;

class PageLayoutJobDdmTest : public testing::DdmAdapterTest {
 protected:
  // "Weird" is an option without a code of its own: the tests expect it to read as 0 for the page
  // layout and as 1 for the orientation. The last two features have no option list, so a test can
  // put free text in them.
  static void Layout(DescriptionBuilder& d, const std::string& pdl) {
    d.Feature("PDLKind", {"PCL", "PS", "QWL", "TRNL"}, pdl);
    d.Feature("PageLayout", {"None", "Poster", "Booklet", "Weird"});
    d.Feature("BookletLayout", {"Off", "On"});
    d.Feature("MixPageOrientation", {"Portrait", "Landscape", "Weird"});
    d.Feature("DelayedPrintTime", {}, "0");
    d.Feature("wmScale", {}, "10");
  }
  // With an empty model id the description gets no "*ModelID:" entry at all, which the orientation
  // tests treat as a case of its own.
  void StartLayout(const std::string& pdl = "PCL", const std::string& modelId = {}) {
    DescriptionBuilder d;
    if (!modelId.empty()) d.Global("*ModelID:", modelId);
    Layout(d, pdl);
    StartDdm(d);
  }
};

// ---- page composition

TEST_F(PageLayoutJobDdmTest, PageCompositionReads) {
  StartLayout();
  const char* rows[][2] = {{"None", "0"}, {"Poster", "1"}, {"Booklet", "2"}, {"Weird", "0"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row[0]);
    Put("PageLayout", row[0]);
    EXPECT_EQ(ReadId(321), row[1]);
  }
}

TEST_F(PageLayoutJobDdmTest, PageCompositionWrites) {
  StartLayout("PCL");
  // The rows run in order without a reset. A 2 comes before each of 1, 0 and 7 so that the booklet
  // is "On" beforehand, and "Off" afterwards proves that the write cleared it. The unknown value 7
  // is accepted and stored as "None".
  struct Case {
    int32_t value;
    HRESULT hr;
    const char* layout;
    const char* booklet;
  } cases[] = {
      {2, S_OK, "Booklet", "On"}, {1, S_OK, "Poster", "Off"}, {2, S_OK, "Booklet", "On"},
      {0, S_OK, "None", "Off"},   {2, S_OK, "Booklet", "On"}, {7, S_OK, "None", "Off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(WriteId(321, c.value), c.hr);
    EXPECT_EQ(Now("PageLayout"), c.layout);
    EXPECT_EQ(Now("BookletLayout"), c.booklet);
  }
}

TEST_F(PageLayoutJobDdmTest, NoPosterUnderPostScript) {
  StartLayout("PS");
  // Both options are moved to the booklet first, so that the refused poster can be seen to leave
  // them alone.
  Put("PageLayout", "Booklet");
  Put("BookletLayout", "On");
  EXPECT_EQ(WriteId(321, 1), E_FAIL);
  EXPECT_EQ(Now("PageLayout"), "Booklet");
  EXPECT_EQ(Now("BookletLayout"), "On");
  EXPECT_EQ(WriteId(321, 0), S_OK);
  EXPECT_EQ(Now("PageLayout"), "None");
}

TEST_F(PageLayoutJobDdmTest, PosterNeedsThePdlKind) {
  DescriptionBuilder d;
  d.Feature("PageLayout", {"None", "Poster", "Booklet"});
  d.Feature("BookletLayout", {"Off", "On"});
  StartDdm(d);
  // Without "PDLKind" a poster is refused just as under PostScript, and 1 is missing from the list
  // too.
  EXPECT_EQ(WriteId(321, 1), E_FAIL);
  EXPECT_EQ(Now("PageLayout"), "None");
  EXPECT_EQ(List(321), (std::vector<int32_t>{0, 2}));
}

TEST_F(PageLayoutJobDdmTest, PageCompositionListsPostersOnlyUnderQwl) {
  // Listing is stricter than writing: under PCL a write of 1 succeeds in PageCompositionWrites,
  // yet 1 is not listed here. The order counts as well, with the poster coming after the booklet.
  const std::pair<const char*, std::vector<int32_t>> cases[] = {
      {"PCL", {0, 2}}, {"PS", {0, 2}}, {"TRNL", {0, 2}}, {"QWL", {0, 2, 1}}};
  for (const auto& [pdl, list] : cases) {
    SCOPED_TRACE(pdl);
    StartLayout(pdl);
    EXPECT_EQ(List(321), list);
  }
}

// The booklet choice stays when the layout write is refused.
TEST_F(PageLayoutJobDdmTest, BookletWriteIsNotUndone) {
  DescriptionBuilder d;
  d.Feature("PDLKind", {"PCL"});
  // The layout is fixed by the administrator's customisation.
  DescriptionBuilder::Lock(d.Feature("PageLayout", {"None", "Poster", "Booklet"}), "None");
  d.Feature("BookletLayout", {"Off", "On"});
  d.Customized();
  StartDdm(d);
  // The exact status is left open; the test asks only that it is not S_OK. A caller must expect
  // the mixed state below, booklet "On" with layout "None", after such a failure.
  EXPECT_NE(WriteId(321, 2), S_OK);
  EXPECT_EQ(Now("BookletLayout"), "On");
  EXPECT_EQ(Now("PageLayout"), "None");
}

// ---- orientation of mixed page sizes

TEST_F(PageLayoutJobDdmTest, MixedPageOrientationByModelFamily) {
  // Inverted models use 0 for "Landscape", the others 2; "Portrait" is 1 for both. 0x17C0 shows
  // that the whole id counts: its last three digits are those of the inverted 0x7C0, yet it is not
  // inverted.
  struct Case {
    const char* modelId;
    bool inverted;
  } cases[] = {
      {"0x7B1", true}, {"0x7C0", true},  {"0x7D4", true},  {"0x80F", true},  {"0x812", true},
      {"0x820", true}, {"0x833", true},  {"0x84E", true},  {"0x850", true},  {"0x862", true},
      {"0x7E0", false}, {"0x7A0", false}, {"0x880", false}, {"0x17C0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modelId);
    StartLayout("PCL", c.modelId);
    Put("MixPageOrientation", "Landscape");
    EXPECT_EQ(ReadId(328), c.inverted ? "0" : "2");
    Put("MixPageOrientation", "Portrait");
    EXPECT_EQ(ReadId(328), "1");
    Put("MixPageOrientation", "Weird");
    EXPECT_EQ(ReadId(328), "1");
    EXPECT_EQ(WriteId(328, c.inverted ? 0 : 2), S_OK);
    EXPECT_EQ(Now("MixPageOrientation"), "Landscape");
    EXPECT_EQ(WriteId(328, 1), S_OK);
    EXPECT_EQ(Now("MixPageOrientation"), "Portrait");
    // The other family's landscape code is accepted but does not give "Landscape". The option is
    // already "Portrait" here, so the row does not tell a write of "Portrait" from no write.
    EXPECT_EQ(WriteId(328, c.inverted ? 2 : 0), S_OK);
    EXPECT_EQ(Now("MixPageOrientation"), "Portrait");
    EXPECT_EQ(List(328), c.inverted ? (std::vector<int32_t>{0, 1}) : (std::vector<int32_t>{2, 1}));
  }
}

TEST_F(PageLayoutJobDdmTest, MixedPageOrientationWithoutAModelId) {
  StartLayout("PCL");
  Put("MixPageOrientation", "Landscape");
  // Without a model id, reads use the code of the models that are not inverted. The list is empty
  // but still reported as present, which is why the flag starts as false.
  EXPECT_EQ(ReadId(328), "2");
  bool listed = false;
  EXPECT_EQ(List(328, &listed), (std::vector<int32_t>{}));
  EXPECT_TRUE(listed);
}

// ---- delayed-print time

TEST_F(PageLayoutJobDdmTest, DelayedPrintTimeReadsTwoBytes) {
  StartLayout();
  // Id 451 is the high byte and 452 the low byte of a 16-bit number: 5130 is 20 * 256 + 10. -1 has
  // all bits set, so both bytes read 255, and text that is no number reads as 0.
  struct Case {
    const char* text;
    const char* high;
    const char* low;
  } cases[] = {
      {"5130", "20", "10"},  // 0x140A
      {"0", "0", "0"},
      {"0x1738", "23", "56"},
      {"65535", "255", "255"},
      {"70000", "17", "112"},  // 0x11170: bits above 15 are not read
      {"-1", "255", "255"},
      {"text", "0", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Put("DelayedPrintTime", c.text);
    EXPECT_EQ(ReadId(451), c.high);
    EXPECT_EQ(ReadId(452), c.low);
  }
}

TEST_F(PageLayoutJobDdmTest, DelayedPrintTimeWritesOneByte) {
  StartLayout();
  // A write replaces one byte, keeps the other and stores the result in decimal, even if the old
  // text was hexadecimal. Writing 30 to the low byte of 5130 gives 20 * 256 + 30 = 5150.
  struct Case {
    const char* start;
    WORD id;
    int32_t value;
    const char* after;
  } cases[] = {
      {"5130", 452, 30, "5150"},
      {"5130", 451, 9, "2314"},     // 0x090A
      {"0", 451, 23, "5888"},       // 0x1700
      {"70000", 452, 0, "4352"},    // 0x1100: bits above 15 dropped
      {"70000", 451, 0, "112"},
      {"5130", 452, 0x1FF, "5375"},  // only the low byte of the value
      {"5130", 451, -1, "65290"},    // 0xFF0A
      {"0x140A", 452, 11, "5131"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " " + std::to_string(c.id) + "=" + std::to_string(c.value));
    Put("DelayedPrintTime", c.start);
    EXPECT_EQ(WriteId(c.id, c.value), S_OK);
    EXPECT_EQ(Now("DelayedPrintTime"), c.after);
  }
}

TEST_F(PageLayoutJobDdmTest, DelayedPrintTimeWithoutItsFeature) {
  DescriptionBuilder d;
  d.Feature("PDLKind", {"PCL"});
  StartDdm(d);
  EXPECT_NE(ReadId(451), "0");
  EXPECT_EQ(WriteId(452, 1), E_FAIL);
  // Starts as true so that the false expected below must come from the call.
  bool listed = true;
  List(451, &listed);
  EXPECT_FALSE(listed);
}

// ---- stamp scale

TEST_F(PageLayoutJobDdmTest, StampScaleInTenths) {
  StartLayout();
  // Reads multiply the option by ten. The last row fails because ten times 2147483647 does not fit
  // in 32 bits.
  const char* reads[][2] = {{"15", "150"}, {"0", "0"}, {"-3", "-30"}, {"0x10", "160"}, {"2147483647", "E_FAIL"}};
  for (const auto& row : reads) {
    SCOPED_TRACE(row[0]);
    Put("wmScale", row[0]);
    EXPECT_EQ(ReadId(1856), row[1]);
  }
  // Writes divide by ten and drop the remainder towards zero, so 155 and 150 both store 15, 9
  // stores 0 and -155 stores -15.
  const std::pair<int32_t, const char*> writes[] = {{155, "15"}, {150, "15"}, {9, "0"}, {-155, "-15"},
                                                    {2000, "200"}};
  for (const auto& [value, after] : writes) {
    SCOPED_TRACE(value);
    EXPECT_EQ(WriteId(1856, value), S_OK);
    EXPECT_EQ(Now("wmScale"), after);
  }
}

TEST_F(PageLayoutJobDdmTest, StampScaleWithoutItsFeatureFails) {
  DescriptionBuilder d;
  d.Feature("PDLKind", {"PCL"});
  StartDdm(d);
  EXPECT_EQ(ReadId(1856), "E_FAIL");
  EXPECT_NE(WriteId(1856, 100), S_OK);
}

// ---- the DEVMODE of the call

TEST_F(PageLayoutJobDdmTest, ReadsAndWritesTheCallersDevmode) {
  // QWL and model 0x7E0 are chosen so that the poster (321 = 1) and the landscape code 2 are valid
  // values in the writes below.
  StartLayout("QWL", "0x7E0");
  DEVMODEW devmode{};
  devmode.dmSize = sizeof devmode;
  const std::pair<WORD, int32_t> writes[] = {{321, 1}, {321, 2}, {328, 2}, {451, 3}, {452, 4}, {1856, 120}};
  for (const auto& [id, value] : writes) {
    SCOPED_TRACE(std::to_string(id) + "=" + std::to_string(value));
    // Structured bindings are captured by copy: clang 14 cannot capture them.
    EXPECT_TRUE(PassesDevmode(devmode, [&, id = id, value = value](DEVMODEW* dm, DWORD size) {
      Ddm().SetValue(dm, size, id, value);
    }));
  }
  for (WORD id : {321, 328, 451, 452, 1856}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(PassesDevmode(devmode, [&](DEVMODEW* dm, DWORD size) {
      int32_t value = 0;
      Ddm().GetValue(dm, size, id, &value);
    }));
  }
}

}  // namespace
}  // namespace Kppf
