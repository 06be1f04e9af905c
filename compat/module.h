// Modules: LoadLibrary, GetProcAddress, FreeLibrary and friends.
//
// A name is resolved in this order, compared without case and with or
// without ".dll":
//   1. built-in modules, which the stand-in provides itself ("kernel32.dll",
//      the socket and IP-helper libraries, ...), unless the current System
//      hides them;
//   2. fake outside libraries that a test registered on the current System
//      (compat/testing/module.h);
//   3. a file in the System's driver directory.
// Only a bare file name, a full path into the driver directory, or a full
// path into the system directory that names a built-in or fake module is
// accepted. Relative paths, "..", other folders and host paths are refused
// with ERROR_MOD_NOT_FOUND: nothing is ever loaded from a search path or from
// a folder a caller chose.
//
// A file that is an ELF shared object is loaded with dlopen(RTLD_NOW |
// RTLD_LOCAL); its exported DllMain(HINSTANCE, DWORD reason, LPVOID) is
// called with DLL_PROCESS_ATTACH on the first load and DLL_PROCESS_DETACH
// on the last FreeLibrary. Any other file is offered to the module-file
// loaders (compat/testing/module.h); when none takes it the load fails with
// ERROR_BAD_EXE_FORMAT.
//
// Loaded modules are process-wide, as on the platform; one HMODULE per
// module, reference-counted. All functions are thread-safe. DllMain runs
// under the loader's lock, which is re-entrant: it may call the functions
// of this header.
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

#include "compat/win_types.h"

// LoadLibraryEx flags.
constexpr DWORD DONT_RESOLVE_DLL_REFERENCES = 0x1;   // DllMain is not called
constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x2;      // no code of the file runs
constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x8;  // accepted; there is no search path

// DllMain reasons.
constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;

extern "C" {
// Loads (or adds a reference to) the module `name`. Null with
// ERROR_INVALID_PARAMETER for a null name, ERROR_MOD_NOT_FOUND for a name
// that resolves to nothing or is refused, ERROR_BAD_EXE_FORMAT for a file no
// loader understands, ERROR_DLL_INIT_FAILED when DllMain refused the attach.
KP_API HMODULE LoadLibraryW(LPCWSTR name);
// As LoadLibraryW; the name is in the System's ANSI code page.
KP_API HMODULE LoadLibraryA(LPCSTR name);
// As LoadLibraryW with flags DONT_RESOLVE_DLL_REFERENCES (the module is
// mapped but DllMain is not called), LOAD_LIBRARY_AS_DATAFILE (an ELF file
// is not opened with dlopen at all; GetProcAddress on it fails) and
// LOAD_WITH_ALTERED_SEARCH_PATH (no effect), in any combination. `file`
// must be null. Other flags: ERROR_INVALID_PARAMETER.
KP_API HMODULE LoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags);
KP_API HMODULE LoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags);
// The export `name` of `module` (names are case-sensitive). Ordinals are not
// supported. Null with ERROR_PROC_NOT_FOUND when there is none, with
// ERROR_INVALID_HANDLE when `module` names no loaded module.
KP_API FARPROC GetProcAddress(HMODULE module, LPCSTR name);
// Drops one reference; the last one of a file module calls DllMain with
// DLL_PROCESS_DETACH (when it was attached) and unloads it. Built-in modules
// and modules the process loaded by other means stay loaded. FALSE with
// ERROR_INVALID_HANDLE for a handle that names nothing or has no reference
// left.
KP_API BOOL FreeLibrary(HMODULE module);
// The handle of a loaded module, without adding a reference; null names the
// host program. Built-in modules count as always loaded. Null with
// ERROR_MOD_NOT_FOUND otherwise.
KP_API HMODULE GetModuleHandleW(LPCWSTR name);
KP_API HMODULE GetModuleHandleA(LPCSTR name);
// GetModuleHandleExW flags.
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_PIN = 0x1;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x2;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x4;

// The handle of a loaded module into *module: the module `name` as
// GetModuleHandleW finds it (null names the host program) or, with
// GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, the module that holds the code or
// data `name` points at (a module the process loaded by other means than
// LoadLibrary is known from then on; an address of the host program gives
// the program's handle). A reference is added, which FreeLibrary drops,
// unless GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT is given. With
// GET_MODULE_HANDLE_EX_FLAG_PIN the module stays loaded until the process
// ends, whatever FreeLibrary calls follow (its DllMain sees no detach); a
// shared object the process loaded by other means is then kept by the
// host's dynamic loader too, also when the module that brought it in is
// unloaded. FALSE with *module null: ERROR_INVALID_PARAMETER for a null
// `module`, unknown flags or PIN with UNCHANGED_REFCOUNT,
// ERROR_MOD_NOT_FOUND when nothing is found.
KP_API BOOL GetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE* module);
// The Windows path of `module` (null: the host program, see
// ModuleSettings::programPath): the driver-directory path of a file module,
// "<system directory>\<name>" of a built-in module. Copies at most size - 1
// characters and a NUL and returns the characters copied; when the path does
// not fit, copies size - 1 characters and a NUL, returns size and sets
// ERROR_INSUFFICIENT_BUFFER. 0 with ERROR_MOD_NOT_FOUND for an unknown
// handle.
KP_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
// Thread notifications are never sent; answers TRUE.
KP_API BOOL DisableThreadLibraryCalls(HMODULE module);
}

namespace compat {

// Casts between FARPROC and a function's real type. They go through
// void (*)(), the one function type GCC lets convert to any other without
// -Wcast-function-type.
template <class F>
FARPROC ExportOf(F* function) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}
template <class F>
F* ProcAs(FARPROC proc) {
  return reinterpret_cast<F*>(reinterpret_cast<void (*)()>(proc));
}

}  // namespace compat
