#include "framework/constraints/cst_dmm.h"

#include <algorithm>

#include "compat/codepage.h"
#include "framework/model/device_model_mgr.h"
#include "framework/platform/text_conv.h"

namespace Kppf {

CCstDMM::CCstDMM(IDeviceModelMgr* manager) : m_manager(manager) {}

CCstDMM::~CCstDMM() = default;

bool CCstDMM::IsFeatureKnown(const std::string& feature) {
  if (feature == "PageOrder") return true;
  if (m_manager == nullptr) return false;
  std::list<std::string> features;
  m_manager->GetFeatureList(features);
  return std::find(features.begin(), features.end(), feature) != features.end();
}

HRESULT CCstDMM::EnumFeatures(std::vector<std::string>& features) {
  return m_manager ? m_manager->EnumFeatures(features) : E_FAIL;
}

HRESULT CCstDMM::EnumOptionList(const std::string& feature, std::list<std::string>& options, DWORD flags) {
  return m_manager ? m_manager->GetOptionList(feature, options, flags) : E_FAIL;
}

HRESULT CCstDMM::EnumOptions(const std::string& feature, std::vector<std::string>& options, DWORD flags) {
  return m_manager ? m_manager->EnumOptions(feature, options, flags) : E_FAIL;
}

HRESULT CCstDMM::GetGlobalAttribute(const std::string& keyword, std::string& text) {
  return m_manager ? m_manager->GetGlobalAttribute(keyword, text) : E_FAIL;
}

HRESULT CCstDMM::GetFeatureAttribute(const std::string& feature, const std::string& keyword,
                                     std::vector<std::string>& values) {
  return m_manager ? m_manager->GetFeatureAttribute(feature, keyword, values) : E_FAIL;
}

HRESULT CCstDMM::GetOptionAttribute(const std::string& feature, const std::string& option,
                                    const std::string& keyword, std::vector<std::string>& values) {
  return m_manager ? m_manager->GetOptionAttribute(feature, option, keyword, values) : E_FAIL;
}

HRESULT CCstDMM::GetCurrentOptionW(const std::string& feature, std::u16string& option) {
  auto it = m_trials.find(feature);
  if (it != m_trials.end()) {
    option = Utf8ToWide(it->second);
    return S_OK;
  }
  return m_manager ? m_manager->GetCurrentOptionW(feature, option) : E_FAIL;
}

HRESULT CCstDMM::GetCurrentOption(const std::string& feature, std::string& option) {
  auto it = m_trials.find(feature);
  if (it != m_trials.end()) {
    option = it->second;
    return S_OK;
  }
  return GetCommittedOption(feature, option);
}

HRESULT CCstDMM::GetCommittedOption(const std::string& feature, std::string& option) {
  if (m_manager == nullptr) {
    option.clear();
    return E_FAIL;
  }
  return m_manager->GetCurrentOption(feature, option);
}

HRESULT CCstDMM::SetTrialW(const std::string& feature, const std::u16string& value) {
  // Trial values are UTF-8 like every other option text of the framework,
  // so that GetCurrentOptionW gives the same text back. The text ends at its
  // first NUL, as the narrow reads of it do.
  const size_t end = value.find(u'\0');
  const int length = static_cast<int>(end == std::u16string::npos ? value.size() : end);
  if (length == 0) return SetTrial(feature, std::string());
  const int bytes =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, value.data(), length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return E_FAIL;
  std::string text(static_cast<size_t>(bytes), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, value.data(), length, text.data(), bytes, nullptr,
                          nullptr) != bytes) {
    return E_FAIL;
  }
  return SetTrial(feature, text);
}

HRESULT CCstDMM::SetTrialInt(const std::string& feature, int32_t value) {
  return SetTrial(feature, IntToString(value));
}

HRESULT CCstDMM::SetTrial(const std::string& feature, const std::string& option) {
  m_trials[feature] = option;
  return S_OK;
}

void CCstDMM::RemoveTrial(const std::string& feature) { m_trials.erase(feature); }

void CCstDMM::ClearTrials() {
  // clear() zeroes every bucket too: after a solve that set many features
  // that would cost each later small one (and each clear of no values) a
  // pass over the buckets, so a few values go one by one.
  if (m_trials.size() * 8 < m_trials.bucket_count()) {
    for (auto it = m_trials.begin(); it != m_trials.end();) it = m_trials.erase(it);
  } else {
    m_trials.clear();
  }
}

void CCstDMM::GetTrialsInOrder(std::vector<const Trial*>& trials) const {
  // Sorted by the first eight bytes of the name as a big-endian number
  // (missing bytes as zero), which orders names as their bytes do whenever
  // the numbers differ; equal numbers compare the whole names (std::string
  // compares bytes as unsigned char). The numbers sit in one array, so most
  // comparisons never reach the names.
  std::vector<std::pair<uint64_t, const Trial*>> keyed;
  keyed.reserve(m_trials.size());
  for (const Trial& trial : m_trials) {
    const std::string& name = trial.first;
    uint64_t key = 0;
    for (size_t i = 0; i < 8; ++i) key = (key << 8) | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
    keyed.emplace_back(key, &trial);
  }
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return a.second->first < b.second->first;
  });
  trials.clear();
  trials.reserve(keyed.size());
  for (const auto& [key, trial] : keyed) trials.push_back(trial);
}

std::map<std::string, std::string> CCstDMM::GetTrials() const {
  return std::map<std::string, std::string>(m_trials.begin(), m_trials.end());
}

IDeviceModelMgr* CCstDMM::GetDeviceModelMgr() { return m_manager; }

void CCstDMM::SetMacroSwitchMap(CMacroSwitchMap* map) { m_switchMap = map; }

CMacroSwitchMap* CCstDMM::GetMacroSwitchMap() { return m_switchMap; }

}  // namespace Kppf
