/*
 * Parses a line-based text into CoreTables and looks up features and options by keyword.
 * LoadCoreTables reads a file whole, and ParseCoreTables cuts the text into lines and hands each
 * one that is not blank or a # line to a single Parser. Options, defaults and the attributes of
 * features and options belong to the feature opened last, and defaults and constraints may name
 * only what stands before them, so the order of lines matters. The first bad line ends the parse,
 * and its reason gains the line number and then the path on the way out. The tables then keep what
 * was read so far.
 */
#include "host/standin/core_tables.h"

#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

#include "compat/codepage.h"

namespace kphost {

size_t CoreTables::FindFeature(std::string_view keyword) const {
  for (size_t i = 0; i < features.size(); ++i)
    if (features[i].keyword == keyword) return i;
  return npos;
}

size_t CoreTables::FindOption(size_t feature, std::string_view keyword) const {
  // Also catches npos, so the result of FindFeature can be passed on unchecked.
  if (feature >= features.size()) return npos;
  const auto& options = features[feature].options;
  for (size_t i = 0; i < options.size(); ++i)
    if (options[i].keyword == keyword) return i;
  return npos;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view Trim(std::string_view s) {
  s = TrimLeft(s);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Splits off the next word of `rest`; empty when none is left.
std::string_view NextWord(std::string_view& rest) {
  rest = TrimLeft(rest);
  size_t n = 0;
  while (n < rest.size() && !IsBlank(rest[n])) ++n;
  std::string_view word = rest.substr(0, n);
  // The blank after the word stays in rest; ParseAttributeValue counts on it to find where a text
  // begins.
  rest.remove_prefix(n);
  return word;
}

// Printable ASCII without the blank. CorePublicFields depends on this when it widens option
// keywords char by char. The casts keep bytes from 0x80 up from turning negative where char is
// signed.
bool IsKeyword(std::string_view word) {
  if (word.empty() || word.size() > kMaxCoreKeyword) return false;
  for (char c : word)
    if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E) return false;
  return true;
}

bool Utf8ToUtf16(std::string_view text, std::u16string& out) {
  out.clear();
  // Needed because MultiByteToWideChar fails on a length of 0, while an empty text or device name
  // is accepted.
  if (text.empty()) return true;
  if (text.size() > 0x7FFFFFFF) return false;
  // The first call only counts the UTF-16 units; the flag makes malformed UTF-8 an error instead
  // of replacing it.
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0);
  if (n <= 0) return false;
  out.resize(static_cast<size_t>(n));
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                             out.data(), n) == n;
}

template <class Int>
bool ParseInt(std::string_view word, Int& value, int base = 10) {
  if (word.empty()) return false;
  // from_chars takes no leading plus sign or blank and reports overflow. Comparing end with the
  // end of the word refuses leftovers, as in 12x.
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value, base);
  return ec == std::errc() && end == word.data() + word.size();
}

// Stores the number in host byte order, which the memcpy in the CorePublicFields constructor reads
// back.
void AppendInt32(std::vector<BYTE>& data, uint32_t v) {
  BYTE b[4];
  std::memcpy(b, &v, 4);
  data.insert(data.end(), b, b + 4);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// TYPE VALUE of an attribute statement; false with `reason` set.
bool ParseAttributeValue(std::string_view rest, CoreAttribute& attribute, std::string& reason) {
  const std::string_view type = NextWord(rest);
  // The text types take the rest of the line after one separator, blanks
  // included; the others take words.
  if (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  attribute.data.clear();
  if (type == "ascii") {
    attribute.type = kADT_ASCII;
    if (std::memchr(rest.data(), 0, rest.size()) != nullptr) {
      reason = "NUL inside a text";
      return false;
    }
    // Blanks at the end of the line are already trimmed by ParseCoreTables, but extra ones in
    // front stay: "ascii", two blanks and "ab" give 4 bytes, a blank, a, b and the zero.
    attribute.data.assign(rest.begin(), rest.end());
    attribute.data.push_back(0);
    return true;
  }
  if (type == "unicode") {
    attribute.type = kADT_UNICODE;
    std::u16string wide;
    if (!Utf8ToUtf16(rest, wide)) {
      reason = "text is not UTF-8";
      return false;
    }
    // The terminator is part of the data: "ab" gives three units, so 6 bytes.
    wide.push_back(u'\0');
    attribute.data.resize(wide.size() * sizeof(char16_t));
    std::memcpy(attribute.data.data(), wide.data(), attribute.data.size());
    return true;
  }
  std::vector<std::string_view> words;
  for (std::string_view w = NextWord(rest); !w.empty(); w = NextWord(rest)) words.push_back(w);
  // Demands exactly count numbers and appends them as 4 bytes each, so a size is 8 bytes, the
  // length the paper lookup in CorePublicFields asks for. On failure data may hold some of the
  // numbers; Attribute then drops the whole value.
  auto ints = [&](size_t count, DWORD adt) {
    if (words.size() != count) {
      reason = "expected " + std::to_string(count) + " number(s)";
      return false;
    }
    attribute.type = adt;
    for (std::string_view w : words) {
      int32_t v = 0;
      if (!ParseInt(w, v)) {
        reason = "not a 32-bit signed number: " + std::string(w);
        return false;
      }
      AppendInt32(attribute.data, static_cast<uint32_t>(v));
    }
    return true;
  };
  if (type == "bool") {
    attribute.type = kADT_BOOL;
    if (words.size() == 1 && (words[0] == "true" || words[0] == "1")) {
      attribute.data.push_back(1);
      return true;
    }
    if (words.size() == 1 && (words[0] == "false" || words[0] == "0")) {
      attribute.data.push_back(0);
      return true;
    }
    reason = "a bool is true, false, 1 or 0";
    return false;
  }
  if (type == "int") return ints(1, kADT_INT);
  if (type == "long") return ints(1, kADT_LONG);
  if (type == "size") return ints(2, kADT_SIZE);
  if (type == "rect") return ints(4, kADT_RECT);
  if (type == "customsize") {
    // Whole entries of order, minimum and maximum.
    if (words.empty() || words.size() % 3 != 0) {
      reason = "custom-size parameters are triples of order, minimum and maximum";
      return false;
    }
    return ints(words.size(), kADT_CUSTOMSIZEPARAMS);
  }
  if (type == "dword") {
    uint32_t v = 0;
    bool ok = words.size() == 1;
    if (ok) {
      const std::string_view w = words[0];
      // The prefix is cut off because from_chars does not know it: 0x1F is parsed as 1F in base 16
      // and gives 31. A bare 0x goes the decimal way and fails at the x.
      ok = (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) ? ParseInt(w.substr(2), v, 16)
                                                                          : ParseInt(w, v);
    }
    if (!ok) {
      reason = "a dword is one unsigned decimal or 0x hexadecimal number";
      return false;
    }
    attribute.type = kADT_DWORD;
    AppendInt32(attribute.data, v);
    return true;
  }
  if (type == "binary") {
    attribute.type = kADT_BINARY;
    // Blanks between words only group the digits: "0A 1B" and "0A1B" both give the bytes 10 and
    // 27. A pair cannot be split by a blank, and no words at all give empty data.
    for (std::string_view w : words) {
      if (w.size() % 2 != 0) {
        reason = "binary data is pairs of hexadecimal digits";
        return false;
      }
      for (size_t i = 0; i < w.size(); i += 2) {
        const int hi = HexDigit(w[i]), lo = HexDigit(w[i + 1]);
        if (hi < 0 || lo < 0) {
          reason = "binary data is pairs of hexadecimal digits";
          return false;
        }
        attribute.data.push_back(static_cast<BYTE>(hi * 16 + lo));
      }
    }
    return true;
  }
  reason = type.empty() ? "missing attribute type" : "unknown attribute type: " + std::string(type);
  return false;
}

// Feeds statements into the tables it refers to, which have to outlive it. The last element of
// features is the current feature.
class Parser {
 public:
  explicit Parser(CoreTables& tables) : tables_(tables) {}

  bool Statement(std::string_view line, std::string& reason) {
    std::string_view rest = line;
    const std::string_view directive = NextWord(rest);
    if (directive == "feature") return Feature(rest, reason);
    if (directive == "option") return Option(rest, reason);
    if (directive == "default") return Default(rest, reason);
    if (directive == "feature-attribute") {
      if (!currentFeature()) return Fail(reason, "feature-attribute before any feature");
      return Attribute(rest, currentFeature()->attributes, reason);
    }
    if (directive == "option-attribute") {
      if (!currentFeature() || currentFeature()->options.empty())
        return Fail(reason, "option-attribute before any option");
      return Attribute(rest, currentFeature()->options.back().attributes, reason);
    }
    if (directive == "global-attribute") return Attribute(rest, tables_.globals, reason);
    if (directive == "font") return Font(rest, reason);
    if (directive == "constraint") return Constraint(rest, reason);
    return Fail(reason, "unknown statement: " + std::string(directive));
  }

  // Checks that need the whole text.
  bool Finish(std::string& reason) { return FeatureHasOptions(reason); }

 private:
  static bool Fail(std::string& reason, std::string text) {
    reason = std::move(text);
    return false;
  }

  // Looked up afresh for each use, since adding a feature can move the vector's elements and leave
  // an older pointer dangling.
  CoreFeature* currentFeature() { return tables_.features.empty() ? nullptr : &tables_.features.back(); }

  bool FeatureHasOptions(std::string& reason) {
    if (currentFeature() && currentFeature()->options.empty())
      return Fail(reason, "feature " + currentFeature()->keyword + " has no option");
    return true;
  }

  // Exactly one keyword in `rest`.
  static bool OneKeyword(std::string_view rest, std::string_view& keyword, std::string& reason) {
    keyword = NextWord(rest);
    if (!IsKeyword(keyword)) return Fail(reason, "missing or invalid keyword");
    if (!NextWord(rest).empty()) return Fail(reason, "unexpected text after the keyword");
    return true;
  }

  bool Feature(std::string_view rest, std::string& reason) {
    std::string_view keyword;
    if (!OneKeyword(rest, keyword, reason)) return false;
    // Has to come before push_back, while currentFeature() is still the previous feature.
    if (!FeatureHasOptions(reason)) return false;
    if (tables_.FindFeature(keyword) != CoreTables::npos)
      return Fail(reason, "feature " + std::string(keyword) + " defined twice");
    if (tables_.features.size() >= kMaxCoreFeatures) return Fail(reason, "too many features");
    // The default starts as option 0, the first one, and stays so without a default statement. The
    // check that each feature has an option makes that index usable.
    tables_.features.push_back(CoreFeature{std::string(keyword), {}, 0, {}});
    hasDefault_ = false;
    return true;
  }

  bool Option(std::string_view rest, std::string& reason) {
    std::string_view keyword;
    if (!OneKeyword(rest, keyword, reason)) return false;
    if (!currentFeature()) return Fail(reason, "option before any feature");
    // Option keywords need to be unique only within their feature, and case counts: On and ON are
    // two options.
    if (tables_.FindOption(tables_.features.size() - 1, keyword) != CoreTables::npos)
      return Fail(reason, "option " + std::string(keyword) + " defined twice");
    if (currentFeature()->options.size() >= kMaxCoreOptions) return Fail(reason, "too many options");
    currentFeature()->options.push_back(CoreOption{std::string(keyword), {}});
    return true;
  }

  bool Default(std::string_view rest, std::string& reason) {
    std::string_view keyword;
    if (!OneKeyword(rest, keyword, reason)) return false;
    if (!currentFeature()) return Fail(reason, "default before any feature");
    // defaultOption cannot show whether a default was given, as 0 is also its starting value;
    // hasDefault_ tells.
    if (hasDefault_) return Fail(reason, "second default of feature " + currentFeature()->keyword);
    const size_t option = tables_.FindOption(tables_.features.size() - 1, keyword);
    if (option == CoreTables::npos) return Fail(reason, "default is not an option defined before it");
    currentFeature()->defaultOption = option;
    hasDefault_ = true;
    return true;
  }

  static bool Attribute(std::string_view rest, CoreAttributes& scope, std::string& reason) {
    const std::string_view name = NextWord(rest);
    if (!IsKeyword(name)) return Fail(reason, "missing or invalid attribute name");
    if (scope.count(std::string(name)) != 0) return Fail(reason, "attribute " + std::string(name) + " defined twice");
    CoreAttribute attribute;
    // Parsed into a local first, so a bad value leaves no half-filled attribute in scope.
    if (!ParseAttributeValue(rest, attribute, reason)) return false;
    scope.emplace(std::string(name), std::move(attribute));
    return true;
  }

  bool Font(std::string_view rest, std::string& reason) {
    // Splits at the first equals sign: "A = B=C" maps A to B=C, so a device name can hold the sign
    // and a TrueType name cannot. The device may be empty.
    const size_t eq = rest.find('=');
    if (eq == std::string_view::npos) return Fail(reason, "a font statement is TRUETYPE = DEVICE");
    std::u16string trueType, device;
    if (!Utf8ToUtf16(Trim(rest.substr(0, eq)), trueType) || !Utf8ToUtf16(Trim(rest.substr(eq + 1)), device))
      return Fail(reason, "font name is not UTF-8");
    if (trueType.empty()) return Fail(reason, "missing TrueType font name");
    if (trueType.find(u'\0') != std::u16string::npos || device.find(u'\0') != std::u16string::npos)
      return Fail(reason, "NUL inside a font name");
    if (!tables_.fonts.emplace(trueType, device).second) return Fail(reason, "font substituted twice");
    return true;
  }

  bool Constraint(std::string_view rest, std::string& reason) {
    std::string_view w[4];
    for (auto& word : w) word = NextWord(rest);
    // NextWord gives an empty word once the line is used up, so testing w[3] covers every shorter
    // line, and one more call finds a fifth word.
    if (w[3].empty() || !NextWord(rest).empty()) return Fail(reason, "a constraint is F1 O1 F2 O2");
    const size_t f1 = tables_.FindFeature(w[0]), f2 = tables_.FindFeature(w[2]);
    if (f1 == CoreTables::npos || f2 == CoreTables::npos)
      return Fail(reason, "constraint names a feature not defined before it");
    if (f1 == f2) return Fail(reason, "a constraint joins two different features");
    const size_t o1 = tables_.FindOption(f1, w[1]), o2 = tables_.FindOption(f2, w[3]);
    if (o1 == CoreTables::npos || o2 == CoreTables::npos)
      return Fail(reason, "constraint names an option not defined before it");
    tables_.constraints.push_back(CoreConstraint{f1, o1, f2, o2});
    return true;
  }

  CoreTables& tables_;
  bool hasDefault_ = false;
};

}  // namespace

bool ParseCoreTables(std::string_view text, CoreTables& tables, std::string& error) {
  // Clears old content, so a repeated parse does not add to it.
  tables = CoreTables{};
  Parser parser(tables);
  size_t lineNumber = 0;
  std::string reason;
  while (!text.empty()) {
    ++lineNumber;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a final newline end is npos: substr then took the whole rest, and text is emptied
    // here. Otherwise end + 1 skips the newline too.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view content = Trim(line);
    // A # starts a comment only as the first non-blank character; later in a line it is data.
    // Comment lines are skipped before the check for control characters and may contain them.
    if (content.empty() || content.front() == '#') continue;
    if (std::memchr(line.data(), 0, line.size()) != nullptr || line.find('\r') != std::string_view::npos) {
      error = "line " + std::to_string(lineNumber) + ": control character inside the line";
      return false;
    }
    if (!parser.Statement(content, reason)) {
      error = "line " + std::to_string(lineNumber) + ": " + reason;
      return false;
    }
  }
  if (!parser.Finish(reason)) {
    // Names the last line of the text, blank and comment lines counted.
    error = "line " + std::to_string(lineNumber) + ": " + reason;
    return false;
  }
  return true;
}

bool LoadCoreTables(const std::filesystem::path& path, CoreTables& tables, std::string& error) {
  // Binary mode hands line endings over as they are; ParseCoreTables removes the carriage return
  // itself.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path.string() + ": cannot be read";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (!ParseCoreTables(text.str(), tables, error)) {
    error = path.string() + ": " + error;
    return false;
  }
  return true;
}

}  // namespace kphost
