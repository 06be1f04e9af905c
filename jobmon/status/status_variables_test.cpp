/*
 * Checks the status variable table on an opened port: its definitions, lookup by model, the
 * setters, and the resets with what they publish. The tests write rows directly, wipe the changed
 * marks with ClearChanged where needed, call one function and then read the row or the fake status
 * manager's record. Wiping matters because a mark left from the preparation would be published
 * along with the rows under test. Silence and a foreign model are simulated through the
 * PrinterStatus words and the port's model mask.
 */
#include "jobmon/status/status_variables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "jobmon/testing/status_fixture.h"

namespace jobmon::testing {
namespace {

using StatusVariablesTest = StatusTest;

// Expected definition of one row. The initializers are positional: size, element size, kind,
// refresh group, flags, mask.
struct RowCase {
  const char* name;
  DWORD size, elementSize, kind, refreshGroup, flags;
  uint64_t mask;
};

TEST_F(StatusVariablesTest, TableHoldsTheFiftyFourRowsInOrder) {
  const StatusVariableTable& t = *port_->status.table;
  EXPECT_STREQ(t.rows[0].name, "ErrPeriodicChange");
  EXPECT_STREQ(t.rows[19].name, "PrinterStatus");
  EXPECT_STREQ(t.rows[53].name, "IconState");
  // The row after the last named one must have a null name, because loops over the table stop
  // there.
  EXPECT_EQ(t.rows[54].name, nullptr);
  std::set<std::string> names;
  for (size_t i = 0; i < kStatusVariableCount; ++i) {
    ASSERT_NE(t.rows[i].name, nullptr) << i;
    names.insert(t.rows[i].name);
  }
  // A set drops duplicates, so an equal count proves that all 54 names differ.
  EXPECT_EQ(names.size(), kStatusVariableCount);

  // A sample with fixed, counted and empty rows and both masks. Flags 3 is kVarSendToNewNode |
  // kVarKeepData.
  const RowCase cases[] = {
      {"ErrNoPaper2", 8, 0, 1, 0, 3, kAllModels},
      {"PrinterBinConfig", kVariableSize, 12, 1, 0x2, 3, kAllModels},
      {"PrinterStatus", 12, 0, 8, 0x1, 3, kAllModels},
      {"FWStatus", 4, 0, 8, 0x1, 3, kAllModels},
      {"PrinterDisplay2", 260, 0, 1, 0x8, 3, kAllModels},
      {"ServiceTag", 32, 0, 9, 0x10, 3, kAllModels},
      {"DisplayLang", 4, 0, 9, 0x20, 3, kAllModels},
      {"JobStatus", 4, 0, 6, 0, 3, kAllModels},
      {"SendingJobInfo", 292, 0, 2, 0, 0, kAllModels},
      {"PrintingJobInfo2", 320, 0, 2, 0, 0, kAllModels},
      {"PrinterQueue", 4, 0, 5, 0, 0, kAllModels},
      {"PrinterOptConfig", kVariableSize, 8, 9, 0x2, 3, kAllModels},
      {"EmulationInfo", kVariableSize, 4, 9, 0x2, 3, kAllModels},
      {"PrinterName", 0, 0, 0, 0, 0, kAllModels},
      {"OppPowerSaveTime2", 4, 0, 9, 0x4, 3, 0xFFFFFFF0FFFFFFFF},
      {"OppPaperType5", 4, 0, 9, 0x4, 3, 0xFFFFFFF0FFFFFFFF},
      {"SpooledFileInfo", 300, 0, 6, 0, 3, kAllModels},
      {"PortEx", 0, 0, 0, 0x1, 0, kAllModels},
  };
  for (const RowCase& c : cases) {
    StatusVariable& r = Row(c.name);
    EXPECT_EQ(r.size, c.size) << c.name;
    EXPECT_EQ(r.elementSize, c.elementSize) << c.name;
    EXPECT_EQ(r.kind, c.kind) << c.name;
    EXPECT_EQ(r.refreshGroup, c.refreshGroup) << c.name;
    EXPECT_EQ(r.flags, c.flags) << c.name;
    EXPECT_EQ(r.modelMask, c.mask) << c.name;
  }
}

// PageCount is written on one port only; the second port must still report no data, not merely
// another value.
TEST_F(StatusVariablesTest, EveryPortHasItsOwnCopy) {
  ports_.AddFilePort(u"USB002", sys_.Host(u"C:\\usb2.prn"));
  PortContext& other = Ctx(Open(u"USB002"));
  ASSERT_TRUE(SetVariableDword(*port_, "PageCount", 7));
  DWORD v = 0;
  EXPECT_TRUE(GetVariableDword(*port_, "PageCount", &v));
  EXPECT_EQ(v, 7u);
  EXPECT_FALSE(GetVariableDword(other, "PageCount", &v));
}

// Both tested rows carry the mask 0xFFFFFFF0FFFFFFFF. OppPaperType4 exists for all models and is
// the control that must be found under each port mask.
TEST_F(StatusVariablesTest, RowsOfOtherModelsAreNotFound) {
  struct Case {
    uint64_t portMask;
    bool found;
  } cases[] = {
      {0, false},                      // not recognised: only rows of every model
      {kSupportedModelMask, true},     // shares a bit in the high half
      {0x0000000F00000000, false},     // only the bits the mask lacks
      {0x0000000000000001, true},      // a bit in the low half
  };
  for (const Case& c : cases) {
    port_->device.modelMask = c.portMask;
    EXPECT_EQ(FindVariable(*port_, "OppPowerSaveTime2", false) != nullptr, c.found) << std::hex << c.portMask;
    EXPECT_EQ(FindVariable(*port_, "OppPaperType5", false) != nullptr, c.found) << std::hex << c.portMask;
    EXPECT_NE(FindVariable(*port_, "OppPaperType4", false), nullptr);
  }
  // Mask 0 shares no bit with any row, so each row limited to some models has to disappear, not
  // just the two named above.
  port_->device.modelMask = 0;
  for (StatusVariable* r = port_->status.table->rows; r->name; ++r)
    if (r->modelMask != kAllModels) {
      EXPECT_EQ(FindVariable(*port_, r->name, false), nullptr) << r->name;
    }
  EXPECT_EQ(FindVariable(*port_, "NoSuchValue", false), nullptr);
  EXPECT_EQ(FindVariable("PageCount", nullptr, *port_, true), nullptr);
}

// Covers the three kinds of size: fixed rows get a block, while counted rows and rows of size 0
// are returned without one.
TEST_F(StatusVariablesTest, CreateGivesFixedRowsAZeroBlockOnly) {
  StatusVariable* display = FindVariable(*port_, "PrinterDisplay2", true);
  ASSERT_NE(display, nullptr);
  ASSERT_TRUE(display->data);
  EXPECT_EQ(VariableDataSize(*display), 260u);
  EXPECT_EQ(Bytes(display->data.get(), 260), std::vector<BYTE>(260, 0));

  StatusVariable* bins = FindVariable(*port_, "PrinterOptConfig", true);
  ASSERT_NE(bins, nullptr);
  EXPECT_FALSE(bins->data);
  EXPECT_EQ(VariableDataSize(*bins), kVariableSize);
  StatusVariable* empty = FindVariable(*port_, "CurrentStatus", true);
  ASSERT_NE(empty, nullptr);
  EXPECT_FALSE(empty->data);
}

TEST_F(StatusVariablesTest, SetDataChangesOnlyWhatDiffers) {
  StatusVariable& r = Row("ErrHWError");
  const DWORD a = 0x00050003;
  EXPECT_EQ(SetVariableData(&r, &a, false), 1);
  EXPECT_EQ(r.changed, 1u);
  // Clearing the mark by hand shows that the next call, with equal bytes, does not set it again.
  r.changed = 0;
  EXPECT_EQ(SetVariableData(&r, &a, false), 0);
  EXPECT_EQ(r.changed, 0u);
  EXPECT_EQ(SetVariableData(&r, &a, true), 1);
  EXPECT_EQ(r.changed, 1u);
  EXPECT_EQ(SetVariableData(nullptr, &a, true), 0);
  // Force skips only the comparison; a row of size 0 still refuses data.
  EXPECT_EQ(SetVariableData(&Row("PortEx"), &a, true), 0);
}

TEST_F(StatusVariablesTest, CountedRowsTakeTheirSizeFromTheCount) {
  StatusVariable& r = Row("PrinterOptConfig");
  // Laid out as the row stores it: the count, then two elements of four 16-bit words, 4 + 2 × 8 =
  // 20 bytes.
  struct {
    DWORD count;
    WORD e[2][4];
  } two = {2, {{1, 1, 0, 0}, {7001, 7001, 1, 0}}};
  ASSERT_EQ(SetVariableData(&r, &two, false), 1);
  EXPECT_EQ(VariableDataSize(r), 4u + 2 * 8);
  const DWORD none = 0;
  ASSERT_EQ(SetVariableData(&r, &none, false), 1);  // a shorter list replaces the longer one
  // The block keeps its 20 bytes, but the reported size follows the count: 4 + 0 × 8 = 4.
  EXPECT_EQ(VariableDataSize(r), 4u);
  EXPECT_EQ(SetVariableBytes(&r, &two, 12, false), 0);  // the count says 20
  // A fixed row takes exactly its own size, so 8 bytes for a 4-byte row are refused.
  EXPECT_EQ(SetVariableBytes(&Row("PageCount"), &two, 8, false), 0);
}

// Runs the reset twice, first with the jam bit set and then without it, so that only the
// PrinterStatus words make the difference.
TEST_F(StatusVariablesTest, ErrorsClearWhenTheirBitsAreGone) {
  // The device answers with the supported model: errors the status block
  // reports stay, the others follow PrinterStatus.
  for (const char* name : {"ErrPaperJam", "ErrJamZone", "ErrSupplies", "ErrCoverOpen"})
    ASSERT_TRUE(SetVariableDword(*port_, name, 5));
  SetWords(0, 0x8, 0);  // a jam still reported
  ClearChanged();
  ResetErrorVariables(*port_, false);
  DWORD v = 0;
  GetVariableDword(*port_, "ErrPaperJam", &v);
  EXPECT_EQ(v, 5u);
  GetVariableDword(*port_, "ErrSupplies", &v);
  EXPECT_EQ(v, 5u);

  SetWords(0, 0, 0);  // the jam is gone
  ClearChanged();
  ResetErrorVariables(*port_, true);
  GetVariableDword(*port_, "ErrPaperJam", &v);
  EXPECT_EQ(v, 0xFFFFFFFFu);
  GetVariableDword(*port_, "ErrJamZone", &v);
  EXPECT_EQ(v, 0xFFFFFFFFu);
  GetVariableDword(*port_, "ErrSupplies", &v);
  EXPECT_EQ(v, 5u);  // from the status block
  GetVariableDword(*port_, "ErrCoverOpen", &v);
  EXPECT_EQ(v, 5u);  // not rewritten here
  // The test never writes this row. The reset creates a missing block and fills all eight bytes,
  // not just the first word.
  StatusVariable& noPaper = Row("ErrNoPaper2");
  ASSERT_TRUE(noPaper.data);
  EXPECT_EQ(Bytes(noPaper.data.get(), 8), std::vector<BYTE>(8, 0xFF));
}

// The model mask stays the supported one, so the silent bit in the second word alone makes the
// device count as not answering.
TEST_F(StatusVariablesTest, SilentDeviceClearsCoverAndSuppliesAndPublishes) {
  AddNode(&fakeA_);
  for (const char* name : {"ErrSupplies", "ErrSupplies2", "ErrCoverOpen", "ErrHWError"})
    ASSERT_TRUE(SetVariableDword(*port_, name, 3));
  SetWords(0, kPrinterStatusSilent, 0);
  // Without this the mark from writing ErrHWError would still be set, and the forced publication
  // would send that row too.
  ClearChanged();
  ResetErrorVariables(*port_, false);
  for (const char* name : {"ErrSupplies", "ErrSupplies2", "ErrCoverOpen", "ErrHWError"}) {
    DWORD v = 0;
    GetVariableDword(*port_, name, &v);
    EXPECT_EQ(v, 0xFFFFFFFFu) << name;
  }
  // Without publish only the three forced ones went out.
  EXPECT_EQ(fakeA_.Count("ErrCoverOpen"), 1u);
  EXPECT_EQ(fakeA_.Count("ErrSupplies2"), 1u);
  // Its value was cleared like the others, but without `publish` the general step does not mark
  // the row.
  EXPECT_EQ(fakeA_.Count("ErrHWError"), 0u);
  EXPECT_EQ(fakeA_.LastWords("ErrSupplies"), std::vector<DWORD>{0xFFFFFFFF});
}

TEST_F(StatusVariablesTest, DisplayResetsOnlyForASilentDevice) {
  AddNode(&fakeA_);
  // A new port starts with the reset values (its model is not known yet).
  DWORD toner = 0;
  ASSERT_TRUE(GetVariableDword(*port_, "TonerRemain", &toner));
  EXPECT_EQ(toner, 0xFFFFFFFFu);
  ASSERT_TRUE(SetVariableDword(*port_, "IconState", 1));
  ASSERT_TRUE(SetVariableDword(*port_, "TonerRemain", 50));
  BYTE display[132] = {16};
  ASSERT_EQ(SetVariableData(&Row("PrinterDisplay"), display, false), 1);
  // Count 1 and one 12-byte record, 16 bytes together. It differs from the default, so the later
  // reset has a change to make.
  const DWORD oneTray[4] = {1, 0x00010001, 0x00000009, 3};
  ASSERT_EQ(SetVariableBytes(&Row("PrinterBinConfig"), oneTray, 16, false), 1);
  ResetDisplayVariables(*port_, true);
  DWORD v = 0;
  GetVariableDword(*port_, "IconState", &v);
  EXPECT_EQ(v, 1u);  // the device answers with the supported model

  // No shared bit with the supported mask, so the device counts as not answering although no
  // silent bit is set.
  port_->device.modelMask = 0;  // another model
  fakeA_.Clear();
  ResetDisplayVariables(*port_, true);
  EXPECT_EQ(fakeA_.LastWords("IconState"), std::vector<DWORD>{0xFFFFFFFF});
  EXPECT_EQ(fakeA_.LastWords("TonerRemain"), std::vector<DWORD>{0xFFFFFFFF});
  EXPECT_EQ(fakeA_.Last("PrinterDisplay"), std::vector<BYTE>(132, 0));
  const std::vector<BYTE> bins = fakeA_.Last("PrinterBinConfig");
  ASSERT_EQ(bins.size(), 4u + 4 * 12);
  // In little-endian order: the count 4, then 2001 (0x07D1) twice, paper size 0xFFFF and level
  // 255.
  const BYTE first[] = {4, 0, 0, 0, 0xD1, 0x07, 0xD1, 0x07, 0xFF, 0xFF, 255};
  EXPECT_EQ(std::vector<BYTE>(bins.begin(), bins.begin() + 11), Bytes(first, sizeof first));
  // Byte 28 is 4 + 2 × 12, the start of the third record; the bypass tray comes first, so this is
  // tray 2.
  const BYTE third[] = {2, 0, 3, 0, 9, 0, 249};  // tray 2: {2, 3, 9, 249}
  EXPECT_EQ(std::vector<BYTE>(bins.begin() + 28, bins.begin() + 35), Bytes(third, sizeof third));

  fakeA_.Clear();
  ResetDisplayVariables(*port_, true);  // nothing changed: nothing sent
  EXPECT_TRUE(fakeA_.accepted().empty());
}

TEST_F(StatusVariablesTest, JobBitPublishesOnlyWhenItChanges) {
  AddNode(&fakeA_);
  // The extra bit 0x4000000 must come through both changes, which shows that only the job bit is
  // touched.
  SetWords(0, 0, 0x4000000);
  ClearChanged();
  SetJobBit(*port_, true);
  EXPECT_EQ(fakeA_.LastWords("PrinterStatus"), Words(0, 0, 0x4000008));
  ASSERT_EQ(PortLog().size(), 1u);
  fakeA_.Clear();
  SetJobBit(*port_, true);
  EXPECT_EQ(fakeA_.Count("PrinterStatus"), 0u);
  // The port log still holds just the first entry, so the repeated call did not publish the port
  // status either.
  EXPECT_EQ(PortLog().size(), 1u);
  SetJobBit(*port_, false);
  EXPECT_EQ(fakeA_.LastWords("PrinterStatus"), Words(0, 0, 0x4000000));
}

// Of 0x4000008 only 0x8 may remain. The old first two words vanish, and the bidirectional kind
// puts 2048 in the second.
TEST_F(StatusVariablesTest, PrinterStatusResetKeepsTheJobBit) {
  port_->endpoint.kind |= kKindBidi;
  SetWords(0x200, 0x8, 0x4000008);
  ResetPrinterStatus(*port_, false);
  DWORD w[3];
  ASSERT_TRUE(GetPrinterStatus(*port_, w));
  EXPECT_EQ(std::vector<DWORD>(w, w + 3), Words(0, kPrinterStatusBidi, kPrinterStatusJobBit));
}

TEST_F(StatusVariablesTest, JobStatusNeedsABoundCurrentNode) {
  UpdateJobStatusBits(*port_, kJobStatusStarted, true);
  DWORD v = 0;
  // Holds whether the row has no data or holds 0; either way the call without a current node set
  // no bit.
  EXPECT_FALSE(GetVariableDword(*port_, "JobStatus", &v) && v);
  PrinterNode& node = AddNode(&fakeA_);
  // AddNode only appends to the port's list, so the current node has to be set separately.
  port_->currentNode = &node;
  UpdateJobStatusBits(*port_, kJobStatusStarted | kJobStatusModePrinter, true);
  // The first call gives 0x01000001 and this one leaves 0x01000000. Both change the value, hence
  // two publications.
  UpdateJobStatusBits(*port_, kJobStatusStarted, false);
  ASSERT_EQ(fakeA_.Count("JobStatus"), 2u);
  EXPECT_EQ(fakeA_.LastWords("JobStatus"), std::vector<DWORD>{kJobStatusModePrinter});
}

TEST_F(StatusVariablesTest, ExtStatusCarriesThePortBits) {
  port_->endpoint.kind |= kKindBidi;
  InitPrinterExtStatus(*port_);
  DWORD v = 0;
  ASSERT_TRUE(GetVariableDword(*port_, "PrinterExtStatus", &v));
  // Open 0x1 and bidirectional 0x6 make 7, so clearing the low three bits must leave 0.
  EXPECT_EQ(v, kExtStatusPortOpen | kExtStatusBidi);
  AddNode(&fakeA_);
  ClearPrinterExtStatusLowBits(*port_);
  EXPECT_EQ(fakeA_.LastWords("PrinterExtStatus"), std::vector<DWORD>{0});
}

}  // namespace
}  // namespace jobmon::testing
