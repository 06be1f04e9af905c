// kp-fuzz-link: sheetui_core
// Any bytes as the value texts a saved setting may hold (an imported file
// can put anything there), through the value texts of the settings tree:
// byte 0 picks the number feature and the unit, the rest splits at the
// first NUL into a value text and a default text. The value is read as a
// number, a colour and a delayed time, both texts as hexadecimal fonts, the
// value as a name and a secret. Every text stays short, a colour component
// shows its own byte, a time at most seven characters, a mask keeps the
// length, and a font decodes only from exactly its 92 bytes. The whole
// input is also the model's "SpecialPagesSummary" whose special pages the
// tree shows: each element's text stays short.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/platform/text_conv.h"
#include "ui/favorites/favorite_node_texts.h"
#include "ui/favorites/favorite_node_values.h"
#include "ui/specialpages/sp_element.h"
#include "ui/testing/fake_scripted_data_mgr.h"
#include "ui/testing/special_pages_helpers.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

constexpr const char* kFeatures[] = {"Copies",         "Margins_Left", "MarginsEntry3_Top", "TrimWidth",
                                     "TabMarginShiftValue", "wmHorizontal", "CreepSize",  "ScaleHorizontal"};
constexpr const char* kUnits[] = {"Millimeter", "Inches", "Point", ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 9000) return 0;
  const std::string feature = kFeatures[data[0] % 8];
  const std::string units = kUnits[(data[0] >> 3) % 4];
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t nul = rest.find('\0');
  const std::string value = rest.substr(0, nul);
  const std::string fallback = nul == std::string::npos ? std::string() : rest.substr(nul + 1);

  const int32_t number = Kppf::ParseIntAutoBase(value);
  const int32_t defaultNumber = Kppf::ParseIntAutoBase(fallback);
  Check(sheetui::FormatFavoriteNumber(feature, number, units).size() <= 24);
  Check(sheetui::FormatFavoriteDelayedTime(number).size() <= 7);

  for (int32_t component = 0; component <= 4; ++component) {
    bool marked = true;
    const std::u16string text =
        sheetui::FormatFavoriteColorComponent(component, number, defaultNumber, (data[0] & 0x80) != 0, marked);
    Check(text.size() <= 7);
    Check(!marked || (component >= 1 && component <= 3));
  }

  LOGFONTW font{};
  const bool decoded = sheetui::DecodeFavoriteLogFont(value, font);
  Check(!decoded || value.size() == 2 * sizeof(LOGFONTW));
  if (decoded) Check(sheetui::GetFavoriteFaceName(font).size() <= LF_FACESIZE);
  for (int32_t component = 1; component <= 3; ++component) {
    sheetui::FavoriteFontComponent out;
    Check(sheetui::GetFavoriteFontComponent(component, value, fallback, out));
    Check(out.value.size() <= LF_FACESIZE);
    Check(out.styleString == 0 || (out.styleString >= 20632 && out.styleString <= 20635));
  }

  static sheetui::testing::ScriptedDataMgr* dm = [] {
    auto* made = new sheetui::testing::ScriptedDataMgr;
    sheetui::testing::AddSpecialPageOptions(*made);
    return made;
  }();
  dm->stored["SpecialPagesSummary"].assign(data, data + size);
  for (const auto& element : sheetui::LoadFavoriteSpecialPages(dm))
    Check(sheetui::GetFavoriteSpecialPageText(*element, dm).size() <= 1024);

  const std::u16string wide = Kppf::Utf8ToWide(value);
  Check(sheetui::CleanFavoriteNumberName(wide).size() <= wide.size());
  Check(sheetui::MaskFavoriteSecret(wide).size() == wide.size());
  Check(sheetui::JoinFavoriteNodeText(wide, wide, true).size() == 2 * wide.size() + 4);
  return 0;
}
