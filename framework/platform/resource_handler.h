// Resource modules of the driver package: strings, layouts and pictures live
// in resource modules installed beside the device-description files, named
// in comma-separated lists ("a.dll,b.dll") that are searched left to right so
// that a model-specific module can override a shared one. Which lists the
// description names is the model's question (model/description_resources.h).
//
// Modules are loaded once per process into one cache, CResourceAccess, that
// every handler shares; a module that failed to load is remembered as absent
// and never tried again. The cache and its resource folder are guarded by one
// process-wide critical section, the resource lock. The folder is shared too:
// the last handler constructed (or the last SetResourceFolder) decides where
// every handler of the process loads from.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "compat/windows.h"

namespace Kppf {

// What the rest of the system uses to reach resource modules (the UI data
// manager forwards its resource operations to it).
class IResourceHandler {
 public:
  virtual ~IResourceHandler() = default;

  // The first module of `dllList` that loads and, when `resourceId` is not 0,
  // holds a resource of `resourceType` whose integer id is the low 16 bits of
  // `resourceId`. With id 0 the first module that loads, whatever it holds.
  // Null when no module of the list qualifies. The module stays owned by the
  // process-wide cache: callers never free it.
  virtual HMODULE FindResourceModule(const std::u16string& dllList, UINT resourceId, LPCWSTR resourceType) = 0;

  // Replaces the process-wide resource folder (a Windows path; the modules
  // are loaded from "<folder>\<name>"). Modules already cached, loaded or
  // absent, stay as they are.
  virtual void SetResourceFolder(const std::u16string& folder) = 0;

  // True with the text of string `stringId` of the first module of `dllList`
  // that has it non-empty; strings longer than 8191 UTF-16 units come back
  // cut to 8191. False, `text` unchanged, when no module has it.
  virtual bool LoadString(const std::u16string& dllList, UINT stringId, std::u16string& text) = 0;
};

// The process-wide cache of loaded resource modules: the resource folder
// and a map from module name (as requested, compared case-sensitively) to
// module handle, null for a module that failed to load.
class CResourceAccess {
 public:
  // The process's cache, made on first use under the resource lock and
  // destroyed at process exit.
  static CResourceAccess& Instance();

  // Frees every cached module (FreeLibrary) under the resource lock.
  virtual ~CResourceAccess();

  CResourceAccess(const CResourceAccess&) = delete;
  CResourceAccess& operator=(const CResourceAccess&) = delete;

  // The cached module `dllName`; a name not seen before is loaded from
  // "<folder>\<dllName>" (LoadLibraryExW with DONT_RESOLVE_DLL_REFERENCES |
  // LOAD_WITH_ALTERED_SEARCH_PATH) and cached, null included. Under the lock.
  HMODULE GetModule(const std::u16string& dllName);

  // The resource folder, under the lock.
  void SetFolder(const std::u16string& folder);
  std::u16string Folder() const;

  // The process-wide default module list of `kind` ("String" or "Layout"),
  // kept by the first reader of the description that names it: true with the
  // list once one is kept. False for another kind or while none is kept.
  bool GetDefaultList(std::u16string_view kind, std::u16string& list) const;
  // Keeps `list` as the default list of `kind` unless one is kept already,
  // and answers in `list` the one kept. False for another kind (nothing is
  // kept then) or an empty list.
  bool KeepDefaultList(std::u16string_view kind, std::u16string& list);

  // What the module's unload releases (ReleaseFrameworkAtUnload): frees
  // every cached module, empties the map and the folder and forgets the
  // process-wide default module lists, as a fresh load has them. Handlers
  // already made stay usable.
  static void ReleaseModules();

 private:
  CResourceAccess() = default;

  std::u16string folder_;
  std::map<std::u16string, HMODULE> modules_;
};

// IResourceHandler over the shared CResourceAccess.
class CResourceHandler : public IResourceHandler {
 public:
  // Makes the process-wide cache on first use and replaces the process-wide
  // resource folder with `resourceFolder` (callers pass the folder of the
  // device description, which ends in a backslash).
  explicit CResourceHandler(const std::u16string& resourceFolder);
  ~CResourceHandler() override;

  CResourceHandler(const CResourceHandler&) = delete;
  CResourceHandler& operator=(const CResourceHandler&) = delete;

  HMODULE FindResourceModule(const std::u16string& dllList, UINT resourceId, LPCWSTR resourceType) override;
  void SetResourceFolder(const std::u16string& folder) override;
  bool LoadString(const std::u16string& dllList, UINT stringId, std::u16string& text) override;

 private:
  CResourceAccess* access_;  // shared, not owned
};

// Removes leading and trailing U+0020 characters in place.
void TrimSpaces(std::u16string& text);

}  // namespace Kppf
