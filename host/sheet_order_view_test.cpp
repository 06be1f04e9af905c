// The order of a job's sheets as kphost print --show lists it, over
// hand-made streams: numbered pages, a side of two, blank separator sheets,
// the new-section command between sheets, and texts that are no number.
#include "host/sheet_order_view.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/pclxl_reader/testing/pclxl_helpers.h"

namespace kphost {
namespace {

using pclxl::testing::Piece;

std::vector<uint8_t> UByteArray(const std::string& text, uint8_t attribute) {
  std::vector<uint8_t> out = {0xC8, 0xC0, static_cast<uint8_t>(text.size())};
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0xF8);
  out.push_back(attribute);
  return out;
}
std::vector<uint8_t> Comment(const std::string& text) {
  std::vector<uint8_t> out = UByteArray(text, 0x81);
  out.push_back(0x47);
  return out;
}
std::vector<uint8_t> Text(const std::string& text) {
  std::vector<uint8_t> out = UByteArray(text, 0xAB);
  out.push_back(0xA8);
  return out;
}
const std::vector<uint8_t> kBegin = {0x43}, kEnd = {0x44};

std::vector<std::string> OrderOf(std::initializer_list<Piece> stream) {
  pclxl::Job job;
  pclxl::ReadError error;
  EXPECT_TRUE(pclxl::ReadJob(pclxl::testing::FramedJob(stream), job, error)) << error.Text();
  return ReadSheetOrder(job);
}

TEST(SheetOrderViewTest, EachSheetByTheNumbersItCarries) {
  EXPECT_EQ(OrderOf({kBegin, Text("page 2"), kEnd, Comment("KPSN=00"), kBegin, Text("page 12"), Text("page 1"), kEnd,
                     kBegin, Comment("KPCC=00"), kEnd, kBegin, Text("sample"), kEnd}),
            (std::vector<std::string>{"page 2", "new section", "pages 12+1", "blank sheet", "unnumbered page"}));
}

TEST(SheetOrderViewTest, TextsThatAreNoPageNumberCountForNothing) {
  EXPECT_EQ(OrderOf({kBegin, Text("page "), Text("page 1x"), Text("Page 3"), Text("pages 4"), Text("page 7"), kEnd}),
            (std::vector<std::string>{"page 7"}));
  // A command inside a page is the page's, not a new section; a page not
  // ended is not listed.
  EXPECT_EQ(OrderOf({kBegin, Comment("KPSN=00"), Text("page 1"), kEnd, kBegin, Text("page 2")}),
            (std::vector<std::string>{"page 1"}));
  EXPECT_EQ(OrderOf({}), std::vector<std::string>{});
}

TEST(SheetOrderViewTest, TheListIsOneLine) {
  pclxl::Job job;
  pclxl::ReadError error;
  ASSERT_TRUE(pclxl::ReadJob(pclxl::testing::FramedJob({kBegin, Text("page 1"), kEnd, kBegin, Comment("KPCC=00"), kEnd}),
                             job, error));
  std::ostringstream out;
  ListSheetOrder(job, out);
  EXPECT_EQ(out.str(), "sent: page 1, blank sheet\n");
}

}  // namespace
}  // namespace kphost
