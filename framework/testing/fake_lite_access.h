// Test support for code that reads and writes feature values through a lite
// access object: values, attributes and the customised-driver answer come
// from tables a test fills. Integers are the decimal texts of `values`.
// Features missing from `values` cannot be read; writes of features in
// `refused` fail (E_FAIL) and change nothing; every write is recorded.
// Several objects may share one table (`values` is a reference).
#pragma once

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "compat/print_core.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/dm_lite_access.h"

namespace Kppf::testing {

// Lets code written against a lite access object or a PostScript core helper run on plain maps. A
// test fills the tables and passes them to one or more ScriptedLiteAccess objects; a write goes
// through SetValue, which logs it, checks for refusal and then stores it, so later reads through
// any object on the same tables see it. The tables are borrowed and must outlive those objects.
// RecordingCoreHelper stands apart with its own maps: it logs SetOptions but does not feed the
// pairs back into GetOption.
struct ScriptedLiteTables {
  using OptionKey = std::tuple<std::string, std::string, std::string>;  // feature, option, keyword
  std::map<std::string, std::string> values;
  // Affects writes only; a refused feature that has an entry in `values` can still be read.
  std::set<std::string> refused;
  // In call order, refused writes included, with integers in their text form.
  std::vector<std::pair<std::string, std::string>> writes;
  // (feature, keyword) -> texts, e.g. ("Duplex", "*CustomizeFlag:").
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> featureAttributes;
  std::map<OptionKey, std::vector<std::string>> optionAttributes;
  bool customizedDriver = false;
};

class ScriptedLiteAccess : public CDMLiteAccess {
 public:
  // `devmode` may be null; it is borrowed, handed to the base and kept for GetDevmode. The base
  // gets null for its other arguments.
  explicit ScriptedLiteAccess(ScriptedLiteTables& tables, DEVMODEW* devmode = nullptr)
      : CDMLiteAccess(nullptr, nullptr, devmode, nullptr, nullptr), t(tables), devmode_(devmode) {}

  bool Load() override { return true; }
  HRESULT GetValue(const std::string& feature, std::string& text) override {
    auto it = t.values.find(feature);
    if (it == t.values.end()) return E_FAIL;
    text = it->second;
    return S_OK;
  }
  HRESULT GetIntValue(const std::string& feature, int32_t& value) override {
    auto it = t.values.find(feature);
    // The empty text is rejected before parsing, so a feature set to "" is readable with GetValue
    // but fails here.
    if (it == t.values.end() || it->second.empty() || !ParseSignedDecimal(it->second.c_str(), value)) return E_FAIL;
    return S_OK;
  }
  HRESULT SetValue(const std::string& feature, const std::string& text) override {
    // Recorded before the refusal check: with Duplex refused and holding "Off", writing "Book"
    // adds (Duplex, Book) to `writes`, answers E_FAIL and leaves "Off".
    t.writes.emplace_back(feature, text);
    if (t.refused.count(feature)) return E_FAIL;
    // Creates the entry when it is missing, so a feature that could not be read becomes readable
    // after its first accepted write.
    t.values[feature] = text;
    return S_OK;
  }
  HRESULT SetIntValue(const std::string& feature, int32_t value) override {
    // Sharing SetValue gives integers the same recording and refusal; 5 is logged and stored as
    // "5".
    return SetValue(feature, IntToString(value));
  }
  HRESULT GetFeatureAttribute(const std::string& feature, const std::string& keyword,
                              std::vector<std::string>& values) override {
    auto it = t.featureAttributes.find({feature, keyword});
    if (it == t.featureAttributes.end()) return E_FAIL;
    // Appends to what the caller already has. An entry with an empty list answers S_OK and adds
    // nothing, while a missing entry is E_FAIL.
    values.insert(values.end(), it->second.begin(), it->second.end());
    return S_OK;
  }
  HRESULT GetOptionAttribute(const std::string& feature, const std::string& option, const std::string& keyword,
                             std::vector<std::string>& values) override {
    auto it = t.optionAttributes.find({feature, option, keyword});
    if (it == t.optionAttributes.end()) return E_FAIL;
    values.insert(values.end(), it->second.begin(), it->second.end());
    return S_OK;
  }
  // The constructor's pointer; SetValue changes only the tables, never this structure.
  DEVMODEW* GetDevmode() override { return devmode_; }
  bool IsCustomizedDriver() override { return t.customizedDriver; }

  ScriptedLiteTables& t;

 private:
  DEVMODEW* devmode_;
};

// A core helper that records the pairs of SetOptions and GetOption's
// questions; options of `refused` features are refused (E_INVALIDARG).
class RecordingCoreHelper : public IPrintCoreHelperPS {
 public:
  std::vector<std::pair<std::string, std::string>> sets;
  std::set<std::string> refused;
  std::map<std::string, std::string> options;  // answers of GetOption
  // Grows together with `sets` and `sizes`, so the same index in all three describes one call.
  std::vector<BOOL> resolveFlags;
  std::vector<DWORD> sizes;

  HRESULT QueryInterface(REFIID, void** object) override {
    if (object) *object = nullptr;
    return E_NOINTERFACE;
  }
  // The count is constant and Release frees nothing; the test owns the object and must keep it
  // alive while it is in use.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetOption(const DEVMODEW*, DWORD, const char* feature, const char** option) override {
    // A null name is looked up as "". The answer points into the map's own string, so it is valid
    // only until that entry is changed or erased.
    auto it = options.find(feature ? feature : "");
    if (it == options.end() || !option) return E_INVALIDARG;
    *option = it->second.c_str();
    return S_OK;
  }
  HRESULT SetOptions(DEVMODEW*, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs, DWORD count,
                     DWORD* written, DWORD*) override {
    // Takes exactly one pair per call; a null array or a count of 2 is refused without being
    // recorded.
    if (!pairs || count != 1) return E_INVALIDARG;
    // Null names become empty texts, since a std::string must not be built from null.
    const std::string feature = pairs[0].pszFeature ? pairs[0].pszFeature : "";
    const std::string option = pairs[0].pszOption ? pairs[0].pszOption : "";
    sets.emplace_back(feature, option);
    resolveFlags.push_back(resolve);
    sizes.push_back(size);
    // Comes after the recording, so refused and nameless pairs still show in `sets`; `written` is
    // then left untouched.
    if (feature.empty() || refused.count(feature)) return E_INVALIDARG;
    if (written) *written = 1;
    return S_OK;
  }
  HRESULT EnumFeatures(const char***, DWORD*) override { return E_NOTIMPL; }
  HRESULT EnumOptions(const char*, const char***, DWORD*) override { return E_NOTIMPL; }
  HRESULT GetFontSubstitution(const WCHAR*, const WCHAR**) override { return E_NOTIMPL; }
  HRESULT SetFontSubstitution(const WCHAR*, const WCHAR*) override { return E_NOTIMPL; }
  HRESULT CreateInstanceOfMSXMLObject(REFCLSID, IUnknown*, DWORD, REFIID, void** object) override {
    if (object) *object = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetGlobalAttribute(const char*, DWORD*, const void**, DWORD*) override { return E_NOTIMPL; }
  HRESULT GetFeatureAttribute(const char*, const char*, DWORD*, const void**, DWORD*) override { return E_NOTIMPL; }
  HRESULT GetOptionAttribute(const char*, const char*, const char*, DWORD*, const void**, DWORD*) override {
    return E_NOTIMPL;
  }
};

}  // namespace Kppf::testing
