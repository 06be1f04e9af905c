// The settings-by-id escape sessions as an application sees them: a
// printer DC of the sample under the stand-in Unidrv core, records sent
// with ExtEscape while the settings mutex is held.
#include "ui/docevents/ddm_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "compat/testing/spooler.h"
#include "ui/testing/ddm_session_fixture.h"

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

const DEVMODEW *Dm(const std::vector<BYTE> &bytes) { return reinterpret_cast<const DEVMODEW *>(bytes.data()); }

const DdmValue *Find(const std::vector<DdmValue> &values, uint16_t external) {
  for (const DdmValue &v : values)
    if (v.external == external) return &v;
  return nullptr;
}

TEST_F(DdmSessionTest, OnlyACreateStartsASessionAndOnlyOnce) {
  SetUpPrinter();
  // A query before the session exists is not handled and makes none.
  EXPECT_EQ(Send({1, 1, 0, {}}).result, kUnanswered);
  EXPECT_EQ(Control(kDdmOpen), kUnanswered);
  EXPECT_EQ(Control(kDdmCreate), kDdmDone);
  EXPECT_EQ(Control(kDdmCreate), kUnanswered);
  EXPECT_EQ(Control(kDdmOpen), kDdmDone);
  EXPECT_EQ(Control(kDdmOpen), kDdmBadRequest);
}

TEST_F(DdmSessionTest, RequestsOutsideTheTableAndShortRecordsAreNotHandled) {
  SetUpPrinter();
  CreateAndOpen();
  struct Case {
    const char *what;
    DdmRequest request;
  };
  const Case cases[] = {
      {"control 999", {0, 999, 0, {}}},
      {"command 4", {4, 1, 0, {}}},
      {"set of the watermark names", {3, 5, 0, std::vector<BYTE>(8)}},
      {"input shorter than the header", {1, 1, 0, {}, std::nullopt, 15}},
  };
  for (const Case &c : cases) {
    const DdmAnswer answer = Send(c.request);
    EXPECT_EQ(answer.result, kUnanswered) << c.what;
  }
}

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
  const int32_t length = Dm(devmode_)->dmPaperLength + 100;
  ASSERT_EQ(Send({3, 1, 0, IntBlock({{9, length}})}).result, kDdmDone);
  EXPECT_EQ(Control(kDdmClose), kDdmBadRequest);
  EXPECT_EQ(Dm(StoredDevmode(8))->dmPaperLength, Dm(devmode_)->dmPaperLength);
  EXPECT_EQ(Control(kDdmClose, 1), kDdmDone);
  const std::vector<BYTE> stored = StoredDevmode(8);
  ASSERT_EQ(stored.size(), devmode_.size());
  EXPECT_EQ(Dm(stored)->dmPaperLength, length);
  // A second close works as well.
  EXPECT_EQ(Control(kDdmClose, 1), kDdmDone);
}

TEST_F(DdmSessionTest, AUserWhoMayNotAdministerSavesNothing) {
  SetUpPrinter();
  CreateAndOpen(1);
  ASSERT_EQ(Send({3, 1, 0, IntBlock({{9, Dm(devmode_)->dmPaperLength + 100}})}).result, kDdmDone);
  const std::vector<BYTE> before = StoredDevmode(8);
  compat::PrinterRights rights;
  rights.administer = false;
  ASSERT_TRUE(sys_->spooler().SetRights(sheetui::testing::kSamplePrinterName, rights));
  EXPECT_EQ(Control(kDdmClose, 1), kDdmBadRequest);
  EXPECT_EQ(StoredDevmode(8), before);
  EXPECT_TRUE(StoredDevmode(9).empty());
}

TEST_F(DdmSessionTest, TheBlockNeedsExactlyItsSize) {
  SetUpPrinter();
  CreateAndOpen();
  const DdmAnswer query = Send({1, 1, 0, {}});
  ASSERT_EQ(query.result, kDdmDone);
  ASSERT_GT(query.size, 8u);
  EXPECT_EQ(Send({2, 1, 0, std::vector<BYTE>(query.size - 1)}).result, kDdmBadRequest);
  EXPECT_EQ(Send({2, 1, 0, std::vector<BYTE>(query.size + 1)}).result, kDdmBadRequest);
  EXPECT_EQ(Send({2, 1, 0, std::vector<BYTE>(query.size)}).result, kDdmDone);
}

TEST_F(DdmSessionTest, TheSampleBlockListsEachIdOnceWithItsValue) {
  SetUpPrinter();
  CreateAndOpen();
  const std::vector<DdmValue> values = Decode(GetBlock());
  ASSERT_FALSE(values.empty());
  std::set<uint16_t> seen;
  for (const DdmValue &v : values) {
    if (v.external != 0) EXPECT_TRUE(seen.insert(v.external).second) << v.external;
    if (v.type == kDdmTypeInt) EXPECT_EQ(v.size, 4u) << v.external;
    if (v.type == kDdmTypeFont) EXPECT_EQ(v.size, 60u) << v.external;
    EXPECT_TRUE(v.type == kDdmTypeInt || v.type == kDdmTypeText || v.type == kDdmTypeFont) << v.external;
  }
  const DEVMODEW *dm = Dm(devmode_);
  const DdmValue *length = Find(values, 9);
  const DdmValue *width = Find(values, 10);
  const DdmValue *quality = Find(values, 20);
  ASSERT_TRUE(length && width && quality);
  EXPECT_EQ(length->Int(), dm->dmPaperLength);
  EXPECT_EQ(width->Int(), dm->dmPaperWidth);
  EXPECT_EQ(quality->Int(), dm->dmPrintQuality);
  // The passcode is write-only: it reads empty.
  const DdmValue *passcode = Find(values, 1063);
  ASSERT_NE(passcode, nullptr);
  EXPECT_EQ(passcode->type, kDdmTypeText);
  EXPECT_TRUE(std::all_of(passcode->value.begin(), passcode->value.end(), [](BYTE b) { return b == 0; }));
}

TEST_F(DdmSessionTest, ASetAndAUserCloseStoreTheValueInTheUsersDefault) {
  SetUpPrinter();
  CreateAndOpen();
  const int32_t length = Dm(devmode_)->dmPaperLength + 100;
  EXPECT_EQ(Send({3, 1, 0, IntBlock({{9, length}})}).result, kDdmDone);
  EXPECT_EQ(Find(Decode(GetBlock()), 9)->Int(), length);
  EXPECT_EQ(Control(kDdmClose), kDdmDone);
  const std::vector<BYTE> user = StoredDevmode(9);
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
  std::memcpy(outside.data() + 8 + 12 + 8, &farOffset, 4);
  std::vector<BYTE> longer = IntBlock({{9, length}});
  longer.push_back(0);
  struct Case {
    const char *what;
    DdmRequest request;
    int32_t result;
  };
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
          b[10] = 7;
          return b;
        }()},
       kDdmDone},
      {"an id in a gap of the table", {3, 1, 0, IntBlock({{570, length}})}, kDdmDone},
  };
  for (const Case &c : cases) {
    const DdmAnswer answer = Send(c.request);
    EXPECT_EQ(answer.result, c.result) << c.what;
    // Nothing past the input is touched.
    const size_t end = 16 + c.request.data.size();
    EXPECT_TRUE(std::all_of(answer.record.begin() + end, answer.record.end(), [](BYTE b) { return b == 0xEE; }))
        << c.what;
    EXPECT_EQ(GetBlock(), before) << c.what;
  }
}

TEST_F(DdmSessionTest, AGetWhoseSizeRunsPastTheInputIsRefusedUntouched) {
  SetUpPrinter();
  CreateAndOpen();
  const DdmAnswer query = Send({1, 1, 0, {}});
  DdmRequest get{2, 1, 0, std::vector<BYTE>(query.size, 0x33)};
  get.inputSize = static_cast<int>(16 + query.size - 1);
  const DdmAnswer answer = Send(get);
  EXPECT_EQ(answer.result, kDdmBadRequest);
  EXPECT_TRUE(std::all_of(answer.data.begin(), answer.data.end(), [](BYTE b) { return b == 0x33; }));
}

}  // namespace
