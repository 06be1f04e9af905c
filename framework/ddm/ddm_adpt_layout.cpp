/*
 * Translates between numeric DDM ids with integer values and the keyword options of a printer's
 * device model. Four adapters hand a table of keyword rows to CDdmAdpt_MultiIDs and override only
 * SetValue, to choose which writes go through; the other four work out ids and values in code.
 * Options are read and written through the manager, mostly against the DEVMODE passed in, and the
 * adapters here add no fields of their own, so a value read back is derived afresh from the
 * options. The factories at the end build one adapter each and return it through the common base
 * type.
 */
#include "framework/ddm/ddm_adpt_layout.h"

#include <memory>
#include <string>

#include "framework/ddm/ddm_adapter_registration.h"
#include "framework/ddm/ddm_option_io.h"
#include "framework/ddm/device_model_mgr_ddm.h"
#include "framework/platform/text_conv.h"

namespace Kppf {
namespace {

// Exact, case-sensitive match: "none" is not "None". The keyword must not be null.
bool Is(const std::string& text, const char* keyword) { return text == keyword; }

// ---- table-driven adapters

constexpr WORD kProfileUsed = 1304;
constexpr WORD kProfileIsMonitor = 1305;
constexpr char kProfileInputImage[] = "ProfileInputImage";
// The option name comes first, then the ids it is spread over. The third place stays 0 because
// this option has two ids.
const MultiIdTableHead kProfileHead = {kProfileInputImage, {kProfileUsed, kProfileIsMonitor, 0}};
// The numbers of a row belong to the ids of the head by position: "Monitor" stands for 1304=1
// together with 1305=1, "FileName" for 1304=1 with 1305=0.
const MultiIdTableRow kProfileRows[] = {
    {"None", {0, 0, 0}},
    {"Monitor", {1, 1, 0}},
    {"FileName", {1, 0, 0}},
};

constexpr WORD kWatermarkTransparent = 1287;
constexpr WORD kWatermarkBehind = 1338;
constexpr char kWatermarkOptions[] = "WatermarkOptions";
const MultiIdTableHead kWatermarkHead = {kWatermarkOptions, {kWatermarkTransparent, kWatermarkBehind, 0}};
// No row has both ids at 1, so a transparent watermark behind the page cannot be expressed by this
// option.
const MultiIdTableRow kWatermarkRows[] = {
    {"Foreground", {0, 0, 0}},
    {"Transparency", {1, 0, 0}},
    {"Background", {0, 1, 0}},
};

constexpr WORD kSeparatorsOn = 1313;
constexpr WORD kSeparatorsPrinted = 441;
const MultiIdTableHead kSeparatorHead = {"SeparatorOptions", {kSeparatorsOn, kSeparatorsPrinted, 0}};
// No row has 441 set without 1313: printed separators imply that separator sheets are on.
const MultiIdTableRow kSeparatorRows[] = {
    {"None", {0, 0, 0}},
    {"Blank", {1, 0, 0}},
    {"Printed", {1, 1, 0}},
};

constexpr WORD kCentringOn = 1291;
constexpr WORD kCentringAuto = 1292;
const MultiIdTableHead kCenterHead = {"CenterMargin", {kCentringOn, kCentringAuto, 0}};
// "Auto" sets both ids, so 1291 reads on for automatic centring too.
const MultiIdTableRow kCenterRows[] = {
    {"Off", {0, 0, 0}},
    {"On", {1, 0, 0}},
    {"Auto", {1, 1, 0}},
};

// ---- coded adapters

constexpr WORD kNupOrder = 264;
constexpr char kMultipleUp[] = "MultipleUp";
constexpr char kImageOrder[] = "ImageOrder";
constexpr char kPdlKind[] = "PDLKind";

constexpr WORD kOutputPaper = 262;
// Shares the number space of the paper codes, so one integer can carry either a paper or this
// special answer.
constexpr int32_t kSameAsPaperSize = 267;
constexpr int32_t kLongA = 311;
constexpr int32_t kLongB = 312;
constexpr char kOutputPaperSize[] = "OutputPaperSize";
constexpr char kFitToNewPage[] = "FitToNewPage";
constexpr char kPaperSize[] = "PaperSize";

constexpr WORD kFewColor = 5153;
constexpr WORD kFewColorFixed = 5126;
constexpr int32_t kFewColorFixedValue = 516;

constexpr WORD kAdjustSummary = 273;
constexpr WORD kAdjustPerObject = 1314;
// Ids that count together, and the bits they add to the summary when one of them is non-zero.
struct AdjustGroup {
  WORD ids[3];
  int32_t bits;
};
const AdjustGroup kPerObjectGroups[] = {
    {{275, 279, 283}, 1},
    {{276, 280, 284}, 2},
    {{277, 281, 285}, 4},
};
// 7 is 1 | 2 | 4, the same summary as all three per-object groups being set.
const AdjustGroup kAllObjectsGroup = {{274, 278, 282}, 7};

// The option keyword of a model variable or feature through
// GetCurrentOptionA (copied: the pointer lasts only until the next call).
bool CurrentOptionA(IDeviceModelMgr& manager, const char* feature, std::string& option) {
  const char* text = nullptr;
  // A success that leaves the pointer null counts as a failure as well. On failure the caller's
  // string keeps its old content.
  if (manager.GetCurrentOptionA(feature, &text) != S_OK || text == nullptr) return false;
  option = text;
  return true;
}

}  // namespace

// ---- CDdmAdpt_ProfileInputImage

CDdmAdpt_ProfileInputImage::CDdmAdpt_ProfileInputImage(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size)
    : CDdmAdpt_MultiIDs(manager, kind, size, kProfileHead, kProfileRows) {}

// Picks the new keyword from the current one and the single id being changed, without the base
// SetValue. One id can move the other: 1305=1 from "None" selects "Monitor", which makes 1304 read
// 1 too.
HRESULT CDdmAdpt_ProfileInputImage::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  std::string current;
  if (ReadDdmOption(*m_manager, devmode, devmodeSize, kProfileInputImage, current) != S_OK) return E_FAIL;
  const char* option = nullptr;
  if (Is(current, "None")) {
    if (id == kProfileUsed && value == 1) option = "FileName";
    if (id == kProfileIsMonitor && value == 1) option = "Monitor";
  } else if (Is(current, "FileName")) {
    if (id == kProfileUsed && value == 0) option = "None";
    if (id == kProfileIsMonitor && value == 1) option = "Monitor";
  } else {
    if (id == kProfileUsed && value == 0) option = "None";
    if (id == kProfileIsMonitor && value == 0) option = "FileName";
  }
  // Reached when the request already holds or has no transition, such as 1305=0 under "None" or
  // 1304=1 under "Monitor".
  if (option == nullptr) return S_OK;
  return WriteDdmOption(*m_manager, devmode, devmodeSize, kProfileInputImage, option);
}

// ---- CDdmAdpt_WatermarkOptions

CDdmAdpt_WatermarkOptions::CDdmAdpt_WatermarkOptions(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size)
    : CDdmAdpt_MultiIDs(manager, kind, size, kWatermarkHead, kWatermarkRows) {}

HRESULT CDdmAdpt_WatermarkOptions::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  int32_t current = 0;
  if (GetValue(devmode, devmodeSize, id, &current) != S_OK) return E_FAIL;
  // Only zero over zero stops here; a 1 over a current 1 still goes on to the base.
  if (value == 0 && current == 0) return S_OK;
  // Applies to any value for 1338, and the caller sees success although nothing is written.
  if (id == kWatermarkBehind && !HasOption(kWatermarkOptions, "Background")) return S_OK;
  return CDdmAdpt_MultiIDs::SetValue(devmode, devmodeSize, id, value);
}

// ---- CDdmAdpt_SeparatorOptions

CDdmAdpt_SeparatorOptions::CDdmAdpt_SeparatorOptions(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size)
    : CDdmAdpt_MultiIDs(manager, kind, size, kSeparatorHead, kSeparatorRows) {}

HRESULT CDdmAdpt_SeparatorOptions::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  int32_t current = 0;
  if (GetValue(devmode, devmodeSize, id, &current) != S_OK) return E_FAIL;
  // With "Blank" current, 1313=1 ends here while 441=1 goes on to the base. Other numbers are
  // passed on even when they equal the current value.
  if ((value == 0 || value == 1) && value == current) return S_OK;
  return CDdmAdpt_MultiIDs::SetValue(devmode, devmodeSize, id, value);
}

// ---- CDdmAdpt_CenterMargin

CDdmAdpt_CenterMargin::CDdmAdpt_CenterMargin(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size)
    : CDdmAdpt_MultiIDs(manager, kind, size, kCenterHead, kCenterRows) {}

HRESULT CDdmAdpt_CenterMargin::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  int32_t current = 0;
  if (GetValue(devmode, devmodeSize, id, &current) != S_OK) return E_FAIL;
  // With a current 1, a value of 5 counts as the same and is dropped. With a current 0 it differs,
  // and the base receives the 5 as it is, not reduced to 1.
  if ((value != 0) == (current != 0)) return S_OK;
  return CDdmAdpt_MultiIDs::SetValue(devmode, devmodeSize, id, value);
}

// ---- CDdmAdpt_NupType

CDdmAdpt_NupType::CDdmAdpt_NupType(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size)
    : CDdmAdapter(manager, kind, size) {}

// Appends to the list, and adds nothing when "PDLKind" cannot be read. There is no DEVMODE here,
// so the answer depends on the manager's current options.
void CDdmAdpt_NupType::GetIds(std::vector<WORD>& ids) {
  std::string pdl;
  if (!CurrentOptionA(*m_manager, kPdlKind, pdl)) return;
  if (Is(pdl, "PS")) {
    std::string os;
    // Under PS an unreadable "OSType" withholds the id just like a different system does.
    if (!CurrentOptionA(*m_manager, "OSType", os) || !Is(os, "WindowsVista")) return;
  }
  ids.push_back(kNupOrder);
}

HRESULT CDdmAdpt_NupType::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD, int32_t* value) {
  if (value == nullptr) return E_FAIL;
  std::string nup, order;
  if (ReadDdmOption(*m_manager, devmode, devmodeSize, kMultipleUp, nup) != S_OK) return E_FAIL;
  // The order is read even when "MultipleUp" turns out to be "None", so a failure here fails the
  // whole read.
  if (ReadDdmOption(*m_manager, devmode, devmodeSize, kImageOrder, order) != S_OK) return E_FAIL;
  // The number combines both options: "Converse_Horz" reads as 5 under "2Up", as 2 under a larger
  // layout and as 0 under "None". Under "2Up" any order not named gives 6; in larger layouts
  // anything but "Converse_Horz" gives 1, vertical orders included.
  if (Is(nup, "None")) {
    *value = 0;
  } else if (Is(nup, "2Up")) {
    *value = Is(order, "Regular_Horz") ? 3 : Is(order, "Regular_Vert") ? 4 : Is(order, "Converse_Horz") ? 5 : 6;
  } else {
    *value = Is(order, "Converse_Horz") ? 2 : 1;
  }
  return S_OK;
}

// Several values share a keyword because the page count lives in "MultipleUp", which is left
// alone. Writing 3 while a layout larger than "2Up" is active stores "Regular_Horz" and reads back
// as 1; writing 0 does not turn N-up off.
HRESULT CDdmAdpt_NupType::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD, int32_t value) {
  const char* order = nullptr;
  switch (value) {
    case 0:
    case 1:
    case 3: order = "Regular_Horz"; break;
    case 2:
    case 5: order = "Converse_Horz"; break;
    case 4: order = "Regular_Vert"; break;
    case 6: order = "Converse_Vert"; break;
    default: return E_FAIL;
  }
  WriteDdmOption(*m_manager, devmode, devmodeSize, kImageOrder, order);
  return S_OK;
}

bool CDdmAdpt_NupType::GetValueList(WORD, std::vector<int32_t>& values) {
  values.insert(values.end(), {0, 1, 2, 3, 4, 5, 6});
  return true;
}

// ---- CDdmAdpt_OutputPaperSize

CDdmAdpt_OutputPaperSize::CDdmAdpt_OutputPaperSize(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size)
    : CDdmAdapter(manager, kind, size) {}

void CDdmAdpt_OutputPaperSize::GetIds(std::vector<WORD>& ids) { ids.push_back(kOutputPaper); }

HRESULT CDdmAdpt_OutputPaperSize::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD, int32_t* value) {
  if (value == nullptr) return E_FAIL;
  std::string pdl;
  // If "PDLKind" cannot be read, the fit check is skipped and "OutputPaperSize" alone decides.
  if (ReadDdmOption(*m_manager, devmode, devmodeSize, kPdlKind, pdl) == S_OK && !Is(pdl, "QWL")) {
    // Outside QWL an output size applies only while the page is fitted to it.
    std::string fit;
    // A failed read of "FitToNewPage" also falls through to the paper option below.
    if (ReadDdmOption(*m_manager, devmode, devmodeSize, kFitToNewPage, fit) == S_OK && Is(fit, "Off")) {
      *value = kSameAsPaperSize;
      return S_OK;
    }
  }
  std::string option;
  if (ReadDdmOption(*m_manager, devmode, devmodeSize, kOutputPaperSize, option) != S_OK) return E_FAIL;
  *value = Is(option, "SameAsPaperSize") ? kSameAsPaperSize
                                         : ParseIntAutoBase(PaperSizeToDdmCode(*m_manager, option));
  return S_OK;
}

HRESULT CDdmAdpt_OutputPaperSize::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD, int32_t value) {
  if (value == kSameAsPaperSize) {
    std::string pdl;
    const HRESULT hr = ReadDdmOption(*m_manager, devmode, devmodeSize, kPdlKind, pdl);
    if (hr != S_OK) return hr;
    // Turning the fit off is enough outside QWL, since GetValue then reports 267 without looking
    // at "OutputPaperSize", which keeps its old paper. Under QWL GetValue ignores the fit, so the
    // keyword itself has to be written.
    if (!Is(pdl, "QWL")) return WriteDdmOption(*m_manager, devmode, devmodeSize, kFitToNewPage, "Off");
    return WriteDdmOption(*m_manager, devmode, devmodeSize, kOutputPaperSize, "SameAsPaperSize");
  }
  std::vector<std::string> papers;
  // This status is what the caller gets when no paper matches and the value is neither 311 nor
  // 312; nothing is written in that case.
  HRESULT result = m_manager->EnumOptions(kPaperSize, papers, 0);
  for (const std::string& paper : papers) {
    // Uses the same conversion as GetValue, so a code read from there finds its paper again. The
    // first paper with the code wins.
    if (ParseIntAutoBase(PaperSizeToDdmCode(*m_manager, paper)) != value) continue;
    // Without the fit on, GetValue would go on reporting 267 outside QWL whatever paper is stored.
    // The result returned is that of the paper write.
    WriteDdmOption(*m_manager, devmode, devmodeSize, kFitToNewPage, "On");
    result = WriteDdmOption(*m_manager, devmode, devmodeSize, kOutputPaperSize, paper.c_str());
    break;
  }
  // The long papers are output sizes of their own, whatever the paper list holds.
  if (value == kLongA || value == kLongB) {
    WriteDdmOption(*m_manager, devmode, devmodeSize, kFitToNewPage, "On");
    result = WriteDdmOption(*m_manager, devmode, devmodeSize, kOutputPaperSize, value == kLongA ? "LONG_A" : "LONG_B");
  }
  return result;
}

bool CDdmAdpt_OutputPaperSize::GetValueList(WORD, std::vector<int32_t>& values) {
  values.push_back(kSameAsPaperSize);
  std::vector<std::string> outputs;
  // The list then holds just 267 and still counts as valid.
  if (m_manager->EnumOptions(kOutputPaperSize, outputs, 0) != S_OK) return true;
  for (const std::string& output : outputs) {
    if (Is(output, "SameAsPaperSize")) continue;
    std::vector<std::string> codes;
    // An output option without a mapped paper size of the same name is left out of the list. When
    // there are several codes, the first is used.
    if (m_manager->GetOptionAttribute(kPaperSize, output, "*DdmMap:", codes) != S_OK || codes.empty()) continue;
    values.push_back(ParseIntAutoBase(codes.front()));
  }
  return true;
}

// ---- CDdmAdpt_FewColorPrint

CDdmAdpt_FewColorPrint::CDdmAdpt_FewColorPrint(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size)
    : CDdmAdapter(manager, kind, size) {}

void CDdmAdpt_FewColorPrint::GetIds(std::vector<WORD>& ids) {
  ids.push_back(kFewColor);
  ids.push_back(kFewColorFixed);
}

HRESULT CDdmAdpt_FewColorPrint::GetValue(const DEVMODEW*, DWORD, WORD id, int32_t* value) {
  if (value == nullptr) return E_FAIL;
  // The fixed id is answered before any option is looked at; every other id gets the
  // language-dependent value.
  if (id == kFewColorFixed) {
    *value = kFewColorFixedValue;
    return S_OK;
  }
  std::string pdl;
  // Asks the manager for its current option, not the DEVMODE passed in. Text that is neither "PCL"
  // nor "TRNL", an empty string included, gives 1.
  m_manager->GetCurrentOption(kPdlKind, pdl);
  *value = Is(pdl, "PCL") || Is(pdl, "TRNL") ? 0 : 1;
  return S_OK;
}

// Accepts and drops every write, so a caller gets success but reads the same value afterwards.
HRESULT CDdmAdpt_FewColorPrint::SetValue(DEVMODEW*, DWORD, WORD, int32_t) { return S_OK; }

// ---- CDdmAdpt_AdjustObject

CDdmAdpt_AdjustObject::CDdmAdpt_AdjustObject(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size)
    : CDdmAdapter(manager, kind, size) {}

// Only the summary is offered as an id; 1314 and the group ids serve purely as inputs.
void CDdmAdpt_AdjustObject::GetIds(std::vector<WORD>& ids) { ids.push_back(kAdjustSummary); }

HRESULT CDdmAdpt_AdjustObject::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD, int32_t* value) {
  if (value == nullptr) return E_FAIL;
  int32_t perObject = 0;
  // Read with the caller's DEVMODE, like the group ids below, so the mode and the adjustments come
  // from the same settings.
  if (m_manager->GetValue(devmode, devmodeSize, kAdjustPerObject, &perObject) != S_OK) return E_FAIL;
  // A group counts when one of its ids is non-zero; the rest are not read.
  auto groupSet = [&](const AdjustGroup& group, bool& set) {
    // The return value tells whether the reads worked, set carries the answer. Clearing it first
    // keeps one group's result from leaking into the next, since the loop below reuses the
    // variable.
    set = false;
    for (WORD id : group.ids) {
      int32_t reading = 0;
      if (m_manager->GetValue(devmode, devmodeSize, id, &reading) != S_OK) return false;
      // Stopping here means an unreadable later id does no harm: with 275 at 0 and 279 at 5, 283
      // is not asked for.
      if (reading != 0) {
        set = true;
        return true;
      }
    }
    return true;
  };
  int32_t bits = 0;
  bool set = false;
  if (perObject == 1) {
    for (const AdjustGroup& group : kPerObjectGroups) {
      if (!groupSet(group, set)) return E_FAIL;
      // Groups add up: 275 and 285 non-zero with the second group all zero give 1 | 4 = 5.
      if (set) bits |= group.bits;
    }
  } else {
    if (!groupSet(kAllObjectsGroup, set)) return E_FAIL;
    if (set) bits = kAllObjectsGroup.bits;
  }
  *value = bits;
  return S_OK;
}

HRESULT CDdmAdpt_AdjustObject::SetValue(DEVMODEW*, DWORD, WORD, int32_t) { return S_OK; }

bool CDdmAdpt_AdjustObject::GetValueList(WORD, std::vector<int32_t>& values) {
  values.insert(values.end(), {0, 1, 2});
  return true;
}

// ---- factories of the registration

std::unique_ptr<CDdmAdapter> CreateDdmAdpt_ProfileInputImage(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  // The caller owns the adapter. The manager stays a plain pointer that the adapter's methods
  // reach through, so it has to outlive the adapter; the same holds for the factories below.
  return std::make_unique<CDdmAdpt_ProfileInputImage>(manager, kind, size);
}
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_WatermarkOptions(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_WatermarkOptions>(manager, kind, size);
}
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_SeparatorOptions(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_SeparatorOptions>(manager, kind, size);
}
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_CenterMargin(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_CenterMargin>(manager, kind, size);
}
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_NupType(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_NupType>(manager, kind, size);
}
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_OutputPaperSize(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_OutputPaperSize>(manager, kind, size);
}
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_FewColorPrint(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_FewColorPrint>(manager, kind, size);
}
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_AdjustObject(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_AdjustObject>(manager, kind, size);
}

}  // namespace Kppf
