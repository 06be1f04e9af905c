/*
 * Composes folder paths from Windows shell folders and names held in the driver's string
 * resources. The shared path grows from the common documents folder by up to two parts, each added
 * with its own backslash only when its string is found. Lookups go through one resource handler
 * set up at construction, so the description must outlive the object.
 */
#include "framework/model/shared_folder_path.h"

#include "compat/fileapi.h"
#include "framework/model/description_resources.h"
#include "framework/model/device_description_plugin.h"

namespace Kppf {
namespace {

// A handler over the description's folder; without a description the
// process-wide resource folder is kept as it is.
std::u16string ResourceFolderOf(CDeviceDescription_PlugIn* description) {
  return description ? description->GetBaseDirectory() : CResourceAccess::Instance().Folder();
}

std::u16string ShellFolder(int csidl) {
  // SHGetFolderPathW takes no length and expects room for MAX_PATH characters.
  WCHAR buffer[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer))) return {};
  buffer[MAX_PATH - 1] = 0;
  return std::u16string(buffer);
}

}  // namespace

// `m_resources` is initialised first, so it takes its folder from the parameter; `m_description`
// is not set yet at that point.
CSharedFolderPath::CSharedFolderPath(CDeviceDescription_PlugIn* description, UINT folderStringId)
    : m_resources(ResourceFolderOf(description)), m_description(description), m_folderStringId(folderStringId) {}

CSharedFolderPath::~CSharedFolderPath() = default;

std::u16string CSharedFolderPath::GetCommonPath() {
  std::u16string path = GetCommonDocumentsPath();
  // A missing name adds no backslash either, so the sub-folder then follows the documents folder
  // directly.
  if (const std::u16string shared = GetSharedFolderName(); !shared.empty()) path += u'\\' + shared;
  if (const std::u16string sub = GetSubFolderName(); !sub.empty()) path += u'\\' + sub;
  return path;
}

std::u16string CSharedFolderPath::GetPersonalPath() { return ShellFolder(CSIDL_PERSONAL); }

std::u16string CSharedFolderPath::GetCommonDocumentsPath() { return ShellFolder(CSIDL_COMMON_DOCUMENTS); }

std::u16string CSharedFolderPath::GetSharedFolderName() {
  std::u16string text;
  if (!m_description || !LoadDefaultString(m_resources, m_description, kSharedFolderStringId, text)) return {};
  return text;
}

std::u16string CSharedFolderPath::GetSubFolderName() {
  std::u16string text;
  // Id 0 is tested first and skips the lookup.
  if (m_folderStringId == 0 || !m_description ||
      !LoadDefaultString(m_resources, m_description, m_folderStringId, text))
    return {};
  return text;
}

}  // namespace Kppf
