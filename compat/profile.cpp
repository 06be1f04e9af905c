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

// The file's text converted from the ANSI code page; empty when it is missing.
std::u16string ReadWideText(const std::u16string& windowsPath) {
  std::string bytes;
  ReadWholeFile(windowsPath, bytes);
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

// The section names of `text`, each once (the first spelling), in order.
std::vector<std::u16string> SectionNames(std::u16string_view text) {
  std::vector<std::u16string> names;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = pos;
    while (end < text.size() && text[end] != u'\n' && text[end] != u'\r') ++end;
    const std::u16string_view line = Trim(text.substr(pos, end - pos));
    pos = end;
    if (pos < text.size() && text[pos] == u'\r') ++pos;
    if (pos < text.size() && text[pos] == u'\n') ++pos;
    if (line.empty() || line.front() != u'[') continue;
    const size_t close = line.find(u']');
    const std::u16string_view name = Trim(line.substr(1, close == std::u16string_view::npos ? std::u16string_view::npos : close - 1));
    const bool seen = std::any_of(names.begin(), names.end(), [&](const std::u16string& n) {
      return EqualNoCase<char16_t>(n, name);
    });
    if (!seen) names.emplace_back(name);
  }
  return names;
}

// Copies `text` cut to size - 1 characters, NUL-terminated.
DWORD CopyText(std::u16string_view text, char16_t* out, DWORD size) {
  if (!out || size == 0) return 0;
  const DWORD n = static_cast<DWORD>(std::min<size_t>(text.size(), size - 1));
  std::copy_n(text.data(), n, out);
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

DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault, LPWSTR lpReturnedString,
                               DWORD nSize, LPCWSTR lpFileName) {
  const std::u16string text = lpFileName ? ReadWideText(lpFileName) : std::u16string();
  if (!lpAppName) {
    if (!lpReturnedString || nSize == 0) return 0;
    if (nSize == 1) {
      lpReturnedString[0] = u'\0';
      return 0;
    }
    return PackEntries(SectionNames(text), lpReturnedString, nSize);
  }
  const std::vector<std::u16string> entries = SectionEntries<char16_t>(text, lpAppName);
  if (!lpKeyName) {
    if (!lpReturnedString || nSize == 0) return 0;
    if (nSize == 1) {
      lpReturnedString[0] = u'\0';
      return 0;
    }
    std::vector<std::u16string> keys;
    for (const auto& e : entries) keys.push_back(e.substr(0, e.find(u'=')));
    return PackEntries(keys, lpReturnedString, nSize);
  }
  const std::u16string_view key = Trim(std::u16string_view(lpKeyName));
  for (const auto& e : entries) {
    const size_t eq = e.find(u'=');
    const std::u16string_view entryKey = std::u16string_view(e).substr(0, eq);
    if (!EqualNoCase(entryKey, key)) continue;
    std::u16string_view value = eq == std::u16string::npos ? std::u16string_view() : std::u16string_view(e).substr(eq + 1);
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return CopyText(value, lpReturnedString, nSize);
  }
  std::u16string_view fallback = lpDefault ? std::u16string_view(lpDefault) : std::u16string_view();
  while (!fallback.empty() && IsBlank(fallback.back())) fallback.remove_suffix(1);
  return CopyText(fallback, lpReturnedString, nSize);
}

}  // extern "C"
