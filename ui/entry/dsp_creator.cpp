/*
 * Turns a layout name into a new page, dialog or sheet object that the caller owns. Each factory
 * first searches its own constant table and calls the function of the matching row. A name without
 * a row, or with a row whose function is null, goes on to the type code that the data manager
 * reports, which picks a generic class. The Make helper and its neighbours turn the exceptions
 * they catch into a null pointer, so callers have to test the result. The CDspCreator methods at
 * the end only forward to the free functions.
 */
#include "ui/entry/dsp_creator.h"

#include <new>
#include <stdexcept>

#include "framework/platform/data_mgr.h"
#include "ui/dialogs/dsp_prop_page.h"
#include "ui/dialogs/dsp_prop_sheet.h"
#include "ui/dialogs/dsp_tab.h"
#include "ui/dialogs/dsp_tree_tab.h"
#include "ui/entry/named_pages.h"
#include "ui/favorites/edit_setting_dialog.h"
#include "ui/favorites/favorite_save_dialog.h"
#include "ui/paper/custom_form_dialog.h"
#include "ui/paper/edge_erase_page.h"
#include "ui/paper/enter_user_details.h"
#include "ui/paper/poster_dialog.h"
#include "ui/paper/profile_page.h"
#include "ui/paper/trimmer_dialog.h"
#include "ui/paper/wayfind.h"
#include "ui/specialpages/sp_add_dialogs.h"
#include "ui/specialpages/sp_paper_size_dialogs.h"
#include "ui/specialpages/special_pages_tab.h"
#include "ui/watermark/watermark_menu.h"
#include "ui/tabs/advanced_configuration_tab.h"
#include "ui/tabs/advanced_tab.h"
#include "ui/tabs/about_dialog.h"
#include "ui/tabs/accounting_dialog.h"
#include "ui/tabs/booklet_dialog.h"
#include "ui/tabs/document_tabs.h"
#include "ui/tabs/folding_dialog.h"
#include "ui/tabs/mixed_size_dialog.h"
#include "ui/tabs/stored_job_dialogs.h"

namespace sheetui {

namespace {

// Layout type codes of the items the factories make generic objects for.
constexpr int32_t kTypeTab = 1;
// The dialog factory takes this code and the sheet code; the tab factory takes only kTypeTab and
// the custom-page factory only kTypePropPage. A name asked of the wrong factory therefore gives
// null, unless that factory's table has a function for it.
constexpr int32_t kTypeDialog = 2;
constexpr int32_t kTypePropSheet = 3;
constexpr int32_t kTypePropPage = 4;

// A page or dialog class made from the common arguments; null when memory
// runs out or the layout data does not hold the name (its handler raises
// invalid_argument from the base's constructor).
template <class Object, class Result = CDspBase>
std::unique_ptr<Result> Make(const PageArgs& a) {
  // The nothrow form of new covers only the memory of the object itself. What its constructor
  // allocates can still throw, so bad_alloc has to be caught as well.
  try {
    // The constructors take the name before the permission, the reverse of the field order in
    // PageArgs.
    return std::unique_ptr<Result>(new (std::nothrow) Object(a.owner, a.dataMgr, a.name, a.permission));
  } catch (const std::invalid_argument&) {
    return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// A property sheet with its pages made.
std::unique_ptr<CDspBase> MakeSheet(const PageArgs& a) {
  std::unique_ptr<CDspBase> made = Make<CDspPropSheet>(a);
  // The static cast is sound because Make was asked for exactly this class; a null result stays
  // null and skips the pages.
  if (auto* sheet = static_cast<CDspPropSheet*>(made.get())) {
    try {
      // The pages are made in a second step, once the sheet is complete. If memory runs out here,
      // returning null also destroys the half-filled sheet, which `made` still owns.
      sheet->CreatePages();
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  return made;
}

// The item's type code; 0 for a name the layout data does not hold.
int32_t LayoutType(Kppf::IDataMgr* dataMgr, const std::string& name) {
  // The 0 given on failure equals none of the four type codes, so the factories need no separate
  // test for an unknown name.
  try {
    return dataMgr->GetLayoutTypeID(name);
  } catch (const std::invalid_argument&) {
    return 0;
  }
}

// The rows of the tab factory, in the order they are compared.
constexpr NamedPageClass kTabClasses[] = {
    {"TAB_T003_PaperOutput", "CTabPaperOutput", &Make<CTabPaperOutput>},
    {"TAB_T007_Advanced", "CDspAdvanced", &Make<CDspAdvanced>},
    {"TAB_T008_AdvancedConfiguration", "CDspAdvancedConfiguration", &Make<CDspAdvancedConfiguration>},
    {"TAB_T010_SpecialPages", "CTabSepcialPage", &Make<CTabSepcialPage>},
    {"TAB_T006_LayoutWatermark", "CTabLayoutWatermark", &Make<CTabLayoutWatermark>},
    {"TAB_T013_Basic", "CTabBasic", &Make<CTabBasic>},
    {"TAB_T014_WatermarkForm", "CTabWatermarkForm", &Make<CTabWatermarkForm>},
    {"TAB_T012_Fax", "CTabFax", &Make<CTabFax>},
    {"TAB_T001_Configuration", "CTabConfiguration", &Make<CTabConfiguration>},
    {"TAB_T016_TrayOutput", "CTabTrayOutput", nullptr},
    {"TAB_T019_General", "CTabGeneral", &Make<CTabGeneral>},
};

// The rows of the dialog factory, in the order they are compared. A class
// that serves several names has a row for each.
constexpr NamedPageClass kDialogClasses[] = {
    {"DLG_D066_AdvancedTraySelection", "CDlgAdvancedTraySelection", &Make<CDlgAdvancedTraySelection>},
    {"DLG_D008_SeparatorsCovers", "CDlgSeparatorsCovers", &Make<CDlgSeparatorsCovers>},
    {"DLG_D009_TransparencySeparators", "CDlgTransparencySeparators", &Make<CDlgTransparencySeparators>},
    {"DLG_D060_TransparencySeparators", "CDlgTransparencySeparators", &Make<CDlgTransparencySeparators>},
    {"DLG_D018_SaveSetting", "CDlgSaveSetting", &Make<CDlgSaveSetting>},
    {"DLG_D019_LoadSetting", "CDlgLoadSetting", &Make<CDlgLoadSetting>},
    {"DLG_D026_EditWatermark", "CDlgEditWatermark", &Make<CDlgEditWatermark>},
    {"DLG_D029_About", "CDlgAbout", &Make<CDlgAbout>},
    {"DLG_D030_EnterUserDetails", "CDlgEnterUserDetails", &Make<CDlgEnterUserDetails>},
    {"DLG_D035_AddCovers", "CDlgAddCovers", &Make<CDlgAddCovers>},
    {"DLG_D036_AddInserts", "CDlgAddInserts", &Make<CDlgAddInserts>},
    {"DLG_D037_AddExceptions", "CDlgAddExceptions", &Make<CDlgAddExceptions>},
    {"DLG_D034_SpecifyPaperSize", "CDlgSpecifyPaperSize", &Make<CDlgSpecifyPaperSize>},
    {"DLG_D010_MixedSizeSettings", "CDlgMixedSizeSettings", &Make<CDlgMixedSizeSettings>},
    {"DLG_D010_MixedSizeSettings_Second", "CDlgMixedSizeSettings", &Make<CDlgMixedSizeSettings>},
    // Without the "DLG_" prefix, and served by the paper-size dialog.
    {"D032_InstallableOptions", "CDlgSpecifyPaperSize", nullptr},
    {"DLG_D045_SpecialPages", "CDlgSepcialPage", &Make<CDlgSepcialPage>},
    {"DLG_D040_SPSpecifyPaperSize", "CDlgSPSpecifyPaperSize", &Make<CDlgSPSpecifyPaperSize>},
    {"DLG_D040_SPSpecifyPaperSize2nd", "CDlgSPSpecifyPaperSize2nd", &Make<CDlgSPSpecifyPaperSize2nd>},
    // Holds the process-wide forms list.
    {"DLG_D052_CustomForm", "CDlgCustomForm", &Make<CDlgCustomForm>},
    {"DLG_D016_BookletCreation", "CDlgBookletCreation", &Make<CDlgBookletCreation>},
    {"DLG_D025_BookletFinishing", "CDlgBookletCreation", &Make<CDlgBookletCreation>},
    // Holds a new working copy of the saved settings.
    {"DLG_D048_EditSetting", "CDlgEditSetting", &Make<CDlgEditSetting>},
    {"DLG_D058_SaveSetting", "CDlgFavoriteSaveSetting", &Make<CDlgFavoriteSaveSetting>},
    {"DLG_D059_TrimmerSquareFold", "CDlgTrimmerSquareFold", &Make<CDlgTrimmerSquareFold>},
    {"DLG_D014_Folding", "CDlgFolding", &Make<CDlgFolding>},
    {"DLG_D014_FoldingWithTrimmer", "CDlgFolding", &Make<CDlgFolding>},
    {"DLG_D061_PosterBooklet", "CDlgPosterBooklet", &Make<CDlgPosterBooklet>},
    {"DLG_D061_PosterBookletWithTrimmer", "CDlgPosterBooklet", &Make<CDlgPosterBooklet>},
    {"DLG_D061_PosterBooklet_Creep", "CDlgPosterBooklet", &Make<CDlgPosterBooklet>},
    {"DLG_D061_PosterBookletWithTrimmer_Creep", "CDlgPosterBooklet", &Make<CDlgPosterBooklet>},
    {"DLG_D001_Accounting", "CDlgAccounting", &Make<CDlgAccounting>},
    // The four job-type dialogs each keep the user ID they opened with.
    {"DLG_D002_SecurePrint", "CDlgSecurePrint", &Make<CDlgSecurePrint>},
    {"DLG_D003_SamplePrint", "CDlgSamplePrint", &Make<CDlgSamplePrint>},
    {"DLG_D092_PrivateMailBox", "CDlgPrivateMailbox", &Make<CDlgPrivateMailbox>},
    {"DLG_D093_PublicMailBox", "CDlgPublicMailbox", &Make<CDlgPublicMailbox>},
    {"DLG_D091_Wayfind", "CDlgWayfind", &Make<CDlgWayfind>},
};

// The rows of the custom-page factory.
constexpr NamedCustomPageClass kCustomPageClasses[] = {
    {"CTAB_C002_ProFileSettings", "CDlgProFileSettings", &Make<CDlgProFileSettings, CDspPropPage>},
    {"CTAB_C004_EdgeErase", "CPropPageEdgeErase", &Make<CPropPageEdgeErase, CDspPropPage>},
};

// A template because the two row types differ in what their functions return; it uses only the
// `name` field they share. The comparison is of the text, not of the pointers, since one side is a
// std::string.
template <class Row>
const Row* FindRow(std::span<const Row> table, const std::string& name) {
  for (const Row& row : table)
    if (name == row.name) return &row;
  return nullptr;
}

}  // namespace

// The spans view arrays that live as long as the program, so a span, or a row pointer found
// through it, may be kept.
std::span<const NamedPageClass> TabClasses() { return kTabClasses; }
std::span<const NamedPageClass> DialogClasses() { return kDialogClasses; }
std::span<const NamedCustomPageClass> CustomPageClasses() { return kCustomPageClasses; }

// A row that is found may still have a null `make`, so the caller must test that before calling
// it.
const NamedPageClass* FindNamedClass(std::span<const NamedPageClass> table, const std::string& name) {
  return FindRow(table, name);
}

std::unique_ptr<CDspBase> PrepareTreeTab(std::unique_ptr<CDspBase> page) {
  // A dynamic cast of a null pointer gives null, so a page that Make could not create passes
  // through here and comes back as null.
  auto* tree = dynamic_cast<CDspTreeTab*>(page.get());
  if (!tree) return page;
  try {
    // On failure the page is destroyed with the parameter that owns it, so a tree tab with only
    // part of its items never reaches the caller.
    tree->OnCreate();
  } catch (const std::invalid_argument&) {
    return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return page;
}

std::unique_ptr<CDspBase> CreateTabByName(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, bool permission,
                                          const std::string& name) {
  // The test has to come first: LayoutType calls through this pointer without checking it.
  if (!dataMgr) return nullptr;
  // PageArgs holds the name by reference, so it must not outlive the caller's string; here it
  // lasts only for this call.
  const PageArgs args{owner, dataMgr, permission, name};
  const NamedPageClass* row = FindRow(TabClasses(), name);
  // Once a row has a function its answer is final: a null from it is returned and no generic tab
  // is tried. "TAB_T016_TrayOutput" has a row without a function, so it goes on to the next line
  // and becomes a CDspTab if its type is 1.
  if (row && row->make) return PrepareTreeTab(row->make(args));
  if (LayoutType(dataMgr, name) == kTypeTab) return Make<CDspTab>(args);
  return nullptr;
}

std::unique_ptr<CDspBase> CreateDialogByName(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, bool permission,
                                             const std::string& name) {
  if (!dataMgr) return nullptr;
  const PageArgs args{owner, dataMgr, permission, name};
  const NamedPageClass* row = FindRow(DialogClasses(), name);
  if (row && row->make) return row->make(args);
  // Reached by names such as "D032_InstallableOptions", whose row has no function, and by names in
  // no row. Type 3 gives a sheet with its pages, type 2 a plain dialog, and 0 or another code
  // gives null.
  switch (LayoutType(dataMgr, name)) {
    case kTypePropSheet: return MakeSheet(args);
    case kTypeDialog: return Make<CDspDlg>(args);
    default: return nullptr;
  }
}

std::unique_ptr<CDspPropPage> CreateCustomPageByName(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr,
                                                     bool permission, const std::string& name) {
  if (!dataMgr) return nullptr;
  const PageArgs args{owner, dataMgr, permission, name};
  const NamedCustomPageClass* row = FindRow(CustomPageClasses(), name);
  if (row && row->make) return row->make(args);
  // The second template argument sets the pointer type of the result. With the default, Make would
  // return a pointer to CDspBase, which does not convert to the CDspPropPage pointer promised
  // here.
  if (LayoutType(dataMgr, name) == kTypePropPage) return Make<CDspPropPage, CDspPropPage>(args);
  return nullptr;
}

std::unique_ptr<CDspBase> CDspCreator::CreateTabByName(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr,
                                                       bool permission, const std::string& name) const {
  // The namespace has to be written out: the bare name would find this method first, and it would
  // call itself without end. The same holds for the two methods below.
  return sheetui::CreateTabByName(owner, dataMgr, permission, name);
}

std::unique_ptr<CDspBase> CDspCreator::CreateDialogByName(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr,
                                                          bool permission, const std::string& name) const {
  return sheetui::CreateDialogByName(owner, dataMgr, permission, name);
}

std::unique_ptr<CDspPropPage> CDspCreator::CreateCustomPageByName(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr,
                                                                  bool permission, const std::string& name) const {
  return sheetui::CreateCustomPageByName(owner, dataMgr, permission, name);
}

}  // namespace sheetui
