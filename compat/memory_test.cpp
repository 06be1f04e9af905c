/*
 * Exercises the global memory calls from the caller's side: the tests allocate blocks, lock,
 * resize and free them, and check the handles, lock counts and last errors that come back. The
 * order of calls within a test matters, since the lock count and the bytes left by one step are
 * what later steps check. Freed handles are used again to check that they are refused.
 */
#include "compat/memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(GlobalMemory, MoveableBlockIsReachedThroughItsLockOnly) {
  HGLOBAL handle = GlobalAlloc(GHND, 64);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(GlobalFlags(handle) & GMEM_LOCKCOUNT, 0u);
  auto* bytes = static_cast<BYTE*>(GlobalLock(handle));
  ASSERT_NE(bytes, nullptr);
  EXPECT_NE(static_cast<void*>(bytes), handle);  // the handle is not the memory
  for (int i = 0; i < 64; ++i) EXPECT_EQ(bytes[i], 0) << i;  // zeroed
  std::memset(bytes, 0x5A, 64);
  // A second lock reaches the same memory, and the count follows.
  EXPECT_EQ(GlobalLock(handle), bytes);
  EXPECT_EQ(GlobalFlags(handle) & GMEM_LOCKCOUNT, 2u);
  EXPECT_TRUE(GlobalUnlock(handle));
  // A value other than NO_ERROR is set first, so that the check below proves GlobalUnlock itself
  // wrote NO_ERROR.
  SetLastError(1234);
  EXPECT_FALSE(GlobalUnlock(handle));  // the last lock
  EXPECT_EQ(GetLastError(), NO_ERROR);
  EXPECT_FALSE(GlobalUnlock(handle));  // not locked any more
  EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
  // The bytes stay while unlocked.
  bytes = static_cast<BYTE*>(GlobalLock(handle));
  EXPECT_EQ(bytes[63], 0x5A);
  EXPECT_EQ(GlobalFree(handle), nullptr);  // freed although locked
  // 0x8000 lies outside GMEM_LOCKCOUNT (0x00FF), so this answer cannot be mistaken for a lock
  // count.
  EXPECT_EQ(GlobalFlags(handle), GMEM_INVALID_HANDLE);
  EXPECT_EQ(GlobalLock(handle), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(GlobalMemory, FixedBlocksLockToThemselves) {
  HGLOBAL block = GlobalAlloc(GPTR, 8);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalLock(block), block);
  EXPECT_EQ(GlobalFlags(block), 0u);
  SetLastError(1234);
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), NO_ERROR);
  EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemory, RefusesUnknownFlagsAndHandles) {
  // 0x0100 is none of the flags GlobalAlloc takes, and the valid GMEM_MOVEABLE beside it does not
  // save the call.
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE | 0x0100, 8), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A readable address that no GlobalAlloc returned.
  int local = 0;
  EXPECT_EQ(GlobalLock(&local), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(GlobalUnlock(&local));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GlobalLock(nullptr), nullptr);
  // A moveable handle freed twice: the second free is refused, not a crash.
  HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, 0);
  // A size of 0 must still give a live handle, or the two frees below would test nothing.
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(GlobalFree(handle), nullptr);
  EXPECT_EQ(GlobalFree(handle), handle);
}

TEST(GlobalMemory, ReAllocGrowsAMoveableBlockUnderItsHandle) {
  HGLOBAL handle = GlobalAlloc(GHND, 4);
  ASSERT_NE(handle, nullptr);
  auto* bytes = static_cast<BYTE*>(GlobalLock(handle));
  std::memset(bytes, 0x5A, 4);
  // Locked, it moves only when the caller allows it.
  EXPECT_EQ(GlobalReAlloc(handle, 4096, GMEM_ZEROINIT), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  GlobalUnlock(handle);
  EXPECT_EQ(GlobalReAlloc(handle, 4096, GMEM_ZEROINIT), handle);
  bytes = static_cast<BYTE*>(GlobalLock(handle));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(bytes[i], 0x5A) << i;
  // ASSERT stops at the first byte that is not zero, where EXPECT could report up to 4092
  // failures.
  for (int i = 4; i < 4096; ++i) ASSERT_EQ(bytes[i], 0) << i;
  GlobalUnlock(handle);
  // Shrinking keeps the start.
  EXPECT_EQ(GlobalReAlloc(handle, 2, 0), handle);
  EXPECT_EQ(static_cast<BYTE*>(GlobalLock(handle))[1], 0x5A);
  GlobalUnlock(handle);
  EXPECT_EQ(GlobalReAlloc(handle, 8, 0x0100), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GlobalFree(handle), nullptr);
  EXPECT_EQ(GlobalReAlloc(handle, 8, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  HGLOBAL fixed = GlobalAlloc(GPTR, 8);
  // GMEM_MOVEABLE lets a locked moveable block move, but does not make a fixed block resizable.
  EXPECT_EQ(GlobalReAlloc(fixed, 16, GMEM_MOVEABLE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(GlobalFree(fixed), nullptr);
}

}  // namespace
