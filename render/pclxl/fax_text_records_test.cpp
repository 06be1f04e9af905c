// The fax destination page's records on a PDEV of the sample printer (its
// resource module's captions 1774-1789, its device fonts' widths at
// 600 dpi): the items laid out from the four sections, the text record
// byte for byte, line breaking that never splits a double-byte character,
// and the document-name record.
#include "render/pclxl/fax_text_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "compat/memory.h"
#include "compat/testing/system.h"
#include "render/entry/render_pdev.h"
#include "render/job/fax_job.h"
#include "render/testing/ddm_pdev_fixture.h"
#include "render/testing/job_fixture.h"

namespace render {
namespace {

using Buffer = std::vector<BYTE>;

// Units go low byte first and no terminator is written: the target fields start zeroed, so a zero
// unit follows the text. Nothing checks the room; a text of n units takes 2n bytes from at.
void PutText(BYTE* at, const std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    at[2 * i] = static_cast<BYTE>(text[i]);
    at[2 * i + 1] = static_cast<BYTE>(text[i] >> 8);
  }
}
// Low byte first, the reverse of Be16: the input blocks hold little-endian words, while the record
// under test is big-endian.
void PutWord(BYTE* at, WORD value) {
  at[0] = static_cast<BYTE>(value);
  at[1] = static_cast<BYTE>(value >> 8);
}

// Big-endian pieces of an expected record.
void Be16(Buffer& b, WORD v) {
  b.push_back(static_cast<BYTE>(v >> 8));
  b.push_back(static_cast<BYTE>(v));
}
// The bits are copied, not converted, then written from the top byte down: 1.0f is 0x3F800000 and
// gives 3F 80 00 00. The shift must be signed, since the loop ends when it reaches -8.
void BeFloat(Buffer& b, float f) {
  uint32_t bits = 0;
  std::memcpy(&bits, &f, 4);
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<BYTE>(bits >> shift));
}
void Tag(Buffer& b, const char* tag) { b.insert(b.end(), tag, tag + 2); }

// One element of a text record, read back.
struct Element {
  char tag = 0;  // 'A' font, 'b' matrix, 'd' text
  WORD font = 0;
  std::vector<float> floats;  // the matrix, or x, y and the advances
  // The bytes as sent; filled for 'd' alone, as font is for 'A'.
  std::string text;
};
// The elements after the 19-byte header; false when the bytes are not
// elements to their end.
bool ReadElements(const Buffer& record, std::vector<Element>& elements) {
  // The header is skipped unread. A record of 19 bytes or fewer, even an empty one, therefore
  // reads as true with no elements, so callers must also look at what was found.
  size_t at = 19;
  // Both readers take big-endian bytes and check no bounds; the branches below test the remaining
  // length before they call them.
  auto u16 = [&](size_t p) { return static_cast<WORD>(record[p] << 8 | record[p + 1]); };
  auto f32 = [&](size_t p) {
    const uint32_t bits = uint32_t{record[p]} << 24 | uint32_t{record[p + 1]} << 16 | uint32_t{record[p + 2]} << 8 |
                          record[p + 3];
    float f = 0;
    std::memcpy(&f, &bits, 4);
    return f;
  };
  while (at < record.size()) {
    if (at + 2 > record.size() || record[at] != 'D') return false;
    Element e;
    e.tag = static_cast<char>(record[at + 1]);
    at += 2;
    if (e.tag == 'A') {
      if (at + 2 > record.size()) return false;
      e.font = u16(at);
      at += 2;
    } else if (e.tag == 'b') {
      if (at + 24 > record.size()) return false;
      for (int i = 0; i < 6; ++i) e.floats.push_back(f32(at + 4 * i));
      at += 24;
    } else if (e.tag == 'd') {
      // Fixed part of a text: x and y at 0 and 4, the byte 0x02 at 8 and the advance count at 9,
      // 11 bytes in all.
      if (at + 11 > record.size() || record[at + 8] != 0x02) return false;
      e.floats = {f32(at), f32(at + 4)};
      const WORD n = u16(at + 9);
      at += 11;
      // Covers the advances and the length word behind them in one test: for three advances, 12 +
      // 2 bytes.
      if (at + 4 * n + 2 > record.size()) return false;
      for (WORD i = 0; i < n; ++i) e.floats.push_back(f32(at + 4 * i));
      at += 4 * n;
      // The text length is a field of its own; it is not compared with the advance count here.
      const WORD length = u16(at);
      at += 2;
      if (at + length > record.size()) return false;
      e.text.assign(record.begin() + at, record.begin() + at + length);
      at += length;
    } else {
      // The size of an element follows from its tag, so reading cannot go on past an unknown one.
      return false;
    }
    elements.push_back(e);
  }
  return true;
}

// The inputs of the destination page, with helpers to fill their fields.
struct FaxInputs {
  // Zero-filled inputs leave texts empty and words 0, so a test sets just the fields it is about.
  // The helpers take byte offsets into these buffers and do not check them.
  Buffer destination = Buffer(kFaxDestinationRecordBytes, 0);
  Buffer block = Buffer(kFaxDdmBlockBytes, 0);
  FaxValueBlock values{};

  void DestinationText(size_t at, const std::u16string& text) { PutText(destination.data() + at, text); }
  void DestinationWord(size_t at, WORD value) { PutWord(destination.data() + at, value); }
  void BlockText(size_t at, const std::u16string& text) { PutText(block.data() + at, text); }
  void BlockWord(size_t at, WORD value) { PutWord(block.data() + at, value); }
};

// A copy of one laid-out item that outlives the list it came from and compares on position, size,
// font kind and text together.
struct Item {
  int x, y, size, fontKind;
  std::u16string text;
  bool operator==(const Item&) const = default;
};
// Narrows each unit to a char, so text beyond ASCII prints garbled; this output serves failure
// messages, not comparisons.
std::ostream& operator<<(std::ostream& os, const Item& i) {
  return os << "(" << i.x << ", " << i.y << ", size " << i.size << ", kind " << i.fontKind << ", \""
            << std::string(i.text.begin(), i.text.end()) << "\")";
}

class FaxTextRecordTest : public testing::RenderJobTest {
 protected:
  void SetUp() override {
    RenderJobTest::SetUp();
    ASSERT_NE(Render(), nullptr);  // the sample's PDEV loads the resource module
  }

  std::vector<Item> Items(const FaxInputs& in) {
    FaxTextItem* items = nullptr;
    DWORD count = 0;
    // EXPECT rather than ASSERT, because gtest's fatal macros need a function that returns void.
    EXPECT_EQ(CollectFaxPageItems(in.destination.data(), in.block.data(), &in.values, &items, &count), 1);
    std::vector<Item> out;
    for (DWORD i = 0; i < count; ++i)
      out.push_back({items[i].x, items[i].y, items[i].size, items[i].fontKind, items[i].text});
    // The list is the caller's to free; the texts were copied above, so nothing refers to it
    // afterwards.
    if (items) GlobalFree(items);
    return out;
  }
  // Returns the first match, so a caption that appears twice, such as "Fax:", hides its second
  // item. The pointer goes into the given vector and lasts no longer than that.
  static const Item* Find(const std::vector<Item>& items, const std::u16string& text) {
    for (const Item& i : items)
      if (i.text == text) return &i;
    return nullptr;
  }
  // The record composed into a buffer of the estimated size; empty when
  // either fails.
  Buffer Record(const FaxInputs& in) {
    // The estimate must be an upper bound, as it sizes the buffer: the composed length may be
    // smaller, and the vector is then cut to it.
    const int estimate = EstimateFaxTextRecordSize(in.destination.data(), in.block.data(), &in.values);
    EXPECT_GT(estimate, 0);
    if (estimate <= 0) return {};
    Buffer out(static_cast<size_t>(estimate));
    PaperLayout paper{};
    const int n = ComposeFaxTextRecord(in.destination.data(), in.block.data(), &in.values, Render(), &paper,
                                       out.data(), static_cast<DWORD>(out.size()));
    if (n < 0) return {};
    EXPECT_LE(n, estimate);
    out.resize(static_cast<size_t>(n));
    return out;
  }
};

// 600 dpi: a position p (tenths of a millimetre) is p * 600 / 254 pixels;
// a Courier character (600 units) at s tenths of a point advances
// 600 * s / 1000 * 600 / 72 / 10 pixels.
float Px(int tenthsOfMm) { return static_cast<float>(tenthsOfMm) * 600 / 254; }
// Size 100 gives 600 * 100 / 1000 = 60 tenths of a point, which at 600 dpi is 50 pixels.
float Advance(int size) { return 600.0f * static_cast<float>(size) / 1000 * 600 / 72 / 10; }

TEST_F(FaxTextRecordTest, RecordBeginsWithItsHeaderAndTheFirstItemsByteForByte) {
  FaxInputs in;
  in.BlockText(2, u"1/3");  // DDM 1805: section 1's second text
  const Buffer record = Record(in);
  ASSERT_FALSE(record.empty());

  Buffer expected = {'A', 'R', 'A', 'K', 0x02, 'A', 'L', 0x01, 0x00, 0x00, 0x00, 0x0D, 'A', 'M', 0x02, 0x04, 0x00, 0x00, 0x00};
  // "FAX" right-aligned at 1750 (10 points: 1.5 mm per byte, 52 tenths for
  // three), in Courier (record id 1, bit 1 set), at 10 points.
  Tag(expected, "DA");
  Be16(expected, 0x0003);
  Tag(expected, "Db");
  // 10 points at 600 dpi are 600 * 100 / 720 = 83.33 pixels; the fourth value is the same negated,
  // and the other four are zero.
  for (float f : {600.0f * 100 / 720, 0.0f, 0.0f, 600.0f * 100 / -720, 0.0f, 0.0f}) BeFloat(expected, f);
  Tag(expected, "Dd");
  // A byte counts as half the point size: 10 points are 3.53 mm, so three bytes are 52.9 tenths,
  // cut to 52. The text starts at 1698 tenths, about pixel 4011.
  BeFloat(expected, Px(1750 - 52));
  BeFloat(expected, Px(518));
  expected.push_back(0x02);
  // This 3 counts the advances; the 3 after them is the length of the text in bytes.
  Be16(expected, 3);
  for (int i = 0; i < 3; ++i) BeFloat(expected, Advance(100));
  Be16(expected, 3);
  expected.insert(expected.end(), {'F', 'A', 'X'});
  // "1/3" right-aligned at 1397: the same font and size, so the text alone.
  Tag(expected, "Dd");
  BeFloat(expected, Px(1397 - 52));
  BeFloat(expected, Px(518));
  expected.push_back(0x02);
  Be16(expected, 3);
  for (int i = 0; i < 3; ++i) BeFloat(expected, Advance(100));
  Be16(expected, 3);
  expected.insert(expected.end(), {'1', '/', '3'});

  // The page's other captions follow in the record, so just its front is compared.
  ASSERT_GE(record.size(), expected.size());
  EXPECT_EQ(Buffer(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);
}

// The tags are strung together in record order, so the string shows between which neighbouring
// items the size changes and that the font is sent once.
TEST_F(FaxTextRecordTest, FontAndMatrixAreWrittenOnlyWhenTheyChange) {
  FaxInputs in;
  in.DestinationText(262, u"Ada Lovelace");   // section 2, source 2: 14.5 points
  in.DestinationText(344, u"Analytical Co");  // source 4: 9 points
  in.DestinationText(2, u"0123456");          // source 8: 12 points
  in.DestinationText(kFaxRecordSenderText, u"Offer");
  const Buffer record = Record(in);
  std::vector<Element> elements;
  ASSERT_TRUE(ReadElements(record, elements));
  std::string tags;
  for (const Element& e : elements) tags += e.tag;
  // Items and sizes: FAX 100, To: 110, name 145, company 90, Fax: 90 (no
  // matrix), number 120, From: 110, Phone: 90, Fax: 90 (none), Subject: 100,
  // its text 130, Message: 90.
  EXPECT_EQ(tags, "Abd" "bd" "bd" "bd" "d" "bd" "bd" "bd" "d" "bd" "bd" "bd");
  // Each matrix is that of the size of the text after it.
  const std::vector<int> sizes = {100, 110, 145, 90, 120, 110, 90, 100, 130, 90};
  // Walks the matrices in step with the sizes. Two of the twelve texts reuse the matrix before
  // them and have no entry, which leaves ten sizes.
  size_t matrix = 0;
  for (const Element& e : elements) {
    if (e.tag != 'b') continue;
    // Fatal, since sizes[matrix] would otherwise be read past its end.
    ASSERT_LT(matrix, sizes.size());
    EXPECT_FLOAT_EQ(e.floats[0], 600.0f * static_cast<float>(sizes[matrix]) / 720);
    EXPECT_FLOAT_EQ(e.floats[3], -600.0f * static_cast<float>(sizes[matrix]) / 720);
    ++matrix;
  }
  // Catches too few matrices, which the loop alone would let pass.
  EXPECT_EQ(matrix, sizes.size());
  EXPECT_EQ(elements[0].font, 3);
}

// One input is laid out twice with just the word at offset 0 changed, so the differences come from
// the variant.
TEST_F(FaxTextRecordTest, SecondVariantDropsSourcesThreeAndFiveAndTakesTheNextIds) {
  FaxInputs in;
  in.BlockWord(72, 1);  // DDM 1807: "Urgent"
  in.BlockWord(74, 2);  // DDM 1808: "Please Comment"
  in.BlockText(2, u"1/3");
  in.DestinationText(2, u"0123");
  const std::vector<Item> first = Items(in);
  ASSERT_NE(Find(first, u"Urgent"), nullptr);
  EXPECT_EQ(*Find(first, u"Urgent"), (Item{1708, 676, 120, 1, u"Urgent"}));
  // Right-aligned at 1750: 14 bytes at 9 points.
  ASSERT_NE(Find(first, u"Please Comment"), nullptr);
  // 14 bytes at half of 9 points are 7 * 3.175 mm = 222.25 tenths, cut to 222, so the text starts
  // at 1528.
  EXPECT_EQ(Find(first, u"Please Comment")->x, 1750 - static_cast<int>(9 * 25.4 / 72 * 7 * 10));
  EXPECT_NE(Find(first, u"FAX"), nullptr);
  EXPECT_NE(Find(first, u"To:"), nullptr);
  EXPECT_EQ(Find(first, u"1/3")->x, 1397 - 52);

  in.BlockWord(0, 1);  // DDM 1804: the second variant
  const std::vector<Item> second = Items(in);
  EXPECT_EQ(Find(second, u"Urgent"), nullptr);
  EXPECT_EQ(Find(second, u"Please Comment"), nullptr);
  EXPECT_EQ(Find(second, u"FAX"), nullptr);
  for (const char16_t* caption : {u"FAX MESSAGE", u"To", u"Fax", u"From", u"Phone", u"Subject", u"Message"})
    EXPECT_NE(Find(second, caption), nullptr) << std::string(caption, caption + std::char_traits<char16_t>::length(caption));
  // Same text and width, another right edge: 1715 - 52 = 1663, against 1345 before.
  EXPECT_EQ(Find(second, u"1/3")->x, 1715 - 52);
  // The two dropped texts account for the whole difference; the captions change in wording but not
  // in number.
  EXPECT_EQ(second.size(), first.size() - 2);
}

TEST_F(FaxTextRecordTest, SuppressedDestinationShowsTheSenderSetting) {
  FaxInputs in;
  in.DestinationText(262, u"Ada");
  in.DestinationText(344, u"Analytical");
  in.DestinationText(2, u"0123");
  in.BlockWord(72, 1);
  in.BlockWord(74, 1);
  // Set from the start, to show that this text stays off the page until the destination is
  // suppressed.
  in.BlockText(14, u"Office");  // DDM 1806
  const std::vector<Item> shown = Items(in);
  for (const char16_t* text : {u"Ada", u"Analytical", u"Fax:", u"0123", u"Urgent", u"Please Reply"})
    EXPECT_NE(Find(shown, text), nullptr) << std::string(text, text + std::char_traits<char16_t>::length(text));
  EXPECT_EQ(Find(shown, u"Office"), nullptr);

  // The one change from the first layout: the name, company, number, urgency and reply texts go,
  // and the sender setting appears.
  in.BlockWord(12, 1);  // the DDM 379 field
  const std::vector<Item> suppressed = Items(in);
  for (const char16_t* text : {u"Ada", u"Analytical", u"0123", u"Urgent", u"Please Reply"})
    EXPECT_EQ(Find(suppressed, text), nullptr) << std::string(text, text + std::char_traits<char16_t>::length(text));
  ASSERT_NE(Find(suppressed, u"Office"), nullptr);
  EXPECT_EQ(*Find(suppressed, u"Office"), (Item{680, 669, 145, 1, u"Office"}));
  // The section 3 caption "Fax:" stays; section 2's is gone.
  size_t faxCaptions = 0;
  // Counted rather than found, because Find would stop at either of the two captions; adding the
  // comparison adds 0 or 1.
  for (const Item& i : suppressed) faxCaptions += i.text == u"Fax:";
  EXPECT_EQ(faxCaptions, 1u);

  // A destination whose first value is 1 has no number line either.
  in.BlockWord(12, 0);
  // The suppression word is back at 0, so the missing number comes from this word alone, and the
  // name returns.
  in.DestinationWord(0, 1);
  const std::vector<Item> noNumber = Items(in);
  EXPECT_EQ(Find(noNumber, u"0123"), nullptr);
  EXPECT_NE(Find(noNumber, u"Ada"), nullptr);
}

// In the shrunk cases bytes times size stays below 51 * 120 = 6120, the product of the longest
// case at full size: 52 bytes at 116 make 6032, 60 at 101 make 6060. The prefix counts as well, so
// 57 digits behind "00," shrink like 60.
TEST_F(FaxTextRecordTest, NumberLineTakesItsPrefixAndShrinksWhenLong) {
  struct Case {
    const char* what;
    WORD ddm1809;
    WORD prefixKind;
    std::u16string number;
    std::u16string text;
    int size;
  } cases[] = {
      {"prefix of DDM 5143", 1, 1, u"0123", u"9,0123", 120},
      {"prefix of DDM 5141", 1, 2, u"0123", u"00,0123", 120},
      {"no prefix kind", 1, 0, u"0123", u"0123", 120},
      {"prefixes off", 0, 1, u"0123", u"0123", 120},
      {"51 bytes", 0, 0, std::u16string(51, u'7'), std::u16string(51, u'7'), 120},
      {"52 bytes", 0, 0, std::u16string(52, u'7'), std::u16string(52, u'7'), 116},
      {"60 bytes", 0, 0, std::u16string(60, u'7'), std::u16string(60, u'7'), 101},
      {"60 bytes with the prefix", 1, 2, std::u16string(57, u'7'), u"00," + std::u16string(57, u'7'), 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaxInputs in;
    // The word at 76 turns prefixes on and the one at 260 picks which; with either at 0 the number
    // stands alone.
    in.BlockWord(76, c.ddm1809);
    in.DestinationWord(260, c.prefixKind);
    in.DestinationText(2, c.number);
    // Both prefixes are filled in each case, so taking the wrong one, or one where none is due,
    // changes the text that is looked up.
    PutText(in.values.ddm5143, u"9,");
    PutText(in.values.ddm5141, u"00,");
    const std::vector<Item> items = Items(in);
    const Item* line = Find(items, c.text);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->size, c.size);
    // Shrinking changes the size alone; the line keeps its place on the page.
    EXPECT_EQ(line->x, 680);
    EXPECT_EQ(line->y, 864);
  }
  // Only the first 12 bytes of a prefix count.
  FaxInputs in;
  in.BlockWord(76, 1);
  in.DestinationWord(260, 1);
  in.DestinationText(2, u"5");
  // 12 bytes are six UTF-16 units: "ABCDEF" is kept, "GH" is cut, and the number follows at once.
  PutText(in.values.ddm5143, u"ABCDEFGH");
  EXPECT_NE(Find(Items(in), u"ABCDEF5"), nullptr);
}

TEST_F(FaxTextRecordTest, NoteBreaksIntoSixteenLinesOfFortyBytes) {
  FaxInputs in;
  std::u16string note;
  // 660 letters fill 16 * 40 = 640 places and leave 20 over. The alphabet repeats after 26
  // letters, not 40, so neighbouring lines begin 14 letters apart and a shifted or repeated line
  // fails the comparison.
  for (int i = 0; i < 660; ++i) note.push_back(static_cast<char16_t>(u'a' + i % 26));
  in.DestinationText(kFaxRecordNoteText, note);
  const std::vector<Item> items = Items(in);
  std::vector<Item> lines;
  for (const Item& i : items)
    if (i.x == 680 && i.y >= 1744 && i.size == 110) lines.push_back(i);
  ASSERT_EQ(lines.size(), 16u) << "the rest beyond 16 lines is dropped";
  for (size_t k = 0; k < lines.size(); ++k) {
    // Lines are 49 tenths of a millimetre apart, so the sixteenth is at 1744 + 49 * 15 = 2479.
    EXPECT_EQ(lines[k].y, 1744 + 49 * static_cast<int>(k));
    EXPECT_EQ(lines[k].text, note.substr(40 * k, 40));
  }

  // A CR LF ends a line early; a short text is one line.
  FaxInputs shortNote;
  // The pair is consumed: it ends the first line and appears in neither.
  shortNote.DestinationText(kFaxRecordNoteText, u"Dear all,\r\nsee the attached pages.");
  std::vector<std::u16string> texts;
  for (const Item& i : Items(shortNote))
    if (i.x == 680 && i.y >= 1744) texts.push_back(i.text);
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"Dear all,", u"see the attached pages."}));
}

// Places one hand-made entry at a time. PlaceFaxPageItem appends at the count it is given and
// raises it, so the results collect in one list.
TEST_F(FaxTextRecordTest, RightAlignedCaptionStartsLeftOfX) {
  FaxLayoutEntry entry{};
  entry.source = 1;
  entry.fontKind = 2;
  entry.rightAligned = 1;
  entry.size = 100;
  entry.x = 1000;
  entry.y = 500;
  entry.lines = 1;
  std::vector<FaxTextItem> items(kFaxItemCapacity);
  DWORD count = 0;
  ASSERT_EQ(PlaceFaxPageItem(u"ABCD", entry, items.data(), &count), 1);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(items[0].x, 930) << "4 bytes at 10 points: 70 tenths of a millimetre";
  EXPECT_EQ(items[0].y, 500);
  EXPECT_EQ(items[0].fontKind, 2);

  // Baseline 2 moves the text up by 0.86 of its size.
  entry.rightAligned = 0;
  entry.baseline = 2;
  // The count still stands at 1, so this text lands in items[1].
  ASSERT_EQ(PlaceFaxPageItem(u"ABCD", entry, items.data(), &count), 1);
  EXPECT_EQ(items[1].x, 1000);
  // 10 points are 35.3 tenths of a millimetre; 0.86 of that is 30.3, cut to 30.
  EXPECT_EQ(items[1].y, 500 - 30);

  // A full list takes nothing more.
  count = kFaxItemCapacity;
  // A full list still returns 1: dropping the item is not an error, and a caller can tell it just
  // by the unchanged count.
  EXPECT_EQ(PlaceFaxPageItem(u"ABCD", entry, items.data(), &count), 1);
  EXPECT_EQ(count, kFaxItemCapacity);
}

TEST_F(FaxTextRecordTest, LinesNeverSplitADoubleByteCharacter) {
  // Code page 932 is Shift-JIS: kanji take two bytes and half-width katakana one, so a line limit
  // in bytes differs from a count of units.
  sys_->setAnsiCodePage(932);
  struct Case {
    const char* what;
    std::u16string text;
    // A limit in code-page bytes: five bytes hold two kanji, as a third would need six.
    WORD lineBytes;
    WORD lines;
    std::vector<std::u16string> expected;
  } cases[] = {
      {"two characters of two bytes per line", u"日本語文字", 5, 4, {u"日本", u"語文", u"字"}},
      {"a single byte before them", u"a日本語", 4, 4, {u"a日", u"本語"}},
      {"half-width katakana are one byte", u"ｱｲｳｴ", 3, 4, {u"ｱｲｳ", u"ｴ"}},
      {"the lines run out", u"日本語文字", 4, 2, {u"日本", u"語文"}},
      {"a CR LF between them", u"日\r\n本", 4, 4, {u"日", u"本"}},
      {"a character wider than a line is dropped", u"日a", 1, 4, {u"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WCHAR** lines = nullptr;
    DWORD count = 0;
    ASSERT_EQ(SplitFaxText(c.text.c_str(), c.lineBytes, c.lines, &lines, &count), 1);
    std::vector<std::u16string> got;
    for (DWORD i = 0; i < count; ++i) got.push_back(lines[i]);
    // The lines and their array belong to the caller; got holds copies, so they can be released
    // before the comparison.
    FreeFaxLines(lines, count);
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(FaxTextRecordTest, RecordFailsWithoutAFontWidth) {
  FaxInputs in;
  // One character without a width fails the whole record, not just its own line.
  in.DestinationText(262, u"Zoë");  // 0xEB: beyond the sample Courier's 0x20-0x7E
  PaperLayout paper{};
  Buffer out(4096);
  EXPECT_EQ(ComposeFaxTextRecord(in.destination.data(), in.block.data(), &in.values, Render(), &paper, out.data(),
                                 static_cast<DWORD>(out.size())),
            -1);
  // Missing arguments, and a buffer too small for the record.
  EXPECT_EQ(ComposeFaxTextRecord(in.destination.data(), in.block.data(), &in.values, Render(), nullptr, out.data(),
                                 static_cast<DWORD>(out.size())),
            -1);
  EXPECT_EQ(EstimateFaxTextRecordSize(nullptr, in.block.data(), &in.values), -1);
  FaxInputs plain;
  // Empty fields still leave the captions. Header 19, font 4, matrix 26 and "FAX" 30 bytes make
  // 79; "To:" with its matrix adds 56, which passes 100.
  EXPECT_EQ(ComposeFaxTextRecord(plain.destination.data(), plain.block.data(), &plain.values, Render(), &paper,
                                 out.data(), 100),
            -1);
}

TEST_F(FaxTextRecordTest, FontKindTwoTakesTheSecondDeviceFont) {
  FaxTextItem item{};
  item.x = 254;
  item.y = 508;
  item.size = 100;
  item.fontKind = 2;
  std::memcpy(item.text, u" A", 3 * sizeof(WCHAR));
  FaxItemFont font{};
  ASSERT_EQ(GetFaxItemFont(Render(), &item, &font), 1);
  // This id already has bit 1, so setting it changes nothing: 2 | 2 = 2, where Courier's 1 becomes
  // 3.
  EXPECT_EQ(font.fontValue, 2 | 2) << "Helvetica, record id 2";
  // 254 tenths of a millimetre are one inch, hence 600 pixels; 508 are two.
  EXPECT_FLOAT_EQ(font.x, 600);
  EXPECT_FLOAT_EQ(font.y, 1200);
  ASSERT_EQ(font.advanceCount, 2u);
  // 278 * 100 / 1000 gives 27.8 tenths of a point, 23.17 pixels at 600 dpi.
  EXPECT_FLOAT_EQ(font.advances[0], 278.0f * 100 / 1000 * 600 / 72 / 10);
  EXPECT_FLOAT_EQ(font.advances[1], 556.0f * 100 / 1000 * 600 / 72 / 10);
  EXPECT_EQ(std::string(font.ansi, font.ansiLength), " A");
}

TEST_F(FaxTextRecordTest, RecordFailsWithoutTheDeviceFonts) {
  // A printer whose device data cannot be found.
  RenderPdev* pdev = Render();
  // Kept to be put back, because the same PDEV is used again below.
  const HANDLE printer = pdev->Printer;
  pdev->Printer = nullptr;
  FaxInputs in;
  PaperLayout paper{};
  Buffer out(4096);
  EXPECT_EQ(ComposeFaxTextRecord(in.destination.data(), in.block.data(), &in.values, pdev, &paper, out.data(),
                                 static_cast<DWORD>(out.size())),
            -1);
  pdev->Printer = printer;
  // Same inputs with the printer restored: a record longer than its 19 header bytes shows that the
  // failure came from the handle.
  EXPECT_GT(ComposeFaxTextRecord(in.destination.data(), in.block.data(), &in.values, pdev, &paper, out.data(),
                                 static_cast<DWORD>(out.size())),
            19);
}

// The document-name record from DDM 1830 on a PDEV of scripted settings.
class DocumentNameRecordTest : public testing::DdmPdevTest {
 protected:
  compat::testing::TestSystem sys_;
};

TEST_F(DocumentNameRecordTest, RecordHoldsTheBaseNameAndTheIdentityMatrix) {
  Model().texts[1830] = u"C:\\Documents\\report.txt";
  // Filled with 0xEE, so a byte of the record left unwritten shows up in the comparison.
  Buffer out(300, 0xEE);
  // Two tag bytes, a two-byte length, six name bytes, 24 for the matrix and a closing zero make
  // 35; without the name that is 29.
  ASSERT_EQ(BuildDocumentNameRecord(Pdev(), out.data(), static_cast<DWORD>(out.size())), 35);
  Buffer expected = {'E', 'g', 0x00, 0x06, 'r', 'e', 'p', 'o', 'r', 't'};
  for (float f : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) BeFloat(expected, f);
  expected.push_back(0x00);
  EXPECT_EQ(Buffer(out.begin(), out.begin() + 35), expected);

  struct Case {
    // The name lies between the last separator, a backslash, slash or colon, and the last dot
    // after it, so "a.b.report" keeps "a.b".
    std::u16string path;
    std::string name;  // empty: no record
  } cases[] = {
      {u"report", "report"},           {u"\\\\server\\share\\a.b.report", "a.b"}, {u"D:/docs/letter.doc", "letter"},
      {u"C:notes.txt", "notes"},       {u"C:\\Documents\\", ""},                 {u".profile", ""},
      {u"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
    Model().texts[1830] = c.path;
    const int n = BuildDocumentNameRecord(Pdev(), out.data(), static_cast<DWORD>(out.size()));
    // When nothing is left after cutting, as with ".profile" or a trailing separator, there is no
    // record at all.
    if (c.name.empty()) {
      EXPECT_EQ(n, -1);
      continue;
    }
    ASSERT_EQ(n, static_cast<int>(29 + c.name.size()));
    EXPECT_EQ(std::string(out.begin() + 4, out.begin() + 4 + static_cast<std::ptrdiff_t>(c.name.size())), c.name);
  }
}

TEST_F(DocumentNameRecordTest, LongNamesAreCutTo255BytesBetweenCharacters) {
  Buffer out(300);
  Model().texts[1830] = std::u16string(400, u'n') + u".txt";
  ASSERT_EQ(BuildDocumentNameRecord(Pdev(), out.data(), static_cast<DWORD>(out.size())), 29 + 255);
  // The length is a two-byte field, but the name stops at 255 bytes, so the high byte stays 0.
  EXPECT_EQ(out[2], 0x00);
  EXPECT_EQ(out[3], 0xFF);

  // In a double-byte code page the cut falls before a character that
  // would not fit whole: 1 + 127 * 2 = 255 bytes.
  sys_->setAnsiCodePage(932);
  Model().texts[1830] = u"a" + std::u16string(200, u'日');
  ASSERT_EQ(BuildDocumentNameRecord(Pdev(), out.data(), static_cast<DWORD>(out.size())), 29 + 255);
  // Without the single byte in front, 127 characters make 254 bytes and the next would need 256,
  // so one byte stays unused.
  Model().texts[1830] = std::u16string(200, u'日');
  ASSERT_EQ(BuildDocumentNameRecord(Pdev(), out.data(), static_cast<DWORD>(out.size())), 29 + 254);
  EXPECT_EQ(out[3], 254);
  // A buffer too small for the record builds nothing.
  EXPECT_EQ(BuildDocumentNameRecord(Pdev(), out.data(), 100), -1);
}

}  // namespace
}  // namespace render
