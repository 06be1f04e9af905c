#include "framework/platform/resource_handler.h"

#include <memory>
#include <vector>

#include "framework/platform/critical_section2.h"
#include "framework/platform/text_conv.h"

namespace Kppf {
namespace {

// LoadStringW's buffer: a string comes back with at most 8191 units.
constexpr int kStringBuffer = 8192;

// The resource lock, made when the module loads. g_access is declared after
// it, so the cache is destroyed first at exit and can still take the lock.
CCriticalSection2 g_resourceLock;
std::unique_ptr<CResourceAccess> g_access;

// The process-wide default lists of CResourceAccess::KeepDefaultList.
struct DefaultLists {
  std::u16string string;
  std::u16string layout;
};
DefaultLists& Defaults() {
  static DefaultLists lists;
  return lists;
}

// The default list of `kind`, or null for another kind.
std::u16string* DefaultListOf(std::u16string_view kind) {
  if (kind == u"String") return &Defaults().string;
  if (kind == u"Layout") return &Defaults().layout;
  return nullptr;
}

// Calls `f` with each piece of a comma-separated list, trimmed, left to
// right, until it answers true. Empty pieces are offered too.
template <class F>
bool ForEachPiece(const std::u16string& list, F f) {
  size_t start = 0;
  while (true) {
    const size_t comma = list.find(u',', start);
    std::u16string piece = list.substr(start, comma == std::u16string::npos ? std::u16string::npos : comma - start);
    TrimSpaces(piece);
    if (f(piece)) return true;
    if (comma == std::u16string::npos) return false;
    start = comma + 1;
  }
}

}  // namespace

CResourceAccess& CResourceAccess::Instance() {
  CCriticalSection2::Lock lock(g_resourceLock);
  if (!g_access) g_access.reset(new CResourceAccess);  // private constructor
  return *g_access;
}

CResourceAccess::~CResourceAccess() {
  CCriticalSection2::Lock lock(g_resourceLock);
  for (const auto& [name, module] : modules_)
    if (module) FreeLibrary(module);
  modules_.clear();
}

HMODULE CResourceAccess::GetModule(const std::u16string& dllName) {
  CCriticalSection2::Lock lock(g_resourceLock);
  if (auto it = modules_.find(dllName); it != modules_.end()) return it->second;
  // The loader takes only names inside the driver directory, so a name
  // with a folder, ".." or a drive in it never loads.
  const std::u16string path = folder_ + u"\\" + dllName;
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES | LOAD_WITH_ALTERED_SEARCH_PATH);
  modules_.emplace(dllName, module);
  return module;
}

void CResourceAccess::SetFolder(const std::u16string& folder) {
  CCriticalSection2::Lock lock(g_resourceLock);
  folder_ = folder;
}

std::u16string CResourceAccess::Folder() const {
  CCriticalSection2::Lock lock(g_resourceLock);
  return folder_;
}

bool CResourceAccess::GetDefaultList(std::u16string_view kind, std::u16string& list) const {
  CCriticalSection2::Lock lock(g_resourceLock);
  const std::u16string* kept = DefaultListOf(kind);
  if (!kept || kept->empty()) return false;
  list = *kept;
  return true;
}

bool CResourceAccess::KeepDefaultList(std::u16string_view kind, std::u16string& list) {
  CCriticalSection2::Lock lock(g_resourceLock);
  std::u16string* kept = DefaultListOf(kind);
  if (!kept) return false;
  if (kept->empty()) *kept = list;
  list = *kept;
  return !list.empty();
}

void CResourceAccess::ReleaseModules() {
  CCriticalSection2::Lock lock(g_resourceLock);
  if (g_access) {
    for (const auto& [name, module] : g_access->modules_)
      if (module) FreeLibrary(module);
    g_access->modules_.clear();
    g_access->folder_.clear();
  }
  Defaults() = DefaultLists{};
}

CResourceHandler::CResourceHandler(const std::u16string& resourceFolder) : access_(&CResourceAccess::Instance()) {
  access_->SetFolder(resourceFolder);
}

CResourceHandler::~CResourceHandler() = default;

HMODULE CResourceHandler::FindResourceModule(const std::u16string& dllList, UINT resourceId, LPCWSTR resourceType) {
  HMODULE found = nullptr;
  ForEachPiece(dllList, [&](const std::u16string& name) {
    HMODULE module = access_->GetModule(name);
    if (!module) return false;
    if (resourceId != 0 && !FindResourceW(module, MAKEINTRESOURCEW(resourceId & 0xFFFF), resourceType)) return false;
    found = module;
    return true;
  });
  return found;
}

void CResourceHandler::SetResourceFolder(const std::u16string& folder) { access_->SetFolder(folder); }

bool CResourceHandler::LoadString(const std::u16string& dllList, UINT stringId, std::u16string& text) {
  std::vector<WCHAR> buffer(kStringBuffer);
  return ForEachPiece(dllList, [&](const std::u16string& name) {
    HMODULE module = FindResourceModule(name, 0, RT_STRING);
    if (!module) return false;
    const int length = LoadStringW(module, stringId, buffer.data(), kStringBuffer);
    if (length <= 0) return false;
    text.assign(buffer.data(), static_cast<size_t>(length));
    return true;
  });
}

void TrimSpaces(std::u16string& text) {
  const size_t first = text.find_first_not_of(u' ');
  if (first == std::u16string::npos) {
    text.clear();
    return;
  }
  text.erase(text.find_last_not_of(u' ') + 1);
  text.erase(0, first);
}

}  // namespace Kppf
