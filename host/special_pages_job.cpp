/*
 * Prepares the bytes of a SpecialPagesSummary value and turns them into the feature/option pair of
 * the job data. The bytes come either from a sample of two records laid out here field by field,
 * or from a file whose size is checked but whose records are not parsed. The pair is then made
 * from whatever the vector holds, so both sources take the same path once loaded.
 */
#include "host/special_pages_job.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "framework/platform/text_conv.h"
#include "framework/settings/special_page_records.h"

namespace kphost {
namespace {

// The sample model's numbers (data/sample/KPSAMPLE.dxd).
constexpr BYTE kFrontOnly = 1;
constexpr int16_t kA4 = 9, kSpecifySize = 256;
constexpr BYTE kWhite = 1, kBlue = 2, kPlain = 1, kTab2 = 18, kPrinted = 66, kInserterOff = 96, kAfter = 6,
               kMillimeter = 112;

// Stores the low byte first whatever the machine's own byte order: 2970 is 0x0B9A and becomes 9A
// 0B. The caller must leave room for at + 1, as no bound is checked here.
void Put16(std::vector<BYTE>& value, size_t at, uint16_t v) {
  value[at] = static_cast<BYTE>(v & 0xFF);
  value[at + 1] = static_cast<BYTE>(v >> 8);
}

}  // namespace

std::vector<BYTE> SampleSpecialPagesValue() {
  namespace cover = Kppf::sp_cover;
  namespace insert = Kppf::sp_insert;
  std::vector<BYTE> value(Kppf::kSpecialPagesSummarySize, 0);
  value[0] = 2;  // the number of records
  size_t at = Kppf::kSPRecordsOffset;
  BYTE* r = value.data() + at;
  r[0] = Kppf::kSPRecordFrontCover;
  r[1] = static_cast<BYTE>(Kppf::kSPCoverRecordSize);
  r[cover::kCoverOptions] = kFrontOnly;
  Put16(value, at + cover::kPaperSize, kA4);
  r[cover::kPaperColor] = kWhite;
  r[cover::kPaperType] = kPlain;
  r[cover::kPrintingOption] = kPrinted;
  r[cover::kTray] = kInserterOff;
  r[cover::kUnits] = kMillimeter;
  Put16(value, at + cover::kCustomLength, 2970);
  Put16(value, at + cover::kCustomWidth, 2100);
  // Records lie back to back, so the insert starts one cover record further on. The field offsets
  // count from the start of a record, so r has to move along with at.
  at += Kppf::kSPCoverRecordSize;
  r = value.data() + at;
  r[0] = Kppf::kSPRecordInsert;
  r[1] = static_cast<BYTE>(Kppf::kSPInsertRecordSize);
  r[insert::kInsertOptions] = kAfter;
  Put16(value, at + insert::kPaperSize, static_cast<uint16_t>(kSpecifySize));
  r[insert::kPaperColor] = kBlue;
  r[insert::kPaperType] = kTab2;
  r[insert::kTray] = kInserterOff;
  r[insert::kUnits] = kMillimeter;
  Put16(value, at + insert::kQuantity, 1);
  Put16(value, at + insert::kPage, 1);
  Put16(value, at + insert::kCustomLength, 2800);
  Put16(value, at + insert::kCustomWidth, 2000);
  // The terminator and the rest stay 0.
  return value;
}

bool LoadSpecialPagesValue(const std::string& given, std::vector<BYTE>& value, std::string& error) {
  if (given == kSampleSpecialPagesWord) {
    value = SampleSpecialPagesValue();
    return true;
  }
  const std::filesystem::path file(given);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    error = "cannot read " + given + " (no such file)";
    return false;
  }
  const auto size = std::filesystem::file_size(file, ec);
  if (ec || size > Kppf::kSpecialPagesSummarySize) {
    error = given + " is larger than the " + std::to_string(Kppf::kSpecialPagesSummarySize) +
            " bytes SpecialPagesSummary holds";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  // An empty file gets this far and gives an empty vector with success. The iterators read the
  // buffer directly, so the test below is what reports a file that could not be opened.
  value.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in.eof() && in.fail()) {
    error = "cannot read " + given;
    return false;
  }
  return true;
}

std::pair<std::string, std::string> SpecialPagesPair(const std::vector<BYTE>& value) {
  return {"SpecialPagesSummary", Kppf::BytesToHex2(value.data(), value.size())};
}

}  // namespace kphost
