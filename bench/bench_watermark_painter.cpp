// The watermark painter on one A4 page at 600 dots per inch, as the
// job-time watermark paints it: a tiled text ("CONFIDENTIAL" in a circle,
// turned by 45 degrees) through the PostScript and the PCL XL driver, and a
// tiled 1000 x 1000 picture through the PostScript driver. Each against a
// baseline doing the same work directly: the same item-space points
// (built once, as the painter builds them) mapped with one precomputed
// float matrix per tile and written straight into one reserved buffer
// (numbers with std::to_chars for PostScript, little-endian bytes for PCL
// XL), and the same picture rows (read and reduced once) mirrored and
// ASCII85-encoded into one reserved string for every tile.
//
// Counters (by this thread's processor time): pages per second and bytes
// per page of the painter and of the baseline, and `time_ratio`, the
// painter's time over the baseline's (1 is as fast): the painter is
// expected within 2 for the text and within 1.5 for the picture.
// `bytes_ratio` near 1 shows both did the same work.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "compat/gdi.h"
#include "compat/testing/system.h"
#include "framework/testing/fake_model_mgr.h"
#include "ui/watermark/bitmap.h"
#include "ui/watermark/dc.h"
#include "ui/watermark/graphics.h"
#include "ui/watermark/path.h"
#include "ui/watermark/watermark_info.h"
#include "ui/watermark/watermark_painter.h"

namespace {

using Kppf::PathPoint;

// A4 in design units of the stand-in screen's 96 dots per inch.
constexpr SIZE kA4{794, 1123};
// Reaches the painter through dmPrintQuality of the DEVMODEW that Page hands to each CPrintDC.
constexpr int kDpi = 600;
constexpr char16_t kPicture[] = u"C:\\bench\\picture.bmp";
constexpr int kPictureSide = 1000;

using kpbench::Seconds;

// The record is zeroed first because basic_string::copy writes the characters and no terminator:
// the zeros behind the 12 letters of the text, and behind the face name, are what end those
// strings.
Kppf::WatermarkRecord Confidential() {
  Kppf::WatermarkRecord r;
  std::memset(&r, 0, sizeof r);
  r.type = Kppf::kWatermarkText;
  std::u16string(u"CONFIDENTIAL").copy(r.text, 12);
  r.font.lfHeight = 36;
  r.font.lfWeight = FW_BOLD;
  std::u16string(u"Arial").copy(r.font.lfFaceName, 5);
  r.color = RGB(255, 0, 0);
  r.angle = 45;
  r.scale = 100;
  r.density = 80;
  r.position = Kppf::kPositionCenter;
  r.border = Kppf::kBorderCircle;
  r.repeatOnWholePage = 1;
  return r;
}

// Starts from the text record, so angle 45, density 80, the centre position and the tiling stay
// the same; type, text, path and scale differ. The zeros left by the memset in Confidential end
// the copied path.
Kppf::WatermarkRecord Picture() {
  Kppf::WatermarkRecord r = Confidential();
  r.type = Kppf::kWatermarkBitmap;
  std::memset(r.text, 0, sizeof r.text);
  std::u16string(kPicture).copy(r.bitmapPath, std::char_traits<char16_t>::length(kPicture));
  r.scale = 50;
  return r;
}

// A 24-bit .bmp of a smooth picture at 3780 pixels per metre.
std::string PictureFile() {
  const int w = kPictureSide, h = kPictureSide;
  // Rows are rounded up to a multiple of 4 bytes: 3 * 1000 = 3000 is one already, so this side
  // needs no padding and the file is 54 + 3,000,000 bytes.
  const uint32_t stride = (3 * w + 3) / 4 * 4;
  std::string file(54 + static_cast<size_t>(stride) * h, '\0');
  // Writes the low `bytes` bytes of `v`, lowest first, as the header fields of a .bmp are stored.
  // Fields not put stay zero from the string's fill, among them the compression (0 is
  // uncompressed) and the image size, which may be 0 for such a file.
  const auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  file[0] = 'B';
  file[1] = 'M';
  put(2, static_cast<uint32_t>(file.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, w, 4);
  // A positive height means the rows are stored bottom up, so y = 0 below is the lowest row.
  put(22, h, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(38, 3780, 4);
  put(42, 3780, 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      char* p = &file[54 + static_cast<size_t>(y) * stride + 3 * x];
      // Blue, green, red in this order. Blue and green ramp from 0 to 254 (999 * 255 / 1000 =
      // 254), while red repeats every 256 pixels along a row or a column.
      p[0] = static_cast<char>(x * 255 / w);
      p[1] = static_cast<char>(y * 255 / h);
      p[2] = static_cast<char>((x + y) % 256);
    }
  return file;
}

// The stand-in system with the picture, a memory device context and a model
// that answers "PDLKind".
class Page {
 public:
  // The system is installed before the device context is created, and the directory is made before
  // the picture is written into it. The process id in the directory's name keeps two runs at the
  // same time apart.
  Page() {
    root_ = std::filesystem::temp_directory_path() / ("kp-bench-watermark-" + std::to_string(getpid()));
    system_ = std::make_unique<compat::System>(root_);
    compat::System::Install(system_.get());
    std::filesystem::create_directories(system_->MapPath(u"C:\\bench"));
    std::ofstream(system_->MapPath(kPicture), std::ios::binary) << PictureFile();
    dc_ = CreateCompatibleDC(nullptr);
    std::memset(&devmode_, 0, sizeof devmode_);
    devmode_.dmSize = sizeof devmode_;
    devmode_.dmPrintQuality = kDpi;
  }
  // Undoes the constructor in reverse: the device context goes while the system is still
  // installed, and the system is uninstalled before it is destroyed, so no pointer to a dead one
  // stays behind. remove_all takes an error_code so that a failed removal does not throw out of
  // the destructor.
  ~Page() {
    DeleteDC(dc_);
    compat::System::Install(nullptr);
    system_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  // Runs `use` with a painter over A4 on a printer device context of `pdl`;
  // answers the bytes the driver wrote. The sink stays from page to page,
  // as a job's does.
  template <class F>
  size_t WithPainter(const char* pdl, const Kppf::WatermarkRecord& record, F use) {
    // Set before the CPrintDC exists, so the model already answers with this language while the
    // device context is being built.
    model_.current["PDLKind"] = pdl;
    Kppf::XDriverSink& sink = sink_;
    {
      // The inner block destroys painter, graphics and device context before the byte count is
      // read below, so output made on their destruction would be counted too. The sink is a member
      // and outlives them.
      Kppf::CPrintDC printDc(dc_, &model_, &devmode_);
      printDc.SetSink(&sink);
      Kppf::CGraphics graphics(printDc);
      Kppf::CWatermarkPainter painter(&graphics, dc_, kA4, {0, 0, kA4.cx, kA4.cy}, {0, 0, 0, 0});
      painter.m_record = record;
      use(painter, graphics);
    }
    return sink.m_buffer ? sink.m_buffer->used : 0;
  }

 private:
  std::filesystem::path root_;
  std::unique_ptr<compat::System> system_;
  HDC dc_ = nullptr;
  Kppf::testing::ScriptedModelMgr model_;
  DEVMODEW devmode_;
  Kppf::XDriverSink sink_;
};

// What the baseline writes for the text: the ring and the glyph outlines in
// item space and the transform of every tile.
struct TextWork {
  // Both paths are stored once, untransformed; every tile reuses them with its own matrix from
  // `tiles`.
  std::vector<PathPoint> ring, glyphs;
  std::vector<XFORM> tiles;
  COLORREF color = 0;
};

// Lets a real painter measure and place the text without calling its draw method, and copies out
// the results. The capture runs with "PS" only; BM_TiledText uses the same points and matrices for
// both languages.
TextWork PrepareText(Page& page) {
  TextWork work;
  page.WithPainter("PS", Confidential(), [&](Kppf::CWatermarkPainter& p, Kppf::CGraphics& g) {
    const float b = p.GetBorderWidth(), f = b / 2;
    const SIZE text = p.MeasureText();
    const SIZE box = p.GetTextBox(text, b);
    // The cast cuts toward zero, so adding 0.5 first rounds positive values to the nearest, but
    // negative ones differ: with a border of 6, f is 3, the inner left edge is trunc(3.5) = 3 and
    // the outer one trunc(-2.5) = -2.
    const auto trunc = [](float v) { return static_cast<LONG>(v); };
    const RECT inner{trunc(f + 0.5f), trunc(f + 0.5f), trunc(box.cx - f + 0.5f), trunc(box.cy - f + 0.5f)};
    const RECT outer{trunc(0.5f - f), trunc(0.5f - f), trunc(box.cx + f + 0.5f), trunc(box.cy + f + 0.5f)};
    Kppf::CPath ring;
    ring.AddEllipse(inner);
    // Reversed while the path holds the inner ellipse alone, so that the two ellipses run in
    // opposite directions and a nonzero winding fill, as PostScript's `fill` does, leaves the
    // middle open. Reversing after the outer one was added would turn both and fill the disc.
    ring.Reverse();
    ring.AddEllipse(outer);
    Kppf::CPath glyphs;
    const POINT origin{static_cast<LONG>((box.cx - text.cx) / 2 + f + 0.5), static_cast<LONG>((box.cy - text.cy) / 2 + f + 0.5)};
    glyphs.AddText(p.Text(), Kppf::CFont(p.GetScaledFont()), origin);
    work.ring = ring.m_points;
    work.glyphs = glyphs.m_points;
    // Half the border, rounded: 3 for a border of 5 or 6.
    const int k = static_cast<int>(b / 2 + 0.5f);
    for (const POINT& c : p.GetTileOrigins(box)) {
      // The first pair moves the box's centre to the origin, so the angle turns the tile about its
      // own centre; the second places that centre relative to the middle of the page, with y
      // falling as c.y grows. For a 200 x 200 box, k = 3 and c = (0, 0) it is (100 - 397 + 3, 561
      // - 0 - 3 - 100) = (-294, 458).
      p.SetPlacement({-static_cast<float>(box.cx / 2), -static_cast<float>(box.cy / 2)},
                     {static_cast<float>(box.cx / 2 - kA4.cx / 2 + k + c.x),
                      static_cast<float>(kA4.cy / 2 - c.y - k - box.cy / 2)},
                     p.m_record.angle);
      // Must be read inside the loop, since the next SetPlacement replaces the matrix.
      work.tiles.push_back(g.m_transform);
    }
    work.color = p.GetPaintColor();
  });
  return work;
}

// Applies the matrix the GDI way, the point as a row vector, and rounds to whole device units;
// lround takes halves away from zero.
void Map(const XFORM& m, const PathPoint& p, int32_t& x, int32_t& y) {
  x = static_cast<int32_t>(std::lround(p.x * m.eM11 + p.y * m.eM21 + m.eDx));
  y = static_cast<int32_t>(std::lround(p.x * m.eM12 + p.y * m.eM22 + m.eDy));
}

// The longest value, -2147483648, has 11 characters, so 16 always suffice. to_chars writes no
// terminator, hence the append up to `end`.
void PutNumber(std::string& out, int32_t v) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  out.append(digits, end);
}

// Each component is left for the interpreter to divide: pure red becomes "255 255 div 0 255 div 0
// 255 div setcolor".
void PutColor(std::string& out, COLORREF c) {
  out += "\r\n[/DeviceRGB] setcolorspace\r\n";
  for (int v : {GetRValue(c), GetGValue(c), GetBValue(c)}) {
    PutNumber(out, v);
    out += " 255 div ";
  }
  out += "setcolor\r\n";
}

void PostScriptPath(std::string& out, const XFORM& m, const std::vector<PathPoint>& p, COLORREF color) {
  out += "newpath\r\n";
  size_t steps = 0;
  int32_t x, y;
  for (size_t i = 0; i < p.size(); ++i) {
    const int type = p[i].type & ~Kppf::kPathClose;
    // A curve takes three points in a row, two controls and the end. The bound keeps p[i + 2]
    // inside the vector; a cut-off curve falls through to the line branch.
    if (type == Kppf::kPathBezierTo && i + 2 < p.size()) {
      for (size_t k = i; k < i + 3; ++k) {
        Map(m, p[k], x, y);
        PutNumber(out, x);
        out += ' ';
        PutNumber(out, y);
        out += ' ';
      }
      out += "curveto ";
      // Leaves i on the curve's end point, so the close flag tested below is that point's; the
      // loop's own ++i then goes on to the next segment.
      i += 2;
    } else {
      Map(m, p[i], x, y);
      PutNumber(out, x);
      out += ' ';
      PutNumber(out, y);
      out += type == Kppf::kPathMoveTo ? " moveto " : " lineto ";
    }
    if (p[i].type & Kppf::kPathClose) out += "closepath\r\n";
    // Breaks the line after every 12 segments; a curve counts as one.
    if (++steps % 12 == 0) out += "\r\n";
  }
  // Path points are fixed in device space when they are added, so initmatrix does not move them.
  // The gsave and grestore pair keeps the colour and matrix changes away from the next path.
  out += "gsave\r\ninitmatrix\r\n";
  PutColor(out, color);
  out += "fill\r\ngrestore\r\n";
}

// Seven bytes per point, each coordinate as its low 16 bits, low byte first: -294 is 0xFEDA and
// goes out as DA FE.
void PutXy(std::vector<uint8_t>& out, int32_t x, int32_t y, uint8_t attribute) {
  const uint8_t bytes[] = {0xD3,
                           static_cast<uint8_t>(x & 0xFF),
                           static_cast<uint8_t>((x >> 8) & 0xFF),
                           static_cast<uint8_t>(y & 0xFF),
                           static_cast<uint8_t>((y >> 8) & 0xFF),
                           0xF8,
                           attribute};
  out.insert(out.end(), bytes, bytes + sizeof bytes);
}

void PclPath(std::vector<uint8_t>& out, const XFORM& m, const std::vector<PathPoint>& p, COLORREF c) {
  const uint8_t r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  const uint8_t head[] = {0xC0, 0x02, 0xF8, 0x03, 0x6A, 0xC1, 0x02, 0x00, 0xF8, 0x4B, 0x7A,
                          0xC8, 0xC0, 0x03, r,    g,    b,    0xF8, 0x0B, 0x79, 0xC8, 0xC0,
                          0x03, r,    g,    b,    0xF8, 0x0B, 0x63, 0x85};
  out.insert(out.end(), head, head + sizeof head);
  int32_t x, y;
  for (size_t i = 0; i < p.size(); ++i) {
    const int type = p[i].type & ~Kppf::kPathClose;
    if (type == Kppf::kPathBezierTo && i + 2 < p.size()) {
      const uint8_t attributes[] = {0x51, 0x52, 0x45};
      for (size_t k = 0; k < 3; ++k) {
        Map(m, p[i + k], x, y);
        PutXy(out, x, y, attributes[k]);
      }
      out.push_back(0x93);
      i += 2;
    } else {
      Map(m, p[i], x, y);
      PutXy(out, x, y, type == Kppf::kPathMoveTo ? 0x4C : 0x45);
      out.push_back(type == Kppf::kPathMoveTo ? 0x6B : 0x9B);
    }
    if (p[i].type & Kppf::kPathClose) out.push_back(0x84);
  }
  out.push_back(0x86);
}

// The times are sums over all iterations, hence the division into n; the byte counts are those of
// the last page.
void Report(benchmark::State& state, double painter, double baseline, size_t painterBytes, size_t baselineBytes) {
  const double n = static_cast<double>(state.iterations());
  state.counters["painter_pages_per_s"] = n / painter;
  state.counters["baseline_pages_per_s"] = n / baseline;
  state.counters["painter_bytes_per_page"] = static_cast<double>(painterBytes);
  state.counters["baseline_bytes_per_page"] = static_cast<double>(baselineBytes);
  state.counters["time_ratio"] = painter / baseline;
  state.counters["bytes_ratio"] = static_cast<double>(painterBytes) / static_cast<double>(baselineBytes);
}

void BM_TiledText(benchmark::State& state, bool pcl) {
  Page page;
  const TextWork work = PrepareText(page);
  const Kppf::WatermarkRecord record = Confidential();
  double painter = 0, baseline = 0;
  size_t painterBytes = 0, baselineBytes = 0;
  bool ok = true;
  std::string text;
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    painter += Seconds([&] {
      painterBytes = page.WithPainter(pcl ? "PCL" : "PS", record, [&](Kppf::CWatermarkPainter& p, Kppf::CGraphics&) {
        // The draw call stands before `ok`, so an earlier failure does not short-circuit the later
        // pages out of the timing.
        ok = p.DrawTextWatermark() && ok;
      });
    });
    baseline += Seconds([&] {
      if (pcl) {
        bytes.clear();
        // The painter runs first in each iteration, so its byte count is known here and serves as
        // the size to reserve. clear() keeps the capacity, so later iterations normally reuse the
        // buffer.
        bytes.reserve(painterBytes + 4096);
        for (const XFORM& m : work.tiles) {
          PclPath(bytes, m, work.ring, work.color);
          PclPath(bytes, m, work.glyphs, work.color);
        }
        baselineBytes = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
      } else {
        text.clear();
        text.reserve(painterBytes + 4096);
        for (const XFORM& m : work.tiles) {
          PostScriptPath(text, m, work.ring, work.color);
          PostScriptPath(text, m, work.glyphs, work.color);
        }
        baselineBytes = text.size();
        benchmark::DoNotOptimize(text.data());
      }
    });
  }
  if (!ok || work.tiles.empty()) state.SkipWithError("the painter drew no tile");
  state.counters["tiles"] = static_cast<double>(work.tiles.size());
  Report(state, painter, baseline, painterBytes, baselineBytes);
}

// The rows the baseline encodes: the picture as the painter reduces it.
struct PictureWork {
  std::vector<uint8_t> rows;  // 24-bit, bottom up, padded to 4 bytes
  int32_t width = 0, height = 0;
  size_t tiles = 0;
};

// Repeats the loading, density and reduction steps once, outside the timing. If the picture does
// not load, `tiles` stays 0, which BM_TiledPicture reports as an error.
PictureWork PreparePicture(Page& page) {
  PictureWork work;
  page.WithPainter("PS", Picture(), [&](Kppf::CWatermarkPainter& p, Kppf::CGraphics&) {
    Kppf::CBitmap bitmap(kPicture);
    if (!bitmap.Load()) return;
    bitmap.ApplyDensity(static_cast<uint16_t>(p.m_record.density));
    // The tile size is taken before Scale changes the bitmap's own dimensions; the width and
    // height kept below are the reduced ones.
    const SIZE size = p.GetBitmapSize(bitmap, p.m_record.scale);
    work.tiles = p.GetTileOrigins(size).size();
    bitmap.Scale(Kppf::CWatermarkPainter::GetTileReduction(bitmap.GetWidth(), bitmap.GetHeight(), p.m_record.scale,
                                                            work.tiles));
    const Kppf::XDriverImage image = bitmap.GetImage();
    // Copied, because the bitmap dies with this lambda.
    work.rows.assign(image.bits, image.bits + image.size);
    work.width = bitmap.GetWidth();
    work.height = bitmap.GetHeight();
  });
  return work;
}

// Encodes 1 to 4 bytes as one base-85 number, highest digit first. A short group is padded with
// zero bytes and written as count + 1 digits: the single byte FF gives "rr". Only a full group of
// zeros is shortened to 'z', since the decoder reads that as four bytes.
void Ascii85(const uint8_t* bytes, size_t count, std::string& out) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | (i < count ? bytes[i] : 0);
  if (count == 4 && value == 0) {
    out += 'z';
    return;
  }
  char digits[5];
  for (int i = 4; i >= 0; --i) {
    digits[i] = static_cast<char>(33 + value % 85);
    value /= 85;
  }
  out.append(digits, count + 1);
}

void BM_TiledPicture(benchmark::State& state) {
  Page page;
  const PictureWork work = PreparePicture(page);
  const Kppf::WatermarkRecord record = Picture();
  double painter = 0, baseline = 0;
  size_t painterBytes = 0, baselineBytes = 0;
  bool ok = work.tiles > 0;
  std::string text;
  // Holds the pixels of a row without its padding, whereas `stride` steps over the padded rows.
  std::vector<uint8_t> line(3 * static_cast<size_t>(work.width));
  const size_t stride = (3 * static_cast<size_t>(work.width) + 3) / 4 * 4;
  for (auto _ : state) {
    painter += Seconds([&] {
      painterBytes = page.WithPainter("PS", record, [&](Kppf::CWatermarkPainter& p, Kppf::CGraphics&) {
        ok = p.DrawBitmapWatermark() && ok;
      });
    });
    baseline += Seconds([&] {
      text.clear();
      text.reserve(painterBytes + 4096);
      for (size_t t = 0; t < work.tiles; ++t) {
        text += "%%DrawWatermark\r\ngsave\r\n";
        // The rows lie bottom up, so counting down sends the top row first.
        for (int32_t r = work.height - 1; r >= 0; --r) {
          const uint8_t* row = work.rows.data() + static_cast<size_t>(r) * stride;
          // Reversing the whole row byte by byte mirrors the pixels and turns blue-green-red into
          // red-green-blue in one pass: B0 G0 R0 B1 G1 R1 becomes R1 G1 B1 R0 G0 B0.
          for (size_t i = 0; i < line.size(); ++i) line[i] = row[line.size() - 1 - i];
          // Every row is encoded on its own and closed with "~>", so its last group may be short:
          // a width of 3 gives 9 bytes, in groups of 4, 4 and 1.
          for (size_t i = 0; i < line.size(); i += 4) Ascii85(line.data() + i, std::min<size_t>(4, line.size() - i), text);
          text += "~>";
        }
        text += "\r\nWMBmpDict image grestore\r\n";
      }
      baselineBytes = text.size();
      benchmark::DoNotOptimize(text.data());
    });
  }
  if (!ok) state.SkipWithError("the painter drew no tile");
  state.counters["tiles"] = static_cast<double>(work.tiles);
  Report(state, painter, baseline, painterBytes, baselineBytes);
}

// The captured flag is `pcl`: false selects PostScript, true PCL XL.
BENCHMARK_CAPTURE(BM_TiledText, postscript, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TiledText, pclxl, true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiledPicture)->Unit(benchmark::kMillisecond);

}  // namespace
