// The engine's font services that need no font object: glyph sets of a code
// page, text in the ANSI code page and resources of a resource module.
#include "compat/winddi_font.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "compat/codepage.h"
#include "compat/memory.h"
#include "compat/resource.h"

extern "C" {

FD_GLYPHSET* EngComputeGlyphSet(INT nCodePage, INT nFirstChar, INT cChars) {
  const UINT page = nCodePage == 0 ? GetACP() : static_cast<UINT>(nCodePage);
  // The range must end inside one byte's 256 values: first 200 with count 56 passes, 200 with 57
  // gives 257 and is refused. The sign of nCodePage is tested on the original argument because the
  // cast turns -3 into a large unsigned number.
  if (nCodePage < 0 || !IsValidCodePage(page) || nFirstChar < 0 || cChars <= 0 || nFirstChar + cChars > 256) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // (character, code) of every code that is a character on its own, in
  // the order of the characters; of codes that give the same character the
  // first stays.
  std::vector<std::pair<WCHAR, HGLYPH>> map;
  for (int code = nFirstChar; code < nFirstChar + cChars; ++code) {
    const CHAR byte = static_cast<CHAR>(code);
    WCHAR wc = 0;
    if (IsDBCSLeadByteEx(page, static_cast<BYTE>(code))) continue;
    // MB_ERR_INVALID_CHARS makes a byte without a character fail here, so it is left out instead
    // of entering the set under a substitute.
    if (MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, &byte, 1, &wc, 1) != 1) continue;
    map.emplace_back(wc, static_cast<HGLYPH>(code));
  }
  // The entries were added in code order and a stable sort keeps that order among equal
  // characters, so the unique pass below retains the lowest code.
  std::stable_sort(map.begin(), map.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  map.erase(std::unique(map.begin(), map.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
            map.end());

  // Runs of consecutive characters.
  std::vector<std::pair<size_t, size_t>> runs;  // first entry, count
  for (size_t i = 0; i < map.size(); ++i) {
    // A run exists only once i is at least 1, which keeps map[i - 1] in range. Characters A, B, C,
    // E give the runs (0, 3) and (3, 1).
    if (!runs.empty() && map[i].first == map[i - 1].first + 1 && runs.back().second < 0xFFFF)
      ++runs.back().second;
    else
      runs.emplace_back(i, 1);
  }

  // One block holds the structure, its runs and then the handles. With one run the handles start
  // at byte 16 + 16 = 32; an empty set still reserves its one declared run.
  const size_t header = offsetof(FD_GLYPHSET, awcrun) + std::max<size_t>(runs.size(), 1) * sizeof(WCRUN);
  const size_t bytes = header + map.size() * sizeof(HGLYPH);
  auto* set = static_cast<FD_GLYPHSET*>(GlobalAlloc(GPTR, bytes));
  if (!set) return nullptr;
  set->cjThis = static_cast<ULONG>(bytes);
  set->flAccel = 0;
  set->cGlyphsSupported = static_cast<ULONG>(map.size());
  set->cRuns = static_cast<ULONG>(runs.size());
  auto* handles = reinterpret_cast<HGLYPH*>(reinterpret_cast<BYTE*>(set) + header);
  for (size_t i = 0; i < map.size(); ++i) handles[i] = map[i].second;
  WCRUN* run = set->awcrun;
  for (const auto& [start, count] : runs) {
    run->wcLow = map[start].first;
    run->cGlyphs = static_cast<USHORT>(count);
    // This is an absolute pointer into the same block, so a bytewise copy of the set would still
    // refer to the original's handles.
    run->phg = handles + start;
    ++run;
  }
  return set;
}

void EngUnicodeToMultiByteN(LPSTR MultiByteString, ULONG MaxBytesInMultiByteString, ULONG* BytesInMultiByteString,
                            PWSTR UnicodeString, ULONG BytesInUnicodeString) {
  ULONG written = 0;
  if (MultiByteString && UnicodeString) {
    const UINT page = GetACP();
    // An odd trailing byte is dropped: 5 bytes give 2 units.
    const ULONG units = BytesInUnicodeString / sizeof(WCHAR);
    for (ULONG i = 0; i < units;) {
      // One character: a surrogate pair counts as one.
      int n = 1;
      if (i + 1 < units && UnicodeString[i] >= 0xD800 && UnicodeString[i] < 0xDC00 && UnicodeString[i + 1] >= 0xDC00 &&
          UnicodeString[i + 1] < 0xE000)
        n = 2;
      CHAR out[8];
      const int k = WideCharToMultiByte(page, 0, UnicodeString + i, n, out, sizeof out, nullptr, nullptr);
      // The limit is tested before the copy, so no partial character reaches the caller. Two
      // double-byte characters with a limit of 3 leave 2 bytes written, since 2 + 2 exceeds 3.
      if (k <= 0 || written + static_cast<ULONG>(k) > MaxBytesInMultiByteString) break;
      std::memcpy(MultiByteString + written, out, static_cast<size_t>(k));
      written += static_cast<ULONG>(k);
      i += static_cast<ULONG>(n);
    }
  }
  if (BytesInMultiByteString) *BytesInMultiByteString = written;
}

PVOID EngFindResource(HANDLE h, int iName, int iType, PULONG pulSize) {
  if (pulSize) *pulSize = 0;
  // Both numbers must fit the 16 bits that MAKEINTRESOURCEW keeps; 70000 would otherwise be looked
  // up as 4464.
  if (!h || iName <= 0 || iName > 0xFFFF || iType <= 0 || iType > 0xFFFF) return nullptr;
  auto module = static_cast<HMODULE>(h);
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(iName), MAKEINTRESOURCEW(iType));
  if (!found) return nullptr;
  void* data = LockResource(LoadResource(module, found));
  if (!data) return nullptr;
  if (pulSize) *pulSize = SizeofResource(module, found);
  return data;
}

}  // extern "C"
