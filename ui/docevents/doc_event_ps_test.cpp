// The PostScript job object's watermark code: the blocks of one piece and
// the pieces of each page.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compat/printer_dc.h"
#include "compat/spooler.h"
#include "compat/winddiui.h"
#include "host/pscript/ps_device.h"
#include "host/pscript/ps_job_reader.h"
#include "ui/docevents/doc_event_dispatch.h"
#include "ui/docevents/doc_event_flavours.h"
#include "ui/docevents/ps_watermark_code.h"
#include "ui/testing/bmp_file_helpers.h"
#include "ui/testing/doc_event_fixture.h"

namespace {

using sheetui::CDocEventPS;
using sheetui::testing::DocEventTest;
using sheetui::testing::SentEscape;

// One KQDo block as the core driver reads it.
struct Block {
  uint32_t continuation = 0;
  uint32_t dataBytes = 0;
  uint16_t point = 0;
  uint16_t page = 0;
  std::string text;  // up to the first zero byte
  bool zeroTail = true;  // every byte after the text is zero
};

std::vector<Block> Blocks(const std::vector<SentEscape>& escapes) {
  std::vector<Block> blocks;
  for (const SentEscape& e : escapes) {
    if (e.code != sheetui::kEscPostScriptWatermark) continue;
    EXPECT_EQ(e.input.size(), sheetui::kPSWatermarkChunkSize);
    if (e.input.size() != sheetui::kPSWatermarkChunkSize) continue;
    Block b;
    std::memcpy(&b.continuation, e.input.data(), 4);
    std::memcpy(&b.dataBytes, e.input.data() + 4, 4);
    std::memcpy(&b.point, e.input.data() + 8, 2);
    std::memcpy(&b.page, e.input.data() + 10, 2);
    size_t end = 12;
    while (end < e.input.size() && e.input[end]) ++end;
    b.text.assign(e.input.begin() + 12, e.input.begin() + static_cast<long>(end));
    for (size_t i = end; i < e.input.size(); ++i)
      if (e.input[i]) b.zeroTail = false;
    blocks.push_back(b);
  }
  return blocks;
}

// A job object whose paper has a known imageable area (or none).
class AreaDocEventPS : public CDocEventPS {
 public:
  using CDocEventPS::CDocEventPS;
  bool GetImageableArea(int32_t area[4]) override {
    if (!hasArea) return false;
    area[0] = 1, area[1] = 2, area[2] = 3, area[3] = 4;
    return true;
  }
  bool hasArea = true;
};

class PostScriptWatermarkTest : public DocEventTest {
 protected:
  void SetUp() override { Prepare(true); }
};

TEST_F(PostScriptWatermarkTest, APieceGoesInAsManyFullBlocksAsItsTextNeeds) {
  struct Case {
    size_t length;
    std::vector<uint32_t> continuations;
    std::vector<size_t> texts;
  } cases[] = {
      {0, {0}, {0}},
      {1, {0}, {1}},
      {65535, {0}, {65535}},
      {65536, {0, 1}, {65535, 1}},
      {131070, {0, 1}, {65535, 65535}},
      {131071, {0, 1, 1}, {65535, 65535, 1}},
  };
  const HDC dc = Create();
  ASSERT_NE(dc, nullptr);
  AreaDocEventPS handler(printer_, sheetui::kDocEventPostScript);
  // The DC is the event's: a page start stores it (no watermark yet).
  handler.DispatchEvent(DOCUMENTEVENT_STARTPAGE, dc, 0, nullptr, 0, nullptr, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    render_.devices[0].escapes.clear();
    std::string text(c.length, 'x');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    handler.SendWatermarkPiece(PSINJECT_SHOWPAGE, text, 7);
    const std::vector<Block> blocks = Blocks(render_.devices[0].escapes);
    ASSERT_EQ(blocks.size(), c.continuations.size());
    std::string joined;
    for (size_t i = 0; i < blocks.size(); ++i) {
      EXPECT_EQ(blocks[i].continuation, c.continuations[i]);
      EXPECT_EQ(blocks[i].dataBytes, 0x10000u);
      EXPECT_EQ(blocks[i].point, PSINJECT_SHOWPAGE);
      EXPECT_EQ(blocks[i].page, 7);
      EXPECT_EQ(blocks[i].text.size(), c.texts[i]);
      EXPECT_TRUE(blocks[i].zeroTail);
      joined += blocks[i].text;
    }
    EXPECT_EQ(joined, text);
  }
  DeleteDC(dc);
}

// The first page sends the end of its set-up, the end of the document's
// set-up and the showpage piece; later pages only their own two; each
// with its page number, an empty piece too; without a watermark or an
// imageable area nothing. The sample's text watermark goes over the page:
// the first page defines its drawing, every showpage piece calls it.
TEST_F(PostScriptWatermarkTest, EachPageSendsItsPiecesAtTheirPoints) {
  const HDC dc = Create();
  IPrintCoreHelper* helper = &PS();
  AreaDocEventPS handler(printer_, sheetui::kDocEventPostScript);
  // The DC's DEVMODE and the document's start prepare the model; the
  // user's watermark then.
  DOCEVENT_CREATEDCPRE created{nullptr, nullptr, reinterpret_cast<PDEVMODEW>(devmode_.data()), FALSE};
  handler.DispatchEvent(DOCUMENTEVENT_CREATEDCPRE, dc, sizeof created, &created, 0, nullptr, helper);
  handler.DispatchEvent(DOCUMENTEVENT_STARTDOC, dc, 0, nullptr, 0, nullptr, helper);
  ASSERT_EQ(handler.model().SetCurrentOptionW("wmName", u"Draft"), S_OK);
  ASSERT_EQ(handler.model().SetCurrentOptionW("wmText", u"DRAFT"), S_OK);
  ASSERT_EQ(handler.model().SetCurrentOption("PDLKind", "PS"), S_OK);
  render_.devices[0].escapes.clear();
  const size_t dcs = driver_->printers.size();
  driver_->events.clear();
  for (int page = 0; page < 2; ++page)
    EXPECT_EQ(handler.DispatchEvent(DOCUMENTEVENT_STARTPAGE, dc, 0, nullptr, 0, nullptr, helper), 1);
  // The drawing of the set-up piece opened a DC of the printer's own, whose
  // document events came and went inside the first page's start.
  ASSERT_EQ(driver_->printers.size(), dcs + 1);
  EXPECT_EQ(sheetui::FindDocEventHandler(driver_->printers.back()), nullptr);
  std::vector<int> nested;
  for (const auto& e : driver_->events)
    if (e.event == DOCUMENTEVENT_CREATEDCPRE || e.event == DOCUMENTEVENT_DELETEDC) nested.push_back(e.event);
  EXPECT_EQ(nested, (std::vector<int>{DOCUMENTEVENT_CREATEDCPRE, DOCUMENTEVENT_DELETEDC}));
  const std::vector<Block> blocks = Blocks(render_.devices[0].escapes);
  std::vector<std::string> seen;
  for (const Block& b : blocks) seen.push_back(std::to_string(b.point) + "@" + std::to_string(b.page));
  ASSERT_EQ(seen, (std::vector<std::string>{"102@0", "17@0", "105@0", "102@1", "105@1"}));
  EXPECT_EQ(blocks[0].text, "");
  EXPECT_EQ(blocks[3].text, "");
  const std::string head = "\r\ncurrentglobal true setglobal globaldict /DrawWatermark {\r\ngsave\r\n";
  EXPECT_EQ(blocks[1].text.substr(0, head.size()), head);
  EXPECT_GT(blocks[1].text.size(), head.size() + 100) << "the procedure holds the drawing";
  EXPECT_TRUE(blocks[1].text.ends_with("\r\nfill\r\ngrestore\r\ngrestore} put setglobal\r\n")) << blocks[1].text;
  EXPECT_TRUE(blocks[2].text.starts_with("gsave\r\ninitclip\r\ninitmatrix\r\n")) << blocks[2].text;
  EXPECT_TRUE(blocks[2].text.ends_with("rectclip\r\nDrawWatermark\r\ngrestore\r\n")) << blocks[2].text;
  EXPECT_EQ(blocks[4].text, blocks[2].text);
  // No imageable area, then no watermark: nothing, and the page still goes.
  render_.devices[0].escapes.clear();
  handler.hasArea = false;
  EXPECT_EQ(handler.DispatchEvent(DOCUMENTEVENT_STARTPAGE, dc, 0, nullptr, 0, nullptr, helper), 1);
  handler.hasArea = true;
  handler.model().SetCurrentOptionW("wmName", u"");
  EXPECT_EQ(handler.DispatchEvent(DOCUMENTEVENT_STARTPAGE, dc, 0, nullptr, 0, nullptr, helper), 1);
  EXPECT_TRUE(Blocks(render_.devices[0].escapes).empty());
  EXPECT_EQ(handler.pageCount(), 4);
  DeleteDC(dc);
}

}  // namespace

namespace {

// The imageable area of the stand-in PostScript core's paper (the sample's
// default, A4: "rect 6350 290650 203650 6350"), as the watermark code takes
// it: the fourth, second, third and first value the model reads.
TEST_F(PostScriptWatermarkTest, TheImageableAreaIsTheCoresForThePaper) {
  const HDC dc = Create();
  IPrintCoreHelper* helper = &PS();
  CDocEventPS handler(printer_, sheetui::kDocEventPostScript);
  DOCEVENT_CREATEDCPRE created{nullptr, nullptr, reinterpret_cast<PDEVMODEW>(devmode_.data()), FALSE};
  handler.DispatchEvent(DOCUMENTEVENT_CREATEDCPRE, dc, sizeof created, &created, 0, nullptr, helper);
  handler.DispatchEvent(DOCUMENTEVENT_STARTDOC, dc, 0, nullptr, 0, nullptr, helper);
  std::string paper;
  ASSERT_EQ(handler.model().GetCurrentOption("PaperSize", paper), S_OK);
  EXPECT_EQ(paper, "A4");
  int32_t area[4] = {};
  ASSERT_TRUE(handler.GetImageableArea(area));
  EXPECT_EQ(std::vector<int32_t>(area, area + 4), (std::vector<int32_t>{6350, 6350, 203650, 290650}));
  DeleteDC(dc);
}

}  // namespace

namespace {

// The sample printer's DCs under the stand-in PostScript core: the
// document events to the plug-in object, the render part the core, which
// writes the job into the DC's spool job.
class PostScriptCorePrinterDriver : public compat::PrinterDcDriver {
 public:
  PostScriptCorePrinterDriver(sheetui::IOemUI* plugin, kphost::CoreTables tables)
      : plugin_(plugin), tables_(std::move(tables)) {}
  int DocumentEvent(HANDLE printer, HDC dc, int event, ULONG inputSize, PVOID input, ULONG outputSize,
                    PVOID output) override {
    if (event == DOCUMENTEVENT_CREATEDCPRE) printers.push_back(printer);
    INT answer = 0;
    EXPECT_EQ(plugin_->DocumentEvent(printer, dc, event, inputSize, input, outputSize, output, &answer), S_OK);
    return answer;
  }
  std::unique_ptr<compat::PrinterDcDevice> EnableDevice(HANDLE printer, const std::vector<BYTE>& devmode,
                                                        bool) override {
    kphost::PostScriptPaper paper;
    std::string error;
    EXPECT_TRUE(kphost::PostScriptPaperOf(devmode, tables_, paper, error)) << error;
    auto device = std::make_unique<kphost::PostScriptDevice>(printer, paper, devmode);
    devices.push_back(device.get());
    return device;
  }
  std::vector<kphost::PostScriptDevice*> devices;  // made, in order (alive while their DC is)
  std::vector<HANDLE> printers;  // of each DC, in the order they were made

 private:
  sheetui::IOemUI* plugin_;
  kphost::CoreTables tables_;
};

// A document of three pages with a watermark selected, printed through the
// stand-in PostScript core: read back, the job has the set-up piece at the
// end of its set-up and each page its own two pieces at the end of its
// page set-up and before its showpage, in page order, the empty ones too.
// A text watermark defines its drawing once and each page calls it; a
// bitmap's drawing, longer than a block, arrives whole on every page.
TEST_F(PostScriptWatermarkTest, TheCoresJobCarriesEachPieceAtItsPointInPageOrder) {
  std::vector<COLORREF> pixels(static_cast<size_t>(160) * 160);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = RGB(i % 251, (i / 160) % 253, 7);
  {
    const std::filesystem::path host = sys_->MapPath(u"C:\\pictures\\mark.bmp");
    std::filesystem::create_directories(host.parent_path());
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    const std::string bytes = sheetui::testing::Bmp24(160, 160, pixels);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  auto driver = std::make_shared<PostScriptCorePrinterDriver>(plugin_ui_, Tables("KPSAMPLE_PSCRIPT.features"));
  sys_->printerDcs().RegisterDriver(sheetui::testing::kSampleDriverName, driver);
  // The printer's default DEVMODE, with which the watermark's drawing
  // opens a DC of its own.
  PRINTER_INFO_8W defaults{reinterpret_cast<DEVMODEW*>(devmode_.data())};
  ASSERT_TRUE(SetPrinterW(printer_, 8, reinterpret_cast<BYTE*>(&defaults), 0));
  for (const bool bitmap : {false, true}) {
    SCOPED_TRACE(bitmap ? "bitmap" : "text");
    driver->devices.clear();
    driver->printers.clear();
    const size_t before = sys_->display().LiveDeviceContexts();
    const HDC dc = Create();
    ASSERT_NE(dc, nullptr);
    const int job = StartDocument(dc, u"watermarked");
    ASSERT_GT(job, 0);
    ASSERT_FALSE(driver->printers.empty());
    sheetui::CDocEvent* handler = sheetui::FindDocEventHandler(driver->printers[0]);
    ASSERT_NE(handler, nullptr);
    Kppf::IDeviceModelMgr& model = handler->model();
    ASSERT_EQ(model.SetCurrentOption("PDLKind", "PS"), S_OK);
    ASSERT_EQ(model.SetCurrentOptionW("wmName", u"Draft"), S_OK);
    ASSERT_EQ(model.SetCurrentOption("wmType", bitmap ? "Bitmap" : "Text"), S_OK);
    ASSERT_EQ(model.SetCurrentOptionW("wmText", u"DRAFT"), S_OK);
    ASSERT_EQ(model.SetCurrentOptionW("wmBitmap", u"C:\\pictures\\mark.bmp"), S_OK);
    ASSERT_EQ(model.SetCurrentOptionInt("wmScale", 100), S_OK);
    ASSERT_EQ(model.SetCurrentOptionInt("wmDensity", 100), S_OK);
    for (int page = 0; page < 3; ++page) {
      ASSERT_EQ(StartPage(dc), 1);
      ASSERT_EQ(EndPage(dc), 1);
    }
    ASSERT_EQ(EndDoc(dc), 1);
    DeleteDC(dc);
    EXPECT_EQ(sys_->display().LiveDeviceContexts(), before) << "every DC of the drawings was deleted";
    // The drawings' own DCs came and went with the pages.
    EXPECT_EQ(driver->devices.size(), bitmap ? 4u : 2u);
    const std::optional<compat::SpoolerJob> spooled =
        sys_->spooler().FindJob(sheetui::testing::kSamplePrinterName, static_cast<DWORD>(job));
    ASSERT_TRUE(spooled);
    kphost::ReadPostScriptJob read;
    std::string error;
    ASSERT_TRUE(kphost::ReadPostScriptJobText(std::string(spooled->data.begin(), spooled->data.end()), read, error))
        << error;
    EXPECT_EQ(read.title, "watermarked");
    ASSERT_EQ(read.setUp.size(), 1u);
    EXPECT_EQ(read.setUp[0].foundAt, PSINJECT_ENDSETUP);
    if (bitmap)
      EXPECT_EQ(read.setUp[0].text, "");
    else
      EXPECT_TRUE(read.setUp[0].text.starts_with("\r\ncurrentglobal true setglobal globaldict /DrawWatermark") &&
                  read.setUp[0].text.find("\r\nfill\r\n") != std::string::npos)
          << read.setUp[0].text;
    ASSERT_EQ(read.pages.size(), 3u);
    for (int page = 0; page < 3; ++page) {
      SCOPED_TRACE(page);
      const kphost::ReadPage& p = read.pages[static_cast<size_t>(page)];
      ASSERT_EQ(p.pieces.size(), 2u);
      EXPECT_EQ(p.pieces[0].foundAt, PSINJECT_ENDPAGESETUP);
      EXPECT_EQ(p.pieces[0].page, page);
      EXPECT_EQ(p.pieces[0].text, "");
      EXPECT_EQ(p.pieces[1].foundAt, PSINJECT_SHOWPAGE);
      EXPECT_EQ(p.pieces[1].page, page);
      const std::string& shown = p.pieces[1].text;
      EXPECT_TRUE(shown.starts_with("gsave\r\ninitclip\r\ninitmatrix\r\n"));
      if (bitmap) {
        EXPECT_GT(shown.size(), 65535u);
        EXPECT_NE(shown.find(" image"), std::string::npos);
        EXPECT_TRUE(shown.ends_with("\r\ngrestore\r\n"));
        EXPECT_EQ(shown, read.pages[0].pieces[1].text);
      } else {
        EXPECT_TRUE(shown.ends_with("rectclip\r\nDrawWatermark\r\ngrestore\r\n")) << shown;
      }
    }
  }
}

}  // namespace
