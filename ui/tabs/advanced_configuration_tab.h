// The Advanced-configuration tab (TAB_T008_AdvancedConfiguration): the tree
// page of the printer properties. Besides the items its layout places
// (CDspTreeTab), it
//   - shows the font substitution table under ND_T008_TrueTypeFontTable:
//     one font item (user item id 102) per TrueType font, a list of the
//     printer's device fonts with "do not substitute" first; a choice stays
//     in its item until Apply writes the changed items and stores the
//     table;
//   - tells the model whether the driver's preconfiguration file switches
//     DEVMODE emulation on ("DevmodeEmulationDisplaySwitch");
//   - shows the unit texts of its number items;
//   - keeps the items of features stored outside the DEVMODE ("EXTERNAL")
//     changeable for a user without the right to change settings;
//   - titles its page with the printer's name.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>

#include "ui/dialogs/dsp_tree_tab.h"
#include "ui/entry/font_substitute.h"
#include "ui/tabs/advanced_tab.h"

namespace sheetui {

// The user item id of the font items (the character "f").
inline constexpr BYTE kFontItemId = 102;

// The page subclass of the Advanced-configuration tab: its context menu.
class CAdvancedConfigurationTabSubClass : public CTreeTabSubClass {
 public:
  CAdvancedConfigurationTabSubClass(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr,
                                    const std::string& layoutName, HWND page);
  // WM_CONTEXTMENU: the menu "MN_AdvancedContextMenu" with the tab's help
  // topic at the message's point (signed 16-bit halves; (-1, -1) from the
  // keyboard), 1. Everything else: the page's previous procedure.
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  // The page has no windows of its own: every push button gets the label.
  bool IsOwnWindow(HWND) const override { return false; }
  HWND GetPage() const { return m_page; }

 private:
  Kppf::CSystemUIInfo* m_owner;
  Kppf::IDataMgr* m_dataMgr;
  HWND m_page;
};

class CDspAdvancedConfiguration : public CDspTreeTab {
 public:
  using CDspTreeTab::CDspTreeTab;
  ~CDspAdvancedConfiguration() override;

  // The changed font items' substitutes written into the table (each the
  // device font its selection shows), the table stored, then the base
  // apply, whose answer is answered.
  LONG OnApplyNow(PCPSUICBPARAM param) override;
  // "UsedPSMemory": its value written as decimal text first. A font item:
  // nothing (0). Any other item, and "UsedPSMemory" after the write: the
  // base handling.
  LONG OnSelChanged(PCPSUICBPARAM param) override;
  // The push button's label ("ActSetup"'s display name for
  // "OpenCustomPaperSize", the item's text for another push-button item),
  // then the base handling.
  LONG OnItemFocus(PCPSUICBPARAM param) override;
  // The DEVMODE-emulation switch, the unit texts, the substitution table
  // read, then the base creation step, and the page title. True.
  bool OnCreate() override;
  // The base number type with the feature's unit text after the value.
  std::unique_ptr<COptTypeData> CreateRangeOptType(const std::string& feature) override;
  // The base handling; after ND_T008_TrueTypeFontTable its last item is
  // collapsed and the font items follow.
  bool AddNodeItem(const std::string& name, bool includeAll) override;
  // The table reset to its defaults and stored, read again, and every font
  // item shows its restored substitute (changed); then the base reset.
  bool ResetDefaults() override;
  // Without the right to change settings: an "EXTERNAL" feature in a state
  // below 6 stays enabled; every other item the base rule.
  DWORD GetLockFlags(const std::string& feature, int32_t state, BYTE type) override;
  // Font items have no option states of their own.
  bool UpdateOptionStates(OPTITEM& item) override;
  void CreateDialogSubClass(HWND dialog) override;

  // One font item per TrueType font, below ND_T008_TrueTypeFontTable.
  virtual void AddFontTableItems();
  // The font item's list type: the device-font entries.
  virtual std::unique_ptr<COptTypeData> CreateFontComboType();
  // The entry the font's stored substitute is (0: not substituted, also for
  // a substitute that is no device font).
  int GetSubstituteIndex(const std::u16string& trueTypeFont);

  const std::map<std::string, std::u16string>& GetUnitTexts() const { return m_unitTexts; }
  const std::list<std::u16string>& GetDeviceFonts() const { return m_deviceFonts; }
  const std::list<std::u16string>& GetTrueTypeFonts() const { return m_trueTypeFonts; }
  CFontSubstitute* GetFontSubstitute() const { return m_fonts.get(); }
  static bool IsFontItem(const OPTITEM& item) { return item.UserItemID == kFontItemId; }

 private:
  // The device-font entry `index`; empty when there is none.
  std::u16string DeviceFontAt(LONG index) const;

  std::map<std::string, std::u16string> m_unitTexts;
  std::unique_ptr<CFontSubstitute> m_fonts;
  std::list<std::u16string> m_deviceFonts;
  std::list<std::u16string> m_trueTypeFonts;
};

}  // namespace sheetui
