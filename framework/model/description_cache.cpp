#include "framework/model/description_cache.h"

#include <atomic>
#include <stdexcept>
#include <utility>

#include "framework/model/device_description_binary.h"
#include "framework/model/dxd_file_info.h"
#include "framework/model/dxd_tree.h"
#include "framework/platform/critical_section2.h"
#include "framework/platform/kp_file.h"
#include "framework/platform/preconfig_info.h"
#include "framework/platform/printer_data.h"
#include "framework/platform/spooler_info.h"
#include "framework/platform/text_conv.h"

namespace Kppf {
namespace {

// The global description lock, made when the module loads. g_instance is
// declared after it, so it is destroyed first, at process exit.
CCriticalSection2 g_descriptionLock;
std::unique_ptr<CDXDSingleton> g_instance;

// The user's own cache folder, created when missing; empty when unknown.
std::u16string UserCacheFolder() {
  WCHAR folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, folder))) return {};
  const std::u16string cache = std::u16string(folder) + u"\\" + CDxdFileInfo::kUserCacheFolder;
  CreateDirectoryW(cache.c_str(), nullptr);
  return cache;
}

// The rules generated from the driver's preconfiguration file. They become
// part of the description, so they are written into the user's own folder
// rather than a temporary folder that other users may write to; only when
// that folder cannot take them does the file go where CPreConfigInfo puts
// it.
bool WritePreConfigText(HANDLE printer, const std::u16string& preConfigPath, std::u16string& generatedPath) {
  CPreConfigInfo preConfig(printer, preConfigPath);
  const std::string text = preConfig.GeneratePreConfigText();
  if (text.empty()) return false;
  const std::u16string folder = UserCacheFolder();
  WCHAR name[MAX_PATH] = {};
  if (!folder.empty() && GetTempFileNameW(folder.c_str(), u"DXD", 0, name) != 0) {
    bool written = false;
    {
      CKpFile file;
      written = file.Open(name, 1) && file.Write(text.data(), static_cast<DWORD>(text.size())) == text.size();
    }
    if (written) {
      generatedPath = name;
      return true;
    }
    DeleteFileW(name);
  }
  return preConfig.WriteConstraintFile(generatedPath);
}

std::atomic<CDXDSingleton::PreConfigWriter> g_preConfigWriter{&WritePreConfigText};

// Deletes the generated text file however the merge ends.
class TempFile {
 public:
  explicit TempFile(std::u16string path) : m_path(std::move(path)) {}
  ~TempFile() { DeleteFileW(m_path.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::u16string& path() const { return m_path; }

 private:
  std::u16string m_path;
};

// A write-mode file whose last-write time can be set back.
class CCacheFile : public CKpFile {
 public:
  bool SetLastWriteTime(const FILETIME& time) { return m_handle && SetFileTime(m_handle, nullptr, nullptr, &time); }
};

// Writes the form to `path`, keeping the write time of a file that was
// there before. True when every byte of the form was written; a failed
// attempt leaves its partial file, which a later read refuses.
bool WriteCacheFile(const std::u16string& path, const DeviceDescriptionBinary& binary) {
  WIN32_FIND_DATAW before{};
  const bool existed = FileExists(path.c_str(), &before) && !(before.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  CCacheFile file;
  if (!file.Open(path.c_str(), 1)) return false;
  const DWORD written = binary.Write(file);
  if (existed) file.SetLastWriteTime(before.ftLastWriteTime);
  file.Close();
  return written == binary.Header().totalSize;
}

}  // namespace

CDXDSingleton& CDXDSingleton::Instance() {
  CCriticalSection2::Lock lock(g_descriptionLock);
  if (!g_instance) g_instance.reset(new CDXDSingleton);  // private constructor
  return *g_instance;
}

CDXDSingleton::~CDXDSingleton() {
  CCriticalSection2::Lock lock(g_descriptionLock);
  m_description.reset();
}

CDeviceDescription_PlugIn* CDXDSingleton::GetDescription(HANDLE printer) {
  CCriticalSection2::Lock lock(g_descriptionLock);
  m_printer = printer;
  if (!m_description) m_description = Build(printer);
  return m_description.get();
}

DWORD CDXDSingleton::ComputeSourceHash(const CDxdFileInfo& files, const std::u16string& preConfigPath) {
  CMyHash total;
  auto add = [&total](const std::u16string& path) {
    WIN32_FIND_DATAW entry{};
    DWORD value = 0;
    if (!path.empty() && FileExists(path.c_str(), &entry)) {
      CMyHash file;
      file.AddString(path);
      file.AddU32(entry.dwFileAttributes);
      file.AddU32(entry.ftLastWriteTime.dwLowDateTime);
      file.AddU32(entry.nFileSizeLow);
      value = file.GetValue();
    }
    total.AddU32(value);
  };
  for (int i = 0; i < files.GetCount(); ++i) add(files.GetFile(i));
  add(preConfigPath);
  return total.GetValue();
}

std::unique_ptr<CDeviceDescription_PlugIn_bin> CDXDSingleton::Build(HANDLE printer) {
  const CDxdFileInfo files(printer);
  const std::u16string preConfigPath = GetDependentFileByExtension(printer, u".cfg");
  const DWORD hash = ComputeSourceHash(files, preConfigPath);

  DeviceDescriptionBinary binary;
  bool cached = false;
  for (int candidate = 0; candidate < files.GetCacheFolderCount() && !cached; ++candidate) {
    const std::u16string path = files.GetCachePath(candidate);
    if (path.empty()) continue;
    // Read refuses a short, inconsistent or out-of-bounds file (empty form).
    cached = binary.Read(path) && binary.Header().sourceHash == hash;
  }

  if (!cached) {
    {
      CDxdTree tree(files.GetFile(0));
      for (int i = 1; i < files.GetCount(); ++i) tree.Load(files.GetFile(i));
      std::u16string generated;
      if (g_preConfigWriter.load()(printer, preConfigPath, generated)) {
        const TempFile text(std::move(generated));
        tree.Load(text.path());
      }
      if (!binary.Build(tree)) throw std::invalid_argument("the description holds too many strings");
    }
    binary.SetSourceHash(hash);
    binary.SetMagic(kDescriptionMagic);
    for (int candidate = 0; candidate < files.GetCacheFolderCount(); ++candidate) {
      const std::u16string path = files.GetCachePath(candidate);
      if (path.empty()) continue;
      if (candidate == 1) UserCacheFolder();
      if (WriteCacheFile(path, binary)) break;
    }
  }

  auto description = std::make_unique<CDeviceDescription_PlugIn_bin>(std::move(binary));
  description->SetBaseDirectory(files.GetFile(0));
  description->SetSourceHash(static_cast<int>(hash));
  return description;
}

CDXDSingleton::PreConfigWriter CDXDSingleton::SetPreConfigWriter(PreConfigWriter writer) {
  return g_preConfigWriter.exchange(writer ? writer : &WritePreConfigText);
}

void CDXDSingleton::ReleaseDescription() {
  CCriticalSection2::Lock lock(g_descriptionLock);
  if (g_instance) g_instance->m_description.reset();
}

std::u16string GetDriverRegistryRoot(HANDLE printer) {
  return GetDriverRegistryRoot(CDXDSingleton::Instance().GetDescription(printer));
}

std::u16string GetDriverRegistryRoot(CDeviceDescription_PlugIn* description) {
  DescriptionNodeRef node;
  if (description != nullptr && description->FindNthChild(nullptr, &node, "*RegSubKey:", 0) == S_OK) {
    const char* value = description->GetNodeValue(&node);
    return u"Software\\" + Utf8ToWide(value ? value : "");
  }
  return u"Software\\Undefined\\Print Driver Data";
}

std::unique_ptr<BYTE[]> ReadFeatureDataCacheValue(HANDLE printer, const WCHAR* valueName, DWORD* size,
                                                  DWORD expectedId) {
  if (size) *size = 0;
  DWORD idSize = 0;
  DWORD storedId = 0;
  if (std::unique_ptr<BYTE[]> id = ReadPrinterDataBlob(printer, u"FeatureDataCache_ID", idSize)) {
    if (idSize >= 4) storedId = DWORD{id[0]} | DWORD{id[1]} << 8 | DWORD{id[2]} << 16 | DWORD{id[3]} << 24;
  }
  if (storedId != expectedId || !valueName || !*valueName) return nullptr;
  DWORD got = 0;
  std::unique_ptr<BYTE[]> value = ReadPrinterDataBlob(printer, valueName, got);
  if (value && size) *size = got;
  return value;
}

}  // namespace Kppf
