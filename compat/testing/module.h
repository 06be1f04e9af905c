// The loader's side (compat/module.h) that the stand-in's own parts, tests
// and the host plug into: modules the stand-in provides itself, fake
// outside libraries of a System, loaders of module files that are not ELF
// objects, and the host program's path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "compat/module.h"

namespace compat {

// Export name -> function, for built-in and fake modules.
using ModuleExports = std::map<std::string, FARPROC, std::less<>>;

// Adds (or replaces) a module that the stand-in provides itself, visible to
// every System unless hidden there. `name` is a file name such as
// "ws2_32.dll"; ".dll" may be left out.
KP_API void RegisterBuiltinModule(std::string_view name, ModuleExports exports);

// What a module-file loader made of a file: the module as the stand-in sees
// it. A resource module answers its resources through its own type.
class KP_API ModuleImage {
 public:
  virtual ~ModuleImage();
  // The exported function `name`; null when there is none (the default).
  virtual FARPROC GetExport(std::string_view name);
};

// A file offered to module-file loaders.
struct ModuleFile {
  std::filesystem::path hostPath;
  std::u16string windowsPath;
  DWORD flags;  // the LoadLibraryEx flags
};

// A loader answers the image it made of `file`; or null with `error` left 0
// when the file is not of its format (the next loader is asked); or null
// with `error` set when the file is of its format but cannot be loaded (the
// load fails with that error).
using ModuleFileLoader = std::function<std::shared_ptr<ModuleImage>(const ModuleFile& file, DWORD& error)>;

// Adds a loader for files that are not ELF shared objects, asked after the
// loaders added before it. Returns an id for UnregisterModuleFileLoader.
KP_API int RegisterModuleFileLoader(ModuleFileLoader loader);
KP_API void UnregisterModuleFileLoader(int id);

// The image a loader made for `module`; null for other modules.
KP_API std::shared_ptr<ModuleImage> GetModuleImage(HMODULE module);

// How many references the process holds on `module` (each LoadLibrary and
// counted GetModuleHandleEx adds one, each FreeLibrary takes one away); 0
// when `module` names no loaded module.
KP_API uint64_t ModuleReferenceCount(HMODULE module);

// The module settings of one System (System::modules()).
class KP_API ModuleSettings {
 public:
  ModuleSettings();
  ModuleSettings(const ModuleSettings&) = delete;
  ModuleSettings& operator=(const ModuleSettings&) = delete;

  // Makes a built-in module invisible on this System, as if the platform
  // lacked it (or visible again). Handles already loaded stay valid.
  void HideBuiltin(std::string_view name, bool hidden = true);
  bool IsBuiltinHidden(std::string_view name) const;

  // Registers a fake outside library: on this System, LoadLibrary of `name`
  // (a bare name, or a path into the driver or system directory) answers a
  // module with these exports. Replaces an earlier fake of the same name;
  // modules already loaded keep the exports they had.
  void AddFakeModule(std::string_view name, ModuleExports exports);
  void RemoveFakeModule(std::string_view name);
  // The exports of the fake `name`; false when there is none.
  bool FindFakeModule(std::string_view name, ModuleExports& exports) const;

  // Registers a fake module at the full Windows path `windowsPath` (a drive
  // path such as "C:\Windows\System32\en-US\x.dll.mui", in any folder;
  // no ".."): on this System, LoadLibrary of exactly that path (compared
  // without case, either separator) answers a module whose resources and
  // exports are those of `image` (compat/resource.h makes resource images).
  // A bare name does not find it. False, and nothing registered, for a path
  // that is not a full drive path or a null image. Replaces an earlier one
  // of the same path; modules already loaded keep their image.
  bool AddFakeImageModule(std::u16string_view windowsPath, std::shared_ptr<ModuleImage> image);
  // The image registered at `windowsPath`; null when there is none.
  std::shared_ptr<ModuleImage> FindFakeImageModule(std::u16string_view windowsPath) const;

  // The Windows path of the host program, "C:\Program Files\kphost\kphost.exe"
  // by default.
  std::u16string programPath() const;
  void setProgramPath(std::u16string path);

  // While set, GetModuleFileNameW fails (ERROR_MOD_NOT_FOUND) for every
  // module, as when a module's path cannot be read.
  void setFileNamesFail(bool fail);
  bool fileNamesFail() const;

  // A number that no other ModuleSettings of the process has.
  uint64_t serial() const { return serial_; }

 private:
  const uint64_t serial_;
  mutable std::mutex mutex_;
  std::set<std::string> hidden_;
  std::map<std::string, ModuleExports> fakes_;
  std::map<std::u16string, std::pair<std::u16string, std::shared_ptr<ModuleImage>>> fakeImages_;
  std::u16string programPath_;
  bool fileNamesFail_ = false;
};

}  // namespace compat
