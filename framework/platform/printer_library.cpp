/*
 * Loads a library named by a string resource and keeps its module and entry point in one shared
 * state. SetPrinterLibrarySource comes first, then LoadPrinterLibrary; the accessors return null
 * until a load succeeds in setting them.
 */
#include "framework/platform/printer_library.h"

#include "framework/platform/debug_log.h"
#include "framework/platform/driver_library.h"
#include "framework/platform/text_conv.h"

namespace Kppf {

namespace {

constexpr UINT kLibraryNameString = 2;
constexpr int kNameChars = 256;

struct PrinterLibraryState {
  HMODULE module = nullptr;
  FARPROC entry = nullptr;
  HMODULE resourceModule = nullptr;
  std::u16string folder;
};

PrinterLibraryState& State() {
  static PrinterLibraryState state;
  return state;
}

}  // namespace

void SetPrinterLibrarySource(HMODULE resourceModule, std::u16string folder) {
  State().resourceModule = resourceModule;
  State().folder = std::move(folder);
}

void BuildPrinterLibraryPath(std::u16string& path, const std::u16string& name) {
  // No separator is inserted, so a non-empty folder must end with one.
  path = State().folder + name + u".fpl";
}

bool LoadPrinterLibrary() {
  auto& s = State();
  if (s.module && s.entry) return true;
  WCHAR name[kNameChars] = {};
  if (LoadStringW(s.resourceModule, kLibraryNameString, name, kNameChars) <= 0) return false;
  std::u16string path;
  BuildPrinterLibraryPath(path, name);
  // A module without its entry point remains from an earlier attempt; it is released before
  // loading again.
  if (s.module) {
    FreeLibrary(s.module);
    s.module = nullptr;
    s.entry = nullptr;
  }
  // The name from the string table must be a plain file name; with a folder
  // set, the loader itself keeps the path inside the driver directory.
  HMODULE module = nullptr;
  if (IsPlainLibraryName(name)) {
    module = s.folder.empty() ? LoadDriverLibrary(path) : LoadLibraryW(path.c_str());
  } else {
    SetLastError(ERROR_INVALID_NAME);
  }
  if (!module) {
    // The error is saved first because the conversion and logging calls could overwrite it.
    const DWORD error = GetLastError();
    WriteTraceLog(kTraceError, "coremain", 609, "", "Cannot load the Printer DLL [name = %s, err = %d].",
                  WideToUtf8(path).c_str(), static_cast<int>(error));
    return false;
  }
  s.module = module;
  s.entry = GetProcAddress(module, "OupmFunction");
  return s.entry != nullptr;
}

HMODULE PrinterLibraryModule() { return State().module; }
FARPROC PrinterLibraryEntry() { return State().entry; }

void UnloadPrinterLibrary() {
  auto& s = State();
  if (s.module) FreeLibrary(s.module);
  // This also clears the resource module and folder, so set the source again before another load.
  s = PrinterLibraryState{};
}

}  // namespace Kppf
