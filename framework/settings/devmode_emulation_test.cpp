/*
 * Checks how a configuration file's DME section becomes a table of six items, and how that table
 * rewrites a print job's DEVMODE. The loader tests write text to a simulated host file, load it
 * and inspect merge values, modes and value pairs, or call the mapping functions directly. The
 * apply tests register a driver and printer with the simulated spooler, lay out a plug-in settings
 * section, load the table through the printer handle and run the whole step. There, description
 * and section must exist before a table is applied, because both the step and the option checks
 * work on them.
 */
#include "framework/settings/devmode_emulation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compat/memory.h"
#include "compat/spooler.h"
#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"
#include "framework/model/description_cache.h"
#include "framework/platform/printer_data.h"
#include "framework/platform/resource_handler.h"
#include "framework/settings/attribute_cache.h"
#include "framework/settings/device_model_plugin.h"
#include "framework/settings/plugin_devmode_section.h"
#include "framework/settings/printer_driver_settings.h"
#include "framework/testing/description_helpers.h"
#include "framework/testing/framework_fixture.h"

namespace Kppf {
namespace {

using compat::testing::TestSystem;
using compat::testing::WriteHostFile;

// The loader tests share this one path, so a direct LoadDmeConfig(kCfg) reads whatever text Load
// wrote last.
constexpr char16_t kCfg[] = u"C:\\drv\\model.cfg";

// Prints value, windowsValue and differs in that order. "{1, 14, 1}" therefore reads as:
// application number 14 becomes device number 1, and the two differ.
std::string Describe(const DmeValuePair& p) {
  return "{" + std::to_string(p.value) + ", " + std::to_string(p.windowsValue) + ", " + std::to_string(p.differs) +
         "}";
}

std::vector<std::string> Pairs(const DmeItem& item) {
  std::vector<std::string> out;
  for (uint16_t i = 0; i < item.pairCount; ++i) out.push_back(Describe(item.pairs[i]));
  return out;
}

// The start value -12345 is a result no test expects, so a lookup that fails to write its output
// shows up in the caller's comparison as well as in the return code check.
int32_t Map(const DmeItem& item, int32_t w) {
  int32_t out = -12345;
  EXPECT_EQ(MapWindowsValue(&item, w, &out), kDmeOk);
  return out;
}

class DmeLoaderTest : public ::Kppf::testing::FrameworkTest {
 protected:
  DmeConfigPtr Load(const std::string& text) {
    WriteHostFile(sys_.Host(kCfg), text);
    return DmeConfigPtr(LoadDmeConfig(kCfg));
  }
  // Puts a foreign section with bin.merge=5 in front, so each table loaded this way also proves
  // that keys outside [DME,1] are skipped: a leak would show as 5 where the built-in bin merge is
  // 1.
  DmeConfigPtr Section(const std::string& lines) { return Load("[Other]\nbin.merge=5\n[DME,1]\n" + lines); }
};

TEST_F(DmeLoaderTest, MissingFileFolderOrOversizedFileGivesNone) {
  EXPECT_EQ(LoadDmeConfig(nullptr), nullptr);
  EXPECT_EQ(LoadDmeConfig(u""), nullptr);
  EXPECT_EQ(LoadDmeConfig(u"C:\\drv\\none.cfg"), nullptr);
  // Writing a file below the folder is what makes the folder exist. The next check then asks for a
  // real directory and not just for another missing path.
  WriteHostFile(sys_.Host(u"C:\\drv\\sub\\x.txt"), "");
  EXPECT_EQ(LoadDmeConfig(u"C:\\drv\\sub"), nullptr);
  // The filler alone is kDmeMaxFileSize bytes, so with the 20 bytes of section text in front the
  // file is over the limit. The section itself is well formed, leaving size as the reason for the
  // refusal.
  EXPECT_EQ(Load("[DME,1]\nbin.merge=0\n" + std::string(kDmeMaxFileSize, ';')), nullptr);
  EXPECT_NE(Load(""), nullptr);  // an empty file is a file
}

// Neither [DME,2] nor [DME] counts as the section, so their bin.merge=0 must not reach the table.
// The load still succeeds, and sectionPresent 0 is how callers tell a purely built-in table from a
// configured one.
TEST_F(DmeLoaderTest, FileWithoutTheSectionKeepsTheBuiltInTable) {
  const DmeConfigPtr table = Load("[DME,2]\nbin.merge=0\n[DME]\nbin.merge=0\n");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->sectionPresent, 0);
  EXPECT_EQ(table->formdbMode, 0);
  ASSERT_EQ(table->itemCount, kDmeItemCount);
  // Rows follow the item order of the table: fields, collate, resolution, bin, media, color. A -1
  // stands where the built-in table gives the item no value for that setting.
  const struct {
    int16_t id, merge, def, mode, windowsValue;
    uint16_t pairCount;
  } want[] = {{6, -1, -1, -1, -1, 18}, {18, 1, 0, -1, -1, 2}, {14, 1, 0, 0, -1, 0},
              {13, 1, 0, -1, 0, 20},   {24, 0, 0, -1, 0, 9},  {15, -1, -1, 0, -1, 0}};
  for (int i = 0; i < kDmeItemCount; ++i) {
    const DmeItem& item = table->items[i];
    EXPECT_EQ(item.id, want[i].id) << i;
    EXPECT_EQ(item.changed, 0) << i;
    EXPECT_EQ(item.merge, want[i].merge) << i;
    EXPECT_EQ(item.defaultValue, want[i].def) << i;
    EXPECT_EQ(item.mode, want[i].mode) << i;
    EXPECT_EQ(item.windowsValue, want[i].windowsValue) << i;
    EXPECT_EQ(item.pairCount, want[i].pairCount) << i;
  }
  EXPECT_EQ(Pairs(table->items[kDmeItemCollate]), (std::vector<std::string>{"{0, 0, 0}", "{1, 1, 0}"}));
  const DmeItem& bin = table->items[kDmeItemBin];
  for (uint16_t i = 0; i < bin.pairCount; ++i) {
    EXPECT_EQ(bin.pairs[i].value, bin.pairs[i].windowsValue);
    EXPECT_EQ(bin.pairs[i].differs, 0);
  }
  EXPECT_EQ(Describe(bin.pairs[0]), "{7, 7, 0}");
  EXPECT_EQ(Describe(bin.pairs[19]), "{271, 271, 0}");
  // For the fields item, value is a dmFields bit and windowsValue is the action for it, not an
  // application number. All actions start at 0, which leaves the bits alone.
  const DmeItem& fields = table->items[kDmeItemFields];
  EXPECT_EQ(fields.pairs[0].value, 0x1);
  EXPECT_EQ(fields.pairs[17].value, 0x4000000);
  for (uint16_t i = 0; i < fields.pairCount; ++i) EXPECT_EQ(fields.pairs[i].windowsValue, 0);
}

// The last line with a non-empty value decides, even when that value does not parse. "bin.merge=2"
// followed by "bin.merge=x" thus falls back to the built-in 1 with changed 0, not to 2.
TEST_F(DmeLoaderTest, KeysTakeTheLastMatchingLine) {
  // Numbers are parsed as 32 bits and then cut to the 16 bits of the field: 70000 - 65536 = 4464.
  // A key the item does not read leaves changed at 0, so in the color.merge plus color.mode row
  // the 1 comes from the mode line.
  struct Case {
    const char* lines;
    int item;
    // A pointer to member lets each row name the setting it checks; it is applied with .* in the
    // loop below.
    int16_t DmeItem::*field;
    int16_t want;
    int32_t changed;
  } cases[] = {
      {"BIN.MERGE=0x0\n", kDmeItemBin, &DmeItem::merge, 0, 1},   // any case, hexadecimal
      {"bin.merge = 0 \n", kDmeItemBin, &DmeItem::merge, 0, 1},  // blanks around key and value
      {"bin.merge=\n", kDmeItemBin, &DmeItem::merge, 1, 0},      // empty value: no match
      {"bin.merge=2\nbin.merge=3\n", kDmeItemBin, &DmeItem::merge, 3, 1},
      {"bin.merge=2\nbin.merge=x\n", kDmeItemBin, &DmeItem::merge, 1, 0},  // the last line does not parse
      {"bin.merge=-1\n", kDmeItemBin, &DmeItem::merge, 1, 0},
      {"bin.merge=0x\n", kDmeItemBin, &DmeItem::merge, 1, 0},
      {"bin.merge=4294967296\n", kDmeItemBin, &DmeItem::merge, 1, 0},  // past 32 bits
      {"bin.mergex=0\n", kDmeItemBin, &DmeItem::merge, 1, 0},
      {"resolution.mode=0x12345\n", kDmeItemResolution, &DmeItem::mode, 0x2345, 1},  // low 16 bits
      {"media.default=70000\n", kDmeItemMedia, &DmeItem::defaultValue, 4464, 1},
      {"collate.mode=3\n", kDmeItemCollate, &DmeItem::mode, -1, 0},  // collate reads no mode
      {"color.merge=1\ncolor.mode=2\n", kDmeItemColor, &DmeItem::merge, -1, 1},
      {"color.mode=2\n", kDmeItemColor, &DmeItem::mode, 2, 1},
      {"fields.merge=1\n", kDmeItemFields, &DmeItem::merge, -1, 0},
      {"bin.windowsvalue=5\n", kDmeItemBin, &DmeItem::windowsValue, 5, 1},
  };
  for (const auto& c : cases) {
    const DmeConfigPtr table = Section(c.lines);
    ASSERT_NE(table, nullptr) << c.lines;
    EXPECT_EQ(table->sectionPresent, 1) << c.lines;
    EXPECT_EQ(table->items[c.item].*c.field, c.want) << c.lines;
    EXPECT_EQ(table->items[c.item].changed, c.changed) << c.lines;
  }
}

TEST_F(DmeLoaderTest, SectionNameAndFormsDatabaseMode) {
  // The section name matches in any case. The mode keeps less than the parsed number: 0x101 is
  // stored as 1, the value of its low byte.
  DmeConfigPtr table = Load("[dme,1]\nformdb.mode=0x101\n");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->sectionPresent, 1);
  EXPECT_EQ(table->formdbMode, 1);
  // Only the first section of the name is read.
  table = Load("[DME,1]\nformdb.mode=2\n[DME,1]\nformdb.mode=3\n");
  EXPECT_EQ(table->formdbMode, 2);
}

// Signs, blanks and trailing characters are refused. The limit is on the value and not on the
// digit count, so 0x00000000010 is 16 while 0x100000000 fails. Values above the signed range keep
// their 32 bits, which is why 4294967295 reads as -1. The last row is a full-width digit one,
// which is not accepted as a digit.
TEST(DmeNumber, DecimalOrHexadecimalOnly) {
  struct Case {
    const char16_t* text;
    int ok;
    int32_t value;
  } cases[] = {
      {u"0", 1, 0},           {u"42", 1, 42},       {u"0x1F", 1, 31},     {u"0XaB", 1, 171},
      {u"007", 1, 7},         {u"0xFFFFFFFF", 1, -1}, {u"4294967295", 1, -1}, {u"0x00000000010", 1, 16},
      {u"", 0, 0},            {u"0x", 0, 0},        {u"0xG", 0, 0},       {u"-1", 0, 0},
      {u"+1", 0, 0},          {u" 1", 0, 0},        {u"1 ", 0, 0},        {u"12a", 0, 0},
      {u"0x100000000", 0, 0}, {u"4294967296", 0, 0}, {u"x1", 0, 0},       {u"\uff11", 0, 0},
  };
  for (const auto& c : cases) {
    // 777 shows that a refused text leaves the output untouched.
    int32_t out = 777;
    EXPECT_EQ(ParseDmeNumber(c.text, &out), c.ok) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    EXPECT_EQ(out, c.ok ? c.value : 777);
  }
  EXPECT_EQ(ParseDmeNumber(static_cast<const char16_t*>(nullptr), nullptr), 0);
  EXPECT_EQ(ParseDmeNumber(u"1", nullptr), 0);
}

// A bin.WindowsValue of 1 brings in a ready-made set of differing pairs, for example 14 to 1 and 5
// to 4. Numbers such as 7 and 3 still map to themselves, and 999, which has no pair, passes
// through because the bin default is 0.
TEST_F(DmeLoaderTest, BinWindowsValueTableMapsApplicationNumbers) {
  const DmeConfigPtr table = Section("bin.WindowsValue=1\n");
  ASSERT_NE(table, nullptr);
  const DmeItem& bin = table->items[kDmeItemBin];
  EXPECT_EQ(bin.pairCount, 26);
  const struct {
    int32_t w, want;
  } maps[] = {{14, 1}, {8, 1}, {9, 1}, {1, 1}, {5, 4}, {6, 4}, {11, 4}, {10, 4}, {4, 4}, {7, 7}, {3, 3}, {999, 999}};
  for (const auto& m : maps) EXPECT_EQ(Map(bin, m.w), m.want) << m.w;

  // The output starts at a wrong count so that the 7 can only come from the call. Just the
  // differing pairs are exported; the identity pairs of the 26 are left out.
  DWORD count = 99;
  DmeBinMapEntry* entries = nullptr;
  ASSERT_EQ(GetDmeBinMap(table.get(), &count, &entries), kDmeOk);
  ASSERT_EQ(count, 7u);
  const DmeBinMapEntry want[] = {{1, 14}, {1, 8}, {1, 9}, {4, 5}, {4, 6}, {4, 11}, {4, 10}};
  for (DWORD i = 0; i < count; ++i) {
    EXPECT_EQ(entries[i].value, want[i].value) << i;
    EXPECT_EQ(entries[i].windowsValue, want[i].windowsValue) << i;
  }
  // The caller owns the exported array and must release it with GlobalFree, which returns null on
  // success.
  EXPECT_EQ(GlobalFree(entries), nullptr);  // a block of the global heap
}

// The media numbers are not a fixed offset from the application numbers: 3 goes to 514 but 2 goes
// to 515. Changing this table to arithmetic would break these two.
TEST_F(DmeLoaderTest, MediaWindowsValueTable) {
  const DmeConfigPtr table = Section("media.windowsvalue=0x1\n");
  const DmeItem& media = table->items[kDmeItemMedia];
  EXPECT_EQ(media.pairCount, 9);
  const struct {
    int32_t w, want;
  } maps[] = {{1, 513}, {3, 514}, {2, 515}, {13, 526}, {17, 530}, {513, 513}};
  for (const auto& m : maps) EXPECT_EQ(Map(media, m.w), m.want) << m.w;
}

// Bin and media lines each add or change a pair, whereas for fields and collate the last line of a
// key wins. The difference is needed because several application numbers may lead to one device
// number.
TEST_F(DmeLoaderTest, BinAndMediaEntriesCountEveryLine) {
  const DmeConfigPtr table = Section(
      "bin.TRAY1=14\nbin.tray1=15\n"  // two application numbers onto one device number
      "bin.TRAY2=2\n"                 // reuses the pair of windowsValue 2 (TRAY3's)
      "bin.AUTO=\nbin.AUTO=x\n"       // neither counts
      "media.PAPER_THICK=1\nmedia.PAPER_OHP=1\n"
      "fields.DUPLEX=1\nfields.DUPLEX=2\n"  // fields: the last line
      "collate.COLLATE_TRUE=5\ncollate.COLLATE_TRUE=6\n");
  ASSERT_NE(table, nullptr);
  const DmeItem& bin = table->items[kDmeItemBin];
  EXPECT_EQ(Map(bin, 14), 1);
  EXPECT_EQ(Map(bin, 15), 1);
  EXPECT_EQ(Map(bin, 1), 1);
  // TRAY2 has device number 3. Its line finds the pair that already holds windowsValue 2 and
  // rewrites that pair's value, so application number 2 now leads to 3 and no pair is added.
  EXPECT_EQ(Map(bin, 2), 3);
  EXPECT_EQ(Map(bin, 7), 7);
  EXPECT_EQ(bin.pairCount, 22);  // 20 built in, 14 and 15 added, 2 reused
  EXPECT_EQ(Describe(bin.pairs[3]), "{3, 2, 1}");
  EXPECT_EQ(Describe(bin.pairs[20]), "{1, 14, 1}");
  EXPECT_EQ(bin.changed, 1);

  // The second media line takes over the pair the first one added.
  const DmeItem& media = table->items[kDmeItemMedia];
  // Nine built-in pairs plus one for application number 1. PAPER_OHP uses the same application
  // number, so it overwrites the value of that pair and the lookup below gives 516.
  EXPECT_EQ(media.pairCount, 10);
  EXPECT_EQ(Map(media, 1), 516);

  const DmeItem& fields = table->items[kDmeItemFields];
  // 4096 is DM_DUPLEX, and the action 2 comes from the second of its two lines.
  EXPECT_EQ(Describe(fields.pairs[9]), "{4096, 2, 1}");

  // collate: the pair of value 1 gets windowsValue 6, its differs flag
  // left at 0; 5 is unknown and the default is 0.
  const DmeItem& collate = table->items[kDmeItemCollate];
  EXPECT_EQ(Pairs(collate), (std::vector<std::string>{"{0, 0, 0}", "{1, 6, 0}"}));
  EXPECT_EQ(Map(collate, 6), 1);
  EXPECT_EQ(Map(collate, 5), 5);
}

// Pairs are keyed by windowsValue, not by value: {6, 9} becomes {9, 9} when 9 is added again, and
// differs is worked out anew as 0.
TEST(DmeValuePairs, AddReusesAPairByWindowsValue) {
  DmeItem item{};
  item.defaultValue = 0;
  EXPECT_EQ(AddDmeValuePair(nullptr, 1, 1), kDmeMissingArgument);
  ASSERT_EQ(AddDmeValuePair(&item, 5, 5), kDmeOk);
  ASSERT_EQ(AddDmeValuePair(&item, 6, 9), kDmeOk);
  ASSERT_EQ(AddDmeValuePair(&item, 9, 9), kDmeOk);  // same windowsValue: reused, no longer differs
  EXPECT_EQ(Pairs(item), (std::vector<std::string>{"{5, 5, 0}", "{9, 9, 0}"}));
  // Many pairs: the array grows and keeps every pair.
  for (int32_t w = 100; w < 400; ++w) ASSERT_EQ(AddDmeValuePair(&item, w + 1, w), kDmeOk);
  // Two pairs from above plus 300 from the loop. The last one, at index 301, was added with w =
  // 399 and so holds value 400.
  EXPECT_EQ(item.pairCount, 302);
  EXPECT_EQ(Describe(item.pairs[301]), "{400, 399, 1}");
  // This item lives on the stack outside any table, so its pair array has to be released by hand.
  GlobalFree(item.pairs);
}

// The lookup takes the first differing pair, then a pair that does not differ, then a nonzero
// default, and at last the number itself. For 5 that gives 6, although {5, 5} stands earlier and
// {7, 5} also matches.
TEST(DmeValuePairs, MapPrefersADifferingPair) {
  DmeValuePair pairs[] = {{5, 5, 0}, {6, 5, 1}, {7, 5, 1}, {8, 9, 0}};
  DmeItem item{};
  item.pairs = pairs;
  item.pairCount = 4;
  EXPECT_EQ(Map(item, 5), 6);
  EXPECT_EQ(Map(item, 9), 8);
  EXPECT_EQ(Map(item, 3), 3);
  item.defaultValue = 7;
  EXPECT_EQ(Map(item, 3), 7);
  int32_t out = 0;
  EXPECT_EQ(MapWindowsValue(&item, 3, nullptr), kDmeMissingArgument);
  EXPECT_EQ(MapWindowsValue(nullptr, 3, &out), kDmeMissingArgument);
}

TEST_F(DmeLoaderTest, TableFunctionsRefuseMissingArguments) {
  const DmeConfigPtr table = Section("bin.merge=4\n");
  int16_t merge = 0;
  // The index is the item's position in the table. Positions 0 and 5, fields and color, are
  // refused because they carry no merge value, and the output then keeps the 0 set before each
  // call.
  const struct {
    int index, rc;
    int16_t want;
  } merges[] = {{0, kDmeBadIndex, 0}, {1, kDmeOk, 1}, {2, kDmeOk, 1}, {3, kDmeOk, 4}, {4, kDmeOk, 0}, {5, kDmeBadIndex, 0}};
  for (const auto& m : merges) {
    merge = 0;
    EXPECT_EQ(GetDmeMerge(table.get(), m.index, &merge), m.rc) << m.index;
    EXPECT_EQ(merge, m.want) << m.index;
  }
  EXPECT_EQ(GetDmeMerge(nullptr, 1, &merge), kDmeMissingArgument);
  EXPECT_EQ(GetDmeMerge(table.get(), 1, nullptr), kDmeMissingArgument);

  DWORD count = 5;
  // A non-null start value that is never dereferenced. It proves that a table without differing
  // pairs sets the count to 0 and the pointer to null, instead of leaving both as they were.
  DmeBinMapEntry* entries = reinterpret_cast<DmeBinMapEntry*>(&count);
  EXPECT_EQ(GetDmeBinMap(nullptr, &count, &entries), kDmeMissingArgument);
  EXPECT_EQ(GetDmeBinMap(table.get(), nullptr, &entries), kDmeMissingArgument);
  EXPECT_EQ(GetDmeBinMap(table.get(), &count, nullptr), kDmeMissingArgument);
  ASSERT_EQ(GetDmeBinMap(table.get(), &count, &entries), kDmeOk);  // no differing pair
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(entries, nullptr);

  DEVMODEW dm{};
  DWORD fields = 0;
  EXPECT_EQ(ApplyDmeValueMaps(nullptr, &dm), kDmeMissingArgument);
  EXPECT_EQ(ApplyDmeValueMaps(table.get(), nullptr), kDmeMissingArgument);
  EXPECT_EQ(ApplyDmeFields(nullptr, 0, 0, &fields), kDmeMissingArgument);
  EXPECT_EQ(ApplyDmeFields(table.get(), 0, 0, nullptr), kDmeMissingArgument);
  // An item of another id is not one the value maps handle.
  EXPECT_EQ(ApplyDmeValueMap(&table->items[kDmeItemResolution], &dm), kDmeUnhandledItem);
  // The value maps choose the DEVMODE member by the item's id and not by its position, so a bin
  // slot carrying the color id makes the whole call fail.
  table->items[kDmeItemBin].id = kDmeItemIdColor;
  EXPECT_EQ(ApplyDmeValueMaps(table.get(), &dm), kDmeUnhandledItem);

  // Held as a raw pointer, since FreeDmeConfig takes the address of the pointer and clears it.
  // That clearing is what makes the second call harmless.
  DmeConfigSection* held = LoadDmeConfig(kCfg);
  ASSERT_NE(held, nullptr);
  FreeDmeConfig(&held);
  EXPECT_EQ(held, nullptr);
  FreeDmeConfig(&held);  // nothing left
  FreeDmeConfig(nullptr);
}

// For resolution, bin and media a merge of 1 sets the item's bits, while 0 and 2 clear them.
// Collate differs: with 2 the bit is set only if the mapped collate value is 0, and with 3 it
// stays as it came. A fields line acts on one bit: 1 clears, 2 sets, 3 leaves it.
TEST_F(DmeLoaderTest, FieldsFollowTheItemsAndMergeValues) {
  // DM_ORIENTATION and DM_DUPLEX belong to no merge item, so they must come through unchanged
  // unless a fields line names them.
  constexpr DWORD kIn = DM_DUPLEX | DM_COLLATE | DM_PRINTQUALITY | DM_YRESOLUTION | DM_DEFAULTSOURCE | DM_MEDIATYPE |
                        DM_ORIENTATION;
  struct Case {
    const char* lines;
    DWORD in;
    int16_t collate;
    DWORD want;
  } cases[] = {
      // Built in: collate, resolution and bin merged (set), media not (cleared).
      {"", 0, 0, DM_COLLATE | DM_PRINTQUALITY | DM_YRESOLUTION | DM_DEFAULTSOURCE},
      {"", kIn, 0, kIn & ~DM_MEDIATYPE},
      {"fields.DUPLEX=1\n", kIn, 0, kIn & ~(DM_DUPLEX | DM_MEDIATYPE)},
      {"fields.DUPLEX=2\n", 0, 0, DM_DUPLEX | DM_COLLATE | DM_PRINTQUALITY | DM_YRESOLUTION | DM_DEFAULTSOURCE},
      {"fields.DUPLEX=3\nfields.ORIENTATION=1\n", kIn, 0, kIn & ~(DM_ORIENTATION | DM_MEDIATYPE)},
      {"media.merge=1\nresolution.merge=0\nbin.merge=2\n", kIn, 0, (kIn & ~(DM_PRINTQUALITY | DM_YRESOLUTION | DM_DEFAULTSOURCE)) | DM_MEDIATYPE},
      {"collate.merge=0\n", kIn, 0, kIn & ~(DM_COLLATE | DM_MEDIATYPE)},
      {"collate.merge=2\n", 0, 0, DM_COLLATE | DM_PRINTQUALITY | DM_YRESOLUTION | DM_DEFAULTSOURCE},
      {"collate.merge=2\n", kIn, 1, kIn & ~(DM_COLLATE | DM_MEDIATYPE)},
      // 7 maps to the default 1 (not 0): cleared; with COLLATE_FALSE=7 it maps to 0: set.
      {"collate.merge=2\ncollate.default=1\n", kIn, 7, kIn & ~(DM_COLLATE | DM_MEDIATYPE)},
      {"collate.merge=2\ncollate.COLLATE_FALSE=7\n", 0, 7, DM_COLLATE | DM_PRINTQUALITY | DM_YRESOLUTION | DM_DEFAULTSOURCE},
      {"collate.merge=3\n", kIn, 0, kIn & ~DM_MEDIATYPE},                 // left as it is
      {"collate.merge=3\n", 0, 0, DM_PRINTQUALITY | DM_YRESOLUTION | DM_DEFAULTSOURCE},
  };
  for (const auto& c : cases) {
    const DmeConfigPtr table = Section(c.lines);
    DWORD out = 0;
    ASSERT_EQ(ApplyDmeFields(table.get(), c.in, c.collate, &out), kDmeOk) << c.lines;
    EXPECT_EQ(out, c.want) << c.lines << " in " << std::hex << c.in;
  }
}

// --- Applying the table to the output DEVMODE of a merge, with a plug-in
// model over the output section.

const char kDescription[] =
    "*RegSubKey: \"Kp\\Dme\"\n"
    "*Feature: DevmodeEmulation\n{\n*OEMDataType: TEMPORARY\n*InputType: PickOne\n*DefaultOption: On\n"
    "*Option: On\n*Option: Off\n}\n"
    "*Feature: OutputColor\n{\n*OEMDataType: OEMDM_MUST\n*DMOrder: 1\n*DataType: BYTE\n*InputType: PickOne\n"
    "*DefaultOption: Gray\n*Option: Color\n*Option: Gray\n*Option: Auto\n}\n"
    "*Feature: BypassPaperType\n{\n*OEMDataType: OEMDM_MUST\n*DMOrder: 2\n*DataType: BYTE\n*InputType: PickOne\n"
    "*DefaultOption: Plain\n"
    "*Option: Plain\n{\n*DdmMap: 0\n}\n*Option: Odd\n{\n*DdmMap: x1\n}\n*Option: Thick\n{\n*DdmMap: 1\n}\n"
    "*Option: Film\n{\n*DdmMap: 0x3\n}\n*Option: Film2\n{\n*DdmMap: 3\n}\n}\n";

// Provides a printer whose driver files include the description and the configuration, plus a
// plug-in section that the step writes its options into. Tests call Config for a table, Apply to
// run the step and Option to read the outcome.
class DmeApplyTest : public ::Kppf::testing::FrameworkTest {
 protected:
  void SetUp() override {
    const std::u16string dir = sys_->driverDirectory() + u"\\";
    WriteHostFile(sys_.Host(dir + u"model.dxd"), kDescription);
    cfg_ = dir + u"model.cfg";
    compat::SpoolerDriver driver;
    driver.name = u"Dme Driver";
    // LoadDmeConfigForPrinter gets nothing but a printer handle, so the configuration has to be
    // registered as one of the driver's files. Its content is written later, by each test.
    driver.dependentFiles = {dir + u"model.dxd", cfg_};
    ASSERT_TRUE(sys_->spooler().AddDriver(driver));
    compat::SpoolerPrinter printer;
    printer.name = u"Dme Printer";
    printer.driverName = u"Dme Driver";
    printer.attributes = PRINTER_ATTRIBUTE_LOCAL;
    ASSERT_TRUE(sys_->spooler().AddPrinter(printer));
    std::u16string name = printer.name;
    // Full access is needed because tests store printer data and a per-user DEVMODE through this
    // handle.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &defaults));
    // Must come after OpenPrinterW, as the models it builds take the printer handle.
    UseDescription(kDescription);
  }
  void TearDown() override {
    ClosePrinter(printer_);
  }
  // Replaces the description and rebuilds the section to fit it, which also puts the options back
  // to their defaults. Tests call it again before each case so that an option set by one case
  // cannot satisfy the next.
  void UseDescription(const std::string& text) {
    description_ = testing::MakeDescription(sys_, text);
    // A model without a section is enough to ask how many bytes the option data takes. The buffer
    // is that size plus the header, zeroed, and needs its header written before a model can work
    // on it.
    CDeviceModel_PlugIn sizing(description_.get(), nullptr, printer_);
    const DWORD dataSize = sizing.Settings().Store(kStoreDevmode)->GetDataSize();
    // This may move the buffer, so a pointer obtained from Section() must not be kept across a
    // call to UseDescription.
    section_.assign(kPluginDevmodeHeaderSize + dataSize, 0);
    WriteNewPluginHeader(Section(), static_cast<DWORD>(section_.size()));
    // Each feature the description has starts at its default.
    for (const auto& [feature, option] : {std::pair{"OutputColor", "Gray"}, std::pair{"BypassPaperType", "Plain"}}) {
      // Setting an option of a feature that is not in the description would trip the assertion
      // below; one test renames OutputColor on purpose.
      if (text.find(std::string("*Feature: ") + feature + "\n") == std::string::npos) continue;
      CDeviceModel_PlugIn model(description_.get(), Section(), printer_);
      const PRINT_FEATURE_OPTION pair{feature, option};
      ASSERT_EQ(model.SetOption(&pair, nullptr), S_OK);
    }
  }
  PluginDevmodeHeader* Section() { return reinterpret_cast<PluginDevmodeHeader*>(section_.data()); }
  DmeConfigPtr Config(const std::string& lines) {
    WriteHostFile(sys_.Host(cfg_), "[DME,1]\n" + lines);
    return DmeConfigPtr(LoadDmeConfigForPrinter(printer_));
  }
  // The base DEVMODE for input and output. Source 14 is a number the bin table changes to 1, which
  // makes it a handy sign of whether the step ran. DM_COLOR is left out of dmFields although
  // dmColor is filled in.
  static DEVMODEW Devmode() {
    DEVMODEW dm{};
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmFields = DM_DUPLEX | DM_DEFAULTSOURCE | DM_MEDIATYPE | DM_COLLATE | DM_PRINTQUALITY | DM_YRESOLUTION;
    dm.dmDefaultSource = 14;
    dm.dmMediaType = 2;
    dm.dmCollate = 1;
    dm.dmColor = DMCOLOR_COLOR;
    dm.dmPrintQuality = 600;
    dm.dmYResolution = 600;
    return dm;
  }
  HRESULT Apply(const DmeConfigSection* table, DEVMODEW& in, DEVMODEW& out) {
    OEMDMPARAM params{};
    params.cbSize = sizeof params;
    params.hPrinter = printer_;
    params.pPublicDMIn = &in;
    params.pPublicDMOut = &out;
    params.pOEMDMOut = Section();
    params.cbBufSize = static_cast<DWORD>(section_.size());
    return ApplyDevmodeEmulation(table, &params, description_.get());
  }
  // Reads the option back through a fresh model over the section. A failed read becomes "<fail>",
  // which matches no expected option.
  std::string Option(const char* feature) {
    CDeviceModel_PlugIn model(description_.get(), Section(), printer_);
    const char* option = nullptr;
    if (model.GetOption(feature, &option) != S_OK || !option) return "<fail>";
    return option;
  }
  static std::vector<BYTE> Bytes(const DEVMODEW& dm) {
    const auto* p = reinterpret_cast<const BYTE*>(&dm);
    return std::vector<BYTE>(p, p + sizeof dm);
  }

  std::u16string cfg_;
  HANDLE printer_ = nullptr;
  std::unique_ptr<CDeviceDescription_PlugIn_bin> description_;
  std::vector<BYTE> section_;
};

// Each case must leave both the DEVMODE and the section byte for byte as they were. Printer data
// takes precedence over the feature's default, and only the exact text "On" enables the step; "on"
// counts as off.
TEST_F(DmeApplyTest, NothingChangesWithoutTheSectionOrWhenSwitchedOff) {
  WriteHostFile(sys_.Host(cfg_), "[Other]\nbin.WindowsValue=1\nfields.DUPLEX=1\ncolor.mode=1\n");
  const DmeConfigPtr none(LoadDmeConfigForPrinter(printer_));
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->sectionPresent, 0);
  // Overwrites the file the first table came from. That table stays usable, as the cases below
  // apply both.
  const DmeConfigPtr active = Config("bin.WindowsValue=1\nfields.DUPLEX=1\ncolor.mode=1\n");
  ASSERT_EQ(active->sectionPresent, 1);

  struct Case {
    const char* name;
    const DmeConfigSection* table;
    const char16_t* printerData;  // null: no value
    bool defaultOff;
  } cases[] = {
      {"no section", none.get(), nullptr, false},
      {"no table", nullptr, nullptr, false},
      {"printer data Off", active.get(), u"Off", false},
      {"printer data other text", active.get(), u"on", false},
      {"default Off", active.get(), nullptr, true},
  };
  for (const auto& c : cases) {
    std::string text = kDescription;
    // 18 is the length of "*DefaultOption: On". The first occurrence belongs to DevmodeEmulation,
    // so that feature has to stay first in the description.
    if (c.defaultOff) text.replace(text.find("*DefaultOption: On"), 18, "*DefaultOption: Off");
    UseDescription(text);
    if (c.printerData) {
      ASSERT_TRUE(SetPrinterDataString(printer_, u"DriverSettings", u"DevmodeEmulation", c.printerData));
    }
    DEVMODEW in = Devmode(), out = Devmode();
    const std::vector<BYTE> section = section_;
    EXPECT_EQ(Apply(c.table, in, out), S_OK) << c.name;
    EXPECT_EQ(Bytes(out), Bytes(Devmode())) << c.name;
    EXPECT_EQ(section_, section) << c.name;
    // Removes the stored value so that the next case starts without one. The result is not
    // checked, because several cases never stored any.
    DeletePrinterDataExW(printer_, u"PrinterDriverData\\DriverSettings", u"DevmodeEmulation");
  }
  // Printer data "On" wins over a default of Off.
  std::string text = kDescription;
  text.replace(text.find("*DefaultOption: On"), 18, "*DefaultOption: Off");
  UseDescription(text);
  ASSERT_TRUE(SetPrinterDataString(printer_, u"DriverSettings", u"DevmodeEmulation", u"On"));
  DEVMODEW in = Devmode(), out = Devmode();
  EXPECT_EQ(Apply(active.get(), in, out), S_OK);
  // 14 turned into 1, so the step ran despite the default of Off.
  EXPECT_EQ(out.dmDefaultSource, 1);
}

TEST_F(DmeApplyTest, MapsTheFieldsOfTheOutputDevmode) {
  const DmeConfigPtr table = Config("bin.WindowsValue=1\nfields.DUPLEX=1\nfields.COLOR=2\n");
  DEVMODEW in = Devmode(), out = Devmode();
  ASSERT_EQ(Apply(table.get(), in, out), S_OK);
  EXPECT_EQ(out.dmDefaultSource, 1);  // 14 -> 1
  // From the starting bits, the duplex action 1 drops DM_DUPLEX, the built-in media merge of 0
  // drops DM_MEDIATYPE, and the color action 2 adds DM_COLOR.
  EXPECT_EQ(out.dmFields, DM_DEFAULTSOURCE | DM_COLLATE | DM_PRINTQUALITY | DM_YRESOLUTION | DM_COLOR);
  // Without a media merge line DM_MEDIATYPE is cleared and the paper type
  // is not taken from the DEVMODE, though 2 + 513 is a media number.
  EXPECT_EQ(Option("BypassPaperType"), "Plain");
  EXPECT_EQ(Option("OutputColor"), "Gray");  // colour mode 0 leaves it
  EXPECT_EQ(out.dmPrintQuality, 600);

  // The step edits the output in place, so it has to be rebuilt before a second run.
  out = Devmode();
  out.dmDefaultSource = 5;
  ASSERT_EQ(Apply(table.get(), in, out), S_OK);
  EXPECT_EQ(out.dmDefaultSource, 4);
}

// The option is the one whose DdmMap equals the media number minus 513: 514 gives 1, Thick, and
// 516 gives 3, where Film comes before Film2. The unparsable "x1" of Odd does not stop the search.
// The value map runs first, so application number 3 becomes 514 and then Thick, and the choice is
// made only if DM_MEDIATYPE survives the merge.
TEST_F(DmeApplyTest, MediaMergeSetsThePaperTypeFromItsDdmMap) {
  struct Case {
    const char* lines;
    DWORD mediaType;
    const char* want;
  } cases[] = {
      {"media.merge=1\n", 514, "Thick"},   // 513 + 1
      {"media.merge=1\n", 516, "Film"},    // "0x3": the first match
      {"media.merge=1\n", 513, "Plain"},
      {"media.merge=1\n", 600, "Plain"},   // no option: no change
      {"media.merge=1\nmedia.WindowsValue=1\n", 3, "Thick"},  // 3 -> 514
      {"media.merge=2\n", 514, "Plain"},   // merge 2 clears DM_MEDIATYPE
  };
  for (const auto& c : cases) {
    const DmeConfigPtr table = Config(c.lines);
    UseDescription(kDescription);
    DEVMODEW in = Devmode(), out = Devmode();
    out.dmMediaType = c.mediaType;
    ASSERT_EQ(Apply(table.get(), in, out), S_OK) << c.lines;
    EXPECT_EQ(Option("BypassPaperType"), c.want) << c.lines << c.mediaType;
  }
}

// With a colour request, mode 2 selects Auto, modes 1 and 0x10 select Color, and 0 leaves the
// option alone. The input's dmColor is enough; its dmFields does not carry DM_COLOR.
TEST_F(DmeApplyTest, ColourModeSetsOutputColor) {
  struct Case {
    const char* lines;
    SHORT color;
    const char* want;
  } cases[] = {
      {"color.mode=2\n", DMCOLOR_COLOR, "Auto"},
      {"color.mode=1\n", DMCOLOR_COLOR, "Color"},
      {"color.mode=0x10\n", DMCOLOR_COLOR, "Color"},
      {"color.mode=2\n", DMCOLOR_MONOCHROME, "Gray"},
      {"color.mode=0\n", DMCOLOR_COLOR, "Gray"},  // left at its value
  };
  for (const auto& c : cases) {
    const DmeConfigPtr table = Config(c.lines);
    UseDescription(kDescription);
    DEVMODEW in = Devmode(), out = Devmode();
    in.dmColor = c.color;
    out.dmColor = DMCOLOR_MONOCHROME;  // the input DEVMODE's request counts
    ASSERT_EQ(Apply(table.get(), in, out), S_OK) << c.lines;
    EXPECT_EQ(Option("OutputColor"), c.want) << c.lines << c.color;
  }
  // A model without the feature cannot take the colour.
  const DmeConfigPtr table = Config("color.mode=2\n");
  std::string text = kDescription;
  // 21 is the length of "*Feature: OutputColor". With the feature gone the step reports failure
  // instead of dropping the colour request.
  text.replace(text.find("*Feature: OutputColor"), 21, "*Feature: OtherColor");
  UseDescription(text);
  DEVMODEW in = Devmode(), out = Devmode();
  EXPECT_EQ(Apply(table.get(), in, out), E_FAIL);
}

TEST_F(DmeApplyTest, ResolutionMergeZeroTakesTheUsersDevmode) {
  const DmeConfigPtr table = Config("resolution.merge=0\n");
  DEVMODEW in = Devmode(), out = Devmode();
  // No user DEVMODE: the resolution stays, its field bits are cleared.
  ASSERT_EQ(Apply(table.get(), in, out), S_OK);
  EXPECT_EQ(out.dmPrintQuality, 600);
  EXPECT_EQ(out.dmFields & (DM_PRINTQUALITY | DM_YRESOLUTION), 0u);

  DEVMODEW mine = Devmode();
  mine.dmPrintQuality = 300;
  mine.dmYResolution = 150;
  // Level 9 is the per-user default DEVMODE of the printer. With a resolution merge of 0, its 300
  // by 150 replaces the job's 600 by 600.
  PRINTER_INFO_9W info9{&mine};
  ASSERT_TRUE(SetPrinterW(printer_, 9, reinterpret_cast<LPBYTE>(&info9), 0));
  out = Devmode();
  ASSERT_EQ(Apply(table.get(), in, out), S_OK);
  EXPECT_EQ(out.dmPrintQuality, 300);
  EXPECT_EQ(out.dmYResolution, 150);

  // Another merge value leaves the resolution alone.
  const DmeConfigPtr merged = Config("resolution.merge=1\n");
  out = Devmode();
  ASSERT_EQ(Apply(merged.get(), in, out), S_OK);
  EXPECT_EQ(out.dmPrintQuality, 600);

  // A printer the spooler cannot answer for fails the step.
  HANDLE closed = printer_;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  std::u16string name = u"Dme Printer";
  // Opens a second handle into printer_ before closing the first, so TearDown still has a valid
  // one to close. The parameters are filled by hand because Apply would pass that new handle.
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &defaults));
  ClosePrinter(closed);
  OEMDMPARAM params{};
  params.hPrinter = closed;
  params.pPublicDMIn = &in;
  params.pPublicDMOut = &out;
  params.pOEMDMOut = Section();
  EXPECT_EQ(ApplyDevmodeEmulation(table.get(), &params, description_.get()), E_FAIL);
}

TEST_F(DmeApplyTest, RefusesMissingOrShortParameters) {
  const DmeConfigPtr table = Config("bin.WindowsValue=1\n");
  DEVMODEW in = Devmode(), out = Devmode();
  EXPECT_EQ(ApplyDevmodeEmulation(table.get(), nullptr, description_.get()), E_FAIL);
  OEMDMPARAM params{};
  params.hPrinter = printer_;
  params.pPublicDMIn = &in;
  EXPECT_EQ(ApplyDevmodeEmulation(table.get(), &params, description_.get()), E_FAIL);  // no output DEVMODE
  params.pPublicDMOut = &out;
  params.pOEMDMOut = Section();
  EXPECT_EQ(ApplyDevmodeEmulation(table.get(), &params, nullptr), E_FAIL);
  // Cuts the structure off just before dmMediaType, a member the value maps need. The refusal
  // comes before any change: the source is still 14, where the bin table would have made it 1.
  out.dmSize = offsetof(DEVMODEW, dmMediaType);
  EXPECT_EQ(ApplyDevmodeEmulation(table.get(), &params, description_.get()), E_FAIL);
  EXPECT_EQ(out.dmDefaultSource, 14);  // untouched
  // A short input DEVMODE is no colour request.
  const DmeConfigPtr color = Config("color.mode=2\n");
  // Also restores the full dmSize of the output, leaving the input as the only short structure.
  out = Devmode();
  in.dmSize = offsetof(DEVMODEW, dmColor);
  EXPECT_EQ(ApplyDevmodeEmulation(color.get(), &params, description_.get()), S_OK);
  EXPECT_EQ(Option("OutputColor"), "Gray");
}

}  // namespace
}  // namespace Kppf
