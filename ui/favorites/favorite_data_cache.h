// The working list of the Edit Settings dialog: the favorites of the store
// as loaded when the dialog opened, plus the ones read from export files,
// one selected entry, and the value questions the settings tree asks of the
// selected one. Values of entries loaded from the store stay in the store
// (and are read from it at each question); entries read from a file carry
// their values. Nothing is written to the store here except a deletion,
// which happens at once. UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/favorites/ui_cmd_favorite.h"

namespace sheetui {

// One saved setting of the working list.
struct FavoriteEntry {
  // The name under which the entry was loaded from the store, or the name
  // read from a file.
  std::u16string storedName;
  // The name shown and edited; equal to the stored name until a rename.
  std::u16string name;
  std::u16string comment;
  // Feature keyword (UTF-8) to value: empty for entries of the store; for an
  // entry read from a file, that file's values.
  std::map<std::string, std::u16string> values;
  // True for an entry loaded from the store: its values are the store
  // entry's of `storedName`. An entry read from a file has none in the
  // store, whatever its name.
  bool fromStore = false;
};

class CFavoriteDataCache {
 public:
  // Builds the store with `dataMgr` (not owned) and loads its entries
  // (LoadEntries). While "IsFavoriteChanged" reads "False" the entry named
  // by "FavoriteCurrentSelName" is selected (IndexOf), otherwise the first.
  explicit CFavoriteDataCache(Kppf::IDataMgr* dataMgr);
  virtual ~CFavoriteDataCache();
  CFavoriteDataCache(const CFavoriteDataCache&) = delete;
  CFavoriteDataCache& operator=(const CFavoriteDataCache&) = delete;

  // Appends one entry per stored name (ReadNames order): stored name and
  // name that name, the comment its GetComment (a built-in's from the
  // description; empty when there is none).
  void LoadEntries();
  // The entries' names in list order.
  std::vector<std::u16string> GetNames() const;
  // Appends `entry`. When an entry of the same name is listed already, the
  // new one becomes the selected entry; otherwise the selection stays.
  void AppendEntry(std::unique_ptr<FavoriteEntry> entry);
  // The place of the first entry named `name`; 0 when there is none.
  int32_t IndexOf(const std::u16string& name) const;
  bool Contains(const std::u16string& name) const;
  // Removes the selected entry. A built-in entry is not removed (true). An
  // entry loaded from the store is also deleted from the store at once, by
  // its stored name, and when it was the current favorite
  // ("FavoriteCurrentSelName") the default favorite (the display name of
  // the "DefaultOption" of "FavoriteDefaultList") becomes current; the
  // answer is the store's. An entry read from a file leaves the store
  // alone (true). Then the default favorite is selected. False, nothing
  // done, without a selected entry.
  bool DeleteSelected();
  // The values the selected entry holds: for an entry of the store, the
  // store's value of each feature it holds (false at the first that does
  // not read); otherwise a copy of its own values. False without a
  // selected entry.
  bool GetSelectedValues(std::map<std::string, std::u16string>& values);
  // One value of the selected entry: the store's when it holds one; else,
  // for an external feature, the model's current value (`usedDefault` when
  // that is the default); else the entry's own value read from a file
  // (`usedDefault` cleared) or the feature's default (`usedDefault` set).
  // False only without a selected entry.
  bool GetValue(const std::string& feature, std::u16string& value, bool& usedDefault);
  // GetValue as UTF-8.
  bool GetValueUtf8(const std::string& feature, std::string& value, bool& usedDefault);
  // GetValueUtf8 read as ParseIntAutoBase reads it (decimal, "0x"
  // hexadecimal).
  bool GetValueInt(const std::string& feature, int32_t& value, bool& usedDefault);
  // True when the feature's "*OEMDataType:" reads "EXTERNAL".
  bool IsExternalFeature(const std::string& feature);

  // Exchanges the entries at `first` and `second`; false, nothing done,
  // when either is not below the count.
  bool SwapEntries(int32_t first, int32_t second);

  // The selected index, set and read by the dialog's controls.
  int32_t GetSelectedIndex() const { return m_selected; }
  void SetSelectedIndex(int32_t index) { m_selected = index; }
  // The selected entry; null when the index is not below the count.
  FavoriteEntry* GetSelectedEntry();
  const std::vector<std::unique_ptr<FavoriteEntry>>& GetEntries() const { return m_entries; }
  CUICmd_Favorite& GetStore() { return m_store; }
  Kppf::IDataMgr* GetDataMgr() const { return m_dataMgr; }

 private:
  Kppf::IDataMgr* m_dataMgr;
  std::vector<std::unique_ptr<FavoriteEntry>> m_entries;
  int32_t m_selected = 0;
  CUICmd_Favorite m_store;
};

// The non-zero values of `features` in the selected entry of `cache`
// (GetValueInt), in list order, joined with "," in decimal; "" when none is
// non-zero.
std::u16string JoinSeparatorLocations(const std::vector<std::string>& features, CFavoriteDataCache& cache);

}  // namespace sheetui
