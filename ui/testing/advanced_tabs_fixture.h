// Test fixture of the Advanced and Advanced-configuration tabs: the sheet
// fixture (ui/testing/sheet_fixture.h) with both tree tabs, their features
// (strings appended to KPTEST.DLL), their layout strings (KPADV.DLL) and the
// two offset-stacking dialogs (templates 980 and 981), and
// a constraint handler over the sample's whose feature states the test
// gives (ui/testing/tree_page_fixture.h's TreeStates).
//
// TAB_T007_Advanced holds the tree TV_T007_Advanced:
//   ND_T007_DocumentOption   the header (icon 64066) over
//     ND_T007_Copies           Copies, with its unit text (string 8235)
//     ND_T007_Offset           OffsetStacking (None, OffsetPerPage,
//                              OffsetPerCollate), with an extension push
//                              button (OffsetStackingSettings)
//     ND_T007_TraySelection    PaperTraySelectionMethod (Printer,
//                              Application)
//     ND_T007_Source           DefaultSource (FormSource, Other)
//     ND_T007_InputBin         InputBin
//     ND_T007_Monitor          UseDocumentMonitor
//     ND_T007_PageRegion       PageRegion
//     ND_T007_Margins          OpenMargins (a push button, labelled "Setup")
//     ND_T007_Settings         AdvSettings (a push button with its own text)
//     ND_T007_Help             Help
//     ND_T007_Detail           the detail items
// TAB_T008_AdvancedConfiguration ("Advanced of %s") holds TV_T008_Config:
//   ND_T008_Memory      UsedPSMemory (1024..65536, unit 35230)
//   ND_T008_JobTimeOut  JobTimeOut (0..999, 35231)
//   ND_T008_WaitTimeOut WaitTimeOut (0..999, 35231)
//   ND_T008_MinOutline  MinFontSizeAsOutline (1..999, 35232)
//   ND_T008_MaxBitmap   MaxFontSizeAsBitmap (1..999, 35232)
//   ND_T008_External    ExternalSetting (stored "EXTERNAL")
//   ND_T008_Internal    InternalSetting (stored in the DEVMODE)
//   ND_T008_Emulation   DevmodeEmulationDisplaySwitch (True, False)
//   ND_T008_CustomSize  OpenCustomPaperSize (a push button)
//   ND_T008_TrueTypeFontTable  the header of the font items, with a child
//     ND_T008_FontNote   AdvSettings
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "compat/testing/common_sheet.h"
#include "compat/testing/source_tree.h"
#include "ui/testing/sheet_fixture.h"
#include "ui/testing/tree_page_fixture.h"

namespace sheetui::testing {

inline const char kAdvancedTabsEntries[] = R"kp(
*Feature: RESDLL
{
    *Option: AdvRes
    {
        *Name: "KPADV.DLL"
    }
}
*Feature: PDLKind
{
    *Option: PS
    {
        *Value: 2
    }
}
*Feature: OffsetStacking
{
    *rcNameID: RESDLL.StringRes.7140
    *OEMDataType: TEMPORARY
    *DataType: BYTE
    *InputType: PickOne
    *DefaultOption: None
    *Option: None
    {
        *Value: 0
    }
    *Option: OffsetPerPage
    {
        *Value: 1
    }
    *Option: OffsetPerCollate
    {
        *Value: 2
    }
}
*Feature: OffsetStackingSettings
{
    *rcNameID: RESDLL.StringRes.7141
    *OEMDataType: TEMPORARY
    *Action: OpenDialog
    {
        *Target: DLG_D094_Options
    }
}
*Feature: PaperTraySelectionMethod
{
    *rcNameID: RESDLL.StringRes.7142
    *OEMDataType: TEMPORARY
    *DataType: BYTE
    *InputType: PickOne
    *DefaultOption: Printer
    *Option: Printer
    {
        *Value: 0
    }
    *Option: Application
    {
        *Value: 1
    }
}
*Feature: DefaultSource
{
    *OEMDataType: TEMPORARY
    *DataType: BYTE
    *InputType: PickOne
    *DefaultOption: Other
    *Option: FormSource
    {
        *Value: 0
    }
    *Option: Other
    {
        *Value: 1
    }
}
*Feature: UseDocumentMonitor
{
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
*Feature: PageRegion
{
    *OEMDataType: TEMPORARY
    *DataType: BYTE
    *InputType: PickOne
    *DefaultOption: A4
    *Option: A4
    {
        *Value: 0
    }
}
*Feature: OpenMargins
{
    *rcNameID: RESDLL.StringRes.7143
    *OEMDataType: TEMPORARY
    *Action: OpenDialog
    {
        *Target: DLG_D094_Options
    }
}
*Feature: AdvSettings
{
    *rcNameID: RESDLL.StringRes.7144
    *OEMDataType: TEMPORARY
    *Action: OpenDialog
    {
        *Target: DLG_D094_Options
    }
}
*Feature: ActSetup
{
    *rcNameID: RESDLL.StringRes.7145
    *OEMDataType: TEMPORARY
}
*Feature: OpenCustomPaperSize
{
    *rcNameID: RESDLL.StringRes.7146
    *OEMDataType: TEMPORARY
    *Action: OpenDialog
    {
        *Target: DLG_D094_Options
    }
}
*Feature: Help
{
    *rcNameID: RESDLL.StringRes.7147
    *OEMDataType: TEMPORARY
    *Action: Help
}
*Feature: Defaults
{
    *rcNameID: RESDLL.StringRes.7148
    *OEMDataType: TEMPORARY
    *Action: DefaultAll
}
*Feature: OpenVersions
{
    *rcNameID: RESDLL.StringRes.7149
    *OEMDataType: TEMPORARY
    *Action: OpenDialog
    {
        *Target: DLG_D094_Options
    }
}
*Feature: UsedPSMemory
{
    *OEMDataType: TEMPORARY
    *InputType: Integer
    *MinValue: 1024
    *MaxValue: 65536
    *DefaultOption: 2048
}
*Feature: JobTimeOut
{
    *OEMDataType: TEMPORARY
    *InputType: Integer
    *MinValue: 0
    *MaxValue: 999
    *DefaultOption: 0
}
*Feature: WaitTimeOut
{
    *OEMDataType: TEMPORARY
    *InputType: Integer
    *MinValue: 0
    *MaxValue: 999
    *DefaultOption: 300
}
*Feature: MinFontSizeAsOutline
{
    *OEMDataType: TEMPORARY
    *InputType: Integer
    *MinValue: 1
    *MaxValue: 999
    *DefaultOption: 100
}
*Feature: MaxFontSizeAsBitmap
{
    *OEMDataType: TEMPORARY
    *InputType: Integer
    *MinValue: 1
    *MaxValue: 999
    *DefaultOption: 600
}
*Feature: ExternalSetting
{
    *OEMDataType: EXTERNAL
    *Featuretype: PRINTER_PROPERTY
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
*Feature: InternalSetting
{
    *OEMDataType: TEMPORARY
    *Featuretype: PRINTER_PROPERTY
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
*Feature: DevmodeEmulationDisplaySwitch
{
    *OEMDataType: TEMPORARY
    *DataType: BYTE
    *InputType: PickOne
    *DefaultOption: False
    *Option: True
    {
        *Value: 1
    }
    *Option: False
    {
        *Value: 0
    }
}
*Tab: TAB_T007_Advanced
{
    *rcNameID: RESDLL.AdvRes.7150
    *HelpTopic: "advanced.htm"
    *Tree: TV_T007_Advanced
    {
        *rcNameID: RESDLL.AdvRes.7151
        *Node: ND_T007_DocumentOption
        {
            *rcNameID: RESDLL.AdvRes.7152
            *Node: ND_T007_Copies
            {
                *Feature: Copies
            }
            *Node: ND_T007_Offset
            {
                *Feature: OffsetStacking
                *SubNode: SN_T007_OffsetMore
                {
                    *Feature: OffsetStackingSettings
                }
            }
            *Node: ND_T007_TraySelection
            {
                *Feature: PaperTraySelectionMethod
            }
            *Node: ND_T007_Source
            {
                *Feature: DefaultSource
            }
            *Node: ND_T007_InputBin
            {
                *Feature: InputBin
            }
            *Node: ND_T007_Monitor
            {
                *Feature: UseDocumentMonitor
            }
            *Node: ND_T007_PageRegion
            {
                *Feature: PageRegion
            }
            *Node: ND_T007_Margins
            {
                *Feature: OpenMargins
            }
            *Node: ND_T007_Settings
            {
                *Feature: AdvSettings
            }
            *Node: ND_T007_Help
            {
                *Feature: Help
            }
            *Node: ND_T007_Detail
            {
                *rcNameID: RESDLL.AdvRes.7153
            }
        }
    }
    *PushButton: BTN_T007_Versions
    {
        *Feature: OpenVersions
    }
    *PushButton: BTN_T007_Defaults
    {
        *Feature: Defaults
    }
    *PushButton: BTN_T007_Help
    {
        *Feature: Help
        *HelpTopic: "help-button.htm"
    }
}
*Menu: MN_ContextMenu
{
    *MenuItem: MI_T007_ButtonHelp
    {
        *Feature: Help
    }
    *MenuItem: MI_T007_ButtonVersions
    {
        *Feature: OpenVersions
    }
}
*Tab: TAB_T008_AdvancedConfiguration
{
    *rcNameID: RESDLL.AdvRes.7154
    *HelpTopic: "configuration.htm"
    *Tree: TV_T008_Config
    {
        *rcNameID: RESDLL.AdvRes.7155
        *Node: ND_T008_Memory
        {
            *Feature: UsedPSMemory
        }
        *Node: ND_T008_JobTimeOut
        {
            *Feature: JobTimeOut
        }
        *Node: ND_T008_WaitTimeOut
        {
            *Feature: WaitTimeOut
        }
        *Node: ND_T008_MinOutline
        {
            *Feature: MinFontSizeAsOutline
        }
        *Node: ND_T008_MaxBitmap
        {
            *Feature: MaxFontSizeAsBitmap
        }
        *Node: ND_T008_External
        {
            *Feature: ExternalSetting
        }
        *Node: ND_T008_Internal
        {
            *Feature: InternalSetting
        }
        *Node: ND_T008_Emulation
        {
            *Feature: DevmodeEmulationDisplaySwitch
        }
        *Node: ND_T008_CustomSize
        {
            *Feature: OpenCustomPaperSize
        }
        *Node: ND_T008_TrueTypeFontTable
        {
            *rcNameID: RESDLL.AdvRes.7156
            *Node: ND_T008_FontNote
            {
                *Feature: AdvSettings
            }
        }
    }
}
*Menu: MN_AdvancedContextMenu
{
    *MenuItem: MI_T007_Help
    {
        *Feature: Help
    }
}
*Dialog: DLG_D043_SpecifyPage
{
    *Resource: RESDLL.AdvRes.980
}
*Dialog: DLG_D044_SpecifyCollate
{
    *Resource: RESDLL.AdvRes.981
}
)kp";

inline const char kAdvancedTabsStrings[] = R"kp(
STRINGTABLE
  7140 "Offset &Stacking"
  7141 "Offset Settings"
  7142 "Paper &Tray Selection"
  7143 "&Margins"
  7144 "Advanced &Settings"
  7145 "Set&up"
  7146 "Custom &Paper Size"
  7147 "&Help"
  7148 "&Defaults"
  7149 "&Versions"
  8235 "copies"
  35230 "KB"
  35231 "seconds"
  35232 "points"
END
)kp";

inline const char kAdvancedTabsModule[] = R"kp(KPRESOURCE 1
STRINGTABLE
  7150 "Advanced"
  7151 "Advanced Items"
  7152 "&Document Options"
  7153 "Details"
  7154 "Advanced of %s"
  7155 "Configuration Items"
  7156 "Font Substitution"
END

RESOURCE DIALOG 982 LINES END_DIALOG
DIALOG 0 0 252 218
STYLE DS_CONTROL | WS_CHILD | WS_VISIBLE
FONT 9 "Segoe UI"
CONTROL 1500 SysTreeView32 "" 7 7 238 204
CONTROL 1200 Static "" 7 190 20 8
END_DIALOG

RESOURCE DIALOG 980 LINES END_DIALOG
DIALOG 0 0 200 60
CAPTION "Specify Page"
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME
FONT 9 "Segoe UI"
CONTROL 1 Button "OK" 89 39 50 14 STYLE BS_DEFPUSHBUTTON | WS_TABSTOP
CONTROL 2 Button "Cancel" 143 39 50 14 STYLE WS_TABSTOP
END_DIALOG

RESOURCE DIALOG 981 LINES END_DIALOG
DIALOG 0 0 200 60
CAPTION "Specify Collate"
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME
FONT 9 "Segoe UI"
CONTROL 1 Button "OK" 89 39 50 14 STYLE BS_DEFPUSHBUTTON | WS_TABSTOP
CONTROL 2 Button "Cancel" 143 39 50 14 STYLE WS_TABSTOP
END_DIALOG
)kp";

class AdvancedTabsTest : public SheetTest {
 protected:
  // The sample with both tabs; `versions` is the display name of
  // "OpenVersions".
  void LoadAdvanced(const std::string& extra = "", const std::string& versions = "&Versions") {
    ASSERT_NO_FATAL_FAILURE(LoadSheets(std::string(kAdvancedTabsEntries) + extra));
    compat::testing::WriteHostFile(sys_.Host(dir_ + u"KPADV.DLL"), kAdvancedTabsModule);
    std::string strings = kAdvancedTabsStrings;
    const std::string name = "\"&Versions\"";
    strings.replace(strings.find(name), name.size(), "\"" + versions + "\"");
    compat::testing::WriteHostFile(sys_.Host(dir_ + u"KPTEST.DLL"), std::string(kPageFixtureModule) + strings);
    states_ = std::make_unique<TreeStates>(cstHandler_.get());
    data_.SetConstraintHandler(states_.get());
  }

  // A UI context over `printer` (the sample's when null) with the common
  // sheet `host`'s callback when one is given.
  // `name` is the printer's name.
  std::unique_ptr<Kppf::CSystemUIInfo> Owner(compat::testing::CommonSheetHost* host, bool permission = true,
                                             int32_t mode = Kppf::CSystemUIInfo::kDocumentSettings,
                                             HANDLE printer = nullptr, const std::u16string& name = u"KP Sample") {
    params_ = OEMUIPSPARAM{};
    params_.cbSize = sizeof params_;
    params_.hPrinter = printer ? printer : printer_;
    printerName_ = name;
    params_.pPrinterName = printerName_.data();
    if (!permission)
      params_.dwFlags = mode == Kppf::CSystemUIInfo::kDeviceSettings ? DPS_NOPERMISSION : DM_NOPERMISSION;
    return std::make_unique<Kppf::CSystemUIInfo>(host ? host->handle() : nullptr, &params_,
                                                 host ? &compat::testing::CommonSheetHost::Callback : nullptr, mode);
  }

  // The tab `name` of class Tab over `owner`, created as the tab factory
  // does.
  template <class Tab>
  std::unique_ptr<Tab> MakeTab(Kppf::CSystemUIInfo* owner, const std::string& name) {
    auto tab = std::make_unique<Tab>(owner, &data_, name, owner && owner->HasPermission());
    EXPECT_TRUE(tab->OnCreate());
    return tab;
  }

  // The index of the item whose feature (or, for an item without one, whose
  // name) is `key`; -1 when none.
  static int ItemOf(CDspTreeTab& tab, const std::string& key) {
    const auto& items = tab.GetOptItems();
    for (size_t i = 0; i < items.size(); ++i) {
      const CNodeRecord* record = CDspTreeTab::RecordOf(items[i]);
      if (!record) continue;
      if (record->feature == key) return static_cast<int>(i);
      if (record->feature.empty() && items[i].pName && std::u16string(items[i].pName) == Kppf::Utf8ToWide(key))
        return static_cast<int>(i);
    }
    return -1;
  }

  static OPTITEM& At(CDspTreeTab& tab, const std::string& key) {
    const int index = ItemOf(tab, key);
    EXPECT_GE(index, 0) << key;
    return tab.GetOptItems().at(static_cast<size_t>(index < 0 ? 0 : index));
  }

  // The common UI's callback for the item `key` ("" none) as the sheet
  // calls it for `page`, with `oldSel` as the selection before.
  static LONG Call(CDspTreeTab& tab, WORD reason, const std::string& key, HWND page, LONG oldSel = 0) {
    auto& items = tab.GetOptItems();
    CPSUICBPARAM param{};
    param.cbSize = sizeof param;
    param.Reason = reason;
    param.hDlg = page;
    param.pOptItem = items.data();
    param.cOptItem = static_cast<WORD>(items.size());
    param.pCurItem = key.empty() ? nullptr : &At(tab, key);
    param.OldSel = oldSel;
    param.UserData = reinterpret_cast<ULONG_PTR>(&tab);
    return CDspTreeTab::PageCallback(&param);
  }

  // A tree page as the common sheet makes one, from template 982 (252 x
  // 218 dialog units): its tree view (id 1500) and a text (id 1200).
  HWND PageWindow() {
    const HMODULE module = data_.LoadResourceModule(u"KPADV.DLL", 982, RT_DIALOG, 0);
    const HWND page = CreateDialogParamW(module, MAKEINTRESOURCEW(982), OwnerWindow(), &PageProc, 0);
    EXPECT_NE(page, nullptr);
    return page;
  }
  static INT_PTR PageProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

  std::unique_ptr<TreeStates> states_;
  OEMUIPSPARAM params_{};
  std::u16string printerName_;
};

}  // namespace sheetui::testing
