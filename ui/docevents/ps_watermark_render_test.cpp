// The PostScript watermark through the stand-in PostScript core, rendered
// by Ghostscript (gs -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72): the
// job runs without a word from gs, and the watermark's red lies where the
// pieces put it. A missing gs fails these tests.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compat/printer_dc.h"
#include "compat/spooler.h"
#include "compat/winddiui.h"
#include "host/pclxl_reader/testing/ghostscript_oracle.h"
#include "host/pscript/ps_device.h"
#include "ui/docevents/doc_event_dispatch.h"
#include "ui/testing/doc_event_fixture.h"
#include "ui/testing/postscript_page_oracle.h"

namespace sheetui::testing {
namespace {

using Settings = std::map<std::string, std::string>;

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// The sample printer's DCs through the stand-in PostScript core; each page
// gets the marks a test gives it.
class CorePrinterDriver : public compat::PrinterDcDriver {
 public:
  CorePrinterDriver(IOemUI* plugin, kphost::CoreTables tables) : plugin_(plugin), tables_(std::move(tables)) {}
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
    if (!kphost::PostScriptPaperOf(devmode, tables_, paper, error)) {
      ADD_FAILURE() << error;
      return nullptr;
    }
    return std::make_unique<kphost::PostScriptDevice>(printer, paper, devmode);
  }
  std::vector<HANDLE> printers;

 private:
  IOemUI* plugin_;
  kphost::CoreTables tables_;
};

class PSWatermarkRenderTest : public DocEventTest {
 protected:
  void SetUp() override {
    Prepare(true);
    driver_ = std::make_shared<CorePrinterDriver>(plugin_ui_, Tables("KPSAMPLE_PSCRIPT.features"));
    sys_->printerDcs().RegisterDriver(kSampleDriverName, driver_);
  }
  void TearDown() override { sys_->printerDcs().UnregisterDriver(kSampleDriverName); }

  // The job's DEVMODE with the core's options, also the printer's default
  // (which the watermark's drawing opens its own DC with).
  std::vector<BYTE> JobDevmode(const Settings& core) {
    std::vector<BYTE> dm = devmode_;
    for (const auto& [feature, option] : core) {
      const PRINT_FEATURE_OPTION pair{feature.c_str(), option.c_str()};
      DWORD written = 0;
      EXPECT_EQ(PS().SetOptions(reinterpret_cast<DEVMODEW*>(dm.data()), static_cast<DWORD>(dm.size()), FALSE, &pair,
                                1, &written, nullptr),
                S_OK)
          << feature;
    }
    PRINTER_INFO_8W defaults{reinterpret_cast<DEVMODEW*>(dm.data())};
    EXPECT_TRUE(SetPrinterW(printer_, 8, reinterpret_cast<BYTE*>(&defaults), 0));
    return dm;
  }

  // A document of `pages` pages, each with `marks`, whose job object holds
  // a red "DRAFT" of 60 points at `position` and `settings`: the job.
  std::string Print(const Settings& settings, int pages, const Settings& core = {}, const std::string& marks = "",
                    const std::u16string& text = u"DRAFT", const char* position = "Center") {
    const std::vector<BYTE> dm = JobDevmode(core);
    driver_->printers.clear();
    const HDC dc = Create(&dm);
    EXPECT_NE(dc, nullptr);
    if (!dc) return {};
    const int job = StartDocument(dc, u"watermarked");
    EXPECT_GT(job, 0);
    CDocEvent* handler = driver_->printers.empty() ? nullptr : FindDocEventHandler(driver_->printers[0]);
    EXPECT_NE(handler, nullptr);
    if (!handler) return {};
    Kppf::IDeviceModelMgr& model = handler->model();
    LOGFONTW font;
    std::memset(&font, 0, sizeof font);
    font.lfHeight = 60;
    font.lfWeight = 700;
    std::u16string(u"Arial").copy(font.lfFaceName, 5);
    EXPECT_EQ(model.SetBinaryValue("wmLogfont", reinterpret_cast<const BYTE*>(&font), sizeof font), S_OK);
    Settings all = {{"PDLKind", "PS"},     {"wmType", "Text"},   {"wmColor", "255"},   {"wmDensity", "100"},
                    {"wmAngle", "0"},      {"wmScale", "100"},   {"wmPosition", position},
                    {"wmHorizontal", "0"}, {"wmVertical", "0"},  {"wmBorder", "Off"},
                    {"wmRepeatOnWholePage", "Off"}};
    for (const auto& [feature, option] : settings) all[feature] = option;
    for (const auto& [feature, option] : all) EXPECT_EQ(model.SetCurrentOption(feature, option), S_OK) << feature;
    EXPECT_EQ(model.SetCurrentOptionW("wmText", text), S_OK);
    EXPECT_EQ(model.SetCurrentOptionW("wmName", u"Draft"), S_OK);
    for (int page = 0; page < pages; ++page) {
      EXPECT_EQ(StartPage(dc), 1);
      if (!marks.empty())
        EXPECT_TRUE(sys_->printerDcs().Draw(dc, [&marks](compat::PrinterDcDevice& device) {
          auto* ps = dynamic_cast<kphost::PostScriptDevice*>(&device);
          return ps && ps->driver().AddMarks(marks);
        }));
      EXPECT_EQ(EndPage(dc), 1);
    }
    EXPECT_EQ(EndDoc(dc), 1);
    DeleteDC(dc);
    const std::optional<compat::SpoolerJob> spooled = sys_->spooler().FindJob(kSamplePrinterName, job);
    EXPECT_TRUE(spooled);
    return spooled ? std::string(spooled->data.begin(), spooled->data.end()) : std::string();
  }

  // Each page of `job` as Ghostscript renders it; a failure when gs says
  // anything or exits with other than 0.
  static std::vector<RenderedPage> Render(const std::string& job) {
    kphost::pclxl::testing::ScratchFolder scratch("kp-ps-watermark");
    const kphost::pclxl::testing::ProgramRun run =
        kphost::pclxl::testing::RunGhostscript("png16m", {"-r72"}, job, scratch.path() / "page%d.png");
    EXPECT_TRUE(run.Succeeded()) << "gs (Debian's ghostscript) did not run the job: " << run.Describe();
    EXPECT_EQ(run.output, "") << job.substr(0, 4000);
    std::vector<RenderedPage> pages;
    for (int n = 1;; ++n) {
      const std::filesystem::path file = scratch.path() / ("page" + std::to_string(n) + ".png");
      if (!std::filesystem::exists(file)) break;
      RenderedPage page;
      EXPECT_TRUE(DecodePng(kphost::pclxl::testing::ReadBytes(file), page)) << file;
      pages.push_back(std::move(page));
    }
    return pages;
  }

  static int Red(const RenderedPage& page) { return page.Count(0, 0, page.width, page.height, kRed); }

  // The smallest block holding every pixel of `color`.
  static RECT BoxOf(const RenderedPage& page, COLORREF color) {
    RECT box{page.width, page.height, 0, 0};
    for (int y = 0; y < page.height; ++y)
      for (int x = 0; x < page.width; ++x)
        if (page.At(x, y) == color) {
          box.left = std::min<LONG>(box.left, x);
          box.top = std::min<LONG>(box.top, y);
          box.right = std::max<LONG>(box.right, x + 1);
          box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
    return box;
  }

  std::shared_ptr<CorePrinterDriver> driver_;
};

// The procedure the first page's set-up defines survives every page's save
// and restore: the mark is on all three pages; first page only, on the
// first alone.
TEST_F(PSWatermarkRenderTest, TheWatermarkIsOnEveryPageOrOnTheFirstOnly) {
  for (const bool firstOnly : {false, true}) {
    SCOPED_TRACE(firstOnly ? "first page only" : "every page");
    const std::string job = Print({{"WatermarkFirstPageOnly", firstOnly ? "On" : "Off"}}, 3);
    ASSERT_NE(job.find("/DrawWatermark {"), std::string::npos);
    const std::vector<RenderedPage> pages = Render(job);
    ASSERT_EQ(pages.size(), 3u);
    for (size_t i = 0; i < pages.size(); ++i) {
      SCOPED_TRACE(i);
      if (i == 0 || !firstOnly)
        EXPECT_GT(Red(pages[i]), 200);
      else
        EXPECT_EQ(Red(pages[i]), 0);
    }
  }
}

// A4 and Letter, portrait and landscape (the core turns a landscape page on
// the sheet): the mark lies in the middle of the sheet, and a watermark
// repeated over the page stays inside the imageable area (6.35 mm, 18
// points, from each edge on A4; 0.25 inch on Letter) and reaches its edges.
TEST_F(PSWatermarkRenderTest, TheMarkStaysInsideTheImageableArea) {
  struct Case {
    const char* paper;
    const char* orientation;
    int width, height;  // of the sheet, points
  } cases[] = {
      {"A4", "Portrait", 595, 842},
      {"A4", "Landscape", 595, 842},
      {"Letter", "Portrait", 612, 792},
      {"Letter", "Landscape", 612, 792},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.paper) + " " + c.orientation);
    const Settings core = {{"PageSize", c.paper}, {"%Orientation", c.orientation}};
    // The job object's paper follows the core's (the stand-in core's
    // options leave the DEVMODE's paper number as it was).
    const std::vector<RenderedPage> once = Render(Print({{"PaperSize", c.paper}}, 1, core));
    ASSERT_EQ(once.size(), 1u);
    EXPECT_NEAR(once[0].width, c.width, 1);
    EXPECT_NEAR(once[0].height, c.height, 1);
    const RECT box = BoxOf(once[0], kRed);
    ASSERT_LT(box.left, box.right) << "no mark";
    EXPECT_NEAR((box.left + box.right) / 2, c.width / 2, 4);
    EXPECT_NEAR((box.top + box.bottom) / 2, c.height / 2, 4);
    if (std::string(c.orientation) == "Landscape")
      EXPECT_GT(box.bottom - box.top, box.right - box.left) << "the text runs across the sheet";
    else
      EXPECT_LT(box.bottom - box.top, box.right - box.left);

    const std::vector<RenderedPage> tiled = Render(Print({{"PaperSize", c.paper}, {"wmRepeatOnWholePage", "On"}}, 1, core));
    ASSERT_EQ(tiled.size(), 1u);
    const RECT all = BoxOf(tiled[0], kRed);
    EXPECT_GT(Red(tiled[0]), 4 * Red(once[0])) << "repeated over the page";
    EXPECT_GE(all.left, 17);
    EXPECT_GE(all.top, 17);
    EXPECT_LE(all.right, c.width - 17);
    EXPECT_LE(all.bottom, c.height - 17);
    EXPECT_LT(all.left, 40) << "the tiles reach the area's edges";
    EXPECT_GT(all.right, c.width - 40);
    EXPECT_LT(all.top, 40);
    EXPECT_GT(all.bottom, c.height - 40);
  }
}

// Over the page the mark covers the page's own black block; under it, the
// block covers the mark.
TEST_F(PSWatermarkRenderTest, AForegroundMarkCoversThePageABackgroundOneLiesUnderIt) {
  // A black block over the middle of an A4 page at 600 dpi (the page
  // set-up's origin is the imageable area's top left corner).
  const std::string block = "0 setgray 2100 3000 600 500 rectfill";
  for (const bool background : {false, true}) {
    SCOPED_TRACE(background ? "background" : "foreground");
    const std::string job =
        Print({{"WatermarkOptions", background ? "Background" : "Foreground"}}, 1, {}, block);
    const std::vector<RenderedPage> pages = Render(job);
    ASSERT_EQ(pages.size(), 1u);
    const RenderedPage& page = pages[0];
    const RECT black = BoxOf(page, kBlack);
    ASSERT_LT(black.left, black.right) << "no page mark";
    const int redOnBlock = page.Count(black.left + 2, black.top + 2, black.right - 2, black.bottom - 2, kRed);
    EXPECT_GT(Red(page), 200);
    if (background)
      EXPECT_EQ(redOnBlock, 0);
    else
      EXPECT_GT(redOnBlock, 20);
  }
}

// A mark at the top left moves to the right with the mirrored page.
TEST_F(PSWatermarkRenderTest, AMirroredPageMovesALeftTopMarkToTheRight) {
  RECT boxes[2] = {};
  for (const bool mirrored : {false, true}) {
    const std::vector<RenderedPage> pages =
        Render(Print({{"MirroringImage", mirrored ? "True" : "False"}}, 1, {}, "", u"DRAFT", "LeftTop"));
    ASSERT_EQ(pages.size(), 1u);
    boxes[mirrored] = BoxOf(pages[0], kRed);
    ASSERT_LT(boxes[mirrored].left, boxes[mirrored].right);
  }
  EXPECT_LT(boxes[0].right, 595 / 2);
  EXPECT_GT(boxes[1].left, 595 / 2);
  EXPECT_NEAR(boxes[0].top, boxes[1].top, 2);
  EXPECT_NEAR(boxes[0].left, 595 - boxes[1].right, 2);
}

// A text with PostScript's string and comment characters is drawn as
// outlines: gs runs the job without an error, and the mark is on the page.
TEST_F(PSWatermarkRenderTest, TheTextReachesThePageOnlyAsOutlines) {
  for (const bool repeated : {false, true}) {
    const std::string job =
        Print({{"wmRepeatOnWholePage", repeated ? "On" : "Off"}}, 1, {}, "",
              u"(a) \\b % c)");
    EXPECT_EQ(job.find("(a)"), std::string::npos);
    EXPECT_EQ(job.find("% c"), std::string::npos);
    const std::vector<RenderedPage> pages = Render(job);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_GT(Red(pages[0]), 100);
  }
}

}  // namespace
}  // namespace sheetui::testing

namespace sheetui::testing {
namespace {

// An A4 page fitted on Letter: the fit block scales the page's mark onto
// the output paper. Where the set-up defined no DrawWatermark (a repeat
// read as "True" is neither on nor off) the block draws the text itself,
// and Ghostscript finds nothing undefined.
TEST_F(PSWatermarkRenderTest, AFittedPageDrawsItsMarkWithOrWithoutTheProcedure) {
  for (const char* repeat : {"Off", "True"}) {
    SCOPED_TRACE(repeat);
    const std::string job =
        Print({{"FitToNewPage", "On"}, {"OutputPaperSize", "Letter"}, {"wmRepeatOnWholePage", repeat}}, 2);
    const bool procedure = std::string(repeat) == "Off";
    EXPECT_EQ(job.find("/DrawWatermark {") != std::string::npos, procedure);
    EXPECT_EQ(job.find("%%DrawWatermark") != std::string::npos, !procedure);
    EXPECT_NE(job.find(" rectclip\r\n-"), std::string::npos) << "the fit block's clip and shift";
    const std::vector<RenderedPage> pages = Render(job);
    ASSERT_EQ(pages.size(), 2u);
    for (const RenderedPage& page : pages) EXPECT_GT(Red(page), 200);
  }
}

}  // namespace
}  // namespace sheetui::testing
