// The parser of dialog templates (the format is described in
// compat/dialog.h).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compat/testing/dialog.h"

namespace compat {
namespace {

// Style names of the template format: the platform's values.
struct StyleName {
  // Matched whole and case-sensitively against a word in StyleValue.
  std::string_view name;
  DWORD value;
};

// One flat list serves every statement and class, and StyleValue searches it from the front.
// Values of different classes overlap: BS_CHECKBOX, ES_RIGHT and SS_RIGHT are all 0x0002, so the
// bits get their meaning from the item's class, which is not compared here. Names with the value
// 0, such as BS_PUSHBUTTON, are accepted as terms but set no bits.
constexpr StyleName kStyleNames[] = {
    // Windows.
    {"WS_OVERLAPPED", WS_OVERLAPPED},
    {"WS_POPUP", WS_POPUP},
    {"WS_CHILD", WS_CHILD},
    {"WS_CHILDWINDOW", WS_CHILDWINDOW},
    {"WS_MINIMIZE", WS_MINIMIZE},
    {"WS_VISIBLE", WS_VISIBLE},
    {"WS_DISABLED", WS_DISABLED},
    {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS},
    {"WS_CLIPCHILDREN", WS_CLIPCHILDREN},
    {"WS_MAXIMIZE", WS_MAXIMIZE},
    {"WS_CAPTION", WS_CAPTION},
    {"WS_BORDER", WS_BORDER},
    {"WS_DLGFRAME", WS_DLGFRAME},
    {"WS_VSCROLL", WS_VSCROLL},
    {"WS_HSCROLL", WS_HSCROLL},
    {"WS_SYSMENU", WS_SYSMENU},
    {"WS_THICKFRAME", WS_THICKFRAME},
    {"WS_GROUP", WS_GROUP},
    {"WS_TABSTOP", WS_TABSTOP},
    {"WS_MINIMIZEBOX", WS_MINIMIZEBOX},
    {"WS_MAXIMIZEBOX", WS_MAXIMIZEBOX},
    {"WS_OVERLAPPEDWINDOW", WS_OVERLAPPEDWINDOW},
    {"WS_POPUPWINDOW", WS_POPUPWINDOW},
    {"WS_EX_DLGMODALFRAME", WS_EX_DLGMODALFRAME},
    {"WS_EX_NOPARENTNOTIFY", WS_EX_NOPARENTNOTIFY},
    {"WS_EX_TOPMOST", WS_EX_TOPMOST},
    {"WS_EX_TRANSPARENT", WS_EX_TRANSPARENT},
    {"WS_EX_TOOLWINDOW", WS_EX_TOOLWINDOW},
    {"WS_EX_WINDOWEDGE", WS_EX_WINDOWEDGE},
    {"WS_EX_CLIENTEDGE", WS_EX_CLIENTEDGE},
    {"WS_EX_CONTEXTHELP", WS_EX_CONTEXTHELP},
    {"WS_EX_RIGHT", WS_EX_RIGHT},
    {"WS_EX_RTLREADING", WS_EX_RTLREADING},
    {"WS_EX_LEFTSCROLLBAR", WS_EX_LEFTSCROLLBAR},
    {"WS_EX_CONTROLPARENT", WS_EX_CONTROLPARENT},
    {"WS_EX_STATICEDGE", WS_EX_STATICEDGE},
    {"WS_EX_APPWINDOW", WS_EX_APPWINDOW},
    {"WS_EX_LAYERED", WS_EX_LAYERED},
    {"WS_EX_NOINHERITLAYOUT", WS_EX_NOINHERITLAYOUT},
    {"WS_EX_LAYOUTRTL", WS_EX_LAYOUTRTL},
    {"WS_EX_COMPOSITED", WS_EX_COMPOSITED},
    {"WS_EX_NOACTIVATE", WS_EX_NOACTIVATE},
    // Dialogs.
    {"DS_ABSALIGN", DS_ABSALIGN},
    {"DS_SYSMODAL", DS_SYSMODAL},
    {"DS_3DLOOK", DS_3DLOOK},
    {"DS_FIXEDSYS", DS_FIXEDSYS},
    {"DS_NOFAILCREATE", DS_NOFAILCREATE},
    {"DS_LOCALEDIT", DS_LOCALEDIT},
    {"DS_SETFONT", DS_SETFONT},
    {"DS_MODALFRAME", DS_MODALFRAME},
    {"DS_NOIDLEMSG", DS_NOIDLEMSG},
    {"DS_SETFOREGROUND", DS_SETFOREGROUND},
    {"DS_CONTROL", DS_CONTROL},
    {"DS_CENTER", DS_CENTER},
    {"DS_CENTERMOUSE", DS_CENTERMOUSE},
    {"DS_CONTEXTHELP", DS_CONTEXTHELP},
    {"DS_SHELLFONT", DS_SHELLFONT},
    // Buttons.
    {"BS_PUSHBUTTON", 0x0000},
    {"BS_DEFPUSHBUTTON", 0x0001},
    {"BS_CHECKBOX", 0x0002},
    {"BS_AUTOCHECKBOX", 0x0003},
    {"BS_RADIOBUTTON", 0x0004},
    {"BS_3STATE", 0x0005},
    {"BS_AUTO3STATE", 0x0006},
    {"BS_GROUPBOX", 0x0007},
    {"BS_USERBUTTON", 0x0008},
    {"BS_AUTORADIOBUTTON", 0x0009},
    {"BS_OWNERDRAW", 0x000B},
    {"BS_LEFTTEXT", 0x0020},
    {"BS_ICON", 0x0040},
    {"BS_BITMAP", 0x0080},
    {"BS_LEFT", 0x0100},
    {"BS_RIGHT", 0x0200},
    {"BS_CENTER", 0x0300},
    {"BS_TOP", 0x0400},
    {"BS_BOTTOM", 0x0800},
    {"BS_VCENTER", 0x0C00},
    {"BS_PUSHLIKE", 0x1000},
    {"BS_MULTILINE", 0x2000},
    {"BS_NOTIFY", 0x4000},
    {"BS_FLAT", 0x8000},
    // Edits.
    {"ES_LEFT", 0x0000},
    {"ES_CENTER", 0x0001},
    {"ES_RIGHT", 0x0002},
    {"ES_MULTILINE", 0x0004},
    {"ES_UPPERCASE", 0x0008},
    {"ES_LOWERCASE", 0x0010},
    {"ES_PASSWORD", 0x0020},
    {"ES_AUTOVSCROLL", 0x0040},
    {"ES_AUTOHSCROLL", 0x0080},
    {"ES_NOHIDESEL", 0x0100},
    {"ES_OEMCONVERT", 0x0400},
    {"ES_READONLY", 0x0800},
    {"ES_WANTRETURN", 0x1000},
    {"ES_NUMBER", 0x2000},
    // Statics.
    {"SS_LEFT", 0x0000},
    {"SS_CENTER", 0x0001},
    {"SS_RIGHT", 0x0002},
    {"SS_ICON", 0x0003},
    {"SS_BLACKRECT", 0x0004},
    {"SS_GRAYRECT", 0x0005},
    {"SS_WHITERECT", 0x0006},
    {"SS_BLACKFRAME", 0x0007},
    {"SS_GRAYFRAME", 0x0008},
    {"SS_WHITEFRAME", 0x0009},
    {"SS_SIMPLE", 0x000B},
    {"SS_LEFTNOWORDWRAP", 0x000C},
    {"SS_OWNERDRAW", 0x000D},
    {"SS_BITMAP", 0x000E},
    {"SS_ETCHEDHORZ", 0x0010},
    {"SS_ETCHEDVERT", 0x0011},
    {"SS_ETCHEDFRAME", 0x0012},
    {"SS_NOPREFIX", 0x0080},
    {"SS_NOTIFY", 0x0100},
    {"SS_CENTERIMAGE", 0x0200},
    {"SS_RIGHTJUST", 0x0400},
    {"SS_SUNKEN", 0x1000},
    {"SS_ENDELLIPSIS", 0x4000},
    {"SS_PATHELLIPSIS", 0x8000},
    {"SS_WORDELLIPSIS", 0xC000},
    // Combo boxes.
    {"CBS_SIMPLE", 0x0001},
    {"CBS_DROPDOWN", 0x0002},
    {"CBS_DROPDOWNLIST", 0x0003},
    {"CBS_OWNERDRAWFIXED", 0x0010},
    {"CBS_OWNERDRAWVARIABLE", 0x0020},
    {"CBS_AUTOHSCROLL", 0x0040},
    {"CBS_OEMCONVERT", 0x0080},
    {"CBS_SORT", 0x0100},
    {"CBS_HASSTRINGS", 0x0200},
    {"CBS_NOINTEGRALHEIGHT", 0x0400},
    {"CBS_DISABLENOSCROLL", 0x0800},
    // List boxes.
    {"LBS_NOTIFY", 0x0001},
    {"LBS_SORT", 0x0002},
    {"LBS_NOREDRAW", 0x0004},
    {"LBS_MULTIPLESEL", 0x0008},
    {"LBS_OWNERDRAWFIXED", 0x0010},
    {"LBS_OWNERDRAWVARIABLE", 0x0020},
    {"LBS_HASSTRINGS", 0x0040},
    {"LBS_USETABSTOPS", 0x0080},
    {"LBS_NOINTEGRALHEIGHT", 0x0100},
    {"LBS_MULTICOLUMN", 0x0200},
    {"LBS_WANTKEYBOARDINPUT", 0x0400},
    {"LBS_EXTENDEDSEL", 0x0800},
    {"LBS_DISABLENOSCROLL", 0x1000},
    {"LBS_NOSEL", 0x4000},
    // Up-down controls.
    {"UDS_WRAP", 0x0001},
    {"UDS_SETBUDDYINT", 0x0002},
    {"UDS_ALIGNRIGHT", 0x0004},
    {"UDS_ALIGNLEFT", 0x0008},
    {"UDS_AUTOBUDDY", 0x0010},
    {"UDS_ARROWKEYS", 0x0020},
    {"UDS_HORZ", 0x0040},
    {"UDS_NOTHOUSANDS", 0x0080},
    {"UDS_HOTTRACK", 0x0100},
    // Trackbars.
    {"TBS_AUTOTICKS", 0x0001},
    {"TBS_VERT", 0x0002},
    {"TBS_HORZ", 0x0000},
    {"TBS_TOP", 0x0004},
    {"TBS_BOTTOM", 0x0000},
    {"TBS_LEFT", 0x0004},
    {"TBS_RIGHT", 0x0000},
    {"TBS_BOTH", 0x0008},
    {"TBS_NOTICKS", 0x0010},
    {"TBS_ENABLESELRANGE", 0x0020},
    {"TBS_FIXEDLENGTH", 0x0040},
    {"TBS_NOTHUMB", 0x0080},
    {"TBS_TOOLTIPS", 0x0100},
    // Tree views.
    {"TVS_HASBUTTONS", 0x0001},
    {"TVS_HASLINES", 0x0002},
    {"TVS_LINESATROOT", 0x0004},
    {"TVS_EDITLABELS", 0x0008},
    {"TVS_DISABLEDRAGDROP", 0x0010},
    {"TVS_SHOWSELALWAYS", 0x0020},
    {"TVS_CHECKBOXES", 0x0100},
    {"TVS_TRACKSELECT", 0x0200},
    {"TVS_SINGLEEXPAND", 0x0400},
    {"TVS_FULLROWSELECT", 0x1000},
    {"TVS_NOSCROLL", 0x2000},
    {"TVS_NOHSCROLL", 0x8000},
    // List views.
    {"LVS_ICON", 0x0000},
    {"LVS_REPORT", 0x0001},
    {"LVS_SMALLICON", 0x0002},
    {"LVS_LIST", 0x0003},
    {"LVS_SINGLESEL", 0x0004},
    {"LVS_SHOWSELALWAYS", 0x0008},
    {"LVS_SORTASCENDING", 0x0010},
    {"LVS_SORTDESCENDING", 0x0020},
    {"LVS_SHAREIMAGELISTS", 0x0040},
    {"LVS_NOLABELWRAP", 0x0080},
    {"LVS_AUTOARRANGE", 0x0100},
    {"LVS_EDITLABELS", 0x0200},
    {"LVS_OWNERDRAWFIXED", 0x0400},
    {"LVS_OWNERDATA", 0x1000},
    {"LVS_NOSCROLL", 0x2000},
    {"LVS_NOCOLUMNHEADER", 0x4000},
    {"LVS_NOSORTHEADER", 0x8000},
    // Date-time pickers.
    {"DTS_SHORTDATEFORMAT", 0x0000},
    {"DTS_UPDOWN", 0x0001},
    {"DTS_SHOWNONE", 0x0002},
    {"DTS_LONGDATEFORMAT", 0x0004},
    {"DTS_TIMEFORMAT", 0x0009},
    {"DTS_APPCANPARSE", 0x0010},
    {"DTS_RIGHTALIGN", 0x0020},
    // Tooltips.
    {"TTS_ALWAYSTIP", 0x0001},
    {"TTS_NOPREFIX", 0x0002},
};

// Holds when the template has no STYLE statement. A STYLE statement replaces it whole, because its
// expression starts from 0.
constexpr DWORD kDefaultDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
// Unlike the dialog's default, this is the starting value of an item's STYLE expression, so named
// styles are added to it. An item drops one of these bits with NOT, as in NOT WS_VISIBLE.
constexpr DWORD kDefaultItemStyle = WS_CHILD | WS_VISIBLE;

// Decodes the UTF-8 sequence at text[i] (a byte of 0x80 or more) into
// `out` and moves i past it; false for anything but the shortest form of a
// scalar value.
bool AppendUtf8(std::string_view text, size_t& i, std::u16string& out) {
  const auto c = static_cast<unsigned char>(text[i]);
  int length = 0;
  uint32_t value = 0;
  // The lead bytes left out cannot begin a valid sequence: 0x80 to 0xBF are continuation bytes,
  // 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 and up would pass 0x10FFFF.
  if (c >= 0xC2 && c <= 0xDF) length = 2, value = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF) length = 3, value = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4) length = 4, value = c & 0x07;
  else return false;
  // Must come before the loop below, which reads text[i + 1] up to text[i + length - 1] without a
  // further bounds check.
  if (text.size() - i < static_cast<size_t>(length)) return false;
  for (int k = 1; k < length; ++k) {
    const auto d = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
    if ((d & 0xC0) != 0x80) return false;
    value = (value << 6) | (d & 0x3F);
  }
  // Rejects overlong forms, surrogates and values past the last code point. Two-byte sequences
  // need no test here, since the lowest lead byte, 0xC2, already gives at least 0x80.
  if ((length == 3 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) ||
      (length == 4 && (value < 0x10000 || value > 0x10FFFF)))
    return false;
  // Values past 0xFFFF become a surrogate pair. For U+1F600 the remainder is 0xF600; its upper ten
  // bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
  if (value >= 0x10000) {
    value -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (value >> 10));
    out += static_cast<char16_t>(0xDC00 + (value & 0x3FF));
  } else {
    out += static_cast<char16_t>(value);
  }
  // Reached on success alone: after a false return neither i nor `out` has changed.
  i += static_cast<size_t>(length);
  return true;
}

// `kind` tells which field holds content: `word` for Word, `text` for Text, neither for Bar.
// Keeping quoted texts apart from words lets the parser tell the text "STYLE" from the keyword
// STYLE.
struct Token {
  enum class Kind { Word, Text, Bar };
  Kind kind = Kind::Word;
  std::string word;     // Word: as written
  std::u16string text;  // Text: decoded
  size_t column = 0;    // 1-based, for messages
};

// Parses one line, with its number kept for messages. Methods that can fail return false after
// writing the message through the shared `error` reference, so callers just pass the false on, and
// the string must outlive the parser. Tokenize runs first; Number and Styles then work on its
// tokens.
class LineParser {
 public:
  LineParser(int line, std::string& error) : line_(line), error_(error) {}

  // Returns false in every case, so that an error exit can be written as `return Fail(...)`.
  bool Fail(const std::string& what) {
    error_ = "line " + std::to_string(line_) + ": " + what;
    return false;
  }

  // Splits a line into tokens.
  bool Tokenize(std::string_view text, std::vector<Token>& out) {
    size_t i = 0;
    while (i < text.size()) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c == ' ' || c == '\t') {
        ++i;
        continue;
      }
      // Starts a comment that runs to the end of the line. A '#' inside quotes does not get here,
      // because ReadText consumes the whole quoted text.
      if (c == '#') break;
      Token token;
      token.column = i + 1;
      if (c == '"') {
        token.kind = Token::Kind::Text;
        // ReadText moves i past the closing quote, so the loop resumes with whatever follows it,
        // even without a blank between.
        if (!ReadText(text, i, token.text)) return false;
      } else if (c == '|') {
        token.kind = Token::Kind::Bar;
        ++i;
      } else {
        // The branches above have ruled out blanks, '#', '"' and '|' as the first byte, so a word
        // holds at least one byte and the outer loop moves on. Separators need no blanks around
        // them: WS_CHILD|WS_VISIBLE gives word, bar, word.
        const size_t begin = i;
        while (i < text.size()) {
          const auto d = static_cast<unsigned char>(text[i]);
          if (d == ' ' || d == '\t' || d == '"' || d == '|' || d == '#') break;
          // Bytes of 0x80 and more pass unchecked here; WordText checks them where a word becomes
          // a class name.
          if (d < 0x20 || d == 0x7F)
            return Fail("a control character (0x" + Hex(d) + ") at column " + std::to_string(i + 1));
          ++i;
        }
        token.word.assign(text.substr(begin, i - begin));
      }
      out.push_back(std::move(token));
    }
    return true;
  }

  // A number of `what` in [min, max] from a word token.
  bool Number(const Token& token, const char* what, int64_t min, int64_t max, int64_t& out) {
    if (token.kind != Token::Kind::Word || !ParseNumber(token.word, out))
      return Fail(std::string(what) + " must be a number, not " + Describe(token));
    // By now `out` already holds the parsed number, so after a false return its value must not be
    // used.
    if (out < min || out > max)
      return Fail(std::string(what) + " " + token.word + " is out of range (" + std::to_string(min) + " to " +
                  std::to_string(max) + ")");
    return true;
  }

  // A style expression from tokens[at] to the end or to a word `stop`.
  bool Styles(const std::vector<Token>& tokens, size_t& at, const char* what, DWORD initial, std::string_view stop,
              DWORD& out) {
    // Terms and bars must alternate, and `expectTerm` says which comes next. An item's default is
    // 0x50000000, so for "NOT WS_VISIBLE | WS_TABSTOP" the first term leaves 0x40000000 and the
    // second gives 0x40010000.
    DWORD value = initial;
    bool expectTerm = true;
    bool any = false;
    while (at < tokens.size()) {
      const Token& t = tokens[at];
      if (!expectTerm) {
        // The stop word counts only where a bar could stand, and `at` is left on it for the
        // caller. Straight after a bar it is looked up as a style name instead and fails as
        // unknown. With an empty `stop` the expression runs to the end of the line.
        if (t.kind == Token::Kind::Word && !stop.empty() && t.word == stop) break;
        if (t.kind != Token::Kind::Bar)
          return Fail(std::string(what) + ": expected '|' between terms, found " + Describe(t));
        expectTerm = true;
        ++at;
        continue;
      }
      if (t.kind != Token::Kind::Word) return Fail(std::string(what) + ": expected a style, found " + Describe(t));
      bool negate = false;
      const Token* term = &t;
      if (t.word == "NOT") {
        negate = true;
        // Advances before comparing, so that a NOT at the end of the line is reported rather than
        // tokens[at] being read past the end.
        if (++at == tokens.size()) return Fail(std::string(what) + ": NOT without a style after it");
        term = &tokens[at];
        if (term->kind != Token::Kind::Word)
          return Fail(std::string(what) + ": expected a style after NOT, found " + Describe(*term));
      }
      DWORD bits = 0;
      if (!StyleValue(*term, what, bits)) return false;
      // Terms apply from left to right, so order matters: "NOT WS_VISIBLE | WS_VISIBLE" leaves the
      // bit set, and the reverse order leaves it clear.
      value = negate ? (value & ~bits) : (value | bits);
      any = true;
      expectTerm = false;
      ++at;
    }
    // Must be tested before `expectTerm`, which is also still true when there was no term;
    // otherwise an empty expression would be reported as a trailing '|'.
    if (!any) return Fail(std::string(what) + " without a style");
    if (expectTerm) return Fail(std::string(what) + ": a style must follow the last '|'");
    // `out` is written on success alone, so a failed expression leaves the caller's value as it
    // was.
    out = value;
    return true;
  }

 private:
  static std::string Hex(unsigned value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out += digits[(value >> 4) & 15];
    out += digits[value & 15];
    return out;
  }

  static std::string Describe(const Token& t) {
    switch (t.kind) {
      case Token::Kind::Word: return "'" + t.word + "'";
      case Token::Kind::Text: return "a quoted text";
      case Token::Kind::Bar: return "'|'";
    }
    return "?";
  }

  // The whole word must be a number, decimal or 0x hexadecimal with an optional '-': "12a" fails
  // and "-0x10" gives -16. A leading zero does not mean octal, so "010" is 10. `out` is left alone
  // on failure.
  static bool ParseNumber(std::string_view word, int64_t& out) {
    bool negative = false;
    size_t i = 0;
    if (i < word.size() && word[i] == '-') {
      negative = true;
      ++i;
    }
    int base = 10;
    // More than two characters are required so that at least one follows the prefix. A bare "0x"
    // stays decimal and fails at the 'x'.
    if (word.size() - i > 2 && word[i] == '0' && (word[i + 1] == 'x' || word[i + 1] == 'X')) {
      base = 16;
      i += 2;
    }
    // Catches an empty word and a lone '-'.
    if (i == word.size()) return false;
    int64_t value = 0;
    for (; i < word.size(); ++i) {
      int digit = -1;
      const char c = word[i];
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit < 0) return false;
      value = value * base + digit;
      // Checked after each digit, so `value` is at most 0xFFFFFFFF before the next multiplication
      // and cannot overflow 64 bits, however long the word is. The limit applies to the magnitude,
      // before the sign.
      if (value > 0xFFFFFFFFll) return false;
    }
    out = negative ? -value : value;
    return true;
  }

  bool StyleValue(const Token& t, const char* what, DWORD& out) {
    int64_t number = 0;
    // A word that starts with a digit or '-' is treated as a number and is not looked up as a
    // name, so a mistyped number gets a message about numbers.
    if (!t.word.empty() && (t.word[0] == '-' || (t.word[0] >= '0' && t.word[0] <= '9'))) {
      if (!ParseNumber(t.word, number) || number < 0)
        return Fail(std::string(what) + ": '" + t.word + "' is no number from 0 to 0xFFFFFFFF");
      // The range 0 to 0xFFFFFFFF was established above, so the cast loses nothing.
      out = static_cast<DWORD>(number);
      return true;
    }
    for (const StyleName& s : kStyleNames) {
      if (s.name == t.word) {
        out = s.value;
        return true;
      }
    }
    return Fail(std::string(what) + ": unknown style name '" + t.word + "'");
  }

  // A quoted text at text[i] (the opening quote); i ends after the closing one.
  bool ReadText(std::string_view text, size_t& i, std::u16string& out) {
    // Equals the 1-based column of the opening quote, kept for the message about a missing end.
    const size_t start = i + 1;
    ++i;
    while (true) {
      // A text cannot run on to the next line, because the parser sees one line at a time. A line
      // break in a text is written as \n or \r.
      if (i >= text.size()) return Fail("the text that begins at column " + std::to_string(start) + " has no end");
      const auto c = static_cast<unsigned char>(text[i]);
      if (c == '"') {
        ++i;
        break;
      }
      if (c == '\\') {
        if (i + 1 >= text.size()) return Fail("a '\\' at the end of the line");
        const char e = text[i + 1];
        i += 2;
        switch (e) {
          case '\\': out += u'\\'; break;
          case '"': out += u'"'; break;
          case 'n': out += u'\n'; break;
          case 'r': out += u'\r'; break;
          case 't': out += u'\t'; break;
          case 'u': {
            unsigned value = 0;
            for (int k = 0; k < 4; ++k, ++i) {
              if (i >= text.size()) return Fail("\\u needs four hex digits");
              const char h = text[i];
              unsigned digit = 0;
              if (h >= '0' && h <= '9') digit = static_cast<unsigned>(h - '0');
              else if (h >= 'a' && h <= 'f') digit = static_cast<unsigned>(h - 'a' + 10);
              else if (h >= 'A' && h <= 'F') digit = static_cast<unsigned>(h - 'A' + 10);
              else return Fail("\\u needs four hex digits");
              value = value * 16 + digit;
            }
            // Surrogates are refused even as a pair of escapes, so a character above U+FFFF has to
            // be written directly in UTF-8.
            if (value == 0 || (value >= 0xD800 && value <= 0xDFFF))
              return Fail("\\u" + Hex(value >> 8) + Hex(value & 0xFF) + " is no character a text may hold");
            out += static_cast<char16_t>(value);
            break;
          }
          default:
            return Fail(std::string("unknown escape '\\") + (static_cast<unsigned char>(e) >= 0x20 ? std::string(1, e)
                                                                                                  : "?") +
                        "'");
        }
      } else if (c < 0x20 && c != '\t') {
        return Fail("a control character (0x" + Hex(c) + ") in a text");
      } else if (c < 0x80) {
        out += static_cast<char16_t>(c);
        ++i;
      } else if (!AppendUtf8(text, i, out)) {
        return Fail("a text that is not valid UTF-8");
      }
      // Checked after each character, which adds at most two units, so `out` barely passes the
      // limit before parsing stops. A text of exactly kMaxDialogText units is accepted.
      if (out.size() > kMaxDialogText)
        return Fail("a text longer than " + std::to_string(kMaxDialogText) + " UTF-16 units");
    }
    return true;
  }

  int line_;
  std::string& error_;
};

// A bare word as UTF-16 (class names may be written so); false when it is
// not valid UTF-8.
bool WordText(std::string_view word, std::u16string& out) {
  // Cleared because AppendUtf8 and the ASCII branch both append. After a false return `out` may
  // hold the part decoded before the bad byte.
  out.clear();
  for (size_t i = 0; i < word.size();) {
    if (static_cast<unsigned char>(word[i]) < 0x80) out += static_cast<char16_t>(word[i++]);
    else if (!AppendUtf8(word, i, out)) return false;
  }
  return true;
}

// Reads four numbers from tokens[at] on: x, y, width, height. Tokens after them are left for the
// caller to judge, and `out` is set only once all four are valid.
bool ParseUnits(LineParser& p, const std::vector<Token>& tokens, size_t at, DialogUnits& out) {
  int64_t v[4] = {};
  static const char* const kNames[] = {"the x", "the y", "the width", "the height"};
  for (int k = 0; k < 4; ++k) {
    if (at + static_cast<size_t>(k) >= tokens.size()) return p.Fail(std::string(kNames[k]) + " is missing");
    const bool position = k < 2;
    // Positions may be negative and sizes may not. Both ranges fit a signed 16-bit value, so the
    // casts to int below lose nothing.
    if (!p.Number(tokens[at + static_cast<size_t>(k)], kNames[k], position ? -32768 : 0, 32767, v[k])) return false;
  }
  out = DialogUnits{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3])};
  return true;
}

}  // namespace

// Reads the template line by line and stops at the first error, which `error` reports with its
// line number. `out` is reset at the start and filled as statements are read, so after a false
// return it may be partly filled and should not be used.
bool ParseDialogTemplate(std::string_view text, DialogTemplate& out, std::string& error) {
  out = DialogTemplate{};
  error.clear();
  // A UTF-8 byte order mark would otherwise become part of the first word, and the DIALOG check
  // would fail.
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  bool seenDialog = false, seenCaption = false, seenStyle = false, seenExStyle = false;
  int lineNumber = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    ++lineNumber;
    size_t end = text.find('\n', pos);
    // The last line may lack a newline. `pos` then becomes size + 1, which ends the loop.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    // Accepts CRLF line ends; a '\r' left in place would be refused by Tokenize as a control
    // character.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    LineParser p(lineNumber, error);
    std::vector<Token> tokens;
    if (!p.Tokenize(line, tokens)) return false;
    // Blank lines and lines with just a comment are skipped, but they have been counted, so line
    // numbers in messages match the source.
    if (tokens.empty()) continue;
    const Token& keyword = tokens[0];
    if (keyword.kind != Token::Kind::Word) return p.Fail("a line must begin with a statement word");
    const std::string& word = keyword.word;
    // Also guarantees that the default style set under DIALOG is in place before a STYLE statement
    // replaces it.
    if (!seenDialog && word != "DIALOG") return p.Fail("the first statement must be DIALOG, not '" + word + "'");

    if (word == "DIALOG") {
      if (seenDialog) return p.Fail("a second DIALOG statement");
      seenDialog = true;
      if (!ParseUnits(p, tokens, 1, out.units)) return false;
      // The keyword and its four numbers make five tokens. ParseUnits has already reported a
      // missing one.
      if (tokens.size() > 5) return p.Fail("DIALOG takes four numbers; more follow");
      out.style = kDefaultDialogStyle;
    } else if (word == "CAPTION") {
      if (seenCaption) return p.Fail("a second CAPTION statement");
      seenCaption = true;
      if (tokens.size() != 2 || tokens[1].kind != Token::Kind::Text) return p.Fail("CAPTION takes one quoted text");
      out.caption = tokens[1].text;
    } else if (word == "STYLE" || word == "EXSTYLE") {
      // Binding to the right flag lets the two statements share one branch while each may still
      // appear once.
      bool& seen = word == "STYLE" ? seenStyle : seenExStyle;
      if (seen) return p.Fail("a second " + word + " statement");
      seen = true;
      size_t at = 1;
      DWORD value = 0;
      // Starts from 0 with no stop word, so the expression takes the whole line and replaces the
      // value. NOT can therefore clear only bits set by earlier terms of the same line.
      if (!p.Styles(tokens, at, word.c_str(), 0, {}, value)) return false;
      (word == "STYLE" ? out.style : out.exStyle) = value;
    } else if (word == "FONT") {
      // hasFont doubles as the "seen" flag, so it must be set only after the statement has been
      // accepted.
      if (out.hasFont) return p.Fail("a second FONT statement");
      int64_t points = 0;
      if (tokens.size() < 2) return p.Fail("FONT needs a point size and a quoted face name");
      // Checked before the token count is tested in full, so a bad point size is reported even
      // when the face name is missing too.
      if (!p.Number(tokens[1], "the point size", 1, 255, points)) return false;
      if (tokens.size() != 3 || tokens[2].kind != Token::Kind::Text)
        return p.Fail("FONT needs a quoted face name after the point size");
      if (tokens[2].text.empty() || tokens[2].text.size() > kMaxDialogFaceName)
        return p.Fail("a face name has 1 to " + std::to_string(kMaxDialogFaceName) + " characters");
      out.hasFont = true;
      out.pointSize = static_cast<int>(points);
      out.faceName = tokens[2].text;
    } else if (word == "CONTROL") {
      // Tested before the item is added, so the count cannot pass the limit and equality is
      // enough.
      if (out.items.size() == kMaxDialogItems)
        return p.Fail("more than " + std::to_string(kMaxDialogItems) + " items");
      DialogItemTemplate item;
      item.line = lineNumber;
      int64_t id = 0;
      if (tokens.size() < 2) return p.Fail("CONTROL needs an id, a class, a text, x, y, width and height");
      // -1 is allowed and stored as -1, the platform's usual id for items that are not addressed;
      // 65535 is the largest 16-bit id.
      if (!p.Number(tokens[1], "the id", -1, 65535, id)) return false;
      item.id = static_cast<int>(id);
      if (tokens.size() < 3) return p.Fail("the class is missing");
      const Token& cls = tokens[2];
      // The class may be quoted or bare, so "Button" and Button name the same class; a class name
      // with a blank in it needs the quotes.
      if (cls.kind == Token::Kind::Text) {
        item.className = cls.text;
      } else if (cls.kind == Token::Kind::Word) {
        if (!WordText(cls.word, item.className)) return p.Fail("the class name is not valid UTF-8");
      } else {
        return p.Fail("the class is missing");
      }
      // A bare word has at least one byte, so the empty case comes from a quoted "".
      if (item.className.empty() || item.className.size() > kMaxDialogClassName)
        return p.Fail("a class name has 1 to " + std::to_string(kMaxDialogClassName) + " characters");
      if (tokens.size() < 4 || tokens[3].kind != Token::Kind::Text)
        return p.Fail("a quoted text must follow the class (\"\" for none)");
      item.text = tokens[3].text;
      if (!ParseUnits(p, tokens, 4, item.units)) return false;
      item.style = kDefaultItemStyle;
      // Tokens 0 to 3 are the keyword, id, class and text, and 4 to 7 the units. ParseUnits has
      // succeeded, so at least eight tokens exist.
      size_t at = 8;
      bool itemStyle = false, itemExStyle = false;
      while (at < tokens.size()) {
        const Token& t = tokens[at];
        // STYLE is taken only before EXSTYLE. For "STYLE BS_DEFPUSHBUTTON | WS_TABSTOP EXSTYLE
        // WS_EX_RIGHT", the first call gives 0x50010001 and stops at EXSTYLE, and the next round
        // reads 0x1000 into exStyle.
        if (t.kind == Token::Kind::Word && t.word == "STYLE" && !itemStyle && !itemExStyle) {
          itemStyle = true;
          ++at;
          if (!p.Styles(tokens, at, "STYLE", kDefaultItemStyle, "EXSTYLE", item.style)) return false;
        } else if (t.kind == Token::Kind::Word && t.word == "EXSTYLE" && !itemExStyle) {
          itemExStyle = true;
          ++at;
          // STYLE is the stop word although it may not follow here: the loop then sees it and
          // gives the message about order instead of one about a missing '|'.
          if (!p.Styles(tokens, at, "EXSTYLE", 0, "STYLE", item.exStyle)) return false;
        } else {
          return p.Fail(t.kind == Token::Kind::Word && (t.word == "STYLE" || t.word == "EXSTYLE")
                            ? "STYLE and EXSTYLE come once each, STYLE first"
                            : "after the height only STYLE and EXSTYLE may follow");
        }
      }
      out.items.push_back(std::move(item));
    } else {
      return p.Fail("unknown statement '" + word + "'");
    }
  }
  if (!seenDialog) {
    error = "line " + std::to_string(lineNumber == 0 ? 1 : lineNumber) + ": the template has no DIALOG statement";
    return false;
  }
  // Done after the last line because a STYLE statement may follow FONT and would overwrite a bit
  // set earlier.
  if (out.hasFont) out.style |= DS_SETFONT;
  return true;
}

}  // namespace compat
