/*
 * Converts text between UTF-16 and a narrow code page, either into a new GlobalAlloc block or into
 * a buffer the caller owns. The conversions settle the page through ResolveCodePage, ask the
 * system for the length, convert, and treat a second count that differs from the first as failure.
 */
#include "render/entry/ansi_text.h"

#include <cstring>
#include <string>

#include "compat/memory.h"

namespace render {

UINT ResolveCodePage(UINT codePage) {
  return codePage != 0 && IsValidCodePage(codePage) ? codePage : GetACP();
}

CHAR* WideToAnsiAlloc(const WCHAR* wide, UINT codePage) {
  if (!wide) return nullptr;
  const UINT cp = ResolveCodePage(codePage);
  // Length -1 makes the count include the terminating NUL, so even an empty text needs 1 and a
  // result of 0 can only mean failure.
  const int needed = WideCharToMultiByte(cp, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return nullptr;
  auto* text = static_cast<CHAR*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(needed)));
  if (!text) return nullptr;
  if (WideCharToMultiByte(cp, 0, wide, -1, text, needed, nullptr, nullptr) != needed) {
    GlobalFree(text);
    return nullptr;
  }
  return text;
}

WCHAR* AnsiToWideAlloc(const CHAR* ansi, UINT codePage) {
  if (!ansi) return nullptr;
  const UINT cp = ResolveCodePage(codePage);
  // The conversion's own count: one unit per character, a double-byte
  // character counted once.
  const int needed = MultiByteToWideChar(cp, 0, ansi, -1, nullptr, 0);
  if (needed <= 0) return nullptr;
  auto* text = static_cast<WCHAR*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(needed) * sizeof(WCHAR)));
  if (!text) return nullptr;
  if (MultiByteToWideChar(cp, 0, ansi, -1, text, needed) != needed) {
    GlobalFree(text);
    return nullptr;
  }
  return text;
}

int AnsiToWideBuffer(const CHAR* ansi, WCHAR* buffer, int size, UINT codePage) {
  if (!ansi || !buffer) return 0;
  const size_t length = std::strlen(ansi);
  if (size <= 0) {
    // Keeps the length plus one within an int.
    if (length >= static_cast<size_t>(INT32_MAX)) return 0;
    size = static_cast<int>(length) + 1;
  }
  // Both ends are set before converting, so a failed conversion leaves an empty text.
  buffer[size - 1] = u'\0';
  buffer[0] = u'\0';
  if (length == 0) return 0;
  const UINT cp = ResolveCodePage(codePage);
  const int needed = MultiByteToWideChar(cp, 0, ansi, static_cast<int>(length), nullptr, 0);
  if (needed <= 0) return 0;
  // Converted in full first, because MultiByteToWideChar fails on a short buffer instead of
  // cutting.
  std::u16string wide(static_cast<size_t>(needed), u'\0');
  if (MultiByteToWideChar(cp, 0, ansi, static_cast<int>(length), wide.data(), needed) != needed) return 0;
  // One place is kept for the NUL: "abcdef" with size 4 copies min(6, 3) = 3.
  const int copied = needed < size - 1 ? needed : size - 1;
  std::memcpy(buffer, wide.data(), static_cast<size_t>(copied) * sizeof(WCHAR));
  buffer[copied] = u'\0';
  return copied;
}

}  // namespace render
