// The names the factory's specific creators know, one table per creator,
// each row a layout name and what makes its feature control. A page's
// control that no table names is the generic control of its layout type
// code. A new feature control class joins by a row here, in the table of
// the creator that serves its page (a name in one table only).
#include <memory>
#include <new>

#include "ui/controls/ctr_creator.h"
#include "ui/controls/header_footer_controls.h"
#include "ui/controls/sp_paper_menu_items.h"
#include "ui/dialogs/menu_entry.h"
#include "ui/dialogs/menu_items_paper_in_device.h"

namespace sheetui {

namespace {

template <class Entry>
std::unique_ptr<CMenuEntry> MakeMenuEntry(const MenuArgs& a) {
  return std::unique_ptr<CMenuEntry>(new (std::nothrow) Entry(a.owner, a.dataMgr, a.dialog, a.name, a.firstId));
}

template <class Control>
std::unique_ptr<CCtrlBase> MakeNamedControl(const ControlArgs& a) {
  return std::unique_ptr<CCtrlBase>(new (std::nothrow) Control(a.owner, a.dataMgr, a.dialog, a.name));
}

// CreateFontSetupCtrl: D054.
constexpr NamedControl kFontSetup[] = {
    {"CMB_D054_FontSetupNotAppFontSize", &MakeNamedControl<CEditComboBox_FontSize>},
};

// CreateHeaderFooterCtrl: D056.
constexpr NamedControl kHeaderFooter[] = {
    {"CHK_D056_HFFontBold", &MakeNamedControl<CCheckBox_HFFontBoldItalic>},
    {"CHK_D056_HFFontItalic", &MakeNamedControl<CCheckBox_HFFontBoldItalic>},
    {"CMB_D056_HFFont", &MakeNamedControl<CComboBox_HFFont>},
    {"CMB_D056_HFFontColor", &MakeNamedControl<CComboBox_HFFontColor>},
    {"CMB_D056_HFFontSize", &MakeNamedControl<CEditComboBox_HFFontSize>},
    {"LST_D056_HFPrintedItems", &MakeNamedControl<CListBox_HFPrintedItems>},
};

// The specific menus and menu items.
constexpr NamedMenu kMenus[] = {
    {25, "MI_PaperInDevice", &MakeMenuEntry<CMenuItems_PaperInDevice>},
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

const SpecificControlTables& DefaultSpecificControlTables() {
  static const SpecificControlTables tables = [] {
    SpecificControlTables t;
    t.fontSetup = kFontSetup;
    t.headerFooter = kHeaderFooter;
    t.menus = kMenus;
    return t;
  }();
  return tables;
}

}  // namespace sheetui
