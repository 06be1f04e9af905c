/*
 * Chooses the bitmaps and positions that picture a mixed-size print job and hands them to a bitmap
 * control. ComputeMixLayerState turns the current settings into row indexes; BuildMixLayers uses
 * them to append rows from the sheet, detail, staple and punch tables, or takes a layer by text
 * key when Z-fold is on without staple or punch. The control keeps the last state: Refresh creates
 * and renews it, and BuildLayers fails while there is none. The index formulas and the table
 * layouts have to change together, since the code has no check that ties them.
 */
#include "ui/tabs/mixed_layer_picture.h"

#include <array>
#include <vector>

#include "framework/constraints/settings_predicates.h"
#include "framework/platform/data_mgr.h"
#include "ui/tabs/job_type_inputs.h"
#include "ui/tabs/mixed_size_pictures.h"
#include "ui/tabs/paper_summary.h"

namespace sheetui {

namespace {

// Stored in each table row, and from there copied by BuildLayers into the image record.
constexpr int32_t kKind = 3;

// ---- the codes read from the settings

struct TextCode {
  const char* text;
  int32_t code;
};

// One map for every feature but the rotation.
constexpr TextCode kValueCodes[] = {
    {"Portrait", 1},       {"Landscape", 2},   {"Kanban_S", 302},      {"Kanban", 303},       {"Kanban_L", 304},
    {"Tag", 305},          {"Tag_L", 306},     {"A1", 270},            {"A2", 66},            {"A3", 8},
    {"A4", 9},             {"A5", 11},         {"A6", 70},             {"B4", 12},            {"B5", 13},
    {"B6", 88},            {"DT_S_A3", 314},   {"SRA3", 261},          {"S_A4", 315},         {"A4_Cover", 281},
    {"4x6", 278},          {"5x7", 279},       {"Statement", 6},       {"Executive", 7},      {"8x10", 259},
    {"846x124", 280},      {"Folio", 14},      {"Legal", 5},           {"Letter", 1},         {"Letter_Cover", 44},
    {"10x11", 45},         {"11x15", 276},     {"Tabloid", 3},         {"12x18", 260},        {"12x19", 274},
    {"126x192", 284},      {"13x18", 285},     {"13x19", 286},         {"Postcard", 43},      {"Postcard_Double", 69},
    {"JEnv_Kaku2", 71},    {"JEnv_Chou3", 73}, {"JEnv_Chou3_YOU", 269}, {"Env_YOU2", 31},     {"Env_YOU3", 271},
    {"Env_YOU4", 272},     {"Env_C4", 30},     {"Env_C5", 28},         {"Env_COM10", 20},     {"Env_DL", 27},
    {"Env_MONARCH", 37},   {"16KAI", 258},     {"16KAI_GCO", 283},     {"8KAI", 257},         {"8KAI_GCO", 282},
    {"LONG", 268},         {"LONG_A", 311},    {"LONG_Ax3", 307},      {"LONG_Ax4", 308},     {"LONG_B", 312},
    {"LONG_Bx3", 309},     {"LONG_Bx4", 310},  {"SpecifySize", 256},   {"On", 1},             {"Off", 0},
    {"Staple1", 1},        {"Staple2", 2},     {"Staple4", 2},         {"None", 0},           {"2Hole", 0},
    {"3Hole", 2},          {"4Hole", 1},
};
// Kept apart from kValueCodes because the same words have other codes here: Portrait is 2 and
// Landscape 1, while the shared map has them as 1 and 2.
constexpr TextCode kRotationCodes[] = {{"Off", 0}, {"Landscape", 1}, {"Portrait", 2}, {"All", 3}};

// Exact, case-sensitive search from the front. On a miss `code` is left untouched, which is how
// the defaults in Codes survive an option the map does not know.
template <size_t N>
bool FindCode(const TextCode (&map)[N], const std::string& text, int32_t& code) {
  for (const TextCode& entry : map)
    if (text == entry.text) {
      code = entry.code;
      return true;
    }
  return false;
}

// The initial values count as the settings for any feature that can't be read or has an unknown
// option: portrait, paper code 9 (A4), and no staple, punch, rotation or Z-fold.
struct Codes {
  int32_t orientation = 1;
  int32_t mixOrientation = 1;
  int32_t paper = 9;
  int32_t staple = 0;
  // Tells "no punch" from a punch whose code is 0: None and 2Hole both map to 0.
  int32_t punchSet = 0;
  int32_t rotation = 0;
  int32_t zFold = 0;
  int32_t punch = 0;
};

// Fails only without a data manager. A single feature that can't be read is no failure, its
// default simply stays.
bool ReadCodes(Kppf::IDataMgr* dataMgr, Codes& codes) {
  if (!dataMgr) return false;
  const auto read = [dataMgr](const char* feature, std::string& option) {
    return dataMgr->GetCurrentOption(feature, option) == S_OK;
  };
  std::string option;
  if (read("Orientation", option)) FindCode(kValueCodes, option, codes.orientation);
  if (read("MixPageOrientation", option)) FindCode(kValueCodes, option, codes.mixOrientation);
  if (read("PaperSize", option)) FindCode(kValueCodes, option, codes.paper);
  if (read("StapleInMenu", option)) FindCode(kValueCodes, option, codes.staple);
  if (read("ImageRotation", option)) FindCode(kRotationCodes, option, codes.rotation);
  if (read("ZFoldHalfSheet", option)) FindCode(kValueCodes, option, codes.zFold);
  // punchSet changes only when the option was read and found in the map, so an unknown punch
  // option counts as no punch.
  if (read("PunchHoleInMenu", option) && FindCode(kValueCodes, option, codes.punch))
    codes.punchSet = option != "None" ? 1 : 0;
  return true;
}

// ---- the row tables

constexpr FinishingLayerRecord Row(int32_t id, int32_t x, int32_t y) { return {id, x, y, kKind}; }
// Id 0 marks a row that exists but draws nothing. AppendRow accepts it as a success, unlike
// kMixNoRow, which means there is no row at all.
constexpr FinishingLayerRecord kNone = {0, 0, 0, kKind};

// Row 0 is for portrait, row 1 for any other orientation; used only while the mixed-size picture
// is inactive.
constexpr FinishingLayerRecord kPlainSheet[] = {Row(56568, 0, 0), Row(56569, 0, 0)};
// Indexed by sheetRow = ZFold * 4 + Big * 2 + D6. Only the small-paper rows change with the Z-fold
// (0 and 1 against 4 and 5); rows 6 and 7 repeat rows 2 and 3.
constexpr FinishingLayerRecord kSheetA[] = {
    Row(24034, 32, 31), Row(24035, 40, 19), Row(24036, 32, 31), Row(24037, 40, 19),
    Row(24038, 32, 31), Row(24039, 40, 19), Row(24036, 32, 31), Row(24037, 40, 19),
};
// Shares sheetRow with kSheetA, but here the Z-fold changes only the big-paper rows, 2 and 3
// against 6 and 7.
constexpr FinishingLayerRecord kSheetC[] = {
    Row(24036, 27, 26), Row(24037, 35, 14), Row(24120, 27, 26), Row(24121, 35, 14),
    Row(24036, 27, 26), Row(24037, 35, 14), Row(24122, 27, 14), Row(24123, 23, 14),
};
constexpr FinishingLayerRecord kBigZFold[] = {Row(24156, 52, 39)};
// Indexed by staple + D6 * 3 + Big * 6, so each run of three is no staple, one, two. Staple4 has
// the same code as Staple2 and shares its row.
constexpr FinishingLayerRecord kStaple[] = {
    kNone, Row(23806, 29, 28), Row(23805, 29, 42), kNone, Row(23806, 37, 16), Row(23807, 51, 16),
    kNone, Row(23806, 30, 29), Row(23805, 32, 42), kNone, Row(23806, 38, 17), Row(23807, 51, 19),
};
// Indexed by punch + D6 * 4 + Big * 8; each run of four is none, 2Hole, 3Hole, 4Hole, in the order
// ComputeMixLayerState gives its punch value, not that of the map's codes.
constexpr FinishingLayerRecord kPunch[] = {
    kNone, Row(23823, 30, 53), Row(23827, 30, 36), Row(23825, 30, 36),
    kNone, Row(23828, 62, 17), Row(23832, 45, 17), Row(23830, 45, 17),
    kNone, Row(23823, 34, 53), Row(23827, 34, 36), Row(23825, 34, 36),
    kNone, Row(23828, 62, 21), Row(23832, 45, 21), Row(23830, 45, 21),
};

// How a group of four rows (the four rotations) picks its bitmap from the
// base id a: H a for rotations 0 and 1, a + 1 for 2 and 3; A a for 0 and 2,
// a + 1 for 1 and 3; H' and A' the other way round.
enum class Pattern : uint8_t { kH, kA, kHPrime, kAPrime };

// `rotation` is a kRotationCodes value from 0 to 3. With base 24046, kHPrime gives 24047 for
// rotations 0 and 1 and 24046 for 2 and 3.
int32_t PatternId(Pattern pattern, int32_t base, int rotation) {
  switch (pattern) {
    case Pattern::kH:
      return rotation < 2 ? base : base + 1;
    case Pattern::kA:
      return rotation % 2 == 0 ? base : base + 1;
    case Pattern::kHPrime:
      return rotation < 2 ? base + 1 : base;
    case Pattern::kAPrime:
      return rotation % 2 == 0 ? base + 1 : base;
  }
  // Reached only by a value outside the enumerators; id 0 makes such a row draw nothing.
  return 0;
}

struct Point {
  int32_t x;
  int32_t y;
};

// One group of a block: its pattern and the offset of its base from the
// block's base.
struct Group {
  Pattern pattern;
  int32_t offset;
};

// A block of 16 rows for one (ZFold, Big); the base of series s is
// base + step * s, and positions[s] gives each group's position.
struct BlockRule {
  int zFold;
  int big;
  int32_t base;
  int32_t step;
  // The group number is D10 + D8 * 2, matching the D10 * 4 + D8 * 8 part of the row index.
  Group groups[4];
  // First index is the series, second the group. All four rotations of a group share one position.
  Point positions[4][4];
};

constexpr Pattern H = Pattern::kH, A = Pattern::kA, Hp = Pattern::kHPrime, Ap = Pattern::kAPrime;

// Positions that go by D8 (groups 0 and 1 at the first, 2 and 3 at the
// second) or by D10 (groups 0 and 2, 1 and 3).
constexpr std::array<Point, 4> ByD8(Point d8Off, Point d8On) { return {d8Off, d8Off, d8On, d8On}; }
constexpr std::array<Point, 4> ByD10(Point d10Off, Point d10On) { return {d10Off, d10On, d10Off, d10On}; }

// Spells the four points out as a braced list, because a built-in array member can't be
// initialized from a std::array. The commas of an argument must stay inside parentheses, as in the
// ByD8 calls, or the preprocessor would split it.
#define KP_GROUP_POSITIONS(p) {p[0], p[1], p[2], p[3]}

// Has no rule for a big paper without Z-fold, so those rows stay empty; kDetailFRules fills
// exactly that block. Example: series 1, group 2, rotation 0 of the first rule is row 32 + 8 = 40,
// with base 24040 + 4 + 2 = 24046, which kHPrime turns into 24047, placed at 54,67.
constexpr BlockRule kDetailBRules[] = {
    {0, 0, 24040, 4, {{H, 0}, {A, 2}, {Hp, 2}, {A, 0}},
     {{{80, 44}, {75, 57}, {53, 67}, {66, 65}},
      {{80, 45}, {78, 57}, {54, 67}, {66, 65}},
      {{83, 44}, {84, 58}, {53, 70}, {67, 70}},
      {{82, 45}, {80, 57}, {54, 67}, {65, 65}}}},
    {1, 0, 24056, 16, {{H, 0}, {A, 2}, {H, 4}, {A, 6}},
     {KP_GROUP_POSITIONS(ByD8({97, 87}, {96, 86})), KP_GROUP_POSITIONS(ByD8({97, 87}, {96, 86})),
      KP_GROUP_POSITIONS(ByD8({97, 87}, {96, 86})), KP_GROUP_POSITIONS(ByD8({97, 87}, {96, 86}))}},
    {1, 1, 24064, 16, {{H, 0}, {H, 2}, {A, 4}, {A, 6}},
     {KP_GROUP_POSITIONS(ByD10({101, 74}, {87, 85})), KP_GROUP_POSITIONS(ByD10({101, 74}, {87, 85})),
      KP_GROUP_POSITIONS(ByD10({101, 74}, {87, 85})), KP_GROUP_POSITIONS(ByD10({101, 74}, {87, 85}))}},
};

// Only big papers without Z-fold get a layer from this table. In every other block its rows are
// empty, and detail F then succeeds without drawing.
constexpr BlockRule kDetailFRules[] = {
    {0, 1, 24124, 4, {{H, 0}, {H, 2}, {Ap, 2}, {A, 0}},
     {{{68, 26}, {39, 58}, {57, 36}, {50, 49}},
      {{67, 29}, {41, 58}, {60, 36}, {49, 51}},
      {{68, 29}, {43, 58}, {61, 36}, {50, 52}},
      {{68, 25}, {38, 59}, {55, 38}, {50, 45}}}},
};

// Covers all four blocks. The first two rules are the same apart from zFold, so small papers look
// alike in this detail with and without the fold; a change to one normally belongs in both.
constexpr BlockRule kDetailDRules[] = {
    {0, 0, 24140, 2, {{H, 0}, {H, 0}, {A, 0}, {A, 0}},
     {KP_GROUP_POSITIONS(ByD8({35, 53}, {52, 31})), KP_GROUP_POSITIONS(ByD8({38, 53}, {55, 31})),
      KP_GROUP_POSITIONS(ByD8({38, 53}, {56, 31})), KP_GROUP_POSITIONS(ByD8({34, 55}, {51, 33}))}},
    {1, 0, 24140, 2, {{H, 0}, {H, 0}, {A, 0}, {A, 0}},
     {KP_GROUP_POSITIONS(ByD8({35, 53}, {52, 31})), KP_GROUP_POSITIONS(ByD8({38, 53}, {55, 31})),
      KP_GROUP_POSITIONS(ByD8({38, 53}, {56, 31})), KP_GROUP_POSITIONS(ByD8({34, 55}, {51, 33}))}},
    {0, 1, 24042, 4, {{Hp, 0}, {Ap, 0}, {Hp, 0}, {Ap, 0}},
     {KP_GROUP_POSITIONS(ByD10({48, 63}, {75, 52})), KP_GROUP_POSITIONS(ByD10({50, 63}, {78, 52})),
      KP_GROUP_POSITIONS(ByD10({48, 64}, {81, 53})), KP_GROUP_POSITIONS(ByD10({49, 64}, {82, 52}))}},
    {1, 1, 24148, 2, {{H, 0}, {A, 0}, {H, 0}, {A, 0}},
     {KP_GROUP_POSITIONS(ByD10({41, 51}, {52, 41})), KP_GROUP_POSITIONS(ByD10({44, 51}, {55, 41})),
      KP_GROUP_POSITIONS(ByD10({42, 51}, {54, 41})), KP_GROUP_POSITIONS(ByD10({44, 51}, {55, 41}))}},
};

#undef KP_GROUP_POSITIONS

// The 256 rows of a detail table: row = Rotation + D10 * 4 + D8 * 8 +
// Big * 16 + Series * 32 + ZFold * 128; the blocks no rule names are empty.
template <size_t N>
std::vector<FinishingLayerRecord> BuildDetailTable(const BlockRule (&rules)[N]) {
  // 256 = 4 rotations * 2 D10 * 2 D8 * 2 Big * 4 series * 2 ZFold. Starting from kNone lets a
  // block without a rule be looked up without counting as an error.
  std::vector<FinishingLayerRecord> rows(256, kNone);
  for (const BlockRule& rule : rules)
    for (int series = 0; series < 4; ++series) {
      // First row of the 16 for this series. For ZFold 1, series 1, Big 0 it is 128 + 32 = 160,
      // and the two inner loops fill 160 to 175.
      const int block = rule.zFold * 128 + series * 32 + rule.big * 16;
      for (int group = 0; group < 4; ++group) {
        const Group& g = rule.groups[group];
        const Point& at = rule.positions[series][group];
        for (int rotation = 0; rotation < 4; ++rotation)
          rows[block + group * 4 + rotation] =
              Row(PatternId(g.pattern, rule.base + rule.step * series + g.offset, rotation), at.x, at.y);
      }
    }
  return rows;
}

// ---- the key table

constexpr MixLayerKey kKeyTable[] = {
    {"lbp", Row(26113, 23, 44)},
    {"rbl", Row(26179, 68, 14)},
    {"lsl", Row(26112, 40, 44)},
    {"lsp", Row(26178, 63, 31)},
    {"lA3lpr", Row(26114, 96, -1)},  {"lB4lpr", Row(26115, 96, -1)},  {"l8Klpr", Row(26116, 96, -1)},
    {"lL11lpr", Row(26117, 96, -1)}, {"lA3ll", Row(26118, 96, -1)},   {"lB4ll", Row(26119, 96, -1)},
    {"l8Kll", Row(26120, 96, -1)},   {"lL11ll", Row(26121, 96, -1)},  {"lA4plr", Row(26122, 101, 11)},
    {"lB5plr", Row(26123, 101, 11)}, {"l16Kplr", Row(26124, 101, 11)}, {"lLTplr", Row(26125, 101, 11)},
    {"lA4pp", Row(26126, 101, 11)},  {"lB5pp", Row(26127, 101, 11)},  {"l16Kpp", Row(26128, 101, 11)},
    {"lLTpp", Row(26129, 101, 11)},  {"lA3ppr", Row(26130, 18, 87)},  {"lB4ppr", Row(26131, 18, 87)},
    {"l8Kppr", Row(26132, 18, 87)},  {"lL11ppr", Row(26133, 18, 87)}, {"lA3plr", Row(26134, 18, 87)},
    {"lB4plr", Row(26135, 18, 87)},  {"l8Kplr", Row(26136, 18, 87)},  {"lL11plr", Row(26137, 18, 87)},
    {"rA4lpr", Row(26138, 31, 87)},  {"rB5lpr", Row(26139, 31, 87)},  {"r16Klpr", Row(26140, 31, 87)},
    {"rLTlpr", Row(26141, 31, 87)},  {"rA4llr", Row(26142, 31, 87)},  {"rB5llr", Row(26143, 31, 87)},
    {"r16Kllr", Row(26144, 31, 87)}, {"rLTllr", Row(26145, 31, 87)},  {"lA3lp", Row(26146, 96, -1)},
    {"lB4lp", Row(26147, 96, -1)},   {"l8Klp", Row(26148, 96, -1)},   {"lL11lp", Row(26149, 96, -1)},
    {"lA3llr", Row(26150, 96, -1)},  {"lB4llr", Row(26151, 96, -1)},  {"l8Kllr", Row(26152, 96, -1)},
    {"lL11llr", Row(26153, 96, -1)}, {"lA4pl", Row(26154, 101, 11)},  {"lB5pl", Row(26155, 101, 11)},
    {"l16Kpl", Row(26156, 101, 11)}, {"lLTpl", Row(26157, 101, 11)},  {"lA4ppr", Row(26158, 101, 11)},
    {"lB5ppr", Row(26159, 101, 11)}, {"l16Kppr", Row(26160, 101, 11)}, {"lLTppr", Row(26161, 101, 11)},
    {"lA3pp", Row(26162, 18, 87)},   {"lB4pp", Row(26163, 18, 87)},   {"l8Kpp", Row(26164, 18, 87)},
    {"lL11pp", Row(26165, 18, 87)},  {"lA3pl", Row(26166, 18, 87)},   {"lB4pl", Row(26167, 18, 87)},
    {"l8Kpl", Row(26168, 18, 87)},   {"lL11pl", Row(26169, 18, 87)},  {"rA4lp", Row(26170, 31, 85)},
    {"rB5lp", Row(26171, 31, 85)},   {"r16Klp", Row(26172, 31, 85)},  {"rLTlp", Row(26173, 31, 85)},
    {"rA4ll", Row(26174, 31, 85)},   {"rB5ll", Row(26175, 31, 85)},   {"r16Kll", Row(26176, 31, 85)},
    {"rLTll", Row(26177, 31, 85)},
    {"lpu", Row(24036, 80, 27)},
    {"llu", Row(24037, 35, 62)},
    {"rll", Row(24036, 75, 31)},
    {"lpl", Row(24037, 40, 51)},
    {"lA4p", Row(24140, 89, 53)},    {"lB5p", Row(24142, 92, 53)},    {"l16Kp", Row(24146, 89, 53)},
    {"lLTp", Row(24144, 93, 53)},    {"lA4pr", Row(24141, 89, 53)},   {"lB5pr", Row(24143, 92, 53)},
    {"l16Kpr", Row(24147, 89, 53)},  {"lLTpr", Row(24145, 93, 53)},   {"lA4l", Row(24141, 52, 80)},
    {"lB5l", Row(24143, 55, 80)},    {"l16Kl", Row(24147, 52, 80)},   {"lLTl", Row(24145, 56, 80)},
    {"lA4lr", Row(24140, 52, 80)},   {"lB5lr", Row(24142, 55, 80)},   {"l16Klr", Row(24146, 52, 80)},
    {"lLTlr", Row(24144, 56, 80)},   {"rA3l", Row(24148, 70, 41)},    {"rB4l", Row(24150, 70, 41)},
    {"r8Kl", Row(24154, 70, 41)},    {"rL11l", Row(24152, 70, 41)},   {"rA3lr", Row(24149, 70, 41)},
    {"rB4lr", Row(24151, 70, 41)},   {"r8Klr", Row(24155, 70, 41)},   {"rL11lr", Row(24153, 70, 41)},
    {"lA3p", Row(24149, 41, 51)},    {"lB4p", Row(24151, 41, 51)},    {"l8Kp", Row(24155, 41, 51)},
    {"lL11p", Row(24153, 41, 51)},   {"lA3pr", Row(24148, 41, 51)},   {"lB4pr", Row(24150, 41, 51)},
    {"l8Kpr", Row(24154, 41, 51)},   {"lL11pr", Row(24152, 41, 51)},
    {"rl", Row(26180, 104, 41)},
};

// ---- the layer steps

std::string Current(Kppf::IDataMgr* dataMgr, const char* feature) {
  std::string option;
  // A failed read and an empty option look the same to the caller. Clearing drops whatever the
  // failed call may have left in the string.
  if (!dataMgr || dataMgr->GetCurrentOption(feature, option) != S_OK) option.clear();
  return option;
}

// Appends the row at `index` unless it draws nothing; false at kMixNoRow or
// outside the table.
bool AppendRow(std::span<const FinishingLayerRecord> rows, int16_t index, FinishingLayerList& layers) {
  // The range check lets callers pass an index straight from the state, even for a paper that has
  // no series.
  if (index == kMixNoRow || index < 0 || static_cast<size_t>(index) >= rows.size()) return false;
  if (rows[index].id != 0) layers.push_back(rows[index]);
  return true;
}

// The key's layer when the map holds it, else the row.
bool AppendKeyOrRow(const MixLayerKeyMap& keys, const std::string& key, std::span<const FinishingLayerRecord> rows,
                    int16_t index, FinishingLayerList& layers) {
  // A key that is found wins whatever the index is, so it can supply a layer even when the index
  // is kMixNoRow. A key that is missing is normal: the tables cover only some combinations, and
  // the rest fall back to the row.
  const auto it = keys.find(key);
  if (it != keys.end()) {
    layers.push_back(it->second);
    return true;
  }
  return AppendRow(rows, index, layers);
}

}  // namespace

// Returns false only without a data manager, and then leaves `state` alone. Example: A3 landscape,
// mixed pages portrait, Z-fold on, no rotation, Staple1 and 2Hole give sheetRow 4 + 2 = 6,
// detailRow 4 + 16 + 128 = 148, bigZFoldRow 0, stapleRow 6 + 1 = 7 and punchRow 1 + 8 = 9.
bool ComputeMixLayerState(Kppf::IDataMgr* dataMgr, MixLayerState& state) {
  Codes codes;
  if (!ReadCodes(dataMgr, codes)) return false;
  // A paper outside the switch keeps no series, hence no detail row, but is still laid out as a
  // big one for the sheet, staple and punch rows. Series 0 is A, 1 is B, 2 Letter and Tabloid, 3
  // the KAI sizes.
  int series = kMixNoRow;
  int big = 1;
  switch (codes.paper) {
    case 1:  // Letter
      series = 2, big = 0;
      break;
    case 3:  // Tabloid
      series = 2;
      break;
    case 8:  // A3
      series = 0;
      break;
    case 9:  // A4
      series = 0, big = 0;
      break;
    case 12:  // B4
      series = 1;
      break;
    case 13:  // B5
      series = 1, big = 0;
      break;
    case 257:  // 8KAI
    case 282:  // 8KAI_GCO
      series = 3;
      break;
    case 258:  // 16KAI
    case 283:  // 16KAI_GCO
      series = 3, big = 0;
      break;
    default:
      break;
  }
  int d6, d8, d10;
  // d10 is the landscape flag of Orientation for a big paper and of MixPageOrientation for a small
  // one; d8 is the other way round. d6 follows Orientation in both cases but with opposite sense:
  // 1 is portrait for big, landscape for small. Portrait A3 with landscape mixed pages gives d6 1,
  // d10 0, d8 1; the same settings on A4 give d6 0, d8 0, d10 1.
  if (big) {
    d6 = codes.orientation == 1 ? 1 : 0;
    d10 = 1 - d6;
    d8 = codes.mixOrientation != 1 ? 1 : 0;
  } else {
    d6 = d8 = codes.orientation != 1 ? 1 : 0;
    d10 = codes.mixOrientation != 1 ? 1 : 0;
  }
  // Kept within 0 to 3, as a larger value would run into the D10 part of the row index.
  const int rotation = codes.rotation >= 1 && codes.rotation <= 3 ? codes.rotation : 0;
  const int zFold = codes.zFold != 0 ? 1 : 0;
  const int staple = codes.staple == 1 ? 1 : codes.staple == 2 ? 2 : 0;
  int punch = 0;
  // Reorders the map's codes into kPunch columns: 2Hole 0 becomes 1, 3Hole 2 stays 2, 4Hole 1
  // becomes 3. Column 0 is left for no punch.
  if (codes.punchSet) punch = codes.punch == 0 ? 1 : codes.punch == 2 ? 2 : codes.punch == 1 ? 3 : 0;

  MixLayerState next;
  next.sheetRow = static_cast<int16_t>(zFold * 4 + big * 2 + d6);
  next.detailRow = series == kMixNoRow ? kMixNoRow
                                       : static_cast<int16_t>(rotation + d10 * 4 + d8 * 8 + big * 16 + series * 32 +
                                                              zFold * 128);
  // kBigZFold has one row, used only for a big paper in landscape with the Z-fold on.
  next.bigZFoldRow = zFold == 1 && big == 1 && d10 == 1 ? 0 : kMixNoRow;
  next.stapleRow = static_cast<int16_t>(d6 * 3 + big * 6 + staple);
  next.punchRow = static_cast<int16_t>(punch + d6 * 4 + big * 8);
  // Needs both the feature switched on and a paper listed in one of the two size macros; otherwise
  // BuildMixLayers shows just the plain sheet.
  next.active = IsCurrentOption(dataMgr, "EnableMixSizePrint", "True") &&
                        (IsCurrentPaperSizeInMacro(dataMgr, "@CM_PaperSize_Small") ||
                         IsCurrentPaperSizeInMacro(dataMgr, "@CM_PaperSize_Big"))
                    ? 1
                    : 0;
  // 0 is no Z-fold, 1 left binding, 2 any other binding. BuildMixLayers turns this into the first
  // letter of its keys.
  next.zFoldBinding = codes.zFold == 0 ? 0 : IsCurrentOption(dataMgr, "ZFoldHalfSheetOrientation", "LeftBind") ? 1 : 2;
  state = next;
  return true;
}

std::span<const FinishingLayerRecord> MixPlainSheetRows() { return kPlainSheet; }
std::span<const FinishingLayerRecord> MixSheetARows() { return kSheetA; }
std::span<const FinishingLayerRecord> MixDetailBRows() {
  // Built on the first call and kept until the program ends, so the returned span stays valid. The
  // F and D tables work the same way.
  static const std::vector<FinishingLayerRecord> rows = BuildDetailTable(kDetailBRules);
  return rows;
}
std::span<const FinishingLayerRecord> MixSheetCRows() { return kSheetC; }
std::span<const FinishingLayerRecord> MixDetailFRows() {
  static const std::vector<FinishingLayerRecord> rows = BuildDetailTable(kDetailFRules);
  return rows;
}
std::span<const FinishingLayerRecord> MixDetailDRows() {
  static const std::vector<FinishingLayerRecord> rows = BuildDetailTable(kDetailDRules);
  return rows;
}
std::span<const FinishingLayerRecord> MixBigZFoldRows() { return kBigZFold; }
std::span<const FinishingLayerRecord> MixStapleRows() { return kStaple; }
std::span<const FinishingLayerRecord> MixPunchRows() { return kPunch; }

std::span<const MixLayerKey> MixLayerKeyTable() { return kKeyTable; }

// Gives the caller its own copy of the table, looked up by text. If a key stood in the table
// twice, the later row would win.
MixLayerKeyMap LoadMixLayerKeys() {
  MixLayerKeyMap keys;
  for (const MixLayerKey& row : kKeyTable) keys[row.key] = row.layer;
  return keys;
}

// The abbreviations must match those inside the keys of kKeyTable. The GCO variants share the text
// of the plain KAI sizes, just as they share series 3. A paper not listed gives an empty string.
std::string MixKeyPaper(const std::string& paper) {
  static const std::pair<const char*, const char*> kPapers[] = {
      {"A3", "A3"},  {"A4", "A4"},   {"B4", "B4"},       {"B5", "B5"},    {"Tabloid", "L11"},
      {"Letter", "LT"}, {"8KAI", "8K"}, {"8KAI_GCO", "8K"}, {"16KAI", "16K"}, {"16KAI_GCO", "16K"},
  };
  for (const auto& [name, abbreviation] : kPapers)
    if (paper == name) return abbreviation;
  return {};
}

// Appends to `layers` without clearing it. Row indexes come from `state` while the key texts are
// read from the settings here, so the state should be computed from the same settings. Since `ok
// &=` does not short-circuit, a failed step turns the result false but the later steps still add
// their layers.
bool BuildMixLayers(Kppf::IDataMgr* dataMgr, const MixLayerState& state, const MixLayerKeyMap& keys,
                    FinishingLayerList& layers) {
  const std::string orientation = Current(dataMgr, "Orientation");
  if (!state.active) {
    layers.push_back(kPlainSheet[orientation == "Portrait" ? 0 : 1]);
    return true;
  }
  // Keys apply only with a Z-fold and neither staple nor punch. The null test has to come before
  // the two calls that dereference dataMgr.
  const bool keyMode = state.zFoldBinding != 0 && dataMgr && Kppf::IsOptionSelected(*dataMgr, "StapleInMenu", "Off") &&
                       Kppf::IsOptionSelected(*dataMgr, "PunchHoleInMenu", "None");
  // Without a Z-fold this is "r" too, but then no key is looked up.
  const std::string binding = state.zFoldBinding == 1 ? "l" : "r";
  // An orientation that is not Portrait, including one that can't be read, counts as landscape.
  const std::string turn = orientation == "Portrait" ? "p" : "l";
  const std::string mixOrientation = Current(dataMgr, "MixPageOrientation");
  const std::string mixTurn = mixOrientation == "Portrait" ? "p" : "l";
  const std::string rotation = Current(dataMgr, "ImageRotation");
  const std::string paper = Current(dataMgr, "PaperSize");
  const bool bigPaper = IsCurrentPaperSizeInMacro(dataMgr, "@CM_PaperSize_Big");
  const bool smallPaper = IsCurrentPaperSizeInMacro(dataMgr, "@CM_PaperSize_Small");

  bool ok = true;
  // Sheet A.
  if (keyMode)
    ok &= AppendKeyOrRow(keys, bigPaper ? binding + turn + "l" : binding + "s" + turn, kSheetA, state.sheetRow,
                         layers);
  else
    ok &= AppendRow(kSheetA, state.sheetRow, layers);
  // Detail B: the partner sheet.
  if (keyMode) {
    std::string partner;
    GetMixedSizePartner(paper, partner);
    // The partner sheet is turned when the rotation names the mixed pages' orientation, or is All.
    // For left binding, landscape, portrait mixed pages and partner A3 the key is "lA3lp" (id
    // 26146), or "lA3lpr" (id 26114) with rotation Portrait.
    const bool turned = rotation == mixOrientation || rotation == "All";
    ok &= AppendKeyOrRow(keys, binding + MixKeyPaper(partner) + turn + mixTurn + (turned ? "r" : ""),
                         MixDetailBRows(), state.detailRow, layers);
  } else {
    ok &= AppendRow(MixDetailBRows(), state.detailRow, layers);
  }
  // Sheet C.
  if (keyMode)
    ok &= AppendKeyOrRow(keys, smallPaper ? binding + turn + "u" : binding + "b" + turn, kSheetC, state.sheetRow,
                         layers);
  else
    ok &= AppendRow(kSheetC, state.sheetRow, layers);
  // Detail F.
  ok &= AppendRow(MixDetailFRows(), state.detailRow, layers);
  // Detail D: the current paper.
  if (keyMode) {
    // Here the rotation is compared with the current paper's own orientation. Left-bound portrait
    // A4 gives "lA4p" (id 24140), or "lA4pr" (id 24141) with rotation Portrait or All.
    const bool turned = rotation == orientation || rotation == "All";
    ok &= AppendKeyOrRow(keys, binding + MixKeyPaper(paper) + turn + (turned ? "r" : ""), MixDetailDRows(),
                         state.detailRow, layers);
  } else {
    ok &= AppendRow(MixDetailDRows(), state.detailRow, layers);
  }
  // Big Z-fold: keyed whatever the staple and punch.
  if (bigPaper && state.zFoldBinding != 0)
    ok &= AppendKeyOrRow(keys, binding + turn, kBigZFold, state.bigZFoldRow, layers);
  else
    ok &= AppendRow(kBigZFold, state.bigZFoldRow, layers);
  // Staple and punch have no keys. In key mode both are off, so their indexes lead to empty rows
  // and nothing is added.
  ok &= AppendRow(kStaple, state.stapleRow, layers);
  ok &= AppendRow(kPunch, state.punchRow, layers);
  return ok;
}

// ---- the control

CBitmapCtrl_MixBitmap_QWL::CBitmapCtrl_MixBitmap_QWL(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr,
                                                     HWND dialog, const std::string& name)
    : CFinishingBitmap(owner, dataMgr, dialog, name), m_keyLayers(LoadMixLayerKeys()) {
  // Starts at zero so that without a window both sizes come out as 0 and neither division below is
  // done.
  RECT client{};
  if (m_window) GetClientRect(m_window, &client);
  const double width = static_cast<double>(client.right - client.left);
  const double height = static_cast<double>(client.bottom - client.top);
  // The scales of a window without a size stay as they are.
  if (width > 0) m_scaleX = 154.0 / width;
  if (height > 0) m_scaleY = 143.0 / height;
}

CBitmapCtrl_MixBitmap_QWL::~CBitmapCtrl_MixBitmap_QWL() = default;

// Returns 0 when no state could be made and 1 otherwise, whether or not anything changed.
LRESULT CBitmapCtrl_MixBitmap_QWL::Refresh(CMsgInfo*) {
  CollectChanges();
  if (!m_mixState) {
    m_mixState.reset(new (std::nothrow) MixLayerState());
    if (!m_mixState || !ComputeMixLayerState(m_dataMgr, *m_mixState)) {
      // Dropping the half-made state makes the next Refresh try again from the start.
      m_mixState.reset();
      return 0;
    }
  }
  Subclass();
  UpdateState();
  // Computed a second time, after UpdateState, and compared with the stored state, so a redraw is
  // asked for only when some index or flag differs. The new state is stored before the redraw
  // because BuildLayers reads the stored one.
  MixLayerState fresh;
  if (ComputeMixLayerState(m_dataMgr, fresh) && !(fresh == *m_mixState)) {
    *m_mixState = fresh;
    RedrawPicture(0x407);
  }
  return 1;
}

// Rebuilds m_layers from scratch but appends to m_images, where entries already present stay in
// front. Layers collected before or after a failed step are passed on as well; only the result
// tells of the failure.
bool CBitmapCtrl_MixBitmap_QWL::BuildLayers() {
  m_layers.clear();
  m_layersBuilt = true;
  m_layersResult = m_mixState && BuildMixLayers(m_dataMgr, *m_mixState, m_keyLayers, m_layers);
  for (const FinishingLayerRecord& layer : m_layers)
    m_images.push_back(
        ImageRecord{static_cast<uint32_t>(layer.id), layer.x, layer.y, static_cast<uint32_t>(layer.kind)});
  return m_layersResult;
}

// Adds a trace of the layers after the base class has painted and returns the base result
// unchanged. The failure line appears only once BuildLayers has run, so a picture not yet built is
// not reported as failed.
bool CBitmapCtrl_MixBitmap_QWL::OnPaint() {
  const bool painted = CBitmapCtrl::OnPaint();
  std::string lines;
  for (const FinishingLayerRecord& layer : m_layers)
    lines += "\nlayer " + std::to_string(layer.id) + " at " + std::to_string(layer.x) + "," + std::to_string(layer.y);
  if (m_layersBuilt && !m_layersResult) lines += "\nlayers failed";
  TraceMixPicture(*this, "CBitmapCtrl_MixBitmap_QWL", lines);
  return painted;
}

}  // namespace sheetui
