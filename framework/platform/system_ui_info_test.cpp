/*
 * Verifies what the user interface record derives from a printer, a mode, sheet flags and a window
 * title. The help file test builds its own test system for each row, while the others share a
 * fixture with one printer and a set of real windows. The fixture's windows imitate an
 * application, a property sheet and a page inside it, because the classification starts from the
 * page's window. Flags are set in the shared parameters before a record is built from them.
 */
#include "framework/platform/system_ui_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"
#include "compat/version.h"
#include "compat/window.h"
#include "framework/platform/host_detection.h"
#include "framework/testing/framework_fixture.h"

namespace Kppf {
namespace {

// The directory expected in front of the help file's name; the rows list bare file names.
constexpr char16_t kDir[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";

TEST(SystemUiInfo, HelpFileIsTheDriversChmFile) {
  struct Case {
    std::vector<std::u16string> files;
    std::u16string help;
  } cases[] = {{{u"model.dxd", u"Guide.CHM", u"other.chm"}, std::u16string(kDir) + u"Guide.CHM"},
               {{u"model.dxd", u"guide.chm.txt"}, u""},
               {{}, u""}};
  // Each row gets a fresh test system, so the driver and printer names can repeat. The rows cover
  // the first of two help files, a ".chm" that is not the last extension, and a driver without
  // files.
  for (const auto& c : cases) {
    compat::testing::TestSystem sys;
    compat::SpoolerDriver d;
    d.name = u"Driver";
    d.dependentFiles = c.files;
    ASSERT_TRUE(sys->spooler().AddDriver(d));
    compat::SpoolerPrinter p;
    p.name = u"P";
    p.driverName = u"Driver";
    ASSERT_TRUE(sys->spooler().AddPrinter(p));
    HANDLE printer = nullptr;
    std::u16string name = u"P";
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    CSystemUIInfo info(printer);
    EXPECT_EQ(info.GetPrinter(), printer);
    // Starts with old text to show that a failed lookup clears the result rather than leaving it.
    std::u16string help = u"stale";
    EXPECT_EQ(info.GetHelpFile(help), !c.help.empty());
    EXPECT_EQ(help, c.help);
    ClosePrinter(printer);
  }
}

LRESULT Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

class UIContextTest : public ::Kppf::testing::FrameworkTest {
 protected:
  void SetUp() override {
    // The static runs the registration once per process, and later tests reuse its result; a
    // second registration under the same class name would fail.
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = &Proc;
      wc.lpszClassName = u"KpUiContextWindow";
      return RegisterClassW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    // Only the version numbers are changed in a copy of the current settings, so the other
    // settings keep their values.
    compat::OsVersionSettings v = sys_->osVersion();
    v.major = 10;
    v.minor = 0;
    sys_->setOsVersion(v);
    // Results kept from an earlier test must not answer for this one, so the caches are cleared
    // before any window is classified.
    ResetHostDetectionCaches();
    printer_ = sys_.OpenNewLocalPrinter(u"Office", u"KP Driver");
    ASSERT_NE(printer_, nullptr);
    params_.cbSize = sizeof params_;
    params_.hPrinter = printer_;
    // The parameters only point at the name, so it lives in a fixture member that lasts as long as
    // they do.
    params_.pPrinterName = name_.data();
  }
  void TearDown() override {
    // Newest first, so a page goes before its sheet and the sheet before the application.
    // Destroying a parent first would take its children along and leave their handles in the list
    // invalid.
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) DestroyWindow(*it);
    if (printer_) ClosePrinter(printer_);
  }

  HWND Make(std::u16string_view title, HWND parent, DWORD style) {
    // A string view need not end in a NUL, which CreateWindowExW requires, so the title is copied.
    const std::u16string t(title);
    HWND w = CreateWindowExW(0, u"KpUiContextWindow", t.c_str(), style, 0, 0, 0, 0, parent, nullptr, nullptr,
                             nullptr);
    EXPECT_NE(w, nullptr);
    windows_.push_back(w);
    return w;
  }
  // The plug-in's page inside a sheet titled `title` of an application.
  HWND Page(std::u16string_view title) {
    // For a popup the parent argument names the owner, so the application window owns the sheet,
    // and the page is a true child of that sheet.
    HWND sheet = Make(title, Make(u"Application", nullptr, WS_OVERLAPPEDWINDOW), WS_POPUP);
    return Make(u"page", sheet, WS_CHILD);
  }

  HANDLE printer_ = nullptr;
  std::u16string name_ = u"Office";
  OEMUIPSPARAM params_{};
  std::vector<HWND> windows_;
};

TEST_F(UIContextTest, PermissionFollowsTheFlagOfTheMode) {
  struct Case {
    int32_t mode;
    DWORD flags;
    bool permission;
  } cases[] = {
      {CSystemUIInfo::kDocumentSettings, 0, true},
      {CSystemUIInfo::kDocumentSettings, DM_NOPERMISSION, false},
      {CSystemUIInfo::kDocumentSettings, DPS_NOPERMISSION, true},  // the device sheets' flag
      {CSystemUIInfo::kDocumentSettings, DM_USER_DEFAULT, true},
      {CSystemUIInfo::kDeviceSettings, 0, true},
      {CSystemUIInfo::kDeviceSettings, DPS_NOPERMISSION, false},
      {CSystemUIInfo::kDeviceSettings, DM_NOPERMISSION, true},  // the document sheets' flag
      {CSystemUIInfo::kDeviceSettings, DM_NOPERMISSION | DPS_NOPERMISSION, false},
  };
  // An arbitrary value that is only stored and compared.
  const HANDLE sheet = reinterpret_cast<HANDLE>(0x77);
  for (const Case& c : cases) {
    // The flags must be in place before the record is built, because the constructor works out the
    // permission from them.
    params_.dwFlags = c.flags;
    CSystemUIInfo info(sheet, &params_, nullptr, c.mode);
    // Each mode obeys its own flag and ignores the other's: DPS_NOPERMISSION leaves document
    // settings editable, and DM_NOPERMISSION leaves device settings editable.
    EXPECT_EQ(info.HasPermission(), c.permission) << c.mode << " " << c.flags;
    EXPECT_TRUE(info.HasSheetParams());
    EXPECT_EQ(info.GetPrinter(), printer_);
    EXPECT_EQ(info.GetPrinterName(), u"Office");
    EXPECT_EQ(info.GetComPropSheet(), sheet);
    EXPECT_EQ(info.GetUIMode(), c.mode);
  }
  // Without parameters the user may change nothing, under either mode.
  for (int32_t mode : {CSystemUIInfo::kDocumentSettings, CSystemUIInfo::kDeviceSettings}) {
    CSystemUIInfo info(sheet, nullptr, nullptr, mode);
    EXPECT_FALSE(info.HasPermission());
    EXPECT_FALSE(info.HasSheetParams());
    // The printer comes from the parameters alone, so without them there is none, even though a
    // sheet handle was passed.
    EXPECT_EQ(info.GetPrinter(), nullptr);
    EXPECT_EQ(info.GetPrinterName(), u"");
  }
}

TEST_F(UIContextTest, ContextFromTheModeTheFlagsAndTheSheetsTitle) {
  struct Case {
    const char* label;
    bool params;
    int32_t mode;
    DWORD flags;
    std::u16string_view title;
    int32_t context;
    int detail;
  } cases[] = {
      {"device sheet", true, CSystemUIInfo::kDeviceSettings, DM_USER_DEFAULT, u"Office Printing Defaults",
       CSystemUIInfo::kDeviceProperties, kTitleNotExamined},
      {"user default, system title", true, CSystemUIInfo::kDocumentSettings, DM_USER_DEFAULT,
       u"Office Printing Defaults", CSystemUIInfo::kPrintingPreferences, kTitleDefaultsTemplate},
      {"user default, other title", true, CSystemUIInfo::kDocumentSettings, DM_USER_DEFAULT, u"Office Setup",
       CSystemUIInfo::kPreferencesFromPrintersFolder, kTitleNoMatch},
      {"no user-default flag", true, CSystemUIInfo::kDocumentSettings, 0, u"Office Printing Defaults",
       CSystemUIInfo::kApplicationDocumentProperties, kTitleNotExamined},
      {"no parameters", false, CSystemUIInfo::kDocumentSettings, 0, u"Office Printing Defaults",
       CSystemUIInfo::kNoSheetParameters, kTitleNotExamined},
  };
  // Four rows share one title and still differ, since the mode, the flag or missing parameters
  // decide first. The device row also carries the user-default flag, which that mode ignores. The
  // title matters only for user-default document settings.
  for (const Case& c : cases) {
    params_.dwFlags = c.flags;
    CSystemUIInfo info(nullptr, c.params ? &params_ : nullptr, nullptr, c.mode);
    // Starts at -1 so that a detail left unwritten would show.
    int detail = -1;
    EXPECT_EQ(info.GetUIContext(Page(c.title), &detail), c.context) << c.label;
    EXPECT_EQ(detail, c.detail) << c.label;
  }
}

TEST_F(UIContextTest, TheContextIsComputedOnce) {
  params_.dwFlags = DM_USER_DEFAULT;
  CSystemUIInfo info(nullptr, &params_, nullptr, CSystemUIInfo::kDocumentSettings);
  // The first call passes no detail pointer; the detail must be kept all the same for the later
  // calls to report.
  EXPECT_EQ(info.GetUIContext(Page(u"Office Printing Defaults")), CSystemUIInfo::kPrintingPreferences);
  // Another window whose title would classify otherwise, and flags that
  // would ask for another kind: the first answer stays, with its detail.
  params_.dwFlags = 0;
  int detail = -1;
  EXPECT_EQ(info.GetUIContext(Page(u"Office Setup"), &detail), CSystemUIInfo::kPrintingPreferences);
  EXPECT_EQ(detail, kTitleDefaultsTemplate);
  // Once the answer is stored the window is not used, so even null gives the same result.
  EXPECT_EQ(info.GetUIContext(nullptr, &detail), CSystemUIInfo::kPrintingPreferences);
}

TEST_F(UIContextTest, PrintingContextOfAPrinterAlone) {
  // Built from the handle alone, the record looks up the printer's name itself.
  CPrintingUIInfo info(printer_);
  EXPECT_EQ(info.GetPrinter(), printer_);
  EXPECT_EQ(info.GetPrinterName(), u"Office");
  EXPECT_TRUE(info.HasPermission());
  EXPECT_FALSE(info.HasSheetParams());
  EXPECT_EQ(info.GetUIMode(), CSystemUIInfo::kDocumentSettings);
  EXPECT_EQ(info.GetComPropSheet(), nullptr);
  // A printer that cannot be queried: no name, still permission.
  CPrintingUIInfo unknown(reinterpret_cast<HANDLE>(0x4242));
  EXPECT_EQ(unknown.GetPrinterName(), u"");
  EXPECT_TRUE(unknown.HasPermission());
  // Having no sheet parameters settles the context, so no window is needed for a first
  // classification here.
  EXPECT_EQ(unknown.GetUIContext(nullptr), CSystemUIInfo::kNoSheetParameters);
}

}  // namespace
}  // namespace Kppf
