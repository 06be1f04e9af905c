// The texts of the job-time header and footer: the record's fields at their
// offsets, the keyword and colour tables, the pass through the ANSI code
// page, the local user's name with its fallbacks and the date orders.
#include "ui/docevents/header_footer_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/testing/registry.h"
#include "compat/testing/test_system.h"
#include "compat/windows.h"

namespace sheetui::testing {
namespace {

constexpr char16_t kWinlogon[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";

TEST(HeaderFooterTextsTest, RecordFieldsSitAtTheirOffsets) {
  HeaderFooterRecord record;
  SetRecordEnabled(record, 1);
  SetRecordPosition(record, kHFTime, 0x0303);
  SetRecordPageNumber(record, 0xBEEF);
  SetRecordText(record, kHFUserId, u"AB");
  EXPECT_EQ(record.bytes[0], 1);
  EXPECT_EQ(record.bytes[14], 0x03);
  EXPECT_EQ(record.bytes[15], 0x03);
  EXPECT_EQ(record.bytes[732], 0xEF);
  EXPECT_EQ(record.bytes[733], 0xBE);
  EXPECT_EQ(record.bytes[144], 'A');
  EXPECT_EQ(record.bytes[146], 'B');
  EXPECT_EQ(GetRecordPosition(record, kHFTime), 0x0303);
  EXPECT_EQ(GetRecordPosition(record, 6), -1);
  EXPECT_EQ(GetRecordText(record, kHFPageNumber), u"");

  // Each text is cut to its limit and keeps its NUL inside the field.
  const std::vector<std::pair<int, size_t>> limits = {
      {kHFUserName, 63}, {kHFUserId, 32}, {kHFDocName, 260}, {kHFDate, 10}, {kHFTime, 5}};
  for (const auto& [item, limit] : limits) {
    SetRecordText(record, item, std::u16string(400, u'x'));
    EXPECT_EQ(GetRecordText(record, item), std::u16string(limit, u'x')) << item;
    SetRecordText(record, item, u"y");
    EXPECT_EQ(GetRecordText(record, item), u"y") << item;
  }
  EXPECT_EQ(GetRecordPageNumber(record), 0xBEEF);  // the date's text left it alone

  // A field filled to its end without a NUL (the render plug-in's answer)
  // reads up to the field's end.
  HeaderFooterRecord full;
  for (size_t at = 756; at < 768; at += 2) full.bytes[at] = 'z';
  EXPECT_EQ(GetRecordText(full, kHFTime), u"zzzzzz");
}

TEST(HeaderFooterTextsTest, CodesAndColours) {
  const std::vector<std::pair<const char*, int32_t>> codes = {
      {"LeftTop", 0x101}, {"Bottom", 0x203}, {"RightBottom", 0x303}, {"User", 1}, {"OwnerNameForAllUser", 7}};
  for (const auto& [keyword, expected] : codes) {
    int32_t code = -5;
    EXPECT_TRUE(GetHeaderFooterCode(keyword, code)) << keyword;
    EXPECT_EQ(code, expected) << keyword;
  }
  int32_t code = -5;
  EXPECT_FALSE(GetHeaderFooterCode("Middle", code));
  EXPECT_FALSE(GetHeaderFooterCode("lefttop", code));
  EXPECT_EQ(code, -5);

  EXPECT_EQ(GetHeaderFooterColor("Red"), 0x0033FFu);
  EXPECT_EQ(GetHeaderFooterColor("Purple"), 0x93518Du);
  EXPECT_EQ(GetHeaderFooterColor("Pink"), 0u);
}

TEST(HeaderFooterTextsTest, CopyThroughAnsi) {
  compat::testing::TestSystem sys;
  sys->setAnsiCodePage(1252);
  EXPECT_EQ(CopyThroughAnsi(u"Caf\u00e9", 4), u"Caf\u00e9");
  EXPECT_EQ(CopyThroughAnsi(u"Caf\u00e9", 3), u"");  // does not fit: empty, not cut
  EXPECT_EQ(CopyThroughAnsi(u"a\u65e5b", 32), u"a?b");
  EXPECT_EQ(CopyThroughAnsi(u"", 32), u"");

  // Two bytes per ideograph in 932.
  sys->setAnsiCodePage(932);
  EXPECT_EQ(CopyThroughAnsi(u"\u65e5\u672c", 4), u"\u65e5\u672c");
  EXPECT_EQ(CopyThroughAnsi(u"\u65e5\u672c", 3), u"");
}

TEST(HeaderFooterTextsTest, LocalUserName) {
  compat::testing::TestSystem sys;
  std::u16string name;
  sys->setUserName(u"alice");
  EXPECT_TRUE(GetLocalUserName(name));
  EXPECT_EQ(name, u"alice");

  // SYSTEM without a default logon user: the read fails.
  sys->setUserName(u"SYSTEM");
  EXPECT_FALSE(GetLocalUserName(name));
  ASSERT_TRUE(sys->registry().SetString(HKEY_LOCAL_MACHINE, kWinlogon, u"DefaultUserName", u"operator"));
  EXPECT_TRUE(GetLocalUserName(name));
  EXPECT_EQ(name, u"operator");

  sys->setUserName(u"\u3000 \u3000");
  EXPECT_TRUE(GetLocalUserName(name));
  EXPECT_EQ(name, u"UnknownUser");
}

TEST(HeaderFooterTextsTest, DateOrdersAndTime) {
  SYSTEMTIME time = {};
  time.wYear = 2024;
  time.wMonth = 12;
  time.wDay = 4;
  time.wHour = 9;
  time.wMinute = 5;
  EXPECT_EQ(FormatHeaderFooterDate(time, 0), u"12/04/2024");
  EXPECT_EQ(FormatHeaderFooterDate(time, 1), u"04/12/2024");
  EXPECT_EQ(FormatHeaderFooterDate(time, 2), u"2024/12/04");
  EXPECT_EQ(FormatHeaderFooterDate(time, 7), u"2024/12/04");
  EXPECT_EQ(FormatHeaderFooterTime(time), u"09:05");
  // A five-digit year does not fit the 11 units: the last piece is left out.
  time.wYear = 10000;
  EXPECT_EQ(FormatHeaderFooterDate(time, 0), u"12/04/");
}

}  // namespace
}  // namespace sheetui::testing
