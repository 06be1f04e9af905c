// The preparation of the model when the first page of a sheet opens
// (CDspBase::InitializeModel and its steps), on the sample model with the
// sheets' test layout. Each case names what it adds to the description
// (rules, customisation), the driver's preconfiguration file, the settings
// the sheet opens with and the calls the preparation makes, in order.
#include "ui/dialogs/dsp_base.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compat/testing/common_sheet.h"
#include "compat/testing/debug_output.h"
#include "compat/testing/message_box.h"
#include "compat/testing/spooler.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_script.h"
#include "framework/constraints/cst_handler.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/customize_info.h"
#include "framework/settings/vlk_info.h"
#include "ui/dialogs/dsp_tab.h"
#include "ui/docevents/doc_prop_file.h"
#include "ui/entry/pending_dialog_services.h"
#include "ui/testing/sheet_fixture.h"

namespace sheetui {
namespace {

using compat::testing::CommonSheetHost;
using compat::testing::ModalScript;
using compat::testing::PumpMessages;
using testing::Log;
using testing::Setting;

// The security-marking record of the manager: its loads go into the log.
class RecordingVlkInfo : public Kppf::CVlkInfo {
 public:
  RecordingVlkInfo(Kppf::IDeviceModelMgr* manager, Log& log) : CVlkInfo(manager), log_(log) {}
  bool Load(HANDLE printer, int32_t type) override {
    log_.push_back("vlk load " + std::to_string(type));
    return CVlkInfo::Load(printer, type);
  }

 private:
  Log& log_;
};

// The sample's device-model manager with that record (or none).
class RecordingModelMgr : public Kppf::CDeviceModelMgr {
 public:
  explicit RecordingModelMgr(Log& log) : vlk_(this, log) {}
  Kppf::CVlkInfo* GetVlkInfo() override { return withVlk ? &vlk_ : nullptr; }
  bool withVlk = true;

 private:
  RecordingVlkInfo vlk_;
};

// The preparation's data manager: the plug-in's own over the test model,
// each call the preparation makes through it written into the log:
//   "load C mark"          LoadSettings with the mark
//   "set F=O"              SetCurrentOption, SetCurrentOptionW
//   "why F=O -> K"         ApplyRulesAndClear, K the explanation's kind
//   "why+macros F=O -> K"  ApplyRulesWithMacros
//   "solve F=O -> R"       SolveWithLayoutRules, R true or false
//   "macro M F"            EvaluateMacro
// The test may script a solve, an explanation with macros and a macro's
// options; what it does not script the constraint engine answers. The
// settings of `loaded` are what the stored settings bring: they are set
// right after the load.
class RecordingDataMgr : public testing::CountingDataMgr {
 public:
  struct Solve {
    bool result = true;
    bool locked = false;
    std::vector<Setting> solutions;
  };
  struct Why {
    int32_t kind = 0;
    std::vector<std::string> causes;
    std::vector<std::string> others;
  };

  Log* calls = nullptr;
  std::vector<Setting> loaded;
  std::function<std::string()> onLoad;  // its text is added to the load's line
  std::map<Setting, Solve> solves;
  std::map<Setting, Why> explanations;
  std::map<std::string, std::vector<std::string>> macros;

  void LoadSettings(HANDLE printer, int32_t type, bool mark) override {
    Note("load " + std::to_string(type) + (mark ? " mark" : "") + (onLoad ? onLoad() : ""));
    CountingDataMgr::LoadSettings(printer, type, mark);
    for (const auto& [feature, option] : loaded) CountingDataMgr::SetCurrentOption(feature, option);
  }
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    Note("set " + feature + "=" + option);
    return CountingDataMgr::SetCurrentOption(feature, option);
  }
  HRESULT SetCurrentOptionW(const std::string& feature, const std::u16string& option) override {
    Note("set " + feature + "=" + Kppf::WideToUtf8(option));
    return CountingDataMgr::SetCurrentOptionW(feature, option);
  }
  bool ApplyRulesAndClear(const DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                          Kppf::CWhyCstInfo& why) override {
    const bool result = CountingDataMgr::ApplyRulesAndClear(devmode, size, feature, option, why);
    Note("why " + feature + "=" + option + " -> " + std::to_string(why.GetKind()));
    return result;
  }
  bool ApplyRulesWithMacros(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                            const std::string& option, Kppf::CWhyCstInfo& why) override {
    bool result = true;
    const auto it = explanations.find({feature, option});
    if (it == explanations.end()) {
      result = CountingDataMgr::ApplyRulesWithMacros(devmode, size, feature, option, why);
    } else {
      why.SetKind(it->second.kind);
      for (const std::string& cause : it->second.causes) why.AddCause(cause, "", it->second.kind);
      for (const std::string& other : it->second.others) why.AddOther(other, "", it->second.kind);
    }
    Note("why+macros " + feature + "=" + option + " -> " + std::to_string(why.GetKind()));
    return result;
  }
  bool SolveWithLayoutRules(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                            const std::string& option, Kppf::CFinalSolutionsInfo& found) override {
    bool result = false;
    const auto it = solves.find({feature, option});
    if (it == solves.end()) {
      result = CountingDataMgr::SolveWithLayoutRules(devmode, size, feature, option, found);
    } else {
      for (const auto& [f, o] : it->second.solutions) found.SetSolution(f, o);
      if (it->second.locked) found.SetLockedWarning(true);
      result = it->second.result;
    }
    Note("solve " + feature + "=" + option + " -> " + (result ? "true" : "false"));
    return result;
  }
  bool EvaluateMacro(const std::string& macro, const std::string& feature,
                     std::vector<std::string>& options) override {
    Note("macro " + macro + " " + feature);
    const auto it = macros.find(macro);
    if (it == macros.end()) return CountingDataMgr::EvaluateMacro(macro, feature, options);
    options.insert(options.end(), it->second.begin(), it->second.end());
    return true;
  }

  std::string Option(const std::string& feature) {
    std::string option;
    return SUCCEEDED(GetCurrentOption(feature, option)) ? option : "<none>";
  }

 private:
  void Note(const std::string& line) {
    if (calls) calls->push_back(line);
  }
};

// What the preparation reads besides the sheets' features: a secure print's
// passcode and its minimum, the header/footer limit, leafwise printing, the
// tray selection of applications, and two margin entries (tenths of a
// millimetre).
const char kPreparationEntries[] = R"kp(
*Feature: RESDLL
{
    *Option: StringRes
    {
        *Name: "KPPREP.DLL,KPTEST.DLL,KPSMPRES.DLL,KPSAMPLE.DLL"
    }
}
*Feature: JobType
{
    *rcNameID: RESDLL.StringRes.7101
    *Option: NormalPrint
    {
        *rcNameID: RESDLL.StringRes.7102
    }
}
*Feature: PDLKind
{
    *Option: PS
    {
        *Value: 4
    }
}
*Feature: LeafwisePrint
{
    *OEMDataType: TEMPORARY
    *DataType: STR(8)
    *DefaultOption: Off
    *Option: Off
    {
        *Value: 0
    }
    *Option: On
    {
        *Value: 1
    }
}
*Feature: OutputPaperSize
{
    *Option: SameAsPaperSize
    {
        *Value: 2
    }
}
*Feature: PaperTraySelectionMethod
{
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *DefaultOption: Printer
    *Option: Printer
    {
        *Value: 0
    }
    *Option: Application
    {
        *Value: 1
    }
}
*Feature: DefaultSource
{
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *DefaultOption: Tray1
    *Option: Tray1
    {
        *Value: 0
    }
    *Option: FormSource
    {
        *Value: 1
    }
}
*Feature: SecurePrintPasscode
{
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *DefaultOption: ""
}
*Feature: MinDigitPasscode
{
    *OEMDataType: TEMPORARY
    *DataType: STR(4)
    *DefaultOption: 4
}
*Feature: HeaderFooterLimit
{
    *OEMDataType: TEMPORARY
    *DataType: STR(8)
    *DefaultOption: Off
    *Option: Off
    {
        *Value: 0
    }
    *Option: On
    {
        *Value: 1
    }
}
*Feature: MarginsEntry1_PaperSize
{
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *DefaultOption: NotDefined
}
*Feature: MarginsEntry2_PaperSize
{
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *DefaultOption: NotDefined
}
*Feature: MarginsEntry1_Left
{
    *OEMDataType: TEMPORARY
    *DataType: STR(8)
    *InputType: Integer
    *DefaultOption: 42
}
*Feature: MarginsEntry1_Top
{
    *OEMDataType: TEMPORARY
    *DataType: STR(8)
    *InputType: Integer
    *DefaultOption: 43
}
*Feature: MarginsEntry1_Right
{
    *OEMDataType: TEMPORARY
    *DataType: STR(8)
    *InputType: Integer
    *DefaultOption: 44
}
*Feature: MarginsEntry1_Bottom
{
    *OEMDataType: TEMPORARY
    *DataType: STR(8)
    *InputType: Integer
    *DefaultOption: 45
}
*Feature: MarginsEntry2_Left
{
    *OEMDataType: TEMPORARY
    *DataType: STR(8)
    *InputType: Integer
    *DefaultOption: 52
}
*Feature: MarginsEntry2_Top
{
    *OEMDataType: TEMPORARY
    *DataType: STR(8)
    *InputType: Integer
    *DefaultOption: 53
}
*Feature: MarginsEntry2_Right
{
    *OEMDataType: TEMPORARY
    *DataType: STR(8)
    *InputType: Integer
    *DefaultOption: 54
}
*Feature: MarginsEntry2_Bottom
{
    *OEMDataType: TEMPORARY
    *DataType: STR(8)
    *InputType: Integer
    *DefaultOption: 55
}
)kp";

// The display names of the job type and its normal print.
const char kPreparationModule[] = R"kp(KPRESOURCE 1
STRINGTABLE
  7101 "Job Type"
  7102 "Normal Print"
END
)kp";

// Rules of the cases: paper from the bypass is printed on one side only;
// two-sided printing on the short edge and landscape pages need the high
// resolution.
const char kBypassOneSided[] = R"kp(
*ConstraintsArray: OneSidedFromBypass
{
    *Constraint: LIST(InputBin.Bypass,NOTALLOW,NONE)
    *Constraint: LIST(Duplex.LIST(DuplexLongEdge,DuplexShortEdge),NOTALLOW,NONE)
}
)kp";
const char kShortEdgeAtHighResolution[] = R"kp(
*ConstraintsArray: ShortEdgeAtHighResolution
{
    *Constraint: LIST(Duplex.DuplexShortEdge,CHANGE,Resolution.DPI1200)
}
)kp";
const char kLandscapeAtHighResolution[] = R"kp(
*ConstraintsArray: LandscapeAtHighResolution
{
    *Constraint: LIST(Orientation.Landscape,CHANGE,Resolution.DPI1200)
}
)kp";
// A customised driver that holds the resolution at 600 dpi.
const char kResolutionLocked[] = R"kp(
*CustomizedDriver: True
*Feature: Resolution
{
    *CustomizeFlag: NotChange
    *CustomizedDefault: DPI600
}
)kp";
// The same flag on a driver that is no customised build.
const char kResolutionFlagOnly[] = R"kp(
*Feature: Resolution
{
    *CustomizeFlag: NotChange
    *CustomizedDefault: DPI600
}
)kp";

class PreparationTest : public testing::PageTest {
 protected:
  // The sample with the sheets' layout, the preparation's features and
  // `extra`; `preConfig` (the lines of the driver's section) becomes the
  // driver's ".cfg" file when it is not empty.
  void LoadModel(const std::string& extra = "", const std::string& preConfig = "") {
    // The papers of the model are the spooler's forms.
    sys_->spooler().AddBuiltInForms();
    ASSERT_NO_FATAL_FAILURE(LoadPages(std::string(testing::kSheetFixtureEntries) + kPreparationEntries + extra));
    compat::testing::WriteHostFile(sys_.Host(dir_ + u"KPSHEET.DLL"), testing::kSheetFixtureModule);
    compat::testing::WriteHostFile(sys_.Host(dir_ + u"KPPREP.DLL"), kPreparationModule);
    data_.SetDeviceModelMgr(manager_.get());
    data_.SetConstraintHandler(cstHandler_.get());
    data_.SetLayoutHandler(layout_.get());
    data_.SetResourceHandler(resources_.get());
    data_.calls = &calls_;
    if (!preConfig.empty()) {
      const std::u16string cfg = dir_ + u"KPTEST.cfg";
      compat::testing::WriteHostFile(sys_.Host(cfg), "[KP_Sample_Driver]\n" + preConfig + "\n");
      std::optional<compat::SpoolerDriver> driver = sys_->spooler().FindDriver(u"KP Sample Driver");
      ASSERT_TRUE(driver);
      driver->dependentFiles.push_back(cfg);
      ASSERT_TRUE(sys_->spooler().AddDriver(*driver));
    }
  }

  std::unique_ptr<Kppf::CDeviceModelMgr> MakeModelMgr() override {
    auto manager = std::make_unique<RecordingModelMgr>(calls_);
    recordingManager_ = manager.get();
    return manager;
  }

  // A sheet's UI context of `mode` over the sample printer with `flags`
  // (DM_USER_DEFAULT: the user's printing preferences, context 1; without
  // it an application's document properties, 3; device settings: 0).
  std::unique_ptr<Kppf::CSystemUIInfo> Owner(int32_t mode, DWORD flags, CommonSheetHost* host = nullptr) {
    ownerParams_ = OEMUIPSPARAM{};
    ownerParams_.cbSize = sizeof ownerParams_;
    ownerParams_.hPrinter = printer_;
    ownerParams_.dwFlags = flags;
    return std::make_unique<Kppf::CSystemUIInfo>(host ? host->handle() : nullptr, &ownerParams_,
                                                 host ? &CommonSheetHost::Callback : nullptr, mode);
  }
  std::unique_ptr<Kppf::CSystemUIInfo> Preferences() {
    return Owner(Kppf::CSystemUIInfo::kDocumentSettings, DM_USER_DEFAULT);
  }
  std::unique_ptr<Kppf::CSystemUIInfo> Application() { return Owner(Kppf::CSystemUIInfo::kDocumentSettings, 0); }
  std::unique_ptr<Kppf::CSystemUIInfo> Device() { return Owner(Kppf::CSystemUIInfo::kDeviceSettings, 0); }

  // The first page of a sheet of `owner` prepares the model.
  std::unique_ptr<CDspTab> Prepare(Kppf::CSystemUIInfo* owner, const std::string& page = "TAB_T092_Sheet") {
    auto tab = std::make_unique<CDspTab>(owner, &data_, page, true);
    tab->InitializeModel(true, OwnerWindow());
    return tab;
  }

  // The lines of the log that begin with one of `starts`, in order.
  Log Only(std::initializer_list<const char*> starts) const {
    Log picked;
    for (const std::string& line : calls_)
      for (const char* start : starts)
        if (line.rfind(start, 0) == 0) {
          picked.push_back(line);
          break;
        }
    return picked;
  }

  // `want` are lines of the log in this order, others between them.
  void ExpectInOrder(const Log& want) const {
    size_t at = 0;
    for (const std::string& line : want) {
      while (at < calls_.size() && calls_[at] != line) ++at;
      ASSERT_LT(at, calls_.size()) << "missing in order: " << line << "\nlog:\n" << Joined();
      ++at;
    }
  }
  bool Logged(const std::string& line) const { return std::find(calls_.begin(), calls_.end(), line) != calls_.end(); }
  std::string Joined() const {
    std::string text;
    for (const std::string& line : calls_) text.append(line).append("\n");
    return text;
  }

  // The captions of the message boxes shown so far.
  std::vector<std::u16string> BoxCaptions() {
    std::vector<std::u16string> captions;
    for (const compat::MessageBoxRecord& box : sys_->messageBoxes().Shown()) captions.push_back(box.caption);
    return captions;
  }

  Log calls_;
  RecordingDataMgr data_;
  RecordingModelMgr* recordingManager_ = nullptr;
  OEMUIPSPARAM ownerParams_{};
};

// ---------------------------------------------------------------- order

struct OrderCase {
  const char* name;
  int32_t mode;
  DWORD flags;
  bool bidi;
  Log want;     // in this order
  Log absent;   // lines that must not be logged
};
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class PreparationOrderTest : public PreparationTest, public ::testing::WithParamInterface<OrderCase> {};

// The steps run in their order for each kind of sheet: the stale files go
// before the load, the security-marking data is loaded for the context, the
// device is read (bidirectional communication on) in the page
// initialisation's mode, an application's settings meet the printer's
// defaults, the opening rules of the sheet and of the document, the
// header/footer limit and the decimal separator.
TEST_P(PreparationOrderTest, TheStepsRunInOrder) {
  const OrderCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(LoadModel(kBypassOneSided));
  // A file of a window long gone, recorded by an earlier sheet.
  CDocPropFile files(printer_);
  std::u16string stale;
  files.CreateTempFile(stale, nullptr);
  ASSERT_FALSE(stale.empty());
  {
    HANDLE file = CreateFileW(stale.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const FILETIME old{0, 1};
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &old));
    CloseHandle(file);
  }
  data_.onLoad = [&] { return Kppf::FileExists(stale.c_str()) ? " (stale file there)" : " (stale file gone)"; };
  // The device's options, as the language monitor publishes them.
  ASSERT_TRUE(sys_->spooler().EditPrinter(u"KP Sample", [](compat::SpoolerPrinter& p) {
    p.portName = u"USB001";
    p.attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI;
  }));
  const WORD one = 1;
  SetPrinterDataW(printer_, const_cast<LPWSTR>(u"LM_HardDisk"), REG_BINARY, (BYTE*)&one, 2);
  std::vector<BYTE> trays(4 + 32, 0);  // one tray: the device is there
  trays[0] = 1;
  SetPrinterDataW(printer_, const_cast<LPWSTR>(u"LM_InputTray"), REG_BINARY, trays.data(),
                  static_cast<DWORD>(trays.size()));
  data_.loaded = {{"GetTrayInfomation", c.bidi ? "On" : "Off"}, {"HardDisk", "False"}, {"HeaderFooterLimit", "On"},
                  {"Duplex", "DuplexShortEdge"}, {"InputBin", "Bypass"}};
  sys_->setLocale([] {
    compat::LocaleSettings locale;
    locale.decimalSeparator = u",";
    return locale;
  }());

  auto owner = Owner(c.mode, c.flags);
  auto tab = Prepare(owner.get());
  ExpectInOrder(c.want);
  for (const std::string& line : c.absent) EXPECT_FALSE(Logged(line)) << line << "\n" << Joined();
  EXPECT_FALSE(Kppf::FileExists(stale.c_str()));
  EXPECT_EQ(owner->GetOwnerWindow(), OwnerWindow());
  EXPECT_EQ(data_.Option("DecimalComma"), ",");
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, PreparationOrderTest,
    ::testing::Values(
        OrderCase{"PrintingPreferences", Kppf::CSystemUIInfo::kDocumentSettings, DM_USER_DEFAULT, true,
                  {"load 2 mark (stale file gone)", "vlk load 2", "set HardDisk=True", "solve AllProp=OPEN -> true",
                   "solve DocProp=OPEN -> true", "set DecimalComma=,"},
                  {"why Duplex=DuplexShortEdge -> 5", "set IsEnableChangeHF=True"}},
        OrderCase{"BidiOff", Kppf::CSystemUIInfo::kDocumentSettings, DM_USER_DEFAULT, false,
                  {"load 2 mark (stale file gone)", "vlk load 2", "solve AllProp=OPEN -> true",
                   "solve DocProp=OPEN -> true", "set DecimalComma=,"},
                  {"set HardDisk=True"}},
        OrderCase{"ApplicationDocumentProperties", Kppf::CSystemUIInfo::kDocumentSettings, 0, true,
                  {"load 3 mark (stale file gone)", "vlk load 3", "set HardDisk=True",
                   "why Duplex=DuplexShortEdge -> 5", "set Duplex=None", "solve Duplex=DuplexShortEdge -> false",
                   "solve AllProp=OPEN -> true", "solve DocProp=OPEN -> true",
                   "set IsEnableChangeHF=True", "set DecimalComma=,"},
                  {}},
        OrderCase{"DeviceProperties", Kppf::CSystemUIInfo::kDeviceSettings, 0, true,
                  {"load 0 mark (stale file gone)", "vlk load 0", "set HardDisk=True", "solve AllProp=OPEN -> true",
                   "set DecimalComma=,"},
                  {"solve DocProp=OPEN -> true",
                   "why Duplex=DuplexShortEdge -> 5"}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// A poster of the page language "QWL" whose zoomed page the sheets cannot
// hold: the poster layout and its tiles (2 x 2).
const char kQwlPoster[] = R"kp(
*Feature: PageLayout
{
    *Option: Poster
    {
        *Value: 2
    }
}
*Feature: PosterMode
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Tile2x2
    *Option: Tile2x2
    {
        *DdmMap: 0x0202
        *Value: 0
    }
}
)kp";

// The opening poster check runs once the document's opening rules have
// been solved and before the decimal separator is set, for a document's
// sheet only.
TEST_F(PreparationTest, TheOpeningPosterCheckFollowsTheDocumentsRules) {
  ASSERT_NO_FATAL_FAILURE(LoadModel(kQwlPoster));
  sys_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK});
  sys_->messageBoxes().SetOnShow(
      [this](const compat::MessageBoxRecord&) { calls_.push_back("poster warning"); });
  data_.loaded = {{"PDLKind", "QWL"},      {"PageLayout", "Poster"}, {"PosterMode", "Tile2x2"},
                  {"ApplicationZoom", "On"}, {"SpecifyZoomValue", "400"}, {"PaperSize", "A4"},
                  {"OutputPaperSize", "SameAsPaperSize"}};
  {
    auto owner = Preferences();
    Prepare(owner.get());
    ExpectInOrder({"solve DocProp=OPEN -> true", "poster warning", "set DecimalComma=."});
    EXPECT_EQ(BoxCaptions().size(), 1u);
  }
  // The device settings' sheet has no document to check.
  sys_->messageBoxes().Clear();
  calls_.clear();
  auto device = Device();
  Prepare(device.get());
  EXPECT_TRUE(BoxCaptions().empty()) << Joined();
  sys_->messageBoxes().SetOnShow(nullptr);
}

// The sample keeps the page layout, the poster mode and the zoom in the
// DEVMODE's section: what an earlier sheet's model left there reaches the
// model of a sheet opened on that DEVMODE, outlasts the load of the stored
// settings, and its opening check warns of it, the zoom among the settings
// listed.
TEST_F(PreparationTest, TheOpeningPosterCheckReadsThePosterTheDevmodeHolds) {
  ASSERT_NO_FATAL_FAILURE(LoadModel());
  sys_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK});
  data_.loaded = {{"PDLKind", "QWL"}, {"PaperSize", "A4"}};
  {
    Kppf::CDeviceModelMgr earlier;
    earlier.SetDeviceDescription(description_.get());
    earlier.SetPublicDevmode(&publicDevmode());
    earlier.SetPrinter(printer_);
    earlier.SetCoreHelperUni(uni_.get());
    earlier.SetPrivateDevmode(reinterpret_cast<Kppf::PluginDevmodeHeader*>(section_.data()));
    ASSERT_EQ(earlier.Initialize(true), S_OK);
    for (const auto& [feature, option] : std::vector<Setting>{
             {"PageLayout", "Poster"}, {"PosterMode", "2x2"}, {"ApplicationZoom", "On"}, {"SpecifyZoomValue", "400"}})
      ASSERT_EQ(earlier.SetCurrentOption(feature, option), S_OK) << feature;
  }
  EXPECT_EQ(data_.Option("PageLayout"), "Poster");
  auto owner = Preferences();
  Prepare(owner.get());
  const std::vector<compat::MessageBoxRecord> shown = sys_->messageBoxes().Shown();
  ASSERT_EQ(shown.size(), 1u) << Joined();
  const std::string text = Kppf::WideToUtf8(shown[0].text);
  EXPECT_NE(text.find("The zoomed page is larger than the poster"), std::string::npos) << text;
  EXPECT_NE(text.find("Zoom: 400"), std::string::npos) << text;
  EXPECT_NE(text.find("Poster Mode: 2 x 2"), std::string::npos) << text;
  EXPECT_EQ(text.find("Page Layout"), std::string::npos) << text;
}

// Without a security-marking record nothing is loaded for it; the rest runs.
TEST_F(PreparationTest, WithoutASecurityMarkingRecordNothingIsLoadedForIt) {
  ASSERT_NO_FATAL_FAILURE(LoadModel());
  recordingManager_->withVlk = false;
  auto owner = Preferences();
  Prepare(owner.get());
  EXPECT_TRUE(Only({"vlk"}).empty()) << Joined();
  ExpectInOrder({"load 2 mark", "solve AllProp=OPEN -> true"});
}

// The first page does the work; the second page of the sheet, shown later,
// does nothing, and neither does a page of a sheet whose settings a page
// loaded before.
TEST_F(PreparationTest, TheSecondPageOfTheSheetDoesNothing) {
  ASSERT_NO_FATAL_FAILURE(LoadModel());
  CommonSheetHost host;
  auto owner = Owner(Kppf::CSystemUIInfo::kDocumentSettings, DM_USER_DEFAULT, &host);
  CDspTab first(owner.get(), &data_, "TAB_T092_Sheet", true);
  CDspTab second(owner.get(), &data_, "TAB_T004_Layout", true);
  ASSERT_NE(first.Create(), 0);
  ASSERT_NE(second.Create(), 0);
  sys_->uiScript().QueueAnswer(ModalScript::Sheet().SwitchPage(1).SwitchPage(0).PressCancel());
  EXPECT_EQ(host.Run(u"Printing Preferences", OwnerWindow()), CPSUI_CANCEL);
  EXPECT_EQ(Only({"load"}), (Log{"load 2 mark"})) << Joined();
  EXPECT_EQ(Only({"solve AllProp"}).size(), 1u);
  EXPECT_TRUE(first.GetModelPreparation().ran);
  EXPECT_FALSE(second.GetModelPreparation().ran);
  EXPECT_EQ(owner->GetOwnerWindow(), first.GetWindow());
}

// ---------------------------------------------------------------- printer defaults

struct ResetCase {
  const char* name;
  std::string rules;          // added to the description
  std::vector<Setting> opened;  // the application's settings
  Log want;
  std::vector<Setting> after;
  int messages113;
};
void PrintTo(const ResetCase& c, std::ostream* os) { *os << c.name; }

class ResetToPrinterDefaultsTest : public PreparationTest, public ::testing::WithParamInterface<ResetCase> {};

// An application's setting that its rules forbid goes back to the printer's
// default, and the solutions of the rules follow; on a customised driver
// whose solve stops at a locked setting the user is told once (message 113).
TEST_P(ResetToPrinterDefaultsTest, ForbiddenSettingsGoBackToThePrintersDefaults) {
  const ResetCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(LoadModel(c.rules));
  data_.loaded = c.opened;
  sys_->messageBoxes().QueueReply(IDOK);
  auto owner = Application();
  auto tab = Prepare(owner.get());
  ExpectInOrder(c.want);
  for (const auto& [feature, option] : c.after) EXPECT_EQ(data_.Option(feature), option) << feature;
  const std::vector<std::u16string> captions = BoxCaptions();
  EXPECT_EQ(std::count(captions.begin(), captions.end(), u"Settings Changed"), c.messages113);
  const auto& messages = tab->GetModelPreparation().messages;
  EXPECT_EQ(std::count_if(messages.begin(), messages.end(), [](const auto& m) { return m.number == 113; }),
            c.messages113);
  if (c.messages113) {
    EXPECT_EQ(messages.front(), (CDspBase::ModelPreparation::Message{113, false, IDOK}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResetToPrinterDefaultsTest,
    ::testing::Values(
        // Not allowed at all: the default stands, nothing is solved.
        ResetCase{"NotAllowedGoesBack",
                  kBypassOneSided,
                  {{"Duplex", "DuplexShortEdge"}, {"InputBin", "Bypass"}},
                  {"why Duplex=DuplexShortEdge -> 5", "set Duplex=None", "solve Duplex=DuplexShortEdge -> false"},
                  {{"Duplex", "None"}, {"InputBin", "Bypass"}},
                  0},
        // A setting the rules can follow: the solutions (the application's
        // option among them) are set after the default.
        ResetCase{"SolvableTakesTheSolutions",
                  kShortEdgeAtHighResolution,
                  {{"Duplex", "DuplexShortEdge"}},
                  {"why Duplex=DuplexShortEdge -> 2", "set Duplex=None", "solve Duplex=DuplexShortEdge -> true",
                   "set Duplex=DuplexShortEdge", "set Resolution=DPI1200"},
                  {{"Duplex", "DuplexShortEdge"}, {"Resolution", "DPI1200"}},
                  0},
        // The solution needs a setting the customisation holds: the default
        // stands and the user is told.
        ResetCase{"LockedSolveWarnsOnce",
                  std::string(kShortEdgeAtHighResolution) + kResolutionLocked,
                  {{"Duplex", "DuplexShortEdge"}},
                  {"why Duplex=DuplexShortEdge -> 2", "set Duplex=None", "solve Duplex=DuplexShortEdge -> false"},
                  {{"Duplex", "None"}, {"Resolution", "DPI600"}},
                  1},
        // Two such settings: still one message, after the list.
        ResetCase{"TwoLockedSolvesWarnOnce",
                  std::string(kShortEdgeAtHighResolution) + kLandscapeAtHighResolution + kResolutionLocked,
                  {{"Duplex", "DuplexShortEdge"}, {"Orientation", "Landscape"}},
                  {"solve Duplex=DuplexShortEdge -> false", "solve Orientation=Landscape -> false"},
                  {{"Duplex", "None"}, {"Orientation", "Portrait"}},
                  1},
        // The flag alone, on a driver that is no customised build, holds
        // nothing: the solve works.
        ResetCase{"FlagWithoutCustomisedDriver",
                  std::string(kShortEdgeAtHighResolution) + kResolutionFlagOnly,
                  {{"Duplex", "DuplexShortEdge"}},
                  {"solve Duplex=DuplexShortEdge -> true", "set Duplex=DuplexShortEdge"},
                  {{"Duplex", "DuplexShortEdge"}},
                  0},
        // The printer's default itself: nothing to explain.
        ResetCase{"DefaultIsLeftAlone",
                  kBypassOneSided,
                  {{"Duplex", "None"}, {"InputBin", "Bypass"}},
                  {"solve AllProp=OPEN -> true"},
                  {{"Duplex", "None"}},
                  0}),
    [](const ::testing::TestParamInfo<ResetCase>& info) { return std::string(info.param.name); });

// Only an application's sheet goes back to the printer's defaults.
TEST_F(PreparationTest, PrintingPreferencesKeepTheirSettings) {
  ASSERT_NO_FATAL_FAILURE(LoadModel(kBypassOneSided));
  data_.loaded = {{"Duplex", "DuplexShortEdge"}, {"InputBin", "Bypass"}};
  auto owner = Preferences();
  Prepare(owner.get());
  EXPECT_TRUE(Only({"why "}).empty()) << Joined();
  EXPECT_EQ(data_.Option("Duplex"), "DuplexShortEdge");
}

// The printer's default of a feature: the customised default, else the
// option in the printer's DEVMODE, else the description's first default.
TEST_F(PreparationTest, ThePrintersDefaultIsTheCustomisedOneElseThePrintersDevmodesElseTheDescriptions) {
  ASSERT_NO_FATAL_FAILURE(LoadModel(R"kp(
*CustomizedDriver: True
*Feature: DefColor
{
    *CustomizeFlag: DefaultOption
    *CustomizedDefault: Color
}
)kp"));
  auto owner = Preferences();
  CDspTab tab(owner.get(), &data_, "TAB_T092_Sheet", true);
  const auto Default = [&](const char* feature) {
    std::string option = "<unchanged>";
    return tab.GetPrinterDefaultOption(feature, option) ? option : "false";
  };
  // The printer has no DEVMODE of its own.
  EXPECT_EQ(Default("DefColor"), "Color");
  EXPECT_EQ(Default("Resolution"), "DPI600");
  EXPECT_EQ(Default("ICMMethod"), "None");
  // The printer's own DEVMODE: a public field names the colour matching.
  DEVMODEW printerDevmode{};
  printerDevmode.dmSize = sizeof printerDevmode;
  printerDevmode.dmFields = DM_ICMMETHOD;
  printerDevmode.dmICMMethod = DMICMMETHOD_DRIVER;
  ASSERT_TRUE(sys_->spooler().EditPrinter(u"KP Sample", [&](compat::SpoolerPrinter& p) {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&printerDevmode);
    p.devMode.assign(bytes, bytes + sizeof printerDevmode);
  }));
  EXPECT_EQ(Default("ICMMethod"), "Driver");
  EXPECT_EQ(Default("DefColor"), "Color") << "the customised default comes first";
  // A DEVMODE without the plug-in's section does not name its features.
  EXPECT_EQ(Default("Resolution"), "false");
}

// ---------------------------------------------------------------- opening rules

// A sample print of one copy in the page language QWL: message 16, naming
// the normal print, is queued and shows once the page is visible (after
// WM_APP+2), once; the job type stays.
TEST_F(PreparationTest, ASamplePrintOfOneCopyShowsMessage16OverTheVisiblePage) {
  ASSERT_NO_FATAL_FAILURE(LoadModel());
  data_.loaded = {{"PDLKind", "QWL"}, {"JobType", "SamplePrint"}, {"Copies", "1"}, {"SecurePrintUserID", "alice"}};
  CommonSheetHost host;
  auto owner = Owner(Kppf::CSystemUIInfo::kDocumentSettings, DM_USER_DEFAULT, &host);
  CDspTab tab(owner.get(), &data_, "TAB_T092_Sheet", true);
  ASSERT_NE(tab.Create(), 0);
  sys_->messageBoxes().QueueReply(IDOK);
  size_t boxesAtInit = 99;
  sys_->uiScript().QueueAnswer(ModalScript::Sheet()
                                   .Do("look", [&](HWND) { boxesAtInit = sys_->messageBoxes().Shown().size(); })
                                   .PressOK());
  // The page's WM_INITDIALOG queues it; the box is not up yet when the
  // preparation ends.
  tab.SetParentInfo(OwnerWindow());
  EXPECT_EQ(host.Run(u"Printing Preferences", OwnerWindow()), CPSUI_OK);
  const auto& preparation = tab.GetModelPreparation();
  ASSERT_EQ(preparation.messages.size(), 1u);
  EXPECT_EQ(preparation.messages[0], (CDspBase::ModelPreparation::Message{16, true, 0}));
  const std::vector<compat::MessageBoxRecord> boxes = sys_->messageBoxes().Shown();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxesAtInit, 1u) << "shown by the WM_APP+2 the sheet ran before the user's first step";
  EXPECT_EQ(boxes[0].caption, u"Job Type");
  EXPECT_NE(boxes[0].text.find(u"Job Type: Normal Print"), std::u16string::npos) << Kppf::WideToUtf8(boxes[0].text);
  EXPECT_EQ(tab.CommandCount(), 0u);
  EXPECT_EQ(data_.Option("JobType"), "SamplePrint");
}

struct JobTypeCase {
  const char* name;
  std::string extra;       // description
  std::string preConfig;   // the driver's section
  std::vector<Setting> opened;
  bool queued;
};
void PrintTo(const JobTypeCase& c, std::ostream* os) { *os << c.name; }

class JobTypeMessageTest : public PreparationTest, public ::testing::WithParamInterface<JobTypeCase> {};

// Message 16 is queued for a sample print of one copy, and for a secure or
// sample print without a user ID in QWL, unless the administrator chose
// that job type (customisation or preconfiguration).
TEST_P(JobTypeMessageTest, TheMessageIsQueuedOnlyWhenTheUserChoseTheJobType) {
  const JobTypeCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(LoadModel(c.extra, c.preConfig));
  data_.loaded = c.opened;
  auto owner = Preferences();
  auto tab = Prepare(owner.get());
  EXPECT_EQ(tab->CommandCount(), c.queued ? 1u : 0u) << Joined();
  EXPECT_EQ(tab->GetModelPreparation().messages.size(), c.queued ? 1u : 0u);
  EXPECT_TRUE(sys_->messageBoxes().Shown().empty()) << "queued, not shown";
}

const std::vector<Setting> kSecureWithoutId = {
    {"PDLKind", "QWL"}, {"JobType", "SecurePrint"}, {"SecurePrintUserID", ""}, {"SecurePrintPasscode", "12345"}};
const std::vector<Setting> kSampleWithoutId = {
    {"PDLKind", "QWL"}, {"JobType", "SamplePrint"}, {"SecurePrintUserID", ""}, {"Copies", "2"}};

const char kJobTypeHeldAtSample[] = R"kp(
*Feature: JobType
{
    *CustomizeFlag: NotChange
    *CustomizedDefault: SamplePrint
}
)kp";
const char kJobTypeHeldAtSecure[] = R"kp(
*Feature: JobType
{
    *CustomizeFlag: NotChange
    *CustomizedDefault: SecurePrint
}
)kp";
const char kJobTypeDefaultSample[] = R"kp(
*Feature: JobType
{
    *CustomizeFlag: DefaultOption
    *CustomizedDefault: SamplePrint
}
)kp";
const char kJobTypeDefaultSecure[] = R"kp(
*Feature: JobType
{
    *CustomizeFlag: DefaultOption
    *CustomizedDefault: SecurePrint
}
)kp";

INSTANTIATE_TEST_SUITE_P(
    Cases, JobTypeMessageTest,
    ::testing::Values(
        JobTypeCase{"SecureWithoutId", "", "", kSecureWithoutId, true},
        JobTypeCase{"SampleWithoutId", "", "", kSampleWithoutId, true},
        JobTypeCase{"SecureWithId", "", "",
                    {{"PDLKind", "QWL"}, {"JobType", "SecurePrint"}, {"SecurePrintUserID", "alice"},
                     {"SecurePrintPasscode", "12345"}},
                    false},
        JobTypeCase{"SampleOfTwoCopiesWithId", "", "",
                    {{"PDLKind", "QWL"}, {"JobType", "SamplePrint"}, {"SecurePrintUserID", "alice"}, {"Copies", "2"}},
                    false},
        JobTypeCase{"SampleOfOneCopyWithId", "", "",
                    {{"PDLKind", "QWL"}, {"JobType", "SamplePrint"}, {"SecurePrintUserID", "alice"}, {"Copies", "1"}},
                    true},
        JobTypeCase{"OtherPageLanguage", "", "",
                    {{"PDLKind", "PCL"}, {"JobType", "SamplePrint"}, {"SecurePrintUserID", ""}, {"Copies", "1"}},
                    false},
        JobTypeCase{"NormalPrint", "", "", {{"PDLKind", "QWL"}, {"JobType", "NormalPrint"}}, false},
        // The choices of the administrator (the job type held by the
        // customisation: IsSecureJobWithoutUserID below).
        JobTypeCase{"CustomisedDefaultSample", std::string("*CustomizedDriver: True\n") + kJobTypeDefaultSample, "",
                    kSampleWithoutId, false},
        JobTypeCase{"CustomisedDefaultSecure", std::string("*CustomizedDriver: True\n") + kJobTypeDefaultSecure, "",
                    kSecureWithoutId, false},
        // Customisation flags count only on a customised driver.
        JobTypeCase{"DefaultFlagWithoutCustomisedDriver", kJobTypeDefaultSample, "", kSampleWithoutId, true},
        JobTypeCase{"PreConfigDefaultSample", "", "JobType.default=sample_print", kSampleWithoutId, false},
        JobTypeCase{"PreConfigEnforcedSample", "", "JobType.enforced=sample_print", kSampleWithoutId, false},
        JobTypeCase{"PreConfigDefaultSecure", "", "JobType.default=secure_print", kSecureWithoutId, false},
        JobTypeCase{"PreConfigEnforcedSecure", "", "JobType.enforced=secure_print", kSecureWithoutId, false},
        // A choice of the other job type does not count.
        JobTypeCase{"PreConfigDefaultOfTheOther", "", "JobType.default=sample_print", kSecureWithoutId, true},
        // A customised driver that holds the job type asks nothing, not even
        // for one copy.
        JobTypeCase{"CustomisedDriverHoldsTheJobType", std::string("*CustomizedDriver: True\n") + kJobTypeHeldAtSample,
                    "",
                    {{"PDLKind", "QWL"}, {"JobType", "SamplePrint"}, {"SecurePrintUserID", "alice"}, {"Copies", "1"}},
                    false}),
    [](const ::testing::TestParamInfo<JobTypeCase>& info) { return std::string(info.param.name); });

struct HeldJobTypeCase {
  const char* name;
  std::string extra;
  const char* jobType;
  bool withoutUserId;
};
void PrintTo(const HeldJobTypeCase& c, std::ostream* os) { *os << c.name; }

class HeldJobTypeTest : public PreparationTest, public ::testing::WithParamInterface<HeldJobTypeCase> {};

// A job type that the customisation holds at sample or secure print needs
// no message for its user ID: its own dialog asks for it.
TEST_P(HeldJobTypeTest, AHeldJobTypeNeedsNoMessageForItsUserId) {
  const HeldJobTypeCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(LoadModel(c.extra));
  data_.CountingDataMgr::SetCurrentOption("JobType", c.jobType);
  data_.CountingDataMgr::SetCurrentOption("PDLKind", "QWL");
  data_.CountingDataMgr::SetCurrentOption("SecurePrintUserID", "");
  ASSERT_EQ(data_.Option("JobType"), c.jobType);
  auto owner = Preferences();
  CDspTab tab(owner.get(), &data_, "TAB_T092_Sheet", true);
  EXPECT_EQ(tab.IsSecureJobWithoutUserID(), c.withoutUserId);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeldJobTypeTest,
    ::testing::Values(HeldJobTypeCase{"HeldAtSample", std::string("*CustomizedDriver: True\n") + kJobTypeHeldAtSample,
                                      "SamplePrint", false},
                      HeldJobTypeCase{"HeldAtSecure", std::string("*CustomizedDriver: True\n") + kJobTypeHeldAtSecure,
                                      "SecurePrint", false},
                      HeldJobTypeCase{"NotHeldSample", "", "SamplePrint", true},
                      HeldJobTypeCase{"NotHeldSecure", "", "SecurePrint", true}),
    [](const ::testing::TestParamInfo<HeldJobTypeCase>& info) { return std::string(info.param.name); });

struct DocumentRulesCase {
  const char* name;
  bool customised;  // the driver is a customised build that holds DefPrinterProp
  RecordingDataMgr::Solve docSolve;
  RecordingDataMgr::Why why;  // of DefPrinterProp at its current option
  bool message114;
  std::vector<Setting> after;
};
void PrintTo(const DocumentRulesCase& c, std::ostream* os) { *os << c.name; }

class DocumentOpenRulesTest : public PreparationTest, public ::testing::WithParamInterface<DocumentRulesCase> {};

// The document's opening rules share one solutions record with the sheet's;
// a solve that stops at a setting the administrator fixed, whose rules name
// a printer property, brings message 114, takes the permission away and
// ends the opening rules; otherwise the solutions are set.
TEST_P(DocumentOpenRulesTest, ALockedPrinterPropertyKeepsTheDocumentsSettings) {
  const DocumentRulesCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(LoadModel(c.customised ? R"kp(
*CustomizedDriver: True
*Feature: DefPrinterProp
{
    *CustomizeFlag: NotChange
    *CustomizedDefault: Low
}
)kp"
                                                 : ""));
  data_.solves[{"AllProp", "OPEN"}] = {true, false, {{"DefColor", "Color"}}};
  data_.solves[{"DocProp", "OPEN"}] = c.docSolve;
  data_.explanations[{"DefPrinterProp", "Low"}] = c.why;
  data_.loaded = {{"JobType", "SecurePrint"}, {"SecurePrintPasscode", "1"}};
  sys_->messageBoxes().QueueReply(IDOK);
  auto owner = Preferences();
  ASSERT_TRUE(owner->HasPermission());
  auto tab = Prepare(owner.get());
  EXPECT_EQ(owner->HasPermission(), !c.message114);
  const std::vector<std::u16string> captions = BoxCaptions();
  EXPECT_EQ(captions, c.message114 ? std::vector<std::u16string>{u"Locked Settings"} : std::vector<std::u16string>{});
  for (const auto& [feature, option] : c.after) EXPECT_EQ(data_.Option(feature), option) << feature << "\n" << Joined();
  // The sheet's solutions, in S from the first solve, come again with the
  // document's when these are set.
  EXPECT_EQ(Only({"set DefColor"}).size(), c.docSolve.result || !c.docSolve.locked ? 2u : 1u) << Joined();
  // The steps after the document's rules.
  EXPECT_EQ(data_.Option("JobType"), c.message114 ? "SecurePrint" : "NormalPrint") << "the passcode check";
  EXPECT_TRUE(Logged("set DecimalComma=.")) << "the preparation goes on after the opening rules";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentOpenRulesTest,
    ::testing::Values(
        DocumentRulesCase{"PrinterPropertyInTheCauses", true,
                          {false, true, {{"DefPrinterProp", "High"}, {"DefText", "xyz"}}},
                          {5, {"pfsst_FeatureSet", "DefPrinterProp"}, {}},
                          true,
                          {{"DefPrinterProp", "Low"}, {"DefText", "abc"}}},
        DocumentRulesCase{"PrinterPropertyInTheSwitchValues", true,
                          {false, true, {{"DefPrinterProp", "High"}}},
                          {5, {"DefColor"}, {"DefPrinterProp"}},
                          true,
                          {{"DefPrinterProp", "Low"}}},
        // No printer property among the causes: nothing of S is set, the
        // sheet goes on.
        DocumentRulesCase{"NoPrinterPropertyCause", true,
                          {false, true, {{"DefPrinterProp", "High"}, {"DefText", "xyz"}}},
                          {5, {"PDLKind", "pfsst_UseToolTip", "DefColor"}, {}},
                          false,
                          {{"DefPrinterProp", "Low"}, {"DefText", "abc"}}},
        // A failed solve without the locked-feature warning: S is set.
        DocumentRulesCase{"FailedWithoutWarning", true,
                          {false, false, {{"DefText", "xyz"}}},
                          {5, {"DefPrinterProp"}, {}},
                          false,
                          {{"DefText", "xyz"}}},
        DocumentRulesCase{"Solved", false,
                          {true, false, {{"DefText", "xyz"}}},
                          {},
                          false,
                          {{"DefText", "xyz"}}}),
    [](const ::testing::TestParamInfo<DocumentRulesCase>& info) { return std::string(info.param.name); });

// The printer-property test of the causes: the attribute "*Featuretype:"
// (lower-case t) of first value "PRINTER_PROPERTY", not the "pfsst_"
// features and not "PDLKind".
TEST_F(PreparationTest, APrinterPropertyCauseIsNamedByItsFeatureType) {
  ASSERT_NO_FATAL_FAILURE(LoadModel(R"kp(
*Feature: pfsst_PrinterOwn
{
    *OEMDataType: TEMPORARY
    *Featuretype: PRINTER_PROPERTY
}
*Feature: PDLKind
{
    *Featuretype: PRINTER_PROPERTY
}
*Feature: CapitalT
{
    *OEMDataType: TEMPORARY
    *FeatureType: PRINTER_PROPERTY
}
*Feature: SecondValue
{
    *OEMDataType: TEMPORARY
    *Featuretype: LIST(POPUP,PRINTER_PROPERTY)
}
)kp"));
  auto owner = Preferences();
  CDspTab tab(owner.get(), &data_, "TAB_T092_Sheet", true);
  const auto Has = [&](std::vector<std::string> names) {
    std::vector<Kppf::CstSolution> list;
    for (const std::string& name : names) list.push_back({name, "", 0});
    return tab.HasPrinterPropertyCause(list);
  };
  EXPECT_TRUE(Has({"DefPrinterProp"}));
  EXPECT_TRUE(Has({"DefColor", "DefPrinterProp"}));
  EXPECT_FALSE(Has({"pfsst_PrinterOwn", "PDLKind", "CapitalT", "SecondValue", "DefColor", "NoSuchFeature"}));
  EXPECT_FALSE(Has({}));
}

// ---------------------------------------------------------------- the smaller steps

struct StepCase {
  const char* name;
  std::string preConfig;
  std::vector<Setting> opened;
  std::map<std::string, std::vector<std::string>> macros;
  int32_t mode;
  DWORD flags;
  std::vector<Setting> after;
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class PreparationStepTest : public PreparationTest, public ::testing::WithParamInterface<StepCase> {};

// The passcode, leafwise print, automatic tray and margin corrections of a
// document sheet, and the header/footer limit of every sheet.
TEST_P(PreparationStepTest, TheSettingsEndAsTheRulesSay) {
  const StepCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(LoadModel("", c.preConfig));
  data_.loaded = c.opened;
  data_.macros = c.macros;
  auto owner = Owner(c.mode, c.flags);
  Prepare(owner.get());
  for (const auto& [feature, option] : c.after) {
    std::vector<std::string> defaults;
    // "<default>": the first "DefaultOption" of the feature.
    if (option == "<default>") data_.GetFeatureAttribute(feature, "DefaultOption", defaults);
    EXPECT_EQ(data_.Option(feature), defaults.empty() ? option : defaults.front()) << feature << "\n" << Joined();
  }
}

constexpr int32_t kDoc = Kppf::CSystemUIInfo::kDocumentSettings;
constexpr char kCanSelect[] = "@CM_OutputPaperSize_CanSelectPaperSize";
constexpr char kForced[] = "@CM_PaperSize_ForcePaperType_CannotSelectBy_BypassPaperType";

INSTANTIATE_TEST_SUITE_P(
    Cases, PreparationStepTest,
    ::testing::Values(
        // A secure print's passcode shorter than the minimum.
        StepCase{"ShortPasscode", "", {{"JobType", "SecurePrint"}, {"SecurePrintPasscode", "123"}}, {}, kDoc,
                 DM_USER_DEFAULT, {{"JobType", "NormalPrint"}, {"SecurePrintPasscode", "123"}}},
        StepCase{"PasscodeOfTheMinimum", "", {{"JobType", "SecurePrint"}, {"SecurePrintPasscode", "1234"}}, {}, kDoc,
                 DM_USER_DEFAULT, {{"JobType", "SecurePrint"}}},
        StepCase{"ShortPasscodeWithAnEnforcedJobType", "JobType.enforced=sample_print",
                 {{"JobType", "SecurePrint"}, {"SecurePrintPasscode", "1"}}, {}, kDoc, DM_USER_DEFAULT,
                 {{"JobType", "SecurePrint"}}},
        StepCase{"MinimumAboveTwelveCountsAsNone", "",
                 {{"JobType", "SecurePrint"}, {"SecurePrintPasscode", "1"}, {"MinDigitPasscode", "40"}},
                 {}, kDoc, DM_USER_DEFAULT, {{"JobType", "SecurePrint"}}},
        StepCase{"ShortPasscodeOnTheDeviceSheet", "", {{"JobType", "SecurePrint"}, {"SecurePrintPasscode", "1"}}, {},
                 Kppf::CSystemUIInfo::kDeviceSettings, 0, {{"JobType", "SecurePrint"}}},
        // Leafwise printing: an output paper the device cannot take goes
        // back to its default and leafwise printing off.
        StepCase{"LeafwiseOutputNotSelectable", "",
                 {{"PDLKind", "QWL"}, {"LeafwisePrint", "On"}, {"OutputPaperSize", "Same"}},
                 {{kCanSelect, {"Letter"}}}, kDoc, DM_USER_DEFAULT,
                 {{"OutputPaperSize", "<default>"}, {"LeafwisePrint", "Off"}}},
        StepCase{"LeafwiseOutputListEmpty", "",
                 {{"PDLKind", "QWL"}, {"LeafwisePrint", "On"}, {"OutputPaperSize", "Same"}}, {{kCanSelect, {}}},
                 kDoc, DM_USER_DEFAULT, {{"OutputPaperSize", "<default>"}, {"LeafwisePrint", "Off"}}},
        StepCase{"LeafwiseOutputSelectable", "",
                 {{"PDLKind", "QWL"}, {"LeafwisePrint", "On"}, {"OutputPaperSize", "Letter"}},
                 {{kCanSelect, {"Same", "Letter"}}}, kDoc, DM_USER_DEFAULT,
                 {{"OutputPaperSize", "Letter"}, {"LeafwisePrint", "On"}}},
        // The output as the paper, of a paper the bypass's paper type forces
        // away: the paper goes back to its default.
        StepCase{"LeafwiseSameAsAForcedPaper", "",
                 {{"PDLKind", "QWL"}, {"LeafwisePrint", "On"}, {"OutputPaperSize", "SameAsPaperSize"},
                  {"PaperSize", "A3"}},
                 {{kCanSelect, {"SameAsPaperSize"}}, {kForced, {"A3"}}}, kDoc, DM_USER_DEFAULT,
                 {{"PaperSize", "<default>"}, {"LeafwisePrint", "On"}}},
        StepCase{"LeafwiseSameAsAFreePaper", "",
                 {{"PDLKind", "QWL"}, {"LeafwisePrint", "On"}, {"OutputPaperSize", "SameAsPaperSize"},
                  {"PaperSize", "A3"}},
                 {{kCanSelect, {"SameAsPaperSize"}}, {kForced, {"Letter"}}}, kDoc, DM_USER_DEFAULT,
                 {{"PaperSize", "A3"}}},
        // A macro the description does not define stops the check.
        StepCase{"LeafwiseWithoutTheMacro", "",
                 {{"PDLKind", "QWL"}, {"LeafwisePrint", "On"}, {"OutputPaperSize", "Letter"}}, {}, kDoc,
                 DM_USER_DEFAULT, {{"OutputPaperSize", "Letter"}, {"LeafwisePrint", "On"}}},
        StepCase{"LeafwiseInAnotherPageLanguage", "",
                 {{"PDLKind", "PCL"}, {"LeafwisePrint", "On"}, {"OutputPaperSize", "Letter"}}, {{kCanSelect, {}}},
                 kDoc, DM_USER_DEFAULT, {{"OutputPaperSize", "Letter"}, {"LeafwisePrint", "On"}}},
        // Margins: an entry whose margins fill the paper's width, rounded to
        // tenths of a millimetre (A4: 210000 um, 2100), is reset.
        StepCase{"MarginsAtTheWidth", "",
                 {{"MarginsEntry1_PaperSize", "A4"}, {"MarginsEntry1_Left", "1000"}, {"MarginsEntry1_Right", "1100"},
                  {"MarginsEntry1_Top", "10"}, {"MarginsEntry1_Bottom", "10"}},
                 {}, kDoc, DM_USER_DEFAULT,
                 {{"MarginsEntry1_Left", "42"}, {"MarginsEntry1_Top", "43"}, {"MarginsEntry1_Right", "44"},
                  {"MarginsEntry1_Bottom", "45"}}},
        StepCase{"MarginsBelowTheWidthAndLength", "",
                 {{"MarginsEntry1_PaperSize", "A4"}, {"MarginsEntry1_Left", "1000"}, {"MarginsEntry1_Right", "1099"},
                  {"MarginsEntry1_Top", "1500"}, {"MarginsEntry1_Bottom", "1469"}},
                 {}, kDoc, DM_USER_DEFAULT, {{"MarginsEntry1_Left", "1000"}, {"MarginsEntry1_Bottom", "1469"}}},
        StepCase{"MarginsAtTheLength", "",
                 {{"MarginsEntry2_PaperSize", "A4"}, {"MarginsEntry2_Left", "0"}, {"MarginsEntry2_Right", "0"},
                  {"MarginsEntry2_Top", "1500"}, {"MarginsEntry2_Bottom", "1470"}},
                 {}, kDoc, DM_USER_DEFAULT, {{"MarginsEntry2_Top", "53"}, {"MarginsEntry2_Bottom", "55"}}},
        StepCase{"MarginsOfAnUnusedEntry", "",
                 {{"MarginsEntry1_PaperSize", "NotDefined"}, {"MarginsEntry1_Left", "3000"},
                  {"MarginsEntry1_Right", "3000"}},
                 {}, kDoc, DM_USER_DEFAULT,
                 {{"MarginsEntry1_Left", "3000"}}},
        StepCase{"MarginsUnderPostScript", "",
                 {{"PDLKind", "PS"}, {"MarginsEntry1_PaperSize", "A4"}, {"MarginsEntry1_Left", "3000"},
                  {"MarginsEntry1_Right", "3000"}},
                 {}, kDoc, DM_USER_DEFAULT, {{"MarginsEntry1_Left", "3000"}}}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// An application that chooses the tray by its form gets the automatic
// tray; the user's printing preferences keep theirs.
TEST_F(PreparationTest, AnApplicationsFormSourceSelectsTheAutomaticTray) {
  ASSERT_NO_FATAL_FAILURE(LoadModel());
  for (const bool application : {true, false}) {
    SCOPED_TRACE(application ? "application" : "printing preferences");
    data_.loaded = {{"PaperTraySelectionMethod", "Application"}, {"DefaultSource", "FormSource"}};
    calls_.clear();
    auto owner = application ? Application() : Preferences();
    CDspTab tab(owner.get(), &data_, "TAB_T092_Sheet", true);
    tab.InitializeModel(false, OwnerWindow());
    EXPECT_EQ(Only({"set InputBin"}), application ? Log{"set InputBin=Auto"} : Log{}) << Joined();
  }
}

// The header/footer limit: with "HeaderFooterLimit" on, a user who cannot
// administer the printer, or an application's sheet, may not change the
// header and footer.
TEST_F(PreparationTest, TheHeaderFooterLimitHoldsForUsersAndApplications) {
  struct Case {
    const char* name;
    bool administer;
    bool application;
    const char* limit;
    const char* pdl;
    const char* enabled;
  };
  const Case cases[] = {
      {"user", false, false, "On", "PCL", "True"},       {"application", true, true, "On", "PCL", "True"},
      {"administrator", true, false, "On", "PCL", "False"}, {"limit off", false, true, "Off", "PCL", "False"},
      {"PostScript", false, true, "On", "PS", "False"},
  };
  ASSERT_NO_FATAL_FAILURE(LoadModel());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(sys_->spooler().EditPrinter(u"KP Sample", [&](compat::SpoolerPrinter& p) {
      p.rights.administer = c.administer;
    }));
    data_.loaded = {{"HeaderFooterLimit", c.limit}, {"PDLKind", c.pdl}, {"IsEnableChangeHF", "False"}};
    auto owner = c.application ? Application() : Preferences();
    CDspTab tab(owner.get(), &data_, "TAB_T092_Sheet", true);
    // Not the first time: each case prepares the model again.
    tab.InitializeModel(false, OwnerWindow());
    EXPECT_EQ(data_.Option("IsEnableChangeHF"), c.enabled);
  }
}

// The user's decimal separator becomes "DecimalComma" when it is one
// character whose UTF-8 form does not begin with a lead byte of the
// system's code page.
TEST_F(PreparationTest, TheDecimalSeparatorIsTakenWhenItIsOneSingleByteCharacter) {
  struct Case {
    std::u16string separator;
    UINT codePage;
    const char* comma;
  };
  const Case cases[] = {
      {u",", 1252, ","},      {u".", 932, "."},        {u"..", 1252, "-"}, {u"", 1252, "-"},
      {u"\u3001", 932, "-"},  {u"\u3001", 1252, "\u3001"}, {u"\u00B7", 932, "\u00B7"},
  };
  ASSERT_NO_FATAL_FAILURE(LoadModel());
  auto owner = Preferences();
  CDspTab tab(owner.get(), &data_, "TAB_T092_Sheet", true);
  for (const Case& c : cases) {
    SCOPED_TRACE(Kppf::WideToUtf8(c.separator) + " in code page " + std::to_string(c.codePage));
    compat::LocaleSettings locale;
    locale.decimalSeparator = c.separator;
    sys_->setLocale(locale);
    sys_->setAnsiCodePage(c.codePage);
    data_.loaded = {{"DecimalComma", "-"}};
    tab.InitializeModel(false, OwnerWindow());
    EXPECT_EQ(data_.Option("DecimalComma"), c.comma);
  }
  sys_->setAnsiCodePage(1252);
}

// What the preparation did: the settings that changed and the messages,
// kept and written to the debugger; a secret setting's options are not.
TEST_F(PreparationTest, WhatThePreparationDidIsKeptAndWrittenToTheDebugger) {
  ASSERT_NO_FATAL_FAILURE(LoadModel(std::string(kBypassOneSided) + R"kp(
*Feature: SecretPin
{
    *OEMDataType: TEMPORARY
    *DataType: STR(8)
    *Security: Encrypt
    *DefaultOption: ""
}
)kp"));
  const std::vector<Setting> opened = {{"Duplex", "DuplexShortEdge"}, {"InputBin", "Bypass"},
                                       {"SecretPin", "4711"},         {"SecurePrintPasscode", "99"},
                                       {"PDLKind", "QWL"},            {"JobType", "SamplePrint"},
                                       {"SecurePrintUserID", ""}};
  // The sheet opens with them, and the stored settings hold them too.
  for (const auto& [feature, option] : opened) data_.CountingDataMgr::SetCurrentOption(feature, option);
  data_.loaded = opened;
  data_.loaded.push_back({"SecretPin", "1234"});
  sys_->debugOutput().Clear();
  auto owner = Application();
  auto tab = Prepare(owner.get());
  using Change = CDspBase::ModelPreparation::Change;
  const auto& preparation = tab->GetModelPreparation();
  const auto find = [&](const std::string& feature) {
    for (const Change& change : preparation.changes)
      if (change.feature == feature) return change;
    return Change{feature, "<not listed>", "<not listed>"};
  };
  EXPECT_EQ(find("Duplex"), (Change{"Duplex", "DuplexShortEdge", "None"}));
  EXPECT_EQ(find("SecretPin"), (Change{"SecretPin", "***", "***"}));
  EXPECT_EQ(find("SecurePrintPasscode").before, "<not listed>") << "unchanged";
  EXPECT_EQ(find("InputBin").before, "<not listed>") << "unchanged";
  ASSERT_EQ(preparation.messages.size(), 1u);
  EXPECT_EQ(preparation.messages[0], (CDspBase::ModelPreparation::Message{16, true, 0}));
  const std::u16string debug = sys_->debugOutput().Joined();
  EXPECT_NE(debug.find(u"Page initialisation: Duplex: \"DuplexShortEdge\" -> \"None\"\n"), std::u16string::npos)
      << Kppf::WideToUtf8(debug);
  EXPECT_NE(debug.find(u"Page initialisation: SecretPin: \"***\" -> \"***\"\n"), std::u16string::npos);
  EXPECT_NE(debug.find(u"Page initialisation: message 16 queued\n"), std::u16string::npos);
  EXPECT_EQ(debug.find(u"4711"), std::u16string::npos);
  EXPECT_EQ(debug.find(u"1234"), std::u16string::npos);
}

}  // namespace
}  // namespace sheetui
