/*
 * Tests the tray paper adapter on a made-up device with eight trays, through the model's manager
 * and, for the id list and the feeder exchange, on the adapter class itself. StartTrays describes
 * the device and starts the model; a test then puts option texts into the features, reads or
 * writes ids, and compares numbers, results and the options left behind. Forms enter at two
 * points, shared ones in the spooler before the start and per-user ones in the forms database
 * after it. Several tests start the model again part-way to get another tray set, feeder or forms
 * list.
 */
#include "framework/ddm/ddm_adpt_tray_paper.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "compat/testing/spooler.h"
#include "compat/testing/system.h"
#include "framework/model/forms_database.h"
#include "framework/settings/feature.h"
#include "framework/testing/ddm_adapter_fixture.h"
#include "framework/testing/ddm_model_fixture.h"

namespace Kppf {
namespace {

using testing::DescriptionBuilder;

// The slots to which FeatureTrayOfSlot gives a tray number; the two have to agree.
constexpr int kSlots[] = {1, 2, 3, 4, 5, 6, 7, 11};
std::string Tray(int slot) { return std::to_string(slot == 11 ? 8 : slot); }

// The forms stores are process-wide: the base fixture releases them around
// each test.
class TrayPaperDdmTest : public testing::DdmAdapterTest {
 protected:
  // Trays 1 to 8 with every attribute; output sizes, paper types and
  // colours with their codes. No "HCFTray" feature when `hcf` is empty.
  void StartTrays(const std::string& trays = "Standard", const std::vector<std::string>& hcf = {},
                  const std::string& hcfOption = "", int missingTray = 0) {
    DescriptionBuilder d;
    d.Global("*MaxCommonForm:", "20").Global("*MaxLocalForm:", "20");
    d.Feature("TrayComposition", {"Standard", "4TrayHC"}, trays);
    // An empty list leaves the feature out, so HcfKind gives 0. That differs from a list with
    // "None" chosen, where a feeder is offered but not in use.
    if (!hcf.empty()) d.Feature("HCFTray", hcf, hcfOption);
    d.Feature("pfsst_FeedDirection", {"LF", "FB"});
    // The last four sizes get no "*DdmMap:" code below, so reading one of them has to go on to the
    // forms list.
    d.Feature("OutputPaperSize", {"SameAsPaperSize", "A4", "Letter", "U3 Third", "U6 Sixth", "S2 Shared", "Plain"});
    auto* output = d.Find("*Feature:", "OutputPaperSize");
    // 267 is one past the low form codes 262 to 266, so writing it reaches the search by code,
    // which skips this option and fails.
    output->Find("*Option:", "SameAsPaperSize")->With("*DdmMap:", "267");
    // Codes are given in hex as well as decimal: 0x9 has to read as 9, and 0x10 of the paper type
    // as 16.
    output->Find("*Option:", "A4")->With("*DdmMap:", "0x9");
    output->Find("*Option:", "Letter")->With("*DdmMap:", "1");
    // "Odd" gets no code, which makes reading it a failed lookup rather than an undefined type.
    d.Feature("PaperType", {"Plain", "Thick", "Odd"});
    d.Find("*Feature:", "PaperType")->Find("*Option:", "Plain")->With("*DdmMap:", "1");
    d.Find("*Feature:", "PaperType")->Find("*Option:", "Thick")->With("*DdmMap:", "0x10");
    d.Feature("PaperColor", {"White", "Blue"});
    d.Find("*Feature:", "PaperColor")->Find("*Option:", "White")->With("*DdmMap:", "1");
    d.Find("*Feature:", "PaperColor")->Find("*Option:", "Blue")->With("*DdmMap:", "5");
    for (int slot : kSlots) {
      // Leaves out all six features of the slot, while the adapter's table still names them.
      if (slot == missingTray) continue;
      const std::string n = Tray(slot);
      testing::TextFeature(d, "PaperSize_Tray" + n, "A4");
      testing::TextFeature(d, "PaperDirection_Tray" + n, "SEF");
      testing::TextFeature(d, "PaperType_Tray" + n, "Plain");
      // Each slot has its own dimensions, so an answer from the wrong tray shows: slot 5 has
      // 105000 micrometres and reads 1050, slot 11 has 111000 and reads 1110.
      testing::TextFeature(d, "PaperWidth_Tray" + n, std::to_string(100000 + slot * 1000));
      testing::TextFeature(d, "PaperLength_Tray" + n, std::to_string(200000 + slot * 1000));
      testing::TextFeature(d, "PaperColor_Tray" + n, "White");
    }
    StartDdm(d);
    // A fatal assertion in GoogleTest leaves only the function it stands in, so a failed start has
    // to be noticed here before the model is used.
    if (::testing::Test::HasFatalFailure()) return;
    // The options as the description lists them, without the forms.
    Replace<CFeature_PlugIn>("OutputPaperSize");
  }

  // Spooler forms offered as shared forms (before StartTrays).
  void SharedForm(const std::u16string& name, int32_t width, int32_t length) {
    compat::SpoolerForm form;
    form.name = name;
    form.flags = FORM_USER;
    // Windows gives form sizes in thousandths of a millimetre, so 100000 is 100 mm.
    form.size = SIZEL{width, length};
    form.imageableArea = RECTL{0, 0, width, length};
    ASSERT_TRUE(sys_->spooler().AddForm(form));
  }
  // A per-user form of the current user (after StartTrays; the list keeps
  // their names in sorted order).
  void UserForm(const std::u16string& name, int32_t width, int32_t length) {
    FormRecord record;
    // The local type is what the size read later finds as a per-user form.
    record.FormType = kFormTypeLocal;
    record.FormName = name;
    record.PaperDimension = {width, length};
    // The database is looked up by the model's manager, which is why StartTrays has to come first.
    ASSERT_TRUE(CForm::GetInstance(&Ddm())->AddForm(record));
  }
};

TEST_F(TrayPaperDdmTest, ListsTheHundredAndTwentyIdsSlotBySlot) {
  StartTrays();
  // Made by hand on the same manager, so that its answers are seen without the manager's routing
  // by id.
  CDdmAdpt_PaperInDevice adapter(&Ddm(), 0, 0);
  std::vector<WORD> ids;
  adapter.GetIds(ids);
  ASSERT_EQ(ids.size(), 120u);
  // Width, length, size, direction, type, colour of each slot.
  EXPECT_EQ(std::vector<WORD>(ids.begin(), ids.begin() + 12),
            (std::vector<WORD>{6190, 6205, 6145, 6160, 6175, 6295, 6191, 6206, 6146, 6161, 6176, 6296}));
  // Entries 84 to 95 are slots 15 and 16, as 14 times 6 is 84. Here the ids change blocks, the
  // width from 6204 to 6265.
  EXPECT_EQ(std::vector<WORD>(ids.begin() + 84, ids.begin() + 96),
            (std::vector<WORD>{6204, 6219, 6159, 6174, 6189, 6309, 6265, 6280, 6220, 6235, 6250, 6310}));
  EXPECT_EQ(std::vector<WORD>(ids.end() - 6, ids.end()), (std::vector<WORD>{6269, 6284, 6224, 6239, 6254, 6314}));
  // LookupTrayAttribute takes the first row with an id, so no two attributes may share one.
  EXPECT_EQ(std::set<WORD>(ids.begin(), ids.end()).size(), 120u);
  for (WORD id : ids) EXPECT_TRUE(Lists(id)) << id;
  // Ids beside the table are not the adapter's.
  int32_t value = 0;
  // 6144 is one below the first size id, and 6315 is one past the last colour id, 6310 + 4 = 6314.
  for (WORD id : {6144, 6315, 6325}) {
    EXPECT_FALSE(adapter.IsIdSupported(id)) << id;
    EXPECT_EQ(adapter.GetValue(nullptr, 0, id, &value), E_FAIL) << id;
    EXPECT_EQ(adapter.SetValue(nullptr, 0, id, 1), E_FAIL) << id;
  }
  std::vector<int32_t> values;
  EXPECT_TRUE(adapter.GetValueList(6145, values));
  EXPECT_TRUE(values.empty());
}

TEST_F(TrayPaperDdmTest, SlotsReadTheirTrayFeature) {
  // This tray set has slots 5 and 6, whose dimensions would read 0 on "Standard".
  StartTrays("4TrayHC");
  // Slot 11 is tray 8; slots 8 to 10 and 12 to 20 have no feature.
  const struct {
    int slot;
    const char* width;
  } cases[] = {{1, "1010"}, {2, "1020"}, {5, "1050"}, {6, "1060"}, {7, "1070"}, {11, "1110"},
               {8, "0"},    {9, "0"},    {10, "0"}, {12, "0"},   {15, "0"},   {16, "0"},  {20, "0"}};
  for (const auto& c : cases) {
    EXPECT_EQ(ReadId(TrayAttributeId(c.slot, kTrayPaperWidth)), c.width) << c.slot;
    // Follows from StartTrays: slot 11 has 200000 + 11000 micrometres and reads 2110.
    const std::string length = c.width == std::string("0") ? "0" : std::to_string(2000 + c.slot * 10);
    EXPECT_EQ(ReadId(TrayAttributeId(c.slot, kTrayPaperLength)), length) << c.slot;
  }
  Put("PaperSize_Tray8", "Letter");
  // 6155 is the size of slot 11 and 6152 that of slot 8, so tray 8 has to show under the first and
  // not under the second.
  EXPECT_EQ(ReadId(6155), "1");
  EXPECT_EQ(ReadId(6152), "0");
  EXPECT_EQ(ReadId(TrayAttributeId(8, kTrayPaperDirection)), "0");
  EXPECT_EQ(ReadId(TrayAttributeId(8, kTrayPaperType)), "0");
  EXPECT_EQ(ReadId(TrayAttributeId(8, kTrayPaperColor)), "0");
}

TEST_F(TrayPaperDdmTest, SlotsWithoutAFeatureTakeWritesWithoutEffect) {
  StartTrays();
  for (int kind = kTrayPaperSize; kind <= kTrayPaperColor; ++kind) {
    // On a tray with a feature a size of 9999 would be refused for want of an option; here the
    // empty feature name ends the write before the value is looked at.
    for (int32_t value : {0, 1, 5, 28, 273, 275, 9999}) {
      EXPECT_EQ(WriteId(TrayAttributeId(8, kind), value), S_OK) << kind << " " << value;
      EXPECT_EQ(WriteId(TrayAttributeId(20, kind), value), S_OK) << kind << " " << value;
    }
  }
  // If slot 8 were taken for tray 8, the writes above would show in the features of slot 11.
  for (int slot : {7, 11}) {
    const std::string n = Tray(slot);
    EXPECT_EQ(Now("PaperSize_Tray" + n), "A4");
    EXPECT_EQ(Now("PaperDirection_Tray" + n), "SEF");
    EXPECT_EQ(Now("PaperType_Tray" + n), "Plain");
    EXPECT_EQ(Now("PaperWidth_Tray" + n), std::to_string(100000 + slot * 1000));
    EXPECT_EQ(Now("PaperColor_Tray" + n), "White");
  }
}

TEST_F(TrayPaperDdmTest, TraySetDecidesWhichSlotsAreUndefined) {
  StartTrays("4TrayHC");
  // Trays 3 and 4 are not there: undefined size, no width or length.
  EXPECT_EQ(ReadId(6147), "273");
  // 6147 and 6148 are the sizes of slots 3 and 4; 6192 is the width of slot 3 and 6208 the length
  // of slot 4.
  EXPECT_EQ(ReadId(6148), "273");
  EXPECT_EQ(ReadId(6192), "0");
  EXPECT_EQ(ReadId(6208), "0");
  EXPECT_EQ(ReadId(6149), "9");
  EXPECT_EQ(ReadId(6194), "1050");

  // Now slots 5 and 6 are the missing pair: 6149 and 6150 are their sizes, 6194 the width of slot
  // 5 and 6210 the length of slot 6.
  StartTrays("Standard");
  EXPECT_EQ(ReadId(6147), "9");
  EXPECT_EQ(ReadId(6192), "1030");
  EXPECT_EQ(ReadId(6149), "273");
  EXPECT_EQ(ReadId(6150), "273");
  EXPECT_EQ(ReadId(6194), "0");
  EXPECT_EQ(ReadId(6210), "0");
  // The features themselves are untouched.
  EXPECT_EQ(Now("PaperWidth_Tray5"), "105000");
}

TEST_F(TrayPaperDdmTest, FeederSwapsItsSlotWithATrayBothWays) {
  // 6283 is the length of slot 19, 6280 + 3, and goes to that of slot 11, 6205 + 10 = 6215. Slot
  // 17 takes part under HCF2 alone, so the other options leave 6221 as it is, and 6144 is no id of
  // the table at all.
  const struct {
    WORD id;
    const char* option;
    WORD to;
  } cases[] = {
      {6221, "HCF2", 6151},   {6151, "HCF2", 6221},   {6266, "HCF2", 6196},   {6196, "HCF2", 6266},
      {6311, "HCF2", 6301},   {6236, "HCF2", 6166},   {6220, "HCF1A3", 6151}, {6151, "HCF1A3", 6220},
      {6222, "HCF2A3", 6151}, {6151, "HCF2A3", 6222}, {6223, "HCF2A3", 6155}, {6155, "HCF2A3", 6223},
      {6283, "HCF2A3", 6215}, {6221, "HCF1A3", 6221}, {6221, "HCF2A3", 6221}, {6221, "None", 6221},
      {6145, "HCF2", 6145},   {6144, "HCF2", 6144},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CDdmAdpt_PaperInDevice::RemapHcfTrayId(c.id, c.option), c.to) << c.id << " " << c.option;
}

TEST_F(TrayPaperDdmTest, FeederSlotAnswersFromTrayFeatures) {
  StartTrays("Standard", {"None", "HCF2"}, "HCF2");
  Put("PaperSize_Tray7", "Letter");
  // With the exchange on, slot 17 answers from tray 7, and slot 7 takes the place of slot 17,
  // which has no feature.
  EXPECT_EQ(ReadId(6221), "1");
  EXPECT_EQ(ReadId(6266), "1070");
  EXPECT_EQ(ReadId(6151), "0");
  EXPECT_EQ(ReadId(6196), "0");
  EXPECT_EQ(WriteId(6221, 9), S_OK);
  EXPECT_EQ(Now("PaperSize_Tray7"), "A4");
  // Succeeds but reaches no feature: tray 7 keeps the A4 written through slot 17 instead of
  // changing to Letter.
  EXPECT_EQ(WriteId(6151, 1), S_OK);
  EXPECT_EQ(Now("PaperSize_Tray7"), "A4");
  // 1234 tenths are stored as 123400 micrometres, in tray 7 because the width is exchanged just
  // like the size.
  EXPECT_EQ(WriteId(6266, 1234), S_OK);
  EXPECT_EQ(Now("PaperWidth_Tray7"), "123400");

  // The feeder not chosen: the slots read as they stand.
  StartTrays("Standard", {"None", "HCF2"}, "None");
  EXPECT_EQ(ReadId(6151), "9");
  EXPECT_EQ(ReadId(6221), "0");

  StartTrays("Standard", {"None", "HCF1A3", "HCF2A3"}, "HCF2A3");
  Put("PaperSize_Tray8", "Letter");
  // HCF2A3 exchanges two slots: 19 answers from slot 11, which is tray 8, and 18 from slot 7.
  EXPECT_EQ(ReadId(6223), "1");
  EXPECT_EQ(ReadId(6222), "9");
  EXPECT_EQ(ReadId(6155), "0");
}

TEST_F(TrayPaperDdmTest, SizeCodesComeFromOutputSizesAndPerUserForms) {
  // The expected codes show the per-user forms ahead of the shared ones in the list: U3 is at
  // position 2, which is 264, and U6 at position 5, the first of the high codes, 287.
  SharedForm(u"S1 Shared", 100000, 150000);
  SharedForm(u"S2 Shared", 110000, 160000);
  StartTrays();
  // One size does for all six, because the read finds a form by its name.
  for (const char16_t* name : {u"U1 First", u"U2 Second", u"U3 Third", u"U4 Fourth", u"U5 Fifth", u"U6 Sixth"})
    UserForm(name, 120000, 170000);
  const struct {
    const char* option;
    const char* value;
  } cases[] = {
      {"A4", "9"},                  // "*DdmMap:" of the output size
      {"Letter", "1"},              //
      {"U3 Third", "264"},          // third per-user form
      {"U6 Sixth", "287"},          // sixth
      {"S2 Shared", "275"},         // a shared form has no code
      {"Plain", "275"},             // an output size naming no form
      {"*Size:210000,297000", "275"},
      {"B5", "273"},                // not an output size
      {"*Undefined", "273"},
  };
  for (const auto& c : cases) {
    // The text goes straight into the feature, which also allows options the adapter would not
    // write itself, such as "B5".
    Put("PaperSize_Tray1", c.option);
    EXPECT_EQ(ReadId(6145), c.value) << c.option;
  }
}

TEST_F(TrayPaperDdmTest, UnknownSizesAreUndefinedOnlyOnTheDevicesTrays) {
  // The feeder is not chosen: only its options count.
  const struct {
    std::vector<std::string> hcf;
    int slot;
    const char* value;
  } cases[] = {
      {{}, 1, "273"},
      {{}, 2, "273"},
      {{}, 7, "0"},
      {{}, 11, "0"},
      {{"None", "HCF1A3"}, 7, "273"},
      {{"None", "HCF1A3"}, 11, "0"},
      {{"None", "HCF2"}, 7, "273"},
      {{"None", "HCF2"}, 11, "273"},
      {{"None", "HCF1A3", "HCF2A3"}, 11, "273"},
  };
  for (const auto& c : cases) {
    // With "None" chosen no id is exchanged, so slots 7 and 11 are read as themselves while
    // HcfKind still sees the feeder options.
    StartTrays("Standard", c.hcf, c.hcf.empty() ? "" : "None");
    // "B5" is neither an output size nor a size text, so the read gets as far as its last step,
    // the choice between 273 and 0.
    Put("PaperSize_Tray" + Tray(c.slot), "B5");
    EXPECT_EQ(ReadId(TrayAttributeId(c.slot, kTrayPaperSize)), c.value)
        << c.slot << " " << (c.hcf.empty() ? "" : c.hcf.back());
  }
}

TEST_F(TrayPaperDdmTest, SettingSizeByDimensionsPicksAFormOrWritesTheSize) {
  StartTrays();
  Put("PaperWidth_Tray1", "210000");
  Put("PaperLength_Tray1", "297000");
  // The tray reads 2100 by 2970 and no form is near, so the size text is written, back in
  // micrometres.
  EXPECT_EQ(WriteId(6145, 275), S_OK);
  EXPECT_EQ(Now("PaperSize_Tray1"), "*Size:210000,297000");
  EXPECT_EQ(ReadId(6145), "275");

  // Forms within 100 tenths of a millimetre either way round match, the
  // first in the list winning.
  const struct {
    int32_t width, length;
    const char* option;
  } cases[] = {
      {220000, 307000, "U1 Near"},   // both sides 10 mm longer
      {297000, 210000, "U1 Near"},   // turned
      {220100, 297000, "U2 Exact"},  // 10.1 mm off: the next form
      {210000, 287000, "U1 Near"},
  };
  for (const auto& c : cases) {
    StartTrays();
    UserForm(u"U1 Near", c.width, c.length);
    // This form fits exactly, so the stored name tells whether the earlier one was accepted. At
    // 220100 the first form is 2201 wide against 2100, one tenth too far, while 287000 is short by
    // exactly 100 and still passes.
    UserForm(u"U2 Exact", 210000, 297000);
    Put("PaperWidth_Tray1", "210000");
    Put("PaperLength_Tray1", "297000");
    EXPECT_EQ(WriteId(6145, 275), S_OK);
    EXPECT_EQ(Now("PaperSize_Tray1"), c.option) << c.width << "x" << c.length;
  }
}

TEST_F(TrayPaperDdmTest, SettingSizeByDimensionsWithoutFormsWritesTheTraySize) {
  // 1000 by 1000 tenths is too far from 2100 by 2970 for tray 2, and also from the 0 by 0 that
  // tray 5 reads, so neither write picks the form.
  SharedForm(u"S1 Far", 100000, 100000);
  StartTrays();
  Put("PaperWidth_Tray2", "210050");
  Put("PaperLength_Tray2", "297099");
  EXPECT_EQ(WriteId(6146, 275), S_OK);
  // Tenths of a millimetre, truncated, then back in micrometres.
  EXPECT_EQ(Now("PaperSize_Tray2"), "*Size:210000,297000");
  // Trays 5 and 6 read no dimensions on this tray set.
  Put("PaperSize_Tray5", "A4");
  EXPECT_EQ(WriteId(6149, 275), S_OK);
  EXPECT_EQ(Now("PaperSize_Tray5"), "*Size:0,0");
}

TEST_F(TrayPaperDdmTest, SettingSizeCodes) {
  SharedForm(u"S1 Shared", 100000, 150000);
  SharedForm(u"S2 Shared", 110000, 160000);
  SharedForm(u"S3 Shared", 120000, 170000);
  StartTrays();
  UserForm(u"U1 First", 90000, 140000);
  UserForm(u"U2 Second", 95000, 145000);
  // Two per-user and three shared forms fill positions 0 to 4, the codes 262 to 266. 287 and 301
  // are positions 5 and 19, past the end, and succeed without a write. 286, 302 and -1 lie outside
  // both ranges and fail because no output size has such a code.
  const struct {
    int32_t value;
    HRESULT result;
    const char* option;  // after the write, from "A4"
  } cases[] = {
      {262, S_OK, "U1 First"},  {263, S_OK, "U2 Second"}, {264, S_OK, "S1 Shared"}, {266, S_OK, "S3 Shared"},
      {267, E_FAIL, "A4"},      {287, S_OK, "A4"},        {301, S_OK, "A4"},        {273, S_OK, "*Undefined"},
      {0, S_OK, "A4"},          {1, S_OK, "Letter"},      {9, S_OK, "A4"},          {286, E_FAIL, "A4"},
      {302, E_FAIL, "A4"},      {-1, E_FAIL, "A4"},
  };
  for (const auto& c : cases) {
    // Set anew for each case, so that a refused or ignored write shows as A4.
    Put("PaperSize_Tray3", "A4");
    EXPECT_EQ(WriteId(6147, c.value), c.result) << c.value;
    EXPECT_EQ(Now("PaperSize_Tray3"), c.option) << c.value;
  }
}

TEST_F(TrayPaperDdmTest, FormPositionsOfReadAndWriteDiffer) {
  // A write counts every form of the list, a read only finds per-user
  // forms: a shared form written by position reads back as a size.
  SharedForm(u"S2 Shared", 110000, 160000);
  StartTrays();
  UserForm(u"U1 First", 90000, 140000);
  UserForm(u"U2 Second", 95000, 145000);
  // 264 is position 2, just after the two per-user forms. "S2 Shared" is also an output size
  // without a code, so the read below goes on to the forms and, finding no per-user form of that
  // name, gives 275.
  EXPECT_EQ(WriteId(6145, 264), S_OK);
  EXPECT_EQ(Now("PaperSize_Tray1"), "S2 Shared");
  EXPECT_EQ(ReadId(6145), "275");
}

TEST_F(TrayPaperDdmTest, WidthAndLengthInTenthsOfAMillimetre) {
  StartTrays("4TrayHC");
  // "12ab" is read as 12 and only then divided down to 0, whereas "abc" is 0 from the start. "
  // 2970" gives 29, its blanks skipped and its remainder dropped.
  const struct {
    const char* text;
    const char* value;
  } reads[] = {{"21000", "210"}, {"21099", "210"}, {"  2970", "29"}, {"-500", "-5"}, {"12ab", "0"},
               {"", "0"},        {"abc", "0"}};
  for (const auto& c : reads) {
    Put("PaperWidth_Tray1", c.text);
    EXPECT_EQ(ReadId(6190), c.value) << c.text;
  }
  EXPECT_EQ(WriteId(6190, 210), S_OK);
  EXPECT_EQ(Now("PaperWidth_Tray1"), "21000");
  EXPECT_EQ(WriteId(6205, 2970), S_OK);
  EXPECT_EQ(Now("PaperLength_Tray1"), "297000");
  EXPECT_EQ(Now("PaperSize_Tray1"), "A4");  // not a size by dimensions: left
  // A value whose micrometres do not fit is refused.
  EXPECT_EQ(WriteId(6190, 30000000), E_FAIL);
  // 30000000 times 100 is 3000000000, more than 2147483647, so the width from the earlier write
  // stays.
  EXPECT_EQ(Now("PaperWidth_Tray1"), "21000");
}

TEST_F(TrayPaperDdmTest, SizeByDimensionsFollowsANewWidthOrLength) {
  StartTrays();
  UserForm(u"U1 Card", 100000, 150000);
  Put("PaperWidth_Tray2", "210000");
  Put("PaperLength_Tray2", "297000");
  // The steps below mean something only if the size is now given by dimensions, hence the fatal
  // check.
  ASSERT_EQ(WriteId(6146, 275), S_OK);
  // The size still reads 275, so the width write sets it again and the text takes up the new
  // width.
  EXPECT_EQ(WriteId(6191, 1480), S_OK);
  EXPECT_EQ(Now("PaperSize_Tray2"), "*Size:148000,297000");
  // The length now equals that of the form, but the width is 480 tenths off, and turned round the
  // form is 500 off, so the text stays.
  EXPECT_EQ(WriteId(6206, 1500), S_OK);
  EXPECT_EQ(Now("PaperSize_Tray2"), "*Size:148000,150000");
  // Close enough to the form: the form takes over, and the size no longer
  // follows (a form that is no output size reads as undefined).
  EXPECT_EQ(WriteId(6191, 1050), S_OK);
  // 1050 is within 100 of the form's width of 1000 and the lengths are equal, so the form replaces
  // the size text.
  EXPECT_EQ(Now("PaperSize_Tray2"), "U1 Card");
  EXPECT_EQ(ReadId(6146), "273");
  // The size reads 273 by now, not 275, so only the width is stored.
  EXPECT_EQ(WriteId(6191, 2000), S_OK);
  EXPECT_EQ(Now("PaperSize_Tray2"), "U1 Card");
  EXPECT_EQ(Now("PaperWidth_Tray2"), "200000");
}

TEST_F(TrayPaperDdmTest, FeedDirection) {
  StartTrays();
  // Turning the feed direction turns the code of the same option, and text that is neither "SEF"
  // nor "LEF" reads 0 in both directions.
  const struct {
    const char* feed;
    const char* option;
    const char* value;
  } reads[] = {{"LF", "SEF", "2"}, {"FB", "SEF", "1"}, {"LF", "LEF", "1"},
               {"FB", "LEF", "2"}, {"LF", "*Undefined", "0"}, {"FB", "", "0"}};
  for (const auto& c : reads) {
    Put("pfsst_FeedDirection", c.feed);
    Put("PaperDirection_Tray2", c.option);
    EXPECT_EQ(ReadId(6161), c.value) << c.feed << " " << c.option;
  }
  // 7 is no direction code, yet the write succeeds and stores "*Undefined", just as 0 does.
  const struct {
    const char* feed;
    int32_t value;
    const char* option;
  } writes[] = {{"FB", 1, "SEF"}, {"LF", 1, "LEF"}, {"FB", 2, "LEF"}, {"LF", 2, "SEF"}, {"LF", 0, "*Undefined"},
                {"FB", 7, "*Undefined"}};
  for (const auto& c : writes) {
    Put("pfsst_FeedDirection", c.feed);
    Put("PaperDirection_Tray2", "SEF");
    EXPECT_EQ(WriteId(6161, c.value), S_OK);
    EXPECT_EQ(Now("PaperDirection_Tray2"), c.option) << c.feed << " " << c.value;
  }
}

TEST_F(TrayPaperDdmTest, PaperTypeAndColourCodes) {
  StartTrays();
  // "Film" and "Mauve" are not in the lists and read as the undefined codes, 28 for a type and 0
  // for a colour.
  const struct {
    const char* feature;
    WORD id;
    const char* option;
    const char* value;
  } reads[] = {
      {"PaperType_Tray1", 6175, "Plain", "1"}, {"PaperType_Tray1", 6175, "Thick", "16"},
      {"PaperType_Tray1", 6175, "Film", "28"}, {"PaperType_Tray1", 6175, "", "28"},
      {"PaperType_Tray1", 6175, "Odd", "E_FAIL"},  // a listed type without a code
      {"PaperColor_Tray1", 6295, "Blue", "5"}, {"PaperColor_Tray1", 6295, "Mauve", "0"},
      {"PaperColor_Tray1", 6295, "", "0"},
  };
  for (const auto& c : reads) {
    Put(c.feature, c.option);
    EXPECT_EQ(ReadId(c.id), c.value) << c.feature << " " << c.option;
  }
  // The undefined codes are not alike on writing: 28 has a case of its own in the type setter, but
  // colour 0 is searched for like any other code and no option has it.
  const struct {
    const char* feature;
    WORD id;
    int32_t value;
    HRESULT result;
    const char* option;
  } writes[] = {
      {"PaperType_Tray1", 6175, 28, S_OK, "*Undefined"}, {"PaperType_Tray1", 6175, 16, S_OK, "Thick"},
      {"PaperType_Tray1", 6175, 99, E_FAIL, "Plain"},    {"PaperColor_Tray1", 6295, 5, S_OK, "Blue"},
      {"PaperColor_Tray1", 6295, 0, E_FAIL, "White"},
  };
  for (const auto& c : writes) {
    // Both features start from a known option, so a refused write shows as that option unchanged.
    Put("PaperType_Tray1", "Plain");
    Put("PaperColor_Tray1", "White");
    EXPECT_EQ(WriteId(c.id, c.value), c.result) << c.feature << " " << c.value;
    EXPECT_EQ(Now(c.feature), c.option) << c.feature << " " << c.value;
  }
}

TEST_F(TrayPaperDdmTest, TrayFeaturesThatCannotBeRead) {
  StartTrays("Standard", {}, "", 2);
  // Size: success with the value untouched. Direction and dimensions: the
  // failure, untouched. Type and colour: the failure with their undefined
  // codes.
  const struct {
    WORD id;
    bool ok;
    int32_t value;
  } cases[] = {{6146, true, -7}, {6161, false, -7}, {6191, false, -7},
               {6206, false, -7}, {6176, false, 28}, {6296, false, 0}};
  for (const auto& c : cases) {
    // None of these reads answers -7, so finding it afterwards means the value was left alone.
    int32_t value = -7;
    EXPECT_EQ(Ddm().GetValue(nullptr, 0, c.id, &value) == S_OK, c.ok) << c.id;
    EXPECT_EQ(value, c.value) << c.id;
  }
  // Writes of a missing feature report the failed write.
  EXPECT_NE(WriteId(6161, 1), S_OK);
  EXPECT_NE(WriteId(6191, 100), S_OK);
}

TEST_F(TrayPaperDdmTest, ReadsAndWritesTheGivenDevmode) {
  StartTrays();
  DEVMODEW devmode{};
  // The last two writes reach the places where the adapter calls the manager itself: a size of 275
  // reads the width and length, and a new width reads the size. The devmode and its size have to
  // be handed on there as well.
  EXPECT_TRUE(PassesDevmode(devmode, [&](DEVMODEW* dm, DWORD size) {
    int32_t value = 0;
    Ddm().GetValue(dm, size, 6161, &value);
    Ddm().SetValue(dm, size, 6161, 1);
    Ddm().SetValue(dm, size, 6145, 275);
    Ddm().SetValue(dm, size, 6190, 2100);
  }));
}

}  // namespace
}  // namespace Kppf
