#include "render/entry/model_queries.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "compat/memory.h"
#include "framework/jobheader/job_header_generator.h"
#include "framework/platform/value_scrambler.h"
#include "render/job/job_data_receiver.h"
#include "render/testing/ddm_pdev_fixture.h"
#include "render/testing/plugin_fixture.h"

namespace {

using render::testing::DdmPdevTest;

class ModelQueriesTest : public DdmPdevTest {
 protected:
  render::COemPdev* Owner() { return Pdev()->Owner; }
};

// A paper without a map value gives 256, and SpecifySize gives 256 even with a map of 9, so the
// option name is decided first. A leading 0x or 0X selects base 16, so "0X1f" is 1 * 16 + 15 = 31.
// Text that does not parse gives 0, not 256.
TEST_F(ModelQueriesTest, PaperCodeComesFromTheOptionsMapValue) {
  const struct {
    const char* option;
    const char* map;  // null: no "*DdmMap:"
    int32_t code;
  } cases[] = {
      {"A4", nullptr, 256},   // no map: a user-defined size
      {"A4", "0x10", 16},     // hexadecimal
      {"A4", "0X1f", 31},
      {"A4", "9", 9},         // decimal
      {"A4", "nine", 0},      // does not parse
      {"A4", "0x", 0},
      {"SpecifySize", "9", 256},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + (c.map ? c.map : "(none)"));
    Model().current["PaperSize"] = c.option;
    // Each row starts without a map, so a row with a null map really has none, wherever it stands
    // in the table.
    Model().optionAttributes.clear();
    if (c.map) Model().optionAttributes[std::string("PaperSize/") + c.option + "/*DdmMap:"] = {c.map};
    EXPECT_EQ(render::CPaperQuery(&Model()).GetPaperSizeCode(), c.code);
  }
  // A missing PaperSize option is a different case from a paper without a map: it gives 0 instead
  // of 256.
  Model().current.erase("PaperSize");
  EXPECT_EQ(render::CPaperQuery(&Model()).GetPaperSizeCode(), 0);
}

TEST_F(ModelQueriesTest, OutputPaperInitialFollowsThePaperSize) {
  Model().current["PaperSize"] = "A3";
  Model().current["OutputPaperSize"] = "INITIAL";
  char name[render::kPaperOptionBufferBytes] = {};
  // INITIAL is resolved to the current paper only by the name query, which gives "A3". The code
  // query below hands out kFollowPaperCode and leaves the resolving to its caller.
  ASSERT_TRUE(render::GetOutputPaperSizeName(Owner(), name));
  EXPECT_STREQ(name, "A3");
  EXPECT_EQ(render::CPaperQuery(&Model()).GetOutputPaperSizeCode(), render::kFollowPaperCode);

  Model().current["OutputPaperSize"] = "Letter";
  // The output paper's code is looked up under PaperSize, not under OutputPaperSize, so this key
  // is the one that makes "Letter" give 1.
  Model().optionAttributes["PaperSize/Letter/*DdmMap:"] = {"1"};
  ASSERT_TRUE(render::GetOutputPaperSizeName(Owner(), name));
  EXPECT_STREQ(name, "Letter");
  EXPECT_EQ(render::CPaperQuery(&Model()).GetOutputPaperSizeCode(), 1);

  // An option that does not fit the 32-byte buffer is refused.
  Model().current["OutputPaperSize"] = std::string(32, 'x');
  // 32 characters need 33 bytes with the terminator. The buffer still holds "Letter" from the call
  // before, so the empty string shows that a refusal clears it.
  EXPECT_FALSE(render::GetOutputPaperSizeName(Owner(), name));
  EXPECT_STREQ(name, "");
}

// Starts from margins switched on, A4 with code 9 as the paper, and a default row of 1, 2, 3, 4.
// Default and numbered rows share the same four suffixes, so SetRow writes either kind, depending
// on the prefix.
class MarginRowsTest : public ModelQueriesTest {
 protected:
  MarginRowsTest() {
    Model().current["SpecifyMargins"] = "On";
    Model().current["PaperSize"] = "A4";
    Model().current["dmPaperSize"] = "9";
    Model().optionAttributes["PaperSize/A4/*DdmMap:"] = {"9"};
    SetRow("Margins_", 1, 2, 3, 4);
  }
  void SetRow(const std::string& prefix, int l, int r, int t, int b) {
    Model().current[prefix + "Left"] = std::to_string(l);
    Model().current[prefix + "Right"] = std::to_string(r);
    Model().current[prefix + "Top"] = std::to_string(t);
    Model().current[prefix + "Bottom"] = std::to_string(b);
  }
};

// Rows 1 and 2 name something other than A4 and are passed over. Rows 3 and 5 both name it, and
// the lower number wins, so the margins are 30 to 33 and not 50 to 53. With a matching row,
// paperCode is the paper's own map value, 9.
TEST_F(MarginRowsTest, FirstEntryRowOfThePaperGivesTheMargins) {
  Model().current["SpecifyMarginsPaperSize"] = "On";
  Model().current["MarginsEntry1_PaperSize"] = "NotDefined";
  Model().current["MarginsEntry2_PaperSize"] = "Letter";
  Model().current["MarginsEntry3_PaperSize"] = "A4";
  Model().current["MarginsEntry5_PaperSize"] = "A4";
  SetRow("MarginsEntry3_", 30, 31, 32, 33);
  SetRow("MarginsEntry5_", 50, 51, 52, 53);
  render::PrintMarginRecord m{};
  ASSERT_TRUE(render::GetSpecifiedMargins(&Model(), &m));
  EXPECT_EQ(m.dmPaperSize, 9);
  EXPECT_EQ(m.paperCode, 9);
  EXPECT_EQ(m.left, 30);
  EXPECT_EQ(m.right, 31);
  EXPECT_EQ(m.top, 32);
  EXPECT_EQ(m.bottom, 33);
}

// A paperCode of 256 marks margins taken from the default row, although the map of A4 says 9. The
// first case has the rows on but none for A4; the second has a row for A4 but the rows off.
TEST_F(MarginRowsTest, WithoutAMatchingRowTheDefaultRowAndCode256) {
  const struct {
    const char* name;
    const char* specifyPaperSize;
  } cases[] = {{"no row names A4", "On"}, {"entry rows off", "Off"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Model().current["SpecifyMarginsPaperSize"] = c.specifyPaperSize;
    // The std::string on the right makes this a comparison of text; two plain char pointers would
    // be compared by address.
    Model().current["MarginsEntry1_PaperSize"] = c.specifyPaperSize == std::string("On") ? "Letter" : "A4";
    SetRow("MarginsEntry1_", 10, 11, 12, 13);
    render::PrintMarginRecord m{};
    ASSERT_TRUE(render::GetSpecifiedMargins(&Model(), &m));
    EXPECT_EQ(m.paperCode, 256);
    EXPECT_EQ(m.left, 1);
    EXPECT_EQ(m.right, 2);
    EXPECT_EQ(m.top, 3);
    EXPECT_EQ(m.bottom, 4);
  }
}

TEST_F(MarginRowsTest, AMissingMarginClearsTheRecord) {
  Model().current.erase("Margins_Top");
  // The sevens show what the query writes: one missing value out of four fails the whole read and
  // zeroes the record, so no half-filled margins remain.
  render::PrintMarginRecord m{7, 7, 7, 7, 7, 7};
  EXPECT_FALSE(render::GetSpecifiedMargins(&Model(), &m));
  EXPECT_EQ(m.dmPaperSize, 0);
  EXPECT_EQ(m.paperCode, 0);
  EXPECT_EQ(m.left, 0);

  // Margins that are not specified leave the record alone.
  Model().current["SpecifyMargins"] = "Off";
  render::PrintMarginRecord kept{7, 7, 7, 7, 7, 7};
  // The result is false here as well, so it does not tell the two cases apart. Only the record
  // does: zeros after a failed read, the caller's own values when the setting is off.
  EXPECT_FALSE(render::GetSpecifiedMargins(&Model(), &kept));
  EXPECT_EQ(kept.left, 7);
}

TEST_F(ModelQueriesTest, ImageableAreaIsHandedOutAsLeftTopRightBottom) {
  // The model's order is top, bottom, right, left.
  Model().optionAttributes["PaperSize/A4/ImageableArea"] = {"4200", "292800", "205800", "4100"};
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  ASSERT_TRUE(render::GetImageableAreaByName(Owner(), "A4", &left, &top, &right, &bottom));
  // Left is the fourth stored value and bottom the second. Handing the values out in stored order
  // would give a left of 4200 and a top of 292800.
  EXPECT_EQ(left, 4100);
  EXPECT_EQ(top, 4200);
  EXPECT_EQ(right, 205800);
  EXPECT_EQ(bottom, 292800);

  // Without the fourth value there is no left edge, and the query fails instead of giving three
  // sides.
  Model().optionAttributes["PaperSize/A4/ImageableArea"] = {"4200", "292800", "205800"};
  EXPECT_FALSE(render::GetImageableAreaByName(Owner(), "A4", &left, &top, &right, &bottom));
}

TEST_F(ModelQueriesTest, OutputDimensionFallsBackToThePaperSizeOption) {
  Model().optionAttributes["PaperSize/A5/PaperDimension"] = {"148000", "210000"};
  int32_t w = 0, h = 0;
  ASSERT_TRUE(render::GetOutputPaperDimensionByName(Owner(), "A5", &w, &h));
  EXPECT_EQ(w, 148000);
  EXPECT_EQ(h, 210000);
  // Both keys now exist for A5. The result of 1 by 2 shows that the OutputPaperSize entry is
  // preferred and the PaperSize one serves only when that is absent.
  Model().optionAttributes["OutputPaperSize/A5/PaperDimension"] = {"1", "2"};
  ASSERT_TRUE(render::GetOutputPaperDimensionByName(Owner(), "A5", &w, &h));
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 2);
}

// The form name stays readable in each case, so the form type alone decides whether it is handed
// out.
TEST_F(ModelQueriesTest, FormNameOnlyForFormTypesZeroAndOne) {
  Model().rawOptionAttributes["PaperSize/A4/FormName"] = Model().RawText(u"A4");
  const struct {
    int32_t type;
    bool named;
  } cases[] = {{0, true}, {1, true}, {2, false}, {-1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    Model().rawOptionAttributes["PaperSize/A4/FormType"] = Model().RawValue(c.type);
    // The buffer starts non-empty, so the empty string expected for types 2 and -1 proves that the
    // query clears it when it refuses.
    WCHAR name[render::kPaperFormNameUnits] = {u'x'};
    EXPECT_EQ(render::GetPaperFormName(Owner(), "A4", name), c.named);
    EXPECT_EQ(std::u16string(name), c.named ? u"A4" : u"");
  }
}

TEST_F(ModelQueriesTest, DefaultPaperIsTheDescriptionsDefaultElseA4) {
  char name[8] = {};
  EXPECT_EQ(render::GetDefaultPaper(Owner(), name, sizeof name), 9) << "no default option";
  EXPECT_STREQ(name, "A4");

  Model().featureAttributes["PaperSize/*DefaultOption:"] = {"Letter"};
  Model().optionAttributes["PaperSize/Letter/*DdmMap:"] = {"1"};
  // Removes the "A4" of the first call, so that "Letter" can only come from the second.
  std::memset(name, 0, sizeof name);
  EXPECT_EQ(render::GetDefaultPaper(Owner(), name, sizeof name), 1);
  EXPECT_STREQ(name, "Letter");
  // A name as long as the buffer is not copied.
  char small[6] = {};
  // "Letter" needs 7 bytes with its terminator and the buffer has 6. The code is still returned,
  // so a nonzero result does not promise that a name was written.
  EXPECT_EQ(render::GetDefaultPaper(Owner(), small, sizeof small), 1);
  EXPECT_STREQ(small, "");

  DropModel();
  // Three bytes are exactly enough for "A4" and its terminator. Without a model the answer is the
  // same as without a default option.
  char none[3] = {};
  EXPECT_EQ(render::GetDefaultPaper(Owner(), none, sizeof none), 9);
  EXPECT_STREQ(none, "A4");
}

TEST_F(ModelQueriesTest, KeywordsAreCopiedOnlyWhenTheyFit) {
  Model().globals["*RMUserPaperUnit:"] = "10";
  // The keyword has two values, and only the first, "999", is handed out.
  Model().featureAttributes["Copies/*MaxValue:"] = {"999", "1"};
  char buffer[3] = {};
  // "10" fills the three bytes exactly with its terminator, while "999" needs a fourth, which is
  // why the same buffer is refused below and the wider one accepted.
  EXPECT_TRUE(render::GetDeviceKeyword(Owner(), "*RMUserPaperUnit:", sizeof buffer, buffer));
  EXPECT_STREQ(buffer, "10");
  EXPECT_FALSE(render::GetFeatureKeyword(Owner(), "Copies", "*MaxValue:", sizeof buffer, buffer));
  char wide[4] = {};
  EXPECT_TRUE(render::GetFeatureKeyword(Owner(), "Copies", "*MaxValue:", sizeof wide, wide));
  EXPECT_STREQ(wide, "999");
  EXPECT_FALSE(render::GetDeviceKeyword(Owner(), "*RMMissing:", sizeof buffer, buffer));

  Model().optionAttributes["PJLInfo/JOAU/*MaxLength:"] = {"32"};
  int32_t length = 0;
  EXPECT_TRUE(render::GetPjlMaxLength(Owner(), "JOAU", &length));
  EXPECT_EQ(length, 32);
  EXPECT_FALSE(render::GetPjlMaxLength(Owner(), "ACNA", &length));

  DropModel();
  // The keyword found above now fails: unlike the default paper, keywords have no fallback when
  // the model is gone.
  EXPECT_FALSE(render::GetDeviceKeyword(Owner(), "*RMUserPaperUnit:", sizeof buffer, buffer));
}

TEST_F(ModelQueriesTest, DeviceFontTableEndsWithAnEmptyRow) {
  Model().fonts = {"F1", "F2"};
  const char* attributes[] = {"DisplayName", "*FamilyName:", "*XFMName:"};
  for (const char* font : {"F1", "F2"}) {
    // Each value is the font name followed by the attribute name, such as "F2*FamilyName:", so a
    // mixed-up row or column would show.
    for (const char* a : attributes) Model().fontAttributes[std::string(font) + "/" + a] = {std::string(font) + a};
  }
  render::ModelFontNameRow* table = nullptr;
  ASSERT_TRUE(render::GetDeviceFontNames(Owner(), &table));
  // Rows keep the order of the font list, so F2 is row 1. No count is returned; the empty row 2 is
  // how a reader finds the end.
  EXPECT_EQ(std::u16string(table[1].familyName), u"F2*FamilyName:");
  EXPECT_EQ(table[2].displayName[0], u'\0');
  EXPECT_EQ(table[2].xfmName[0], u'\0');
  EXPECT_EQ(render::FindDeviceFontByXfmName(table, "F2*XFMName:"), &table[1]);
  EXPECT_EQ(render::FindDeviceFontByXfmName(table, "F3*XFMName:"), nullptr);
  // The caller owns the table and frees it with GlobalFree, after the last use of a row pointer
  // found in it.
  GlobalFree(table);

  // A font whose attribute cannot be read fails the table.
  Model().fontAttributes.erase("F2/*XFMName:");
  EXPECT_FALSE(render::GetDeviceFontNames(Owner(), &table));
  // The variable still held the address of the freed table before the failing call, so the query
  // must null it or a caller could free it twice.
  EXPECT_EQ(table, nullptr);
}

TEST(DeviceFontLookupTest, StopsAtTheEndRow) {
  render::ModelFontNameRow rows[3] = {};
  // copy writes no terminator; the zeros from the initialiser end the string.
  std::u16string(u"Mincho").copy(rows[0].xfmName, 6);
  // A row after the end row is never looked at.
  std::u16string(u"Gothic").copy(rows[2].xfmName, 6);
  EXPECT_EQ(render::FindDeviceFontByXfmName(rows, "Mincho"), &rows[0]);
  EXPECT_EQ(render::FindDeviceFontByXfmName(rows, "Gothic"), nullptr);
  // The end row's own xfmName is empty, so an empty name would match it if the end test did not
  // come first.
  EXPECT_EQ(render::FindDeviceFontByXfmName(rows, ""), nullptr);
}

TEST_F(ModelQueriesTest, PostScriptJobsKeepMailboxAndOffsetStacking) {
  const struct {
    const char* pdl;  // null: unreadable
    bool touched;
  } cases[] = {{"PS", false}, {nullptr, false}, {"PCL", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pdl ? c.pdl : "(none)");
    Model().current.clear();
    // The recorded writes must be emptied for each row, as the check at the end of the loop tells
    // a touched job from an untouched one by them.
    Model().optionWrites.clear();
    if (c.pdl) Model().current["PDLKind"] = c.pdl;
    Model().current["OutputMethod"] = "MailBin2";
    Model().current["OffsetStacking"] = "On";
    Kppf::CJobInfoTable table(Kppf::JobInfoTableHost::kRenderHook);
    // The result is false for all three languages, so it says nothing about whether an option was
    // changed.
    EXPECT_FALSE(render::ApplyJobOutputRules(&Model(), &table));
    EXPECT_EQ(Model().current["OffsetStacking"], c.touched ? "None" : "On");
    EXPECT_EQ(Model().optionWrites.empty(), !c.touched);
  }
}

TEST_F(ModelQueriesTest, AccountFieldIsEncodedIntoSixteenCharacters) {
  char field[render::kAccountFieldBytes];
  // The filler leaves no zero byte in the field, so strlen gives 16 only if the terminator is
  // written.
  std::memset(field, 'x', sizeof field);
  ASSERT_TRUE(render::EncodeAccountField("a long account password", field));
  EXPECT_EQ(std::strlen(field), 16u);
  EXPECT_EQ(std::string(field), Kppf::EncodeSecureValue("a long account password").substr(0, 16));
  // The short value's code fits whole. It is written over the longer one, so it needs its own
  // terminator to cut off the old tail.
  ASSERT_TRUE(render::EncodeAccountField("ab", field));
  EXPECT_EQ(std::string(field), Kppf::EncodeSecureValue("ab"));
}

TEST_F(ModelQueriesTest, JobNamesAreCopiedWhenTheyFit) {
  auto* receiver = new render::CJobDataReceiver();
  Owner()->JobDataReceiver = receiver;
  receiver->JobInfo.BuildIndex();
  // String 2 becomes the document name and string 6 the host address. The address used has 15
  // characters, the longest a dotted IPv4 address can be.
  receiver->JobInfo.SetString(2, "Report.docx");
  receiver->JobInfo.SetString(6, "192.168.100.200");
  render::JobNamesRecord names{};
  EXPECT_EQ(render::StoreJobNames(Owner(), &names), 1);
  EXPECT_EQ(std::u16string(names.documentName), u"Report.docx");
  EXPECT_EQ(std::u16string(names.hostAddress), u"192.168.100.200");

  char type[render::kJobTypeNameBytes];
  std::memset(type, 'x', sizeof type);
  // With no job type set the call still returns 1 and replaces the filler with an empty string.
  EXPECT_EQ(render::GetJobTypeName(type, &receiver->JobInfo), 1);
  EXPECT_STREQ(type, "");

  // The owner lets go of the receiver before it is deleted, so the last call sees a null pointer
  // and returns 0 instead of reading freed memory.
  Owner()->JobDataReceiver = nullptr;
  delete receiver;
  EXPECT_EQ(render::StoreJobNames(Owner(), &names), 0);
}

// The job header through the sample printer's own model.
class PjlHeaderTest : public render::testing::RenderPluginTest {};

TEST_F(PjlHeaderTest, HeaderIsTheGeneratorsForTheSameTableAndCounts) {
  sys_->clock().SetVirtual();  // both headers carry the same time of day
  InstallSample();
  render::testing::TestPdev& pdev = EnableTestPdev();
  render::COemPdev* owner = pdev.owner();
  ASSERT_NE(owner, nullptr);
  char* header = nullptr;
  DWORD length = 0;
  EXPECT_FALSE(render::BuildPjlJobHeader(owner, &header, &length, 1, nullptr)) << "no job data yet";

  owner->JobDataReceiver = new render::CJobDataReceiver();
  Kppf::JobPageCounts counts;
  counts.bookletPages = 8;
  // The fourth argument chooses the part: 1 builds the header, 0 the trailer.
  ASSERT_TRUE(render::BuildPjlJobHeader(owner, &header, &length, 1, &counts));
  ASSERT_NE(header, nullptr);
  // The length leaves out the terminator, which the buffer nevertheless has.
  EXPECT_EQ(std::strlen(header), length);

  std::string expected;
  Kppf::CJobHeaderGenerator generator(owner->Model, &owner->JobDataReceiver->JobInfo, &counts);
  ASSERT_TRUE(generator.BuildHeader(expected));
  EXPECT_EQ(std::string(header, length), expected);
  // Both sides come from the same generator, so this fixes the start independently: the PJL
  // universal exit sequence.
  EXPECT_EQ(expected.rfind("\x1b%-12345X", 0), 0u);
  GlobalFree(header);

  char* trailer = nullptr;
  ASSERT_TRUE(render::BuildPjlJobHeader(owner, &trailer, &length, 0, &counts));
  std::string expectedTrailer;
  ASSERT_TRUE(generator.BuildTrailer(expectedTrailer));
  EXPECT_EQ(std::string(trailer, length), expectedTrailer);
  GlobalFree(trailer);
}

TEST_F(PjlHeaderTest, StringModuleIsTheLastOfTheDescriptionsList) {
  InstallSample();
  render::testing::TestPdev& pdev = EnableTestPdev();
  WCHAR name[render::kStringResourceDllChars] = {};
  ASSERT_TRUE(render::GetStringResourceDllName(pdev.owner(), name));
  // The name comes from the installed sample description and not from values set here, so a change
  // to that description can fail this test.
  EXPECT_EQ(std::u16string(name), u"KPSAMPLE.DLL");
}

}  // namespace
