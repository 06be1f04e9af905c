// Folders that the driver shares between its users: a sub-folder of the
// common documents folder named by resource strings of the driver package,
// and the user's personal documents folder. Made for one question and
// destroyed after it.
#pragma once

#include <string>

#include "compat/windows.h"
#include "framework/platform/resource_handler.h"

namespace Kppf {

class CDeviceDescription_PlugIn;

// Folder string ids (resource strings naming a sub-folder of the shared one).
inline constexpr UINT kFormFolderStringId = 26105;
inline constexpr UINT kFavoritesExportFolderStringId = 26106;
inline constexpr UINT kFaxPhonebookFolderStringId = 26107;
// The shared folder below the common documents folder that all of them use.
inline constexpr UINT kSharedFolderStringId = 20836;

class CSharedFolderPath {
 public:
  // `description` is not owned and may be null (no strings are found then);
  // `folderStringId` 0 means no sub-folder.
  CSharedFolderPath(CDeviceDescription_PlugIn* description, UINT folderStringId);
  ~CSharedFolderPath();

  CSharedFolderPath(const CSharedFolderPath&) = delete;
  CSharedFolderPath& operator=(const CSharedFolderPath&) = delete;

  // The common documents folder, then "\<shared folder name>" when that
  // string is found and not empty, then "\<sub-folder name>" likewise.
  // A common documents folder that cannot be found leaves the path
  // starting with the backslash.
  std::u16string GetCommonPath();

  // The user's personal documents folder, empty when it cannot be found.
  std::u16string GetPersonalPath();

  // The parts of GetCommonPath, each empty when not found.
  std::u16string GetCommonDocumentsPath();
  std::u16string GetSharedFolderName();
  std::u16string GetSubFolderName();

 private:
  CResourceHandler m_resources;
  CDeviceDescription_PlugIn* m_description;  // not owned
  UINT m_folderStringId;
};

}  // namespace Kppf
