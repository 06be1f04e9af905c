/*
 * Answers requests for "DefaultOption" with values worked out at run time and passes other
 * attributes to CFeature_PlugIn. The accounting feature asks the base class first and may then
 * swap the value it got; the form folder and the page summary answer the default without asking
 * the base at all. The values they compute live in members of the feature object, so those
 * pointers stay owned by the feature and last no longer than it does.
 */
#include "framework/settings/feature_computed_defaults.h"

#include <cstring>
#include <list>
#include <new>

#include "compat/print_core.h"
#include "framework/model/shared_folder_path.h"
#include "framework/platform/accounting_tool.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/feature_owner.h"

namespace Kppf {
namespace {

bool IsDefaultOption(const char* attribute) { return attribute && std::strcmp(attribute, "DefaultOption") == 0; }

}  // namespace

// ---- AccountingSystem

CFeature_AccountingSystem::CFeature_AccountingSystem(IFeatureOwner* manager, CDeviceModelContainer* models,
                                                     const char* name, DescriptionNodeRef node,
                                                     bool needOptionUpdate)
    : CFeature_PlugIn(manager, models, name, node, needOptionUpdate) {}

CFeature_AccountingSystem::~CFeature_AccountingSystem() = default;

HRESULT CFeature_AccountingSystem::ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value,
                                                        DWORD* size) {
  // The base lookup runs first because its result code and type are kept whatever happens below;
  // only value and size are ever replaced. A lookup that failed therefore still reports failure,
  // even with "Standard" filled in.
  const HRESULT hr = CFeature_PlugIn::ReadFeatureAttribute(attribute, type, value, size);
  if (!IsDefaultOption(attribute) || !m_manager) return hr;
  const char* featureSet = nullptr;
  if (m_manager->GetCurrentOptionA("pfsst_FeatureSet", &featureSet) != S_OK || !featureSet) return hr;
  // Both conditions are needed to keep the description's default: "KP" without the tool goes on to
  // the replacement. The tool is looked for only when the feature set is "KP".
  if (std::strcmp(featureSet, "KP") == 0 && IsAccountingToolInstalled()) return hr;
  if (value) *value = m_alternativeDefault.c_str();
  // The size counts the ending NUL: 8 characters of "Standard" give 9.
  if (size) *size = static_cast<DWORD>(m_alternativeDefault.size() + 1);
  return hr;
}

// ---- FormFolder

CFeature_FormFolder::CFeature_FormFolder(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name,
                                         DescriptionNodeRef node, bool needOptionUpdate)
    : CFeature_PlugIn(manager, models, name, node, needOptionUpdate) {}

CFeature_FormFolder::~CFeature_FormFolder() = default;

HRESULT CFeature_FormFolder::ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value,
                                                  DWORD* size) {
  if (!IsDefaultOption(attribute)) return CFeature_PlugIn::ReadFeatureAttribute(attribute, type, value, size);
  // An empty cache means "not computed yet", so the folder is built at the first request, not in
  // the constructor. Once filled it is not refreshed, even if the folder or the strings change.
  if (m_defaultCache.empty()) {
    CSharedFolderPath folder(m_manager ? m_manager->GetDeviceDescription() : nullptr, kFormFolderStringId);
    m_defaultCache = WideToUtf8(folder.GetCommonPath());
  }
  if (type) *type = kADT_ASCII;
  if (value) *value = m_defaultCache.c_str();
  if (size) *size = static_cast<DWORD>(m_defaultCache.size() + 1);
  return S_OK;
}

// ---- SpecialPageSummary

CFeature_SpecialPageSummary::CFeature_SpecialPageSummary(IFeatureOwner* manager, CDeviceModelContainer* models,
                                                         const char* name, DescriptionNodeRef node,
                                                         bool needOptionUpdate)
    : CFeature_PlugIn(manager, models, name, node, needOptionUpdate) {
  CDeviceDescription_PlugIn* description = manager ? manager->GetDeviceDescription() : nullptr;
  DescriptionNodeRef dataType;
  if (description && description->FindNthChild(&m_node, &dataType, "*DataType:", 0) == S_OK) {
    std::list<std::string> items;
    const char* text = description->GetNodeValue(&dataType);
    // "STR(16,2)" splits into the type name and its numbers, and the item after the name, 16, is
    // the size. The count check keeps std::next off the end of the list for a lone "BYTE".
    if (text && description->SplitList(text, items) && items.size() >= 2)
      m_valueSize = LeadingUnsignedDecimal(*std::next(items.begin()));
  }
  // Zero covers a missing data type, a missing second item and an item that yields no number, as
  // in "BYTE(x)".
  if (m_valueSize == 0) m_valueSize = kFallbackSize;
  // Running out of memory must not escape the constructor. The vector is left empty instead, and
  // since m_valueSize is not 0 from here on, the size mismatch is how ReadFeatureAttribute
  // recognises the failure.
  try {
    m_defaultValue.assign(m_valueSize, 0);
  } catch (const std::bad_alloc&) {
    m_defaultValue.clear();
  }
}

CFeature_SpecialPageSummary::~CFeature_SpecialPageSummary() = default;

HRESULT CFeature_SpecialPageSummary::ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value,
                                                          DWORD* size) {
  if (!IsDefaultOption(attribute)) return CFeature_PlugIn::ReadFeatureAttribute(attribute, type, value, size);
  if (m_defaultValue.size() != m_valueSize) return E_OUTOFMEMORY;
  if (type) *type = kADT_BINARY;
  if (value) *value = m_defaultValue.data();
  if (size) *size = m_valueSize;
  return S_OK;
}

}  // namespace Kppf
