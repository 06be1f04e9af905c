// The finishing preview's record over the sample model: its own settings,
// the core driver's colour mode, and options a test adds.
#include <gtest/gtest.h>

#include <string>

#include "ui/paper/finishing_layers.h"
#include "ui/paper/finishing_state.h"
#include "ui/testing/sample_model_fixture.h"

namespace sheetui {
namespace {

class FinishingStateSampleTest : public testing::SampleModelTest {
 protected:
  void SetUp() override {
    // "3Up" and "5x5" are options that the chains in ComputeFinishingPreviewState do not list, so
    // they exercise the fall-back values 32 and 0x0404. "1x2" is there as a listed grid to switch
    // to.
    Load(R"(*Feature: MultipleUp
{
    *Option: 3Up
    {
        *rcNameID: STR.4886
    }
}
*Feature: PosterMode
{
    *rcNameID: STR.4887
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: 5x5
    *Option: 5x5
    {
        *rcNameID: STR.4888
    }
    *Option: 1x2
    {
        *rcNameID: STR.4888
    }
}
)");
  }
  // Computes a new record on each call, so a test sees the settings as they are at that moment.
  // EXPECT is used because an ASSERT cannot stand in a function that returns a value.
  FinishingPreviewState State(const std::string& pdl = "PCL") {
    FinishingPreviewState state;
    EXPECT_TRUE(ComputeFinishingPreviewState(&dataMgr_, pdl, &state));
    return state;
  }
};

TEST_F(FinishingStateSampleTest, TheSamplesSettingsGiveAPlainOneSidedPage) {
  const FinishingPreviewState s = State();
  EXPECT_EQ(s.orientation, 1);
  EXPECT_EQ(s.sheetOrientation, 1);
  EXPECT_EQ(s.pagesPerSheet, 1);
  EXPECT_EQ(s.pageLayout, 0);
  EXPECT_EQ(s.duplex, 1);
  EXPECT_EQ(s.ohpInsert, 0);
  EXPECT_EQ(s.separators, 0);
  EXPECT_EQ(s.mixedSize, 0);
  EXPECT_EQ(s.stapleMark, 0);
  EXPECT_EQ(s.posterGrid, 0x0404);  // 5x5
  // Passes the computed record on to the layer builder, so the two are tested together. The size
  // is asserted first because the lines after it index the list.
  FinishingLayerList layers;
  EXPECT_TRUE(BuildFinishingLayers(s, FinishingLanguage::Of("PCL"), layers));
  ASSERT_GE(layers.size(), 2u);
  EXPECT_EQ(layers[0].id, 23301);
  EXPECT_EQ(layers[1].id, 23303);
}

TEST_F(FinishingStateSampleTest, ChangedSettingsReachTheRecord) {
  // The settings add up through this test: each step keeps what the earlier ones set.
  ASSERT_EQ(dataMgr_.SetCurrentOption("StapleInMenu", "Staple1"), S_OK);
  EXPECT_EQ(State().stapleMark, 2);  // the top left corner, sizes not mixed
  // "Staple1" is still chosen, so the mark goes from 2 to 9 through the mixed sizes alone.
  ASSERT_EQ(dataMgr_.SetCurrentOption("EnableMixSizePrint", "True"), S_OK);
  EXPECT_EQ(State().stapleMark, 9);
  EXPECT_EQ(State().mixedSize, 1);
  ASSERT_EQ(dataMgr_.SetCurrentOption("MultipleUp", "3Up"), S_OK);
  EXPECT_EQ(State().pagesPerSheet, 32);
  ASSERT_EQ(dataMgr_.SetCurrentOption("PosterMode", "1x2"), S_OK);
  EXPECT_EQ(State().posterGrid, 0x0102);
  ASSERT_EQ(dataMgr_.SetCurrentOption("Duplex", "DuplexLongEdge"), S_OK);
  EXPECT_EQ(State().duplex, 2);
}

}  // namespace
}  // namespace sheetui
