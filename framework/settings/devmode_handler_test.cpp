/*
 * Runs CDevmodeHandler against a simulated spooler and checks the section bytes, the stores and
 * the public DEVMODE fields it leaves behind. The fixture starts a printer of a three-feature
 * model, optionally with a stored-default file and limited rights, and builds the parameter blocks
 * that a core driver would pass. Most tests walk a table of cases and make a new handler for each,
 * because a handler that has cached a default no longer reads the stores. Buffers are filled with
 * telling byte patterns, so a byte that was copied, kept or renewed can be told apart. Printer,
 * file contents and locale must be set before the handler call that depends on them.
 */
#include "framework/settings/devmode_handler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "compat/spooler.h"
#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"
#include "compat/windows.h"
#include "framework/settings/device_model_plugin.h"
#include "framework/settings/dm_lite_access.h"
#include "framework/testing/feature_fixture.h"

namespace Kppf {
namespace {

using compat::testing::ReadHostFile;
using compat::testing::WriteHostFile;

// Three values in the section: a PickOne byte, the paper-handling switch and
// a byte array (its bytes are never set from a default).
constexpr char kDescription[] =
    "*Feature: Toner\n{\n*OEMDataType: OEMDM_MUST\n*DMOrder: 1\n*DataType: BYTE\n*InputType: PickOne\n"
    "*DefaultOption: Dark\n*Option: Light\n*Option: Dark\n*Option: Medium\n}\n"
    "*Feature: ChangePaperInfoHandling\n{\n*OEMDataType: OEMDM_MUST\n*DMOrder: 2\n*DataType: BYTE\n"
    "*InputType: PickOne\n*DefaultOption: Off\n*Option: Off\n{\n*Value: 0\n}\n*Option: On\n{\n*Value: 1\n}\n}\n"
    "*Feature: Stamp\n{\n*OEMDataType: OEMDM_MUST\n*DMOrder: 3\n*DataType: BYTE(4)\n*DefaultOption: 01020304\n}\n";
// One byte for Toner, one for ChangePaperInfoHandling and four for Stamp; with the 28-byte header
// the section takes 34.
constexpr DWORD kDataSize = 6;
constexpr DWORD kSectionSize = kDataSize + kPluginDevmodeHeaderSize;
constexpr DWORD kCorePartSize = 16;

// A public DEVMODE followed by a Unidrv private part that gives its own
// length and then a plug-in section of `sectionSize` bytes.
struct Devmode {
  // With the default section the block is 220 + 16 + 34 = 270 bytes and dmDriverExtra is 50. A
  // section size of 0 leaves just the core driver's part.
  explicit Devmode(DWORD sectionSize = kSectionSize, BYTE fill = 0)
      : bytes(sizeof(DEVMODEW) + kCorePartSize + sectionSize, fill) {
    // `fill` is meant for the section alone, so the public fields and the core part are set back
    // to zero before they are filled in.
    std::memset(bytes.data(), 0, sizeof(DEVMODEW) + kCorePartSize);
    Public()->dmSize = sizeof(DEVMODEW);
    Public()->dmDriverExtra = static_cast<WORD>(kCorePartSize + sectionSize);
    // The core part states its own length; a single byte is enough for 16.
    bytes[sizeof(DEVMODEW) + kUnidrvPrivateLengthOffset] = static_cast<BYTE>(kCorePartSize);
  }
  DEVMODEW* Public() { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
  // The pointer leads into `bytes`, so the Devmode must outlive a parameter block made from it.
  // With a section size of 0 it points just past the end.
  BYTE* SectionBytes() { return bytes.data() + sizeof(DEVMODEW) + kCorePartSize; }
  PluginDevmodeHeader* Section() { return reinterpret_cast<PluginDevmodeHeader*>(SectionBytes()); }
  std::vector<BYTE> bytes;
};

// The fill stays visible behind the header. The version goes in last, because the header writer
// puts in its own. `size` must be at least the header's 28 bytes.
std::vector<BYTE> SectionOf(DWORD size, DWORD version, BYTE fill) {
  std::vector<BYTE> s(size, fill);
  auto* h = reinterpret_cast<PluginDevmodeHeader*>(s.data());
  WriteNewPluginHeader(h, size);
  h->version = h->versionCopy = version;
  return s;
}

// Each StartPrinter call adds a printer, and the handle and names then refer to the newest one, so
// a test can loop over cases without the stores of one reaching the next.
class DevmodeHandlerTest : public testing::FeatureTest {
 protected:
  void SetUp() override {
    FeatureTest::SetUp();
    // A4 is the starting locale, so a new header gets letterLocaleFlag 0 unless a test sets Letter
    // first.
    sys_->setLocale({49, 0, DMPAPER_A4, 0x0407});
  }

  // A printer of the model; `dxdm` lists a stored-default file (written with
  // `fileBytes`), `administer` whether the user may administer the printer.
  void StartPrinter(bool unidrv = true, bool dxdm = true, const std::string& fileBytes = "",
                    bool administer = true) {
    Start(kDescription, unidrv);
    ASSERT_FALSE(HasFatalFailure());
    // The first start gives A, the second B, which is how the driver and printer of this start are
    // found again below.
    const std::u16string n(1, static_cast<char16_t>(u'A' + starts_ - 1));
    if (dxdm) {
      dxdm_ = dir_ + u"feature" + n + u".dxdm";
      // The file is written even when `fileBytes` is empty: the handler rewrites an existing file
      // and does not create one.
      WriteHostFile(sys_.Host(dxdm_), fileBytes);
      compat::SpoolerDriver driver = *sys_->spooler().FindDriver(u"Feature Driver " + n);
      // Another dependent file comes first, so the stored default has to be found by its extension
      // and not by its place in the list.
      driver.dependentFiles.push_back(u"readme.txt");
      driver.dependentFiles.push_back(dxdm_);
      // The changed copy is added as a driver under a name of its own, and the printer is then
      // moved over to it.
      driver.name += u" with a stored default";
      ASSERT_TRUE(sys_->spooler().AddDriver(driver));
      ASSERT_TRUE(sys_->spooler().EditPrinter(u"Feature Printer " + n,
                                              [&](compat::SpoolerPrinter& p) { p.driverName = driver.name; }));
    } else {
      dxdm_.clear();
    }
    printerName_ = u"Feature Printer " + n;
    compat::PrinterRights rights;
    rights.administer = administer;
    // Without `administer`, opening the printer by name with full access is refused, which is what
    // the handler's printer-data writes depend on.
    ASSERT_TRUE(sys_->spooler().SetRights(printerName_, rights));
  }

  // The place in the list matters, since a paper number is looked up as a position. Forms 1 to 8
  // are 1010 to 1080 wide and 1500 long in tenths of a millimetre; the ninth is 2100 x 2970, so
  // paper 9 finds the A4 size.
  void AddForms() {
    for (int i = 1; i <= 9; ++i) {
      compat::SpoolerForm form;
      form.name = u"Form " + std::u16string(1, static_cast<char16_t>(u'0' + i));
      form.size = i == 9 ? SIZEL{210000, 297000} : SIZEL{100000 + i * 1000, 150000};
      ASSERT_TRUE(sys_->spooler().AddForm(form));
    }
  }

  std::vector<BYTE> PrinterData() {
    std::vector<BYTE> data(kMaxPluginSectionSize);
    DWORD type = 0, needed = 0;
    if (GetPrinterDataExW(printer_, reinterpret_cast<LPCWSTR>(u"PrinterDriverData"),
                          reinterpret_cast<LPCWSTR>(u"Default OEM DevMode"), &type, data.data(),
                          static_cast<DWORD>(data.size()), &needed) != ERROR_SUCCESS) {
      // An empty vector stands for "no value stored", which the tests compare with directly.
      return {};
    }
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    data.resize(needed);
    return data;
  }
  void SetPrinterData(const std::vector<BYTE>& bytes) {
    // The writer's spelling; the reader's differs only in case.
    ASSERT_EQ(SetPrinterDataExW(printer_, reinterpret_cast<LPCWSTR>(u"PrinterDriverData"),
                                reinterpret_cast<LPCWSTR>(u"Default OEM Devmode"), REG_BINARY,
                                const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  // The file is emptied, not removed, so it stays listed and can be written again. The value may
  // be absent already, so the delete's result is not looked at.
  void ClearStores() {
    DeletePrinterDataExW(printer_, reinterpret_cast<LPCWSTR>(u"PrinterDriverData"),
                         reinterpret_cast<LPCWSTR>(u"Default OEM DevMode"));
    if (!dxdm_.empty()) WriteHostFile(sys_.Host(dxdm_), "");
  }
  std::vector<BYTE> FileBytes() {
    const std::string s = ReadHostFile(sys_.Host(dxdm_));
    return std::vector<BYTE>(s.begin(), s.end());
  }
  // Built from a range, so zero bytes inside the section are kept.
  static std::string Text(const std::vector<BYTE>& bytes) { return std::string(bytes.begin(), bytes.end()); }

  // A parameter block over the input and output DEVMODEs.
  static OEMDMPARAM Params(HANDLE printer, Devmode* in, Devmode* out, DWORD bufSize = kSectionSize) {
    // A null Devmode gives null public and section pointers. `bufSize` is only the size claimed,
    // so a test can announce a buffer smaller than the real one.
    OEMDMPARAM p{};
    p.cbSize = sizeof p;
    p.hPrinter = printer;
    p.pPublicDMIn = in ? in->Public() : nullptr;
    p.pOEMDMIn = in ? in->SectionBytes() : nullptr;
    p.pPublicDMOut = out ? out->Public() : nullptr;
    p.pOEMDMOut = out ? out->SectionBytes() : nullptr;
    p.cbBufSize = bufSize;
    return p;
  }

  // The option a plug-in feature holds in `section`.
  std::string Option(PluginDevmodeHeader* section, const char* feature) {
    CDeviceModel_PlugIn model(description_.get(), section, printer_);
    const char* option = nullptr;
    // The text in angle brackets is no option of the model, so a failed query shows up as a
    // mismatch.
    if (model.GetOption(feature, &option) != S_OK || option == nullptr) return "<fail>";
    return option;
  }
  void SetOption(PluginDevmodeHeader* section, const char* feature, const char* option) {
    // Writes through the plug-in's own model, so the byte lands where the handler will later read
    // the feature.
    CDeviceModel_PlugIn model(description_.get(), section, printer_);
    const PRINT_FEATURE_OPTION pair{feature, option};
    ASSERT_EQ(model.SetOption(&pair, nullptr), S_OK) << feature << "=" << option;
  }

  std::u16string dxdm_;
  std::u16string printerName_;
};

// --- size and default -------------------------------------------------------

TEST_F(DevmodeHandlerTest, FreshPrinterBuildsTheDefaultFromTheFeatureDefaultsAndStoresIt) {
  // The rows differ in which stores can be written: both, printer data alone, and the file alone.
  struct Case {
    const char* name;
    bool dxdm, administer, letter;
  } cases[] = {
      {"file and full access, A4", true, true, false},
      {"no file, Letter", false, true, true},
      {"file, no full access", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartPrinter(true, c.dxdm, "", c.administer);
    ASSERT_FALSE(HasFatalFailure());
    if (c.letter) sys_->setLocale({1, 1, DMPAPER_LETTER, 0x0409});
    else sys_->setLocale({49, 0, DMPAPER_A4, 0x0407});
    // Whole seconds: the file times keep 100-nanosecond steps only.
    const std::filesystem::file_time_type old = std::chrono::floor<std::chrono::seconds>(
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(48));
    // Set two days back, so a rewrite that did not restore the time would be noticed.
    if (c.dxdm) std::filesystem::last_write_time(sys_.Host(dxdm_), old);

    CDevmodeHandler handler(printer_, kPluginKindUi);
    // An empty file or no file holds no usable default, so the size comes from the model: 6 + 28.
    EXPECT_EQ(handler.GetPrivateDevmodeSize(), kSectionSize);
    // The input carries no plug-in section, and the output is filled with 0x77 to show which bytes
    // the build leaves alone.
    Devmode in(0), out(kSectionSize, 0x77);
    OEMDMPARAM params = Params(printer_, &in, &out);
    // Nothing is stored yet. This failure is what sends a caller on to BuildDefault.
    EXPECT_EQ(handler.GetStoredDefault(&params, true), E_FAIL);
    ASSERT_EQ(handler.BuildDefault(&params, manager_.get()), S_OK);

    const PluginDevmodeHeader* h = out.Section();
    EXPECT_EQ(h->size, kSectionSize);
    EXPECT_EQ(h->signature, kPluginDevmodeSignature);
    EXPECT_EQ(h->version, GetPluginVersion());
    EXPECT_EQ(h->sizeCopy, kSectionSize);
    EXPECT_EQ(h->initialFlag, 1);
    EXPECT_EQ(h->letterLocaleFlag, c.letter ? 1 : 0);
    // Dark is the second option listed, so this cannot pass on a byte that was simply left at
    // zero.
    EXPECT_EQ(Option(out.Section(), "Toner"), "Dark");
    EXPECT_EQ(Option(out.Section(), "ChangePaperInfoHandling"), "Off");
    // The byte array keeps what the buffer held.
    const std::vector<BYTE> section(out.SectionBytes(), out.SectionBytes() + kSectionSize);
    EXPECT_EQ(std::vector<BYTE>(section.end() - 4, section.end()), std::vector<BYTE>(4, 0x77));

    // The user's rights matter for printer data alone; the file below is expected in both rows
    // that list one.
    EXPECT_EQ(PrinterData(), c.administer ? section : std::vector<BYTE>{});
    if (c.dxdm) {
      EXPECT_EQ(FileBytes(), section);
      EXPECT_EQ(std::filesystem::last_write_time(sys_.Host(dxdm_)), old);
    }

    // Later requests come from the cache, whatever the stores hold now.
    ClearStores();
    // Zero-filled, so the bytes compared at the end can only have come from the cache.
    Devmode again(kSectionSize, 0);
    OEMDMPARAM second = Params(printer_, &in, &again);
    EXPECT_EQ(handler.GetPrivateDevmodeSize(), kSectionSize);
    // The locale test is on and the default is still fresh, but it was made under the same locale,
    // so it is handed out.
    ASSERT_EQ(handler.GetStoredDefault(&second, true), S_OK);
    EXPECT_EQ(std::vector<BYTE>(again.SectionBytes(), again.SectionBytes() + kSectionSize), section);
  }
}

TEST_F(DevmodeHandlerTest, StoredDefaultIsUsedOnlyWithACompatibleVersionAndAtLeastOneDataByte) {
  // Versions that share the high word 0x6405 are accepted whatever the low word; 0x6404 and 0x6406
  // are refused. The 28-byte row is a header without data, and the last row claims 70000 bytes
  // where 34 are stored.
  struct Case {
    const char* name;
    DWORD size, version, sizeField;
    bool used;
  } cases[] = {
      {"this release", kSectionSize, 0x64050000, kSectionSize, true},
      {"other low word", 40, 0x6405ABCD, 40, true},
      {"29 bytes", 29, 0x64050000, 29, true},
      {"28 bytes", 28, 0x64050000, 28, false},
      {"other minor", kSectionSize, 0x64060000, kSectionSize, false},
      {"other build", kSectionSize, 0x64040000, kSectionSize, false},
      {"size field past the bytes", kSectionSize, 0x64050000, 70000, false},
  };
  // Both sources go through the same table, since they must accept and refuse alike.
  for (bool fromFile : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (fromFile ? " (file)" : " (printer data)"));
      std::vector<BYTE> stored = SectionOf(c.size, c.version, 0x5A);
      // Replaced after the section is made, so the size field can differ from the number of bytes
      // stored.
      reinterpret_cast<PluginDevmodeHeader*>(stored.data())->size = c.sizeField;
      // In the printer-data round the file is there but empty, so it cannot supply a default
      // instead.
      StartPrinter(true, true, fromFile ? Text(stored) : "");
      ASSERT_FALSE(HasFatalFailure());
      if (!fromFile) SetPrinterData(stored);

      CDevmodeHandler handler(printer_, kPluginKindUi);
      // A refused default falls back to the model's 34 bytes, while an accepted one reports its
      // own length, such as 40 or 29.
      EXPECT_EQ(handler.GetPrivateDevmodeSize(), c.used ? c.size : kSectionSize);
      // The buffer takes the larger of the two sizes, so a 40-byte default fits and a rebuilt
      // 34-byte section does as well.
      Devmode in(0), out(kSectionSize > c.size ? kSectionSize : c.size, 0);
      OEMDMPARAM params = Params(printer_, &in, &out, kSectionSize > c.size ? kSectionSize : c.size);
      const HRESULT hr = handler.GetStoredDefault(&params, true);
      EXPECT_EQ(hr, c.used ? S_OK : E_FAIL);
      if (c.used) {
        EXPECT_EQ(std::vector<BYTE>(out.SectionBytes(), out.SectionBytes() + c.size), stored);
      } else {
        // Rebuilt from the model instead.
        ASSERT_EQ(handler.BuildDefault(&params, manager_.get()), S_OK);
        // The refused version must not survive: the rebuilt section carries the current one.
        EXPECT_EQ(out.Section()->version, GetPluginVersion());
        EXPECT_EQ(Option(out.Section(), "Toner"), "Dark");
      }
    }
  }
}

TEST_F(DevmodeHandlerTest, LocaleChangeRebuildsOnlyForAnAdministrator) {
  // The locale is A4, so a letter flag of 1 is a mismatch. The first row meets the four conditions
  // for a rebuild; each later row takes one of them away, and the stored default is then handed
  // out.
  struct Case {
    const char* name;
    bool administer, checkLocale;
    BYTE initialFlag, letterFlag;
    HRESULT want;
  } cases[] = {
      {"admin, Letter default, A4 user", true, true, 1, 1, E_FAIL},
      {"no full access keeps it", false, true, 1, 1, S_OK},
      {"same locale", true, true, 1, 0, S_OK},
      {"already applied", true, true, 0, 1, S_OK},
      {"no locale test", true, false, 1, 1, S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> stored = SectionOf(kSectionSize, GetPluginVersion(), 0x11);
    auto* h = reinterpret_cast<PluginDevmodeHeader*>(stored.data());
    // Set after SectionOf, because the header writer puts in flags of its own.
    h->initialFlag = c.initialFlag;
    h->letterLocaleFlag = c.letterFlag;
    StartPrinter(true, true, Text(stored), c.administer);
    ASSERT_FALSE(HasFatalFailure());
    CDevmodeHandler handler(printer_, kPluginKindUi);
    Devmode in, out(kSectionSize, 0);
    OEMDMPARAM params = Params(printer_, &in, &out);
    EXPECT_EQ(handler.GetStoredDefault(&params, c.checkLocale), c.want);
    if (c.want == S_OK) {
      // The section is compared whole, so a default from the other locale must come back with its
      // flags unchanged.
      EXPECT_EQ(std::vector<BYTE>(out.SectionBytes(), out.SectionBytes() + kSectionSize), stored);
    }
  }
}

TEST_F(DevmodeHandlerTest, MissingParametersAndSmallBuffersFail) {
  StartPrinter();
  ASSERT_FALSE(HasFatalFailure());
  CDevmodeHandler handler(printer_, kPluginKindUi);
  // A null parameter block must be refused before a field of it is read.
  EXPECT_EQ(handler.BuildDefault(nullptr, manager_.get()), E_FAIL);
  EXPECT_EQ(handler.GetStoredDefault(nullptr, false), E_FAIL);
  EXPECT_EQ(handler.Convert(nullptr), E_FAIL);
  EXPECT_EQ(handler.Merge(nullptr), E_FAIL);

  // The core driver's default DEVMODE: no plug-in section yet.
  Devmode in(0), out(kSectionSize, 0);
  // One byte short of the 34 needed.
  OEMDMPARAM small = Params(printer_, &in, &out, kSectionSize - 1);
  EXPECT_EQ(handler.BuildDefault(&small, manager_.get()), E_OUTOFMEMORY);
  OEMDMPARAM noInput = Params(printer_, nullptr, &out);
  EXPECT_EQ(handler.BuildDefault(&noInput, manager_.get()), E_FAIL);
  OEMDMPARAM params = Params(printer_, &in, &out);
  // Without a manager there is no feature list, so the build stops before the cache and the stores
  // are touched.
  EXPECT_EQ(handler.BuildDefault(&params, nullptr), E_FAIL);
  // Confirms that none of the failed builds above has stored a section.
  EXPECT_TRUE(PrinterData().empty());

  ASSERT_EQ(handler.BuildDefault(&params, manager_.get()), S_OK);
  // The cache now holds a default, so the call gets as far as the buffer test. Before the build it
  // would have failed with E_FAIL for want of a default.
  EXPECT_EQ(handler.GetStoredDefault(&small, false), E_OUTOFMEMORY);
}

TEST_F(DevmodeHandlerTest, InitializeStoredDefaultCopiesTheFileDefaultToPrinterData) {
  // The two fills tell the sources apart: 0x22 is the file's section, 0x33 the one in printer
  // data.
  const std::vector<BYTE> stored = SectionOf(kSectionSize, GetPluginVersion(), 0x22);
  const std::vector<BYTE> other = SectionOf(kSectionSize, GetPluginVersion(), 0x33);
  // In the first row printer data wins and is left as it is. In the third the file is readable but
  // the copy to printer data is refused, so the result is false although a default was found.
  struct Case {
    const char* name;
    bool printerData, file, administer;
    bool want;
    std::vector<BYTE> printerDataAfter;
  } cases[] = {
      {"printer data holds one", true, true, true, true, other},
      {"file only", false, true, true, true, stored},
      {"file only, no full access", false, true, false, false, {}},
      {"neither", false, false, true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartPrinter(true, true, c.file ? Text(stored) : "", c.administer);
    ASSERT_FALSE(HasFatalFailure());
    if (c.printerData) SetPrinterData(other);
    CDevmodeHandler handler(printer_, kPluginKindUi);
    EXPECT_EQ(handler.InitializeStoredDefault(), c.want);
    EXPECT_EQ(PrinterData(), c.printerDataAfter);
  }
}

// --- conversion -------------------------------------------------------------

TEST_F(DevmodeHandlerTest, ConvertTakesTheInputBytesByItsVersionAndCopies) {
  StartPrinter();
  ASSERT_FALSE(HasFatalFailure());
  // Larger than the model's 34 bytes, so a conversion that went by the model's size and not by the
  // headers would give different bytes.
  constexpr DWORD kOut = 48;
  // Each row picks one path through Convert. Two versions lie right at a limit: 0x0FFFFFFF is the
  // last that gives its flags only, and 0x50000000 is the one assumed for an input without copies.
  struct Case {
    const char* name;
    DWORD inSize;
    // Changes the input section after a header of this release.
    void (*edit)(PluginDevmodeHeader*);
    // The input offset the output's bytes from 24 on come from, and how
    // many; 0 bytes: nothing copied. -1: a new header, data kept.
    int from;
    int length;
    int tailMark;  // offset of the output's last 0xA5, or -1
  } cases[] = {
      {"this release, same size", kOut, [](PluginDevmodeHeader*) {}, 24, kOut - 24, -1},
      {"5.x with copies", 36, [](PluginDevmodeHeader* h) { h->version = h->versionCopy = 0x50010000; }, 12, 36 - 12,
       -1},
      {"5.x, one byte too long", 37, [](PluginDevmodeHeader* h) { h->version = h->versionCopy = 0x50010000; }, 12, 0,
       -1},
      {"6.x of another build", 40, [](PluginDevmodeHeader* h) { h->version = h->versionCopy = 0x64060000; }, 24,
       40 - 24, -1},
      {"no copies, same size: up to the last tail mark", kOut,
       [](PluginDevmodeHeader* h) { h->signatureCopy = 0; }, 12, 40 - 24, 40},
      {"no copies, no tail mark", kOut, [](PluginDevmodeHeader* h) { h->signatureCopy = 0; }, 12, kOut - 24, -1},
      {"no copies, other size", 44, [](PluginDevmodeHeader* h) { h->signatureCopy = 0; }, 24, 44 - 24, -1},
      {"no copies, 5.x", 36, [](PluginDevmodeHeader* h) { h->signatureCopy = 0; h->version = 0x50000000; }, 12,
       36 - 12, -1},
      {"too long for the output", 64, [](PluginDevmodeHeader* h) { h->version = h->versionCopy = 0x64060000; }, 24,
       0, -1},
      {"flags only", kOut, [](PluginDevmodeHeader* h) { h->versionCopy = 0x0FFFFFFF; }, 24, 2, -1},
      {"another plug-in", kOut, [](PluginDevmodeHeader* h) { h->signature = 0x12345678; }, -1, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Devmode in(c.inSize, 0), out(kOut, 0);
    // Each input byte tells its own offset: offset 24 holds 0x98. A copy from the wrong place is
    // therefore visible.
    for (DWORD i = 0; i < c.inSize; ++i) in.SectionBytes()[i] = static_cast<BYTE>(0x80 + i);
    WriteNewPluginHeader(in.Section(), c.inSize);
    // Flag values that a new header does not have, so it shows whether they were carried over.
    in.Section()->initialFlag = 0xC1;
    in.Section()->letterLocaleFlag = 0xC2;
    // Applied after the header and flags are written; earlier, the header writer would undo the
    // edit.
    c.edit(in.Section());
    // The pattern runs from 0x10 to 0x3F for 48 bytes, so the data has no 0xA5 unless the row asks
    // for one.
    for (DWORD i = 0; i < kOut; ++i) out.SectionBytes()[i] = static_cast<BYTE>(0x10 + (i & 0x3F));
    WriteNewPluginHeader(out.Section(), kOut);
    if (c.tailMark >= 0) {
      // The last of two marks counts.
      out.SectionBytes()[c.tailMark - 10] = 0xA5;
      // With marks at 30 and 40 the length must be 40 - 24 = 16; stopping at the first mark would
      // give 6.
      out.SectionBytes()[c.tailMark] = 0xA5;
    }
    const std::vector<BYTE> before(out.SectionBytes(), out.SectionBytes() + kOut);
    std::vector<BYTE> want = before;
    if (c.from >= 0) {
      // Starts from the output as it was, so bytes outside the copied range must be unchanged. For
      // the 36-byte 5.x row, input offsets 12 to 35 land at 24 to 47.
      for (int i = 0; i < c.length; ++i) want[24 + i] = in.SectionBytes()[c.from + i];
    } else {
      // The expected header is built on a copy of the output's own, so header bytes that the
      // writer leaves alone are expected to stay. Its size is the model's 34, not the 48 of this
      // buffer.
      PluginDevmodeHeader fresh{};
      std::memcpy(&fresh, want.data(), sizeof fresh);
      WriteNewPluginHeader(&fresh, kSectionSize);
      std::memcpy(want.data(), &fresh, sizeof fresh);
    }

    CDevmodeHandler handler(printer_, kPluginKindUi);
    OEMDMPARAM params = Params(printer_, &in, &out, kOut);
    ASSERT_EQ(handler.Convert(&params), S_OK);
    EXPECT_EQ(std::vector<BYTE>(out.SectionBytes(), out.SectionBytes() + kOut), want);
  }
}

TEST_F(DevmodeHandlerTest, AnInputSectionThatClaimsMoreThanItsDevmodeIsForeign) {
  StartPrinter();
  ASSERT_FALSE(HasFatalFailure());
  // The DEVMODE has 34 bytes left for the section. The first row claims 35, the second is right in
  // its size but not in its copy, and the third has correct sizes at an address outside the
  // DEVMODE.
  struct Case {
    const char* name;
    DWORD size, sizeCopy;
    bool inside;  // the section pointer lies inside its DEVMODE
  } cases[] = {
      {"size past the DEVMODE", kSectionSize + 1, kSectionSize, true},
      {"size copy past the DEVMODE", kSectionSize, 0xFFFFFF00, true},
      {"section outside the DEVMODE", kSectionSize, kSectionSize, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Different fills, so data taken from the input would show as 0x44 where 0x66 is expected.
    Devmode in(kSectionSize, 0x44), out(kSectionSize, 0x66);
    WriteNewPluginHeader(in.Section(), kSectionSize);
    in.Section()->size = c.size;
    in.Section()->sizeCopy = c.sizeCopy;
    in.Section()->initialFlag = 0;
    WriteNewPluginHeader(out.Section(), kSectionSize);
    // Cleared on both sides, so a 1 after the call can only come from a newly written header.
    out.Section()->initialFlag = 0;
    // A complete copy of the section in memory of its own: just its place is wrong.
    std::vector<BYTE> elsewhere(in.SectionBytes(), in.SectionBytes() + kSectionSize);
    OEMDMPARAM params = Params(printer_, &in, &out);
    if (!c.inside) params.pOEMDMIn = elsewhere.data();
    CDevmodeHandler handler(printer_, kPluginKindUi);
    ASSERT_EQ(handler.Convert(&params), S_OK);
    // A new header (initialFlag 1) and the output's own data.
    EXPECT_EQ(out.Section()->initialFlag, 1);
    EXPECT_EQ(std::vector<BYTE>(out.SectionBytes() + 28, out.SectionBytes() + kSectionSize),
              std::vector<BYTE>(kDataSize, 0x66));
  }
}

TEST_F(DevmodeHandlerTest, ConvertTurnsADeviceIndependentQualityIntoTheResolution) {
  StartPrinter();
  ASSERT_FALSE(HasFatalFailure());
  // Negative qualities take a positive resolution. The third row has no resolution to take, and
  // 300 and 0 are not negative, so these three stay as they are.
  struct Case {
    SHORT quality, yResolution, want;
  } cases[] = {{-4, 600, 600}, {-1, 300, 300}, {-4, 0, -4}, {300, 600, 300}, {0, 600, 0}};
  for (const Case& c : cases) {
    Devmode in, out;
    // Both sections are valid, so Convert takes its ordinary path and the quality step is tested
    // by itself.
    WriteNewPluginHeader(in.Section(), kSectionSize);
    WriteNewPluginHeader(out.Section(), kSectionSize);
    out.Public()->dmPrintQuality = c.quality;
    out.Public()->dmYResolution = c.yResolution;
    CDevmodeHandler handler(printer_, kPluginKindUi);
    OEMDMPARAM params = Params(printer_, &in, &out);
    ASSERT_EQ(handler.Convert(&params), S_OK);
    EXPECT_EQ(out.Public()->dmPrintQuality, c.want) << c.quality << " " << c.yResolution;
  }
}

// --- merge ----------------------------------------------------------------

TEST_F(DevmodeHandlerTest, MergeRewritesTheHeaderAndClearsNupOnlyUnderUnidrv) {
  // Both cores must renew the header, while clearing DM_NUP belongs to Unidrv.
  for (bool unidrv : {true, false}) {
    SCOPED_TRACE(unidrv ? "Unidrv" : "PostScript");
    StartPrinter(unidrv);
    ASSERT_FALSE(HasFatalFailure());
    PostScriptCoreFlag = unidrv ? kCoreUnidrv : kCorePostScript;
    Devmode in, out;
    WriteNewPluginHeader(in.Section(), kSectionSize);
    // The input's flags, 0 and 1, are the reverse of those in a new header under A4. Finding them
    // in the output shows that Convert brought them over and that the rewrite kept them.
    in.Section()->initialFlag = 0;
    in.Section()->letterLocaleFlag = 1;
    WriteNewPluginHeader(out.Section(), kSectionSize);
    // Convert does not write the first 24 bytes for this input, so a correct size copy afterwards
    // can only come from the header rewrite.
    out.Section()->sizeCopy = 0;
    out.Public()->dmFields = DM_NUP | DM_COPIES;
    CDevmodeHandler handler(printer_, kPluginKindUi);
    OEMDMPARAM params = Params(printer_, &in, &out);
    ASSERT_EQ(handler.Merge(&params), S_OK);
    EXPECT_EQ(out.Public()->dmFields, unidrv ? DWORD{DM_COPIES} : DWORD{DM_NUP | DM_COPIES});
    EXPECT_EQ(out.Section()->sizeCopy, kSectionSize);
    EXPECT_EQ(out.Section()->initialFlag, 0);
    EXPECT_EQ(out.Section()->letterLocaleFlag, 1);
  }
  // The flag is shared by the whole process, so it is put back before the test goes on and ends.
  PostScriptCoreFlag = kCoreUnidrv;
  Devmode in;
  CDevmodeHandler handler(printer_, kPluginKindUi);
  // Without an output section Convert fails, and Merge must pass that on as E_FAIL.
  OEMDMPARAM noOutput = Params(printer_, &in, nullptr);
  EXPECT_EQ(handler.Merge(&noOutput), E_FAIL);
}

TEST_F(DevmodeHandlerTest, PaperSizeMergeUnderUnidrv) {
  StartPrinter();
  ASSERT_FALSE(HasFatalFailure());
  AddForms();
  ASSERT_FALSE(HasFatalFailure());
  // The On rows take the paper from the input; the Off rows try to recognise the output's size as
  // the input's form. 2090 x 2980 is within 10 of 2100 x 2970 on both sides, while 2111 is 11 away
  // and becomes custom paper 256. Paper 10 lies past the nine forms, so its number is copied and
  // the size stays 1 x 1.
  struct Case {
    const char* name;
    const char* handling;
    DWORD inFields;
    SHORT inPaper, inWidth, inLength;
    DWORD outFields;
    SHORT outWidth, outLength;
    DWORD wantFields;
    SHORT wantPaper, wantWidth, wantLength;
  } cases[] = {
      {"On, paper 9: the ninth form", "On", DM_PAPERSIZE, 9, 0, 0, 0, 1, 1,
       DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH, 9, 2100, 2970},
      {"On, custom size copied", "On", DM_PAPERSIZE, 256, 1000, 1500, 0, 1, 1,
       DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH, 256, 1000, 1500},
      {"On, paper past the forms", "On", DM_PAPERSIZE, 10, 0, 0, 0, 1, 1, DM_PAPERSIZE, 10, 1, 1},
      {"Off, 2100 x 2970 is paper 9", "Off", DM_PAPERSIZE, 9, 0, 0, DM_PAPERWIDTH | DM_PAPERLENGTH, 2100, 2970,
       DM_PAPERSIZE, 9, 2100, 2970},
      {"Off, within 10 and turned", "Off", DM_PAPERSIZE, 9, 0, 0, DM_PAPERWIDTH | DM_PAPERLENGTH, 2980, 2090,
       DM_PAPERSIZE, 9, 2100, 2970},
      {"Off, 2150 is a custom size", "Off", DM_PAPERSIZE, 9, 0, 0, DM_PAPERWIDTH | DM_PAPERLENGTH, 2150, 2970,
       DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH, 256, 2150, 2970},
      {"Off, 11 away", "Off", DM_PAPERSIZE, 9, 0, 0, DM_PAPERWIDTH | DM_PAPERLENGTH, 2111, 2970,
       DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH, 256, 2111, 2970},
      {"On without an input paper", "On", 0, 9, 0, 0, DM_PAPERWIDTH | DM_PAPERLENGTH, 2100, 2970,
       DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH, 256, 2100, 2970},
      {"Off, output already has a paper", "Off", DM_PAPERSIZE, 9, 0, 0,
       DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH, 2100, 2970, DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH, 1,
       2100, 2970},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Devmode in, out;
    WriteNewPluginHeader(in.Section(), kSectionSize);
    // The switch is set in the input section, which is where the merge looks for it. The header
    // has to be in place first, or the section would count as foreign.
    SetOption(in.Section(), "ChangePaperInfoHandling", c.handling);
    WriteNewPluginHeader(out.Section(), kSectionSize);
    in.Public()->dmFields = c.inFields;
    in.Public()->dmPaperSize = c.inPaper;
    in.Public()->dmPaperWidth = c.inWidth;
    in.Public()->dmPaperLength = c.inLength;
    out.Public()->dmFields = c.outFields;
    // Paper 1 is the wanted result in the last row alone, where the merge must not touch the
    // paper; elsewhere it shows up a number that was not set.
    out.Public()->dmPaperSize = 1;
    out.Public()->dmPaperWidth = c.outWidth;
    out.Public()->dmPaperLength = c.outLength;
    CDevmodeHandler handler(printer_, kPluginKindUi);
    OEMDMPARAM params = Params(printer_, &in, &out);
    ASSERT_EQ(handler.Merge(&params), S_OK);
    EXPECT_EQ(out.Public()->dmFields, c.wantFields);
    EXPECT_EQ(out.Public()->dmPaperSize, c.wantPaper);
    EXPECT_EQ(out.Public()->dmPaperWidth, c.wantWidth);
    EXPECT_EQ(out.Public()->dmPaperLength, c.wantLength);
  }
}

TEST_F(DevmodeHandlerTest, RenderSideTurnsALandscapeCustomSize) {
  StartPrinter();
  ASSERT_FALSE(HasFatalFailure());
  // The turn needs the render kind, paper 256 and a width above the length. The UI row and the
  // paper 9 row each lack one of these and keep 2970 x 2100. Orientation 0 is neither direction
  // and ends up as portrait.
  struct Case {
    int32_t kind;
    SHORT orientation, paper;
    SHORT wantWidth, wantLength, wantOrientation;
  } cases[] = {
      {kPluginKindRender, DMORIENT_PORTRAIT, 256, 2100, 2970, DMORIENT_LANDSCAPE},
      {kPluginKindRender, DMORIENT_LANDSCAPE, 256, 2100, 2970, DMORIENT_PORTRAIT},
      {kPluginKindRender, 0, 256, 2100, 2970, DMORIENT_PORTRAIT},
      {kPluginKindUi, DMORIENT_PORTRAIT, 256, 2970, 2100, DMORIENT_PORTRAIT},
      {kPluginKindRender, DMORIENT_PORTRAIT, 9, 2970, 2100, DMORIENT_PORTRAIT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " orientation " << c.orientation << " paper "
                                      << c.paper);
    Devmode in, out;
    WriteNewPluginHeader(in.Section(), kSectionSize);
    WriteNewPluginHeader(out.Section(), kSectionSize);
    in.Public()->dmFields = 0;
    // The output already has a paper size and the input has none, so neither paper branch applies
    // and a change can only come from the render step.
    out.Public()->dmFields = DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_ORIENTATION;
    out.Public()->dmPaperSize = c.paper;
    out.Public()->dmPaperWidth = 2970;
    out.Public()->dmPaperLength = 2100;
    out.Public()->dmOrientation = c.orientation;
    CDevmodeHandler handler(printer_, c.kind);
    OEMDMPARAM params = Params(printer_, &in, &out);
    ASSERT_EQ(handler.Merge(&params), S_OK);
    EXPECT_EQ(out.Public()->dmPaperWidth, c.wantWidth);
    EXPECT_EQ(out.Public()->dmPaperLength, c.wantLength);
    EXPECT_EQ(out.Public()->dmOrientation, c.wantOrientation);
  }
}

TEST_F(DevmodeHandlerTest, FormSidesComeFromTheFormAtThePaperPosition) {
  StartPrinter();
  ASSERT_FALSE(HasFatalFailure());
  CDevmodeHandler handler(printer_, kPluginKindUi);
  int32_t s = 0, l = 0;
  // An empty form list needs no buffer, which the lookup takes as failure.
  EXPECT_FALSE(handler.GetFormSides(1, s, l));  // no forms yet
  AddForms();
  ASSERT_FALSE(HasFatalFailure());
  // A tenth form that is wider than long, to show that the sides come back ordered by length:
  // 2000, then 3000.
  compat::SpoolerForm wide;
  wide.name = u"Wide";
  wide.size = SIZEL{300000, 200000};
  ASSERT_TRUE(sys_->spooler().AddForm(wide));
  // Positions count from 1: 10 is the added form, 11 lies past the list, and 0 is refused before
  // the forms are enumerated.
  struct Case {
    DWORD paper;
    bool found;
    int32_t shortSide, longSide;
  } cases[] = {{9, true, 2100, 2970}, {1, true, 1010, 1500}, {10, true, 2000, 3000}, {11, false, 0, 0},
               {0, false, 0, 0}};
  for (const Case& c : cases) {
    s = l = -1;
    EXPECT_EQ(handler.GetFormSides(c.paper, s, l), c.found) << c.paper;
    if (c.found) {
      EXPECT_EQ(s, c.shortSide) << c.paper;
      EXPECT_EQ(l, c.longSide) << c.paper;
    }
  }
}

}  // namespace
}  // namespace Kppf

namespace Kppf {
namespace {

// The handler hands its first-use work to the default appliers: under
// Unidrv a fresh section sets dmICMIntent and loses its initialFlag; a
// section whose defaults were applied already is left as it is.
TEST_F(DevmodeHandlerTest, ApplyPublicDevmodeRunsTheFirstUseStepsOnlyOnAFreshSection) {
  StartPrinter();
  ASSERT_FALSE(HasFatalFailure());
  // The intent starts at 3 in both rows. The fresh section must change it to 1, and the one
  // already applied must leave it.
  struct Case {
    BYTE initialFlag;
    DWORD wantIntent;
  } cases[] = {{1, 1}, {0, 3}};
  // One handler serves both rows, so the second goes through the same applier object as the first
  // and must still judge by the section it is given.
  CDevmodeHandler handler(printer_, kPluginKindUi);
  for (const Case& c : cases) {
    Devmode dm;
    WriteNewPluginHeader(dm.Section(), kSectionSize);
    dm.Section()->initialFlag = c.initialFlag;
    dm.Public()->dmICMIntent = 3;
    handler.ApplyPublicDevmode(dm.Public(), dm.Section(), uni_.get());
    EXPECT_EQ(dm.Public()->dmICMIntent, c.wantIntent) << int(c.initialFlag);
    // The flag is cleared by the first use, so the same section would not go through these steps
    // again.
    EXPECT_EQ(dm.Section()->initialFlag, 0) << int(c.initialFlag);
  }
}

}  // namespace
}  // namespace Kppf
