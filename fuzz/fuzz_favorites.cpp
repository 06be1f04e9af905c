// kp-fuzz-link: kppf kphost_standin
// Any values as the user's saved settings (favorites) of a printer, read by
// every reader of them (byte 0 chooses one; the rest are value records of
// fuzz_printer.h, a name, a type and the data, stored below the favorite's
// key):
//   0  the public-DEVMODE model's LoadFavorite into a zeroed DEVMODE;
//   1  the core-driver model's LoadFavorite (the PostScript stand-in);
//   2  the names of the favorites (EnumFavoriteNames): the records make sub
//      keys of the favorites key, named in the writer's form or as they are;
//   3  the DEVMODE settings store's favorite values;
//   4  the document settings store's favorite values;
//   5  the document settings store's user values (the user's copy preferred,
//      read as one snapshot of the key);
//   6  the document properties' user values;
//   7  the user's own values (pop-up features).
// A model or store that loaded a favorite saves it again under another name,
// and that favorite loads into a fresh model or store to the same settings
// (a store's block starts with the defaults, the models' settings with the
// zeroed DEVMODE or the core driver's defaults).
// The names listed are the sub keys' names decoded, in the registry's order,
// without the names too long to be read; a favorite the writer named is
// found by its name and deleted.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/model/per_printer_key.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/device_model_gpdppd.h"
#include "framework/settings/device_model_public.h"
#include "framework/settings/favorite_reg_info.h"
#include "framework/settings/preservation.h"
#include "framework/settings/preservation_doc_user.h"
#include "fuzz/fuzz_printer.h"
#include "host/standin/core_helper.h"

namespace {

using kpfuzz::Check;

constexpr char kDescription[] =
    "*RegSubKey: \"Kp\\Fav\"\n*ModelID: 0x7C3\n"
    "*Feature: Collate\n{\n*OEMDataType: OEMDM_MUST\n*DMOrder: 2\n*DefaultOption: 5\n}\n"
    "*Feature: Staple\n{\n*OEMDataType: OEMDM_MUST\n*DMOrder: 10\n*DataType: WORD\n*DefaultOption: 3\n}\n"
    "*Feature: Label\n{\n*OEMDataType: OEMDM_MUST\n*DataType: CHAR(6)\n*DefaultOption: abc\n}\n"
    "*Feature: Owner\n{\n*OEMDataType: OEMDM_MUST\n*DataType: STR(8)\n*DefaultOption: nobody\n}\n"
    "*Feature: Pattern\n{\n*OEMDataType: OEMDM_MUST\n*DataType: BYTE(3)\n*DefaultOption: 010203\n}\n"
    "*Feature: Fold\n{\n*OEMDataType: OEMDM_MUST\n*DataType: WORD\n*InputType: PickOne\n*DefaultOption: Half\n"
    "*Option: None\n*Option: Half\n*Option: Z\n{\n*Value: 9\n}\n}\n"
    "*Feature: DocPropFileName\n{\n*OEMDataType: OEMDM_MUST\n*DataType: STR(16)\n*DefaultOption: none\n}\n"
    "*Feature: PrinterPreference\n{\n*OEMDataType: OEMDM_MUST\n*DataType: STR(8)\n*DefaultOption: False\n}\n"
    "*Feature: Quality\n{\n*OEMDataType: OEMDM\n*DataType: STR(16)\n*DefaultOption: Normal\n}\n"
    "*Feature: Tone\n{\n*OEMDataType: OEMDM\n*DataType: BYTE\n*InputType: PickOne\n*Option: Light\n"
    "*Option: Mid\n{\n*Value: 200\n}\n*Option: Dark\n}\n"
    "*Feature: Level\n{\n*OEMDataType: OEMDM\n*DataType: SHORT\n*DefaultOption: -4\n}\n"
    "*Feature: Ratio\n{\n*OEMDataType: OEMDM\n*DataType: DOUBLE\n*DefaultOption: 0.5\n}\n"
    "*Feature: Pin\n{\n*OEMDataType: OEMDM\n*DataType: STR(16)\n*Security: Encrypt\n*DefaultOption: \"\"\n}\n"
    "*Feature: Flag\n{\n*OEMDataType: OEMDM\n*DataType: BOOL\n*DefaultOption: False\n}\n"
    "*Feature: MailNotify\n{\n*OEMDataType: EXTERNAL\n*DataType: STR(16)\n*DefaultOption: Off\n}\n"
    "*Feature: Mode\n{\n*OEMDataType: EXTERNAL\n*Featuretype: DOC_PROPERTY\n*DataType: BYTE\n"
    "*InputType: PickOne\n*Option: A\n*Option: B\n}\n"
    "*Feature: Popup\n{\n*OEMDataType: EXTERNAL\n*Featuretype: POPUP\n*DataType: STR(16)\n*DefaultOption: No\n}\n"
    "*Feature: Count\n{\n*OEMDataType: EXTERNAL\n*Featuretype: POPUP\n*DataType: LONG\n*DefaultOption: 1\n}\n";

// The value names the records choose from, per reader: the features of the
// description and of the core tables, and a name no reader asks for.
const std::vector<std::u16string> kStoreNames = {
    u"Collate", u"Staple", u"Label",  u"Owner", u"Pattern", u"Fold",  u"DocPropFileName", u"PrinterPreference",
    u"Quality", u"Tone",   u"Level",  u"Ratio", u"Pin",     u"Flag",  u"MailNotify",      u"Mode",
    u"Popup",   u"Count",  u"Other"};
const std::vector<std::u16string> kCoreNames = {u"Resolution", u"MediaType", u"Duplex",
                                                u"%PageOrder", u"Option1",   u"Other"};

constexpr char kCoreTables[] =
    "feature Resolution\noption 300dpi\noption 600dpi\ndefault 600dpi\n"
    "feature MediaType\noption Plain\noption Thick\noption Transparency\n"
    "feature Duplex\noption None\noption DuplexTumble\n"
    "feature %PageOrder\nfeature-attribute OpenGroupType ascii General\noption FrontToBack\noption BackToFront\n"
    "feature Option1\nfeature-attribute OpenGroupType ascii InstallableOptions\noption False\noption True\n";

kpfuzz::PrinterFixture& Fixture() { return kpfuzz::Printer("favorites", kDescription); }

std::u16string PerPrinterKey() {
  std::u16string key;
  Check(Kppf::GetPerPrinterKeyPath(Fixture().printer, key));
  return key;
}

// Removes the user key `subPath` of the printer, then stores the records
// below it.
void StoreUserValues(const std::u16string& subPath, const std::vector<std::u16string>& names, const uint8_t* data,
                     size_t size) {
  const std::u16string key = PerPrinterKey() + u"\\" + subPath;
  compat::System::Current().registry().DeleteKey(HKEY_CURRENT_USER, key);
  for (const kpfuzz::ValueRecord& r : kpfuzz::SplitRecords(data, size))
    kpfuzz::SetUserValue(key, names[r.name % names.size()], kpfuzz::ValueType(r.type), r.data);
}

// Removes every favorite, then stores the records below favorite `name`.
void StoreFavorite(const std::u16string& name, const std::vector<std::u16string>& names, const uint8_t* data,
                   size_t size) {
  compat::System::Current().registry().DeleteKey(HKEY_CURRENT_USER, PerPrinterKey() + u"\\" + Kppf::kFavoriteKeyName);
  StoreUserValues(Kppf::MakeFavoriteSubKey(name), names, data, size);
}

// ---------------------------------------------------------------------------

void PublicModel(const uint8_t* data, size_t size) {
  std::vector<std::u16string> names;
  for (const Kppf::PublicDevmodeFeature& row : Kppf::PublicDevmodeFeatureTable)
    names.push_back(Kppf::CDeviceModel_public::WidenBytes(row.name));
  names.push_back(u"Other");
  StoreFavorite(u"F", names, data, size);
  DEVMODEW loaded{};
  Kppf::CDeviceModel_public model(&loaded);
  model.LoadFavorite(Fixture().printer, u"F");
  model.SaveFavorite(Fixture().printer, u"G");
  DEVMODEW again{};
  Kppf::CDeviceModel_public second(&again);
  second.LoadFavorite(Fixture().printer, u"G");
  Check(std::memcmp(&loaded, &again, sizeof loaded) == 0);
}

std::map<std::string, std::string> CoreOptions(Kppf::CDeviceModel_Ppd& model) {
  std::map<std::string, std::string> options;
  for (const std::u16string& name : kCoreNames) {
    const std::string feature = Kppf::WideToUtf8(name);
    const char* option = nullptr;
    if (model.GetOption(feature.c_str(), &option) == S_OK && option) options[feature] = option;
  }
  return options;
}

void CoreModel(const uint8_t* data, size_t size) {
  static const kphost::CoreTables tables = [] {
    kphost::CoreTables t;
    std::string error;
    Check(kphost::ParseCoreTables(kCoreTables, t, error));
    return t;
  }();
  StoreFavorite(u"F", kCoreNames, data, size);
  kphost::StandInCoreHelperPS helper(tables);
  Kppf::CDeviceModel_Ppd model(&helper);
  model.LoadFavorite(Fixture().printer, u"F");
  const std::map<std::string, std::string> loaded = CoreOptions(model);
  Check(loaded.size() == kCoreNames.size() - 1);  // every feature keeps an option
  model.SaveFavorite(Fixture().printer, u"G");
  kphost::StandInCoreHelperPS otherHelper(tables);
  Kppf::CDeviceModel_Ppd second(&otherHelper);
  second.LoadFavorite(Fixture().printer, u"G");
  Check(CoreOptions(second) == loaded);
}

// ---------------------------------------------------------------------------

std::u16string UnitsOf(const std::vector<BYTE>& bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), bytes.data(), units.size() * 2);
  return units;
}

// The sub key names of `key`, read with room for any length.
std::vector<std::u16string> SubKeyNames(const std::u16string& key) {
  std::vector<std::u16string> names;
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return names;
  for (DWORD i = 0;; ++i) {
    std::vector<WCHAR> buffer(4096);
    DWORD length = static_cast<DWORD>(buffer.size());
    if (RegEnumKeyExW(h, i, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(buffer.data(), length);
  }
  RegCloseKey(h);
  return names;
}

bool KeyExists(const std::u16string& key) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

void FavoriteNames(const uint8_t* data, size_t size) {
  const HANDLE printer = Fixture().printer;
  const std::u16string favorites = Kppf::CFavoriteRegInfo::GetFavoriteKeyPath(printer);
  Check(!favorites.empty());
  compat::System::Current().registry().DeleteKey(HKEY_CURRENT_USER, favorites);
  std::vector<std::u16string> written;  // names given in the writer's form
  for (const kpfuzz::ValueRecord& r : kpfuzz::SplitRecords(data, size)) {
    // A name is a text: it ends at its first NUL (the decoding skips a
    // group of 0, which an older writer left for the terminator).
    std::u16string name = UnitsOf(r.data);
    name = name.substr(0, name.find(u'\0'));
    if (name.empty()) continue;
    const std::u16string subKey = r.name % 2 == 0 ? Kppf::WideToHex4(name) : name;
    HKEY h = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, (favorites + u"\\" + subKey).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &h, nullptr) != ERROR_SUCCESS)
      continue;
    RegCloseKey(h);
    if (r.name % 2 == 0 && std::find(written.begin(), written.end(), name) == written.end()) written.push_back(name);
  }
  Kppf::CFavoriteRegInfo info(printer);
  std::vector<std::u16string> expected;
  for (const std::u16string& n : SubKeyNames(favorites))
    if (n.size() <= 254) expected.push_back(Kppf::Hex4ToWide(n));
  Check(info.GetCount() == expected.size());
  for (DWORD i = 0; i < expected.size(); ++i) Check(info.GetName(i) == expected[i]);
  Check(info.GetName(info.GetCount()).empty());

  for (const std::u16string& name : written) {
    const std::u16string key = favorites + u"\\" + Kppf::WideToHex4(name);
    DWORD index = 0xFFFF;
    if (Kppf::WideToHex4(name).size() <= 254) Check(info.FindIndex(name, index) && info.GetName(index) == name);
    Check(info.Delete(name));
    Check(!KeyExists(key));
  }
}

// ---------------------------------------------------------------------------

std::string FeatureName(const Kppf::FeatureDataRecord& r) {
  const Kppf::DescriptionNodeRef node{r.featureNode};
  const char* name = nullptr;
  Check(Fixture().description->GetNodeText(&node, &name, nullptr) == S_OK && name);
  return name;
}

std::map<std::string, std::string> StoreTexts(Kppf::CPreservation& store) {
  std::map<std::string, std::string> texts;
  for (const Kppf::FeatureDataRecord& r : store.Records()) {
    const std::string name = FeatureName(r);
    const char* text = nullptr;
    if (store.GetOption(nullptr, name.c_str(), &text) == S_OK && text) texts[name] = text;
  }
  return texts;
}

// A settings store and where it reads the records from: a favorite, or the
// user key `userSubPath` (read mode 1), with the named value
// "PrinterPreference" set to "True" when `preferUser`.
struct StoreCase {
  const char* kind;
  const char* featureType;
  const char16_t* userSubPath;  // null: the favorite
  bool preferUser;
};

template <class Store>
void StoreValues(const StoreCase& c, const uint8_t* data, size_t size) {
  const bool favorite = c.userSubPath == nullptr;
  const int32_t location = favorite ? Kppf::kLocationFavorite : Kppf::kLocationUser;
  if (favorite) {
    StoreFavorite(u"F", kStoreNames, data, size);
  } else {
    DeletePrinterKeyW(Fixture().printer, Kppf::PrinterDataKey(c.userSubPath).c_str());
    StoreUserValues(c.userSubPath, kStoreNames, data, size);
  }
  struct Made {
    Store store;
    std::vector<BYTE> block;
  };
  auto make = [&](const std::u16string& setting) {
    auto m = std::make_unique<Made>();
    Check(m->store.Initialize(Fixture().description.get(), Fixture().printer, c.kind, c.featureType, nullptr, false));
    m->block.assign(std::max<DWORD>(m->store.GetDataSize(), 1), 0);
    Check(m->store.AttachBuffer(m->block.data(), static_cast<DWORD>(m->block.size())));
    // The block starts with every default, as a DEVMODE's settings would
    // hold some option: a stored value a feature refuses leaves it there.
    for (const Kppf::FeatureDataRecord& r : m->store.Records()) {
      Kppf::CFeatureOnDevmode* feature = m->store.FindFeature(FeatureName(r));
      std::string text;
      Check(feature && feature->GetDefaultText(text));
      feature->SetValueText(m->block, text.c_str());
    }
    if (favorite) m->store.SetNamedValue(Kppf::kNamedSettingName, setting);
    if (c.preferUser) m->store.SetNamedValue(Kppf::kNamedPrinterPreference, u"True");
    m->store.Load(Fixture().printer, location, 5);
    return m;
  };
  const auto first = make(u"F");
  Check(first->store.FeatureCount() > 0);
  const std::map<std::string, std::string> loaded = StoreTexts(first->store);
  if (favorite) first->store.SetNamedValue(Kppf::kNamedSettingName, u"G");
  first->store.Save(Fixture().printer, location);
  const auto second = make(u"G");
  Check(StoreTexts(second->store) == loaded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 8192) return 0;
  switch (data[0] % 8) {
    case 0:
      PublicModel(data + 1, size - 1);
      break;
    case 1:
      CoreModel(data + 1, size - 1);
      break;
    case 2:
      FavoriteNames(data + 1, size - 1);
      break;
    case 3:
      StoreValues<Kppf::CPreservation_Devmode>({"OEMDM_MUST", nullptr, nullptr, false}, data + 1, size - 1);
      break;
    case 4:
      StoreValues<Kppf::CPreservation_NonDev>({"OEMDM", nullptr, nullptr, false}, data + 1, size - 1);
      break;
    case 5:
      StoreValues<Kppf::CPreservation_NonDev>({"OEMDM", nullptr, Kppf::kNonDevSubKey, true}, data + 1, size - 1);
      break;
    case 6:
      StoreValues<Kppf::CPreservation_UserInfo_DocProp>({"EXTERNAL", "DOC_PROPERTY", Kppf::kUserInfoSubKey, false},
                                                        data + 1, size - 1);
      break;
    default:
      StoreValues<Kppf::CPreservation_UserInfo_UserOnly>({"EXTERNAL", "POPUP", Kppf::kUserInfoSubKey, false},
                                                         data + 1, size - 1);
      break;
  }
  return 0;
}
