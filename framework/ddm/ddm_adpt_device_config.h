// DDM adapters of the device's installable options and communication:
// bidirectional communication, the tray module, the installed memory, and
// fixed answers for six ids whose features the description does not map.
#pragma once

#include "framework/ddm/ddm_adapter.h"

namespace Kppf {

// Id 5199: 1 when the communication feature is "On", else 0. The feature is
// "BiDirectionalCommunication" on the "VZ" feature set ("pfsst_FeatureSet"),
// "GetTrayInfomation" otherwise. A write of 1 stores "On", 0 "Off"; any
// other value fails.
class CDdmAdpt_ConfigEnableBidi : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  void GetIds(std::vector<WORD>& ids) override;
  bool GetValueList(WORD id, std::vector<int32_t>& values) override;
};

// An id whose value is the position (from 0) of the feature's option in its
// option list. A value that names no option fails without a write.
class CDdmAdpt_OptionPosition : public CDdmAdapter {
 public:
  CDdmAdpt_OptionPosition(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size, WORD id, const char* feature)
      : CDdmAdapter(manager, kind, size), m_id(id), m_feature(feature) {}
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  void GetIds(std::vector<WORD>& ids) override;
  bool GetValueList(WORD id, std::vector<int32_t>& values) override;

 private:
  WORD m_id;
  const char* m_feature;
};

// Id 4357 by position in "TrayComposition".
class CDdmAdpt_TrayModuleSelect : public CDdmAdpt_OptionPosition {
 public:
  CDdmAdpt_TrayModuleSelect(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
};

// Id 4355 by position in "InstalledMemory".
class CDdmAdpt_MemorySelect : public CDdmAdpt_OptionPosition {
 public:
  CDdmAdpt_MemorySelect(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
};

// Id 4357 of the model families 0x7B0, 0x7C0, 0x7D0 and 0x860: 1 for
// "4Tray", 2 for "4TrayHC". Families 0x7C0 and 0x860 always have "4Tray":
// they read 1 and every write stores "4Tray". Elsewhere a read of anything
// but "4TrayHC" (or a failed read) gives 1, and a write of 2 stores
// "4TrayHC", any other value "4Tray".
class CDdmAdpt_TrayModuleSelect_Kisyu : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  void GetIds(std::vector<WORD>& ids) override;
  bool GetValueList(WORD id, std::vector<int32_t>& values) override;

 private:
  // The model family of DDM id 5137 (0 when unreadable).
  WORD FamilyById();
};

// Fixed answers for the ids of six features that carry no "*DdmMap:":
// 271 ImageQuality 1, 1318 PrintAsGray 0, 270 OutputColor 1, 8 PaperSize 9,
// 383 Margins 0, 1355 BarcodeMode 0. Writes succeed and change nothing.
class CDdmAdpt_RequisiteFeatures : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  void GetIds(std::vector<WORD>& ids) override;
  bool GetValueList(WORD id, std::vector<int32_t>& values) override;
  // True when GetIds gives at least one id; the manager keeps the adapter
  // only then.
  virtual bool HasIds();

 private:
  // The fixed value of a served id; false for an id not served.
  bool FixedValue(WORD id, int32_t& value);
};

}  // namespace Kppf
