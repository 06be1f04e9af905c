/*
 * Implements the string object as a length and a malloc'd buffer that it owns, plus the factory
 * that hands out empty ones. Setting or appending bytes fills a complete new block before the old
 * one is freed, so a failed allocation leaves the content untouched and the input may lie in the
 * object's own buffer. Emptiness is held as a null buffer with length 0. The text and string
 * variants go through the byte-counted methods.
 */
#include "devquery/model/pmc_string.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "devquery/pmc_status.h"

namespace {

class CPmcString final : public IPmcString {
 public:
  CPmcString() = default;
  CPmcString(const CPmcString&) = delete;
  CPmcString& operator=(const CPmcString&) = delete;
  ~CPmcString() { std::free(buffer_); }

  void release() override { delete this; }
  size_t get_length() override { return length_; }
  const char* c_str() override { return buffer_; }

  LONG set(const char* bytes, size_t count) override {
    if (count == 0) {
      std::free(buffer_);
      buffer_ = nullptr;
      length_ = 0;
      return PMC_OK;
    }
    if (!bytes) return PMC_E_ARGUMENT;
    // For the largest size_t, count + 1 would wrap to 0, so that count is treated as a failed
    // allocation.
    char* block = count == static_cast<size_t>(-1) ? nullptr : static_cast<char*>(std::malloc(count + 1));
    if (!block) return PMC_E_MEMORY;
    std::memcpy(block, bytes, count);
    block[count] = '\0';
    std::free(buffer_);
    buffer_ = block;
    length_ = count;
    return PMC_OK;
  }

  LONG set_text(const char* text) override { return set(text, text ? std::strlen(text) : 0); }

  LONG append(const char* bytes, size_t count) override {
    if (count == 0) return PMC_OK;
    if (!bytes) return PMC_E_ARGUMENT;
    // Keeps length_ + count + 1 from wrapping: with length_ 5, the largest count let through is
    // SIZE_MAX - 6, which requests exactly SIZE_MAX bytes.
    if (count >= static_cast<size_t>(-1) - length_) return PMC_E_MEMORY;
    char* block = static_cast<char*>(std::malloc(length_ + count + 1));
    if (!block) return PMC_E_MEMORY;
    // An empty string has a null buffer_, which must not reach memcpy.
    if (length_) std::memcpy(block, buffer_, length_);
    std::memcpy(block + length_, bytes, count);  // before the old buffer goes: bytes may lie in it
    block[length_ + count] = '\0';
    std::free(buffer_);
    buffer_ = block;
    length_ += count;
    return PMC_OK;
  }

  LONG append_text(const char* text) override { return text ? append(text, std::strlen(text)) : PMC_OK; }

  LONG append_string(IPmcString* other) override {
    return other ? append(other->c_str(), other->get_length()) : PMC_OK;
  }

  LONG clone(IPmcString** out) override {
    if (!out) return PMC_E_ARGUMENT;
    *out = nullptr;
    auto* copy = new (std::nothrow) CPmcString;
    if (!copy) return PMC_E_MEMORY;
    // Cloning an empty string passes null with count 0, which set() accepts because it tests the
    // count before the pointer.
    if (copy->set(buffer_, length_) != PMC_OK) {
      copy->release();
      return PMC_E_MEMORY;
    }
    *out = copy;
    return PMC_OK;
  }

  bool equals(const char* bytes, size_t count) override {
    if (count == 0) return length_ == 0;
    // count is nonzero here, so a matching length_ means buffer_ is not null when memcmp reads it.
    return bytes && count == length_ && std::memcmp(buffer_, bytes, count) == 0;
  }

  bool equals_text(const char* text) override { return text && equals(text, std::strlen(text)); }

  bool equals_string(IPmcString* other) override { return other && equals(other->c_str(), other->get_length()); }

 private:
  size_t length_ = 0;
  char* buffer_ = nullptr;
};

}  // namespace

IPmcString* pmc_create_string(LONG* error) {
  auto* s = new (std::nothrow) CPmcString;
  if (error) *error = s ? PMC_OK : PMC_E_MEMORY;
  return s;
}
