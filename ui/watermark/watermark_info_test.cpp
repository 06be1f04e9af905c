/*
 * Checks both directions of CWatermarkInfo against dm_, the fixture's device model. A test changes
 * entries of dm_.current (texts and numbers) or dm_.stored (the font bytes), reads a record
 * through Read and compares its fields. For writing, a record that was read is copied into a fresh
 * CWatermarkInfo, SetInfo runs, and dm_.writes shows which settings were tried and in what order.
 * The time stamp tests also set the user's locale and the local time in the test system, since
 * both go into the text.
 */
#include "ui/watermark/watermark_info.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "compat/testing/system.h"
#include "ui/testing/watermark_fixture.h"

namespace {

using Kppf::CWatermarkInfo;
using Kppf::WatermarkRecord;
using sheetui::testing::TestFont;

// Read fills the record with the sentinel before each reading, so Untouched can tell a failed
// reading that left the caller's record alone from one that copied part of it.
class WatermarkInfoTest : public sheetui::testing::WatermarkTest {
 protected:
  // A record whose every byte is 0xAB: what a failed reading must leave.
  static WatermarkRecord Sentinel() {
    WatermarkRecord r;
    std::memset(&r, 0xAB, sizeof r);
    return r;
  }
  static bool Untouched(const WatermarkRecord& r) {
    const WatermarkRecord s = Sentinel();
    // The whole record is compared, so a single field stored before the failing setting was
    // reached is enough to fail the check.
    return std::memcmp(&r, &s, sizeof r) == 0;
  }
  bool Read(WatermarkRecord& r) {
    r = Sentinel();
    // A new object for each reading: its working record starts at zero, and nothing of an earlier
    // reading can hide a setting that was not read.
    CWatermarkInfo info(dm_.GetDeviceModelMgr());
    return info.GetInfo(&r);
  }
  void UseGermanUser() {
    // Starts from the present settings, so that only the language changes.
    compat::LocaleSettings locale = sys_->locale();
    locale.language = 0x0407;
    sys_->setLocale(locale);
  }
};

TEST_F(WatermarkInfoTest, ReadsEverySettingIntoTheRecord) {
  WatermarkRecord r;
  ASSERT_TRUE(Read(r));
  EXPECT_EQ(r.type, Kppf::kWatermarkText);
  EXPECT_EQ(std::u16string(r.text), u"DRAFT");
  EXPECT_EQ(std::u16string(r.bitmapPath), u"");
  const LOGFONTW font = TestFont();
  // The font travels as raw bytes, so the comparison is bytewise as well, the unused units of the
  // face name included.
  EXPECT_EQ(std::memcmp(&r.font, &font, sizeof font), 0);
  // A COLORREF keeps red in its lowest byte: 255 is pure red.
  EXPECT_EQ(r.color, 255u);
  EXPECT_EQ(r.angle, 45);
  EXPECT_EQ(r.scale, 100);
  EXPECT_EQ(r.density, 50);
  EXPECT_EQ(r.position, Kppf::kPositionCenter);
  EXPECT_EQ(r.horizontal, 0);
  // In units of 0.1 mm: -20 is an offset of 2 mm, and shows that the sign survives the decimal
  // text.
  EXPECT_EQ(r.vertical, -20);
  EXPECT_EQ(r.border, Kppf::kBorderOff);
  EXPECT_EQ(r.repeatOnWholePage, 0);
  // A Text watermark's time format is not read: a bad one does not matter.
  dm_.current["wmTimeFormat"] = "Weekday";
  EXPECT_TRUE(Read(r));
}

// Each case spoils one setting of an otherwise good model. "text", "circle" and "on" differ from
// valid options in letter case only, which must be enough to refuse them.
TEST_F(WatermarkInfoTest, ABadOrMissingSettingFailsAndLeavesTheRecord) {
  struct Case {
    const char* setting;
    const char* value;  // null: the setting is missing
    const char* type = "Text";
  } cases[] = {
      {"wmType", "text"},
      {"wmType", nullptr},
      {"wmTimeFormat", "Weekday", "TimeStamp"},
      {"wmTimeFormat", nullptr, "TimeStamp"},
      {"wmText", nullptr},
      {"wmBitmap", nullptr},
      {"wmColor", nullptr},
      {"wmAngle", "forty"},
      {"wmScale", nullptr},
      {"wmDensity", nullptr},
      {"wmPosition", "Middle"},
      {"wmHorizontal", nullptr},
      {"wmVertical", nullptr},
      {"wmBorder", "circle"},
      {"wmRepeatOnWholePage", "yes"},
      {"wmRepeatOnWholePage", "on"},
  };
  for (const Case& c : cases) {
    const auto saved = dm_.current;
    // Set before the case's own value: for the wmType cases the lines below must have the last
    // word, or the bad or erased type would be replaced by "Text" and the reading would succeed.
    dm_.current["wmType"] = c.type;
    if (c.value) {
      dm_.current[c.setting] = c.value;
    } else {
      dm_.current.erase(c.setting);
    }
    WatermarkRecord r;
    EXPECT_FALSE(Read(r)) << c.setting << " " << (c.value ? c.value : "(missing)");
    EXPECT_TRUE(Untouched(r)) << c.setting;
    dm_.current = saved;
  }
}

TEST_F(WatermarkInfoTest, TheFontMustBeNinetyTwoBytes) {
  WatermarkRecord r;
  // One byte short, one byte over, and a setting that is present but empty; the missing setting
  // follows after the loop.
  for (const size_t size : {91u, 93u, 0u}) {
    dm_.stored["wmLogfont"].assign(size, 7);
    EXPECT_FALSE(Read(r)) << size;
    EXPECT_TRUE(Untouched(r)) << size;
  }
  dm_.stored.erase("wmLogfont");
  EXPECT_FALSE(Read(r));
}

TEST_F(WatermarkInfoTest, TrueAndFalseReadAndOnOffIsWritten) {
  const struct {
    const char* text;
    uint8_t flag;
    const char* written;
  } cases[] = {{"True", 1, "On"}, {"On", 1, "On"}, {"False", 0, "Off"}, {"Off", 0, "Off"}};
  for (const auto& c : cases) {
    dm_.current["wmRepeatOnWholePage"] = c.text;
    WatermarkRecord r;
    ASSERT_TRUE(Read(r)) << c.text;
    EXPECT_EQ(r.repeatOnWholePage, c.flag) << c.text;
    CWatermarkInfo info(dm_.GetDeviceModelMgr());
    // SetInfo writes the working record, so a record read by another object has to be copied in
    // first.
    info.Record() = r;
    ASSERT_TRUE(info.SetInfo());
    EXPECT_EQ(dm_.current["wmRepeatOnWholePage"], c.written) << c.text;
  }
}

TEST_F(WatermarkInfoTest, SixteenBitFieldsKeepTheLowBits) {
  dm_.current["wmAngle"] = "65836";     // 65536 + 300
  // The low 16 bits of -45 are 0xFFD3, which read as a signed 16-bit value give -45 again.
  dm_.current["wmScale"] = "-45";
  dm_.current["wmDensity"] = "98304";   // 0x18000
  WatermarkRecord r;
  ASSERT_TRUE(Read(r));
  EXPECT_EQ(r.angle, 300);
  EXPECT_EQ(r.scale, -45);
  // The low 16 bits of 0x18000 are 0x8000; with the top bit set, the signed field holds -32768.
  EXPECT_EQ(r.density, -32768);
}

TEST_F(WatermarkInfoTest, LongTextsAreCutOrRefused) {
  WatermarkRecord r;
  dm_.current["wmText"] = std::string(70, 'x');
  ASSERT_TRUE(Read(r));
  // 64 units and the NUL fill the 65 units of the field exactly.
  EXPECT_EQ(std::u16string(r.text), std::u16string(64, u'x'));
  // A path is never cut: a cut path would name another file.
  dm_.current["wmBitmap"] = "C:\\" + std::string(257, 'b');  // 260 units
  ASSERT_TRUE(Read(r));
  // 3 units of "C:\" and 257 letters make 260, which with the NUL is the whole field of 261; one
  // more letter must fail.
  EXPECT_EQ(std::u16string(r.bitmapPath).size(), 260u);
  dm_.current["wmBitmap"] += "b";
  EXPECT_FALSE(Read(r));
  EXPECT_TRUE(Untouched(r));
}

TEST_F(WatermarkInfoTest, ATimeStampIsTheLocalTimeInTheUsersFormat) {
  UseGermanUser();
  SetLocalTime(2024, 6, 15, 14, 5, 9);
  dm_.current["wmType"] = "TimeStamp";
  dm_.current.erase("wmText");  // a time stamp does not read its text
  const struct {
    const char* format;
    std::u16string text;
  } cases[] = {
      {"Date", u"15.06.2024"},
      {"Time", u"14:05:09"},
      {"DateAndTime", u"15.06.2024 14:05:09"},
      {"WeekdayAndDate", u"Sa 15.06.2024"},
      {"TimeAndTimeZone", u"14:05:09 UTC"},
  };
  for (const auto& c : cases) {
    dm_.current["wmTimeFormat"] = c.format;
    WatermarkRecord r;
    ASSERT_TRUE(Read(r)) << c.format;
    EXPECT_EQ(std::u16string(r.text), c.text) << c.format;
  }
  dm_.current["wmTimeFormat"] = "Date";
  // 86,400,000 ms, one day. The text is made when the record is read, so the same settings now
  // give the next date.
  sys_->clock().Advance(24ull * 3600 * 1000);
  WatermarkRecord r;
  ASSERT_TRUE(Read(r));
  EXPECT_EQ(std::u16string(r.text), u"16.06.2024");
  EXPECT_EQ(r.timeFormat, Kppf::kTimeDate);
}

TEST_F(WatermarkInfoTest, ATimeStampLeavesTheProcessLocaleAlone) {
  UseGermanUser();
  SetLocalTime(2024, 6, 15, 14, 5, 9);
  dm_.current["wmType"] = "TimeStamp";
  dm_.current["wmTimeFormat"] = "WeekdayDateTimeAndTimeZone";
  // With a null name setlocale only asks. The answer is copied because a later call may overwrite
  // the string it points to.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  WatermarkRecord r;
  ASSERT_TRUE(Read(r));
  EXPECT_EQ(std::u16string(r.text), u"Sa 15.06.2024 14:05:09 UTC");
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
  char number[16];
  // A second check, by effect: under a German LC_NUMERIC the same call would print "1,5".
  std::snprintf(number, sizeof number, "%.1f", 1.5);
  EXPECT_STREQ(number, "1.5");
}

TEST_F(WatermarkInfoTest, AUserLocaleTheMachineLacksFormatsAsTheCLocale) {
  compat::LocaleSettings locale = sys_->locale();
  locale.crtLocaleName = "xx_YY";
  sys_->setLocale(locale);
  SetLocalTime(2024, 6, 15, 14, 5, 9);
  dm_.current["wmType"] = "TimeStamp";
  dm_.current["wmTimeFormat"] = "DateAndTime";
  WatermarkRecord r;
  ASSERT_TRUE(Read(r));
  // The C locale's %x has a two-digit year, which tells this result from the "06/15/2024" of the
  // US English user in the next test.
  EXPECT_EQ(std::u16string(r.text), u"06/15/24 14:05:09");
}

TEST(FormatWatermarkTime, AResultOverSixtyFourUnitsIsEmpty) {
  compat::testing::TestSystem system;
  compat::LocaleSettings locale = system->locale();
  locale.language = 0x0409;  // "06/15/2024"
  system->setLocale(locale);
  // SYSTEMTIME has the day of the week between month and day: 2024, June, 6 for Saturday, the
  // 15th, then 14:05:09 and 0 ms.
  const SYSTEMTIME time{2024, 6, 6, 15, 14, 5, 9, 0};
  WCHAR text[Kppf::kWatermarkTextUnits];
  // Six dates of 10 units and 5 blanks: 65 units.
  EXPECT_FALSE(Kppf::FormatWatermarkTime(u"%x %x %x %x %x %x", time, text));
  EXPECT_EQ(text[0], u'\0');
  // Five dates, 5 blanks and 9 digits: 64 units.
  ASSERT_TRUE(Kppf::FormatWatermarkTime(u"%x %x %x %x %x 012345678", time, text));
  EXPECT_EQ(std::u16string(text).size(), 64u);
  // WatermarkTimePattern answers null for a format outside its table; passing that on must fail,
  // too.
  EXPECT_FALSE(Kppf::FormatWatermarkTime(nullptr, time, text));
}

TEST_F(WatermarkInfoTest, SetInfoWritesEverySettingInOrder) {
  WatermarkRecord r;
  ASSERT_TRUE(Read(r));
  // A negative value shows the widening with sign: "-45" is expected below, where an unsigned
  // widening would give "65491".
  r.angle = -45;
  // The record is a Text watermark, yet its time format is written as well; only reading depends
  // on the type.
  r.timeFormat = Kppf::kTimeTimeAndTimeZone;
  CWatermarkInfo info(dm_.GetDeviceModelMgr());
  info.Record() = r;
  // Drops what was recorded so far, so that the order below is that of this SetInfo alone.
  dm_.writes.clear();
  ASSERT_TRUE(info.SetInfo());
  std::vector<std::string> order;
  for (const auto& w : dm_.writes) order.push_back(w.feature);
  EXPECT_EQ(order, (std::vector<std::string>{"wmType", "wmText", "wmTimeFormat", "wmBitmap", "wmLogfont", "wmColor",
                                             "wmAngle", "wmScale", "wmDensity", "wmPosition", "wmHorizontal",
                                             "wmVertical", "wmBorder", "wmRepeatOnWholePage"}));
  EXPECT_EQ(dm_.current["wmAngle"], "-45");
  EXPECT_EQ(dm_.current["wmTimeFormat"], "TimeAndTimeZone");
  EXPECT_EQ(dm_.current["wmVertical"], "-20");
  WatermarkRecord back;
  ASSERT_TRUE(Read(back));
  EXPECT_EQ(back.angle, -45);
  EXPECT_EQ(std::memcmp(&back.font, &r.font, sizeof r.font), 0);
}

TEST_F(WatermarkInfoTest, CodesOutsideTheirTablesWriteNothingOrAnEmptyText) {
  WatermarkRecord r;
  ASSERT_TRUE(Read(r));
  // Each code lies just outside or beyond its table: positions end at 8, types at 2, time formats
  // at 7, and borders start at 0.
  r.position = 12;
  r.type = 3;
  r.border = -1;
  r.timeFormat = 9;
  CWatermarkInfo info(dm_.GetDeviceModelMgr());
  info.Record() = r;
  dm_.writes.clear();
  ASSERT_TRUE(info.SetInfo());
  for (const auto& w : dm_.writes) {
    EXPECT_NE(w.feature, "wmPosition");
    EXPECT_NE(w.feature, "wmType");
    EXPECT_NE(w.feature, "wmBorder");
  }
  // A setting that is not written keeps its former value in the model.
  EXPECT_EQ(dm_.current["wmPosition"], "Center");
  EXPECT_EQ(dm_.current["wmTimeFormat"], "");
  // Fourteen settings less type, position and border; the time format counts, as it is written
  // with an empty text.
  EXPECT_EQ(dm_.writes.size(), 11u);
  // The empty time format then fails the reading of a time stamp, not of a
  // Text watermark.
  EXPECT_TRUE(Read(r));
  dm_.current["wmType"] = "TimeStamp";
  EXPECT_FALSE(Read(r));
}

TEST_F(WatermarkInfoTest, SetInfoGoesOnPastFailuresAndFailsOnlyWhenNothingIsWritten) {
  WatermarkRecord r;
  ASSERT_TRUE(Read(r));
  const std::vector<std::string> all = {"wmType",    "wmText",   "wmTimeFormat", "wmBitmap",     "wmLogfont",
                                        "wmColor",   "wmAngle",  "wmScale",      "wmDensity",    "wmPosition",
                                        "wmHorizontal", "wmVertical", "wmBorder", "wmRepeatOnWholePage"};
  CWatermarkInfo info(dm_.GetDeviceModelMgr());
  info.Record() = r;
  // Refuses every setting but the last, wmRepeatOnWholePage, so that the result hangs on a write
  // that comes after 13 failures.
  dm_.refusedSets.insert(all.begin(), all.end() - 1);
  dm_.writes.clear();
  EXPECT_TRUE(info.SetInfo());  // the last one was written
  // The model records refused attempts as well, which proves that SetInfo tried all fourteen.
  EXPECT_EQ(dm_.writes.size(), all.size());
  dm_.refusedSets.insert(all.back());
  EXPECT_FALSE(info.SetInfo());
  // Without a manager both directions answer false.
  EXPECT_FALSE(CWatermarkInfo(nullptr).SetInfo());
  EXPECT_FALSE(CWatermarkInfo(nullptr).GetInfo(&r));
}

}  // namespace
