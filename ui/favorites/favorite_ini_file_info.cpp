/*
 * Carries one saved setting to and from a profile file through the Windows profile functions.
 * Writing deletes the old file, lays down the byte-order mark, then adds header, comment and one
 * section per value, each value filtered by ExportValue. Reading takes the name first, then walks
 * the section list and passes each value through ImportValue, the counterpart of that filter.
 * CheckHeader is separate: ReadFile does not call it, so a caller that wants the driver match must
 * ask for it. The object holds just the path and a data manager it does not own.
 */
#include "ui/favorites/favorite_ini_file_info.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "compat/icm.h"
#include "framework/constraints/settings_predicates.h"
#include "framework/platform/kp_file.h"
#include "framework/platform/printer_data.h"
#include "framework/platform/spooler_info.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/customize_info.h"

namespace sheetui {

namespace {

constexpr char16_t kModelNameKey[] = u"Model Name";
constexpr char16_t kVersionKey[] = u"DRVVersion";
constexpr char16_t kLanguageKey[] = u"Lang";
constexpr char16_t kCustomizeIdKey[] = u"CustomizeID";
constexpr char16_t kNameKey[] = u"Sel Name";
// Room for a customise id of the file, at the least (characters).
constexpr DWORD kCustomizeIdChars = 255;
// The first size of a list or section read (characters).
constexpr DWORD kFirstReadChars = 2048;

// Where the files that settings name live.
enum class PathKind {
  kDriverFolder,  // the driver directory of the printer's driver
  kColourFolder,  // the system's colour folder
  kFormFolder,    // the form folder: the setting holds the bare name
  kFolder,        // the setting is a folder: never carried
};

// The settings whose values name a file or a folder.
struct PathFeature {
  const char* feature;
  PathKind kind;
};
// A feature missing from this table is carried as plain text in both directions, so a new setting
// that holds a path needs a row here.
constexpr PathFeature kPathFeatures[] = {
    {"wmBitmap", PathKind::kDriverFolder},
    {"FormName", PathKind::kFormFolder},
    {"FormFolder", PathKind::kFolder},
    {"MonitorICCSetting", PathKind::kColourFolder},
    {"InputImageICCSetting", PathKind::kColourFolder},
};

const PathFeature* FindPathFeature(const std::string& feature) {
  for (const PathFeature& p : kPathFeatures)
    if (feature == p.feature) return &p;
  return nullptr;
}

// The text after the last folder separator or drive of `path`.
std::u16string BaseName(const std::u16string& path) {
  // Both "C:\forms\a.frm" and "C:a.frm" give "a.frm". A path that ends in a separator gives an
  // empty text, which ExportValue takes as a value it cannot carry.
  const size_t cut = path.find_last_of(u"\\/:");
  return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

// A name of a file inside one folder: no folder, drive, control character,
// "." or "..".
bool IsBareFileName(const std::u16string& name) {
  // An empty name is refused here, so ImportValue has to deal with its "no file" case before it
  // asks.
  if (name.empty() || name == u"." || name == u"..") return false;
  return std::none_of(name.begin(), name.end(),
                      [](char16_t c) { return c < 0x20 || c == 0x7F || c == u'\\' || c == u'/' || c == u':'; });
}

std::u16string DriverFolder() {
  DWORD needed = 0;
  // This first call is expected to fail for want of room; it is made for the byte count it leaves
  // in `needed`, which stays 0 on other errors.
  GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &needed);
  if (needed < sizeof(WCHAR)) return {};
  // The count is in bytes and the buffer in characters: 82 bytes make 41 characters, plus one
  // zeroed element that ends the string in any case.
  std::vector<WCHAR> buffer(needed / sizeof(WCHAR) + 1, 0);
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(buffer.data()),
                                  static_cast<DWORD>(buffer.size() * sizeof(WCHAR)), &needed)) {
    return {};
  }
  return std::u16string(buffer.data());
}

std::u16string ColourFolder() {
  DWORD size = 0;
  GetColorDirectoryW(nullptr, nullptr, &size);
  if (size < sizeof(WCHAR)) return {};
  // As in DriverFolder, the size is in bytes and one zeroed character is added. The second call
  // still gets the byte size from the first, so the extra element stays untouched.
  std::vector<WCHAR> buffer(size / sizeof(WCHAR) + 1, 0);
  if (!GetColorDirectoryW(nullptr, buffer.data(), &size)) return {};
  return std::u16string(buffer.data());
}

// A double-NUL list or a section read whole: `read(buffer, size)` is asked
// again with twice the room while its answer does not leave two characters
// free (the platform's sign of a list it had to cut). The characters before
// the final NUL; false when the file needs more than `limit` characters.
template <class Read>
bool ReadWhole(Read read, DWORD limit, std::u16string& text) {
  // The room doubles from 2048 characters; with a limit of 1 << 22 the last try is made at exactly
  // that size, and the next doubling ends the loop long before a DWORD could overflow.
  for (DWORD size = kFirstReadChars; size <= limit; size *= 2) {
    std::vector<WCHAR> buffer(size, 0);
    const DWORD n = read(buffer.data(), size);
    // A cut list is reported as size - 2. With 2048 characters of room an answer of 2045 is
    // accepted, while 2046 may be a cut list and is read again with 4096.
    if (n < size - 2) {
      text.assign(buffer.data(), n);
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<std::pair<std::string, std::u16string>> ParseProfileSection(std::u16string_view text) {
  std::vector<std::pair<std::string, std::u16string>> pairs;
  size_t pos = 0;
  while (pos < text.size()) {
    // The last line may lack its NUL; the minimum then ends it at the end of the text, and `pos`
    // moves past the end and stops the loop.
    const size_t end = std::min(text.find(u'\0', pos), text.size());
    const std::u16string_view line = text.substr(pos, end - pos);
    // Just the first "=" splits, so "Keyword=a=b" gives the key "Keyword" and the value "a=b", and
    // "String1=" gives an empty value.
    const size_t equals = line.find(u'=');
    if (line.empty() || equals == std::u16string_view::npos) break;
    pairs.emplace_back(Kppf::WideToUtf8(std::u16string(line.substr(0, equals))),
                       std::u16string(line.substr(equals + 1)));
    pos = end + 1;
  }
  return pairs;
}

CFavoriteINIFileInfo::CFavoriteINIFileInfo(std::u16string path, Kppf::IDataMgr* dataMgr)
    : m_path(std::move(path)), m_dataMgr(dataMgr) {}

CFavoriteINIFileInfo::~CFavoriteINIFileInfo() = default;

bool CFavoriteINIFileInfo::WriteString(const char16_t* section, const char16_t* key, const std::u16string& value) {
  // The value pointer is never null, which matters because a null value would make the platform
  // delete the key; an empty string writes a key with an empty value.
  return WritePrivateProfileStringW(section, key, value.c_str(), m_path.c_str()) != FALSE;
}

std::u16string CFavoriteINIFileInfo::DriverName(DWORD* driverVersion) {
  const HANDLE printer = m_dataMgr ? m_dataMgr->GetPrinter() : nullptr;
  if (!printer) return {};
  Kppf::CPrinterInfoBuffer info(printer, 2);
  if (!info.Refresh()) return {};
  const PRINTER_INFO_2W* record = info.As<PRINTER_INFO_2W>();
  if (!record || !record->pDriverName) return {};
  // A printer may have no DEVMODE, which gives version 0. On the earlier returns the caller's
  // variable keeps what it held, so WriteFile starts it at 0.
  if (driverVersion) *driverVersion = record->pDevMode ? record->pDevMode->dmDriverVersion : 0;
  return std::u16string(record->pDriverName);
}

bool CFavoriteINIFileInfo::GetCustomizeId(std::u16string& id) {
  if (!m_dataMgr) return false;
  Kppf::CDriverCustomizeInfo customize(m_dataMgr->GetDeviceModelMgr(), nullptr, m_dataMgr->GetPrinter());
  if (!customize.IsCustomizedDriver()) return false;
  std::string product;
  // The product id is tried first because it comes from the model's description and not from one
  // printer, so a file that carries it can be read on another printer with the same id.
  if (SUCCEEDED(m_dataMgr->GetGlobalAttribute("*PDCTID:", product)) && !product.empty()) {
    id = Kppf::Utf8ToWide(product);
    return true;
  }
  // Without a product id the file can be read back only on this printer.
  std::u16string identity;
  if (!m_dataMgr->GetPrinter() || !Kppf::GetOrCreatePrinterId(m_dataMgr->GetPrinter(), &identity)) return false;
  id = std::move(identity);
  return true;
}

// Uses the data manager without a null test. WriteFile gets here only after DriverName gave a
// name, which it cannot do without a manager.
bool CFavoriteINIFileInfo::ExportValue(const std::string& feature, const std::u16string& value,
                                       std::u16string& text) {
  std::vector<std::string> security;
  if (SUCCEEDED(m_dataMgr->GetFeatureAttribute(feature, "*Security:", security)) && !security.empty() &&
      security.front() == "Encrypt") {
    return false;  // a secret never leaves the user's store
  }
  const PathFeature* path = FindPathFeature(feature);
  if (!path) {
    text = value;
    return true;
  }
  if (path->kind == PathKind::kFolder) return false;
  text = BaseName(value);
  // An empty value is carried as "no file", but a value whose base name came out empty is not: ""
  // gives true, "C:\a\wm.bmp" gives true with "wm.bmp", and "C:\a\" gives false.
  return text.empty() == value.empty();
}

// Applies the same exclusions as ExportValue again, since the file may hold sections that this
// code did not write. `value` is set only when the result is true.
bool CFavoriteINIFileInfo::ImportValue(const std::string& feature, const std::u16string& text,
                                       std::u16string& value) {
  std::vector<std::string> security;
  if (SUCCEEDED(m_dataMgr->GetFeatureAttribute(feature, "*Security:", security)) && !security.empty() &&
      security.front() == "Encrypt") {
    return false;
  }
  const PathFeature* path = FindPathFeature(feature);
  if (!path) {
    value = text;
    return true;
  }
  if (path->kind == PathKind::kFolder) return false;
  if (text.empty()) {  // no file
    value.clear();
    return true;
  }
  // The test comes before the join below, so that the file named lies directly in the chosen
  // folder; a text such as "..\x.icm" is refused.
  if (!IsBareFileName(text)) return false;
  std::u16string folder;
  switch (path->kind) {
    case PathKind::kDriverFolder:
      folder = DriverFolder();
      break;
    case PathKind::kColourFolder:
      folder = ColourFolder();
      break;
    default:  // the form folder: the setting is the bare name
      value = text;
      return true;
  }
  // With no folder the join would give "\name", a path at the root of the current drive, so the
  // value is dropped instead.
  if (folder.empty()) return false;
  value = folder + u"\\" + text;
  return true;
}

bool CFavoriteINIFileInfo::WriteFile(const FavoriteEntry& entry) {
  // The old file goes first so that none of its sections can mix with the new ones; it is gone
  // even when the driver name then cannot be read.
  DeleteFileW(m_path.c_str());
  DWORD driverVersion = 0;
  const std::u16string driver = DriverName(&driverVersion);
  if (driver.empty()) return false;
  {
    // A file that begins with the byte-order mark is written as UTF-16.
    Kppf::CKpFile file;
    // The mark must be in place before the first WriteString: a file the profile functions create
    // themselves is in the ANSI code page, and characters outside it would be lost.
    static constexpr BYTE kMark[] = {0xFF, 0xFE};
    if (!file.Open(m_path.c_str(), 1) || file.Write(kMark, sizeof kMark) != sizeof kMark) return false;
  }
  if (!WriteString(kHeaderSection, kModelNameKey, driver) ||
      !WriteString(kHeaderSection, kVersionKey, Kppf::Utf8ToWide(std::to_string(driverVersion))) ||
      !WriteString(kHeaderSection, kLanguageKey, Kppf::Utf8ToWide(std::to_string(GetUserDefaultLangID())))) {
    return false;
  }
  std::u16string customizeId;
  // A driver that is not customised gets no key at all, which CheckHeader on such a driver reads
  // as an empty id and accepts.
  if (GetCustomizeId(customizeId)) WriteString(kHeaderSection, kCustomizeIdKey, customizeId);
  if (!WriteString(kHeaderSection, kNameKey, entry.name) || !WriteComment(entry.comment)) return false;
  for (const auto& [feature, value] : entry.values) {
    std::u16string text;
    // A value that is not carried is skipped and the export goes on; only a failed write ends it.
    if (!ExportValue(feature, value, text)) continue;
    if (!WriteString(Kppf::Utf8ToWide(feature).c_str(), kValueKey, text)) return false;
  }
  return true;
}

bool CFavoriteINIFileInfo::WriteComment(const std::u16string& comment) {
  size_t start = 0;
  // The piece after the last CR LF is written too, so the loop runs at least once: "a\r\nb" gives
  // String1=a and String2=b, "a\r\n" gives String1=a and an empty String2.
  for (int line = 1;; ++line) {
    const size_t end = comment.find(u"\r\n", start);
    const std::u16string piece = comment.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    std::u16string key = u"String";
    key += Kppf::Utf8ToWide(std::to_string(line));
    if (!WriteString(kCommentSection, key.c_str(), piece)) return false;
    if (end == std::u16string::npos) return true;
    start = end + 2;
  }
}

bool CFavoriteINIFileInfo::CheckHeader() {
  std::u16string own;
  if (!GetCustomizeId(own)) own.clear();
  // Leaves room for one character more than the own id, so a longer id in the file cannot be cut
  // down to an equal one. An own id of 300 characters gives 302, which reads up to 301; a short
  // one gives 256.
  const DWORD room = std::max<DWORD>(kCustomizeIdChars, static_cast<DWORD>(own.size()) + 1) + 1;
  std::vector<WCHAR> buffer(room, 0);
  const DWORD n = GetPrivateProfileStringW(kHeaderSection, kCustomizeIdKey, u"", buffer.data(), room, m_path.c_str());
  const std::u16string fileId(buffer.data(), n);
  Kppf::CDriverCustomizeInfo customize(m_dataMgr ? m_dataMgr->GetDeviceModelMgr() : nullptr, nullptr,
                                       m_dataMgr ? m_dataMgr->GetPrinter() : nullptr);
  if (m_dataMgr && customize.IsCustomizedDriver()) {
    // A customised driver that could get no id of its own refuses every file, even one whose id is
    // empty too.
    if (own.empty() || fileId != own) return false;
  } else if (!fileId.empty()) {
    return false;
  }
  const std::u16string driver = DriverName(nullptr);
  if (driver.empty()) return false;
  // Room for one character more than the driver name, so that a longer
  // name cannot read as equal.
  const DWORD nameRoom = static_cast<DWORD>(driver.size()) + 2;
  std::vector<WCHAR> name(nameRoom, 0);
  const DWORD m = GetPrivateProfileStringW(kHeaderSection, kModelNameKey, u"", name.data(), nameRoom, m_path.c_str());
  return std::u16string(name.data(), m) == driver;
}

bool CFavoriteINIFileInfo::ReadFile(FavoriteEntry& entry) {
  if (!m_dataMgr) return false;
  DWORD maxLength = kDefaultFavoriteNameLength;
  std::vector<std::string> limit;
  if (SUCCEEDED(m_dataMgr->GetFeatureAttribute("FavoriteNameEdit", "*MaxLength:", limit)) && !limit.empty()) {
    uint32_t parsed = 0;
    // A limit that does not parse leaves the default of 63. The cap keeps the buffer bounded and
    // the + 1 below from overflowing.
    if (Kppf::ParseUnsignedDecimal(limit.front().c_str(), parsed)) maxLength = std::min<DWORD>(parsed, kMaxReadChars);
  }
  std::vector<WCHAR> nameBuffer(static_cast<size_t>(maxLength) + 1, 0);
  const DWORD n =
      GetPrivateProfileStringW(kHeaderSection, kNameKey, u"", nameBuffer.data(), maxLength + 1, m_path.c_str());
  std::u16string name(nameBuffer.data(), n);
  if (name.empty()) return false;
  Kppf::IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr();
  // The read above counted characters, this cut counts bytes: with a limit of 63, a name of 40
  // two-byte characters is cut to 31, which take 62 bytes. Without a model manager the system's
  // ANSI code page is used.
  Kppf::TruncateToByteLimit(name, manager ? Kppf::GetModelCodePage(*manager) : GetACP(), maxLength);
  // Tested again because the cut can leave nothing, as when the limit is 1 and the first character
  // takes two bytes.
  if (name.empty()) return false;
  entry.storedName = name;
  entry.name = name;

  std::u16string list;
  if (!ReadWhole([&](WCHAR* b, DWORD s) { return GetPrivateProfileSectionNamesW(b, s, m_path.c_str()); },
                 kMaxReadChars, list) ||
      list.empty()) {
    return false;
  }
  for (size_t pos = 0; pos < list.size();) {
    const size_t end = std::min(list.find(u'\0', pos), list.size());
    const std::u16string section = list.substr(pos, end - pos);
    pos = end + 1;
    if (section.empty()) break;
    if (section == kHeaderSection) continue;
    std::u16string text;
    if (!ReadWhole([&](WCHAR* b, DWORD s) { return GetPrivateProfileSectionW(section.c_str(), b, s, m_path.c_str()); },
                   kMaxReadChars, text) ||
        text.empty()) {
      return false;
    }
    const std::vector<std::pair<std::string, std::u16string>> lines = ParseProfileSection(text);
    if (section == kCommentSection) {
      std::u16string comment;
      // Joins the lines in file order without looking at their keys, undoing the cut in
      // WriteComment; the numbers in "String1", "String2" play no part here.
      for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) comment += u"\r\n";
        comment += lines[i].second;
      }
      entry.comment = std::move(comment);
      continue;
    }
    if (lines.empty()) continue;  // no line with "=": nothing this driver would write
    const std::string feature = Kppf::WideToUtf8(section);
    std::u16string value;
    // A refused value is left out without failing the read, so the entry keeps whatever it already
    // held for that feature. The key of the line is not compared with "Keyword".
    if (ImportValue(feature, lines.front().second, value)) entry.values[feature] = std::move(value);
  }
  return true;
}

}  // namespace sheetui
