/*
 * Translates numeric setting ids into option names of the model description, and back, for
 * communication, tray, memory and a few constant settings. Reads fetch the current option through
 * ReadOption and turn it into a number; writes turn the number into an option name and hand it to
 * the manager, whose result is returned. Two unrelated classes serve tray id 4357, one by list
 * position and one by tray kind, so their numbers are not interchangeable. The factories at the
 * end build the adapters for the registration, and the one for constant answers gives null when
 * there is no id to serve.
 */
#include "framework/ddm/ddm_adpt_device_config.h"

#include <cstring>
#include <memory>
#include <string>

#include "framework/ddm/ddm_adapter_registration.h"
#include "framework/ddm/device_model_mgr_ddm.h"
#include "framework/platform/text_conv.h"

namespace Kppf {

namespace {

constexpr WORD kIdBidi = 5199;
constexpr WORD kIdTrayModule = 4357;
constexpr WORD kIdMemory = 4355;
constexpr WORD kIdModelId = 5137;

constexpr char kFeatureSet[] = "pfsst_FeatureSet";
constexpr char kBidiVZ[] = "BiDirectionalCommunication";
// Has to equal the feature name in the description character for character, spelling included, or
// reads and writes miss the feature.
constexpr char kBidiOther[] = "GetTrayInfomation";
constexpr char kTrayComposition[] = "TrayComposition";
constexpr char k4Tray[] = "4Tray";
constexpr char k4TrayHC[] = "4TrayHC";

struct RequisiteRow {
  WORD id;
  const char* feature;
  int32_t value;
};
// Row order is the order in which GetIds gives the ids, and the tests check it.
constexpr RequisiteRow kRequisiteRows[] = {
    {271, "ImageQuality", 1}, {1318, "PrintAsGray", 0}, {270, "OutputColor", 1},
    {8, "PaperSize", 9},      {383, "Margins", 0},      {1355, "BarcodeMode", 0},
};

// False covers both a failing call and a success without text, and leaves the option argument
// unchanged. The text is copied at once, so callers can make further manager calls without holding
// the manager's pointer.
bool ReadOption(CDeviceModelMgrDdm* manager, const DEVMODEW* devmode, DWORD devmodeSize, const char* feature,
                std::string& option) {
  const char* text = nullptr;
  if (manager->GetOptionFromDevmode(devmode, devmodeSize, feature, &text) != S_OK || text == nullptr) return false;
  option = text;
  return true;
}

// The model families that always have the four-tray module.
bool IsFixedFourTrayFamily(WORD family) { return family == 0x7C0 || family == 0x860; }

}  // namespace

// ---- id 5199 --------------------------------------------------------------

void CDdmAdpt_ConfigEnableBidi::GetIds(std::vector<WORD>& ids) { ids.push_back(kIdBidi); }

// Once id and pointer are accepted the value becomes 0, so a later failure leaves 0 and not the
// caller's old number. The feature set is read first because it decides which feature to ask: "VZ"
// with "On" in "BiDirectionalCommunication" gives 1, and "KP" looks at "GetTrayInfomation"
// instead.
HRESULT CDdmAdpt_ConfigEnableBidi::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) {
  if (id != kIdBidi || value == nullptr) return E_FAIL;
  *value = 0;
  std::string featureSet;
  if (!ReadOption(m_manager, devmode, devmodeSize, kFeatureSet, featureSet)) return E_FAIL;
  std::string option;
  if (!ReadOption(m_manager, devmode, devmodeSize, featureSet == "VZ" ? kBidiVZ : kBidiOther, option)) return E_FAIL;
  *value = option == "On" ? 1 : 0;
  return S_OK;
}

// The range check comes first, so 2 or -1 stores nothing. Unlike the read, an unreadable feature
// set is no error here: it counts as not "VZ" and the write goes to "GetTrayInfomation".
HRESULT CDdmAdpt_ConfigEnableBidi::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  if (id != kIdBidi || (value != 0 && value != 1)) return E_FAIL;
  std::string featureSet;
  const bool vz = ReadOption(m_manager, devmode, devmodeSize, kFeatureSet, featureSet) && featureSet == "VZ";
  return m_manager->SetOptionToDevmode(devmode, devmodeSize, vz ? kBidiVZ : kBidiOther, value == 1 ? "On" : "Off");
}

// Appends to the caller's list without clearing it or looking for duplicates.
bool CDdmAdpt_ConfigEnableBidi::GetValueList(WORD id, std::vector<int32_t>& values) {
  if (id != kIdBidi) return false;
  values.push_back(0);
  values.push_back(1);
  return true;
}

// ---- option positions: ids 4357 and 4355 ------------------------------------

CDdmAdpt_TrayModuleSelect::CDdmAdpt_TrayModuleSelect(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size)
    : CDdmAdpt_OptionPosition(manager, kind, size, kIdTrayModule, kTrayComposition) {}

// The base class keeps the feature name as a bare pointer, so it has to be a literal or another
// text that outlives the adapter.
CDdmAdpt_MemorySelect::CDdmAdpt_MemorySelect(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size)
    : CDdmAdpt_OptionPosition(manager, kind, size, kIdMemory, "InstalledMemory") {}

void CDdmAdpt_OptionPosition::GetIds(std::vector<WORD>& ids) { ids.push_back(m_id); }

// Finds the current option in the feature's list by exact comparison. With {"Standard", "2Tray",
// "4Tray"} and "4Tray" current the value is 2. An option outside the list fails with the value
// left at 0, so callers must look at the result to tell this from position 0.
HRESULT CDdmAdpt_OptionPosition::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) {
  if (id != m_id || value == nullptr) return E_FAIL;
  *value = 0;
  std::string option;
  if (!ReadOption(m_manager, devmode, devmodeSize, m_feature, option)) return E_FAIL;
  std::vector<std::string> options;
  if (m_manager->EnumOptions(m_feature, options, 0) != S_OK) return E_FAIL;
  for (size_t i = 0; i < options.size(); ++i) {
    if (options[i] == option) {
      *value = static_cast<int32_t>(i);
      return S_OK;
    }
  }
  return E_FAIL;
}

HRESULT CDdmAdpt_OptionPosition::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  if (id != m_id) return E_FAIL;
  std::vector<std::string> options;
  // The list is fetched on each call, so the meaning of a number follows the order of the options
  // in the description. Reordering them there changes what a stored position selects.
  if (m_manager->EnumOptions(m_feature, options, 0) != S_OK) return E_FAIL;
  // The sign is tested before the cast to an unsigned index. With two options 0 and 1 pass, while
  // -1 and 2 fail before anything is stored.
  if (value < 0 || static_cast<size_t>(value) >= options.size()) return E_FAIL;
  return m_manager->SetOptionToDevmode(devmode, devmodeSize, m_feature, options[static_cast<size_t>(value)].c_str());
}

bool CDdmAdpt_OptionPosition::GetValueList(WORD id, std::vector<int32_t>& values) {
  if (id != m_id) return false;
  std::vector<std::string> options;
  if (m_manager->EnumOptions(m_feature, options, 0) != S_OK) return false;
  for (size_t i = 0; i < options.size(); ++i) values.push_back(static_cast<int32_t>(i));
  return true;
}

// ---- id 4357 of the four-tray families --------------------------------------

void CDdmAdpt_TrayModuleSelect_Kisyu::GetIds(std::vector<WORD>& ids) { ids.push_back(kIdTrayModule); }

// Asks the manager for id 5137 instead of reading the attribute, so the answer depends on that id
// being served. 0x7C5 becomes 0x7C0 once the low four bits are cleared. A failed read gives 0,
// which is no fixed four-tray family, so both tray kinds stay available.
WORD CDdmAdpt_TrayModuleSelect_Kisyu::FamilyById() {
  int32_t modelId = 0;
  if (m_manager->GetValue(nullptr, 0, kIdModelId, &modelId) != S_OK) modelId = 0;
  return static_cast<WORD>(modelId & 0xFFF0);
}

HRESULT CDdmAdpt_TrayModuleSelect_Kisyu::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id,
                                                  int32_t* value) {
  if (id != kIdTrayModule || value == nullptr) return E_FAIL;
  if (IsFixedFourTrayFamily(FamilyById())) {
    *value = 1;
    return S_OK;
  }
  // The read result is folded into the value: a missing feature gives 1 with success, where the
  // position adapter would fail.
  std::string option;
  const bool read = ReadOption(m_manager, devmode, devmodeSize, kTrayComposition, option);
  *value = read && option == k4TrayHC ? 2 : 1;
  return S_OK;
}

// There is no range check: 0 or 7 also succeeds and stores "4Tray". In a fixed four-tray family
// even 2 does.
HRESULT CDdmAdpt_TrayModuleSelect_Kisyu::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  if (id != kIdTrayModule) return E_FAIL;
  const bool highCapacity = !IsFixedFourTrayFamily(FamilyById()) && value == 2;
  return m_manager->SetOptionToDevmode(devmode, devmodeSize, kTrayComposition, highCapacity ? k4TrayHC : k4Tray);
}

bool CDdmAdpt_TrayModuleSelect_Kisyu::GetValueList(WORD id, std::vector<int32_t>& values) {
  if (id != kIdTrayModule) return false;
  std::string text;
  // Takes the model id from the description attribute, not through FamilyById. "0x860" offers just
  // 1 and "0x7D3" offers 1 and 2; a missing attribute counts as 0 and also offers both.
  const int32_t modelId = m_manager->GetGlobalAttribute("*ModelID:", text) == S_OK ? ParseIntAutoBase(text) : 0;
  values.push_back(1);
  if (!IsFixedFourTrayFamily(static_cast<WORD>(modelId & 0xFFF0))) values.push_back(2);
  return true;
}

// ---- fixed answers -------------------------------------------------------------

void CDdmAdpt_RequisiteFeatures::GetIds(std::vector<WORD>& ids) {
  for (const RequisiteRow& row : kRequisiteRows) {
    // A fresh list for each row keeps one feature's map from hiding the next. The call's result is
    // not looked at: an empty list, whatever the cause, lets the fixed answer stand in.
    std::vector<std::string> map;
    m_manager->GetFeatureAttribute(row.feature, "*DdmMap:", map);
    if (map.empty()) ids.push_back(row.id);
  }
}

bool CDdmAdpt_RequisiteFeatures::HasIds() {
  std::vector<WORD> ids;
  GetIds(ids);
  return !ids.empty();
}

// Looks at the table alone and not at the maps, so it also knows ids that GetIds left out. Keeping
// mapped ids away from this adapter is the job of GetIds.
bool CDdmAdpt_RequisiteFeatures::FixedValue(WORD id, int32_t& value) {
  for (const RequisiteRow& row : kRequisiteRows) {
    if (row.id == id) {
      value = row.value;
      return true;
    }
  }
  return false;
}

HRESULT CDdmAdpt_RequisiteFeatures::GetValue(const DEVMODEW*, DWORD, WORD id, int32_t* value) {
  int32_t fixed = 0;
  if (value == nullptr || !FixedValue(id, fixed)) return E_FAIL;
  *value = fixed;
  return S_OK;
}

// The value is ignored. The lookup is there to refuse ids outside the table.
HRESULT CDdmAdpt_RequisiteFeatures::SetValue(DEVMODEW*, DWORD, WORD id, int32_t) {
  int32_t fixed = 0;
  return FixedValue(id, fixed) ? S_OK : E_FAIL;
}

bool CDdmAdpt_RequisiteFeatures::GetValueList(WORD id, std::vector<int32_t>& values) {
  int32_t fixed = 0;
  if (!FixedValue(id, fixed)) return false;
  values.push_back(fixed);
  return true;
}


// ---- factories of the registration ------------------------------------------

std::unique_ptr<CDdmAdapter> CreateDdmAdpt_ConfigEnableBidi(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_ConfigEnableBidi>(manager, kind, size);
}

std::unique_ptr<CDdmAdapter> CreateDdmAdpt_TrayModuleSelect(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_TrayModuleSelect>(manager, kind, size);
}

std::unique_ptr<CDdmAdapter> CreateDdmAdpt_TrayModuleSelect_Kisyu(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_TrayModuleSelect_Kisyu>(manager, kind, size);
}

std::unique_ptr<CDdmAdapter> CreateDdmAdpt_MemorySelect(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_MemorySelect>(manager, kind, size);
}

std::unique_ptr<CDdmAdapter> CreateDdmAdpt_RequisiteFeatures(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  auto adapter = std::make_unique<CDdmAdpt_RequisiteFeatures>(manager, kind, size);
  // The adapter has to exist before it can be asked, since HasIds looks up the maps through its
  // manager. Null tells the registration to add nothing.
  if (!adapter->HasIds()) return nullptr;
  return adapter;
}

}  // namespace Kppf
