/*
 * Keeps one shared recorder, empty until set, and passes it each reported call; without a
 * recorder, reporting does nothing.
 */
#include "ui/docevents/job_time_drawing.h"

#include <utility>

namespace sheetui {

namespace {

JobTimeDrawingRecorder& Recorder() {
  static JobTimeDrawingRecorder recorder;
  return recorder;
}

}  // namespace

void RecordJobTimeDrawing(const std::string& call) {
  if (Recorder()) Recorder()(call);
}

void SetJobTimeDrawingRecorder(JobTimeDrawingRecorder recorder) { Recorder() = std::move(recorder); }

}  // namespace sheetui
