// Test fixture of the favorites store: the framework's favorites printers
// (a driver whose description names the registry root Software\Kp\Fav),
// one printer "P1" of it, and a scripted data manager over that printer
// with a "FavoriteDefaultList" of three built-ins ("Standard", "Previous"
// shown as "Last Used", "Office" shown as "Office Duplex", which sets
// Duplex) and a few saved features. Registry contents are read back as
// text: Dump lists the store key's values, then each entry (its decoded
// name in brackets) with its values, in the registry's order.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/registry.h"
#include "compat/testing/registry.h"
#include "compat/testing/system.h"
#include "framework/platform/text_conv.h"
#include "framework/testing/fake_model_mgr.h"
#include "framework/testing/favorite_fixture.h"
#include "ui/favorites/ui_cmd_favorite.h"
#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui::testing {

class FavoriteStoreTest : public Kppf::testing::FavoritePrintersTest {
 protected:
  void SetUp() override {
    FavoritePrintersTest::SetUp();
    CUICmd_Favorite::ForgetSavedFeatures();
    printer_ = AddPrinter(u"P1");
    dm_.printer = printer_;
    dm_.modelMgr = &model_;
    dm_.AddOption("FavoriteDefaultList", "Standard", u"Standard");
    dm_.AddOption("FavoriteDefaultList", "Previous", u"Last Used");
    dm_.AddOption("FavoriteDefaultList", "Office", u"Office Duplex");
    dm_.featureAttributes[{"FavoriteDefaultList", "DefaultOption"}] = {"Standard"};
    dm_.optionAttributes[{"FavoriteDefaultList", "Office", "*Duplex:"}] = {"DuplexLongEdge"};
    dm_.optionAttributes[{"FavoriteDefaultList", "Office", "*Comment:"}] = {"Both sides"};
    dm_.optionAttributes[{"FavoriteDefaultList", "Previous", "*Comment:"}] = {"What was printed last"};
    // Saved features: mapped, or kept in the plug-in's stores.
    AddFeature("Duplex", "OEMDM_MUST", "None", "Duplex");
    AddFeature("PaperSize", "OEMDM_MUST", "A4", "PaperSize");
    AddFeature("Copies", "OEMDM", "1");
    AddFeature("OwnerName", "OEMDM", "");
    AddFeature("Pin", "OEMDM", "");
    dm_.featureAttributes[{"Pin", "*Security:"}] = {"Encrypt"};
    dm_.current = {{"Duplex", "None"}, {"PaperSize", "A4"}, {"Copies", "1"}, {"SelectedFormType", "Fixed"}};
  }

  // A feature of the model: its storage kind, default and core keyword
  // (none when empty).
  void AddFeature(const std::string& feature, const char* kind, const char* defaultOption, const char* map = "") {
    dm_.features.push_back(feature);
    dm_.featureAttributes[{feature, "*OEMDataType:"}] = {kind};
    dm_.featureAttributes[{feature, "DefaultOption"}] = {defaultOption};
    if (*map) dm_.featureAttributes[{feature, "*GPDKeywordMap:"}] = {map};
  }

  // The store key of printer P1.
  std::u16string StorePath() { return Kppf::CFavoriteRegInfo::GetFavoriteKeyPath(printer_); }

  // Values of one key as "name=text" (text values) or "name:TYPE" (other
  // types), separated by blanks.
  std::string Values(const std::u16string& path) {
    compat::Registry& r = sys_->registry();
    std::string text;
    for (const std::u16string& name : r.ValueNames(HKEY_CURRENT_USER, path)) {
      if (!text.empty()) text += " ";
      text += Kppf::WideToUtf8(name);
      if (auto s = r.GetString(HKEY_CURRENT_USER, path, name)) {
        text += "=" + Kppf::WideToUtf8(*s);
      } else if (auto v = r.GetValue(HKEY_CURRENT_USER, path, name)) {
        text += ":" + std::to_string(v->type);
      }
    }
    return text;
  }

  // The store as text: the store key's values on the first line, then one
  // line per entry key, "[decoded name] values".
  std::string Dump() {
    compat::Registry& r = sys_->registry();
    const std::u16string path = StorePath();
    if (!r.KeyExists(HKEY_CURRENT_USER, path)) return "(no store)";
    std::string text = Values(path);
    for (const std::u16string& key : r.SubKeyNames(HKEY_CURRENT_USER, path))
      text += "\n[" + Kppf::WideToUtf8(Kppf::Hex4ToWide(key)) + "] " + Values(path + u"\\" + key);
    return text;
  }

  // Writes a text value below the entry key of `name` (made when missing).
  void SetEntryValue(const std::u16string& name, const std::u16string& value, const std::u16string& text) {
    ASSERT_TRUE(sys_->registry().SetString(HKEY_CURRENT_USER, StorePath() + u"\\" + Kppf::WideToHex4(name), value,
                                           text));
  }

  HANDLE printer_ = nullptr;
  Kppf::testing::ScriptedModelMgr model_;
  ScriptedDataMgr dm_;
};

}  // namespace sheetui::testing
