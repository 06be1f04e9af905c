// The output drivers of the mini drawing layer and what they write into.
//
// A driver turns point lists already in device units, brush and pen
// records (mini_gdi.h) and 24-bit DIBs into one output: GDI drawing on a
// screen device context (CXDriverDisp, x_driver_disp.h), PostScript program
// text (CXDriverPS, x_driver_ps.h) or PCL XL operators (CXDriverPCL,
// x_driver_pcl.h). The PostScript and PCL XL drivers draw nothing: they
// append bytes to the XDriverBuffer of the caller's sink, which the
// document events send on. CPrintDC and CPaintDC (dc.h) make the drivers;
// only CGraphics calls them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compat/devmode.h"
#include "compat/gdi.h"
#include "compat/windows.h"
#include "ui/watermark/mini_gdi.h"

namespace Kppf {

class IDeviceModelMgr;

// The drivers' growable output, one block: the used count, the capacity
// (bytes for data, not counting the 4 spare bytes) and capacity + 4 data
// bytes, a NUL always after the used ones, so PostScript output reads as
// NUL-terminated text and PCL XL output by its used count. The document
// events send the block whole: RecordSize() bytes from Record().
struct XDriverBuffer {
  uint32_t used;
  uint32_t capacity;

  BYTE* Data() { return reinterpret_cast<BYTE*>(this + 1); }
  const BYTE* Data() const { return reinterpret_cast<const BYTE*>(this + 1); }
  const BYTE* Record() const { return reinterpret_cast<const BYTE*>(this); }
  // capacity + 12.
  size_t RecordSize() const { return static_cast<size_t>(capacity) + 12; }
  // The data as text, up to the used count.
  std::string Text() const { return std::string(reinterpret_cast<const char*>(Data()), used); }
};
static_assert(sizeof(XDriverBuffer) == 8);

struct XDriverBufferDeleter {
  void operator()(XDriverBuffer* buffer) const;
};
// The owner of a buffer.
using XDriverBufferPtr = std::unique_ptr<XDriverBuffer, XDriverBufferDeleter>;

// The capacity of a new buffer.
constexpr uint32_t kXDriverBufferStart = 1024;

// When `buffer` holds none, a new one of capacity 1024, used 0, a NUL as
// its first byte; else nothing. False when it cannot be allocated.
bool CreateXDriverBuffer(XDriverBufferPtr& buffer);
// Appends `length` bytes (nothing for 0), making the buffer first when
// there is none. When the length is not below the free space (capacity -
// used) the buffer grows first to the larger of capacity + (length rounded
// down to a multiple of 1024) + 1024 and twice the capacity, copying the
// used bytes. False, the buffer as it was, when the new size does not fit
// in 32 bits (with the 12 bytes of counts and spare) or cannot be
// allocated.
bool AppendXDriverBuffer(XDriverBufferPtr& buffer, const void* bytes, uint32_t length);
// The first step of that append for one of `length` bytes (not 0): the
// buffer made or grown as it grows it, answering where the bytes go (its
// used end); null, the buffer as it was, where it fails. Writing them and
// CommitXDriverBuffer (used += length, a NUL after) finish it.
BYTE* ReserveXDriverBuffer(XDriverBufferPtr& buffer, uint32_t length);
void CommitXDriverBuffer(XDriverBuffer& buffer, uint32_t length);

// The caller's output sink: the record whose one member owns the buffer
// the print drivers append to (the document events derive their spooler
// record from it).
struct XDriverSink {
  virtual ~XDriverSink() = default;
  XDriverBufferPtr m_buffer;
};

// What every driver call is given: the CGraphics' device-model manager,
// job DEVMODE (null for the screen) and device context.
struct XDriverContext {
  IDeviceModelMgr* model = nullptr;
  DEVMODEW* devmode = nullptr;
  HDC dc = nullptr;
};

// A 24-bit DIB as CBitmap keeps it: its header (with one 4-byte colour slot
// after it, a BITMAPINFO) and its rows, `size` bytes of them.
struct XDriverImage {
  const BITMAPINFOHEADER* header = nullptr;
  const BYTE* bits = nullptr;
  size_t size = 0;
};

// Whether `image` has a header and rows, a width of at least 1, a height
// other than 0, and rows (of the header's bit count, padded to 4 bytes) that
// all lie within its `size` bytes.
bool IsWholeImage(const XDriverImage& image);

// The driver interface. Every pointer argument may be null: an operation
// answers false and writes nothing without a point list (or with an empty
// one) and without a record its kind needs.
class IXDriver {
 public:
  virtual ~IXDriver() = default;
  // The device's resolution in dots per inch.
  virtual bool GetResolution(const XDriverContext* context, int32_t& x, int32_t& y) = 0;
  // Called when the CGraphics ends; true.
  virtual bool Close() = 0;
  virtual bool StrokePath(const XDriverContext* context, const std::vector<PathPoint>* points,
                          const BrushRecord* stroke, const PenRecord* pen) = 0;
  virtual bool StrokeAndFillPath(const XDriverContext* context, const std::vector<PathPoint>* points,
                                 const BrushRecord* stroke, const PenRecord* pen, const BrushRecord* fill) = 0;
  virtual bool FillPath(const XDriverContext* context, const std::vector<PathPoint>* points,
                        const BrushRecord* fill) = 0;
  // `rect` in device units.
  virtual bool DrawBitmap(const XDriverContext* context, const RECT* rect, const XDriverImage& image,
                          DWORD rop) = 0;
  // Binds the driver to `sink` and empties its buffer (used 0, a NUL first),
  // making one when it has none.
  virtual void AttachBuffer(XDriverSink* sink) = 0;
  // Append to the sink's buffer: bytes when both the pointer and the length
  // are not 0, a string when it is not empty. True unless the append fails
  // or there is something to write and no sink.
  virtual bool WriteBytes(const void* bytes, uint32_t length) = 0;
  virtual bool WriteString(const std::string& text) = 0;
};

// The base of the three drivers: the sink and the writes.
class CXDriver : public IXDriver {
 public:
  bool Close() override;
  void AttachBuffer(XDriverSink* sink) override;
  bool WriteBytes(const void* bytes, uint32_t length) override;
  bool WriteString(const std::string& text) override;

 protected:
  // WriteBytes of `length` bytes (not 0) written in place: the room for
  // them at the end of the sink's buffer, grown as WriteBytes grows it (null
  // without a sink or where the append would fail), then, once they are
  // written there, their count added.
  BYTE* ReserveBytes(uint32_t length);
  void CommitBytes(uint32_t length);

  XDriverSink* m_sink = nullptr;
};

}  // namespace Kppf
