// Test fixture of the favorites settings tree: the favorites store fixture
// with a data manager that carries the layout of a small document sheet
// (a tab with a duplex choice, copies and a finishing dialog, the special
// pages tab and an empty tab), a dialog window with the tree control, and
// the tree read back as text.
#pragma once

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "compat/common_controls.h"
#include "ui/dialogs/sub_class_base.h"
#include "ui/favorites/favorite_data_cache.h"
#include "ui/specialpages/sp_display_info_registry.h"
#include "ui/testing/favorites_fixture.h"

namespace sheetui::testing {

// The scripted data manager with the layout of a small document sheet and
// a snapshot of its current options.
class TreeDataMgr : public ScriptedDataMgr {
 public:
  // Top-level sheet name to its tabs in display order. A name without an entry makes EnumTabs fail
  // and leaves the caller's list as it was.
  std::map<std::string, std::list<std::string>> tabs;
  // Layout type number per item. An item without an entry is reported as 12, so the fixture lists
  // only those that need another number.
  std::map<std::string, int32_t> types;
  // GetResource looks here before the base tables. The number found is in turn a key of
  // `dllStrings`, so ("TAB_Basic", "Name") gives 1, and 1 gives "&Basic".
  std::map<std::pair<std::string, std::string>, UINT> itemStrings;  // (item, kind) -> string
  std::map<std::string, std::string> favoriteIds;
  // A display name asked for this feature throws.
  std::string throwingFeature;
  // The current "Duplex" while its display name was asked.
  std::string duplexWhileBuilt;

  bool EnumTabs(const std::string& topLevel, std::list<std::string>& list) override {
    const auto it = tabs.find(topLevel);
    if (it == tabs.end()) return false;
    list = it->second;
    return true;
  }
  // The tree enumeration gives the same answer as EnumLayout for the item, so a test fills
  // `layout` once for both.
  bool EnumLayoutTree(const std::string& item, std::list<std::string>& names, bool sorted) override {
    return EnumLayout(item, names, sorted);
  }
  int32_t GetLayoutTypeID(const std::string& item) override {
    const auto it = types.find(item);
    return it == types.end() ? 12 : it->second;
  }
  // Only "*FavoriteID:" is ever answered. Another attribute, or an item without an entry, gives an
  // empty string rather than an error.
  std::string GetLayoutAttrID(const std::string& attribute, const std::string& item) override {
    const auto it = favoriteIds.find(item);
    return attribute == "*FavoriteID:" && it != favoriteIds.end() ? it->second : std::string();
  }
  bool GetResource(const std::string& item, const std::string& kind, std::u16string& module, UINT& id) override {
    const auto it = itemStrings.find({item, kind});
    if (it == itemStrings.end()) return ScriptedDataMgr::GetResource(item, kind, module, id);
    // The module name is emptied so that nothing the caller had in it is left beside the new
    // number.
    module.clear();
    id = it->second;
    return true;
  }
  bool GetFeatureDisplayName(const std::string& feature, std::u16string& name) override {
    // The throw comes before anything is recorded or looked up, so a test can break off a tree
    // build at one chosen feature.
    if (feature == throwingFeature) throw std::runtime_error("display name");
    // Keeps the option in force at the moment of the call, which a later RestoreSettings would
    // otherwise hide from the test. A missing "Duplex" is added to `current` as empty by this
    // read.
    if (feature == "Duplex") duplexWhileBuilt = current["Duplex"];
    return ScriptedDataMgr::GetFeatureDisplayName(feature, name);
  }
  HRESULT EnumFeaturesToList(std::list<std::string>& list) override {
    list.assign(features.begin(), features.end());
    return S_OK;
  }
  std::unique_ptr<Kppf::SettingsSnapshot> BackupSettings() override {
    return std::make_unique<Kppf::SettingsSnapshot>(current.begin(), current.end());
  }
  void RestoreSettings(const Kppf::SettingsSnapshot& snapshot) override {
    // The whole map is replaced, not merged: an option added after the backup is gone again, and a
    // changed one has its old value.
    current = std::map<std::string, std::string>(snapshot.begin(), snapshot.end());
  }
};

// A tree window that notes the insertions and the scrolls asked of it.
class NotingTree : public CSubClassBase {
 public:
  std::vector<std::string> notes;
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    // Noted before the base class handles the message, so an insertion is listed even if the
    // control refuses it. A root item "Basic" appended at the end reads "insert root last Basic".
    if (message == TVM_INSERTITEMW) {
      const auto* insert = reinterpret_cast<const TVINSERTSTRUCTW*>(lParam);
      notes.push_back(std::string("insert ") + (insert->hParent == TVI_ROOT ? "root" : "child") +
                      (insert->hInsertAfter == TVI_LAST ? " last " : " other ") +
                      Kppf::WideToUtf8(insert->item.pszText));
    }
    const LRESULT answer = CSubClassBase::WindowProc(window, message, wParam, lParam);
    // Noted after the base class has acted. The target is compared with the first root item, so
    // "top" means a scroll to the very start of the tree; selections with another flag are not
    // noted.
    if (message == TVM_SELECTITEM && wParam == TVGN_FIRSTVISIBLE)
      notes.push_back(lParam == SendMessageW(window, TVM_GETNEXTITEM, TVGN_ROOT, 0) ? "top" : "not top");
    if (message == TVM_DELETEITEM && reinterpret_cast<HTREEITEM>(lParam) == TVI_ROOT) notes.push_back("clear");
    return answer;
  }
};

// An item of the tree window read back: "*text" lines, "+" in front of an
// expanded item, children indented by two blanks.
inline std::string ReadTree(HWND tree, HTREEITEM parent = nullptr, int depth = 0) {
  std::string shown;
  auto item = reinterpret_cast<HTREEITEM>(
      SendMessageW(tree, TVM_GETNEXTITEM, parent ? TVGN_CHILD : TVGN_ROOT, reinterpret_cast<LPARAM>(parent)));
  while (item) {
    // The control copies at most 127 characters and the terminator, so a longer text is read back
    // cut.
    WCHAR text[128] = {};
    TVITEMW record{};
    record.mask = TVIF_TEXT;
    record.hItem = item;
    record.pszText = text;
    record.cchTextMax = 128;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&record));
    // The answer can carry state bits beyond the one asked for, so it is masked again below.
    const auto state = static_cast<UINT>(
        SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED));
    shown += std::string(2 * depth, ' ') + ((state & TVIS_EXPANDED) ? "+" : "") + Kppf::WideToUtf8(text) + "\n";
    shown += ReadTree(tree, item, depth + 1);
    item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
  }
  return shown;
}

class FavoriteTreeTest : public FavoriteStoreTest {
 protected:
  void SetUp() override {
    // The base must run first, because the tables copied below are filled by it. They are copies:
    // a later change to `dm_` does not reach `tdm_`.
    FavoriteStoreTest::SetUp();
    ReleaseSPDisplayInfoRegistry();
    // The data manager of the tree: the store fixture's tables.
    tdm_.printer = dm_.printer;
    tdm_.modelMgr = dm_.modelMgr;
    tdm_.current = dm_.current;
    tdm_.featureAttributes = dm_.featureAttributes;
    tdm_.optionAttributes = dm_.optionAttributes;
    tdm_.options = dm_.options;
    tdm_.optionNames = dm_.optionNames;
    tdm_.features = dm_.features;
    // Must follow the copies above, which would overwrite the feature list and attributes it adds
    // to.
    AddTreeFeature("Staple", "PickOne", "Off");
    tdm_.featureAttributes[{"Duplex", "*InputType:"}] = {"PickOne"};
    tdm_.featureAttributes[{"Copies", "*InputType:"}] = {"Integer"};
    // Two features open the same dialog, so a test can see how a dialog reached twice is shown.
    tdm_.featureAttributes[{"OpenFinishing", "*Action:"}] = {"OpenDialog", "DLG_Finish"};
    tdm_.featureAttributes[{"OpenFinishingAgain", "*Action:"}] = {"OpenDialog", "DLG_Finish"};
    tdm_.features.push_back("OpenFinishing");
    tdm_.features.push_back("OpenFinishingAgain");
    tdm_.AddOption("Duplex", "None", u"Off");
    tdm_.AddOption("Duplex", "DuplexLongEdge", u"Long &Edge");
    tdm_.AddOption("Staple", "Off", u"None");
    tdm_.AddOption("Staple", "Corner", u"Corner");
    tdm_.featureNames = {{"Duplex", u"&Duplex"}, {"Copies", u"Copies"}, {"Staple", u"Staple"}};
    tdm_.tabs["DOCPROP"] = {"TAB_Basic", "TAB_T010_SpecialPages", "TAB_Empty"};
    // The links keep the default 12 while BTN_Finish gets 20, although LNK_Finish and BTN_Finish
    // carry the same feature; only the type tells them apart.
    tdm_.types = {{"TAB_Basic", 4}, {"TAB_T010_SpecialPages", 4}, {"TAB_Empty", 4}, {"DLG_Finish", 2}, {"DLG_FinishFavorite", 2},
                  {"BTN_Finish", 20}};
    // Duplex appears twice, as a combo and as a check box, and the finishing dialog is reachable
    // from three items, which gives the tree repeats to deal with.
    tdm_.layout["TAB_Basic"] = {"CMB_T003_SelectFavoriteName", "CMB_Duplex", "CHK_Duplex", "EDT_Copies",
                                "LNK_Finish", "LNK_FinishAgain", "BTN_Finish"};
    // The dialog as the tree shows it: the layout item its "*FavoriteID:"
    // names.
    tdm_.layout["DLG_Finish"] = {"CMB_Duplex"};
    // The two dialog layouts differ on purpose: Staple below "Finishing" shows that the
    // "*FavoriteID:" item was followed, Duplex there that it was not.
    tdm_.layout["DLG_FinishFavorite"] = {"CMB_Staple"};
    // TXT_Label has no entry in `itemFeatures`, so this tab has a caption but no setting to offer.
    tdm_.layout["TAB_Empty"] = {"TXT_Label"};
    tdm_.itemFeatures = {{"CMB_T003_SelectFavoriteName", "FavoriteCurrentSelName"},
                         {"CMB_Duplex", "Duplex"},
                         {"CHK_Duplex", "Duplex"},
                         {"EDT_Copies", "Copies"},
                         {"LNK_Finish", "OpenFinishing"},
                         {"LNK_FinishAgain", "OpenFinishingAgain"},
                         {"BTN_Finish", "OpenFinishing"},
                         {"CMB_Staple", "Staple"}};
    tdm_.favoriteIds["DLG_Finish"] = "DLG_FinishFavorite";
    // Tabs are named through the kind "Name", the favorites form of the dialog through
    // "FavoriteName". Each number needs its text in `dllStrings` below.
    tdm_.itemStrings[{"TAB_Basic", "Name"}] = 1;
    tdm_.itemStrings[{"TAB_T010_SpecialPages", "Name"}] = 2;
    tdm_.itemStrings[{"DLG_FinishFavorite", "FavoriteName"}] = 3;
    tdm_.itemStrings[{"TAB_Empty", "Name"}] = 4;
    tdm_.dllStrings = {{1, u"&Basic"}, {2, u"Special Pages"}, {3, u"Finishing"}, {4, u"Empty"}};
    tdm_.current["Staple"] = "Off";
    tdm_.current["wmName"] = "";

    dialog_ = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    // The child id 0x100 must equal the number registered for "TV_D048_FavoriteTreeView" below,
    // since that is how the name leads to this window.
    tree_ = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 150, dialog_,
                            reinterpret_cast<HMENU>(0x100), nullptr, nullptr);
    ASSERT_NE(tree_, nullptr);
    tdm_.resources["TV_D048_FavoriteTreeView"] = 0x100;
  }
  void TearDown() override {
    // Destroying the parent destroys the tree control with it, so `tree_` needs no call of its
    // own.
    DestroyWindow(dialog_);
    ReleaseSPDisplayInfoRegistry();
    FavoriteStoreTest::TearDown();
  }

  // Adds to `tdm_` only, unlike AddFeature, which fills `dm_`, and also sets the input type. The
  // storage kind is always "OEMDM".
  void AddTreeFeature(const std::string& feature, const char* inputType, const char* defaultOption) {
    tdm_.features.push_back(feature);
    tdm_.featureAttributes[{feature, "*OEMDataType:"}] = {"OEMDM"};
    tdm_.featureAttributes[{feature, "DefaultOption"}] = {defaultOption};
    tdm_.featureAttributes[{feature, "*InputType:"}] = {inputType};
  }

  // A working list of the store's entries and two read from files, the
  // last one selected.
  std::unique_ptr<CFavoriteDataCache> Cache(std::map<std::string, std::u16string> values) {
    auto cache = std::make_unique<CFavoriteDataCache>(&tdm_);
    auto entry = std::make_unique<FavoriteEntry>();
    // "Plain" gets no values, in contrast to "Saved", which takes those the caller passes.
    entry->storedName = entry->name = u"Plain";
    cache->AppendEntry(std::move(entry));
    entry = std::make_unique<FavoriteEntry>();
    entry->storedName = entry->name = u"Saved";
    entry->values = std::move(values);
    cache->AppendEntry(std::move(entry));
    // The index is looked up by name, so the selection holds whatever number of entries stands
    // before "Saved".
    cache->SetSelectedIndex(cache->IndexOf(u"Saved"));
    return cache;
  }

  TreeDataMgr tdm_;
  HWND dialog_ = nullptr;
  HWND tree_ = nullptr;
};
}  // namespace sheetui::testing
