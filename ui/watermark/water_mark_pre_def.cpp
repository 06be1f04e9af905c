/*
 * Reads the predefined watermarks from the options of a list feature in the device description and
 * writes a chosen one into the watermark settings. The constructor goes through the options once
 * and keeps their names, in order, with a map from name to option. Apply later reads the
 * attributes of that option afresh from the data manager it is given. Text, numbers, booleans and
 * font symbols share one lookup: the option's own attribute first, then the default of the setting
 * the keyword feeds. GetInstance keeps one store per description under a lock, and the stores live
 * until ReleaseInstances.
 */
#include "ui/watermark/water_mark_pre_def.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "compat/print_core.h"
#include "framework/model/device_model_mgr.h"
#include "framework/platform/critical_section2.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"

namespace Kppf {

namespace {

// Each watermark keyword and the setting it feeds; a keyword missing from an
// option takes that setting's "DefaultOption".
struct KeywordSetting {
  // Compared as a whole, with the leading asterisk and the closing colon.
  const char* keyword;
  const char* setting;
};
// Serves only the search for defaults. Apply names its settings itself, so a new keyword has to be
// added in both places. The font keywords are not listed: one missing from an option gives empty
// text, which reads as zero.
constexpr KeywordSetting kPredefinedWatermarkKeywords[] = {
    {"*Name:", "wmName"},           {"*Type:", "wmType"},         {"*Text:", "wmText"},
    {"*Bitmap:", "wmBitmap"},       {"*TimeFormat:", "wmTimeFormat"}, {"*Color:", "wmColor"},
    {"*Angle:", "wmAngle"},         {"*Density:", "wmDensity"},   {"*Scale:", "wmScale"},
    {"*Position:", "wmPosition"},   {"*Horizontal:", "wmHorizontal"}, {"*Vertical:", "wmVertical"},
    {"*IsRepeatOnWholePage:", "wmRepeatOnWholePage"}, {"*Border:", "wmBorder"},
};

// The font symbols with the values the Windows GDI header gives them.
struct Symbol {
  const char* name;
  uint32_t value;
};
// Several names share a value, such as FW_HEAVY and FW_BLACK. That does no harm, because the
// lookup goes from name to value only.
constexpr Symbol kFontSymbols[] = {
    // weights
    {"FW_DONTCARE", 0}, {"FW_THIN", 100}, {"FW_EXTRALIGHT", 200}, {"FW_ULTRALIGHT", 200}, {"FW_LIGHT", 300},
    {"FW_NORMAL", 400}, {"FW_REGULAR", 400}, {"FW_MEDIUM", 500}, {"FW_SEMIBOLD", 600}, {"FW_DEMIBOLD", 600},
    {"FW_BOLD", 700}, {"FW_EXTRABOLD", 800}, {"FW_ULTRABOLD", 800}, {"FW_HEAVY", 900}, {"FW_BLACK", 900},
    // character sets
    {"ANSI_CHARSET", 0}, {"BALTIC_CHARSET", 186}, {"CHINESEBIG5_CHARSET", 136}, {"DEFAULT_CHARSET", 1},
    {"EASTEUROPE_CHARSET", 238}, {"GB2312_CHARSET", 134}, {"GREEK_CHARSET", 161}, {"HANGUL_CHARSET", 129},
    {"MAC_CHARSET", 77}, {"OEM_CHARSET", 255}, {"RUSSIAN_CHARSET", 204}, {"SHIFTJIS_CHARSET", 128},
    {"SYMBOL_CHARSET", 2}, {"TURKISH_CHARSET", 162}, {"VIETNAMESE_CHARSET", 163}, {"JOHAB_CHARSET", 130},
    {"ARABIC_CHARSET", 178}, {"HEBREW_CHARSET", 177}, {"THAI_CHARSET", 222},
    // output precisions
    {"OUT_CHARACTER_PRECIS", 2}, {"OUT_DEFAULT_PRECIS", 0}, {"OUT_DEVICE_PRECIS", 5}, {"OUT_OUTLINE_PRECIS", 8},
    {"OUT_PS_ONLY_PRECIS", 10}, {"OUT_RASTER_PRECIS", 6}, {"OUT_STRING_PRECIS", 1}, {"OUT_STROKE_PRECIS", 3},
    {"OUT_TT_ONLY_PRECIS", 7}, {"OUT_TT_PRECIS", 4},
    // clipping
    {"CLIP_CHARACTER_PRECIS", 1}, {"CLIP_DEFAULT_PRECIS", 0}, {"CLIP_DFA_DISABLE", 4 << 4},
    {"CLIP_EMBEDDED", 8 << 4}, {"CLIP_LH_ANGLES", 1 << 4}, {"CLIP_MASK", 0xF}, {"CLIP_DFA_OVERRIDE", 4 << 4},
    {"CLIP_STROKE_PRECIS", 2}, {"CLIP_TT_ALWAYS", 2 << 4},
    // qualities
    {"ANTIALIASED_QUALITY", 4}, {"CLEARTYPE_QUALITY", 5}, {"DEFAULT_QUALITY", 0}, {"DRAFT_QUALITY", 1},
    {"NONANTIALIASED_QUALITY", 3}, {"PROOF_QUALITY", 2},
    // pitches
    {"DEFAULT_PITCH", 0}, {"FIXED_PITCH", 1}, {"VARIABLE_PITCH", 2},
    // families
    {"FF_DECORATIVE", 5 << 4}, {"FF_DONTCARE", 0 << 4}, {"FF_MODERN", 3 << 4}, {"FF_ROMAN", 1 << 4},
    {"FF_SCRIPT", 4 << 4}, {"FF_SWISS", 2 << 4},
};
// Catches an entry lost or added by accident; the number has to be changed together with the
// table.
static_assert(std::size(kFontSymbols) == 68);

// The symbol table, built at its first use.
const std::map<std::string, uint32_t>& SymbolTable() {
  // A static local is initialised once even when several threads arrive together, and the map is
  // only read afterwards, so lookups need no lock.
  static const std::map<std::string, uint32_t> table = [] {
    std::map<std::string, uint32_t> t;
    for (const Symbol& s : kFontSymbols) t.emplace(s.name, s.value);
    return t;
  }();
  return table;
}

const char* SettingOf(const std::string& keyword) {
  for (const KeywordSetting& k : kPredefinedWatermarkKeywords) {
    if (keyword == k.keyword) return k.setting;
  }
  return nullptr;
}

// The first "DefaultOption" of the setting `keyword` feeds; false for
// another keyword or a setting without one.
bool DefaultOf(IDataMgr* dataMgr, const std::string& keyword, std::string& text) {
  const char* setting = SettingOf(keyword);
  if (setting == nullptr) return false;
  std::vector<std::string> values;
  // A call that succeeds with an empty list counts as no default, which also keeps front() from
  // being called on an empty vector.
  if (dataMgr->GetFeatureAttribute(setting, "DefaultOption", values) != S_OK || values.empty()) return false;
  text = values.front();
  return true;
}

// The stores by the description their data manager answers.
struct Instances {
  CCriticalSection2 lock;
  // The key may be null: data managers without a description all share the one store filed under
  // it.
  std::map<CDeviceDescription_PlugIn*, std::unique_ptr<CWaterMarkPreDef>> stores;
};
Instances& TheInstances() {
  static Instances instances;
  return instances;
}

}  // namespace

// Reads a decimal number as atoi does, but with a defined result for numbers that are too large.
// Leading white space and one sign are accepted and reading ends at the first other character: "
// -12pt" gives -12, while "" and "abc" give 0.
int32_t AtoiText(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Capped at 2147483648, one above INT32_MAX, so that INT32_MIN can still be reached after
    // negation. The cap also keeps the product far within 64 bits however many digits follow.
    value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{INT32_MAX} + 1);
  }
  if (negative) value = -value;
  // Without a minus sign the capped 2147483648 comes down to 2147483647 here.
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

CDeviceDescription_PlugIn* CWaterMarkPreDef::DescriptionOf(IDataMgr* dataMgr) {
  // Each step may be missing; a null manager, a null model manager and a null description all end
  // as null.
  IDeviceModelMgr* manager = dataMgr ? dataMgr->GetDeviceModelMgr() : nullptr;
  return manager ? manager->GetDeviceDescription() : nullptr;
}

CWaterMarkPreDef* CWaterMarkPreDef::GetInstance(IDataMgr* dataMgr) {
  if (dataMgr == nullptr) return nullptr;
  Instances& instances = TheInstances();
  CCriticalSection2::Lock lock(instances.lock);
  // The subscript creates an empty slot for a new description, and the store is made under the
  // same lock, so two threads cannot build it twice. Whichever data manager comes first supplies
  // the options; later ones with the same description get that store unchanged.
  std::unique_ptr<CWaterMarkPreDef>& store = instances.stores[DescriptionOf(dataMgr)];
  if (!store) store = std::make_unique<CWaterMarkPreDef>(dataMgr);
  return store.get();
}

void CWaterMarkPreDef::ReleaseInstances() {
  Instances& instances = TheInstances();
  CCriticalSection2::Lock lock(instances.lock);
  // Destroys the stores, so pointers handed out by GetInstance must no longer be used, including
  // those held by a watermark list.
  instances.stores.clear();
}

CWaterMarkPreDef::CWaterMarkPreDef(IDataMgr* dataMgr, std::string listFeature)
    : m_listFeature(std::move(listFeature)) {
  std::vector<std::string> options;
  // With a null data manager or a failed enumeration the store stays empty but usable: its count
  // is 0 and no name exists.
  if (dataMgr == nullptr || dataMgr->EnumOptions(m_listFeature, options, 0) != S_OK) return;
  for (const std::string& option : options) {
    DWORD type = 0, size = 0;
    const void* data = nullptr;
    // Only a name the option really carries: no default, no made-up name.
    if (dataMgr->GetOptionAttributeA(m_listFeature.c_str(), option.c_str(), "*Name:", &type, &data, &size) != S_OK)
      continue;
    // Read a second time as wide text, since the call above only answers whether the attribute is
    // there. Without that check a nameless option would take the default of "wmName" as its name.
    const std::u16string name = GetAttributeW(dataMgr, option, "*Name:");
    // Of two options with the same name the first is kept. Skipping the second in both containers
    // keeps the count, the name list and the map in step.
    if (name.empty() || m_options.count(name)) continue;
    m_names.push_back(name);
    m_options.emplace(name, option);
  }
}

bool CWaterMarkPreDef::IsExist(const std::u16string& name) { return m_options.count(name) != 0; }

std::string CWaterMarkPreDef::OptionOf(const std::u16string& name) const {
  const auto it = m_options.find(name);
  return it != m_options.end() ? it->second : std::string();
}

HRESULT CWaterMarkPreDef::Apply(IDataMgr* dataMgr, const std::u16string& name) {
  // Tested before anything is written, so an unknown name leaves the settings alone and the caller
  // can go on to try the user store.
  if (dataMgr == nullptr || !IsExist(name)) return E_FAIL;
  const std::string option = OptionOf(name);
  LOGFONTW font;
  ReadLogFont(dataMgr, option, font);
  dataMgr->SetCurrentOptionW("wmName", GetAttributeW(dataMgr, option, "*Name:"));
  dataMgr->SetCurrentOption("wmType", GetAttributeText(dataMgr, option, "*Type:"));
  dataMgr->SetCurrentOptionW("wmText", GetAttributeW(dataMgr, option, "*Text:"));
  dataMgr->SetCurrentOptionW("wmBitmap", GetAttributeW(dataMgr, option, "*Bitmap:"));
  dataMgr->SetCurrentOption("wmTimeFormat", GetAttributeText(dataMgr, option, "*TimeFormat:"));
  // The font is stored as the bytes of the whole structure, unlike the other settings, which are
  // written as text or numbers.
  dataMgr->SetStoredOption("wmLogfont", reinterpret_cast<const BYTE*>(&font), sizeof font);
  dataMgr->SetCurrentOptionInt("wmColor", GetAttributeInt(dataMgr, option, "*Color:"));
  dataMgr->SetCurrentOptionInt("wmAngle", GetAttributeInt(dataMgr, option, "*Angle:"));
  dataMgr->SetCurrentOptionInt("wmDensity", GetAttributeInt(dataMgr, option, "*Density:"));
  dataMgr->SetCurrentOptionInt("wmScale", GetAttributeInt(dataMgr, option, "*Scale:"));
  dataMgr->SetCurrentOption("wmPosition", GetAttributeText(dataMgr, option, "*Position:"));
  dataMgr->SetCurrentOptionInt("wmHorizontal", GetAttributeInt(dataMgr, option, "*Horizontal:"));
  dataMgr->SetCurrentOptionInt("wmVertical", GetAttributeInt(dataMgr, option, "*Vertical:"));
  dataMgr->SetCurrentOption("wmRepeatOnWholePage", GetAttributeText(dataMgr, option, "*IsRepeatOnWholePage:"));
  dataMgr->SetCurrentOption("wmBorder", GetAttributeText(dataMgr, option, "*Border:"));
  return S_OK;
}

DWORD CWaterMarkPreDef::GetCount() { return static_cast<DWORD>(m_names.size()); }

DWORD CWaterMarkPreDef::GetNameCount() { return GetCount(); }

const std::vector<std::u16string>& CWaterMarkPreDef::GetNameList() { return m_names; }

void CWaterMarkPreDef::ReadLogFont(IDataMgr* dataMgr, const std::string& option, LOGFONTW& font) {
  // Clears the whole structure, including the part of the face name behind its end, so the same
  // attributes give the same stored bytes.
  std::memset(&font, 0, sizeof font);
  if (dataMgr == nullptr) return;
  // Three readers for the three ways font attributes are written: one symbol or number, several
  // joined by bars, and "True" or anything else.
  auto symbol = [&](const char* keyword) { return GetSymbolValue(GetAttributeText(dataMgr, option, keyword)); };
  auto flags = [&](const char* keyword) { return ParseFlags(GetAttributeText(dataMgr, option, keyword)); };
  auto flag = [&](const char* keyword) { return static_cast<BYTE>(GetAttributeBool(dataMgr, option, keyword)); };
  // Height and width are taken as the description gives them; no conversion for a device's
  // resolution happens here.
  font.lfHeight = GetAttributeInt(dataMgr, option, "*FontHeight:");
  font.lfWidth = GetAttributeInt(dataMgr, option, "*FontWidth:");
  font.lfEscapement = GetAttributeInt(dataMgr, option, "*FontEscapement:");
  font.lfOrientation = GetAttributeInt(dataMgr, option, "*FontOrientation:");
  font.lfWeight = static_cast<LONG>(symbol("*FontWeight:"));
  font.lfItalic = flag("*FontItalic:");
  font.lfUnderline = flag("*FontUnderline:");
  font.lfStrikeOut = flag("*FontStrikeOut:");
  font.lfCharSet = static_cast<BYTE>(symbol("*FontCharSet:"));
  font.lfOutPrecision = static_cast<BYTE>(symbol("*FontOutPrecision:"));
  font.lfClipPrecision = static_cast<BYTE>(flags("*FontClipPrecision:"));
  font.lfQuality = static_cast<BYTE>(symbol("*FontQuality:"));
  // Pitch and family share one byte, hence the joined form: "VARIABLE_PITCH|FF_SWISS" is 2 | 32 =
  // 34.
  font.lfPitchAndFamily = static_cast<BYTE>(flags("*FontPitchAndFamily:"));
  const std::u16string face = GetAttributeW(dataMgr, option, "*FontFaceName:");
  face.copy(font.lfFaceName, std::min<size_t>(face.size(), LF_FACESIZE - 1));  // cut at 31 units, NUL kept
}

// Combines the parts between bars with OR; each part may be a symbol or a number. Blanks are not
// trimmed, so a symbol has to stand directly next to the bar to be found.
uint32_t CWaterMarkPreDef::ParseFlags(const std::string& text) {
  uint32_t value = 0;
  size_t start = 0;
  // The bound includes the size itself, so a bar at the end leads to one more, empty part, which
  // is skipped. After the last part start is size + 1 and the loop ends; empty text gives 0.
  while (start <= text.size()) {
    size_t end = text.find('|', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) value |= GetSymbolValue(text.substr(start, end - start));
    start = end + 1;
  }
  return value;
}

uint32_t CWaterMarkPreDef::GetSymbolValue(const std::string& text) {
  const std::map<std::string, uint32_t>& table = SymbolTable();
  const auto it = table.find(text);
  // Text that is no known symbol is read as a number: "FW_BOLD" and "700" both give 700, and an
  // unknown word gives 0. A negative number wraps to unsigned and returns to its value when the
  // caller casts it to LONG.
  return it != table.end() ? it->second : static_cast<uint32_t>(AtoiText(text));
}

// Only the first value counts when the attribute has several. An attribute that is there but empty
// is returned as it is; the default steps in only when the call fails or lists nothing.
std::string CWaterMarkPreDef::GetAttributeText(IDataMgr* dataMgr, const std::string& option,
                                               const std::string& attribute) {
  if (dataMgr == nullptr) return {};
  std::vector<std::string> values;
  if (dataMgr->GetOptionAttribute(m_listFeature, option, attribute, values) == S_OK && !values.empty())
    return values.front();
  std::string text;
  return DefaultOf(dataMgr, attribute, text) ? text : std::string();
}

bool CWaterMarkPreDef::GetAttributeBool(IDataMgr* dataMgr, const std::string& option, const std::string& attribute) {
  // The comparison is exact: "true", "1" and a missing attribute all count as false.
  return GetAttributeText(dataMgr, option, attribute) == "True";
}

// Uses the call that reports a type, because the text may be stored as UTF-16 or as bytes. Other
// types and a null pointer fall through to the setting's default.
std::u16string CWaterMarkPreDef::GetAttributeW(IDataMgr* dataMgr, const std::string& option,
                                               const std::string& attribute) {
  if (dataMgr == nullptr) return {};
  DWORD type = 0, size = 0;
  const void* data = nullptr;
  if (dataMgr->GetOptionAttributeA(m_listFeature.c_str(), option.c_str(), attribute.c_str(), &type, &data, &size) ==
          S_OK &&
      data != nullptr) {
    if (type == kADT_UNICODE) {
      // `size` counts bytes with the NUL: the text ends at the first NUL
      // within them.
      const WCHAR* units = static_cast<const WCHAR*>(data);
      // Rounds down, so an odd last byte is ignored. The search stops at this count when there is
      // no NUL and never reads beyond the data.
      const size_t count = size / sizeof(WCHAR);
      return std::u16string(units, std::find(units, units + count, WCHAR{0}));
    }
    if (type == kADT_ASCII) {
      const char* bytes = static_cast<const char*>(data);
      // The bytes are taken as UTF-8, as is the default below, so both sources treat letters
      // outside ASCII alike.
      return Utf8ToWide(std::string(bytes, std::find(bytes, bytes + size, '\0')));
    }
  }
  std::string text;
  return DefaultOf(dataMgr, attribute, text) ? Utf8ToWide(text) : std::u16string();
}

int32_t CWaterMarkPreDef::GetAttributeInt(IDataMgr* dataMgr, const std::string& option,
                                          const std::string& attribute) {
  // An attribute with neither a value nor a default gives empty text and so 0.
  return AtoiText(GetAttributeText(dataMgr, option, attribute));
}

}  // namespace Kppf
