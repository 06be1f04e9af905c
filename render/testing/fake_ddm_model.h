// Test support: the PDEV's device-model manager with settings by DDM id
// answered from tables a test fills. An id missing from `values` (numbers)
// or `texts` cannot be read (E_FAIL), as an id no adapter serves; every
// read is counted in `reads` and every write recorded in `writes`. A write
// succeeds and becomes the id's value unless the id is in `refused`.
//
// The model's own questions are answered from tables as well: current
// options (`current`, writes recorded in `optionWrites`), global, feature
// and option attributes as texts, option attributes as raw values
// (`rawOptionAttributes`), and device fonts with their attributes. A name
// missing from its table cannot be read (E_FAIL). LoadSettings and
// Initialize only count. It has no description.
#pragma once

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/ddm/device_model_mgr_ddm.h"

namespace render::testing {

class FakeDdmModel : public Kppf::CDeviceModelMgrDdm {
 public:
  FakeDdmModel() : Kppf::CDeviceModelMgrDdm(Registration()) {}

  HRESULT GetValue(const DEVMODEW*, DWORD, WORD id, int32_t* value) override {
    ++reads[id];
    const auto it = values.find(id);
    if (it == values.end() || value == nullptr) return E_FAIL;
    *value = it->second;
    return S_OK;
  }
  HRESULT SetValue(DEVMODEW*, DWORD, WORD id, int32_t value) override {
    writes.emplace_back(id, value);
    if (refused.count(id) != 0) return E_FAIL;
    values[id] = value;
    return S_OK;
  }
  HRESULT GetStringPtr(const DEVMODEW*, DWORD, WORD id, const WCHAR** text) override {
    ++reads[id];
    const auto it = texts.find(id);
    if (it == texts.end() || text == nullptr) return E_FAIL;
    *text = it->second.c_str();
    return S_OK;
  }

  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    const auto it = current.find(feature);
    if (it == current.end()) {
      option.clear();
      return E_FAIL;
    }
    option = it->second;
    return S_OK;
  }
  HRESULT GetCurrentOptionInt(const std::string& feature, int32_t& value) override {
    value = 0;
    const auto it = current.find(feature);
    if (it == current.end()) return E_FAIL;
    char* end = nullptr;
    value = static_cast<int32_t>(std::strtol(it->second.c_str(), &end, 10));
    return end != it->second.c_str() ? S_OK : E_FAIL;
  }
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    optionWrites.emplace_back(feature, option);
    current[feature] = option;
    return S_OK;
  }
  HRESULT SetCurrentOptionA(const char* feature, const char* option, DWORD* result) override {
    if (result) *result = 0;
    return feature && option ? SetCurrentOption(feature, option) : E_FAIL;
  }
  HRESULT GetGlobalAttribute(const std::string& attribute, std::string& value) override {
    const auto it = globals.find(attribute);
    if (it == globals.end()) return E_FAIL;
    value = it->second;
    return S_OK;
  }
  HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                              std::vector<std::string>& values) override {
    return Answer(featureAttributes, feature + "/" + attribute, values);
  }
  HRESULT GetOptionAttribute(const std::string& feature, const std::string& option, const std::string& attribute,
                             std::vector<std::string>& values) override {
    return Answer(optionAttributes, feature + "/" + option + "/" + attribute, values);
  }
  HRESULT GetOptionAttributeA(const char* feature, const char* option, const char* attribute, DWORD* type,
                              const void** data, DWORD* size) override {
    if (!feature || !option || !attribute || !data) return E_FAIL;
    const auto it = rawOptionAttributes.find(std::string(feature) + "/" + option + "/" + attribute);
    if (it == rawOptionAttributes.end()) return E_FAIL;
    if (type) *type = 0;
    *data = it->second.data();
    if (size) *size = static_cast<DWORD>(it->second.size());
    return S_OK;
  }
  HRESULT EnumDeviceFonts(std::vector<std::string>& list) override {
    list = fonts;
    return S_OK;
  }
  HRESULT GetDeviceFontAttribute(const std::string& font, const std::string& attribute,
                                 std::vector<std::string>& values) override {
    return Answer(fontAttributes, font + "/" + attribute, values);
  }
  void LoadSettings(HANDLE, int32_t, bool) override { ++settingsLoads; }
  HRESULT Initialize(bool) override {
    ++initializations;
    return S_OK;
  }

  // A raw attribute value of the bytes of `value`.
  template <class T>
  static std::string RawValue(const T& value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
  }
  static std::string RawText(const std::u16string& text) {
    return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(char16_t));
  }

  // The number of reads of `id` so far.
  int ReadsOf(WORD id) const {
    const auto it = reads.find(id);
    return it == reads.end() ? 0 : it->second;
  }

  std::map<WORD, int32_t> values;
  std::map<WORD, std::u16string> texts;
  std::set<WORD> refused;
  std::vector<std::pair<WORD, int32_t>> writes;
  std::map<WORD, int> reads;

  std::map<std::string, std::string> current;  // feature -> option
  std::vector<std::pair<std::string, std::string>> optionWrites;
  std::map<std::string, std::string> globals;   // "*Keyword:" -> value
  // "feature/attribute" and "feature/option/attribute" -> texts.
  std::map<std::string, std::vector<std::string>> featureAttributes;
  std::map<std::string, std::vector<std::string>> optionAttributes;
  std::map<std::string, std::string> rawOptionAttributes;  // "feature/option/attribute" -> bytes
  std::vector<std::string> fonts;
  std::map<std::string, std::vector<std::string>> fontAttributes;  // "font/attribute" -> texts
  int settingsLoads = 0;
  int initializations = 0;

 private:
  static HRESULT Answer(const std::map<std::string, std::vector<std::string>>& table, const std::string& key,
                        std::vector<std::string>& values) {
    const auto it = table.find(key);
    if (it == table.end()) return E_FAIL;
    values = it->second;
    return S_OK;
  }
};

}  // namespace render::testing
