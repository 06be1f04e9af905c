/*
 * Checks the punch, staple, margin and coil-tab ids against device descriptions built inside each
 * test. A test starts a description, puts the starting options, writes or reads by id and then
 * compares the feature options, because a result alone does not show which feature was touched.
 * Where the order of writes or a failing write matters, a feature is replaced by a recording one
 * that logs into a shared list and answers from a shared map; both are emptied before each test.
 */
#include "framework/ddm/ddm_adpt_finishing_position.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/settings/feature.h"
#include "framework/testing/ddm_adapter_fixture.h"

namespace Kppf {
namespace {

using testing::DescriptionBuilder;

// Every option write that reaches a feature of this class, in order, and a
// scripted answer per feature (S_OK and a real write when none is set).
std::vector<std::string> g_writes;
// Keyed by feature name. The presence of an entry is what counts: even an entry of S_OK would end
// the call before the real write.
std::map<std::string, HRESULT> g_refusals;

class RecordingFeature : public CFeature_PlugIn {
 public:
  using CFeature_PlugIn::CFeature_PlugIn;

  HRESULT SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs, DWORD count,
                     DWORD* written, DWORD* result) override {
    // Logged before the refusal is looked up, so a refused write still counts as tried.
    g_writes.push_back(std::string(pairs[0].pszFeature) + "=" + pairs[0].pszOption);
    const auto refusal = g_refusals.find(pairs[0].pszFeature);
    // Returning here skips the base class, so the option keeps its old value and the caller's
    // written and result stay untouched.
    if (refusal != g_refusals.end()) return refusal->second;
    return CFeature_PlugIn::SetOptions(devmode, size, resolve, pairs, count, written, result);
  }
};

class FinishingPositionDdmTest : public testing::DdmAdapterTest {
 protected:
  // Both containers are globals that outlive a test; without the clearing, a refusal set by one
  // test would also fail the writes of the next.
  void SetUp() override {
    testing::DdmAdapterTest::SetUp();
    g_writes.clear();
    g_refusals.clear();
  }

  // The finishing features; "Weird" options are in no position table.
  static void Positions(DescriptionBuilder& d, bool fourStaples) {
    d.Feature("PDLKind", {"PCL"});
    d.Feature("PunchHoleInMenu", {"None", "2Hole", "3Hole", "CoilPunch", "CoilPunchTab"});
    std::vector<std::string> staples = {"Off", "Staple1", "Staple2"};
    if (fourStaples) staples.push_back("Staple4");
    staples.push_back("Booklet");
    d.Feature("StapleInMenu", staples);
    d.Feature("1Staple", {"P_TL_L_TR", "P_TR_L_BR", "P_BL_L_TL", "P_BR_L_BL", "P_TL_L_TL", "Weird"});
    d.Feature("2Staple", {"P_L_L_T", "P_T_L_R", "P_B_L_L", "P_R_L_B", "Weird"});
    d.Feature("EnableMixSizePrint", {"False", "True"});
  }
  void StartPositions(bool fourStaples = true) {
    DescriptionBuilder d;
    Positions(d, fourStaples);
    // Ids 7, 267 and 295 become plain integer features, so a margin test can set orientation and
    // page count and see the raw code.
    MappedInteger(d, "Orientation", 7, "1");
    MappedInteger(d, "MarginCode", 267);
    MappedInteger(d, "PagesPerSheet", 295, "1");
    StartDdm(d);
  }
};

// ---- punch position

TEST_F(FinishingPositionDdmTest, PunchPositionReads) {
  StartPositions();
  // The rows show the order of the decisions: None gives 0 whatever the other two features hold,
  // then the mixed size gives 1542, and after that 2Staple is looked up, where P_L_L_T reads
  // 0x0303 = 771. An unknown position fails here, whereas the staple id falls back to a code.
  struct Case {
    const char* punch;
    const char* mixed;
    const char* position;
    const char* value;
  } cases[] = {
      {"None", "True", "P_T_L_R", "0"},  // no punching whatever the position
      {"None", "False", "Weird", "0"},
      {"2Hole", "True", "P_T_L_R", "1542"},
      {"3Hole", "False", "P_L_L_T", "771"},
      {"3Hole", "False", "P_T_L_R", "257"},
      {"3Hole", "False", "P_B_L_L", "514"},
      {"3Hole", "False", "P_R_L_B", "1028"},
      {"3Hole", "False", "Weird", "E_FAIL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.punch) + " " + c.mixed + " " + c.position);
    Put("PunchHoleInMenu", c.punch);
    Put("EnableMixSizePrint", c.mixed);
    Put("2Staple", c.position);
    EXPECT_EQ(ReadId(344), c.value);
  }
  EXPECT_EQ(List(344), (std::vector<int32_t>{0, 257, 514, 771, 1028, 1542}));
}

// A position write leaves the punch option alone. The rejected values include real staple codes:
// 259 (0x0103) is a one-point and 2827 (0x0B0B) a four-point position, and neither exists for
// punching.
TEST_F(FinishingPositionDdmTest, PunchPositionWrites) {
  StartPositions();
  struct Case {
    int32_t value;
    HRESULT hr;
    const char* punch;
    const char* position;
  } cases[] = {
      {257, S_OK, "3Hole", "P_T_L_R"},  // the punch itself is not written
      {1028, S_OK, "3Hole", "P_R_L_B"},
      {0, S_OK, "None", "P_L_L_T"},
      {1542, S_OK, "3Hole", "P_L_L_T"},  // id 343 takes it without a change
      {259, E_FAIL, "3Hole", "P_L_L_T"},
      {2827, E_FAIL, "3Hole", "P_L_L_T"},
      {-1, E_FAIL, "3Hole", "P_L_L_T"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Each row starts from the same pair, so a failing row proves that neither feature was
    // changed.
    Put("PunchHoleInMenu", "3Hole");
    Put("2Staple", "P_L_L_T");
    EXPECT_EQ(WriteId(344, c.value), c.hr);
    EXPECT_EQ(Now("PunchHoleInMenu"), c.punch);
    EXPECT_EQ(Now("2Staple"), c.position);
  }
}

// ---- staple position

TEST_F(FinishingPositionDdmTest, StaplePositionReads) {
  StartPositions();
  // With mixed-size printing on, a non-zero id 342 decides. Otherwise the staple count picks the
  // feature: Staple1 reads 1Staple, while Staple2 and Staple4 read 2Staple with different codes,
  // so P_L_L_T is 0x0303 = 771 or 0x0B0B = 2827. An option outside the tables does not fail but
  // reads as 516, 1028 or 3084, depending on the staple count. Booklet has no position code and
  // reads 0.
  struct Case {
    const char* mixed;
    const char* staple;
    const char* one;
    const char* two;
    const char* value;
  } cases[] = {
      {"True", "Staple1", "Weird", "Weird", "1542"},
      {"True", "Staple2", "Weird", "Weird", "1799"},
      {"True", "Off", "P_TL_L_TR", "P_L_L_T", "0"},
      {"False", "Off", "P_TL_L_TR", "P_L_L_T", "0"},
      {"False", "Staple1", "P_TL_L_TR", "Weird", "259"},
      {"False", "Staple1", "P_TR_L_BR", "Weird", "260"},
      {"False", "Staple1", "P_BL_L_TL", "Weird", "515"},
      {"False", "Staple1", "P_BR_L_BL", "Weird", "516"},
      {"False", "Staple1", "P_TL_L_TL", "Weird", "774"},
      {"False", "Staple1", "Weird", "P_L_L_T", "516"},
      {"False", "Staple2", "Weird", "P_L_L_T", "771"},
      {"False", "Staple2", "Weird", "P_T_L_R", "257"},
      {"False", "Staple2", "Weird", "P_B_L_L", "514"},
      {"False", "Staple2", "Weird", "Weird", "1028"},
      {"False", "Staple4", "Weird", "P_L_L_T", "2827"},
      {"False", "Staple4", "Weird", "P_T_L_R", "2313"},
      {"False", "Staple4", "Weird", "P_B_L_L", "2570"},
      {"False", "Staple4", "Weird", "Weird", "3084"},
      {"False", "Booklet", "P_TL_L_TR", "P_L_L_T", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mixed) + " " + c.staple + " " + c.one + " " + c.two);
    Put("EnableMixSizePrint", c.mixed);
    Put("StapleInMenu", c.staple);
    Put("1Staple", c.one);
    Put("2Staple", c.two);
    EXPECT_EQ(ReadId(326), c.value);
  }
}

// A staple count without its position feature is a failure, since 0 would claim that stapling is
// off. Off needs no position and still reads 0.
TEST_F(FinishingPositionDdmTest, StaplePositionWithoutItsPositionFeatures) {
  DescriptionBuilder d;
  d.Feature("PDLKind", {"PCL"});
  d.Feature("StapleInMenu", {"Off", "Staple1", "Staple2", "Staple4"});
  StartDdm(d);
  struct Case {
    const char* staple;
    const char* value;
  } cases[] = {{"Off", "0"}, {"Staple1", "E_FAIL"}, {"Staple2", "E_FAIL"}, {"Staple4", "E_FAIL"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.staple);
    Put("StapleInMenu", c.staple);
    EXPECT_EQ(ReadId(326), c.value);
  }
}

TEST_F(FinishingPositionDdmTest, StaplePositionReadsZeroWithoutAStapleFeature) {
  DescriptionBuilder d;
  d.Feature("PDLKind", {"PCL"});
  d.Feature("2Staple", {"P_L_L_T"});
  StartDdm(d);
  EXPECT_EQ(ReadId(326), "0");
}

// The three features start on options that no position code writes, Booklet and Weird, so a row
// shows which of them was touched. 0x10103 has the low half 0x0103 = 259 and is still rejected:
// the whole 32-bit value counts here, unlike the margin edge, which drops the upper half.
TEST_F(FinishingPositionDdmTest, StaplePositionWrites) {
  StartPositions();
  struct Case {
    int32_t value;
    HRESULT hr;
    const char* staple;
    const char* one;
    const char* two;
  } cases[] = {
      {0, S_OK, "Off", "Weird", "Weird"},
      {259, S_OK, "Staple1", "P_TL_L_TR", "Weird"},
      {260, S_OK, "Staple1", "P_TR_L_BR", "Weird"},
      {515, S_OK, "Staple1", "P_BL_L_TL", "Weird"},
      {516, S_OK, "Staple1", "P_BR_L_BL", "Weird"},
      {774, S_OK, "Staple1", "P_TL_L_TL", "Weird"},
      {257, S_OK, "Staple2", "Weird", "P_T_L_R"},
      {514, S_OK, "Staple2", "Weird", "P_B_L_L"},
      {771, S_OK, "Staple2", "Weird", "P_L_L_T"},
      {1028, S_OK, "Staple2", "Weird", "P_R_L_B"},
      {2313, S_OK, "Staple4", "Weird", "P_T_L_R"},
      {2570, S_OK, "Staple4", "Weird", "P_B_L_L"},
      {2827, S_OK, "Staple4", "Weird", "P_L_L_T"},
      {3084, S_OK, "Staple4", "Weird", "P_R_L_B"},
      {1542, S_OK, "Staple1", "Weird", "Weird"},  // id 342 at 1
      {1799, S_OK, "Staple2", "Weird", "Weird"},  // id 342 at 2
      {772, E_FAIL, "Booklet", "Weird", "Weird"},
      {0x10103, E_FAIL, "Booklet", "Weird", "Weird"},
      {-1, E_FAIL, "Booklet", "Weird", "Weird"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Put("StapleInMenu", "Booklet");
    Put("1Staple", "Weird");
    Put("2Staple", "Weird");
    EXPECT_EQ(WriteId(326, c.value), c.hr);
    EXPECT_EQ(Now("StapleInMenu"), c.staple);
    EXPECT_EQ(Now("1Staple"), c.one);
    EXPECT_EQ(Now("2Staple"), c.two);
  }
}

TEST_F(FinishingPositionDdmTest, FourStaplesClearTheMixedSizeStapleFirst) {
  StartPositions();
  // The exact list compared below counts on Put leaving no entry in g_writes, although it runs
  // after the replacement.
  Replace<RecordingFeature>("StapleInMenu");
  Replace<RecordingFeature>("2Staple");
  Put("EnableMixSizePrint", "True");
  Put("StapleInMenu", "Staple1");
  EXPECT_EQ(ReadId(326), "1542");
  EXPECT_EQ(WriteId(326, 2827), S_OK);
  // Id 342 at 0 turns the staple off before the four staples are set.
  EXPECT_EQ(g_writes, (std::vector<std::string>{"StapleInMenu=Off", "StapleInMenu=Staple4", "2Staple=P_L_L_T"}));
  // The mixed-size flag stays True, and id 342 reads Staple4 as 2, as it does Staple2 and Booklet.
  EXPECT_EQ(ReadId(342), "2");
  EXPECT_EQ(Now("StapleInMenu"), "Staple4");
}

// A refusal of StapleInMenu hits two of the three writes, the Off through id 342 and the Staple4.
// When both features refuse, the error of the position, written last, is returned in place of the
// earlier one.
TEST_F(FinishingPositionDdmTest, FourStapleResultPrefersThePositionFailure) {
  StartPositions();
  Replace<RecordingFeature>("StapleInMenu");
  Replace<RecordingFeature>("2Staple");
  struct Case {
    HRESULT staple;
    HRESULT position;
    HRESULT hr;
  } cases[] = {
      {E_ACCESSDENIED, E_OUTOFMEMORY, E_OUTOFMEMORY},
      {E_ACCESSDENIED, S_OK, E_ACCESSDENIED},
      {S_OK, E_OUTOFMEMORY, E_OUTOFMEMORY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.staple) + " " + std::to_string(c.position));
    g_writes.clear();
    g_refusals.clear();
    if (c.staple != S_OK) g_refusals["StapleInMenu"] = c.staple;
    if (c.position != S_OK) g_refusals["2Staple"] = c.position;
    EXPECT_EQ(WriteId(326, 2313), c.hr);
    // Every write is tried; none is undone.
    EXPECT_EQ(g_writes.size(), 3u);
  }
}

// 259 needs Staple1 in StapleInMenu and then P_TL_L_TR in 1Staple. The caller gets the error of
// the second write, yet the staple count has already moved from Off to Staple1, so a caller that
// needs all or nothing must restore it.
TEST_F(FinishingPositionDdmTest, TwoFeatureStapleWriteKeepsTheFirstWhenTheSecondFails) {
  StartPositions();
  Replace<RecordingFeature>("1Staple");
  Put("StapleInMenu", "Off");
  Put("1Staple", "Weird");
  g_refusals["1Staple"] = E_ACCESSDENIED;
  EXPECT_EQ(WriteId(326, 259), E_ACCESSDENIED);
  EXPECT_EQ(Now("StapleInMenu"), "Staple1");
  EXPECT_EQ(Now("1Staple"), "Weird");
}

TEST_F(FinishingPositionDdmTest, FourStapleCodesListedOnlyWithFourStaples) {
  StartPositions(true);
  EXPECT_EQ(List(326), (std::vector<int32_t>{0, 774, 259, 260, 516, 515, 257, 514, 771, 1028, 2313, 2570,
                                             2827, 3084, 1542, 1799}));
  StartPositions(false);
  EXPECT_EQ(List(326), (std::vector<int32_t>{0, 774, 259, 260, 516, 515, 257, 514, 771, 1028, 1542, 1799}));
}

// ---- margin edge

TEST_F(FinishingPositionDdmTest, MarginEdgeWritesByOrientationAndPagesPerSheet) {
  StartPositions();
  // Two sets of codes serve four cases. For edges 1, 2, 3, 4, portrait with page class 1 and
  // landscape with class 2 give 6, 8, 1, 2; portrait with class 2 and landscape with class 1 give
  // 5, 4, 3, 7. Edge 0 is code 0 in any case, so it succeeds even with orientation 3 and 6 pages.
  // -1 has the low half 65535 and fails, while -65533 is 0xFFFF0003 and counts as 3.
  struct Case {
    const char* orientation;
    const char* pages;
    int32_t value;
    HRESULT hr;
    const char* code;  // id 267 afterwards (9 before each write)
  } cases[] = {
      {"1", "2", 3, S_OK, "3"},  {"1", "4", 3, S_OK, "1"},  {"1", "1", 1, S_OK, "6"},
      {"1", "9", 2, S_OK, "8"},  {"1", "16", 4, S_OK, "2"}, {"1", "8", 1, S_OK, "5"},
      {"1", "32", 2, S_OK, "4"}, {"1", "2", 4, S_OK, "7"},  {"2", "1", 1, S_OK, "5"},
      {"2", "4", 2, S_OK, "4"},  {"2", "9", 3, S_OK, "3"},  {"2", "16", 4, S_OK, "7"},
      {"2", "2", 1, S_OK, "6"},  {"2", "8", 2, S_OK, "8"},  {"2", "32", 3, S_OK, "1"},
      {"2", "2", 4, S_OK, "2"},  {"1", "4", 0, S_OK, "0"},  {"3", "6", 0, S_OK, "0"},
      {"1", "6", 2, E_FAIL, "9"}, {"3", "1", 1, E_FAIL, "9"}, {"0", "1", 1, E_FAIL, "9"},
      {"1", "1", 5, E_FAIL, "9"},
      // Only the low 16 bits of the value count, read without a sign.
      {"1", "2", 0x10003, S_OK, "3"}, {"1", "2", 0x10000, S_OK, "0"},
      {"1", "2", -1, E_FAIL, "9"},    {"1", "2", -65533, S_OK, "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.orientation) + " " + c.pages + " 325=" + std::to_string(c.value));
    Put("Orientation", c.orientation);
    Put("PagesPerSheet", c.pages);
    // 9 lies outside the codes 0 to 8, so finding it afterwards proves that nothing was written.
    Put("MarginCode", "9");
    EXPECT_EQ(WriteId(325, c.value), c.hr);
    EXPECT_EQ(Now("MarginCode"), c.code);
  }
}

// Reading needs no orientation or page count, because a code belongs to one edge: 5 and 6 are edge
// 1, 4 and 8 edge 2, 1 and 3 edge 3, 2 and 7 edge 4.
TEST_F(FinishingPositionDdmTest, MarginEdgeReadsTheStoredCode) {
  StartPositions();
  const char* rows[][2] = {{"0", "0"}, {"1", "3"}, {"2", "4"}, {"3", "3"}, {"4", "2"},  {"5", "1"},
                           {"6", "1"}, {"7", "4"}, {"8", "2"}, {"9", "E_FAIL"}, {"100", "E_FAIL"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row[0]);
    Put("MarginCode", row[0]);
    EXPECT_EQ(ReadId(325), row[1]);
  }
  EXPECT_EQ(List(325), (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

TEST_F(FinishingPositionDdmTest, MarginEdgeDefaultsToPortraitSinglePages) {
  // Without ids 7 and 295 the edge is placed as for portrait, one page.
  DescriptionBuilder d;
  d.Feature("PDLKind", {"PCL"});
  MappedInteger(d, "MarginCode", 267);
  StartDdm(d);
  // Code 8 is edge 2 for portrait with one page; landscape with one page would give 4.
  EXPECT_EQ(WriteId(325, 2), S_OK);
  EXPECT_EQ(Now("MarginCode"), "8");
  EXPECT_EQ(ReadId(325), "2");
}

TEST_F(FinishingPositionDdmTest, MarginEdgeWithoutItsCodeFails) {
  DescriptionBuilder d;
  d.Feature("PDLKind", {"PCL"});
  StartDdm(d);
  EXPECT_EQ(ReadId(325), "E_FAIL");
  EXPECT_EQ(WriteId(325, 1), E_FAIL);
}

// ---- coil punching with tabs

TEST_F(FinishingPositionDdmTest, TabCoatPaper) {
  StartPositions();
  // Switching tabs off keeps the coil punching and leaves None or 3Hole as they are. 5 and -1 act
  // like 0. Switching tabs on from None turns punching on as well.
  struct Case {
    const char* start;
    int32_t value;
    const char* after;
    const char* reads;
  } cases[] = {
      {"CoilPunchTab", 0, "CoilPunch", "0"}, {"None", 0, "None", "0"},
      {"3Hole", 5, "3Hole", "0"},            {"None", 1, "CoilPunchTab", "1"},
      {"CoilPunch", 1, "CoilPunchTab", "1"}, {"CoilPunchTab", -1, "CoilPunch", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " 1360=" + std::to_string(c.value));
    Put("PunchHoleInMenu", c.start);
    EXPECT_EQ(WriteId(1360, c.value), S_OK);
    EXPECT_EQ(Now("PunchHoleInMenu"), c.after);
    EXPECT_EQ(ReadId(1360), c.reads);
  }
  EXPECT_EQ(List(1360), (std::vector<int32_t>{0, 1}));
}

// Even switching off fails here, since it depends on the current punch option.
TEST_F(FinishingPositionDdmTest, TabCoatPaperWithoutPunchFeatureFails) {
  DescriptionBuilder d;
  d.Feature("PDLKind", {"PCL"});
  StartDdm(d);
  EXPECT_EQ(ReadId(1360), "E_FAIL");
  EXPECT_EQ(WriteId(1360, 0), E_FAIL);
}

// ---- the DEVMODE of the call

TEST_F(FinishingPositionDdmTest, ReadsAndWritesTheCallersDevmode) {
  StartPositions();
  DEVMODEW devmode{};
  devmode.dmSize = sizeof devmode;
  const std::pair<WORD, int32_t> writes[] = {{344, 257}, {344, 0}, {326, 259}, {326, 771}, {326, 2827},
                                             {326, 0},   {1360, 1}};
  for (const auto& [id, value] : writes) {
    SCOPED_TRACE(std::to_string(id) + "=" + std::to_string(value));
    // Structured bindings are captured by copy: clang 14 cannot capture them.
    EXPECT_TRUE(PassesDevmode(devmode, [&, id = id, value = value](DEVMODEW* dm, DWORD size) {
      // The result does not matter here; the check is on the devmode and size that the write hands
      // on.
      Ddm().SetValue(dm, size, id, value);
    }));
  }
  for (WORD id : {344, 326, 1360}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(PassesDevmode(devmode, [&](DEVMODEW* dm, DWORD size) {
      int32_t value = 0;
      Ddm().GetValue(dm, size, id, &value);
    }));
  }
}

}  // namespace
}  // namespace Kppf
