/*
 * Writes a version resource as nested, length-prefixed nodes in one growing byte vector, and
 * prints such bytes as hex text. BuildVersionBlock opens a node, appends its value or child nodes
 * and then closes it, so a Close must come after everything inside that node. An open node is
 * known by its start offset, which stays valid when the vector reallocates.
 */
#include "compat/testing/version_block.h"

namespace compat::testing {
namespace {

// Counts from the start of `out`, so the alignment is relative to the block and not to a memory
// address.
void Pad(std::vector<BYTE>& out) {
  while (out.size() % 4) out.push_back(0);
}
void PutWord(std::vector<BYTE>& out, WORD value) {
  out.push_back(static_cast<BYTE>(value & 0xFF));
  out.push_back(static_cast<BYTE>(value >> 8));
}
void PutText(std::vector<BYTE>& out, const std::u16string& text) {
  for (char16_t c : text) PutWord(out, c);
  PutWord(out, 0);
}

struct Builder {
  std::vector<BYTE> out;
  size_t Open(const std::u16string& key, WORD valueLength, bool text) {
    Pad(out);
    const size_t start = out.size();
    PutWord(out, 0);
    PutWord(out, valueLength);
    PutWord(out, text ? 1 : 0);
    PutText(out, key);
    Pad(out);
    return start;
  }
  void Close(size_t start) {
    // Covers header, key, inner padding and contents, but not the padding a later Open adds.
    // "Translation" with one pair: 6 header bytes and 24 of key make 30, padded to 32, plus 4 of
    // value gives 36.
    const size_t length = out.size() - start;
    out[start] = static_cast<BYTE>(length & 0xFF);
    out[start + 1] = static_cast<BYTE>(length >> 8);
  }
  void Value(const void* bytes, size_t size) {
    const auto* first = static_cast<const BYTE*>(bytes);
    out.insert(out.end(), first, first + size);
  }
};

}  // namespace

std::vector<BYTE> BuildVersionBlock(const VersionBlockSpec& spec) {
  Builder b;
  const size_t root = b.Open(u"VS_VERSION_INFO", sizeof(VS_FIXEDFILEINFO), false);
  VS_FIXEDFILEINFO fixed{};
  fixed.dwSignature = VS_FFI_SIGNATURE;
  fixed.dwStrucVersion = 0x00010000;
  fixed.dwFileVersionMS = spec.fileVersionMS;
  fixed.dwFileVersionLS = spec.fileVersionLS;
  fixed.dwProductVersionMS = spec.productVersionMS;
  fixed.dwProductVersionLS = spec.productVersionLS;
  b.Value(&fixed, sizeof(fixed));
  if (!spec.tables.empty()) {
    const size_t strings = b.Open(u"StringFileInfo", 0, true);
    for (const VersionStrings& table : spec.tables) {
      const size_t t = b.Open(table.table, 0, true);
      for (const auto& [name, value] : table.values) {
        // A text value's length is in characters, the ending zero included: "1.0" gives 4, though
        // it fills 8 bytes.
        const size_t v = b.Open(name, static_cast<WORD>(value.size() + 1), true);
        PutText(b.out, value);
        b.Close(v);
      }
      b.Close(t);
    }
    b.Close(strings);
  }
  if (!spec.translations.empty()) {
    const size_t vars = b.Open(u"VarFileInfo", 0, true);
    // A binary value's length is in bytes: two pairs give 8.
    const size_t var = b.Open(u"Translation", static_cast<WORD>(4 * spec.translations.size()), false);
    for (const auto& [language, codePage] : spec.translations) {
      PutWord(b.out, language);
      PutWord(b.out, codePage);
    }
    b.Close(var);
    b.Close(vars);
  }
  b.Close(root);
  return b.out;
}

std::string VersionResourceText(const std::vector<BYTE>& block) {
  static const char kHex[] = "0123456789abcdef";
  std::string text = "RESOURCE VERSION 1 HEX\n";
  for (size_t i = 0; i < block.size(); ++i) {
    text += kHex[block[i] >> 4];
    text += kHex[block[i] & 15];
    // The last byte ends its line even when the line is short: 40 bytes print as lines of 32 and
    // 8.
    text += (i % 32 == 31 || i + 1 == block.size()) ? '\n' : ' ';
  }
  text += "END\n";
  return text;
}

}  // namespace compat::testing
