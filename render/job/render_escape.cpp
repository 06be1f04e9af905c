/*
 * Answers driver escapes for a render PDEV: a few standard GDI ones, the application range, and
 * the UI plug-in's private codes that store settings in the PDEV or read them back.
 * HandleRenderEscape checks the PDEV, makes the buffer sizes agree with missing pointers, and
 * passes the call to one handler by code. Stored blocks live in the PDEV, where a bit of
 * escapeLock can stop many of the storing codes from replacing them. Handlers answer with signed
 * results, which leave as ULONG.
 */
#include "render/job/render_escape.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "compat/memory.h"
#include "compat/windows.h"
#include "render/entry/ddm_settings.h"
#include "render/entry/model_queries.h"
#include "render/entry/render_pdev.h"
#include "render/job/fax_job.h"
#include "render/job/job_controller.h"
#include "render/pclxl/stream_encoder.h"

namespace render {

namespace {

constexpr ULONG kQuerySupport = 8;
constexpr ULONG kSetCopyCount = 17;
constexpr ULONG kPassThrough = 19;
constexpr ULONG kGetTechnology = 20;

// Setting ids, not escape codes: a non-zero kDdmNoCopyCount refuses copy counts, and a zero
// kDdmPassThrough turns pass-through off.
constexpr WORD kDdmCopies = 12;
constexpr WORD kDdmNoCopyCount = 1333;
constexpr WORD kDdmPassThrough = 1358;

// Leaves HandleRenderEscape as 0xFFFFFFFF, so a caller has to read the answer as signed to tell it
// from success.
constexpr LONG kFailed = -1;

// The UI plug-in's codes the handler answers.
constexpr ULONG kPrivateCodes[] = {0x5001, 0x5002, 0x5003, 0x5004, 0x5005, 0x5006, 0x5007, 0x5008, 0x5009,
                                   0x500A, 0x500B, 0x500C, 0x500D, 0x5010, 0x5020, 0x5021, 0x5023, 0x5024,
                                   0x5025, 0x5028, 0x5029, 0x502A, 0x502B, 0x502C, 0x502D, 0x502E, 0x502F,
                                   0x5030, 0x5031, 0x5032, 0x5033, 0x5034, 0x5040, 0x5041, 0x5042, 0x5043,
                                   0x5044, 0x5100};

// The sizes of the job-names record's texts, in bytes, in the record's
// order: host, host address, document, user, printer.
constexpr size_t kJobNamesRecordSize = 2112;

// Built byte by byte, so p needs no alignment: bytes 34 12 give 0x1234.
WORD Le16(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }
// The memcpy lets p sit at any address, but takes the bytes in the machine's own order, which is
// little-endian on Windows.
DWORD Le32(const BYTE* p) {
  DWORD v = 0;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void Put32(BYTE* p, DWORD v) { std::memcpy(p, &v, sizeof v); }

// Takes the pointer by reference and nulls it, so freeing the same field twice does nothing the
// second time.
void FreeBlock(BYTE*& block) {
  if (block) GlobalFree(block);
  block = nullptr;
}

// Tests the block bit alone; kEscapeLockExplicitUnlock has no effect here. Callers differ in what
// they answer when this is true: some report 1 and store nothing, others report -1.
bool Locked(const RenderPdev* pdev) { return (pdev->JobSettings.escapeLock & kEscapeLockBlocks) != 0; }

// The blob replaced by a copy of `size` bytes at `input`: the old one
// freed first, so a failed allocation leaves no blob.
LONG ReplaceBlob(EscapeBlob& blob, ULONG size, const BYTE* input) {
  FreeBlock(blob.data);
  blob.size = 0;
  // Size 0 is how a blob is cleared, and it counts as success. A null input ends here too, because
  // HandleRenderEscape has already set its size to 0.
  if (size == 0) return 1;
  if (!input) return kFailed;
  auto* copy = static_cast<BYTE*>(GlobalAlloc(GPTR, size));
  if (!copy) return kFailed;
  std::memcpy(copy, input, size);
  // Data and size are set only once the copy exists, so a blob never has a size without data.
  blob.data = copy;
  blob.size = size;
  return 1;
}

// Sub-command 0 gives the size into a 4-byte output, 1 the bytes into an
// output of exactly that size.
LONG ReadBlob(const BYTE* data, DWORD size, ULONG inputSize, const BYTE* input, ULONG outputSize, BYTE* output) {
  // A reader makes two calls: command 0 to learn the size, then command 1 with a buffer of exactly
  // that size. A larger buffer is refused as well, and an empty blob fails command 1 because it
  // has no data.
  if (!input || inputSize < 2 || !output) return kFailed;
  const WORD command = Le16(input);
  if (command == 0 && outputSize == 4) {
    Put32(output, size);
    return 1;
  }
  if (command == 1 && outputSize == size && data) {
    std::memcpy(output, data, size);
    return 1;
  }
  return kFailed;
}

// The NUL-terminated UTF-16 text of at most `chars` units at `from` into
// `to` (room for chars + 1 units), read within `bytes`.
void CopyWideText(WCHAR* to, size_t chars, const BYTE* from, size_t bytes) {
  size_t n = 0;
  // Both limits apply: room in the target and whole units in the source. With 5 source bytes,
  // units at offsets 0 and 2 are read and the odd last byte is ignored. Text without a NUL simply
  // ends at the nearer limit.
  while (n < chars && (n + 1) * 2 <= bytes) {
    const WCHAR c = static_cast<WCHAR>(Le16(from + 2 * n));
    if (c == 0) break;
    to[n++] = c;
  }
  to[n] = 0;
}

// Limits the requested count to the model's maximum and stores the result both in the PDEV and in
// the settings. Without a usable maximum the request is not taken and the present count stands.
LONG SetCopyCount(RenderPdev* pdev, ULONG inputSize, const BYTE* input, ULONG outputSize, BYTE* output) {
  if (!input || inputSize < 4) return kFailed;
  if (GetDdmInt(pdev, kDdmNoCopyCount) != 0) return kFailed;
  char text[32] = {};
  if (GetFeatureKeyword(pdev->Owner, "Copies", "*MaxValue:", sizeof text, text)) {
    char* end = nullptr;
    const long maximum = std::strtol(text, &end, 10);
    // The end test tells a text without digits from a number; only a positive maximum is used.
    if (end != text && maximum > 0) {
      const DWORD asked = Le32(input);
      // The comparison is unsigned, so with a maximum of 999 a request of 1500 or of 0xFFFFFFFF
      // both give 999. A request of 0 passes through and becomes 1 below.
      pdev->Copies = static_cast<int32_t>(std::min<unsigned long>(asked, static_cast<unsigned long>(maximum)));
    }
  }
  if (pdev->Copies == 0) pdev->Copies = 1;
  // Reports the count in force, which may differ from the one requested; the output is optional.
  if (output && outputSize >= 4) Put32(output, static_cast<DWORD>(pdev->Copies));
  const int32_t copies = pdev->Copies;
  SetDdmValue(kDdmCopies, pdev, &copies);
  return 1;
}

LONG PassThrough(RenderPdev* pdev, ULONG inputSize, const BYTE* input) {
  // Pass-through that is switched off answers 0, not supported, before the input is even looked
  // at.
  if (GetDdmInt(pdev, kDdmPassThrough) == 0) return 0;
  if (!input || inputSize < 2) return kFailed;
  // Raw data needs an open logical page, so a page still pending is started first; if that fails,
  // nothing is emitted.
  if (!(pdev->JobPage.jobState & kJobLogicalPageOpen) && StartPendingPage(pdev) != 0) return kFailed;
  return EmitPassThrough(pdev, inputSize, input) < 0 ? kFailed : 1;
}

// The first word of the input is the escape code asked about. pdev may be null here, so every case
// that reads it has to test it first.
ULONG QuerySupport(RenderPdev* pdev, ULONG inputSize, const BYTE* input) {
  if (!input || inputSize < 2) return static_cast<ULONG>(kFailed);
  const WORD code = Le16(input);
  switch (code) {
    case kSetCopyCount:
      // The && binds before the ?:, so a null pdev gives 999, whereas the pass-through case below
      // gives 0 for it.
      return pdev && GetDdmInt(pdev, kDdmNoCopyCount) != 0 ? 0 : 999;
    case kPassThrough:
      return pdev && GetDdmInt(pdev, kDdmPassThrough) != 0 ? 1 : 0;
    case kGetTechnology:
      return kEscAppInterface;
    case kEscAppInterface:
      return 1;
    default:
      break;
  }
  // Codes 0x1079 to 0x107F lie outside both ranges and fall through to the table below, which does
  // not list them, so they answer 0.
  if ((code >= kEscAppImage && code <= kEscAppBlob) || (code >= 0x1080 && code <= 0x1086))
    return IsValidRenderPdev(pdev) ? QueryAppEscape(pdev, code) : 0;
  // The table has to stay in step with the switch in HandlePrivateEscape: a code added only there
  // would work but be reported as unsupported.
  for (ULONG listed : kPrivateCodes)
    if (listed == code) return 1;
  return 0;
}

// Keeps the page marks as one block: a PageMarksTable followed by the input's bytes from offset 20
// on. Of the 20-byte header only the first two values, count and entry size, are used. While
// locked, it answers 1 and leaves the old table.
LONG StorePageMarks(RenderPdev* pdev, ULONG inputSize, const BYTE* input) {
  if (!input || inputSize < 20) return kFailed;
  if (Locked(pdev)) return 1;
  const uint64_t count = Le32(input);
  const uint64_t entrySize = Le32(input + 4);
  const uint64_t bytes = (entrySize + 8) * count;  // at most 2^64 - 2^33: no overflow
  if (bytes > inputSize - 20) return kFailed;
  BYTE*& table = pdev->JobResources.EscapeBlobs.pageMarks;
  // The old table goes before the new one is allocated, so a failed allocation leaves the job
  // without page marks.
  FreeBlock(table);
  auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, sizeof(PageMarksTable) + bytes));
  if (!block) return kFailed;
  auto* marks = reinterpret_cast<PageMarksTable*>(block);
  BYTE* data = block + sizeof(PageMarksTable);
  if (bytes) std::memcpy(data, input + 20, bytes);
  marks->count = static_cast<DWORD>(count);
  marks->entrySize = static_cast<DWORD>(entrySize);
  marks->data = data;
  // With 3 entries of 16 bytes, second lies 48 bytes after data and third at 52, with 24 bytes
  // from second to the end. All three pointers point into this same block, so one free releases
  // everything, but a bytewise copy of the block would still point into the old one.
  marks->second = data + entrySize * count;
  marks->third = marks->second + 4;
  table = block;
  return 1;
}

LONG StoreJobNames(RenderPdev* pdev, ULONG inputSize, const BYTE* input) {
  if (!input || inputSize < kJobNamesRecordSize) return kFailed;
  JobNamesRecord& names = pdev->JobNames;
  // Fixed fields, each with room for a NUL: 522 bytes hold 260 units and a NUL, 32 hold 15, 514
  // hold 256. The offsets are running sums, and the last field ends at 1590 + 522 = 2112, the
  // record size.
  CopyWideText(names.hostName, 260, input, 522);
  CopyWideText(names.hostAddress, 15, input + 522, 32);
  CopyWideText(names.documentName, 260, input + 554, 522);
  CopyWideText(names.userName, 256, input + 1076, 514);
  CopyWideText(names.printerName, 260, input + 1590, 522);
  return 1;
}

// The fax settings and send list, taken by a PDEV of the fax variant only
// (any other keeps nothing and answers done).
LONG StoreFaxSendList(RenderPdev* pdev, ULONG inputSize, const BYTE* input) {
  // An empty list answers 0 rather than -1, and does so even while locked.
  if (!input || inputSize == 0) return 0;
  if (Locked(pdev)) return 1;
  return HandleFaxSendListEscape(pdev, inputSize, input) == 0 ? 1 : kFailed;
}

// The record is a paper id followed by four 16-bit margins at offsets 2, 4, 6 and 8, in the order
// left, right, top, bottom. The lock does not apply.
LONG SetMargins(RenderPdev* pdev, ULONG inputSize, const BYTE* input) {
  if (!input || inputSize < 10) return kFailed;
  int16_t* margins = pdev->PageLayout.escapeMargins;
  const PrintMarginRecord& model = pdev->JobControl.PrintMargins;
  const WORD id = Le16(input);
  // For the paper the PDEV already has margins for, those are used and the values sent are
  // ignored.
  if (id == static_cast<WORD>(model.dmPaperSize)) {
    margins[0] = model.left;
    margins[1] = model.right;
    margins[2] = model.top;
    margins[3] = model.bottom;
  } else {
    for (int i = 0; i < 4; ++i) margins[i] = static_cast<int16_t>(Le16(input + 2 + 2 * i));
  }
  // The fifth slot keeps the paper id the four margins belong to.
  margins[4] = static_cast<int16_t>(id);
  return 1;
}

// Command 0 locks and command 1 unlocks; other commands change nothing yet still answer 1. The
// explicit-unlock bit is not cleared by a later lock: 0x10 becomes 0x01 on unlock, then 0x11 on
// the next lock.
LONG SetEscapeLock(RenderPdev* pdev, ULONG inputSize, const BYTE* input) {
  if (!input || inputSize < 2) return kFailed;
  int16_t& lock = pdev->JobSettings.escapeLock;
  const DWORD state = pdev->JobPage.jobState;
  switch (Le16(input)) {
    case 0:
      // A job that is open but has written nothing yet takes its blocks.
      if (!(state & kJobOpen) || (state & kJobOutputStarted)) lock |= kEscapeLockBlocks;
      break;
    case 1:
      lock = static_cast<int16_t>((lock & ~kEscapeLockBlocks) | kEscapeLockExplicitUnlock);
      break;
    default:
      break;
  }
  return 1;
}

// The meaning turns on whether escape 0x5020 came first. After it, the output is 1 while no job is
// open and the call succeeds either way. Without it, the output is 1 while a job is open, and with
// no job the output is 0 and the answer -1.
LONG PresenceTest(RenderPdev* pdev, ULONG outputSize, BYTE* output) {
  if (!output || outputSize < 4) return kFailed;
  const bool open = (pdev->JobPage.jobState & kJobOpen) != 0;
  if (pdev->JobControl.UiPluginPresent) {
    Put32(output, open ? 0 : 1);
    return 1;
  }
  Put32(output, open ? 1 : 0);
  return open ? 1 : kFailed;
}

// A 4-byte value read back into an optional output and set from an
// optional input.
template <typename Set>
LONG OptionalValue(DWORD current, ULONG inputSize, const BYTE* input, ULONG outputSize, BYTE* output, Set set) {
  // The old value is written before the new one is set, so a single call can swap them. A buffer
  // that is missing or under 4 bytes is skipped without an error.
  if (output && outputSize >= 4) Put32(output, current);
  if (input && inputSize >= 4) set(Le32(input));
  return 1;
}

LONG CopyOut(const void* from, size_t size, ULONG outputSize, BYTE* output) {
  // Unlike ReadBlob, a larger output is accepted; the bytes beyond size stay untouched.
  if (!from || !output || outputSize < size) return kFailed;
  std::memcpy(output, from, size);
  return 1;
}

// Arguments are mostly checked before the lock. While locked, 0x5005, 0x5007, 0x500B, 0x5023,
// 0x5024 and 0x5025 answer 1 without storing, but the blob codes and 0x5033 answer -1. Unknown
// codes answer 0.
LONG HandlePrivateEscape(RenderPdev* pdev, ULONG code, ULONG inputSize, const BYTE* input, ULONG outputSize,
                         BYTE* output) {
  RenderEscapeBlobs& blobs = pdev->JobResources.EscapeBlobs;
  JobPageFlags& job = pdev->JobPage;
  AppEscapeState& app = pdev->JobState.AppEscape;
  switch (code) {
    case 0x5001:
      return GetOverlayPageInfo(pdev, inputSize, input, outputSize, output);
    case 0x5002:
      return CopyOut(pdev->Devmode.bytes, kDevmodeBlockSize, outputSize, output);
    case 0x5003:
      return SwitchWatermarkOverlay(pdev, inputSize, input, outputSize, output);
    case 0x5004:
      return PlaceOverlayLayout(pdev, inputSize, input);
    case 0x5005:
      if (!input || inputSize < kDevmodeBlockSize) return kFailed;
      if (Locked(pdev)) return 1;
      std::memcpy(pdev->Devmode.bytes, input, kDevmodeBlockSize);
      return 1;
    case 0x5006:
      if (!output || outputSize < kHeaderFooterInfoSize) return kFailed;
      return GetHeaderFooterInfo(pdev, output);
    case 0x5007:
      if (!input || inputSize < kHeaderFooterInfoSize) return kFailed;
      if (Locked(pdev)) return 1;
      return SetHeaderFooterInfo(pdev, input);
    case 0x5008:
      return SwitchHeaderFooterOverlay(pdev, inputSize, input, outputSize, output);
    case 0x5009:
      // Bad output here gives 0 and a last error, not the -1 of the neighbouring codes.
      if (!output || outputSize < 4) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      Put32(output, static_cast<DWORD>(pdev->JobControl.DirectFax));
      return 1;
    case 0x500A:
      if (!output || outputSize < 4) return kFailed;
      Put32(output, job.physicalPageIndex);
      return 1;
    case 0x500B:
      // The job block is filled in place and not allocated here, so a PDEV without one refuses the
      // call.
      if (!input || inputSize < kJobBlockSize || !pdev->JobBlock) return kFailed;
      if (Locked(pdev)) return 1;
      std::memcpy(pdev->JobBlock->bytes, input, kJobBlockSize);
      return 1;
    case 0x500C:
      return CopyOut(pdev->JobBlock ? pdev->JobBlock->bytes : nullptr, kJobBlockSize, outputSize, output);
    case 0x500D:
      if (!output || outputSize < 4) return kFailed;
      Put32(output, job.pageNumber);
      return 1;
    case 0x5010:
      return SetMargins(pdev, inputSize, input);
    case 0x5020:
      // Needs no buffers; from now on PresenceTest answers in its other sense.
      pdev->JobControl.UiPluginPresent = 1;
      return 1;
    case 0x5021:
      return SetEscapeLock(pdev, inputSize, input);
    case 0x5023:
      // An empty name is refused, so the document name already held survives.
      if (!input || inputSize < 2 || Le16(input) == 0) return kFailed;
      if (Locked(pdev)) return 1;
      CopyWideText(pdev->DocumentName, 260, input, inputSize);
      return 1;
    case 0x5024:
      return StoreFaxSendList(pdev, inputSize, input);
    case 0x5025:
      return StorePageMarks(pdev, inputSize, input);
    case 0x5028: {
      if (!output || outputSize < sizeof(AppEscapeSnapshot)) return kFailed;
      // The empty braces zero the reserved bytes, so no stray memory reaches the caller.
      AppEscapeSnapshot snapshot{app.appEscapeEnabled, static_cast<int32_t>(app.colourOverrideOn),
                                 app.colourModeOverride, {}};
      std::memcpy(output, &snapshot, sizeof snapshot);
      return 1;
    }
    case 0x5029: {
      if (!input || inputSize < sizeof(AppEscapeSnapshot)) return kFailed;
      // Copied to a local because the input may be unaligned. Only three fields are restored; the
      // rest of the application state stays as it is.
      AppEscapeSnapshot snapshot;
      std::memcpy(&snapshot, input, sizeof snapshot);
      app.appEscapeEnabled = snapshot.appEscapeEnabled;
      app.colourOverrideOn = static_cast<DWORD>(snapshot.colourOverrideOn);
      app.colourModeOverride = snapshot.colourModeOverride;
      return 1;
    }
    case 0x502A:
      return PresenceTest(pdev, outputSize, output);
    case 0x502B:
      if (!input || inputSize < 4) return kFailed;
      blobs.formStoreMode = static_cast<int32_t>(Le32(input));
      return 1;
    case 0x502C:
      return StoreJobNames(pdev, inputSize, input);
    case 0x502D:
      return Locked(pdev) ? kFailed : ReplaceBlob(blobs.jobData8197, inputSize, input);
    case 0x502E:
      return ReadBlob(blobs.jobData8198.data, blobs.jobData8198.size, inputSize, input, outputSize, output);
    case 0x502F:
      return Locked(pdev) ? kFailed : ReplaceBlob(blobs.blob502F, inputSize, input);
    case 0x5030:
      if (!input || inputSize < 8) return kFailed;
      pdev->JobSettings.jobDataValue1 = static_cast<int32_t>(Le32(input));
      pdev->JobSettings.jobDataValue2 = static_cast<int32_t>(Le32(input + 4));
      return 1;
    case 0x5031:
      return Locked(pdev) ? kFailed : ReplaceBlob(blobs.jobData8198, inputSize, input);
    case 0x5032:
      return Locked(pdev) ? kFailed : ReplaceBlob(blobs.blob5032, inputSize, input);
    case 0x5033:
      if (!input || inputSize < sizeof(RenderAttributeBlock850)) return kFailed;
      if (Locked(pdev)) return kFailed;
      std::memcpy(pdev->JobState.Attributes.bytes, input, sizeof(RenderAttributeBlock850));
      return 1;
    case 0x5034:
      // The attribute block has a fixed size, so command 0 gives the same size whether or not
      // 0x5033 was ever sent.
      return ReadBlob(pdev->JobState.Attributes.bytes, sizeof(RenderAttributeBlock850), inputSize, input, outputSize,
                      output);
    case 0x5040:
      // Only 1 switches the mode on; a value such as 2 is stored as 0.
      return OptionalValue(job.layoutSaveMode, inputSize, input, outputSize, output,
                           [&](DWORD v) { job.layoutSaveMode = v == 1 ? 1 : 0; });
    case 0x5041:
      return Locked(pdev) ? kFailed : ReplaceBlob(blobs.storeWholeJob, inputSize, input);
    case 0x5042:
      return ReadBlob(blobs.storeWholeJob.data, blobs.storeWholeJob.size, inputSize, input, outputSize, output);
    case 0x5043:
      if (!output || outputSize < 4) return kFailed;
      Put32(output, pdev->JobId);
      return 1;
    case 0x5044:
      return OptionalValue(job.insertedPage, inputSize, input, outputSize, output,
                           [&](DWORD v) { job.insertedPage = v; });
    case 0x5100:
      if (!input || inputSize < 1) return kFailed;
      return SetPaperRegion(pdev, input[0]);
    default:
      return 0;
  }
}

}  // namespace

void FreeEscapeBlobs(RenderEscapeBlobs& blobs) {
  // The parts are reached through the record, so they have to be freed before it.
  if (blobs.headerFooterInfo) {
    auto* record = reinterpret_cast<HeaderFooterParts*>(blobs.headerFooterInfo);
    for (BYTE*& part : record->parts) FreeBlock(part);
  }
  FreeBlock(blobs.headerFooterInfo);
  FreeBlock(blobs.pageMarks);
  for (EscapeBlob* blob : {&blobs.jobData8197, &blobs.blob502F, &blobs.jobData8198, &blobs.blob5032,
                           &blobs.storeWholeJob}) {
    FreeBlock(blob->data);
    blob->size = 0;
  }
  blobs.formStoreMode = 0;
  // The saved transform values are not cleared; this flag at 0 marks them as not saved.
  blobs.overlayTransformSaved = 0;
  blobs.appImageOpen = 0;
  blobs.appImageRotation = 0;
}

ULONG HandleRenderEscape(SURFOBJ* surface, ULONG code, ULONG inputSize, PVOID input, ULONG outputSize,
                         PVOID output) {
  RenderPdev* pdev = RenderPdevOfSurface(surface);
  const auto* in = static_cast<const BYTE*>(input);
  auto* out = static_cast<BYTE*>(output);
  // Comes before the PDEV check, so a support query is answered even without a valid PDEV.
  if (code == kQuerySupport) return QuerySupport(IsValidRenderPdev(pdev) ? pdev : nullptr, inputSize, in);
  if (!IsValidRenderPdev(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // From here on, a non-zero size implies a pointer, whatever the caller passed.
  if (!in) inputSize = 0;
  if (!out) outputSize = 0;
  LONG result = 0;
  switch (code) {
    case kSetCopyCount:
      result = SetCopyCount(pdev, inputSize, in, outputSize, out);
      break;
    case kPassThrough:
      result = PassThrough(pdev, inputSize, in);
      break;
    case kGetTechnology:
      // The text takes 5 bytes with its NUL, so 4 are not enough.
      if (!out || outputSize <= 4) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      std::memcpy(out, "PCL6", 5);
      result = 1;
      break;
    default:
      // The whole range goes to the application handler, including codes the support query does
      // not recognise.
      if (code >= kEscAppInterface && code <= 0x1086)
        return HandleAppEscape(pdev, code, inputSize, in, outputSize, out);
      result = HandlePrivateEscape(pdev, code, inputSize, in, outputSize, out);
      break;
  }
  return static_cast<ULONG>(result);
}

}  // namespace render
