/*
 * Turns numeric finishing and job-type ids into named feature options of a DEVMODE and back. Three
 * adapters derive from CDdmAdpt_MultiIDs and give it a head with their ids and a table with one
 * row per option; they override only SetValue, because two ids share one option and a write to one
 * must respect the other. The other four derive from CDdmAdapter directly and do the translation
 * themselves. Options are read with ReadDdmOption and written with WriteDdmOption, while the
 * settings of other ids are asked from the manager by id.
 */
#include "framework/ddm/ddm_adpt_finishing.h"

#include <memory>
#include <string>

#include "framework/ddm/ddm_adapter_registration.h"
#include "framework/ddm/ddm_option_io.h"
#include "framework/ddm/device_model_mgr_ddm.h"

namespace Kppf {
namespace {

// Compares the contents of the whole string, case included, so "2Hole" does not match "2hole" or a
// longer name.
bool Is(const std::string& text, const char* keyword) { return text == keyword; }

// ---- OffsetStacking

constexpr WORD kOffsetPerSetOrJob = 331;
constexpr WORD kOffsetPerPageOrCollate = 474;
constexpr char kOffsetStacking[] = "OffsetStacking";
// The order of the ids here fixes the meaning of the columns in kOffsetRows: values[0] belongs to
// 331 and values[1] to 474. The third slot stays 0 because this feature has two ids.
const MultiIdTableHead kOffsetHead = {kOffsetStacking, {kOffsetPerSetOrJob, kOffsetPerPageOrCollate, 0}};
// "OffsetPerCollate" for example stands for 331 = 0 and 474 = 2. CDdmAdpt_OffsetCatch::SetValue
// repeats these pairs in its switches, so a change here needs the same change there.
const MultiIdTableRow kOffsetRows[] = {
    {"None", {0, 0, 0}},          {"OffsetPerSet", {2, 0, 0}},     {"OffsetPerJob", {1, 0, 0}},
    {"OffsetPerPage", {0, 1, 0}}, {"OffsetPerCollate", {0, 2, 0}},
};

// ---- FoldingType

constexpr WORD kFoldKind = 448;
constexpr WORD kFoldOutside = 450;
constexpr WORD kFoldStaple = 465;
constexpr char kFoldingType[] = "FoldingType";
// 465 is no column of this table. It is consulted only when 448 is set to 5, to choose between the
// two rows that both hold {5, 0}.
const MultiIdTableHead kFoldHead = {kFoldingType, {kFoldKind, kFoldOutside, 0}};
// Each single fold's outside variant directly follows its inside variant.
const MultiIdTableRow kFoldRows[] = {
    {"Off", {0, 0, 0}},
    {"BiFoldSingleInside", {4, 0, 0}},
    {"BiFoldSingleOutside", {4, 1, 0}},
    {"BiFoldMutiple", {5, 0, 0}},
    {"BiFoldAndStapleMultiple", {5, 0, 0}},
    {"CTriFoldSingleInside", {3, 0, 0}},
    {"CTriFoldSingleOutside", {3, 1, 0}},
    {"ZTriFoldSingleInside", {2, 0, 0}},
    {"ZTriFoldSingleOutside", {2, 1, 0}},
};
constexpr size_t kFoldRowCount = sizeof kFoldRows / sizeof kFoldRows[0];

// These are the kinds with an inside and an outside row in kFoldRows. Kind 5 also has two rows,
// but they differ in stapling, so it must not be counted here.
bool IsSingleFold(int32_t kind) { return kind == 2 || kind == 3 || kind == 4; }

// The row of a single fold kind with the inside (0) or outside (1) choice;
// -1 when the table has no such row.
int SingleFoldRow(int32_t kind, int32_t outside) {
  for (size_t i = 0; i < kFoldRowCount; ++i) {
    // The first row of a kind is its inside variant, so adding the outside choice reaches the
    // right row. Kind 3 is first found at index 5; with outside 1 the result is 6,
    // "CTriFoldSingleOutside".
    if (kFoldRows[i].values[0] != kind) continue;
    const size_t row = i + static_cast<size_t>(outside);
    // This only keeps the index inside the table. It does not check that the row still has the
    // same kind, so callers must pass 0 or 1 as the outside choice.
    return row < kFoldRowCount ? static_cast<int>(row) : -1;
  }
  return -1;
}

// ---- AccountingSystem

constexpr WORD kAccountingOn = 5203;
constexpr WORD kAccountingByTool = 5186;
constexpr char kAccountingSystem[] = "AccountingSystem";
const MultiIdTableHead kAccountingHead = {kAccountingSystem, {kAccountingOn, kAccountingByTool, 0}};
// "UseTool" holds 1 in both columns: accounting through the tool also counts as accounting being
// on. SetValue relies on this when it moves between the modes.
const MultiIdTableRow kAccountingRows[] = {
    {"None", {0, 0, 0}},
    {"Standard", {1, 0, 0}},
    {"UseTool", {1, 1, 0}},
};

// ---- the plain adapters

constexpr WORD kPunchHoles = 445;
constexpr WORD kTabCoatPaper = 1360;
constexpr WORD kMixStaple = 342;
constexpr WORD kMixPunch = 343;
constexpr WORD kJobKind = 334;
constexpr WORD kFormJob = 336;
constexpr char kPunchHoleInMenu[] = "PunchHoleInMenu";
constexpr char kEnableMixSizePrint[] = "EnableMixSizePrint";
constexpr char kStapleInMenu[] = "StapleInMenu";
constexpr char kJobType[] = "JobType";

// The job kinds of 334; 6 has no option.
struct JobKind {
  const char* option;
  int32_t value;
};
// Searched by option name when reading and by value when writing, so both columns must stay free
// of duplicates. "Form" has no row because CDdmAdpt_PrintType handles it apart.
const JobKind kJobKinds[] = {
    {"NormalPrint", 0},   {"SecurePrint", 1}, {"SamplePrint", 2},    {"SaveToMailBox", 3},
    {"DelayedPrint", 4},  {"Fax", 5},         {"PrivateMailBox", 7}, {"PublicMailBox", 8},
};

}  // namespace

// ---- CDdmAdpt_OffsetCatch

CDdmAdpt_OffsetCatch::CDdmAdpt_OffsetCatch(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size)
    : CDdmAdpt_MultiIDs(manager, kind, size, kOffsetHead, kOffsetRows) {}

HRESULT CDdmAdpt_OffsetCatch::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  const char* option = nullptr;
  if (id == kOffsetPerSetOrJob) {
    switch (value) {
      case 0: option = "None"; break;
      case 1: option = "OffsetPerJob"; break;
      case 2: option = "OffsetPerSet"; break;
      default: return S_OK;
    }
  } else if (id == kOffsetPerPageOrCollate) {
    // Per page and per collated set apply only while no set or job offset is on.
    int32_t setOrJob = -1;
    // Both ids share the one "OffsetStacking" option, so writing a page offset would replace a set
    // or job offset. When 331 reads 2, setting 474 to 1 therefore changes nothing. A failed read
    // of 331 is treated the same way.
    if (m_manager->GetValue(devmode, devmodeSize, kOffsetPerSetOrJob, &setOrJob) != S_OK || setOrJob != 0) {
      return S_OK;
    }
    switch (value) {
      case 0: option = "None"; break;
      case 1: option = "OffsetPerPage"; break;
      case 2: option = "OffsetPerCollate"; break;
      default: return S_OK;
    }
  } else {
    return S_OK;
  }
  // The option is never null here, since the branches that choose none have already returned.
  return WriteDdmOption(*m_manager, devmode, devmodeSize, kOffsetStacking, option);
}

// ---- CDdmAdpt_FoldingType

CDdmAdpt_FoldingType::CDdmAdpt_FoldingType(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size)
    : CDdmAdpt_MultiIDs(manager, kind, size, kFoldHead, kFoldRows) {}

HRESULT CDdmAdpt_FoldingType::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  if (id == kFoldKind) {
    int32_t outside = 0;
    // One option holds both the kind and the side, so the side has to be fetched before the option
    // is replaced. The read comes before the value is looked at: if 450 cannot be read, nothing is
    // written, not even "Off".
    if (m_manager->GetValue(devmode, devmodeSize, kFoldOutside, &outside) != S_OK) return E_FAIL;
    if (value == 0) return WriteDdmOption(*m_manager, devmode, devmodeSize, kFoldingType, "Off");
    if (IsSingleFold(value)) {
      // The current inside or outside choice carries over to the new fold.
      if (outside != 0 && outside != 1) return E_FAIL;
      // With "BiFoldSingleOutside" in effect and 450 reading 1, a new kind 2 gives row 8,
      // "ZTriFoldSingleOutside".
      const int row = SingleFoldRow(value, outside);
      if (row < 0) return E_FAIL;
      return WriteDdmOption(*m_manager, devmode, devmodeSize, kFoldingType, kFoldRows[row].option);
    }
    // The table cannot decide between the two multiple folds, as their numbers are equal. The
    // staple setting does: 465 = 2 takes the stapled one, any other value the plain one.
    if (value == 5) {
      int32_t staple = 0;
      if (m_manager->GetValue(devmode, devmodeSize, kFoldStaple, &staple) != S_OK) return E_FAIL;
      return WriteDdmOption(*m_manager, devmode, devmodeSize, kFoldingType,
                            staple == 2 ? "BiFoldAndStapleMultiple" : "BiFoldMutiple");
    }
    // Kinds other than 0 and 2 to 5 are left to the base class.
    return CDdmAdpt_MultiIDs::SetValue(devmode, devmodeSize, id, value);
  }
  if (id == kFoldOutside) {
    int32_t kind = 0;
    if (m_manager->GetValue(devmode, devmodeSize, kFoldKind, &kind) != S_OK) return E_FAIL;
    // "Off" and the multiple folds have no side to choose. This test comes before the range check,
    // so a value of 7 succeeds without effect for kind 5 but fails for kind 3.
    if (!IsSingleFold(kind)) return S_OK;
    if (value != 0 && value != 1) return E_FAIL;
    const int row = SingleFoldRow(kind, value);
    if (row < 0) return E_FAIL;
    return WriteDdmOption(*m_manager, devmode, devmodeSize, kFoldingType, kFoldRows[row].option);
  }
  return S_OK;
}

// ---- CDdmAdpt_EnableVQJ

CDdmAdpt_EnableVQJ::CDdmAdpt_EnableVQJ(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size)
    : CDdmAdpt_MultiIDs(manager, kind, size, kAccountingHead, kAccountingRows) {}

HRESULT CDdmAdpt_EnableVQJ::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  std::string current;
  // The current mode is read before the id is examined because two of the transitions below depend
  // on it. An unreadable feature thus fails for both ids, even for a plain switch to "None".
  if (ReadDdmOption(*m_manager, devmode, devmodeSize, kAccountingSystem, current) != S_OK) return E_FAIL;
  const char* option = nullptr;
  if (id == kAccountingOn) {
    if (value == 0) {
      // Switching accounting off ends the tool mode as well, since one option holds both.
      option = "None";
    } else if (value == 1) {
      // An active accounting mode (the outside tool included) stays.
      if (!Is(current, "None")) return S_OK;
      option = "Standard";
    } else {
      return E_FAIL;
    }
  } else if (id == kAccountingByTool) {
    if (value == 1) {
      option = "UseTool";
    } else if (value == 0) {
      // Leaving the tool falls back to "Standard" rather than "None", so 5203 stays at 1. From
      // "None" or "Standard" there is no tool to leave, and the option is kept.
      if (!Is(current, "UseTool")) return S_OK;
      option = "Standard";
    } else {
      return E_FAIL;
    }
  } else {
    return E_FAIL;
  }
  return WriteDdmOption(*m_manager, devmode, devmodeSize, kAccountingSystem, option);
}

// ---- CDdmAdpt_PunchHoleSetting

CDdmAdpt_PunchHoleSetting::CDdmAdpt_PunchHoleSetting(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size)
    : CDdmAdapter(manager, kind, size) {}

void CDdmAdpt_PunchHoleSetting::GetIds(std::vector<WORD>& ids) { ids.push_back(kPunchHoles); }

HRESULT CDdmAdpt_PunchHoleSetting::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD, int32_t* value) {
  if (value == nullptr) return E_FAIL;
  std::string option;
  if (ReadDdmOption(*m_manager, devmode, devmodeSize, kPunchHoleInMenu, option) != S_OK) return E_FAIL;
  // "None" and "2Hole" share the value 0, so 445 alone does not tell whether holes are punched at
  // all; 344 reads 0 for "None". An option outside this chain fails and leaves the output
  // untouched.
  if (Is(option, "None") || Is(option, "2Hole")) {
    *value = 0;
  } else if (Is(option, "4Hole")) {
    *value = 1;
  } else if (Is(option, "3Hole")) {
    *value = 2;
  } else if (Is(option, "CoilPunch") || Is(option, "CoilPunchTab")) {
    *value = 3;
  } else {
    return E_FAIL;
  }
  return S_OK;
}

HRESULT CDdmAdpt_PunchHoleSetting::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD, int32_t value) {
  const char* option = nullptr;
  switch (value) {
    // Value 0 selects two holes here, not "None". Punching is switched off by writing 0 to 344.
    case 0: option = "2Hole"; break;
    case 1: option = "4Hole"; break;
    case 2: option = "3Hole"; break;
    case 3: {
      int32_t tabs = 0;
      // Where CDdmAdpt_UseTabCoatPaper serves 1360, it reads 1 only while the option is
      // "CoilPunchTab". Writing 3 then keeps existing tabs, while a change from "2Hole" gives
      // "CoilPunch". If 1360 cannot be read, the old option stays.
      if (m_manager->GetValue(devmode, devmodeSize, kTabCoatPaper, &tabs) != S_OK) return E_FAIL;
      option = tabs != 0 ? "CoilPunchTab" : "CoilPunch";
      break;
    }
    default: return E_FAIL;
  }
  WriteDdmOption(*m_manager, devmode, devmodeSize, kPunchHoleInMenu, option);
  return S_OK;
}

bool CDdmAdpt_PunchHoleSetting::GetValueList(WORD id, std::vector<int32_t>& values) {
  if (id != kPunchHoles) return false;
  // Listed by number of holes: two, three, four. Coil punch, value 3, can be read and set but is
  // not offered. The values are appended, so earlier content of the vector is kept.
  values.insert(values.end(), {0, 2, 1});
  return true;
}

// ---- CDdmAdpt_MixStaple

CDdmAdpt_MixStaple::CDdmAdpt_MixStaple(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size)
    : CDdmAdapter(manager, kind, size) {}

void CDdmAdpt_MixStaple::GetIds(std::vector<WORD>& ids) { ids.push_back(kMixStaple); }

HRESULT CDdmAdpt_MixStaple::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD, int32_t* value) {
  // A null pointer is the only case that fails. After it the result is preset to 0, which the
  // early returns below rely on.
  if (value == nullptr) return E_FAIL;
  *value = 0;
  std::string mixed;
  if (ReadDdmOption(*m_manager, devmode, devmodeSize, kEnableMixSizePrint, mixed) != S_OK || !Is(mixed, "True")) {
    return S_OK;
  }
  // Only "Off" and "Staple1" are told apart by name; any other readable option, "Staple4"
  // included, gives 2.
  std::string staple;
  if (ReadDdmOption(*m_manager, devmode, devmodeSize, kStapleInMenu, staple) != S_OK) return S_OK;
  *value = Is(staple, "Staple1") ? 1 : Is(staple, "Off") ? 0 : 2;
  return S_OK;
}

HRESULT CDdmAdpt_MixStaple::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD, int32_t value) {
  // This writes the same feature that ordinary jobs use, so 0 turns stapling off for them too.
  // "EnableMixSizePrint" is not touched: while it is not "True", the id goes on reading 0.
  const char* option = value == 1 ? "Staple1" : value == 2 ? "Staple2" : "Off";
  WriteDdmOption(*m_manager, devmode, devmodeSize, kStapleInMenu, option);
  return S_OK;
}

bool CDdmAdpt_MixStaple::GetValueList(WORD, std::vector<int32_t>& values) {
  values.insert(values.end(), {0, 1, 2});
  return true;
}

// ---- CDdmAdpt_MixPunch

CDdmAdpt_MixPunch::CDdmAdpt_MixPunch(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size)
    : CDdmAdapter(manager, kind, size) {}

void CDdmAdpt_MixPunch::GetIds(std::vector<WORD>& ids) { ids.push_back(kMixPunch); }

HRESULT CDdmAdpt_MixPunch::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD, int32_t* value) {
  if (value == nullptr) return E_FAIL;
  std::string mixed;
  HRESULT hr = ReadDdmOption(*m_manager, devmode, devmodeSize, kEnableMixSizePrint, mixed);
  // Unlike 342, a failed read is passed on to the caller, and the output keeps its old content.
  if (hr != S_OK) return hr;
  if (!Is(mixed, "True")) {
    *value = 0;
    return S_OK;
  }
  std::string punch;
  hr = ReadDdmOption(*m_manager, devmode, devmodeSize, kPunchHoleInMenu, punch);
  if (hr != S_OK) return hr;
  *value = Is(punch, "None") ? 0 : 1;
  return S_OK;
}

HRESULT CDdmAdpt_MixPunch::SetValue(DEVMODEW*, DWORD, WORD, int32_t) { return S_OK; }

bool CDdmAdpt_MixPunch::GetValueList(WORD, std::vector<int32_t>& values) {
  values.insert(values.end(), {0, 1});
  return true;
}

// ---- CDdmAdpt_PrintType

CDdmAdpt_PrintType::CDdmAdpt_PrintType(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size)
    : CDdmAdapter(manager, kind, size) {}

void CDdmAdpt_PrintType::GetIds(std::vector<WORD>& ids) {
  ids.push_back(kJobKind);
  ids.push_back(kFormJob);
}

HRESULT CDdmAdpt_PrintType::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) {
  // The id is checked here because both ids are answered from the same option, and the code below
  // treats anything but 336 as the job kind.
  if (value == nullptr || (id != kJobKind && id != kFormJob)) return E_FAIL;
  std::string option;
  if (ReadDdmOption(*m_manager, devmode, devmodeSize, kJobType, option) != S_OK) return E_FAIL;
  // A form job is a normal job with an overlay.
  if (Is(option, "Form")) {
    *value = id == kFormJob ? 1 : 0;
    return S_OK;
  }
  // An ordinary job gives its number for 334 and 0 for 336: "PublicMailBox" reads 8 and 0, while
  // "Form" above reads 0 and 1.
  for (const JobKind& kind : kJobKinds) {
    if (!Is(option, kind.option)) continue;
    *value = id == kFormJob ? 0 : kind.value;
    return S_OK;
  }
  return E_FAIL;
}

HRESULT CDdmAdpt_PrintType::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  const char* option = nullptr;
  if (id == kJobKind) {
    // The values in the table are unique, so at most one row matches. A value without a row, such
    // as 6, leaves the option null and ends in E_FAIL.
    for (const JobKind& kind : kJobKinds) {
      if (kind.value == value) option = kind.option;
    }
  } else if (id == kFormJob) {
    // Clearing the form flag keeps "JobType" as it is, even when it is "Form". Writing a job kind
    // through 334 is what replaces it.
    if (value == 0) return S_OK;
    if (value == 1) option = "Form";
  }
  if (option == nullptr) return E_FAIL;
  WriteDdmOption(*m_manager, devmode, devmodeSize, kJobType, option);
  return S_OK;
}

bool CDdmAdpt_PrintType::GetValueList(WORD id, std::vector<int32_t>& values) {
  if (id == kJobKind) {
    // The mailbox kinds 7 and 8 can be read and set but are not listed.
    values.insert(values.end(), {0, 1, 2, 3, 4});
    if (HasOption(kJobType, "Fax")) values.push_back(5);
  } else if (id == kFormJob) {
    values.insert(values.end(), {0, 1});
  }
  return true;
}

// ---- factories of the registration

std::unique_ptr<CDdmAdapter> CreateDdmAdpt_OffsetCatch(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  // The caller owns the adapter and deletes it through the base type, which needs a virtual
  // destructor in CDdmAdapter. The adapters use the manager without a null check, so it must stay
  // valid as long as they are called.
  return std::make_unique<CDdmAdpt_OffsetCatch>(manager, kind, size);
}
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_FoldingType(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_FoldingType>(manager, kind, size);
}
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_EnableVQJ(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_EnableVQJ>(manager, kind, size);
}
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_PunchHoleSetting(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_PunchHoleSetting>(manager, kind, size);
}
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_MixStaple(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_MixStaple>(manager, kind, size);
}
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_MixPunch(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_MixPunch>(manager, kind, size);
}
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_PrintType(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_PrintType>(manager, kind, size);
}

}  // namespace Kppf
