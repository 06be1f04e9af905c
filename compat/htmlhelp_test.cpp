/*
 * Drives HtmlHelpW inside the simulated UI system and checks two things: the window handle each
 * call answers, and the log that the help desk keeps of the calls. The fixture's accessor reaches
 * the desk of the same system that HtmlHelpW works on, so a test can switch help off first and
 * read the log afterwards. Log positions follow call order, so adding or moving a call shifts the
 * indexes checked below.
 */
#include "compat/htmlhelp.h"

#include <gtest/gtest.h>

#include "compat/testing/html_help.h"
#include "compat/testing/ui_fixture.h"
#include "compat/window.h"
#include "compat/window_state.h"

namespace {

class HtmlHelpTest : public compat::testing::UiScriptTest {
 protected:
  compat::HtmlHelpDesk& desk() { return system_->htmlHelp(); }
};

TEST_F(HtmlHelpTest, ShowsFindsAndClosesTheViewer) {
  const char16_t kFile[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\kpdrv.chm";
  HWND desktop = GetDesktopWindow();
  EXPECT_EQ(HtmlHelpW(desktop, kFile, HH_GET_WIN_HANDLE, reinterpret_cast<DWORD_PTR>(u"main")), nullptr);
  const std::u16string topic = std::u16string(kFile) + u"::/paper.htm";
  HWND viewer = HtmlHelpW(desktop, topic.c_str(), HH_DISPLAY_TOPIC, 0);
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(IsWindow(viewer));
  // The viewer is a live window that is never shown, so IsWindow and IsWindowVisible differ.
  EXPECT_FALSE(IsWindowVisible(viewer));
  EXPECT_EQ(HtmlHelpW(desktop, topic.c_str(), HH_DISPLAY_TOPIC, 0), viewer);  // one viewer
  EXPECT_EQ(HtmlHelpW(desktop, kFile, HH_GET_WIN_HANDLE, reinterpret_cast<DWORD_PTR>(u"main")), viewer);
  EXPECT_EQ(HtmlHelpW(nullptr, nullptr, HH_CLOSE_ALL, 0), nullptr);
  EXPECT_FALSE(IsWindow(viewer));
  EXPECT_EQ(HtmlHelpW(desktop, kFile, HH_GET_WIN_HANDLE, reinterpret_cast<DWORD_PTR>(u"main")), nullptr);
  EXPECT_EQ(HtmlHelpW(desktop, u"", HH_DISPLAY_TOPIC, 0), nullptr);  // no file, no viewer

  // The seven HtmlHelpW calls above are logged in order, failed ones included: index 0 is the
  // first handle query, 1 the first topic, 4 the close.
  const auto calls = desk().Calls();
  ASSERT_EQ(calls.size(), 7u);
  EXPECT_EQ(calls[0].command, HH_GET_WIN_HANDLE);
  EXPECT_EQ(calls[0].dataText, u"main");
  EXPECT_EQ(calls[0].caller, desktop);
  EXPECT_EQ(calls[1].file, topic);
  EXPECT_EQ(calls[1].command, HH_DISPLAY_TOPIC);
  EXPECT_EQ(calls[1].result, viewer);
  EXPECT_EQ(calls[4].command, HH_CLOSE_ALL);
}

TEST_F(HtmlHelpTest, UnavailableHelpOpensNothing) {
  desk().setAvailable(false);
  EXPECT_EQ(HtmlHelpW(GetDesktopWindow(), u"a.chm::/t.htm", HH_DISPLAY_TOPIC, 0), nullptr);
  EXPECT_EQ(desk().viewer(), nullptr);
  ASSERT_EQ(desk().Calls().size(), 1u);  // still recorded
}

}  // namespace
