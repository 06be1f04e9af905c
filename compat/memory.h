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

extern "C" {
// Writes `bytes` zeros at `memory` in a way the compiler keeps even when the
// memory is freed next (buffers that held secrets); answers `memory`.
KP_API PVOID SecureZeroMemory(PVOID memory, SIZE_T bytes);
}

// Global memory blocks. A fixed block's handle is its address (what the
// SNMP agent extensions allocate variable-binding memory with); a moveable
// block (GMEM_MOVEABLE) is reached through its handle only: GlobalLock
// gives its address and counts the lock, GlobalUnlock undoes one lock.
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GMEM_LOCKCOUNT = 0x00FF;
constexpr UINT GMEM_INVALID_HANDLE = 0x8000;
constexpr DWORD ERROR_NOT_LOCKED = 158;

extern "C" {
// As LocalAlloc for fixed blocks; with GMEM_MOVEABLE a handle that is not
// the memory's address. Other flags give null with ERROR_INVALID_PARAMETER.
KP_API HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// As LocalFree, for blocks of GlobalAlloc; a moveable block is freed also
// while it is locked.
KP_API HGLOBAL GlobalFree(HGLOBAL block);
// The address of the block: a fixed block's handle itself; a moveable
// block's memory, its lock count raised. Null with ERROR_INVALID_HANDLE for
// a handle that names no live block.
KP_API LPVOID GlobalLock(HGLOBAL block);
// Undoes one GlobalLock of a moveable block: TRUE while it stays locked;
// FALSE with NO_ERROR when this was the last lock, with ERROR_NOT_LOCKED
// when it was not locked, with ERROR_INVALID_HANDLE for a handle that names
// no live block. A fixed block holds no lock count: FALSE with NO_ERROR.
KP_API BOOL GlobalUnlock(HGLOBAL block);
// Resizes a block to `bytes` (the contents kept up to the smaller size;
// with GMEM_ZEROINIT a grown part is zeros) and answers its handle: a
// moveable block keeps its handle (its memory may move, so it must not be
// locked unless `flags` has GMEM_MOVEABLE). A fixed block is never resized
// here (it cannot grow in place). Null, the block kept as it was, with
// ERROR_NOT_ENOUGH_MEMORY when the memory cannot be had, for a fixed block
// and for a locked moveable one without GMEM_MOVEABLE,
// ERROR_INVALID_HANDLE for a handle that names no live block,
// ERROR_INVALID_PARAMETER for flags other than GMEM_MOVEABLE and
// GMEM_ZEROINIT.
KP_API HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);
// The block's flags: the locks held in GMEM_LOCKCOUNT (0 for a fixed
// block); GMEM_INVALID_HANDLE for a handle that names no live block.
KP_API UINT GlobalFlags(HGLOBAL block);
}
