#include "framework/platform/debug_log.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "compat/testing/test_system.h"
#include "compat/windows.h"
#include "framework/model/device_model.h"
#include "framework/model/device_model_mgr_stub.h"

namespace Kppf {
namespace {

using compat::testing::ReadHostFile;
using compat::testing::WriteHostFile;

constexpr char16_t kConfig[] = u"C:\\drivers\\KPSAMPLE.cfg";
constexpr char16_t kLogFile[] = u"C:\\DEBUG_LOG\\DEBUG_LOG.txt";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class DebugLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDebugLogForTesting();
    SetDebugLogConfigPath(kConfig);
  }
  void TearDown() override { ResetDebugLogForTesting(); }
  void WriteConfig(std::string_view text) { WriteHostFile(sys_.Host(kConfig), text); }
  std::string LogText() { return ReadHostFile(sys_.Host(kLogFile)); }

  compat::testing::TestSystem sys_;
};

TEST_F(DebugLogTest, SwitchWordIsDecimalOrHex) {
  struct Case {
    const char* config;
    DWORD want;
  } cases[] = {
      {"[Log]\nLog=0x1000003\n", 0x1000003},
      {"[Log]\nLog=16777216\n", kDebugLogUiMerge},
      {"[log]\nLOG = 0x4000000\n", kDebugLogUiDocumentSheets},
      {"[Log]\nLog=0\n", 0},
      {"[Log]\nOther=1\n", 0},
      {"[Other]\nLog=1\n", 0},
  };
  for (const auto& c : cases) {
    ResetDebugLogForTesting();
    SetDebugLogConfigPath(kConfig);
    WriteConfig(c.config);
    EXPECT_EQ(GetDebugLogSwitches(), c.want) << c.config;
  }
}

TEST_F(DebugLogTest, MergeTraceValueSwitchesOnBothDumpsAndOnlyTheMergeTrace) {
  WriteConfig("[Log]\nLog=0x1000003\n");
  EXPECT_TRUE(IsDebugLogOn(kDebugLogPublicDevmode));
  EXPECT_TRUE(IsDebugLogOn(kDebugLogDevmodeFields));
  EXPECT_TRUE(IsDebugLogOn(kDebugLogUiMerge));
  EXPECT_FALSE(IsDebugLogOn(kDebugLogUiConvert));
  EXPECT_FALSE(IsDebugLogOn(kDebugLogUiDocumentSheets));
  EXPECT_FALSE(IsDebugLogOn(kDebugLogPrivateDevmode));
}

TEST_F(DebugLogTest, SwitchWordIsReadOncePerProcess) {
  WriteConfig("[Log]\nLog=1\n");
  EXPECT_EQ(GetDebugLogSwitches(), 1u);
  WriteConfig("[Log]\nLog=2\n");
  SetDebugLogConfigPath(u"C:\\other.cfg");  // the first path stays
  EXPECT_EQ(GetDebugLogConfigPath(), kConfig);
  EXPECT_EQ(GetDebugLogSwitches(), 1u);
  { CLog log; }
  EXPECT_EQ(GetDebugLogSwitches(), 1u);
  ResetDebugLogForTesting();
  SetDebugLogConfigPath(kConfig);
  EXPECT_EQ(GetDebugLogSwitches(), 2u);
}

TEST_F(DebugLogTest, SwitchedOffLogCreatesNothingAndDropsWrites) {
  WriteConfig("[Log]\nLog=0\n");
  {
    CLog log;
    log << "dropped\n";
    log.flush();
    EXPECT_TRUE(log.bad());
  }
  EXPECT_FALSE(std::filesystem::exists(sys_.Host(u"C:\\DEBUG_LOG")));
}

TEST_F(DebugLogTest, MissingConfigurationLeavesTheLogOff) {
  EXPECT_EQ(GetDebugLogSwitches(), 0u);
  CLog log;
  EXPECT_TRUE(log.bad());
  EXPECT_FALSE(std::filesystem::exists(sys_.Host(u"C:\\DEBUG_LOG")));
}

TEST_F(DebugLogTest, LogFileIsAppendedAtTheDriveRoot) {
  EXPECT_EQ(GetWindowsDriveRoot(), u"C:\\");
  WriteHostFile(sys_.Host(kLogFile), "earlier\n");
  WriteConfig("[Log]\nLog=0x2000000\n");
  {
    CLog log;
    EXPECT_TRUE(log.good());
    EXPECT_TRUE(log.flags() & std::ios::left);
    log << "<IOemUI::DevMode OEMDM_CONVERT> in" << std::endl;
  }
  {
    CLog log;
    log << "unflushed tail";  // written when the stream goes
  }
  EXPECT_EQ(LogText(), "earlier\n<IOemUI::DevMode OEMDM_CONVERT> in\nunflushed tail");
  EXPECT_EQ(GetDebugLogFolder(), u"C:\\DEBUG_LOG\\");
}

TEST_F(DebugLogTest, FolderThatCannotBeMadeIsNotCached) {
  WriteHostFile(sys_.Host(u"C:\\DEBUG_LOG"), "a file in the way");
  EXPECT_EQ(GetDebugLogFolder(), u"C:\\DEBUG_LOG");
  std::filesystem::remove(sys_.Host(u"C:\\DEBUG_LOG"));
  EXPECT_EQ(GetDebugLogFolder(), u"C:\\DEBUG_LOG\\");
  EXPECT_TRUE(std::filesystem::is_directory(sys_.Host(u"C:\\DEBUG_LOG")));
}

TEST_F(DebugLogTest, LinesOfConcurrentWritersDoNotInterleave) {
  WriteConfig("[Log]\nLog=3\n");
  constexpr int kLines = 300;
  auto writer = [](const char* name) {
    CLog log;
    for (int i = 0; i < kLines; ++i) WriteDumpLine(log, name, std::to_string(i));
  };
  std::thread a(writer, "dmFirstWriter");
  std::thread b(writer, "dmSecondWriter");
  a.join();
  b.join();
  const std::vector<std::string> lines = Lines(LogText());
  ASSERT_EQ(lines.size(), 2u * kLines);
  std::map<std::string, int> next;
  for (const auto& line : lines) {
    const size_t eq = line.find("=  ");
    ASSERT_EQ(eq, 25u) << line;
    std::string name = line.substr(0, line.find(' '));
    ASSERT_TRUE(name == "dmFirstWriter" || name == "dmSecondWriter") << line;
    EXPECT_EQ(line.substr(eq + 3), std::to_string(next[name]++)) << line;
  }
}

// Dumps -----------------------------------------------------------------

TEST(DumpLineTest, NameIsPaddedToTwentyFiveCharacters) {
  std::ostringstream out;
  WriteDumpLine(out, "dmCopies", "2");
  WriteDumpLine(out, "AVeryLongFeatureNameThatIsLonger", "x");
  EXPECT_EQ(out.str(), "dmCopies                 =  2\nAVeryLongFeatureNameThatIsLonger=  x\n");
}

TEST(DumpFieldsTest, OrientationAndCopiesGiveTwoOnRows) {
  DEVMODEW dm = {};
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_ORIENTATION | DM_COPIES;
  std::ostringstream out;
  DumpDevmodeFields(out, &dm);
  const std::vector<std::string> lines = Lines(out.str());
  ASSERT_EQ(lines.size(), 30u);
  EXPECT_EQ(lines[0], "<dmFields>");
  int on = 0, off = 0;
  for (size_t i = 1; i < lines.size(); ++i) {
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
  dm.dmFields = 0x8000000;
  std::ostringstream out;
  DumpDevmodeFields(out, &dm);
  const std::string text = out.str();
  EXPECT_EQ(text.find("ON"), std::string::npos);
  std::vector<std::string> labels;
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
  dm.dmSize = offsetof(DEVMODEW, dmFormName);  // an older, shorter DEVMODE
  std::ostringstream out;
  DumpPublicDevmode(out, &dm);
  const std::vector<std::string> lines = Lines(out.str());
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines.back().substr(0, 9), "dmCollate");
}

TEST(DumpPublicTest, NullDevmodeWritesOneLine) {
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

  HRESULT GetOption(const char* feature, const char** option) override {
    const auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    *option = it->second.c_str();
    return S_OK;
  }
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
    model_.attributes.clear();
    if (c.pdl) model_.attributes["PDLKind/DefaultOption"] = c.pdl;
    EXPECT_EQ(Dump(), c.want) << (c.pdl ? c.pdl : "none");
  }
}

TEST_P(DumpPrivateTest, UnreadableFeatureGivesAFailureLine) {
  model_.options.erase("OutputMethod");
  const std::vector<std::string> lines = Dump();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2], "Failed to get the setting of OutputMethod");
  EXPECT_EQ(lines[3], "OutputColor              =  Color");
}

TEST_P(DumpPrivateTest, EncryptedValuesAreMasked) {
  model_.options["OutputBin"] = "secret-pin-1234";
  model_.attributes["OutputBin/*Security:"] = "Encrypt";
  const std::vector<std::string> lines = Dump();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], "OutputBin                =  ***");
  EXPECT_EQ(lines[2], "OutputMethod             =  Normal");
}

INSTANTIATE_TEST_SUITE_P(ModelAndManager, DumpPrivateTest, ::testing::Bool());

// Trace log -------------------------------------------------------------

class TraceLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sys_->clock().SetVirtual(133000000000000000ull);  // 2022-06-18 04:26:40 UTC
    sys_->clock().SetLocalOffsetMinutes(60);
    ASSERT_TRUE(SetTraceLogBaseName(u"kptrace"));
    SetTraceLogThreshold(kTraceError);
  }
  void TearDown() override {
    SetTraceLogThreshold(0);
    SetTraceLogBaseName(u"");
  }
  std::string TraceText() { return ReadHostFile(sys_.Host(u"C:\\Windows\\Temp\\kptrace.log")); }
  compat::testing::TestSystem sys_;
};

TEST_F(TraceLogTest, LineCarriesStampLevelFileAndFunction) {
  EXPECT_EQ(WriteTraceLog(kTraceError, "src\\ui\\sheet.cpp", 42, "Apply", "value %d of %s", 7, "x"), 0);
  EXPECT_EQ(WriteTraceLog(kTraceAssert, "", 1, nullptr, "plain\n"), 0);
  EXPECT_EQ(WriteTraceLog(9, nullptr, 0, "", "odd"), 0);
  EXPECT_EQ(TraceText(),
            "2022/06/18 05:26:40 KPPS[ERROR]: sheet.cpp(42): Apply: value 7 of x\r\n"
            "2022/06/18 05:26:40 KPPS[ASSERT]: plain\r\n"
            "2022/06/18 05:26:40 KPPS[9]: odd\r\n");
}

TEST_F(TraceLogTest, LevelsBelowTheThresholdAndAnOffThresholdWriteNothing) {
  EXPECT_EQ(WriteTraceLog(kTraceInfo, "a.cpp", 1, "f", "quiet"), 0);
  EXPECT_EQ(WriteTraceLog(kTraceWarn, "a.cpp", 1, "f", "quiet"), 0);
  SetTraceLogThreshold(0);
  EXPECT_EQ(WriteTraceLog(kTraceAssert, "a.cpp", 1, "f", "quiet"), 0);
  EXPECT_FALSE(std::filesystem::exists(sys_.Host(u"C:\\Windows\\Temp\\kptrace.log")));
  EXPECT_EQ(WriteTraceLog(kTraceError, "a.cpp", 1, "f", nullptr), -1);
}

TEST_F(TraceLogTest, LongLinesAreCutTo255) {
  const std::string longText(300, 'm');
  WriteTraceLog(kTraceError, "c:\\x\\long.cpp", 7, "Fn", "%s", longText.c_str());
  // A UTF-8 sequence across the limit goes whole.
  const std::string prefix = "KPPS[ERROR]: ";
  const std::string accented = std::string(255 - prefix.size() - 1, 'a') + "\xc3\xa9" + "tail";
  WriteTraceLog(kTraceError, nullptr, 0, nullptr, "%s", accented.c_str());
  const std::vector<std::string> lines = Lines(TraceText());
  ASSERT_EQ(lines.size(), 2u);
  const std::string stamp = "2022/06/18 05:26:40 ";
  ASSERT_EQ(lines[0].size(), stamp.size() + 255 + 1);  // + CR
  EXPECT_EQ(lines[0].substr(stamp.size(), 36), "KPPS[ERROR]: long.cpp(7): Fn: mmmmmm");
  EXPECT_EQ(lines[1], stamp + prefix + std::string(255 - prefix.size() - 1, 'a') + "\r");
}

TEST_F(TraceLogTest, AppendsAndDropsOneTrailingLineFeed) {
  EXPECT_TRUE(AppendTraceLine("first\n"));
  EXPECT_TRUE(AppendTraceLine("second"));
  EXPECT_EQ(TraceText(), "2022/06/18 05:26:40 first\r\n2022/06/18 05:26:40 second\r\n");
}

TEST_F(TraceLogTest, FileHeldByAnotherWriterDropsTheLineUntilItIsFree) {
  const std::u16string path = u"C:\\Windows\\Temp\\kptrace.log";
  ASSERT_TRUE(AppendTraceLine("before"));
  HANDLE other = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(AppendTraceLine("lost"));
  CloseHandle(other);
  EXPECT_TRUE(AppendTraceLine("after"));
  EXPECT_EQ(TraceText(), "2022/06/18 05:26:40 before\r\n2022/06/18 05:26:40 after\r\n");
}

TEST_F(TraceLogTest, NoBaseNameOrNoTempFolderWritesNothing) {
  EXPECT_FALSE(SetTraceLogBaseName(u"..\\evil"));
  EXPECT_EQ(GetTraceLogBaseName(), u"kptrace");
  sys_->setTempPath(std::u16string(300, u'T'));
  EXPECT_FALSE(AppendTraceLine("x"));
  sys_->setTempPath(u"C:\\Windows\\Temp\\");
  ASSERT_TRUE(SetTraceLogBaseName(u""));
  EXPECT_FALSE(AppendTraceLine("x"));
  EXPECT_FALSE(std::filesystem::exists(sys_.Host(u"C:\\Windows\\Temp\\.log")));
}

}  // namespace
}  // namespace Kppf
