// The status and web links: the address rules without a window, the
// status button over a scripted device query, and the bidi-link picture
// and corporate picture on headless windows with the virtual clock.
#include "ui/tabs/status_links.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compat/testing/clock.h"
#include "compat/testing/gdi.h"
#include "compat/testing/process.h"
#include "compat/testing/resource.h"
#include "compat/testing/ui_script.h"
#include "framework/model/per_printer_key.h"
#include "ui/dialogs/msg_info.h"
#include "ui/entry/adc_information_control.h"
#include "ui/entry/bidi_exe.h"
#include "ui/entry/prop_sheet.h"
#include "ui/testing/fake_scripted_data_mgr.h"
#include "ui/testing/sample_model_fixture.h"

namespace sheetui {
namespace {

// Covers both sides of the rule in one table. The accepted rows are an IPv4 address, names with
// '-', '_' and capitals, a bracketed IPv6 address and a name with a non-ASCII letter.
TEST(DeviceWebAddressTest, OnlyHostNamesAndAddressesMakeAnAddress) {
  struct Case {
    std::string answer;
    const char16_t* url;  // null: refused
  };
  // Some literals need care. The "\xc3\xbc" is split from "cker" because 'c' is a hexadecimal
  // digit and would lengthen the escape. The string with a zero byte gives its length of 5, or it
  // would end at "ho". The row of 254 letters is one byte over the limit.
  const std::vector<Case> cases = {
      {"192.0.2.7", u"http://192.0.2.7/"},
      {"printer-3.example.com", u"http://printer-3.example.com/"},
      {"PRN_OFFICE", u"http://PRN_OFFICE/"},
      {"[2001:db8::7]", u"http://[2001:db8::7]/"},
      {"dr\xc3\xbc" "cker.example", u"http://dr\u00fccker.example/"},
      {"", nullptr},
      {"evil.example/x y", nullptr},
      {"evil.example/x", nullptr},
      {"host name", nullptr},
      {"file://server/share", nullptr},
      {"javascript:alert(1)", nullptr},
      {"host:8080", nullptr},
      {"a\\b", nullptr},
      {"a\"b", nullptr},
      {"user@host", nullptr},
      {".hidden", nullptr},
      {"-x", nullptr},
      {"host\n", nullptr},
      {std::string("ho\0st", 5), nullptr},
      {"\xff\xfe", nullptr},
      {"[::1", nullptr},
      {"[zz::1]", nullptr},
      {std::string(254, 'a'), nullptr},
  };
  for (const Case& c : cases) {
    // Starts with a known text, so that a refusal which still wrote to the output would show.
    std::u16string url = u"untouched";
    const bool made = MakeDeviceWebAddress(c.answer, url);
    if (c.url) {
      EXPECT_TRUE(made) << c.answer;
      EXPECT_EQ(url, c.url) << c.answer;
    } else {
      EXPECT_FALSE(made) << c.answer;
      EXPECT_EQ(url, u"untouched") << c.answer;
    }
  }
}

TEST(DeviceWebAddressTest, OnlyWebSchemesAreOpened) {
  for (const char16_t* url : {u"http://www.example.com/", u"HTTPS://example.com/support?x=1"}) {
    EXPECT_TRUE(IsWebAddress(url)) << std::u16string(url).size();
  }
  for (const char16_t* url : {u"file://server/share/x.exe", u"\\\\server\\share\\x.exe", u"C:\\x.exe", u"http://",
                              u"https:/", u"http://a b/", u"http://a\"b/", u"mailto:x@example.com", u"",
                              u"ftp://example.com/", u"http://x\n/"}) {
    EXPECT_FALSE(IsWebAddress(url)) << std::u16string(url).size();
  }
}

// A device query whose answers the test scripts.
class ScriptedQuery : public CADCInfomationControl {
 public:
  ScriptedQuery(Kppf::IDataMgr* dataMgr, std::vector<std::string>* log) : CADCInfomationControl(nullptr, dataMgr),
                                                                         log_(log) {}
  // Logged to show that the button lets go of its query within the click. The log is only pointed
  // to, so it has to outlive the query.
  ~ScriptedQuery() override { log_->push_back("destroyed"); }
  int Execute(int mode, std::string& text) override {
    log_->push_back("execute " + std::to_string(mode));
    // The address is handed out even when the result is a failure, so a button that ignored the
    // result would open it.
    text = address;
    return result;
  }
  bool IsLocalConnection() override { return local; }
  bool LaunchLocalStatusMonitor() override {
    log_->push_back("local monitor");
    return true;
  }
  bool local = false;
  int result = 0;
  std::string address;

 private:
  std::vector<std::string>* log_;
};

// Replaces both steps of the tool by log entries, so no program is started and their order can be
// compared.
class RecordedTool : public CBidiExe {
 public:
  explicit RecordedTool(std::vector<std::string>* log) : log_(log) {}
  bool Initialize(Kppf::IDataMgr*) override {
    log_->push_back("tool initialize");
    return true;
  }
  bool Launch(bool update) override {
    log_->push_back(update ? "tool launch -u" : "tool launch");
    return true;
  }

 private:
  std::vector<std::string>* log_;
};

// The button with both of its makers replaced. A test fills in the public fields before the click,
// and each new query gets a copy of them.
class TestStatusButton : public CButton_PrinterStatus {
 public:
  TestStatusButton(Kppf::IDataMgr* dataMgr, std::string feature)
      : CButton_PrinterStatus(nullptr, dataMgr, nullptr, "BTN_T003_InvokeEWS", "TAB_T003_PaperOutput"),
        feature_(std::move(feature)) {}
  // Given directly, so the branch in OnCommand can be chosen without binding the control to a
  // layout.
  std::string GetFeatureName() override { return feature_; }
  std::unique_ptr<CADCInfomationControl> MakeDeviceQuery() override {
    auto query = std::make_unique<ScriptedQuery>(m_dataMgr, &log);
    query->local = local;
    query->result = result;
    query->address = address;
    return query;
  }
  std::unique_ptr<CBidiExe> MakeStatusTool() override { return std::make_unique<RecordedTool>(&log); }

  // Shared by queries and tools. It belongs to the button, so it is still there when a query logs
  // its own end.
  std::vector<std::string> log;
  bool local = false;
  int result = 0;
  std::string address;

 private:
  std::string feature_;
};

class StatusButtonTest : public ::testing::Test {
 protected:
  std::vector<compat::ShellExecution> Opened() { return sys_->processes().ShellExecutions(); }
  compat::testing::TestSystem sys_;
  testing::ScriptedDataMgr data_;
};

TEST_F(StatusButtonTest, InvokeBidiLaunchesTheToolWithUpdate) {
  TestStatusButton button(&data_, kInvokeBidiFeature);
  CMsgInfo message(WM_COMMAND, 0, 0, nullptr);
  EXPECT_EQ(button.OnCommand(message), 1);
  EXPECT_EQ(button.log, (std::vector<std::string>{"tool initialize", "tool launch -u"}));
  // The tool has its own launcher; nothing may go through ShellExecuteW on this path.
  EXPECT_TRUE(Opened().empty());
}

TEST_F(StatusButtonTest, ALocalConnectionStartsTheLocalMonitor) {
  TestStatusButton button(&data_, "InvokeEWS");
  button.local = true;
  // A usable address is set on purpose: a local connection must neither ask for it nor open it.
  button.address = "192.0.2.7";
  CMsgInfo message(WM_COMMAND, 0, 0, nullptr);
  button.OnCommand(message);
  EXPECT_EQ(button.log, (std::vector<std::string>{"local monitor", "destroyed"}));
  EXPECT_TRUE(Opened().empty());
}

TEST_F(StatusButtonTest, ANetworkConnectionOpensTheDevicesPage) {
  TestStatusButton button(&data_, "InvokeEWS");
  button.address = "printer.example";
  CMsgInfo message(WM_COMMAND, 0, 0, nullptr);
  button.OnCommand(message);
  // The 2 is the mode value of the address request.
  EXPECT_EQ(button.log, (std::vector<std::string>{"execute 2", "destroyed"}));
  const std::vector<compat::ShellExecution> opened = Opened();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].verb, u"open");
  EXPECT_EQ(opened[0].file, u"http://printer.example/");
  // The null parameters and directory are recorded as empty strings.
  EXPECT_EQ(opened[0].parameters, u"");
  EXPECT_EQ(opened[0].directory, u"");
  EXPECT_EQ(opened[0].showCommand, SW_SHOW);
}

TEST_F(StatusButtonTest, AFailedQueryOrAnUnsafeAddressOpensNothing) {
  struct Case {
    int result;
    const char* address;
  };
  // The first two cases fail in the query although the address is good. The other two succeed, but
  // the address is one that MakeDeviceWebAddress refuses.
  for (const Case& c : {Case{1, "printer.example"}, Case{8, "printer.example"}, Case{0, "evil.example/x y"},
                        Case{0, ""}}) {
    TestStatusButton button(&data_, "InvokeEWS");
    button.result = c.result;
    button.address = c.address;
    CMsgInfo message(WM_COMMAND, 0, 0, nullptr);
    button.OnCommand(message);
    // The query runs and ends the same way in all four cases, so only the opening is left out.
    EXPECT_EQ(button.log, (std::vector<std::string>{"execute 2", "destroyed"})) << c.address;
  }
  EXPECT_TRUE(Opened().empty());
}

TEST_F(StatusButtonTest, WebSiteButtonOpensOnlyAWebAddress) {
  CButton_ExecuteWebSite button(nullptr, &data_, nullptr, "BTN_D029_ExecuteWebSite", "DLG_D029_About");
  CMsgInfo message(WM_COMMAND, 0, 0, nullptr);
  // Without string 8311 nothing opens; the answer is 1 all the same.
  EXPECT_EQ(button.OnCommand(message), 1);
  // The string is read anew at each click, so the same button can be tried with another address.
  data_.strings[kWebSiteString] = u"file://server/share/x.exe";
  EXPECT_EQ(button.OnCommand(message), 1);
  EXPECT_TRUE(Opened().empty());
  data_.strings[kWebSiteString] = u"https://www.example.com/printers";
  EXPECT_EQ(button.OnCommand(message), 1);
  const std::vector<compat::ShellExecution> opened = Opened();
  // One entry after three clicks: the missing string and the file address left none.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].file, u"https://www.example.com/printers");
  EXPECT_EQ(opened[0].verb, u"open");
  EXPECT_EQ(opened[0].showCommand, SW_SHOW);
}

// The pictures on a headless page window, over the sample printer's
// per-printer key and the virtual clock.
class LinkPictureTest : public testing::SampleModelTest {
 protected:
  void SetUp() override {
    Load();
    // With the virtual clock a timer becomes due only when Pass() moves the time, so no test has
    // to wait.
    sys_->clock().SetVirtual();
    page_ = CreateWindowExW(0, u"STATIC", u"", WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(page_, nullptr);
    // For a child window the menu argument carries the control id, here kItem. The size of 30 x 40
    // is the layout size that the corporate picture later keeps or changes.
    picture_ = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE | SS_BITMAP, 10, 20, 30, 40, page_,
                               reinterpret_cast<HMENU>(kItem), nullptr, nullptr);
    ASSERT_NE(picture_, nullptr);
    data_.printer = printer_;
    // Both names lead to the same window, so a test can have only one of the two pictures at work
    // at a time.
    data_.resources["BMP_T003_BidiLink"] = kItem;
    data_.resources["BMP_T003_Corporation"] = kItem;
    data_.itemFeatures["BMP_T003_BidiLink"] = "BidiLink";
    data_.itemFeatures["BMP_T003_Corporation"] = "Corporation";
  }
  void TearDown() override {
    // Destroying the page destroys the picture window with it, as its child.
    if (page_) DestroyWindow(page_);
    SampleModelTest::TearDown();
  }
  // Refresh messages posted to the page, taken off its queue.
  std::vector<WPARAM> PostedRefreshes() {
    // The filter takes only refresh messages and removes them, so each call reports what came
    // since the last one. The wParam is the id of the control to refresh.
    std::vector<WPARAM> ids;
    MSG msg;
    while (PeekMessageW(&msg, page_, kMsgRefresh, kMsgRefresh, PM_REMOVE)) ids.push_back(msg.wParam);
    return ids;
  }
  // Time passes; the timers' messages reach the picture.
  void Pass(uint64_t ms) {
    // Moving the clock only makes timers due. Their messages must still be taken from the queue
    // and dispatched before the picture's WindowProc sees them.
    sys_->clock().Advance(ms);
    MSG msg;
    while (PeekMessageW(&msg, picture_, WM_TIMER, WM_TIMER, PM_REMOVE)) DispatchMessageW(&msg);
  }

  static constexpr int kItem = 3650;
  // Resource modules are loaded by name from the driver directory.
  class Data : public testing::ScriptedDataMgr {
   public:
    // Takes the list as one file name, which is enough here, and loads it as data, so no code of
    // the module runs. A module that loads is remembered for the destructor.
    HMODULE LoadResourceModule(const std::u16string& list, UINT, LPCWSTR, DWORD) override {
      HMODULE module = LoadLibraryExW(list.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
      if (module) loaded.push_back(module);
      return module;
    }
    ~Data() override {
      for (HMODULE module : loaded) FreeLibrary(module);
    }
    std::vector<HMODULE> loaded;
  };
  HWND page_ = nullptr;
  HWND picture_ = nullptr;
  // A member of the fixture, so it outlives the pictures made inside the test bodies, which keep a
  // pointer to it.
  Data data_;
};

TEST_F(LinkPictureTest, TheRegistryValueSetsTheLinkStateOnlyAsDwordOne) {
  struct Case {
    const char* name;
    // Kind 4 stands for eight bytes.
    int kind;  // 0 missing, 1 DWORD, 2 text, 3 two bytes
    // Used by kind 1 only. The other kinds write a fixed content that begins with 1, so a reader
    // that did not look at type and size could take it for a link.
    DWORD value;
    int32_t state;
  };
  const std::vector<Case> cases = {
      {"DWORD 1", 1, 1, 1}, {"DWORD 2", 1, 2, 2}, {"text 1", 2, 1, 0}, {"two bytes", 3, 1, 0}, {"missing", 0, 0, 0},
      {"eight bytes", 4, 1, 0}};
  for (const Case& c : cases) {
    // Each case starts from a key without the value.
    std::u16string path;
    ASSERT_TRUE(Kppf::GetPerPrinterKeyPath(printer_, path));
    HKEY key = nullptr;
    // When the key cannot be opened there is no value to remove, and the case goes on.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, (path + u"\\" + kPrinterBidiKey).c_str(), 0, KEY_ALL_ACCESS, &key) ==
        ERROR_SUCCESS) {
      RegDeleteValueW(key, kBidiLinkValue);
      RegCloseKey(key);
    }
    if (c.kind == 1) ASSERT_TRUE(Kppf::SetPerPrinterDword(printer_, kPrinterBidiKey, kBidiLinkValue, c.value));
    if (c.kind == 2) ASSERT_TRUE(Kppf::SetPerPrinterString(printer_, kPrinterBidiKey, kBidiLinkValue, u"1"));
    if (c.kind == 3) {
      // Read as a little-endian number these two bytes would be 1, but the size is not that of a
      // DWORD.
      std::vector<BYTE> bytes = {1, 0};
      ASSERT_TRUE(Kppf::SetPerPrinterBinary(printer_, kPrinterBidiKey, kBidiLinkValue, bytes));
    }
    if (c.kind == 4) {
      // The first four bytes alone would make a DWORD of 1.
      std::vector<BYTE> bytes = {1, 0, 0, 0, 0, 0, 0, 0};
      ASSERT_TRUE(Kppf::SetPerPrinterBinary(printer_, kPrinterBidiKey, kBidiLinkValue, bytes));
    }
    // The value itself comes back, not a yes or no: DWORD 2 gives 2, and it is Refresh that
    // accepts only 1.
    EXPECT_EQ(ReadBidiLinkState(printer_), c.state) << c.name;
  }
}

TEST_F(LinkPictureTest, WithoutBidiNoTimerStartsAndThePictureStaysHidden) {
  data_.current[kBidiCommunicationFeature] = "Off";
  // The registry says the link is up, so only the option "Off" can be what keeps the picture
  // hidden.
  ASSERT_TRUE(Kppf::SetPerPrinterDword(printer_, kPrinterBidiKey, kBidiLinkValue, 1));
  {
    CActionBitmap_BidiLink link(nullptr, &data_, page_, "BMP_T003_BidiLink");
    link.Initialize(nullptr);
    EXPECT_FALSE(link.HasStatusReader());
    link.Refresh(nullptr);
    EXPECT_FALSE(IsWindowVisible(picture_));
    // Three periods, 15000 ms, in which a running timer would have posted refreshes.
    Pass(kBidiLinkPeriod * 3);
    EXPECT_TRUE(PostedRefreshes().empty());
    EXPECT_FALSE(KillTimer(picture_, kBidiLinkTimer));  // none was set
  }
}

TEST_F(LinkPictureTest, TheTimerFollowsTheRegistryValue) {
  data_.current[kBidiCommunicationFeature] = "On";
  ASSERT_TRUE(Kppf::SetPerPrinterDword(printer_, kPrinterBidiKey, kBidiLinkValue, 1));
  {
    CActionBitmap_BidiLink link(nullptr, &data_, page_, "BMP_T003_BidiLink");
    link.Initialize(nullptr);
    ASSERT_TRUE(link.HasStatusReader());
    // The window was created visible, so it is this call that hides it, with the link state still
    // 0.
    link.InitDisplay(nullptr);
    // Hidden until the first tick read 1.
    EXPECT_FALSE(IsWindowVisible(picture_));
    // One millisecond short of the period, 4999 ms, must bring nothing. The next millisecond
    // completes the 5000 and brings exactly one refresh.
    Pass(kBidiLinkPeriod - 1);
    EXPECT_TRUE(PostedRefreshes().empty());
    Pass(1);
    EXPECT_EQ(PostedRefreshes(), (std::vector<WPARAM>{kItem}));
    EXPECT_EQ(link.GetLinkState(), 1);
    // The page is a plain static window that does not act on the posted message, so the test makes
    // the call the page would make.
    link.Refresh(nullptr);
    EXPECT_TRUE(IsWindowVisible(picture_));
    EXPECT_TRUE(IsWindowEnabled(picture_));

    // Any value but 1 counts as no link, so changing 1 to 2 must hide and disable the picture at
    // the next tick.
    ASSERT_TRUE(Kppf::SetPerPrinterDword(printer_, kPrinterBidiKey, kBidiLinkValue, 2));
    Pass(kBidiLinkPeriod);
    EXPECT_EQ(PostedRefreshes(), (std::vector<WPARAM>{kItem}));
    link.Refresh(nullptr);
    EXPECT_FALSE(IsWindowVisible(picture_));
    EXPECT_FALSE(IsWindowEnabled(picture_));
    // A second initialisation starts no second reader.
    link.Initialize(nullptr);
  }
  // The destructor killed the timer.
  EXPECT_FALSE(KillTimer(picture_, kBidiLinkTimer));
}

TEST_F(LinkPictureTest, AClickStartsTheStatusToolWithUpdate) {
  // Replaces only the maker of the tool, so the click handling under test is the real one.
  class Recorded : public CActionBitmap_BidiLink {
   public:
    using CActionBitmap_BidiLink::CActionBitmap_BidiLink;
    std::unique_ptr<CBidiExe> MakeStatusTool() override { return std::make_unique<RecordedTool>(&log); }
    std::vector<std::string> log;
  };
  // Initialize is not called: a click needs neither the reader nor the timer.
  Recorded link(nullptr, &data_, page_, "BMP_T003_BidiLink");
  CMsgInfo click(WM_LBUTTONDOWN, 0, 0, page_);
  EXPECT_EQ(link.OnClick(click), 1);
  EXPECT_EQ(link.log, (std::vector<std::string>{"tool initialize", "tool launch -u"}));
}

TEST_F(LinkPictureTest, TheCorporatePictureTakesItsBitmapsSize) {
  // A 12 x 7 bitmap in a module of the driver directory.
  std::string module = "KPRESOURCE 1\nRESOURCE BITMAP 3651 HEX\n";
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = 12;
  header.biHeight = 7;
  header.biPlanes = 1;
  header.biBitCount = 24;
  // The resource begins with the 40 bytes of the header itself, copied as they lie in memory, and
  // the pixels follow.
  std::vector<BYTE> bytes(reinterpret_cast<BYTE*>(&header), reinterpret_cast<BYTE*>(&header) + sizeof header);
  // A row has 12 pixels of 3 bytes, 36 bytes, already a multiple of four and so without padding.
  // Seven rows add 252 bytes, which makes 292 in all.
  bytes.resize(bytes.size() + 7 * 36, 0x80);
  static const char kHex[] = "0123456789abcdef";
  // Each byte becomes two digits, the high half first: 0x80 is written as "80".
  for (BYTE b : bytes) {
    module += kHex[b >> 4];
    module += kHex[b & 15];
  }
  module += "\nEND\n";
  compat::testing::WriteHostFile(sys_.Host(dir_ + u"KPLOGO.DLL"), module);
  // The position is kept for the end of the test, where the size may have changed but not the
  // corner.
  RECT before{};
  GetWindowRect(picture_, &before);
  {
    // In a block of its own, so this picture is gone before the second one takes over the same
    // window.
    CActionBitmap_Corporation plain(nullptr, &data_, page_, "BMP_T003_Corporation");
    plain.Initialize(nullptr);
    plain.InitDisplay(nullptr);
    RECT after{};
    GetWindowRect(picture_, &after);
    EXPECT_EQ(after.right - after.left, 30);  // no *Bitmap:: the layout size
    EXPECT_EQ(after.bottom - after.top, 40);
  }
  // The feature name is the one SetUp bound to the control. The two values are the module written
  // above and the decimal id of the bitmap inside it.
  data_.featureAttributes[{"Corporation", "*Bitmap:"}] = {"KPLOGO.DLL", "3651"};
  CActionBitmap_Corporation picture(nullptr, &data_, page_, "BMP_T003_Corporation");
  picture.Initialize(nullptr);
  picture.InitDisplay(nullptr);
  RECT after{};
  GetWindowRect(picture_, &after);
  EXPECT_EQ(after.right - after.left, 12);
  EXPECT_EQ(after.bottom - after.top, 7);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  // A click opens the web address.
  data_.strings[kWebSiteString] = u"http://www.example.com/";
  CMsgInfo click(WM_LBUTTONDOWN, 0, 0, page_);
  EXPECT_EQ(picture.OnClick(click), 1);
  // Counts the whole test, so it also shows that setting up the two pictures opened nothing.
  ASSERT_EQ(sys_->processes().ShellExecutions().size(), 1u);
  EXPECT_EQ(sys_->processes().ShellExecutions()[0].file, u"http://www.example.com/");
}

}  // namespace
}  // namespace sheetui
