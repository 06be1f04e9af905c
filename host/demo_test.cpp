/*
 * Runs the demo command in process on the bundled sample data and checks the text it prints, its
 * exit code and the files it leaves. Each test works in a temporary root named after the process
 * id, and the tests that expect an install clear it first, so that they start from a fresh system.
 * The option tests take their cases from a fixed table or from the listing of the features
 * command, and compare the DEVMODE shown before a change with the one shown after it. Several
 * tests release the loaded modules and the description after a run, before the root they came from
 * is removed or filled again. The job's owner comes from the USER variable, which belongs to the
 * whole process, so tests that set it put it back.
 */
#include "host/demo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <unistd.h>

#include <string>
#include <vector>

#include "compat/testing/system.h"
#include "framework/model/description_cache.h"
#include "framework/platform/text_conv.h"
#include "framework/platform/resource_handler.h"
#include "host/features.h"
#include "compat/testing/source_tree.h"

namespace {

using compat::testing::SourceDir;

// With an empty setting the demo makes its own choice, Resolution=DPI1200, which is why the titles
// and numbers below speak of 1200.
TEST(DemoTest, InstallsTheSampleModelAndReadsItBack) {
  const auto root = std::filesystem::temp_directory_path() / ("kp-demo-" + std::to_string(getpid()));
  // A process id can come round again, so a folder left by a run that stopped early is removed
  // before the install.
  std::filesystem::remove_all(root);
  std::ostringstream out, err;
  ASSERT_EQ(kphost::RunDemo({root, SourceDir() / "data", ""}, out, err), 0) << err.str();
  const std::string text = out.str();
  EXPECT_NE(text.find("driver name read back: KP Sample Driver\n"), std::string::npos) << text;
  const std::string prefix = "printer identity: KP Sample Driver:";
  const size_t at = text.find(prefix);
  ASSERT_NE(at, std::string::npos) << text;
  // The identity is what stands between the prefix and the end of its line: the position of the
  // newline less the start and the length of the prefix.
  const std::string uuid = text.substr(at + prefix.size(), text.find('\n', at) - at - prefix.size());
  // 32 hexadecimal digits and 4 hyphens. The size is asserted before the loop, which relies on it
  // for the fixed hyphen positions.
  ASSERT_EQ(uuid.size(), 36u) << uuid;
  for (size_t i = 0; i < uuid.size(); ++i) {
    // The hyphens part the text into groups of 8, 4, 4, 4 and 12 digits, which puts them at 8,
    // then 8 + 5 = 13, 18 and 23.
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    // The digits must be lower case: isxdigit alone would also take A to F.
    EXPECT_TRUE(hyphen ? uuid[i] == '-' : std::isxdigit(static_cast<unsigned char>(uuid[i])) && !std::isupper(uuid[i]))
        << uuid;
  }
  EXPECT_NE(text.find("preconfiguration file: C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KPSAMPLE.cfg"),
            std::string::npos)
      << text;
  EXPECT_TRUE(std::filesystem::exists(root / "C/Windows/System32/spool/drivers/x64/3/KPSAMPLE.cfg"));
  // The sample's colour profile goes into the colour folder, byte for byte,
  // and not among the driver's files.
  const auto installed = root / "C/Windows/System32/spool/drivers/color/KPWIDE.ICC";
  ASSERT_TRUE(std::filesystem::exists(installed));
  EXPECT_EQ(compat::testing::ReadFileBytes(installed),
            compat::testing::ReadFileBytes(SourceDir() / "data/color/KPWIDE.ICC"));
  EXPECT_FALSE(std::filesystem::exists(root / "C/Windows/System32/spool/drivers/x64/3/KPWIDE.ICC"));

  // The default DEVMODE with its first-use defaults applied, then the one
  // changed option.
  const size_t before = text.find("default DEVMODE:\n");
  const size_t after = text.find("after Resolution=DPI1200:\n");
  ASSERT_NE(before, std::string::npos) << text;
  ASSERT_NE(after, std::string::npos) << text;
  ASSERT_LT(before, after);
  // The first part ends where the second title begins, so a value of the changed DEVMODE cannot
  // satisfy a check on the default one. The second part runs to the end of the output.
  const std::string first = text.substr(before, after - before);
  const std::string second = text.substr(after);
  // The plug-in's resolution is the core driver's (the description maps
  // it): the core driver filled the public part from its defaults, and the
  // change reached its option and the public fields of the DEVMODE shown.
  EXPECT_NE(first.find("core driver's keyword Resolution=Option600dpi]"), std::string::npos) << first;
  // One choice is checked in two places, the core driver's option and the public fields: 600 in
  // both before the change, 1200 in both after it.
  EXPECT_NE(first.find("dmPrintQuality 600, dmYResolution 600\n"), std::string::npos) << first;
  EXPECT_NE(second.find("core driver's keyword Resolution=Option1200dpi]"), std::string::npos) << second;
  EXPECT_NE(second.find("dmPrintQuality 1200, dmYResolution 1200\n"), std::string::npos) << second;
  // These hold before and after alike: changing the resolution must neither clear the public
  // fields nor touch copies and duplex.
  for (const std::string& block : {first, second}) {
    EXPECT_EQ(block.find("dmFields 0x00000000"), std::string::npos) << block;
    EXPECT_NE(block.find("dmCopies 1,"), std::string::npos) << block;
    EXPECT_NE(block.find("dmDuplex 1,"), std::string::npos) << block;
  }
  for (const std::string& block : {first, second}) {
    EXPECT_NE(block.find("dmICMIntent 1\n"), std::string::npos) << block;
    EXPECT_NE(block.find("initialFlag 0"), std::string::npos) << block;
    EXPECT_NE(block.find("core driver's keyword Duplex=NONE]"), std::string::npos) << block;
  }
  std::filesystem::remove_all(root);
}

// A code of 0 means the text is looked for in the output, a code of 2 means it is looked for in
// the errors. The malformed settings are refused before a system is made, the unknown names after
// the sample is installed.
TEST(DemoTest, OptionToChangeIsCheckedAndApplied) {
  const auto root = std::filesystem::temp_directory_path() / ("kp-demo-set-" + std::to_string(getpid()));
  struct Case {
    const char* set;
    int code;
    const char* shown;  // in the output, or in the errors for a failure
  };
  // The message for an unknown feature is compared whole, with the names in the description's
  // order. A feature added to, removed from or moved in the sample's description therefore needs
  // the same change in this list.
  const Case cases[] = {
      {"Resolution=DPI600", 0, "after Resolution=DPI600:\n"},
      // Where the option lands: the core driver's option and the public
      // field, also for a field the plug-in writes (merged into the core).
      {"Orientation=Landscape", 0, "core driver's keyword Orientation=LANDSCAPE_CC90]"},
      {"Orientation=Landscape", 0, "    dmOrientation 2,"},
      {"Duplex=DuplexLongEdge", 0, "core driver's keyword Duplex=VERTICAL]"},
      {"Duplex=DuplexLongEdge", 0, "dmDuplex 2,"},
      {"Resolution", 2, "--set takes FEATURE=OPTION"},
      {"=600dpi", 2, "--set takes FEATURE=OPTION"},
      {"Resolution=", 2, "--set takes FEATURE=OPTION"},
      // Unknown names are named, with the valid ones.
      {"NoSuchFeature=On", 2,
       "(the features: PaperSize, InputBin, MarginsDialog, SpecifyMargins, MarginsEntryList, "
       "MarginsEntry_OtherSize, MarginsEntry1_PaperSize, MarginsEntry1_Left, MarginsEntry1_Right, "
       "MarginsEntry1_Top, MarginsEntry1_Bottom, MarginsEntry2_PaperSize, MarginsEntry2_Left, "
       "MarginsEntry2_Right, MarginsEntry2_Top, MarginsEntry2_Bottom, MarginsEntry3_PaperSize, "
       "MarginsEntry3_Left, MarginsEntry3_Right, MarginsEntry3_Top, MarginsEntry3_Bottom, "
       "MarginsEntry4_PaperSize, MarginsEntry4_Left, MarginsEntry4_Right, MarginsEntry4_Top, "
       "MarginsEntry4_Bottom, MarginsEntry5_PaperSize, MarginsEntry5_Left, MarginsEntry5_Right, "
       "MarginsEntry5_Top, MarginsEntry5_Bottom, MarginsEntry6_PaperSize, MarginsEntry6_Left, "
       "MarginsEntry6_Right, MarginsEntry6_Top, MarginsEntry6_Bottom, Margins_Left, Margins_Right, "
       "Margins_Top, Margins_Bottom, TrimmerDialog, BookletTrim, TrimWidth, StandardPaperSize, "
       "TrimWidthLongEdgeSize, IsOpenTrimmerSquareFoldDialog, Units_Millimeter, Units_Inches, Units_Points, "
       "InputRange, Duplex, Orientation, Resolution, CustomPageWidth, "
       "CustomPageLength, PDLKind, JobOwnerName_User, DontSubstiture, MoreSettingsDialog, PaperGroupTitle, DocumentNote, "
       "OwnerNote, ModelNameText, PrinterDescription, ImageType, ImageQuality, ImageAdjustmentMode, "
       "DeviceInformationDialog, GetPrinterInformationButton, "
       "SpecialPagesSummary, CoverOptions, "
       "CoverPrintingOptions, BackCoverPrintingOptions, SPPaperSize, SPPaperSize2nd, SPPaperColor, "
       "SPPaperColor2nd, SPPaperType, SPPaperType2nd, SPTray8Inserter, SPTray8Inserter2nd, InsertOptions, "
       "ExceptionDuplex, Units, DecimalComma, NumberInSequence, Parentheses_Left, Parentheses_Right, "
       "InsertPages, ExceptionPages, InsertQuantity, SPCustomPageWidth, SPCustomPageLength, "
       "SPCustomPageWidth2nd, SPCustomPageLength2nd, SPPaperSizeNoChange, SPPaperColorNoChange, "
       "SPPaperTypeNoChange, ExceptionDuplexNoChange, IsOpenAddCoversDialog, IsOpenAddInsertsDialog, "
       "IsOpenAddExceptionsDialog, SpecialPagesOK, SpecialPagesDefaults, SPPaperSummaryText, SPCoverSelectPaper, "
       "SPBackCoverSelectPaper, SPInsertSelectPaper, SPExceptionSelectPaper, SPKeepPaperEntry, SPPaperInTraysEntry, "
       "SPCoverCustomSize, SPBackCoverCustomSize, CustomFormName, CustomFormWidth, CustomFormLength, ShareCustomForm, "
       "AddCustomForm, CustomFormListView, CustomFormSizeInfo, SaveCustomForm, DeleteCustomForm, "
       "IsCustomDlgReadyToClose, CustomFormInfo, CustomFormPreview, CustomFormOK, CustomFormCancel, "
       "pfsst_FeatureSet, InstallableOptionList, "
       "HardDisk, "
       "RamDisk, DuplexOption, InstalledMemory, GetTrayInfomation, ADCResult, NetworkAddress, Watermark, "
       "WaterMarkDefaultList, wmName, wmType, wmTimeFormat, wmText, wmBitmap, wmLogfont, wmColor, wmAngle, "
       "wmScale, wmDensity, wmPosition, wmHorizontal, wmVertical, wmBorder, wmRepeatOnWholePage, "
       "wmPreviewPaperSize, wmPreviewOrientation, wmPreviewInColor, NewWatermarkDialog, MultipleUp, "
       "WatermarkOptions, WatermarkFirstPageOnly, MirroringImage, HFUserNameToPrint, HFUserNamePosition, "
       "HFUserIDToPrint, HFUserIDPosition, HFDocNameToPrint, HFDocNamePosition, HFPageNumberToPrint, "
       "HFPageNumberPosition, HFDateToPrint, HFDatePosition, HFTimeToPrint, HFTimePosition, HFFont, HFFontSize, "
       "HFFontBold, HFFontItalic, HFFontColor, "
       "IsNewWatermark, IsOpenWatermarkDialog, wmOldName, wmOpenStampColor, wmOpenStampFont, wmOpenSelectBitmap, "
       "WatermarkDefaults, WatermarkSummary, SelectWatermarkMenu, EditWatermarkDialog, DeleteWatermark, ImageOrder, "
       "Copies, "
       "Collate, PagesPerSheet, Zoom, ZoomPercent, ReverseOrder, SlipSheets, DeviceCollate, "
       "ManualDuplex, pfsst_ManualDuplex, FavoriteDefaultList, FavoriteNameEdit, "
       "FavoriteCurrentSelName, IsFavoriteChanged, FavoriteNameSelect, FavoriteCommentSave, SelectFavoriteName, "
       "SettingName, SettingNameSelect, SaveSettingDialog, SavePSSettingDialog, LoadSettingDialog, DeleteSetting, "
       "SaveSettingButton, SecurePrintPassword, Favorites, FavoriteList, FavoriteCommentEdit, FavoriteUp, "
       "FavoriteDown, FavoriteDelete, OpenFavoriteFileRead, OpenFavoriteFileSave, FavoriteFileType, "
       "FavoriteFileFilter, EditSettingDialog, Finisher, pfsst_ImagerType, "
       "SP_CNST_6626_2HOLES, SP_CNST_7108_2HOLES, SP_CNST_6697_2HOLES, SP_CNST_6700_2HOLES, SP_CNST_7031, "
       "SaveToner, NupPageOrder, NupFrames, LayoutKind, PosterSize, BookletSets, TTOption, ImageCompression, "
       "SP_CNST_6621, SP_CNST_6627, SP_CNST_6628, SP_CNST_6634, SP_CNST_6618_OPTION, SP_CNST_7915, "
       "SP_CNST_SC16251, CopyCount, IsDeltaPosActive, IsDefultCancelBtnDown, OutputColor, PaperMenu, "
       "ColorAdjustMode, ColorAdjustTarget, ColorBrightness, ColorSaturation, ColorContrast, ColorCorrection, "
       "ProColorTemperature, ProGammaCorrection, ColorProfileUse, ColorProfile, AccountingSystem, "
       "AccountIDSelection, AccountMode, AccountPopup_User, SelectAccountingID, PJLInfo, pfsst_QPIF_SpecialPages, "
       "PaperType, PaperColor, MarginShiftDialog, "
       "MarginShiftSide1, MarginShiftSide2, FitToNewPage, OutputPaperSize, BypassPaperType, "
       "pfsst_FeedDirection, WayfindDialog, WayfindStatus, WayfindObjectType, WayfindPaperSize, "
       "WayfindPaperType, WayfindSourceTray, WayfindGuidance, BypassFeedOrienation, TrayFeedOrienation, "
       "WayfindStepPicture, WayfindBack, WayfindNext, WayfindFinish, ApplicationZoom, SpecifyZoomValue, "
       "PrintPositionTitle, SpecifyPrintPosition, PrintPosition, AdjustPrintPosition, LeftRightShift, "
       "UpDownShift, ImageShiftSummary, SpecialPagesNote, SpecialPagesList, SpecialPagesEdit, SpecialPagesDelete, "
       "SpecialPagesDeleteAll, SpecialPagesUndo, IncreasePageOrder, DecreasePageOrder, AddCovers, AddInserts, "
       "AddExceptions, SpecialPagesHelp, "
       "OffsetStacking, OffsetPageCount, OffsetSetCount, UseDocumentMonitor, "
       "OpenVersions, Defaults, Help, ActSetup, UsedPSMemory, JobTimeOut, WaitTimeOut, MinFontSizeAsOutline, "
       "MaxFontSizeAsBitmap, DevmodeEmulationDisplaySwitch, JobType, SecurePrintUserID, SecurePrintPasscode, "
       "DocEventCreateJobType, PaperSummary, FinishingSummary, SelectPaperMenu, PosterBookletDialog, "
       "CustomPaperSizeDialog, SpecialPagesDialog, CenterMarginWidth, CenterMarginInfo, JobOwnerName_Popup, MinDigitPasscode, "
       "LoadSetting, JobNote, DisplayPreviousAccountSettings_Admin, "
       "DisplayPreviousAccountSettings_User, PageLayout, PosterMode, ImageRotation, StapleInMenu, 1Staple, "
       "EnableMixSizePrint, MixedSizePicture, MixedSizeSettingsDialog, IsOpenMixSizeDialog, MixPageSize, "
       "MixSizeInfo_A, MixSizeInfo_B, "
       "MixPageOrientation, PunchHoleInMenu, FoldingType, Divide, BookletFinishing, SheetsPerSubsets, "
       "MaxBookletNumber, BookletCreationDialog, OHPInsertEnabled, InsertSeparators, "
       "SeparatorsCoversDialog, SeparatorLocations, "
       "IsOpenSeparatorsCoversDialog, SeparatorLocation01, SeparatorLocation02, SeparatorLocation03, "
       "SeparatorLocation04, SeparatorLocation05, SeparatorLocation06, SeparatorLocation07, SeparatorLocation08, "
       "SeparatorLocation09, SeparatorLocation10, SeparatorLocation11, SeparatorLocation12, SeparatorLocation13, "
       "SeparatorLocation14, SeparatorLocation15, SeparatorLocation16, SeparatorLocation17, SeparatorLocation18, "
       "SeparatorLocation19, SeparatorLocation20, AccountingDialog, ColorProfilesDialog, ProFileSettings, "
       "ProfileMonitor, ProfileInputImage, MonitorICCSetting, InputImageICCSetting, ProFileBrowseTitle, "
       "ProFileBrowseButton, RegisterForm, FormBrowseFilter, FormBrowseTitle, FormFolder, FormOverlayName, "
       "InvokeBidi, BiDirectionalCommunication, BidiLinkPicture, CorporationPicture, AboutDialog, AboutText, "
       "CorporateLogo, ExecuteWebSite, FileNameOneTime; the core driver's own: "
       "ColorMode, MediaType, PageProtect, Memory)\n"},
      {"Duplex=Sideways", 2, "kphost: Duplex has no option Sideways (its options: None, DuplexLongEdge, DuplexShortEdge)\n"},
  };
  for (const Case& c : cases) {
    // Each case installs into an empty root, so a setting stored by the case before it cannot pass
    // for the result of this one.
    std::filesystem::remove_all(root);
    std::ostringstream out, err;
    EXPECT_EQ(kphost::RunDemo({root, SourceDir() / "data", c.set}, out, err), c.code) << c.set << err.str();
    // The reference is bound to a temporary string, which then lives as long as the reference
    // does, to the end of this pass of the loop.
    const std::string& where = c.code == 0 ? out.str() : err.str();
    EXPECT_NE(where.find(c.shown), std::string::npos) << c.set << ": " << where;
    // A refused name: one line, the first on the errors.
    if (c.code == 2) {
      // Searching backwards from position 0 can match at the very start alone, so this asks
      // whether the errors begin with the prefix.
      EXPECT_EQ(where.rfind("kphost: ", 0), 0u) << where;
    }
    // Refused: nothing shown.
    if (c.code == 2) {
      // For an unknown name the demo has already produced several lines by the time it refuses.
      // They are held back until the exit code is known and dropped for 2.
      EXPECT_EQ(out.str(), "") << c.set;
    }
  }
  std::filesystem::remove_all(root);
}

// The part of the output from `title` to the next block (the first line
// left out); empty when there is no such block.
std::string Block(const std::string& text, const std::string& title, const std::string& next) {
  // The title is passed with its newline, so the part returned starts on the line below it.
  const size_t at = text.find(title);
  if (at == std::string::npos) return {};
  const size_t body = at + title.size();
  // The search for the next block starts behind the title, so a word of the title cannot end it.
  // When there is no next block the count becomes huge and substr takes everything up to the end
  // of the text.
  return text.substr(body, text.find(next, body) - body);
}

// Every feature and option `kphost features` lists can be set in the demo;
// an option other than the default shows in the DEVMODE shown. The options
// are dealt out to kOptionShards tests, which run side by side.
constexpr int kOptionShards = 8;

// The parameter is the number of the shard, from 0 to kOptionShards - 1.
class DemoOptionShardTest : public ::testing::TestWithParam<int> {};

TEST_P(DemoOptionShardTest, EveryListedOptionCanBeSet) {
  const int shard = GetParam();
  // The shard's number is part of the folder's name as well as the process id, because shards run
  // by one process share that id and would otherwise clear each other's root.
  const auto root = std::filesystem::temp_directory_path() /
                    ("kp-demo-all-" + std::to_string(getpid()) + "-" + std::to_string(shard));
  std::filesystem::remove_all(root);
  std::ostringstream listing, listingErr;
  // The options to try are read from the command's printed listing, so a change to the format of
  // that listing has to be followed by the parsing below.
  ASSERT_EQ(kphost::RunFeatures({root, SourceDir() / "data"}, listing, listingErr), 0) << listingErr.str();
  // The listing was made from the files in this root, which the loop below removes and installs
  // again. Its modules and description are let go before that happens.
  Kppf::CResourceAccess::ReleaseModules();
  Kppf::CDXDSingleton::ReleaseDescription();
  // isDefault decides what is expected later: setting the default must leave the DEVMODE as it
  // was, setting anything else must change it.
  struct Listed {
    std::string feature, option;
    bool isDefault;
  };
  std::vector<Listed> listed;
  std::istringstream lines(listing.str());
  std::string line, feature, defaultOption;
  // Both flags describe the feature being read and are set anew at each feature line. Before the
  // first one, the empty name makes closeFeature do nothing.
  bool hasOptions = true;
  bool hasDefault = true;
  // Whether a feature has a list is known once the lines after it have been read, so this runs
  // when the next feature starts and once more after the loop.
  auto closeFeature = [&] {
    // A feature without a list takes a text, or another number when its
    // default is one (an integer setting); one without a default either (a
    // label's text) holds no setting.
    if (feature.empty() || hasOptions || !hasDefault) return;
    int32_t number = 0;
    const bool numeric = Kppf::ParseSignedDecimal(defaultOption.c_str(), number);
    // The value has to differ from the default for the later comparison to mean something: a
    // default of 25 is tried as 26, a text becomes alice.
    listed.push_back({feature, numeric ? std::to_string(number + 1) : "alice", false});
  };
  while (std::getline(lines, line)) {
    if (line.rfind("description:", 0) == 0) continue;
    // The layout of the sheets follows the features.
    if (line.rfind("layout ", 0) == 0) break;
    // Two spaces at the start mark an option of the feature last read; a line without them starts
    // a new feature.
    if (line.rfind("  ", 0) == 0) {
      // The keyword lies between the indent and the colon: "  DPI1200: 1200 dpi" gives DPI1200. A
      // line without a colon is taken whole after its indent.
      const std::string option = line.substr(2, line.find(':') == std::string::npos ? std::string::npos : line.find(':') - 2);
      listed.push_back({feature, option, option == defaultOption});
      hasOptions = true;
      continue;
    }
    // The feature before this line is finished first, while its name, default and flags are still
    // in place.
    closeFeature();
    // A button's feature holds no setting to set, nor does a feature of
    // neither options nor input (a value of bytes, a name for texts).
    if (line.find(" [action ") != std::string::npos || line.find(" [no option or text to set]") != std::string::npos) {
      // With the name cleared, the next call of closeFeature adds nothing for this feature.
      feature.clear();
      continue;
    }
    // The keyword ends at its display name's colon, or at the first
    // bracket of a feature without one.
    feature = line.substr(0, std::min(line.find(':'), line.find(' ')));
    const size_t d = line.find("[default ");
    // 9 is the length of "[default " with its space, so "[default DPI600]" gives DPI600.
    defaultOption = d == std::string::npos ? "" : line.substr(d + 9, line.find(']', d) - d - 9);
    // Kept apart from the text, because a default that is empty and no default at all both leave
    // the text empty.
    hasDefault = d != std::string::npos;
    hasOptions = false;
  }
  // No further feature line follows the last feature, so it is finished here, whether the loop
  // ended at the layout or at the end of the listing.
  closeFeature();
  // A listing that could not be parsed would leave the loop below with nothing to do and the test
  // would pass; this lower bound makes it fail instead.
  ASSERT_GE(listed.size(), 10u) << listing.str();

  // Each shard starts at its own number and steps by the number of shards: shard 3 takes the
  // options 3, 11, 19 and so on, and no two shards share one.
  for (size_t i = static_cast<size_t>(shard); i < listed.size(); i += kOptionShards) {
    const Listed& l = listed[i];
    const std::string set = l.feature + "=" + l.option;
    std::filesystem::remove_all(root);
    std::ostringstream out, err;
    ASSERT_EQ(kphost::RunDemo({root, SourceDir() / "data", set}, out, err), 0) << set << ": " << err.str();
    Kppf::CResourceAccess::ReleaseModules();
    Kppf::CDXDSingleton::ReleaseDescription();
    const std::string text = out.str();
    const std::string before = Block(text, "default DEVMODE:\n", "after ");
    const std::string after = Block(text, "after " + set + ":\n", "job header");
    // An empty part means a title was not found. Two empty parts would compare equal, so this is
    // asserted before the comparison.
    ASSERT_FALSE(before.empty()) << set << "\n" << text;
    ASSERT_FALSE(after.empty()) << set << "\n" << text;
    if (l.isDefault) {
      EXPECT_EQ(after, before) << set;
    } else {
      // This shows that the setting reached something displayed, not where it landed; the places
      // are checked for chosen options in the other tests.
      EXPECT_NE(after, before) << set;
    }
  }
  std::filesystem::remove_all(root);
}

// The end of the range is left out, so the shards are 0 to 7.
INSTANTIATE_TEST_SUITE_P(Shards, DemoOptionShardTest, ::testing::Range(0, kOptionShards));

// USER set to `name` for the object's lifetime.
class ScopedUser {
 public:
  explicit ScopedUser(const char* name) {
    const char* saved = std::getenv("USER");
    // Remembers whether the variable existed, because restoring an unset variable as an empty one
    // would not be the same environment.
    had_ = saved != nullptr;
    // The text is copied before setenv runs, since the pointer getenv returned may no longer be
    // good after it.
    if (had_) saved_ = saved;
    setenv("USER", name, 1);
  }
  ~ScopedUser() {
    if (had_) {
      setenv("USER", saved_.c_str(), 1);
    } else {
      unsetenv("USER");
    }
  }

 private:
  bool had_ = false;
  std::string saved_;
};

// The lines come without their newlines, and a newline at the end of the text adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A changed option shows once, by the description's names (keyword and
// display name, as `kphost features` lists them); the core driver's own
// spelling of it shows only with its label, never as a second bare one.
TEST(DemoTest, AChangedOptionShowsOneSpelling) {
  const auto root = std::filesystem::temp_directory_path() / ("kp-demo-names-" + std::to_string(getpid()));
  struct Case {
    const char* set;
    const char* feature;  // the description's keyword: display name
    const char* option;   //   and those of the option set
    const char* core;     // the core driver's keyword=option for it
  };
  const Case cases[] = {
      {"Resolution=DPI1200", "Resolution: Resolution", "DPI1200: 1200 dpi", "Resolution=Option1200dpi"},
      // The DEVMODE keeps the tray as its public number, shown as the option
      // whose *DdmMap: it is.
      {"InputBin=Tray1", "InputBin: Paper Source", "Tray1: Tray 1", "InputBin=TRAY1"},
      {"Orientation=Landscape", "Orientation: Orientation", "Landscape: Landscape", "Orientation=LANDSCAPE_CC90"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(root);
    std::ostringstream out, err;
    ASSERT_EQ(kphost::RunDemo({root, SourceDir() / "data", c.set}, out, err), 0) << c.set << err.str();
    Kppf::CResourceAccess::ReleaseModules();
    Kppf::CDXDSingleton::ReleaseDescription();
    const std::string text = out.str();
    const std::string after = Block(text, "after " + std::string(c.set) + ":\n", "job header");
    // The feature stands on its own line, indented by four, and the option on the next, indented
    // by six. The bracket that follows opens the note on where the value is kept.
    const std::string shown = "    " + std::string(c.feature) + "\n      " + c.option + "  [";
    const size_t at = after.find(shown);
    EXPECT_NE(at, std::string::npos) << c.set << "\n" << text;
    // The second search starts one character behind the first match, so it finds a repeat and not
    // the same place again.
    EXPECT_EQ(after.find(shown, at + 1), std::string::npos) << c.set << "\n" << text;
    const std::string core = c.core;
    const std::string label = "core driver's keyword " + core;
    EXPECT_NE(after.find(label), std::string::npos) << c.set << "\n" << text;
    // The equals sign stays with the keyword: "Resolution=Option1200dpi" parts into "Resolution="
    // and "Option1200dpi". A line with the description's "Resolution: Resolution" is therefore not
    // taken for the core driver's spelling.
    const std::string coreFeature = core.substr(0, core.find('=') + 1), coreOption = core.substr(core.find('=') + 1);
    // Goes through the whole output, the default DEVMODE and the job header included, not just the
    // changed part.
    for (const std::string& line : Lines(text)) {
      if (line.rfind("after ", 0) == 0) continue;  // the title repeats the command line
      // The comparison respects case, which keeps the core driver's TRAY1 apart from the
      // description's Tray1.
      if (line.find(coreOption) != std::string::npos) {
        EXPECT_NE(line.find(label), std::string::npos) << c.set << ": unlabelled: " << line;
      }
      if (line.find(coreFeature) != std::string::npos) {
        EXPECT_NE(line.find("core driver's keyword " + coreFeature), std::string::npos)
            << c.set << ": unlabelled: " << line;
      }
    }
  }
  std::filesystem::remove_all(root);
}

// An owner name entered for the job shows where it is kept: in none of the
// DEVMODE's parts, with the user's own settings. The sample turns on no job
// accounting, so its job header names the login user, never the entered
// owner.
TEST(DemoTest, TheEnteredOwnerNameShowsWhereItIsKept) {
  const auto root = std::filesystem::temp_directory_path() / ("kp-demo-owner-" + std::to_string(getpid()));
  std::filesystem::remove_all(root);
  // Set before the demo runs, because the host system reads the login name once, when it is made.
  const ScopedUser user("kp-tester");
  std::ostringstream out, err;
  ASSERT_EQ(kphost::RunDemo({root, SourceDir() / "data", "JobOwnerName_User=alice"}, out, err), 0) << err.str();
  Kppf::CResourceAccess::ReleaseModules();
  Kppf::CDXDSingleton::ReleaseDescription();
  const std::string text = out.str();
  const std::string before = Block(text, "default DEVMODE:\n", "after ");
  const std::string after = Block(text, "after JobOwnerName_User=alice:\n", "job header");
  const std::string feature = "    JobOwnerName_User: User Name\n      ";
  const std::string kept = " (a text)  [not in the DEVMODE: one of the user's own settings]\n";
  // The same feature and note must show both times, with the empty text before the change and the
  // entered name after it.
  EXPECT_NE(before.find(feature + "\"\"" + kept), std::string::npos) << text;
  EXPECT_NE(after.find(feature + "\"alice\"" + kept), std::string::npos) << text;
  // Nothing else of the DEVMODE changed.
  std::string rest = after;
  // The entered name with its two quotes is 7 characters long. Putting the empty text back in its
  // place must give the earlier block again, character for character, which proves that nothing
  // else changed.
  rest.replace(rest.find("\"alice\""), 7, "\"\"");
  EXPECT_EQ(rest, before) << text;
  const size_t header = text.find("job header");
  ASSERT_NE(header, std::string::npos) << text;
  EXPECT_NE(text.find("@LUNA=kp-tester\"", header), std::string::npos) << text;
  // Searched from the job header on, since the name rightly shows in the DEVMODE above it.
  EXPECT_EQ(text.find("alice", header), std::string::npos) << text;
  std::filesystem::remove_all(root);
}

// The jobs' owner is the user who runs kphost.
TEST(DemoTest, TheLoginUserOwnsTheJob) {
  const auto root = std::filesystem::temp_directory_path() / ("kp-demo-user-" + std::to_string(getpid()));
  std::filesystem::remove_all(root);
  const char* saved = std::getenv("USER");
  // Copied into a string of its own, because the variable is changed before the old value is
  // needed again.
  const std::string previous = saved ? saved : "";
  setenv("USER", "kp-tester", 1);
  std::ostringstream out, err;
  const int code = kphost::RunDemo({root, SourceDir() / "data", ""}, out, err);
  // USER is put back before the first ASSERT, which would otherwise leave the test with the
  // changed name still set for the tests after it.
  if (saved) {
    setenv("USER", previous.c_str(), 1);
  } else {
    unsetenv("USER");
  }
  ASSERT_EQ(code, 0) << err.str();
  // The newline after the closing quote makes sure the owner is the last thing on its line.
  EXPECT_NE(out.str().find("@LUNA=kp-tester\"\n"), std::string::npos) << out.str();
  std::filesystem::remove_all(root);
}

TEST(DemoTest, MissingDataFolderIsAnError) {
  const auto root = std::filesystem::temp_directory_path() / ("kp-demo-missing-" + std::to_string(getpid()));
  std::ostringstream out, err;
  // The data folder lies inside the root and is never made. The install fails when it lists the
  // sample's files, and that is a failed step, answered with 1, not a refused option, answered
  // with 2.
  EXPECT_EQ(kphost::RunDemo({root, root / "no-such-data", ""}, out, err), 1);
  EXPECT_NE(err.str().find("cannot read"), std::string::npos) << err.str();
  // The failed run can still leave something behind, since the driver directory is created before
  // the data folder is read.
  std::filesystem::remove_all(root);
}

}  // namespace
