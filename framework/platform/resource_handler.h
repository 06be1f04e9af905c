// Resource modules of the driver package: strings, layouts and pictures live
// in resource modules installed beside the device-description files. The
// description names them in comma-separated lists ("a.dll,b.dll"), searched
// left to right so that a model-specific module can override a shared one.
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

class CDeviceDescription_PlugIn;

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

  // The string `stringId` from the description's default string modules
  // (GetDefaultResourceDllList with the kind "String"): false when the
  // description names no such list or no module of it has the string.
  virtual bool LoadDefaultString(CDeviceDescription_PlugIn* description, UINT stringId, std::u16string& text) = 0;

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

  // For tests: frees every cached module, empties the map and the folder and
  // forgets the process-wide default module lists, as a fresh process would
  // have them. Handlers already made stay usable.
  static void ResetForTesting();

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
  // Fills the handler's own default list on first use; a failed fill is
  // tried again on the next call.
  bool LoadDefaultString(CDeviceDescription_PlugIn* description, UINT stringId, std::u16string& text) override;
  bool LoadString(const std::u16string& dllList, UINT stringId, std::u16string& text) override;

 private:
  CResourceAccess* access_;           // shared, not owned
  std::u16string defaultStringDlls_;  // empty until first needed
};

// The process-wide module list of `kind` ("String" or "Layout"), read from
// the description on first success (ReadResourceDllName with
// "*DefaultStringDLL:" or "*DefaultLayoutDLL:") and never refreshed. False
// for another kind or when the description does not name the list (nothing
// is cached then).
bool GetDefaultResourceDllList(CDeviceDescription_PlugIn* description, std::u16string_view kind,
                               std::u16string& list);

// The module list that the top-level `keyword` names: its value is an
// option of the top-level feature "RESDLL", whose first "*Name:" value
// (UTF-8) is the list. False when the description is null or any of these
// nodes is missing.
bool ReadResourceDllName(CDeviceDescription_PlugIn* description, const char* keyword, std::u16string& list);

// Removes leading and trailing U+0020 characters in place.
void TrimSpaces(std::u16string& text);

}  // namespace Kppf
