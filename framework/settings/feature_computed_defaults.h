// Plug-in features whose one rule of their own is a computed default: the
// accounting system, the form folder and the special-pages summary.
// Everything not overridden here is the CFeature_PlugIn behaviour
// (customisation and "@CM_" filters included).
#pragma once

#include <string>
#include <vector>

#include "framework/settings/feature.h"

namespace Kppf {

// "AccountingSystem": while the current "pfsst_FeatureSet" has a value, the
// default is "Standard" unless that value is "KP" and the outside
// accounting tool is installed (then the description's default stays). The
// result and type are those of the description lookup.
class CFeature_AccountingSystem : public CFeature_PlugIn {
 public:
  CFeature_AccountingSystem(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name,
                            DescriptionNodeRef node, bool needOptionUpdate = false);
  ~CFeature_AccountingSystem() override;

  HRESULT ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value, DWORD* size) override;

 private:
  std::string m_alternativeDefault = "Standard";
};

// "FormFolder": the default is the shared form folder below the common
// documents folder (UTF-8), kept once computed.
class CFeature_FormFolder : public CFeature_PlugIn {
 public:
  CFeature_FormFolder(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name,
                      DescriptionNodeRef node, bool needOptionUpdate = false);
  ~CFeature_FormFolder() override;

  HRESULT ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value, DWORD* size) override;

 private:
  std::string m_defaultCache;
};

// "SpecialPagesSummary": a binary value whose size the description gives
// ("*DataType:" such as "BINARY(4096)": the second item), 8283 bytes when
// it gives none; the default is that many zero bytes.
class CFeature_SpecialPageSummary : public CFeature_PlugIn {
 public:
  static constexpr DWORD kFallbackSize = 8283;

  CFeature_SpecialPageSummary(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name,
                              DescriptionNodeRef node, bool needOptionUpdate = false);
  ~CFeature_SpecialPageSummary() override;

  // "DefaultOption": the zero bytes (kADT_BINARY, the value size), S_OK;
  // E_OUTOFMEMORY when they could not be allocated.
  HRESULT ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value, DWORD* size) override;

  DWORD ValueSize() const { return m_valueSize; }

 private:
  DWORD m_valueSize = 0;
  std::vector<BYTE> m_defaultValue;
};

}  // namespace Kppf
