#include "ui/favorites/favorite_tree_view.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <fstream>
#include <iterator>
#include <typeinfo>

#include "compat/common_controls.h"
#include "compat/testing/source_tree.h"
#include "framework/platform/host_detection.h"
#include "ui/dialogs/sub_class_base.h"
#include "ui/specialpages/sp_display_info_registry.h"
#include "ui/testing/favorites_fixture.h"

namespace sheetui {
namespace {

// The scripted data manager with the layout of a small document sheet and
// a snapshot of its current options.
class TreeDataMgr : public testing::ScriptedDataMgr {
 public:
  std::map<std::string, std::list<std::string>> tabs;
  std::map<std::string, int32_t> types;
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
  bool EnumLayoutTree(const std::string& item, std::list<std::string>& names, bool sorted) override {
    return EnumLayout(item, names, sorted);
  }
  int32_t GetLayoutTypeID(const std::string& item) override {
    const auto it = types.find(item);
    return it == types.end() ? 12 : it->second;
  }
  std::string GetLayoutAttrID(const std::string& attribute, const std::string& item) override {
    const auto it = favoriteIds.find(item);
    return attribute == "*FavoriteID:" && it != favoriteIds.end() ? it->second : std::string();
  }
  bool GetResource(const std::string& item, const std::string& kind, std::u16string& module, UINT& id) override {
    const auto it = itemStrings.find({item, kind});
    if (it == itemStrings.end()) return ScriptedDataMgr::GetResource(item, kind, module, id);
    module.clear();
    id = it->second;
    return true;
  }
  bool GetFeatureDisplayName(const std::string& feature, std::u16string& name) override {
    if (feature == throwingFeature) throw std::runtime_error("display name");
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
    current = std::map<std::string, std::string>(snapshot.begin(), snapshot.end());
  }
};

// A tree window that notes the insertions and the scrolls asked of it.
class NotingTree : public CSubClassBase {
 public:
  std::vector<std::string> notes;
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == TVM_INSERTITEMW) {
      const auto* insert = reinterpret_cast<const TVINSERTSTRUCTW*>(lParam);
      notes.push_back(std::string("insert ") + (insert->hParent == TVI_ROOT ? "root" : "child") +
                      (insert->hInsertAfter == TVI_LAST ? " last " : " other ") +
                      Kppf::WideToUtf8(insert->item.pszText));
    }
    const LRESULT answer = CSubClassBase::WindowProc(window, message, wParam, lParam);
    if (message == TVM_SELECTITEM && wParam == TVGN_FIRSTVISIBLE)
      notes.push_back(lParam == SendMessageW(window, TVM_GETNEXTITEM, TVGN_ROOT, 0) ? "top" : "not top");
    if (message == TVM_DELETEITEM && reinterpret_cast<HTREEITEM>(lParam) == TVI_ROOT) notes.push_back("clear");
    return answer;
  }
};

// An item of the tree window read back: "*text" lines, "+" in front of an
// expanded item, children indented by two blanks.
std::string ReadTree(HWND tree, HTREEITEM parent = nullptr, int depth = 0) {
  std::string shown;
  auto item = reinterpret_cast<HTREEITEM>(
      SendMessageW(tree, TVM_GETNEXTITEM, parent ? TVGN_CHILD : TVGN_ROOT, reinterpret_cast<LPARAM>(parent)));
  while (item) {
    WCHAR text[128] = {};
    TVITEMW record{};
    record.mask = TVIF_TEXT;
    record.hItem = item;
    record.pszText = text;
    record.cchTextMax = 128;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&record));
    const auto state = static_cast<UINT>(
        SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED));
    shown += std::string(2 * depth, ' ') + ((state & TVIS_EXPANDED) ? "+" : "") + Kppf::WideToUtf8(text) + "\n";
    shown += ReadTree(tree, item, depth + 1);
    item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
  }
  return shown;
}

class FavoriteTreeViewTest : public testing::FavoriteStoreTest {
 protected:
  void SetUp() override {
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
    AddTreeFeature("Staple", "PickOne", "Off");
    tdm_.featureAttributes[{"Duplex", "*InputType:"}] = {"PickOne"};
    tdm_.featureAttributes[{"Copies", "*InputType:"}] = {"Integer"};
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
    tdm_.types = {{"TAB_Basic", 4}, {"TAB_T010_SpecialPages", 4}, {"TAB_Empty", 4}, {"DLG_Finish", 2}, {"DLG_FinishFavorite", 2},
                  {"BTN_Finish", 20}};
    tdm_.layout["TAB_Basic"] = {"CMB_T003_SelectFavoriteName", "CMB_Duplex", "CHK_Duplex", "EDT_Copies",
                                "LNK_Finish", "LNK_FinishAgain", "BTN_Finish"};
    // The dialog as the tree shows it: the layout item its "*FavoriteID:"
    // names.
    tdm_.layout["DLG_Finish"] = {"CMB_Duplex"};
    tdm_.layout["DLG_FinishFavorite"] = {"CMB_Staple"};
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
    tdm_.itemStrings[{"TAB_Basic", "Name"}] = 1;
    tdm_.itemStrings[{"TAB_T010_SpecialPages", "Name"}] = 2;
    tdm_.itemStrings[{"DLG_FinishFavorite", "FavoriteName"}] = 3;
    tdm_.itemStrings[{"TAB_Empty", "Name"}] = 4;
    tdm_.dllStrings = {{1, u"&Basic"}, {2, u"Special Pages"}, {3, u"Finishing"}, {4, u"Empty"}};
    tdm_.current["Staple"] = "Off";
    tdm_.current["wmName"] = "";

    dialog_ = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    tree_ = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 150, dialog_,
                            reinterpret_cast<HMENU>(0x100), nullptr, nullptr);
    ASSERT_NE(tree_, nullptr);
    tdm_.resources["TV_D048_FavoriteTreeView"] = 0x100;
  }
  void TearDown() override {
    DestroyWindow(dialog_);
    ReleaseSPDisplayInfoRegistry();
    FavoriteStoreTest::TearDown();
  }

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
    entry->storedName = entry->name = u"Plain";
    cache->AppendEntry(std::move(entry));
    entry = std::make_unique<FavoriteEntry>();
    entry->storedName = entry->name = u"Saved";
    entry->values = std::move(values);
    cache->AppendEntry(std::move(entry));
    cache->SetSelectedIndex(cache->IndexOf(u"Saved"));
    return cache;
  }

  TreeDataMgr tdm_;
  HWND dialog_ = nullptr;
  HWND tree_ = nullptr;
};

TEST_F(FavoriteTreeViewTest, TheTreeShowsTheSavedSettingExpandedDownToItsValues) {
  auto cache = Cache({{"Duplex", u"DuplexLongEdge"}});
  CTreeView_Favorite view(nullptr, &tdm_, dialog_, "TV_D048_FavoriteTreeView", cache.get());
  ASSERT_TRUE(view.Initialize(nullptr));
  const auto before = tdm_.current;
  view.InitDisplay(nullptr);
  EXPECT_EQ(ReadTree(tree_),
            "+Basic\n"
            "  *Duplex : Long Edge\n"
            "  Copies : 1\n"
            "  Finishing\n"
            "    Staple : None\n"
            "Special Pages\n");
  // The tree was built under the saved setting, and the model put back.
  EXPECT_EQ(tdm_.duplexWhileBuilt, "DuplexLongEdge");
  EXPECT_EQ(tdm_.current, before);
  EXPECT_EQ(view.GetShownName(), u"Saved");
}

TEST_F(FavoriteTreeViewTest, ADeepValueExpandsEveryAncestorAndDefaultsStayCollapsed) {
  auto cache = Cache({{"Staple", u"Corner"}});
  CTreeView_Favorite view(nullptr, &tdm_, dialog_, "TV_D048_FavoriteTreeView", cache.get());
  ASSERT_TRUE(view.Initialize(nullptr));
  view.InitDisplay(nullptr);
  EXPECT_EQ(ReadTree(tree_),
            "+Basic\n"
            "  Duplex : Off\n"
            "  Copies : 1\n"
            "  +Finishing\n"
            "    *Staple : Corner\n"
            "Special Pages\n");

  // Another entry without values: rebuilt, fully collapsed.
  cache->SetSelectedIndex(cache->IndexOf(u"Plain"));
  view.Refresh(nullptr);
  EXPECT_EQ(ReadTree(tree_),
            "Basic\n"
            "  Duplex : Off\n"
            "  Copies : 1\n"
            "  Finishing\n"
            "    Staple : None\n"
            "Special Pages\n");
}

TEST_F(FavoriteTreeViewTest, RenamingTheShownEntryRebuildsNothing) {
  auto cache = Cache({});
  CTreeView_Favorite view(nullptr, &tdm_, dialog_, "TV_D048_FavoriteTreeView", cache.get());
  ASSERT_TRUE(view.Initialize(nullptr));
  view.InitDisplay(nullptr);
  const auto first = SendMessageW(tree_, TVM_GETNEXTITEM, TVGN_ROOT, 0);
  ASSERT_NE(first, 0);
  cache->GetSelectedEntry()->name = u"Renamed";
  view.Refresh(nullptr);
  EXPECT_EQ(SendMessageW(tree_, TVM_GETNEXTITEM, TVGN_ROOT, 0), first);
  // Another entry rebuilds the items.
  cache->SetSelectedIndex(cache->IndexOf(u"Plain"));
  view.Refresh(nullptr);
  EXPECT_NE(SendMessageW(tree_, TVM_GETNEXTITEM, TVGN_ROOT, 0), first);
}

TEST_F(FavoriteTreeViewTest, TheModelIsPutBackWhenANodeThrows) {
  auto cache = Cache({{"Duplex", u"DuplexLongEdge"}, {"Staple", u"Corner"}});
  CTreeView_Favorite view(nullptr, &tdm_, dialog_, "TV_D048_FavoriteTreeView", cache.get());
  ASSERT_TRUE(view.Initialize(nullptr));
  const auto before = tdm_.current;
  tdm_.throwingFeature = "Staple";
  EXPECT_THROW(view.InitDisplay(nullptr), std::runtime_error);
  EXPECT_EQ(tdm_.current, before);
  EXPECT_EQ(tdm_.duplexWhileBuilt, "DuplexLongEdge");
}

TEST_F(FavoriteTreeViewTest, ColourComponentsWatermarkItemsAndSpecialPages) {
  AddTreeFeature("wmColor", "Integer", "255");
  AddTreeFeature("wmName", "String", "");
  AddTreeFeature("wmOpen", "String", "");
  tdm_.featureNames["wmColor"] = u"Colour";
  tdm_.featureNames["wmOpen"] = u"Watermark";
  tdm_.tabs["DOCPROP"] = {"TAB_Watermark", "TAB_T010_SpecialPages"};
  tdm_.types["TAB_Watermark"] = 4;
  tdm_.layout["TAB_Watermark"] = {"CMB_Color", "ND_T014_OpenEditWatermark"};
  tdm_.itemFeatures["CMB_Color"] = "wmColor";
  tdm_.itemFeatures["ND_T014_OpenEditWatermark"] = "wmOpen";
  tdm_.itemStrings[{"TAB_Watermark", "Name"}] = 5;
  tdm_.dllStrings[5] = u"Watermark";
  std::ifstream in(compat::testing::SourceDir() / "framework/settings/testdata/special_pages_summary.bin",
                   std::ios::binary);
  tdm_.stored["SpecialPagesSummary"] =
      std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  ASSERT_FALSE(tdm_.stored["SpecialPagesSummary"].empty());
  tdm_.strings[54437] = u"Cover";
  tdm_.strings[54439] = u"Insert";
  tdm_.strings[54440] = u"Exception";

  // Blue differs from the default (red 255), red and green do not; no
  // watermark is named, so its editor's item is not shown.
  auto cache = Cache({{"wmColor", u"16711935"}});
  CTreeView_Favorite view(nullptr, &tdm_, dialog_, "TV_D048_FavoriteTreeView", cache.get());
  ASSERT_TRUE(view.Initialize(nullptr));
  view.InitDisplay(nullptr);
  const std::string shown = ReadTree(tree_);
  EXPECT_EQ(shown.substr(0, shown.find("+Special Pages")),
            "+Watermark\n"
            "  +Colour\n"
            "    R : 255\n"
            "    G : 0\n"
            "    *B : 255\n");
  // One element node per special page of the setting; they are marked, so
  // the group is expanded.
  EXPECT_EQ(shown.substr(shown.find("+Special Pages")),
            "+Special Pages\n"
            "   : Cover : ; , , \n"
            "  3 : Insert : 2; , , \n"
            "  5-7 : Exception : ; , , \n");

  // A saved setting that names a watermark shows the editor's item.
  cache->GetSelectedEntry()->values["wmName"] = u"Draft";
  cache->GetSelectedEntry()->storedName = u"Saved again";
  view.Refresh(nullptr);
  EXPECT_NE(ReadTree(tree_).find("  Watermark : \n"), std::string::npos) << ReadTree(tree_);
}

TEST_F(FavoriteTreeViewTest, ItemsGoInDepthFirstAsLastChildrenAndTheTreeScrollsToTheTop) {
  NotingTree noting;
  ASSERT_TRUE(noting.Attach(tree_));
  auto cache = Cache({});
  CTreeView_Favorite view(nullptr, &tdm_, dialog_, "TV_D048_FavoriteTreeView", cache.get());
  ASSERT_TRUE(view.Initialize(nullptr));
  view.InitDisplay(nullptr);
  EXPECT_EQ(noting.notes, (std::vector<std::string>{"clear", "insert root last Basic", "insert child last Duplex : Off",
                                                    "insert child last Copies : 1", "insert child last Finishing",
                                                    "insert child last Staple : None",
                                                    "insert root last Special Pages", "top"}));
  noting.notes.clear();
  view.Refresh(nullptr);  // the same entry: nothing is asked of the tree
  EXPECT_TRUE(noting.notes.empty());
}

TEST_F(FavoriteTreeViewTest, TheFactoryLeavesOutWhatAFavoriteCannotShow) {
  auto cache = Cache({});
  CFavNodeCreator creator(nullptr, &tdm_, cache.get());
  tdm_.current["wmName"] = "";
  const bool vista = Kppf::IsWindowsVistaOrLater();
  struct Case {
    FavNodeRecord record;
    bool made;
  } cases[] = {
      {{20, "BTN_Save", "", "DLG_D058_SaveSetting"}, false},
      {{11, "CMB_T003_SelectFavoriteName", "FavoriteCurrentSelName", ""}, false},
      {{12, "TXT_T016_OutputBin", "", ""}, false},
      {{24, "MN_Item", "", "MN_SelectWatermark"}, false},
      {{28, "ND_T014_OpenEditWatermark", "wmOpen", ""}, false},
      // The document monitor's library is not there to start.
      {{28, "ND_T007_UseDocumentMonitor_Favorite", "UseDocumentMonitor", ""}, false},
      {{28, "ND_T007_UseDocumentMonitor_Favorite", "Other", ""}, true},
      {{28, "ND_T007_CheckBufferSize_Favorite", "CheckBufferSize", ""}, !vista},
      {{28, "ND_T007_CheckBufferSize", "CheckBufferSize", ""}, true},
      {{11, "CMB_Duplex", "Duplex", ""}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(creator.CreateNode(dialog_, c.record, tree_) != nullptr, c.made) << c.record.itemName;

  // The kinds, and the layout item a target's node stands for.
  auto number = creator.CreateNode(dialog_, {11, "EDT_Copies", "Copies", ""}, tree_);
  EXPECT_NE(dynamic_cast<CNodeItem_Favorite_Number*>(number.get()), nullptr);
  auto group = creator.CreateNode(dialog_, {4, "", "", "TAB_T010_SpecialPages"}, tree_);
  ASSERT_NE(dynamic_cast<CNodeItem_Favorite_SpecialPages*>(group.get()), nullptr);
  EXPECT_TRUE(static_cast<CNodeItem_Favorite_SpecialPages*>(group.get())->IsGroup());
  auto dialog = creator.CreateNode(dialog_, {12, "LNK_Finish", "OpenFinishing", "DLG_Finish"}, tree_);
  ASSERT_NE(dialog, nullptr);
  const CNodeItem_Favorite& made = *dialog;
  EXPECT_EQ(typeid(made), typeid(CNodeItem_Favorite));
  EXPECT_EQ(dialog->GetName(), "DLG_FinishFavorite");
  auto plain = creator.CreateNode(dialog_, {12, "LNK_Other", "OpenOther", "DLG_Other"}, tree_);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetName(), "DLG_Other");
}

TEST_F(FavoriteTreeViewTest, MarginEntriesShowOnlyWhileTheSettingSpecifiesThem) {
  for (const char* feature : {"MarginsEntry1_PaperSize", "MarginsEntry2_PaperSize", "MarginsOther"})
    AddTreeFeature(feature, "PickOne", "NotDefined");
  AddTreeFeature("SpecifyMargins", "PickOne", "Off");
  AddTreeFeature("SpecifyMarginsPaperSize", "PickOne", "Off");
  tdm_.AddOption("MarginsEntry1_PaperSize", "A4", u"A4 (210 x 297)");
  tdm_.AddOption("MarginsEntry1_PaperSize", "NotDefined", u"unknown");
  tdm_.featureNames["MarginsEntry_OtherSize"] = u"Other &Sizes";
  tdm_.tabs["DOCPROP"] = {"TAB_Margins"};
  tdm_.types["TAB_Margins"] = 4;
  tdm_.layout["TAB_Margins"] = {"ND_M1", "ND_M2", "ND_D071_Margins_PaperSize"};
  tdm_.itemFeatures["ND_M1"] = "MarginsEntry1_PaperSize";
  tdm_.itemFeatures["ND_M2"] = "MarginsEntry2_PaperSize";
  tdm_.itemFeatures["ND_D071_Margins_PaperSize"] = "MarginsOther";
  tdm_.itemStrings[{"TAB_Margins", "Name"}] = 6;
  tdm_.itemStrings[{"ND_D071_Margins_PaperSize", "Name"}] = 7;
  tdm_.dllStrings[6] = u"Margins";
  tdm_.dllStrings[7] = u"Per &paper";
  struct Case {
    std::map<std::string, std::u16string> values;
    const char* tree;
  } cases[] = {
      {{{"MarginsEntry1_PaperSize", u"A4"}}, ""},
      {{{"SpecifyMargins", u"On"}, {"MarginsEntry1_PaperSize", u"A4"}}, "Margins\n  Per paper\n"},
      {{{"SpecifyMargins", u"On"}, {"SpecifyMarginsPaperSize", u"On"}, {"MarginsEntry1_PaperSize", u"A4"}},
       "+Margins\n  *A4 (210 x 297)\n  Other &Sizes\n"},
  };
  for (const Case& c : cases) {
    auto cache = Cache(c.values);
    CTreeView_Favorite view(nullptr, &tdm_, dialog_, "TV_D048_FavoriteTreeView", cache.get());
    view.Initialize(nullptr);
    view.InitDisplay(nullptr);
    EXPECT_EQ(ReadTree(tree_), c.tree);
    SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  }
}

TEST_F(FavoriteTreeViewTest, APropertySheetShowsItsPagesAsInnerNodes) {
  tdm_.tabs["DOCPROP"] = {"PS_Sheet"};
  tdm_.types["PS_Sheet"] = 3;
  tdm_.types["PG_One"] = 4;
  tdm_.types["PG_Two"] = 4;
  tdm_.layout["PS_Sheet"] = {"PG_One", "PG_Two"};
  tdm_.layout["PG_One"] = {"CMB_Duplex"};
  tdm_.layout["PG_Two"] = {"EDT_Copies", "CHK_Duplex"};
  tdm_.itemStrings[{"PS_Sheet", "Name"}] = 8;
  tdm_.itemStrings[{"PG_One", "Name"}] = 9;
  tdm_.itemStrings[{"PG_Two", "FavoriteName"}] = 10;
  tdm_.itemStrings[{"PG_Two", "Name"}] = 9;
  tdm_.dllStrings[8] = u"Sheet";
  tdm_.dllStrings[9] = u"One";
  tdm_.dllStrings[10] = u"Two";
  auto cache = Cache({{"Copies", u"2"}});
  CTreeView_Favorite view(nullptr, &tdm_, dialog_, "TV_D048_FavoriteTreeView", cache.get());
  ASSERT_TRUE(view.Initialize(nullptr));
  view.InitDisplay(nullptr);
  // Each page filters its own controls: Duplex shows on both.
  EXPECT_EQ(ReadTree(tree_),
            "+Sheet\n"
            "  One\n"
            "    Duplex : Off\n"
            "  +Two\n"
            "    *Copies : 2\n"
            "    Duplex : Off\n");
}

TEST_F(FavoriteTreeViewTest, TheTitleIsTheTreeItemsNameAndTheTitleString) {
  const HWND title = CreateWindowExW(0, u"Static", u"", WS_CHILD, 0, 160, 100, 14, dialog_,
                                     reinterpret_cast<HMENU>(0x101), nullptr, nullptr);
  ASSERT_NE(title, nullptr);
  tdm_.itemStrings[{"TV_D048_FavoriteTreeView", "Title"}] = 0x101;
  tdm_.itemStrings[{"TV_D048_FavoriteTreeView", "Name"}] = 11;
  tdm_.dllStrings[11] = u"&Settings";
  auto cache = Cache({});
  for (const char16_t* suffix : {u":", static_cast<const char16_t*>(nullptr)}) {
    if (suffix) tdm_.strings[3] = suffix;
    else tdm_.strings.erase(3);
    CTreeView_Favorite view(nullptr, &tdm_, dialog_, "TV_D048_FavoriteTreeView", cache.get());
    ASSERT_TRUE(view.Initialize(nullptr));
    view.InitDisplay(nullptr);
    WCHAR text[64] = {};
    GetWindowTextW(title, text, 64);
    EXPECT_EQ(std::u16string(text), suffix ? u"&Settings:" : u"&Settings");
  }
}

TEST_F(FavoriteTreeViewTest, WithoutANodeTheControlIsHidden) {
  tdm_.tabs["DOCPROP"] = {"TAB_Empty"};
  auto cache = Cache({});
  CTreeView_Favorite view(nullptr, &tdm_, dialog_, "TV_D048_FavoriteTreeView", cache.get());
  EXPECT_FALSE(view.Initialize(nullptr));
  view.InitDisplay(nullptr);
  EXPECT_EQ(ReadTree(tree_), "");
  EXPECT_FALSE(IsWindowVisible(tree_));
}

}  // namespace
}  // namespace sheetui
