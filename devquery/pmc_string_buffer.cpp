/*
 * Keeps a NUL-terminated text either in a malloc block owned by one object or in a static empty
 * text shared by all empty ones. Constructors and copies go through Assign, and Clear is the one
 * place that frees. Capacity 0 means that no block is owned, and otherwise the length stays below
 * the capacity so that the NUL has room.
 */
#include "devquery/pmc_string_buffer.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "compat/codepage.h"

namespace {

// Must never be written to or freed, because all empty values point here.
char g_empty[1] = "";

size_t RoundedCapacity(size_t length) {
  // A length of npos would wrap to 0 and give 64, so callers have to exclude it first.
  const size_t need = length + 1;
  for (size_t step : {64u, 128u, 256u, 512u, 1024u})
    if (need <= step) return step;
  return need;
}

bool IsLeadByte(unsigned char b, UINT codePage) {
  switch (codePage) {
    case 932:
      // Two ranges, because 0xA1 to 0xDF are single-byte katakana in Shift-JIS.
      return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950:
      return b >= 0x81 && b <= 0xFE;
    default:
      return false;
  }
}

}  // namespace

CPmcStringBuffer::CPmcStringBuffer() : text_(g_empty), length_(0), capacity_(0) {}

// The delegated constructor runs first because Assign reads capacity_ and may free text_. A failed
// allocation shows only as an empty value.
CPmcStringBuffer::CPmcStringBuffer(const char* text) : CPmcStringBuffer() { Assign(text); }

CPmcStringBuffer::CPmcStringBuffer(const CPmcStringBuffer& other) : CPmcStringBuffer() {
  Assign(other.text_, other.length_);
}

CPmcStringBuffer& CPmcStringBuffer::operator=(const CPmcStringBuffer& other) {
  Assign(other);
  return *this;
}

CPmcStringBuffer::CPmcStringBuffer(CPmcStringBuffer&& other) noexcept
    : text_(std::exchange(other.text_, g_empty)),
      length_(std::exchange(other.length_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

CPmcStringBuffer& CPmcStringBuffer::operator=(CPmcStringBuffer&& other) noexcept {
  // Without this test a self-move would free the very text it is about to take.
  if (this != &other) {
    Clear();
    text_ = std::exchange(other.text_, g_empty);
    length_ = std::exchange(other.length_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

CPmcStringBuffer::~CPmcStringBuffer() { Clear(); }

void CPmcStringBuffer::Clear() {
  if (capacity_ != 0) std::free(text_);
  text_ = g_empty;
  length_ = 0;
  capacity_ = 0;
}

bool CPmcStringBuffer::Assign(const char* bytes, size_t n) {
  if (n == 0) {
    Clear();
    return true;
  }
  if (n < capacity_) {
    // memmove, because a tail of the own text may be shifted to the front of the same block.
    std::memmove(text_, bytes, n);
    text_[n] = '\0';
    length_ = n;
    return true;
  }
  // The new block is filled before the old one goes: `bytes` may lie in it.
  char* block = n == npos ? nullptr : static_cast<char*>(std::malloc(RoundedCapacity(n)));
  if (!block) {
    Clear();
    return false;
  }
  std::memcpy(block, bytes, n);
  block[n] = '\0';
  Clear();
  text_ = block;
  length_ = n;
  capacity_ = RoundedCapacity(n);
  return true;
}

bool CPmcStringBuffer::Assign(const char* text) {
  if (text == text_) return true;
  return Assign(text, text ? std::strlen(text) : 0);
}

bool CPmcStringBuffer::Assign(const CPmcStringBuffer& other) {
  if (&other == this) return true;
  return Assign(other.text_, other.length_);
}

bool CPmcStringBuffer::Append(const char* bytes, size_t n) {
  if (n == 0) return true;
  // Keeps the new length below npos, so neither the sum nor the added NUL can wrap.
  if (n >= npos - length_) return false;
  const size_t length = length_ + n;
  if (length < capacity_) {
    std::memmove(text_ + length_, bytes, n);
    text_[length] = '\0';
    length_ = length;
    return true;
  }
  const size_t capacity = RoundedCapacity(length);
  char* block = static_cast<char*>(std::malloc(capacity));
  if (!block) return false;
  std::memcpy(block, text_, length_);
  std::memcpy(block + length_, bytes, n);
  block[length] = '\0';
  Clear();
  text_ = block;
  length_ = length;
  capacity_ = capacity;
  return true;
}

bool CPmcStringBuffer::Append(const char* text) { return text ? Append(text, std::strlen(text)) : true; }

bool CPmcStringBuffer::Append(char c) { return Append(&c, 1); }

void CPmcStringBuffer::Erase(size_t position, size_t count) {
  // Also keeps the cut below from writing into the shared empty text.
  if (length_ == 0 || position >= length_) return;
  if (position == 0 && count == npos) {
    Clear();
    return;
  }
  if (count != npos && count < length_ - position) {
    // The + 1 moves the NUL along: for "abcdef", position 2 and count 2, the three bytes "ef" and
    // NUL move down.
    std::memmove(text_ + position, text_ + position + count, length_ - position - count + 1);
    length_ -= count;
    return;
  }
  text_[position] = '\0';
  length_ = position;
}

size_t CPmcStringBuffer::Find(char c, size_t position) const {
  if (c == '\0' || position >= length_) return npos;
  const UINT codePage = GetACP();
  for (size_t i = position; i < length_;) {
    if (text_[i] == c) return i;
    // A lead byte in the last place has no trail byte, so it counts as a single character.
    i += IsLeadByte(static_cast<unsigned char>(text_[i]), codePage) && i + 1 < length_ ? 2 : 1;
  }
  return npos;
}

int CPmcStringBuffer::Compare(const char* text) const {
  const int r = std::strcmp(text_, text ? text : "");  // strcmp compares as unsigned char
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

bool CPmcStringBuffer::Equals(const CPmcStringBuffer& other) const {
  // Unlike Compare, this also looks past embedded NULs, since the stored lengths decide how much
  // is compared.
  return length_ == other.length_ && std::memcmp(text_, other.text_, length_) == 0;
}
