#include "render/pclxl/page_store.h"

#include <cstring>

#include "render/entry/render_pdev.h"
#include "render/pclxl/graphics_state.h"
#include "render/pclxl/output_channel.h"
#include "render/pclxl/stream_encoder.h"

namespace render {
namespace {

struct PageExtent {
  int32_t start;
  int32_t end;
  int32_t firstMarker;  // -1: the page has no record
};
static_assert(sizeof(PageExtent) == kPageExtentBytes);

constexpr int16_t kRecorderIdle = 0;
constexpr int16_t kRecorderRecording = 2;

BYTE* Record(ByteBuffer& table, WORD index) {
  return table.records + static_cast<size_t>(index) * table.recordSize;
}

// The index of `page` in the tables, or -1 outside their capacity.
int IndexOf(const PclXlOutputChannel* channel, WORD page) {
  if (!channel || !channel->pageRecords.records || page < channel->pageBase) return -1;
  const int index = page - channel->pageBase;
  return index < channel->pageRecords.capacity ? index : -1;
}

bool SpoolOpen(const TempFileState& spool) { return spool.file != INVALID_HANDLE_VALUE && spool.enabled == 1; }

}  // namespace

int InitPageStore(PclXlOutputChannel* channel, WORD firstPage, WORD growth) {
  if (!channel || growth == 0) return -1;
  FreeByteBuffer(&channel->pageRecords);
  FreeByteBuffer(&channel->pageExtents);
  channel->pageBase = firstPage;
  channel->pageCount = 0;
  channel->recorder = PageRecorderState{kRecorderIdle, -1, -1, 0, 0, 0};
  if (InitByteBuffer(&channel->pageRecords, kStoredPageEntryBytes, growth) != 0 ||
      InitByteBuffer(&channel->pageExtents, kPageExtentBytes, growth) != 0 || OpenTempFile(&channel->spool) != 0) {
    FreeByteBuffer(&channel->pageRecords);
    FreeByteBuffer(&channel->pageExtents);
    return -1;
  }
  return 0;
}

int ReadPageStoreEntry(PclXlOutputChannel* channel, WORD page, void* entry) {
  const int index = IndexOf(channel, page);
  if (index < 0 || !entry) return -1;
  std::memcpy(entry, Record(channel->pageRecords, static_cast<WORD>(index)), kStoredPageEntryBytes);
  return 0;
}

int WritePageStoreEntry(PclXlOutputChannel* channel, WORD page, const void* entry) {
  const int index = IndexOf(channel, page);
  if (index < 0 || !entry) return -1;
  std::memcpy(Record(channel->pageRecords, static_cast<WORD>(index)), entry, kStoredPageEntryBytes);
  return 0;
}

int AppendPageStoreEntry(PclXlOutputChannel* channel, WORD page) {
  if (!channel || !channel->pageRecords.records || !channel->pageExtents.records) return -1;
  if (DWORD{page} != DWORD{channel->pageBase} + channel->pageCount) return -1;
  if (FlushStreamBuffer(channel) < 0 && channel->fill != 0) return -1;
  const WORD index = channel->pageCount;
  while (index >= channel->pageRecords.capacity)
    if (GrowByteBuffer(&channel->pageRecords) != 0) return -1;
  while (index >= channel->pageExtents.capacity)
    if (GrowByteBuffer(&channel->pageExtents) != 0) return -1;
  std::memset(Record(channel->pageRecords, index), 0, kStoredPageEntryBytes);
  const int32_t size = static_cast<int32_t>(GetTempFileSize(&channel->spool));
  const PageExtent extent{size, size, -1};
  std::memcpy(Record(channel->pageExtents, index), &extent, sizeof extent);
  PageRecorderState& recorder = channel->recorder;
  if (recorder.state == kRecorderIdle) {
    recorder.state = kRecorderRecording;
    recorder.firstMarker = -1;
    recorder.previousMarker = -1;
    recorder.endPosition = static_cast<DWORD>(size);
  }
  return SetOutputMode(channel, kOutputPageRecording);
}

int FlushPageStore(PclXlOutputChannel* channel) {
  if (!channel) return -1;
  const int flushed = FlushStreamBuffer(channel);
  if (channel->mode != kOutputPageRecording) return -1;
  PageRecorderState& recorder = channel->recorder;
  if (recorder.state == kRecorderRecording && channel->pageCount < channel->pageExtents.capacity) {
    recorder.state = kRecorderIdle;
    PageExtent extent{};
    BYTE* at = Record(channel->pageExtents, channel->pageCount);
    std::memcpy(&extent, at, sizeof extent);
    extent.end = static_cast<int32_t>(GetTempFileSize(&channel->spool));
    extent.firstMarker = recorder.firstMarker;
    std::memcpy(at, &extent, sizeof extent);
  }
  const int mode = SetOutputMode(channel, kOutputPrinter);
  ++channel->pageCount;
  return flushed < 0 || mode < 0 ? -1 : 0;
}

int WriteSpoolMarker(PclXlOutputChannel* channel, WORD type, WORD length, const void* payload) {
  if (!channel || !SpoolOpen(channel->spool) || (length && !payload)) return -1;
  if (SeekTempFileEnd(&channel->spool) < 0) return -1;
  if (FlushStreamBuffer(channel) < 0) return -1;
  PageRecorderState& recorder = channel->recorder;
  if (recorder.state != kRecorderRecording) return -1;
  TempFileState& spool = channel->spool;
  const int32_t position = static_cast<int32_t>(GetTempFileSize(&spool));
  if (recorder.previousMarker >= 0) {
    const DWORD distance = static_cast<DWORD>(position - recorder.previousMarker);
    if (SeekTempFile(&spool, static_cast<DWORD>(recorder.previousMarker) + 4) < 0 ||
        WriteTempFile(&spool, &distance, sizeof distance) != static_cast<int>(sizeof distance))
      return -1;
  } else {
    recorder.firstMarker = position;
  }
  if (SeekTempFileEnd(&spool) < 0) return -1;
  BYTE header[8] = {static_cast<BYTE>(type), static_cast<BYTE>(type >> 8), static_cast<BYTE>(length),
                    static_cast<BYTE>(length >> 8), 0, 0, 0, 0};
  if (WriteTempFile(&spool, header, sizeof header) != static_cast<int>(sizeof header)) return -1;
  if (length && WriteTempFile(&spool, payload, length) != length) return -1;
  recorder.previousMarker = position;
  return GetTempFileSize(&spool) == static_cast<DWORD>(position) + sizeof header + length ? 0 : -1;
}

int EmitEndPage(RenderPdev* pdev) {
  if (!pdev || !(pdev->JobPage.jobState & kJobOutputStarted)) return -1;
  constexpr DWORD kRecordsEndPage = kOutputStoredPages | kOutputPageStored | 0x0008;
  if ((pdev->JobPage.outputMode & kRecordsEndPage) == kRecordsEndPage) {
    if (EmitByte(pdev, kOpPopGS) != 0) return -1;
    return WriteSpoolMarker(pdev->Output, kSpoolRecordEndPage, 0, nullptr);
  }
  return EmitByte(pdev, kOpEndPage);
}

int EndFormStreamPage(RenderPdev* pdev) {
  if (!pdev || !(pdev->JobPage.jobState & kJobOutputStarted)) return -1;
  constexpr DWORD kRecordsFormEnd = kOutputStoredPages | kOutputPageStored | 0x0010;
  if ((pdev->JobPage.outputMode & kRecordsFormEnd) == kRecordsFormEnd)
    return WriteSpoolMarker(pdev->Output, kSpoolRecordEndFormStream, 0, nullptr);
  return 0;
}

int FlushFormPage(RenderPdev*) {
  // The replay of a stored page comes with the page store's replay.
  return -1;
}

int RecordFormPageState(RenderPdev* pdev, const float transform[6]) {
  if (!pdev || !transform) return -1;
  constexpr DWORD kOpenPage = kJobOpen | kJobOutputStarted | kJobPhysicalPageOpen;
  if ((pdev->JobPage.jobState & kOpenPage) != kOpenPage) return 0;
  PageTransformCache* cache = pdev->JobResources.PageTransforms;
  TransformCacheEntry* entry = cache ? cache->entry : nullptr;
  if (entry && entry->valid && std::memcmp(entry->matrix, transform, sizeof entry->matrix) == 0) return 0;
  if (SetPageTransform(pdev, transform) != 0) return -1;
  if (entry) std::memcpy(entry->matrix, transform, sizeof entry->matrix);
  return 0;
}

}  // namespace render
