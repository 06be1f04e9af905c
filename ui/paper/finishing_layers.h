// The layers of the finishing preview: the rules that pick, from a
// FinishingPreviewState, the bitmaps the picture is composed of and where
// they go.
//
// Every rule builds a row number from a few state fields, digit by digit
// (each digit multiplies what was built so far by its radix and adds its
// value, so the first digit is the most significant), and appends that row
// of its own sub-table of the constant FinishingLayerTable. A state value a
// digit does not know makes the rule fail: it adds no layer and answers
// false. A row whose bitmap id is 0 adds nothing.
//
// BuildFinishingLayers runs the group of the page layout (normal, poster or
// booklet), then the six overlay rules (rotation, collation, covers,
// overlays, mixed sizes, folding).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ui/paper/finishing_state.h"

namespace sheetui {

// One bitmap layer of a composed picture: resource id (0: none), top-left
// position in picture pixels, and the kind (1, 2 or 3) carried from the
// table and not read by the drawing.
struct FinishingLayerRecord {
  int32_t id = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t kind = 0;
  bool operator==(const FinishingLayerRecord&) const = default;
};

using FinishingLayerList = std::vector<FinishingLayerRecord>;

// The sub-tables, in the order FinishingLayerTable holds them.
enum class FinishingSubTable : uint8_t {
  kBasePaper,
  kPageImages1,
  kPageImages2,
  kPageImages4_8_16,
  kPageImages9,
  kPageImages32,
  kColour1,
  kColourN,
  kOrder32,
  kBack1,
  kBackN,
  kBack9,
  kBackColour1,
  kBackColourN,
  kBackColour9,
  kDuplexMark,
  kStaple,
  kPunch,
  kBookletAltSheet,
  kBookletFold,
  kBookletSheet,
  kBookletPages,
  kBookletColour,
  kBookletOrder2,
  kBookletOrder4,
  kBookletOrder8,
  kBookletStaple,
  kPoster,
  kPosterStrip,
  kPosterCrop,
  kRotation,
  kCollate,
  kCovers,
  kOverlays,
  kMixedSize,
  kFold,
  kCount,
};

// The whole table: the sub-tables one after the other.
std::span<const FinishingLayerRecord> FinishingLayerTable();
// One sub-table's rows; empty for kCount.
std::span<const FinishingLayerRecord> GetFinishingSubTable(FinishingSubTable table);
// Its name ("FinBasePaper", ...); empty for kCount.
const char* FinishingSubTableName(FinishingSubTable table);

// The shift of the booklet pictures drawn twice under QWL, indexed by the
// booklet row of the sheet and the binding edge.
inline constexpr int32_t kBookletShiftX[4] = {35, -35, 29, 29};
inline constexpr int32_t kBookletShiftY[4] = {29, 29, 35, -35};

// The rules.
enum class FinishingRule : uint8_t {
  // The normal group.
  kBasePaper,
  kPageImages,
  kColour,
  kOrder32,
  kDuplexBack,
  kDuplexBackColour,
  kDuplexMark,
  kStaple,
  kPunch,
  // The poster group (kPoster only for the grids that are not strips).
  kPoster,
  kPosterCrop,
  kPosterStrip,
  // The booklet group. kBookletAltSheet, kBookletShiftedPages and
  // kBookletShiftedColour give, for QWL with 2, 4 or 8 pages a sheet, the
  // row of the sheet, pages and colour that they draw shifted.
  kBookletAltSheet,
  kBookletShiftedPages,
  kBookletShiftedColour,
  kBookletFold,
  kBookletSheet,
  kBookletPages,
  kBookletColour,
  kBookletOrder,
  kBookletStaple,
  // The overlay rules.
  kRotation,
  kCollate,
  kCovers,
  kOverlays,
  kMixedSize,
  kFold,
};

// What the preview's page language makes of the rules.
struct FinishingLanguage {
  bool qwl = false;         // "QWL"
  bool postScript = false;  // "PS"
  static FinishingLanguage Of(const std::string& pdlKind) { return {pdlKind == "QWL", pdlKind == "PS"}; }
};

// One rule's answer: skipped (its condition does not hold: success without
// a layer), failed (a digit met a value it does not know), or a row of a
// sub-table.
struct FinishingRuleRow {
  enum class Outcome : uint8_t { kSkipped, kFailed, kRow };
  Outcome outcome = Outcome::kSkipped;
  FinishingSubTable table = FinishingSubTable::kCount;
  uint32_t row = 0;
};

FinishingRuleRow ComputeFinishingRuleRow(FinishingRule rule, const FinishingPreviewState& state,
                                         FinishingLanguage language);

// The BookletShift index: the sheet and binding digits; nullopt when one
// fails.
std::optional<uint32_t> BookletShiftIndex(const FinishingPreviewState& state, FinishingLanguage language);

// Appends the layers of `state` to `layers` (which it does not clear).
// False when the page layout is none of 0, 1, 2 or its group fails (no
// overlay layers then); otherwise the answer of the last overlay rule.
// Layers added before a failure stay.
bool BuildFinishingLayers(const FinishingPreviewState& state, FinishingLanguage language, FinishingLayerList& layers);

}  // namespace sheetui
