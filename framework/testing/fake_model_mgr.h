// Test support for the platform helpers that read the model: a device-model
// manager answering from tables that a test fills. Features missing from
// `current` cannot be read; attributes missing from their table cannot be
// read. Every SetCurrentOption is recorded, and succeeds (and changes the
// current option) unless the feature is listed in `refusedSets`.
#pragma once

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "compat/print_core.h"
#include "framework/platform/text_conv.h"
#include "framework/testing/fake_device_model_mgr.h"
#include "framework/testing/fake_model_answers.h"

namespace Kppf::testing {

// Answers current options and global, feature and option attributes of any
// device-model manager type `Base` from tables the test fills.
// The option attributes are the texts of the string form
// (GetOptionAttribute).
template <class Base>
class ScriptedModelTables : public Base, public ScriptedAnswers {
 public:
  using ScriptedAnswers::current;
  using OptionKey = ScriptedAnswers::OptionKey;

  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    return AnswerCurrentOption(feature, option);
  }
  HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& option) override {
    auto it = current.find(feature);
    if (it == current.end()) return E_FAIL;
    option = Utf8ToWide(it->second);
    return S_OK;
  }
  HRESULT GetCurrentOptionInt(const std::string& feature, int32_t& value) override {
    auto it = current.find(feature);
    value = 0;
    if (it == current.end() || !ParseSignedDecimal(it->second.c_str(), value)) return E_FAIL;
    return S_OK;
  }
  HRESULT GetGlobalAttribute(const std::string& attribute, std::string& value) override {
    return AnswerGlobalAttribute(attribute, value);
  }
  HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                              std::vector<std::string>& values) override {
    return AnswerFeatureAttribute(feature, attribute, values);
  }
  HRESULT GetOptionAttribute(const std::string& feature, const std::string& option, const std::string& attribute,
                             std::vector<std::string>& values) override {
    return AnswerOptionAttribute(feature, option, attribute, values);
  }
};

class ScriptedModelMgr : public ScriptedModelTables<StubDeviceModelMgr> {
 public:
  // Raw narrow texts (GetOptionAttributeA answers them as kADT_ASCII).
  std::map<OptionKey, std::string> rawOptionAttributes;
  std::set<std::string> refusedSets;
  std::vector<std::pair<std::string, std::string>> sets;

  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    sets.emplace_back(feature, option);
    if (refusedSets.count(feature)) return E_FAIL;
    current[feature] = option;
    return S_OK;
  }
  HRESULT GetOptionAttributeA(const char* feature, const char* option, const char* attribute, DWORD* type,
                              const void** data, DWORD* size) override {
    if (!feature || !option || !attribute) return E_INVALIDARG;
    auto it = rawOptionAttributes.find({feature, option, attribute});
    if (it == rawOptionAttributes.end()) return E_FAIL;
    *type = kADT_ASCII;
    *data = it->second.c_str();
    *size = static_cast<DWORD>(it->second.size() + 1);
    return S_OK;
  }
};

}  // namespace Kppf::testing
