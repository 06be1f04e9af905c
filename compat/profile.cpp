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

// The file's text in UTF-16 (converted from the ANSI code page).
std::u16string WideText(const std::string& bytes) {
  std::u16string text;
  if (!bytes.empty()) {
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (n > 0) {
      text.resize(static_cast<size_t>(n));
      MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
    }
  }
  return text;
}

// The names of all sections of `text`, first occurrences only, in order.
std::vector<std::u16string> SectionNames(std::u16string_view text) {
  std::vector<std::u16string> names;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = pos;
    while (end < text.size() && text[end] != u'\n' && text[end] != u'\r') ++end;
    const std::u16string_view line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line.front() != u'[') continue;
    const size_t close = line.find(u']');
    const std::u16string_view name = Trim(line.substr(1, close == std::u16string_view::npos ? close : close - 1));
    bool seen = false;
    for (const auto& n : names) seen = seen || EqualNoCase<char16_t>(n, name);
    if (!seen) names.emplace_back(name);
  }
  return names;
}

// Copies `value` and a NUL into `out` (`size` units), cut to size - 1.
DWORD CopyValue(std::u16string_view value, LPWSTR out, DWORD size) {
  if (!out || size == 0) return 0;
  const DWORD n = static_cast<DWORD>(std::min<size_t>(value.size(), size - 1));
  std::copy_n(value.data(), n, out);
  out[n] = u'\0';
  return n;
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
  return PackEntries(SectionEntries<char16_t>(WideText(bytes), lpAppName), lpReturnedString, nSize);
}

DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault, LPWSTR lpReturnedString,
                               DWORD nSize, LPCWSTR lpFileName) {
  if (!lpReturnedString || nSize == 0) return 0;
  std::string bytes;
  const bool read = lpFileName && ReadWholeFile(lpFileName, bytes);
  if (!lpAppName || !lpKeyName) {
    std::vector<std::u16string> names;
    if (read && !lpAppName) {
      names = SectionNames(WideText(bytes));
    } else if (read) {
      for (const auto& entry : SectionEntries<char16_t>(WideText(bytes), lpAppName)) {
        const size_t eq = entry.find(u'=');
        if (eq != std::u16string::npos) names.push_back(entry.substr(0, eq));
      }
    }
    if (nSize < 2) {
      lpReturnedString[0] = u'\0';
      return 0;
    }
    return PackEntries(names, lpReturnedString, nSize);
  }
  if (read) {
    const std::u16string_view key(lpKeyName);
    for (const auto& entry : SectionEntries<char16_t>(WideText(bytes), lpAppName)) {
      const size_t eq = entry.find(u'=');
      if (eq == std::u16string::npos || !EqualNoCase<char16_t>(std::u16string_view(entry).substr(0, eq), key)) {
        continue;
      }
      std::u16string_view value = std::u16string_view(entry).substr(eq + 1);
      if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
      }
      return CopyValue(value, lpReturnedString, nSize);
    }
  }
  return CopyValue(lpDefault ? std::u16string_view(lpDefault) : std::u16string_view(), lpReturnedString, nSize);
}

}  // extern "C"
