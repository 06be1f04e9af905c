#include "compat/profile.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "compat/codepage.h"
#include "compat/fileapi.h"

namespace {

template <class Char>
bool IsBlank(Char c) {
  return c == Char(' ') || c == Char('\t');
}

template <class Char>
std::basic_string_view<Char> Trim(std::basic_string_view<Char> s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

template <class Char>
Char FoldAscii(Char c) {
  return (c >= Char('A') && c <= Char('Z')) ? Char(c - Char('A') + Char('a')) : c;
}

template <class Char>
bool EqualNoCase(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// The entries of the first section named `name` in `text`.
template <class Char>
std::vector<std::basic_string<Char>> SectionEntries(std::basic_string_view<Char> text,
                                                    std::basic_string_view<Char> name) {
  using View = std::basic_string_view<Char>;
  std::vector<std::basic_string<Char>> entries;
  bool inSection = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = pos;
    while (end < text.size() && text[end] != Char('\n') && text[end] != Char('\r')) ++end;
    const View line = Trim(text.substr(pos, end - pos));
    pos = end;
    if (pos < text.size() && text[pos] == Char('\r')) ++pos;
    if (pos < text.size() && text[pos] == Char('\n')) ++pos;

    if (!line.empty() && line.front() == Char('[')) {
      const size_t close = line.find(Char(']'));
      if (inSection) break;  // the first occurrence only
      const View section = Trim(line.substr(1, close == View::npos ? View::npos : close - 1));
      inSection = EqualNoCase(section, name);
      continue;
    }
    if (!inSection || line.empty() || line.front() == Char(';')) continue;
    const size_t eq = line.find(Char('='));
    if (eq == View::npos) {
      entries.emplace_back(line);
    } else {
      std::basic_string<Char> entry(Trim(line.substr(0, eq)));
      entry += Char('=');
      entry += Trim(line.substr(eq + 1));
      entries.push_back(std::move(entry));
    }
  }
  return entries;
}

// Packs entries into a double-NUL-ended list of `size` characters.
template <class Char>
DWORD PackEntries(const std::vector<std::basic_string<Char>>& entries, Char* out, DWORD size) {
  if (!out || size < 2) return 0;
  DWORD used = 0;
  for (const auto& e : entries) {
    // Room for this entry, its NUL and the list's final NUL.
    if (static_cast<size_t>(used) + e.size() + 2 > size) {
      if (used < size - 2) std::copy_n(e.data(), size - 2 - used, out + used);
      out[size - 2] = Char(0);
      out[size - 1] = Char(0);
      return size - 2;
    }
    std::copy(e.begin(), e.end(), out + used);
    used += static_cast<DWORD>(e.size());
    out[used++] = Char(0);
  }
  out[used] = Char(0);
  if (used == 0) out[1] = Char(0);
  return used;
}

bool ReadWholeFile(const std::u16string& windowsPath, std::string& bytes) {
  if (windowsPath.empty()) return false;
  std::ifstream in(compat::ResolvePath(windowsPath), std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

std::u16string AnsiToWide(const char* text) {
  if (!text || !*text) return {};
  const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

template <class Char>
DWORD EmptyResult(Char* out, DWORD size) {
  if (out && size >= 2) out[0] = out[1] = Char(0);
  return 0;
}

}  // namespace

extern "C" {

DWORD GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
  std::string bytes;
  if (!lpAppName || !lpFileName || !ReadWholeFile(AnsiToWide(lpFileName), bytes)) {
    return EmptyResult(lpReturnedString, nSize);
  }
  return PackEntries(SectionEntries<char>(bytes, lpAppName), lpReturnedString, nSize);
}

DWORD GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
  std::string bytes;
  if (!lpAppName || !lpFileName || !ReadWholeFile(lpFileName, bytes)) return EmptyResult(lpReturnedString, nSize);
  std::u16string text;
  if (!bytes.empty()) {
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (n > 0) {
      text.resize(static_cast<size_t>(n));
      MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
    }
  }
  return PackEntries(SectionEntries<char16_t>(text, lpAppName), lpReturnedString, nSize);
}

}  // extern "C"
