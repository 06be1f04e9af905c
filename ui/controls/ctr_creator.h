// CCtrCreator: the control factory. A page hands it the name of each of its
// layout items; it answers the control object that serves the item, or
// none. Specific creators, which know the names of particular pages'
// controls, are asked first, in their fixed order; when none knows the
// name, a generic control is chosen by the item's layout type code. Menus
// are made the same way: a specific entry for a few named menus and menu
// items, else the generic entry of the type code.
//
// The factory has no state but the owner and data manager it hands every
// control, and the name tables its specific creators read; pages make one
// on their stack. The control it answers is not initialised yet (the page's
// AddControl does that, or deletes it); the menu entry it answers is built.
//
// A specific creator is one name table (SpecificControlTables): a layout
// name, compared exactly and case-sensitively, and the function that makes
// its control. A feature control class joins the factory by a row in the
// table of the creator that serves its page. Four names are served by rules
// of the factory itself (the colour-correction lists of the colour dialog,
// its tray list with the paper of the automatic selection, the two scale
// boxes of the layout dialog and the output-colour buttons).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "compat/windows.h"

namespace Kppf {
class CSystemUIInfo;
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

class CCtrlBase;
class CMenuEntry;

// What every control constructor is given by the factory.
struct ControlArgs {
  Kppf::CSystemUIInfo* owner;
  Kppf::IDataMgr* dataMgr;
  HWND dialog;
  const std::string& name;  // the control's layout name
  const std::string& page;  // the layout name of the page it is made for
};

// What every menu entry constructor is given by the factory.
struct MenuArgs {
  Kppf::CSystemUIInfo* owner;
  Kppf::IDataMgr* dataMgr;
  HWND dialog;
  const std::string& name;  // the entry's layout name
  uint16_t firstId;         // its first command id
};

// A row of a specific creator's table: the layout name and what makes its
// control (null when it cannot be made; the next creator is asked then).
using MakeControl = std::unique_ptr<CCtrlBase> (*)(const ControlArgs& args);
struct NamedControl {
  std::string_view name;
  MakeControl make;
};

// A row of the two creators that are also handed the page's user data.
using MakeControlWithData = std::unique_ptr<CCtrlBase> (*)(const ControlArgs& args, LONG_PTR userData);
struct NamedControlWithData {
  std::string_view name;
  MakeControlWithData make;
};

// A row of the specific menu entries: the layout type code (24 menu, 25
// menu item) and name it serves, and what makes the entry (not yet built).
using MakeMenu = std::unique_ptr<CMenuEntry> (*)(const MenuArgs& args);
struct NamedMenu {
  int32_t typeCode;
  std::string_view name;
  MakeMenu make;
};

// The name tables of the specific creators, in the order they are asked
// (the factory's own rules sit between them, see CreateSpecificControl).
// Each layout name belongs to one table only.
struct SpecificControlTables {
  std::span<const NamedControl> accounting;              // accounting dialogs
  std::span<const NamedControl> jobTypeEdit;             // job-type dialogs' edit fields
  std::span<const NamedControl> paperSummary;            // paper summaries
  std::span<const NamedControl> separatorsCovers;        // separators and covers dialog
  std::span<const NamedControl> mixedSize;               // mixed-size dialog
  std::span<const NamedControl> booklet;                 // booklet dialogs
  std::span<const NamedControl> density;                 // density dialog
  std::span<const NamedControl> printPosition;           // print-position dialogs and tab
  std::span<const NamedControl> eMail;                   // e-mail address dialog
  std::span<const NamedControl> marginShift;             // margin-shift dialog
  std::span<const NamedControl> about;                   // about dialog
  std::span<const NamedControl> installableOptions;      // installable-options dialog
  std::span<const NamedControl> paperOutputTab;          // paper and output tab
  std::span<const NamedControl> graphicsTab;             // graphics tab
  std::span<const NamedControl> layoutWatermarkTab;      // layout and watermark tab
  std::span<const NamedControlWithData> saveLoadSetting;  // favorite save and load dialogs
  std::span<const NamedControl> editWatermark;           // watermark editor
  std::span<const NamedControl> deviceInfo;              // device-information dialog
  std::span<const NamedControl> specialPagesTab;         // special-pages tab
  std::span<const NamedControl> addCovers;               // covers dialog
  std::span<const NamedControl> addInserts;              // inserts dialog
  std::span<const NamedControl> addExceptions;           // exceptions dialog
  std::span<const NamedControl> colorTab;                // colour tabs
  std::span<const NamedControl> advancedPaperSelection;  // advanced paper selection
  std::span<const NamedControl> specifyPaperSize;        // paper-size dialog
  std::span<const NamedControl> spPaperSelection;        // special pages' paper selection
  std::span<const NamedControl> spSpecifyPaperSize;      // special pages' paper size
  std::span<const NamedControl> tabMarginShift;          // tab-margin shift dialog
  std::span<const NamedControl> fontSetup;               // font set-up dialog
  std::span<const NamedControl> bookletCreationBitmap;   // booklet-creation pictures
  std::span<const NamedControl> bookletFinishingBitmap;  // booklet-finishing pictures
  std::span<const NamedControl> specialPagesDlg;         // special-pages dialog
  std::span<const NamedControl> form;                    // form dialogs
  std::span<const NamedControl> customForm;              // custom-form dialog
  std::span<const NamedControl> headerFooter;            // header and footer dialog
  std::span<const NamedControl> profileSettings;         // colour-profile page
  std::span<const NamedControl> imageSettings;           // image-settings pictures
  std::span<const NamedControlWithData> editSetting;     // favorite edit dialog
  std::span<const NamedControl> saveSetting;             // save-setting dialog
  std::span<const NamedControl> trimmer;                 // trimmer dialog
  std::span<const NamedControl> basicTab;                // basic tab and its dialogs
  std::span<const NamedControl> watermarkFormTab;        // watermark and form tab
  std::span<const NamedControl> trayOutputTab;           // tray and output tab
  std::span<const NamedControl> folding;                 // folding dialog
  std::span<const NamedControl> faxTab;                  // fax tab
  std::span<const NamedControl> imageSettingsTab;        // image-settings tab
  std::span<const NamedControl> posterBooklet;           // poster and booklet dialog
  std::span<const NamedControl> transparencySeparators;  // transparency separators
  std::span<const NamedControl> margins;                 // margins dialog
  std::span<const NamedControl> configurationTab;        // configuration tab
  std::span<const NamedControl> enterURL;                // web address dialog
  std::span<const NamedControl> wayfind;                 // guided paper selection
  std::span<const NamedControl> creep;                   // creep dialogs

  // The specific menu entries.
  std::span<const NamedMenu> menus;
};

// The tables of the plug-in's feature controls (ctr_creator_names.cpp).
const SpecificControlTables& DefaultSpecificControlTables();

class CCtrCreator {
 public:
  // Neither `owner` nor `dataMgr` is owned; both are handed to every
  // control made. `tables` (borrowed, outlives the factory) are the
  // specific creators' names; the plug-in's unless a test gives others.
  CCtrCreator(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr,
              const SpecificControlTables& tables = DefaultSpecificControlTables())
      : m_owner(owner), m_dataMgr(dataMgr), m_tables(&tables) {}
  virtual ~CCtrCreator() = default;

  // The control for the layout item `name` of the page `page` whose window
  // is `dialog`: the specific creators' first, else the generic one; null
  // when neither makes one, also for a name the layout does not hold.
  // `userData` is the page's user data (may be 0).
  virtual std::unique_ptr<CCtrlBase> CreateControl(const std::string& name, HWND dialog, const std::string& page,
                                                   LONG_PTR userData);

  // The menu entry of the layout item `name` of the type code `typeCode`
  // (24 menu, 25 menu item, 26 separator) shown over `dialog`, with command
  // ids from `firstId`: a specific entry for the name, else the generic one
  // of the type; built (its Update run). Null when none serves the name (a
  // menu item bound to a hidden feature, state 9, has none) or the layout
  // does not hold it.
  virtual std::unique_ptr<CMenuEntry> CreateMenu(HWND dialog, int32_t typeCode, const std::string& name,
                                                 uint16_t firstId);
  // By the type code: 24 a menu; 25 none for a hidden feature, an action
  // for a feature with "*Action:", else an option list; 26 a separator;
  // any other none. Not yet built.
  virtual std::unique_ptr<CMenuEntry> CreateGenericMenu(HWND dialog, int32_t typeCode, const std::string& name,
                                                        uint16_t firstId);
  // The entry of the specific menus' table for the type code (24 or 25)
  // and name; none for a menu item whose feature is hidden. Not yet built.
  virtual std::unique_ptr<CMenuEntry> CreateSpecificMenu(HWND dialog, int32_t typeCode, const std::string& name,
                                                         uint16_t firstId);
  // The generic control of the item's layout type code (the table of the
  // generic control classes); null for a type code without one.
  virtual std::unique_ptr<CCtrlBase> CreateGenericControl(const std::string& name, HWND dialog,
                                                          const std::string& page);

  // The specific creators in their order; the first that makes a control
  // for `name` answers it. Null when none does.
  std::unique_ptr<CCtrlBase> CreateSpecificControl(const std::string& name, HWND dialog, const std::string& page,
                                                   LONG_PTR userData);

  // Type code 12: by the bound feature's "*InputType:", a text edit box
  // ("Text") or a number edit box of scale 1 ("Integer"); null for any
  // other value or when it cannot be read.
  std::unique_ptr<CCtrlBase> CreateValueEdit(const std::string& name, HWND dialog);

  Kppf::CSystemUIInfo* GetOwner() const { return m_owner; }
  Kppf::IDataMgr* GetDataMgr() const { return m_dataMgr; }

 protected:
  // What a specific creator is handed.
  struct SpecificArgs {
    ControlArgs control;
    LONG_PTR userData;
  };

  // The specific creators, each the lookup of its table. The two that get
  // the page's user data: the save and load dialogs' creator makes nothing
  // without it; the edit dialog's hands it on as it is, 0 included.
  std::unique_ptr<CCtrlBase> CreateAccountingCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateJobTypeEditCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreatePaperSummaryCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateSeparatorsCoversCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateMixedSizeCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateBookletCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateDensityCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreatePrintPositionCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateEMailCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateMarginShiftCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateAboutCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateInstallableOptionsCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreatePaperOutputTabCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateGraphicsTabCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateLayoutWatermarkTabCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateSaveLoadSettingCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateEditWatermarkCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateDeviceInfoCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateSpecialPagesTabCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateAddCoversCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateAddInsertsCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateAddExceptionsCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateColorTabCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateAdvancedPaperSelectionCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateSpecifyPaperSizeCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateSPPaperSelectionCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateSPSpecifyPaperSizeCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateTabMarginShiftCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateFontSetupCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateBookletCreationBitmapCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateBookletFinishingBitmapCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateSpecialPagesDlgCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateFormCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateCustomFormCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateHeaderFooterCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateProfileSettingsCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateImageSettingsCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateEditSettingCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateSaveSettingCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateTrimmerCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateBasicTabCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateWatermarkFormTabCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateTrayOutputTabCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateFoldingCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateFaxTabCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateImageSettingsTabCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreatePosterBookletCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateTransparencySeparatorsCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateMarginsCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateConfigurationTabCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateEnterURLCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateWayfindCtrl(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateCreepCtrl(const SpecificArgs& args);

  // The factory's own rules. "CMB_D022_RGBColorCorrection" and
  // "CMB_D022_CMYKColorCorrection": the colour-correction combo box;
  // "CMB_D066_InputBin": the tray list showing the paper of the automatic
  // selection; "SPN_D074_ScaleVertical" and "SPN_D074_ScaleHorizontal":
  // decimal spin boxes of two decimals, 100 steps per unit, no unit
  // conversion; "RBN_T019_OutputColor": the output-colour buttons.
  std::unique_ptr<CCtrlBase> CreateColorCorrectionRule(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateAutoPaperTrayRule(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateScaleSpinRule(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateOutputColorRule(const SpecificArgs& args);

 private:
  Kppf::CSystemUIInfo* m_owner;
  Kppf::IDataMgr* m_dataMgr;
  const SpecificControlTables* m_tables;
};

}  // namespace sheetui
