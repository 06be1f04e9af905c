/*
 * Checks CVlkInfo against an emulated spooler, registry and INI file. The fixture makes a driver
 * and a printer and supplies a manager whose answer for the document file each test can change.
 * Helpers fill the three stores directly, so loads are checked without relying on Save, and most
 * tests put different bytes in each store so that the loaded bytes tell which one answered. The
 * INI tests also pin the exact text on disk, and the failure tests check that the held data
 * outlives a refused write.
 */
#include "framework/settings/vlk_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "compat/profile.h"
#include "compat/registry.h"
#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"
#include "framework/model/description_cache.h"
#include "framework/model/per_printer_key.h"
#include "framework/platform/printer_data.h"
#include "framework/platform/text_conv.h"
#include "framework/testing/fake_device_model_mgr.h"
#include "framework/testing/framework_fixture.h"

namespace Kppf {
namespace {

using compat::testing::ReadHostFile;
using compat::testing::WriteHostFile;
using Bytes = std::vector<BYTE>;

// A manager that answers only "DocPropFileName".
class DocPropManager : public testing::StubDeviceModelMgr {
 public:
  // An unset docPropFile makes the query fail, while an empty string succeeds with an empty name;
  // the two reach the fallback by different branches of DocPropFilePath.
  HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& option) override {
    if (feature != "DocPropFileName" || !docPropFile) return E_FAIL;
    option = *docPropFile;
    return S_OK;
  }
  std::optional<std::u16string> docPropFile;
};

constexpr char16_t kIni[] = u"C:\\Windows\\Temp\\kp1A2B.tmp";

class VlkInfoTest : public ::Kppf::testing::FrameworkTest {
 protected:
  static constexpr char16_t kDescription[] = u"C:\\drv\\model.dxd";

  // The driver goes in before Open, which adds printers that refer to it by name. The temporary
  // folder is created because a save into a missing folder fails, as
  // FailedWritesReportFalseAndKeepTheData relies on.
  void SetUp() override {
    WriteHostFile(sys_.Host(kDescription), "*RegSubKey: \"Kp\\Drv\"\n*Feature: Duplex\n{\n*Option: None\n}\n");
    std::filesystem::create_directories(sys_.Host(u"C:\\Windows\\Temp"));
    compat::SpoolerDriver d;
    d.name = u"Driver";
    d.dependentFiles = {kDescription};
    ASSERT_TRUE(sys_->spooler().AddDriver(d));
    printer_ = Open(u"P1", true);
    manager_.docPropFile = kIni;
  }
  void TearDown() override {
    for (HANDLE h : handles_) ClosePrinter(h);
  }
  // Adds a printer of its own and opens it; TearDown closes the handle. With `canSetData` false
  // the printer lacks the right to set printer data and is opened without asking for any access,
  // which makes registry saves fail.
  HANDLE Open(const std::u16string& name, bool canSetData) {
    compat::SpoolerPrinter p;
    p.name = name;
    p.driverName = u"Driver";
    p.rights.setPrinterData = canSetData;
    EXPECT_TRUE(sys_->spooler().AddPrinter(p));
    // OpenPrinterW takes a non-const name, hence the local copy.
    std::u16string n = name;
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW defaults{};
    defaults.DesiredAccess = PRINTER_ALL_ACCESS;
    EXPECT_TRUE(OpenPrinterW(n.data(), &h, canSetData ? &defaults : nullptr));
    handles_.push_back(h);
    return h;
  }

  // The three stores, written as their own formats.
  void PutPrinterData(Bytes bytes, HANDLE printer = nullptr) {
    printer = printer ? printer : printer_;
    // The length is stored first because the binary writer empties the vector it is given; that is
    // also why `bytes` comes by value.
    ASSERT_TRUE(SetPrinterDataDword(printer, u"VLKInfo", u"VLKInfoSize", static_cast<DWORD>(bytes.size())));
    ASSERT_TRUE(SetPrinterDataBinary(printer, u"VLKInfo", u"VLKInfo", bytes));
  }
  void PutPerUser(Bytes bytes, HANDLE printer = nullptr) {
    printer = printer ? printer : printer_;
    ASSERT_TRUE(SetPerPrinterDword(printer, u"VLKInfo", u"VLKInfoSize", static_cast<DWORD>(bytes.size())));
    ASSERT_TRUE(SetPerPrinterBinary(printer, u"VLKInfo", u"VLKInfo", bytes));
  }
  // An INI file with the given texts under the hex-4 keys.
  void PutIni(const std::string& sizeValue, const std::string& dataValue) {
    // Both values go in as given, without encoding, so a test can write damaged text. The section
    // in front makes the reader find the right one.
    WriteHostFile(sys_.Host(kIni), "[Other]\nx=1\n[VLKInfo]\n" + Utf8(WideToHex4(u"VLKInfoSize")) + "=" + sizeValue +
                                       "\n" + Utf8(WideToHex4(u"VLKInfo")) + "=" + dataValue + "\n");
  }
  static std::string Utf8(const std::u16string& s) { return WideToUtf8(s); }
  // Gives the stored form of a text, for example "0032" for "2".
  static std::string Hex4(const std::string& s) { return Utf8(WideToHex4(Utf8ToWide(s))); }

  // Looks only at the length, which Save writes before the bytes, so even a half-finished save
  // would be noticed.
  bool PrinterDataExists() {
    DWORD size = 0;
    return GetPrinterDataDword(printer_, u"VLKInfo", u"VLKInfoSize", size);
  }
  bool PerUserExists() {
    DWORD size = 0;
    return GetPerPrinterDword(printer_, u"VLKInfo", u"VLKInfoSize", size);
  }

  std::vector<HANDLE> handles_;
  HANDLE printer_ = nullptr;
  DocPropManager manager_;
};

TEST_F(VlkInfoTest, SaveBeforeSetDataWritesNothing) {
  CVlkInfo info(&manager_);
  EXPECT_FALSE(info.IsDataSet());
  for (int32_t type : {1, 2, 3, 4}) {
    EXPECT_TRUE(info.Save(printer_, type)) << type;
  }
  EXPECT_FALSE(PrinterDataExists());
  EXPECT_FALSE(PerUserExists());
  EXPECT_FALSE(std::filesystem::exists(sys_.Host(kIni)));
  EXPECT_EQ(info.GetPrinter(), nullptr);  // not even the printer is taken
}

TEST_F(VlkInfoTest, RegistryStoresRoundTrip) {
  for (int32_t type : {1, 2}) {
    CVlkInfo writer(&manager_);
    // The last byte is the store type. Type 1 runs first and leaves its block in printer data, so
    // if the type 2 load fell through to there it would return 0x01 instead of 0x02.
    writer.SetData({0x00, 0xFF, 0x10, static_cast<BYTE>(type)});
    ASSERT_TRUE(writer.Save(printer_, type)) << type;
    EXPECT_EQ(writer.GetData(), (Bytes{0x00, 0xFF, 0x10, static_cast<BYTE>(type)}));  // kept after the write
    // No manager is given, since the registry stores do not need one.
    CVlkInfo reader(nullptr);
    EXPECT_TRUE(reader.Load(printer_, type)) << type;
    EXPECT_EQ(reader.GetData(), (Bytes{0x00, 0xFF, 0x10, static_cast<BYTE>(type)})) << type;
  }
  DWORD size = 0;
  ASSERT_TRUE(GetPerPrinterDword(printer_, u"VLKInfo", u"VLKInfoSize", size));
  EXPECT_EQ(size, 4u);
  ASSERT_TRUE(GetPrinterDataDword(printer_, u"VLKInfo", u"VLKInfoSize", size));
  EXPECT_EQ(size, 4u);
}

TEST_F(VlkInfoTest, EmptyDataWritesLengthZeroAndAnEmptyBinary) {
  CVlkInfo info(&manager_);
  info.SetData({});
  ASSERT_TRUE(info.Save(printer_, 1));
  // The starting values 7 and 99 differ from the expected zeros, so a zero must come from the
  // calls.
  DWORD size = 7;
  ASSERT_TRUE(GetPrinterDataDword(printer_, u"VLKInfo", u"VLKInfoSize", size));
  EXPECT_EQ(size, 0u);
  DWORD type = 0, needed = 99;
  // A size query without a buffer succeeds only because the value is empty; with bytes present it
  // would report ERROR_MORE_DATA.
  EXPECT_EQ(GetPrinterDataExW(printer_, u"PrinterDriverData\\VLKInfo", u"VLKInfo", &type, nullptr, 0, &needed),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(needed, 0u);
}

TEST_F(VlkInfoTest, LoadFallsBackFromIniToUserToPrinterData) {
  struct Case {
    const char* name;
    bool ini, user, printer;
    bool ok;
    Bytes want;
  } cases[] = {
      {"all three: the INI file", true, true, true, true, {0x11}},
      {"no INI: the user key", false, true, true, true, {0x22}},
      {"only printer data", false, false, true, true, {0x33}},
      {"INI and printer data", true, false, true, true, {0x11}},
      {"nothing", false, false, false, false, {}},
  };
  int next = 0;
  for (const auto& c : cases) {
    HANDLE printer = Open(u"Printer" + Utf8ToWide(std::to_string(next++)), true);  // stores of its own
    // The INI path is shared by the rows, unlike the printers, so the previous row's file has to
    // go.
    std::filesystem::remove(sys_.Host(kIni));
    // "1111" is the byte 0x11 followed by its check sum, also 0x11.
    if (c.ini) PutIni(Hex4("1"), "1111");
    if (c.user) PutPerUser({0x22}, printer);
    if (c.printer) PutPrinterData({0x33}, printer);
    for (int32_t type : {3, 4}) {
      CVlkInfo info(&manager_);
      // Old data that Load must discard: the row without stores expects an empty block, not 0x99.
      info.SetData({0x99});
      EXPECT_EQ(info.Load(printer, type), c.ok) << c.name;
      EXPECT_EQ(info.GetData(), c.want) << c.name;
      EXPECT_EQ(info.GetPrinter(), printer);
    }
  }
}

TEST_F(VlkInfoTest, DamagedIniFileFallsBackToTheUserKey) {
  PutPerUser({0x22, 0x23});
  // The data text "010203" is the bytes 01 and 02 with check sum 03, so it is sound only with
  // length 2. Length 3 would need eight digits, "010204" has the wrong sum, 4294967296 is one more
  // than 32 bits hold, and 100000 bytes would need 200002 characters in a far smaller file.
  struct Case {
    const char* name;
    std::string size;
    std::string data;
  } cases[] = {
      {"length not decimal", Hex4("2x"), "010203"},
      {"length not hex-4", "zz", "010203"},
      {"length decodes to nothing", "", "010203"},
      {"length key missing", "", ""},
      {"length beyond 32 bits", Hex4("4294967296"), "010203"},
      {"length larger than the file", Hex4("100000"), "010203"},
      {"check sum wrong", Hex4("2"), "010204"},
      {"fewer bytes than the length", Hex4("3"), "010203"},
      {"text NoData", "NoData", "010203"},
  };
  for (const auto& c : cases) {
    // PutIni always writes the length key, so this row writes its file itself.
    if (std::string(c.name) == "length key missing") {
      WriteHostFile(sys_.Host(kIni), "[VLKInfo]\n" + Utf8(WideToHex4(u"VLKInfo")) + "=010203\n");
    } else {
      PutIni(c.size, c.data);
    }
    CVlkInfo info(&manager_);
    EXPECT_TRUE(info.Load(printer_, 3)) << c.name;
    EXPECT_EQ(info.GetData(), (Bytes{0x22, 0x23})) << c.name;
  }
  // The same data with the right length loads from the file, which shows that the damage alone
  // caused the fallbacks above.
  PutIni(Hex4("2"), "010203");  // the sound form for comparison
  CVlkInfo info(&manager_);
  EXPECT_TRUE(info.Load(printer_, 3));
  EXPECT_EQ(info.GetData(), (Bytes{0x01, 0x02}));
}

TEST_F(VlkInfoTest, EmptyOrMissingDocumentFileFallsBack) {
  PutPrinterData({0x33});
  // First the query fails, then it succeeds with an empty name. The user key is empty here, so
  // each load goes on to printer data.
  for (std::optional<std::u16string> name : {std::optional<std::u16string>(), std::optional<std::u16string>(u"")}) {
    manager_.docPropFile = name;
    CVlkInfo info(&manager_);
    EXPECT_TRUE(info.Load(printer_, 3));
    EXPECT_EQ(info.GetData(), (Bytes{0x33}));
  }
  manager_.docPropFile = kIni;
  WriteHostFile(sys_.Host(kIni), "");  // size 0
  CVlkInfo info(&manager_);
  EXPECT_TRUE(info.Load(printer_, 4));
  EXPECT_EQ(info.GetData(), (Bytes{0x33}));
  CVlkInfo noManager(nullptr);
  EXPECT_TRUE(noManager.Load(printer_, 3));
  EXPECT_EQ(noManager.GetData(), (Bytes{0x33}));
}

TEST_F(VlkInfoTest, IniFormIsHexKeysAndStructText) {
  // An unrelated section that the save has to leave in place.
  WriteHostFile(sys_.Host(kIni), "[NonDev]\nkeep=1\n");
  CVlkInfo info(&manager_);
  // Twelve bytes give a length of two decimal digits, so the encoding of more than one character
  // is checked. Their sum is 0x2C5, of which the check sum keeps the low byte C5.
  info.SetData({0x01, 0x02, 0x03, 0xFF, 0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70});
  ASSERT_TRUE(info.Save(printer_, 3));
  const std::u16string sizeKey = WideToHex4(u"VLKInfoSize");
  // Eleven characters at four digits each.
  EXPECT_EQ(sizeKey.size(), 44u);
  char16_t buffer[128];
  DWORD n = GetPrivateProfileStringW(u"VLKInfo", sizeKey.c_str(), u"", buffer, 128, kIni);
  EXPECT_EQ(std::u16string(buffer, n), u"00310032");  // "12"
  n = GetPrivateProfileStringW(u"VLKInfo", WideToHex4(u"VLKInfo").c_str(), u"", buffer, 128, kIni);
  EXPECT_EQ(std::u16string(buffer, n), u"010203FF0010203040506070C5");  // sum 0x2C5
  n = GetPrivateProfileStringW(u"VLKInfo", u"VLKInfoSize", u"none", buffer, 128, kIni);
  EXPECT_EQ(std::u16string(buffer, n), u"none");  // never the plain name
  n = GetPrivateProfileStringW(u"NonDev", u"keep", u"", buffer, 128, kIni);
  EXPECT_EQ(std::u16string(buffer, n), u"1");
  EXPECT_FALSE(PrinterDataExists());
  EXPECT_FALSE(PerUserExists());
}

TEST_F(VlkInfoTest, JobTimeSaveWritesTheFileItsLoadReads) {
  for (int32_t type : {3, 4}) {
    // Without this, type 4 could find the file that type 3 wrote.
    std::filesystem::remove(sys_.Host(kIni));
    CVlkInfo writer(&manager_);
    writer.SetData({0xAB, static_cast<BYTE>(type)});
    ASSERT_TRUE(writer.Save(printer_, type)) << type;
    CVlkInfo reader(&manager_);
    EXPECT_TRUE(reader.Load(printer_, type)) << type;
    EXPECT_EQ(reader.GetData(), (Bytes{0xAB, static_cast<BYTE>(type)})) << type;
  }
  // Empty data survives the INI round trip too.
  CVlkInfo writer(&manager_);
  writer.SetData({});
  ASSERT_TRUE(writer.Save(printer_, 4));
  // Put there as a decoy: if the empty block were taken for a missing one, the load would fall
  // back and return 0x22.
  PutPerUser({0x22});
  CVlkInfo reader(&manager_);
  EXPECT_TRUE(reader.Load(printer_, 4));
  EXPECT_EQ(reader.GetData(), Bytes{});
}

TEST_F(VlkInfoTest, DocumentFileIsOnlyTheBaseNameInTheTemporaryFolder) {
  PutPerUser({0x22});
  std::filesystem::create_directories(sys_.Host(u"C:\\Other"));
  WriteHostFile(sys_.Host(u"C:\\Other\\evil.ini"), "[VLKInfo]\n" + Utf8(WideToHex4(u"VLKInfoSize")) + "=" + Hex4("1") +
                                                       "\n" + Utf8(WideToHex4(u"VLKInfo")) + "=1111\n");
  const std::string before = ReadHostFile(sys_.Host(u"C:\\Other\\evil.ini"));
  // Names that give no file: saves fail, loads fall back to the user key.
  for (const char16_t* name : {u"..", u"C:evil.ini", u"x.ini:stream"}) {
    manager_.docPropFile = name;
    CVlkInfo info(&manager_);
    info.SetData({0x55});
    EXPECT_FALSE(info.Save(printer_, 3));
    EXPECT_FALSE(info.Save(printer_, 4));
    EXPECT_EQ(info.GetData(), Bytes{0x55});
    EXPECT_TRUE(info.Load(printer_, 3));
    EXPECT_EQ(info.GetData(), Bytes{0x22});  // the user key
  }
  // Another folder is not used: the file of that base name in the temporary
  // folder is, and the named file is neither read nor written.
  for (const char16_t* name : {u"C:\\Other\\evil.ini", u"C:\\Windows\\Temp\\..\\..\\Other\\evil.ini"}) {
    // The save at the end of the previous pass created this file; left in place, it would answer
    // the fresh load with 0x55 instead of the user key's 0x22.
    std::filesystem::remove(sys_.Host(u"C:\\Windows\\Temp\\evil.ini"));
    manager_.docPropFile = name;
    CVlkInfo fresh(&manager_);
    EXPECT_TRUE(fresh.Load(printer_, 3));
    EXPECT_EQ(fresh.GetData(), Bytes{0x22});  // not the 0x11 of the named file
    CVlkInfo info(&manager_);
    info.SetData({0x55});
    EXPECT_TRUE(info.Save(printer_, 3));
    EXPECT_TRUE(std::filesystem::exists(sys_.Host(u"C:\\Windows\\Temp\\evil.ini")));
  }
  // Comparing the whole text would reveal any write to the named file.
  EXPECT_EQ(ReadHostFile(sys_.Host(u"C:\\Other\\evil.ini")), before);
  // A bare name is taken in the temporary folder.
  manager_.docPropFile = u"kp1A2B.tmp";
  // Saved under the bare name and read back under the full path, so both must lead to the same
  // file.
  CVlkInfo info(&manager_);
  info.SetData({0x66});
  ASSERT_TRUE(info.Save(printer_, 3));
  manager_.docPropFile = kIni;
  CVlkInfo reader(&manager_);
  EXPECT_TRUE(reader.Load(printer_, 3));
  EXPECT_EQ(reader.GetData(), Bytes{0x66});
}

TEST_F(VlkInfoTest, FailedWritesReportFalseAndKeepTheData) {
  // Opened without the right to set data, so both registry saves are refused.
  HANDLE locked = Open(u"Locked", false);
  CVlkInfo info(&manager_);
  info.SetData({1, 2, 3});
  EXPECT_FALSE(info.Save(locked, 1));
  EXPECT_FALSE(info.Save(locked, 2));  // no identity: no per-user key
  // Save takes the printer before it writes, so a failed save still changes it.
  EXPECT_EQ(info.GetPrinter(), locked);
  EXPECT_EQ(info.GetData(), (Bytes{1, 2, 3}));

  std::filesystem::remove_all(sys_.Host(u"C:\\Windows\\Temp"));  // the file cannot be written
  EXPECT_FALSE(info.Save(printer_, 3));
  EXPECT_FALSE(info.Save(printer_, 4));
  EXPECT_EQ(info.GetData(), (Bytes{1, 2, 3}));
  // Here the save stops for want of a path, before any write is tried.
  manager_.docPropFile = u"";
  EXPECT_FALSE(info.Save(printer_, 3));
}

TEST_F(VlkInfoTest, OtherTypesNeitherReadNorWrite) {
  PutPrinterData({0x33});
  for (int32_t type : {0, 5, 6, -1}) {
    CVlkInfo info(&manager_);
    // With data set, the true from Save comes from the default branch of its switch and not from
    // the early return for unset data.
    info.SetData({0x77});
    EXPECT_TRUE(info.Save(printer_, type));
    EXPECT_TRUE(info.Load(printer_, type));
    // Load clears the data before it looks at the type, so an unknown type still empties it.
    EXPECT_EQ(info.GetData(), Bytes{});  // emptied, nothing read
  }
  EXPECT_FALSE(PerUserExists());
  EXPECT_FALSE(std::filesystem::exists(sys_.Host(kIni)));
  // Printer data still holds 0x33, so none of the saves above wrote 0x77 there.
  CVlkInfo info(nullptr);
  EXPECT_TRUE(info.Load(printer_, 1));
  EXPECT_EQ(info.GetData(), Bytes{0x33});
}

}  // namespace
}  // namespace Kppf
