// kp-fuzz-link: renderhook_core
// Any bytes as a TrueType file (a single font, or a collection whose face is
// looked up by name) through what the font download reads of it: the table
// directory, the "GT" font header in both table sets, and for a fixed run
// of glyph indexes the outlines, the metrics and the components of
// composite glyphs, followed as the download follows them (bounded depth,
// no glyph twice on a path). Nothing may be read outside the file (the
// sanitizers), every call must end, and what is built must be as long as
// it says.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "compat/memory.h"
#include "render/pclxl/truetype_font.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

int Walk(const render::TrueTypeFontInfo& info, WORD glyph, WORD* path, int depth) {
  if (depth >= render::kMaxCompositeDepth) return -1;
  for (int i = 0; i < depth; ++i)
    if (path[i] == glyph) return -1;
  path[depth] = glyph;
  DWORD length = 0;
  const BYTE* data = nullptr;
  bool composite = false;
  if (render::LocateGlyphData(info, glyph, &length, &data, &composite) != 0) return -1;
  Check(length == 0 || (data >= info.file && data + length <= info.file + info.fileSize));
  WORD advance = 0;
  int16_t bearing = 0;
  render::ReadHorizontalMetrics(info, glyph, &advance, &bearing);
  for (const bool metrics : {false, true}) {
    DWORD size = 0;
    BYTE* bytes = render::BuildTrueTypeCharData(glyph, data, length, metrics, advance, bearing, &size);
    if (bytes) {
      Check(size == length + (metrics ? 10u : 6u));
      GlobalFree(bytes);
    }
  }
  if (!composite) return 0;
  WORD components[64];
  DWORD count = 0;
  if (render::ReadGlyphComponents(data, length, components, 64, &count) != 0) return -1;
  for (DWORD i = 0; i < count; ++i)
    if (Walk(info, components[i], path, depth + 1) != 0) return -1;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  static const char16_t* const kFaces[] = {u"", u"DejaVu Sans", u"A"};
  for (const char16_t* face : kFaces) {
    render::TrueTypeFontInfo info{};
    if (render::ParseTrueTypeFontFile(data, static_cast<DWORD>(size), face, &info) != 0) continue;
    for (const render::TrueTypeTable& t : info.tables) {
      if (t.tag == render::kTrueTypeTableEnd) break;
      Check(t.data >= data && t.data + t.length <= data + size);
    }
    for (const bool withoutMetrics : {false, true}) {
      DWORD headerSize = 0;
      BYTE* header = render::BuildTrueTypeFontHeader(info, withoutMetrics, 590, 1024, &headerSize);
      if (!header) continue;
      Check(headerSize >= 32);
      const DWORD segment = (DWORD(header[10]) << 24) | (DWORD(header[11]) << 16) | (DWORD(header[12]) << 8) | header[13];
      Check(segment + 20 == headerSize);
      Check(header[headerSize - 6] == 0xFF && header[headerSize - 5] == 0xFF);
      GlobalFree(header);
    }
    static const WORD kRun[] = {0, 1, 2, 3, 36, 68, 255, 1000, 0xFFFF};
    for (WORD g : kRun) {
      WORD path[render::kMaxCompositeDepth];
      Walk(info, g, path, 0);
    }
  }
  return 0;
}
