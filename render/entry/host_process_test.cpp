/*
 * Runs the helpers that read the process, the locale, the printer and the model, and compares
 * their results with expected values. Most tests set up a simulated system or a model, call one
 * helper, and check both its return value and what it left in the caller's buffers. Those buffers
 * often start with marker values, so a text or zero that the call should have written cannot pass
 * by luck. The country results and the string module outlive a single test system, so tests that
 * touch them put them back before they end.
 */
#include "render/entry/host_process.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "compat/locale.h"
#include "compat/memory.h"
#include "compat/module.h"
#include "compat/spooler.h"
#include "compat/testing/spooler.h"
#include "compat/testing/module.h"
#include "compat/testing/peers.h"
#include "compat/testing/test_system.h"
#include "framework/platform/value_scrambler.h"
#include "framework/testing/scramble_oracle.h"
#include "render/entry/ddm_settings.h"
#include "render/entry/render_pdev.h"
#include "render/testing/ddm_pdev_fixture.h"
#include "render/testing/plugin_fixture.h"

#include <thread>
#include <vector>

namespace {

using compat::testing::TestSystem;

// A test program has no plug-in module: the directory is the program's.
TEST(ModuleDirectoryTest, FolderOfTheModuleFileWithItsBackslash) {
  TestSystem sys;
  // The directory is cut after the last backslash, so a path that already ends in one comes back
  // whole. The longest directory accepted here has 3 + 254 + 1 = 258 characters: the limit applies
  // to the whole path, not to the part returned.
  const struct {
    std::u16string programPath;
    std::u16string directory;  // "" when it cannot be read
  } kCases[] = {
      {u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\kp.dll", u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\"},
      {u"D:\\a.exe", u"D:\\"},
      {u"C:\\Program Files\\kp\\", u"C:\\Program Files\\kp\\"},
      {u"kphost.exe", u""},                                    // no backslash
      // The path of 263 units fits the 264-unit buffer with its NUL, 264 do not.
      {u"C:\\" + std::u16string(254, u'd') + u"\\x.exe", u"C:\\" + std::u16string(254, u'd') + u"\\"},
      {u"C:\\" + std::u16string(255, u'd') + u"\\x.exe", u""},
  };
  for (const auto& c : kCases) {
    sys->modules().setProgramPath(c.programPath);
    WCHAR buffer[render::kModuleDirectoryChars + 8];
    // The '#' fill means the NUL that ends the text has to come from the call, also in the rows
    // that expect an empty text.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    const DWORD n = render::GetModuleDirectory(buffer, render::kModuleDirectoryChars);
    // A UTF-16 string cannot be streamed into the failure message, so the path's length, different
    // in each row, identifies the case.
    EXPECT_EQ(std::u16string(buffer), c.directory) << c.programPath.size();
    EXPECT_EQ(n, c.directory.size());
  }
}

// The sizes sit around the 11 characters of the directory: 12 is the smallest that holds it whole
// with its NUL, 11 loses the trailing backslash, and 1 leaves room for the NUL alone.
TEST(ModuleDirectoryTest, CopyIsCutAndAlwaysEndsInANul) {
  TestSystem sys;
  sys->modules().setProgramPath(u"C:\\Drivers\\kp.dll");  // "C:\Drivers\" is 11 characters
  const struct {
    DWORD size;
    std::u16string expected;
  } kCases[] = {{64, u"C:\\Drivers\\"}, {12, u"C:\\Drivers\\"}, {11, u"C:\\Drivers"}, {4, u"C:\\"}, {1, u""}};
  for (const auto& c : kCases) {
    // Larger than the largest size in the table, 64, so that buffer[c.size] below is still inside
    // the array.
    WCHAR buffer[72];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(render::GetModuleDirectory(buffer, c.size), c.expected.size()) << c.size;
    EXPECT_EQ(std::u16string(buffer), c.expected) << c.size;
    // Size 64 checks more than the end of the text: the directory ends at index 11, yet index 63
    // has to be a NUL as well.
    EXPECT_EQ(buffer[c.size - 1], u'\0') << c.size;
    EXPECT_EQ(buffer[c.size], u'#') << c.size;  // nothing written past the size
  }
  EXPECT_EQ(render::GetModuleDirectory(nullptr, 64), 0u);
  // With size 0 there is no room even for the NUL, and size - 1 would wrap around, so the call
  // must return before it writes anything.
  WCHAR untouched[2] = {u'#', u'#'};
  EXPECT_EQ(render::GetModuleDirectory(untouched, 0), 0u);
  EXPECT_EQ(untouched[0], u'#');
}

// Without a plug-in module nothing is kept from one call to the next, so a
// later test system's program counts.
TEST(ModuleDirectoryTest, ProgramDirectoryIsNotKeptAcrossSystems) {
  WCHAR buffer[render::kModuleDirectoryChars];
  {
    TestSystem sys;
    sys->modules().setProgramPath(u"C:\\One\\p.exe");
    render::GetModuleDirectory(buffer, render::kModuleDirectoryChars);
    EXPECT_EQ(std::u16string(buffer), u"C:\\One\\");
  }
  TestSystem sys;
  sys->modules().setProgramPath(u"E:\\Two\\p.exe");
  render::GetModuleDirectory(buffer, render::kModuleDirectoryChars);
  EXPECT_EQ(std::u16string(buffer), u"E:\\Two\\");
}

TEST(DebugLogFolderTest, MakesBothFoldersOnTheWindowsDrive) {
  TestSystem sys;
  WCHAR buffer[MAX_PATH];
  ASSERT_EQ(render::EnsureDebugLogFolder(buffer), 1);
  EXPECT_EQ(std::u16string(buffer), u"C:\\DEBUG_LOG\\WIN2000");
  // Host gives the place on the real disk where the simulated path lives, so the standard file
  // functions can confirm that the folder was really made.
  EXPECT_TRUE(std::filesystem::is_directory(sys.Host(u"C:\\DEBUG_LOG\\WIN2000")));
  // Existing folders are used as they are, their content kept.
  compat::testing::WriteHostFile(sys.Host(u"C:\\DEBUG_LOG\\WIN2000\\old.txt"), "kept");
  ASSERT_EQ(render::EnsureDebugLogFolder(buffer), 1);
  EXPECT_EQ(std::u16string(buffer), u"C:\\DEBUG_LOG\\WIN2000");
  EXPECT_EQ(compat::testing::ReadHostFile(sys.Host(u"C:\\DEBUG_LOG\\WIN2000\\old.txt")), "kept");
  EXPECT_EQ(render::EnsureDebugLogFolder(nullptr), 0);
}

TEST(DebugLogFolderTest, AFileInTheWayOfEitherFolderFails) {
  // The first blocker stops the outer folder. With the second the outer folder is there already
  // and only the inner one fails, so both creation steps are covered.
  for (const char16_t* blocker : {u"C:\\DEBUG_LOG", u"C:\\DEBUG_LOG\\WIN2000"}) {
    // A new system for each blocker, as the file C:\DEBUG_LOG of the first round would otherwise
    // still be in the way in the second.
    TestSystem sys;
    compat::testing::WriteHostFile(sys.Host(blocker), "not a folder");
    // Starts as a non-empty text, so the failing call has to clear it itself.
    WCHAR buffer[MAX_PATH] = {u'x'};
    EXPECT_EQ(render::EnsureDebugLogFolder(buffer), 0) << std::u16string_view(blocker).size();
    EXPECT_EQ(buffer[0], u'\0');
  }
}

TEST(HostProgramTest, NameIsTheFileOfTheFirstArgument) {
  TestSystem sys;
  const struct {
    std::u16string commandLine;
    std::u16string name;  // "" when there is none
  } kCases[] = {
      {u"\"C:\\Program Files\\App\\app.exe\" /p file.txt", u"app.exe"},
      {u"C:\\Windows\\splwow64.exe 1234", u"splwow64.exe"},
      {u"notepad", u"notepad"},
      {u"\"C:\\Tools\\\"", u""},  // the first argument ends in a backslash
  };
  for (const auto& c : kCases) {
    sys->setCommandLine(c.commandLine);
    WCHAR* name = render::GetHostExeName();
    // A null result is compared as an empty text, which lets one table hold the rows with and
    // without a name.
    EXPECT_EQ(name ? std::u16string(name) : std::u16string(), c.name) << std::string(c.name.begin(), c.name.end());
    if (name) GlobalFree(name);
  }
}

TEST(HostProgramTest, PrintProxyIsRecognisedInAnyCase) {
  TestSystem sys;
  // The whole file name has to match, not just its beginning: "splwow64.exe.bak" and
  // "splwow64.com" both start with the accepted name "splwow64" and are still refused.
  const struct {
    const char16_t* commandLine;
    bool proxy;
  } kCases[] = {
      {u"C:\\Windows\\splwow64.exe", true},  {u"C:\\WINDOWS\\SPLWOW64.EXE", true},
      {u"C:\\Windows\\SplWow64", true},       {u"C:\\Windows\\splwow64.exe.bak", false},
      {u"C:\\Windows\\splwow32.exe", false},  {u"C:\\x\\splwow64.com", false},
  };
  for (const auto& c : kCases) {
    sys->setCommandLine(c.commandLine);
    EXPECT_EQ(render::IsSplwow64Host(), c.proxy) << std::u16string_view(c.commandLine).size();
  }
}

// The 18 bytes a host name is encoded from: its first 8 characters, ASCII
// letters upper-cased, UTF-16 little-endian, then zeros.
std::string HostNameBytes(const std::string& name) {
  // 18 bytes are 8 UTF-16 units and a NUL unit. "a.exe" fills bytes 0 to 9 and leaves 10 to 17
  // zero; a name of 8 or more characters leaves just the last two zero.
  std::string bytes(18, '\0');
  for (size_t i = 0; i < name.size() && i < 8; ++i) {
    // Only the low byte of each unit is written, so the helper suits ASCII names alone. The cast
    // to unsigned char keeps toupper defined for a negative char.
    bytes[2 * i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
  }
  return bytes;
}

TEST(HostProgramTest, HostNamesAreEncodedAsTheirScrambledBytesInBase64) {
  // One name of exactly 8 characters, one shorter that is padded with zeros, and one longer that
  // is cut to "PRINTHOS".
  for (const std::string name : {"kpimager", "a.exe", "PRINTHOSTPROGRAM"}) {
    const std::string bytes = HostNameBytes(name);
    const std::string expected = Kppf::testing::PythonScramble(bytes, Kppf::kDefaultScrambleKey);
    // An empty answer means the Python counterpart did not run. It cannot be a real result, since
    // 18 bytes always make 18 / 3 * 4 = 24 Base64 characters; with the NUL that is the capacity of
    // 25 used below.
    if (expected.empty()) KP_MISSING_PEER() << "python3 cannot be run";
    char encoded[25] = {};
    int length = 0;
    ASSERT_EQ(render::EncodeHostName(reinterpret_cast<const BYTE*>(bytes.data()), 18, encoded, &length, 25), 0)
        << name;
    EXPECT_EQ(std::string(encoded, static_cast<size_t>(length)), expected) << name;
  }
  char small[10] = {};
  int length = 0;
  const BYTE bytes[18] = {};
  EXPECT_NE(render::EncodeHostName(bytes, 18, small, &length, 10), 0) << "24 characters do not fit";
  EXPECT_NE(render::EncodeHostName(nullptr, 18, small, &length, 10), 0);
}

TEST(HostProgramTest, SpecialHostIsKnownByItsFirstEightCharacters) {
  TestSystem sys;
  // The extension starts at the ninth character of "kpimager.exe" and so does not count. In
  // "kpimage.exe" the eighth character is the dot where an R is needed, and in "kpimagex.exe" it
  // is an X.
  const struct {
    const char16_t* commandLine;
    bool special;
  } kCases[] = {
      {u"\"C:\\Tools\\kpimager.exe\"", true},
      {u"D:\\KPIMAGER.EXE /quiet", true},
      {u"D:\\KPImagerPro.exe", true},  // the ninth character on is not looked at
      {u"D:\\kpimage.exe", false},
      {u"D:\\kpimager", true},
      {u"D:\\kpimagex.exe", false},
      {u"C:\\Program Files\\App\\app.exe", false},
  };
  for (const auto& c : kCases) {
    sys->setCommandLine(c.commandLine);
    EXPECT_EQ(render::IsSpecialHostProcess(), c.special) << std::u16string_view(c.commandLine).size();
  }
}

// The base fixture supplies a PDEV and a model whose keywords a test fills in directly through
// Model().globals.
class CapabilityTest : public render::testing::DdmPdevTest {};

TEST_F(CapabilityTest, TableRowsAnswerAtOnceAndKeywordsMustSayTrueExactly) {
  const struct {
    DWORD code;
    const char* value;  // of the code's keyword; null: missing
    bool has;
  } cases[] = {
      {0x10000, nullptr, true},  {0x20000, nullptr, true},  {0x40000, nullptr, true},
      {0x2000, "True", false},   {0x400, "True", true},     {0x400, "true", false},
      {0x400, "True ", false},   {0x400, "TRUE", false},    {0x400, nullptr, false},
      {0xFFFF003C, "True", true}, {0x1, "True", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.code << " " << (c.value ? c.value : "(none)"));
    // A null value in the table means a missing keyword, so what the row before stored has to go
    // first.
    Model().globals.clear();
    if (c.value) {
      // Both keywords get the row's value, so the loop need not know which one a code reads. Code
      // 0x1 is unknown and stays false although both say "True".
      Model().globals["*CapSupport_BOOKLET_ORDER_FACEUP:"] = c.value;
      Model().globals["*CapSupport_PCL_NEWSECTION_COMMAND:"] = c.value;
    }
    EXPECT_EQ(render::HasDeviceCapability(Pdev(), c.code), c.has);
  }
  // The always-true rows need no model at all.
  DropOwner();
  EXPECT_TRUE(render::HasDeviceCapability(Pdev(), 0x10000));
  EXPECT_FALSE(render::HasDeviceCapability(Pdev(), 0x400));
}

TEST(CountryTest, PaperRegionAndClassesByTheUsersCountry) {
  // Countries 55 and 593 lie in the gaps of the Letter ranges (50-54 and 56-59, 500-592 and
  // 594-599) and so give region 2. The withFlag column shows the mapping of the classes: 2 becomes
  // 1, 3 becomes 0, while 4 and 1 stay as they are.
  const struct {
    DWORD country;
    int16_t region;
    BYTE paperClass;
    BYTE withFlag;
    BYTE measure;
  } cases[] = {
      {1, 1, 4, 4, 0},   {49, 2, 0, 0, 0}, {86, 2, 2, 1, 1},  {852, 2, 2, 1, 1}, {52, 1, 3, 0, 0},
      {55, 2, 3, 0, 0},  {593, 2, 3, 0, 0}, {81, 2, 1, 1, 0}, {500, 1, 0, 0, 0}, {999, 2, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.country);
    TestSystem sys;
    compat::LocaleSettings locale = sys->locale();
    locale.country = c.country;
    sys->setLocale(locale);
    // Region and measure class are computed once for the process. Without this, country 49 in the
    // second row would still get region 1 from country 1.
    render::ForgetCountryCaches();
    // Flag 0 is asked first on purpose: its fixed 2 must not become the region kept for the
    // process, or country 1 would fail at the next check.
    EXPECT_EQ(render::GetLocalePaperRegion(0), 2);
    EXPECT_EQ(render::GetLocalePaperRegion(1), c.region);
    // No row expects 99, so the call has to store a class of its own.
    BYTE paperClass = 99;
    EXPECT_EQ(render::GetCountryPaperClass(&paperClass, 0), 1);
    EXPECT_EQ(paperClass, c.paperClass);
    EXPECT_EQ(render::GetCountryPaperClass(&paperClass, 1), 1);
    EXPECT_EQ(paperClass, c.withFlag);
    EXPECT_EQ(render::GetCountryMeasureClass(), c.measure);
  }
  // Leaves no country result behind for tests that run later in the same process.
  render::ForgetCountryCaches();
}

TEST(CountryTest, RegionIsKeptForTheProcess) {
  TestSystem sys;
  compat::LocaleSettings locale = sys->locale();
  locale.country = 1;
  sys->setLocale(locale);
  render::ForgetCountryCaches();
  EXPECT_EQ(render::GetLocalePaperRegion(1), 1);
  // Read afresh, country 49 would give region 2, and its class is 0 where country 1 has 4. The
  // change therefore tells a kept result from a new one.
  locale.country = 49;
  sys->setLocale(locale);
  EXPECT_EQ(render::GetLocalePaperRegion(1), 1) << "computed once";
  BYTE paperClass = 0;
  render::GetCountryPaperClass(&paperClass, 0);
  EXPECT_EQ(paperClass, 0) << "the class is read afresh";
  render::ForgetCountryCaches();
}

// A printer of a test system to keep printer data and a driver record.
class PrinterHelpersTest : public ::testing::Test {
 protected:
  // Adds a driver and a printer that uses it, then opens the printer into printer_. The suffix
  // gives each call names of its own within the one spooler. A failed ASSERT returns from this
  // method only; the calling test goes on.
  void Install(const std::u16string& driverPath, const std::u16string& suffix = u"") {
    if (printer_) ClosePrinter(printer_);
    // Cleared at once, because a failing ASSERT below would otherwise leave a closed handle for
    // the destructor to close again.
    printer_ = nullptr;
    compat::SpoolerDriver driver;
    driver.name = u"KP Helper Driver" + suffix;
    driver.driverPath = driverPath;
    ASSERT_TRUE(sys_->spooler().AddDriver(driver));
    compat::SpoolerPrinter printer;
    printer.name = u"KP Helper" + suffix;
    printer.driverName = driver.name;
    ASSERT_TRUE(sys_->spooler().AddPrinter(printer));
    std::u16string name = printer.name;
    // Full access is requested because the tests also write and delete printer data through this
    // handle, which plain use rights do not cover.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &defaults));
  }
  // The body runs before the members are destroyed, so the handle is closed while the spooler of
  // sys_ still exists.
  ~PrinterHelpersTest() override {
    if (printer_) ClosePrinter(printer_);
  }
  void SetBinary(const std::u16string& name, const std::string& bytes) {
    std::u16string n = name;
    ASSERT_EQ(SetPrinterDataW(printer_, n.data(), REG_BINARY,
                              reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())),
                              static_cast<DWORD>(bytes.size())),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  // The size is stored as the four raw bytes of the DWORD, in a binary value. The explicit length
  // 4 matters, since a size such as 1536 contains zero bytes that would end a C string.
  void SetSize(DWORD size) { SetBinary(u"FaxSendListSize", std::string(reinterpret_cast<char*>(&size), 4)); }

  TestSystem sys_;
  HANDLE printer_ = nullptr;
};

TEST_F(PrinterHelpersTest, FaxSendListIsReadInPiecesOf768Bytes) {
  Install(u"C:\\Drivers\\KPUNI.DLL");
  // 1536 is exactly 2 * 768: two full pieces and no rest, the boundary at which a third piece
  // could be read by mistake.
  SetSize(1536);
  SetBinary(u"FaxSendList1", std::string(768, 'a'));
  SetBinary(u"FaxSendList2", std::string(768, 'b'));
  SetBinary(u"FaxSendList3", std::string(768, 'c'));  // beyond the size: never read
  BYTE* list = nullptr;
  DWORD size = 0;
  ASSERT_EQ(render::GetFaxSendListValues(printer_, &list, &size), 1);
  ASSERT_EQ(size, 1536u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(list), size), std::string(768, 'a') + std::string(768, 'b'));
  GlobalFree(list);

  // The last piece holds the rest.
  SetSize(800);
  // 800 - 768 leaves 32 bytes for the second piece. The first piece is still the one stored above.
  SetBinary(u"FaxSendList2", std::string(32, 'z'));
  ASSERT_EQ(render::GetFaxSendListValues(printer_, &list, &size), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(list), size), std::string(768, 'a') + std::string(32, 'z'));
  GlobalFree(list);
}

TEST_F(PrinterHelpersTest, FaxSendListFailsWithoutAnyOfItsPieces) {
  Install(u"C:\\Drivers\\KPUNI.DLL");
  // 100 * 768 bytes need exactly 100 pieces, the first count refused. For 0xFFFFFF00, rounding up
  // by adding 767 in 32 bits would wrap to 511 and give 0 pieces, so a limit checked after such a
  // sum would let it pass. With size 800 the second piece must have 32 bytes, and 768 are refused.
  const struct {
    const char* name;
    DWORD size;
    size_t secondPiece;  // bytes stored as piece 2; 0 none
  } cases[] = {
      {"100 pieces", 100 * 768, 768},
      {"a size that would wrap", 0xFFFFFF00u, 768},
      {"a missing piece", 1536, 0},
      {"a piece shorter than its share", 1536, 700},
      {"a piece longer than the rest", 800, 768},
      {"an empty list", 0, 768},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetSize(c.size);
    SetBinary(u"FaxSendList1", std::string(768, 'a'));
    std::u16string piece2 = u"FaxSendList2";
    // Removes the piece a previous row may have stored. The status is ignored because there may be
    // none to delete.
    DeletePrinterDataW(printer_, piece2.data());
    if (c.secondPiece) SetBinary(piece2, std::string(c.secondPiece, 'b'));
    // Markers that are neither null nor 0, so the checks below prove that a failing call resets
    // both outputs. The pointer is never followed.
    BYTE* list = reinterpret_cast<BYTE*>(1);
    DWORD size = 7;
    EXPECT_EQ(render::GetFaxSendListValues(printer_, &list, &size), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(size, 0u);
  }
}

TEST_F(PrinterHelpersTest, DriverDirectoryEndsBeforeTheFirstDll) {
  // In "D:\a.dll\b\c.DLL" the first ".dll" belongs to a folder name, and the last backslash before
  // it is the one after the drive, which gives "D:\" rather than the folder of the file.
  const struct {
    const char16_t* path;
    const char16_t* directory;  // null: none
  } cases[] = {
      {u"C:\\Windows\\System32\\spool\\DRIVERS\\x64\\3\\KPUNI.DLL", u"C:\\Windows\\System32\\spool\\DRIVERS\\x64\\3\\"},
      {u"D:\\drv\\kpuni.dll", u"D:\\drv\\"},
      {u"D:\\a.dll\\b\\c.DLL", u"D:\\"},
      {u"D:\\drv\\kpuni.drv", nullptr},
      {u"D:\\drv\\kpuni.dl_", nullptr},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Both temporary views point into the same literal, so their iterators form a valid range.
    // Copying unit by unit into a narrow string works because the paths are ASCII.
    SCOPED_TRACE(std::string(std::u16string_view(c.path).begin(), std::u16string_view(c.path).end()));
    const std::string suffix = std::to_string(++n);
    Install(c.path, std::u16string(suffix.begin(), suffix.end()));
    WCHAR* directory = render::GetDriverDirectory(printer_);
    if (c.directory) {
      ASSERT_NE(directory, nullptr);
      EXPECT_EQ(std::u16string(directory), c.directory);
    } else {
      EXPECT_EQ(directory, nullptr);
    }
    if (directory) GlobalFree(directory);
  }
}

TEST(CustomPaperNameTest, WithoutTheStringTheNameIsCustomAndTheNumber) {
  TestSystem sys;
  // A precondition: with a module still held from another test, the name would come from its
  // string instead of the built-in "Custom".
  ASSERT_EQ(render::ResourceLibrary(), nullptr);
  WCHAR name[40] = {};
  EXPECT_EQ(render::FormatCustomPaperName(0, name, 40), 7);
  EXPECT_EQ(std::u16string(name), u"Custom1");
  EXPECT_EQ(render::FormatCustomPaperName(41, name, 40), 8);
  EXPECT_EQ(std::u16string(name), u"Custom42");
  WCHAR small[5] = {u'x', u'x', u'x', u'x', u'x'};
  // Size 5 leaves 4 characters and the NUL, so the cut takes the end of the word and the whole
  // number.
  EXPECT_EQ(render::FormatCustomPaperName(0, small, 5), 4);
  EXPECT_EQ(std::u16string(small), u"Cust");
  EXPECT_EQ(render::FormatCustomPaperName(0, nullptr, 5), 0);
}

// The string module of the sample model, through its PDEVs.
class ResourceModuleTest : public render::testing::RenderPluginTest {};

TEST_F(ResourceModuleTest, PdevsHoldTheSamplesStringModule) {
  InstallSample();
  render::testing::TestPdev& first = EnableTestPdev();
  const HMODULE module = render::ResourceLibrary();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(render::ResourceLibraryUsers(), 1);
  WCHAR name[40] = {};
  // Index 2 gives the number 3, here after the module's own string 26102 instead of the fallback
  // "Custom".
  render::FormatCustomPaperName(2, name, 40);
  EXPECT_EQ(std::u16string(name), u"User Size 3");

  render::testing::TestPdev& second = EnableTestPdev();
  EXPECT_EQ(render::ResourceLibrary(), module);
  EXPECT_EQ(render::ResourceLibraryUsers(), 2);
  // The PDEV that loaded the module goes first, which shows that the module lives until its last
  // user leaves, whoever loaded it.
  DisableTestPdev(first);
  EXPECT_EQ(render::ResourceLibrary(), module);
  DisableTestPdev(second);
  EXPECT_EQ(render::ResourceLibrary(), nullptr);
  EXPECT_EQ(render::ResourceLibraryUsers(), 0);
}

TEST_F(ResourceModuleTest, UsersOnTwoThreadsLoadAndFreeTheModuleOnce) {
  InstallSample();
  render::testing::TestPdev& pdev = EnableTestPdev();
  render::COemPdev* owner = pdev.owner();
  const HMODULE module = render::ResourceLibrary();
  ASSERT_NE(module, nullptr);
  // Taken as a starting value, because the test needs only that the loop leaves the system's own
  // count of the module unchanged.
  const uint64_t references = compat::ModuleReferenceCount(module);
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    // The owner is captured by value and belongs to a PDEV that is disabled only after both rounds
    // of threads are joined.
    threads.emplace_back([owner] {
      for (int i = 0; i < 200; ++i) {
        // With the PDEV's user held, the count moves between 1 and 3 here and never reaches 0, so
        // this round exercises the count without unloading the module.
        render::LoadResourceLibrary(owner);
        render::FreeResourceLibrary();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // The PDEV's own user kept the one module loaded all along.
  EXPECT_EQ(render::ResourceLibrary(), module);
  EXPECT_EQ(render::ResourceLibraryUsers(), 1);
  EXPECT_EQ(compat::ModuleReferenceCount(module), references);

  // Without a holder (the PDEV's user given back for a while) the two
  // threads' users load and free it as they come; at the end none is held
  // and the module is gone.
  render::FreeResourceLibrary();
  EXPECT_EQ(render::ResourceLibrary(), nullptr);
  // Drops the thread objects of the first round. They are joined already; destroying a thread that
  // is still joinable would end the program.
  threads.clear();
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([owner] {
      for (int i = 0; i < 100; ++i) {
        render::LoadResourceLibrary(owner);
        // Between its own load and free this thread is a user, so the module has to be there
        // whatever the other thread does. The handle itself may differ from one load to the next,
        // so only null is ruled out.
        EXPECT_NE(render::ResourceLibrary(), nullptr);
        render::FreeResourceLibrary();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(render::ResourceLibraryUsers(), 0);
  EXPECT_EQ(render::ResourceLibrary(), nullptr);
  // Disabling the PDEV gives one user back. The one taken from it above has to be restored first,
  // or that call would have no user to give back.
  render::LoadResourceLibrary(owner);  // the PDEV's user again
  DisableTestPdev(pdev);
  EXPECT_EQ(render::ResourceLibrary(), nullptr);
}

class ModelHelpersTest : public render::testing::DdmPdevTest {};

TEST_F(ModelHelpersTest, FeatureRangeNeedsBothNumbers) {
  // The model's attributes are keyed by feature name, a slash and the keyword. With the minimum
  // alone the first call has to fail.
  Model().featureAttributes["Copies/*MinValue:"] = {"1"};
  int32_t low = 0, high = 0;
  EXPECT_EQ(render::GetFeatureValueRange(Pdev()->Owner, "Copies", &low, &high), 0);
  Model().featureAttributes["Copies/*MaxValue:"] = {"999"};
  EXPECT_EQ(render::GetFeatureValueRange(Pdev()->Owner, "Copies", &low, &high), 1);
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, 999);
  EXPECT_EQ(render::GetFeatureValueRange(Pdev()->Owner, nullptr, &low, &high), 0);
}

TEST_F(ModelHelpersTest, FormFolderGetsItsBackslash) {
  EXPECT_EQ(render::GetFormFolderPath(Pdev()), nullptr);
  // The bytes C3 A9 are the UTF-8 form of U+00E9, so the folder comes back as one character there,
  // not two.
  Model().featureAttributes["FormFolder/DefaultOption"] = {"C:\\Forms\xc3\xa9"};
  WCHAR* folder = render::GetFormFolderPath(Pdev());
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(std::u16string(folder), u"C:\\Forms\u00e9\\");
  GlobalFree(folder);
  // 261 characters are one more than MAX_PATH (260).
  Model().featureAttributes["FormFolder/DefaultOption"] = {std::string(261, 'f')};
  EXPECT_EQ(render::GetFormFolderPath(Pdev()), nullptr) << "longer than a path";
}

TEST_F(ModelHelpersTest, DdmPairIsOneOnlyWhenBothAreSet) {
  // Passed only as a non-null address; the checks look at the return value, not at its content.
  int buffer = 0;
  const struct {
    int32_t a, b;
    int result;
  } cases[] = {{1, 1, 1}, {1, 0, 2}, {0, 1, 2}};
  for (const auto& c : cases) {
    Model().values[8206] = c.a;
    Model().values[1344] = c.b;
    render::ResetDdmOverrides(Pdev(), false);
    EXPECT_EQ(render::IsDdmPairEnabled(Pdev(), nullptr, &buffer), c.result) << c.a << c.b;
  }
  // 0 marks a missing argument and is distinct from 2, which means that the two settings are not
  // both on. The null second PDEV in the loop above is accepted, and in the next call a valid one
  // does not make up for a null first.
  EXPECT_EQ(render::IsDdmPairEnabled(Pdev(), nullptr, nullptr), 0);
  EXPECT_EQ(render::IsDdmPairEnabled(nullptr, Pdev(), &buffer), 0);
}

TEST(AnsiTextTest, ConvertedCopyCountsItsNul) {
  TestSystem sys;
  WCHAR* wide = nullptr;
  DWORD length = 0;
  ASSERT_EQ(render::AnsiToWideAlloc("Tray", &wide, &length), 1);
  // Four characters and the NUL.
  EXPECT_EQ(length, 5u);
  EXPECT_EQ(std::u16string(wide), u"Tray");
  GlobalFree(wide);
  EXPECT_EQ(render::AnsiToWideAlloc(nullptr, &wide, &length), 0);
}

}  // namespace
