/*
 * Checks the layout adapters in both directions: an option put into the model must read back as
 * the expected number, and a number written to an id must leave the expected option. Each test
 * builds a description, starts the manager from it, chooses options with Put, and then goes
 * through ReadId, WriteId, List or Lists. LayoutDdmTest supplies the common features; the fixtures
 * derived from it add paper sizes or mapped adjustment ids. A start method has to run before an id
 * is used, and tests whose cases differ in page language run it again for each case.
 */
#include "framework/ddm/ddm_adpt_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compat/testing/system.h"
#include "framework/settings/feature.h"
#include "framework/testing/ddm_adapter_fixture.h"

namespace Kppf {
namespace {

using testing::DescNode;
using testing::DescriptionBuilder;

// A paper-size feature whose selection groups are fixed by the test: its
// description options are the fixed sizes ("Fixed*" and plain names), the
// common forms ("Common*") and the local forms ("Local*"), each group in
// description order.
class GroupedPaperSize : public CFeature_PlugIn {
 public:
  using CFeature_PlugIn::CFeature_PlugIn;

  // Fetches the full list from the base class with flags 0, then filters it by name prefix. A
  // failing base call returns before the outputs or the stored list are touched. The pointers
  // handed out lead into the two members, so they hold only until the next successful call on the
  // same object.
  HRESULT EnumOptions(const char*** options, DWORD* count, DWORD flags) override {
    const char** all = nullptr;
    DWORD total = 0;
    const HRESULT hr = CFeature_PlugIn::EnumOptions(&all, &total, 0);
    if (hr != S_OK) return hr;
    names_.clear();
    for (DWORD i = 0; i < total; ++i) {
      const std::string name = all[i];
      // With a start position of 0, rfind can match only at the beginning, which makes this a
      // prefix test.
      const bool common = name.rfind("Common", 0) == 0;
      const bool local = name.rfind("Local", 0) == 0;
      // The common forms answer to either of two bits, 0x10 or 0x04. For example, flags 0x08 keep
      // LocalA alone, and flags 0x11 keep the fixed sizes and the common forms.
      const DWORD group = common ? 0x14 : local ? 0x08 : 0x01;
      if (flags == 0 || (flags & group) != 0) names_.push_back(name);
    }
    pointers_.clear();
    // The pointers are taken only once names_ is complete. Growing the vector can move its
    // strings, and a short string keeps its text inside the object, so a pointer taken earlier
    // could dangle.
    for (const std::string& name : names_) pointers_.push_back(name.c_str());
    *options = pointers_.data();
    *count = static_cast<DWORD>(pointers_.size());
    return S_OK;
  }

 private:
  // Owns the text that pointers_ refers to; the two have the same length and order after a
  // successful call.
  std::vector<std::string> names_;
  std::vector<const char*> pointers_;
};

class LayoutDdmTest : public testing::DdmAdapterTest {
 protected:
  // Adds the features without starting the manager, so that a derived fixture can append its own
  // before StartDdm. "Weird" stands for an option name the profile adapter cannot read.
  static void Layout(DescriptionBuilder& d, const std::string& pdl = "PCL") {
    d.Feature("PDLKind", {"PCL", "PS", "QWL", "TRNL"}, pdl);
    d.Feature("ProfileInputImage", {"None", "Monitor", "FileName", "Weird"});
    d.Feature("WatermarkOptions", {"Foreground", "Transparency", "Background"});
    d.Feature("SeparatorOptions", {"None", "Blank", "Printed"});
    d.Feature("CenterMargin", {"Off", "On", "Auto"});
    d.Feature("MultipleUp", {"None", "2Up", "4Up", "6Up"});
    d.Feature("ImageOrder", {"Regular_Horz", "Regular_Vert", "Converse_Horz", "Converse_Vert"});
  }
  void StartLayout(const std::string& pdl = "PCL") {
    DescriptionBuilder d;
    Layout(d, pdl);
    // The second argument is false for PS only, the same rule as in the other test that starts PS
    // by itself.
    StartDdm(d, pdl != "PS");
  }
};

// ---- profile, watermark, separators, centring

TEST_F(LayoutDdmTest, TableAdaptersRead) {
  StartLayout();
  // One option is spread over two ids. SeparatorOptions shows the pattern: None reads 0 and 0,
  // Blank 1 and 0, Printed 1 and 1. A name outside the table makes both ids fail rather than fall
  // back to 0.
  struct Case {
    const char* feature;
    const char* option;
    WORD first;
    const char* firstValue;
    WORD second;
    const char* secondValue;
  } cases[] = {
      {"ProfileInputImage", "None", 1304, "0", 1305, "0"},
      {"ProfileInputImage", "Monitor", 1304, "1", 1305, "1"},
      {"ProfileInputImage", "FileName", 1304, "1", 1305, "0"},
      {"ProfileInputImage", "Weird", 1304, "E_FAIL", 1305, "E_FAIL"},
      {"WatermarkOptions", "Foreground", 1287, "0", 1338, "0"},
      {"WatermarkOptions", "Transparency", 1287, "1", 1338, "0"},
      {"WatermarkOptions", "Background", 1287, "0", 1338, "1"},
      {"SeparatorOptions", "None", 1313, "0", 441, "0"},
      {"SeparatorOptions", "Blank", 1313, "1", 441, "0"},
      {"SeparatorOptions", "Printed", 1313, "1", 441, "1"},
      {"CenterMargin", "Off", 1291, "0", 1292, "0"},
      {"CenterMargin", "On", 1291, "1", 1292, "0"},
      {"CenterMargin", "Auto", 1291, "1", 1292, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + "." + c.option);
    Put(c.feature, c.option);
    EXPECT_EQ(ReadId(c.first), c.firstValue);
    EXPECT_EQ(ReadId(c.second), c.secondValue);
  }
  // The lists do not depend on the option that is current; here each feature still holds the last
  // one put in the loop.
  for (WORD id : {1304, 1305, 1287, 1338, 1313, 441, 1291, 1292}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(List(id), (std::vector<int32_t>{0, 1}));
  }
}

TEST_F(LayoutDdmTest, TableAdaptersWrite) {
  StartLayout();
  // A write changes one half of the pair and picks the option that fits the result. Monitor reads
  // 1 and 1, so 1305=0 leads to FileName. Some halves pull the other along: 1305=1 from None gives
  // Monitor, and 441=0 from Printed gives None, not Blank. Range checks depend on the current
  // option too: 1291=5 is accepted without effect from Auto but fails from Off.
  struct Case {
    const char* feature;
    const char* start;
    WORD id;
    int32_t value;
    HRESULT hr;
    const char* after;
  } cases[] = {
      {"ProfileInputImage", "Monitor", 1305, 0, S_OK, "FileName"},
      {"ProfileInputImage", "Monitor", 1304, 1, S_OK, "Monitor"},
      {"ProfileInputImage", "Monitor", 1304, 0, S_OK, "None"},
      {"ProfileInputImage", "None", 1304, 1, S_OK, "FileName"},
      {"ProfileInputImage", "None", 1305, 1, S_OK, "Monitor"},
      {"ProfileInputImage", "None", 1305, 0, S_OK, "None"},
      {"ProfileInputImage", "FileName", 1304, 0, S_OK, "None"},
      {"ProfileInputImage", "FileName", 1305, 1, S_OK, "Monitor"},
      {"ProfileInputImage", "FileName", 1304, 1, S_OK, "FileName"},
      {"ProfileInputImage", "Weird", 1305, 0, S_OK, "FileName"},  // read as the monitor's profile
      {"WatermarkOptions", "Foreground", 1287, 0, S_OK, "Foreground"},
      {"WatermarkOptions", "Foreground", 1287, 1, S_OK, "Transparency"},
      {"WatermarkOptions", "Transparency", 1287, 0, S_OK, "Foreground"},
      {"WatermarkOptions", "Transparency", 1338, 1, S_OK, "Background"},
      {"WatermarkOptions", "Background", 1338, 0, S_OK, "Foreground"},
      {"WatermarkOptions", "Background", 1287, 0, S_OK, "Background"},
      {"WatermarkOptions", "Foreground", 1287, 2, E_FAIL, "Foreground"},
      {"SeparatorOptions", "None", 1313, 1, S_OK, "Blank"},
      {"SeparatorOptions", "Printed", 1313, 1, S_OK, "Printed"},
      {"SeparatorOptions", "Printed", 441, 0, S_OK, "None"},
      {"SeparatorOptions", "Blank", 441, 1, S_OK, "Printed"},
      {"SeparatorOptions", "Blank", 441, 0, S_OK, "Blank"},
      {"SeparatorOptions", "Blank", 1313, 0, S_OK, "None"},
      {"SeparatorOptions", "Blank", 1313, 2, E_FAIL, "Blank"},
      {"CenterMargin", "Auto", 1291, 5, S_OK, "Auto"},
      {"CenterMargin", "Auto", 1292, 0, S_OK, "Off"},
      {"CenterMargin", "Off", 1291, 1, S_OK, "On"},
      {"CenterMargin", "On", 1292, 1, S_OK, "Auto"},
      {"CenterMargin", "On", 1291, 0, S_OK, "Off"},
      {"CenterMargin", "Off", 1292, 0, S_OK, "Off"},
      {"CenterMargin", "Off", 1291, 5, E_FAIL, "Off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + "." + c.start + " " + std::to_string(c.id) + "=" +
                 std::to_string(c.value));
    // Every row sets its own starting option, so the rows do not depend on one another. A failing
    // row must leave that option in place.
    Put(c.feature, c.start);
    EXPECT_EQ(WriteId(c.id, c.value), c.hr);
    EXPECT_EQ(Now(c.feature), c.after);
  }
}

TEST_F(LayoutDdmTest, BehindThePageNeedsTheBackgroundOption) {
  DescriptionBuilder d;
  d.Feature("PDLKind", {"PCL"});
  d.Feature("WatermarkOptions", {"Foreground", "Transparency"});
  StartDdm(d);
  // Background is not offered here, yet the write reports success and the option stays as it was.
  // A caller cannot tell from the result that nothing changed.
  EXPECT_EQ(WriteId(1338, 1), S_OK);
  EXPECT_EQ(Now("WatermarkOptions"), "Foreground");
  EXPECT_EQ(WriteId(1287, 1), S_OK);
  EXPECT_EQ(Now("WatermarkOptions"), "Transparency");
}

TEST_F(LayoutDdmTest, TableAdaptersFailWhenTheCurrentValueCannotBeRead) {
  DescriptionBuilder d;
  d.Feature("PDLKind", {"PCL"});
  // The three features tested below start on a name their adapters do not know. A write has to
  // know the current state to work out the new one, so it fails even for the ordinary value 1. The
  // profile feature is left out of the loop because its adapter writes from an unknown name, as
  // the "Weird" row above shows.
  d.Feature("WatermarkOptions", {"Faint", "Foreground"});
  d.Feature("SeparatorOptions", {"Odd", "None"});
  d.Feature("CenterMargin", {"Half", "Off"});
  d.Feature("ProfileInputImage", {"None"});
  StartDdm(d);
  const std::pair<WORD, const char*> ids[] = {{1287, "WatermarkOptions"}, {1313, "SeparatorOptions"},
                                              {1291, "CenterMargin"}};
  for (const auto& [id, feature] : ids) {
    SCOPED_TRACE(id);
    // The starting name is recorded rather than spelled out, so the check is that the failed write
    // left it alone.
    const std::string before = Now(feature);
    EXPECT_EQ(WriteId(id, 1), E_FAIL);
    EXPECT_EQ(Now(feature), before);
  }
}

TEST_F(LayoutDdmTest, TableAdaptersUseTheCallersDevmode) {
  StartLayout();
  DEVMODEW devmode{};
  // A DEVMODE states its own size in dmSize, so the zeroed structure needs this field filled in.
  devmode.dmSize = sizeof devmode;
  // Covers both ids of each option pair, plus 264 for the N-up order.
  const std::pair<WORD, int32_t> writes[] = {{1304, 1}, {1305, 0}, {1287, 1}, {1338, 1}, {1313, 1},
                                             {441, 1},  {1291, 1}, {1292, 1}, {264, 2}};
  for (const auto& [id, value] : writes) {
    SCOPED_TRACE(std::to_string(id) + "=" + std::to_string(value));
    // Structured bindings are captured by copy: clang 14 cannot capture them.
    EXPECT_TRUE(PassesDevmode(devmode, [&, id = id, value = value](DEVMODEW* dm, DWORD size) {
      Ddm().SetValue(dm, size, id, value);
    }));
    // The read is checked apart from the write, since the two take the DEVMODE along separate
    // paths. The values they return do not matter here.
    EXPECT_TRUE(PassesDevmode(devmode, [&, id = id](DEVMODEW* dm, DWORD size) {
      int32_t value = 0;
      Ddm().GetValue(dm, size, id, &value);
    }));
  }
}

// ---- N-up order

TEST_F(LayoutDdmTest, NupOrderReads) {
  StartLayout();
  // The sheet count decides how much of the order is visible. None reads 0 whatever the order;
  // with 4Up and 6Up only Converse_Horz is told apart, as 2, and the other orders tested read 1;
  // with 2Up the four orders read 3 to 6.
  const char* rows[][3] = {
      {"None", "Converse_Vert", "0"},   {"4Up", "Regular_Horz", "1"},    {"4Up", "Regular_Vert", "1"},
      {"4Up", "Converse_Horz", "2"},    {"4Up", "Converse_Vert", "1"},   {"6Up", "Converse_Horz", "2"},
      {"2Up", "Regular_Horz", "3"},     {"2Up", "Regular_Vert", "4"},    {"2Up", "Converse_Horz", "5"},
      {"2Up", "Converse_Vert", "6"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row[0]) + " " + row[1]);
    Put("MultipleUp", row[0]);
    Put("ImageOrder", row[1]);
    EXPECT_EQ(ReadId(264), row[2]);
  }
  // The full range is listed even though 2Up is current at this point and can itself read only 3
  // to 6.
  EXPECT_EQ(List(264), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
}

TEST_F(LayoutDdmTest, NupOrderWritesOnlyTheImageOrder) {
  StartLayout();
  Put("MultipleUp", "4Up");
  // Values 3 to 6 are taken under 4Up as well, and the sheet count stays. A read need not return
  // what was written: 6 stores Converse_Vert, which reads as 1 under 4Up. Neighbouring rows expect
  // different orders, so a write without effect would show up.
  const std::pair<int32_t, const char*> writes[] = {
      {6, "Converse_Vert"}, {0, "Regular_Horz"}, {2, "Converse_Horz"}, {1, "Regular_Horz"},
      {4, "Regular_Vert"},  {5, "Converse_Horz"}, {3, "Regular_Horz"},
  };
  for (const auto& [value, order] : writes) {
    SCOPED_TRACE(value);
    EXPECT_EQ(WriteId(264, value), S_OK);
    EXPECT_EQ(Now("ImageOrder"), order);
    EXPECT_EQ(Now("MultipleUp"), "4Up");
  }
  // The values just outside 0 to 6 are refused, and the order left by the last row above must
  // survive both attempts.
  EXPECT_EQ(WriteId(264, 7), E_FAIL);
  EXPECT_EQ(WriteId(264, -1), E_FAIL);
  EXPECT_EQ(Now("ImageOrder"), "Regular_Horz");
}

TEST_F(LayoutDdmTest, NupOrderWriteReportsSuccessWhenRefused) {
  DescriptionBuilder d;
  d.Feature("PDLKind", {"PCL"});
  d.Feature("MultipleUp", {"None", "2Up"});
  // Converse_Vert is among the options, so value 6 has a target under 2Up or None; only the lock
  // keeps the order from changing.
  DescriptionBuilder::Lock(d.Feature("ImageOrder", {"Regular_Horz", "Converse_Horz", "Converse_Vert"}),
                           "Regular_Horz");
  d.Customized();
  StartDdm(d);
  EXPECT_EQ(WriteId(264, 6), S_OK);  // ImageOrder fixed by customisation
  EXPECT_EQ(Now("ImageOrder"), "Regular_Horz");
}

TEST_F(LayoutDdmTest, NupOrderUnderPostScriptOnlyOnVista) {
  // The system version matters for PS alone: QWL is served on 5.1, where PS is not. For PS both an
  // older and a newer version than 6.0 are tried, so a simple "at least" or "at most" check would
  // fail.
  struct Case {
    const char* pdl;
    DWORD major;
    DWORD minor;
    bool served;
  } cases[] = {
      {"PCL", 10, 0, true},
      {"QWL", 5, 1, true},
      {"PS", 6, 0, true},    // WindowsVista
      {"PS", 10, 0, false},  // Windows10OrLater
      {"PS", 5, 1, false},   // WindowsXP
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pdl) + " " + std::to_string(c.major) + "." + std::to_string(c.minor));
    // Starts from the present settings and replaces only the two version numbers. They are set
    // before StartLayout, so the adapters are registered under the version of this row.
    compat::OsVersionSettings version = sys_->osVersion();
    version.major = c.major;
    version.minor = c.minor;
    sys_->setOsVersion(version);
    StartLayout(c.pdl);
    EXPECT_EQ(Lists(264), c.served);
    // An id that is not served must also fail to read, not merely be absent from the id list.
    EXPECT_EQ(ReadId(264) != "E_FAIL", c.served);
  }
}

// ---- output paper size

class OutputPaperDdmTest : public LayoutDdmTest {
 protected:
  // PaperSize: fixed A4 (9), Letter (1) and LONG_A (311); common forms
  // CommonA and CommonB; a local form LocalA. OutputPaperSize offers the
  // same names; CommonB carries a description code of its own. An empty
  // `pdl` leaves "PDLKind" out.
  void StartPaper(const std::string& pdl) {
    DescriptionBuilder d;
    if (!pdl.empty()) d.Feature("PDLKind", {"PCL", "PS", "QWL", "TRNL"}, pdl);
    // Created without options, because most of the options need a "*DdmMap:" code attached as they
    // are added.
    DescNode& paper = d.Feature("PaperSize", {});
    paper.Child("*Option:", "A4").With("*DdmMap:", "9");
    paper.Child("*Option:", "Letter").With("*DdmMap:", "1");
    // Hexadecimal for 311, the number the tests below read and write.
    paper.Child("*Option:", "LONG_A").With("*DdmMap:", "0x137");
    paper.Child("*Option:", "CommonA");
    paper.Child("*Option:", "CommonB").With("*DdmMap:", "500");
    paper.Child("*Option:", "LocalA");
    // LONG_B and Banner are offered for output but have no namesake in PaperSize, which the list
    // and write tests rely on.
    d.Feature("OutputPaperSize", {"SameAsPaperSize", "A4", "Letter", "CommonA", "CommonB", "LocalA", "LONG_A",
                                  "LONG_B", "Banner"});
    d.Feature("FitToNewPage", {"Off", "On"});
    StartDdm(d);
    // The fixed groups make the numbers of the forms predictable: CommonA and CommonB become 20000
    // and 20001 in their group, LocalA 10000 in its own.
    Replace<GroupedPaperSize>("PaperSize");
    Replace<CFeature_PlugIn>("OutputPaperSize");
  }
};

TEST_F(OutputPaperDdmTest, ReadsTheSameSizeUnlessFittedOutsideQwl) {
  // 267 means "same as the paper size". Outside QWL the fit comes first: with it Off, even A4
  // reads 267. QWL ignores the fit, so A4 reads 9 although it is Off. CommonB reads 20001, its
  // number among the common forms, and not the 500 from its description.
  struct Case {
    const char* pdl;
    const char* fit;
    const char* output;
    const char* value;
  } cases[] = {
      {"PCL", "Off", "A4", "267"},   {"PCL", "On", "A4", "9"},
      {"TRNL", "On", "Letter", "1"}, {"PCL", "On", "SameAsPaperSize", "267"},
      {"QWL", "Off", "A4", "9"},     {"QWL", "Off", "SameAsPaperSize", "267"},
      {"PCL", "On", "CommonA", "20000"}, {"PCL", "On", "CommonB", "20001"},
      {"PCL", "On", "LocalA", "10000"},  {"PCL", "On", "LONG_A", "311"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pdl) + " " + c.fit + " " + c.output);
    // The page language is part of the description, so each case has to start anew before its
    // options are put.
    StartPaper(c.pdl);
    Put("FitToNewPage", c.fit);
    Put("OutputPaperSize", c.output);
    EXPECT_EQ(ReadId(262), c.value);
  }
}

TEST_F(OutputPaperDdmTest, WithoutAPageLanguage) {
  StartPaper("");
  Put("FitToNewPage", "Off");
  Put("OutputPaperSize", "Letter");
  EXPECT_EQ(ReadId(262), "1");  // the fit is not looked at
  // How "same size" is stored depends on the page language, and without one the write is refused
  // and changes nothing. Writing a real paper code still works and switches the fit on.
  EXPECT_EQ(WriteId(262, 267), E_FAIL);
  EXPECT_EQ(Now("OutputPaperSize"), "Letter");
  EXPECT_EQ(WriteId(262, 9), S_OK);
  EXPECT_EQ(Now("OutputPaperSize"), "A4");
  EXPECT_EQ(Now("FitToNewPage"), "On");
  EXPECT_FALSE(Lists(264));  // the N-up order needs the page language
}

TEST_F(OutputPaperDdmTest, WritesTheSameSizeByPageLanguage) {
  StartPaper("PCL");
  Put("FitToNewPage", "On");
  Put("OutputPaperSize", "A4");
  // Outside QWL the same size is expressed by switching the fit off. The chosen output paper stays
  // behind, yet the id then reads 267.
  EXPECT_EQ(WriteId(262, 267), S_OK);
  EXPECT_EQ(Now("FitToNewPage"), "Off");
  EXPECT_EQ(Now("OutputPaperSize"), "A4");

  StartPaper("QWL");
  Put("FitToNewPage", "On");
  Put("OutputPaperSize", "A4");
  // QWL does not look at the fit when reading, so here the output size itself has to change and
  // the fit is left On.
  EXPECT_EQ(WriteId(262, 267), S_OK);
  EXPECT_EQ(Now("FitToNewPage"), "On");
  EXPECT_EQ(Now("OutputPaperSize"), "SameAsPaperSize");
}

TEST_F(OutputPaperDdmTest, WritesAPaperByItsCode) {
  // Papers are found by the same codes that a read returns, which is why 500 does not lead to
  // CommonB. 312 reaches LONG_B although PaperSize has no such size, so that code does not come
  // from the paper's description. An unknown code still returns S_OK.
  struct Case {
    int32_t value;
    HRESULT hr;
    const char* fit;
    const char* output;
  } cases[] = {
      {9, S_OK, "On", "A4"},
      {1, S_OK, "On", "Letter"},
      {20001, S_OK, "On", "CommonB"},
      {10000, S_OK, "On", "LocalA"},
      {311, S_OK, "On", "LONG_A"},
      {312, S_OK, "On", "LONG_B"},
      {500, S_OK, "Off", "SameAsPaperSize"},  // a description code is no paper's code
      {77, S_OK, "Off", "SameAsPaperSize"},   // no paper carries it: nothing changes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    StartPaper("PCL");
    // Starting from Off and the same size makes a successful write visible in both features, and
    // an ignored one visible as no change in either.
    Put("FitToNewPage", "Off");
    Put("OutputPaperSize", "SameAsPaperSize");
    EXPECT_EQ(WriteId(262, c.value), c.hr);
    EXPECT_EQ(Now("FitToNewPage"), c.fit);
    EXPECT_EQ(Now("OutputPaperSize"), c.output);
  }
}

// The list holds the description codes of the same-named papers, while a
// read gives the code the paper list assigns: for a form the two differ.
TEST_F(OutputPaperDdmTest, ListsDescriptionCodesOfTheOutputSizes) {
  StartPaper("PCL");
  // The order is that of OutputPaperSize, with 267 for SameAsPaperSize. CommonA and LocalA drop
  // out because their descriptions carry no code, LONG_B and Banner because PaperSize does not
  // have them.
  EXPECT_EQ(List(262), (std::vector<int32_t>{267, 9, 1, 500, 311}));
  Put("FitToNewPage", "On");
  Put("OutputPaperSize", "CommonB");
  EXPECT_EQ(ReadId(262), "20001");
}

TEST_F(OutputPaperDdmTest, IdServedByTheDescriptionWhenItMapsIt) {
  for (const char* pdl : {"PCL", "QWL", "PS"}) {
    SCOPED_TRACE(pdl);
    DescriptionBuilder d;
    d.Feature("PDLKind", {pdl});
    d.Feature("FitToNewPage", {"Off", "On"});
    // The description claims 262 for a feature of its own. Only "Big" gets a code, so the list
    // below holds 9 and nothing for "Same".
    d.Feature("PaperOut", {"Same", "Big"}).With("*DdmMap:", "262");
    d.Find("*Feature:", "PaperOut")->Find("*Option:", "Big")->With("*DdmMap:", "9");
    StartDdm(d, std::string(pdl) != "PS");
    // Checks which adapter answers, not just its result: the mapped one must win over the coded
    // output-paper adapter under each of the three languages.
    EXPECT_NE(dynamic_cast<CDdmAdapter_SimpleMap*>(Ddm().FindAdapter(262)), nullptr);
    EXPECT_EQ(List(262), (std::vector<int32_t>{9}));
  }
}

TEST_F(LayoutDdmTest, AdaptersListTheirIdsInRegistrationOrder) {
  // The expected sequence across adapters. Changing the order of registration changes this list.
  StartLayout("PCL");
  const std::vector<WORD> mine = {331, 474, 1287, 1338, 5203, 5186, 264, 445, 448, 450, 342, 343,
                                  262, 1304, 1305, 5153, 5126, 334, 336, 273, 1313, 441, 1291, 1292};
  std::vector<WORD> ids;
  Ddm().GetDdmIds(ids);
  std::vector<WORD> seen;
  // Keeps the first appearance of each expected id and skips the others, so ids of unrelated
  // adapters may stand in between without failing the test.
  for (WORD id : ids) {
    if (std::find(mine.begin(), mine.end(), id) != mine.end() &&
        std::find(seen.begin(), seen.end(), id) == seen.end()) {
      seen.push_back(id);
    }
  }
  EXPECT_EQ(seen, mine);
  // Stops the test here if the list is too short, since the next checks index into it.
  ASSERT_GE(ids.size(), 2u);
  EXPECT_EQ(ids[0], 331);  // nothing mapped: the first coded adapter leads
  EXPECT_EQ(ids[1], 474);
}

TEST_F(OutputPaperDdmTest, ReadsAndWritesTheCallersDevmode) {
  StartPaper("PCL");
  DEVMODEW devmode{};
  devmode.dmSize = sizeof devmode;
  // Takes three routes through the write: the same size, a fixed paper and a long size.
  for (int32_t value : {267, 9, 311}) {
    SCOPED_TRACE(value);
    EXPECT_TRUE(PassesDevmode(devmode, [&](DEVMODEW* dm, DWORD size) { Ddm().SetValue(dm, size, 262, value); }));
  }
  EXPECT_TRUE(PassesDevmode(devmode, [&](DEVMODEW* dm, DWORD size) {
    int32_t value = 0;
    Ddm().GetValue(dm, size, 262, &value);
  }));
}

// ---- few-colour printing

TEST_F(LayoutDdmTest, FewColorPrintByPageLanguage) {
  // 5153 follows the page language alone: 1 for QWL, 0 for PCL and TRNL. A write is accepted and
  // has no effect, so the value read afterwards is the same as before.
  const std::pair<const char*, const char*> rows[] = {{"PCL", "0"}, {"TRNL", "0"}, {"QWL", "1"}};
  for (const auto& [pdl, value] : rows) {
    SCOPED_TRACE(pdl);
    StartLayout(pdl);
    EXPECT_EQ(ReadId(5153), value);
    EXPECT_EQ(ReadId(5126), "516");
    EXPECT_EQ(WriteId(5153, 7), S_OK);
    EXPECT_EQ(ReadId(5153), value);
    // Starts as true so that the check passes only if List reports that there is no value list.
    bool listed = true;
    List(5153, &listed);
    EXPECT_FALSE(listed);
  }
}

// ---- adjustment summary

class AdjustDdmTest : public LayoutDdmTest {
 protected:
  // Maps 1314 and the ids 274 to 285 to features of their own, so a test can set what the summary
  // adapter will find. With mapAll false, 283 alone is missing and cannot be read.
  void StartAdjust(bool mapAll = true) {
    DescriptionBuilder d;
    Layout(d);
    MappedInteger(d, "AdjustPerObject", 1314);
    for (int id = 274; id <= 285; ++id) {
      if (mapAll || id != 283) MappedInteger(d, "Adjust" + std::to_string(id), id);
    }
    StartDdm(d);
  }
  // Sets what a mapped adjustment id reads.
  void PutId(int id, const std::string& value) {
    // Must build the same feature names as StartAdjust, or the value would not reach the id.
    Put(id == 1314 ? "AdjustPerObject" : "Adjust" + std::to_string(id), value);
  }
};

TEST_F(AdjustDdmTest, SummarisesTheAdjustmentIds) {
  // With 1314 at 1 the result is a sum of bits: 279 or 283 gives 1, 280 gives 2 and 285 gives 4,
  // so 283 with 285 reads 5. Any nonzero reading counts, whatever its size. With 1314 at 0 or 2
  // the common ids decide instead, and one that is set gives 7.
  struct Case {
    const char* name;
    std::vector<std::pair<int, const char*>> readings;  // all others read 0
    const char* value;
  } cases[] = {
      {"per object, nothing", {{1314, "1"}}, "0"},
      {"per object, 279 and 280", {{1314, "1"}, {279, "2"}, {280, "1"}}, "3"},
      {"per object, 283 and 285", {{1314, "1"}, {283, "1"}, {285, "3"}}, "5"},
      {"per object ignores the common group", {{1314, "1"}, {274, "1"}}, "0"},
      {"common group", {{1314, "0"}, {282, "4"}}, "7"},
      {"common group ignores per-object ids", {{1314, "0"}, {275, "1"}, {280, "1"}}, "0"},
      {"other mode", {{1314, "2"}, {278, "1"}}, "7"},
  };
  StartAdjust();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Settings carry over between cases, so the twelve ids are cleared first. 1314 needs no reset
    // because each case sets it.
    for (int id = 274; id <= 285; ++id) PutId(id, "0");
    for (const auto& [id, value] : c.readings) PutId(id, value);
    EXPECT_EQ(ReadId(273), c.value);
  }
  // Writing the summary succeeds but clears nothing: it still reads 7 from the 278 set by the last
  // case.
  EXPECT_EQ(WriteId(273, 0), S_OK);
  EXPECT_EQ(ReadId(273), "7");
  EXPECT_EQ(List(273), (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(AdjustDdmTest, FailsOnAnUnreadIdItNeeds) {
  StartAdjust(false);  // 283 is not mapped
  PutId(1314, "1");
  // All other ids read 0, so the search goes on to 283 and the whole read fails instead of
  // counting it as 0.
  EXPECT_EQ(ReadId(273), "E_FAIL");
  PutId(279, "1");  // the group stops before 283
  EXPECT_EQ(ReadId(273), "1");
  // The common group does not include 283, so its absence no longer matters, and the 279 still set
  // is ignored.
  PutId(1314, "0");
  EXPECT_EQ(ReadId(273), "0");

  // A second start without any mapped adjustment id: the mode itself cannot be read, so there is
  // nothing to choose a group by.
  DescriptionBuilder d;
  Layout(d);
  StartDdm(d);
  EXPECT_EQ(ReadId(273), "E_FAIL");  // 1314 not mapped
}

TEST_F(AdjustDdmTest, ReadsTheCallersDevmode) {
  StartAdjust();
  DEVMODEW devmode{};
  devmode.dmSize = sizeof devmode;
  // Both modes are run because each reads a different set of ids, and each read has to carry the
  // caller's DEVMODE.
  for (const char* mode : {"1", "0"}) {
    SCOPED_TRACE(mode);
    PutId(1314, mode);
    EXPECT_TRUE(PassesDevmode(devmode, [&](DEVMODEW* dm, DWORD size) {
      int32_t value = 0;
      Ddm().GetValue(dm, size, 273, &value);
    }));
  }
}

// ---- registration by page language

TEST_F(LayoutDdmTest, IdsByPageLanguage) {
  // Two groups of ids come and go independently: PS lacks the profile, few-colour and summary ids,
  // QWL lacks the separator and centring ids. The watermark ids are there under all four
  // languages.
  struct Case {
    const char* pdl;
    bool notPs;
    bool separators;
  } cases[] = {
      {"PCL", true, true}, {"TRNL", true, true}, {"QWL", true, false}, {"PS", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pdl);
    StartLayout(c.pdl);
    for (WORD id : {1304, 1305, 5153, 5126, 273}) EXPECT_EQ(Lists(id), c.notPs) << id;
    for (WORD id : {1313, 441, 1291, 1292}) EXPECT_EQ(Lists(id), c.separators) << id;
    for (WORD id : {1287, 1338}) EXPECT_TRUE(Lists(id)) << id;
    // Compares two truth values, so the read must fail exactly when the id is not registered, and
    // succeed otherwise.
    EXPECT_EQ(ReadId(1291) == "E_FAIL", !c.separators);
  }
}

}  // namespace
}  // namespace Kppf
