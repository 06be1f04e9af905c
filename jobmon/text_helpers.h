// Text and buffer helpers over the monitor's heap. Every result is a new
// heap block that the caller owns; a failed allocation gives null (or
// false) and leaves the caller's buffers as they were.
#pragma once

#include <cstddef>
#include <string_view>

#include "compat/win_types.h"
#include "jobmon/heap.h"

namespace jobmon {

// A heap copy of a narrow or wide text with its NUL; null for null.
HeapText CopyText(const char* text);
HeapWideText CopyWideText(LPCWSTR text);

// Appends `n` bytes to `buffer` of `length` bytes: a new block holds both
// and the old one is freed. False when the new block cannot be had (the
// buffer is then unchanged).
bool AppendBytes(HeapBuffer<BYTE>& buffer, DWORD& length, const void* data, DWORD n);
// Appends `more` to the NUL-terminated `text` (null counts as ""); same
// rules as AppendBytes.
bool AppendText(HeapText& text, const char* more);
// Drops the first `n` bytes of `buffer` (all of them when n >= length).
void DropFront(HeapBuffer<BYTE>& buffer, DWORD& length, DWORD n);

// A wide text in the system's ANSI code page, ANSI text as wide text, and
// UTF-8 as wide text.
HeapText WideToAnsiText(LPCWSTR text);
HeapWideText AnsiToWideText(const char* text);
HeapWideText Utf8ToWideText(const char* text);

// Names (ports, printers, drivers) compared as the spooler compares them:
// unit by unit after the platform's upper case (CompareStringOrdinal).
bool SameNameNoCase(std::u16string_view a, std::u16string_view b);
// Narrow ASCII text compared without regard to the case of A-Z (device-ID
// keys and models, host names).
bool SameAsciiNoCase(std::string_view a, std::string_view b);

// The first `c` in the NUL-terminated `text`, null when there is none.
const char* FindChar(const char* text, char c);
// The difference of the first differing pair of the `n` bytes (as unsigned
// bytes), 0 when they are equal.
int CompareBytes(const void* a, const void* b, size_t n);

// Length of a NUL-terminated wide text.
size_t WideLength(LPCWSTR text);

}  // namespace jobmon
