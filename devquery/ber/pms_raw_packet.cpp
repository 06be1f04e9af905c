/*
 * Manages one message buffer together with its length, data offset and allocator mode. Whatever
 * replaces or drops the buffer resets all four together, so an empty packet has a null buffer and
 * zeros elsewhere.
 */
#include "devquery/ber/pms_raw_packet.h"

#include <cstdlib>
#include <new>

#include "devquery/pmc_status.h"

BYTE* PmsAllocBuffer(size_t n) { return static_cast<BYTE*>(::operator new[](n ? n : 1, std::nothrow)); }
void PmsFreeBuffer(BYTE* buffer) { ::operator delete[](buffer); }

// Needs a packet made with new, as the factory function below does; the destructor frees the
// buffer.
void PmsRawPacket::release() { delete this; }

LONG PmsRawPacket::attach(BYTE* buffer, size_t length, int mode) {
  // Checked before anything is freed, so a refused call keeps the old buffer.
  if (mode != PMS_RAW_OWN_LIBRARY && mode != PMS_RAW_OWN_C) return PMC_E_ARGUMENT;
  free_buffer();
  if (!buffer) return PMC_OK;
  buffer_ = buffer;
  length_ = length;
  mode_ = mode;
  return PMC_OK;
}

void PmsRawPacket::detach(BYTE** buffer, size_t* length) {
  if (buffer) {
    *buffer = buffer_;
  } else {
    // With nowhere to hand the buffer, it is freed and the reported length is 0.
    free_buffer();
  }
  if (length) *length = length_;
  buffer_ = nullptr;
  length_ = offset_ = 0;
  mode_ = 0;
}

void PmsRawPacket::free_buffer() {
  if (buffer_) {
    if (mode_ == PMS_RAW_OWN_C) {
      std::free(buffer_);
    } else {
      PmsFreeBuffer(buffer_);
    }
  }
  buffer_ = nullptr;
  length_ = offset_ = 0;
  mode_ = 0;
}

BYTE* PmsRawPacket::get_buffer() { return buffer_; }
const BYTE* PmsRawPacket::get_buffer() const { return buffer_; }
size_t PmsRawPacket::get_length() const { return length_; }

bool PmsRawPacket::allocate(size_t n) {
  // The old buffer goes first, so a failed allocation leaves the packet empty.
  free_buffer();
  BYTE* b = PmsAllocBuffer(n);
  if (!b) return false;
  buffer_ = b;
  length_ = n;
  mode_ = PMS_RAW_OWN_LIBRARY;
  return true;
}

const BYTE* PmsRawPacket::get_data() const { return buffer_ ? buffer_ + offset_ : nullptr; }

LONG PmsRawPacket::set_data_offset(size_t n) {
  // An offset equal to the length is allowed and leaves no data.
  if (n > length_) return PMC_E_ARGUMENT;
  offset_ = n;
  return PMC_OK;
}

size_t PmsRawPacket::get_data_size() const { return length_ - offset_; }

PmsRawPacket::~PmsRawPacket() { free_buffer(); }

PmsRawPacket* pms_create_raw_packet(LONG* status) {
  auto* p = new (std::nothrow) PmsRawPacket;
  if (status) *status = p ? PMC_OK : PMC_E_MEMORY;
  return p;
}
