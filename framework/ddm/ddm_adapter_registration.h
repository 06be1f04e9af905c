// The adapters a settings-by-id manager creates, in their fixed order. Each
// row of the order names a factory, a value kind, a size and a condition
// on the model family ("*ModelID:" with its low four bits cleared) and the
// current "PDLKind"; RegisterDdmAdapters creates the rows whose condition
// holds, in order, and adds each with AddAdapter.
//
// Adding an adapter class: define its factory (declared below) in the
// adapter's own source file, e.g.
//   std::unique_ptr<CDdmAdapter> CreateDdmAdpt_OffsetCatch(CDeviceModelMgrDdm* m, int32_t kind, DWORD size) {
//     return std::make_unique<CDdmAdpt_OffsetCatch>(m, kind, size);
//   }
// and put `CreateDdmAdpt_OffsetCatch` in place of the null factory of its
// row in ddm_adapter_registration.cpp (the row's first field names the
// class). A row whose factory is null is
// skipped; a factory may answer null to add nothing (an adapter that finds
// no ids).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "framework/ddm/ddm_adapter.h"

namespace Kppf {

class CDeviceModelMgrDdm;

using DdmAdapterFactory = std::unique_ptr<CDdmAdapter> (*)(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);

// When a row applies.
enum class DdmRowCondition {
  kAlways,
  kKisyuFamily,     // model family 0x7B0, 0x7C0, 0x7D0 or 0x860
  kNotKisyuFamily,  // any other family
  kNotPS,           // PDLKind is not PS
  kPsPclTrnl,       // PDLKind is PS, PCL or TRNL
  kPS,
  kQWL,
};

struct DdmAdapterRow {
  const char* adapter;        // the class the factory creates
  DdmAdapterFactory factory;  // null: not built into this program
  int32_t kind;
  DWORD size;
  DdmRowCondition condition;
};

// The coded rows after the "*DdmMap:" adapter, in registration order.
std::span<const DdmAdapterRow> GetDdmAdapterRows();
// Whether a row applies to a model family and PDL kind (exact comparison).
bool DdmRowApplies(DdmRowCondition condition, WORD modelFamily, const std::string& pdlKind);
// The model family of a manager: "*ModelID:" (decimal or "0x" hexadecimal;
// 0 when missing) with its low four bits cleared.
WORD GetDdmModelFamily(IDeviceModelMgr& manager);
// The registration of every settings-by-id manager: the "*DdmMap:" adapter
// first, then every applicable row with a factory.
void RegisterDdmAdapters(CDeviceModelMgrDdm& manager);

// Factories of the coded adapters, one per adapter class.
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_OffsetCatch(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_WatermarkOptions(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_EnableVQJ(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_NupType(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_DMFields(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_FormName(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_PunchHoleSetting(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_FoldingType(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_ResolutionPQYR(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_PrintQuality(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_PaperWidthLength(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_DriverVersion(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_DMDriverVersion(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_DMStructVersion(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_ModelName(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_StampNameList(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_StampColor(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_MixStaple(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_MixPunch(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_Password(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_NetworkAddress(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_ModelID(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_DelayedPrintTime(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_UseTabCoatPaper(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_DeviceName(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_SpecVersion(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_PunchEdge(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_StapleEdge(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_MarginEdge(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_LorecaseNo(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_PasswordWithEncrypting(CDeviceModelMgrDdm* manager, int32_t kind,
                                                                 DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_ConfigEnableBidi(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_TonerSave(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_ColorTemperature(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_GammaCorrection(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_TrayModuleSelect_Kisyu(CDeviceModelMgrDdm* manager, int32_t kind,
                                                                 DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_TrayModuleSelect(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_PaperInDevice(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_FixedQuality(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_CustomPaperSize(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_CustomPaperName(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_StampScale(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_PageComposeType(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_MixPageOrientation(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_OutputPaperSize(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_ProfileInputImage(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_FewColorPrint(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_PrintType(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_AdjustObject(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_DefaultFontSize(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_HeaderLFHeight(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_MemorySelect(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_GradationEnhance(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_WayfindPaperSize(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_SeparatorOptions(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_CenterMargin(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_OutputPaperSize_PS(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_NegativeImage(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_ICMMode(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
// Answers null when the adapter finds no ids.
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_RequisiteFeatures(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);

}  // namespace Kppf
