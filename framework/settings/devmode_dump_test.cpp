/*
 * Runs the dumps into string streams and compares the resulting lines, including padding, labels,
 * order and number formats. The public dumps get DEVMODE structures built by hand. The private
 * ones run against a scripted model, reached either directly or through a small manager that
 * forwards to it, and a boolean parameter runs each of those tests over both routes with the same
 * expectations. Some checks cut the value out at column 28, so they depend on the line layout of
 * WriteDumpLine.
 */
#include "framework/settings/devmode_dump.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "compat/windows.h"
#include "framework/settings/device_model.h"
#include "framework/testing/fake_device_model_mgr.h"

namespace Kppf {
namespace {

// getline drops the line ends, so a final newline adds no empty last line to the counts.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(DumpFieldsTest, OrientationAndCopiesGiveTwoOnRows) {
  DEVMODEW dm = {};
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_ORIENTATION | DM_COPIES;
  std::ostringstream out;
  DumpDevmodeFields(out, &dm);
  const std::vector<std::string> lines = Lines(out.str());
  // One heading plus 29 rows; the checks below split those into 2 ON and 27 OFF.
  ASSERT_EQ(lines.size(), 30u);
  EXPECT_EQ(lines[0], "<dmFields>");
  int on = 0, off = 0;
  for (size_t i = 1; i < lines.size(); ++i) {
    // The label is padded to 25 columns and "=  " takes three more, so the value starts at 28.
    const std::string value = lines[i].substr(28);
    if (value == "ON") ++on;
    if (value == "OFF") ++off;
  }
  EXPECT_EQ(on, 2);
  EXPECT_EQ(off, 27);
  EXPECT_EQ(lines[1], "dmOrientation            =  ON");
  EXPECT_EQ(lines[2], "dmPaperSize              =  OFF");
  EXPECT_EQ(lines[9], "dmCopies                 =  ON");
}

TEST(DumpFieldsTest, LabelsKeepTheirSpellingAndBit0x8000000HasNoRow) {
  DEVMODEW dm = {};
  // This is the one bit from 0x1 to 0x20000000 without a row, so no line may say ON. dmSize stays
  // 0 because this dump does not look at it.
  dm.dmFields = 0x8000000;
  std::ostringstream out;
  DumpDevmodeFields(out, &dm);
  const std::string text = out.str();
  EXPECT_EQ(text.find("ON"), std::string::npos);
  std::vector<std::string> labels;
  // The heading has no space, so find gives npos and substr keeps the whole line.
  for (const auto& line : Lines(text)) labels.push_back(line.substr(0, line.find(' ')));
  const std::vector<std::string> want = {
      "<dmFields>",     "dmOrientation",   "dmPaperSize",      "dmPaperLength",        "dmPaperWidth",
      "dmScale",        "dmPosition",      "dmNup",            "dmDisplayOrientation", "dmCopies",
      "dmDefaultSource", "dmPrintQuality", "dmColor",          "dmDuplex",             "dmYResolution",
      "dmTTOption",     "dmCollate",       "dmFormName",       "dmLogPixels",          "dmBitsPerPel",
      "dmPelsWidth",    "dmPelsheight",    "dmDisplayFlags",   "dmDisplayFrequen",     "dmICMMetHod",
      "dmICMintent",    "dmMediaType",     "dmDitherType",     "dmPanningHeight",      "dmDisplayFixedOutPut"};
  EXPECT_EQ(labels, want);
}

TEST(DumpPublicTest, FieldsInOrderWithTheirSignedness) {
  DEVMODEW dm = {};
  const std::u16string name = u"Printer \u00e9";
  std::copy(name.begin(), name.end(), dm.dmDeviceName);
  dm.dmSpecVersion = 0xFFFF;  // unsigned
  // Without a size, every field would count as outside and just the heading would be written.
  dm.dmSize = sizeof dm;
  dm.dmDriverExtra = 40;
  dm.dmFields = 0x80000001u;
  dm.dmOrientation = -2;  // signed
  dm.dmCopies = 3;
  std::fill(std::begin(dm.dmFormName), std::end(dm.dmFormName), u'F');  // no NUL: bounded
  dm.dmLogPixels = 0x8000;
  dm.dmPanningHeight = 0xFFFFFFFFu;
  std::ostringstream out;
  DumpPublicDevmode(out, &dm);
  const std::vector<std::string> lines = Lines(out.str());
  ASSERT_EQ(lines.size(), 35u);
  std::map<std::string, std::string> values;
  // The map sorts its keys, so the order of the lines is kept apart.
  std::vector<std::string> order;
  for (size_t i = 1; i < lines.size(); ++i) {
    order.push_back(lines[i].substr(0, lines[i].find(' ')));
    values[order.back()] = lines[i].substr(28);
  }
  EXPECT_EQ(lines[0], "<PublicDevmode>");
  EXPECT_EQ(lines[1], "dmDeviceName             =  Printer \xc3\xa9");
  EXPECT_EQ(values["dmSpecVersion"], "65535");
  EXPECT_EQ(values["dmSize"], "220");
  EXPECT_EQ(values["dmFields"], "2147483649");
  EXPECT_EQ(values["dmOrientation"], "-2");
  EXPECT_EQ(values["dmCopies"], "3");
  EXPECT_EQ(values["dmFormName"], std::string(32, 'F'));
  EXPECT_EQ(values["dmLogPixels"], "32768");
  EXPECT_EQ(values["dmPanningHeight"], "4294967295");
  const std::vector<std::string> want = {
      "dmDeviceName",  "dmSpecVersion",  "dmDriverVersion",    "dmSize",        "dmDriverExtra", "dmFields",
      "dmOrientation", "dmPaperSize",    "dmPaperLength",      "dmPaperWidth",  "dmScale",       "dmCopies",
      "dmDefaultSource", "dmPrintQuality", "dmColor",          "dmDuplex",      "dmYResolution", "dmTTOption",
      "dmCollate",     "dmFormName",     "dmLogPixels",        "dmBitsPerPel",  "dmPelsWidth",   "dmPelsHeight",
      "dmDisplayFlags", "dmDisplayFrequency", "dmICMMethod",   "dmICMIntent",   "dmMediaType",   "dmDitherType",
      "dmReserved1",   "dmReserved2",    "dmPanningWidth",     "dmPanningHeight"};
  EXPECT_EQ(order, want);
}

TEST(DumpPublicTest, FieldsPastDmSizeAreNotRead) {
  DEVMODEW dm = {};
  // dmCollate ends exactly at this offset and still counts as inside; dmFormName begins there and
  // is left out with all that follows. That makes the heading plus 19 fields, 20 lines.
  dm.dmSize = offsetof(DEVMODEW, dmFormName);  // an older, shorter DEVMODE
  std::ostringstream out;
  DumpPublicDevmode(out, &dm);
  const std::vector<std::string> lines = Lines(out.str());
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines.back().substr(0, 9), "dmCollate");
}

TEST(DumpPublicTest, NullDevmodeWritesOneLine) {
  // Both dumps return before their heading, so one line each is all that appears.
  std::ostringstream out;
  DumpPublicDevmode(out, nullptr);
  DumpDevmodeFields(out, nullptr);
  EXPECT_EQ(out.str(), "lpDevmode = NULL\nlpDevmode = NULL\n");
}

// A device model with scripted options and attributes.
class FakeModel : public CDeviceModel {
 public:
  std::map<std::string, std::string> options;
  std::map<std::string, std::string> attributes;  // "feature/attribute" -> text

  // The pointer handed out refers to the string in the map, so it holds until a test changes that
  // entry. A feature without an entry fails and leaves the caller's pointer as it was.
  HRESULT GetOption(const char* feature, const char** option) override {
    const auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    *option = it->second.c_str();
    return S_OK;
  }
  // A missing "feature/attribute" key plays a query without an answer. Otherwise the size counts
  // the terminating NUL, so "PS" is reported as 3, and the dump has to stop at the NUL for its
  // comparison to match.
  HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const void** data,
                              DWORD* size) override {
    const auto it = attributes.find(std::string(feature) + "/" + attribute);
    if (it == attributes.end()) return E_FAIL;
    *type = kADT_ASCII;
    *data = it->second.c_str();
    *size = static_cast<DWORD>(it->second.size() + 1);
    return S_OK;
  }
};

// A manager that answers only the two operations the dump uses, from a model.
class FakeManager : public testing::StubDeviceModelMgr {
 public:
  // The model is held by reference and has to outlive the manager; in Dump the manager is a local
  // over a fixture member.
  explicit FakeManager(FakeModel& model) : model_(model) {}
  HRESULT GetCurrentOptionA(const char* feature, const char** option) override {
    return model_.GetOption(feature, option);
  }
  HRESULT GetFeatureAttributeA(const char* feature, const char* attribute, DWORD* type, const void** data,
                               DWORD* size) override {
    return model_.GetFeatureAttribute(feature, attribute, type, data, size);
  }

 private:
  FakeModel& model_;
};

// The parameter picks the route: true asks through the manager, false asks the model directly.
class DumpPrivateTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    model_.options = {{"OutputBin", "Tray1"},
                      {"OutputMethod", "Normal"},
                      {"OutputColor", "Color"},
                      {"BypassPaperType", "Plain"}};
  }
  std::vector<std::string> Dump() {
    std::ostringstream out;
    if (GetParam()) {
      FakeManager manager(model_);
      DumpPrivateDevmodeFromModelMgr(out, manager);
    } else {
      DumpPrivateDevmodeFromDevice(out, model_);
    }
    return Lines(out.str());
  }
  FakeModel model_;
};

TEST_P(DumpPrivateTest, FourFeaturesUnlessThePdlIsPostScript) {
  struct Case {
    const char* pdl;  // null: no answer
    std::vector<std::string> want;
  } cases[] = {
      {"PCL",
       {"<PrivateDevmode>", "OutputBin                =  Tray1", "OutputMethod             =  Normal",
        "OutputColor              =  Color", "BypassPaperType          =  Plain"}},
      {nullptr,
       {"<PrivateDevmode>", "OutputBin                =  Tray1", "OutputMethod             =  Normal",
        "OutputColor              =  Color", "BypassPaperType          =  Plain"}},
      {"PS",
       {"<PrivateDevmode>", "OutputBin                =  Tray1", "OutputMethod             =  Normal",
        "OutputColor              =  Color"}},
  };
  for (const auto& c : cases) {
    // Drops the PDL of the case before, so the null case really has no answer; that counts as not
    // "PS" and BypassPaperType stays in.
    model_.attributes.clear();
    if (c.pdl) model_.attributes["PDLKind/DefaultOption"] = c.pdl;
    EXPECT_EQ(Dump(), c.want) << (c.pdl ? c.pdl : "none");
  }
}

TEST_P(DumpPrivateTest, UnreadableFeatureGivesAFailureLine) {
  // Still five lines: the failure line takes the feature's place and the features after it are
  // dumped as usual.
  model_.options.erase("OutputMethod");
  const std::vector<std::string> lines = Dump();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2], "Failed to get the setting of OutputMethod");
  EXPECT_EQ(lines[3], "OutputColor              =  Color");
}

TEST_P(DumpPrivateTest, EncryptedValuesAreMasked) {
  model_.options["OutputBin"] = "secret-pin-1234";
  // The attribute is set for OutputBin alone, so masking must not spread to the next feature.
  model_.attributes["OutputBin/*Security:"] = "Encrypt";
  const std::vector<std::string> lines = Dump();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], "OutputBin                =  ***");
  EXPECT_EQ(lines[2], "OutputMethod             =  Normal");
}

INSTANTIATE_TEST_SUITE_P(ModelAndManager, DumpPrivateTest, ::testing::Bool());

}  // namespace
}  // namespace Kppf
