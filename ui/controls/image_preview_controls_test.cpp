/*
 * Runs the preview and list controls against a scripted data manager and a fake display, and
 * checks the bitmap numbers, pixels, sizes and drawing calls they produce. The fixture builds a
 * resource module from text, with four bitmaps and two icons, and loads it for each test. A test
 * puts option names into the model's `current` map, then makes a control, which reads them from
 * there. Expected pixels come from applying AdjustPaletteRange to the same colour table, so these
 * tests check which entries and settings are used, not the colour arithmetic. Controls that need a
 * window of their own find it by the id that a local model returns.
 */
#include "ui/controls/image_preview_controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "compat/testing/gdi.h"
#include "compat/testing/resource.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_fixture.h"
#include "framework/constraints/cst_handler_override.h"
#include "ui/controls/control_classes.h"
#include "ui/controls/ctr_creator.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

constexpr char16_t kModulePath[] = u"C:\\Windows\\System32\\kppreviewtest.dll";

// A 16 x 16 icon of 16 colours: a black frame round a white bar, its
// corners transparent; as 22142 (the list's own) and 22720.
constexpr char kIcons[] = R"kp(
RESOURCE GROUP_ICON 22142 HEX
  000001000100 101010000100040028010000 7e56
END
RESOURCE ICON 22142 HEX
%ICON%
END
RESOURCE GROUP_ICON 22720 HEX
  000001000100 101010000100040028010000 c058
END
RESOURCE ICON 22720 HEX
%ICON%
END
)kp";

// Puts the same image behind both icon numbers. The loop searches from the start each time and
// ends because the inserted digits do not contain the marker.
std::string Icons() {
  std::string text = kIcons;
  const std::string icon = R"kp(2800000010000000200000000100040000000000c00000000000000000000000
1000000000000000000000000000000000000000000000000000000000000000
0000000000000000000000000000000000000000000000000000000000000000
00000000ffffff000000000000000000000000000000000000000fffff000000
00000fffff00000000000fffff00000000000fffff00000000000fffff000000
00000fffff00000000000fffff00000000000fffff00000000000fffff000000
0000000000000000000000000000000000000000000000000000000000000000
0000000000000000ffff0000f01f0000f01f0000f01f0000f01f0000f01f0000
f01f0000f01f0000f01f0000f01f0000f01f0000f01f0000feff0000f83f0000
fc7f0000feff0000)kp";
  for (size_t at; (at = text.find("%ICON%")) != std::string::npos;) text.replace(at, 6, icon);
  return text;
}

// The settings, and the layout module of the test's pictures.
class Model : public testing::ScriptedDataMgr {
 public:
  // Without a module the lookup fails, so a model whose `module` was not set makes DrawStateIcon
  // stop before it loads anything.
  bool GetResourceDllName(const std::string& kind, std::u16string& list) override {
    if (kind != "Layout" || !module) return false;
    list = kModulePath;
    return true;
  }
  // Whatever name, number or type is asked for, the answer is the one module. The model does not
  // own it; the fixture loads and frees it.
  HMODULE LoadResourceModule(const std::u16string&, UINT, LPCWSTR, DWORD) override { return module; }
  HMODULE module = nullptr;
};

// Writes two digits a byte, with a line break after each 32nd byte and a space after the others,
// for the HEX blocks of the resource text.
std::string Hex(const std::vector<BYTE>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
    out += i % 32 == 31 ? '\n' : ' ';
  }
  return out;
}

// The palette indices of the preview fixture's one row: the first two
// entries, each range's first and last, and entries past 127.
constexpr std::array<BYTE, 12> kRow = {0, 1, 2, 50, 97, 98, 105, 113, 114, 127, 128, 255};

// A colour of its own for every entry.
RGBQUAD EntryColor(int i) {
  // Red equals the index, so no two entries share a colour and a pixel taken from the wrong entry
  // shows up. RGBQUAD lists blue first: entry 50 is blue 205, green 250, red 50.
  return RGBQUAD{static_cast<BYTE>(255 - i), static_cast<BYTE>((i * 5) % 256), static_cast<BYTE>(i), 0};
}

// An 8-bit picture of one row of kRow's indices over a 256-entry table;
// `used` colours in its header.
std::vector<BYTE> EightBitPicture(uint32_t used = 0) {
  // Twelve one-byte pixels already end on a 4-byte boundary, so the row needs no padding and the
  // image size is 12. A `used` of 0 means the full 256 colours at 8 bits.
  BITMAPINFOHEADER h{sizeof(BITMAPINFOHEADER), static_cast<LONG>(kRow.size()), 1, 1, 8, BI_RGB, 12, 0, 0, used, 0};
  std::vector<BYTE> out(sizeof h);
  std::memcpy(out.data(), &h, sizeof h);
  for (int i = 0; i < 256; ++i) {
    const RGBQUAD q = EntryColor(i);
    out.insert(out.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, 0});
  }
  // The row follows the table directly: 40 bytes of header, 1024 of table and 12 of pixels, 1076
  // in all.
  out.insert(out.end(), kRow.begin(), kRow.end());
  return out;
}

// A 24-bit picture of two pixels.
std::vector<BYTE> TrueColorPicture() {
  BITMAPINFOHEADER h{sizeof(BITMAPINFOHEADER), 2, 1, 1, 24, BI_RGB, 8, 0, 0, 0, 0};
  std::vector<BYTE> out(sizeof h);
  std::memcpy(out.data(), &h, sizeof h);
  // Two pixels take 6 bytes, and two zeros pad the row to 8. The components are stored blue first,
  // so 10, 20, 30 is the colour RGB(30, 20, 10).
  out.insert(out.end(), {10, 20, 30, 200, 100, 50, 0, 0});
  return out;
}

class ImagePreviewTest : public compat::testing::UiScriptTest {
 protected:
  void SetUp() override {
    // The base comes first, because the lines below use its `system_` and make a window.
    UiScriptTest::SetUp();
    std::vector<BYTE> broken = EightBitPicture(256);
    broken.pop_back();  // one row byte short
    // Bitmaps 1 and 2 differ only in the colour count in the header, 0 against 256, and must load
    // alike. Bitmap 3 has no colour table, and bitmap 4 is cut short.
    const std::string text = "KPRESOURCE 1\nRESOURCE BITMAP 1 HEX\n" + Hex(EightBitPicture()) +
                             "\nEND\nRESOURCE BITMAP 2 HEX\n" + Hex(EightBitPicture(256)) +
                             "\nEND\nRESOURCE BITMAP 3 HEX\n" + Hex(TrueColorPicture()) +
                             "\nEND\nRESOURCE BITMAP 4 HEX\n" + Hex(broken) + "\nEND\n" + Icons();
    std::string error;
    ASSERT_TRUE(compat::AddFakeResourceModule(system_->modules(), kModulePath, text, error)) << error;
    module_ = LoadLibraryW(kModulePath);
    ASSERT_NE(module_, nullptr);
    model_.module = module_;
    dialog_ = MakeWindow(nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  }
  void TearDown() override {
    // TearDown also runs when an assertion in SetUp failed, and then the module may never have
    // been loaded. It is freed before the base takes down the fake system.
    if (module_) FreeLibrary(module_);
    UiScriptTest::TearDown();
  }

  // The colours of the preview's row as picture `number` loads now.
  std::vector<COLORREF> PreviewRow(uint32_t number) {
    // A new control for each call; the settings are read while the bitmap loads, so a test sets
    // `model_.current` beforehand. A bitmap that fails to load gives an empty row.
    CBitmapCtrl_ImageSettingsPreview preview(nullptr, &model_, dialog_, "BMP_T017_ImageSettingsPreview");
    const HBITMAP bitmap = preview.LoadBitmap(module_, number);
    if (!bitmap) return {};
    // The pixels are taken before the bitmap is deleted. LoadBitmap hands the bitmap to its
    // caller, and a leak here would upset the test that counts live bitmaps.
    const compat::PixelSurface pixels = system_->display().BitmapPixels(bitmap);
    DeleteObject(bitmap);
    std::vector<COLORREF> row;
    for (int x = 0; x < pixels.width; ++x) row.push_back(pixels.at(x, 0));
    return row;
  }
  // The row of the fixture's table with entries first..last adjusted.
  static std::vector<COLORREF> Expected(const std::vector<std::array<int, 5>>& ranges, bool mono) {
    // Each range holds first, last, lightness, contrast and saturation. Starting from the
    // untouched table, the ranges are applied in turn and the result is read out in the order of
    // kRow, as the preview's pixels are.
    std::array<RGBQUAD, 256> table{};
    for (int i = 0; i < 256; ++i) table[static_cast<size_t>(i)] = EntryColor(i);
    for (const auto& r : ranges) {
      AdjustPaletteRange(table.data(), static_cast<size_t>(r[0]), static_cast<size_t>(r[1]), r[2], r[3], r[4], mono);
    }
    std::vector<COLORREF> row;
    for (BYTE index : kRow) row.push_back(RGB(table[index].rgbRed, table[index].rgbGreen, table[index].rgbBlue));
    return row;
  }

  Model model_;
  HMODULE module_ = nullptr;
  HWND dialog_ = nullptr;
};

TEST_F(ImagePreviewTest, TheImageTypeBitmapFollowsTheColourSettings) {
  using Settings = std::map<std::string, std::string>;
  // The base case is PostScript, colour, Photo, Standard quality: 0 | 8 | 128 = 136, picture
  // 59032. The other cases state only what they change.
  const Settings ps = {{"PDLKind", "PS"},          {"OutputColor", "Auto"},       {"ImageType", "Photo"},
                       {"ImageQuality", "Standard"}, {"GraphicsMode", "General"}, {"RGBColorCorrection", "Perceptual"},
                       {"ImageAdjustmentMode", "Recommended"}};
  // `base` is passed by value, so the shared settings stay as they are from case to case.
  const auto with = [](Settings base, const Settings& changes) {
    for (const auto& [feature, option] : changes) base[feature] = option;
    return base;
  };
  const Settings pcl = with(ps, {{"PDLKind", "PCL"}});
  struct Case {
    const char* name;
    Settings settings;
    uint32_t number;
  };
  // Some cases traced: HalfSpeed gives 136 | 4 = 140, whose picture 59034 is also that of 139.
  // Expert with Perceptual gives 192, picture 59038. Under PCL, CMSAdjustment gives 512 | 128 =
  // 640 whatever the quality, but monochrome output is tested first and leaves the quality alone
  // as the key. An unknown image type adds 0, so the key is 128, the Standard picture.
  const Case cases[] = {
      {"PS expert Saturation HighQuality: 200 | 3",
       with(ps, {{"GraphicsMode", "Expert"}, {"RGBColorCorrection", "Saturation"}, {"ImageQuality", "HighQuality"}}),
       59049},
      {"PS Photo", ps, 59032},
      {"PS Photo HighResolution", with(ps, {{"ImageQuality", "HighResolution"}}), 59033},
      {"PS Photo HalfSpeed shares HighQuality's picture", with(ps, {{"ImageQuality", "HalfSpeed"}}), 59034},
      {"PS expert Perceptual is the Web picture", with(ps, {{"GraphicsMode", "Expert"}}), 59038},
      {"PS ignores the image adjustment", with(ps, {{"ImageAdjustmentMode", "CMSAdjustment"}}), 59032},
      {"PS monochrome", with(ps, {{"OutputColor", "Gray"}, {"ImageQuality", "HighSpeed"}}), 59029},
      {"PCL CMSAdjustment", with(pcl, {{"ImageAdjustmentMode", "CMSAdjustment"}}), 59053},
      {"PCL CMSAdjustment whatever the quality and type",
       with(pcl, {{"ImageAdjustmentMode", "CMSAdjustment"}, {"ImageQuality", "HighQuality"}, {"ImageType", "CAD"}}),
       59053},
      {"TRNL ICMAdjustment", with(pcl, {{"PDLKind", "TRNL"}, {"ImageAdjustmentMode", "ICMAdjustment"}}), 59054},
      {"QWL complementary colours",
       with(pcl, {{"PDLKind", "QWL"}, {"ImageAdjustmentMode", "ComplementaryColorConversion"}}), 59055},
      {"PCL Photo", pcl, 59066},
      {"PCL Standard HighResolution", with(pcl, {{"ImageType", "Standard"}, {"ImageQuality", "HighResolution"}}),
       59065},
      {"PCL ignores the graphics mode", with(pcl, {{"GraphicsMode", "Expert"}}), 59066},
      {"PCL monochrome by quality only",
       with(pcl, {{"OutputColor", "Gray"}, {"ImageQuality", "HighQuality"}, {"ImageAdjustmentMode", "CMSAdjustment"}}),
       59031},
      {"an unknown page language", with(ps, {{"PDLKind", "XPS"}}), 0},
      {"an unknown image type counts 0", with(ps, {{"ImageType", "Poster"}}), 59026},
  };
  for (const Case& c : cases) {
    // The settings come before FillPictureTable, which picks the PostScript or the other column by
    // the language it finds. A new control for each case keeps a table from carrying over to the
    // next language.
    model_.current = c.settings;
    CBitmapCtrl_ImageTypePreview preview(nullptr, &model_, dialog_, "BMP_T009_ImageTypePreview");
    preview.FillPictureTable();
    preview.FillOptionBits();
    EXPECT_EQ(preview.GetBitmapNumber(), c.number) << c.name;
    EXPECT_TRUE(preview.NeedsRedraw(0, false));
  }
  // The model records writes, so an empty list after all the cases shows that composing the key
  // only reads.
  EXPECT_TRUE(model_.writes.empty()) << "the preview changed a setting";
}

// The table depends on the page language when it is filled: 58 keys, quality
// 0 and 1 sharing a picture, and 3 and 4.
TEST_F(ImagePreviewTest, ThePictureTableIsFilledForThePageLanguage) {
  // The tables are copied out, because each preview is gone by the end of its pass and the
  // comparisons between languages come after the loop.
  std::map<int32_t, uint32_t> tables[2];
  for (int language = 0; language < 2; ++language) {
    model_.current = {{"PDLKind", language == 0 ? "PS" : "PCL"}};
    CBitmapCtrl_ImageTypePreview preview(nullptr, &model_, dialog_, "BMP_T011_ImageTypePreview");
    preview.FillPictureTable();
    tables[language] = preview.GetPictureTable();
    EXPECT_EQ(tables[language].size(), 58u);
    // The base keys of the groups with five qualities. The three adjustment groups are left out,
    // as they have no key at base + 1.
    for (int base : {0, 128, 136, 144, 152, 160, 168, 192, 200, 208, 216}) {
      EXPECT_EQ(tables[language].at(base), tables[language].at(base + 1)) << base;
      EXPECT_EQ(tables[language].at(base + 3), tables[language].at(base + 4)) << base;
      EXPECT_NE(tables[language].at(base + 1), tables[language].at(base + 2)) << base;
    }
    // Expert Perceptual is the Web picture, expert relative colorimetric
    // the Photo one.
    EXPECT_EQ(tables[language].at(192 + 2), tables[language].at(152 + 2));
    EXPECT_EQ(tables[language].at(208 + 2), tables[language].at(136 + 2));
  }
  // Monochrome, expert Saturation, expert Absolute and the adjustments have the same pictures in
  // both columns; 203 is the Saturation group at quality 3.
  for (int key : {0, 2, 200, 203, 216, 384, 640, 896}) EXPECT_EQ(tables[0].at(key), tables[1].at(key)) << key;
  // These groups differ by language: key 128 is 59026 for PostScript and 59063 for the others.
  for (int key : {128, 136, 144, 152, 160, 168, 192, 208}) EXPECT_NE(tables[0].at(key), tables[1].at(key)) << key;
  EXPECT_EQ(tables[0].at(0), 59029u);
  EXPECT_EQ(tables[0].at(2), 59030u);
  EXPECT_EQ(tables[0].at(3), 59031u);
}

// The factory fills both tables as it makes the preview.
TEST_F(ImagePreviewTest, TheFactoryFillsThePreviewsTables) {
  // The language must be set before `make` runs, as the factory fills the picture table during
  // that call. This test calls neither fill method itself.
  model_.current = {{"PDLKind", "PS"}};
  const ControlClass* made = PluginControlClasses().Find("CBitmapCtrl_ImageTypePreview");
  ASSERT_NE(made, nullptr);
  ControlRow row{"BMP_T009_ImageTypePreview", "CBitmapCtrl_ImageTypePreview", "CBitmapCtrl", {}};
  HandedOver handed;
  const ControlArgs args{nullptr, &model_, dialog_, "BMP_T009_ImageTypePreview", "TAB_T009_Color"};
  std::unique_ptr<CCtrlBase> control = made->make(args, row, handed);
  // `control` keeps ownership; `preview` is only a typed view of it, and the cast also proves that
  // the factory made the right class.
  auto* preview = dynamic_cast<CBitmapCtrl_ImageTypePreview*>(control.get());
  ASSERT_NE(preview, nullptr);
  // Eleven groups of five keys and three of one: 55 + 3 = 58.
  EXPECT_EQ(preview->GetPictureTable().size(), 58u);
  EXPECT_EQ(preview->GetOptionBits().at("Auto"), 128);
  EXPECT_EQ(preview->GetOptionBits().at("ComplementaryColorConversion"), 768);
  EXPECT_EQ(preview->GetOptionBits().at("Standard"), 0);
}

TEST_F(ImagePreviewTest, EachPartMovesOnlyItsOwnPaletteEntries) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> settings;
    std::vector<std::array<int, 5>> ranges;  // first, last, L, C, S
    bool mono;
  };
  // `ranges` lists what should be applied, so a setting that is present but missing from it must
  // have no effect. LightnessAll is ignored while the parts are set separately, LightnessImage is
  // ignored under "All", and SaturationImage is ignored in monochrome. The monochrome cases still
  // list ranges with three zeros, because those entries turn grey; in colour, three zeros change
  // nothing and the list can be empty.
  const Case cases[] = {
      {"nothing set", {}, {}, false},
      {"image lightness", {{"LightnessImage", "40"}}, {{2, 97, 40, 0, 0}}, false},
      {"text contrast", {{"ContrastText", "-60"}}, {{98, 113, 0, -60, 0}}, false},
      {"graphics saturation", {{"SaturationGraph", "80"}}, {{114, 127, 0, 0, 80}}, false},
      {"every part its own",
       {{"LightnessImage", "10"}, {"ContrastText", "20"}, {"SaturationGraph", "-30"}, {"LightnessAll", "90"}},
       {{2, 97, 10, 0, 0}, {98, 113, 0, 20, 0}, {114, 127, 0, 0, -30}},
       false},
      {"all at once", {{"ElementSettingsMode", "All"}, {"LightnessAll", "-20"}, {"ContrastAll", "30"},
                       {"LightnessImage", "90"}},
       {{2, 127, -20, 30, 0}}, false},
      {"monochrome by the colour switch, saturation left out",
       {{"ColorSwitch", "Mono"}, {"SaturationImage", "90"}, {"LightnessText", "15"}},
       {{2, 97, 0, 0, 0}, {98, 113, 15, 0, 0}, {114, 127, 0, 0, 0}}, true},
      {"monochrome by the output colour", {{"OutputColor", "Gray"}}, {{2, 97, 0, 0, 0}, {98, 113, 0, 0, 0}, {114, 127, 0, 0, 0}},
       true},
  };
  for (const Case& c : cases) {
    model_.current = c.settings;
    EXPECT_EQ(PreviewRow(1), Expected(c.ranges, c.mono)) << c.name;
    // The same expectation as for picture 1: a header that states 256 colours must be treated like
    // one that states 0.
    EXPECT_EQ(PreviewRow(2), Expected(c.ranges, c.mono)) << c.name << " (256 colours said)";
  }
  // Entries 0, 1 and from 128 never move.
  model_.current = {{"ElementSettingsMode", "All"}, {"LightnessAll", "100"}, {"ColorSwitch", "Mono"}};
  const std::vector<COLORREF> row = PreviewRow(1);
  // A failed load gives an empty row, so the size is asserted before the row is indexed.
  ASSERT_EQ(row.size(), kRow.size());
  // Positions in kRow, not palette indices: 0, 1, 10 and 11 hold the entries 0, 1, 128 and 255.
  for (size_t x : {0u, 1u, 10u, 11u}) {
    const RGBQUAD q = EntryColor(kRow[x]);
    EXPECT_EQ(row[x], RGB(q.rgbRed, q.rgbGreen, q.rgbBlue)) << x;
  }
}

TEST_F(ImagePreviewTest, OtherPicturesAreLoadedUnchangedAndBrokenOnesNotAtAll) {
  // Strong settings together with monochrome, so that an adjustment applied by mistake to picture
  // 3 would change its pixels.
  model_.current = {{"LightnessAll", "100"}, {"ElementSettingsMode", "All"}, {"ColorSwitch", "Mono"}};
  EXPECT_EQ(PreviewRow(3), (std::vector<COLORREF>{RGB(30, 20, 10), RGB(50, 100, 200)}));
  // The counts are taken after the first load and compared at the end, so the failed loads and the
  // successful one in between must each leave nothing behind.
  const size_t bitmaps = system_->display().LiveBitmaps();
  const size_t contexts = system_->display().LiveDeviceContexts();
  EXPECT_TRUE(PreviewRow(4).empty());   // claims more rows than it holds
  EXPECT_TRUE(PreviewRow(99).empty());  // no such picture
  CBitmapCtrl_ImageSettingsPreview preview(nullptr, &model_, dialog_, "BMP_T017_ImageSettingsPreview");
  EXPECT_EQ(preview.LoadBitmap(nullptr, 1), nullptr);
  // One past the largest 16-bit number; it has to be refused before it is cut down to a resource
  // id.
  EXPECT_EQ(preview.LoadBitmap(module_, 0x10000), nullptr);
  EXPECT_TRUE(preview.NeedsRedraw(0, false));
  // Loading made nothing that stays.
  EXPECT_EQ(PreviewRow(1).size(), kRow.size());
  EXPECT_EQ(system_->display().LiveBitmaps(), bitmaps);
  EXPECT_EQ(system_->display().LiveDeviceContexts(), contexts);
}

TEST_F(ImagePreviewTest, TheScalesAreStretchedAcrossTheControl) {
  // The window's id, 1801, is the one `Items` reports for the control; that is how the control
  // finds its window. The width of 123 is the expected scale.
  const HWND item = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE, 1801, RECT{0, 0, 123, 20});
  struct Items : Model {
    bool GetResource(const std::string&, const std::string& kind, std::u16string&, UINT& id) override {
      if (kind != "Resource") return false;
      id = 1801;
      return true;
    }
  } items;
  CBitmapCtrl_Lightness scale(nullptr, &items, dialog_, "BMP_T009_Brightness");
  // Asserted first, because ScaleX returns 0 for a control without a window and the failure would
  // then look like a scaling error.
  ASSERT_EQ(scale.GetWindow(), item);
  EXPECT_EQ(scale.ScaleX(5), 123);
  // A value wider than the control gives the same width as a narrow one, since the argument is
  // ignored.
  EXPECT_EQ(scale.ScaleX(500), 123);
  // Only the horizontal direction is overridden. The height still follows the resolution, and at
  // 96 dots per inch 20 stays 20.
  EXPECT_EQ(scale.ScaleY(20), 20);  // 96 dots per inch
}

// Rows 38 high at 96 dots per inch, 57 at 144.
TEST_F(ImagePreviewTest, TheImageTypeRowsAreScaledFromNinetySixDotsPerInch) {
  struct Items : Model {
    bool GetResource(const std::string&, const std::string& kind, std::u16string&, UINT& id) override {
      if (kind != "Resource") return false;
      id = 1802;
      return true;
    }
  } items;
  const HWND list = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 1802,
                               RECT{0, 0, 200, 120}, u"", u"ListBox");
  CListBox_ImageType types(nullptr, &items, dialog_, "LST_T017_ImageType");
  ASSERT_EQ(types.GetWindow(), list);
  // 38 x 144 / 96 = 57 exactly, so no rounding is involved in these heights.
  for (const auto& [dpi, height] : {std::pair{96, 38}, std::pair{144, 57}}) {
    compat::DisplaySettings settings = system_->display().settings();
    settings.dpiX = settings.dpiY = dpi;
    system_->display().setSettings(settings);
    // The context is taken after the display settings change, as SetupItemHeights reads the
    // resolution from it.
    const HDC dc = GetDC(list);
    types.SetupItemHeights(dc);
    ReleaseDC(list, dc);
    // Read back from the list box itself, which shows that the height reached the window.
    EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), height) << dpi;
  }
}

// Each row: the option's icon (its "*Icon:", else 22142) at x 18, 36 x 36,
// and its text from x 57; both scaled at 144 dots per inch.
TEST_F(ImagePreviewTest, TheImageTypeRowsDrawTheIconAndTheTextInTheirPlaces) {
  struct Items : Model {
    bool GetResource(const std::string&, const std::string& kind, std::u16string&, UINT& id) override {
      if (kind != "Resource") return false;
      id = 1803;
      return true;
    }
    // Ties the list to the ImageType feature, under which the options and the icon attribute below
    // are registered.
    bool GetFeature(const std::string&, std::string& feature) override {
      feature = "ImageType";
      return true;
    }
  } items;
  // `items` is a model of its own, so the module that SetUp gave to `model_` has to be set here
  // too.
  items.module = module_;
  items.AddOption("ImageType", "Standard", u"Standard");
  items.AddOption("ImageType", "Photo", u"Photo");
  // IconOf takes the second value as the number and needs at least two. Standard gets no such
  // attribute, so its row tests the fallback to 22142.
  items.optionAttributes[{"ImageType", "Photo", "*Icon:"}] = {"LAY", "22720"};
  items.current["ImageType"] = "Standard";
  MakeWindow(dialog_, WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 1803, RECT{0, 0, 300, 120}, u"",
             u"ListBox");
  // Declared before `types`, and therefore destroyed after it: `types` owns the option
  // information, which was given the address of `rules`.
  Kppf::CCstHandler_Override rules(nullptr);
  CListBox_ImageType types(nullptr, &items, dialog_, "LST_T017_ImageType");
  auto info = std::make_unique<CDspInfo_Select>(&items, &rules);
  // Kept because the pointer is moved into `types` on the next line; it is valid as long as
  // `types` holds the object.
  CDspInfo* held = info.get();
  types.SetDspInfo(std::move(info));
  // The options are asked for by row below, so the update comes first; the count then confirms
  // both were taken in.
  held->Update("ImageType");
  ASSERT_EQ(held->GetOptionCount(), 2u);
  // At 144 dots per inch the icon moves from 18 to 27 and grows from 36 to 54. The text's 57
  // becomes 85.5, which rounds up to 86.
  for (const auto& [dpi, iconLeft, iconSize, textLeft] :
       {std::tuple{96, 18, 36, 57}, std::tuple{144, 27, 54, 86}}) {
    compat::DisplaySettings settings = system_->display().settings();
    settings.dpiX = settings.dpiY = dpi;
    system_->display().setSettings(settings);
    for (UINT row : {0u, 1u}) {
      SCOPED_TRACE("row " + std::to_string(row) + " at " + std::to_string(dpi) + " dpi");
      const HDC dc = GetDC(dialog_);
      DRAWITEMSTRUCT item{};
      item.hDC = dc;
      item.itemID = row;
      // The top is 40 instead of 0, so an icon drawn at the top of the window instead of the row's
      // would be noticed. The height is 38 or 57.
      item.rcItem = RECT{0, 40, 300, 40 + 38 * dpi / 96};
      // The fake display keeps the drawings of earlier passes, so the test compares counts and
      // then looks at the last one.
      const size_t iconsBefore = system_->display().IconsDrawn().size();
      const size_t textsBefore = system_->display().TextsDrawn().size();
      types.DrawStateIcon(&item);
      types.DrawItemText(&item);
      ReleaseDC(dialog_, dc);
      // IconOf is checked on its own as well, so a wrong number can be told apart from a failure
      // to load or draw the icon.
      EXPECT_EQ(types.IconOf(&item), row == 0 ? kImageTypeDefaultIcon : 22720u);
      const std::vector<compat::IconDrawing> icons = system_->display().IconsDrawn();
      ASSERT_EQ(icons.size(), iconsBefore + 1);
      const compat::IconDrawing& icon = icons.back();
      EXPECT_EQ(icon.source.id, row == 0 ? 22142 : 22720);
      EXPECT_EQ(icon.x, iconLeft);
      EXPECT_EQ(icon.y, 40);  // the row's top
      EXPECT_EQ(icon.cx, iconSize);
      EXPECT_EQ(icon.cy, iconSize);
      const std::vector<compat::TextDrawing> texts = system_->display().TextsDrawn();
      ASSERT_EQ(texts.size(), textsBefore + 1);
      const compat::TextDrawing& text = texts.back();
      EXPECT_EQ(text.text, row == 0 ? u"Standard" : u"Photo");
      EXPECT_EQ(text.rect.left, textLeft);
      EXPECT_EQ(text.rect.right, 300);
      EXPECT_EQ(text.format, static_cast<UINT>(DT_SINGLELINE | DT_VCENTER));
      // The mode at the moment the text was drawn; DrawItemText puts the earlier one back
      // afterwards.
      EXPECT_EQ(text.backMode, TRANSPARENT);
    }
  }
}

}  // namespace
}  // namespace sheetui
