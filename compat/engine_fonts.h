// The engine's factory of font objects, for the host and tests that play the
// graphics engine in front of a driver's text functions: realized fonts
// (FONTOBJ) of a device face or of a TrueType file rasterized with FreeType,
// and strings (STROBJ) over them. The callbacks of compat/winddi_font.h work
// on the objects made here and refuse any other.
//
// Objects may be made and used on any thread; one object is used by one
// thread at a time.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compat/winddi_font.h"

namespace compat {

// How a font is realized: the transform from design units to device pixels
// (y down; eDx and eDy are not used), the device's resolution and the
// simulations the engine applies (FO_SIM_BOLD, FO_SIM_ITALIC).
struct FontRealization {
  XFORML xform{1, 0, 0, 1, 0, 0};
  LONG dpiX = 600;
  LONG dpiY = 600;
  FLONG simulations = 0;
};

// The upright transform that makes one em `pixels` device pixels high.
KP_API XFORML EmTransform(double pixels, LONG unitsPerEm);

class KP_API EngineFont {
 public:
  // A font of the device: face index `iFace` (from 1), with the metrics the
  // driver gave for it (copied: cjThis bytes, at least the structure).
  static std::unique_ptr<EngineFont> Device(ULONG iFace, const IFIMETRICS& metrics, const FontRealization& how);
  // A TrueType font read from a host file (face `faceIndex` of a
  // collection). Null when the file cannot be read or FreeType does not take
  // it as a scalable font; *error (when given) then says why.
  static std::unique_ptr<EngineFont> TrueType(const std::filesystem::path& file, const FontRealization& how,
                                              long faceIndex = 0, std::string* error = nullptr);

  ~EngineFont();
  EngineFont(const EngineFont&) = delete;
  EngineFont& operator=(const EngineFont&) = delete;

  FONTOBJ* fo();
  const IFIMETRICS& metrics() const;
  const FontRealization& realization() const;

  // TrueType fonts: the glyph index of a character (0 when the font lacks
  // it); device fonts: always 0.
  HGLYPH GlyphOf(char16_t c) const;
  // The glyph's data as FONTOBJ_cGetGlyphs gives it; null for a device font
  // or a glyph the font does not have.
  const GLYPHDATA* Glyph(HGLYPH hg);

  struct Impl;

 private:
  explicit EngineFont(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// What a string is made of. glyphs, positions and text have one entry per
// glyph (text may be empty: pwszOrg is then null).
struct StringLayout {
  std::vector<HGLYPH> glyphs;
  std::vector<POINTL> positions;  // each glyph's origin, device pixels
  std::u16string text;
  FLONG flAccel = 0;
  ULONG ulCharInc = 0;
  RECTL rclBkGround{0, 0, 0, 0};
  // True: STROBJ.pgp holds every glyph at once; false: pgp is null and the
  // glyphs come through STROBJ_bEnum only.
  bool positionsInObject = false;
  // Glyphs per STROBJ_bEnum batch (0: all in one).
  ULONG batch = 0;
  // True: each GLYPHPOS carries the glyph's bitmap (pgdf) when the font has
  // one, as for a driver that asked for glyph bits.
  bool withGlyphBits = false;
};

// The string `text` set with a TrueType font from `origin` (device pixels):
// one glyph per UTF-16 unit, each origin the previous one plus its advance
// (rounded to pixels), SO_HORIZONTAL when the font's baseline is horizontal,
// ulCharInc the advance of a fixed-pitch horizontal font, and rclBkGround
// the box from the ascender to the descender along the advances. For a
// device font the glyphs are 0 and the origins all `origin`.
KP_API StringLayout LayOutString(EngineFont& font, std::u16string_view text, POINTL origin);

class KP_API EngineString {
 public:
  // Null when the layout's glyphs, positions and text (when given) differ in
  // length.
  static std::unique_ptr<EngineString> Make(const StringLayout& layout, EngineFont* font = nullptr);
  ~EngineString();
  EngineString(const EngineString&) = delete;
  EngineString& operator=(const EngineString&) = delete;

  STROBJ* so();

  struct Impl;

 private:
  explicit EngineString(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace compat
