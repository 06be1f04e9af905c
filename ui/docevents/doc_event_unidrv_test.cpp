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

int32_t Int(const std::vector<BYTE>& bytes) {
  int32_t value = 0;
  if (bytes.size() >= 4) std::memcpy(&value, bytes.data(), 4);
  return value;
}

class UnidrvDocEventTest : public DocEventTest {
 protected:
  void SetUp() override {
    sheetui::SetJobTimeDrawingRecorder([this](const std::string& call) {
      drawn_.push_back(call);
      trail_.push_back(call);
    });
    render_.onPageStep = [this](const char* step) { trail_.push_back(step); };
  }
  void TearDown() override { sheetui::SetJobTimeDrawingRecorder(nullptr); }

  // The render device answers the page-output escapes: 0x5001 by its
  // argument from `states` (a missing argument: refused), the brackets
  // and the extra page with their results; every page-output escape and
  // page step goes into the trail.
  void AnswerPageOutput() {
    render_.answerOther = [this](ULONG code, ULONG inputSize, const BYTE* input, ULONG outputSize,
                                 void* output) -> std::optional<ULONG> {
      const int32_t argument = inputSize >= 4 ? Int(std::vector<BYTE>(input, input + 4)) : -1;
      switch (code) {
        case sheetui::kEscQueryPageOutput: {
          trail_.push_back("query " + std::to_string(argument));
          const auto state = states_.find(argument);
          if (state == states_.end() || !output || outputSize < sizeof(PageOutputState)) return 0;
          std::memcpy(output, &state->second, sizeof(PageOutputState));
          return queryResult_;
        }
        case sheetui::kEscWatermarkBracket:
          trail_.push_back("bracket " + std::to_string(argument));
          return argument == 1 ? bracketBegin_ : 1;
        case sheetui::kEscExtraPage:
          trail_.push_back("extra " + std::to_string(argument));
          return argument == 1 ? extraBegin_ : 1;
        default:
          return std::nullopt;
      }
    };
  }
  // A watermark is selected from the job's start on.
  void SelectWatermark() {
    driver_->beforeEvent = [](HANDLE printer, int event) {
      if (event != DOCUMENTEVENT_STARTDOCPOST && event != DOCUMENTEVENT_ENDPAGE && event != DOCUMENTEVENT_ENDDOC)
        return;
      if (sheetui::CDocEvent* handler = sheetui::FindDocEventHandler(printer))
        handler->model().SetCurrentOptionW("wmName", u"Draft");
    };
  }
  // One document of one page; the answers of its ENDPAGE and ENDDOC
  // events.
  std::pair<int, int> PrintOnePage() {
    const HDC dc = Create();
    EXPECT_NE(dc, nullptr);
    EXPECT_GT(StartDocument(dc), 0);
    StartPage(dc);
    trail_.clear();
    const size_t before = driver_->events.size();
    EndPage(dc);
    EndDoc(dc);
    int endPage = 0, endDoc = 0;
    for (size_t i = before; i < driver_->events.size(); ++i) {
      if (driver_->events[i].event == DOCUMENTEVENT_ENDPAGE && endPage == 0) endPage = driver_->events[i].answer;
      if (driver_->events[i].event == DOCUMENTEVENT_ENDDOC) endDoc = driver_->events[i].answer;
    }
    DeleteDC(dc);
    return {endPage, endDoc};
  }
  std::vector<std::string> Trail() const { return trail_; }

  std::map<int32_t, PageOutputState> states_;
  ULONG queryResult_ = 1;
  ULONG bracketBegin_ = 1;
  ULONG extraBegin_ = 1;
  std::vector<std::string> drawn_;
  std::vector<std::string> trail_;
};

PageOutputState State(int32_t due, int32_t dueOnPage, int32_t headerFooter) {
  PageOutputState state;
  state.watermarkDue = due;
  state.watermarkDueOnPage = dueOnPage;
  state.headerFooterDue = headerFooter;
  return state;
}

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
    render_.devices.clear();
    const auto answers = PrintOnePage();
    const std::vector<std::string> trail = trail_;
    EXPECT_EQ(trail, c.trail);
    EXPECT_EQ(answers.first, c.endPage);
    EXPECT_EQ(answers.second, c.endDoc);
  }
}

}  // namespace
