/*
 * Checks finishing adapters, several of which split one device feature, such as offset stacking,
 * folding, accounting or the job type, over two ids. What one id may write can depend on what its
 * partner reads, so the write tests put a starting option, write one id and compare the whole
 * feature option afterwards. A description has to be started before an option is put. Folding and
 * punching also consult ids 465 and 1360, which StartMapped supplies as plain features and some
 * tests leave out to show what happens without them.
 */
#include "framework/ddm/ddm_adpt_finishing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/testing/ddm_adapter_fixture.h"

namespace Kppf {
namespace {

using testing::DescriptionBuilder;

class FinishingDdmTest : public testing::DdmAdapterTest {
 protected:
  // The finishing features of a PCL device; "Weird" options are unknown to
  // the adapters' tables.
  static void Finishing(DescriptionBuilder& d) {
    d.Feature("PDLKind", {"PCL", "PS", "QWL", "TRNL"});
    d.Feature("OffsetStacking", {"None", "OffsetPerSet", "OffsetPerJob", "OffsetPerPage", "OffsetPerCollate", "Weird"});
    d.Feature("FoldingType", {"Off", "BiFoldSingleInside", "BiFoldSingleOutside", "BiFoldMutiple",
                              "BiFoldAndStapleMultiple", "CTriFoldSingleInside", "CTriFoldSingleOutside",
                              "ZTriFoldSingleInside", "ZTriFoldSingleOutside", "Weird"});
    d.Feature("AccountingSystem", {"None", "Standard", "UseTool"});
    d.Feature("PunchHoleInMenu", {"None", "2Hole", "4Hole", "3Hole", "CoilPunch", "CoilPunchTab", "5Hole"});
    d.Feature("EnableMixSizePrint", {"False", "True"});
    d.Feature("StapleInMenu", {"Off", "Staple1", "Staple2", "Booklet"});
    d.Feature("JobType", {"NormalPrint", "SecurePrint", "SamplePrint", "SaveToMailBox", "DelayedPrint", "Fax",
                          "PrivateMailBox", "PublicMailBox", "Form", "Copy"});
  }
  // Finishing plus the ids that the folding and punching adapters read.
  void StartMapped() {
    DescriptionBuilder d;
    Finishing(d);
    // As features of their own, 465 and 1360 can be set apart from FoldingType and
    // PunchHoleInMenu, so the tables can combine them freely.
    MappedInteger(d, "FoldStaple", 465);
    MappedInteger(d, "TabCoatUse", 1360);
    StartDdm(d);
  }
};

// ---- offset stacking

TEST_F(FinishingDdmTest, OffsetStackingReadsAsTwoIds) {
  StartMapped();
  // One option is split over two ids, and the id it does not belong to reads 0 instead of failing:
  // OffsetPerJob is 331 = 1 and 474 = 0. An option in neither table fails both.
  struct Case {
    const char* option;
    const char* perSetOrJob;
    const char* perPageOrCollate;
  } cases[] = {
      {"None", "0", "0"},         {"OffsetPerSet", "2", "0"},     {"OffsetPerJob", "1", "0"},
      {"OffsetPerPage", "0", "1"}, {"OffsetPerCollate", "0", "2"}, {"Weird", "E_FAIL", "E_FAIL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    Put("OffsetStacking", c.option);
    EXPECT_EQ(ReadId(331), c.perSetOrJob);
    EXPECT_EQ(ReadId(474), c.perPageOrCollate);
  }
  EXPECT_EQ(List(331), (std::vector<int32_t>{0, 2, 1}));
  EXPECT_EQ(List(474), (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(FinishingDdmTest, OffsetStackingWritesPerPageOnlyWithoutSetOrJobOffset) {
  StartMapped();
  // Id 331 has precedence. A write of 474 changes nothing unless 331 reads 0, so OffsetPerJob
  // survives 474 = 1, while a write of 331 replaces a per-page offset directly. Unknown values
  // such as 474 = 3 or 331 = 7 are ignored too. Since all these cases answer S_OK, the option left
  // behind is the sole evidence.
  struct Case {
    const char* start;
    WORD id;
    int32_t value;
    const char* after;
  } cases[] = {
      {"OffsetPerJob", 474, 1, "OffsetPerJob"},  // 331 reads 1: nothing changes
      {"OffsetPerSet", 474, 2, "OffsetPerSet"},
      {"Weird", 474, 1, "Weird"},                // 331 cannot be read
      {"None", 474, 1, "OffsetPerPage"},
      {"None", 474, 2, "OffsetPerCollate"},
      {"OffsetPerCollate", 474, 0, "None"},
      {"None", 474, 3, "None"},
      {"OffsetPerPage", 331, 0, "None"},
      {"None", 331, 1, "OffsetPerJob"},
      {"OffsetPerPage", 331, 2, "OffsetPerSet"},
      {"OffsetPerSet", 331, 7, "OffsetPerSet"},
      {"OffsetPerSet", 331, -1, "OffsetPerSet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " " + std::to_string(c.id) + "=" + std::to_string(c.value));
    Put("OffsetStacking", c.start);
    EXPECT_EQ(WriteId(c.id, c.value), S_OK);
    EXPECT_EQ(Now("OffsetStacking"), c.after);
  }
}

// ---- folding

TEST_F(FinishingDdmTest, FoldKindKeepsTheInsideOrOutsideChoice) {
  // Each step starts from the option left by the one before, so the order of the writes matters.
  // 448 picks the kind and carries the side over; 450 picks the side and carries the kind over.
  // Kind 3 written on ZTriFoldSingleOutside thus gives CTriFoldSingleOutside.
  StartMapped();
  Put("FoldingType", "ZTriFoldSingleOutside");
  EXPECT_EQ(WriteId(448, 3), S_OK);
  EXPECT_EQ(Now("FoldingType"), "CTriFoldSingleOutside");
  EXPECT_EQ(WriteId(450, 0), S_OK);
  EXPECT_EQ(Now("FoldingType"), "CTriFoldSingleInside");
  EXPECT_EQ(WriteId(448, 4), S_OK);
  EXPECT_EQ(Now("FoldingType"), "BiFoldSingleInside");
  EXPECT_EQ(WriteId(450, 1), S_OK);
  EXPECT_EQ(Now("FoldingType"), "BiFoldSingleOutside");
  EXPECT_EQ(WriteId(448, 2), S_OK);
  EXPECT_EQ(Now("FoldingType"), "ZTriFoldSingleOutside");
}

TEST_F(FinishingDdmTest, FoldingWrites) {
  StartMapped();
  // Writing one half of the fold needs the other half first, so with Weird even 448 = 0 fails. The
  // side applies to single folds: 450 = 1 on Off or BiFoldMutiple succeeds without a change. Kind
  // 5 drops the side and asks id 465 instead: 2 selects BiFoldAndStapleMultiple, 0 and 1 select
  // BiFoldMutiple. Kinds 1, 6 and -1 fail.
  struct Case {
    const char* start;
    const char* staple;  // what id 465 reads
    WORD id;
    int32_t value;
    HRESULT hr;
    const char* after;
  } cases[] = {
      {"Off", "0", 450, 1, S_OK, "Off"},  // no single fold: nothing to turn outside
      {"BiFoldMutiple", "0", 450, 1, S_OK, "BiFoldMutiple"},
      {"CTriFoldSingleInside", "0", 450, 1, S_OK, "CTriFoldSingleOutside"},
      {"CTriFoldSingleInside", "0", 450, 2, E_FAIL, "CTriFoldSingleInside"},
      {"Off", "0", 448, 2, S_OK, "ZTriFoldSingleInside"},
      {"CTriFoldSingleOutside", "0", 448, 0, S_OK, "Off"},
      {"Off", "2", 448, 5, S_OK, "BiFoldAndStapleMultiple"},
      {"Off", "1", 448, 5, S_OK, "BiFoldMutiple"},
      {"ZTriFoldSingleOutside", "0", 448, 5, S_OK, "BiFoldMutiple"},
      {"Off", "0", 448, 1, E_FAIL, "Off"},
      {"Off", "0", 448, 6, E_FAIL, "Off"},
      {"Off", "0", 448, -1, E_FAIL, "Off"},
      {"Weird", "0", 448, 0, E_FAIL, "Weird"},  // 450 cannot be read
      {"Weird", "0", 450, 0, E_FAIL, "Weird"},  // 448 cannot be read
      {"CTriFoldSingleInside", "0", 331, 1, S_OK, "CTriFoldSingleInside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " " + std::to_string(c.id) + "=" + std::to_string(c.value));
    Put("FoldingType", c.start);
    Put("FoldStaple", c.staple);
    if (c.id == 331) {
      // An id the adapter does not claim reaches it only directly.
      CDdmAdapter* adapter = Ddm().FindAdapter(448);
      ASSERT_NE(adapter, nullptr);
      // The folding adapter answers S_OK for an id it does not handle and writes nothing; the
      // accounting adapter fails in the same case.
      EXPECT_EQ(adapter->SetValue(nullptr, 0, c.id, c.value), c.hr);
    } else {
      EXPECT_EQ(WriteId(c.id, c.value), c.hr);
    }
    EXPECT_EQ(Now("FoldingType"), c.after);
  }
}

TEST_F(FinishingDdmTest, FoldingReadsAndLists) {
  StartMapped();
  struct Case {
    const char* option;
    const char* kind;
    const char* outside;
  } cases[] = {
      {"Off", "0", "0"},
      {"BiFoldSingleOutside", "4", "1"},
      {"BiFoldAndStapleMultiple", "5", "0"},
      {"CTriFoldSingleInside", "3", "0"},
      {"ZTriFoldSingleOutside", "2", "1"},
      {"Weird", "E_FAIL", "E_FAIL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    Put("FoldingType", c.option);
    EXPECT_EQ(ReadId(448), c.kind);
    EXPECT_EQ(ReadId(450), c.outside);
  }
  // Kind 5 is listed once although two options can result from writing it.
  EXPECT_EQ(List(448), (std::vector<int32_t>{0, 4, 5, 3, 2}));
  EXPECT_EQ(List(450), (std::vector<int32_t>{0, 1}));
}

TEST_F(FinishingDdmTest, MultipleFoldNeedsTheStapleIdMapped) {
  DescriptionBuilder d;
  Finishing(d);
  StartDdm(d);
  // Kind 5 cannot choose between its two options without id 465, so it fails and the fold stays
  // Off. Kind 3 does not need 465 and works.
  EXPECT_EQ(WriteId(448, 5), E_FAIL);
  EXPECT_EQ(Now("FoldingType"), "Off");
  EXPECT_EQ(WriteId(448, 3), S_OK);
  EXPECT_EQ(Now("FoldingType"), "CTriFoldSingleInside");
}

// ---- accounting

TEST_F(FinishingDdmTest, AccountingWrites) {
  StartMapped();
  // 5203 is accounting on or off, 5186 the UseTool mode within it. Switching on keeps an active
  // mode, so UseTool is not reset to Standard; switching off takes UseTool straight to None. 5186
  // = 1 also switches accounting on from None, whereas 5186 = 0 steps UseTool back to Standard and
  // leaves the other two options alone.
  struct Case {
    const char* start;
    WORD id;
    int32_t value;
    HRESULT hr;
    const char* after;
  } cases[] = {
      {"UseTool", 5203, 1, S_OK, "UseTool"},  // an active mode stays
      {"Standard", 5203, 1, S_OK, "Standard"},
      {"None", 5203, 1, S_OK, "Standard"},
      {"UseTool", 5203, 0, S_OK, "None"},
      {"Standard", 5203, 2, E_FAIL, "Standard"},
      {"Standard", 5186, 1, S_OK, "UseTool"},
      {"None", 5186, 1, S_OK, "UseTool"},
      {"UseTool", 5186, 0, S_OK, "Standard"},
      {"None", 5186, 0, S_OK, "None"},
      {"Standard", 5186, 0, S_OK, "Standard"},
      {"UseTool", 5186, -1, E_FAIL, "UseTool"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " " + std::to_string(c.id) + "=" + std::to_string(c.value));
    Put("AccountingSystem", c.start);
    EXPECT_EQ(WriteId(c.id, c.value), c.hr);
    EXPECT_EQ(Now("AccountingSystem"), c.after);
  }
  CDdmAdapter* adapter = Ddm().FindAdapter(5203);
  ASSERT_NE(adapter, nullptr);
  EXPECT_EQ(adapter->SetValue(nullptr, 0, 331, 0), E_FAIL);
}

TEST_F(FinishingDdmTest, AccountingReads) {
  StartMapped();
  const char* rows[][3] = {{"None", "0", "0"}, {"Standard", "1", "0"}, {"UseTool", "1", "1"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row[0]);
    Put("AccountingSystem", row[0]);
    EXPECT_EQ(ReadId(5203), row[1]);
    EXPECT_EQ(ReadId(5186), row[2]);
  }
  EXPECT_EQ(List(5203), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(List(5186), (std::vector<int32_t>{0, 1}));
}

// ---- punching

TEST_F(FinishingDdmTest, PunchHolesRead) {
  StartMapped();
  // 0 covers both None and 2Hole, so this id cannot tell whether punching is on; id 344 reads 0
  // for None alone. CoilPunchTab collapses into 3 and is told apart by id 1360.
  const char* rows[][2] = {{"None", "0"},      {"2Hole", "0"},        {"4Hole", "1"},      {"3Hole", "2"},
                           {"CoilPunch", "3"}, {"CoilPunchTab", "3"}, {"5Hole", "E_FAIL"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row[0]);
    Put("PunchHoleInMenu", row[0]);
    EXPECT_EQ(ReadId(445), row[1]);
  }
  EXPECT_EQ(List(445), (std::vector<int32_t>{0, 2, 1}));
}

TEST_F(FinishingDdmTest, PunchHolesWrite) {
  StartMapped();
  // The values do not follow the hole count: 1 is 4Hole and 2 is 3Hole. Writing 0 switches
  // punching on from None. 3 takes the tab choice from id 1360: starting at 3Hole, 1360 = 0 gives
  // CoilPunch and 1360 = 1 gives CoilPunchTab.
  struct Case {
    const char* start;
    const char* tabs;  // what id 1360 reads
    int32_t value;
    HRESULT hr;
    const char* after;
  } cases[] = {
      {"None", "0", 0, S_OK, "2Hole"},
      {"None", "0", 1, S_OK, "4Hole"},
      {"None", "0", 2, S_OK, "3Hole"},
      {"CoilPunchTab", "1", 3, S_OK, "CoilPunchTab"},
      {"3Hole", "0", 3, S_OK, "CoilPunch"},
      {"3Hole", "1", 3, S_OK, "CoilPunchTab"},
      {"3Hole", "0", 4, E_FAIL, "3Hole"},
      {"3Hole", "0", -1, E_FAIL, "3Hole"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " 445=" + std::to_string(c.value));
    Put("PunchHoleInMenu", c.start);
    Put("TabCoatUse", c.tabs);
    EXPECT_EQ(WriteId(445, c.value), c.hr);
    EXPECT_EQ(Now("PunchHoleInMenu"), c.after);
  }
}

// Without a mapped 1360 the tab choice is the coil-punch-with-tabs id, read
// from the punch feature itself.
TEST_F(FinishingDdmTest, CoilPunchTabsFollowThePunchFeatureWithoutMapping) {
  DescriptionBuilder d;
  Finishing(d);
  StartDdm(d);
  Put("PunchHoleInMenu", "3Hole");
  EXPECT_EQ(WriteId(445, 3), S_OK);
  EXPECT_EQ(Now("PunchHoleInMenu"), "CoilPunch");
  // 1360 now reads 1 because of the option itself, so writing 3 keeps the tabs; from 3Hole it read
  // 0 and they were not added.
  Put("PunchHoleInMenu", "CoilPunchTab");
  EXPECT_EQ(WriteId(445, 3), S_OK);
  EXPECT_EQ(Now("PunchHoleInMenu"), "CoilPunchTab");
}

// The write succeeds even where the feature refuses the option: callers by
// id cannot tell a refused write from a performed one.
TEST_F(FinishingDdmTest, RefusedWritesReportSuccess) {
  DescriptionBuilder d;
  d.Feature("PDLKind", {"PCL"});
  DescriptionBuilder::Lock(d.Feature("PunchHoleInMenu", {"None", "2Hole", "4Hole"}), "None");
  DescriptionBuilder::Lock(d.Feature("StapleInMenu", {"Off", "Staple1", "Staple2"}), "Off");
  DescriptionBuilder::Lock(d.Feature("JobType", {"NormalPrint", "SecurePrint", "Form"}), "NormalPrint");
  d.Customized();
  StartDdm(d);
  // Each feature is fixed by the administrator's customisation.
  EXPECT_EQ(WriteId(445, 1), S_OK);
  // The refusal shows in the option alone, so a caller that must know has to read it back. Id 326
  // differs: it hands the failure of its own writes to the caller.
  EXPECT_EQ(Now("PunchHoleInMenu"), "None");
  EXPECT_EQ(WriteId(342, 2), S_OK);
  EXPECT_EQ(Now("StapleInMenu"), "Off");
  EXPECT_EQ(WriteId(334, 1), S_OK);
  EXPECT_EQ(WriteId(336, 1), S_OK);
  EXPECT_EQ(Now("JobType"), "NormalPrint");
}

// ---- mixed-size stapling and punching

TEST_F(FinishingDdmTest, MixedSizeStapleAndPunchRead) {
  StartMapped();
  // With the flag False both ids read 0. With it True, Off is 0, Staple1 is 1, and Staple2 and
  // Booklet are 2; for punching anything but None is 1, even 5Hole, which id 445 cannot read.
  struct Case {
    const char* mixed;
    const char* staple;
    const char* punch;
    const char* stapleValue;
    const char* punchValue;
  } cases[] = {
      {"False", "Staple2", "3Hole", "0", "0"}, {"True", "Staple1", "None", "1", "0"},
      {"True", "Off", "2Hole", "0", "1"},      {"True", "Staple2", "CoilPunch", "2", "1"},
      {"True", "Booklet", "5Hole", "2", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mixed) + " " + c.staple + " " + c.punch);
    Put("EnableMixSizePrint", c.mixed);
    Put("StapleInMenu", c.staple);
    Put("PunchHoleInMenu", c.punch);
    EXPECT_EQ(ReadId(342), c.stapleValue);
    EXPECT_EQ(ReadId(343), c.punchValue);
  }
  EXPECT_EQ(List(342), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(List(343), (std::vector<int32_t>{0, 1}));
}

TEST_F(FinishingDdmTest, MixedSizeStapleWritesAndPunchIsReadOnly) {
  StartMapped();
  Put("EnableMixSizePrint", "True");
  // 9 acts like 0 and switches the staple off. The second 2 puts Staple2 back before it; without
  // that the feature would already be Off and the last row would prove nothing.
  const std::pair<int32_t, const char*> writes[] = {{1, "Staple1"}, {2, "Staple2"}, {0, "Off"}, {2, "Staple2"},
                                                    {9, "Off"}};
  for (const auto& [value, after] : writes) {
    SCOPED_TRACE(value);
    EXPECT_EQ(WriteId(342, value), S_OK);
    EXPECT_EQ(Now("StapleInMenu"), after);
  }
  Put("PunchHoleInMenu", "3Hole");
  // A write of 343 is accepted and dropped. The punch position 1542 of id 344 goes through this
  // id, so it changes nothing either.
  EXPECT_EQ(WriteId(343, 0), S_OK);
  EXPECT_EQ(Now("PunchHoleInMenu"), "3Hole");
  EXPECT_EQ(Now("EnableMixSizePrint"), "True");
}

TEST_F(FinishingDdmTest, MixedSizeWithoutItsFeature) {
  DescriptionBuilder d;
  d.Feature("PDLKind", {"PCL"});
  // Both features start switched on, so the 0 below comes from the missing EnableMixSizePrint and
  // not from Off.
  d.Feature("StapleInMenu", {"Off", "Staple1", "Staple2"}, "Staple2");
  d.Feature("PunchHoleInMenu", {"None", "2Hole"}, "2Hole");
  StartDdm(d);
  EXPECT_EQ(ReadId(342), "0");  // the staple id never fails
  EXPECT_EQ(ReadId(343), "E_FAIL");  // the punch id passes the failed read on
}

// ---- the DEVMODE of the call

TEST_F(FinishingDdmTest, ReadsAndWritesTheCallersDevmode) {
  StartMapped();
  Put("EnableMixSizePrint", "True");
  Put("FoldingType", "CTriFoldSingleInside");
  DEVMODEW devmode{};
  devmode.dmSize = sizeof devmode;
  // 474, 448, 450 and the 3 of 445 look up another id before they write, so these rows run the
  // nested reads as well. 343 is left to the read loop below, its write having no effect.
  const std::pair<WORD, int32_t> writes[] = {{331, 1}, {474, 1}, {448, 4}, {448, 5}, {450, 1}, {5203, 0},
                                             {5186, 1}, {445, 3}, {445, 0}, {342, 1}, {334, 1}, {336, 1}};
  for (const auto& [id, value] : writes) {
    SCOPED_TRACE(std::to_string(id) + "=" + std::to_string(value));
    // Structured bindings are captured by copy: clang 14 cannot capture them.
    EXPECT_TRUE(PassesDevmode(devmode, [&, id = id, value = value](DEVMODEW* dm, DWORD size) {
      Ddm().SetValue(dm, size, id, value);
    }));
  }
  for (WORD id : {331, 474, 448, 450, 5203, 5186, 445, 342, 343, 334, 336}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(PassesDevmode(devmode, [&](DEVMODEW* dm, DWORD size) {
      int32_t value = 0;
      Ddm().GetValue(dm, size, id, &value);
    }));
  }
}

// ---- job type

TEST_F(FinishingDdmTest, JobTypeReads) {
  StartMapped();
  // Form is the one job type here that 336 reports; 334 reads it as 0, the same as NormalPrint, so
  // both ids are needed to tell the two apart.
  const char* rows[][3] = {
      {"NormalPrint", "0", "0"},   {"SecurePrint", "1", "0"},    {"SamplePrint", "2", "0"},
      {"SaveToMailBox", "3", "0"}, {"DelayedPrint", "4", "0"},   {"Fax", "5", "0"},
      {"PrivateMailBox", "7", "0"}, {"PublicMailBox", "8", "0"}, {"Form", "0", "1"},
      {"Copy", "E_FAIL", "E_FAIL"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row[0]);
    Put("JobType", row[0]);
    EXPECT_EQ(ReadId(334), row[1]);
    EXPECT_EQ(ReadId(336), row[2]);
  }
}

TEST_F(FinishingDdmTest, JobTypeWrites) {
  StartMapped();
  // The codes of 334 have a gap at 6, which fails like the 9 beyond the end. 336 = 0 leaves
  // DelayedPrint alone, while 336 = 1 replaces it with Form.
  struct Case {
    WORD id;
    int32_t value;
    HRESULT hr;
    const char* after;
  } cases[] = {
      {334, 0, S_OK, "NormalPrint"},   {334, 1, S_OK, "SecurePrint"},    {334, 2, S_OK, "SamplePrint"},
      {334, 3, S_OK, "SaveToMailBox"}, {334, 4, S_OK, "DelayedPrint"},   {334, 5, S_OK, "Fax"},
      {334, 7, S_OK, "PrivateMailBox"}, {334, 8, S_OK, "PublicMailBox"}, {334, 6, E_FAIL, "DelayedPrint"},
      {334, 9, E_FAIL, "DelayedPrint"}, {336, 0, S_OK, "DelayedPrint"},  {336, 1, S_OK, "Form"},
      {336, 2, E_FAIL, "DelayedPrint"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + "=" + std::to_string(c.value));
    // A row that must change nothing needs a start other than NormalPrint, or an unwanted reset to
    // NormalPrint would go unnoticed.
    if (c.id == 336 || c.hr == E_FAIL) Put("JobType", "DelayedPrint");
    EXPECT_EQ(WriteId(c.id, c.value), c.hr);
    EXPECT_EQ(Now("JobType"), c.after);
  }
}

TEST_F(FinishingDdmTest, JobTypeListsFaxOnlyWhenOffered) {
  StartMapped();
  // 7 and 8 can be written but are not listed. In the second description just 5 disappears: 2, 3
  // and 4 stay listed although JobType does not offer them, so a listed value is no proof that its
  // option exists.
  EXPECT_EQ(List(334), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(List(336), (std::vector<int32_t>{0, 1}));
  DescriptionBuilder d;
  d.Feature("PDLKind", {"PCL"});
  d.Feature("JobType", {"NormalPrint", "SecurePrint", "Form"});
  StartDdm(d);
  EXPECT_EQ(List(334), (std::vector<int32_t>{0, 1, 2, 3, 4}));
  // Any other id reaching the adapter: an empty list that still succeeds.
  CDdmAdapter* adapter = Ddm().FindAdapter(334);
  ASSERT_NE(adapter, nullptr);
  std::vector<int32_t> values;
  EXPECT_TRUE(adapter->GetValueList(335, values));
  EXPECT_TRUE(values.empty());
}

TEST_F(FinishingDdmTest, JobTypeIdsExistOnlyOutsidePostScript) {
  DescriptionBuilder d;
  // PS comes first and is the language in force, although PCL is offered as well. JobType is
  // present, so the failing ids are due to PostScript and not to a missing feature.
  d.Feature("PDLKind", {"PS", "PCL"});
  d.Feature("JobType", {"NormalPrint", "Form"});
  d.Feature("OffsetStacking", {"None"});
  StartDdm(d);
  EXPECT_EQ(ReadId(334), "E_FAIL");
  EXPECT_EQ(ReadId(336), "E_FAIL");
  EXPECT_FALSE(Lists(334));
  EXPECT_EQ(ReadId(331), "0");  // the always-registered adapters answer
}

}  // namespace
}  // namespace Kppf
