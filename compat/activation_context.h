// Activation contexts (side-by-side assemblies) as dummies: handles that
// remember what they were made from, counted references, and a stack of
// activations per thread. No manifest is read; the common controls are the
// same in every context. The current System counts them
// (compat/testing/activation_context.h).
#pragma once

#include "compat/resource.h"  // MAKEINTRESOURCEW for lpResourceName
#include "compat/win_types.h"

struct ACTCTXW {
  ULONG cbSize;
  DWORD dwFlags;
  LPCWSTR lpSource;
  USHORT wProcessorArchitecture;
  LANGID wLangId;
  LPCWSTR lpAssemblyDirectory;
  LPCWSTR lpResourceName;
  LPCWSTR lpApplicationName;
  HMODULE hModule;
};
using PACTCTXW = ACTCTXW*;
using PCACTCTXW = const ACTCTXW*;

// dwFlags: which of the optional fields are valid.
constexpr DWORD ACTCTX_FLAG_PROCESSOR_ARCHITECTURE_VALID = 0x001;
constexpr DWORD ACTCTX_FLAG_LANGID_VALID = 0x002;
constexpr DWORD ACTCTX_FLAG_ASSEMBLY_DIRECTORY_VALID = 0x004;
constexpr DWORD ACTCTX_FLAG_RESOURCE_NAME_VALID = 0x008;
constexpr DWORD ACTCTX_FLAG_SET_PROCESS_DEFAULT = 0x010;
constexpr DWORD ACTCTX_FLAG_APPLICATION_NAME_VALID = 0x020;
constexpr DWORD ACTCTX_FLAG_HMODULE_VALID = 0x080;

// Manifest resource ids (RT_MANIFEST).
constexpr WORD CREATEPROCESS_MANIFEST_RESOURCE_ID = 1;
constexpr WORD ISOLATIONAWARE_MANIFEST_RESOURCE_ID = 2;
constexpr WORD ISOLATIONAWARE_NOSTATICIMPORT_MANIFEST_RESOURCE_ID = 3;

constexpr DWORD ERROR_SXS_EARLY_DEACTIVATION = 14084;
constexpr DWORD ERROR_SXS_INVALID_DEACTIVATION = 14085;

extern "C" {
// A context with one reference. INVALID_HANDLE_VALUE with
// ERROR_INVALID_PARAMETER for a null record, a cbSize that is not
// sizeof(ACTCTXW), no source (lpSource, or hModule with
// ACTCTX_FLAG_HMODULE_VALID), or ACTCTX_FLAG_RESOURCE_NAME_VALID without a
// resource name.
KP_API HANDLE CreateActCtxW(PCACTCTXW context);
// Adds a reference (nothing for a handle that is no context).
KP_API void AddRefActCtx(HANDLE context);
// Drops a reference; the context goes with the last one (an active
// context holds one).
KP_API void ReleaseActCtx(HANDLE context);
// Pushes the context onto the calling thread's stack and sets `cookie`,
// which DeactivateActCtx takes back. FALSE with ERROR_INVALID_PARAMETER
// for a null cookie or a handle that is no context.
KP_API BOOL ActivateActCtx(HANDLE context, ULONG_PTR* cookie);
// Pops the activation of `cookie`, which must be the calling thread's last
// one: FALSE with ERROR_SXS_EARLY_DEACTIVATION when later ones are still
// active, ERROR_SXS_INVALID_DEACTIVATION when the thread has no such
// activation (the platform raises an exception for both).
KP_API BOOL DeactivateActCtx(DWORD flags, ULONG_PTR cookie);
// The calling thread's active context (null when none), with a reference
// that the caller releases.
KP_API BOOL GetCurrentActCtx(HANDLE* context);
}
