/*
 * Holds the ordered rule tables that turn a five-field settings key into resolution, bit depth and
 * mode codes, with the test for one rule and the texts of the codes. A caller takes a view of a
 * table from ResolutionRules, walks it from the top with RuleFits, and turns the codes of the row
 * it took into text. Two tables are copies made at compile time with some rows changed, so an edit
 * to kPerrin or kZero also reaches kDvh or kPerrinV2.
 */
#include "framework/jobheader/resolution_rules.h"

#include <array>

#include "framework/jobheader/image_key_codes.h"

namespace Kppf {

namespace {

constexpr uint16_t A = kResolutionAnyMask;

// A key with quality 1, colour 1 and guarantee 2 takes the first row, 600 dpi at 8 bits; with
// guarantee 1 it takes the second, at 1 bit. Quality 8 has no row here.
constexpr std::array<ResolutionRule, 8> kPerrin = {{
    {1, 1, A, 2, A, 600, 8, kDrdmRaster, kDdqmNone},
    {1, 1, A, 1, A, 600, 1, kDrdmRaster, kDdqmNone},
    {1, 2, 1, 2, A, 600, 8, kDrdmRaster, kDdqmNone},
    {1, 2, 1, 1, A, 600, 1, kDrdmRaster, kDdqmNone},
    {1, 2, 2, 2, A, 600, 8, kDrdmRaster, kDdqmNone},
    {1, 2, 2, 1, A, 600, 1, kDrdmRaster, kDdqmNone},
    {2, A, A, A, A, 600, 8, kDrdmRaster, kDdqmNone},
    {4, A, A, A, A, 1200, 1, kDrdmRaster, kDdqmNone},
}};

// The DVH imagers print the fast rows and the high-quality row at 300 dpi.
constexpr std::array<ResolutionRule, 8> MakeDvh() {
  std::array<ResolutionRule, 8> rules = kPerrin;
  // Rows are picked by index: 0, 2 and 4 are the quality 1 rows with guarantee 2, and 6 below is
  // the quality 2 row. If rows of kPerrin move, these indexes must move with them.
  for (size_t row : {0u, 2u, 4u}) {
    rules[row].resolution = 300;
    rules[row].bitsPerPixel = 8;
    rules[row].renderingMode = kDrdmDvhFast;
  }
  rules[6].resolution = 300;
  rules[6].bitsPerPixel = 8;
  rules[6].renderingMode = kDrdmDvhQuality;
  return rules;
}
constexpr std::array<ResolutionRule, 8> kDvh = MakeDvh();

constexpr std::array<ResolutionRule, 9> kZero = {{
    {1, 1, A, 2, A, 600, 8, kDrdmRaster, kDdqmStandard},
    {1, 1, A, 1, A, 600, 1, kDrdmRaster, kDdqmStandard},
    {1, 2, 1, 2, A, 600, 8, kDrdmRaster, kDdqmStandard},
    {1, 2, 1, 1, A, 600, 1, kDrdmRaster, kDdqmStandard},
    {1, 2, 2, 2, A, 600, 1, kDrdmRaster, kDdqmStandard},
    {1, 2, 2, 1, A, 600, 1, kDrdmRaster, kDdqmStandard},
    {2, A, A, A, A, 600, 8, kDrdmRaster, kDdqmStandard},
    {4, A, A, A, A, 1200, 1, kDrdmRaster, kDdqmStandard},
    {8, A, A, A, A, 600, 8, kDrdmRaster, kDdqmHighQuality},
}};

constexpr std::array<ResolutionRule, 9> MakePerrinV2() {
  std::array<ResolutionRule, 9> rules = kZero;
  // Row 4 is {1, 2, 2, 2, A}, the one row where the two tables differ: 8 bits here, 1 in kZero.
  rules[4].bitsPerPixel = 8;
  return rules;
}
constexpr std::array<ResolutionRule, 9> kPerrinV2 = MakePerrinV2();

constexpr std::array<ResolutionRule, 5> kMono = {{
    {1, 2, 1, 2, A, 600, 1, kDrdmRaster, kDdqmNone},
    {1, 2, 1, 1, A, 600, 1, kDrdmRaster, kDdqmNone},
    {1, 2, 2, 2, A, 600, 1, kDrdmRaster, kDdqmNone},
    {1, 2, 2, 1, A, 600, 1, kDrdmRaster, kDdqmNone},
    {4, A, A, A, A, 1200, 1, kDrdmRaster, kDdqmNone},
}};

// Smoothing takes the place of guarantee as the deciding field here. Quality 2 has rows for colour
// 1 only, so a key with quality 2 and colour 2 fits nothing.
constexpr std::array<ResolutionRule, 7> kSelvaneTrc = {{
    {1, 1, A, A, 2, 600, 8, kDrdmQrc, kDdqmNone},
    {1, 1, A, A, 1, 600, 1, kDrdmRaster, kDdqmNone},
    {1, 2, A, A, 2, 600, 8, kDrdmQrc, kDdqmNone},
    {1, 2, A, A, 1, 600, 1, kDrdmRaster, kDdqmNone},
    {2, 1, A, A, 2, 600, 8, kDrdmQrc, kDdqmNone},
    {2, 1, A, A, 1, 600, 1, kDrdmRaster, kDdqmNone},
    {4, A, A, A, A, 1200, 1, kDrdmRaster, kDdqmNone},
}};

}  // namespace

// Even the mask 255 needs a non-zero field: 255 & 4 is 4 and fits, 255 & 0 is 0 and does not.
bool RuleFits(const ResolutionRule& rule, const ResolutionKey& key) {
  return MaskFits(rule.quality, key.quality) && MaskFits(rule.colour, key.colour) &&
         MaskFits(rule.halftone, key.halftone) && MaskFits(rule.guarantee, key.guarantee) &&
         MaskFits(rule.smoothing, key.smoothing);
}

std::span<const ResolutionRule> ResolutionRules(ResolutionTable table) {
  switch (table) {
    case ResolutionTable::Perrin: return kPerrin;
    case ResolutionTable::DVH: return kDvh;
    case ResolutionTable::ZERO: return kZero;
    case ResolutionTable::PerrinV2: return kPerrinV2;
    case ResolutionTable::Mono: return kMono;
    case ResolutionTable::SelvaneTRC: return kSelvaneTrc;
  }
  // Reached only by a value outside the enumerators; the empty span makes the writer send no
  // lines.
  return {};
}

const char* RenderingModeText(int32_t code) {
  switch (code) {
    case kDrdmRaster: return "RASTER";
    case kDrdmDvhFast: return "DVHFAST";
    case kDrdmDvhQuality: return "DVHQUALITY";
    case kDrdmQrc: return "QRC";
    default: return nullptr;
  }
}

const char* QualityModeText(int32_t code) {
  switch (code) {
    case kDdqmStandard: return "STANDARD";
    case kDdqmHighQuality: return "HIGHQUALITY";
    default: return nullptr;
  }
}

}  // namespace Kppf
