/*
 * Walks the job-data block of one document and either stores each item or hands it on. Parse works
 * on a private copy, checks an item's bounds before touching its data, then fills the
 * job-information table, its work buffers or the receiver's own fields, or calls the escape
 * handler held in a file-wide pointer. An escape snapshot is only kept, for the caller to apply
 * after Parse returns. A failed item is remembered while the walk goes on, whereas a broken bound
 * ends it at once.
 */
#include "render/job/job_data_receiver.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "framework/constraints/settings_predicates.h"
#include "render/job/render_escape.h"

namespace render {

namespace {

constexpr int32_t kBlockMarker = -2;
constexpr uint32_t kLeastHeaderLength = 12;
constexpr uint32_t kLeastVersion = 0x10000;
constexpr DWORD kLeastBlockSize = 16;
constexpr uint64_t kItemHeaderSize = 8;

RenderEscapeFunction g_escapeHandler = nullptr;

// Copies through memcpy because an item may start at an address that is not aligned for a 32-bit
// read.
uint32_t ReadU32(const BYTE* p) {
  uint32_t v = 0;
  std::memcpy(&v, p, sizeof v);
  return v;
}
int32_t ReadI32(const BYTE* p) { return static_cast<int32_t>(ReadU32(p)); }

}  // namespace

RenderEscapeFunction SetJobDataEscapeHandler(RenderEscapeFunction handler) {
  // The answer is the handler in effect, not the raw pointer, so it is never null and can be
  // passed back later to restore the state.
  RenderEscapeFunction before = g_escapeHandler ? g_escapeHandler : &HandleRenderEscape;
  g_escapeHandler = handler;
  return before;
}

ULONG ForwardJobDataEscape(SURFOBJ* surface, ULONG code, ULONG inputSize, PVOID input, ULONG outputSize,
                           PVOID output) {
  RenderEscapeFunction handler = g_escapeHandler ? g_escapeHandler : &HandleRenderEscape;
  return handler(surface, code, inputSize, input, outputSize, output);
}

CJobDataReceiverBase::~CJobDataReceiverBase() { ClearReplay(); }

void CJobDataReceiverBase::ClearReplay() {
  delete[] replayData;
  replayData = nullptr;
  replayLength = 0;
  replayPending = false;
}

bool CJobDataReceiverBase::ApplyFeatureOptions(Kppf::IDeviceModelMgr* model, DWORD length, const BYTE* data) {
  // The pairs are applied only when there is a model, but they are kept below either way, so the
  // other overload can apply them to a later model.
  if (model && data && length) Kppf::ApplyFeatureOptionPairs(*model, length, data);
  Kppf::CJobInfoTable::ReplaceBlob(WorkBuffer(2), length, data);
  return true;
}

void CJobDataReceiverBase::ApplyFeatureOptions(Kppf::IDeviceModelMgr& model) {
  if (!HasFeatureOptionPairs()) return;
  Kppf::ApplyFeatureOptionPairs(model, WorkBuffer(2).length, WorkBuffer(2).data.get());
}

bool CJobDataReceiverBase::ForwardRecord(SURFOBJ*, DWORD, const void*) { return true; }

bool CJobDataReceiver::ForwardRecord(SURFOBJ* surface, DWORD length, const void* data) {
  // Without a surface the record counts as failed and the handler is not called.
  if (!surface) return false;
  return ForwardJobDataEscape(surface, kEscapeHeaderFooterIn, length, const_cast<void*>(data), 0, nullptr) == 1;
}

int32_t CJobDataReceiverBase::Parse(Kppf::IDeviceModelMgr* model, DWORD size, const void* block, SURFOBJ* surface) {
  // The fixed fields read below end at byte 16, so a smaller block cannot be checked at all.
  if (!block || size < kLeastBlockSize) return -1;
  // A private copy: the items are read from it, never from the caller's
  // memory twice.
  std::unique_ptr<BYTE[]> copy(new (std::nothrow) BYTE[size]);
  if (!copy) return -1;
  std::memcpy(copy.get(), block, size);
  // The job information may carry passwords: the copy is wiped when done.
  struct Wipe {
    BYTE* bytes;
    DWORD size;
    // Runs on every return path, and before the array is freed, because wipe is declared after
    // copy. The volatile pointer keeps the compiler from dropping writes to memory that is about
    // to go.
    ~Wipe() {
      volatile BYTE* p = bytes;
      for (DWORD i = 0; i < size; ++i) p[i] = 0;
    }
  } wipe{copy.get(), size};
  const BYTE* bytes = copy.get();
  const uint32_t headerLength = ReadU32(bytes + 4);
  if (ReadI32(bytes) != kBlockMarker || headerLength < kLeastHeaderLength || ReadU32(bytes + 8) < kLeastVersion ||
      ReadI32(bytes + 12) < 0)
    return -1;

  bool failed = false;
  // The sum is 64-bit so a huge header length cannot wrap: 12 gives 20, and 0xFFFFFFF0 gives an
  // offset that the bound test rejects.
  uint64_t at = 8 + static_cast<uint64_t>(headerLength);
  for (;;) {
    if (at + kItemHeaderSize > size) return -1;  // no end item inside the block
    const int32_t id = ReadI32(bytes + at);
    if (id == kJobDataEnd) break;
    const uint32_t length = ReadU32(bytes + at + 4);
    const uint64_t dataAt = at + kItemHeaderSize;
    // The test above guarantees dataAt <= size, so this subtraction cannot go below zero.
    if (length > size - dataAt) return -1;  // the data runs past the block
    const BYTE* data = bytes + dataAt;
    switch (id) {
      case kJobDataJobInfo:
        if (JobInfo.Parse(data, length))
          flags[1] = 1;
        else
          failed = true;
        break;
      case kJobDataFeatureOptions:
        if (!ApplyFeatureOptions(model, length, data)) failed = true;
        break;
      case kJobDataCoverData:
        if (!Kppf::CJobInfoTable::ReplaceBlob(WorkBuffer(1), length, data)) failed = true;
        break;
      case kJobDataHeaderFooter:
        if (!ForwardRecord(surface, length, data)) failed = true;
        break;
      case kJobDataBlock8197:
        if (!Kppf::CJobInfoTable::ReplaceBlob(WorkBuffer(3), length, data)) failed = true;
        break;
      case kJobDataBlock8198:
        if (!Kppf::CJobInfoTable::ReplaceBlob(WorkBuffer(4), length, data)) failed = true;
        break;
      case kJobDataValues:
        // Two values; a shorter item carries none.
        if (length >= 8) {
          itemValues8199[0] = ReadI32(data);
          itemValues8199[1] = ReadI32(data + 4);
        }
        break;
      case kJobDataEscapeSnapshot: {
        // The copy is made before the old snapshot is freed, so a failed allocation keeps the
        // earlier one. An empty item still sets replayPending, with null data and length 0.
        BYTE* kept = length ? new (std::nothrow) BYTE[length] : nullptr;
        if (length && !kept) {
          failed = true;
          break;
        }
        if (length) std::memcpy(kept, data, length);
        delete[] replayData;
        replayData = kept;
        replayLength = length;
        replayCode = static_cast<int32_t>(kEscapeSnapshotIn);
        replayPending = true;
        break;
      }
      case kJobDataAttributes:
        if (ForwardJobDataEscape(surface, kEscapeAttributesIn, length, const_cast<BYTE*>(data), 0, nullptr) ==
            0xFFFFFFFF)
          failed = true;
        break;
      default:
        break;  // 4097 and unknown items are passed over
    }
    // Rounds the length up to a multiple of 4, so 5 data bytes advance by 8. Padding that would
    // pass the end is caught by the next turn's bound test.
    at = dataAt + ((static_cast<uint64_t>(length) + 3) & ~uint64_t{3});
  }
  return failed ? -1 : static_cast<int32_t>(size);
}

bool SetJobInfoFromRecord(Kppf::CJobInfoTable& table, DWORD size, const BYTE* record) {
  return table.SetFromRecord(size, record);
}

}  // namespace render
