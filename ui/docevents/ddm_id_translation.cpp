/*
 * Translates ids between an external and an internal numbering. The constant runs describe the
 * pairs compactly; on first use they are expanded into pair lists, ranges over those lists and two
 * arrays indexed by id, which later lookups read directly. An id with no partner translates to 0
 * in either direction.
 */
#include "ui/docevents/ddm_id_translation.h"

#include <array>
#include <vector>

namespace sheetui {
namespace {

// A run of pairs: externals first..last map to internal, internal + 1, ...
struct DdmIdRun {
  uint16_t first;
  uint16_t last;
  uint16_t internal;
};

// The bounds are stated apart from the runs because the runs may leave gaps. The 961 to 988 range
// has no pair for 981, so that id is in bounds yet translates to 0.
struct RangeRuns {
  uint16_t lowest;
  uint16_t highest;
  std::span<const DdmIdRun> runs;
};

// Runs of pairs {first external, last external, first internal}.
constexpr DdmIdRun kRange01Runs[] = {{1, 25, 1}};
// 289 and 290 leave the otherwise identical numbering: they become 1832 and 1833, while 291 is 291
// again.
constexpr DdmIdRun kRange02Runs[] = {{257, 288, 257}, {289, 290, 1832}, {291, 303, 291}};
constexpr DdmIdRun kRange03Runs[] = {
    {304, 336, 304}, {337, 337, 1829}, {338, 346, 338}, {347, 347, 1831}, {348, 351, 348}};
constexpr DdmIdRun kRange04Runs[] = {{352, 377, 352}, {378, 378, 1830}, {379, 399, 379}};
constexpr DdmIdRun kRange05Runs[] = {{400, 414, 400}, {415, 434, 1834}, {435, 447, 435}};
constexpr DdmIdRun kRange06Runs[] = {{4097, 4104, 448}, {4105, 4129, 458}};
constexpr DdmIdRun kRange07Runs[] = {{449, 462, 1281}, {463, 463, 4129}, {464, 499, 1296}, {500, 512, 1335}};
constexpr DdmIdRun kRange08Runs[] = {{961, 980, 1348}, {984, 984, 1371}, {988, 988, 1375}};
constexpr DdmIdRun kRange09Runs[] = {
    {513, 548, 1793}, {549, 552, 1855}, {553, 568, 1861}, {569, 569, 1878}, {571, 578, 1880}};
constexpr DdmIdRun kRange10Runs[] = {{2305, 2560, 2305}};
constexpr DdmIdRun kRange11Runs[] = {{769, 800, 4097}, {801, 810, 4353}, {811, 812, 4366},
                                     {813, 822, 4130}, {823, 823, 4368}, {824, 825, 4140},
                                     {826, 826, 4369}, {827, 829, 4142}, {830, 831, 4370}};
constexpr DdmIdRun kRange12Runs[] = {{897, 928, 4609}};
// Internal ids do not stay together by range: 1026, 1028 and 1032 here become 1333, 1332 and 1334,
// which fill the gap the 449 to 512 range leaves between 1331 and 1335.
constexpr DdmIdRun kRange13Runs[] = {{1025, 1025, 5121}, {1026, 1026, 1333}, {1027, 1027, 5123}, {1028, 1028, 1332},
                                     {1029, 1029, 4365}, {1030, 1031, 5126}, {1032, 1032, 1334}, {1033, 1036, 5129},
                                     {1037, 1037, 456},  {1038, 1042, 5134}, {1043, 1044, 1859}, {1045, 1054, 5141},
                                     {1055, 1055, 457},  {1056, 1057, 5152}, {1058, 1058, 4363}, {1059, 1061, 5155},
                                     {1062, 1062, 4364}, {1063, 1113, 5159}};
constexpr DdmIdRun kRange14Runs[] = {{1281, 1281, 8201}, {1297, 1298, 8202}, {1307, 1310, 8204}, {1311, 1320, 5889},
                                     {1321, 1330, 5909}, {1331, 1340, 5929}, {1341, 1415, 6145}, {1416, 1425, 6401},
                                     {1426, 1429, 8208}, {1430, 1439, 5899}, {1536, 1545, 5919}, {1546, 1555, 5939},
                                     {1556, 1556, 8212}, {1557, 1661, 6220}, {1662, 1671, 6411}, {1672, 1674, 8213}};
constexpr DdmIdRun kRange15Runs[] = {{36865, 36868, 29186}, {36869, 36869, 29185}, {36870, 36874, 29190}};
// The runs need not be sorted; 8242 stands before 8240 here. Their order is kept in the expanded
// list.
constexpr DdmIdRun kRange16Runs[] = {{8193, 8198, 29195}, {8199, 8215, 29202}, {8216, 8216, 29221}, {8217, 8231, 29231},
                                     {8232, 8233, 29247}, {8234, 8239, 29252}, {8242, 8242, 29262}, {8240, 8241, 29259},
                                     {8245, 8245, 29275}, {9473, 9473, 29201}, {9474, 9475, 29219}, {9476, 9484, 29222},
                                     {9485, 9485, 29246}, {9486, 9488, 29249}, {9489, 9489, 29258}};
// No two of these bounds overlap. If a new range did, its position in this array would decide
// which one answers for the shared ids.
constexpr RangeRuns kRangeRuns[] = {
    {1, 25, kRange01Runs},      {257, 303, kRange02Runs},   {304, 351, kRange03Runs},     {352, 399, kRange04Runs},
    {400, 447, kRange05Runs},   {4097, 4129, kRange06Runs}, {449, 512, kRange07Runs},     {961, 988, kRange08Runs},
    {513, 578, kRange09Runs},   {2305, 2560, kRange10Runs}, {769, 831, kRange11Runs},     {897, 928, kRange12Runs},
    {1025, 1113, kRange13Runs}, {1281, 1674, kRange14Runs}, {36865, 36874, kRange15Runs}, {8193, 9489, kRange16Runs},
};

// The pairs expanded from the runs, the ranges over them, and both
// translations indexed by id (the lookups are made once per id of a block).
struct Translation {
  // Owns the pairs that the spans in `ranges` view, so both must live together; a copied
  // Translation would have spans into the original's lists.
  std::vector<std::vector<DdmIdPair>> pairs;
  std::vector<DdmIdRange> ranges;
  std::array<uint16_t, 65536> toInternal{};
  std::array<uint16_t, 65536> toExternal{};

  Translation() {
    pairs.reserve(std::size(kRangeRuns));
    for (const RangeRuns& range : kRangeRuns) {
      std::vector<DdmIdPair>& list = pairs.emplace_back();
      for (const DdmIdRun& run : range.runs)
        for (unsigned id = run.first; id <= run.last; ++id)
          list.push_back({static_cast<uint16_t>(id), static_cast<uint16_t>(run.internal + (id - run.first))});
      // The span is taken only after the list is filled, since a later push_back could move the
      // pairs and leave it dangling.
      ranges.push_back({range.lowest, range.highest, list});
    }
    // An external id is looked up in the first range whose bounds hold it.
    std::array<bool, 65536> bounded{};
    for (const DdmIdRange& range : ranges) {
      // `id` is wider than 16 bits so that the loop would still end with a highest bound of 65535.
      for (unsigned id = range.lowest; id <= range.highest; ++id) {
        if (bounded[id]) continue;
        // Set even if no pair is found below: a gap in the first range that holds an id stays 0,
        // and a later range cannot fill it.
        bounded[id] = true;
        for (const DdmIdPair& pair : range.pairs)
          if (pair.external == id) {
            toInternal[id] = pair.internal;
            break;
          }
      }
      // The reverse direction ignores bounds: the first pair giving an internal id wins, and 0
      // marks a free slot. From the pair 289 to 1832, entry 1832 becomes 289, while entry 289
      // stays 0 because no pair has it as internal id.
      for (const DdmIdPair& pair : range.pairs)
        if (pair.external != 0 && toExternal[pair.internal] == 0) toExternal[pair.internal] = pair.external;
    }
  }
};

// The static is built on the first call, once even with concurrent callers, and lasts until the
// program ends, so the span DdmIdTranslationTable returns stays valid.
const Translation& Table() {
  static const Translation table;
  return table;
}

}  // namespace

std::span<const DdmIdRange> DdmIdTranslationTable() { return Table().ranges; }

// A 16-bit index cannot leave the 65536 entries, so no range check is needed.
uint16_t ToInternalDdmId(uint16_t external) { return Table().toInternal[external]; }

uint16_t ToExternalDdmId(uint16_t internal) { return internal == 0 ? 0 : Table().toExternal[internal]; }

}  // namespace sheetui
