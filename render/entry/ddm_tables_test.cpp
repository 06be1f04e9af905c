/*
 * Cross-checks the constant DDM tables with each other, with the lookup functions FindDdmDefault
 * and GetDdmDefault, and with the framework's id table and the DEVMODEW layout. Most tests walk
 * the range table through AllItems and compare each item with what another table or lookup says
 * about the same id. The rest compare single ids and whole default images with fixed expected
 * values. The tests only read and share no state, so they can run in any order.
 */
#include "render/entry/ddm_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "compat/devmode.h"
#include "framework/ddm/ddm_adpt_devmode_fields.h"
#include "framework/ddm/ddm_id_table.h"
#include "framework/settings/plugin_devmode_section.h"
#include "render/entry/ddm_settings.h"

namespace {

using namespace render;

// An item does not know its kind; only its row does. The pair keeps the two together so that a
// test can pick the right default table. Both pointers refer into the range table and own nothing.
struct Located {
  const DdmRange* range;
  const DdmItem* item;
};

// Every item of the table with its row, in table order.
std::vector<Located> AllItems() {
  std::vector<Located> all;
  for (const DdmRange* range = GetDdmRangeTable(); range->items != nullptr; ++range) {
    for (const DdmItem* item = range->items; item->id != 0; ++item) all.push_back({range, item});
  }
  return all;
}

// The type in effect, which sizes and text checks must use: an item with type 1 and override 3 is
// read as 2 bytes, not 4.
WORD TypeOf(const DdmItem& item) { return item.typeOverride != 0 ? item.typeOverride : item.type; }

TEST(DdmRangeTableTest, ThirteenRowsHoldTheItemsOfTheirRangesInAscendingOrder) {
  int rows = 0;
  for (const DdmRange* range = GetDdmRangeTable(); range->items != nullptr; ++range) {
    ++rows;
    EXPECT_LE(range->lowest, range->highest);
    EXPECT_GE(range->kind, kDdmKindDevmode);
    EXPECT_LE(range->kind, kDdmKindModel);
    // Restarts for each row, because the order is required only within a row. Starting at 0 with a
    // strict comparison also rules out duplicate ids.
    WORD previous = 0;
    for (const DdmItem* item = range->items; item->id != 0; ++item) {
      EXPECT_GE(item->id, range->lowest);
      EXPECT_LE(item->id, range->highest);
      EXPECT_GT(item->id, previous) << "row " << range->lowest;
      previous = item->id;
    }
  }
  EXPECT_EQ(rows, 13);
  EXPECT_EQ(AllItems().size(), 1158u);
}

// The search stops at the first row whose range holds the id. If two ranges overlapped, an item of
// the later row would be missing or would come back with the kind or offset of another item, and
// one of these checks would fail.
TEST(DdmRangeTableTest, NoItemIsHiddenByAnEarlierRow) {
  for (const Located& at : AllItems()) {
    DdmDefaultInfo info;
    ASSERT_EQ(FindDdmDefault(nullptr, at.item->id, &info), 1) << at.item->id;
    EXPECT_EQ(info.kind, at.range->kind) << at.item->id;
    EXPECT_EQ(info.offset, at.item->offset) << at.item->id;
  }
}

// The ids inside the ranges that are no items.
TEST(DdmRangeTableTest, TheGapsOfTheRangesAreNoItems) {
  const struct {
    WORD first, last;
  } kGaps[] = {
      {26, 256},     {289, 290},   {337, 337},   {347, 347},   {378, 378},   {415, 434},
      {484, 1280},   {1377, 1792}, {1881, 1887}, {1888, 2304}, {2561, 4096}, {4161, 4352},
      {4372, 4608},  {4641, 5120}, {5122, 5122}, {5124, 5125}, {5128, 5128}, {5133, 5133},
      {5139, 5140},  {5151, 5151}, {5154, 5154}, {5158, 5158}, {5210, 5632}, {5655, 5888},
      {5949, 6144},  {6325, 6400}, {6421, 8200}, {8216, 0xFFFF}, {0, 0},
  };
  for (const auto& gap : kGaps) {
    // The counter is wider than WORD because one gap ends at 0xFFFF: a 16-bit counter would wrap
    // to 0 there and the loop would not end.
    for (uint32_t id = gap.first; id <= gap.last; ++id) {
      DdmDefaultInfo info;
      ASSERT_EQ(FindDdmDefault(nullptr, static_cast<WORD>(id), &info), 0) << id;
    }
  }
}

TEST(DdmRangeTableTest, TypesAreValidAndDefaultsLieInsideTheirTables) {
  for (const Located& at : AllItems()) {
    const DdmItem& item = *at.item;
    const WORD type = TypeOf(item);
    ASSERT_NE(DdmTypeSize(item.type), 0) << item.id;
    ASSERT_NE(DdmTypeSize(type), 0) << item.id;
    for (DdmDefaultModel model : {DdmDefaultModel::kColor, DdmDefaultModel::kMono}) {
      const std::span<const BYTE> table = GetDdmDefaultTable(at.range->kind, model);
      // A text fills its whole length limit inside the table, whereas DdmTypeSize gives the size
      // of a pointer for it.
      const size_t bytes = type == kDdmText ? item.lengthLimit : DdmTypeSize(type);
      // This has to stop the test on failure, since the scan for the terminator below reads the
      // table up to this bound.
      ASSERT_LE(item.offset + bytes, table.size()) << item.id;
      if (type != kDdmText) continue;
      // A text default is aligned for UTF-16 and ends inside its limit.
      EXPECT_EQ(item.offset % 2, 0) << item.id;
      ASSERT_GE(item.lengthLimit, 2) << item.id;
      bool terminated = false;
      // Steps by whole UTF-16 units and needs both zero bytes in the same unit. With a limit of 6
      // it looks at the bytes 0-1, 2-3 and 4-5.
      for (size_t i = 0; i + 1 < item.lengthLimit && !terminated; i += 2) {
        terminated = table[item.offset + i] == 0 && table[item.offset + i + 1] == 0;
      }
      EXPECT_TRUE(terminated) << item.id;
    }
  }
}

// Two items never share bytes of a default, except the bits of one flag
// word and id 14, the 32-bit view of dmPrintQuality and its neighbour.
TEST(DdmRangeTableTest, DefaultsDoNotOverlap) {
  // Maps each byte, named by kind and offset, to the id that claimed it first. The kind is part of
  // the key because equal offsets in different kinds lie in different tables.
  std::map<std::pair<int16_t, size_t>, WORD> owner;
  for (const Located& at : AllItems()) {
    const DdmItem& item = *at.item;
    if (item.id == 14 || GetDdmBitFlagDefault(item.id, nullptr)) continue;
    const size_t bytes = TypeOf(item) == kDdmText ? item.lengthLimit : DdmTypeSize(TypeOf(item));
    for (size_t i = 0; i < bytes; ++i) {
      // emplace keeps the existing entry, so on a clash it->second names the earlier owner. If a
      // 4-byte item sits at offset 8 and a 2-byte item at 10, bytes 10 and 11 are both reported.
      const auto [it, fresh] = owner.emplace(std::make_pair(at.range->kind, item.offset + i), item.id);
      EXPECT_TRUE(fresh) << item.id << " and " << it->second;
    }
  }
}

// The framework's coded adapters answer these ids; the tables must read
// them in the same kind: a text as a text, an integer as a number.
TEST(DdmRangeTableTest, IdsOfTheFrameworksAdaptersKeepTheirValueKind) {
  // Counts the ids really compared; without it the test would pass even if every id were skipped
  // as unknown to the tables.
  int checked = 0;
  for (const Kppf::DdmIdEntry& entry : Kppf::GetDdmIdTable()) {
    for (uint32_t id = entry.first; id <= entry.last; ++id) {
      DdmDefaultInfo info;
      if (FindDdmDefault(nullptr, static_cast<WORD>(id), &info) == 0) continue;
      ++checked;
      const bool text = entry.value == Kppf::DdmIdValue::kText || entry.value == Kppf::DdmIdValue::kPerIdText;
      EXPECT_EQ(info.type == kDdmText, text) << id << " " << entry.adapter;
      // Only kText entries have their length compared. The adapter's length is doubled because the
      // item's limit is in bytes: 32 there must be 64 here.
      if (entry.value == Kppf::DdmIdValue::kText) {
        EXPECT_EQ(info.lengthLimit, entry.textLength * 2) << id << " " << entry.adapter;
      }
    }
  }
  EXPECT_GT(checked, 100);  // the trays, the user forms and many private ids
}

// The cache copies each row's value by the row's type into a buffer sized
// by the id's type: the two must agree.
TEST(DdmRangeTableTest, OverrideTemplateRowsHaveTheTypesOfTheirIds) {
  const auto rows = GetDdmOverrideTemplate();
  EXPECT_EQ(rows.back().id, 0);
  // Leaves out the end row, whose id 0 has no default to find.
  for (size_t i = 0; i + 1 < rows.size(); ++i) {
    DdmDefaultInfo info;
    ASSERT_EQ(FindDdmDefault(nullptr, rows[i].id, &info), 1) << rows[i].id;
    EXPECT_EQ(info.type, rows[i].type) << rows[i].id;
  }
}

TEST(DdmRangeTableTest, QueryFallbacksAreTheZerosOfTheirIdsTypes) {
  int withFallback = 0;
  for (const Located& at : AllItems()) {
    const WORD fallback = GetDdmQueryFallbackSize(at.item->id);
    if (fallback == 0) continue;
    ++withFallback;
    EXPECT_EQ(fallback, DdmTypeSize(TypeOf(*at.item))) << at.item->id;
    // A fallback is answered only while its id does not apply, so one on an id that always applies
    // could never be used.
    EXPECT_NE(GetDdmColorRule(at.item->id), DdmColorRule::kAlways) << at.item->id;
  }
  // The exact count also catches an id that has lost its fallback, which the loop would skip
  // silently.
  EXPECT_EQ(withFallback, 36);
}

// The ids that decide applicability apply always: reading them never
// needs another applicability check.
TEST(DdmRangeTableTest, DecidingIdsAlwaysApply) {
  for (WORD id : {270, 271, 293}) EXPECT_EQ(GetDdmColorRule(id), DdmColorRule::kAlways) << id;
}

TEST(DdmDefaultImageTest, KindZeroTablesAreWholeDevmodes) {
  for (DdmDefaultModel model : {DdmDefaultModel::kColor, DdmDefaultModel::kMono}) {
    const std::span<const BYTE> table = GetDdmDefaultTable(kDdmKindDevmode, model);
    ASSERT_GE(table.size(), sizeof(DEVMODEW));
    DEVMODEW dm;
    std::memcpy(&dm, table.data(), sizeof dm);
    EXPECT_EQ(dm.dmSize, sizeof(DEVMODEW));
    EXPECT_EQ(dm.dmDriverExtra, 1384);
    // With the sizes of the header this is 220 + 1384 = 1604 bytes.
    EXPECT_EQ(table.size(), size_t{dm.dmSize} + dm.dmDriverExtra);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(table.data()) % 8, 0u);
  }
  EXPECT_TRUE(GetDdmDefaultTable(3, DdmDefaultModel::kColor).empty());
  EXPECT_TRUE(GetDdmDefaultTable(-1, DdmDefaultModel::kMono).empty());
  // Kind 1 is one table for both models.
  EXPECT_EQ(GetDdmDefaultTable(kDdmKindCommon, DdmDefaultModel::kColor).data(),
            GetDdmDefaultTable(kDdmKindCommon, DdmDefaultModel::kMono).data());
}

TEST(DdmDefaultImageTest, VersionIdsDefaultToTheReleasesVersionCode) {
  const WORD code = Kppf::PackDriverVersionCode(Kppf::kPluginVersionText);
  for (WORD id : {257, 258, 1793, 8204}) {
    for (DdmDefaultModel model : {DdmDefaultModel::kColor, DdmDefaultModel::kMono}) {
      DdmDefaultInfo info;
      ASSERT_EQ(FindDdmDefault(nullptr, id, &info), 1);
      const std::span<const BYTE> table = GetDdmDefaultTable(info.kind, model);
      int32_t value = 0;
      // The info is rebuilt with a pointer into the table of the model under test, so both models
      // are read whichever table the lookup pointed to. The last member is the number of bytes
      // left from the offset to the end of that table.
      ASSERT_EQ(GetDdmDefault(id, DdmDefaultInfo{info.kind, info.type, info.size, info.lengthLimit, info.offset,
                                                  table.data() + info.offset, table.size() - info.offset},
                              kDdmInt32, 4, &value, nullptr),
                kDdmOk);
      EXPECT_EQ(value, code) << id;
    }
  }
}

// The cases sit at the edges of runs and of flag words. Id 1312 is 31 past 1281 and gives the top
// bit; 1313 is 32 past it and starts a new word with bit 0; 4103 is 6 past 4097 and gives 64.
TEST(DdmBitFlagTest, EachIdDefaultsToItsBitWithinItsRun) {
  const struct {
    WORD id;
    DWORD bit;
  } kCases[] = {
      {1281, 0x1},        {1282, 0x2},  {1312, 0x80000000}, {1313, 0x1}, {1376, 0x80000000},
      {2305, 0x1},        {2336, 0x80000000}, {2560, 0x80000000}, {4097, 0x1}, {4103, 64},
      {4129, 0x1},        {4160, 0x80000000}, {4609, 0x1}, {4640, 0x80000000},
  };
  for (const auto& c : kCases) {
    DWORD bit = 0;
    ASSERT_TRUE(GetDdmBitFlagDefault(c.id, &bit)) << c.id;
    EXPECT_EQ(bit, c.bit) << c.id;
  }
  // The ids directly before and after each run, and one far from all of them.
  for (WORD id : {1280, 1377, 2304, 2561, 4096, 4161, 4608, 4641, 20}) {
    EXPECT_FALSE(GetDdmBitFlagDefault(id, nullptr)) << id;
  }
}

}  // namespace
