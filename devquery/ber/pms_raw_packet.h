// PmsRawPacket: the bytes of one encoded or received SNMP message: a buffer,
// a data start inside it and the buffer's length, with the allocator the
// buffer came from (it is freed with the matching function).
#pragma once

#include <cstddef>

#include "compat/win_types.h"

// Ownership modes of a buffer.
constexpr int PMS_RAW_OWN_LIBRARY = 1;  // PmsAllocBuffer / PmsFreeBuffer
constexpr int PMS_RAW_OWN_C = 2;        // malloc / free

// The library's own allocator for raw-packet buffers; null when no memory.
BYTE* PmsAllocBuffer(size_t n);
void PmsFreeBuffer(BYTE* buffer);

class PmsRawPacket {
 public:
  // 0: frees the buffer and the packet.
  virtual void release();
  // 1: frees a previous buffer and takes `buffer` of `length` bytes
  // allocated as `mode` says (a null buffer leaves the packet empty); the
  // data start is the buffer start. -2 for an unknown mode.
  virtual LONG attach(BYTE* buffer, size_t length, int mode);
  // 2: hands out the buffer and its length (the caller frees it with the
  // mode's function) and leaves the packet empty.
  virtual void detach(BYTE** buffer, size_t* length);
  // 3.
  virtual void free_buffer();
  // 4, 5.
  virtual BYTE* get_buffer();
  virtual const BYTE* get_buffer() const;
  // 6: the buffer's length.
  virtual size_t get_length() const;
  // 7: a new buffer of n bytes (mode 1) in place of the old one; false when
  // no memory (the packet is then empty).
  virtual bool allocate(size_t n);
  // 8: the data start.
  virtual const BYTE* get_data() const;
  // 9: data start = buffer + n; -2 when n is beyond the length (nothing
  // changes).
  virtual LONG set_data_offset(size_t n);
  // 10: length minus the offset of the data start.
  virtual size_t get_data_size() const;
  // 11.
  virtual ~PmsRawPacket();

  // The mode of the current buffer (0 when empty).
  int get_mode() const { return mode_; }

  PmsRawPacket() = default;
  PmsRawPacket(const PmsRawPacket&) = delete;
  PmsRawPacket& operator=(const PmsRawPacket&) = delete;

 private:
  BYTE* buffer_ = nullptr;
  size_t length_ = 0;
  size_t offset_ = 0;
  int mode_ = 0;
};

// A new empty raw packet; null and -3 when no memory. The caller releases it.
PmsRawPacket* pms_create_raw_packet(LONG* status);
