/*
 * Checks both routes to a device's configuration. The network tests install a fake driver library,
 * call it through the public functions and compare its replies and its call log with what was
 * sent; others leave the library out, empty or in the wrong folder. The local tests write raw
 * "LM_" values to a test printer and read them back through CADCIFLocal, including tables that are
 * cut short or claim too many trays. A separate test covers the media names, which need neither
 * library nor printer.
 */
#include "framework/platform/device_config_library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compat/testing/test_system.h"
#include "framework/testing/framework_fixture.h"
#include "framework/testing/outside_library_helpers.h"

namespace Kppf {
namespace {

constexpr char kLibraryPath[] = "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KPZADC.DLL";

// The code under test frees the library after each call, which could unload it and lose its log.
// The reference in own_ keeps it loaded for the whole test; it stays null in tests that never call
// Install.
class DevConfigNetTest : public ::Kppf::testing::FrameworkTest {
 protected:
  void TearDown() override {
    if (own_) FreeLibrary(own_);
  }
  // Installs the library and keeps a reference of the test's own.
  void Install() {
    testing::InstallDriverLibrary(sys_, KP_DEVCONFIG_FAKE_PATH, u"KPZADC.DLL");
    own_ = LoadLibraryW(u"KPZADC.DLL");
    ASSERT_NE(own_, nullptr);
    compat::ProcAs<void()>(GetProcAddress(own_, "AdcFakeReset"))();
  }
  std::string Log() {
    char out[2048] = {};
    compat::ProcAs<void(char*, DWORD)>(GetProcAddress(own_, "AdcFakeLog"))(out, sizeof(out));
    return out;
  }
  HMODULE own_ = nullptr;
};

TEST_F(DevConfigNetTest, TheFirstPathStays) {
  EXPECT_EQ(SetDeviceConfigLibraryPath(nullptr), 0);
  EXPECT_EQ(SetDeviceConfigLibraryPath(kLibraryPath), 1);
  EXPECT_EQ(SetDeviceConfigLibraryPath(kLibraryPath), 1);
  EXPECT_EQ(SetDeviceConfigLibraryPath("C:\\other\\KPZADC.DLL"), 0);
  std::string lower = kLibraryPath;
  // Changes only the case of the last letter, so a refusal shows that paths are compared with
  // case.
  lower.back() = 'l';
  EXPECT_EQ(SetDeviceConfigLibraryPath(lower.c_str()), 0);
  // The first library stays in use.
  Install();
  // The library is installed only at the first path, so this handle could not come from the
  // refused one. Setting the path earlier worked without the file because nothing is loaded until
  // a call.
  EXPECT_EQ(DevConfigOpenDevice("a", "b", 1), 0x5Au);
}

TEST_F(DevConfigNetTest, EveryOperationReachesItsEntryWithItsArguments) {
  Install();
  CADCIFNet net;
  CADCInterface& adc = net;
  ASSERT_NE(adc.Initialize(kLibraryPath), 0);
  const ADCDeviceHandle device = adc.OpenDevice("10.0.0.5", "public", 2);
  EXPECT_EQ(device, 0x5Au);
  // The library's own status comes through unchanged; it is not turned into 0.
  EXPECT_EQ(adc.SelectDevice(device, 4, "x", "y", "z"), 8);
  const WORD mode = 2;  // a 16-bit attribute
  // The log below shows this as 2, so the pointer reached the library and the value behind it was
  // read there.
  EXPECT_EQ(adc.SetAttribute(device, "_KPZADC_Mode", &mode), 0);
  WORD b = 0;
  LONG i = 0;
  DWORD u = 0;
  char text[64] = {};
  EXPECT_EQ(adc.GetValueBoolean(device, "Duplex", 3, &b), 0);
  EXPECT_EQ(adc.GetValueInteger(device, "Memory", 7, &i), 0);
  EXPECT_EQ(adc.GetValueUInteger(device, "Trays", 9, &u), 0);
  EXPECT_EQ(adc.GetValueString(device, "_KPZADC_NetworkAddress", 0, text, sizeof(text)), 0);
  DWORD count = 0;
  EXPECT_EQ(adc.GetNumberOfInputTrayInfo(device, &count), 0);
  TrayInfoRecord tray{};
  EXPECT_EQ(adc.GetInputTrayInfo(device, 2, &tray), 0);
  EXPECT_EQ(adc.CloseDevice(device), 0);
  EXPECT_EQ(b, 1);
  // The replies echo the number sent: 7 gives -7, 9 gives 1009 and tray index 2 gives id 102. A
  // lost or swapped argument would therefore show, and -7 also checks the sign.
  EXPECT_EQ(i, -7);
  EXPECT_EQ(u, 1009u);
  EXPECT_EQ(std::string(text), "value of _KPZADC_NetworkAddress");
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(tray.trayId, 102u);
  // The handle 0x5A appears as 90 in decimal. One string covers the order, the arguments and that
  // each entry ran once.
  EXPECT_EQ(Log(),
            "OpenDevice(10.0.0.5,public,2);SelectDevice(90,4,x,y,z);SetAttribute(90,_KPZADC_Mode,2);"
            "GetValueBoolean(90,Duplex,3);GetValueInteger(90,Memory,7);GetValueUInteger(90,Trays,9);"
            "GetValueString(90,_KPZADC_NetworkAddress,0);GetNumberOfInputTrayInfo(90);GetInputTrayInfo(90,2);"
            "CloseDevice(90);");
  // Loaded and freed around each call: only the test's own reference is left.
  FreeLibrary(own_);
  // Keeps TearDown from freeing the same reference a second time.
  own_ = nullptr;
  EXPECT_EQ(GetModuleHandleW(u"KPZADC.DLL"), nullptr);
}

TEST_F(DevConfigNetTest, WithoutTheLibraryEveryOperationFails) {
  for (bool pathSet : {false, true}) {
    // Clears the path so that each round tests its own cause: in the first no path is set, in the
    // second a path is set but no library was installed.
    ReleaseDeviceConfigLibrary();
    if (pathSet) SetDeviceConfigLibraryPath(kLibraryPath);
    WORD b = 0;
    LONG i = 0;
    DWORD u = 0;
    char text[16] = {};
    TrayInfoRecord tray{};
    EXPECT_EQ(DevConfigOpenDevice("a", "b", 0), 0u);
    EXPECT_EQ(DevConfigCloseDevice(1), 1);
    EXPECT_EQ(DevConfigSelectDevice(1, 0, "", "", ""), 1);
    EXPECT_EQ(DevConfigSetAttribute(1, "_KPZADC_LangId", "1"), 1);
    EXPECT_EQ(DevConfigGetValueBoolean(1, "k", 0, &b), 1);
    EXPECT_EQ(DevConfigGetValueInteger(1, "k", 0, &i), 1);
    EXPECT_EQ(DevConfigGetValueUInteger(1, "k", 0, &u), 1);
    EXPECT_EQ(DevConfigGetValueString(1, "k", 0, text), 1);
    EXPECT_EQ(DevConfigGetNumberOfInputTrayInfo(1, &u), 1);
    EXPECT_EQ(DevConfigGetInputTrayInfo(1, 0, &tray), 1);
    EXPECT_EQ(GetModuleHandleW(u"KPZADC.DLL"), nullptr);
  }
}

TEST_F(DevConfigNetTest, ALibraryWithoutTheEntriesOrOutsideTheDriverDirectoryFails) {
  testing::InstallEmptyDriverLibrary(sys_, u"EMPTY.DLL");
  SetDeviceConfigLibraryPath("EMPTY.DLL");
  DWORD count = 0;
  EXPECT_EQ(DevConfigOpenDevice("a", "b", 0), 0u);
  EXPECT_EQ(DevConfigGetNumberOfInputTrayInfo(1, &count), 1);
  // The load succeeded and only the entry lookup failed, so this shows that the library is freed
  // on that way out too.
  EXPECT_EQ(GetModuleHandleW(u"EMPTY.DLL"), nullptr);
  // The real library copied to another folder is not loaded from there.
  ReleaseDeviceConfigLibrary();
  const auto elsewhere = sys_.Host(u"C:\\Tools\\KPZADC.DLL");
  std::filesystem::create_directories(elsewhere.parent_path());
  std::filesystem::copy_file(KP_DEVCONFIG_FAKE_PATH, elsewhere);
  // Works only because of the release above; otherwise the first path would stay and EMPTY.DLL
  // would be tried again. The copied file is the same fake that answers elsewhere, so the failure
  // comes from its place.
  SetDeviceConfigLibraryPath("C:\\Tools\\KPZADC.DLL");
  EXPECT_EQ(DevConfigOpenDevice("a", "b", 0), 0u);
  ReleaseDeviceConfigLibrary();
  SetDeviceConfigLibraryPath("..\\KPZADC.DLL");
  EXPECT_EQ(DevConfigOpenDevice("a", "b", 0), 0u);
}

TEST(MediaNames, CodesMapToTheirNames) {
  struct Case {
    DWORD code;
    const char* name;
  } cases[] = {{0, "Anything"}, {1, "stationery"}, {17, "stationery(reverse)"}, {32, "stationery(color reverse)"},
               {21, "customPaper5"}, {9, "pre-punched"}, {99, "Anything"}, {0xFFFFFFFFu, "Anything"}};
  // 99 has no row and 0xFFFFFFFF has the bit pattern of the end marker; both must give the
  // fallback name, not null.
  for (const auto& c : cases) EXPECT_STREQ(MediaNameOfCode(c.code), c.name) << c.code;
  // Every code 0 to 32 has a name of its own.
  std::vector<std::string> names;
  for (DWORD code = 0; code <= 32; ++code) names.push_back(MediaNameOfCode(code));
  // Must run before the sort, while the position in the list still equals the code.
  for (DWORD code = 1; code <= 32; ++code) EXPECT_NE(names[code], "Anything") << code;
  // std::unique compares only neighbours, so equal names must first be brought together.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
}

class DevConfigLocalTest : public ::Kppf::testing::FrameworkTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sys_.AddPrinter(u"P", u"Driver"));
    // Put needs administer access to write printer data, which a handle opened with default access
    // may lack.
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"P"), &printer_, &access));
  }
  // CADCIFLocal does not own the handle, so the fixture closes it.
  void TearDown() override { ClosePrinter(printer_); }
  void Put(const char16_t* name, const void* data, DWORD size) {
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_BINARY,
                              static_cast<LPBYTE>(const_cast<void*>(data)), size),
              ERROR_SUCCESS);
  }
  // A tray table: the count, then one 32-byte entry per (id, code, w, h).
  static std::vector<BYTE> Table(DWORD count, const std::vector<std::vector<DWORD>>& trays) {
    // The count is stored as given and the size follows `trays`, so a test can claim more trays
    // than the table holds. Bytes 4 to 7 stay zero because entries start at 8.
    std::vector<BYTE> t(8 + 32 * trays.size(), 0);
    std::memcpy(t.data(), &count, 4);
    for (size_t i = 0; i < trays.size(); ++i) {
      const size_t at = 8 + 32 * i;
      std::memcpy(&t[at + 0], &trays[i][0], 4);
      std::memcpy(&t[at + 8], &trays[i][1], 4);
      std::memcpy(&t[at + 16], &trays[i][2], 4);
      std::memcpy(&t[at + 20], &trays[i][3], 4);
    }
    return t;
  }
  HANDLE printer_ = nullptr;
};

TEST_F(DevConfigLocalTest, FixedAnswers) {
  CADCIFLocal local(printer_);
  EXPECT_EQ(local.Initialize(nullptr), 1);
  EXPECT_EQ(local.OpenDevice(nullptr, nullptr, 0), 1u);
  EXPECT_EQ(local.CloseDevice(1), 0);
  EXPECT_EQ(local.SetAttribute(1, "_KPZADC_Mode", nullptr), 0);
  EXPECT_EQ(MakeLanguageMonitorValueName("Duplex"), "LM_Duplex");
}

TEST_F(DevConfigLocalTest, ValuesMustHaveTheirExactSize) {
  const BYTE bytes[64] = {1, 2, 3, 4, 5, 6, 7, 8, 'a', 'b'};
  Put(u"LM_Two", bytes, 2);
  Put(u"LM_Four", bytes, 4);
  // Starts at the ninth byte, so the stored text is "ab" followed by 30 zeros, which end the
  // string.
  Put(u"LM_Text32", bytes + 8, 32);
  CADCIFLocal local(printer_);
  WORD w = 0;
  LONG l = 0;
  DWORD d = 0;
  EXPECT_EQ(local.GetValueBoolean(1, "Two", 0, &w), 0);
  EXPECT_EQ(w, 0x0201);
  // Four stored bytes do not fit a WORD, and further down two bytes do not fill a LONG; both
  // directions must fail.
  EXPECT_EQ(local.GetValueBoolean(1, "Four", 0, &w), 1);
  EXPECT_EQ(local.GetValueInteger(1, "Four", 0, &l), 0);
  EXPECT_EQ(l, 0x04030201);
  EXPECT_EQ(local.GetValueUInteger(1, "Four", 0, &d), 0);
  EXPECT_EQ(local.GetValueInteger(1, "Two", 0, &l), 1);
  EXPECT_EQ(local.GetValueUInteger(1, "Missing", 0, &d), 1);
  char text[64] = {};
  EXPECT_EQ(local.GetValueString(1, "Text32", 0, text, 32), 0);
  EXPECT_EQ(std::string(text), "ab");
  // The buffer could hold the 32 stored bytes, but a size of 64 is not an exact match.
  EXPECT_EQ(local.GetValueString(1, "Text32", 0, text, 64), 1);
  EXPECT_EQ(local.GetValueString(1, "Text32", 0, text, 16), 1);
}

TEST_F(DevConfigLocalTest, TrayTable) {
  // Code 99 has no name and 0 is "Anything" itself, so the first and last trays give the same text
  // by different ways.
  const auto table = Table(3, {{1, 99, 2100, 2970}, {2, 17, 2159, 2794}, {7, 0, 1, 2}});
  Put(u"LM_InputTray", table.data(), static_cast<DWORD>(table.size()));
  CADCIFLocal local(printer_);
  EXPECT_EQ(local.SelectDevice(1, 0, nullptr, nullptr, nullptr), 0);
  DWORD count = 0;
  EXPECT_EQ(local.GetNumberOfInputTrayInfo(1, &count), 0);
  EXPECT_EQ(count, 3u);
  struct Case {
    WORD index;
    LONG result;
    DWORD id, width, height;
    const char* media;
  } cases[] = {{0, 0, 1, 210000, 297000, "Anything"},
               {1, 0, 2, 215900, 279400, "stationery(reverse)"},
               {2, 0, 7, 100, 200, "Anything"},
               {3, 1, 0, 0, 0, ""}};
  for (const auto& c : cases) {
    TrayInfoRecord tray;
    // Filling with 0xCC makes the later zero checks prove that the call cleared the fields it does
    // not fill.
    std::memset(&tray, 0xCC, sizeof(tray));
    EXPECT_EQ(local.GetInputTrayInfo(1, c.index, &tray), c.result) << c.index;
    if (c.result != 0) continue;
    EXPECT_EQ(tray.trayId, c.id);
    EXPECT_EQ(tray.paperWidth, c.width);
    EXPECT_EQ(tray.paperHeight, c.height);
    EXPECT_STREQ(tray.mediaName, c.media);
    EXPECT_STREQ(tray.secondName, "");
    for (BYTE b : tray.reserved1) EXPECT_EQ(b, 0);
  }
  EXPECT_EQ(local.GetInputTrayInfo(1, 0, nullptr), 1);
}

// The table as the language monitor publishes it: the count, then a
// 32-byte record per tray from offset 4 (number, kind, number, media type,
// size code, width, height, orientation), 4 + 32 x count bytes. The entry
// seen from offset 8 is the record's kind, media type, width and height.
TEST_F(DevConfigLocalTest, TheLanguageMonitorsTable) {
  const DWORD records[2][8] = {{1, 5, 1, 1, 0, 2100, 2970, 1}, {2, 3, 2, 17, 0, 2159, 2794, 1}};
  // 4 + 2 * 32 = 68 bytes, four fewer than Table would build for two trays. Entry 1 starts at 8 +
  // 32 = 40, which is 4 bytes into the second record at 36, so its id is the 3 and its media code,
  // 8 bytes on, the 17.
  std::vector<BYTE> table(4 + sizeof records);
  const DWORD count = 2;
  std::memcpy(table.data(), &count, 4);
  std::memcpy(table.data() + 4, records, sizeof records);
  Put(u"LM_InputTray", table.data(), static_cast<DWORD>(table.size()));
  CADCIFLocal local(printer_);
  EXPECT_EQ(local.SelectDevice(1, 0, nullptr, nullptr, nullptr), 0);
  DWORD n = 0;
  EXPECT_EQ(local.GetNumberOfInputTrayInfo(1, &n), 0);
  EXPECT_EQ(n, 2u);
  TrayInfoRecord tray{};
  ASSERT_EQ(local.GetInputTrayInfo(1, 1, &tray), 0);
  EXPECT_EQ(tray.trayId, 3u);
  EXPECT_EQ(tray.paperWidth, 215900u);
  EXPECT_EQ(tray.paperHeight, 279400u);
  EXPECT_STREQ(tray.mediaName, "stationery(reverse)");
  ASSERT_EQ(local.GetInputTrayInfo(1, 0, &tray), 0);
  EXPECT_EQ(tray.trayId, 5u);
  EXPECT_EQ(tray.paperWidth, 210000u);
}

TEST_F(DevConfigLocalTest, TablesThatDoNotReadOrClaimTooMuch) {
  struct Case {
    const char* label;
    std::vector<BYTE> table;  // empty: no value
    LONG select;
    // `select` and `number` are the expected results of SelectDevice and GetNumberOfInputTrayInfo.
    // They differ only for the table with no trays, which reads well but offers nothing to select.
    LONG number;
  } cases[] = {
      {"missing", {}, 1, 1},
      {"no trays", Table(0, {}), 1, 0},
      {"more trays than held", Table(2, {{1, 0, 1, 1}}), 1, 1},
      {"short header", std::vector<BYTE>{1, 0}, 1, 1},
      // One tray, its entry cut before its height.
      {"entry cut short", [] {
         auto t = Table(1, {{1, 0, 1, 1}});
         // Leaves 31 bytes, one less than the 8 + 24 = 32 that a single tray needs.
         t.resize(8 + 23);
         return t;
       }(), 1, 1},
  };
  for (const auto& c : cases) {
    // Removes the previous round's table, so a case without a value really finds none. The result
    // is ignored because there may be nothing to delete.
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"LM_InputTray"));
    if (!c.table.empty()) Put(u"LM_InputTray", c.table.data(), static_cast<DWORD>(c.table.size()));
    CADCIFLocal local(printer_);
    EXPECT_EQ(local.SelectDevice(1, 0, nullptr, nullptr, nullptr), c.select) << c.label;
    DWORD count = 99;
    EXPECT_EQ(local.GetNumberOfInputTrayInfo(1, &count), c.number) << c.label;
    TrayInfoRecord tray{};
    EXPECT_EQ(local.GetInputTrayInfo(1, 0, &tray), 1) << c.label;
    EXPECT_EQ(local.GetInputTrayInfo(1, 1, &tray), 1) << c.label;
  }
}

}  // namespace
}  // namespace Kppf
