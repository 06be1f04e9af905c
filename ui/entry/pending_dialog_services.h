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
//     sample print;
//   - the special-pages list model knows only how many elements the stored
//     summary holds, and can empty it.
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

// ---- The special-pages list models of the process, by key (0: the job's
// special pages).
class CSPListModelStandInRegistry;

// The list model of one key. Its element list is loaded, the first time it
// is needed, from the stored value of "SpecialPagesSummary" (of which the
// stand-in reads the record count only: the elements themselves are not
// known, so nothing is selected).
class CSPListModelStandIn {
 public:
  // The size of a written summary (an SPRecordList).
  static constexpr DWORD kSummarySize = 8283;

  CSPListModelStandIn() = default;
  CSPListModelStandIn(const CSPListModelStandIn&) = delete;
  CSPListModelStandIn& operator=(const CSPListModelStandIn&) = delete;
  virtual ~CSPListModelStandIn() = default;

  // The last change (0 nothing yet ... 6 all deleted ... 8 moved).
  virtual int32_t GetState() const { return m_state; }
  virtual void SetState(int32_t state) { m_state = state; }
  // The Add dialogs' mode (4: edit the selection, otherwise add).
  virtual int32_t GetDialogMode() const { return m_dialogMode; }
  virtual void SetDialogMode(int32_t mode) { m_dialogMode = mode; }
  virtual bool IsModified() const { return m_modified; }
  virtual void SetModified(bool modified) { m_modified = modified; }
  // The elements the list holds (after its load).
  virtual uint32_t GetElementCount() const { return m_count; }

  // Loads the list when it never was; false when it is empty; otherwise
  // every element goes, the list is marked modified, and true.
  virtual bool DeleteAll(Kppf::IDataMgr* dataMgr);
  // The summary of the current list, kSummarySize bytes owned by the model,
  // and its size. The stand-in writes the empty list only: null and 0 while
  // it holds elements.
  virtual const BYTE* BuildSummary(DWORD& size);
  // True while an Add dialog edits more than one selected insert or
  // exception: never in the stand-in, which knows no selection.
  virtual bool IsEditingSeveral() const;
  // Back to a list never loaded: no elements, state, mode and flag 0.
  virtual void Reset();

 private:
  void Load(Kppf::IDataMgr* dataMgr);

  bool m_loaded = false;
  uint32_t m_count = 0;
  int32_t m_state = 0;
  int32_t m_dialogMode = 0;
  bool m_modified = false;
  BYTE m_summary[kSummarySize] = {};
};

// The process-wide registry, made on first use.
CSPListModelStandInRegistry* GetSPListModelStandInRegistry();
// The list model of `key` in `registry`, made on first use; null only for
// a null registry.
CSPListModelStandIn* GetSPListModelStandIn(CSPListModelStandInRegistry* registry, int32_t key);

}  // namespace sheetui
