// DDM adapters of the page layout and imaging settings: N-up image order,
// output paper size, input colour profile, watermark placement, separator
// sheets, centring, the few-colour capability and the per-object
// adjustment summary.
//
// Options are read from the DEVMODE the adapter is given (null with size 0:
// the manager's current settings) and written with the manager's
// SetOptionToDevmode; other DDM ids are read through the manager.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/ddm/ddm_adapter.h"

namespace Kppf {

// "ProfileInputImage": 1304 a profile is used, 1305 it is the monitor's.
class CDdmAdpt_ProfileInputImage : public CDdmAdpt_MultiIDs {
 public:
  CDdmAdpt_ProfileInputImage(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
  // From None: 1304=1 FileName, 1305=1 Monitor. From FileName: 1304=0
  // None, 1305=1 Monitor. From Monitor (or any other): 1304=0 None, 1305=0
  // FileName. Everything else succeeds without a change.
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
};

// "WatermarkOptions": 1287 transparent, 1338 behind the page.
class CDdmAdpt_WatermarkOptions : public CDdmAdpt_MultiIDs {
 public:
  CDdmAdpt_WatermarkOptions(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
  // 0 over 0 and 1338 on a device without "Background" change nothing.
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
};

// "SeparatorOptions": 1313 separator sheets on, 441 printed separators.
class CDdmAdpt_SeparatorOptions : public CDdmAdpt_MultiIDs {
 public:
  CDdmAdpt_SeparatorOptions(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
  // A 0 or 1 equal to the current value changes nothing.
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
};

// "CenterMargin": 1291 centring on, 1292 automatic.
class CDdmAdpt_CenterMargin : public CDdmAdpt_MultiIDs {
 public:
  CDdmAdpt_CenterMargin(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
  // Values compare as on/off: a value as zero or non-zero as the current
  // one changes nothing.
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
};

// 264: the N-up image order ("MultipleUp" and "ImageOrder"): 0 one page
// per sheet, 1 and 2 the order of 4-up and more, 3 to 6 that of 2-up.
class CDdmAdpt_NupType : public CDdmAdapter {
 public:
  CDdmAdpt_NupType(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  // Writes "ImageOrder" only; a performed write reports success whatever
  // the feature answers. Values outside 0..6 give E_FAIL.
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  // 264 unless "PDLKind" is PS; under PS only on "OSType" WindowsVista.
  void GetIds(std::vector<WORD>& ids) override;
  bool GetValueList(WORD id, std::vector<int32_t>& values) override;
};

// 262: the output paper size as a paper-size DDM code, 267 for "the same
// as the paper size" ("FitToNewPage" Off, or "OutputPaperSize"
// SameAsPaperSize under QWL).
class CDdmAdpt_OutputPaperSize : public CDdmAdapter {
 public:
  CDdmAdpt_OutputPaperSize(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  void GetIds(std::vector<WORD>& ids) override;
  // 267, then the "*DdmMap:" of the same-named "PaperSize" option of every
  // other "OutputPaperSize" option. These are description codes: a form's
  // value as GetValue reads it (20000 + i, 10000 + i) is not among them.
  bool GetValueList(WORD id, std::vector<int32_t>& values) override;
};

// 5153 few-colour printing (0 under PCL and TRNL, else 1) and 5126 (always
// 516); read only.
class CDdmAdpt_FewColorPrint : public CDdmAdapter {
 public:
  CDdmAdpt_FewColorPrint(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  void GetIds(std::vector<WORD>& ids) override;
};

// 273, read only: a summary of the image adjustments as bits. When 1314
// reads 1 (adjustment per object type) each of the groups {275, 279, 283},
// {276, 280, 284} and {277, 281, 285} gives bit 1, 2 or 4 when one of its
// ids reads non-zero; otherwise {274, 278, 282} gives 7. E_FAIL when an id
// that is needed cannot be read.
class CDdmAdpt_AdjustObject : public CDdmAdapter {
 public:
  CDdmAdpt_AdjustObject(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  void GetIds(std::vector<WORD>& ids) override;
  bool GetValueList(WORD id, std::vector<int32_t>& values) override;
};

}  // namespace Kppf
