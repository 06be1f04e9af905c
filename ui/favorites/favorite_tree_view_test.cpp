/*
 * Checks the settings tree by building it against the fixture's data manager `tdm_` and a tree
 * control, then comparing a text dump of that control with expected lines. In a dump two spaces
 * stand for one level, "+" for an expanded item and "*" for a value the saved setting holds
 * itself. The usual path is to fill the tables of `tdm_`, make a cache from the saved values,
 * construct the view, then call Initialize before InitDisplay; Refresh follows when the cache has
 * changed. The factory tests skip the view and call CreateNode directly. Tables and selection must
 * be set before the call that builds the tree, as nodes read them while it is built.
 */
#include "ui/favorites/favorite_tree_view.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "compat/common_controls.h"
#include "compat/testing/module.h"
#include "compat/testing/source_tree.h"
#include "compat/testing/test_system.h"
#include "framework/platform/host_detection.h"
#include "framework/testing/outside_library_helpers.h"
#include "ui/testing/favorite_tree_fixture.h"
#include "ui/testing/doc_monitor_install.h"

namespace sheetui {
namespace {

using testing::NotingTree;
using testing::ReadTree;
using FavoriteTreeViewTest = testing::FavoriteTreeTest;


// Only Duplex is saved, so its mark expands Basic. Finishing has a child too, but Staple shows a
// default, so the item stays collapsed and has no "+".
TEST_F(FavoriteTreeViewTest, TheTreeShowsTheSavedSettingExpandedDownToItsValues) {
  auto cache = Cache({{"Duplex", u"DuplexLongEdge"}});
  CTreeView_Favorite view(nullptr, &tdm_, dialog_, "TV_D048_FavoriteTreeView", cache.get());
  ASSERT_TRUE(view.Initialize(nullptr));
  // `auto` makes a copy here, so the later comparison is with the values from before the build and
  // not with the live model.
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

// Staple lies two levels below its tab. Its mark goes up one node at a time as each InsertItem
// finds a marked child: Staple marks Finishing, Finishing marks Basic, and both are expanded.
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
  // Changing the selected index touches only the cache. Refresh sees a stored name other than the
  // one shown, so the old items go, and neither a "+" nor a "*" of the first entry may be left
  // over.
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
  // The handle of the first root item serves as the identity of one build: the same handle after
  // Refresh means that the items were left alone.
  const auto first = SendMessageW(tree_, TVM_GETNEXTITEM, TVGN_ROOT, 0);
  ASSERT_NE(first, 0);
  // Only `name` changes. CollectChanges compares the stored name, so the entry still counts as the
  // one already shown.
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
  // Staple is reached after Duplex and below Finishing, so the exception leaves from inside nested
  // nodes while the model holds the saved values.
  tdm_.throwingFeature = "Staple";
  EXPECT_THROW(view.InitDisplay(nullptr), std::runtime_error);
  EXPECT_EQ(tdm_.current, before);
  // Shows that the saved values really were in the model before the throw; without this, a build
  // that never set them would pass the comparison above as well.
  EXPECT_EQ(tdm_.duplexWhileBuilt, "DuplexLongEdge");
}

TEST_F(FavoriteTreeViewTest, ColourComponentsWatermarkItemsAndSpecialPages) {
  // Colours are split with red in the lowest byte. The default 255 is 0x0000FF: red 255, green 0,
  // blue 0. The 16711935 saved below is 0xFF00FF: red 255, green 0, blue 255. Only the blue
  // component differs, so only "B" gets a star, which then expands the colour node and its tab.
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
  // A stream that failed to open would give an empty vector and no special pages; stopping here
  // points to the test data instead of to a wrong tree.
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
  // The dump is cut at "+Special Pages" so that the two tabs are checked apart. If the group were
  // not expanded, the text would not be found and the second `substr` would throw for a position
  // past the end.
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
  // The stored name has to change along with the values, because Refresh compares nothing else;
  // with the old name the added "wmName" would not lead to a rebuild.
  cache->GetSelectedEntry()->storedName = u"Saved again";
  view.Refresh(nullptr);
  // The two leading spaces tell the editor's item from the top node, which is also called
  // Watermark. The item has an empty value and no star, since the setting holds "wmName" but not
  // "wmOpen".
  EXPECT_NE(ReadTree(tree_).find("  Watermark : \n"), std::string::npos) << ReadTree(tree_);
}

TEST_F(FavoriteTreeViewTest, ItemsGoInDepthFirstAsLastChildrenAndTheTreeScrollsToTheTop) {
  NotingTree noting;
  // Attached before the view exists, so that the clearing of the tree is noted too.
  ASSERT_TRUE(noting.Attach(tree_));
  auto cache = Cache({});
  CTreeView_Favorite view(nullptr, &tdm_, dialog_, "TV_D048_FavoriteTreeView", cache.get());
  ASSERT_TRUE(view.Initialize(nullptr));
  view.InitDisplay(nullptr);
  // A parent goes in before its children because they need its item handle, and a subtree is
  // finished before the next sibling: Staple follows Finishing directly, ahead of Special Pages.
  // Scrolling to the top comes last, after all insertions.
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
  // The factory reads the watermark name from the model as it stands, so this value decides
  // whether the watermark editor's item is made.
  tdm_.current["wmName"] = "";
  // The buffer-size row has a different result by Windows version, so its expectation is worked
  // out at run time.
  const bool vista = Kppf::IsWindowsVistaOrLater();
  // A record lists a number, the item name, the bound feature and the target. Neighbouring rows
  // differ in one field to show what decides: the document monitor item is made once its feature
  // is "Other", and the buffer-size item is made on every version once its name lacks "_Favorite".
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
  // Neither an item name nor a feature is given, so the target alone selects the special pages
  // kind. CreateNode's `element` defaults to null, which makes the node the group.
  auto group = creator.CreateNode(dialog_, {4, "", "", "TAB_T010_SpecialPages"}, tree_);
  ASSERT_NE(dynamic_cast<CNodeItem_Favorite_SpecialPages*>(group.get()), nullptr);
  EXPECT_TRUE(static_cast<CNodeItem_Favorite_SpecialPages*>(group.get())->IsGroup());
  auto dialog = creator.CreateNode(dialog_, {12, "LNK_Finish", "OpenFinishing", "DLG_Finish"}, tree_);
  ASSERT_NE(dialog, nullptr);
  // `typeid` on a reference to a polymorphic object gives its dynamic type, so the check demands
  // exactly the generic class; a `dynamic_cast` would accept a derived kind as well.
  const CNodeItem_Favorite& made = *dialog;
  EXPECT_EQ(typeid(made), typeid(CNodeItem_Favorite));
  // The node is named after the target and not after the record's item "LNK_Finish". "DLG_Finish"
  // gets the "Favorite" suffix, while "DLG_Other" below is used unchanged.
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
  // With margins "Off" no entry shows and the tab goes with them. With only "SpecifyMargins" on,
  // the generic text appears without its access key and, having no mark, leaves the tab collapsed.
  // With both on, the A4 entry is starred, the second entry is left out as "NotDefined", and the
  // other sizes show their display name with its "&" kept.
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
    // The result is not asserted, because the first case leaves the view without a node and
    // Initialize then returns false.
    view.Initialize(nullptr);
    view.InitDisplay(nullptr);
    EXPECT_EQ(ReadTree(tree_), c.tree);
    // The control belongs to the fixture and outlives each view, so it is emptied to keep one
    // case's items out of the next dump.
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
  // This page has both strings, 10 "Two" and 9 "One". The dump shows "Two", so "FavoriteName" goes
  // before "Name"; the first page has only "Name" and falls back to it.
  tdm_.itemStrings[{"PG_Two", "FavoriteName"}] = 10;
  tdm_.itemStrings[{"PG_Two", "Name"}] = 9;
  tdm_.dllStrings[8] = u"Sheet";
  tdm_.dllStrings[9] = u"One";
  tdm_.dllStrings[10] = u"Two";
  // Copies is only on the second page, so the mark expands that page and the sheet but leaves the
  // first page collapsed.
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
  // For a child window the menu argument is its control id. The "Title" entry below holds the same
  // 0x101, which ties this static control to the tree item as the place for its title.
  const HWND title = CreateWindowExW(0, u"Static", u"", WS_CHILD, 0, 160, 100, 14, dialog_,
                                     reinterpret_cast<HMENU>(0x101), nullptr, nullptr);
  ASSERT_NE(title, nullptr);
  tdm_.itemStrings[{"TV_D048_FavoriteTreeView", "Title"}] = 0x101;
  tdm_.itemStrings[{"TV_D048_FavoriteTreeView", "Name"}] = 11;
  tdm_.dllStrings[11] = u"&Settings";
  auto cache = Cache({});
  // The first round supplies string 3 as ":", the second removes it, so that the title is also
  // checked when the suffix cannot be loaded. The "&" stays in both.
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
  // The tab has nothing laid out below it here, so it gets no node and the view has nothing to
  // show. InitDisplay is still called after the failed Initialize and must leave the tree empty.
  tdm_.tabs["DOCPROP"] = {"TAB_Empty"};
  auto cache = Cache({});
  CTreeView_Favorite view(nullptr, &tdm_, dialog_, "TV_D048_FavoriteTreeView", cache.get());
  EXPECT_FALSE(view.Initialize(nullptr));
  view.InitDisplay(nullptr);
  EXPECT_EQ(ReadTree(tree_), "");
  EXPECT_FALSE(IsWindowVisible(tree_));
}

// "IndependentScaling" has its node only while the preconfiguration file of
// the printer's driver shows it.
TEST_F(FavoriteTreeViewTest, IndependentScalingShowsOnlyWhenThePreconfigurationShowsIt) {
  AddTreeFeature("IndependentScaling", "PickOne", "Off");
  tdm_.AddOption("IndependentScaling", "Off", u"Off");
  tdm_.featureNames["IndependentScaling"] = u"Independent Scaling";
  tdm_.tabs["DOCPROP"] = {"TAB_Basic"};
  tdm_.layout["TAB_Basic"] = {"CMB_Duplex", "CHK_Scale"};
  tdm_.itemFeatures["CHK_Scale"] = "IndependentScaling";
  tdm_.current["IndependentScaling"] = "Off";
  // Each call makes a new cache and view, so the second call builds its nodes after the driver has
  // changed.
  auto shown = [&] {
    auto cache = Cache({});
    CTreeView_Favorite view(nullptr, &tdm_, dialog_, "TV_D048_FavoriteTreeView", cache.get());
    view.Initialize(nullptr);
    view.InitDisplay(nullptr);
    return ReadTree(tree_);
  };
  // The item already has a layout place, a feature, an option and a display name, so only the
  // preconfiguration can be what keeps it out.
  EXPECT_EQ(shown(), "Basic\n  Duplex : Off\n");

  // The driver with its preconfiguration file.
  std::ifstream in(compat::testing::SourceDir() / "ui/favorites/testdata/independent_scaling_shown.cfg");
  compat::testing::WriteHostFile(sys_.Host(u"C:\\drv\\fav.cfg"),
                                 std::string(std::istreambuf_iterator<char>(in), {}));
  // This is a copy of the spooler's record. Adding the path to it has no effect on the spooler
  // until AddDriver hands the record back.
  compat::SpoolerDriver driver = *sys_->spooler().FindDriver(kDriver);
  driver.dependentFiles.push_back(u"C:\\drv\\fav.cfg");
  ASSERT_TRUE(sys_->spooler().AddDriver(driver));
  EXPECT_EQ(shown(), "Basic\n  Duplex : Off\n  Independent Scaling : Off\n");
}

#ifdef KP_DOCMON_FAKE_PATH
// The document monitor's switch has a node only while its library starts,
// and the library is stopped again at once.
TEST_F(FavoriteTreeViewTest, TheDocumentMonitorNodeNeedsTheLibraryToStart) {
  HMODULE monitor = nullptr;
  testing::InstallDocumentMonitor(sys_, monitor);
  // The library's function fills three counters and needs a pointer for each; only starts and
  // stops are compared.
  auto counts = [&] {
    int inits = 0, uninits = 0, execs = 0;
    compat::ProcAs<void(int*, int*, int*)>(GetProcAddress(monitor, "QvdFakeCounts"))(&inits, &uninits, &execs);
    return std::make_pair(inits, uninits);
  };

  auto cache = Cache({});
  CFavNodeCreator creator(nullptr, &tdm_, cache.get());
  const FavNodeRecord record{28, "ND_T007_UseDocumentMonitor_Favorite", "UseDocumentMonitor", ""};
  EXPECT_NE(creator.CreateNode(dialog_, record, tree_), nullptr);
  // One CreateNode gives one start and one stop, so the node does not keep the library running.
  EXPECT_EQ(counts(), std::make_pair(1, 1));
  // A library that refuses to start for the flag 0.
  compat::ProcAs<void(DWORD)>(GetProcAddress(monitor, "QvdFakeRefuseFlag"))(0);
  EXPECT_EQ(creator.CreateNode(dialog_, record, tree_), nullptr);
  // Comes last because the functions looked up above lie in this module and must not be called
  // once it is released.
  FreeLibrary(monitor);
}
#endif

}  // namespace
}  // namespace sheetui
