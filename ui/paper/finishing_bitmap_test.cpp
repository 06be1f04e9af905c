/*
 * Tests the preview control and its hover texts against fake windows, drawing and resources, and
 * also the output bin text and the control factory. Model answers settings and display names from
 * maps, RecordingToolTip keeps what the tools were given, and CountingPreview notes repaint
 * requests. The fixture's control measures 203 x 132, so the scales are 1 and a layer's
 * coordinates can be used directly as pixel positions. A test fills the model first, then
 * initialises and refreshes the preview; painting comes after a refresh, because the layers are
 * built from the state that it stores.
 */
#include "ui/paper/finishing_bitmap.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "compat/testing/debug_output.h"
#include "compat/testing/gdi.h"
#include "compat/testing/resource.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_fixture.h"
#include "framework/platform/text_conv.h"
#include "ui/controls/control_classes.h"
#include "ui/dialogs/msg_info.h"
#include "ui/dialogs/tool_tip.h"
#include "ui/paper/output_bin_text.h"
#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

// Used on both sides: LoadModule registers the fake module under this path, and Model reports the
// same path for the "Layout" modules.
constexpr char16_t kModulePath[] = u"C:\\Windows\\System32\\kpfinishtest.dll";
constexpr char kItem[] = "BMP_T013_FinishingBitmap";
// The window made in SetUp and the entry in Model::ids share this id, which is how the preview
// finds its window.
constexpr int kItemId = 1300;
// 213 - 10 = 203 and 152 - 20 = 132, the drawing size that the scales are measured against.
constexpr RECT kItemRect{10, 20, 213, 152};  // 203 x 132

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// A 24-bit bitmap resource's payload of `rows` (top row first).
std::string Payload(const std::vector<std::vector<COLORREF>>& rows) {
  // Needs at least one row, and rows of equal length: the first row's size stands for the others
  // in the header and in the padding.
  const int width = static_cast<int>(rows[0].size());
  const int height = static_cast<int>(rows.size());
  // Bitmap rows are padded to a multiple of 4 bytes. Two pixels take 6 bytes and give (6 + 3) / 4
  // * 4 = 8, so 2 zero bytes follow; four pixels take 12 and need none.
  const int stride = (width * 3 + 3) / 4 * 4;
  BITMAPINFOHEADER h{sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<BYTE> bytes(sizeof h);
  std::memcpy(bytes.data(), &h, sizeof h);
  // A positive height in the header means that the bottom row is stored first, so the rows are
  // written in reverse.
  for (int y = height - 1; y >= 0; --y) {
    // 24-bit pixels are stored as blue, green, red, the opposite order to the arguments of RGB.
    for (COLORREF c : rows[static_cast<size_t>(y)]) bytes.insert(bytes.end(), {GetBValue(c), GetGValue(c), GetRValue(c)});
    bytes.insert(bytes.end(), static_cast<size_t>(stride - width * 3), 0);
  }
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
    // Two hex digits per byte, with a line break after each 32nd byte and a blank after the
    // others.
    out += i % 32 == 31 ? '\n' : ' ';
  }
  return out;
}

// One resource block of the text that LoadModule puts behind its header line. Blocks can be joined
// with + to make a module of several bitmaps.
std::string Resource(int id, const std::vector<std::vector<COLORREF>>& rows) {
  return "RESOURCE BITMAP " + std::to_string(id) + " HEX\n" + Payload(rows) + "\nEND\n";
}

// The preview's item, its feature, and the layout module.
class Model : public testing::ScriptedDataMgr {
 public:
  Model() {
    // The features the layout offers. A test that takes "FinishingPreview" out of this list gets a
    // hidden control.
    features = {"FinishingPreview", "OutputBin"};
    current["PDLKind"] = "PCL";
  }
  bool GetResource(const std::string& item, const std::string& kind, std::u16string& module, UINT& id) override {
    module = u"KPTEST.DLL";
    const auto it = ids.find(item);
    if (kind != "Resource" || it == ids.end()) return false;
    id = it->second;
    return true;
  }
  HRESULT EnumFeaturesToList(std::list<std::string>& list) override {
    if (features.empty()) return E_FAIL;
    list.insert(list.end(), features.begin(), features.end());
    return S_OK;
  }
  bool GetFeature(const std::string& item, std::string& feature) override {
    const auto it = bound.find(item);
    if (it == bound.end()) return false;
    feature = it->second;
    return true;
  }
  bool GetResourceDllName(const std::string& kind, std::u16string& list) override {
    // Without a loaded module there is no "Layout" library, so tests that skip LoadModule run
    // without a background or layer bitmaps.
    if (kind != "Layout" || !module) return false;
    list = kModulePath;
    return true;
  }
  // Gives the same module whatever is asked for, so the background and the layers come from one
  // set of resources. An id that the module lacks stands for a missing bitmap.
  HMODULE LoadResourceModule(const std::u16string&, UINT, LPCWSTR, DWORD) override { return module; }
  std::map<std::string, UINT> ids{{kItem, kItemId}, {"TXT_T016_OutputBin", 1301}};
  std::map<std::string, std::string> bound{{kItem, "FinishingPreview"}, {"TXT_T016_OutputBin", "OutputBin"}};
  HMODULE module = nullptr;
};

// The tools a preview gives its tooltip.
class RecordingToolTip : public CToolTip {
 public:
  struct Tool {
    RECT rect{};
    std::u16string text;
    // Counts the AddTool calls for one id, so a test can tell a tool that was registered twice
    // from one that was only updated.
    int added = 0;
  };
  bool AddTool(UINT_PTR id, const RECT& rect, LPCWSTR text) override {
    Tool& tool = tools[id];
    tool.rect = rect;
    // Copies the text at the time of the call. A later change in the entry table therefore shows
    // up here only if the preview passes the text on again.
    tool.text = reinterpret_cast<const char16_t*>(text);
    ++tool.added;
    return true;
  }
  // Indexing creates a missing tool, so an update for an id that was not registered also shows in
  // the map. The checks on the map's size and emptiness cover such calls too.
  void SetToolRect(UINT_PTR id, const RECT& rect) override { tools[id].rect = rect; }
  void SetRectToolText(UINT_PTR id, LPCWSTR text) override { tools[id].text = reinterpret_cast<const char16_t*>(text); }
  bool AddWindow(HWND window) override {
    windows.push_back(window);
    return true;
  }
  std::map<UINT_PTR, Tool> tools;
  std::vector<HWND> windows;
};

// A preview that counts its repaint requests.
class CountingPreview : public CFinishingBitmap {
 public:
  using CFinishingBitmap::CFinishingBitmap;
  std::vector<UINT> redraws;

 protected:
  void RedrawPicture(UINT flags) override {
    // Records the flags and then forwards them, so the window is really invalidated; the check
    // with GetUpdateRect depends on that.
    redraws.push_back(flags);
    CFinishingBitmap::RedrawPicture(flags);
  }
};

// A rectangle as left, top, right, bottom.
std::array<LONG, 4> R(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

class FinishingBitmapTest : public compat::testing::UiScriptTest {
 protected:
  void SetUp() override {
    UiScriptTest::SetUp();
    page_ = MakeWindow(nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, RECT{0, 0, 400, 300});
    window_ = MakeWindow(page_, WS_CHILD | WS_VISIBLE, kItemId, kItemRect);
  }
  void TearDown() override {
    // Model keeps a plain copy of this handle and does not free it, so the module is released
    // here, once.
    if (module_) FreeLibrary(module_);
    UiScriptTest::TearDown();
  }
  void LoadModule(const std::string& resources) {
    std::string error;
    // A failed ASSERT leaves this helper but not the test that called it, so the test would go on
    // without a module.
    ASSERT_TRUE(compat::AddFakeResourceModule(system_->modules(), kModulePath, "KPRESOURCE 1\n" + resources, error))
        << error;
    module_ = LoadLibraryW(kModulePath);
    ASSERT_NE(module_, nullptr);
    // From here on the model reports a "Layout" library.
    model_.module = module_;
  }
  // The settings of a plain job whose hover texts all have names.
  void NameEverything() {
    // Overwrites just these settings; others that a test added to `current` stay. The three name
    // maps below are replaced whole.
    model_.current["Orientation"] = "Portrait";
    model_.current["Collate"] = "On";
    model_.current["ImageRotation"] = "Off";
    model_.current["StapleInMenu"] = "Off";
    model_.current["PunchHoleInMenu"] = "None";
    model_.current["EnableMixSizePrint"] = "False";
    model_.current["FoldingType"] = "Off";
    model_.featureNames = {{"Orientation", u"Orientation"},   {"ImageRotation", u"Rotate"},
                           {"Collate", u"&Collate"},          {"BannerSheet", u"Banner"},
                           {"AddFrontCover", u"Front Cover"}, {"OHPInsertEnabled", u"Transparencies"},
                           {"FormOverlay", u"Form"},          {"Watermark", u"Watermark"},
                           {"StapleInMenu", u"Staple"},       {"PunchHoleInMenu", u"Punch"},
                           {"EnableMixSizePrint", u"Mixed Sizes"}, {"FoldingType", u"Folding"},
                           {"ZFoldHalfSheet", u"Z-Fold"}};
    // An option missing here has no display name, which makes the entry that needs it fail. "On
    // (&O)" carries an access key on purpose, to show that it is removed from the hover text.
    model_.optionNames = {{{"Orientation", "Portrait"}, u"Portrait"},
                          {{"Orientation", "Landscape"}, u"Landscape"},
                          {{"ImageRotation", "Rotate180"}, u"180 degrees"},
                          {{"Collate", "On"}, u"On (&O)"},
                          {{"BannerSheet", "StartPage"}, u"Start Page"},
                          {{"AddFrontCover", "On"}, u"Yes"},
                          {{"OHPInsertEnabled", "On"}, u"Yes"},
                          {{"FormOverlay", "On"}, u"Yes"},
                          {{"StapleInMenu", "Staple1"}, u"One"},
                          {{"PunchHoleInMenu", "2Hole"}, u"Two holes"},
                          {{"FoldingType", "CTriFold"}, u"C-Fold"},
                          {{"ZFoldHalfSheet", "On"}, u"Yes"}};
    model_.strings = {{kTipNameValueSeparator, u": "}, {kTipSettingSeparator, u" / "}, {kTipOnWord, u"On"},
                      {kTipHeaderFooterLabel, u"Header/Footer"}};
  }
  std::u16string Text(const CFinishingBitmapTT& tips, int i) {
    return std::u16string(tips.GetEntries()[i].text);
  }

  HWND page_ = nullptr;
  HWND window_ = nullptr;
  HMODULE module_ = nullptr;
  Model model_;
};

// ---------------------------------------------------------------- refresh

TEST_F(FinishingBitmapTest, ARefreshRepaintsOnlyWhenTheStateChanged) {
  CountingPreview preview(nullptr, &model_, page_, kItem);
  ASSERT_EQ(preview.GetWindow(), window_);
  EXPECT_EQ(preview.GetState(), nullptr);
  ASSERT_TRUE(preview.Initialize(nullptr));
  // The first refresh stores a state and then compares a second computation with it. Nothing
  // changed in between, so no repaint is requested.
  EXPECT_EQ(preview.Refresh(nullptr), 1);
  ASSERT_NE(preview.GetState(), nullptr);
  EXPECT_TRUE(preview.redraws.empty()) << "the first refresh only stores the state";
  EXPECT_EQ(preview.Refresh(nullptr), 1);
  EXPECT_TRUE(preview.redraws.empty()) << "unchanged settings";
  model_.current["Duplex"] = "DuplexLongEdge";
  EXPECT_EQ(preview.Refresh(nullptr), 1);
  // 0x407 is the sum of RDW_INVALIDATE (1), RDW_INTERNALPAINT (2), RDW_ERASE (4) and RDW_FRAME
  // (0x400).
  EXPECT_EQ(preview.redraws, std::vector<UINT>{0x407});
  EXPECT_EQ(preview.GetState()->duplex, 2);
  EXPECT_EQ(preview.Refresh(nullptr), 1);
  EXPECT_EQ(preview.redraws.size(), 1u);
  // The repaint invalidates the window.
  ValidateRect(window_, nullptr);
  // The update area was emptied just before, so one that is found afterwards can only come from
  // this change back.
  model_.current["Duplex"] = "None";
  preview.Refresh(nullptr);
  RECT update{};
  EXPECT_TRUE(GetUpdateRect(window_, &update, FALSE));
}

TEST_F(FinishingBitmapTest, TheClientEdgeIsAddedOnceAtTheFirstDisplay) {
  CFinishingBitmap preview(nullptr, &model_, page_, kItem);
  ASSERT_TRUE(preview.Initialize(nullptr));
  // Neither the constructor nor Initialize touches the window style; the edge has to wait for
  // InitDisplay.
  EXPECT_EQ(GetWindowLongPtrW(window_, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
  CMsgInfo message(WM_INITDIALOG, 0, 0, page_);
  preview.InitDisplay(&message);
  EXPECT_NE(GetWindowLongPtrW(window_, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
  // Refreshes leave the style alone.
  SetWindowLongPtrW(window_, GWL_EXSTYLE, 0);
  // The style was cleared by hand, so an edge seen after these refreshes would mean that one of
  // them prepared the window again. The setting alternates to give the refreshes something new to
  // read.
  for (int i = 0; i < 5; ++i) {
    model_.current["Collate"] = i % 2 ? "On" : "Off";
    preview.Refresh(nullptr);
  }
  EXPECT_EQ(GetWindowLongPtrW(window_, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
}

TEST_F(FinishingBitmapTest, TheScalesAreTheDrawingSizeOverTheClientSize) {
  RecordingToolTip tip;
  CFinishingBitmap preview(nullptr, &model_, page_, kItem);
  ASSERT_TRUE(preview.Initialize(&tip));
  ASSERT_NE(preview.GetToolTipTexts(), nullptr);
  // 203 / 203 and 132 / 132, from the size of the fixture's control.
  EXPECT_DOUBLE_EQ(preview.GetToolTipTexts()->GetScaleX(), 1.0);
  EXPECT_DOUBLE_EQ(preview.GetToolTipTexts()->GetScaleY(), 1.0);
  EXPECT_EQ(preview.GetPdlKind(), "PCL");
  // The control window itself is no tool.
  EXPECT_TRUE(tip.windows.empty());
  // A page without a tooltip: no hover texts.
  CFinishingBitmap plain(nullptr, &model_, page_, kItem);
  ASSERT_TRUE(plain.Initialize(nullptr));
  EXPECT_EQ(plain.GetToolTipTexts(), nullptr);
}

TEST_F(FinishingBitmapTest, AnItemOutsideTheLayoutIsHidden) {
  // The item is still bound to "FinishingPreview", but the feature is no longer offered.
  // Initialize then updates the visibility and answers false.
  model_.features = {"OutputBin"};
  CFinishingBitmap preview(nullptr, &model_, page_, kItem);
  EXPECT_FALSE(preview.Initialize(nullptr));
  EXPECT_FALSE(IsWindowVisible(window_));
}

// ---------------------------------------------------------------- pixels

TEST_F(FinishingBitmapTest, MagentaShowsTheTiledBackgroundAndMissingLayersAreSkipped) {
  // The background: a 2 x 2 checker of red and blue. The sheet (23301 at
  // 95, 15): 4 x 2, its left half magenta, its right half green. The page
  // image 23303 is missing; the colour layer 23427 (104, 24) is yellow.
  LoadModule(Resource(24257, {{kRed, kBlue}, {kBlue, kRed}}) +
             Resource(23301, {{kMagenta, kMagenta, kGreen, kGreen}, {kMagenta, kMagenta, kGreen, kGreen}}) +
             Resource(23427, {{kYellow, kYellow}, {kYellow, kYellow}}));
  // With these settings the list begins with the sheet 23301, the page image 23303 and the colour
  // layer 23427, which the pixel checks below count on.
  model_.current["Orientation"] = "Portrait";
  model_.current["MultipleUp"] = "None";
  model_.current["Duplex"] = "None";
  model_.current["ImageRotation"] = "Off";
  model_.current["PageLayout"] = "None";
  CFinishingBitmap preview(nullptr, &model_, page_, kItem);
  ASSERT_TRUE(preview.Initialize(nullptr));
  // Refresh stores the state that the paint needs. InitDisplay is not used here, so the window
  // gets no client edge and keeps its full 203 x 132 for drawing.
  preview.Refresh(nullptr);
  // Taken just before the paint and compared after it, so a bitmap that the composition forgot to
  // delete would raise the count.
  const size_t bitmaps = system_->display().LiveBitmaps();
  ASSERT_TRUE(preview.OnPaint());
  EXPECT_EQ(system_->display().LiveBitmaps(), bitmaps);
  EXPECT_TRUE(preview.GetLayersResult());
  ASSERT_GE(preview.GetLayers().size(), 3u);
  // The layer is listed although its bitmap is missing, so it is skipped when drawn, not when the
  // rules pick it.
  EXPECT_EQ(preview.GetLayers()[1].id, 23303);

  const compat::PixelSurface pixels = system_->display().WindowSurface(window_);
  ASSERT_EQ(pixels.width, 203);
  ASSERT_EQ(pixels.height, 132);
  // The 2 x 2 checker repeats from the window's corner, so the parity of x + y gives the colour:
  // (0, 0) is red, (1, 0) is blue.
  const auto tile = [](int x, int y) { return (x + y) % 2 ? kBlue : kRed; };
  // Where no layer lies, and in the sheet's magenta half: the background.
  for (const POINT p : {POINT{0, 0}, POINT{1, 0}, POINT{0, 1}, POINT{50, 77}, POINT{95, 15}, POINT{96, 15},
                        POINT{96, 16}, POINT{202, 131}}) {
    // At (95, 15) the sum is 110 and red is expected; at (96, 15) it is 111 and blue. Both points
    // lie in the magenta half of the sheet, so they prove that the key colour was replaced.
    EXPECT_EQ(pixels.at(p.x, p.y), tile(p.x, p.y)) << p.x << "," << p.y;
  }
  // The sheet starts at x = 95 and its first two columns are magenta, so green begins at 97. Its
  // second row is y = 16.
  EXPECT_EQ(pixels.at(97, 15), kGreen);
  EXPECT_EQ(pixels.at(98, 16), kGreen);
  EXPECT_EQ(pixels.at(104, 24), kYellow);
  EXPECT_EQ(pixels.at(105, 25), kYellow);
}

TEST_F(FinishingBitmapTest, WithoutTheBackgroundBitmapTheLayersStillShow) {
  // There is no 24257 in this module, so the tile cannot be loaded and Blit goes on without it.
  // The sheet is a single row: magenta at x = 95, green at x = 96.
  LoadModule(Resource(23301, {{kMagenta, kGreen}}));
  model_.current["Orientation"] = "Portrait";
  model_.current["MultipleUp"] = "None";
  model_.current["Duplex"] = "None";
  model_.current["ImageRotation"] = "Off";
  model_.current["PageLayout"] = "None";
  CFinishingBitmap preview(nullptr, &model_, page_, kItem);
  ASSERT_TRUE(preview.Initialize(nullptr));
  preview.Refresh(nullptr);
  ASSERT_TRUE(preview.OnPaint());
  const compat::PixelSurface pixels = system_->display().WindowSurface(window_);
  ASSERT_EQ(pixels.width, 203);
  EXPECT_EQ(pixels.at(96, 15), kGreen);
  // The memory bitmap as created: black where the picture is transparent.
  EXPECT_EQ(pixels.at(95, 15), RGB(0, 0, 0));
  EXPECT_EQ(pixels.at(0, 0), RGB(0, 0, 0));
}

TEST_F(FinishingBitmapTest, ThePreviewTellsTheDebuggerItsLayersAndTips) {
  NameEverything();
  // These settings keep the layer list short and fixed, so that it can be compared line by line.
  model_.current["MultipleUp"] = "None";
  model_.current["PageLayout"] = "None";
  model_.current["Duplex"] = "None";
  model_.current["OHPInsertEnabled"] = "Off";
  model_.current["InsertSeparators"] = "Off";
  RecordingToolTip tip;
  CFinishingBitmap preview(nullptr, &model_, page_, kItem);
  ASSERT_TRUE(preview.Initialize(&tip));
  CMsgInfo message(WM_INITDIALOG, 0, 0, page_);
  // Registers the tools and refreshes, which fills the hover texts, but does not paint. The
  // description therefore has tip lines and no layer lines, and no "layers failed" either.
  preview.InitDisplay(&message);
  // Before the first paint: no layers, the tips.
  EXPECT_EQ(DescribeFinishingPreview(preview),
            "tip 0: Orientation: Portrait\ntip 1: Collate: On \ntip 2: none\ntip 3: none\ntip 4: none\n"
            "tip 5: none\n");
  ASSERT_TRUE(preview.OnPaint());
  const std::string painted = DescribeFinishingPreview(preview);
  EXPECT_TRUE(preview.GetLayersResult());
  // Cuts off the tip lines. The last two layers sit at 2,0 and 2,32, the same offsets that
  // CellRect gives icons 0 and 1, so their hover cells lie over the drawn icons.
  EXPECT_EQ(painted.substr(0, painted.find("tip 0")),
            "layer 23301 at 95,15\nlayer 23303 at 104,24\nlayer 23427 at 104,24\nlayer 24157 at 2,0\n"
            "layer 24166 at 2,32\n")
      << painted;
  const std::vector<std::u16string> texts = system_->debugOutput().Texts();
  ASSERT_FALSE(texts.empty());
  // The last trace must match the description taken after the paint, which holds because OnPaint
  // traces when the layers have been rebuilt.
  EXPECT_EQ(texts.back(), kFinishingPreviewTrace + Kppf::Utf8ToWide(std::string(kItem) + ", item " +
                                                                     std::to_string(kItemId) + "\n" + painted));
}

// ---------------------------------------------------------------- hover texts

TEST_F(FinishingBitmapTest, APlainJobNamesOnlyItsOrientationAndCollation) {
  NameEverything();
  RecordingToolTip tip;
  CFinishingBitmap preview(nullptr, &model_, page_, kItem);
  ASSERT_TRUE(preview.Initialize(&tip));
  CMsgInfo message(WM_INITDIALOG, 0, 0, page_);
  preview.InitDisplay(&message);
  // Six tools exist whatever the settings are; hidden icons keep theirs with an empty rectangle.
  ASSERT_EQ(tip.tools.size(), 6u);
  const CFinishingBitmapTT& tips = *preview.GetToolTipTexts();
  EXPECT_EQ(Text(tips, 0), u"Orientation: Portrait");
  EXPECT_EQ(Text(tips, 1), u"Collate: On ");  // access keys removed, the blank before "(&O)" kept
  for (int i = 2; i < 6; ++i) {
    EXPECT_EQ(tips.GetEntries()[i].shown, 0) << i;
    EXPECT_EQ(Text(tips, i), u"") << i;
    EXPECT_EQ(R(tip.tools[kFinishingFirstToolId + i].rect), R(RECT{0, 0, 0, 0})) << i;
  }
  // Icons 0 and 1 at their cells, from the control's top-left corner in
  // the page.
  EXPECT_EQ(R(tip.tools[23300].rect), R(RECT{12, 20, 44, 52}));
  // The control's corner is at (10, 20), so icon 1 starts at x = 10 + 2 and y = 20 + 32.
  // InitDisplay has added a client edge by now, but the cells are counted from the window
  // rectangle, which the edge does not move.
  EXPECT_EQ(R(tip.tools[23301].rect), R(RECT{12, 52, 44, 84}));
  EXPECT_EQ(tip.tools[23300].text, u"Orientation: Portrait");
  // The refresh inside InitDisplay changes the tools that were registered and adds none.
  for (const auto& [id, tool] : tip.tools) EXPECT_EQ(tool.added, 1) << id;
}

TEST_F(FinishingBitmapTest, TheHoverTextsListTheSettingsOfTheirIcons) {
  // One row of the table: settings laid over the plain job, the icon to look at and the text it
  // should have. An empty text also means that the entry must be hidden.
  struct Case {
    const char* name;
    std::map<std::string, std::string> settings;
    int entry;
    std::u16string text;
  };
  const std::vector<Case> cases = {
      {"image rotation", {{"ImageRotation", "Rotate180"}}, 0, u"Orientation: Portrait / Rotate: 180 degrees"},
      {"banner on the printer is not listed", {{"BannerSheet", "Printer"}}, 2, u""},
      {"a start-page banner is", {{"BannerSheet", "StartPage"}}, 2, u"Banner: Start Page"},
      {"covers in order, then the banner",
       {{"BannerSheet", "StartPage"}, {"AddFrontCover", "On"}, {"OHPInsertEnabled", "On"}},
       2,
       u"Transparencies: Yes / Front Cover: Yes / Banner: Start Page"},
      {"two header/footer items give one pair",
       {{"HFDateToPrint", "On"}, {"HFPageNumberToPrint", "On"}},
       3,
       u"Header/Footer: On"},
      {"a watermark without a display name starts with the separator",
       {{"wmName", "Draft"}},
       3,
       u"Watermark: Draft"},
      {"watermark, header/footer and form",
       {{"wmName", "Draft"}, {"HFPageNumberToPrint", "On"}, {"FormOverlay", "On"}},
       3,
       u"Watermark: Draft / Header/Footer: On / Form: Yes"},
      {"a staple without mixed sizes", {{"StapleInMenu", "Staple1"}}, 4, u""},
      {"a staple with mixed sizes",
       {{"StapleInMenu", "Staple1"}, {"EnableMixSizePrint", "True"}},
       4,
       u"Staple: One / Mixed Sizes: On"},
      {"staple and punch with mixed sizes",
       {{"StapleInMenu", "Staple1"}, {"PunchHoleInMenu", "2Hole"}, {"EnableMixSizePrint", "True"}},
       4,
       u"Staple: One / Punch: Two holes / Mixed Sizes: On"},
      {"Z-fold while no folding type is set", {{"ZFoldHalfSheet", "On"}}, 5, u"Z-Fold: Yes"},
      {"a folding type: Z-fold is not looked at",
       {{"FoldingType", "CTriFold"}, {"ZFoldHalfSheet", "On"}},
       5,
       u"Folding: C-Fold"},
  };
  for (const Case& c : cases) {
    // Runs again for each case and so brings back the "Watermark" name that one of them erases.
    NameEverything();
    // Comparing with a std::string compares the characters; two plain literals would compare
    // addresses.
    if (c.name == std::string("a watermark without a display name starts with the separator")) {
      model_.featureNames.erase("Watermark");
    }
    for (const auto& [feature, option] : c.settings) model_.current[feature] = option;
    // "UserName" comes first and no case turns it on, so the search has to go past items that are
    // off.
    model_.options["HFPrintedItems"] = {"UserName", "PageNumber", "Date"};
    // No tooltip and no owner: the texts are built in the table alone and are not passed through
    // BuildTitleText.
    CFinishingBitmapTT tips(nullptr, &model_, nullptr, 1, 1);
    ASSERT_TRUE(tips.RegisterTools());
    EXPECT_TRUE(tips.BuildEntries()) << c.name;
    std::u16string expected = c.text;
    if (c.name == std::string("a watermark without a display name starts with the separator")) expected = u": Draft";
    EXPECT_EQ(Text(tips, c.entry), expected) << c.name;
    EXPECT_EQ(tips.GetEntries()[c.entry].shown, expected.empty() ? 0 : 1) << c.name;
    // Removes what the case added, such as "BannerSheet", which NameEverything would not reset.
    // "PDLKind" is put back as the constructor of Model sets it.
    model_.current.clear();
    model_.current["PDLKind"] = "PCL";
  }
}

TEST_F(FinishingBitmapTest, AFailedEntryClearsItselfAndLeavesTheLaterOnesAsTheyWere) {
  NameEverything();
  model_.current["FoldingType"] = "CTriFold";
  CFinishingBitmapTT tips(nullptr, &model_, nullptr, 1, 1);
  ASSERT_TRUE(tips.RegisterTools());
  // A complete pass first, so that there are earlier texts for the failing pass to leave in place.
  ASSERT_TRUE(tips.BuildEntries());
  EXPECT_EQ(Text(tips, 5), u"Folding: C-Fold");
  // Orientation loses its display name: entry 0 is cleared, nothing else is
  // rebuilt on that pass, so the fold text stays though folding is off now.
  model_.featureNames.erase("Orientation");
  model_.current["FoldingType"] = "Off";
  // Orientation is built first, so its failure ends the pass before the other five builders run.
  EXPECT_FALSE(tips.BuildEntries());
  EXPECT_EQ(tips.GetEntries()[0].shown, 0);
  EXPECT_EQ(Text(tips, 0), u"");
  EXPECT_EQ(Text(tips, 1), u"Collate: On ");
  EXPECT_EQ(Text(tips, 5), u"Folding: C-Fold");
  // A freshly registered set of texts shows nothing at all.
  CFinishingBitmapTT fresh(nullptr, &model_, nullptr, 1, 1);
  ASSERT_TRUE(fresh.RegisterTools());
  // The same failure on a table that has had no complete pass: the later entries are still
  // zero-filled, so nothing is shown.
  EXPECT_FALSE(fresh.BuildEntries());
  for (int i = 0; i < 6; ++i) EXPECT_EQ(fresh.GetEntries()[i].shown, 0) << i;
  // An option without a display name fails its entry too; the name and the
  // separator do not stay behind in it.
  model_.featureNames["Orientation"] = u"Orientation";
  // The feature name is found again, so the name and the separator are already in the scratch text
  // when the lookup of "Upside" fails.
  model_.current["Orientation"] = "Upside";
  EXPECT_FALSE(tips.BuildEntries());
  EXPECT_EQ(Text(tips, 0), u"");
}

TEST_F(FinishingBitmapTest, AHoverTextStopsAt255Characters) {
  NameEverything();
  // 200 characters of name, 2 of separator and 100 of value make 302, which is 47 too many.
  model_.featureNames["Orientation"] = std::u16string(200, u'o');
  model_.optionNames[{"Orientation", "Portrait"}] = std::u16string(100, u'p');
  CFinishingBitmapTT tips(nullptr, &model_, nullptr, 1, 1);
  ASSERT_TRUE(tips.RegisterTools());
  ASSERT_TRUE(tips.BuildEntries());
  const std::u16string text = Text(tips, 0);
  ASSERT_EQ(text.size(), 255u);
  EXPECT_EQ(text.substr(0, 202), std::u16string(200, u'o') + u": ");
  // 255 - 202 = 53 characters of the value remain; the name and the separator are kept whole.
  EXPECT_EQ(text.substr(202), std::u16string(53, u'p'));
}

TEST_F(FinishingBitmapTest, TheCellsLieInTwoColumnsOfFour) {
  EXPECT_EQ(R(CFinishingBitmapTT::CellRect(0, 10, 20)), R(RECT{12, 20, 44, 52}));
  // The last row of the first column: 20 + 3 * 32 = 116. Index 4 starts the second column, 34
  // further right and back at the top.
  EXPECT_EQ(R(CFinishingBitmapTT::CellRect(3, 10, 20)), R(RECT{12, 116, 44, 148}));
  EXPECT_EQ(R(CFinishingBitmapTT::CellRect(4, 10, 20)), R(RECT{46, 20, 78, 52}));
  EXPECT_EQ(R(CFinishingBitmapTT::CellRect(5, 10, 20)), R(RECT{46, 52, 78, 84}));
  // Through the tooltip: icon 4 (mixed sizes) and icon 3 (overlays) shown.
  NameEverything();
  model_.current["EnableMixSizePrint"] = "True";
  model_.current["FormOverlay"] = "On";
  RecordingToolTip tip;
  CFinishingBitmapTT tips(&tip, &model_, nullptr, 1, 1);
  // The entry table does not exist yet, so the call is refused and no tool is touched.
  EXPECT_FALSE(tips.UpdateTools(page_, kItemId)) << "before RegisterTools";
  EXPECT_TRUE(tip.tools.empty());
  ASSERT_TRUE(tips.RegisterTools());
  EXPECT_FALSE(tips.UpdateTools(nullptr, kItemId)) << "without a page";
  // RegisterTools gave the tool an empty rectangle, and the refused update has not moved it.
  EXPECT_EQ(R(tip.tools[23304].rect), R(RECT{0, 0, 0, 0}));
  ASSERT_TRUE(tips.UpdateTools(page_, kItemId));
  // The control lies at (10, 20) in the page, so the tooltip gets the same cell that CellRect gave
  // for index 4 above.
  EXPECT_EQ(R(tip.tools[23304].rect), R(RECT{46, 20, 78, 52}));
  EXPECT_EQ(tip.tools[23304].text, u"Mixed Sizes: On");
  EXPECT_EQ(R(tip.tools[23303].rect), R(RECT{12, 116, 44, 148}));
  // No cover setting is made in this test, so icon 2 stays hidden between the shown ones; a hidden
  // icon does not move the others up.
  EXPECT_EQ(R(tip.tools[23302].rect), R(RECT{0, 0, 0, 0}));
}

// ---------------------------------------------------------------- output bin

TEST_F(FinishingBitmapTest, TheOutputBinTextMovesTheBinToTheOneTheJobCallsFor) {
  // A second control in the page, with the id that Model::ids holds for the output bin text.
  MakeWindow(page_, WS_CHILD | WS_VISIBLE, 1301, RECT{0, 200, 100, 220}, u"", u"Static");
  model_.current["JobType"] = "SaveToMailBox";  // no finisher: the centre tray
  model_.current["OutputBin"] = "TopTray";
  CStaticText_OutputBin text(nullptr, &model_, page_, "TXT_T016_OutputBin", "TAB_T016", 0);
  ASSERT_TRUE(text.Initialize(nullptr));
  ASSERT_NE(text.GetHandler(), nullptr);
  // Drops what was written during initialisation, so that the next check sees the writes of
  // Refresh alone.
  model_.writes.clear();
  text.Refresh(nullptr);
  EXPECT_EQ(model_.writes, (std::vector<testing::ScriptedDataMgr::Write>{{"OutputBin", "CenterTray"}}));
  model_.writes.clear();
  // The first refresh changed the bin to "CenterTray", so this one finds the wanted bin already
  // set.
  text.Refresh(nullptr);
  EXPECT_TRUE(model_.writes.empty()) << "a matching bin writes nothing";
}

TEST_F(FinishingBitmapTest, TheControlFactoryMakesBothControls) {
  // Classes are looked up by name as a string, so a renamed class or a dropped registration is
  // caught here and not by the compiler.
  const ControlClass* preview = PluginControlClasses().Find("CFinishingBitmap");
  ASSERT_NE(preview, nullptr);
  // Comparing the type as well makes sure that the name leads to this very class and not to a base
  // of it.
  EXPECT_EQ(*preview->type, typeid(CFinishingBitmap));
  const ControlClass* bin = PluginControlClasses().Find("CStaticText_OutputBin");
  ASSERT_NE(bin, nullptr);
  EXPECT_EQ(*bin->type, typeid(CStaticText_OutputBin));
}

}  // namespace
}  // namespace sheetui
