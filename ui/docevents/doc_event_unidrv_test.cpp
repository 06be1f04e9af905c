// The Unidrv job object's own steps: the page output at page and document
// end with its brackets, the blocks read back at the job start, the job
// data's items and the refusal of message 111.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "compat/printer_dc.h"
#include "compat/testing/message_box.h"
#include "compat/winddiui.h"
#include "framework/platform/host_detection.h"
#include "ui/docevents/doc_event_dispatch.h"
#include "ui/docevents/doc_event_flavours.h"
#include "ui/docevents/job_time_drawing.h"
#include "ui/docevents/render_send_data.h"
#include "ui/docevents/unidrv_page_output.h"
#include "ui/testing/doc_event_fixture.h"
#include "ui/testing/job_data_block_reader.h"

namespace {

using sheetui::CDocEventPCLQWL;
using sheetui::PageOutputState;
using sheetui::testing::DocEventTest;
using sheetui::testing::FakeRender;
using sheetui::testing::JobDataItem;

// Reads the first four bytes as a number; a shorter input gives 0.
int32_t Int(const std::vector<BYTE>& bytes) {
  int32_t value = 0;
  if (bytes.size() >= 4) std::memcpy(&value, bytes.data(), 4);
  return value;
}

// Collects escapes, drawing calls and page steps in one trail, so a test can compare their order
// across the render plug-in, the drawing code and GDI.
class UnidrvDocEventTest : public DocEventTest {
 protected:
  void SetUp() override {
    // Drawing calls go into two lists: drawn_ holds them alone for counting, trail_ mixes them
    // with the escapes and page steps.
    sheetui::SetJobTimeDrawingRecorder([this](const std::string& call) {
      drawn_.push_back(call);
      trail_.push_back(call);
    });
    render_.onPageStep = [this](const char* step) { trail_.push_back(step); };
  }
  // The recorder holds `this`, so it must be gone before the fixture is destroyed.
  void TearDown() override { sheetui::SetJobTimeDrawingRecorder(nullptr); }

  // The render device answers the page-output escapes: 0x5001 by its
  // argument from `states` (a missing argument: refused), the brackets
  // and the extra page with their results, 0x5006 with a record that
  // enables nothing; every page-output escape and
  // page step goes into the trail.
  void AnswerPageOutput() {
    render_.answerOther = [this](ULONG code, ULONG inputSize, const BYTE* input, ULONG outputSize,
                                 void* output) -> std::optional<ULONG> {
      // Inputs too short for an argument are recorded as -1, which no expected trail contains.
      const int32_t argument = inputSize >= 4 ? Int(std::vector<BYTE>(input, input + 4)) : -1;
      switch (code) {
        case sheetui::kEscQueryPageOutput: {
          trail_.push_back("query " + std::to_string(argument));
          const auto state = states_.find(argument);
          // Answering 0 refuses the query, and RunPageOutput treats that as nothing due. A test
          // therefore lists only the arguments it cares about.
          if (state == states_.end() || !output || outputSize < sizeof(PageOutputState)) return 0;
          std::memcpy(output, &state->second, sizeof(PageOutputState));
          return queryResult_;
        }
        case sheetui::kEscWatermarkBracket:
          trail_.push_back("bracket " + std::to_string(argument));
          // Only the begin can be made to fail; the end (argument 0) is always accepted. A failure
          // therefore comes from the begin alone.
          return argument == 1 ? bracketBegin_ : 1;
        case sheetui::kEscExtraPage:
          trail_.push_back("extra " + std::to_string(argument));
          return argument == 1 ? extraBegin_ : 1;
        case 0x5006:  // the header/footer record: nothing enabled
          if (output && outputSize >= sheetui::kHeaderFooterRecordSize)
            std::memset(output, 0, sheetui::kHeaderFooterRecordSize);
          return 1;
        default:
          // Leaves every other escape to the fake device's own answer.
          return std::nullopt;
      }
    };
  }
  // A watermark is selected from the job's start on.
  void SelectWatermark() {
    // Sets the option in the handler's own model just before the three events whose steps ask
    // about a watermark: the refusal check after the job start, the page end and the document end.
    driver_->beforeEvent = [](HANDLE printer, int event) {
      if (event != DOCUMENTEVENT_STARTDOCPOST && event != DOCUMENTEVENT_ENDPAGE && event != DOCUMENTEVENT_ENDDOC)
        return;
      // The handler is looked up at each event because the DC, and with it the handler, does not
      // exist yet when the hook is installed.
      if (sheetui::CDocEvent* handler = sheetui::FindDocEventHandler(printer))
        handler->model().SetCurrentOptionW("wmName", u"Draft");
    };
  }
  // One document of one page; the answers of its ENDPAGE and ENDDOC
  // events.
  std::pair<int, int> PrintOnePage() {
    // Runs one page through the driver and picks the two answers out of its event log.
    const HDC dc = Create();
    EXPECT_NE(dc, nullptr);
    EXPECT_GT(StartDocument(dc), 0);
    StartPage(dc);
    // Everything up to the open page is dropped, so the expected trails begin at the page's end.
    trail_.clear();
    const size_t before = driver_->events.size();
    EndPage(dc);
    EndDoc(dc);
    int endPage = 0, endDoc = 0;
    for (size_t i = before; i < driver_->events.size(); ++i) {
      // Keeps only the first page-end answer. An extra page at the document end raises another
      // one, which would otherwise overwrite that of the real page.
      if (driver_->events[i].event == DOCUMENTEVENT_ENDPAGE && endPage == 0) endPage = driver_->events[i].answer;
      if (driver_->events[i].event == DOCUMENTEVENT_ENDDOC) endDoc = driver_->events[i].answer;
    }
    DeleteDC(dc);
    return {endPage, endDoc};
  }
  std::vector<std::string> Trail() const { return trail_; }

  // Keyed by the argument of the query: 0 for the page end, 1 for the document end.
  std::map<int32_t, PageOutputState> states_;
  ULONG queryResult_ = 1;
  ULONG bracketBegin_ = 1;
  ULONG extraBegin_ = 1;
  std::vector<std::string> drawn_;
  std::vector<std::string> trail_;
};

// The arguments are in the order watermarkDue, watermarkDueOnPage, headerFooterDue, so State(0, 1,
// 0) asks for a watermark through the on-page flag only.
PageOutputState State(int32_t due, int32_t dueOnPage, int32_t headerFooter) {
  PageOutputState state;
  state.watermarkDue = due;
  state.watermarkDueOnPage = dueOnPage;
  state.headerFooterDue = headerFooter;
  return state;
}

// The handler here is a second one that never saw a document start, although it works on a real
// DC. The number of escapes recorded for the device must not change.
TEST_F(UnidrvDocEventTest, AnEndDocBeforeAnyDocumentAnswersOneAndSendsNoEscape) {
  Prepare();
  const HDC dc = Create();
  ASSERT_NE(dc, nullptr);
  CDocEventPCLQWL handler(printer_, sheetui::kDocEventUnidrv);
  const size_t before = render_.devices[0].escapes.size();
  EXPECT_EQ(handler.DispatchEvent(DOCUMENTEVENT_ENDDOC, dc, 0, nullptr, 0, nullptr, nullptr), 1);
  EXPECT_EQ(render_.devices[0].escapes.size(), before);
  DeleteDC(dc);
}

// No event has handed this handler a DC, so both kinds of output stop at the first check with -1.
TEST_F(UnidrvDocEventTest, WithoutADcThePageOutputFails) {
  Prepare();
  CDocEventPCLQWL handler(printer_, sheetui::kDocEventUnidrv);
  EXPECT_EQ(handler.RunPageOutput(sheetui::kPageOutputPageEnd), -1);
  EXPECT_EQ(handler.RunPageOutput(sheetui::kPageOutputDocumentEnd), -1);
}

// What the page end and the document end draw, by the render plug-in's
// answer and whether a watermark is selected.
TEST_F(UnidrvDocEventTest, ThePageOutputDrawsWhatTheRenderPluginSaysIsDue) {
  struct Case {
    const char* what;
    bool watermark;
    std::map<int32_t, PageOutputState> states;
    ULONG queryResult;
    ULONG bracketBegin;
    ULONG extraBegin;
    std::vector<std::string> trail;  // from the page's end on
    int endPage;
    int endDoc;
  };
  // Take the shared extra page. EndDoc asks "query 1" and gets State(1, 0, 1), so the page opens
  // and the watermark is drawn in its bracket, followed by the header/footer. Closing calls
  // EndPage, whose event asks "query 0"; that argument has no state here, so it is refused and
  // nothing is drawn twice. "extra 0" comes last. In the case with the refused bracket the end is
  // accepted, but nothing was drawn, so the page end answers -1.
  const std::vector<Case> cases = {
      {"nothing due", true, {{0, State(0, 0, 0)}, {1, State(0, 0, 0)}}, 1, 1, 1,
       {"query 0", "EndPage", "query 1"}, 1, 1},
      {"both watermark flags at page end: the flag at offset 4 first",
       true,
       {{0, State(1, 1, 0)}},
       1,
       1,
       1,
       {"query 0", "bracket 1", "RunJobTimeWatermark", "bracket 0", "bracket 1", "RunJobTimeWatermark", "bracket 0",
        "EndPage", "query 1"},
       1,
       1},
      {"no watermark selected: both flags ignored", false, {{0, State(1, 1, 0)}, {1, State(1, 0, 0)}}, 1, 1, 1,
       {"query 0", "EndPage", "query 1"}, 1, 1},
      {"the query refused: nothing drawn, 1", true, {{0, State(1, 1, 1)}, {1, State(1, 1, 1)}}, 0, 1, 1,
       {"query 0", "EndPage", "query 1"}, 1, 1},
      {"a refused bracket still sends its end and fails", true, {{0, State(0, 1, 0)}}, 1, 0, 1,
       {"query 0", "bracket 1", "bracket 0", "EndPage", "query 1"}, -1, 1},
      {"document end, watermark and header/footer share one extra page, watermark first",
       true,
       {{1, State(1, 0, 1)}},
       1,
       1,
       1,
       {"query 0", "EndPage", "query 1", "StartPage", "extra 1", "bracket 1", "RunJobTimeWatermark", "bracket 0",
        "RunHeaderFooter 1", "query 0", "EndPage", "extra 0"},
       1,
       1},
      {"document end, header/footer alone", true, {{1, State(0, 0, 1)}}, 1, 1, 1,
       {"query 0", "EndPage", "query 1", "StartPage", "extra 1", "RunHeaderFooter 1", "query 0", "EndPage", "extra 0"},
       1, 1},
      {"the extra page refused: closed again, nothing drawn", true, {{1, State(1, 0, 1)}}, 1, 1, 0,
       {"query 0", "EndPage", "query 1", "StartPage", "extra 1", "query 0", "EndPage", "extra 0"}, 1, 1},
      {"header/footer at page end", true, {{0, State(0, 0, 1)}}, 1, 1, 1,
       {"query 0", "RunHeaderFooter 0", "EndPage", "query 1"}, 1, 1},
  };
  // Prepared once for all cases; what differs between them is set at the top of each pass.
  Prepare();
  AnswerPageOutput();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    states_ = c.states;
    queryResult_ = c.queryResult;
    bracketBegin_ = c.bracketBegin;
    extraBegin_ = c.extraBegin;
    if (c.watermark)
      SelectWatermark();
    else
      driver_->beforeEvent = nullptr;
    // Drops the devices recorded by the previous case.
    render_.devices.clear();
    const auto answers = PrintOnePage();
    const std::vector<std::string> trail = trail_;
    EXPECT_EQ(trail, c.trail);
    EXPECT_EQ(answers.first, c.endPage);
    EXPECT_EQ(answers.second, c.endDoc);
  }
}

}  // namespace

namespace {

using sheetui::testing::ReadJobDataBlock;

// A block that cannot be parsed fails the test with the reader's message; the items read so far
// are still returned.
std::vector<JobDataItem> Items(const std::vector<BYTE>& block) {
  std::vector<JobDataItem> items;
  std::string error;
  EXPECT_TRUE(ReadJobDataBlock(block, items, error)) << error;
  return items;
}

// Keeps the order of the items, so a comparison also checks the order in which they were added.
std::vector<int32_t> Ids(const std::vector<JobDataItem>& items) {
  std::vector<int32_t> ids;
  for (const JobDataItem& item : items) ids.push_back(item.id);
  return ids;
}

// The pointer leads into `items` and is valid only as long as that vector. Null means no item has
// the id.
const JobDataItem* Find(const std::vector<JobDataItem>& items, int32_t id) {
  for (const JobDataItem& item : items)
    if (item.id == id) return &item;
  return nullptr;
}

// The render device hands out page marks and the two blocks of the job
// start: the size at WORD 0, the bytes at WORD 1; a test changes them
// between documents.
class UnidrvJobStartTest : public UnidrvDocEventTest {
 protected:
  // Takes the place of any earlier answerOther hook. It follows the two steps of ReadBlock for
  // both blocks and also answers the page marks and the header/footer record.
  void AnswerBlocks() {
    render_.answerOther = [this](ULONG code, ULONG inputSize, const BYTE* input, ULONG outputSize,
                                 void* output) -> std::optional<ULONG> {
      // Null for any other code, which is then left to the fake's own answer.
      const std::vector<BYTE>* block = code == sheetui::kEscQueryStoredBlock    ? &stored_
                                       : code == sheetui::kEscGetAttributeBlock ? &attributes_
                                                                                : nullptr;
      if (code == sheetui::kEscGetPageMarks) {
        if (!output || outputSize < marks_.size()) return 0;
        std::memcpy(output, marks_.data(), marks_.size());
        return 1;
      }
      if (code == sheetui::kEscSetHeaderFooter) {
        // Notes the size of each record sent, so a test can check both how often it was sent and
        // how long it was.
        headerFooterSizes_.push_back(inputSize);
        return headerFooterResult_;
      }
      if (!block) return std::nullopt;
      if (inputSize < 2) return 0;
      WORD phase = 0;
      std::memcpy(&phase, input, 2);
      if (phase == 0) {
        // A claimed size is answered for both blocks, whatever they really hold.
        const int32_t size = claimedSize_ ? *claimedSize_ : static_cast<int32_t>(block->size());
        if (!output || outputSize < 4) return 0;
        std::memcpy(output, &size, 4);
        return 1;
      }
      // Counts the data requests of both blocks together, before the buffer is checked, so a
      // request that is then refused counts too.
      ++dataReads_;
      if (!output || outputSize < block->size()) return 0;
      std::memcpy(output, block->data(), block->size());
      return 1;
    };
  }
  std::vector<BYTE> marks_ = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::vector<BYTE> stored_;
  // 850 bytes is the one length the handler accepts for this block.
  std::vector<BYTE> attributes_ = std::vector<BYTE>(850, 0xA1);
  std::optional<int32_t> claimedSize_;
  int dataReads_ = 0;
  std::vector<ULONG> headerFooterSizes_;
  // 1 accepts the record; 0 makes the handler fail the reset.
  ULONG headerFooterResult_ = 1;
};

TEST_F(UnidrvJobStartTest, TheJobDataCarriesTheItemsInOrderWithThePageMarksAndTheAttributeBlock) {
  Prepare();
  AnswerBlocks();
  PrintDocument();
  ASSERT_EQ(render_.devices[0].jobData.size(), 1u);
  const std::vector<JobDataItem> items = Items(render_.devices[0].jobData[0]);
  // Compared as a whole list, so a missing, additional or misplaced item fails. The stored block
  // is empty in this test.
  EXPECT_EQ(Ids(items), (std::vector<int32_t>{sheetui::kJobDataJobInfo, sheetui::kJobDataFeatureOptions,
                                              sheetui::kJobDataHeaderFooter, sheetui::kJobDataPageMarks,
                                              sheetui::kJobDataAttributes}));
  EXPECT_EQ(Find(items, sheetui::kJobDataHeaderFooter)->data.size(), sheetui::kHeaderFooterRecordSize);
  EXPECT_EQ(Find(items, sheetui::kJobDataPageMarks)->data, marks_);
  EXPECT_EQ(Find(items, sheetui::kJobDataAttributes)->data, attributes_);
  // The header/footer texts must be filled in once for the document, not once for each use of the
  // context.
  EXPECT_EQ(std::count(drawn_.begin(), drawn_.end(), "FillHeaderFooterTexts"), 1);
}

// Each document sends the blocks read at its own start: the second
// document's attribute block is its own 850 bytes, not the first one's
// behind them.
TEST_F(UnidrvJobStartTest, TwoDocumentsOnOneDcSendTheirOwnBlocks) {
  Prepare();
  AnswerBlocks();
  stored_ = {7, 7, 7};
  const HDC dc = Create();
  ASSERT_GT(StartDocument(dc), 0);
  EndDoc(dc);
  attributes_.assign(850, 0xB2);
  // Two bytes after three: had the second read been appended or only written over the first, the
  // length would differ.
  stored_ = {8, 8};
  ASSERT_GT(StartDocument(dc), 0);
  // Prepare() without arguments sets up the Unidrv core, so the handler is of this type.
  auto* handler = static_cast<CDocEventPCLQWL*>(LastHandler());
  EXPECT_EQ(handler->storedBlock(), stored_);
  EndDoc(dc);
  DeleteDC(dc);
  ASSERT_EQ(render_.devices[0].jobData.size(), 2u);
  const std::vector<JobDataItem> second = Items(render_.devices[0].jobData[1]);
  ASSERT_NE(Find(second, sheetui::kJobDataAttributes), nullptr);
  // Filled with 0xB2 against 0xA1 for the first document, so a block left from that one would show
  // in the data.
  EXPECT_EQ(Find(second, sheetui::kJobDataAttributes)->data, attributes_);
}

// A size the blocks cannot have is not read: above 1 MiB for the stored
// block, anything but 850 for the attribute block.
TEST_F(UnidrvJobStartTest, ABlockOfAnImpossibleSizeIsNotRead) {
  // `reads` is the number of data requests for both blocks together. The first three sizes are
  // turned down by both checks. With 849 the stored block is fetched, being above 0 and below 1
  // MiB, while the attribute block is not, which gives 1.
  struct Case {
    const char* what;
    int32_t size;
    int reads;
  } cases[] = {
      {"0x7FFFFFFF", 0x7FFFFFFF, 0},
      {"negative", -5, 0},
      {"zero", 0, 0},
      {"849", 849, 1},  // the stored block takes it, the attribute block does not
  };
  Prepare();
  AnswerBlocks();
  // As long as the size claimed in the last case, so that read gets its bytes.
  stored_.assign(849, 0x33);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    claimedSize_ = c.size;
    // Counted anew for each case.
    dataReads_ = 0;
    render_.devices.clear();
    PrintDocument();
    EXPECT_EQ(dataReads_, c.reads);
    ASSERT_EQ(render_.devices[0].jobData.size(), 1u);
    // In none of the cases may an attribute item be sent, since an unread block stays empty and is
    // left out.
    EXPECT_EQ(Find(Items(render_.devices[0].jobData[0]), sheetui::kJobDataAttributes), nullptr);
  }
}

TEST_F(UnidrvJobStartTest, TheDocumentNameIsKeptToItsFirst260Characters) {
  Prepare();
  AnswerBlocks();
  const HDC dc = Create();
  ASSERT_NE(dc, nullptr);
  // A handler of its own, driven directly, so the test decides exactly which DOCINFO it gets.
  CDocEventPCLQWL handler(printer_, sheetui::kDocEventUnidrv);
  // 40 characters over the limit, so the cut is visible.
  const std::u16string name(300, u'n');
  DOCINFOW info{sizeof(DOCINFOW), reinterpret_cast<LPCWSTR>(name.c_str()), nullptr, nullptr, 0};
  handler.DispatchEvent(DOCUMENTEVENT_STARTDOC, dc, sizeof info, &info, 0, nullptr, nullptr);
  ASSERT_NE(handler.headerFooter(), nullptr);
  EXPECT_EQ(handler.headerFooter()->documentName, name.substr(0, 260));
  // The same event also fetches the page marks, which must arrive unchanged.
  EXPECT_EQ(std::vector<BYTE>(handler.pageMarks(), handler.pageMarks() + 12), marks_);
  // A start without a DOCINFO leaves the name empty.
  handler.DispatchEvent(DOCUMENTEVENT_STARTDOC, dc, 0, nullptr, 0, nullptr, nullptr);
  // The name of the first start must not survive in the same handler.
  EXPECT_TRUE(handler.headerFooter()->documentName.empty());
  DeleteDC(dc);
}

// A ResetDC once the job started sends the header/footer record again; a
// refusal fails the reset. Before the job started nothing is sent.
TEST_F(UnidrvJobStartTest, AResetAfterTheJobStartedSendsTheHeaderFooterRecord) {
  Prepare();
  AnswerBlocks();
  const HDC dc = Create();
  const auto* dm = reinterpret_cast<const DEVMODEW*>(devmode_.data());
  ASSERT_NE(ResetDCW(dc, dm), nullptr);
  // Nothing may be sent yet, because the job has not started.
  EXPECT_TRUE(headerFooterSizes_.empty());
  ASSERT_GT(StartDocument(dc), 0);
  // The first pass accepts the record and the second refuses it, on the same running job.
  for (ULONG result : {1ul, 0ul}) {
    headerFooterResult_ = result;
    headerFooterSizes_.clear();
    // Only the events of this reset are wanted; the answer is searched for below.
    driver_->events.clear();
    ResetDCW(dc, dm);
    EXPECT_EQ(headerFooterSizes_, std::vector<ULONG>{sheetui::kHeaderFooterRecordSize});
    int answer = 0;
    for (const auto& e : driver_->events)
      if (e.event == DOCUMENTEVENT_RESETDCPOST) answer = e.answer;
    // An accepted record leaves the base class's answer of 1; a refused one gives -1.
    EXPECT_EQ(answer, result == 1 ? 1 : -1);
  }
  EndDoc(dc);
  DeleteDC(dc);
}

// In the 32-bit print host, a document the render plug-in did not confirm
// and that carries a watermark is refused with message 111 once its job
// data went out; confirmed, or without anything to draw, it goes.
TEST_F(UnidrvJobStartTest, TheThirtyTwoBitHostRefusesAnUnconfirmedDocumentThatDrawsOnItsPages) {
  // The first case meets all conditions of the refusal; each of the others takes away one: the
  // watermark, the missing confirmation or the host.
  struct Case {
    const char* what;
    bool host32;
    bool confirmed;
    bool watermark;
    bool refused;
  } cases[] = {
      {"32-bit host, unconfirmed, watermark", true, false, true, true},
      {"32-bit host, unconfirmed, nothing drawn", true, false, false, false},
      {"32-bit host, confirmed, watermark", true, true, true, false},
      {"application's process, unconfirmed, watermark", false, false, true, false},
  };
  Prepare();
  AnswerBlocks();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    render_.devices.clear();
    render_.jobDataState.reset();
    // Left unset, the fake confirms the job data; 0 makes it answer without confirming.
    if (!c.confirmed) render_.jobDataState = 0;
    sys_->printerDcs().SetPrintHost32(c.host32);
    // The kind of process is cached once detected, so without this the cases would go on seeing
    // the host of an earlier one.
    Kppf::ResetHostDetectionCaches();
    if (c.watermark)
      SelectWatermark();
    else
      driver_->beforeEvent = nullptr;
    // Starts at a value no run can produce, so a message that was never shown is not taken for one
    // shown after a single block.
    size_t blocksWhenShown = 99;
    // Counts the job data blocks at the moment the box appears, which shows that sending came
    // first.
    sys_->messageBoxes().SetOnShow([&](const compat::MessageBoxRecord&) {
      blocksWhenShown = render_.devices.empty() ? 0 : render_.devices[0].jobData.size();
    });
    // The reply is queued only where a box is expected.
    if (c.refused) sys_->messageBoxes().QueueReply(IDOK);
    const size_t shownBefore = sys_->messageBoxes().Shown().size();
    const HDC dc = Create();
    const int job = StartDocument(dc);
    // A failed STARTDOCPOST makes the document start fail, so no usable job id comes back.
    EXPECT_EQ(job <= 0, c.refused);
    // The list of shown boxes grows over all cases, so only the difference belongs to this one.
    EXPECT_EQ(sys_->messageBoxes().Shown().size() - shownBefore, c.refused ? 1u : 0u);
    if (c.refused) {
      EXPECT_EQ(blocksWhenShown, 1u) << "the block goes out before the message";
      // The bits 0xF0 of a message box type choose the icon, and 0x30 is the warning one.
      EXPECT_EQ(sys_->messageBoxes().Shown().back().type & 0xF0u, 0x30u);
    } else {
      // A refused document was never started for the caller, so only the others are ended.
      EndDoc(dc);
    }
    DeleteDC(dc);
    // The callback refers to a local variable of this pass and must be removed before that goes
    // out of scope.
    sys_->messageBoxes().SetOnShow(nullptr);
  }
  // Puts the host back, so the 32-bit setting does not outlast the test.
  sys_->printerDcs().SetPrintHost32(false);
}

}  // namespace
