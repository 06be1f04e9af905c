// CDeviceModelMgr: construction, destruction, the setters, the first
// initialisation that builds the models and the features, and the later ones
// that only re-point the models.
#include "framework/manager/device_model_mgr.h"

#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "framework/constraints/constraint_engine.h"
#include "framework/constraints/cst_handler.h"
#include "framework/manager/feature_factory.h"
#include "framework/platform/spooler_info.h"
#include "framework/settings/customize_info.h"
#include "framework/settings/devmode_emulation.h"
#include "framework/settings/feature.h"
#include "framework/settings/feature_system.h"
#include "framework/settings/plugin_devmode_section.h"
#include "framework/settings/vlk_info.h"

namespace Kppf {

namespace {

// The feature map starts with this many buckets.
constexpr size_t kFeatureBuckets = 8;

// Core keywords that never become features of their own: the resource
// feature and the PostScript core's "%..." group keywords.
bool IsSkippedCoreKeyword(const char* keyword) {
  // The null test must stay first, since strcmp and keyword[0] both read through the pointer. It
  // also lets the caller build a std::string from any keyword that is not skipped.
  return keyword == nullptr || std::strcmp(keyword, "RESDLL") == 0 || keyword[0] == '%';
}

}  // namespace

// m_ownEngine is declared before m_engine in the class and so is built first; swapping the two
// declarations would read the pointer before it exists.
CDeviceModelMgr::CDeviceModelMgr()
    : m_ownEngine(std::make_unique<CConstraintEngine>()), m_engine(m_ownEngine.get()) {
  m_features.reserve(kFeatureBuckets);
}

void CDeviceModelMgr::SetConstraintEngine(IConstraintEngine* engine) {
  // Null falls back to the manager's own engine, so m_engine is never null.
  m_engine = engine != nullptr ? engine : m_ownEngine.get();
}

CDeviceModelMgr::~CDeviceModelMgr() {
  // The features ask the models (and may ask the constraint handler) while
  // they go, so they go first; the models go last with m_models.
  m_features.clear();
  // Released by hand while both m_ownEngine and the models still exist.
  m_constraints.reset();
  m_vlkInfo.reset();
  // m_dmeConfig is an owning raw pointer, so no member destructor would release the table.
  FreeDmeConfig(&m_dmeConfig);
  m_specialFeatureNames.clear();
  m_featureList.clear();
  m_coreOnlyNames.clear();
}

// These setters only store the pointer. The models keep working with the old one until the next
// Initialize or Reinitialize.
void CDeviceModelMgr::SetCoreHelperPS(IPrintCoreHelperPS* helper) { m_helperPS = helper; }
void CDeviceModelMgr::SetCoreHelperUni(IPrintCoreHelperUni* helper) { m_helperUni = helper; }
void CDeviceModelMgr::SetDeviceDescription(CDeviceDescription_PlugIn* description) { m_description = description; }
void CDeviceModelMgr::SetPublicDevmode(DEVMODEW* devmode) { m_publicDevmode = devmode; }
void CDeviceModelMgr::SetPrivateDevmode(PluginDevmodeHeader* section) { m_privateDevmode = section; }

void CDeviceModelMgr::SetPrinter(HANDLE printer) {
  if (m_printer != printer) m_printer = printer;
}
HANDLE CDeviceModelMgr::GetPrinter() { return m_printer; }
CDeviceDescription_PlugIn* CDeviceModelMgr::GetDeviceDescription() { return m_description; }
DEVMODEW* CDeviceModelMgr::GetPublicDevmode() { return m_publicDevmode; }

bool CDeviceModelMgr::RegisterFeature(const char* name, std::unique_ptr<CFeature> feature) {
  if (name == nullptr || feature == nullptr) return false;
  // A name already present keeps its first object; `feature` dies here.
  return m_features.try_emplace(name, std::move(feature)).second;
}

void CDeviceModelMgr::AddSpecialFeatureName(const char* name) {
  if (name != nullptr) m_specialFeatureNames.emplace_back(name);
}

CDeviceModelContainer& CDeviceModelMgr::GetModelContainer() { return m_models; }

CFeature* CDeviceModelMgr::FindFeature(const char* name) {
  if (name == nullptr) return nullptr;
  auto it = m_features.find(std::string(name));
  return it == m_features.end() ? nullptr : it->second.get();
}

namespace {

// Re-points the models of `models` at the manager's current pointers; the
// DEVMODEs are passed even when null.
void RepointModels(CDeviceModelContainer& models, IPrintCoreHelperPS* ps, IPrintCoreHelperUni* uni,
                   DEVMODEW* publicDevmode, PluginDevmodeHeader* privateDevmode) {
  // A null helper is skipped, so the models keep the one they had; clearing a helper in the
  // manager does not detach it from them.
  if (ps != nullptr) models.SetCoreHelperPS(ps);
  if (uni != nullptr) models.SetCoreHelperUni(uni);
  models.SetPublicDevmode(publicDevmode);
  models.SetPluginDevmode(privateDevmode);
}

}  // namespace

HRESULT CDeviceModelMgr::Initialize(bool mode) {
  m_initialized = false;
  m_initMode = mode;

  // A filled feature list marks the first build as done. Only helpers and DEVMODEs are passed on
  // here: a description or printer set since then does not reach the existing models.
  if (!m_featureList.empty()) {
    RepointModels(m_models, m_helperPS, m_helperUni, m_publicDevmode, m_privateDevmode);
    m_initialized = true;
    return S_OK;
  }

  // Clears what an earlier attempt left behind, because a failed LoadFeatures leaves its models in
  // the container.
  m_models.DeleteAllModels();
  if (m_publicDevmode != nullptr) m_models.CreatePublicModel(m_publicDevmode);
  if (m_helperPS != nullptr) {
    m_models.CreatePpdModel(m_helperPS);
    PostScriptCoreFlag = kCorePostScript;
  }
  // This branch runs second, so with both helpers set the flag ends as kCoreUnidrv.
  if (m_helperUni != nullptr) {
    m_models.CreateGpdModel(m_helperUni);
    PostScriptCoreFlag = kCoreUnidrv;
  }
  if (m_description != nullptr) m_models.CreatePlugInModel(m_description, m_privateDevmode, m_printer);

  m_customizedDriver = CDriverCustomizeInfo(this, nullptr, m_printer).IsCustomizedDriver();

  // On failure the feature list is still empty and m_initialized false, so the next Initialize
  // starts again from the models.
  if (!LoadFeatures()) return E_FAIL;

  // A failed allocation leaves m_vlkInfo null and does not fail Initialize.
  if (m_vlkInfo == nullptr) m_vlkInfo.reset(new (std::nothrow) CVlkInfo(this));
  if (m_dmeConfig == nullptr) {
    const std::u16string path = GetDependentFileByExtension(m_printer, u".cfg");
    m_dmeConfig = path.empty() ? nullptr : LoadDmeConfig(path.c_str());
  }

  m_initialized = true;
  return S_OK;
}

HRESULT CDeviceModelMgr::Reinitialize(bool mode, const void*, const void*) {
  m_initialized = false;
  m_initMode = mode;
  // Unlike Initialize, this never builds: an empty list is an error, and m_initialized then stays
  // false.
  if (m_featureList.empty()) return E_FAIL;
  RepointModels(m_models, m_helperPS, m_helperUni, m_publicDevmode, m_privateDevmode);
  m_initialized = true;
  return S_OK;
}

// Plug-in names are stored as the pointers the description returned, not copied, so they must stay
// valid for as long as the list is used.
bool CDeviceModelMgr::LoadFeatures() {
  CDeviceModel* plugIn = m_models.GetModel(kModelPlugIn);
  CDeviceModel* core = m_models.GetModel(kModelCoreDriver);
  if (plugIn == nullptr || core == nullptr || m_description == nullptr) return false;

  std::vector<DescriptionNodeRef> nodes;
  if (plugIn->EnumFeatureNodes(nodes) != S_OK) return false;
  const char** coreKeywords = nullptr;
  DWORD coreCount = 0;
  if (core->EnumFeatures(&coreKeywords, &coreCount) != S_OK) return false;
  // A null array counts as empty whatever count came with it, which keeps the loops below from
  // indexing it.
  if (coreKeywords == nullptr) coreCount = 0;

  // Keyword-map filter: a plug-in feature that mirrors a core feature the
  // core driver does not have is dropped altogether.
  const char* mapKeyword = m_models.IsUnidrv() ? "*GPDKeywordMap:" : "*PPDKeywordMap:";
  std::vector<bool> mirrored(coreCount, false);
  std::vector<DescriptionNodeRef> kept;
  std::vector<const char*> names;
  kept.reserve(nodes.size());
  // Example: the core has "Duplex", "PageSize" and "%x"; plug-in feature A has no map, B maps to
  // "Duplex", C to "Tray". A and B are kept, C is dropped, and only "PageSize" becomes core-only.
  // The list is A, B, PageSize with a plug-in count of 2.
  for (const DescriptionNodeRef& node : nodes) {
    const char* name = m_description->GetNodeValue(&node);
    if (name == nullptr) continue;
    DWORD type = 0, size = 0;
    const void* data = nullptr;
    if (plugIn->GetFeatureNodeAttribute(node, mapKeyword, &type, &data, &size) != S_OK || data == nullptr) {
      kept.push_back(node);
      names.push_back(name);
      continue;
    }
    const char* coreKeyword = static_cast<const char*>(data);
    bool found = false;
    // Several plug-in features may mirror the same core keyword; each is kept, and the flag is
    // simply set again.
    for (DWORD i = 0; i < coreCount; ++i) {
      if (coreKeywords[i] != nullptr && std::strcmp(coreKeywords[i], coreKeyword) == 0) {
        mirrored[i] = true;
        found = true;
        break;
      }
    }
    if (found) {
      kept.push_back(node);
      names.push_back(name);
    }
  }

  // The core-only names are copied first and never touched again, so the
  // pointers into them stay valid for the manager's life.
  m_coreOnlyNames.clear();
  for (DWORD i = 0; i < coreCount; ++i) {
    if (mirrored[i] || IsSkippedCoreKeyword(coreKeywords[i])) continue;
    m_coreOnlyNames.emplace_back(coreKeywords[i]);
  }
  m_featureList = std::move(names);
  m_pluginFeatureCount = static_cast<unsigned>(m_featureList.size());
  m_featureList.reserve(m_featureList.size() + m_coreOnlyNames.size());
  // Pointers are taken only once m_coreOnlyNames is complete: growing that vector can move short
  // strings stored inside their objects and leave earlier c_str() results dangling.
  for (const std::string& name : m_coreOnlyNames) m_featureList.push_back(name.c_str());

  // Order sets priority, because RegisterFeature keeps the first object for a name: plug-in
  // features, then core-only, public and system ones. The last two groups can be found by name but
  // are not in m_featureList.
  CreatePlugInFeatures(*this, kept);
  for (const std::string& name : m_coreOnlyNames) {
    RegisterFeature(name.c_str(), std::make_unique<CFeature_GpdPpd>(this, &m_models, name.c_str()));
  }
  AddPublicFeatures();
  RegisterFeature("OSType", std::make_unique<CFeature_OSType>(this, &m_models, "OSType", kModelPlugIn, false));
  RegisterFeature("CPUType", std::make_unique<CFeature_CPUType>(this, &m_models, "CPUType", kModelPlugIn, false));
  RegisterFeature("PluginType",
                  std::make_unique<CFeature_PluginType>(this, &m_models, "PluginType", kModelPlugIn, false));
  return true;
}

// Adds nothing without a public model, which Initialize creates only if a DEVMODE was set by then.
// Re-pointing the models later does not call this.
void CDeviceModelMgr::AddPublicFeatures() {
  CDeviceModel* publicModel = m_models.GetModel(kModelPublicDevmode);
  if (publicModel == nullptr) return;
  const char** names = nullptr;
  DWORD count = 0;
  if (publicModel->EnumFeatures(&names, &count) != S_OK || names == nullptr) return;
  for (DWORD i = 0; i < count; ++i) {
    const char* name = names[i];
    // Checking first avoids building an object that RegisterFeature would only destroy, and also
    // covers a name listed twice.
    if (name == nullptr || FindFeature(name) != nullptr) continue;
    RegisterFeature(name, std::make_unique<CFeature>(this, &m_models, name, kModelPublicDevmode, false));
  }
}

}  // namespace Kppf
