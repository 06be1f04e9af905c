/*
 * Pins down the translation of device codes into the three-word printer status and of those words
 * into a port status, by running tables of sample codes, each next to the result it must give.
 * Most checks work on the fixture's PrinterStatus row, which is emptied or preset before a call
 * and read back through WordsOf. The row outlives a loop pass, so words and changed mark have to
 * be reset wherever a case depends on them. The tray checks also need a PrinterBinConfig record in
 * the table, built here as raw bytes.
 */
#include "jobmon/status/status_mappings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "jobmon/testing/status_fixture.h"

namespace jobmon::testing {
namespace {

using MappingsTest = StatusTest;

// A row without data reads as three zero words, so a case can expect {0, 0, 0} both for an
// untouched empty row and for cleared words. The copy takes 12 bytes, so a row with data must hold
// at least that many.
std::vector<DWORD> WordsOf(const StatusVariable& row) {
  DWORD w[3] = {};
  if (row.data) std::memcpy(w, row.data.get(), sizeof w);
  return {w[0], w[1], w[2]};
}

TEST_F(MappingsTest, PjlStatusCodesApplyTheFirstRangeAtOrAboveThem) {
  struct Case {
    DWORD code;
    int result;
    std::vector<DWORD> words;
    DWORD flags;
  } cases[] = {
      {10000, 0, {0, 0, 0}, 0},            // below the first range
      {10001, 1, {0, 0, 0x1}, 0},          // ready
      {10003, 1, {0, 0, 0x10}, 0x80},
      {10004, 1, {0, 0, 0x2}, 0},          // the 10006 range
      {10005, 1, {0, 0, 0x2}, 0},          // without flag 0x4: the 10006 range too
      {41204, 1, {0, 0, 0x801000}, 0x2},   // a load-paper code: the 41999 range
      {50000, 1, {0, 0x80, 0x1000}, 0x8000},
      {50001, 0, {0, 0, 0}, 0},            // above the last range
  };
  for (const Case& c : cases) {
    StatusVariable& row = Row("PrinterStatus");
    // Starting without data makes the expected words exactly the bits that the code sets; bits
    // left by the previous case could survive and blur the result.
    FreeVariableData(row);
    // Reset for the same reason: 50001 must leave the mark at 0, and the case before it, 50000,
    // has just set it.
    row.changed = 0;
    DWORD flags = 0;
    EXPECT_EQ(ApplyPjlStatusCode(c.code, &row, flags), c.result) << c.code;
    EXPECT_EQ(WordsOf(row), c.words) << c.code;
    EXPECT_EQ(flags, c.flags) << c.code;
    EXPECT_EQ(row.changed, c.result ? 1u : 0u) << c.code;
  }
}

TEST_F(MappingsTest, PjlStatusCodeClearsOtherBits) {
  StatusVariable& row = Row("PrinterStatus");
  // All bits are set beforehand to show what survives. From an empty row 10001 gives only 0x1 in
  // the third word; from this one 0x1C80025B remains there, 0x80 in the second word and nothing in
  // the first.
  SetWords(0xFF, 0xFF, 0xFFFFFFFF);
  DWORD flags = 0;
  ASSERT_EQ(ApplyPjlStatusCode(10001, &row, flags), 1);
  EXPECT_EQ(WordsOf(row), (std::vector<DWORD>{0, 0x80, 0x1C80025B}));
  // The same code again changes nothing.
  row.changed = 0;
  EXPECT_EQ(ApplyPjlStatusCode(10001, &row, flags), 0);
  EXPECT_EQ(row.changed, 0u);
}

TEST_F(MappingsTest, Code10005WithFlagOnlyClearsTheFlag) {
  StatusVariable& row = Row("PrinterStatus");
  SetWords(0, 0, 0x4000);
  // Flag 0x4 is used up by the next 10005: 0x84 becomes 0x80, the other flag stays, and the row is
  // not touched. With flags 0 the same code applies the 10006 range, as the first table shows.
  DWORD flags = 0x84;
  EXPECT_EQ(ApplyPjlStatusCode(10005, &row, flags), 0);
  EXPECT_EQ(flags, 0x80u);
  EXPECT_EQ(WordsOf(row), (std::vector<DWORD>{0, 0, 0x4000}));
  // The 10014 range sets the flag that makes the next 10005 pass by.
  flags = 0;
  ASSERT_EQ(ApplyPjlStatusCode(10014, &row, flags), 1);
  EXPECT_EQ(flags, 0x4u);
  EXPECT_EQ(ApplyPjlStatusCode(10005, &row, flags), 0);
  EXPECT_EQ(flags, 0u);
}

TEST_F(MappingsTest, OnlineAndOfflineRows) {
  StatusVariable& row = Row("PrinterStatus");
  SetWords(0xB8, 0x80004000, 0x1);  // offline-kept bits in words 0 and 1
  EXPECT_EQ(ApplyOnlineState(false, &row), 1);
  // The middle term works out to 0x80000000: 0x4000 is dropped and the top bit kept. In the third
  // word 0x1 gives way to 0x1000.
  EXPECT_EQ(WordsOf(row), (std::vector<DWORD>{0xB8, 0x80000080 & 0x80004000, 0x1000}));
  EXPECT_EQ(ApplyOnlineState(false, &row), 0);
  EXPECT_EQ(ApplyOnlineState(true, &row), 1);
  // Going online drops what offline had kept; the middle term is 0 here, so only 0x1 in the third
  // word is left.
  EXPECT_EQ(WordsOf(row), (std::vector<DWORD>{0, 0x4000 & 0x80000000, 0x1}));
}

// The hundreds digit names the tray and the last two digits the paper: 41204 splits into tray 2
// and paper 04, which is 9. Higher digits make no difference in these cases, since 1117 is decoded
// the same way, to tray 1 (told as 2001) and paper 17.
TEST_F(MappingsTest, LoadPaperCodes) {
  struct Case {
    DWORD code;
    WORD tray, paper;
  } cases[] = {
      {41204, 2, 9},        // tray 2, A4
      {41104, 2001, 9},     // tray 1 is the bypass tray
      {41004, 2001, 9},     // so is 0
      {41302, 3, 1},        // Letter
      {41394, 3, 1234},     // A3W
      {41293, 2, 256},      // user size
      {41250, 2, 65535},    // no such paper
      {1117, 2001, 69},
  };
  for (const Case& c : cases) {
    // Zeroed first, so 255 and -1 below can only come from the decoder.
    LoadPaperRecord r{};
    // An unknown paper is no failure: 41250 also returns 1 and reports 65535 as its paper. The
    // result is 0 for a null record.
    ASSERT_EQ(DecodeLoadPaperCode(c.code, &r), 1);
    EXPECT_EQ(r.tray, c.tray) << c.code;
    EXPECT_EQ(r.paper, c.paper) << c.code;
    EXPECT_EQ(r.level, 255) << c.code;
    EXPECT_EQ(r.extra, -1) << c.code;
  }
  EXPECT_EQ(DecodeLoadPaperCode(41204, nullptr), 0);
}

// 1234007 gives the same value as 7, so the thousands above it play no part there; codes without a
// mapping give -1.
TEST_F(MappingsTest, DeviceCodes) {
  struct Case {
    DWORD code;
    LONG value;
  } cases[] = {{3, 70340},   {41004, 60340}, {1005, 10358}, {2006, 160324}, {7, 160370},
               {1000, -1},   {0, -1},        {8, -1},       {1002, -1},     {1234007, 160370}};
  for (const Case& c : cases) EXPECT_EQ(MapDeviceCode(c.code), c.value) << c.code;
}

TEST_F(MappingsTest, StatusCodeTable) {
  struct Case {
    DWORD status, icon;
    std::vector<DWORD> words;
  } cases[] = {
      {7, 1, {0, 0x80, 0}},       {28, 1, {0, 0, 0x4000000}}, {53, 2, {0, 0x800000, 0x1}},
      {44, 0, {0, 0, 0x11}},      {62, 0, {0, 0, 0x80}},      {65535, 2, {0x80000, 0x200, 0}},
      {0, 0, {0, 0, 0}},          {37, 0, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    // The icon starts at a value that no case expects and the words start unset, so a status
    // without an entry, such as 37, passes only if the function writes zeros itself.
    DWORD icon = 99, w[3];
    StatusCodeWords(c.status, &icon, w);
    EXPECT_EQ(icon, c.icon) << c.status;
    EXPECT_EQ(std::vector<DWORD>(w, w + 3), c.words) << c.status;
  }
  EXPECT_EQ(FindStatusCode(37), nullptr);
}

// The first matching row wins. Bit 0x4000 alone is a warning (status 6, severity 2 in the
// publication tests), but together with 0x100 the earlier row decides and the result is 0, 0.
TEST_F(MappingsTest, PortStatusRowsInOrder) {
  struct Case {
    DWORD w0, w1, w2, status, severity;
  } cases[] = {
      {0, 0x100, 0x4000, 0, 0},  // row 1 before row 17
      {0, 0x80, 0, 8, 1},        {0, 0, 0x8000, 7, 1},      {0, 0x8, 0, 5, 1},
      {0, 0, 0x10000, 2, 1},     {0, 0, 0x10, 11, 3},       {0, 0x10000, 0, 0, 0},
      {0x100, 0, 0, 8, 2},       {0, 0, 0x1, 0, 0},
  };
  for (const Case& c : cases) {
    const DWORD w[3] = {c.w0, c.w1, c.w2};
    const PortStatusRow* row = FindPortStatusRow(w);
    // A row that maps to status 0 is still a match and differs from null, which means that no row
    // applies.
    ASSERT_NE(row, nullptr) << std::hex << c.w0 << " " << c.w1 << " " << c.w2;
    EXPECT_EQ(row->portStatus, c.status) << std::hex << c.w0 << " " << c.w1 << " " << c.w2;
    EXPECT_EQ(row->severity, c.severity) << std::hex << c.w0 << " " << c.w1 << " " << c.w2;
  }
  const DWORD none[3] = {0x1, 0, 0};
  EXPECT_EQ(FindPortStatusRow(none), nullptr);
}

// PrinterBinConfig with the bypass tray and trays 1 and 2.
struct Bins {
  DWORD count = 3;
  struct {
    WORD id, kind, media;
    BYTE level, type;
    DWORD flags;
  } r[3] = {{2001, 2001, 9, 254, 0, 3}, {1, 1, 9, 254, 0, 3}, {2, 3, 8, 0, 0, 3}};
};
// The record is handed over through a bare pointer, so its layout must have no stray padding: 4
// bytes of count and 3 entries of 12 bytes make 40.
static_assert(sizeof(Bins) == 40);

TEST_F(MappingsTest, TrayMediaCheck) {
  Bins bins;
  ASSERT_EQ(SetVariableData(&Row("PrinterBinConfig"), &bins, true), 1);
  struct Case {
    // The low half is the tray id and the high half the media: (11 << 16) | 1 asks for media 11 in
    // tray 1, which holds media 9.
    DWORD trayWord;
    int result;
    std::vector<DWORD> words;
  } cases[] = {
      {(11u << 16) | 1, 1, {0, 0, 0x4000000}},   // other media, paper in it: unchanged
      {(9u << 16) | 1, 1, {0, 0, 0x800000}},     // the media it holds
      {(11u << 16) | 2001, 1, {0, 0, 0x800000}}, // the bypass tray
      {(11u << 16) | 2, 1, {0, 0, 0x800000}},    // an empty tray
      {(9u << 16) | 3, 0, {0, 0, 0x4000000}},    // no such tray
  };
  for (const Case& c : cases) {
    // Set again for each case, because a case that passes the check turns 0x4000000 into 0x800000.
    SetWords(0, 0, 0x4000000);
    StatusVariable& status = Row("PrinterStatus");
    status.changed = 0;
    // The result tells whether the tray was found, not whether the words changed: the first case
    // returns 1 and leaves them alone, while tray 3 returns 0.
    EXPECT_EQ(CheckTrayMedia(*port_->status.table, &status, c.trayWord, *port_), c.result) << std::hex << c.trayWord;
    EXPECT_EQ(WordsOf(status), c.words) << std::hex << c.trayWord;
  }
  FreeVariableData(Row("PrinterBinConfig"));
  // Without bin data no tray can be looked up, so the result is 0 even for tray 1.
  EXPECT_EQ(CheckTrayMedia(*port_->status.table, &Row("PrinterStatus"), 1, *port_), 0);
}

TEST_F(MappingsTest, TrayLevelsThatCountAsHoldingPaper) {
  struct Case {
    BYTE level;
    bool hasPaper;
  } cases[] = {{1, true}, {127, true}, {254, true}, {128, true}, {252, true},
               {0, false}, {253, false}, {255, false}};
  for (const Case& c : cases) {
    Bins bins;
    // Entry 1 is tray 1 with media 9. The request below is for media 11, so the level alone
    // decides whether 0x4000000 stays.
    bins.r[1].level = c.level;
    ASSERT_EQ(SetVariableData(&Row("PrinterBinConfig"), &bins, true), 1);
    SetWords(0, 0, 0x4000000);
    ASSERT_EQ(CheckTrayMedia(*port_->status.table, &Row("PrinterStatus"), (11u << 16) | 1, *port_), 1);
    EXPECT_EQ(WordsOf(Row("PrinterStatus"))[2], c.hasPaper ? 0x4000000u : 0x800000u) << int{c.level};
  }
}

}  // namespace
}  // namespace jobmon::testing
