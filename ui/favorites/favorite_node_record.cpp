/*
 * Decides which layout items appear in the settings tree of a favorite and as which kind of node.
 * Classification has two stages: the special rules look at feature, target and item name, and the
 * generic rules serve records for which they give kNone. The child filter works on a whole list
 * and asks its caller, through isStored, whether a favorite holds a feature;
 * IsFavoriteStoredFeature answers that question from the data manager. The functions keep no state
 * between calls.
 */
#include "ui/favorites/favorite_node_record.h"

#include <set>

namespace sheetui {

namespace {

bool IsDialogLikeType(int32_t type) {
  switch (type) {
    case kFavLayoutTop:
    case kFavLayoutDialog:
    case kFavLayoutPropSheet:
    case kFavLayoutPropPage:
    case kFavLayoutMenu:
    case kFavLayoutTreeView:
    case kFavLayoutTreeNode:
      return true;
    default:
      return false;
  }
}

// The length is tested first, so feature[12] exists: 12 characters of prefix, one digit and 10 of
// suffix make 23. MarginsEntry10_PaperSize has 24 and fails.
bool IsMarginsEntryPaperSize(const std::string& feature) {
  return feature.size() == 23 && feature.compare(0, 12, "MarginsEntry") == 0 && feature[12] >= '1' &&
         feature[12] <= '6' && feature.compare(13, 10, "_PaperSize") == 0;
}

}  // namespace

bool IsExcludedFavoriteRecord(const FavNodeRecord& record) {
  static constexpr const char* kDialogs[] = {"DLG_D018_SaveSetting", "DLG_D019_LoadSetting", "DLG_D048_EditSetting",
                                             "DLG_D058_SaveSetting"};
  for (const char* dialog : kDialogs)
    if (record.target == dialog) return true;
  return record.itemName == "CMB_T003_SelectFavoriteName" || record.itemName == "TXT_T016_OutputBin";
}

FavNodeKind GetSpecialFavNodeKind(const FavNodeRecord& record) {
  const std::string& f = record.feature;
  if (f == "wmColor") return FavNodeKind::kColor;
  if (f == "wmLogfont") return FavNodeKind::kFont;
  if (f == "DelayedPrintTime") return FavNodeKind::kDelayedPrintTime;
  if (f == "SeparatorLocations") return FavNodeKind::kSeparatorLocations;
  if (f == "OutputPaperSize") return FavNodeKind::kPickOne;
  // The place of this target test matters: wmLogfont with such a target has already become kFont,
  // while MixPageSize with it becomes kSpecialPages and not kMixPageSize.
  if (record.target == "TAB_T010_SpecialPages" || record.target == "DLG_D045_SpecialPages")
    return FavNodeKind::kSpecialPages;
  if (f == "MixPageSize") return FavNodeKind::kMixPageSize;
  if (IsMarginsEntryPaperSize(f)) return FavNodeKind::kMarginsEntry;
  if (record.itemName == "ND_D071_Margins_PaperSize") return FavNodeKind::kMarginsEntryOtherSize;
  if (f == "ProfileInputImage" || f == "ProfileMonitor") return FavNodeKind::kProfileName;
  if (f == "ImageOrder") return FavNodeKind::kImageOrder;
  if (f == "HFFont") return FavNodeKind::kHFFont;
  if (f == "AppSpecifiedColorWhenOutputColorGray") return FavNodeKind::kAppSpecifiedColorWhenOutputColorGray;
  return FavNodeKind::kNone;
}

FavNodeKind GetGenericFavNodeKind(const FavNodeRecord& record, const std::string& inputType) {
  if (!record.target.empty() || record.feature.empty()) return FavNodeKind::kGeneric;
  if (inputType == "Integer") return FavNodeKind::kNumber;
  if (inputType == "PickOne") return FavNodeKind::kPickOne;
  return FavNodeKind::kText;
}

bool IsFavoriteStoredFeature(Kppf::IDataMgr* dataMgr, const std::string& feature) {
  if (feature == "SeparatorLocations" || feature == "MixPageSize" || feature == "WarningDisplaying") return true;
  // A keyword map counts by being there, whatever its values, and is tested before the data type.
  // A mapped feature is therefore stored even when marked TEMPORARY.
  for (const char* map : {"*GPDKeywordMap:", "*PPDKeywordMap:"}) {
    std::vector<std::string> values;
    if (SUCCEEDED(dataMgr->GetFeatureAttribute(feature, map, values))) return true;
  }
  std::vector<std::string> kind;
  if (FAILED(dataMgr->GetFeatureAttribute(feature, "*OEMDataType:", kind)) || kind.empty()) return false;
  return kind.front() != "NODATA" && kind.front() != "TEMPORARY";
}

void FilterFavoriteChildRecords(std::vector<FavNodeRecord>& records,
                                const std::function<bool(const std::string& feature)>& isStored,
                                bool showIndependentScaling) {
  std::vector<FavNodeRecord> kept;
  kept.reserve(records.size());
  for (FavNodeRecord& record : records) {
    if (record.layoutType == kFavLayoutButton || record.layoutType == kFavLayoutButtonAlt) continue;
    if (record.target.empty() && !record.feature.empty() && !isStored(record.feature)) continue;
    kept.push_back(std::move(record));
  }
  // Only records that are kept mark their feature and target as seen. A dropped button bound to
  // Copies must not hide the Copies field that follows it.
  std::set<std::string> seenFeatures;
  std::set<std::string> seenTargets;
  std::vector<FavNodeRecord> unique;
  unique.reserve(kept.size());
  for (FavNodeRecord& record : kept) {
    // Dialog-like records skip the duplicate test but are still marked below, so a dialog bound to
    // Staple hides a later Staple combo box.
    if (!IsDialogLikeType(record.layoutType) &&
        ((!record.feature.empty() && seenFeatures.count(record.feature)) ||
         (!record.target.empty() && seenTargets.count(record.target))))
      continue;
    if (!record.feature.empty()) seenFeatures.insert(record.feature);
    if (!record.target.empty()) seenTargets.insert(record.target);
    unique.push_back(std::move(record));
  }
  if (!showIndependentScaling) {
    for (auto it = unique.begin(); it != unique.end(); ++it) {
      if (it->feature == "IndependentScaling") {
        // erase invalidates the iterator, so the loop has to end here.
        unique.erase(it);
        break;
      }
    }
  }
  records = std::move(unique);
}

}  // namespace sheetui
