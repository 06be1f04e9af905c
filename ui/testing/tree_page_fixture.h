// Test fixture of the tree pages and the tree-view control: the sheet
// fixture (ui/testing/sheet_fixture.h) with a tree tab of its own, its
// features (their strings appended to KPTEST.DLL) and its layout strings
// (KPTREE.DLL), the warning icons in the test's copy of
// the layout module, and a constraint handler over the sample's whose
// feature and option states the test gives.
//
// TAB_T094_Tree holds the tree TV_T094_Tree:
//   ND_T094_Group       a header ("&Document Options") over
//     ND_T094_Finish      a list (Finish: Matte, Gloss, Plain)
//     ND_T094_Copies      a number (TreeCopies, 1..999)
//   ND_T094_Staple      a list with an extension check box (TreeStapleAlways,
//                       Off/On)
//   ND_T094_Fold        a list one of whose options opens DLG_D094_Options,
//                       with an extension push button (TreeFoldMore opens it)
//   ND_T094_Locked      a list with an extension push button; on a
//                       customised driver (kCustomizedDriver) it is fixed, and
//                       its sub-node (TreeLockedMore) shows as an item
//   ND_T094_Unknown     bound to a feature the model lacks, with a child
//   ST_T094_NotANode    a static text: no item
//   ND_T094_Settings    a push button opening DLG_D094_Options
//   ND_T094_NotDialog   a push button whose action names a tab
//   ND_T094_Plain       a push button without a dialog (Default action)
//   ND_T094_Help, ND_T094_Defaults, ND_T094_Versions   the special buttons
//   ND_T094_Note        a text feature: no option type
//   ND_T007_Detail      the header of the detail items
// MN_AdvancedContextMenu is the tree's context menu.
//
// TAB_T095_Nodes is a dialog tab whose template holds a tree-view control
// (item 971) for the "*Tree:" TV_T095_Nodes; TV_T096_Empty (item 972) has
// no node the model knows.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compat/compstui.h"
#include "compat/testing/common_sheet.h"
#include "compat/testing/source_tree.h"
#include "framework/constraints/cst_handler_override.h"
#include "ui/dialogs/dsp_tree_tab.h"
#include "ui/dialogs/sub_class_base.h"
#include "ui/testing/sheet_fixture.h"

namespace sheetui::testing {

// The sample's main constraint handler with the feature states and option
// states (by feature, then option) the test gives; the rest is the
// sample's. Counts the refreshes of the feature states.
class TreeStates : public Kppf::CCstHandler_Override {
 public:
  using Kppf::CCstHandler_Override::CCstHandler_Override;
  bool GetConstrainedOptions(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                             Kppf::CCstOptionsInfo& info) override {
    const auto it = options.find(feature);
    if (it == options.end()) return GetBaseHandler()->GetConstrainedOptions(devmode, size, feature, info);
    for (const auto& [option, state] : it->second) info.Add(option, state, "");
    return true;
  }
  int32_t GetFeatureState(const std::string& feature) override {
    const auto it = features.find(feature);
    return it == features.end() ? GetBaseHandler()->GetFeatureState(feature) : it->second;
  }
  bool RefreshFeatureStates() override {
    ++refreshes;
    return GetBaseHandler()->RefreshFeatureStates();
  }

  std::map<std::string, int32_t> features;
  std::map<std::string, std::map<std::string, int32_t>> options;
  int refreshes = 0;
};

// A subclass that counts the messages of its window.
class CountingSubClass : public CSubClassBase {
 public:
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    ++messages;
    return CSubClassBase::WindowProc(window, message, wParam, lParam);
  }
  int messages = 0;
};

// The tree page as a derived tab makes it: its page subclass counts the
// page window's messages; the number of subclasses made is kept.
class TestTreeTab : public CDspTreeTab {
 public:
  using CDspTreeTab::CDspTreeTab;

  void CreateDialogSubClass(HWND dialog) override {
    ++subClassesMade;
    auto subClass = std::make_unique<CountingSubClass>();
    subClass->Attach(dialog);
    SetDialogSubClass(std::move(subClass));
  }

  int subClassesMade = 0;
};

// What makes the driver a customised one, where TreeLocked is fixed.
inline const char kCustomizedDriver[] = "\n*CustomizedDriver: True\n";

inline const char kTreePageEntries[] = R"kp(
*Feature: RESDLL
{
    *Option: TreeRes
    {
        *Name: "KPTREE.DLL"
    }
}
*Feature: WarningDisplaying
{
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *DefaultOption: Show
    *Option: Show
    {
        *Value: 1
    }
    *Option: Hide
    {
        *Value: 2
    }
}
*Feature: TreeCopies
{
    *rcNameID: RESDLL.StringRes.7110
    *OEMDataType: TEMPORARY
    *InputType: Integer
    *MinValue: 1
    *MaxValue: 999
    *DefaultOption: 1
}
*Feature: TreeStaple
{
    *rcNameID: RESDLL.StringRes.7111
    *OEMDataType: TEMPORARY
    *DataType: BYTE
    *InputType: PickOne
    *DefaultOption: None
    *Option: None
    {
        *rcNameID: RESDLL.StringRes.7120
        *Value: 0
    }
    *Option: Corner
    {
        *rcNameID: RESDLL.StringRes.7121
        *Value: 1
    }
    *Option: Edge
    {
        *Value: 2
    }
}
*Feature: TreeStapleAlways
{
    *rcNameID: RESDLL.StringRes.7112
    *OEMDataType: TEMPORARY
    *DataType: BYTE
    *InputType: PickOne
    *DefaultOption: Off
    *Option: Off
    {
        *Value: 0
    }
    *Option: On
    {
        *Value: 1
    }
}
*Feature: TreeFold
{
    *rcNameID: RESDLL.StringRes.7113
    *OEMDataType: TEMPORARY
    *DataType: BYTE
    *InputType: PickOne
    *DefaultOption: Flat
    *Option: Flat
    {
        *Value: 0
    }
    *Option: Half
    {
        *Value: 1
        *Action: OpenDialog
        {
            *Target: DLG_D094_Options
        }
    }
}
*Feature: TreeFoldMore
{
    *rcNameID: RESDLL.StringRes.7114
    *OEMDataType: TEMPORARY
    *Action: OpenDialog
    {
        *Target: DLG_D094_Options
    }
}
*Feature: TreeLocked
{
    *rcNameID: RESDLL.StringRes.7117
    *OEMDataType: TEMPORARY
    *CustomizeFlag: NotChange
    *DataType: BYTE
    *InputType: PickOne
    *DefaultOption: Low
    *Option: Low
    {
        *Value: 0
    }
    *Option: High
    {
        *Value: 1
    }
}
*Feature: TreeLockedMore
{
    *rcNameID: RESDLL.StringRes.7118
    *OEMDataType: TEMPORARY
    *Action: OpenDialog
    {
        *Target: DLG_D094_Options
    }
}
*Feature: TreeSettings
{
    *rcNameID: RESDLL.StringRes.7115
    *OEMDataType: TEMPORARY
    *Action: OpenDialog
    {
        *Target: DLG_D094_Options
    }
}
*Feature: TreeNotDialog
{
    *rcNameID: RESDLL.StringRes.7119
    *OEMDataType: TEMPORARY
    *Action: OpenDialog
    {
        *Target: TAB_T092_Sheet
    }
}
*Feature: TreePlain
{
    *rcNameID: RESDLL.StringRes.7122
    *OEMDataType: TEMPORARY
    *Action: Default
}
*Feature: TreeNote
{
    *rcNameID: RESDLL.StringRes.7123
    *OEMDataType: TEMPORARY
    *InputType: Text
    *DataType: STR(16)
    *DefaultOption: ""
}
*Feature: TreePrinterOnly
{
    *OEMDataType: TEMPORARY
    *Featuretype: PRINTER_PROPERTY
    *DataType: BYTE
    *InputType: PickOne
    *DefaultOption: Low
    *Option: Low
    {
        *Value: 0
    }
    *Option: High
    {
        *Value: 1
    }
}
*Feature: Help
{
    *rcNameID: RESDLL.StringRes.7116
    *OEMDataType: TEMPORARY
    *Action: Help
}
*Feature: Defaults
{
    *rcNameID: RESDLL.StringRes.7124
    *OEMDataType: TEMPORARY
    *Action: DefaultAll
}
*Feature: OpenVersions
{
    *rcNameID: RESDLL.StringRes.7125
    *OEMDataType: TEMPORARY
    *Action: OpenDialog
    {
        *Target: DLG_D094_Options
    }
}
*Tab: TAB_T094_Tree
{
    *rcNameID: RESDLL.TreeRes.7101
    *HelpTopic: "tree.htm"
    *Tree: TV_T094_Tree
    {
        *rcNameID: RESDLL.TreeRes.7103
        *Node: ND_T094_Group
        {
            *rcNameID: RESDLL.TreeRes.7102
            *Node: ND_T094_Finish
            {
                *Feature: Finish
            }
            *Node: ND_T094_Copies
            {
                *Feature: TreeCopies
            }
        }
        *Node: ND_T094_Staple
        {
            *Feature: TreeStaple
            *SubNode: SN_T094_Always
            {
                *Feature: TreeStapleAlways
            }
        }
        *Node: ND_T094_Fold
        {
            *Feature: TreeFold
            *SubNode: SN_T094_FoldMore
            {
                *Feature: TreeFoldMore
            }
        }
        *Node: ND_T094_Locked
        {
            *Feature: TreeLocked
            *SubNode: SN_T094_LockedMore
            {
                *Feature: TreeLockedMore
            }
        }
        *Node: ND_T094_Unknown
        {
            *Feature: NoSuchTreeFeature
            *Node: ND_T094_UnknownChild
            {
                *Feature: TreeCopies
            }
        }
        *StaticText: ST_T094_NotANode
        {
            *Feature: LabelText
        }
        *Node: ND_T094_Settings
        {
            *Feature: TreeSettings
        }
        *Node: ND_T094_NotDialog
        {
            *Feature: TreeNotDialog
        }
        *Node: ND_T094_Plain
        {
            *Feature: TreePlain
        }
        *Node: ND_T094_Help
        {
            *Feature: Help
        }
        *Node: ND_T094_Defaults
        {
            *Feature: Defaults
        }
        *Node: ND_T094_Versions
        {
            *Feature: OpenVersions
        }
        *Node: ND_T094_Note
        {
            *Feature: TreeNote
        }
        *Node: ND_T007_Detail
        {
            *rcNameID: RESDLL.TreeRes.7106
        }
    }
}
*Tab: TAB_T097_NoTree
{
    *rcNameID: RESDLL.TreeRes.7104
}
*Menu: MN_AdvancedContextMenu
{
    *MenuItem: MI_T094_Defaults
    {
        *Feature: DefMenuItem
    }
}
*Tab: TAB_T095_Nodes
{
    *Resource: RESDLL.TreeRes.970
    *Tree: TV_T095_Nodes
    {
        *Resource: RESDLL.TreeRes.971
        *Node: ND_T095_Group
        {
            *rcNameID: RESDLL.TreeRes.7102
            *Node: ND_T095_Finish
            {
                *Feature: Finish
            }
            *Node: ND_T095_Staple
            {
                *Feature: TreeStaple
                *Node: ND_T095_Always
                {
                    *Feature: TreeStapleAlways
                }
            }
        }
        *Node: ND_T095_Lost
        {
            *rcNameID: RESDLL.TreeRes.7105
            *Node: ND_T095_LostChild
            {
                *Feature: NoSuchTreeFeature
            }
        }
        *Node: ND_T095_Copies
        {
            *Feature: TreeCopies
        }
    }
    *Tree: TV_T096_Empty
    {
        *Resource: RESDLL.TreeRes.972
        *Node: ND_T096_Unknown
        {
            *Feature: NoSuchTreeFeature
        }
        *Node: ND_T096_EmptyGroup
        {
            *rcNameID: RESDLL.TreeRes.7105
        }
    }
}
)kp";

// The strings of the features (appended to the page fixture's string
// module, KPTEST.DLL).
inline const char kTreeFeatureStrings[] = R"kp(
STRINGTABLE
  7110 "Cop&ies"
  7111 "&Staple"
  7112 "Staple &Always"
  7113 "&Fold"
  7114 "Fold &Options"
  7115 "&Settings"
  7116 "&Help"
  7117 "&Locked"
  7118 "Locked &More"
  7119 "Not a Dialog"
  7120 "&No Staple"
  7121 "Co&rner"
  7122 "Plain Button"
  7123 "Note"
  7124 "&Defaults"
  7125 "&Versions"
END
)kp";

// The layout items' strings and the node tab's template.
inline const char kTreePageModule[] = R"kp(KPRESOURCE 1
STRINGTABLE
  7101 "Tree Tab"
  7102 "&Document Options"
  7103 "Advanced Items"
  7104 "No Tree"
  7105 "Lost &Group"
  7106 "Details"
END

RESOURCE DIALOG 970 LINES END_DIALOG
DIALOG 0 0 250 200
STYLE DS_CONTROL | WS_CHILD | WS_VISIBLE
FONT 9 "Segoe UI"
CONTROL 971 SysTreeView32 "" 7 7 200 120
CONTROL 972 SysTreeView32 "" 7 130 200 60
END_DIALOG
)kp";

class TreePageTest : public SheetTest {
 protected:
  // The sheet fixture with the tree tab, its module, the warning icons in
  // the layout module and the scripted states in front of the constraint
  // handler.
  // Without `warnings` the driver's warnings are not displayed (the
  // default of "WarningDisplaying", which the model reads from the user's
  // store only once that was set).
  void LoadTree(const std::string& extra = "", bool warnings = true) {
    std::string entries = kTreePageEntries;
    if (!warnings) {
      const std::string shown = "    *DefaultOption: Show\n";
      entries.replace(entries.find(shown), shown.size(), "    *DefaultOption: Hide\n");
    }
    ASSERT_NO_FATAL_FAILURE(LoadSheets(entries + extra));
    compat::testing::WriteHostFile(sys_.Host(dir_ + u"KPTREE.DLL"), kTreePageModule);
    compat::testing::WriteHostFile(sys_.Host(dir_ + u"KPTEST.DLL"),
                                   std::string(kPageFixtureModule) + kTreeFeatureStrings);
    const auto layout = sys_.Host(dir_ + u"KPSMPLAY.DLL");
    compat::testing::WriteHostFile(layout, compat::testing::ReadHostFile(layout) +
                                               "\nRESOURCE GROUP_ICON 7018 TEXT \"v\"\n"
                                               "RESOURCE GROUP_ICON 7019 TEXT \"x\"\n");
    states_ = std::make_unique<TreeStates>(cstHandler_.get());
    data_.SetConstraintHandler(states_.get());
  }

  // A UI context over `printer` (the sample's when null): with the common
  // sheet `host`'s callback when one is given, with or without permission.
  std::unique_ptr<Kppf::CSystemUIInfo> TreeOwner(compat::testing::CommonSheetHost* host, bool permission = true,
                                                 HANDLE printer = nullptr,
                                                 int32_t mode = Kppf::CSystemUIInfo::kDocumentSettings) {
    treeParams_ = OEMUIPSPARAM{};
    treeParams_.cbSize = sizeof treeParams_;
    treeParams_.hPrinter = printer ? printer : printer_;
    if (!permission)
      treeParams_.dwFlags = mode == Kppf::CSystemUIInfo::kDeviceSettings ? DPS_NOPERMISSION : DM_NOPERMISSION;
    return std::make_unique<Kppf::CSystemUIInfo>(host ? host->handle() : nullptr, &treeParams_,
                                                 host ? &compat::testing::CommonSheetHost::Callback : nullptr, mode);
  }

  // The tree tab over `owner`, its items built.
  std::unique_ptr<TestTreeTab> TreeTab(Kppf::CSystemUIInfo* owner, const std::string& name = "TAB_T094_Tree") {
    auto tab = std::make_unique<TestTreeTab>(owner, &data_, name, owner && owner->HasPermission());
    EXPECT_TRUE(tab->OnCreate());
    return tab;
  }

  // The index of the item of `feature` (a header: of its display name);
  // -1 when there is none.
  static int ItemOf(CDspTreeTab& tab, const std::string& feature) {
    const auto& items = tab.GetOptItems();
    for (size_t i = 0; i < items.size(); ++i) {
      const CNodeRecord* record = CDspTreeTab::RecordOf(items[i]);
      if (record && record->feature == feature) return static_cast<int>(i);
    }
    return -1;
  }

  // The common UI's callback for the item `index` (-1: none) of `tab`, as
  // the common sheet calls it for the page window `page`.
  static LONG Call(CDspTreeTab& tab, WORD reason, int index, HWND page = nullptr) {
    auto& items = tab.GetOptItems();
    CPSUICBPARAM param{};
    param.cbSize = sizeof param;
    param.Reason = reason;
    param.hDlg = page;
    param.pOptItem = items.empty() ? nullptr : items.data();
    param.cOptItem = static_cast<WORD>(items.size());
    param.pCurItem = index >= 0 ? &items.at(static_cast<size_t>(index)) : nullptr;
    param.OldSel = index >= 0 ? items[static_cast<size_t>(index)].Sel : 0;
    param.UserData = reinterpret_cast<ULONG_PTR>(&tab);
    return CDspTreeTab::PageCallback(&param);
  }

  // A printer of the sample's driver that has a help file.
  HANDLE HelpPrinter() {
    chm_ = dir_ + u"KPSAMPLE.chm";
    compat::testing::WriteHostFile(sys_.Host(chm_), "help");
    HANDLE printer = sys_.OpenNewLocalPrinter(u"KP Tree Help", u"KP Tree Help Driver", {dir_ + u"KPSAMPLE.dxd", chm_});
    EXPECT_NE(printer, nullptr);
    return printer;
  }

  std::unique_ptr<TreeStates> states_;
  OEMUIPSPARAM treeParams_{};
  std::u16string chm_;
};

}  // namespace sheetui::testing
