/*
 * Turns paths into PCL XL operators and appends them to the sink. StrokePath and FillPath pass
 * null for the records they lack to StrokeAndFillPath, which builds colour space, pen, brush, path
 * and paint operator in that order in m_bytes. The finished bytes go out in a single WriteBytes,
 * so a failed append leaves no partial operation in the sink. Within the stream a value comes
 * first, then its attribute, then the operator that uses it.
 */
#include "ui/watermark/x_driver_pcl.h"

#include <cstdint>
#include <initializer_list>

namespace Kppf {

namespace {

// Tags of the stream.
constexpr BYTE kUByte = 0xC0;
constexpr BYTE kUInt16 = 0xC1;
constexpr BYTE kUByteArray = 0xC8;
constexpr BYTE kSInt16Xy = 0xD3;
// Stands between a value and the one-byte attribute that says what the value is for.
constexpr BYTE kAttrUByte = 0xF8;
// Attributes.
constexpr BYTE kColorSpace = 0x03;
constexpr BYTE kNullBrush = 0x04;
constexpr BYTE kNullPen = 0x05;
constexpr BYTE kRgbColor = 0x0B;
constexpr BYTE kEndPoint = 0x45;
constexpr BYTE kPenWidth = 0x4B;
constexpr BYTE kPoint = 0x4C;
constexpr BYTE kControlPoint1 = 0x51;
constexpr BYTE kControlPoint2 = 0x52;
// Operators.
constexpr BYTE kSetBrushSource = 0x63;
constexpr BYTE kSetColorSpace = 0x6A;
constexpr BYTE kSetCursor = 0x6B;
constexpr BYTE kSetPenSource = 0x79;
constexpr BYTE kSetPenWidth = 0x7A;
constexpr BYTE kCloseSubPath = 0x84;
constexpr BYTE kNewPath = 0x85;
constexpr BYTE kPaintPath = 0x86;
constexpr BYTE kBezierPath = 0x93;
constexpr BYTE kLinePath = 0x9B;
constexpr BYTE kRgb = 2;  // eRGB

void Put(std::vector<BYTE>& out, std::initializer_list<BYTE> bytes) { out.insert(out.end(), bytes); }

void PutColor(std::vector<BYTE>& out, COLORREF color) {
  // The array tag is followed by its length, itself a tagged byte, and then the colour. RGB(255,
  // 0, 0) becomes C8 C0 03 FF 00 00 F8 0B, 8 bytes, and the caller adds the operator.
  Put(out, {kUByteArray, kUByte, 3, GetRValue(color), GetGValue(color), GetBValue(color), kAttrUByte, kRgbColor});
}

// The point as sint16_xy, its low 16 bits each, with its attribute, written
// at `at`; answers the byte after it.
BYTE* PutPoint(BYTE* at, const PathPoint& p, BYTE attribute) {
  // The unsigned casts keep the bit pattern of negative values, and the shifts put the low byte
  // first on any host: x = 300 is written 2C 01 and y = -2 is written FE FF.
  const auto x = static_cast<uint16_t>(p.x), y = static_cast<uint16_t>(p.y);
  at[0] = kSInt16Xy;
  at[1] = static_cast<BYTE>(x);
  at[2] = static_cast<BYTE>(x >> 8);
  at[3] = static_cast<BYTE>(y);
  at[4] = static_cast<BYTE>(y >> 8);
  at[5] = kAttrUByte;
  at[6] = attribute;
  return at + 7;
}

// The most a path writes for one point: the point, its operator and a
// closing operator.
constexpr size_t kBytesPerPoint = 7 + 1 + 1;
// The most the colour space, pen and brush before a path take.
constexpr size_t kHeadBytes = 5 + 6 + 9 + 9;

}  // namespace

// The resolution comes from the job's DEVMODE, one value for both axes; without a DEVMODE x and y
// are left as they were.
bool CXDriverPCL::GetResolution(const XDriverContext* context, int32_t& x, int32_t& y) {
  if (context == nullptr || context->devmode == nullptr) return false;
  x = y = context->devmode->dmPrintQuality;
  return true;
}

bool CXDriverPCL::StrokePath(const XDriverContext* context, const std::vector<PathPoint>* points,
                             const BrushRecord* stroke, const PenRecord* pen) {
  return StrokeAndFillPath(context, points, stroke, pen, nullptr);
}

bool CXDriverPCL::FillPath(const XDriverContext* context, const std::vector<PathPoint>* points,
                           const BrushRecord* fill) {
  return StrokeAndFillPath(context, points, nullptr, nullptr, fill);
}

bool CXDriverPCL::StrokeAndFillPath(const XDriverContext*, const std::vector<PathPoint>* points,
                                    const BrushRecord* stroke, const PenRecord* pen, const BrushRecord* fill) {
  if (points == nullptr || points->empty()) return false;
  std::vector<BYTE>& out = m_bytes;
  out.clear();
  // Reserves the upper bound at once, so the resize in WritePath does not reallocate. Four points
  // need at most 29 + 1 + 36 + 1 = 67 bytes.
  out.reserve(kHeadBytes + 1 + points->size() * kBytesPerPoint + 1);
  Put(out, {kUByte, kRgb, kAttrUByte, kColorSpace, kSetColorSpace});
  WritePen(stroke, pen, fill, out);
  if (fill != nullptr) {
    PutColor(out, fill->color);
  } else {
    // A null fill, as StrokePath passes, selects a null brush, so the inside of the path stays
    // unpainted.
    Put(out, {kUByte, 0, kAttrUByte, kNullBrush});
  }
  out.push_back(kSetBrushSource);
  WritePath(*points, out);
  out.push_back(kPaintPath);
  // Tested before the cast, which would otherwise cut the length to its low 32 bits.
  if (out.size() > UINT32_MAX) return false;
  return WriteBytes(out.data(), static_cast<uint32_t>(out.size()));
}

void CXDriverPCL::WritePen(const BrushRecord* stroke, const PenRecord* pen, const BrushRecord* fill,
                           std::vector<BYTE>& out) {
  const auto width = static_cast<uint16_t>(pen != nullptr ? pen->width : 2);
  Put(out, {kUInt16, static_cast<BYTE>(width), static_cast<BYTE>(width >> 8), kAttrUByte, kPenWidth, kSetPenWidth});
  // Without a stroke the pen takes the fill's colour, so a plain fill also gets an outline in its
  // own colour, 2 units wide by the default above.
  const BrushRecord* source = stroke != nullptr ? stroke : fill;
  if (source != nullptr) {
    PutColor(out, source->color);
  } else {
    Put(out, {kUByte, 0, kAttrUByte, kNullPen});
  }
  out.push_back(kSetPenSource);
}

void CXDriverPCL::WritePath(const std::vector<PathPoint>& p, std::vector<BYTE>& out) {
  // Room for the most the path can take, cut back to what it took.
  const size_t start = out.size();
  // The write pointer stays valid because the vector is not resized again until the end. A closed
  // curve takes 3 * 7 + 2 = 23 bytes of the 27 allowed for its three points.
  out.resize(start + 1 + p.size() * kBytesPerPoint);
  BYTE* w = out.data() + start;
  *w++ = kNewPath;
  for (size_t i = 0; i < p.size(); ++i) {
    switch (p[i].type & ~kPathClose) {
      case kPathMoveTo:
        w = PutPoint(w, p[i], kPoint);
        *w++ = kSetCursor;
        break;
      case kPathLineTo:
        w = PutPoint(w, p[i], kEndPoint);
        *w++ = kLinePath;
        break;
      case kPathBezierTo:
        // A curve takes this point and the next two; one cut short ends the
        // path.
        if (i + 2 >= p.size()) {
          // Ends the loop but not the method: earlier steps stay, and the final resize still drops
          // the unused room.
          i = p.size();
          continue;
        }
        w = PutPoint(w, p[i], kControlPoint1);
        w = PutPoint(w, p[i + 1], kControlPoint2);
        w = PutPoint(w, p[i + 2], kEndPoint);
        *w++ = kBezierPath;
        // Puts the index on the end point, whose close flag is the one tested below.
        i += 2;
        break;
      // Skips the close test too, so a point of another type writes nothing at all.
      default: continue;  // no figure step
    }
    if (p[i].type & kPathClose) *w++ = kCloseSubPath;
  }
  // A move and three lines, the last one closing, take 1 + 4 * 8 + 1 = 34 of the 37 bytes set
  // aside.
  out.resize(static_cast<size_t>(w - out.data()));
}

// Bitmaps are refused whatever the arguments, and nothing reaches the sink.
bool CXDriverPCL::DrawBitmap(const XDriverContext*, const RECT*, const XDriverImage&, DWORD) { return false; }

}  // namespace Kppf
