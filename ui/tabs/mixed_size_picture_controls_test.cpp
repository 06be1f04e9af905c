// The three pictures of the mixed-size dialog as controls: a picture window
// and the dialog's mixed-size check box on the stand-in window manager.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "compat/testing/debug_output.h"
#include "compat/testing/ui_fixture.h"
#include "framework/platform/text_conv.h"
#include "ui/tabs/mixed_layer_picture.h"
#include "ui/tabs/mixed_size_pictures.h"
#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

// This name is both the key under which the model lists the picture's resource and the text that
// opens every debugger trace in these tests.
constexpr char kPicture[] = "BMP_D010_MixBitmap";
constexpr int kPictureId = 3350;
constexpr int kCheckId = 3351;
constexpr RECT kPictureRect{10, 20, 87, 163};  // 77 x 143

// Stands in for the settings source. A test edits current, resources or macros directly, and the
// next query by a picture sees the edit without any notification.
class PictureDataMgr : public testing::ScriptedDataMgr {
 public:
  // Starts as an A4 portrait job. The remaining picture-code features are left out on purpose: the
  // first picture then keeps its process-wide start values for them, such as "None" for the punch.
  PictureDataMgr() {
    resources = {{kPicture, kPictureId}, {kMixSizeCheckItem, kCheckId}};
    macros["@CM_PaperSize_Small"] = {"A4", "B5", "Letter"};
    macros["@CM_PaperSize_Big"] = {"A3", "B4", "Tabloid"};
    current = {{"PaperSize", "A4"}, {"Orientation", "Portrait"}};
  }
  // Appends to options instead of replacing them. An unknown macro returns false and leaves
  // options as they were, so a paper absent from both lists belongs to neither class.
  bool EvaluateMacro(const std::string& macro, const std::string&, std::vector<std::string>& options) override {
    const auto it = macros.find(macro);
    if (it == macros.end()) return false;
    options.insert(options.end(), it->second.begin(), it->second.end());
    return true;
  }
  std::map<std::string, std::vector<std::string>> macros;
};

// Each picture with its repaint requests counted.
template <class Picture>
class Counting : public Picture {
 public:
  using Picture::Picture;
  // The flags of each request in call order, so the size gives the number of redraws and an empty
  // vector proves that none was asked for.
  std::vector<UINT> redraws;

 protected:
  void RedrawPicture(UINT flags) override {
    redraws.push_back(flags);
    // The qualified name bypasses virtual dispatch. A plain call would come back to this override
    // and recurse without end.
    Picture::RedrawPicture(flags);
  }
};

class MixPictureControlTest : public compat::testing::UiScriptTest {
 protected:
  void SetUp() override {
    // The option values of the first picture are shared by the whole process. Without this reset,
    // a feature the model omits would keep what an earlier test had set, and the expected bitmap
    // would depend on test order.
    ResetMixPictureCurrentValues();
    dialog_ = MakeWindow(nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, RECT{0, 0, 300, 200});
    // The control id has to equal the one the model gives for kPicture, because the picture finds
    // its window through that resource.
    picture_ = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE, kPictureId, kPictureRect);
    // The check box must be a child of the same dialog with the id listed for kMixSizeCheckItem.
    // The first picture asks the dialog for the button state by that id.
    check_ = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, kCheckId, RECT{100, 10, 200, 30}, u"Mix",
                        u"BUTTON");
  }
  void TearDown() override {
    ResetMixPictureCurrentValues();
    UiScriptTest::TearDown();
  }

  HWND dialog_ = nullptr;
  HWND picture_ = nullptr;
  HWND check_ = nullptr;
  // Pictures keep a plain pointer to this model. They are locals of the test bodies, so they are
  // gone before the fixture destroys it.
  PictureDataMgr model_;
};

TEST_F(MixPictureControlTest, FirstPictureFollowsTheCheckBoxAndRedrawsAtEveryRefresh) {
  Counting<CBitmapCtrl_MixBitmap> picture(nullptr, &model_, dialog_, kPicture);
  ASSERT_EQ(picture.GetWindow(), picture_);
  // 768 generated combinations plus the two plain sheets. The count also shows that no two codes
  // collide, since a duplicate would shrink the map.
  EXPECT_EQ(picture.GetBitmapMap().size(), 770u);
  EXPECT_EQ(picture.GetBitmapNumber(), 56568u);
  model_.current["Orientation"] = "Landscape";
  model_.current["ZFoldHalfSheet"] = "On";
  // With the box clear, only the orientation counts. The Z-fold set just above has no effect on
  // the number.
  EXPECT_EQ(picture.GetBitmapNumber(), 56569u);
  CheckDlgButton(dialog_, kCheckId, BST_CHECKED);
  model_.current["Orientation"] = "Portrait";
  // Small paper gives 1 << 10 and the Z-fold 1 << 2, so the code is 1028. That is entry 8 of the
  // generated table, hence 55800 + 8.
  EXPECT_EQ(picture.GetBitmapNumber(), 55808u);
  model_.current["ZFoldHalfSheetOrientation"] = "RightBind";
  // RightBind adds 1 << 3, which makes 1036. The binding varies fastest in the table, so the
  // bitmap moves on by exactly one.
  EXPECT_EQ(picture.GetBitmapNumber(), 55809u);
  // Without the check box's item the box counts as not ticked.
  model_.resources.erase(kMixSizeCheckItem);
  EXPECT_EQ(picture.GetBitmapNumber(), 56568u);

  EXPECT_EQ(picture.Refresh(nullptr), 1);
  EXPECT_EQ(picture.Refresh(nullptr), 1);
  // Nothing changed between the two refreshes, yet both asked for a redraw. This picture does not
  // compare states as the layered one does.
  EXPECT_EQ(picture.redraws, (std::vector<UINT>{0x407, 0x407}));
  EXPECT_TRUE(picture.IsSubclassed());
}

// The background is the window's pixels, taken at the first paint and kept:
// later paints stretch the same copy whatever the window shows then.
TEST_F(MixPictureControlTest, FirstPictureStretchesTheScreenCopyItTookOnce) {
  // Paints the window in two halves that meet at x = 38. FillRect leaves out the right and bottom
  // edges, so the halves do not overlap. The lambda returns nothing because ASSERT_NE needs a void
  // function, and a failure there leaves only the lambda.
  const auto fill = [this](COLORREF left, COLORREF right) {
    const HDC dc = GetDC(picture_);
    ASSERT_NE(dc, nullptr);
    const HBRUSH leftBrush = CreateSolidBrush(left);
    const HBRUSH rightBrush = CreateSolidBrush(right);
    const RECT leftHalf{0, 0, 38, 143};
    const RECT rightHalf{38, 0, 77, 143};
    FillRect(dc, &leftHalf, leftBrush);
    FillRect(dc, &rightHalf, rightBrush);
    DeleteObject(leftBrush);
    DeleteObject(rightBrush);
    ReleaseDC(picture_, dc);
  };
  constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0);
  fill(kRed, kBlue);
  CBitmapCtrl_MixBitmap picture(nullptr, &model_, dialog_, kPicture);
  const HDC screen = GetDC(picture_);
  const HDC memory = CreateCompatibleDC(screen);
  // The bitmap is made from the window's DC, since a new memory DC holds a monochrome bitmap and
  // would pass that format on. At 154 x 286 it is twice the window in both directions.
  const HBITMAP bitmap = CreateCompatibleBitmap(screen, 154, 286);
  ReleaseDC(picture_, screen);
  const HGDIOBJ old = SelectObject(memory, bitmap);
  ASSERT_TRUE(picture.PrepareBackground(memory, 154, 286));
  EXPECT_EQ(picture.GetBackgroundSize().cx, 77);
  EXPECT_EQ(picture.GetBackgroundSize().cy, 143);
  // At double size, target pixel (10, 10) comes from source (5, 5) in the left half, and (140,
  // 280) from (70, 140) in the right half.
  EXPECT_EQ(GetPixel(memory, 10, 10), kRed);
  EXPECT_EQ(GetPixel(memory, 140, 280), kBlue);
  // If the second call copied the window again, both of the following pixels would be green.
  fill(kGreen, kGreen);
  ASSERT_TRUE(picture.PrepareBackground(memory, 154, 286));
  EXPECT_EQ(GetPixel(memory, 10, 10), kRed);
  EXPECT_EQ(GetPixel(memory, 150, 5), kBlue);
  // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

TEST_F(MixPictureControlTest, SecondPictureFollowsTheSettingsAndRedrawsAtEveryRefresh) {
  Counting<CBitmapCtrl_MixBitmap_Second> picture(nullptr, &model_, dialog_, kPicture);
  model_.current = {{"EnableMixSizePrint", "True"}, {"PaperSize", "B4"},         {"Orientation", "Landscape"},
                    {"MixPageOrientation", "Portrait"}, {"ImageRotation", "Off"}, {"FitToOrientation", "On"},
                    {"BindPosition", "Pattern1"}};
  // The code is 2 + 0x20 + 0x100 + 0x1000 + 0x110000 = 0x111122: big paper, landscape, mixed
  // portrait, no rotation and fit with "Pattern1". The middle column of that row holds 27216.
  EXPECT_EQ(picture.GetBitmapNumber(), 27216u);
  model_.current["EnableMixSizePrint"] = "False";
  // Switching mixed sizes off skips the pattern search altogether. The landscape orientation then
  // picks the plain sheet.
  EXPECT_EQ(picture.GetBitmapNumber(), 27265u);
  EXPECT_EQ(picture.Refresh(nullptr), 1);
  EXPECT_EQ(picture.Refresh(nullptr), 1);
  EXPECT_EQ(picture.redraws, (std::vector<UINT>{0x407, 0x407}));
}

TEST_F(MixPictureControlTest, LayeredPictureScalesAndRedrawsOnlyWhenItsStateChanged) {
  Counting<CBitmapCtrl_MixBitmap_QWL> picture(nullptr, &model_, dialog_, kPicture);
  // The window is 77 x 143: its width counts as 154, its height as 143.
  EXPECT_EQ(picture.ScaleX(77), 154);
  EXPECT_EQ(picture.ScaleX(10), 20);
  EXPECT_EQ(picture.ScaleY(143), 143);
  EXPECT_EQ(picture.GetKeyLayers().size(), 105u);
  EXPECT_EQ(picture.GetMixState(), nullptr);
  EXPECT_FALSE(picture.BuildLayers()) << "no state before the first refresh";

  EXPECT_EQ(picture.Refresh(nullptr), 1);
  ASSERT_NE(picture.GetMixState(), nullptr);
  EXPECT_TRUE(picture.redraws.empty()) << "the first refresh only stores the state";
  EXPECT_TRUE(picture.BuildLayers());
  EXPECT_EQ(picture.GetLayers(), (FinishingLayerList{{56568, 0, 0, 3}}));

  EXPECT_EQ(picture.Refresh(nullptr), 1);
  EXPECT_TRUE(picture.redraws.empty()) << "unchanged settings";
  // A setting the state does not hold changes nothing either.
  model_.current["Collate"] = "Off";
  EXPECT_EQ(picture.Refresh(nullptr), 1);
  EXPECT_TRUE(picture.redraws.empty());

  // Replaces the whole model, so "Collate" and every other earlier entry is gone. Two refreshes
  // without a redraw came before, which makes the single entry below belong to this change.
  model_.current = {{"EnableMixSizePrint", "True"},  {"PaperSize", "A4"},
                    {"ZFoldHalfSheet", "On"},        {"ZFoldHalfSheetOrientation", "LeftBind"},
                    {"Orientation", "Landscape"},    {"MixPageOrientation", "Portrait"},
                    {"ImageRotation", "Portrait"},   {"StapleInMenu", "Off"},
                    {"PunchHoleInMenu", "None"}};
  EXPECT_EQ(picture.Refresh(nullptr), 1);
  EXPECT_EQ(picture.redraws, std::vector<UINT>{0x407});
  picture.BuildLayers();
  ASSERT_GE(picture.GetLayers().size(), 2u);
  // A layer may start outside the picture: this one has y = -1.
  EXPECT_EQ(picture.GetLayers()[1], (FinishingLayerRecord{26114, 96, -1, 3}));
  // The layers go into the image list the paint draws.
  ASSERT_FALSE(picture.GetImages().empty());
  EXPECT_EQ(picture.GetImages().back().number, 24141u);
}

// After each paint a picture tells the debugger its class and what it drew:
// the single bitmap, or the layers with the failure of a step.
TEST_F(MixPictureControlTest, EachPictureTellsTheDebuggerWhatItDrew) {
  // Returns the newest debugger text as UTF-8, or an empty string when there is none. Each check
  // therefore has to follow its own paint directly, before another trace arrives.
  const auto lastTrace = [this] {
    const std::vector<std::u16string> texts = system_->debugOutput().Texts();
    return texts.empty() ? std::string() : Kppf::WideToUtf8(texts.back());
  };
  const std::string header = std::string("Mixed-size picture: ") + kPicture + ", item " + std::to_string(kPictureId);

  CheckDlgButton(dialog_, kCheckId, BST_CHECKED);
  model_.current["ZFoldHalfSheet"] = "On";
  CBitmapCtrl_MixBitmap first(nullptr, &model_, dialog_, kPicture);
  // No refresh is needed before this paint, because the single-bitmap pictures work out their
  // number from the settings when asked.
  ASSERT_TRUE(first.OnPaint());
  EXPECT_EQ(lastTrace(), header + ": CBitmapCtrl_MixBitmap, bitmap 55808");

  model_.current = {{"EnableMixSizePrint", "True"}, {"PaperSize", "B4"},         {"Orientation", "Landscape"},
                    {"MixPageOrientation", "Portrait"}, {"ImageRotation", "Off"}, {"FitToOrientation", "On"},
                    {"BindPosition", "Pattern1"}};
  CBitmapCtrl_MixBitmap_Second second(nullptr, &model_, dialog_, kPicture);
  ASSERT_TRUE(second.OnPaint());
  EXPECT_EQ(lastTrace(), header + ": CBitmapCtrl_MixBitmap_Second, bitmap 27216");

  // A4 portrait, mixed-page orientation portrait, no rotation: sheet A,
  // detail B, sheet C and detail D; the big Z-fold step has no row.
  model_.current = {{"EnableMixSizePrint", "True"}, {"PaperSize", "A4"}, {"Orientation", "Portrait"},
                    {"MixPageOrientation", "Portrait"}};
  CBitmapCtrl_MixBitmap_QWL layered(nullptr, &model_, dialog_, kPicture);
  // The layered picture paints from the state stored by Refresh, so each change of the model needs
  // a refresh before the paint can show it.
  ASSERT_EQ(layered.Refresh(nullptr), 1);
  // OnPaint still reports success although a layer step failed. The failure appears only as the
  // last line of the trace, after the layers that were built.
  ASSERT_TRUE(layered.OnPaint());
  EXPECT_EQ(lastTrace(), header +
                             ": CBitmapCtrl_MixBitmap_QWL\nlayer 24034 at 32,31\nlayer 24040 at 80,44\n"
                             "layer 24036 at 27,26\nlayer 24140 at 35,53\nlayers failed");
  model_.current["EnableMixSizePrint"] = "False";
  ASSERT_EQ(layered.Refresh(nullptr), 1);
  ASSERT_TRUE(layered.OnPaint());
  EXPECT_EQ(lastTrace(), header + ": CBitmapCtrl_MixBitmap_QWL\nlayer 56568 at 0,0");
}

}  // namespace
}  // namespace sheetui
