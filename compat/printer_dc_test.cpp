// Printer DCs: the document events around each call, the filter the driver
// answers, the spool job made on the DC's own printer handle, and the
// 32-bit print host that keeps the document and plays it at despool.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compat/codepage.h"
#include "compat/environment.h"
#include "compat/gdi.h"
#include "compat/printer_dc.h"
#include "compat/spooler.h"
#include "compat/testing/fake_printer_driver.h"
#include "compat/testing/gdi.h"
#include "compat/testing/printer_dc.h"
#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"
#include "compat/winddiui.h"

namespace {

using compat::testing::FakeDocumentEvent;
using compat::testing::FakePrinterDriver;

constexpr char16_t kPrinter[] = u"DC Printer";
constexpr char16_t kDriver[] = u"DC Driver";

LPCWSTR W(const char16_t* text) { return reinterpret_cast<LPCWSTR>(text); }

std::string Bytes(const std::vector<BYTE>& bytes) { return std::string(bytes.begin(), bytes.end()); }

class PrinterDcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    compat::SpoolerDriver d;
    d.name = kDriver;
    d.driverPath = u"render.dll";
    ASSERT_TRUE(sys_->spooler().AddDriver(d));
    compat::SpoolerPrinter p;
    p.name = kPrinter;
    p.driverName = kDriver;
    p.devMode = DefaultDevmode();
    ASSERT_TRUE(sys_->spooler().AddPrinter(p));
  }

  static std::vector<BYTE> DefaultDevmode(WORD extra = 8) {
    std::vector<BYTE> bytes(sizeof(DEVMODEW) + extra, 0x5A);
    auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
    std::memset(dm, 0, sizeof(DEVMODEW));
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmDriverExtra = extra;
    return bytes;
  }

  std::shared_ptr<FakePrinterDriver> Register(FakePrinterDriver::EventAnswer answer = {}) {
    auto driver = std::make_shared<FakePrinterDriver>(std::move(answer));
    dcs().RegisterDriver(kDriver, driver);
    return driver;
  }

  compat::PrinterDcs& dcs() { return sys_->printerDcs(); }
  HDC Create() { return CreateDCW(W(u"WINSPOOL"), W(kPrinter), nullptr, nullptr); }
  int Start(HDC dc, const char16_t* name = u"doc", const char16_t* type = nullptr) {
    DOCINFOW info{sizeof(DOCINFOW), W(name), nullptr, W(type), 0};
    return StartDocW(dc, &info);
  }
  std::optional<compat::SpoolerJob> Job(DWORD id) { return sys_->spooler().FindJob(kPrinter, static_cast<DWORD>(id)); }
  static std::vector<int> Codes(const FakePrinterDriver& driver) {
    std::vector<int> codes;
    for (const FakeDocumentEvent& e : driver.events) codes.push_back(e.event);
    return codes;
  }

  compat::testing::TestSystem sys_;
};

// Fills the filter with `codes` (as far as it has room) and tells how many
// it needed.
int AnswerFilter(const FakeDocumentEvent& e, const std::vector<DWORD>& codes) {
  auto* filter = static_cast<DOCEVENT_FILTER*>(e.output);
  filter->cElementsNeeded = static_cast<UINT>(codes.size());
  UINT n = 0;
  for (DWORD code : codes)
    if (n < filter->cElementsAllocated) filter->aDocEventCall[n++] = code;
  filter->cElementsReturned = n;
  return DOCUMENTEVENT_SUCCESS;
}

TEST_F(PrinterDcTest, EachCallBringsItsEventsAroundTheDevicesStepsOnOnePrinterHandle) {
  auto driver = Register();
  DWORD jobAtPost = 0;
  bool jobExistedAtPost = false;
  driver = Register([&](const FakeDocumentEvent& e) {
    if (e.event == DOCUMENTEVENT_STARTDOCPOST) {
      jobAtPost = *static_cast<DWORD*>(e.input);
      jobExistedAtPost = Job(jobAtPost).has_value();
    }
    return DOCUMENTEVENT_SUCCESS;
  });
  const HDC dc = Create();
  ASSERT_NE(dc, nullptr) << GetLastError();
  const int job = Start(dc, u"report");
  ASSERT_GT(job, 0);
  ASSERT_EQ(StartPage(dc), 1);
  ASSERT_EQ(EndPage(dc), 1);
  ASSERT_EQ(EndDoc(dc), 1);
  ASSERT_TRUE(DeleteDC(dc));

  EXPECT_EQ(Codes(*driver), (std::vector<int>{14, 1, 2, 5, 13, 6, 7, 8, 12, 10}));
  EXPECT_EQ(driver->log->Take(),
            (std::vector<std::string>{"event 14", "event 1", "device: enabled devmode 228", "event 2", "event 5",
                                      "device: StartDoc report job " + std::to_string(job), "event 13", "event 6",
                                      "device: StartPage", "event 7", "device: SendPage", "event 8",
                                      "device: EndDoc", "event 12", "event 10", "device: gone"}));
  EXPECT_EQ(jobAtPost, static_cast<DWORD>(job));
  EXPECT_TRUE(jobExistedAtPost) << "STARTDOCPOST came before the spool job";
  // Every event carries the DC's own printer handle; only the first two
  // come before the DC.
  for (const FakeDocumentEvent& e : driver->events) {
    EXPECT_EQ(e.printer, driver->events.front().printer);
    EXPECT_EQ(e.dc == nullptr, e.event == 14 || e.event == 1) << e.event;
  }
  const auto spooled = Job(static_cast<DWORD>(job));
  ASSERT_TRUE(spooled);
  EXPECT_EQ(Bytes(spooled->data), "doc;page;sent;end;");
  EXPECT_EQ(spooled->dataType, u"RAW");
  EXPECT_EQ(spooled->document, u"report");
  EXPECT_TRUE(spooled->documentEnded);
  EXPECT_EQ(spooled->pagesEnded, 1u);
  EXPECT_EQ(sys_->display().LiveDeviceContexts(), 0u);
}

TEST_F(PrinterDcTest, TwoDcsHaveTwoPrinterHandles) {
  auto driver = Register();
  const HDC a = Create(), b = Create();
  ASSERT_TRUE(a && b);
  ASSERT_GE(driver->events.size(), 6u);
  EXPECT_NE(driver->events[0].printer, driver->events[3].printer);
  DeleteDC(a);
  DeleteDC(b);
}

TEST_F(PrinterDcTest, OnlyTheEventsTheFilterListsAreDelivered) {
  struct Case {
    const char* what;
    std::vector<DWORD> listed;
    int answer;
    UINT offered;
    std::vector<int> delivered;  // after QUERYFILTER (once or twice)
  };
  const std::vector<Case> cases = {
      {"a short list", {1, 5, 13}, DOCUMENTEVENT_SUCCESS, 14, {1, 5, 13}},
      {"an empty list", {}, DOCUMENTEVENT_SUCCESS, 14, {}},
      {"the query unsupported: everything", {}, DOCUMENTEVENT_UNSUPPORTED, 14, {1, 2, 5, 13, 6, 7, 8, 12, 10}},
      {"codes out of range are ignored", {0, 99, 10}, DOCUMENTEVENT_SUCCESS, 14, {10}},
      {"more than offered: asked again with room", {1, 2, 5, 6, 7, 8, 10, 12, 13}, DOCUMENTEVENT_SUCCESS, 5,
       {1, 2, 5, 13, 6, 7, 8, 12, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dcs().setFilterElements(c.offered);
    std::vector<UINT> allocations;
    auto driver = Register([&](const FakeDocumentEvent& e) {
      if (e.event != DOCUMENTEVENT_QUERYFILTER) return DOCUMENTEVENT_SUCCESS;
      const auto* filter = static_cast<DOCEVENT_FILTER*>(e.output);
      EXPECT_EQ(e.outputSize, DocEventFilterSize(filter->cElementsAllocated));
      allocations.push_back(filter->cElementsAllocated);
      return c.answer == DOCUMENTEVENT_SUCCESS ? AnswerFilter(e, c.listed) : c.answer;
    });
    driver->answersFilter = true;
    const HDC dc = Create();
    ASSERT_NE(dc, nullptr);
    ASSERT_GT(Start(dc), 0);
    StartPage(dc);
    EndPage(dc);
    EndDoc(dc);
    DeleteDC(dc);
    std::vector<int> codes = Codes(*driver);
    while (!codes.empty() && codes.front() == DOCUMENTEVENT_QUERYFILTER) codes.erase(codes.begin());
    EXPECT_EQ(codes, c.delivered);
    EXPECT_EQ(allocations.front(), c.offered);
    if (c.listed.size() > c.offered) EXPECT_EQ(allocations, (std::vector<UINT>{c.offered, 9}));
  }
}

TEST_F(PrinterDcTest, CreationFailsWhenTheDriverRefuses) {
  {
    auto driver = Register([](const FakeDocumentEvent& e) {
      return e.event == DOCUMENTEVENT_CREATEDCPRE ? DOCUMENTEVENT_FAILURE : DOCUMENTEVENT_SUCCESS;
    });
    EXPECT_EQ(Create(), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANCELLED);
    EXPECT_EQ(Codes(*driver), (std::vector<int>{14, 1}));
  }
  {
    auto driver = Register();
    driver->refuseDevice = true;
    EXPECT_EQ(Create(), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANCELLED);
    // The driver's part made at CREATEDCPRE hears that the DC is gone.
    EXPECT_EQ(Codes(*driver), (std::vector<int>{14, 1, 10}));
  }
  EXPECT_EQ(sys_->display().LiveDeviceContexts(), 0u);
}

TEST_F(PrinterDcTest, BadArgumentsMakeNoDc) {
  Register();
  EXPECT_EQ(CreateDCW(W(u"DISPLAY"), W(kPrinter), nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CreateDCW(W(u"WINSPOOL"), W(kPrinter), W(u"out.prn"), nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CreateDCW(W(u"WINSPOOL"), nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateDCW(W(u"winspool"), W(u"No Such Printer"), nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  EXPECT_EQ(StartDocW(nullptr, nullptr), SP_ERROR);
  EXPECT_EQ(ExtEscape(nullptr, 1, 0, nullptr, 0, nullptr), 0);
}

TEST_F(PrinterDcTest, TheDevmodeOfTheCallOrTheDriversOwnGoesToTheDevice) {
  std::vector<BYTE> own = DefaultDevmode(20);
  auto driver = Register([&](const FakeDocumentEvent& e) {
    if (e.event == DOCUMENTEVENT_CREATEDCPRE) {
      const auto* pre = static_cast<DOCEVENT_CREATEDCPRE*>(e.input);
      EXPECT_EQ(pre->pdm->dmDriverExtra, 4);
      EXPECT_FALSE(pre->bIC);
      EXPECT_EQ(compat::Utf16ToUtf8(reinterpret_cast<const char16_t*>(pre->pszDevice)), "DC Printer");
      *static_cast<PDEVMODEW*>(e.output) = reinterpret_cast<PDEVMODEW>(own.data());
    }
    if (e.event == DOCUMENTEVENT_CREATEDCPOST)
      EXPECT_EQ(*static_cast<PDEVMODEW*>(e.input), reinterpret_cast<PDEVMODEW>(own.data()));
    return DOCUMENTEVENT_SUCCESS;
  });
  const std::vector<BYTE> mine = DefaultDevmode(4);
  const HDC dc = CreateDCW(nullptr, W(kPrinter), nullptr, reinterpret_cast<const DEVMODEW*>(mine.data()));
  ASSERT_NE(dc, nullptr);
  const auto lines = driver->log->Take();
  EXPECT_EQ(lines[2], "device: enabled devmode 240");
  DeleteDC(dc);
}

TEST_F(PrinterDcTest, AnInformationContextStartsNoDocument) {
  bool ic = false;
  auto driver = Register([&](const FakeDocumentEvent& e) {
    if (e.event == DOCUMENTEVENT_CREATEDCPRE) ic = static_cast<DOCEVENT_CREATEDCPRE*>(e.input)->bIC;
    return DOCUMENTEVENT_SUCCESS;
  });
  const HDC dc = CreateICW(W(u"WINSPOOL"), W(kPrinter), nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_TRUE(ic);
  EXPECT_EQ(driver->log->Take()[2], "device: enabled (information) devmode 228");
  EXPECT_EQ(Start(dc), SP_ERROR);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600) << "the device answers the DC's capabilities";
  DeleteDC(dc);
}

TEST_F(PrinterDcTest, RefusedDocumentEventsFailTheCall) {
  struct Case {
    int refused;
    std::vector<int> after;  // events after STARTDOC's
    bool jobKept;
    DWORD error;
  };
  const std::vector<Case> cases = {
      {DOCUMENTEVENT_STARTDOC, {}, false, ERROR_PRINT_CANCELLED},
      {DOCUMENTEVENT_STARTDOCPOST, {13, 9}, false, ERROR_PRINT_CANCELLED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    bool refusing = true;
    auto driver = Register([&](const FakeDocumentEvent& e) {
      return refusing && e.event == c.refused ? DOCUMENTEVENT_FAILURE : DOCUMENTEVENT_SUCCESS;
    });
    const HDC dc = Create();
    driver->events.clear();
    const size_t jobs = sys_->spooler().FindPrinter(kPrinter)->jobs.size();
    EXPECT_EQ(Start(dc), SP_ERROR);
    EXPECT_EQ(GetLastError(), c.error);
    std::vector<int> codes = Codes(*driver);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), DOCUMENTEVENT_STARTDOC);
    codes.erase(codes.begin());
    EXPECT_EQ(codes, c.after);
    EXPECT_EQ(sys_->spooler().FindPrinter(kPrinter)->jobs.size(), jobs) << "the job is not kept";
    // The DC takes the next document.
    refusing = false;
    EXPECT_GT(Start(dc), 0);
    EXPECT_EQ(EndDoc(dc), 1);
    DeleteDC(dc);
  }
}

TEST_F(PrinterDcTest, AStartPageRefusedOpensNoPage) {
  Register([](const FakeDocumentEvent& e) {
    return e.event == DOCUMENTEVENT_STARTPAGE ? DOCUMENTEVENT_FAILURE : DOCUMENTEVENT_SUCCESS;
  });
  const HDC dc = Create();
  const int job = Start(dc);
  EXPECT_EQ(StartPage(dc), SP_ERROR);
  EXPECT_EQ(EndPage(dc), SP_ERROR);
  EXPECT_EQ(EndDoc(dc), 1);
  EXPECT_EQ(Job(static_cast<DWORD>(job))->totalPages, 0u);
  DeleteDC(dc);
}

TEST_F(PrinterDcTest, DeletingADcWithAnOpenDocumentAbortsIt) {
  auto driver = Register();
  const HDC dc = Create();
  const int job = Start(dc);
  ASSERT_EQ(StartPage(dc), 1);
  driver->events.clear();
  driver->log->Take();
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(Codes(*driver), (std::vector<int>{9, 10}));
  EXPECT_EQ(driver->log->Take(), (std::vector<std::string>{"event 9", "device: EndDoc aborted", "event 10",
                                                           "device: gone"}));
  EXPECT_FALSE(Job(static_cast<DWORD>(job)));
  EXPECT_FALSE(DeleteDC(dc)) << "a DC is deleted once";
}

TEST_F(PrinterDcTest, AbortDocEndsTheDocumentAndDeletesItsJob) {
  auto driver = Register();
  const HDC dc = Create();
  const int job = Start(dc);
  EXPECT_EQ(AbortDoc(dc), 1);
  EXPECT_FALSE(Job(static_cast<DWORD>(job)));
  EXPECT_EQ(AbortDoc(dc), SP_ERROR);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  DeleteDC(dc);
}

TEST_F(PrinterDcTest, ResetDcRunsItsEventsAroundTheDevice) {
  std::vector<WORD> extras;
  auto driver = Register([&](const FakeDocumentEvent& e) {
    if (e.event == DOCUMENTEVENT_RESETDCPRE || e.event == DOCUMENTEVENT_RESETDCPOST)
      extras.push_back((*static_cast<PDEVMODEW*>(e.input))->dmDriverExtra);
    return DOCUMENTEVENT_SUCCESS;
  });
  const HDC dc = Create();
  driver->log->Take();
  const std::vector<BYTE> next = DefaultDevmode(12);
  EXPECT_EQ(ResetDCW(dc, reinterpret_cast<const DEVMODEW*>(next.data())), dc);
  EXPECT_EQ(driver->log->Take(), (std::vector<std::string>{"event 3", "device: Reset 232", "event 4"}));
  EXPECT_EQ(extras, (std::vector<WORD>{12, 12}));
  Start(dc);
  StartPage(dc);
  EXPECT_EQ(ResetDCW(dc, reinterpret_cast<const DEVMODEW*>(next.data())), nullptr) << "not while a page is open";
  EXPECT_EQ(ResetDCW(dc, nullptr), nullptr);
  EndDoc(dc);
  DeleteDC(dc);
}

TEST_F(PrinterDcTest, AnEscapeGoesToTheDriverAsAnEventThenToTheDevice) {
  DOCEVENT_ESCAPE seen{};
  auto driver = Register([&](const FakeDocumentEvent& e) {
    if (e.event == DOCUMENTEVENT_ESCAPE) seen = *static_cast<DOCEVENT_ESCAPE*>(e.input);
    return DOCUMENTEVENT_SUCCESS;
  });
  driver->escape = [](ULONG code, ULONG inputSize, PVOID, ULONG outputSize, PVOID output) -> ULONG {
    if (outputSize >= 4) std::memcpy(output, "ansr", 4);
    return code + inputSize;
  };
  const HDC dc = Create();
  char input[3] = {1, 2, 3};
  char output[4] = {};
  EXPECT_EQ(ExtEscape(dc, 0x5000, 3, input, 4, output), 0x5003);
  EXPECT_EQ(std::string(output, 4), "ansr");
  EXPECT_EQ(seen.iEscape, 0x5000);
  EXPECT_EQ(seen.cjInput, 3);
  EXPECT_EQ(seen.pvInData, input);
  EXPECT_EQ(ExtEscape(dc, 0x5000, -1, input, 0, nullptr), 0);
  EXPECT_EQ(ExtEscape(dc, 0x5000, 3, nullptr, 0, nullptr), 0);
  DeleteDC(dc);
}

TEST_F(PrinterDcTest, APrinterWithoutADriverSpoolsAnEmptyJob) {
  const HDC dc = Create();
  ASSERT_NE(dc, nullptr);
  const int job = Start(dc);
  ASSERT_GT(job, 0);
  EXPECT_EQ(StartPage(dc), 1);
  EXPECT_EQ(ExtEscape(dc, 7, 0, nullptr, 0, nullptr), 0);
  EXPECT_EQ(EndPage(dc), 1);
  EXPECT_EQ(EndDoc(dc), 1);
  EXPECT_TRUE(Job(static_cast<DWORD>(job))->data.empty());
  EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(PrinterDcTest, DrawingsRunOnTheDeviceOfAnOpenPage) {
  auto driver = Register();
  const HDC dc = Create();
  int drawn = 0;
  const auto draw = [&](compat::PrinterDcDevice& device) {
    ++drawn;
    return static_cast<compat::testing::FakePrinterDevice&>(device).Write("ink;");
  };
  EXPECT_FALSE(dcs().Draw(dc, draw)) << "no page open";
  const int job = Start(dc);
  StartPage(dc);
  EXPECT_TRUE(dcs().Draw(dc, draw));
  EndPage(dc);
  EndDoc(dc);
  EXPECT_EQ(drawn, 1);
  EXPECT_EQ(Bytes(Job(static_cast<DWORD>(job))->data), "doc;page;ink;sent;end;");
  DeleteDC(dc);
}

TEST_F(PrinterDcTest, ThePrintHost32KeepsTheDocumentAndPlaysItAtDespool) {
  auto driver = Register();
  std::vector<std::string> commandLines;
  driver->escape = [&](ULONG code, ULONG inputSize, PVOID input, ULONG, PVOID) -> ULONG {
    commandLines.push_back(compat::Utf16ToUtf8(reinterpret_cast<const char16_t*>(GetCommandLineW())));
    return code == 42 && inputSize == 2 && static_cast<char*>(input)[1] == 'b' ? 1 : 0;
  };
  const std::u16string before = reinterpret_cast<const char16_t*>(GetCommandLineW());
  dcs().SetPrintHost32(true);
  EXPECT_NE(compat::Utf16ToUtf8(reinterpret_cast<const char16_t*>(GetCommandLineW())).find("splwow64.exe"),
            std::string::npos);
  const HDC dc = Create();
  const int job = Start(dc, u"from 32 bits", u"emf");
  ASSERT_GT(job, 0);
  StartPage(dc);
  char input[2] = {'a', 'b'};
  EXPECT_EQ(ExtEscape(dc, 42, 2, input, 0, nullptr), 1) << "the device answers at once";
  input[1] = 'x';  // the caller's buffer may change: the kept input is a copy
  int drawn = 0;
  EXPECT_TRUE(dcs().Draw(dc, [&](compat::PrinterDcDevice&) { return ++drawn > 0; }));
  EndPage(dc);
  EXPECT_EQ(EndDoc(dc), 1);
  DeleteDC(dc);
  EXPECT_EQ(drawn, 0) << "nothing is rendered in the 32-bit host";
  auto spooled = Job(static_cast<DWORD>(job));
  ASSERT_TRUE(spooled);
  EXPECT_EQ(spooled->dataType, u"emf");
  EXPECT_TRUE(spooled->data.empty());
  EXPECT_EQ(dcs().KeptDocuments(), 1u);
  const auto lines = driver->log->Take();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "device: StartPage"), 0);

  dcs().SetPrintHost32(false);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(GetCommandLineW())), before);
  commandLines.clear();
  const auto played = dcs().Despool(kPrinter);
  ASSERT_EQ(played.size(), 1u);
  EXPECT_TRUE(played[0].played);
  EXPECT_EQ(played[0].jobId, static_cast<DWORD>(job));
  EXPECT_EQ(drawn, 1);
  EXPECT_EQ(driver->log->Take(),
            (std::vector<std::string>{"device: enabled devmode 228",
                                      "device: StartDoc from 32 bits job " + std::to_string(job), "device: StartPage",
                                      "device: Escape 42 in 2", "device: SendPage", "device: EndDoc", "device: gone"}));
  ASSERT_EQ(commandLines.size(), 1u);
  EXPECT_NE(commandLines[0].find("spoolsv.exe"), std::string::npos);
  spooled = Job(static_cast<DWORD>(job));
  EXPECT_EQ(Bytes(spooled->data), "doc;page;sent;end;");
  EXPECT_TRUE(spooled->documentEnded);
  EXPECT_EQ(dcs().KeptDocuments(), 0u);
  EXPECT_TRUE(dcs().Despool(kPrinter).empty());
}

TEST_F(PrinterDcTest, AnOpenDocumentIsNotDespooledAndAnAbortedOneIsForgotten) {
  Register();
  dcs().SetPrintHost32(true);
  const HDC open = Create();
  const int job = Start(open, u"open");
  StartPage(open);
  EXPECT_EQ(dcs().KeptDocuments(), 1u);
  dcs().SetPrintHost32(false);
  EXPECT_TRUE(dcs().Despool(kPrinter).empty());
  EXPECT_EQ(dcs().KeptDocuments(), 1u);
  DeleteDC(open);
  EXPECT_EQ(dcs().KeptDocuments(), 0u);
  EXPECT_FALSE(Job(static_cast<DWORD>(job)));
}

TEST_F(PrinterDcTest, DespoolPlaysTheHighestPriorityFirstAndDropsDeletedJobs) {
  auto driver = Register();
  dcs().SetPrintHost32(true);
  std::vector<DWORD> jobs;
  for (const char16_t* name : {u"first", u"second", u"third"}) {
    const HDC dc = Create();
    jobs.push_back(static_cast<DWORD>(Start(dc, name)));
    EndDoc(dc);
    DeleteDC(dc);
  }
  // The third goes first at priority 99; the second is gone.
  HANDLE printer = nullptr;
  std::u16string name = kPrinter;
  ASSERT_TRUE(OpenPrinterW(reinterpret_cast<LPWSTR>(name.data()), &printer, nullptr));
  std::vector<BYTE> buffer(4096);
  DWORD needed = 0;
  ASSERT_TRUE(GetJobW(printer, jobs[2], 1, buffer.data(), static_cast<DWORD>(buffer.size()), &needed));
  auto* info = reinterpret_cast<JOB_INFO_1W*>(buffer.data());
  info->Priority = 99;
  info->Position = 0;
  ASSERT_TRUE(SetJobW(printer, jobs[2], 1, buffer.data(), 0));
  ASSERT_TRUE(SetJobW(printer, jobs[1], 0, nullptr, JOB_CONTROL_DELETE));
  ClosePrinter(printer);
  dcs().SetPrintHost32(false);
  const auto played = dcs().Despool(kPrinter);
  ASSERT_EQ(played.size(), 3u);
  EXPECT_EQ(played[0].jobId, jobs[1]);
  EXPECT_FALSE(played[0].played) << "its job is gone";
  EXPECT_EQ(played[1].jobId, jobs[2]);
  EXPECT_EQ(played[1].priority, 99u);
  EXPECT_EQ(played[2].jobId, jobs[0]);
  EXPECT_TRUE(played[1].played && played[2].played);
}

}  // namespace

namespace {

TEST_F(PrinterDcTest, GdiCallsAreRecordedInOrderAndReachTheDeviceOnAPage) {
  auto driver = Register();
  driver->escape = [](ULONG, ULONG, PVOID, ULONG, PVOID) -> ULONG { return 1; };
  const HDC dc = Create();
  ASSERT_NE(dc, nullptr);
  sys_->display().ClearDrawn();
  SetTextColor(dc, RGB(1, 2, 3));  // before the document: recorded, not handed on
  ASSERT_GT(Start(dc), 0);
  ASSERT_EQ(StartPage(dc), 1);
  driver->log->Take();
  const int level = SaveDC(dc);
  const int32_t offset[2] = {30, -4};
  ExtEscape(dc, 0x5004, sizeof offset, reinterpret_cast<LPCSTR>(offset), 0, nullptr);
  TextOutW(dc, 10, 20, W(u"Hi"), 2);
  const POINT corners[3] = {{0, 0}, {9, 0}, {9, 9}};
  Polygon(dc, corners, 3);
  // A 1 x 1 24-bit DIB: its header and its one padded row reach the record.
  struct {
    BITMAPINFOHEADER header;
    BYTE row[4];
  } dib{{sizeof(BITMAPINFOHEADER), 1, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0}, {1, 2, 3, 0}};
  EXPECT_EQ(StretchDIBits(dc, 5, 6, 7, 8, 0, 0, 1, 1, dib.row, reinterpret_cast<const BITMAPINFO*>(&dib),
                          DIB_RGB_COLORS, SRCAND),
            1);
  RestoreDC(dc, level);
  ASSERT_EQ(EndPage(dc), 1);
  ASSERT_EQ(EndDoc(dc), 1);

  std::vector<std::string> names;
  for (const compat::PrinterDcCall& c : sys_->display().PrinterDcCalls()) {
    EXPECT_EQ(c.dc, dc);
    names.push_back(c.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"SetTextColor", "SaveDC", "ExtEscape", "TextOutW", "Polygon",
                                             "StretchDIBits", "RestoreDC"}));
  const std::vector<compat::PrinterDcCall> calls = sys_->display().PrinterDcCalls();
  EXPECT_EQ(calls[2].values, (std::vector<int64_t>{0x5004, 8, 0}));
  EXPECT_EQ(calls[2].data.size(), 8u);
  EXPECT_EQ(calls[2].answer, 1);
  EXPECT_EQ(calls[3].values, (std::vector<int64_t>{10, 20, 2}));
  EXPECT_EQ(calls[3].text, u"Hi");
  EXPECT_EQ(calls[4].values, (std::vector<int64_t>{0, 0, 9, 0, 9, 9}));
  EXPECT_EQ(calls[5].values, (std::vector<int64_t>{5, 6, 7, 8, 0, 0, 1, 1, DIB_RGB_COLORS, SRCAND}));
  EXPECT_EQ(calls[5].infoSize, sizeof(BITMAPINFOHEADER));
  ASSERT_EQ(calls[5].data.size(), sizeof(BITMAPINFOHEADER) + 4);
  EXPECT_EQ(calls[5].data[sizeof(BITMAPINFOHEADER) + 2], 3);
  // The device saw the page's calls (the escape through its own door).
  const std::vector<std::string> log = driver->log->Take();
  const std::vector<std::string> seen(log.begin(), log.begin() + 6);
  EXPECT_EQ(seen, (std::vector<std::string>{"device: SaveDC", "event 11", "device: Escape 20484 in 8",
                                            "device: TextOutW", "device: Polygon", "device: StretchDIBits"}));
  ASSERT_TRUE(DeleteDC(dc));
}

}  // namespace
