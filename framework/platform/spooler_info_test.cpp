/*
 * Checks the spooler helpers against a test spooler that holds one driver and one printer, and
 * checks the critical section wrapper on its own. The fixture opens one printer handle, and its
 * tests read driver, printer and job records through it. Handles that were never opened, a removed
 * printer and an unused job id drive the failure paths, where a lookup must give an empty string
 * and a buffer must end up without a record.
 */
#include "framework/platform/spooler_info.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"
#include "framework/platform/critical_section2.h"
#include "framework/testing/framework_fixture.h"

namespace {

using namespace Kppf;

// The directory expected in front of each dependent file; the driver below is registered with bare
// file names.
constexpr char16_t kDir[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";

class SpoolerInfoTest : public ::Kppf::testing::FrameworkTest {
 protected:
  void SetUp() override {
    compat::SpoolerDriver d;
    d.name = u"Test Driver";
    // The order and spelling matter. For ".cfg" the first entry ends in ".bak", the second has no
    // dot, and the third is the first real match, so "second.cfg" must never be returned.
    d.dependentFiles = {u"settings.cfg.bak", u"cfgnotes", u"Model.x.CFG", u"second.cfg", u"default.dxdm"};
    ASSERT_TRUE(sys_->spooler().AddDriver(d));
    compat::SpoolerPrinter p;
    p.name = u"Test Printer";
    p.driverName = u"Test Driver";
    p.portName = u"USB001";
    ASSERT_TRUE(sys_->spooler().AddPrinter(p));
    // OpenPrinterW takes a pointer to mutable characters, so the name needs a writable local
    // string rather than a literal.
    std::u16string name = u"Test Printer";
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, nullptr));
  }
  void TearDown() override { ClosePrinter(printer_); }

  HANDLE printer_ = nullptr;
};

// The extension runs from the last dot to the end of the name: "a.cfg.bak" has ".bak", and "cfg"
// has none even when it equals the text asked for. The last two rows differ by 0x20, as upper and
// lower case ASCII letters do, so folding by that bit alone would wrongly match them.
TEST(HasFileExtensionTest, ComparesFromTheLastDotFoldingOnlyAsciiLetters) {
  struct Case {
    const char16_t* name;
    const char16_t* ext;
    bool want;
  } cases[] = {
      {u"x.y.CFG", u".cfg", true},
      {u"C:\\dir\\Model.Cfg", u".cfg", true},
      {u"a.cfg", u".CFG", true},
      {u".cfg", u".cfg", true},
      {u"nodot", u".cfg", false},
      {u"cfg", u"cfg", false},
      {u"a.cfg.bak", u".cfg", false},
      {u"a.cf", u".cfg", false},
      {u"a.cfgx", u".cfg", false},
      {u"a.", u".", true},
      {u"a.\u00c9", u".\u00e9", false},  // only A-Z fold
      {u"a.[", u".{", false},
  };
  for (const auto& c : cases) {
    // The failure label narrows each UTF-16 unit to a char, which is good enough for a message but
    // plays no part in the comparison.
    EXPECT_EQ(HasFileExtension(c.name, c.ext), c.want)
        << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
  }
}

TEST_F(SpoolerInfoTest, DependentFileByExtensionTakesTheFirstMatchOfTheLastDot) {
  const std::u16string dir = kDir;
  EXPECT_EQ(GetDependentFileByExtension(printer_, u".cfg"), dir + u"Model.x.CFG");
  // The requested extension is folded as well as the file's, so upper case finds "default.dxdm".
  EXPECT_EQ(GetDependentFileByExtension(printer_, u".DXDM"), dir + u"default.dxdm");
  EXPECT_EQ(GetDependentFileByExtension(printer_, u".bak"), dir + u"settings.cfg.bak");
  EXPECT_EQ(GetDependentFileByExtension(printer_, u".chm"), u"");
  EXPECT_EQ(GetDependentFileByExtension(reinterpret_cast<HANDLE>(0x777), u".cfg"), u"");
}

TEST_F(SpoolerInfoTest, DependentFileOfADriverWithoutFiles) {
  compat::SpoolerDriver bare;
  bare.name = u"Bare";
  ASSERT_TRUE(sys_->spooler().AddDriver(bare));
  // The open handle stays the same while its printer moves to another driver; both lookups below
  // must follow the printer's present driver.
  ASSERT_TRUE(sys_->spooler().EditPrinter(u"Test Printer", [](compat::SpoolerPrinter& p) { p.driverName = u"Bare"; }));
  EXPECT_EQ(GetDependentFileByExtension(printer_, u".cfg"), u"");
  EXPECT_EQ(GetPrinterDriverName(printer_), u"Bare");
}

TEST_F(SpoolerInfoTest, DriverInfoHolders) {
  EXPECT_EQ(GetPrinterDriverName(printer_), u"Test Driver");
  EXPECT_EQ(GetPrinterDriverName(reinterpret_cast<HANDLE>(0x777)), u"");

  std::unique_ptr<CDriverInfo> holder = std::make_unique<CDriverInfo3>(printer_);
  ASSERT_NE(holder->GetInfo(), nullptr);
  // The base pointer has no typed record, so the holder is cast back to the level 3 type it was
  // created as.
  const auto* rec = static_cast<CDriverInfo3&>(*holder).Record();
  EXPECT_EQ(std::u16string(rec->pName), u"Test Driver");
  // The field is a double-NUL list, and building a string from the pointer stops at the first NUL,
  // so this compares the first file only.
  EXPECT_EQ(std::u16string(rec->pDependentFiles), std::u16string(kDir) + u"settings.cfg.bak");

  // A failed load leaves the holder empty, also after an earlier success.
  EXPECT_FALSE(holder->Load(reinterpret_cast<HANDLE>(0x777), 3));
  EXPECT_EQ(holder->GetInfo(), nullptr);
  // A default-constructed holder starts empty and is filled by a later Load.
  CDriverInfo1 one;
  EXPECT_EQ(one.GetInfo(), nullptr);
  EXPECT_TRUE(one.Load(printer_));
  EXPECT_EQ(std::u16string(one.Record()->pName), u"Test Driver");
}

TEST_F(SpoolerInfoTest, PrinterInfoBufferLevels) {
  CPrinterInfoBuffer info(printer_);
  // Construction only sets the level, 5 unless given; nothing is read before Refresh.
  EXPECT_EQ(info.GetLevel(), 5u);
  EXPECT_EQ(info.GetBuffer(), nullptr);
  ASSERT_TRUE(info.Refresh());
  EXPECT_EQ(std::u16string(info.As<PRINTER_INFO_5W>()->pPrinterName), u"Test Printer");
  EXPECT_EQ(std::u16string(info.As<PRINTER_INFO_5W>()->pPortName), u"USB001");
  EXPECT_EQ(info.As<PRINTER_INFO_5W>()->Attributes & PRINTER_ATTRIBUTE_LOCAL, PRINTER_ATTRIBUTE_LOCAL);

  CPrinterInfoBuffer four(printer_, 4);
  ASSERT_TRUE(four.Refresh());
  EXPECT_EQ(std::u16string(four.As<PRINTER_INFO_4W>()->pPrinterName), u"Test Printer");

  // Level 9: none until the user sets one.
  std::vector<BYTE> dm(sizeof(DEVMODEW), 0);
  reinterpret_cast<DEVMODEW*>(dm.data())->dmSize = sizeof(DEVMODEW);
  reinterpret_cast<DEVMODEW*>(dm.data())->dmPaperSize = 9;
  // The level may change between reads of one object; the record must then be viewed as the
  // structure of the new level.
  info.SetLevel(9);
  ASSERT_TRUE(info.Refresh());
  EXPECT_EQ(info.As<PRINTER_INFO_9W>()->pDevMode, nullptr);
  PRINTER_INFO_9W set{reinterpret_cast<LPDEVMODEW>(dm.data())};
  ASSERT_TRUE(SetPrinterW(printer_, 9, reinterpret_cast<LPBYTE>(&set), 0));
  // The buffer holds what the last read returned, so the new settings show up only after another
  // Refresh.
  ASSERT_TRUE(info.Refresh());
  ASSERT_NE(info.As<PRINTER_INFO_9W>()->pDevMode, nullptr);
  EXPECT_EQ(info.As<PRINTER_INFO_9W>()->pDevMode->dmPaperSize, 9);

  // Unreadable: the old record is dropped.
  info.SetLevel(3);
  EXPECT_FALSE(info.Refresh());
  EXPECT_EQ(info.GetBuffer(), nullptr);
  // The handle stays open while its printer disappears. This buffer held a good level 4 record,
  // which the failed read must discard.
  ASSERT_TRUE(sys_->spooler().RemovePrinter(u"Test Printer"));
  EXPECT_FALSE(four.Refresh());
  EXPECT_EQ(four.GetBuffer(), nullptr);
}

TEST_F(SpoolerInfoTest, JobInfoBuffer) {
  compat::SpoolerJob job;
  job.document = u"Doc";
  job.userName = u"alice";
  // SYSTEMTIME puts the day of the week third, so the fields start with year 2024, month 2,
  // weekday 0 and day 29.
  job.submitted = SYSTEMTIME{2024, 2, 0, 29, 23, 59, 58, 999};
  const DWORD id = sys_->spooler().AddJob(u"Test Printer", job);
  ASSERT_NE(id, 0u);

  CJobInfoBuffer one(printer_, id, 1);
  ASSERT_TRUE(one.Refresh());
  const auto* j1 = one.As<JOB_INFO_1W>();
  EXPECT_EQ(std::u16string(j1->pUserName), u"alice");
  // The job above names no machine, so this value is filled in by the test spooler.
  EXPECT_EQ(std::u16string(j1->pMachineName), u"\\\\KPHOST");
  EXPECT_EQ(j1->Submitted.wYear, 2024);
  EXPECT_EQ(j1->Submitted.wDay, 29);
  EXPECT_EQ(j1->Submitted.wMilliseconds, 999);

  std::unique_ptr<CPrinterInfoBuffer> two = std::make_unique<CJobInfoBuffer>(printer_, id, 2);
  ASSERT_TRUE(two->Refresh());  // through the base: the job's record
  EXPECT_EQ(std::u16string(two->As<JOB_INFO_2W>()->pDocument), u"Doc");
  // The driver name is not part of the job as added; it matches the driver of the job's printer.
  EXPECT_EQ(std::u16string(two->As<JOB_INFO_2W>()->pDriverName), u"Test Driver");

  CJobInfoBuffer missing(printer_, id + 100, 1);
  EXPECT_FALSE(missing.Refresh());
  EXPECT_EQ(missing.GetBuffer(), nullptr);
}

TEST(CriticalSection2Test, ReentrantAndExclusive) {
  CCriticalSection2 cs;
  {
    CCriticalSection2::Lock outer(cs);
    CCriticalSection2::Lock inner(cs);  // the owner may enter again
    // Starts as true so that the check fails unless the other thread really stored a refusal.
    std::atomic<bool> got{true};
    // The attempt needs a second thread, because the owning thread would simply enter again.
    std::thread other([&] { got = cs.TryEnter(); });
    other.join();
    EXPECT_FALSE(got);
  }
  // A plain long on purpose: without mutual exclusion, increments could be lost and the total
  // could miss 4 * 10000 = 40000. Both locks above have been released by now, or these threads
  // would wait forever.
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        EnterCriticalSection(cs.Get());
        ++counter;
        LeaveCriticalSection(cs.Get());
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 40000);
}

}  // namespace
