// DDM adapters of paper sizes outside the trays: the output paper size
// under PostScript (with its booklet variant), the size of the guided
// paper selection, and the sizes and names of the user-defined forms.
//
// Paper codes are the "*DdmMap:" attributes of the description's options
// (decimal, or hexadecimal after "0x"); 267 stands for "the same as the
// paper size", 256 for an output size whose "PaperSize" option has no code.
// Form n of the form ids is entry n - 1 of the forms list: per-user forms
// first, then shared forms.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/ddm/ddm_adapter.h"

namespace Kppf {

// 262 under PostScript: "BookletOutputPaperSize" while "BookletFitToNewPage"
// is on, else "OutputPaperSize" while "FitToNewPage" is on, else 267.
// Reads take the code of an output size from the "PaperSize" option of the
// same name, writes from the "OutputPaperSize" option itself: description
// data that gives them different codes reads a written value back
// differently.
class CDdmAdpt_OutputPaperSize_PS : public CDdmAdapter {
 public:
  CDdmAdpt_OutputPaperSize_PS(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  // 267 switches fitting off (the booklet's when it is not "Off"). Another
  // value picks the first option carrying it; without one nothing changes
  // and the status of the last code lookup is returned.
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  // The "PaperSize" codes of the output sizes but "SameAsPaperSize"; 267
  // and the booklet sizes are not listed.
  bool GetValueList(WORD id, std::vector<int32_t>& values) override;
};

// 1883: "WayfindPaperSize" as the paper-size code of its option.
class CDdmAdpt_WayfindPaperSize : public CDdmAdapter {
 public:
  CDdmAdpt_WayfindPaperSize(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  // 267 is refused; a code no "PaperSize" option has changes nothing.
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  bool GetValueList(WORD id, std::vector<int32_t>& values) override;
};

// 5889-5908 the widths, 5909-5928 the lengths of forms 1 to 20, in tenths
// of a millimetre (0 past the end of the list); read only.
class CDdmAdpt_CustomPaperSize : public CDdmAdapter {
 public:
  CDdmAdpt_CustomPaperSize(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
};

// 5929-5948: the names of forms 1 to 20 (empty past the end of the list);
// read only.
class CDdmAdpt_CustomPaperName : public CDdmAdapter {
 public:
  CDdmAdpt_CustomPaperName(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetString(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, std::u16string& text) override;
  HRESULT SetString(DEVMODEW* devmode, DWORD devmodeSize, WORD id, const std::u16string& text) override;
};

}  // namespace Kppf
