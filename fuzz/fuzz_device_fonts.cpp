// kp-fuzz-link: renderhook_core
// Any bytes as the font data of a device font or as the glyph-set resource
// of the Shift-JIS fonts. The first byte chooses:
//   even: the rest is a font data block: its width table answers every
//         single-byte code and a spread of double-byte codes, the PDEV's
//         record is made of it (widths, metrics, kerning pairs, the copy)
//         and the font-data query answers its glyph metrics and extents
//         through an upright transform;
//   odd:  the rest is a glyph-set resource, made into a glyph set.
// Nothing is read outside the bytes (AddressSanitizer), every loop ends,
// the metrics stay inside their record and nothing leaks.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "compat/engine_fonts.h"
#include "compat/windows.h"
#include "render/entry/device_font_data.h"
#include "render/entry/device_font_tables.h"
#include "render/entry/device_fonts.h"
#include "render/entry/render_pdev.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  const auto* bytes = reinterpret_cast<const BYTE*>(data) + 1;
  const auto rest = static_cast<DWORD>(size - 1);
  // Copies of exactly the bytes given, so that a read past them is caught.
  std::vector<BYTE> copy(bytes, bytes + rest);
  if (data[0] % 2 == 0) {
    FontData(copy.empty() ? nullptr : copy.data(), rest);
  } else {
    GlyphSetResource(copy.empty() ? nullptr : copy.data(), rest);
  }
  return 0;
}
