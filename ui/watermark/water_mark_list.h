// The watermark list: the one object through which the user interface
// handles watermarks by name. It joins the predefined watermarks (of the
// device description) and the user watermarks (of the registry) into one
// list, predefined first, and selects, saves, deletes and compares them.
// A watermark is selected when its values stand in the watermark settings
// of the data manager ("wmName" and the fourteen settings of
// watermark_info.h); what is printed is always read from those settings.
//
// No name is both predefined and a user watermark as long as the
// description does not change: saving under a predefined name is refused.
// Counts are unsigned 32-bit numbers; the sums saturate at 0xFFFFFFFF (a
// user store without a limit).
#pragma once

#include <string>
#include <vector>

#include "compat/windows.h"

namespace Kppf {

class IDataMgr;
class CWaterMarkPreDef;
class CWaterMarkUserDef;

class CWaterMarkList {
 public:
  // The list of `dataMgr`'s stores: the predefined store of its description
  // and the user store of its store path (CWaterMarkPreDef::GetInstance,
  // CWaterMarkUserDef::GetInstance, which the settings-by-id sessions may
  // have made first), one list per pair, made at its first call and kept
  // until ReleaseInstances or process exit. Null for a null `dataMgr`.
  static CWaterMarkList* GetInstance(IDataMgr* dataMgr);
  // Frees the lists and both kinds of store (the module's unload; tests
  // between their systems).
  static void ReleaseInstances();

  // Neither store is owned.
  CWaterMarkList(CWaterMarkPreDef* preDefined, CWaterMarkUserDef* user);
  CWaterMarkList(const CWaterMarkList&) = delete;
  CWaterMarkList& operator=(const CWaterMarkList&) = delete;
  virtual ~CWaterMarkList() = default;

  virtual bool IsPreDefined(const std::u16string& name);
  virtual bool IsUserDefined(const std::u16string& name);
  // A user or else a predefined watermark.
  virtual bool IsExist(const std::u16string& name);
  // True when the current "wmName" is a user watermark whose stored values
  // differ from the settings; false for any other name.
  virtual bool IsCurrentModified(IDataMgr* dataMgr);
  // For a current "wmName" that is a user watermark, the user store's
  // Commit (with `revert` the stored values come back); otherwise E_FAIL.
  virtual HRESULT CommitCurrent(IDataMgr* dataMgr, bool revert);
  // ResetToDefault, then: an empty name S_OK; a predefined name applied as
  // such (before a user watermark of the same name), else a user watermark
  // loaded; E_FAIL, the settings at their defaults, when it is neither.
  virtual HRESULT Select(IDataMgr* dataMgr, const std::u16string& name);
  // Deletes the user watermark `name` and resets the settings to their
  // defaults. E_FAIL for an empty name, one that is no user watermark, or a
  // failed deletion.
  virtual HRESULT DeleteUser(IDataMgr* dataMgr, const std::u16string& name);
  // Deletes every user watermark, then resets the settings to their
  // defaults; E_FAIL (settings unchanged) when the store fails.
  virtual HRESULT DeleteAllUser(IDataMgr* dataMgr);
  // Stores the current settings as the user watermark `name`: E_FAIL for an
  // empty or a predefined name, else the user store's Write.
  virtual HRESULT SaveAsUser(IDataMgr* dataMgr, const std::u16string& name);
  // Predefined watermarks plus the user store's limit.
  virtual DWORD GetCapacity(IDataMgr* dataMgr);
  virtual DWORD GetMaxUserCount(IDataMgr* dataMgr);
  // Predefined watermarks plus the sub keys of the user store.
  virtual DWORD GetTotalCount();
  // `names` becomes the user names by "Order" with the predefined names in
  // front, in their order. E_FAIL when the user store cannot be listed
  // (`names` then holds the user names read).
  virtual HRESULT GetNames(std::vector<std::u16string>& names);
  // Every feature the Edit Watermark dialog ("DLG_D026_EditWatermark")
  // shows, the watermark settings among them, back to its "DefaultOption"
  // (the document sheet's defaults command of that dialog).
  virtual void ResetToDefault(IDataMgr* dataMgr);

  CWaterMarkPreDef* GetPreDefined() const { return m_preDefined; }
  CWaterMarkUserDef* GetUser() const { return m_user; }

 private:
  CWaterMarkPreDef* m_preDefined;
  CWaterMarkUserDef* m_user;
};

}  // namespace Kppf
