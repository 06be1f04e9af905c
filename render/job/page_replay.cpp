#include "render/job/page_replay.h"

#include "render/entry/device_data_query.h"
#include "render/entry/render_pdev.h"
#include "render/job/page_control.h"
#include "render/pclxl/form_overlay.h"
#include "render/pclxl/page_store.h"
#include "render/pclxl/page_start.h"

namespace render {
namespace {

constexpr WORD kTrayItem = 0x8002;

}  // namespace

int ReplayStoredJob(RenderPdev*) { return -1; }
int ReplayStoredPages(RenderPdev*) { return -1; }
int ReplayBookletIfStored(RenderPdev*) { return -1; }
int FinishFormStoreJob(RenderPdev*) { return -1; }
int CommitBookletPage(RenderPdev*) { return -1; }
int ReplayPosterPage(RenderPdev*, WORD) { return -1; }
int DrawPosterMarks(RenderPdev*) { return -1; }

int EmitSeparatorSheet(RenderPdev* pdev, WORD tray) {
  if (!pdev) return -1;
  JobPageFlags& job = pdev->JobPage;
  job.jobState |= kJobPhysicalPageOpen;
  int result = 0;
  if (job.jobState & kJobOutputStarted) {
    job.jobState |= kJobSeparatorSheet;
    job.pageColourChosen = 0;
    BYTE source = 0;
    if (LookupMediaSourceCode(pdev, tray, &source) != 0) source = 0;
    int code = 0;
    float size[2] = {0, 0};
    result |= GetPaperSizeCode(pdev, &pdev->PageLayout.mediaPaper, &code, size);
    job.outputMode |= kOutputSeparatorSheet;
    const BYTE colour = pdev->JobSettings.colorMode != 0 ? 3 : kPageColourMono;
    result |= DownloadFormMacro(pdev, colour, source, code, size);
    job.jobState &= ~kJobSeparatorSheet;
    job.outputMode &= ~kOutputSeparatorSheet;
    result |= EmitEndPage(pdev);
  }
  job.jobState &= ~kJobPhysicalPageOpen;
  return result;
}

int LookupMediaSourceCode(RenderPdev* pdev, WORD tray, BYTE* source) {
  if (!pdev || !source) return -1;
  pdev->JobPage.mediaSourceOverride = static_cast<int16_t>(tray);
  if (!pdev->DddFile) return -1;
  WORD kind = 0;
  void* found = nullptr;
  const WORD key = tray;
  if (QueryDeviceData(0, pdev->DddFile, pdev->CddFile, kTrayItem, &key, &kind, &found) != 0 || !found) return -1;
  DeviceDataRecordPtr<> record(static_cast<DeviceDataRecord*>(found));
  if (record->kind != 5) return -1;
  *source = static_cast<BYTE>(static_cast<DeviceDataTrayRecord*>(record.get())->code);
  return 0;
}

int GetPaperSizeCode(RenderPdev* pdev, const PaperLayout* paper, int* code, float size[2]) {
  if (!pdev || !paper || !code || !size) return -1;
  int16_t width = 0, height = 0;
  if (GetPaperSizeValues(paper, pdev->MediaPaper.paperRecord, code, &width, &height) != 0) return -1;
  size[0] = width / 10.0f;
  size[1] = height / 10.0f;
  return 0;
}

}  // namespace render
