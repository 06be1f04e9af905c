/*
 * Copies, grows, converts and compares texts and byte buffers. The append functions finish a
 * complete new block before they move it into the caller's variable, so a failure changes nothing.
 * The conversions call the platform twice, first for the size and then for the data, and rely on
 * zeroed memory for the terminator. The comparing and searching functions allocate nothing.
 */
#include "jobmon/text_helpers.h"

#include <cstring>

#include "compat/codepage.h"

namespace jobmon {

size_t WideLength(LPCWSTR text) {
  size_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

HeapText CopyText(const char* text) {
  if (!text) return nullptr;
  const size_t n = std::strlen(text) + 1;
  HeapText copy(static_cast<char*>(HeapZeroAlloc(n)));
  if (copy) std::memcpy(copy.get(), text, n);
  return copy;
}

HeapWideText CopyWideText(LPCWSTR text) {
  if (!text) return nullptr;
  const size_t n = WideLength(text) + 1;
  HeapWideText copy(static_cast<WCHAR*>(HeapZeroAlloc(n * sizeof(WCHAR))));
  if (copy) std::memcpy(copy.get(), text, n * sizeof(WCHAR));
  return copy;
}

bool AppendBytes(HeapBuffer<BYTE>& buffer, DWORD& length, const void* data, DWORD n) {
  if (n == 0) return true;
  // Added as size_t, so where that is 64 bits wide a sum beyond DWORD is seen instead of wrapping:
  // 0xFFFFFFFF + 1 is refused.
  const size_t total = static_cast<size_t>(length) + n;
  if (total > 0xFFFFFFFFu) return false;
  HeapBuffer<BYTE> grown(static_cast<BYTE*>(HeapZeroAlloc(total)));
  if (!grown) return false;
  if (length) std::memcpy(grown.get(), buffer.get(), length);
  // The old block is still alive here, so data may point into the buffer itself.
  std::memcpy(grown.get() + length, data, n);
  buffer = std::move(grown);
  length = static_cast<DWORD>(total);
  return true;
}

bool AppendText(HeapText& text, const char* more) {
  const size_t had = text ? std::strlen(text.get()) : 0;
  const size_t add = more ? std::strlen(more) : 0;
  // With both texts null this still allocates one byte, so a null text becomes an empty one.
  HeapText grown(static_cast<char*>(HeapZeroAlloc(had + add + 1)));
  if (!grown) return false;
  if (had) std::memcpy(grown.get(), text.get(), had);
  if (add) std::memcpy(grown.get() + had, more, add);
  text = std::move(grown);
  return true;
}

void DropFront(HeapBuffer<BYTE>& buffer, DWORD& length, DWORD n) {
  // This also takes the empty buffer, so the move below has at least one byte to keep. Otherwise
  // the block keeps its size: dropping 2 of 7 moves 5 bytes, and the ranges may overlap.
  if (n >= length) {
    buffer.reset();
    length = 0;
    return;
  }
  std::memmove(buffer.get(), buffer.get() + n, length - n);
  length -= n;
}

HeapText WideToAnsiText(LPCWSTR text) {
  if (!text) return nullptr;
  const int units = static_cast<int>(WideLength(text));
  // The platform call fails for a length of 0, so an empty text skips it and becomes a lone NUL.
  // The length passed excludes the NUL, hence the extra byte in the allocation.
  const int bytes = units ? WideCharToMultiByte(CP_ACP, 0, text, units, nullptr, 0, nullptr, nullptr) : 0;
  if (units && bytes <= 0) return nullptr;
  HeapText out(static_cast<char*>(HeapZeroAlloc(static_cast<size_t>(bytes) + 1)));
  if (out && bytes) WideCharToMultiByte(CP_ACP, 0, text, units, out.get(), bytes, nullptr, nullptr);
  return out;
}

namespace {

// Sizes are in units, not bytes: five UTF-8 bytes with one two-byte character give 4 units and a
// block of 5.
HeapWideText ToWideText(UINT codePage, const char* text) {
  if (!text) return nullptr;
  const int bytes = static_cast<int>(std::strlen(text));
  const int units = bytes ? MultiByteToWideChar(codePage, 0, text, bytes, nullptr, 0) : 0;
  if (bytes && units <= 0) return nullptr;
  HeapWideText out(static_cast<WCHAR*>(HeapZeroAlloc((static_cast<size_t>(units) + 1) * sizeof(WCHAR))));
  if (out && units) MultiByteToWideChar(codePage, 0, text, bytes, out.get(), units);
  return out;
}

// Independent of the locale; bytes outside A-Z must match exactly.
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

HeapWideText AnsiToWideText(const char* text) { return ToWideText(CP_ACP, text); }

HeapWideText Utf8ToWideText(const char* text) { return ToWideText(CP_UTF8, text); }

bool SameNameNoCase(std::u16string_view a, std::u16string_view b) {
  // A failed comparison returns 0, which is not CSTR_EQUAL, so it counts as different.
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

bool SameAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

const char* FindChar(const char* text, char c) {
  // Unlike strchr, a search for the NUL itself gives null, because the loop ends there.
  if (!text) return nullptr;
  for (; *text; ++text)
    if (*text == c) return text;
  return nullptr;
}

int CompareBytes(const void* a, const void* b, size_t n) {
  const auto* p = static_cast<const unsigned char*>(a);
  const auto* q = static_cast<const unsigned char*>(b);
  for (size_t i = 0; i < n; ++i)
    if (p[i] != q[i]) return static_cast<int>(p[i]) - static_cast<int>(q[i]);
  return 0;
}

}  // namespace jobmon
