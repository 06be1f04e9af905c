/*
 * Checks TlsAlloc, TlsFree, TlsGetValue and TlsSetValue through their results and the last error
 * alone. The cases cover separate values per thread, a freed index and its reuse, and allocation
 * until no index is left. On a passing run each case frees the indexes it took, because they come
 * from one table shared by the process.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "compat/kernel.h"

namespace {

TEST(TlsTest, SlotsArePerThreadAndNullUntilSet) {
  const DWORD index = TlsAlloc();
  ASSERT_NE(index, TLS_OUT_OF_INDEXES);
  int mine = 1, theirs = 2;
  // A non-zero error planted first shows that the call itself resets it.
  SetLastError(5);
  EXPECT_EQ(TlsGetValue(index), nullptr);
  EXPECT_EQ(GetLastError(), 0u);  // a null value, not a failure
  ASSERT_TRUE(TlsSetValue(index, &mine));
  // Starts non-null, so that only the thread's own read can make it null.
  void* seen_first = &theirs;
  void* seen_after = nullptr;
  std::thread t([&] {
    seen_first = TlsGetValue(index);
    TlsSetValue(index, &theirs);
    seen_after = TlsGetValue(index);
  });
  t.join();
  EXPECT_EQ(seen_first, nullptr);
  EXPECT_EQ(seen_after, &theirs);
  EXPECT_EQ(TlsGetValue(index), &mine);
  EXPECT_TRUE(TlsFree(index));
}

TEST(TlsTest, AFreedIndexFailsAndAReusedOneStartsNull) {
  const DWORD index = TlsAlloc();
  ASSERT_NE(index, TLS_OUT_OF_INDEXES);
  int value = 7;
  ASSERT_TRUE(TlsSetValue(index, &value));
  ASSERT_TRUE(TlsFree(index));
  SetLastError(0);
  EXPECT_EQ(TlsGetValue(index), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(TlsSetValue(index, &value));
  EXPECT_FALSE(TlsFree(index));
  // The lowest free index comes back, without the old thread's value.
  const DWORD again = TlsAlloc();
  EXPECT_EQ(again, index);
  EXPECT_EQ(TlsGetValue(again), nullptr);
  TlsFree(again);
}

TEST(TlsTest, IndexesRunOut) {
  std::vector<DWORD> taken;
  for (;;) {
    const DWORD i = TlsAlloc();
    if (i == TLS_OUT_OF_INDEXES) break;
    taken.push_back(i);
    // Ends the loop should the indexes never run out.
    ASSERT_LT(taken.size(), 5000u);
  }
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_GE(taken.size(), 1000u);
  for (DWORD i : taken) TlsFree(i);
  const DWORD one = TlsAlloc();
  EXPECT_NE(one, TLS_OUT_OF_INDEXES);
  TlsFree(one);
}

}  // namespace
