// The cover page's text layout through a driver that records every fill.
// The screen is 96 x 120 dots per inch and the driver 600 x 300, so a layout
// pixel is 6.25 device pixels across and 2.5 down: an axis mixed up shows.
//
// The font model of the stand-in GDI (compat/gdi.h) makes the sizes known:
// 12 points at 96 dots per inch across (lfHeight -16) is a cell 21 pixels
// high and 7 wide, 8 wide in bold; the screen's default font is 20 pixels
// high at 120 dots per inch down, the layout's line height. Each glyph is
// its cell's outline with a hole in it, so the cells of a drawn line show
// where each character went.
#include "ui/docevents/fax_cover_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/testing/fake_x_driver.h"
#include "ui/testing/fax_cover_fixture.h"
#include "ui/testing/mini_gdi_fixture.h"
#include "ui/watermark/graphics.h"
#include "ui/watermark/mini_gdi.h"

namespace sheetui::testing {
namespace {

constexpr double kScaleX = 600.0 / 96;
constexpr double kScaleY = 300.0 / 120;
constexpr int kLeft = 48;    // half an inch across
constexpr int kTop = 180;    // an inch and a half down
constexpr int kLine = 20;    // the screen's line height
constexpr int kCell = 21;    // 12 points
constexpr int kNormal = 7;   // a character's width
constexpr int kBoldWidth = 8;

// A glyph's cell in layout pixels.
struct Cell {
  double left, top, right, bottom;
};

// The outer contours of a fill (each glyph's outline; its hole is smaller
// and turns the other way), in layout pixels.
std::vector<Cell> Cells(const DriverCall& call) {
  std::vector<Cell> cells;
  const std::vector<Kppf::PathPoint>& p = call.points;
  for (size_t i = 0; i < p.size();) {
    size_t j = i + 1;
    while (j < p.size() && (p[j].type & ~Kppf::kPathClose) != Kppf::kPathMoveTo) ++j;
    Cell c{1e9, 1e9, -1e9, -1e9};
    double area = 0;
    for (size_t k = i; k < j; ++k) {
      c.left = std::min<double>(c.left, p[k].x / kScaleX);
      c.right = std::max<double>(c.right, p[k].x / kScaleX);
      c.top = std::min<double>(c.top, p[k].y / kScaleY);
      c.bottom = std::max<double>(c.bottom, p[k].y / kScaleY);
      const Kppf::PathPoint& u = p[k];
      const Kppf::PathPoint& v = p[k + 1 < j ? k + 1 : i];
      area += static_cast<double>(u.x) * v.y - static_cast<double>(v.x) * u.y;
    }
    if (area > 0) cells.push_back(c);  // clockwise on the page: an outline
    i = j;
  }
  return cells;
}

// The columns (character positions from the layout's left edge) of a
// line's glyphs, row by row from the top.
std::vector<std::vector<int>> Columns(const DriverCall& call, int width) {
  std::map<int, std::vector<int>> rows;
  for (const Cell& c : Cells(call)) {
    const int row = static_cast<int>(c.top + 0.5);
    rows[row].push_back(static_cast<int>((c.left - kLeft) / width + 0.5));
  }
  std::vector<std::vector<int>> out;
  for (auto& [top, columns] : rows) {
    std::sort(columns.begin(), columns.end());
    out.push_back(columns);
  }
  return out;
}

// The columns of `text`'s non-blank characters.
std::vector<int> ColumnsOf(const std::u16string& text) {
  std::vector<int> columns;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] != u' ') columns.push_back(static_cast<int>(i));
  return columns;
}

double Top(const DriverCall& call) {
  double top = 1e9;
  for (const Cell& c : Cells(call)) top = std::min(top, c.top);
  return top;
}
double Bottom(const DriverCall& call) {
  double bottom = -1e9;
  for (const Cell& c : Cells(call)) bottom = std::max(bottom, c.bottom);
  return bottom;
}

class FaxCoverLayoutTest : public MiniGdiTest {
 protected:
  ~FaxCoverLayoutTest() override {
    graphics_.reset();
    recording_.reset();
  }
  // Lays out `fields`; the fills the driver got.
  std::vector<const DriverCall*> Lay(const FaxCoverFields& fields, bool* answer = nullptr, HDC memory = nullptr) {
    if (dc_ == nullptr) MakeCanvas(8, 8);
    block_ = std::make_unique<FaxCoverBlock>(fields);
    // The graphics of the last layout go first: their end stops the drawing
    // layer of the thread.
    graphics_.reset();
    recording_ = std::make_unique<RecordingDC>(dc_, 600, 300);
    graphics_ = std::make_unique<Kppf::CGraphics>(*recording_);
    recording_->graphics = graphics_.get();
    screen_ = std::make_unique<Kppf::GDIInfo>();
    FaxCoverLayoutContext context;
    context.graphics = graphics_.get();
    context.memoryDc = memory ? memory : dc_;
    context.resolution = screen_.get();
    context.fax = block_->Record();
    context.dataMgr = &data_;
    const bool result = LayoutFaxCoverText(context);
    if (answer) *answer = result;
    for (const DriverCall& c : recording_->calls) EXPECT_EQ(c.brush.color, RGB(0, 0, 0));
    return recording_->Of(DriverCall::kFill);
  }

  FaxCoverDataMgr data_;
  std::unique_ptr<FaxCoverBlock> block_;
  std::unique_ptr<RecordingDC> recording_;
  std::unique_ptr<Kppf::CGraphics> graphics_;
  std::unique_ptr<Kppf::GDIInfo> screen_;
};

FaxCoverFields Single(const std::u16string& destination) {
  FaxCoverFields f;
  f.destinationKind = kFaxDestinationSingle;
  f.texts[kFaxSingleDestination] = destination;
  return f;
}

TEST_F(FaxCoverLayoutTest, WithoutASenderTheDestinationsBeginAnInchAndAHalfDown) {
  // Sender lines without the sender flag are not drawn either.
  FaxCoverFields fields = Single(u"0123");
  fields.texts[kFaxSenderLine1] = u"Jane Roe";
  bool answer = false;
  const std::vector<const DriverCall*> fills = Lay(fields, &answer);
  EXPECT_TRUE(answer);
  ASSERT_EQ(fills.size(), 2u);  // the heading, the destination
  EXPECT_DOUBLE_EQ(Top(*fills[0]), kTop);
  EXPECT_EQ(Columns(*fills[0], kBoldWidth), (std::vector<std::vector<int>>{ColumnsOf(u"To")}));
  EXPECT_NEAR(Cells(*fills[0]).front().left, kLeft, 0.2);
  // The heading is one screen line high: its 12-point cells are cut there.
  EXPECT_NEAR(Bottom(*fills[0]), kTop + kLine, 0.5);
  // The destination follows the heading's whole text height.
  EXPECT_NEAR(Top(*fills[1]), kTop + kCell, 0.5);
  EXPECT_EQ(Columns(*fills[1], kNormal), (std::vector<std::vector<int>>{ColumnsOf(u"0123")}));
}

TEST_F(FaxCoverLayoutTest, TheSenderBlockComesFirstWithItsLinesInOrder) {
  FaxCoverFields fields = Single(u"0123");
  fields.senderFlag = 1;
  fields.texts[kFaxSenderLine1] = u"a";
  fields.texts[kFaxSenderLine2] = u"bb";
  fields.texts[kFaxSenderLine3] = u"ccc";
  fields.texts[kFaxLabelledLineA] = u"dddd";
  fields.texts[kFaxLabelledLineB] = u"eeeee";
  const std::vector<const DriverCall*> fills = Lay(fields);
  ASSERT_EQ(fills.size(), 8u);
  EXPECT_DOUBLE_EQ(Top(*fills[0]), kTop);
  EXPECT_EQ(Columns(*fills[0], kBoldWidth), (std::vector<std::vector<int>>{ColumnsOf(u"From")}));
  // Each line is the label directly followed by the value.
  const std::u16string lines[] = {u"a", u"bb", u"ccc", u"Tel:dddd", u"Fax:eeeee"};
  double top = kTop + kCell;
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(Top(*fills[i + 1]), top, 0.5);
    EXPECT_EQ(Columns(*fills[i + 1], kNormal), (std::vector<std::vector<int>>{ColumnsOf(lines[i])}));
    top += kCell;
  }
  // Half a line before the destination heading.
  EXPECT_NEAR(Top(*fills[6]), top + kLine / 2, 0.5);
  EXPECT_EQ(Columns(*fills[6], kBoldWidth), (std::vector<std::vector<int>>{ColumnsOf(u"To")}));
}

TEST_F(FaxCoverLayoutTest, SenderDataNeedsTheFlagAndALine) {
  const struct {
    BYTE flag;
    int line;  // -1: none
    bool has;
  } cases[] = {{1, kFaxSenderLine1, true}, {1, kFaxLabelledLineB, true}, {1, kFaxSenderLine3, true},
               {1, kFaxComment, false},    {1, -1, false},              {0, kFaxSenderLine1, false}};
  for (const auto& c : cases) {
    FaxCoverFields fields;
    fields.senderFlag = c.flag;
    if (c.line >= 0) fields.texts[c.line] = u"x";
    FaxCoverBlock block(fields);
    FaxCoverLayoutContext context;
    context.fax = block.Record();
    EXPECT_EQ(HasFaxSenderData(context), c.has) << int{c.flag} << " " << c.line;
  }
}

// The list is one paragraph: the destinations with one blank between them,
// wrapped at the layout's seven inches (96 characters).
TEST_F(FaxCoverLayoutTest, ADestinationListIsOneWrappedParagraph) {
  const std::u16string one(40, u'a'), two(40, u'b'), three(40, u'c');
  FaxCoverFields fields;
  fields.destinations = std::vector<std::u16string>{one, two, three};
  const std::vector<const DriverCall*> fills = Lay(fields);
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(Columns(*fills[1], kNormal), (std::vector<std::vector<int>>{ColumnsOf(one + u" " + two), ColumnsOf(three)}));
  EXPECT_NEAR(Top(*fills[1]), kTop + kCell, 0.5);
}

TEST_F(FaxCoverLayoutTest, AnEmptyOrUnknownDestinationIsSkipped) {
  FaxCoverFields emptyList;
  emptyList.destinations = std::vector<std::u16string>{};
  FaxCoverFields kindZero = Single(u"0123");
  kindZero.destinationKind = 0;
  FaxCoverFields listKindWithSingle = Single(u"0123");
  listKindWithSingle.destinationKind = kFaxDestinationList;
  for (const FaxCoverFields* f : {&emptyList, &kindZero, &listKindWithSingle}) {
    FaxCoverFields fields = *f;
    fields.texts[kFaxComment] = u"note";
    const std::vector<const DriverCall*> fills = Lay(fields);
    ASSERT_EQ(fills.size(), 2u);  // the comment's heading and text
    EXPECT_EQ(Columns(*fills[0], kBoldWidth), (std::vector<std::vector<int>>{ColumnsOf(u"Note")}));
    EXPECT_DOUBLE_EQ(Top(*fills[0]), kTop);
  }
}

// A long comment below a long list stops at 11.2 inches on A4 and 10.5 on
// Letter; another paper kind keeps the fifteen lines.
TEST_F(FaxCoverLayoutTest, ALongCommentIsCutAtThePapersLimit) {
  FaxCoverFields fields;
  std::vector<std::u16string> list;
  for (int i = 0; i < 42; ++i) list.push_back(std::u16string(60, static_cast<char16_t>(u'a' + i % 26)));
  fields.destinations = list;  // 42 rows, each its own
  std::u16string comment;
  for (int i = 0; i < 40; ++i) comment += u"comment line\n";
  fields.texts[kFaxComment] = comment;
  // The comment's text begins below the list's whole height, half a line
  // and the comment's heading.
  const double commentTop = kTop + kCell + 42 * kCell + kLine / 2 + kCell;
  const struct {
    BYTE paper;
    double bottom;
  } cases[] = {{kFaxPaperA4, 11.2 * 120}, {kFaxPaperLetter, 10.5 * 120}, {7, commentTop + 15 * kLine}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.paper});
    fields.paper = c.paper;
    const std::vector<const DriverCall*> fills = Lay(fields);
    ASSERT_EQ(fills.size(), 4u);
    // The list itself is cut at 25 lines.
    EXPECT_NEAR(Bottom(*fills[1]), kTop + kCell + 25 * kLine, 0.5);
    EXPECT_NEAR(Top(*fills[3]), commentTop, 0.5);
    EXPECT_NEAR(Bottom(*fills[3]), c.bottom, 0.5);
  }
}

TEST_F(FaxCoverLayoutTest, AHeadingThatDrawsNothingEndsTheLayout) {
  FaxCoverFields fields = Single(u"0123");
  fields.texts[kFaxComment] = u"note";
  bool answer = true;
  const std::vector<const DriverCall*> fills = Lay(fields, &answer, reinterpret_cast<HDC>(0x5150));
  EXPECT_FALSE(answer);
  EXPECT_TRUE(fills.empty());
}

// The graphics' transform takes the layout's pixels to the driver's: the
// heading's bold cells are 8 layout pixels wide, 50 device pixels, and a
// line's 21 high, 52.5 device pixels.
TEST_F(FaxCoverLayoutTest, TheGlyphsAreScaledToTheTargetOnEachAxis) {
  const std::vector<const DriverCall*> fills = Lay(Single(u"0"));
  ASSERT_EQ(fills.size(), 2u);
  const Cell heading = Cells(*fills[0]).front();
  EXPECT_NEAR((heading.right - heading.left) * kScaleX, kBoldWidth * kScaleX, 1);
  EXPECT_NEAR(heading.left * kScaleX, kLeft * kScaleX, 1);
  EXPECT_NEAR(heading.top * kScaleY, kTop * kScaleY, 1);
  const Cell line = Cells(*fills[1]).front();
  EXPECT_NEAR((line.right - line.left) * kScaleX, kNormal * kScaleX, 1);
  EXPECT_NEAR((line.bottom - line.top) * kScaleY, kCell * kScaleY, 1);
  for (const DriverCall* call : fills) {
    EXPECT_DOUBLE_EQ(call->transform.eM11, static_cast<float>(kScaleX));
    EXPECT_DOUBLE_EQ(call->transform.eM22, static_cast<float>(kScaleY));
  }
}

}  // namespace
}  // namespace sheetui::testing
