// CDspBase: the base of every property page, modal dialog and property
// sheet of the user interface. It ties one layout item (a tab, dialog or
// page name of the layout data) to the data manager through which all
// settings are read and changed and to the sheet's UI context (the owner),
// and keeps the commands that wait for the page to be shown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compat/windows.h"
#include "ui/dialogs/ui_command.h"

namespace Kppf {
class CSystemUIInfo;
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

class CDspBase {
 public:
  // Neither `owner` nor `dataMgr` is owned; both outlive the object.
  // `permission` is the owner's permission when the object was made; it is
  // handed on to what the object opens.
  CDspBase(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission);
  CDspBase(const CDspBase&) = delete;
  CDspBase& operator=(const CDspBase&) = delete;
  // Deletes the queued commands without running them.
  virtual ~CDspBase();

  // Makes the window side: a tab adds its property page (the page handle
  // or 0); a dialog answers 0 (it is made when it is opened).
  virtual INT_PTR Create() = 0;
  // The window that owns the modal dialogs and sheets this object opens.
  virtual void SetParentInfo(HWND parent);
  virtual const std::string& GetName();
  virtual Kppf::CSystemUIInfo* GetOwner();
  virtual Kppf::IDataMgr* GetDataMgr();
  virtual HWND GetParentInfo();
  // The permission given at construction.
  virtual bool GetPropertyKind();
  // A page's handle from the common property-sheet UI, 0 until set.
  virtual LONG_PTR GetContext();
  virtual void SetContext(LONG_PTR context);
  // Prepares the model when a page of the sheet is first shown (`firstTime`
  // set) for the page window `window`. The preparation comes with the
  // sheets' tabs; here nothing is done.
  virtual void InitializeModel(bool firstTime, HWND window);
  // False exactly when "pfsst_UseToolTip" reads "Off" (also true when it
  // cannot be read).
  virtual bool IsToolTipEnabled();
  // Deletes every queued command and empties the queue.
  virtual void ClearCommands();

  // Appends `command` to the queue (the object owns it from then on).
  void AddCommand(std::unique_ptr<CUICommand> command);
  // Runs the queued commands, each once, in the order they were queued,
  // and deletes them. The queue is taken over before the first runs:
  // commands queued while they run (a command that opens a dialog pumps
  // messages) stay queued for the next run.
  void RunCommands();
  size_t CommandCount() const { return m_commands.size(); }

 protected:
  Kppf::CSystemUIInfo* m_owner;
  Kppf::IDataMgr* m_dataMgr;
  std::string m_name;
  bool m_permission;
  HWND m_parent = nullptr;
  LONG_PTR m_context = 0;
  std::vector<std::unique_ptr<CUICommand>> m_commands;
};

}  // namespace sheetui
