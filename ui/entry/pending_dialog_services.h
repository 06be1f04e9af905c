// Small stand-ins, in the plug-in itself, for the services that the pages,
// dialogs, sheets and UI commands of the dialog framework call and that are
// not built yet. Each has the interface its callers use and does the least
// that keeps the callers' contract:
//   - the display information of the saved-settings dialogs holds the
//     printer's saved-setting names and its name box's limits.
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

}  // namespace sheetui
