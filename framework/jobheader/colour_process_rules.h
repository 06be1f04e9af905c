// Rule tables of the colour-processing attributes (TCPR, GCPR, ICPR and the
// companion codes TUCR, GUCR, IUCR). A rule's first six fields are masks of
// the one-bit codes of image_key_codes.h, the colour key a ColorProcessRule
// whose six fields hold the current codes and whose values are 0. Matching
// is that of the screen rules: every mask shares a bit with the key's code,
// *any* is kScreenAnyMask, and a key field of 0 fits nothing.
#pragma once

#include <cstdint>
#include <span>

namespace Kppf {

struct ColorProcessRule {
  uint16_t adjust = 0;
  uint16_t colour = 0;
  uint16_t quality = 0;
  uint16_t type = 0;  // red-title codes included
  uint16_t guarantee = 0;
  uint16_t intent = 0;
  uint32_t tcpr = 0;  // colour-processing numbers for text, graphics and image objects
  uint32_t gcpr = 0;
  uint32_t icpr = 0;
  uint32_t tucr = 0;  // the companion numbers
  uint32_t gucr = 0;
  uint32_t iucr = 0;
};

bool RuleFits(const ColorProcessRule& rule, const ColorProcessRule& key);

enum class ColorProcessTable { Main, ZERO, SelvaneTRC, RedTitle };

// The constant, ordered table.
std::span<const ColorProcessRule> ColorProcessRules(ColorProcessTable table);

}  // namespace Kppf
