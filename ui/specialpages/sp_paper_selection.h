// The paper of a special page in the Add dialogs and the special-page
// paper-size dialog: a read-only summary box per paper set, a select-paper
// button beside it (CButton_SPSelectPaper, special_pages_controls.h), and
// the pop-up menu both open.
//
//   CEditBox_SPPaperSummary      the summary box: the first paper set, the
//                                second one (back cover), or the job's own
//                                paper for reference, as "name: option"
//                                lines; taking the focus opens its menu
//   CMenu_SPSelectPaper          the pop-up menu ("MN_CoverSelectPaper",
//                                "MN_BackCoverSelectPaper",
//                                "MN_InsertSelectPaper",
//                                "MN_ExceptionSelectPaper")
//   CMenuAction_SPNoChange       "keep each element's own paper", offered
//                                only while several selected inserts or
//                                exceptions are edited together
//   CMenuAction_SPTray8Inserter  the tray-8 inserter of a paper set
//   CMenuItems_SPPaperInDevice   the papers loaded in the device's trays,
//                                applied to a paper set (to both covers
//                                with "CoverOptions" "Both")
// The option lists of size, colour and type are CMenuItems_SPPaper
// (ui/controls/sp_paper_menu_items.h).
//
// The paper sets:
//   first   "SPPaperSize", "SPPaperColor", "SPPaperType", "SPTray8Inserter",
//           "OpenSPAdvancedPaperSelection"
//   second  the same names ending in "2nd"
// and the no-change flags "SPPaperSizeNoChange", "SPPaperColorNoChange",
// "SPPaperTypeNoChange" ("On": each selected element keeps its own value),
// which both sets share. Flags and inserters are written without the
// constraint engine.
#pragma once

#include <cstdint>
#include <string>

#include "ui/dialogs/edit_box.h"
#include "ui/dialogs/menu_entry.h"
#include "ui/dialogs/menu_items_paper_in_device.h"

namespace sheetui {

// The string shown by a paper summary whose three papers are all kept.
constexpr unsigned kSPStringAllKept = 54210;

// One row of the summary boxes' menus: the box, the menu it opens, the
// select-paper button that can block it.
struct SPPaperMenuLink {
  const char* summary;
  const char* menu;
  const char* button;
};

class CEditBox_SPPaperSummary : public CEditBox_Summary {
 public:
  using CEditBox_Summary::CEditBox_Summary;

  // The edit box's content step (CollectChanges, UpdateContent), then the
  // summary its layout name chooses becomes the window text and the state
  // is updated:
  //   "EDT_D035_JobSettingReferenceSummary", "EDT_D036_...", "EDT_D037_..."
  //                                        BuildJobPaperSummary
  //   "EDT_D035_BackCoverPaperSummary", "EDT_D039_SPPaperSummary2nd"
  //                                        BuildPaperSummary2nd
  //   any other                            BuildPaperSummary
  // 1.
  LRESULT Refresh(CMsgInfo* message) override;
  // The menu of the box's row in the summary-to-menu table; empty for a
  // box that has none, and while the row's select-paper button is in the
  // dialog and disabled (a button whose item number cannot be read does
  // not block).
  std::string GetMenuName() override;

  // Appends "<display name of feature>: <display name of its current
  // option>\r\n"; the name composed for the control, access keys removed.
  virtual void AppendSettingLine(const std::string& feature, std::u16string& text);
  // The first set: the inserter's name alone when it is "On" and counts
  // (its constraint state is not 9 and the Add Exceptions dialog is not
  // open); otherwise the lines of size, colour and type whose no-change
  // flag is not "On"; string 54210 when there is none.
  virtual void BuildPaperSummary(std::u16string& text);
  // The same over the second set (the same no-change flags).
  virtual void BuildPaperSummary2nd(std::u16string& text);
  // "OutputPaperSize" when "FitToNewPage" is not "Off", else "PaperSize";
  // then "PaperColor" and "PaperType".
  virtual void BuildJobPaperSummary(std::u16string& text);

 private:
  void BuildSetSummary(const char* const (&set)[4], std::u16string& text);
};

// A menu with nothing of its own.
class CMenu_SPSelectPaper : public CMenu {
 public:
  using CMenu::CMenu;
};

class CMenuAction_SPNoChange : public CMenuAction {
 public:
  using CMenuAction::CMenuAction;
  using CMenuAction::OnCommand;

  // Its id: the three flags set "On" unless they all are. True. Other ids
  // false.
  bool OnCommand(UINT id) override;
  // The action's item only while several elements are edited; nothing
  // otherwise.
  void BuildItems() override;
  // BuildTitleText of the feature's display text.
  std::u16string GetItemText() override;
  // Greyed without permission; else checked while IsAllNoChange.
  UINT GetItemState() override;

  // False at the first flag that reads "Off" (size, colour, type); an
  // unreadable flag does not count as "Off".
  virtual bool IsAllNoChange();
  // Each flag that reads "Off" becomes "On".
  virtual void SetAllNoChange();
  // The job's list is edited for several elements.
  virtual bool IsEditingSeveral();
};

class CMenuAction_SPTray8Inserter : public CMenuAction {
 public:
  using CMenuAction::CMenuAction;
  using CMenuAction::OnCommand;

  // Its id: while the selected option is "Off" the other one is selected
  // through the display information (the constraint engine, with its
  // messages); nothing when it is not "Off". True. Other ids false.
  bool OnCommand(UINT id) override;
  // BuildTitleText of the feature's display text.
  std::u16string GetItemText() override;
  // The feature's state (greyed without permission), checked while the
  // feature is "On".
  UINT GetItemState() override;
};

class CMenuItems_SPPaperInDevice : public CMenuItems_PaperInDevice {
 public:
  using CMenuItems_PaperInDevice::CMenuItems_PaperInDevice;
  using CMenuItems_PaperInDevice::OnCommand;

  // The targets: the first set's size, colour, type and custom size; the
  // second set's for "MI_SPPaperInDevice2nd".
  virtual void SetTargetFeatures();
  // False while any no-change flag is "On"; otherwise the base test.
  virtual bool IsItemCurrent(const TrayMenuItem& tray);
  // The three no-change flags and this set's inserter "Off"; then, with a
  // readable "CoverOptions", the tray's paper applied to this set, and with
  // "Both" (both inserters "Off") to the first and then the second set. The
  // last application's answer; false (nothing applied) when
  // "CoverOptions" cannot be read.
  virtual bool ApplyItem(const TrayMenuItem& tray);

  void SetFeatureNames() override { SetTargetFeatures(); }
  bool IsCurrentTray(const TrayMenuItem& tray) override { return IsItemCurrent(tray); }
  bool ApplyTray(const TrayMenuItem& tray) override { return ApplyItem(tray); }

 private:
  void SetTargets(bool second);
};

}  // namespace sheetui
