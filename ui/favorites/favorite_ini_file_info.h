// The favorites export file: one saved setting in a profile (INI) file
// (extension "qvn"), to be read back on this printer or another of the
// same driver. The file is UTF-16LE with a byte-order mark, so that names
// and comments outside the ANSI code page survive. Sections in file order:
//
//   [Header]
//   Model Name=<the printer's driver name>
//   DRVVersion=<dmDriverVersion of the printer's DEVMODE, decimal; 0 without one>
//   Lang=<GetUserDefaultLangID, decimal>
//   CustomizeID=<only for a customised driver: "*PDCTID:", else the printer identity>
//   Sel Name=<the saved setting's name>
//   [Sel Comment]
//   String1=<first line of the comment>     one key per line (lines end at
//   ...                                     CR LF); an empty comment is one
//                                           empty String1
//   [<feature keyword>]                     one section per value the
//   Keyword=<value text>                    setting holds, in ascending byte
//                                           order of the keywords
//
// Secret features ("*Security:" "Encrypt") are never written, and their
// sections in a file are not read. Values that name a file or folder (the
// table in the .cpp: the watermark bitmap, the form file and folder, the
// colour profiles) travel as the file's base name only; a value read back
// must be a bare base name, which is then resolved in the folder where that
// kind of file lives, and a folder is not carried at all. UI thread only.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compat/windows.h"
#include "framework/platform/data_mgr.h"
#include "ui/favorites/favorite_data_cache.h"

namespace sheetui {

class CFavoriteINIFileInfo {
 public:
  // The section and key names of the file.
  static constexpr char16_t kHeaderSection[] = u"Header";
  static constexpr char16_t kCommentSection[] = u"Sel Comment";
  static constexpr char16_t kValueKey[] = u"Keyword";
  // The longest section list or section read (characters): a larger file is
  // refused rather than read in part.
  static constexpr DWORD kMaxReadChars = 1u << 22;

  // `path` names the file; `dataMgr` (not owned) the printer and its model.
  CFavoriteINIFileInfo(std::u16string path, Kppf::IDataMgr* dataMgr);
  virtual ~CFavoriteINIFileInfo();

  // Writes a new file (any old one deleted first) with `entry`'s name,
  // comment and values. False, the file as far as it was written, when the
  // printer's information cannot be read or names no driver, or at the
  // first write that fails (a comment line or value holding CR or LF among
  // them).
  bool WriteFile(const FavoriteEntry& entry);
  // The "Sel Comment" section: the comment cut at every CR LF, the pieces
  // under "String1", "String2", ...
  bool WriteComment(const std::u16string& comment);
  // Whether the file may be read on this printer: a customised driver takes
  // only a file whose "CustomizeID" is its own, a driver that is not
  // customised only a file without one (or an empty one); and "Model Name"
  // must equal the printer's driver name exactly. "DRVVersion" and "Lang"
  // are not compared.
  bool CheckHeader();
  // Fills `entry` from the file: "Sel Name" (room for the "*MaxLength:" of
  // "FavoriteNameEdit", then cut to that many bytes in the model's code
  // page, never inside a character) as its stored name and name, the
  // comment, and the first line's value of each other section as the value
  // of that feature. False for a missing or empty name, a file without
  // sections, a section that reads empty, or a file too large to read; the
  // entry may then be partly filled.
  bool ReadFile(FavoriteEntry& entry);
  // This driver's customise id: none (false) for a driver that is not
  // customised; else "*PDCTID:", or the printer identity when the
  // description has none.
  bool GetCustomizeId(std::u16string& id);

  const std::u16string& GetPath() const { return m_path; }

 private:
  bool WriteString(const char16_t* section, const char16_t* key, const std::u16string& value);
  // The printer's driver name; "" when it cannot be read.
  std::u16string DriverName(DWORD* driverVersion);
  // Whether the value of `feature` may be written or read, and in which
  // form: the text written for `value` (its base name for a path), or the
  // value read back for `text` (a bare base name resolved in its folder).
  // False when the feature is not carried, or the text read is refused.
  bool ExportValue(const std::string& feature, const std::u16string& value, std::u16string& text);
  bool ImportValue(const std::string& feature, const std::u16string& text, std::u16string& value);

  std::u16string m_path;
  Kppf::IDataMgr* m_dataMgr;
};

// Splits the text of a section (NUL-separated lines, ended by an empty line
// or the end of `text`) into (key, value) pairs at each line's first "=",
// the key converted to UTF-8. The first line without "=" ends the list.
std::vector<std::pair<std::string, std::u16string>> ParseProfileSection(std::u16string_view text);

// The longest favorite name the export file's reader takes when the model
// gives no "*MaxLength:" for "FavoriteNameEdit": the longest name an entry
// key can hold.
inline constexpr DWORD kDefaultFavoriteNameLength = 63;

}  // namespace sheetui
