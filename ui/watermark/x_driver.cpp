/*
 * Manages the growable block the print drivers write to, and checks a DIB's size against its
 * header. The driver's write methods test for empty input and an absent sink, then leave the work
 * to the free functions, where an append is a reserve, a copy and a commit. A reserve may replace
 * the block, so data pointers taken before it are no longer valid.
 */
#include "ui/watermark/x_driver.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace Kppf {

namespace {

// The largest capacity whose block (capacity + 12 bytes) a 32-bit size
// still counts.
constexpr uint64_t kMaxCapacity = std::numeric_limits<uint32_t>::max() - 12;

XDriverBuffer* NewBlock(uint32_t capacity) {
  void* memory = ::operator new(static_cast<size_t>(capacity) + 12, std::nothrow);
  if (memory == nullptr) return nullptr;
  return new (memory) XDriverBuffer{0, capacity};
}

}  // namespace

void XDriverBufferDeleter::operator()(XDriverBuffer* buffer) const { ::operator delete(buffer); }

bool CreateXDriverBuffer(XDriverBufferPtr& buffer) {
  if (buffer) return true;
  XDriverBuffer* block = NewBlock(kXDriverBufferStart);
  if (block == nullptr) return false;
  block->Data()[0] = 0;
  buffer.reset(block);
  return true;
}

BYTE* ReserveXDriverBuffer(XDriverBufferPtr& buffer, uint32_t length) {
  if (!buffer && !CreateXDriverBuffer(buffer)) return nullptr;
  XDriverBuffer* block = buffer.get();
  // A length equal to the free space also grows the block, so at least one byte stays free after
  // the append. The subtraction relies on used never passing capacity.
  if (length >= block->capacity - block->used) {
    const uint64_t stepped = uint64_t{block->capacity} + length / 1024 * uint64_t{1024} + 1024;
    if (stepped > kMaxCapacity) return nullptr;
    // The stepped size already holds the new bytes, so the cap can only cut the doubling. Capacity
    // 4096 and length 3000 give 7168 stepped against 8192 doubled, so 8192 is taken.
    const uint64_t capacity = std::min(std::max(stepped, uint64_t{block->capacity} * 2), kMaxCapacity);
    XDriverBuffer* grown = NewBlock(static_cast<uint32_t>(capacity));
    if (grown == nullptr) return nullptr;
    std::memcpy(grown->Data(), block->Data(), block->used);
    grown->used = block->used;
    grown->Data()[grown->used] = 0;
    // Frees the old block, so it has to come after the copy.
    buffer.reset(grown);
    block = grown;
  }
  return block->Data() + block->used;
}

void CommitXDriverBuffer(XDriverBuffer& buffer, uint32_t length) {
  buffer.used += length;
  buffer.Data()[buffer.used] = 0;
}

bool AppendXDriverBuffer(XDriverBufferPtr& buffer, const void* bytes, uint32_t length) {
  if (length == 0) return true;
  if (bytes == nullptr) return false;
  BYTE* at = ReserveXDriverBuffer(buffer, length);
  if (at == nullptr) return false;
  std::memcpy(at, bytes, length);
  CommitXDriverBuffer(*buffer, length);
  return true;
}

bool IsWholeImage(const XDriverImage& image) {
  if (image.header == nullptr || image.bits == nullptr) return false;
  const BITMAPINFOHEADER& h = *image.header;
  if (h.biWidth < 1 || h.biHeight == 0 || h.biHeight == std::numeric_limits<LONG>::min()) return false;
  const uint64_t rows = h.biHeight < 0 ? static_cast<uint64_t>(-int64_t{h.biHeight}) : static_cast<uint64_t>(h.biHeight);
  // Rounds the row up to whole 32-bit words: 24 bits at width 2 are 48 bits, so 2 words or 8
  // bytes.
  const uint64_t stride = (uint64_t{h.biBitCount} * static_cast<uint64_t>(h.biWidth) + 31) / 32 * 4;
  // Dividing the size avoids the overflow that rows times stride could have; stride 0 is refused
  // before the division.
  return stride != 0 && stride <= image.size && rows <= image.size / stride;
}

bool CXDriver::Close() { return true; }

void CXDriver::AttachBuffer(XDriverSink* sink) {
  m_sink = sink;
  if (sink == nullptr) return;
  // If no buffer can be made the sink stays bound, and a later write tries again.
  if (!sink->m_buffer && !CreateXDriverBuffer(sink->m_buffer)) return;
  sink->m_buffer->used = 0;
  sink->m_buffer->Data()[0] = 0;
}

bool CXDriver::WriteBytes(const void* bytes, uint32_t length) {
  if (bytes == nullptr || length == 0) return true;
  if (m_sink == nullptr) return false;
  return AppendXDriverBuffer(m_sink->m_buffer, bytes, length);
}

BYTE* CXDriver::ReserveBytes(uint32_t length) {
  if (m_sink == nullptr) return nullptr;
  return ReserveXDriverBuffer(m_sink->m_buffer, length);
}

// Needs a ReserveBytes that answered non-null first, since neither sink nor buffer is tested here.
void CXDriver::CommitBytes(uint32_t length) { CommitXDriverBuffer(*m_sink->m_buffer, length); }

bool CXDriver::WriteString(const std::string& text) {
  if (text.empty()) return true;
  if (text.size() > std::numeric_limits<uint32_t>::max()) return false;
  return WriteBytes(text.data(), static_cast<uint32_t>(text.size()));
}

}  // namespace Kppf
