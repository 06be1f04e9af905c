// The optional document-monitor library of a separate product: when the
// product is installed (a registration under HKEY_LOCAL_MACHINE in the
// 32-bit view), each job is registered with it. The library is loaded by
// name at run time, its entries bound by name, and held while at least one
// context is open. Process-wide state without a lock: the callers use it
// from the thread that runs the job's document events or the dialog.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compat/windows.h"

namespace Kppf {

// The job record the caller builds (given by layout, exchanged with the
// library): a 608-byte header (destination count u32 at 4, record kind u32
// at 8, a u32 at 12, texts of 260 bytes at 16 and of 256 at 276), then
// 812-byte destination entries (kind u32 at 4, a u32 at 8, texts of 260 at
// 12, 64 at 272 (the job id), 260 at 336, 32 at 596 and 32 at 628).
constexpr size_t kJobLensRecordHeader = 608;
constexpr size_t kJobLensRecordEntry = 812;
// The older layout the library's "QvdSetQvdData" takes: a 536-byte header
// (count, kind value, the u32, the two texts, and at 528 the address of the
// first entry), then 660-byte entries (660, a kind value, the u32, the five
// texts at the same offsets as in the record's entries).
constexpr size_t kJobLensBlockHeader = 536;
constexpr size_t kJobLensBlockEntry = 660;

// Error code of a missing required entry.
constexpr LONG kJobLensMissingEntry = -996;

// Context of the library for `flag`, or null (no platform, not installed,
// no library, a required entry missing, or the library refused). `*error`
// is written only by the loading: 0, or kJobLensMissingEntry.
void* JobLensInitializeWithError(DWORD flag, LONG* error);
void* JobLensInitialize(DWORD flag);
// "QvdUnInitializeJobLens" (context) and its result, then one reference
// less (the last one unloads the library); 0 without a call when unbound.
LONG JobLensUninitialize(void* context);
// "QvdExecJobLens" (context) when bound; its result, or 0.
LONG JobLensExec(void* context);
// "QvdCreateJobId" / "QvdCreateClientId" (context, buffer); their result, or
// 0 when unbound. The callers need non-zero from both.
LONG JobLensCreateJobId(void* context, char* buffer);
LONG JobLensCreateClientId(void* context, char* buffer);
// Passes the job record of `size` bytes: unchanged to "QvdSetQvdDataEx"
// when the library has it, else converted (ConvertJobLensData) into a
// GlobalAlloc block for "QvdSetQvdData", freed after the call. The library's
// result, or 0 when unbound or when the record is shorter than its
// destination count says.
LONG JobLensSetData(void* context, const void* record, size_t size);

// 2 for the Windows 9x platform, 3 for NT, 0 otherwise or on failure.
int GetPlatformKind();
// 2 when `kind` is 2 or 3 and the product's registration reads; else 0.
int IsJobLensInstalled(int kind);
// True when the registration key opens, its default value names an
// existing file and "QvdApi" (the library's file name) reads.
bool ReadJobLensRegistration();
// Loads the registered library (a plain name, from the driver directory)
// and binds the 14 required and 3 optional entries; null with `*error` 0
// when it does not load, null with kJobLensMissingEntry (library freed,
// every slot cleared) when a required entry is missing.
HMODULE JobLensLoadLibrary(DWORD flag, LONG* error);
// Frees `module` and clears every entry slot.
void JobLensUnloadLibrary(HMODULE module);

// Size of the converted block for `count` destinations.
size_t JobLensConvertedSize(uint32_t count);
// Fills the zeroed `block` (JobLensConvertedSize of the record's count
// bytes) from `record` of `size` bytes; false when the record is shorter
// than its count says. Texts are copied at most to their field's size, with
// no terminator added when a text fills its field.
bool ConvertJobLensData(const void* record, size_t size, BYTE* block);

// Frees the library whatever references are still counted, clears every
// entry slot and forgets the registration read, as the module's unload does
// (ReleaseFrameworkAtUnload).
void ReleaseJobLens();

}  // namespace Kppf
