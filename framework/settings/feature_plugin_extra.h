// More plug-in features with behaviour of their own: the paper tray kept
// consistent with the PostScript core driver's input slot, the default
// source that follows the public DEVMODE, the accounting system, the form
// folder, the watermark font and the special-pages summary. Everything not
// overridden here is the CFeature_PlugIn behaviour (customisation and
// "@CM_" filters included).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "compat/wingdi.h"
#include "framework/platform/resource_handler.h"
#include "framework/settings/feature.h"

namespace Kppf {

// "InputBin": under the PostScript core driver the tray and the core
// driver's "InputSlot" are kept consistent through the tray map (the
// feature's option map: tray -> slot), which exists whether or not the
// feature mirrors a core feature. Under Unidrv this is CFeature_PlugIn.
//
// A tray is consistent with a slot when the slot cannot be read, when the
// tray has no mapping, or when its mapped slot is that slot. A tray for a
// slot is the first tray of the map (byte order) that maps to the slot and
// is not named by the macro "@CM_InputBin_CannotSelectWhen_HCFTray".
class CFeature_InputBin : public CFeature_PlugIn {
 public:
  CFeature_InputBin(CDeviceModelMgr* manager, CDeviceModelContainer* models, const char* name,
                    DescriptionNodeRef node, bool needOptionUpdate = false);
  ~CFeature_InputBin() override;

  // The stored tray; when it is not consistent with the current "InputSlot",
  // a tray for that slot is answered and stored, or, when there is none,
  // "InputSlot" is set to the stored tray's slot. Failures of the read are
  // returned unchanged; otherwise S_OK.
  HRESULT ReadOption(const char** option) override;
  // As ReadOption with the slot of the DEVMODE (null: the current
  // settings): a tray found is written into the DEVMODE but the tray read is
  // answered; without one the DEVMODE's "InputSlot" follows the tray read.
  HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) override;
  // After a successful write the slot follows the (first pair's) tray: the
  // current "InputSlot", or the one of the DEVMODE. A failed slot update is
  // not reported.
  HRESULT WriteOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs, DWORD count,
                       DWORD* written, DWORD* result) override;
  HRESULT WriteOption(const char* option, DWORD* result) override;

 private:
  bool IsPostScript() const;
  // The slot that `tray` maps to, or null.
  const std::string* MappedSlot(const char* tray) const;
  // The tray map's key equal to `tray`, or null.
  const char* TrayKey(const char* tray) const;
  // A tray for `slot`, or null.
  const char* ChooseTray(const std::string& slot);
};

// "DefaultSource": "FormSource" while the DEVMODE's dmDefaultSource is
// DMBIN_FORMSOURCE; otherwise the stored value.
class CFeature_DefaultSource : public CFeature_PlugIn {
 public:
  CFeature_DefaultSource(CDeviceModelMgr* manager, CDeviceModelContainer* models, const char* name,
                         DescriptionNodeRef node, bool needOptionUpdate = false);
  ~CFeature_DefaultSource() override;

  // Looks at the manager's public DEVMODE.
  HRESULT ReadOption(const char** option) override;
  // Looks at `devmode`, else at the manager's public DEVMODE. A DEVMODE
  // whose given size (0: unknown) does not cover dmDefaultSource is not
  // looked at.
  HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) override;

 private:
  // True when `devmode` names the form source; then `*option` is set.
  bool AnswerFormSource(const DEVMODEW* devmode, DWORD size, const char** option);
  char m_formSource[16] = "FormSource";
};

// "AccountingSystem": while the current "pfsst_FeatureSet" has a value, the
// default is "Standard" unless that value is "KP" and the outside
// accounting tool is installed (then the description's default stays). The
// result and type are those of the description lookup.
class CFeature_AccountingSystem : public CFeature_PlugIn {
 public:
  CFeature_AccountingSystem(CDeviceModelMgr* manager, CDeviceModelContainer* models, const char* name,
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
  CFeature_FormFolder(CDeviceModelMgr* manager, CDeviceModelContainer* models, const char* name,
                      DescriptionNodeRef node, bool needOptionUpdate = false);
  ~CFeature_FormFolder() override;

  HRESULT ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value, DWORD* size) override;

 private:
  std::string m_defaultCache;
};

// "wmLogfont": a LOGFONTW, stored as 184 lower-case hexadecimal digits or
// read and written as 92 bytes. An unset value (empty text, a text of only
// "0" characters, all-zero bytes) stands for the default font made from the
// resource strings (character set and face name), built once when first
// needed.
class CFeature_LogFont : public CFeature_PlugIn {
 public:
  static constexpr DWORD kLogFontSize = sizeof(LOGFONTW);  // 92

  CFeature_LogFont(CDeviceModelMgr* manager, CDeviceModelContainer* models, const char* name,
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

// "SpecialPagesSummary": a binary value whose size the description gives
// ("*DataType:" such as "BINARY(4096)": the second item), 8283 bytes when
// it gives none; the default is that many zero bytes.
class CFeature_SpecialPageSummary : public CFeature_PlugIn {
 public:
  static constexpr DWORD kFallbackSize = 8283;

  CFeature_SpecialPageSummary(CDeviceModelMgr* manager, CDeviceModelContainer* models, const char* name,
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
