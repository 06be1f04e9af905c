/*
 * Turns a layout name into a control or a menu entry. CreateControl first asks a fixed chain of
 * creators, which look the name up in table rows and build the row's class or its base; a name
 * none of them makes goes to CreateGenericControl, which picks a class by the layout's type code.
 * CreateMenu works in the same two stages, but its caller supplies the type code. Null stands for
 * nothing made, and CreateControl and CreateMenu also turn std::invalid_argument into null.
 */
#include "ui/controls/ctr_creator.h"

#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

#include "framework/model/forms_database.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/system_ui_info.h"
#include "ui/controls/color_controls.h"
#include "ui/controls/control_classes.h"
#include "ui/dialogs/bitmap_ctrl.h"
#include "ui/dialogs/button.h"
#include "ui/dialogs/check_box.h"
#include "ui/dialogs/combo_box.h"
#include "ui/dialogs/combo_box_input_bin.h"
#include "ui/dialogs/ctrl_base.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/edit_box.h"
#include "ui/dialogs/edit_box_decimal.h"
#include "ui/dialogs/edit_box_value.h"
#include "ui/dialogs/edit_combo_box.h"
#include "ui/dialogs/list_box.h"
#include "ui/dialogs/menu_entry.h"
#include "ui/dialogs/node_item.h"
#include "ui/dialogs/radio_buttons.h"
#include "ui/dialogs/slider_ctrl.h"
#include "ui/dialogs/static_text.h"
#include "ui/docevents/vlk_handler.h"
#include "ui/entry/pending_dialog_services.h"
#include "ui/watermark/water_mark_list.h"

namespace sheetui {

namespace {

using MakeGeneric = MakeControl;

// The feature whose display information a paper summary owns.
constexpr char kTrayFeature[] = "InputBin";

// A control whose constructor takes the common arguments; null when memory
// runs out.
template <class Control>
std::unique_ptr<CCtrlBase> Make(const ControlArgs& a) {
  // The nothrow form covers only the allocation of the object itself. An exception from the
  // constructor still passes through, which is how an unknown name can reach the handler in
  // CreateControl.
  return std::unique_ptr<CCtrlBase>(new (std::nothrow) Control(a.owner, a.dataMgr, a.dialog, a.name));
}

// A static text with the page name and the title suffix `stringId`.
template <class Control, UINT stringId>
std::unique_ptr<CCtrlBase> MakeText(const ControlArgs& a) {
  // The suffix is a template argument so that every instantiation keeps the one-argument signature
  // and its address fits in the table of generic controls.
  return std::unique_ptr<CCtrlBase>(new (std::nothrow) Control(a.owner, a.dataMgr, a.dialog, a.name, a.page, stringId));
}

// A radio-button group with the title suffix `stringId`.
template <class Control, UINT stringId>
std::unique_ptr<CCtrlBase> MakeGroup(const ControlArgs& a) {
  return std::unique_ptr<CCtrlBase>(new (std::nothrow) Control(a.owner, a.dataMgr, a.dialog, a.name, stringId));
}

// A push button, which keeps the page's name.
std::unique_ptr<CCtrlBase> MakeButton(const ControlArgs& a) {
  return std::unique_ptr<CCtrlBase>(new (std::nothrow) CButton(a.owner, a.dataMgr, a.dialog, a.name, a.page));
}

// A *ClickBitmap: by its feature (CreateClickBitmap).
std::unique_ptr<CCtrlBase> MakeClickBitmap(const ControlArgs& a) {
  return CreateClickBitmap(a.owner, a.dataMgr, a.dialog, a.name);
}

// The generic control classes by layout type code, one line each.
struct GenericControl {
  // Compared with the code GetLayoutTypeID returns for the name.
  int32_t typeCode;
  MakeGeneric make;
};
// CreateGenericControl scans this table from the top, so a code may stand here once; a second line
// with it would not be reached. Code 12 is absent because its class also depends on an attribute
// of the feature, and 24 to 26 are menu entries made by CreateGenericMenu.
constexpr GenericControl kGenericControls[] = {
    {5, &MakeText<CStaticText, 0>},              // *StaticText:
    {6, &MakeText<CStaticTextWithGroup, 0>},     // *StaticTextWithGroup:
    {7, &MakeText<CStaticTextTitle, 3>},         // *StaticTextTitle:
    {8, &MakeText<CStaticTextDescription, 0>},   // *StaticTextDescription:
    {9, &Make<CComboBox>},                       // *ComboBox:
    {10, &Make<CIconicComboBox>},                // *IconicComboBox:
    {11, &Make<CListBox>},                       // *ListBox:
    {13, &Make<CEditComboBox>},                  // *EditComboBox:
    {14, &MakeButton},                           // *PushButton:
    {15, &MakeGroup<CRadioButtons, 3>},          // *RadioButtons:
    {16, &Make<CRadioButtons_withGroupBox>},     // *RadioButtonsWithGroup:
    {18, &Make<CCheckBox>},                      // *CheckBox:
    {19, &Make<CSpinEditBox>},                   // *SpinEditBox:
    {20, &Make<CBitmapCtrl>},                    // *Bitmap:
    {21, &MakeClickBitmap},                      // *ClickBitmap:
    {22, &Make<CTimeCtrl>},                      // *DateTime:
    {23, &Make<CSliderCtrl>},                    // *Slider:
    {27, &Make<CTreeView>},                      // *Tree:
    {30, &Make<CStaticControl>},                 // *StaticControl:
};

// The factory's own rules, each a small table of its own.
constexpr ControlRow kColorCorrectionRule[] = {
    {"CMB_D022_RGBColorCorrection", "CComboBox_RGBColorCorrection", "CComboBox", {}},
    {"CMB_D022_CMYKColorCorrection", "CComboBox_RGBColorCorrection", "CComboBox", {}},
};
// Starts from the default parameters and changes one, so the row keeps the defaults for everything
// else, including the condition and the handover.
constexpr ControlParams AutoPaperTray() {
  ControlParams p;
  p.showAutoPaper = true;
  return p;
}
constexpr ControlRow kAutoPaperTrayRule[] = {
    {"CMB_D066_InputBin", "CComboBox_InputBinAndPaperInfo", "CComboBox", AutoPaperTray()},
};
// Two decimals, 100 steps per unit, shown as stored (no inch conversion).
constexpr ControlParams ScaleSpin() {
  ControlParams p;
  p.decimals = 2;
  p.scale = 100;
  p.unitConversion = false;
  return p;
}
constexpr ControlRow kScaleSpinRule[] = {
    {"SPN_D074_ScaleVertical", "CSpinEditBox_Decimal", "CEditBox_Decimal", ScaleSpin()},
    {"SPN_D074_ScaleHorizontal", "CSpinEditBox_Decimal", "CEditBox_Decimal", ScaleSpin()},
};
// The title suffix 3 is the same one the generic radio-button group passes in the table above.
constexpr ControlParams TitleThree() {
  ControlParams p;
  p.titleId = 3;
  return p;
}
constexpr ControlRow kOutputColorRule[] = {
    {"RBN_T019_OutputColor", "CRadioButtons_OutputColor", "CRadioButtons", TitleThree()},
};

// The state that hides a control. A greyed feature has state 8, so its menu item still gets an
// entry.
constexpr int32_t kHiddenFeatureState = 9;

// A generic menu entry; null when memory runs out.
template <class Entry>
std::unique_ptr<CMenuEntry> MakeEntry(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                      const std::string& name, uint16_t firstId) {
  // All generic entries share these five constructor arguments, so one template serves menus,
  // actions, items and separators.
  return std::unique_ptr<CMenuEntry>(new (std::nothrow) Entry(owner, dataMgr, dialog, name, firstId));
}

// The feature of a menu item is hidden: the item has no entry.
bool IsHiddenItem(Kppf::IDataMgr* dataMgr, const std::string& name) {
  std::string feature;
  // A failed lookup may leave text behind, so the name is cleared and the state is then asked for
  // the empty feature. The item counts as hidden only if that answer is 9.
  if (!dataMgr->GetFeature(name, feature)) feature.clear();
  return dataMgr->GetFeatureState(feature) == kHiddenFeatureState;
}

}  // namespace

// Builds the control for a name, preferring a specific class over the generic one. The caller owns
// the result and must be ready for null. Exceptions other than std::invalid_argument pass through
// to the caller.
std::unique_ptr<CCtrlBase> CCtrCreator::CreateControl(const std::string& name, HWND dialog, const std::string& page,
                                                      LONG_PTR userData) {
  try {
    std::unique_ptr<CCtrlBase> control = CreateSpecificControl(name, dialog, page, userData);
    // Reached also when a creator knew the name but could not build its control. The user data is
    // not passed on, as the generic classes take none.
    if (!control) control = CreateGenericControl(name, dialog, page);
    return control;
  } catch (const std::invalid_argument&) {
    // The layout does not hold the name: no control, as for any name no
    // creator serves.
    return nullptr;
  }
}

// Asks the creators one after the other and returns the first control made. Null means that none
// of them made one, and CreateControl then falls back to the layout type.
std::unique_ptr<CCtrlBase> CCtrCreator::CreateSpecificControl(const std::string& name, HWND dialog,
                                                              const std::string& page, LONG_PTR userData) {
  using Step = std::unique_ptr<CCtrlBase> (CCtrCreator::*)(const SpecificArgs&);
  // The creators in the order they are asked. The order matters only for a
  // name two of them would know; keep it.
  static constexpr Step kChain[] = {
    &CCtrCreator::CreateAccountingCtrl,  // 1
    &CCtrCreator::CreateJobTypeEditCtrl,  // 2
    &CCtrCreator::CreatePaperSummaryCtrl,  // 3
    &CCtrCreator::CreateSeparatorsCoversCtrl,  // 4
    &CCtrCreator::CreateMixedSizeCtrl,  // 5
    &CCtrCreator::CreateBookletCtrl,  // 6
    &CCtrCreator::CreateDensityCtrl,  // 7
    &CCtrCreator::CreatePrintPositionCtrl,  // 8
    &CCtrCreator::CreateEMailCtrl,  // 9
    &CCtrCreator::CreateMarginShiftCtrl,  // 10
    &CCtrCreator::CreateAboutCtrl,  // 11
    &CCtrCreator::CreateInstallableOptionsCtrl,  // 12
    &CCtrCreator::CreatePaperOutputTabCtrl,  // 13
    &CCtrCreator::CreateGraphicsTabCtrl,  // 14
    &CCtrCreator::CreateLayoutWatermarkTabCtrl,  // 15
    &CCtrCreator::CreateSaveLoadSettingCtrl,  // 16
    &CCtrCreator::CreateColorCorrectionRule,  // 17
    &CCtrCreator::CreateEditWatermarkCtrl,  // 18
    &CCtrCreator::CreateDeviceInfoCtrl,  // 19
    &CCtrCreator::CreateSpecialPagesTabCtrl,  // 20
    &CCtrCreator::CreateAddCoversCtrl,  // 21
    &CCtrCreator::CreateAddInsertsCtrl,  // 22
    &CCtrCreator::CreateAddExceptionsCtrl,  // 23
    &CCtrCreator::CreateColorTabCtrl,  // 24
    &CCtrCreator::CreateAdvancedPaperSelectionCtrl,  // 25
    &CCtrCreator::CreateSpecifyPaperSizeCtrl,  // 26
    &CCtrCreator::CreateSPPaperSelectionCtrl,  // 27
    &CCtrCreator::CreateSPSpecifyPaperSizeCtrl,  // 28
    &CCtrCreator::CreateTabMarginShiftCtrl,  // 29
    &CCtrCreator::CreateFontSetupCtrl,  // 30
    &CCtrCreator::CreateBookletCreationBitmapCtrl,  // 31
    &CCtrCreator::CreateBookletFinishingBitmapCtrl,  // 32
    &CCtrCreator::CreateSpecialPagesDlgCtrl,  // 33
    &CCtrCreator::CreateFormCtrl,  // 34
    &CCtrCreator::CreateCustomFormCtrl,  // 35
    &CCtrCreator::CreateHeaderFooterCtrl,  // 36
    &CCtrCreator::CreateProfileSettingsCtrl,  // 37
    &CCtrCreator::CreateImageSettingsCtrl,  // 38
    &CCtrCreator::CreateEditSettingCtrl,  // 39
    &CCtrCreator::CreateSaveSettingCtrl,  // 40
    &CCtrCreator::CreateTrimmerCtrl,  // 41
    &CCtrCreator::CreateBasicTabCtrl,  // 42
    &CCtrCreator::CreateWatermarkFormTabCtrl,  // 43
    &CCtrCreator::CreateTrayOutputTabCtrl,  // 44
    &CCtrCreator::CreateAutoPaperTrayRule,  // 45
    &CCtrCreator::CreateFoldingCtrl,  // 46
    &CCtrCreator::CreateFaxTabCtrl,  // 47
    &CCtrCreator::CreateImageSettingsTabCtrl,  // 48
    &CCtrCreator::CreatePosterBookletCtrl,  // 49
    &CCtrCreator::CreateTransparencySeparatorsCtrl,  // 50
    &CCtrCreator::CreateMarginsCtrl,  // 51
    &CCtrCreator::CreateConfigurationTabCtrl,  // 52
    &CCtrCreator::CreateScaleSpinRule,  // 53
    &CCtrCreator::CreateEnterURLCtrl,  // 54
    &CCtrCreator::CreateWayfindCtrl,  // 55
    &CCtrCreator::CreateCreepCtrl,  // 56
    &CCtrCreator::CreateOutputColorRule,  // 57
  };
  // One bundle serves the whole chain: the common constructor arguments, and beside them the
  // dialog's user data, which most classes never see.
  const SpecificArgs args{{m_owner, m_dataMgr, dialog, name, page}, userData};
  // Null from a step means "go on", whatever its cause: an unknown name, a row whose condition
  // fails, an unresolved class or a lack of memory. The later steps are asked in all these cases,
  // so a name listed in two tables can still be served by the second.
  for (Step step : kChain) {
    if (std::unique_ptr<CCtrlBase> control = (this->*step)(args)) return control;
  }
  return nullptr;
}

// This creator and the plain ones after it differ only in the table they search; the matching and
// building are done in FromRows. A new one takes effect only once it also stands in the chain of
// CreateSpecificControl, at a place that suits any name it shares with another table.
std::unique_ptr<CCtrlBase> CCtrCreator::CreateAccountingCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->accounting, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateJobTypeEditCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->jobTypeEdit, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreatePaperSummaryCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->paperSummary, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateSeparatorsCoversCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->separatorsCovers, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateMixedSizeCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->mixedSize, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateBookletCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->booklet, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateDensityCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->density, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreatePrintPositionCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->printPosition, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateEMailCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->eMail, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateMarginShiftCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->marginShift, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateAboutCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->about, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateInstallableOptionsCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->installableOptions, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreatePaperOutputTabCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->paperOutputTab, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateGraphicsTabCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->graphicsTab, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateLayoutWatermarkTabCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->layoutWatermarkTab, a);
}
// Asked eighteenth, after the colour correction rule, so that rule has the first say on the names
// it holds.
std::unique_ptr<CCtrlBase> CCtrCreator::CreateEditWatermarkCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->editWatermark, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateDeviceInfoCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->deviceInfo, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateSpecialPagesTabCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->specialPagesTab, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateAddCoversCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->addCovers, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateAddInsertsCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->addInserts, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateAddExceptionsCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->addExceptions, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateColorTabCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->colorTab, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateAdvancedPaperSelectionCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->advancedPaperSelection, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateSpecifyPaperSizeCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->specifyPaperSize, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateSPPaperSelectionCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->spPaperSelection, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateSPSpecifyPaperSizeCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->spSpecifyPaperSize, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateTabMarginShiftCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->tabMarginShift, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateFontSetupCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->fontSetup, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateBookletCreationBitmapCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->bookletCreationBitmap, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateBookletFinishingBitmapCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->bookletFinishingBitmap, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateSpecialPagesDlgCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->specialPagesDlg, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateFormCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->form, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateCustomFormCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->customForm, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateHeaderFooterCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->headerFooter, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateProfileSettingsCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->profileSettings, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateImageSettingsCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->imageSettings, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateSaveSettingCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->saveSetting, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateTrimmerCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->trimmer, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateBasicTabCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->basicTab, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateWatermarkFormTabCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->watermarkFormTab, a);
}
// Asked directly before the automatic paper tray rule. A row here for the rule's name that makes a
// control would keep the rule from being asked.
std::unique_ptr<CCtrlBase> CCtrCreator::CreateTrayOutputTabCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->trayOutputTab, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateFoldingCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->folding, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateFaxTabCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->faxTab, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateImageSettingsTabCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->imageSettingsTab, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreatePosterBookletCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->posterBooklet, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateTransparencySeparatorsCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->transparencySeparators, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateMarginsCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->margins, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateConfigurationTabCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->configurationTab, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateEnterURLCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->enterURL, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateWayfindCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->wayfind, a);
}
std::unique_ptr<CCtrlBase> CCtrCreator::CreateCreepCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->creep, a);
}

std::unique_ptr<CCtrlBase> CCtrCreator::CreateSaveLoadSettingCtrl(const SpecificArgs& a) {
  // The save and load dialogs' controls work on the favorite the dialog
  // holds: without it they are generic controls.
  if (!a.userData) return nullptr;
  // Rows that ask for the favorite information have the user data cast to a CDspFavoriteInfo
  // pointer in MakeRowControl. The check above shows only that it is not zero; the dialog has to
  // pass the right type.
  return FromRows(m_tables->saveLoadSetting, a);
}

// Unlike the save and load creator, this one searches its rows even when the user data is zero.
std::unique_ptr<CCtrlBase> CCtrCreator::CreateEditSettingCtrl(const SpecificArgs& a) {
  return FromRows(m_tables->editSetting, a);
}

// The rows are constants of this file, so this rule, like the three below, does not depend on the
// tables in m_tables. Both names share one class, which is why the CMYK row names the RGB class.
std::unique_ptr<CCtrlBase> CCtrCreator::CreateColorCorrectionRule(const SpecificArgs& a) {
  return FromRows(kColorCorrectionRule, a);
}

std::unique_ptr<CCtrlBase> CCtrCreator::CreateAutoPaperTrayRule(const SpecificArgs& a) {
  return FromRows(kAutoPaperTrayRule, a);
}

std::unique_ptr<CCtrlBase> CCtrCreator::CreateScaleSpinRule(const SpecificArgs& a) {
  return FromRows(kScaleSpinRule, a);
}

// Last in the chain: it serves its name only when no earlier creator has made a control for it.
std::unique_ptr<CCtrlBase> CCtrCreator::CreateOutputColorRule(const SpecificArgs& a) {
  return FromRows(kOutputColorRule, a);
}

// Finds the first row that has the control's name and whose condition holds, and builds from it.
// Several rows may share a name with different conditions, so their order in the table decides
// when more than one applies.
std::unique_ptr<CCtrlBase> CCtrCreator::FromRows(std::span<const ControlRow> rows, const SpecificArgs& a) {
  for (const ControlRow& row : rows) {
    // The name is compared first, so the setting behind a condition is read only for rows that
    // could serve this control.
    if (row.name != a.control.name || !RowApplies(row)) continue;
    return MakeRowControl(row, a);
  }
  // No row fits, so the chain goes on. A fitting row ends the search even if its control cannot be
  // built; the rows after it are then not tried.
  return nullptr;
}

// Tells whether a row's condition on a current setting is met; a row that names no feature applies
// in every case. The setting is read at the moment the control is created, so a later change does
// not swap the class of an existing control.
bool CCtrCreator::RowApplies(const ControlRow& row) {
  if (row.params.whenFeature.empty()) return true;
  std::string option;
  // An unreadable setting counts as an empty option. A row waiting for "On" is then skipped, while
  // a row with an empty whenOption applies.
  if (FAILED(m_dataMgr->GetCurrentOption(std::string(row.params.whenFeature), option))) option.clear();
  return option == row.params.whenOption;
}

// Builds the control of a matched row in three steps: resolve the class, gather what that class
// wants handed over, then call its maker. The gathering comes first because the maker receives
// everything in one call.
std::unique_ptr<CCtrlBase> CCtrCreator::MakeRowControl(const ControlRow& row, const SpecificArgs& a) {
  // The result may be the named class or the base standing in for it; the comparison of names
  // below tells the two apart. For "CSpinEditBox_Decimal" a result named "CEditBox_Decimal" is the
  // base.
  const ControlClass* made = m_classes->Resolve(row.className, row.baseName);
  if (!made) return nullptr;
  // Starts empty, and the switch fills at most the fields of one kind of handover. The rest stay
  // at their defaults for the maker.
  HandedOver handedOver;
  // A base built in the class's place holds none of it: nothing is made
  // for it.
  const Handover handover = made->name == row.className ? row.params.handover : Handover::kNothing;
  switch (handover) {
    case Handover::kUserData:
      handedOver.userData = a.userData;
      break;
    case Handover::kFavoriteInfo:
      // The save and load dialogs' user data is their favorites display
      // information.
      if (auto* info = reinterpret_cast<CDspFavoriteInfo*>(a.userData)) {
        // These are addresses of parts of the dialog's own object, so they are borrowed and valid
        // only as long as that object lives. With zero user data both stay unset and the control
        // is still made.
        handedOver.favoriteRegInfo = &info->GetRegInfo();
        handedOver.favoriteUIInfo = &info->GetUIInfo();
      }
      break;
    case Handover::kTrayInfo:
      // The information is given its feature before the maker runs, so the control receives it
      // already set to the tray. If none can be created, the maker is still called, without it.
      handedOver.trayInfo = CreateDspInfo(m_dataMgr, kTrayFeature, nullptr);
      if (handedOver.trayInfo) handedOver.trayInfo->SetFeature(kTrayFeature);
      break;
    case Handover::kVlkHandler:
      // A missing owner gives a null printer handle, and a failed allocation leaves the handler
      // null. Neither stops the control from being made.
      handedOver.vlkHandler.reset(new (std::nothrow)
                                      CVlkHandler(m_owner ? m_owner->GetPrinter() : nullptr,
                                                  m_dataMgr->GetDeviceModelMgr()));
      break;
    case Handover::kWatermarkList:
      // Obtained through the data manager itself, while the form store below is obtained through
      // its device model manager.
      handedOver.watermarkList = Kppf::CWaterMarkList::GetInstance(m_dataMgr);
      break;
    case Handover::kFormStore:
      handedOver.formStore = Kppf::CForm::GetInstance(m_dataMgr->GetDeviceModelMgr());
      break;
    default:
      // What the class does itself when it is made.
      break;
  }
  // The common arguments and the row go to every class, but the user data reaches one only through
  // the handovers above. The maker's result is returned unchanged, null included.
  return made->make(a.control, row, handedOver);
}

// Builds a control from its layout type code alone, for names without a specific class. No table
// of names is consulted here.
std::unique_ptr<CCtrlBase> CCtrCreator::CreateGenericControl(const std::string& name, HWND dialog,
                                                             const std::string& page) {
  const int32_t typeCode = m_dataMgr->GetLayoutTypeID(name);
  // An edit box is split off because its type code does not settle the class: text and whole
  // numbers share code 12. The page is not needed for either.
  if (typeCode == 12) return CreateValueEdit(name, dialog);  // *EditBox:
  const ControlArgs args{m_owner, m_dataMgr, dialog, name, page};
  for (const GenericControl& entry : kGenericControls) {
    if (entry.typeCode == typeCode) return entry.make(args);
  }
  // A code without a line in the table makes no control. Code 24, a menu, ends here when asked for
  // as a control.
  return nullptr;
}

// Chooses the edit box class from the "*InputType:" attribute of the name's feature. A missing
// feature, an unreadable attribute or an empty value list makes no control.
std::unique_ptr<CCtrlBase> CCtrCreator::CreateValueEdit(const std::string& name, HWND dialog) {
  std::string feature;
  std::vector<std::string> values;
  // The order of the tests matters: the attribute is read for the feature found by the first call,
  // and the empty check protects the access to values[0] below.
  if (!m_dataMgr->GetFeature(name, feature) ||
      FAILED(m_dataMgr->GetFeatureAttribute(feature, "*InputType:", values)) || values.empty()) {
    return nullptr;
  }
  // The name also fills the page field. Make passes only the owner, data manager, dialog and name
  // to the constructor, so this value does not reach the control.
  const ControlArgs args{m_owner, m_dataMgr, dialog, name, name};
  // Only the first value counts, and the comparison is exact: "text" in lower case would match
  // neither class.
  if (values[0] == "Text") return Make<CEditBox>(args);
  if (values[0] == "Integer") return Make<CEditBox_Value>(args);  // its factor is 1
  // Any other input type makes no control, and there is no fallback to a plain text box.
  return nullptr;
}

// Makes a menu entry in the same two stages as CreateControl, except that the type code comes from
// the caller instead of being looked up. The caller owns the entry, or gets null when the item is
// hidden, the code is unknown or memory runs out.
std::unique_ptr<CMenuEntry> CCtrCreator::CreateMenu(HWND dialog, int32_t typeCode, const std::string& name,
                                                    uint16_t firstId) {
  std::unique_ptr<CMenuEntry> entry;
  try {
    entry = CreateSpecificMenu(dialog, typeCode, name, firstId);
    if (!entry) entry = CreateGenericMenu(dialog, typeCode, name, firstId);
    // The update runs inside the try block, so a std::invalid_argument thrown by it also ends in
    // null, and the entry already built is destroyed on the way out.
    if (entry) entry->Update();
  } catch (const std::invalid_argument&) {
    // A name the layout does not hold (an "OpenMenu" naming no menu) makes
    // no menu.
    return nullptr;
  }
  return entry;
}

// Picks the entry class by type code. A menu and a separator follow from the code alone, while an
// item also depends on its feature.
std::unique_ptr<CMenuEntry> CCtrCreator::CreateGenericMenu(HWND dialog, int32_t typeCode, const std::string& name,
                                                           uint16_t firstId) {
  switch (typeCode) {
    case 24:  // *Menu:
      return MakeEntry<CMenu>(m_owner, m_dataMgr, dialog, name, firstId);
    case 25: {  // *MenuItem:
      // This check is needed although CreateSpecificMenu makes the same one: its null for a hidden
      // item looks like "no such row" to CreateMenu, which then comes here. Without the check the
      // hidden item would get a generic entry.
      if (IsHiddenItem(m_dataMgr, name)) return nullptr;
      std::string feature;
      // A failed lookup leaves the empty feature, and the attribute is then asked for under that
      // name.
      if (!m_dataMgr->GetFeature(name, feature)) feature.clear();
      std::vector<std::string> values;
      // Only the success of the read decides between the two classes. The values themselves are
      // not looked at, so an attribute that reads as an empty list still makes an action.
      if (SUCCEEDED(m_dataMgr->GetFeatureAttribute(feature, "*Action:", values)))
        return MakeEntry<CMenuAction>(m_owner, m_dataMgr, dialog, name, firstId);
      return MakeEntry<CMenuItems>(m_owner, m_dataMgr, dialog, name, firstId);
    }
    case 26:  // *MenuSeparator:
      return MakeEntry<CMenuSeparator>(m_owner, m_dataMgr, dialog, name, firstId);
    default: return nullptr;
  }
}

// Looks for a named row that has its own menu class. Null sends CreateMenu on to the generic
// entry, so a name without a row is not an error.
std::unique_ptr<CMenuEntry> CCtrCreator::CreateSpecificMenu(HWND dialog, int32_t typeCode, const std::string& name,
                                                            uint16_t firstId) {
  // Only menus and menu items can have a class of their own. A separator, code 26, goes straight
  // to the generic stage.
  if (typeCode != 24 && typeCode != 25) return nullptr;
  // Keeps a hidden item from getting its named class; the generic stage then turns it down as
  // well.
  if (typeCode == 25 && IsHiddenItem(m_dataMgr, name)) return nullptr;
  const MenuArgs args{m_owner, m_dataMgr, dialog, name, firstId};
  for (const NamedMenu& row : m_tables->menus) {
    // Both the code and the name must agree, so a menu and an item of the same name can have
    // separate rows. The first match is final here, but if its maker returns null, CreateMenu
    // still tries the generic class.
    if (row.typeCode == typeCode && row.name == name) return row.make(args);
  }
  return nullptr;
}

}  // namespace sheetui
