// The layout items the settings tree of a saved setting is made of: one
// record per item offered to the node factory, which kind of node a record
// becomes, and the filters that keep an inner node's child records to the
// settings a favorite can hold, each shown once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/platform/data_mgr.h"

namespace sheetui {

// Layout type codes (IDataMgr::GetLayoutTypeID) the tree relies on.
inline constexpr int32_t kFavLayoutTop = 1;         // the record of a top node
inline constexpr int32_t kFavLayoutDialog = 2;
inline constexpr int32_t kFavLayoutPropSheet = 3;
inline constexpr int32_t kFavLayoutPropPage = 4;
inline constexpr int32_t kFavLayoutButton = 20;
inline constexpr int32_t kFavLayoutButtonAlt = 21;
inline constexpr int32_t kFavLayoutMenu = 24;
inline constexpr int32_t kFavLayoutTreeView = 27;
inline constexpr int32_t kFavLayoutTreeNode = 28;

// One layout item offered to the node factory.
struct FavNodeRecord {
  int32_t layoutType = 0;
  std::string itemName;  // the control or node item ("CMB_T003_SelectFavoriteName")
  std::string feature;   // bound to the item; empty when none
  std::string target;    // the tab, dialog or menu the item leads to; empty when none

  bool operator==(const FavNodeRecord&) const = default;
};

// The node kinds of the tree.
enum class FavNodeKind {
  kNone,
  kGeneric,
  kPickOne,
  kText,
  kNumber,
  kColor,
  kFont,
  kHFFont,
  kSeparatorLocations,
  kSpecialPages,
  kMixPageSize,
  kMarginsEntry,
  kMarginsEntryOtherSize,
  kDelayedPrintTime,
  kProfileName,
  kImageOrder,
  kAppSpecifiedColorWhenOutputColorGray,
};

// True for the records that never become a node: the ones leading to the
// four favorites dialogs, the favorites combo box and the output-bin text.
bool IsExcludedFavoriteRecord(const FavNodeRecord& record);

// The kind a record becomes before the generic rules: the first matching
// rule wins (colour, font, delayed time, separator locations, output paper
// size, special pages by target, mixed size, the six margin entries, the
// other-size margins item, the two profiles, image order, header and
// footer font, the grey-output colour choice); kNone when none matches.
FavNodeKind GetSpecialFavNodeKind(const FavNodeRecord& record);

// The kind of a record no special rule took: a record with a target or
// without a feature is an inner (generic) node; otherwise the first value of
// the feature's "*InputType:" decides ("Integer" a number, "PickOne" a
// choice, anything else or none a text).
FavNodeKind GetGenericFavNodeKind(const FavNodeRecord& record, const std::string& inputType);

// True for a feature a favorite holds: "SeparatorLocations", "MixPageSize"
// and "WarningDisplaying"; a feature with a "*GPDKeywordMap:" or
// "*PPDKeywordMap:"; one whose "*OEMDataType:" is there and neither
// "NODATA" nor "TEMPORARY".
bool IsFavoriteStoredFeature(Kppf::IDataMgr* dataMgr, const std::string& feature);

// The child records of an inner node as the tree shows them, in place and in
// order:
//   - every button record (layout types 20 and 21) is removed, and every
//     record without a target whose feature (non-empty) `isStored` refuses;
//   - a record whose layout type is not one of the dialog-like, menu and
//     tree types (1 to 4, 24, 27, 28) is removed when its feature or its
//     target (each when non-empty) was seen before; the features and
//     targets of every record kept count as seen;
//   - the first record of "IndependentScaling" is removed unless
//     `showIndependentScaling`.
void FilterFavoriteChildRecords(std::vector<FavNodeRecord>& records,
                                const std::function<bool(const std::string& feature)>& isStored,
                                bool showIndependentScaling);

}  // namespace sheetui
