// Small stand-ins, in the plug-in itself, for the services that the pages,
// dialogs, sheets and UI commands of the dialog framework call and that are
// not built yet. Each has the interface its callers use and does the least
// that keeps the callers' contract:
//   - the security-marking handler gates the check on the model's
//     "*CapSupport_ENABLE_VLK_INTERACTION:" and lets a page apply while the
//     printer holds no security-marking data;
//   - the job-type input check asks only for the user ID of a secure or
//     sample print;
//   - the special-pages list model knows only how many elements the stored
//     summary holds, and can empty it;
//   - the display information of the saved-settings dialogs holds the
//     printer's saved-setting names and its name box's limits;
//   - the document-properties file registry creates and records a
//     temporary file, and cleans up nothing;
//   - the watermark list is one object of the process that holds nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "compat/windows.h"
#include "framework/settings/favorite_reg_info.h"

namespace Kppf {
class CSystemUIInfo;
class IDataMgr;
class IDeviceModelMgr;
}  // namespace Kppf

namespace sheetui {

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
// special pages). The stand-in lives in a namespace of its own: the module
// also holds the list model's record side (ui/specialpages/), a class of the
// same name that this one must not collide with when both are linked.
namespace pending {

class CSPDisplayInfoRegistry;

// The list model of one key. Its element list is loaded, the first time it
// is needed, from the stored value of "SpecialPagesSummary" (of which the
// stand-in reads the record count only: the elements themselves are not
// known, so nothing is selected).
class CSP_ListViewDisplayInfo {
 public:
  // The size of a written summary (an SPRecordList).
  static constexpr DWORD kSummarySize = 8283;

  CSP_ListViewDisplayInfo() = default;
  CSP_ListViewDisplayInfo(const CSP_ListViewDisplayInfo&) = delete;
  CSP_ListViewDisplayInfo& operator=(const CSP_ListViewDisplayInfo&) = delete;
  virtual ~CSP_ListViewDisplayInfo() = default;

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
CSPDisplayInfoRegistry* GetSPDisplayInfoRegistry();
// The list model of `key` in `registry`, made on first use; null only for
// a null registry.
CSP_ListViewDisplayInfo* GetSPDisplayInfo(CSPDisplayInfoRegistry* registry, int32_t key);

}  // namespace pending

using pending::CSP_ListViewDisplayInfo;
using pending::CSPDisplayInfoRegistry;
using pending::GetSPDisplayInfo;
using pending::GetSPDisplayInfoRegistry;

// ---- The saved-settings dialogs' display information, which the dialogs
// keep as their user data and the control factory hands to their name box
// and Delete button.

// The name box's limits, read when it is made.
class CFavoriteUIInfo {
 public:
  // `controlId`: the dialog item of the name box. The lengths are the first
  // values of "*MaxLength:" and "*MinLength:" of "SettingName" as decimal
  // numbers (0 when they cannot be read), the count the options of
  // "SettingNameSelect" less one (0 without any).
  CFavoriteUIInfo(Kppf::IDataMgr* dataMgr, int32_t controlId);
  virtual ~CFavoriteUIInfo() = default;

  virtual int32_t GetControlId() const { return m_controlId; }
  virtual int32_t GetMaxLength() const { return m_maxLength; }
  virtual int32_t GetMinLength() const { return m_minLength; }
  // The most saved settings the list offers and the store takes from the
  // dialog.
  virtual int32_t GetMaxCount() const { return m_maxCount; }
  // True at first: the name list is to be filled again.
  virtual bool IsListChanged() const { return m_listChanged; }
  virtual void SetListChanged(bool changed) { m_listChanged = changed; }

 private:
  int32_t m_controlId;
  int32_t m_maxLength = 0;
  int32_t m_minLength = 0;
  int32_t m_maxCount = 0;
  bool m_listChanged = true;
};

class CDspFavoriteInfo {
 public:
  // The saved settings of `printer` and the limits of the name box whose
  // dialog item is `resourceId`.
  CDspFavoriteInfo(Kppf::IDataMgr* dataMgr, UINT resourceId, HANDLE printer);
  CDspFavoriteInfo(const CDspFavoriteInfo&) = delete;
  CDspFavoriteInfo& operator=(const CDspFavoriteInfo&) = delete;
  virtual ~CDspFavoriteInfo() = default;

  Kppf::CFavoriteRegInfo& GetRegInfo() { return m_regInfo; }
  CFavoriteUIInfo& GetUIInfo() { return m_uiInfo; }

 private:
  Kppf::CFavoriteRegInfo m_regInfo;
  CFavoriteUIInfo m_uiInfo;
};

// ---- The temporary document-properties files of a printer's sheets, each
// recorded in the current user's registry under
// "<driver registry root>\TempFile" with the window that owns it (value:
// the file's path; 16 bytes: the owner's top-level window, then its
// instance handle).
class CDocPropFile {
 public:
  explicit CDocPropFile(HANDLE printer);
  virtual ~CDocPropFile() = default;

  // A new empty file "kp*.tmp" in the temporary folder, recorded with
  // `owner`: its path; an empty path when the file cannot be made or
  // recorded (a file made is deleted again).
  virtual std::u16string CreateTempFile(std::u16string& path, HWND owner);

  const std::u16string& GetKeyPath() const { return m_keyPath; }

 private:
  std::u16string m_keyPath;
};

// ---- The watermarks of the process, as one list.
class CWaterMarkList {
 public:
  // The one list of the process, made at the first call; never null.
  static CWaterMarkList* GetInstance(Kppf::IDataMgr* dataMgr);
  virtual ~CWaterMarkList() = default;
};

}  // namespace sheetui
