// The job-time drawing steps that the Unidrv job object runs on the
// application's printer DC: the watermark, the header and footer texts of
// the job data's record, and the header and footer themselves
// (ui/docevents/job_time_watermark.h, ui/docevents/header_footer_drawing.h).
// A test may set a recorder to see the calls in order (there is none by
// default); the drawing runs either way.
#pragma once

#include <functional>
#include <string>

#include "ui/docevents/unidrv_page_output.h"

namespace sheetui {

// Draws the job-time watermark; true when it was drawn.
bool RunJobTimeWatermark(const WatermarkDrawContext& context, HDC dc, const PageOutputState& state);
// Fills the texts of the context's record for the job data.
void FillHeaderFooterTexts(HeaderFooterContext& context);
// Draws the due header and footer items (`argument`: 0 page end, 1
// document end): 1, 0 when a booklet's page output could not be asked
// again, -1 when drawing failed.
int RunHeaderFooter(HeaderFooterContext& context, HDC dc, const PageOutputState& state, int32_t argument);

// Each call as one line ("RunJobTimeWatermark", "FillHeaderFooterTexts",
// "RunHeaderFooter 1").
using JobTimeDrawingRecorder = std::function<void(const std::string& call)>;
void SetJobTimeDrawingRecorder(JobTimeDrawingRecorder recorder);
// Tells the recorder of one call.
void RecordJobTimeDrawing(const std::string& call);

}  // namespace sheetui
