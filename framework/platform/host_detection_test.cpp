/*
 * Checks how the host's version class, the print-UI title text and the kind of property sheet are
 * worked out, with versions, locale, resource modules and registry taken from a simulated system.
 * The fixture supplies the parts: SetVersion fakes the version and clears the cached answers,
 * Sheet builds the chain of windows from application to page, and AddPreferencesPattern plants a
 * language file. A test sets the version first, then adds the resources it wants found, and then
 * asks the detection functions. Results that depend on a title come with a detail code that tells
 * which rule decided.
 */
#include "framework/platform/host_detection.h"

#include <gtest/gtest.h>

#include <string>

#include "compat/module.h"
#include "compat/registry.h"
#include "compat/resource.h"
#include "compat/testing/module.h"
#include "compat/testing/resource.h"
#include "compat/testing/system.h"
#include "compat/testing/test_system.h"
#include "compat/version.h"
#include "compat/window.h"
#include "framework/testing/framework_fixture.h"

namespace Kppf {
namespace {

// Default handling is enough, because the tests use only a window's title, its place in the chain
// and its instance.
LRESULT Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

class HostDetectionTest : public ::Kppf::testing::FrameworkTest {
 protected:
  void SetUp() override {
    // The static initialiser runs once per process and later tests reuse its result; registering
    // the same class name a second time would fail.
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = &Proc;
      wc.lpszClassName = u"KpHostTestWindow";
      return RegisterClassW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
  }
  void TearDown() override {
    // Newest first, so that children and owned windows go before the window they hang on.
    // Destroying an application window first would take its sheet and page along and leave dead
    // handles in the list.
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) DestroyWindow(*it);
  }

  // The verified pair is what the system confirms when asked about a version, apart from the one
  // it reports; zeros mean that it confirms nothing else.
  void SetVersion(DWORD major, DWORD minor, DWORD verifiedMajor = 0, DWORD verifiedMinor = 0) {
    // Starts from the current settings so that the fields not set here keep their values.
    compat::OsVersionSettings v = sys_->osVersion();
    v.major = major;
    v.minor = minor;
    v.verifiedMajor = verifiedMajor;
    v.verifiedMinor = verifiedMinor;
    sys_->setOsVersion(v);
    // Detection keeps answers for the whole process, so without this reset a version faked by an
    // earlier test would still count.
    ResetHostDetectionCaches();
  }

  HWND Make(std::u16string_view title, HWND parent = nullptr, DWORD style = WS_POPUP, HINSTANCE instance = nullptr) {
    // A string_view need not end in a zero unit, which CreateWindowExW requires of a title, hence
    // the copy.
    const std::u16string t(title);
    HWND w = CreateWindowExW(0, u"KpHostTestWindow", t.c_str(), style, 0, 0, 0, 0, parent, nullptr, instance,
                             nullptr);
    EXPECT_NE(w, nullptr);
    windows_.push_back(w);
    return w;
  }

  // An application window owning a property sheet titled `sheetTitle`,
  // with the plug-in's page (a child) inside it; answers the page.
  HWND Sheet(std::u16string_view sheetTitle, HINSTANCE ownerInstance = nullptr) {
    // Only the application window gets the caller's instance; the sheet and the page keep a null
    // one. The sheet is a popup, so the application becomes its owner, while the page is a true
    // child of the sheet.
    HWND app = Make(u"Application", nullptr, WS_OVERLAPPEDWINDOW, ownerInstance);
    HWND sheet = Make(sheetTitle, app);
    return Make(u"page", sheet, WS_CHILD);
  }

  // The system's print-UI language file of `language` with the title
  // pattern `pattern`.
  void AddPreferencesPattern(std::u16string_view language, std::string_view pattern) {
    std::string error;
    // The file holds a single string under id 15382. The tests for the fallback file and for the
    // older library store theirs under 18026.
    const std::string text = "KPRESOURCE 1\nSTRINGTABLE\n15382 \"" + std::string(pattern) + "\"\nEND\n";
    ASSERT_TRUE(compat::AddFakeResourceModule(sys_->modules(),
                                              u"C:\\Windows\\System32\\" + std::u16string(language) +
                                                  u"\\printui.dll.mui",
                                              text, error))
        << error;
  }

  std::vector<HWND> windows_;
};

TEST_F(HostDetectionTest, VersionClasses) {
  // The 5.x versions are told apart, 5.0 to 5.2 giving 1 to 3, while the 6.x rows share 4 and both
  // 10.0 and 11.0 give 5. An unknown version gives 0 and does not fall back to its neighbour: 5.3
  // is not treated as 5.2.
  struct Case {
    DWORD major, minor, verifiedMajor, verifiedMinor;
    int expected;
  } cases[] = {
      {4, 0, 0, 0, 0},   {5, 0, 0, 0, 1},  {5, 1, 0, 0, 2},  {5, 2, 0, 0, 3}, {5, 3, 0, 0, 0},
      {6, 0, 0, 0, 4},   {6, 2, 6, 3, 4},  {6, 3, 0, 0, 4},  {10, 0, 0, 0, 5}, {11, 0, 0, 0, 5},
      {7, 0, 0, 0, 0},   // a later major version that the system does not confirm as 10.0
      {7, 0, 10, 0, 5},  // ... and one it does
  };
  for (const Case& c : cases) {
    SetVersion(c.major, c.minor, c.verifiedMajor, c.verifiedMinor);
    EXPECT_EQ(GetWindowsVersionClass(), c.expected) << c.major << "." << c.minor;
  }
}

TEST_F(HostDetectionTest, VersionTestsAreCachedPerProcess) {
  SetVersion(6, 1);
  EXPECT_TRUE(IsWindowsVistaOrLater());
  EXPECT_FALSE(IsWindowsVersionAtLeast(6, 2));
  EXPECT_TRUE(IsWindowsVersionAtLeast(5, 2));
  // Changes the version directly and not through SetVersion, which would clear the cache under
  // test. The system now reports 5.1: the general test reads that and denies 6.0, while the Vista
  // test repeats its answer from 6.1.
  compat::OsVersionSettings v = sys_->osVersion();
  v.major = 5;
  sys_->setOsVersion(v);
  EXPECT_FALSE(IsWindowsVersionAtLeast(6, 0));
  EXPECT_TRUE(IsWindowsVistaOrLater());  // the first answer stays
}

TEST_F(HostDetectionTest, KindsMapToResults) {
  SetVersion(10, 0);
  HWND page = Sheet(u"Application Print");
  // Kind 1 is left out because its result depends on the title, as the tests below show. The other
  // kinds are mapped without reading it, and 5, 6 and -1 all end in 7.
  struct Case {
    int kind, expected;
  } cases[] = {{0, 0}, {2, 3}, {3, 4}, {4, 5}, {5, 7}, {6, 7}, {-1, 7}};
  for (const Case& c : cases) {
    int detail = -1;
    EXPECT_EQ(ClassifySheetHost(page, u"KP Driver", c.kind, detail), c.expected) << c.kind;
    EXPECT_EQ(detail, kTitleNotExamined);
  }
}

TEST_F(HostDetectionTest, PreferencesTitleFromTheUsersLanguageFile) {
  SetVersion(10, 0);
  AddPreferencesPattern(u"en-US", "%1 Printing Preferences");
  std::u16string text;
  ASSERT_TRUE(GetPrintUiTitleText(text));
  // Only the insert "%1" is cut from the pattern; the space that followed it stays and is part of
  // the text looked for.
  EXPECT_EQ(text, u" Printing Preferences");

  int detail = -1;
  EXPECT_EQ(ClassifySheetHost(Sheet(u"Office Printer Printing Preferences"), u"KP Driver", 1, detail), 1);
  EXPECT_EQ(detail, kTitlePreferencesText);
  // The same page inside an application's dialog.
  EXPECT_EQ(ClassifySheetHost(Sheet(u"Print Setup"), u"KP Driver", 1, detail), 2);
  EXPECT_EQ(detail, kTitleNoMatch);
}

TEST_F(HostDetectionTest, TrailingInsertPatternAndOtherLanguage) {
  SetVersion(6, 1);
  compat::LocaleSettings locale = sys_->locale();
  locale.uiLanguage = u"de-DE";
  sys_->setLocale(locale);
  // Both language files exist, so the German text can only come from following the user's UI
  // language.
  AddPreferencesPattern(u"en-US", "%1 Printing Preferences");
  AddPreferencesPattern(u"de-DE", "Druckeinstellungen für %1");
  std::u16string text;
  ASSERT_TRUE(GetPrintUiTitleText(text));
  // With the insert at the end, the space before it goes too: "Druckeinstellungen für %1" ends in
  // "für".
  EXPECT_EQ(text, u"Druckeinstellungen für");
}

TEST_F(HostDetectionTest, FallbackLanguageOfTheDesktopSettings) {
  SetVersion(10, 0);
  // This file is present to show that it is passed over once the desktop settings name a fallback
  // language.
  AddPreferencesPattern(u"en-US", "%1 Printing Preferences");
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const std::u16string id = u"0411";
  // The size is in bytes and includes the closing zero unit: (4 + 1) * 2 = 10 for "0411".
  ASSERT_EQ(RegSetValueExW(key, u"MultiUILanguageID", 0, REG_SZ, reinterpret_cast<const BYTE*>(id.c_str()),
                           static_cast<DWORD>((id.size() + 1) * 2)),
            ERROR_SUCCESS);
  RegCloseKey(key);
  std::u16string text;
  EXPECT_FALSE(GetPrintUiTitleText(text));  // no fallback file: the user's language is not asked
  EXPECT_TRUE(text.empty());
  std::string error;
  // The folder name is the registry value as written, so "0411" leads to Fallback\0411.
  ASSERT_TRUE(compat::AddFakeResourceModule(sys_->modules(), u"C:\\Windows\\MUI\\Fallback\\0411\\printui.dll.mui",
                                            "KPRESOURCE 1\nSTRINGTABLE\n18026 \"印刷設定\"\nEND\n", error))
      << error;
  ASSERT_TRUE(GetPrintUiTitleText(text));
  EXPECT_EQ(text, u"印刷設定");
}

TEST_F(HostDetectionTest, OlderSystemsReadThePrintUiLibrary) {
  SetVersion(5, 1);
  std::u16string text;
  // On 5.1 the text comes from printui.dll itself and not from a language file, so it is missing
  // until that library is added.
  EXPECT_FALSE(GetPrintUiTitleText(text));
  std::string error;
  ASSERT_TRUE(compat::AddFakeResourceModule(sys_->modules(), u"C:\\Windows\\System32\\printui.dll",
                                            "KPRESOURCE 1\nSTRINGTABLE\n18026 \"Printing Preferences\"\nEND\n", error))
      << error;
  ASSERT_TRUE(GetPrintUiTitleText(text));
  EXPECT_EQ(text, u"Printing Preferences");
  // The library is still there, so the refusal comes from the version alone.
  SetVersion(4, 0);
  EXPECT_FALSE(GetPrintUiTitleText(text));
}

TEST_F(HostDetectionTest, DefaultsTemplatesAndADriverNameThatHoldsOne) {
  SetVersion(10, 0);  // no language file: only the templates can match
  // A template inside the driver's own name does not count. "KP Printing Defaults" holds one, but
  // so does the driver name, and the result is 2; with the words twice in the title one is left
  // over, and the result is 1. "Printing Default" lacks the last letter and matches nothing.
  struct Case {
    std::u16string_view title, driver;
    int expected, detail;
  } cases[] = {
      {u"Office Printer Printing Defaults", u"KP Driver", 1, kTitleDefaultsTemplate},
      {u"Office Printer 標準の設定", u"KP Driver", 1, kTitleDefaultsTemplate},
      {u"KP Printing Defaults", u"KP Printing Defaults", 2, kTitleNoMatch},
      {u"KP Printing Defaults Printing Defaults", u"KP Printing Defaults", 1, kTitleDefaultsTemplate},
      {u"Printing Default", u"KP Driver", 2, kTitleNoMatch},
  };
  for (const Case& c : cases) {
    int detail = -1;
    EXPECT_EQ(ClassifySheetHost(Sheet(c.title), c.driver, 1, detail), c.expected)
        << std::string(c.title.begin(), c.title.end());
    EXPECT_EQ(detail, c.detail);
  }
}

TEST_F(HostDetectionTest, TitleOfTheWindowBelowTheTopLevelOneCounts) {
  SetVersion(10, 0);
  // The top-level window's own title is never read.
  HWND top = Make(u"Printing Defaults");
  // There is no sheet between the two here, so the page is itself the window below the top-level
  // one and its title "page" is compared.
  HWND page = Make(u"page", top, WS_CHILD);
  int detail = -1;
  EXPECT_FALSE(MatchPrintUiTitle(page, u"KP", detail));
  EXPECT_EQ(detail, kTitleNoMatch);
  // A window without parent reads no title at all.
  EXPECT_FALSE(MatchPrintUiTitle(top, u"KP", detail));
  EXPECT_EQ(detail, kTitleNoMatch);
}

// The driver name "dT" holds one T of its own, so "A T" is refused and "A T T" accepted; "driver"
// holds none, and a single T is enough.
TEST_F(HostDetectionTest, TitleHoldsTemplate) {
  EXPECT_TRUE(TitleHoldsTemplate(u"A T", u"T", u"driver", 2));
  EXPECT_FALSE(TitleHoldsTemplate(u"A T", u"T", u"dT", 2));
  EXPECT_TRUE(TitleHoldsTemplate(u"A T T", u"T", u"dT", 2));
  EXPECT_FALSE(TitleHoldsTemplate(u"A T", u"T", u"dT", 99));
}

TEST_F(HostDetectionTest, ShellTopLevelWindowBeforeXp) {
  SetVersion(5, 0);
  sys_->modules().AddFakeModule("SHELL32.dll", {});
  HMODULE shell = LoadLibraryW(u"SHELL32.dll");
  ASSERT_NE(shell, nullptr);
  // Both sheets carry the same matching title, so only the module instance of the application
  // window can tell them apart.
  HWND shellPage = Sheet(u"Printing Defaults", shell);
  HWND appPage = Sheet(u"Printing Defaults");
  EXPECT_TRUE(IsShellTopLevelWindow(shellPage));
  EXPECT_FALSE(IsShellTopLevelWindow(appPage));
  int detail = -1;
  // Not the shell: always an application's sheet.
  EXPECT_EQ(ClassifySheetHost(appPage, u"KP", 1, detail), 3);
  EXPECT_EQ(detail, kTitleNotExamined);
  // The shell: kind 2 is taken as the print-UI kind 1.
  EXPECT_EQ(ClassifySheetHost(shellPage, u"KP", 2, detail), 1);
  EXPECT_EQ(detail, kTitleDefaultsTemplate);
  // Other kinds keep their usual result under the shell: 4 gives 5, as it does on 10.0.
  EXPECT_EQ(ClassifySheetHost(shellPage, u"KP", 4, detail), 5);
  FreeLibrary(shell);
}

// A name that merely starts like the shell's must not pass, and neither must a null window.
TEST_F(HostDetectionTest, ShellNameIsComparedExactly) {
  sys_->modules().AddFakeModule("shell32x.dll", {});
  HMODULE other = LoadLibraryW(u"shell32x.dll");
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(IsShellTopLevelWindow(Sheet(u"x", other)));
  EXPECT_FALSE(IsShellTopLevelWindow(nullptr));
  FreeLibrary(other);
}

}  // namespace
}  // namespace Kppf
