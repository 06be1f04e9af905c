// kp-fuzz-link: sheetui_core kppf
// Decimal texts as the decimal edit boxes read and write them: any text
// with any separator through ParseDecimalText, at the scale and decimals a
// box has in millimetres, inches or points; what it accepts is formatted
// again (FormatDecimalText) and turned into measure texts
// (ConvertUnitValue) in every unit kind.
//
// An accepted value formatted and parsed again gives the value back, cut
// to the shown decimals when more were allowed; a measure text is
// terminated within its 64 characters and, in millimetres without
// rounding, reads as the formatted text of the same value; an unknown unit
// kind throws.
//
// Input: one byte for the box (its low two bits the factor 1, 10, 100 or
// 1000; the next two the unit; bit 4 "more decimals allowed"; bit 5 the
// rounding of the measure texts), one for the decimals (0 to 3), one
// UTF-16 little-endian unit for the separator, then the text as UTF-16
// little-endian units; an odd last byte is dropped.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "fuzz/fuzz_support.h"
#include "ui/dialogs/edit_box_decimal.h"

namespace {

using kpfuzz::Check;

// What the box does with its factor and decimals in a unit: the scale
// (powers of ten, never below 1) and the decimals shown (0 to 3).
void ScaleOf(int32_t factor, int units, uint16_t base, int32_t& scale, uint16_t& decimals) {
  int d = base;
  scale = factor;
  if (units == sheetui::kUnitsInches) {
    scale *= 10;
    d += 1;
  } else if (units == sheetui::kUnitsPoints) {
    scale = scale / 10 < 1 ? 1 : scale / 10;
    d -= 1;
  }
  decimals = static_cast<uint16_t>(d < 0 ? 0 : (d > 3 ? 3 : d));
}

int64_t PowerOf10(int n) {
  int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

int Digits(int64_t scale) {
  int n = 0;
  while (scale >= 10) {
    scale /= 10;
    ++n;
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  static constexpr int32_t kFactors[] = {1, 10, 100, 1000};
  const int32_t factor = kFactors[data[0] & 0x3];
  const int units = (data[0] >> 2) & 0x3;
  const bool more = (data[0] & 0x10) != 0;
  const int32_t round = (data[0] & 0x20) != 0 ? 1 : 0;
  int32_t scale = 1;
  uint16_t decimals = 0;
  ScaleOf(factor, units, static_cast<uint16_t>(data[1] % 4), scale, decimals);
  const std::u16string separator(1, static_cast<char16_t>(data[2] | data[3] << 8));
  std::u16string text;
  for (size_t i = 4; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | data[i + 1] << 8);

  int32_t value = 0;
  if (!sheetui::ParseDecimalText(text, value, scale, decimals, separator, more)) return 0;

  // Formatted and parsed again. The round trip needs a separator that is
  // no part of a number and a scale that holds the decimals.
  const char16_t s = separator[0];
  const bool plainSeparator = !(s >= u'0' && s <= u'9') && s != u'-' && s != u'+';
  if (plainSeparator && Digits(scale) >= decimals) {
    const int64_t step = decimals == 0 ? scale : scale / PowerOf10(decimals);
    const int64_t magnitude = value < 0 ? -int64_t{value} : value;
    const int64_t kept = magnitude - magnitude % step;
    const int64_t expected = value < 0 ? -kept : kept;
    for (bool drop : {false, true}) {
      const std::u16string formatted = sheetui::FormatDecimalText(value, scale, decimals, separator, drop);
      int32_t again = 0;
      Check(sheetui::ParseDecimalText(formatted, again, scale, decimals, separator, false));
      Check(again == expected);
      if (!more) Check(again == value);
    }
  }

  // The measure texts of the accepted value in every kind.
  const char narrow = static_cast<char>(s & 0x7F);
  const sheetui::MeasureRecord record{narrow, value, value, round};
  for (int32_t kind = sheetui::kMeasureRaw; kind <= sheetui::kMeasurePoints; ++kind) {
    for (uint16_t d = 0; d <= 5; ++d) {
      WCHAR out[64];
      for (WCHAR& c : out) c = u'#';
      Check(sheetui::ConvertUnitValue(record, out, d, kind));
      size_t n = 0;
      while (n < 64 && out[n] != u'\0') ++n;
      Check(n < 64);
      if (kind == sheetui::kMeasureMillimeters && round == 0 && d >= 1 && d <= 3 && narrow != '\0') {
        const std::u16string same =
            sheetui::FormatDecimalText(value, 1000, d, std::u16string(1, static_cast<char16_t>(narrow)), false);
        Check(std::u16string(out, n) == same);
      }
    }
  }
  bool threw = false;
  try {
    sheetui::GetUnitFactor(record, decimals, 4 + (data[1] >> 2));
  } catch (const std::runtime_error&) {
    threw = true;
  }
  Check(threw);
  return 0;
}
