#include "host/features.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <unistd.h>

#include "compat/testing/test_system.h"
#include "framework/model/description_cache.h"
#include "framework/platform/resource_handler.h"
#include "compat/testing/source_tree.h"

namespace {

using compat::testing::SourceDir;

// Gives each test a fresh folder name and a process without a loaded description or resource
// modules. The folder itself is not created here: a test that brings its own model makes the data
// folder below it, and the others pass only the path of "system" to RunFeatures.
class FeaturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // RunFeatures takes its description from CDXDSingleton, which lives as long as the process.
    // When several tests run in one process, a description or module left by an earlier one could
    // answer for the next, and the expected text would then be compared with the wrong model.
    // Releasing here also covers state left by tests outside this fixture.
    Kppf::CResourceAccess::ReleaseModules();
    Kppf::CDXDSingleton::ReleaseDescription();
    // The process id keeps test processes that run side by side apart, and the test's name keeps
    // the tests of one process apart. With process id 4711 the last test of the fixture works in
    // "kp-features-4711-ReaderErrorsAreReported" below the temporary folder. Process ids are
    // reused, so the name alone does not prove that the folder is new.
    root_ = std::filesystem::temp_directory_path() /
            ("kp-features-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed never reached TearDown, and its folder may still hold a binary cache
    // or an installed driver that would change the result. remove_all accepts a path that does not
    // exist, so the usual case needs no check.
    std::filesystem::remove_all(root_);
  }
  void TearDown() override {
    // Released before the folder is deleted, so that neither the description nor a module outlives
    // the files it was read from. GoogleTest calls TearDown after a failed ASSERT as well, so a
    // test that stops early leaves no state or folder to the next one.
    Kppf::CResourceAccess::ReleaseModules();
    Kppf::CDXDSingleton::ReleaseDescription();
    std::filesystem::remove_all(root_);
  }
  std::filesystem::path root_;
};

// Checks the feature part of the listing against the bundled model: keyword, display name, default
// and options as RunFeatures joins them. "Duplex" with the name "Duplex Printing" and the default
// "None" becomes "Duplex: Duplex Printing [default None]", and each option follows on its own
// line, indented by two spaces. An empty default is written as two quotes, which is why
// JobOwnerName_User ends in [default ""].
TEST_F(FeaturesTest, ListsTheSampleModelWithDisplayNames) {
  std::ostringstream out, err;
  // The braces fill FeaturesOptions in the order of its fields, root first and data second. Both
  // are paths, so exchanging them would still compile. ASSERT ends the test on failure, because
  // the text checks below would say nothing about a listing that was never finished, and the
  // message on err is shown as the reason.
  ASSERT_EQ(kphost::RunFeatures({root_ / "system", SourceDir() / "data"}, out, err), 0) << err.str();
  const std::string text = out.str();
  // The included file's paper sizes, continued in the main file: A3 and the
  // custom size added, and the later default replaces the included one. The
  // model's own module names Duplex; the shared one names its options.
  const char* expected[] = {
      "description: C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KPSAMPLE.dxd\n",
      "PaperSize: Paper Size [default A4]\n  A4: A4\n  Letter: Letter\n  A3: A3\n  SpecifySize: Custom Size\n",
      "InputBin: Paper Source [default Auto]\n  Auto: Automatic Tray Selection\n",
      ("Duplex: Duplex Printing [default None]\n  None: Off\n  DuplexLongEdge: Long Edge\n"
       "  DuplexShortEdge: Short Edge\n"),
      "Orientation: Orientation [default Portrait]\n",
      "Resolution: Resolution [default DPI600]\n  DPI600: 600 dpi\n  DPI1200: 1200 dpi\n",
      "CustomPageWidth: Custom Width [default 2000]\nCustomPageLength: Custom Length [default 3000]\n",
      "JobOwnerName_User: User Name [default \"\"]\n",
  };
  // Each string is searched for anywhere in the listing. The lines inside one string must
  // therefore follow each other directly, as CustomPageWidth and CustomPageLength do, which also
  // shows that no option line stands between them. The order of the strings among themselves and
  // further features of the model stay open, so a feature can be added to the sample without a
  // change here. EXPECT lets the loop go on and report each missing string.
  for (const char* line : expected) EXPECT_NE(text.find(line), std::string::npos) << line << "\n--- in ---\n" << text;
  // The pseudo-feature is not listed (the layout's resource references,
  // listed after the features, name it).
  EXPECT_EQ(text.substr(0, text.find("layout DOCPROP:")).find("RESDLL"), std::string::npos) << text;
}

// The sample's sheets end the listing, as the layout handler reads them:
// each item's controls below it in description order, then the dialog the
// hierarchy places below the tab.
TEST_F(FeaturesTest, EndsWithTheSampleModelsLayout) {
  // Besides the layout, this test looks at one feature whose value is an action. DisplayName hands
  // the resource string on unchanged, so the ampersand of "&More Settings" has to appear in the
  // listing. The action also suppresses the remark "[no option or text to set]", although the
  // feature has no options.
  std::ostringstream out, err;
  ASSERT_EQ(kphost::RunFeatures({root_ / "system", SourceDir() / "data"}, out, err), 0) << err.str();
  const std::string text = out.str();
  // RunFeatures writes the source files first, then the features, then the layout, with DOCPROP
  // before DEVPROP. Cutting at this heading therefore leaves both layout trees and nothing of the
  // feature list.
  const size_t at = text.find("layout DOCPROP:\n");
  // Without the heading, at would be npos and substr below would throw std::out_of_range. The
  // ASSERT stops first and prints the listing that was really written.
  ASSERT_NE(at, std::string::npos) << text;
  // The comparison runs to the end of the output, so any item added to, moved in or removed from
  // the sample's layout needs the same change here. Two spaces stand for one level: the tab is at
  // level 1, its controls and the dialogs below it at level 2, a dialog's controls at level 3 and
  // the buttons of a radio group at level 4. An item's controls come before the dialogs because
  // ShowHierarchy finishes ShowLayoutChildren before it descends. An item without feature and
  // resource, such as TAB_T007_Advanced, is only keyword and name.
  EXPECT_EQ(text.substr(at),
            "layout DOCPROP:\n"
            "  *Tab: TAB_T002_Basic (resource RESDLL.LayoutRes.101)\n"
            "    *StaticTextWithGroup: ST_T002_PaperGroup -> PaperGroupTitle (resource RESDLL.LayoutRes.1000)\n"
            "    *ComboBox: CMB_T002_PaperSize -> PaperSize (resource RESDLL.LayoutRes.1001)\n"
            "    *ComboBox: CMB_T002_InputBin -> InputBin (resource RESDLL.LayoutRes.1003)\n"
            "    *ComboBox: CMB_T002_Duplex -> Duplex (resource RESDLL.LayoutRes.1005)\n"
            "    *StaticText: ST_T002_Note -> DocumentNote (resource RESDLL.LayoutRes.1010)\n"
            "    *CheckBox: CHK_T002_TonerSave -> SaveToner (resource RESDLL.LayoutRes.1008)\n"
            "    *PushButton: BTN_T002_MoreSettings -> MoreSettingsDialog (resource RESDLL.LayoutRes.1007)\n"
            "    *PushButton: BTN_T002_PaperMenu -> PaperMenu (resource RESDLL.LayoutRes.1011)\n"
            "    *PushButton: BTN_T002_MarginShift -> MarginShiftDialog (resource RESDLL.LayoutRes.1012)\n"
            "    *PushButton: BTN_T002_Wayfind -> WayfindDialog (resource RESDLL.LayoutRes.1013)\n"
            "    *ComboBox: CMB_T003_SelectFavoriteName -> FavoriteCurrentSelName (resource RESDLL.LayoutRes.2800)\n"
            "    *PushButton: BTN_T003_SaveSetting -> SaveSettingDialog (resource RESDLL.LayoutRes.2802)\n"
            "    *PushButton: BTN_T002_SavePSSetting -> SavePSSettingDialog (resource RESDLL.LayoutRes.2803)\n"
            "    *PushButton: BTN_T002_LoadPSSetting -> LoadSettingDialog (resource RESDLL.LayoutRes.2804)\n"
            "    *PushButton: BTN_T003_EditSetting -> EditSettingDialog (resource RESDLL.LayoutRes.3783)\n"
            "    *Dialog: DLG_D004_MoreSettings (resource RESDLL.LayoutRes.201)\n"
            "      *StaticText: ST_D004_OwnerNote -> OwnerNote (resource RESDLL.LayoutRes.1200)\n"
            "      *EditBox: EDT_D004_JobOwnerName -> JobOwnerName_User (resource RESDLL.LayoutRes.1201)\n"
            "      *SpinEditBox: SPN_D004_CopyCount -> CopyCount (resource RESDLL.LayoutRes.1204)\n"
            "    *Dialog: DLG_D028_MarginShift (resource RESDLL.LayoutRes.202)\n"
            "      *RadioButtonsWithGroup: RBN_D028_Units -> Units (resource RESDLL.LayoutRes.1400)\n"
            "        *RadioButton: RBN_D028_Millimeter (resource RESDLL.LayoutRes.1401)\n"
            "        *RadioButton: RBN_D028_Inches (resource RESDLL.LayoutRes.1402)\n"
            "        *RadioButton: RBN_D028_Point (resource RESDLL.LayoutRes.1403)\n"
            "      *SpinEditBox: SPN_D028_MarginShiftSide1 -> MarginShiftSide1 (resource RESDLL.LayoutRes.1405)\n"
            "      *StaticText: TXT_D028_MarginShiftSide1_Units -> Units (resource RESDLL.LayoutRes.1407)\n"
            "      *SpinEditBox: SPN_D028_MarginShiftSide2 -> MarginShiftSide2 (resource RESDLL.LayoutRes.1409)\n"
            "      *StaticText: TXT_D028_MarginShiftSide2_Units -> Units (resource RESDLL.LayoutRes.1411)\n"
            "    *Dialog: DLG_D091_Wayfind (resource RESDLL.LayoutRes.203)\n"
            "      *Bitmap: BMP_D091_WayfindStatus_Step1 -> WayfindStepPicture (resource RESDLL.LayoutRes.1530)\n"
            "      *Bitmap: BMP_D091_WayfindStatus_Step2 -> WayfindStepPicture (resource RESDLL.LayoutRes.1531)\n"
            "      *Bitmap: BMP_D091_WayfindStatus_Step3 -> WayfindStepPicture (resource RESDLL.LayoutRes.1532)\n"
            "      *StaticText: TXT_D091_WayfindStatus_Step1 -> WayfindStatus (resource RESDLL.LayoutRes.31103)\n"
            "      *StaticText: TXT_D091_WayfindStatus_Step2 -> WayfindStatus (resource RESDLL.LayoutRes.31105)\n"
            "      *StaticText: TXT_D091_WayfindStatus_Step3 -> WayfindStatus (resource RESDLL.LayoutRes.31107)\n"
            "      *StaticText: TXT_D091_WayfindStatus_InfoFrame -> WayfindStatus (resource RESDLL.LayoutRes.1533)\n"
            "      *StaticText: TXT_D091_WayfindStatus_Info -> WayfindStatus (resource RESDLL.LayoutRes.31109)\n"
            "      *RadioButtonsWithGroup: RBN_D091_WayfindObjectType -> WayfindObjectType (resource RESDLL.LayoutRes.1534)\n"
            "        *RadioButton: RBN_D091_Envelope (resource RESDLL.LayoutRes.1535)\n"
            "        *RadioButton: RBN_D091_Postcard (resource RESDLL.LayoutRes.1536)\n"
            "        *RadioButton: RBN_D091_Other (resource RESDLL.LayoutRes.1537)\n"
            "      *ComboBox: CMB_D091_WayfindPaperSize -> WayfindPaperSize (resource RESDLL.LayoutRes.1539)\n"
            "      *ComboBox: CMB_D091_WayfindPaperType -> WayfindPaperType (resource RESDLL.LayoutRes.1541)\n"
            "      *ComboBox: CMB_D091_WayfindSourceTray -> WayfindSourceTray (resource RESDLL.LayoutRes.1543)\n"
            "      *StaticText: TXT_D091_WayfindGuidance_InfoFrame -> WayfindGuidance (resource RESDLL.LayoutRes.1544)\n"
            "      *StaticText: TXT_D091_WayfindGuidance_Info -> WayfindGuidance (resource RESDLL.LayoutRes.31163)\n"
            "      *Bitmap: BMP_D091_WayfindGuidanceBitmap -> WayfindGuidance (resource RESDLL.LayoutRes.1545)\n"
            "      *PushButton: BTN_D091_BACK -> WayfindBack (resource RESDLL.LayoutRes.1546)\n"
            "      *PushButton: BTN_D091_NEXT -> WayfindNext (resource RESDLL.LayoutRes.1547)\n"
            "      *PushButton: BTN_D091_FINISH -> WayfindFinish (resource RESDLL.LayoutRes.1)\n"
            "    *Dialog: DLG_D058_SaveSetting (resource RESDLL.LayoutRes.221)\n"
            "      *EditComboBox: CMB_D058_SaveSettingName -> FavoriteNameSelect (resource RESDLL.LayoutRes.2810)\n"
            "      *EditBox: EDT_D058_FavoriteCommentSave -> FavoriteCommentSave (resource RESDLL.LayoutRes.2812)\n"
            "    *Dialog: DLG_D018_SaveSetting (resource RESDLL.LayoutRes.110)\n"
            "      *EditComboBox: CMB_D018_SaveSettingName -> SettingNameSelect (resource RESDLL.LayoutRes.2820)\n"
            "      *PushButton: BTN_D018_DeleteSetting -> DeleteSetting (resource RESDLL.LayoutRes.2822)\n"
            "      *PushButton: BTN_D018_SaveSetting -> SaveSettingButton (resource RESDLL.LayoutRes.1)\n"
            "    *Dialog: DLG_D019_LoadSetting (resource RESDLL.LayoutRes.110)\n"
            "      *EditComboBox: CMB_D019_LoadSettingName -> SettingNameSelect (resource RESDLL.LayoutRes.2820)\n"
            "      *PushButton: BTN_D019_DeleteSetting -> DeleteSetting (resource RESDLL.LayoutRes.2822)\n"
            "    *Dialog: DLG_D048_EditSetting (resource RESDLL.LayoutRes.238)\n"
            "      *ListBox: LST_D048_FavoriteList -> FavoriteList (resource RESDLL.LayoutRes.3770)\n"
            "      *EditBox: EDT_D048_FavoriteNameEdit -> FavoriteNameEdit (resource RESDLL.LayoutRes.3772)\n"
            "      *EditBox: EDT_D048_FavoriteCommentEdit -> FavoriteCommentEdit (resource RESDLL.LayoutRes.3774)\n"
            "      *PushButton: BTN_D048_FavoriteUp -> FavoriteUp (resource RESDLL.LayoutRes.3776)\n"
            "      *PushButton: BTN_D048_FavoriteDown -> FavoriteDown (resource RESDLL.LayoutRes.3777)\n"
            "      *PushButton: BTN_D048_FavoriteDelete -> FavoriteDelete (resource RESDLL.LayoutRes.3778)\n"
            "      *PushButton: BTN_D048_FavoriteFileRead -> OpenFavoriteFileRead (resource RESDLL.LayoutRes.3779)\n"
            "      *PushButton: BTN_D048_FavoriteFileSave -> OpenFavoriteFileSave (resource RESDLL.LayoutRes.3780)\n"
            "      *Tree: TV_D048_FavoriteTreeView (resource RESDLL.LayoutRes.3781)\n"
            "  *Tab: TAB_T004_Layout (resource RESDLL.LayoutRes.102)\n"
            "    *RadioButtonsWithGroup: RBN_T004_Orientation -> Orientation (resource RESDLL.LayoutRes.1100)\n"
            "      *RadioButton: RBN_T004_Portrait (resource RESDLL.LayoutRes.1101)\n"
            "      *RadioButton: RBN_T004_Landscape (resource RESDLL.LayoutRes.1102)\n"
            "    *ComboBox: CMB_T004_Resolution -> Resolution (resource RESDLL.LayoutRes.1103)\n"
            "    *Bitmap: BMP_T004_Orientation -> Orientation (resource RESDLL.LayoutRes.1130)\n"
            "    *Bitmap: BMP_T013_FinishingBitmap -> Orientation (resource RESDLL.LayoutRes.2750)\n"
            "    *ComboBox: CMB_T004_StapleInMenu -> StapleInMenu (resource RESDLL.LayoutRes.2751)\n"
            "    *ComboBox: CMB_T004_EnableMixSizePrint -> EnableMixSizePrint (resource RESDLL.LayoutRes.2753)\n"
            "    *PushButton: BTN_T004_Margins -> MarginsDialog (resource RESDLL.LayoutRes.1140)\n"
            "    *PushButton: BTN_T004_Trimmer -> TrimmerDialog (resource RESDLL.LayoutRes.1141)\n"
            "    *Dialog: DLG_D071_Margins (resource RESDLL.LayoutRes.271)\n"
            "      *CheckBox: CHK_D071_SpecifyMargins -> SpecifyMargins (resource RESDLL.LayoutRes.7101)\n"
            "      *ListBox: LST_D071_MarginsEntryList -> MarginsEntryList (resource RESDLL.LayoutRes.7103)\n"
            "      *ComboBox: CMB_D071_MarginsPaperSize (resource RESDLL.LayoutRes.7105)\n"
            "      *RadioButtonsWithGroup: RBN_D071_Units -> Units (resource RESDLL.LayoutRes.7110)\n"
            "        *RadioButton: RBN_D071_Millimeter (resource RESDLL.LayoutRes.7111)\n"
            "        *RadioButton: RBN_D071_Inches (resource RESDLL.LayoutRes.7112)\n"
            "        *RadioButton: RBN_D071_Point (resource RESDLL.LayoutRes.7113)\n"
            "      *SpinEditBox: SPN_D071_MarginsEntry_Left (resource RESDLL.LayoutRes.7121)\n"
            "      *SpinEditBox: SPN_D071_MarginsEntry_Right (resource RESDLL.LayoutRes.7124)\n"
            "      *SpinEditBox: SPN_D071_MarginsEntry_Top (resource RESDLL.LayoutRes.7127)\n"
            "      *SpinEditBox: SPN_D071_MarginsEntry_Bottom (resource RESDLL.LayoutRes.7130)\n"
            "    *Dialog: DLG_D059_TrimmerSquareFold (resource RESDLL.LayoutRes.259)\n"
            "      *CheckBox: CHK_D059_BookletTrim -> BookletTrim (resource RESDLL.LayoutRes.5901)\n"
            "      *SpinEditBox: SPN_D059_TrimWidth -> TrimWidth (resource RESDLL.LayoutRes.5903)\n"
            "      *StaticText: TXT_D059_DisplayTrimWidth -> TrimWidth (resource RESDLL.LayoutRes.5905)\n"
            "      *RadioButtonsWithGroup: RBN_D059_Units -> Units (resource RESDLL.LayoutRes.5910)\n"
            "        *RadioButton: RBN_D059_Millimeter (resource RESDLL.LayoutRes.5911)\n"
            "        *RadioButton: RBN_D059_Inches (resource RESDLL.LayoutRes.5912)\n"
            "        *RadioButton: RBN_D059_Point (resource RESDLL.LayoutRes.5913)\n"
            "  *Tab: TAB_T005_Graphics (resource RESDLL.LayoutRes.103)\n"
            "    *CheckBox: CHK_T005_ApplicationZoom -> ApplicationZoom (resource RESDLL.LayoutRes.1612)\n"
            "    *Slider: SLD_T005_AppZoomValue -> SpecifyZoomValue (resource RESDLL.LayoutRes.1600)\n"
            "    *ComboBox: CMB_T005_PrintPosition -> PrintPosition (resource RESDLL.LayoutRes.1602)\n"
            "    *SpinEditBox: SPN_T005_LeftRightShift -> LeftRightShift (resource RESDLL.LayoutRes.1604)\n"
            "    *SpinEditBox: SPN_T005_UpDownShift -> UpDownShift (resource RESDLL.LayoutRes.1607)\n"
            "    *EditBox: EDT_T005_ImageShiftSummary -> ImageShiftSummary (resource RESDLL.LayoutRes.1610)\n"
            "  *Tab: TAB_T014_WatermarkForm (resource RESDLL.LayoutRes.106)\n"
            "    *Bitmap: BMP_T014_wmPreviewBitmap -> wmPreviewPaperSize (resource RESDLL.LayoutRes.2400)\n"
            "    *PushButton: BTN_T014_NewWatermark -> NewWatermarkDialog (resource RESDLL.LayoutRes.2403)\n"
            "    *PushButton: BTN_T014_RegisterForm -> RegisterForm (resource RESDLL.LayoutRes.3930)\n"
            "    *EditBox: EDT_T014_FormOverlayName -> FormOverlayName (resource RESDLL.LayoutRes.3932)\n"
            "    *ListBox: LST_T014_Watermark -> Watermark (resource RESDLL.LayoutRes.2402)\n"
            "    *PushButton: BTN_T014_EditWatermark -> EditWatermarkDialog (resource RESDLL.LayoutRes.2404)\n"
            "    *PushButton: BTN_T014_DeleteWatermark -> DeleteWatermark (resource RESDLL.LayoutRes.2405)\n"
            "    *PushButton: BTN_T014_Defaults -> WatermarkDefaults (resource RESDLL.LayoutRes.2406)\n"
            "    *Dialog: DLG_D026_EditWatermark (resource RESDLL.LayoutRes.213)\n"
            "      *EditBox: EDT_D026_wmName -> wmName (resource RESDLL.LayoutRes.41002)\n"
            "      *EditBox: EDT_D026_wmText -> wmText (resource RESDLL.LayoutRes.2423)\n"
            "      *ComboBox: CMB_D026_wmType -> wmType (resource RESDLL.LayoutRes.3051)\n"
            "      *PushButton: BTN_D026_wmOpenSelectBitmap -> wmOpenSelectBitmap (resource RESDLL.LayoutRes.3052)\n"
            "      *PushButton: BTN_D026_wmOpenStampColor -> wmOpenStampColor (resource RESDLL.LayoutRes.3053)\n"
            "      *PushButton: BTN_D026_wmOpenStampFont -> wmOpenStampFont (resource RESDLL.LayoutRes.3054)\n"
            "      *RadioButtonsWithGroup: RBN_D026_wmPosition -> wmPosition (resource RESDLL.LayoutRes.3055)\n"
            "        *RadioButton: RBN_D026_wmPosition_LeftTop (resource RESDLL.LayoutRes.3056)\n"
            "        *RadioButton: RBN_D026_wmPosition_Top (resource RESDLL.LayoutRes.3057)\n"
            "        *RadioButton: RBN_D026_wmPosition_RightTop (resource RESDLL.LayoutRes.3058)\n"
            "        *RadioButton: RBN_D026_wmPosition_Left (resource RESDLL.LayoutRes.3059)\n"
            "        *RadioButton: RBN_D026_wmPosition_Center (resource RESDLL.LayoutRes.3060)\n"
            "        *RadioButton: RBN_D026_wmPosition_Right (resource RESDLL.LayoutRes.3061)\n"
            "        *RadioButton: RBN_D026_wmPosition_LeftBottom (resource RESDLL.LayoutRes.3062)\n"
            "        *RadioButton: RBN_D026_wmPosition_Bottom (resource RESDLL.LayoutRes.3063)\n"
            "        *RadioButton: RBN_D026_wmPosition_RightBottom (resource RESDLL.LayoutRes.3064)\n"
            "      *PushButton: BTN_D026_Defaults -> WatermarkDefaults (resource RESDLL.LayoutRes.3065)\n"
            "      *Bitmap: BMP_D026_wmPreviewBitmap -> wmPreviewPaperSize (resource RESDLL.LayoutRes.2420)\n"
            "      *SpinEditBox: SPN_D026_wmHorizontal -> wmHorizontal (resource RESDLL.LayoutRes.3066)\n"
            "      *SpinEditBox: SPN_D026_wmVertical -> wmVertical (resource RESDLL.LayoutRes.3068)\n"
            "      *RadioButtonsWithGroup: RBN_D026_wmUnits -> Units (resource RESDLL.LayoutRes.2425)\n"
            "        *RadioButton: RBN_D026_wmUnits_Millimeter (resource RESDLL.LayoutRes.2426)\n"
            "        *RadioButton: RBN_D026_wmUnits_Inches (resource RESDLL.LayoutRes.2427)\n"
            "        *RadioButton: RBN_D026_wmUnits_Point (resource RESDLL.LayoutRes.2428)\n"
            "  *Tab: TAB_T010_SpecialPages (resource RESDLL.LayoutRes.107)\n"
            "    *StaticText: ST_T010_SpecialPagesNote -> SpecialPagesNote (resource RESDLL.LayoutRes.2450)\n"
            "    *ListBox: LST_T010_SpecialPagesSummary -> SpecialPagesList (resource RESDLL.LayoutRes.2451)\n"
            "    *PushButton: BTN_T010_SpecialPagesEdit -> SpecialPagesEdit (resource RESDLL.LayoutRes.2452)\n"
            "    *PushButton: BTN_T010_SpecialPagesDelete -> SpecialPagesDelete (resource RESDLL.LayoutRes.2453)\n"
            "    *PushButton: BTN_T010_SpecialPagesDeleteAll -> SpecialPagesDeleteAll (resource RESDLL.LayoutRes.2454)\n"
            "    *PushButton: BTN_T010_SpecialPagesUndo -> SpecialPagesUndo (resource RESDLL.LayoutRes.2455)\n"
            "    *PushButton: BTN_T010_IncreasePageOrder -> IncreasePageOrder (resource RESDLL.LayoutRes.2456)\n"
            "    *PushButton: BTN_T010_DecreasePageOrder -> DecreasePageOrder (resource RESDLL.LayoutRes.2457)\n"
            "    *PushButton: BTN_T010_AddCovers -> AddCovers (resource RESDLL.LayoutRes.2458)\n"
            "    *PushButton: BTN_T010_AddInserts -> AddInserts (resource RESDLL.LayoutRes.2459)\n"
            "    *PushButton: BTN_T010_AddExceptions -> AddExceptions (resource RESDLL.LayoutRes.2460)\n"
            "    *PushButton: BTN_T010_SpecialPagesHelp -> SpecialPagesHelp (resource RESDLL.LayoutRes.2461)\n"
            "    *ClickBitmap: BMP_T010_AddCovers -> AddCovers (resource RESDLL.LayoutRes.2462)\n"
            "    *ClickBitmap: BMP_T010_AddInserts -> AddInserts (resource RESDLL.LayoutRes.2463)\n"
            "    *ClickBitmap: BMP_T010_AddExceptions -> AddExceptions (resource RESDLL.LayoutRes.2464)\n"
            "  *Tab: TAB_T009_Color (resource RESDLL.LayoutRes.104)\n"
            "    *ComboBox: CMB_T009_OutputColor -> OutputColor (resource RESDLL.LayoutRes.1801)\n"
            "    *ComboBox: CMB_T009_ImageType -> ImageType (resource RESDLL.LayoutRes.1803)\n"
            "    *ComboBox: CMB_T009_ImageQuality -> ImageQuality (resource RESDLL.LayoutRes.1805)\n"
            "    *ComboBox: CMB_T009_ImageAdjustmentMode -> ImageAdjustmentMode (resource RESDLL.LayoutRes.1807)\n"
            "    *Bitmap: BMP_T009_ImageTypePreview -> ImageType (resource RESDLL.LayoutRes.1808)\n"
            "    *PushButton: BTN_T009_ColorProfiles -> ColorProfilesDialog (resource RESDLL.LayoutRes.3899)\n"
            "    *PropSheet: DLG_D241_ColorProfiles (resource RESDLL.LayoutRes.241)\n"
            "      *PropPage: CTAB_C002_ProFileSettings (resource RESDLL.LayoutRes.127)\n"
            "        *RadioButtons: RBN_C002_ProFileSettings -> ProFileSettings (resource RESDLL.LayoutRes.3890)\n"
            "          *RadioButton: RBN_C002_ProFileSettings_Driver (resource RESDLL.LayoutRes.3891)\n"
            "          *RadioButton: RBN_C002_ProFileSettings_ICCFile (resource RESDLL.LayoutRes.3892)\n"
            "        *ComboBox: CMB_C002_PRO_MONITOR -> ProfileMonitor (resource RESDLL.LayoutRes.3894)\n"
            "        *PushButton: BTN_C002_Pro_BrowseMonitor -> ProFileBrowseButton (resource RESDLL.LayoutRes.3895)\n"
            "        *ComboBox: CMB_C002_PRO_INPUTIMAGE -> ProfileInputImage (resource RESDLL.LayoutRes.3897)\n"
            "        *PushButton: BTN_C002_InputImage -> ProFileBrowseButton (resource RESDLL.LayoutRes.3898)\n"
            "  *Tab: TAB_T007_Advanced\n"
            "    *Tree: TV_T007_Advanced\n"
            "      *Node: ND_T007_DocumentOption\n"
            "        *Node: ND_T007_Copies -> Copies\n"
            "        *Node: ND_T007_OffsetStacking -> OffsetStacking\n"
            "        *Node: ND_T007_UseDocumentMonitor -> UseDocumentMonitor\n"
            "        *Node: ND_T007_Detail\n"
            "    *PushButton: BTN_T007_Versions -> OpenVersions\n"
            "    *PushButton: BTN_T007_Defaults -> Defaults\n"
            "    *PushButton: BTN_T007_Help -> Help\n"
            "    *Dialog: DLG_D043_SpecifyPage (resource RESDLL.LayoutRes.105)\n"
            "      *SpinEditBox: SPN_D043_OffsetPages -> OffsetPageCount (resource RESDLL.LayoutRes.1901)\n"
            "    *Dialog: DLG_D044_SpecifyCollate (resource RESDLL.LayoutRes.303)\n"
            "      *SpinEditBox: SPN_D044_OffsetSets -> OffsetSetCount (resource RESDLL.LayoutRes.1911)\n"
            "  *Tab: TAB_T003_PaperOutput (resource RESDLL.LayoutRes.113)\n"
            "    *ComboBox: CMB_T003_OutputMethod -> JobType (resource RESDLL.LayoutRes.2501)\n"
            "    *ComboBox: CMB_T003_OutputColor -> OutputColor (resource RESDLL.LayoutRes.2503)\n"
            "    *PushButton: BTN_T003_LoadSetting -> LoadSetting (resource RESDLL.LayoutRes.2507)\n"
            "    *EditBox: EDT_T003_PaperSummary -> PaperSummary (resource RESDLL.LayoutRes.3020)\n"
            "    *PushButton: BTN_T003_SelectPaper -> SelectPaperMenu (resource RESDLL.LayoutRes.3024)\n"
            "    *EditBox: EDT_T003_FinishingSummary -> FinishingSummary (resource RESDLL.LayoutRes.3021)\n"
            "    *Bitmap: BMP_T003_SelectFinishingA -> FinishingSummary (resource RESDLL.LayoutRes.3022)\n"
            "    *Bitmap: BMP_T003_SelectFinishingB -> FinishingSummary (resource RESDLL.LayoutRes.3023)\n"
            "    *PushButton: BTN_T003_InvokeEWS -> InvokeBidi (resource RESDLL.LayoutRes.3840)\n"
            "    *PushButton: BTN_T003_About -> AboutDialog (resource RESDLL.LayoutRes.3843)\n"
            "    *ClickBitmap: BMP_T003_BidiLink -> BidiLinkPicture (resource RESDLL.LayoutRes.3841)\n"
            "    *ClickBitmap: BMP_T003_Corporation -> CorporationPicture (resource RESDLL.LayoutRes.3842)\n"
            "    *Dialog: DLG_D010_MixedSizeSettings (resource RESDLL.LayoutRes.225)\n"
            "      *CheckBox: CHK_D010_EnableMixSizePrint -> EnableMixSizePrint (resource RESDLL.LayoutRes.3010)\n"
            "      *StaticText: TXT_D010_MixPageSize -> MixPageSize (resource RESDLL.LayoutRes.3011)\n"
            "      *StaticText: TXT_D010_MixSizeInfo -> MixSizeInfo_A (resource RESDLL.LayoutRes.3013)\n"
            "      *ComboBox: CMB_D010_MixPageOrientation -> MixPageOrientation (resource RESDLL.LayoutRes.3015)\n"
            "      *Bitmap: BMP_D010_MixBitmap -> MixedSizePicture (resource RESDLL.LayoutRes.3350)\n"
            "    *Dialog: DLG_D029_About (resource RESDLL.LayoutRes.240)\n"
            "      *Bitmap: BMP_D029_CORPORATELOGO -> CorporateLogo (resource RESDLL.LayoutRes.3844)\n"
            "      *StaticText: TXT_D029_AboutModelName -> AboutText (resource RESDLL.LayoutRes.3802)\n"
            "      *StaticText: TXT_D029_CommentInfo -> AboutText (resource RESDLL.LayoutRes.3807)\n"
            "      *StaticText: TXT_D029_VersionInfo -> AboutText (resource RESDLL.LayoutRes.3846)\n"
            "      *StaticText: TXT_D029_CopyRightInfo -> AboutText (resource RESDLL.LayoutRes.3805)\n"
            "      *PushButton: BTN_D029_ExecuteWebSite -> ExecuteWebSite (resource RESDLL.LayoutRes.3803)\n"
            "  *Tab: TAB_T013_Basic (resource RESDLL.LayoutRes.112)\n"
            "    *ComboBox: CMB_T013_JobType -> JobType (resource RESDLL.LayoutRes.2501)\n"
            "    *StaticText: ST_T013_JobNote -> JobNote (resource RESDLL.LayoutRes.2504)\n"
            "    *SpinEditBox: SPN_T013_Copies -> Copies (resource RESDLL.LayoutRes.3000)\n"
            "    *ComboBox: CMB_T013_PaperSize -> PaperSize (resource RESDLL.LayoutRes.2957)\n"
            "    *CheckBox: CHK_T013_ApplicationZoom -> ApplicationZoom (resource RESDLL.LayoutRes.2950)\n"
            "    *EditBox: EDT_T013_SpecifyZoomValue -> SpecifyZoomValue (resource RESDLL.LayoutRes.2951)\n"
            "    *ComboBox: CMB_T013_PageLayout -> PageLayout (resource RESDLL.LayoutRes.2953)\n"
            "    *ComboBox: CMB_T013_PosterMode -> PosterMode (resource RESDLL.LayoutRes.2955)\n"
            "    *PushButton: BTN_T013_BookletCreation -> BookletCreationDialog (resource RESDLL.LayoutRes.2959)\n"
            "    *PushButton: BTN_T013_SeparatorsCovers -> SeparatorsCoversDialog (resource RESDLL.LayoutRes.2900)\n"
            "    *PushButton: BTN_T013_Accounting -> AccountingDialog (resource RESDLL.LayoutRes.2901)\n"
            "    *PushButton: BTN_T013_CustomPaperSize -> CustomPaperSizeDialog (resource RESDLL.LayoutRes.3571)\n"
            "    *PushButton: BTN_T013_SpecialPages -> SpecialPagesDialog (resource RESDLL.LayoutRes.3573)\n"
            "    *PushButton: BTN_T013_PosterBooklet -> PosterBookletDialog (resource RESDLL.LayoutRes.3572)\n"
            "    *PushButton: BTN_T013_InvokeEWS -> InvokeBidi (resource RESDLL.LayoutRes.4010)\n"
            "    *Dialog: DLG_D002_SecurePrint (resource RESDLL.LayoutRes.216)\n"
            "      *EditBox: EDT_D002_SecurePrintUserID -> SecurePrintUserID (resource RESDLL.LayoutRes.2520)\n"
            "      *EditBox: EDT_D002_SecurePrintPasscode -> SecurePrintPasscode (resource RESDLL.LayoutRes.2522)\n"
            "    *Dialog: DLG_D016_BookletCreation (resource RESDLL.LayoutRes.224)\n"
            "      *ComboBox: CMB_D016_Divide -> Divide (resource RESDLL.LayoutRes.2961)\n"
            "      *ComboBox: CMB_D016_BookletFinishing -> BookletFinishing (resource RESDLL.LayoutRes.2963)\n"
            "      *EditBox: EDT_D016_SheetsPerSubsets -> SheetsPerSubsets (resource RESDLL.LayoutRes.2965)\n"
            "      *ComboBox: CMB_D016_FoldingType -> FoldingType (resource RESDLL.LayoutRes.2967)\n"
            "      *RadioButtonsWithGroup: RBN_D016_Units -> Units (resource RESDLL.LayoutRes.3574)\n"
            "        *RadioButton: RBN_D016_Units_Millimeter (resource RESDLL.LayoutRes.3575)\n"
            "        *RadioButton: RBN_D016_Units_Inches (resource RESDLL.LayoutRes.3576)\n"
            "        *RadioButton: RBN_D016_Units_Point (resource RESDLL.LayoutRes.3577)\n"
            "      *SpinEditBox: SPN_D016_CenterMarginWidth -> CenterMarginWidth (resource RESDLL.LayoutRes.3579)\n"
            "      *StaticText: TXT_D016_CenterMarginsUnit -> Units (resource RESDLL.LayoutRes.3581)\n"
            "    *Dialog: DLG_D008_SeparatorsCovers (resource RESDLL.LayoutRes.111)\n"
            "      *ComboBox: CMB_D008_InsertSeparators -> InsertSeparators (resource RESDLL.LayoutRes.2911)\n"
            "      *EditBox: EDT_D008_SeparatorLocations -> SeparatorLocations (resource RESDLL.LayoutRes.2913)\n"
            "    *Dialog: DLG_D001_Accounting (resource RESDLL.LayoutRes.223)\n"
            "      *ComboBox: CMB_D001_AccountingSystem -> AccountingSystem (resource RESDLL.LayoutRes.2921)\n"
            "      *EditBox: EDT_D001_JobOwnerName -> JobOwnerName_User (resource RESDLL.LayoutRes.2923)\n"
            "  *Tab: TAB_T019_General (resource RESDLL.LayoutRes.108)\n"
            "    *StaticText: ST_T019_JobNote -> JobNote (resource RESDLL.LayoutRes.2504)\n"
            "    *ComboBox: CMB_T019_OutputColor -> OutputColor (resource RESDLL.LayoutRes.2503)\n"
            "  *Tab: TAB_T006_LayoutWatermark (resource RESDLL.LayoutRes.117)\n"
            "    *EditBox: EDT_T006_Watermark -> WatermarkSummary (resource RESDLL.LayoutRes.3401)\n"
            "    *PushButton: BTN_T006_Watermark -> SelectWatermarkMenu (resource RESDLL.LayoutRes.3402)\n"
            "    *RadioButtons: RBN_T006_PageLayout -> PageLayout (resource RESDLL.LayoutRes.3403)\n"
            "      *RadioButton: RBN_T006_PageLayout_None (resource RESDLL.LayoutRes.3404)\n"
            "      *RadioButton: RBN_T006_PageLayout_Poster (resource RESDLL.LayoutRes.3405)\n"
            "    *ComboBox: CMB_T006_MultipleUp -> MultipleUp (resource RESDLL.LayoutRes.3407)\n"
            "    *ComboBox: CMB_T006_ImageOrder -> ImageOrder (resource RESDLL.LayoutRes.3409)\n"
            "    *Bitmap: BMP_T006_BookletFinishingBitmap -> PageLayout (resource RESDLL.LayoutRes.3410)\n"
            "layout DEVPROP:\n"
            "  *Tab: TAB_T005_Device (resource RESDLL.LayoutRes.301)\n"
            "    *StaticText: ST_T005_ModelName -> ModelNameText (resource RESDLL.LayoutRes.1300)\n"
            "    *StaticTextDescription: ST_T005_About -> PrinterDescription (resource RESDLL.LayoutRes.1301)\n"
            "    *StaticText: ST_T005_Firmware -> FirmwareVersionText (resource RESDLL.LayoutRes.1302)\n"
            "    *PushButton: BTN_T005_DeviceInformation -> DeviceInformationDialog (resource RESDLL.LayoutRes.1850)\n"
            "    *Dialog: DLG_D038_DeviceInformation (resource RESDLL.LayoutRes.212)\n"
            "      *PushButton: BTN_D038_GetPrinterInfomation -> GetPrinterInformationButton (resource "
            "RESDLL.LayoutRes.1851)\n"
            "      *RadioButtonsWithGroup: RBN_D038_BiDirectionalCommunication -> GetTrayInfomation (resource "
            "RESDLL.LayoutRes.1852)\n"
            "        *RadioButton: RBN_D038_BiDirectionalCommunication_Off (resource RESDLL.LayoutRes.1853)\n"
            "        *RadioButton: RBN_D038_BiDirectionalCommunication_On (resource RESDLL.LayoutRes.30096)\n"
            "      *EditBox: EDT_D038_ADCResult -> ADCResult (resource RESDLL.LayoutRes.1855)\n"
            "      *ListBox: LST_D032_InstallableOptionList -> InstallableOptionList (resource RESDLL.LayoutRes.1857)\n"
            "  *Tab: TAB_T008_AdvancedConfiguration\n"
            "    *Tree: TV_T008_AdvancedConfiguration\n"
            "      *Node: ND_T008_UsedPSMemory -> UsedPSMemory\n"
            "      *Node: ND_T008_JobTimeOut -> JobTimeOut\n"
            "      *Node: ND_T008_WaitTimeOut -> WaitTimeOut\n"
            "      *Node: ND_T008_MinFontSizeAsOutline -> MinFontSizeAsOutline\n"
            "      *Node: ND_T008_MaxFontSizeAsBitmap -> MaxFontSizeAsBitmap\n"
            "      *Node: ND_T008_DevmodeEmulation -> DevmodeEmulationDisplaySwitch\n"
            "      *Node: ND_T008_TrueTypeFontTable\n"
            "      *Node: ND_T008_Defaults -> Defaults\n"
            "  *Tab: TAB_T001_Configuration (resource RESDLL.LayoutRes.108)\n"
            "    *ComboBox: CMB_T001_AccountIDSelection -> AccountIDSelection (resource RESDLL.LayoutRes.2503)\n"
            "    *CheckBox: CHK_T001_DisplayPreviousAccountSettings_Admin -> DisplayPreviousAccountSettings_Admin "
            "(resource RESDLL.LayoutRes.2505)\n"
            "    *CheckBox: CHK_T001_DisplayPreviousAccountSettings_User -> DisplayPreviousAccountSettings_User "
            "(resource RESDLL.LayoutRes.2506)\n"
            "    *Dialog: DLG_D030_EnterUserDetails (resource RESDLL.LayoutRes.216)\n"
            "      *EditBox: EDT_D030_JobOwnerName_Popup -> JobOwnerName_Popup (resource RESDLL.LayoutRes.2520)\n"
            "      *ComboBox: CMB_D030_AccountIDSelection -> AccountIDSelection (resource RESDLL.LayoutRes.2522)\n");
  // The button's feature holds only its caption and its action.
  EXPECT_NE(text.find("\nMoreSettingsDialog: &More Settings [action OpenDialog]\n"), std::string::npos)
      << text;
}

// A layout that names an item it never defines, places a tab below itself
// and gives a group the name of its own tab: the listing says so and ends.
TEST_F(FeaturesTest, ALayoutThatLoopsIsListedOnce) {
  // The model is written by the test, so the bundled data plays no part. A folder "sample" with a
  // single description file is enough for the installation, and the file need not be called
  // KPSAMPLE.
  const auto data = root_ / "data";
  // The hierarchy holds TAB_Self, a second TAB_Self nested in it, and DLG_Missing, which has no
  // definition outside the hierarchy. The definition of TAB_Self follows separately and holds a
  // radio group that is also called TAB_Self, with one button, RBN_One. Controls are looked up by
  // name, so asking for the children of that group leads back to the tab, whereas the nesting in
  // the hierarchy is made of real nodes and ends by itself.
  compat::testing::WriteHostFile(data / "sample" / "LOOP.dxd",
                                 "*LayoutHierarchy: DOCPROP\n{\n*Tab: TAB_Self\n{\n*Tab: TAB_Self\n{\n}\n}\n"
                                 "*Dialog: DLG_Missing\n{\n}\n}\n"
                                 "*Tab: TAB_Self\n{\n*RadioButtons: TAB_Self\n{\n*RadioButton: RBN_One\n{\n}\n}\n}\n");
  std::ostringstream out, err;
  // Neither the loop nor the undefined dialog counts as an error: the run has to return 0.
  // LayoutItemLine turns the std::invalid_argument for an unknown name into the words "(not
  // defined)".
  ASSERT_EQ(kphost::RunFeatures({root_ / "system", data}, out, err), 0) << err.str();
  const std::string text = out.str();
  const size_t at = text.find("layout DOCPROP:\n");
  ASSERT_NE(at, std::string::npos) << text;
  // Line by line: the tab from the hierarchy, its radio group, the nested tab from the hierarchy,
  // and the radio group again below that. The group prints as "*Tab:" because its keyword is found
  // through its name, which resolves to the tab. ShowLayoutChildren starts its path with the item
  // itself, so the group is listed but not entered, and RBN_One never appears. With only the depth
  // limit of 32, the first chain would print at levels 2 to 32, 31 lines instead of one. No
  // DEVPROP heading follows, since the description has no such hierarchy.
  EXPECT_EQ(text.substr(at),
            "layout DOCPROP:\n"
            "  *Tab: TAB_Self\n"
            "    *Tab: TAB_Self\n"
            "    *Tab: TAB_Self\n"
            "      *Tab: TAB_Self\n"
            "  DLG_Missing (not defined)\n");
}

// Makes three runs over one system folder: the first builds the description and leaves the cache,
// the second must use the cache although the text has changed, and the third must notice a newer
// write time. The runs depend on each other, because each finds what the one before it left in
// "system".
TEST_F(FeaturesTest, TheNextRunTakesTheDescriptionFromItsBinaryCache) {
  const auto data = root_ / "data";
  // std::filesystem::copy creates the target folder "sample" itself but not the folders above it,
  // so "data" has to exist first.
  std::filesystem::create_directories(data);
  // A private copy, because the test goes on to change the main description file and its write
  // time, and the source tree must stay as it is. Without the recursive option copy takes the
  // files directly in the folder and not those of subfolders.
  std::filesystem::copy(SourceDir() / "data" / "sample", data / "sample");
  const auto main = data / "sample" / "KPSAMPLE.dxd";
  // One complete kphost run in miniature. Without the two releases the description already in
  // memory would be returned, and the second and third run would test neither the cache file nor
  // the sources. The system folder is kept on purpose, since the cache file in it is what passes
  // from one run to the next.
  auto run = [&] {
    Kppf::CDXDSingleton::ReleaseDescription();  // each kphost run is a new process
    Kppf::CResourceAccess::ReleaseModules();
    std::ostringstream out, err;
    // The lambda returns a string, and GoogleTest's ASSERT macros can be used only in functions
    // that return void. A failed run is therefore recorded here, and the comparisons that follow
    // still take place.
    EXPECT_EQ(kphost::RunFeatures({root_ / "system", data}, out, err), 0) << err.str();
    return out.str();
  };
  // This listing comes from the sources, as SetUp has left no system folder and so no cache. It is
  // the reference for the second run.
  const std::string first = run();
  EXPECT_TRUE(std::filesystem::exists(root_ / "system" / "C" / "Windows" / "System32" / "spool" / "drivers" / "x64" /
                                      "3" / "KP Sample Driver.dxdc"));
  // Same size and write time: the cache is taken, not the changed text.
  std::string text = compat::testing::ReadHostFile(main);
  // Finds the first occurrence in the file. The ASSERT after it guards the replacement, which
  // would throw std::out_of_range at npos if the sample's wording changed.
  const size_t at = text.find("*DefaultOption: Portrait");
  ASSERT_NE(at, std::string::npos);
  // Old and new text both have 24 characters: 15 for "*DefaultOption:", one space, and 8 for
  // "Portrait" or "Upright1". The file thus keeps its size and every later byte its place. A
  // replacement of another length would change the size as well, and the second run would no
  // longer test what it is meant to.
  text.replace(at, 24, "*DefaultOption: Upright1");
  // Read before the file is written, because writing sets a new time. The value is used twice,
  // first to hide the change and then as the base for the later time.
  const auto time = std::filesystem::last_write_time(main);
  compat::testing::WriteHostFile(main, text);
  std::filesystem::last_write_time(main, time);
  // The whole listing has to match, not just one line. Had the run read the changed text, the
  // Orientation line would show the default Upright1 and the strings would differ.
  EXPECT_EQ(run(), first);
  // A new write time makes the next run read the text again.
  std::filesystem::last_write_time(main, time + std::chrono::seconds(2));
  // The size is still the same, so the write time, now two seconds later, is the only sign of the
  // change. The default is printed as the description gives it: RunFeatures does not compare it
  // with the options, so a name that no option has is fine for this check.
  EXPECT_NE(run().find("Orientation: Orientation [default Upright1]\n"), std::string::npos);
}

// Covers the branch in which DisplayName finds no string. KeywordAndName then leaves out the colon
// and the name, so "Duplex: Duplex Printing" shrinks to "Duplex" and "None: Off" to "None". The
// run must still succeed, since missing names are not an error.
TEST_F(FeaturesTest, WithoutResourceModulesTheKeywordsStandAlone) {
  const auto data = root_ / "data";
  std::filesystem::create_directories(data / "sample");
  // Only the description texts are copied, the main file and the two with the extension .dxi, and
  // no resource module. The .dxi files cannot be left out along with the modules: an included file
  // that is not found ends the run with an error, as the next test shows. A further include in the
  // sample's main file has to be added to this list.
  for (const char* file : {"KPSAMPLE.dxd", "KPSAMPLE_PAPER.dxi", "KPSAMPLE_MARGINS.dxi"}) {
    std::filesystem::copy_file(SourceDir() / "data" / "sample" / file, data / "sample" / file);
  }
  std::ostringstream out, err;
  ASSERT_EQ(kphost::RunFeatures({root_ / "system", data}, out, err), 0) << err.str();
  // The missing colon is what counts here. With a name found, the text would read "Duplex: Duplex
  // Printing [default None]" and this string would not occur in it.
  EXPECT_NE(out.str().find("Duplex [default None]\n  None\n  DuplexLongEdge\n"), std::string::npos) << out.str();
}

// Checks that a description that cannot be read ends in exit code 1 and one line on err instead of
// an exception that leaves RunFeatures. Only std::invalid_argument is caught there, so a reader
// error of another type would escape and fail this test.
TEST_F(FeaturesTest, ReaderErrorsAreReported) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"*Feature: X\n{\n*Option: A\n", "kphost: cannot read the description: lack of close brace\n"},
      {"*INCLUDE: gone.dxi\n",
       "kphost: cannot read the description: C:\\Windows\\System32\\spool\\drivers\\x64\\3\\gone.dxi is not found\n"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each case gets its own data folder, "data0" and then "data1", while both install into the
    // same system folder. The description is not released between the cases, so the second message
    // also shows that the failed first reading does not answer for the next one.
    const auto data = root_ / ("data" + std::to_string(n++));
    compat::testing::WriteHostFile(data / "sample" / "BROKEN.dxd", c.text);
    std::ostringstream out, err;
    // EXPECT rather than ASSERT, so that a failure in the first case does not keep the second from
    // running.
    EXPECT_EQ(kphost::RunFeatures({root_ / "system", data}, out, err), 1);
    // The whole of err is compared, so a second message or a missing line end would fail as well.
    // The listing in out is not looked at: RunFeatures writes its first line only after the
    // description has been read.
    EXPECT_EQ(err.str(), c.error);
  }
}

}  // namespace
