// The answers that the model's test doubles give from tables a test fills:
// the current options and the global, feature and option attributes. The
// scripted device-model managers (fake_model_mgr.h) and the UI data manager
// of the constraint messages' tests answer through it. An entry missing
// from its table cannot be read (E_FAIL); list answers are appended to what
// the caller's vector holds.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "compat/windows.h"

namespace Kppf::testing {

struct ScriptedAnswers {
  using OptionKey = std::tuple<std::string, std::string, std::string>;  // feature, option, attribute

  std::map<std::string, std::string> current;
  std::map<std::string, std::string> globals;
  // (feature, attribute) -> texts, e.g. ("UserName", "*MaxLength:").
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> featureAttributes;
  std::map<OptionKey, std::vector<std::string>> optionAttributes;

  // The current option of `feature`; `option` is emptied when there is none.
  HRESULT AnswerCurrentOption(const std::string& feature, std::string& option) const {
    const auto it = current.find(feature);
    if (it == current.end()) {
      option.clear();
      return E_FAIL;
    }
    option = it->second;
    return S_OK;
  }
  HRESULT AnswerGlobalAttribute(const std::string& attribute, std::string& value) const {
    const auto it = globals.find(attribute);
    if (it == globals.end()) return E_FAIL;
    value = it->second;
    return S_OK;
  }
  HRESULT AnswerFeatureAttribute(const std::string& feature, const std::string& attribute,
                                 std::vector<std::string>& values) const {
    return Append(featureAttributes, {feature, attribute}, values);
  }
  HRESULT AnswerOptionAttribute(const std::string& feature, const std::string& option, const std::string& attribute,
                                std::vector<std::string>& values) const {
    return Append(optionAttributes, {feature, option, attribute}, values);
  }

 private:
  template <class Map>
  static HRESULT Append(const Map& table, const typename Map::key_type& key, std::vector<std::string>& values) {
    const auto it = table.find(key);
    if (it == table.end()) return E_FAIL;
    values.insert(values.end(), it->second.begin(), it->second.end());
    return S_OK;
  }
};

}  // namespace Kppf::testing
