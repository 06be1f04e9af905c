/*
 * Feeds whole dialog templates as text to ParseDialogTemplate and checks either the DialogTemplate
 * it fills or the exact error it gives. A template opens with DIALOG; the CAPTION, STYLE, EXSTYLE,
 * FONT and CONTROL statements follow, and what is left out takes a default. A refused text answers
 * false with one message that begins with a line number counted from 1. No window is made here, so
 * positions and sizes stay in dialog units and are not turned into pixels.
 */
#include <gtest/gtest.h>

#include <string>

#include "compat/testing/dialog.h"

namespace {

using compat::DialogTemplate;
using compat::ParseDialogTemplate;

TEST(DialogTemplateTest, ReadsTheDialogAndItsItems) {
  DialogTemplate t;
  std::string error;
  // The text begins with a UTF-8 byte order mark and mixes CR LF with bare LF line ends; neither
  // may end up in a value.
  ASSERT_TRUE(ParseDialogTemplate("\xEF\xBB\xBF# a comment line\r\n"
                                  "DIALOG -5 20 200 100   # place\r\n"
                                  "\r\n"
                                  "CAPTION \"Paper \\\"A\\\"\\tsize \\u00e9\xC3\xA9\"\n"
                                  "STYLE WS_POPUP | WS_CAPTION | 0x10 | NOT WS_CAPTION\n"
                                  "EXSTYLE WS_EX_CONTEXTHELP|WS_EX_CONTROLPARENT\n"
                                  "FONT 9 \"Segoe UI\"\n"
                                  "CONTROL -1 Static \"&Size:\" 7 9 40 8\n"
                                  "CONTROL 1001 \"my class\" \"\" 50 7 120 13 STYLE CBS_DROPDOWNLIST | WS_TABSTOP "
                                  "EXSTYLE WS_EX_CLIENTEDGE\n"
                                  "CONTROL 65535 msctls_updown32 \"#\" 0 0 0 0 STYLE NOT WS_VISIBLE | UDS_SETBUDDYINT\n",
                                  t, error))
      << error;
  EXPECT_EQ(t.units.x, -5);
  EXPECT_EQ(t.units.y, 20);
  EXPECT_EQ(t.units.width, 200);
  EXPECT_EQ(t.units.height, 100);
  EXPECT_EQ(t.caption, u"Paper \"A\"\tsize \u00e9\u00e9");
  // The STYLE replaces the default; NOT takes away what came before it;
  // a FONT adds DS_SETFONT.
  EXPECT_EQ(t.style, WS_POPUP | 0x10u | DS_SETFONT);
  EXPECT_EQ(t.exStyle, WS_EX_CONTEXTHELP | WS_EX_CONTROLPARENT);
  EXPECT_TRUE(t.hasFont);
  EXPECT_EQ(t.pointSize, 9);
  EXPECT_EQ(t.faceName, u"Segoe UI");
  ASSERT_EQ(t.items.size(), 3u);
  // The id -1 stays -1 while the last item's 65535 stays 65535; the two are kept apart although
  // their low 16 bits are equal.
  EXPECT_EQ(t.items[0].id, -1);
  EXPECT_EQ(t.items[0].className, u"Static");
  EXPECT_EQ(t.items[0].text, u"&Size:");
  EXPECT_EQ(t.items[0].style, WS_CHILD | WS_VISIBLE);
  EXPECT_EQ(t.items[0].exStyle, 0u);
  EXPECT_EQ(t.items[0].units.x, 7);
  EXPECT_EQ(t.items[0].units.height, 8);
  // The seven lines before this item include a comment line and a blank one. Both count, so the
  // number is the place in the text and not the number of the statement.
  EXPECT_EQ(t.items[0].line, 8);
  EXPECT_EQ(t.items[1].className, u"my class");
  // An item's STYLE is added to WS_CHILD | WS_VISIBLE, whereas the dialog's own STYLE replaces its
  // default. 0x0003 is CBS_DROPDOWNLIST.
  EXPECT_EQ(t.items[1].style, WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x0003u);
  EXPECT_EQ(t.items[1].exStyle, WS_EX_CLIENTEDGE);
  EXPECT_EQ(t.items[2].id, 65535);
  // Inside quotes a # is text and starts no comment.
  EXPECT_EQ(t.items[2].text, u"#");
  // NOT reaches an item's default as well: WS_VISIBLE is taken out of WS_CHILD | WS_VISIBLE, and
  // then 0x0002, UDS_SETBUDDYINT, is added.
  EXPECT_EQ(t.items[2].style, WS_CHILD | 0x0002u);
}

TEST(DialogTemplateTest, DefaultsWithoutOptionalStatements) {
  DialogTemplate t;
  std::string error;
  ASSERT_TRUE(ParseDialogTemplate("DIALOG 0 0 10 10", t, error)) << error;  // no line feed at the end
  // DS_SETFONT is absent because no FONT statement was read.
  EXPECT_EQ(t.style, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
  EXPECT_EQ(t.exStyle, 0u);
  EXPECT_FALSE(t.hasFont);
  EXPECT_TRUE(t.caption.empty());
  EXPECT_TRUE(t.items.empty());
}

TEST(DialogTemplateTest, RefusesBadLinesWithTheirNumbers) {
  struct Case {
    const char* text;
    // The whole message is compared, so a change to the parser's wording has to be made here too.
    const char* error;
  };
  // One unit more than the 4096 a text may hold, the smallest length that must be refused.
  const std::string longText(4097, 'a');
  const std::string tooLong = "DIALOG 0 0 1 1\nCAPTION \"" + longText + "\"\n";
  std::string manyItems = "DIALOG 0 0 1 1\n";
  for (int i = 0; i <= 1024; ++i) manyItems += "CONTROL 1 Static \"\" 0 0 1 1\n";
  const Case cases[] = {
      {"", "line 1: the template has no DIALOG statement"},
      {"# only a comment\n\n", "line 2: the template has no DIALOG statement"},
      {"CAPTION \"x\"\nDIALOG 0 0 1 1\n", "line 1: the first statement must be DIALOG, not 'CAPTION'"},
      {"DIALOG 0 0 1\n", "line 1: the height is missing"},
      {"DIALOG 0 0 1 1 1\n", "line 1: DIALOG takes four numbers; more follow"},
      {"DIALOG 0 0 -1 1\n", "line 1: the width -1 is out of range (0 to 32767)"},
      {"DIALOG 40000 0 1 1\n", "line 1: the x 40000 is out of range (-32768 to 32767)"},
      {"DIALOG 0 0 1 1x\n", "line 1: the height must be a number, not '1x'"},
      {"DIALOG 0 0 1 0x100000000\n", "line 1: the height must be a number, not '0x100000000'"},
      {"DIALOG 0 0 1 1\nDIALOG 0 0 1 1\n", "line 2: a second DIALOG statement"},
      {"DIALOG 0 0 1 1\nCAPTION x\n", "line 2: CAPTION takes one quoted text"},
      {"DIALOG 0 0 1 1\nCAPTION \"open\n", "line 2: the text that begins at column 9 has no end"},
      {"DIALOG 0 0 1 1\nCAPTION \"\\q\"\n", "line 2: unknown escape '\\q'"},
      {"DIALOG 0 0 1 1\nCAPTION \"\\u00\"\n", "line 2: \\u needs four hex digits"},
      {"DIALOG 0 0 1 1\nCAPTION \"\\u0000\"\n", "line 2: \\u0000 is no character a text may hold"},
      {"DIALOG 0 0 1 1\nCAPTION \"\\uD800\"\n", "line 2: \\uD800 is no character a text may hold"},
      {"DIALOG 0 0 1 1\nCAPTION \"\xC3\"\n", "line 2: a text that is not valid UTF-8"},
      {"DIALOG 0 0 1 1\nCAPTION \"\xC0\xAF\"\n", "line 2: a text that is not valid UTF-8"},
      {"DIALOG 0 0 1 1\nCAPTION \"a\x01\"\n", "line 2: a control character (0x01) in a text"},
      {"DIALOG 0 0 1 1\n\x02\n", "line 2: a control character (0x02) at column 1"},
      {tooLong.c_str(), "line 2: a text longer than 4096 UTF-16 units"},
      {"DIALOG 0 0 1 1\nSTYLE\n", "line 2: STYLE without a style"},
      {"DIALOG 0 0 1 1\nSTYLE WS_CHILD |\n", "line 2: STYLE: a style must follow the last '|'"},
      {"DIALOG 0 0 1 1\nSTYLE WS_CHILD WS_VISIBLE\n", "line 2: STYLE: expected '|' between terms, found 'WS_VISIBLE'"},
      {"DIALOG 0 0 1 1\nSTYLE WS_SHINY\n", "line 2: STYLE: unknown style name 'WS_SHINY'"},
      {"DIALOG 0 0 1 1\nSTYLE -1\n", "line 2: STYLE: '-1' is no number from 0 to 0xFFFFFFFF"},
      {"DIALOG 0 0 1 1\nSTYLE NOT\n", "line 2: STYLE: NOT without a style after it"},
      {"DIALOG 0 0 1 1\nSTYLE 1\nSTYLE 2\n", "line 3: a second STYLE statement"},
      {"DIALOG 0 0 1 1\nEXSTYLE \"x\"\n", "line 2: EXSTYLE: expected a style, found a quoted text"},
      {"DIALOG 0 0 1 1\nFONT 0 \"A\"\n", "line 2: the point size 0 is out of range (1 to 255)"},
      {"DIALOG 0 0 1 1\nFONT 9\n", "line 2: FONT needs a quoted face name after the point size"},
      {"DIALOG 0 0 1 1\nFONT 9 \"\"\n", "line 2: a face name has 1 to 31 characters"},
      {"DIALOG 0 0 1 1\nFONT 9 \"01234567890123456789012345678901\"\n", "line 2: a face name has 1 to 31 characters"},
      {"DIALOG 0 0 1 1\nFONT 9 \"A\"\nFONT 9 \"A\"\n", "line 3: a second FONT statement"},
      {"DIALOG 0 0 1 1\nCONTROL\n", "line 2: CONTROL needs an id, a class, a text, x, y, width and height"},
      {"DIALOG 0 0 1 1\nCONTROL -2 Static \"\" 0 0 1 1\n", "line 2: the id -2 is out of range (-1 to 65535)"},
      {"DIALOG 0 0 1 1\nCONTROL 1\n", "line 2: the class is missing"},
      {"DIALOG 0 0 1 1\nCONTROL 1 \"\" \"\" 0 0 1 1\n", "line 2: a class name has 1 to 255 characters"},
      {"DIALOG 0 0 1 1\nCONTROL 1 Static 0 0 1 1\n", "line 2: a quoted text must follow the class (\"\" for none)"},
      {"DIALOG 0 0 1 1\nCONTROL 1 Static \"\" 0 0 1\n", "line 2: the height is missing"},
      {"DIALOG 0 0 1 1\nCONTROL 1 Static \"\" 0 0 1 1 WS_TABSTOP\n",
       "line 2: after the height only STYLE and EXSTYLE may follow"},
      {"DIALOG 0 0 1 1\nCONTROL 1 Static \"\" 0 0 1 1 EXSTYLE 0 STYLE 0\n",
       "line 2: STYLE and EXSTYLE come once each, STYLE first"},
      {"DIALOG 0 0 1 1\nCONTROL 1 \xFF \"\" 0 0 1 1\n", "line 2: the class name is not valid UTF-8"},
      {"DIALOG 0 0 1 1\n| x\n", "line 2: a line must begin with a statement word"},
      {"DIALOG 0 0 1 1\nMENU 3\n", "line 2: unknown statement 'MENU'"},
      {manyItems.c_str(), "line 1026: more than 1024 items"},
  };
  for (const Case& c : cases) {
    // A fresh template and message for each case, so that nothing left by an earlier one can
    // match.
    DialogTemplate t;
    std::string error;
    EXPECT_FALSE(ParseDialogTemplate(c.text, t, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(DialogTemplateTest, ReadsNothingBeyondItsText) {
  // The payload ends inside a statement; what follows in memory is not part
  // of it.
  const std::string memory = "DIALOG 0 0 1 1\nCAPTION \"abc\" TRAILING";
  DialogTemplate t;
  std::string error;
  // The view holds 26 characters: 15 of the first line, CAPTION, a space, the quote, a and b. The
  // closing quote lies just beyond it in memory, so a parser that read past the view would find it
  // and succeed.
  EXPECT_FALSE(ParseDialogTemplate(std::string_view(memory.data(), memory.find(" \"abc\"") + 4), t, error));
  EXPECT_EQ(error, "line 2: the text that begins at column 9 has no end");
  // This view ends with the closing quote. Reading on would meet TRAILING and refuse the line,
  // since CAPTION takes one quoted text.
  ASSERT_TRUE(ParseDialogTemplate(std::string_view(memory.data(), memory.find(" TRAILING")), t, error)) << error;
  EXPECT_EQ(t.caption, u"abc");
}

}  // namespace
