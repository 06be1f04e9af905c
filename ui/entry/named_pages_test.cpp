#include "ui/entry/named_pages.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "compat/prsht.h"
#include "compat/registry.h"
#include "compat/testing/message_box.h"
#include "compat/testing/ui_script.h"
#include "framework/settings/favorite_reg_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/entry/dsp_creator.h"
#include "ui/entry/pending_dialog_services.h"
#include "ui/paper/edge_erase_page.h"
#include "ui/paper/poster_dialog.h"
#include "ui/tabs/booklet_dialog.h"
#include "ui/tabs/folding_dialog.h"
#include "ui/testing/sheet_fixture.h"
#include "ui/watermark/water_mark_list.h"

namespace sheetui {
namespace {

using compat::testing::ModalScript;

// Two options, "False" the default, for the markers.
std::string Marker(const std::string& name) {
  return "*Feature: " + name +
         "\n{\n    *OEMDataType: TEMPORARY\n    *DataType: STR(8)\n    *DefaultOption: False\n"
         "    *Option: False\n    {\n        *Value: 0\n    }\n    *Option: True\n    {\n        *Value: 1\n    }\n}\n";
}

// The variables each dialog marks itself open with.
const std::map<std::string, std::string> kOpenMarkers = {
    {"DLG_D016_BookletCreation", "IsOpenBookletCreationDialog"},
    {"DLG_D008_SeparatorsCovers", "IsOpenSeparatorsCoversDialog"},
    {"DLG_D009_TransparencySeparators", "IsOpenTransparencySeparatorsDialog"},
    {"DLG_D014_Folding", "IsOpenFoldingDialog"},
    {"DLG_D059_TrimmerSquareFold", "IsOpenTrimmerSquareFoldDialog"},
    {"DLG_D061_PosterBooklet", "IsOpenPosterBookletDialog"},
    {"DLG_D066_AdvancedTraySelection", "IsOpenAdvancedTraySelection"},
};

std::string Entries() {
  // The sample has the watermark editor's own ("IsOpenWatermarkDialog",
  // "wmOldName").
  std::string text = Marker("IsOpenFaxTab") + Marker("IsOpenEdgeErasePropPage");
  for (const auto& [dialog, marker] : kOpenMarkers) {
    text += Marker(marker);
    if (dialog != "DLG_D008_SeparatorsCovers")  // the sheets' fixture has that one
      text += "*Dialog: " + dialog + "\n{\n    *Resource: RESDLL.SheetRes.960\n}\n";
  }
  text += R"kp(
*Feature: InsertSeparators
{
    *OEMDataType: TEMPORARY
    *DataType: STR(8)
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
*Tab: TAB_T012_Fax
{
    *Resource: RESDLL.SheetRes.950
}
*PropPage: CTAB_C004_EdgeErase
{
    *Resource: RESDLL.SheetRes.950
}
*Feature: pfsst_UseToolTip
{
    *OEMDataType: TEMPORARY
    *DataType: STR(8)
    *DefaultOption: On
    *Option: On
    {
        *Value: 1
    }
    *Option: Off
    {
        *Value: 0
    }
}
*Dialog: DLG_D018_SaveSetting
{
    *Resource: RESDLL.SheetRes.960
    *ComboBox: CMB_D018_SaveSettingName
    {
        *Resource: RESDLL.SheetRes.971
        *Feature: SettingName
    }
}
*Dialog: DLG_D019_LoadSetting
{
    *Resource: RESDLL.SheetRes.960
    *ComboBox: CMB_D019_LoadSettingName
    {
        *Resource: RESDLL.SheetRes.972
        *Feature: SettingName
    }
}
)kp";
  return text;
}

class NamedPagesTest : public testing::SheetTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(LoadSheets(Entries())); }

  // The sheet's notification `code` sent to the page: what the sheet reads.
  static LRESULT Notify(HWND page, UINT code) {
    PSHNOTIFY notify{};
    notify.hdr.hwndFrom = GetParent(page);
    notify.hdr.code = code;
    return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
  }

  // The window of `tab` made from the template of the layout item `name`
  // below the owner window, as a sheet makes a page (null when it fails).
  HWND MakePage(CDspBasic& tab, const char* name) {
    std::u16string module;
    UINT id = 0;
    if (!data_.GetResource(name, "Resource", module, id)) return nullptr;
    PROPSHEETPAGEW record{};
    record.dwSize = sizeof record;
    record.lParam = reinterpret_cast<LPARAM>(&tab);
    return CreateDialogParamW(data_.LoadResourceModule(module, id, RT_DIALOG, 0), MAKEINTRESOURCEW(id), OwnerWindow(),
                              &DspPageProc, reinterpret_cast<LPARAM>(&record));
  }
};

// The fax tab is marked open while it is the current page: activation sets
// the marker, a leave the page allows clears it, a refused leave keeps it.
TEST_F(NamedPagesTest, TheFaxTabMarksItselfOpenWhileItIsShown) {
  testing::Probed<CTabFax> tab(owner_.get(), &data_, "TAB_T012_Fax", log_, "ST_T092_Probe1", "ST_T092_Probe2");
  const HWND page = MakePage(tab, "TAB_T012_Fax");
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(tab.probes.size(), 2u);
  EXPECT_EQ(data_.Option("IsOpenFaxTab"), "False");
  Notify(page, PSN_SETACTIVE);
  EXPECT_EQ(data_.Option("IsOpenFaxTab"), "True");
  EXPECT_EQ(data_.Option("CurrentDisplay"), "TAB_T012_Fax");
  tab.probes[0]->valid = false;
  EXPECT_EQ(Notify(page, PSN_KILLACTIVE), TRUE);
  EXPECT_EQ(data_.Option("IsOpenFaxTab"), "True");
  tab.probes[0]->valid = true;
  EXPECT_EQ(Notify(page, PSN_KILLACTIVE), FALSE);
  EXPECT_EQ(data_.Option("IsOpenFaxTab"), "False");
  DestroyWindow(page);
}

// The edge-erase page is marked open while it is the current page, and
// stays so while it refuses to be left.
TEST_F(NamedPagesTest, TheEdgeErasePageMarksItselfOpenWhileItIsShown) {
  std::unique_ptr<CDspPropPage> made = CreateCustomPageByName(owner_.get(), &data_, true, "CTAB_C004_EdgeErase");
  EXPECT_NE(dynamic_cast<CPropPageEdgeErase*>(made.get()), nullptr);
  testing::Probed<CPropPageEdgeErase> tab(owner_.get(), &data_, "CTAB_C004_EdgeErase", log_, "ST_T092_Probe1",
                                          "ST_T092_Probe2");
  const HWND page = MakePage(tab, "CTAB_C004_EdgeErase");
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(tab.probes.size(), 2u);
  EXPECT_EQ(data_.Option("IsOpenEdgeErasePropPage"), "False");
  Notify(page, PSN_SETACTIVE);
  EXPECT_EQ(data_.Option("IsOpenEdgeErasePropPage"), "True");
  tab.probes[0]->valid = false;
  EXPECT_EQ(Notify(page, PSN_KILLACTIVE), TRUE);
  EXPECT_EQ(data_.Option("IsOpenEdgeErasePropPage"), "True");
  tab.probes[0]->valid = true;
  EXPECT_EQ(Notify(page, PSN_KILLACTIVE), FALSE);
  EXPECT_EQ(data_.Option("IsOpenEdgeErasePropPage"), "False");
  DestroyWindow(page);
}

// The booklet, folding, transparency-separator and poster dialogs are
// marked open from their initialisation until they are deleted.
TEST_F(NamedPagesTest, TheBookletAndPosterDialogsAreMarkedOpenWhileTheyLive) {
  const struct Case {
    const char* name;
    const char* marker;
  } cases[] = {
      {"DLG_D016_BookletCreation", "IsOpenBookletCreationDialog"},
      {"DLG_D014_Folding", "IsOpenFoldingDialog"},
      {"DLG_D009_TransparencySeparators", "IsOpenTransparencySeparatorsDialog"},
      {"DLG_D061_PosterBooklet", "IsOpenPosterBookletDialog"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CDspBase> made = CreateDialogByName(owner_.get(), &data_, true, c.name);
    auto* dialog = dynamic_cast<CDspDlg*>(made.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(data_.Option(c.marker), "False");
    dialog->SetParentInfo(OwnerWindow());
    std::string whileOpen;
    sys_->uiScript().QueueAnswer(
        ModalScript::Dialog().Do("read the marker", [&](HWND) { whileOpen = data_.Option(c.marker); }).PressCancel());
    EXPECT_EQ(dialog->Open(), IDCANCEL);
    EXPECT_EQ(whileOpen, "True");
    made.reset();
    EXPECT_EQ(data_.Option(c.marker), "False");
  }
}

// The transparency-separator dialog keeps its tooltips for "QWL" whatever
// the user chose; the poster dialog always does; the folding dialog
// follows the user.
TEST_F(NamedPagesTest, TooltipsOfTheTransparencyAndPosterDialogs) {
  const struct Case {
    const char* pdl;
    const char* useToolTip;
    bool transparency, poster, folding;
  } cases[] = {
      {"QWL", "Off", true, true, false},
      {"QWL", "On", true, true, true},
      {"PCL", "Off", false, true, false},
      {"PCL", "On", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pdl) + " " + c.useToolTip);
    ASSERT_EQ(data_.SetCurrentOption("PDLKind", c.pdl), S_OK);
    ASSERT_EQ(data_.SetCurrentOption("pfsst_UseToolTip", c.useToolTip), S_OK);
    std::unique_ptr<CDspBase> transparency =
        CreateDialogByName(owner_.get(), &data_, true, "DLG_D009_TransparencySeparators");
    std::unique_ptr<CDspBase> poster = CreateDialogByName(owner_.get(), &data_, true, "DLG_D061_PosterBooklet");
    std::unique_ptr<CDspBase> folding = CreateDialogByName(owner_.get(), &data_, true, "DLG_D014_Folding");
    ASSERT_NE(dynamic_cast<CDlgTransparencySeparators*>(transparency.get()), nullptr);
    ASSERT_NE(dynamic_cast<CDlgPosterBooklet*>(poster.get()), nullptr);
    ASSERT_NE(dynamic_cast<CDlgFolding*>(folding.get()), nullptr);
    EXPECT_EQ(transparency->IsToolTipEnabled(), c.transparency);
    EXPECT_EQ(poster->IsToolTipEnabled(), c.poster);
    EXPECT_EQ(folding->IsToolTipEnabled(), c.folding);
  }
}

// The save and load dialogs keep the display information of their name
// box as their user data: the printer's saved settings and the box's id
// and limits. It goes with the dialog, or earlier on request.
TEST_F(NamedPagesTest, TheSavedSettingsDialogsKeepTheirNameBoxesInformation) {
  // One saved setting of the printer.
  const std::u16string key = Kppf::CFavoriteRegInfo::GetFavoriteKeyPath(printer_);
  ASSERT_FALSE(key.empty());
  HKEY created = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (key + u"\\" + Kppf::MakeFavoriteSubKey(u"Draft").substr(9)).c_str(), 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(created);
  const struct Case {
    const char* name;
    UINT box;
  } cases[] = {{"DLG_D018_SaveSetting", 971}, {"DLG_D019_LoadSetting", 972}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CDspBase> made = CreateDialogByName(owner_.get(), &data_, true, c.name);
    auto* dialog = dynamic_cast<CDlgSaveSetting*>(made.get());
    ASSERT_NE(dialog, nullptr);
    CDspFavoriteInfo* info = dialog->GetFavoriteInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(dialog->GetUserData(), reinterpret_cast<LONG_PTR>(info));
    EXPECT_EQ(info->GetUIInfo().GetControlId(), static_cast<int32_t>(c.box));
    // The sample's setting-name limits; SettingNameSelect offers four
    // settings after the entry for a new one.
    EXPECT_EQ(info->GetUIInfo().GetMaxLength(), 40);
    EXPECT_EQ(info->GetUIInfo().GetMinLength(), 1);
    EXPECT_EQ(info->GetUIInfo().GetMaxCount(), 4);
    EXPECT_TRUE(info->GetUIInfo().IsListChanged());
    ASSERT_EQ(info->GetRegInfo().GetCount(), 1u);
    EXPECT_EQ(info->GetRegInfo().GetName(0), u"Draft");
    dialog->ReleaseDspInfo();
    EXPECT_EQ(dialog->GetFavoriteInfo(), nullptr);
    EXPECT_EQ(dialog->GetUserData(), 0);
  }
  std::unique_ptr<CDspBase> load = CreateDialogByName(owner_.get(), &data_, true, "DLG_D019_LoadSetting");
  EXPECT_NE(dynamic_cast<CDlgLoadSetting*>(load.get()), nullptr);
}

// A save dialog whose layout has no name box keeps an information for item
// 0 (its controls find no box to fill); the model's name limits still hold.
class NamedPagesWithoutTheNameBoxTest : public testing::SheetTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoadSheets("*Dialog: DLG_D018_SaveSetting\n{\n    *Resource: RESDLL.SheetRes.960\n}\n"));
  }
};

TEST_F(NamedPagesWithoutTheNameBoxTest, TheSaveDialogIsStillMade) {
  std::unique_ptr<CDspBase> made = CreateDialogByName(owner_.get(), &data_, true, "DLG_D018_SaveSetting");
  auto* dialog = dynamic_cast<CDlgSaveSetting*>(made.get());
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(dialog->GetFavoriteInfo(), nullptr);
  EXPECT_EQ(dialog->GetFavoriteInfo()->GetUIInfo().GetControlId(), 0);
  EXPECT_EQ(dialog->GetFavoriteInfo()->GetUIInfo().GetMaxLength(), 40);
}

// The watermark editor keeps the process-wide list, remembers the name it
// started from and marks itself open.
TEST_F(NamedPagesTest, TheWatermarkEditorRemembersTheNameItStartsFrom) {
  ASSERT_EQ(data_.SetCurrentOption("wmName", "High"), S_OK);
  std::unique_ptr<CDspBase> made = CreateDialogByName(owner_.get(), &data_, true, "DLG_D026_EditWatermark");
  auto* editor = dynamic_cast<CDlgEditWatermark*>(made.get());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetWaterMarkList(), Kppf::CWaterMarkList::GetInstance(&data_));
  EXPECT_NE(editor->GetWaterMarkList(), nullptr);
  EXPECT_EQ(data_.Option("wmOldName"), "High");
  EXPECT_EQ(data_.Option("IsOpenWatermarkDialog"), "True");
}

// Each marked dialog sets its own variable back to "False" when it goes,
// however it ended.
TEST_F(NamedPagesTest, MarkedDialogsClearTheirMarkerWhenTheyGo) {
  size_t seen = 0;
  for (const NamedPageClass& row : DialogClasses()) {
    std::unique_ptr<CDspBase> made = CreateDialogByName(owner_.get(), &data_, true, row.name);
    auto* marked = dynamic_cast<CDspMarkedDlg*>(made.get());
    if (!marked) continue;
    SCOPED_TRACE(row.name);
    const std::string marker = marked->GetOpenMarker();
    const auto expected = kOpenMarkers.find(row.name);
    if (expected != kOpenMarkers.end()) {
      EXPECT_EQ(marker, expected->second);
      ++seen;
    }
    ASSERT_EQ(data_.SetCurrentOption(marker, "True"), S_OK);
    made.reset();
    EXPECT_EQ(data_.Option(marker), "False");
  }
  EXPECT_EQ(seen, kOpenMarkers.size());

  // The booklet dialog opened and cancelled.
  ASSERT_EQ(data_.SetCurrentOption("IsOpenBookletCreationDialog", "True"), S_OK);
  std::unique_ptr<CDspBase> booklet = CreateDialogByName(owner_.get(), &data_, true, "DLG_D016_BookletCreation");
  auto* dialog = dynamic_cast<CDspDlg*>(booklet.get());
  ASSERT_NE(dialog, nullptr);
  dialog->SetParentInfo(OwnerWindow());
  sys_->uiScript().QueueAnswer(ModalScript::Dialog().PressCancel());
  EXPECT_EQ(dialog->Open(), IDCANCEL);
  EXPECT_EQ(data_.Option("IsOpenBookletCreationDialog"), "True");
  booklet.reset();
  EXPECT_EQ(data_.Option("IsOpenBookletCreationDialog"), "False");
}

// The separators dialog and the advanced tray selection mark themselves
// open before their controls are made.
TEST_F(NamedPagesTest, DialogsThatMarkThemselvesOpenDoSoAtTheirStart) {
  for (const char* name : {"DLG_D008_SeparatorsCovers", "DLG_D066_AdvancedTraySelection"}) {
    SCOPED_TRACE(name);
    const std::string marker = kOpenMarkers.at(name);
    std::unique_ptr<CDspBase> made = CreateDialogByName(owner_.get(), &data_, true, name);
    auto* dialog = dynamic_cast<CDspDlg*>(made.get());
    ASSERT_NE(dialog, nullptr);
    dialog->SetParentInfo(OwnerWindow());
    std::string seen;
    sys_->uiScript().QueueAnswer(
        ModalScript::Dialog().Do("read the marker", [&](HWND) { seen = data_.Option(marker); }).PressCancel());
    EXPECT_EQ(dialog->Open(), IDCANCEL);
    EXPECT_EQ(seen, "True");
    made.reset();
    EXPECT_EQ(data_.Option(marker), "False");
  }
}

// With separators asked for, OK without page numbers keeps the dialog open
// with message 68; without separators OK closes it.
TEST_F(NamedPagesTest, TheSeparatorsDialogWantsPageNumbersOnlyForSeparators) {
  sys_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK, false});
  struct Case {
    const char* insert;
    INT_PTR result;
    size_t boxes;
  } cases[] = {{"On", IDCANCEL, 1}, {"Off", IDOK, 0}};
  size_t shown = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.insert);
    ASSERT_EQ(data_.SetCurrentOption("InsertSeparators", c.insert), S_OK);
    std::unique_ptr<CDspBase> made = CreateDialogByName(owner_.get(), &data_, true, "DLG_D008_SeparatorsCovers");
    auto* dialog = dynamic_cast<CDspDlg*>(made.get());
    ASSERT_NE(dialog, nullptr);
    dialog->SetParentInfo(OwnerWindow());
    // A refused OK leaves the dialog to the Cancel that follows.
    ModalScript script = ModalScript::Dialog();
    script.PressOK();
    if (c.result == IDCANCEL) script.PressCancel();
    sys_->uiScript().QueueAnswer(script);
    EXPECT_EQ(dialog->Open(), c.result);
    shown += c.boxes;
    EXPECT_EQ(sys_->messageBoxes().Shown().size(), shown);
  }
}

}  // namespace
}  // namespace sheetui
