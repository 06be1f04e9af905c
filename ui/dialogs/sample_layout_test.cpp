// The bundled sample model's layout, read as the plug-in reads it: every
// page and control, its bound features, strings and dialog-template items.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "compat/testing/dialog.h"
#include "compat/testing/source_tree.h"
#include "compat/testing/test_system.h"
#include "framework/model/device_description_binary.h"
#include "framework/model/device_description_plugin_bin.h"
#include "framework/model/dxd_tree.h"
#include "framework/platform/resource_handler.h"
#include "framework/platform/text_conv.h"
#include "framework/testing/fake_model_mgr.h"
#include "framework/testing/resource_module_fixture.h"
#include "ui/dialogs/layout_handler.h"

namespace sheetui {
namespace {

using Kppf::testing::kResourceDriverDir;
using Names = std::list<std::string>;

class SampleLayoutTest : public Kppf::testing::ResourceModuleTest {
 protected:
  void SetUp() override {
    const auto sample = compat::testing::SourceDir() / "data" / "sample";
    for (const char* file : {"KPSAMPLE.dxd", "KPSAMPLE_PAPER.dxi", "KPSAMPLE_MARGINS.dxi", "KPSMPRES.DLL", "KPSAMPLE.DLL",
                             "KPSMPLAY.DLL"}) {
      const std::string bytes = compat::testing::ReadHostFile(sample / file);
      ASSERT_FALSE(bytes.empty()) << (sample / file);
      Place(Kppf::Utf8ToWide(file), bytes);
    }
    Kppf::CDxdTree tree(kResourceDriverDir + u"\\KPSAMPLE.dxd");
    Kppf::DeviceDescriptionBinary binary;
    ASSERT_TRUE(binary.Build(tree));
    description_ = std::make_unique<Kppf::CDeviceDescription_PlugIn_bin>(std::move(binary));
    description_->SetBaseDirectory(kResourceDriverDir + u"\\KPSAMPLE.dxd");
    resources_ = std::make_unique<Kppf::CResourceHandler>(description_->GetBaseDirectory());
    ASSERT_TRUE(handler_.Initialize(description_.get(), &model_));
  }

  // The features of the model: the description's top-level features but
  // the pseudo-feature of the resource modules.
  std::set<std::string> ModelFeatures() {
    std::list<std::string> names;
    description_->GetChildValues(nullptr, names, "*Feature:", false);
    std::set<std::string> features(names.begin(), names.end());
    features.erase("RESDLL");
    return features;
  }

  // The ids of the items of dialog template `id` of `module`; fails the
  // test when the module has no such template or it does not parse.
  std::set<int> TemplateItems(const std::u16string& module, UINT id) {
    std::set<int> ids;
    HMODULE handle = resources_->FindResourceModule(module, id, RT_DIALOG);
    EXPECT_NE(handle, nullptr) << id;
    if (!handle) return ids;
    HRSRC found = FindResourceW(handle, MAKEINTRESOURCEW(id), RT_DIALOG);
    EXPECT_NE(found, nullptr) << id;
    if (!found) return ids;
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(handle, found)));
    compat::DialogTemplate parsed;
    std::string error;
    EXPECT_TRUE(compat::ParseDialogTemplate(std::string_view(bytes, SizeofResource(handle, found)), parsed, error))
        << id << ": " << error;
    for (const compat::DialogItemTemplate& item : parsed.items) ids.insert(item.id);
    return ids;
  }

  // The string that the item's `kind` entry names: it must resolve to the
  // layout module and be a non-empty string of it.
  void ExpectString(const std::string& item, const char* kind) {
    std::u16string module;
    UINT id = 0;
    ASSERT_TRUE(handler_.GetResource(item, kind, module, id)) << item << " " << kind;
    EXPECT_EQ(module, u"KPSMPLAY.DLL") << item;
    std::u16string text;
    EXPECT_TRUE(resources_->LoadString(module, id, text)) << item << " string " << id;
    EXPECT_FALSE(text.empty()) << item;
  }

  Kppf::testing::ScriptedModelMgr model_;
  std::unique_ptr<Kppf::CDeviceDescription_PlugIn_bin> description_;
  std::unique_ptr<Kppf::CResourceHandler> resources_;
  CLayoutHandler handler_;
};

TEST_F(SampleLayoutTest, SheetsListTheirTabsAndTheDialogBelowTheBasicTab) {
  Names names;
  ASSERT_TRUE(handler_.EnumTabs("DOCPROP", names));
  EXPECT_EQ(names, (Names{"TAB_T002_Basic", "TAB_T004_Layout", "TAB_T005_Graphics", "TAB_T014_WatermarkForm",
                          "TAB_T010_SpecialPages", "TAB_T009_Color", "TAB_T007_Advanced",
                          "TAB_T003_PaperOutput", "TAB_T013_Basic", "TAB_T019_General",
                          "TAB_T006_LayoutWatermark"}));
  names.clear();
  ASSERT_TRUE(handler_.EnumTabs("DEVPROP", names));
  EXPECT_EQ(names, (Names{"TAB_T005_Device", "TAB_T008_AdvancedConfiguration", "TAB_T001_Configuration"}));
  names.clear();
  ASSERT_TRUE(handler_.EnumLayoutTree("Root", names, false));
  EXPECT_EQ(names, (Names{"TAB_T002_Basic", "DLG_D004_MoreSettings", "DLG_D028_MarginShift", "DLG_D091_Wayfind",
                          "DLG_D058_SaveSetting", "DLG_D018_SaveSetting", "DLG_D019_LoadSetting",
                          "DLG_D048_EditSetting", "TAB_T004_Layout", "DLG_D071_Margins", "DLG_D059_TrimmerSquareFold", "TAB_T005_Graphics",
                          "TAB_T014_WatermarkForm", "DLG_D026_EditWatermark", "TAB_T010_SpecialPages", "TAB_T009_Color",
                          "DLG_D241_ColorProfiles", "CTAB_C002_ProFileSettings", "TAB_T007_Advanced", "DLG_D043_SpecifyPage", "DLG_D044_SpecifyCollate",
                          "TAB_T003_PaperOutput", "DLG_D010_MixedSizeSettings", "DLG_D029_About", "TAB_T013_Basic",
                          "DLG_D002_SecurePrint", "DLG_D016_BookletCreation",
                          "DLG_D008_SeparatorsCovers", "DLG_D001_Accounting", "TAB_T019_General",
                          "TAB_T006_LayoutWatermark", "TAB_T005_Device",
                          "DLG_D038_DeviceInformation", "TAB_T008_AdvancedConfiguration", "TAB_T001_Configuration",
                          "DLG_D030_EnterUserDetails"}));
  std::u16string list;
  ASSERT_TRUE(handler_.GetResourceDllName("Layout", list));
  EXPECT_EQ(list, u"KPSMPLAY.DLL");
  names.clear();
  ASSERT_TRUE(handler_.EnumResourceDlls(names));
  EXPECT_EQ(names, (Names{"KPSMPLAY.DLL", "KPSMPRES.DLL,KPSAMPLE.DLL"}));
}

// Every page and every control below it: its features are the model's, its
// strings are the layout module's, and its template items are items of its
// page's dialog template. A tree page of the common sheet has no template:
// its nodes and buttons have no items.
TEST_F(SampleLayoutTest, EveryItemResolvesToTheModelAndTheLayoutModule) {
  const std::set<std::string> features = ModelFeatures();
  std::set<std::string> bound;
  std::set<int32_t> types;
  std::set<std::string> controls;
  Names pages;
  for (const char* hierarchy : {"DOCPROP", "DEVPROP"}) ASSERT_TRUE(handler_.EnumTopLevels(hierarchy, pages));
  constexpr size_t kSamplePagesAndDialogs = 36;
  ASSERT_EQ(pages.size(), kSamplePagesAndDialogs);
  for (const std::string& page : pages) {
    SCOPED_TRACE(page);
    EXPECT_EQ(handler_.GetLayoutLevel(page), 1);
    Names top;
    handler_.EnumLayout(page, top, true);
    // A tree page of the common sheet: a tree and no template of its own (a
    // dialog's tree view is an item of the dialog's template).
    std::u16string module;
    UINT templateId = 0;
    const bool hasTemplate = handler_.GetResource(page, "Resource", module, templateId);
    const bool treePage = !hasTemplate && std::any_of(top.begin(), top.end(), [&](const std::string& item) {
      return handler_.GetLayoutTypeID(item) == 27;
    });
    std::set<int> items;
    if (!treePage) {
      ASSERT_TRUE(hasTemplate);
      EXPECT_EQ(module, u"KPSMPLAY.DLL");
      items = TemplateItems(module, templateId);
    }
    ExpectString(page, "Name");
    std::set<int> used;

    // Depth first through the page's groups and controls.
    Names pending;
    handler_.EnumLayout(page, pending, true);
    while (!pending.empty()) {
      const std::string control = pending.front();
      pending.pop_front();
      SCOPED_TRACE(control);
      EXPECT_TRUE(controls.insert(control).second) << "met twice";
      types.insert(handler_.GetLayoutTypeID(control));
      std::vector<std::string> list;
      handler_.GetFeatureList(control, list);
      for (const std::string& feature : list) {
        // The one text of a feature other models have, which this model's
        // page hides.
        if (feature == "FirmwareVersionText") {
          EXPECT_FALSE(features.count(feature));
          continue;
        }
        EXPECT_TRUE(features.count(feature)) << feature << " is not a feature of the model";
        bound.insert(feature);
      }
      for (const char* kind : {"Resource", "Title"}) {
        UINT id = 0;
        std::u16string itemModule;
        if (!handler_.GetResource(control, kind, itemModule, id)) {
          if (!treePage) EXPECT_STRNE(kind, "Resource") << "a control without a template item";
          continue;
        }
        EXPECT_EQ(itemModule, u"KPSMPLAY.DLL");
        EXPECT_TRUE(items.count(static_cast<int>(id))) << kind << " " << id << " is not an item of " << templateId;
        EXPECT_TRUE(used.insert(static_cast<int>(id)).second) << id << " is used twice";
      }
      std::u16string nameModule;
      UINT nameId = 0;
      if (handler_.GetResource(control, "Name", nameModule, nameId)) ExpectString(control, "Name");
      Names children;
      handler_.EnumLayout(control, children, true);
      pending.splice(pending.begin(), children);
    }
  }
  std::set<std::string> expected{"BookletTrim", "CopyCount", "DocumentNote", "Duplex", "InputBin",
                                  "JobOwnerName_User", "MarginShiftDialog", "MarginShiftSide1", "MarginShiftSide2",
                                  "MarginsDialog", "MarginsEntryList", "MarginsEntry_OtherSize", "ModelNameText",
                                  "MoreSettingsDialog", "Orientation", "OwnerNote", "PaperGroupTitle", "PaperMenu",
                                  "PaperSize", "PrinterDescription", "Resolution", "SaveToner", "SpecifyMargins",
                                  "TrimWidth", "TrimmerDialog", "Units",
                                  // The Graphics tab's.
                                  "ApplicationZoom", "ImageShiftSummary", "LeftRightShift", "PrintPosition",
                                  "SpecifyZoomValue", "UpDownShift",
                                  // The special-pages tab's.
                                  "AddCovers", "AddExceptions", "AddInserts", "DecreasePageOrder",
                                  "IncreasePageOrder", "SpecialPagesDelete", "SpecialPagesDeleteAll",
                                  "SpecialPagesEdit", "SpecialPagesHelp", "SpecialPagesList", "SpecialPagesNote",
                                  "SpecialPagesUndo",
                                  // The Color tab's.
                                  "OutputColor", "ImageType", "ImageQuality", "ImageAdjustmentMode",
                                  // The finishing preview's boxes on the Layout tab.
                                  "StapleInMenu", "EnableMixSizePrint",
                                  // The paper guide's.
                                  "WayfindBack", "WayfindDialog", "WayfindFinish", "WayfindGuidance", "WayfindNext",
                                  "WayfindObjectType", "WayfindPaperSize", "WayfindPaperType", "WayfindSourceTray",
                                  "WayfindStatus", "WayfindStepPicture",
                                  // The watermark tab's and the watermark editor's.
                                  "NewWatermarkDialog", "wmPreviewPaperSize", "wmName", "wmText", "wmType",
                                  "wmOpenSelectBitmap", "wmOpenStampColor", "wmOpenStampFont", "wmPosition",
                                  "WatermarkDefaults", "wmHorizontal", "wmVertical",
                                  // The device-information dialog's.
                                  "ADCResult", "DeviceInformationDialog", "GetPrinterInformationButton",
                                  "GetTrayInfomation", "InstallableOptionList",
                                  // The favorites combo, its save buttons and the save and load dialogs.
                                  "FavoriteCurrentSelName", "SaveSettingDialog", "SavePSSettingDialog",
                                  "LoadSettingDialog", "FavoriteNameSelect", "FavoriteCommentSave",
                                  "SaveSettingButton", "SettingNameSelect", "DeleteSetting",
                                  // The Edit Settings dialog's and its button.
                                  "EditSettingDialog", "FavoriteList", "FavoriteNameEdit", "FavoriteCommentEdit",
                                  "FavoriteUp", "FavoriteDown", "FavoriteDelete", "OpenFavoriteFileRead",
                                  "OpenFavoriteFileSave",
                                  // The tree pages' and their dialogs'.
                                  "Copies", "OffsetStacking", "UseDocumentMonitor", "OpenVersions", "Defaults", "Help",
                                  "OffsetPageCount", "OffsetSetCount", "UsedPSMemory", "JobTimeOut", "WaitTimeOut",
                                  "MinFontSizeAsOutline", "MaxFontSizeAsBitmap", "DevmodeEmulationDisplaySwitch",
                                  // The job tabs' and the secure print and user-details dialogs'.
                                  "JobType", "LoadSetting", "JobNote", "AccountIDSelection",
                                  "DisplayPreviousAccountSettings_Admin", "DisplayPreviousAccountSettings_User",
                                  "SecurePrintUserID", "SecurePrintPasscode", "JobOwnerName_Popup",
                                  // The mixed-size dialog's.
                                  "MixPageSize", "MixSizeInfo_A", "MixPageOrientation", "MixedSizePicture",
                                  // The paper tab's summaries, pictures and paper menu button.
                                  "PaperSummary", "FinishingSummary", "SelectPaperMenu",
                                  // The Job tab's zoom, layout and poster, and the booklet dialog.
                                  "PageLayout", "PosterMode", "BookletCreationDialog", "Divide",
                                  "BookletFinishing", "SheetsPerSubsets", "FoldingType",
                                  // The Job tab's custom size, poster and booklet, and special
                                  // pages buttons, and the booklet dialog's centre margin.
                                  "CustomPaperSizeDialog", "PosterBookletDialog", "SpecialPagesDialog",
                                  "CenterMarginWidth",

                                  // The separators and accounting dialogs' and their buttons.
                                  "SeparatorsCoversDialog", "InsertSeparators", "SeparatorLocations",
                                  "AccountingDialog", "AccountingSystem",
                                  // The layout and watermark tab's.
                                  "WatermarkSummary", "SelectWatermarkMenu", "MultipleUp", "ImageOrder",
                                  // The Color tab's colour profile sheet.
                                  "ColorProfilesDialog", "ProFileSettings", "ProfileMonitor", "ProfileInputImage",
                                  "ProFileBrowseButton",
                                  // The paper tab's status and web links, the About dialog's
                                  // texts, banner and web button.
                                  "InvokeBidi", "AboutDialog", "BidiLinkPicture", "CorporationPicture",
                                  "AboutText", "CorporateLogo", "ExecuteWebSite",
                                  // The watermark tab's list and its Edit and Delete buttons.
                                  "Watermark", "EditWatermarkDialog", "DeleteWatermark",
                                  // The watermark tab's form registration button and overlay name.
                                  "RegisterForm", "FormOverlayName"};
  // The margins dialog's paper and fields follow the entry chosen: each
  // entry's variables are bound, the other sizes' margins too.
  for (const std::string entry : {"1", "2", "3", "4", "5", "6"}) {
    for (const char* side : {"_PaperSize", "_Left", "_Right", "_Top", "_Bottom"})
      expected.insert("MarginsEntry" + entry + side);
  }
  for (const char* side : {"_Left", "_Right", "_Top", "_Bottom"}) expected.insert(std::string("Margins") + side);
  EXPECT_EQ(bound, expected);
  // Group box, static texts, combo boxes, edit boxes, list boxes, push
  // buttons, radio buttons (in their group or not), check boxes, spin boxes,
  // pictures, click pictures, a slider; the tree pages' trees and nodes;
  // the save dialogs' edit combo boxes.
  EXPECT_EQ(types, (std::set<int32_t>{5, 6, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 23, 27, 28}));
  EXPECT_EQ(controls.size(), 256u);
}

TEST_F(SampleLayoutTest, TheButtonsFeatureOpensTheDialogTheHierarchyPlacesBelowItsTab) {
  std::string feature;
  ASSERT_TRUE(handler_.GetFeature("BTN_T002_MoreSettings", feature));
  Kppf::DescriptionNodeRef node;
  ASSERT_EQ(description_->FindChildByValue(nullptr, &node, "*Feature:", feature.c_str()), S_OK);
  // The action and, in its block, the dialog it opens.
  Kppf::DescriptionNodeRef action;
  ASSERT_EQ(description_->FindNthChild(&node, &action, "*Action:", 0), S_OK);
  const char* kind = nullptr;
  const char* target = nullptr;
  int length = 0;
  ASSERT_EQ(description_->GetNodeText(&action, &kind, &length), S_OK);
  EXPECT_STREQ(kind, "OpenDialog");
  ASSERT_EQ(description_->GetNthChildValue(&action, &target, &length, "*Target:", 0), S_OK);
  Names below;
  handler_.EnumLayoutTree("TAB_T002_Basic", below, false);
  EXPECT_EQ(below, (Names{"DLG_D004_MoreSettings", "DLG_D028_MarginShift", "DLG_D091_Wayfind",
                          "DLG_D058_SaveSetting", "DLG_D018_SaveSetting", "DLG_D019_LoadSetting",
                          "DLG_D048_EditSetting"}));
  EXPECT_EQ(below.front(), target);
  EXPECT_EQ(handler_.GetLayoutTypeID(target), 2);
}

TEST_F(SampleLayoutTest, TheOrientationHelpFollowsTheDuplexOption) {
  const std::pair<const char*, const char*> cases[] = {
      {"DuplexShortEdge", "orientation_short_edge.htm"},
      {"DuplexLongEdge", "orientation.htm"},
      {"None", "orientation.htm"},
  };
  for (const auto& [duplex, help] : cases) {
    model_.current["Duplex"] = duplex;
    EXPECT_EQ(handler_.GetLayoutAttrID("*HelpTopic:", "RBN_T004_Orientation"), help) << duplex;
  }
  model_.current.erase("Duplex");
  EXPECT_EQ(handler_.GetLayoutAttrID("*HelpTopic:", "RBN_T004_Orientation"), "");
  std::string feature;
  ASSERT_TRUE(handler_.GetFeature("RBN_T004_Orientation", feature));
  EXPECT_EQ(feature, "Orientation");
}

}  // namespace
}  // namespace sheetui
