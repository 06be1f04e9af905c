// kp-fuzz-link: sheetui_core kppf
// Any registry contents as the user watermark store, and any attribute
// texts as a predefined watermark (byte 0 chooses):
//   0  the store: the rest are value records of fuzz_printer.h; the record's
//      name byte chooses the entry (three named in the store's own form, or
//      a sub key named by the record's bytes) and the value ("Order", the
//      fourteen wm values, another name), its type byte the value's type.
//      The names listed are each listed once and are no more than the sub
//      keys; every listed entry loads and compares without fault, written
//      back and loaded again it compares equal, and deleting the first
//      listed one leaves the others in their order.
//   1  a predefined watermark: the rest, split at LF, are the texts of the
//      font keywords (the last one, as UTF-16, the face name), read by
//      ReadLogFont into a font between guard bytes; each piece also goes
//      through ParseFlags and GetSymbolValue.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "compat/testing/registry.h"
#include "compat/testing/system.h"
#include "framework/platform/text_conv.h"
#include "fuzz/fuzz_printer.h"
#include "ui/testing/fake_scripted_data_mgr.h"
#include "ui/watermark/water_mark_pre_def.h"
#include "ui/watermark/water_mark_user_def.h"

namespace {

using kpfuzz::Check;
using sheetui::testing::ScriptedDataMgr;

constexpr char16_t kStore[] = u"Software\\Fuzz\\WaterMark";

const std::vector<std::u16string> kValueNames = {
    u"Order",     u"wmType",       u"wmText",     u"wmBitmap",  u"wmTimeFormat",
    u"wmLogfont", u"wmColor",      u"wmAngle",    u"wmDensity", u"wmScale",
    u"wmPosition", u"wmHorizontal", u"wmVertical", u"wmRepeatOnWholePage", u"wmBorder", u"Other"};
const std::vector<std::u16string> kEntryNames = {u"Draft", u"B\u00e9", std::u16string(63, u'x')};

void FillSettings(ScriptedDataMgr& dm) {
  dm.current = {{"wmName", "Draft"},     {"wmType", "Text"},  {"wmTimeFormat", "Date"}, {"wmText", "DRAFT"},
                {"wmBitmap", ""},        {"wmColor", "255"},  {"wmAngle", "45"},        {"wmScale", "100"},
                {"wmDensity", "50"},     {"wmPosition", "Center"}, {"wmHorizontal", "0"}, {"wmVertical", "-20"},
                {"wmBorder", "Off"},     {"wmRepeatOnWholePage", "Off"}};
  dm.stored["wmLogfont"].assign(92, 0);
}

void Store(const uint8_t* data, size_t size) {
  compat::System& system = kpfuzz::RunSystem("wm");
  system.registry().DeleteKey(HKEY_CURRENT_USER, u"Software\\Fuzz");
  for (const kpfuzz::ValueRecord& r : kpfuzz::SplitRecords(data, size)) {
    const uint8_t entry = r.name % 4;
    std::u16string key;
    if (entry < 3) {
      key = Kppf::WideToHex4(kEntryNames[entry]);
    } else {
      // A sub key named by the bytes (two to a unit); a name the registry
      // refuses makes nothing.
      for (size_t i = 0; i + 1 < r.data.size(); i += 2) key.push_back(static_cast<char16_t>(r.data[i] | r.data[i + 1] << 8));
      HKEY made = nullptr;
      const std::u16string path = std::u16string(kStore) + u"\\" + key;
      if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr) ==
          ERROR_SUCCESS) {
        RegCloseKey(made);
      }
      continue;
    }
    const std::u16string& name = kValueNames[(r.name / 4) % kValueNames.size()];
    kpfuzz::SetUserValue(std::u16string(kStore) + u"\\" + key, name, kpfuzz::ValueType(r.type), r.data);
  }

  Kppf::CWaterMarkUserDef store(kStore);
  std::vector<std::u16string> names;
  if (store.GetNames(names) != S_OK) return;
  Check(names.size() <= store.GetCount());
  std::vector<std::u16string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  Check(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end());
  for (const std::u16string& name : names) {
    Check(!name.empty() && store.IsExist(name));
    ScriptedDataMgr dm;
    FillSettings(dm);
    dm.current["PDLKind"] = "PS";
    dm.current["WatermarkOptions"] = "Transparency";
    Check(store.Load(&dm, name) == S_OK);
    Check(dm.stored["wmLogfont"].size() == 92);
    store.IsModified(&dm);
    Check(store.Write(&dm, name) == S_OK);
    Check(store.Load(&dm, name) == S_OK);
    Check(!store.IsModified(&dm));
  }
  if (names.empty()) return;
  if (store.Delete(names.front()) == S_OK) {
    std::vector<std::u16string> after;
    Check(store.GetNames(after) == S_OK);
    Check(after == std::vector<std::u16string>(names.begin() + 1, names.end()));
  } else {
    std::vector<std::u16string> after;
    Check(store.GetNames(after) == S_OK && after == names);
  }
}

void Font(const uint8_t* data, size_t size) {
  static const char* const kKeywords[] = {
      "*FontHeight:",      "*FontWidth:",         "*FontEscapement:",  "*FontOrientation:", "*FontWeight:",
      "*FontItalic:",      "*FontUnderline:",     "*FontStrikeOut:",   "*FontCharSet:",     "*FontOutPrecision:",
      "*FontClipPrecision:", "*FontQuality:",     "*FontPitchAndFamily:"};
  std::vector<std::string> pieces;
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  ScriptedDataMgr dm;
  dm.options["WaterMarkDefaultList"] = {"Fuzz"};
  dm.wideOptionAttributes[{"WaterMarkDefaultList", "Fuzz", "*Name:"}] = u"Fuzz";
  for (size_t i = 0; i < pieces.size() && i < std::size(kKeywords); ++i) {
    dm.optionAttributes[{"WaterMarkDefaultList", "Fuzz", kKeywords[i]}] = {pieces[i]};
  }
  std::u16string face;
  for (size_t i = 0; i + 1 < pieces.back().size(); i += 2) {
    face.push_back(static_cast<char16_t>(static_cast<uint8_t>(pieces.back()[i]) |
                                         static_cast<uint8_t>(pieces.back()[i + 1]) << 8));
  }
  dm.wideOptionAttributes[{"WaterMarkDefaultList", "Fuzz", "*FontFaceName:"}] = face;

  Kppf::CWaterMarkPreDef store(&dm);
  struct Guarded {
    BYTE before[16];
    LOGFONTW font;
    BYTE after[16];
  } guarded;
  std::memset(&guarded, 0xA5, sizeof guarded);
  store.ReadLogFont(&dm, "Fuzz", guarded.font);
  for (const BYTE b : guarded.before) Check(b == 0xA5);
  for (const BYTE b : guarded.after) Check(b == 0xA5);
  Check(std::find(guarded.font.lfFaceName, guarded.font.lfFaceName + LF_FACESIZE, WCHAR{0}) !=
        guarded.font.lfFaceName + LF_FACESIZE);
  for (const std::string& piece : pieces) {
    store.ParseFlags(piece);
    store.GetSymbolValue(piece);
    Kppf::AtoiText(piece);
  }
  Check(store.Apply(&dm, u"Fuzz") == S_OK);
  Check(dm.stored["wmLogfont"].size() == sizeof(LOGFONTW));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  if (data[0] % 2 == 0) {
    Store(data + 1, size - 1);
  } else {
    Font(data + 1, size - 1);
  }
  return 0;
}
