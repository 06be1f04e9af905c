// The plug-in feature of the watermark font. Everything not overridden here
// is the CFeature_PlugIn behaviour (customisation and "@CM_" filters
// included).
#pragma once

#include <memory>

#include "compat/wingdi.h"
#include "framework/platform/resource_handler.h"
#include "framework/settings/feature.h"

namespace Kppf {

// "wmLogfont": a LOGFONTW, stored as 184 lower-case hexadecimal digits or
// read and written as 92 bytes. An unset value (empty text, a text of only
// "0" characters, all-zero bytes) stands for the default font made from the
// resource strings (character set and face name), built once when first
// needed.
class CFeature_LogFont : public CFeature_PlugIn {
 public:
  static constexpr DWORD kLogFontSize = sizeof(LOGFONTW);  // 92

  CFeature_LogFont(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name,
                   DescriptionNodeRef node, bool needOptionUpdate = false);
  ~CFeature_LogFont() override;

  // "DefaultOption": the 92 default bytes (kADT_BINARY, size 92), S_OK.
  HRESULT ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value, DWORD* size) override;
  // An unset stored value reads as the default bytes: as many as the
  // buffer holds (`*size` in), at most 92, and `*size` becomes that count.
  HRESULT ReadBinaryValue(BYTE* buffer, DWORD* size) override;
  // An unset stored text reads as the default text.
  HRESULT ReadOption(const char** option) override;
  HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) override;
  // An unset option (of the first pair) is written as the default text.
  HRESULT WriteOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs, DWORD count,
                       DWORD* written, DWORD* result) override;
  // Unset data of at most 92 bytes is written as the default's first `size`
  // bytes.
  HRESULT WriteBinaryValue(const BYTE* data, DWORD size) override;
  HRESULT WriteOption(const char* option, DWORD* result) override;

  // The default, built on first use.
  const LOGFONTW& DefaultLogFont();
  const char* DefaultText();

 private:
  void BuildDefault();

  bool m_defaultBuilt = false;
  DWORD m_logFontSize = kLogFontSize;
  std::unique_ptr<BYTE[]> m_defaultLogFont;  // kLogFontSize bytes
  std::unique_ptr<char[]> m_defaultText;     // 2 * kLogFontSize digits and a NUL
  std::unique_ptr<CResourceHandler> m_resources;
};

}  // namespace Kppf
