// Test support of the device capabilities: a device-model manager that
// answers what the capability objects ask from tables a test fills.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "compat/print_core.h"
#include "framework/testing/fake_device_model_mgr.h"
#include "framework/testing/fake_model_mgr.h"

namespace sheetui::testing {

// Answers from tables: the option lists (whatever the listing mode, which
// is recorded), the raw "PaperSize" attributes, display names, current
// values (GetOptionFromDevmode and GetCurrentOption alike), the DEVMODE of
// the call, the printer and the device description.
class ScriptedCapsModel : public Kppf::testing::ScriptedModelTables<Kppf::testing::StubDeviceModelMgr> {
 public:
  std::map<std::string, std::vector<std::string>> options;
  std::map<std::string, DWORD> listingModes;
  // (option, attribute) of "PaperSize": type and bytes.
  std::map<std::pair<std::string, std::string>, std::pair<DWORD, std::vector<BYTE>>> raw;
  std::map<std::pair<std::string, std::string>, std::u16string> displayNames;
  DEVMODEW* devmode = nullptr;
  HANDLE printer = nullptr;
  Kppf::CDeviceDescription_PlugIn* description = nullptr;

  HRESULT EnumOptions(const std::string& feature, std::vector<std::string>& list, DWORD flags) override {
    listingModes[feature] = flags;
    const auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    list.insert(list.end(), it->second.begin(), it->second.end());
    return S_OK;
  }
  HRESULT GetOptionFromDevmode(const DEVMODEW* given, DWORD size, const char* feature, const char** option) override {
    if (given || size || !feature || !option) return E_INVALIDARG;
    const auto it = current.find(feature);
    if (it == current.end()) return E_FAIL;
    *option = it->second.c_str();
    return S_OK;
  }
  HRESULT GetOptionAttributeA(const char* feature, const char* option, const char* attribute, DWORD* type,
                              const void** data, DWORD* size) override {
    if (std::string(feature) != "PaperSize") return E_FAIL;
    const auto it = raw.find({option, attribute});
    if (it == raw.end()) return E_FAIL;
    *type = it->second.first;
    *data = it->second.second.data();
    *size = static_cast<DWORD>(it->second.second.size());
    return S_OK;
  }
  bool GetOptionDisplayText(const std::string& feature, const std::string& option, std::u16string& text) override {
    const auto it = displayNames.find({feature, option});
    if (it == displayNames.end()) return false;
    text = it->second;
    return true;
  }
  DEVMODEW* GetPublicDevmode() override { return devmode; }
  HANDLE GetPrinter() override { return printer; }
  Kppf::CDeviceDescription_PlugIn* GetDeviceDescription() override { return description; }

  // A "PaperSize" option with its attributes (dimension in micrometres).
  void Paper(const std::string& option, uint32_t formId, int32_t width, int32_t length, const std::u16string& name,
             const std::u16string& display) {
    options["PaperSize"].push_back(option);
    optionAttributes[{"PaperSize", option, "FormID"}] = {std::to_string(formId)};
    const int32_t dimension[2] = {width, length};
    raw[{option, "PaperDimension"}] = {kADT_SIZE, Bytes(dimension, sizeof dimension)};
    raw[{option, "FormName"}] = {kADT_UNICODE, Bytes(name.data(), name.size() * sizeof(char16_t))};
    displayNames[{"PaperSize", option}] = display;
  }
  void FormType(const std::string& option, uint32_t type) {
    raw[{option, "FormType"}] = {kADT_INT, Bytes(&type, sizeof type)};
  }
  // An "InputBin" option; an empty id leaves out "*DdmMap:", a null name
  // the display name.
  void Bin(const std::string& option, const char* id, const char16_t* name) {
    options["InputBin"].push_back(option);
    if (id) optionAttributes[{"InputBin", option, "*DdmMap:"}] = {id};
    if (name) displayNames[{"InputBin", option}] = name;
  }

  static std::vector<BYTE> Bytes(const void* data, size_t size) {
    const auto* bytes = static_cast<const BYTE*>(data);
    return std::vector<BYTE>(bytes, bytes + size);
  }
};

}  // namespace sheetui::testing
