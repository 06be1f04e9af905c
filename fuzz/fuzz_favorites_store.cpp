// kp-fuzz-link: sheetui_core
// Any favorites store of a printer: byte 0 chooses its "DriverVersion"
// (none, the current one, another one, or one of another type), the rest
// are value records of fuzz_printer.h below its entry keys: the record's
// name byte chooses the entry (a built-in's, a user's, or a key named by
// the record's data as it stands: any name, also no hex-4 form) and the
// value (Order, Comment, a saved feature, a secret, another), its type byte
// the value's type. Then the store is opened as a favorites command opens
// it, its names read, every saved feature of every entry read and the
// entries' features listed. Every name is listed once and has an entry;
// a value read is the default exactly when the read says so; an entry's
// features are saved features. A store that was made or upgraded (its
// "DriverVersion" current afterwards) lists every built-in, and its
// entries' "Order" values are their places in the list.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "compat/testing/registry.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/favorite_reg_info.h"
#include "fuzz/fuzz_printer.h"
#include "ui/favorites/ui_cmd_favorite.h"
#include "ui/testing/fake_scripted_data_mgr.h"

namespace {

using kpfuzz::Check;

const std::u16string kEntries[] = {u"Standard", u"Last Used", u"Office", u"Mine", u"Yours", u"A", u"\u6771\u4eac"};
const std::u16string kValues[] = {u"Order", u"Comment", u"Duplex", u"Copies", u"Pin", u"Other", u"", u"DriverVersion"};

sheetui::testing::ScriptedDataMgr& Model() {
  static sheetui::testing::ScriptedDataMgr* dm = [] {
    kpfuzz::PrinterFixture& printer = kpfuzz::Printer("favorites-store", "*RegSubKey: \"Kp\\Fav\"\n");
    auto* m = new sheetui::testing::ScriptedDataMgr;
    m->printer = printer.printer;
    m->AddOption("FavoriteDefaultList", "Standard", u"Standard");
    m->AddOption("FavoriteDefaultList", "Previous", u"Last Used");
    m->AddOption("FavoriteDefaultList", "Office", u"Office");
    m->optionAttributes[{"FavoriteDefaultList", "Office", "*Duplex:"}] = {"Long"};
    m->optionAttributes[{"FavoriteDefaultList", "Office", "*Comment:"}] = {"Both sides"};
    m->features = {"Duplex", "Copies", "Pin"};
    for (const char* f : {"Duplex", "Copies", "Pin"}) m->featureAttributes[{f, "*OEMDataType:"}] = {"OEMDM"};
    m->featureAttributes[{"Duplex", "DefaultOption"}] = {"None"};
    m->featureAttributes[{"Copies", "DefaultOption"}] = {"1"};
    m->featureAttributes[{"Pin", "*Security:"}] = {"Encrypt"};
    return m;
  }();
  return *dm;
}

std::u16string Units(const std::vector<BYTE>& bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), bytes.data(), units.size() * 2);
  return units.substr(0, units.find(u'\0'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  sheetui::testing::ScriptedDataMgr& dm = Model();
  const std::u16string path = Kppf::CFavoriteRegInfo::GetFavoriteKeyPath(dm.printer);
  Check(!path.empty());
  compat::Registry& registry = compat::System::Current().registry();
  registry.DeleteKey(HKEY_CURRENT_USER, path);

  switch (data[0] % 4) {
    case 1:
      registry.SetString(HKEY_CURRENT_USER, path, u"DriverVersion", sheetui::CUICmd_Favorite::kDriverVersion);
      break;
    case 2:
      registry.SetString(HKEY_CURRENT_USER, path, u"DriverVersion", u"6.0.0.1");
      break;
    case 3:
      registry.SetDword(HKEY_CURRENT_USER, path, u"DriverVersion", 6);
      break;
    default:
      break;
  }
  for (const kpfuzz::ValueRecord& r : kpfuzz::SplitRecords(data + 1, size - 1)) {
    const size_t entry = r.name % 8;
    std::u16string key;
    std::vector<BYTE> value = r.data;
    if (entry < 7) {
      key = Kppf::WideToHex4(kEntries[entry]);
    } else {
      key = Units(r.data);  // a key of any name; its data is none
      value.clear();
      if (key.empty() || key.size() > 255 || key.find(u'\\') != std::u16string::npos) continue;
    }
    kpfuzz::SetUserValue(path + u"\\" + key, kValues[(r.name / 8) % 8], kpfuzz::ValueType(r.type), value);
  }

  sheetui::CUICmd_Favorite store(&dm);
  const sheetui::FeatureList& saved = store.GetSavedFeatures();
  sheetui::FavoriteNameList names;
  Check(store.ReadNames(names));
  Check(std::set<std::u16string>(names.begin(), names.end()).size() == names.size());
  Check(store.CountEntries() == names.size());
  for (const std::u16string& name : names) {
    Check(!name.empty() && store.HasEntry(name));
    for (const std::string& feature : saved) {
      std::u16string value = u"unset";
      bool usedDefault = false;
      const bool read = store.ReadValue(name, feature, value, usedDefault);
      Check(read == !usedDefault);
      if (!read) Check(value == store.GetDefaultValue(feature));
    }
    sheetui::FeatureList features;
    Check(store.GetEntryFeatures(name, features));
    for (const std::string& f : features) Check(std::find(saved.begin(), saved.end(), f) != saved.end());
    std::u16string comment;
    store.GetComment(name, comment);
  }

  const auto version = registry.GetString(HKEY_CURRENT_USER, path, u"DriverVersion");
  if (data[0] % 4 != 1 && version && *version == sheetui::CUICmd_Favorite::kDriverVersion) {
    sheetui::FavoriteNameList builtIns;
    Check(store.GetBuiltInNames(builtIns));
    for (const std::u16string& b : builtIns) Check(std::find(names.begin(), names.end(), b) != names.end());
    for (size_t i = 0; i < names.size(); ++i) {
      const auto order =
          registry.GetString(HKEY_CURRENT_USER, path + u"\\" + Kppf::WideToHex4(names[i]), u"Order");
      Check(order && *order == Kppf::Utf8ToWide(std::to_string(i)));
    }
  }
  return 0;
}
