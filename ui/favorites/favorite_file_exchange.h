// Reading a saved setting from a favorites export file into the Edit
// Settings dialog's working list, and saving the selected one into such a
// file.
//
//   CFavoriteFromFile          an entry read from a file seen as a source of
//                              values (the header and footer comparison of
//                              the store asks it).
//   CheckImportedSetting       the entry's values tried in the model: a value
//                              that cannot be chosen on a customised build
//                              gives message 112 and the file's values
//                              stay; corrections that opening the document
//                              settings would make give message 61 and go
//                              into the entry. The model is put back on
//                              every path.
//   ReadFavoriteFromFile       the open dialog until a file of this driver
//                              is chosen (message 10 otherwise), the entry
//                              read from it appended to the list (message
//                              57 when its name is listed already).
//   SaveFavoriteToFile         the save dialog proposing the cleaned name,
//                              the selected entry written (message 10 when
//                              the file cannot be written).
//   MakeDefaultFavoriteFileName the proposed file name of a setting.
//
// UI thread only.
#pragma once

#include <string>
#include <string_view>

#include "compat/windows.h"
#include "ui/favorites/favorite_interface_for_cst_msg.h"

namespace Kppf {
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

class CFavoriteDataCache;
struct FavoriteEntry;

// The characters a proposed file name leaves out.
inline constexpr std::u16string_view kFavoriteFileForbidden = u"\\/:,;*?\"<>|";
// The extension of the export files.
inline constexpr char16_t kFavoriteFileExtension[] = u"qvn";
// The dialogs' options: the open dialog's OFN_FILEMUSTEXIST,
// OFN_PATHMUSTEXIST and OFN_HIDEREADONLY; the save dialog's
// OFN_OVERWRITEPROMPT and OFN_PATHMUSTEXIST.
inline constexpr DWORD kFavoriteOpenOptions = 0x1804;
inline constexpr DWORD kFavoriteSaveOptions = 0x802;

class CFavoriteFromFile : public IFavoriteInterfaceForCstMsg {
 public:
  // `entry` is not owned and outlives this.
  explicit CFavoriteFromFile(FavoriteEntry* entry) : m_entry(entry) {}
  ~CFavoriteFromFile() override = default;

  // The entry's own value; false with an empty value when it holds none.
  bool GetValue(const std::string& feature, std::u16string& value) override;
  // Erases the feature from the entry's values when it is there.
  void RemoveValue(const std::string& feature) override;

 private:
  FavoriteEntry* m_entry;
};

// Outer U+0020 blanks removed (a name of blanks only stays as it is), then
// every character of `forbidden`.
std::u16string MakeDefaultFavoriteFileName(const std::u16string& name,
                                           std::u16string_view forbidden = kFavoriteFileForbidden);

// The filter description: the display name of "FavoriteFileType" with its
// first "%s" replaced by `pattern` as plain text (nothing else in it is
// read as a format).
std::u16string FavoriteFileTypeText(const std::u16string& description, const std::u16string& pattern);

// Tries each saved feature (without the header and footer ones when the
// store leaves them out) at the entry's value, or its default, in the
// model; asks for the corrections of "DocProp" "OPEN" and the header and
// footer changes; puts the model back; then shows 112 (a value could not
// be chosen: the entry stays as read) or 61 (corrections that count: they
// go into the entry, a default removed, "DocProp" never stored). `owner`
// owns the messages.
void CheckImportedSetting(Kppf::IDataMgr* dataMgr, HWND owner, FavoriteEntry& entry);

// The open dialog over the export folder (made when missing). A file of
// another driver, or one without a usable name, shows message 10 with the
// file's name and the dialog again. True when the dialog was cancelled or
// the entry read was appended under a new name (checked first, the
// selection unmoved); false when its name is listed already: it is
// appended and selected all the same, unchecked, after message 57.
bool ReadFavoriteFromFile(Kppf::IDataMgr* dataMgr, HWND owner, CFavoriteDataCache& list);

// The save dialog over the export folder proposing the cleaned
// "FavoriteNameEdit" with the extension "qvn": the selected entry's values
// and comment under that name written to the file chosen. False when the
// dialog was cancelled or the file could not be written (message 10 with
// the file's name).
bool SaveFavoriteToFile(Kppf::IDataMgr* dataMgr, HWND owner, CFavoriteDataCache& list);

}  // namespace sheetui
