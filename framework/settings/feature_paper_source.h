// Plug-in features of the paper source: the paper tray kept consistent with
// the PostScript core driver's input slot, and the default source that
// follows the public DEVMODE. Everything not overridden here is the
// CFeature_PlugIn behaviour (customisation and "@CM_" filters included).
#pragma once

#include <string>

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
  CFeature_InputBin(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name,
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
  CFeature_DefaultSource(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name,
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

}  // namespace Kppf
