/*
 * Carries the edits made to a working list of favorites back into their store, and answers the
 * questions that come up while the list is edited. Moving and renaming change only the
 * CFavoriteDataCache passed in; the store is written by CommitFavoriteList alone. What ties the
 * two together is each entry's storedName, which stays fixed while its name changes, so the commit
 * can tell a renamed entry from a new one. The commit does not look for duplicate names itself, so
 * FirstDuplicateName is expected to have returned -1 before it runs.
 */
#include "ui/favorites/edit_setting_list.h"

#include <algorithm>
#include <cwctype>
#include <vector>

#include "framework/platform/data_mgr.h"
#include "ui/favorites/favorite_data_cache.h"

namespace sheetui {

namespace {

bool Listed(const FavoriteNameList& names, const std::u16string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

void CommitFavoriteList(CFavoriteDataCache& list) {
  CUICmd_Favorite& store = list.GetStore();
  // A snapshot parallel to the entries: names[i] is the name of entries[i] for the whole commit,
  // since nothing below changes the list.
  const FavoriteNameList names = list.GetNames();
  FavoriteNameList stored;
  // When the names cannot be read, no entry counts as stored and all of them go through the adding
  // pass.
  if (!store.ReadNames(stored)) stored.clear();
  const auto& entries = list.GetEntries();

  // The entries that are store entries: the first loaded from each stored
  // name the store still holds. Their renames go first, so that an entry
  // read from a file may take a name a stored entry gives up.
  std::vector<bool> kept(entries.size(), false);
  FavoriteNameList seen;
  for (size_t i = 0; i < entries.size(); ++i) {
    const FavoriteEntry& entry = *entries[i];
    // `stored` is read before any rename, so the test does not depend on names that change during
    // this loop. `seen` lets a stored name be claimed once; a second entry loaded from it is
    // treated as an addition.
    if (!entry.fromStore || !Listed(stored, entry.storedName) || Listed(seen, entry.storedName)) continue;
    kept[i] = true;
    seen.push_back(entry.storedName);
    // A refused rename leaves the entry under its stored name: the
    // comment goes there, never to another entry of the new name.
    const bool renamed = entry.name == entry.storedName || store.RenameEntry(entry.storedName, entry.name);
    store.SetComment(renamed ? names[i] : entry.storedName, entry.comment);
  }
  // The others are added with their own values; one the store refuses to
  // add writes nothing into the entry of that name.
  for (size_t i = 0; i < entries.size(); ++i) {
    if (kept[i]) continue;
    const FavoriteEntry& entry = *entries[i];
    if (!store.AddEntry(names[i])) continue;
    for (const auto& [feature, value] : entry.values) store.WriteValue(names[i], feature, value);
    store.SetComment(names[i], entry.comment);
  }
  // Comes after the renames and additions, so that the names it lists are already in place where
  // the store accepted them.
  store.SetOrder(names);
}

bool MoveSelectedFavorite(CFavoriteDataCache& list, bool up) {
  const int32_t selected = list.GetSelectedIndex();
  const FavoriteEntry* entry = list.GetSelectedEntry();
  if (!entry) return false;
  // IndexOf gives the first entry of a name. With "A" at 3 and again at 6, selecting 6 yields 3
  // and the move is refused, while the entry at 3 may move.
  if (list.Contains(entry->name) && list.IndexOf(entry->name) != selected) return false;
  const auto count = static_cast<int32_t>(list.GetEntries().size());
  const int32_t other = up ? selected - 1 : selected + 1;
  if (other < 0 || other >= count) return false;
  list.SwapEntries(selected, other);
  // The selection is an index, not an entry, so it has to be moved along with the swap.
  list.SetSelectedIndex(other);
  return true;
}

// Compares each entry with all those before it, so the later one of a pair is reported: A, F, A
// gives 2. An empty list gives -1.
int32_t FirstDuplicateName(const CFavoriteDataCache& list) {
  const auto& entries = list.GetEntries();
  for (size_t i = 1; i < entries.size(); ++i) {
    for (size_t j = 0; j < i; ++j)
      if (entries[j]->name == entries[i]->name) return static_cast<int32_t>(i);
  }
  return -1;
}

bool IsFavoriteNameText(const std::u16string& text, uint32_t minLength, uint32_t maxLength) {
  if (text.size() < minLength || text.size() > maxLength) return false;
  // any_of is false for an empty range, so without this line an empty name would be refused even
  // where minLength is 0.
  if (text.empty()) return true;
  return std::any_of(text.begin(), text.end(), [](char16_t c) { return !std::iswspace(static_cast<wint_t>(c)); });
}

FavoriteNameResult ApplyFavoriteName(CFavoriteDataCache& list, const std::u16string& text, bool accepted) {
  if (!accepted) return FavoriteNameResult::kRefused;
  FavoriteEntry* selected = list.GetSelectedEntry();
  if (!selected) return FavoriteNameResult::kRefused;
  const auto& entries = list.GetEntries();
  // Other entries are checked before the entry's own name. An entry that already shares its name
  // with another one therefore gets kOtherEntry, not kOwnName, when that name is typed again.
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i]->name == text && static_cast<int32_t>(i) != list.GetSelectedIndex())
      return FavoriteNameResult::kOtherEntry;
  }
  if (selected->name == text) return FavoriteNameResult::kOwnName;
  // storedName is left alone, because CommitFavoriteList needs it to find the entry to rename.
  selected->name = text;
  return FavoriteNameResult::kRenamed;
}

CCstHandler_EditSetting::CCstHandler_EditSetting(Kppf::ICstHandler* main, Kppf::IDataMgr* dataMgr,
                                                 CFavoriteDataCache* list)
    : CCstHandler_Override(main), m_dataMgr(dataMgr), m_list(list) {}

// Nothing is cached: each call works from the list and the store as they are now, so a state is
// current right after a move, rename or deletion.
int32_t CCstHandler_EditSetting::GetFeatureState(const std::string& feature) {
  if (!m_list) return 0;
  CUICmd_Favorite& store = m_list->GetStore();
  const int32_t selected = m_list->GetSelectedIndex();
  const auto count = static_cast<int32_t>(m_list->GetEntries().size());
  bool disabled = false;
  if (feature == "FavoriteNameEdit" || feature == "FavoriteCommentEdit" || feature == "FavoriteDelete" ||
      feature == "OpenFavoriteFileSave") {
    const FavoriteEntry* entry = m_list->GetSelectedEntry();
    disabled = entry && store.ContainsName(entry->name);
  } else if (feature == "OpenFavoriteFileRead") {
    size_t users = 0;
    // Entries read from a file count too, although the store does not hold them yet. With three
    // options, two user entries leave reading enabled and a third disables it.
    for (const auto& entry : m_list->GetEntries())
      if (!store.ContainsName(entry->name)) ++users;
    std::vector<std::string> options;
    disabled = !m_dataMgr || FAILED(m_dataMgr->EnumOptions("SelectFavoriteName", options, 0)) || options.empty() ||
               users >= options.size();
  } else if (feature == "FavoriteUp") {
    disabled = selected == 0;
  } else if (feature == "FavoriteDown") {
    // `count` is signed so that an empty list gives -1 here and the button is disabled, instead of
    // wrapping to a huge value.
    disabled = selected >= count - 1;
  }
  return disabled ? kEditSettingDisabled : 0;
}

}  // namespace sheetui
