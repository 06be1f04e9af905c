// The job-data receiver walking blocks built as the UI plug-in builds them,
// with the render escape handler it hands records to played by a recorder.
#include "render/job/job_data_receiver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/jobheader/job_info_table.h"
#include "render/testing/fake_ddm_model.h"
#include "render/testing/job_data_block.h"

namespace {

using Blob = std::vector<unsigned char>;
using render::testing::JobDataBlockWriter;

// The escapes the receiver hands on, in order, and what each answers.
struct HandedOn {
  ULONG code;
  Blob input;
  ULONG outputSize;
  void* output;
};
// Globals, because the handler is a plain function pointer and carries no context of its own. The
// fixture resets them for each test.
std::vector<HandedOn> g_handed;
ULONG g_answer5007 = 1;
ULONG g_answer5033 = 1;

ULONG RecordEscape(SURFOBJ*, ULONG code, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) {
  const auto* bytes = static_cast<const unsigned char*>(input);
  // The input is copied here because it points into Parse's private copy, which is wiped and freed
  // before the test can look at it.
  g_handed.push_back({code, Blob(bytes, bytes + inputSize), outputSize, output});
  if (code == render::kEscapeHeaderFooterIn) return g_answer5007;
  if (code == render::kEscapeAttributesIn) return g_answer5033;
  return 1;
}

// Puts RecordEscape in force for the length of one test. The handler is process-wide, so the
// destructor must put the former one back or later tests would still reach the recorder.
class JobDataReceiverTest : public ::testing::Test {
 protected:
  JobDataReceiverTest() {
    g_handed.clear();
    g_answer5007 = 1;
    g_answer5033 = 1;
    previous_ = render::SetJobDataEscapeHandler(RecordEscape);
  }
  ~JobDataReceiverTest() override { render::SetJobDataEscapeHandler(previous_); }

  int32_t Parse(const Blob& block) {
    return receiver_.Parse(&model_, static_cast<DWORD>(block.size()), block.data(), &surface_);
  }
  // Parse answers a signed size, so the expected value is cast to the same type.
  static int32_t Size(const Blob& block) { return static_cast<int32_t>(block.size()); }

  render::testing::FakeDdmModel model_;
  render::CJobDataReceiver receiver_;
  SURFOBJ surface_{};
  render::RenderEscapeFunction previous_ = nullptr;
};

// Overwrites four bytes in place; the caller must keep at + 4 within the block.
void PutU32(Blob& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

TEST_F(JobDataReceiverTest, HeaderChecks) {
  // 20 bytes up to the first item plus the 8-byte end item: 28 bytes, the smallest block this
  // writer makes with a header length of 12.
  const Blob empty = JobDataBlockWriter().Build();
  EXPECT_EQ(Parse(empty), Size(empty)) << "the end item right after the header";
  const struct {
    const char* what;
    size_t at;  // the word changed (or the size cut to, with kCut)
    uint32_t value;
    bool cut;
  } cases[] = {
      {"marker", 0, 0xFFFFFFFD, false},
      {"header length 11", 4, 11, false},
      {"version below 0x10000", 8, 0xFFFF, false},
      {"negative item count", 12, 0x80000000, false},
      {"header running past the block", 4, 0xFFFFFFF0, false},
      {"under 16 bytes", 15, 0, true},
      {"no end item", 20, 0, true},
  };
  // Each case starts from a fresh copy of the good block, so just one thing is wrong at a time.
  // Cut to 15 bytes, the block fails the size test; cut to 20, its header passes but the 8 bytes
  // of an item header no longer fit.
  for (const auto& c : cases) {
    Blob block = empty;
    if (c.cut)
      block.resize(c.at);
    else
      PutU32(block, c.at, c.value);
    EXPECT_EQ(Parse(block), -1) << c.what;
  }
  // The size of 24 would pass the length test, so the null pointer alone causes the failure.
  EXPECT_EQ(receiver_.Parse(&model_, 24, nullptr, &surface_), -1) << "no block";
}

TEST_F(JobDataReceiverTest, ALongerHeaderMovesTheFirstItem) {
  // Header length 20: the first item at 28. At 20 lies what reads as an
  // end item; a walk that started there would take nothing.
  Blob fill(8, 0);
  PutU32(fill, 0, 0xFFFFFFFF);
  // The header ends at 8 + 20 = 28, and the 8 fill bytes occupy 20 to 27. Reading 5 and 6 shows
  // that the walk honoured the header length.
  const Blob block = JobDataBlockWriter().Header(20, 0x10000, fill).Values(8199, 5, 6).Build();
  EXPECT_EQ(Parse(block), Size(block));
  EXPECT_EQ(receiver_.itemValues8199[0], 5);
  EXPECT_EQ(receiver_.itemValues8199[1], 6);
}

TEST_F(JobDataReceiverTest, ItemDataIsPaddedToFourBytes) {
  const Blob cover = {'c', 'o', 'v', 'e', 'r'};
  const Blob block = JobDataBlockWriter().Item(8195, cover).Values(8199, 7, 8).Build();
  // 20 for the header, 8 + 5 padded to 16 for the cover item, 8 + 8 for the values and 8 for the
  // end item. If the padding were not skipped, the values item would be read from the wrong
  // offset.
  ASSERT_EQ(block.size(), 20u + 16 + 16 + 8);
  EXPECT_EQ(Parse(block), Size(block));
  const auto& buffer = receiver_.WorkBuffer(1);
  ASSERT_EQ(buffer.length, 5u);
  EXPECT_EQ(Blob(buffer.data.get(), buffer.data.get() + 5), cover);
  EXPECT_EQ(receiver_.itemValues8199[0], 7);
  EXPECT_EQ(receiver_.itemValues8199[1], 8);
}

TEST_F(JobDataReceiverTest, BlobItemsFillTheirWorkBuffersAndReplaceEarlierOnes) {
  const Blob first = JobDataBlockWriter().Item(8197, Blob{1, 2, 3}).Item(8198, Blob{4}).Build();
  ASSERT_EQ(Parse(first), Size(first));
  ASSERT_EQ(receiver_.WorkBuffer(3).length, 3u);
  EXPECT_EQ(receiver_.WorkBuffer(3).data[2], 3);
  ASSERT_EQ(receiver_.WorkBuffer(4).length, 1u);
  // The six bytes replace the three stored before, so the buffer must grow, while the empty 8198
  // item tests the zero-length path.
  const Blob second = JobDataBlockWriter().Item(8197, Blob{9, 9, 9, 9, 9, 9}).Item(8198, Blob{}).Build();
  ASSERT_EQ(Parse(second), Size(second));
  ASSERT_EQ(receiver_.WorkBuffer(3).length, 6u);
  EXPECT_EQ(receiver_.WorkBuffer(3).data[5], 9);
  EXPECT_EQ(receiver_.WorkBuffer(4).length, 1u) << "an empty item keeps what was there";
}

TEST_F(JobDataReceiverTest, ItemsRunningPastTheBlockFailIt) {
  Blob block = JobDataBlockWriter().Item(8197, Blob{1, 2, 3, 4}).Build();
  // The item starts at 20, its length word is at 24 and its data at 28. In 32-bit arithmetic 28 +
  // 0xFFFFFFF8 would wrap to 20 and look valid; the receiver compares the length with the 12 bytes
  // left instead.
  PutU32(block, 24, 0xFFFFFFF8);  // the item's length
  EXPECT_EQ(Parse(block), -1);
  EXPECT_EQ(receiver_.WorkBuffer(3).length, 0u);
  // 28 + 12 is exactly the block's 40 bytes, so the data test passes and the item is taken. The
  // walk then stands at 40 with no room for an end item, which is what fails it.
  PutU32(block, 24, 12);  // past the block by the end item's 8 bytes
  EXPECT_EQ(Parse(block), -1);
}

TEST_F(JobDataReceiverTest, HeaderFooterRecordIsTakenOnlyWhenTheHandlerAnswersOne) {
  const Blob record(768, 0x11);
  const Blob block = JobDataBlockWriter().Item(8196, record).Build();
  const struct {
    ULONG answer;
    // The answer 2 shows that the test is for equality with 1, not for any non-zero value.
    int32_t expected;
  } cases[] = {{1, Size(block)}, {0, -1}, {0xFFFFFFFF, -1}, {2, -1}};
  for (const auto& c : cases) {
    g_handed.clear();
    g_answer5007 = c.answer;
    EXPECT_EQ(Parse(block), c.expected) << c.answer;
    // The record reaches the handler once whatever the answer, so the -1 comes from the answer and
    // not from a skipped call.
    ASSERT_EQ(g_handed.size(), 1u);
    EXPECT_EQ(g_handed[0].code, 0x5007u);
    EXPECT_EQ(g_handed[0].input, record);
    EXPECT_EQ(g_handed[0].output, nullptr);
  }
  // The same block through the base class shows that only the override of ForwardRecord makes the
  // difference.
  render::CJobDataReceiverBase base;
  g_handed.clear();
  EXPECT_EQ(base.Parse(&model_, static_cast<DWORD>(block.size()), block.data(), &surface_), Size(block));
  EXPECT_TRUE(g_handed.empty()) << "the base takes the record and does nothing";
  EXPECT_EQ(receiver_.Parse(&model_, static_cast<DWORD>(block.size()), block.data(), nullptr), -1)
      << "no surface to hand it to";
}

TEST_F(JobDataReceiverTest, AttributeRecordIsAppliedAtOnceBeforeTheItemsBehindIt) {
  const Blob attributes(850, 0x22);
  const Blob record(768, 0x11);
  // The snapshot comes first in the block, so two handed-on records rather than three show that
  // its position does not matter.
  const Blob snapshot = {1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
  const Blob block =
      JobDataBlockWriter().Item(8200, snapshot).Item(8201, attributes).Item(8196, record).Build();
  EXPECT_EQ(Parse(block), Size(block));
  ASSERT_EQ(g_handed.size(), 2u) << "the snapshot waits for the end of the block";
  EXPECT_EQ(g_handed[0].code, 0x5033u);
  EXPECT_EQ(g_handed[0].input, attributes);
  EXPECT_EQ(g_handed[0].outputSize, 0u);
  EXPECT_EQ(g_handed[1].code, 0x5007u);
  EXPECT_TRUE(receiver_.ReplayPending());
  ASSERT_EQ(receiver_.replayLength, 12u);
  EXPECT_EQ(Blob(receiver_.replayData, receiver_.replayData + 12), snapshot);
  EXPECT_EQ(receiver_.replayCode, 0x5029);

  // Unlike the header/footer record, the attribute record fails only on 0xFFFFFFFF; an answer of 0
  // is taken. Each further Parse also frees and replaces the kept snapshot.
  const struct {
    ULONG answer;
    int32_t expected;
  } cases[] = {{0, Size(block)}, {0xFFFFFFFF, -1}};
  for (const auto& c : cases) {
    g_answer5033 = c.answer;
    EXPECT_EQ(Parse(block), c.expected) << c.answer;
  }
}

TEST_F(JobDataReceiverTest, AFailingItemLeavesTheOthersStored) {
  const Blob badInfo = {'I', 'J', 'p', 'K', 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // version 3
  // The bad item sits between two values items: the final 3 can come only from the one behind it,
  // while -1 shows that the failure was not forgotten.
  const Blob block = JobDataBlockWriter().Values(8199, 1, 2).Item(4098, badInfo).Values(8199, 3, 4).Build();
  EXPECT_EQ(Parse(block), -1);
  EXPECT_FALSE(receiver_.JobInfoReceived());
  EXPECT_EQ(receiver_.itemValues8199[0], 3) << "the walk went on after the failed item";
}

TEST_F(JobDataReceiverTest, JobInformationAndPairsAreTaken) {
  // A table is filled and serialized to get a valid 4098 item, so the receiver reads what the same
  // class wrote.
  Kppf::CJobInfoTable sent;
  sent.BuildIndex();
  ASSERT_TRUE(sent.SetString(Kppf::kJobInfoDocumentName, "Quarterly.xlsx"));
  Blob info(sent.GetSerializedLength());
  ASSERT_EQ(sent.Serialize(info.data(), info.size()), info.size());
  // The explicit length keeps the embedded NULs: 7 + 9 + 9 + 6 = 31 bytes, counting the terminator
  // of each of the four texts.
  const std::string pairsText = std::string("Duplex\0VERTICAL\0InputBin\0Tray2\0", 31);
  const Blob pairs(pairsText.begin(), pairsText.end());
  // Items 4097 and 9999 frame the real ones to show that ids without a handler are stepped over
  // and do not fail the block.
  const Blob block = JobDataBlockWriter().Item(4097, Blob{1}).Item(4098, info).Item(8193, pairs).Item(9999, Blob{7}).Build();
  EXPECT_EQ(Parse(block), Size(block));
  EXPECT_TRUE(receiver_.JobInfoReceived());
  EXPECT_EQ(receiver_.JobInfo.GetString(Kppf::kJobInfoDocumentName), "Quarterly.xlsx");
  EXPECT_EQ(model_.current["Duplex"], "VERTICAL");
  EXPECT_EQ(model_.current["InputBin"], "Tray2");
  ASSERT_TRUE(receiver_.HasFeatureOptionPairs());
  EXPECT_EQ(Blob(receiver_.WorkBuffer(2).data.get(), receiver_.WorkBuffer(2).data.get() + pairs.size()), pairs);

  // A new PDEV's model gets the pairs again.
  render::testing::FakeDdmModel other;
  // The reference overload takes its pairs from work buffer 2, so no block is needed here.
  receiver_.ApplyFeatureOptions(other);
  EXPECT_EQ(other.current["InputBin"], "Tray2");
}

// The attribute record into the job information: flags, then the seven
// texts, each only as far as the record holds it.
TEST(JobInfoFromRecordTest, EntriesComeFromTheirOffsets) {
  Kppf::CJobInfoTable table(Kppf::JobInfoTableHost::kRenderHook);
  table.BuildIndex();
  // Zero-filled, so each text copied in below without its terminator still ends in a NUL.
  BYTE record[850] = {};
  record[0] = 0x45;
  const struct {
    int entry;
    size_t offset;
    const char* text;
  } fields[] = {{27, 2, "owner"},  {28, 67, "b3duZXI="}, {29, 132, "acct"}, {30, 197, "cHc="},
                {31, 262, "bill"}, {32, 327, "login"},   {33, 588, "Account name"}};
  for (const auto& f : fields) std::memcpy(record + f.offset, f.text, std::strlen(f.text));
  // Checked before the good record is applied, while the table holds nothing from a record.
  EXPECT_FALSE(render::SetJobInfoFromRecord(table, 850, nullptr));
  ASSERT_TRUE(render::SetJobInfoFromRecord(table, 850, record));
  int16_t flags = 0;
  ASSERT_TRUE(table.GetInt16(26, flags));
  EXPECT_EQ(flags, 0x45);
  for (const auto& f : fields) EXPECT_EQ(table.GetString(f.entry), f.text) << f.entry;

  // The account name without a NUL inside the record keeps the entry.
  std::memset(record + 588, 'x', 262);
  // 588 + 262 = 850, so the x bytes reach the last byte of the record.
  ASSERT_TRUE(table.SetFromRecord(850, record));
  EXPECT_EQ(table.GetString(33), "Account name");
  // A shorter record: what lies past its end is not read.
  BYTE small[100] = {};
  std::memcpy(small + 67, "new", 3);
  // With 100 bytes the text at 67 lies inside the record and changes, while the one at 132 lies
  // outside and keeps its earlier value.
  ASSERT_TRUE(table.SetFromRecord(sizeof small, small));
  EXPECT_EQ(table.GetString(28), "new");
  EXPECT_EQ(table.GetString(29), "acct");
}

TEST(JobInfoReplaceBlobTest, Cases) {
  Kppf::CJobInfoTable::DataBuffer buffer;
  const BYTE data[] = {1, 2, 3, 4};
  // Zero length succeeds even with a null source, but a null source with a length, tested next, is
  // a failure.
  EXPECT_TRUE(Kppf::CJobInfoTable::ReplaceBlob(buffer, 0, nullptr)) << "nothing to replace";
  EXPECT_EQ(buffer.data, nullptr);
  EXPECT_FALSE(Kppf::CJobInfoTable::ReplaceBlob(buffer, 4, nullptr));
  ASSERT_TRUE(Kppf::CJobInfoTable::ReplaceBlob(buffer, 4, data));
  ASSERT_EQ(buffer.length, 4u);
  EXPECT_EQ(std::memcmp(buffer.data.get(), data, 4), 0);
  // A shorter blob must also shrink the stored length, and the first byte 3 shows that the old
  // content is gone.
  ASSERT_TRUE(Kppf::CJobInfoTable::ReplaceBlob(buffer, 2, data + 2));
  ASSERT_EQ(buffer.length, 2u);
  EXPECT_EQ(buffer.data[0], 3);
}

}  // namespace
