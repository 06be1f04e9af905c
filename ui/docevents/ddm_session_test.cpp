// The settings-by-id escape sessions as an application sees them: a
// printer DC of the sample under the stand-in Unidrv core, records sent
// with ExtEscape while the settings mutex is held.
#include "ui/docevents/ddm_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstring>
#include <set>
#include <vector>

#include "compat/testing/spooler.h"
#include "framework/platform/text_conv.h"
#include "ui/docevents/ddm_id_translation.h"
#include "ui/watermark/watermark_info.h"
#include "ui/testing/ddm_session_fixture.h"
#include "ui/testing/fake_ddm_settings.h"

namespace {

using sheetui::kDdmAreaTooSmall;
using sheetui::kDdmBadRequest;
using sheetui::kDdmClose;
using sheetui::kDdmCreate;
using sheetui::kDdmDone;
using sheetui::kDdmOpen;
using sheetui::kDdmTypeFont;
using sheetui::kDdmTypeInt;
using sheetui::kDdmTypeText;
using sheetui::testing::DdmAnswer;
using sheetui::testing::DdmRequest;
using sheetui::testing::DdmSessionTest;
using sheetui::testing::DdmValue;
using sheetui::testing::kUnanswered;

// Views raw bytes as a DEVMODE without checking their length, so the caller makes sure there are
// enough. The pointer is good only while the vector lives: `Dm(StoredDevmode(8))->dmPaperLength`
// works because the temporary lasts to the end of the full expression.
const DEVMODEW* Dm(const std::vector<BYTE>& bytes) { return reinterpret_cast<const DEVMODEW*>(bytes.data()); }

// Returns the first entry with that external id, or null. The pointer goes into `values`, so a
// caller that keeps it must also keep the decoded vector in a named variable. Settings without an
// external id carry 0, so a search for 0 would give just the first of them.
const DdmValue* Find(const std::vector<DdmValue>& values, uint16_t external) {
  for (const DdmValue& v : values)
    if (v.external == external) return &v;
  return nullptr;
}

TEST_F(DdmSessionTest, OnlyACreateStartsASessionAndOnlyOnce) {
  SetUpPrinter();
  // A query before the session exists is not handled and makes none.
  EXPECT_EQ(Send({1, 1, 0, {}}).result, kUnanswered);
  EXPECT_EQ(Control(kDdmOpen), kUnanswered);
  EXPECT_EQ(Control(kDdmCreate), kDdmDone);
  // The session exists by now, so a second create is to it an unknown request and the record keeps
  // the preset result. The second open below is different: it is a known request in the wrong
  // state and is answered with -10.
  EXPECT_EQ(Control(kDdmCreate), kUnanswered);
  EXPECT_EQ(Control(kDdmOpen), kDdmDone);
  EXPECT_EQ(Control(kDdmOpen), kDdmBadRequest);
}

TEST_F(DdmSessionTest, RequestsOutsideTheTableAndShortRecordsAreNotHandled) {
  SetUpPrinter();
  CreateAndOpen();
  struct Case {
    const char* what;
    DdmRequest request;
  };
  // Each case misses the request table in one way: a sub-command of control, a command beyond 3, a
  // store that can be queried and read but not set, and an input of 15 bytes, one less than the
  // header's 16.
  const Case cases[] = {
      {"control 999", {0, 999, 0, {}}},
      {"command 4", {4, 1, 0, {}}},
      {"set of the watermark names", {3, 5, 0, std::vector<BYTE>(8)}},
      {"input shorter than the header", {1, 1, 0, {}, std::nullopt, 15}},
  };
  for (const Case& c : cases) {
    const DdmAnswer answer = Send(c.request);
    // `kUnanswered` is in the result field before the request is sent. Finding it there afterwards
    // means that the session wrote no answer, which is not the same as a refusal such as -10.
    EXPECT_EQ(answer.result, kUnanswered) << c.what;
  }
}

// Without a stored default, open has nothing to copy and builds no settings manager. The session
// still exists, so later requests are answered with -10 and do not stay unanswered as they would
// before a create.
TEST_F(DdmSessionTest, OpenWithoutAStoredDefaultFailsAndTheSessionStaysClosed) {
  SetUpPrinter(false);
  ASSERT_EQ(Control(kDdmCreate), kDdmDone);
  EXPECT_EQ(Control(kDdmOpen), kDdmBadRequest);
  EXPECT_EQ(Send({1, 1, 0, {}}).result, kDdmBadRequest);
  EXPECT_EQ(Control(kDdmClose), kDdmBadRequest);
}

TEST_F(DdmSessionTest, PrinterWideDefaultsAreWrittenOnlyWithFullAccess) {
  SetUpPrinter();
  CreateAndOpen(1);
  // Taken relative to the stored length, so the new value cannot equal the old one and the
  // comparisons below can tell them apart.
  const int32_t length = Dm(devmode_)->dmPaperLength + 100;
  ASSERT_EQ(Send({3, 1, 0, IntBlock({{9, length}})}).result, kDdmDone);
  // The refused close keeps the changed copy in the session. That is why the same close with flag
  // bit 0 can write the new length two lines further on, without the block being set again.
  EXPECT_EQ(Control(kDdmClose), kDdmBadRequest);
  EXPECT_EQ(Dm(StoredDevmode(8))->dmPaperLength, Dm(devmode_)->dmPaperLength);
  EXPECT_EQ(Control(kDdmClose, 1), kDdmDone);
  const std::vector<BYTE> stored = StoredDevmode(8);
  // The sizes must agree exactly: the close writes the whole copy, the driver's private part
  // included, and not just the public fields.
  ASSERT_EQ(stored.size(), devmode_.size());
  EXPECT_EQ(Dm(stored)->dmPaperLength, length);
  // A second close works as well.
  EXPECT_EQ(Control(kDdmClose, 1), kDdmDone);
}

TEST_F(DdmSessionTest, AUserWhoMayNotAdministerSavesNothing) {
  SetUpPrinter();
  CreateAndOpen(1);
  ASSERT_EQ(Send({3, 1, 0, IntBlock({{9, Dm(devmode_)->dmPaperLength + 100}})}).result, kDdmDone);
  // Taken before the rights are withdrawn. The open has already succeeded by then, so what fails
  // below is the write to the spooler and not the reading of the defaults.
  const std::vector<BYTE> before = StoredDevmode(8);
  compat::PrinterRights rights;
  rights.administer = false;
  ASSERT_TRUE(sys_->spooler().SetRights(sheetui::testing::kSamplePrinterName, rights));
  EXPECT_EQ(Control(kDdmClose, 1), kDdmBadRequest);
  EXPECT_EQ(StoredDevmode(8), before);
  // Level 9 is the user's own default. It stays empty because a refused printer-wide close does
  // not fall back to storing the copy for the user.
  EXPECT_TRUE(StoredDevmode(9).empty());
}

TEST_F(DdmSessionTest, TheBlockNeedsExactlyItsSize) {
  SetUpPrinter();
  CreateAndOpen();
  const DdmAnswer query = Send({1, 1, 0, {}});
  ASSERT_EQ(query.result, kDdmDone);
  // An empty block would be its 8-byte header alone, so more than 8 means that at least one entry
  // is listed. It also makes `query.size - 1` below a length that still holds a whole header.
  ASSERT_GT(query.size, 8u);
  EXPECT_EQ(Send({2, 1, 0, std::vector<BYTE>(query.size - 1)}).result, kDdmBadRequest);
  // A larger area is refused too, unlike with the DEVMODE store, which accepts one. A caller
  // therefore has to query the size first and pass exactly that.
  EXPECT_EQ(Send({2, 1, 0, std::vector<BYTE>(query.size + 1)}).result, kDdmBadRequest);
  EXPECT_EQ(Send({2, 1, 0, std::vector<BYTE>(query.size)}).result, kDdmDone);
}

TEST_F(DdmSessionTest, TheSampleBlockListsEachIdOnceWithItsValue) {
  SetUpPrinter();
  CreateAndOpen();
  const std::vector<DdmValue> values = Decode(GetBlock());
  ASSERT_FALSE(values.empty());
  std::set<uint16_t> seen;
  for (const DdmValue& v : values) {
    // External id 0 is shared by the settings that have none, so it may occur several times. Only
    // the other ids must be unique, and `insert(...).second` is false for one already seen.
    if (v.external != 0) EXPECT_TRUE(seen.insert(v.external).second) << v.external;
    if (v.type == kDdmTypeInt) EXPECT_EQ(v.size, 4u) << v.external;
    // 60 bytes are one LOGFONTA: five LONGs (20), eight single bytes (8) and the 32-character face
    // name.
    if (v.type == kDdmTypeFont) EXPECT_EQ(v.size, 60u) << v.external;
    EXPECT_TRUE(v.type == kDdmTypeInt || v.type == kDdmTypeText || v.type == kDdmTypeFont) << v.external;
  }
  // Nothing has been set yet, so the block must still agree with the DEVMODE that the printer had
  // as its default when the session opened.
  const DEVMODEW* dm = Dm(devmode_);
  const DdmValue* length = Find(values, 9);
  const DdmValue* width = Find(values, 10);
  const DdmValue* quality = Find(values, 20);
  ASSERT_TRUE(length && width && quality);
  EXPECT_EQ(length->Int(), dm->dmPaperLength);
  EXPECT_EQ(width->Int(), dm->dmPaperWidth);
  EXPECT_EQ(quality->Int(), dm->dmPrintQuality);
  // The passcode is write-only: it reads empty.
  const DdmValue* passcode = Find(values, 1063);
  ASSERT_NE(passcode, nullptr);
  EXPECT_EQ(passcode->type, kDdmTypeText);
  EXPECT_TRUE(std::all_of(passcode->value.begin(), passcode->value.end(), [](BYTE b) { return b == 0; }));
}

TEST_F(DdmSessionTest, ASetAndAUserCloseStoreTheValueInTheUsersDefault) {
  SetUpPrinter();
  CreateAndOpen();
  const int32_t length = Dm(devmode_)->dmPaperLength + 100;
  EXPECT_EQ(Send({3, 1, 0, IntBlock({{9, length}})}).result, kDdmDone);
  // The block is read again before the close, which shows that a set works on the session's copy
  // at once. The stored default changes only with the close.
  EXPECT_EQ(Find(Decode(GetBlock()), 9)->Int(), length);
  EXPECT_EQ(Control(kDdmClose), kDdmDone);
  const std::vector<BYTE> user = StoredDevmode(9);
  // Guards the cast below: with no user default stored the vector would be shorter than a DEVMODE,
  // and reading the field would run past its end.
  ASSERT_GE(user.size(), sizeof(DEVMODEW));
  EXPECT_EQ(Dm(user)->dmPaperLength, length);
  // The printer-wide default is left as it was.
  EXPECT_EQ(Dm(StoredDevmode(8))->dmPaperLength, Dm(devmode_)->dmPaperLength);
}

TEST_F(DdmSessionTest, MalformedBlocksAreRefusedAndChangeNothing) {
  SetUpPrinter();
  CreateAndOpen();
  const std::vector<BYTE> before = GetBlock();
  const int32_t length = Dm(devmode_)->dmPaperLength + 100;
  std::vector<BYTE> outside = IntBlock({{9, length}, {10, 1234}});
  const uint32_t farOffset = 8;  // the second value would end 4 bytes past the area
  // 8 bytes of block header, 12 of the first entry and 8 into the second reach that entry's offset
  // field, at byte 28. The values area holds two ints, 8 bytes, so offset 8 plus size 4 ends at
  // 12.
  std::memcpy(outside.data() + 8 + 12 + 8, &farOffset, 4);
  std::vector<BYTE> longer = IntBlock({{9, length}});
  // The block needs 8 + 12 + 4 = 24 bytes and this one has 25. The header's size says 25 as well,
  // so it is the block's own layout that does not add up.
  longer.push_back(0);
  struct Case {
    const char* what;
    DdmRequest request;
    int32_t result;
  };
  // Two groups: blocks whose sizes or offsets do not add up answer -10, while well-formed blocks
  // with nothing usable in them (no entries, an unknown type, an id without a setting) answer
  // done. Neither group may change a setting.
  const Case cases[] = {
      {"size below the header", {3, 1, 0, std::vector<BYTE>(7)}, kDdmBadRequest},
      {"a byte more than the block", {3, 1, 0, longer}, kDdmBadRequest},
      {"a value outside the values area", {3, 1, 0, outside}, kDdmBadRequest},
      {"size beyond the input", {3, 1, 0, IntBlock({{9, length}}), 40u}, kDdmBadRequest},
      {"no entries", {3, 1, 0, std::vector<BYTE>(8)}, kDdmDone},
      {"an unknown type",
       {3, 1, 0,
        [&] {
          std::vector<BYTE> b = IntBlock({{9, length}});
          // The entry starts at byte 8 and its type follows the 2-byte id, so byte 10 is the low
          // byte of the type. The value 7 is none of the three known types.
          b[10] = 7;
          return b;
        }()},
       kDdmDone},
      {"an id in a gap of the table", {3, 1, 0, IntBlock({{570, length}})}, kDdmDone},
  };
  for (const Case& c : cases) {
    const DdmAnswer answer = Send(c.request);
    EXPECT_EQ(answer.result, c.result) << c.what;
    // Nothing past the input is touched.
    const size_t end = 16 + c.request.data.size();
    EXPECT_TRUE(std::all_of(answer.record.begin() + end, answer.record.end(), [](BYTE b) { return b == 0xEE; }))
        << c.what;
    // Compares the whole block rather than id 9 alone, so a side effect on any other listed
    // setting would show as well.
    EXPECT_EQ(GetBlock(), before) << c.what;
  }
}

TEST_F(DdmSessionTest, AGetWhoseSizeRunsPastTheInputIsRefusedUntouched) {
  SetUpPrinter();
  CreateAndOpen();
  const DdmAnswer query = Send({1, 1, 0, {}});
  DdmRequest get{2, 1, 0, std::vector<BYTE>(query.size, 0x33)};
  // The size in the header is right for the block, but the input ends one byte before the data
  // does. Only the check of the size against the input can refuse this request.
  get.inputSize = static_cast<int>(16 + query.size - 1);
  const DdmAnswer answer = Send(get);
  EXPECT_EQ(answer.result, kDdmBadRequest);
  // The filling 0x33 must survive in full: the size is checked before the first byte is written,
  // so a refused get leaves no partly written block.
  EXPECT_TRUE(std::all_of(answer.data.begin(), answer.data.end(), [](BYTE b) { return b == 0x33; }));
}

// A description that gives the DEVMODE a document-properties file name.
constexpr char kDocPropDescription[] =
    "*Feature: DocPropFileName\n{\n*OEMDataType: OEMDM_MUST\n*DMOrder: 90\n*DataType: STR(64)\n"
    "*DefaultOption: \"\"\n}\n";

TEST_F(DdmSessionTest, TheDevmodeStoreHandsOutAndTakesTheWholeCopy) {
  SetUpPrinter();
  CreateAndOpen();
  const DdmAnswer query = Send({1, 2, 0, {}});
  ASSERT_EQ(query.result, kDdmDone);
  ASSERT_EQ(query.size, devmode_.size());
  // One byte short answers -5 for a get, while a set of any other length answers -8. A get area
  // may be larger than needed: the DEVMODE then fills its front part.
  EXPECT_EQ(Send({2, 2, 0, std::vector<BYTE>(query.size - 1)}).result, kDdmAreaTooSmall);
  EXPECT_EQ(Send({3, 2, 0, std::vector<BYTE>(query.size + 1)}).result, sheetui::kDdmDevmodeSizeDiffers);
  const DdmAnswer copy = Send({2, 2, 0, std::vector<BYTE>(query.size + 8, 0x77)});
  ASSERT_EQ(copy.result, kDdmDone);
  // The area was 8 bytes too large, so only the first `query.size` bytes are the DEVMODE. Given
  // back with the rest still attached, it would be refused for its length.
  std::vector<BYTE> changed(copy.data.begin(), copy.data.begin() + query.size);
  EXPECT_EQ(Dm(changed)->dmSize, sizeof(DEVMODEW));
  // A DEVMODE whose size fields disagree with its length is refused.
  std::vector<BYTE> lying = changed;
  // The vector keeps its length, so this passes the comparison with the copy's size. It fails only
  // because dmSize plus dmDriverExtra now comes to 100 bytes more than what was handed over.
  reinterpret_cast<DEVMODEW*>(lying.data())->dmDriverExtra += 100;
  EXPECT_EQ(Send({3, 2, 0, lying}).result, kDdmBadRequest);
  // The settings follow a DEVMODE given back.
  const int16_t length = static_cast<int16_t>(Dm(changed)->dmPaperLength + 50);
  reinterpret_cast<DEVMODEW*>(changed.data())->dmPaperLength = length;
  EXPECT_EQ(Send({3, 2, 0, changed}).result, kDdmDone);
  EXPECT_EQ(Find(Decode(GetBlock()), 9)->Int(), length);
}

TEST_F(DdmSessionTest, TheDevmodeStoreBeforeOpen) {
  SetUpPrinter();
  ASSERT_EQ(Control(kDdmCreate), kDdmDone);
  // The copy is empty until open, so its size is truthfully 0 and the query succeeds. The get with
  // flag bit 1 and the set below need the settings manager and therefore answer -10.
  const DdmAnswer query = Send({1, 2, 0, {}});
  EXPECT_EQ(query.result, kDdmDone);
  EXPECT_EQ(query.size, 0u);
  EXPECT_EQ(Send({2, 2, 2, {}}).result, kDdmBadRequest);
  EXPECT_EQ(Send({3, 2, 0, {}}).result, kDdmBadRequest);
}

TEST_F(DdmSessionTest, AHandedOutDevmodeNamesTheSessionsOwnDocumentPropertiesFile) {
  SetUpPrinter(true, kDocPropDescription);
  CreateAndOpen();
  const uint32_t size = Send({1, 2, 0, {}}).size;
  const DdmAnswer plain = Send({2, 2, 0, std::vector<BYTE>(size)});
  const DdmAnswer first = Send({2, 2, 2, std::vector<BYTE>(size)});
  const DdmAnswer second = Send({2, 2, 2, std::vector<BYTE>(size)});
  ASSERT_EQ(first.result, kDdmDone);
  ASSERT_EQ(second.result, kDdmDone);
  // The handed-out bytes differ from the plain copy because they carry the name of the session's
  // file. They equal the second answer because the file is made once and its name is used again.
  EXPECT_NE(first.data, plain.data);
  EXPECT_EQ(first.data, second.data);
  // The session's own copy keeps its former name.
  EXPECT_EQ(Send({2, 2, 0, std::vector<BYTE>(size)}).data, plain.data);
  // One file "ddm*.tmp" in the temporary folder, gone with the DC.
  WCHAR folder[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
  // Lists the matching files by name. The first find already fills `found`, hence the do-while,
  // and a folder without a match gives INVALID_HANDLE_VALUE and so an empty list.
  auto files = [&] {
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW found;
    const std::u16string pattern = std::u16string(reinterpret_cast<const char16_t*>(folder)) + u"ddm*.tmp";
    const HANDLE find = FindFirstFileW(reinterpret_cast<LPCWSTR>(pattern.c_str()), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do names.emplace_back(reinterpret_cast<const char16_t*>(found.cFileName));
    while (FindNextFileW(find, &found));
    FindClose(find);
    return names;
  };
  // Two gets asked for the file, yet there is just one: the second wrote to the same name.
  EXPECT_EQ(files().size(), 1u);
  // Deleting the DC ends its session, and the session takes its temporary file with it. `dc_` is
  // cleared afterwards so that the fixture does not hold a dead handle.
  DeleteDC(dc_);
  dc_ = nullptr;
  EXPECT_TRUE(files().empty());
}

TEST_F(DdmSessionTest, TheSecurityMarkingBlobAndTheMarginsRecord) {
  SetUpPrinter();
  CreateAndOpen();
  EXPECT_EQ(Send({1, 4, 0, {}}).size, 0u);
  // An empty blob is refused and cannot serve to clear the store. Before the first set the size
  // query still answers, with 0.
  EXPECT_EQ(Send({3, 4, 0, {}}).result, kDdmBadRequest);
  const std::vector<BYTE> blob = {1, 2, 3, 4, 5};
  EXPECT_EQ(Send({3, 4, 0, blob}).result, kDdmDone);
  EXPECT_EQ(Send({1, 4, 0, {}}).size, blob.size());
  EXPECT_EQ(Send({2, 4, 0, std::vector<BYTE>(4)}).result, kDdmAreaTooSmall);
  const DdmAnswer back = Send({2, 4, 0, std::vector<BYTE>(5)});
  EXPECT_EQ(back.result, kDdmDone);
  EXPECT_EQ(back.data, blob);

  EXPECT_EQ(Send({2, 11, 0, std::vector<BYTE>(7)}).result, kDdmAreaTooSmall);
  // The record has a fixed size of 8 bytes, so a short set answers -5 just like a short get, where
  // a short settings block would answer -10.
  EXPECT_EQ(Send({3, 11, 0, std::vector<BYTE>(7)}).result, kDdmAreaTooSmall);
  // Four little-endian 16-bit numbers: left 10, top 20, right 30, bottom 40.
  const std::vector<BYTE> margins = {10, 0, 20, 0, 30, 0, 40, 0};
  EXPECT_EQ(Send({3, 11, 0, margins}).result, kDdmDone);
  EXPECT_EQ(Send({2, 11, 0, std::vector<BYTE>(8)}).data, margins);
  // The margins record has no size query, as its size is fixed. The request is unknown to the
  // session and stays unanswered instead of being refused.
  EXPECT_EQ(Send({1, 11, 0, {}}).result, kUnanswered);
}

TEST_F(DdmSessionTest, TheBlobIsKeptAcrossSessionsByAClose) {
  SetUpPrinter();
  CreateAndOpen();
  const std::vector<BYTE> blob = {9, 8, 7};
  ASSERT_EQ(Send({3, 4, 0, blob}).result, kDdmDone);
  ASSERT_EQ(Control(kDdmClose), kDdmDone);
  // The session and its copy of the blob end with this DC. What the next session reads can only
  // come from what the close stored with the printer.
  DeleteDC(dc_);
  dc_ = Create();
  ASSERT_NE(dc_, nullptr);
  CreateAndOpen();
  const DdmAnswer back = Send({2, 4, 0, std::vector<BYTE>(3)});
  EXPECT_EQ(back.result, kDdmDone);
  EXPECT_EQ(back.data, blob);
}

// Built from iterators, so NULs inside the text are kept. The substitution lists depend on that.
std::vector<BYTE> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

class DdmFontSubstitutionTest : public DdmSessionTest {
 protected:
  // Runs the same requests under either core. Only under PostScript is the starting list known to
  // be empty, so the sizes below are compared with `empty`, the size found at the start, and not
  // with fixed numbers.
  void Check(bool postScript) {
    SetUpPrinter(true, "", postScript);
    CreateAndOpen();
    const uint32_t empty = Send({1, 3, 0, {}}).size;
    if (postScript) {
      // An empty list is its one NUL.
      EXPECT_EQ(empty, 1u);
      const DdmAnswer one = Send({2, 3, 0, std::vector<BYTE>(1, 0x55)});
      EXPECT_EQ(one.result, kDdmDone);
      EXPECT_EQ(one.data, std::vector<BYTE>{0});
    }
    // Put together piece by piece, because a NUL inside a literal would end the text there. The
    // pair takes 6 + 10 = 16 bytes: "Arial" and "Helvetica", each with its NUL.
    const std::string pair = std::string("Arial") + '\0' + "Helvetica" + '\0';
    // Without the final NUL the answer is -10, the pair is kept.
    EXPECT_EQ(Send({3, 3, 0, Bytes(pair)}).result, kDdmBadRequest);
    const DdmAnswer query = Send({1, 3, 0, {}});
    // The growth by the pair's 16 bytes shows that the refused set above did take effect: pairs
    // are taken over as they are read, and the missing end of the list is noticed only afterwards.
    ASSERT_EQ(query.size, empty + pair.size());
    EXPECT_EQ(Send({2, 3, 0, std::vector<BYTE>(query.size - 1)}).result, kDdmAreaTooSmall);
    // Filled with 0x55 so that the closing NUL checked below must have been written by the session
    // and was not there before.
    const DdmAnswer back = Send({2, 3, 0, std::vector<BYTE>(query.size, 0x55)});
    EXPECT_EQ(back.result, kDdmDone);
    const std::string text(back.data.begin(), back.data.end());
    EXPECT_NE(text.find(pair), std::string::npos);
    ASSERT_FALSE(back.data.empty());
    EXPECT_EQ(back.data.back(), 0);
    // A name without its substitute, and a substitute without its NUL.
    EXPECT_EQ(Send({3, 3, 0, Bytes(std::string("Courier") + '\0')}).result, kDdmBadRequest);
    EXPECT_EQ(Send({3, 3, 0, Bytes(std::string("Courier") + '\0' + "Mono")}).result, kDdmBadRequest);
    EXPECT_EQ(Send({3, 3, 0, Bytes(pair + '\0')}).result, kDdmDone);
    // A single NUL is a complete list without pairs, and so a valid set.
    EXPECT_EQ(Send({3, 3, 0, {0}}).result, kDdmDone);
    // Under the PostScript core a close stores nothing. (Under the Unidrv
    // core the table keeps only substitutes that are display names of the
    // sample's device fonts, which come from its resource module.)
    ASSERT_EQ(Control(kDdmClose), kDdmDone);
    DeleteDC(dc_);
    dc_ = Create();
    ASSERT_NE(dc_, nullptr);
    CreateAndOpen();
    const DdmAnswer again = Send({1, 3, 0, {}});
    const DdmAnswer stored = Send({2, 3, 0, std::vector<BYTE>(again.size)});
    // The search compares the pair with both its NULs, so "Arial" standing next to another
    // substitute would not count as kept.
    const bool kept = std::string(stored.data.begin(), stored.data.end()).find(pair) != std::string::npos;
    if (postScript) {
      EXPECT_FALSE(kept);
      EXPECT_EQ(again.size, 1u);
    }
  }
};

TEST_F(DdmFontSubstitutionTest, PairsAreReadAndSetAsNulEndedTexts) { Check(false); }
TEST_F(DdmFontSubstitutionTest, UnderPostScriptTheListStartsEmptyAndIsNeverStored) { Check(true); }

// Makes the data of a request that names a paper or a watermark. The NUL has to be inside the
// data: a text without one, such as `{'9'}`, is refused.
std::vector<BYTE> Code(const char* code) {
  std::vector<BYTE> bytes(code, code + std::strlen(code));
  bytes.push_back(0);
  return bytes;
}

TEST_F(DdmSessionTest, MarginsEntriesAreBoundToPapersByCode) {
  SetUpPrinter();
  CreateAndOpen();
  // Entries bound from the start are freed first.
  const DdmAnswer first = Send({1, 9, 0, {}});
  ASSERT_EQ(first.result, kDdmDone);
  const std::vector<BYTE> initial = Send({2, 9, 0, std::vector<BYTE>(first.size)}).data;
  // Walks the list text by text: each step skips a code and its NUL, and an empty text ends the
  // list. For "9", NUL, "0", NUL, NUL it stops at 0, 2 and 4.
  for (size_t at = 0; at < initial.size() && initial[at] != 0;) {
    const std::string code(reinterpret_cast<const char*>(initial.data() + at));
    at += code.size() + 1;
    // "0" stands for the entry of all other paper sizes. It is not bound to a paper, so there is
    // nothing to free.
    if (code != "0") EXPECT_EQ(Send({3, 10, 4, Code(code.c_str())}).result, kDdmDone) << code;
  }
  // No paper entry is bound: only the other sizes' "0".
  const DdmAnswer none = Send({1, 9, 0, {}});
  ASSERT_EQ(none.result, kDdmDone);
  ASSERT_EQ(none.size, 3u);
  EXPECT_EQ(Send({2, 9, 0, std::vector<BYTE>(2)}).result, kDdmAreaTooSmall);
  // Three bytes: the "0", its NUL and the NUL that ends the list.
  EXPECT_EQ(Send({2, 9, 0, std::vector<BYTE>(3, 0x55)}).data, (std::vector<BYTE>{'0', 0, 0}));

  const std::vector<BYTE> margins = {10, 0, 20, 0, 30, 0, 40, 0};
  ASSERT_EQ(Send({3, 11, 0, margins}).result, kDdmDone);
  // A code of no paper, then A4 (9) bound to the first free entry.
  EXPECT_EQ(Send({3, 10, 2, Code("65000")}).result, sheetui::kDdmNoSuchPaper);
  EXPECT_EQ(Send({3, 10, 2, Code("9")}).result, kDdmDone);
  EXPECT_EQ(Send({2, 9, 0, std::vector<BYTE>(5)}).data, (std::vector<BYTE>{'9', 0, '0', 0, 0}));
  // Loading it gives the record back.
  ASSERT_EQ(Send({3, 11, 0, std::vector<BYTE>(8)}).result, kDdmDone);
  // The record was zeroed just before, so the margins read next can only come from the entry.
  EXPECT_EQ(Send({3, 10, 1, Code("9")}).result, kDdmDone);
  EXPECT_EQ(Send({2, 11, 0, std::vector<BYTE>(8)}).data, margins);
  // The lowest flag decides; no flag, no text end or an unbound code fail.
  EXPECT_EQ(Send({3, 10, 1 | 4, Code("9")}).result, kDdmDone);
  // Still 5 bytes, so the entry is still bound: with bits 0 and 2 both set it was loaded and not
  // freed.
  EXPECT_EQ(Send({1, 9, 0, {}}).size, 5u);
  EXPECT_EQ(Send({3, 10, 0, Code("9")}).result, kDdmBadRequest);
  EXPECT_EQ(Send({3, 10, 1, {'9'}}).result, kDdmBadRequest);
  // An unbound code answers -10 when loading. The answer -21 above belongs to storing, where the
  // code must name a paper before an entry can be bound to it.
  EXPECT_EQ(Send({3, 10, 1, Code("11")}).result, kDdmBadRequest);
  // Deleting frees the entry.
  EXPECT_EQ(Send({3, 10, 4, Code("9")}).result, kDdmDone);
  EXPECT_EQ(Send({1, 9, 0, {}}).size, 3u);
  EXPECT_EQ(Send({3, 10, 4, Code("9")}).result, kDdmBadRequest);
}

// The names of a NUL-ended list.
std::vector<std::string> Names(const std::vector<BYTE>& list) {
  std::vector<std::string> names;
  // The same walk as over the margins codes: an empty text ends the list, so a list of one NUL
  // gives no names.
  for (size_t at = 0; at < list.size() && list[at] != 0;) {
    names.emplace_back(reinterpret_cast<const char*>(list.data() + at));
    at += names.back().size() + 1;
  }
  return names;
}

TEST_F(DdmSessionTest, WatermarksAreListedSelectedAndKeptAsUserWatermarks) {
  SetUpPrinter();
  CreateAndOpen();
  const DdmAnswer query = Send({1, 5, 0, {}});
  ASSERT_EQ(query.result, kDdmDone);
  EXPECT_EQ(Send({2, 5, 0, std::vector<BYTE>(query.size - 1)}).result, kDdmAreaTooSmall);
  const DdmAnswer list = Send({2, 5, 0, std::vector<BYTE>(query.size)});
  ASSERT_EQ(list.result, kDdmDone);
  const std::vector<std::string> predefined = Names(list.data);
  ASSERT_FALSE(predefined.empty());
  // Points into `predefined`, which must therefore stay unchanged while `first` is in use. The new
  // name is added to a copy of the list below.
  const char* first = predefined.front().c_str();

  EXPECT_EQ(Send({3, 6, 1, Code(first)}).result, kDdmDone);
  EXPECT_EQ(Send({3, 6, 1, Code("No such mark")}).result, sheetui::kDdmNoSuchWatermark);
  // A predefined name cannot be used for a user watermark, so this answers -10. The delete in the
  // next line looks only among the user's watermarks, where the name does not exist, hence -22.
  EXPECT_EQ(Send({3, 6, 2, Code(first)}).result, kDdmBadRequest);
  EXPECT_EQ(Send({3, 6, 4, Code(first)}).result, sheetui::kDdmNoSuchWatermark);
  EXPECT_EQ(Send({3, 6, 0, Code(first)}).result, kDdmBadRequest);
  EXPECT_EQ(Send({3, 6, 1, {'x'}}).result, kDdmBadRequest);
  // Bit 1 is the lowest set: the current watermark is kept as "Mine".
  EXPECT_EQ(Send({3, 6, 2 | 4, Code("Mine")}).result, kDdmDone);
  EXPECT_EQ(Send({3, 6, 2, Code("Gone")}).result, kDdmDone);
  EXPECT_EQ(Send({3, 6, 4, Code("Gone")}).result, kDdmDone);
  // User watermarks follow the predefined ones. "Gone" was added and deleted again, so only "Mine"
  // is expected; its presence also shows that bit 2 did not act in the combined request.
  std::vector<std::string> expected = predefined;
  expected.push_back("Mine");
  const DdmAnswer more = Send({1, 5, 0, {}});
  EXPECT_EQ(Names(Send({2, 5, 0, std::vector<BYTE>(more.size)}).data), expected);
  EXPECT_EQ(Send({3, 6, 1, Code("Mine")}).result, kDdmDone);

  // A close stores the user watermarks; the next session lists them.
  ASSERT_EQ(Control(kDdmClose), kDdmDone);
  DeleteDC(dc_);
  dc_ = Create();
  ASSERT_NE(dc_, nullptr);
  CreateAndOpen();
  const DdmAnswer again = Send({1, 5, 0, {}});
  EXPECT_EQ(Names(Send({2, 5, 0, std::vector<BYTE>(again.size)}).data), expected);
}

TEST_F(DdmSessionTest, TheDocumentPropertiesFileHoldsNoClearPasscode) {
  SetUpPrinter(true, kDocPropDescription);
  CreateAndOpen();
  // The passcode (external id 1063) set through a text entry.
  const std::string passcode = "80417263";
  // Laid out by hand, since `IntBlock` makes int entries only: 8 bytes of header, one 12-byte
  // entry and a 16-byte value. The count is at byte 0, the length of the values area at 4, the
  // entry at 8 and the value at 20.
  std::vector<BYTE> block(8 + 12 + 16, 0);
  const uint16_t count = 1;
  const uint32_t length = 16;
  std::memcpy(block.data(), &count, 2);
  std::memcpy(block.data() + 4, &length, 4);
  const sheetui::DdmBlockEntry entry{1063, kDdmTypeText, 16, 0};
  std::memcpy(block.data() + 8, &entry, sizeof entry);
  // The eight digits fill half of the value and the zeros behind them end the text.
  std::memcpy(block.data() + 20, passcode.data(), passcode.size());
  ASSERT_EQ(Send({3, 1, 0, block}).result, kDdmDone);
  // It still reads empty.
  const std::vector<DdmValue> values = Decode(GetBlock());
  const DdmValue* read = Find(values, 1063);
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(std::all_of(read->value.begin(), read->value.end(), [](BYTE b) { return b == 0; }));
  const uint32_t size = Send({1, 2, 0, {}}).size;
  // Flag bit 1 makes the session write its document-properties file now, after the passcode was
  // set, so the file reflects the settings that include it.
  ASSERT_EQ(Send({2, 2, 2, std::vector<BYTE>(size)}).result, kDdmDone);
  WCHAR folder[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
  WIN32_FIND_DATAW found;
  const std::u16string pattern = std::u16string(reinterpret_cast<const char16_t*>(folder)) + u"ddm*.tmp";
  const HANDLE find = FindFirstFileW(reinterpret_cast<LPCWSTR>(pattern.c_str()), &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  FindClose(find);
  // The search gives the bare file name only, so the folder is put in front again. GetTempPathW
  // returns it with a trailing backslash.
  const std::u16string path =
      std::u16string(reinterpret_cast<const char16_t*>(folder)) + reinterpret_cast<const char16_t*>(found.cFileName);
  const HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(path.c_str()), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  std::vector<BYTE> bytes(1 << 16);
  DWORD got = 0;
  ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(file);
  bytes.resize(got);
  // Without this, an empty file would satisfy both searches below and prove nothing.
  EXPECT_GT(got, 0u);
  const std::string text(bytes.begin(), bytes.end());
  // The digits are looked for in UTF-16 too, where every digit is followed by a zero byte and the
  // passcode takes 16 bytes. The narrow search alone would miss it in a file of wide text.
  std::u16string wide(passcode.begin(), passcode.end());
  const std::string wideBytes(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
  EXPECT_EQ(text.find(passcode), std::string::npos);
  EXPECT_EQ(text.find(wideBytes), std::string::npos);
}

// A session driven directly, as the job object of a Unidrv DC drives it.
class DdmSessionWritesTest : public DdmSessionTest {
 protected:
  void SetUp() override {
    SetUpPrinter();
    // Constructing the session takes the place of the create request, so only the open is sent.
    // The recording session logs what reaches its settings manager, which a test through the DC
    // cannot see.
    session_ = std::make_unique<sheetui::testing::RecordingDdmSession>(printer_, &Uni());
    ASSERT_TRUE(Direct({0, kDdmOpen, 0, {}}));
  }
  // Sends `request` to the session; false when it was not handled.
  bool Direct(const DdmRequest& request, int32_t* result = nullptr) {
    std::vector<BYTE> record(16 + request.data.size());
    sheetui::DdmEscapeHeader header{kUnanswered, request.command, request.subCommand, request.flags,
                                    static_cast<uint32_t>(request.data.size())};
    std::memcpy(record.data(), &header, sizeof header);
    std::copy(request.data.begin(), request.data.end(), record.begin() + 16);
    // The return value says only whether the request was known to the session. A refused request
    // counts as handled too, so a test that cares about the outcome has to look at `*result`.
    const bool handled =
        session_->HandleEscape(&Uni(), sheetui::kDdmEscape, record.data(), record.size(), /*postScript=*/false);
    if (result) std::memcpy(result, record.data(), 4);
    return handled;
  }
  // Sends `request` to the session with `helper` (else the fixture's) and
  // answers what came back; the result stays kUnanswered when it was not
  // handled.
  DdmAnswer DirectSend(const DdmRequest& request, IPrintCoreHelper* helper = nullptr) {
    std::vector<BYTE> record(16 + request.data.size());
    sheetui::DdmEscapeHeader header{kUnanswered, request.command, request.subCommand, request.flags,
                                    static_cast<uint32_t>(request.data.size())};
    std::memcpy(record.data(), &header, sizeof header);
    std::copy(request.data.begin(), request.data.end(), record.begin() + 16);
    session_->HandleEscape(helper ? helper : &Uni(), sheetui::kDdmEscape, record.data(), record.size(), false);
    DdmAnswer answer;
    std::memcpy(&answer.result, record.data(), 4);
    // The size field follows the result (4 bytes), the two command words (4) and the flags (4). A
    // size query puts its answer there, so it is read back and not taken from the request.
    std::memcpy(&answer.size, record.data() + 12, 4);
    answer.data.assign(record.begin() + 16, record.end());
    answer.record = record;
    return answer;
  }
  // The calls of the log that save settings or change the DEVMODE copy's
  // options, in order.
  std::vector<std::string> Saves() const {
    // Keeps the order of the calls, since the tests compare sequences. `rfind(prefix, 0) == 0` is
    // true only for a call that starts with the prefix, so loads and helper changes drop out.
    std::vector<std::string> saves;
    for (const std::string& call : session_->log.calls)
      if (call.rfind("save ", 0) == 0 || call.rfind("devmode ", 0) == 0) saves.push_back(call);
    return saves;
  }
  int32_t Current(uint16_t external) {
    const std::vector<DdmValue> values = DirectBlock();
    const DdmValue* v = Find(values, external);
    return v ? v->Int() : -1;
  }
  std::vector<DdmValue> DirectBlock() {
    std::vector<BYTE> query(16);
    sheetui::DdmEscapeHeader header{kUnanswered, 1, 1, 0, 0};
    std::memcpy(query.data(), &header, sizeof header);
    session_->HandleEscape(&Uni(), sheetui::kDdmEscape, query.data(), query.size(), false);
    uint32_t size = 0;
    std::memcpy(&size, query.data() + 12, 4);
    // The get must have exactly the size that the query just gave, because the block is refused
    // for any other. Both requests go straight to the session, so no DC is involved.
    std::vector<BYTE> get(16 + size);
    header = {kUnanswered, 2, 1, 0, size};
    std::memcpy(get.data(), &header, sizeof header);
    session_->HandleEscape(&Uni(), sheetui::kDdmEscape, get.data(), get.size(), false);
    return Decode(std::vector<BYTE>(get.begin() + 16, get.end()));
  }
  std::unique_ptr<sheetui::testing::RecordingDdmSession> session_;
};

TEST_F(DdmSessionWritesTest, Id8IsWrittenAgainAfterEveryOtherEntry) {
  int32_t result = 0;
  ASSERT_TRUE(Direct({3, 1, 0, IntBlock({{9, 2000}, {8, 5}, {10, 1500}})}, &result));
  EXPECT_EQ(result, kDdmDone);
  // The three entries are written in their given order, then 8 once more with the same value.
  // Whatever the writes after it did to that setting, 8 has the last word.
  const std::vector<std::pair<WORD, int32_t>> expected = {{9, 2000}, {8, 5}, {10, 1500}, {8, 5}};
  EXPECT_EQ(session_->log.writes, expected);
}

TEST_F(DdmSessionWritesTest, UnderUnidrvLinkedSettingsRepeatingTheirCurrentValueAreSkipped) {
  session_->log.writes.clear();
  int32_t result = 0;
  // 803 and 1428 stand for the internal 4355 and 8210: a value equal to the
  // current one of those is not written, another one is.
  // (Those the sample answers, with the current values the block gives.)
  std::vector<std::pair<uint16_t, int32_t>> entries;
  // Kept in a named vector because `Find` returns pointers into it.
  const std::vector<DdmValue> values = DirectBlock();
  for (const uint16_t external : {uint16_t{803}, uint16_t{1428}})
    if (const DdmValue* v = Find(values, external)) entries.emplace_back(external, v->Int());
  ASSERT_FALSE(entries.empty());
  // The second half of the test changes `entries[0]` and expects internal id 4355, so the first
  // entry must be 803. The other id may be missing from the sample.
  ASSERT_EQ(entries[0].first, 803);
  ASSERT_TRUE(Direct({3, 1, 0, IntBlock(entries)}, &result));
  EXPECT_EQ(result, kDdmDone);
  EXPECT_TRUE(session_->log.writes.empty());
  // One more than the current value is no longer a repetition, so it is written, and under the
  // internal id: the log shows 4355 where the request said 803.
  ASSERT_TRUE(Direct({3, 1, 0, IntBlock({{803, entries[0].second + 1}})}, &result));
  const std::vector<std::pair<WORD, int32_t>> expected = {{4355, entries[0].second + 1}};
  EXPECT_EQ(session_->log.writes, expected);
}

TEST_F(DdmSessionWritesTest, AnIdInAGapIsWrittenAsInternalZero) {
  session_->log.writes.clear();
  ASSERT_TRUE(Direct({3, 1, 0, IntBlock({{570, 7}})}));
  // An id without a translation is not filtered out: it reaches the settings manager as id 0, and
  // it is left to the manager to do nothing with it.
  const std::vector<std::pair<WORD, int32_t>> expected = {{0, 7}};
  EXPECT_EQ(session_->log.writes, expected);
}

TEST_F(DdmSessionWritesTest, AnotherCoreHelperRebindsAndReinitialisesTheSettingsFirst) {
  using sheetui::testing::RecordingDdmSettings;
  kphost::StandInCoreHelperUni other(Tables("KPSAMPLE_UNIDRV.features"));
  other.SetDeviceName(sheetui::testing::kSamplePrinterName);
  session_->log.calls.clear();
  EXPECT_EQ(DirectSend({1, 1, 0, {}}, &other).result, kDdmDone);
  // The order matters: the new helper is bound first, then the settings are initialised again
  // through it. Both happen before the request itself is answered.
  const std::vector<std::string> rebound = {"helper Uni " + RecordingDdmSettings::Address(&other), "initialize 0"};
  EXPECT_EQ(session_->log.calls, rebound);
  // The same helper again: nothing to do.
  session_->log.calls.clear();
  EXPECT_EQ(DirectSend({1, 1, 0, {}}, &other).result, kDdmDone);
  EXPECT_TRUE(session_->log.calls.empty());
  // A request the session does not answer re-binds all the same; another
  // escape does not.
  EXPECT_EQ(DirectSend({1, 1, 0, {}}, &Uni()).result, kDdmDone);
  // The request before this one went back to the first helper, so that `other` counts as a change
  // again in the checks below.
  session_->log.calls.clear();
  std::vector<BYTE> otherEscape(16, 0);
  EXPECT_FALSE(session_->HandleEscape(&other, 0x1201, otherEscape.data(), otherEscape.size(), false));
  EXPECT_TRUE(session_->log.calls.empty());
  // The helper is bound before the request is looked up, so even an unknown sub-command leaves the
  // settings on the new helper. Another escape number is turned away before that.
  EXPECT_EQ(DirectSend({0, 999, 0, {}}, &other).result, kUnanswered);
  EXPECT_EQ(session_->log.calls, rebound);
  // Before open the helper is only held: the open binds it.
  session_ = std::make_unique<sheetui::testing::RecordingDdmSession>(printer_, &Uni());
  EXPECT_EQ(DirectSend({1, 1, 0, {}}, &other).result, kDdmBadRequest);
  EXPECT_TRUE(session_->log.calls.empty());
  ASSERT_EQ(DirectSend({0, kDdmOpen, 0, {}}, &other).result, kDdmDone);
  ASSERT_FALSE(session_->log.calls.empty());
  // Only the first call is compared, since an open goes on to log others, such as loading the
  // settings. The first one names `other`, the helper of the latest request, not the one given to
  // the constructor.
  EXPECT_EQ(session_->log.calls.front(), rebound.front());
}

TEST_F(DdmSessionWritesTest, ACloseStoresTheCopyThenSavesTheSettingsKinds) {
  struct Case {
    int32_t scope;
    uint32_t flags;
    std::vector<std::string> saves;
  };
  // Scope 0 is the user's defaults: the copy is marked as a printer preference and the last kind
  // saved is 2. Scope 1 is the printer-wide defaults: no mark, and the last kind is 1. Flag bit 0
  // makes no difference for scope 0.
  const Case cases[] = {
      {0, 0, {"devmode PrinterPreference=True", "save 0", "save 4", "save 2"}},
      {0, 1, {"devmode PrinterPreference=True", "save 0", "save 4", "save 2"}},
      {1, 1, {"save 0", "save 4", "save 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scope);
    session_ = std::make_unique<sheetui::testing::RecordingDdmSession>(printer_, &Uni(), c.scope);
    ASSERT_EQ(DirectSend({0, kDdmOpen, 0, {}}).result, kDdmDone);
    // The open loaded the settings of the scope.
    const std::string load = c.scope == 1 ? "load 1" : "load 2";
    EXPECT_NE(std::find(session_->log.calls.begin(), session_->log.calls.end(), load), session_->log.calls.end());
    // Drops what the open logged, so `Saves()` shows the work of the close alone.
    session_->log.calls.clear();
    EXPECT_EQ(DirectSend({0, kDdmClose, c.flags, {}}).result, kDdmDone);
    EXPECT_EQ(Saves(), c.saves);
  }
  // Printer-wide defaults without the full-access flag: nothing is saved.
  session_ = std::make_unique<sheetui::testing::RecordingDdmSession>(printer_, &Uni(), 1);
  ASSERT_EQ(DirectSend({0, kDdmOpen, 0, {}}).result, kDdmDone);
  session_->log.calls.clear();
  EXPECT_EQ(DirectSend({0, kDdmClose, 0, {}}).result, kDdmBadRequest);
  EXPECT_TRUE(Saves().empty());
  // A refused store of the copy saves nothing either.
  compat::PrinterRights rights;
  rights.administer = false;
  ASSERT_TRUE(sys_->spooler().SetRights(sheetui::testing::kSamplePrinterName, rights));
  // The session is still open after the refused close above, and this one has the flag, so it gets
  // as far as the spooler. The copy is stored before any kind of settings is saved, and a failure
  // there stops the rest.
  EXPECT_EQ(DirectSend({0, kDdmClose, 1, {}}).result, kDdmBadRequest);
  EXPECT_TRUE(Saves().empty());
}

TEST_F(DdmSessionWritesTest, TheBlockGivesEachSettingTheManagersValueInItsOrder) {
  Kppf::CDeviceModelMgrDdm& settings = *session_->GetSettings();
  const std::vector<BYTE>& copy = session_->GetDevmodeCopy();
  const auto* dm = reinterpret_cast<const DEVMODEW*>(copy.data());
  const auto size = static_cast<DWORD>(copy.size());
  const std::vector<sheetui::CDdmSession::BlockSetting> layout = session_->BlockLayout();
  const std::vector<DdmValue> values = DirectBlock();
  ASSERT_EQ(values.size(), layout.size());
  ASSERT_FALSE(values.empty());
  // Asks the manager for each value directly and compares by position, so both the values and
  // their order are checked. The layout supplies the internal id, which the block itself does not
  // contain.
  for (size_t i = 0; i < layout.size(); ++i) {
    const WORD id = layout[i].id;
    SCOPED_TRACE(id);
    EXPECT_EQ(values[i].external, sheetui::ToExternalDdmId(id));
    ASSERT_EQ(values[i].size, layout[i].size);
    // Zeroed, because a text may be shorter than the size of its value. The comparison below
    // covers the whole value, so the bytes behind the text must be zero in the block as well.
    std::vector<BYTE> expected(layout[i].size, 0);
    if (layout[i].kind == 0) {
      EXPECT_EQ(values[i].type, kDdmTypeInt);
      int32_t v = 0;
      settings.GetValue(dm, size, id, &v);
      std::memcpy(expected.data(), &v, sizeof v);
    } else if (layout[i].kind == 1) {
      EXPECT_EQ(values[i].type, kDdmTypeText);
      // In and out: on entry the room for the text, which is the value size that the layout gave.
      DWORD length = layout[i].size;
      settings.GetStringA(dm, size, id, reinterpret_cast<char*>(expected.data()), &length);
    } else {
      EXPECT_EQ(values[i].type, kDdmTypeFont);
      LOGFONTA font{};
      settings.GetLogFontA(id, &font);
      std::memcpy(expected.data(), &font, sizeof font);
    }
    EXPECT_EQ(values[i].value, expected);
  }
}

TEST_F(DdmSessionWritesTest, SelectingAWatermarkNamesItAndTheCurrentOneIsKeptAcrossLoadAndSave) {
  Kppf::CDeviceModelMgrDdm& settings = *session_->GetSettings();
  // The open walked both lists and put the current watermark back.
  std::string name;
  ASSERT_GE(settings.GetCurrentOption("wmName", name), 0);
  EXPECT_EQ(name, session_->log.watermarkAtLoad);
  Kppf::WatermarkRecord record{};
  ASSERT_TRUE(Kppf::CWatermarkInfo(&settings).GetInfo(&record));
  // The name alone would not show a change in the watermark's other properties, so the whole
  // record is compared with the one logged at load time.
  EXPECT_EQ(std::memcmp(&record, &session_->log.recordAtLoad, sizeof record), 0);

  const DdmAnswer query = DirectSend({1, 5, 0, {}});
  const std::vector<std::string> names = Names(DirectSend({2, 5, 0, std::vector<BYTE>(query.size)}).data);
  // Two different watermarks are needed: one to be kept as "Mine", another to be current at the
  // close. With one only, a close that left "Mine" in place could go unnoticed.
  ASSERT_GE(names.size(), 2u);
  // "Mine" keeps the second predefined watermark; then the first is
  // selected.
  ASSERT_EQ(DirectSend({3, 6, 1, Code(names[1].c_str())}).result, kDdmDone);
  ASSERT_EQ(DirectSend({3, 6, 2, Code("Mine")}).result, kDdmDone);
  ASSERT_EQ(DirectSend({3, 6, 1, Code(names[0].c_str())}).result, kDdmDone);
  ASSERT_GE(settings.GetCurrentOption("wmName", name), 0);
  EXPECT_EQ(name, names[0]);
  Kppf::WatermarkRecord selected{};
  ASSERT_TRUE(Kppf::CWatermarkInfo(&settings).GetInfo(&selected));
  // The close writes "Mine" through the current watermark and puts the
  // first one back.
  ASSERT_EQ(DirectSend({0, kDdmClose, 0, {}}).result, kDdmDone);
  ASSERT_GE(settings.GetCurrentOption("wmName", name), 0);
  EXPECT_EQ(name, names[0]);
  Kppf::WatermarkRecord after{};
  // Saving runs through the current watermark's settings and overwrites them for a while. Both
  // records start zeroed, so the byte comparison shows whether every property came back and not
  // just the name.
  ASSERT_TRUE(Kppf::CWatermarkInfo(&settings).GetInfo(&after));
  EXPECT_EQ(std::memcmp(&after, &selected, sizeof after), 0);
}

TEST_F(DdmSessionTest, ASessionNeverOpenedAnswersMinus10ToWhatNeedsTheSettings) {
  SetUpPrinter(false);
  ASSERT_EQ(Control(kDdmCreate), kDdmDone);
  // A failed open leaves the session as if it had never been opened; it is not half built. All the
  // requests below therefore meet a missing settings manager.
  ASSERT_EQ(Control(kDdmOpen), kDdmBadRequest);
  struct Case {
    const char* what;
    DdmRequest request;
  };
  const Case cases[] = {
      {"size of the block", {1, 1, 0, {}}},
      {"the block", {2, 1, 0, std::vector<BYTE>(8)}},
      {"a set of an empty block", {3, 1, 0, std::vector<BYTE>(8)}},
      {"the DEVMODE with its file", {2, 2, 2, {}}},
      {"a DEVMODE given", {3, 2, 0, {}}},
      {"a watermark selected", {3, 6, 1, Code("Draft")}},
      {"the margins codes' size", {1, 9, 0, {}}},
      {"the margins codes", {2, 9, 0, std::vector<BYTE>(8)}},
      {"a margins entry", {3, 10, 1, Code("9")}},
      {"a close", {0, kDdmClose, 0, {}}},
  };
  // The data of most cases would be acceptable in an open session, so the -10 comes from the
  // missing settings. It also shows that these requests count as handled.
  for (const Case& c : cases) EXPECT_EQ(Send(c.request).result, kDdmBadRequest) << c.what;
}

TEST_F(DdmSessionWritesTest, AStoreFindsNoFreeEntryOnceEveryPaperEntryIsBound) {
  Kppf::CDeviceModelMgrDdm& settings = *session_->GetSettings();
  std::vector<std::string> entries;
  ASSERT_EQ(settings.EnumOptions("MarginsEntryList", entries, 0), S_OK);
  std::vector<std::string> paperEntries;
  for (const std::string& entry : entries)
    if (entry.find("_PaperSize") != std::string::npos) paperEntries.push_back(entry);
  // With two or more entries bound to the same paper the test also covers which one a store picks,
  // and the last can be freed while others still hold A4.
  ASSERT_GE(paperEntries.size(), 2u);
  // Every paper entry holds A4 (code 9).
  for (const std::string& entry : paperEntries) ASSERT_GE(settings.SetCurrentOption(entry, "A4"), 0) << entry;
  ASSERT_EQ(DirectSend({3, 11, 0, {10, 0, 20, 0, 30, 0, 40, 0}}).result, kDdmDone);
  // Letter (1) names a paper, but no entry is free; A4's entry takes the
  // record.
  EXPECT_EQ(DirectSend({3, 10, 2, Code("1")}).result, kDdmBadRequest);
  // A code that is already bound needs no free entry: the store goes to the first entry in list
  // order that holds the paper. For Letter the answer was -10 and not -21, because the paper
  // exists and only the room is missing.
  EXPECT_EQ(DirectSend({3, 10, 2, Code("9")}).result, kDdmDone);
  std::string option;
  ASSERT_GE(settings.GetCurrentOption(paperEntries.back(), option), 0);
  EXPECT_EQ(option, "A4");
  // The last one freed is the one Letter binds.
  ASSERT_GE(settings.SetCurrentOption(paperEntries.back(), "NotDefined"), 0);
  EXPECT_EQ(DirectSend({3, 10, 2, Code("1")}).result, kDdmDone);
  // Looks at the freed entry itself, as a successful answer alone would not tell which entry was
  // bound.
  ASSERT_GE(settings.GetCurrentOption(paperEntries.back(), option), 0);
  EXPECT_EQ(option, "Letter");
}

TEST_F(DdmSessionTest, InLandscapeTheMarginsRecordTurnsRoundThePage) {
  SetUpPrinter();
  CreateAndOpen();
  const std::vector<BYTE> margins = {10, 0, 20, 0, 30, 0, 40, 0};  // left, top, right, bottom
  ASSERT_EQ(Send({3, 11, 0, margins}).result, kDdmDone);
  // Stored in portrait, so the entry takes the sides as they are: left 10, top 20, right 30,
  // bottom 40. These are the numbers that are turned below.
  ASSERT_EQ(Send({3, 10, 2, Code("9")}).result, kDdmDone);

  // In landscape each field of the record is the next side round the page.
  const DdmAnswer turned = Send({3, 1, 0, IntBlock({{7, DMORIENT_LANDSCAPE}})});
  ASSERT_EQ(turned.result, kDdmDone);
  // Read back because the answer of the set does not prove that the orientation changed: a block
  // with an unknown id is answered with done as well.
  ASSERT_EQ(Find(Decode(GetBlock()), 7)->Int(), DMORIENT_LANDSCAPE);
  ASSERT_EQ(Send({3, 11, 0, std::vector<BYTE>(8)}).result, kDdmDone);
  ASSERT_EQ(Send({3, 10, 1, Code("9")}).result, kDdmDone);
  // left = the entry's bottom, top = its left, right = its top, bottom = its right.
  EXPECT_EQ(Send({2, 11, 0, std::vector<BYTE>(8)}).data, (std::vector<BYTE>{40, 0, 10, 0, 20, 0, 30, 0}));
  // Stored in landscape, read back in portrait: the same turn backwards.
  const std::vector<BYTE> sides = {1, 0, 2, 0, 3, 0, 4, 0};
  ASSERT_EQ(Send({3, 11, 0, sides}).result, kDdmDone);
  ASSERT_EQ(Send({3, 10, 2, Code("9")}).result, kDdmDone);
  ASSERT_EQ(Send({3, 1, 0, IntBlock({{7, DMORIENT_PORTRAIT}})}).result, kDdmDone);
  ASSERT_EQ(Send({3, 10, 1, Code("9")}).result, kDdmDone);
  // The entry holds bottom 1, left 2, top 3, right 4.
  EXPECT_EQ(Send({2, 11, 0, std::vector<BYTE>(8)}).data, (std::vector<BYTE>{2, 0, 3, 0, 4, 0, 1, 0}));
}

// A document setting kept in the document-properties file, read and set
// by DDM id 2400.
constexpr char kDocNumberDescription[] =
    "*Feature: DocNumber\n{\n*OEMDataType: OEMDM\n*DMOrder: 91\n*DataType: DWORD\n*InputType: Integer\n"
    "*DdmMap: 2400\n*DefaultOption: 5\n}\n";

TEST_F(DdmSessionTest, AGivenDevmodesDocumentPropertiesFileIsReadByItsBaseNameInTheTemporaryFolder) {
  SetUpPrinter(true, std::string(kDocPropDescription) + kDocNumberDescription);
  CreateAndOpen();
  // The id must be listed in the block, or the checks of its value further down would dereference
  // null.
  ASSERT_NE(Find(Decode(GetBlock()), 2400), nullptr);
  WCHAR folder[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
  const std::u16string temp = reinterpret_cast<const char16_t*>(folder);
  // The session uses the Windows path, while the test copies files through the host's file system
  // and needs the folder's real place there.
  const std::filesystem::path tempDir = sys_->MapPath(temp);
  const uint32_t size = Send({1, 2, 0, {}}).size;
  // The session's file with the value `number`, copied to `to`; the
  // DEVMODE handed out with it.
  auto fileWith = [&](int32_t number, const std::filesystem::path& to) {
    EXPECT_EQ(Send({3, 1, 0, IntBlock({{2400, number}})}).result, kDdmDone);
    // Flag bit 1 writes the session's file anew, so it now holds the number just set. The copy is
    // made afterwards for that reason.
    const DdmAnswer answer = Send({2, 2, 2, std::vector<BYTE>(size)});
    EXPECT_EQ(answer.result, kDdmDone);
    std::filesystem::path made;
    for (const auto& entry : std::filesystem::directory_iterator(tempDir))
      if (entry.path().filename().string().rfind("ddm", 0) == 0) made = entry.path();
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy_file(made, to, std::filesystem::copy_options::overwrite_existing);
    return std::make_pair(answer.data, made.filename().string());
  };
  const auto [devmode, name] = fileWith(7, tempDir / "x.ini");
  // The same name as the folder two levels up would hold it.
  fileWith(9, tempDir.parent_path().parent_path() / "x.ini");
  // Three different numbers tell the outcomes apart: 7 if the temporary folder's file is read, 9
  // if the path is followed two levels up, and 3 if no file is read and the setting stays as it
  // is.
  ASSERT_EQ(Send({3, 1, 0, IntBlock({{2400, 3}})}).result, kDdmDone);

  // The application's DEVMODE names "..\..\x.ini" where it named the
  // session's file (the name padded with NULs to the same length).
  std::vector<BYTE> given = devmode;
  const std::string wanted = "..\\..\\x.ini";
  bool renamed = false;
  // The DEVMODE may hold the name as UTF-16 or as single bytes, so both forms are tried. The first
  // that is found is replaced.
  for (const bool wide : {true, false}) {
    const std::u16string full = temp + Kppf::Utf8ToWide(name);
    std::vector<BYTE> from, to;
    for (const char16_t c : full) {
      from.push_back(static_cast<BYTE>(c));
      if (wide) from.push_back(static_cast<BYTE>(c >> 8));
    }
    for (size_t i = 0; i < from.size(); i += wide ? 2 : 1) {
      const size_t unit = i / (wide ? 2 : 1);
      // The new name has 11 characters; the positions after them become NUL. `to` thus gets the
      // same length as `from`, and copying it over the match moves nothing else in the DEVMODE.
      const char c = unit < wanted.size() ? wanted[unit] : '\0';
      to.push_back(static_cast<BYTE>(c));
      if (wide) to.push_back(0);
    }
    auto at = std::search(given.begin(), given.end(), from.begin(), from.end());
    if (at == given.end()) continue;
    std::copy(to.begin(), to.end(), at);
    renamed = true;
    break;
  }
  // Without a replacement the DEVMODE would still name the session's own file, and the test would
  // not exercise the path at all.
  ASSERT_TRUE(renamed) << "the DEVMODE handed out names no file of the session";
  // Flag bit 0 makes the set read the document-properties file that the given DEVMODE names, in
  // addition to taking over the DEVMODE.
  EXPECT_EQ(Send({3, 2, 1, given}).result, kDdmDone);
  // The value of the temporary folder's x.ini, not the one above it.
  EXPECT_EQ(Find(Decode(GetBlock()), 2400)->Int(), 7);
}

}  // namespace
