// The picture controls on a test page of their own: pictures drawn pixel
// by pixel over the window's background, the "*Bitmap:" key's rules, mixed
// pictures, the resolution's scale, and the click pictures.
#include "ui/dialogs/bitmap_ctrl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compat/testing/gdi.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_script.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/testing/page_fixture.h"

namespace sheetui {
namespace {

using compat::testing::MessageKind;
using compat::testing::ModalScript;
using testing::PageTest;
using testing::TestPage;

constexpr COLORREF M = RGB(255, 0, 255);  // transparent
constexpr COLORREF R = RGB(255, 0, 0);
constexpr COLORREF G = RGB(0, 255, 0);
constexpr COLORREF B = RGB(0, 0, 255);
constexpr COLORREF Y = RGB(255, 255, 0);
constexpr COLORREF C = RGB(0, 255, 255);

constexpr char kEntries[] = R"kp(
*Feature: RESDLL
{
    *Option: PicRes
    {
        *Name: "KPPICTEST.DLL"
    }
}
*Feature: Shape
{
    *rcNameID: RESDLL.StringRes.7001
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Square
    *Option: Square
    {
        *Bitmap: RESDLL.PicRes.24300
    }
    *Option: Round
    {
        *% Not in the named module: the layout module holds it.
        *Bitmap: RESDLL.PicRes.24302
    }
    *Option: Bare
    {
    }
}
*Feature: Stack
{
    *rcNameID: RESDLL.StringRes.7001
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *ImageMixed: True
    *DefaultOption: Base
    *Option: Base
    {
        *Bitmap: RESDLL.PicRes.24303
    }
    *Option: Dot
    {
        *Bitmap: RESDLL.PicRes.24304
        *XOffset: 3
        *YOffset: 1
    }
    *Option: Left
    {
        *Bitmap: RESDLL.PicRes.24305
        *YOffset: 2
    }
}
*Feature: Badge
{
    *rcNameID: RESDLL.StringRes.7001
    *OEMDataType: TEMPORARY
    *Bitmap: RESDLL.PicRes.24306
}
*Feature: Opener
{
    *rcNameID: RESDLL.StringRes.7001
    *OEMDataType: TEMPORARY
    *Action: OpenDialog
    {
        *Target: DLG_D004_MoreSettings
    }
}
*Tab: TAB_T098_Pictures
{
    *Resource: RESDLL.PicRes.980
    *rcNameID: RESDLL.StringRes.7000
    *Bitmap: BMP_T098_Shape
    {
        *Resource: RESDLL.PicRes.981
        *Feature: Shape
    }
    *Bitmap: BMP_T098_Stack
    {
        *Resource: RESDLL.PicRes.982
        *Feature: Stack
    }
    *ClickBitmap: BMP_T098_ClickShape
    {
        *Resource: RESDLL.PicRes.983
        *Feature: Shape
    }
    *ClickBitmap: BMP_T098_Opener
    {
        *Resource: RESDLL.PicRes.984
        *Feature: Opener
    }
    *ClickBitmap: BMP_T098_Badge
    {
        *Resource: RESDLL.PicRes.985
        *Feature: Badge
    }
    *Bitmap: BMP_T098_Small
    {
        *Resource: RESDLL.PicRes.986
        *Feature: Badge
    }
}
)kp";

constexpr char kStrings[] = R"kp(
STRINGTABLE
  7000 "Pictures"
  7001 "Picture"
END
)kp";

// A bitmap resource of `rows` (top row first): a 24-bit device-independent
// bitmap without file header, bottom-up, rows padded to 4 bytes.
std::string BitmapResource(int id, const std::vector<std::vector<COLORREF>>& rows) {
  const int w = static_cast<int>(rows[0].size());
  const int h = static_cast<int>(rows.size());
  const int stride = (w * 3 + 3) / 4 * 4;
  std::vector<uint8_t> bytes;
  const auto put32 = [&bytes](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  put32(40);
  put32(static_cast<uint32_t>(w));
  put32(static_cast<uint32_t>(h));
  bytes.insert(bytes.end(), {1, 0, 24, 0});
  for (int i = 0; i < 6; ++i) put32(0);
  for (int y = h - 1; y >= 0; --y) {
    for (COLORREF c : rows[static_cast<size_t>(y)]) bytes.insert(bytes.end(), {GetBValue(c), GetGValue(c), GetRValue(c)});
    for (int pad = w * 3; pad < stride; ++pad) bytes.push_back(0);
  }
  static const char digits[] = "0123456789abcdef";
  std::string text = "RESOURCE BITMAP " + std::to_string(id) + " HEX\n";
  for (size_t i = 0; i < bytes.size(); ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
    text += (i % 32 == 31) ? '\n' : ' ';
  }
  return text + "\nEND\n";
}

std::vector<std::vector<COLORREF>> Solid(int w, int h, COLORREF c) {
  return std::vector<std::vector<COLORREF>>(static_cast<size_t>(h), std::vector<COLORREF>(static_cast<size_t>(w), c));
}

// The picture of Square: magenta in four places.
const std::vector<std::vector<COLORREF>> kSquare = {{M, R, M, G}, {B, M, M, R}};

std::string PictureModule() {
  std::vector<std::vector<COLORREF>> big = Solid(100, 50, R);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) big[static_cast<size_t>(y)][static_cast<size_t>(x)] = M;
  return std::string("KPRESOURCE 1\n") + BitmapResource(24300, kSquare) + BitmapResource(24303, Solid(2, 2, R)) +
         BitmapResource(24304, Solid(1, 1, G)) + BitmapResource(24305, Solid(1, 1, B)) +
         BitmapResource(24306, big) +
         "RESOURCE DIALOG 980 LINES END_DIALOG\n"
         "DIALOG 0 0 300 200\n"
         "STYLE DS_CONTROL | WS_CHILD | WS_VISIBLE\n"
         "FONT 9 \"Segoe UI\"\n"
         "CONTROL 981 Static \"\" 10 10 40 20\n"
         "CONTROL 982 Static \"\" 60 10 40 20\n"
         "CONTROL 983 Static \"\" 110 10 40 20\n"
         "CONTROL 984 Static \"\" 160 10 40 20\n"
         "CONTROL 985 Static \"\" 10 40 10 5\n"
         "CONTROL 986 Static \"\" 60 40 10 5\n"
         "END_DIALOG\n";
}

// A display information whose option states the test sets by option name.
class FixedStates : public CDspInfo_Select {
 public:
  FixedStates(Kppf::IDataMgr* dataMgr, std::map<std::string, int32_t> states)
      : CDspInfo_Select(dataMgr, nullptr), states_(std::move(states)) {}
  bool UpdateOptions() override {
    bool changed = false;
    for (DspOption& o : m_options) {
      const auto it = states_.find(o.name);
      const int32_t state = it == states_.end() ? kOptionStateNormal : it->second;
      changed |= o.state != state;
      o.state = state;
    }
    return changed;
  }
  std::map<std::string, int32_t> states_;
};

class PictureTest : public PageTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoadPages(kEntries));
    compat::testing::WriteHostFile(sys_.Host(dir_ + u"KPPICTEST.DLL"), PictureModule());
    // Round's picture lies only in the layout module.
    const auto layout = sys_.Host(dir_ + u"KPSMPLAY.DLL");
    compat::testing::WriteHostFile(layout, compat::testing::ReadHostFile(layout) +
                                               BitmapResource(24302, {{C, M}, {M, C}}));
    compat::testing::WriteHostFile(sys_.Host(dir_ + u"KPTEST.DLL"), std::string(testing::kPageFixtureModule) + kStrings);
  }
  void TearDown() override {
    ClosePage(page_);
    PageTest::TearDown();
  }
  // The test tab with only the control `name` of class T, shown.
  template <class T>
  T* OpenWith(const std::string& name, bool init = true) {
    page_ = OpenPage("TAB_T098_Pictures", false);
    if (!page_->GetWindow()) return nullptr;
    page_->AddControl(std::make_unique<T>(owner_.get(), &pageData_, page_->GetWindow(), name));
    if (page_->GetControlCount() != 1) return nullptr;
    auto* control = static_cast<T*>(page_->GetControl(0));
    if (init) control->InitDisplay(nullptr);
    return control;
  }
  HWND Item(int id) { return GetDlgItem(page_->GetWindow(), id); }
  compat::DisplayDevice& display() { return sys_->display(); }
  // Paints the window's surface with a checker of yellow and cyan.
  void Checker(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    const HDC dc = GetDC(window);
    const HBRUSH yellow = CreateSolidBrush(Y), cyan = CreateSolidBrush(C);
    for (LONG y = 0; y < client.bottom; ++y) {
      for (LONG x = 0; x < client.right; ++x) {
        RECT one{x, y, x + 1, y + 1};
        FillRect(dc, &one, (x + y) % 2 ? cyan : yellow);
      }
    }
    ReleaseDC(window, dc);
    DeleteObject(yellow);
    DeleteObject(cyan);
  }
  static COLORREF CheckerAt(int x, int y) { return (x + y) % 2 ? C : Y; }
  size_t Refreshes() { return sys_->uiScript().CountTraced(MessageKind::Posted, kMsgRefresh, page_->GetWindow()); }
  std::string Current(const char* feature) {
    std::string option;
    EXPECT_EQ(pageData_.GetCurrentOption(feature, option), S_OK) << feature;
    return option;
  }

  std::unique_ptr<TestPage> page_;
};

// Magenta shows what was behind the control, the picture shows elsewhere,
// and the picture reaches the window in one copy.
TEST_F(PictureTest, MagentaShowsTheBackgroundPixelForPixel) {
  auto* picture = OpenWith<CBitmapCtrl>("BMP_T098_Shape", false);
  ASSERT_NE(picture, nullptr);
  const HWND window = Item(981);
  Checker(window);
  const uint64_t before = display().WindowSurface(window).writes;
  picture->InitDisplay(nullptr);
  compat::testing::PumpMessages();
  const compat::PixelSurface seen = display().WindowSurface(window);
  EXPECT_EQ(seen.writes, before + 1);  // composed off screen, copied once
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      const COLORREF expected = kSquare[static_cast<size_t>(y)][static_cast<size_t>(x)] == M
                                    ? CheckerAt(x, y)
                                    : kSquare[static_cast<size_t>(y)][static_cast<size_t>(x)];
      EXPECT_EQ(seen.at(x, y), expected) << x << "," << y;
    }
  }
  EXPECT_EQ(seen.at(5, 1), CheckerAt(5, 1));  // beyond the picture the window is untouched
  EXPECT_EQ(picture->GetDrawnWidth(), 4);
  EXPECT_EQ(picture->GetDrawnHeight(), 2);
  EXPECT_TRUE(picture->IsSubclassed());
  // Every object made for the drawing is gone again but the background copy.
  EXPECT_EQ(display().LiveBitmaps(), 1u);
  EXPECT_EQ(display().LiveDeviceContexts(), 1u);
  ClosePage(page_);
  EXPECT_EQ(display().LiveBitmaps(), 0u);
  EXPECT_EQ(display().LiveDeviceContexts(), 0u);
}

// The "*Bitmap:" key: the number is its second value, looked for in the
// modules of its first, else in the layout modules; no key, no picture.
TEST_F(PictureTest, TheBitmapKeyNamesTheNumberAndTheModules) {
  auto* picture = OpenWith<CBitmapCtrl>("BMP_T098_Shape", false);
  ASSERT_NE(picture, nullptr);
  const HWND window = Item(981);
  struct Case {
    const char* option;
    uint32_t number;
    bool inPictureModule;
    COLORREF topLeft;  // drawn at (0, 0); 0: nothing drawn
  };
  const Case cases[] = {
      {"Square", 24300, true, 0},
      {"Round", 24302, false, 0},
      {"Bare", 0, false, 0},
  };
  picture->Refresh(nullptr);  // binds the feature
  const HMODULE pictures = picture->FindBitmapModule(24300);
  ASSERT_NE(pictures, nullptr);
  for (const Case& c : cases) {
    ASSERT_EQ(pageData_.SetCurrentOption("Shape", c.option), S_OK);
    picture->Refresh(nullptr);
    EXPECT_EQ(picture->GetBitmapNumber(), c.number) << c.option;
    const HMODULE module = picture->FindBitmapModule(c.number);
    if (c.number == 0) {
      EXPECT_EQ(module, nullptr);
      continue;
    }
    ASSERT_NE(module, nullptr) << c.option;
    EXPECT_EQ(module == pictures, c.inPictureModule) << c.option;
    EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(c.number), RT_BITMAP), nullptr) << c.option;
  }
  // Round drawn from the layout module; then Bare draws nothing over it.
  ASSERT_EQ(pageData_.SetCurrentOption("Shape", "Round"), S_OK);
  picture->Refresh(nullptr);
  Checker(window);
  picture->Invalidate();
  compat::testing::PumpMessages();
  compat::PixelSurface seen = display().WindowSurface(window);
  EXPECT_EQ(seen.at(0, 0), C);
  EXPECT_EQ(seen.at(1, 0), CheckerAt(1, 0));
  // The window tells which picture reached it, at what size.
  EXPECT_EQ(seen.pictures, std::vector<uint32_t>{24302});
  EXPECT_EQ(seen.drawnWidth, 2);
  ASSERT_EQ(pageData_.SetCurrentOption("Shape", "Bare"), S_OK);
  Checker(window);
  const uint64_t before = display().WindowSurface(window).writes;
  picture->Refresh(nullptr);
  compat::testing::PumpMessages();
  seen = display().WindowSurface(window);
  EXPECT_EQ(seen.writes, before);
  EXPECT_EQ(seen.at(0, 0), CheckerAt(0, 0));
}

// A feature without options takes the feature's own key.
TEST_F(PictureTest, AFeatureWithoutOptionsTakesItsOwnKey) {
  auto* picture = OpenWith<CBitmapCtrl>("BMP_T098_Small");
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetBitmapNumber(), 24306u);
  RECT size{};
  ASSERT_TRUE(picture->GetImageSize(size));
  EXPECT_EQ(size.right, 100);
  EXPECT_EQ(size.bottom, 50);
}

// At 144 dpi a 100 x 50 picture is drawn 150 x 75, the window grows to it,
// and it is painted again at the grown size, with the background taken
// again at that size.
TEST_F(PictureTest, AtOneHundredFortyFourDpiThePictureIsStretchedAndTheWindowGrows) {
  display().setDpi(144, 144);
  auto* picture = OpenWith<CBitmapCtrl>("BMP_T098_Small", false);
  ASSERT_NE(picture, nullptr);
  const HWND window = Item(986);
  RECT start{};
  GetClientRect(window, &start);
  ASSERT_LT(start.right, 150);
  const HDC dc = GetDC(window);
  const HBRUSH blue = CreateSolidBrush(B);
  FillRect(dc, &start, blue);
  ReleaseDC(window, dc);
  DeleteObject(blue);
  picture->InitDisplay(nullptr);
  compat::testing::PumpMessages();
  EXPECT_EQ(picture->GetDrawnWidth(), 150);
  EXPECT_EQ(picture->GetDrawnHeight(), 75);
  RECT grown{};
  GetClientRect(window, &grown);
  EXPECT_GE(grown.right, 150);
  EXPECT_GE(grown.bottom, 75);
  // The window that grew was painted again: that drawing took the
  // background again at the grown size.
  EXPECT_GE(picture->GetBackgroundSize().cx, 150);
  EXPECT_GE(picture->GetBackgroundSize().cy, 75);
  const compat::PixelSurface seen = display().WindowSurface(window);
  ASSERT_GE(seen.width, 150);
  EXPECT_EQ(seen.at(149, 74), R);  // the stretched picture's last pixel
  EXPECT_EQ(seen.at(0, 0), B);     // magenta: the background
  EXPECT_EQ(seen.at(14, 12), B);   // 10 magenta pixels stretched to 15 (the window was 13 high)
  EXPECT_EQ(seen.at(14, 14), 0xFFFFFFu);  // grown: the window's new pixels behind
  EXPECT_EQ(seen.at(15, 12), R);
  EXPECT_EQ(seen.at(15, 15), R);
}

// A mixed picture lays the options in state 7 over each other at their
// offsets, in the window's own size.
TEST_F(PictureTest, AMixedPictureLaysTheHiddenOptionsAtTheirOffsets) {
  auto* picture = OpenWith<CBitmapCtrl>("BMP_T098_Stack", false);
  ASSERT_NE(picture, nullptr);
  const HWND window = Item(982);
  RECT before{};
  GetWindowRect(window, &before);
  Checker(window);
  picture->Initialize(nullptr);
  picture->SetDspInfo(std::make_unique<FixedStates>(
      &pageData_, std::map<std::string, int32_t>{{"Base", kOptionStateHidden}, {"Dot", kOptionStateHidden}}));
  picture->InitDisplay(nullptr);
  compat::testing::PumpMessages();
  ASSERT_EQ(picture->GetImages().size(), 2u);
  EXPECT_EQ(picture->GetImages()[1].number, 24304u);
  EXPECT_EQ(picture->GetImages()[1].x, 3);
  EXPECT_EQ(picture->GetImages()[1].y, 1);
  const compat::PixelSurface seen = display().WindowSurface(window);
  EXPECT_EQ(seen.at(0, 0), R);
  EXPECT_EQ(seen.at(1, 1), R);
  EXPECT_EQ(seen.at(3, 1), G);
  EXPECT_EQ(seen.at(2, 1), CheckerAt(2, 1));
  EXPECT_EQ(seen.at(0, 2), CheckerAt(0, 2));  // Left is not hidden: not drawn
  EXPECT_EQ(seen.pictures, (std::vector<uint32_t>{24303, 24304}));
  RECT after{};
  GetWindowRect(window, &after);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
}

// A click picture selects the next selectable option, posts one refresh
// and shows the new option's picture; it takes no double clicks and shows
// the hand cursor only while enabled and visible.
TEST_F(PictureTest, AClickCyclesTheOptionAndTheHandShowsOnlyWhenUsable) {
  const HWND probe = OpenWith<CBitmapCtrl>("BMP_T098_Shape", false) ? Item(983) : nullptr;
  ASSERT_NE(probe, nullptr);
  SetClassLongPtrW(probe, GCL_STYLE, static_cast<LONG_PTR>(GetClassLongPtrW(probe, GCL_STYLE) | CS_DBLCLKS));
  ClosePage(page_);
  auto* picture = OpenWith<CSelectOptionBitmap>("BMP_T098_ClickShape");
  ASSERT_NE(picture, nullptr);
  const HWND window = Item(983);
  EXPECT_EQ(GetClassLongPtrW(window, GCL_STYLE) & CS_DBLCLKS, 0u);
  compat::testing::PumpMessages();
  sys_->uiScript().ClearTrace();
  ASSERT_EQ(Current("Shape"), "Square");
  EXPECT_EQ(SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1)), 1);
  EXPECT_EQ(Current("Shape"), "Round");
  EXPECT_EQ(Refreshes(), 1u);
  compat::testing::PumpMessages();
  EXPECT_EQ(display().WindowSurface(window).at(0, 0), C);  // Round's picture
  // The cursor.
  struct Case {
    bool enabled, visible, hand;
  };
  for (const Case& c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
    EnableWindow(window, c.enabled);
    ShowWindow(window, c.visible ? SW_SHOW : SW_HIDE);
    SetCursor(nullptr);
    EXPECT_EQ(SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), 1), 1);
    EXPECT_EQ(GetCursor() == LoadCursorW(nullptr, IDC_HAND), c.hand) << c.enabled << c.visible;
  }
}

// An action picture opens its dialog; a picture that has not subclassed
// its window answers E_FAIL, sign-extended.
TEST_F(PictureTest, AnActionPictureOpensItsDialog) {
  auto* picture = OpenWith<CActionBitmap>("BMP_T098_Opener");
  ASSERT_NE(picture, nullptr);
  sys_->uiScript().QueueAnswer(ModalScript::Dialog(201).PressCancel());
  sys_->uiScript().ClearTrace();
  EXPECT_EQ(SendMessageW(Item(984), WM_LBUTTONDOWN, MK_LBUTTON, 0), 1);
  EXPECT_EQ(sys_->uiScript().Modals().size(), 1u);
  EXPECT_EQ(sys_->uiScript().PendingAnswers(), 0u);
  EXPECT_EQ(Refreshes(), 1u);

  CBitmapCtrl loose(owner_.get(), &pageData_, page_->GetWindow(), "BMP_T098_Badge");
  CMsgInfo message(WM_USER, 0, 0, page_->GetWindow());
  const LRESULT answer = loose.CallPrevious(message);
  EXPECT_EQ(answer, static_cast<LRESULT>(static_cast<int32_t>(0x80004005)));
  EXPECT_LT(answer, 0);
}

// The factory: *Bitmap: a plain picture; *ClickBitmap: an action picture
// for a two-valued "*Action:", an option picture for a feature with
// options, a plain click picture otherwise.
TEST_F(PictureTest, TheFactoryChoosesThePictureClass) {
  page_ = OpenPage("TAB_T098_Pictures");
  ASSERT_NE(page_->GetWindow(), nullptr);
  std::map<std::string, CCtrlBase*> made;
  for (size_t i = 0; i < page_->GetControlCount(); ++i) made[page_->GetControl(i)->GetName()] = page_->GetControl(i);
  ASSERT_EQ(made.size(), 6u);
  EXPECT_NE(dynamic_cast<CBitmapCtrl*>(made["BMP_T098_Shape"]), nullptr);
  EXPECT_EQ(dynamic_cast<CClickBitmap*>(made["BMP_T098_Shape"]), nullptr);
  EXPECT_NE(dynamic_cast<CSelectOptionBitmap*>(made["BMP_T098_ClickShape"]), nullptr);
  EXPECT_NE(dynamic_cast<CActionBitmap*>(made["BMP_T098_Opener"]), nullptr);
  CCtrlBase* badge = made["BMP_T098_Badge"];
  EXPECT_NE(dynamic_cast<CClickBitmap*>(badge), nullptr);
  EXPECT_EQ(dynamic_cast<CSelectOptionBitmap*>(badge), nullptr);
  EXPECT_EQ(dynamic_cast<CActionBitmap*>(badge), nullptr);
  EXPECT_EQ(made["BMP_T098_Shape"]->GetStringID(), 3u);
}

}  // namespace
}  // namespace sheetui
