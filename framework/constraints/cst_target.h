// Rule targets: what a constraint condition tests after its feature name.
//
// A target text starts at the operator character that follows the feature
// name and takes one of these forms:
//   .A4  .LIST(A4,A3)  .!LIST(A4)   option set (".", or no operator)
//   &A4                             the committed option, not the trial one
//   $>8                             length of a text, in UTF-16 code units
//   #>=10  #RANGE(1,10)             decimal value of the option
//   ^<=WIDTH(210)  ^>(100,200)      paper dimensions (short side, long side)
//   :START                          trigger option of a pseudo-setting
//   .@CM_Name                       macro of the description
//   .@CM_A-@CM_B+LIST(X)*@CM_C      set operations ("+" and "-" bind less
//                                   tightly than "*"; parentheses group)
// A target is made only by CTarget::Parse and owned by whoever parsed it.
// Every read of a setting goes through the overlay at the moment of the
// test. Option lists are narrow texts in insertion order, compared byte
// by byte.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kppf {

class CCstDMM;
class CDXDAccess;

using CstOptionList = std::vector<std::string>;

// Target kinds, as the rules see them.
constexpr int32_t kCstTargetNone = 0;
constexpr int32_t kCstTargetOption = 1;
constexpr int32_t kCstTargetPreOption = 2;
constexpr int32_t kCstTargetString = 3;
constexpr int32_t kCstTargetValue = 4;
constexpr int32_t kCstTargetPairValue = 5;
constexpr int32_t kCstTargetTrigger = 6;

// Set operators: how a target's options merge into a list.
constexpr int32_t kCstSetUnion = 0;
constexpr int32_t kCstSetDifference = 1;
constexpr int32_t kCstSetIntersection = 2;

// The position of the first character of `delimiters` at or after `start`
// (and before the last character of `text`) at which at least as many ")"
// as "(" have been seen, counting that character; the position of the last
// character when there is none (0 for an empty text).
size_t FindTopLevel(const std::string& text, size_t start, const char* delimiters);

// Decimal text read the usual way: leading blanks skipped, reading stops at
// the first character that does not fit; no number gives 0.
double ReadDecimalDouble(const std::string& text);
int64_t ReadDecimalInteger(const std::string& text);

class CTarget {
 public:
  CTarget(const CTarget&) = delete;
  CTarget& operator=(const CTarget&) = delete;

  // A new target of the class the text asks for, for `feature`, reading
  // through `access` and `overlay` (both borrowed; they must outlive it).
  static std::unique_ptr<CTarget> Parse(const std::string& feature, const std::string& text, CDXDAccess& access,
                                        CCstDMM& overlay);

  virtual ~CTarget();
  // Merges the target's options into `list` by its set operator: union
  // appends each option the list lacks, difference removes the first equal
  // entry of each option, intersection removes every entry the target lacks.
  virtual void Evaluate(CstOptionList& list);
  // A length test of a text target (negation not applied); false for every
  // other kind.
  virtual bool MatchesString(const std::u16string& text);
  // Whether `option` satisfies the target, negation applied.
  virtual bool Matches(const std::string& option);
  // The first switch that a macro reads (a logic target: of its first
  // operand that has one); false for the other kinds.
  virtual bool GetFirstSwitch(std::string& key, std::string& value);
  // For an OutputPaperSize target: appends "SameAsPaperSize" when the list
  // holds the current PaperSize option and lacks it.
  virtual void AddSameAsPaperSize(CstOptionList& list);


 protected:
  CTarget(int32_t kind, const std::string& feature, const std::string& text, CDXDAccess& access,
          CCstDMM& overlay);

  // Set operator, type character, negation and one pair of enclosing
  // parentheses are taken off the text, in this order.
  virtual void Init();
  virtual void ParseSetOperator();
  virtual void StripTypeChar();
  virtual void ParseNegation();

 public:
  // The raw options, or when negated every option of the feature without
  // them. Appends to `list`; answers the raw options' result.
  virtual bool GetOptions(CstOptionList& list);
  // The options the target stands for, negation not applied. Appends to
  // `list`; false when they cannot be made.
  virtual bool GetRawOptions(CstOptionList& list) = 0;

  int32_t GetKind() const { return m_kind; }
  const std::string& GetText() const { return m_text; }
  const std::string& GetFeature() const { return m_feature; }
  int32_t GetSetOperator() const { return m_setOperator; }
  bool IsNegated() const { return m_negated; }

 protected:
  // Parse; with `allowLogic` false the text is never taken for set
  // operations.
  static std::unique_ptr<CTarget> ParseAs(const std::string& feature, const std::string& text, CDXDAccess& access,
                                          CCstDMM& overlay, bool allowLogic);

  std::string m_text;
  int32_t m_kind;
  std::string m_feature;
  CCstDMM& m_overlay;
  CDXDAccess& m_access;
  int32_t m_setOperator = kCstSetUnion;
  bool m_negated = false;
};

// Option set: ".", no operator (kind 1) and ":" (kind 6).
class CTarget_Option : public CTarget {
 public:
  CTarget_Option(int32_t kind, const std::string& feature, const std::string& text, CDXDAccess& access,
                 CCstDMM& overlay);
  bool Matches(const std::string& option) override;

 public:
  bool GetRawOptions(CstOptionList& list) override;

 protected:
  // Appends what one word of the list stands for: DEFAULT, CURRENT,
  // DEFAULT_PAPERSIZE, CURRENT_PAPERSIZE, CURRENT_OUTPUTPAPERSIZE and
  // USER_PAPERSIZE are looked up (nothing when that fails), any other word
  // is itself.
  virtual void AddOption(const std::string& word, CstOptionList& list);
};

// "&": the option list of an option target, tested against the feature's
// committed option whatever option is asked.
class CTarget_PreOption : public CTarget_Option {
 public:
  CTarget_PreOption(const std::string& feature, const std::string& text, CDXDAccess& access, CCstDMM& overlay);
  bool Matches(const std::string& option) override;
};

// "$": a test of a text's length.
class CTarget_String : public CTarget {
 public:
  CTarget_String(const std::string& feature, const std::string& text, CDXDAccess& access, CCstDMM& overlay);
  bool MatchesString(const std::u16string& text) override;
  bool Matches(const std::string& option) override;

 public:
  bool GetRawOptions(CstOptionList& list) override;

 protected:
  // ">" 1, ">=" 2, "<" 3, "<=" 4, else 5 (always holds).
  virtual int32_t GetComparison();
  virtual void ParseLimit();

 private:
  int32_t m_comparison = 5;
  uint32_t m_limit = 0;
};

// "#": a comparison of the option read as a number.
class CTarget_Value : public CTarget {
 public:
  CTarget_Value(const std::string& feature, const std::string& text, CDXDAccess& access, CCstDMM& overlay);
  bool Matches(const std::string& option) override;

 public:
  bool GetRawOptions(CstOptionList& list) override;

 protected:
  // ">" 0, ">=" 1, "<" 2, "<=" 3, RANGE 4, else 5 (never holds).
  virtual int32_t GetComparison();
  virtual void ParseValue();
  virtual void ParseRange();

 private:
  double m_value = 0;
  double m_upper = 0;
  int32_t m_comparison = 5;
};

// "^": a comparison of a paper size's dimensions.
class CTarget_PairValue : public CTarget {
 public:
  CTarget_PairValue(const std::string& feature, const std::string& text, CDXDAccess& access, CCstDMM& overlay);
  bool Matches(const std::string& option) override;

 public:
  bool GetRawOptions(CstOptionList& list) override;

 protected:
  virtual void ParseValues();
  // Base ">" 0, ">=" 1, "<" 2, "<=" 3, plus 4 with WIDTH or else 8 with
  // LENGTH; RANGE 12; else 13 (never holds).
  virtual int32_t GetComparison();
  virtual void ParseSingle(double& value);
  virtual void ParsePair();
  virtual void ParseRange();

 private:
  void EnsureParsed();
  // The comparison without negation; false when the paper has no readable
  // dimensions (then `readable` is false too).
  bool Compare(const std::string& option, bool& readable);

  double m_width1 = 0;
  double m_length1 = 0;
  double m_width2 = 0;
  double m_length2 = 0;
  int32_t m_comparison = 13;
};

// Set operations over operands; see CTarget::Parse for when a text is one.
class CTarget_Logic : public CTarget {
 public:
  CTarget_Logic(const std::string& feature, const std::string& text, CDXDAccess& access, CCstDMM& overlay);
  bool Matches(const std::string& option) override;
  bool GetFirstSwitch(std::string& key, std::string& value) override;

 public:
  bool GetRawOptions(CstOptionList& list) override;

 protected:
  // Negation only for "!(...)" enclosing the whole text.
  void ParseNegation() override;
  // The operands, parsed afresh, each but the first starting with its
  // operator.
  virtual std::vector<std::unique_ptr<CTarget>> Split();
};

// Guards the nesting of target evaluations (logic operands, macro cases
// and returns, macros that name themselves). While the nesting is within
// bounds, Entered() is true. Once an evaluation went too deep, Overflowed()
// stays true until the outermost guard ends, so that every enclosing
// evaluation fails instead of answering with part of its options.
class CTargetNesting {
 public:
  CTargetNesting();
  ~CTargetNesting();
  CTargetNesting(const CTargetNesting&) = delete;
  CTargetNesting& operator=(const CTargetNesting&) = delete;
  bool Entered() const { return m_entered; }
  static bool Overflowed();
  static constexpr int kMaxDepth = 64;

 private:
  bool m_entered;
};

}  // namespace Kppf
