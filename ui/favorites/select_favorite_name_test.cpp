/*
 * Checks the favorites combo, its display information and the entry store behind them with a
 * scripted data manager, a registry that can be wiped and message boxes that answer by themselves.
 * A test sets the model through dm_.current and the engine's answers through solveAnswers, stores
 * entries with AddUserEntry, runs a method and reads back the model, the recorded writes, the
 * boxes or the stored values. Built-ins take the first three places in the list unless the build
 * is customised, which is why a first user entry is expected at index 3. The table tests run their
 * rows on one fixture, so each row sets up again what it depends on.
 */
#include "ui/favorites/select_favorite_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "compat/testing/debug_output.h"
#include "ui/dialogs/msg_info.h"
#include "ui/favorites/favorite_from_reg.h"
#include "ui/testing/favorite_combo_fixture.h"

namespace sheetui {
namespace {

using testing::FavoriteComboTest;
using testing::TestFavoriteCombo;
using Solutions = std::vector<Kppf::CstSolution>;

// Each row applies one favorite and checks three results apart from each other: the model, the
// boxes shown and the stored entry. They can differ, as when cancelled corrections stay in the
// model but not in the entry.
TEST_F(FavoriteComboTest, ApplyingASavedSetting) {
  struct Case {
    const char* what;
    std::u16string name;
    bool customised;         // Duplex locked at "None" by the customisation
    bool hfEnabled;          // "IsEnableChangeHF" "True"
    Solutions corrections;   // the answer to "DocProp" = "OPEN"
    int reply;               // the answer to a box that asks
    // Only the features listed are checked; others may have changed without failing the row.
    std::map<std::string, std::string> settings;  // afterwards
    std::vector<std::string> boxes;
    // Compared as one whole string, so a value that is added, lost or moved fails the row. A
    // confirmed correction to Copies=1 leaves no Copies at all, because 1 is its default, while
    // PaperSize=Letter also brings the form name and type.
    std::string entry;       // the entry's values afterwards
  } cases[] = {
      {"every value set", u"Mine", false, false, {}, IDOK,
       {{"Duplex", "DuplexLongEdge"}, {"Copies", "3"}, {"PaperSize", "A4"}}, {},
       "Order=3 Comment=two Duplex=DuplexLongEdge Copies=3 HFDateToPrint=On HFDatePosition=BottomRight"},
      {"a customised build keeps the locked feature", u"Mine", true, false, {{"Copies", "1"}}, IDOK,
       {{"Duplex", "None"}, {"Copies", "1"}}, {"m112"},
       // Only two built-ins on a customised build.
       "Order=2 Comment=two Duplex=DuplexLongEdge Copies=3 HFDateToPrint=On HFDatePosition=BottomRight"},
      {"corrections confirmed are written back", u"Mine", false, false,
       {{"DocProp", "OPEN"}, {"Copies", "1"}, {"PaperSize", "Letter"}}, IDOK,
       {{"Copies", "1"}, {"PaperSize", "Letter"}, {"DocProp", "OPEN"}}, {"m59"},
       "Order=3 Comment=two Duplex=DuplexLongEdge HFDateToPrint=On HFDatePosition=BottomRight PaperSize=Letter "
       "SelectedFormName=Letter SelectedFormType=Fixed"},
      {"corrections cancelled are not", u"Mine", false, false, {{"DocProp", "OPEN"}, {"Copies", "1"}}, IDCANCEL,
       {{"Copies", "1"}}, {"m59"},
       "Order=3 Comment=two Duplex=DuplexLongEdge Copies=3 HFDateToPrint=On HFDatePosition=BottomRight"},
      {"a built-in is only told", u"Office Duplex", false, false, {{"Duplex", "None"}}, IDOK,
       {{"Duplex", "None"}}, {"m60"}, "Order=2"},
      {"insignificant corrections say nothing", u"Mine", false, false,
       {{"DocProp", "OPEN"}, {"DeviceCollate", "On"}, {"PageLayout_Poster", "Off"}}, IDOK,
       {{"DeviceCollate", "On"}, {"Copies", "3"}}, {},
       "Order=3 Comment=two Duplex=DuplexLongEdge Copies=3 HFDateToPrint=On HFDatePosition=BottomRight"},
      {"header and footer kept, the stored ones removed on OK", u"Mine", false, true, {{"DocProp", "OPEN"}}, IDOK,
       {{"HFDateToPrint", "Off"}, {"HFDatePosition", ""}, {"Copies", "3"}}, {"m59"},
       "Order=3 Comment=two Duplex=DuplexLongEdge Copies=3"},
      {"Standard sets every saved feature to its default", u"Standard", false, false, {}, IDOK,
       {{"Duplex", "None"}, {"Copies", "1"}, {"PaperSize", "A4"}, {"HFDateToPrint", "Off"}}, {}, "Order=0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A confirmed row rewrites the entry, so the store is wiped before each row and "Mine" is
    // added afresh below.
    sys_->registry().DeleteKey(HKEY_CURRENT_USER, StorePath());
    sys_->messageBoxes().Clear();
    sys_->messageBoxes().SetStandingReply(compat::MessageBoxReply{c.reply, false});
    // Without this the Duplex lock of the customised row would carry over to the rows after it.
    model_.globals.clear();
    model_.featureAttributes.clear();
    if (c.customised) {
      model_.globals["*CustomizedDriver:"] = "True";
      model_.featureAttributes[{"Duplex", "*CustomizeFlag:"}] = {"NotChange"};
      model_.featureAttributes[{"Duplex", "DefaultOption"}] = {"None"};
    }
    dm_.current["IsEnableChangeHF"] = c.hfEnabled ? "True" : "False";
    dm_.current["Duplex"] = "None";
    // 5 is neither the saved 3 nor the default 1, so the result shows whether Copies was set from
    // the entry, reset to its default or left alone.
    dm_.current["Copies"] = "5";
    dm_.current["HFDateToPrint"] = "Off";
    dm_.current["HFDatePosition"] = "TopLeft";
    // Only the second query, DocProp=OPEN, is given corrections here.
    dm_.solveAnswers = {{{"DocProp", "OPEN"}, c.corrections}};
    AddUserEntry(u"Mine", u"two", {{"Duplex", u"DuplexLongEdge"}, {"Copies", u"3"}, {"HFDateToPrint", u"On"},
                                   {"HFDatePosition", u"BottomRight"}});
    // Cleared after the setup, so that the logs hold just what ApplyFavorite causes.
    dm_.solveRequests.clear();
    dm_.writes.clear();
    TestFavoriteCombo combo(&dm_);
    combo.ApplyFavorite(c.name);
    if (c.customised) {
      // The free values are set before the corrections; the locked one never.
      using W = testing::ScriptedDataMgr::Write;
      const auto& w = dm_.writes;
      // The final Copies is 1, from the correction, so only the write log can show that 3 was set
      // before it.
      EXPECT_NE(std::find(w.begin(), w.end(), W{"Copies", "3"}), w.end());
      EXPECT_EQ(std::find(w.begin(), w.end(), W{"Duplex", "DuplexLongEdge"}), w.end());
    }
    for (const auto& [feature, option] : c.settings) EXPECT_EQ(Current(feature), option) << feature;
    EXPECT_EQ(Captions(), c.boxes);
    EXPECT_EQ(EntryValues(c.name), c.entry);
    // The values go in as they are; the engine is asked twice, in order.
    const std::vector<std::string> asked = {"DriverResolution=600", "DocProp=OPEN"};
    // The first query carries the DriverResolution in force at that moment, here 600; the second
    // always asks for DocProp=OPEN.
    if (!c.customised) EXPECT_EQ(dm_.solveRequests, asked);
  }
}

// DeviceCollate alone would raise no message. Copies is what makes the change relevant, and then
// the whole list of corrections goes to the box, which is why Collate is expected in the text too.
TEST_F(FavoriteComboTest, ConfirmationListsTheCorrections) {
  sys_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK, false});
  AddUserEntry(u"Mine", u"", {{"Copies", u"3"}});
  dm_.solveAnswers = {{{"DocProp", "OPEN"}, {{"DocProp", "OPEN"}, {"Copies", "1"}, {"DeviceCollate", "On"}}}};
  TestFavoriteCombo combo(&dm_);
  combo.ApplyFavorite(u"Mine");
  const auto boxes = sys_->messageBoxes().Shown();
  // An assertion that stops the test, because the lines below index the first box.
  ASSERT_EQ(boxes.size(), 1u);
  // The name paragraph, one line per change the message names, the close.
  EXPECT_NE(boxes[0].text.find(u"Mine changed"), std::u16string::npos);
  EXPECT_NE(boxes[0].text.find(u"Copies"), std::u16string::npos);
  EXPECT_NE(boxes[0].text.find(u"Collate"), std::u16string::npos);
  EXPECT_NE(boxes[0].text.find(u"keep Mine?"), std::u16string::npos);
}

// ApplyFavorite returns at its HasEntry check, so no value is written, the engine is not asked and
// no box appears.
TEST_F(FavoriteComboTest, AVanishedEntryDoesNothing) {
  TestFavoriteCombo combo(&dm_);
  dm_.writes.clear();
  combo.ApplyFavorite(u"Gone");
  EXPECT_TRUE(dm_.writes.empty());
  EXPECT_TRUE(dm_.solveRequests.empty());
  EXPECT_TRUE(sys_->messageBoxes().Shown().empty());
}

TEST_F(FavoriteComboTest, ASecretValueIsAppliedRevealedAndNeverLogged) {
  AddUserEntry(u"Mine", u"", {{"Pin", u"4711"}});
  // At rest only the protected form.
  EXPECT_EQ(EntryValues(u"Mine").find("Pin=4711"), std::string::npos);
  // Emptied after the entry is stored, so the check covers the output made while applying it.
  sys_->debugOutput().Clear();
  TestFavoriteCombo combo(&dm_);
  combo.ApplyFavorite(u"Mine");
  EXPECT_EQ(Current("Pin"), "4711");
  EXPECT_EQ(sys_->debugOutput().Joined().find(u"4711"), std::u16string::npos);
}

// Each row starts from a model equal to the favorite and changes at most one feature, so the flag
// can be traced to that feature.
TEST_F(FavoriteComboTest, ChangedFlag) {
  struct Case {
    const char* what;
    const char* pdl;
    // Laid over the matching values set in the loop; an empty map is the unchanged favorite.
    std::map<std::string, std::string> current;  // over the favorite's values
    const char* flag;
  } cases[] = {
      {"as saved", "PCL", {}, "False"},
      {"another resolution", "PCL", {{"Resolution", "1200"}}, "False"},
      {"another output bin", "PCL", {{"OutputBin", "Tray2"}}, "False"},
      {"another copy count", "PCL", {{"Copies", "9"}}, "True"},
      {"another value of a default feature", "PCL", {{"Duplex", "DuplexLongEdge"}}, "True"},
      {"the warnings under PCL", "PCL", {{"WarningDisplaying", "Off"}}, "False"},
      {"the warnings under QWL", "QWL", {{"WarningDisplaying", "Off"}}, "True"},
      {"the default font for an empty one", "PCL", {{"HFFont", "Arial"}}, "False"},
      {"another font", "PCL", {{"HFFont", "Courier"}}, "True"},
  };
  AddUserEntry(u"Mine", u"", {{"Copies", u"3"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A static call: what it forgets is not tied to one combo and would otherwise last from row to
    // row.
    CUICmd_Favorite::ForgetSavedFeatures();
    dm_.current["PDLKind"] = c.pdl;
    dm_.current["FavoriteCurrentSelName"] = "Mine";
    dm_.current["Copies"] = "3";
    // "Mine" stores only Copies. Duplex and the other features have to hold the values expected
    // for a feature the entry lacks, or the row "as saved" would already differ.
    dm_.current["Duplex"] = "None";
    dm_.current["Resolution"] = "600";
    dm_.current["OutputBin"] = "Auto";
    dm_.current["WarningDisplaying"] = "On";
    dm_.current["HFFont"] = "";
    for (const auto& [feature, option] : c.current) dm_.current[feature] = option;
    // A value the method does not write, so an expected "False" proves that the flag was really
    // set and not just left over.
    dm_.current["IsFavoriteChanged"] = "unset";
    TestFavoriteCombo combo(&dm_);
    combo.UpdateChangedFlag();
    EXPECT_EQ(Current("IsFavoriteChanged"), c.flag);
  }
}

// Covers both ways to index 0: an empty name that is replaced by the default's display name, and a
// name that no option has.
TEST_F(FavoriteComboTest, AnEmptyCurrentNameBecomesTheDefaultsDisplayName) {
  AddUserEntry(u"Mine", u"", {});
  dm_.optionNames[{"FavoriteDefaultList", "Standard"}] = u"Standard Settings";
  // The store is emptied and filled again after the display name is scripted, so the entries read
  // below were made with that name in place.
  sys_->registry().DeleteKey(HKEY_CURRENT_USER, StorePath());
  AddUserEntry(u"Mine", u"", {});
  dm_.current["FavoriteCurrentSelName"] = "";
  CDspInfo_SelectFavoriteName info(&dm_, nullptr);
  ASSERT_TRUE(info.SetFeature("FavoriteCurrentSelName"));
  // Three built-ins and "Mine", which therefore sits at index 3.
  ASSERT_EQ(info.GetOptionCount(), 4u);
  EXPECT_EQ(info.GetOptionText(3), u"Mine");
  // "Mine" first, so that the default's selection is a change.
  info.SetSelectedIndex(3);
  EXPECT_TRUE(info.SyncFromModel());
  EXPECT_EQ(info.GetSelectedIndex(), 0u);
  EXPECT_EQ(Current("FavoriteCurrentSelName"), "Standard Settings");
  // The same again: no change.
  EXPECT_FALSE(info.SyncFromModel());
  // A name no entry has selects the first.
  dm_.current["FavoriteCurrentSelName"] = "Mine";
  EXPECT_TRUE(info.SyncFromModel());
  // Finding "Mine" again at 3 moves the selection off 0, so that the fallback for "Nobody" below
  // counts as a change.
  EXPECT_EQ(info.GetSelectedIndex(), 3u);
  dm_.current["FavoriteCurrentSelName"] = "Nobody";
  EXPECT_TRUE(info.SyncFromModel());
  EXPECT_EQ(info.GetSelectedIndex(), 0u);
}

TEST_F(FavoriteComboTest, OptionsFollowTheStore) {
  CDspInfo_SelectFavoriteName info(&dm_, nullptr);
  ASSERT_TRUE(info.SetFeature("FavoriteCurrentSelName"));
  EXPECT_EQ(info.GetOptionCount(), 3u);
  // The names are the same as those SetFeature has just read, so nothing is refilled.
  EXPECT_FALSE(info.UpdateOptions());
  AddUserEntry(u"Mine", u"", {});
  EXPECT_TRUE(info.UpdateOptions());
  ASSERT_EQ(info.GetOptionCount(), 4u);
  // Options from the store have no keyword; they are told apart by text.
  EXPECT_EQ(info.GetOptionName(3), "");
  EXPECT_EQ(info.GetOptionText(3), u"Mine");
  EXPECT_EQ(info.GetOptionState(3), kOptionStateNormal);
  CUICmd_Favorite(&dm_).RenameEntry(u"Mine", u"Yours");
  // The count stays at 4 after the rename, so only the comparison of the texts can notice it.
  EXPECT_TRUE(info.UpdateOptions());
  EXPECT_EQ(info.GetOptionText(3), u"Yours");
}

TEST_F(FavoriteComboTest, TheMarkedNameIsCutToWholeCharacters) {
  // In code page 932 each of the three characters of the name takes two bytes.
  sys_->setAnsiCodePage(932);
  // Six bytes hold the bare name exactly, so it is the one-byte marker that forces the cut.
  dm_.featureAttributes[{"FavoriteCurrentSelName", "*MaxLength:"}] = {"6"};
  AddUserEntry(u"\u65E5\u672C\u8A9E", u"", {});
  TestFavoriteCombo combo(&dm_);
  ASSERT_TRUE(combo.GetDspInfo() == nullptr);
  combo.Initialize(nullptr);
  ASSERT_NE(combo.GetDspInfo(), nullptr);
  // Initialize attaches the display information; the options are filled only when the feature is
  // set.
  combo.GetDspInfo()->SetFeature("FavoriteCurrentSelName");
  const uint32_t index = 3;
  ASSERT_EQ(combo.GetDspInfo()->GetOptionText(index), u"\u65E5\u672C\u8A9E");
  dm_.current["IsFavoriteChanged"] = "False";
  // Without the changed flag the name is returned directly and does not pass through
  // FitToMaxLength.
  EXPECT_EQ(combo.BuildItemText(index, true), u"\u65E5\u672C\u8A9E");
  dm_.current["IsFavoriteChanged"] = "True";
  // "*" and two double-byte characters: 5 bytes, the third would make 7.
  EXPECT_EQ(combo.BuildItemText(index, true), u"*\u65E5\u672C");
  // The rows of the list never carry the marker.
  EXPECT_EQ(combo.BuildItemText(index, false), u"\u65E5\u672C\u8A9E");
  // Without a limit nothing is cut.
  dm_.featureAttributes.erase({"FavoriteCurrentSelName", "*MaxLength:"});
  EXPECT_EQ(combo.BuildItemText(index, true), u"*\u65E5\u672C\u8A9E");
}

TEST_F(FavoriteComboTest, IconsAndTooltips) {
  // The attribute hangs on the keyword "Office", while the icon is asked for by the displayed name
  // "Office Duplex"; the lookup has to get from one to the other.
  dm_.optionAttributes[{"FavoriteDefaultList", "Office", "*Bitmap:"}] = {"20511", "office.ico"};
  AddUserEntry(u"Mine", u"for letters", {});
  TestFavoriteCombo combo(&dm_);
  EXPECT_EQ(combo.GetItemIconId(u"Mine"), kFavoriteUserIcon);
  EXPECT_EQ(combo.GetItemIconId(u"Office Duplex"), 20511u);
  // No "*Bitmap:" is scripted for this built-in, so there is no icon to show.
  EXPECT_EQ(combo.GetItemIconId(u"Standard"), 0u);
  dm_.optionAttributes[{"FavoriteDefaultList", "Office", "*Bitmap:"}] = {"KPLAYOUT.DLL", "20512"};
  EXPECT_EQ(combo.GetItemIconId(u"Office Duplex"), 20512u);
  dm_.optionAttributes[{"FavoriteDefaultList", "Office", "*Bitmap:"}] = {"KPLAYOUT.DLL", "none"};
  // Neither value is a number, so the result is 0, which LoadFavoriteIcon takes as nothing to
  // load.
  EXPECT_EQ(combo.GetItemIconId(u"Office Duplex"), 0u);

  // A made-up handle: the tooltip methods need it to be non-null and hand it on.
  const HWND window = reinterpret_cast<HWND>(0x1234);
  TestFavoriteCombo shown(&dm_, window);
  testing::NotedToolTip tip;
  dm_.current["FavoriteCurrentSelName"] = "Mine";
  shown.Initialize(&tip);
  dm_.current["FavoriteCurrentSelName"] = "Office Duplex";
  shown.UpdateToolTip();
  dm_.current["FavoriteCurrentSelName"] = "Standard";
  shown.UpdateToolTip();
  // The last "set " has an empty text. A favorite without a comment must still replace the
  // tooltip, or "Both sides" would stay on show.
  EXPECT_EQ(tip.log, (std::vector<std::string>{"add for letters", "set Both sides", "set "}));
}

TEST(FavoriteFeatureListsTest, RelevanceAndExclusions) {
  for (const char* f : {"DocProp", "DeviceCollate", "PrintPositionBitmap", "PJLOutputBin",
                        "OpenAdvancedPaperSelection", "PageLayout_Poster"})
    EXPECT_FALSE(IsFavoriteRelevantFeature(f)) << f;
  // The lower-case "docprop" is relevant although "DocProp" is not, so the match depends on case.
  for (const char* f : {"Copies", "PaperSize", "OutputBin", "docprop"}) EXPECT_TRUE(IsFavoriteRelevantFeature(f)) << f;
  // The size and both ends of the list are pinned, so adding or moving an exclusion means changing
  // these lines as well.
  EXPECT_EQ(FavoriteCompareExclusions().size(), 19u);
  EXPECT_EQ(FavoriteCompareExclusions().front(), "FavoriteCurrentSelName");
  EXPECT_EQ(FavoriteCompareExclusions().back(), "DeviceCollate");
  EXPECT_TRUE(IsFavoriteCompareExclusion("Resolution"));
  EXPECT_FALSE(IsFavoriteCompareExclusion("Copies"));
}

TEST_F(FavoriteComboTest, AnEntryAsAValueSource) {
  AddUserEntry(u"Mine", u"", {{"Copies", u"3"}});
  CFavoriteFromReg source(u"Mine", &dm_);
  // Starts non-empty, so that the empty result further down shows the call cleared it.
  std::u16string value = u"x";
  EXPECT_TRUE(source.GetValue("Copies", value));
  EXPECT_EQ(value, u"3");
  // No value of its own: false and empty, not the default.
  EXPECT_FALSE(source.GetValue("Duplex", value));
  EXPECT_EQ(value, u"");
  source.RemoveValue("Copies");
  EXPECT_FALSE(source.GetValue("Copies", value));
  // Removing the last value leaves the entry itself in place, with its order and comment.
  EXPECT_EQ(EntryValues(u"Mine"), "Order=3 Comment=");
}

// A choice in the box's window: the entry is applied and becomes current,
// also when it vanished from the store meanwhile.
TEST_F(FavoriteComboTest, AChoiceBecomesTheCurrentFavorite) {
  AddUserEntry(u"Mine", u"", {{"Copies", u"3"}});
  // Its Copies differs from that of "Mine", so applying it by mistake would show in the model.
  AddUserEntry(u"Gone", u"", {{"Copies", u"7"}});
  const HWND parent = CreateWindowExW(0, u"STATIC", u"", WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                                      nullptr);
  ASSERT_NE(parent, nullptr);
  const HWND window = CreateWindowExW(0, WC_COMBOBOXW, u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_HASSTRINGS,
                                      0, 0, 200, 200, parent, reinterpret_cast<HMENU>(900), nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  testing::TestFavoriteCombo combo(&dm_, window);
  combo.Initialize(nullptr);
  ASSERT_TRUE(combo.GetDspInfo()->SetFeature("FavoriteCurrentSelName"));
  // The rows are added by hand in option order, because OnSelEndOk turns the position in the
  // window into an option index.
  for (uint32_t i = 0; i < combo.GetDspInfo()->GetOptionCount(); ++i)
    SendMessageW(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(combo.GetDspInfo()->GetOptionText(i).c_str()));
  // Standard, Last Used, Office Duplex, Mine, Gone.
  SendMessageW(window, CB_SETCURSEL, 3, 0);
  {
    // Kept in its own block, so the second choice below gets a fresh message with no refresh
    // posted yet.
    CMsgInfo message(WM_COMMAND, MAKEWPARAM(900, CBN_SELENDOK), reinterpret_cast<LPARAM>(window), parent);
    EXPECT_EQ(combo.OnSelEndOk(message), 1);
    EXPECT_TRUE(message.IsRefreshPosted());
  }
  EXPECT_EQ(Current("Copies"), "3");
  EXPECT_EQ(Current("FavoriteCurrentSelName"), "Mine");

  // Deleted without an UpdateOptions call, so the box and its options still offer "Gone" at row 4.
  CUICmd_Favorite(&dm_).DeleteEntry(u"Gone");
  dm_.writes.clear();
  SendMessageW(window, CB_SETCURSEL, 4, 0);
  CMsgInfo message(WM_COMMAND, MAKEWPARAM(900, CBN_SELENDOK), reinterpret_cast<LPARAM>(window), parent);
  EXPECT_EQ(combo.OnSelEndOk(message), 1);
  // Still 3 from "Mine" and not 7: the vanished entry is not applied.
  EXPECT_EQ(Current("Copies"), "3");
  // The name is the one write expected. The missing entry becomes current all the same, and the
  // refresh is posted as for any choice.
  EXPECT_EQ(dm_.writes, (std::vector<testing::ScriptedDataMgr::Write>{{"FavoriteCurrentSelName", "Gone"}}));
  EXPECT_TRUE(message.IsRefreshPosted());
  // Destroying the parent destroys the combo window with it.
  DestroyWindow(parent);
}

}  // namespace
}  // namespace sheetui
