#include "devquery/model/pms_small_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif

namespace {

// Fills every byte of a block and reads it back: a block shorter than asked
// for, or one handed out twice at once, shows up here (and under
// AddressSanitizer as an overflow).
void FillAndCheck(std::vector<std::pair<unsigned char*, size_t>>& blocks) {
  for (size_t i = 0; i < blocks.size(); ++i) std::memset(blocks[i].first, static_cast<int>(i + 1), blocks[i].second);
  for (size_t i = 0; i < blocks.size(); ++i)
    for (size_t j = 0; j < blocks[i].second; ++j)
      ASSERT_EQ(blocks[i].first[j], static_cast<unsigned char>(i + 1)) << "block " << i << " of " << blocks[i].second;
}

TEST(PmsSmallBlockTest, BlocksOfEverySizeHoldWhatWasAskedAndAreNeverSharedWhileTaken) {
  const size_t sizes[] = {1, 15, 16, 17, 31, 32, 100, 255, 256, 257, 4000};
  for (int round = 0; round < 3; ++round) {  // the later rounds take back given blocks
    std::vector<std::pair<unsigned char*, size_t>> blocks;
    for (size_t n : sizes)
      for (int k = 0; k < 100; ++k) {  // more than a thread keeps of one size
        auto* b = static_cast<unsigned char*>(PmsTakeBlock(n));
        ASSERT_NE(b, nullptr) << n;
        blocks.emplace_back(b, n);
      }
    std::set<unsigned char*> distinct;
    for (auto& [b, n] : blocks) distinct.insert(b);
    EXPECT_EQ(distinct.size(), blocks.size());
    FillAndCheck(blocks);
    if (HasFatalFailure()) return;
    for (auto& [b, n] : blocks) PmsGiveBlock(b, n);
  }
  PmsGiveBlock(nullptr, 16);  // nothing
}

TEST(PmsSmallBlockTest, BlocksMoveBetweenThreadsAndSurviveTheirEnd) {
  std::vector<std::pair<unsigned char*, size_t>> blocks;
  std::thread maker([&] {
    for (size_t n = 1; n <= 300; n += 7) blocks.emplace_back(static_cast<unsigned char*>(PmsTakeBlock(n)), n);
    // Some given back here, kept by this thread until it ends.
    for (size_t n = 1; n <= 64; ++n) PmsGiveBlock(PmsTakeBlock(n), n);
  });
  maker.join();
  for (auto& [b, n] : blocks) ASSERT_NE(b, nullptr) << n;
  FillAndCheck(blocks);
  // Given back by another thread than the one that took them, then taken
  // again there.
  std::thread other([&] {
    for (auto& [b, n] : blocks) PmsGiveBlock(b, n);
    std::vector<std::pair<unsigned char*, size_t>> again;
    for (auto& [b, n] : blocks) again.emplace_back(static_cast<unsigned char*>(PmsTakeBlock(n)), n);
    FillAndCheck(again);
    for (auto& [b, n] : again) PmsGiveBlock(b, n);
  });
  other.join();
}

#if defined(__SANITIZE_ADDRESS__) || (defined(__has_feature) && __has_feature(address_sanitizer))
TEST(PmsSmallBlockTest, AKeptBlockIsPoisonedUntilItIsTakenAgain) {
  void* b = PmsTakeBlock(48);
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(__asan_address_is_poisoned(b));
  PmsGiveBlock(b, 48);
  EXPECT_TRUE(__asan_address_is_poisoned(static_cast<char*>(b) + 40));
  void* again = PmsTakeBlock(48);
  ASSERT_EQ(again, b);  // the thread's last block of that size comes first
  EXPECT_FALSE(__asan_address_is_poisoned(static_cast<char*>(again) + 40));
  PmsGiveBlock(again, 48);
}
#endif

}  // namespace
