// A data manager that answers from tables a test fills, for the tests of
// pages, controls and models that reach the settings only through IDataMgr
// (special pages, watermarks, favorites). What the tables do not hold
// cannot be read: a missing current option, attribute or stored value
// answers E_FAIL, a missing display name or string false, a missing
// feature state 0; every operation no table serves answers failure as
// FailingDataMgr does.
//
//   current           feature -> current option (UTF-8), also the model
//                     variables ("DecimalComma", "NumberInSequence")
//   options           feature -> option keywords in list order
//   optionAttributes  (feature, option, attribute) -> texts ("*Value:")
//   featureNames, optionNames, strings, featureStates, stored
//   features          the model's feature keywords (EnumFeatures)
//   printer           what GetPrinter answers (not owned; null unless set)
//   modelMgr          what GetDeviceModelMgr answers when a test sets it
//                     (not owned); otherwise the view described below
//
// Writes change the tables (SetCurrentOption* the current option,
// SetStoredOption the stored bytes) unless the feature is in refusedSets,
// and every write is recorded in `writes` in call order.
//
// For the watermark stores and commands over them:
//   wideOptionAttributes  (feature, option, attribute) -> UTF-16 text that
//                     GetOptionAttributeA answers (kADT_UNICODE)
//   layout, boundFeatures  item -> child items (EnumLayout), item -> the
//                     features bound to it (GetFeatureList)
//   itemFeatures      item -> the feature GetFeature answers
//   resources         item -> the number GetResource answers for its
//                     "Resource" (the module text empty)
//   settingsCalls     SaveSettings and LoadSettings as "save KIND" and
//                     "load KIND MARK" (MARK 0 or 1); a load writes the
//                     `loaded` options (as SetCurrentOption), a save answers
//                     `saveAnswer`
// SolveWithLayoutRules answers the solutions `solveAnswers` holds for the
// request (true), any other request false with none; each request is noted
// in `solveRequests` as "feature=option". LoadStringFromDlls answers from
// `dllStrings` whatever the list.
// TrySolveConstraintAction writes the option as SetCurrentOption does, and
// without `modelMgr` GetDeviceModelMgr answers a device-model manager over
// the same tables
// (its reads and writes are this data manager's, its description is
// `description`).
#pragma once

#include <algorithm>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/constraints/cst_handler.h"
#include "framework/platform/text_conv.h"
#include "framework/testing/fake_data_mgr.h"
#include "framework/testing/fake_device_model_mgr.h"
#include "framework/testing/fake_model_answers.h"

namespace sheetui::testing {

class ScriptedDataMgr : public Kppf::testing::FailingDataMgr, public Kppf::testing::ScriptedAnswers {
 public:
  // One recorded write: the feature and the text written (for a stored
  // value, its bytes as lower-case hexadecimal digits).
  struct Write {
    std::string feature;
    std::string value;
    bool operator==(const Write&) const = default;
  };

  std::map<std::string, std::vector<std::string>> options;
  std::map<std::string, std::u16string> featureNames;
  std::map<std::pair<std::string, std::string>, std::u16string> optionNames;
  std::map<UINT, std::u16string> strings;
  std::map<std::string, int32_t> featureStates;
  std::map<std::string, std::vector<BYTE>> stored;
  std::set<std::string> refusedSets;
  std::vector<Write> writes;
  std::map<OptionKey, std::u16string> wideOptionAttributes;
  std::map<std::string, std::list<std::string>> layout;
  std::map<std::string, std::vector<std::string>> boundFeatures;
  std::map<std::string, std::string> itemFeatures;
  std::map<std::string, UINT> resources;
  std::vector<std::string> settingsCalls;
  std::map<std::string, std::string> loaded;
  bool saveAnswer = true;
  std::vector<std::string> features;
  std::map<std::pair<std::string, std::string>, std::vector<Kppf::CstSolution>> solveAnswers;
  std::vector<std::string> solveRequests;
  std::map<UINT, std::u16string> dllStrings;
  HANDLE printer = nullptr;
  Kppf::IDeviceModelMgr* modelMgr = nullptr;
  Kppf::CDeviceDescription_PlugIn* description = nullptr;

  // Appends `option` to the options of `feature`, with its display name
  // (none when empty) and, unless null, its "*Value:" text.
  void AddOption(const std::string& feature, const std::string& option, const std::u16string& displayName = {},
                 const char* value = nullptr) {
    options[feature].push_back(option);
    if (!displayName.empty()) optionNames[{feature, option}] = displayName;
    if (value) optionAttributes[{feature, option, "*Value:"}] = {value};
  }

  // ---- current options
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    return AnswerCurrentOption(feature, option);
  }
  HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& option) override {
    const auto it = current.find(feature);
    option.clear();
    if (it == current.end()) return E_FAIL;
    option = Kppf::Utf8ToWide(it->second);
    return S_OK;
  }
  // The option read as a signed decimal number; E_FAIL and 0 when it is
  // missing or no number.
  HRESULT GetCurrentOptionInt(const std::string& feature, int32_t& value) override {
    const auto it = current.find(feature);
    value = 0;
    if (it == current.end() || !Kppf::ParseSignedDecimal(it->second.c_str(), value)) {
      value = 0;
      return E_FAIL;
    }
    return S_OK;
  }
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    return Set(feature, option);
  }
  HRESULT SetCurrentOptionW(const std::string& feature, const std::u16string& option) override {
    return Set(feature, Kppf::WideToUtf8(option));
  }
  HRESULT SetCurrentOptionInt(const std::string& feature, int32_t value) override {
    return Set(feature, Kppf::IntToString(value));
  }
  // `size` in: the buffer's size; out: the stored size. E_OUTOFMEMORY
  // (nothing copied) when the buffer is too small or null.
  HRESULT GetStoredOption(const std::string& feature, BYTE* buffer, DWORD* size) override {
    const auto it = stored.find(feature);
    if (it == stored.end() || !size) return E_FAIL;
    const DWORD capacity = *size;
    *size = static_cast<DWORD>(it->second.size());
    if (!buffer || capacity < it->second.size()) return E_OUTOFMEMORY;
    std::copy(it->second.begin(), it->second.end(), buffer);
    return S_OK;
  }
  HRESULT SetStoredOption(const std::string& feature, const BYTE* data, DWORD size) override {
    writes.push_back({feature, Kppf::BytesToHex2(data, size)});
    if (refusedSets.count(feature) || (!data && size)) return E_FAIL;
    stored[feature].assign(data, data + size);
    return S_OK;
  }

  // ---- features, options, attributes
  // Appends the listed features; E_FAIL while none is listed.
  HRESULT EnumFeatures(std::vector<std::string>& list) override {
    if (features.empty()) return E_FAIL;
    list.insert(list.end(), features.begin(), features.end());
    return S_OK;
  }
  HRESULT EnumOptions(const std::string& feature, std::vector<std::string>& list, DWORD) override {
    const auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    list = it->second;
    return S_OK;
  }
  HRESULT EnumOptionsToList(const std::string& feature, std::list<std::string>& list, DWORD) override {
    const auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    list.assign(it->second.begin(), it->second.end());
    return S_OK;
  }
  HRESULT GetGlobalAttribute(const std::string& keyword, std::string& value) override {
    value.clear();
    return AnswerGlobalAttribute(keyword, value);
  }
  HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                              std::vector<std::string>& values) override {
    return AnswerFeatureAttribute(feature, attribute, values);
  }
  HRESULT GetOptionAttribute(const std::string& feature, const std::string& option, const std::string& attribute,
                             std::vector<std::string>& values) override {
    return AnswerOptionAttribute(feature, option, attribute, values);
  }
  bool GetFeatureDisplayName(const std::string& feature, std::u16string& name) override {
    const auto it = featureNames.find(feature);
    if (it == featureNames.end()) return false;
    name = it->second;
    return true;
  }
  bool GetOptionDisplayName(const std::string& feature, const std::string& option, std::u16string& name) override {
    const auto it = optionNames.find({feature, option});
    if (it == optionNames.end()) return false;
    name = it->second;
    return true;
  }

  // ---- constraints and resources
  int32_t GetFeatureState(const std::string& feature) override {
    const auto it = featureStates.find(feature);
    return it != featureStates.end() ? it->second : 0;
  }
  bool SolveWithLayoutRules(const DEVMODEW*, DWORD, const std::string& feature, const std::string& option,
                            Kppf::CFinalSolutionsInfo& solutions) override {
    solveRequests.push_back(feature + "=" + option);
    const auto it = solveAnswers.find({feature, option});
    if (it == solveAnswers.end()) return false;
    for (const Kppf::CstSolution& s : it->second) solutions.SetSolution(s.feature, s.option);
    return true;
  }
  bool LoadStringFromDlls(const std::u16string&, UINT id, std::u16string& text) override {
    const auto it = dllStrings.find(id);
    if (it == dllStrings.end()) return false;
    text = it->second;
    return true;
  }
  bool LoadString(UINT id, std::u16string& text) override {
    const auto it = strings.find(id);
    if (it == strings.end()) return false;
    text = it->second;
    return true;
  }

  // ---- layout, printer, model
  bool EnumLayout(const std::string& item, std::list<std::string>& names, bool) override {
    const auto it = layout.find(item);
    if (it == layout.end()) return false;
    names.insert(names.end(), it->second.begin(), it->second.end());
    return true;
  }
  bool GetResource(const std::string& item, const std::string& kind, std::u16string& module, UINT& id) override {
    const auto it = resources.find(item);
    if (kind != "Resource" || it == resources.end()) return false;
    module.clear();
    id = it->second;
    return true;
  }
  bool SaveSettings(HANDLE, int32_t kind) override {
    settingsCalls.push_back("save " + std::to_string(kind));
    return saveAnswer;
  }
  void LoadSettings(HANDLE, int32_t kind, bool mark) override {
    settingsCalls.push_back("load " + std::to_string(kind) + (mark ? " 1" : " 0"));
    for (const auto& [feature, option] : loaded) Set(feature, option);
  }
  bool GetFeature(const std::string& item, std::string& feature) override {
    const auto it = itemFeatures.find(item);
    if (it == itemFeatures.end()) return false;
    feature = it->second;
    return true;
  }
  bool GetFeatureList(const std::string& item, std::vector<std::string>& features) override {
    const auto it = boundFeatures.find(item);
    if (it == boundFeatures.end()) return false;
    features.insert(features.end(), it->second.begin(), it->second.end());
    return true;
  }
  bool TrySolveConstraintAction(const std::string& feature, const std::string& option, Kppf::ICstHandler*) override {
    return Set(feature, option) == S_OK;
  }
  HRESULT GetOptionAttributeA(const char* feature, const char* option, const char* attribute, DWORD* type,
                              const void** data, DWORD* size) override {
    if (!feature || !option || !attribute || !data || !size) return E_INVALIDARG;
    const auto it = wideOptionAttributes.find({feature, option, attribute});
    if (it == wideOptionAttributes.end()) return E_FAIL;
    if (type) *type = kADT_UNICODE;
    *data = it->second.c_str();
    *size = static_cast<DWORD>((it->second.size() + 1) * sizeof(WCHAR));
    return S_OK;
  }
  HANDLE GetPrinter() override { return printer; }
  Kppf::IDeviceModelMgr* GetDeviceModelMgr() override { return modelMgr ? modelMgr : &model_; }

 private:
  // The device-model manager's view of the same tables.
  class ModelView : public Kppf::testing::StubDeviceModelMgr {
   public:
    explicit ModelView(ScriptedDataMgr& owner) : owner_(owner) {}
    HRESULT GetCurrentOption(const std::string& f, std::string& o) override { return owner_.GetCurrentOption(f, o); }
    HRESULT GetCurrentOptionW(const std::string& f, std::u16string& o) override {
      return owner_.GetCurrentOptionW(f, o);
    }
    HRESULT GetCurrentOptionInt(const std::string& f, int32_t& v) override { return owner_.GetCurrentOptionInt(f, v); }
    HRESULT GetBinaryValue(const std::string& f, BYTE* buffer, DWORD* size) override {
      return owner_.GetStoredOption(f, buffer, size);
    }
    HRESULT SetCurrentOption(const std::string& f, const std::string& o) override { return owner_.SetCurrentOption(f, o); }
    HRESULT SetCurrentOptionW(const std::string& f, const std::u16string& o) override {
      return owner_.SetCurrentOptionW(f, o);
    }
    HRESULT SetCurrentOptionInt(const std::string& f, int32_t v) override { return owner_.SetCurrentOptionInt(f, v); }
    HRESULT SetBinaryValue(const std::string& f, const BYTE* data, DWORD size) override {
      return owner_.SetStoredOption(f, data, size);
    }
    HRESULT EnumOptions(const std::string& f, std::vector<std::string>& list, DWORD flags) override {
      return owner_.EnumOptions(f, list, flags);
    }
    HRESULT GetFeatureAttribute(const std::string& f, const std::string& a, std::vector<std::string>& v) override {
      return owner_.GetFeatureAttribute(f, a, v);
    }
    HANDLE GetPrinter() override { return owner_.printer; }
    Kppf::CDeviceDescription_PlugIn* GetDeviceDescription() override { return owner_.description; }

   private:
    ScriptedDataMgr& owner_;
  };
  ModelView model_{*this};

  HRESULT Set(const std::string& feature, const std::string& value) {
    writes.push_back({feature, value});
    if (refusedSets.count(feature)) return E_FAIL;
    current[feature] = value;
    return S_OK;
  }
};

}  // namespace sheetui::testing
