// CCstDMM: the constraint engine's view of the device-model manager. Every
// read and enumeration of the engine goes through it; it keeps trial values
// (feature -> option, narrow UTF-8, one per feature) that hide the manager's
// current options until they are cleared. They are kept hashed, so a solve
// that sets many of them pays the same for each; they are read out in byte
// order of the feature name. Nothing here writes to the manager.
//
// Results are the manager's HRESULTs.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "compat/win_types.h"

namespace Kppf {

class CMacroSwitchMap;
class IDeviceModelMgr;

class CCstDMM {
 public:
  // One trial value: the feature and its option.
  using Trial = std::pair<const std::string, std::string>;

  // `manager` is borrowed and must outlive the view.
  explicit CCstDMM(IDeviceModelMgr* manager);
  CCstDMM(const CCstDMM&) = delete;
  CCstDMM& operator=(const CCstDMM&) = delete;
  virtual ~CCstDMM();

  // True for "PageOrder"; otherwise whether the manager's feature list holds
  // the name.
  virtual bool IsFeatureKnown(const std::string& feature);
  // Forwarded to the manager (EnumFeatures, GetOptionList, EnumOptions,
  // GetGlobalAttribute, GetFeatureAttribute, GetOptionAttribute); E_FAIL
  // without a manager.
  virtual HRESULT EnumFeatures(std::vector<std::string>& features);
  virtual HRESULT EnumOptionList(const std::string& feature, std::list<std::string>& options, DWORD flags);
  virtual HRESULT EnumOptions(const std::string& feature, std::vector<std::string>& options, DWORD flags);
  virtual HRESULT GetGlobalAttribute(const std::string& keyword, std::string& text);
  virtual HRESULT GetFeatureAttribute(const std::string& feature, const std::string& keyword,
                                      std::vector<std::string>& values);
  virtual HRESULT GetOptionAttribute(const std::string& feature, const std::string& option,
                                     const std::string& keyword, std::vector<std::string>& values);
  // The trial value (as UTF-16 for the W form) and S_OK when the feature has
  // one; else the manager's current option.
  virtual HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& option);
  virtual HRESULT GetCurrentOption(const std::string& feature, std::string& option);
  // The manager's current option, trial values ignored.
  virtual HRESULT GetCommittedOption(const std::string& feature, std::string& option);
  // Sets the value as UTF-8 (the engine's option texts are UTF-8 whatever the
  // process locale, so GetCurrentOptionW gives the same text back), up to
  // its first NUL; E_FAIL and nothing set when the text cannot be converted
  // (an unpaired surrogate).
  virtual HRESULT SetTrialW(const std::string& feature, const std::u16string& value);
  // Sets the decimal text of `value`.
  virtual HRESULT SetTrialInt(const std::string& feature, int32_t value);
  // Sets or replaces the feature's trial value (one value per feature); S_OK.
  virtual HRESULT SetTrial(const std::string& feature, const std::string& option);
  virtual void RemoveTrial(const std::string& feature);
  virtual void ClearTrials();
  // Replaces `trials` with the trial values in order of the bytes of the
  // feature name (unsigned): pointers into the overlay, valid until its
  // trial values next change.
  virtual void GetTrialsInOrder(std::vector<const Trial*>& trials) const;
  // A copy of the trial values, in the same order.
  virtual std::map<std::string, std::string> GetTrials() const;
  virtual IDeviceModelMgr* GetDeviceModelMgr();
  // Installs (or, with null, removes) the switch map; not owned.
  virtual void SetMacroSwitchMap(CMacroSwitchMap* map);
  virtual CMacroSwitchMap* GetMacroSwitchMap();

 private:
  IDeviceModelMgr* m_manager;
  std::unordered_map<std::string, std::string> m_trials;
  CMacroSwitchMap* m_switchMap = nullptr;
};

}  // namespace Kppf
