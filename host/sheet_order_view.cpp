/*
 * Walks the job's operators once, keeping the state of the open page: a blank mark and the numbers
 * found so far. BeginPage resets that state, comments and texts fill it, and EndPage turns it into
 * one entry. The listing then joins the entries on one line.
 */
#include "host/sheet_order_view.h"

#include <string_view>

namespace kphost {
namespace {

// The number of a "page N" text run, or -1.
int PageNumberOf(const pclxl::Operator& op) {
  const auto codes = op.Array("TextData");
  if (!codes) return -1;
  std::string text;
  for (double c : *codes) {
    if (c < 32 || c > 126) return -1;
    text.push_back(static_cast<char>(c));
  }
  constexpr std::string_view kPrefix = "page ";
  // The <= also refuses the bare prefix, which would otherwise skip the digit loop and count as
  // page 0.
  if (text.size() <= kPrefix.size() || text.compare(0, kPrefix.size(), kPrefix) != 0) return -1;
  int number = 0;
  for (size_t i = kPrefix.size(); i < text.size(); ++i) {
    // The limit is tested before the multiplication, so the number never passes 999999: after
    // 100000 a further digit gives -1.
    if (text[i] < '0' || text[i] > '9' || number > 99999) return -1;
    number = number * 10 + (text[i] - '0');
  }
  return number;
}

}  // namespace

std::vector<std::string> ReadSheetOrder(const pclxl::Job& job) {
  std::vector<std::string> order;
  bool inPage = false, blank = false;
  std::vector<int> numbers;
  for (const pclxl::Operator& op : job.operators) {
    const std::string_view name = op.name;
    if (name == "BeginPage") {
      inPage = true;
      blank = false;
      numbers.clear();
    } else if (name == "Comment") {
      const std::string text = op.Text("CommentData").value_or("");
      if (inPage && text == "KPCC=00") blank = true;
      if (!inPage && text == "KPSN=00") order.push_back("new section");
    } else if (name == "Text" && inPage) {
      const int number = PageNumberOf(op);
      if (number >= 0) numbers.push_back(number);
    } else if (name == "EndPage" && inPage) {
      inPage = false;
      // The blank mark is tested first, so a page that also carries numbers is listed as blank and
      // its numbers are dropped.
      if (blank) {
        order.push_back("blank sheet");
      } else if (numbers.empty()) {
        order.push_back("unnumbered page");
      } else if (numbers.size() == 1) {
        order.push_back("page " + std::to_string(numbers[0]));
      } else {
        std::string pages = "pages ";
        for (size_t i = 0; i < numbers.size(); ++i) {
          if (i) pages += '+';
          pages += std::to_string(numbers[i]);
        }
        order.push_back(pages);
      }
    }
  }
  return order;
}

void ListSheetOrder(const pclxl::Job& job, std::ostream& out) {
  out << "sent:";
  const std::vector<std::string> order = ReadSheetOrder(job);
  // With no entries the line is just "sent:".
  for (size_t i = 0; i < order.size(); ++i) out << (i ? ", " : " ") << order[i];
  out << "\n";
}

}  // namespace kphost
