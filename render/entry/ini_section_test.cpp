#include "render/entry/ini_section.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/memory.h"
#include "compat/testing/test_system.h"

namespace {

using compat::testing::TestSystem;

// The entries of a section list; {"<null>"} for no buffer.
std::vector<std::u16string> Entries(WCHAR* list) {
  if (!list) return {u"<null>"};
  std::vector<std::u16string> entries;
  for (const WCHAR* p = list; *p; p += entries.back().size() + 1) entries.emplace_back(p);
  GlobalFree(list);
  return entries;
}

TEST(IniSectionTest, WholeSectionAsTheProfileListsIt) {
  TestSystem sys;
  const struct {
    const char* file;
    const char16_t* section;
    std::vector<std::u16string> entries;
  } kCases[] = {
      {"[LOG]\nLog=0x3\nLOGOUT.DDMID=5\n[X]\na=1\n", u"LOG", {u"Log=0x3", u"LOGOUT.DDMID=5"}},
      {"[log]\r\n  key = value  \r\n; comment\r\n\r\nbare line\r\n", u"LOG", {u"key=value", u"bare line"}},
      {"[A]\nx=1\n[B]\ny=2", u"b", {u"y=2"}},            // no line end at the end of the file
      {"[S]\nk=caf\xE9\n", u"S", {u"k=caf\u00E9"}},      // ANSI code page 1252
      // Short entries and the smallest file with a section: the list and its
      // two NULs fit in twice the file's size plus 2 bytes.
      {"[S]\na\nb\nc\nd\n", u"S", {u"a", u"b", u"c", u"d"}},
      {"[S]\nk", u"S", {u"k"}},
      {"[S]\n", u"S", {u"<null>"}},                     // empty section
      {"[S]\nk=v\n", u"T", {u"<null>"}},                // missing section
      {"", u"S", {u"<null>"}},                          // empty file
  };
  for (const auto& c : kCases) {
    compat::testing::WriteHostFile(sys.Host(u"C:\\d\\s.ini"), c.file);
    EXPECT_EQ(Entries(render::ReadIniSection(u"C:\\d\\s.ini", c.section)), c.entries) << c.file;
  }
  EXPECT_EQ(Entries(render::ReadIniSection(u"C:\\d\\missing.ini", u"S")), std::vector<std::u16string>{u"<null>"});
  EXPECT_EQ(render::ReadIniSection(nullptr, u"S"), nullptr);
  EXPECT_EQ(render::ReadIniSection(u"C:\\d\\s.ini", nullptr), nullptr);
}

}  // namespace
