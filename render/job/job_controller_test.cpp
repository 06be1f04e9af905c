// The job controller through the drawing hooks of the linked-in plug-in on
// the sample printer: what a document writes and when, read back with the
// test-side PCL XL reader.
#include "render/job/job_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "compat/spooler.h"
#include "compat/testing/graphics_engine.h"
#include "compat/testing/spooler.h"
#include "framework/ddm/device_model_mgr_ddm.h"
#include "host/pclxl_reader/pclxl_reader.h"
#include "render/entry/ddi_hooks.h"
#include "render/job/private_escape_filter.h"
#include "render/entry/ddm_settings.h"
#include "render/job/temp_file_registry.h"
#include "render/testing/job_fixture.h"
#include "render/testing/overriding_model.h"
#include "render/testing/plugin_fixture.h"

namespace {

namespace pclxl = kphost::pclxl;
using render::testing::RenderPluginTest;
using render::testing::TestPdev;

using render::testing::Overrides;

using JobControllerTest = render::testing::RenderJobTest;

// Follows one document through the states in order. StartDoc leaves 0x0001, DrvStartPage changes
// nothing that can be read back, and the first drawing call takes the job through 0x0003 and
// 0x0007 to 0x000F, because EnsurePageStarted opens the output, the physical page and the logical
// page together.
TEST_F(JobControllerTest, NothingIsWrittenBeforeTheFirstDrawingCallOfTheDocument) {
  ASSERT_TRUE(StartDoc());
  EXPECT_TRUE(Bytes().empty());
  // Compared whole, not masked: a stray kJobOutputStarted bit would mean the job header had
  // already been written.
  EXPECT_EQ(Render()->JobPage.jobState, render::kJobOpen);
  ASSERT_TRUE(render::DrvStartPage(Surface()));
  EXPECT_TRUE(Bytes().empty()) << "a page start writes nothing either";
  ASSERT_TRUE(Draw());
  // Masked, because the drawing also sets kJobPageDrawn (0x0080), so the full state is not equal
  // to 0x000F.
  EXPECT_EQ(Render()->JobPage.jobState & render::kJobPageOpenBits, render::kJobPageOpenBits);
  ASSERT_TRUE(render::DrvSendPage(Surface()));
  ASSERT_TRUE(EndDoc());

  const pclxl::Job job = Read();
  ASSERT_FALSE(job.pjlLines.empty());
  // rfind with start position 0 can match only at the beginning, so a result of 0 means "starts
  // with". The same idiom is used for the other prefixes here.
  EXPECT_EQ(job.pjlLines.front().rfind("\x1b%-12345X@PJL", 0), 0u) << "the PJL job header comes first";
  EXPECT_EQ(job.header.protocolClass, "2");
  const std::vector<std::string> names = Names(job);
  // An ASSERT, so that a short stream stops the test before names is indexed at 0, 1 and size() -
  // 2.
  ASSERT_GE(names.size(), 6u);
  EXPECT_EQ(names[0], "BeginSession");
  EXPECT_EQ(names[1], "OpenDataSource");
  const std::vector<std::string> comments = Comments(job);
  ASSERT_GE(comments.size(), 3u);
  // The comments keep their quotation marks in the text, which is why the prefix starts with one
  // and the suffixes given to CountEnding end with one.
  EXPECT_EQ(comments[0].rfind("\"[", 0), 0u) << "the job identification: " << comments[0];
  EXPECT_NE(comments[1].find("KPSAMPLE"), std::string::npos) << comments[1];
  EXPECT_NE(comments[2].find("[PF06040501][DRV-x64]"), std::string::npos) << comments[2];
  EXPECT_EQ(job.Count("BeginPage"), 1u);
  EXPECT_EQ(job.Count("EndPage"), 1u);
  EXPECT_EQ(CountEnding(comments, "StartPage\""), 1u);
  // The end of the stream, and the trailer.
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[names.size() - 2], "CloseDataSource");
  EXPECT_EQ(names.back(), "EndSession");
  // The closing quotation mark keeps the two counts apart: "EndJob without EndPage" ends in
  // EndPage and is not counted as an EndJob.
  EXPECT_EQ(CountEnding(comments, "EndJob\""), 1u);
  EXPECT_EQ(CountEnding(comments, "EndJob without EndPage\""), 0u);
  // The trailer: the universal exit, the job-information comment, EOJ and
  // a line feed, with no universal exit after it.
  const std::vector<BYTE> bytes = Bytes();
  const std::string text(bytes.begin(), bytes.end());
  // Searched from the end, as the job header opens with the same universal exit. The match also
  // proves the text is longer than 9 characters, so size() - 9 below cannot wrap.
  const size_t exit = text.rfind("\x1b%-12345X@PJL COMMENT KPJOBINFO VERSION=1.2.0\n");
  ASSERT_NE(exit, std::string::npos);
  EXPECT_EQ(text.compare(text.size() - 9, 9, "@PJL EOJ\n"), 0);
  // Starts one past the match, or the trailer's own ESC would be found.
  EXPECT_EQ(text.find('\x1b', exit + 1), std::string::npos);
  ASSERT_TRUE(job.hasTrailer);
  ASSERT_GE(job.trailerLines.size(), 3u);
  EXPECT_EQ(job.trailerLines.back(), "@PJL EOJ");
  // Skips the first line and the closing EOJ, both checked separately. Writing i + 1 < size()
  // avoids an unsigned subtraction; with three lines only index 1 is tested.
  for (size_t i = 1; i + 1 < job.trailerLines.size(); ++i)
    EXPECT_EQ(job.trailerLines[i].rfind("@PJL COMMENT KPJOBINFO ", 0), 0u) << job.trailerLines[i];
}

// A page with no drawing: printed blank (the output starts with it), or
// with blank pages suppressed not at all, not even the job header.
TEST_F(JobControllerTest, PagesWithoutDrawingPrintBlankUnlessSuppressed) {
  // Overrides must be set before StartDoc, since the job settings are derived from them when the
  // document starts.
  Overrides()[1334] = 0;
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(Page(false));
  // The bit outlives the page: ending the physical page goes back to 0x0003, not to 0x0001.
  EXPECT_NE(Render()->JobPage.jobState & render::kJobOutputStarted, 0u) << "the first page end starts the output";
  ASSERT_TRUE(Page(false));
  ASSERT_TRUE(EndDoc());
  pclxl::Job job = Read();
  EXPECT_EQ(job.Count("BeginPage"), 2u);
  EXPECT_EQ(job.Count("EndPage"), 2u);

  Overrides()[1334] = 1;
  ASSERT_TRUE(StartDoc());
  // Confirms that the override reached the settings; otherwise the empty output below could have
  // another cause.
  ASSERT_TRUE(Render()->JobSettings.ddm1334Flag);
  ASSERT_TRUE(Page(false));
  ASSERT_TRUE(Page(false));
  ASSERT_TRUE(EndDoc());
  // The first document wrote two pages, so this also relies on Bytes() holding the second
  // document's output alone.
  EXPECT_TRUE(Bytes().empty()) << "nothing at all is written";
}

// DrvSendPage is left out on purpose. EndDocJob then finds 0x000F and ends the logical page; with
// one slot per side that fills the side and ends the physical page too, so nothing remains for the
// "left Nup" step.
TEST_F(JobControllerTest, AnOpenPageAtTheEndOfTheDocumentIsEndedFirst) {
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(render::DrvStartPage(Surface()));
  ASSERT_TRUE(Draw());
  ASSERT_TRUE(EndDoc());
  const std::vector<std::string> comments = Comments(Read());
  EXPECT_EQ(CountEnding(comments, "EndJob without EndPage\""), 1u);
  EXPECT_EQ(CountEnding(comments, "EndPage of Logical\""), 1u);
  EXPECT_EQ(CountEnding(comments, "EndJob with left Nup\""), 0u) << "one page per side: the sheet was full";
  EXPECT_EQ(Read().Count("EndPage"), 1u);
}

// Two logical pages per side and one page: the side is left partly filled.
TEST_F(JobControllerTest, APartlyFilledSideIsEndedWithTheJob) {
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(render::DrvStartPage(Surface()));
  ASSERT_TRUE(Draw());
  // Written straight into the settings once the page is open, so only the page end sees it: one of
  // two slots is used and the state drops to 0x0007. With one slot it would drop to 0x0003.
  Render()->JobSettings.nupCount = 2;
  ASSERT_TRUE(render::DrvSendPage(Surface()));
  EXPECT_NE(Render()->JobPage.jobState & render::kJobPhysicalPageOpen, 0u);
  ASSERT_TRUE(EndDoc());
  const pclxl::Job job = Read();
  const std::vector<std::string> comments = Comments(job);
  EXPECT_EQ(CountEnding(comments, "EndJob without EndPage\""), 0u);
  EXPECT_EQ(CountEnding(comments, "EndJob with left Nup\""), 1u);
  EXPECT_EQ(job.Count("EndPage"), 1u);
  // Both end before the stream's end.
  const size_t nup = job.IndexOf("EndPage");
  // The count above has shown that there is exactly one EndPage, so the index compared here
  // belongs to the page ended by EndDocJob.
  EXPECT_LT(nup, job.IndexOf("CloseDataSource"));
}

TEST_F(JobControllerTest, ThePrinterTypeTagFollowsTheIdentificationWhenTheSettingIsOn) {
  // Each value needs a document of its own, because the setting is taken over at the document
  // start.
  for (const int32_t on : {0, 1}) {
    SCOPED_TRACE(on);
    Overrides()[1358] = on;
    ASSERT_TRUE(StartDoc());
    ASSERT_TRUE(Page(true));
    ASSERT_TRUE(EndDoc());
    const std::vector<std::string> comments = Comments(Read());
    ASSERT_GE(comments.size(), 4u);
    if (on) {
      // Indexes 0 to 2 are taken by the identification comments checked in the first test, so the
      // tag comes fourth.
      EXPECT_EQ(comments[3], "KPPT=01");
    } else {
      // Looks through the whole list, so a tag written at another position would be caught as
      // well.
      EXPECT_EQ(std::count(comments.begin(), comments.end(), "KPPT=01"), 0);
    }
  }
}

TEST_F(JobControllerTest, TheProtocolVersionIsClampedTo20And21) {
  struct Case {
    int32_t setting;
    DWORD version;
  } cases[] = {
      {0x01000000, 0x02000000}, {0x02000000, 0x02000000}, {0x02010000, 0x02010000},
      {0x02010005, 0x02010000}, {0x03000000, 0x02010000},
  };
  // The clamp treats the version as one number: 0x02010005 is above the upper bound by its low
  // digits alone and still comes back as 0x02010000.
  for (const Case& c : cases) {
    Overrides()[8205] = c.setting;
    render::ResetDdmOverrides(Render(), false);
    EXPECT_EQ(render::GetProtocolVersion(Render()), c.version) << std::hex << c.setting;
  }
  // With no PDEV there is no setting to query, and the lower bound is the answer.
  EXPECT_EQ(render::GetProtocolVersion(nullptr), 0x02000000u);
}

// An overlay the UI plug-in draws belongs to the open physical page: it
// starts no page of its own.
TEST_F(JobControllerTest, OverlayDrawingNeverStartsAPage) {
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(render::DrvStartPage(Surface()));
  ASSERT_TRUE(Draw());
  render::RenderPdev* p = Render();
  p->JobSettings.nupCount = 2;  // the side stays open after the page
  ASSERT_TRUE(render::DrvSendPage(Surface()));
  ASSERT_TRUE(render::DrvStartPage(Surface()));
  // Accepted because the first page left the state at 0x0007: a physical page is open although no
  // logical page is.
  ASSERT_EQ(render::SetOverlayMode(p, false, true), 0);
  EXPECT_EQ(render::IsOverlayDrawing(p), 1);
  // Drawing succeeds without a page start, as EnsurePageStarted skips StartPendingPage while an
  // overlay is drawn. Otherwise the overlay would use up the second slot.
  EXPECT_TRUE(Draw());
  EXPECT_EQ(p->JobPage.jobState & render::kJobLogicalPageOpen, 0u) << "no logical page was opened";
  ASSERT_EQ(render::SetOverlayMode(p, false, false), 0);
  EXPECT_TRUE(Draw());
  // The page start was still pending, so the first drawing after the overlay opens it in the
  // second slot.
  EXPECT_NE(p->JobPage.jobState & render::kJobLogicalPageOpen, 0u);
  ASSERT_TRUE(render::DrvSendPage(Surface()));
  ASSERT_TRUE(EndDoc());
  const pclxl::Job job = Read();
  EXPECT_EQ(job.Count("BeginPage"), 1u) << "both logical pages share the one physical page";
  // The StartPage comment is written per logical page and BeginPage per physical page, hence two
  // against one.
  EXPECT_EQ(CountEnding(Comments(job), "StartPage\""), 2u);
}

TEST_F(JobControllerTest, OverlayModesNeedAnOpenPhysicalPage) {
  ASSERT_TRUE(StartDoc());
  render::RenderPdev* p = Render();
  // The state is only 0x0001 here: the output has not started and no physical page is open.
  EXPECT_EQ(render::SetOverlayMode(p, true, false), -1);
  ASSERT_TRUE(render::DrvStartPage(Surface()));
  ASSERT_TRUE(Draw());
  // A watermark with none of its settings on: refused, but marked.
  EXPECT_EQ(render::SetOverlayMode(p, true, false), -1);
  // The mode is stored even though the call answered -1, so a refusal does not mean that the flag
  // is clear.
  EXPECT_EQ(p->JobPage.watermarkOverlay, 1u);
  EXPECT_EQ(render::IsOverlayDrawing(p), 0);
  // No second SetOverlayMode call is needed: IsOverlayDrawing weighs the stored flag against the
  // settings each time it is asked.
  p->JobSettings.ddm1288On = 1;
  p->JobSettings.ddm1287Value = 7;
  EXPECT_EQ(render::IsOverlayDrawing(p), 1);
  EXPECT_EQ(render::GetOverlaySecondPass(p), 7);
  EXPECT_EQ(render::SetOverlayMode(p, false, false), 0);
  EXPECT_EQ(render::IsOverlayDrawing(p), 0);
  // ddm1287Value is still 7; the cleared overlay flag alone brings the answer back to 0.
  EXPECT_EQ(render::GetOverlaySecondPass(p), 0);
  EXPECT_EQ(render::IsOverlayDrawing(nullptr), 0);
}

TEST_F(JobControllerTest, AfterAnAbortTheDrawingHooksFailAndNothingMoreIsWritten) {
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(render::DrvStartPage(Surface()));
  ASSERT_TRUE(Draw());
  // Taken before the abort, which flushes what the channel still holds. The later size may
  // therefore be larger, and the comparison is "at least".
  const size_t written = Bytes().size();
  ASSERT_EQ(render::AbortJobOutput(Render()), 0);
  EXPECT_EQ(render::AbortJobOutput(Render()), -1) << "once";
  EXPECT_FALSE(Draw());
  RECTL rect{0, 0, 4, 4};
  SURFOBJ bitmap{};
  bitmap.iType = STYPE_BITMAP;
  EXPECT_FALSE(render::DrvAlphaBlend(Surface(), &bitmap, nullptr, nullptr, &rect, &rect, nullptr));
  EXPECT_FALSE(render::DrvTransparentBlt(Surface(), &bitmap, nullptr, nullptr, &rect, &rect, 0, 0));
  EXPECT_FALSE(render::DrvSendPage(Surface()));
  // The document end still succeeds after an abort. It releases the job but writes no end of
  // stream, which the missing EOJ confirms.
  ASSERT_TRUE(EndDoc());
  EXPECT_GE(Bytes().size(), written) << "what was buffered was flushed";
  const std::vector<BYTE> bytes = Bytes();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("@PJL EOJ"), std::string::npos) << "no trailer";
}

// The job's transparency method says which blend is drawn: one it does not
// name is refused at once, without the engine; a bitmap the plug-in cannot
// take goes to the engine, whose answer is the call's.
TEST_F(JobControllerTest, AlphaBlendAndTransparentBltFollowTheTransparencyMethod) {
  RECTL rect{0, 0, 4, 4};
  SURFOBJ bitmap{};
  bitmap.iType = STYPE_BITMAP;
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(render::DrvStartPage(Surface()));
  compat::GraphicsEngine& engine = sys_->graphicsEngine();
  // Drops the calls made while the document and page were started, so the log holds only those of
  // the blends.
  engine.ClearCalls();
  // Set after StartDoc, because the derivation at the document start would overwrite it.
  Render()->JobSettings.transparencyMethod = 0;
  EXPECT_FALSE(render::DrvAlphaBlend(Surface(), &bitmap, nullptr, nullptr, &rect, &rect, nullptr));
  EXPECT_FALSE(render::DrvTransparentBlt(Surface(), &bitmap, nullptr, nullptr, &rect, &rect, 0, 0));
  EXPECT_TRUE(engine.Calls().empty());
  Render()->JobSettings.transparencyMethod = 3;
  EXPECT_TRUE(render::DrvAlphaBlend(Surface(), &bitmap, nullptr, nullptr, &rect, &rect, nullptr));
  EXPECT_TRUE(render::DrvTransparentBlt(Surface(), &bitmap, nullptr, nullptr, &rect, &rect, 0, 0));
  EXPECT_EQ(engine.CallsOf(compat::EngineFunction::AlphaBlend).size(), 1u);
  EXPECT_EQ(engine.CallsOf(compat::EngineFunction::TransparentBlt).size(), 1u);
  // The same arguments succeeded just before, so the failure can only come from the engine's
  // changed answer.
  engine.SetResult(compat::EngineFunction::TransparentBlt, FALSE);
  EXPECT_FALSE(render::DrvTransparentBlt(Surface(), &bitmap, nullptr, nullptr, &rect, &rect, 0, 0));
  ASSERT_TRUE(render::DrvSendPage(Surface()));
  ASSERT_TRUE(EndDoc());
}

// No page was begun, so the stream was never opened and there is nothing to close. The per-job
// resources made by StartDocOutput must be freed all the same.
TEST_F(JobControllerTest, EndDocWithoutPagesWritesNoEndOfJob) {
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(EndDoc());
  EXPECT_TRUE(Bytes().empty());
  EXPECT_EQ(Render()->Output, nullptr) << "the job output is released";
  EXPECT_EQ(Render()->JobResources.PageTransforms, nullptr);
  EXPECT_EQ(Render()->JobPage.jobState, 0u);
}

TEST_F(JobControllerTest, StartDocWithJobIdZeroKeepsTheReceiverAndJobId) {
  ASSERT_TRUE(StartDoc(12));
  render::COemPdev* owner = Pdev().owner();
  render::CJobDataReceiver* receiver = owner->JobDataReceiver;
  ASSERT_NE(receiver, nullptr);
  int32_t id = 0;
  EXPECT_TRUE(receiver->JobInfo.GetInt32(1, id));
  EXPECT_EQ(id, 12);
  EXPECT_EQ(Render()->JobId, 12u);
  // A second start with no end between: job id 0 leaves the receiver and the id 12 in place, while
  // the document name is replaced, here by an empty one.
  ASSERT_TRUE(render::DrvStartDoc(Surface(), nullptr, 0));
  EXPECT_EQ(owner->JobDataReceiver, receiver);
  EXPECT_EQ(Render()->JobId, 12u);
  EXPECT_EQ(Render()->DocumentName[0], 0) << "no name: an empty one";
  ASSERT_TRUE(EndDoc());
  // The receiver lives until the document ends, so the pointer saved above must not be used from
  // here on.
  EXPECT_EQ(owner->JobDataReceiver, nullptr);
}

// The escape filter's answers go back as they are, with no trace line;
// what it declines goes to the escape handler, which writes one.
TEST_F(JobControllerTest, TheFiltersAnswerToAnEscapeIsReturnedUntouched) {
  Pdev();
  compat::testing::WriteHostFile(sys_.Host(driverDir_ + u"\\KP6KLAL.CFG"), "[LOG]\nLog=3\n");
  // The configuration file has to exist before this call, which reads the switch from it.
  render::ReadTraceSwitch();
  DWORD code = render::kEscJobData;
  EXPECT_EQ(render::DrvEscape(Surface(), QUERYESCSUPPORT, sizeof code, &code, 0, nullptr), 1u);
  // Four bytes where the accepted call below passes eight. The filter's -1 comes back as
  // 0xFFFFFFFF because the hook's result is unsigned.
  DWORD shortInput = 1;
  EXPECT_EQ(render::DrvEscape(Surface(), render::kEscEnableJobData, sizeof shortInput, &shortInput, 0, nullptr),
            0xFFFFFFFFu);
  const DWORD enable[2] = {1, 0};
  EXPECT_EQ(render::DrvEscape(Surface(), render::kEscEnableJobData, sizeof enable, const_cast<DWORD*>(enable), 0,
                              nullptr),
            1u);
  EXPECT_EQ(Pdev().owner()->JobDataState, 1);
  code = SETCOPYCOUNT;
  EXPECT_EQ(render::DrvEscape(Surface(), QUERYESCSUPPORT, sizeof code, &code, 0, nullptr), 0u);
  const std::string log = compat::testing::ReadHostFile(sys_.Host(u"C:\\DEBUG_LOG\\WIN2000\\DDI_UM_TRACE_LOG.txt"));
  // Compared whole: four escapes were sent and only the last left a line. The log is read before
  // StartDoc, so no other hook can have added to it.
  EXPECT_EQ(log, "OUT>>DrvEscape RetValue = 0\n\n") << "only the declined escape";
  // A document started after the job data was enabled.
  ASSERT_TRUE(StartDoc());
  // Enabling alone gives state 1; the document start moves it on to 2.
  EXPECT_EQ(Pdev().owner()->JobDataState, 2);
  ASSERT_TRUE(EndDoc());
}

TEST_F(JobControllerTest, WithTheTraceLogOffNoHookWritesALine) {
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(Page(true));
  ASSERT_TRUE(EndDoc());
  // Tests that the file does not exist, which is stricter than finding it empty.
  EXPECT_FALSE(std::filesystem::exists(sys_.Host(u"C:\\DEBUG_LOG\\WIN2000\\DDI_UM_TRACE_LOG.txt")));
}

TEST_F(JobControllerTest, TheRegistryBaseFollowsTheDocumentsDriver) {
  // The base is process-wide, so it is reset here and again at the end to keep one test's driver
  // key from reaching another.
  render::SetTempFileRegistryBase(nullptr);
  ASSERT_TRUE(StartDoc());
  const std::u16string base = render::TempFileRegistryBase();
  EXPECT_EQ(base.rfind(u"Software\\", 0), 0u);
  // The prefix alone would not prove much; differing from the built-in base shows that the value
  // came from this driver.
  EXPECT_NE(base, render::kBuiltInRegistryBase) << "the sample's *RegSubKey: is in force";
  EXPECT_EQ(base.back(), u'\\');
  ASSERT_TRUE(EndDoc());
  render::SetTempFileRegistryBase(nullptr);
}

}  // namespace
