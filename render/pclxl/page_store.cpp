/*
 * Spools whole pages to a temporary file and later copies them back into the output stream.
 * AppendPageStoreEntry opens a page, WriteSpoolMarker and RecordFormPageState insert records among
 * its bytes, and FlushPageStore closes its extent. ReplayStoredPage then alternates between
 * copying plain bytes up to the next record and acting on that record, through BeginPageReplay,
 * ReadSpoolRecordHeader and ReadSpoolPayload. Both directions share the channel's one recorder and
 * the one spool file position, so a replay can begin only while the recorder is idle, and the code
 * seeks before it reads or writes the spool.
 */
#include "render/pclxl/page_store.h"

#include <cstring>

#include "render/entry/ddm_settings.h"
#include "render/entry/render_pdev.h"
#include "render/job/stored_pages.h"
#include "render/pclxl/form_overlay.h"
#include "render/pclxl/graphics_state.h"
#include "render/pclxl/output_channel.h"
#include "render/pclxl/page_placement.h"
#include "render/pclxl/stream_encoder.h"

namespace render {
namespace {

// Offsets into the spool file, with `end` exclusive. While a page is still being stored its slot
// holds start = end and no first record; FlushPageStore fills in the real values.
struct PageExtent {
  int32_t start;
  int32_t end;
  int32_t firstMarker;  // -1: the page has no record
};
static_assert(sizeof(PageExtent) == kPageExtentBytes);

// Recording and replaying exclude each other: AppendSpoolRecord works only in the recording state,
// ReadSpoolRecordHeader only in the replaying state, and BeginPageReplay only from idle.
constexpr int16_t kRecorderIdle = 0;
constexpr int16_t kRecorderReplaying = 1;
constexpr int16_t kRecorderRecording = 2;
constexpr DWORD kReplayPiece = 1024;
constexpr DWORD kRecordHeaderBytes = 8;
constexpr DWORD kRecordsLayout = kOutputStoredPages | kOutputPageStored | 0x0020;
constexpr WORD kDdmResolution = 20;

// The layout record of a recorded page.
struct LayoutRecord {
  float matrix[6];
  int32_t flag40;
  int32_t flag80;
  int32_t flag100;
  int32_t slotValue;
  PaperLayout layoutHead;
  int32_t landscape;
};
// The struct goes to the spool as raw memory and its length is the only layout check on the way
// back, so a changed field changes the spool format. The sum is 24 for the matrix, 12 for the
// flags, 4 for the slot, 32 for the paper and 4 for landscape: 76.
static_assert(sizeof(LayoutRecord) == kLayoutRecordBytes);

// Does no range check: the caller must have an index below the table's capacity.
BYTE* Record(ByteBuffer& table, WORD index) {
  return table.records + static_cast<size_t>(index) * table.recordSize;
}

// The index of `page` in the tables, or -1 outside their capacity.
int IndexOf(const PclXlOutputChannel* channel, WORD page) {
  // The limit is the capacity, not the page count, so the entry of the page now being stored
  // (index = page count) can already be read and written. ReadExtent is stricter.
  if (!channel || !channel->pageRecords.records || page < channel->pageBase) return -1;
  const int index = page - channel->pageBase;
  return index < channel->pageRecords.capacity ? index : -1;
}

bool SpoolOpen(const TempFileState& spool) { return spool.file != INVALID_HANDLE_VALUE && spool.enabled == 1; }

// A record at the spool's end, after the page's bytes written so far.
int AppendSpoolRecord(PclXlOutputChannel* channel, WORD type, WORD length, const void* payload) {
  PageRecorderState& recorder = channel->recorder;
  if (recorder.state != kRecorderRecording) return -1;
  TempFileState& spool = channel->spool;
  // The record starts at the current file size, so callers must have flushed the stream buffer
  // first; otherwise page bytes written before the record would land after it.
  const int32_t position = static_cast<int32_t>(GetTempFileSize(&spool));
  // Links the previous record to this one by filling the distance at byte 4 of its header. With
  // the previous header at 100 and this one at 180, the value 80 is written at offset 104.
  if (recorder.previousMarker >= 0) {
    const DWORD distance = static_cast<DWORD>(position - recorder.previousMarker);
    if (SeekTempFile(&spool, static_cast<DWORD>(recorder.previousMarker) + 4) < 0 ||
        WriteTempFile(&spool, &distance, sizeof distance) != static_cast<int>(sizeof distance))
      return -1;
  } else {
    // The first record of the page has no predecessor to patch; its position is kept for
    // FlushPageStore to put into the extent.
    recorder.firstMarker = position;
  }
  // Patching the earlier header moved the file position, so it must return to the end before the
  // new header is written.
  if (SeekTempFileEnd(&spool) < 0) return -1;
  // Type and length are stored low byte first. The distance stays 0, which marks the last record,
  // until a later record patches it.
  BYTE header[kRecordHeaderBytes] = {static_cast<BYTE>(type), static_cast<BYTE>(type >> 8), static_cast<BYTE>(length),
                                     static_cast<BYTE>(length >> 8), 0, 0, 0, 0};
  if (WriteTempFile(&spool, header, sizeof header) != static_cast<int>(sizeof header)) return -1;
  if (length && WriteTempFile(&spool, payload, length) != length) return -1;
  recorder.previousMarker = position;
  // Confirms that the file grew by exactly this record: at position 180 with a 76-byte payload the
  // size must now be 180 + 8 + 76 = 264.
  return GetTempFileSize(&spool) == static_cast<DWORD>(position) + sizeof header + length ? 0 : -1;
}

bool ReadExtent(const PclXlOutputChannel* channel, WORD page, PageExtent* extent) {
  if (!channel->pageExtents.records || page < channel->pageBase) return false;
  const int index = page - channel->pageBase;
  // An index equal to the page count is the page still being stored, whose end is not known yet,
  // so it is refused here.
  if (index >= channel->pageCount || index >= channel->pageExtents.capacity) return false;
  std::memcpy(extent, channel->pageExtents.records + static_cast<size_t>(index) * kPageExtentBytes, sizeof *extent);
  return true;
}

bool IsNoPage(WORD page) { return (page & kNoStoredPage) != 0; }

// The colour state and list of a stored page's entry.
bool ReadEntry(RenderPdev* pdev, WORD page, StoredPageEntry* entry) {
  return ReadPageStoreEntry(pdev->Output, page, entry) == 0;
}

// The creep offset of a layout record on a side of a booklet of several
// pages a side (the replay's three transforms): the creep margin, from
// tenths of a millimetre to dots at the device's resolution, along the
// long side of the sheet's paper for a record of flag 0x80, else along its
// short side for one of flag 0x40, backwards on a booklet bound on its
// second edge (the sheet turned half). The sheet's long side lies along x
// of the placed sheet when the paper is upright (the imposition turns it a
// quarter), else along y. None (false) for a record of neither flag,
// without a creep margin, or when the imposition clears the creep (a creep
// size of 0).
bool CreepOffset(RenderPdev* pdev, const LayoutRecord& record, float offset[6]) {
  const PageLayoutState& layout = pdev->PageLayout;
  if (!record.flag80 && !record.flag40) return false;
  if (!layout.creepMarginOn || layout.creepMargin == 0 || layout.creepSize == 0) return false;
  const int16_t resolution = GetDdmShort(pdev, kDdmResolution);
  if (resolution <= 0) return false;
  // An inch is 254 tenths of a millimetre: a margin of 50 at 600 dpi gives 50 x 600 / 254, about
  // 118 dots.
  float distance = static_cast<float>(layout.creepMargin) * static_cast<float>(resolution) / 254.0f;
  if (layout.bookletBinding == 2) distance = -distance;
  const bool upright = layout.mediaPaper.height >= layout.mediaPaper.width;
  // Flag 0x80 wins when both flags are set. Square paper counts as upright, so there 0x80 moves
  // along x and 0x40 along y.
  const bool alongX = record.flag80 ? upright : !upright;
  // The caller passes an uninitialised array and only one translation element is set below, so
  // this call has to fill the rest and must come first.
  ScaleLayoutState(offset);
  offset[alongX ? 4 : 5] = distance;
  return true;
}

// The page transform of a layout record for the replay's transforms: the
// record's own; or the record's followed by the tile's or slot's; or, on a
// booklet side of several pages a side, by the one of the three its flags
// choose (0x100 the third, else 0x80 the second, else the first), and
// then by its creep offset.
void LayoutTransform(RenderPdev* pdev, const LayoutRecord& record, const ReplayTransforms* transforms, float out[6]) {
  if (!transforms || transforms->count <= 0) {
    std::memcpy(out, record.matrix, sizeof record.matrix);
    return;
  }
  if (transforms->count < 3) {
    MultiplyTransforms(out, record.matrix, transforms->matrix[0]);
    return;
  }
  // A record with both 0x100 and 0x80 takes the third transform, yet its creep still follows flag
  // 0x80, because CreepOffset looks at the flags separately.
  const int chosen = record.flag100 ? 2 : record.flag80 ? 1 : 0;
  MultiplyTransforms(out, record.matrix, transforms->matrix[chosen]);
  float offset[6];
  // The result overwrites the first operand, so this relies on MultiplyTransforms accepting the
  // same array for both.
  if (CreepOffset(pdev, record, offset)) MultiplyTransforms(out, out, offset);
}

}  // namespace

int InitPageStore(PclXlOutputChannel* channel, WORD firstPage, WORD growth) {
  if (!channel || growth == 0) return -1;
  FreeByteBuffer(&channel->pageRecords);
  FreeByteBuffer(&channel->pageExtents);
  channel->pageBase = firstPage;
  channel->pageCount = 0;
  channel->recorder = PageRecorderState{kRecorderIdle, -1, -1, 0, 0, 0};
  // The spool is opened last, so a table that cannot be allocated ends the call before a new file
  // is opened.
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
  // Copies the full 116 bytes whatever the caller passed, so `entry` must point to at least that
  // much room.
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
  // Pages are accepted strictly in sequence. The sum is formed in DWORD so that base 0xFFFF plus
  // count 1 gives 0x10000 and does not wrap round to match page 0.
  if (DWORD{page} != DWORD{channel->pageBase} + channel->pageCount) return -1;
  // Bytes still buffered belong to the output before this page and must leave before the mode
  // changes. A failed flush is tolerated only when nothing is left in the buffer.
  if (FlushStreamBuffer(channel) < 0 && channel->fill != 0) return -1;
  const WORD index = channel->pageCount;
  while (index >= channel->pageRecords.capacity)
    if (GrowByteBuffer(&channel->pageRecords) != 0) return -1;
  while (index >= channel->pageExtents.capacity)
    if (GrowByteBuffer(&channel->pageExtents) != 0) return -1;
  std::memset(Record(channel->pageRecords, index), 0, kStoredPageEntryBytes);
  const int32_t size = static_cast<int32_t>(GetTempFileSize(&channel->spool));
  // An empty extent at the spool's present end; the start set here is the one FlushPageStore
  // keeps.
  const PageExtent extent{size, size, -1};
  std::memcpy(Record(channel->pageExtents, index), &extent, sizeof extent);
  PageRecorderState& recorder = channel->recorder;
  if (recorder.state == kRecorderIdle) {
    recorder.state = kRecorderRecording;
    // Both markers are reset so that the page's first record starts a new chain instead of
    // patching the last record of the page before.
    recorder.firstMarker = -1;
    recorder.previousMarker = -1;
    recorder.endPosition = static_cast<DWORD>(size);
  }
  return SetOutputMode(channel, kOutputPageRecording);
}

int FlushPageStore(PclXlOutputChannel* channel) {
  if (!channel) return -1;
  // Flushed before the file size is taken below, so that the page's last buffered bytes count as
  // part of its extent.
  const int flushed = FlushStreamBuffer(channel);
  if (channel->mode != kOutputPageRecording) return -1;
  PageRecorderState& recorder = channel->recorder;
  if (recorder.state == kRecorderRecording && channel->pageCount < channel->pageExtents.capacity) {
    recorder.state = kRecorderIdle;
    PageExtent extent{};
    BYTE* at = Record(channel->pageExtents, channel->pageCount);
    // Read, changed and written back, because the start set by AppendPageStoreEntry must survive.
    std::memcpy(&extent, at, sizeof extent);
    extent.end = static_cast<int32_t>(GetTempFileSize(&channel->spool));
    extent.firstMarker = recorder.firstMarker;
    std::memcpy(at, &extent, sizeof extent);
  }
  const int mode = SetOutputMode(channel, kOutputPrinter);
  // Counted only after the extent is closed, since the old count is the page's index. It also goes
  // up when the flush or the mode change failed, so the next page to append is always one number
  // further on.
  ++channel->pageCount;
  return flushed < 0 || mode < 0 ? -1 : 0;
}

int WriteSpoolMarker(PclXlOutputChannel* channel, WORD type, WORD length, const void* payload) {
  if (!channel || !SpoolOpen(channel->spool) || (length && !payload)) return -1;
  // Replays and distance patches move the file position, so it goes to the end before the flush;
  // the buffered page bytes then land behind what is already stored.
  if (SeekTempFileEnd(&channel->spool) < 0) return -1;
  if (FlushStreamBuffer(channel) < 0) return -1;
  return AppendSpoolRecord(channel, type, length, payload);
}

int BeginPageReplay(PclXlOutputChannel* channel, WORD page) {
  if (!channel || channel->recorder.state != kRecorderIdle) return -1;
  PageExtent extent{};
  if (!ReadExtent(channel, page, &extent)) return -1;
  const DWORD size = GetTempFileSize(&channel->spool);
  // The sign and order tests come first so that the cast of `end` cannot turn a negative value
  // into a large position. Nothing in the recorder changes until all the checks have passed.
  if (extent.start < 0 || extent.end < extent.start || static_cast<DWORD>(extent.end) > size) return -1;
  if (extent.firstMarker != -1 && (extent.firstMarker < extent.start || extent.firstMarker > extent.end)) return -1;
  PageRecorderState& recorder = channel->recorder;
  recorder.state = kRecorderReplaying;
  recorder.readPosition = static_cast<DWORD>(extent.start);
  recorder.endPosition = static_cast<DWORD>(extent.end);
  // For a page without records the page's end serves as the next marker, so the whole page is
  // copied as one run and the following header read reports the end.
  recorder.nextMarker = static_cast<DWORD>(extent.firstMarker == -1 ? extent.end : extent.firstMarker);
  return 0;
}

int ReadSpoolRecordHeader(PclXlOutputChannel* channel, SpoolRecordHeader* header) {
  if (!channel || !header) return -1;
  PageRecorderState& recorder = channel->recorder;
  // The caller must have consumed everything before the record: the read position has to stand
  // exactly on it.
  if (recorder.state != kRecorderReplaying || recorder.readPosition != recorder.nextMarker ||
      recorder.nextMarker > recorder.endPosition)
    return -1;
  if (recorder.nextMarker == recorder.endPosition) {
    recorder.state = kRecorderIdle;
    return kSpoolPageEnd;
  }
  const DWORD at = recorder.nextMarker;
  // Compared by subtraction, which cannot wrap because the marker is already known to lie before
  // the end.
  if (recorder.endPosition - at < kRecordHeaderBytes) return -1;
  BYTE bytes[kRecordHeaderBytes];
  if (SeekTempFile(&channel->spool, at) < 0 ||
      ReadTempFile(&channel->spool, bytes, sizeof bytes) != static_cast<int>(sizeof bytes))
    return kSpoolReadFailed;
  header->type = static_cast<WORD>(bytes[0] | bytes[1] << 8);
  header->length = static_cast<WORD>(bytes[2] | bytes[3] << 8);
  header->distance = DWORD{bytes[4]} | DWORD{bytes[5]} << 8 | DWORD{bytes[6]} << 16 | DWORD{bytes[7]} << 24;
  const DWORD payloadEnd = kRecordHeaderBytes + header->length;
  if (recorder.endPosition - at < payloadEnd) return -1;
  // A distance must at least clear this record: with a 52-byte payload, anything below 60 is
  // refused. Every step therefore moves forward, and the walk must end. A distance reaching
  // exactly to the page's end is allowed and ends the page at the next call.
  if (header->distance != 0 && (header->distance < payloadEnd || header->distance > recorder.endPosition - at))
    return -1;
  recorder.readPosition = at + kRecordHeaderBytes;
  recorder.nextMarker = header->distance == 0 ? recorder.endPosition : at + header->distance;
  return 0;
}

int ReadSpoolPayload(PclXlOutputChannel* channel, WORD length, void* buffer) {
  if (!channel) return -1;
  if (length == 0) return 0;
  PageRecorderState& recorder = channel->recorder;
  // The order matters: only once the read position is known not to be past the marker can the
  // unsigned subtraction be trusted not to wrap.
  if (!buffer || recorder.readPosition > recorder.nextMarker || recorder.nextMarker - recorder.readPosition < length)
    return -1;
  if (SeekTempFile(&channel->spool, recorder.readPosition) < 0 ||
      ReadTempFile(&channel->spool, buffer, length) != length)
    return -1;
  // Moving past the payload keeps it out of the stream, since ReplayStoredPage copies everything
  // between the read position and the next marker as page bytes.
  recorder.readPosition += length;
  return 0;
}

int ResolveSheetColour(RenderPdev* pdev, WORD pageA, WORD pageB, int forced, BYTE* code) {
  if (!pdev || !code) return -1;
  JobPageFlags& job = pdev->JobPage;
  StoredPageEntry a{}, b{};
  const bool hasA = !IsNoPage(pageA) && ReadEntry(pdev, pageA, &a);
  const bool hasB = !IsNoPage(pageB) && ReadEntry(pdev, pageB, &b);
  // A page that was asked for but cannot be read makes the result -1, yet the code and job fields
  // are still set from whatever was found.
  int result = (!IsNoPage(pageA) && !hasA) || (!IsNoPage(pageB) && !hasB) ? -1 : 0;
  int32_t state = 1;
  StoredColourList list{};
  if (hasA && hasB) {
    list = a.colourList;
    if (list.on) {
      // Adds page B's colours that are not in the list yet. Two lists of two colours with one in
      // common give 3, hence code 2 + 16 x 3 = 50.
      for (WORD i = 0; i < b.colourList.count && i < 16; ++i) {
        const DWORD colour = b.colourList.colours[i];
        bool known = false;
        for (WORD k = 0; k < list.count && k < 16; ++k) known = known || list.colours[k] == colour;
        // Fifteen is the most the code can carry: 2 + 16 x 15 = 242 fits a BYTE, while 16 colours
        // would give 258.
        if (!known && list.count < 15) list.colours[list.count++] = colour;
      }
    }
    state = a.pageValue == 2 || b.pageValue == 2 ? 2 : 1;
  } else if (hasA || hasB) {
    const StoredPageEntry& one = hasA ? a : b;
    list = one.colourList;
    state = one.pageValue;
  }
  const WORD colours = list.on ? (list.count < 15 ? list.count : 15) : 0;
  if (forced) {
    *code = 3;
  } else {
    *code = state == 2 ? 2 : 1;
    // A colour list that is on overrides the state: a page of state 1 with two listed colours gets
    // code 34, while the job's page value stays 1.
    if (list.on) *code = static_cast<BYTE>(2 + 16 * colours);
  }
  job.pageValue = state;
  job.sheetColourCount = colours;
  return result;
}

int ReplayLayoutRecord(RenderPdev* pdev, PclXlOutputChannel* channel, const SpoolRecordHeader* header, bool apply,
                       const ReplayTransforms* transforms) {
  if (!pdev || !channel || !header || header->length != kLayoutRecordBytes) return -1;
  LayoutRecord record{};
  if (ReadSpoolPayload(channel, kLayoutRecordBytes, &record) != 0) return -1;
  // Checked only after the payload was read. Returning earlier would leave the 76 bytes to be
  // copied into the stream as page data.
  if (!apply) return 0;
  float transform[6];
  LayoutTransform(pdev, record, transforms, transform);
  // The return value becomes the result of this record, so anything but 0 stops the replay.
  return IsSameLayout(pdev->JobResources.PageTransforms, transform);
}

int ReplayStoredPage(RenderPdev* pdev, WORD page, DWORD options, BYTE colourCode,
                     const ReplayTransforms* transforms, int mediaSource) {
  if (!pdev || !pdev->Output || !SpoolOpen(pdev->Output->spool)) return -1;
  PclXlOutputChannel* channel = pdev->Output;
  if (BeginPageReplay(channel, page) != 0) return -1;
  PageTransformCache* cache = pdev->JobResources.PageTransforms;
  TransformCacheEntry* entry = cache ? cache->entry : nullptr;
  const int32_t valid = entry ? entry->valid : 0;
  // With the mark cleared, the transform in force before the replay cannot cause an equal layout
  // record to be skipped.
  if (entry) entry->valid = 0;
  PageRecorderState& recorder = channel->recorder;
  BYTE piece[kReplayPiece];
  int result = 0;
  for (;;) {
    while (recorder.readPosition < recorder.nextMarker) {
      const DWORD left = recorder.nextMarker - recorder.readPosition;
      // A run of 5000 bytes goes as four pieces of 1024 and one of 904.
      const DWORD want = left < kReplayPiece ? left : kReplayPiece;
      if (SeekTempFile(&channel->spool, recorder.readPosition) < 0 ||
          ReadTempFile(&channel->spool, piece, want) != static_cast<int>(want) ||
          WriteStreamBytes(channel, want, piece) != static_cast<int>(want)) {
        result = -1;
        break;
      }
      recorder.readPosition += want;
    }
    // The break above leaves only the inner loop; this one ends the replay.
    if (result != 0) break;
    SpoolRecordHeader header{};
    const int read = ReadSpoolRecordHeader(channel, &header);
    if (read == kSpoolPageEnd) break;
    if (read != 0) {
      result = -1;
      break;
    }
    switch (header.type) {
      case kSpoolRecordPageStart:
        result = ReplayPageStart(pdev, channel, &header, (options & kReplayPageStart) != 0, colourCode, mediaSource);
        break;
      case kSpoolRecordEndPage:
        // This record type has no payload handler, so a length other than 0 is refused rather than
        // left to run into the page's bytes.
        result = header.length != 0 ? -1 : (options & kReplayEndPage) ? EmitByte(pdev, kOpEndPage) : 0;
        break;
      case kSpoolRecordEndFormStream:
        result = header.length != 0 ? -1 : 0;
        break;
      case kSpoolRecordLayout:
        result = ReplayLayoutRecord(pdev, channel, &header, (options & kReplayLayout) != 0, transforms);
        break;
      case kSpoolRecordClipToPage:
        result = header.length != 0 ? -1 : (options & kReplayClipToPage) ? EmitByte(pdev, kOpSetClipToPage) : 0;
        break;
      default:
        result = -1;
        break;
    }
    if (result != 0) break;
  }
  // Reset on failures too; otherwise the next BeginPageReplay would be refused.
  recorder.state = kRecorderIdle;
  if (entry) entry->valid = valid;
  return result;
}

int ApplyStoredForm(RenderPdev* pdev, WORD pageA, DWORD options, const ReplayTransforms* transforms, WORD pageB,
                    int forced, int mediaSource) {
  if (!pdev || !(pdev->JobPage.jobState & kJobOutputStarted)) return -1;
  if (!(pdev->JobPage.outputMode & kOutputStoredPages)) return 0;
  // Also refuses two equal "no page" numbers.
  if (pageA == pageB) return -1;
  BYTE code = 0;
  // Comes first because the replay needs the code. Page B only contributes its colour here; its
  // bytes are not sent. If the lookup fails, page A is still replayed, but the result stays -1,
  // since -1 | 0 is -1.
  int result = ResolveSheetColour(pdev, pageA, pageB, forced, &code);
  if (IsNoPage(pageA)) return -1;
  result |= ReplayStoredPage(pdev, pageA, options, code, transforms, mediaSource);
  return result;
}

int EmitEndPage(RenderPdev* pdev) {
  if (!pdev || !(pdev->JobPage.jobState & kJobOutputStarted)) return -1;
  constexpr DWORD kRecordsEndPage = kOutputStoredPages | kOutputPageStored | 0x0008;
  if ((pdev->JobPage.outputMode & kRecordsEndPage) == kRecordsEndPage) {
    // PopGS becomes part of the page's bytes, ahead of the record, while EndPage is left to the
    // replay options. A caller can thus replay a page without ending the sheet.
    if (EmitByte(pdev, kOpPopGS) != 0) return -1;
    return WriteSpoolMarker(pdev->Output, kSpoolRecordEndPage, 0, nullptr);
  }
  return EmitByte(pdev, kOpEndPage);
}

int EndFormStreamPage(RenderPdev* pdev) {
  if (!pdev || !(pdev->JobPage.jobState & kJobOutputStarted)) return -1;
  constexpr DWORD kRecordsFormEnd = kOutputStoredPages | kOutputPageStored | 0x0010;
  // All bits of the mask are needed, not just one. On replay this record emits nothing; it is only
  // checked for length 0.
  if ((pdev->JobPage.outputMode & kRecordsFormEnd) == kRecordsFormEnd)
    return WriteSpoolMarker(pdev->Output, kSpoolRecordEndFormStream, 0, nullptr);
  return 0;
}

int FlushFormPage(RenderPdev* pdev) {
  if (!pdev || !pdev->Output) return -1;
  JobPageFlags& job = pdev->JobPage;
  if (pdev->Output->pageCount != 0) return -1;
  const WORD page = job.storedFirstPage;
  int result = CommitStoredPage(pdev, page);
  // Only the page start is asked for: without kReplayEndPage the physical page stays open for the
  // output that follows.
  result |= ApplyStoredForm(pdev, page, kReplayPageStart, nullptr, kNoStoredPage, 0, -1);
  // The three steps run whatever the earlier ones returned, so the store is dropped even after a
  // failed replay.
  result |= DiscardStoredJob(pdev);
  return result;
}

int RecordFormPageState(RenderPdev* pdev, const float transform[6]) {
  if (!pdev || !transform) return -1;
  constexpr DWORD kOpenPage = kJobOpen | kJobOutputStarted | kJobPhysicalPageOpen;
  if ((pdev->JobPage.jobState & kOpenPage) != kOpenPage) return 0;
  PageTransformCache* cache = pdev->JobResources.PageTransforms;
  TransformCacheEntry* entry = cache ? cache->entry : nullptr;
  const JobPageFlags& job = pdev->JobPage;
  if ((job.outputMode & kRecordsLayout) == kRecordsLayout) {
    int result = 0;
    PclXlOutputChannel* channel = pdev->Output;
    if (channel && SpoolOpen(channel->spool)) {
      LayoutRecord record{};
      std::memcpy(record.matrix, transform, sizeof record.matrix);
      // The flags are taken from the output mode as it is now, since LayoutTransform needs them at
      // replay to choose among three transforms and for the creep.
      record.flag40 = job.outputMode & 0x40 ? 1 : 0;
      record.flag80 = job.outputMode & 0x80 ? 1 : 0;
      record.flag100 = job.outputMode & 0x100 ? 1 : 0;
      record.slotValue = job.slotIndex;
      record.layoutHead = pdev->PageLayout.formPaper;
      record.landscape = pdev->PageLayout.landscape;
      if (SeekTempFileEnd(&channel->spool) < 0 || FlushStreamBuffer(channel) < 0) result = -1;
      // When the recorder is not recording, no record is written and the result stays 0.
      if (result == 0 && channel->recorder.state == kRecorderRecording)
        result = AppendSpoolRecord(channel, kSpoolRecordLayout, kLayoutRecordBytes, &record);
    } else {
      result = -1;
    }
    if (entry && !(entry->valid && std::memcmp(entry->matrix, transform, sizeof entry->matrix) == 0))
      std::memcpy(entry->matrix, transform, sizeof entry->matrix);
    return result;
  }
  // The comparison is of bytes, not of values: 0.0 and -0.0 count as different and cause the
  // transform to be written again.
  if (entry && entry->valid && std::memcmp(entry->matrix, transform, sizeof entry->matrix) == 0) return 0;
  if (SetPageTransform(pdev, transform) != 0) return -1;
  // Stored only after the write succeeded; otherwise a later call with the same transform could be
  // taken as already done.
  if (entry) std::memcpy(entry->matrix, transform, sizeof entry->matrix);
  return 0;
}

}  // namespace render
