/*
 * Manages which printer font replaces each installed TrueType font. Create picks one of two kinds
 * from the "PluginType" option and then has it collect the installed fonts, a step that must come
 * before the TrueType list is read or a default table is built. The CFontSubstitutePS kind passes
 * each lookup and change straight to the data manager. The CFontSubstituteUni kind keeps a table
 * of its own from TrueType name to display name, and Save and Load convert it to and from a block
 * of UTF-16 strings in the printer's data, where file names stand in for display names.
 */
#include "ui/entry/font_substitute.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "framework/platform/data_mgr.h"
#include "framework/platform/printer_data.h"
#include "framework/platform/text_conv.h"

namespace sheetui {

namespace {

constexpr char kDisplayName[] = "DisplayName";
constexpr char kXfmName[] = "*XFMName:";

// Ascending by code unit (std::u16string's own order), duplicates dropped.
void SortUnique(std::list<std::u16string>& names) {
  // The sort must come first, because unique drops only neighbouring equal names.
  names.sort();
  names.unique();
}

// The "*XFMName:" of `font`, widened; false when it has none.
bool GetXfmName(Kppf::IDataMgr* dataMgr, const std::string& font, std::u16string& name) {
  std::vector<std::string> values;
  if (FAILED(dataMgr->GetDeviceFontAttribute(font, kXfmName, values)) || values.empty()) return false;
  name = Kppf::Utf8ToWide(values.front());
  return true;
}

// What the enumeration callbacks fill.
struct FontCollector {
  // The address of this struct travels through the LPARAM of the enumeration, which finishes
  // before the call returns, so a local in LoadFonts is enough.
  std::list<std::u16string>* names;
  // Read only by CollectTrueTypeFamilyFaces, which starts a second enumeration on it.
  HDC dc = nullptr;
};

// Copies up to the first zero or up to `capacity` characters, whichever comes first, so a field
// filled to its last character needs no terminator.
std::u16string FixedText(const WCHAR* text, size_t capacity) {
  size_t n = 0;
  while (n < capacity && text[n] != u'\0') ++n;
  return std::u16string(text, n);
}

// A TrueType family's face name.
int CollectTrueTypeFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
  if (font && (type & TRUETYPE_FONTTYPE)) {
    reinterpret_cast<FontCollector*>(param)->names->push_back(FixedText(font->lfFaceName, LF_FACESIZE));
  }
  // A nonzero answer continues the enumeration. Fonts that are passed over must return it too,
  // since 0 would end the list early.
  return 1;
}

// A TrueType face's full name.
int CollectTrueTypeFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
  if (font && (type & TRUETYPE_FONTTYPE)) {
    // The enumeration passes an ENUMLOGFONTW, whose first member is the LOGFONTW, so the cast
    // reaches the full name behind it.
    const auto* full = reinterpret_cast<const ENUMLOGFONTW*>(font);
    reinterpret_cast<FontCollector*>(param)->names->push_back(FixedText(full->elfFullName, LF_FULLFACESIZE));
  }
  return 1;
}

// The faces of each TrueType family.
int CollectTrueTypeFamilyFaces(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
  if (font && (type & TRUETYPE_FONTTYPE)) {
    auto* collector = reinterpret_cast<FontCollector*>(param);
    const std::u16string family = FixedText(font->lfFaceName, LF_FACESIZE);
    // Runs inside the outer enumeration and passes the same `param` on, so the faces of every
    // family land in one list.
    EnumFontFamiliesW(collector->dc, family.c_str(), CollectTrueTypeFace, param);
  }
  return 1;
}

// A printer-resident font: of the device type, neither TrueType nor an
// OpenType font of PostScript outlines (those are downloaded, not
// resident).
int CollectDeviceFont(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM param) {
  if (!font || !metrics || !(type & DEVICE_FONTTYPE) || (type & TRUETYPE_FONTTYPE)) return 1;
  if (static_cast<const NEWTEXTMETRICW*>(metrics)->ntmFlags & NTM_PS_OPENTYPE) return 1;
  const auto* full = reinterpret_cast<const ENUMLOGFONTW*>(font);
  reinterpret_cast<FontCollector*>(param)->names->push_back(FixedText(full->elfFullName, LF_FULLFACESIZE));
  return 1;
}

// The printer's name (PRINTER_INFO_4); empty when it cannot be read.
std::u16string PrinterName(HANDLE printer) {
  if (!printer) return {};
  DWORD needed = 0;
  // The first call has no buffer and only reports the size needed; the second one fills the
  // buffer.
  GetPrinterW(printer, 4, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_4W)) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 4, buffer.data(), needed, &needed)) return {};
  const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
  // pPrinterName points into `buffer`, so the name is copied into a string before the buffer is
  // freed.
  return info->pPrinterName ? std::u16string(info->pPrinterName) : std::u16string();
}

// Appends `text` and its terminator as UTF-16LE.
void AppendString(std::vector<BYTE>& bytes, const std::u16string& text) {
  for (const char16_t c : text) {
    // Low byte first: U+0141 becomes 0x41, 0x01. An empty text adds only the two zero bytes below.
    bytes.push_back(static_cast<BYTE>(c & 0xFF));
    bytes.push_back(static_cast<BYTE>(c >> 8));
  }
  bytes.push_back(0);
  bytes.push_back(0);
}

// The zero-terminated UTF-16LE string at character `from` of the `chars`
// whole characters of `bytes`: true with its end (the terminator's place)
// in `end`; false when no terminator comes before the end of the data.
bool ReadString(const BYTE* bytes, size_t chars, size_t from, std::u16string& text, size_t& end) {
  text.clear();
  // Character i lies in bytes 2i and 2i + 1, so `chars` must be at most half the size of the data.
  // The caller goes on reading at `end` + 1.
  for (size_t i = from; i < chars; ++i) {
    const char16_t c = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    if (c == u'\0') {
      end = i;
      return true;
    }
    text.push_back(c);
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// CFontSubstitute

std::unique_ptr<CFontSubstitute> CFontSubstitute::Create(Kppf::IDataMgr* dataMgr, HANDLE printer) {
  if (!dataMgr) return nullptr;
  std::string plugin;
  std::unique_ptr<CFontSubstitute> table;
  if (dataMgr->GetCurrentOption("PluginType", plugin) == S_OK && plugin == "PScript") {
    table.reset(new (std::nothrow) CFontSubstitutePS(dataMgr, printer));
  } else {
    table.reset(new (std::nothrow) CFontSubstituteUni(dataMgr, printer));
  }
  // Called here and not from the base constructor, where a call could not reach the derived
  // class's version.
  if (table) table->LoadFonts();
  return table;
}

CFontSubstitute::CFontSubstitute(Kppf::IDataMgr* dataMgr, HANDLE printer)
    : m_dataMgr(dataMgr), m_printer(printer), m_screenDC(GetDC(GetDesktopWindow())) {}

CFontSubstitute::~CFontSubstitute() {
  // Given back with the same window it was obtained from. The printer handle is not closed here.
  if (m_screenDC) ReleaseDC(GetDesktopWindow(), m_screenDC);
}

// This and the other plain defaults below report success and leave the caller's output as it was,
// so S_OK from the base class does not mean that an answer was written.
HRESULT CFontSubstitute::GetDeviceFontChoices(std::list<std::u16string>&) { return S_OK; }

HRESULT CFontSubstitute::GetTrueTypeFonts(std::list<std::u16string>& fonts) {
  if (m_trueTypeFonts.empty()) return E_FAIL;
  // The names go in front of what the list already holds; it is not cleared, unlike in the derived
  // GetDeviceFontChoices methods.
  fonts.insert(fonts.begin(), m_trueTypeFonts.begin(), m_trueTypeFonts.end());
  return S_OK;
}

HRESULT CFontSubstitute::GetSubstitution(const std::u16string&, std::u16string&) { return S_OK; }

HRESULT CFontSubstitute::SetSubstitution(const std::u16string&, const std::u16string&) { return S_OK; }

void CFontSubstitute::Save() {}

void CFontSubstitute::Load() {}

void CFontSubstitute::BuildDefaultTable() {}

void CFontSubstitute::GetTable(FontSubstitutionTable&) {}

// The caller's table is emptied by the swap even though nothing is kept. The Uni version empties
// it too, so a caller must not count on its contents afterwards.
void CFontSubstitute::SetTable(FontSubstitutionTable& table) { FontSubstitutionTable().swap(table); }

// Only appends; the list is in order and free of duplicates again after the next LoadFonts.
void CFontSubstitute::AddTrueTypeFont(const std::u16string& name) { m_trueTypeFonts.push_back(name); }

void CFontSubstitute::LoadFonts() { SortUnique(m_trueTypeFonts); }

bool CFontSubstitute::GetNoSubstitutionText(std::u16string& text) {
  text.clear();
  return m_dataMgr->GetFeatureDisplayName(kNoSubstitutionFeature, text);
}

bool CFontSubstitute::GetDeviceFontDisplayName(const std::string& font, std::u16string& name) {
  DWORD type = 0;
  const void* data = nullptr;
  DWORD size = 0;
  if (FAILED(m_dataMgr->GetDeviceFontAttributeA(font.c_str(), kDisplayName, &type, &data, &size)) || !data) {
    return false;
  }
  if (type == kADT_UNICODE) {
    // The size is in bytes: 10 bytes allow at most 5 characters of 2 bytes each.
    name = FixedText(static_cast<const WCHAR*>(data), size / sizeof(WCHAR));
    return true;
  }
  if (type == kADT_ASCII) {
    const auto* text = static_cast<const char*>(data);
    // The length is bounded by `size`, so the text need not end in a zero.
    name = Kppf::Utf8ToWide(std::string(text, strnlen(text, size)));
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// CFontSubstitutePS

CFontSubstitutePS::CFontSubstitutePS(Kppf::IDataMgr* dataMgr, HANDLE printer) : CFontSubstitute(dataMgr, printer) {
  const std::u16string name = PrinterName(printer);
  // Without a printer name no context is created, and LoadFonts then enumerates no device fonts.
  if (!name.empty()) m_printerIC = CreateICW(nullptr, name.c_str(), nullptr, nullptr);
  if (m_printerIC) SetGraphicsMode(m_printerIC, GM_ADVANCED);
}

CFontSubstitutePS::~CFontSubstitutePS() {
  // A context made by CreateICW is freed with DeleteDC, while the one the base got from GetDC goes
  // back through ReleaseDC; the two calls are not interchangeable.
  if (m_printerIC) DeleteDC(m_printerIC);
}

HRESULT CFontSubstitutePS::GetDeviceFontChoices(std::list<std::u16string>& fonts) {
  fonts.clear();
  std::u16string none;
  // The result is ignored so that the first entry always stands for "no substitution", even when
  // its text could not be read.
  GetNoSubstitutionText(none);
  fonts.push_back(none);
  fonts.insert(fonts.end(), m_deviceFonts.begin(), m_deviceFonts.end());
  return S_OK;
}

HRESULT CFontSubstitutePS::GetSubstitution(const std::u16string& trueTypeFont, std::u16string& deviceFont) {
  deviceFont.clear();
  const WCHAR* answer = nullptr;
  const HRESULT hr = m_dataMgr->GetFontSubstitution(trueTypeFont.c_str(), &answer);
  if (FAILED(hr)) return hr;
  // A null answer with a success code leaves the name empty, which means that no font is
  // substituted.
  if (answer) deviceFont = answer;
  return S_OK;
}

HRESULT CFontSubstitutePS::SetSubstitution(const std::u16string& trueTypeFont, const std::u16string& deviceFont) {
  std::u16string none;
  // An empty name and the "no substitution" text both mean no font, and both reach the data
  // manager as null.
  const bool noFont = deviceFont.empty() || (GetNoSubstitutionText(none) && deviceFont == none);
  return m_dataMgr->SetFontSubstitution(trueTypeFont.c_str(), noFont ? nullptr : deviceFont.c_str());
}

void CFontSubstitutePS::Save() {
  std::list<std::string> features;
  if (FAILED(m_dataMgr->EnumFeaturesToList(features))) return;
  for (const std::string& feature : features) {
    // Only the first feature of this type that has a "*PPDKeywordMap:" is handled. Its current
    // option is read and set again unchanged, and the loop ends there even if the option could not
    // be read.
    if (m_dataMgr->GetFeatureType(feature) != 2) continue;
    std::vector<std::string> keywords;
    if (FAILED(m_dataMgr->GetFeatureAttribute(feature, "*PPDKeywordMap:", keywords)) || keywords.empty()) continue;
    std::string option;
    // Setting an option that could not be read would write an empty one.
    if (m_dataMgr->GetCurrentOption(feature, option) == S_OK) m_dataMgr->SetCurrentOption(feature, option);
    return;
  }
}

void CFontSubstitutePS::LoadFonts() {
  FontCollector trueType{&m_trueTypeFonts, m_screenDC};
  // A null family name makes the enumeration visit the families, so this list holds family names,
  // where the Uni class collects full face names.
  if (m_screenDC) EnumFontFamiliesW(m_screenDC, nullptr, CollectTrueTypeFamily, reinterpret_cast<LPARAM>(&trueType));
  CFontSubstitute::LoadFonts();
  FontCollector device{&m_deviceFonts, m_printerIC};
  if (m_printerIC) EnumFontFamiliesW(m_printerIC, nullptr, CollectDeviceFont, reinterpret_cast<LPARAM>(&device));
  // Done even without a printer context, because AddDeviceFont may have added names.
  SortUnique(m_deviceFonts);
}

void CFontSubstitutePS::AddDeviceFont(const std::u16string& name) { m_deviceFonts.push_back(name); }

// ---------------------------------------------------------------------------
// CFontSubstituteUni

HRESULT CFontSubstituteUni::GetDeviceFontChoices(std::list<std::u16string>& fonts) {
  fonts.clear();
  std::u16string none;
  GetNoSubstitutionText(none);
  fonts.push_back(none);
  std::vector<std::string> deviceFonts;
  if (FAILED(m_dataMgr->EnumDeviceFonts(deviceFonts))) return E_FAIL;
  for (const std::string& font : deviceFonts) {
    std::u16string name;
    // One font without a display name fails the whole call. The list then holds only the names
    // gathered so far, so the result has to be checked before it is used.
    if (!GetDeviceFontDisplayName(font, name)) return E_FAIL;
    fonts.push_back(name);
  }
  return S_OK;
}

HRESULT CFontSubstituteUni::GetSubstitution(const std::u16string& trueTypeFont, std::u16string& deviceFont) {
  const auto found = m_table.find(trueTypeFont);
  if (found != m_table.end()) {
    deviceFont = found->second;
    return S_OK;
  }
  // S_FALSE tells the caller that the text is the "no substitution" entry and not a font from the
  // table; it still passes a SUCCEEDED test.
  return GetNoSubstitutionText(deviceFont) ? S_FALSE : S_OK;
}

HRESULT CFontSubstituteUni::SetSubstitution(const std::u16string& trueTypeFont, const std::u16string& deviceFont) {
  std::u16string none;
  if (GetNoSubstitutionText(none) && deviceFont == none) {
    // Choosing "no substitution" removes the entry instead of storing the text, so GetSubstitution
    // falls back to that text by itself. Erasing a font that has no entry does nothing.
    m_table.erase(trueTypeFont);
  } else {
    m_table[trueTypeFont] = deviceFont;
  }
  return S_OK;
}

void CFontSubstituteUni::Save() {
  // Display name to file name, the first device font of a name winning.
  std::map<std::u16string, std::u16string> fileNames;
  std::vector<std::string> deviceFonts;
  if (SUCCEEDED(m_dataMgr->EnumDeviceFonts(deviceFonts))) {
    for (const std::string& font : deviceFonts) {
      // A font without a name is no choice of the table; the fonts after
      // it still are (their entries keep their files).
      std::u16string display;
      if (!GetDeviceFontDisplayName(font, display)) continue;
      std::u16string file;
      if (GetXfmName(m_dataMgr, font, file)) fileNames.emplace(display, file);
    }
  }
  std::vector<BYTE> bytes;
  for (const auto& [trueType, display] : m_table) {
    AppendString(bytes, trueType);
    const auto file = fileNames.find(display);
    // A display name without a known file is written as an empty string, so that the strings stay
    // in pairs.
    AppendString(bytes, file == fileNames.end() ? std::u16string() : file->second);
  }
  // An empty string closes the block. One entry "Foo" with the file "F1" takes 4 + 3 + 1
  // characters, 16 bytes in all; an empty table takes 2.
  bytes.push_back(0);
  bytes.push_back(0);
  const DWORD size = static_cast<DWORD>(bytes.size());
  Kppf::SetPrinterDataBinary(m_printer, u"", kFontSubTableValue, bytes);
  Kppf::SetPrinterDataDword(m_printer, u"", kFontSubTableSizeValue, size);
}

void CFontSubstituteUni::Load() {
  DWORD size = 0;
  const std::unique_ptr<BYTE[]> data = Kppf::ReadPrinterDataBlob(m_printer, kFontSubTableValue, size);
  // With no stored block the table stays as it was.
  if (!data) return;
  // File name to display name, the first device font of a file winning.
  std::map<std::u16string, std::u16string> displayNames;
  std::vector<std::string> deviceFonts;
  if (SUCCEEDED(m_dataMgr->EnumDeviceFonts(deviceFonts))) {
    for (const std::string& font : deviceFonts) {
      std::u16string display, file;
      if (GetDeviceFontDisplayName(font, display) && GetXfmName(m_dataMgr, font, file)) {
        displayNames.emplace(file, display);
      }
    }
  }
  // Whole characters only: an odd last byte is none.
  const size_t chars = size / 2;
  for (size_t at = 0; at < chars;) {
    std::u16string trueType, file;
    size_t trueTypeEnd = 0, fileEnd = 0;
    // An empty TrueType name is the closing mark. For "Foo", "F1" and the mark, the first string
    // ends at 3, the file is read from 4 and ends at 6, and the next round starts at 7, finds the
    // empty name and stops.
    if (!ReadString(data.get(), chars, at, trueType, trueTypeEnd) || trueType.empty()) break;
    // A pair cut off by the end of the data is dropped; the pairs before it are kept.
    if (!ReadString(data.get(), chars, trueTypeEnd + 1, file, fileEnd)) break;
    const auto display = displayNames.find(file);
    // emplace leaves existing entries alone, so a font already in the table keeps its choice over
    // the stored one. A file that no device font has now gives an empty display name.
    m_table.emplace(trueType, display == displayNames.end() ? std::u16string() : display->second);
    at = fileEnd + 1;
  }
}

void CFontSubstituteUni::BuildDefaultTable() {
  std::list<std::u16string> installed;
  // If no TrueType fonts were collected, this fails and `installed` stays empty, so no default is
  // accepted below.
  GetTrueTypeFonts(installed);
  m_table.clear();
  std::vector<std::string> deviceFonts;
  if (SUCCEEDED(m_dataMgr->EnumDeviceFonts(deviceFonts))) {
    for (const std::string& font : deviceFonts) {
      std::list<std::u16string> substitutes;
      m_dataMgr->GetDefaultSubstFonts(font, substitutes);
      std::u16string display;
      if (!GetDeviceFontDisplayName(font, display)) continue;
      for (const std::u16string& trueType : substitutes) {
        // Only installed fonts get a default. Assignment lets a later device font replace an
        // earlier one for the same TrueType name, the opposite of the first-wins maps in Save and
        // Load.
        if (std::find(installed.begin(), installed.end(), trueType) != installed.end()) m_table[trueType] = display;
      }
    }
  }
  // When no default was found the table is left empty in memory, but the stored block is not
  // overwritten.
  if (!m_table.empty()) Save();
}

void CFontSubstituteUni::GetTable(FontSubstitutionTable& table) { table = m_table; }

void CFontSubstituteUni::SetTable(FontSubstitutionTable& table) {
  // The copy must come before the swap, which leaves the caller's table empty.
  m_table = table;
  FontSubstitutionTable().swap(table);
}

void CFontSubstituteUni::LoadFonts() {
  FontCollector faces{&m_trueTypeFonts, m_screenDC};
  if (m_screenDC) {
    EnumFontFamiliesW(m_screenDC, nullptr, CollectTrueTypeFamilyFaces, reinterpret_cast<LPARAM>(&faces));
  }
  // Sorts and removes duplicates after the faces are in; it also runs without a screen context,
  // for names that AddTrueTypeFont put in.
  CFontSubstitute::LoadFonts();
}

}  // namespace sheetui
