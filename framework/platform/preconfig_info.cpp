/*
 * Turns the lines of one INI section into three maps from feature to option and renders them as
 * blocks of device-description text. The constructor chooses file and section, and ParseEntries
 * expands group lines, reduces symbolic values to digits, then turns key and digit into keywords
 * through the constant tables. An insertion does not replace an earlier one, so the order in which
 * entries reach the second parsing loop settles conflicts. The getters, the text generator and the
 * comparison functions at the end only read the maps, so parsing has to come first.
 */
#include "framework/platform/preconfig_info.h"

#include <memory>
#include <string_view>

#include "compat/profile.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/kp_file.h"
#include "framework/platform/spooler_info.h"
#include "framework/platform/text_conv.h"

namespace Kppf {

namespace {

// Bytes outside A to Z pass through unchanged, whatever the locale, so the bytes of a multi-byte
// UTF-8 character are compared exactly.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The size test makes b[i] valid for every i below and keeps a prefix from matching: "Banner" is
// not "BannerSheet", and "1" is not "10".
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// The direction depends on the table: the alias list goes from symbolic name to digit text, the
// value maps from digit text to option keyword.
struct Pair {
  const char* from;
  const char* to;
};

// Symbolic values and their digits, searched in this order.
constexpr Pair kValueAliases[] = {
    {"on", "1"}, {"off", "0"}, {"true", "1"}, {"false", "0"},
    {"auto_color", "0"}, {"gray", "1"}, {"color", "2"},
    {"hide", "0"}, {"dimout", "1"}, {"show", "2"},
    {"normal_print", "0"}, {"secure_print", "1"}, {"sample_print", "2"}, {"box_print", "3"}, {"delay_print", "4"},
    {"qfax_print", "5"},
    {"use_setting", "0"}, {"start_page", "1"}, {"none", "2"},
    {"none_duplex", "0"}, {"duplex_long", "1"}, {"duplex_short", "2"},
    {"ab13in_series", "0"}, {"ab_series", "1"}, {"ab8k16k_series", "2"}, {"ab13in14in_series", "3"},
    {"inch_series", "4"},
    {"trad", "0"}, {"simp", "1"},
    {"LightFinisher", "1"}, {"FinisherA", "10"}, {"FinisherB", "2"}, {"FinisherC", "3"}, {"FinisherD", "4"},
    {"FinisherC_Booklet", "5"}, {"FinisherD_CZFold", "6"}, {"FinisherSB", "7"},
    {"option0", "0"}, {"option1", "1"}, {"option2", "2"}, {"option3", "3"}, {"option4", "4"},
    {"option5", "5"}, {"option6", "6"}, {"option7", "7"}, {"option8", "8"}, {"option9", "9"},
    {"hole_none", "0"}, {"hole2", "1"}, {"hole2or4", "2"}, {"hole3", "3"}, {"hole2or3", "4"},
    {"tray1", "0"}, {"tray2", "1"}, {"tray3", "2"}, {"tray4", "3"}, {"tray4hc", "4"},
    {"hcf_none", "0"}, {"hcf1", "1"}, {"hcf2", "2"}, {"hcf1a3", "3"}, {"hcf2a3", "4"},
};
// A row added to or removed from the list has to be matched here. Its position matters as well,
// because a name listed twice would resolve to the earlier row.
static_assert(std::size(kValueAliases) == 62);

// Value maps: digit text to option keyword.
struct ValueMap {
  const Pair* rows;
  size_t count;
};
// Takes the array by reference so that its length is deduced. The result only points at the rows,
// so the array has to outlive it, as the tables at namespace scope do.
template <size_t N>
constexpr ValueMap MapOf(const Pair (&rows)[N]) {
  return {rows, N};
}

// kBool and kOnOff share their digits but not their keywords, so the choice belongs to the
// feature: "on" becomes "1" and then "True" for Option_HardDisk, but "On" for Popup_admin.
constexpr Pair kBool[] = {{"0", "False"}, {"1", "True"}};
constexpr Pair kOnOff[] = {{"0", "Off"}, {"1", "On"}};
constexpr Pair kJobType[] = {{"0", "NormalPrint"},   {"1", "SecurePrint"},  {"2", "SamplePrint"},
                             {"3", "SaveToMailBox"}, {"4", "DelayedPrint"}, {"5", "Fax"}};
constexpr Pair kBanner[] = {{"0", "Printer"}, {"1", "StartPage"}, {"2", "None"}};
constexpr Pair kColor[] = {{"0", "Auto"}, {"1", "Gray"}, {"2", "Color"}};
constexpr Pair kDuplex[] = {{"0", "None"}, {"1", "DuplexLongEdge"}, {"2", "DuplexShortEdge"}};
constexpr Pair kCover[] = {{"0", "Off"}, {"1", "PrintedCovers"}, {"2", "BlankCovers"}};
constexpr Pair kFont[] = {
    {"0", "UseTrueTypeFontReplacePrinterFont"}, {"1", "UseTrueTypeFont"}, {"2", "UsePrinterFont"}};
constexpr Pair kAccount[] = {{"0", "Administrator"}, {"1", "User"}};
constexpr Pair kHcf[] = {{"0", "None"}, {"1", "HCF1"}, {"2", "HCF2"}, {"3", "HCF1A3"}, {"4", "HCF2A3"}};
constexpr Pair kPunch[] = {{"0", "None"}, {"1", "2_Holes"}, {"2", "2_4_Holes"}, {"3", "3_Holes"}, {"4", "2_3_Holes"}};
constexpr Pair kRegion[] = {{"0", "Legal13"}, {"1", "Mm"}, {"2", "Kai"}, {"3", "Legal"}, {"4", "Inch"}};
constexpr Pair kSwitch[] = {{"0", "Taiwan"}, {"1", "GCO"}};
constexpr Pair kTrays[] = {{"0", "1Tray"}, {"1", "2Tray"}, {"2", "3Tray"}, {"3", "4Tray"}, {"4", "4TrayHC"}};
// The digit text is a search key and not an index, which is why "10" can stand between "1" and
// "2".
constexpr Pair kFinisher[] = {{"0", "None"},       {"1", "Light"},      {"10", "AFinisher"},
                              {"2", "BFinisher"},  {"3", "CFinisher"},  {"4", "DFinisher"},
                              {"5", "CFinisherBooklet"}, {"6", "DFinisherFold"}, {"7", "SBFinisher"}};
constexpr Pair kDisplay[] = {{"0", "HIDE"}, {"1", "DIMOUT"}, {"2", "SHOW"}};

// Links the name used in the file to the feature keyword used in the maps and the generated text.
// The two often differ, as with ColorMode and OutputColor, so callers of the getters need the
// second one.
struct KeyRow {
  const char* key;
  const char* feature;
  ValueMap map;  // rows null: the value is a number taken as it is
};

constexpr ValueMap kNoMap{nullptr, 0};

const KeyRow kKeyTable[] = {
    {"JobType", "JobType", MapOf(kJobType)},
    {"Option_HardDisk", "HardDisk", MapOf(kBool)},
    {"BannerSheet", "BannerSheet", MapOf(kBanner)},
    {"ColorMode", "OutputColor", MapOf(kColor)},
    {"Option_Duplex", "DuplexOption", MapOf(kBool)},
    {"Duplex", "Duplex", MapOf(kDuplex)},
    {"Banner", "CoverType", MapOf(kCover)},
    {"Fonttype", "UseTrueTypeFontReplaceBitmapFont", MapOf(kOnOff)},
    {"Font_subst", "TrueTypeFont", MapOf(kFont)},
    {"AccountMode", "AccountMode", MapOf(kAccount)},
    {"Popup_admin", "AccountPopup_Admin", MapOf(kOnOff)},
    {"Popup_user", "AccountPopup_User", MapOf(kOnOff)},
    {"Option_HiCapacityTray", "HCFTray", MapOf(kHcf)},
    {"Option_SideTray", "SideOutputTray", MapOf(kBool)},
    {"Option_FoldedPaperTray", "TriFoldOutputTray", MapOf(kBool)},
    {"Option_BookletTray", "BookletTray", MapOf(kBool)},
    {"Option_Interposer", "SeparatorsCoversTray", MapOf(kBool)},
    {"Punch_Hole", "HolePunchingSettings", MapOf(kPunch)},
    {"Option_OCT", "OffsetCatchTray", MapOf(kBool)},
    {"Option_MemorySelect", "InstalledMemory", kNoMap},
    {"Option_MailBox", "MailboxTray", MapOf(kBool)},
    {"Option_FaxKit", "FaxKit2", MapOf(kBool)},
    {"Paper_Setting", "RegionalPaperSetting", MapOf(kRegion)},
    {"Paper_Switch_8K16K", "SwitchPaperSize", MapOf(kSwitch)},
    {"Option_Glossy", "SpeedModeSetting", MapOf(kBool)},
    {"Option_Exit2", "InnerOutputTray", MapOf(kBool)},
    {"Option_PBExp", "PhonebookExpansion", MapOf(kBool)},
    {"Option_Intray", "TrayComposition", MapOf(kTrays)},
    {"Option_Finisher", "Finisher", MapOf(kFinisher)},
    {"Option_HCS", "Stacker", MapOf(kBool)},
    {"Option_GBCPuncher", "CoilPunch", MapOf(kBool)},
    {"Option_TrimmerSquareFold", "TrimmerSquareFold", MapOf(kBool)},
    {"Option_EnvelopeTray", "EnvelopeTraySetting", MapOf(kBool)},
    {"IndependentScaling", "IndependentScaling", MapOf(kOnOff)},
    {"ImageableAreaSetting", "ImageableAreaSetting", MapOf(kOnOff)},
};
static_assert(std::size(kKeyTable) == 35);

struct GroupRow {
  const char* key;
  std::initializer_list<const char*> entries;
};

// The entries have the same form as lines of the file and go through the same second loop, so "on"
// or "secure_print" in them is resolved by the alias list too. An entry naming an unknown key
// would be dropped silently.
const GroupRow kGroupTable[] = {
    {"SECURE_PRINT",
     {"JobType.display=dimout", "JobType.enforced=secure_print", "Option_HardDisk.display=dimout",
      "Option_HardDisk.enforced=on"}},
    {"MONOCOLOR_PRINT", {"ColorMode.display=dimout", "ColorMode.enforced=gray"}},
    {"BANNER_PRINT", {"BannerSheet.display=dimout", "BannerSheet.enforced=1"}},
    {"DUPLEX_PRINT_LONG",
     {"Duplex.display=dimout", "Duplex.enforced=1", "Option_Duplex.display=dimout", "Option_Duplex.enforced=on"}},
    {"DUPLEX_PRINT_SHORT",
     {"Duplex.display=dimout", "Duplex.enforced=2", "Option_Duplex.display=dimout", "Option_Duplex.enforced=on"}},
};

// Gives null for a digit the map lacks, on which the caller drops the entry. Duplex, for example,
// has no "3".
const char* Lookup(const ValueMap& map, std::string_view digit) {
  for (size_t i = 0; i < map.count; ++i) {
    if (EqualNoCase(map.rows[i].from, digit)) return map.rows[i].to;
  }
  return nullptr;
}

// Reads one section as a list of entries; empty when it is missing or empty.
std::vector<std::string> ReadSection(const std::string& section, const std::string& path, DWORD bufferSize) {
  std::vector<std::string> entries;
  // An empty result of the profile call already takes two null characters.
  if (bufferSize < 2) return entries;
  auto buffer = std::make_unique<char[]>(bufferSize);
  // The constructor passes the file's size as the buffer size. That leaves room for the
  // terminators, as the section header is not copied: the 7 bytes "[A]\nk=1" need 5, three for the
  // entry and two nulls.
  const DWORD n = GetPrivateProfileSectionA(section.c_str(), buffer.get(), bufferSize, path.c_str());
  // The entries follow one another, each ended by a null. For "a=1", "b=2" the count is 8 and pos
  // goes 0, 4, 8, where the loop ends.
  for (DWORD pos = 0; pos < n && buffer[pos] != '\0';) {
    std::string entry(buffer.get() + pos);
    pos += static_cast<DWORD>(entry.size()) + 1;
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Spaces, braces, colons, commas and line ends are refused, so "1.5" passes and "1 }" does not.
// Refusing the empty value keeps a bare "MB" from becoming an option.
bool IsKeywordToken(std::string_view value) {
  if (value.empty()) return false;
  for (char c : value) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Each call adds exactly one line. The views are read only during the call, so they may refer to
// map entries or literals but must not point into out itself, which can reallocate while growing.
void AppendBlock(std::string& out, std::initializer_list<std::string_view> parts) {
  for (std::string_view p : parts) out += p;
  out += '\n';
}

}  // namespace

CPreConfigInfo::CPreConfigInfo(HANDLE printer, std::optional<std::u16string> path) : printer_(printer) {
  // A path that is given but empty does not lead to the spooler lookup: it means no file, and the
  // maps stay empty. In that case the printer handle is only stored.
  const std::u16string file = path ? *path : GetDependentFileByExtension(printer, u".cfg");
  if (file.empty()) return;
  // The size serves twice, as the test for a missing or empty file and as the length of the read
  // buffer below.
  const DWORD size = FindFileSize(file.c_str());
  if (size == 0) return;

  const std::string narrowPath = WideToAnsi(file);
  std::vector<std::string> entries = ReadSection(SectionNameOf(GetPrinterDriverName(printer)), narrowPath, size);
  // The fallback depends on the section having no lines at all. One line that later maps to
  // nothing is enough to keep DEFAULT from being read.
  if (entries.empty()) entries = ReadSection("DEFAULT", narrowPath, size);
  if (entries.empty()) return;
  ParseEntries(entries);
}

CPreConfigInfo::~CPreConfigInfo() = default;

// Replacing single bytes after the conversion is sound because bytes of multi-byte UTF-8
// characters are never ASCII. Different drivers can share a section: "A-B" and "A B" both give
// "A_B".
std::string CPreConfigInfo::SectionNameOf(const std::u16string& driverName) {
  std::string name = WideToUtf8(driverName);
  for (char& c : name) {
    if (c == ' ' || c == '/' || c == '-') c = '_';
  }
  return name;
}

// Works in two passes, first collecting the lines in order of priority, then mapping them. The
// maps are not cleared, so on a second call the entries of the first keep their precedence.
void CPreConfigInfo::ParseEntries(const std::vector<std::string>& entries) {
  // Group keys: their entries come first, in table order per group.
  std::vector<std::string> list;
  std::vector<std::string> rest;
  for (const std::string& entry : entries) {
    const size_t eq = entry.find('=');
    if (eq == std::string::npos) {
      rest.push_back(entry);
      continue;
    }
    const std::string_view name(entry.data(), eq);
    const std::string_view value = std::string_view(entry).substr(eq + 1);
    const GroupRow* group = nullptr;
    for (const GroupRow& g : kGroupTable) {
      if (EqualNoCase(g.key, name)) {
        group = &g;
        break;
      }
    }
    if (!group) {
      rest.push_back(entry);
      continue;
    }
    // A group line with another value, such as "off" or "yes", is consumed here without effect and
    // does not reach the second pass.
    if (EqualNoCase(value, "on") || EqualNoCase(value, "1")) {
      // Groups expand in the order of their lines in the file. With DUPLEX_PRINT_SHORT=1 above
      // DUPLEX_PRINT_LONG=1, Duplex therefore stays at 2.
      for (const char* e : group->entries) list.emplace_back(e);
    }
  }
  // Appending the ordinary lines last lets a group win wherever it stands:
  // ColorMode.enforced=color above MONOCOLOR_PRINT=1 still ends as Gray.
  list.insert(list.end(), rest.begin(), rest.end());

  for (const std::string& entry : list) {
    const size_t dot = entry.find('.');
    const size_t eq = entry.find('=');
    // The first dot must precede the first "=", otherwise it belongs to the value, as in
    // "ColorMode=x.y". In "Option_MemorySelect.enforced=1.5" the dot is at 19 and the "=" at 28,
    // which leaves 8 characters for the attribute.
    if (dot == std::string::npos || eq == std::string::npos || eq < dot) continue;
    const std::string_view key(entry.data(), dot);
    const std::string_view attribute(entry.data() + dot + 1, eq - dot - 1);
    std::string value = entry.substr(eq + 1);

    // The list is searched before the key is known, so a name means the same digit for all keys:
    // "none" is "2", which for Duplex is DuplexShortEdge. A digit matches no alias and stays as it
    // is.
    for (const Pair& alias : kValueAliases) {
      if (EqualNoCase(alias.from, value)) {
        value = alias.to;
        break;
      }
    }

    const KeyRow* row = nullptr;
    for (const KeyRow& r : kKeyTable) {
      if (EqualNoCase(r.key, key)) {
        row = &r;
        break;
      }
    }
    if (!row) continue;

    OptionMap* target = nullptr;
    std::string option;
    if (EqualNoCase(attribute, "enforced") || EqualNoCase(attribute, "default")) {
      if (row->map.rows) {
        const char* mapped = Lookup(row->map, value);
        // Leaving before the insertion keeps the place free: after ColorMode.default=9, a later
        // ColorMode.default=auto_color still sets Auto.
        if (!mapped) continue;
        option = mapped;
      } else {
        // The number becomes an option keyword of the generated text: a
        // value that is not a plain token would break or add statements.
        if (!IsKeywordToken(value)) continue;
        option = value + "MB";
      }
      target = EqualNoCase(attribute, "enforced") ? &enforced_ : &default_;
    } else if (EqualNoCase(attribute, "display")) {
      // The display states are the same for each key, so the key's own map is not consulted and
      // the memory key, which has none, can be shown or hidden too.
      const char* mapped = Lookup(MapOf(kDisplay), value);
      if (!mapped) continue;
      option = mapped;
      target = &display_;
    } else {
      continue;
    }
    target->emplace(row->feature, std::move(option));  // the first entry for a feature wins
  }
}

// On a miss the caller's string is left untouched, so the return value has to be checked before
// the option is used.
bool CPreConfigInfo::GetEnforcedOption(std::string feature, std::string& option) {
  const auto it = enforced_.find(feature);
  if (it == enforced_.end()) return false;
  option = it->second;
  return true;
}

// Looks only at the defaults. A feature that is merely enforced is not found here, although the
// generated text gives it a default block.
bool CPreConfigInfo::GetDefaultOption(std::string feature, std::string& option) {
  const auto it = default_.find(feature);
  if (it == default_.end()) return false;
  option = it->second;
  return true;
}

bool CPreConfigInfo::IsShown(const std::string& feature) const {
  const auto it = display_.find(feature);
  return it != display_.end() && it->second == "SHOW";
}

// The order of the maps makes the text depend only on their contents, not on the order of lines in
// the file.
std::string CPreConfigInfo::GeneratePreConfigText() const {
  std::string out;
  for (const auto& [f, v] : display_) {
    AppendBlock(out, {"*ForcedConstraintsArray: PreConfig_", f, "_display_", v});
    AppendBlock(out, {"{"});
    AppendBlock(out, {"*Constraint: LIST(", f, ", ", v, ", NONE)"});
    AppendBlock(out, {"}"});
  }
  const auto defaultBlock = [&out](const std::string& f, const std::string& o) {
    AppendBlock(out, {"*Feature: ", f});
    AppendBlock(out, {"{"});
    AppendBlock(out, {"*DefaultOption: ", o});
    AppendBlock(out, {"}"});
  };
  for (const auto& [f, o] : default_) defaultBlock(f, o);
  for (const auto& [f, o] : enforced_) {
    // A feature present in both maps gets two default blocks, the plain default first and the
    // enforced option later in the text.
    defaultBlock(f, o);
    AppendBlock(out, {"*ForcedConstraintsArray: PreConfig_", f, "_enforced_", o});
    AppendBlock(out, {"{"});
    AppendBlock(out, {"*Constraint: LIST(", f, ".!", o, ", SILENTCHANGE, ", f, ".", o, ")"});
    AppendBlock(out, {"*Constraint: LIST(AllProp:OPEN, SILENTCHANGE, ", f, ".", o, ")"});
    AppendBlock(out, {"*Constraint: LIST(Printing:START, SILENTCHANGE, ", f, ".", o, ")"});
    AppendBlock(out, {"}"});
    AppendBlock(out, {"*ConstraintsArray: PreConfig_", f, "_dimout_", o});
    AppendBlock(out, {"{"});
    AppendBlock(out, {"*Constraint: LIST(", f, ".!", o, ", DIMOUT, NONE)"});
    AppendBlock(out, {"}"});
  }
  return out;
}

bool CPreConfigInfo::WriteConstraintFile(std::u16string& path) {
  const std::string text = GeneratePreConfigText();
  // Tested before a temporary file exists, so there is nothing to remove on this return.
  if (text.empty()) return false;

  WCHAR folder[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH, folder);
  // A result above MAX_PATH is the size that would have been needed, and folder then holds no
  // usable path.
  if (n == 0 || n > MAX_PATH) return false;
  WCHAR name[MAX_PATH] = {};
  // The zero lets the system choose an unused name and create the file at once, so successive
  // calls get different files.
  if (GetTempFileNameW(folder, u"DXD", 0, name) == 0) return false;

  bool written = false;
  {
    // The inner block ends the life of the file object before the file is deleted or its path is
    // handed out.
    CKpFile file;
    if (file.Open(name, 1)) {
      // A short write counts as failure, because half a block would leave a brace open.
      written = file.Write(text.data(), static_cast<DWORD>(text.size())) == text.size();
    }
  }
  if (!written) {
    DeleteFileW(name);  // the empty file GetTempFileNameW created
    return false;
  }
  path = name;
  return true;
}

namespace {

// The data manager is asked even when nothing was preset. The found flag is needed because a
// missing preset leaves an empty string, which would otherwise equal an empty option and an empty
// current value.
bool IsPreConfigCurrent(bool found, const std::string& preset, const std::string& feature, const std::string& option,
                        IDataMgr& dataMgr) {
  std::string current;
  if (FAILED(dataMgr.GetCurrentOption(feature, current))) return false;
  return found && preset == option && current == option;
}

}  // namespace

bool IsPreConfigDefaultCurrent(CPreConfigInfo& preConfig, const std::string& feature, const std::string& option,
                               IDataMgr& dataMgr) {
  std::string preset;
  const bool found = preConfig.GetDefaultOption(feature, preset);
  return IsPreConfigCurrent(found, preset, feature, option, dataMgr);
}

bool IsPreConfigEnforcedCurrent(CPreConfigInfo& preConfig, const std::string& feature, const std::string& option,
                                IDataMgr& dataMgr) {
  std::string preset;
  const bool found = preConfig.GetEnforcedOption(feature, preset);
  return IsPreConfigCurrent(found, preset, feature, option, dataMgr);
}

}  // namespace Kppf
