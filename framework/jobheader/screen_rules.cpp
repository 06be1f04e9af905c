/*
 * Builds the rule tables at compile time and hands them out as read-only spans. The Perrin table
 * is written out in full; three sibling tables are copies of it with some rules patched by
 * position, so adding, removing or moving a Perrin rule shifts the numbers those patches rely on.
 * A caller picks a table with ScreenRules and tries its rules in order with RuleFits.
 */
#include "framework/jobheader/screen_rules.h"

#include <array>

#include "framework/jobheader/image_key_codes.h"

namespace Kppf {

namespace {

// Accepts any code except 0: 0x0FFF & 0 is 0, so a setting without a code fails even an open mask.
constexpr uint16_t A = kScreenAnyMask;

// A rule that sends one screen number for all three objects and no tone curve.
constexpr ScreenRule S(uint16_t adjust, uint16_t colour, uint16_t quality, uint16_t type, uint16_t screen,
                       uint16_t guarantee, uint16_t halftone, uint16_t intent, uint32_t value) {
  // The initialiser goes by position, so the arguments must keep the field order of ScreenRule;
  // the first eight share one type, and a swapped pair would still compile.
  return {adjust, colour, quality, type, screen, guarantee, halftone, intent, value, value, value, 0, 0, 0};
}
// A rule that sends the same numbers as screens and as tone curves.
constexpr ScreenRule T(uint16_t adjust, uint16_t colour, uint16_t quality, uint16_t type, uint16_t screen,
                       uint16_t guarantee, uint16_t halftone, uint16_t intent, uint32_t text, uint32_t graphics,
                       uint32_t image) {
  return {adjust, colour, quality, type, screen, guarantee, halftone, intent,
          text,   graphics, image, text, graphics, image};
}

using PerrinFamily = std::array<ScreenRule, 66>;

// Masks add up codes: screen 5 takes 1 and 4, screen 13 takes 1, 4 and 8, quality 11 takes 1, 2
// and 8. Type 16 splits the screens in its own way: with quality 1, guarantee 2 and screen 1 it
// misses rule 13 (mask 4) and fits rule 24 (mask 3), sending 3 where type 1 sends 5 by rule 8.
// Rule 5 sends nothing but still ends the search.
constexpr PerrinFamily kPerrin = {{
    S(1, 2, 11, A, 5, 2, 1, A, 5),      // 1
    S(1, 2, 11, A, 2, 2, 1, A, 3),
    S(1, 2, 11, A, 8, 2, 1, A, 6),
    S(1, 2, 1, A, A, 1, A, A, 1),
    S(1, 2, 1, A, A, 2, 2, A, 0),       // 5
    S(1, 2, 4, A, 13, A, A, A, 2),
    S(1, 2, 4, A, 2, A, A, A, 11),
    S(1, 1, 11, 1, 1, 2, A, A, 5),
    S(1, 1, 11, 2, 1, 2, A, A, 5),
    S(1, 1, 11, 4, 1, 2, A, A, 5),      // 10
    S(1, 1, 11, 8, 1, 2, A, A, 5),
    S(1, 1, 11, 32, 1, 2, A, A, 5),
    S(1, 1, 11, 16, 4, 2, A, A, 5),
    S(1, 1, 11, 1, 4, 2, A, A, 5),
    S(1, 1, 11, 4, 4, 2, A, A, 5),      // 15
    S(1, 1, 11, 2, 4, 2, A, A, 5),
    S(1, 1, 11, 8, 4, 2, A, A, 5),
    S(1, 1, 11, 32, 4, 2, A, A, 5),
    S(1, 1, 11, 1, 2, 2, A, A, 3),
    S(1, 1, 11, 4, 2, 2, A, A, 3),      // 20
    S(1, 1, 11, 2, 2, 2, A, A, 3),
    S(1, 1, 11, 8, 2, 2, A, A, 3),
    S(1, 1, 11, 32, 2, 2, A, A, 3),
    S(1, 1, 11, 16, 3, 2, A, A, 3),
    S(1, 1, 11, 1, 8, 2, A, A, 6),      // 25
    S(1, 1, 11, 4, 8, 2, A, A, 6),
    S(1, 1, 11, 2, 8, 2, A, A, 6),
    S(1, 1, 11, 8, 8, 2, A, A, 6),
    S(1, 1, 11, 32, 8, 2, A, A, 6),
    S(1, 1, 11, 16, 8, 2, A, A, 6),     // 30
    S(1, 1, 1, 1, A, 1, A, A, 1),
    S(1, 1, 1, 4, A, 1, A, A, 1),
    S(1, 1, 1, 2, A, 1, A, A, 1),
    S(1, 1, 1, 8, A, 1, A, A, 1),
    S(1, 1, 1, 32, A, 1, A, A, 1),      // 35
    S(1, 1, 1, 16, A, 1, A, A, 1),
    S(1, 1, 4, 1, 13, A, A, A, 2),
    S(1, 1, 4, 4, 13, A, A, A, 2),
    S(1, 1, 4, 2, 13, A, A, A, 2),
    S(1, 1, 4, 8, 13, A, A, A, 2),      // 40
    S(1, 1, 4, 32, 13, A, A, A, 2),
    S(1, 1, 4, 16, 12, A, A, A, 2),
    S(1, 1, 4, 1, 2, A, A, A, 11),
    S(1, 1, 4, 4, 2, A, A, A, 11),
    S(1, 1, 4, 2, 2, A, A, A, 11),      // 45
    S(1, 1, 4, 8, 2, A, A, A, 11),
    S(1, 1, 4, 32, 2, A, A, A, 11),
    S(1, 1, 4, 16, 3, A, A, A, 11),
    S(2, 1, 11, A, 5, 2, A, A, 5),
    S(2, 1, 11, A, 2, 2, A, A, 3),      // 50
    S(2, 1, 11, A, 8, 2, A, A, 6),
    S(2, 1, 1, A, A, 1, A, A, 1),
    S(2, 1, 4, A, 13, A, A, A, 2),
    S(2, 1, 4, A, 2, A, A, A, 11),
    S(4, 1, 11, A, 5, 2, A, A, 5),      // 55
    S(4, 1, 11, A, 2, 2, A, A, 3),
    S(4, 1, 11, A, 8, 2, A, A, 6),
    S(4, 1, 1, A, A, 1, A, A, 1),
    S(4, 1, 4, A, 13, A, A, A, 2),
    S(4, 1, 4, A, 2, A, A, A, 11),      // 60
    S(8, 1, 11, A, 5, 2, A, A, 5),
    S(8, 1, 11, A, 2, 2, A, A, 3),
    S(8, 1, 11, A, 8, 2, A, A, 6),
    S(8, 1, 1, A, A, 1, A, A, 1),
    S(8, 1, 4, A, 13, A, A, A, 2),      // 65
    S(8, 1, 4, A, 2, A, A, A, 11),
}};

constexpr void SetScreens(ScreenRule& rule, uint32_t text, uint32_t graphics, uint32_t image) {
  rule.tscr = text;
  rule.gscr = graphics;
  rule.iscr = image;
}

// The variants differ from the Perrin table in a few rules (numbered from 1).
constexpr PerrinFamily MakeDvhLaser() {
  PerrinFamily rules = kPerrin;
  // These are the Perrin rules that send 5 or 3; here they send 4, and the others keep their
  // numbers. The list counts from 1 and the array from 0. The result is a constexpr table, so a
  // number outside 1 to 66 stops the build.
  for (int number : {1, 2, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 49, 50, 55, 56, 61, 62}) {
    SetScreens(rules[number - 1], 4, 4, 4);
  }
  return rules;
}

constexpr PerrinFamily MakeZero() {
  PerrinFamily rules = kPerrin;
  SetScreens(rules[5 - 1], 1, 1, 1);
  // Rules 9 and 10 trade type masks against Perrin: 9 now takes type 4 and 10 takes type 2. The 0
  // lasts only until the next line puts in 3, 6 and 5.
  rules[9 - 1] = S(1, 1, 11, 4, 1, 2, A, A, 0);
  SetScreens(rules[9 - 1], 3, 6, 5);
  rules[10 - 1] = S(1, 1, 11, 2, 1, 2, A, A, 5);
  return rules;
}

constexpr PerrinFamily MakePerrinV2() {
  PerrinFamily rules = kPerrin;
  // Rule 10 is the type 4 rule here; in MakeZero the same three numbers sit in rule 9.
  SetScreens(rules[10 - 1], 3, 6, 5);
  return rules;
}

constexpr PerrinFamily kDvhLaser = MakeDvhLaser();
constexpr PerrinFamily kZero = MakeZero();
constexpr PerrinFamily kPerrinV2 = MakePerrinV2();

// Not every key finds a rule: quality 1 with screen 1 misses rules 1 and 2 by screen (masks 2 and
// 8) and rules 3 and 4 by quality (mask 4).
constexpr std::array<ScreenRule, 4> kMono = {{
    S(1, 2, 11, A, 2, A, A, A, 2),
    S(1, 2, 11, A, 8, A, A, A, 1),
    S(1, 2, 4, A, 13, A, A, A, 2),
    S(1, 2, 4, A, 2, A, A, A, 11),
}};

constexpr std::array<ScreenRule, 2> kMonoSelvane = {{
    T(1, 2, A, A, 13, A, A, A, 66, 66, 66),
    T(1, 2, A, A, 2, A, A, A, 64, 64, 64),
}};

// Type matters only in rules 5 to 10 and intent only in rules 14 to 17, both for screen 1. Adjust
// 2 with screen 1 and intent 64 therefore fits nothing, while with screen 2 it fits rule 18.
constexpr std::array<ScreenRule, 28> kSelvaneTrc = {{
    T(1, 2, A, A, 1, A, A, A, 33, 33, 34),   // 1
    T(1, 2, A, A, 2, A, A, A, 64, 64, 64),
    T(1, 2, A, A, 4, A, A, A, 65, 65, 65),
    T(1, 2, A, A, 8, A, A, A, 66, 66, 66),
    T(1, 1, A, 1, 1, A, A, A, 11, 11, 12),   // 5
    T(1, 1, A, 4, 1, A, A, A, 15, 15, 16),
    T(1, 1, A, 2, 1, A, A, A, 13, 13, 14),
    T(1, 1, A, 8, 1, A, A, A, 17, 17, 18),
    T(1, 1, A, 32, 1, A, A, A, 19, 19, 20),
    T(1, 1, A, 16, 1, A, A, A, 0, 0, 0),     // 10
    T(1, 1, A, A, 2, A, A, A, 61, 61, 61),
    T(1, 1, A, A, 4, A, A, A, 62, 62, 62),
    T(1, 1, A, A, 8, A, A, A, 63, 63, 63),
    T(2, 1, A, A, 1, A, A, 1, 29, 29, 30),
    T(2, 1, A, A, 1, A, A, 2, 25, 25, 26),   // 15
    T(2, 1, A, A, 1, A, A, 4, 27, 27, 28),
    T(2, 1, A, A, 1, A, A, 8, 0, 0, 0),
    T(2, 1, A, A, 2, A, A, A, 61, 61, 61),
    T(2, 1, A, A, 4, A, A, A, 62, 62, 62),
    T(2, 1, A, A, 8, A, A, A, 63, 63, 63),   // 20
    T(4, 1, A, A, 1, A, A, A, 23, 23, 24),
    T(4, 1, A, A, 2, A, A, A, 61, 61, 61),
    T(4, 1, A, A, 4, A, A, A, 62, 62, 62),
    T(4, 1, A, A, 8, A, A, A, 63, 63, 63),
    T(8, 1, A, A, 1, A, A, A, 31, 31, 31),   // 25
    T(8, 1, A, A, 2, A, A, A, 61, 61, 61),
    T(8, 1, A, A, 4, A, A, A, 62, 62, 62),
    T(8, 1, A, A, 8, A, A, A, 63, 63, 63),
}};

constexpr std::array<ScreenRule, 1> kRedTitle = {{T(A, A, A, A, A, A, A, A, 75, 75, 75)}};

}  // namespace

bool RuleFits(const ScreenRule& rule, const ScreenRule& key) {
  return MaskFits(rule.adjust, key.adjust) && MaskFits(rule.colour, key.colour) &&
         MaskFits(rule.quality, key.quality) && MaskFits(rule.type, key.type) &&
         MaskFits(rule.screen, key.screen) && MaskFits(rule.guarantee, key.guarantee) &&
         MaskFits(rule.halftone, key.halftone) && MaskFits(rule.intent, key.intent);
}

// The spans point at constants with static storage, so they stay valid for the whole run and the
// caller frees nothing.
std::span<const ScreenRule> ScreenRules(ScreenTable table) {
  switch (table) {
    case ScreenTable::Perrin: return kPerrin;
    case ScreenTable::DVHLaser: return kDvhLaser;
    case ScreenTable::ZERO: return kZero;
    case ScreenTable::PerrinV2: return kPerrinV2;
    case ScreenTable::Mono: return kMono;
    case ScreenTable::MonoSelvane: return kMonoSelvane;
    case ScreenTable::SelvaneTRC: return kSelvaneTrc;
    case ScreenTable::RedTitle: return kRedTitle;
  }
  // Reached only by a value outside the enumerators; the empty span then fails the count check in
  // WriteFirstMatch.
  return {};
}

}  // namespace Kppf
