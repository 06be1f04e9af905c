// The names the factory's specific creators know, one table per creator,
// each row a layout name (exact, case-sensitive, spelt as the layout data
// spells it), the class of its control, that class's immediate base and
// the values it is built with. A page's control that no table names is the
// generic control of its layout type code. A row's control is built as the
// first of its class and bases that the plug-in builds (control_classes.h),
// so a row stays as it is when its class comes.
#include <memory>
#include <new>

#include "ui/controls/ctr_creator.h"
#include "ui/controls/sp_paper_menu_items.h"
#include "ui/watermark/watermark_menu.h"
#include "ui/specialpages/sp_paper_selection.h"
#include "ui/dialogs/menu_entry.h"
#include "ui/dialogs/menu_items_paper_in_device.h"
#include "ui/tabs/paper_menu_actions.h"
#include "ui/tabs/paper_menu_items.h"

namespace sheetui {

namespace {

using enum Handover;

// The values of the rows.
constexpr ControlParams Title(int16_t id) {
  // The fields a helper leaves alone keep the defaults that ControlParams gives them, so a row
  // states just what differs. The tables are constexpr, which makes the compiler evaluate each
  // helper call a row holds: a ControlParams field without a default would leave an indeterminate
  // value in the row and stop the build.
  ControlParams p;
  // The rows pass 3. An int argument converts to int16_t implicitly, so a number past 32767 would
  // be changed on its way in, where a brace initialiser would have refused it.
  p.titleId = id;
  // Returning the object by value lets a row go on from it: Title(3).Handing(kFormStore), the
  // values of LST_D052_CustomFormListView, first gets an object with its titleId set and then
  // calls the member Handing on that same object.
  return p;
}
// A number box and its stored units per shown unit.
constexpr ControlParams Scale(int16_t scale) {
  ControlParams p;
  // The rows built with this helper pass 1, so the stored number is the shown one: a zoom of 150
  // in EDT_T005_AppZoomValue is stored as 150. With a scale of 10 the same entry would stand for
  // 1500.
  p.scale = scale;
  return p;
}
// A decimal box: the decimals it shows in millimetres, its stored units
// per shown unit, and whether it follows the "Units" setting.
constexpr ControlParams Decimal(int16_t decimals, int16_t scale, bool unitConversion) {
  // The first two parameters are both int16_t, so swapped arguments still compile: Decimal(10, 1,
  // true) would ask for ten decimals and one stored unit per shown unit, instead of one decimal
  // and ten stored units.
  ControlParams p;
  // The rows use three pairs of decimals and scale: 0 and 10, 1 and 10, 2 and 100. In each the
  // scale is at least ten to the power of the decimals, so the last shown digit is a whole number
  // of stored units: at 1 and 10, a step of 0.1 is one stored unit. At 2 and 10 a step of 0.01
  // would be a tenth of a unit, which an integer cannot hold.
  p.decimals = decimals;
  // The stored value is the shown value times the scale: 12.5 at 1 and 10 is 125, 0.25 at 2 and
  // 100 is 25. The scale does not follow from the decimals: at 0 and 10 a box shows whole
  // millimetres but stores tenths, so a shown 12 is 120.
  p.scale = scale;
  // The rows built with this helper pass true, and the page of each also has a row for its units
  // radio group, as RBN_D024_Units goes with the two shift boxes of D024. Keep the two together
  // when a decimal box is added to a page.
  p.unitConversion = unitConversion;
  return p;
}
// A tray list, with or without the paper of the automatic selection.
constexpr ControlParams Trays(bool showAutoPaper) {
  ControlParams p;
  // Set explicitly for both cases, so the rows do not depend on the default in ControlParams. The
  // cover, separator and T016 input tray lists pass true; the two OHPPaperTray lists pass false,
  // although all of them are the same class.
  p.showAutoPaper = showAutoPaper;
  return p;
}
// A summary button: the page it names (empty: its own) and the summary box
// it mirrors.
constexpr ControlParams Summary(std::string_view page, std::string_view edit) {
  // Both arguments are string_view, so a swapped page and box compile and would show up only when
  // the button looks for its box.
  ControlParams p;
  // The field holds a view and owns no characters. The rows pass string literals, which live as
  // long as the program; text built at run time would have to outlive the row.
  p.summaryPage = page;
  // The box needs a row of its own under exactly this name, and nothing here checks that it has
  // one. BTN_T003_SelectPaper names EDT_T003_PaperSummary, whose row is in kPaperSummary and not
  // beside the button in kPaperOutputTab, so renaming a box means searching all the tables.
  p.summaryEdit = edit;
  return p;
}
// A page-order button: 0 towards the head of the list, 1 towards its tail.
constexpr ControlParams Direction(int8_t direction) {
  ControlParams p;
  // This value is all that tells the two move buttons of a page apart, since both are
  // CButton_SP_Move: IncreasePageOrder passes 0 and DecreasePageOrder passes 1, on T010 and on
  // D045 alike. Swapping them would reverse both buttons without a compile error.
  p.direction = direction;
  return p;
}
// Starts from default values and calls the member of the same name. The object in front of the dot
// selects the member, so this function does not call itself. Use it when the handover is the only
// value of a row; a row with other values chains the member instead, as Decimal(1, 10,
// true).Handing(kFormStore) does. The enumerators can stand without Handover:: because of the
// using enum declaration above.
constexpr ControlParams Handing(Handover what) { return ControlParams{}.Handing(what); }
// Makes a row conditional on a feature having the given option, which lets one layout name have
// several rows. BMP_D010_MixBitmap is the case: a row for pfsst_MixSizeSettingPattern at Second,
// then one for PDLKind at QWL, then one with no condition. When both conditions hold, the pattern
// is meant to win, so keep the rows in that order with the unconditional one last.
constexpr ControlParams When(std::string_view feature, std::string_view option) {
  // Both parameters are string_view, so the order matters and the compiler does not check it: the
  // feature comes first, then its option. The row keeps views, which is fine for the literals used
  // here.
  return ControlParams{}.When(feature, option);
}

// CreateAccountingCtrl: D001, D030.
constexpr ControlRow kAccounting[] = {
    {"BTN_D001_Defaults", "CButton_DefaultAccounting", "CButton", {}},
    {"BTN_D030_OK", "CButton_EnterUserDetailsOk", "CButton", {}},
    {"CMB_D001_AccountingSystem", "CComboBox_AccountingSystem", "CComboBox", {}},
    {"CMB_D001_SpecifyJobOwnerName", "CComboBox_SpecifyJobOwnerName", "CComboBox", {}},
    {"EDT_D001_AccountID", "CEditBoxSBCS", "CEditBox", {}},
    {"EDT_D001_BillingID", "CEditBox_BillingID", "CEditBoxMBCS_UserID", {}},
    {"EDT_D001_BillingIDPassword", "CEditBox_BillingIDPassword", "CEditBoxSBCS", {}},
    {"EDT_D001_JobOwnerName", "CEditBox_JobOwnerName_Init", "CEditBox_JobOwnerName", {}},
    {"EDT_D001_JobOwnerNamePassword", "CEditBox_JobOwnerNamePassword", "CEditBoxSBCS", {}},
    {"EDT_D030_AccountID_Popup", "CEditBox_AccountID_Popup", "CEditBoxSBCS", {}},
    {"EDT_D030_BillingIDPassword_Popup", "CEditBox_BillingIDPassword", "CEditBoxSBCS", {}},
    {"EDT_D030_BillingID_Popup", "CEditBox_BillingID_Popup", "CEditBox_BillingID", {}},
    {"EDT_D030_JobOwnerNamePassword_Popup", "CEditBox_JobOwnerNamePassword", "CEditBoxSBCS", {}},
    {"EDT_D030_JobOwnerName_Popup", "CEditBox_JobOwnerName_Popup", "CEditBox_JobOwnerName", {}},
};

// CreateJobTypeEditCtrl: D002, D003, D004, D005, D092, D093.
constexpr ControlRow kJobTypeEdit[] = {
    {"EDT_D002_RetrieveDocName", "CEditBoxMBCS_DocName", "CEditBoxMBCS", {}},
    {"EDT_D002_SecurePrintPasscode", "CEditBox_SecurePrintPasscode", "CEditBoxSBCS", {}},
    {"EDT_D002_SecurePrintUserID", "CEditBox_SecurePrintUserID", "CEditBoxMBCS_UserID", {}},
    {"EDT_D003_RetrieveDocName", "CEditBoxMBCS_DocName", "CEditBoxMBCS", {}},
    {"EDT_D003_SecurePrintUserID", "CEditBox_SecurePrintUserID", "CEditBoxMBCS_UserID", {}},
    {"EDT_D004_RetrieveDocName", "CEditBoxMBCS_DocName", "CEditBoxMBCS", {}},
    {"EDT_D005_MailboxNumber", "CEditBox_MailBoxNumber", "CEditBox_Value", Scale(1)},
    {"EDT_D005_MailboxPassword", "CEditBoxSBCS", "CEditBox", {}},
    {"EDT_D005_RetrieveDocName", "CEditBoxMBCS_DocName", "CEditBoxMBCS", {}},
    {"EDT_D092_RetrieveDocName", "CEditBoxMBCS_DocName", "CEditBoxMBCS", {}},
    {"EDT_D092_SecurePrintPasscode", "CEditBox_SecurePrintPasscode", "CEditBoxSBCS", {}},
    {"EDT_D092_SecurePrintUserID", "CEditBox_PrivateMailboxUserID", "CEditBoxMBCS_UserID", {}},
    {"EDT_D093_RetrieveDocName", "CEditBoxMBCS_DocName", "CEditBoxMBCS", {}},
    {"EDT_D093_SecurePrintUserID", "CEditBox_SecurePrintUserID", "CEditBoxMBCS_UserID", {}},
};

// CreatePaperSummaryCtrl: D007, D009, T003.
constexpr ControlRow kPaperSummary[] = {
    {"EDT_D007_PaperSummary", "CEditBox_PaperSummary", "CEditBox_Summary", Handing(kTrayInfo)},
    {"EDT_D009_PaperSummary", "CEditBox_PaperSummary", "CEditBox_Summary", Handing(kTrayInfo)},
    {"EDT_T003_PaperSummary", "CEditBox_PaperSummary", "CEditBox_Summary", Handing(kTrayInfo)},
};

// CreateSeparatorsCoversCtrl: D008.
constexpr ControlRow kSeparatorsCovers[] = {
    {"CMB_D008_BackCoverTray", "CComboBox_InputBinAndPaperInfo", "CComboBox", Trays(true)},
    {"CMB_D008_FrontCoverTray", "CComboBox_InputBinAndPaperInfo", "CComboBox", Trays(true)},
    {"CMB_D008_SeparatorTray", "CComboBox_InputBinAndPaperInfo", "CComboBox", Trays(true)},
    {"EDT_D008_SeparatorLocations", "CEditBox_SeparatorLocations", "CEditBoxSBCS", {}},
};

// CreateMixedSizeCtrl: D010.
constexpr ControlRow kMixedSize[] = {
    // The picture by the mixed-size pattern, else by the page language.
    {"BMP_D010_MixBitmap", "CBitmapCtrl_MixBitmap_Second", "CBitmapCtrl",
     When("pfsst_MixSizeSettingPattern", "Second")},
    {"BMP_D010_MixBitmap", "CBitmapCtrl_MixBitmap_QWL", "CFinishingBitmap", When("PDLKind", "QWL")},
    {"BMP_D010_MixBitmap", "CBitmapCtrl_MixBitmap", "CBitmapCtrl", Handing(kBitmapMap)},
    {"TXT_D010_MixPageSize", "CStaticText_MixPageSize", "CStaticText", Title(3)},
    {"TXT_D010_MixSizeInfo", "CStaticText_MixPageInfo", "CStaticText", {}},
};

// CreateBookletCtrl: D016, D025.
constexpr ControlRow kBooklet[] = {
    {"EDT_D016_SheetsPerSubsets", "CEditBox_SheetsPerSubsets", "CEditBox_Value", Scale(1)},
    {"EDT_D025_SheetsPerSubsets", "CEditBox_SheetsPerSubsets", "CEditBox_Value", Scale(1)},
    {"RBN_D016_BookletFinishing", "CRadioButtons_BookletFinishing", "CRadioButtons", {}},
    {"RBN_D016_Divide", "CRadioButtons_Divide", "CRadioButtons", {}},
    {"RBN_D016_Units", "CRadioButtons_BookletCreationUnits", "CRadioButtons_Units", {}},
    {"RBN_D025_BookletFinishing", "CRadioButtons_BookletFinishing", "CRadioButtons", {}},
    {"RBN_D025_Divide", "CRadioButtons_Divide", "CRadioButtons", {}},
    {"RBN_D025_Units", "CRadioButtons_BookletFinishingUnits", "CRadioButtons_Units", {}},
    {"TXT_D016_CenterMarginsUnit", "CStaticText_BookletCreationUnits", "CStaticText_Units", {}},
    {"TXT_D025_CenterMarginsUnit", "CStaticText_BookletFinishingUnits", "CStaticText_Units", {}},
};

// CreateDensityCtrl: D023.
constexpr ControlRow kDensity[] = {
    {"BMP_D023_INDICATOR", "CBitmapCtrl_Indicator", "CBitmapCtrl", {}},
    {"SPN_D023_HighDensity", "CSpinEditBox_Density", "CSpinEditBox", {}},
    {"SPN_D023_LowDensity", "CSpinEditBox_Density", "CSpinEditBox", {}},
    {"SPN_D023_MiddleDensity", "CSpinEditBox_Density", "CSpinEditBox", {}},
};

// CreatePrintPositionCtrl: D024, C006, T005.
constexpr ControlRow kPrintPosition[] = {
    {"BTN_C006_Defaults", "CButton_PrintPosition_Default", "CButton", {}},
    {"BTN_D024_Defaults", "CButton_PrintPosition_Default", "CButton", {}},
    {"BTN_T005_Defaults", "CButton_PrintPosition_Default", "CButton", {}},
    {"RBN_D024_Units", "CRadioButtons_PrintPositionUnits", "CRadioButtons_Units", {}},
    {"SPN_D024_LeftRightShift", "CSpinEditBox_Decimal", "CEditBox_Decimal", Decimal(1, 10, true)},
    {"SPN_D024_UpDownShift", "CSpinEditBox_Decimal", "CEditBox_Decimal", Decimal(1, 10, true)},
    {"TXT_D024_LeftRightShift", "CStaticText_PrintPositionUnits", "CStaticText_Units", {}},
    {"TXT_D024_UpDownShift", "CStaticText_PrintPositionUnits", "CStaticText_Units", {}},
};

// CreateEMailCtrl: D027.
constexpr ControlRow kEMail[] = {
    {"BTN_D027_OK", "CButton_EmailAddressOk", "CButton", {}},
    {"EDT_D027_EMailAddress", "CEditBox_EmailAddress", "CEditBoxSBCS", {}},
};

// CreateMarginShiftCtrl: D028.
constexpr ControlRow kMarginShift[] = {
    {"RBN_D028_Units", "CRadioButtons_Units", "CRadioButtons", {}},
    {"SPN_D028_MarginShiftSide1", "CSpinEditBox_Decimal", "CEditBox_Decimal", Decimal(0, 10, true)},
    {"SPN_D028_MarginShiftSide2", "CSpinEditBox_Decimal", "CEditBox_Decimal", Decimal(0, 10, true)},
    {"TXT_D028_MarginShiftSide1_Units", "CStaticText_Units", "CStaticText", {}},
    {"TXT_D028_MarginShiftSide2_Units", "CStaticText_Units", "CStaticText", {}},
};

// CreateAboutCtrl: D029.
constexpr ControlRow kAbout[] = {
    {"BMP_D029_CORPORATELOGO", "CBitmapCtrl_CorporationLogo", "CBitmapCtrl", Handing(kAboutText)},
    {"BTN_D029_ExecuteWebSite", "CButton_ExecuteWebSite", "CButton", {}},
    {"TXT_D029_AboutModelName", "CStaticText_VersionInfo", "CStaticText", {}},
    {"TXT_D029_CommentInfo", "CStaticText_VersionInfo", "CStaticText", {}},
    {"TXT_D029_CopyRightInfo", "CStaticText_VersionInfo", "CStaticText", {}},
    {"TXT_D029_VersionInfo", "CStaticText_VersionInfo", "CStaticText", {}},
};

// CreateInstallableOptionsCtrl: D032.
constexpr ControlRow kInstallableOptions[] = {
    {"BTN_D032_OptionsDefault", "CButton_DefaultOptions", "CButton", {}},
    {"CMB_D032_SettingsToChange", "CComboBox_SettingsToChange", "CComboBox", {}},
    {"LST_D032_InstallableOptionList", "CListBox_OptionList", "CListBox", {}},
    {"ST_D032_ProductName", "CStaticText_ProductName", "CStaticText", {}},
};

// CreatePaperOutputTabCtrl: T003.
constexpr ControlRow kPaperOutputTab[] = {
    {"BMP_T003_BidiLink", "CActionBitmap_BidiLink", "CActionBitmap", {}},
    {"BMP_T003_Corporation", "CActionBitmap_Corporation", "CActionBitmap", {}},
    {"BMP_T003_Favorites", "CBitmapCtrl_Favorites", "CBitmapCtrl", {}},
    {"BMP_T003_OutputColor", "CBitmapCtrl_OutputColor", "CSelectOptionBitmap", {}},
    {"BMP_T003_SelectFinishingA", "CBitmapCtrl_FinisherSummaryA", "CBitmapCtrl", {}},
    {"BMP_T003_SelectFinishingB", "CBitmapCtrl_FinisherSummaryB", "CBitmapCtrl", {}},
    {"BTN_PaperOutputDefaults", "CButton_DefaultPaperOutput", "CButton", {}},
    {"BTN_T003_EditSetting", "CButton_OpenEditSetting", "CButton", {}},
    {"BTN_T003_InvokeEWS", "CButton_PrinterStatus", "CButton", Handing(kMadeByCreate)},
    {"BTN_T003_JobTypeSetup", "CButton_DOT", "CButton", {}},
    {"BTN_T003_LoadSetting", "CButton_OpenLoadSetting", "CButton", {}},
    {"BTN_T003_SaveSetting", "CButton_OpenSaveSetting", "CButton", {}},
    {"BTN_T003_SelectFinishing", "CButtonSummary", "CButton",
     Summary("TAB_T003_PaperOutput", "EDT_T003_FinishingSummary")},
    {"BTN_T003_SelectPaper", "CButton_SelectPaper", "CButtonSummary",
     Summary("TAB_T003_PaperOutput", "EDT_T003_PaperSummary")},
    {"CMB_T003_OutputColor", "CComboBox_OutputColor", "CComboBox", {}},
    {"CMB_T003_OutputMethod", "CComboBox_OutputMethod", "CComboBox", {}},
    {"CMB_T003_SelectFavoriteName", "CComboBox_SelectFavoriteName", "CComboBox", Handing(kFavoriteCommand)},
    {"EDT_T003_FinishingSummary", "CEditBox_FinishingSummary", "CEditBox_Summary", {}},
    {"TXT_T003_Favorites", "CStaticText_Favorites", "CStaticTextTitle", Title(3)},
};

// CreateGraphicsTabCtrl: T005.
constexpr ControlRow kGraphicsTab[] = {
    {"CHK_T005_TonerSave", "CCheckBox_TonerSave", "CCheckBox", {}},
    {"CMB_T005_TonerSave", "CComboBox_TonerSave", "CComboBox", {}},
    {"EDT_T005_AppZoomValue", "CEditBox_AppZoomValue", "CEditBox_Value", Scale(1)},
    {"EDT_T005_ImageShiftSummary", "CEditBox_ImageShiftSummary", "CEditBox_Summary", {}},
    {"SLD_T005_AppZoomValue", "CSliderCtrl_AppZoomValue", "CSliderCtrl", Title(3)},
    {"SPN_T005_Brightness", "CSpinEditBox_Density", "CSpinEditBox", {}},
};

// CreateLayoutWatermarkTabCtrl: T006.
constexpr ControlRow kLayoutWatermarkTab[] = {
    {"BMP_T006_BookletFinishingBitmap", "CBitmapCtrl_NupBooklet", "CBitmapCtrl", {}},
    {"BTN_T006_Defaults", "CButton_DefaultLayoutWatermark", "CButton", {}},
    {"BTN_T006_Watermark", "CButtonSummary", "CButton", Summary("TAB_T006_LayoutWatermark", "EDT_T006_Watermark")},
    {"CMB_T006_ImageOrder", "CComboBox_ImageOrder", "CComboBox", {}},
    {"EDT_T006_Watermark", "CEditBox_WatermarkSummary", "CEditBox_Summary", {}},
    {"RBN_T006_PageLayout", "CRadioButtons_PageLayout", "CRadioButtons", {}},
};

// CreateSaveLoadSettingCtrl: D018, D019.
constexpr ControlRow kSaveLoadSetting[] = {
    {"BTN_D018_DeleteSetting", "CButton_DeleteSetting", "CButton", Handing(kFavoriteInfo)},
    {"BTN_D018_SaveSetting", "CButton_FavoriteOk_PS", "CButton", {}},
    {"BTN_D019_DeleteSetting", "CButton_DeleteSetting", "CButton", Handing(kFavoriteInfo)},
    {"CMB_D018_SaveSettingName", "CEditComboBox_Favorite_PS", "CEditComboBox_Favorite", Handing(kFavoriteInfo)},
    {"CMB_D019_LoadSettingName", "CComboBox_Favorite_PS", "CEditComboBox_Favorite_PS", Handing(kFavoriteInfo)},
};

// CreateEditWatermarkCtrl: D026.
constexpr ControlRow kEditWatermark[] = {
    {"BMP_D026_wmPreviewBitmap", "CBitmapCtrl_WatermarkPreview", "CBitmapCtrl", {}},
    {"BTN_D026_Defaults", "CButton_DefaultWatermark", "CButton", Handing(kWatermarkList)},
    {"BTN_D026_wmOpenSelectBitmap", "CButton_OpenSelectBitmap", "CButton", {}},
    {"BTN_D026_wmOpenStampColor", "CButton_OpenStampColor", "CButton", {}},
    {"BTN_D026_wmOpenStampFont", "CButton_OpenStampFont", "CButton", Handing(kOwnGdiInfo)},
    {"EDT_D026_wmName", "CEditBox_WmName", "CEditBoxMBCS", {}},
    {"EDT_D026_wmText", "CEditBox_WmName", "CEditBoxMBCS", {}},
    {"RBN_D026_wmPosition", "CRadioButtons_WmPosition", "CRadioButtons", {}},
    {"RBN_D026_wmUnits", "CRadioButtons_Units", "CRadioButtons", {}},
    {"SPN_D026_wmHorizontal", "CSpinEditBox_Decimal", "CEditBox_Decimal", Decimal(0, 10, true)},
    {"SPN_D026_wmVertical", "CSpinEditBox_Decimal", "CEditBox_Decimal", Decimal(0, 10, true)},
};

// CreateDeviceInfoCtrl: D038.
constexpr ControlRow kDeviceInfo[] = {
    {"BTN_D038_GetPrinterInfomation", "CButton_GetprinterInfomation", "CButton", {}},
    {"EDT_D038_ADCResult", "CEdit_ADCResult", "CEditBox", {}},
    {"RBN_D038_BiDirectionalCommunication", "CRadioButtons_BiDirectionalCommunication", "CRadioButtons_Option", {}},
};

// CreateSpecialPagesTabCtrl: T010.
constexpr ControlRow kSpecialPagesTab[] = {
    {"BMP_T010_AddCovers", "CActionBitmap_Covers", "CActionBitmap", {}},
    {"BMP_T010_AddExceptions", "CActionBitmap_Exceptions", "CActionBitmap", {}},
    {"BMP_T010_AddInserts", "CActionBitmap_Inserts", "CActionBitmap", {}},
    {"BTN_T010_AddCovers", "CButton_SP_AddCovers", "CButton", {}},
    {"BTN_T010_AddExceptions", "CButton_SP_AddExceptions", "CButton", {}},
    {"BTN_T010_AddInserts", "CButton_SP_AddInserts", "CButton", {}},
    {"BTN_T010_DecreasePageOrder", "CButton_SP_Move", "CButton", Direction(1)},
    {"BTN_T010_IncreasePageOrder", "CButton_SP_Move", "CButton", Direction(0)},
    {"BTN_T010_SpecialPagesDelete", "CButton_SP_Delete", "CButton", {}},
    {"BTN_T010_SpecialPagesDeleteAll", "CButton_SP_DeleteAll", "CButton", {}},
    {"BTN_T010_SpecialPagesEdit", "CButton_SP_Edit", "CButton_DOT", {}},
    {"BTN_T010_SpecialPagesHelp", "CButton_SP_Help", "CButton", {}},
    {"BTN_T010_SpecialPagesUndo", "CButton_SP_Undo", "CButton", {}},
    {"LST_T010_SpecialPagesSummary", "CListView_SP_Summary", "CListView", {}},
};

// CreateAddCoversCtrl: D035.
constexpr ControlRow kAddCovers[] = {
    {"BTN_D035_BackCoverSelectPaper", "CButton_SPSelectPaper", "CButtonSummary",
     Summary("DLG_D035_AddCovers", "EDT_D035_BackCoverPaperSummary")},
    {"BTN_D035_CoverSelectPaper", "CButton_SPSelectPaper", "CButtonSummary",
     Summary("DLG_D035_AddCovers", "EDT_D035_CoverPaperSummary")},
    {"BTN_D035_Defaults", "CButton_DefaultSPPaper", "CButton", {}},
    {"CMB_D035_CoverOptions", "CComboBox_CoverOptions", "CComboBox", {}},
    {"EDT_D035_BackCoverPaperSummary", "CEditBox_SPPaperSummary", "CEditBox_Summary", {}},
    {"EDT_D035_CoverPaperSummary", "CEditBox_SPPaperSummary", "CEditBox_Summary", {}},
    {"EDT_D035_JobSettingReferenceSummary", "CEditBox_SPPaperSummary", "CEditBox_Summary", {}},
};

// CreateAddInsertsCtrl: D036.
constexpr ControlRow kAddInserts[] = {
    {"BTN_D036_Defaults", "CButton_DefaultSPPaper", "CButton", {}},
    {"BTN_D036_InsertSelectPaper", "CButton_SPSelectPaper", "CButtonSummary",
     Summary("", "EDT_D036_InsertPaperSummary")},
    {"BTN_D036_OK", "CButton_AddSPPages", "CButton", {}},
    {"CMB_D036_InsertOptions", "CComboBox_InsertOptions", "CComboBox", {}},
    {"EDT_D036_InsertPages", "CEditBox_Pages", "CEditBox", {}},
    {"EDT_D036_InsertPaperSummary", "CEditBox_SPPaperSummary", "CEditBox_Summary", {}},
    {"EDT_D036_JobSettingReferenceSummary", "CEditBox_SPPaperSummary", "CEditBox_Summary", {}},
};

// CreateAddExceptionsCtrl: D037.
constexpr ControlRow kAddExceptions[] = {
    {"BMP_D037_ExceptionDuplex", "CSelectOptionBitmap_NoChange", "CSelectOptionBitmap", {}},
    {"BTN_D037_Defaults", "CButton_DefaultSPPaper", "CButton", {}},
    {"BTN_D037_ExceptionSelectPaper", "CButton_SPSelectPaper", "CButtonSummary",
     Summary("DLG_D037_AddExceptions", "EDT_D037_ExceptionPaperSummary")},
    {"BTN_D037_OK", "CButton_AddSPPages", "CButton", {}},
    {"CMB_D037_ExceptionDuplex", "CComboBox_NoChange", "CComboBox", {}},
    {"EDT_D037_ExceptionPages", "CEditBox_Pages", "CEditBox", {}},
    {"EDT_D037_ExceptionPaperSummary", "CEditBox_SPPaperSummary", "CEditBox_Summary", {}},
    {"EDT_D037_JobSettingReferenceSummary", "CEditBox_SPPaperSummary", "CEditBox_Summary", {}},
};

// CreateColorTabCtrl: T009, T011.
constexpr ControlRow kColorTab[] = {
    {"BMP_T009_ImageTypePreview", "CBitmapCtrl_ImageTypePreview", "CBitmapCtrl", Handing(kPictureTables)},
    {"BMP_T011_ImageTypePreview", "CBitmapCtrl_ImageTypePreview", "CBitmapCtrl", Handing(kPictureTables)},
    {"BTN_T011_Defaults", "CButton_DefaultColor", "CButton", {}},
    {"LST_T009_CMYKColorCorrection", "CListBox_GraphicsMode", "CListBox", {}},
    {"LST_T009_RGBColorCorrection", "CListBox_GraphicsMode", "CListBox", {}},
};

// CreateAdvancedPaperSelectionCtrl: D007.
constexpr ControlRow kAdvancedPaperSelection[] = {
    {"CMB_D007_PaperSize", "CComboBox_PaperSize", "CComboBox", {}},
    {"TXT_D007_ZoomInfo", "CStaticText_ZoomInfo_AdvancePaperSelection", "CStaticText", {}},
};

// CreateSpecifyPaperSizeCtrl: D034.
constexpr ControlRow kSpecifyPaperSize[] = {
    {"RBN_D034_CustomPageUnits", "CRadioButtons_Units", "CRadioButtons", {}},
    {"SPN_D034_CustomPageLength", "CSpinEditBox_Decimal", "CEditBox_Decimal", Decimal(1, 10, true)},
    {"SPN_D034_CustomPageWidth", "CSpinEditBox_Decimal", "CEditBox_Decimal", Decimal(1, 10, true)},
    {"TXT_D034_UNITCUSTOMPAGELENGTH", "CStaticText_Units", "CStaticText", {}},
    {"TXT_D034_UNITCUSTOMPAGEWIDTH", "CStaticText_Units", "CStaticText", {}},
};

// CreateSPPaperSelectionCtrl: D039.
constexpr ControlRow kSpPaperSelection[] = {
    {"BTN_D039_Defaults", "CButton_DefaultSPPaper", "CButton", {}},
    {"BTN_D039_Defaults2nd", "CButton_DefaultSPPaper", "CButton", {}},
    {"CMB_D039_SPPaperColor", "CComboBox_NoChange", "CComboBox", {}},
    {"CMB_D039_SPPaperColor2nd", "CComboBox_NoChange", "CComboBox", {}},
    {"CMB_D039_SPPaperSize", "CComboBox_NoChange", "CComboBox", {}},
    {"CMB_D039_SPPaperSize2nd", "CComboBox_NoChange", "CComboBox", {}},
    {"CMB_D039_SPPaperType", "CComboBox_NoChange", "CComboBox", {}},
    {"CMB_D039_SPPaperType2nd", "CComboBox_NoChange", "CComboBox", {}},
    {"EDT_D039_SPPaperSummary", "CEditBox_SPPaperSummary", "CEditBox_Summary", {}},
    {"EDT_D039_SPPaperSummary2nd", "CEditBox_SPPaperSummary", "CEditBox_Summary", {}},
};

// CreateSPSpecifyPaperSizeCtrl: D040.
constexpr ControlRow kSpSpecifyPaperSize[] = {
    {"RBN_D040_CustomPageUnits", "CRadioButtons_Units", "CRadioButtons", {}},
    {"RBN_D040_CustomPageUnits2nd", "CRadioButtons_Units", "CRadioButtons", {}},
    {"SPN_D040_CustomPageLength", "CSpinEditBox_Decimal", "CEditBox_Decimal", Decimal(1, 10, true)},
    {"SPN_D040_CustomPageLength2nd", "CSpinEditBox_Decimal", "CEditBox_Decimal", Decimal(1, 10, true)},
    {"SPN_D040_CustomPageWidth", "CSpinEditBox_Decimal", "CEditBox_Decimal", Decimal(1, 10, true)},
    {"SPN_D040_CustomPageWidth2nd", "CSpinEditBox_Decimal", "CEditBox_Decimal", Decimal(1, 10, true)},
    {"TXT_D040_CustomPageLength_Unit", "CStaticText_Units", "CStaticText", {}},
    {"TXT_D040_CustomPageLength_Unit2nd", "CStaticText_Units", "CStaticText", {}},
    {"TXT_D040_CustomPageWidth_Unit", "CStaticText_Units", "CStaticText", {}},
    {"TXT_D040_CustomPageWidth_Unit2nd", "CStaticText_Units", "CStaticText", {}},
};

// CreateTabMarginShiftCtrl: D046.
constexpr ControlRow kTabMarginShift[] = {
    {"CMB_D046_TabMarginShift", "CComboBox_TabMarginShift", "CComboBox", {}},
    {"RBN_D046_Units", "CRadioButtons_TabMarginShiftUnits", "CRadioButtons_Units", {}},
    {"SPN_D046_TabMarginShiftValue", "CSpinEditBox_TabMarginShiftValue", "CSpinEditBox_Decimal", Decimal(1, 10, true)},
    {"TXT_D046_TabMarginShiftUnit", "CStaticText_TabMarginShiftUnitsText", "CStaticText_Units", {}},
};

// CreateFontSetupCtrl: D054.
constexpr ControlRow kFontSetup[] = {
    {"CMB_D054_FontSetupNotAppFontSize", "CEditComboBox_FontSize", "CEditComboBox", {}},
};

// CreateBookletCreationBitmapCtrl: D016.
constexpr ControlRow kBookletCreationBitmap[] = {
    {"BMP_D016_BookletFinishingBitmap", "CBitmapCtrl_NupBooklet", "CBitmapCtrl", {}},
    {"SPN_D016_CenterMarginWidth", "CSpinEditBox_CenterMarginWidth", "CSpinEditBox_Decimal", Decimal(0, 10, true)},
};

// CreateBookletFinishingBitmapCtrl: D025.
constexpr ControlRow kBookletFinishingBitmap[] = {
    {"BMP_D025_BookletFinishingBitmap", "CBitmapCtrl_NupBooklet", "CBitmapCtrl", {}},
    {"SPN_D025_CenterMarginWidth", "CSpinEditBox_CenterMarginWidth", "CSpinEditBox_Decimal", Decimal(0, 10, true)},
};

// CreateSpecialPagesDlgCtrl: D045.
constexpr ControlRow kSpecialPagesDlg[] = {
    {"BMP_D045_AddCovers", "CActionBitmap_Covers", "CActionBitmap", {}},
    {"BMP_D045_AddExceptions", "CActionBitmap_Exceptions", "CActionBitmap", {}},
    {"BMP_D045_AddInserts", "CActionBitmap_Inserts", "CActionBitmap", {}},
    {"BTN_D045_AddCovers", "CButton_SP_AddCovers", "CButton", {}},
    {"BTN_D045_AddExceptions", "CButton_SP_AddExceptions", "CButton", {}},
    {"BTN_D045_AddInserts", "CButton_SP_AddInserts", "CButton", {}},
    {"BTN_D045_DecreasePageOrder", "CButton_SP_Move", "CButton", Direction(1)},
    {"BTN_D045_IncreasePageOrder", "CButton_SP_Move", "CButton", Direction(0)},
    {"BTN_D045_SpecialPagesDelete", "CButton_SP_Delete", "CButton", {}},
    {"BTN_D045_SpecialPagesDeleteAll", "CButton_SP_DeleteAll", "CButton", {}},
    {"BTN_D045_SpecialPagesEdit", "CButton_SP_Edit", "CButton_DOT", {}},
    {"BTN_D045_SpecialPagesHelp", "CButton_SP_Help", "CButton", {}},
    {"BTN_D045_SpecialPagesUndo", "CButton_SP_Undo", "CButton", {}},
    {"LST_D045_SpecialPagesSummary", "CListView_SP_Summary", "CListView", {}},
};

// CreateFormCtrl: D047, D053.
constexpr ControlRow kForm[] = {
    {"BTN_D047_Browse", "CButton_BrowseForm", "CButton", {}},
    {"BTN_D053_Browse", "CButton_BrowseForm", "CButton", {}},
    {"EDT_D047_Folder", "CEditBox_FormFolder", "CEditBoxMBCS", {}},
    {"EDT_D047_FormName", "CEditBox_FormName", "CEditBoxSBCS", {}},
    {"EDT_D053_Folder", "CEditBox_FormFolder", "CEditBoxMBCS", {}},
    {"EDT_D053_FormOverlayName", "CEditBox_FormOverlayName", "CEditBoxSBCS", {}},
};

// CreateCustomFormCtrl: D052.
constexpr ControlRow kCustomForm[] = {
    {"BMP_D052_CustomFormPreview", "CBitmapCtrl_CustomFormPreview", "CBitmapCtrl", {}},
    {"BTN_D052_Cancel", "CButton_CustomFormCancel", "CButton", {}},
    {"BTN_D052_DeleteCustomForm", "CButton_DeleteCustomForm", "CButton", Handing(kFormStore)},
    {"BTN_D052_OK", "CButton_CustomFormOK", "CButton", {}},
    {"BTN_D052_SaveCustomForm", "CButton_SaveCustomForm", "CButton", Handing(kFormStore)},
    {"CHK_D052_AddCustomForm", "CCheckBox_AddCustomForm", "CCheckBox", Handing(kFormStore)},
    {"CHK_D052_ShareCustomForm", "CCheckBox_ShareCustomForm", "CCheckBox", Handing(kFormStore)},
    {"EDT_D052_CustomFormName", "CEditBox_CustomFormName", "CEditBoxMBCS", {}},
    {"LST_D052_CustomFormListView", "CListView_FormList", "CListView", Title(3).Handing(kFormStore)},
    {"RBN_D052_CustomFormUnits", "CRadioButtons_Units", "CRadioButtons", {}},
    {"SPN_D052_CustomFormLength", "CSpinEditBox_Decimal_CustomForm", "CSpinEditBox_Decimal",
     Decimal(1, 10, true).Handing(kFormStore)},
    {"SPN_D052_CustomFormWidth", "CSpinEditBox_Decimal_CustomForm", "CSpinEditBox_Decimal",
     Decimal(1, 10, true).Handing(kFormStore)},
    {"TXT_D052_CustomFormInfo", "CStaticText_FormInfo", "CStaticText", {}},
    {"TXT_D052_CustomFormSizeInfo", "CStaticText_FormSizeInfo", "CStaticText", Handing(kFormStore)},
    {"TXT_D052_UNITCUSTOMFORMLENGTH", "CStaticText_Units", "CStaticText", {}},
    {"TXT_D052_UNITCUSTOMFORMWIDTH", "CStaticText_Units", "CStaticText", {}},
};

// CreateHeaderFooterCtrl: D056.
constexpr ControlRow kHeaderFooter[] = {
    {"CHK_D056_HFFontBold", "CCheckBox_HFFontBoldItalic", "CCheckBox", {}},
    {"CHK_D056_HFFontItalic", "CCheckBox_HFFontBoldItalic", "CCheckBox", {}},
    {"CMB_D056_HFFont", "CComboBox_HFFont", "CComboBox", {}},
    {"CMB_D056_HFFontColor", "CComboBox_HFFontColor", "CComboBox", {}},
    {"CMB_D056_HFFontSize", "CEditComboBox_HFFontSize", "CEditComboBox", {}},
    {"LST_D056_HFPrintedItems", "CListBox_HFPrintedItems", "CListBox", {}},
};

// CreateProfileSettingsCtrl: C002.
constexpr ControlRow kProfileSettings[] = {
    {"BTN_C002_Defaults", "CButton_DefaultProFile", "CButton", {}},
    {"BTN_C002_InputImage", "CButton_BrowseProFile", "CButton", {}},
    {"BTN_C002_Pro_BrowseMonitor", "CButton_BrowseProFile", "CButton", {}},
    {"CMB_C002_PRO_INPUTIMAGE", "CComboBox_ProFile", "CComboBox", {}},
    {"CMB_C002_PRO_MONITOR", "CComboBox_ProFile", "CComboBox", {}},
    {"RBN_C002_ProFileSettings", "CRadioButtons_ProFileSettings", "CRadioButtons", {}},
};

// CreateImageSettingsCtrl: D049, T009, T017.
constexpr ControlRow kImageSettings[] = {
    {"BMP_D049_Contrast", "CBitmapCtrl_Lightness", "CBitmapCtrl", {}},
    {"BMP_D049_ImageSettingsPreview", "CBitmapCtrl_ImageSettingsPreview", "CBitmapCtrl", {}},
    {"BMP_D049_Lightness", "CBitmapCtrl_Lightness", "CBitmapCtrl", {}},
    {"BMP_D049_Saturation", "CBitmapCtrl_Lightness", "CBitmapCtrl", {}},
    {"BMP_T009_Brightness", "CBitmapCtrl_Lightness", "CBitmapCtrl", {}},
    {"BMP_T017_Contrast", "CBitmapCtrl_Lightness", "CBitmapCtrl", {}},
    {"BMP_T017_Lightness", "CBitmapCtrl_Lightness", "CBitmapCtrl", {}},
    {"SPN_D049_Contrast", "CSpinEditBox_Density", "CSpinEditBox", {}},
    {"SPN_D049_Lightness", "CSpinEditBox_Density", "CSpinEditBox", {}},
    {"SPN_D049_Saturation", "CSpinEditBox_Density", "CSpinEditBox", {}},
};

// CreateEditSettingCtrl: D048.
constexpr ControlRow kEditSetting[] = {
    {"BTN_D048_FavoriteDelete", "CButton_FavoriteDelete", "CButton", Handing(kUserData)},
    {"BTN_D048_FavoriteDown", "CButton_FavoriteDown", "CButton", Handing(kUserData)},
    {"BTN_D048_FavoriteFileRead", "CButton_FavoriteFileRead", "CButton", Handing(kUserData)},
    {"BTN_D048_FavoriteFileSave", "CButton_OpenFavoriteFileSave", "CButton", Handing(kUserData)},
    {"BTN_D048_FavoriteUp", "CButton_FavoriteUp", "CButton", Handing(kUserData)},
    {"EDT_D048_FavoriteCommentEdit", "CEditBox_CommentEdit", "CEditBoxMBCS", Handing(kUserData)},
    {"EDT_D048_FavoriteNameEdit", "CEditBox_SettingName", "CEditBoxMBCS", Handing(kUserData)},
    {"LST_D048_FavoriteList", "CListBox_FavoriteList", "CListBox", Handing(kUserData)},
    {"TV_D048_FavoriteTreeView", "CTreeView_Favorite", "CTreeView", Title(3).Handing(kUserData)},
};

// CreateSaveSettingCtrl: D058.
constexpr ControlRow kSaveSetting[] = {
    {"CMB_D058_SaveSettingName", "CEditComboBox_Favoriate_PCLQWL", "CEditComboBox_Favorite", {}},
    {"EDT_D058_FavoriteCommentSave", "CEditBox_CommentSave", "CEditBoxMBCS", {}},
};

// CreateTrimmerCtrl: D059.
constexpr ControlRow kTrimmer[] = {
    {"CHK_D059_BookletTrim", "CCheckBox_TrimWidth", "CCheckBox", {}},
    {"RBN_D059_Units", "CRadioButtons_Units", "CRadioButtons", {}},
    {"SPN_D059_TrimWidth", "CSpinEditBox_TrimWidth", "CSpinEditBox_Decimal", Decimal(1, 10, true)},
    {"TXT_D059_DisplayTrimWidth", "CStaticText_DisplayTrimWidth", "CStaticText", {}},
    {"TXT_D059_UnitTrimWidth", "CStaticText_Units", "CStaticText", {}},
};

// CreateBasicTabCtrl: T013, D060, D061.
constexpr ControlRow kBasicTab[] = {
    {"BMP_T013_FinishingBitmap", "CFinishingBitmap", "CBitmapCtrl", {}},
    {"BTN_T013_Defaults", "CButton_DefaultPaperOutput", "CButton", {}},
    {"BTN_T013_InvokeEWS", "CButton_PrinterStatus", "CButton", Handing(kMadeByCreate)},
    {"BTN_T013_JobTypeSetup", "CButton_JobType", "CButton_DOT", {}},
    {"CHK_T013_ApplicationZoom", "CCheckBox_ApplicationZoom", "CCheckBox", {}},
    {"CMB_T013_ImageOrder", "CIconicComboBox_ImageOrder", "CIconicComboBox", {}},
    {"CMB_T013_JobType", "CComboBox_JobType", "CComboBox", {}},
    {"CMB_T013_OutputPaperSize", "CComboBox_PaperSizeQWL", "CComboBox", {}},
    {"CMB_T013_PaperSize", "CComboBox_PaperSizeQWL", "CComboBox", {}},
    {"CMB_T013_SelectFavoriteName", "CComboBox_SelectFavoriteName", "CComboBox", Handing(kFavoriteCommand)},
    {"EDT_T013_SpecifyZoomValue", "CEditBox_ApplicationZoom", "CEditBox_Value", Scale(1)},
    {"SPN_T013_Copies", "CSpinEditBox_Copies", "CSpinEditBox", {}},
    {"TXT_D060_PaperSizeZoomInfo", "CStaticText_ZoomInfo_AdvancePaperSelection", "CStaticText", {}},
    {"TXT_D061_PaperSizeZoomInfo", "CStaticText_ZoomInfo_AdvancePaperSelection", "CStaticText", {}},
    {"TXT_T013_PaperSizeZoomInfo", "CStaticText_ZoomInfo_AdvancePaperSelection", "CStaticText", {}},
};

// CreateWatermarkFormTabCtrl: T014.
constexpr ControlRow kWatermarkFormTab[] = {
    {"BMP_T014_wmPreviewBitmap", "CBitmapCtrl_WatermarkPreview", "CBitmapCtrl", {}},
    {"BTN_T014_Defaults", "CButton_DefaultT014", "CButton", {}},
    {"BTN_T014_DeleteWatermark", "CButton_DelWM", "CButton", Handing(kWatermarkList)},
    {"BTN_T014_EditWatermark", "CButton_EditWM", "CButton", Handing(kWatermarkList)},
    {"BTN_T014_NewWatermark", "CButton_NewWM", "CButton", Handing(kWatermarkList)},
    {"BTN_T014_OpenSealmarkSettings", "CButton_OpenSealmarkSettings", "CButton", Handing(kVlkHandler)},
    {"BTN_T014_RegisterForm", "CButton_OpenRegisterForm", "CButton", {}},
    {"EDT_T014_FormOverlayName", "CEditBox_FormOverlayName", "CEditBoxSBCS", {}},
    {"LST_T014_Watermark", "CListBox_WaterMark", "CListBox", {}},
};

// CreateTrayOutputTabCtrl: T016.
constexpr ControlRow kTrayOutputTab[] = {
    {"BMP_T016_FinishingBitmap", "CFinishingBitmap", "CBitmapCtrl", {}},
    {"BTN_T016_InvokeEWS", "CButton_PrinterStatus", "CButton", Handing(kMadeByCreate)},
    {"BTN_T016_OpenStapleOrPunch", "CButton_DOT", "CButton", {}},
    {"CMB_T016_InputBin", "CComboBox_InputBinAndPaperInfo", "CComboBox", Trays(true)},
    {"TXT_T016_OutputBin", "CStaticText_OutputBin", "CStaticTextDescription", {}},
    {"TXT_T016_PaperSizeZoomInfo", "CStaticText_ZoomInfo_AdvancePaperSelection", "CStaticText", {}},
};

// CreateFoldingCtrl: D014.
constexpr ControlRow kFolding[] = {
    {"RBN_D014_FoldingType", "CRadioButtons_FoldingType", "CRadioButtons", {}},
    {"RBN_D014_Units", "CRadioButtons_Units", "CRadioButtons", {}},
    {"SPN_D014_TrimWidth", "CSpinEditBox_TrimWidth", "CSpinEditBox_Decimal", Decimal(1, 10, true)},
    {"TXT_D014_BIFOLDMULTIPLETITLE", "CStaticTextTitle_FoldingType", "CStaticTextTitle", Title(3)},
    {"TXT_D014_BIFOLDSINGLETITLE", "CStaticTextTitle_FoldingType", "CStaticTextTitle", Title(3)},
    {"TXT_D014_CTRIFOLDSINGLETITLE", "CStaticTextTitle_FoldingType", "CStaticTextTitle", Title(3)},
    {"TXT_D014_TrimmingSize", "CStaticText_TrimmingSize", "CStaticText", {}},
    {"TXT_D014_UnitTrimWidth", "CStaticText_Units", "CStaticText", {}},
    {"TXT_D014_ZTRIFOLDSINGLETITLE", "CStaticTextTitle_FoldingType", "CStaticTextTitle", Title(3)},
};

// CreateFaxTabCtrl: T012.
constexpr ControlRow kFaxTab[] = {
    {"BTN_T012_FaxExeTool", "CButton_FaxExeTool", "CButton_DOT", {}},
    {"EDT_T012_SenderName", "CEditBoxSBCS", "CEditBox", {}},
};

// CreateImageSettingsTabCtrl: T017.
constexpr ControlRow kImageSettingsTab[] = {
    {"BMP_T017_ImageSettingsPreview", "CBitmapCtrl_ImageSettingsPreview", "CBitmapCtrl", {}},
    {"LST_T017_ImageType", "CListBox_ImageType", "CListBox", {}},
    {"SPN_T017_Contrast", "CSpinEditBox_Density", "CSpinEditBox", {}},
    {"SPN_T017_Lightness", "CSpinEditBox_Density", "CSpinEditBox", {}},
    {"SPN_T017_Saturation", "CSpinEditBox_Density", "CSpinEditBox", {}},
};

// CreatePosterBookletCtrl: D061.
constexpr ControlRow kPosterBooklet[] = {
    {"BMP_D061_FinishingBitmap", "CFinishingBitmap", "CBitmapCtrl", {}},
    {"CMB_D061_PosterMode", "CIconicComboBox_PosterMode", "CIconicComboBox", {}},
    {"RBN_D061_Divide", "CRadioButtons_Divide", "CRadioButtons", {}},
    {"RBN_D061_PageLayout", "CRadioButtons_PageLayoutQWL", "CRadioButtons", {}},
    {"RBN_D061_Units", "CRadioButtons_Units", "CRadioButtons", {}},
    {"SPN_D061_CenterMarginWidth", "CSpinEditBox_Decimal", "CEditBox_Decimal", Decimal(0, 10, true)},
    {"SPN_D061_SheetsPerSubsets", "CSpinEditBox_SheetsPerSubsets", "CSpinEditBox", {}},
    {"SPN_D061_TrimWidth", "CSpinEditBox_TrimWidth", "CSpinEditBox_Decimal", Decimal(1, 10, true)},
    {"TXT_D061_CenterMarginInfo", "CStaticText_CenterMarginInfo", "CStaticText", {}},
    {"TXT_D061_CenterMarginsUnit", "CStaticText_Units", "CStaticText", {}},
    {"TXT_D061_TrimmingSize", "CStaticText_TrimmingSize", "CStaticText", {}},
    {"TXT_D061_UnitTrimWidth", "CStaticText_Units", "CStaticText", {}},
};

// CreateTransparencySeparatorsCtrl: D060, D009.
constexpr ControlRow kTransparencySeparators[] = {
    {"BMP_D060_FinishingBitmap", "CFinishingBitmap", "CBitmapCtrl", {}},
    {"CMB_D009_OHPPaperTray", "CComboBox_InputBinAndPaperInfo", "CComboBox", Trays(false)},
    {"CMB_D060_OHPPaperTray", "CComboBox_InputBinAndPaperInfo", "CComboBox", Trays(false)},
};

// CreateMarginsCtrl: D071.
constexpr ControlRow kMargins[] = {
    {"CMB_D071_MarginsPaperSize", "CComboBox_MarginsPaperSize", "CComboBox", {}},
    {"LST_D071_MarginsEntryList", "CListBox_MarginsEntry", "CListBox", {}},
    {"RBN_D071_Units", "CRadioButtons_Units", "CRadioButtons", {}},
    {"SPN_D071_MarginsEntry_Bottom", "CSpinEditBox_MarginBottom", "CSpinEditBox_PrintMargins",
     Decimal(1, 10, true).Oriented("Landscape")},
    {"SPN_D071_MarginsEntry_Left", "CSpinEditBox_MarginLeft", "CSpinEditBox_PrintMargins",
     Decimal(1, 10, true).Oriented("Portrait")},
    {"SPN_D071_MarginsEntry_Right", "CSpinEditBox_MarginRight", "CSpinEditBox_PrintMargins",
     Decimal(1, 10, true).Oriented("Portrait")},
    {"SPN_D071_MarginsEntry_Top", "CSpinEditBox_MarginTop", "CSpinEditBox_PrintMargins",
     Decimal(1, 10, true).Oriented("Landscape")},
    {"TXT_D071_UnitMargins_Bottom", "CStaticText_Units", "CStaticText", {}},
    {"TXT_D071_UnitMargins_Left", "CStaticText_Units", "CStaticText", {}},
    {"TXT_D071_UnitMargins_Right", "CStaticText_Units", "CStaticText", {}},
    {"TXT_D071_UnitMargins_Top", "CStaticText_Units", "CStaticText", {}},
};

// CreateConfigurationTabCtrl: T001.
constexpr ControlRow kConfigurationTab[] = {
    {"TXT_T001_AccountingInfo", "CStaticText_Info", "CStaticText", {}},
    {"TXT_T001_BiDiSetupInfo", "CStaticText_Info", "CStaticText", {}},
    {"TXT_T001_InstallableOptionsInfo", "CStaticText_Info", "CStaticText", {}},
};

// CreateEnterURLCtrl: D075.
constexpr ControlRow kEnterURL[] = {
    {"BTN_D075_OK", "CButton_URLOk", "CButton", {}},
    {"EDT_D075_SpecifyURL", "CEditBox_URL", "CEditBoxSBCS", {}},
};

// CreateWayfindCtrl: D091.
constexpr ControlRow kWayfind[] = {
    {"BMP_D091_WayfindGuidanceBitmap", "CBitmapCtrl_GuidanceBitmap", "CBitmapCtrl", {}},
    {"BMP_D091_WayfindObjectTypeBitmap", "CBitmapCtrl_ObjectType", "CBitmapCtrl", {}},
    {"BMP_D091_WayfindStatus_Step1", "CBitmapCtrl_StatusStep", "CBitmapCtrl", {}},
    {"BMP_D091_WayfindStatus_Step2", "CBitmapCtrl_StatusStep", "CBitmapCtrl", {}},
    {"BMP_D091_WayfindStatus_Step3", "CBitmapCtrl_StatusStep", "CBitmapCtrl", {}},
    {"BTN_D091_BACK", "CButton_WayfindBack", "CButton", {}},
    {"BTN_D091_FINISH", "CButton_WayfindOk", "CButton", {}},
    {"BTN_D091_NEXT", "CButton_WayfindNext", "CButton", {}},
    {"RBN_D091_WayfindObjectType", "CRadioButtons_ObjectType", "CRadioButtons", {}},
    {"TXT_D091_WayfindGuidance_Info", "CStaticText_GuidanceText", "CStaticText", {}},
    {"TXT_D091_WayfindGuidance_InfoFrame", "CStaticText_GuidanceText", "CStaticText", {}},
    {"TXT_D091_WayfindStatus_Info", "CStaticText_StatusText", "CStaticText", {}},
    {"TXT_D091_WayfindStatus_InfoFrame", "CStaticText_StatusText", "CStaticText", {}},
    {"TXT_D091_WayfindStatus_Step1", "CStaticText_StatusStep", "CStaticText", {}},
    {"TXT_D091_WayfindStatus_Step2", "CStaticText_StatusStep", "CStaticText", {}},
    {"TXT_D091_WayfindStatus_Step3", "CStaticText_StatusStep", "CStaticText", {}},
};

// CreateCreepCtrl: D078, D061.
constexpr ControlRow kCreep[] = {
    {"CMB_D061_CreepPaperType", "CComboBox_CreepPaperType", "CComboBox", {}},
    {"CMB_D078_CreepPaperType", "CComboBox_CreepPaperType", "CComboBox", {}},
    {"RBN_D078_Units", "CRadioButtons_CreepSettingUnits", "CRadioButtons_Units", {}},
    {"SPN_D061_CreepMarginSize", "CSpinEditBox_CreepMarginSize", "CSpinEditBox_Decimal", Decimal(0, 10, true)},
    {"SPN_D061_CreepSize", "CSpinEditBox_Decimal", "CEditBox_Decimal", Decimal(2, 100, true)},
    {"SPN_D078_CreepMarginSize", "CSpinEditBox_CreepMarginSize", "CSpinEditBox_Decimal", Decimal(0, 10, true)},
    {"SPN_D078_CreepSize", "CSpinEditBox_Decimal", "CEditBox_Decimal", Decimal(2, 100, true)},
};

// One function is made per menu class, and all have the same signature, so kMenus can hold them as
// plain function pointers next to the names. A class used here must derive from CMenuEntry, since
// the new pointer is converted to that base, and must have an accessible constructor taking the
// five arguments in this order. As the caller deletes the entry through CMenuEntry, that base
// needs a virtual destructor.
template <class Entry>
std::unique_ptr<CMenuEntry> MakeMenuEntry(const MenuArgs& a) {
  // The nothrow form gives null when memory runs out, the constructor is then skipped and the
  // returned pointer is empty, so a caller has to test it before use. An exception thrown by the
  // constructor itself still gets out. The name is passed on because several names share a class:
  // the twelve size, colour and type rows for covers, back covers, inserts and exceptions are all
  // CMenuItems_SPPaper.
  return std::unique_ptr<CMenuEntry>(new (std::nothrow) Entry(a.owner, a.dataMgr, a.dialog, a.name, a.firstId));
}

// The specific menus and menu items.
constexpr NamedMenu kMenus[] = {
    {25, "MI_PaperInDevice", &MakeMenuEntry<CMenuItems_PaperInDevice>},
    {25, "MI_PaperSize", &MakeMenuEntry<CMenuItems_PaperSize>},
    {25, "MI_InputBin", &MakeMenuEntry<CMenuItems_InputBin>},
    {25, "MI_TransparencySeparators", &MakeMenuEntry<CMenuAction_TransparencySeparators>},
    {25, "MI_MixedSizeSettings", &MakeMenuEntry<CMenuAction_MixedSizeSettings>},
    {25, "MI_SeparatorsCovers", &MakeMenuEntry<CMenuAction_SeparatorsCovers>},
    {25, "MI_Watermark", &MakeMenuEntry<CMenuItems_Watermark>},
    {25, "MI_NewWatermark", &MakeMenuEntry<CMenuAction_NewWM>},
    {25, "MI_EditWatermark", &MakeMenuEntry<CMenuAction_EditWM>},
    {25, "MI_DeleteWatermark", &MakeMenuEntry<CMenuAction_DelWM>},
    {24, "MN_CoverSelectPaper", &MakeMenuEntry<CMenu_SPSelectPaper>},
    {24, "MN_BackCoverSelectPaper", &MakeMenuEntry<CMenu_SPSelectPaper>},
    {24, "MN_InsertSelectPaper", &MakeMenuEntry<CMenu_SPSelectPaper>},
    {24, "MN_ExceptionSelectPaper", &MakeMenuEntry<CMenu_SPSelectPaper>},
    {25, "MI_SPNoChange", &MakeMenuEntry<CMenuAction_SPNoChange>},
    {25, "MI_SPTray8Inserter", &MakeMenuEntry<CMenuAction_SPTray8Inserter>},
    {25, "MI_SPTray8Inserter2nd", &MakeMenuEntry<CMenuAction_SPTray8Inserter>},
    {25, "MI_SPPaperInDevice", &MakeMenuEntry<CMenuItems_SPPaperInDevice>},
    {25, "MI_SPPaperInDevice2nd", &MakeMenuEntry<CMenuItems_SPPaperInDevice>},
    {25, "MI_CoverPaperSize", &MakeMenuEntry<CMenuItems_SPPaper>},
    {25, "MI_CoverPaperColor", &MakeMenuEntry<CMenuItems_SPPaper>},
    {25, "MI_CoverPaperType", &MakeMenuEntry<CMenuItems_SPPaper>},
    {25, "MI_BackCoverPaperSize", &MakeMenuEntry<CMenuItems_SPPaper>},
    {25, "MI_BackCoverPaperColor", &MakeMenuEntry<CMenuItems_SPPaper>},
    {25, "MI_BackCoverPaperType", &MakeMenuEntry<CMenuItems_SPPaper>},
    {25, "MI_InsertPaperSize", &MakeMenuEntry<CMenuItems_SPPaper>},
    {25, "MI_InsertPaperColor", &MakeMenuEntry<CMenuItems_SPPaper>},
    {25, "MI_InsertPaperType", &MakeMenuEntry<CMenuItems_SPPaper>},
    {25, "MI_ExceptionPaperSize", &MakeMenuEntry<CMenuItems_SPPaper>},
    {25, "MI_ExceptionPaperColor", &MakeMenuEntry<CMenuItems_SPPaper>},
    {25, "MI_ExceptionPaperType", &MakeMenuEntry<CMenuItems_SPPaper>},
};

}  // namespace

// Gathers the tables above into one object, which is built on the first call and handed out by
// const reference on that call and later ones. The caller does not own it, and the reference stays
// good until static objects are destroyed at program exit.
const SpecificControlTables& DefaultSpecificControlTables() {
  // A function-local static is initialised once even when several threads make the first call
  // together. The lambda is called on the spot, so the object can be filled field by field and
  // still be const afterwards. It needs no captures because the tables are at namespace scope.
  static const SpecificControlTables tables = [] {
    // A table that is defined above but not assigned below still compiles. Its field stays as this
    // default leaves it, and the controls named in that table would then count as named by no
    // table. A new table therefore needs a line here as well as its rows.
    SpecificControlTables t;
    // The popup boxes of D030 fall back on the classes of D001 where they can:
    // CEditBox_BillingID_Popup has CEditBox_BillingID as its base, which is the class of
    // EDT_D001_BillingID, and that one has CEditBoxMBCS_UserID. The two password boxes have no
    // popup class and use the D001 class directly.
    t.accounting = kAccounting;
    // The same name ending does not mean the same class: EDT_D092_SecurePrintUserID is
    // CEditBox_PrivateMailboxUserID, while that box on D002, D003 and D093 is
    // CEditBox_SecurePrintUserID. EDT_D005_MailboxNumber is a value box with a scale of 1, unlike
    // the text boxes around it.
    t.jobTypeEdit = kJobTypeEdit;
    // Three pages share one class and one handover, so a change to CEditBox_PaperSummary reaches
    // all of them. The T003 box is also the one that BTN_T003_SelectPaper mirrors from another
    // table.
    t.paperSummary = kPaperSummary;
    // The three tray lists include the paper of the automatic selection, unlike those in
    // transparencySeparators, which use the same class with the flag off.
    t.separatorsCovers = kSeparatorsCovers;
    // The one table that repeats a layout name. Whatever reads it has to weigh the condition of a
    // row as well as its name, and sorting or removing duplicates by name would lose the choice of
    // picture.
    t.mixedSize = kMixedSize;
    // The tables follow the creators, not the pages, so the controls of D016 and D025 are split:
    // the sheet counts, radio groups and unit texts are here, while their pictures and centre
    // margin boxes are in bookletCreationBitmap and bookletFinishingBitmap. The units classes
    // differ between the two pages, so the rows cannot be swapped.
    t.booklet = kBooklet;
    // The low, middle and high boxes are one class, CSpinEditBox_Density, which also serves the
    // brightness box of T005 and the spin boxes of D049 and T017. A change made for D023 therefore
    // reaches those pages too.
    t.density = kDensity;
    // The defaults button of T005 is here, beside those of D024 and C006, and not with the other
    // T005 controls in graphicsTab. Both shift boxes show one decimal: a shift of 3.5 mm is stored
    // as 35.
    t.printPosition = kPrintPosition;
    t.eMail = kEMail;
    // These shifts show whole millimetres but store tenths, so 7 is stored as 70, the same scale
    // as the D024 shifts, which show one decimal more.
    t.marginShift = kMarginShift;
    t.about = kAbout;
    // ST_D032_ProductName starts with ST_ where the other static texts start with TXT_. Names are
    // matched whole, so do not bring it into line with the rest unless the layout data changes
    // too.
    t.installableOptions = kInstallableOptions;
    // BTN_PaperOutputDefaults carries no page id, so a page cannot be worked out from every name
    // in the tables. BTN_T003_SelectFinishing and the EDT_T003_FinishingSummary it mirrors are
    // both in this table and have to be renamed together.
    t.paperOutputTab = kPaperOutputTab;
    // The application zoom has two controls, an edit box and a slider, in separate rows with
    // separate classes. The edit box has a scale of 1, so it stores the number it shows.
    t.graphicsTab = kGraphicsTab;
    // BTN_T006_Watermark and EDT_T006_Watermark differ only in their prefix. The button names the
    // box in its values, so both rows change when the box is renamed.
    t.layoutWatermarkTab = kLayoutWatermarkTab;
    // The classes form one chain: CComboBox_Favorite_PS of D019 has CEditComboBox_Favorite_PS as
    // its base, which is the class of D018 and in turn has CEditComboBox_Favorite. If the D019
    // class is not built, its list becomes the D018 control, in spite of the CComboBox prefix.
    t.saveLoadSetting = kSaveLoadSetting;
    // The name box and the text box are both CEditBox_WmName. The two position boxes show whole
    // millimetres and store tenths, so 25 is stored as 250.
    t.editWatermark = kEditWatermark;
    t.deviceInfo = kDeviceInfo;
    // These 14 rows match those of specialPagesDlg one for one, with T010 in place of D045 and the
    // same classes and values. A change to a row here usually belongs there as well.
    t.specialPagesTab = kSpecialPagesTab;
    // Each of the two paper buttons is tied to its own summary box by name, the cover to
    // EDT_D035_CoverPaperSummary and the back cover to EDT_D035_BackCoverPaperSummary. Crossing
    // them would compile, as both boxes are the same class.
    t.addCovers = kAddCovers;
    // D036 and D037 have a page box, CEditBox_Pages, and an OK button of class CButton_AddSPPages;
    // D035 has a row for neither. Changes to those two classes affect inserts and exceptions
    // together.
    t.addInserts = kAddInserts;
    // The duplex list and its picture use the two NoChange classes, CComboBox_NoChange and
    // CSelectOptionBitmap_NoChange. The list class also serves the size, colour and type lists of
    // D039.
    t.addExceptions = kAddExceptions;
    // T009 is spread over two tables: its colour lists and its preview are here, and its
    // brightness picture is in imageSettings.
    t.colorTab = kColorTab;
    // CStaticText_ZoomInfo_AdvancePaperSelection is also used for T013, T016, D060 and D061, so it
    // must not assume that it stands on D007.
    t.advancedPaperSelection = kAdvancedPaperSelection;
    // Length and width show one decimal: a width of 210.0 mm is stored as 2100.
    t.specifyPaperSize = kSpecifyPaperSize;
    // Each name has a twin ending in 2nd with the same class and values. The ending is part of the
    // exact name, so a row for one does not cover the other, and a class changed in one row has to
    // be changed in its twin.
    t.spPaperSelection = kSpPaperSelection;
    // The rows come in the same pairs with 2nd as those of D039. The four size boxes share one
    // scale, so a stored length or width means the same in both sets.
    t.spSpecifyPaperSize = kSpSpecifyPaperSize;
    // The box class has CSpinEditBox_Decimal as its base. The decimals and scale are in the row
    // and not tied to the class, so they are there for the fallback too: 12.7 is stored as 127
    // either way.
    t.tabMarginShift = kTabMarginShift;
    // A table of one row is still an array, so the fields have to accept arrays of any length,
    // from this one up to the 19 rows of paperOutputTab.
    t.fontSetup = kFontSetup;
    // This table and the next give the centre margin boxes the same class and values, whole
    // millimetres stored as tenths. D061 has the same values for its centre margin in
    // posterBooklet but uses the plain CSpinEditBox_Decimal.
    t.bookletCreationBitmap = kBookletCreationBitmap;
    t.bookletFinishingBitmap = kBookletFinishingBitmap;
    // The counterpart of specialPagesTab: the move buttons have the same directions, 0 for
    // IncreasePageOrder and 1 for DecreasePageOrder.
    t.specialPagesDlg = kSpecialPagesDlg;
    // The folder boxes and browse buttons of D047 and D053 share their classes, but the name boxes
    // differ. CEditBox_FormOverlayName of D053 is also the class of the T014 box in
    // watermarkFormTab.
    t.form = kForm;
    // Half of the 16 rows ask for kFormStore, among them the save and delete buttons, the list and
    // both size boxes; the OK and Cancel buttons and the name box do not. The size boxes chain it
    // onto their decimals, so dropping the chained call leaves a row that still compiles but no
    // longer asks for it.
    t.customForm = kCustomForm;
    // Bold and italic are one class, CCheckBox_HFFontBoldItalic, used by two rows with the same
    // values, so the control has its layout name to tell which of the two it is.
    t.headerFooter = kHeaderFooter;
    // Case counts here: the lists are CMB_C002_PRO_INPUTIMAGE and CMB_C002_PRO_MONITOR, while the
    // browse buttons that go with them are written in mixed case. Making them uniform would break
    // the match with the layout data.
    t.profileSettings = kProfileSettings;
    // The contrast, saturation and brightness pictures are CBitmapCtrl_Lightness as well, so that
    // class covers more than its name says. The two T017 pictures are here, while the T017 spin
    // boxes are in imageSettingsTab.
    t.imageSettings = kImageSettings;
    // All nine rows ask for kUserData, so a control added to D048 that works on the same list will
    // most likely need it too. The tree view sets its title id first and chains the handover after
    // it.
    t.editSetting = kEditSetting;
    // The name box shares its base, CEditComboBox_Favorite, with the one of D018, so both end up
    // as the same control when neither specific class is built.
    t.saveSetting = kSaveSetting;
    // CSpinEditBox_TrimWidth has the same decimals and scale on D059, D014 and D061, so 2.5 mm is
    // stored as 25 on each. Change the three rows together, or one stored trim width would show
    // differently from page to page.
    t.trimmer = kTrimmer;
    // The job type button of T013 is CButton_JobType with CButton_DOT as its base, and CButton_DOT
    // is what the T003 button is directly. The paper size and output paper size lists share one
    // class.
    t.basicTab = kBasicTab;
    // The new, edit and delete buttons ask for the same watermark list, as the defaults button of
    // D026 does.
    t.watermarkFormTab = kWatermarkFormTab;
    // The input tray list includes the automatic selection, as the D008 lists do.
    // BTN_T016_InvokeEWS has the same class and handover as the buttons on T003 and T013.
    t.trayOutputTab = kTrayOutputTab;
    // The four fold titles are one class with one title id, so the layout name is what separates
    // them. The trim width box follows the D059 row.
    t.folding = kFolding;
    t.faxTab = kFaxTab;
    t.imageSettingsTab = kImageSettingsTab;
    // SheetsPerSubsets is a spin box here and takes no values, while on D016 and D025 it is an
    // edit box with a scale of 1. The creep controls of this page are in the creep table.
    t.posterBooklet = kPosterBooklet;
    // The two tray lists leave out the paper of the automatic selection. Passing true, as the
    // other rows of this class do, would change what the user can pick for the separators.
    t.transparencySeparators = kTransparencySeparators;
    // The top and bottom boxes carry Landscape and the left and right ones Portrait, so a row
    // copied from one pair to the other needs its orientation changed as well. All four store
    // tenths: 4.2 is 42.
    t.margins = kMargins;
    t.configurationTab = kConfigurationTab;
    t.enterURL = kEnterURL;
    // The pictures and texts of the three steps share a class per kind, and each text shares its
    // class with its frame, so those controls tell their step or part by layout name.
    t.wayfind = kWayfind;
    // Two scales meet on each of these pages: the creep size shows two decimals at 100 stored
    // units, the creep margin none at 10. The same stored 100 is 1.00 in the first and 10 in the
    // second, so values must not be copied between them without converting.
    t.creep = kCreep;
    // These rows differ from the others: they hold a function that makes the entry instead of a
    // class name with a base, so they have no fallback class, and a menu class must exist for its
    // row to compile. The MN_ names have 24 as their first value and the MI_ names 25; a new row
    // should follow its prefix.
    t.menus = kMenus;
    return t;
  }();
  // The same object goes out on each call, so references and pointers taken from earlier calls
  // still agree with later ones.
  return tables;
}

}  // namespace sheetui
