// A fax job of the sample printer: the one-time file or the fax library's
// stand-in (installed as the model's fax library) at STARTDOC, and the
// cover page the document events send as job-data item 8195; the cover's
// PostScript rendered by Ghostscript (gs -dSAFER -dBATCH -dNOPAUSE
// -sDEVICE=png16m -r72) and its PCL XL read back operator by operator. A
// missing gs fails these tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "compat/printer_dc.h"
#include "compat/testing/spooler.h"
#include "compat/winddiui.h"
#include "framework/jobheader/job_info_table.h"
#include "framework/platform/temp_folder.h"
#include "framework/platform/text_conv.h"
#include "framework/testing/outside_library_helpers.h"
#include "host/pclxl_reader/pclxl_reader.h"
#include "host/pclxl_reader/testing/ghostscript_oracle.h"
#include "ui/docevents/doc_event_dispatch.h"
#include "ui/docevents/fax_job_data.h"
#include "ui/docevents/render_send_data.h"
#include "ui/testing/doc_event_fixture.h"
#include "ui/testing/fax_cover_fixture.h"
#include "ui/testing/job_data_block_reader.h"
#include "ui/testing/postscript_page_oracle.h"

namespace sheetui::testing {
namespace {

// The sample with the fax library, a fax job type and the one-time file's
// variable; `cover` lets the library answer with a cover sheet.
std::string FaxModel(bool cover, bool jobLens = false) {
  std::string text = "*QFaxDLL: \"KPFAX.DLL\"\n";
  // The sample's own fax library offers the cover sheet.
  text += std::string("*CapSupport_ENABLE_FAX_COVER_SHEET: \"") + (cover ? "True" : "False") + "\"\n";
  if (jobLens) text += "*CapSupport_JOBLENS: \"True\"\n";
  text += R"(*Feature: JobType
{
    *OEMDataType: OEMDM_MUST
    *DataType: BYTE
    *InputType: PickOne
    *DMOrder: 992
    *DefaultOption: Fax
    *Option: NormalPrint
    {
        *Value: 1
    }
    *Option: Fax
    {
        *Value: 4
    }
}
*Feature: FileNameOneTime
{
    *OEMDataType: OEMDM_MUST
    *DataType: STR(64)
    *InputType: Text
    *DMOrder: 999
    *DefaultOption: ""
}
)";
  return text;
}

class FaxPrintJobTest : public DocEventTest {
 protected:
  void TearDown() override {
    if (fax_) FreeLibrary(fax_);
    DocEventTest::TearDown();
  }
  void Start(bool cover, bool postScript = false, bool jobLens = false) {
    Prepare(postScript, FaxModel(cover, jobLens), {"JobType"});
    // The fax library is told the driver's help file.
    std::optional<compat::SpoolerDriver> driver = sys_->spooler().FindDriver(kSampleDriverName);
    ASSERT_TRUE(driver);
    driver->dependentFiles.push_back(u"C:\\drivers\\KPHELP.CHM");
    ASSERT_TRUE(sys_->spooler().AddDriver(*driver));
    Kppf::testing::InstallDriverLibrary(sys_, KP_FAX_FAKE_PATH, u"KPFAX.DLL");
    fax_ = LoadLibraryW(u"KPFAX.DLL");
    ASSERT_NE(fax_, nullptr);
    Script(1);
  }
  void Script(BOOL dialog) { compat::ProcAs<void(BOOL, BOOL, BOOL)>(GetProcAddress(fax_, "FaxFakeSet"))(1, dialog, 1); }
  void Record(const Kppf::FaxResultRecord* r) {
    compat::ProcAs<void(const Kppf::FaxResultRecord*)>(GetProcAddress(fax_, "FaxFakeRecord"))(r);
  }
  std::string Log() {
    char out[4096] = {};
    compat::ProcAs<void(char*, DWORD)>(GetProcAddress(fax_, "FaxFakeLog"))(out, sizeof(out));
    return out;
  }

  struct Printed {
    int job = 0;
    DWORD lastError = 0;
    std::optional<std::string> faxText;  // entry 22 sent
    std::optional<std::vector<BYTE>> cover;  // item 8195
    std::vector<int32_t> ids;  // the items in order
  };
  // A one-page document; `oneTime` as FileNameOneTime, `pdl` as PDLKind;
  // `cover` the record the fax library answered with, which the handler
  // keeps from its prompt on.
  Printed Print(const std::string& oneTime = "", const char* pdl = nullptr, const FaxCoverBlock* cover = nullptr) {
    render_.devices.clear();
    driver_->beforeEvent = [&](HANDLE printer, int event) {
      CDocEvent* handler = FindDocEventHandler(printer);
      if (!handler || event != DOCUMENTEVENT_STARTDOCPOST) return;
      if (pdl) EXPECT_EQ(handler->model().SetCurrentOption("PDLKind", pdl), S_OK);
      if (cover) {
        Kppf::FreeFaxResult(handler->faxData());
        handler->faxData() = cover->Hold();
      }
    };
    const std::vector<BYTE> devmode =
        oneTime.empty() ? devmode_ : DevmodeWith({{"FileNameOneTime", oneTime}});
    const StartedDocument started = PrintOnePage(devmode);
    Printed printed;
    printed.job = started.job;
    printed.lastError = started.lastError;
    driver_->beforeEvent = nullptr;
    if (render_.devices.empty() || render_.devices[0].jobData.empty()) return printed;
    std::vector<JobDataItem> items;
    std::string error;
    EXPECT_TRUE(ReadJobDataBlock(render_.devices[0].jobData[0], items, error)) << error;
    for (const JobDataItem& item : items) {
      printed.ids.push_back(item.id);
      if (item.id == kJobDataCoverSheet) printed.cover = item.data;
      if (item.id != kJobDataJobInfo) continue;
      Kppf::CJobInfoTable table(Kppf::JobInfoTableHost::kRenderHook);
      EXPECT_TRUE(table.Parse(item.data.data(), item.data.size()));
      if (table.IsPresent(Kppf::kJobInfoFaxData)) printed.faxText = table.GetString(Kppf::kJobInfoFaxData);
    }
    return printed;
  }

  HMODULE fax_ = nullptr;
};

TEST_F(FaxPrintJobTest, AOneTimeFileGivesTheFaxDataWithoutAPrompt) {
  Start(false);
  const std::string bytes(100, 'x');
  const std::u16string path = UserTempFolder() + u"onetime.txt";
  PutSystemFile(path, bytes);
  const Printed printed = Print("onetime.txt");
  EXPECT_GT(printed.job, 0);
  EXPECT_EQ(printed.faxText, bytes);
  EXPECT_FALSE(std::filesystem::exists(sys_->MapPath(path)));
  EXPECT_EQ(Log().find("StartDocFax"), std::string::npos) << Log();
}

TEST_F(FaxPrintJobTest, AnEmptyOrTooLargeOneTimeFileLeavesItToThePrompt) {
  Start(false);
  for (const size_t size : {size_t{0}, kFaxDataTextLimit + 1}) {
    SCOPED_TRACE(size);
    Script(1);
    const std::u16string path = UserTempFolder() + u"onetime.txt";
    PutSystemFile(path, std::string(size, 'y'));
    const Printed printed = Print("onetime.txt");
    EXPECT_GT(printed.job, 0);
    EXPECT_NE(Log().find("StartDocFax("), std::string::npos) << Log();
    EXPECT_EQ(printed.faxText, "fax text");
    EXPECT_TRUE(std::filesystem::exists(sys_->MapPath(path)));
  }
}

TEST_F(FaxPrintJobTest, ACancelledPromptFailsTheDocumentAsCancelled) {
  Start(false);
  Script(0);
  const Printed printed = Print();
  EXPECT_LE(printed.job, 0);
  EXPECT_EQ(printed.lastError, ERROR_PRINT_CANCELLED);
}

// Without the model's cover sheet the prompt keeps no record: no item 8195.
TEST_F(FaxPrintJobTest, WithoutTheCoverSheetCapabilityNoCoverIsSent) {
  Kppf::FaxResultRecord r{};
  r.value = 1;
  Start(false);
  Record(&r);
  const Printed printed = Print("", "PCL");
  EXPECT_GT(printed.job, 0);
  EXPECT_EQ(printed.faxText, "fax text");
  EXPECT_FALSE(printed.cover);
}

// The record the fax library answered with (as StartDocFaxEx leaves it in
// the handler) goes as the whole cover buffer: its used length, its
// capacity and capacity + 4 bytes, a PCL XL page for Letter paper.
TEST_F(FaxPrintJobTest, TheCoverSheetGoesAsTheWholeBufferRecord) {
  FaxCoverFields fields;
  fields.paper = kFaxPaperLetter;
  fields.destinations = std::vector<std::u16string>{u"0123", u"+81 3"};
  const FaxCoverBlock cover(fields);
  Start(false);
  const Printed printed = Print("", "PCL", &cover);
  EXPECT_GT(printed.job, 0);
  EXPECT_EQ(printed.faxText, "fax text");
  ASSERT_TRUE(printed.cover);
  const std::vector<BYTE>& bytes = *printed.cover;
  ASSERT_GE(bytes.size(), 12u);
  uint32_t used = 0, capacity = 0;
  std::memcpy(&used, bytes.data(), 4);
  std::memcpy(&capacity, bytes.data() + 4, 4);
  EXPECT_EQ(bytes.size(), size_t{capacity} + 12);
  ASSERT_GE(used, 16u);
  ASSERT_LT(used, capacity);
  const std::vector<BYTE> start(bytes.begin() + 8, bytes.begin() + 22);
  EXPECT_EQ(start, (std::vector<BYTE>{0xC0, 0x00, 0xF8, 0x28, 0xC0, 0x00, 0xF8, 0x25, 0xC0, 0x01, 0xF8, 0x26, 0x43,
                                      0x61}));
  EXPECT_EQ(bytes[8 + used - 2], 0x60);
  EXPECT_EQ(bytes[8 + used - 1], 0x44);
  EXPECT_EQ(bytes[8 + used], 0);
}

// No item 8195 for a record whose first value is 0, a page language
// without a cover page, or a PCL XL page for a paper it cannot begin.
TEST_F(FaxPrintJobTest, NoCoverItemWhereNoCoverPageIsMade) {
  const struct {
    const char* name;
    DWORD value;
    BYTE paper;
    const char* pdl;
  } cases[] = {
      {"no record", 0, kFaxPaperA4, "PCL"},
      {"another page language", 1, kFaxPaperA4, "QWL"},
      {"a paper kind PCL XL cannot begin", 1, 3, "PCL"},
  };
  Start(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FaxCoverFields fields;
    fields.value = c.value;
    fields.paper = c.paper;
    const FaxCoverBlock cover(fields);
    Script(1);
    const Printed printed = Print("", c.pdl, &cover);
    EXPECT_GT(printed.job, 0);
    EXPECT_FALSE(printed.cover);
    EXPECT_NE(std::find(printed.ids.begin(), printed.ids.end(), kJobDataJobInfo), printed.ids.end());
  }
}

// ---------------------------------------------------------------------------
// The generator on the sample printer's DC

class FaxCoverPageTest : public DocEventTest {
 protected:
  void SetUp() override {
    Prepare();
    data_.model.current["PDLKind"] = "PS";
  }
  std::vector<BYTE> Generate(const FaxCoverFields& fields, const char* pdl, int resolution = 600) {
    data_.model.current["PDLKind"] = pdl;
    data_.model.optionAttributes[{"PaperSize", "A4", "PaperDimension"}] = {"210000", "297000"};
    data_.model.optionAttributes[{"PaperSize", "Letter", "PaperDimension"}] = {"215900", "279400"};
    std::vector<BYTE> devmode = devmode_;
    reinterpret_cast<DEVMODEW*>(devmode.data())->dmPrintQuality = static_cast<short>(resolution);
    FaxCoverBlock block(fields);
    CFaxCoverSheetJobGenerator generator(std::make_unique<Kppf::GDIInfo>());
    Kppf::XDriverBufferPtr out;
    EXPECT_EQ(generator.Generate(out, &data_, printer_, block.Record(), reinterpret_cast<DEVMODEW*>(devmode.data())),
              CFaxCoverSheetJobGenerator::kMade);
    if (!out) return {};
    return std::vector<BYTE>(out->Data(), out->Data() + out->used);
  }

  FaxCoverDataMgr data_;
};

FaxCoverFields ThreeDestinations() {
  FaxCoverFields f;
  f.destinations = std::vector<std::u16string>{u"Sales 0123 4567", u"Accounts 0123 8910", u"Head office 0987 6543"};
  f.texts[kFaxComment] = u"Please call back.";
  return f;
}

// An A4 cover without a sender, as Ghostscript draws it: a 595 x 842 page
// whose first black pixels are the destination heading's, on the line an
// inch and a half down, and nothing right of the 7.5-inch column.
TEST_F(FaxCoverPageTest, ThePostScriptCoverRendersOnItsPage) {
  const std::vector<BYTE> cover = Generate(ThreeDestinations(), "PS");
  const std::string text(cover.begin(), cover.end());
  ASSERT_EQ(text.rfind("%%QFax Cover Sheet\r\nsave\r\n<</PageSize [595 842]>>setpagedevice\r\n0 842 translate\r\n"
                       "1.00 -1.00 scale\r\n0.12 0.12 scale\r\n",
                       0),
            0u)
      << text.substr(0, 300);
  EXPECT_TRUE(text.ends_with("showpage\r\nrestore\r\n"));
  kphost::pclxl::testing::ScratchFolder scratch("kp-fax-cover");
  const kphost::pclxl::testing::ProgramRun run =
      kphost::pclxl::testing::RunGhostscript("png16m", {"-r72"}, text, scratch.path() / "page%d.png");
  ASSERT_TRUE(run.Succeeded()) << "gs (Debian's ghostscript) did not run the cover: " << run.Describe();
  EXPECT_EQ(run.output, "");
  RenderedPage page;
  ASSERT_TRUE(DecodePng(kphost::pclxl::testing::ReadBytes(scratch.path() / "page1.png"), page));
  ASSERT_EQ(page.width, 595);
  ASSERT_EQ(page.height, 842);
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "page2.png"));
  int top = page.height, right = -1, black = 0;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      if (page.At(x, y) == RGB(0, 0, 0)) {
        top = std::min(top, y);
        right = std::max(right, x);
        ++black;
      }
  EXPECT_GT(black, 500);
  // 1.5 inches are 108 points; a 12-point line below it.
  EXPECT_GE(top, 107);
  EXPECT_LE(top, 108 + 12);
  EXPECT_LT(right, 540);
  // Half an inch from the left edge.
  int left = page.width;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      if (page.At(x, y) == RGB(0, 0, 0)) left = std::min(left, x);
  EXPECT_GE(left, 35);
  EXPECT_LE(left, 37);
}

// The PCL XL cover is one page: BeginPage with the paper, PushGS, the
// glyph paths filled, PopGS, EndPage.
TEST_F(FaxCoverPageTest, ThePclXlCoverReadsBackAsOnePage) {
  for (const BYTE paper : {kFaxPaperA4, kFaxPaperLetter}) {
    SCOPED_TRACE(int{paper});
    FaxCoverFields fields = ThreeDestinations();
    fields.paper = paper;
    const std::vector<BYTE> cover = Generate(fields, "PCL");
    std::vector<uint8_t> stream;
    const std::string header = ") HP-PCL XL;2;1;cover\n";
    stream.insert(stream.end(), header.begin(), header.end());
    stream.insert(stream.end(), cover.begin(), cover.end());
    kphost::pclxl::Job job;
    kphost::pclxl::ReadError error;
    ASSERT_TRUE(kphost::pclxl::ReadJob(stream, job, error)) << error.message;
    const std::vector<std::string> names = job.Names();
    ASSERT_GE(names.size(), 5u);
    EXPECT_EQ(names[0], "BeginPage");
    EXPECT_EQ(names[1], "PushGS");
    EXPECT_EQ(names[names.size() - 2], "PopGS");
    EXPECT_EQ(names.back(), "EndPage");
    EXPECT_EQ(job.Count("BeginPage"), 1u);
    EXPECT_GE(job.Count("PaintPath"), 3u);  // the heading, the list, the comment's two
    const kphost::pclxl::Operator& begin = job.operators[0];
    EXPECT_EQ(begin.Int("Orientation"), 0);
    EXPECT_EQ(begin.Int("MediaSize"), paper == kFaxPaperA4 ? 2 : 0);
    EXPECT_EQ(begin.Int("MediaSource"), 1);
  }
}

}  // namespace
}  // namespace sheetui::testing
