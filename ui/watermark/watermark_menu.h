// The watermark choice on the layout and watermark tabs.
//
//   CMenuItems_Watermark        "MI_Watermark": one item per entry of the
//                               watermark list (CDspInfo_WaterMarkList), the
//                               current one checked; choosing one applies it
//   CMenuAction_NewWM           "MI_NewWatermark": the editor for a new
//                               watermark, refused (message 29) while the
//                               list is full
//   CMenuAction_EditWM          "MI_EditWatermark": the editor for the
//                               current watermark
//   CMenuAction_DelWM           "MI_DeleteWatermark": deletes the current
//                               user watermark after message 36
//   CEditBox_WatermarkSummary   "EDT_T006_Watermark": the current watermark's
//                               name (or the "no watermark" text); a click
//                               opens "MN_SelectWatermark"
//   CTabLayoutWatermark,        "TAB_T006_LayoutWatermark" and
//   CTabWatermarkForm           "TAB_T014_WatermarkForm": each activation
//                               reconciles the current watermark with the
//                               list (CheckCurrentWatermark) and sets up the
//                               preview values before the controls refresh
//
// Each refresh of the summary box tells the debugger what it shows:
// kWatermarkSummaryTrace, the layout name, ", item " and the dialog item,
// ": " and the quoted text; a line "list: " with the quoted entries of the
// watermark list (the no-watermark text first), the entry of the current
// name marked "*" (the first when no entry has it); and a line "store: "
// with the registry key of the user watermarks.
//
// The list of the entries and of the tabs is the data manager's own
// (CWaterMarkList::GetInstance) unless one is given; it is not owned.
#pragma once

#include <string>

#include "ui/dialogs/dsp_tab.h"
#include "ui/dialogs/edit_box.h"
#include "ui/dialogs/menu_entry.h"

namespace Kppf {
class CWaterMarkList;
}  // namespace Kppf

namespace sheetui {

// The menu the summary box opens, and the button whose state it follows.
inline constexpr char kSelectWatermarkMenu[] = "MN_SelectWatermark";
inline constexpr char kWatermarkButton[] = "BTN_T006_Watermark";
inline constexpr char16_t kWatermarkSummaryTrace[] = u"Watermark summary: ";
// The setting that tells the editor whether it creates or edits.
inline constexpr char kIsNewWatermark[] = "IsNewWatermark";

class CMenuItems_Watermark : public CMenuItems {
 public:
  CMenuItems_Watermark(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                       uint16_t firstId, Kppf::CWaterMarkList* list = nullptr);
  using CMenuItems::OnCommand;

  // A new CDspInfo_WaterMarkList takes the place of the entry's display
  // information, bound to "Watermark", with its state, its list and its
  // selection read; then the items as CMenuItems builds them.
  void Update() override;

 private:
  Kppf::CWaterMarkList* m_list;
};

class CMenuAction_NewWM : public CMenuAction {
 public:
  CMenuAction_NewWM(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                    uint16_t firstId, Kppf::CWaterMarkList* list = nullptr);
  using CMenuAction::OnCommand;

  // Its own id: while the list has room "IsNewWatermark" "True" and the
  // entry's action (the editor); when full message 29 (the limit of user
  // watermarks) and nothing opens. True; other ids false.
  bool OnCommand(UINT id) override;
  // The entry's state; disabled without the permission to change settings.
  UINT GetItemState() override;

  Kppf::CWaterMarkList* GetWatermarkList() const { return m_list; }

 private:
  Kppf::CWaterMarkList* m_list;
};

class CMenuAction_EditWM : public CMenuAction {
 public:
  using CMenuAction::CMenuAction;
  using CMenuAction::OnCommand;

  // Its own id: "IsNewWatermark" "False", then the entry's action. True;
  // other ids false.
  bool OnCommand(UINT id) override;
};

class CMenuAction_DelWM : public CMenuAction {
 public:
  CMenuAction_DelWM(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                    uint16_t firstId, Kppf::CWaterMarkList* list = nullptr);
  using CMenuAction::OnCommand;

  // Its own id: message 36 with the current "wmName"; on OK the user
  // watermark of that name is deleted (the settings back to no watermark).
  // False for other ids and when the deletion fails (no current watermark,
  // a predefined one); true otherwise.
  bool OnCommand(UINT id) override;
  // The entry's state, disabled while a predefined watermark is current and
  // without the permission to change settings.
  UINT GetItemState() override;

  Kppf::CWaterMarkList* GetWatermarkList() const { return m_list; }

 private:
  Kppf::CWaterMarkList* m_list;
};

class CEditBox_WatermarkSummary : public CEditBox_Summary {
 public:
  using CEditBox_Summary::CEditBox_Summary;
  ~CEditBox_WatermarkSummary() override;

  // The edit box's refresh, then WatermarkSummaryText into the window when
  // it differs and the state applied. 1.
  LRESULT Refresh(CMsgInfo* message) override;
  // "MN_SelectWatermark" unless "BTN_T006_Watermark" is in the dialog and
  // disabled (then none, empty).
  std::string GetMenuName() override;
};

// The activation the two watermark tabs share: CheckCurrentWatermark with
// the page's data manager and window, InitWatermarkPreview, then the tab's
// own activation (CDspTab::OnSetActive), whose answer it answers.
class CTabLayoutWatermark : public CDspTab {
 public:
  CTabLayoutWatermark(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission,
                      Kppf::CWaterMarkList* list = nullptr)
      : CDspTab(owner, dataMgr, name, permission), m_list(list) {}

  LRESULT OnSetActive(CMsgInfo& message) override;

 private:
  Kppf::CWaterMarkList* m_list;
};

class CTabWatermarkForm : public CDspTab {
 public:
  CTabWatermarkForm(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission,
                    Kppf::CWaterMarkList* list = nullptr)
      : CDspTab(owner, dataMgr, name, permission), m_list(list) {}

  // As CTabLayoutWatermark's.
  LRESULT OnSetActive(CMsgInfo& message) override;

 private:
  Kppf::CWaterMarkList* m_list;
};

}  // namespace sheetui
