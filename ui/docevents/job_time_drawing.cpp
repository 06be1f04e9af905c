#include "ui/docevents/job_time_drawing.h"

#include <utility>

namespace sheetui {

namespace {

JobTimeDrawingRecorder& Recorder() {
  static JobTimeDrawingRecorder recorder;
  return recorder;
}

void Record(const std::string& call) {
  if (Recorder()) Recorder()(call);
}

}  // namespace

bool RunJobTimeWatermark(const WatermarkDrawContext&) {
  Record("RunJobTimeWatermark");
  return true;
}

void FillHeaderFooterTexts(HeaderFooterContext&) { Record("FillHeaderFooterTexts"); }

int RunHeaderFooter(HeaderFooterContext&, HDC, const PageOutputState&, int32_t argument) {
  Record("RunHeaderFooter " + std::to_string(argument));
  return 1;
}

void SetJobTimeDrawingRecorder(JobTimeDrawingRecorder recorder) { Recorder() = std::move(recorder); }

}  // namespace sheetui
