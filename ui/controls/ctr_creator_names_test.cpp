// The plug-in's name tables: every layout name the specific creators know,
// the class its control is built as and what that control holds; the
// choice of the mixed-size picture; the page user data of the favorites
// dialogs; the names two creators would know and the names without a page
// code; and that a class, once the factory builds it, gets its rows
// unchanged.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "compat/testing/test_system.h"
#include "framework/model/description_cache.h"
#include "framework/model/forms_database.h"
#include "framework/testing/description_cache_helpers.h"
#include "ui/controls/control_classes.h"
#include "ui/controls/ctr_creator.h"
#include "ui/controls/paper_controls.h"
#include "ui/controls/special_pages_controls.h"
#include "ui/controls/watermark_controls.h"
#include "ui/dialogs/button.h"
#include "ui/dialogs/combo_box_input_bin.h"
#include "ui/dialogs/ctrl_base.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/edit_box_decimal.h"
#include "ui/dialogs/edit_box_value.h"
#include "ui/dialogs/static_text.h"
#include "ui/entry/pending_dialog_services.h"
#include "ui/testing/ctr_creator_fixture.h"
#include "ui/watermark/default_watermark_button.h"
#include "ui/watermark/water_mark_list.h"

namespace sheetui {
namespace {

using testing::Probe;
using testing::ProbeClass;

// What a control made for a name holds.
struct Holds {
  // Marks a title that is not checked. It cannot be 0, because 0 is a real expectation: push
  // buttons, check boxes and plain texts must answer exactly 0.
  static constexpr int kAny = -1;
  // Left at kAny, the title comparison in ExpectHolds is skipped. The rows use 0 and 3 as real
  // values.
  int title = kAny;           // its title suffix string
  // Setting this on a row whose control is neither a push button nor a static text makes
  // ExpectHolds report a failure, since it has no other type to ask for a page name.
  bool keepsPage = false;     // a push button or a static text keeps its page's name
  // Starts at -1 because 0 is a valid precision: the margin shift boxes of D028 show whole
  // millimetres and are still checked as decimal boxes.
  int decimals = -1;          // a decimal box: its decimals in millimetres,
  // Read together with `decimals`. With decimals 1 and scale 10 a shown 2.5 is stored as 25; with
  // decimals 0 and scale 10 a shown 3 is stored as 30, so the scale does not follow from the
  // precision and has to be given separately.
  int scale = 0;              //   its stored units per shown unit
  bool unitConversion = false;  //   and whether it follows "Units"
  // 0 means "not a plain number box" and skips the check. Decimal rows must leave it at 0, because
  // the check for a number box also demands that the control is not a decimal box.
  int factor = 0;             // a number box's scale
  // Three states: -1 skips the check, 0 expects a tray list without that paper, 1 expects one with
  // it. A plain bool could not tell "not a tray list" from "without".
  int autoPaper = -1;         // a tray list: 1 with the paper of the automatic selection
  // Null and "" differ here. Null belongs to controls that are no summary button; "" belongs to a
  // summary button that reports the page it was made on. ExpectHolds compares the page name with
  // the page passed to Create in both cases.
  const char* summaryPage = nullptr;  // a summary button: its page ("" its own)
  // A non-null value is what turns on the summary-button check, so a summary row has to give it
  // even when its page is "".
  const char* summaryEdit = nullptr;  //   and the box it mirrors
};

// Members not named in the braces keep their defaults, which are the values that skip their
// checks. A new member of Holds therefore needs a default that means "not checked", or these
// helpers would start to expect it everywhere.
Holds PushButton() { return {.title = 0, .keepsPage = true}; }
// The default title 0 serves the descriptive texts. Rows for texts that act as titles pass 3, for
// instance TXT_T003_Favorites and TXT_D010_MixPageSize.
Holds Text(int title = 0) { return {.title = title, .keepsPage = true}; }
// Radio buttons keep no page name in these expectations, so just the title is compared, here 3.
Holds Radios() { return {.title = 3}; }
// Differs from PushButton in leaving `keepsPage` off: a check box is neither a CButton nor a
// CStaticText for ExpectHolds, and asking for its page would fail.
Holds Check() { return {.title = 0}; }
// Combo boxes, edit and spin boxes, list boxes, pictures, sliders.
Holds Other() { return {.title = 3}; }
// Skips the checks of ExpectHolds altogether. The control's class and its name are still compared
// by the test that walks the tables, so such a row is not without effect.
Holds Unsaid() { return {}; }
// Leaves `factor` at 0 on purpose of the checks: a row with both `decimals` and `factor` set could
// not pass, as the number-box branch requires that the cast to CEditBox_Decimal gives null. The
// scale of a decimal box is compared through `scale`.
Holds Decimal(int decimals, int scale, bool unitConversion) {
  return {.title = 3, .decimals = decimals, .scale = scale, .unitConversion = unitConversion};
}
// The factor 1 means that the stored number is the shown number. It is also the positive value
// that turns on the number-box check.
Holds Number() { return {.title = 3, .factor = 1}; }
// Turns the bool into 1 or 0, both different from the -1 that skips the check, so a row with
// `false` does test that the paper is absent.
Holds Trays(bool autoPaper) { return {.title = 3, .autoPaper = autoPaper ? 1 : 0}; }
// `page` is where the mirrored box lives, not where the button stands. Passing "" keeps the
// button's own page; `edit` is compared with the button's anchor name.
Holds Summary(const char* page, const char* edit) {
  return {.title = 0, .keepsPage = true, .summaryPage = page, .summaryEdit = edit};
}

// One class of the tables: its base, what the control holds, the names it
// serves; `builtAs` is the class its controls are built as while neither
// the class nor its base is built ("" nothing: the generic control).
struct Names {
  // Must be spelled exactly as the factory registers it, since ExpectedClass looks it up by this
  // text and the test compares it with the class of the control made.
  const char* className;
  // Second choice of ExpectedClass. It is looked up in the same class list, so it has to be a
  // class name of its own and not just a description.
  const char* baseName;
  // Checked against whatever class was built, the fallbacks included. The values therefore have to
  // be true for a control of the base class as well as for one of `className`.
  Holds holds;
  // The strings are literals and live as long as the program, so the raw pointers stay valid. Two
  // names share a group if class, base and held values agree; a differing value needs a second
  // group, as with the two CComboBox_InputBinAndPaperInfo rows.
  std::vector<const char*> names;
  // Needed where the class and its direct base may both be unbuilt and a more distant class steps
  // in. CEditBox_BillingID with the base CEditBoxMBCS_UserID gives "CEditBoxMBCS", for example.
  // Null states that the class or its base must be there.
  const char* builtAs = nullptr;
};

// The names of the document tabs, the job-type, accounting and address
// dialogs, the paper, tray, form and layout dialogs, the finishing,
// booklet and shift dialogs, the special pages and the remaining dialogs,
// by class.
const std::vector<Names>& TheNames() {
  // Built at the first call and then shared, so the returned reference stays valid between calls.
  // A name may occur once in the whole table: the walk over it fails on a second occurrence. A
  // class may occur in several groups, as CSpinEditBox_Decimal does with its four combinations of
  // precision, scale and units. A name added to the creators' tables must be added here too, and
  // the other way round, because both directions are compared. The order of the groups has no
  // bearing on the result.
  static const std::vector<Names> names = {
      // Paper and output tab.
      {"CActionBitmap_BidiLink", "CActionBitmap", Other(), {"BMP_T003_BidiLink"}},
      {"CActionBitmap_Corporation", "CActionBitmap", Other(), {"BMP_T003_Corporation"}},
      {"CBitmapCtrl_Favorites", "CBitmapCtrl", Other(), {"BMP_T003_Favorites"}},
      {"CBitmapCtrl_OutputColor", "CSelectOptionBitmap", Other(), {"BMP_T003_OutputColor"}},
      {"CBitmapCtrl_FinisherSummaryA", "CBitmapCtrl", Other(), {"BMP_T003_SelectFinishingA"}},
      {"CBitmapCtrl_FinisherSummaryB", "CBitmapCtrl", Other(), {"BMP_T003_SelectFinishingB"}},
      {"CButton_DefaultPaperOutput", "CButton", PushButton(), {"BTN_PaperOutputDefaults", "BTN_T013_Defaults"}},
      {"CButton_OpenEditSetting", "CButton", PushButton(), {"BTN_T003_EditSetting"}},
      {"CButton_PrinterStatus", "CButton", PushButton(),
       {"BTN_T003_InvokeEWS", "BTN_T013_InvokeEWS", "BTN_T016_InvokeEWS"}},
      {"CButton_DOT", "CButton", PushButton(), {"BTN_T003_JobTypeSetup", "BTN_T016_OpenStapleOrPunch"}},
      {"CButton_OpenLoadSetting", "CButton", PushButton(), {"BTN_T003_LoadSetting"}},
      {"CButton_OpenSaveSetting", "CButton", PushButton(), {"BTN_T003_SaveSetting"}},
      {"CButtonSummary", "CButton", Summary("TAB_T003_PaperOutput", "EDT_T003_FinishingSummary"),
       {"BTN_T003_SelectFinishing"}},
      {"CButtonSummary", "CButton", Summary("TAB_T006_LayoutWatermark", "EDT_T006_Watermark"), {"BTN_T006_Watermark"}},
      {"CButton_SelectPaper", "CButtonSummary", Summary("TAB_T003_PaperOutput", "EDT_T003_PaperSummary"),
       {"BTN_T003_SelectPaper"}},
      {"CComboBox_OutputColor", "CComboBox", Other(), {"CMB_T003_OutputColor"}},
      {"CComboBox_OutputMethod", "CComboBox", Other(), {"CMB_T003_OutputMethod"}},
      {"CComboBox_SelectFavoriteName", "CComboBox", Other(),
       {"CMB_T003_SelectFavoriteName", "CMB_T013_SelectFavoriteName"}},
      {"CEditBox_FinishingSummary", "CEditBox_Summary", Other(), {"EDT_T003_FinishingSummary"}},
      {"CStaticText_Favorites", "CStaticTextTitle", Text(3), {"TXT_T003_Favorites"}},
      // Graphics tab.
      {"CCheckBox_TonerSave", "CCheckBox", Check(), {"CHK_T005_TonerSave"}},
      {"CComboBox_TonerSave", "CComboBox", Other(), {"CMB_T005_TonerSave"}},
      {"CEditBox_AppZoomValue", "CEditBox_Value", Number(), {"EDT_T005_AppZoomValue"}},
      {"CEditBox_ImageShiftSummary", "CEditBox_Summary", Other(), {"EDT_T005_ImageShiftSummary"}, "CEditBox"},
      {"CSliderCtrl_AppZoomValue", "CSliderCtrl", Other(), {"SLD_T005_AppZoomValue"}},
      {"CSpinEditBox_Density", "CSpinEditBox", Other(),
       {"SPN_T005_Brightness", "SPN_T017_Contrast", "SPN_T017_Lightness", "SPN_T017_Saturation",
        "SPN_D023_HighDensity", "SPN_D023_LowDensity", "SPN_D023_MiddleDensity", "SPN_D049_Contrast",
        "SPN_D049_Lightness", "SPN_D049_Saturation"}},
      // Layout and watermark tab.
      {"CBitmapCtrl_NupBooklet", "CBitmapCtrl", Other(),
       {"BMP_T006_BookletFinishingBitmap", "BMP_D016_BookletFinishingBitmap", "BMP_D025_BookletFinishingBitmap"}},
      {"CButton_DefaultLayoutWatermark", "CButton", PushButton(), {"BTN_T006_Defaults"}},
      {"CComboBox_ImageOrder", "CComboBox", Other(), {"CMB_T006_ImageOrder"}},
      {"CEditBox_WatermarkSummary", "CEditBox_Summary", Other(), {"EDT_T006_Watermark"}, "CEditBox"},
      {"CRadioButtons_PageLayout", "CRadioButtons", Radios(), {"RBN_T006_PageLayout"}},
      // Colour tabs.
      {"CBitmapCtrl_ImageTypePreview", "CBitmapCtrl", Other(),
       {"BMP_T009_ImageTypePreview", "BMP_T011_ImageTypePreview"}},
      {"CButton_DefaultColor", "CButton", PushButton(), {"BTN_T011_Defaults"}},
      {"CListBox_GraphicsMode", "CListBox", Other(), {"LST_T009_CMYKColorCorrection", "LST_T009_RGBColorCorrection"}},
      // Colour-profile page.
      {"CButton_DefaultProFile", "CButton", PushButton(), {"BTN_C002_Defaults"}},
      {"CButton_BrowseProFile", "CButton", PushButton(), {"BTN_C002_InputImage", "BTN_C002_Pro_BrowseMonitor"}},
      {"CComboBox_ProFile", "CComboBox", Other(), {"CMB_C002_PRO_INPUTIMAGE", "CMB_C002_PRO_MONITOR"}},
      {"CRadioButtons_ProFileSettings", "CRadioButtons", Radios(), {"RBN_C002_ProFileSettings"}},
      // Basic tab and the zoom texts of its dialogs.
      {"CFinishingBitmap", "CBitmapCtrl", Other(),
       {"BMP_T013_FinishingBitmap", "BMP_T016_FinishingBitmap", "BMP_D060_FinishingBitmap",
        "BMP_D061_FinishingBitmap"}},
      {"CButton_JobType", "CButton_DOT", PushButton(), {"BTN_T013_JobTypeSetup"}},
      {"CCheckBox_ApplicationZoom", "CCheckBox", Check(), {"CHK_T013_ApplicationZoom"}},
      {"CIconicComboBox_ImageOrder", "CIconicComboBox", Other(), {"CMB_T013_ImageOrder"}},
      {"CComboBox_JobType", "CComboBox", Other(), {"CMB_T013_JobType"}},
      {"CComboBox_PaperSizeQWL", "CComboBox", Other(), {"CMB_T013_OutputPaperSize", "CMB_T013_PaperSize"}},
      {"CEditBox_ApplicationZoom", "CEditBox_Value", Number(), {"EDT_T013_SpecifyZoomValue"}},
      {"CSpinEditBox_Copies", "CSpinEditBox", Other(), {"SPN_T013_Copies"}},
      {"CStaticText_ZoomInfo_AdvancePaperSelection", "CStaticText", Text(),
       {"TXT_D060_PaperSizeZoomInfo", "TXT_D061_PaperSizeZoomInfo", "TXT_T013_PaperSizeZoomInfo",
        "TXT_T016_PaperSizeZoomInfo", "TXT_D007_ZoomInfo"}},
      // Tray and output tab.
      {"CComboBox_InputBinAndPaperInfo", "CComboBox", Trays(true),
       {"CMB_T016_InputBin", "CMB_D008_BackCoverTray", "CMB_D008_FrontCoverTray", "CMB_D008_SeparatorTray",
        "CMB_D066_InputBin"}},
      {"CComboBox_InputBinAndPaperInfo", "CComboBox", Trays(false), {"CMB_D009_OHPPaperTray", "CMB_D060_OHPPaperTray"}},
      {"CStaticText_OutputBin", "CStaticTextDescription", Text(), {"TXT_T016_OutputBin"}},
      // Image-settings tab.
      {"CBitmapCtrl_ImageSettingsPreview", "CBitmapCtrl", Other(),
       {"BMP_T017_ImageSettingsPreview", "BMP_D049_ImageSettingsPreview"}},
      {"CListBox_ImageType", "CListBox", Other(), {"LST_T017_ImageType"}},
      // Watermark and form tab.
      {"CBitmapCtrl_WatermarkPreview", "CBitmapCtrl", Other(), {"BMP_T014_wmPreviewBitmap", "BMP_D026_wmPreviewBitmap"}},
      {"CButton_DefaultT014", "CButton", PushButton(), {"BTN_T014_Defaults"}},
      {"CButton_DelWM", "CButton", PushButton(), {"BTN_T014_DeleteWatermark"}},
      {"CButton_EditWM", "CButton", PushButton(), {"BTN_T014_EditWatermark"}},
      {"CButton_NewWM", "CButton", PushButton(), {"BTN_T014_NewWatermark"}},
      {"CButton_OpenSealmarkSettings", "CButton", PushButton(), {"BTN_T014_OpenSealmarkSettings"}},
      {"CButton_OpenRegisterForm", "CButton", PushButton(), {"BTN_T014_RegisterForm"}},
      {"CEditBox_FormOverlayName", "CEditBoxSBCS", Other(), {"EDT_T014_FormOverlayName", "EDT_D053_FormOverlayName"}},
      {"CListBox_WaterMark", "CListBox", Other(), {"LST_T014_Watermark"}},
      // Fax tab, configuration tab, general tab.
      {"CButton_FaxExeTool", "CButton_DOT", PushButton(), {"BTN_T012_FaxExeTool"}},
      {"CEditBoxSBCS", "CEditBox", Other(), {"EDT_T012_SenderName", "EDT_D001_AccountID", "EDT_D005_MailboxPassword"}},
      {"CStaticText_Info", "CStaticText", Text(),
       {"TXT_T001_AccountingInfo", "TXT_T001_BiDiSetupInfo", "TXT_T001_InstallableOptionsInfo"}},
      {"CRadioButtons_OutputColor", "CRadioButtons", Radios(), {"RBN_T019_OutputColor"}},

      // Accounting and its pop-up.
      {"CButton_DefaultAccounting", "CButton", PushButton(), {"BTN_D001_Defaults"}},
      {"CButton_EnterUserDetailsOk", "CButton", PushButton(), {"BTN_D030_OK"}},
      {"CComboBox_AccountingSystem", "CComboBox", Other(), {"CMB_D001_AccountingSystem"}},
      {"CComboBox_SpecifyJobOwnerName", "CComboBox", Other(), {"CMB_D001_SpecifyJobOwnerName"}},
      {"CEditBox_BillingID", "CEditBoxMBCS_UserID", Other(), {"EDT_D001_BillingID"}, "CEditBoxMBCS"},
      {"CEditBox_BillingIDPassword", "CEditBoxSBCS", Other(),
       {"EDT_D001_BillingIDPassword", "EDT_D030_BillingIDPassword_Popup"}},
      {"CEditBox_JobOwnerName_Init", "CEditBox_JobOwnerName", Other(), {"EDT_D001_JobOwnerName"}, "CEditBoxMBCS"},
      {"CEditBox_JobOwnerNamePassword", "CEditBoxSBCS", Other(),
       {"EDT_D001_JobOwnerNamePassword", "EDT_D030_JobOwnerNamePassword_Popup"}},
      {"CEditBox_AccountID_Popup", "CEditBoxSBCS", Other(), {"EDT_D030_AccountID_Popup"}},
      {"CEditBox_BillingID_Popup", "CEditBox_BillingID", Other(), {"EDT_D030_BillingID_Popup"}, "CEditBoxMBCS"},
      {"CEditBox_JobOwnerName_Popup", "CEditBox_JobOwnerName", Other(), {"EDT_D030_JobOwnerName_Popup"},
       "CEditBoxMBCS"},
      // Job types.
      {"CEditBoxMBCS_DocName", "CEditBoxMBCS", Other(),
       {"EDT_D002_RetrieveDocName", "EDT_D003_RetrieveDocName", "EDT_D004_RetrieveDocName", "EDT_D005_RetrieveDocName",
        "EDT_D092_RetrieveDocName", "EDT_D093_RetrieveDocName"}},
      {"CEditBox_SecurePrintPasscode", "CEditBoxSBCS", Other(),
       {"EDT_D002_SecurePrintPasscode", "EDT_D092_SecurePrintPasscode"}},
      {"CEditBox_SecurePrintUserID", "CEditBoxMBCS_UserID", Other(),
       {"EDT_D002_SecurePrintUserID", "EDT_D003_SecurePrintUserID", "EDT_D093_SecurePrintUserID"}, "CEditBoxMBCS"},
      {"CEditBox_PrivateMailboxUserID", "CEditBoxMBCS_UserID", Other(), {"EDT_D092_SecurePrintUserID"}, "CEditBoxMBCS"},
      {"CEditBox_MailBoxNumber", "CEditBox_Value", Number(), {"EDT_D005_MailboxNumber"}},
      // E-mail address and web address.
      {"CButton_EmailAddressOk", "CButton", PushButton(), {"BTN_D027_OK"}},
      {"CEditBox_EmailAddress", "CEditBoxSBCS", Other(), {"EDT_D027_EMailAddress"}},
      {"CButton_URLOk", "CButton", PushButton(), {"BTN_D075_OK"}},
      {"CEditBox_URL", "CEditBoxSBCS", Other(), {"EDT_D075_SpecifyURL"}},

      // Paper summaries.
      {"CEditBox_PaperSummary", "CEditBox_Summary", Other(),
       {"EDT_D007_PaperSummary", "EDT_D009_PaperSummary", "EDT_T003_PaperSummary"}},
      // Separators and covers, mixed sizes, advanced paper selection.
      {"CEditBox_SeparatorLocations", "CEditBoxSBCS", Other(), {"EDT_D008_SeparatorLocations"}},
      {"CBitmapCtrl_MixBitmap", "CBitmapCtrl", Other(), {"BMP_D010_MixBitmap"}},
      {"CStaticText_MixPageSize", "CStaticText", Text(3), {"TXT_D010_MixPageSize"}},
      {"CStaticText_MixPageInfo", "CStaticText", Text(0), {"TXT_D010_MixSizeInfo"}},
      {"CComboBox_PaperSize", "CComboBox", Other(), {"CMB_D007_PaperSize"}},
      // Unit buttons, decimal boxes and unit texts of every dialog.
      {"CRadioButtons_Units", "CRadioButtons", Radios(),
       {"RBN_D034_CustomPageUnits", "RBN_D052_CustomFormUnits", "RBN_D071_Units", "RBN_D028_Units", "RBN_D059_Units",
        "RBN_D014_Units", "RBN_D061_Units", "RBN_D040_CustomPageUnits", "RBN_D040_CustomPageUnits2nd",
        "RBN_D026_wmUnits"}},
      {"CSpinEditBox_Decimal", "CEditBox_Decimal", Decimal(1, 10, true),
       {"SPN_D034_CustomPageLength", "SPN_D034_CustomPageWidth", "SPN_D024_LeftRightShift", "SPN_D024_UpDownShift",
        "SPN_D040_CustomPageLength", "SPN_D040_CustomPageLength2nd", "SPN_D040_CustomPageWidth",
        "SPN_D040_CustomPageWidth2nd"}},
      {"CSpinEditBox_Decimal", "CEditBox_Decimal", Decimal(0, 10, true),
       {"SPN_D028_MarginShiftSide1", "SPN_D028_MarginShiftSide2", "SPN_D061_CenterMarginWidth",
        "SPN_D026_wmHorizontal", "SPN_D026_wmVertical"}},
      {"CSpinEditBox_Decimal", "CEditBox_Decimal", Decimal(2, 100, true),
       {"SPN_D061_CreepSize", "SPN_D078_CreepSize"}},
      {"CSpinEditBox_Decimal", "CEditBox_Decimal", Decimal(2, 100, false),
       {"SPN_D074_ScaleVertical", "SPN_D074_ScaleHorizontal"}},
      {"CStaticText_Units", "CStaticText", Text(),
       {"TXT_D034_UNITCUSTOMPAGELENGTH", "TXT_D034_UNITCUSTOMPAGEWIDTH", "TXT_D052_UNITCUSTOMFORMLENGTH",
        "TXT_D052_UNITCUSTOMFORMWIDTH", "TXT_D071_UnitMargins_Bottom", "TXT_D071_UnitMargins_Left",
        "TXT_D071_UnitMargins_Right", "TXT_D071_UnitMargins_Top", "TXT_D028_MarginShiftSide1_Units",
        "TXT_D028_MarginShiftSide2_Units", "TXT_D059_UnitTrimWidth", "TXT_D014_UnitTrimWidth",
        "TXT_D061_CenterMarginsUnit", "TXT_D061_UnitTrimWidth", "TXT_D040_CustomPageLength_Unit",
        "TXT_D040_CustomPageLength_Unit2nd", "TXT_D040_CustomPageWidth_Unit", "TXT_D040_CustomPageWidth_Unit2nd"}},
      // Font set-up, colour correction.
      {"CEditComboBox_FontSize", "CEditComboBox", Other(), {"CMB_D054_FontSetupNotAppFontSize"}},
      {"CComboBox_RGBColorCorrection", "CComboBox", Other(),
       {"CMB_D022_RGBColorCorrection", "CMB_D022_CMYKColorCorrection"}},
      // Custom forms.
      {"CBitmapCtrl_CustomFormPreview", "CBitmapCtrl", Other(), {"BMP_D052_CustomFormPreview"}},
      {"CButton_CustomFormCancel", "CButton", PushButton(), {"BTN_D052_Cancel"}},
      {"CButton_DeleteCustomForm", "CButton", PushButton(), {"BTN_D052_DeleteCustomForm"}},
      {"CButton_CustomFormOK", "CButton", PushButton(), {"BTN_D052_OK"}},
      {"CButton_SaveCustomForm", "CButton", PushButton(), {"BTN_D052_SaveCustomForm"}},
      {"CCheckBox_AddCustomForm", "CCheckBox", Check(), {"CHK_D052_AddCustomForm"}},
      {"CCheckBox_ShareCustomForm", "CCheckBox", Check(), {"CHK_D052_ShareCustomForm"}},
      {"CEditBox_CustomFormName", "CEditBoxMBCS", Other(), {"EDT_D052_CustomFormName"}},
      {"CListView_FormList", "CListView", Other(), {"LST_D052_CustomFormListView"}},
      {"CSpinEditBox_Decimal_CustomForm", "CSpinEditBox_Decimal", Decimal(1, 10, true),
       {"SPN_D052_CustomFormLength", "SPN_D052_CustomFormWidth"}},
      {"CStaticText_FormInfo", "CStaticText", Text(), {"TXT_D052_CustomFormInfo"}},
      {"CStaticText_FormSizeInfo", "CStaticText", Text(), {"TXT_D052_CustomFormSizeInfo"}},
      // Header and footer.
      {"CCheckBox_HFFontBoldItalic", "CCheckBox", Check(), {"CHK_D056_HFFontBold", "CHK_D056_HFFontItalic"}},
      {"CComboBox_HFFont", "CComboBox", Other(), {"CMB_D056_HFFont"}},
      {"CComboBox_HFFontColor", "CComboBox", Other(), {"CMB_D056_HFFontColor"}},
      {"CEditComboBox_HFFontSize", "CEditComboBox", Other(), {"CMB_D056_HFFontSize"}},
      {"CListBox_HFPrintedItems", "CListBox", Other(), {"LST_D056_HFPrintedItems"}},
      // Margins.
      {"CComboBox_MarginsPaperSize", "CComboBox", Other(), {"CMB_D071_MarginsPaperSize"}},
      {"CListBox_MarginsEntry", "CListBox", Other(), {"LST_D071_MarginsEntryList"}},
      {"CSpinEditBox_MarginBottom", "CSpinEditBox_PrintMargins", Decimal(1, 10, true), {"SPN_D071_MarginsEntry_Bottom"},
       "CSpinEditBox_Decimal"},
      {"CSpinEditBox_MarginLeft", "CSpinEditBox_PrintMargins", Decimal(1, 10, true), {"SPN_D071_MarginsEntry_Left"},
       "CSpinEditBox_Decimal"},
      {"CSpinEditBox_MarginRight", "CSpinEditBox_PrintMargins", Decimal(1, 10, true), {"SPN_D071_MarginsEntry_Right"},
       "CSpinEditBox_Decimal"},
      {"CSpinEditBox_MarginTop", "CSpinEditBox_PrintMargins", Decimal(1, 10, true), {"SPN_D071_MarginsEntry_Top"},
       "CSpinEditBox_Decimal"},

      // Booklets.
      {"CEditBox_SheetsPerSubsets", "CEditBox_Value", Number(),
       {"EDT_D016_SheetsPerSubsets", "EDT_D025_SheetsPerSubsets"}},
      {"CRadioButtons_BookletFinishing", "CRadioButtons", Radios(),
       {"RBN_D016_BookletFinishing", "RBN_D025_BookletFinishing"}},
      {"CRadioButtons_Divide", "CRadioButtons", Radios(), {"RBN_D016_Divide", "RBN_D025_Divide", "RBN_D061_Divide"}},
      {"CRadioButtons_BookletCreationUnits", "CRadioButtons_Units", Radios(), {"RBN_D016_Units"}},
      {"CRadioButtons_BookletFinishingUnits", "CRadioButtons_Units", Radios(), {"RBN_D025_Units"}},
      {"CStaticText_BookletCreationUnits", "CStaticText_Units", Text(), {"TXT_D016_CenterMarginsUnit"}},
      {"CStaticText_BookletFinishingUnits", "CStaticText_Units", Text(), {"TXT_D025_CenterMarginsUnit"}},
      {"CSpinEditBox_CenterMarginWidth", "CSpinEditBox_Decimal", Decimal(0, 10, true),
       {"SPN_D016_CenterMarginWidth", "SPN_D025_CenterMarginWidth"}},
      // Density.
      {"CBitmapCtrl_Indicator", "CBitmapCtrl", Other(), {"BMP_D023_INDICATOR"}},
      // Print position.
      {"CButton_PrintPosition_Default", "CButton", PushButton(),
       {"BTN_C006_Defaults", "BTN_D024_Defaults", "BTN_T005_Defaults"}},
      {"CRadioButtons_PrintPositionUnits", "CRadioButtons_Units", Radios(), {"RBN_D024_Units"}},
      {"CStaticText_PrintPositionUnits", "CStaticText_Units", Text(),
       {"TXT_D024_LeftRightShift", "TXT_D024_UpDownShift"}},
      // Tab-margin shift.
      {"CComboBox_TabMarginShift", "CComboBox", Other(), {"CMB_D046_TabMarginShift"}},
      {"CRadioButtons_TabMarginShiftUnits", "CRadioButtons_Units", Radios(), {"RBN_D046_Units"}},
      {"CSpinEditBox_TabMarginShiftValue", "CSpinEditBox_Decimal", Decimal(1, 10, true),
       {"SPN_D046_TabMarginShiftValue"}},
      {"CStaticText_TabMarginShiftUnitsText", "CStaticText_Units", Text(), {"TXT_D046_TabMarginShiftUnit"}},
      // Trimmer, folding, poster and booklet, creep.
      {"CCheckBox_TrimWidth", "CCheckBox", Check(), {"CHK_D059_BookletTrim"}},
      {"CSpinEditBox_TrimWidth", "CSpinEditBox_Decimal", Decimal(1, 10, true),
       {"SPN_D059_TrimWidth", "SPN_D014_TrimWidth", "SPN_D061_TrimWidth"}},
      {"CStaticText_DisplayTrimWidth", "CStaticText", Text(), {"TXT_D059_DisplayTrimWidth"}},
      {"CRadioButtons_FoldingType", "CRadioButtons", Radios(), {"RBN_D014_FoldingType"}},
      {"CStaticTextTitle_FoldingType", "CStaticTextTitle", Text(3),
       {"TXT_D014_BIFOLDMULTIPLETITLE", "TXT_D014_BIFOLDSINGLETITLE", "TXT_D014_CTRIFOLDSINGLETITLE",
        "TXT_D014_ZTRIFOLDSINGLETITLE"}},
      {"CStaticText_TrimmingSize", "CStaticText", Text(), {"TXT_D014_TrimmingSize", "TXT_D061_TrimmingSize"}},
      {"CIconicComboBox_PosterMode", "CIconicComboBox", Other(), {"CMB_D061_PosterMode"}},
      {"CRadioButtons_PageLayoutQWL", "CRadioButtons", Radios(), {"RBN_D061_PageLayout"}},
      {"CSpinEditBox_SheetsPerSubsets", "CSpinEditBox", Other(), {"SPN_D061_SheetsPerSubsets"}},
      {"CStaticText_CenterMarginInfo", "CStaticText", Text(), {"TXT_D061_CenterMarginInfo"}},
      {"CComboBox_CreepPaperType", "CComboBox", Other(), {"CMB_D061_CreepPaperType", "CMB_D078_CreepPaperType"}},
      {"CRadioButtons_CreepSettingUnits", "CRadioButtons_Units", Radios(), {"RBN_D078_Units"}},
      {"CSpinEditBox_CreepMarginSize", "CSpinEditBox_Decimal", Decimal(0, 10, true),
       {"SPN_D061_CreepMarginSize", "SPN_D078_CreepMarginSize"}},

      // Special pages: the tab and its dialog.
      {"CActionBitmap_Covers", "CActionBitmap", Other(), {"BMP_T010_AddCovers", "BMP_D045_AddCovers"}},
      {"CActionBitmap_Exceptions", "CActionBitmap", Other(), {"BMP_T010_AddExceptions", "BMP_D045_AddExceptions"}},
      {"CActionBitmap_Inserts", "CActionBitmap", Other(), {"BMP_T010_AddInserts", "BMP_D045_AddInserts"}},
      {"CButton_SP_AddCovers", "CButton", PushButton(), {"BTN_T010_AddCovers", "BTN_D045_AddCovers"}},
      {"CButton_SP_AddExceptions", "CButton", PushButton(), {"BTN_T010_AddExceptions", "BTN_D045_AddExceptions"}},
      {"CButton_SP_AddInserts", "CButton", PushButton(), {"BTN_T010_AddInserts", "BTN_D045_AddInserts"}},
      {"CButton_SP_Move", "CButton", PushButton(),
       {"BTN_T010_DecreasePageOrder", "BTN_T010_IncreasePageOrder", "BTN_D045_DecreasePageOrder",
        "BTN_D045_IncreasePageOrder"}},
      {"CButton_SP_Delete", "CButton", PushButton(), {"BTN_T010_SpecialPagesDelete", "BTN_D045_SpecialPagesDelete"}},
      {"CButton_SP_DeleteAll", "CButton", PushButton(),
       {"BTN_T010_SpecialPagesDeleteAll", "BTN_D045_SpecialPagesDeleteAll"}},
      {"CButton_SP_Edit", "CButton_DOT", PushButton(), {"BTN_T010_SpecialPagesEdit", "BTN_D045_SpecialPagesEdit"}},
      {"CButton_SP_Help", "CButton", PushButton(), {"BTN_T010_SpecialPagesHelp", "BTN_D045_SpecialPagesHelp"}},
      {"CButton_SP_Undo", "CButton", PushButton(), {"BTN_T010_SpecialPagesUndo", "BTN_D045_SpecialPagesUndo"}},
      {"CListView_SP_Summary", "CListView", Unsaid(), {"LST_T010_SpecialPagesSummary", "LST_D045_SpecialPagesSummary"}},
      // Covers, inserts, exceptions.
      {"CButton_SPSelectPaper", "CButtonSummary", Summary("DLG_D035_AddCovers", "EDT_D035_BackCoverPaperSummary"),
       {"BTN_D035_BackCoverSelectPaper"}},
      {"CButton_SPSelectPaper", "CButtonSummary", Summary("DLG_D035_AddCovers", "EDT_D035_CoverPaperSummary"),
       {"BTN_D035_CoverSelectPaper"}},
      {"CButton_SPSelectPaper", "CButtonSummary", Summary("", "EDT_D036_InsertPaperSummary"),
       {"BTN_D036_InsertSelectPaper"}},
      {"CButton_SPSelectPaper", "CButtonSummary",
       Summary("DLG_D037_AddExceptions", "EDT_D037_ExceptionPaperSummary"), {"BTN_D037_ExceptionSelectPaper"}},
      {"CButton_DefaultSPPaper", "CButton", PushButton(),
       {"BTN_D035_Defaults", "BTN_D036_Defaults", "BTN_D037_Defaults", "BTN_D039_Defaults", "BTN_D039_Defaults2nd"}},
      {"CComboBox_CoverOptions", "CComboBox", Other(), {"CMB_D035_CoverOptions"}},
      {"CEditBox_SPPaperSummary", "CEditBox_Summary", Other(),
       {"EDT_D035_BackCoverPaperSummary", "EDT_D035_CoverPaperSummary", "EDT_D035_JobSettingReferenceSummary",
        "EDT_D036_InsertPaperSummary", "EDT_D036_JobSettingReferenceSummary", "EDT_D037_ExceptionPaperSummary",
        "EDT_D037_JobSettingReferenceSummary", "EDT_D039_SPPaperSummary", "EDT_D039_SPPaperSummary2nd"},
       "CEditBox"},
      {"CButton_AddSPPages", "CButton", PushButton(), {"BTN_D036_OK", "BTN_D037_OK"}},
      {"CComboBox_InsertOptions", "CComboBox", Other(), {"CMB_D036_InsertOptions"}},
      {"CEditBox_Pages", "CEditBox", Other(), {"EDT_D036_InsertPages", "EDT_D037_ExceptionPages"}},
      {"CSelectOptionBitmap_NoChange", "CSelectOptionBitmap", Other(), {"BMP_D037_ExceptionDuplex"}},
      {"CComboBox_NoChange", "CComboBox", Other(),
       {"CMB_D037_ExceptionDuplex", "CMB_D039_SPPaperColor", "CMB_D039_SPPaperColor2nd", "CMB_D039_SPPaperSize",
        "CMB_D039_SPPaperSize2nd", "CMB_D039_SPPaperType", "CMB_D039_SPPaperType2nd"}},

      // About.
      {"CBitmapCtrl_CorporationLogo", "CBitmapCtrl", Other(), {"BMP_D029_CORPORATELOGO"}},
      {"CButton_ExecuteWebSite", "CButton", PushButton(), {"BTN_D029_ExecuteWebSite"}},
      {"CStaticText_VersionInfo", "CStaticText", Text(),
       {"TXT_D029_AboutModelName", "TXT_D029_CommentInfo", "TXT_D029_CopyRightInfo", "TXT_D029_VersionInfo"}},
      // Installable options.
      {"CButton_DefaultOptions", "CButton", PushButton(), {"BTN_D032_OptionsDefault"}},
      {"CComboBox_SettingsToChange", "CComboBox", Other(), {"CMB_D032_SettingsToChange"}},
      {"CListBox_OptionList", "CListBox", Other(), {"LST_D032_InstallableOptionList"}},
      {"CStaticText_ProductName", "CStaticText", Text(), {"ST_D032_ProductName"}},
      // Saving and loading settings (with the dialog's favorites).
      {"CButton_DeleteSetting", "CButton", PushButton(), {"BTN_D018_DeleteSetting", "BTN_D019_DeleteSetting"}},
      {"CButton_FavoriteOk_PS", "CButton", PushButton(), {"BTN_D018_SaveSetting"}},
      {"CEditComboBox_Favorite_PS", "CEditComboBox_Favorite", Other(), {"CMB_D018_SaveSettingName"}, "CEditComboBox"},
      {"CComboBox_Favorite_PS", "CEditComboBox_Favorite_PS", Other(), {"CMB_D019_LoadSettingName"}, "CEditComboBox"},
      // Watermark editor.
      {"CButton_DefaultWatermark", "CButton", PushButton(), {"BTN_D026_Defaults"}},
      {"CButton_OpenSelectBitmap", "CButton", PushButton(), {"BTN_D026_wmOpenSelectBitmap"}},
      {"CButton_OpenStampColor", "CButton", PushButton(), {"BTN_D026_wmOpenStampColor"}},
      {"CButton_OpenStampFont", "CButton", PushButton(), {"BTN_D026_wmOpenStampFont"}},
      {"CEditBox_WmName", "CEditBoxMBCS", Other(), {"EDT_D026_wmName", "EDT_D026_wmText"}},
      {"CRadioButtons_WmPosition", "CRadioButtons", Radios(), {"RBN_D026_wmPosition"}},
      // Device information (the spelling is the layout's).
      {"CButton_GetprinterInfomation", "CButton", PushButton(), {"BTN_D038_GetPrinterInfomation"}},
      {"CEdit_ADCResult", "CEditBox", Other(), {"EDT_D038_ADCResult"}},
      {"CRadioButtons_BiDirectionalCommunication", "CRadioButtons_Option", Radios(),
       {"RBN_D038_BiDirectionalCommunication"}, "CRadioButtons"},
      // Forms.
      {"CButton_BrowseForm", "CButton", PushButton(), {"BTN_D047_Browse", "BTN_D053_Browse"}},
      {"CEditBox_FormFolder", "CEditBoxMBCS", Other(), {"EDT_D047_Folder", "EDT_D053_Folder"}},
      {"CEditBox_FormName", "CEditBoxSBCS", Other(), {"EDT_D047_FormName"}},
      // Image settings.
      {"CBitmapCtrl_Lightness", "CBitmapCtrl", Other(),
       {"BMP_D049_Contrast", "BMP_D049_Lightness", "BMP_D049_Saturation", "BMP_T009_Brightness", "BMP_T017_Contrast",
        "BMP_T017_Lightness"}},
      // Editing settings.
      {"CButton_FavoriteDelete", "CButton", PushButton(), {"BTN_D048_FavoriteDelete"}},
      {"CButton_FavoriteDown", "CButton", PushButton(), {"BTN_D048_FavoriteDown"}},
      {"CButton_FavoriteFileRead", "CButton", PushButton(), {"BTN_D048_FavoriteFileRead"}},
      {"CButton_OpenFavoriteFileSave", "CButton", PushButton(), {"BTN_D048_FavoriteFileSave"}},
      {"CButton_FavoriteUp", "CButton", PushButton(), {"BTN_D048_FavoriteUp"}},
      {"CEditBox_CommentEdit", "CEditBoxMBCS", Other(), {"EDT_D048_FavoriteCommentEdit"}},
      {"CEditBox_SettingName", "CEditBoxMBCS", Other(), {"EDT_D048_FavoriteNameEdit"}},
      {"CListBox_FavoriteList", "CListBox", Other(), {"LST_D048_FavoriteList"}},
      {"CTreeView_Favorite", "CTreeView", Other(), {"TV_D048_FavoriteTreeView"}},
      // Saving settings under PCL.
      {"CEditComboBox_Favoriate_PCLQWL", "CEditComboBox_Favorite", Other(), {"CMB_D058_SaveSettingName"},
       "CEditComboBox"},
      {"CEditBox_CommentSave", "CEditBoxMBCS", Other(), {"EDT_D058_FavoriteCommentSave"}},
      // Guided paper selection.
      {"CBitmapCtrl_GuidanceBitmap", "CBitmapCtrl", Other(), {"BMP_D091_WayfindGuidanceBitmap"}},
      {"CBitmapCtrl_ObjectType", "CBitmapCtrl", Other(), {"BMP_D091_WayfindObjectTypeBitmap"}},
      {"CBitmapCtrl_StatusStep", "CBitmapCtrl", Other(),
       {"BMP_D091_WayfindStatus_Step1", "BMP_D091_WayfindStatus_Step2", "BMP_D091_WayfindStatus_Step3"}},
      {"CButton_WayfindBack", "CButton", PushButton(), {"BTN_D091_BACK"}},
      {"CButton_WayfindOk", "CButton", PushButton(), {"BTN_D091_FINISH"}},
      {"CButton_WayfindNext", "CButton", PushButton(), {"BTN_D091_NEXT"}},
      {"CRadioButtons_ObjectType", "CRadioButtons", Radios(), {"RBN_D091_WayfindObjectType"}},
      {"CStaticText_GuidanceText", "CStaticText", Text(),
       {"TXT_D091_WayfindGuidance_Info", "TXT_D091_WayfindGuidance_InfoFrame"}},
      {"CStaticText_StatusText", "CStaticText", Text(),
       {"TXT_D091_WayfindStatus_Info", "TXT_D091_WayfindStatus_InfoFrame"}},
      {"CStaticText_StatusStep", "CStaticText", Text(),
       {"TXT_D091_WayfindStatus_Step1", "TXT_D091_WayfindStatus_Step2", "TXT_D091_WayfindStatus_Step3"}},
  };
  return names;
}

// Shared ground of the tests below. A test registers a name in `model_` with its layout type code
// and feature, may replace factory classes through `probes_`, calls Create and looks at what comes
// back. Probes are test controls that stand under a real class name and record the row and the
// values handed to them; without them the plug-in's own classes are built. googletest makes a new
// fixture object for each test, so settings, probes and favorites do not carry over from one test
// to the next.
class CtrCreatorNamesTest : public testing::CtrCreatorTest {
 protected:
  // Set in the constructor, so it is in force before the test body makes its first control.
  CtrCreatorNamesTest() { plugin_ = true; }

  // The class a control of `group` is built as now: its class when the
  // factory builds it, else its base, else what the group says.
  static std::string ExpectedClass(const Names& group) {
    // Asking the factory at run time lets the expectation move along by itself: once a class is
    // added to the factory, its group expects that class and no longer the base, without a change
    // to the table.
    const CControlClasses& classes = PluginControlClasses();
    // The order of the two lookups matters. If the base were asked first, a group whose class and
    // base are both built would expect the base.
    if (classes.Find(group.className)) return group.className;
    if (classes.Find(group.baseName)) return group.baseName;
    // Without `builtAs` the result is a sentence and not a class name. It cannot equal the class
    // of a control, so the comparison in the test fails and its message names the base that is
    // lacking. The std::string around the first literal is required, because two char pointers
    // cannot be joined with +.
    return group.builtAs ? std::string(group.builtAs) : std::string("(the base ") + group.baseName + " is not built)";
  }

  // What `control`, made for `name` on `page`, holds against `want`.
  static void ExpectHolds(CCtrlBase& control, const Holds& want, const std::string& page) {
    // The test for kAny has to come before the cast: -1 turned into a UINT would be a huge number
    // and would be compared as if it were a string ID.
    if (want.title != Holds::kAny) EXPECT_EQ(control.GetStringID(), static_cast<UINT>(want.title));
    if (want.keepsPage) {
      // The page name has no common accessor to use here, so the type is found by casting. An
      // object that passes neither cast lands in the failure below instead of being passed over in
      // silence.
      if (auto* button = dynamic_cast<CButton*>(&control)) {
        // The row's page counts if it is neither null nor empty, otherwise the page given to
        // Create. Made on "DLG_D099_Probe", BTN_T003_SelectPaper must still answer
        // "TAB_T003_PaperOutput", while BTN_D036_InsertSelectPaper, whose row has "", must answer
        // "DLG_D099_Probe".
        EXPECT_EQ(button->GetPageName(), want.summaryPage && *want.summaryPage ? want.summaryPage : page);
      } else if (auto* text = dynamic_cast<CStaticText*>(&control)) {
        EXPECT_EQ(text->GetPageName(), page);
      } else {
        // Recorded as a failure that does not end the helper, so the remaining expectations of the
        // row are still checked.
        ADD_FAILURE() << "neither a push button nor a static text";
      }
    }
    // Compares with >= because 0 decimals is a real expectation; a test for > would skip the boxes
    // that show whole millimetres.
    if (want.decimals >= 0) {
      auto* box = dynamic_cast<CEditBox_Decimal*>(&control);
      // A fatal assertion leaves this helper only, not the test that called it. It protects the
      // calls through `box` below, and the caller goes on with its next name.
      ASSERT_NE(box, nullptr) << "not a decimal box";
      EXPECT_EQ(box->GetDecimalDigits(), want.decimals);
      EXPECT_EQ(box->GetFactor(), want.scale);
      // Separates boxes with the same precision and scale: SPN_D061_CreepSize and
      // SPN_D074_ScaleVertical both have 2 decimals and scale 100, but the second must not follow
      // the units.
      EXPECT_EQ(box->HasUnitConversion(), want.unitConversion);
    }
    if (want.factor > 0) {
      auto* box = dynamic_cast<CEditBox_Value*>(&control);
      ASSERT_NE(box, nullptr) << "not a number box";
      // Passing the cast to CEditBox_Value is not enough. A decimal box made for a name that
      // should get a plain number box is to be caught here, whatever its factor.
      EXPECT_EQ(dynamic_cast<CEditBox_Decimal*>(&control), nullptr);
      EXPECT_EQ(box->GetFactor(), want.factor);
    }
    // Both 0 and 1 pass this condition. CMB_D009_OHPPaperTray has 0, so ShowsAutoPaper must answer
    // false there; CMB_T016_InputBin has 1 and must answer true.
    if (want.autoPaper >= 0) {
      auto* trays = dynamic_cast<CComboBox_InputBinAndPaperInfo*>(&control);
      ASSERT_NE(trays, nullptr) << "not a tray list";
      EXPECT_EQ(trays->ShowsAutoPaper(), want.autoPaper == 1);
    }
    if (want.summaryEdit) {
      auto* summary = dynamic_cast<CButtonSummary*>(&control);
      ASSERT_NE(summary, nullptr) << "not a summary button";
      // Pairs with the page comparison above: page and box name together say which summary the
      // button mirrors, so a right box on a wrong page fails there and a wrong box on the right
      // page fails here.
      EXPECT_EQ(summary->GetAnchorName(), want.summaryEdit);
    }
  }

  // The favorites of the save and load dialogs, their page user data.
  LONG_PTR FavoritesUserData() {
    // Made at the first request and then reused, so a test that compares addresses sees the same
    // object however many controls it makes. It gets a pointer to `model_`, which belongs to the
    // base fixture and is destroyed after this object.
    if (!favorites_) favorites_ = std::make_unique<CDspFavoriteInfo>(&model_, 1001, nullptr);
    // Page user data is an integer as wide as a pointer, so the address travels inside it. The
    // fixture keeps ownership; whoever receives the number must not delete the object.
    return reinterpret_cast<LONG_PTR>(favorites_.get());
  }

  // Owner of the object whose address FavoritesUserData hands out. Controls made inside a test
  // body are gone before the fixture is destroyed, so the address is valid for as long as they
  // exist.
  std::unique_ptr<CDspFavoriteInfo> favorites_;
};

// Every layout name of the tables makes the control of its class, or of
// its base until the class is built, whatever its layout type code (17
// has no generic control), with the values of its row; and the tables
// name no other name.
TEST_F(CtrCreatorNamesTest, EveryNameMakesItsClassWithItsValues) {
  // The custom-form controls take the forms of the model's printer.
  static const std::u16string kDescription = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\factory.dxd";
  // Written before the driver is installed, because the installation below is given this same path
  // as the driver's description.
  compat::testing::WriteHostFile(sys_.Host(kDescription), "*RegSubKey: \"Kp\\Factory\"\n*ModelName: \"Factory\"\n");
  HANDLE printer = nullptr;
  // A fatal failure inside the helper would merely return from the helper. This macro ends the
  // test as well, so the code below does not go on with a printer handle that is still null.
  ASSERT_NO_FATAL_FAILURE(Kppf::testing::InstallTestDriver(sys_, {kDescription}, printer));
  // Has to be set before the first Create, since the custom-form names of the table need the forms
  // of this printer.
  model_.printer = printer;
  // A guard and not plain statements at the end, because a fatal assertion in the loop returns
  // from the middle of the test. The form store and the description are released first and the
  // printer is closed last. The controls are local to the loop, so they are gone before the guard
  // runs.
  struct Release {
    HANDLE printer;
    ~Release() {
      Kppf::CForm::ReleaseInstance();
      Kppf::CDXDSingleton::ReleaseDescription();
      ClosePrinter(printer);
    }
  } release{printer};
  // A page that stands in no row. A control that answers with it took it from Create, and one that
  // answers with another page took that from its row. It also shows that the names are found
  // without being on their own page.
  const std::string page = "DLG_D099_Probe";
  // Serves twice: it finds names listed more than once, and afterwards it is the list against
  // which the creators' tables are checked.
  std::set<std::string> listed;
  for (const Names& group : TheNames()) {
    for (const char* name : group.names) {
      // Adds the layout name to each failure message in this round of the loop, including those
      // raised inside ExpectHolds, which does not know the name.
      SCOPED_TRACE(name);
      // `second` is false if the name was already in the set. The failure is not fatal, so the
      // repeated name is still made and checked.
      EXPECT_TRUE(listed.insert(name).second) << "listed twice";
      // With a type code such as 14 a name unknown to the creators would still come back as a
      // plain CButton and might look right for a group whose base is CButton. Code 17 has no
      // generic control, so an unknown name gives null and fails.
      model_.Item(name, 17, "Finish");
      // The favorites are passed for all names, because the names of the save and load dialogs
      // would otherwise not be made by their creator, which needs the page's user data.
      std::unique_ptr<CCtrlBase> control = Create(name, FavoritesUserData(), page);
      const std::string expected = ExpectedClass(group);
      if (expected.empty()) {
        EXPECT_EQ(control, nullptr) << ClassOf(control.get());
        continue;
      }
      // Fatal, as the lines below read from the control. It ends the whole test, so after it
      // neither the later names nor the comparison with the creators' tables is reached.
      ASSERT_NE(control, nullptr) << "expected " << expected;
      // Compares the exact class, which ExpectHolds does not do: its casts accept derived classes
      // too.
      EXPECT_EQ(ClassOf(control.get()), expected);
      EXPECT_EQ(control->GetName(), name);
      // A fatal failure in there ends the helper alone; the loop goes on to the next name, so one
      // run can report several wrong rows.
      ExpectHolds(*control, group.holds, page);
    }
  }
  // The tables know no name the list above does not.
  const SpecificControlTables& t = DefaultSpecificControlTables();
  // The opposite direction of the loop above, which would not notice a row that the list lacks.
  // The tables are named here one by one, so a table added to SpecificControlTables is left out of
  // the check until it is added to these braces. The spans refer to the tables without copying
  // their rows.
  for (const std::span<const ControlRow> table :
       {t.accounting, t.jobTypeEdit, t.paperSummary, t.separatorsCovers, t.mixedSize, t.booklet, t.density,
        t.printPosition, t.eMail, t.marginShift, t.about, t.installableOptions, t.paperOutputTab, t.graphicsTab,
        t.layoutWatermarkTab, t.saveLoadSetting, t.editWatermark, t.deviceInfo, t.specialPagesTab, t.addCovers,
        t.addInserts, t.addExceptions, t.colorTab, t.advancedPaperSelection, t.specifyPaperSize, t.spPaperSelection,
        t.spSpecifyPaperSize, t.tabMarginShift, t.fontSetup, t.bookletCreationBitmap, t.bookletFinishingBitmap,
        t.specialPagesDlg, t.form, t.customForm, t.headerFooter, t.profileSettings, t.imageSettings, t.editSetting,
        t.saveSetting, t.trimmer, t.basicTab, t.watermarkFormTab, t.trayOutputTab, t.folding, t.faxTab,
        t.imageSettingsTab, t.posterBooklet, t.transparencySeparators, t.margins, t.configurationTab, t.enterURL,
        t.wayfind, t.creep}) {
    // The count in a set is 0 or 1, so this asks whether the name is listed at all. A name that
    // stands in two creators' tables passes both times; which creator gets it is checked in
    // DoubleNamesAndNamesWithoutAPageCode.
    for (const ControlRow& row : table) EXPECT_EQ(listed.count(std::string(row.name)), 1u) << row.name;
  }
}

// A name the tables do not list is the generic control of its type code:
// names of the same pages, names that differ in case, by a blank or in
// their spelling (the layout's "Infomation" is the one listed).
TEST_F(CtrCreatorNamesTest, NamesNotListedAreTheGenericControlOfTheirType) {
  struct Case {
    const char* name;
    int32_t typeCode;
    // Class that belongs to the type code alone. The name has no part in it: the two TXT names
    // below have codes 5 and 8 and get different classes.
    const char* generic;
  };
  // Near misses of listed names, to show that the lookup compares the whole text.
  // TXT_D016_CenterMarginsUnits is a listed name with one letter more, which a comparison of
  // beginnings would accept; the name with a blank at its end does the same for a margin box. The
  // spn_ and units rows fail to match by case alone.
  const Case cases[] = {
      {"TXT_D028_Title", 5, "CStaticText"},
      {"BTN_D028_Defaults", 14, "CButton"},
      {"SPN_D028_MarginShiftSide3", 19, "CSpinEditBox"},
      {"spn_D028_MarginShiftSide1", 19, "CSpinEditBox"},
      {"SPN_D028_MarginShiftSide1 ", 19, "CSpinEditBox"},
      {"BTN_D038_GetPrinterInformation", 14, "CButton"},
      {"CMB_T003_outputColor", 9, "CComboBox"},
      {"RBN_D028_units", 15, "CRadioButtons"},
      {"LST_D032_InstallableOptions", 11, "CListBox"},
      {"TXT_D016_CenterMarginsUnits", 8, "CStaticTextDescription"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Here the real type codes are registered, unlike the 17 of the test above: the point is that
    // something is made, and that it is the plain control.
    model_.Item(c.name, c.typeCode, "Finish");
    std::unique_ptr<CCtrlBase> control = Create(c.name);
    ASSERT_NE(control, nullptr);
    // Compares the exact class, because a specific control is derived from a generic one and would
    // pass a cast to it.
    EXPECT_EQ(ClassOf(control.get()), c.generic);
  }
}

// The mixed-size picture: the second-pattern class while
// "pfsst_MixSizeSettingPattern" reads "Second", whatever the page language;
// else the QWL class under "QWL"; else the plain class, whose picture map
// is filled when it is made. An unreadable setting reads empty.
TEST_F(CtrCreatorNamesTest, TheMixedSizePictureFollowsThePatternThenThePageLanguage) {
  // Three different probe numbers give three different C++ types, so a cast can tell the plain
  // picture from the other two further down. The array is static and therefore outlives the
  // fixture that refers to it.
  static constexpr ControlClass kPictures[] = {
      ProbeClass<1>("CBitmapCtrl_MixBitmap"),
      ProbeClass<2>("CBitmapCtrl_MixBitmap_QWL"),
      ProbeClass<3>("CBitmapCtrl_MixBitmap_Second"),
  };
  probes_ = kPictures;
  // Registered once for all cases. Just the two settings change between the rounds, and the class
  // is chosen anew at each Create.
  model_.Item("BMP_D010_MixBitmap", 20, "MixedSize");
  struct Case {
    const char* pattern;  // null: unreadable
    const char* pdl;      // null: unreadable
    const char* made;
  };
  // The first three cases keep the pattern at "Second" and change the language, which shows that
  // the pattern is asked first. "second" with "qwl" shows that both comparisons heed case: neither
  // matches, and the plain class is made. The case with two nulls shows that an unreadable setting
  // is no error but leads to the plain class as well.
  const Case cases[] = {
      {"Second", "QWL", "CBitmapCtrl_MixBitmap_Second"},
      {"Second", "PCL", "CBitmapCtrl_MixBitmap_Second"},
      {"Second", nullptr, "CBitmapCtrl_MixBitmap_Second"},
      {"First", "QWL", "CBitmapCtrl_MixBitmap_QWL"},
      {nullptr, "QWL", "CBitmapCtrl_MixBitmap_QWL"},
      {"second", "qwl", "CBitmapCtrl_MixBitmap"},
      {"First", "PCL", "CBitmapCtrl_MixBitmap"},
      {nullptr, nullptr, "CBitmapCtrl_MixBitmap"},
  };
  for (const Case& c : cases) {
    // An unreadable setting appears as a dash, so the third case is traced as "Second/-". The
    // std::string is needed around the first part, as a char pointer cannot be joined with a
    // literal by +.
    SCOPED_TRACE(std::string(c.pattern ? c.pattern : "-") + "/" + (c.pdl ? c.pdl : "-"));
    // Clears what the previous round left behind. Without it the third case, which has no
    // language, would still see the "PCL" of the second and would not test an unreadable setting.
    model_.current.erase("pfsst_MixSizeSettingPattern");
    model_.current.erase("PDLKind");
    // A null leaves the key absent, which is how the test model stands for a setting that cannot
    // be read; storing "" would be a different input.
    if (c.pattern) model_.current["pfsst_MixSizeSettingPattern"] = c.pattern;
    if (c.pdl) model_.current["PDLKind"] = c.pdl;
    std::unique_ptr<CCtrlBase> picture = Create("BMP_D010_MixBitmap");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(ClassOf(picture.get()), c.made);
    // Null for the two other pictures, so the handover is checked for the plain class alone. The
    // comparison of class names above has already failed if the plain class was expected and
    // something else was made.
    if (auto* plain = dynamic_cast<Probe<1>*>(picture.get())) {
      EXPECT_EQ(plain->row->params.handover, Handover::kBitmapMap);
    }
  }
  // The plug-in's own classes.
  probes_ = {};
  // The last case of the loop left both settings erased, so the language is still unreadable here
  // and the pattern alone leads to the class.
  model_.current["pfsst_MixSizeSettingPattern"] = "Second";
  // The control returned by Create is a temporary that lives to the end of this full statement, so
  // the raw pointer is valid while ClassOf reads it.
  EXPECT_EQ(ClassOf(Create("BMP_D010_MixBitmap").get()), "CBitmapCtrl_MixBitmap_Second");
}

// The save and load dialogs' creator makes nothing without the page's user
// data (their names are then the generic controls of their type codes);
// with it, the name boxes and Delete buttons get the favorites registry
// information and the name limits of the dialog's favorites, and the Save
// button nothing. The edit dialog's controls keep the user data as it is,
// none included.
TEST_F(CtrCreatorNamesTest, TheFavoritesDialogsHandTheirUserDataOn) {
  // Numbers 1 to 4 keep the save and load classes apart, because the Save button has other
  // expectations than the rest. The nine classes of the edit dialog share number 5, as they are
  // all checked in the same way.
  static constexpr ControlClass kFavorites[] = {
      ProbeClass<1>("CButton_DeleteSetting"),
      ProbeClass<2>("CEditComboBox_Favorite_PS"),
      ProbeClass<3>("CComboBox_Favorite_PS"),
      ProbeClass<4>("CButton_FavoriteOk_PS"),
      ProbeClass<5>("CButton_FavoriteDelete"),
      ProbeClass<5>("CButton_FavoriteDown"),
      ProbeClass<5>("CButton_FavoriteFileRead"),
      ProbeClass<5>("CButton_OpenFavoriteFileSave"),
      ProbeClass<5>("CButton_FavoriteUp"),
      ProbeClass<5>("CEditBox_CommentEdit"),
      ProbeClass<5>("CEditBox_SettingName"),
      ProbeClass<5>("CListBox_FavoriteList"),
      ProbeClass<5>("CTreeView_Favorite"),
  };
  probes_ = kFavorites;
  // The generic class follows from the code and can differ from the family of the specific one:
  // CMB_D019_LoadSettingName is made as CComboBox_Favorite_PS with user data, but as CEditComboBox
  // from code 13 without.
  const struct {
    const char* name;
    int32_t typeCode;
    const char* generic;  // without user data
  } saveLoad[] = {
      {"BTN_D018_DeleteSetting", 14, "CButton"},
      {"BTN_D019_DeleteSetting", 14, "CButton"},
      {"BTN_D018_SaveSetting", 14, "CButton"},
      {"CMB_D018_SaveSettingName", 13, "CEditComboBox"},
      {"CMB_D019_LoadSettingName", 13, "CEditComboBox"},
  };
  // Taken once, so that the addresses compared below belong to the same object that was handed to
  // Create.
  const LONG_PTR favorites = FavoritesUserData();
  for (const auto& c : saveLoad) {
    SCOPED_TRACE(c.name);
    model_.Item(c.name, c.typeCode, "SettingName");
    // User data 0 stands for a page that has none. The probes are in place at this moment, so a
    // generic class here means that the creator made nothing, not that its class was lacking.
    EXPECT_EQ(ClassOf(Create(c.name, 0).get()), c.generic);
    std::unique_ptr<CCtrlBase> control = Create(c.name, favorites);
    ASSERT_NE(control, nullptr);
    // Stays null unless one of the next three casts succeeds. The probe types are distinct, so at
    // most one of them does, and the order of the casts is of no importance.
    const HandedOver* handed = nullptr;
    if (auto* p = dynamic_cast<Probe<1>*>(control.get())) handed = &p->handedOver;
    if (auto* p = dynamic_cast<Probe<2>*>(control.get())) handed = &p->handedOver;
    if (auto* p = dynamic_cast<Probe<3>*>(control.get())) handed = &p->handedOver;
    // The Save button is made by the same creator but must receive neither pointer. The `continue`
    // is required, because `handed` is still null for it and the assertion below would fail.
    if (auto* p = dynamic_cast<Probe<4>*>(control.get())) {
      EXPECT_EQ(p->handedOver.favoriteRegInfo, nullptr);
      EXPECT_EQ(p->handedOver.favoriteUIInfo, nullptr);
      continue;
    }
    ASSERT_NE(handed, nullptr) << ClassOf(control.get());
    // Compares addresses, not contents: the control must refer to the very information inside the
    // dialog's favorites, and a copy with equal values would fail.
    EXPECT_EQ(handed->favoriteRegInfo, &favorites_->GetRegInfo());
    EXPECT_EQ(handed->favoriteUIInfo, &favorites_->GetUIInfo());
    // The save and load controls get the two parts taken from the favorites and not the raw
    // number. The controls of the edit dialog, checked next, are the reverse case.
    EXPECT_EQ(handed->userData, 0);
  }
  for (const char* name : {"BTN_D048_FavoriteDelete", "BTN_D048_FavoriteDown", "BTN_D048_FavoriteFileRead",
                           "BTN_D048_FavoriteFileSave", "BTN_D048_FavoriteUp", "EDT_D048_FavoriteCommentEdit",
                           "EDT_D048_FavoriteNameEdit", "LST_D048_FavoriteList", "TV_D048_FavoriteTreeView"}) {
    SCOPED_TRACE(name);
    // Code 14 is registered even for the edit, list and tree names. A probe is reached by name
    // whatever the code, and a name that is not found falls back to a CButton, which fails the
    // cast below.
    model_.Item(name, 14, "FavoriteList");
    // With 0 the control must still be made, unlike in the save and load dialogs. The second value
    // is no address of an object, so the test holds only if the number is passed on as it is and
    // not used as a pointer on the way.
    for (const LONG_PTR userData : {LONG_PTR{0}, LONG_PTR{0x4D48}}) {
      std::unique_ptr<CCtrlBase> control = Create(name, userData);
      auto* probe = dynamic_cast<Probe<5>*>(control.get());
      ASSERT_NE(probe, nullptr) << ClassOf(control.get());
      EXPECT_EQ(probe->handedOver.userData, userData);
    }
  }
}

// Names two creators would know are the earlier creator's: the graphics
// tab's Defaults button is the print position's. Names without a page
// code are found on any page, and the installable-options dialog's
// controls are found on its page, whose name has no dialog prefix; that
// name itself is a dialog's, no control's.
TEST_F(CtrCreatorNamesTest, DoubleNamesAndNamesWithoutAPageCode) {
  // The graphics tab's own Defaults class is offered as well. The print-position class therefore
  // wins by the order of the creators and not because the other class could not be built.
  static constexpr ControlClass kDefaults[] = {
      ProbeClass<8>("CButton_PrintPosition_Default"),
      ProbeClass<14>("CButton_DefaultGraphics"),
      ProbeClass<13>("CButton_DefaultPaperOutput"),
      ProbeClass<12>("CListBox_OptionList"),
  };
  probes_ = kDefaults;
  model_.Item("BTN_T005_Defaults", 14, "Defaults");
  // The graphics tab itself, the print-position dialog and a page with another prefix: the result
  // is the same on all three, so the page does not decide who gets the name.
  for (const char* page : {"TAB_T005_Graphics", "DLG_D024_PrintPosition", "CTAB_C006_PrintPosition"}) {
    EXPECT_EQ(ClassOf(Create("BTN_T005_Defaults", 0, page).get()), "CButton_PrintPosition_Default") << page;
  }
  // The name lacks the page part that others have, such as T013 in BTN_T013_Defaults. It is made
  // on two different tabs to show that the lookup does not depend on one.
  model_.Item("BTN_PaperOutputDefaults", 14, "Defaults");
  for (const char* page : {"TAB_T003_PaperOutput", "TAB_T013_Basic"}) {
    EXPECT_EQ(ClassOf(Create("BTN_PaperOutputDefaults", 0, page).get()), "CButton_DefaultPaperOutput") << page;
  }
  model_.Item("LST_D032_InstallableOptionList", 11, "InstallableOptions");
  // The page is given as "D032_InstallableOptions", without the DLG_ that begins other dialog
  // pages; the list box on it must be found all the same.
  EXPECT_EQ(ClassOf(Create("LST_D032_InstallableOptionList", 0, "D032_InstallableOptions").get()),
            "CListBox_OptionList");
  // The same text that served as a page above is now registered as an item of its own, to show
  // that asking for a control of that name yields null.
  model_.Item("D032_InstallableOptions", 2);
  EXPECT_EQ(Create("D032_InstallableOptions", 0, "TAB_T001_Configuration"), nullptr);
}

// A class the factory builds gets its rows as they are: the values of the
// row reach it (a page-order button's direction, a margin box's
// orientation, a decimal box's precision); a class made by its own Create
// that gives none leaves the name to the generic control of its type code.
TEST_F(CtrCreatorNamesTest, AClassTheFactoryBuildsGetsItsRowsUnchanged) {
  // The first three are recording probes. The last entry is written out by hand: its creating
  // function gives nothing, and `typeid(void)` is a type that no control object can have. It
  // stands for a class that is registered but declines to make a control.
  static constexpr ControlClass kBuilt[] = {
      ProbeClass<1>("CButton_SP_Move"),
      ProbeClass<2>("CSpinEditBox_MarginLeft"),
      ProbeClass<2>("CSpinEditBox_MarginTop"),
      {"CButton_PrinterStatus", &testing::MakeNothing, &typeid(void)},
  };
  // `unprobed`: what the plug-in's own classes build for the row.
  struct Case {
    const char* name;
    // For the page-order buttons 0 is increase and 1 is decrease. The margin boxes expect -1, the
    // value of a row that gives no direction, so 0 cannot be mistaken for "none".
    int direction;
    // Empty for the page-order buttons. Below, this also decides which group of checks a case
    // gets.
    const char* orientation;
    const char* unprobed;
  };
  // The same direction must come from the special pages tab (T010) and from its dialog (D045),
  // which have rows of their own. Of the margin boxes, Left carries "Portrait" and Top
  // "Landscape", so a swap of the two would show.
  const Case cases[] = {
      {"BTN_T010_IncreasePageOrder", 0, "", "CButton_SP_Move"},
      {"BTN_D045_IncreasePageOrder", 0, "", "CButton_SP_Move"},
      {"BTN_T010_DecreasePageOrder", 1, "", "CButton_SP_Move"},
      {"BTN_D045_DecreasePageOrder", 1, "", "CButton_SP_Move"},
      {"SPN_D071_MarginsEntry_Left", -1, "Portrait", "CSpinEditBox_MarginLeft"},
      {"SPN_D071_MarginsEntry_Top", -1, "Landscape", "CSpinEditBox_MarginTop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Code 14 is registered for the margin boxes too. Should their row not be found, the outcome
    // is a plain CButton, which neither probe cast below accepts.
    model_.Item(c.name, 14, "Finish");
    probes_ = {};
    // Made while no probes are set, so it is the plug-in's own control. It is kept beside the
    // probe made from the same item: the probe shows what the row says, this one what the real
    // class does with it.
    std::unique_ptr<CCtrlBase> before = Create(c.name);
    probes_ = kBuilt;
    std::unique_ptr<CCtrlBase> control = Create(c.name);
    ASSERT_NE(control, nullptr);
    // Set by whichever probe cast succeeds. If it is still null, a control was made that is not a
    // probe, and the message names its class.
    const ControlRow* row = nullptr;
    if (auto* p = dynamic_cast<Probe<1>*>(control.get())) row = p->row;
    if (auto* p = dynamic_cast<Probe<2>*>(control.get())) row = p->row;
    ASSERT_NE(row, nullptr) << ClassOf(control.get());
    EXPECT_EQ(row->name, c.name);
    EXPECT_EQ(row->params.direction, c.direction);
    EXPECT_EQ(row->params.orientation, c.orientation);
    // A first character other than the terminating zero means that an orientation is expected,
    // which is the case for the margin boxes alone.
    if (*c.orientation) {
      // One decimal and ten stored units per millimetre, the same values that the margin groups of
      // TheNames give as Decimal(1, 10, true). Here they are read from the row itself, there from
      // the finished control.
      EXPECT_EQ(row->params.decimals, 1);
      EXPECT_EQ(row->params.scale, 10);
      EXPECT_TRUE(row->params.unitConversion);
    } else {
      // The plug-in's own page-order button, with the row's direction.
      auto* move = dynamic_cast<CButton_SP_Move*>(before.get());
      ASSERT_NE(move, nullptr);
      // Checks the whole way of the value: the row holds the direction, and the real button must
      // answer with the same number.
      EXPECT_EQ(move->GetDirection(), c.direction);
    }
    EXPECT_EQ(ClassOf(before.get()), c.unprobed);
  }
  probes_ = kBuilt;
  model_.Item("BTN_T013_InvokeEWS", 14, "PrinterStatus");
  // The class is registered but its function gave nothing, so the name goes on to the generic
  // control of code 14.
  EXPECT_EQ(ClassOf(Create("BTN_T013_InvokeEWS").get()), "CButton");
  model_.Item("BTN_T016_InvokeEWS", 17, "PrinterStatus");
  // The same class and the same refusal, but code 17 has no generic control to fall back on, so
  // the result is null. Both outcomes together show that the type code settles the matter after a
  // refusal.
  EXPECT_EQ(Create("BTN_T016_InvokeEWS"), nullptr);
}

// The factory's paper summary shows the summary of the model with the
// paper the device reports in the current tray (Tray2: the device's tray 2,
// not tray 1); a refresh without a window still answers 1.
TEST_F(CtrCreatorNamesTest, PaperSummaryShowsTheModelsPaperSettings) {
  // "Auto" comes first, so the position of a tray in this list is not its number: Tray2 is the
  // third option and must still lead to the device's tray 2.
  for (const char* bin : {"Auto", "Tray1", "Tray2"}) model_.AddOption("InputBin", bin);
  // The & is the mark of a keyboard shortcut in a label. It must not show in the summary, which is
  // expected to read "Paper size".
  model_.featureNames["PaperSize"] = u"Paper &size";
  model_.featureNames["Parentheses_Left"] = u"(";
  model_.featureNames["Parentheses_Right"] = u")";
  model_.optionNames[{"PaperSize", "A4"}] = u"A4";
  model_.optionNames[{"InputBin", "Tray2"}] = u"Tray 2";
  model_.optionNames[{"PaperColor", "Blue"}] = u"Blue";
  model_.strings[3039] = u"&Tray";
  // Replaces all settings at once. The two trays report different colours, so a summary that read
  // the wrong tray would show it.
  model_.current = {{"PaperSize", "A4"},        {"InputBin", "Tray2"},        {"JobType", "NormalPrint"},
                    {"pfsst_FeatureSet", "KP"}, {"GetTrayInfomation", "On"}, {"PaperColor_Tray1", "Yellow"},
                    {"PaperColor_Tray2", "Blue"}};
  // Yellow gets a display name too. A mix-up of the trays would then read "Tray 2(Yellow)" and be
  // plain to see, not just lack a name.
  model_.optionNames[{"PaperColor", "Yellow"}] = u"Yellow";
  model_.Item("EDT_T003_PaperSummary", 12, "PaperSummary");
  std::unique_ptr<CCtrlBase> control = Create("EDT_T003_PaperSummary");
  auto* summary = dynamic_cast<CEditBox_PaperSummary*>(control.get());
  ASSERT_NE(summary, nullptr);
  // First line: the feature name without its &, then the name of option A4. Second line: string
  // 3039 without its &, the name of Tray2, and in the two parentheses from the model the colour
  // from PaperColor_Tray2, which is Blue. Lines are parted by a carriage return and a line feed,
  // as a Windows edit box needs them.
  EXPECT_EQ(summary->SummaryText(), u"Paper size: A4\r\nTray: Tray 2(Blue)");
  EXPECT_EQ(summary->Refresh(nullptr), 1);
  // Without a window the finishing menu opens, the paper menu too.
  EXPECT_EQ(summary->GetMenuName(), "MN_SelectPaper");
  model_.optionNames[{"Collate", "On"}] = u"Collated";
  model_.optionNames[{"StapleInMenu", "Staple2"}] = u"Two staples";
  model_.optionNames[{"2Staple", "Left"}] = u"Left";
  // Adds to the settings of the first half and leaves the paper and tray values in place. On a
  // map, insert does not overwrite a key that exists; none of these four was set before.
  model_.current.insert({{"Collate", "On"}, {"StapleInMenu", "Staple2"}, {"2Staple", "Left"},
                         {"EnableMixSizePrint", "False"}});
  model_.Item("EDT_T003_FinishingSummary", 12, "FinishingSummary");
  std::unique_ptr<CCtrlBase> finishingControl = Create("EDT_T003_FinishingSummary");
  auto* finishing = dynamic_cast<CEditBox_FinishingSummary*>(finishingControl.get());
  ASSERT_NE(finishing, nullptr) << ClassOf(finishingControl.get());
  // StapleInMenu gives "Two staples" with a colon, 2Staple gives the position "Left" on its own
  // line, and Collate gives "Collated" as the last line. The paper settings still in the model
  // must not appear.
  EXPECT_EQ(finishing->SummaryText(), u"Two staples:\r\nLeft\r\nCollated");
  EXPECT_EQ(finishing->GetMenuName(), "MN_SelectFinishing");
  EXPECT_EQ(finishing->Refresh(nullptr), 1);
}

// What the factory makes for a row's control: the paper summaries' own
// tray information (of "InputBin"), the security-marking handler of the
// sealmark button over the owner's printer, the watermark list of the new
// watermark button.
TEST_F(CtrCreatorNamesTest, TheFactoryHandsItsControlsWhatTheirRowsSay) {
  model_.AddOption("InputBin", "Auto");
  model_.AddOption("InputBin", "Tray1");
  // All three summaries are checked, since they stand in different dialogs and each needs its tray
  // information.
  for (const char* name : {"EDT_D007_PaperSummary", "EDT_D009_PaperSummary", "EDT_T003_PaperSummary"}) {
    SCOPED_TRACE(name);
    model_.Item(name, 12, "PaperSummary");
    std::unique_ptr<CCtrlBase> control = Create(name);
    auto* summary = dynamic_cast<CEditBox_PaperSummary*>(control.get());
    ASSERT_NE(summary, nullptr) << ClassOf(control.get());
    // Fatal, because the next line calls through this pointer.
    ASSERT_NE(summary->GetTrayInfo(), nullptr);
    EXPECT_EQ(summary->GetTrayInfo()->GetFeatureName(), "InputBin");
    // The kind of display information the trays' feature needs.
    EXPECT_NE(dynamic_cast<CDspInfo_Select*>(summary->GetTrayInfo()), nullptr);
  }
  model_.Item("BTN_T014_OpenSealmarkSettings", 14, "SealmarkSettings");
  std::unique_ptr<CCtrlBase> sealmark = Create("BTN_T014_OpenSealmarkSettings");
  auto* button = dynamic_cast<CButton_OpenSealmarkSettings*>(sealmark.get());
  ASSERT_NE(button, nullptr);
  // The row gives the button no handler of its own to compare with, so the check is limited to its
  // having received one.
  EXPECT_NE(button->GetVlkHandler(), nullptr);

  model_.Item("BTN_T014_NewWatermark", 14, "NewWatermark");
  std::unique_ptr<CCtrlBase> created = Create("BTN_T014_NewWatermark");
  auto* newWatermark = dynamic_cast<CButton_NewWM*>(created.get());
  ASSERT_NE(newWatermark, nullptr);
  // The button must share the one list that belongs to this model; a list of its own with the same
  // entries would fail the comparison of addresses.
  EXPECT_EQ(newWatermark->GetWatermarkList(), Kppf::CWaterMarkList::GetInstance(&model_));
  // Needed beside the comparison above, which two null pointers would pass.
  EXPECT_NE(newWatermark->GetWatermarkList(), nullptr);

  model_.Item("BTN_D026_Defaults", 14, "Defaults");
  std::unique_ptr<CCtrlBase> defaults = Create("BTN_D026_Defaults");
  auto* defaultWatermark = dynamic_cast<CButton_DefaultWatermark*>(defaults.get());
  ASSERT_NE(defaultWatermark, nullptr);
  // The Defaults button of the watermark editor must refer to the same list as the button that
  // adds watermarks, so that both work on one set.
  EXPECT_EQ(defaultWatermark->GetWatermarkList(), Kppf::CWaterMarkList::GetInstance(&model_));
  EXPECT_NE(defaultWatermark->GetWatermarkList(), nullptr);
}

// The custom-form controls that keep forms get the printer's form store.
TEST_F(CtrCreatorNamesTest, TheCustomFormControlsGetThePrintersFormStore) {
  static const std::u16string kDescription = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\factory.dxd";
  // As in the test of all names, the description has to exist at this path before a driver that
  // refers to it is installed.
  compat::testing::WriteHostFile(sys_.Host(kDescription), "*RegSubKey: \"Kp\\Factory\"\n*ModelName: \"Factory\"\n");
  HANDLE printer = nullptr;
  ASSERT_NO_FATAL_FAILURE(Kppf::testing::InstallTestDriver(sys_, {kDescription}, printer));
  model_.printer = printer;
  model_.Item("BTN_D052_DeleteCustomForm", 14, "CustomForm");
  // Made without probes first, which shows that the plug-in's own class is built for this name;
  // the probe that follows takes its place to reveal what was handed over.
  EXPECT_EQ(ClassOf(Create("BTN_D052_DeleteCustomForm").get()), "CButton_DeleteCustomForm");

  static constexpr ControlClass kForms[] = {ProbeClass<1>("CButton_DeleteCustomForm")};
  probes_ = kForms;
  std::unique_ptr<CCtrlBase> control = Create("BTN_D052_DeleteCustomForm");
  auto* probe = dynamic_cast<Probe<1>*>(control.get());
  ASSERT_NE(probe, nullptr) << ClassOf(control.get());
  // Comes before the comparison with the store, which would also hold if both sides were null.
  EXPECT_NE(probe->handedOver.formStore, nullptr);
  // Asks for the store by the model's device manager and compares addresses: the control must work
  // on the printer's shared forms, not on a set of its own.
  EXPECT_EQ(probe->handedOver.formStore, Kppf::CForm::GetInstance(model_.GetDeviceModelMgr()));
  // The probe holds a pointer to the form store, so it has to go before the store is released in
  // the next line.
  control.reset();
  // The store goes first, then the description, and the printer handle is closed last, the same
  // order as in the guard of the test of all names.
  Kppf::CForm::ReleaseInstance();
  Kppf::CDXDSingleton::ReleaseDescription();
  ClosePrinter(printer);
}

}  // namespace
}  // namespace sheetui
