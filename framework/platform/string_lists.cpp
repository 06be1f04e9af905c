/*
 * Stores strings back to back in a fixed buffer and walks them by their NULs. Each successful
 * write leaves `end_` on the closing NUL inside the buffer, and the next addition starts by
 * overwriting that NUL. The plain list grows through Add and Append, while the pair list is
 * replaced as a whole by Assign and reads the same bytes as keys and values. Lengths are checked
 * before anything is copied, so a refused addition changes nothing.
 */
#include "framework/platform/string_lists.h"

#include <cstring>

namespace Kpps {

namespace {

// Length of the list at `list` up to (not including) its closing NUL, and
// its number of strings; false when it runs past `limit` bytes.
bool MeasureList(const char* list, size_t limit, size_t& length, int32_t& strings) {
  // For "b", "cd" and the closing NUL, `length` goes 0, 2, 5 and `strings` ends at 2. An empty
  // list measures 0 and succeeds.
  length = 0;
  strings = 0;
  while (length < limit && list[length] != '\0') {
    // The bounded length keeps the scan within `limit` even when the text has no NUL there; the
    // check below then rejects it.
    const size_t n = strnlen(list + length, limit - length);
    if (length + n >= limit) return false;
    length += n + 1;
    ++strings;
  }
  // The loop also stops when a string's NUL was the last byte allowed, which leaves no place for
  // the closing NUL.
  return length < limit;
}

}  // namespace

CMultiSzA::CMultiSzA() : cursor_(buffer_), end_(buffer_) { std::memset(buffer_, 0, sizeof(buffer_)); }

CMultiSzA::~CMultiSzA() = default;

void CMultiSzA::Reset() {
  std::memset(buffer_, 0, sizeof(buffer_));
  count_ = 0;
  cursor_ = buffer_;
  end_ = buffer_;
}

const char* CMultiSzA::After(const char* s) const {
  if (s < buffer_ || s >= end_ || *s == '\0') return nullptr;
  const char* following = s + std::strlen(s) + 1;
  // Behind the last string lies `end_`, which is not an entry.
  if (following >= end_ || *following == '\0') return nullptr;
  return following;
}

const char* CMultiSzA::Next() {
  const char* following = After(cursor_);
  if (!following) return nullptr;
  // Rebuilding the pointer from `buffer_` gives a writable one without casting const away.
  cursor_ = buffer_ + (following - buffer_);
  return cursor_;
}

bool CMultiSzA::Add(const char* text) {
  if (!text || *text == '\0') return false;
  const size_t n = std::strlen(text);
  // The 2 covers the text's NUL and the closing NUL, so an empty list takes at most 3070
  // characters.
  if (Used() + n + 2 > kCapacity) return false;
  std::memcpy(end_, text, n + 1);
  end_ += n + 1;
  *end_ = '\0';
  ++count_;
  return true;
}

bool CMultiSzA::Contains(const char* text) const {
  if (!text) return false;
  for (const char* s = buffer_; s < end_ && *s; s += std::strlen(s) + 1)
    if (std::strcmp(s, text) == 0) return true;
  return false;
}

bool CMultiSzA::Append(const char* list) {
  if (!list) return false;
  const size_t left = kCapacity - Used();
  size_t length = 0;
  int32_t strings = 0;
  if (!MeasureList(list, left, length, strings) || length + 1 > left) return false;
  std::memcpy(end_, list, length);
  end_ += length;
  *end_ = '\0';
  count_ += strings;
  return true;
}

const char* CMultiSzA::GetAt(int32_t index) const {
  if (index < 0 || index >= count_) return nullptr;
  const char* s = buffer_;
  for (int32_t i = 0; i < index && s < end_; ++i) s += std::strlen(s) + 1;
  return s < end_ ? s : nullptr;
}

CMultiSzPairA::CMultiSzPairA(char separator) : separator_(separator) {}

CMultiSzPairA::~CMultiSzPairA() = default;

void CMultiSzPairA::Assign(const char* list) {
  // Clearing comes first, so each early return leaves an empty list. It also wipes the buffer, so
  // `list` must not point into it.
  Reset();
  if (!list || *list == '\0') return;
  size_t length = 0;
  int32_t strings = 0;
  if (!MeasureList(list, kCapacity, length, strings) || length + 1 > kCapacity) return;
  std::memcpy(buffer_, list, length);
  // The zero fill from Reset already provides the closing NUL here.
  end_ = buffer_ + length;
  // With a separator each entry counts as two, even one that contains no separator.
  count_ = separator_ ? strings * 2 : strings;
}

const char* CMultiSzPairA::Next() {
  const char* following = After(cursor_);
  // The first step lands on the value, the second on the next key; if either is absent the cursor
  // stays put.
  if (following && !separator_) following = After(following);
  if (!following) return nullptr;
  cursor_ = buffer_ + (following - buffer_);
  return cursor_;
}

bool CMultiSzPairA::Add(const char*) { return false; }

bool CMultiSzPairA::Append(const char*) { return false; }

bool CMultiSzPairA::Contains(const char* key) const { return ContainsKey(key); }

bool CMultiSzPairA::ContainsKey(const char* key) const { return key && Find(key); }

const char* CMultiSzPairA::Find(const char* key) const {
  if (!key) return nullptr;
  const size_t n = std::strlen(key);
  for (const char* s = buffer_; s < end_ && *s; s += std::strlen(s) + 1) {
    if (!separator_) {
      if (std::strcmp(s, key) == 0) return s;
      continue;
    }
    // The entry itself, then the text behind each separator in it.
    for (const char* p = s; p;) {
      // The character behind the match must end the key, so "a" does not match "ab=1". In "x=a=1"
      // the key "a" matches after the first separator.
      if (std::strncmp(p, key, n) == 0 && (p[n] == separator_ || p[n] == '\0')) return p;
      p = std::strchr(p, separator_);
      if (p) ++p;
    }
  }
  return nullptr;
}

const char* CMultiSzPairA::GetValue(const char* key) const {
  const char* found = Find(key);
  if (!found) return nullptr;
  const size_t n = std::strlen(key);
  if (separator_) return found[n] == separator_ ? found + n + 1 : nullptr;
  if (found[n] != '\0') return nullptr;
  int32_t position = 0;
  // Without a separator only the position tells keys from values: in a, 1, b, 2 the text "1" is at
  // position 1 and so has no value.
  for (const char* s = buffer_; s < found; s += std::strlen(s) + 1) ++position;
  if (position % 2 != 0 || position + 1 >= count_) return nullptr;
  return found + n + 1;
}

const char* CMultiSzPairA::GetAt(int32_t index) const {
  // An odd count rounds down: three strings make one pair, and the trailing key is out of reach
  // here.
  if (index >= count_ / 2) return nullptr;
  if (end_ == buffer_) return nullptr;
  // With a separator one string is one pair, and the result points at the whole entry, such as
  // "b=2".
  const int32_t skip = index <= 0 ? 0 : (separator_ ? index : index * 2);
  const char* s = buffer_;
  for (int32_t i = 0; i < skip && s < end_; ++i) s += std::strlen(s) + 1;
  return s < end_ ? s : nullptr;
}

}  // namespace Kpps
