// CPmcStringBuffer: the growable narrow text of devquery (identifier texts,
// community names, logger names, paths).
#pragma once

#include <cstddef>

class CPmcStringBuffer {
 public:
  // The not-found position and the to-the-end count.
  static constexpr size_t npos = static_cast<size_t>(-1);

  // Empty: length 0, capacity 0, a shared static empty text.
  CPmcStringBuffer();
  explicit CPmcStringBuffer(const char* text);
  CPmcStringBuffer(const CPmcStringBuffer& other);
  CPmcStringBuffer& operator=(const CPmcStringBuffer& other);
  CPmcStringBuffer(CPmcStringBuffer&& other) noexcept;
  CPmcStringBuffer& operator=(CPmcStringBuffer&& other) noexcept;
  ~CPmcStringBuffer();

  // Replaces the content with n bytes (a NUL follows them). A block holds
  // the length plus the NUL rounded up to 64, 128, 256, 512 or 1024 bytes,
  // or exactly that for longer texts; a text that fits the current block is
  // copied in place. When no block can be had the value ends empty and the
  // result is false. `bytes` may point into this value's own text.
  bool Assign(const char* bytes, size_t n);
  // The same with a NUL-terminated text (null empties); assigning the own
  // text does nothing.
  bool Assign(const char* text);
  bool Assign(const CPmcStringBuffer& other);

  // Adds n bytes at the end: in place while the new length is below the
  // capacity, else in a new block. When no block can be had the result is
  // false and the old text stays.
  bool Append(const char* bytes, size_t n);
  bool Append(const char* text);
  bool Append(char c);

  // Removes count characters from position; npos or a count that reaches
  // the end cuts the text at position. Position 0 with npos frees the block.
  void Erase(size_t position, size_t count = npos);

  // Index of the first `c` at or after `position`, or npos; a position at or
  // past the end, or c == '\0', gives npos. A lead byte of the System's ANSI
  // code page (932, 936, 949, 950) and its trail byte are skipped together,
  // so a trail byte never matches.
  size_t Find(char c, size_t position = 0) const;
  // -1, 0 or 1: unsigned byte comparison up to the first difference or NUL;
  // a null text compares as "".
  int Compare(const char* text) const;
  bool Equals(const CPmcStringBuffer& other) const;

  size_t Length() const { return length_; }
  bool IsEmpty() const { return length_ == 0; }
  const char* Text() const { return text_; }
  size_t Capacity() const { return capacity_; }

  // Frees the block; back to the shared empty text.
  void Clear();

 private:
  char* text_;
  size_t length_;
  size_t capacity_;
};
