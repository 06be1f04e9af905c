// Rule tables of the resolution and image-mode attributes: the job's image
// settings are classified into a five-field key, and the first rule of the
// imager type's table that fits the key gives the values to send.
#pragma once

#include <cstdint>
#include <span>

namespace Kppf {

// Each field holds the one-bit code of the current setting, or 0.
struct ResolutionKey {
  uint16_t quality = 0;    // ImageQuality
  uint16_t colour = 0;     // OutputColor
  uint16_t halftone = 0;   // HalftonePrint
  uint16_t guarantee = 0;  // GuaranteePrint
  uint16_t smoothing = 0;  // BitmapTextSmoothing
};

// In this family the mask that accepts every code is 255.
inline constexpr uint16_t kResolutionAnyMask = 255;

// Rendering-mode codes (DRDM): 1 RASTER, 2 DVHFAST, 4 DVHQUALITY, 8 QRC.
// Quality-mode codes (DDQM): 1 STANDARD, 2 HIGHQUALITY. Other codes write no
// line.
enum : int32_t { kDrdmRaster = 1, kDrdmDvhFast = 2, kDrdmDvhQuality = 4, kDrdmQrc = 8 };
enum : int32_t { kDdqmNone = 0, kDdqmStandard = 1, kDdqmHighQuality = 2 };

struct ResolutionRule {
  // Masks in the key's field order.
  uint16_t quality;
  uint16_t colour;
  uint16_t halftone;
  uint16_t guarantee;
  uint16_t smoothing;
  uint32_t resolution;    // 0: no RESOLUTION line
  uint32_t bitsPerPixel;  // 0: no BITSPERPIXEL line
  int32_t renderingMode;
  int32_t qualityMode;
};

// A rule fits when every mask shares a bit with its key field.
bool RuleFits(const ResolutionRule& rule, const ResolutionKey& key);

enum class ResolutionTable { Perrin, DVH, ZERO, PerrinV2, Mono, SelvaneTRC };

// The constant, ordered table of an imager-type family.
std::span<const ResolutionRule> ResolutionRules(ResolutionTable table);

// The DRDM and DDQM texts of a code, null for a code that writes no line.
const char* RenderingModeText(int32_t code);
const char* QualityModeText(int32_t code);

}  // namespace Kppf
