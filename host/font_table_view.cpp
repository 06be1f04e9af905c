/*
 * Prints font substitution tables as text, one `"name" -> "name"` line per pair under a heading
 * that gives the entry count. One table is read from the printer's stored data as raw bytes and
 * decoded first; the other arrives as a ready map. Decoding tolerates damaged data, and the
 * heading then says the table was not closed.
 */
#include "host/font_table_view.h"

#include <memory>

#include "compat/codepage.h"
#include "framework/platform/printer_data.h"

namespace kphost {

namespace {

std::string Quoted(const std::u16string& text) {
  std::string quoted(1, '"');
  quoted += compat::Utf16ToUtf8(text);
  quoted += '"';
  return quoted;
}

}  // namespace

// The bytes are little-endian UTF-16 strings, each ending in a zero unit, taken in twos; an empty
// first string closes the table. The units A 0 B 0 0 give one pair and set `complete`; without the
// last 0 the pair is still returned but `complete` stays false.
std::vector<std::pair<std::u16string, std::u16string>> DecodeFontSubTable(const std::vector<BYTE>& bytes,
                                                                            bool& complete) {
  std::vector<std::pair<std::u16string, std::u16string>> pairs;
  complete = false;
  // Rounds down, so an odd last byte is ignored and `2 * at + 1` stays in range.
  const size_t chars = bytes.size() / 2;
  size_t at = 0;
  // The string from `at` up to its terminator; false when the data ends
  // first.
  const auto next = [&](std::u16string& text) {
    text.clear();
    for (; at < chars; ++at) {
      const char16_t c = static_cast<char16_t>(bytes[2 * at] | (bytes[2 * at + 1] << 8));
      if (c == u'\0') {
        ++at;
        return true;
      }
      text.push_back(c);
    }
    return false;
  };
  while (at < chars) {
    std::u16string trueType, file;
    if (!next(trueType)) break;
    // Only an empty first string ends the table; an empty second one is kept as part of its pair.
    if (trueType.empty()) {
      complete = true;
      break;
    }
    // A pair cut off before its second terminator is dropped.
    if (!next(file)) break;
    pairs.emplace_back(std::move(trueType), std::move(file));
  }
  return pairs;
}

void PrintStoredFontSubTable(HANDLE printer, std::ostream& out) {
  DWORD size = 0;
  const std::unique_ptr<BYTE[]> data = Kppf::ReadPrinterDataBlob(printer, u"FontSubTable", size);
  if (!data) {
    out << "font substitution table: none stored\n";
    return;
  }
  const std::vector<BYTE> bytes(data.get(), data.get() + size);
  bool complete = false;
  const auto pairs = DecodeFontSubTable(bytes, complete);
  out << "font substitution table (printer data \"FontSubTable\", " << size << " bytes, \"FontSubTableSize\" ";
  DWORD stated = 0;
  // The separately stored size is only shown beside the actual byte count, so a mismatch is
  // visible; decoding doesn't use it.
  if (Kppf::GetPrinterDataDword(printer, u"", u"FontSubTableSize", stated)) {
    out << stated;
  } else {
    out << "missing";
  }
  out << "): " << pairs.size() << (pairs.size() == 1 ? " entry" : " entries") << (complete ? "" : ", not closed")
      << "\n";
  for (const auto& [trueType, file] : pairs) out << "  " << Quoted(trueType) << " -> " << Quoted(file) << "\n";
}

void PrintCoreFontSubTable(const std::map<std::u16string, std::u16string>& fonts, std::ostream& out) {
  out << "font substitution table (the PostScript core driver's): " << fonts.size()
      << (fonts.size() == 1 ? " entry" : " entries") << "\n";
  // The map yields its entries sorted by key, unlike the stored table, which prints in stored
  // order.
  for (const auto& [trueType, device] : fonts) out << "  " << Quoted(trueType) << " -> " << Quoted(device) << "\n";
}

}  // namespace kphost
