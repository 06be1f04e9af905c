/*
 * Drives the tooltip class through window messages and a scripted mouse, and checks the tips
 * shown, the notices the parent receives and the tool records read back. The fixture makes one
 * tooltip and one button for each test; tests add tools, set a handler in answer to play the
 * parent's part, and hover. The recorded notices show when a callback text was asked for. Handlers
 * that capture local data are reset before the test ends. The last test checks the cursor position
 * that the scripted moves and clicks leave behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/commctrl.h"
#include "compat/icon.h"
#include "compat/module.h"
#include "compat/testing/controls_fixture.h"
#include "compat/testing/resource.h"
#include "compat/testing/ui_actions.h"
#include "compat/window_geometry.h"
#include "compat/window_state.h"

namespace {

using compat::testing::ControlsTest;
using compat::testing::Notice;
namespace user = compat::testing::user;

// TTS_ALWAYSTIP spares the tests from having to activate the parent, because ShowFor then skips
// its test of the active window.
class TooltipTest : public ControlsTest {
 protected:
  void SetUp() override {
    const INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&init));
    // As the pages make theirs.
    tip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent(), nullptr, nullptr,
                           nullptr);
    ASSERT_NE(tip_, nullptr);
    // Any positive width selects wrapping; the first test reads this 256 back.
    SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, 256);
    button_ = Make(WC_BUTTONW, BS_PUSHBUTTON, 1, RECT{10, 10, 90, 30}, u"&Defaults");
  }
  // The parent is the tool's hwnd and therefore receives TTN_GETDISPINFOW, while the hovered
  // window's handle serves as the id. Rectangle tools pass their own flags and overwrite uId.
  TOOLINFOW Tool(HWND window, LPWSTR text, UINT flags = TTF_IDISHWND | TTF_SUBCLASS) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = flags;
    tool.hwnd = parent();
    tool.uId = reinterpret_cast<UINT_PTR>(window);
    tool.lpszText = text;
    return tool;
  }
  bool Add(TOOLINFOW tool) { return SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) != 0; }
  // Here lpszText is the output buffer, and the 128 in wParam tells the tooltip its size. Reading
  // the text this way sends no notice, so it can be used between counts of them.
  std::u16string TextOf(HWND window) {
    WCHAR buffer[128] = {};
    TOOLINFOW tool = Tool(window, buffer);
    SendMessageW(tip_, TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&tool));
    return buffer;
  }
  HWND tip_ = nullptr;
  HWND button_ = nullptr;
};

TEST_F(TooltipTest, ACallbackToolAsksForItsTextWithTheToolWindowAsIdFrom) {
  EXPECT_EQ(SendMessageW(tip_, TTM_GETMAXTIPWIDTH, 0, 0), 256);
  ASSERT_TRUE(Add(Tool(button_, LPSTR_TEXTCALLBACKW)));
  EXPECT_EQ(SendMessageW(tip_, TTM_GETTOOLCOUNT, 0, 0), 1);
  // TTM_GETTEXTW returns just the last answer, and none has been given before the first hover.
  EXPECT_EQ(TextOf(button_), u"");  // not asked yet
  // Static, so the pointer put into the record stays valid after the handler has returned.
  static const WCHAR kText[] = u"Restores the defaults";
  answer = [this](const Notice& n, LPARAM lParam) -> std::optional<LRESULT> {
    if (n.message == WM_NOTIFY && n.code == static_cast<int>(TTN_GETDISPINFOW)) {
      auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
      EXPECT_EQ(info->hdr.hwndFrom, tip_);
      // The tooltip presets lpszText to the record's own buffer before it asks.
      EXPECT_EQ(info->lpszText, info->szText);
      info->lpszText = const_cast<LPWSTR>(kText);
      return 0;
    }
    return std::nullopt;
  };
  // Drops the notices from setting up, so that the count below covers the hover alone.
  notices.clear();
  EXPECT_EQ(user::Hover(button_), std::vector<std::u16string>{kText});
  const std::vector<Notice> asked = Of(WM_NOTIFY, static_cast<int>(TTN_GETDISPINFOW));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].from, tip_);
  EXPECT_EQ(asked[0].idFrom, reinterpret_cast<UINT_PTR>(button_));  // the tool's window
  EXPECT_EQ(asked[0].wParam, reinterpret_cast<WPARAM>(button_));
  EXPECT_EQ(TextOf(button_), kText);
  EXPECT_TRUE(IsWindowVisible(tip_));
  TOOLINFOW current{};
  current.cbSize = sizeof current;
  EXPECT_TRUE(SendMessageW(tip_, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&current)));
  EXPECT_EQ(current.uId, reinterpret_cast<UINT_PTR>(button_));
  // The record still reports the callback marker and not the answer, because the answerer did not
  // set TTF_DI_SETITEM.
  EXPECT_EQ(current.lpszText, LPSTR_TEXTCALLBACKW);
  // Each showing asks again; TTM_UPDATE asks for the shown tip.
  user::Hover(button_);
  SendMessageW(tip_, TTM_UPDATE, 0, 0);
  // One request from the first hover, one from the second and one from TTM_UPDATE make three.
  EXPECT_EQ(Of(WM_NOTIFY, static_cast<int>(TTN_GETDISPINFOW)).size(), 3u);
  // Moving to a window without a tool hides the tip.
  EXPECT_TRUE(user::Hover(parent()).empty());
  EXPECT_FALSE(IsWindowVisible(tip_));
  // Passes no record: the result alone says that no tool is current.
  EXPECT_FALSE(SendMessageW(tip_, TTM_GETCURRENTTOOLW, 0, 0));
  answer = nullptr;
}

// Runs one tool at a time through each source of text. Every case adds its tool, hovers over the
// button, compares the tip and deletes the tool again.
TEST_F(TooltipTest, TheTextComesFromTheToolTheAnswerOrAStringResource) {
  std::string error;
  ASSERT_TRUE(compat::AddFakeResourceModule(system_->modules(), u"C:\\Windows\\System32\\kptips.dll",
                                            "KPRESOURCE 1\nSTRINGTABLE\n4016 \"From the module\"\nEND\n", error))
      << error;
  const HMODULE module = LoadLibraryW(u"C:\\Windows\\System32\\kptips.dll");
  ASSERT_NE(module, nullptr);
  struct Case {
    const char* what;
    LPWSTR text;
    HINSTANCE instance;
    // How the parent answers TTN_GETDISPINFOW (callback tools).
    std::function<void(NMTTDISPINFOW&)> answers;
    std::u16string shown;
  };
  static WCHAR plain[] = u"Collate copies";
  // The first buffer case writes 13 units and puts the terminator at index 13. The full one writes
  // 80 units with no terminator, which proves that reading stops at the end of szText. The last
  // leaves the zeroed record untouched, so its text is empty and no tip may appear.
  const Case cases[] = {
      {"a text of its own", plain, nullptr, nullptr, u"Collate copies"},
      {"a string resource", MAKEINTRESOURCEW(4016), module, nullptr, u"From the module"},
      {"a callback answered in szText", LPSTR_TEXTCALLBACKW, nullptr,
       [](NMTTDISPINFOW& i) { std::u16string(u"In the record").copy(i.szText, 13), i.szText[13] = 0; },
       u"In the record"},
      {"a callback answered with a resource", LPSTR_TEXTCALLBACKW, nullptr,
       [module](NMTTDISPINFOW& i) { i.hinst = module, i.lpszText = MAKEINTRESOURCEW(4016); }, u"From the module"},
      {"a callback that fills the whole buffer", LPSTR_TEXTCALLBACKW, nullptr,
       [](NMTTDISPINFOW& i) { std::fill(std::begin(i.szText), std::end(i.szText), u'x'); },
       std::u16string(80, u'x')},
      {"a callback left empty", LPSTR_TEXTCALLBACKW, nullptr, [](NMTTDISPINFOW&) {}, u""},
  };
  for (const Case& c : cases) {
    TOOLINFOW tool = Tool(button_, c.text);
    tool.hinst = c.instance;
    ASSERT_TRUE(Add(tool)) << c.what;
    answer = [&c](const Notice& n, LPARAM lParam) -> std::optional<LRESULT> {
      if (n.message == WM_NOTIFY && n.code == static_cast<int>(TTN_GETDISPINFOW) && c.answers)
        c.answers(*reinterpret_cast<NMTTDISPINFOW*>(lParam));
      // The notification's return value plays no part; the tooltip looks at what the handler left
      // in the record.
      return std::nullopt;
    };
    const std::vector<std::u16string> shown = user::Hover(button_);
    if (c.shown.empty()) {
      EXPECT_TRUE(shown.empty()) << c.what;  // an empty text shows no tip
      EXPECT_FALSE(IsWindowVisible(tip_)) << c.what;
    } else {
      EXPECT_EQ(shown, std::vector<std::u16string>{c.shown}) << c.what;
    }
    // Deleting also hides the tip, so the next case starts with no tools and nothing on the
    // screen.
    SendMessageW(tip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    EXPECT_EQ(SendMessageW(tip_, TTM_GETTOOLCOUNT, 0, 0), 0) << c.what;
  }
  // The handler holds a reference into cases, which ends with this function.
  answer = nullptr;
  // Freed after the loop, since resource texts are loaded from the module at the moment a tip is
  // shown.
  FreeLibrary(module);
}

TEST_F(TooltipTest, ToolsAreNamedByWindowAndIdAndRecordsOfEachVersionAreRead) {
  static WCHAR first[] = u"first";
  static WCHAR second[] = u"second";
  // A rectangle tool of the parent, in its client coordinates.
  TOOLINFOW area = Tool(nullptr, first, TTF_SUBCLASS);
  // An arbitrary id that is no window handle; without TTF_IDISHWND the tool is hit by its
  // rectangle.
  area.uId = 7;
  area.rect = RECT{100, 100, 200, 150};
  area.lParam = 0x4242;
  ASSERT_TRUE(Add(area));
  // x = 50 lies left of the rectangle's 100 to 200, while 150 in the next check lies inside.
  EXPECT_TRUE(user::HoverAt(parent(), POINT{50, 120}).empty());
  EXPECT_EQ(user::HoverAt(parent(), POINT{150, 120}), std::vector<std::u16string>{u"first"});
  area.rect = RECT{0, 0, 60, 60};
  // The message replaces the rectangle only. The point (50, 50) was outside before and is now
  // within 0 to 60.
  SendMessageW(tip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&area));
  EXPECT_EQ(user::HoverAt(parent(), POINT{50, 50}), std::vector<std::u16string>{u"first"});
  area.lpszText = second;
  SendMessageW(tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&area));
  EXPECT_EQ(user::HoverAt(parent(), POINT{50, 50}), std::vector<std::u16string>{u"second"});
  // The first versions of the record are read as far as they go; other
  // sizes are refused.
  const UINT sizes[] = {TTTOOLINFOW_V1_SIZE, TTTOOLINFOW_V2_SIZE, TTTOOLINFOW_V3_SIZE};
  for (const UINT size : sizes) {
    TOOLINFOW get{};
    get.cbSize = size;
    get.hwnd = parent();
    get.uId = 7;
    // A marker that shows whether lParam was written: the first version must leave -1 in place,
    // the later ones bring back 0x4242.
    get.lParam = -1;
    EXPECT_TRUE(SendMessageW(tip_, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&get))) << size;
    EXPECT_EQ(get.rect.right, 60) << size;
    EXPECT_EQ(get.lParam, size >= TTTOOLINFOW_V2_SIZE ? 0x4242 : -1) << size;
  }
  TOOLINFOW odd = Tool(button_, second);
  // One byte short of the full record matches none of the known sizes, so the tool must not be
  // added and the count stays at 1.
  odd.cbSize = sizeof odd - 1;
  EXPECT_FALSE(Add(odd));
  EXPECT_EQ(SendMessageW(tip_, TTM_GETTOOLCOUNT, 0, 0), 1);
  TOOLINFOW listed{};
  listed.cbSize = sizeof listed;
  EXPECT_TRUE(SendMessageW(tip_, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&listed)));
  EXPECT_EQ(listed.uId, 7u);
  // With a single tool, index 0 is the last valid one.
  EXPECT_FALSE(SendMessageW(tip_, TTM_ENUMTOOLSW, 1, reinterpret_cast<LPARAM>(&listed)));
}

TEST_F(TooltipTest, NoTipShowsWhileInactiveOrOverADisabledToolAndTheTooltipGoesWithItsOwner) {
  static WCHAR text[] = u"Defaults";
  ASSERT_TRUE(Add(Tool(button_, text)));
  // While inactive, ShowFor returns before it looks at any tool; the tool itself stays registered
  // and works again after the next TTM_ACTIVATE.
  SendMessageW(tip_, TTM_ACTIVATE, FALSE, 0);
  EXPECT_TRUE(user::Hover(button_).empty());
  SendMessageW(tip_, TTM_ACTIVATE, TRUE, 0);
  EXPECT_EQ(user::Hover(button_), std::vector<std::u16string>{u"Defaults"});
  // A disabled window gets no mouse: its tip does not show.
  EnableWindow(button_, FALSE);
  EXPECT_TRUE(user::Hover(button_).empty());
  // The tooltip is owned by the parent's top-level window.
  EXPECT_EQ(GetWindow(tip_, GW_OWNER), parent());
  // Destroying an owner window destroys the windows it owns, so the tooltip needs no call of its
  // own.
  DestroyWindow(parent());
  EXPECT_FALSE(IsWindow(tip_));
}

}  // namespace

namespace {

// The mouse is where the scripted user last moved it, in screen
// coordinates, as GetCursorPos tells the tooltips' answerers.
TEST_F(TooltipTest, TheMouseIsWhereTheUserLastMovedIt) {
  // Starts from a value that differs from the expected one, so a call that writes nothing cannot
  // pass.
  POINT point{-1, -1};
  ASSERT_TRUE(SetCursorPos(3, 4));
  ASSERT_TRUE(GetCursorPos(&point));
  EXPECT_EQ(point.x, 3);
  EXPECT_EQ(point.y, 4);
  user::HoverAt(button_, POINT{5, 7});
  // Hover and click points are relative to the button, so they are mapped to the screen before the
  // comparison.
  POINT expected{5, 7};
  ClientToScreen(button_, &expected);
  ASSERT_TRUE(GetCursorPos(&point));
  EXPECT_EQ(point.x, expected.x);
  EXPECT_EQ(point.y, expected.y);
  ASSERT_TRUE(user::ClickAt(button_, POINT{20, 2}));
  expected = POINT{20, 2};
  ClientToScreen(button_, &expected);
  ASSERT_TRUE(GetCursorPos(&point));
  EXPECT_EQ(point.x, expected.x);
  EXPECT_EQ(point.y, expected.y);
  // Cleared first, so that the error checked below must come from the failing call.
  SetLastError(0);
  EXPECT_FALSE(GetCursorPos(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
