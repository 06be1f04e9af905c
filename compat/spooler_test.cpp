#include "compat/spooler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "compat/codepage.h"
#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"
#include "compat/timeapi.h"

namespace {

using compat::PrinterRights;
using compat::SpoolerDriver;
using compat::SpoolerJob;
using compat::SpoolerPrinter;

// The directory in which relative driver file names are expected. As an array it also gives the
// byte size with the NUL through sizeof, which the DriverDirectory test uses.
constexpr char16_t kDriverDir[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";

// Builds a DEVMODEW followed directly by `extra` private bytes. The name is copied without its NUL
// and ends because the buffer starts zeroed, so it must be shorter than the dmDeviceName field.
// The private bytes follow the pattern 0, 7, 14 and so on, so a lost or shifted tail shows up in a
// comparison.
std::vector<BYTE> MakeDevMode(const char16_t* name, WORD extra, SHORT paper) {
  std::vector<BYTE> bytes(sizeof(DEVMODEW) + extra, 0);
  auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
  std::memcpy(dm->dmDeviceName, name, std::char_traits<char16_t>::length(name) * 2);
  dm->dmSize = sizeof(DEVMODEW);
  dm->dmDriverExtra = extra;
  dm->dmPaperSize = paper;
  for (WORD i = 0; i < extra; ++i) bytes[sizeof(DEVMODEW) + i] = static_cast<BYTE>(i * 7);
  return bytes;
}

// Takes the length from the structure itself, dmSize plus dmDriverExtra, so the private bytes are
// compared too. The memory must be readable for that full length.
std::vector<BYTE> DevModeBytes(const DEVMODEW* dm) {
  const auto* p = reinterpret_cast<const BYTE*>(dm);
  return {p, p + dm->dmSize + dm->dmDriverExtra};
}

// True when the text at `s` with its NUL lies in the part of `buf` after the
// record(s), below `end`.
bool PackedAfter(const BYTE* buf, size_t recordsSize, size_t end, const WCHAR* s) {
  const auto* p = reinterpret_cast<const BYTE*>(s);
  // Checked before the length is taken, so text outside the buffer is not read; a null pointer
  // fails here as well.
  if (p < buf + recordsSize || p >= buf + end) return false;
  return p + (std::char_traits<char16_t>::length(s) + 1) * 2 <= buf + end;
}

// The shared base for the printer, driver and data tests, and through SpoolerJobTest for the job
// tests. Each test gets a fresh system, so changes do not carry over.
class SpoolerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SpoolerDriver d;
    d.name = u"Test Driver";
    d.driverPath = u"render.dll";
    d.dataFile = u"model.gpd";
    d.configFile = u"ui.dll";
    // One relative and one absolute path: the first is expected below the driver directory, the
    // second unchanged.
    d.dependentFiles = {u"model.cfg", u"C:\\Other\\abs.dxdm"};
    d.monitorName = u"Test Monitor";
    ASSERT_TRUE(spooler().AddDriver(d));
    SpoolerPrinter p;
    p.name = u"Test Printer";
    p.driverName = u"Test Driver";
    p.portName = u"IP_127.0.0.1";
    p.comment = u"a comment";
    // Twelve private bytes and paper size 9. The tests build the same DEVMODE again to compare
    // with, so these arguments must match theirs.
    p.devMode = MakeDevMode(u"Test Printer", 12, 9);
    ASSERT_TRUE(spooler().AddPrinter(p));
  }

  compat::Spooler& spooler() { return sys_->spooler(); }

  HANDLE Open(const char16_t* name, DWORD access) {
    std::u16string n = name;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(n.data(), &h, &defaults)) << GetLastError();
    return h;
  }
  // Works only while the printer's rights allow administration; otherwise the open fails and the
  // check in Open reports it.
  HANDLE OpenAdmin() { return Open(u"Test Printer", PRINTER_ALL_ACCESS); }

  compat::testing::TestSystem sys_;
};

// --- Opening -----------------------------------------------------------------

TEST_F(SpoolerTest, OpenFindsPrintersWithoutRegardToCaseAndRefusesUnknownNames) {
  std::u16string name = u"TEST PRINTER";
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  EXPECT_NE(h, nullptr);
  EXPECT_TRUE(ClosePrinter(h));
  // Closing retires the handle, so a second close must fail.
  EXPECT_FALSE(ClosePrinter(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // The machine's own name in front of the printer is accepted, again without regard to case.
  std::u16string unc = u"\\\\kphost\\Test Printer";
  ASSERT_TRUE(OpenPrinterW(unc.data(), &h, nullptr));
  EXPECT_TRUE(ClosePrinter(h));

  // An unknown printer, a known printer on a different host, and a name one letter short, which
  // shows that a prefix does not match.
  for (std::u16string bad : {u"No Such Printer", u"\\\\OTHERHOST\\Test Printer", u"Test Printe"}) {
    // A non-null start value shows that the failed open clears the handle.
    h = reinterpret_cast<HANDLE>(1);
    SetLastError(0);
    EXPECT_FALSE(OpenPrinterW(bad.data(), &h, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
    EXPECT_EQ(h, nullptr);
  }
}

TEST_F(SpoolerTest, NullNameOpensTheServer) {
  HANDLE server = nullptr;
  // A null name gives a server handle. It is valid and can be closed, but printer queries refuse
  // it.
  ASSERT_TRUE(OpenPrinterW(nullptr, &server, nullptr));
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(server, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(ClosePrinter(server));
}

TEST_F(SpoolerTest, DeniedAdministrationFailsOpenWithAllAccessOnly) {
  PrinterRights rights;
  rights.administer = false;
  ASSERT_TRUE(spooler().SetRights(u"Test Printer", rights));
  std::u16string name = u"Test Printer";
  // Each of these masks asks for administration, directly or as part of a wider set. With the
  // right withdrawn the open fails as a whole and does not hand out a weaker handle.
  for (DWORD access : {PRINTER_ALL_ACCESS, PRINTER_ACCESS_ADMINISTER, 0x10000000u /* GENERIC_ALL */}) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE h = reinterpret_cast<HANDLE>(1);
    EXPECT_FALSE(OpenPrinterW(name.data(), &h, &defaults)) << access;
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(h, nullptr);
  }
  // Plain use is not affected by the missing right.
  HANDLE h = Open(u"Test Printer", PRINTER_ACCESS_USE);
  ASSERT_NE(h, nullptr);
  ClosePrinter(h);
}

TEST_F(SpoolerTest, WritingPrinterDataNeedsAnAdministeringHandleAndTheRight) {
  DWORD one = 1;
  HANDLE user = Open(u"Test Printer", PRINTER_ACCESS_USE);
  // The printer data functions return their error code directly, so GetLastError is not consulted
  // here.
  EXPECT_EQ(SetPrinterDataExW(user, u"PrinterDriverData", u"v", REG_DWORD, reinterpret_cast<LPBYTE>(&one), 4),
            ERROR_ACCESS_DENIED);

  HANDLE admin = OpenAdmin();
  ASSERT_EQ(SetPrinterDataExW(admin, u"PrinterDriverData", u"v", REG_DWORD, reinterpret_cast<LPBYTE>(&one), 4),
            ERROR_SUCCESS);

  PrinterRights rights;
  rights.setPrinterData = false;
  // The admin handle is already open and has just written successfully, so the right is checked on
  // each write in addition to the handle's access.
  ASSERT_TRUE(spooler().SetRights(u"Test Printer", rights));
  DWORD two = 2;
  // Tries to store 2, so that the reads below can tell whether the refused write or either refused
  // delete left a mark.
  EXPECT_EQ(SetPrinterDataExW(admin, u"PrinterDriverData", u"v", REG_DWORD, reinterpret_cast<LPBYTE>(&two), 4),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(DeletePrinterDataExW(admin, u"PrinterDriverData", u"v"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(DeletePrinterKeyW(admin, u"PrinterDriverData"), ERROR_ACCESS_DENIED);
  // Reading still works, through either handle, and sees the first value.
  for (HANDLE h : {user, admin}) {
    DWORD got = 0, needed = 0, type = 0;
    EXPECT_EQ(GetPrinterDataExW(h, u"PrinterDriverData", u"v", &type, reinterpret_cast<LPBYTE>(&got), 4, &needed),
              ERROR_SUCCESS);
    EXPECT_EQ(got, 1u);
  }
  ClosePrinter(user);
  ClosePrinter(admin);
}

TEST_F(SpoolerTest, HandlesOfARemovedPrinterFail) {
  HANDLE h = OpenAdmin();
  // The handle outlives its printer: calls through it fail with ERROR_INVALID_HANDLE, but closing
  // it still succeeds.
  ASSERT_TRUE(spooler().RemovePrinter(u"test printer"));
  DWORD needed = 0, type = 0;
  EXPECT_EQ(GetPrinterDataExW(h, u"PrinterDriverData", u"v", &type, nullptr, 0, &needed), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(GetPrinterW(h, 4, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(ClosePrinter(h));
  // A value that was not handed out by an open gets the same error as a handle whose printer is
  // gone.
  EXPECT_EQ(GetPrinterDataExW(reinterpret_cast<HANDLE>(0x12345), u"K", u"v", &type, nullptr, 0, &needed),
            ERROR_INVALID_HANDLE);
}

// --- Printer records ---------------------------------------------------------

TEST_F(SpoolerTest, GetPrinterLevel2TwoCallsWithPackedStringsAndDevMode) {
  HANDLE h = OpenAdmin();
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // The strings come on top of the record and the DEVMODE with its 12 private bytes, so the size
  // must be strictly larger.
  ASSERT_GT(needed, sizeof(PRINTER_INFO_2W) + sizeof(DEVMODEW) + 12);

  // The 64 spare bytes are filled with 0xCC so that a write past `needed` can be seen.
  std::vector<BYTE> buf(needed + 64, 0xCC);
  DWORD again = 0;
  // One byte short must fail and report the same full size again.
  EXPECT_FALSE(GetPrinterW(h, 2, buf.data(), needed - 1, &again));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(again, needed);
  ASSERT_TRUE(GetPrinterW(h, 2, buf.data(), needed, &again));
  EXPECT_EQ(buf[needed], 0xCC);  // nothing written past the size it asked for

  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
  EXPECT_EQ(info->pServerName, nullptr);
  EXPECT_EQ(std::u16string(info->pPrinterName), u"Test Printer");
  EXPECT_EQ(std::u16string(info->pDriverName), u"Test Driver");
  EXPECT_EQ(std::u16string(info->pPortName), u"IP_127.0.0.1");
  EXPECT_EQ(std::u16string(info->pComment), u"a comment");
  EXPECT_EQ(std::u16string(info->pPrintProcessor), u"winprint");
  EXPECT_EQ(info->Attributes & PRINTER_ATTRIBUTE_LOCAL, PRINTER_ATTRIBUTE_LOCAL);
  // This includes strings SetUp left unset, such as the share name. They too must be present in
  // the buffer, since PackedAfter rejects a null pointer.
  for (const WCHAR* s : {info->pPrinterName, info->pShareName, info->pPortName, info->pDriverName, info->pComment,
                         info->pLocation, info->pSepFile, info->pPrintProcessor, info->pDatatype, info->pParameters})
    EXPECT_TRUE(PackedAfter(buf.data(), sizeof *info, needed, s));
  ASSERT_NE(info->pDevMode, nullptr);
  const auto* dm = reinterpret_cast<const BYTE*>(info->pDevMode);
  EXPECT_GE(dm, buf.data() + sizeof *info);
  // The private bytes behind the DEVMODE must fit in the buffer as well, not just the structure.
  EXPECT_LE(dm + sizeof(DEVMODEW) + 12, buf.data() + needed);
  EXPECT_EQ(DevModeBytes(info->pDevMode), MakeDevMode(u"Test Printer", 12, 9));
  ClosePrinter(h);
}

TEST_F(SpoolerTest, GetPrinterSmallLevels) {
  HANDLE h = OpenAdmin();
  struct Case {
    DWORD level;
    // The plain numbers are 64-bit layouts: level 4 holds two pointers and a DWORD, padded to 24;
    // level 7 a pointer and a DWORD, padded to 16; levels 8 and 9 a single pointer.
    size_t recordSize;
  } cases[] = {{1, sizeof(PRINTER_INFO_1W)}, {4, 24}, {5, sizeof(PRINTER_INFO_5W)}, {7, 16}, {8, 8}, {9, 8}};
  for (const auto& c : cases) {
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterW(h, c.level, nullptr, 0, &needed));
    // The strict size is checked per level below; here the record must at least fit.
    ASSERT_GE(needed, c.recordSize) << c.level;
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(GetPrinterW(h, c.level, buf.data(), needed, &needed)) << c.level;
    const BYTE* b = buf.data();
    switch (c.level) {
      case 1: {
        const auto* i = reinterpret_cast<const PRINTER_INFO_1W*>(b);
        EXPECT_EQ(std::u16string(i->pName), u"Test Printer");
        EXPECT_EQ(std::u16string(i->pDescription), u"Test Printer,Test Driver,");
        break;
      }
      case 4: {
        const auto* i = reinterpret_cast<const PRINTER_INFO_4W*>(b);
        EXPECT_EQ(std::u16string(i->pPrinterName), u"Test Printer");
        EXPECT_TRUE(PackedAfter(b, 24, needed, i->pPrinterName));
        EXPECT_EQ(i->pServerName, nullptr);
        EXPECT_EQ(i->Attributes, PRINTER_ATTRIBUTE_LOCAL);
        // Exactly one string follows the record: 24 + (12 + 1) * 2 = 50 bytes. The null server
        // name takes no space.
        EXPECT_EQ(needed, 24u + sizeof(u"Test Printer"));
        break;
      }
      case 5: {
        const auto* i = reinterpret_cast<const PRINTER_INFO_5W*>(b);
        EXPECT_EQ(std::u16string(i->pPrinterName), u"Test Printer");
        EXPECT_EQ(std::u16string(i->pPortName), u"IP_127.0.0.1");
        EXPECT_EQ(i->Attributes, PRINTER_ATTRIBUTE_LOCAL);
        break;
      }
      case 7:
        EXPECT_EQ(reinterpret_cast<const PRINTER_INFO_7W*>(b)->pszObjectGUID, nullptr);
        EXPECT_EQ(reinterpret_cast<const PRINTER_INFO_7W*>(b)->dwAction, DSPRINT_UNPUBLISH);
        break;
      case 8:
        EXPECT_EQ(DevModeBytes(reinterpret_cast<const PRINTER_INFO_8W*>(b)->pDevMode),
                  MakeDevMode(u"Test Printer", 12, 9));
        break;
      case 9:
        EXPECT_EQ(reinterpret_cast<const PRINTER_INFO_9W*>(b)->pDevMode, nullptr);  // no user default yet
        break;
    }
  }
  DWORD needed = 0;
  // Level 3 is refused even though its neighbours are served, so the levels are not one continuous
  // range.
  EXPECT_FALSE(GetPrinterW(h, 3, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
  ClosePrinter(h);
}

TEST_F(SpoolerTest, UserDevModeIsPerUserAndLevel2PrefersIt) {
  HANDLE h = Open(u"Test Printer", PRINTER_ACCESS_USE);
  // Differs from the printer's own DEVMODE in both private size and paper, so a test can tell
  // which one came back.
  std::vector<BYTE> mine = MakeDevMode(u"Test Printer", 4, 1);
  // The record only points at the DEVMODE, so `mine` must stay alive during the call.
  PRINTER_INFO_9W in9{reinterpret_cast<LPDEVMODEW>(mine.data())};
  ASSERT_TRUE(SetPrinterW(h, 9, reinterpret_cast<LPBYTE>(&in9), 0));  // no admin right needed

  // Runs both calls and returns the filled buffer. The result of the first call is ignored because
  // it is only there to obtain the size. Pointers inside the buffer stay valid because returning
  // the local vector hands over its storage; a copy of it would hold pointers into the original.
  auto level = [](HANDLE printer, DWORD lvl) {
    DWORD needed = 0;
    GetPrinterW(printer, lvl, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    EXPECT_TRUE(GetPrinterW(printer, lvl, buf.data(), needed, &needed));
    return buf;
  };
  // Copies the pointer out of the raw bytes at `offset` and follows it. A null pointer becomes an
  // empty vector, so "no DEVMODE" can be compared like a value.
  auto devModeOf = [](const std::vector<BYTE>& buf, size_t offset) {
    LPDEVMODEW dm;
    std::memcpy(&dm, buf.data() + offset, sizeof dm);
    return dm ? DevModeBytes(dm) : std::vector<BYTE>();
  };
  std::vector<BYTE> b9 = level(h, 9), b8 = level(h, 8), b2 = level(h, 2);
  EXPECT_EQ(devModeOf(b9, 0), mine);
  EXPECT_EQ(devModeOf(b8, 0), MakeDevMode(u"Test Printer", 12, 9));
  // Level 2 returns the user's DEVMODE when there is one and falls back to the printer's, as the
  // second user's handle shows below.
  EXPECT_EQ(devModeOf(b2, offsetof(PRINTER_INFO_2W, pDevMode)), mine);

  // Another user opening the printer has no user default.
  sys_->setUserName(u"someone else");
  // Opened after the change of user, so this handle acts for the new one.
  HANDLE other = Open(u"Test Printer", PRINTER_ACCESS_USE);
  EXPECT_TRUE(devModeOf(level(other, 9), 0).empty());
  EXPECT_EQ(devModeOf(level(other, 2), offsetof(PRINTER_INFO_2W, pDevMode)), MakeDevMode(u"Test Printer", 12, 9));

  // Level 8 is the printer-wide one and needs administration.
  std::vector<BYTE> global = MakeDevMode(u"Test Printer", 0, 5);
  PRINTER_INFO_8W in8{reinterpret_cast<LPDEVMODEW>(global.data())};
  // Refused because `other` was opened for use only; the same record succeeds through the admin
  // handle below.
  EXPECT_FALSE(SetPrinterW(other, 8, reinterpret_cast<LPBYTE>(&in8), 0));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  HANDLE admin = OpenAdmin();
  ASSERT_TRUE(SetPrinterW(admin, 8, reinterpret_cast<LPBYTE>(&in8), 0));
  EXPECT_EQ(spooler().FindPrinter(u"Test Printer")->devMode, global);

  // A DEVMODE whose dmSize is too small is refused.
  std::vector<BYTE> tiny = MakeDevMode(u"x", 0, 1);
  // Shrinks only the stated size; the buffer itself stays full length.
  reinterpret_cast<DEVMODEW*>(tiny.data())->dmSize = 40;
  PRINTER_INFO_8W bad{reinterpret_cast<LPDEVMODEW>(tiny.data())};
  EXPECT_FALSE(SetPrinterW(admin, 8, reinterpret_cast<LPBYTE>(&bad), 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  for (HANDLE x : {h, other, admin}) ClosePrinter(x);
}

TEST_F(SpoolerTest, SetPrinterLevel2AndCommands) {
  HANDLE admin = OpenAdmin();
  DWORD needed = 0;
  // Reads the record, alters it and writes it back, since level 2 sets the fields together. Fields
  // left alone, such as the comment, must survive the round trip.
  GetPrinterW(admin, 2, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetPrinterW(admin, 2, buf.data(), needed, &needed));
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
  std::u16string location = u"2nd floor";
  // Points the record at text outside the buffer. `location` and `dm` must therefore live until
  // SetPrinterW has returned.
  info->pLocation = location.data();
  info->Attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI;
  std::vector<BYTE> dm = MakeDevMode(u"Test Printer", 2, 8);
  info->pDevMode = reinterpret_cast<LPDEVMODEW>(dm.data());
  ASSERT_TRUE(SetPrinterW(admin, 2, buf.data(), 0));
  // Level 0 without a record carries a command, here pausing the printer.
  ASSERT_TRUE(SetPrinterW(admin, 0, nullptr, PRINTER_CONTROL_PAUSE));

  const SpoolerPrinter p = *spooler().FindPrinter(u"Test Printer");
  EXPECT_EQ(p.location, u"2nd floor");
  EXPECT_EQ(p.comment, u"a comment");
  EXPECT_EQ(p.attributes, PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI);
  EXPECT_EQ(p.devMode, dm);
  EXPECT_EQ(p.status, PRINTER_STATUS_PAUSED);
  // 99 is not a known command; the error differs from the one for a bad level.
  EXPECT_FALSE(SetPrinterW(admin, 0, nullptr, 99));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_COMMAND);
  ClosePrinter(admin);
}

TEST_F(SpoolerTest, EnumPrintersLevel4RecordsAre24BytesApart) {
  SpoolerPrinter second;
  second.name = u"Second";
  // The driver is found although the case differs from "Test Driver".
  second.driverName = u"test driver";
  second.attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_SHARED;
  ASSERT_TRUE(spooler().AddPrinter(second));

  // `count` starts at 7 so that the zero below must have been written by the failing call.
  DWORD needed = 0, count = 7;
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(count, 0u);
  // Two records and two names: 48 + 26 + 14 = 88 bytes.
  EXPECT_EQ(needed, 2 * 24 + sizeof(u"Test Printer") + sizeof(u"Second"));
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, buf.data(), needed, &needed, &count));
  ASSERT_EQ(count, 2u);
  const auto* recs = reinterpret_cast<const PRINTER_INFO_4W*>(buf.data());
  EXPECT_EQ(std::u16string(recs[0].pPrinterName), u"Test Printer");
  EXPECT_EQ(std::u16string(recs[1].pPrinterName), u"Second");
  EXPECT_EQ(recs[1].Attributes, PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_SHARED);
  // Names start behind both records, at 2 * 24 = 48, and not directly behind their own.
  EXPECT_TRUE(PackedAfter(buf.data(), 48, needed, recs[1].pPrinterName));

  // Level 2 of all printers; connections alone list nothing.
  ASSERT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count));
  buf.assign(needed, 0);
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buf.data(), needed, &needed, &count));
  EXPECT_EQ(count, 2u);
  // "Second" was added without a DEVMODE, so its pointer is null while the first printer's is not
  // part of this check.
  EXPECT_EQ(reinterpret_cast<const PRINTER_INFO_2W*>(buf.data())[1].pDevMode, nullptr);
  // No printer qualifies, so nothing needs to be written and the call succeeds with a null buffer.
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0, &needed, &count));
  EXPECT_EQ(count, 0u);
  // GetPrinterW serves level 7, but the enumeration refuses it.
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 7, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
}

// --- Drivers -----------------------------------------------------------------

TEST_F(SpoolerTest, DriverLevel3ListsDependentFilesInTheDriverDirectory) {
  HANDLE h = Open(u"Test Printer", PRINTER_ACCESS_USE);
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buf(needed);
  std::u16string env = u"Windows x64";
  // The size came from a call with a null environment, so this also shows that null and "Windows
  // x64" need the same room.
  ASSERT_TRUE(GetPrinterDriverW(h, env.data(), 3, buf.data(), needed, &needed));
  const auto* d = reinterpret_cast<const DRIVER_INFO_3W*>(buf.data());
  const std::u16string dir = kDriverDir;
  EXPECT_EQ(d->cVersion, 3u);
  EXPECT_EQ(std::u16string(d->pName), u"Test Driver");
  EXPECT_EQ(std::u16string(d->pEnvironment), u"Windows x64");
  EXPECT_EQ(std::u16string(d->pDriverPath), dir + u"\\render.dll");
  EXPECT_EQ(std::u16string(d->pDataFile), dir + u"\\model.gpd");
  EXPECT_EQ(std::u16string(d->pMonitorName), u"Test Monitor");
  EXPECT_EQ(std::u16string(d->pDefaultDataType), u"RAW");
  // SetUp gave no help file, and the field is null instead of an empty string.
  EXPECT_EQ(d->pHelpFile, nullptr);
  // NUL-separated, double-NUL-ended, inside the buffer.
  const std::u16string first = dir + u"\\model.cfg", second = u"C:\\Other\\abs.dxdm";
  // Appended piece by piece, because a string literal with embedded NULs would be cut at the first
  // one.
  const std::u16string want = first + u'\0' + second + u'\0' + u'\0';
  // Has to hold before the next line, which reads a fixed number of characters straight across the
  // NULs.
  ASSERT_LE(reinterpret_cast<const BYTE*>(d->pDependentFiles) + want.size() * 2, buf.data() + needed);
  EXPECT_EQ(std::u16string(d->pDependentFiles, want.size()), want);

  DWORD n1 = 0;
  GetPrinterDriverW(h, nullptr, 1, nullptr, 0, &n1);
  // The record and one name: "Test Driver" takes (11 + 1) * 2 = 24 bytes.
  EXPECT_EQ(n1, sizeof(DRIVER_INFO_1W) + sizeof(u"Test Driver"));

  struct Case {
    const char16_t* env;
    // A known environment for which this driver is not installed gets a different error from a
    // name that is no environment at all.
    DWORD error;
  } bad[] = {{u"Windows NT x86", ERROR_UNKNOWN_PRINTER_DRIVER}, {u"Bogus", ERROR_INVALID_ENVIRONMENT}};
  for (const auto& c : bad) {
    std::u16string e = c.env;
    EXPECT_FALSE(GetPrinterDriverW(h, e.data(), 3, buf.data(), needed, &needed));
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 4, buf.data(), needed, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
  ClosePrinter(h);
}

TEST_F(SpoolerTest, DriverInUseIsNotRemoved) {
  // Refused while "Test Printer" still uses the driver; it succeeds below once that printer is
  // removed.
  EXPECT_FALSE(spooler().RemoveDriver(u"Test Driver"));
  SpoolerPrinter orphan;
  orphan.name = u"Orphan";
  orphan.driverName = u"Not Installed";
  // The reverse rule: a printer cannot name a driver that is not installed.
  EXPECT_FALSE(spooler().AddPrinter(orphan));
  SpoolerPrinter dup;
  // Differs from the existing printer only in case, so it counts as a duplicate.
  dup.name = u"test PRINTER";
  dup.driverName = u"Test Driver";
  EXPECT_FALSE(spooler().AddPrinter(dup));
  ASSERT_TRUE(spooler().RemovePrinter(u"Test Printer"));
  EXPECT_TRUE(spooler().RemoveDriver(u"test driver"));
  EXPECT_FALSE(spooler().FindDriver(u"Test Driver").has_value());
}

TEST_F(SpoolerTest, DriverDirectory) {
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, buf.data(), needed, &needed));
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buf.data())), kDriverDir);
  // The size includes the terminating NUL, as sizeof of the array does.
  EXPECT_EQ(needed, sizeof(kDriverDir));
}

// --- Printer data ------------------------------------------------------------

TEST_F(SpoolerTest, PrinterDataReturnCodes) {
  HANDLE h = OpenAdmin();
  const std::u16string text = u"hello";
  // The size 12 covers "hello" and its NUL: (5 + 1) * 2.
  ASSERT_EQ(SetPrinterDataExW(h, u"PrinterDriverData\\Sub", u"Text", REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t*>(text.c_str())), 12),
            ERROR_SUCCESS);
  // A value without data is legal and is stored with a null pointer and size zero.
  ASSERT_EQ(SetPrinterDataExW(h, u"PrinterDriverData", u"Empty", REG_BINARY, nullptr, 0), ERROR_SUCCESS);

  // The first three rows walk the size boundary: 0 and 11 bytes are too few for 12, and 12 is
  // exactly enough. The others cover names in a different case, a missing value, a missing key, a
  // value with no data and an empty key name.
  struct Case {
    const char16_t* key;
    const char16_t* value;
    DWORD size;
    DWORD result;
    DWORD needed;  // expected *pcbNeeded when it is set
  } cases[] = {
      {u"PrinterDriverData\\Sub", u"Text", 0, ERROR_MORE_DATA, 12},
      {u"PrinterDriverData\\Sub", u"Text", 11, ERROR_MORE_DATA, 12},
      {u"PrinterDriverData\\Sub", u"Text", 12, ERROR_SUCCESS, 12},
      {u"printerdriverdata\\SUB", u"TEXT", 64, ERROR_SUCCESS, 12},
      {u"PrinterDriverData\\Sub", u"Missing", 64, ERROR_FILE_NOT_FOUND, 0},
      {u"PrinterDriverData\\Nope", u"Text", 64, ERROR_FILE_NOT_FOUND, 0},
      {u"PrinterDriverData", u"Empty", 0, ERROR_SUCCESS, 0},
      {u"", u"Text", 64, ERROR_INVALID_PARAMETER, 0},
  };
  for (const auto& c : cases) {
    std::vector<BYTE> buf(64, 0xEE);
    DWORD type = 99, needed = 0;
    // Size zero is passed with a null buffer, the way a caller asks for the size.
    const DWORD rc = GetPrinterDataExW(h, c.key, c.value, &type, c.size ? buf.data() : nullptr, c.size, &needed);
    // The message shows the first four characters of the value name, so each name in the table
    // must have at least four.
    EXPECT_EQ(rc, c.result) << std::string(c.value, c.value + 4) << " " << c.size;
    // The size and type are compared only for these two results. ERROR_MORE_DATA reports both
    // already, so a caller can learn the type together with the size.
    if (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) {
      EXPECT_EQ(needed, c.needed);
      EXPECT_EQ(type, std::u16string_view(c.value) == u"Empty" ? REG_BINARY : REG_SZ);
    }
    if (rc == ERROR_SUCCESS && c.needed == 12) {
      EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(buf.data())), text);
    }
    if (rc == ERROR_MORE_DATA && c.size) {
      EXPECT_EQ(buf[0], 0xEE);  // nothing copied
    }
  }
  ClosePrinter(h);
}

TEST_F(SpoolerTest, ValueNamesCompareWithoutCase) {
  HANDLE h = OpenAdmin();
  BYTE blob[3] = {1, 2, 3};
  ASSERT_EQ(SetPrinterDataExW(h, u"PrinterDriverData", u"Default OEM Devmode", REG_BINARY, blob, 3), ERROR_SUCCESS);
  BYTE got[3] = {};
  DWORD type = 0, needed = 0;
  // Spelled "DevMode" here but stored as "Devmode" above.
  ASSERT_EQ(GetPrinterDataExW(h, u"PrinterDriverData", u"Default OEM DevMode", &type, got, 3, &needed), ERROR_SUCCESS);
  EXPECT_EQ(std::memcmp(got, blob, 3), 0);
  ClosePrinter(h);
}

TEST_F(SpoolerTest, NonExFormsUsePrinterDriverData) {
  HANDLE h = OpenAdmin();
  std::u16string name = u"LM_Value";
  // The last letter is one UTF-16 unit and also one byte in code page 1252, which makes the sizes
  // below easy to compare.
  const std::u16string text = u"caf\u00e9";
  ASSERT_EQ(SetPrinterDataW(h, name.data(), REG_SZ, reinterpret_cast<LPBYTE>(const_cast<char16_t*>(text.c_str())),
                            static_cast<DWORD>((text.size() + 1) * 2)),
            ERROR_SUCCESS);
  BYTE rec[6] = {9, 8, 7, 6, 5, 4};
  std::u16string binName = u"LM_Record";
  ASSERT_EQ(SetPrinterDataW(h, binName.data(), REG_BINARY, rec, 6), ERROR_SUCCESS);

  DWORD type = 0, needed = 0;
  // Looks for the value under PrinterDriverData to show where the forms without Ex store it. The
  // size is (4 + 1) * 2 = 10.
  EXPECT_EQ(GetPrinterDataExW(h, u"PrinterDriverData", u"lm_value", &type, nullptr, 0, &needed), ERROR_MORE_DATA);
  EXPECT_EQ(needed, 10u);

  // The narrow form answers text in the ANSI code page (1252 here).
  std::string narrow = "LM_VALUE";
  EXPECT_EQ(GetPrinterDataA(h, narrow.data(), &type, nullptr, 0, &needed), ERROR_MORE_DATA);
  // Four characters and the NUL at one byte each, against 10 bytes in the wide form.
  EXPECT_EQ(needed, 5u);
  char ansi[5];
  ASSERT_EQ(GetPrinterDataA(h, narrow.data(), &type, reinterpret_cast<LPBYTE>(ansi), 5, &needed), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  // Both strings are built with an explicit length of 5 so that the NUL takes part in the
  // comparison.
  EXPECT_EQ(std::string(ansi, 5), std::string("caf\xe9\0", 5));
  std::string narrowBin = "LM_Record";
  BYTE got[6] = {};
  // Binary data passes through the narrow form unconverted, so size and bytes stay the same.
  ASSERT_EQ(GetPrinterDataA(h, narrowBin.data(), &type, got, 6, &needed), ERROR_SUCCESS);
  EXPECT_EQ(needed, 6u);
  EXPECT_EQ(std::memcmp(got, rec, 6), 0);

  EXPECT_EQ(DeletePrinterDataW(h, name.data()), ERROR_SUCCESS);
  EXPECT_EQ(GetPrinterDataW(h, name.data(), &type, nullptr, 0, &needed), ERROR_FILE_NOT_FOUND);
  ClosePrinter(h);
}

TEST_F(SpoolerTest, DeletingAKeyTakesItsSubKeys) {
  HANDLE h = OpenAdmin();
  DWORD v1 = 7;
  BYTE v2[5] = {1, 2, 3, 4, 5};
  ASSERT_EQ(SetPrinterDataExW(h, u"PrinterDriverData", u"First", REG_DWORD, reinterpret_cast<LPBYTE>(&v1), 4),
            ERROR_SUCCESS);
  ASSERT_EQ(SetPrinterDataExW(h, u"PrinterDriverData", u"Second", REG_BINARY, v2, 5), ERROR_SUCCESS);
  ASSERT_EQ(SetPrinterDataExW(h, u"PrinterDriverData\\Zed", u"x", REG_DWORD, reinterpret_cast<LPBYTE>(&v1), 4),
            ERROR_SUCCESS);
  ASSERT_EQ(SetPrinterDataExW(h, u"PrinterDriverData\\Abc", u"x", REG_DWORD, reinterpret_cast<LPBYTE>(&v1), 4),
            ERROR_SUCCESS);

  DWORD needed = 0, type = 0;
  // Confirms that the sub-key is there before the delete; ERROR_MORE_DATA means the value exists
  // and needs room.
  ASSERT_EQ(GetPrinterDataExW(h, u"PrinterDriverData\\Abc", u"x", &type, nullptr, 0, &needed), ERROR_MORE_DATA);

  // Deletes by a differently cased name and takes the values of the key and both sub-keys with it.
  EXPECT_EQ(DeletePrinterKeyW(h, u"printerdriverdata"), ERROR_SUCCESS);
  const struct {
    const char16_t* key;
    const char16_t* value;
  } gone[] = {{u"PrinterDriverData", u"First"}, {u"PrinterDriverData\\Zed", u"x"}, {u"PrinterDriverData\\Abc", u"x"}};
  for (const auto& g : gone) {
    EXPECT_EQ(GetPrinterDataExW(h, g.key, g.value, &type, nullptr, 0, &needed), ERROR_FILE_NOT_FOUND)
        << compat::Utf16ToUtf8(g.key);
  }
  // The key itself is gone too, not just its contents, so a second delete finds nothing.
  EXPECT_EQ(DeletePrinterKeyW(h, u"PrinterDriverData"), ERROR_FILE_NOT_FOUND);
  ClosePrinter(h);
}

TEST_F(SpoolerTest, ConcurrentWritersAllLand) {
  HANDLE h = OpenAdmin();
  constexpr int kThreads = 8, kValues = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The handle and the thread number are captured by value; the loop variable `t` changes while
    // the threads run.
    threads.emplace_back([h, t] {
      for (int i = 0; i < kValues; ++i) {
        // Each name is unique: one letter from A to H for the thread and one ideograph for the
        // index. Neither part can collide when names are compared without case.
        const std::u16string name = u"v" + std::u16string(1, static_cast<char16_t>(u'A' + t)) +
                                    std::u16string(1, static_cast<char16_t>(0x4E00 + i));
        DWORD value = static_cast<DWORD>(t * 1000 + i);
        SetPrinterDataExW(h, u"PrinterDriverData", name.c_str(), REG_DWORD, reinterpret_cast<LPBYTE>(&value), 4);
        DWORD back = 0, needed = 0, type = 0;
        // The result is not checked. The read is there to mix readers with the writers of the
        // other threads.
        GetPrinterDataExW(h, u"PrinterDriverData", name.c_str(), &type, reinterpret_cast<LPBYTE>(&back), 4, &needed);
      }
    });
  }
  // The threads must finish before the state is read, or the count could be short.
  for (auto& t : threads) t.join();
  const SpoolerPrinter p = *spooler().FindPrinter(u"Test Printer");
  // Eight threads with 200 values each make 1600; a lost write would lower the count.
  EXPECT_EQ(p.data.root().OpenSubKey(u"PrinterDriverData")->ValueCount(), size_t{kThreads * kValues});
  ClosePrinter(h);
}

TEST_F(SpoolerTest, RestoreReplacesTheStateAndRetiresHandles) {
  HANDLE h = OpenAdmin();
  DWORD v = 1;
  ASSERT_EQ(SetPrinterDataExW(h, u"PrinterDriverData", u"v", REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4),
            ERROR_SUCCESS);
  // Taken while the value is 1; the write of 2 that follows must be undone by the restore.
  const compat::SpoolerState saved = spooler().Snapshot();
  v = 2;
  ASSERT_EQ(SetPrinterDataExW(h, u"PrinterDriverData", u"v", REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4),
            ERROR_SUCCESS);
  spooler().Restore(saved);
  DWORD needed = 0, type = 0, got = 0;
  // The old handle is refused although the restored state holds a printer of the same name.
  // Callers must open again after a restore.
  EXPECT_EQ(GetPrinterDataExW(h, u"PrinterDriverData", u"v", &type, reinterpret_cast<LPBYTE>(&got), 4, &needed),
            ERROR_INVALID_HANDLE);
  ClosePrinter(h);
  h = OpenAdmin();
  ASSERT_EQ(GetPrinterDataExW(h, u"PrinterDriverData", u"v", &type, reinterpret_cast<LPBYTE>(&got), 4, &needed),
            ERROR_SUCCESS);
  EXPECT_EQ(got, 1u);
  ClosePrinter(h);
}

// --- Jobs --------------------------------------------------------------------

class SpoolerJobTest : public SpoolerTest {
 protected:
  void SetUp() override {
    // The printer must exist before jobs can be added to it.
    SpoolerTest::SetUp();
    // Set before the jobs are added, because the level 1 test expects this moment as the
    // submission time.
    sys_->clock().SetVirtual(132000000000000000ull);  // 2019-04-15 ...
    SpoolerJob a;
    a.document = u"Report.pdf";
    a.totalPages = 3;
    a.devMode = MakeDevMode(u"Test Printer", 6, 9);
    first_ = spooler().AddJob(u"Test Printer", a);
    SpoolerJob b;
    b.document = u"Second";
    b.userName = u"bob";
    second_ = spooler().AddJob(u"Test Printer", b);
    // An id of 0 would mean that the job was not added.
    ASSERT_NE(first_, 0u);
    ASSERT_NE(second_, first_);
  }
  DWORD first_ = 0, second_ = 0;
};

TEST_F(SpoolerJobTest, GetJobLevel1TwoCalls) {
  HANDLE h = Open(u"Test Printer", PRINTER_ACCESS_USE);
  DWORD needed = 0;
  EXPECT_FALSE(GetJobW(h, first_, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buf(needed);
  // Too short by one character. `needed` is written again by this failing call, and the next call
  // depends on it still being the full size.
  EXPECT_FALSE(GetJobW(h, first_, 1, buf.data(), needed - 2, &needed));
  ASSERT_TRUE(GetJobW(h, first_, 1, buf.data(), needed, &needed));
  const auto* j = reinterpret_cast<const JOB_INFO_1W*>(buf.data());
  EXPECT_EQ(j->JobId, first_);
  EXPECT_EQ(std::u16string(j->pPrinterName), u"Test Printer");
  // The job was added without a user name, so the system's user is filled in.
  EXPECT_EQ(std::u16string(j->pUserName), u"user");
  EXPECT_EQ(std::u16string(j->pMachineName), u"\\\\KPHOST");
  EXPECT_EQ(std::u16string(j->pDocument), u"Report.pdf");
  // A job without a status text has a null pointer here, not an empty string.
  EXPECT_EQ(j->pStatus, nullptr);
  // Positions count from 1; the second job is at 2.
  EXPECT_EQ(j->Position, 1u);
  EXPECT_EQ(j->TotalPages, 3u);
  for (const WCHAR* s : {j->pPrinterName, j->pMachineName, j->pUserName, j->pDocument, j->pDatatype})
    EXPECT_TRUE(PackedAfter(buf.data(), sizeof *j, needed, s));
  const uint64_t ft = 132000000000000000ull;
  // A FILETIME holds the low half first: the cast keeps the lower 32 bits and the shift yields the
  // upper ones.
  const FILETIME f{static_cast<DWORD>(ft), static_cast<DWORD>(ft >> 32)};
  SYSTEMTIME want{};
  FileTimeToSystemTime(&f, &want);
  EXPECT_EQ(std::memcmp(&j->Submitted, &want, sizeof want), 0);
  EXPECT_EQ(j->Submitted.wYear, 2019);

  // An unknown job id is a bad parameter, while the handle itself remains good.
  EXPECT_FALSE(GetJobW(h, 4242, 1, buf.data(), needed, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(GetJobW(h, first_, 3, buf.data(), needed, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
  ClosePrinter(h);
}

TEST_F(SpoolerJobTest, GetJobLevel2CarriesDriverAndDevMode) {
  HANDLE h = Open(u"Test Printer", PRINTER_ACCESS_USE);
  DWORD needed = 0;
  GetJobW(h, first_, 2, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetJobW(h, first_, 2, buf.data(), needed, &needed));
  const auto* j = reinterpret_cast<const JOB_INFO_2W*>(buf.data());
  EXPECT_EQ(std::u16string(j->pDriverName), u"Test Driver");
  // Not set by the fixture; it takes the name of the job's user.
  EXPECT_EQ(std::u16string(j->pNotifyName), u"user");
  EXPECT_EQ(std::u16string(j->pPrintProcessor), u"winprint");
  ASSERT_NE(j->pDevMode, nullptr);
  // Six private bytes identify the job's own DEVMODE; the printer's has twelve.
  EXPECT_EQ(DevModeBytes(j->pDevMode), MakeDevMode(u"Test Printer", 6, 9));
  EXPECT_LE(reinterpret_cast<const BYTE*>(j->pDevMode) + sizeof(DEVMODEW) + 6, buf.data() + needed);

  GetJobW(h, second_, 2, nullptr, 0, &needed);
  buf.assign(needed, 0);
  ASSERT_TRUE(GetJobW(h, second_, 2, buf.data(), needed, &needed));
  // A job without a DEVMODE reports null and does not fall back to the printer's.
  EXPECT_EQ(reinterpret_cast<const JOB_INFO_2W*>(buf.data())->pDevMode, nullptr);
  EXPECT_EQ(std::u16string(reinterpret_cast<const JOB_INFO_2W*>(buf.data())->pUserName), u"bob");
  EXPECT_EQ(reinterpret_cast<const JOB_INFO_2W*>(buf.data())->Position, 2u);
  ClosePrinter(h);
}

TEST_F(SpoolerJobTest, EnumAndSetJobs) {
  HANDLE h = Open(u"Test Printer", PRINTER_ACCESS_USE);
  DWORD needed = 0, count = 0;
  // Starts at index 0 and asks for at most 10 jobs at level 1; more than exist is allowed.
  EXPECT_FALSE(EnumJobsW(h, 0, 10, 1, nullptr, 0, &needed, &count));
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(EnumJobsW(h, 0, 10, 1, buf.data(), needed, &needed, &count));
  ASSERT_EQ(count, 2u);
  const auto* jobs = reinterpret_cast<const JOB_INFO_1W*>(buf.data());
  EXPECT_EQ(jobs[0].JobId, first_);
  EXPECT_EQ(jobs[1].JobId, second_);
  EXPECT_EQ(std::u16string(jobs[1].pDocument), u"Second");
  // The first index counts from 0, so 1 skips the first job.
  ASSERT_TRUE(EnumJobsW(h, 1, 10, 1, buf.data(), static_cast<DWORD>(buf.size()), &needed, &count));
  ASSERT_EQ(count, 1u);
  // `jobs` still points at the start of `buf`, which was refilled but not reallocated, so index 0
  // is now the second job.
  EXPECT_EQ(jobs[0].JobId, second_);

  // Level-1 data: status text and a move to the front.
  std::u16string status = u"Paper jam";
  // Zeroed, so the strings not set below are null. A null string leaves the stored one alone: the
  // document is still "Second" afterwards.
  JOB_INFO_1W in{};
  in.pStatus = status.data();
  in.Status = JOB_STATUS_ERROR;
  in.Priority = 5;
  // Position 1 moves the job to the front of the queue, ahead of the first job.
  in.Position = 1;
  ASSERT_TRUE(SetJobW(h, second_, 1, reinterpret_cast<LPBYTE>(&in), 0));
  ASSERT_TRUE(SetJobW(h, second_, 0, nullptr, JOB_CONTROL_PAUSE));
  SpoolerPrinter p = *spooler().FindPrinter(u"Test Printer");
  ASSERT_EQ(p.jobs.size(), 2u);
  EXPECT_EQ(p.jobs[0].id, second_);
  EXPECT_EQ(p.jobs[0].statusText, u"Paper jam");
  // Pausing adds its bit to the status set through the record, and resuming later clears only that
  // bit.
  EXPECT_EQ(p.jobs[0].status, JOB_STATUS_ERROR | JOB_STATUS_PAUSED);
  EXPECT_EQ(p.jobs[0].priority, 5u);
  EXPECT_EQ(p.jobs[0].document, u"Second");

  ASSERT_TRUE(SetJobW(h, second_, 0, nullptr, JOB_CONTROL_RESUME));
  ASSERT_TRUE(SetJobW(h, first_, 0, nullptr, JOB_CONTROL_DELETE));
  p = *spooler().FindPrinter(u"Test Printer");
  ASSERT_EQ(p.jobs.size(), 1u);
  EXPECT_EQ(p.jobs[0].status, JOB_STATUS_ERROR);
  // The job was deleted above, so its id is now unknown.
  EXPECT_FALSE(SetJobW(h, first_, 0, nullptr, JOB_CONTROL_RESUME));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Zero is below the lowest valid priority, so the record that was accepted before is now
  // refused.
  in.Priority = 0;
  EXPECT_FALSE(SetJobW(h, second_, 1, reinterpret_cast<LPBYTE>(&in), 0));
  ClosePrinter(h);
}

}  // namespace
