/*
 * Builds a font data block as a byte string and wraps it in a device-data record. Fixed header
 * fields are written at absolute positions, while the variable parts are appended in turn, each
 * one's start being patched into the header just before its bytes go in. Stored offsets count from
 * the header, not from the start of the string, so the order of patch and append matters
 * throughout.
 */
#include "render/testing/device_font_helpers.h"

namespace render::testing {
namespace {

// Grows the string with zeros when `at` lies past its end, so the wider writers built on it can
// both patch and append.
void Put8(std::string& b, size_t at, uint8_t v) {
  if (b.size() < at + 1) b.resize(at + 1, '\0');
  b[at] = static_cast<char>(v);
}
// Low byte first: 0x1234 is stored as 34 12.
void Put16(std::string& b, size_t at, uint16_t v) {
  Put8(b, at, static_cast<uint8_t>(v & 0xFF));
  Put8(b, at + 1, static_cast<uint8_t>(v >> 8));
}
void Put32(std::string& b, size_t at, uint32_t v) {
  Put16(b, at, static_cast<uint16_t>(v & 0xFFFF));
  Put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}
void Append16(std::string& b, uint16_t v) { Put16(b, b.size(), v); }
void Append32(std::string& b, uint32_t v) { Put32(b, b.size(), v); }

}  // namespace

std::string MakeDeviceFontData(const DeviceFontSpec& s) {
  constexpr size_t kBase = 6;
  // 6 + 81 = 87 bytes, so the last header field, four bytes at 83, ends exactly where the appended
  // data begins.
  std::string b(kBase + 81, '\0');
  Put16(b, 10, s.verticalResolution);
  Put16(b, 12, s.horizontalResolution);
  Put16(b, 14, static_cast<uint16_t>(s.ascent));
  Put16(b, 16, static_cast<uint16_t>(s.internalLeading));
  Put16(b, 18, static_cast<uint16_t>(s.externalLeading));
  Put8(b, 20, s.italic);
  Put8(b, 21, s.underline);
  Put8(b, 22, s.strikeOut);
  Put16(b, 23, s.weight);
  Put8(b, 25, s.charSet);
  Put8(b, 30, s.pitchAndFamily);
  Put16(b, 31, s.averageWidth);
  Put16(b, 33, s.maximumWidth);
  Put8(b, 35, s.first);
  Put8(b, 36, s.last);
  Put8(b, 37, s.defaultChar);
  Put8(b, 38, s.breakChar);
  Put32(b, 59, s.metricsOffsetStored.value_or(0));
  // The 52-byte metrics block right after the header.
  std::string metrics(52, '\0');
  for (const auto& [at, value] : s.extMetrics) Put16(metrics, at, static_cast<uint16_t>(value));
  b += metrics;
  // The offset the next appended byte will have. With an unextended metrics block the string is
  // 139 bytes long here, so the device name gets 133.
  auto offset = [&b] { return static_cast<uint32_t>(b.size() - kBase); };
  Put32(b, 41, offset());
  b += s.deviceName + '\0';
  Put32(b, 45, offset());
  // Only the face text has a stored offset; the second text is reached by passing the face's NUL.
  b += s.face + '\0' + s.second + '\0';
  if (!s.noId) {
    Put32(b, 79, offset());
    b += s.id + '\0';
  }
  if (!s.extent.empty()) {
    Put32(b, 63, offset());
    for (uint16_t w : s.extent) Append16(b, w);
  }
  // A count that is set, even to 0, forces the table out, and it may disagree with the pairs that
  // follow.
  if (!s.kerning.empty() || s.kerningCount) {
    Put32(b, 71, offset());
    Append16(b, s.kerningCount.value_or(static_cast<uint16_t>(s.kerning.size())));
    for (const auto& [first, second, amount] : s.kerning) {
      b += static_cast<char>(first);
      b += static_cast<char>(second);
      Append16(b, static_cast<uint16_t>(amount));
    }
  }
  if (!s.ranges.empty() || !s.arrays.empty() || !s.pairs.empty()) {
    const uint32_t x = offset();
    Put32(b, 83, x);
    b += std::string(18, '\0');  // X+0 value, X+6 R, X+10 A, X+14 P
    if (!s.ranges.empty()) {
      // `x` is relative to the header, so kBase is added back to index the string. A table that is
      // not given keeps offset 0.
      Put32(b, kBase + x + 6, offset());
      Append16(b, static_cast<uint16_t>(s.ranges.size()));
      for (const auto& r : s.ranges) {
        Append16(b, r.first);
        Append16(b, r.last);
        Append16(b, r.width);
      }
    }
    if (!s.arrays.empty()) {
      Put32(b, kBase + x + 10, offset());
      Append32(b, 0);
      Append16(b, static_cast<uint16_t>(s.arrays.size()));
      const size_t entries = b.size();
      // All entries are reserved before any widths, so each width list lands behind the whole
      // entry table: with two arrays the first list starts 16 bytes after `entries`.
      b += std::string(8 * s.arrays.size(), '\0');
      for (size_t i = 0; i < s.arrays.size(); ++i) {
        Put16(b, entries + 8 * i, s.arrays[i].first);
        Put16(b, entries + 8 * i + 2, s.arrays[i].last);
        Put32(b, entries + 8 * i + 4, offset());
        for (uint16_t w : s.arrays[i].widths) Append16(b, w);
      }
    }
    if (!s.pairs.empty()) {
      Put32(b, kBase + x + 14, offset());
      Append16(b, static_cast<uint16_t>(s.pairs.size()));
      for (const auto& [code, width] : s.pairs) {
        Append16(b, code);
        Append16(b, width);
      }
    }
  }
  return b;
}

DdFont MakeFontRecord(const DeviceFontSpec& spec, const std::string& secondName, const std::string& fontName,
                      uint16_t symbolSet) {
  DdFont font;
  font.name = DdText::Plain(spec.face);
  font.secondName = DdText::Plain(secondName);
  font.fontData = MakeDeviceFontData(spec);
  // Without a font name the record gets no rows, and `symbolSet` is ignored.
  if (!fontName.empty()) font.rows = {DdValue::Text(fontName), DdValue::U16(symbolSet)};
  return font;
}

}  // namespace render::testing
