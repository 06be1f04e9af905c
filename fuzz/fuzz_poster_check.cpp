// kp-fuzz-link: sheetui_core kppf
// The poster rule and the numbers it reads: any printable extents (zero,
// negative, near 2^31), any zoom and "*DdmMap:" text, and any option of
// "MaxBookletNumber". The result is always one of the four, agrees with the
// same rule in 128-bit arithmetic, and nothing overflows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ui/paper/poster_check.h"
#include "ui/tabs/booklet_limit.h"

namespace {

using sheetui::PosterCheckResult;

PosterCheckResult Exact(int32_t tile, int32_t zoom, int32_t sw, int32_t sh, int32_t ow, int32_t oh) {
  using Wide = __int128;
  const Wide c = (tile >> 8) & 0xFF, r = tile & 0xFF, z = zoom;
  const bool turned = tile == 258;
  const Wide dx = Wide{turned ? oh : ow} * c * 100 - Wide{sw} * z;
  const Wide dy = Wide{turned ? ow : oh} * r * 100 - Wide{sh} * z;
  if (dx < 0 || dy < 0) return PosterCheckResult::PageExceedsPoster;
  if (turned) return dy > Wide{ow} * 100 ? PosterCheckResult::PosterLargerThanNeeded : PosterCheckResult::Fits;
  return dx >= Wide{ow} * 100 && dy >= Wide{oh} * 100 ? PosterCheckResult::PosterLargerThanNeeded
                                                      : PosterCheckResult::Fits;
}

// The digits' value, clamped to 32 bits, as the readers take it.
int64_t Clamp(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v; }

int32_t ExactNumber(const std::string& text, bool allowHex, bool allowSpace) {
  size_t i = 0;
  if (allowSpace) {
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  }
  const bool hex = allowHex && text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  if (hex) i = 2;
  bool negative = false;
  if (!hex && i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  __int128 value = 0;
  for (; i < text.size(); ++i) {
    const char ch = text[i];
    int d = -1;
    if (ch >= '0' && ch <= '9') d = ch - '0';
    else if (hex && ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
    else if (hex && ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
    if (d < 0) break;
    value = value * (hex ? 16 : 10) + d;
    if (value > (__int128{1} << 40)) value = __int128{1} << 40;
  }
  if (negative) value = -value;
  return static_cast<int32_t>(Clamp(static_cast<int64_t>(value)));
}

int32_t Take32(const uint8_t*& data, size_t& size) {
  uint32_t v = 0;
  const size_t n = size < 4 ? size : 4;
  std::memcpy(&v, data, n);
  data += n;
  size -= n;
  return static_cast<int32_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int32_t sw = Take32(data, size), sh = Take32(data, size), ow = Take32(data, size), oh = Take32(data, size);
  // The rest: zoom text, "*DdmMap:" text and a booklet limit option,
  // separated by NUL bytes.
  const std::string rest(reinterpret_cast<const char*>(data), size);
  const size_t first = rest.find('\0');
  const std::string zoomText = rest.substr(0, first);
  const std::string after = first == std::string::npos ? std::string() : rest.substr(first + 1);
  const size_t second = after.find('\0');
  const std::string mapText = after.substr(0, second);
  const std::string limitText = second == std::string::npos ? std::string() : after.substr(second + 1);

  const int32_t zoom = sheetui::ParsePosterNumber(zoomText);
  const int32_t tile = sheetui::ParsePosterNumber(mapText);
  if (zoom != ExactNumber(zoomText, true, false) || tile != ExactNumber(mapText, true, false)) std::abort();

  const PosterCheckResult result = sheetui::EvaluatePosterSlack(tile, zoom, sw, sh, ow, oh);
  const int32_t value = static_cast<int32_t>(result);
  if (value < 1 || value > 4 || result == PosterCheckResult::NotEvaluated) std::abort();
  if (result != Exact(tile, zoom, sw, sh, ow, oh)) std::abort();
  // The extreme tiles and zooms too, on the same extents.
  for (int32_t t : {0, 258, 0xFFFF, INT32_MAX, INT32_MIN}) {
    for (int32_t z : {0, INT32_MAX, INT32_MIN}) {
      if (sheetui::EvaluatePosterSlack(t, z, sw, sh, ow, oh) != Exact(t, z, sw, sh, ow, oh)) std::abort();
    }
  }

  const size_t underscore = limitText.rfind('_');
  const std::string digits = underscore == std::string::npos ? limitText : limitText.substr(underscore + 1);
  if (sheetui::ParseMaxBookletNumber(limitText) != ExactNumber(digits, false, true)) std::abort();
  return 0;
}
