// Ghostscript as the reference renderer of the PostScript the drawing
// layer writes: a fragment in device pixels, wrapped in a page prologue
// whose user space runs y down from the top left corner at one unit per
// pixel, rendered with gs -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72 and
// decoded; and Python's base64.a85encode as the reference ASCII85 encoder.
// A gs or python3 that is missing or fails is a failed test, never a
// skipped one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compat/wingdi.h"

namespace sheetui::testing {

// A rendered page: width x height colours (COLORREF order), the top row
// first; `error` tells why there is none (gs's exit code and output).
struct RenderedPage {
  int width = 0;
  int height = 0;
  std::vector<COLORREF> pixels;
  std::string error;

  bool ok() const { return error.empty(); }
  COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // Pixels of the block [left, right) x [top, bottom) of colour `color`.
  int Count(int left, int top, int right, int bottom, COLORREF color) const;
};

// `fragment` on a width x height page, then showpage: the page's prologue
// is "<</PageSize [W H]>> setpagedevice 0 H translate 1 -1 scale".
RenderedPage RenderPostScriptFragment(const std::string& fragment, int width, int height);

// The PNG file `png` decoded to colours; false when it is no PNG.
bool DecodePng(const std::vector<uint8_t>& png, RenderedPage& page);

// base64.a85encode(bytes) of Python 3 (no framing, "z" for zero groups);
// `error` is set when python3 cannot give it.
std::string PythonAscii85(const std::vector<uint8_t>& bytes, std::string& error);

}  // namespace sheetui::testing
