/*
 * Drives a date and time picker through its window messages and through simulated typing, keys and
 * spin clicks, then checks its text, its stored time and the DTN_DATETIMECHANGE notices that come
 * back. The fixture creates pickers, builds SYSTEMTIME values and folds each notice into one
 * number, so a test can compare a whole run of changes at once. Notices pile up in a shared list,
 * so it is cleared before the input being measured.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/common_controls.h"
#include "compat/controls_internal.h"
#include "compat/testing/controls_fixture.h"
#include "compat/testing/ui_actions.h"
#include "compat/timeapi.h"

namespace {

using compat::controls::WindowText;
using compat::testing::ControlsTest;
using compat::testing::Notice;
namespace user = compat::testing::user;

class DateTimeTest : public ControlsTest {
 protected:
  // DTS_TIMEFORMAT includes the DTS_UPDOWN bit, so a picker made with the default style has a spin
  // child.
  HWND MakePicker(DWORD style = DTS_TIMEFORMAT, int id = 1090) {
    return Make(DATETIMEPICK_CLASSW, style | WS_TABSTOP, id, RECT{10, 10, 150, 32});
  }
  static SYSTEMTIME Time(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second = 0) {
    SYSTEMTIME st{};
    st.wYear = year;
    st.wMonth = month;
    st.wDay = day;
    st.wHour = hour;
    st.wMinute = minute;
    st.wSecond = second;
    return st;
  }
  SYSTEMTIME Get(HWND picker) {
    SYSTEMTIME st{};
    EXPECT_EQ(SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)), GDT_VALID);
    return st;
  }
  // Hour * 256 + minute of each DTN_DATETIMECHANGE so far.
  std::vector<int> Changes() {
    std::vector<int> out;
    for (const Notice& n : Of(WM_NOTIFY, static_cast<int>(DTN_DATETIMECHANGE))) {
      EXPECT_EQ(n.dateTime.dwFlags, GDT_VALID);
      // 14:30 becomes 14 * 256 + 30 = 0x0E1E, so the hour and the minute read as the two hex
      // bytes.
      out.push_back(n.dateTime.st.wHour * 256 + n.dateTime.st.wMinute);
    }
    return out;
  }
};

TEST_F(DateTimeTest, TheFormatMakesTheTextAndTypingDigitsChangesTheFields) {
  HWND picker = MakePicker();
  SYSTEMTIME st = Time(2024, 3, 9, 14, 30);
  ASSERT_TRUE(SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st)));
  EXPECT_EQ(WindowText(picker), u"2:30:00 PM");  // the time format's default
  ASSERT_TRUE(SendMessageW(picker, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(u"' 'HH' : 'mm")));
  EXPECT_EQ(WindowText(picker), u" 14 : 30");
  EXPECT_TRUE(Of(WM_NOTIFY).empty());  // code changes tell nothing
  notices.clear();
  // Starting at 14:30, the 0 makes the hour 0 (0x001E, minute 30), the 7 makes it 07 and fills the
  // field, and the next 0 and 5 set the minute to 0 and then 5.
  ASSERT_TRUE(user::Type(picker, u"0705"));
  // Each digit that makes a value tells; a full field passes to the next.
  EXPECT_EQ(Changes(), (std::vector<int>{0x001E, 0x071E, 0x0700, 0x0705}));
  const SYSTEMTIME now = Get(picker);
  EXPECT_EQ(now.wHour, 7);
  EXPECT_EQ(now.wMinute, 5);
  EXPECT_EQ(now.wYear, 2024);
  EXPECT_EQ(WindowText(picker), u" 07 : 05");
  // A digit that cannot go on a field's first digit starts the field anew.
  ASSERT_TRUE(user::Key(picker, VK_LEFT));
  notices.clear();
  // The result 0x0709 is 7:09, so the digit lands in the minute and the hour keeps its 7.
  ASSERT_TRUE(user::Type(picker, u"9"));
  EXPECT_EQ(Changes(), std::vector<int>{0x0709});
}

TEST_F(DateTimeTest, TheSpinChildAndTheArrowKeysStepTheCurrentFieldRoundItsRange) {
  HWND picker = MakePicker();
  HWND spin = GetWindow(picker, GW_CHILD);
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(GetWindow(spin, GW_HWNDNEXT), nullptr);  // one child
  WCHAR name[32];
  GetClassNameW(spin, name, 32);
  EXPECT_EQ(std::u16string(name), UPDOWN_CLASSW);
  SendMessageW(picker, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(u"HH:mm"));
  SYSTEMTIME st = Time(2024, 1, 31, 23, 59);
  SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
  notices.clear();
  ASSERT_TRUE(user::Spin(spin, 1));   // the hour: 23 + 1 is 0
  ASSERT_TRUE(user::Spin(spin, -1));  // and back to 23
  ASSERT_TRUE(user::Key(picker, VK_RIGHT));
  ASSERT_TRUE(user::Key(picker, VK_UP));  // the minute: 59 + 1 is 0
  // The values are 0:59, 23:59 and 23:00. Stepping a field past its end does not carry: the minute
  // wraps to 0 while the hour stays at 23.
  EXPECT_EQ(Changes(), (std::vector<int>{59, 23 * 256 + 59, 23 * 256}));
  // The spin's own notifications stay with the picker.
  EXPECT_TRUE(Of(WM_NOTIFY, static_cast<int>(UDN_DELTAPOS)).empty());
  EXPECT_TRUE(Of(WM_VSCROLL).empty());
  // Month and year fields keep the day inside the month.
  SendMessageW(picker, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(u"MMM d, yyyy"));
  EXPECT_EQ(WindowText(picker), u"Jan 31, 2024");
  // Up steps the month from January to February, whose last day in the leap year 2024 is 29, so
  // day 31 is pulled back to 29.
  ASSERT_TRUE(user::Key(picker, VK_UP));
  EXPECT_EQ(WindowText(picker), u"Feb 29, 2024");
  // Time() leaves wDayOfWeek at 0, so the picker has to work out the 4 from the date.
  EXPECT_EQ(Get(picker).wDayOfWeek, 4);  // a Thursday
}

TEST_F(DateTimeTest, OnlyValidTimesAreTaken) {
  HWND picker = MakePicker();
  SYSTEMTIME before{};
  GetLocalTime(&before);
  const SYSTEMTIME made = Get(picker);
  EXPECT_EQ(made.wYear, before.wYear);
  EXPECT_EQ(made.wHour, before.wHour);
  // Each entry breaks one rule: 29 February in a common year, month 13, hour 24, a year before
  // 1601 where the range of SYSTEMTIME starts, and day 0.
  const SYSTEMTIME bad[] = {Time(2023, 2, 29, 1, 1), Time(2024, 13, 1, 1, 1), Time(2024, 1, 1, 24, 0),
                            Time(1600, 1, 1, 1, 1), Time(2024, 1, 0, 1, 1)};
  for (const SYSTEMTIME& st : bad) {
    EXPECT_FALSE(SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st)));
    EXPECT_EQ(Get(picker).wMonth, made.wMonth);
  }
  EXPECT_FALSE(SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, 0));
  EXPECT_FALSE(SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_NONE, 0));  // not without DTS_SHOWNONE
  EXPECT_EQ(SendMessageW(picker, DTM_GETSYSTEMTIME, 0, 0), GDT_ERROR);
  HWND optional = MakePicker(DTS_SHOWNONE, 2);
  EXPECT_TRUE(SendMessageW(optional, DTM_SETSYSTEMTIME, GDT_NONE, 0));
  SYSTEMTIME st{};
  EXPECT_EQ(SendMessageW(optional, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)), GDT_NONE);
  // A date picker without a format shows the short date.
  HWND date = MakePicker(DTS_SHORTDATEFORMAT, 3);
  const SYSTEMTIME day = Time(2024, 7, 4, 0, 0);
  SendMessageW(date, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&day));
  EXPECT_EQ(WindowText(date), u"7/4/2024");
  EXPECT_EQ(GetWindow(date, GW_CHILD), nullptr);  // no spin without DTS_UPDOWN
}

}  // namespace
