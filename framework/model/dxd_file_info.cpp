/*
 * Works out, once per printer, which description files a driver brings and where their binary
 * cache may be kept. The constructor does all the reading from the driver; the getters then answer
 * from the stored names, except that the per-user cache folder is asked of the shell on each call.
 * The hash is independent of that and depends on the order in which bytes are added.
 */
#include "framework/model/dxd_file_info.h"

#include <array>
#include <stdexcept>
#include <string_view>

#include "framework/platform/spooler_info.h"

namespace Kppf {

DWORD CMyHash::GetValue() const { return m_value; }

// Bytes 1 and 2 give 0 * 137 + 1 = 1, then 1 * 137 + 2 = 139. Unsigned arithmetic makes the
// overflow wrap.
void CMyHash::AddByte(BYTE value) { m_value = m_value * 137u + value; }

void CMyHash::AddU16(WORD value) {
  AddByte(static_cast<BYTE>(value & 0xFF));
  AddByte(static_cast<BYTE>(value >> 8));
}

void CMyHash::AddU32(DWORD value) {
  for (int i = 0; i < 4; ++i) AddByte(static_cast<BYTE>((value >> (8 * i)) & 0xFF));
}

void CMyHash::AddString(const std::u16string& text) {
  for (const char16_t unit : text) AddU16(static_cast<WORD>(unit));
}

namespace {

std::u16string FolderOf(const std::u16string& path) {
  const size_t slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

// A name that stays inside the folder it is put in.
bool IsPlainFileName(const std::u16string& name) {
  // "." and ".." contain no separator, so the search below would let them pass.
  if (name.empty() || name == u"." || name == u"..") return false;
  return name.find_first_of(u"\\/:") == std::u16string::npos;
}

}  // namespace

CDxdFileInfo::CDxdFileInfo(HANDLE printer) : m_printer(printer) {
  std::vector<std::u16string> dependent;
  try {
    CDriverInfo3 info(printer);
    const DRIVER_INFO_3W* record = info.Record();
    if (record && record->pDependentFiles) {
      // The list is a run of NUL-terminated strings closed by an empty one. Each step skips a
      // string and its NUL, and the loop stops at the empty string.
      for (const WCHAR* p = record->pDependentFiles; *p;) {
        dependent.emplace_back(p);
        p += dependent.back().size() + 1;
      }
    }
    // The empty strings only pad the rows to two entries and are skipped in the matching loop.
    static constexpr std::array<std::array<std::u16string_view, 2>, 3> kPasses{
        {{u".dxdb", u".dxd"}, {u".dxdt", u""}, {u".dxds", u""}}};
    for (const auto& extensions : kPasses) {
      for (const std::u16string& file : dependent) {
        for (const std::u16string_view ext : extensions) {
          if (!ext.empty() && HasFileExtension(file, ext)) {
            m_files.push_back(file);
            break;
          }
        }
      }
    }
    // The first file in pass order decides, which need not be the first in the driver's list.
    if (!m_files.empty()) m_folder = FolderOf(m_files.front());
  } catch (...) {
    throw std::invalid_argument("CDxdFileInfo");
  }

  try {
    for (const std::u16string& file : dependent) {
      if (HasFileExtension(file, u".dxdc")) {
        const size_t slash = file.rfind(u'\\');
        m_cacheName = slash == std::u16string::npos ? file : file.substr(slash + 1);
        return;
      }
    }
    m_cacheName = GetPrinterDriverName(printer) + u".dxdc";
  } catch (...) {
    throw std::invalid_argument("getCacheFileName");
  }
}

CDxdFileInfo::~CDxdFileInfo() = default;

int CDxdFileInfo::GetCount() const { return static_cast<int>(m_files.size()); }

std::u16string CDxdFileInfo::GetFile(int index) const {
  if (index < 0 || index >= GetCount()) return {};
  return m_files[static_cast<size_t>(index)];
}

int CDxdFileInfo::GetCacheFolderCount() const { return 2; }

std::u16string CDxdFileInfo::GetCachePath(int candidate) const {
  // The name can come from the driver's list and may still hold '/', so it is tested before being
  // joined to either folder.
  if (!IsPlainFileName(m_cacheName)) return {};
  if (candidate == 0) return m_folder.empty() ? std::u16string() : m_folder + m_cacheName;
  if (candidate != 1) return {};
  WCHAR folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, folder))) return {};
  return std::u16string(folder) + u"\\" + kUserCacheFolder + u"\\" + m_cacheName;
}

}  // namespace Kppf
