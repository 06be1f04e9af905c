/*
 * Keeps an ordered, editable copy of the stored favorites together with one selected index, and
 * looks up feature values for the selected entry. Loading copies names and comments only; the
 * values of a stored entry are fetched from the store under its storedName when asked for, while
 * an entry read from a file brings its own. Renames, moves and appended entries stay in memory,
 * but DeleteSelected acts on the store at once. The value getters build on one another, from
 * GetValue through its UTF-8 and integer forms to JoinSeparatorLocations.
 */
#include "ui/favorites/favorite_data_cache.h"

#include <utility>

#include "framework/platform/text_conv.h"

namespace sheetui {

CFavoriteDataCache::CFavoriteDataCache(Kppf::IDataMgr* dataMgr) : m_dataMgr(dataMgr), m_store(dataMgr) {
  // Has to run first, because IndexOf below searches the loaded entries.
  LoadEntries();
  std::string changed;
  // The current favorite is selected only if the option reads exactly "False"; otherwise
  // m_selected keeps its initial value. A current name that is not listed selects entry 0.
  if (m_dataMgr && SUCCEEDED(m_dataMgr->GetCurrentOption("IsFavoriteChanged", changed)) && changed == "False") {
    std::u16string current;
    if (FAILED(m_dataMgr->GetCurrentOptionW("FavoriteCurrentSelName", current))) current.clear();
    m_selected = IndexOf(current);
  }
}

CFavoriteDataCache::~CFavoriteDataCache() = default;

void CFavoriteDataCache::LoadEntries() {
  FavoriteNameList names;
  m_store.ReadNames(names);
  for (const std::u16string& name : names) {
    auto entry = std::make_unique<FavoriteEntry>();
    entry->storedName = name;
    // Both names start out equal. Later edits change `name` only, and the difference between the
    // two is what marks a rename.
    entry->name = name;
    entry->fromStore = true;
    if (!m_store.GetComment(name, entry->comment)) entry->comment.clear();
    m_entries.push_back(std::move(entry));
  }
}

std::vector<std::u16string> CFavoriteDataCache::GetNames() const {
  std::vector<std::u16string> names;
  for (const auto& entry : m_entries) names.push_back(entry->name);
  return names;
}

void CFavoriteDataCache::AppendEntry(std::unique_ptr<FavoriteEntry> entry) {
  if (!entry) return;
  // Tested before the entry is added, since afterwards its name would always be found. The size at
  // this point is the index the new entry is about to get: a clash in a list of five selects 5.
  // Without a clash the selection stays where it was.
  if (Contains(entry->name)) m_selected = static_cast<int32_t>(m_entries.size());
  m_entries.push_back(std::move(entry));
}

// 0 means either the first entry or no match; a caller that must tell these apart asks Contains as
// well. Among equal names the first wins.
int32_t CFavoriteDataCache::IndexOf(const std::u16string& name) const {
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (m_entries[i]->name == name) return static_cast<int32_t>(i);
  return 0;
}

bool CFavoriteDataCache::SwapEntries(int32_t first, int32_t second) {
  const auto count = static_cast<int32_t>(m_entries.size());
  if (first < 0 || second < 0 || first >= count || second >= count) return false;
  // Only the owning pointers change places, so references to the entries stay valid. m_selected is
  // not adjusted; that is left to the caller.
  std::swap(m_entries[static_cast<size_t>(first)], m_entries[static_cast<size_t>(second)]);
  return true;
}

bool CFavoriteDataCache::Contains(const std::u16string& name) const {
  for (const auto& entry : m_entries)
    if (entry->name == name) return true;
  return false;
}

// The pointer remains owned by the list and dangles once the entry is deleted. An empty list gives
// null.
FavoriteEntry* CFavoriteDataCache::GetSelectedEntry() {
  if (m_selected < 0 || static_cast<size_t>(m_selected) >= m_entries.size()) return nullptr;
  return m_entries[static_cast<size_t>(m_selected)].get();
}

bool CFavoriteDataCache::DeleteSelected() {
  FavoriteEntry* selected = GetSelectedEntry();
  if (!selected) return false;
  // A name the store reports here is kept: nothing is deleted, yet the answer is true.
  if (m_store.ContainsName(selected->name)) return true;
  // The selected entry itself leaves the list, not the first of its name:
  // an entry read from a file may carry the name of a stored one.
  const std::unique_ptr<FavoriteEntry> removed = std::move(m_entries[static_cast<size_t>(m_selected)]);
  // `removed` now owns the entry, so its storedName can still be read below after the slot is
  // gone.
  m_entries.erase(m_entries.begin() + m_selected);

  std::u16string defaultName;
  std::vector<std::string> defaults;
  if (m_dataMgr &&
      SUCCEEDED(m_dataMgr->GetFeatureAttribute(CUICmd_Favorite::kDefaultListFeature, "DefaultOption", defaults)) &&
      !defaults.empty() &&
      !m_dataMgr->GetOptionDisplayName(CUICmd_Favorite::kDefaultListFeature, defaults.front(), defaultName)) {
    defaultName.clear();
  }

  bool answer = true;
  // The store knows the entry by its storedName, as a rename has not been written yet: an entry
  // loaded as A and renamed X deletes A. An entry read from a file touches nothing in the store,
  // even if its name matches a stored one.
  if (removed->fromStore && m_store.HasEntry(removed->storedName)) {
    answer = m_store.DeleteEntry(removed->storedName);
    std::u16string current;
    // If the deleted favorite was the current one, the current name passes to the default, so that
    // it does not go on naming a deleted entry.
    if (SUCCEEDED(m_dataMgr->GetCurrentOptionW("FavoriteCurrentSelName", current)) && !current.empty() &&
        current == removed->storedName) {
      m_dataMgr->SetCurrentOptionW("FavoriteCurrentSelName", defaultName);
    }
  }
  // With no default name, or one that is not listed, this selects the first entry.
  m_selected = IndexOf(defaultName);
  return answer;
}

bool CFavoriteDataCache::GetSelectedValues(std::map<std::string, std::u16string>& values) {
  FavoriteEntry* selected = GetSelectedEntry();
  if (!selected) return false;
  values.clear();
  if (selected->fromStore && m_store.HasEntry(selected->storedName)) {
    FeatureList features;
    m_store.GetEntryFeatures(selected->storedName, features);
    for (const std::string& feature : features) {
      std::u16string value;
      bool usedDefault = false;
      // One unreadable feature fails the whole call, and `values` may then hold the features read
      // before it.
      if (!m_store.ReadValue(selected->storedName, feature, value, usedDefault)) return false;
      values[feature] = std::move(value);
    }
    return true;
  }
  values = selected->values;
  return true;
}

// Tries the sources in a fixed order: the store for a stored entry, the current option for an
// external feature, the entry's own values, then the default. For a file entry holding only
// Copies=7, Copies gives "7" with usedDefault false, and another non-external feature gives its
// default with true. False is returned only when nothing is selected.
bool CFavoriteDataCache::GetValue(const std::string& feature, std::u16string& value, bool& usedDefault) {
  FavoriteEntry* selected = GetSelectedEntry();
  if (!selected) return false;
  if (selected->fromStore) {
    // Read into locals, so that a failed read leaves the caller's outputs untouched before the
    // next source is tried.
    std::u16string stored;
    bool flag = true;
    if (m_store.ReadValue(selected->storedName, feature, stored, flag)) {
      value = std::move(stored);
      usedDefault = flag;
      return true;
    }
  }
  if (IsExternalFeature(feature)) {
    // IsExternalFeature is true only with a data manager present, so the pointer needs no check
    // here.
    if (FAILED(m_dataMgr->GetCurrentOptionW(feature, value))) value.clear();
    usedDefault = m_store.IsDefaultValue(feature, value);
    return true;
  }
  const auto it = selected->values.find(feature);
  // A stored entry goes straight to the default, since LoadEntries does not fill its `values`.
  if (selected->fromStore || it == selected->values.end()) {
    value = m_store.GetDefaultValue(feature);
    usedDefault = true;
    return true;
  }
  value = it->second;
  usedDefault = false;
  return true;
}

bool CFavoriteDataCache::GetValueUtf8(const std::string& feature, std::string& value, bool& usedDefault) {
  std::u16string wide;
  if (!GetValue(feature, wide, usedDefault)) return false;
  value = Kppf::WideToUtf8(wide);
  return true;
}

bool CFavoriteDataCache::GetValueInt(const std::string& feature, int32_t& value, bool& usedDefault) {
  std::string text;
  if (!GetValueUtf8(feature, text, usedDefault)) return false;
  value = Kppf::ParseIntAutoBase(text);
  return true;
}

bool CFavoriteDataCache::IsExternalFeature(const std::string& feature) {
  std::vector<std::string> values;
  return m_dataMgr && SUCCEEDED(m_dataMgr->GetFeatureAttribute(feature, "*OEMDataType:", values)) &&
         !values.empty() && values.front() == "EXTERNAL";
}

// Keeps the order of `features` and leaves out zeros and failed reads, so 3, 0, 7 becomes "3,7"
// with no gap. The result is empty when nothing remains.
std::u16string JoinSeparatorLocations(const std::vector<std::string>& features, CFavoriteDataCache& cache) {
  std::string joined;
  for (const std::string& feature : features) {
    int32_t value = 0;
    bool usedDefault = false;
    if (!cache.GetValueInt(feature, value, usedDefault) || value == 0) continue;
    if (!joined.empty()) joined.append(",");
    joined.append(Kppf::IntToString(value));
  }
  return Kppf::Utf8ToWide(joined);
}

}  // namespace sheetui
