#include "ui/watermark/x_driver_ps.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <limits>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace Kppf {

namespace {

constexpr const char* kCrLf = "\r\n";

// The decimal digits of a number, held without allocating.
class Number {
 public:
  explicit Number(int64_t v) : m_end(std::to_chars(m_digits, m_digits + sizeof m_digits, v).ptr) {}
  operator std::string_view() const { return {m_digits, static_cast<size_t>(m_end - m_digits)}; }

 private:
  char m_digits[24];
  char* m_end;
};

// "-V" of a V that is not negative; "|V|" of one that is, so that the
// text stays a number.
std::string Negated(int64_t v) {
  if (v < 0) return std::string(std::string_view(Number(-v)));
  std::string text = "-";
  text += std::string_view(Number(v));
  return text;
}

// The pieces one after the other.
void Put(std::string& text, std::initializer_list<std::string_view> pieces) {
  for (std::string_view piece : pieces) text += piece;
}

void AppendRgb(const BrushRecord& brush, std::string& text) {
  Put(text, {Number(GetRValue(brush.color)), " 255 div ", Number(GetGValue(brush.color)), " 255 div ",
             Number(GetBValue(brush.color)), " 255 div "});
}

// One point's "X Y" and the word after it.
void PutPoint(std::string& text, const PathPoint& p, std::string_view word) {
  Put(text, {Number(p.x), " ", Number(p.y), word});
}

const char* HatchStencil(int32_t style) {
  switch (style) {
    case 0: return "11 88 11 88 11 88 11 88";
    case 1: return "AA 55 AA 55 AA 55 AA 55";
    case 2: return "EE 77 EE 77 EE 77 EE 77";
    default: return "FF FF FF FF FF FF FF FF";
  }
}

}  // namespace

bool CXDriverPS::GetResolution(const XDriverContext* context, int32_t& x, int32_t& y) {
  if (context == nullptr || context->devmode == nullptr) return false;
  x = y = context->devmode->dmPrintQuality;
  return true;
}

bool CXDriverPS::StrokePath(const XDriverContext*, const std::vector<PathPoint>* points, const BrushRecord* stroke,
                            const PenRecord* pen) {
  if (points == nullptr || points->empty()) return false;
  std::string& text = m_text;
  text = "1 setlinejoin\r\n";
  if (stroke != nullptr) WriteColor(*stroke, text);
  if (pen != nullptr) Put(text, {Number(pen->width), " setlinewidth", kCrLf});
  WritePath(*points, text);
  text += "stroke";
  text += kCrLf;
  return WriteString(text);
}

bool CXDriverPS::StrokeAndFillPath(const XDriverContext*, const std::vector<PathPoint>* points, const BrushRecord*,
                                   const PenRecord*, const BrushRecord* fill) {
  if (points == nullptr || points->empty()) return false;
  std::string& text = m_text;
  text.clear();
  WritePath(*points, text);
  text += "gsave\r\ninitmatrix\r\n";
  if (fill != nullptr) WriteColor(*fill, text);
  text += "fill\r\ngrestore\r\n";
  return WriteString(text);
}

bool CXDriverPS::FillPath(const XDriverContext* context, const std::vector<PathPoint>* points,
                          const BrushRecord* fill) {
  return StrokeAndFillPath(context, points, nullptr, nullptr, fill);
}

void CXDriverPS::WritePath(const std::vector<PathPoint>& p, std::string& text) {
  text += "newpath";
  text += kCrLf;
  size_t steps = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    switch (p[i].type & ~kPathClose) {
      case kPathMoveTo: PutPoint(text, p[i], " moveto "); break;
      case kPathLineTo: PutPoint(text, p[i], " lineto "); break;
      case kPathBezierTo:
        // A curve takes this point and the next two; one cut short ends the
        // path.
        if (i + 2 >= p.size()) {
          i = p.size();
          continue;
        }
        for (size_t k = i; k < i + 3; ++k) PutPoint(text, p[k], " ");
        text += "curveto ";
        i += 2;
        break;
      default: continue;  // no figure step
    }
    if (p[i].type & kPathClose) {
      text += "closepath";
      text += kCrLf;
    }
    if (++steps % 12 == 0) text += kCrLf;
  }
}

void CXDriverPS::WriteColor(const BrushRecord& brush, std::string& text) {
  if (brush.kind == kBrushSolid) {
    text += "\r\n[/DeviceRGB] setcolorspace\r\n";
    AppendRgb(brush, text);
    text += "setcolor\r\n";
  } else if (brush.kind == kBrushHatched) {
    WriteHatchPattern(brush, text);
    AppendRgb(brush, text);
    text += "specialpattern setcolor\r\n";
  }
}

void CXDriverPS::WriteHatchPattern(const BrushRecord& brush, std::string& text) {
  if (brush.kind != kBrushHatched) return;
  text += "/specialpattern {<</PatternType 1/PaintType 2/TilingType 3/BBox [0 0 8 8] /XStep 8/YStep 8 "
          "/PaintProc{ pop 8 8 true [ 1 0 0 1 0 0] {< ";
  text += HatchStencil(brush.hatchStyle);
  text += " >} imagemask}\r\n>>matrix makepattern} def\r\n[/Pattern /DeviceRGB] setcolorspace\r\n";
}

namespace {

// The ASCII85 digits of one group of 1 to 4 bytes written at `out`; answers
// how many.
size_t Ascii85Digits(const BYTE* bytes, size_t count, char* out) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | (i < count ? bytes[i] : 0);
  if (count == 4 && value == 0) {
    out[0] = 'z';
    return 1;
  }
  char digits[5];
  for (int i = 4; i >= 0; --i) {
    digits[i] = static_cast<char>(33 + value % 85);
    value /= 85;
  }
  std::copy(digits, digits + count + 1, out);
  return count + 1;
}

}  // namespace

void CXDriverPS::WriteAscii85Group(const BYTE* bytes, size_t count, std::string& text) {
  if (count == 0 || count > 4) return;
  char digits[5];
  text.append(digits, Ascii85Digits(bytes, count, digits));
}

namespace {

// The rows of a 24-bit DIB as WriteImageRows reads them.
struct ImageRows {
  explicit ImageRows(const BITMAPINFOHEADER& header)
      : width(static_cast<size_t>(header.biWidth)),
        topDown(header.biHeight < 0),
        height(topDown ? static_cast<size_t>(-int64_t{header.biHeight}) : static_cast<size_t>(header.biHeight)),
        stride((3 * width + 3) / 4 * 4),
        bytes(3 * width) {}
  // The r-th row written, from the top.
  const BYTE* Row(const BYTE* bits, size_t r) const { return bits + (topDown ? r : height - 1 - r) * stride; }

  size_t width;
  bool topDown;
  size_t height;
  size_t stride;
  size_t bytes;  // of pixels in a row
};

// How long the rows' text is: five digits for every group of four, "z" for
// one of four zeros, count + 1 digits for a last short group, and "~>" for
// every row.
size_t ImageRowsLength(const ImageRows& rows, const BYTE* bits) {
  const size_t groups = rows.bytes / 4, rest = rows.bytes % 4;
  size_t length = rows.height * (groups * 5 + (rest != 0 ? rest + 1 : 0) + 2);
  for (size_t r = 0; r < rows.height; ++r) {
    // The groups, mirrored, are the four bytes before each multiple of four
    // from the row's end.
    const BYTE* end = rows.Row(bits, r) + rows.bytes;
    size_t zeros = 0;
    for (size_t g = 1; g <= groups; ++g) {
      uint32_t value;
      std::memcpy(&value, end - 4 * g, 4);
      zeros += value == 0 ? 1 : 0;
    }
    length -= zeros * 4;
  }
  return length;
}

// Writes the rows' text at `out` (ImageRowsLength bytes); answers the byte
// after it.
char* EncodeImageRows(const ImageRows& rows, const BYTE* bits, char* out) {
  for (size_t r = 0; r < rows.height; ++r) {
    // Read from the row's end: the pixels' bytes in reverse order.
    const BYTE* p = rows.Row(bits, r) + rows.bytes;
    size_t i = 0;
    for (; i + 4 <= rows.bytes; i += 4, p -= 4) {
      uint32_t value = uint32_t{p[-1]} << 24 | uint32_t{p[-2]} << 16 | uint32_t{p[-3]} << 8 | p[-4];
      if (value == 0) {
        *out++ = 'z';
        continue;
      }
      for (int d = 4; d >= 0; --d) {
        out[d] = static_cast<char>(33 + value % 85);
        value /= 85;
      }
      out += 5;
    }
    if (i < rows.bytes) {
      BYTE last[4];
      const size_t count = rows.bytes - i;
      for (size_t k = 0; k < count; ++k) last[k] = p[-1 - static_cast<ptrdiff_t>(k)];
      out += Ascii85Digits(last, count, out);
    }
    *out++ = '~';
    *out++ = '>';
  }
  return out;
}

}  // namespace

void CXDriverPS::WriteImageRows(const BITMAPINFOHEADER& header, const BYTE* bits, std::string& text) {
  const ImageRows rows(header);
  const size_t start = text.size();
  text.resize(start + ImageRowsLength(rows, bits));
  EncodeImageRows(rows, bits, text.data() + start);
}

bool CXDriverPS::DrawBitmap(const XDriverContext*, const RECT* rect, const XDriverImage& image, DWORD) {
  if (rect == nullptr || image.header == nullptr || image.header->biBitCount != 24 || !IsWholeImage(image))
    return false;
  const BITMAPINFOHEADER& h = *image.header;
  const int64_t height = h.biHeight < 0 ? -int64_t{h.biHeight} : int64_t{h.biHeight};
  const int64_t width = h.biWidth;
  std::string& text = m_text;
  text = "%%DrawWatermark\r\ngsave\r\n";
  Put(text, {"/wmstrarray ", Number(height), " array def\r\n"});
  Put(text, {"/loadimage { 0 1 ", Number(height), " 1 sub { /imageline exch def\r\n"});
  text += "wmstrarray imageline\r\n";
  Put(text, {"currentfile /ASCII85Decode filter ", Number(width * 3),
             "  string readstring pop put } for } bind def\r\n"});
  text += "loadimage\r\n";
  // The rows, the bulk of it, are written straight into the sink's buffer
  // between the text before them and the text after.
  const ImageRows rows(h);
  const size_t rowsLength = ImageRowsLength(rows, image.bits);
  const size_t head = text.size();
  text += kCrLf;
  Put(text, {"/line 0 def /imagedata { line ", Number(height),
             " lt { wmstrarray line get line 1 add /line exch def } { () } ifelse } bind def\r\n"});
  text += "/DeviceRGB setcolorspace\r\n";
  Put(text, {Number(rect->right), " ", Number(rect->top), " translate ", Negated(int64_t{rect->right} - rect->left), " ",
             Number(int64_t{rect->bottom} - rect->top), " scale\r\n"});
  Put(text, {"/imageHeight ", Number(height), " def\r\n"});
  Put(text, {"/imageWidth ", Number(width), " def\r\n"});
  text +=
      "/WMBmpDict 12 dict def\r\n"
      "WMBmpDict begin\r\n"
      "/ImageType 1 def\r\n"
      "/Height imageHeight def\r\n"
      "/Width imageWidth def\r\n"
      "/ImageMatrix [Width 0 0 Height 0 0] def\r\n"
      "/MultipleDataSources false def\r\n"
      "/DataSource { imagedata } cvx def\r\n"
      "/BitsPerComponent 8 def\r\n"
      "/Decode [0 1 0 1 0 1] def\r\n"
      "/Interpolate false def\r\n"
      "end\r\n"
      "WMBmpDict image grestore\r\n";
  const size_t total = text.size() + rowsLength;
  if (total > std::numeric_limits<uint32_t>::max()) return false;
  BYTE* out = ReserveBytes(static_cast<uint32_t>(total));
  if (out == nullptr) return false;
  char* at = reinterpret_cast<char*>(out);
  at = std::copy(text.data(), text.data() + head, at);
  at = EncodeImageRows(rows, image.bits, at);
  std::copy(text.data() + head, text.data() + text.size(), at);
  CommitBytes(static_cast<uint32_t>(total));
  return true;
}

}  // namespace Kppf
