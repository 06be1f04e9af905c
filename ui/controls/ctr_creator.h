// CCtrCreator: the control factory. A page hands it the name of each of its
// layout items; it answers the control object that serves the item, or
// none. Specific creators, which know the names of particular pages'
// controls, are asked first, in their fixed order; when none knows the
// name, a generic control is chosen by the item's layout type code. Menus
// are made the same way: a specific entry for a few named menus and menu
// items, else the generic entry of the type code.
//
// The factory has no state but the owner and data manager it hands every
// control, the name tables its specific creators read and the control
// classes it can build; pages make one on their stack. The control it
// answers is not initialised yet (the page's AddControl does that, or
// deletes it); the menu entry it answers is built.
//
// A specific creator is one name table (SpecificControlTables) of rows
// (ControlRow): a layout name, compared exactly and case-sensitively; the
// class of its control and that class's immediate base, both by name; and
// what the control is built with (ControlParams). A row's control is made
// by the first of its class, its base and their bases (CControlClasses)
// that is a class the plug-in builds, with the row's values where that
// class takes them. A class joins by a line in the plug-in's control
// classes (control_classes.h): its rows stay as they are. Four names are
// served by rules of the factory itself, rows of their own (the
// colour-correction lists of the colour dialog, its tray list with the
// paper of the automatic selection, the two scale boxes of the layout
// dialog and the output-colour buttons).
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

// What makes one control over the common arguments (the tests' tables and
// fixtures; the factory's own rows are ControlRow).
using MakeControl = std::unique_ptr<CCtrlBase> (*)(const ControlArgs& args);

// What the factory makes or finds for a row's control beyond its
// construction values (HandedOver holds them), or what the control's class
// does at once when it is made. Only the row's own class is handed
// anything: a base built in its place is not.
enum class Handover : uint8_t {
  kNothing,
  kMadeByCreate,     // the class's own Create makes it; it may give none
  kFavoriteCommand,  // it embeds a favorites command on the data manager
  kPictureTables,    // its two picture tables are built at once
  kVlkHandler,       // it owns a security-marking handler: the owner's
                     // printer and the device model (none when it cannot
                     // be made)
  kTrayInfo,         // it owns the display information of "InputBin"
  kBitmapMap,        // its picture-code map is filled at once
  kWatermarkList,    // it holds the process-wide watermark list
  kFormStore,        // it holds the process-wide form store
  kFavoriteInfo,     // it keeps the favorites registry information and the
                     // name limits of the page's user data (a favorites
                     // display information), not owned
  kUserData,         // it keeps the page's user data as it is, 0 included
  kAboutText,        // it keeps the About comment text
  kOwnGdiInfo,       // it makes and owns a drawing-information object
};

// The values a row's control is built with. A value a class does not take
// is not handed to it.
struct ControlParams {
  static constexpr int16_t kOwnTitle = -1;

  // The title suffix string: kOwnTitle for the class's own (0 for push
  // buttons, check boxes and static texts, 3 for radio groups and the
  // other controls).
  int16_t titleId = kOwnTitle;
  // A decimal box: the decimals shown in millimetres (-1: not a decimal
  // box), the stored units per shown unit, and whether the value follows
  // the "Units" setting. A number box gives its scale alone.
  int16_t decimals = -1;
  int16_t scale = 0;
  bool unitConversion = false;
  // A tray list: whether it offers the paper of the automatic selection.
  bool showAutoPaper = false;
  // A page-order button: 0 towards the head of the list, 1 towards its
  // tail; -1 for none.
  int8_t direction = -1;
  // A margin box: the orientation it belongs to ("Portrait",
  // "Landscape").
  std::string_view orientation;
  // A summary button: the page it names (empty: the page it is made for)
  // and the summary box whose text it mirrors.
  std::string_view summaryPage;
  std::string_view summaryEdit;
  Handover handover = Handover::kNothing;
  // A row chosen only while the setting `whenFeature` reads `whenOption`
  // (a failed read reads empty); several rows of one name are tried in
  // their order. Empty: always.
  std::string_view whenFeature;
  std::string_view whenOption;

  constexpr ControlParams Handing(Handover what) const {
    ControlParams p = *this;
    p.handover = what;
    return p;
  }
  constexpr ControlParams Oriented(std::string_view word) const {
    ControlParams p = *this;
    p.orientation = word;
    return p;
  }
  constexpr ControlParams When(std::string_view feature, std::string_view option) const {
    ControlParams p = *this;
    p.whenFeature = feature;
    p.whenOption = option;
    return p;
  }
};

// A row of a specific creator's table.
struct ControlRow {
  std::string_view name;       // the control's layout name
  std::string_view className;  // the class of its control
  std::string_view baseName;   // that class's immediate base
  ControlParams params;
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
// Each layout name belongs to one table only; within it, a name of several
// rows is a choice by their conditions (ControlParams::When).
struct SpecificControlTables {
  std::span<const ControlRow> accounting;              // accounting dialogs
  std::span<const ControlRow> jobTypeEdit;             // job-type dialogs' edit fields
  std::span<const ControlRow> paperSummary;            // paper summaries
  std::span<const ControlRow> separatorsCovers;        // separators and covers dialog
  std::span<const ControlRow> mixedSize;               // mixed-size dialog
  std::span<const ControlRow> booklet;                 // booklet dialogs
  std::span<const ControlRow> density;                 // density dialog
  std::span<const ControlRow> printPosition;           // print-position dialogs and tab
  std::span<const ControlRow> eMail;                   // e-mail address dialog
  std::span<const ControlRow> marginShift;             // margin-shift dialog
  std::span<const ControlRow> about;                   // about dialog
  std::span<const ControlRow> installableOptions;      // installable-options dialog
  std::span<const ControlRow> paperOutputTab;          // paper and output tab
  std::span<const ControlRow> graphicsTab;             // graphics tab
  std::span<const ControlRow> layoutWatermarkTab;      // layout and watermark tab
  std::span<const ControlRow> saveLoadSetting;           // favorite save and load dialogs
  std::span<const ControlRow> editWatermark;           // watermark editor
  std::span<const ControlRow> deviceInfo;              // device-information dialog
  std::span<const ControlRow> specialPagesTab;         // special-pages tab
  std::span<const ControlRow> addCovers;               // covers dialog
  std::span<const ControlRow> addInserts;              // inserts dialog
  std::span<const ControlRow> addExceptions;           // exceptions dialog
  std::span<const ControlRow> colorTab;                // colour tabs
  std::span<const ControlRow> advancedPaperSelection;  // advanced paper selection
  std::span<const ControlRow> specifyPaperSize;        // paper-size dialog
  std::span<const ControlRow> spPaperSelection;        // special pages' paper selection
  std::span<const ControlRow> spSpecifyPaperSize;      // special pages' paper size
  std::span<const ControlRow> tabMarginShift;          // tab-margin shift dialog
  std::span<const ControlRow> fontSetup;               // font set-up dialog
  std::span<const ControlRow> bookletCreationBitmap;   // booklet-creation pictures
  std::span<const ControlRow> bookletFinishingBitmap;  // booklet-finishing pictures
  std::span<const ControlRow> specialPagesDlg;         // special-pages dialog
  std::span<const ControlRow> form;                    // form dialogs
  std::span<const ControlRow> customForm;              // custom-form dialog
  std::span<const ControlRow> headerFooter;            // header and footer dialog
  std::span<const ControlRow> profileSettings;         // colour-profile page
  std::span<const ControlRow> imageSettings;           // image-settings pictures
  std::span<const ControlRow> editSetting;               // favorite edit dialog
  std::span<const ControlRow> saveSetting;             // save-setting dialog
  std::span<const ControlRow> trimmer;                 // trimmer dialog
  std::span<const ControlRow> basicTab;                // basic tab and its dialogs
  std::span<const ControlRow> watermarkFormTab;        // watermark and form tab
  std::span<const ControlRow> trayOutputTab;           // tray and output tab
  std::span<const ControlRow> folding;                 // folding dialog
  std::span<const ControlRow> faxTab;                  // fax tab
  std::span<const ControlRow> imageSettingsTab;        // image-settings tab
  std::span<const ControlRow> posterBooklet;           // poster and booklet dialog
  std::span<const ControlRow> transparencySeparators;  // transparency separators
  std::span<const ControlRow> margins;                 // margins dialog
  std::span<const ControlRow> configurationTab;        // configuration tab
  std::span<const ControlRow> enterURL;                // web address dialog
  std::span<const ControlRow> wayfind;                 // guided paper selection
  std::span<const ControlRow> creep;                   // creep dialogs

  // The specific menu entries.
  std::span<const NamedMenu> menus;
};

// The tables of the plug-in's feature controls (ctr_creator_names.cpp).
const SpecificControlTables& DefaultSpecificControlTables();

// The control classes the factory builds (control_classes.h).
class CControlClasses;
const CControlClasses& PluginControlClasses();

class CCtrCreator {
 public:
  // Neither `owner` nor `dataMgr` is owned; both are handed to every
  // control made. `tables` are the specific creators' names and `classes`
  // the classes their rows are built as (both borrowed, they outlive the
  // factory); the plug-in's unless a test gives others.
  CCtrCreator(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr,
              const SpecificControlTables& tables = DefaultSpecificControlTables(),
              const CControlClasses& classes = PluginControlClasses())
      : m_owner(owner), m_dataMgr(dataMgr), m_tables(&tables), m_classes(&classes) {}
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
  // without it (their favorites display information); the edit dialog's
  // hands it on as it is, 0 included.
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

  // The factory's own rules, rows of their own.
  // "CMB_D022_RGBColorCorrection" and "CMB_D022_CMYKColorCorrection": the
  // colour-correction combo box;
  // "CMB_D066_InputBin": the tray list showing the paper of the automatic
  // selection; "SPN_D074_ScaleVertical" and "SPN_D074_ScaleHorizontal":
  // decimal spin boxes of two decimals, 100 steps per unit, no unit
  // conversion; "RBN_T019_OutputColor": the output-colour buttons.
  std::unique_ptr<CCtrlBase> CreateColorCorrectionRule(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateAutoPaperTrayRule(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateScaleSpinRule(const SpecificArgs& args);
  std::unique_ptr<CCtrlBase> CreateOutputColorRule(const SpecificArgs& args);

  // The control of the row of `rows` named as the control, the first whose
  // condition holds; null when none is, or its control is not made.
  std::unique_ptr<CCtrlBase> FromRows(std::span<const ControlRow> rows, const SpecificArgs& args);
  // `row`'s control: the first of its class and bases that the factory's
  // classes build, made with the row's values and what the row hands over
  // (made or found here); null when none of them is built, or it is not
  // made.
  std::unique_ptr<CCtrlBase> MakeRowControl(const ControlRow& row, const SpecificArgs& args);
  // Whether `row`'s condition holds now.
  bool RowApplies(const ControlRow& row);

 private:
  Kppf::CSystemUIInfo* m_owner;
  Kppf::IDataMgr* m_dataMgr;
  const SpecificControlTables* m_tables;
  const CControlClasses* m_classes;
};

}  // namespace sheetui
