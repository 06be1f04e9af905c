/*
 * Tests the paper-size adapters on a description whose options have matching, differing and
 * missing codes. StartPapers sets up that description for PostScript, where id 262 is tested, or
 * for PCL, where 1883 and the form ids are tested. Most tests then put options by name, read or
 * write an id through the DDM and compare the options afterwards. Shared forms come from the test
 * spooler and per-user forms from the forms database, which needs the started DDM. The range test
 * calls the form adapters directly instead.
 */
#include "framework/ddm/ddm_adpt_paper_size.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/testing/spooler.h"
#include "compat/testing/system.h"
#include "framework/model/forms_database.h"
#include "framework/settings/feature.h"
#include "framework/testing/ddm_adapter_fixture.h"

namespace Kppf {
namespace {

using testing::DescriptionBuilder;

// The feature and the option must already be in the description, because the results of both
// lookups are used without a check.
void Code(DescriptionBuilder& d, const char* feature, const char* option, const char* code) {
  d.Find("*Feature:", feature)->Find("*Option:", option)->With("*DdmMap:", code);
}

// The forms stores are process-wide: the base fixture releases them around
// each test.
class PaperSizeDdmTest : public testing::DdmAdapterTest {
 protected:
  // "Odd" has one code as an output size and another as a paper size;
  // "Unlisted" is no paper size and has no code.
  void StartPapers(const std::string& pdl) {
    // Some gaps are deliberate: "Legal" and "B_None" have no code, and "B_A4" has its code in
    // hexadecimal to show that "0x9" reads as 9. "Unlisted" comes last among the output sizes,
    // which decides the status of a write that finds no match.
    DescriptionBuilder d;
    d.Global("*MaxCommonForm:", "20").Global("*MaxLocalForm:", "20");
    d.Feature("PDLKind", {"PCL", "PS"}, pdl);
    d.Feature("FitToNewPage", {"Off", "On"});
    d.Feature("BookletFitToNewPage", {"Off", "On"});
    d.Feature("PaperSize", {"A4", "Letter", "Odd", "Legal"});
    Code(d, "PaperSize", "A4", "9");
    Code(d, "PaperSize", "Letter", "1");
    Code(d, "PaperSize", "Odd", "78");
    d.Feature("OutputPaperSize", {"SameAsPaperSize", "A4", "Letter", "Odd", "Unlisted"}, "A4");
    Code(d, "OutputPaperSize", "A4", "9");
    Code(d, "OutputPaperSize", "Letter", "1");
    Code(d, "OutputPaperSize", "Odd", "77");
    d.Feature("BookletOutputPaperSize", {"B_None", "B_A3", "B_A4"}, "B_A4");
    Code(d, "BookletOutputPaperSize", "B_A3", "8");
    Code(d, "BookletOutputPaperSize", "B_A4", "0x9");
    d.Feature("WayfindPaperSize", {"SameAsPaperSize", "A4", "Letter", "Legal", "Odd"}, "A4");
    StartDdm(d, pdl != "PS");
    // A fatal failure in StartDdm ends only that function, so it is checked here before the
    // features of the DDM are replaced.
    if (::testing::Test::HasFatalFailure()) return;
    // The options as the description lists them, without the forms.
    for (const char* feature : {"PaperSize", "OutputPaperSize", "BookletOutputPaperSize", "WayfindPaperSize"})
      Replace<CFeature_PlugIn>(feature);
  }

  // Sizes are in thousandths of a millimetre, so 148000 by 210000 is a sheet of 148 by 210 mm. The
  // printable area covers the whole sheet.
  void SharedForm(const std::u16string& name, int32_t width, int32_t length) {
    compat::SpoolerForm form;
    form.name = name;
    form.flags = FORM_USER;
    form.size = SIZEL{width, length};
    form.imageableArea = RECTL{0, 0, width, length};
    ASSERT_TRUE(sys_->spooler().AddForm(form));
  }
  // Uses the running DDM to reach the forms database, so StartPapers has to be called first.
  void UserForm(const std::u16string& name, int32_t width, int32_t length) {
    FormRecord record;
    record.FormType = kFormTypeLocal;
    record.FormName = name;
    record.PaperDimension = {width, length};
    ASSERT_TRUE(CForm::GetInstance(&Ddm())->AddForm(record));
  }
  // A failed call and a null text both give "<error>", which keeps them apart from the empty name
  // of a position past the list.
  std::u16string Name(WORD id) {
    const WCHAR* text = nullptr;
    if (Ddm().GetStringPtr(nullptr, 0, id, &text) != S_OK || text == nullptr) return u"<error>";
    return text;
  }
};

// ---- output paper size under PostScript

TEST_F(PaperSizeDdmTest, OutputSizeReadsTheBookletFirst) {
  StartPapers("PS");
  // Each row puts all four options, so the rows do not depend on their order. "Odd" must read 78,
  // its paper size code, and not 77, its code as an output size.
  const struct {
    const char* bookletFit;
    const char* booklet;
    const char* fit;
    const char* output;
    const char* value;
  } cases[] = {
      {"On", "B_A3", "On", "A4", "8"},       // the booklet's size wins
      {"On", "B_A4", "Off", "A4", "9"},      //
      {"On", "B_None", "On", "Letter", "1"},  // a booklet size without a code
      {"On", "B_None", "Off", "A4", "267"},  //
      {"Off", "B_A3", "On", "A4", "9"},      // the paper size's code
      {"Off", "B_A3", "On", "Odd", "78"},    //
      {"Off", "B_A3", "On", "Unlisted", "256"},
      {"Off", "B_A3", "On", "SameAsPaperSize", "256"},
      {"Off", "B_A3", "Off", "Letter", "267"},
  };
  for (const auto& c : cases) {
    Put("BookletFitToNewPage", c.bookletFit);
    Put("BookletOutputPaperSize", c.booklet);
    Put("FitToNewPage", c.fit);
    Put("OutputPaperSize", c.output);
    EXPECT_EQ(ReadId(262), c.value) << c.bookletFit << " " << c.booklet << " " << c.fit << " " << c.output;
  }
}

TEST_F(PaperSizeDdmTest, OutputSizeWrites) {
  StartPapers("PS");
  struct State {
    std::string bookletFit, booklet, fit, output;
  };
  // 78 fails although it is a paper size code: writes search the codes of the output sizes, where
  // "Odd" has 77. In the booklet row, 8 changes the booklet size alone and the page's two options
  // stay as they were.
  const struct {
    State before;
    int32_t value;
    HRESULT result;
    State after;
  } cases[] = {
      // 267 switches off the booklet's fitting when it is on, else the page's.
      {{"On", "B_A4", "On", "A4"}, 267, S_OK, {"Off", "B_A4", "On", "A4"}},
      {{"Off", "B_A4", "On", "A4"}, 267, S_OK, {"Off", "B_A4", "Off", "A4"}},
      {{"On", "B_A4", "Off", "A4"}, 8, S_OK, {"On", "B_A3", "Off", "A4"}},
      {{"Off", "B_A4", "Off", "A4"}, 1, S_OK, {"Off", "B_A4", "On", "Letter"}},
      // Not among the codes: nothing changes; the status of the last
      // option's code ("B_A4" has one, "Unlisted" not).
      {{"On", "B_A4", "Off", "A4"}, 555, S_OK, {"On", "B_A4", "Off", "A4"}},
      {{"Off", "B_A4", "Off", "A4"}, 555, E_FAIL, {"Off", "B_A4", "Off", "A4"}},
      {{"Off", "B_A4", "Off", "A4"}, 78, E_FAIL, {"Off", "B_A4", "Off", "A4"}},
  };
  for (const auto& c : cases) {
    Put("BookletFitToNewPage", c.before.bookletFit);
    Put("BookletOutputPaperSize", c.before.booklet);
    Put("FitToNewPage", c.before.fit);
    Put("OutputPaperSize", c.before.output);
    EXPECT_EQ(WriteId(262, c.value), c.result) << c.value;
    // All four options are compared, so a write that touched the wrong pair would show up.
    const State now{Now("BookletFitToNewPage"), Now("BookletOutputPaperSize"), Now("FitToNewPage"),
                    Now("OutputPaperSize")};
    EXPECT_EQ(now.bookletFit, c.after.bookletFit) << c.value;
    EXPECT_EQ(now.booklet, c.after.booklet) << c.value;
    EXPECT_EQ(now.fit, c.after.fit) << c.value;
    EXPECT_EQ(now.output, c.after.output) << c.value;
  }
}

TEST_F(PaperSizeDdmTest, OutputSizeWrittenByOneCodeReadsBackByAnother) {
  StartPapers("PS");
  // Both switches start as "Off", so the "On" checked below must come from the write, and the size
  // is stored in the page's option and not in the booklet's.
  Put("BookletFitToNewPage", "Off");
  Put("FitToNewPage", "Off");
  // The output size's own code is written, the paper size's is read.
  EXPECT_EQ(WriteId(262, 77), S_OK);
  EXPECT_EQ(Now("OutputPaperSize"), "Odd");
  EXPECT_EQ(Now("FitToNewPage"), "On");
  EXPECT_EQ(ReadId(262), "78");
}

TEST_F(PaperSizeDdmTest, OutputSizeListsThePaperSizeCodes) {
  StartPapers("PS");
  // The order is that of the output size options. "SameAsPaperSize" and "Unlisted" are missing,
  // and "Odd" appears as 78, so 77 can be written but is not listed.
  EXPECT_EQ(List(262), (std::vector<int32_t>{9, 1, 78}));
  // Under PostScript the guided selection has no id.
  EXPECT_FALSE(Lists(1883));
  EXPECT_EQ(ReadId(1883), "E_FAIL");
}

// ---- guided paper selection

TEST_F(PaperSizeDdmTest, WayfindSizeReadsAndWritesPaperSizeCodes) {
  StartPapers("PCL");
  // "Legal" has no code and reads as 256.
  const struct {
    const char* option;
    const char* value;
  } reads[] = {{"A4", "9"}, {"Letter", "1"}, {"Legal", "256"}};
  for (const auto& c : reads) {
    Put("WayfindPaperSize", c.option);
    EXPECT_EQ(ReadId(1883), c.value) << c.option;
  }
  // Every write starts from "A4", so "A4" afterwards means that nothing changed. This holds for
  // both 267 and 555, but only 267 reports a failure. 256 picks "Legal", the one paper size
  // without a code.
  const struct {
    int32_t value;
    HRESULT result;
    const char* option;
  } writes[] = {{1, S_OK, "Letter"}, {78, S_OK, "Odd"}, {256, S_OK, "Legal"}, {267, E_FAIL, "A4"}, {555, S_OK, "A4"}};
  for (const auto& c : writes) {
    Put("WayfindPaperSize", "A4");
    EXPECT_EQ(WriteId(1883, c.value), c.result) << c.value;
    EXPECT_EQ(Now("WayfindPaperSize"), c.option) << c.value;
  }
  // Options whose paper size has no code are left out.
  EXPECT_EQ(List(1883), (std::vector<int32_t>{9, 1, 78}));
}

TEST_F(PaperSizeDdmTest, ReadsAndWritesTheGivenDevmode) {
  for (const char* pdl : {"PS", "PCL"}) {
    StartPapers(pdl);
    // The PDL decides which of the two ids can be tested: under PostScript 1883 is not available.
    const WORD id = std::string(pdl) == "PS" ? 262 : 1883;
    DEVMODEW devmode{};
    EXPECT_TRUE(PassesDevmode(devmode, [&](DEVMODEW* dm, DWORD size) {
      int32_t value = 0;
      Ddm().GetValue(dm, size, id, &value);
      // The two writes take different paths: 1 goes through the search for an option, while 267 is
      // handled before it. For 1883 that means a refusal.
      Ddm().SetValue(dm, size, id, 1);
      Ddm().SetValue(dm, size, id, 267);
    })) << pdl;
  }
}

// ---- forms by position

TEST_F(PaperSizeDdmTest, FormsArePerUserFirstThenShared) {
  SharedForm(u"S1 Shared", 148000, 210000);
  SharedForm(u"S2 Shared", 182000, 257000);
  SharedForm(u"S3 Shared", 250000, 353000);
  StartPapers("PCL");
  // The length 150050 is not a multiple of 100 and must come out as 1500, which shows that the
  // rest is dropped and not rounded up.
  UserForm(u"U1 Card", 100000, 150050);
  UserForm(u"U2 Banner", 120000, 450000);
  // Two per-user and three shared forms make five entries. The first shared form is therefore
  // number 3, at 5889 + 2 = 5891 for its width and 5909 + 2 = 5911 for its length.
  const struct {
    WORD id;
    const char* value;
  } sizes[] = {
      {5889, "1000"}, {5909, "1500"},  // form 1: the first per-user form
      {5890, "1200"}, {5910, "4500"},  //
      {5891, "1480"}, {5911, "2100"},  // form 3: the first shared form
      {5893, "2500"}, {5913, "3530"},  //
      {5894, "0"},    {5914, "0"},     // form 6: past the list
      {5908, "0"},    {5928, "0"},
  };
  for (const auto& c : sizes) EXPECT_EQ(ReadId(c.id), c.value) << c.id;
  EXPECT_EQ(Name(5929), u"U1 Card");
  EXPECT_EQ(Name(5931), u"S1 Shared");
  EXPECT_EQ(Name(5933), u"S3 Shared");
  EXPECT_EQ(Name(5934), u"");
  EXPECT_EQ(Name(5948), u"");
  // 5949 is one past the last name id, so it gives an error and not the empty name that 5948
  // gives.
  EXPECT_EQ(Name(5949), u"<error>");
  EXPECT_FALSE(Lists(5949));
  EXPECT_TRUE(Lists(5889) && Lists(5928) && Lists(5929) && Lists(5948));

  // Read only: writes succeed and change nothing.
  EXPECT_EQ(WriteId(5889, 5), S_OK);
  EXPECT_EQ(Ddm().SetStringA(nullptr, 0, 5929, "Other", 5), S_OK);
  EXPECT_EQ(ReadId(5889), "1000");
  EXPECT_EQ(Name(5929), u"U1 Card");
}

TEST_F(PaperSizeDdmTest, FormAdaptersRefuseIdsOutsideTheirRanges) {
  StartPapers("PCL");
  // The adapters are built by hand so that ids outside their ranges reach their own checks.
  CDdmAdpt_CustomPaperSize sizes(&Ddm(), 1, 4);
  CDdmAdpt_CustomPaperName names(&Ddm(), 2, 64);
  int32_t value = 0;
  // 5929 and 5948 are valid ids of the name adapter, so this also shows that the size adapter
  // stops before its neighbour's range.
  for (WORD id : {5888, 5929, 5948}) EXPECT_EQ(sizes.GetValue(nullptr, 0, id, &value), E_FAIL) << id;
  EXPECT_EQ(sizes.GetValue(nullptr, 0, 5928, &value), S_OK);
  std::u16string text;
  for (WORD id : {5928, 5949, 6000}) EXPECT_EQ(names.GetString(nullptr, 0, id, text), E_FAIL) << id;
  EXPECT_EQ(names.GetString(nullptr, 0, 5948, text), S_OK);
  std::vector<WORD> ids;
  sizes.GetIds(ids);
  ASSERT_EQ(ids.size(), 40u);
  EXPECT_EQ(ids.front(), 5889);
  EXPECT_EQ(ids.back(), 5928);
  // GetIds adds to the list it is given. Without this the second count would be 60 and not 20.
  ids.clear();
  names.GetIds(ids);
  ASSERT_EQ(ids.size(), 20u);
  EXPECT_EQ(ids.front(), 5929);
  EXPECT_EQ(ids.back(), 5948);
  // The name's size: 32 characters.
  int32_t type = -1;
  // The adapter was built with a size of 64, which is reported as 32 because a character takes two
  // bytes. The type starts as -1 so that the 1 checked below must come from this call.
  EXPECT_EQ(names.GetValueSize(5929, &type), 32u);
  EXPECT_EQ(type, 1);
}

}  // namespace
}  // namespace Kppf
