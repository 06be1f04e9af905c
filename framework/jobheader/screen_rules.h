// Rule tables of the halftone-screen and tone-curve attributes. A rule's
// first eight fields are masks of the one-bit codes of image_key_codes.h; the
// screen key is a ScreenRule whose eight fields hold the current codes and
// whose six values are 0. The first rule of a table whose masks all share a
// bit with the key gives the values; a value of 0 sends no line.
#pragma once

#include <cstdint>
#include <span>

namespace Kppf {

// In the screen and colour-processing families the mask that accepts every
// code is 0x0FFF (wide enough for the ten red-title type codes).
inline constexpr uint16_t kScreenAnyMask = 0x0FFF;

struct ScreenRule {
  uint16_t adjust = 0;
  uint16_t colour = 0;
  uint16_t quality = 0;
  uint16_t type = 0;
  uint16_t screen = 0;
  uint16_t guarantee = 0;
  uint16_t halftone = 0;
  uint16_t intent = 0;
  uint32_t tscr = 0;  // screen numbers for text, graphics and image objects
  uint32_t gscr = 0;
  uint32_t iscr = 0;
  uint32_t ttrc = 0;  // tone-curve numbers, sent on the Selvane platform only
  uint32_t gtrc = 0;
  uint32_t itrc = 0;
};

bool RuleFits(const ScreenRule& rule, const ScreenRule& key);

enum class ScreenTable { Perrin, DVHLaser, ZERO, PerrinV2, Mono, MonoSelvane, SelvaneTRC, RedTitle };

// The constant, ordered table.
std::span<const ScreenRule> ScreenRules(ScreenTable table);

}  // namespace Kppf
