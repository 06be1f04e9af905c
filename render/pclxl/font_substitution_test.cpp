/*
 * Checks how a resident device font is chosen to stand in for a TrueType face, from the raw
 * substitution list up to the PDEV entry point. The tests climb in layers: reading and building
 * the list, the equivalence groups, the single scoring steps, the two matchers that chain those
 * steps, and last the settings that pick a matcher. Each layer's expected numbers are sums of the
 * values fixed in the layer below. The equivalence table is state of the whole process, so tests
 * that depend on it select the full one before they start.
 */
#include "render/pclxl/font_substitution.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compat/engine_fonts.h"
#include "compat/memory.h"
#include "compat/testing/spooler.h"
#include "render/entry/device_font_tables.h"
#include "render/job/printer_info.h"
#include "render/testing/ddm_pdev_fixture.h"
#include "render/testing/device_data_fixture.h"

namespace {

using namespace render;
using namespace render::testing;

using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;

// The pairs of a table's list, read up to its empty end string inside its
// bytes (a list that does not end there fails the test).
Pairs PairsOf(const FontSubstitutionTable* table) {
  // Walks the list on its own, without the code under test, and checks every position against
  // `bytes`. A malformed block therefore gives a test failure and the pairs read so far, not a
  // read past the end. ADD_FAILURE is used because gtest's fatal assertions need a function that
  // returns void.
  Pairs pairs;
  if (!table) {
    ADD_FAILURE() << "no table";
    return pairs;
  }
  const WCHAR* list = FontSubstitutionList(table);
  const size_t chars = table->bytes / sizeof(WCHAR);
  size_t at = 0;
  auto next = [&]() -> std::optional<std::u16string> {
    std::u16string s;
    while (at < chars && list[at]) s.push_back(list[at++]);
    // Stopping at the end of the block means that no NUL was met, so the string is not whole. This
    // must be told apart from an empty string, which does have its NUL and comes back as an empty
    // value.
    if (at == chars) return std::nullopt;
    ++at;
    return s;
  };
  for (;;) {
    const auto key = next();
    if (!key) {
      ADD_FAILURE() << "the list runs past its block";
      return pairs;
    }
    // An empty string ends the list only in the place of a key. An empty value, as in the pair
    // {"Empty", ""}, is ordinary data and reading goes on after it.
    if (key->empty()) return pairs;
    const auto value = next();
    if (!value) {
      ADD_FAILURE() << "a key without its value at the end of the block";
      return pairs;
    }
    pairs.emplace_back(*key, *value);
  }
}

// UTF-16 little-endian bytes of strings, each with its NUL.
std::string Utf16(const std::vector<std::u16string>& strings) {
  // The low byte is written first whatever the host's byte order, and the length is counted in
  // bytes: "Arial" gives 5 * 2 + 2 = 12. Tests cut these strings at odd byte counts, which an
  // array of characters could not express.
  std::string bytes;
  for (const auto& s : strings) {
    for (char16_t c : s) {
      bytes.push_back(static_cast<char>(c & 0xFF));
      bytes.push_back(static_cast<char>(c >> 8));
    }
    bytes.append(2, '\0');
  }
  return bytes;
}

struct TableDeleter {
  void operator()(FontSubstitutionTable* t) const { FreeFontSubstitutionTable(t); }
};
using TablePtr = std::unique_ptr<FontSubstitutionTable, TableDeleter>;

// Goes through the reader under test rather than filling a block by hand, so the result has the
// block form that FreeFontSubstitutionTable expects. With no pairs the list is just the end
// string, which gives a table that is not null and answers no face.
TablePtr TableOf(const Pairs& pairs) {
  std::vector<std::u16string> strings;
  for (const auto& [k, v] : pairs) {
    strings.push_back(k);
    strings.push_back(v);
  }
  strings.push_back(u"");
  const std::string bytes = Utf16(strings);
  return TablePtr(ReadFontSubstitutionTable(reinterpret_cast<const BYTE*>(bytes.data()),
                                            static_cast<DWORD>(bytes.size()), kFontSubstitutionFromPrinterData));
}

// ---------------------------------------------------------------------------
// The printer data's table.

TEST(FontSubstitutionTableTest, ThePrinterDataIsReadOnlyInsideItsSize) {
  // The whole list has 6 + 10 + 12 + 8 + 1 = 37 characters, 74 bytes. Cut to 73 bytes it still
  // holds 36 whole characters, so just the end string is lost and both pairs stay. Without the end
  // string it has 72 bytes; cut to 71 it holds 35 characters, the last value loses its NUL, and
  // one pair remains.
  const std::string good = Utf16({u"Arial", u"Helvetica", u"Courier New", u"Courier", u""});
  const std::string twoPairs = Utf16({u"Arial", u"Helvetica", u"Courier New", u"Courier"});
  const Pairs both = {{u"Arial", u"Helvetica"}, {u"Courier New", u"Courier"}};
  const Pairs first = {{u"Arial", u"Helvetica"}};
  const struct {
    const char* name;
    std::string bytes;
    Pairs pairs;
  } kCases[] = {
      {"a whole table", good, both},
      {"pairs after the end string are not read", good + Utf16({u"Times New Roman", u"Times", u""}), both},
      {"a value without its NUL ends the table before it", twoPairs.substr(0, twoPairs.size() - 2), first},
      {"a key without its NUL", Utf16({u"Arial", u"Helvetica"}) + std::string("C\0o\0u\0", 6), first},
      {"an odd byte count: the last byte is no character", good.substr(0, good.size() - 1), both},
      {"an odd byte count inside a pair", twoPairs.substr(0, twoPairs.size() - 1), first},
      {"no empty end string", twoPairs, both},
      {"a key with no value at the end", Utf16({u"Arial", u"Helvetica", u"Times New Roman"}), first},
      {"an empty table", Utf16({u""}), {}},
      {"no bytes", "", {}},
      {"one byte", std::string(1, 'A'), {}},
  };
  for (const auto& c : kCases) {
    TablePtr table(ReadFontSubstitutionTable(reinterpret_cast<const BYTE*>(c.bytes.data()),
                                             static_cast<DWORD>(c.bytes.size()), kFontSubstitutionFromPrinterData));
    // Bad or empty input still has to give a table, since null is kept for a failed allocation or
    // null bytes. An empty std::string passes a data pointer that is not null, so the case without
    // bytes stays on the right side of that rule.
    ASSERT_NE(table, nullptr) << c.name;
    EXPECT_EQ(PairsOf(table.get()), c.pairs) << c.name;
    EXPECT_EQ(table->source, kFontSubstitutionFromPrinterData) << c.name;
  }
}

TEST(FontSubstitutionTableTest, UnalignedBytesAreReadAsLittleEndianCharacters) {
  // The leading byte pushes the first character to an odd address, as can happen with raw printer
  // data. The reader has to put characters together from bytes or copy them, because reading a
  // WCHAR directly through such a pointer is undefined behaviour.
  std::string bytes = "x" + Utf16({u"ＭＳ 明朝", u"Mincho", u""});
  TablePtr table(ReadFontSubstitutionTable(reinterpret_cast<const BYTE*>(bytes.data()) + 1,
                                           static_cast<DWORD>(bytes.size() - 1), kFontSubstitutionFromPrinterData));
  EXPECT_EQ(PairsOf(table.get()), (Pairs{{u"ＭＳ 明朝", u"Mincho"}}));
}

TEST(FontSubstitutionTableTest, TheValueOfTheFirstEqualKeyIsFound) {
  TablePtr table =
      TableOf({{u"Arial", u"Helvetica"}, {u"Empty", u""}, {u"arial", u"Lower"}, {u"Arial", u"Second"}});
  const struct {
    const char16_t* key;
    const char16_t* value;  // null: none
  } kCases[] = {
      {u"Arial", u"Helvetica"}, {u"arial", u"Lower"}, {u"ARIAL", nullptr},
      {u"Aria", nullptr},       {u"Helvetica", nullptr}, {u"", nullptr}, {u"Empty", u""},
  };
  // "Helvetica" stands in the list only as a value, so a search that stepped by strings instead of
  // by pairs would wrongly find it. The key "" finds nothing because an empty key is the end mark,
  // while "Empty" gives a pointer to an empty string, which callers must not mistake for null.
  for (const auto& c : kCases) {
    const WCHAR* value = FindMultiSzValue(FontSubstitutionList(table.get()), c.key);
    if (c.value) {
      ASSERT_NE(value, nullptr) << Wide(c.key).size();
      EXPECT_EQ(Wide(value), c.value);
    } else
      EXPECT_EQ(value, nullptr);
  }
  EXPECT_EQ(FindMultiSzValue(nullptr, u"Arial"), nullptr);
  EXPECT_EQ(FindMultiSzValue(FontSubstitutionList(table.get()), nullptr), nullptr);
}

// ---------------------------------------------------------------------------
// The device data's table and the printer's.

class DeviceDataSubstitutionTest : public DeviceDataTest {
 protected:
  ~DeviceDataSubstitutionTest() override {
    if (printer_) ClosePrinter(printer_);
  }

  // `names1` supplies the keys. `names2` holds a decoy, so a builder that read the wrong list
  // would put "not a key" into the pairs and fail the exact comparisons.
  static DdFont Font(const std::string& name, std::vector<std::string> trueTypeNames) {
    DdFont f;
    f.name = DdText::Plain(name);
    f.secondName = DdText::Plain(name);
    for (auto& n : trueTypeNames) f.names1.push_back(DdText::Plain(n));
    f.names2 = {DdText::Plain("not a key")};
    return f;
  }

  // Closes the readers before opening, so a test may add records to the writer and build again,
  // and the second table sees them. The result is null when the build fails, which callers check
  // as an expected outcome.
  TablePtr Build() {
    CloseDeviceDataReader(&cdd_);
    CloseDeviceDataReader(&ddd_);
    EXPECT_EQ(Open(), kDeviceDataOk);
    DeviceDataSet set{&ddd_, &cdd_};
    return TablePtr(BuildFontSubstitutionTable(&set));
  }

  // The printer of the driver that lists model.ddd, with the writer's pair
  // written.
  HANDLE Printer() {
    // The pair is written at this moment, so records have to be added to the writer before the
    // call. The driver's dependent files are what lead from a printer handle to the device data.
    // All access is requested because SetData later writes printer data through the same handle.
    WritePair(writer_.Ddd(), writer_.Cdd());
    compat::SpoolerDriver d;
    d.name = u"Font Driver";
    d.driverPath = u"UNIDRV.DLL";
    d.dependentFiles = {u"model.ddd", u"model.cdd"};
    EXPECT_TRUE(sys_->spooler().AddDriver(d));
    compat::SpoolerPrinter p;
    p.name = u"Font Printer";
    p.driverName = d.name;
    EXPECT_TRUE(sys_->spooler().AddPrinter(p));
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    EXPECT_TRUE(OpenPrinterW(p.name.data(), &printer_, &defaults));
    return printer_;
  }
  // No bytes means that the value is deleted. The cases of a test share one printer, so a value
  // left by the case before would otherwise still be there. The name is copied because the spooler
  // calls take pointers to non-const characters.
  void SetData(const char16_t* name, std::optional<std::string> bytes) {
    std::u16string n = name;
    if (!bytes) {
      DeletePrinterDataW(printer_, n.data());
      return;
    }
    ASSERT_EQ(SetPrinterDataW(printer_, n.data(), REG_BINARY, reinterpret_cast<LPBYTE>(bytes->data()),
                              static_cast<DWORD>(bytes->size())),
              ERROR_SUCCESS);
  }
  static std::string Le32(uint32_t v) {
    std::string s;
    for (int k = 0; k < 4; ++k) s.push_back(static_cast<char>(v >> (8 * k)));
    return s;
  }

  HANDLE printer_ = nullptr;
};

// "Helvetica" has no TrueType names and so adds no pair, but it must not end the walk: the record
// at position 3 still has to appear. The order of the pairs follows the positions and, inside a
// record, the order of its names.
TEST_F(DeviceDataSubstitutionTest, EveryTrueTypeNameOfAFontMapsToTheFontsName) {
  writer_.Add(11, 1, Font("Courier", {"Courier New", "CS Courier"}), DdFile::Cdd);
  writer_.Add(11, 2, Font("Helvetica", {}), DdFile::Cdd);
  writer_.Add(11, 3, Font("Times", {"Times New Roman"}), DdFile::Cdd);
  TablePtr table = Build();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->source, kFontSubstitutionFromDeviceData);
  EXPECT_EQ(PairsOf(table.get()),
            (Pairs{{u"Courier New", u"Courier"}, {u"CS Courier", u"Courier"}, {u"Times New Roman", u"Times"}}));
}

TEST_F(DeviceDataSubstitutionTest, ATableLongerThanItsFirstBlockKeepsEveryPair) {
  // Many short pairs grow the block step by step; one key longer than a
  // whole step needs more than one step at once.
  Pairs expected;
  // The 120 short pairs take 10 * 24 + 90 * 25 + 20 * 26 = 3010 characters, the long pair 3001 + 8
  // = 3009, and the end string 1: 6020 characters, or 12040 bytes. The long key comes last, so it
  // meets a block that has already grown and must keep its earlier contents.
  std::vector<std::string> names;
  for (int i = 0; i < 120; ++i) {
    const std::string name = "TrueType face " + std::to_string(i);
    names.push_back(name);
    expected.emplace_back(std::u16string(name.begin(), name.end()), u"Courier");
  }
  const std::string longName(3000, 'L');
  names.push_back(longName);
  expected.emplace_back(std::u16string(longName.begin(), longName.end()), u"Courier");
  writer_.Add(11, 1, Font("Courier", names), DdFile::Cdd);
  TablePtr table = Build();
  EXPECT_EQ(PairsOf(table.get()), expected);
}

TEST_F(DeviceDataSubstitutionTest, AFontWithoutANameFailsTheTableAndNoFontsGiveAnEmptyOne) {
  {
    TablePtr table = Build();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(PairsOf(table.get()), Pairs{});
  }
  writer_.Add(11, 1, Font("Courier", {"Courier New"}), DdFile::Cdd);
  DdFont nameless = Font("", {"Arial"});
  nameless.name = DdText::Empty();
  writer_.Add(11, 2, nameless, DdFile::Cdd);
  // The good record at position 1 does not save the table: one record without a name makes the
  // whole result null. That differs from device data without fonts, which gives a table holding
  // just its end string.
  EXPECT_EQ(Build(), nullptr);
  EXPECT_EQ(BuildFontSubstitutionTable(nullptr), nullptr);
}

TEST_F(DeviceDataSubstitutionTest, ThePrinterDataTableComesFirstAndAnEmptyOneGivesWayToTheDeviceData) {
  writer_.Add(11, 1, Font("Times", {"Times New Roman"}), DdFile::Cdd);
  Printer();
  // The list is 6 + 10 + 1 = 17 characters, 34 bytes, and that is the size the first case
  // announces. Announcing 12 is too little for the stored value, so the printer's table is dropped
  // as a whole and not cut to fit. In the cases with size 0 or no size the value is still stored,
  // which shows that the size decides whether it is used.
  const std::string table = Utf16({u"Arial", u"Helvetica", u""});
  const Pairs fromDevice = {{u"Times New Roman", u"Times"}};
  const struct {
    const char* name;
    std::optional<std::string> size;
    std::optional<std::string> table;
    DWORD source;
    Pairs pairs;
  } kCases[] = {
      {"the printer's table", Le32(static_cast<uint32_t>(table.size())), table, kFontSubstitutionFromPrinterData,
       {{u"Arial", u"Helvetica"}}},
      {"size 0", Le32(0), table, kFontSubstitutionFromDeviceData, fromDevice},
      {"no size", std::nullopt, table, kFontSubstitutionFromDeviceData, fromDevice},
      {"a size but no table", Le32(16), std::nullopt, kFontSubstitutionFromDeviceData, fromDevice},
      {"a size beyond the limit", Le32(kMaxPrinterFontSubTableBytes + 2), table, kFontSubstitutionFromDeviceData,
       fromDevice},
      {"a table larger than its size says", Le32(12), table, kFontSubstitutionFromDeviceData, fromDevice},
  };
  for (const auto& c : kCases) {
    SetData(kFontSubTableSizeValue, c.size);
    SetData(kFontSubTableValue, c.table);
    TablePtr got(GetFontSubstitutionTable(printer_));
    ASSERT_NE(got, nullptr) << c.name;
    EXPECT_EQ(got->source, c.source) << c.name;
    EXPECT_EQ(PairsOf(got.get()), c.pairs) << c.name;
  }
  EXPECT_EQ(GetFontSubstitutionTable(nullptr), nullptr);
}

// ---------------------------------------------------------------------------
// Equivalent names.

class EquivalenceTest : public ::testing::Test {
 protected:
  // Selected before and after each test, since a test that switches to the short table would
  // otherwise change the group numbers and scores of whatever runs next in the process. The
  // destructor also runs when a fatal assertion leaves the test body early.
  EquivalenceTest() { UseFullEquivalenceTable(); }
  ~EquivalenceTest() override { UseFullEquivalenceTable(); }
};

TEST_F(EquivalenceTest, AFaceFallsIntoTheFirstGroupWithANameThatMatchesItsPrefix) {
  const struct {
    const char16_t* face;
    int full;   // group with the full table
    int short_; // after a document start
  } kCases[] = {
      {u"Century Schoolbook", 12, -1},  // "Century" matches over its length before group 13
      {u"NewCenturySchlbk", 13, -1},
      {u"Helvetica", 8, 0},
      {u"helvetica", 8, 0},
      {u"Arial Black", 8, 0},
      {u"Courier New", 9, 1},
      {u"Times New Roman", 10, 2},
      {u"Bookman", 11, -1},
      {u"Paratino", 14, -1},
      {u"ＭＳ 明朝", 0, -1},
      {u"ＭＳ Ｐ明朝", 1, -1},
      {u"@ＭＳ 明朝", 2, -1},
      {u"@ＭＳ Ｐゴシック", 7, -1},
      {u"平成角ゴシック", 4, -1},
      {u"Verdana", -1, -1},
      {u"", -1, -1},
  };
  // An empty face would match any name when compared over the shorter length, which is 0 here. It
  // needs its own check to give -1 and not group 0.
  for (const auto& c : kCases) EXPECT_EQ(FindEquivalenceGroup(c.face), c.full) << Wide(c.face).size();
  // Groups 8, 9 and 10 of the full table become 0, 1 and 2, and the faces of the other groups fall
  // out. A group number therefore has a meaning only for the table that was in use when it was
  // found, and must not be kept across a switch.
  UseShortEquivalenceTable();
  for (const auto& c : kCases) EXPECT_EQ(FindEquivalenceGroup(c.face), c.short_) << Wide(c.face).size();
  EXPECT_EQ(FindEquivalenceGroup(nullptr), -1);
}

TEST_F(EquivalenceTest, NamesAreHandedOutAsCopiesGroupByGroup) {
  DWORD count = 0;
  ASSERT_EQ(GetEquivalentFontName(1, &count, 0, 0, nullptr), 1);
  EXPECT_EQ(count, 15u);
  // Group 9 of the full table: three names, then its end.
  std::vector<std::u16string> names;
  for (DWORD i = 0;; ++i) {
    // Starts as a pointer that is not null, so that the end of the group is recognised only if the
    // call really writes null. The end is a success with a null copy: index 3 of this group of
    // three gives 1, while index 4 gives 0. Each copy belongs to the caller, who releases it with
    // GlobalFree.
    WCHAR* copy = reinterpret_cast<WCHAR*>(1);
    ASSERT_EQ(GetEquivalentFontName(2, nullptr, 9, i, &copy), 1);
    if (!copy) break;
    names.push_back(copy);
    EXPECT_EQ(GlobalFree(copy), nullptr);
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Courier New", u"CS Courier", u"Courier"}));
  WCHAR* copy = nullptr;
  EXPECT_EQ(GetEquivalentFontName(2, nullptr, 9, 4, &copy), 0);
  EXPECT_EQ(GetEquivalentFontName(2, nullptr, 15, 0, &copy), 0);
  EXPECT_EQ(GetEquivalentFontName(3, &count, 0, 0, &copy), 0);

  UseShortEquivalenceTable();
  ASSERT_EQ(GetEquivalentFontName(1, &count, 0, 0, nullptr), 1);
  EXPECT_EQ(count, 3u);
  ASSERT_EQ(GetEquivalentFontName(2, nullptr, 1, 0, &copy), 1);
  EXPECT_EQ(Wide(copy), u"Courier New");
  GlobalFree(copy);
  EXPECT_EQ(GetEquivalentFontName(2, nullptr, 3, 0, &copy), 0);
  // Group 8 holds "Arial" in the full table but lies past the last group of the short one, so the
  // answer is false and no name is read. The same name is then found in group 0.
  EXPECT_FALSE(IsInEquivalenceGroup(8, u"Arial"));
  EXPECT_TRUE(IsInEquivalenceGroup(0, u"Arial"));
}

TEST(ComparePrefixTest, NamesAreComparedOverTheShorterLengthWithoutAsciiCase) {
  const struct {
    const char16_t* a;
    const char16_t* b;
    bool equal;
  } kCases[] = {
      {u"Century", u"Century Schoolbook", true}, {u"Century Schoolbook", u"Century", true},
      {u"ARIAL", u"arial", true},               {u"Arial", u"Arian", false},
      {u"", u"Anything", true},                 {u"Ä", u"ä", false},  // only ASCII letters fold
      {u"[", u"{", false},                      {u"ＭＳ", u"ＭＳ 明朝", true},
  };
  // "[" and "{" differ by 0x20, just as an upper and a lower case letter do, so folding by that
  // bit alone would wrongly make them equal. An empty string equals anything because no characters
  // are compared, and callers have to deal with empty names themselves.
  for (const auto& c : kCases)
    EXPECT_EQ(ComparePrefixNoCase(c.a, c.b) == 0, c.equal) << Wide(c.a).size() << " " << Wide(c.b).size();
  EXPECT_EQ(ComparePrefixNoCase(nullptr, u"a"), -1);
  EXPECT_EQ(ComparePrefixNoCase(u"a", nullptr), -1);
}

// ---------------------------------------------------------------------------
// Scores.

SubstituteCandidate Candidate(const char16_t* name, BYTE charSet = 0, BYTE pitchAndFamily = 0x21,
                              WORD weight = 400, BYTE italic = 0) {
  // The defaults describe an upright Western font of weight 400, proportional and of the swiss
  // family (0x21), so a case spells out only what it varies. The name pointer is stored as it is,
  // so the string must outlive the record; the tests pass literals.
  return {name, charSet, pitchAndFamily, weight, italic};
}

TEST(ScoreTest, PitchAndFamily) {
  const struct {
    const char16_t* face;
    BYTE device;
    BYTE trueType;
    int score;
  } kCases[] = {
      {u"Verdana", 0x21, 0x22, 16 + 8},   // proportional against variable pitch, same family
      {u"Verdana", 0x20, 0x21, 16 + 8},   // fixed against fixed
      {u"Verdana", 0x21, 0x21, 8},        // proportional against fixed
      {u"Verdana", 0x20, 0x22, 8},
      {u"Verdana", 0x21, 0x20, 8},        // the TrueType font's pitch unknown
      {u"Verdana", 0x11, 0x22, 16},
      {u"century", 0x11, 0x22, 16 + 4},   // a roman name on a roman device font
      {u"Garamond", 0x11, 0x22, 16 + 4},
      {u"Garamond", 0x31, 0x22, 16},      // but not on a modern one
      {u"Kino MT", 0x31, 0x22, 16 + 4},
      {u"Arial Narrow", 0x30, 0x21, 16 + 4},
      {u"Arial", 0x31, 0x12, 16},         // the TrueType family must be swiss
      {u"Century Schoolbook", 0x11, 0x22, 16},  // names compare whole here
  };
  // Bit 0 has opposite meanings in the two bytes: set means proportional in the device byte but
  // fixed pitch in the TrueType one. So 0x20 against 0x21 is fixed against fixed and earns 16 for
  // the pitch plus 8 for the same family, while 0x21 against 0x21 earns the 8 alone. The 4 points
  // come from particular face names when the families differ.
  for (const auto& c : kCases)
    EXPECT_EQ(ScorePitchAndFamily(c.face, c.device, c.trueType), c.score)
        << std::hex << int{c.device} << " " << int{c.trueType};
}

TEST(ScoreTest, CharacterSetClassesOnlyCountAtTheTopScore) {
  const SubstituteCandidate records[] = {
      Candidate(u"A", 0), Candidate(u"B", 2), Candidate(u"C", 255), Candidate(u"D", 128),
      Candidate(u"E", 134), Candidate(u"F", 0),
  };
  const struct {
    BYTE charSet;
    std::vector<BYTE> scores;
  } kCases[] = {
      {0, {18, 18, 18, 2, 2, 0}},
      {255, {18, 18, 18, 2, 2, 0}},
      {128, {2, 2, 2, 18, 2, 0}},  // the same other set only
      {129, {2, 2, 2, 2, 2, 0}},
  };
  // The last record is Western too, but starts at 0 while the top is 2, so it stays at 0 even for
  // set 0. Set 129 has no record of its kind and changes nothing, so the caller has to look at the
  // scores to learn whether a record fitted.
  for (const auto& c : kCases) {
    std::vector<BYTE> scores = {2, 2, 2, 2, 2, 0};
    ScoreCharsetClass(scores.data(), 6, records, c.charSet);
    EXPECT_EQ(scores, c.scores) << int{c.charSet};
  }
}

TEST(ScoreTest, EquivalentNamesAndTheAtSign) {
  UseFullEquivalenceTable();
  const SubstituteCandidate records[] = {
      Candidate(u"Helvetica"), Candidate(u"ARIAL"), Candidate(u"Courier"), Candidate(u"@ＭＳ 明朝"),
      Candidate(u"ＭＳ 明朝"), Candidate(u""),      Candidate(u"Verdana"),
  };
  const struct {
    const char16_t* face;
    std::vector<BYTE> scores;
  } kCases[] = {
      {u"Arial", {2, 2, 1, 0, 1, 0, 1}},
      {u"Verdana", {1, 1, 1, 0, 1, 0, 4}},
      {u"verdana", {1, 1, 1, 0, 1, 0, 4}},
      {u"@平成明朝", {0, 0, 0, 2, 0, 0, 0}},  // "@" faces meet "@" records only
      {u"平成明朝", {1, 1, 1, 0, 2, 0, 1}},
      {u"", {0, 0, 0, 0, 0, 0, 0}},
  };
  // For "Arial" the record "ARIAL" gets 2 and not 4, because the group is asked before the plain
  // comparison of names. The 4 is reached only by a face outside the record's group, such as
  // "Verdana". The step adds to what is there, so the scores start at 0 to show its own share.
  for (const auto& c : kCases) {
    std::vector<BYTE> scores(7, 0);
    ASSERT_TRUE(ScoreEquivalentNames(scores.data(), 7, records, c.face));
    EXPECT_EQ(scores, c.scores) << Wide(c.face).size();
  }
  const SubstituteCandidate nameless[] = {Candidate(u"Arial"), Candidate(nullptr)};
  BYTE scores[2] = {};
  // A null name fails the step, whereas an empty name is valid and merely scores 0.
  EXPECT_FALSE(ScoreEquivalentNames(scores, 2, nameless, u"Arial"));
}

TEST(ScoreTest, StyleAndWeight) {
  const struct {
    const char* name;
    bool italic;
    WORD weight;
    SubstituteCandidate record;
    BYTE score;  // from 16
  } kCases[] = {
      {"upright on upright", false, 400, Candidate(u"A", 0, 0x21, 400, 0), 16 + 57 + 30 + 10},
      {"upright on italic", false, 400, Candidate(u"A", 0, 0x21, 400, 1), 16 + 0 + 30 + 10},
      {"italic on upright", true, 400, Candidate(u"A", 0, 0x21, 400, 0), 16 + 45 + 30 + 10},
      {"italic on italic", true, 400, Candidate(u"A", 0, 0x21, 400, 1), 16 + 57 + 30 + 10},
      {"a lighter record", false, 700, Candidate(u"A", 0, 0x21, 400, 0), 16 + 57 + 30 + 10 - 3},
      {"a heavier record", false, 400, Candidate(u"A", 0, 0x21, 700, 0), 16 + 57 + 10 - 3},
      {"weights 99 apart", false, 400, Candidate(u"A", 0, 0x21, 499, 0), 16 + 57 + 10},
      // Weights so far apart that the step takes more than the score
      // holds: it ends at 0, never wrapping around to a high score.
      {"an absurd weight", false, 400, Candidate(u"A", 0, 0x21, 0xFFFF, 0), 0},
      {"an absurd weight, italic", false, 0, Candidate(u"A", 0, 0x21, 3000, 1), 0},
      {"a small loss", false, 0, Candidate(u"A", 0, 0x21, 1100, 1), 16 - 1},
  };
  // Style gives 57 when both agree, 45 for an italic face on an upright record and 0 for the
  // reverse. Weight gives 30 if the record is not heavier, plus 10, less 1 for each full 100 of
  // difference. Upright 0 against italic 1100 is 0 + 10 - 11 = -1, so 16 becomes 15; against 3000
  // it is 10 - 30 = -20, and the score stops at 0.
  for (const auto& c : kCases) {
    BYTE scores[2] = {16, 15};
    const SubstituteCandidate records[] = {c.record, c.record};
    ASSERT_TRUE(ScoreStyleAndWeight(scores, 2, records, c.italic, c.weight));
    EXPECT_EQ(scores[0], c.score) << c.name;
    EXPECT_EQ(scores[1], 15) << c.name << ": below the top score";
  }
}

// ---------------------------------------------------------------------------
// Matching a TrueType font.

struct TrueTypeMetrics {
  // The face name lies in the same block right behind the metrics, because `dpwszFaceName` is a
  // byte offset from the start of IFIMETRICS. `cjThis` has to cover both members, or the name
  // would count as lying outside the metrics.
  IFIMETRICS ifi;
  WCHAR face[40];
};

std::unique_ptr<compat::EngineFont> TrueTypeFont(const std::u16string& face, BYTE charSet = 0,
                                                 BYTE pitchAndFamily = 0x22, WORD weight = 400,
                                                 USHORT selection = 0, FLONG simulations = 0) {
  TrueTypeMetrics m{};
  m.ifi.cjThis = sizeof(m);
  m.ifi.dpwszFaceName = offsetof(TrueTypeMetrics, face);
  m.ifi.dpwszFamilyName = m.ifi.dpwszFaceName;
  m.ifi.jWinCharSet = charSet;
  m.ifi.jWinPitchAndFamily = pitchAndFamily;
  m.ifi.usWinWeight = weight;
  m.ifi.fsSelection = selection;
  m.ifi.fwdUnitsPerEm = 2048;
  // At most 39 of the 40 characters are filled, and copy() writes no NUL. The end of the name
  // comes from the zeroed struct.
  face.copy(m.face, 39);
  auto font = compat::EngineFont::Device(1, m.ifi, compat::FontRealization{});
  // The engine realizes it as a TrueType font.
  font->fo()->flFontType = FO_TYPE_TRUETYPE | simulations;
  return font;
}

class MatchTest : public EquivalenceTest {
 protected:
  HANDLE printer_ = reinterpret_cast<HANDLE>(0x10);  // not read: every slot here holds a table
  // Neither handle may be null, since the matchers refuse a null printer or engine before they
  // look for a font.
  HANDLE engine_ = reinterpret_cast<HANDLE>(0x20);
};

TEST_F(MatchTest, TheTablesDeviceFontOfTheRightCharacterSetKindIsTaken) {
  TablePtr table = TableOf({{u"Arial", u"Helvetica"}, {u"ＭＳ 明朝", u"Mincho"}, {u"Verdana", u"Gone"}});
  FontSubstitutionTable* slot = table.get();
  const SubstituteCandidate records[] = {
      Candidate(u"Courier", 0, 0x30), Candidate(u"Helvetica", 128), Candidate(u"Helvetica", 0, 0x21, 400, 1),
      Candidate(u"Helvetica", 0), Candidate(u"Mincho", 0),
  };
  const struct {
    const char* name;
    std::u16string face;
    BYTE charSet;
    int result;
    DWORD index;
  } kCases[] = {
      // The Shift-JIS Helvetica is of another kind; the upright one beats
      // the italic one.
      {"found", u"Arial", 0, kSubstituteFound, 3},
      {"the only device font is of another kind", u"ＭＳ 明朝", 128, kSubstituteNone, 99},
      {"a face missing from the table", u"Times New Roman", 0, kSubstituteNone, 99},
      {"the table's device font does not exist", u"Verdana", 0, kSubstituteNone, 99},
  };
  for (const auto& c : kCases) {
    // For "Arial" the three Helvetica records get 2 for the name. Records 2 and 3 add 16 for the
    // Western set, and record 1, with set 128, drops below the top and stays at 2. Style and
    // weight then add 40 to the italic record and 97 to the upright one, so 115 beats 58 and index
    // 3 wins.
    auto font = TrueTypeFont(c.face, c.charSet);
    DWORD index = 99;
    BYTE scores[5] = {};
    EXPECT_EQ(MatchSubstituteByTable(&slot, font->fo(), c.face.c_str(), printer_, engine_, 5, records, &index,
                                     scores),
              c.result)
        << c.name;
    // Without a match the index keeps the 99 set above, so a caller must look at the result before
    // using it.
    EXPECT_EQ(index, c.index) << c.name;
    if (c.result == kSubstituteFound) {
      // 2 for the name, 16 for the set, then style and weight.
      EXPECT_EQ(scores[3], 2 + 16 + 97) << c.name;
      EXPECT_EQ(scores[2], 2 + 16 + 40) << c.name;
      EXPECT_EQ(scores[1], 2) << c.name;
    }
  }
  EXPECT_EQ(slot, table.get());
}

TEST_F(MatchTest, MissingArgumentsFailAndNoRecordsOrNoFaceFindNothing) {
  TablePtr table = TableOf({{u"Arial", u"Helvetica"}});
  FontSubstitutionTable* slot = table.get();
  auto font = TrueTypeFont(u"Arial");
  const SubstituteCandidate records[] = {Candidate(u"Helvetica")};
  const SubstituteCandidate nameless[] = {Candidate(nullptr)};
  DWORD index = 0;
  FONTOBJ* fo = font->fo();
  EXPECT_EQ(MatchSubstituteByTable(nullptr, fo, u"Arial", printer_, engine_, 1, records, &index), kSubstituteFailed);
  EXPECT_EQ(MatchSubstituteByTable(&slot, nullptr, u"Arial", printer_, engine_, 1, records, &index),
            kSubstituteFailed);
  EXPECT_EQ(MatchSubstituteByTable(&slot, fo, nullptr, printer_, engine_, 1, records, &index), kSubstituteFailed);
  EXPECT_EQ(MatchSubstituteByTable(&slot, fo, u"Arial", nullptr, engine_, 1, records, &index), kSubstituteFailed);
  EXPECT_EQ(MatchSubstituteByTable(&slot, fo, u"Arial", printer_, nullptr, 1, records, &index), kSubstituteFailed);
  EXPECT_EQ(MatchSubstituteByTable(&slot, fo, u"Arial", printer_, engine_, 1, records, nullptr), kSubstituteFailed);
  // No records or an empty face is a valid question with the answer "none", while a null argument
  // is an error. A record without a name fails the match as well.
  EXPECT_EQ(MatchSubstituteByTable(&slot, fo, u"Arial", printer_, engine_, 0, records, &index), kSubstituteNone);
  EXPECT_EQ(MatchSubstituteByTable(&slot, fo, u"", printer_, engine_, 1, records, &index), kSubstituteNone);
  EXPECT_EQ(MatchSubstituteByTable(&slot, fo, u"Arial", printer_, engine_, 1, nameless, &index), kSubstituteFailed);
  // Matching by metrics treats zero records as a failure, unlike matching by table, so its callers
  // have to rule out an empty record list first.
  EXPECT_EQ(MatchSubstituteByMetrics(&slot, fo, u"Arial", printer_, engine_, 0, records, &index),
            kSubstituteFailed);
  // A font object the engine did not make has no metrics.
  FONTOBJ stray{};
  EXPECT_EQ(MatchSubstituteByTable(&slot, &stray, u"Arial", printer_, engine_, 1, records, &index),
            kSubstituteNoMetrics);
  EXPECT_EQ(MatchSubstituteByMetrics(&slot, &stray, u"Verdana", printer_, engine_, 1, records, &index),
            kSubstituteNoMetrics);
}

TEST_F(MatchTest, WithoutATableEntryTheFontIsMatchedByItsMetrics) {
  TablePtr table = TableOf({{u"Courier New", u"Courier"}});
  FontSubstitutionTable* slot = table.get();
  const SubstituteCandidate records[] = {
      Candidate(u"Courier", 0, 0x30), Candidate(u"Helvetica", 0, 0x21), Candidate(u"Times", 0, 0x11),
      Candidate(u"Mincho", 128, 0x11),
  };
  const struct {
    const char* name;
    std::u16string face;
    BYTE pitchAndFamily;
    DWORD index;
  } kCases[] = {
      {"the table", u"Courier New", 0x22, 0},
      {"an equivalent name", u"Helv", 0x12, 1},    // despite a roman TrueType family
      {"an equivalent name", u"Tms Rmn", 0x22, 2},
      {"pitch and family: swiss", u"Verdana", 0x22, 1},
      {"pitch and family: roman", u"Georgia", 0x12, 2},
      {"pitch and family: fixed", u"Consolas", 0x31, 0},
  };
  // "Helv" goes to Helvetica although its family byte is roman: being in the group gives 2 against
  // 1 for Times, and later steps touch only the top scores. "Verdana" has no group here, so pitch
  // and family decide, with 16 + 8 = 24 for Helvetica (0x21) against 16 for Times (0x11). "Courier
  // New" is proportional here and still gets the fixed Courier, as the table answers before any
  // scoring.
  for (const auto& c : kCases) {
    auto font = TrueTypeFont(c.face, 0, c.pitchAndFamily);
    DWORD index = 99;
    EXPECT_EQ(MatchSubstituteByMetrics(&slot, font->fo(), c.face.c_str(), printer_, engine_, 4, records, &index),
              kSubstituteFound)
        << c.name;
    EXPECT_EQ(index, c.index) << c.name << " " << std::string(c.face.begin(), c.face.end());
  }
}

TEST_F(MatchTest, ADocumentStartLeavesOnlyTheThreeLatinGroups) {
  // An empty table still fills the slot, so nothing is fetched through the made-up printer handle,
  // and every face falls through to the scores.
  TablePtr table = TableOf({});
  FontSubstitutionTable* slot = table.get();
  // Bookman against a roman and a swiss font of the same pitch: with the
  // full table the name decides, with the short one pitch and family.
  const SubstituteCandidate records[] = {
      Candidate(u"Helvetica", 0, 0x21), Candidate(u"ITC Bookman", 0, 0x11), Candidate(u"Times", 0, 0x11)};
  auto bookman = TrueTypeFont(u"Bookman Old Style", 0, 0x22);
  // Two roman fonts of the same pitch for a roman "Helvetica": only the
  // name tells them apart.
  const SubstituteCandidate roman[] = {Candidate(u"ITC Bookman", 0, 0x11), Candidate(u"Arial", 0, 0x11)};
  auto helvetica = TrueTypeFont(u"Helvetica", 0, 0x12);
  DWORD index = 99;
  ASSERT_EQ(MatchSubstituteByMetrics(&slot, bookman->fo(), u"Bookman Old Style", printer_, engine_, 3, records,
                                     &index),
            kSubstituteFound);
  EXPECT_EQ(index, 1u);
  // After the switch "Bookman Old Style" belongs to no group, so its swiss byte 0x22 decides:
  // Helvetica gets 16 + 8 = 24 and the roman records 16. The same font and records now give index
  // 0 instead of 1, so a substitute found earlier need not hold after a document start.
  UseShortEquivalenceTable();
  ASSERT_EQ(MatchSubstituteByMetrics(&slot, bookman->fo(), u"Bookman Old Style", printer_, engine_, 3, records,
                                     &index),
            kSubstituteFound);
  EXPECT_EQ(index, 0u);
  // "Helvetica" still meets "Arial" in the short table's first group.
  ASSERT_EQ(MatchSubstituteByMetrics(&slot, helvetica->fo(), u"Helvetica", printer_, engine_, 2, roman, &index),
            kSubstituteFound);
  EXPECT_EQ(index, 1u);
}

TEST_F(MatchTest, AnItalicTrueTypeFontPrefersTheItalicRecord) {
  TablePtr table = TableOf({{u"Times New Roman", u"Times"}});
  FontSubstitutionTable* slot = table.get();
  const SubstituteCandidate records[] = {Candidate(u"Times", 0, 0x11, 400, 0), Candidate(u"Times", 0, 0x11, 400, 1)};
  const struct {
    const char* name;
    USHORT selection;
    FLONG simulations;
    DWORD index;
  } kCases[] = {
      {"upright", 0, 0, 0},
      {"italic by its selection", FM_SEL_ITALIC, 0, 1},
      {"italic by simulation", 0, FO_SIM_ITALIC, 1},
  };
  // An italic face can show in the metrics' selection flags or as a simulation flag on the font
  // object, and either one is enough. Upright, the records end at 18 + 97 = 115 and 18 + 40 = 58;
  // italic, at 18 + 85 = 103 and 115, which turns the choice around.
  for (const auto& c : kCases) {
    auto font = TrueTypeFont(u"Times New Roman", 0, 0x12, 400, c.selection, c.simulations);
    DWORD index = 99;
    EXPECT_EQ(MatchSubstituteByTable(&slot, font->fo(), u"Times New Roman", printer_, engine_, 2, records, &index),
              kSubstituteFound)
        << c.name;
    EXPECT_EQ(index, c.index) << c.name;
  }
}

// ---------------------------------------------------------------------------
// The PDEV's substitution, as the settings ask.

class FindSubstituteTest : public DdmPdevTest {
 protected:
  FindSubstituteTest() {
    UseFullEquivalenceTable();
    table_ = TableOf({{u"Courier New", u"Courier"}, {u"Arial", u"Helvetica"}});
    // The vector gets all its records before its data pointer goes to the PDEV, and must not grow
    // afterwards, or that pointer would dangle. The PDEV also only borrows the table, which
    // `table_` keeps owning. The second Helvetica has set 128, so a Western face must pass over
    // it.
    names_ = {Name(u"Courier", 0, 0x30), Name(u"Helvetica", 0, 0x21), Name(u"Times", 0, 0x11),
              Name(u"Helvetica", 128, 0x21)};
    Pdev()->DeviceFontNames = names_.data();
    Pdev()->DeviceFontNameCount = static_cast<DWORD>(names_.size());
    Pdev()->FontSubstitution = table_.get();
    Pdev()->Printer = reinterpret_cast<HANDLE>(0x10);  // not read: the PDEV holds its table
    Pdev()->Engine = reinterpret_cast<HANDLE>(0x20);
  }
  ~FindSubstituteTest() override { UseFullEquivalenceTable(); }

  DeviceFontNameRecord Name(const char16_t* face, BYTE charSet, BYTE pitchAndFamily) {
    DeviceFontNameRecord r{};
    // The record keeps a raw pointer into the stored string. Short strings hold their characters
    // inside the object, so a container that moves its elements when it grows would break the
    // earlier pointers; adding at the end of a deque leaves them in place.
    faces_.emplace_back(face);
    r.faceName = faces_.back().data();
    r.charSet = charSet;
    r.pitchAndFamily = pitchAndFamily;
    r.weight = 400;
    return r;
  }

  std::deque<std::u16string> faces_;  // the names stay where they are
  TablePtr table_;
  std::vector<DeviceFontNameRecord> names_;
};

TEST_F(FindSubstituteTest, TheSettingsDecideBetweenTheTableAndTheMetrics) {
  const struct {
    const char* name;
    int trueTypeOption;  // DDM 17
    int substitution;    // DDM 292
    std::u16string face;
    int result;
    DWORD index;
  } kCases[] = {
      {"table only: in the table", 3, 2, u"Arial", 0, 1},
      {"table only: a missing face is downloaded", 3, 2, u"Verdana", 0, kNoSubstituteIndex},
      {"table and metrics: in the table", 3, 0, u"Courier New", 0, 0},
      {"table and metrics: matched by metrics", 3, 0, u"Verdana", 0, 1},
      {"table and metrics: an equivalent name", 3, 0, u"Times New Roman", 0, 2},
      {"no substitution asked", 1, 2, u"Arial", 1, kNoSubstituteIndex},
      {"another substitution value", 3, 1, u"Arial", 1, kNoSubstituteIndex},
  };
  for (const auto& c : kCases) {
    Model().values[17] = c.trueTypeOption;
    Model().values[292] = c.substitution;
    auto font = TrueTypeFont(c.face, 0, 0x22);
    // Unlike the matchers, this function writes the index on every path tried here, so the 99
    // never survives. A result of 0 with 0xFFFF means that substitution was asked for and found
    // nothing; 1 means that the settings did not ask for it.
    DWORD index = 99;
    EXPECT_EQ(FindSubstituteDeviceFont(Pdev(), font->fo(), &index), c.result) << c.name;
    EXPECT_EQ(index, c.index) << c.name;
  }
}

TEST_F(FindSubstituteTest, OnlyTrueTypeFontsWithNameRecordsAreSubstituted) {
  Model().values[17] = 3;
  Model().values[292] = 0;
  auto font = TrueTypeFont(u"Arial");
  DWORD index = 99;
  font->fo()->flFontType = FO_TYPE_DEVICE;
  EXPECT_EQ(FindSubstituteDeviceFont(Pdev(), font->fo(), &index), 0);
  EXPECT_EQ(index, kNoSubstituteIndex);
  font->fo()->flFontType = FO_TYPE_TRUETYPE;
  // No records gives plain "no substitute" here, although matching by metrics would report a
  // failure for a count of 0. The count therefore has to be checked before the matcher is called.
  Pdev()->DeviceFontNameCount = 0;
  index = 99;
  EXPECT_EQ(FindSubstituteDeviceFont(Pdev(), font->fo(), &index), 0);
  EXPECT_EQ(index, kNoSubstituteIndex);
  // This object is not marked as TrueType and the record count is still 0, and each of these alone
  // would give 0. The result is -1 all the same, so a font without metrics is recognised as a
  // failure ahead of those checks.
  FONTOBJ stray{};
  EXPECT_EQ(FindSubstituteDeviceFont(Pdev(), &stray, &index), -1);
  EXPECT_EQ(FindSubstituteDeviceFont(nullptr, font->fo(), &index), -1);
}

TEST_F(FindSubstituteTest, AFailedMatchFailsTheSubstitution) {
  Model().values[17] = 3;
  Model().values[292] = 2;
  // A name record without a name fails the matching.
  names_[0].faceName = nullptr;
  // The record sought, Helvetica at index 1, is intact, and still the nameless record 0 makes the
  // whole match fail. The index is set to 0xFFFF on this failure too, so a caller that ignores the
  // -1 does not pick up a stale number.
  auto font = TrueTypeFont(u"Arial");
  DWORD index = 99;
  EXPECT_EQ(FindSubstituteDeviceFont(Pdev(), font->fo(), &index), -1);
  EXPECT_EQ(index, kNoSubstituteIndex);
}

}  // namespace
