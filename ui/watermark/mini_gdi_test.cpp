// The drawing token and the drawing objects: objects can be made only
// while a CGraphics lives on the calling thread, each thread drawing with
// its own.
#include "ui/watermark/mini_gdi.h"

#include <gtest/gtest.h>

#include <barrier>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <thread>

#include "ui/testing/mini_gdi_fixture.h"
#include "ui/watermark/dc.h"
#include "ui/watermark/graphics.h"
#include "ui/watermark/path.h"

namespace sheetui::testing {
namespace {

using Kppf::CFont;
using Kppf::CGraphics;
using Kppf::CGSToken;
using Kppf::CHatchBrush;
using Kppf::CPath;
using Kppf::CPrintDC;
using Kppf::CSolidBrush;

// The text of the exception `make` throws; empty when it throws none.
std::string Thrown(const std::function<void()>& make) {
  try {
    make();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

using MiniGdiTokenTest = MiniGdiTest;

TEST_F(MiniGdiTokenTest, ObjectsAreRefusedWithoutALiveGraphics) {
  const std::string refused = "Mini-GDI module is not started!";
  EXPECT_EQ(Thrown([] { CSolidBrush brush(RGB(1, 2, 3)); }), refused);
  EXPECT_EQ(Thrown([] { CPath path; }), refused);
  {
    CPrintDC dc(PrintDC(), &model_, &devmode_);
    CGraphics graphics(dc);
    EXPECT_EQ(CGSToken::GetInstance().m_state, CGSToken::kStarted);
    EXPECT_EQ(CGSToken::GetInstance().m_dc, &dc);
    EXPECT_EQ(Thrown([] { CSolidBrush brush(RGB(1, 2, 3)); }), "");
    EXPECT_EQ(Thrown([] { CPath path; }), "");
  }
  EXPECT_EQ(CGSToken::GetInstance().m_state, CGSToken::kStopped);
  EXPECT_EQ(CGSToken::GetInstance().m_dc, nullptr);
  EXPECT_EQ(Thrown([] { CSolidBrush brush(RGB(1, 2, 3)); }), refused);
  EXPECT_EQ(Thrown([] { CPath path; }), refused);
}

// Two threads draw at the same time, each through its own CGraphics and
// sink: each path is built on its own thread's device context and each
// output holds only its own drawing, and one thread ending its drawing
// leaves the other's going. A third thread, without a CGraphics, is
// refused.
TEST_F(MiniGdiTokenTest, EachThreadDrawsWithItsOwnGraphics) {
  MakeCanvas();
  std::barrier both(2);
  struct Drawing {
    COLORREF color;
    int right;
    bool sameDc = false, filled = false, filledAfterOther = false;
    std::string output;
  };
  Drawing drawings[2] = {{RGB(255, 0, 0), 10, false, false, false, {}}, {RGB(0, 0, 255), 20, false, false, false, {}}};
  auto draw = [&](Drawing& d, bool endsFirst) {
    const HDC dc = CreateCompatibleDC(dc_);
    {
      Kppf::XDriverSink sink;
      CPrintDC printDc(dc, &model_, &devmode_);
      printDc.SetSink(&sink);
      CGraphics graphics(printDc);
      both.arrive_and_wait();  // both graphics alive
      CPath path;
      d.sameDc = path.m_dc == dc;
      path.AddRectangle({0, 0, d.right, 5});
      CSolidBrush brush(d.color);
      d.filled = graphics.FillPath(brush, path);
      both.arrive_and_wait();  // both drawn
      if (!endsFirst) {
        both.arrive_and_wait();  // the other graphics is gone
        try {
          CSolidBrush again(d.color);
          d.filledAfterOther = graphics.FillPath(again, path);
        } catch (const std::exception&) {
        }
      }
      d.output = sink.m_buffer->Text();
    }
    if (endsFirst) both.arrive_and_wait();
    DeleteDC(dc);
  };
  std::thread first(draw, std::ref(drawings[0]), true);
  std::thread second(draw, std::ref(drawings[1]), false);
  first.join();
  second.join();

  EXPECT_TRUE(drawings[0].sameDc && drawings[1].sameDc);
  EXPECT_TRUE(drawings[0].filled && drawings[1].filled);
  EXPECT_TRUE(drawings[1].filledAfterOther);
  const std::string red = "newpath\r\n0 0 moveto 10 0 lineto 10 5 lineto 0 5 lineto closepath\r\n";
  const std::string blue = "newpath\r\n0 0 moveto 20 0 lineto 20 5 lineto 0 5 lineto closepath\r\n";
  const std::string redColor = "255 255 div 0 255 div 0 255 div setcolor";
  const std::string blueColor = "0 255 div 0 255 div 255 255 div setcolor";
  EXPECT_EQ(drawings[0].output.rfind(red, 0), 0u) << drawings[0].output;
  EXPECT_NE(drawings[0].output.find(redColor), std::string::npos);
  EXPECT_EQ(drawings[0].output.find(blueColor), std::string::npos);
  EXPECT_EQ(drawings[1].output.rfind(blue, 0), 0u) << drawings[1].output;
  // Drawn twice, both times in its own colour.
  EXPECT_NE(drawings[1].output.find(blue, 1), std::string::npos);
  EXPECT_EQ(drawings[1].output.find(redColor), std::string::npos);

  std::string third;
  std::thread without([&] { third = Thrown([] { CSolidBrush brush(RGB(1, 2, 3)); }); });
  without.join();
  EXPECT_EQ(third, "Mini-GDI module is not started!");
}

TEST_F(MiniGdiTokenTest, BrushesGiveTheirRecords) {
  CPrintDC dc(PrintDC(), &model_, &devmode_);
  CGraphics graphics(dc);
  Kppf::BrushRecord record;
  CSolidBrush solid(RGB(10, 20, 30));
  EXPECT_EQ(solid.GetType(), 0);
  ASSERT_TRUE(solid.GetBrushRecord(record));
  EXPECT_EQ(record.kind, 0);
  EXPECT_EQ(record.color, RGB(10, 20, 30));
  EXPECT_EQ(record.hatchStyle, -1);
  // The hatch style first, the colour second.
  CHatchBrush hatched(1, RGB(40, 50, 60));
  EXPECT_EQ(hatched.GetType(), 1);
  ASSERT_TRUE(hatched.GetBrushRecord(record));
  EXPECT_EQ(record.kind, 1);
  EXPECT_EQ(record.color, RGB(40, 50, 60));
  EXPECT_EQ(record.hatchStyle, 1);
}

TEST_F(MiniGdiTokenTest, AFontKeepsItsFieldsAndCutsItsFaceNameAt31Characters) {
  CPrintDC dc(PrintDC(), &model_, &devmode_);
  CGraphics graphics(dc);
  LOGFONTW font;
  std::memset(&font, 0x5A, sizeof font);  // no terminator anywhere
  font.lfHeight = -36;
  font.lfWeight = 700;
  font.lfItalic = 1;
  font.lfPitchAndFamily = 0x22;
  const CFont made(font);
  EXPECT_EQ(made.m_logFont.lfHeight, -36);
  EXPECT_EQ(made.m_logFont.lfWeight, 700);
  EXPECT_EQ(made.m_logFont.lfItalic, 1);
  EXPECT_EQ(made.m_logFont.lfPitchAndFamily, 0x22);
  EXPECT_EQ(std::u16string(made.m_logFont.lfFaceName), std::u16string(31, u'\x5A5A'));

  std::memset(&font, 0, sizeof font);
  std::u16string(u"Arial").copy(font.lfFaceName, 5);
  EXPECT_EQ(std::u16string(CFont(font).m_logFont.lfFaceName), u"Arial");
}

TEST_F(MiniGdiTokenTest, TheScreenInfoReadsBothAxes) {
  const Kppf::GDIInfo screen;
  EXPECT_EQ(screen.m_resolutionX, 96);
  EXPECT_EQ(screen.m_resolutionY, 120);
}

}  // namespace
}  // namespace sheetui::testing
