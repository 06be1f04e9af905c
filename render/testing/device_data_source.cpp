/*
 * Reads a line-based text description of a device-data pair and replays it as calls on a
 * DeviceDataWriter. A line is split into tokens, a cursor walks over them, and the parser picks
 * the statement, while small nested readers turn the rest into numbers, bytes, texts, typed values
 * and lists. A record spans several lines: its body stays in the parser while field lines fill it
 * through a table of names and pointers, and it reaches the writer at its end line. A mistake is
 * thrown as a SourceError, which stops the parse and becomes a message with the line number.
 */
#include "render/testing/device_data_source.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>
#include <type_traits>
#include <variant>
#include <vector>

namespace render::testing {
namespace {

// A bad line: what is wrong with it (the caller adds the line number).
struct SourceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The type keeps a quoted "end" apart from the word end. A Word holds at least one character,
// which IsNumberWord relies on; a Quoted text may be empty.
struct Token {
  enum Type { Word, Quoted, Punct } type;
  std::string text;  // a quoted text's bytes with its escapes resolved
};

// Gives 0 to 15 for a digit in either case, and -1 for another character, which callers must test
// before they combine two digits.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One line's tokens: words, quoted texts and the punctuation ( ) [ ] { } = +=
// *; commas and blanks separate, '#' ends the line.
std::vector<Token> Tokenize(std::string_view line) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    // A carriage return counts as a blank, so lines ending in CRLF parse the same. Commas leave no
    // token either: ref(1, 100) and ref(1 100) are equal to the parser.
    if (c == ' ' || c == '\t' || c == '\r' || c == ',') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      std::string text;
      ++i;
      // The loop takes characters up to the closing quote, so a '#' or a comma inside is plain
      // text. A quoted text cannot go on to the next line.
      for (;;) {
        if (i >= line.size()) throw SourceError("a quoted text is not closed");
        const char d = line[i++];
        if (d == '"') break;
        if (d != '\\') {
          text.push_back(d);
          continue;
        }
        if (i >= line.size()) throw SourceError("a quoted text ends in a lone backslash");
        const char e = line[i++];
        if (e == '0') {
          text.push_back('\0');
        } else if (e == '"' || e == '\\') {
          text.push_back(e);
        } else if (e == 'x' && i + 1 < line.size() && HexDigit(line[i]) >= 0 && HexDigit(line[i + 1]) >= 0) {
          // Exactly two digits are taken: \x41 is the byte 'A', and \x414 is 'A' followed by the
          // character 4. With fewer than two the escape is refused.
          text.push_back(static_cast<char>(HexDigit(line[i]) * 16 + HexDigit(line[i + 1])));
          i += 2;
        } else {
          throw SourceError(std::string("unknown escape \\") + e + " in a quoted text");
        }
      }
      out.push_back({Token::Quoted, std::move(text)});
    } else if (c == '+' && i + 1 < line.size() && line[i + 1] == '=') {
      // A plus sign is accepted just in this pair, so a number written as 1e+5 is an error.
      out.push_back({Token::Punct, "+="});
      i += 2;
    } else if (std::string_view("()[]{}=*").find(c) != std::string_view::npos) {
      out.push_back({Token::Punct, std::string(1, c)});
      ++i;
    } else {
      // The minus sign and the dot belong to words, so that cdd-header, -5 and 1.5 stay single
      // tokens. The cast to unsigned char is needed because isalnum is undefined for negative
      // values.
      const size_t start = i;
      while (i < line.size() && (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_' ||
                                 line[i] == '-' || line[i] == '.')) {
        ++i;
      }
      // Nothing was consumed, so without this throw the outer loop would stay on the same
      // character forever.
      if (i == start) throw SourceError(std::string("unexpected character '") + c + "'");
      out.push_back({Token::Word, std::string(line.substr(start, i - start))});
    }
  }
  return out;
}

// A token as the error messages show it.
std::string Shown(const Token& t) { return t.type == Token::Quoted ? "\"" + t.text + "\"" : t.text; }

// Reads a line's tokens in order. It keeps a reference to the vector, which must outlive it. The
// peeking methods leave the position alone and give null or false at the end of the line; the
// reading ones step forward and throw when the line ends early or the token is of the wrong sort.
// The `what` texts are the wording of those errors.
class Cursor {
 public:
  explicit Cursor(const std::vector<Token>& t, size_t from = 0) : t_(t), at_(from) {}
  bool AtEnd() const { return at_ >= t_.size(); }
  const Token* Peek() const { return AtEnd() ? nullptr : &t_[at_]; }
  bool PeekPunct(const char* p) const { return !AtEnd() && t_[at_].type == Token::Punct && t_[at_].text == p; }
  const Token& Next(const char* what) {
    if (AtEnd()) throw SourceError(std::string("the line ends where ") + what + " should follow");
    return t_[at_++];
  }
  void Expect(const char* p) {
    const Token& t = Next((std::string("'") + p + "'").c_str());
    if (t.type != Token::Punct || t.text != p) throw SourceError(std::string("'") + p + "' expected, found '" + Shown(t) + "'");
  }
  std::string Word(const char* what) {
    const Token& t = Next(what);
    if (t.type != Token::Word) throw SourceError(std::string(what) + " expected, found '" + Shown(t) + "'");
    return t.text;
  }
  void ExpectEnd() const {
    if (!AtEnd()) throw SourceError("unexpected '" + Shown(t_[at_]) + "' after the value");
  }

 private:
  const std::vector<Token>& t_;
  size_t at_;
};

// Takes decimal or 0x numbers with an optional leading minus, so "-0x10" is -16. The whole word
// must be used up: "12ab" and a lone "0x" are not numbers, nor is a value too large for 64 bits.
int64_t NumberOf(const std::string& w, int64_t min, int64_t max) {
  std::string_view s = w;
  bool negative = false;
  if (!s.empty() && s[0] == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  uint64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) throw SourceError("'" + w + "' is not a number");
  // The size is capped at 2^40 before the sign is applied, so the casts to int64_t keep the value.
  // The ranges asked for in this parser fit well below that cap.
  if (v > (uint64_t{1} << 40)) throw SourceError(w + " is out of range " + std::to_string(min) + " to " + std::to_string(max));
  const int64_t n = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  if (n < min || n > max) throw SourceError(w + " is out of range " + std::to_string(min) + " to " + std::to_string(max));
  return n;
}

int64_t Number(Cursor& c, int64_t min, int64_t max) { return NumberOf(c.Word("a number"), min, max); }

// Looks at the first character alone, to choose between numbers and texts; whether the word is a
// valid number is left to NumberOf.
bool IsNumberWord(const Token* t) {
  return t != nullptr && t->type == Token::Word && (std::isdigit(static_cast<unsigned char>(t->text[0])) || t->text[0] == '-');
}

// Appends the low `bytes` bytes of v, lowest first: 258 in two bytes gives 02 01. Higher bits are
// dropped, so callers check the range first.
void AppendLe(std::string& b, uint64_t v, int bytes) {
  for (int k = 0; k < bytes; ++k) b.push_back(static_cast<char>(v >> (8 * k)));
}

// Byte pieces up to the end of the line or a closing bracket.
std::string Bytes(Cursor& c) {
  std::string out;
  while (!c.AtEnd() && !c.PeekPunct(")") && !c.PeekPunct("]") && !c.PeekPunct("}")) {
    const Token& t = c.Next("a byte piece");
    std::string piece;
    if (t.type == Token::Quoted) {
      piece = t.text;
    } else if (t.type == Token::Word && t.text == "hex") {
      c.Expect("(");
      while (!c.PeekPunct(")")) {
        const std::string w = c.Word("hexadecimal digits");
        // The check is made for each word, so hex(12 34) equals hex(1234), but hex(1 23) fails
        // although its digits add up to an odd total of three as well as hex(1 234) fails with
        // four.
        if (w.size() % 2) throw SourceError("hex(" + w + "): an odd number of digits");
        for (size_t i = 0; i < w.size(); i += 2) {
          const int hi = HexDigit(w[i]), lo = HexDigit(w[i + 1]);
          if (hi < 0 || lo < 0) throw SourceError("hex(" + w + "): not hexadecimal digits");
          piece.push_back(static_cast<char>(hi * 16 + lo));
        }
      }
      c.Expect(")");
    } else if (t.type == Token::Word && (t.text == "u8" || t.text == "u16" || t.text == "u32")) {
      const int n = t.text == "u8" ? 1 : t.text == "u16" ? 2 : 4;
      c.Expect("(");
      // The upper bound follows from the width: 255, 65535 or 4294967295. The shift is done in 64
      // bits because 1 << 32 does not fit an int.
      AppendLe(piece, static_cast<uint64_t>(Number(c, 0, (int64_t{1} << (8 * n)) - 1)), n);
      c.Expect(")");
    } else {
      throw SourceError("'" + t.text + "' is not a byte piece (\"text\", hex(..), u8(..), u16(..), u32(..))");
    }
    // The factor applies to the piece just before it: "ab" * 2 u16(258) gives abab and then the
    // bytes 02 01. A factor of 0 leaves the piece out.
    size_t times = 1;
    if (c.PeekPunct("*")) {
      c.Expect("*");
      times = static_cast<size_t>(Number(c, 0, 1 << 20));
    }
    for (size_t k = 0; k < times; ++k) out += piece;
  }
  return out;
}

// Reads one text in the form its first token announces. A quoted token is a plain text even when
// it spells "empty" or "ref", because the type is tested along with the word.
DdText Text(Cursor& c) {
  const Token& t = c.Next("a text");
  if (t.type == Token::Quoted) return DdText::Plain(t.text);
  if (t.type == Token::Word && t.text == "empty") return DdText::Empty();
  if (t.type == Token::Word && t.text == "ref") {
    c.Expect("(");
    const auto dll = static_cast<uint16_t>(Number(c, 0, 0xFFFF));
    const auto id = static_cast<uint16_t>(Number(c, 0, 0xFFFF));
    // Optional, so that ref(1, 100) without bytes calls the form of DdText::Ref that takes no
    // filler, while ref(1, 100, "") passes an empty one.
    std::optional<std::string> filler;
    if (!c.PeekPunct(")")) filler = Bytes(c);
    c.Expect(")");
    return filler ? DdText::Ref(dll, id, *filler) : DdText::Ref(dll, id);
  }
  if (t.type == Token::Word && t.text == "stored") {
    c.Expect("(");
    std::string b = Bytes(c);
    c.Expect(")");
    return DdText::Stored(std::move(b));
  }
  throw SourceError("'" + Shown(t) + "' is not a text (\"text\", ref(..), empty, stored(..))");
}

// Reads kind(content), where the kind fixes both the accepted range and the DdValue maker: u8(255)
// is valid and u8(256) is an error. Brackets nest, as in text(ref(1, 100)), and the closing one is
// checked once at the end for the whole set of kinds.
DdValue Value(Cursor& c) {
  const std::string kind = c.Word("a typed value");
  c.Expect("(");
  DdValue v;
  if (kind == "bool") {
    v = DdValue::Bool(Number(c, 0, 1) != 0);
  } else if (kind == "i16") {
    v = DdValue::I16(static_cast<int16_t>(Number(c, -0x8000, 0x7FFF)));
  } else if (kind == "u16") {
    v = DdValue::U16(static_cast<uint16_t>(Number(c, 0, 0xFFFF)));
  } else if (kind == "i32") {
    v = DdValue::I32(static_cast<int32_t>(Number(c, INT32_MIN, INT32_MAX)));
  } else if (kind == "u32") {
    v = DdValue::U32(static_cast<uint32_t>(Number(c, 0, UINT32_MAX)));
  } else if (kind == "int") {
    v = DdValue::Int(static_cast<int32_t>(Number(c, INT32_MIN, INT32_MAX)));
  } else if (kind == "u8") {
    v = DdValue::U8(static_cast<uint8_t>(Number(c, 0, 0xFF)));
  } else if (kind == "f32") {
    const std::string w = c.Word("a number");
    char* end = nullptr;
    // strtof stops at the first character it cannot use, so the end pointer must reach the end of
    // the word; "1.5x" is refused. Words such as inf and nan pass, as strtof knows them.
    const float f = std::strtof(w.c_str(), &end);
    if (end != w.c_str() + w.size()) throw SourceError("'" + w + "' is not a number");
    v = DdValue::F32(f);
  } else if (kind == "text") {
    v = DdValue::Text(Text(c));
  } else if (kind == "raw") {
    const auto type = static_cast<uint8_t>(Number(c, 0, 0xFF));
    std::string b = Bytes(c);
    if (b.size() > 0xFFFF) throw SourceError("raw(..): more than 65535 bytes");
    v = DdValue::Raw(type, std::move(b));
  } else if (kind == "absent") {
    v = DdValue::Absent(static_cast<uint8_t>(Number(c, 0, 0xFF)));
  } else {
    throw SourceError("'" + kind + "' is not a typed value (bool, i16, u16, i32, u32, int, u8, f32, text, raw, absent)");
  }
  c.Expect(")");
  return v;
}

// Reads the four parts without braces, so that the reader of DdElem521 can take one more number
// inside the same pair. Callers add the braces through Braced.
DdElem517 Elem517(Cursor& c) {
  DdElem517 e;
  e.a = static_cast<uint16_t>(Number(c, 0, 0xFFFF));
  e.b = static_cast<uint8_t>(Number(c, 0, 0xFF));
  e.c = static_cast<uint16_t>(Number(c, 0, 0xFFFF));
  e.value = Value(c);
  return e;
}

// Reads items up to the closing bracket; [] gives an empty vector. An item reader must consume at
// least one token or throw, otherwise the loop would not move on.
template <class T, class F>
std::vector<T> List(Cursor& c, F item) {
  std::vector<T> out;
  c.Expect("[");
  while (!c.PeekPunct("]")) {
    if (c.AtEnd()) throw SourceError("the list is not closed by ']'");
    out.push_back(item(c));
  }
  c.Expect("]");
  return out;
}

// Wraps an item reader so that it expects { and } around its item. The inner reader is captured by
// value because the returned lambda is used after this call has ended.
template <class F>
auto Braced(F inner) {
  return [inner](Cursor& c) {
    c.Expect("{");
    auto v = inner(c);
    c.Expect("}");
    return v;
  };
}

using KeyedRows = std::vector<std::pair<uint16_t, DdValue>>;
using Target = std::variant<uint8_t*, uint16_t*, DdText*, std::vector<uint16_t>*, std::vector<DdText>*, DdValue*,
                            std::vector<DdValue>*, std::string*, DdElem517*, DdElem518*, std::vector<DdElem517>*,
                            std::vector<DdElem521>*, std::vector<DdElem526>*, KeyedRows*>;
using Fields = std::vector<std::pair<const char*, Target>>;

// The FieldsOf overloads map the names used in the source to pointers into the given body. The
// pointers hold as long as that body is neither moved nor replaced. A field missing from its table
// cannot be set from a source, and the order of a table is the order in which an error lists the
// names.
Fields FieldsOf(DdSetting& r) {
  return {{"name", &r.name}, {"code", &r.code}, {"defaultOption", &r.defaultOption}, {"valueA", &r.valueA},
          {"options", &r.options}, {"listB", &r.listB}, {"listC", &r.listC}, {"attachment", &r.attachment},
          {"second", &r.second}};
}
Fields FieldsOf(DdTray& r) {
  return {{"name", &r.name}, {"sizeLink", &r.sizeLink}, {"code", &r.code}, {"listA", &r.listA},
          {"listB", &r.listB}, {"flag", &r.flag}, {"second", &r.second}};
}
Fields FieldsOf(DdElementLists& r) {
  return {{"element", &r.element}, {"value", &r.value}, {"text", &r.text}, {"list521", &r.list521},
          {"list517", &r.list517}};
}
Fields FieldsOf(DdListElement& r) { return {{"list521", &r.list521}, {"element", &r.element}}; }
Fields FieldsOf(DdPaper& r) {
  return {{"name", &r.name}, {"code", &r.code}, {"sizeLink", &r.sizeLink}, {"extraLink", &r.extraLink},
          {"marginLink", &r.marginLink}, {"p", &r.p}, {"q", &r.q}, {"r", &r.r}, {"fourthLink", &r.fourthLink},
          {"s", &r.s}};
}
Fields FieldsOf(DdFont& r) {
  return {{"name", &r.name}, {"secondName", &r.secondName}, {"names1", &r.names1}, {"names2", &r.names2},
          {"skipped", &r.skipped}, {"fontData", &r.fontData}, {"value", &r.value}, {"rows", &r.rows}};
}
Fields FieldsOf(DdBitmap& r) {
  return {{"format", &r.format}, {"value1", &r.value1}, {"value2", &r.value2}, {"skipped", &r.skipped},
          {"bytes", &r.bytes}};
}
Fields FieldsOf(DdOption& r) {
  return {{"name", &r.name}, {"linkedKind", &r.linkedKind}, {"linkedId", &r.linkedId}, {"valueA", &r.valueA},
          {"list1", &r.list1}, {"list2", &r.list2}, {"value", &r.value}, {"attachment", &r.attachment}};
}
Fields FieldsOf(DdListTexts& r) {
  return {{"value", &r.value}, {"list521", &r.list521}, {"text", &r.text}, {"second", &r.second},
          {"value2", &r.value2}};
}
Fields FieldsOf(DdListData& r) {
  return {{"list521", &r.list521}, {"value1", &r.value1}, {"value2", &r.value2}, {"data", &r.data}};
}
Fields FieldsOf(DdSizes& r) { return {{"a1", &r.a1}, {"b1", &r.b1}, {"a2", &r.a2}, {"b2", &r.b2}}; }
Fields FieldsOf(DdAttachment& r) { return {{"data", &r.data}}; }
Fields FieldsOf(DdTextRecord& r) { return {{"text", &r.text}, {"value", &r.value}, {"second", &r.second}}; }
Fields FieldsOf(DdByteTable& r) {
  return {{"value16", &r.value16}, {"value8", &r.value8}, {"width", &r.width}, {"rows", &r.rows},
          {"cells", &r.cells}};
}
Fields FieldsOf(DdKeyedList& r) { return {{"text", &r.text}, {"rows", &r.rows}}; }
Fields FieldsOf(DdValueList& r) {
  return {{"value1", &r.value1}, {"value2", &r.value2}, {"valueType", &r.valueType}, {"valueSize", &r.valueSize},
          {"value3", &r.value3}, {"value4", &r.value4}, {"value5", &r.value5}, {"texts", &r.texts},
          {"values", &r.values}};
}
Fields FieldsOf(DdListPair& r) { return {{"list521", &r.list521}, {"list526", &r.list526}}; }
Fields FieldsOf(DdTwoTexts& r) { return {{"text", &r.text}, {"second", &r.second}}; }
// The table of a record opened with raw: whatever its kind, it has the one field bytes.
Fields FieldsOf(DdRawFields& r) { return {{"bytes", &r.bytes}}; }

// Picks the body type for a record kind, and with it the field names the record accepts. Paired
// kinds such as 3 and 4 share a type, so the kind has to be kept beside the body. A kind outside 3
// to 25 is refused.
DdBody BodyOf(uint16_t kind) {
  switch (kind) {
    case 3: case 4: return DdSetting{};
    case 5: case 6: return DdTray{};
    case 7: case 8: return DdElementLists{};
    case 9: return DdListElement{};
    case 10: return DdPaper{};
    case 11: return DdFont{};
    case 12: return DdBitmap{};
    case 13: case 14: return DdOption{};
    case 15: return DdListTexts{};
    case 16: return DdListData{};
    case 17: return DdSizes{};
    case 18: return DdAttachment{};
    case 19: return DdTextRecord{};
    case 20: return DdByteTable{};
    case 21: case 24: return DdKeyedList{};
    case 22: return DdValueList{};
    case 23: return DdListPair{};
    case 25: return DdTwoTexts{};
    default: throw SourceError("no record kind " + std::to_string(kind) + " (kinds are 3 to 25)");
  }
}

// With append the new items go after those present; otherwise they replace them. [1, 2] followed
// by += [3] gives 1, 2, 3.
template <class T>
void Assign(std::vector<T>& to, std::vector<T> v, bool append) {
  if (!append) to.clear();
  to.insert(to.end(), std::make_move_iterator(v.begin()), std::make_move_iterator(v.end()));
}

// Parses the value after '=' or '+=' into the field.
void SetField(Target target, Cursor& c, bool append) {
  // Called first in the branches for single values, so += on such a field fails before its value
  // is read.
  auto noAppend = [append] {
    if (append) throw SourceError("+= appends only to lists and byte fields");
  };
  // The field's type alone selects the grammar of the value, at compile time. A new field type
  // needs an entry in Target and a branch here.
  std::visit(
      [&](auto* to) {
        using T = std::remove_pointer_t<decltype(to)>;
        if constexpr (std::is_same_v<T, uint8_t>) {
          noAppend();
          *to = static_cast<uint8_t>(Number(c, 0, 0xFF));
        } else if constexpr (std::is_same_v<T, uint16_t>) {
          noAppend();
          *to = static_cast<uint16_t>(Number(c, 0, 0xFFFF));
        } else if constexpr (std::is_same_v<T, DdText>) {
          noAppend();
          *to = Text(c);
        } else if constexpr (std::is_same_v<T, DdValue>) {
          noAppend();
          *to = Value(c);
        } else if constexpr (std::is_same_v<T, DdElem517>) {
          noAppend();
          *to = Braced(Elem517)(c);
        } else if constexpr (std::is_same_v<T, DdElem518>) {
          noAppend();
          *to = Braced([](Cursor& k) {
            DdElem518 e;
            e.a = static_cast<uint16_t>(Number(k, 0, 0xFFFF));
            e.b = static_cast<uint16_t>(Number(k, 0, 0xFFFF));
            e.c = static_cast<uint16_t>(Number(k, 0, 0xFFFF));
            return e;
          })(c);
        } else if constexpr (std::is_same_v<T, std::string>) {
          // Byte fields take their pieces without brackets, up to the end of the line. A stray
          // closing bracket ends them early and is then reported by ExpectEnd below.
          std::string b = Bytes(c);
          if (append) {
            *to += b;
          } else {
            *to = std::move(b);
          }
        } else if constexpr (std::is_same_v<T, std::vector<uint16_t>>) {
          Assign(*to, List<uint16_t>(c, [](Cursor& k) { return static_cast<uint16_t>(Number(k, 0, 0xFFFF)); }), append);
        } else if constexpr (std::is_same_v<T, std::vector<DdText>>) {
          Assign(*to, List<DdText>(c, Text), append);
        } else if constexpr (std::is_same_v<T, std::vector<DdValue>>) {
          Assign(*to, List<DdValue>(c, Value), append);
        } else if constexpr (std::is_same_v<T, std::vector<DdElem517>>) {
          Assign(*to, List<DdElem517>(c, Braced(Elem517)), append);
        } else if constexpr (std::is_same_v<T, std::vector<DdElem521>>) {
          Assign(*to, List<DdElem521>(c, Braced([](Cursor& k) {
                                          // The extra number follows the four parts inside the
                                          // same braces, as in {1, 2, 3, int(4), 5}.
                                          DdElem521 e{Elem517(k), 0};
                                          e.d = static_cast<uint8_t>(Number(k, 0, 0xFF));
                                          return e;
                                        })),
                 append);
        } else if constexpr (std::is_same_v<T, std::vector<DdElem526>>) {
          Assign(*to, List<DdElem526>(c, Braced([](Cursor& k) {
                                          DdElem526 e;
                                          e.a = static_cast<uint16_t>(Number(k, 0, 0xFFFF));
                                          e.b = static_cast<uint16_t>(Number(k, 0, 0xFFFF));
                                          e.c = static_cast<uint16_t>(Number(k, 0, 0xFFFF));
                                          return e;
                                        })),
                 append);
        } else {
          // Stops the build when a type is added to Target without a branch of its own, instead of
          // treating it as keyed rows.
          static_assert(std::is_same_v<T, KeyedRows>);
          Assign(*to, List<std::pair<uint16_t, DdValue>>(c, Braced([](Cursor& k) {
                                                            const auto key = static_cast<uint16_t>(Number(k, 0, 0xFFFF));
                                                            return std::pair{key, Value(k)};
                                                          })),
                 append);
        }
      },
      target);
  // A value must fill its line, so leftover tokens are an error and not silently ignored.
  c.ExpectEnd();
}

// Sets one header field from the rest of the line. The format is a number and the other fields are
// quoted texts, so the key is read first to know which to expect.
void SetHeader(DdHeader& h, Cursor& c) {
  const std::string key = c.Word("first, version, second or format");
  if (key == "format") {
    h.formatVersion = static_cast<uint32_t>(Number(c, 0, UINT32_MAX));
  } else {
    const Token& t = c.Next("a quoted text");
    if (t.type != Token::Quoted) throw SourceError("a header text is a quoted text");
    if (key == "first") {
      h.firstDescription = t.text;
    } else if (key == "version") {
      h.versionText = t.text;
    } else if (key == "second") {
      h.secondDescription = t.text;
    } else {
      throw SourceError("'" + key + "' is not a header field (first, version, second, format)");
    }
  }
  c.ExpectEnd();
}

// A record between its record and end lines. The starting line is kept for errors found later, and
// `given` holds the names already set with = so that a second one is noticed.
struct OpenRecord {
  size_t line = 0;
  uint16_t kind = 0;
  uint16_t id = 0;
  DdFile file = DdFile::Ddd;
  DdBody body;
  std::set<std::string> given;
};

// Handles one line at a time; whether a record is open is the state carried between lines. The
// writer is kept by reference and changed as statements arrive, so it must outlive the parser.
class SourceParser {
 public:
  explicit SourceParser(DeviceDataWriter& w) : w_(w) {}

  void Line(const std::vector<Token>& tokens, size_t number) {
    if (tokens.empty()) return;
    Cursor c(tokens);
    // While a record is open, a line is a field, an end or an error. Statement words have no
    // meaning there: a line starting with header is looked up as a field name.
    if (record_) {
      if (tokens[0].type == Token::Word && tokens[0].text == "end") {
        c.Word("end");
        c.ExpectEnd();
        Close();
        return;
      }
      // Tested before the field lookup, so a forgotten end is reported with the line of the record
      // still open and not as an unknown field.
      if (tokens[0].type == Token::Word && tokens[0].text == "record") {
        throw SourceError("a record inside the record of line " + std::to_string(record_->line) + " ('end' is missing)");
      }
      Field(c);
      return;
    }
    const std::string statement = c.Word("a statement");
    if (statement == "header") {
      SetHeader(w_.header, c);
    } else if (statement == "cdd-header") {
      // The first cdd-header line starts from a copy of the main header as it stands at that
      // point. Header lines that come later do not reach the copy, so shared values must be set
      // before it.
      if (!w_.cddHeader) w_.cddHeader = w_.header;
      SetHeader(*w_.cddHeader, c);
    } else if (statement == "property") {
      Property(c);
    } else if (statement == "property-length") {
      w_.propertyBlockLengthField = static_cast<uint32_t>(Number(c, 0, UINT32_MAX));
      c.ExpectEnd();
    } else if (statement == "index") {
      // The order is kind, file, id, offset: index 10 0 99 0x7FFF adds an entry without a record,
      // with the offset taken as written.
      const auto kind = static_cast<uint16_t>(Number(c, 0, 0xFFFF));
      const auto file = static_cast<uint8_t>(Number(c, 0, 0xFF));
      const auto id = static_cast<uint16_t>(Number(c, 0, 0xFFFF));
      const auto offset = static_cast<uint32_t>(Number(c, 0, UINT32_MAX));
      c.ExpectEnd();
      Writer([&] { w_.AddIndexEntry(kind, file, id, offset); });
    } else if (statement == "record") {
      Open(c, number);
    } else if (statement == "end") {
      throw SourceError("'end' without a record");
    } else {
      throw SourceError("'" + statement + "' is not a statement (header, cdd-header, property, property-length, index, record)");
    }
  }

  // What is still open when the source ends.
  std::optional<size_t> Unclosed() const { return record_ ? std::optional<size_t>(record_->line) : std::nullopt; }

 private:
  template <class F>
  void Writer(F f) {
    // ParseDeviceDataSource catches SourceError alone, so an exception from the writer is turned
    // into one here and gets its line number like the others.
    try {
      f();
    } catch (const std::exception& e) {
      throw SourceError(e.what());
    }
  }

  void Property(Cursor& c) {
    const int id = static_cast<int>(Number(c, 1, 41));
    c.Expect("=");
    DdProperty p;
    // The first token decides for the whole line: a number means that numbers follow to the end,
    // anything else means texts. Mixing them fails at the first token of the other sort. With
    // nothing after the = both lists stay empty.
    if (IsNumberWord(c.Peek())) {
      while (!c.AtEnd()) p.ints.push_back(static_cast<uint32_t>(Number(c, 0, UINT32_MAX)));
    } else {
      while (!c.AtEnd()) p.texts.push_back(Text(c));
    }
    Writer([&] { w_.SetProperty(id, std::move(p)); });
  }

  void Open(Cursor& c, size_t number) {
    OpenRecord r;
    r.line = number;
    r.kind = static_cast<uint16_t>(Number(c, 0, 0xFFFF));
    r.id = static_cast<uint16_t>(Number(c, 0, 0xFFFF));
    bool raw = false;
    while (!c.AtEnd()) {
      const std::string w = c.Word("cdd, file or raw");
      if (w == "cdd") {
        r.file = DdFile::Cdd;
      } else if (w == "file") {
        r.file = static_cast<DdFile>(Number(c, 0, 0xFF));
      } else if (w == "raw") {
        raw = true;
      } else {
        throw SourceError("'" + w + "' after the record's id (cdd, file N or raw)");
      }
    }
    // Called for raw records too, so raw does not open kinds outside 3 to 25; the typed body is
    // then replaced by plain bytes.
    r.body = BodyOf(r.kind);
    if (raw) r.body = DdRawFields{};
    record_ = std::move(r);
  }

  void Field(Cursor& c) {
    const std::string name = c.Word("a field name or end");
    const bool append = c.PeekPunct("+=");
    c.Expect(append ? "+=" : "=");
    std::optional<Target> target;
    std::string known;
    // The pointer taken here leads into record_->body, which stays in place until SetField has
    // used it. The names are gathered on the way for the error message.
    std::visit(
        [&](auto& body) {
          for (auto& [n, t] : FieldsOf(body)) {
            if (name == n) target = t;
            known += known.empty() ? n : std::string(", ") + n;
          }
        },
        record_->body);
    if (!target) {
      throw SourceError("kind " + std::to_string(record_->kind) + " has no field '" + name + "' (" + known + ")");
    }
    // A field may be given once with =. Lines with += are not entered in `given`, so they may be
    // repeated to spread a long list or byte field over several lines.
    if (!append && !record_->given.insert(name).second) throw SourceError("field '" + name + "' given twice");
    SetField(*target, c, append);
  }

  void Close() {
    OpenRecord r = std::move(*record_);
    record_.reset();
    try {
      w_.Add(r.kind, r.id, std::move(r.body), r.file);
    } catch (const std::exception& e) {
      throw SourceError("the record of line " + std::to_string(r.line) + ": " + e.what());
    }
  }

  DeviceDataWriter& w_;
  std::optional<OpenRecord> record_;
};

}  // namespace

// Returns false at the first bad line with the message in `error`. Statements before that line
// have already changed the writer, so its content should not be used after a failure. On success
// `error` is left untouched.
bool ParseDeviceDataSource(std::string_view source, DeviceDataWriter& writer, std::string& error) {
  SourceParser parser(writer);
  size_t number = 0;
  size_t at = 0;
  while (at <= source.size()) {
    // find gives npos on a last line without a newline, and min turns that into the end of the
    // source; `at` then becomes size + 1 and ends the loop. An empty source is read as one empty
    // line.
    const size_t end = std::min(source.find('\n', at), source.size());
    ++number;
    try {
      parser.Line(Tokenize(source.substr(at, end - at)), number);
    } catch (const SourceError& e) {
      error = "line " + std::to_string(number) + ": " + e.what();
      return false;
    }
    at = end + 1;
  }
  // The missing end can be noticed just here, after the last line, so the message names the line
  // that opened the record.
  if (const auto open = parser.Unclosed()) {
    error = "line " + std::to_string(*open) + ": the record is not closed by 'end'";
    return false;
  }
  return true;
}

bool LoadDeviceDataSource(const std::filesystem::path& file, DeviceDataWriter& writer, std::string& error) {
  std::ifstream f(file, std::ios::binary);
  if (!f) {
    error = file.string() + ": cannot be read";
    return false;
  }
  const std::string text(std::istreambuf_iterator<char>(f), {});
  if (!ParseDeviceDataSource(text, writer, error)) {
    error = file.string() + ": " + error;
    return false;
  }
  return true;
}

}  // namespace render::testing
