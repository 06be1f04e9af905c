// Fixed-size lists of narrow strings in the double-NUL layout: strings one
// after another, each ended by a NUL, the list ended by an empty string.
// Used to take apart the "key=value" lists that outside components return.
// The lists point into their own buffer, so they are neither copied nor
// moved.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kpps {

class CMultiSzA {
 public:
  static constexpr size_t kCapacity = 3072;  // bytes, the closing NUL included

  CMultiSzA();
  virtual ~CMultiSzA();
  CMultiSzA(const CMultiSzA&) = delete;
  CMultiSzA& operator=(const CMultiSzA&) = delete;

  // Moves the cursor (at the first string of a new list) to the following
  // string and returns it; null when the current string is empty or is the
  // last one.
  virtual const char* Next();
  // Appends `text`; false for a null or empty text and when the text, its
  // NUL and the closing NUL do not fit.
  virtual bool Add(const char* text);
  // Whether `text` equals one of the strings.
  virtual bool Contains(const char* text) const;
  // Appends a double-NUL list; false for null and when it does not fit
  // (the list is then unchanged).
  virtual bool Append(const char* list);
  // The index-th string; null outside 0 .. count - 1.
  virtual const char* GetAt(int32_t index) const;

  int32_t Count() const { return count_; }
  // The buffer in the double-NUL layout.
  const char* Data() const { return buffer_; }
  // The string the cursor is at.
  const char* Current() const { return cursor_; }

 protected:
  // Empties the list and zero-fills the buffer.
  void Reset();
  // Bytes in use up to (not including) the closing NUL.
  size_t Used() const { return static_cast<size_t>(end_ - buffer_); }
  // The string after `s`, or null when `s` is the last one (or empty).
  const char* After(const char* s) const;

  char buffer_[kCapacity];
  int32_t count_ = 0;
  char* cursor_;
  char* end_;
};

// A list of keys and values. With a separator (the callers use '='), each
// string is one entry "key<separator>value"; with separator 0, keys and
// values are consecutive strings. Either way the count is the number of keys
// plus values, two per pair. Lists are filled with Assign only.
class CMultiSzPairA : public CMultiSzA {
 public:
  explicit CMultiSzPairA(char separator = '=');
  ~CMultiSzPairA() override;

  // Moves from key to key: like CMultiSzA::Next, and without a separator it
  // also skips the current key's value.
  const char* Next() override;
  // Pair lists are filled with Assign: always false.
  bool Add(const char* text) override;
  // ContainsKey.
  bool Contains(const char* key) const override;
  bool Append(const char* list) override;
  // The key of the index-th pair; null when the index is not below the
  // number of pairs; an index of 0 or below gives the first key.
  const char* GetAt(int32_t index) const override;
  // Where `key` matches: without a separator the first string equal to it,
  // key or value; with one, an entry (or the text after a separator in an
  // entry) that begins with the key followed by the separator or the end of
  // the entry. Null when none matches.
  virtual const char* Find(const char* key) const;

  // Replaces the list by a copy of `list` (double-NUL). A null or empty list,
  // or one whose bytes and closing NUL do not fit, leaves the list empty.
  void Assign(const char* list);
  // A non-null key that Find finds (a value can match too).
  bool ContainsKey(const char* key) const;
  // The value of `key`: the text after the separator; without a separator,
  // the string after the key when the key stands at an even position. Null
  // when the key is not found or is not followed by its value.
  const char* GetValue(const char* key) const;

  char Separator() const { return separator_; }

 private:
  char separator_;
};

}  // namespace Kpps
