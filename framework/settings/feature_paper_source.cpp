/*
 * Keeps the chosen tray in step with the PostScript driver's InputSlot, and lets a DEVMODE that
 * names the form source override the stored default source. Calls on the tray feature go first
 * through CFeature_PlugIn; it then compares the two settings through m_optionMap, which the
 * constructor fills, and repairs a mismatch even during a read. Writing a tray pushes its slot
 * through the owner, so the read paths repair a tray by calling the class's own write methods. The
 * default source feature checks the DEVMODE before it asks the base class.
 */
#include "framework/settings/feature_paper_source.h"

#include <algorithm>
#include <cstddef>

#include "compat/print_core.h"
#include "framework/settings/feature_owner.h"

namespace Kppf {
namespace {

constexpr char kInputBin[] = "InputBin";
constexpr char kInputSlot[] = "InputSlot";
constexpr char kHcfTrayMacro[] = "@CM_InputBin_CannotSelectWhen_HCFTray";

}  // namespace

// ---- InputBin

CFeature_InputBin::CFeature_InputBin(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name,
                                     DescriptionNodeRef node, bool needOptionUpdate)
    : CFeature_PlugIn(manager, models, name, node, needOptionUpdate) {
  // The tray map is needed also when the feature mirrors no core feature.
  ReadKeywordMap(models);
}

CFeature_InputBin::~CFeature_InputBin() = default;

// A null model container counts as not PostScript, so the overrides below then end with the base
// class's result.
bool CFeature_InputBin::IsPostScript() const { return m_models != nullptr && !m_models->IsUnidrv(); }

const std::string* CFeature_InputBin::MappedSlot(const char* tray) const {
  if (!tray) return nullptr;
  auto it = m_optionMap.find(tray);
  return it == m_optionMap.end() ? nullptr : &it->second;
}

// Swaps a string from a caller or a store for the equal key in m_optionMap, whose characters stay
// put while settings are written.
const char* CFeature_InputBin::TrayKey(const char* tray) const {
  if (!tray) return nullptr;
  auto it = m_optionMap.find(tray);
  return it == m_optionMap.end() ? nullptr : it->first.c_str();
}

// Walks the map in key order and takes the first tray with this slot that is not excluded. With
// Tray2 and Tray3 both mapped to Lower and Tray2 excluded, Lower gives Tray3; with both excluded
// it gives null.
const char* CFeature_InputBin::ChooseTray(const std::string& slot) {
  std::vector<std::string> excluded;
  if (m_manager) m_manager->EvaluateMacro(kHcfTrayMacro, kInputBin, excluded);
  for (const auto& [tray, mapped] : m_optionMap) {
    if (mapped == slot && std::find(excluded.begin(), excluded.end(), tray) == excluded.end()) return tray.c_str();
  }
  return nullptr;
}

HRESULT CFeature_InputBin::ReadOption(const char** option) {
  const HRESULT hr = CFeature_PlugIn::ReadOption(option);
  if (hr != S_OK || !IsPostScript() || !option || !m_manager) return hr;
  // The answer may point into a store that the writes below change: from
  // here on only the tray map's own keys are answered.
  const char* tray = TrayKey(*option);
  const std::string* traySlot = MappedSlot(tray);
  std::string slot;
  // Nothing has been written up to here, so the base class's own answer can stay in *option.
  if (!traySlot || m_manager->GetCurrentOption(kInputSlot, slot) != S_OK || *traySlot == slot) return S_OK;
  if (const char* chosen = ChooseTray(slot)) {
    *option = chosen;
    DWORD result = 0;
    // Goes through the override, which also sets InputSlot to the chosen tray's slot. That is the
    // slot just read, so the pair ends up matching.
    WriteOption(chosen, &result);
  } else {
    *option = tray;
    m_manager->SetCurrentOption(kInputSlot, *traySlot);
  }
  return S_OK;
}

HRESULT CFeature_InputBin::ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) {
  const HRESULT hr = CFeature_PlugIn::ReadOptionFromDevmode(devmode, size, option);
  if (hr != S_OK || !IsPostScript() || !option || !m_manager) return hr;
  const char* tray = TrayKey(*option);
  const std::string* traySlot = MappedSlot(tray);
  const char* slot = nullptr;
  if (!traySlot || m_manager->GetOptionFromDevmode(devmode, size, kInputSlot, &slot) != S_OK || !slot ||
      *traySlot == slot)
    return S_OK;
  // The settings of the DEVMODE the caller handed over are brought in line.
  DEVMODEW* target = const_cast<DEVMODEW*>(devmode);
  *option = tray;
  DWORD written = 0, result = 0;
  if (const char* chosen = ChooseTray(slot)) {
    const PRINT_FEATURE_OPTION pair{GetName(), chosen};
    // Writes the chosen tray and, through the override, its slot, while *option keeps the tray
    // that was read.
    WriteOptions(target, size, FALSE, &pair, 1, &written, &result);
  } else {
    const PRINT_FEATURE_OPTION pair{kInputSlot, traySlot->c_str()};
    m_manager->SetOptions(target, size, FALSE, &pair, 1, &written, &result);
  }
  return S_OK;
}

HRESULT CFeature_InputBin::WriteOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs,
                                        DWORD count, DWORD* written, DWORD* result) {
  const HRESULT hr = CFeature_PlugIn::WriteOptions(devmode, size, resolve, pairs, count, written, result);
  if (hr != S_OK || !IsPostScript() || !m_manager || !pairs || count == 0) return hr;
  if (const std::string* slot = MappedSlot(pairs[0].pszOption)) {
    const PRINT_FEATURE_OPTION pair{kInputSlot, slot->c_str()};
    // Separate counters keep the slot update out of the caller's written and result, which go on
    // describing the tray write.
    DWORD slotWritten = 0, slotResult = 0;
    m_manager->SetOptions(devmode, size, FALSE, &pair, 1, &slotWritten, &slotResult);
  }
  return hr;
}

HRESULT CFeature_InputBin::WriteOption(const char* option, DWORD* result) {
  const HRESULT hr = CFeature_PlugIn::WriteOption(option, result);
  if (hr != S_OK || !IsPostScript() || !m_manager) return hr;
  if (const std::string* slot = MappedSlot(option)) m_manager->SetCurrentOption(kInputSlot, *slot);
  return hr;
}

// ---- DefaultSource

CFeature_DefaultSource::CFeature_DefaultSource(IFeatureOwner* manager, CDeviceModelContainer* models,
                                               const char* name, DescriptionNodeRef node, bool needOptionUpdate)
    : CFeature_PlugIn(manager, models, name, node, needOptionUpdate) {}

CFeature_DefaultSource::~CFeature_DefaultSource() = default;

bool CFeature_DefaultSource::AnswerFormSource(const DEVMODEW* devmode, DWORD size, const char** option) {
  // The field starts at byte 88 and is two bytes long, so a known size must be at least 90: 89 is
  // refused, and 0 skips the check.
  constexpr DWORD kFieldEnd = offsetof(DEVMODEW, dmDefaultSource) + sizeof(devmode->dmDefaultSource);
  if (!devmode || !option || (size != 0 && size < kFieldEnd)) return false;
  if (devmode->dmDefaultSource != DMBIN_FORMSOURCE) return false;
  *option = m_formSource;
  return true;
}

HRESULT CFeature_DefaultSource::ReadOption(const char** option) {
  if (AnswerFormSource(m_manager ? m_manager->GetPublicDevmode() : nullptr, 0, option)) return S_OK;
  return CFeature_PlugIn::ReadOption(option);
}

HRESULT CFeature_DefaultSource::ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) {
  // A DEVMODE passed in decides alone. If it names another source, the public one is not consulted
  // and the stored value is read.
  const bool answered = devmode ? AnswerFormSource(devmode, size, option)
                                : AnswerFormSource(m_manager ? m_manager->GetPublicDevmode() : nullptr, 0, option);
  if (answered) return S_OK;
  return CFeature_PlugIn::ReadOptionFromDevmode(devmode, size, option);
}

}  // namespace Kppf
