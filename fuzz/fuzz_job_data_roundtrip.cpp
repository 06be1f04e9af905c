// kp-fuzz-link: sheetui_core kppf
// Any job-information entries, feature/option pairs and items through the
// job data's writer: the entries go into a job-information table whose
// serialised block is item 4098, the pairs make the device-option list of
// item 8193 (keyword NUL option NUL ... NUL), further items go in as they
// are; the collector builds the block (twice: the same block), the
// job-information file writer writes it to the user's temporary folder, and
// the bytes read back from the file are the block. A reader written from
// the block's format apart from the writer then gives back every item in
// order, byte for byte, and the table read from item 4098 holds every entry
// that was stored. Nothing may be read or written outside a buffer
// (AddressSanitizer) and nothing may leak.
//
// The input: records, each a kind byte (low two bits: 0 an entry, its id
// and a length byte, then the bytes; 1 a pair, two length bytes, then the
// keyword's and the option's bytes; 2 and 3 an item, a two-byte id and a
// length byte, then the bytes), cut at the end of the input.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "compat/testing/system.h"
#include "framework/jobheader/job_info_table.h"
#include "framework/platform/temp_folder.h"
#include "fuzz/fuzz_support.h"
#include "ui/docevents/job_info_file.h"
#include "ui/docevents/render_send_data.h"
#include "ui/testing/job_data_block_reader.h"

namespace {

using kpfuzz::Check;

struct Expected {
  int32_t id;
  std::vector<BYTE> data;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::u16string folder = [] {
    compat::System& s = kpfuzz::RunSystem("job-data-roundtrip");
    std::u16string f;
    Check(Kppf::GetUserTempFolder(f));
    std::filesystem::create_directories(s.MapPath(f));
    return f;
  }();
  size_t at = 0;
  auto Byte = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
  auto Bytes = [&](size_t n) {
    n = std::min(n, size - std::min(at, size));
    std::vector<BYTE> bytes(data + at, data + at + n);
    at += n;
    return bytes;
  };

  Kppf::CJobInfoTable table;
  table.BuildIndex();
  bool tableUsed = false;
  std::vector<BYTE> options;
  std::vector<Expected> items;
  while (at < size) {
    const uint8_t kind = Byte() & 3;
    if (kind == 0) {
      const int id = Byte() % 36;
      std::vector<BYTE> bytes = Bytes(Byte());
      tableUsed |= table.SetEntry(id, bytes.data(), bytes.size());
    } else if (kind == 1) {
      const size_t keyLength = Byte(), optionLength = Byte();
      std::vector<BYTE> key = Bytes(keyLength), option = Bytes(optionLength);
      // Keywords and options are texts: no NUL inside.
      std::replace(key.begin(), key.end(), BYTE{0}, BYTE{'_'});
      std::replace(option.begin(), option.end(), BYTE{0}, BYTE{'_'});
      options.insert(options.end(), key.begin(), key.end());
      options.push_back(0);
      options.insert(options.end(), option.begin(), option.end());
      options.push_back(0);
    } else {
      int32_t id = Byte();
      id |= static_cast<int32_t>(Byte()) << 8;
      items.push_back({id, Bytes(Byte())});
    }
  }

  sheetui::CRenderSendData collector;
  std::vector<Expected> expected;
  std::vector<BYTE> serialised(table.GetSerializedLength());
  const size_t written = table.Serialize(serialised.data(), serialised.size());
  Check(written == serialised.size());
  if (tableUsed || !items.empty()) {
    Check(collector.AddItem(sheetui::kJobDataJobInfo, static_cast<uint32_t>(written), serialised.data()) == written);
    expected.push_back({sheetui::kJobDataJobInfo, serialised});
  }
  if (!options.empty()) {
    options.push_back(0);
    Check(collector.AddItem(sheetui::kJobDataFeatureOptions, static_cast<uint32_t>(options.size()),
                            options.data()) == options.size());
    expected.push_back({sheetui::kJobDataFeatureOptions, options});
  }
  for (const Expected& item : items) {
    const uint32_t added = collector.AddItem(item.id, static_cast<uint32_t>(item.data.size()), item.data.data());
    Check(added == item.data.size());
    if (added) expected.push_back(item);
  }

  uint32_t blockSize = 0;
  const BYTE* block = nullptr;
  const uint32_t built = collector.Build(&blockSize, &block);
  if (expected.empty()) {
    Check(built == 0);
    return 0;
  }
  Check(built == blockSize && block != nullptr);
  uint32_t againSize = 0;
  const BYTE* again = nullptr;
  Check(collector.Build(&againSize, &again) == built && again == block && againSize == blockSize);

  // Through the job-information file and back.
  const std::u16string path = folder + u"roundtrip.fif";
  Check(sheetui::WriteOwnerOnlyFile(path, block, blockSize));
  const std::filesystem::path host = compat::System::Current().MapPath(path);
  std::vector<BYTE> read;
  {
    std::ifstream in(host, std::ios::binary);
    read.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::filesystem::remove(host);
  Check(read.size() == blockSize && std::equal(read.begin(), read.end(), block));

  std::vector<sheetui::testing::JobDataItem> got;
  std::string error;
  Check(sheetui::testing::ReadJobDataBlock(read, got, error));
  Check(got.size() == expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    Check(got[i].id == expected[i].id);
    Check(got[i].data == expected[i].data);
  }
  // The table read back from item 4098.
  if (!got.empty() && got[0].id == sheetui::kJobDataJobInfo) {
    Kppf::CJobInfoTable back(Kppf::JobInfoTableHost::kRenderHook);
    Check(back.Parse(got[0].data.data(), got[0].data.size()));
    for (int id = 1; id <= 33; ++id) {
      Check(back.IsPresent(id) == table.IsPresent(id));
      if (table.IsPresent(id)) Check(back.GetEntryBytes(id) == table.GetEntryBytes(id));
    }
  }
  return 0;
}
