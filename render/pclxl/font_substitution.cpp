/*
 * Finds the device font that stands in for a TrueType font. FindSubstituteDeviceFont checks the
 * settings, turns the device's fonts into candidates and asks the substitution table first, then,
 * if the setting allows, the font's metrics. Both ways keep one byte of score per candidate; a
 * step adds points, several steps touch just the current leaders, and the first candidate with the
 * top score wins. The substitution table is loaded on first need, from the printer data or else
 * from the device data, and stays in the caller's slot. The equivalent names are process-wide,
 * behind one atomic pointer that can be switched at run time.
 */
#include "render/pclxl/font_substitution.h"

#include <atomic>
#include <cstring>

#include "compat/memory.h"
#include "render/entry/ddm_settings.h"
#include "render/entry/device_data_records.h"
#include "render/entry/device_font_tables.h"
#include "render/entry/render_pdev.h"
#include "render/job/printer_info.h"

namespace render {
namespace {

// ---------------------------------------------------------------------------
// Wide-string helpers (the list and the names are UTF-16).

size_t Length(const WCHAR* s) {
  // Counts UTF-16 units, without the NUL. `s` must not be null.
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// The loop stops at the first difference or at the end of `a`; the last comparison then tells
// whether both strings ended there. Case counts, unlike in EqualNoCase.
bool Equal(const WCHAR* a, const WCHAR* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// Folds the ASCII letters alone and does not depend on the locale. Full-width letters, as in the
// Japanese font names, compare as they are.
WCHAR FoldAscii(WCHAR c) { return (c >= u'A' && c <= u'Z') ? static_cast<WCHAR>(c - u'A' + u'a') : c; }

bool EqualNoCase(const WCHAR* a, const WCHAR* b) {
  while (*a && FoldAscii(*a) == FoldAscii(*b)) ++a, ++b;
  return FoldAscii(*a) == FoldAscii(*b);
}

// ---------------------------------------------------------------------------
// The tables of equivalent names.

struct EquivalenceGroup {
  // Points at a static array, so a group can be copied freely and needs no freeing.
  const WCHAR* const* names;
  DWORD count;
};

// Takes the count from the array type, so a name added to an array below is counted without
// another change.
template <size_t N>
constexpr EquivalenceGroup Group(const WCHAR* const (&names)[N]) {
  return {names, static_cast<DWORD>(N)};
}

constexpr const WCHAR* kMincho[] = {u"KP リョービ 本明朝-L", u"平成明朝", u"ＭＳ 明朝"};
constexpr const WCHAR* kPMincho[] = {u"KP リョービ P本明朝-L", u"ＭＳ Ｐ明朝"};
// Vertical faces have groups of their own: "@" differs from the first character of a horizontal
// name, so no name belongs to both kinds.
constexpr const WCHAR* kVerticalMincho[] = {u"@KP リョービ 本明朝-L", u"@平成明朝", u"@ＭＳ 明朝"};
constexpr const WCHAR* kVerticalPMincho[] = {u"@KP リョービ P本明朝-L", u"@ＭＳ Ｐ明朝"};
constexpr const WCHAR* kGothic[] = {u"KP リョービ ゴシック-B", u"平成角ゴシック", u"ＭＳ ゴシック"};
constexpr const WCHAR* kPGothic[] = {u"KP リョービ Pゴシック-B", u"ＭＳ Ｐゴシック"};
constexpr const WCHAR* kVerticalGothic[] = {u"@KP リョービ ゴシック-B", u"@平成角ゴシック", u"@ＭＳ ゴシック"};
constexpr const WCHAR* kVerticalPGothic[] = {u"@KP リョービ Pゴシック-B", u"@ＭＳ Ｐゴシック"};
constexpr const WCHAR* kSwiss[] = {u"Arial", u"CS Triumvirate", u"Helv", u"Helvetica", u"Swiss"};
constexpr const WCHAR* kCourier[] = {u"Courier New", u"CS Courier", u"Courier"};
constexpr const WCHAR* kTimes[] = {u"Times New Roman", u"CS Times Roman", u"Tms Rmn", u"Times Roman",
                                   u"TimesRoman", u"Times", u"TmsRmn", u"Varitimes", u"Dutch",
                                   u"TimesNewRomanPS"};
constexpr const WCHAR* kBookman[] = {u"Bookman Old Style", u"ITC Bookman", u"Bookman"};
constexpr const WCHAR* kCentury[] = {u"Century", u"Classic"};
constexpr const WCHAR* kSchoolbook[] = {u"Century Schoolbook", u"NewCenturySchlbk", u"NewCenturySchoolBook",
                                        u"New Century SchoolBook", u"CenturySchoolBook"};
constexpr const WCHAR* kAntiqua[] = {u"Book Antiqua",     u"Modern",           u"Bookman Antiqua",
                                     u"Zapf Calligraphic", u"ZapfCalligraphic", u"Paratino"};

// The position in this array is the group number that callers get and pass back. A search takes
// the first group that matches, so the order also decides between groups that share a beginning.
constexpr EquivalenceGroup kFullGroups[kFullEquivalenceGroups] = {
    Group(kMincho),  Group(kPMincho),  Group(kVerticalMincho), Group(kVerticalPMincho), Group(kGothic),
    Group(kPGothic), Group(kVerticalGothic), Group(kVerticalPGothic), Group(kSwiss), Group(kCourier),
    Group(kTimes),   Group(kBookman),  Group(kCentury),  Group(kSchoolbook), Group(kAntiqua)};

struct EquivalenceTable {
  const EquivalenceGroup* groups;
  DWORD count;
};

// The short table is groups 8, 9 and 10 of the full one.
constexpr EquivalenceTable kFullTable{kFullGroups, kFullEquivalenceGroups};
// Group numbers start again at 0 here: the Arial group is 8 in the full table and 0 in the short
// one. A group inserted before it in the full table would shift what `+ 8` points at.
constexpr EquivalenceTable kShortTable{kFullGroups + 8, kShortEquivalenceGroups};

// Null until the first use takes the full table. One pointer, so that the
// groups and their count always change together.
std::atomic<const EquivalenceTable*> g_equivalenceTable{nullptr};

// The returned table is static, so it stays valid for a caller even when another thread switches
// the table afterwards.
const EquivalenceTable* CurrentTable() {
  const EquivalenceTable* table = g_equivalenceTable.load();
  if (!table) {
    const EquivalenceTable* none = nullptr;
    // The exchange succeeds only while the pointer is still null, so the default cannot overwrite
    // a table that another thread has just chosen. The second load takes whichever won.
    g_equivalenceTable.compare_exchange_strong(none, &kFullTable);
    table = g_equivalenceTable.load();
  }
  return table;
}

// The number of the first group with a name that matches `face` as a prefix or is itself the
// beginning of it; "Arial Black" gives the group of "Arial".
int FindGroupIn(const EquivalenceTable* table, const WCHAR* face) {
  // An empty face would count as the beginning of the very first name and land in group 0.
  if (!face || !*face) return -1;
  for (DWORD g = 0; g < table->count; ++g)
    for (DWORD i = 0; i < table->groups[g].count; ++i)
      if (ComparePrefixNoCase(table->groups[g].names[i], face) == 0) return static_cast<int>(g);
  return -1;
}

// A group number outside the table gives false, as can happen after a switch to the short table.
// ScoreEquivalentNames sorts out empty names before it asks, because an empty name matches by
// prefix.
bool IsInGroupOf(const EquivalenceTable* table, DWORD group, const WCHAR* name) {
  if (!name || group >= table->count) return false;
  const EquivalenceGroup& g = table->groups[group];
  for (DWORD i = 0; i < g.count; ++i)
    if (ComparePrefixNoCase(g.names[i], name) == 0) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Scores.

BYTE TopScore(const BYTE* scores, DWORD count) {
  BYTE top = 0;
  for (DWORD i = 0; i < count; ++i)
    if (scores[i] > top) top = scores[i];
  return top;
}

// Among equal scores the lowest index wins, so the order of the device's font list breaks ties.
DWORD FirstAtTop(const BYTE* scores, DWORD count) {
  const BYTE top = TopScore(scores, count);
  for (DWORD i = 0; i < count; ++i)
    if (scores[i] == top) return i;
  return 0;
}

// score + add, kept inside 0..255.
BYTE AddScore(BYTE score, int add) {
  // Summed as int, because a byte would wrap: 250 + 16 would become 10 and turn a leader into a
  // loser. It stays at 255 instead.
  const int sum = score + add;
  return static_cast<BYTE>(sum < 0 ? 0 : sum > 255 ? 255 : sum);
}

// On Windows 0, 1, 2 and 255 are the ANSI, default, symbol and OEM character sets; they count as
// one class.
bool IsWesternCharSet(BYTE charSet) { return charSet < 3 || charSet == 255; }

// An italic that the engine simulates counts like one drawn in the font, since both look slanted
// on the page.
bool IsItalicTrueType(const FONTOBJ* fo, const IFIMETRICS* ifi) {
  return (fo->flFontType & FO_SIM_ITALIC) || (ifi->fsSelection & FM_SEL_ITALIC);
}

// Scores that free themselves.
struct ScoreBlock {
  // GPTR gives zeroed memory, so each score starts at 0. `bytes` is null when the allocation
  // fails, which the users test first. Copying is deleted because two owners would free the block
  // twice.
  explicit ScoreBlock(DWORD count) : bytes(static_cast<BYTE*>(GlobalAlloc(GPTR, count))) {}
  ~ScoreBlock() {
    if (bytes) GlobalFree(bytes);
  }
  ScoreBlock(const ScoreBlock&) = delete;
  ScoreBlock& operator=(const ScoreBlock&) = delete;
  BYTE* bytes;
};

int Found(const BYTE* scores, DWORD count, DWORD* index, BYTE* scoresOut) {
  *index = FirstAtTop(scores, count);
  // `scoresOut`, when given, must have room for `count` bytes. It and `index` are written here on
  // success alone.
  if (scoresOut) std::memcpy(scoresOut, scores, count);
  return kSubstituteFound;
}

// ---------------------------------------------------------------------------
// Table blocks.

FontSubstitutionTable* AllocateTable(DWORD listBytes, DWORD source) {
  // The list lies in the same block right behind the structure, and freeing the table frees both.
  // The zeroed memory makes a new list a valid empty one. `bytes` counts the list without the
  // structure.
  auto* table = static_cast<FontSubstitutionTable*>(GlobalAlloc(GPTR, sizeof(FontSubstitutionTable) + listBytes));
  if (!table) return nullptr;
  table->source = source;
  table->bytes = listBytes;
  return table;
}

WCHAR* MutableList(FontSubstitutionTable* table) { return reinterpret_cast<WCHAR*>(table + 1); }

// A list being built from the device data: a zeroed block that grows in
// steps while strings are appended with their NULs.
constexpr DWORD kBuildFirstBytes = 1279;
constexpr DWORD kBuildGrowBytes = 1280;

// Appends key and value (with their NULs) at byte `*used`, keeping at least
// 2 bytes free after them for the empty end string. False when memory runs
// out (the table is then freed).
bool AppendPair(FontSubstitutionTable** table, DWORD* used, const WCHAR* key, const WCHAR* value) {
  // Both lengths include the NUL, so the copies below write complete strings.
  const size_t keyChars = Length(key) + 1;
  const size_t valueChars = Length(value) + 1;
  const size_t need = (keyChars + valueChars) * sizeof(WCHAR);
  // Grows in whole steps until the pair and the end string fit. With 1270 bytes used and 20
  // needed, 1292 exceeds 1279, so the capacity becomes 2559.
  size_t capacity = (*table)->bytes;
  while (*used + need + sizeof(WCHAR) > capacity) capacity += kBuildGrowBytes;
  if (capacity != (*table)->bytes) {
    if (capacity > 0x7FFFFFFF) return false;
    FontSubstitutionTable* grown = AllocateTable(static_cast<DWORD>(capacity), (*table)->source);
    if (!grown) return false;
    // Copying the used bytes is enough: the rest of the new block is zero and so already holds the
    // end string.
    std::memcpy(MutableList(grown), MutableList(*table), *used);
    FreeFontSubstitutionTable(*table);
    *table = grown;
  }
  // `used` counts bytes, so the position is worked out on a byte pointer, not on a WCHAR one.
  BYTE* at = reinterpret_cast<BYTE*>(MutableList(*table)) + *used;
  std::memcpy(at, key, keyChars * sizeof(WCHAR));
  std::memcpy(at + keyChars * sizeof(WCHAR), value, valueChars * sizeof(WCHAR));
  *used += static_cast<DWORD>(need);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Tables.

FontSubstitutionTable* ReadFontSubstitutionTable(const BYTE* bytes, DWORD size, DWORD source) {
  // No bytes with size 0 is valid input and gives an empty list.
  if (!bytes && size) return nullptr;
  // The bytes are UTF-16 little-endian, not necessarily aligned; a last odd
  // byte is no character.
  const DWORD chars = size / 2;
  auto at = [bytes](DWORD i) { return static_cast<WCHAR>(bytes[2 * i] | (bytes[2 * i + 1] << 8)); };
  // Returns `chars` when there is no NUL before the end, which the loop below takes as an
  // unterminated string.
  auto endOfString = [&](DWORD from) {
    for (DWORD i = from; i < chars; ++i)
      if (at(i) == 0) return i;
    return chars;
  };
  DWORD pairsEnd = 0;  // characters of the whole pairs
  for (DWORD pos = 0; pos < chars;) {
    const DWORD keyEnd = endOfString(pos);
    if (keyEnd == chars || keyEnd == pos) break;  // an unterminated key, or the empty end string
    // An empty value is accepted: its NUL directly follows the key's, and the pair still counts as
    // whole.
    const DWORD valueEnd = endOfString(keyEnd + 1);
    if (valueEnd == chars) break;
    pairsEnd = pos = valueEnd + 1;
  }
  // One character more than the pairs, for the empty string that ends the list.
  FontSubstitutionTable* table = AllocateTable((pairsEnd + 1) * sizeof(WCHAR), source);
  if (!table) return nullptr;
  WCHAR* list = MutableList(table);
  for (DWORD i = 0; i < pairsEnd; ++i) list[i] = at(i);
  return table;  // the end string is the zeroed last character
}

// The printer data comes first; when they are absent, too large or cannot be read, the table is
// built from the device data. Printer data that hold no pairs still give a table, an empty one,
// and end the search. The caller owns the result and frees it with FreeFontSubstitutionTable.
FontSubstitutionTable* GetFontSubstitutionTable(HANDLE printer) {
  DWORD size = 0;
  // The call without a buffer asks for the size, and the limit is checked before that size is
  // allocated.
  if (GetFontSubTableData(printer, nullptr, &size) && size > 0 && size <= kMaxPrinterFontSubTableBytes) {
    BYTE* buffer = static_cast<BYTE*>(GlobalAlloc(GPTR, size));
    if (buffer) {
      DWORD got = size;
      FontSubstitutionTable* table = nullptr;
      // The data may change between the two calls, so the size of the second one must fit the
      // buffer made for the first.
      if (GetFontSubTableData(printer, buffer, &got) && got <= size)
        table = ReadFontSubstitutionTable(buffer, got, kFontSubstitutionFromPrinterData);
      GlobalFree(buffer);
      if (table) return table;
    }
  }
  DeviceDataSet* set = LoadDeviceDataSet(printer);
  if (!set) return nullptr;
  FontSubstitutionTable* table = BuildFontSubstitutionTable(set);
  // The table holds copies of the strings, so the set can go before the table is used.
  FreeDeviceDataSet(set);
  return table;
}

// Turns the device's font records into pairs: each text of a font becomes a key, and the font's
// own name is the value. A font with three such texts gives three pairs with the same value.
FontSubstitutionTable* BuildFontSubstitutionTable(DeviceDataSet* set) {
  if (!set) return nullptr;
  FontSubstitutionTable* table = AllocateTable(kBuildFirstBytes, kFontSubstitutionFromDeviceData);
  if (!table) return nullptr;
  DWORD used = 0;
  // The counter is wider than the WORD positions it runs through; a WORD could not exceed 0xFFFF
  // and the loop would have no end.
  for (DWORD position = 1; position <= 0xFFFF; ++position) {
    DeviceDataRecord* loaded = nullptr;
    const WORD status =
        LoadDeviceDataRecord(0, set->DddReader, set->CddReader, 11, static_cast<WORD>(position), &loaded);
    if (status == kDeviceDataNotFound) break;  // past the last font
    DeviceDataRecordPtr<> record(loaded);
    const auto* font = DeviceDataRecordAs<DeviceDataFontRecord>(record.get());
    // One record that cannot be read, or a font without a name, gives up the whole table rather
    // than leaving a partial one.
    bool ok = status == kDeviceDataOk && font && font->name.text && font->name.text[0];
    for (WORD i = 0; ok && i < font->textCount1; ++i) {
      const WCHAR* key = font->texts1 ? font->texts1[i].text : nullptr;
      // An empty key would end the list early: it names no TrueType face.
      if (!key || !key[0]) continue;
      ok = AppendPair(&table, &used, key, font->name.text);
      if (!ok) table = nullptr;  // AppendPair freed it
    }
    if (!ok) {
      FreeFontSubstitutionTable(table);
      return nullptr;
    }
  }
  return table;
}

void FreeFontSubstitutionTable(FontSubstitutionTable* table) {
  if (table) GlobalFree(table);
}

// The list is key, NUL, value, NUL and so on, closed by an empty string. Keys must match exactly,
// case included, and the first of two equal keys wins. The result points into the list and lives
// as long as the table does.
const WCHAR* FindMultiSzValue(const WCHAR* list, const WCHAR* key) {
  if (!list || !key) return nullptr;
  for (const WCHAR* p = list; *p;) {
    const WCHAR* value = p + Length(p) + 1;
    if (Equal(p, key)) return value;
    p = value + Length(value) + 1;  // an empty value is a value, not the end
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Equivalent names.

void UseShortEquivalenceTable() { g_equivalenceTable.store(&kShortTable); }
void UseFullEquivalenceTable() { g_equivalenceTable.store(&kFullTable); }

// Mode 1 gives the number of groups. Mode 2 gives a copy of one name, which the caller owns and
// which comes from GlobalAlloc. 0 means failure.
int GetEquivalentFontName(int mode, DWORD* count, DWORD group, DWORD index, WCHAR** copy) {
  const EquivalenceTable* table = CurrentTable();
  if (mode == 1) {
    if (!count) return 0;
    *count = table->count;
    return 1;
  }
  if (mode != 2 || !copy) return 0;
  *copy = nullptr;
  if (group >= table->count) return 0;
  const EquivalenceGroup& g = table->groups[group];
  if (index > g.count) return 0;
  // One past the last name is success with a null copy, so that a caller can count up until it
  // gets null. For the five names of the Arial group, index 4 gives "Swiss", 5 gives 1 and null, 6
  // gives 0.
  if (index == g.count) return 1;
  const size_t bytes = (Length(g.names[index]) + 1) * sizeof(WCHAR);
  auto* name = static_cast<WCHAR*>(GlobalAlloc(GPTR, bytes));
  if (!name) return 0;
  std::memcpy(name, g.names[index], bytes);
  *copy = name;
  return 1;
}

// 0 when the strings agree up to the end of the shorter one, whichever that is: "Arial" equals
// "Arial Black" and the other way round. An empty string therefore equals any string. This is no
// sort order, since "Arial Black" and "Arial Narrow" both equal "Arial" but not each other.
int ComparePrefixNoCase(const WCHAR* a, const WCHAR* b) {
  if (!a || !b) return -1;
  for (; *a && *b; ++a, ++b) {
    const WCHAR x = FoldAscii(*a);
    const WCHAR y = FoldAscii(*b);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// The number holds for the table in use at this moment and can mean another group after a switch.
int FindEquivalenceGroup(const WCHAR* face) { return FindGroupIn(CurrentTable(), face); }

bool IsInEquivalenceGroup(DWORD group, const WCHAR* name) { return IsInGroupOf(CurrentTable(), group, name); }

// ---------------------------------------------------------------------------
// Scoring steps.

void ScoreCharsetClass(BYTE* scores, DWORD count, const SubstituteCandidate* records, BYTE charSet) {
  if (!scores || !records) return;
  // Taken before the loop: raised scores must not move the mark that the later candidates are
  // compared with.
  const BYTE top = TopScore(scores, count);
  const bool western = IsWesternCharSet(charSet);
  for (DWORD i = 0; i < count; ++i) {
    if (scores[i] != top) continue;
    const bool recordWestern = IsWesternCharSet(records[i].charSet);
    if ((western && recordWestern) || (!western && !recordWestern && records[i].charSet == charSet))
      scores[i] = AddScore(scores[i], 16);
  }
}

// Adds to every candidate, not just to the leaders: 2 for a name in the group of `face`, 4 for an
// equal name outside it, 1 for another name, 0 for an empty one or when just one of the two is
// vertical. The group is tested first, so "Arial" for "Arial" gets 2. After false the scores are
// partly raised and must be dropped.
bool ScoreEquivalentNames(BYTE* scores, DWORD count, const SubstituteCandidate* records, const WCHAR* face) {
  if (!scores || !records) return false;
  // One table for the whole step: a document start may switch it meanwhile.
  const EquivalenceTable* table = CurrentTable();
  const int group = FindGroupIn(table, face);
  for (DWORD i = 0; i < count; ++i) {
    const WCHAR* name = records[i].name;
    if (!name) return false;
    int add;
    if (!name[0] || !face || !face[0] || ((name[0] == u'@') != (face[0] == u'@')))
      add = 0;
    else if (group >= 0 && IsInGroupOf(table, static_cast<DWORD>(group), name))
      add = 2;
    else if (EqualNoCase(name, face))
      add = 4;
    else
      add = 1;
    scores[i] = AddScore(scores[i], add);
  }
  return true;
}

// The two bytes encode the pitch differently: bit 0 of `device` means proportional, while the low
// two bits of `trueType` hold FIXED_PITCH or VARIABLE_PITCH. The family is the high half in both.
// 0x21 against 0x22 gives 16 + 8 = 24.
BYTE ScorePitchAndFamily(const WCHAR* face, BYTE device, BYTE trueType) {
  static constexpr const WCHAR* kRomanNames[] = {u"Century", u"Century Gothic", u"Colonna MT",
                                                 u"Footlight MT Light", u"Garamond"};
  static constexpr const WCHAR* kModernNames[] = {u"Arial", u"Arial Black", u"Arial Narrow",
                                                  u"Arial Rounded MT Bold", u"Kino MT"};
  auto among = [face](const auto& names) {
    if (!face) return false;
    for (const WCHAR* n : names)
      if (EqualNoCase(n, face)) return true;
    return false;
  };
  int score = 0;
  const bool proportional = device & 1;
  const int pitch = trueType & 3;
  if ((proportional && pitch == VARIABLE_PITCH) || (!proportional && pitch == FIXED_PITCH)) score += 16;
  if ((device & 0xF0) == (trueType & 0xF0)) score += 8;
  // Some faces that report the swiss family, 0x20, are also accepted for a roman (0x10) or modern
  // (0x30) device font. They get 4, less than the 8 of an equal family, and the two never add up
  // because the families differ here.
  if ((trueType & 0xF0) == 0x20) {
    if (((device & 0xF0) == 0x10 && among(kRomanNames)) || ((device & 0xF0) == 0x30 && among(kModernNames)))
      score += 4;
  }
  return static_cast<BYTE>(score);
}

// The last step, which separates the remaining leaders. For an upright face of weight 400, an
// upright 400 font gets 57 + 30 + 10 = 97, an upright 700 font 57 + 10 - 3 = 64 and an italic 400
// font 30 + 10 = 40.
bool ScoreStyleAndWeight(BYTE* scores, DWORD count, const SubstituteCandidate* records, bool italic, WORD weight) {
  if (!scores || !records) return false;
  const BYTE top = TopScore(scores, count);
  for (DWORD i = 0; i < count; ++i) {
    if (scores[i] != top) continue;
    const bool recordItalic = records[i].italic != 0;
    // An upright font for an italic face still gets 45, whereas an italic font for an upright face
    // gets nothing.
    int s = italic == recordItalic ? 57 : italic ? 45 : 0;
    // Favours fonts no heavier than the face: being too light costs a little through the distance,
    // being too heavy loses these 30 points.
    if (weight >= records[i].weight) s += 30;
    // Whole hundreds count, so a difference of 99 costs nothing. With weights from 0 to 1000 the
    // sum is not negative, and no leader drops below the others.
    const int distance = weight > records[i].weight ? weight - records[i].weight : records[i].weight - weight;
    scores[i] = AddScore(scores[i], s + 10 - distance / 100);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Matching.

const WCHAR* IfiFaceName(const IFIMETRICS* ifi) {
  if (!ifi || ifi->dpwszFaceName <= 0 || ifi->cjThis < sizeof(IFIMETRICS)) return nullptr;
  const DWORD offset = static_cast<DWORD>(ifi->dpwszFaceName);
  if (offset % sizeof(WCHAR) || offset >= ifi->cjThis) return nullptr;
  const WCHAR* face = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + offset);
  // The name must end inside the record.
  for (DWORD at = offset; at + sizeof(WCHAR) <= ifi->cjThis; at += sizeof(WCHAR))
    if (face[(at - offset) / sizeof(WCHAR)] == 0) return face;
  return nullptr;
}

// kSubstituteNone says that the table leads to no font, which lets the caller try another way; the
// other codes besides kSubstituteFound are failures. `index` is left alone unless a font is found.
int MatchSubstituteByTable(FontSubstitutionTable** tableSlot, FONTOBJ* fo, const WCHAR* face, HANDLE printer,
                           HANDLE engine, DWORD count, const SubstituteCandidate* records, DWORD* index,
                           BYTE* scoresOut) {
  if (!tableSlot || !fo || !face || !printer || !engine || !index) return kSubstituteFailed;
  if (!records || count == 0 || !face[0]) return kSubstituteNone;
  // Loaded once and kept in the slot, so later fonts use the same table. The slot's owner frees
  // it.
  if (!*tableSlot) {
    *tableSlot = GetFontSubstitutionTable(printer);
    if (!*tableSlot) return kSubstituteFailed;
  }
  const WCHAR* deviceName = FindMultiSzValue(FontSubstitutionList(*tableSlot), face);
  if (!deviceName || !deviceName[0]) return kSubstituteNone;
  ScoreBlock scores(count);
  if (!scores.bytes) return kSubstituteNoMemory;
  bool named = false;
  for (DWORD i = 0; i < count; ++i) {
    if (!records[i].name) return kSubstituteFailed;
    if (Equal(records[i].name, deviceName)) {
      // Fonts with the name from the table start at 2 and the others at 0, so the steps that
      // follow raise the named ones alone.
      scores.bytes[i] = 2;
      named = true;
    }
  }
  if (!named) return kSubstituteNone;
  const IFIMETRICS* ifi = FONTOBJ_pifi(fo);
  if (!ifi) return kSubstituteNoMetrics;
  const BYTE before = TopScore(scores.bytes, count);
  ScoreCharsetClass(scores.bytes, count, records, ifi->jWinCharSet);
  // The top was 2. A named font with a fitting character set has 18 now; if the top did not rise,
  // none of them fits.
  if (TopScore(scores.bytes, count) <= before) return kSubstituteNone;  // no font of the right kind of set
  ScoreStyleAndWeight(scores.bytes, count, records, IsItalicTrueType(fo, ifi), ifi->usWinWeight);
  return Found(scores.bytes, count, index, scoresOut);
}

// A font found by the table is final; with any other outcome the choice goes by character set,
// name, pitch and family, then style and weight.
int MatchSubstituteByMetrics(FontSubstitutionTable** tableSlot, FONTOBJ* fo, const WCHAR* face, HANDLE printer,
                             HANDLE engine, DWORD count, const SubstituteCandidate* records, DWORD* index,
                             BYTE* scoresOut) {
  if (!fo || !records || !index || count == 0) return kSubstituteFailed;
  if (MatchSubstituteByTable(tableSlot, fo, face, printer, engine, count, records, index, scoresOut) ==
      kSubstituteFound)
    return kSubstituteFound;
  const IFIMETRICS* ifi = FONTOBJ_pifi(fo);
  if (!ifi) return kSubstituteNoMetrics;
  ScoreBlock scores(count);
  if (!scores.bytes) return kSubstituteNoMemory;
  // Here the character set must be the same, not just of the same class, and a font without it
  // stays in the running with 0.
  for (DWORD i = 0; i < count; ++i)
    if (records[i].charSet == ifi->jWinCharSet) scores.bytes[i] = AddScore(scores.bytes[i], 16);
  const int m = TopScore(scores.bytes, count);
  bool named = false;
  if (face && face[0]) {
    if (!ScoreEquivalentNames(scores.bytes, count, records, face)) return kSubstituteFailed;
    // A leader gains 1 just for having some name, so more than m + 1 takes a related one: with m =
    // 16, a top of 18 or 20 counts and 17 does not.
    named = TopScore(scores.bytes, count) > m + 1;  // an equivalent or equal name
  }
  if (!named) {
    // Pitch and family decide when no name did. The top is fixed before the loop, so that each
    // former leader is judged once.
    const BYTE top = TopScore(scores.bytes, count);
    for (DWORD i = 0; i < count; ++i)
      if (scores.bytes[i] == top)
        scores.bytes[i] =
            AddScore(scores.bytes[i], ScorePitchAndFamily(face, records[i].pitchAndFamily, ifi->jWinPitchAndFamily));
  }
  if (!ScoreStyleAndWeight(scores.bytes, count, records, IsItalicTrueType(fo, ifi), ifi->usWinWeight))
    return kSubstituteFailed;
  return Found(scores.bytes, count, index, scoresOut);
}

// Returns 0 when the search is done, 1 when the settings rule it out and -1 on failure. On 0 the
// caller must still look at `index`, which stays kNoSubstituteIndex when no font stands in.
int FindSubstituteDeviceFont(RenderPdev* pdev, FONTOBJ* fo, DWORD* index) {
  if (!pdev || !fo || !index) return -1;
  *index = kNoSubstituteIndex;
  const IFIMETRICS* ifi = FONTOBJ_pifi(fo);
  if (!ifi) return -1;
  const WCHAR* face = IfiFaceName(ifi);
  // An empty name keeps the later comparisons valid: the table search answers kSubstituteNone and
  // the metrics search leaves the names out.
  if (!face) face = u"";
  const DWORD count = pdev->DeviceFontNameCount;
  if (!pdev->DeviceFontNames || count == 0 || !(fo->flFontType & FO_TYPE_TRUETYPE)) return 0;

  const int16_t trueTypeOption = GetDdmShort(pdev, 17);
  const int16_t substitution = GetDdmShort(pdev, 292);
  // Setting 17 must be 3. With setting 292 at 0 both searches may run, with 2 the table alone; any
  // other value means no substitution.
  if (trueTypeOption != 3 || (substitution != 0 && substitution != 2)) return 1;

  auto* records = static_cast<SubstituteCandidate*>(GlobalAlloc(GPTR, sizeof(SubstituteCandidate) * count));
  if (!records) return -1;
  for (DWORD i = 0; i < count; ++i) {
    const DeviceFontNameRecord& r = pdev->DeviceFontNames[i];
    // The candidates keep the order of DeviceFontNames, so an index found among them is valid
    // there too. They refer to the names without copying them, and freeing the array leaves the
    // names alone.
    records[i] = {r.faceName, r.charSet, r.pitchAndFamily, r.weight, r.italic};
  }
  DWORD found = kNoSubstituteIndex;
  int result = MatchSubstituteByTable(&pdev->FontSubstitution, fo, face, pdev->Printer, pdev->Engine, count,
                                      records, &found);
  // A failure of the table search does not lead to the second search; a plain "nothing found"
  // does.
  if (result == kSubstituteNone && substitution == 0)
    result = MatchSubstituteByMetrics(&pdev->FontSubstitution, fo, face, pdev->Printer, pdev->Engine, count,
                                      records, &found);
  GlobalFree(records);
  if (result == kSubstituteFound) {
    *index = found;
    return 0;
  }
  // With setting 2 a font that the table does not name is a normal outcome and gives 0 without an
  // index. With 0 the metrics search should have chosen a font, so nothing found is a failure.
  return result == kSubstituteNone && substitution == 2 ? 0 : -1;
}

}  // namespace render
