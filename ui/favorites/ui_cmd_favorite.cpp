/*
 * Keeps named sets of print settings for a printer in the current user's registry, one key per
 * name, and reads, writes, sorts and compares them. Constructing the command fixes the store path,
 * then creates or upgrades the store; later calls turn a name into its key path and open the
 * registry anew. Values pass through the model's defaults: a value equal to its default is removed
 * on writing and filled in again on reading. Built-in names come from the model, and apart from
 * "Previous" their values do too, so writing methods test for them first. The list of features
 * worth saving is shared across the process per driver, behind a lock.
 */
#include "ui/favorites/ui_cmd_favorite.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "framework/constraints/cst_handler.h"
#include "framework/platform/per_user_registry.h"
#include "framework/platform/spooler_info.h"
#include "framework/platform/system_ui_info.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/customize_info.h"
#include "framework/settings/favorite_reg_info.h"
#include "framework/settings/preservation.h"
#include "ui/favorites/favorite_interface_for_cst_msg.h"

namespace sheetui {

namespace {

// "DriverVersion" sits in the store key itself; the other four wide names are values inside an
// entry key.
constexpr char16_t kDriverVersionName[] = u"DriverVersion";
constexpr char16_t kOrderName[] = u"Order";
constexpr char16_t kCommentName[] = u"Comment";
constexpr char16_t kSelectedFormName[] = u"SelectedFormName";
constexpr char16_t kSelectedFormType[] = u"SelectedFormType";
constexpr char kDefaultOption[] = "DefaultOption";
// The default header and footer font's name, which an empty "HFFont" means.
constexpr UINT kDefaultHeaderFooterFont = 20540;

// The print flags of the header and footer items with their positions.
constexpr std::pair<const char*, const char*> kHeaderFooterItems[] = {
    {"HFUserNameToPrint", "HFUserNamePosition"},     {"HFUserIDToPrint", "HFUserIDPosition"},
    {"HFDocNameToPrint", "HFDocNamePosition"},       {"HFPageNumberToPrint", "HFPageNumberPosition"},
    {"HFDateToPrint", "HFDatePosition"},             {"HFTimeToPrint", "HFTimePosition"}};
constexpr const char* kHeaderFooterFontFeatures[] = {"HFFont", "HFFontSize", "HFFontBold", "HFFontItalic",
                                                     "HFFontColor"};

// The saved features of each driver (its device description) in the
// process, by driver name.
struct SavedFeatureLists {
  // Guards the map, not the lists in it: a list is not modified once inserted, so it can be read
  // after the lock is released.
  std::mutex lock;
  std::map<std::u16string, FeatureList> lists;
};

// The function-local static is built on first use and lives until the process ends, which lets
// GetSavedFeatures return references into it.
SavedFeatureLists& SavedFeatures() {
  static SavedFeatureLists lists;
  return lists;
}

// The driver whose list the data manager's printer uses ("" without one).
std::u16string DriverKey(Kppf::IDataMgr* dataMgr) {
  // Printers that share a driver get the same key and so the same list; commands without a printer
  // share the key "".
  const HANDLE printer = dataMgr ? dataMgr->GetPrinter() : nullptr;
  return printer ? Kppf::GetPrinterDriverName(printer) : std::u16string();
}

// The "Order" text read as an unsigned number, "0x" as hexadecimal; values
// beyond 32 bits are cut as strtoul's would be. Nothing for a text that is
// not a number.
bool ParseOrder(const std::u16string& text, uint32_t& order) {
  const std::string narrow = Kppf::WideToUtf8(text);
  size_t start = 0;
  while (start < narrow.size() && (narrow[start] == ' ' || narrow[start] == '\t')) ++start;
  const bool hex = narrow.compare(start, 2, "0x") == 0 || narrow.compare(start, 2, "0X") == 0;
  const size_t digits = start + (hex ? 2 : 0);
  // Requires at least one digit after the optional prefix: " 7" and "0x1F" (31) pass, while "",
  // "0x", "-1" and "abc" are refused.
  if (digits >= narrow.size() || !std::isxdigit(static_cast<unsigned char>(narrow[digits])) ||
      (!hex && !std::isdigit(static_cast<unsigned char>(narrow[digits])))) {
    return false;
  }
  order = static_cast<uint32_t>(Kppf::ParseIntAutoBase(narrow.substr(start)));
  return true;
}

// True when `key` is the hex-4 form of `name`, its hex digits in either case
// (key names compare without regard to case).
bool IsHex4Of(const std::u16string& key, const std::u16string& name) {
  // Only the key's letters are folded to lower case, so the match relies on WideToHex4 writing
  // lower-case digits.
  const std::u16string hex = Kppf::WideToHex4(name);
  if (key.size() != hex.size()) return false;
  for (size_t i = 0; i < key.size(); ++i) {
    const char16_t c = key[i] >= u'A' && key[i] <= u'F' ? static_cast<char16_t>(key[i] - u'A' + u'a') : key[i];
    if (c != hex[i]) return false;
  }
  return true;
}

// Compares exactly, so "standard" and "Standard" are two names; their hex-4 keys differ too
// (0073... and 0053...).
bool Contains(const FavoriteNameList& names, const std::u16string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

CUICmd_Favorite::CUICmd_Favorite(Kppf::IDataMgr* dataMgr)
    : CUICmd_DefaultBase(dataMgr, Kppf::CSystemUIInfo::kDocumentSettings, 1, std::string()) {
  // m_path must be set before OpenList runs, because ReadNames, HasComment and SetOrder work on
  // m_path and not on the path passed in. Virtual calls made from a constructor reach this class's
  // own versions, not a derived class's overrides.
  m_path = BuildRegistryPath(dataMgr ? dataMgr->GetPrinter() : nullptr);
  // Without a printer the path is empty; OpenList and CreateList both refuse that, so nothing is
  // written whichever branch is taken.
  if (Kppf::CCurrentUserRegAccess(m_path).KeyExists()) {
    OpenList(m_path);
  } else {
    CreateList(m_path);
  }
  GetSavedFeatures();
}

CUICmd_Favorite::~CUICmd_Favorite() = default;

INT_PTR CUICmd_Favorite::Execute() { return 0; }

// Coding the name as hex keeps a backslash in it from splitting the path into subkeys: "A\B"
// becomes 0041005c0042. The name must not be empty, or the path would end in a bare backslash.
std::u16string CUICmd_Favorite::EntryPath(const std::u16string& name) const {
  return m_path + u"\\" + Kppf::WideToHex4(name);
}

bool CUICmd_Favorite::HasEntry(const std::u16string& name) {
  // An empty name would be the store key itself.
  return !m_path.empty() && !name.empty() && Kppf::CCurrentUserRegAccess(EntryPath(name)).KeyExists();
}

bool CUICmd_Favorite::ReadNames(FavoriteNameList& names) {
  names.clear();
  if (m_path.empty()) return false;
  std::vector<std::u16string> keys;
  if (!Kppf::CCurrentUserRegAccess(m_path).EnumKeys(keys)) return false;
  struct Listed {
    uint64_t order;  // above every 32-bit value when it does not read
    std::u16string name;
  };
  std::vector<Listed> listed;
  std::set<std::u16string> seen;
  for (const std::u16string& key : keys) {
    // Decoding and then encoding again proves the round trip. Without it a foreign subkey could be
    // listed under a name whose EntryPath leads to a different key.
    const std::u16string name = Kppf::Hex4ToWide(key);
    // A key that is not the hex-4 form of a name cannot be reached by name.
    if (name.empty() || !IsHex4Of(key, name)) continue;
    if (!seen.insert(name).second) continue;
    std::u16string text;
    uint32_t order = 0;
    const bool reads = Kppf::CCurrentUserRegAccess(m_path + u"\\" + key).GetString(kOrderName, text) &&
                       ParseOrder(text, order);
    // 1 << 32 is 4294967296, one more than the largest 32-bit order, so an entry without a
    // readable "Order" sorts after even 4294967295.
    listed.push_back({reads ? order : uint64_t{1} << 32, name});
  }
  // The sort has to be stable: entries with equal orders, and all the unreadable ones, then keep
  // the order in which the registry listed them.
  std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) { return a.order < b.order; });
  for (Listed& l : listed) names.push_back(std::move(l.name));
  return true;
}

// ReadNames empties the list before it can fail, so a store that does not open counts as 0.
DWORD CUICmd_Favorite::CountEntries() {
  FavoriteNameList names;
  ReadNames(names);
  return static_cast<DWORD>(names.size());
}

bool CUICmd_Favorite::BuiltInOptions(std::vector<std::string>& options) {
  options.clear();
  if (!m_dataMgr || FAILED(m_dataMgr->EnumOptions(kDefaultListFeature, options, 0))) {
    options.clear();
    return false;
  }
  Kppf::CDriverCustomizeInfo customize(m_dataMgr->GetDeviceModelMgr(), nullptr, m_dataMgr->GetPrinter());
  // On a customised driver the other options are dropped here, so GetBuiltInNames, ContainsName
  // and FindDefaultListOption do not treat them as built-ins.
  if (customize.IsCustomizedDriver()) {
    options.erase(std::remove_if(options.begin(), options.end(),
                                 [](const std::string& o) { return o != "Standard" && o != "Previous"; }),
                  options.end());
  }
  return true;
}

// Uses m_dataMgr unchecked; callers get here only with an option that the data manager has just
// listed.
std::u16string CUICmd_Favorite::DefaultListName(const std::string& option) {
  std::u16string name;
  if (!m_dataMgr->GetOptionDisplayName(kDefaultListFeature, option, name) || name.empty())
    name = Kppf::Utf8ToWide(option);
  return name;
}

bool CUICmd_Favorite::GetBuiltInNames(FavoriteNameList& names) {
  names.clear();
  std::vector<std::string> options;
  if (!BuiltInOptions(options)) return false;
  for (const std::string& option : options) {
    std::u16string name = DefaultListName(option);
    // Two options with the same display name give one entry, since the name is the key.
    // FindDefaultListOption also takes the first match, so the entry's values come from the option
    // that named it.
    if (!Contains(names, name)) names.push_back(std::move(name));
  }
  return true;
}

// The "" returned when there is no such option cannot match an entry by accident, because callers
// test HasEntry first and that refuses an empty name.
std::u16string CUICmd_Favorite::GetPreviousName() {
  std::vector<std::string> options;
  if (!m_dataMgr || FAILED(m_dataMgr->EnumOptions(kDefaultListFeature, options, 0)) ||
      std::find(options.begin(), options.end(), "Previous") == options.end()) {
    return {};
  }
  return DefaultListName("Previous");
}

bool CUICmd_Favorite::ContainsName(const std::u16string& name) {
  FavoriteNameList builtIns;
  GetBuiltInNames(builtIns);
  return Contains(builtIns, name);
}

// What counts is that the value can be read, not its text: an entry with an empty comment is still
// a user entry.
bool CUICmd_Favorite::HasComment(const std::u16string& name) {
  std::u16string comment;
  return HasEntry(name) && Kppf::CCurrentUserRegAccess(EntryPath(name)).GetString(kCommentName, comment);
}

bool CUICmd_Favorite::CollectNames(FavoriteNameList& names) {
  FavoriteNameList all;
  names.clear();
  if (!ReadNames(all)) return false;
  for (std::u16string& name : all)
    if (HasComment(name)) names.push_back(std::move(name));
  return true;
}

// Equal length, no repeats and every name stored together prove that the list is a permutation of
// the store. With three stored names, a list that repeats one fails the distinct test (2 against
// 3), and a list with a foreign name fails the lookup.
bool CUICmd_Favorite::SetOrder(const FavoriteNameList& names) {
  FavoriteNameList stored;
  if (!ReadNames(stored) || names.size() != stored.size()) return false;
  const std::set<std::u16string> distinct(names.begin(), names.end());
  if (distinct.size() != names.size()) return false;
  for (const std::u16string& name : names)
    if (!Contains(stored, name)) return false;
  for (size_t i = 0; i < names.size(); ++i) {
    if (!Kppf::CCurrentUserRegAccess(EntryPath(names[i])).SetString(kOrderName, Kppf::Utf8ToWide(std::to_string(i))))
      return false;
  }
  return true;
}

// With entries numbered 0, 1 and 2 the new one gets "3". It has no "Comment" yet, so CollectNames
// leaves it out until SetComment is called, and an upgrade in OpenList would delete it.
bool CUICmd_Favorite::AddEntry(const std::u16string& name) {
  if (m_path.empty() || name.empty() || HasEntry(name)) return false;
  const DWORD order = CountEntries();
  return Kppf::CCurrentUserRegAccess(EntryPath(name)).SetString(kOrderName, Kppf::Utf8ToWide(std::to_string(order)));
}

// The names are read before the key is deleted, because the loop needs the old sequence to know
// which entries followed. Deleting the second of four entries turns the orders 2 and 3 into 1 and
// 2.
bool CUICmd_Favorite::DeleteEntry(const std::u16string& name) {
  if (ContainsName(name)) return false;
  FavoriteNameList names;
  ReadNames(names);
  const auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end()) return false;
  if (!Kppf::CCurrentUserRegAccess(m_path).DeleteKey(Kppf::WideToHex4(name))) return false;
  for (auto next = it + 1; next != names.end(); ++next) {
    Kppf::CCurrentUserRegAccess entry(EntryPath(*next));
    std::u16string text;
    uint32_t order = 0;
    // An order of 0 stops the renumbering, since 0 - 1 would wrap to 4294967295. An entry with an
    // unreadable "Order" sorts last and stops it here as well.
    if (!entry.GetString(kOrderName, text) || !ParseOrder(text, order) || order == 0) return false;
    if (!entry.SetString(kOrderName, Kppf::Utf8ToWide(std::to_string(order - 1)))) return false;
  }
  return true;
}

// The copied "Order" keeps the entry's place in the list. Renaming an entry to its own name is
// refused, as that name already exists.
bool CUICmd_Favorite::RenameEntry(const std::u16string& oldName, const std::u16string& newName) {
  if (!HasEntry(oldName) || ContainsName(oldName) || newName.empty() || HasEntry(newName)) return false;
  Kppf::CCurrentUserRegAccess from(EntryPath(oldName));
  Kppf::CCurrentUserRegAccess to(EntryPath(newName));
  std::vector<std::u16string> values;
  if (!from.EnumValueNames(values)) return false;
  {
    Kppf::CRegKey key;  // the new entry, also when the old one holds no value
    if (!key.Create(HKEY_CURRENT_USER, to.GetPath())) return false;
  }
  // Values are copied as stored, so a secret stays in its protected form and is never revealed
  // here.
  for (const std::u16string& value : values) {
    std::u16string text;
    if (!from.GetString(value, text) || !to.SetString(value, text)) return false;
  }
  // The old key goes last, so a copy that fails part way leaves the old entry complete.
  return Kppf::CCurrentUserRegAccess(m_path).DeleteKey(Kppf::WideToHex4(oldName));
}

// Shared gate of the methods that write or clear feature values. Passing it also means that m_path
// is not empty, which takes a printer and therefore a data manager.
bool CUICmd_Favorite::IsWritableEntry(const std::u16string& name) {
  if (!HasEntry(name)) return false;
  return !ContainsName(name) || name == GetPreviousName();
}

bool CUICmd_Favorite::ClearEntryValues(const std::u16string& name) {
  if (!IsWritableEntry(name)) return false;
  FeatureList features;
  // Only value names found in the saved-feature list come back, which is what spares "Order" and
  // "Comment".
  GetEntryFeatures(name, features);
  Kppf::CCurrentUserRegAccess entry(EntryPath(name));
  for (const std::string& feature : features)
    if (!entry.DeleteValue(Kppf::Utf8ToWide(feature))) return false;
  return true;
}

bool CUICmd_Favorite::WritePaperSizeValue(const std::u16string& name, const std::string& feature,
                                          const std::u16string& value) {
  if (!IsWritableEntry(name)) return false;
  Kppf::CCurrentUserRegAccess entry(EntryPath(name));
  std::string formType;
  // An unreadable form type is stored as empty text instead of stopping the write.
  if (FAILED(m_dataMgr->GetCurrentOption("SelectedFormType", formType))) formType.clear();
  const bool written = entry.SetString(Kppf::Utf8ToWide(feature), value);
  const bool formName = entry.SetString(kSelectedFormName, value);
  // The third write comes first in the expression, so all three are attempted even when an earlier
  // one failed; the answer still reports that failure.
  return entry.SetString(kSelectedFormType, Kppf::Utf8ToWide(formType)) && written && formName;
}

bool CUICmd_Favorite::IsSecureFeature(const std::string& feature) {
  std::string security;
  return FirstAttribute(feature, "*Security:", security) && security == "Encrypt";
}

bool CUICmd_Favorite::WriteValue(const std::u16string& name, const std::string& feature,
                                 const std::u16string& value) {
  if (!IsWritableEntry(name)) return false;
  Kppf::CCurrentUserRegAccess entry(EntryPath(name));
  const std::u16string valueName = Kppf::Utf8ToWide(feature);
  // The comparison uses the plain value, before any protection. Removing a default value lets
  // ReadValue take it from the model later, and the result of the deletion is ignored because the
  // value may not have been there.
  if (IsDefaultValue(feature, value)) {
    entry.DeleteValue(valueName);
    return true;
  }
  // An empty secret is stored as plain empty text; ReadValue makes the same exception and does not
  // try to unprotect it.
  if (!IsSecureFeature(feature) || value.empty()) return entry.SetString(valueName, value);
  const std::string stored = Kppf::ProtectSecureText(Kppf::WideToUtf8(value), false);
  // An empty result means that protection failed; the entry then keeps the value it had before.
  return !stored.empty() && entry.SetString(valueName, Kppf::Utf8ToWide(stored));
}

bool CUICmd_Favorite::DefaultListAttribute(const std::u16string& name, const std::string& attribute,
                                           std::string& value) {
  std::string option;
  std::vector<std::string> values;
  if (!FindDefaultListOption(name, option) ||
      FAILED(m_dataMgr->GetOptionAttribute(kDefaultListFeature, option, attribute, values)) || values.empty()) {
    return false;
  }
  value = values.front();
  return true;
}

// After WriteValue has dropped a default, this answers false although `value` is right. A caller
// that needs to tell this from a missing entry has to look at `usedDefault`, which a missing entry
// leaves untouched.
bool CUICmd_Favorite::ReadValue(const std::u16string& name, const std::string& feature, std::u16string& value,
                                bool& usedDefault) {
  if (!HasEntry(name)) return false;
  usedDefault = true;
  if (!ContainsName(name) || name == GetPreviousName()) {
    std::u16string stored;
    if (Kppf::CCurrentUserRegAccess(EntryPath(name)).GetString(Kppf::Utf8ToWide(feature), stored)) {
      std::string revealed;
      if (!IsSecureFeature(feature) || stored.empty()) {
        value = std::move(stored);
        usedDefault = false;
      } else if (Kppf::UnprotectSecureText(Kppf::WideToUtf8(stored), revealed)) {
        // When the text does not unprotect, `usedDefault` stays true and the feature's default is
        // returned in place of the protected text.
        value = Kppf::Utf8ToWide(revealed);
        usedDefault = false;
      }
    }
  } else {
    std::string text;
    // The attribute name is built from the feature keyword: "PaperSize" is looked up as
    // "*PaperSize:".
    if (DefaultListAttribute(name, "*" + feature + ":", text)) {
      value = Kppf::Utf8ToWide(text);
      usedDefault = false;
    }
  }
  if (!usedDefault) return true;
  value = GetDefaultValue(feature);
  return false;
}

bool CUICmd_Favorite::SetComment(const std::u16string& name, const std::u16string& comment) {
  if (!HasEntry(name) || ContainsName(name)) return false;
  return Kppf::CCurrentUserRegAccess(EntryPath(name)).SetString(kCommentName, comment);
}

bool CUICmd_Favorite::GetComment(const std::u16string& name, std::u16string& comment) {
  if (!HasEntry(name)) return false;
  // Unlike ReadValue, "Previous" is handled as a built-in here, so its comment comes from the
  // model and not from its key.
  if (!ContainsName(name)) return Kppf::CCurrentUserRegAccess(EntryPath(name)).GetString(kCommentName, comment);
  std::string text;
  if (!DefaultListAttribute(name, "*Comment:", text)) return false;
  comment = Kppf::Utf8ToWide(text);
  return true;
}

bool CUICmd_Favorite::FindDefaultListOption(const std::u16string& displayName, std::string& option) {
  std::vector<std::string> options;
  BuiltInOptions(options);
  for (const std::string& o : options) {
    if (DefaultListName(o) == displayName) {
      option = o;
      return true;
    }
  }
  return false;
}

// The lock is released while the features are collected, so two callers may both collect; emplace
// then keeps the first list and drops the second. Returning a reference is possible because
// inserting into a std::map does not move its other elements.
const FeatureList& CUICmd_Favorite::GetSavedFeatures() {
  SavedFeatureLists& saved = SavedFeatures();
  const std::u16string key = DriverKey(m_dataMgr);
  {
    std::lock_guard<std::mutex> guard(saved.lock);
    const auto it = saved.lists.find(key);
    if (it != saved.lists.end()) return it->second;
  }
  FeatureList features;
  CollectSavedFeatures(features);
  std::lock_guard<std::mutex> guard(saved.lock);
  // The first list made for a driver stays; a list once handed out is never
  // replaced while the process runs.
  return saved.lists.emplace(key, std::move(features)).first->second;
}

// Clearing destroys the lists, so a reference obtained from GetSavedFeatures must not be used
// after this call.
void CUICmd_Favorite::ForgetSavedFeatures() {
  SavedFeatureLists& saved = SavedFeatures();
  std::lock_guard<std::mutex> guard(saved.lock);
  saved.lists.clear();
}

bool CUICmd_Favorite::GetEntryFeatures(const std::u16string& name, FeatureList& features) {
  features.clear();
  if (!HasEntry(name)) return false;
  const FeatureList& saved = GetSavedFeatures();
  if (!ContainsName(name) || name == GetPreviousName()) {
    std::vector<std::u16string> values;
    Kppf::CCurrentUserRegAccess(EntryPath(name)).EnumValueNames(values);
    for (const std::u16string& value : values) {
      const std::string feature = Kppf::WideToUtf8(value);
      if (std::find(saved.begin(), saved.end(), feature) != saved.end()) features.push_back(feature);
    }
    return true;
  }
  std::string option;
  // The entry exists but no option carries its name: the answer is true with an empty list, as
  // false is kept for a missing entry.
  if (!FindDefaultListOption(name, option)) return true;
  for (const std::string& feature : saved) {
    std::vector<std::string> values;
    if (SUCCEEDED(m_dataMgr->GetOptionAttribute(kDefaultListFeature, option, "*" + feature + ":", values)))
      features.push_back(feature);
  }
  return true;
}

bool CUICmd_Favorite::IsDefaultValue(const std::string& feature, const std::u16string& value) {
  return GetDefaultValue(feature) == value;
}

std::u16string CUICmd_Favorite::GetDefaultValue(const std::string& feature) {
  if (!m_dataMgr) return {};
  if (IsByteArray(feature)) {
    DWORD valueSize = 0;
    // Asks for the size only, passing no buffer. Any answer but E_FAIL counts, other failure codes
    // included.
    const bool sized = m_dataMgr->GetStoredOption(feature, nullptr, &valueSize) != E_FAIL;
    DWORD type = 0;
    DWORD size = 0;
    const void* data = nullptr;
    if (FAILED(m_dataMgr->GetFeatureAttributeA(feature.c_str(), kDefaultOption, &type, &data, &size)) || !data)
      return {};
    // Cuts the default to the length of the stored value, so that IsDefaultValue compares texts of
    // equal length: 8 default bytes for a 4-byte value give 8 hex digits, not 16.
    if (sized) size = std::min(size, valueSize);
    return Kppf::Utf8ToWide(Kppf::BytesToHex2(static_cast<const BYTE*>(data), size));
  }
  std::string value;
  if (!FirstAttribute(feature, kDefaultOption, value)) return {};
  return Kppf::Utf8ToWide(value);
}

bool CUICmd_Favorite::RemoveHeaderFooterFeatures(FeatureList& features) {
  MatchHeaderFooterSettings(features);
  return true;
}

std::u16string CUICmd_Favorite::CurrentValue(const std::string& feature) {
  std::u16string value;
  if (FAILED(m_dataMgr->GetCurrentOptionW(feature, value))) value.clear();
  return value;
}

// `changed` is only ever set to true and `changedKeys` only appended to, so the caller has to
// initialise both. When the enabling option is not "True", both stay as they were.
void CUICmd_Favorite::CollectHeaderFooterChanges(IFavoriteInterfaceForCstMsg& source,
                                                 Kppf::CFinalSolutionsInfo& solutions, FeatureList& changedKeys,
                                                 bool& changed) {
  std::string enabled;
  if (!m_dataMgr || FAILED(m_dataMgr->GetCurrentOption("IsEnableChangeHF", enabled)) || enabled != "True") return;
  for (const auto& [print, position] : kHeaderFooterItems) {
    std::u16string sourcePrint;
    if (!source.GetValue(print, sourcePrint)) continue;
    std::u16string sourcePosition;
    const bool hasPosition = source.GetValue(position, sourcePosition);
    const std::u16string currentPosition = CurrentValue(position);
    if (sourcePrint != CurrentValue(print)) {
      changed = true;
      // With a different print flag the position is given an empty solution, whatever the two
      // positions are.
      solutions.SetSolution(position, "");
      changedKeys.push_back(print);
      if (hasPosition) changedKeys.push_back(position);
    } else if (hasPosition) {
      if (sourcePosition != currentPosition) {
        changed = true;
        solutions.SetSolution(position, Kppf::WideToUtf8(currentPosition));
        changedKeys.push_back(print);
        changedKeys.push_back(position);
      }
    } else if (currentPosition != GetDefaultValue(position)) {
      // WriteValue does not store defaults, so a position absent from the source stands for the
      // default one, and the current position is compared with that. Only the print flag is
      // listed, because the source has no position value to name.
      changed = true;
      solutions.SetSolution(position, Kppf::WideToUtf8(currentPosition));
      changedKeys.push_back(print);
    }
  }
  for (const char* feature : kHeaderFooterFontFeatures) {
    std::u16string sourceValue;
    if (!source.GetValue(feature, sourceValue)) continue;
    std::u16string current = CurrentValue(feature);
    // An empty current font stands for the default font, so its name is loaded first; otherwise a
    // source that spells out that name would count as different.
    if (current.empty() && std::string_view(feature) == "HFFont") m_dataMgr->LoadString(kDefaultHeaderFooterFont, current);
    if (sourceValue != current) {
      changed = true;
      solutions.SetSolution(feature, Kppf::WideToUtf8(current));
      changedKeys.push_back(feature);
    }
  }
}

std::u16string CUICmd_Favorite::BuildRegistryPath(HANDLE printer) {
  return printer ? Kppf::CFavoriteRegInfo::GetFavoriteKeyPath(printer) : std::u16string();
}

bool CUICmd_Favorite::CreateList(const std::u16string& path) {
  if (path.empty()) return false;
  Kppf::CCurrentUserRegAccess store(path);
  if (!store.SetString(kDriverVersionName, kDriverVersion)) return false;
  FavoriteNameList builtIns;
  GetBuiltInNames(builtIns);
  for (size_t i = 0; i < builtIns.size(); ++i) {
    Kppf::CCurrentUserRegAccess entry(path + u"\\" + Kppf::WideToHex4(builtIns[i]));
    if (!entry.SetString(kOrderName, Kppf::Utf8ToWide(std::to_string(i)))) return false;
  }
  return true;
}

// `path` has to be the same as m_path: the keys are written through `path`, but ReadNames,
// HasComment and SetOrder go through m_path.
bool CUICmd_Favorite::OpenList(const std::u16string& path) {
  if (path.empty()) return false;
  Kppf::CCurrentUserRegAccess store(path);
  std::u16string version;
  if (store.GetString(kDriverVersionName, version) && version == kDriverVersion) return true;
  FavoriteNameList stored;
  FavoriteNameList builtIns;
  ReadNames(stored);
  GetBuiltInNames(builtIns);
  FavoriteNameList kept;
  for (const std::u16string& name : stored) {
    if (HasComment(name) || Contains(builtIns, name)) {
      kept.push_back(name);
    } else if (!store.DeleteKey(Kppf::WideToHex4(name))) {
      return false;
    }
  }
  // By now the store holds just the kept names, so SetOrder's exact-match test can pass. If an
  // entry numbered 2 was deleted from orders 0 to 3, the rest become 0, 1 and 2, and the first
  // missing built-in gets 3.
  SetOrder(kept);
  size_t order = kept.size();
  for (const std::u16string& name : builtIns) {
    if (Contains(kept, name)) continue;
    Kppf::CCurrentUserRegAccess entry(path + u"\\" + Kppf::WideToHex4(name));
    if (!entry.SetString(kOrderName, Kppf::Utf8ToWide(std::to_string(order++)))) return false;
  }
  // Written last, so an upgrade that stopped at a failed deletion or entry write runs again the
  // next time the store is opened.
  return store.SetString(kDriverVersionName, kDriverVersion);
}

void CUICmd_Favorite::CollectSavedFeatures(FeatureList& features) {
  features.clear();
  if (!m_dataMgr || FAILED(m_dataMgr->EnumFeatures(features))) features.clear();
  RemoveFeaturesIf(features);
  KeepFeaturesIf(features);
  RemovePrinterPropertyFeatures(features);
  RemoveExternalFeatures(features);
  KeepStoredFeatures(features);
  std::string pdl;
  // Added after the filters, so none of them can take it out again; the search keeps it from being
  // listed twice.
  if (m_dataMgr && SUCCEEDED(m_dataMgr->GetCurrentOption("PDLKind", pdl)) && pdl == "QWL" &&
      std::find(features.begin(), features.end(), "WarningDisplaying") == features.end()) {
    features.push_back("WarningDisplaying");
  }
  const auto seal = std::find(features.begin(), features.end(), "Sealmarking");
  if (seal != features.end()) features.erase(seal);
}

}  // namespace sheetui
