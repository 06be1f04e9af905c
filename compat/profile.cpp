#include "compat/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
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

// A file that begins with the byte-order mark FF FE is UTF-16LE text (the
// platform's rule for profile files); any other is text of the ANSI code
// page.
constexpr char kUtf16Mark[] = "\xFF\xFE";

bool IsUtf16Text(std::string_view bytes) { return bytes.substr(0, 2) == std::string_view(kUtf16Mark, 2); }

// The UTF-16LE units after the mark; an odd last byte is dropped.
std::u16string Utf16Units(std::string_view bytes) {
  bytes.remove_prefix(2);
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  }
  return units;
}

// The text of a file's bytes: UTF-16 after the mark, else converted from the
// ANSI code page.
std::u16string DecodeText(const std::string& bytes) {
  if (IsUtf16Text(bytes)) return Utf16Units(bytes);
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

// The file's text; empty when it is missing.
std::u16string ReadWideText(const std::u16string& windowsPath) {
  std::string bytes;
  ReadWholeFile(windowsPath, bytes);
  return DecodeText(bytes);
}

// The section names of `text`, each once (the first spelling), in order;
// an empty name ("[]") is left out.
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
    if (name.empty()) continue;  // would end a double-NUL list early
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

// The value of the first entry of `key` among `entries`, with a matching
// pair of quotes removed; nullopt when there is none.
std::optional<std::u16string_view> FindValue(const std::vector<std::u16string>& entries, std::u16string_view key) {
  key = Trim(key);
  for (const auto& e : entries) {
    const size_t eq = e.find(u'=');
    const std::u16string_view entryKey = std::u16string_view(e).substr(0, eq);
    if (!EqualNoCase(entryKey, key)) continue;
    std::u16string_view value = eq == std::u16string::npos ? std::u16string_view() : std::u16string_view(e).substr(eq + 1);
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return value;
  }
  return std::nullopt;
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
  if (IsUtf16Text(bytes)) {  // the entries in the ANSI code page, as the W form's would be converted
    std::vector<std::string> entries;
    for (const std::u16string& e : SectionEntries<char16_t>(Utf16Units(bytes), AnsiToWide(lpAppName))) {
      const int n = WideCharToMultiByte(CP_ACP, 0, e.data(), static_cast<int>(e.size()), nullptr, 0, nullptr,
                                        nullptr);
      std::string entry(n > 0 ? static_cast<size_t>(n) : 0, '\0');
      if (n > 0) WideCharToMultiByte(CP_ACP, 0, e.data(), static_cast<int>(e.size()), entry.data(), n, nullptr, nullptr);
      entries.push_back(std::move(entry));
    }
    return PackEntries(entries, lpReturnedString, nSize);
  }
  return PackEntries(SectionEntries<char>(bytes, lpAppName), lpReturnedString, nSize);
}

DWORD GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
  std::string bytes;
  if (!lpAppName || !lpFileName || !ReadWholeFile(lpFileName, bytes)) return EmptyResult(lpReturnedString, nSize);
  return PackEntries(SectionEntries<char16_t>(DecodeText(bytes), lpAppName), lpReturnedString, nSize);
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
  if (const auto value = FindValue(entries, lpKeyName)) return CopyText(*value, lpReturnedString, nSize);
  std::u16string_view fallback = lpDefault ? std::u16string_view(lpDefault) : std::u16string_view();
  while (!fallback.empty() && IsBlank(fallback.back())) fallback.remove_suffix(1);
  return CopyText(fallback, lpReturnedString, nSize);
}

DWORD GetPrivateProfileSectionNamesW(LPWSTR lpszReturnBuffer, DWORD nSize, LPCWSTR lpFileName) {
  if (!lpszReturnBuffer || nSize == 0) return 0;
  if (nSize == 1) {
    lpszReturnBuffer[0] = u'\0';
    return 0;
  }
  const std::u16string text = lpFileName ? ReadWideText(lpFileName) : std::u16string();
  return PackEntries(SectionNames(text), lpszReturnBuffer, nSize);
}

}  // extern "C"

namespace {

// The two encodings a profile file is written in: the ANSI code page, or
// UTF-16LE after the byte-order mark. Each turns its stored text into
// UTF-16 for the reader's rules, and UTF-16 into stored text (false when a
// unit has no representation).
struct AnsiEncoding {
  using Char = char;
  static std::u16string ToWide(std::string_view text);
  static bool FromWide(std::u16string_view text, std::string& out);
};
struct Utf16Encoding {
  using Char = char16_t;
  static std::u16string ToWide(std::u16string_view text) { return std::u16string(text); }
  static bool FromWide(std::u16string_view text, std::u16string& out) {
    out.assign(text);
    return true;
  }
};

// One line of an INI file as it is stored: its text and its own line end.
template <class Char>
struct IniLine {
  std::basic_string<Char> text;
  std::basic_string<Char> eol;
};

enum class LineKind { kOther, kSection, kEntry };

struct ParsedLine {
  LineKind kind = LineKind::kOther;
  std::u16string name;  // section name or entry key
};

std::u16string AnsiEncoding::ToWide(std::string_view bytes) {
  if (bytes.empty()) return {};
  // ASCII is the same in every ANSI page: no converter needed.
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return std::u16string(bytes.begin(), bytes.end());
  }
  const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
  return out;
}

bool AnsiEncoding::FromWide(std::u16string_view text, std::string& out) {
  out.clear();
  if (text.empty()) return true;
  const bool utf8 = GetACP() == CP_UTF8;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : 0;
  BOOL usedDefault = FALSE;
  BOOL* used = utf8 ? nullptr : &usedDefault;
  const int len = static_cast<int>(text.size());
  const int n = WideCharToMultiByte(CP_ACP, flags, text.data(), len, nullptr, 0, nullptr, used);
  if (n <= 0 || usedDefault) return false;
  out.resize(static_cast<size_t>(n));
  return WideCharToMultiByte(CP_ACP, flags, text.data(), len, out.data(), n, nullptr, used) == n && !usedDefault;
}

template <class Char>
std::vector<IniLine<Char>> SplitLines(std::basic_string_view<Char> text) {
  std::vector<IniLine<Char>> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = pos;
    while (end < text.size() && text[end] != Char('\n') && text[end] != Char('\r')) ++end;
    IniLine<Char> line{std::basic_string<Char>(text.substr(pos, end - pos)), {}};
    pos = end;
    if (pos < text.size() && text[pos] == Char('\r')) line.eol += text[pos++];
    if (pos < text.size() && text[pos] == Char('\n')) line.eol += text[pos++];
    lines.push_back(std::move(line));
  }
  return lines;
}

// Classifies a line by the reader's rules (CR and LF never occur inside a
// line, and are never trail bytes of a double-byte page).
template <class Encoding>
ParsedLine ParseLine(const IniLine<typename Encoding::Char>& line) {
  const std::u16string wide = Encoding::ToWide(line.text);
  const std::u16string_view text = Trim(std::u16string_view(wide));
  ParsedLine parsed;
  if (text.empty() || text.front() == u';') return parsed;
  if (text.front() == u'[') {
    const size_t close = text.find(u']');
    parsed.kind = LineKind::kSection;
    parsed.name = Trim(text.substr(1, close == std::u16string_view::npos ? std::u16string_view::npos : close - 1));
    return parsed;
  }
  parsed.kind = LineKind::kEntry;
  parsed.name = Trim(text.substr(0, text.find(u'=')));
  return parsed;
}

bool HasLineBreak(std::u16string_view s) { return s.find_first_of(u"\r\n") != std::u16string_view::npos; }

// The checks that keep a written name or value from reading back as other lines.
bool ValidWrite(const char16_t* section, const char16_t* key, const char16_t* value) {
  if (!section) return false;
  const std::u16string_view name(section);
  if (HasLineBreak(name) || name.find(u']') != std::u16string_view::npos) return false;
  if (key) {
    const std::u16string_view k = Trim(std::u16string_view(key));
    if (k.empty() || HasLineBreak(k) || k.find(u'=') != std::u16string_view::npos || k.front() == u'[' ||
        k.front() == u';') {
      return false;
    }
  }
  return !value || !HasLineBreak(value);
}

// Applies one write (value), key deletion (no value) or section deletion (no
// key) to `lines`; false when nothing changed. `entryLine` and the section's
// name are in the file's encoding already (checked by the caller).
template <class Encoding>
bool EditLines(std::vector<IniLine<typename Encoding::Char>>& lines, std::u16string_view section, const char16_t* key,
               const std::basic_string<typename Encoding::Char>* entryLine) {
  using Char = typename Encoding::Char;
  using String = std::basic_string<Char>;
  const String crlf{Char('\r'), Char('\n')};
  std::vector<ParsedLine> parsed;
  parsed.reserve(lines.size());
  for (const auto& l : lines) parsed.push_back(ParseLine<Encoding>(l));
  const auto isHeaderOf = [&](size_t i) {
    return parsed[i].kind == LineKind::kSection && EqualNoCase<char16_t>(parsed[i].name, Trim(section));
  };
  const auto blockEnd = [&](size_t header) {
    size_t i = header + 1;
    while (i < lines.size() && parsed[i].kind != LineKind::kSection) ++i;
    return i;
  };

  if (!key) {  // delete every section of that name
    bool changed = false;
    std::vector<IniLine<Char>> kept;
    for (size_t i = 0; i < lines.size();) {
      if (isHeaderOf(i)) {
        i = blockEnd(i);
        changed = true;
        continue;
      }
      kept.push_back(std::move(lines[i]));
      ++i;
    }
    if (changed) lines = std::move(kept);
    return changed;
  }

  const std::u16string_view keyName = Trim(std::u16string_view(key));
  size_t header = 0;
  while (header < lines.size() && !isHeaderOf(header)) ++header;
  if (header == lines.size()) {
    if (!entryLine) return false;
    String head;
    std::u16string headWide = u"[";
    headWide += section;
    headWide += u"]";
    Encoding::FromWide(headWide, head);  // checked by the caller
    if (!lines.empty() && lines.back().eol.empty()) lines.back().eol = crlf;
    lines.push_back({std::move(head), crlf});
    lines.push_back({*entryLine, crlf});
    return true;
  }
  const size_t end = blockEnd(header);
  const auto isKey = [&](size_t i) {
    return parsed[i].kind == LineKind::kEntry && EqualNoCase<char16_t>(parsed[i].name, keyName);
  };
  if (!entryLine) {  // delete every entry of the key in the first section
    bool changed = false;
    for (size_t i = end; i-- > header + 1;) {
      if (isKey(i)) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
      }
    }
    return changed;
  }
  for (size_t i = header + 1; i < end; ++i) {
    if (isKey(i)) {
      lines[i].text = *entryLine;
      if (lines[i].eol.empty()) lines[i].eol = crlf;
      return true;
    }
  }
  size_t after = end;  // insert after the last non-blank line of the block
  while (after > header + 1 && Trim(std::basic_string_view<Char>(lines[after - 1].text)).empty()) --after;
  if (lines[after - 1].eol.empty()) lines[after - 1].eol = crlf;
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(after), IniLine<Char>{*entryLine, crlf});
  return true;
}

// One write, deletion of a key or deletion of a section on the stored text
// `stored` (the file's bytes after any byte-order mark) in `Encoding`: the
// new text in `content`, or false with the last error set when the write
// cannot be stored (ERROR_NO_UNICODE_TRANSLATION), or nothing changed (the
// last error then ERROR_SUCCESS).
template <class Encoding>
bool EditText(std::basic_string_view<typename Encoding::Char> stored, const char16_t* section, const char16_t* key,
              const char16_t* value, std::basic_string<typename Encoding::Char>& content) {
  using String = std::basic_string<typename Encoding::Char>;
  String entryLine;
  if (key && value) {
    std::u16string wide(Trim(std::u16string_view(key)));
    wide += u'=';
    wide += value;
    String head;
    if (!Encoding::FromWide(wide, entryLine) || !Encoding::FromWide(std::u16string(u"[") + section + u"]", head)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return false;
    }
  }
  auto lines = SplitLines(stored);
  if (!EditLines<Encoding>(lines, section, key, key && value ? &entryLine : nullptr)) {
    SetLastError(ERROR_SUCCESS);
    return false;
  }
  content.clear();
  for (const auto& l : lines) {
    content += l.text;
    content += l.eol;
  }
  return true;
}

std::mutex& WriteLock() {
  static std::mutex lock;
  return lock;
}

// Replaces the host file `target` by `content`: a temporary file in its
// folder renamed over it, so readers and a crash of this process see the
// old file or the new one. Not flushed to the disk (as the platform's
// writer does not), which keeps a save of many keys quick.
bool ReplaceFile(const std::filesystem::path& target, const std::string& content, bool existed, mode_t mode) {
  static std::atomic<unsigned> counter{0};
  std::string name(1, '.');
  name += target.filename().string();
  name += ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
  const std::filesystem::path temp = target.parent_path() / name;
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, existed ? (mode & 07777) : 0666);
  if (fd < 0) {
    SetLastError(errno == EACCES || errno == EROFS ? ERROR_ACCESS_DENIED : ERROR_WRITE_FAULT);
    return false;
  }
  bool ok = true;
  size_t done = 0;
  while (ok && done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  if (ok && existed) ::fchmod(fd, mode & 07777);
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = false;
  if (!ok) {
    const int saved = errno;
    ::unlink(temp.c_str());
    SetLastError(saved == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
  }
  return ok;
}

BOOL WriteProfile(const char16_t* section, const char16_t* key, const char16_t* value, const char16_t* file) {
  if (!file || !*file || !ValidWrite(section, key, value)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }

  std::lock_guard<std::mutex> guard(WriteLock());
  const std::filesystem::path host = compat::ResolvePath(file);
  struct stat st {};
  const bool existed = ::stat(host.c_str(), &st) == 0;
  if (existed && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (existed && (st.st_mode & S_IWUSR) == 0) {  // a read-only file
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  struct stat dir {};
  if (!existed && (::stat(host.parent_path().c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode))) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  std::string bytes;
  if (existed) {
    std::ifstream in(host, std::ios::binary);
    if (!in) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string content;
  if (IsUtf16Text(bytes)) {  // a UTF-16 file stays one: any text can be stored
    std::u16string text;
    if (!EditText<Utf16Encoding>(Utf16Units(bytes), section, key, value, text)) {
      return GetLastError() == ERROR_SUCCESS ? TRUE : FALSE;
    }
    content.assign(kUtf16Mark, 2);
    for (const char16_t unit : text) {
      content += static_cast<char>(unit & 0xFF);
      content += static_cast<char>(unit >> 8);
    }
  } else if (!EditText<AnsiEncoding>(bytes, section, key, value, content)) {
    return GetLastError() == ERROR_SUCCESS ? TRUE : FALSE;  // nothing to delete, or text the page cannot hold
  }
  if (!ReplaceFile(host, content, existed, st.st_mode)) return FALSE;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

}  // namespace

extern "C" {

BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName) {
  return WriteProfile(lpAppName, lpKeyName, lpString, lpFileName);
}

BOOL WritePrivateProfileStructW(LPCWSTR lpszSection, LPCWSTR lpszKey, LPCVOID lpStruct, UINT uSizeStruct,
                                LPCWSTR szFile) {
  if (!lpszKey) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!lpStruct) return WriteProfile(lpszSection, lpszKey, nullptr, szFile);
  const auto* bytes = static_cast<const BYTE*>(lpStruct);
  std::u16string text;
  text.reserve(static_cast<size_t>(uSizeStruct) * 2 + 2);
  unsigned sum = 0;
  for (UINT i = 0; i < uSizeStruct; ++i) {
    text += kHexDigits[bytes[i] >> 4];
    text += kHexDigits[bytes[i] & 0xF];
    sum += bytes[i];
  }
  text += kHexDigits[(sum >> 4) & 0xF];
  text += kHexDigits[sum & 0xF];
  return WriteProfile(lpszSection, lpszKey, text.c_str(), szFile);
}

BOOL GetPrivateProfileStructW(LPCWSTR lpszSection, LPCWSTR lpszKey, LPVOID lpStruct, UINT uSizeStruct, LPCWSTR szFile) {
  if (!lpszSection || !lpszKey || !szFile || (!lpStruct && uSizeStruct != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string text = ReadWideText(szFile);
  const std::vector<std::u16string> entries = SectionEntries<char16_t>(text, lpszSection);
  const auto value = FindValue(entries, lpszKey);
  if (!value) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (value->size() != static_cast<size_t>(uSizeStruct) * 2 + 2) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  std::vector<BYTE> bytes(static_cast<size_t>(uSizeStruct) + 1);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const int hi = HexValue((*value)[2 * i]);
    const int lo = HexValue((*value)[2 * i + 1]);
    if (hi < 0 || lo < 0) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    bytes[i] = static_cast<BYTE>(hi << 4 | lo);
  }
  unsigned sum = 0;
  for (UINT i = 0; i < uSizeStruct; ++i) sum += bytes[i];
  if (static_cast<BYTE>(sum) != bytes[uSizeStruct]) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  if (uSizeStruct) std::copy_n(bytes.data(), uSizeStruct, static_cast<BYTE*>(lpStruct));
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // extern "C"
