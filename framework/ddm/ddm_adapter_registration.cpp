/*
 * Decides which adapters a manager receives and in what order. Registration first adds the generic
 * adapter for the ids declared in the description, then walks a fixed table of coded adapters from
 * top to bottom. Each row carries a condition on the model family or the PDL kind; both values are
 * read from the manager once, before the walk, so all rows are judged against the same state. A
 * row that passes has its factory called with the row's kind and size, and the manager receives
 * the result.
 */
#include "framework/ddm/ddm_adapter_registration.h"

#include <iterator>

#include "framework/ddm/device_model_mgr_ddm.h"
#include "framework/platform/text_conv.h"

namespace Kppf {

namespace {

// The coded adapters after the "*DdmMap:" adapter, in registration order,
// one line each.
const DdmAdapterRow kDdmAdapterRows[] = {
    {"CDdmAdpt_OffsetCatch", CreateDdmAdpt_OffsetCatch, 0, 0, DdmRowCondition::kAlways},
    {"CDdmAdpt_WatermarkOptions", CreateDdmAdpt_WatermarkOptions, 0, 0, DdmRowCondition::kAlways},
    {"CDdmAdpt_EnableVQJ", CreateDdmAdpt_EnableVQJ, 0, 0, DdmRowCondition::kAlways},
    {"CDdmAdpt_NupType", CreateDdmAdpt_NupType, 0, 2, DdmRowCondition::kAlways},
    {"CDdmAdpt_DMFields", CreateDdmAdpt_DMFields, 1, 4, DdmRowCondition::kAlways},
    {"CDdmAdpt_FormName", CreateDdmAdpt_FormName, 2, 64, DdmRowCondition::kAlways},
    {"CDdmAdpt_PunchHoleSetting", CreateDdmAdpt_PunchHoleSetting, 0, 0, DdmRowCondition::kAlways},
    {"CDdmAdpt_FoldingType", CreateDdmAdpt_FoldingType, 0, 0, DdmRowCondition::kAlways},
    {"CDdmAdpt_ResolutionPQYR", CreateDdmAdpt_ResolutionPQYR, 0, 2, DdmRowCondition::kAlways},
    {"CDdmAdpt_PrintQuality", CreateDdmAdpt_PrintQuality, 0, 2, DdmRowCondition::kAlways},
    {"CDdmAdpt_PaperWidthLength", CreateDdmAdpt_PaperWidthLength, 1, 0, DdmRowCondition::kAlways},
    {"CDdmAdpt_DriverVersion", CreateDdmAdpt_DriverVersion, 1, 0, DdmRowCondition::kAlways},
    {"CDdmAdpt_DMDriverVersion", CreateDdmAdpt_DMDriverVersion, 1, 0, DdmRowCondition::kAlways},
    {"CDdmAdpt_DMStructVersion", CreateDdmAdpt_DMStructVersion, 1, 0, DdmRowCondition::kAlways},
    {"CDdmAdpt_ModelName", CreateDdmAdpt_ModelName, 2, 64, DdmRowCondition::kAlways},
    {"CDdmAdpt_StampNameList", CreateDdmAdpt_StampNameList, 2, 64, DdmRowCondition::kAlways},
    {"CDdmAdpt_StampColor", CreateDdmAdpt_StampColor, 1, 0, DdmRowCondition::kAlways},
    {"CDdmAdpt_MixStaple", CreateDdmAdpt_MixStaple, 0, 0, DdmRowCondition::kAlways},
    {"CDdmAdpt_MixPunch", CreateDdmAdpt_MixPunch, 0, 0, DdmRowCondition::kAlways},
    {"CDdmAdpt_Password", CreateDdmAdpt_Password, 4, 0, DdmRowCondition::kAlways},
    {"CDdmAdpt_NetworkAddress", CreateDdmAdpt_NetworkAddress, 2, 84, DdmRowCondition::kAlways},
    {"CDdmAdpt_ModelID", CreateDdmAdpt_ModelID, 1, 0, DdmRowCondition::kAlways},
    {"CDdmAdpt_DelayedPrintTime", CreateDdmAdpt_DelayedPrintTime, 1, 0, DdmRowCondition::kAlways},
    {"CDdmAdpt_UseTabCoatPaper", CreateDdmAdpt_UseTabCoatPaper, 1, 0, DdmRowCondition::kAlways},
    {"CDdmAdpt_DeviceName", CreateDdmAdpt_DeviceName, 2, 64, DdmRowCondition::kAlways},
    {"CDdmAdpt_SpecVersion", CreateDdmAdpt_SpecVersion, 1, 0, DdmRowCondition::kAlways},
    {"CDdmAdpt_PunchEdge", CreateDdmAdpt_PunchEdge, 0, 0, DdmRowCondition::kAlways},
    {"CDdmAdpt_StapleEdge", CreateDdmAdpt_StapleEdge, 0, 0, DdmRowCondition::kAlways},
    {"CDdmAdpt_MarginEdge", CreateDdmAdpt_MarginEdge, 0, 0, DdmRowCondition::kAlways},
    {"CDdmAdpt_LorecaseNo", CreateDdmAdpt_LorecaseNo, 2, 10, DdmRowCondition::kAlways},
    {"CDdmAdpt_PasswordWithEncrypting", CreateDdmAdpt_PasswordWithEncrypting, 4, 0, DdmRowCondition::kAlways},
    {"CDdmAdpt_ConfigEnableBidi", CreateDdmAdpt_ConfigEnableBidi, 0, 0, DdmRowCondition::kAlways},
    {"CDdmAdpt_TonerSave", CreateDdmAdpt_TonerSave, 0, 0, DdmRowCondition::kAlways},
    {"CDdmAdpt_ColorTemperature", CreateDdmAdpt_ColorTemperature, 0, 0, DdmRowCondition::kAlways},
    {"CDdmAdpt_GammaCorrection", CreateDdmAdpt_GammaCorrection, 0, 0, DdmRowCondition::kAlways},
    {"CDdmAdpt_TrayModuleSelect_Kisyu", CreateDdmAdpt_TrayModuleSelect_Kisyu, 0, 0, DdmRowCondition::kKisyuFamily},
    {"CDdmAdpt_TrayModuleSelect", CreateDdmAdpt_TrayModuleSelect, 0, 0, DdmRowCondition::kNotKisyuFamily},
    {"CDdmAdpt_PaperInDevice", CreateDdmAdpt_PaperInDevice, 0, 0, DdmRowCondition::kAlways},
    {"CDdmAdpt_FixedQuality", CreateDdmAdpt_FixedQuality, 1, 4, DdmRowCondition::kAlways},
    {"CDdmAdpt_CustomPaperSize", CreateDdmAdpt_CustomPaperSize, 1, 4, DdmRowCondition::kAlways},
    {"CDdmAdpt_CustomPaperName", CreateDdmAdpt_CustomPaperName, 2, 64, DdmRowCondition::kAlways},
    {"CDdmAdpt_StampScale", CreateDdmAdpt_StampScale, 1, 2, DdmRowCondition::kAlways},
    {"CDdmAdpt_PageComposeType", CreateDdmAdpt_PageComposeType, 0, 0, DdmRowCondition::kAlways},
    {"CDdmAdpt_MixPageOrientation", CreateDdmAdpt_MixPageOrientation, 0, 0, DdmRowCondition::kAlways},
    {"CDdmAdpt_OutputPaperSize", CreateDdmAdpt_OutputPaperSize, 0, 0, DdmRowCondition::kNotPS},
    {"CDdmAdpt_ProfileInputImage", CreateDdmAdpt_ProfileInputImage, 0, 0, DdmRowCondition::kNotPS},
    {"CDdmAdpt_FewColorPrint", CreateDdmAdpt_FewColorPrint, 0, 0, DdmRowCondition::kNotPS},
    {"CDdmAdpt_PrintType", CreateDdmAdpt_PrintType, 0, 0, DdmRowCondition::kNotPS},
    {"CDdmAdpt_AdjustObject", CreateDdmAdpt_AdjustObject, 0, 0, DdmRowCondition::kNotPS},
    {"CDdmAdpt_DefaultFontSize", CreateDdmAdpt_DefaultFontSize, 1, 0, DdmRowCondition::kNotPS},
    {"CDdmAdpt_HeaderLFHeight", CreateDdmAdpt_HeaderLFHeight, 1, 0, DdmRowCondition::kNotPS},
    {"CDdmAdpt_MemorySelect", CreateDdmAdpt_MemorySelect, 0, 0, DdmRowCondition::kNotPS},
    {"CDdmAdpt_GradationEnhance", CreateDdmAdpt_GradationEnhance, 0, 0, DdmRowCondition::kNotPS},
    {"CDdmAdpt_WayfindPaperSize", CreateDdmAdpt_WayfindPaperSize, 0, 0, DdmRowCondition::kNotPS},
    {"CDdmAdpt_SeparatorOptions", CreateDdmAdpt_SeparatorOptions, 0, 0, DdmRowCondition::kPsPclTrnl},
    {"CDdmAdpt_CenterMargin", CreateDdmAdpt_CenterMargin, 0, 0, DdmRowCondition::kPsPclTrnl},
    {"CDdmAdpt_OutputPaperSize_PS", CreateDdmAdpt_OutputPaperSize_PS, 0, 0, DdmRowCondition::kPS},
    {"CDdmAdpt_NegativeImage", CreateDdmAdpt_NegativeImage, 0, 0, DdmRowCondition::kPS},
    {"CDdmAdpt_ICMMode", CreateDdmAdpt_ICMMode, 0, 0, DdmRowCondition::kQWL},
    {"CDdmAdpt_RequisiteFeatures", CreateDdmAdpt_RequisiteFeatures, 0, 2, DdmRowCondition::kNotPS},
};

// Compares whole values, so the low digit must already be cleared: 0x7C5 would not match, 0x7C0
// does. A new family added here moves from the kNotKisyuFamily rows to the kKisyuFamily rows.
bool IsKisyuFamily(WORD family) {
  return family == 0x7B0 || family == 0x7C0 || family == 0x7D0 || family == 0x860;
}

}  // namespace

// Gives the whole table, before any condition is applied. The span points at static storage, so it
// stays valid after the call, and the position in it is the registration order.
std::span<const DdmAdapterRow> GetDdmAdapterRows() { return kDdmAdapterRows; }

// Tells whether a row applies to this model and PDL kind. A condition looks at one of the two
// inputs and ignores the other. Several conditions can hold at once: with "PCL" the kNotPS and
// kPsPclTrnl rows both apply, and with "QWL" the kNotPS and kQWL rows do.
bool DdmRowApplies(DdmRowCondition condition, WORD modelFamily, const std::string& pdlKind) {
  switch (condition) {
    case DdmRowCondition::kAlways: return true;
    case DdmRowCondition::kKisyuFamily: return IsKisyuFamily(modelFamily);
    // The exact opposite of the case above, so one of the two CDdmAdpt_TrayModuleSelect rows is
    // chosen for a given family, never both. Family 0, meaning no readable model id, lands here.
    case DdmRowCondition::kNotKisyuFamily: return !IsKisyuFamily(modelFamily);
    // Anything but the exact text "PS" passes, including an empty kind. Together with kPS this
    // splits the two output paper size adapters, so a model gets one or the other.
    case DdmRowCondition::kNotPS: return pdlKind != "PS";
    case DdmRowCondition::kPsPclTrnl: return pdlKind == "PS" || pdlKind == "PCL" || pdlKind == "TRNL";
    case DdmRowCondition::kPS: return pdlKind == "PS";
    case DdmRowCondition::kQWL: return pdlKind == "QWL";
  }
  // Reached only for a value with no case above; such a row is left out. A new condition needs its
  // own case or its rows are never registered.
  return false;
}

// Reduces the model id to its family by dropping the last hexadecimal digit, so models 0x7C0 to
// 0x7CF share family 0x7C0. Returns 0 when the attribute cannot be read, which selects the
// kNotKisyuFamily rows.
WORD GetDdmModelFamily(IDeviceModelMgr& manager) {
  std::string text;
  if (manager.GetGlobalAttribute("*ModelID:", text) != S_OK) return 0;
  // The mask also cuts everything above 16 bits, so the narrowing to WORD loses nothing further.
  // Converting to unsigned first keeps the masking on the plain bit pattern.
  return static_cast<WORD>(static_cast<uint32_t>(ParseIntAutoBase(text)) & 0xFFF0u);
}

// Fills the manager with its adapters. They keep a plain pointer back to it, so the manager must
// outlive them.
void RegisterDdmAdapters(CDeviceModelMgrDdm& manager) {
  // This one goes in ahead of the table, so the ids declared by the description come first in
  // registration order. It borrows the id map that belongs to the manager.
  manager.AddAdapter(std::make_unique<CDdmAdapter_SimpleMap>(&manager, manager.GetDdmFeature()));
  const WORD family = GetDdmModelFamily(manager);
  // Stays empty if no kind is delivered; then the kNotPS rows apply, and the kPS, kPsPclTrnl and
  // kQWL rows do not.
  std::string pdlKind;
  manager.GetCurrentOption("PDLKind", pdlKind);
  for (const DdmAdapterRow& row : kDdmAdapterRows) {
    // A row without a factory is passed over before its condition is looked at, so the call below
    // never goes through a null pointer.
    if (row.factory == nullptr || !DdmRowApplies(row.condition, family, pdlKind)) continue;
    // Size is in bytes: CDdmAdpt_FormName with kind 2 and size 64 holds at most 32 UTF-16
    // characters, and CDdmAdpt_LorecaseNo with size 10 at most 5. The password rows pass kind 4,
    // which leaves the value type to be decided for each id.
    manager.AddAdapter(row.factory(&manager, row.kind, row.size));
  }
}

}  // namespace Kppf
