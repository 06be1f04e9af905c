// CSPConstraintChecker: judges the job's special pages (the elements of the
// key-0 special-pages list, ui/specialpages/sp_display_info_registry.h)
// against the job's finishing and paper settings and records each class of
// conflict it finds in a conflict flag: a data-manager value whose name
// begins with "SP_CNST_" and that reads "True" (a conflict was found) or
// "False". The device description's constraint rules name these flags like
// any other setting and decide what a set flag forbids or changes.
//
// A checker lives for one evaluation: the special-pages tab builds one when
// it is left (and the special-pages dialog when it is confirmed), calls
// EvaluateRules and drops it. Construction evaluates the 48 paper-size and
// paper-type constraint macros of kSPCheckerMacros once, against the
// settings of that moment, into lists of option names; every rule then only
// looks values up in those lists. EvaluateRules writes "False" to every
// flag of kSPConstraintFlags, runs the rule calls of SPRuleCalls() for each
// element front to back, then the one rule that looks at the whole list
// ("SP_CNST_7645"), and at last sets "SP_CNST_7031" when the list holds an
// element.
//
// The common form of a rule: it reads its flag and goes on only when the
// element is of a kind it judges and the flag reads exactly "False" (a
// flag that reads "True" is not searched again; one that reads anything
// else, also the empty text of a name the data manager does not know, is
// never tested); it then tests the element's conditions and runs its test,
// writing "True" on a conflict. Writes are plain (IDataMgr::SetCurrentOption)
// except where a rule writes through the constraint engine
// (IDataMgr::TrySolveConstraintAction with the data manager's constraint
// side), so that the description's rules tied to the flag act at once.
// Within one evaluation a flag thus only moves from "False" to "True"
// (mirror flags copy their flag; the custom-size test may write "False"
// again), and the outcome does not depend on the order of the elements.
//
// Texts are compared exactly: byte for byte, case-sensitive, whole text.
// Everything runs on the UI thread; the checker takes no lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace Kppf {
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

class CSPElement;

// The conflict flags, in the order ResetFlags writes them.
inline constexpr size_t kSPConstraintFlagCount = 243;
std::span<const char* const> SPConstraintFlags();

// One macro the constructor evaluates and the feature it is evaluated for.
struct SPCheckerMacro {
  const char* macro;  // with its leading "@"
  const char* feature;
};
inline constexpr size_t kSPCheckerMacroCount = 48;
std::span<const SPCheckerMacro> SPCheckerMacros();

// The limits of a custom-size macro (see ReadSizeMacro). A rule makes one
// with every number 0 and both operators empty.
struct SPSizeMacroLimits {
  // Minimum width, minimum length, maximum width, maximum length, in the
  // order the macro writes them.
  std::array<int32_t, 4> range{};
  int32_t widthLimit = 0;
  int32_t lengthLimit = 0;
  // ">=", ">", "<=", "<" or empty.
  std::string widthOperator;
  std::string lengthOperator;

  friend bool operator==(const SPSizeMacroLimits&, const SPSizeMacroLimits&) = default;
};

// `value` against `limit` by `op`: ">=" value >= limit, "<" value < limit,
// ">" value > limit; true for any other text, "<=" and the empty text
// included (the one caller tests "<=" itself first).
bool CompareWithOperator(const std::string& op, int64_t limit, int64_t value);

// The size macro's text taken apart into `limits` as
// CSPConstraintChecker::ReadSizeMacro does once it has found the text.
void ParseSizeMacroText(const std::string& text, SPSizeMacroLimits& limits);

// The rule bodies the calls of SPRuleCalls() name. Most bodies judge one
// kind of element under one condition with one of the shared tests; their
// rows (kind, condition, test, and the macro when the call hands none) are
// a table of the checker's source. The rest have bodies of their own.
enum class SPRuleBody : int32_t {
  // Punch rules: paper type (one flag each).
  kCoverPunchType,      // "SP_CNST_6624"
  kInsertPunchType,     // "SP_CNST_6644"
  kExceptionPunchType,  // "SP_CNST_6681"
  // Punch rules: paper size in one feed direction, flag and mirror flag.
  kCoverPunchLef,      // "SP_CNST_6626_*", mirror "SP_CNST_7108_*"
  kCoverPunchSef,      // "SP_CNST_6697_*", mirror "SP_CNST_7109_*"
  kInsertPunchLef,     // "SP_CNST_6646_*", mirror "SP_CNST_7110_*"
  kInsertPunchSef,     // "SP_CNST_6648_*", mirror "SP_CNST_7111_*"
  kExceptionPunchLef,  // "SP_CNST_6683_*", mirror "SP_CNST_7112_*"
  kExceptionPunchSef,  // "SP_CNST_6685_*", mirror "SP_CNST_7113_*"
  // Punch rules: paper size in neither feed direction, the four suffixes.
  kCoverPunchNeither,      // "SP_CNST_6700_*"
  kInsertPunchNeither,     // "SP_CNST_6651_*"
  kExceptionPunchNeither,  // "SP_CNST_6688_*"
  // Any element of the paper type handed as the call's first argument.
  kPaperTypeIs,  // "SP_CNST_6624_6644_6681_THIN_PAPER"
  // The staple, fold, booklet, output-method, inserter, presence, cover,
  // size-class and paper-kind rules: the rules named by their flags, and
  // the shared rules named by the step that first calls them.
  kRule6623,
  kShared4,
  kShared5,
  kShared6,
  kRule6868,
  kRule6589,
  kRule6551,
  kRule6614,
  kRule6618,
  kRule6558,
  kShared24,
  kShared25,
  kShared26,
  kShared27,
  kShared28,
  kShared29,
  kRule6664,
  kRule6704,
  kShared33,
  kShared34,
  kShared35,
  kShared50,
  kShared51,
  kShared52,
  kRule6721,
  kRule6652,
  kRule6654,
  kRule6689,
  kRule6691,
  kRule6724,
  kRule6726,
  kRule6851,
  kRule7085,
  kRule7087,
  kRule7079,
  kRule7070,
  kRule7074,
  kRule7081,
  kRule7083,
  kRule7076,
  kRule7078,
  kRule7068,
  kRule7072,
  kShared94,
  kShared95,
  kShared96,
  kShared97,
  kRule7915,
  kRuleSC16251,
  kShared101,
  kShared102,
  kShared103,
};

// One call of a rule body for an element: the step of the per-element
// order it belongs to (1 to 103), the body, the flags of the step ("The
// rule of" steps name every flag their body sets, the first being the one
// it reads; a shared rule's call names the one flag it writes) and the
// call's arguments (macro names, or the paper type of the thin-paper rule;
// null when not given).
struct SPRuleCall {
  int32_t step;
  SPRuleBody body;
  std::array<const char*, 7> flags;
  const char* first;
  const char* second;
};

// The 158 calls of the 103 steps, in the order they run for each element.
std::span<const SPRuleCall> SPRuleCalls();

class CSPConstraintChecker {
 public:
  // Keeps `dataMgr` (not owned) and evaluates every macro of
  // SPCheckerMacros(), in order, each for its feature, into the macro map:
  // an entry for each, empty when the evaluation fails or yields nothing.
  explicit CSPConstraintChecker(Kppf::IDataMgr* dataMgr);
  CSPConstraintChecker(const CSPConstraintChecker&) = delete;
  CSPConstraintChecker& operator=(const CSPConstraintChecker&) = delete;

  // ResetFlags, the calls of SPRuleCalls() for every element of the key-0
  // list front to back, the list rule of "SP_CNST_7645", then "True" to
  // "SP_CNST_7031" when the list holds an element.
  void EvaluateRules();
  // "False" to every flag of SPConstraintFlags(), in order, each write made
  // whatever the earlier ones answered.
  void ResetFlags();

  // True when the macro has an entry and no option name of its list equals
  // `value`; false for a macro without an entry.
  bool IsNotInMacroList(const std::string& macro, const std::string& value) const;
  // True when the macro has an entry and one of its names equals `value`.
  bool IsInMacroList(const std::string& macro, const std::string& value) const;

  // Fills `limits` from the custom-size macro `macro` (with its "@"): the
  // value of the first "*Return:" under the top-level "*ConstraintMacro:"
  // whose value is the name without the "@". The text is cut to the part
  // after its first "^" and before its last "-" (from the start when it
  // has no "^"; to the end when it has no "-" or the last stands before
  // the first "^"). The range is the four numbers of the first
  // parenthesised list of that part ("RANGE(a,b,c,d)"; numbers it lacks
  // read 0; no "(" with a ")" after it: the range is left as it was).
  // Each following "^" up to the next ")" is a condition
  // (ParseSizeCondition); a "^" without a ")" after it ends the scan. A
  // macro, "*Return:" or value that cannot be found leaves `limits` as it
  // was handed in.
  void ReadSizeMacro(const std::string& macro, SPSizeMacroLimits& limits) const;
  // One condition without its "^": an operator (">=", ">", "<=", "<" at
  // its start; any other start: ignored), then "WIDTH" anywhere (else
  // "LENGTH" anywhere; else ignored) and the parenthesised number, which
  // replace that dimension's limit and operator.
  static void ParseSizeCondition(const std::string& condition, SPSizeMacroLimits& limits);
  // The number between the first "(" and the next ")" (to the end when
  // there is no ")"): optional blanks, an optional sign, the digits up to
  // the first other character; 0 without digits or without a "(". A number
  // beyond the 32-bit range is held at its nearer end.
  static int32_t ReadParenthesisedNumber(const std::string& text);

  // ---- the shared tests (each writes "True" to `flag` on a conflict and
  // nothing otherwise, except FlagCustomSize)
  // IsNotInMacroList of the macro and the element's paper size.
  void FlagSizeNotListed(const CSPElement* element, const std::string& flag, const std::string& macro);
  // The same with the paper type.
  void FlagTypeNotListed(const CSPElement* element, const std::string& flag, const std::string& macro);
  // The checker holds both macros and the paper size is in neither list.
  void FlagSizeInNeitherList(const CSPElement* element, const std::string& flag, const std::string& macroA,
                             const std::string& macroB);
  // A fixed size as FlagSizeNotListed; "SpecifySize" as FlagCustomSize with
  // "@CM_PaperSize_Custom_CanSelectWhen_Staple".
  void FlagStapleSize(const CSPElement* element, const std::string& flag, const std::string& macro);
  // A fixed size as FlagSizeInNeitherList; "SpecifySize" as FlagStapleSize.
  void FlagStapleSizeEitherFeed(const CSPElement* element, const std::string& flag, const std::string& macroA,
                                const std::string& macroB);
  // The element's custom length and width (each × 100, in 64 bits) against
  // the limits of `macro` (ReadSizeMacro from a record of zeros): outside
  // the range (bounds included in it) a conflict; inside, a conflict when
  // both the length and the width condition hold (a condition holds when
  // its limit is at least 1 and, for "<=", the size is at most the limit,
  // else when CompareWithOperator answers true), otherwise "False" is
  // written plainly. A conflict writes "True" through the constraint
  // engine.
  void FlagCustomSize(const CSPElement* element, const std::string& flag, const std::string& macro);

  Kppf::IDataMgr* GetDataMgr() const { return m_dataMgr; }

 private:
  using RuleFn = void (CSPConstraintChecker::*)(const CSPElement*, const SPRuleCall&);
  static RuleFn BodyOf(SPRuleBody body);

  // The flag's current text; empty when it cannot be read.
  std::string ReadFlag(const std::string& flag) const;
  bool FlagIsFalse(const std::string& flag) const { return ReadFlag(flag) == "False"; }
  void SetFlag(const std::string& flag) const;
  void SetFlagThroughEngine(const std::string& flag) const;

  // The bodies.
  void RuleCoverPunchType(const CSPElement* element, const SPRuleCall& call);
  void RuleInsertPunchType(const CSPElement* element, const SPRuleCall& call);
  void RuleExceptionPunchType(const CSPElement* element, const SPRuleCall& call);
  void RuleCoverPunchLef(const CSPElement* element, const SPRuleCall& call);
  void RuleCoverPunchSef(const CSPElement* element, const SPRuleCall& call);
  void RuleInsertPunchLef(const CSPElement* element, const SPRuleCall& call);
  void RuleInsertPunchSef(const CSPElement* element, const SPRuleCall& call);
  void RuleExceptionPunchLef(const CSPElement* element, const SPRuleCall& call);
  void RuleExceptionPunchSef(const CSPElement* element, const SPRuleCall& call);
  void RuleCoverPunchNeither(const CSPElement* element, const SPRuleCall& call);
  void RuleInsertPunchNeither(const CSPElement* element, const SPRuleCall& call);
  void RuleExceptionPunchNeither(const CSPElement* element, const SPRuleCall& call);
  void RulePaperTypeIs(const CSPElement* element, const SPRuleCall& call);
  // A body of the rule table: the row's kind and condition, then its test
  // on the call's first flag.
  void RuleOfTable(const CSPElement* element, const SPRuleCall& call);
  // The output-method series: the element's kind and condition once, then
  // each flag of the call that reads "False" with its suffix's macro.
  void RuleOutputSeries(const CSPElement* element, const SPRuleCall& call);
  // The Z-fold half-sheet series: the half-sheet paper-type list, then the
  // call's macro.
  void RuleZFoldHalfSheet(const CSPElement* element, const SPRuleCall& call);
  // Every flag of the call "True" for an element of the body's kind, when
  // the first reads "False".
  void RulePresence(const CSPElement* element, const SPRuleCall& call);
  // "SP_CNST_6868": a cover or insert from the inserter while the inserter
  // feature is not hidden.
  void RuleInserterUsed(const CSPElement* element, const SPRuleCall& call);
  // The cover rules.
  void RuleCoverNotBoth(const CSPElement* element, const SPRuleCall& call);
  void RuleCoverDuplex(const CSPElement* element, const SPRuleCall& call);
  void RuleCoverOneSide(const CSPElement* element, const SPRuleCall& call);
  void RuleBackCoverPrinted(const CSPElement* element, const SPRuleCall& call);
  void RulePrintedCoverPaper(const CSPElement* element, const SPRuleCall& call);
  // "SP_CNST_6851" and "SP_CNST_6852": a size neither small nor big.
  void RuleSizeClass(const CSPElement* element, const SPRuleCall& call);
  // The paper-kind rules, written through the constraint engine.
  void RuleSizeCannotInvert(const CSPElement* element, const SPRuleCall& call);
  void RuleTypeListed(const CSPElement* element, const SPRuleCall& call);
  void RulePrePrinted(const CSPElement* element, const SPRuleCall& call);
  // The rule of "SP_CNST_7645": "False", then "True" at the first element
  // of the key-0 list that is no exception and comes from the inserter.
  void RuleInserterInList();

  // The punch rules over the kinds of element they judge: covers must be
  // blank and not fed from the inserter for the size series, inserts not
  // from the inserter but for the neither-direction series, exceptions
  // always.
  enum class Judged { kCovers, kInserts, kExceptions };
  void PunchOneDirection(const CSPElement* element, const SPRuleCall& call, Judged judged, bool lef);
  void PunchNeither(const CSPElement* element, const SPRuleCall& call, Judged judged);
  void PunchType(const CSPElement* element, const SPRuleCall& call, Judged judged);
  static bool IsJudged(const CSPElement& element, Judged judged);

  Kppf::IDataMgr* m_dataMgr;
  std::map<std::string, std::vector<std::string>> m_macros;
};

}  // namespace sheetui
