// kp-fuzz-link: renderhook_core
// Any bytes as the font data of a device font, as the glyph-set resource
// of the Shift-JIS fonts, or as the printer data's font substitution table.
// The first byte chooses; below 0x80:
//   even: the rest is a font data block: its width table answers every
//         single-byte code and a spread of double-byte codes, the PDEV's
//         record is made of it (widths, metrics, kerning pairs, the copy)
//         and the font-data query answers its glyph metrics and extents
//         through an upright transform;
//   odd:  the rest is a glyph-set resource, made into a glyph set;
// from 0x80 on, the rest is a substitution table ("FontSubTable"):
//   even: the table read from the bytes holds only whole pairs of
//         NUL-terminated strings found at the start of the bytes, in their
//         order, and ends with its empty string inside its block; every key
//         of it finds the value of its first occurrence;
//   odd:  the same, and the bytes cut at every length from 0 to 64 give
//         the start of the whole table.
// Nothing is read outside the bytes (AddressSanitizer), every loop ends,
// the metrics stay inside their record and nothing leaks.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compat/engine_fonts.h"
#include "compat/windows.h"
#include "render/entry/device_font_data.h"
#include "render/entry/device_font_tables.h"
#include "render/entry/device_fonts.h"
#include "render/entry/render_pdev.h"
#include "render/pclxl/font_substitution.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void FontData(const BYTE* data, DWORD size) {
  if (size > render::kDeviceFontDataPrefix) {
    render::DeviceFontWidthTable table{};
    Check(render::ParseDeviceFontHeader(data + render::kDeviceFontDataPrefix, &table,
                                        size - render::kDeviceFontDataPrefix) == 0);
    for (DWORD code = 0; code < 0x10000; code += code < 0x100 ? 1 : 97) {
      render::GetDeviceFontCharWidth(&table, static_cast<WORD>(code));
    }
  }
  render::RenderPdev pdev{};
  pdev.LeadMarker = pdev.TrailMarker = render::kRenderPdevMarker;
  pdev.Heap = HeapCreate(0, 8192, 0);
  Check(pdev.Heap != nullptr);
  render::DeviceFontRecord* record = render::CreateDeviceFontInfo(&pdev, data, size);
  if (record) {
    const IFIMETRICS* metrics = render::DeviceFontMetrics(record);
    Check(record->metricsOffset + metrics->cjThis <= render::kDeviceFontKerningOffset);
    Check(record->dataOffset + record->dataSize <= record->size);
    render::DeviceFontRecord* fonts[1] = {record};
    pdev.DeviceFonts = fonts;
    pdev.DeviceFontCount = 1;
    render::COemPdev owner;
    owner.RenderPdev = &pdev;
    DEVOBJ devobj{};
    devobj.pdevOEM = &owner;
    compat::FontRealization how;
    how.xform = compat::EmTransform(50, 1000);
    std::unique_ptr<compat::EngineFont> font = compat::EngineFont::Device(1, *metrics, how);
    for (HGLYPH glyph : {0x20u, 0x41u, 0xFFu, 0x8140u, 0xFFFFu}) {
      GLYPHDATA g{};
      render::QueryDeviceFontData(reinterpret_cast<DHPDEV>(&devobj), font->fo(), QFD_GLYPHANDBITMAP, glyph, &g,
                                  nullptr, 0);
    }
    FD_DEVICEMETRICS extents{};
    Check(render::QueryDeviceFontData(reinterpret_cast<DHPDEV>(&devobj), font->fo(), QFD_MAXEXTENTS, 0, nullptr,
                                      &extents, sizeof extents) == 124);
    owner.RenderPdev = nullptr;
  }
  HeapDestroy(pdev.Heap);
}

void GlyphSetResource(const BYTE* data, DWORD size) {
  FD_GLYPHSET* set = render::BuildResourceGlyphSet(data, size);
  if (!set) return;
  const auto* begin = reinterpret_cast<const BYTE*>(set);
  for (ULONG r = 0; r < set->cRuns; ++r) {
    const WCRUN& run = set->awcrun[r];
    if (run.cGlyphs == 0) continue;
    const auto* last = reinterpret_cast<const BYTE*>(run.phg + run.cGlyphs);
    Check(reinterpret_cast<const BYTE*>(run.phg) > begin && last <= begin + set->cjThis);
  }
  GlobalFree(set);
}

using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;

// The pairs of a table, checked to stay inside its block and to end with
// the empty string there.
Pairs PairsOf(const render::FontSubstitutionTable* table) {
  Check(table != nullptr);
  const WCHAR* list = render::FontSubstitutionList(table);
  const size_t chars = table->bytes / sizeof(WCHAR);
  Pairs pairs;
  size_t at = 0;
  auto next = [&](std::u16string& s) {
    s.clear();
    while (at < chars && list[at]) s.push_back(list[at++]);
    Check(at < chars);  // every string ends inside the block
    ++at;
  };
  for (;;) {
    std::u16string key, value;
    next(key);
    if (key.empty()) return pairs;
    next(value);
    pairs.emplace_back(std::move(key), std::move(value));
  }
}

Pairs ReadTable(const uint8_t* data, size_t size) {
  render::FontSubstitutionTable* table = render::ReadFontSubstitutionTable(
      data, static_cast<DWORD>(size), render::kFontSubstitutionFromPrinterData);
  Pairs pairs = PairsOf(table);
  Check(table->source == render::kFontSubstitutionFromPrinterData);
  // The pairs are the input's first strings, character by character.
  std::u16string joined;
  for (const auto& [k, v] : pairs) joined += k + u'\0' + v + u'\0';
  Check(joined.size() * 2 <= size);
  for (size_t i = 0; i < joined.size(); ++i)
    Check(joined[i] == static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8)));
  for (size_t i = 0; i < pairs.size(); ++i) {
    const WCHAR* value = render::FindMultiSzValue(render::FontSubstitutionList(table), pairs[i].first.c_str());
    size_t first = 0;
    while (pairs[first].first != pairs[i].first) ++first;
    Check(value != nullptr && pairs[first].second == value);
  }
  render::FreeFontSubstitutionTable(table);
  return pairs;
}

void SubstitutionTable(const uint8_t* bytes, size_t count, bool cuts) {
  const Pairs whole = ReadTable(bytes, count);
  if (!cuts) return;
  for (size_t cut = 0; cut <= 64 && cut <= count; ++cut) {
    const Pairs part = ReadTable(bytes, cut);
    Check(part.size() <= whole.size());
    for (size_t i = 0; i < part.size(); ++i) Check(part[i] == whole[i]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  const auto* bytes = reinterpret_cast<const BYTE*>(data) + 1;
  const auto rest = static_cast<DWORD>(size - 1);
  // Copies of exactly the bytes given, so that a read past them is caught.
  std::vector<BYTE> copy(bytes, bytes + rest);
  if (data[0] >= 0x80) {
    SubstitutionTable(copy.data(), rest, data[0] % 2 == 1);
  } else if (data[0] % 2 == 0) {
    FontData(copy.empty() ? nullptr : copy.data(), rest);
  } else {
    GlyphSetResource(copy.empty() ? nullptr : copy.data(), rest);
  }
  return 0;
}
