// A scripted data manager (ui/testing/fake_scripted_data_mgr.h) that also
// answers the model's device fonts and the core driver's font table, for
// the tests of the font-substitution table and the controls over it.
//
//   deviceFonts       the model's device fonts in order: keyword, display
//                     name (none: the attribute cannot be read; given as
//                     UTF-16, or as UTF-8 text with `narrowName`), file name
//                     ("*XFMName:", none when it has none) and the TrueType
//                     names of its "*SubstFont:" entries
//   deviceFontsFail   EnumDeviceFonts fails
//   coreFonts         the core driver's table (TrueType name -> device font);
//                     its calls are recorded in coreCalls ("get NAME",
//                     "set NAME=FONT", "set NAME=none"), coreFailure answers
//                     them with a failure instead
//   featureTypes      GetFeatureType's answers (0 for the others);
//                     EnumFeaturesToList lists `features`
#pragma once

#include <list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/platform/text_conv.h"
#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui::testing {

struct FakeDeviceFont {
  std::string keyword;
  std::optional<std::u16string> displayName = std::nullopt;
  std::optional<std::string> xfmName = std::nullopt;
  std::list<std::u16string> substFonts = {};
  bool narrowName = false;
};

class FontDataMgr : public ScriptedDataMgr {
 public:
  std::vector<FakeDeviceFont> deviceFonts;
  bool deviceFontsFail = false;
  std::map<std::u16string, std::u16string> coreFonts;
  std::vector<std::string> coreCalls;
  HRESULT coreFailure = S_OK;
  std::map<std::string, int> featureTypes;

  HRESULT EnumDeviceFonts(std::vector<std::string>& fonts) override {
    if (deviceFontsFail) return E_FAIL;
    for (const FakeDeviceFont& f : deviceFonts) fonts.push_back(f.keyword);
    return S_OK;
  }
  HRESULT GetDefaultSubstFonts(const std::string& font, std::list<std::u16string>& names) override {
    const FakeDeviceFont* f = Find(font);
    if (!f || f->substFonts.empty()) return E_FAIL;
    names.insert(names.end(), f->substFonts.begin(), f->substFonts.end());
    return S_OK;
  }
  HRESULT GetDeviceFontAttribute(const std::string& font, const std::string& attribute,
                                 std::vector<std::string>& values) override {
    const FakeDeviceFont* f = Find(font);
    if (!f) return E_FAIL;
    if (attribute == "*XFMName:" && f->xfmName) {
      values.push_back(*f->xfmName);
      return S_OK;
    }
    if (attribute == "DisplayName" && f->displayName) {
      values.push_back(Kppf::WideToUtf8(*f->displayName));
      return S_OK;
    }
    return E_FAIL;
  }
  HRESULT GetDeviceFontAttributeA(const char* font, const char* attribute, DWORD* type, const void** data,
                                  DWORD* size) override {
    const FakeDeviceFont* f = font ? Find(font) : nullptr;
    if (!f || !attribute || !type || !data || !size || std::string(attribute) != "DisplayName" || !f->displayName) {
      return E_FAIL;
    }
    if (f->narrowName) {
      narrow_ = Kppf::WideToUtf8(*f->displayName);
      *type = kADT_ASCII;
      *data = narrow_.c_str();
      *size = static_cast<DWORD>(narrow_.size() + 1);
    } else {
      *type = kADT_UNICODE;
      *data = f->displayName->c_str();
      *size = static_cast<DWORD>((f->displayName->size() + 1) * sizeof(WCHAR));
    }
    return S_OK;
  }

  HRESULT GetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR** deviceFont) override {
    coreCalls.push_back("get " + Kppf::WideToUtf8(trueTypeFont ? trueTypeFont : u""));
    if (FAILED(coreFailure)) return coreFailure;
    const auto it = coreFonts.find(trueTypeFont ? trueTypeFont : u"");
    *deviceFont = it == coreFonts.end() ? u"" : it->second.c_str();
    return S_OK;
  }
  HRESULT SetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR* deviceFont) override {
    const std::u16string name = trueTypeFont ? trueTypeFont : u"";
    coreCalls.push_back("set " + Kppf::WideToUtf8(name) + "=" + (deviceFont ? Kppf::WideToUtf8(deviceFont) : "none"));
    if (FAILED(coreFailure)) return coreFailure;
    if (deviceFont) {
      coreFonts[name] = deviceFont;
    } else {
      coreFonts.erase(name);
    }
    return S_OK;
  }

  HRESULT EnumFeaturesToList(std::list<std::string>& list) override {
    if (features.empty()) return E_FAIL;
    list.insert(list.end(), features.begin(), features.end());
    return S_OK;
  }
  int GetFeatureType(const std::string& feature) override {
    const auto it = featureTypes.find(feature);
    return it == featureTypes.end() ? 0 : it->second;
  }

 private:
  const FakeDeviceFont* Find(const std::string& font) const {
    for (const FakeDeviceFont& f : deviceFonts) {
      if (f.keyword == font) return &f;
    }
    return nullptr;
  }
  std::string narrow_;
};

}  // namespace sheetui::testing
