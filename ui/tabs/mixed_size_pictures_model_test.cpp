// The mixed-size pictures over a real device model: the settings and the
// paper macros come from a built description through the data manager.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/constraints/cst_handler.h"
#include "framework/testing/cst_fixture.h"
#include "ui/entry/data_mgr.h"
#include "ui/tabs/mixed_layer_picture.h"
#include "ui/tabs/mixed_size_pictures.h"

namespace sheetui {
namespace {

// Runs both bitmap patterns and the layered picture against a model that each test builds with
// Make. The current picture values outlive a single test, so they are reset on both sides of it.
class MixPictureModelTest : public Kppf::testing::CstModelTest {
 protected:
  void SetUp() override {
    CstModelTest::SetUp();
    ResetMixPictureCurrentValues();
  }
  void TearDown() override {
    ResetMixPictureCurrentValues();
    // The data manager was given raw pointers to the handler and to the base fixture's manager, so
    // it goes first, then the handler, and the base tears down last.
    data_.reset();
    main_.reset();
    CstModelTest::TearDown();
  }
  // The paper is the description's default: the public paper size is not
  // set through the manager without a job's settings.
  void Make(const std::string& paper = "A4") {
    // A test may call Make again to start over from these defaults with another paper; settings
    // changed before that call do not count in the new model.
    Kppf::testing::DescriptionBuilder d;
    d.Feature("EnableMixSizePrint", {"False", "True"}, "True");
    d.Feature("PaperSize", {"A4", "A3", "B5", "B4", "Letter", "Tabloid", "Legal"}, paper);
    d.Feature("Orientation", {"Portrait", "Landscape"}, "Portrait");
    d.Feature("MixPageOrientation", {"Portrait", "Landscape"}, "Portrait");
    d.Feature("ImageRotation", {"Off", "Portrait", "Landscape", "All"}, "Off");
    d.Feature("ZFoldHalfSheet", {"Off", "On"}, "Off");
    d.Feature("ZFoldHalfSheetOrientation", {"LeftBind", "RightBind"}, "LeftBind");
    d.Feature("StapleInMenu", {"Off", "Staple1", "Staple2"}, "Off");
    d.Feature("PunchHoleInMenu", {"None", "2Hole", "3Hole", "5Hole"}, "None");
    d.Feature("FitToOrientation", {"Off", "On"}, "Off");
    d.Feature("BindPosition", {"Pattern1", "Pattern2"}, "Pattern1");
    // Legal is an option of PaperSize but stands in neither list, which gives the tests a paper
    // that is neither small nor big.
    d.Macro("CM_PaperSize_Small").With("*Return:", "LIST(A4,B5,Letter)");
    d.Macro("CM_PaperSize_Big").With("*Return:", "LIST(A3,B4,Tabloid)");
    Kppf::testing::CstModelOptions options;
    options.core += "feature PaperSize\noption A4\noption A3\noption B5\noption B4\noption Letter\noption Tabloid\n"
                    "option Legal\n";
    Start(d, options);
    // A fatal failure inside Start only leaves Start, so it is checked here before a handler is
    // built on its description.
    ASSERT_FALSE(HasFatalFailure());
    main_ = Kppf::CCstHandler::Create(Description(), &Manager());
    ASSERT_NE(main_, nullptr);
    data_ = std::make_unique<CDataMgr>();
    data_->SetDeviceModelMgr(&Manager());
    data_->SetConstraintHandler(main_.get());
  }
  Kppf::IDataMgr* Data() { return data_.get(); }

  std::unique_ptr<Kppf::ICstHandler> main_;
  std::unique_ptr<CDataMgr> data_;
};

TEST_F(MixPictureModelTest, TheSingleBitmapPicturesReadTheModel) {
  ASSERT_NO_FATAL_FAILURE(Make());
  const auto bitmaps = LoadMixBitmapMap();
  EXPECT_EQ(MixPictureBitmapId(Data(), true, bitmaps), 55800);
  SetCurrent("ZFoldHalfSheet", "On");
  SetCurrent("ZFoldHalfSheetOrientation", "RightBind");
  // Z-fold adds 8 and the right binding 1 to the first picture: 55800 + 9 = 55809.
  EXPECT_EQ(MixPictureBitmapId(Data(), true, bitmaps), 55809);
  SetCurrent("Orientation", "Landscape");
  EXPECT_EQ(MixPictureBitmapId(Data(), false, bitmaps), 56569);
  SetCurrent("PunchHoleInMenu", "5Hole");
  // 5Hole has no code in the field table, so the portrait sheet comes back although the
  // orientation is still Landscape.
  EXPECT_EQ(MixPictureBitmapId(Data(), true, bitmaps), 56568);

  // The second pattern: a big paper by the model's macro.
  ASSERT_NO_FATAL_FAILURE(Make("A3"));
  SetCurrent("ImageRotation", "All");
  SetCurrent("FitToOrientation", "On");
  SetCurrent("BindPosition", "Pattern2");
  // Big paper gives 2, the two Portrait defaults 0x10 and 0x100, rotation All 0x8000, and fit on
  // with Pattern2 0x210000.
  EXPECT_EQ(MixSecondPatternCode(Data()), 2 + 0x10 + 0x100 + 0x8000 + 0x210000);
  EXPECT_EQ(MixSecondPatternBitmapId(Data()), 27257);
  ASSERT_NO_FATAL_FAILURE(Make("Legal"));
  SetCurrent("Orientation", "Landscape");
  EXPECT_EQ(MixSecondPatternBitmapId(Data()), 27265);
}

TEST_F(MixPictureModelTest, TheLayeredPictureReadsTheModel) {
  ASSERT_NO_FATAL_FAILURE(Make());
  const MixLayerKeyMap keys = LoadMixLayerKeys();
  SetCurrent("ZFoldHalfSheet", "On");
  SetCurrent("Orientation", "Landscape");
  SetCurrent("ImageRotation", "Portrait");
  MixLayerState state;
  ASSERT_TRUE(ComputeMixLayerState(Data(), state));
  EXPECT_EQ(state, (MixLayerState{5, 138, kMixNoRow, 3, 4, 1, 1}));
  FinishingLayerList layers;
  BuildMixLayers(Data(), state, keys, layers);
  // Stops the test before layers[1] would be read out of range.
  ASSERT_GE(layers.size(), 2u);
  EXPECT_EQ(layers[1], (FinishingLayerRecord{26114, 96, -1, 3}));

  SetCurrent("EnableMixSizePrint", "False");
  ASSERT_TRUE(ComputeMixLayerState(Data(), state));
  // The list is reused, so it is emptied to let the exact comparison see the second build alone:
  // one layer with the plain landscape sheet.
  layers.clear();
  EXPECT_TRUE(BuildMixLayers(Data(), state, keys, layers));
  EXPECT_EQ(layers, (FinishingLayerList{{56569, 0, 0, 3}}));
}

}  // namespace
}  // namespace sheetui
