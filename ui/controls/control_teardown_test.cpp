// Every control class that owns something gives it back when it is
// deleted: one row per class, taken through the three ways a control ends
// (ui/testing/control_teardown_fixture.h).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ui/controls/booklet_controls.h"
#include "ui/controls/color_controls.h"
#include "ui/controls/ctr_creator.h"
#include "ui/controls/ctrl_with_cst_handler.h"
#include "ui/controls/cst_handler_control.h"
#include "ui/controls/device_options_controls.h"
#include "ui/favorites/select_favorite_name.h"
#include "ui/controls/form_address_controls.h"
#include "ui/controls/graphics_controls.h"
#include "ui/controls/image_preview_controls.h"
#include "ui/controls/nup_booklet_bitmap.h"
#include "ui/controls/paper_controls.h"
#include "ui/controls/print_position_controls.h"
#include "ui/controls/special_pages_controls.h"
#include "ui/controls/watermark_controls.h"
#include "ui/controls/zoom_controls.h"
#include "ui/dialogs/bitmap_ctrl.h"
#include "ui/dialogs/button.h"
#include "ui/dialogs/check_box.h"
#include "ui/dialogs/combo_box.h"
#include "ui/dialogs/combo_box_input_bin.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/edit_box.h"
#include "ui/dialogs/edit_box_decimal.h"
#include "ui/dialogs/edit_box_value.h"
#include "ui/dialogs/edit_combo_box.h"
#include "ui/dialogs/list_box.h"
#include "ui/dialogs/menu_entry.h"
#include "ui/dialogs/menu_items_paper_in_device.h"
#include "ui/dialogs/radio_buttons.h"
#include "ui/dialogs/slider_ctrl.h"
#include "ui/dialogs/static_text.h"
#include "ui/entry/pending_dialog_services.h"
#include "ui/paper/margin_fields.h"
#include "ui/paper/margins_entry.h"
#include "ui/paper/trim_width.h"
#include "ui/paper/wayfind.h"
#include "ui/paper/wayfind_displays.h"
#include "ui/testing/control_teardown_fixture.h"

namespace sheetui {
namespace {

using testing::TeardownRow;

// A summary box is abstract: each summary names its menu.
class SummaryBox : public CEditBox_Summary {
 public:
  using CEditBox_Summary::CEditBox_Summary;
  // Giving the menu name a body is what makes this class concrete; without it Plain<SummaryBox>
  // would not compile. The CEditBox_Summary row of the table is built as this class and not as the
  // base itself.
  std::string GetMenuName() override { return {}; }
};

// A favorite name box is abstract too: each names its lengths. This one
// makes its character checker when it is shown, as the favorites' boxes do.
class FavoriteNameBox : public CEditComboBox_Favorite {
 public:
  using CEditComboBox_Favorite::CEditComboBox_Favorite;
  // Both length overrides are needed before make_unique can construct the class. They are
  // constants, so a box made by Plain needs no limits from its row.
  uint32_t GetMaxLength() override { return 32; }
  uint32_t GetMinLength() override { return 0; }
  // The checker is made here and not in the constructor, so a control deleted before its first
  // display has not run this override. The CEditComboBox_Favorite row covers the release of the
  // checker only because the control is also taken through a display.
  LRESULT InitDisplay(CMsgInfo* message) override {
    CreateStringChecker("Finish");
    // The base still does the real set-up, and its result goes back to the caller unchanged.
    // Leaving this call out would replace the favorite box's display with the checker alone.
    return CEditComboBox_Favorite::InitDisplay(message);
  }
};

// Controls with a constraint handler of their own, over the generic classes
// the feature controls that have one derive from.
using UnitsWithHandler = CCtrlWithCstHandler<CRadioButtons_Units, CCstHandler_PrintPositionUnits>;
using UnitTextWithHandler = CCtrlWithCstHandler<CStaticText_Units, CCstHandler_BookletFinishingUnitsText>;
using ButtonWithHandler = CCtrlWithCstHandler<CButton, CCstHandler_EmailAddressOk>;
using ComboWithHandler = CCtrlWithCstHandler<CComboBox, CCstHandler_CreepSettingUnits>;
using ListWithHandler = CCtrlWithCstHandler<CListBox, CCstHandler_GraphicsMode>;
using SpinWithHandler = CCtrlWithCstHandler<CSpinEditBox_Decimal, CCstHandler_TabMarginShift>;

// The makers below take only ControlArgs, so that &Plain<X> has the same function type for each X
// and fits the make column of a row. This one is for classes whose constructor takes the first
// four arguments and nothing more; a class that needs others fails to compile here and wants one
// of the later makers.
template <class Control>
std::unique_ptr<CCtrlBase> Plain(const ControlArgs& a) {
  // The pointer is converted to the base type on return, so the control is later deleted as a
  // CCtrlBase. That needs Control to derive publicly from CCtrlBase and the base to have a virtual
  // destructor; otherwise the derived members would not be released.
  return std::make_unique<Control>(a.owner, a.dataMgr, a.dialog, a.name);
}
// As Plain, with the page's name as fifth argument. In the table it makes the buttons.
template <class Control>
std::unique_ptr<CCtrlBase> WithPage(const ControlArgs& a) {
  return std::make_unique<Control>(a.owner, a.dataMgr, a.dialog, a.name, a.page);
}
// A row's maker has no room for an extra argument, so the string id is a template parameter fixed
// at compile time. For example &Text<CStaticTextTitle, 3> passes 3 as the sixth argument, after
// the page, while most static text rows pass 0.
template <class Control, UINT stringId>
std::unique_ptr<CCtrlBase> Text(const ControlArgs& a) {
  return std::make_unique<Control>(a.owner, a.dataMgr, a.dialog, a.name, a.page, stringId);
}
// Differs from Text in that the string id follows the name directly and no page is passed.
// CRadioButtons takes this form, but CRadioButtons_withGroupBox has no such argument here and goes
// through Plain.
template <class Control, UINT stringId>
std::unique_ptr<CCtrlBase> Group(const ControlArgs& a) {
  return std::make_unique<Control>(a.owner, a.dataMgr, a.dialog, a.name, stringId);
}
// The same three values, 1, 10 and true, go to each class made here. A spin box whose constructor
// takes more than these needs a maker of its own, as MarginField is.
template <class Control>
std::unique_ptr<CCtrlBase> Decimal(const ControlArgs& a) {
  return std::make_unique<Control>(a.owner, a.dataMgr, a.dialog, a.name, 1, 10, true);
}
// Not a template because only CSpinEditBox_MarginLeft is made with a further text after Decimal's
// three values. Its row in the table otherwise expects the same as the other spin boxes without a
// handler.
std::unique_ptr<CCtrlBase> MarginField(const ControlArgs& a) {
  return std::make_unique<CSpinEditBox_MarginLeft>(a.owner, a.dataMgr, a.dialog, a.name, 1, 10, true, "Portrait");
}
// Needed because the tray list takes a flag after the four arguments that Plain passes.
std::unique_ptr<CCtrlBase> TrayList(const ControlArgs& a) {
  return std::make_unique<CComboBox_InputBinAndPaperInfo>(a.owner, a.dataMgr, a.dialog, a.name, true);
}
// A page-order button towards the tail.
std::unique_ptr<CCtrlBase> PageOrder(const ControlArgs& a) {
  return std::make_unique<CButton_SP_Move>(a.owner, a.dataMgr, a.dialog, a.name, a.page, 1);
}
std::unique_ptr<CCtrlBase> SummaryButton(const ControlArgs& a) {
  // The last argument names another item of the same page, the one the edit box rows use as their
  // own. If that item is renamed in the template, this text has to follow it, as the compiler does
  // not see the link.
  return std::make_unique<CButtonSummary>(a.owner, a.dataMgr, a.dialog, a.name, a.page, "EDT_T089_Text");
}
// The menu as a button opens it: made and built by the factory.
std::unique_ptr<CCtrlBase> FactoryMenu(const ControlArgs& a) {
  // The creator is a local and ends when this function returns, while the menu lives on in the
  // returned pointer. The teardown therefore also runs with the factory already gone.
  CCtrCreator creator(a.owner, a.dataMgr);
  return creator.CreateMenu(a.dialog, 24, a.name, 1);
}
// Takes the same path as FactoryMenu with 25 in place of 24. The row gives the name of a single
// entry, such as MI_PaperInDevice, and so expects one control where the whole menu expects six.
std::unique_ptr<CCtrlBase> FactoryItem(const ControlArgs& a) {
  CCtrCreator creator(a.owner, a.dataMgr);
  return creator.CreateMenu(a.dialog, 25, a.name, 1);
}
// A control the factory makes for its layout name, with what its row
// hands over (the paper summary's tray information, the sealmark button's
// security-marking handler).
// The image-type preview with both its tables, as the factory fills them.
std::unique_ptr<CCtrlBase> ImageTypePreview(const ControlArgs& a) {
  // The pointer keeps the concrete type until both tables are filled, and becomes a CCtrlBase
  // pointer only at the return.
  auto preview = std::make_unique<CBitmapCtrl_ImageTypePreview>(a.owner, a.dataMgr, a.dialog, a.name);
  // The tables are filled before the control is handed over, so that its deletion has filled
  // tables to give back. A preview made by Plain would be torn down without these two calls, and
  // the row would prove less.
  preview->FillPictureTable();
  preview->FillOptionBits();
  return preview;
}
// Makes the control from its name alone: the factory picks the class, so the class column of such
// a row does not decide what is built. The rows that use it carry the names of feature controls,
// and each of those names needs its entry in TeardownEntries below.
std::unique_ptr<CCtrlBase> FactoryControl(const ControlArgs& a) {
  CCtrCreator creator(a.owner, a.dataMgr);
  return creator.CreateControl(a.name, a.dialog, a.page, 0);
}

// Items under the names of feature controls, over windows of the teardown
// page's template (a page of their own that shares it). A name the sample
// lays out itself resolves to the sample's item, whose window this
// template lacks: such a control needs a name the sample does not use.
class ControlTeardown : public testing::ControlTeardownTest {
 protected:
  // The three item names have to match the item column of the rows made by FactoryControl, and
  // EDT_D009_PaperSummary also the row of the tray information test. Renaming or dropping one here
  // without the other leaves that row without its item.
  std::string TeardownEntries() override {
    // The text is a raw string that ends only at the closing delimiter with kp, so quotes and
    // parentheses may stand in it. A C++ comment written inside would become part of the entries.
    // Each of the three controls names a resource of its own, 891, 909 or 894, so no two share a
    // window.
    return R"kp(
*Tab: TAB_T087_TeardownNames
{
    *Resource: RESDLL.TeardownRes.890
    *rcNameID: RESDLL.TestRes.6200
    *EditBox: EDT_D009_PaperSummary
    {
        *Resource: RESDLL.TeardownRes.891
        *Feature: PaperSize
    }
    *PushButton: BTN_T014_OpenSealmarkSettings
    {
        *Resource: RESDLL.TeardownRes.909
        *Feature: ProbeButton
    }
    *ComboBox: CMB_T003_SelectFavoriteName
    {
        *Resource: RESDLL.TeardownRes.894
        *Feature: PaperSize
    }
}
)kp";
  }
};

// A row gives a label, the item whose window the control takes, its maker, then the expected
// number of controls and of handlers, whether the window is subclassed, and whether it is a menu.
// The row "spin box with a handler" thus expects 1 control, 1 handler and a subclassed window; the
// menu flag is left out except in the menu rows. A new control class that owns something needs a
// row here. A fatal assertion inside RunTeardownRow leaves only that call, so the rows after it
// still run.
TEST_F(ControlTeardown, EveryControlGivesBackWhatItHolds) {
  // clang-format off
  const TeardownRow rows[] = {
      // class                           item                 make                                  controls handlers subclasses menu
      {"CEditBox",                       "EDT_T089_Text",     &Plain<CEditBox>,                     1, 0, true},
      {"CEditBoxSBCS",                   "EDT_T089_Text",     &Plain<CEditBoxSBCS>,                 1, 0, true},
      {"CEditBoxMBCS",                   "EDT_T089_Text",     &Plain<CEditBoxMBCS>,                 1, 0, true},
      {"CEditBox_Summary",               "EDT_T089_Text",     &Plain<SummaryBox>,                   1, 0, true},
      {"CEditBox_Value",                 "SPN_T089_Count",    &Plain<CEditBox_Value>,               1, 0, true},
      {"CSpinEditBox",                   "SPN_T089_Count",    &Plain<CSpinEditBox>,                 1, 0, true},
      {"CSpinEditBox_Decimal",           "SPN_T089_Count",    &Decimal<CSpinEditBox_Decimal>,       1, 0, true},
      {"CComboBox",                      "CMB_T089_Paper",    &Plain<CComboBox>,                    1, 0, false},
      {"CIconicComboBox",                "CMB_T089_Paper",    &Plain<CIconicComboBox>,              1, 0, false},
      {"CComboBox_RGBColorCorrection",   "CMB_T089_Paper",    &Plain<CComboBox_RGBColorCorrection>, 1, 0, false},
      {"CComboBox_InputBinAndPaperInfo", "CMB_T089_Tray",     &TrayList,                            1, 0, false},
      {"CEditComboBox",                  "CMB_T089_Name",     &Plain<CEditComboBox>,                1, 0, true},
      {"CEditComboBox_Favorite",         "CMB_T089_Name",     &Plain<FavoriteNameBox>,              1, 0, true},
      {"CListBox",                       "LST_T089_Finish",   &Plain<CListBox>,                     1, 0, false},
      {"CCheckBox",                      "CHK_T089_Toner",    &Plain<CCheckBox>,                    1, 0, false},
      {"CButton",                        "BTN_T089_More",     &WithPage<CButton>,                   1, 0, true},
      {"CButton_DOT",                    "BTN_T089_Probe",    &WithPage<CButton_DOT>,               1, 0, true},
      {"CButton_NewWM",                  "BTN_T089_More",     &WithPage<CButton_NewWM>,             1, 0, true},
      {"CButtonSummary",                 "BTN_T089_More",     &SummaryButton,                       1, 0, true},
      {"CButton_OpenSealmarkSettings",   "BTN_T014_OpenSealmarkSettings", &FactoryControl,          1, 0, true},
      {"CComboBox_SelectFavoriteName",   "CMB_T003_SelectFavoriteName", &FactoryControl,            1, 0, false},
      {"CEditBox_PaperSummary",          "EDT_D009_PaperSummary", &FactoryControl,                  1, 0, true},
      {"CRadioButtons",                  "RBN_T089_Orientation", &Group<CRadioButtons, 3>,          1, 0, false},
      {"CRadioButtons_withGroupBox",     "RBN_T089_Orientation", &Plain<CRadioButtons_withGroupBox>, 1, 0, false},
      {"CRadioButtons_OutputColor",      "RBN_T089_Orientation", &Plain<CRadioButtons_OutputColor>, 1, 0, false},
      {"CStaticText",                    "ST_T089_Note",      &Text<CStaticText, 0>,                1, 0, false},
      {"CStaticTextWithGroup",           "ST_T089_Note",      &Text<CStaticTextWithGroup, 0>,       1, 0, false},
      {"CStaticTextTitle",               "ST_T089_Note",      &Text<CStaticTextTitle, 3>,           1, 0, false},
      {"CStaticTextDescription",         "ST_T089_Note",      &Text<CStaticTextDescription, 0>,     1, 0, false},
      {"CStaticText_Info",               "ST_T089_Note",      &Text<CStaticText_Info, 0>,           1, 0, false},
      {"CStaticControl",                 "ST_T089_Note",      &Plain<CStaticControl>,               1, 0, false},
      {"CBitmapCtrl",                    "BMP_T089_Picture",  &Plain<CBitmapCtrl>,                  1, 0, true},
      {"CClickBitmap",                   "BMP_T089_Picture",  &Plain<CClickBitmap>,                 1, 0, true},
      {"CSelectOptionBitmap",            "BMP_T089_Picture",  &Plain<CSelectOptionBitmap>,          1, 0, true},
      {"CActionBitmap",                  "BMP_T089_Picture",  &Plain<CActionBitmap>,                1, 0, true},
      {"CActionBitmap_Inserts",          "BMP_T089_Picture",  &Plain<CActionBitmap_Inserts>,        1, 0, true},
      {"CButton_SP_Move",                "BTN_T089_More",     &PageOrder,                           1, 0, true},
      {"CButton_SP_Delete",              "BTN_T089_Probe",    &WithPage<CButton_SP_Delete>,         1, 0, true},
      {"CSliderCtrl",                    "SLD_T089_Count",    &Plain<CSliderCtrl>,                  1, 0, false},
      // The paper guide's: its texts own a brush from their first display.
      {"CStaticText_StatusText",         "ST_T089_Note",      &Text<CStaticText_StatusText, 0>,     1, 0, false},
      {"CStaticText_GuidanceText",       "ST_T089_Note",      &Text<CStaticText_GuidanceText, 0>,   1, 0, false},
      {"CStaticText_StatusStep",         "ST_T089_Note",      &Text<CStaticText_StatusStep, 0>,     1, 0, false},
      {"CBitmapCtrl_StatusStep",         "BMP_T089_Picture",  &Plain<CBitmapCtrl_StatusStep>,       1, 0, true},
      {"CBitmapCtrl_GuidanceBitmap",     "BMP_T089_Picture",  &Plain<CBitmapCtrl_GuidanceBitmap>,   1, 0, true},
      {"CButton_WayfindOk",              "BTN_T089_More",     &WithPage<CButton_WayfindOk>,         1, 0, true},
      {"CButton_WayfindBack",            "BTN_T089_More",     &WithPage<CButton_WayfindBack>,       1, 0, true},
      // Menus: the menu, its two option lists, the special page's paper
      // list, the trays' paper, its separator and its action.
      {"CMenu with its entries",         "MN_T089_Menu",      &FactoryMenu,                         6, 0, false, true},
      {"CMenuItems_SPPaper",             "MI_CoverPaperSize", &FactoryItem,                         1, 0, false, true},
      {"CMenuItems_PaperInDevice",       "MI_PaperInDevice",  &FactoryItem,                         1, 0, false, true},
      // Controls with a constraint handler of their own.
      {"radio buttons with a handler",   "RBN_T089_Orientation", &Plain<UnitsWithHandler>,          1, 1, false},
      {"unit text with a handler",       "ST_T089_Note",      &Text<UnitTextWithHandler, 0>,        1, 1, false},
      {"button with a handler",          "BTN_T089_Probe",    &WithPage<ButtonWithHandler>,         1, 1, true},
      {"combo box with a handler",       "CMB_T089_Paper",    &Plain<ComboWithHandler>,             1, 1, false},
      {"list box with a handler",        "LST_T089_Finish",   &Plain<ListWithHandler>,              1, 1, false},
      {"spin box with a handler",        "SPN_T089_Count",    &Decimal<SpinWithHandler>,            1, 1, true},
      // Feature controls with a handler of their own, with a drawing
      // surface, or with texts of their own.
      {"CRadioButtons_PrintPositionUnits", "RBN_T089_Orientation", &Plain<CRadioButtons_PrintPositionUnits>, 1, 1, false},
      {"CStaticText_PrintPositionUnits", "ST_T089_Note",     &Text<CStaticText_PrintPositionUnits, 0>, 1, 1, false},
      {"CRadioButtons_BookletFinishingUnits", "RBN_T089_Orientation", &Plain<CRadioButtons_BookletFinishingUnits>, 1, 1, false},
      {"CStaticText_BookletFinishingUnits", "ST_T089_Note",  &Text<CStaticText_BookletFinishingUnits, 0>, 1, 1, false},
      {"CRadioButtons_TabMarginShiftUnits", "RBN_T089_Orientation", &Plain<CRadioButtons_TabMarginShiftUnits>, 1, 1, false},
      {"CSpinEditBox_TabMarginShiftValue", "SPN_T089_Count", &Decimal<CSpinEditBox_TabMarginShiftValue>, 1, 1, true},
      {"CStaticText_TabMarginShiftUnitsText", "ST_T089_Note", &Text<CStaticText_TabMarginShiftUnitsText, 0>, 1, 1, false},
      {"CRadioButtons_CreepSettingUnits", "RBN_T089_Orientation", &Plain<CRadioButtons_CreepSettingUnits>, 1, 1, false},
      {"CListBox_GraphicsMode",          "LST_T089_Finish",   &Plain<CListBox_GraphicsMode>,        1, 1, false},
      {"CBitmapCtrl_Indicator",          "BMP_T089_Picture",  &Plain<CBitmapCtrl_Indicator>,        1, 0, true},
      {"CEditBox_ImageShiftSummary",     "EDT_T089_Text",     &Plain<CEditBox_ImageShiftSummary>,   1, 0, true},
      {"CStaticText_ZoomInfo_AdvancePaperSelection", "ST_T089_Note", &Text<CStaticText_ZoomInfo_AdvancePaperSelection, 0>, 1, 0, false},
      {"CComboBox_PaperSize",            "CMB_T089_Paper",    &Plain<CComboBox_PaperSize>,          1, 0, false},
      {"CComboBox_CreepPaperType",       "CMB_T089_Paper",    &Plain<CComboBox_CreepPaperType>,     1, 0, false},
      // The margins and trimmer dialogs' controls: display information of
      // their own, the entry's paper size with its handler.
      {"CComboBox_MarginsPaperSize",     "CMB_T089_Paper",    &Plain<CComboBox_MarginsPaperSize>,   1, 1, false},
      {"CSpinEditBox_MarginLeft",        "SPN_T089_Count",    &MarginField,                         1, 0, true},
      {"CSpinEditBox_TrimWidth",         "SPN_T089_Count",    &Decimal<CSpinEditBox_TrimWidth>,     1, 0, true},
      {"CStaticText_DisplayTrimWidth",   "ST_T089_Note",      &Text<CStaticText_DisplayTrimWidth, 0>, 1, 0, false},
      // The installable-options and device-information dialogs' controls.
      {"CListBox_OptionList",            "LST_T089_Finish",   &Plain<CListBox_OptionList>,          1, 0, false},
      {"CStaticText_ProductName",        "ST_T089_Note",      &Text<CStaticText_ProductName, 0>,    1, 0, false},
      {"CComboBox_SettingsToChange",     "CMB_T089_Paper",    &Plain<CComboBox_SettingsToChange>,   1, 0, false},
      {"CButton_DefaultOptions",         "BTN_T089_More",     &WithPage<CButton_DefaultOptions>,    1, 0, true},
      {"CButton_GetprinterInfomation",   "BTN_T089_More",     &WithPage<CButton_GetprinterInfomation>, 1, 0, true},
      {"CRadioButtons_BiDirectionalCommunication", "RBN_T089_Orientation",
       &Group<CRadioButtons_BiDirectionalCommunication, 3>, 1, 0, false},
      {"CEdit_ADCResult",                "EDT_T089_Text",     &Plain<CEdit_ADCResult>,              1, 0, true},
      // The form, address, mailbox and fax controls: the OK buttons own
      // their handlers, the fax button its library's proxy.
      {"CButton_BrowseForm",             "BTN_T089_More",     &WithPage<CButton_BrowseForm>,        1, 0, true},
      {"CEditBox_FormFolder",            "EDT_T089_Text",     &Plain<CEditBox_FormFolder>,          1, 0, true},
      {"CEditBox_FormName",              "EDT_T089_Text",     &Plain<CEditBox_FormName>,            1, 0, true},
      {"CEditBox_FormOverlayName",       "EDT_T089_Text",     &Plain<CEditBox_FormOverlayName>,     1, 0, true},
      {"CEditBox_EmailAddress",          "EDT_T089_Text",     &Plain<CEditBox_EmailAddress>,        1, 0, true},
      {"CEditBox_URL",                   "EDT_T089_Text",     &Plain<CEditBox_URL>,                 1, 0, true},
      {"CButton_EmailAddressOk",         "BTN_T089_Probe",    &WithPage<CButton_EmailAddressOk>,    1, 1, true},
      {"CButton_URLOk",                  "BTN_T089_Probe",    &WithPage<CButton_URLOk>,             1, 1, true},
      {"CEditBox_MailBoxNumber",         "SPN_T089_Count",    &Plain<CEditBox_MailBoxNumber>,       1, 0, true},
      {"CButton_FaxExeTool",             "BTN_T089_Probe",    &WithPage<CButton_FaxExeTool>,        1, 0, true},
      // The layout picture and the colour pages' previews: tables of their
      // own, bitmaps made for each drawing.
      {"CBitmapCtrl_NupBooklet",         "BMP_T089_Picture",  &Plain<CBitmapCtrl_NupBooklet>,       1, 0, true},
      {"CBitmapCtrl_ImageTypePreview",   "BMP_T089_Picture",  &ImageTypePreview,                    1, 0, true},
      {"CBitmapCtrl_ImageSettingsPreview", "BMP_T089_Picture", &Plain<CBitmapCtrl_ImageSettingsPreview>, 1, 0, true},
      {"CBitmapCtrl_Lightness",          "BMP_T089_Picture",  &Plain<CBitmapCtrl_Lightness>,        1, 0, true},
      {"CListBox_ImageType",             "LST_T089_Finish",   &Plain<CListBox_ImageType>,           1, 0, false},
  };
  // clang-format on
  for (const TeardownRow& row : rows) RunTeardownRow(row);
}

// A paper summary's tray information, counted while it lives.
class CountedTrayInfo : public CDspInfo {
 public:
  // The base is constructed first, so the counters move only once it has succeeded. This is the
  // only constructor that counts: an object made in another way would be counted out by the
  // destructor without having been counted in.
  explicit CountedTrayInfo(Kppf::IDataMgr* dataMgr) : CDspInfo(dataMgr, nullptr) {
    ++made;
    ++alive;
  }
  // The override compiles only if the destructor of CDspInfo is virtual. That is also what lets a
  // deletion through a CDspInfo pointer arrive here and be counted.
  ~CountedTrayInfo() override { --alive; }
  // Only rises, so it tells how many were ever made; alive falls again with each deletion. Both
  // are shared by all objects of the class and keep their values from one test to the next until
  // they are reset.
  static inline int made = 0;
  static inline int alive = 0;
};
// Calls the constructor directly, where the table's row for the same class goes through the
// factory. Only so can the test put its own counted object in place of the tray information the
// factory would hand over.
std::unique_ptr<CCtrlBase> CountedPaperSummary(const ControlArgs& a) {
  // The tray information is passed as a temporary unique_ptr, so ownership goes to the summary and
  // nothing here keeps a pointer to it. If the summary's constructor threw, whichever unique_ptr
  // held the object would still delete it.
  return std::make_unique<CEditBox_PaperSummary>(a.owner, a.dataMgr, a.dialog, a.name,
                                                 std::make_unique<CountedTrayInfo>(a.dataMgr));
}

// The paper summary deletes its tray information with itself, however it
// ends, and only once (a second delete is the sanitizer's).
TEST_F(ControlTeardown, ThePaperSummaryTakesItsTrayInformationWithIt) {
  // The counters are static and outlive a test, so a repeated run in the same process would
  // otherwise start from the totals of the last one.
  CountedTrayInfo::made = CountedTrayInfo::alive = 0;
  // The item and the expected counts are those of the factory's row for this class; only the maker
  // differs.
  RunTeardownRow({"CEditBox_PaperSummary", "EDT_D009_PaperSummary", &CountedPaperSummary, 1, 0, true});
  // One is made for each of the three ways a control ends, as RunTeardownRow calls the maker
  // afresh each time. This also keeps the next check from passing when nothing was made at all. If
  // the fixture gains another way to end, this number has to change with it.
  EXPECT_EQ(CountedTrayInfo::made, 3);
  // Three made and three deleted leave 0. One summary that kept its tray information would leave
  // 1.
  EXPECT_EQ(CountedTrayInfo::alive, 0);
}

// Opening and closing a page again and again does not pile up handlers,
// controls, windows or GDI objects.
TEST_F(ControlTeardown, ReopenedPagesDoNotAccumulate) {
  // Taken once, before the first page is opened, and not anew in each round. What one round leaves
  // behind then still shows in the later ones: one object lost per round would give a difference
  // of 1, 2 and 3.
  const testing::LiveCounts before = testing::LiveCounts::Now();
  for (int round = 0; round < 3; ++round) {
    std::unique_ptr<testing::TestPage> page = OpenTeardownPage();
    // Fatal, because the controls below are made over this window and the test cannot go on
    // without it.
    ASSERT_NE(page->GetWindow(), nullptr);
    // Here name holds the page's name, which goes into ControlArgs last, while units and note are
    // the item names. The strings are locals of the round, so they outlive the controls only if
    // the page is closed before the round ends, as it is below.
    const std::string units = "RBN_T089_Orientation", note = "ST_T089_Note", name = kTeardownPage;
    // Both controls are of the kind that has a constraint handler, so that each round makes
    // handlers as well as controls. They are passed on as temporaries, and the test keeps no
    // pointer that could hold them past the closing of the page.
    page->AddControl(Plain<UnitsWithHandler>(ControlArgs{owner_.get(), &pageData_, page->GetWindow(), units, name}));
    page->AddControl(Text<UnitTextWithHandler, 0>(ControlArgs{owner_.get(), &pageData_, page->GetWindow(), note, name}));
    // Confirms that both controls were really added; otherwise a round that made nothing would
    // pass the final comparison.
    ASSERT_EQ(page->GetControlCount(), 2u);
    // One handler for each of the two controls, counted from the number alive at the start. It
    // must be 2 in the last round as well; handlers left over from earlier rounds would make it
    // larger.
    EXPECT_EQ(COwnedCstHandler::LiveCount(), before.cstHandlers + 2);
    // The page is closed before its owner window, and both before the counts are compared, since
    // windows and controls still open would show up as a difference. The next round opens its page
    // again after this, so OpenTeardownPage has to work from a closed owner window.
    ClosePage(page);
    CloseOwnerWindow();
    // ChangedFrom gives an empty text when no count differs; otherwise the failure prints its text
    // together with the round. The check is not fatal, so the remaining rounds still run and show
    // whether the difference grows or stays the same.
    EXPECT_EQ(testing::LiveCounts::Now().ChangedFrom(before), "") << "round " << round;
  }
}

}  // namespace
}  // namespace sheetui
