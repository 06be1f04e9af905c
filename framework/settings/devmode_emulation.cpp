/*
 * Turns a printer driver's preconfiguration section into a table of number pairs and merge rules,
 * then uses that table to rewrite a public DEVMODE. Loading starts each item from built-in data,
 * lets the section's lines override it, and hands the finished table to the caller, who owns it.
 * Applying is a fixed sequence: field values are mapped first, dmFields is computed from the
 * mapped result, and resolution, colour and media are settled last. The later steps read what the
 * earlier ones wrote into the output DEVMODE, so their order matters. Loading and applying share
 * no state but the table.
 */
#include "framework/settings/devmode_emulation.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "compat/fileapi.h"
#include "compat/memory.h"
#include "compat/profile.h"
#include "compat/spooler.h"
#include "framework/platform/kp_file.h"
#include "framework/platform/printer_data.h"
#include "framework/platform/spooler_info.h"
#include "framework/settings/device_model_plugin.h"
#include "framework/settings/plugin_devmode_section.h"

namespace Kppf {

namespace {

// Each number is a single dmFields bit, which lets ApplyDmeFields use a pair's value directly as a
// mask. The line "fields.COPIES=1", for example, clears 0x100.
constexpr DmeValueName kFieldNames[] = {
    {u"ORIENTATION", 0x1},        {u"PAPERSIZE", 0x2},       {u"PAPERLENGTH", 0x4},   {u"PAPERWIDTH", 0x8},
    {u"SCALE", 0x10},             {u"COPIES", 0x100},        {u"DEFAULTSOURCE", 0x200}, {u"PRINTQUALITY", 0x400},
    {u"COLOR", 0x800},            {u"DUPLEX", 0x1000},       {u"YRESOLUTION", 0x2000}, {u"TTOPTION", 0x4000},
    {u"COLLATE", 0x8000},         {u"FORMNAME", 0x10000},    {u"ICMMETHOD", 0x800000}, {u"ICMINTENT", 0x1000000},
    {u"MEDIATYPE", 0x2000000},    {u"DITHERTYPE", 0x4000000},
};
constexpr DmeValueName kCollateNames[] = {{u"COLLATE_TRUE", 1}, {u"COLLATE_FALSE", 0}};
constexpr DmeValueName kBinNames[] = {
    {u"AUTO", 7},           {u"TRAY1", 1},          {u"TRAY2", 3},           {u"TRAY3", 2},
    {u"TRAY4", 257},        {u"PRINTER", 259},      {u"MANUAL", 4},          {u"MANUAL_CONFIRM", 260},
    {u"LARGECAPACITY", 11}, {u"LARGECAPACITY2", 268}, {u"TRAY3_LARGE", 261}, {u"TRAY4_LARGE", 262},
    {u"INTERPORSER", 264},  {u"TRAY2-1", 265},      {u"TRAY2-2", 266},       {u"TRAY2-3", 267},
    {u"TRAY1_LCASSETTE", 269}, {u"TRAY2_LCASSETTE", 270}, {u"TRAY1_LARGE", 272}, {u"TRAY2_LARGE", 271},
};
constexpr DmeValueName kMediaNames[] = {
    {u"PAPER_NORMAL", 513},  {u"PAPER_THICK", 514},   {u"PAPER_SUPERTHICK", 515},
    {u"PAPER_OHP", 516},     {u"PAPER_DEFINE1", 526}, {u"PAPER_DEFINE2", 527},
    {u"PAPER_DEFINE3", 528}, {u"PAPER_DEFINE4", 529}, {u"PAPER_DEFINE5", 530},
};

// Columns are this driver's number, the application's number and the differs flag. Several
// application numbers may share one driver number: 14, 8 and 9 all lead to 1. Number 11 occurs
// twice, as {4, 11, 1} and {11, 11, 0}, and MapWindowsValue answers 4 because a pair with differs
// set wins.
constexpr DmeValuePair kBinWindowsTable[] = {
    {7, 7, 0},       {1, 14, 1},      {1, 8, 1},       {1, 9, 1},       {3, 3, 0},       {2, 2, 0},
    {257, 257, 0},   {259, 259, 0},   {4, 4, 0},       {4, 5, 1},       {4, 6, 1},       {4, 11, 1},
    {4, 10, 1},      {260, 260, 0},   {11, 11, 0},     {268, 268, 0},   {261, 261, 0},   {262, 262, 0},
    {264, 264, 0},   {265, 265, 0},   {266, 266, 0},   {267, 267, 0},   {269, 269, 0},   {270, 270, 0},
    {272, 272, 0},   {271, 271, 0},
};
// Application number 2 is listed for both 515 and 516. Both pairs differ, so the first one decides
// and 2 maps to 515; a section line "media.PAPER_OHP=2" rewrites that first pair and makes it 516.
constexpr DmeValuePair kMediaWindowsTable[] = {
    {513, 1, 1}, {514, 3, 1}, {515, 2, 1}, {516, 2, 1}, {526, 13, 1},
    {527, 14, 1}, {528, 15, 1}, {529, 16, 1}, {530, 17, 1},
};

template <class T, size_t N>
constexpr size_t CountOf(const T (&)[N]) {
  return N;
}

// The largest count a uint16_t pairCount can hold; one more pair would wrap the count to 0.
constexpr uint16_t kMaxPairs = 0xFFFF;

// Folds A-Z alone, so the result does not depend on the locale and other letters must match
// exactly.
char16_t Fold(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c; }

bool StartsWithNoCase(std::u16string_view line, std::u16string_view prefix) {
  // The length test must come first, because the loop indexes `line` up to the prefix's length.
  if (line.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (Fold(line[i]) != Fold(prefix[i])) return false;
  }
  return true;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

// "item.key=" as "%s.%s=" builds it.
std::u16string Prefix(std::u16string_view item, std::u16string_view key) {
  std::u16string p(item);
  p += u'.';
  p += key;
  // The closing '=' belongs to the prefix so that a name cannot match a longer one: "bin.TRAY1="
  // does not match the line "bin.TRAY1_LARGE=5".
  p += u'=';
  return p;
}

// The numbers after `prefix` of the lines that match it (longer than the
// prefix, the prefix equal without regard to case) and parse, in order.
std::vector<int32_t> MatchingNumbers(const std::vector<std::u16string_view>& lines, std::u16string_view prefix) {
  std::vector<int32_t> numbers;
  for (const auto line : lines) {
    if (line.size() <= prefix.size() || !StartsWithNoCase(line, prefix)) continue;
    int32_t n = 0;
    if (ParseDmeNumber(line.substr(prefix.size()), &n)) numbers.push_back(n);
  }
  return numbers;
}

// The number of the last line that matches `prefix`; false when no line
// matches or that last line does not parse (earlier lines do not count).
bool LastNumber(const std::vector<std::u16string_view>& lines, std::u16string_view prefix, int32_t* out) {
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    // A line with nothing after '=' is passed over and the search goes on to earlier lines,
    // whereas a line with unreadable text ends the search on the next statement.
    if (it->size() <= prefix.size() || !StartsWithNoCase(*it, prefix)) continue;
    return ParseDmeNumber(it->substr(prefix.size()), out) == 1;
  }
  return false;
}

// Replaces the item's pairs by `count` copies of `pairs`; false when memory
// runs out (the old pairs stay).
bool SetPairs(DmeItem& item, const DmeValuePair* pairs, size_t count) {
  // The new array is complete before the old one is freed, so a failed allocation leaves the item
  // consistent. A count of 0 skips the allocation and ends with a null pointer and zero capacity.
  DmeValuePair* fresh = nullptr;
  if (count > 0) {
    fresh = static_cast<DmeValuePair*>(GlobalAlloc(GPTR, count * sizeof(DmeValuePair)));
    if (!fresh) return false;
    std::copy_n(pairs, count, fresh);
  }
  // On the first call for an item this is null, because LoadDmeConfig allocates the item array
  // zeroed.
  if (item.pairs) GlobalFree(item.pairs);
  item.pairs = fresh;
  item.pairCount = static_cast<uint16_t>(count);
  item.pairCapacity = static_cast<uint16_t>(count);
  return true;
}

bool InitItem(DmeItem& item, const DmeItemInfo& info) {
  item.id = info.id;
  item.changed = 0;
  item.merge = info.merge;
  item.defaultValue = info.defaultValue;
  item.mode = info.mode;
  item.windowsValue = info.windowsValue;
  // fields: one pair per bit with windowsValue 0; collate, bin, media: {n, n}.
  std::vector<DmeValuePair> pairs;
  if (info.id != kDmeItemIdResolution && info.id != kDmeItemIdColor) {
    for (size_t i = 0; i < info.nameCount; ++i) {
      const int32_t v = info.names[i].value;
      // A field bit starts with windowsValue 0, which ApplyDmeFields treats as "leave the bit
      // alone"; just 1 and 2 have an effect there.
      const int32_t w = info.id == kDmeItemIdFields ? 0 : v;
      pairs.push_back({v, w, static_cast<uint8_t>(v != w)});
    }
    // collate lists its pairs as {0, 0}, {1, 1}.
    if (info.id == kDmeItemIdCollate) std::reverse(pairs.begin(), pairs.end());
  }
  return SetPairs(item, pairs.data(), pairs.size());
}

// Reads one item's keys and value entries from the section's lines.
bool ReadItem(DmeItem& item, const DmeItemInfo& info, const std::vector<std::u16string_view>& lines) {
  // Ties each key name to the member it fills and to the flag that says whether this item reads
  // it, so one loop serves all the items.
  struct Key {
    bool read;
    const char16_t* name;
    int16_t* field;
  } keys[] = {
      {info.readsMerge, u"merge", &item.merge},
      {info.readsMode, u"mode", &item.mode},
      {info.readsDefault, u"default", &item.defaultValue},
      {info.readsWindowsValue, u"WindowsValue", &item.windowsValue},
  };
  for (const auto& key : keys) {
    int32_t n = 0;
    // Without a usable number the built-in value stays. A number that is too wide is cut to 16
    // bits below: 65537 is stored as 1, and 65535 as -1.
    if (!key.read || !LastNumber(lines, Prefix(info.name, key.name), &n)) continue;
    *key.field = static_cast<int16_t>(n & 0xFFFF);
    item.changed = 1;
  }
  // Has to run after the keys, which supply windowsValue, and before the value entries, because
  // SetPairs replaces the whole array and would discard pairs the entries had added.
  if (item.windowsValue == 1 && info.windowsTable && !SetPairs(item, info.windowsTable, info.windowsTableCount)) {
    return false;
  }
  const bool everyLine = info.id == kDmeItemIdBin || info.id == kDmeItemIdMedia;
  for (size_t i = 0; i < info.nameCount; ++i) {
    const DmeValueName& name = info.names[i];
    const std::u16string prefix = Prefix(info.name, name.name);
    if (everyLine) {
      // Names are taken in the order of the name table, and file order counts just among lines of
      // the same name. With "bin.TRAY1=15" and "bin.AUTO=15", number 15 ends up as 1 wherever the
      // lines stand, because TRAY1 follows AUTO in kBinNames and overwrites its pair.
      for (const int32_t w : MatchingNumbers(lines, prefix)) {
        // kDmeNoMemory covers both a full item and a failed allocation. The pair count tells them
        // apart: a full item drops the entry and reading goes on, while a failed allocation
        // abandons the load.
        const int rc = AddDmeValuePair(&item, name.value, w);
        if (rc == kDmeOk) item.changed = 1;
        else if (rc == kDmeNoMemory && item.pairCount < kMaxPairs) return false;  // a real allocation failure
      }
      continue;
    }
    int32_t w = 0;
    if (!LastNumber(lines, prefix, &w)) continue;
    // The pair is found by this driver's number, the reverse of AddDmeValuePair's search. With
    // "collate.COLLATE_FALSE=1" and "collate.COLLATE_TRUE=0" the pairs become {0, 1} and {1, 0},
    // so MapWindowsValue swaps the two numbers.
    for (uint16_t p = 0; p < item.pairCount; ++p) {
      if (item.pairs[p].value == name.value) {
        item.pairs[p].windowsValue = w;
        break;
      }
    }
    item.changed = 1;
  }
  return true;
}

// The entries of a double-NUL list of `length` characters.
std::vector<std::u16string_view> SplitList(const char16_t* list, DWORD length) {
  // The entries are views into `list`, so the buffer must stay allocated and unchanged while they
  // are in use.
  std::vector<std::u16string_view> entries;
  DWORD pos = 0;
  // Stops at the given length or at an empty entry, whichever comes first. For "a", "bc" and the
  // closing NUL, `pos` goes 0, 2, 5 and stops there.
  while (pos < length && list[pos] != u'\0') {
    const std::u16string_view entry(list + pos);
    entries.push_back(entry);
    pos += static_cast<DWORD>(entry.size()) + 1;
  }
  return entries;
}

// Frees the block on every way out of the scope. It must have a single holder, since a copy would
// free the same block a second time.
struct GlobalBlock {
  void* p = nullptr;
  ~GlobalBlock() {
    if (p) GlobalFree(p);
  }
};

}  // namespace

// The rows must stay in the order of the kDmeItem* indexes: LoadDmeConfig pairs row i with
// items[i], and the apply functions pick items by those indexes. A -1 marks a key the item does
// not read.
const DmeItemInfo kDmeItemInfo[kDmeItemCount] = {
    {kDmeItemIdFields, u"fields", false, false, false, false, -1, -1, -1, -1, kFieldNames, CountOf(kFieldNames),
     nullptr, 0},
    {kDmeItemIdCollate, u"collate", true, false, true, false, 1, 0, -1, -1, kCollateNames, CountOf(kCollateNames),
     nullptr, 0},
    {kDmeItemIdResolution, u"resolution", true, true, true, false, 1, 0, 0, -1, nullptr, 0, nullptr, 0},
    {kDmeItemIdBin, u"bin", true, false, true, true, 1, 0, -1, 0, kBinNames, CountOf(kBinNames), kBinWindowsTable,
     CountOf(kBinWindowsTable)},
    {kDmeItemIdMedia, u"media", true, false, true, true, 0, 0, -1, 0, kMediaNames, CountOf(kMediaNames),
     kMediaWindowsTable, CountOf(kMediaWindowsTable)},
    {kDmeItemIdColor, u"color", false, true, false, false, -1, -1, 0, -1, nullptr, 0, nullptr, 0},
};

void FreeDmeConfig(DmeConfigSection** holder) {
  if (!holder || !*holder) return;
  DmeConfigSection* table = *holder;
  if (table->items) {
    // The pair arrays go first because their pointers live inside the item array. A half-built
    // table can be freed too, since its zeroed memory leaves pointers that were not yet set null.
    for (uint16_t i = 0; i < table->itemCount; ++i) {
      if (table->items[i].pairs) GlobalFree(table->items[i].pairs);
    }
    GlobalFree(table->items);
  }
  GlobalFree(table);
  *holder = nullptr;
}

int ParseDmeNumber(std::u16string_view text, int32_t* out) {
  if (!out || text.empty()) return 0;
  // 64 bits wide so that one more digit cannot overflow before the range check: the value is at
  // most 0xFFFFFFFF going into each step.
  uint64_t value = 0;
  // A bare "0x" has size 2, so it takes the decimal branch and is rejected at the 'x'. "0x1F"
  // gives 1 * 16 + 15 = 31.
  if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
    for (const char16_t c : text.substr(2)) {
      int digit;
      if (c >= u'0' && c <= u'9') digit = c - u'0';
      else if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
      else if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
      else return 0;
      value = value * 16 + static_cast<uint64_t>(digit);
      if (value > 0xFFFFFFFFu) return 0;
    }
  } else {
    for (const char16_t c : text) {
      if (c < u'0' || c > u'9') return 0;
      value = value * 10 + static_cast<uint64_t>(c - u'0');
      // "4294967295" passes and is stored as the bit pattern of -1; "4294967296" is refused.
      if (value > 0xFFFFFFFFu) return 0;
    }
  }
  *out = static_cast<int32_t>(static_cast<uint32_t>(value));
  return 1;
}

int ParseDmeNumber(const char16_t* text, int32_t* out) {
  // The null test is needed here because a string view cannot be built from a null pointer.
  return text ? ParseDmeNumber(std::u16string_view(text), out) : 0;
}

int MapWindowsValue(const DmeItem* item, int32_t w, int32_t* out) {
  if (!item || !out) return kDmeMissingArgument;
  const DmeValuePair* any = nullptr;
  for (uint16_t i = 0; i < item->pairCount; ++i) {
    const DmeValuePair& p = item->pairs[i];
    if (p.windowsValue != w) continue;
    // A differing pair ends the search even when an equal pair came earlier, so a configured
    // translation outranks a built-in {n, n} pair.
    if (p.differs) {
      *out = p.value;
      return kDmeOk;
    }
    if (!any) any = &p;
  }
  // The default applies just when no pair names `w`. For application number 99 without a pair, a
  // default of 7 gives 7, while a default of 0 counts as unset and gives 99 back.
  if (any) *out = any->value;
  else if (item->defaultValue != 0) *out = item->defaultValue;
  else *out = w;
  return kDmeOk;
}

int AddDmeValuePair(DmeItem* item, int32_t value, int32_t windowsValue) {
  if (!item) return kDmeMissingArgument;
  for (uint16_t i = 0; i < item->pairCount; ++i) {
    DmeValuePair& p = item->pairs[i];
    // The application's number acts as the key: its first pair is overwritten in place, so a later
    // entry for the same number replaces the earlier one.
    if (p.windowsValue == windowsValue) {
      p.value = value;
      p.differs = static_cast<uint8_t>(value != windowsValue);
      return kDmeOk;
    }
  }
  // Tested before growing, so the increment of pairCount below cannot wrap and the new capacity is
  // sure to exceed the old one.
  if (item->pairCount >= kMaxPairs) return kDmeNoMemory;
  if (item->pairCount == item->pairCapacity) {
    // Doubling is done in size_t because the result can pass 16 bits. Twenty bin pairs grow to 40,
    // an empty item starts at 8, and a capacity of 40960 is held at 65535 instead of 81920.
    const size_t capacity = std::min<size_t>(kMaxPairs, std::max<size_t>(8, size_t{item->pairCapacity} * 2));
    auto* grown = static_cast<DmeValuePair*>(GlobalAlloc(GPTR, capacity * sizeof(DmeValuePair)));
    if (!grown) return kDmeNoMemory;
    if (item->pairCount) std::copy_n(item->pairs, item->pairCount, grown);
    // Freed after the copy, and not reached when the allocation fails, so the item keeps its old
    // pairs in that case.
    if (item->pairs) GlobalFree(item->pairs);
    item->pairs = grown;
    item->pairCapacity = static_cast<uint16_t>(capacity);
  }
  item->pairs[item->pairCount++] = {value, windowsValue, static_cast<uint8_t>(value != windowsValue)};
  return kDmeOk;
}

DmeConfigSection* LoadDmeConfig(const char16_t* path) {
  WIN32_FIND_DATAW found{};
  if (!path || !*path || !FileExists(path, &found)) return nullptr;
  if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return nullptr;
  // The high word catches sizes of 4 GB and more. The limit also keeps the character count
  // computed from the low word below from overflowing.
  if (found.nFileSizeHigh != 0 || found.nFileSizeLow > kDmeMaxFileSize) return nullptr;

  DmeConfigSection* raw = static_cast<DmeConfigSection*>(GlobalAlloc(GPTR, sizeof(DmeConfigSection)));
  if (!raw) return nullptr;
  // From here on each early return frees whatever has been built so far.
  DmeConfigPtr table(raw);
  table->items = static_cast<DmeItem*>(GlobalAlloc(GPTR, kDmeItemCount * sizeof(DmeItem)));
  if (!table->items) return nullptr;
  // Set after the array exists, so that the count does not promise items behind a null pointer.
  table->itemCount = kDmeItemCount;
  for (uint16_t i = 0; i < kDmeItemCount; ++i) {
    if (!InitItem(table->items[i], kDmeItemInfo[i])) return nullptr;
  }

  // A buffer of file size x 2 + 2 bytes holds every list the file can give:
  // no line yields more characters than it has bytes.
  const DWORD chars = found.nFileSizeLow + 1;
  GlobalBlock buffer;
  buffer.p = GlobalAlloc(GPTR, size_t{chars} * sizeof(char16_t));
  if (!buffer.p) return nullptr;
  auto* text = static_cast<char16_t*>(buffer.p);

  const DWORD namesLength = GetPrivateProfileSectionNamesW(text, chars, path);
  // Presence is decided from the list of section names, because an empty section and an absent one
  // would both give no lines.
  for (const auto name : SplitList(text, namesLength)) {
    if (EqualNoCase(name, kDmeSectionName)) {
      table->sectionPresent = 1;
      break;
    }
  }
  if (table->sectionPresent != 1) return table.release();

  // Reuses the buffer and overwrites the section names; no view of them outlives the loop above.
  // The views in `lines` stay valid because the buffer is not written again.
  const DWORD sectionLength = GetPrivateProfileSectionW(kDmeSectionName, text, chars, path);
  const std::vector<std::u16string_view> lines = SplitList(text, sectionLength);
  for (uint16_t i = 0; i < kDmeItemCount; ++i) {
    if (!ReadItem(table->items[i], kDmeItemInfo[i], lines)) return nullptr;
  }
  int32_t formdb = 0;
  // When there is no usable number the zeroed formdbMode stays 0. A value of 0x1FF is stored as
  // 0xFF.
  if (LastNumber(lines, Prefix(u"formdb", u"mode"), &formdb)) table->formdbMode = static_cast<uint8_t>(formdb & 0xFF);
  return table.release();
}

DmeConfigSection* LoadDmeConfigForPrinter(HANDLE printer) {
  const std::u16string path = GetDependentFileByExtension(printer, u".cfg");
  return path.empty() ? nullptr : LoadDmeConfig(path.c_str());
}

int GetDmeMerge(const DmeConfigSection* table, int index, int16_t* out) {
  if (!table || !out) return kDmeMissingArgument;
  // The range leaves out fields and colour, the two items without a merge key, whose stored merge
  // is -1.
  if (index < kDmeItemCollate || index > kDmeItemMedia || !table->items || table->itemCount <= index) {
    return kDmeBadIndex;
  }
  *out = table->items[index].merge;
  return kDmeOk;
}

int GetDmeBinMap(const DmeConfigSection* table, DWORD* count, DmeBinMapEntry** pairs) {
  if (!table || !count || !pairs || !table->items || table->itemCount <= kDmeItemBin) return kDmeMissingArgument;
  const DmeItem& bin = table->items[kDmeItemBin];
  DWORD differing = 0;
  // A first pass counts the pairs so that the array fits exactly. The built-in {n, n} pairs give
  // none; the unchanged WindowsValue table gives 7 entries.
  for (uint16_t i = 0; i < bin.pairCount; ++i) differing += bin.pairs[i].differs ? 1 : 0;
  *count = 0;
  *pairs = nullptr;
  // Both outputs are cleared by now, so "none" and a failed allocation leave the caller with 0 and
  // null.
  if (differing == 0) return kDmeOk;
  auto* out = static_cast<DmeBinMapEntry*>(GlobalAlloc(GPTR, size_t{differing} * sizeof(DmeBinMapEntry)));
  if (!out) return kDmeNoMemory;
  DWORD n = 0;
  for (uint16_t i = 0; i < bin.pairCount; ++i) {
    if (bin.pairs[i].differs) out[n++] = {bin.pairs[i].value, bin.pairs[i].windowsValue};
  }
  *count = n;
  *pairs = out;
  return kDmeOk;
}

int ApplyDmeValueMap(const DmeItem* item, DEVMODEW* devmode) {
  if (!item || !devmode) return kDmeMissingArgument;
  int32_t mapped = 0;
  switch (item->id) {
    case kDmeItemIdCollate:
      // The status can be ignored in these cases: item and output are both non-null, and
      // MapWindowsValue has no other failure.
      MapWindowsValue(item, devmode->dmCollate, &mapped);
      devmode->dmCollate = static_cast<SHORT>(mapped);
      return kDmeOk;
    case kDmeItemIdBin:
      MapWindowsValue(item, devmode->dmDefaultSource, &mapped);
      devmode->dmDefaultSource = static_cast<SHORT>(mapped);
      return kDmeOk;
    case kDmeItemIdMedia:
      MapWindowsValue(item, static_cast<int32_t>(devmode->dmMediaType), &mapped);
      devmode->dmMediaType = static_cast<DWORD>(mapped);
      return kDmeOk;
    default:
      return kDmeUnhandledItem;
  }
}

int ApplyDmeValueMaps(const DmeConfigSection* table, DEVMODEW* devmode) {
  if (!table || !devmode || !table->items || table->itemCount < kDmeItemCount) return kDmeMissingArgument;
  // Each of these items maps a DEVMODE field of its own, so their order among themselves has no
  // effect on the result.
  for (const int index : {kDmeItemCollate, kDmeItemBin, kDmeItemMedia}) {
    const int rc = ApplyDmeValueMap(&table->items[index], devmode);
    if (rc != kDmeOk) return rc;
  }
  return kDmeOk;
}

int ApplyDmeFields(const DmeConfigSection* table, DWORD fields, int16_t collate, DWORD* out) {
  if (!table || !out || !table->items || table->itemCount < kDmeItemCount) return kDmeMissingArgument;
  const DmeItem& fieldItem = table->items[kDmeItemFields];
  // The merge rules below run later and overrule these pairs for the bits they govern.
  // "fields.MEDIATYPE=2" sets DM_MEDIATYPE here, but with media's built-in merge of 0 it is
  // cleared again.
  for (uint16_t i = 0; i < fieldItem.pairCount; ++i) {
    const DWORD bit = static_cast<DWORD>(fieldItem.pairs[i].value);
    if (fieldItem.pairs[i].windowsValue == 1) fields &= ~bit;
    else if (fieldItem.pairs[i].windowsValue == 2) fields |= bit;
  }
  int16_t merge = 0;
  int rc = GetDmeMerge(table, kDmeItemCollate, &merge);
  if (rc != kDmeOk) return rc;
  if (merge == 1) {
    fields |= DM_COLLATE;
  } else if (merge == 0) {
    fields &= ~DM_COLLATE;
  } else if (merge == 2) {
    int32_t mapped = 0;
    // The caller has already mapped `collate`, so this is a second pass. With a section that swaps
    // 0 and 1, an application's 0 was written back as 1 and maps to 0 here, which sets the bit.
    // Merge values other than 0, 1 and 2 leave the bit as the pairs left it.
    rc = MapWindowsValue(&table->items[kDmeItemCollate], collate, &mapped);
    if (rc != kDmeOk) return rc;
    if (mapped == 0) fields |= DM_COLLATE;
    else fields &= ~DM_COLLATE;
  }
  const struct {
    int index;
    DWORD bits;
  } merged[] = {
      {kDmeItemResolution, DM_PRINTQUALITY | DM_YRESOLUTION},
      {kDmeItemBin, DM_DEFAULTSOURCE},
      {kDmeItemMedia, DM_MEDIATYPE},
  };
  // Unlike collate, these items know no third state: a merge of 2 clears the bits just as 0 does.
  // With the built-in values the resolution and bin bits are set and the media bit is cleared.
  for (const auto& m : merged) {
    rc = GetDmeMerge(table, m.index, &merge);
    if (rc != kDmeOk) return rc;
    if (merge == 1) fields |= m.bits;
    else fields &= ~m.bits;
  }
  *out = fields;
  return kDmeOk;
}

namespace {

// Whether the emulation is switched on for the printer: its printer-data
// value, else the feature's default option, is "On".
bool EmulationSwitchedOn(HANDLE printer, CDeviceModel_PlugIn& model) {
  std::u16string setting;
  // A stored setting is final: any text but "On", even "on", switches the emulation off without
  // consulting the default option.
  if (GetPrinterDataString(printer, u"DriverSettings", u"DevmodeEmulation", setting)) return setting == u"On";
  DWORD type = 0, size = 0;
  const void* data = nullptr;
  if (model.GetFeatureAttribute("DevmodeEmulation", "DefaultOption", &type, &data, &size) != S_OK || !data ||
      type != kADT_ASCII || size == 0) {
    return false;
  }
  const char* text = static_cast<const char*>(data);
  // strnlen keeps the read within `size`, whether or not the attribute ends with a NUL.
  return std::string_view(text, strnlen(text, size)) == "On";
}

// Copies the resolution of the user's own DEVMODE of the printer; false when
// the spooler cannot be asked or memory runs out. No user DEVMODE, or one
// too short to hold both fields, leaves the DEVMODE alone.
bool CopyUserResolution(HANDLE printer, DEVMODEW* devmode) {
  DWORD needed = 0;
  // The first call has no buffer and is expected to fail with the needed size. Success, another
  // error or a size too small for the structure means there is nothing usable to read.
  if (GetPrinterW(printer, 9, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      needed < sizeof(PRINTER_INFO_9W)) {
    return false;
  }
  GlobalBlock buffer;
  buffer.p = GlobalAlloc(GPTR, needed);
  if (!buffer.p) return false;
  // Can still fail although the size was just asked for, for instance when the data has grown
  // between the two calls.
  if (!GetPrinterW(printer, 9, static_cast<LPBYTE>(buffer.p), needed, &needed)) return false;
  const DEVMODEW* user = static_cast<const PRINTER_INFO_9W*>(buffer.p)->pDevMode;
  if (!user) return true;
  const auto* base = static_cast<const BYTE*>(buffer.p);
  const auto* at = reinterpret_cast<const BYTE*>(user);
  constexpr size_t kNeeded = offsetof(DEVMODEW, dmYResolution) + sizeof(SHORT);
  // The order of the tests matters: the pointer and the members up to dmDriverExtra are checked
  // against the buffer before dmSize is read, and dmSize before the resolution fields are relied
  // on.
  if (at < base || at + offsetof(DEVMODEW, dmDriverExtra) > base + needed || user->dmSize < kNeeded ||
      at + kNeeded > base + needed) {
    return true;
  }
  // Just the values are copied. The matching dmFields bits stay cleared, because ApplyDmeFields
  // has already run and the resolution merge is 0 whenever this function is called.
  devmode->dmPrintQuality = user->dmPrintQuality;
  devmode->dmYResolution = user->dmYResolution;
  return true;
}

HRESULT SetFeature(CDeviceModel_PlugIn& model, const char* feature, const char* option) {
  const PRINT_FEATURE_OPTION pair{feature, option};
  DWORD result = 0;
  // Success codes other than S_OK count as failure too, and the detail in `result` is not passed
  // on.
  return model.SetOption(&pair, &result) == S_OK ? S_OK : E_FAIL;
}

// Sets "BypassPaperType" to the option whose "*DdmMap:" stands for the
// DEVMODE's media number.
HRESULT SetMediaFromDevmode(CDeviceModel_PlugIn& model, DWORD mediaType) {
  const char** options = nullptr;
  DWORD count = 0;
  // A model that cannot list the options is no error; the media choice simply stays as it is.
  if (model.EnumOptions("BypassPaperType", &options, &count) != S_OK || !options) return S_OK;
  for (DWORD i = 0; i < count; ++i) {
    if (!options[i]) continue;
    DWORD type = 0, size = 0;
    const void* data = nullptr;
    if (model.GetOptionAttribute("BypassPaperType", options[i], "*DdmMap:", &type, &data, &size) != S_OK || !data ||
        type != kADT_ASCII || size == 0) {
      continue;
    }
    const char* text = static_cast<const char*>(data);
    const std::string_view narrow(text, strnlen(text, size));
    const std::u16string wide(narrow.begin(), narrow.end());  // digits and "0x" only parse
    int32_t map = 0;
    if (!ParseDmeNumber(wide, &map)) continue;
    // Unsigned arithmetic keeps the addition defined for every 32-bit map number. Media number
    // 515, for example, selects the option whose map is 2.
    if (static_cast<uint32_t>(map) + uint32_t{kDmeMediaBase} == mediaType) {
      return SetFeature(model, "BypassPaperType", options[i]);
    }
  }
  return S_OK;
}

}  // namespace

HRESULT ApplyDevmodeEmulation(const DmeConfigSection* table, const OEMDMPARAM* params,
                              CDeviceDescription_PlugIn* description) {
  if (!params || !params->pPublicDMOut) return E_FAIL;
  if (!table || table->sectionPresent != 1) return S_OK;
  // Every field written below lies in the public part.
  if (params->pPublicDMOut->dmSize < offsetof(DEVMODEW, dmMediaType) + sizeof(DWORD)) return E_FAIL;
  if (!description) return E_FAIL;
  // Built before the switch is tested, since the fallback default option is read through the
  // model.
  CDeviceModel_PlugIn model(description, static_cast<PluginDevmodeHeader*>(params->pOEMDMOut), params->hPrinter);
  if (!EmulationSwitchedOn(params->hPrinter, model)) return S_OK;

  DEVMODEW* out = params->pPublicDMOut;
  // Must come before ApplyDmeFields, which expects the dmCollate value after mapping.
  if (ApplyDmeValueMaps(table, out) != kDmeOk) return E_FAIL;
  DWORD fields = 0;
  if (ApplyDmeFields(table, out->dmFields, out->dmCollate, &fields) != kDmeOk) return E_FAIL;
  out->dmFields = fields;

  int16_t merge = 0;
  if (GetDmeMerge(table, kDmeItemResolution, &merge) != kDmeOk) return E_FAIL;
  if (merge == 0 && !CopyUserResolution(params->hPrinter, out)) return E_FAIL;

  const int16_t colorMode = table->items[kDmeItemColor].mode;
  const DEVMODEW* in = params->pPublicDMIn;
  // The colour comes from the requested DEVMODE, not the output one, so its own dmSize has to be
  // checked. A colour request gives "Auto" in mode 2 and "Color" in mode 1; a monochrome one gives
  // "Gray" in both.
  if (colorMode != 0 && in && in->dmSize >= offsetof(DEVMODEW, dmColor) + sizeof(SHORT)) {
    const char* option = in->dmColor == DMCOLOR_COLOR ? (colorMode == 2 ? "Auto" : "Color") : "Gray";
    if (SetFeature(model, "OutputColor", option) != S_OK) return E_FAIL;
  }

  if (GetDmeMerge(table, kDmeItemMedia, &merge) != kDmeOk) return E_FAIL;
  // DM_MEDIATYPE is tested in the rewritten dmFields, where it survives for a media merge of 1
  // alone, so a merge of 2 also leaves "BypassPaperType" untouched. The media number passed on is
  // the one already mapped to this driver's numbering.
  if ((out->dmFields & DM_MEDIATYPE) != 0 && merge != 0 && SetMediaFromDevmode(model, out->dmMediaType) != S_OK) {
    return E_FAIL;
  }
  return S_OK;
}

}  // namespace Kppf
