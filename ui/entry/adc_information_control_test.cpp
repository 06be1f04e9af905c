#include "ui/entry/adc_information_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "compat/testing/message_box.h"
#include "compat/testing/process.h"
#include "compat/testing/spooler.h"
#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_messages.h"
#include "framework/constraints/cst_rule.h"
#include "framework/platform/adc_information_control.h"
#include "framework/platform/text_conv.h"
#include "framework/testing/fake_data_mgr.h"
#include "framework/testing/fake_model_mgr.h"
#include "framework/testing/framework_fixture.h"
#include "framework/testing/outside_library_helpers.h"
#include "ui/entry/dll_entry.h"
#include "ui/testing/sample_model_fixture.h"

namespace sheetui {
namespace {

using Kppf::TrayInfoRecord;
using Results = std::map<std::string, std::string>;

// A made-up window handle that is passed through and compared, not used as a real window. 0x4242
// is 16962 in decimal, which is how it appears in the expected SelectDevice log.
const HWND kOwner = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x4242));
// The printer's name also ends the monitor's command line, as in "/L:KP Sample", so a change here
// must be followed there.
constexpr char16_t kPrinter[] = u"KP Sample";
// The driver's name is expected in the SelectDevice log and is the last part of the registry key
// that StatusMonitorTest creates.
constexpr char16_t kDriver[] = u"KP Sample Driver";

// A data manager over tables the test fills: current options and
// attributes (its model), option lists, constraint states, the solution of
// "AllProp" = "OPEN", the string DLLs and their strings. It records every
// setting in order.
class AdcDataMgr : public Kppf::testing::FailingDataMgr {
 public:
  // One recorded setting. The option is kept as UTF-16 whichever setter was called, so narrow and
  // wide settings can be compared in one sequence.
  struct Setting {
    std::string feature;
    std::u16string option;
    friend bool operator==(const Setting&, const Setting&) = default;
  };

  // Holds the current options and the attributes. Both setters write back into it, so what one run
  // sets is what a later read, or a later run on the same data manager, finds as current.
  Kppf::testing::ScriptedModelMgr model;
  // A feature missing here makes the enumerations fail, while a feature with an empty list makes
  // them succeed with nothing; tests use both.
  std::map<std::string, std::vector<std::string>> options;
  // Feature to its constrained options, each with its constraint state, such as kCstHide for an
  // option that must not be offered.
  std::map<std::string, std::vector<std::pair<std::string, int32_t>>> constrained;
  // What the solver hands out for whatever is asked; the request itself is kept in solved, so a
  // test can check the question and the consequences separately.
  std::vector<Kppf::CstSolution> solutions;
  std::vector<std::pair<std::string, std::string>> solved;
  // The list given out for the kind "String". Empty means that no string DLL is known, which stops
  // a run before the library is asked.
  std::u16string stringDlls = u"KPSTR.DLL";
  // One table by string id behind both LoadString and LoadStringFromDlls; erasing an id makes that
  // text unknown to the control.
  std::map<UINT, std::u16string> strings;
  // Borrowed: this class does not close it. The fixture, or the test that opened the handle, does.
  HANDLE printer = nullptr;
  std::vector<Setting> sets;

  // The settings of `feature` in order.
  std::vector<std::u16string> SetsOf(const std::string& feature) const {
    std::vector<std::u16string> found;
    // Keeps repeated settings of one feature apart, so a custom name that was emptied and then
    // filled gives two entries, for example "" and "Cards".
    for (const Setting& s : sets)
      if (s.feature == feature) found.push_back(s.option);
    return found;
  }
  // Counts settings and not values: a feature set to an empty text was still set.
  bool WasSet(const std::string& feature) const { return !SetsOf(feature).empty(); }

  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    return model.GetCurrentOption(feature, option);
  }
  // Records first and then updates the model, so rules later in the same run see the new option as
  // current. It cannot fail, which leaves the control's own decisions as the thing under test.
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    sets.push_back({feature, Kppf::Utf8ToWide(option)});
    model.current[feature] = option;
    return S_OK;
  }
  // The model holds UTF-8, so the wide text is converted for it, while the record keeps the UTF-16
  // text exactly as it was passed.
  HRESULT SetCurrentOptionW(const std::string& feature, const std::u16string& option) override {
    sets.push_back({feature, option});
    model.current[feature] = Kppf::WideToUtf8(option);
    return S_OK;
  }
  HRESULT GetGlobalAttribute(const std::string& keyword, std::string& value) override {
    return model.GetGlobalAttribute(keyword, value);
  }
  HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                              std::vector<std::string>& values) override {
    return model.GetFeatureAttribute(feature, attribute, values);
  }
  HRESULT GetOptionAttribute(const std::string& feature, const std::string& option, const std::string& attribute,
                             std::vector<std::string>& values) override {
    return model.GetOptionAttribute(feature, option, attribute, values);
  }
  // Appends to the caller's list without clearing it, and answers E_FAIL for a feature the table
  // lacks. The paper-size test depends on that failure to get "*Undefined" for each tray.
  HRESULT EnumOptions(const std::string& feature, std::vector<std::string>& list, DWORD) override {
    auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    list.insert(list.end(), it->second.begin(), it->second.end());
    return S_OK;
  }
  // The same table and the same failure as EnumOptions, for callers that collect into a std::list.
  HRESULT EnumOptionsToList(const std::string& feature, std::list<std::string>& list, DWORD) override {
    auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    list.insert(list.end(), it->second.begin(), it->second.end());
    return S_OK;
  }
  // Succeeds for a feature without constraints too: indexing the map then creates an empty entry
  // and nothing is added to info.
  bool GetConstrainedOptions(const DEVMODEW*, DWORD, const std::string& feature,
                             Kppf::CCstOptionsInfo& info) override {
    for (const auto& [option, state] : constrained[feature]) info.Add(option, state, "");
    return true;
  }
  // Notes each request before answering, so a test can tell that the solver was not asked at all
  // from a solver that had nothing to give.
  bool SolveWithLayoutRules(const DEVMODEW*, DWORD, const std::string& feature, const std::string& option,
                            Kppf::CFinalSolutionsInfo& result) override {
    solved.emplace_back(feature, option);
    if (!result.GetSolutions().empty()) return false;  // the caller's list must come empty
    // The solutions are handed over in table order, and the test of mode 1 expects them to be set
    // in that order.
    for (const Kppf::CstSolution& s : solutions) result.SetSolution(s.feature, s.option);
    return true;
  }
  // Answers for the kind "String" alone; another kind, or an empty list, is a failure that leaves
  // `list` as it was.
  bool GetResourceDllName(const std::string& kind, std::u16string& list) override {
    if (kind != "String" || stringDlls.empty()) return false;
    list = stringDlls;
    return true;
  }
  // Succeeds when the caller passes back the very list that GetResourceDllName gave out, so a
  // control that used another list would find no text.
  bool LoadStringFromDlls(const std::u16string& list, UINT id, std::u16string& text) override {
    auto it = strings.find(id);
    if (list != stringDlls || it == strings.end()) return false;
    text = it->second;
    return true;
  }
  // Looks up the same strings without a DLL list, so a test prepares a text once for both ways of
  // loading it.
  bool LoadString(UINT id, std::u16string& text) override {
    auto it = strings.find(id);
    if (it == strings.end()) return false;
    text = it->second;
    return true;
  }
  HANDLE GetPrinter() override { return printer; }
  Kppf::IDeviceModelMgr* GetDeviceModelMgr() override { return &model; }
};

// Builds a tray record with sizes in thousandths of a millimetre. The record starts zeroed and
// each text is copied up to its field's size: a shorter text is followed by zeros, and one that
// fills the 64 bytes has no terminator. The sizes are signed here so that a test can pass -5,
// which the record's DWORD holds as 4294967291.
TrayInfoRecord Tray(DWORD id, LONG width, LONG height, const std::string& media = "",
                    const std::string& colour = "") {
  TrayInfoRecord record{};
  record.trayId = id;
  record.paperWidth = static_cast<DWORD>(width);
  record.paperHeight = static_cast<DWORD>(height);
  std::memcpy(record.mediaName, media.data(), std::min(media.size(), sizeof record.mediaName));
  std::memcpy(record.secondName, colour.data(), std::min(colour.size(), sizeof record.secondName));
  return record;
}

// The model of the tests: the description's library names, the current
// address and community name, the feature set "KP" (its bidirectional
// feature "GetTrayInfomation"), the strings, and the paper sizes, types and
// colours the trays are mapped to.
void Prepare(AdcDataMgr& d) {
  // The four names below return in the expected call log: the two DLL names in OpenDevice and the
  // object id in SelectDevice.
  auto& m = d.model;
  m.globals["*DriverADCDLL:"] = "KPZADC.DLL";
  m.globals["*AddResoDLL:"] = "KPADCRES.DLL";
  m.globals["*DeviceDLL:"] = "KPDEV.DLL";
  m.globals["*SysObjectID:"] = "1.3.6.1.4.1.99";
  // The address a run starts with. Mode 3 hands it back unchanged, and mode 1 replaces it with
  // what the device answers.
  m.current["NetworkAddress"] = "10.0.0.5";
  m.current["CommunityName"] = "public";
  // Selects which feature GetResult switches to "On" or "Off"; with "KP" that is
  // "GetTrayInfomation", with "VZ" it is "BiDirectionalCommunication".
  m.current["pfsst_FeatureSet"] = "KP";
  m.current["GetTrayInfomation"] = "Off";
  // The language id is sent to the library as the number 1041; a text that is no number, such as
  // "en-US", is not sent.
  d.strings[8308] = u"1041";
  d.strings[30107] = u"read";
  d.strings[30108] = u"not read";
  // Strings 4162 and 4163 become the caption and the text of the box shown when the device
  // contradicts a locked feature.
  d.strings[4162] = u"Locked";
  d.strings[4163] = u"The printer does not match a locked setting.";
  // Present but empty, so a run succeeds and maps no installable option until a test lists some.
  d.options["InstallableOptionList"] = {};
  // "SpecifySize" comes first and has the same dimensions as A4. A tray of 210000 x 297000 is
  // expected to give "A4", so these tests also check that the first entry is passed over.
  d.options["PaperSize"] = {"SpecifySize", "Letter", "A4", "A3"};
  m.optionAttributes[{"PaperSize", "SpecifySize", "PaperDimension"}] = {"210000", "297000"};
  m.optionAttributes[{"PaperSize", "Letter", "PaperDimension"}] = {"215900", "279400"};
  m.optionAttributes[{"PaperSize", "A4", "PaperDimension"}] = {"210000", "297000"};
  m.optionAttributes[{"PaperSize", "A3", "PaperDimension"}] = {"297000", "420000"};
  d.options["PaperType"] = {"Plain", "Photo", "Long"};
  m.optionAttributes[{"PaperType", "Photo", "*OrrinName:"}] = {"glossyPhoto"};
  // A name as long as the record's whole media field. It matches when the field is read to its
  // 64th byte and no further.
  m.optionAttributes[{"PaperType", "Long", "*OrrinName:"}] = {std::string(64, 'q')};
  d.options["PaperColor"] = {"White", "Sky"};
  // A colour that the control's own table lacks, found through the option's "*OrrinName:"
  // attribute instead.
  m.optionAttributes[{"PaperColor", "Sky", "*OrrinName:"}] = {"skyBlue"};
}

// A device answer scripted into the library's stand-in: `code` and the
// value of one boolean or integer read of `key`.
struct Answer {
  const char* key;
  LONG value;
  // 0 is plain success. A case gives 8 for a value with a warning and another number for a failed
  // read, whose value must then be ignored.
  LONG code = 0;
};

// Public, so that the tables of cases can steer the stand-in and the model.
class AdcTest : public Kppf::testing::FrameworkTest {
 public:
  void SetUp() override {
    Kppf::testing::InstallDriverLibrary(sys_, KP_DEVCONFIG_FAKE_PATH, u"KPZADC.DLL");
    library_ = LoadLibraryW(u"KPZADC.DLL");
    ASSERT_NE(library_, nullptr);
    Call<void()>("AdcFakeReset")();
    const std::u16string dir = sys_->driverDirectory();
    // Opens a fresh local printer with the two driver files. Its port is LPT1:, but Prepare sets
    // no "*CapSupport_LOCAL_ADC:", so a test that does not call Connection or Local takes the
    // library's route.
    data_.printer = sys_.OpenNewLocalPrinter(kPrinter, kDriver, {dir + u"\\KPSAMPLE.dxd", dir + u"\\KPSAMPLE.ini"});
    ASSERT_NE(data_.printer, nullptr);

    Prepare(data_);
  }
  // Both handles are checked because a test may have closed the printer and cleared the field, and
  // SetUp may have stopped before either was opened.
  void TearDown() override {
    if (data_.printer) ClosePrinter(data_.printer);
    if (library_) FreeLibrary(library_);
  }

  template <class F>
  F* Call(const char* name) {
    auto* f = compat::ProcAs<F>(GetProcAddress(library_, name));
    EXPECT_NE(f, nullptr) << name;
    return f;
  }
  // The log is fetched in two steps, its length and then its text. The buffer has one byte more
  // for the terminator, which the final resize cuts off again.
  std::string Log() {
    const DWORD length = Call<DWORD()>("AdcFakeLogLength")();
    std::string out(length + 1, '\0');
    Call<void(char*, DWORD)>("AdcFakeLog")(out.data(), length + 1);
    out.resize(length);
    return out;
  }
  // Counts the places in the log where the text begins. Callers include the opening bracket, as in
  // "CloseDevice(", so that a longer call name with the same beginning is not counted.
  size_t Count(const std::string& text) {
    const std::string log = Log();
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }
  // Scripts the answer of a whole call. After a reset SelectDevice answers 8, so a test that wants
  // plain success sets it to 0. For OpenDevice 0 means that no device was opened. One attribute is
  // addressed as "SetAttribute:" followed by its key.
  void SetCall(const char* call, LONG code) { Call<void(const char*, LONG)>("AdcFakeSetCall")(call, code); }
  // Adds answers without replacing earlier ones, so two answers for one key serve a first and a
  // second read. A boolean that is not scripted reads as true, which several tests use to get
  // "HardDisk" as "True" without scripting it.
  void Script(std::initializer_list<Answer> answers) {
    for (const Answer& a : answers) Call<void(const char*, LONG, LONG)>("AdcFakeAddValue")(a.key, a.code, a.value);
  }
  // Passes the byte count along with the bytes, so a text may be longer than the field it is read
  // into.
  void SetText(const char* key, const std::string& bytes, LONG code = 0) {
    Call<void(const char*, LONG, const char*, DWORD)>("AdcFakeSetString")(key, code, bytes.data(),
                                                                         static_cast<DWORD>(bytes.size()));
  }
  // The answer code comes before the count. Tests that do not care about trays pass (1, 0): the
  // failed count keeps the tray settings out of the record.
  void SetTrayCount(LONG code, DWORD count) { Call<void(LONG, DWORD)>("AdcFakeSetTrayCount")(code, count); }
  void SetTray(WORD index, const TrayInfoRecord& record, LONG code = 0) {
    Call<void(WORD, LONG, const BYTE*)>("AdcFakeSetTray")(index, code, reinterpret_cast<const BYTE*>(&record));
  }
  // Scripts the count and the records together, so that the two agree. Tests that need them to
  // disagree or a tray to fail use SetTrayCount and SetTray.
  void SetTrays(const std::vector<TrayInfoRecord>& trays) {
    SetTrayCount(0, static_cast<DWORD>(trays.size()));
    for (size_t i = 0; i < trays.size(); ++i) SetTray(static_cast<WORD>(i), trays[i]);
  }

  // The printer on `port`, with or without the bidirectional attribute; the
  // description's "*CapSupport_LOCAL_ADC:" is `support` (null: absent).
  void Connection(const char16_t* port, bool bidi, const char* support) {
    // Changes the spooler's printer in place while data_.printer stays open, so a test can alter
    // the connection during the life of a control.
    ASSERT_TRUE(sys_->spooler().EditPrinter(kPrinter, [&](compat::SpoolerPrinter& p) {
      p.portName = port;
      // The bit is cleared before it may be set, so the result depends on `bidi` alone and not on
      // what an earlier case left behind.
      p.attributes &= ~PRINTER_ATTRIBUTE_ENABLE_BIDI;
      if (bidi) p.attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI;
    }));
    if (support) {
      // The keyword's value is passed as given: "False" is a case of its own, distinct from an
      // absent keyword.
      data_.model.globals["*CapSupport_LOCAL_ADC:"] = support;
    } else {
      data_.model.globals.erase("*CapSupport_LOCAL_ADC:");
    }
  }
  // The shortest setup for the local route: a USB port, the bidirectional attribute and the
  // keyword "True" are all needed.
  void Local() { Connection(u"USB001", true, "True"); }
  // A printer-data value the language monitor publishes.
  void PutLm(const std::string& key, const void* bytes, DWORD size) {
    // The control asks for a plain key such as "HardDisk"; in the printer data the same value is
    // named "LM_HardDisk".
    const std::u16string name = Kppf::Utf8ToWide("LM_" + key);
    // SetPrinterDataW takes a pointer to writable bytes, so the constant input is copied first.
    std::vector<BYTE> copy(static_cast<const BYTE*>(bytes), static_cast<const BYTE*>(bytes) + size);
    ASSERT_EQ(SetPrinterDataW(data_.printer, const_cast<LPWSTR>(name.c_str()), REG_BINARY, copy.data(), size),
              ERROR_SUCCESS);
  }
  // Boolean values are published in 2 bytes; the same value in 4 bytes is not read, as the
  // local-route test shows with "RamDisk".
  void PutLmWord(const std::string& key, WORD value) { PutLm(key, &value, sizeof value); }
  // Integer values such as "MemorySizeInMByte" are published in 4 bytes.
  void PutLmDword(const std::string& key, DWORD value) { PutLm(key, &value, sizeof value); }
  // "LM_InputTray": the count, then a 32-byte record per tray (kind, media
  // type, width and height in 0.1 mm at +4, +12, +20 and +24).
  void PutLmTrays(const std::vector<std::vector<DWORD>>& trays) {
    // The size is exact: two trays take 4 + 2 * 32 = 68 bytes. Bytes that no field covers stay
    // zero.
    std::vector<BYTE> table(4 + 32 * trays.size(), 0);
    const DWORD count = static_cast<DWORD>(trays.size());
    std::memcpy(table.data(), &count, 4);
    for (size_t i = 0; i < trays.size(); ++i) {
      const size_t at = 4 + 32 * i;
      // Offsets count from the record's start. For the second tray the record begins at 36, so its
      // media type lies at 48, its width at 56 and its height at 60.
      for (size_t f = 0; f < 4; ++f) std::memcpy(&table[at + std::vector<size_t>{4, 12, 20, 24}[f]], &trays[i][f], 4);
    }
    PutLm("InputTray", table.data(), static_cast<DWORD>(table.size()));
  }

  // Makes a new control for each run, since a control keeps its route once chosen. The results are
  // copied out because the control is gone when Run returns; the settings stay in data_.
  int Run(int mode, std::string* text = nullptr) {
    CADCInfomationControl control(kOwner, &data_);
    // A marker that no device answer equals, so a test can tell that Execute left the text alone
    // from a text it emptied.
    std::string out = "(untouched)";
    const int result = control.Execute(mode, out);
    if (text) *text = out;
    results_ = control.Results();
    return result;
  }

  compat::MessageBoxDesk& Boxes() { return sys_->messageBoxes(); }

  HMODULE library_ = nullptr;
  // Declared in the fixture and not in Run, so the settings made by one run are still current in
  // the next unless the test restores them.
  AdcDataMgr data_;
  Results results_;
};

// ---------------------------------------------------------------- route

TEST_F(AdcTest, LocalPortsWithBidiAndTheKeywordUseThePrinterDataOthersTheLibrary) {
  // One combination of port, attribute and keyword. The cases show that the LPT names are compared
  // whole and with their case, so "lpt1:" and "LPT1" are not local, while "USB" counts as a
  // prefix, so "USB" and "USB001" are local but "xUSB001" is not.
  struct Case {
    const char16_t* port;
    bool bidi;
    const char* support;  // null: no keyword
    bool local;
  } cases[] = {
      {u"LPT1:", true, "True", true},   {u"LPT2:", true, "True", true},    {u"LPT3:", true, "True", true},
      {u"USB001", true, "True", true},  {u"USB", true, "True", true},      {u"LPT4:", true, "True", false},
      {u"lpt1:", true, "True", false},  {u"LPT1", true, "True", false},    {u"COM1:", true, "True", false},
      {u"IP_10.0.0.5", true, "True", false}, {u"xUSB001", true, "True", false},
      {u"LPT2:", false, "True", false}, {u"USB001", false, "True", false}, {u"LPT2:", true, "False", false},
      {u"USB001", true, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Kppf::WideToUtf8(c.port) + (c.bidi ? " bidi " : " ") + (c.support ? c.support : "(none)"));
    // The log must be empty at the start of each case, because an empty log is the proof that the
    // library was left alone.
    Call<void()>("AdcFakeReset")();
    Connection(c.port, c.bidi, c.support);
    CADCInfomationControl control(kOwner, &data_);
    EXPECT_EQ(control.IsLocalConnection(), c.local);
    std::string out;
    // Mode 2 is enough to show the route: it connects and reads the address without mapping
    // options. The result does not matter here, just whether the library was called.
    control.Execute(CADCInfomationControl::kModeAddress, out);
    // The library is asked only on its own route.
    EXPECT_EQ(Log().empty(), c.local) << Log();
  }
}

// Four controls, each asked before and after the printer changes. What fixes the answer is having
// looked at the port, or having chosen an interface, and not the first question as such.
TEST_F(AdcTest, TheChoiceIsKeptAfterTheFirstCall) {
  Local();
  CADCInfomationControl control(kOwner, &data_);
  EXPECT_TRUE(control.IsLocalConnection());
  // Each of the three conditions is now against a local connection, yet the control holds on to
  // the answer it gave.
  Connection(u"LPT4:", false, nullptr);
  EXPECT_TRUE(control.IsLocalConnection());

  // A port that was looked at is kept too; the keyword or the bidirectional
  // attribute missing is asked again until the interface exists.
  Connection(u"LPT4:", true, "True");
  // The attribute and the keyword are present here, so the port was reached and refused; that
  // refusal is final for this control.
  CADCInfomationControl network(kOwner, &data_);
  EXPECT_FALSE(network.IsLocalConnection());
  Local();
  EXPECT_FALSE(network.IsLocalConnection());

  Connection(u"USB001", true, nullptr);
  // The missing keyword ends the check before the port is looked at, so nothing is kept and the
  // later question can still give true.
  CADCInfomationControl later(kOwner, &data_);
  EXPECT_FALSE(later.IsLocalConnection());
  Local();
  EXPECT_TRUE(later.IsLocalConnection());

  Connection(u"USB001", true, nullptr);
  // Starts like the control above, but Execute chooses the library's interface. From then on a
  // change to a local port must not switch the route in the middle of a run.
  CADCInfomationControl run(kOwner, &data_);
  std::string out;
  run.Execute(CADCInfomationControl::kModeAddress, out);
  Local();
  EXPECT_FALSE(run.IsLocalConnection());
}

// ---------------------------------------------------------------- modes

TEST_F(AdcTest, ModesAndTheirResults) {
  // One row for a mode and one behaviour of the device. The two setting lists are compared whole,
  // so an empty list means that the feature was not set, while a list with one empty text means
  // that it was set to nothing.
  struct Case {
    const char* label;
    int mode;
    std::function<void(AdcTest&)> script;
    int result;
    std::string text;                 // what Execute gives out
    std::vector<std::u16string> address;  // the settings of "NetworkAddress"
    std::vector<std::u16string> community;
    bool applied;                     // the installable options were set
  };
  const Case cases[] = {
      {"mode 2 reads the address", 2,
       [](AdcTest& t) {
         t.SetCall("SelectDevice", 0);
         t.SetText("_KPZADC_NetworkAddress", "192.168.1.20");
       },
       0, "192.168.1.20", {}, {}, false},
      {"mode 2, 8 is success", 2, [](AdcTest& t) { t.SetText("_KPZADC_NetworkAddress", "192.168.1.21"); }, 8,
       "192.168.1.21", {}, {}, false},
      {"mode 2, the device not selected", 2, [](AdcTest& t) { t.SetCall("SelectDevice", 5); }, 5, "(untouched)", {}, {},
       false},
      {"mode 2, the address not read", 2, [](AdcTest& t) { t.SetText("_KPZADC_NetworkAddress", "x", 3); }, 1,
       "(untouched)", {}, {}, false},
      {"mode 1, no device", 1, [](AdcTest& t) { t.SetCall("OpenDevice", 0); }, 1, "", {u""}, {}, false},
      {"mode 1, the device not selected", 1, [](AdcTest& t) { t.SetCall("SelectDevice", 4); }, 4, "", {u""}, {},
       false},
      {"mode 1", 1,
       [](AdcTest& t) {
         // The community name differs from the current "public", so this row expects it to be set
         // to "private" in addition to the address.
         t.SetCall("SelectDevice", 0);
         t.SetText("_KPZADC_NetworkAddress", "10.1.1.1");
         t.SetText("_KPZADC_CommunityName", "private");
       },
       0, "10.1.1.1", {u"10.1.1.1"}, {u"private"}, true},
      {"mode 1, 8 is success", 1,
       [](AdcTest& t) {
         // "public" is already current, so it is read but not set, and the expected list for the
         // community name is empty.
         t.SetText("_KPZADC_NetworkAddress", "10.1.1.2");
         t.SetText("_KPZADC_CommunityName", "public");
       },
       8, "10.1.1.2", {u"10.1.1.2"}, {}, true},
      {"mode 1, the community name not read", 1,
       [](AdcTest& t) {
         // The address reads well, but nothing is set: the second read fails before the address is
         // stored as a setting.
         t.SetText("_KPZADC_NetworkAddress", "10.1.1.3");
         t.SetText("_KPZADC_CommunityName", "private", 2);
       },
       1, "(untouched)", {}, {}, false},
      {"mode 1, a failed attribute", 1, [](AdcTest& t) { t.SetCall("SetAttribute:_KPZADC_Mode", 9); }, 9, "", {u""},
       {}, false},
      {"mode 3 reads nothing back", 3, [](AdcTest& t) { t.SetCall("SelectDevice", 0); }, 0, "10.0.0.5", {}, {}, true},
      {"mode 3, the device not selected", 3, [](AdcTest& t) { t.SetCall("SelectDevice", 6); }, 6, "10.0.0.5", {}, {},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Call<void()>("AdcFakeReset")();
    data_.sets.clear();
    // Mode 1 runs write the device's address and community name into the model, so both are put
    // back. Otherwise the row that expects "public" to be unchanged would start from "private".
    data_.model.current["CommunityName"] = "public";
    data_.model.current["NetworkAddress"] = "10.0.0.5";
    // A single option, read as true without a script, is enough to show whether the options were
    // applied.
    data_.options["InstallableOptionList"] = {"HardDisk"};
    // Set before the row's own script, so a row could still override it.
    SetTrayCount(1, 0);
    c.script(*this);
    std::string text;
    EXPECT_EQ(Run(c.mode, &text), c.result);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(data_.SetsOf("NetworkAddress"), c.address);
    EXPECT_EQ(data_.SetsOf("CommunityName"), c.community);
    // "HardDisk" is set whenever the options were applied, so this compares the row's `applied`
    // flag with what happened.
    EXPECT_EQ(data_.WasSet("HardDisk"), c.applied);
    // Mode 2 hands the address to its caller and changes no setting, not even the address itself.
    if (c.mode == 2) {
      EXPECT_TRUE(data_.sets.empty());
    }
    // The device is closed once when it was opened.
    EXPECT_EQ(Count("CloseDevice("), Count("SetAttribute(") > 0 ? 1u : 0u) << Log();
  }
}

// GetResult runs mode 1 and turns its code into two settings. 0 and 8 both give "On", but 8 shares
// its message with the failures: "read" is expected for 0 alone.
TEST_F(AdcTest, GetResultShowsTheOutcome) {
  struct Case {
    const char* label;
    std::function<void(AdcTest&)> script;
    int result;
    const char16_t* bidi;
    const char16_t* message;
  } cases[] = {
      {"success", [](AdcTest& t) { t.SetCall("SelectDevice", 0); }, 0, u"On", u"read"},
      {"success with a warning", [](AdcTest&) {}, 8, u"On", u"not read"},
      {"no connection", [](AdcTest& t) { t.SetCall("OpenDevice", 0); }, 1, u"Off", u"not read"},
      {"the library's failure", [](AdcTest& t) { t.SetCall("SelectDevice", 12); }, 12, u"Off", u"not read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Call<void()>("AdcFakeReset")();
    data_.sets.clear();
    SetTrayCount(1, 0);
    c.script(*this);
    CADCInfomationControl control(kOwner, &data_);
    std::string text;
    EXPECT_EQ(control.GetResult(text), c.result);
    // Compared as a whole list, so the feature must be set exactly once in a run.
    EXPECT_EQ(data_.SetsOf("GetTrayInfomation"), std::vector<std::u16string>{c.bidi});
    EXPECT_EQ(data_.SetsOf("ADCResult"), std::vector<std::u16string>{c.message});
  }
  // Without a known bidirectional feature or message text, neither is set.
  Call<void()>("AdcFakeReset")();
  // The reset also dropped the tray script, so the failing count has to be given again.
  SetTrayCount(1, 0);
  data_.sets.clear();
  // No bidirectional feature is known for this set. Together with the erased string below, both of
  // GetResult's settings have nothing to go by, and both are left out while the code is still
  // answered.
  data_.model.current["pfsst_FeatureSet"] = "Other";
  // The run ends with 8, which needs string 30108; erasing 30107 would not have affected this
  // case.
  data_.strings.erase(30108);
  CADCInfomationControl control(kOwner, &data_);
  std::string text;
  EXPECT_EQ(control.GetResult(text), 8);
  EXPECT_FALSE(data_.WasSet("GetTrayInfomation"));
  EXPECT_FALSE(data_.WasSet("ADCResult"));
  // The feature set "VZ" names another feature.
  data_.sets.clear();
  // The same run with another feature set: the outcome is the same "On", but it lands in a
  // different feature.
  data_.model.current["pfsst_FeatureSet"] = "VZ";
  CADCInfomationControl vz(kOwner, &data_);
  vz.GetResult(text);
  EXPECT_EQ(data_.SetsOf("BiDirectionalCommunication"), std::vector<std::u16string>{u"On"});
}

// Each public entry point is tried without a data manager. The caller's text must keep its value,
// and the empty log shows that the library was not reached.
TEST_F(AdcTest, WithoutADataManagerNothingRuns) {
  CADCInfomationControl control(kOwner, nullptr);
  std::string text = "kept";
  EXPECT_FALSE(control.IsLocalConnection());
  EXPECT_EQ(control.Execute(1, text), 1);
  EXPECT_EQ(control.GetResult(text), 1);
  EXPECT_FALSE(control.LaunchLocalStatusMonitor());
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(Log(), "");
}

// ---------------------------------------------------------------- calls

TEST_F(AdcTest, TheCallsReachTheLibraryInOrder) {
  // One option gives each log that gets as far as the options a single GetValueBoolean call, which
  // marks where the mapping takes place.
  data_.options["InstallableOptionList"] = {"HardDisk"};
  SetTrayCount(1, 0);
  // The start of each expected log: the two DLL names come from the description, the resource DLL
  // first.
  const std::string open = "OpenDevice(KPADCRES.DLL,KPDEV.DLL,0);";
  const std::string select = "SelectDevice(90,16962,LPT1:,KP Sample Driver,1.3.6.1.4.1.99);";
  // The log is one text with a semicolon after each call, built from the shared beginnings above.
  struct Case {
    const char* label;
    int mode;
    std::function<void(AdcTest&)> script;
    std::string log;
  };
  const Case cases[] = {
      {"mode 3", 3, nullptr,
       open + "SetAttribute(90,_KPZADC_LangId,1041);SetAttribute(90,_KPZADC_Mode,3);"
              "SetAttribute(90,_KPZADC_EWSTryAddress,10.0.0.5);SetAttribute(90,_KPZADC_CommunityName,public);" +
           select + "GetValueBoolean(90,HardDisk,0);GetNumberOfInputTrayInfo(90);CloseDevice(90);"},
      {"mode 2 without an address to try", 2, [](AdcTest& t) { t.data_.model.current["NetworkAddress"] = ""; },
       open + "SetAttribute(90,_KPZADC_LangId,1041);SetAttribute(90,_KPZADC_Mode,2);"
              "SetAttribute(90,_KPZADC_CommunityName,public);" +
           select + "GetValueString(90,_KPZADC_NetworkAddress,0);CloseDevice(90);"},
      {"mode 1 without a language id", 1, [](AdcTest& t) { t.data_.strings.erase(8308); },
       open + "SetAttribute(90,_KPZADC_Mode,1);SetAttribute(90,_KPZADC_CommunityName,public);" + select +
           "GetValueString(90,_KPZADC_NetworkAddress,0);GetValueString(90,_KPZADC_CommunityName,0);"
           "GetValueBoolean(90,HardDisk,0);GetNumberOfInputTrayInfo(90);CloseDevice(90);"},
      {"a language id that is no number", 1, [](AdcTest& t) { t.data_.strings[8308] = u"en-US"; },
       open + "SetAttribute(90,_KPZADC_Mode,1);SetAttribute(90,_KPZADC_CommunityName,public);" + select +
           "GetValueString(90,_KPZADC_NetworkAddress,0);GetValueString(90,_KPZADC_CommunityName,0);"
           "GetValueBoolean(90,HardDisk,0);GetNumberOfInputTrayInfo(90);CloseDevice(90);"},
      {"a failed read-back closes the device once", 1,
       [](AdcTest& t) { t.SetText("_KPZADC_NetworkAddress", "", 3); },
       open + "SetAttribute(90,_KPZADC_LangId,1041);SetAttribute(90,_KPZADC_Mode,1);"
              "SetAttribute(90,_KPZADC_CommunityName,public);" +
           select + "GetValueString(90,_KPZADC_NetworkAddress,0);CloseDevice(90);"},
      {"a failed step closes the device", 3, [](AdcTest& t) { t.SetCall("SetAttribute:_KPZADC_CommunityName", 7); },
       open + "SetAttribute(90,_KPZADC_LangId,1041);SetAttribute(90,_KPZADC_Mode,3);"
              "SetAttribute(90,_KPZADC_EWSTryAddress,10.0.0.5);SetAttribute(90,_KPZADC_CommunityName,public);"
              "CloseDevice(90);"},
      {"no device, nothing to close", 1, [](AdcTest& t) { t.SetCall("OpenDevice", 0); }, open},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Call<void()>("AdcFakeReset")();
    SetTrayCount(1, 0);
    // The string, the address and the community name are put back for each row, because some rows
    // remove them and mode 1 runs overwrite the last two.
    data_.strings[8308] = u"1041";
    data_.model.current["NetworkAddress"] = "10.0.0.5";
    data_.model.current["CommunityName"] = "public";
    if (c.script) c.script(*this);
    Run(c.mode);
    // Comparing the whole text checks the order and also that no call was added.
    EXPECT_EQ(Log(), c.log);
  }
}

// Both are needed before the device is opened: without either the run answers 1 and the library's
// log stays empty.
TEST_F(AdcTest, NothingIsAskedWithoutTheStringDllsOrThePrinter) {
  std::string text;
  data_.stringDlls.clear();
  EXPECT_EQ(Run(3, &text), 1);
  EXPECT_EQ(Log(), "");
  // Put back so that the second half fails for the missing printer alone.
  data_.stringDlls = u"KPSTR.DLL";
  ClosePrinter(data_.printer);
  // Cleared after closing so that TearDown does not close the handle a second time.
  data_.printer = nullptr;
  EXPECT_EQ(Run(3, &text), 1);
  EXPECT_EQ(Log(), "");
}

// ---------------------------------------------------------------- rules

// One rule case: the features of "InstallableOptionList", the device's
// answers, the model as the case needs it, and the results expected.
struct RuleCase {
  // Printed with a failure; it is the one thing that tells the many rows of the loop apart.
  const char* label;
  std::vector<std::string> features;
  // Order matters for answers to the same key: the first entry serves the first read and the next
  // one the second.
  std::vector<Answer> answers;
  // The complete result map. An empty map therefore says that the rule must add nothing, not that
  // the result is of no interest.
  Results expected;
  // Changes the prepared model for this row alone; it runs after the defaults were filled in, so
  // it can erase or replace them.
  std::function<void(AdcDataMgr&)> model = nullptr;
};

// Builds the table that InstallableOptionRules runs through. The small functions at the top name
// the groups of answers that one rule reads together.
std::vector<RuleCase> RuleCases() {
  // Three answers for one version. The limits prepared by the test are 1.0.0 for Rom1 and 2.5.10
  // for Rom2. Version 2.5.9 is not below the first limit but is below the second, so it gives
  // Rom2; 2.5.10 is below neither and gives Rom3, the last option, which has no limit.
  const auto rom = [](LONG major, LONG minor, LONG revision) {
    return std::vector<Answer>{{"PrinterRomVersionMajor", major},
                               {"PrinterRomVersionMinor", minor},
                               {"PrinterRomVersionRevision", revision}};
  };
  // In the order 2, 3, 4, 2/4 and 2/3 holes. The combined units win over the single ones, with 2/4
  // first: all five set gives "2_4_Holes". Two single units are joined, so 2 and 3 give
  // "2_3_Holes".
  const auto holes = [](bool h2, bool h3, bool h4, bool h24, bool h23) {
    return std::vector<Answer>{{"FinisherPunchHole2", h2},
                               {"FinisherPunchHole3", h3},
                               {"FinisherPunchHole4", h4},
                               {"FinisherPunchHole2_4", h24},
                               {"FinisherPunchHole2_3", h23}};
  };
  // In the order of the extension trays 1, 2, 2 with HCF, 3 and 3 with HCF. For example (1, 1, 0,
  // 0, 1) is a 4-tray device with a high-capacity feeder, and all zero falls to the feature's
  // default option.
  const auto trays = [](bool ex1, bool ex2, bool ex2Hcf, bool ex3, bool ex3Hcf) {
    return std::vector<Answer>{
        {"InTrayEx1", ex1}, {"InTrayEx2", ex2}, {"InTrayEx2HCF", ex2Hcf}, {"InTrayEx3", ex3}, {"InTrayEx3HCF", ex3Hcf}};
  };
  // In the order in which the rule looks: with the first two both set the answer is "HCF1", and
  // with the last two both set it is "HCF2A3".
  const auto hcf = [](bool a, bool b, bool c, bool d, bool e) {
    return std::vector<Answer>{
        {"InTrayHCF", a}, {"InTrayHCF2", b}, {"InTrayHCFA3", c}, {"InTrayHCFA3_2", d}, {"InTrayHCF3_1", e}};
  };
  // Switches "TrayComposition" to the rule that goes by the tray count. InstallableOptionRules
  // scripts a count of 3, which gives "2Tray" for this platform.
  const auto selvane = [](AdcDataMgr& d) { d.model.current["pfsst_DevicePF"] = "Selvane"; };
  // For the "PermissionMailbox" rows the number in the feature's name picks a bit of the value:
  // mailbox n uses bit n - 1, and a set bit means "False". Mailbox 3 uses the value 4, so 4 gives
  // "False" and 3 (bits 0 and 1) gives "True"; mailbox 10 uses 512. The rows for 11, 03 and 0 show
  // that names outside 1 to 10, or with a leading zero, have no rule.
  return {
      // Booleans: non-zero "True", zero "False", a failed read nothing.
      {"hard disk", {"HardDisk"}, {{"HardDisk", 1}}, {{"HardDisk", "True"}}},
      {"no hard disk", {"HardDisk"}, {{"HardDisk", 0}}, {{"HardDisk", "False"}}},
      {"hard disk, warned", {"HardDisk"}, {{"HardDisk", 7, 8}}, {{"HardDisk", "True"}}},
      {"hard disk not read", {"HardDisk"}, {{"HardDisk", 1, 2}}, {}},
      {"RAM disk", {"RamDisk"}, {{"RamDisk", 0}}, {{"RamDisk", "False"}}},
      {"duplex unit", {"DuplexOption"}, {{"DuplexModule", 1}}, {{"DuplexOption", "True"}}},
      {"interposer", {"SeparatorsCoversTray"}, {{"FinisherInterposer", 1}}, {{"SeparatorsCoversTray", "True"}}},
      {"side tray", {"SideOutputTray"}, {{"OutTraySide", 0}}, {{"SideOutputTray", "False"}}},
      {"booklet tray", {"BookletTray"}, {{"FinisherBooklet", 1}}, {{"BookletTray", "True"}}},
      {"folder", {"TriFoldOutputTray"}, {{"FinisherFolder", 1}}, {{"TriFoldOutputTray", "True"}}},
      {"square fold", {"TrimmerSquareFold"}, {{"TrimmerSquareFold", 0}}, {{"TrimmerSquareFold", "False"}}},
      {"coil punch", {"CoilPunch"}, {{"GBCPuncher", 1}}, {{"CoilPunch", "True"}}},
      {"centre tray", {"InnerOutputTray"}, {{"OutTrayCenter2", 1}}, {{"InnerOutputTray", "True"}}},
      {"mailbox", {"MailboxTray"}, {{"OutTrayMailBox", 0}}, {{"MailboxTray", "False"}}},
      {"fax unit", {"FaxModule"}, {{"FAXUnit", 1}}, {{"FaxModule", "True"}}},
      {"stacker", {"Stacker"}, {{"OutTrayHCS", 1}}, {{"Stacker", "True"}}},
      // Integers.
      {"envelope tray 1", {"EnvelopeTraySetting"}, {{"EnvelopeTraySetting", 1}}, {{"EnvelopeTraySetting", "True"}}},
      {"envelope tray 2", {"EnvelopeTraySetting"}, {{"EnvelopeTraySetting", 2}}, {{"EnvelopeTraySetting", "False"}}},
      {"envelope fuser", {"EnvelopeFuser"}, {{"UseEnvelopeAsPaperType", 1}}, {{"EnvelopeFuser", "True"}}},
      {"small feeder", {"SmallSizeFeederSetting"}, {{"SmallTraySetting", 0}}, {{"SmallSizeFeederSetting", "False"}}},
      {"small feeder not read", {"SmallSizeFeederSetting"}, {{"SmallTraySetting", 1, 4}}, {}},
      {"booklets 50", {"MaxBookletNumber"}, {{"FinisherBookletImpression", 50}},
       {{"MaxBookletNumber", "MaxBookletNum_50"}}},
      {"booklets 999", {"MaxBookletNumber"}, {{"FinisherBookletImpression", 999}},
       {{"MaxBookletNumber", "MaxBookletNum_999"}}},
      {"booklets 1000 do not fit", {"MaxBookletNumber"}, {{"FinisherBookletImpression", 1000}}, {}},
      {"booklets below 0", {"MaxBookletNumber"}, {{"FinisherBookletImpression", -1}}, {}},
      {"mailbox 3 of 4", {"PermissionMailbox3"}, {{"MonopolyMailboxBin", 4}}, {{"PermissionMailbox3", "False"}}},
      {"mailbox 3 of 3", {"PermissionMailbox3"}, {{"MonopolyMailboxBin", 3}}, {{"PermissionMailbox3", "True"}}},
      {"mailbox 1 of 0", {"PermissionMailbox1"}, {{"MonopolyMailboxBin", 0}}, {{"PermissionMailbox1", "True"}}},
      {"mailbox 10", {"PermissionMailbox10", "PermissionMailbox9"}, {{"MonopolyMailboxBin", 512}},
       {{"PermissionMailbox10", "False"}, {"PermissionMailbox9", "True"}}},
      {"mailboxes without a rule", {"PermissionMailbox11", "PermissionMailbox03", "PermissionMailbox0"},
       {{"MonopolyMailboxBin", 0}}, {}},
      {"fax kit 2", {"FaxKit2"}, {{"FAXType", 2}}, {{"FaxKit2", "True"}}},
      {"fax kit 1", {"FaxKit2"}, {{"FAXType", 1}}, {{"FaxKit2", "False"}}},
      {"phone book 999", {"PhonebookExpansion"}, {{"FAXMaxSpeedDial", 999}}, {{"PhonebookExpansion", "True"}}},
      {"phone book 998", {"PhonebookExpansion"}, {{"FAXMaxSpeedDial", 998}}, {{"PhonebookExpansion", "False"}}},
      {"gloss limit", {"CancelGlossLimitation"}, {{"PrintLimitedOffCoating1", 3}}, {{"CancelGlossLimitation", "True"}}},
      {"no gloss limit", {"CancelGlossLimitation"}, {{"PrintLimitedOffCoating1", 0}},
       {{"CancelGlossLimitation", "False"}}},
      {"regional 1", {"RegionalPaperSetting"}, {{"PaperSizeGroupSetting", 1}}, {{"RegionalPaperSetting", "Mm"}}},
      {"regional 2", {"RegionalPaperSetting"}, {{"PaperSizeGroupSetting", 2}}, {{"RegionalPaperSetting", "Inch"}}},
      {"regional 3", {"RegionalPaperSetting"}, {{"PaperSizeGroupSetting", 3}}, {{"RegionalPaperSetting", "Legal13"}}},
      {"regional 4", {"RegionalPaperSetting"}, {{"PaperSizeGroupSetting", 4}}, {{"RegionalPaperSetting", "Kai"}}},
      {"regional 5", {"RegionalPaperSetting"}, {{"PaperSizeGroupSetting", 5}}, {{"RegionalPaperSetting", "Legal"}}},
      {"regional 6", {"RegionalPaperSetting"}, {{"PaperSizeGroupSetting", 6}}, {}},
      {"regional 0", {"RegionalPaperSetting"}, {{"PaperSizeGroupSetting", 0}}, {}},
      {"8K Taiwan", {"SwitchPaperSize"}, {{"PaperSize8KSetting", 1}}, {{"SwitchPaperSize", "Taiwan"}}},
      {"8K other", {"SwitchPaperSize"}, {{"PaperSize8KSetting", 0}}, {{"SwitchPaperSize", "GCO"}}},
      {"speed mode", {"SpeedModeSetting"}, {{"SpeedModeSetting", 2}}, {{"SpeedModeSetting", "True"}}},
      {"no speed mode", {"SpeedModeSetting"}, {{"SpeedModeSetting", 0}}, {{"SpeedModeSetting", "False"}}},
      {"passcode 8", {"MinDigitPasscode"}, {{"MinPasswordLength", 8}}, {{"MinDigitPasscode", "8"}}},
      {"passcode 99", {"MinDigitPasscode"}, {{"MinPasswordLength", 99}}, {{"MinDigitPasscode", "99"}}},
      {"passcode 100 does not fit", {"MinDigitPasscode"}, {{"MinPasswordLength", 100}}, {}},
      {"passcode below 0", {"MinDigitPasscode"}, {{"MinPasswordLength", -5}}, {}},
      {"accounting 0", {"SelectAccountingID"}, {{"UserPromptSetting", 0}}, {{"SelectAccountingID", "None"}}},
      {"accounting 1", {"SelectAccountingID"}, {{"UserPromptSetting", 1}}, {{"SelectAccountingID", "UserID"}}},
      {"accounting 2", {"SelectAccountingID"}, {{"UserPromptSetting", 2}}, {{"SelectAccountingID", "AccountID"}}},
      {"accounting 3", {"SelectAccountingID"}, {{"UserPromptSetting", 3}}, {{"SelectAccountingID", "Both"}}},
      {"accounting -1", {"SelectAccountingID"}, {{"UserPromptSetting", -1}}, {{"SelectAccountingID", "Both"}}},
      // Offset catch tray: only with the catch and without a finisher.
      {"offset catch", {"OffsetCatchTray"}, {{"OffsetCatch", 1}, {"Finisher", 0}}, {{"OffsetCatchTray", "True"}}},
      {"offset catch with a finisher", {"OffsetCatchTray"}, {{"OffsetCatch", 1}, {"Finisher", 1}},
       {{"OffsetCatchTray", "False"}}},
      {"offset catch not read", {"OffsetCatchTray"}, {{"OffsetCatch", 1, 3}, {"Finisher", 0}},
       {{"OffsetCatchTray", "False"}}},
      {"finisher not read", {"OffsetCatchTray"}, {{"OffsetCatch", 1}, {"Finisher", 0, 3}},
       {{"OffsetCatchTray", "False"}}},
      // High-capacity feeders: the first present one.
      {"no feeder", {"HCFTray"}, hcf(0, 0, 0, 0, 0), {{"HCFTray", "None"}}},
      {"HCF", {"HCFTray"}, hcf(1, 1, 0, 0, 0), {{"HCFTray", "HCF1"}}},
      {"HCF2", {"HCFTray"}, hcf(0, 1, 1, 0, 0), {{"HCFTray", "HCF2"}}},
      {"HCF A3", {"HCFTray"}, hcf(0, 0, 1, 0, 0), {{"HCFTray", "HCF1A3"}}},
      {"HCF A3 2", {"HCFTray"}, hcf(0, 0, 0, 1, 1), {{"HCFTray", "HCF2A3"}}},
      {"HCF 3-1", {"HCFTray"}, hcf(0, 0, 0, 0, 1), {{"HCFTray", "HCF1A3_31"}}},
      // ROM version: below the first limit the first option, and so on.
      {"ROM 0.255.255", {"ROMVersion"}, rom(0, 255, 255), {{"ROMVersion", "Rom1"}}},
      {"ROM 1.0.0 is the first limit", {"ROMVersion"}, rom(1, 0, 0), {{"ROMVersion", "Rom2"}}},
      {"ROM 2.5.9", {"ROMVersion"}, rom(2, 5, 9), {{"ROMVersion", "Rom2"}}},
      {"ROM 2.5.10 passes every limit", {"ROMVersion"}, rom(2, 5, 10), {{"ROMVersion", "Rom3"}}},
      {"ROM 0.0.0 adds nothing", {"ROMVersion"}, rom(0, 0, 0), {}},
      {"ROM read again with 8", {"ROMVersion"},
       {{"PrinterRomVersionMajor", 0, 1}, {"PrinterRomVersionMajor", 3, 8}, {"PrinterRomVersionMinor", 0},
        {"PrinterRomVersionRevision", 0}},
       {{"ROMVersion", "Rom3"}}},
      {"ROM read again without 8", {"ROMVersion"},
       {{"PrinterRomVersionMajor", 0}, {"PrinterRomVersionMinor", 1, 8}, {"PrinterRomVersionMinor", 1, 0},
        {"PrinterRomVersionRevision", 0}},
       {}},
      {"ROM limit missing", {"ROMVersion"}, rom(3, 0, 0), {},
       [](AdcDataMgr& d) { d.model.optionAttributes.erase({"ROMVersion", "Rom2", "*Orrin_ROMLimit:"}); }},
      {"ROM limit unreadable", {"ROMVersion"}, rom(3, 0, 0), {},
       [](AdcDataMgr& d) { d.model.optionAttributes[{"ROMVersion", "Rom2", "*Orrin_ROMLimit:"}] = {"2.5"}; }},
      {"ROM limit too long", {"ROMVersion"}, rom(3, 0, 0), {},
       [](AdcDataMgr& d) {
         // Read as plain numbers this would be 2.5.10, the usual limit. The expected empty result
         // shows that a limit text of this length is refused as a whole instead of being cut or
         // parsed.
         d.model.optionAttributes[{"ROMVersion", "Rom2", "*Orrin_ROMLimit:"}] = {"2.5.0000000000000000000000000010"};
       }},
      {"ROM, one option", {"ROMVersion"}, rom(0, 0, 1), {{"ROMVersion", "Rom1"}},
       [](AdcDataMgr& d) { d.options["ROMVersion"] = {"Rom1"}; }},
      // Memory by the options' *DdmMap:.
      {"memory 512", {"InstalledMemory"}, {{"MemorySizeInMByte", 512}}, {{"InstalledMemory", "Mem512"}}},
      {"memory of no option", {"InstalledMemory"}, {{"MemorySizeInMByte", 300}}, {}},
      {"memory not read", {"InstalledMemory"}, {{"MemorySizeInMByte", 512, 3}}, {}},
      // Finishers, with the fold of the "D" finisher.
      {"finisher 2", {"Finisher"}, {{"FinisherType", 2}, {"FinisherFolder", 0}},
       {{"Finisher", "BFinisher"}, {"TriFoldOutputTray", "False"}}},
      {"finisher 4", {"Finisher"}, {{"FinisherType", 4}, {"FinisherFolder", 0}},
       {{"Finisher", "CFinisher"}, {"TriFoldOutputTray", "False"}}},
      {"finisher 5 folding", {"Finisher"}, {{"FinisherType", 5}, {"FinisherFolder", 1}},
       {{"Finisher", "DFinisherFold"}, {"TriFoldOutputTray", "True"}}},
      {"finisher 5", {"Finisher"}, {{"FinisherType", 5}, {"FinisherFolder", 0}},
       {{"Finisher", "DFinisher"}, {"TriFoldOutputTray", "False"}}},
      {"finisher 5, fold not read", {"Finisher"}, {{"FinisherType", 5}, {"FinisherFolder", 1, 3}},
       {{"Finisher", "DFinisher"}}},
      {"finisher 6", {"Finisher"}, {{"FinisherType", 6}, {"FinisherFolder", 0}},
       {{"Finisher", "AFinisher"}, {"TriFoldOutputTray", "False"}}},
      {"finisher 7", {"Finisher"}, {{"FinisherType", 7}, {"FinisherFolder", 0}},
       {{"Finisher", "SBFinisher"}, {"TriFoldOutputTray", "False"}}},
      {"finisher 8", {"Finisher"}, {{"FinisherType", 8}, {"FinisherFolder", 0}},
       {{"Finisher", "AFinisher"}, {"TriFoldOutputTray", "False"}}},
      {"finisher 3", {"Finisher"}, {{"FinisherType", 3}, {"FinisherFolder", 0}},
       {{"Finisher", "None"}, {"TriFoldOutputTray", "False"}}},
      {"finisher not read", {"Finisher"}, {{"FinisherType", 5, 3}, {"FinisherFolder", 1}}, {}},
      {"no folding finisher", {"Finisher"}, {{"FinisherType", 5}, {"FinisherFolder", 1}}, {{"Finisher", "DFinisher"}},
       [](AdcDataMgr& d) { d.options["Finisher"] = {"None", "DFinisher"}; }},
      // Hole punching.
      {"2/4 holes", {"HolePunchingSettings"}, holes(1, 1, 1, 1, 1), {{"HolePunchingSettings", "2_4_Holes"}}},
      {"2/3 holes", {"HolePunchingSettings"}, holes(0, 0, 0, 0, 1), {{"HolePunchingSettings", "2_3_Holes"}}},
      {"3 holes", {"HolePunchingSettings"}, holes(0, 1, 0, 0, 0), {{"HolePunchingSettings", "3_Holes"}}},
      {"3 and 4 holes", {"HolePunchingSettings"}, holes(0, 1, 1, 0, 0), {{"HolePunchingSettings", "3_4Holes"}}},
      {"4 holes", {"HolePunchingSettings"}, holes(0, 0, 1, 0, 0), {{"HolePunchingSettings", "4_Holes"}}},
      {"no holes", {"HolePunchingSettings"}, holes(0, 0, 0, 0, 0), {{"HolePunchingSettings", "None"}}},
      {"2 holes", {"HolePunchingSettings"}, holes(1, 0, 0, 0, 0), {{"HolePunchingSettings", "2_Holes"}}},
      {"2 and 3 holes", {"HolePunchingSettings"}, holes(1, 1, 0, 0, 0), {{"HolePunchingSettings", "2_3_Holes"}}},
      {"2 and 4 holes", {"HolePunchingSettings"}, holes(1, 0, 1, 0, 0), {{"HolePunchingSettings", "2_4_Holes"}}},
      {"2/3 holes on the C finisher found", {"Finisher", "HolePunchingSettings"},
       [&] {
         // The punch units alone would give "2_3_Holes". Finisher type 4 makes it "CFinisher", for
         // which the expected answer is "3_Holes". "Finisher" is listed first, so the hole rule
         // can use the finisher found in this run although it is not yet the current option.
         auto a = holes(1, 1, 0, 0, 0);
         a.push_back({"FinisherType", 4});
         a.push_back({"FinisherFolder", 0});
         return a;
       }(),
       {{"Finisher", "CFinisher"}, {"TriFoldOutputTray", "False"}, {"HolePunchingSettings", "3_Holes"}}},
      {"2/3 holes on the current C finisher", {"HolePunchingSettings"}, holes(0, 0, 0, 0, 1),
       {{"HolePunchingSettings", "3_Holes"}}, [](AdcDataMgr& d) { d.model.current["Finisher"] = "CFinisher"; }},
      // Tray composition.
      {"4 trays with HCF", {"TrayComposition"}, trays(1, 1, 0, 0, 1), {{"TrayComposition", "4TrayHC"}}},
      {"4 trays", {"TrayComposition"}, trays(1, 1, 0, 1, 0), {{"TrayComposition", "4Tray"}}},
      {"3 trays", {"TrayComposition"}, trays(1, 1, 0, 0, 0), {{"TrayComposition", "3Tray"}}},
      {"3 trays hidden", {"TrayComposition"}, trays(1, 1, 0, 0, 0), {{"TrayComposition", "4Tray"}},
       [](AdcDataMgr& d) { d.constrained["TrayComposition"] = {{"3Tray", Kppf::kCstHide}}; }},
      {"3 trays dimmed", {"TrayComposition"}, trays(1, 1, 0, 0, 0), {{"TrayComposition", "3Tray"}},
       [](AdcDataMgr& d) { d.constrained["TrayComposition"] = {{"3Tray", Kppf::kCstDimOut}}; }},
      {"2 trays", {"TrayComposition"}, trays(1, 0, 0, 0, 0), {{"TrayComposition", "2Tray"}}},
      {"1 tray", {"TrayComposition"}, trays(0, 0, 0, 0, 0), {{"TrayComposition", "1Tray"}}},
      {"no default", {"TrayComposition"}, trays(0, 0, 0, 0, 0), {{"TrayComposition", ""}},
       [](AdcDataMgr& d) { d.model.featureAttributes.erase({"TrayComposition", "DefaultOption"}); }},
      {"Selvane, three trays", {"TrayComposition"}, {}, {{"TrayComposition", "2Tray"}},
       [=](AdcDataMgr& d) { selvane(d); }},
      // Creep: read from the library while the trimmer folds.
      {"creep", {"NormalPaperCreepSize", "ThickPaperCreepSize"},
       {{"TrimmingShiftValueStationaryPaper", 12}, {"TrimmingShiftValueThickPaper", 3, 8}},
       {{"NormalPaperCreepSize", "12"}, {"ThickPaperCreepSize", "3"}},
       [](AdcDataMgr& d) { d.model.current["TrimmerSquareFold"] = "True"; }},
      {"creep not read", {"NormalPaperCreepSize"}, {{"TrimmingShiftValueStationaryPaper", 12, 5}},
       {{"NormalPaperCreepSize", "0"}}, [](AdcDataMgr& d) { d.model.current["TrimmerSquareFold"] = "True"; }},
      {"no trimmer", {"NormalPaperCreepSize", "ThickPaperCreepSize"}, {{"TrimmingShiftValueStationaryPaper", 12}},
       {{"NormalPaperCreepSize", "0"}, {"ThickPaperCreepSize", "5"}}},
      {"no creep default", {"NormalPaperCreepSize"}, {}, {{"NormalPaperCreepSize", ""}},
       [](AdcDataMgr& d) { d.model.featureAttributes.erase({"NormalPaperCreepSize", "DefaultOption"}); }},
      // Features without a rule add nothing.
      {"no rule", {"Duplex", "PaperSize"}, {}, {}},
  };
}

// Runs each row in mode 3, so that nothing is read back from the device and the settings recorded
// are those of the rules alone.
TEST_F(AdcTest, InstallableOptionRules) {
  for (const RuleCase& c : RuleCases()) {
    SCOPED_TRACE(c.label);
    Call<void()>("AdcFakeReset")();
    // A new data manager for each row: the rows change options, attributes and current values, and
    // none of that may reach the next one. The printer handle is shared and remains the fixture's.
    AdcDataMgr data;
    data.printer = data_.printer;
    Prepare(data);
    data.options["InstallableOptionList"] = c.features;
    // Rom3 gets no limit below, because a version that passes the limits before it falls to the
    // last option.
    data.options["ROMVersion"] = {"Rom1", "Rom2", "Rom3"};
    data.model.optionAttributes[{"ROMVersion", "Rom1", "*Orrin_ROMLimit:"}] = {"1.0.0"};
    data.model.optionAttributes[{"ROMVersion", "Rom2", "*Orrin_ROMLimit:"}] = {"2.5.10"};
    data.options["InstalledMemory"] = {"Mem256", "Mem512"};
    // A memory size is matched through this attribute and not through the option's name: 512 finds
    // "Mem512", and 300 finds nothing.
    data.model.optionAttributes[{"InstalledMemory", "Mem256", "*DdmMap:"}] = {"256"};
    data.model.optionAttributes[{"InstalledMemory", "Mem512", "*DdmMap:"}] = {"512"};
    // Includes "DFinisherFold", which finisher type 5 needs for its folding form. One row removes
    // it and expects plain "DFinisher" and no fold result.
    data.options["Finisher"] = {"None", "AFinisher", "BFinisher", "CFinisher", "DFinisher", "DFinisherFold",
                                "SBFinisher"};
    data.options["TrayComposition"] = {"1Tray", "2Tray", "3Tray", "4Tray", "4TrayHC"};
    // Used when no extension tray is found. The creep features get their defaults the same way, 0
    // and 5, which differ so that a mix-up between the two would show.
    data.model.featureAttributes[{"TrayComposition", "DefaultOption"}] = {"1Tray"};
    data.model.featureAttributes[{"NormalPaperCreepSize", "DefaultOption"}] = {"0"};
    data.model.featureAttributes[{"ThickPaperCreepSize", "DefaultOption"}] = {"5"};
    // Without the trimmer the creep rules take the default option; the rows that read the creep
    // from the device set this to "True".
    data.model.current["TrimmerSquareFold"] = "False";
    // Last of the model's setup, so that a row's change wins over the defaults above.
    if (c.model) c.model(data);
    // Script takes an initializer list, which a vector does not convert to, so the answers are
    // added one by one; their order is kept.
    for (const Answer& a : c.answers) Script({a});
    SetTrayCount(0, 3);
    // The count is readable, as the platform rule needs it, but the first tray answers 9. The tray
    // mapping then fails as a whole, and not even the ten custom names are emptied.
    SetTray(0, Tray(1, 0, 0), 9);  // no tray settings
    CADCInfomationControl control(kOwner, &data);
    std::string text;
    EXPECT_EQ(control.Execute(3, text), 8);
    EXPECT_EQ(control.Results(), c.expected);
    // Every result is set; nothing else but the tray mapping's failure.
    for (const auto& [feature, option] : c.expected)
      EXPECT_EQ(data.SetsOf(feature), std::vector<std::u16string>{Kppf::Utf8ToWide(option)}) << feature;
    // With the loop above, this shows that there were no settings beyond the expected ones.
    EXPECT_EQ(data.sets.size(), c.expected.size());
  }
}

// On this platform the composition is the tray count less one, for counts 3 to 5: a count of 4
// gives "3Tray", even with the warning code 8. A count of 2 expects "1Tray", and so do counts
// outside the range and a failed read, which is also the default prepared here.
TEST_F(AdcTest, SelvaneTrayCompositionByTheTrayCount) {
  struct Case {
    LONG code;
    DWORD count;
    const char* option;
  } cases[] = {{0, 2, "1Tray"}, {0, 3, "2Tray"}, {8, 4, "3Tray"}, {0, 5, "4Tray"},
               {0, 6, "1Tray"}, {0, 1, "1Tray"}, {3, 5, "1Tray"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    Call<void()>("AdcFakeReset")();
    data_.model.current["pfsst_DevicePF"] = "Selvane";
    data_.options["InstallableOptionList"] = {"TrayComposition"};
    data_.model.featureAttributes[{"TrayComposition", "DefaultOption"}] = {"1Tray"};
    SetTrayCount(c.code, c.count);
    Run(3);
    // Compares the mapped options alone; settings made for the trays are not part of the results.
    EXPECT_EQ(results_, (Results{{"TrayComposition", c.option}}));
    // No extension tray is asked for, so the count is the whole source of the answer.
    EXPECT_EQ(Count("GetValueBoolean"), 0u);
  }
}

// ---------------------------------------------------------------- trays

TEST_F(AdcTest, TraySettingsOfEveryTray) {
  // Tray 5 is the device's feature number 6.
  SetTrays({
      Tray(3, 210000, 297000, "stationery", "white"),
      Tray(3, 297500, 209500, "fineQuality(reverse)", "xxxxx"),
      Tray(3, 100000, 148500, "xxxxx", "blue"),
      Tray(3, 150000, 150500, "glossyPhoto", "skyBlue"),
      Tray(3, 0, 297000, "mystery", "mystery"),
  });
  // A stop here and not a plain check: the comparisons below would each fail without saying why if
  // the run itself had failed.
  ASSERT_EQ(Run(3), 8);
  // Tray 2 shows the rules together. It reports 297500 x 209500, which is turned to short edge
  // first and lies within 1000 of A4 on both sides, hence "A4". The direction is "SEF" because the
  // width is the longer side, and the width and length features keep the numbers as reported. Tray
  // 4 is 500 higher than wide, too little to count as "LEF". The last tray has no width and
  // therefore no size.
  const std::map<std::string, std::u16string> expected = {
      {"PaperSize_Tray1", u"A4"},
      {"PaperDirection_Tray1", u"LEF"},
      {"PaperType_Tray1", u"Plain"},
      {"PaperColor_Tray1", u"White"},
      {"PaperWidth_Tray1", u"210000"},
      {"PaperLength_Tray1", u"297000"},
      {"PaperSize_Tray2", u"A4"},
      {"PaperDirection_Tray2", u"SEF"},
      {"PaperType_Tray2", u"BondBackside"},
      {"PaperColor_Tray2", u"Auto"},
      {"PaperWidth_Tray2", u"297500"},
      {"PaperLength_Tray2", u"209500"},
      {"PaperSize_Tray3", u"*Size:100000,148500"},
      {"PaperDirection_Tray3", u"LEF"},
      {"PaperType_Tray3", u"Glossy"},
      {"PaperColor_Tray3", u"Blue"},
      {"PaperSize_Tray4", u"*Size:150000,150500"},
      {"PaperDirection_Tray4", u"SEF"},
      {"PaperType_Tray4", u"Photo"},
      {"PaperColor_Tray4", u"Sky"},
      {"PaperSize_Tray6", u"*Undefined"},
      {"PaperDirection_Tray6", u"LEF"},
      {"PaperType_Tray6", u"*Undefined"},
      {"PaperColor_Tray6", u"*Undefined"},
      {"PaperWidth_Tray6", u"0"},
  };
  for (const auto& [feature, option] : expected)
    EXPECT_EQ(data_.SetsOf(feature), std::vector<std::u16string>{option}) << feature;
  // The ten custom names are emptied first, the trays set after them in the
  // order of their names.
  ASSERT_GE(data_.sets.size(), 10u + 30u);
  // The first and the last of the ten emptied features: five for colours, then five for paper
  // types.
  EXPECT_EQ(data_.sets[0], (AdcDataMgr::Setting{"Custom01_CustomName", u""}));
  EXPECT_EQ(data_.sets[9], (AdcDataMgr::Setting{"Custom_PaperType05_CustomName", u""}));
  // The tray settings follow the order of their names, and "PaperColor" sorts first among the six
  // kinds.
  EXPECT_EQ(data_.sets[10].feature, "PaperColor_Tray1");
  // Ten emptied names and six features for each of the five trays make 40; no custom name was
  // reported, so nothing is added after them.
  EXPECT_EQ(data_.sets.size(), 40u);
}

// Each side may differ from the paper by up to 1000, including 1000 itself: 211000 x 296000 is
// still A4, while 211001 is not. An unknown size is written with the shorter side first.
TEST_F(AdcTest, PaperSizeMatchesWithinAMillimetre) {
  struct Case {
    // Signed, because -5 is one of the cases. Its expected direction "LEF" shows that the control
    // compares the sizes as signed numbers: taken unsigned, -5 would be the longer side.
    LONG width, height;
    const char* size;
    const char* direction;
  } cases[] = {
      {210000, 297000, "A4", "LEF"},
      {211000, 296000, "A4", "LEF"},
      {209000, 298000, "A4", "LEF"},
      {211001, 297000, "*Size:211001,297000", "LEF"},
      {210000, 298001, "*Size:210000,298001", "LEF"},
      {279400, 215900, "Letter", "SEF"},
      {420000, 297000, "A3", "SEF"},
      {200000, 201000, "*Size:200000,201000", "SEF"},
      {200000, 201001, "*Size:200000,201001", "LEF"},
      {201001, 200000, "*Size:200000,201001", "SEF"},
      {-5, 297000, "*Undefined", "LEF"},
      {210000, 0, "*Undefined", "SEF"},
  };
  // The direction has its own margin: "LEF" needs a height more than 1000 above the width. 200000
  // x 201000 is therefore "SEF" and 200000 x 201001 is "LEF".
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    Call<void()>("AdcFakeReset")();
    data_.sets.clear();
    SetTrays({Tray(3, c.width, c.height)});
    Run(3);
    EXPECT_EQ(data_.SetsOf("PaperSize_Tray1"), std::vector<std::u16string>{Kppf::Utf8ToWide(c.size)});
    EXPECT_EQ(data_.SetsOf("PaperDirection_Tray1"), std::vector<std::u16string>{Kppf::Utf8ToWide(c.direction)});
  }
  // A size the constraints hide is not taken; another that fits would be.
  Call<void()>("AdcFakeReset")();
  data_.sets.clear();
  // Two different states: the hidden A4 is not offered to the tray, while Letter, which is
  // constrained but not hidden, is still taken.
  data_.constrained["PaperSize"] = {{"A4", Kppf::kCstHide}, {"Letter", Kppf::kCstNotAllow}};
  SetTrays({Tray(3, 210000, 297000), Tray(3, 215900, 279400)});
  Run(3);
  EXPECT_EQ(data_.SetsOf("PaperSize_Tray1"), std::vector<std::u16string>{u"*Size:210000,297000"});
  EXPECT_EQ(data_.SetsOf("PaperSize_Tray2"), std::vector<std::u16string>{u"Letter"});
  // Without the paper sizes every tray's size is undefined.
  Call<void()>("AdcFakeReset")();
  data_.sets.clear();
  // Removes the feature from the table, so the enumeration fails; an empty list would be a
  // different case.
  data_.options.erase("PaperSize");
  SetTrays({Tray(3, 210000, 297000)});
  Run(3);
  EXPECT_EQ(data_.SetsOf("PaperSize_Tray1"), std::vector<std::u16string>{u"*Undefined"});
}

TEST_F(AdcTest, PaperTypeAndColourTables) {
  // Rows of both tables as the device names them, and names the tables
  // lack: the option whose *OrrinName: is the name, else undefined.
  struct Case {
    // Used both as the media name and as the colour name of one tray, so each row also shows what
    // the other table does with a name it lacks.
    const char* name;
    const char* type;
    const char* colour;
  } cases[] = {
      {"", "None", "*Undefined"},
      {"stationery", "Plain", "*Undefined"},
      {"reverse", "PlainBackside", "*Undefined"},
      {"fineQuality(heavyWeight2)", "FineThick2", "*Undefined"},
      {"heavyWeight2D(reverse)", "Thick2DBackside", "*Undefined"},
      {"heavyWeight1F", "Thick_F", "*Undefined"},
      {"letterhead", "LetterHead", "*Undefined"},
      {"stationery(letterhead)", "LetterHead", "*Undefined"},
      {"stationery(color reverse)", "ColoredBackside", "*Undefined"},
      {"tabHeavyWeight2", "Tab2", "*Undefined"},
      {"postCard(reverse)", "HagakiBackside", "*Undefined"},
      {"customPaper", "Custom_PaperType01", "*Undefined"},
      {"customPaper5", "Custom_PaperType05", "*Undefined"},
      {"preprintedHeavyWeight2S1", "Thick2S1_PrePrinted", "*Undefined"},
      {"other", "Other", "Other"},
      {"xxxxx", "Glossy", "Auto"},
      {"white", "*Undefined", "White"},
      {"transparent", "*Undefined", "Clear"},
      {"goldenrod", "*Undefined", "Goldenrod"},
      {"custom1", "*Undefined", "Custom01"},
      {"custom5", "*Undefined", "Custom05"},
      {"Stationery", "*Undefined", "*Undefined"},  // compared exactly
      {"stationery ", "*Undefined", "*Undefined"},
      {"glossyPhoto", "Photo", "*Undefined"},
      {"skyBlue", "*Undefined", "Sky"},
      {"customPaper6", "*Undefined", "*Undefined"},
  };
  // The rows become one device with a tray for each, so the whole table is checked in a single
  // run.
  std::vector<TrayInfoRecord> trays;
  for (const Case& c : cases) trays.push_back(Tray(3, 210000, 297000, c.name, c.name));
  SetTrays(trays);
  ASSERT_EQ(Run(3), 8);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    // The feature number skips 5: index 3 is tray 4 and index 4 is tray 6.
    const std::string n = std::to_string(i < 4 ? i + 1 : i + 2);  // tray 5 is feature 6
    EXPECT_EQ(data_.SetsOf("PaperType_Tray" + n), std::vector<std::u16string>{Kppf::Utf8ToWide(cases[i].type)});
    EXPECT_EQ(data_.SetsOf("PaperColor_Tray" + n), std::vector<std::u16string>{Kppf::Utf8ToWide(cases[i].colour)});
  }
}

// A custom name is the text between the first opening bracket and the last closing one, so
// "customPaper2(Heavy (blue) stock)" keeps its inner brackets and "customPaper(Cards)x" gives
// "Cards". The option is recognised even when no usable name follows it.
TEST_F(AdcTest, CustomNamesInTheModelsCodePage) {
  // The bytes of a custom name are decoded with the code page of the current feature set. In page
  // 932 the six bytes of the first tray's colour are three Japanese characters.
  data_.model.optionAttributes[{"pfsst_FeatureSet", "KP", "*CodePage:"}] = {"932"};
  SetTrays({
      Tray(3, 210000, 297000, "customPaper2(Heavy (blue) stock)", "custom3(\x83\x65\x83\x58\x83\x67)"),
      Tray(3, 210000, 297000, "customPaper4()", "custom1(x"),
      Tray(3, 210000, 297000, "customPaper(Cards)x", "white(Snow)"),
  });
  ASSERT_EQ(Run(3), 8);
  EXPECT_EQ(data_.SetsOf("PaperType_Tray1"), std::vector<std::u16string>{u"Custom_PaperType02"});
  EXPECT_EQ(data_.SetsOf("PaperColor_Tray1"), std::vector<std::u16string>{u"Custom03"});
  // An empty pair of brackets and a missing closing bracket, as in "custom1(x", still give the
  // option; what is lost is the name.
  EXPECT_EQ(data_.SetsOf("PaperType_Tray2"), std::vector<std::u16string>{u"Custom_PaperType04"});
  EXPECT_EQ(data_.SetsOf("PaperColor_Tray2"), std::vector<std::u16string>{u"Custom01"});
  EXPECT_EQ(data_.SetsOf("PaperType_Tray3"), std::vector<std::u16string>{u"Custom_PaperType01"});
  // Only the custom names keep their text: "white(Snow)" is no custom name.
  EXPECT_EQ(data_.SetsOf("PaperColor_Tray3"), std::vector<std::u16string>{u"*Undefined"});
  // Emptied, then the names found.
  EXPECT_EQ(data_.SetsOf("Custom_PaperType02_CustomName"), (std::vector<std::u16string>{u"", u"Heavy (blue) stock"}));
  // The three characters that the page 932 bytes stand for, which shows that they were not taken
  // as single-byte text.
  EXPECT_EQ(data_.SetsOf("Custom03_CustomName"), (std::vector<std::u16string>{u"", u"\u30C6\u30B9\u30C8"}));
  EXPECT_EQ(data_.SetsOf("Custom_PaperType01_CustomName"), (std::vector<std::u16string>{u"", u"Cards"}));
  // A single empty entry is the emptying at the start. Neither the empty name nor the unclosed one
  // of tray 2 was set afterwards.
  EXPECT_EQ(data_.SetsOf("Custom_PaperType04_CustomName"), std::vector<std::u16string>{u""});
  EXPECT_EQ(data_.SetsOf("Custom01_CustomName"), std::vector<std::u16string>{u""});
}

// Two trays whose texts fill or exceed their fields, with different letters in the neighbouring
// fields, so reading on past an end would change the outcome.
TEST_F(AdcTest, NamesFillingTheWholeFieldAreReadWithinIt) {
  // 64 bytes without a terminator; the colour field follows the type field
  // in the record.
  TrayInfoRecord record = Tray(3, 210000, 297000);
  // 64 times "q" matches the model's paper type "Long". With a single "w" from the next field it
  // would match nothing.
  std::memset(record.mediaName, 'q', sizeof record.mediaName);
  std::memset(record.secondName, 'w', sizeof record.secondName);
  std::memset(record.reserved1, 'r', sizeof record.reserved1);
  TrayInfoRecord custom = Tray(3, 210000, 297000);
  // 13 characters of prefix, 51 of name and the bracket make 65, one more than the field holds.
  const std::string name = "customPaper3(" + std::string(51, 'n') + ")";
  ASSERT_EQ(name.size(), 65u);
  std::memcpy(custom.mediaName, name.data(), sizeof custom.mediaName);  // the ")" falls outside
  // The counterpart that just fits: 8 characters of prefix, 55 of name and the bracket make 64, so
  // the closing bracket is the field's last byte.
  const std::string colour = "custom2(" + std::string(55, 'c') + ")";
  ASSERT_EQ(colour.size(), 64u);
  std::memcpy(custom.secondName, colour.data(), 64);
  SetTrays({record, custom});
  ASSERT_EQ(Run(3), 8);
  EXPECT_EQ(data_.SetsOf("PaperType_Tray1"), std::vector<std::u16string>{u"Long"});
  EXPECT_EQ(data_.SetsOf("PaperColor_Tray1"), std::vector<std::u16string>{u"*Undefined"});
  EXPECT_EQ(data_.SetsOf("PaperType_Tray2"), std::vector<std::u16string>{u"Custom_PaperType03"});
  // The closing bracket was cut off, so the paper type is recognised but its name stays empty; the
  // colour, one byte shorter, keeps its full name.
  EXPECT_EQ(data_.SetsOf("Custom_PaperType03_CustomName"), std::vector<std::u16string>{u""});
  EXPECT_EQ(data_.SetsOf("Custom02_CustomName"),
            (std::vector<std::u16string>{u"", Kppf::Utf8ToWide(std::string(55, 'c'))}));
}

// Compares two numberings: the index under which the library is asked for a tray, and the number
// in the name of the feature that is set.
TEST_F(AdcTest, TrayNumbersFollowTheCompositionAndThePlatform) {
  struct Case {
    const char* label;
    std::function<void(AdcTest&)> setup;
    std::vector<TrayInfoRecord> trays;
    std::vector<int> numbers;  // the feature numbers set
    std::string asked;         // the trays asked for
  };
  // Identical trays, so that the numbers can depend on nothing but the count, the composition and
  // the platform.
  const auto trays = [](size_t n) { return std::vector<TrayInfoRecord>(n, Tray(3, 210000, 297000)); };
  // Usually index 4 becomes number 6, since 5 is left out. With "4TrayHC" the third and fourth
  // trays become 5 and 6, whether that composition was found in this run or is current. On
  // "Selvane" the library is not asked for index 4, and indexes 5 and 6 become the numbers 6 and
  // 7.
  const Case cases[] = {
      {"six trays", nullptr, trays(6), {1, 2, 3, 4, 6, 7}, "0,1,2,3,4,5"},
      {"four trays with HCF found", [](AdcTest& t) {
         t.data_.options["InstallableOptionList"] = {"TrayComposition"};
         // The first two extension trays and the feeder in place of the second one give "4TrayHC";
         // the remaining two are set to 0 because an unscripted boolean reads as true.
         t.Script({{"InTrayEx1", 1}, {"InTrayEx2", 1}, {"InTrayEx2HCF", 1}, {"InTrayEx3", 0}, {"InTrayEx3HCF", 0}});
       },
       trays(4), {1, 2, 5, 6}, "0,1,2,3"},
      {"four trays with HCF current", [](AdcTest& t) { t.data_.model.current["TrayComposition"] = "4TrayHC"; },
       trays(4), {1, 2, 5, 6}, "0,1,2,3"},
      {"Selvane", [](AdcTest& t) { t.data_.model.current["pfsst_DevicePF"] = "Selvane"; },
       {Tray(5, 210000, 297000), Tray(3, 1, 1), Tray(3, 1, 1), Tray(3, 1, 1), Tray(3, 1, 1), Tray(3, 1, 1),
        Tray(3, 1, 1)},
       {1, 2, 3, 4, 6, 7}, "0,1,2,3,5,6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Call<void()>("AdcFakeReset")();
    data_.sets.clear();
    data_.options["InstallableOptionList"] = {};
    // Both are erased, as the case before may have put them there, and a run that found a
    // composition has also written it to the model.
    data_.model.current.erase("TrayComposition");
    data_.model.current.erase("pfsst_DevicePF");
    if (c.setup) c.setup(*this);
    SetTrays(c.trays);
    Run(3);
    std::vector<int> numbers;
    // "PaperSize_Tray" is 14 characters long, so the rest of the name is the tray's number. One
    // feature kind is enough, as each tray sets it once.
    for (const auto& s : data_.sets)
      if (s.feature.rfind("PaperSize_Tray", 0) == 0) numbers.push_back(std::stoi(s.feature.substr(14)));
    // The settings come in the order of their names as text, so they are sorted as numbers before
    // the comparison.
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, c.numbers);
    std::string asked;
    const std::string log = Log();
    // Collects the second argument of each tray read: from "GetInputTrayInfo(90,3)" it takes the
    // "3" between the prefix and the closing bracket.
    for (size_t at = log.find("GetInputTrayInfo(90,"); at != std::string::npos;
         at = log.find("GetInputTrayInfo(90,", at + 1)) {
      const size_t start = at + std::strlen("GetInputTrayInfo(90,");
      asked += (asked.empty() ? "" : ",") + log.substr(start, log.find(')', start) - start);
    }
    EXPECT_EQ(asked, c.asked);
  }
}

// The tray settings are all or nothing. The first tray reads well and even brings a custom name,
// but the second one fails, so neither its settings nor its name may be kept.
TEST_F(AdcTest, AFailingTrayReadLeavesEveryTraySettingUnchanged) {
  data_.options["InstallableOptionList"] = {"HardDisk"};
  SetTrayCount(0, 3);
  SetTray(0, Tray(3, 210000, 297000, "customPaper2(Mine)"));
  SetTray(1, Tray(3, 210000, 297000), 6);
  SetTray(2, Tray(3, 210000, 297000));
  EXPECT_EQ(Run(3), 8);
  // The complete record: the installable option is still applied, and the ten custom names are not
  // emptied either, so the user's names survive a failed read.
  EXPECT_EQ(data_.sets, (std::vector<AdcDataMgr::Setting>{{"HardDisk", u"True"}}));
  // The walk ends at the tray that failed; the third one is not asked for.
  EXPECT_EQ(Count("GetInputTrayInfo("), 2u);
  // The count not read: the same.
  Call<void()>("AdcFakeReset")();
  data_.sets.clear();
  SetTrayCount(2, 3);
  EXPECT_EQ(Run(3), 8);
  // "HardDisk" is read again after the reset, which shows that the failed count affects the trays
  // alone.
  EXPECT_EQ(data_.sets, (std::vector<AdcDataMgr::Setting>{{"HardDisk", u"True"}}));
  EXPECT_EQ(Count("GetInputTrayInfo("), 0u);
  // A count beyond the 16-bit tray index is not walked.
  Call<void()>("AdcFakeReset")();
  data_.sets.clear();
  // 0x10001 is 65537. Cut to 16 bits it would be 1, and tray 0 is scripted below, so a control
  // that cut the count would read that tray and be noticed.
  SetTrayCount(0, 0x10001);
  SetTray(0, Tray(3, 210000, 297000));
  EXPECT_EQ(Run(3), 8);
  EXPECT_EQ(Count("GetInputTrayInfo("), 0u);
  EXPECT_EQ(data_.sets.size(), 1u);
}

// ---------------------------------------------------------------- locks

TEST_F(AdcTest, ALockedFeatureTheDeviceContradictsShowsMessage116AndSetsNothing) {
  // The feature that causes no conflict is listed first. Its option has been found by the time the
  // other one conflicts, and it must be dropped as well.
  data_.options["InstallableOptionList"] = {"DuplexOption", "HardDisk"};
  // This flag value locks the feature to its default option "False". The device reports the hard
  // disk as present, which is the contradiction.
  data_.model.featureAttributes[{"HardDisk", "*CustomizeFlag:"}] = {"NotChange"};
  data_.model.featureAttributes[{"HardDisk", "DefaultOption"}] = {"False"};
  // There would be something to set if the solver were asked in spite of the conflict.
  data_.solutions = {{"Staple", "None", 0}};
  Script({{"HardDisk", 1}, {"DuplexModule", 1}});
  // A readable tray, so that the missing tray settings cannot be explained by a failed read.
  SetTrays({Tray(3, 210000, 297000)});
  SetText("_KPZADC_NetworkAddress", "10.0.0.5");
  SetText("_KPZADC_CommunityName", "public");
  // The answer that closes the message box has to be queued before the run opens it.
  Boxes().QueueReply(IDOK);
  CADCInfomationControl control(kOwner, &data_);
  std::string text;
  // The connection and the read-back succeeded; the 1 comes from the options not being applied.
  EXPECT_EQ(control.GetResult(text), 1);
  const auto shown = Boxes().Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, u"Locked");
  EXPECT_EQ(shown[0].text, u"The printer does not match a locked setting.");
  EXPECT_EQ(shown[0].type, Kppf::kCstStyleWarningOk);
  // The window given to the constructor owns the box, so the message belongs to the dialog that
  // started the run.
  EXPECT_EQ(shown[0].owner, kOwner);
  EXPECT_TRUE(control.Results().empty());
  // Nothing of the options, trays or "AllProp" is set; the address read
  // back and the outcome are.
  EXPECT_EQ(data_.sets, (std::vector<AdcDataMgr::Setting>{
                            {"NetworkAddress", u"10.0.0.5"},
                            {"GetTrayInfomation", u"Off"},
                            {"ADCResult", u"not read"}}));
  EXPECT_TRUE(data_.solved.empty());
  EXPECT_EQ(Count("GetInputTrayInfo("), 0u);
}

// A lock is broken by a different option, not by the device answering at all: "False" equals the
// default, so it is set like any other option and no message appears.
TEST_F(AdcTest, ALockedFeatureTheDeviceAgreesWithIsSetAndModeOneSolvesAllProp) {
  data_.options["InstallableOptionList"] = {"HardDisk", "DuplexOption"};
  data_.model.featureAttributes[{"HardDisk", "*CustomizeFlag:"}] = {"NotChange"};
  data_.model.featureAttributes[{"HardDisk", "DefaultOption"}] = {"False"};
  // Another value of the same attribute, which does not lock. The device says "True" against the
  // default "False", and the option is still taken.
  data_.model.featureAttributes[{"DuplexOption", "*CustomizeFlag:"}] = {"DefaultOption"};
  data_.model.featureAttributes[{"DuplexOption", "DefaultOption"}] = {"False"};
  // Given in an order that differs from the alphabetical one, so the checks below can tell that
  // solutions keep their own order.
  data_.solutions = {{"Staple", "None", 0}, {"OutputBin", "Tray2", 0}};
  Script({{"HardDisk", 0}, {"DuplexModule", 1}});
  SetTrays({Tray(3, 210000, 297000)});
  // The read-back works too, so GetResult can answer 0 and the whole sequence of mode 1 takes
  // place.
  SetCall("SelectDevice", 0);
  SetText("_KPZADC_NetworkAddress", "10.0.0.5");
  SetText("_KPZADC_CommunityName", "public");
  CADCInfomationControl control(kOwner, &data_);
  std::string text;
  EXPECT_EQ(control.GetResult(text), 0);
  EXPECT_TRUE(Boxes().Shown().empty());
  EXPECT_EQ(data_.solved, (std::vector<std::pair<std::string, std::string>>{{"AllProp", "OPEN"}}));
  // The options in the order of their names, the custom names, the trays,
  // then the solutions in their order, then the outcome.
  std::vector<std::string> order;
  for (const auto& s : data_.sets) order.push_back(s.feature);
  // The position of the first setting of a feature. One that was not set gets the position after
  // the last, so the comparisons that expect it to come earlier would fail.
  const auto at = [&](const std::string& f) { return std::find(order.begin(), order.end(), f) - order.begin(); };
  EXPECT_EQ(data_.SetsOf("HardDisk"), std::vector<std::u16string>{u"False"});
  EXPECT_EQ(data_.SetsOf("DuplexOption"), std::vector<std::u16string>{u"True"});
  EXPECT_LT(at("NetworkAddress"), at("DuplexOption"));
  // "HardDisk" was listed first, but the results are kept in a sorted map, so "DuplexOption" is
  // set before it.
  EXPECT_LT(at("DuplexOption"), at("HardDisk"));
  EXPECT_LT(at("HardDisk"), at("Custom01_CustomName"));
  EXPECT_LT(at("Custom_PaperType05_CustomName"), at("PaperColor_Tray1"));
  // The solutions come after the trays, so a consequence of the constraint engine has the last
  // word over what the device reported.
  EXPECT_LT(at("PaperWidth_Tray1"), at("Staple"));
  EXPECT_LT(at("Staple"), at("OutputBin"));
  EXPECT_LT(at("OutputBin"), at("GetTrayInfomation"));
  EXPECT_EQ(data_.SetsOf("OutputBin"), std::vector<std::u16string>{u"Tray2"});

  // Modes 2 and 3 do not solve.
  data_.solved.clear();
  // The solutions are still in the table here, so an empty record means that the solver was not
  // asked.
  Run(3);
  Run(2);
  EXPECT_TRUE(data_.solved.empty());
}

// ---------------------------------------------------------------- local

TEST_F(AdcTest, TheLocalRouteReadsThePrinterData) {
  // The same rules as on the library's route, fed from printer data. No library script is needed,
  // and the empty log further down shows that the library was not called.
  Local();
  data_.options["InstallableOptionList"] = {"HardDisk", "DuplexOption", "InstalledMemory", "RamDisk"};
  data_.options["InstalledMemory"] = {"Mem256", "Mem512"};
  data_.model.optionAttributes[{"InstalledMemory", "Mem512", "*DdmMap:"}] = {"512"};
  PutLmWord("HardDisk", 1);
  PutLmWord("DuplexModule", 0);
  PutLmDword("MemorySizeInMByte", 512);
  PutLmDword("RamDisk", 1);  // 4 bytes where 2 are read: not read
  // Sizes are published in 0.1 mm and become thousandths of a millimetre: 2100 x 2970 turns into
  // 210000 x 297000, which is A4, and 2159 into 215900. Media type 1 is expected as "Plain".
  PutLmTrays({{5, 1, 2100, 2970}, {3, 2, 2159, 2794}});
  std::string text;
  EXPECT_EQ(Run(3, &text), 0);
  EXPECT_EQ(text, "10.0.0.5");
  // "RamDisk" is absent and not "False": a value of the wrong size counts as a failed read and
  // leaves the option alone.
  EXPECT_EQ(results_, (Results{{"HardDisk", "True"}, {"DuplexOption", "False"}, {"InstalledMemory", "Mem512"}}));
  EXPECT_EQ(data_.SetsOf("PaperSize_Tray1"), std::vector<std::u16string>{u"A4"});
  EXPECT_EQ(data_.SetsOf("PaperType_Tray1"), std::vector<std::u16string>{u"Plain"});
  EXPECT_EQ(data_.SetsOf("PaperSize_Tray2"), std::vector<std::u16string>{u"Letter"});
  EXPECT_EQ(data_.SetsOf("PaperWidth_Tray2"), std::vector<std::u16string>{u"215900"});
  EXPECT_EQ(Log(), "");

  // Mode 1: the language monitor publishes no address, the read-back fails
  // and the options are still applied.
  data_.sets.clear();
  // On the library's route the same failed read-back gives 1 and applies nothing; here the run
  // goes on and still answers 0.
  EXPECT_EQ(Run(1, &text), 0);
  EXPECT_EQ(text, "(untouched)");
  EXPECT_FALSE(data_.WasSet("NetworkAddress"));
  EXPECT_TRUE(data_.WasSet("HardDisk"));

  // With the address and the community name, both unterminated and as long
  // as their fields, they are read up to the field's end.
  data_.sets.clear();
  // 256 bytes is the whole address field and 32 the whole community field, both without room for a
  // terminator.
  const std::string address(256, '7');
  const std::string community(32, 'c');
  PutLm("_KPZADC_NetworkAddress", address.data(), 256);
  PutLm("_KPZADC_CommunityName", community.data(), 32);
  EXPECT_EQ(Run(1, &text), 0);
  EXPECT_EQ(text, address);
  EXPECT_EQ(data_.SetsOf("NetworkAddress"), std::vector<std::u16string>{Kppf::Utf8ToWide(address)});
  EXPECT_EQ(data_.SetsOf("CommunityName"), std::vector<std::u16string>{Kppf::Utf8ToWide(community)});

  // No tray in the printer data: the device is not selected.
  DeletePrinterDataW(data_.printer, const_cast<LPWSTR>(u"LM_InputTray"));
  data_.sets.clear();
  // The tray table is what the local interface needs in order to select the device, so without it
  // no option is set either, although "LM_HardDisk" is still published.
  EXPECT_EQ(Run(3, &text), 1);
  EXPECT_TRUE(data_.sets.empty());
}

// The library reports more than was asked for: 300 bytes for a field of 256 and 40 for one of 32.
// The texts must be cut at the field's size, with nothing beyond it.
TEST_F(AdcTest, LibraryTextsLongerThanTheirFieldsEndInside) {
  SetText("_KPZADC_NetworkAddress", std::string(300, 'a'));
  SetText("_KPZADC_CommunityName", std::string(40, 'b'));
  SetTrayCount(1, 0);
  std::string text;
  EXPECT_EQ(Run(1, &text), 8);
  EXPECT_EQ(text, std::string(256, 'a'));
  EXPECT_EQ(data_.SetsOf("CommunityName"), std::vector<std::u16string>{Kppf::Utf8ToWide(std::string(32, 'b'))});
}

// Follows one value through three runs, each with its own control. The library's path learned by
// the second run is still known in the third, so it is kept outside the control.
TEST_F(AdcTest, PaperCreepIsReadFromTheLibraryOnBothRoutes) {
  data_.options["InstallableOptionList"] = {"NormalPaperCreepSize"};
  data_.model.current["TrimmerSquareFold"] = "True";
  data_.model.featureAttributes[{"NormalPaperCreepSize", "DefaultOption"}] = {"0"};
  // The library says 12 and the printer data below says 34, so the result tells which source was
  // used.
  Script({{"TrimmingShiftValueStationaryPaper", 12}});
  SetTrayCount(1, 0);
  // The local route before the library's path is known: the default.
  Local();
  PutLmDword("TrimmingShiftValueStationaryPaper", 34);
  // The local interface does not select the device without a tray table, so one is needed although
  // no tray matters here.
  PutLmTrays({{5, 1, 2100, 2970}});
  Run(3);
  EXPECT_EQ(results_, (Results{{"NormalPaperCreepSize", "0"}}));
  // The library's route knows the path from then on.
  Connection(u"LPT4:", true, "True");
  Run(3);
  EXPECT_EQ(results_, (Results{{"NormalPaperCreepSize", "12"}}));
  // The local route now reads the creep from the library too, with the
  // local interface's device handle, not from the printer data.
  Call<void()>("AdcFakeReset")();
  // A new number, so the result cannot be left over from the run before.
  Script({{"TrimmingShiftValueStationaryPaper", 13}});
  Local();
  Run(3);
  EXPECT_EQ(results_, (Results{{"NormalPaperCreepSize", "13"}}));
  // The single call of the run, made with the local interface's handle 1 instead of the library's
  // usual 90.
  EXPECT_EQ(Log(), "GetValueInteger(1,TrimmingShiftValueStationaryPaper,0);");
}

// ---------------------------------------------------------------- monitor

class StatusMonitorTest : public AdcTest {
 public:
  // The base class must come first: it creates the simulated system and the printer that the
  // registry key and the monitor belong to.
  void SetUp() override {
    AdcTest::SetUp();
    // The key a start requires for this driver: the monitor's key, the printers' part and the
    // driver's name joined together. It needs no values, it just has to open.
    Key(u"SOFTWARE\\Vendor\\LocalMonitor\\Printers\\KP Sample Driver");
    // The program has to exist as a file, or the start itself fails, which is one of the cases
    // below.
    compat::testing::WriteHostFile(sys_.Host(u"C:\\Program Files\\Vendor\\lmon.exe"), "program");
    Restore();
  }
  // The three keywords, the monitor's path and the printer as a start
  // needs them.
  void Restore() {
    Monitor(data_);
    SetPath(u"C:\\Program Files\\Vendor\\lmon.exe");
    // A case may have closed the printer, so it is opened again before the next one; an open
    // handle is kept as it is.
    if (!data_.printer) {
      PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
      ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &data_.printer, &access));
    }
  }
  // Static and given its data manager, so a test that makes its own can use the same keywords.
  static void Monitor(AdcDataMgr& d) {
    // The parts are joined without a separator, so this key and the next part each end in a
    // backslash.
    d.model.globals["*LEWSMonitorRegKey:"] = "SOFTWARE\\Vendor\\LocalMonitor\\";
    d.model.globals["*LEWSMonitorRegPrn:"] = "Printers\\";
    d.model.globals["*LEWSMonitorRegVal:"] = "Path";
  }
  void Key(const std::u16string& path) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // The type can be changed so that a test can store a path that is not marked as text.
  void SetPath(const std::u16string& path, DWORD type = REG_SZ) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vendor\\LocalMonitor\\", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and includes the terminator: an empty path is written as 2 bytes and
    // not as a missing value.
    RegSetValueExW(key, u"Path", 0, type, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>((path.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
  }
  compat::ProcessDesk& Desk() { return sys_->processes(); }
};

// Checks the whole start: the program, its argument, the window and the handles left behind.
TEST_F(StatusMonitorTest, StartsTheMonitorForThePrinter) {
  CADCInfomationControl control(kOwner, &data_);
  ASSERT_TRUE(control.LaunchLocalStatusMonitor());
  const auto launches = Desk().Launches();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].applicationName, u"");
  // The quotes around the program keep the space in "Program Files" from ending its name. The
  // printer's name follows unquoted and runs to the end of the line.
  EXPECT_EQ(launches[0].commandLine, u"\"C:\\Program Files\\Vendor\\lmon.exe\" /L:KP Sample");
  EXPECT_EQ(launches[0].program, u"C:\\Program Files\\Vendor\\lmon.exe");
  EXPECT_EQ(launches[0].startupFlags, STARTF_USESHOWWINDOW);
  EXPECT_EQ(launches[0].showWindow, SW_SHOW);
  // The monitor runs on by itself; both handles to it have to be closed again by the time the call
  // returns.
  EXPECT_FALSE(Desk().ProcessHandleOpen(0));
  EXPECT_FALSE(Desk().ThreadHandleOpen(0));
}

TEST_F(StatusMonitorTest, AnyMissingPieceAnswersFalse) {
  struct Case {
    const char* label;
    std::function<void(StatusMonitorTest&)> spoil;
    // Separates a refusal before the start from a start that was tried and failed; the answer is
    // false for both.
    bool launched;  // a start was tried
  };
  // Each row spoils one piece and leaves the others as a start needs them. In the row for the
  // missing program the registry is complete, so the start is tried and it is the process that
  // cannot be created.
  const Case cases[] = {
      {"no key keyword", [](StatusMonitorTest& t) { t.data_.model.globals.erase("*LEWSMonitorRegKey:"); }, false},
      {"no printer keyword", [](StatusMonitorTest& t) { t.data_.model.globals.erase("*LEWSMonitorRegPrn:"); }, false},
      {"no value keyword", [](StatusMonitorTest& t) { t.data_.model.globals.erase("*LEWSMonitorRegVal:"); }, false},
      {"no key for the driver", [](StatusMonitorTest& t) { t.data_.model.globals["*LEWSMonitorRegPrn:"] = "Other\\"; },
       false},
      {"no value", [](StatusMonitorTest& t) { t.data_.model.globals["*LEWSMonitorRegVal:"] = "Missing"; }, false},
      {"an empty value", [](StatusMonitorTest& t) { t.SetPath(u""); }, false},
      {"a value that is no text", [](StatusMonitorTest& t) { t.SetPath(u"C:\\x.exe", REG_BINARY); }, false},
      {"no program", [](StatusMonitorTest& t) { t.SetPath(u"C:\\Program Files\\Vendor\\gone.exe"); }, true},
      {"no printer", [](StatusMonitorTest& t) {
         ClosePrinter(t.data_.printer);
         // Cleared as well as closed: Restore goes by this to open the printer again for a later
         // case, and TearDown to leave it alone.
         t.data_.printer = nullptr;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Undoes what the row before spoiled in the keywords, the registry value or the printer,
    // before the next piece is taken away.
    Restore();
    Desk().Clear();
    c.spoil(*this);
    CADCInfomationControl control(kOwner, &data_);
    EXPECT_FALSE(control.LaunchLocalStatusMonitor());
    EXPECT_EQ(Desk().Launches().size(), c.launched ? 1u : 0u);
  }
}

TEST_F(StatusMonitorTest, APrinterNameWithAQuoteIsRefused) {
  // The second name also contains spaces but no quote; it must start, which shows that the quote
  // and not the space is the reason for a refusal.
  for (const std::u16string name : {u"KP \" /X:evil", u"KP Office 2"}) {
    Desk().Clear();
    ASSERT_TRUE(sys_.AddPrinter(name, kDriver));
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &printer, &access));
    // The control takes the printer's name from the data manager's handle, so each name gets a
    // data manager with its own printer.
    AdcDataMgr data;
    Prepare(data);
    Monitor(data);
    data.printer = printer;
    CADCInfomationControl control(kOwner, &data);
    const bool quoted = name.find(u'"') != std::u16string::npos;
    EXPECT_EQ(control.LaunchLocalStatusMonitor(), !quoted);
    // A refused name does not even reach the process desk, and the accepted one makes exactly one
    // start.
    ASSERT_EQ(Desk().Launches().size(), quoted ? 0u : 1u);
    if (!quoted) {
      EXPECT_EQ(Desk().Launches()[0].commandLine, u"\"C:\\Program Files\\Vendor\\lmon.exe\" /L:" + name);
    }
    ClosePrinter(printer);
  }
}

// ---------------------------------------------------------------- maker

TEST_F(AdcTest, ThePluginModuleMakesTheFrameworksRuns) {
  // The framework has no maker until the plug-in module is attached, and then answers null instead
  // of a run.
  EXPECT_EQ(Kppf::MakeAdcControl(0, &data_), nullptr);
  DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
  // The first argument is taken as the owner window here and does not choose a mode; the mode is
  // given to Execute below.
  std::unique_ptr<Kppf::CADCInfomationControl> run = Kppf::MakeAdcControl(2, &data_);
  ASSERT_NE(run, nullptr);
  // The framework hands out its base type, so the cast shows that the plug-in's class was made.
  EXPECT_NE(dynamic_cast<CADCInfomationControl*>(run.get()), nullptr);
  EXPECT_EQ(run->DataMgr(), &data_);
  std::string text;
  SetCall("SelectDevice", 0);
  SetText("_KPZADC_NetworkAddress", "10.9.9.9");
  EXPECT_EQ(run->Execute(2, text), 0);
  EXPECT_EQ(text, "10.9.9.9");
  // Detaching takes the maker back, and the next request must find none. The run made earlier is
  // held by this test and is released at its end.
  DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
  EXPECT_EQ(Kppf::MakeAdcControl(0, &data_), nullptr);
}

// ---------------------------------------------------------------- sample

// The sample model on a local bidirectional port, through the plug-in's own
// data manager: the options it reads land in the model.
class AdcSampleTest : public testing::SampleModelTest {};

TEST_F(AdcSampleTest, TheSampleReadsItsOptionsFromThePrinterData) {
  Load();
  ASSERT_TRUE(sys_->spooler().EditPrinter(u"KP Sample", [](compat::SpoolerPrinter& p) {
    p.portName = u"USB001";
    p.attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI;
  }));
  // The two widths matter: booleans are published in 2 bytes and the memory size in 4, and a value
  // of another size would not be read.
  const WORD one = 1, zero = 0;
  const DWORD memory = 512;
  SetPrinterDataW(printer_, const_cast<LPWSTR>(u"LM_HardDisk"), REG_BINARY, (BYTE*)&one, 2);
  SetPrinterDataW(printer_, const_cast<LPWSTR>(u"LM_DuplexModule"), REG_BINARY, (BYTE*)&zero, 2);
  SetPrinterDataW(printer_, const_cast<LPWSTR>(u"LM_MemorySizeInMByte"), REG_BINARY, (BYTE*)&memory, 4);
  std::vector<BYTE> trays(4 + 32, 0);
  // Sets the lowest byte of the count, giving one tray. Its record stays zero and serves to let
  // the device be selected.
  trays[0] = 1;
  SetPrinterDataW(printer_, const_cast<LPWSTR>(u"LM_InputTray"), REG_BINARY, trays.data(),
                  static_cast<DWORD>(trays.size()));
  // Reads through the data manager and not from a record of settings, so it shows what really
  // landed in the model.
  const auto current = [&](const char* feature) {
    std::string option;
    dataMgr_.GetCurrentOption(feature, option);
    return option;
  };
  // Taken before the run, because the sample's own default is what has to survive it.
  const std::string ramDisk = current("RamDisk");
  CADCInfomationControl control(kOwner, &dataMgr_);
  EXPECT_TRUE(control.IsLocalConnection());
  std::string text;
  EXPECT_EQ(control.GetResult(text), 0);
  EXPECT_EQ(current("HardDisk"), "True");
  EXPECT_EQ(current("DuplexOption"), "False");
  // The sample's option for 512 has its own name; the match goes by the size it stands for.
  EXPECT_EQ(current("InstalledMemory"), "512MB");
  EXPECT_EQ(current("RamDisk"), ramDisk);  // not published: left alone
  EXPECT_EQ(current("GetTrayInfomation"), "On");
  std::u16string result;
  dataMgr_.GetCurrentOptionW("ADCResult", result);
  // This text comes from the sample's string resources and belongs to the answer 0.
  EXPECT_EQ(result, u"The printer's configuration was read.");
  // The language id is read from the sample's strings as well, so it differs from the 1041 used in
  // the other tests.
  EXPECT_EQ(control.LanguageId(), 1033);
}

}  // namespace
}  // namespace sheetui
