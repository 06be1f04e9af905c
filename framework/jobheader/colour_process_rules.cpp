/*
 * Supplies four constant rule tables that turn a colour key into numbers for text, graphics and
 * image objects, and hands them out as spans. Two tables are written out row by row; the other two
 * are computed at compile time, one by copying the main table and overwriting some values, one
 * from a running number. RuleFits tests a single row against a key, and the writer walks the rows
 * in order and stops at the first fit, so a row's position counts.
 */
#include "framework/jobheader/colour_process_rules.h"

#include <array>

#include "framework/jobheader/image_key_codes.h"
#include "framework/jobheader/screen_rules.h"

namespace Kppf {

namespace {

constexpr uint16_t A = kScreenAnyMask;

struct Triple {
  uint32_t text, graphics, image;
};
constexpr Triple All(uint32_t value) { return {value, value, value}; }
constexpr Triple None = {0, 0, 0};

// Flattens the two triples into the six value fields. The initialiser is positional, so reordering
// the fields of ColorProcessRule would silently put masks and values in the wrong places.
constexpr ColorProcessRule R(uint16_t adjust, uint16_t colour, uint16_t quality, uint16_t type, uint16_t guarantee,
                             uint16_t intent, Triple process, Triple companion) {
  return {adjust,         colour,           quality,       type,           guarantee,        intent,
          process.text,   process.graphics, process.image, companion.text, companion.graphics, companion.image};
}

using MainFamily = std::array<ColorProcessRule, 27>;

// Masks are sums of one-bit codes: quality 11 is 1 + 2 + 8, so rule 1 leaves quality 4 to rules 13
// to 18. Under adjust 1 no rule takes type 64.
constexpr MainFamily kMain = {{
    R(1, 1, 11, 1, 2, A, {24, 24, 25}, {24, 24, 25}),  // 1
    R(1, 1, 11, 4, 2, A, {26, 26, 27}, {26, 26, 27}),
    R(1, 1, 11, 2, 2, A, All(22), All(22)),
    R(1, 1, 11, 8, 2, A, All(23), All(23)),
    R(1, 1, 11, 32, 2, A, All(32), All(32)),           // 5
    R(1, 1, 11, 16, 2, A, All(36), All(36)),
    R(1, 1, 1, 1, 1, A, {3, 3, 4}, None),
    R(1, 1, 1, 4, 1, A, {5, 5, 6}, None),
    R(1, 1, 1, 2, 1, A, All(1), None),
    R(1, 1, 1, 8, 1, A, All(2), None),                 // 10
    R(1, 1, 1, 32, 1, A, All(11), None),
    R(1, 1, 1, 16, 1, A, All(13), None),
    R(1, 1, 4, 1, A, A, {3, 3, 4}, None),
    R(1, 1, 4, 4, A, A, {5, 5, 6}, None),
    R(1, 1, 4, 2, A, A, All(1), None),                 // 15
    R(1, 1, 4, 8, A, A, All(2), None),
    R(1, 1, 4, 32, A, A, All(11), None),
    R(1, 1, 4, 16, A, A, All(13), None),
    R(2, 1, 3, A, 2, A, {29, 29, 22}, {29, 29, 22}),
    R(2, 1, 1, A, 1, A, {8, 8, 1}, None),              // 20
    R(2, 1, 4, A, A, A, {8, 8, 1}, None),
    R(4, 1, 3, A, 2, A, {29, 29, 22}, {29, 29, 22}),
    R(4, 1, 1, A, 1, A, {8, 8, 1}, None),
    R(4, 1, 4, A, A, A, {8, 8, 1}, None),
    R(8, 1, 3, A, 2, A, All(28), All(28)),             // 25
    R(8, 1, 1, A, 1, A, All(7), None),
    R(8, 1, 4, A, A, A, All(7), None),
}};

// The ZERO table keeps the main table's masks and changes the values of a
// few rules (numbered from 1).
constexpr MainFamily MakeZero() {
  MainFamily rules = kMain;
  // The numbers passed below are those of the nine rules whose guarantee mask is 2. A row inserted
  // into kMain shifts them.
  const auto set = [&rules](int number, Triple both) {
    ColorProcessRule& rule = rules[static_cast<size_t>(number - 1)];
    // Process and companion numbers change together: rule 1 goes from 24, 24, 25 to 3, 3, 4 in
    // both triples, while the untouched rule 7 keeps companions of 0.
    rule.tcpr = rule.tucr = both.text;
    rule.gcpr = rule.gucr = both.graphics;
    rule.icpr = rule.iucr = both.image;
  };
  set(1, {3, 3, 4});
  set(2, {5, 5, 6});
  set(3, All(1));
  set(4, All(2));
  set(5, All(11));
  set(6, All(13));
  set(19, {8, 8, 1});
  set(22, {8, 8, 1});
  set(25, All(7));
  return rules;
}

constexpr MainFamily kZero = MakeZero();

// Rules 7 to 10 split adjust 2 by intent, and an intent of 64 fits none of them. Rules 6 and 10
// hold zeros: they end the search without producing a line.
constexpr std::array<ColorProcessRule, 13> kSelvaneTrc = {{
    R(1, 1, A, 1, A, A, {11, 11, 12}, {11, 11, 12}),   // 1
    R(1, 1, A, 4, A, A, {15, 15, 16}, {15, 15, 16}),
    R(1, 1, A, 2, A, A, {13, 13, 14}, {13, 13, 14}),
    R(1, 1, A, 8, A, A, {17, 17, 18}, {17, 17, 18}),
    R(1, 1, A, 32, A, A, {19, 19, 20}, {19, 19, 20}),  // 5
    R(1, 1, A, 16, A, A, None, None),
    R(2, 1, A, A, A, 1, {29, 29, 30}, {29, 29, 30}),
    R(2, 1, A, A, A, 2, {25, 25, 26}, {25, 25, 26}),
    R(2, 1, A, A, A, 4, {27, 27, 28}, {27, 27, 28}),
    R(2, 1, A, A, A, 8, None, None),                   // 10
    R(4, 1, A, A, A, A, {23, 23, 24}, {23, 23, 24}),
    R(8, 1, A, A, A, A, All(31), All(31)),
    R(A, 2, A, A, A, A, {33, 33, 34}, {33, 33, 34}),
}};

// Rule n takes the red-title type code of RTn and sends 69 + n everywhere.
constexpr std::array<ColorProcessRule, 10> MakeRedTitle() {
  std::array<ColorProcessRule, 10> rules{};
  for (uint32_t n = 1; n <= 10; ++n) {
    // n = 4 gives type 1 << 3 = 8 and the number 73; the last rule, n = 10, gives type 512 and 79.
    rules[n - 1] = R(A, A, A, static_cast<uint16_t>(1u << (n - 1)), A, A, All(69 + n), All(69 + n));
  }
  return rules;
}

constexpr std::array<ColorProcessRule, 10> kRedTitle = MakeRedTitle();

}  // namespace

bool RuleFits(const ColorProcessRule& rule, const ColorProcessRule& key) {
  return MaskFits(rule.adjust, key.adjust) && MaskFits(rule.colour, key.colour) &&
         MaskFits(rule.quality, key.quality) && MaskFits(rule.type, key.type) &&
         MaskFits(rule.guarantee, key.guarantee) && MaskFits(rule.intent, key.intent);
}

// The arrays have static storage, so the span stays valid after the call. A value outside the
// enumerators yields an empty span, which the writer treats as no match.
std::span<const ColorProcessRule> ColorProcessRules(ColorProcessTable table) {
  switch (table) {
    case ColorProcessTable::Main: return kMain;
    case ColorProcessTable::ZERO: return kZero;
    case ColorProcessTable::SelvaneTRC: return kSelvaneTrc;
    case ColorProcessTable::RedTitle: return kRedTitle;
  }
  return {};
}

}  // namespace Kppf
