// Test support: small TrueType files made table by table, for the cases a
// real font does not show (a missing table, a huge one, composite glyphs
// that name themselves, collections, tables that point outside the file).
//
//   SfntBuilder font;
//   font.Table("maxp", Maxp(3)).Table("head", Head(0)).Table("hhea", Hhea(3));
//   font.Glyphs({SimpleGlyph(), {}, CompositeGlyph({0})});
//   std::vector<uint8_t> bytes = font.Bytes();
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace render::testing {

using ByteVector = std::vector<uint8_t>;

inline void Put16(ByteVector& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x >> 8));
  v.push_back(static_cast<uint8_t>(x));
}
inline void Put32(ByteVector& v, uint32_t x) {
  Put16(v, x >> 16);
  Put16(v, x & 0xFFFF);
}

// "maxp" of version 0.5 with `glyphs` glyphs.
inline ByteVector Maxp(uint16_t glyphs) {
  ByteVector v;
  Put32(v, 0x00005000);
  Put16(v, glyphs);
  return v;
}
// "head" (54 bytes) with indexToLocFormat `format`.
inline ByteVector Head(uint16_t format) {
  ByteVector v(54, 0);
  v[0] = 0; v[1] = 1;  // version 1.0
  v[18] = 0x08;        // unitsPerEm 2048
  v[50] = static_cast<uint8_t>(format >> 8);
  v[51] = static_cast<uint8_t>(format);
  return v;
}
// "hhea" (36 bytes) with `metrics` full metrics entries.
inline ByteVector Hhea(uint16_t metrics) {
  ByteVector v(36, 0);
  v[1] = 1;
  v[34] = static_cast<uint8_t>(metrics >> 8);
  v[35] = static_cast<uint8_t>(metrics);
  return v;
}
// A simple glyph of one contour (10 header bytes and `extra` more).
inline ByteVector SimpleGlyph(size_t extra = 6, uint8_t fill = 0x11) {
  ByteVector v;
  Put16(v, 1);
  for (int i = 0; i < 4; ++i) Put16(v, 0);
  v.insert(v.end(), extra, fill);
  return v;
}
// A composite glyph of `components`, each with word arguments.
inline ByteVector CompositeGlyph(std::initializer_list<uint16_t> components) {
  ByteVector v;
  Put16(v, 0xFFFF);
  for (int i = 0; i < 4; ++i) Put16(v, 0);
  size_t left = components.size();
  for (uint16_t c : components) {
    Put16(v, 0x0001 | (--left ? 0x0020 : 0));  // word arguments, more follow
    Put16(v, c);
    Put32(v, 0);
  }
  return v;
}

class SfntBuilder {
 public:
  SfntBuilder& Table(const std::string& tag, ByteVector data) {
    tables_[tag] = std::move(data);
    return *this;
  }
  // "glyf" and long "loca" of these glyphs (each padded to 4 bytes).
  SfntBuilder& Glyphs(const std::vector<ByteVector>& glyphs) {
    ByteVector glyf, loca;
    for (const ByteVector& g : glyphs) {
      Put32(loca, static_cast<uint32_t>(glyf.size()));
      glyf.insert(glyf.end(), g.begin(), g.end());
      while (glyf.size() % 4) glyf.push_back(0);
    }
    Put32(loca, static_cast<uint32_t>(glyf.size()));
    tables_["glyf"] = glyf;
    tables_["loca"] = loca;
    return *this;
  }
  // The font with a minimal head, hhea and maxp unless set, `glyphs`
  // glyphs and long offsets.
  static SfntBuilder Minimal(const std::vector<ByteVector>& glyphs) {
    SfntBuilder b;
    b.Table("head", Head(1)).Table("hhea", Hhea(static_cast<uint16_t>(glyphs.size())));
    b.Table("maxp", Maxp(static_cast<uint16_t>(glyphs.size())));
    ByteVector hmtx;
    for (size_t i = 0; i < glyphs.size(); ++i) {
      Put16(hmtx, static_cast<uint32_t>(100 + i));  // advance
      Put16(hmtx, static_cast<uint32_t>(10 + i));   // left side bearing
    }
    b.Table("hmtx", hmtx).Table("cvt ", ByteVector{0, 1, 0, 2}).Table("fpgm", ByteVector{0xB0, 0x01});
    b.Table("prep", ByteVector{0xB0, 0x02, 0x01});
    b.Glyphs(glyphs);
    return b;
  }
  void Drop(const std::string& tag) { tables_.erase(tag); }

  // The file: offset table, directory in tag order, the tables (padded).
  ByteVector Bytes(uint32_t base = 0) const {
    ByteVector v;
    Put32(v, 0x00010000);
    Put16(v, static_cast<uint32_t>(tables_.size()));
    Put16(v, 0); Put16(v, 0); Put16(v, 0);
    uint32_t offset = base + 12 + 16 * static_cast<uint32_t>(tables_.size());
    ByteVector body;
    for (const auto& [tag, data] : tables_) {
      for (char c : tag) v.push_back(static_cast<uint8_t>(c));
      Put32(v, 0);
      Put32(v, offset + static_cast<uint32_t>(body.size()));
      Put32(v, static_cast<uint32_t>(data.size()));
      body.insert(body.end(), data.begin(), data.end());
      while (body.size() % 4) body.push_back(0);
    }
    v.insert(v.end(), body.begin(), body.end());
    return v;
  }

 private:
  std::map<std::string, ByteVector> tables_;
};

// A "name" table with one full name (platform 3, name 4) in UTF-16.
inline ByteVector NameTable(const std::u16string& fullName) {
  ByteVector v;
  Put16(v, 0);
  Put16(v, 1);
  Put16(v, 6 + 12);
  Put16(v, 3); Put16(v, 1); Put16(v, 0x409); Put16(v, 4);
  Put16(v, static_cast<uint32_t>(fullName.size() * 2));
  Put16(v, 0);
  for (char16_t c : fullName) Put16(v, c);
  return v;
}

// A collection of the fonts: "ttcf", version, count, offsets, then each
// font's bytes (built for its place in the file).
inline ByteVector Collection(const std::vector<SfntBuilder>& fonts) {
  ByteVector v;
  Put32(v, 0x74746366);
  Put32(v, 0x00010000);
  Put32(v, static_cast<uint32_t>(fonts.size()));
  uint32_t at = 12 + 4 * static_cast<uint32_t>(fonts.size());
  std::vector<ByteVector> parts;
  for (const SfntBuilder& f : fonts) {
    Put32(v, at);
    parts.push_back(f.Bytes(at));
    at += static_cast<uint32_t>(parts.back().size());
  }
  for (const ByteVector& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

}  // namespace render::testing
