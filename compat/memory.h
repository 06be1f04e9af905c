// Local memory blocks: LocalAlloc and LocalFree. Buffers that a stand-in
// function allocates for its caller (FormatMessageW with
// FORMAT_MESSAGE_ALLOCATE_BUFFER, CommandLineToArgvW) are freed with
// LocalFree. Blocks are fixed: the handle is the address of the memory.
#pragma once

#include "compat/win_types.h"

constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

extern "C" {
// A new block of `bytes` bytes (at least one byte is reserved for 0), zeroed
// with LMEM_ZEROINIT. Null with ERROR_INVALID_PARAMETER for other flags,
// ERROR_NOT_ENOUGH_MEMORY when the memory is not there.
KP_API HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
// Frees a block of LocalAlloc and answers null. A null handle answers null.
// A handle that names no live block is left alone and answered back, with
// ERROR_INVALID_HANDLE (a second free is harmless).
KP_API HLOCAL LocalFree(HLOCAL block);
}

// Global memory blocks, fixed only (the handle is the address): what the
// SNMP agent extensions allocate variable-binding memory with.
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

extern "C" {
// As LocalAlloc; other flags (GMEM_MOVEABLE among them) give null with
// ERROR_INVALID_PARAMETER.
KP_API HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// As LocalFree, for blocks of GlobalAlloc.
KP_API HGLOBAL GlobalFree(HGLOBAL block);
}
