// Small stand-ins, in the plug-in itself, for the services that the pages,
// dialogs, sheets and UI commands of the dialog framework call and that are
// not built yet. Each has the interface its callers use and does the least
// that keeps the callers' contract:
//   - the tab, dialog and custom-page factories make the generic objects by
//     the item's layout type only (no feature-specific page or dialog class
//     exists yet);
//   - the security-marking handler gates the check on the model's
//     "*CapSupport_ENABLE_VLK_INTERACTION:" and lets a page apply while the
//     printer holds no security-marking data;
//   - the job-type input check asks only for the user ID of a secure or
//     sample print.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "compat/windows.h"

namespace Kppf {
class CSystemUIInfo;
class IDataMgr;
class IDeviceModelMgr;
}  // namespace Kppf

namespace sheetui {

class CDspBase;
class CDspPropPage;

// ---- The factories of the sheets' objects, by layout name. Each answers
// a new object the caller owns, or none for a name it makes nothing of (one
// the layout data does not hold among them). `permission` becomes the
// object's property kind.

// A property page (CDspTab) for an item of layout type 1 ("*Tab:").
std::unique_ptr<CDspBase> CreateTabByName(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, bool permission,
                                          const std::string& name);
// A property sheet (CDspPropSheet, its pages made) for type 3
// ("*PropSheet:"), a modal dialog (CDspDlg) for type 2 ("*Dialog:").
std::unique_ptr<CDspBase> CreateDialogByName(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, bool permission,
                                             const std::string& name);
// A page of a dialog-hosted sheet (CDspPropPage) for type 4 ("*PropPage:").
std::unique_ptr<CDspPropPage> CreateCustomPageByName(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr,
                                                     bool permission, const std::string& name);

// ---- The security-marking handler, as the pages' apply check uses it.
class CVlkHandler {
 public:
  // Neither is owned; `manager` may be null.
  CVlkHandler(HANDLE printer, Kppf::IDeviceModelMgr* manager);
  CVlkHandler(const CVlkHandler&) = delete;
  CVlkHandler& operator=(const CVlkHandler&) = delete;
  virtual ~CVlkHandler();

  // True exactly when the model's global attribute
  // "*CapSupport_ENABLE_VLK_INTERACTION:" reads "True".
  virtual bool IsInteractionEnabled();
  // True when the settings may be applied: the printer holds no
  // security-marking data (the per-user store, else printer data).
  virtual bool ValidateOnApply();

 private:
  HANDLE m_printer;
  Kppf::IDeviceModelMgr* m_manager;
};

// ---- The job-type input check that a page runs after its queued commands:
// false when the current "JobType" is "SecurePrint" or "SamplePrint" and
// "SecurePrintUserID" is empty (nothing is shown); true otherwise, also when
// the job type cannot be read. `owner` and `pageWindow` are for the prompt,
// which comes with the job-type dialogs.
bool CheckJobTypeInputs(Kppf::IDataMgr* dataMgr, Kppf::CSystemUIInfo* owner, HWND pageWindow);

}  // namespace sheetui
