// kp-fuzz-link: kppf
// Job-information blocks from the other plug-in: any bytes are read without
// a crash or a read past their end; an accepted block leaves only entries
// that fit the table, and the table's own block reads back to the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/jobheader/job_info_table.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  // A copy of exactly the input's size, so a read past it is caught.
  std::vector<BYTE> block(data, data + size);
  Kppf::CJobInfoTable table(Kppf::JobInfoTableHost::kRenderHook);
  if (!table.Parse(block.data(), block.size())) return 0;
  for (const auto& e : Kppf::kJobInfoEntryTable) {
    Check(table.GetEntrySize(e.id) <= static_cast<size_t>(e.size));
    WCHAR text[300];
    table.GetGatedStringW(e.id, text, sizeof(text));
  }
  std::vector<BYTE> out(table.GetSerializedLength());
  Check(table.Serialize(out.data(), out.size()) == out.size());
  Kppf::CJobInfoTable again(Kppf::JobInfoTableHost::kRenderHook);
  Check(again.Parse(out.data(), out.size()));
  std::vector<BYTE> second(again.GetSerializedLength());
  Check(again.Serialize(second.data(), second.size()) == second.size());
  Check(second == out);
  return 0;
}
