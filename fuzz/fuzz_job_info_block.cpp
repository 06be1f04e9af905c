// kp-fuzz-link: kppf
// Job-information blocks from the other plug-in: any bytes are read without
// a crash or a read past their end; an accepted block leaves only entries
// that fit the table, and the table's own block reads back to the same.
// The block is read by a table of each plug-in: both accept the same blocks
// and keep the same entries, and every entry is read as UTF-16 text by both,
// with the capacity exact, one byte short and ample, in three ANSI code
// pages: a text entry that fits is read, the same by both, in no more units
// than its bytes and never past the capacity; a non-text entry gives "" to
// the UI plug-in and false, writing nothing, to the render plug-in.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compat/testing/system.h"
#include "framework/jobheader/job_info_table.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

constexpr WCHAR kGuard = u'\xfffe';

std::vector<BYTE> Serialized(const Kppf::CJobInfoTable& table) {
  std::vector<BYTE> out(table.GetSerializedLength());
  Check(table.Serialize(out.data(), out.size()) == out.size());
  return out;
}

struct Answer {
  bool ok = false;
  std::vector<WCHAR> buffer;
};

// GetStringW into a buffer of `capacity` bytes followed by guard units; the
// guard must survive.
Answer Read(const Kppf::CJobInfoTable& table, int id, size_t capacity) {
  Answer a;
  a.buffer.assign(capacity / sizeof(WCHAR) + 4, kGuard);
  a.ok = table.GetStringW(id, a.buffer.data(), capacity);
  for (size_t i = capacity / sizeof(WCHAR); i < a.buffer.size(); ++i) Check(a.buffer[i] == kGuard);
  return a;
}

size_t Units(const Answer& a) { return std::char_traits<char16_t>::length(a.buffer.data()); }

void ReadEveryEntry(const Kppf::CJobInfoTable& sheet, const Kppf::CJobInfoTable& render) {
  for (int id = Kppf::kJobInfoFirstId - 1; id <= Kppf::kJobInfoLastId + 1; ++id) {
    const size_t size = sheet.GetEntrySize(id);
    Check(render.GetEntrySize(id) == size);
    const bool inTable = id >= Kppf::kJobInfoFirstId && id <= Kppf::kJobInfoLastId;
    const bool text = inTable && Kppf::kJobInfoEntryTable[static_cast<size_t>(id - 1)].type == Kppf::kJobInfoText;
    const std::string narrow = sheet.GetString(id);
    Check(render.GetString(id) == narrow);
    const size_t exact = std::max<size_t>(2 * size, sizeof(WCHAR));
    for (const size_t capacity : {exact - 1, exact, exact + 64}) {
      const bool fits = capacity >= exact;
      const Answer ui = Read(sheet, id, capacity);
      const Answer rh = Read(render, id, capacity);
      if (!inTable || !fits) {
        Check(!ui.ok && !rh.ok);
        continue;
      }
      if (!text) {
        Check(ui.ok && ui.buffer[0] == 0);
        Check(!rh.ok && rh.buffer[0] == kGuard);
        continue;
      }
      // The capacity holds a unit for every byte: the conversion cannot fail.
      Check(ui.ok && rh.ok);
      Check(Units(ui) == Units(rh) && std::memcmp(ui.buffer.data(), rh.buffer.data(), Units(ui) * 2) == 0);
      Check(Units(ui) <= narrow.size());
      Check(narrow.empty() == (Units(ui) == 0));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  // A copy of exactly the input's size, so a read past it is caught.
  std::vector<BYTE> block(data, data + size);
  Kppf::CJobInfoTable table(Kppf::JobInfoTableHost::kRenderHook);
  Kppf::CJobInfoTable sheet(Kppf::JobInfoTableHost::kSheetUi);
  const bool parsed = table.Parse(block.data(), block.size());
  Check(sheet.Parse(block.data(), block.size()) == parsed);
  if (!parsed) return 0;
  for (const auto& e : Kppf::kJobInfoEntryTable) {
    Check(table.GetEntrySize(e.id) <= static_cast<size_t>(e.size));
    Check(sheet.GetEntrySize(e.id) == table.GetEntrySize(e.id));
    WCHAR text[300];
    table.GetGatedStringW(e.id, text, sizeof(text));
  }
  const std::vector<BYTE> out = Serialized(table);
  Check(Serialized(sheet) == out);
  Kppf::CJobInfoTable again(Kppf::JobInfoTableHost::kRenderHook);
  Check(again.Parse(out.data(), out.size()));
  Check(Serialized(again) == out);

  compat::System& system = compat::System::Current();
  const UINT codePage = system.ansiCodePage();
  for (const UINT cp : {UINT{1252}, UINT{932}, UINT{65001}}) {
    system.setAnsiCodePage(cp);
    ReadEveryEntry(sheet, table);
  }
  system.setAnsiCodePage(codePage);
  return 0;
}
