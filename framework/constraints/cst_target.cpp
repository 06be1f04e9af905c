/*
 * Turns the option part of a rule, such as LIST(A4,A3), >5 or <=WIDTH(210), into a target that can
 * test one option or list the options it stands for. ParseAs picks the subclass from the operators
 * and the leading character, and Init then strips the prefixes in a fixed order. Evaluate merges a
 * target's options into the caller's list by its set operator, with GetOptions applying a negation
 * to what GetRawOptions found. Comparison targets read their numbers when asked, not in Init.
 * Logic targets split into operands and go through Parse again, so a nesting depth kept per thread
 * bounds the recursion.
 */
#include "framework/constraints/cst_target.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

#include "compat/kernel.h"
#include "framework/constraints/cst_dmm.h"
#include "framework/constraints/cst_macro.h"
#include "framework/model/dxd_access.h"

namespace Kppf {
namespace {

constexpr char kSameAsPaperSize[] = "SameAsPaperSize";
// Passed as the last argument of EnumOptions for USER_PAPERSIZE, where the other enumerations pass
// 0.
constexpr DWORD kUserPaperSizeGroups = 28;

// Compares whole names, case-sensitively.
bool Holds(const CstOptionList& list, const std::string& option) {
  return std::find(list.begin(), list.end(), option) != list.end();
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Gives the size of the text when nothing but blanks is left, so callers compare the result with
// the size before they index.
size_t SkipBlanks(const std::string& text, size_t pos) {
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  return pos;
}

// The text from the first character that is none of "<", ">" and "=".
std::string AfterComparison(const std::string& text) {
  // ">=10" gives "10". A text made of comparison signs alone gives an empty string, which the
  // number readers turn into 0.
  const size_t pos = text.find_first_not_of("<>=");
  return pos == std::string::npos ? std::string() : text.substr(pos);
}

// The text between the first `open` and the next `close` after it (to the
// end when there is no `close`); empty without `open`.
std::string Between(const std::string& text, char open, char close, size_t from = 0) {
  const size_t begin = text.find(open, from);
  if (begin == std::string::npos) return std::string();
  const size_t end = text.find(close, begin + 1);
  // For "WIDTH(210)" this is "210". When the opening character is the last one, begin + 1 equals
  // the size, which substr accepts and answers with an empty string.
  return text.substr(begin + 1, end == std::string::npos ? std::string::npos : end - begin - 1);
}

// The numbers between "(" and ")", separated by ",". Missing ones read 0.
std::vector<double> ParenthesisedNumbers(const std::string& text, size_t count) {
  // The vector has count entries from the start, whatever the text holds, so callers can index it
  // without checking. "(5)" read with a count of 2 gives 5 and 0, and numbers beyond the count are
  // ignored.
  std::vector<double> numbers(count, 0.0);
  const std::string inner = Between(text, '(', ')');
  size_t pos = 0;
  for (size_t i = 0; i < count && pos <= inner.size(); ++i) {
    const size_t comma = inner.find(',', pos);
    numbers[i] = ReadDecimalDouble(inner.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return numbers;
}

// The items of "LIST(a,b,...)": the texts between the "(" after "LIST" and
// the next "," or ")". Empty items are kept; callers drop them if needed.
std::vector<std::string> ListItems(const std::string& text) {
  // "LIST(a,,b)" gives "a", "" and "b". Nesting is not followed: the first ")" after the opening
  // parenthesis ends the list.
  std::vector<std::string> items;
  const size_t list = text.find("LIST");
  if (list == std::string::npos) return items;
  size_t pos = text.find('(', list + 4);
  if (pos == std::string::npos) return items;
  ++pos;
  // The bound includes the size itself, so a text that breaks off after a comma still yields one
  // last, empty item.
  while (pos <= text.size()) {
    const size_t end = text.find_first_of(",)", pos);
    items.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    if (end == std::string::npos || text[end] == ')') break;
    pos = end + 1;
  }
  return items;
}

// The nesting of the current thread's evaluations and the overflow mark,
// packed into one slot of the platform's thread-local storage (the mark in
// the top bit). A thread-local variable of the module's own would give the
// plug-in a TLS block, which outlives an unload of the module in a thread
// that used it.
constexpr uintptr_t kOverflowMark = uintptr_t{1} << (sizeof(uintptr_t) * 8 - 1);

// Owns the slot index and frees it once, which is why copying is ruled out.
class NestingSlot {
 public:
  NestingSlot() : m_index(TlsAlloc()) {}
  ~NestingSlot() {
    if (m_index != TLS_OUT_OF_INDEXES) TlsFree(m_index);
  }
  NestingSlot(const NestingSlot&) = delete;
  NestingSlot& operator=(const NestingSlot&) = delete;

  // Without a slot every thread reads as too deep, so nothing recurses
  // unbounded.
  uintptr_t Get() const {
    if (m_index == TLS_OUT_OF_INDEXES) return kOverflowMark | CTargetNesting::kMaxDepth;
    // The value is saved and put back so that evaluating a target does not change what
    // GetLastError tells the code around it.
    const DWORD error = GetLastError();  // TlsGetValue clears it
    const auto value = reinterpret_cast<uintptr_t>(TlsGetValue(m_index));
    SetLastError(error);
    return value;
  }
  // Does nothing without a slot. Get then goes on reporting the overflow mark, so the two stay
  // consistent.
  void Set(uintptr_t value) {
    if (m_index != TLS_OUT_OF_INDEXES) TlsSetValue(m_index, reinterpret_cast<LPVOID>(value));
  }

 private:
  DWORD m_index;
};

// The slot is allocated on first use, and the language makes that initialisation happen once even
// when several threads arrive together. The index is shared by the threads, while the value behind
// it belongs to each thread.
NestingSlot& Nesting() {
  static NestingSlot slot;
  return slot;
}

}  // namespace

// Finds the first delimiter outside parentheses opened since start. In "LIST(F.LIST(x,y),b)" with
// start 5 and ",", the comma at 13 is skipped, with one parenthesis open and none closed, and 16
// is returned. The last position is the answer when nothing is found, and its character is never
// tested, so callers cannot tell a delimiter there from none. Empty text gives 0.
size_t FindTopLevel(const std::string& text, size_t start, const char* delimiters) {
  if (text.empty()) return 0;
  const size_t last = text.size() - 1;
  size_t open = 0, close = 0;
  for (size_t pos = start; pos < last; ++pos) {
    const char c = text[pos];
    if (c == '(') ++open;
    if (c == ')') ++close;
    // A closing parenthesis is counted before this test, so with ")" as delimiter the one that
    // balances the first "(" is found. The check for a zero character is needed because strchr
    // also matches the terminator of the delimiter string.
    if (std::strchr(delimiters, c) != nullptr && c != '\0' && close >= open) return pos;
  }
  return last;
}

// from_chars takes neither leading blanks nor a "+", so both are skipped by hand; in return it
// does not depend on the locale. Text after the number is ignored, so "210mm" reads 210. Text
// without a number, or one out of range, gives 0.
double ReadDecimalDouble(const std::string& text) {
  size_t pos = SkipBlanks(text, 0);
  if (pos < text.size() && text[pos] == '+') ++pos;
  double value = 0;
  const auto result = std::from_chars(text.data() + pos, text.data() + text.size(), value);
  return result.ec == std::errc() ? value : 0.0;
}

// Reads an optional sign and then digits up to the first other character. No digits give 0.
int64_t ReadDecimalInteger(const std::string& text) {
  size_t pos = SkipBlanks(text, 0);
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  int64_t value = 0;
  for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
    const int digit = text[pos] - '0';
    // Tested before multiplying, as signed overflow would be undefined. With value
    // 922337203685477580, a digit 7 still fits and gives exactly the maximum, while a digit 8
    // makes the right side 922337203685477579 and saturates.
    if (value > (kMax - digit) / 10) {
      value = kMax;  // saturates instead of overflowing
      break;
    }
    value = value * 10 + digit;
  }
  // Cannot overflow: the value is at most the maximum, and its negative is representable.
  return negative ? -value : value;
}

// ---- nesting guard ------------------------------------------------------

// Once an evaluation went too deep nothing new is entered until the
// outermost one ends, so that a macro naming itself twice unwinds at once
// instead of retrying every branch down to the bound.
CTargetNesting::CTargetNesting() {
  const uintptr_t state = Nesting().Get();
  const uintptr_t depth = state & ~kOverflowMark;
  // Entry needs both a clear mark and a depth below the bound. The depth is taken without the
  // mark, since the mark sits in the top bit of the same word.
  m_entered = (state & kOverflowMark) == 0 && depth < static_cast<uintptr_t>(kMaxDepth);
  // An accepted guard counts itself by adding 1. A refused one leaves the depth alone and only
  // sets the mark, which the guards outside it can then see.
  Nesting().Set(m_entered ? state + 1 : state | kOverflowMark);
}

CTargetNesting::~CTargetNesting() {
  // A refused guard added nothing to the depth, so it must not take anything away either.
  if (!m_entered) return;
  const uintptr_t state = Nesting().Get();
  const uintptr_t depth = (state & ~kOverflowMark) - 1;
  // The outermost guard's end clears the mark.
  Nesting().Set(depth == 0 ? 0 : depth | (state & kOverflowMark));
}

// Has to be asked while a guard of the same evaluation is still alive, because the end of the
// outermost one resets the mark.
bool CTargetNesting::Overflowed() { return (Nesting().Get() & kOverflowMark) != 0; }

// ---- base ---------------------------------------------------------------

CTarget::CTarget(int32_t kind, const std::string& feature, const std::string& text, CDXDAccess& access,
                 CCstDMM& overlay)
    : m_text(text), m_kind(kind), m_feature(feature), m_overlay(overlay), m_access(access) {}

CTarget::~CTarget() = default;

std::unique_ptr<CTarget> CTarget::Parse(const std::string& feature, const std::string& text, CDXDAccess& access,
                                        CCstDMM& overlay) {
  return ParseAs(feature, text, access, overlay, true);
}

// With allowLogic false the search for operators is skipped and the text becomes one of the other
// targets. Split uses this to stop a text from being cut into itself.
std::unique_ptr<CTarget> CTarget::ParseAs(const std::string& feature, const std::string& text, CDXDAccess& access,
                                          CCstDMM& overlay, bool allowLogic) {
  std::unique_ptr<CTarget> target;
  // The search for operators begins behind the first character that is not blank, because a sign
  // there is the set operator of the target itself. "-A4" is therefore a plain option to be
  // subtracted, while "A4+A3" is a logic text.
  const size_t first = SkipBlanks(text, 0);
  bool logic = false;
  if (allowLogic && first < text.size()) {
    // A "-" or "+" before a digit is a sign or a range, not an operator;
    // so an option name such as A4-R does make a logic text.
    for (size_t pos = text.find_first_of("-+*", first + 1); pos != std::string::npos;
         pos = text.find_first_of("-+*", pos + 1)) {
      if (pos + 1 >= text.size() || !IsDigit(text[pos + 1])) {
        logic = true;
        break;
      }
    }
  }
  if (logic) {
    // Comes before the test for "@", so a macro combined with other operands is first split and
    // each operand is then classified on its own.
    target = std::make_unique<CTarget_Logic>(feature, text, access, overlay);
  } else if (text.find('@') == std::string::npos) {
    // Looks past set operators and blanks, so "-#>5" is still recognised as a number target. Text
    // with nothing else in it falls to the default case and becomes an option target.
    const size_t decisive = text.find_first_not_of("-+* \t\r\n");
    const char c = decisive == std::string::npos ? '\0' : text[decisive];
    switch (c) {
      case '#': target = std::make_unique<CTarget_Value>(feature, text, access, overlay); break;
      case '^': target = std::make_unique<CTarget_PairValue>(feature, text, access, overlay); break;
      case '$': target = std::make_unique<CTarget_String>(feature, text, access, overlay); break;
      case ':': target = std::make_unique<CTarget_Option>(kCstTargetTrigger, feature, text, access, overlay); break;
      case '&': target = std::make_unique<CTarget_PreOption>(feature, text, access, overlay); break;
      default: target = std::make_unique<CTarget_Option>(kCstTargetOption, feature, text, access, overlay); break;
    }
  } else {
    target = std::make_unique<CTarget_Macro>(feature, text, access, overlay);
  }
  // Init runs on the finished object because a call from the CTarget constructor would not reach a
  // subclass's own ParseNegation.
  target->Init();
  return target;
}

// The order matters, since each step looks only at the first character left by the one before.
// "-#!(>5)" becomes a difference, loses "#", is marked as negated and ends as ">5". The outer
// parentheses go only when the first one closes at the very end: "(A4)+(A3)" closes at position 3
// and is kept whole.
void CTarget::Init() {
  ParseSetOperator();
  StripTypeChar();
  ParseNegation();
  if (m_text.size() >= 2 && m_text.front() == '(' && m_text.back() == ')' &&
      FindTopLevel(m_text, 0, ")") == m_text.size() - 1) {
    m_text = m_text.substr(1, m_text.size() - 2);
  }
}

// Without a sign the target is a union and the text stays as it is; "+" says the same explicitly
// and is only removed. At most one sign is taken.
void CTarget::ParseSetOperator() {
  m_setOperator = kCstSetUnion;
  if (m_text.empty()) return;
  switch (m_text.front()) {
    case '*': m_setOperator = kCstSetIntersection; break;
    case '-': m_setOperator = kCstSetDifference; break;
    case '+': break;
    default: return;
  }
  m_text.erase(0, 1);
}

// The character has done its work in ParseAs, where it chose the class. It has to go before the
// comparisons are read, as those expect "<" or ">" at the front.
void CTarget::StripTypeChar() {
  if (!m_text.empty() && std::strchr(".#^$:&", m_text.front()) != nullptr) m_text.erase(0, 1);
}

// The flag covers the whole target, not a single item: "!LIST(A4,A3)" means neither of the two.
void CTarget::ParseNegation() {
  if (!m_text.empty() && m_text.front() == '!') {
    m_negated = true;
    m_text.erase(0, 1);
  }
}

// With {A4, A3} in the list and {A3, Letter} from the target, difference leaves {A4}, intersection
// {A3} and union {A4, A3, Letter}. The order of the entries already present is kept. The return
// value of GetOptions is not used, so a target that yields nothing empties the list under
// intersection and leaves it unchanged otherwise.
void CTarget::Evaluate(CstOptionList& list) {
  CstOptionList own;
  GetOptions(own);
  switch (m_setOperator) {
    case kCstSetDifference:
      for (const std::string& option : own) {
        auto it = std::find(list.begin(), list.end(), option);
        if (it != list.end()) list.erase(it);
      }
      break;
    case kCstSetIntersection:
      list.erase(std::remove_if(list.begin(), list.end(),
                                [&own](const std::string& entry) { return !Holds(own, entry); }),
                 list.end());
      break;
    default:
      for (const std::string& option : own) {
        if (!Holds(list, option)) list.push_back(option);
      }
      break;
  }
}

// The default for targets that have no test on text.
bool CTarget::MatchesString(const std::u16string&) { return false; }

bool CTarget::Matches(const std::string&) { return false; }

// The default is to report no switch. CTarget_Logic hands the question on to its operands.
bool CTarget::GetFirstSwitch(std::string&, std::string&) { return false; }

// With PaperSize A4, the OutputPaperSize list {A4, A3} also gets SameAsPaperSize, as choosing that
// word would lead to a listed size. The list must already be filled when this is called, because
// the current size is looked up in it. A second call adds nothing.
void CTarget::AddSameAsPaperSize(CstOptionList& list) {
  if (m_feature != "OutputPaperSize" || Holds(list, kSameAsPaperSize)) return;
  std::string paperSize;
  if (m_overlay.GetCurrentOption("PaperSize", paperSize) == S_OK && Holds(list, paperSize)) {
    list.push_back(kSameAsPaperSize);
  }
}

// The target's own options are collected in a separate list so that a negation affects only them
// and not entries the caller already has. For PaperType "!Label" the result is Plain, Recycled and
// Transparency, in the order of the enumeration. If that enumeration fails, a negated target adds
// nothing.
bool CTarget::GetOptions(CstOptionList& list) {
  CstOptionList raw;
  const bool result = GetRawOptions(raw);
  if (!m_negated) {
    list.insert(list.end(), raw.begin(), raw.end());
    return result;
  }
  std::vector<std::string> all;
  if (m_overlay.EnumOptions(m_feature, all, 0) == S_OK) {
    for (const std::string& option : all) {
      if (!Holds(raw, option)) list.push_back(option);
    }
  }
  return result;
}

// ---- options ------------------------------------------------------------

CTarget_Option::CTarget_Option(int32_t kind, const std::string& feature, const std::string& text,
                               CDXDAccess& access, CCstDMM& overlay)
    : CTarget(kind, feature, text, access, overlay) {}

// "LIST" anywhere in the text makes it a list, and empty items are dropped. SameAsPaperSize is
// considered after the last item, since the current paper size may be any of them.
bool CTarget_Option::GetRawOptions(CstOptionList& list) {
  if (m_text.find("LIST") != std::string::npos) {
    for (const std::string& item : ListItems(m_text)) {
      if (!item.empty()) AddOption(item, list);
    }
  } else {
    AddOption(m_text, list);
  }
  AddSameAsPaperSize(list);
  return true;
}

// The special words are looked up each time the target is evaluated, so the same target can stand
// for other options after a change of settings. A word whose lookup fails adds nothing. Repeated
// options are not filtered out; Evaluate does that when it forms a union.
void CTarget_Option::AddOption(const std::string& word, CstOptionList& list) {
  auto firstValue = [this, &list](const std::string& feature, const char* keyword) {
    std::vector<std::string> values;
    if (m_overlay.GetFeatureAttribute(feature, keyword, values) == S_OK && !values.empty()) {
      list.push_back(values.front());
    }
  };
  auto committed = [this, &list](const std::string& feature) {
    std::string option;
    if (m_overlay.GetCommittedOption(feature, option) == S_OK) list.push_back(option);
  };
  if (word == "DEFAULT") {
    firstValue(m_feature, "*FactoryDefault:");
  } else if (word == "CURRENT") {
    committed(m_feature);
  } else if (word == "DEFAULT_PAPERSIZE") {
    firstValue("PaperSize", "*FactoryDefault:");
  } else if (word == "CURRENT_PAPERSIZE") {
    committed("PaperSize");
  } else if (word == "CURRENT_OUTPUTPAPERSIZE") {
    committed("OutputPaperSize");
  } else if (word == "USER_PAPERSIZE") {
    // The one word that can stand for several options at once.
    std::vector<std::string> options;
    if (m_overlay.EnumOptions("PaperSize", options, kUserPaperSizeGroups) == S_OK) {
      list.insert(list.end(), options.begin(), options.end());
    }
  } else {
    // Taken literally, without asking the model whether the feature has such an option.
    list.push_back(word);
  }
}

// Comparing with the flag inverts the answer for a negated target. The raw options are used, so no
// enumeration is needed, and "!Label" matches any name other than Label, even one the feature does
// not list.
bool CTarget_Option::Matches(const std::string& option) {
  CstOptionList raw;
  GetRawOptions(raw);
  return Holds(raw, option) != m_negated;
}

CTarget_PreOption::CTarget_PreOption(const std::string& feature, const std::string& text, CDXDAccess& access,
                                     CCstDMM& overlay)
    : CTarget_Option(kCstTargetPreOption, feature, text, access, overlay) {}

// The requested option is ignored: what counts is the option already committed for the feature. If
// it cannot be read it is treated as not listed, so a plain target fails and a negated one
// matches.
bool CTarget_PreOption::Matches(const std::string&) {
  std::string committed;
  if (m_overlay.GetCommittedOption(m_feature, committed) != S_OK) return m_negated;
  CstOptionList raw;
  GetRawOptions(raw);
  return Holds(raw, committed) != m_negated;
}

// ---- text length --------------------------------------------------------

CTarget_String::CTarget_String(const std::string& feature, const std::string& text, CDXDAccess& access,
                               CCstDMM& overlay)
    : CTarget(kCstTargetString, feature, text, access, overlay) {}

// The two-character signs are tested first, because ">=" also starts with ">". The result 5 means
// that there is no comparison. CTarget_Value numbers the same signs differently, so the codes are
// not interchangeable.
int32_t CTarget_String::GetComparison() {
  if (m_text.starts_with(">=")) return 2;
  if (m_text.starts_with(">")) return 1;
  if (m_text.starts_with("<=")) return 4;
  if (m_text.starts_with("<")) return 3;
  return 5;
}

void CTarget_String::ParseLimit() {
  if (m_comparison < 1 || m_comparison > 4) return;
  const int64_t limit = ReadDecimalInteger(AfterComparison(m_text));
  // The limit is brought into 32 bits before the cast: a negative number becomes 0 and a larger
  // one the maximum, where a bare cast would wrap around.
  m_limit = static_cast<uint32_t>(std::clamp<int64_t>(limit, 0, std::numeric_limits<uint32_t>::max()));
}

// The length is counted in UTF-16 units, so nine Japanese characters of one unit each pass >8 just
// as nine Latin letters do. A text without a comparison accepts any length.
bool CTarget_String::MatchesString(const std::u16string& text) {
  m_comparison = GetComparison();
  ParseLimit();
  const uint64_t length = text.size();
  switch (m_comparison) {
    case 1: return length > m_limit;
    case 2: return length >= m_limit;
    case 3: return length < m_limit;
    case 4: return length <= m_limit;
    default: return true;
  }
}

// A length condition can only be tested through MatchesString, so an option name never satisfies
// it.
bool CTarget_String::Matches(const std::string&) { return false; }

// A length cannot be turned into a list of options; success with nothing added says so.
bool CTarget_String::GetRawOptions(CstOptionList&) { return true; }

// ---- numbers ------------------------------------------------------------

CTarget_Value::CTarget_Value(const std::string& feature, const std::string& text, CDXDAccess& access,
                             CCstDMM& overlay)
    : CTarget(kCstTargetValue, feature, text, access, overlay) {}

// The codes 0 to 3 are the four signs and 4 is a range. The code 5 means that neither was found.
// As with the text target, the longer sign has to be tested before its first character.
int32_t CTarget_Value::GetComparison() {
  if (m_text.starts_with(">=")) return 1;
  if (m_text.starts_with(">")) return 0;
  if (m_text.starts_with("<=")) return 3;
  if (m_text.starts_with("<")) return 2;
  return m_text.find("RANGE") != std::string::npos ? 4 : 5;
}

// Fills only the bounds that the comparison found will read: both for a range, m_value alone for a
// sign.
void CTarget_Value::ParseValue() {
  m_comparison = GetComparison();
  if (m_comparison == 4) {
    ParseRange();
  } else if (m_comparison < 4) {
    m_value = ReadDecimalDouble(AfterComparison(m_text));
  }
}

void CTarget_Value::ParseRange() {
  const std::vector<double> bounds = ParenthesisedNumbers(m_text, 2);
  m_value = bounds[0];
  m_upper = bounds[1];
}

// The code 5 serves as the sign that parsing is still to be done, so the text is read once and
// later calls reuse the bounds. A text without a comparison stays at 5, is read again on each call
// and gives false before negation.
bool CTarget_Value::Matches(const std::string& option) {
  if (m_comparison == 5) ParseValue();
  const double x = ReadDecimalDouble(option);
  bool result = false;
  switch (m_comparison) {
    case 0: result = x > m_value; break;
    case 1: result = x >= m_value; break;
    case 2: result = x < m_value; break;
    case 3: result = x <= m_value; break;
    // Both ends belong to the range: RANGE(2,5) accepts 2 and 5.
    case 4: result = m_value <= x && x <= m_upper; break;
    default: break;
  }
  return result != m_negated;
}

bool CTarget_Value::GetRawOptions(CstOptionList&) { return true; }

// ---- paper dimensions ---------------------------------------------------

CTarget_PairValue::CTarget_PairValue(const std::string& feature, const std::string& text, CDXDAccess& access,
                                     CCstDMM& overlay)
    : CTarget(kCstTargetPairValue, feature, text, access, overlay) {}

// The sign gives a base of 0 to 3, to which 4 is added for WIDTH and 8 for LENGTH. "<=WIDTH(210)"
// is 3 + 4 = 7, which Compare reads as a short edge of at most 210. A sign with neither word keeps
// its base and compares both edges; 12 is a range and 13 means no comparison.
int32_t CTarget_PairValue::GetComparison() {
  int32_t base;
  if (m_text.starts_with(">=")) {
    base = 1;
  } else if (m_text.starts_with(">")) {
    base = 0;
  } else if (m_text.starts_with("<=")) {
    base = 3;
  } else if (m_text.starts_with("<")) {
    base = 2;
  } else {
    return m_text.find("RANGE") != std::string::npos ? 12 : 13;
  }
  if (m_text.find("WIDTH") != std::string::npos) return base + 4;
  if (m_text.find("LENGTH") != std::string::npos) return base + 8;
  return base;
}

// The limits of the intervals follow from the sums in GetComparison: 0 to 3 need two numbers, 4 to
// 7 a width, 8 to 11 a length, and 12 needs four numbers.
void CTarget_PairValue::ParseValues() {
  m_comparison = GetComparison();
  if (m_comparison <= 3) {
    ParsePair();
  } else if (m_comparison <= 7) {
    ParseSingle(m_width1);
  } else if (m_comparison <= 11) {
    ParseSingle(m_length1);
  } else if (m_comparison == 12) {
    ParseRange();
  }
}

void CTarget_PairValue::ParseSingle(double& value) { value = ParenthesisedNumbers(m_text, 1)[0]; }

void CTarget_PairValue::ParsePair() {
  const std::vector<double> numbers = ParenthesisedNumbers(m_text, 2);
  m_width1 = numbers[0];
  m_length1 = numbers[1];
}

// The lower pair comes first and the upper pair second. RANGE(100,148,210,297) allows short edges
// from 100 to 210 and long edges from 148 to 297, so a paper of 148 by 210 is inside.
void CTarget_PairValue::ParseRange() {
  const std::vector<double> numbers = ParenthesisedNumbers(m_text, 4);
  m_width1 = numbers[0];
  m_length1 = numbers[1];
  m_width2 = numbers[2];
  m_length2 = numbers[3];
}

// Has to run before Compare, which reads the comparison code and the bounds without checking that
// they are set.
void CTarget_PairValue::EnsureParsed() {
  if (m_comparison == 13) ParseValues();
}

// The flag separates a paper whose dimensions fail the test from one that has none to test. Both
// return false, but a negation may turn only the first into a match.
bool CTarget_PairValue::Compare(const std::string& option, bool& readable) {
  readable = false;
  // OutputPaperSize is asked for its own dimensions; for any other feature the option is looked up
  // as a PaperSize.
  const std::string dimensionFeature = m_feature == "OutputPaperSize" ? "OutputPaperSize" : "PaperSize";
  std::vector<std::string> values;
  if (m_overlay.GetOptionAttribute(dimensionFeature, option, "PaperDimension", values) != S_OK ||
      values.size() < 2) {
    return false;
  }
  readable = true;
  double s = ReadDecimalDouble(values[0]);
  double t = ReadDecimalDouble(values[1]);
  // The shorter edge counts as the width whatever the orientation, so A4R with 297 by 210 gives
  // the same answers as A4 with 210 by 297.
  if (s > t) std::swap(s, t);
  switch (m_comparison) {
    case 0: return s > m_width1 && t > m_length1;
    case 1: return s >= m_width1 && t >= m_length1;
    case 2: return s < m_width1 && t < m_length1;
    case 3: return s <= m_width1 && t <= m_length1;
    case 4: return s > m_width1;
    case 5: return s >= m_width1;
    case 6: return s < m_width1;
    case 7: return s <= m_width1;
    case 8: return t > m_length1;
    case 9: return t >= m_length1;
    case 10: return t < m_length1;
    case 11: return t <= m_length1;
    case 12: return m_width1 <= s && s <= m_width2 && m_length1 <= t && t <= m_length2;
    default: return false;
  }
}

bool CTarget_PairValue::Matches(const std::string& option) {
  EnsureParsed();
  bool readable = false;
  const bool result = Compare(option, readable);
  // A paper without dimensions never matches, negated or not.
  return readable && result != m_negated;
}

// The candidates are the options of PaperSize, whichever feature the target belongs to. The flag
// is not looked at because Compare already returns false for a paper without dimensions.
bool CTarget_PairValue::GetRawOptions(CstOptionList& list) {
  EnsureParsed();
  std::vector<std::string> sizes;
  if (m_overlay.EnumOptions("PaperSize", sizes, 0) != S_OK) return false;
  for (const std::string& size : sizes) {
    bool readable = false;
    if (Compare(size, readable)) list.push_back(size);
  }
  AddSameAsPaperSize(list);
  return true;
}

// ---- set operations -----------------------------------------------------

CTarget_Logic::CTarget_Logic(const std::string& feature, const std::string& text, CDXDAccess& access,
                             CCstDMM& overlay)
    : CTarget(kCstTargetOption, feature, text, access, overlay) {}

// A leading "!" belongs to the whole text only when one parenthesis pair spans all the rest, as in
// "!(A4+A3)". In "!(A4)+(A3)" the first pair closes at position 4, so the "!" is left in place and
// becomes part of the first operand. Only the "!" is erased; Init deals with the parentheses.
void CTarget_Logic::ParseNegation() {
  if (m_text.empty() || m_text.front() != '!') return;
  const size_t open = SkipBlanks(m_text, 1);
  if (open >= m_text.size() || m_text[open] != '(' || m_text.back() != ')') return;
  if (FindTopLevel(m_text, open, ")") != m_text.size() - 1) return;
  m_negated = true;
  m_text.erase(0, 1);
}

// Each piece starts with its operator, which Init of the operand then takes as the set operator.
// Cutting at "*" only when there is no "+" or "-" outside parentheses makes "*" bind tighter:
// "A4+A3*A5" gives "A4" and "+A3*A5", and the second is itself a logic text that splits at "*".
std::vector<std::unique_ptr<CTarget>> CTarget_Logic::Split() {
  auto cuts = [this](const char* operators) {
    std::vector<size_t> positions;
    int depth = 0;
    for (size_t pos = 0; pos < m_text.size(); ++pos) {
      const char c = m_text[pos];
      if (c == '(') ++depth;
      if (c == ')') --depth;
      // A sign at position 0 is no cut, as it would leave an empty first operand.
      if (depth <= 0 && std::strchr(operators, c) != nullptr && pos > 0) positions.push_back(pos);
    }
    return positions;
  };
  std::vector<size_t> positions = cuts("+-");
  if (positions.empty()) positions = cuts("*");
  // The end of the text closes the last operand, so a text without any cut still yields one
  // operand.
  positions.push_back(m_text.size());

  std::vector<std::unique_ptr<CTarget>> operands;
  size_t begin = 0;
  for (size_t end : positions) {
    std::unique_ptr<CTarget> operand = Parse(m_feature, m_text.substr(begin, end - begin), m_access, m_overlay);
    // An operand that is this very text again (a lone operand whose
    // operators all sit inside parentheses) would split into itself for
    // ever; it is an option text.
    if (dynamic_cast<CTarget_Logic*>(operand.get()) != nullptr && operand->GetText() == m_text) {
      operand = ParseAs(m_feature, m_text.substr(begin, end - begin), m_access, m_overlay, false);
    }
    operands.push_back(std::move(operand));
    begin = end;
  }
  return operands;
}

bool CTarget_Logic::GetRawOptions(CstOptionList& list) {
  CTargetNesting nesting;
  if (!nesting.Entered()) return false;
  // Collected apart from the caller's list, so that an overflow deeper down leaves that list
  // untouched.
  CstOptionList own;
  // Operands act on the list from left to right. For OutputPaperSize "LIST(A4,A3)-A4" with
  // PaperSize A4, the first gives A4, A3 and SameAsPaperSize; the second stands for A4 and
  // SameAsPaperSize and removes both, leaving A3.
  for (const std::unique_ptr<CTarget>& operand : Split()) operand->Evaluate(own);
  // Evaluate returns nothing, so the mark is the only way to learn that an inner target was cut
  // short. The guard above is still alive at this point, which keeps the mark readable.
  if (CTargetNesting::Overflowed()) return false;
  AddSameAsPaperSize(own);
  list.insert(list.end(), own.begin(), own.end());
  return true;
}

// Does for one option what Evaluate does for lists, starting from false as from an empty list. For
// "LIST(A4,A3)-A4", A4 becomes true and then false, while A3 stays true. The order of the operands
// therefore matters.
bool CTarget_Logic::Matches(const std::string& option) {
  CTargetNesting nesting;
  if (!nesting.Entered()) return false;
  bool result = false;
  for (const std::unique_ptr<CTarget>& operand : Split()) {
    const bool matches = operand->Matches(option);
    switch (operand->GetSetOperator()) {
      case kCstSetDifference:
        if (matches) result = false;
        break;
      case kCstSetIntersection: result = result && matches; break;
      default:
        if (matches) result = true;
        break;
    }
  }
  // Comes before the negation, so that an evaluation cut short gives no match for a negated target
  // either.
  if (CTargetNesting::Overflowed()) return false;
  return result != m_negated;
}

// Asks the operands from left to right and stops at the first that reports a switch, so later ones
// are not consulted. Past the depth bound the answer is that there is none.
bool CTarget_Logic::GetFirstSwitch(std::string& key, std::string& value) {
  CTargetNesting nesting;
  if (!nesting.Entered()) return false;
  for (const std::unique_ptr<CTarget>& operand : Split()) {
    if (operand->GetFirstSwitch(key, value)) return true;
  }
  return false;
}

}  // namespace Kppf
