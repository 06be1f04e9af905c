// The optional printer library of the driver package: its file name is
// string 2 of a configured resource module, its extension ".fpl", and it
// exports "OupmFunction". Once loaded it stays for the life of the process.
#pragma once

#include <string>

#include "compat/windows.h"

namespace Kppf {

// Chooses the module whose string 2 names the library and the folder put in
// front of the name. Neither is set by default: the name then comes from
// the host program's strings and the folder is empty, so the library is
// taken from the driver directory. A folder, when set, must be the driver
// directory (the loader refuses any other).
void SetPrinterLibrarySource(HMODULE resourceModule, std::u16string folder);

// The folder, `name` and ".fpl".
void BuildPrinterLibraryPath(std::u16string& path, const std::u16string& name);

// True when the library is loaded and "OupmFunction" is bound (loading it
// when needed). A missing library writes a trace-log error line; a library
// without the entry stays loaded and answers false.
bool LoadPrinterLibrary();

// The loaded library (null when not loaded) and its entry (null when
// missing).
HMODULE PrinterLibraryModule();
FARPROC PrinterLibraryEntry();

// Frees the library and forgets the source, as the module's unload does
// (ReleaseFrameworkAtUnload); a later LoadPrinterLibrary starts afresh.
void UnloadPrinterLibrary();

}  // namespace Kppf
