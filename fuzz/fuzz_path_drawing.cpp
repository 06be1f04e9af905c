// kp-fuzz-link: renderhook_core kp_pclxl_reader
// Any bytes as the records of a GDI path (their flags, point counts and
// 28.4 points as the engine could hand them), a line's attributes (float
// and integer widths, miter limits and styles, NaN and infinities among
// them), a one-bit pattern and a small image, through what the path drawing
// writes of them: the path with its 16-bit carrier, the same path as a
// complex clip (kept, compared, replaced), the line attributes and dashes,
// a page transform, the one-bit pattern as a brush, the page colour test and
// the quarter turn of the image. Nothing may be read or written outside
// the buffers or be undefined (the sanitizers), nothing may leak, and what
// was written must read back as a sound PCL XL stream.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "compat/kernel.h"
#include "compat/memory.h"
#include "compat/testing/system.h"
#include "fuzz/fuzz_render_pdev.h"
#include "fuzz/fuzz_support.h"
#include "host/pclxl_reader/pclxl_reader.h"
#include "render/entry/render_pdev.h"
#include "render/pclxl/brush_selection.h"
#include "render/pclxl/clip_object.h"
#include "render/pclxl/colour_detection.h"
#include "render/pclxl/graphics_state.h"
#include "render/pclxl/output_channel.h"
#include "render/pclxl/path_drawing.h"
#include "render/pclxl/path_segments.h"
#include "render/testing/fake_ddm_model.h"

namespace {

using kpfuzz::Check;

constexpr char16_t kOutput[] = u"C:\\fuzz\\path.pxl";

// The input read front to back; past its end every value is 0.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint32_t Word32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t{Byte()} << (8 * i);
    return v;
  }
  int32_t Int32() { return static_cast<int32_t>(Word32()); }
  float Float() {
    const uint32_t bits = Word32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  size_t Left() const { return at_ < size_ ? size_ - at_ : 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// A PDEV of its own (zeroed, both markers) with a heap, a channel that
// writes into a file, and settings of a colour job at 600 dpi.
struct Pdev : kpfuzz::RenderPdevOfItsOwn {
  Pdev() : kpfuzz::RenderPdevOfItsOwn("path-drawing", {{20, 600}, {21, 600}, {270, 2}, {455, 2}, {454, 0}, {348, 300}, {386, 0}}) {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Pdev holder;
  render::RenderPdev* pdev = &holder.pdev;
  Check(render::OpenOutputFileChannel(pdev->Output, kOutput) == 0);
  render::ResetGraphicsState(pdev);
  render::ForgetClipObject(pdev);
  Input in(data, size);
  const uint8_t options = in.Byte();

  // The path: up to 8 records of up to 40 points each.
  const int recordCount = in.Byte() % 9;
  std::vector<std::vector<POINTFIX>> points(static_cast<size_t>(recordCount));
  std::vector<PATHDATA> records;
  for (int r = 0; r < recordCount; ++r) {
    const uint8_t flags = in.Byte();
    const uint8_t count = in.Byte() % 41;
    for (int k = 0; k < count; ++k) points[r].push_back(POINTFIX{in.Int32(), in.Int32()});
    FLONG f = 0;
    if (flags & 1) f |= PD_BEGINSUBPATH;
    if (flags & 2) f |= PD_ENDSUBPATH;
    if (flags & 4) f |= PD_CLOSEFIGURE;
    if (flags & 8) f |= PD_BEZIERS;
    records.push_back(PATHDATA{f, count, points[r].empty() ? nullptr : points[r].data()});
  }
  const render::PathRecordList list{records.data(), static_cast<ULONG>(records.size())};
  render::EmitPathObject(pdev, nullptr, &list);
  CLIPOBJ clip{};
  clip.iDComplexity = DC_COMPLEX;
  render::ClipToObject(pdev, &clip, nullptr, &list);
  render::ClipToObject(pdev, &clip, nullptr, &list);  // the same again: the copy is compared
  if (options & 1) {
    clip.iDComplexity = DC_RECT;
    // Boxes within a few pages, either way round (far ones are only
    // carried in more 16-bit steps).
    const auto near = [&] { return in.Int32() % 100000; };
    clip.rclBounds = RECTL{near(), near(), near(), near()};
    const RECTL bounds{near(), near(), near(), near()};
    render::ClipToObject(pdev, &clip, &bounds, nullptr);
    render::EmitRectangle(pdev, bounds);
    render::EmitEllipse(pdev, clip.rclBounds);
  }

  // The line attributes and a page transform.
  std::vector<FLOAT_LONG> style(in.Byte() % 25);
  LINEATTRS line{};
  line.fl = in.Byte() & (LA_GEOMETRIC | LA_ALTERNATE | LA_STARTGAP);
  line.iJoin = in.Byte() % 4;
  line.iEndCap = in.Byte() % 4;
  line.elWidth.l = in.Int32();
  line.eMiterLimit = in.Float();
  for (FLOAT_LONG& s : style) s.l = in.Int32();
  line.cstyle = static_cast<ULONG>(style.size());
  line.pstyle = style.empty() ? nullptr : style.data();
  line.elStyleState.l = in.Int32();
  render::SetLineAttributes(pdev, &line);
  // Any factors; a translation within a few pages (a far one is only
  // written in more 16-bit steps).
  float matrix[6];
  for (int i = 0; i < 4; ++i) matrix[i] = in.Float();
  matrix[4] = static_cast<float>(in.Int32() % 200000);
  matrix[5] = static_cast<float>(in.Int32() % 200000);
  render::SetPageTransform(pdev, matrix);
  float product[6];
  render::MultiplyTransforms(product, matrix, matrix);
  product[4] = matrix[4];
  product[5] = matrix[5];
  render::SetPageTransform(pdev, product);

  // A one-bit pattern as the brush or the pen, and a colour pattern of
  // 8 or 24 bits (its header and palette the fuzzer's too).
  const DWORD width = 1 + in.Byte() % 40, height = 1 + in.Byte() % 40;
  const DWORD rowBytes = 4 * ((width + 31) / 32);
  std::vector<BYTE> rows(rowBytes * height);
  for (BYTE& b : rows) b = in.Byte();
  const BYTE colour0[3] = {in.Byte(), in.Byte(), in.Byte()};
  const BYTE colour1[3] = {in.Byte(), in.Byte(), in.Byte()};
  const POINTL origin{in.Int32(), in.Int32()};
  render::SelectMonoPattern(pdev, 1 + in.Byte() % 3, 1 + in.Byte() % 2, colour0, colour1, &origin, width, height,
                            rows.data(), (options & 2) != 0);
  {
    render::RealizedBrush header{};
    header.width = static_cast<int32_t>(width);
    header.height = static_cast<int32_t>(height);
    header.format = (options & 4) ? BMF_24BPP : BMF_8BPP;
    header.paletteEntries = in.Byte();
    const DWORD bytes = render::RealizedBrushRowBytes(header) * height;
    header.paletteOffset = static_cast<DWORD>(sizeof header + bytes);
    std::vector<BYTE> record(sizeof header + bytes + 4 * header.paletteEntries);
    std::memcpy(record.data(), &header, sizeof header);
    for (size_t i = sizeof header; i < record.size(); ++i) record[i] = in.Byte();
    render::SelectColourPattern(pdev, 1 + in.Byte() % 3, &origin,
                                reinterpret_cast<const render::RealizedBrush*>(record.data()));
  }

  // The page colour test, the colour list and the quarter turn of an image
  // of the bytes left.
  const int depths[] = {1, 4, 8, 24};
  const int bits = depths[in.Byte() % 4];
  const DWORD imageWidth = 1 + in.Byte() % 16, imageHeight = 1 + in.Byte() % 16;
  std::vector<BYTE> pixels((imageWidth * 24 + 7) / 8 * imageHeight);
  for (BYTE& b : pixels) b = in.Byte();
  std::vector<BYTE> palette(4 * 16);
  for (BYTE& b : palette) b = in.Byte();
  render::StoredColourList& colours = pdev->JobPage.colourList;
  colours.on = 1;
  colours.reserved = 0;
  colours.count = in.Byte() % 16;
  colours.value = in.Byte() % 4;
  pdev->JobPage.pageValue = 0;
  pdev->JobSettings.ddm1289Flag = options & 8;
  DWORD result = 0;
  render::DetectImageColour(&result, &colours, pdev, pixels.data(), imageWidth, imageHeight, palette.data(), 16,
                            bits == 24 ? render::kPixelsDirect : render::kPixelsIndexed, bits);
  Check(result >= render::kColourFound && result <= render::kColourNotTested);
  Check(colours.reserved <= 16 || colours.on == 0);
  render::ImageWorkBuffer work{};
  BYTE* turned = nullptr;
  const int pixelBits = 8 * (1 + in.Byte() % 4);
  const DWORD turnWidth = static_cast<DWORD>(pixels.size() / (pixelBits / 8) / imageHeight);
  if (turnWidth > 0)
    Check(render::RotateImage90(&work, turnWidth, imageHeight, static_cast<LONG>(turnWidth * (pixelBits / 8)),
                                pixelBits, pixels.data(), &turned) == 0);
  if (work.buffer) GlobalFree(work.buffer);

  // What was written reads back.
  Check(render::CloseOutputFile(pdev->Output) == 0);
  std::ifstream file(compat::System::Current().MapPath(kOutput), std::ios::binary);
  std::vector<uint8_t> stream = {')', ' ', 'H', 'P', '-', 'P', 'C', 'L', ' ', 'X', 'L', ';', '2', ';', '1', '\n'};
  stream.insert(stream.end(), std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  kphost::pclxl::Job job;
  kphost::pclxl::ReadError error;
  Check(kphost::pclxl::ReadJob(stream, job, error));
  return 0;
}
