/*
 * Drives CQFaxHandlerProxy and the device-address callback against a fake fax library, which
 * records the calls it gets in a log the tests compare as text. The proxy finds the library name,
 * model name and options in FakeDataMgr, while the fixture keeps its own handle on the same module
 * to script results and read the log. Tests call Script between log reads, so an expected log
 * lists only the calls made since then. The address tests also go through g_adc, which holds the
 * scripted answer and records each run. It and the callback's data manager are process-wide, so
 * the fixture sets or clears them around each test.
 */
#include "framework/model/fax_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compat/testing/test_system.h"
#include "framework/platform/adc_information_control.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/per_user_registry.h"
#include "framework/platform/system_ui_info.h"
#include "framework/testing/fake_data_mgr.h"
#include "framework/testing/fake_model_mgr.h"
#include "framework/testing/framework_fixture.h"
#include "framework/testing/outside_library_helpers.h"

namespace Kppf {

namespace {
// What the device-information run answers in these tests.
struct AdcScript {
  bool local = false;
  // 0 means success. With another value Execute leaves the caller's text as it was.
  int result = 0;
  std::string address;
  std::vector<int> modes;
  std::vector<IDataMgr*> managers;
};
AdcScript g_adc;

// The run itself belongs to the UI plug-in; the tests script it.
class ScriptedAdcControl : public CADCInfomationControl {
 public:
  using CADCInfomationControl::CADCInfomationControl;
  // The run is recorded before the result is looked at, so a failed run still shows up in
  // g_adc.modes.
  int Execute(int mode, std::string& text) override {
    g_adc.modes.push_back(mode);
    g_adc.managers.push_back(m_dataMgr);
    if (g_adc.result == 0) text = g_adc.address;
    return g_adc.result;
  }
  // The answer is kept in the base class members, so a control that has answered once does not
  // notice a later change of g_adc.local.
  bool IsLocalConnection() override {
    if (!m_localKnown) {
      m_local = g_adc.local;
      m_localKnown = true;
    }
    return m_local;
  }
};

std::unique_ptr<CADCInfomationControl> MakeScriptedAdcControl(UINT_PTR ownerOrMode, IDataMgr* dataMgr) {
  return std::make_unique<ScriptedAdcControl>(ownerOrMode, dataMgr);
}

using testing::ScriptedModelMgr;

// Options and attributes are forwarded to the same model that GetDeviceModelMgr returns, so code
// asking either interface gets the same scripted values.
class FakeDataMgr : public testing::FailingDataMgr {
 public:
  ScriptedModelMgr model;
  std::map<UINT, std::u16string> strings;
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    return model.GetCurrentOption(feature, option);
  }
  HRESULT GetGlobalAttribute(const std::string& keyword, std::string& value) override {
    return model.GetGlobalAttribute(keyword, value);
  }
  HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                              std::vector<std::string>& values) override {
    return model.GetFeatureAttribute(feature, attribute, values);
  }
  // An id that is not in the map fails and leaves the text alone. Tests erase an id to take away a
  // registry key string.
  bool LoadString(UINT id, std::u16string& text) override {
    auto it = strings.find(id);
    if (it == strings.end()) return false;
    text = it->second;
    return true;
  }
  IDeviceModelMgr* GetDeviceModelMgr() override { return &model; }
};

class FakeUiInfo : public CSystemUIInfo {
 public:
  FakeUiInfo() : CSystemUIInfo(reinterpret_cast<HANDLE>(0x1234)) {}
  std::u16string help = u"C:\\drivers\\KPHELP.CHM";
  // Clearing the member makes the call fail, which is how a test removes the help file.
  bool GetHelpFile(std::u16string& path) const override {
    path = help;
    return !help.empty();
  }
};

// The extra module reference keeps the fake loaded between proxies. Since a module is loaded once
// per process, the proxies and the fixture reach the same fake and its one log.
class FaxLibraryTest : public ::Kppf::testing::FrameworkTest {
 protected:
  // The fake must be installed before it can be loaded, and loaded before Script can look up its
  // export. If the load fails, the assertion skips the test body, but TearDown still runs.
  void SetUp() override {
    g_adc = AdcScript{};
    SetAdcControlMaker(&MakeScriptedAdcControl);
    testing::InstallDriverLibrary(sys_, KP_FAX_FAKE_PATH, u"KPFAX.DLL");
    own_ = LoadLibraryW(u"KPFAX.DLL");
    ASSERT_NE(own_, nullptr);
    Script(1, 1, 1);
    data_.model.globals["*QFaxDLL:"] = "KPFAX.DLL";
    data_.model.globals["*ModelName:"] = "Model 5";
    data_.strings[20835] = u"Software\\Vendor\\Phonebook";
    data_.strings[20846] = u"Software\\Vendor\\Aio";
  }
  // The handle may be null after a failed load or when a test has freed it itself. The callback's
  // data manager points at this fixture's member and would dangle if it were not reset here.
  void TearDown() override {
    if (own_) FreeLibrary(own_);
    SetFaxCallbackDataMgr(nullptr);
    SetAdcControlMaker(nullptr);
  }
  // Sets what SetHelpFax answers, what the dialogs answer (0 is a cancel), and whether the result
  // record carries destinations.
  void Script(BOOL help, BOOL dialog, BOOL destinations) {
    compat::ProcAs<void(BOOL, BOOL, BOOL)>(GetProcAddress(own_, "FaxFakeSet"))(help, dialog, destinations);
  }
  std::string Log() {
    char out[4096] = {};
    compat::ProcAs<void(char*, DWORD)>(GetProcAddress(own_, "FaxFakeLog"))(out, sizeof(out));
    return out;
  }
  // Counts how often the library got a result record back through its own free entry.
  int Frees() { return compat::ProcAs<int()>(GetProcAddress(own_, "FaxFakeFrees"))(); }
  std::u16string CommonDocuments() {
    WCHAR path[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
  }

  HMODULE own_ = nullptr;
  FakeDataMgr data_;
  FakeUiInfo ui_;
};

// Only a plain name loads. A name with a parent step is refused, and so is a full path, even one
// that leads into a driver directory.
TEST_F(FaxLibraryTest, LoadsThePlainNameAndBindsTheEntries) {
  struct Case {
    const char* name;  // null: no keyword
    DWORD loaded;
  } cases[] = {{"KPFAX.DLL", 1}, {nullptr, 0}, {"MISSING.DLL", 0}, {"..\\KPFAX.DLL", 0},
               {"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KPFAX.DLL", 0}};
  for (const auto& c : cases) {
    // The entry goes first so that the null case really runs without a keyword, whatever the
    // fixture or the case before had set.
    data_.model.globals.erase("*QFaxDLL:");
    if (c.name) data_.model.globals["*QFaxDLL:"] = c.name;
    CQFaxHandlerProxy proxy(&ui_, &data_);
    EXPECT_EQ(proxy.Entries().loaded, c.loaded) << (c.name ? c.name : "-");
    EXPECT_EQ(proxy.Entries().StartDocFaxEx != nullptr, c.loaded == 1) << (c.name ? c.name : "-");
    EXPECT_EQ(proxy.Entries().SetupGDPCallbackAio != nullptr, c.loaded == 1);
  }
  // Each proxy holds its own reference and frees it.
  FreeLibrary(own_);
  // Keeps TearDown from releasing the handle a second time. With the fixture's reference gone, the
  // module can only be unloaded if every proxy above gave its own back.
  own_ = nullptr;
  EXPECT_EQ(GetModuleHandleW(u"KPFAX.DLL"), nullptr);
}

// The first row adds up as 32 + 16 (PostScript) + 2 (phonebook expansion) = 50, and with paper 50
// + 4 + 8 (Letter) = 62. With A4 only the 4 is added, so 48 becomes 52. The lower-case row shows
// that the option values are compared with case: none of its bits is set.
TEST_F(FaxLibraryTest, FlagWord) {
  struct Case {
    const char* pdl;
    const char* expansion;
    const char* paper;
    DWORD plain;
    DWORD withPaper;
  } cases[] = {{"PS", "True", "Letter", 50, 62},   {"PCL", "True", "Letter", 34, 46},
               {"PS", "False", "A4", 48, 52},      {nullptr, nullptr, nullptr, 32, 36},
               {"ps", "true", "letter", 32, 36}};
  for (const auto& c : cases) {
    // A null in a case means the option cannot be read, so nothing may remain from the row before.
    data_.model.current.clear();
    data_.model.featureAttributes.clear();
    if (c.pdl) data_.model.current["PDLKind"] = c.pdl;
    if (c.expansion) data_.model.current["PhonebookExpansion"] = c.expansion;
    // The paper is scripted as the default option attribute of PaperSize, not as a current option.
    if (c.paper) data_.model.featureAttributes[{"PaperSize", "DefaultOption"}] = {c.paper};
    CQFaxHandlerProxy proxy(&ui_, &data_);
    EXPECT_EQ(proxy.GetFaxFlags(), c.plain) << (c.pdl ? c.pdl : "-");
    EXPECT_EQ(proxy.GetFaxFlagsWithPaper(), c.withPaper) << (c.pdl ? c.pdl : "-");
  }
}

TEST_F(FaxLibraryTest, WithoutAHelpFileNoDialogReachesTheLibrary) {
  ui_.help.clear();
  CQFaxHandlerProxy proxy(&ui_, &data_);
  std::string text = "kept";
  BOOL cancelled = FALSE;
  FaxResultHolder holder;
  EXPECT_EQ(proxy.SetHelpFax(), FALSE);
  EXPECT_EQ(proxy.StartDocFax(7, text, cancelled), FALSE);
  EXPECT_EQ(proxy.StartDocFaxEx(7, text, holder, cancelled), FALSE);
  EXPECT_EQ(proxy.StartDocFaxAio(7, text, cancelled), FALSE);
  EXPECT_EQ(text, "kept");
  EXPECT_FALSE(cancelled);
  // Without a help file not even SetHelpFax is called. The refused help file below does leave that
  // one call in the log, but no dialog call after it.
  EXPECT_EQ(Log(), "");
  // A library that refuses the help file stops the dialogs as well.
  ui_.help = u"C:\\drivers\\KPHELP.CHM";
  Script(0, 1, 1);
  EXPECT_EQ(proxy.StartDocFax(7, text, cancelled), FALSE);
  EXPECT_EQ(Log(), "SetHelpFax(C:\\drivers\\KPHELP.CHM);");
}

TEST_F(FaxLibraryTest, PhonebookKeyNamesTheSharedFolder) {
  CQFaxHandlerProxy proxy(&ui_, &data_);
  std::u16string key;
  ASSERT_TRUE(proxy.GetPhonebookRegistryKey(key));
  EXPECT_EQ(key, u"Software\\Vendor\\Phonebook");
  std::u16string folder;
  ASSERT_TRUE(CCurrentUserRegAccess(key).GetString(u"", folder));
  EXPECT_EQ(folder, CommonDocuments());
  // CommonDocuments gives an empty text when its lookup fails, and two empty texts would pass the
  // comparison above.
  EXPECT_FALSE(folder.empty());
  EXPECT_TRUE(std::filesystem::is_directory(sys_.Host(folder)));
  // Without the key string there is no key.
  data_.strings.erase(20835);
  // The key still holds the first call's result here, so the next check shows that a failure
  // clears it.
  EXPECT_FALSE(proxy.GetPhonebookRegistryKey(key));
  EXPECT_EQ(key, u"");
}

TEST_F(FaxLibraryTest, AioPhonebookKey) {
  CQFaxHandlerProxy proxy(&ui_, &data_);
  std::u16string key;
  ASSERT_TRUE(proxy.GetAioPhonebookKey(key));
  EXPECT_EQ(key, u"Software\\Vendor\\Aio\\Model 5");
  data_.model.globals.erase("*ModelName:");
  EXPECT_FALSE(proxy.GetAioPhonebookKey(key));
  EXPECT_EQ(key, u"");
  // The model name is put back so that the missing string is the only cause of the next failure.
  data_.model.globals["*ModelName:"] = "Model 5";
  data_.strings.erase(20846);
  EXPECT_FALSE(proxy.GetAioPhonebookKey(key));
}

// StartDocFax goes ahead without a phonebook key: the second log shows nothing between its commas.
// The flag word 48 is 32 + 16, as PDLKind is PS and no expansion option is set.
TEST_F(FaxLibraryTest, StartDocFaxRunsWithTheKeyEvenWhenEmpty) {
  data_.model.current["PDLKind"] = "PS";
  CQFaxHandlerProxy proxy(&ui_, &data_);
  std::string text;
  BOOL cancelled = FALSE;
  EXPECT_EQ(proxy.StartDocFax(7, text, cancelled), 1);
  EXPECT_EQ(text, "fax text");
  EXPECT_EQ(Log(), "SetHelpFax(C:\\drivers\\KPHELP.CHM);StartDocFax(0,7,Software\\Vendor\\Phonebook,48);");
  Script(1, 1, 1);
  data_.strings.erase(20835);
  EXPECT_EQ(proxy.StartDocFax(8, text, cancelled), 1);
  EXPECT_EQ(Log(), "SetHelpFax(C:\\drivers\\KPHELP.CHM);StartDocFax(0,8,,48);");
  // Cancelled by the user.
  Script(1, 0, 1);
  // A cancel sets the flag but must not overwrite the caller's text.
  text = "kept";
  EXPECT_EQ(proxy.StartDocFax(8, text, cancelled), 0);
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(text, "kept");
}

TEST_F(FaxLibraryTest, StartDocFaxExNeedsTheKeyAndFlattensTheResult) {
  CQFaxHandlerProxy proxy(&ui_, &data_);
  std::string text;
  BOOL cancelled = FALSE;
  FaxResultHolder holder;
  // The help call comes before the key check, so the log holds SetHelpFax alone and the holder
  // stays empty.
  data_.strings.erase(20835);
  EXPECT_EQ(proxy.StartDocFaxEx(7, text, holder, cancelled), FALSE);
  EXPECT_EQ(Log(), "SetHelpFax(C:\\drivers\\KPHELP.CHM);");
  EXPECT_EQ(holder.record, nullptr);

  data_.strings[20835] = u"Software\\Vendor\\Phonebook";
  Script(1, 1, 1);
  ASSERT_EQ(proxy.StartDocFaxEx(7, text, holder, cancelled), 1);
  EXPECT_EQ(text, "fax ex text");
  // The flag word is the one with paper: 32 + 4 = 36, as neither PS, expansion nor Letter is
  // scripted.
  EXPECT_EQ(Log(), "SetHelpFax(C:\\drivers\\KPHELP.CHM);StartDocFaxEx(0,7,Software\\Vendor\\Phonebook,36,printer);");
  // The library's record goes back to it exactly once, so the flattened copy must not point into
  // the library's memory.
  EXPECT_EQ(Frees(), 1);
  ASSERT_NE(holder.record, nullptr);
  EXPECT_NE(holder.mark, 0u);
  const FaxResultRecord* r = holder.record;
  EXPECT_EQ(r->value, 0x11223344u);
  EXPECT_EQ(r->byte4, 4);
  EXPECT_EQ(r->byte5, 5);
  EXPECT_EQ(r->byte6, 6);
  EXPECT_EQ(r->unused7, 0);
  // Every pointer points into the block, just behind the record.
  const BYTE* begin = reinterpret_cast<const BYTE*>(r);
  // Two destinations of 4 and 5 characters, each with its NUL, and the closing empty string: 5 + 6
  // + 1 = 12 units, or 24 bytes.
  const size_t listBytes = 12 * sizeof(WCHAR);
  EXPECT_EQ(reinterpret_cast<const BYTE*>(r->destinations), begin + sizeof(FaxResultRecord));
  EXPECT_EQ(reinterpret_cast<const BYTE*>(r->texts[0]), begin + sizeof(FaxResultRecord) + listBytes);
  // The 12 bytes are the text "first" with its NUL. The null texts between take no room in the
  // block.
  EXPECT_EQ(reinterpret_cast<const BYTE*>(r->texts[6]), begin + sizeof(FaxResultRecord) + listBytes + 12);
  EXPECT_EQ(std::u16string(r->texts[0]), u"first");
  EXPECT_EQ(std::u16string(r->texts[6]), u"last");
  for (int i = 1; i < 6; ++i) EXPECT_EQ(r->texts[i], nullptr) << i;
  // The holder knows the block's size: the record and its texts, "last" and
  // its NUL at the very end.
  EXPECT_EQ(holder.size, sizeof(FaxResultRecord) + listBytes + 12 + 10);
  std::vector<std::u16string> list;
  EXPECT_TRUE(GetFaxDestinationList(holder, list));
  EXPECT_EQ(list, (std::vector<std::u16string>{u"0123", u"+81 3"}));

  // A second result replaces the first; one without destinations gives none.
  Script(1, 1, 0);
  // The holder still owns the first block, which the call has to free before storing the new one.
  ASSERT_EQ(proxy.StartDocFaxEx(7, text, holder, cancelled), 1);
  // The old entry shows that the list is emptied even when the call answers false.
  list = {u"stale"};
  EXPECT_FALSE(GetFaxDestinationList(holder, list));
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(holder.record->destinations, nullptr);
  EXPECT_EQ(std::u16string(holder.record->texts[0]), u"first");
  // With no destination list the texts start right behind the record: 72 + 12 + 10 = 94 bytes.
  EXPECT_EQ(holder.size, sizeof(FaxResultRecord) + 12 + 10);
  FreeFaxResult(holder);
  EXPECT_EQ(holder.record, nullptr);
  EXPECT_EQ(holder.mark, 0u);
  EXPECT_EQ(holder.size, 0u);
  EXPECT_FALSE(GetFaxDestinationList(holder, list));
}

TEST_F(FaxLibraryTest, StartDocFaxAioNeedsItsKey) {
  CQFaxHandlerProxy proxy(&ui_, &data_);
  std::string text;
  BOOL cancelled = FALSE;
  EXPECT_EQ(proxy.StartDocFaxAio(3, text, cancelled), 1);
  EXPECT_EQ(text, "aio text");
  EXPECT_EQ(Log(), "SetHelpFax(C:\\drivers\\KPHELP.CHM);StartDocFaxAio(0,3,Software\\Vendor\\Aio\\Model 5);");
  Script(1, 1, 1);
  // Without the model name no AIO key can be built. Unlike StartDocFax, this dialog then stops
  // after the help call.
  data_.model.globals.erase("*ModelName:");
  EXPECT_EQ(proxy.StartDocFaxAio(3, text, cancelled), FALSE);
  EXPECT_EQ(Log(), "SetHelpFax(C:\\drivers\\KPHELP.CHM);");
}

TEST_F(FaxLibraryTest, ALibraryWithoutItsEntriesShowsNothing) {
  testing::InstallEmptyDriverLibrary(sys_, u"EMPTYFAX.DLL");
  data_.model.globals["*QFaxDLL:"] = "EMPTYFAX.DLL";
  CQFaxHandlerProxy proxy(&ui_, &data_);
  // The loaded flag only tells that the module was loaded. Its entries may still be null, so each
  // has to be checked before it is called.
  EXPECT_EQ(proxy.Entries().loaded, 1u);
  std::string text = "kept";
  BOOL cancelled = FALSE;
  FaxResultHolder holder;
  EXPECT_EQ(proxy.StartDocFax(1, text, cancelled), FALSE);
  EXPECT_EQ(proxy.StartDocFaxEx(1, text, holder, cancelled), FALSE);
  EXPECT_EQ(proxy.StartDocFaxAio(1, text, cancelled), FALSE);
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(text, "kept");
}

// The fake runs the callback inside SetupGDPCallbackAio and hands its answer back, so both the
// answer and the log can be checked at once. A local connection wins over a scripted address. The
// failed query logs flag 9 because the callback leaves the word untouched. The long address keeps
// 15 characters, which with the NUL fill the 16 units.
TEST_F(FaxLibraryTest, AddressCallback) {
  CQFaxHandlerProxy proxy(&ui_, &data_);
  SetFaxCallbackDataMgr(proxy.DataMgr());
  struct Case {
    bool local;
    int result;
    std::string address;
    BOOL answer;
    WORD flag;
    std::u16string text;
  } cases[] = {{true, 0, "10.0.0.5", 1, 0, u""},
               {false, 0, "10.0.0.5", 1, 1, u"10.0.0.5"},
               {false, 1, "10.0.0.5", 0, 9, u""},
               {false, 0, "2001:db8:0:0:0:0:0:1", 1, 1, u"2001:db8:0:0:0:"}};  // cut to the library's 16 units
  for (const auto& c : cases) {
    // Drops the modes and managers recorded by the case before, which would spoil the checks
    // below.
    g_adc = AdcScript{};
    g_adc.local = c.local;
    g_adc.result = c.result;
    g_adc.address = c.address;
    Script(1, 1, 1);
    EXPECT_EQ(proxy.Entries().SetupGDPCallbackAio(&FaxAddressCallback), c.answer) << c.address;
    EXPECT_EQ(Log(), "SetupGDPCallbackAio(" + std::to_string(c.answer) + "," + std::to_string(c.flag) + "," +
                         std::string(c.text.begin(), c.text.end()) + ");");
    // A local connection is settled without a run, otherwise there is exactly one, in mode 2.
    EXPECT_EQ(g_adc.modes, c.local ? std::vector<int>{} : std::vector<int>{2});
    for (IDataMgr* m : g_adc.managers) EXPECT_EQ(m, &data_);
  }
  WORD flag = 0;
  EXPECT_EQ(FaxAddressCallback(&flag, nullptr, 16), FALSE);
}

TEST_F(FaxLibraryTest, AddressCallbackWithoutAControlMakerAnswersNothing) {
  CQFaxHandlerProxy proxy(&ui_, &data_);
  SetFaxCallbackDataMgr(proxy.DataMgr());
  // Undoes the maker set in SetUp. The data manager is set, so the absent control is what makes
  // the callback fail.
  SetAdcControlMaker(nullptr);
  g_adc.address = "10.0.0.5";
  Script(1, 1, 1);
  EXPECT_EQ(proxy.Entries().SetupGDPCallbackAio(&FaxAddressCallback), FALSE);
  EXPECT_EQ(Log(), "SetupGDPCallbackAio(0,9,);");
  EXPECT_TRUE(g_adc.modes.empty());
}

// A library that keeps the callback and calls it after the sheet went finds
// no data manager: it is told nothing and no run is made.
TEST_F(FaxLibraryTest, AddressCallbackWithoutADataManagerAnswersNothing) {
  CQFaxHandlerProxy proxy(&ui_, &data_);
  SetFaxCallbackDataMgr(nullptr);
  // A local connection would give success with flag 0 if a control were reached, so the FALSE
  // below can only come from the missing data manager.
  g_adc.local = true;
  WCHAR text[16] = {};
  // The callback writes only 0 or 1, so a 9 that survives proves the word was not touched.
  WORD flag = 9;
  EXPECT_EQ(FaxAddressCallback(&flag, text, 16), FALSE);
  EXPECT_EQ(flag, 9);
  EXPECT_TRUE(g_adc.modes.empty());
}

}  // namespace
}  // namespace Kppf
