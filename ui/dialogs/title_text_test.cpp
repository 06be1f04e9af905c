/*
 * Runs both text functions over tables of inputs and expected answers. The first table covers the
 * order of the pairs, repeated and empty names, and texts that break off after a name or a
 * carriage return; the second covers where the ampersand stands and how the character after it is
 * encoded.
 */
#include "ui/dialogs/title_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sheetui {
namespace {

TEST(SelectTitleVariantTest, Cases) {
  struct Case {
    const char* what;
    std::u16string text;
    std::string control;
    std::u16string expected;
  };
  // In the row for the second named pair, EDT_X does not match CMB_Y, so the scan skips its text
  // B, reads the name CMB_Y and returns C. With LST_Z the same text runs out of pairs and gives
  // the plain A.
  const std::vector<Case> cases = {
      {"no variants", u"Plain", "CMB_Y", u"Plain"},
      {"the second named pair", u"A\rEDT_X\rB\rCMB_Y\rC", "CMB_Y", u"C"},
      {"the first named pair", u"A\rEDT_X\rB\rCMB_Y\rC", "EDT_X", u"B"},
      {"no pair names it", u"A\rEDT_X\rB\rCMB_Y\rC", "LST_Z", u"A"},
      {"named before the empty name", u"A\rEDT_X\rB\r\rXY", "EDT_X", u"B"},
      {"the empty name for the rest", u"A\rEDT_X\rB\r\rXY", "LST_Z", u"XY"},
      {"a name without text matches nothing", u"A\rEDT_X", "EDT_X", u"A"},
      {"a name without text, another control", u"A\rEDT_X", "CMB_Y", u"A"},
      {"the first of two pairs of one name", u"A\rK\rOne\rK\rTwo", "K", u"One"},
      {"a later named pair beats the empty name", u"A\r\rXY\rK\rT", "K", u"T"},
      {"an empty name before a named pair", u"A\r\rXY\rK\rT", "Z", u"XY"},
      {"an empty name with an empty text", u"A\r\r", "Z", u"A"},
      {"a later empty name replaces an earlier", u"A\r\rFirst\r\rSecond", "Z", u"Second"},
      {"a carriage return ends the text", u"A\rK\rT\r", "Z", u"A"},
      {"a carriage return ends the name", u"A\rK\r", "K", u""},
      {"a text that is only a carriage return", u"\r", "K", u""},
      {"the name compared as UTF-8", u"A\r\u30AD\rKana", "\xE3\x82\xAD", u"Kana"},
      {"empty text", u"", "K", u""},
  };
  // The row's description goes out with a failure, since the line number is the same for every
  // row.
  for (const Case& c : cases) EXPECT_EQ(SelectTitleVariant(c.text, c.control), c.expected) << c.what;
}

TEST(AccessKeyOfTest, Cases) {
  struct Case {
    std::u16string text;
    // No value and an empty string are different answers: no ampersand at all, against one with
    // nothing after it.
    std::optional<std::string> expected;
  };
  // A doubled ampersand gets no special treatment: in "&&Both" the second one is the key. U+1F600
  // is stored as two units and comes out as one character of four UTF-8 bytes.
  const std::vector<Case> cases = {
      {u"&Paper", "P"},
      {u"Pa&per &Size", "p"},           // the first "&"
      {u"No key", std::nullopt},
      {u"Ends with &", ""},             // nothing after it
      {u"&&Both", "&"},
      {u"\u7528\u7D19(&P)", "P"},
      {u"&\u00E9t\u00E9", "\xC3\xA9"},  // UTF-8 of U+00E9
      {u"&\U0001F600x", "\xF0\x9F\x98\x80"},
      {std::u16string(u"&") + char16_t(0xD83D), "\xEF\xBF\xBD"},  // a lone surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(AccessKeyOf(c.text), c.expected);
}

}  // namespace
}  // namespace sheetui
