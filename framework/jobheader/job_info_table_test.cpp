/*
 * Exercises the table that carries a print job's header data: its byte layout, the rules for
 * storing and reading single entries, and the fills that gather values from the spooler, model
 * settings, registry, a helper library and sockets. The tests run on a simulated system, so a case
 * usually sets names, code page, registry or modules first and only then builds its table. Layout
 * tests go out through Serialised and DecodeJobInfoBlock, and back in through MakeJobInfoBlock and
 * Parse. Fill tests share one opened printer and one scripted settings source; cases that script
 * settings clear or replace the earlier ones first, so nothing leaks from one case to the next.
 */
#include "framework/jobheader/job_info_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compat/codepage.h"
#include "compat/module.h"
#include "compat/testing/module.h"
#include "compat/testing/registry.h"
#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"
#include "compat/winsock.h"
#include "framework/platform/value_scrambler.h"
#include "framework/testing/fake_model_mgr.h"
#include "framework/testing/framework_fixture.h"
#include "framework/testing/job_info_block_helpers.h"
#include "framework/testing/outside_library_helpers.h"

namespace Kppf {
namespace {

using testing::DecodedEntry;
using testing::DecodeJobInfoBlock;
using testing::MakeJobInfoBlock;
using testing::ReadUtf16Field;

// The user name fallback test plants DefaultUserName under this key in HKEY_LOCAL_MACHINE, and
// Fill takes it when the local user is "system".
constexpr char16_t kWinlogon[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";

// Sizes the buffer from GetSerializedLength and expects Serialize to report exactly that many
// bytes, so each caller also checks that the two agree. EXPECT is used because gtest's ASSERT
// macros need a function that returns void.
std::string Serialised(const CJobInfoTable& table) {
  std::string bytes(table.GetSerializedLength(), '\0');
  EXPECT_EQ(table.Serialize(reinterpret_cast<BYTE*>(bytes.data()), bytes.size()), bytes.size());
  return bytes;
}

// Gives the stored form of a text entry, whose length counts the final NUL: "doc" becomes 4 bytes.
// The NUL is added as a one-character string because appending the literal "\0" would add nothing.
std::string Text(const std::string& s) { return s + std::string(1, '\0'); }

// Widens byte by byte, which is right for ASCII only; code page text has to go through the table's
// own conversion.
std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Returns the marker "<false>" on refusal, so a failed read can be told from empty text. The size
// passed is in bytes, not characters, and 600 units leave room for the longest document name at
// two bytes per stored byte.
std::u16string ReadW(const CJobInfoTable& table, int id) {
  WCHAR buffer[600] = {};
  if (!table.GetStringW(id, buffer, sizeof(buffer))) return u"<false>";
  return buffer;
}

// Fixes the user and computer names, so a new table has known entries 3 and 5. A test that needs
// other names must change them before it builds its table.
class JobInfoTableTest : public ::Kppf::testing::FrameworkTest {
 protected:
  void SetUp() override {
    sys_->setUserName(u"alice");
    sys_->setComputerName(u"PRINTPC");
  }
};

// ---------------------------------------------------------------- block

TEST_F(JobInfoTableTest, FreshTableSerialisesUserHostAndAccountRecord) {
  // Each case pairs the system names with the text expected in entries 3 and 5. When a system call
  // fails, the entry is still present and holds a fixed replacement name.
  struct Case {
    std::u16string user, computer;
    std::string userEntry, hostEntry;
  } cases[] = {
      {u"alice", u"PRINTPC", "alice", "PRINTPC"},
      {std::u16string(300, u'u'), u"PC", "UnknownUser", "PC"},  // GetUserNameW fails
      {u"bob", std::u16string(20, u'c'), "bob", "UnknownHost"},  // GetComputerNameW fails
  };
  for (const auto& c : cases) {
    sys_->setUserName(c.user);
    sys_->setComputerName(c.computer);
    CJobInfoTable table;
    ASSERT_TRUE(table.IsValid());
    // A new table has all four data buffers empty, with a null pointer and not just a zero length.
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(table.GetDataBuffer(i).length, 0u);
      EXPECT_EQ(table.GetDataBuffer(i).data, nullptr);
    }
    const auto block = DecodeJobInfoBlock(Serialised(table));
    ASSERT_TRUE(block) << c.userEntry;
    EXPECT_EQ(block->magic, "IJpK");
    EXPECT_EQ(block->version, 2u);
    EXPECT_EQ(block->count, 3u);
    ASSERT_EQ(block->entries.size(), 3u);
    // The length field leaves out the 16-byte header. For "alice" and "PRINTPC" the entries take
    // 12+6, 12+8 and 12+536 bytes, so the field reads 586 and the whole block is 602 bytes long.
    size_t total = 16;
    for (const auto& e : block->entries) total += 12 + e.data.size();
    EXPECT_EQ(block->restLength, total - 16);
    EXPECT_EQ(block->entries[0].id, 3);
    EXPECT_EQ(block->entries[0].type, 4);
    EXPECT_EQ(block->entries[0].data, Text(c.userEntry));
    EXPECT_EQ(block->entries[1].id, 5);
    EXPECT_EQ(block->entries[1].type, 4);
    EXPECT_EQ(block->entries[1].data, Text(c.hostEntry));
    EXPECT_EQ(block->entries[2].id, 16);
    EXPECT_EQ(block->entries[2].type, 3);
    // The account record is present from the start as 536 zero bytes, so a reader finds entry 16
    // even when no fill has run.
    EXPECT_EQ(block->entries[2].data, std::string(536, '\0'));
  }
}

// Serialize is all or nothing: it returns 0 for a null buffer or one byte too few and writes no
// partial block.
TEST_F(JobInfoTableTest, SerializeNeedsTheWholeLengthAndLeavesAShortBufferAlone) {
  CJobInfoTable table;
  ASSERT_TRUE(table.SetString(kJobInfoDocumentName, "report.txt"));
  ASSERT_TRUE(table.SetInt16(kJobInfoPagesPerSheet, 4));
  const size_t length = table.GetSerializedLength();
  // 16 + (entry size + 12) for each present entry.
  size_t expected = 16;
  // An entry size of 0 means absent, and absent entries take no room, not even a 12-byte header.
  // Here the sum is 16 + 23 + 18 + 20 + 14 + 548 = 639 for entries 2, 3, 5, 8 and 16.
  for (int id = kJobInfoFirstId; id <= kJobInfoLastId; ++id)
    if (table.GetEntrySize(id)) expected += table.GetEntrySize(id) + 12;
  EXPECT_EQ(length, expected);

  // The eight spare bytes and the 0xAB pattern make stray writes visible, both in a refused call
  // and just past a complete block.
  std::vector<BYTE> buffer(length + 8, 0xAB);
  EXPECT_EQ(table.Serialize(buffer.data(), length - 1), 0u);
  EXPECT_EQ(buffer, std::vector<BYTE>(length + 8, 0xAB));
  EXPECT_EQ(table.Serialize(nullptr, length), 0u);
  EXPECT_EQ(table.Serialize(buffer.data(), length), length);
  EXPECT_EQ(buffer[length], 0xAB);  // nothing past the block
  const auto block = DecodeJobInfoBlock(std::string(buffer.begin(), buffer.begin() + length));
  ASSERT_TRUE(block);
  std::vector<int> ids;
  for (const auto& e : block->entries) ids.push_back(e.id);
  // Entries come out in ascending id order, whatever order they were set in. 3, 5 and 16 are there
  // without being set by this test.
  EXPECT_EQ(ids, (std::vector<int>{2, 3, 5, 8, 16}));
  EXPECT_EQ(block->entries[0].data, Text("report.txt"));
  EXPECT_EQ(block->entries[3].type, 1);
  // Integers are stored little-endian, so 4 as a 16-bit value is the bytes 04 00. The explicit
  // length of 2 keeps the NUL byte in the expected string.
  EXPECT_EQ(block->entries[3].data, std::string("\x04\x00", 2));
}

// Uses values that strain the format: a negative integer, embedded quotes, a fax entry of 25712
// bytes with its NUL, a 260-character text and a non-ASCII owner name.
TEST_F(JobInfoTableTest, SerializeAndParseGiveEqualEntries) {
  CJobInfoTable from;
  ASSERT_TRUE(from.SetInt32(kJobInfoJobId, 0x12345678));
  ASSERT_TRUE(from.SetInt16(kJobInfoPagesPerSheet, -2));
  ASSERT_TRUE(from.SetString(kJobInfoDocumentName, "quarterly \"figures\""));
  ASSERT_TRUE(from.SetString(kJobInfoFaxData, std::string(25711, 'f').c_str()));
  ASSERT_TRUE(from.SetString(33, std::string(260, 'z').c_str()));
  JobAccountRecord record;
  record.flags = JobAccountRecord::kFlagFromPrompt | JobAccountRecord::kFlagPrompt;
  record.ownerName[0] = u'\u00e9';
  // Fills all 17 units including the last, so the record must come back unchanged even when a
  // field has no terminating NUL.
  record.promptBillingPassword.fill(u'p');
  ASSERT_TRUE(from.SetAccountRecord(record));

  // Gives the target table another user than "alice", so equal entries at id 3 show that Parse
  // replaced a value already there.
  sys_->setUserName(u"other");
  CJobInfoTable to(JobInfoTableHost::kRenderHook);
  const std::string bytes = Serialised(from);
  ASSERT_TRUE(to.Parse(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()));
  for (int id = kJobInfoFirstId; id <= kJobInfoLastId; ++id) {
    EXPECT_EQ(to.IsPresent(id), from.IsPresent(id)) << id;
    EXPECT_EQ(to.GetEntryBytes(id), from.GetEntryBytes(id)) << id;
  }
  JobAccountRecord back;
  ASSERT_TRUE(to.GetAccountRecord(back));
  EXPECT_EQ(back, record);
  // Serialising the parsed table must reproduce the same bytes, which also covers the order of
  // entries and their type fields.
  EXPECT_EQ(Serialised(to), bytes);
}

// A refused block must leave the table exactly as it was, including entries that stood complete
// before the bad spot. Several cases keep a good first entry to prove that nothing is stored until
// the whole block has been checked.
TEST_F(JobInfoTableTest, ParseRefusesBadHeadersAndBlocksThatRunPastTheirEnd) {
  const std::vector<DecodedEntry> good = {{2, 4, Text("doc")}, {8, 1, std::string("\x02\x00", 2)}};
  // The valid block is 46 bytes: a 16-byte header, then 12+4 bytes for "doc" with its NUL and 12+2
  // for the integer. The damaged variants below are cut or patched at offsets counted from this
  // layout.
  const std::string valid = MakeJobInfoBlock(good);
  std::string countTooHigh = valid;
  // Offset 8 of the header is the low byte of the entry count. With 3 claimed and 2 supplied, the
  // walk reaches the end of the block with no bytes left for a third entry header.
  countTooHigh[8] = 3;
  std::string lengthPastEnd = valid;
  lengthPastEnd[16 + 8] = 100;  // the first entry claims 100 bytes
  std::string hugeLength = valid;
  // Byte 11 of an entry header is the top byte of its little-endian length, so 4 becomes
  // 0x7F000004. The length has to be compared with the bytes left before it is used to move on.
  hugeLength[16 + 11] = '\x7f';
  struct Case {
    const char* label;
    std::string bytes;
  } cases[] = {
      {"magic", MakeJobInfoBlock(good, "IJpk")},
      {"version 1", MakeJobInfoBlock(good, "IJpK", 1)},
      {"version 3", MakeJobInfoBlock(good, "IJpK", 3)},
      {"short header", valid.substr(0, 15)},
      {"cut entry header", valid.substr(0, 16 + 11)},
      {"cut entry data", valid.substr(0, valid.size() - 1)},
      {"count above the entries", countTooHigh},
      {"length past the end", lengthPastEnd},
      {"huge length", hugeLength},
  };
  for (const auto& c : cases) {
    CJobInfoTable table(JobInfoTableHost::kRenderHook);
    // Taken before Parse, because a new table is not empty: the unchanged state to compare with
    // already holds the names and the account record.
    const std::string before = Serialised(table);
    EXPECT_FALSE(table.Parse(reinterpret_cast<const BYTE*>(c.bytes.data()), c.bytes.size())) << c.label;
    EXPECT_EQ(Serialised(table), before) << c.label;
  }
  CJobInfoTable table(JobInfoTableHost::kRenderHook);
  EXPECT_FALSE(table.Parse(nullptr, 16));
  ASSERT_TRUE(table.Parse(reinterpret_cast<const BYTE*>(valid.data()), valid.size()));
  EXPECT_EQ(table.GetString(kJobInfoDocumentName), "doc");
}

// Unlike a damaged block, a well-formed one with an unusable entry is accepted: that entry is
// dropped and the ones after it are still read. This covers unknown ids, data above the entry's
// capacity, text with no NUL and zero length.
TEST_F(JobInfoTableTest, ParseSkipsEntriesTheTableRefuses) {
  struct Case {
    const char* label;
    DecodedEntry entry;
  } cases[] = {
      {"id 0", {0, 4, Text("x")}},
      {"id 34", {34, 4, Text("x")}},
      {"id -1", {-1, 4, Text("x")}},
      {"oversize text", {5, 4, Text(std::string(16, 'h'))}},
      {"oversize integer", {8, 1, std::string(3, '\1')}},
      {"text without NUL", {2, 4, "abc"}},
      {"empty", {2, 4, ""}},
  };
  for (const auto& c : cases) {
    CJobInfoTable table(JobInfoTableHost::kRenderHook);
    const std::string before = Serialised(table);
    // Entry 25 follows the refused entry as a probe; finding "after" there shows that the refused
    // entry's length was still used to step over it.
    const std::string bytes = MakeJobInfoBlock({c.entry, {25, 4, Text("after")}});
    ASSERT_TRUE(table.Parse(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size())) << c.label;
    EXPECT_EQ(table.GetString(25), "after") << c.label;  // the walk goes on
    // Shrinks the probe to a single NUL. That still counts as present, hence one entry more than
    // before, and the loop below skips it while matching the rest in order.
    table.SetEntry(25, "\0", 1);
    const auto now = DecodeJobInfoBlock(Serialised(table));
    const auto was = DecodeJobInfoBlock(before);
    ASSERT_TRUE(now && was);
    ASSERT_EQ(now->entries.size(), was->entries.size() + 1) << c.label;
    for (size_t i = 0, j = 0; i < now->entries.size(); ++i) {
      if (now->entries[i].id == 25) continue;
      EXPECT_EQ(now->entries[i].data, was->entries[j++].data) << c.label;
    }
  }
  // An entry that fits exactly is taken; the type field is not used.
  CJobInfoTable table(JobInfoTableHost::kRenderHook);
  // Entry 5 holds 16 bytes, so 15 characters and the NUL just fit. Type 99 is accepted because the
  // id alone decides how the data is treated.
  const std::string bytes = MakeJobInfoBlock({{5, 99, Text(std::string(15, 'h'))}});
  ASSERT_TRUE(table.Parse(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()));
  EXPECT_EQ(table.GetString(kJobInfoHostName), std::string(15, 'h'));
}

// ------------------------------------------------------------- entries

TEST_F(JobInfoTableTest, StoresAreRefusedOrLeaveTheEntryWhenTheyDoNotFit) {
  // The narrow and wide setters report a text that is too long differently, so callers can't rely
  // on the result of SetStringW to learn that the new text was stored.
  CJobInfoTable table;
  const std::string fits(15, 'h'), tooLong(16, 'h');
  EXPECT_TRUE(table.SetString(kJobInfoHostName, fits.c_str()));
  EXPECT_FALSE(table.SetString(kJobInfoHostName, tooLong.c_str()));
  EXPECT_EQ(table.GetString(kJobInfoHostName), fits);
  // SetStringW answers true for a text entry but keeps the old text.
  EXPECT_TRUE(table.SetStringW(kJobInfoHostName, Wide(tooLong)));
  EXPECT_EQ(table.GetString(kJobInfoHostName), fits);
  EXPECT_TRUE(table.SetStringW(kJobInfoHostName, u"short"));
  EXPECT_EQ(table.GetString(kJobInfoHostName), "short");
  // The size follows the current text and not the longest one so far: "short" and its NUL give 6
  // after a 16-byte value.
  EXPECT_EQ(table.GetEntrySize(kJobInfoHostName), 6u);

  // Integer entries, the account record and ids outside the table refuse text through both
  // setters; the job type row is the text entry that shows the same calls succeeding.
  struct Case {
    int id;
    bool setString, setStringW;
  } cases[] = {
      {kJobInfoJobId, false, false}, {kJobInfoPagesPerSheet, false, false}, {kJobInfoAccountRecord, false, false},
      {kJobInfoGateFlags, false, false}, {0, false, false}, {34, false, false}, {kJobInfoJobType, true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(table.SetString(c.id, "x"), c.setString) << c.id;
    EXPECT_EQ(table.SetStringW(c.id, u"x"), c.setStringW) << c.id;
  }
  const BYTE five[5] = {1, 2, 3, 4, 5};
  EXPECT_FALSE(table.SetEntry(kJobInfoJobId, five, 5));
  EXPECT_FALSE(table.SetEntry(kJobInfoJobId, nullptr, 4));
  EXPECT_TRUE(table.SetEntry(kJobInfoJobId, five, 4));
  int32_t v = 0;
  ASSERT_TRUE(table.GetInt32(kJobInfoJobId, v));
  // The four raw bytes 01 02 03 04 read back as a little-endian integer. The fifth was never
  // stored, since five bytes exceed the entry and that call was refused as a whole.
  EXPECT_EQ(v, 0x04030201);
}

// The limit counts converted bytes, not characters. Under code page 932 seven of these characters
// make 14 bytes and fit with the NUL, while eight make 16 and leave no room for it.
TEST_F(JobInfoTableTest, TextIsStoredInTheAnsiCodePage) {
  struct Case {
    UINT codePage;
    std::u16string text;
    std::string ansi;  // empty: does not fit, entry unchanged
  } cases[] = {
      {1252, u"Caf\u00e9", "Caf\xe9"},
      {932, u"\u6587\u66f8", "\x95\xb6\x8f\x91"},
      {932, std::u16string(8, u'\u6587'), ""},  // 16 bytes and the NUL exceed 16
      {932, std::u16string(7, u'\u6587'), std::string(7, '\0')},
  };
  for (const auto& c : cases) {
    sys_->setAnsiCodePage(c.codePage);
    CJobInfoTable table;
    table.SetString(kJobInfoHostName, "old");
    EXPECT_TRUE(table.SetStringW(kJobInfoHostName, c.text));
    const std::string stored = table.GetString(kJobInfoHostName);
    // The expected string doubles as a switch: empty means the old text stays, a leading NUL means
    // that only the length of 14 is checked, and anything else is compared byte for byte.
    if (c.ansi.empty()) {
      EXPECT_EQ(stored, "old");
    } else if (c.ansi[0] == '\0') {
      EXPECT_EQ(stored.size(), 14u);
    } else {
      EXPECT_EQ(stored, c.ansi);
    }
    if (stored != "old") {
      // Reading back through the same code page must give the original text, which also checks the
      // two-byte characters whose stored bytes are not listed.
      EXPECT_EQ(ReadW(table, kJobInfoHostName), c.text);
    }
  }
}

// Capacity is in bytes and is tested against twice the stored size, whatever the text really
// needs. The host matters for entries that are not text: the sheet UI gets true with an empty
// string, the render hook gets false.
TEST_F(JobInfoTableTest, GetStringWChecksTheCapacityAndTheHost) {
  CJobInfoTable sheet(JobInfoTableHost::kSheetUi), render(JobInfoTableHost::kRenderHook);
  for (CJobInfoTable* t : {&sheet, &render}) {
    t->SetString(kJobInfoDocumentName, "abcd");
    t->SetInt16(kJobInfoPagesPerSheet, 2);
  }
  WCHAR buffer[16];
  struct Case {
    int id;
    size_t capacity;
    bool sheetOk, renderOk;
    std::u16string text;  // when ok
  } cases[] = {
      {kJobInfoDocumentName, 10, true, true, u"abcd"},   // twice "abcd" with its NUL
      {kJobInfoDocumentName, 9, false, false, u""},
      {kJobInfoPagesPerSheet, 4, true, false, u""},  // not text
      {kJobInfoPagesPerSheet, 3, false, false, u""},
      {kJobInfoMailAddress, 2, true, true, u""},   // absent
      {kJobInfoMailAddress, 1, false, false, u""},  // not even the NUL fits
      {0, 32, false, false, u""},
      {34, 32, false, false, u""},
  };
  for (const auto& c : cases) {
    // Refilled before each call so that text left by the previous read can't pass for a result of
    // this one.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(sheet.GetStringW(c.id, buffer, c.capacity), c.sheetOk) << c.id << " " << c.capacity;
    if (c.sheetOk) {
      EXPECT_EQ(std::u16string(buffer), c.text) << c.id;
    }
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(render.GetStringW(c.id, buffer, c.capacity), c.renderOk) << c.id << " " << c.capacity;
    if (c.renderOk) {
      EXPECT_EQ(std::u16string(buffer), c.text) << c.id;
    }
  }
}

// Pins the record's byte layout: 4 bytes of flags, then ten fields of 33 or 17 two-byte units with
// no gaps. The owner name at 4 takes 66 bytes, so the account id starts at 70, and the last field
// at 502 ends at 536.
TEST_F(JobInfoTableTest, AccountRecordBytesFollowTheFieldOffsets) {
  JobAccountRecord r;
  r.flags = 0x12345678;
  // The fields have two array types, so each row sets one pointer and leaves the other null; the
  // loops pick whichever is set.
  struct Field {
    std::array<char16_t, 33>* wide;
    std::array<char16_t, 17>* narrow;
    size_t offset, chars;
  } fields[] = {
      {&r.ownerName, nullptr, 4, 33},          {&r.accountId, nullptr, 70, 33},
      {nullptr, &r.ownerPassword, 136, 17},    {&r.billingId, nullptr, 170, 33},
      {nullptr, &r.billingPassword, 236, 17},  {&r.promptOwnerName, nullptr, 270, 33},
      {&r.promptAccountId, nullptr, 336, 33},  {nullptr, &r.promptOwnerPassword, 402, 17},
      {&r.promptBillingId, nullptr, 436, 33},  {nullptr, &r.promptBillingPassword, 502, 17},
  };
  for (size_t i = 0; i < std::size(fields); ++i) {
    char16_t* p = fields[i].wide ? fields[i].wide->data() : fields[i].narrow->data();
    // Starts each field on its own letter, ABCABC for the first and BCDBCD for the second, so two
    // swapped fields would not compare equal. The last unit is left at zero and is checked as the
    // terminator further down.
    for (size_t k = 0; k + 1 < fields[i].chars; ++k) p[k] = static_cast<char16_t>(u'A' + i + k % 3);
  }
  CJobInfoTable table;
  ASSERT_TRUE(table.SetAccountRecord(r));
  const std::string raw = table.GetEntryBytes(kJobInfoAccountRecord);
  ASSERT_EQ(raw.size(), 536u);
  EXPECT_EQ(testing::ReadLe32(raw, 0), 0x12345678u);
  for (size_t i = 0; i < std::size(fields); ++i) {
    const char16_t* p = fields[i].wide ? fields[i].wide->data() : fields[i].narrow->data();
    EXPECT_EQ(ReadUtf16Field(raw, fields[i].offset, fields[i].chars), AccountFieldText(p, fields[i].chars)) << i;
    EXPECT_EQ(testing::ReadLe16(raw, fields[i].offset + 2 * (fields[i].chars - 1)), 0) << i;
  }
}

// With no memory behind it the table refuses stores and typed reads, yet it still serialises to a
// valid block with no entries. Callers can go on without testing IsValid first.
TEST_F(JobInfoTableTest, FailedAllocationLeavesAnEmptyUsableTable) {
  CJobInfoTable table(JobInfoTableHost::kRenderHook, [](size_t) { return std::unique_ptr<BYTE[]>(); });
  EXPECT_FALSE(table.IsValid());
  EXPECT_FALSE(table.SetString(kJobInfoDocumentName, "doc"));
  EXPECT_FALSE(table.SetStringW(kJobInfoDocumentName, u"doc"));
  EXPECT_FALSE(table.SetInt16(kJobInfoPagesPerSheet, 1));
  EXPECT_EQ(table.GetString(kJobInfoUserName), "");
  EXPECT_EQ(table.GetEntrySize(kJobInfoAccountRecord), 0u);
  JobAccountRecord record;
  EXPECT_FALSE(table.GetAccountRecord(record));
  WCHAR w[8];
  EXPECT_FALSE(table.GetStringW(kJobInfoUserName, w, sizeof(w)));
  EXPECT_FALSE(table.GetGatedStringW(32, w, sizeof(w)));
  const auto block = DecodeJobInfoBlock(Serialised(table));
  ASSERT_TRUE(block);
  EXPECT_EQ(block->count, 0u);
  EXPECT_TRUE(block->entries.empty());
  const std::string bytes = MakeJobInfoBlock({{2, 4, Text("doc")}});
  // Parse judges the block and not the storage, so a well-formed block gives true even though its
  // entry can't be kept.
  EXPECT_TRUE(table.Parse(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()));
  EXPECT_EQ(table.GetString(kJobInfoDocumentName), "");
  testing::ScriptedModelMgr mgr;
  table.SetModel(&mgr);
  EXPECT_TRUE(table.Fill(nullptr));
  // Only the 16-byte header remains, so even a complete fill has added nothing.
  EXPECT_EQ(table.GetSerializedLength(), 16u);
}

// Ids 27 to 33 map to gate bits 0 to 6, so id 30 needs bit 3. Entries 27, 30 and 31 are also
// withheld when bit 31 of the account flags is set, while 32 and 33 are released either way.
TEST_F(JobInfoTableTest, GatedEntriesNeedTheirBitAndForSomeAClearAccountSign) {
  struct Case {
    uint16_t gates;
    bool fromPrompt;  // account flags bit 31
    int id;
    bool released;
  } cases[] = {
      {1u << 3, false, 30, true},  {1u << 3, true, 30, false},   {1u << 2, false, 30, false},
      {1u << 5, true, 32, true},   {1u << 5, false, 32, true},   {1u << 6, true, 33, true},
      {1u << 5, false, 33, false}, {1u << 0, false, 27, true},   {1u << 4, false, 31, true},
      {1u << 4, true, 31, false},  {0x7f, false, 26, false},     {0x7f, false, 34, false},
      {0, false, 32, false},       {0x7f, true, 27, false},      {0x7f, false, 0, false},
  };
  for (const auto& c : cases) {
    CJobInfoTable table(JobInfoTableHost::kRenderHook);
    // All seven gated entries get their own text, so a refusal comes from the gates and not from a
    // missing entry, and a wrong id would show in the text.
    for (int id = 27; id <= 33; ++id) table.SetString(id, ("gated " + std::to_string(id)).c_str());
    table.SetInt16(kJobInfoGateFlags, static_cast<int16_t>(c.gates));
    JobAccountRecord record;
    record.flags = c.fromPrompt ? JobAccountRecord::kFlagFromPrompt : 0;
    table.SetAccountRecord(record);
    WCHAR buffer[300] = u"untouched";
    EXPECT_EQ(table.GetGatedStringW(c.id, buffer, sizeof(buffer)), c.released) << c.id << " " << c.gates;
    // A refusal must leave the caller's buffer as it was, not blank it.
    EXPECT_EQ(std::u16string(buffer), c.released ? u"gated " + Wide(std::to_string(c.id)) : u"untouched") << c.id;
  }
  // Without entry 26 nothing is released.
  CJobInfoTable table(JobInfoTableHost::kRenderHook);
  table.SetString(32, "x");
  WCHAR buffer[8];
  EXPECT_FALSE(table.GetGatedStringW(32, buffer, sizeof(buffer)));
}

// ---------------------------------------------------------------- fills

// Base64 of the bytes XOR the default key, written for the test.
std::string Scrambled(const std::string& plain) {
  // Computed here and not through the production scrambler, so the two can check each other. "pw"
  // XORs to D7 4A, which encodes as "10o=".
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const unsigned char key[4] = {0xA7, 0x3D, 0x5C, 0x19};
  std::string x;
  for (size_t i = 0; i < plain.size(); ++i) x.push_back(static_cast<char>(plain[i] ^ key[i % 4]));
  std::string out;
  for (size_t i = 0; i < x.size(); i += 3) {
    // The casts to unsigned char stop bytes above 0x7F from being sign-extended and setting bits
    // of the neighbouring groups. One or two leftover bytes are padded with '='.
    uint32_t v = static_cast<unsigned char>(x[i]) << 16;
    if (i + 1 < x.size()) v |= static_cast<unsigned char>(x[i + 1]) << 8;
    if (i + 2 < x.size()) v |= static_cast<unsigned char>(x[i + 2]);
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += i + 1 < x.size() ? kAlphabet[v >> 6 & 63] : '=';
    out += i + 2 < x.size() ? kAlphabet[v & 63] : '=';
  }
  return out;
}

class JobInfoFillTest : public JobInfoTableTest {
 protected:
  // Sets the scramble key first, because the expected values from Scrambled use that fixed key.
  // The printer name sits in a string variable because OpenPrinterW takes a pointer to writable
  // text.
  void SetUp() override {
    JobInfoTableTest::SetUp();
    SetScrambleKey(kDefaultScrambleKey);
    ASSERT_TRUE(sys_.AddPrinter(u"Office Printer", u"KP Driver", u"IP_10"));
    std::u16string name = u"Office Printer";
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, nullptr));
    table_.SetModel(&mgr_);
  }
  void TearDown() override { ClosePrinter(printer_); }
  DWORD AddJob(const std::u16string& document, const std::u16string& user = u"jobuser",
               const std::u16string& machine = u"\\\\CLIENT7") {
    compat::SpoolerJob job;
    job.document = document;
    job.userName = user;
    job.machineName = machine;
    return sys_->spooler().AddJob(u"Office Printer", job);
  }

  HANDLE printer_ = nullptr;
  // table_ keeps a pointer to mgr_, so mgr_ is declared first and is destroyed last. Both are
  // constructed before SetUp runs, so tests that depend on the system names build a local table
  // instead.
  testing::ScriptedModelMgr mgr_;
  CJobInfoTable table_;
};

// The job's own user and machine replace the local names, and the machine loses its two leading
// backslashes.
TEST_F(JobInfoFillTest, SpoolerFillTakesPrinterAndJobNames) {
  const DWORD id = AddJob(u"Budget.xlsx");
  EXPECT_TRUE(table_.FillFromSpooler(printer_, id));
  EXPECT_EQ(table_.GetString(kJobInfoPortName), "IP_10");
  EXPECT_EQ(table_.GetString(kJobInfoPrinterName), "Office Printer");
  EXPECT_EQ(table_.GetString(kJobInfoDocumentName), "Budget.xlsx");
  EXPECT_EQ(table_.GetString(kJobInfoUserName), "jobuser");
  EXPECT_EQ(table_.GetString(kJobInfoHostName), "CLIENT7");
  int32_t stored = 0;
  ASSERT_TRUE(table_.GetInt32(kJobInfoJobId, stored));
  EXPECT_EQ(static_cast<DWORD>(stored), id);

  // Printer data is stored before the job is looked up, so an unknown job id returns false but
  // leaves the port name filled in. The local user name stays because no job data arrived to
  // replace it.
  CJobInfoTable other;
  EXPECT_FALSE(other.FillFromSpooler(printer_, id + 50));  // no such job
  EXPECT_EQ(other.GetString(kJobInfoPortName), "IP_10");
  EXPECT_FALSE(other.IsPresent(kJobInfoDocumentName));
  EXPECT_EQ(other.GetString(kJobInfoUserName), "alice");
}

// Names are cut to 260 bytes in the ANSI code page, without splitting a character. Under 932 a run
// of two-byte characters stops at 130, since 131 would need 262 bytes.
TEST_F(JobInfoFillTest, LongDocumentNamesAreCutToFitTheEntry) {
  struct Case {
    UINT codePage;
    std::u16string name;
  } cases[] = {
      {1252, std::u16string(300, u'd')},
      {1252, std::u16string(260, u'd')},
      {1252, std::u16string(261, u'd')},
      {932, std::u16string(300, u'\u6587')},             // two bytes each
      {932, std::u16string(150, u'\u6587') + std::u16string(150, u'a')},
  };
  for (const auto& c : cases) {
    sys_->setAnsiCodePage(c.codePage);
    CJobInfoTable table;
    ASSERT_TRUE(table.FillFromSpooler(printer_, AddJob(c.name)));
    ASSERT_TRUE(table.IsPresent(kJobInfoDocumentName)) << c.codePage << " " << c.name.size();
    const std::u16string stored = ReadW(table, kJobInfoDocumentName);
    // With a length of -1 the count includes the NUL, so 1 is taken off to compare the text alone
    // with the limit.
    const int fullBytes = WideCharToMultiByte(c.codePage, 0, c.name.c_str(), -1, nullptr, 0, nullptr, nullptr) - 1;
    if (fullBytes <= 260) {
      EXPECT_EQ(stored, c.name);
    } else {
      EXPECT_EQ(c.name.compare(0, stored.size(), stored), 0);  // a prefix
      EXPECT_LE(table.GetString(kJobInfoDocumentName).size(), 260u);
      EXPECT_LE(stored.size(), 260u);
      // Nothing more of the name would have fitted.
      const std::u16string oneMore = c.name.substr(0, stored.size() + 1);
      const int moreBytes = WideCharToMultiByte(c.codePage, 0, oneMore.c_str(), -1, nullptr, 0, nullptr, nullptr) - 1;
      EXPECT_TRUE(moreBytes > 260 || oneMore.size() > 260) << c.codePage;
    }
  }
}

// The name "system" in any letter case sends Fill to the registry, and a missing or blank value
// there ends in "UnknownUser". A blank user name goes straight to "UnknownUser" even when
// "operator" is registered. The ideographic space U+3000 counts as blank, but spaces around a real
// name are kept.
TEST_F(JobInfoFillTest, UserNameFallsBackFromSystemAndBlankNames) {
  struct Case {
    std::u16string user;
    const char16_t* winlogon;  // null: no value
    std::string expected;
  } cases[] = {
      {u"bob", u"operator", "bob"},
      {u"system", u"operator", "operator"},
      {u"SYSTEM", nullptr, "UnknownUser"},
      {u"SyStEm", u"   ", "UnknownUser"},
      {u"systems", u"operator", "systems"},
      {u"   ", u"operator", "UnknownUser"},
      {u"\u3000 \u3000", u"operator", "UnknownUser"},
      {u"system", u"\u3000", "UnknownUser"},
      {u" a ", nullptr, " a "},
  };
  for (const auto& c : cases) {
    sys_->setUserName(c.user);
    // Clears the value planted by the previous case, or the rows without one would find the old
    // "operator".
    sys_->registry().Clear();
    if (c.winlogon) {
      ASSERT_TRUE(sys_->registry().SetString(HKEY_LOCAL_MACHINE, kWinlogon, u"DefaultUserName", c.winlogon));
    }
    CJobInfoTable table;
    table.SetModel(&mgr_);
    // Storing the job id first lets Fill find the job and take its document name. The user and
    // host still come from the local system and not from "spooleruser" or the job's machine.
    ASSERT_TRUE(table.SetInt32(kJobInfoJobId, static_cast<int32_t>(AddJob(u"doc", u"spooleruser"))));
    EXPECT_TRUE(table.Fill(printer_));
    EXPECT_EQ(table.GetString(kJobInfoUserName), c.expected) << table.GetString(kJobInfoUserName);
    EXPECT_EQ(table.GetString(kJobInfoHostName), "PRINTPC");  // local, not the job's machine
    EXPECT_EQ(table.GetString(kJobInfoDocumentName), "doc");
  }
}

// The number comes from an exact, case-sensitive match, and anything unknown or unreadable counts
// as 1. Booklet then doubles it: 4Up gives 8, and an unreadable setting gives 2.
TEST_F(JobInfoFillTest, PagesPerSheetFromMultipleUpAndBooklet) {
  struct Case {
    const char* multipleUp;  // null: cannot be read
    const char* pageLayout;
    int16_t pages;
  } cases[] = {
      {"None", nullptr, 1},   {"2Up", nullptr, 2},       {"4Up", "Booklet", 8}, {"4Up", "Standard", 4},
      {"6Up", nullptr, 6},    {"8Up", nullptr, 8},       {"9Up", nullptr, 9},   {"16Up", nullptr, 16},
      {"32Up", "Booklet", 64}, {"3Up", nullptr, 1},      {nullptr, nullptr, 1}, {nullptr, "Booklet", 2},
      {"4up", nullptr, 1},
  };
  for (const auto& c : cases) {
    mgr_.current.clear();
    if (c.multipleUp) mgr_.current["MultipleUp"] = c.multipleUp;
    if (c.pageLayout) mgr_.current["PageLayout"] = c.pageLayout;
    CJobInfoTable table;
    table.SetModel(&mgr_);
    table.Fill(printer_);
    int16_t pages = 0;
    ASSERT_TRUE(table.GetInt16(kJobInfoPagesPerSheet, pages));
    EXPECT_EQ(pages, c.pages) << (c.multipleUp ? c.multipleUp : "-") << (c.pageLayout ? c.pageLayout : "-");
  }
}

// A job type already in the table wins over the setting, but an empty one counts as none, and with
// neither the result is "NormalPrint". The mail address is stored only when notification is on;
// the secure print id and passcode are stored for each job type tried here.
TEST_F(JobInfoFillTest, JobTypeSecurePrintAndMail) {
  struct Case {
    const char* preset;  // entry 17 before the fill, null for none
    const char* jobType;
    const char* mailNotify;
    std::string expectedType;
    bool mail;
  } cases[] = {
      {nullptr, "SecurePrint", "On", "SecurePrint", true},
      {nullptr, nullptr, "Off", "NormalPrint", false},
      {"FormPrint", "SecurePrint", nullptr, "FormPrint", false},
      {"", "HoldPrint", "On", "HoldPrint", true},
  };
  for (const auto& c : cases) {
    mgr_.current.clear();
    if (c.jobType) mgr_.current["JobType"] = c.jobType;
    if (c.mailNotify) mgr_.current["MailNotify"] = c.mailNotify;
    mgr_.current["EMailAddress"] = "ann@example.com";
    mgr_.current["SecurePrintUserID"] = "ann";
    mgr_.current["SecurePrintPasscode"] = "4711";
    CJobInfoTable table;
    table.SetModel(&mgr_);
    if (c.preset) table.SetString(kJobInfoJobType, c.preset);
    table.FillJobTypeAndSecurity();
    EXPECT_EQ(table.GetString(kJobInfoJobType), c.expectedType);
    EXPECT_EQ(table.GetString(kJobInfoSecureUserId), "ann");
    EXPECT_EQ(table.GetString(kJobInfoSecurePasscode), "4711");
    EXPECT_EQ(table.IsPresent(kJobInfoMailAddress), c.mail);
    if (c.mail) {
      EXPECT_EQ(table.GetString(kJobInfoMailAddress), "ann@example.com");
    }
  }
  // Settings that cannot be read leave their entries absent.
  mgr_.current.clear();
  CJobInfoTable table;
  table.SetModel(&mgr_);
  table.FillJobTypeAndSecurity();
  EXPECT_FALSE(table.IsPresent(kJobInfoSecureUserId));
  EXPECT_FALSE(table.IsPresent(kJobInfoSecurePasscode));
  EXPECT_FALSE(table.IsPresent(kJobInfoOwnerName));
}

// AccountMode "User" selects the settings ending in _User; any other value, or none, selects
// _Admin. The opposite role gets conflicting values so that reading the wrong suffix shows up.
TEST_F(JobInfoFillTest, AccountRecordFromTheRoleFeatures) {
  // The cast gives the null the same type as the strings, which the braced list needs to deduce a
  // single element type.
  for (const char* mode : {"User", "Admin", "Other", static_cast<const char*>(nullptr)}) {
    const bool user = mode && std::string(mode) == "User";
    const std::string own = user ? "_User" : "_Admin", other = user ? "_Admin" : "_User";
    mgr_.current.clear();
    if (mode) mgr_.current["AccountMode"] = mode;
    mgr_.current["JobOwnerName" + own] = "Owner" + own;
    mgr_.current["JobOwnerName" + other] = "wrong";
    mgr_.current["AccountID" + own] = std::string(40, 'a');  // cut to 32
    mgr_.current["JobOwnerNamePassword" + own] = "pw";
    mgr_.current["BillingID" + own] = "B-17";
    mgr_.current["BillingIDPassword" + own] = "a long billing secret";  // scrambled text above 17
    mgr_.current["AccountPopup" + own] = "On";
    mgr_.current["SpecifyJobOwnerName" + own] = "EnterName";
    mgr_.current["AccountPopup" + other] = "Off";

    CJobInfoTable table;
    table.SetModel(&mgr_);
    JobAccountRecord seed;
    // Seeds bit 31 before the fill. The expected 0x80000003 shows that the two switches add the
    // low bits without wiping the flag already there.
    seed.flags = JobAccountRecord::kFlagFromPrompt;
    table.SetAccountRecord(seed);
    table.FillJobTypeAndSecurity();

    const std::string raw = table.GetEntryBytes(kJobInfoAccountRecord);
    ASSERT_EQ(raw.size(), 536u);
    EXPECT_EQ(testing::ReadLe32(raw, 0), 0x80000003u) << (mode ? mode : "-");
    EXPECT_EQ(ReadUtf16Field(raw, 4, 33), Wide("Owner" + own));
    EXPECT_EQ(ReadUtf16Field(raw, 70, 33), Wide(std::string(32, 'a')));
    EXPECT_EQ(ReadUtf16Field(raw, 136, 17), Wide(Scrambled("pw")));
    EXPECT_EQ(ReadUtf16Field(raw, 170, 33), Wide("B-17"));
    // The 21 characters encode to 28, and the field keeps the first 17, filling it with no room
    // for a NUL. The cut comes after scrambling, not before.
    EXPECT_EQ(ReadUtf16Field(raw, 236, 17), Wide(Scrambled("a long billing secret").substr(0, 17)));
    for (size_t offset : {270, 336, 402, 436, 502}) EXPECT_EQ(ReadUtf16Field(raw, offset, 17), u"") << offset;
    // The plain owner name and password of the role as entered.
    EXPECT_EQ(table.GetString(kJobInfoOwnerName), "Owner" + own);
    // The separate owner password entry holds plain text, while the same password inside the
    // record is scrambled.
    EXPECT_EQ(table.GetString(kJobInfoOwnerPassword), "pw");
  }
  // Flags stay clear when the switches are off.
  mgr_.current = {{"AccountMode", "User"}, {"AccountPopup_User", "Off"}, {"SpecifyJobOwnerName_User", "LoginName"}};
  CJobInfoTable table;
  table.SetModel(&mgr_);
  table.FillAccountRecord(JobAccountRole::kUser);
  JobAccountRecord r;
  ASSERT_TRUE(table.GetAccountRecord(r));
  EXPECT_EQ(r.flags, 0);
}

// AccountSpecify decides which group of prompt fields is filled. When it can't be read, a readable
// owner popup selects the owner group, else a readable billing popup selects the billing group,
// else both stay empty.
TEST_F(JobInfoFillTest, PromptFieldsFollowAccountSpecify) {
  struct Case {
    const char* specify;  // null: cannot be read
    bool ownerPopupReads, billingPopupReads;
    bool ownerFields, billingFields;
  } cases[] = {
      {"JobOwner", true, true, true, false},   {"BillingID", true, true, false, true},
      {"None", true, true, false, false},      {nullptr, true, true, true, false},
      {nullptr, false, true, false, true},     {nullptr, false, false, false, false},
      {"JobOwner", false, true, true, false},
  };
  for (const auto& c : cases) {
    mgr_.current.clear();
    if (c.specify) mgr_.current["AccountSpecify"] = c.specify;
    if (c.ownerPopupReads) mgr_.current["JobOwnerName_Popup"] = "popowner";
    mgr_.current["AccountID_Popup"] = "popaccount";
    mgr_.current["JobOwnerNamePassword_Popup"] = "poppw";
    if (c.billingPopupReads) mgr_.current["BillingID_Popup"] = "popbilling";
    mgr_.current["BillingIDPassword_Popup"] = "popbpw";
    CJobInfoTable table;
    table.SetModel(&mgr_);
    table.FillAccountRecord(JobAccountRole::kAdmin);
    const std::string raw = table.GetEntryBytes(kJobInfoAccountRecord);
    ASSERT_EQ(raw.size(), 536u);
    const std::string label = c.specify ? c.specify : "-";
    // The row with "JobOwner" and no readable popup name leaves just the name empty; the account
    // id and password of that group are still stored.
    EXPECT_EQ(ReadUtf16Field(raw, 270, 33), c.ownerFields && c.ownerPopupReads ? u"popowner" : u"") << label;
    EXPECT_EQ(ReadUtf16Field(raw, 336, 33), c.ownerFields ? u"popaccount" : u"") << label;
    EXPECT_EQ(ReadUtf16Field(raw, 402, 17), c.ownerFields ? Wide(Scrambled("poppw")) : u"") << label;
    EXPECT_EQ(ReadUtf16Field(raw, 436, 33), c.billingFields ? u"popbilling" : u"") << label;
    EXPECT_EQ(ReadUtf16Field(raw, 502, 17), c.billingFields ? Wide(Scrambled("popbpw")) : u"") << label;
  }
}

// The owner string needs both the library and the "LoginName" policy, while the host address needs
// only the library. AccountMode is not set, so the policy is read from the _Admin setting.
TEST_F(JobInfoFillTest, OwnerStringsComeFromTheHelperLibrary) {
  testing::InstallDriverLibrary(sys_, KP_DHHELPER_FAKE_PATH, u"KPDH.DLL");
  struct Case {
    bool library;
    const char* policy;
    std::string owner;    // "" absent
    std::string address;  // "" absent
  } cases[] = {
      // The fake answers with the arguments it was given.
      {true, "LoginName", "login 5,1,0 cap=64 work=1", "host cap=64 work=1"},
      {true, "Other", "", "host cap=64 work=1"},
      {false, "LoginName", "", ""},
  };
  for (const auto& c : cases) {
    mgr_.current = {{"SpecifyJobOwnerName_Admin", c.policy}};
    mgr_.globals.clear();
    if (c.library) mgr_.globals["*DHDLL:"] = "KPDH.DLL";
    CJobInfoTable table;
    table.SetModel(&mgr_);
    table.FillOwnerStrings();
    EXPECT_EQ(table.IsPresent(kJobInfoOwnerString), !c.owner.empty()) << c.policy;
    EXPECT_EQ(table.GetString(kJobInfoOwnerString), c.owner);
    EXPECT_EQ(table.IsPresent(kJobInfoOwnerHostAddress), !c.address.empty()) << c.policy;
    EXPECT_EQ(table.GetString(kJobInfoOwnerHostAddress), c.address);
  }
}

// A socket library whose host has the given IPv4 addresses.
std::vector<std::string> g_ipv4;
// These outlive the call because the hostent returned by FakeByName points into them and the
// caller reads it afterwards.
std::vector<in_addr> g_ipv4Bytes;
std::vector<char*> g_ipv4List;
hostent g_entry;

int FakeStartup(WORD, LPWSADATA data) {
  data->wVersion = 0x0202;
  return 0;
}
int FakeCleanup() { return 0; }
int FakeHostName(char* name, int size) {
  std::snprintf(name, size, "printhost");
  return 0;
}
hostent* FakeByName(const char*) {
  if (g_ipv4.empty()) return nullptr;
  g_ipv4Bytes.clear();
  for (const auto& t : g_ipv4) {
    in_addr a{};
    a.S_un.S_addr = inet_addr(t.c_str());
    g_ipv4Bytes.push_back(a);
  }
  g_ipv4List.clear();
  // Pointers are taken in a second pass, once the addresses are complete, since growing the vector
  // could move them. The null added after the loop ends the list, as hostent requires.
  for (auto& a : g_ipv4Bytes) g_ipv4List.push_back(reinterpret_cast<char*>(&a));
  g_ipv4List.push_back(nullptr);
  g_entry = hostent{};
  g_entry.h_addrtype = AF_INET;
  g_entry.h_length = 4;
  g_entry.h_addr_list = g_ipv4List.data();
  return &g_entry;
}
char* FakeNtoa(in_addr a) { return inet_ntoa(a); }
ULONG FakeInetAddr(const char* t) { return inet_addr(t); }
// Always fails, so an address can be found only through gethostbyname, which the test controls.
int FakeGetAddrInfo(const char*, const char*, const addrinfo*, addrinfo**) { return EAI_NONAME; }
void FakeFreeAddrInfo(addrinfo* ai) { freeaddrinfo(ai); }
int FakeGetNameInfo(const sockaddr*, int, char*, DWORD, char*, DWORD, int) { return EAI_NONAME; }

// The entry needs the setting "On" and a usable address. Given two addresses, the table stores the
// second and not the usual loopback one. The "Off" and unreadable rows offer a usable address, so
// its absence there is due to the setting.
TEST_F(JobInfoFillTest, SealmarkingStoresTheHostAddress) {
  // The built-in module is hidden before the fake is added under the same name, so a lookup by
  // name gets the fake's exports.
  sys_->modules().HideBuiltin("ws2_32.dll");
  sys_->modules().AddFakeModule(
      "ws2_32.dll",
      {{"WSAStartup", compat::ExportOf(&FakeStartup)}, {"WSACleanup", compat::ExportOf(&FakeCleanup)},
       {"gethostname", compat::ExportOf(&FakeHostName)}, {"gethostbyname", compat::ExportOf(&FakeByName)},
       {"inet_ntoa", compat::ExportOf(&FakeNtoa)}, {"inet_addr", compat::ExportOf(&FakeInetAddr)},
       {"getaddrinfo", compat::ExportOf(&FakeGetAddrInfo)}, {"getnameinfo", compat::ExportOf(&FakeGetNameInfo)},
       {"freeaddrinfo", compat::ExportOf(&FakeFreeAddrInfo)}});
  struct Case {
    const char* sealmarking;
    std::vector<std::string> addresses;
    std::string expected;  // "" absent
  } cases[] = {
      {"On", {"127.0.0.1", "127.0.0.2"}, "127.0.0.2"},
      {"Off", {"127.0.0.2"}, ""},
      {nullptr, {"127.0.0.2"}, ""},
      {"On", {}, ""},  // neither address can be found
  };
  for (const auto& c : cases) {
    g_ipv4 = c.addresses;
    mgr_.current.clear();
    if (c.sealmarking) mgr_.current["Sealmarking"] = c.sealmarking;
    CJobInfoTable table;
    table.SetModel(&mgr_);
    table.Fill(printer_);
    EXPECT_EQ(table.IsPresent(kJobInfoHostAddress), !c.expected.empty()) << c.expected;
    EXPECT_EQ(table.GetString(kJobInfoHostAddress), c.expected);
  }
}

}  // namespace
}  // namespace Kppf
