// The staple, fold, booklet, output-method, inserter, presence, cover,
// size-class and paper-kind rules of CSPConstraintChecker, judged by the
// whole set of flags that read "True" after an evaluation.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ui/specialpages/sp_constraint_checker.h"
#include "ui/specialpages/sp_display_info_registry.h"
#include "ui/specialpages/sp_element.h"
#include "ui/testing/sample_model_fixture.h"

namespace sheetui {
namespace {

using Set = std::set<std::string>;
using Pair = std::pair<std::string, std::string>;

// The data manager over the sample, recording the flag writes and those
// made through the constraint engine.
class RecordingDataMgr : public CDataMgr {
 public:
  // Only names that begin with "SP_CNST_" are recorded, since rfind with position 0 matches
  // nothing but a prefix. A test's own writes to "Duplex" therefore stay out of the record. The
  // entry is made before the base class acts and whatever it returns, so the vector holds attempts
  // in call order, not results.
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    if (feature.rfind("SP_CNST_", 0) == 0) writes.emplace_back(feature, option);
    return CDataMgr::SetCurrentOption(feature, option);
  }
  bool TrySolveConstraintAction(const std::string& feature, const std::string& option,
                                Kppf::ICstHandler* handler) override {
    // Recorded without a name filter and before the base class solves anything. This shows which
    // flags were requested through the engine, while the effect of the request, such as a changed
    // "Duplex", has to be checked with Read.
    engineWrites.emplace_back(feature, option);
    return CDataMgr::TrySolveConstraintAction(feature, option, handler);
  }
  std::string Read(const std::string& name) {
    std::string value;
    return SUCCEEDED(GetCurrentOption(name, value)) ? value : "<none>";
  }
  std::vector<Pair> writes;
  std::vector<Pair> engineWrites;
};

// The names the lists of the test description are made of. Each name but
// "A4" and "Plain" is left out of a few permissive lists, or held by one
// restrictive list, and so picks the rules it offends.
const char* const kSizes[] = {"A4",   "SpecifySize", "B5",     "Legal",  "A5",      "A6",   "Postcard",
                              "Fold3", "Fold2",      "Booklet", "OutTop", "OutAll", "Odd", "Big1",
                              "NoInvert"};
// A name added here joins every permissive paper-type list at once, so it offends nothing until a
// row of kLeftOut or kHeld names it. "TabStock" and "Tab" are separate names held by different
// lists, and they raise different flags.
const char* const kTypes[] = {"Plain",  "Recycled", "Fold3T",  "FoldMT",     "Fold2T",   "ZHalf", "OutTopT",
                              "OutHCT", "OutNoneT", "NoDuplex", "TabStock", "Film",     "Heavy", "Tab",
                              "NoInvertT", "Letterhead"};

// Permissive lists: every name of their kind but the ones given.
const std::map<std::string, std::vector<std::string>> kLeftOut = {
    {"@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2", {"B5", "Legal"}},
    {"@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2", {"B5"}},
    {"@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple1", {"Postcard"}},
    {"@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple1", {"Postcard"}},
    {"@CM_PaperSize_Can_LEF_Rear_Staple", {"A5", "SpecifySize"}},
    {"@CM_PaperSize_Can_SEF_Rear_Staple", {"A5", "SpecifySize"}},
    {"@CM_PaperSize_Can_LEF_Rear_Staple_And_Only_SEF", {"A6"}},
    {"@CM_PaperSize_Can_SEF_Rear_Staple_And_Only_LEF", {"A6"}},
    {"@CM_PaperType_CanSelectWhen_Staple", {"Recycled"}},
    {"@CM_PaperSize_CanSelectWhen_FoldingType_CTriFold", {"Fold3"}},
    {"@CM_PaperSize_CanSelectWhen_FoldingType_BiFold", {"Fold2"}},
    {"@CM_PaperType_CanSelectWhen_FoldingType_CTriFold", {"Fold3T"}},
    {"@CM_PaperType_CanSelectWhen_FoldingType_BiFold", {"Fold2T"}},
    {"@CM_PaperType_CanSelectWhen_FoldingType_FoldAndStaple", {"FoldMT", "Fold2T"}},
    {"@CM_PaperSize_CanSelectWhen_BookletFinishing", {"Booklet"}},
    {"@CM_PaperSize_CanOutput_OutputMethod_FaceUp", {"OutAll"}},
    {"@CM_PaperSize_CanOutput_OutputMethod_Top", {"OutTop", "OutAll"}},
    {"@CM_PaperSize_CanOutput_OutputMethod_LargeStack", {"OutAll"}},
    {"@CM_PaperSize_CanOutput_OutputMethod_HCStack", {"OutAll"}},
    {"@CM_PaperSize_CanOutput_OutputMethod_FaceDown", {"OutAll"}},
    {"@CM_PaperSize_CanOutput_OutputMethod_MailBin", {"OutAll"}},
    {"@CM_PaperType_CanOutput_OutputMethod_FaceUp", {}},
    {"@CM_PaperType_CanOutput_OutputMethod_Top", {"OutTopT"}},
    {"@CM_PaperType_CanOutput_OutputMethod_LargeStack", {}},
    {"@CM_PaperType_CanOutput_OutputMethod_HCStack", {"OutHCT"}},
    {"@CM_PaperType_CanOutput_OutputMethod_FaceDown", {}},
    {"@CM_PaperType_CanOutput_OutputMethod_MailBin", {}},
    {"@CM_PaperType_CanOutput_OutputMethod_None", {"OutNoneT"}},
    {"@CM_PaperType_CanSelectWhen_ZFoldHalfSheet", {"ZHalf"}},
    {"@CM_PaperType_CanSelectWhen_Duplex", {"NoDuplex"}},
    {"@CM_PaperSize_Small", {"Odd", "Big1"}},
    // The punch lists take everything.
    {"@CM_PaperType_CanSelectWhen_Punch", {}},
    {"@CM_PaperSize_CanSelectWhen_LEF_PunchHole2", {}},
    {"@CM_PaperSize_CanSelectWhen_LEF_PunchHole3", {}},
    {"@CM_PaperSize_CanSelectWhen_LEF_PunchHole4", {}},
    {"@CM_PaperSize_CanSelectWhen_LEF_PunchHole_Coil", {}},
    {"@CM_PaperSize_CanSelectWhen_SEF_PunchHole2", {}},
    {"@CM_PaperSize_CanSelectWhen_SEF_PunchHole3", {}},
    {"@CM_PaperSize_CanSelectWhen_SEF_PunchHole4", {}},
    {"@CM_PaperSize_CanSelectWhen_SEF_PunchHole_Coil", {}},
};
// Restrictive lists: only the names given.
const std::map<std::string, std::vector<std::string>> kHeld = {
    {"@CM_PaperSize_Big", {"Big1"}},
    {"@CM_SPPaperSize_CanSelectBy_SPPaperType_Tab", {"TabStock"}},
    {"@CM_SPPaperSize_CanSelectBy_SPPaperType_OHP", {"Film"}},
    {"@CM_SPPaperSize_CanSelectBy_SPPaperType_ExceptThickType", {"Heavy"}},
    {"@CM_PaperSize_Cannot_Invert", {"NoInvert"}},
    {"@CM_PaperType_Cannot_Invert", {"NoInvertT"}},
    {"@CM_PaperType_Tab", {"Tab"}},
    {"@CM_PaperType_PrePrinted", {"Letterhead"}},
};

// Decides whether a kLeftOut row is filled from kSizes or kTypes. The "@CM_SPPaperSize_" macros do
// not match this prefix, but they stand in kHeld, whose rows are written as given and never pass
// through here.
bool IsSizeMacro(const std::string& macro) { return macro.rfind("@CM_PaperSize", 0) == 0; }

// The description entries: the lists above (with `leftOut` replacing rows
// of kLeftOut), custom staple sizes from 1000 x 1480 to 2970 x 4320 (× 100)
// without conditions, custom sizes up to 10000 x 10000 that can be
// inverted, the rule that changes two-sided printing to None when
// SP_CNST_6703 is set, and the one that hides the inserter while two-sided
// printing is on the short edge. Every flag is declared, "False" at first.
std::string Description(const std::map<std::string, std::vector<std::string>>& leftOut) {
  std::string text;
  // The leading "@" marks a reference to a macro and is dropped where the macro is defined:
  // "@CM_PaperSize_Big" with {"Big1"} becomes "*ConstraintMacro: CM_PaperSize_Big" returning
  // LIST(Big1).
  auto list = [&](const std::string& macro, const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& n : names) joined += (joined.empty() ? "" : ",") + n;
    text += "*ConstraintMacro: " + macro.substr(1) + "\n{\n    *Return: LIST(" + joined + ")\n}\n";
  };
  std::map<std::string, std::vector<std::string>> rows = kLeftOut;
  // A row passed in replaces the default row as a whole and is not merged with it, so the caller
  // must repeat every name that is still to be left out. A macro that kLeftOut does not know is
  // added as a further permissive list.
  for (const auto& [macro, names] : leftOut) rows[macro] = names;
  for (const auto& [macro, out] : rows) {
    std::vector<std::string> names;
    // The full set of names that the row subtracts from. For "@CM_PaperSize_Small", which leaves
    // out "Odd" and "Big1", 13 of the 15 sizes remain; for a row with an empty vector all names
    // remain.
    const std::vector<const char*> all = IsSizeMacro(macro) ? std::vector<const char*>(std::begin(kSizes), std::end(kSizes))
                                                            : std::vector<const char*>(std::begin(kTypes), std::end(kTypes));
    for (const char* n : all) {
      bool skip = false;
      // One operand is a std::string, so this compares the text and not the pointers.
      for (const std::string& o : out) skip = skip || o == n;
      if (!skip) names.emplace_back(n);
    }
    list(macro, names);
  }
  // kHeld and kLeftOut have no macro in common, so each macro is defined once. A macro of kHeld
  // passed in `leftOut` would be written twice, first as a permissive list and then as the
  // restrictive one.
  for (const auto& [macro, names] : kHeld) list(macro, names);
  // The range gives the two minima and then the two maxima, with width before length: width 1000
  // to 2970, length 1480 to 4320. The expected flags depend on that order. A cover of length 1500
  // and width 3000 counts as outside because 3000 exceeds 2970, although it would fit if length
  // came first.
  text +=
      "*ConstraintMacro: CM_PaperSize_Custom_CanSelectWhen_Staple\n{\n"
      "    *Return: \"PaperSize^RANGE(100000,148000,297000,432000)\"\n}\n"
      "*ConstraintMacro: CM_PaperSize_Custom_CanInvert\n{\n"
      "    *Return: \"PaperSize^RANGE(0,0,1000000,1000000)\"\n}\n"
      "*ConstraintsArray: StapleSizeConflict\n{\n"
      "    *Constraint: LIST(SP_CNST_6703.LIST(True),SILENTCHANGE,Duplex.None)\n}\n"
      "*ConstraintsArray: HideInserter\n{\n"
      "    *Constraint: LIST(SPTray8Inserter,HIDE,NONE)\n"
      "    *Constraint: LIST(Duplex.DuplexShortEdge,NORMAL,NONE)\n}\n";
  // Flags come from the same list that FlagsSet walks, so a flag added to SPConstraintFlags is
  // declared here and checked in every case without a change to this function.
  for (const char* flag : SPConstraintFlags())
    text += std::string("*Feature: ") + flag +
            "\n{\n    *OEMDataType: TEMPORARY\n    *DataType: STR(8)\n    *InputType: Text\n"
            "    *DefaultOption: False\n}\n";
  return text;
}

// Elements: a cover whose option is "Both" and that is blank unless told;
// an insert; an exception that keeps the job's duplex setting.
std::unique_ptr<CSPElement> Cover(const std::string& size, const std::string& type,
                                  const std::string& printing = "Blank", const std::string& inserter = "Off",
                                  int32_t kind = kSPKindFrontCover, const std::string& option = "Both",
                                  int32_t length = 0, int32_t width = 0) {
  // The colour, unit and last argument are fixed, as no rule tested here varies them. The defaults
  // describe a cover that raises only kCoverBase when its size and type are in the permissive
  // lists, so a test spells out just what it wants to offend.
  return std::make_unique<CSP_CoverElement>(option, size, "White", type, printing, inserter, "Millimeter", length,
                                            width, kind, kSPNotSelected);
}
// Differs from Cover in the kind and in requiring the printing to be named, because back covers
// answer to a rule of their own: printing on either or both sides sets SP_CNST_SC16251.
std::unique_ptr<CSPElement> BackCover(const std::string& size, const std::string& type,
                                      const std::string& printing) {
  return Cover(size, type, printing, "Off", kSPKindBackCover);
}
// Length comes before width here, the reverse of the order in the RANGE entries of the
// description.
std::unique_ptr<CSPElement> CustomCover(int32_t length, int32_t width, const std::string& printing = "Blank",
                                        const std::string& inserter = "Off") {
  return Cover(kSPSpecifySize, "Plain", printing, inserter, kSPKindFrontCover, "Both", length, width);
}
std::unique_ptr<CSPElement> Insert(const std::string& size, const std::string& type,
                                   const std::string& inserter = "Off", int32_t length = 0, int32_t width = 0) {
  return std::make_unique<CSP_InsertElement>("After", size, "White", type, inserter, "Millimeter", 1, 1, length,
                                             width, kSPNotSelected);
}
std::unique_ptr<CSPElement> CustomInsert(int32_t length, int32_t width) {
  // "Plain" is in every permissive type list, so whatever flags a custom insert raises beyond
  // kInsertBase come from its size.
  return Insert(kSPSpecifySize, "Plain", "Off", length, width);
}
std::unique_ptr<CSPElement> Exception(const std::string& size, const std::string& type,
                                      const std::string& duplex = "None", int32_t length = 0, int32_t width = 0) {
  // The constructor takes no duplex value, so it is set afterwards, while the pointer still has
  // the derived type. The function returns a CSPElement pointer.
  auto e = std::make_unique<CSP_ExceptionElement>(size, "White", type, "Millimeter", length, width, kSPNotSelected);
  e->SetExceptionDuplex(duplex);
  return e;
}
std::unique_ptr<CSPElement> CustomException(int32_t length, int32_t width) {
  return Exception(kSPSpecifySize, "Plain", "None", length, width);
}

// What any element of a kind sets: its presence flags and the list flag;
// a cover whose option is "Both" also SP_CNST_6618_COVER.
const Set kCoverBase = {"SP_CNST_6551", "SP_CNST_6548", "SP_CNST_6553", "SP_CNST_7017", "SP_CNST_7031",
                        "SP_CNST_6618_COVER"};
// SP_CNST_7031 is in all three base sets, as it is set by a list that holds an element of any
// kind. A case with mixed kinds expects the union of their sets.
const Set kInsertBase = {"SP_CNST_6558", "SP_CNST_6566", "SP_CNST_6569", "SP_CNST_6574",
                         "SP_CNST_6577", "SP_CNST_6580", "SP_CNST_6972", "SP_CNST_7031"};
const Set kExceptionBase = {"SP_CNST_6589", "SP_CNST_6586", "SP_CNST_6595", "SP_CNST_6598",
                            "SP_CNST_6601", "SP_CNST_6604", "SP_CNST_7019", "SP_CNST_7031"};

// Takes the base by value, so the shared constants stay unchanged and calls can be nested. Flags
// named twice collapse, so overlapping sets can be combined freely.
Set Plus(Set base, const Set& more) {
  base.insert(more.begin(), more.end());
  return base;
}

// Holds unique_ptr elements, so a Case can be moved but not copied. That is why the cases are
// pushed one by one instead of being given in an initializer list, which would have to copy them.
struct Case {
  const char* what;
  std::vector<std::unique_ptr<CSPElement>> elements;
  Set flags;  // every flag that reads "True" afterwards
};

// Moves both arguments into the aggregate; the elements could not be copied, and the flag set
// would be copied needlessly.
Case Row(const char* what, std::vector<std::unique_ptr<CSPElement>> elements, Set flags) {
  return {what, std::move(elements), std::move(flags)};
}
// Builds the element vector from any number of unique_ptr arguments, which an initializer list
// cannot do because it copies. The fold over the comma operator runs from left to right, so the
// elements keep the order in which they are written, and that order is the first one Run
// evaluates.
template <typename... E>
std::vector<std::unique_ptr<CSPElement>> List(E... e) {
  std::vector<std::unique_ptr<CSPElement>> list;
  (list.push_back(std::move(e)), ...);
  return list;
}

class SPConstraintRulesTest : public testing::SampleModelTest {
 protected:
  // The registry is reached through free functions and outlives a single test object, so it is
  // released both before and after each test. Otherwise elements left by one test would be judged
  // in the next.
  void SetUp() override { ReleaseSPDisplayInfoRegistry(); }
  void TearDown() override {
    ReleaseSPDisplayInfoRegistry();
    // The override replaces the base class's TearDown, so it has to be called explicitly. It comes
    // last, after the elements in the registry are gone.
    testing::SampleModelTest::TearDown();
  }
  void Start(const std::map<std::string, std::vector<std::string>>& leftOut = {}) {
    // An ASSERT leaves only the function it stands in. The macro here stops Start after a failed
    // Load, before the handlers are used, and the tests wrap Start in the same macro so that they
    // stop as well.
    ASSERT_NO_FATAL_FAILURE(Load(Description(leftOut)));
    // dm_ gets raw pointers to the handlers that Load prepared, and the base fixture keeps them.
    // Start must therefore run before any option is read or written through dm_.
    dm_.SetDeviceModelMgr(manager_.get());
    dm_.SetConstraintHandler(cstHandler_.get());
    dm_.SetLayoutHandler(layout_.get());
    dm_.SetResourceHandler(resources_.get());
  }
  SPElementList& Elements() {
    // The checker is given only the data manager, so the elements reach it through the registry
    // entry for key 0. The list is returned by reference, and changes made by a test are what the
    // next evaluation sees.
    const int32_t key = 0;
    return GetSPDisplayInfo(GetSPDisplayInfoRegistry(), &key)->Elements();
  }
  void Evaluate() {
    // Only the records are cleared, not the flags themselves. A flag left at "True" by an earlier
    // evaluation stays so until the checker resets it, which lets consecutive cases also check
    // that reset.
    dm_.writes.clear();
    dm_.engineWrites.clear();
    // A new checker for every evaluation, so results can carry over only through dm_ and the
    // registry, not through the checker's own members.
    CSPConstraintChecker checker(&dm_);
    checker.EvaluateRules();
  }
  Set FlagsSet() {
    Set set;
    // Walks all declared flags and not just the expected ones, so a flag set by mistake fails a
    // case as surely as a missing one.
    for (const char* flag : SPConstraintFlags())
      if (dm_.Read(flag) == "True") set.insert(flag);
    return set;
  }
  // Each case evaluated in the order given and then backwards.
  void Run(std::vector<Case>& cases) {
    for (Case& c : cases) {
      // Names the case in failure messages, which would otherwise all point at the two comparisons
      // below.
      SCOPED_TRACE(c.what);
      Elements().clear();
      // The elements are moved out of the case, leaving null pointers behind, so a vector of cases
      // can be run only once. Clearing the list first drops the elements of the previous case.
      for (auto& e : c.elements) Elements().push_back(std::move(e));
      Evaluate();
      EXPECT_EQ(FlagsSet(), c.flags);
      // Turns the same elements around in place. With a single element the order does not change,
      // but the second evaluation still shows that flags already at "True" are judged afresh and
      // give the same result.
      Elements().reverse();
      Evaluate();
      EXPECT_EQ(FlagsSet(), c.flags) << "backwards";
    }
  }
  // The flags written "True" through the engine in the last evaluation.
  Set EngineTrue() const {
    // Collects requests, not final values. Duplicates collapse and requests for "False" are
    // ignored, so the result can be compared with a plain set.
    Set set;
    for (const auto& [flag, value] : dm_.engineWrites)
      if (value == "True") set.insert(flag);
    return set;
  }

  // A member of the derived fixture, so it is destroyed before the base class's members, to whose
  // handlers it holds pointers.
  RecordingDataMgr dm_;
};

// ---------------------------------------------------------------- staple

TEST_F(SPConstraintRulesTest, StapleRules) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // The LEF staple-2 list lacks "B5" and "Legal", the SEF one only "B5". "Legal" therefore sets
  // just SP_CNST_6627, 6632, 7096 and 7100, while "B5" sets all eight of these and SP_CNST_6621
  // and 6634 besides.
  const Set insertStapleSize = {"SP_CNST_6627", "SP_CNST_6628", "SP_CNST_6632", "SP_CNST_6633",
                                "SP_CNST_7096", "SP_CNST_7097", "SP_CNST_7100", "SP_CNST_7101"};
  // These eight appear only for a blank cover that does not come from the inserter. SP_CNST_6706
  // and 6708 are set for "B5" however the cover is printed or fed, which is why the rows list them
  // separately.
  const Set coverOneList = {"SP_CNST_6702", "SP_CNST_6707", "SP_CNST_6709", "SP_CNST_6710",
                            "SP_CNST_7090", "SP_CNST_7091", "SP_CNST_7094", "SP_CNST_7095"};
  // Split like the insert set: "Legal", missing from the LEF list alone, sets SP_CNST_6667, 6669,
  // 7102 and 7106, and "B5" sets all eight plus SP_CNST_6666 and 6668.
  const Set exceptionStapleSize = {"SP_CNST_6662", "SP_CNST_6667", "SP_CNST_6669", "SP_CNST_6670",
                                   "SP_CNST_7102", "SP_CNST_7103", "SP_CNST_7106", "SP_CNST_7107"};
  std::vector<Case> cases;
  cases.push_back(Row("an insert of a size neither staple-2 list holds", List(Insert("B5", "Plain")),
                      Plus(Plus(kInsertBase, insertStapleSize), {"SP_CNST_6621", "SP_CNST_6634"})));
  cases.push_back(Row("an insert of a size only the SEF staple-2 list holds", List(Insert("Legal", "Plain")),
                      Plus(kInsertBase, {"SP_CNST_6627", "SP_CNST_6632", "SP_CNST_7096", "SP_CNST_7100"})));
  cases.push_back(Row("an insert of a size no staple-1 list holds", List(Insert("Postcard", "Plain")),
                      Plus(kInsertBase, {"SP_CNST_6629"})));
  cases.push_back(Row("an insert of a size the rear lists lack", List(Insert("A5", "Plain")),
                      Plus(kInsertBase, {"SP_CNST_6630", "SP_CNST_6631", "SP_CNST_7098", "SP_CNST_7099"})));
  // "A4" is in every size list, so SP_CNST_6623 comes from the type alone. The other two flags
  // come from the inserter being "On".
  cases.push_back(Row("an insert of a paper type stapling refuses", List(Insert("A4", "Recycled", "On")),
                      Plus(kInsertBase, {"SP_CNST_6623", "SP_CNST_6868", "SP_CNST_7645"})));
  // Inside the custom range without conditions: only the rear lists,
  // which lack "SpecifySize", object.
  cases.push_back(Row("a custom-size insert inside the staple range", List(CustomInsert(2000, 1500)),
                      Plus(kInsertBase, {"SP_CNST_6630", "SP_CNST_6631", "SP_CNST_7098", "SP_CNST_7099"})));
  // The length of 5000 is above the limit of 4320. Such a size counts as missing from the staple-1
  // lists (SP_CNST_6629) and from both staple-2 lists. The four rear flags are the same as inside
  // the range, since they depend on "SpecifySize" being left out of the rear lists.
  cases.push_back(Row("a custom-size insert outside the staple range", List(CustomInsert(5000, 1500)),
                      Plus(Plus(kInsertBase, insertStapleSize),
                           {"SP_CNST_6621", "SP_CNST_6629", "SP_CNST_6634", "SP_CNST_6630", "SP_CNST_6631",
                            "SP_CNST_7098", "SP_CNST_7099"})));
  cases.push_back(Row("a blank cover of a size neither staple-2 list holds", List(Cover("B5", "Plain")),
                      Plus(Plus(kCoverBase, coverOneList), {"SP_CNST_6706", "SP_CNST_6708"})));
  cases.push_back(Row("a printed cover of that size", List(Cover("B5", "Plain", "Printed")),
                      Plus(kCoverBase, {"SP_CNST_6706", "SP_CNST_6708", "SP_CNST_6618_OPTION"})));
  cases.push_back(Row("a blank cover of that size from the inserter", List(Cover("B5", "Plain", "Blank", "On")),
                      Plus(kCoverBase, {"SP_CNST_6706", "SP_CNST_6708", "SP_CNST_6868", "SP_CNST_7645"})));
  // Two offences in one cover: "Postcard" is in neither staple-1 list, which sets SP_CNST_6703,
  // and "Recycled" is refused for stapling, which sets SP_CNST_6704. Neither flag is held back by
  // the printing or by the inserter.
  cases.push_back(Row("a printed cover of a paper type stapling refuses",
                      List(Cover("Postcard", "Recycled", "Printed", "On")),
                      Plus(kCoverBase, {"SP_CNST_6703", "SP_CNST_6704", "SP_CNST_6618_OPTION", "SP_CNST_6868", "SP_CNST_7645"})));
  cases.push_back(Row("a blank cover of a size the rear-only lists lack", List(Cover("A6", "Plain")),
                      Plus(kCoverBase, {"SP_CNST_6701", "SP_CNST_6705"})));
  cases.push_back(Row("a blank cover of a size the rear lists lack", List(Cover("A5", "Plain")),
                      Plus(kCoverBase, {"SP_CNST_7092", "SP_CNST_7093"})));
  // The same size as in the case before, but printed: SP_CNST_7092 and 7093 disappear, as the rear
  // rule for covers applies to blank ones. What remains is SP_CNST_7915, from printing on the
  // front only.
  cases.push_back(Row("a printed cover of a size the rear lists lack", List(Cover("A5", "Plain", "Front")),
                      Plus(kCoverBase, {"SP_CNST_7915"})));
  // Outside because the width of 3000 exceeds 2970; the length of 1500 is within its limits.
  // SP_CNST_7092 and 7093 come from the rear lists lacking "SpecifySize", not from the range.
  cases.push_back(Row("a blank custom-size cover outside the staple range", List(CustomCover(1500, 3000)),
                      Plus(Plus(kCoverBase, coverOneList),
                           {"SP_CNST_6703", "SP_CNST_6706", "SP_CNST_6708", "SP_CNST_7092", "SP_CNST_7093"})));
  // Printing removes the eight flags of coverOneList and the two rear flags, while the three that
  // depend on the range alone stay.
  cases.push_back(Row("a printed custom-size cover outside the staple range",
                      List(CustomCover(1500, 3000, "Printed")),
                      Plus(kCoverBase, {"SP_CNST_6703", "SP_CNST_6706", "SP_CNST_6708", "SP_CNST_6618_OPTION"})));
  cases.push_back(Row("an exception of a size neither staple-2 list holds", List(Exception("B5", "Plain")),
                      Plus(Plus(kExceptionBase, exceptionStapleSize), {"SP_CNST_6666", "SP_CNST_6668"})));
  cases.push_back(Row("an exception of a size only the SEF staple-2 list holds", List(Exception("Legal", "Plain")),
                      Plus(kExceptionBase, {"SP_CNST_6667", "SP_CNST_6669", "SP_CNST_7102", "SP_CNST_7106"})));
  // SP_CNST_6664 comes from the type "Recycled", the other four from the size "A5", so size and
  // type are judged independently for one exception.
  cases.push_back(Row("an exception of a size the rear lists lack", List(Exception("A5", "Recycled")),
                      Plus(kExceptionBase,
                           {"SP_CNST_6661", "SP_CNST_6665", "SP_CNST_7104", "SP_CNST_7105", "SP_CNST_6664"})));
  cases.push_back(Row("an exception of a size no staple-1 list holds", List(Exception("Postcard", "Plain")),
                      Plus(kExceptionBase, {"SP_CNST_6663"})));
  // The custom size in range writes "False" to a flag the fixed size sets,
  // whichever comes first; the "True" stays.
  cases.push_back(Row("two exceptions: outside the staple-2 lists, and a custom size in range",
                      List(Exception("B5", "Plain"), CustomException(2000, 1500)),
                      Plus(Plus(kExceptionBase, exceptionStapleSize),
                           {"SP_CNST_6666", "SP_CNST_6668", "SP_CNST_6661", "SP_CNST_6665", "SP_CNST_7104",
                            "SP_CNST_7105"})));
  Run(cases);
}

// A custom-size cover outside the range writes its pair-of-lists flags
// through the engine, which applies the rule tied to SP_CNST_6703 at once.
TEST_F(SPConstraintRulesTest, CustomSizeStapleConflictsGoThroughTheEngine) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // The rule turns "Duplex" to None, so the option needs another value first, or the change could
  // not be seen.
  ASSERT_EQ(dm_.SetCurrentOption("Duplex", "DuplexLongEdge"), S_OK);
  Elements().push_back(CustomCover(1500, 3000, "Printed", "On"));
  Evaluate();
  // An exact comparison: the cover also sets inserter, printing and presence flags, and these must
  // not appear among the engine's requests.
  EXPECT_EQ(EngineTrue(), (Set{"SP_CNST_6703", "SP_CNST_6706", "SP_CNST_6708"}));
  EXPECT_EQ(dm_.Read("Duplex"), "None");

  // A fixed size outside the lists is written plainly: the rule stays put.
  Elements().clear();
  Elements().push_back(Cover("Postcard", "Plain", "Printed"));
  // Set again because the first half has turned it to None. SP_CNST_6703 still reads "True" from
  // that half, but a plain option write does not apply the rule, so the value lasts until the
  // evaluation.
  ASSERT_EQ(dm_.SetCurrentOption("Duplex", "DuplexLongEdge"), S_OK);
  Evaluate();
  EXPECT_EQ(dm_.Read("SP_CNST_6703"), "True");
  // The flag ends up "True" just as in the first half; the difference lies in the route. Without a
  // request to the engine the rule is not applied, and "Duplex" keeps its value.
  EXPECT_TRUE(EngineTrue().empty());
  EXPECT_EQ(dm_.Read("Duplex"), "DuplexLongEdge");
}

TEST_F(SPConstraintRulesTest, ACustomInsertInRangeSetsNoRearFlagWhenTheRearListsHoldCustomSizes) {
  // Both rows are replaced by {"A5"}, which puts "SpecifySize" back into the rear lists. The
  // custom insert of 2000 x 1500, which sets four rear flags with the default rows, now offends
  // nothing.
  ASSERT_NO_FATAL_FAILURE(Start({{"@CM_PaperSize_Can_LEF_Rear_Staple", {"A5"}},
                                 {"@CM_PaperSize_Can_SEF_Rear_Staple", {"A5"}}}));
  Elements().push_back(CustomInsert(2000, 1500));
  Evaluate();
  EXPECT_EQ(FlagsSet(), kInsertBase);
}

// ---------------------------------------------------------------- fold and booklet

TEST_F(SPConstraintRulesTest, FoldAndBookletRules) {
  ASSERT_NO_FATAL_FAILURE(Start());
  std::vector<Case> cases;
  cases.push_back(Row("an insert of a size the C-tri-fold list lacks", List(Insert("Fold3", "Plain")),
                      Plus(kInsertBase, {"SP_CNST_6657_Z_FOLD", "SP_CNST_6657_THREE_FOLD"})));
  // For sizes the single bi-fold list feeds both the TWO_FOLD and the TWO_FOLD_MULTI flag. Paper
  // types have a separate fold-and-staple list for the MULTI flag, so there the two can differ.
  cases.push_back(Row("an insert of a size the bi-fold list lacks", List(Insert("Fold2", "Plain")),
                      Plus(kInsertBase, {"SP_CNST_6657_TWO_FOLD", "SP_CNST_6657_TWO_FOLD_MULTI", "SP_CNST_7068"})));
  cases.push_back(Row("an insert of a type the C-tri-fold list lacks", List(Insert("A4", "Fold3T")),
                      Plus(kInsertBase, {"SP_CNST_6659_Z_FOLD", "SP_CNST_6659_THREE_FOLD"})));
  cases.push_back(Row("an insert of a type bi-fold takes but fold-and-staple does not",
                      List(Insert("A4", "FoldMT")),
                      Plus(kInsertBase, {"SP_CNST_6659_TWO_FOLD_MULTI", "SP_CNST_7070"})));
  // "Fold2T" is left out of two lists. Compared with "FoldMT", which only the fold-and-staple list
  // lacks, it adds SP_CNST_6659_TWO_FOLD and SP_CNST_7072, so those two follow the bi-fold list.
  cases.push_back(Row("an insert of a type neither bi-fold nor fold-and-staple takes", List(Insert("A4", "Fold2T")),
                      Plus(kInsertBase,
                           {"SP_CNST_6659_TWO_FOLD", "SP_CNST_6659_TWO_FOLD_MULTI", "SP_CNST_7070", "SP_CNST_7072"})));
  cases.push_back(Row("an insert of a size booklets refuse", List(Insert("Booklet", "Plain")),
                      Plus(kInsertBase, {"SP_CNST_7074"})));
  cases.push_back(Row("an exception of a size the bi-fold list lacks", List(Exception("Fold2", "Plain")),
                      Plus(kExceptionBase, {"SP_CNST_6693_TWO_FOLD", "SP_CNST_6693_TWO_FOLD_MULTI", "SP_CNST_7081"})));
  cases.push_back(Row("an exception of a size the C-tri-fold list lacks", List(Exception("Fold3", "Plain")),
                      Plus(kExceptionBase, {"SP_CNST_6693_Z_FOLD", "SP_CNST_6693_THREE_FOLD"})));
  cases.push_back(Row("an exception of a type neither bi-fold list takes", List(Exception("A4", "Fold2T")),
                      Plus(kExceptionBase,
                           {"SP_CNST_6695_TWO_FOLD", "SP_CNST_6695_TWO_FOLD_MULTI", "SP_CNST_7083", "SP_CNST_7085"})));
  cases.push_back(Row("an exception of a size booklets refuse", List(Exception("Booklet", "Plain")),
                      Plus(kExceptionBase, {"SP_CNST_7087"})));
  // Size and type both offend, yet no SP_CNST_6729 flag is expected: a printed cover is judged for
  // folding by its type and not by its size. The blank covers below show the size flags.
  cases.push_back(Row("a printed cover of a type neither bi-fold list takes, of a size bi-fold lacks",
                      List(Cover("Fold2", "Fold2T", "Printed")),
                      Plus(kCoverBase, {"SP_CNST_6731_TWO_FOLD", "SP_CNST_6731_TWO_FOLD_MULTI", "SP_CNST_7078",
                                        "SP_CNST_7079", "SP_CNST_6618_OPTION"})));
  cases.push_back(Row("a printed cover of a size the C-tri-fold list lacks", List(Cover("Fold3", "Fold3T", "Printed")),
                      Plus(kCoverBase, {"SP_CNST_6731_Z_FOLD", "SP_CNST_6731_THREE_FOLD", "SP_CNST_6618_OPTION"})));
  cases.push_back(Row("a blank cover from the inserter of a size bi-fold lacks",
                      List(Cover("Fold2", "Plain", "Blank", "On")),
                      Plus(kCoverBase, {"SP_CNST_6729_TWO_FOLD", "SP_CNST_6729_TWO_FOLD_MULTI", "SP_CNST_6868", "SP_CNST_7645"})));
  // Without the inserter the same cover also sets SP_CNST_6721 and 7076. Comparing this case with
  // the one before shows that these two are withheld for a cover that the inserter feeds, while
  // the SP_CNST_6729 pair is not.
  cases.push_back(Row("a blank cover of a size bi-fold lacks", List(Cover("Fold2", "Plain")),
                      Plus(kCoverBase, {"SP_CNST_6729_TWO_FOLD", "SP_CNST_6729_TWO_FOLD_MULTI", "SP_CNST_6721",
                                        "SP_CNST_7076"})));
  cases.push_back(Row("a blank cover of a size the C-tri-fold list lacks", List(Cover("Fold3", "Plain")),
                      Plus(kCoverBase, {"SP_CNST_6729_Z_FOLD", "SP_CNST_6729_THREE_FOLD"})));
  // A negative case: the booklet size list is applied to inserts (SP_CNST_7074) and exceptions
  // (SP_CNST_7087), but a cover of that size sets nothing beyond its base flags.
  cases.push_back(Row("a cover of a size booklets refuse", List(Cover("Booklet", "Plain")), kCoverBase));
  Run(cases);
}

// ---------------------------------------------------------------- output methods

TEST_F(SPConstraintRulesTest, OutputMethodAndHalfSheetRules) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // One flag for each output method plus _NONE. A type the half-sheet list lacks sets them all,
  // whatever the output lists say about it.
  const Set halfSheetExceptions = {"SP_CNST_7183_NONE",     "SP_CNST_7183_TOP",     "SP_CNST_7183_LARGESTACK",
                                   "SP_CNST_7183_FACEUP",   "SP_CNST_7183_FACEDOWN", "SP_CNST_7183_HCSTACK",
                                   "SP_CNST_7183_MAILBIN"};
  std::vector<Case> cases;
  cases.push_back(Row("an insert of a size the top tray refuses", List(Insert("OutTop", "Plain")),
                      Plus(kInsertBase, {"SP_CNST_6652_TOP"})));
  cases.push_back(Row("an insert of a size every output method refuses", List(Insert("OutAll", "Plain")),
                      Plus(kInsertBase, {"SP_CNST_6652_FACEUP", "SP_CNST_6652_TOP", "SP_CNST_6652_LARGESTACK",
                                         "SP_CNST_6652_HCSTACK", "SP_CNST_6652_FACEDOWN", "SP_CNST_6652_MAILBIN"})));
  cases.push_back(Row("an exception of a size the top tray refuses", List(Exception("OutTop", "Plain")),
                      Plus(kExceptionBase, {"SP_CNST_6689_TOP"})));
  cases.push_back(Row("a blank cover of a size the top tray refuses", List(Cover("OutTop", "Plain")),
                      Plus(kCoverBase, {"SP_CNST_6724_TOP"})));
  // The size series for covers needs a cover that is blank and not fed from the inserter. This
  // case and the next each break one of these conditions, and SP_CNST_6724_TOP is gone in both.
  cases.push_back(Row("a printed cover of that size", List(Cover("OutTop", "Plain", "Printed")),
                      Plus(kCoverBase, {"SP_CNST_6618_OPTION"})));
  cases.push_back(Row("a blank cover of that size from the inserter", List(Cover("OutTop", "Plain", "Blank", "On")),
                      Plus(kCoverBase, {"SP_CNST_6868", "SP_CNST_7645"})));
  // The paper-type output series and the half-sheet series of each kind.
  cases.push_back(Row("an insert of a type the top tray refuses", List(Insert("A4", "OutTopT")),
                      Plus(kInsertBase, {"SP_CNST_6654_TOP", "SP_CNST_7185_TOP"})));
  // Unlike the size series, the paper-type series ignores printing and inserter, so both TOP flags
  // are set here. SP_CNST_7181_TOP shows that the half-sheet rows also consult the type list of
  // their output method, not only the half-sheet list.
  cases.push_back(Row("a printed cover of that type from the inserter", List(Cover("A4", "OutTopT", "Printed", "On")),
                      Plus(kCoverBase, {"SP_CNST_6726_TOP", "SP_CNST_7181_TOP", "SP_CNST_6618_OPTION",
                                        "SP_CNST_6868", "SP_CNST_7645"})));
  cases.push_back(Row("an exception of a type the top tray refuses", List(Exception("A4", "OutTopT")),
                      Plus(kExceptionBase, {"SP_CNST_6691_TOP", "SP_CNST_7183_TOP"})));
  // The half-sheet series tests its _HCSTACK and _MAILBIN rows with the
  // list of no output method.
  cases.push_back(Row("an exception of a type the high-capacity stacker refuses", List(Exception("A4", "OutHCT")),
                      Plus(kExceptionBase, {"SP_CNST_6691_HCSTACK"})));
  // No SP_CNST_6691 flag is expected, because that series has no row for the case of no output
  // method.
  cases.push_back(Row("an exception of a type the no-method list lacks", List(Exception("A4", "OutNoneT")),
                      Plus(kExceptionBase, {"SP_CNST_7183_NONE", "SP_CNST_7183_HCSTACK", "SP_CNST_7183_MAILBIN"})));
  cases.push_back(Row("an exception of a type the half-sheet list lacks", List(Exception("A4", "ZHalf")),
                      Plus(kExceptionBase, halfSheetExceptions)));
  cases.push_back(Row("an insert of a type the half-sheet list lacks", List(Insert("A4", "ZHalf")),
                      Plus(kInsertBase, {"SP_CNST_7185_NONE", "SP_CNST_7185_TOP", "SP_CNST_7185_LARGESTACK",
                                         "SP_CNST_7185_FACEUP", "SP_CNST_7185_FACEDOWN", "SP_CNST_7185_HCSTACK",
                                         "SP_CNST_7185_MAILBIN"})));
  cases.push_back(Row("a back cover of a type the half-sheet list lacks", List(BackCover("A4", "ZHalf", "Blank")),
                      Plus(kCoverBase, {"SP_CNST_7181_NONE", "SP_CNST_7181_TOP", "SP_CNST_7181_LARGESTACK",
                                        "SP_CNST_7181_FACEUP", "SP_CNST_7181_FACEDOWN", "SP_CNST_7181_HCSTACK",
                                        "SP_CNST_7181_MAILBIN"})));
  Run(cases);
}

// The six output methods are tested in their order, each only while its
// flag reads "False".
TEST_F(SPConstraintRulesTest, OutputMethodsAreTestedInOrderUntilSet) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // Two equal inserts: the second one offends the same six lists but finds every flag set, so the
  // record must hold six "True" writes and not twelve. FlagsSet could not show this, since it sees
  // only the final values.
  Elements().push_back(Insert("OutAll", "Plain"));
  Elements().push_back(Insert("OutAll", "Plain"));
  Evaluate();
  std::vector<std::string> order;
  // The prefix keeps out the other flags, and the test for "True" skips the writes of "False" that
  // reset the series.
  for (const auto& [flag, value] : dm_.writes)
    if (flag.rfind("SP_CNST_6652_", 0) == 0 && value == "True") order.push_back(flag);
  EXPECT_EQ(order, (std::vector<std::string>{"SP_CNST_6652_FACEUP", "SP_CNST_6652_TOP", "SP_CNST_6652_LARGESTACK",
                                             "SP_CNST_6652_HCSTACK", "SP_CNST_6652_FACEDOWN",
                                             "SP_CNST_6652_MAILBIN"}));
}

// ---------------------------------------------------------------- inserter

TEST_F(SPConstraintRulesTest, TheInserterFlags) {
  ASSERT_NO_FATAL_FAILURE(Start());
  std::vector<Case> cases;
  cases.push_back(Row("an insert from the inserter", List(Insert("A4", "Plain", "On")),
                      Plus(kInsertBase, {"SP_CNST_6868", "SP_CNST_7645"})));
  cases.push_back(Row("a back cover from the inserter", List(Cover("A4", "Plain", "Blank", "On", kSPKindBackCover)),
                      Plus(kCoverBase, {"SP_CNST_6868", "SP_CNST_7645"})));
  // The counter-case: without an element from the inserter neither SP_CNST_6868 nor SP_CNST_7645
  // may appear, not even as a remnant of the two cases before.
  cases.push_back(Row("an insert and an exception, none from the inserter",
                      List(Insert("A4", "Plain"), Exception("A4", "Plain")), Plus(kInsertBase, kExceptionBase)));
  Run(cases);
}

TEST_F(SPConstraintRulesTest, TheListInserterFlagIsClearedFirstAndSetOnce) {
  ASSERT_NO_FATAL_FAILURE(Start());
  Elements().push_back(Exception("A4", "Plain"));
  Elements().push_back(Insert("A4", "Plain", "On"));
  Elements().push_back(Cover("A4", "Plain", "Blank", "On"));
  Evaluate();
  // The reset, the rule's own "False", then one "True" at the insert.
  std::vector<std::string> values;
  // The writes are checked in sequence because the final value could not tell one "True" from two.
  // The cover at the end also uses the inserter and must not cause a second one.
  for (const auto& [flag, value] : dm_.writes)
    if (flag == "SP_CNST_7645") values.push_back(value);
  EXPECT_EQ(values, (std::vector<std::string>{"False", "False", "True"}));
  // Set by the previous evaluation, cleared by one without such an element.
  Elements().clear();
  // The list is not empty but holds nothing from the inserter, so the "False" has to come from the
  // evaluation clearing the flag.
  Elements().push_back(Exception("A4", "Plain"));
  Elements().push_back(Insert("A4", "Plain"));
  Evaluate();
  EXPECT_EQ(dm_.Read("SP_CNST_7645"), "False");
}

// While a rule hides the inserter feature, using it is no conflict.
TEST_F(SPConstraintRulesTest, AHiddenInserterSetsNoInserterConflict) {
  ASSERT_NO_FATAL_FAILURE(Start());
  Elements().push_back(Cover("A4", "Plain", "Blank", "On"));
  Elements().push_back(Insert("A4", "Plain", "On"));
  ASSERT_EQ(dm_.SetCurrentOption("Duplex", "DuplexShortEdge"), S_OK);
  // Setting the option alone does not bring the feature's state up to date. The assertion after
  // this call makes sure that the rule has taken hold, as the expectations below would otherwise
  // prove nothing.
  dm_.UpdateConstraints();
  ASSERT_EQ(dm_.GetFeatureState("SPTray8Inserter"), 9);
  Evaluate();
  // The two flags part ways here: SP_CNST_6868 takes the state of the feature into account, while
  // SP_CNST_7645 only records that some element in the list uses the inserter.
  EXPECT_EQ(dm_.Read("SP_CNST_6868"), "False");
  EXPECT_EQ(dm_.Read("SP_CNST_7645"), "True");

  // With the elements unchanged, only the feature's state differs from the first half, so the
  // flag's change to "True" can be put down to that state.
  ASSERT_EQ(dm_.SetCurrentOption("Duplex", "None"), S_OK);
  dm_.UpdateConstraints();
  ASSERT_NE(dm_.GetFeatureState("SPTray8Inserter"), 9);
  Evaluate();
  EXPECT_EQ(dm_.Read("SP_CNST_6868"), "True");
}

// ---------------------------------------------------------------- presence and covers

TEST_F(SPConstraintRulesTest, PresenceAndCoverRules) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // kCoverBase without SP_CNST_6618_COVER, for the covers whose option is not "Both".
  const Set presence = {"SP_CNST_6551", "SP_CNST_6548", "SP_CNST_6553", "SP_CNST_7017", "SP_CNST_7031"};
  // The cover option decides between two groups. "Both" sets SP_CNST_6618_COVER without these
  // three, "None" sets these three without it, and "FrontOnly" and "BothDifferent" set both
  // groups.
  const Set sides = {"SP_CNST_6614", "SP_CNST_6615", "SP_CNST_6616"};
  std::vector<Case> cases;
  cases.push_back(Row("covers only", List(Cover("A4", "Plain"), BackCover("A4", "Plain", "Blank")), kCoverBase));
  cases.push_back(Row("a front-only cover",
                      List(Cover("A4", "Plain", "Blank", "Off", kSPKindFrontCover, "FrontOnly")),
                      Plus(Plus(presence, sides), {"SP_CNST_6618_COVER"})));
  cases.push_back(Row("a cover with two different sides",
                      List(Cover("A4", "Plain", "Blank", "Off", kSPKindFrontCover, "BothDifferent")),
                      Plus(Plus(presence, sides), {"SP_CNST_6618_COVER"})));
  cases.push_back(Row("a cover of option None", List(Cover("A4", "Plain", "Blank", "Off", kSPKindFrontCover, "None")),
                      Plus(presence, sides)));
  cases.push_back(Row("a cover printed \"Printed\"", List(Cover("A4", "Plain", "Printed")),
                      Plus(kCoverBase, {"SP_CNST_6618_OPTION"})));
  cases.push_back(Row("a front cover printed on the front", List(Cover("A4", "Plain", "Front")),
                      Plus(kCoverBase, {"SP_CNST_7915"})));
  // Two rules meet: SP_CNST_7915 stands for printing on one side of any cover, SP_CNST_SC16251 for
  // any printed side of a back cover. "Both" therefore sets only the second, and a front cover
  // printed on the front only the first.
  cases.push_back(Row("a back cover printed on the front", List(BackCover("A4", "Plain", "Front")),
                      Plus(kCoverBase, {"SP_CNST_7915", "SP_CNST_SC16251"})));
  cases.push_back(Row("a back cover printed on the back", List(BackCover("A4", "Plain", "Back")),
                      Plus(kCoverBase, {"SP_CNST_7915", "SP_CNST_SC16251"})));
  cases.push_back(Row("a back cover printed on both sides", List(BackCover("A4", "Plain", "Both")),
                      Plus(kCoverBase, {"SP_CNST_SC16251"})));
  // The cover is blank, so the paper-type flag does not depend on its being printed.
  cases.push_back(Row("a cover of a type two-sided printing refuses", List(Cover("A4", "NoDuplex")),
                      Plus(kCoverBase, {"SP_CNST_6618_PAPERTYPE"})));
  // All three two-sided flags from one cover: each is tested by what it
  // read before the first was set.
  cases.push_back(Row("a printed cover of a type two-sided printing refuses", List(Cover("A4", "NoDuplex", "Printed")),
                      Plus(kCoverBase, {"SP_CNST_6618_PAPERTYPE", "SP_CNST_6618_OPTION"})));
  // Each cover gives one paper flag and one printing flag: "Printed" sets SP_CNST_6618_OPTION,
  // "Front" SP_CNST_7915, and "Both" on the back cover SP_CNST_SC16251. The next case uses the
  // same papers blank and loses all six.
  cases.push_back(Row("printed covers of tab, film and heavy paper",
                      List(Cover("A4", "TabStock", "Printed"), Cover("A4", "Film", "Front"),
                           BackCover("A4", "Heavy", "Both")),
                      Plus(kCoverBase, {"SP_CNST_7965_7966_7967_7968_INDEX1_2", "SP_CNST_7965_7966_7967_7968_OHPSHEET",
                                        "SP_CNST_7965_7966_7967_7968_EXCEPTTHICKTYPE", "SP_CNST_6618_OPTION",
                                        "SP_CNST_7915", "SP_CNST_SC16251"})));
  cases.push_back(Row("blank covers of those papers",
                      List(Cover("A4", "TabStock"), Cover("A4", "Film"), BackCover("A4", "Heavy", "Blank")),
                      kCoverBase));
  // The three paper lists are consulted for covers only, so the same types raise nothing on an
  // insert or an exception.
  cases.push_back(Row("an insert and an exception of those papers",
                      List(Insert("A4", "TabStock"), Exception("A4", "Film")), Plus(kInsertBase, kExceptionBase)));
  Run(cases);
}

// ---------------------------------------------------------------- size class and paper kinds

TEST_F(SPConstraintRulesTest, SizeClassAndPaperKindRules) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // Set together when a size is in neither the small nor the big list. "Odd" is left out of the
  // first and never named in the second. "Big1" is also missing from the small list, but the big
  // one holds it, so it raises nothing.
  const Set sizeClass = {"SP_CNST_6851", "SP_CNST_6852"};
  std::vector<Case> cases;
  cases.push_back(Row("an exception of a size neither small nor big", List(Exception("Odd", "Plain")),
                      Plus(kExceptionBase, sizeClass)));
  // The size class is judged for a printed cover from the inserter too, unlike the output-method
  // sizes. "Back" on a front cover gives SP_CNST_7915 but not the flag reserved for back covers.
  cases.push_back(Row("a printed cover of a size neither small nor big", List(Cover("Odd", "Plain", "Back", "On")),
                      Plus(Plus(kCoverBase, sizeClass), {"SP_CNST_7915", "SP_CNST_6868", "SP_CNST_7645"})));
  cases.push_back(Row("an insert of a big size", List(Insert("Big1", "Plain")), kInsertBase));
  cases.push_back(Row("an insert of a size that cannot be inverted", List(Insert("NoInvert", "Plain")),
                      Plus(kInsertBase, {"SP_CNST_PaperSize_CannotInvert"})));
  // Inverting custom sizes: up to 10000 each way.
  cases.push_back(Row("a custom-size exception too large to invert", List(CustomException(10001, 1000)),
                      Plus(kExceptionBase, {"SP_CNST_PaperSize_CannotInvert", "SP_CNST_6662", "SP_CNST_6663",
                                            "SP_CNST_6666", "SP_CNST_6667", "SP_CNST_6668", "SP_CNST_6669",
                                            "SP_CNST_6670", "SP_CNST_7102", "SP_CNST_7103", "SP_CNST_7106",
                                            "SP_CNST_7107", "SP_CNST_6661", "SP_CNST_6665", "SP_CNST_7104",
                                            "SP_CNST_7105"})));
  cases.push_back(Row("a fixed size that cannot be inverted and a custom size that can",
                      List(Insert("NoInvert", "Plain"), CustomInsert(2000, 1500)),
                      Plus(kInsertBase, {"SP_CNST_PaperSize_CannotInvert", "SP_CNST_6630", "SP_CNST_6631",
                                         "SP_CNST_7098", "SP_CNST_7099"})));
  // The exception keeps the job's duplex setting and still sets the tab flag, so that flag, unlike
  // the pre-printed one, does not depend on two-sided printing.
  cases.push_back(Row("an insert of a type that cannot be inverted, an exception of tab paper",
                      List(Insert("A4", "NoInvertT"), Exception("A4", "Tab")),
                      Plus(Plus(kInsertBase, kExceptionBase),
                           {"SP_CNST_PaperType_CannotInvert", "SP_CNST_PaperType_Tab"})));
  cases.push_back(Row("a back cover printed on both sides of pre-printed paper",
                      List(BackCover("A4", "Letterhead", "Both")),
                      Plus(kCoverBase, {"SP_CNST_PaperType_PrePrinted", "SP_CNST_SC16251"})));
  // Pre-printed paper conflicts only with printing on both sides. With one side printed the paper
  // flag is absent, and only the two flags for the printing itself remain.
  cases.push_back(Row("a back cover printed on the front of pre-printed paper",
                      List(BackCover("A4", "Letterhead", "Front")),
                      Plus(kCoverBase, {"SP_CNST_7915", "SP_CNST_SC16251"})));
  cases.push_back(Row("an exception keeping the job's duplex, and an insert, of pre-printed paper",
                      List(Exception("A4", "Letterhead", "None"), Insert("A4", "Letterhead")),
                      Plus(kExceptionBase, kInsertBase)));
  // The counterpart of the case before: the same paper, but with a two-sided setting of the
  // exception's own, which is what brings the flag up.
  cases.push_back(Row("an exception printed on both sides of pre-printed paper",
                      List(Exception("A4", "Letterhead", "DuplexLongEdge")),
                      Plus(kExceptionBase, {"SP_CNST_PaperType_PrePrinted"})));
  Run(cases);
}

// The paper-kind flags go through the engine; a later custom size that
// can be inverted does not clear the fixed size's conflict.
TEST_F(SPConstraintRulesTest, PaperKindConflictsGoThroughTheEngine) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // Each of the four flags has one cause in this list: the first insert offends by size and by
  // type, the exception is tab paper, and the cover is pre-printed and printed on both sides. The
  // custom insert is there to try to undo the size conflict.
  Elements().push_back(Insert("NoInvert", "NoInvertT"));
  Elements().push_back(CustomInsert(2000, 1500));
  Elements().push_back(Exception("A4", "Tab", "DuplexLongEdge"));
  Elements().push_back(BackCover("A4", "Letterhead", "Both"));
  Evaluate();
  EXPECT_EQ(EngineTrue(), (Set{"SP_CNST_PaperSize_CannotInvert", "SP_CNST_PaperType_CannotInvert",
                               "SP_CNST_PaperType_Tab", "SP_CNST_PaperType_PrePrinted"}));
  size_t falses = 0;
  // Looks at the plain writes, where a "False" from the custom size would show up. The count must
  // stay at one even though that size can be inverted, because the flag is already set when its
  // turn comes.
  for (const auto& [flag, value] : dm_.writes)
    if (flag == "SP_CNST_PaperSize_CannotInvert" && value == "False") ++falses;
  EXPECT_EQ(falses, 1u) << "the reset only";
  EXPECT_EQ(dm_.Read("SP_CNST_PaperSize_CannotInvert"), "True");
}

}  // namespace
}  // namespace sheetui
