/*
 * Reads resource modules written as text and serves their resources and strings through the
 * Windows resource calls. A loader registered during static initialisation recognises a module
 * file, a parser turns its lines into a ResourceModuleImage, and the exported functions find that
 * image again through the module handle. Resource handles are addresses inside the image and
 * loaded data points straight into it, so its resource list must not change once handles have been
 * given out. Names are upper-cased both when parsed and when looked up, so the two sides must keep
 * using the same conversion.
 */
#include "compat/resource.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <fstream>
#include <new>
#include <system_error>

#include "compat/codepage.h"
#include "compat/testing/module.h"
#include "compat/testing/resource.h"

namespace compat {

// Builds a ResourceModuleImage from the text of a module; throws Error for
// the first rule the text breaks.
class ResourceModuleParser {
 public:
  // Thrown by Fail and caught in ParseResourceModule, which joins both fields into "line N:
  // message". It never leaves that function.
  struct Error {
    size_t line;
    std::string message;
  };

  // Only views and a reference are kept: the text and the reader must both outlive the parser.
  ResourceModuleParser(std::string_view text, const ResourcePayloadReader& reader) : reader_(reader) {
    SplitLines(text);
  }

  std::shared_ptr<ResourceModuleImage> Parse();

  // Public because ParseResourceModule reads it after an Error has ended the parse. File sets it
  // when a payload could not be read, so an absent file can be told from a malformed module.
  bool missingFile = false;

 private:
  struct Line {
    size_t number;
    std::string_view text;
  };
  struct Token {
    bool quoted;
    std::string text;  // a quoted token: its bytes with the escapes decoded
  };

  void SplitLines(std::string_view text);
  // Being noreturn, it lets the block readers end with a Fail call and no return value after it.
  [[noreturn]] void Fail(size_t line, std::string message) { throw Error{line, std::move(message)}; }
  std::vector<Token> Tokenize(const Line& line);
  std::string DecodeQuoted(const Line& line, size_t& i);
  uint32_t Number(const Line& line, const Token& token, uint32_t max, const char* what);
  std::u16string Utf8ToWideStrict(const Line& line, const std::string& bytes, const char* what);
  ResourceId Type(const Line& line, const Token& token);
  ResourceId Name(const Line& line, const Token& token);
  std::string JoinQuoted(const Line& line, const std::vector<Token>& tokens, size_t from, const char* what);
  void StringTable(size_t& at);
  void Resource(size_t& at, const std::vector<Token>& tokens);
  std::vector<BYTE> Hex(size_t& at, size_t start);
  std::vector<BYTE> Base64(size_t& at, size_t start);
  std::vector<BYTE> Lines(size_t& at, size_t start, const std::string& marker);
  std::vector<BYTE> File(const Line& line, const std::string& name);
  void AddResource(size_t line, ResourceId type, ResourceId name, std::vector<BYTE> data);
  void AddStringBlocks();

  const ResourcePayloadReader& reader_;
  std::vector<Line> lines_;
  std::shared_ptr<ResourceModuleImage> image_ = std::make_shared<ResourceModuleImage>();
};

namespace {

// Caps a payload as well as a whole file read from disk, so a module file and each file it names
// are measured separately.
constexpr size_t kMaxBytes = size_t{64} << 20;
constexpr std::string_view kMagic = "KPRESOURCE";
constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr WORD kStringType = 6;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A short, printable form of a token for messages.
std::string Shown(std::string_view text) {
  std::string out;
  for (char c : text.substr(0, 40)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  if (text.size() > 40) out += "...";
  return out;
}

// Writes one to three bytes, which is enough because the caller passes at most four hex digits.
// For 0x20AC the three parts are 2, 2 and 0x2C, giving E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// True when the text's first line begins with the format's word.
bool Recognised(std::string_view text) {
  if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
  if (text.substr(0, kMagic.size()) != kMagic) return false;
  return text.size() == kMagic.size() || IsBlank(text[kMagic.size()]) || text[kMagic.size()] == '\r' ||
         text[kMagic.size()] == '\n';
}

struct TypeSymbol {
  const char* name;
  WORD id;
};
// The platform's predefined resource types. Type compares these names with their exact case; a
// type not listed here can still be written as a number.
constexpr TypeSymbol kTypeSymbols[] = {
    {"CURSOR", 1},        {"BITMAP", 2},      {"ICON", 3},     {"MENU", 4},          {"DIALOG", 5},
    {"STRING", 6},        {"FONT", 8},        {"ACCELERATOR", 9}, {"RCDATA", 10},    {"MESSAGETABLE", 11},
    {"GROUP_CURSOR", 12}, {"GROUP_ICON", 14}, {"VERSION", 16}, {"HTML", 23},         {"MANIFEST", 24},
};

// One message per thread: a failed load is visible only to the thread that ran it, and a later
// successful load does not clear it.
thread_local std::string g_lastError;

}  // namespace

// Lines are numbered from 1 for messages and lose their LF or CRLF ending, so the payload readers
// see the same text for both styles. A final newline adds no empty line: "a\n" gives one line.
void ResourceModuleParser::SplitLines(std::string_view text) {
  if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
  size_t number = 1;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines_.push_back({number++, line});
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// On entry i is at the opening quote; on return it is just past the closing one, where Tokenize
// goes on. The result may hold zero bytes and, through \x, bytes that are not valid UTF-8; callers
// that need real text check it afterwards.
std::string ResourceModuleParser::DecodeQuoted(const Line& line, size_t& i) {
  const std::string_view s = line.text;
  std::string out;
  ++i;  // the opening quote
  while (true) {
    if (i >= s.size()) Fail(line.number, "unterminated string");
    const char c = s[i];
    if (c == '"') {
      ++i;
      return out;
    }
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t') Fail(line.number, "control character in a string");
    if (c != '\\') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 >= s.size()) Fail(line.number, "unterminated string");
    const char e = s[i + 1];
    i += 2;
    switch (e) {
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case '0': out += '\0'; break;
      case 'x':
      case 'u': {
        const size_t digits = e == 'x' ? 2 : 4;
        // The length is tested before the loop reads ahead, so s[i + k] stays inside the line.
        if (i + digits > s.size()) Fail(line.number, std::string("\\") + e + " needs " + std::to_string(digits) + " hex digits");
        uint32_t v = 0;
        for (size_t k = 0; k < digits; ++k) {
          const int h = HexValue(s[i + k]);
          if (h < 0) Fail(line.number, std::string("\\") + e + " needs " + std::to_string(digits) + " hex digits");
          v = v * 16 + static_cast<uint32_t>(h);
        }
        i += digits;
        if (e == 'x') {
          out += static_cast<char>(v);
        } else {
          // A surrogate has no valid UTF-8 form. A character above U+FFFF has to be written
          // directly in the text or as its UTF-8 bytes with \x.
          if (v >= 0xD800 && v <= 0xDFFF) Fail(line.number, "\\u of a surrogate");
          AppendUtf8(out, v);
        }
        break;
      }
      default:
        Fail(line.number, std::string("unknown escape \\") + Shown(std::string_view(&e, 1)));
    }
  }
}

// Splits a line at blanks into words and quoted strings. An empty result means a blank or comment
// line. The quoted flag stays with each token so that callers can tell the keyword END from the
// string "END".
std::vector<ResourceModuleParser::Token> ResourceModuleParser::Tokenize(const Line& line) {
  const std::string_view s = line.text;
  std::vector<Token> tokens;
  size_t i = 0;
  while (true) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    // A comment starts only where a token could start: in "a#b" the '#' belongs to the word, and
    // inside quotes it is ordinary text.
    if (i >= s.size() || s[i] == '#') break;
    if (s[i] == '"') {
      tokens.push_back({true, DecodeQuoted(line, i)});
      if (i < s.size() && !IsBlank(s[i]) && s[i] != '#') Fail(line.number, "a blank must follow a closing quote");
      continue;
    }
    const size_t start = i;
    while (i < s.size() && !IsBlank(s[i])) {
      const unsigned char c = static_cast<unsigned char>(s[i]);
      if (c == '"') Fail(line.number, "quote inside a word");
      if (c < 0x20 || c == 0x7f) Fail(line.number, "control character");
      ++i;
    }
    tokens.push_back({false, std::string(s.substr(start, i - start))});
  }
  return tokens;
}

// Takes decimal or 0x hex without a sign. "0x" alone is too short to count as hex, so it is read
// as decimal and refused at the 'x'.
uint32_t ResourceModuleParser::Number(const Line& line, const Token& token, uint32_t max, const char* what) {
  const std::string& t = token.text;
  const auto bad = [&]() -> uint32_t {
    Fail(line.number, std::string(what) + " must be a number 0.." + std::to_string(max) + ", not '" + Shown(t) + "'");
  };
  if (token.quoted || t.empty()) bad();
  const bool hex = t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
  uint64_t v = 0;
  for (size_t k = hex ? 2 : 0; k < t.size(); ++k) {
    const int d = hex ? HexValue(t[k]) : (IsDigit(t[k]) ? t[k] - '0' : -1);
    if (d < 0) bad();
    v = v * (hex ? 16 : 10) + static_cast<uint64_t>(d);
    // Testing after each digit keeps v at or below max before the next multiplication, so even a
    // very long run of digits cannot overflow the 64-bit value.
    if (v > max) bad();
  }
  return static_cast<uint32_t>(v);
}

std::u16string ResourceModuleParser::Utf8ToWideStrict(const Line& line, const std::string& bytes, const char* what) {
  // Handled apart because MultiByteToWideChar returns 0 for a zero length, which the test below
  // would report as invalid UTF-8.
  if (bytes.empty()) return {};
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) Fail(line.number, std::string(what) + " is too long");
  // The first call validates and counts the UTF-16 units, the second fills a buffer of exactly
  // that size. MB_ERR_INVALID_CHARS makes bad bytes fail rather than turn into replacement
  // characters.
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                                    nullptr, 0);
  if (n <= 0) Fail(line.number, std::string(what) + " is not valid UTF-8");
  std::u16string out(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
  return out;
}

ResourceId ResourceModuleParser::Type(const Line& line, const Token& token) {
  ResourceId id;
  // A quoted type is a custom one and follows the rules for names, so "ICON" in quotes is a name
  // and not type 3.
  if (token.quoted) return Name(line, token);
  for (const auto& symbol : kTypeSymbols)
    if (token.text == symbol.name) {
      id.id = symbol.id;
      return id;
    }
  // Catches misspelt type words before Number does, so that the message can suggest quoting.
  if (token.text.empty() || !IsDigit(token.text[0]))
    Fail(line.number, "unknown resource type '" + Shown(token.text) + "' (quote a custom type)");
  id.id = static_cast<WORD>(Number(line, token, 0xFFFF, "a resource type"));
  if (id.id == 0) Fail(line.number, "a resource type must not be 0");
  return id;
}

ResourceId ResourceModuleParser::Name(const Line& line, const Token& token) {
  ResourceId id;
  if (!token.quoted) {
    id.id = static_cast<WORD>(Number(line, token, 0xFFFF, "a resource name"));
    if (id.id == 0) Fail(line.number, "a resource name must not be 0");
    return id;
  }
  if (token.text.empty()) Fail(line.number, "an empty resource name");
  // ResourceId::FromArgument reads "#12" as the number 12, so a name stored in that form could not
  // be found by its text.
  if (token.text[0] == '#') Fail(line.number, "a quoted name must not begin with '#' (write the number)");
  // Lookups take zero-terminated strings, so a name with a zero inside could never be matched.
  if (token.text.find('\0') != std::string::npos) Fail(line.number, "a resource name must not hold \\0");
  id.name = UpcaseText(Utf8ToWideStrict(line, token.text, "a resource name"));
  return id;
}

// Joins the tokens from index `from` with nothing between them: "ab" "cd" gives abcd. At least one
// token must be there, but it may be the empty string "".
std::string ResourceModuleParser::JoinQuoted(const Line& line, const std::vector<Token>& tokens, size_t from,
                                             const char* what) {
  if (tokens.size() <= from) Fail(line.number, std::string(what) + " needs a quoted text");
  std::string out;
  for (size_t k = from; k < tokens.size(); ++k) {
    if (!tokens[k].quoted) Fail(line.number, std::string(what) + ": '" + Shown(tokens[k].text) + "' is not quoted");
    out += tokens[k].text;
    if (out.size() > kMaxBytes) Fail(line.number, std::string(what) + " is too long");
  }
  return out;
}

// Called with `at` on the STRINGTABLE line and returns with it on END; the loop in Parse then
// steps past it. The other block readers move `at` in the same way.
void ResourceModuleParser::StringTable(size_t& at) {
  const size_t start = lines_[at].number;
  for (++at; at < lines_.size(); ++at) {
    const Line& line = lines_[at];
    const auto tokens = Tokenize(line);
    if (tokens.empty()) continue;
    if (tokens.size() == 1 && !tokens[0].quoted && tokens[0].text == "END") return;
    const uint32_t id = Number(line, tokens[0], 0xFFFF, "a string id");
    std::u16string text = Utf8ToWideStrict(line, JoinQuoted(line, tokens, 1, "a string"), "a string");
    // AddStringBlocks stores the length in a WORD, so a longer string would have its length cut
    // off.
    if (text.size() > 0xFFFF) Fail(line.number, "a string is longer than 65535 UTF-16 units");
    if (!image_->strings_.emplace(static_cast<WORD>(id), std::move(text)).second)
      Fail(line.number, "string id " + std::to_string(id) + " appears twice");
  }
  Fail(start, "STRINGTABLE without END");
}

// Pairs may be grouped freely into words, but a pair cannot be split between two words: "4D5A" and
// "4D 5A" both give 4D 5A, while "4 D" is refused.
std::vector<BYTE> ResourceModuleParser::Hex(size_t& at, size_t start) {
  std::vector<BYTE> data;
  for (++at; at < lines_.size(); ++at) {
    const Line& line = lines_[at];
    const auto tokens = Tokenize(line);
    if (tokens.size() == 1 && !tokens[0].quoted && tokens[0].text == "END") return data;
    for (const Token& t : tokens) {
      if (t.quoted || t.text.size() % 2 != 0) Fail(line.number, "'" + Shown(t.text) + "' is not hex digit pairs");
      for (size_t k = 0; k < t.text.size(); k += 2) {
        const int hi = HexValue(t.text[k]), lo = HexValue(t.text[k + 1]);
        if (hi < 0 || lo < 0) Fail(line.number, "'" + Shown(t.text) + "' is not hex digit pairs");
        data.push_back(static_cast<BYTE>(hi * 16 + lo));
      }
    }
    if (data.size() > kMaxBytes) Fail(line.number, "a payload larger than 64 MiB");
  }
  Fail(start, "HEX without END");
}

// Collects the words of all lines first and decodes them at END, so a group of four characters may
// run across words and lines. Errors found while decoding are reported at the last line that held
// data.
std::vector<BYTE> ResourceModuleParser::Base64(size_t& at, size_t start) {
  std::string text;
  size_t lastLine = start;
  for (++at; at < lines_.size(); ++at) {
    const Line& line = lines_[at];
    const auto tokens = Tokenize(line);
    // END is also made of base64 letters. Alone on a line it closes the block, so data must be
    // wrapped so that no line consists of just those three characters.
    if (tokens.size() == 1 && !tokens[0].quoted && tokens[0].text == "END") {
      if (text.size() % 4 != 0) Fail(lastLine, "base64 text whose length is not a multiple of 4");
      std::vector<BYTE> data;
      data.reserve(text.size() / 4 * 3);
      for (size_t k = 0; k < text.size(); k += 4) {
        uint32_t group = 0;
        int pad = 0;
        for (size_t j = 0; j < 4; ++j) {
          const char c = text[k + j];
          int v;
          if (c >= 'A' && c <= 'Z') v = c - 'A';
          else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
          else if (IsDigit(c)) v = c - '0' + 52;
          else if (c == '+') v = 62;
          else if (c == '/') v = 63;
          else v = -1;  // '=' only, checked when the text was collected
          // Padding counts as zero bits, and a data character after it within the group is an
          // error. For "TQ==" the values 19, 16, 0, 0 give the group 0x4D0000 with pad 2, and only
          // the byte 4D is kept.
          if (v < 0) {
            ++pad;
            v = 0;
          } else if (pad > 0) {
            Fail(lastLine, "base64 '=' before the end");
          }
          group = group << 6 | static_cast<uint32_t>(v);
        }
        // Padding is allowed only in the last group and at most twice, since a group needs two
        // data characters to make one byte.
        if (pad > 2 || (pad > 0 && k + 4 != text.size())) Fail(lastLine, "base64 '=' before the end");
        data.push_back(static_cast<BYTE>(group >> 16));
        if (pad < 2) data.push_back(static_cast<BYTE>(group >> 8));
        if (pad < 1) data.push_back(static_cast<BYTE>(group));
      }
      return data;
    }
    for (const Token& t : tokens) {
      for (char c : t.text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c) || c == '+' || c == '/' ||
                        c == '=';
        if (t.quoted || !ok) Fail(line.number, "'" + Shown(t.text) + "' is not base64");
      }
      text += t.text;
    }
    if (!tokens.empty()) lastLine = line.number;
    if (text.size() > kMaxBytes) Fail(line.number, "a payload larger than 64 MiB");
  }
  Fail(start, "BASE64 without END");
}

// Works on the raw lines without Tokenize, so '#', quotes and backslashes are plain data. The end
// marker must be the whole line, with no blanks around it. Each line gets an LF, whatever ending
// the module text used.
std::vector<BYTE> ResourceModuleParser::Lines(size_t& at, size_t start, const std::string& marker) {
  std::vector<BYTE> data;
  for (++at; at < lines_.size(); ++at) {
    const std::string_view text = lines_[at].text;
    if (text == marker) return data;
    data.insert(data.end(), text.begin(), text.end());
    data.push_back('\n');
  }
  Fail(start, "LINES without its end marker '" + Shown(marker) + "'");
}

std::vector<BYTE> ResourceModuleParser::File(const Line& line, const std::string& name) {
  // The name must be a single path component, because the file reader appends it to the module's
  // folder. Two dots in a row are refused anywhere, so "a..b" fails as well.
  const bool plain = !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos &&
                     name.find('\0') == std::string::npos && name.find("..") == std::string::npos;
  if (!plain) Fail(line.number, "FILE takes a plain file name, not '" + Shown(name) + "'");
  std::vector<BYTE> data;
  bool missing = false;
  std::string error;
  if (!reader_ || !reader_(name, data, missing, error)) {
    missingFile = missing;
    Fail(line.number, "payload file '" + Shown(name) + "': " + (error.empty() ? "cannot be read" : error));
  }
  if (data.size() > kMaxBytes) Fail(line.number, "payload file '" + Shown(name) + "' is larger than 64 MiB");
  return data;
}

// The index stores positions, not pointers, because resources_ may move its elements while it
// grows. The position is taken before push_back, when size() is still the slot the new entry will
// get.
void ResourceModuleParser::AddResource(size_t line, ResourceId type, ResourceId name, std::vector<BYTE> data) {
  auto key = std::make_pair(type, name);
  if (image_->index_.count(key)) Fail(line, "a resource of this type and name appears twice");
  image_->index_.emplace(std::move(key), image_->resources_.size());
  image_->resources_.push_back({std::move(type), std::move(name), std::move(data)});
}

// Expects `at` on the RESOURCE line. HEX, BASE64 and LINES move it to their end line; TEXT, UTF16
// and FILE leave it where it is.
void ResourceModuleParser::Resource(size_t& at, const std::vector<Token>& tokens) {
  const Line& line = lines_[at];
  if (tokens.size() < 4) Fail(line.number, "RESOURCE needs a type, a name and a payload");
  ResourceId type = Type(line, tokens[1]);
  // String blocks are built from the tables by AddStringBlocks. Refusing type 6 here, as a word or
  // a number, keeps a hand-written block from clashing with a generated one.
  if (type.id == kStringType && type.name.empty())
    Fail(line.number, "strings belong in a STRINGTABLE, not in a STRING resource");
  ResourceId name = Name(line, tokens[2]);
  const std::string& kind = tokens[3].quoted ? std::string() : tokens[3].text;
  std::vector<BYTE> data;
  // n counts all tokens of the line, including RESOURCE, the type, the name and the payload word:
  // 4 means no argument and 5 means one.
  const auto exactly = [&](size_t n) {
    if (tokens.size() != n) Fail(line.number, kind + " takes " + (n == 4 ? "nothing" : "one argument") + " after it");
  };
  // The decoded bytes are stored as they are, with no UTF-8 check and no terminating zero.
  if (kind == "TEXT") {
    const std::string bytes = JoinQuoted(line, tokens, 4, "TEXT");
    data.assign(bytes.begin(), bytes.end());
  } else if (kind == "UTF16") {
    // Here the text must be valid UTF-8. Units are stored low byte first without a mark or
    // terminator, so "A" gives 41 00.
    const std::u16string text = Utf8ToWideStrict(line, JoinQuoted(line, tokens, 4, "UTF16"), "UTF16 text");
    for (char16_t c : text) {
      data.push_back(static_cast<BYTE>(c & 0xFF));
      data.push_back(static_cast<BYTE>(c >> 8));
    }
  } else if (kind == "HEX") {
    exactly(4);
    data = Hex(at, line.number);
  } else if (kind == "BASE64") {
    exactly(4);
    data = Base64(at, line.number);
  } else if (kind == "LINES") {
    exactly(5);
    if (tokens[4].quoted) Fail(line.number, "the LINES marker is a word, not a quoted text");
    data = Lines(at, line.number, tokens[4].text);
  } else if (kind == "FILE") {
    exactly(5);
    if (!tokens[4].quoted) Fail(line.number, "FILE takes a quoted file name");
    data = File(line, tokens[4].text);
  } else {
    Fail(line.number, "unknown payload '" + Shown(tokens[3].text) + "' (TEXT, UTF16, HEX, BASE64, LINES or FILE)");
  }
  AddResource(line.number, std::move(type), std::move(name), std::move(data));
}

// The string table in the platform's layout: block b holds the ids
// (b - 1) * 16 .. (b - 1) * 16 + 15, each a WORD length and its units.
void ResourceModuleParser::AddStringBlocks() {
  auto it = image_->strings_.begin();
  while (it != image_->strings_.end()) {
    const WORD block = static_cast<WORD>((it->first >> 4) + 1);
    std::vector<BYTE> data;
    for (UINT slot = 0; slot < 16; ++slot) {
      const UINT id = (block - 1u) * 16u + slot;
      std::u16string_view text;
      if (it != image_->strings_.end() && it->first == id) {
        text = it->second;
        ++it;
      }
      // An unused slot still gets its length of zero, two bytes, because a reader reaches slot n
      // by stepping over the n slots before it.
      data.push_back(static_cast<BYTE>(text.size() & 0xFF));
      data.push_back(static_cast<BYTE>(text.size() >> 8));
      for (char16_t c : text) {
        data.push_back(static_cast<BYTE>(c & 0xFF));
        data.push_back(static_cast<BYTE>(c >> 8));
      }
    }
    ResourceId type, name;
    type.id = kStringType;
    name.id = block;
    AddResource(0, type, name, std::move(data));
  }
}

// Can be called once per parser, because the finished image is moved out at the end.
std::shared_ptr<ResourceModuleImage> ResourceModuleParser::Parse() {
  if (lines_.empty()) Fail(1, "empty file");
  {
    const Line& first = lines_[0];
    const auto tokens = Tokenize(first);
    if (tokens.size() != 2 || tokens[0].quoted || tokens[0].text != kMagic)
      Fail(first.number, "the first line must be 'KPRESOURCE 1'");
    // The version is compared as text, so "01" or "0x1" is refused too.
    if (tokens[1].quoted || tokens[1].text != "1")
      Fail(first.number, "unsupported format version '" + Shown(tokens[1].text) + "'");
  }
  for (size_t at = 1; at < lines_.size(); ++at) {
    const Line& line = lines_[at];
    const auto tokens = Tokenize(line);
    if (tokens.empty()) continue;
    const std::string& word = tokens[0].quoted ? std::string() : tokens[0].text;
    if (word == "STRINGTABLE") {
      if (tokens.size() != 1) Fail(line.number, "STRINGTABLE takes nothing after it");
      StringTable(at);
    } else if (word == "RESOURCE") {
      Resource(at, tokens);
    } else {
      Fail(line.number, "unknown statement '" + Shown(tokens[0].text) + "'");
    }
  }
  // Must wait until all statements are read: several STRINGTABLEs may put ids into the same block
  // of 16, which has to be written as one resource.
  AddStringBlocks();
  return std::move(image_);
}

// Turns a type or name argument of the resource calls into the same form the parser stores. Null
// and empty strings give false, which FindResourceW reports as not found.
bool ResourceId::FromArgument(LPCWSTR value, ResourceId& out) {
  out = ResourceId{};
  if (!value) return false;
  // Small values are ids carried in the pointer itself and must not be read as a string.
  if (IS_INTRESOURCE(value)) {
    out.id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(value));
    return true;
  }
  const std::u16string_view text(value);
  if (text.empty()) return false;
  // At most six characters, '#' and five digits, keep v within 32 bits. "#12" becomes id 12; "#0",
  // "#65536" and "#1a" fall through and are treated as names.
  if (text[0] == u'#' && text.size() > 1 && text.size() <= 6) {
    uint32_t v = 0;
    bool digits = true;
    for (char16_t c : text.substr(1)) {
      digits = digits && c >= u'0' && c <= u'9';
      v = v * 10 + static_cast<uint32_t>(c - u'0');
    }
    if (digits && v >= 1 && v <= 0xFFFF) {
      out.id = static_cast<WORD>(v);
      return true;
    }
  }
  out.name = UpcaseText(text);
  return true;
}

const ResourceModuleImage::Resource* ResourceModuleImage::Find(const ResourceId& type, const ResourceId& name,
                                                               bool& typeFound) const {
  // A default ResourceId must sort before every stored name, so lower_bound lands on the first
  // entry of the type if there is one. This lets the caller tell an unknown type from an unknown
  // name.
  auto it = index_.lower_bound(std::make_pair(type, ResourceId{}));
  typeFound = it != index_.end() && it->first.first == type;
  if (!typeFound) return nullptr;
  it = index_.find(std::make_pair(type, name));
  return it == index_.end() ? nullptr : &resources_[it->second];
}

// Accepts only the exact start of an element in resources_. The handle is compared as a number and
// never read, so stale or foreign values can be tested.
bool ResourceModuleImage::Owns(const void* resource) const {
  const auto p = reinterpret_cast<uintptr_t>(resource);
  const auto base = reinterpret_cast<uintptr_t>(resources_.data());
  const uintptr_t end = base + resources_.size() * sizeof(Resource);
  return !resources_.empty() && p >= base && p < end && (p - base) % sizeof(Resource) == 0;
}

const std::u16string* ResourceModuleImage::String(UINT id) const {
  if (id > 0xFFFF) return nullptr;
  auto it = strings_.find(static_cast<WORD>(id));
  return it == strings_.end() ? nullptr : &it->second;
}

// A null result has two meanings: with recognised false the text is another format and error stays
// empty; with recognised true the error says what is wrong.
std::shared_ptr<ResourceModuleImage> ParseResourceModule(std::string_view text, const ResourcePayloadReader& reader,
                                                         bool& recognised, std::string& error, bool* missingFile) {
  recognised = Recognised(text);
  error.clear();
  if (missingFile) *missingFile = false;
  if (!recognised) return nullptr;
  // Declared outside the try block so that missingFile can still be read after an exception.
  ResourceModuleParser parser(text, reader);
  try {
    return parser.Parse();
  } catch (const ResourceModuleParser::Error& e) {
    error = "line " + std::to_string(e.line) + ": " + e.message;
  } catch (const std::bad_alloc&) {
    error = "out of memory";
  }
  if (missingFile) *missingFile = parser.missingFile;
  return nullptr;
}

std::string LastResourceModuleError() { return g_lastError; }

bool AddFakeResourceModule(ModuleSettings& modules, std::u16string_view windowsPath, std::string_view text,
                           std::string& error) {
  // A fake module has no folder to read from, so a FILE payload ends the parse with this message.
  const ResourcePayloadReader noFiles = [](const std::string& name, std::vector<BYTE>&, bool& missing,
                                           std::string& why) {
    missing = false;
    why = "payload file " + name + " cannot be read by a fake module";
    return false;
  };
  bool recognised = false;
  std::shared_ptr<ResourceModuleImage> image = ParseResourceModule(text, noFiles, recognised, error);
  if (!image) {
    if (!recognised) error = "not a resource module";
    return false;
  }
  if (!modules.AddFakeImageModule(windowsPath, image)) {
    error = "not a full drive path";
    return false;
  }
  return true;
}

namespace {

bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes, std::string& error) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    error = "cannot be read";
    return false;
  }
  if (size > kMaxBytes) {
    error = "larger than 64 MiB";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  bytes.assign(static_cast<size_t>(size), '\0');
  // The read fails if the file has become shorter since its size was taken, so a partly filled
  // buffer is not passed on.
  if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(size))) {
    error = "cannot be read";
    return false;
  }
  return true;
}

// A payload file of the folder `dir`, matched exactly, else without case.
bool ReadPayloadBeside(const std::filesystem::path& dir, const std::string& name, std::vector<BYTE>& data,
                       bool& missing, std::string& error) {
  std::error_code ec;
  std::filesystem::path path = dir / name;
  if (!std::filesystem::is_regular_file(path, ec)) {
    path.clear();
    const std::u16string want = Utf8ToUtf16(name);
    // If the folder cannot be listed the loop does not run, and the file counts as missing. When
    // several names differ only in case, the first one listed is used.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
      if (entry.is_regular_file(ec) && EqualNoCase(Utf8ToUtf16(entry.path().filename().string()), want)) {
        path = entry.path();
        break;
      }
    }
    if (path.empty()) {
      missing = true;
      error = "not found beside the module";
      return false;
    }
  }
  std::string bytes;
  if (!ReadWholeFile(path, bytes, error)) return false;
  data.assign(bytes.begin(), bytes.end());
  return true;
}

// For a file of another format it returns null without touching `error` or the stored message. For
// a recognised file that fails it sets both.
std::shared_ptr<ModuleImage> LoadResourceModuleFile(const ModuleFile& file, DWORD& error) {
  char head[16] = {};
  {
    std::ifstream in(file.hostPath, std::ios::binary);
    in.read(head, sizeof head);
    // gcount gives the bytes really read, so a file shorter than the buffer, or one that did not
    // open, is judged on what is there. The 16 bytes cover all that Recognised looks at.
    if (!Recognised(std::string_view(head, static_cast<size_t>(in.gcount())))) return nullptr;
  }
  const std::string where = Utf16ToUtf8(file.windowsPath) + ": ";
  std::string text, message;
  if (!ReadWholeFile(file.hostPath, text, message)) {
    g_lastError = where + message;
    error = ERROR_BAD_FORMAT;
    return nullptr;
  }
  const std::filesystem::path dir = file.hostPath.parent_path();
  const ResourcePayloadReader reader = [&dir](const std::string& name, std::vector<BYTE>& data, bool& missing,
                                              std::string& why) { return ReadPayloadBeside(dir, name, data, missing, why); };
  bool recognised = false, missing = false;
  auto image = ParseResourceModule(text, reader, recognised, message, &missing);
  if (!image) {
    g_lastError = where + message;
    error = missing ? ERROR_FILE_NOT_FOUND : ERROR_BAD_FORMAT;
  }
  return image;
}

// Every non-ELF module file is offered to this loader first.
[[maybe_unused]] const int g_loaderId = RegisterModuleFileLoader(LoadResourceModuleFile);

std::shared_ptr<ResourceModuleImage> ImageOf(HMODULE module) {
  // The cast yields null for a module whose image is of another kind, so callers treat it like a
  // module without resources.
  return module ? std::dynamic_pointer_cast<ResourceModuleImage>(GetModuleImage(module)) : nullptr;
}

// Gives an empty resource a non-null address, as null from LoadResource means failure.
const BYTE kNoBytes[1] = {0};

}  // namespace
}  // namespace compat

extern "C" {

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  const auto image = compat::ImageOf(module);
  if (!image) return SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND), nullptr;
  compat::ResourceId typeId, nameId;
  if (!compat::ResourceId::FromArgument(type, typeId)) return SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND), nullptr;
  if (!compat::ResourceId::FromArgument(name, nameId)) return SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND), nullptr;
  bool typeFound = false;
  const auto* resource = image->Find(typeId, nameId, typeFound);
  if (!resource)
    return SetLastError(typeFound ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND), nullptr;
  // The handle is the address of the entry itself, which is what Owns checks when it comes back.
  return reinterpret_cast<HRSRC>(const_cast<compat::ResourceModuleImage::Resource*>(resource));
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  const auto image = compat::ImageOf(module);
  if (!image || !resource || !image->Owns(resource)) return SetLastError(ERROR_INVALID_HANDLE), nullptr;
  const auto* r = reinterpret_cast<const compat::ResourceModuleImage::Resource*>(resource);
  const BYTE* data = r->data.empty() ? compat::kNoBytes : r->data.data();
  // Returns the bytes in place without a copy. The local shared_ptr is released on return, so the
  // pointer stays valid only while another owner keeps the image alive.
  return const_cast<BYTE*>(data);
}

// LoadResource has already returned the data address, so there is nothing to lock or convert.
LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE module, HRSRC resource) {
  const auto image = compat::ImageOf(module);
  if (!image || !resource || !image->Owns(resource)) return SetLastError(ERROR_INVALID_HANDLE), 0;
  return static_cast<DWORD>(reinterpret_cast<const compat::ResourceModuleImage::Resource*>(resource)->data.size());
}

int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size) {
  if (!buffer || size < 0) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  const auto image = compat::ImageOf(module);
  const std::u16string* text = image ? image->String(id) : nullptr;
  // An empty string is reported like a missing one, since its length of 0 could not be told from
  // failure. The buffer is terminated if it has room for a unit.
  if (!text || text->empty()) {
    if (size > 0) buffer[0] = 0;
    SetLastError(!image ? ERROR_RESOURCE_DATA_NOT_FOUND : ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  // Size 0 asks for a pointer to the stored text instead of a copy, so buffer must have room for a
  // pointer. memcpy is used because buffer is typed as characters and may not be aligned for one.
  if (size == 0) {
    const LPCWSTR p = text->c_str();
    std::memcpy(buffer, &p, sizeof p);
    return static_cast<int>(text->size());
  }
  // One unit is kept for the terminator and longer text is cut: size 4 with "Hello" stores "Hel"
  // and returns 3. Size 1 stores only the terminator and returns 0.
  const size_t n = std::min(text->size(), static_cast<size_t>(size) - 1);
  std::memcpy(buffer, text->data(), n * sizeof(WCHAR));
  buffer[n] = 0;
  return static_cast<int>(n);
}
}
