/*
 * Judges the covers, inserts and exceptions of the special-pages list against paper and finishing
 * rules, and records each conflict as "True" on a named flag in the data manager. Construction
 * evaluates the macro lists once into m_macros; EvaluateRules then puts the flags back to "False",
 * runs the rows of kCalls over the elements and ends with two flags about the list as a whole.
 * BodyOf turns a row's body value into a member function, which finds its element kind, condition
 * and macro in small tables and finishes in a shared Flag helper. Custom paper sizes go another
 * way, through limits parsed from device description text. The flags are the state that rules
 * share: a rule judges an element while its flag is still false, so one conflicting element
 * settles it.
 */
#include "ui/specialpages/sp_constraint_checker.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "framework/constraints/cst_handler.h"
#include "framework/model/device_description_plugin.h"
#include "framework/model/device_model_mgr.h"
#include "framework/platform/data_mgr.h"
#include "ui/specialpages/sp_display_info_registry.h"
#include "ui/specialpages/sp_element.h"

namespace sheetui {

namespace {

using B = SPRuleBody;

// Flags are stored as option text, not as booleans, so these exact spellings are what the rules
// write.
constexpr char kTrue[] = "True";
constexpr char kFalse[] = "False";
// FromInserter compares an element's inserter setting with this text; any other value counts as
// not fed from the inserter.
constexpr char kOn[] = "On";
constexpr char kBlank[] = "Blank";
// These two flags describe the list rather than one element. No row of kCalls names them:
// EvaluateRules sets the first and RuleInserterInList the second.
constexpr char kFlagInList[] = "SP_CNST_7031";
constexpr char kFlagInserterInList[] = "SP_CNST_7645";
// PunchType uses this one list for covers, inserts and exceptions alike, which is why the punch
// type rows of kCalls carry no macro.
constexpr char kPunchTypeMacro[] = "@CM_PaperType_CanSelectWhen_Punch";
// Not a row of kMacros, because it yields numeric limits instead of a list of names. ReadSizeMacro
// looks it up in the device description each time a custom size is judged for stapling.
constexpr char kStapleCustomMacro[] = "@CM_PaperSize_Custom_CanSelectWhen_Staple";

// clang-format off
constexpr const char* kFlags[] = {
    "SP_CNST_6624", "SP_CNST_6626_2HOLES", "SP_CNST_6626_3HOLES", "SP_CNST_6626_4HOLES", "SP_CNST_6626_COIL",
    "SP_CNST_6697_2HOLES", "SP_CNST_6697_3HOLES", "SP_CNST_6697_4HOLES", "SP_CNST_6697_COIL", "SP_CNST_6700_2HOLES",
    "SP_CNST_6700_3HOLES", "SP_CNST_6700_4HOLES", "SP_CNST_6700_COIL", "SP_CNST_6621", "SP_CNST_6623", "SP_CNST_6627",
    "SP_CNST_6628", "SP_CNST_6629", "SP_CNST_6630", "SP_CNST_6631", "SP_CNST_6632", "SP_CNST_6633", "SP_CNST_6634",
    "SP_CNST_6644", "SP_CNST_6646_2HOLES", "SP_CNST_6646_3HOLES", "SP_CNST_6646_4HOLES", "SP_CNST_6646_COIL",
    "SP_CNST_6648_2HOLES", "SP_CNST_6648_3HOLES", "SP_CNST_6648_4HOLES", "SP_CNST_6648_COIL", "SP_CNST_6651_2HOLES",
    "SP_CNST_6651_3HOLES", "SP_CNST_6651_4HOLES", "SP_CNST_6651_COIL", "SP_CNST_6868", "SP_CNST_6586", "SP_CNST_6589",
    "SP_CNST_6595", "SP_CNST_6551", "SP_CNST_6548", "SP_CNST_6618_COVER", "SP_CNST_6618_OPTION",
    "SP_CNST_6618_PAPERTYPE", "SP_CNST_6553", "SP_CNST_6558", "SP_CNST_6566", "SP_CNST_6569", "SP_CNST_6574",
    "SP_CNST_6577", "SP_CNST_6580", "SP_CNST_6598", "SP_CNST_6601", "SP_CNST_6604", "SP_CNST_6614", "SP_CNST_6615",
    "SP_CNST_6616", "SP_CNST_6657_Z_FOLD", "SP_CNST_6657_TWO_FOLD", "SP_CNST_6657_TWO_FOLD_MULTI",
    "SP_CNST_6657_THREE_FOLD", "SP_CNST_6659_Z_FOLD", "SP_CNST_6659_TWO_FOLD", "SP_CNST_6659_TWO_FOLD_MULTI",
    "SP_CNST_6659_THREE_FOLD", "SP_CNST_6693_Z_FOLD", "SP_CNST_6693_TWO_FOLD", "SP_CNST_6693_TWO_FOLD_MULTI",
    "SP_CNST_6693_THREE_FOLD", "SP_CNST_6695_Z_FOLD", "SP_CNST_6695_TWO_FOLD", "SP_CNST_6695_TWO_FOLD_MULTI",
    "SP_CNST_6695_THREE_FOLD", "SP_CNST_6664", "SP_CNST_6681", "SP_CNST_6704", "SP_CNST_6729_Z_FOLD",
    "SP_CNST_6729_THREE_FOLD", "SP_CNST_6729_TWO_FOLD", "SP_CNST_6729_TWO_FOLD_MULTI", "SP_CNST_6731_Z_FOLD",
    "SP_CNST_6731_THREE_FOLD", "SP_CNST_6731_TWO_FOLD", "SP_CNST_6731_TWO_FOLD_MULTI", "SP_CNST_6661", "SP_CNST_6662",
    "SP_CNST_6663", "SP_CNST_6665", "SP_CNST_6666", "SP_CNST_6667", "SP_CNST_6668", "SP_CNST_6669", "SP_CNST_6670",
    "SP_CNST_6683_2HOLES", "SP_CNST_6683_3HOLES", "SP_CNST_6683_4HOLES", "SP_CNST_6683_COIL", "SP_CNST_6685_2HOLES",
    "SP_CNST_6685_3HOLES", "SP_CNST_6685_4HOLES", "SP_CNST_6685_COIL", "SP_CNST_6688_2HOLES", "SP_CNST_6688_3HOLES",
    "SP_CNST_6688_4HOLES", "SP_CNST_6688_COIL", "SP_CNST_6701", "SP_CNST_6702", "SP_CNST_6703", "SP_CNST_6705",
    "SP_CNST_6706", "SP_CNST_6707", "SP_CNST_6708", "SP_CNST_6709", "SP_CNST_6710", "SP_CNST_6721", "SP_CNST_6972",
    "SP_CNST_7017", "SP_CNST_7019", "SP_CNST_6652_FACEUP", "SP_CNST_6652_TOP", "SP_CNST_6652_LARGESTACK",
    "SP_CNST_6652_HCSTACK", "SP_CNST_6652_FACEDOWN", "SP_CNST_6652_MAILBIN", "SP_CNST_6654_FACEUP",
    "SP_CNST_6654_TOP", "SP_CNST_6654_LARGESTACK", "SP_CNST_6654_HCSTACK", "SP_CNST_6654_FACEDOWN",
    "SP_CNST_6654_MAILBIN", "SP_CNST_6689_FACEUP", "SP_CNST_6689_TOP", "SP_CNST_6689_LARGESTACK",
    "SP_CNST_6689_HCSTACK", "SP_CNST_6689_FACEDOWN", "SP_CNST_6689_MAILBIN", "SP_CNST_6691_FACEUP",
    "SP_CNST_6691_TOP", "SP_CNST_6691_LARGESTACK", "SP_CNST_6691_HCSTACK", "SP_CNST_6691_FACEDOWN",
    "SP_CNST_6691_MAILBIN", "SP_CNST_6724_FACEUP", "SP_CNST_6724_TOP", "SP_CNST_6724_LARGESTACK",
    "SP_CNST_6724_HCSTACK", "SP_CNST_6724_FACEDOWN", "SP_CNST_6724_MAILBIN", "SP_CNST_6726_FACEUP",
    "SP_CNST_6726_TOP", "SP_CNST_6726_LARGESTACK", "SP_CNST_6726_HCSTACK", "SP_CNST_6726_FACEDOWN",
    "SP_CNST_6726_MAILBIN", "SP_CNST_6851", "SP_CNST_6852", "SP_CNST_7031", "SP_CNST_7645", "SP_CNST_7108_2HOLES",
    "SP_CNST_7108_3HOLES", "SP_CNST_7108_4HOLES", "SP_CNST_7108_COIL", "SP_CNST_7109_2HOLES", "SP_CNST_7109_3HOLES",
    "SP_CNST_7109_4HOLES", "SP_CNST_7109_COIL", "SP_CNST_7085", "SP_CNST_7087", "SP_CNST_7102", "SP_CNST_7103",
    "SP_CNST_7104", "SP_CNST_7105", "SP_CNST_7106", "SP_CNST_7107", "SP_CNST_7079", "SP_CNST_7090", "SP_CNST_7091",
    "SP_CNST_7092", "SP_CNST_7093", "SP_CNST_7094", "SP_CNST_7095", "SP_CNST_7070", "SP_CNST_7074", "SP_CNST_7096",
    "SP_CNST_7097", "SP_CNST_7098", "SP_CNST_7099", "SP_CNST_7100", "SP_CNST_7101", "SP_CNST_7081", "SP_CNST_7083",
    "SP_CNST_7076", "SP_CNST_7078", "SP_CNST_7068", "SP_CNST_7072", "SP_CNST_7110_2HOLES", "SP_CNST_7110_3HOLES",
    "SP_CNST_7110_4HOLES", "SP_CNST_7110_COIL", "SP_CNST_7111_2HOLES", "SP_CNST_7111_3HOLES", "SP_CNST_7111_4HOLES",
    "SP_CNST_7111_COIL", "SP_CNST_7112_2HOLES", "SP_CNST_7112_3HOLES", "SP_CNST_7112_4HOLES", "SP_CNST_7112_COIL",
    "SP_CNST_7113_2HOLES", "SP_CNST_7113_3HOLES", "SP_CNST_7113_4HOLES", "SP_CNST_7113_COIL", "SP_CNST_7181_NONE",
    "SP_CNST_7181_TOP", "SP_CNST_7181_LARGESTACK", "SP_CNST_7181_FACEUP", "SP_CNST_7181_FACEDOWN",
    "SP_CNST_7181_HCSTACK", "SP_CNST_7181_MAILBIN", "SP_CNST_7183_NONE", "SP_CNST_7183_TOP",
    "SP_CNST_7183_LARGESTACK", "SP_CNST_7183_FACEUP", "SP_CNST_7183_FACEDOWN", "SP_CNST_7183_HCSTACK",
    "SP_CNST_7183_MAILBIN", "SP_CNST_7185_NONE", "SP_CNST_7185_TOP", "SP_CNST_7185_LARGESTACK", "SP_CNST_7185_FACEUP",
    "SP_CNST_7185_FACEDOWN", "SP_CNST_7185_HCSTACK", "SP_CNST_7185_MAILBIN", "SP_CNST_7915", "SP_CNST_SC16251",
    "SP_CNST_7965_7966_7967_7968_INDEX1_2", "SP_CNST_7965_7966_7967_7968_OHPSHEET",
    "SP_CNST_7965_7966_7967_7968_EXCEPTTHICKTYPE", "SP_CNST_6624_6644_6681_THIN_PAPER",
    "SP_CNST_PaperType_CannotInvert", "SP_CNST_PaperType_PrePrinted", "SP_CNST_PaperType_Tab",
    "SP_CNST_PaperSize_CannotInvert",
};
// clang-format on
static_assert(std::size(kFlags) == kSPConstraintFlagCount);

// The macros that the constructor evaluates, each with the feature name passed along with it. A
// macro named by a rule has to be spelled here exactly the same: both list lookups answer false
// for a name that is absent, so such a rule would silently stop flagging anything.
constexpr SPCheckerMacro kMacros[] = {
    {"@CM_PaperType_CanSelectWhen_Punch", "PaperType"},
    {"@CM_PaperSize_CanSelectWhen_LEF_PunchHole2", "PaperSize"},
    {"@CM_PaperSize_CanSelectWhen_LEF_PunchHole3", "PaperSize"},
    {"@CM_PaperSize_CanSelectWhen_LEF_PunchHole4", "PaperSize"},
    {"@CM_PaperSize_CanSelectWhen_LEF_PunchHole_Coil", "PaperSize"},
    {"@CM_PaperSize_CanSelectWhen_SEF_PunchHole2", "PaperSize"},
    {"@CM_PaperSize_CanSelectWhen_SEF_PunchHole3", "PaperSize"},
    {"@CM_PaperSize_CanSelectWhen_SEF_PunchHole4", "PaperSize"},
    {"@CM_PaperSize_CanSelectWhen_SEF_PunchHole_Coil", "PaperSize"},
    {"@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2", "PaperSize"},
    {"@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2", "PaperSize"},
    {"@CM_PaperType_CanSelectWhen_Staple", "PaperSize"},
    {"@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple1", "PaperSize"},
    {"@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple1", "PaperSize"},
    {"@CM_PaperSize_CanSelectWhen_FoldingType_CTriFold", "PaperSize"},
    {"@CM_PaperSize_CanSelectWhen_FoldingType_BiFold", "PaperSize"},
    {"@CM_PaperType_CanSelectWhen_FoldingType_CTriFold", "PaperType"},
    {"@CM_PaperType_CanSelectWhen_FoldingType_BiFold", "PaperType"},
    {"@CM_PaperType_CanSelectWhen_FoldingType_FoldAndStaple", "PaperType"},
    {"@CM_PaperSize_CanOutput_OutputMethod_Top", "PaperSize"},
    {"@CM_PaperSize_CanOutput_OutputMethod_LargeStack", "PaperSize"},
    {"@CM_PaperSize_CanOutput_OutputMethod_HCStack", "PaperSize"},
    {"@CM_PaperSize_CanOutput_OutputMethod_FaceUp", "PaperSize"},
    {"@CM_PaperSize_CanOutput_OutputMethod_FaceDown", "PaperSize"},
    {"@CM_PaperSize_CanOutput_OutputMethod_MailBin", "PaperSize"},
    {"@CM_PaperSize_Small", "PaperSize"},
    {"@CM_PaperSize_Big", "PaperSize"},
    {"@CM_PaperType_CanSelectWhen_Duplex", "PaperType"},
    {"@CM_PaperType_CanOutput_OutputMethod_FaceUp", "PaperType"},
    {"@CM_PaperType_CanOutput_OutputMethod_Top", "PaperType"},
    {"@CM_PaperType_CanOutput_OutputMethod_LargeStack", "PaperType"},
    {"@CM_PaperType_CanOutput_OutputMethod_HCStack", "PaperType"},
    {"@CM_PaperType_CanOutput_OutputMethod_FaceDown", "PaperType"},
    {"@CM_PaperType_CanOutput_OutputMethod_MailBin", "PaperType"},
    {"@CM_PaperSize_CanSelectWhen_BookletFinishing", "PaperSize"},
    {"@CM_PaperType_CanOutput_OutputMethod_None", "PaperType"},
    {"@CM_PaperSize_Can_LEF_Rear_Staple", "PaperSize"},
    {"@CM_PaperSize_Can_SEF_Rear_Staple", "PaperSize"},
    {"@CM_PaperSize_Can_LEF_Rear_Staple_And_Only_SEF", "PaperSize"},
    {"@CM_PaperSize_Can_SEF_Rear_Staple_And_Only_LEF", "PaperSize"},
    {"@CM_PaperType_CanSelectWhen_ZFoldHalfSheet", "PaperType"},
    {"@CM_SPPaperSize_CanSelectBy_SPPaperType_Tab", "PaperType"},
    {"@CM_SPPaperSize_CanSelectBy_SPPaperType_OHP", "PaperType"},
    {"@CM_SPPaperSize_CanSelectBy_SPPaperType_ExceptThickType", "PaperType"},
    {"@CM_PaperSize_Cannot_Invert", "PaperSize"},
    {"@CM_PaperType_Cannot_Invert", "PaperType"},
    {"@CM_PaperType_Tab", "PaperType"},
    {"@CM_PaperType_PrePrinted", "PaperType"},
};
// Adding or removing a row must go together with the count constant, or the build stops here.
static_assert(std::size(kMacros) == kSPCheckerMacroCount);

// clang-format off
constexpr SPRuleCall kCalls[] = {
    {1, B::kCoverPunchType, {"SP_CNST_6624"}, nullptr, nullptr},
    {2, B::kCoverPunchNeither, {"SP_CNST_6700_2HOLES", "SP_CNST_6700_3HOLES", "SP_CNST_6700_4HOLES", "SP_CNST_6700_COIL"}, nullptr, nullptr},
    {3, B::kRule6623, {"SP_CNST_6623"}, nullptr, nullptr},
    {4, B::kShared4, {"SP_CNST_6621"}, "@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2", "@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2"},
    {4, B::kShared4, {"SP_CNST_6629"}, "@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple1", "@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple1"},
    {4, B::kShared4, {"SP_CNST_6634"}, "@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2", "@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2"},
    {5, B::kShared5, {"SP_CNST_6627"}, "@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2", nullptr},
    {5, B::kShared5, {"SP_CNST_6628"}, "@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2", nullptr},
    {6, B::kShared6, {"SP_CNST_6630"}, "@CM_PaperSize_Can_LEF_Rear_Staple", nullptr},
    {6, B::kShared6, {"SP_CNST_6631"}, "@CM_PaperSize_Can_SEF_Rear_Staple", nullptr},
    {7, B::kShared5, {"SP_CNST_6632"}, "@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2", nullptr},
    {7, B::kShared5, {"SP_CNST_6633"}, "@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2", nullptr},
    {8, B::kInsertPunchType, {"SP_CNST_6644"}, nullptr, nullptr},
    {9, B::kInsertPunchLef, {"SP_CNST_6646_2HOLES", "SP_CNST_7110_2HOLES"}, nullptr, nullptr},
    {10, B::kInsertPunchLef, {"SP_CNST_6646_3HOLES", "SP_CNST_7110_3HOLES"}, nullptr, nullptr},
    {11, B::kInsertPunchLef, {"SP_CNST_6646_4HOLES", "SP_CNST_7110_4HOLES"}, nullptr, nullptr},
    {12, B::kInsertPunchLef, {"SP_CNST_6646_COIL", "SP_CNST_7110_COIL"}, nullptr, nullptr},
    {13, B::kInsertPunchSef, {"SP_CNST_6648_2HOLES", "SP_CNST_7111_2HOLES"}, nullptr, nullptr},
    {14, B::kInsertPunchSef, {"SP_CNST_6648_3HOLES", "SP_CNST_7111_3HOLES"}, nullptr, nullptr},
    {15, B::kInsertPunchSef, {"SP_CNST_6648_4HOLES", "SP_CNST_7111_4HOLES"}, nullptr, nullptr},
    {16, B::kInsertPunchSef, {"SP_CNST_6648_COIL", "SP_CNST_7111_COIL"}, nullptr, nullptr},
    {17, B::kInsertPunchNeither, {"SP_CNST_6651_2HOLES", "SP_CNST_6651_3HOLES", "SP_CNST_6651_4HOLES", "SP_CNST_6651_COIL"}, nullptr, nullptr},
    {18, B::kRule6868, {"SP_CNST_6868"}, nullptr, nullptr},
    {19, B::kRule6589, {"SP_CNST_6589", "SP_CNST_6586", "SP_CNST_6595", "SP_CNST_6598", "SP_CNST_6601", "SP_CNST_6604", "SP_CNST_7019"}, nullptr, nullptr},
    {20, B::kRule6551, {"SP_CNST_6551", "SP_CNST_6548", "SP_CNST_6553", "SP_CNST_7017"}, nullptr, nullptr},
    {21, B::kRule6614, {"SP_CNST_6614", "SP_CNST_6615", "SP_CNST_6616"}, nullptr, nullptr},
    {22, B::kRule6618, {"SP_CNST_6618_OPTION", "SP_CNST_6618_COVER", "SP_CNST_6618_PAPERTYPE"}, nullptr, nullptr},
    {23, B::kRule6558, {"SP_CNST_6558", "SP_CNST_6566", "SP_CNST_6569", "SP_CNST_6574", "SP_CNST_6577", "SP_CNST_6580", "SP_CNST_6972"}, nullptr, nullptr},
    {24, B::kShared24, {"SP_CNST_6657_Z_FOLD"}, "@CM_PaperSize_CanSelectWhen_FoldingType_CTriFold", nullptr},
    {24, B::kShared24, {"SP_CNST_6657_THREE_FOLD"}, "@CM_PaperSize_CanSelectWhen_FoldingType_CTriFold", nullptr},
    {24, B::kShared24, {"SP_CNST_6657_TWO_FOLD"}, "@CM_PaperSize_CanSelectWhen_FoldingType_BiFold", nullptr},
    {24, B::kShared24, {"SP_CNST_6657_TWO_FOLD_MULTI"}, "@CM_PaperSize_CanSelectWhen_FoldingType_BiFold", nullptr},
    {25, B::kShared25, {"SP_CNST_6659_Z_FOLD"}, "@CM_PaperType_CanSelectWhen_FoldingType_CTriFold", nullptr},
    {25, B::kShared25, {"SP_CNST_6659_THREE_FOLD"}, "@CM_PaperType_CanSelectWhen_FoldingType_CTriFold", nullptr},
    {25, B::kShared25, {"SP_CNST_6659_TWO_FOLD"}, "@CM_PaperType_CanSelectWhen_FoldingType_BiFold", nullptr},
    {25, B::kShared25, {"SP_CNST_6659_TWO_FOLD_MULTI"}, "@CM_PaperType_CanSelectWhen_FoldingType_FoldAndStaple", nullptr},
    {26, B::kShared26, {"SP_CNST_6693_Z_FOLD"}, "@CM_PaperSize_CanSelectWhen_FoldingType_CTriFold", nullptr},
    {26, B::kShared26, {"SP_CNST_6693_THREE_FOLD"}, "@CM_PaperSize_CanSelectWhen_FoldingType_CTriFold", nullptr},
    {26, B::kShared26, {"SP_CNST_6693_TWO_FOLD"}, "@CM_PaperSize_CanSelectWhen_FoldingType_BiFold", nullptr},
    {26, B::kShared26, {"SP_CNST_6693_TWO_FOLD_MULTI"}, "@CM_PaperSize_CanSelectWhen_FoldingType_BiFold", nullptr},
    {27, B::kShared27, {"SP_CNST_6695_Z_FOLD"}, "@CM_PaperType_CanSelectWhen_FoldingType_CTriFold", nullptr},
    {27, B::kShared27, {"SP_CNST_6695_THREE_FOLD"}, "@CM_PaperType_CanSelectWhen_FoldingType_CTriFold", nullptr},
    {27, B::kShared27, {"SP_CNST_6695_TWO_FOLD"}, "@CM_PaperType_CanSelectWhen_FoldingType_BiFold", nullptr},
    {27, B::kShared27, {"SP_CNST_6695_TWO_FOLD_MULTI"}, "@CM_PaperType_CanSelectWhen_FoldingType_FoldAndStaple", nullptr},
    {28, B::kShared28, {"SP_CNST_6729_Z_FOLD"}, "@CM_PaperSize_CanSelectWhen_FoldingType_CTriFold", nullptr},
    {28, B::kShared28, {"SP_CNST_6729_THREE_FOLD"}, "@CM_PaperSize_CanSelectWhen_FoldingType_CTriFold", nullptr},
    {28, B::kShared28, {"SP_CNST_6729_TWO_FOLD"}, "@CM_PaperSize_CanSelectWhen_FoldingType_BiFold", nullptr},
    {28, B::kShared28, {"SP_CNST_6729_TWO_FOLD_MULTI"}, "@CM_PaperSize_CanSelectWhen_FoldingType_BiFold", nullptr},
    {29, B::kShared29, {"SP_CNST_6731_Z_FOLD"}, "@CM_PaperType_CanSelectWhen_FoldingType_CTriFold", nullptr},
    {29, B::kShared29, {"SP_CNST_6731_THREE_FOLD"}, "@CM_PaperType_CanSelectWhen_FoldingType_CTriFold", nullptr},
    {29, B::kShared29, {"SP_CNST_6731_TWO_FOLD"}, "@CM_PaperType_CanSelectWhen_FoldingType_BiFold", nullptr},
    {29, B::kShared29, {"SP_CNST_6731_TWO_FOLD_MULTI"}, "@CM_PaperType_CanSelectWhen_FoldingType_FoldAndStaple", nullptr},
    {30, B::kRule6664, {"SP_CNST_6664"}, nullptr, nullptr},
    {31, B::kExceptionPunchType, {"SP_CNST_6681"}, nullptr, nullptr},
    {32, B::kRule6704, {"SP_CNST_6704"}, nullptr, nullptr},
    {33, B::kShared33, {"SP_CNST_6661"}, "@CM_PaperSize_Can_SEF_Rear_Staple", nullptr},
    {34, B::kShared34, {"SP_CNST_6662"}, "@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2", nullptr},
    {35, B::kShared35, {"SP_CNST_6663"}, "@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple1", "@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple1"},
    {36, B::kShared33, {"SP_CNST_6665"}, "@CM_PaperSize_Can_LEF_Rear_Staple", nullptr},
    {37, B::kShared35, {"SP_CNST_6666"}, "@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2", "@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2"},
    {38, B::kShared34, {"SP_CNST_6667"}, "@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2", nullptr},
    {39, B::kShared35, {"SP_CNST_6668"}, "@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2", "@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2"},
    {40, B::kShared34, {"SP_CNST_6669"}, "@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2", nullptr},
    {40, B::kShared34, {"SP_CNST_6670"}, "@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2", nullptr},
    {41, B::kExceptionPunchLef, {"SP_CNST_6683_2HOLES", "SP_CNST_7112_2HOLES"}, nullptr, nullptr},
    {42, B::kExceptionPunchLef, {"SP_CNST_6683_3HOLES", "SP_CNST_7112_3HOLES"}, nullptr, nullptr},
    {43, B::kExceptionPunchLef, {"SP_CNST_6683_4HOLES", "SP_CNST_7112_4HOLES"}, nullptr, nullptr},
    {44, B::kExceptionPunchLef, {"SP_CNST_6683_COIL", "SP_CNST_7112_COIL"}, nullptr, nullptr},
    {45, B::kExceptionPunchSef, {"SP_CNST_6685_2HOLES", "SP_CNST_7113_2HOLES"}, nullptr, nullptr},
    {46, B::kExceptionPunchSef, {"SP_CNST_6685_3HOLES", "SP_CNST_7113_3HOLES"}, nullptr, nullptr},
    {47, B::kExceptionPunchSef, {"SP_CNST_6685_4HOLES", "SP_CNST_7113_4HOLES"}, nullptr, nullptr},
    {48, B::kExceptionPunchSef, {"SP_CNST_6685_COIL", "SP_CNST_7113_COIL"}, nullptr, nullptr},
    {49, B::kExceptionPunchNeither, {"SP_CNST_6688_2HOLES", "SP_CNST_6688_3HOLES", "SP_CNST_6688_4HOLES", "SP_CNST_6688_COIL"}, nullptr, nullptr},
    {50, B::kShared50, {"SP_CNST_6701"}, "@CM_PaperSize_Can_SEF_Rear_Staple_And_Only_LEF", nullptr},
    {51, B::kShared51, {"SP_CNST_6702"}, "@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2", nullptr},
    {52, B::kShared52, {"SP_CNST_6703"}, "@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple1", "@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple1"},
    {53, B::kShared50, {"SP_CNST_6705"}, "@CM_PaperSize_Can_LEF_Rear_Staple_And_Only_SEF", nullptr},
    {54, B::kShared52, {"SP_CNST_6706"}, "@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2", "@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2"},
    {55, B::kShared51, {"SP_CNST_6707"}, "@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2", nullptr},
    {56, B::kShared52, {"SP_CNST_6708"}, "@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2", "@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2"},
    {57, B::kShared51, {"SP_CNST_6709"}, "@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2", nullptr},
    {57, B::kShared51, {"SP_CNST_6710"}, "@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2", nullptr},
    {58, B::kRule6721, {"SP_CNST_6721"}, nullptr, nullptr},
    {59, B::kRule6652, {"SP_CNST_6652_FACEUP", "SP_CNST_6652_TOP", "SP_CNST_6652_LARGESTACK", "SP_CNST_6652_HCSTACK", "SP_CNST_6652_FACEDOWN", "SP_CNST_6652_MAILBIN"}, nullptr, nullptr},
    {60, B::kRule6654, {"SP_CNST_6654_FACEUP", "SP_CNST_6654_TOP", "SP_CNST_6654_LARGESTACK", "SP_CNST_6654_HCSTACK", "SP_CNST_6654_FACEDOWN", "SP_CNST_6654_MAILBIN"}, nullptr, nullptr},
    {61, B::kRule6689, {"SP_CNST_6689_FACEUP", "SP_CNST_6689_TOP", "SP_CNST_6689_LARGESTACK", "SP_CNST_6689_HCSTACK", "SP_CNST_6689_FACEDOWN", "SP_CNST_6689_MAILBIN"}, nullptr, nullptr},
    {62, B::kRule6691, {"SP_CNST_6691_FACEUP", "SP_CNST_6691_TOP", "SP_CNST_6691_LARGESTACK", "SP_CNST_6691_HCSTACK", "SP_CNST_6691_FACEDOWN", "SP_CNST_6691_MAILBIN"}, nullptr, nullptr},
    {63, B::kRule6724, {"SP_CNST_6724_FACEUP", "SP_CNST_6724_TOP", "SP_CNST_6724_LARGESTACK", "SP_CNST_6724_HCSTACK", "SP_CNST_6724_FACEDOWN", "SP_CNST_6724_MAILBIN"}, nullptr, nullptr},
    {64, B::kRule6726, {"SP_CNST_6726_FACEUP", "SP_CNST_6726_TOP", "SP_CNST_6726_LARGESTACK", "SP_CNST_6726_HCSTACK", "SP_CNST_6726_FACEDOWN", "SP_CNST_6726_MAILBIN"}, nullptr, nullptr},
    {65, B::kRule6851, {"SP_CNST_6851", "SP_CNST_6852"}, nullptr, nullptr},
    {66, B::kCoverPunchLef, {"SP_CNST_6626_2HOLES", "SP_CNST_7108_2HOLES"}, nullptr, nullptr},
    {67, B::kCoverPunchLef, {"SP_CNST_6626_3HOLES", "SP_CNST_7108_3HOLES"}, nullptr, nullptr},
    {68, B::kCoverPunchLef, {"SP_CNST_6626_4HOLES", "SP_CNST_7108_4HOLES"}, nullptr, nullptr},
    {69, B::kCoverPunchLef, {"SP_CNST_6626_COIL", "SP_CNST_7108_COIL"}, nullptr, nullptr},
    {70, B::kCoverPunchSef, {"SP_CNST_6697_2HOLES", "SP_CNST_7109_2HOLES"}, nullptr, nullptr},
    {71, B::kCoverPunchSef, {"SP_CNST_6697_3HOLES", "SP_CNST_7109_3HOLES"}, nullptr, nullptr},
    {72, B::kCoverPunchSef, {"SP_CNST_6697_4HOLES", "SP_CNST_7109_4HOLES"}, nullptr, nullptr},
    {73, B::kCoverPunchSef, {"SP_CNST_6697_COIL", "SP_CNST_7109_COIL"}, nullptr, nullptr},
    {74, B::kRule7085, {"SP_CNST_7085"}, nullptr, nullptr},
    {75, B::kRule7087, {"SP_CNST_7087"}, nullptr, nullptr},
    {76, B::kShared34, {"SP_CNST_7102"}, "@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2", nullptr},
    {76, B::kShared34, {"SP_CNST_7103"}, "@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2", nullptr},
    {77, B::kShared33, {"SP_CNST_7104"}, "@CM_PaperSize_Can_LEF_Rear_Staple", nullptr},
    {77, B::kShared33, {"SP_CNST_7105"}, "@CM_PaperSize_Can_SEF_Rear_Staple", nullptr},
    {78, B::kShared34, {"SP_CNST_7106"}, "@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2", nullptr},
    {78, B::kShared34, {"SP_CNST_7107"}, "@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2", nullptr},
    {79, B::kRule7079, {"SP_CNST_7079"}, nullptr, nullptr},
    {80, B::kShared51, {"SP_CNST_7090"}, "@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2", nullptr},
    {80, B::kShared51, {"SP_CNST_7091"}, "@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2", nullptr},
    {81, B::kShared50, {"SP_CNST_7092"}, "@CM_PaperSize_Can_LEF_Rear_Staple", nullptr},
    {81, B::kShared50, {"SP_CNST_7093"}, "@CM_PaperSize_Can_SEF_Rear_Staple", nullptr},
    {82, B::kShared51, {"SP_CNST_7094"}, "@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2", nullptr},
    {82, B::kShared51, {"SP_CNST_7095"}, "@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2", nullptr},
    {83, B::kRule7070, {"SP_CNST_7070"}, nullptr, nullptr},
    {84, B::kRule7074, {"SP_CNST_7074"}, nullptr, nullptr},
    {85, B::kShared5, {"SP_CNST_7096"}, "@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2", nullptr},
    {85, B::kShared5, {"SP_CNST_7097"}, "@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2", nullptr},
    {86, B::kShared6, {"SP_CNST_7098"}, "@CM_PaperSize_Can_LEF_Rear_Staple", nullptr},
    {86, B::kShared6, {"SP_CNST_7099"}, "@CM_PaperSize_Can_SEF_Rear_Staple", nullptr},
    {87, B::kShared5, {"SP_CNST_7100"}, "@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2", nullptr},
    {87, B::kShared5, {"SP_CNST_7101"}, "@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2", nullptr},
    {88, B::kRule7081, {"SP_CNST_7081"}, nullptr, nullptr},
    {89, B::kRule7083, {"SP_CNST_7083"}, nullptr, nullptr},
    {90, B::kRule7076, {"SP_CNST_7076"}, nullptr, nullptr},
    {91, B::kRule7078, {"SP_CNST_7078"}, nullptr, nullptr},
    {92, B::kRule7068, {"SP_CNST_7068"}, nullptr, nullptr},
    {93, B::kRule7072, {"SP_CNST_7072"}, nullptr, nullptr},
    {94, B::kShared94, {"SP_CNST_7181_NONE"}, "@CM_PaperType_CanOutput_OutputMethod_None", nullptr},
    {94, B::kShared94, {"SP_CNST_7181_TOP"}, "@CM_PaperType_CanOutput_OutputMethod_Top", nullptr},
    {94, B::kShared94, {"SP_CNST_7181_LARGESTACK"}, "@CM_PaperType_CanOutput_OutputMethod_LargeStack", nullptr},
    {94, B::kShared94, {"SP_CNST_7181_FACEUP"}, "@CM_PaperType_CanOutput_OutputMethod_FaceUp", nullptr},
    {94, B::kShared94, {"SP_CNST_7181_FACEDOWN"}, "@CM_PaperType_CanOutput_OutputMethod_FaceDown", nullptr},
    {94, B::kShared94, {"SP_CNST_7181_HCSTACK"}, "@CM_PaperType_CanOutput_OutputMethod_None", nullptr},
    {94, B::kShared94, {"SP_CNST_7181_MAILBIN"}, "@CM_PaperType_CanOutput_OutputMethod_None", nullptr},
    {95, B::kShared95, {"SP_CNST_7183_NONE"}, "@CM_PaperType_CanOutput_OutputMethod_None", nullptr},
    {95, B::kShared95, {"SP_CNST_7183_TOP"}, "@CM_PaperType_CanOutput_OutputMethod_Top", nullptr},
    {95, B::kShared95, {"SP_CNST_7183_LARGESTACK"}, "@CM_PaperType_CanOutput_OutputMethod_LargeStack", nullptr},
    {95, B::kShared95, {"SP_CNST_7183_FACEUP"}, "@CM_PaperType_CanOutput_OutputMethod_FaceUp", nullptr},
    {95, B::kShared95, {"SP_CNST_7183_FACEDOWN"}, "@CM_PaperType_CanOutput_OutputMethod_FaceDown", nullptr},
    {95, B::kShared95, {"SP_CNST_7183_HCSTACK"}, "@CM_PaperType_CanOutput_OutputMethod_None", nullptr},
    {95, B::kShared95, {"SP_CNST_7183_MAILBIN"}, "@CM_PaperType_CanOutput_OutputMethod_None", nullptr},
    {96, B::kShared96, {"SP_CNST_7185_NONE"}, "@CM_PaperType_CanOutput_OutputMethod_None", nullptr},
    {96, B::kShared96, {"SP_CNST_7185_TOP"}, "@CM_PaperType_CanOutput_OutputMethod_Top", nullptr},
    {96, B::kShared96, {"SP_CNST_7185_LARGESTACK"}, "@CM_PaperType_CanOutput_OutputMethod_LargeStack", nullptr},
    {96, B::kShared96, {"SP_CNST_7185_FACEUP"}, "@CM_PaperType_CanOutput_OutputMethod_FaceUp", nullptr},
    {96, B::kShared96, {"SP_CNST_7185_FACEDOWN"}, "@CM_PaperType_CanOutput_OutputMethod_FaceDown", nullptr},
    {96, B::kShared96, {"SP_CNST_7185_HCSTACK"}, "@CM_PaperType_CanOutput_OutputMethod_None", nullptr},
    {96, B::kShared96, {"SP_CNST_7185_MAILBIN"}, "@CM_PaperType_CanOutput_OutputMethod_None", nullptr},
    {97, B::kShared97, {"SP_CNST_7965_7966_7967_7968_INDEX1_2"}, "@CM_SPPaperSize_CanSelectBy_SPPaperType_Tab", nullptr},
    {97, B::kShared97, {"SP_CNST_7965_7966_7967_7968_OHPSHEET"}, "@CM_SPPaperSize_CanSelectBy_SPPaperType_OHP", nullptr},
    {97, B::kShared97, {"SP_CNST_7965_7966_7967_7968_EXCEPTTHICKTYPE"}, "@CM_SPPaperSize_CanSelectBy_SPPaperType_ExceptThickType", nullptr},
    {98, B::kRule7915, {"SP_CNST_7915"}, nullptr, nullptr},
    {99, B::kRuleSC16251, {"SP_CNST_SC16251"}, nullptr, nullptr},
    {100, B::kPaperTypeIs, {"SP_CNST_6624_6644_6681_THIN_PAPER"}, "Thin", nullptr},
    {101, B::kShared101, {"SP_CNST_PaperSize_CannotInvert"}, "@CM_PaperSize_Cannot_Invert", nullptr},
    {102, B::kShared102, {"SP_CNST_PaperType_CannotInvert"}, "@CM_PaperType_Cannot_Invert", nullptr},
    {102, B::kShared102, {"SP_CNST_PaperType_Tab"}, "@CM_PaperType_Tab", nullptr},
    {103, B::kShared103, {"SP_CNST_PaperType_PrePrinted"}, "@CM_PaperType_PrePrinted", nullptr},
};
// clang-format on
static_assert(std::size(kCalls) == 158);

// The punch macros of each flag suffix: the LEF list, then the SEF list.
struct PunchMacros {
  // Matched against the end of a flag name, so the leading underscore is part of it.
  const char* suffix;
  // Taken by the LEF rules, and as the first of the two lists in the "neither" rules.
  const char* lef;
  // Taken by the SEF rules, and as the second of the two lists in the "neither" rules.
  const char* sef;
};
// The rows let one rule body serve four flags: the body reads the suffix of its flag and finds the
// lists here. No suffix is the ending of another, so the row order does not affect the match.
constexpr PunchMacros kPunchMacros[] = {
    {"_2HOLES", "@CM_PaperSize_CanSelectWhen_LEF_PunchHole2", "@CM_PaperSize_CanSelectWhen_SEF_PunchHole2"},
    {"_3HOLES", "@CM_PaperSize_CanSelectWhen_LEF_PunchHole3", "@CM_PaperSize_CanSelectWhen_SEF_PunchHole3"},
    {"_4HOLES", "@CM_PaperSize_CanSelectWhen_LEF_PunchHole4", "@CM_PaperSize_CanSelectWhen_SEF_PunchHole4"},
    {"_COIL", "@CM_PaperSize_CanSelectWhen_LEF_PunchHole_Coil", "@CM_PaperSize_CanSelectWhen_SEF_PunchHole_Coil"},
};

// The punch macros of the suffix `flag` ends with; null when none.
const PunchMacros* PunchMacrosOf(const std::string& flag) {
  // For "SP_CNST_6626_2HOLES", 19 characters long, the suffix "_2HOLES" has 7, so the comparison
  // starts at position 12 and the first row matches.
  for (const PunchMacros& p : kPunchMacros) {
    const std::string suffix = p.suffix;
    // The size test comes first because the subtraction is unsigned and would wrap for a flag
    // shorter than the suffix. A flag equal to a bare suffix does not match.
    if (flag.size() > suffix.size() && flag.compare(flag.size() - suffix.size(), suffix.size(), suffix) == 0) return &p;
  }
  // Callers treat null as "no punch flag" and skip the size test.
  return nullptr;
}

// Front and back covers are one group for the rules. RuleBackCoverPrinted is the one that looks at
// the exact kind afterwards.
bool IsCover(const CSPElement& element) {
  return element.GetKind() == kSPKindFrontCover || element.GetKind() == kSPKindBackCover;
}
bool FromInserter(const CSPElement& element) { return element.GetTray8Inserter() == kOn; }
// Tests the printing option of the element, not its paper. Several cover rules judge blank covers
// only, while RulePrintedCoverPaper and RuleBackCoverPrinted want the opposite.
bool IsBlank(const CSPElement& element) { return element.GetPrintingOptions() == kBlank; }

// A decimal number of `text` from `begin` up to `end`: blanks, a sign,
// digits up to the first other character, held within 32 bits; 0 without
// digits.
int32_t ReadNumber(const std::string& text, size_t begin, size_t end) {
  // Clamping keeps the reads inside the text when the caller passes a larger end. A begin at or
  // past the end makes both loops stop at once and gives 0.
  end = std::min(end, text.size());
  size_t i = begin;
  while (i < end && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' || text[i] == '\v' ||
                     text[i] == '\f'))
    ++i;
  // A single sign is accepted. In "--5" the second sign is not a digit, so the result is 0.
  bool negative = false;
  if (i < end && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // The sum is kept in 64 bits so that one more digit can be added before the bound is tested.
  int64_t value = 0;
  // The bound is 2147483648, one above the largest 32-bit value, because that is the magnitude of
  // the smallest negative one.
  constexpr int64_t kBound = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Holding the value at the bound in each round keeps the next multiplication far inside 64
    // bits, however many digits follow. "99999999999" therefore stays at 2147483648 until the sign
    // is applied.
    if (value > kBound) value = kBound;
  }
  // The sign goes on before the upper limit is tested: "-2147483648" stays exactly that, while
  // "2147483648" drops to 2147483647 on the next line.
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

}  // namespace

// The three accessors return views of constant tables with static storage, so a span stays valid
// for the whole run and shows the rows in table order.
std::span<const char* const> SPConstraintFlags() { return kFlags; }
std::span<const SPCheckerMacro> SPCheckerMacros() { return kMacros; }
// A rule number can span several rows: number 4 has three, each with its own flag and pair of
// lists but the same body. The flags of a row fill its slots from the front and the rest are null,
// which is where the loops over call.flags stop or skip.
std::span<const SPRuleCall> SPRuleCalls() { return kCalls; }

// Reads as "value op limit", so the limit is the right-hand side: with ">=" and limit 100, the
// value 100 passes and 99 does not.
bool CompareWithOperator(const std::string& op, int64_t limit, int64_t value) {
  if (op == ">=") return value >= limit;
  if (op == "<") return value < limit;
  if (op == ">") return value > limit;
  // Any other operator text passes, and that includes "<=" and an empty string. FlagCustomSize
  // therefore handles "<=" itself before it calls here.
  return true;
}

// ---------------------------------------------------------------- the checker

CSPConstraintChecker::CSPConstraintChecker(Kppf::IDataMgr* dataMgr) : m_dataMgr(dataMgr) {
  // The lists are taken once, so a checker keeps judging by the options that held when it was
  // built. A later change in what a macro yields is not seen by this object.
  for (const SPCheckerMacro& row : kMacros) {
    std::vector<std::string> options;
    // Without a data manager each macro still gets an entry, with an empty list. Lookups then find
    // the name but no option; nothing comes of it, as the flag setters do nothing without a
    // manager.
    if (m_dataMgr) m_dataMgr->EvaluateMacro(row.macro, row.feature, options);
    m_macros[row.macro] = std::move(options);
  }
}

// Rules raise flags and, apart from the custom size test and the copied punch flags, do not lower
// them. A flag named in kCalls must also be in kFlags, or a "True" from an earlier evaluation
// would remain and keep its rule from running again.
void CSPConstraintChecker::ResetFlags() {
  if (!m_dataMgr) return;
  for (const char* flag : kFlags) m_dataMgr->SetCurrentOption(flag, kFalse);
}

// The order matters: reset first, then the element rules, then the two list flags, which the reset
// would otherwise wipe out.
void CSPConstraintChecker::EvaluateRules() {
  // The rule bodies use m_dataMgr in places without testing it and rely on this early return.
  if (!m_dataMgr) return;
  ResetFlags();
  const int32_t key = 0;
  // The list is looked up by the address of a key, here 0, the same key that RuleInserterInList
  // uses.
  CSP_ListViewDisplayInfo* list = GetSPDisplayInfo(GetSPDisplayInfoRegistry(), &key);
  // Without a list no element rule runs, and the flags stay at the "False" they were just given.
  if (list) {
    for (const std::unique_ptr<CSPElement>& element : list->Elements()) {
      // Each element meets the whole table before the next one is judged. The bodies filter by
      // element kind themselves, so a row for inserts simply returns when it is handed a cover.
      for (const SPRuleCall& call : kCalls) (this->*BodyOf(call.body))(element.get(), call);
    }
  }
  // Runs once for the list, outside the element loop, since it asks whether at least one element
  // matches.
  RuleInserterInList();
  // The pointer is fetched again instead of being kept from before the rules ran.
  list = GetSPDisplayInfo(GetSPDisplayInfoRegistry(), &key);
  // Needs no "False" branch: the flag is part of kFlags, so an empty or absent list leaves it as
  // the reset set it.
  if (list && !list->Elements().empty()) m_dataMgr->SetCurrentOption(kFlagInList, kTrue);
}

// Not the plain opposite of IsInMacroList. For an unknown macro both return false, so neither kind
// of rule flags on a list that was never loaded.
bool CSPConstraintChecker::IsNotInMacroList(const std::string& macro, const std::string& value) const {
  auto it = m_macros.find(macro);
  if (it == m_macros.end()) return false;
  for (const std::string& option : it->second)
    if (option == value) return false;
  // Reached for a known macro with an empty list as well, so every value counts as not listed
  // there and a "not listed" rule raises its flag.
  return true;
}

// The comparison is exact, including upper and lower case.
bool CSPConstraintChecker::IsInMacroList(const std::string& macro, const std::string& value) const {
  auto it = m_macros.find(macro);
  if (it == m_macros.end()) return false;
  for (const std::string& option : it->second)
    if (option == value) return true;
  return false;
}

// ---------------------------------------------------------------- the size macro

void CSPConstraintChecker::ReadSizeMacro(const std::string& macro, SPSizeMacroLimits& limits) const {
  // Every early return here leaves the limits as the caller passed them. The empty test also
  // protects the substr(1) below, which would throw on an empty string.
  if (!m_dataMgr || macro.empty()) return;
  Kppf::IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr();
  Kppf::CDeviceDescription_PlugIn* description = manager ? manager->GetDeviceDescription() : nullptr;
  if (!description) return;
  // The description holds the macro under its name without the leading "@", so
  // "@CM_PaperSize_Custom_CanInvert" is searched as "CM_PaperSize_Custom_CanInvert".
  const std::string name = macro.substr(1);
  Kppf::DescriptionNodeRef node;
  // A result other than 0 is taken as failure, here and for the next call.
  if (description->FindChildByValue(nullptr, &node, "*ConstraintMacro:", name.c_str()) != 0) return;
  Kppf::DescriptionNodeRef returned;
  // Index 0 takes the first "*Return:" entry below the macro node; further ones are ignored.
  if (description->FindNthChild(&node, &returned, "*Return:", 0) != 0) return;
  const char* value = description->GetNodeValue(&returned);
  if (!value) return;
  ParseSizeMacroText(value, limits);
}

void ParseSizeMacroText(const std::string& text, SPSizeMacroLimits& limits) {
  // The useful part lies between the first "^" and the last "-". For example
  // "^(1,2,30,40)^>=WIDTH(5)^<LENGTH(6)-x" leaves "(1,2,30,40)^>=WIDTH(5)^<LENGTH(6)", which gives
  // the range 1, 2, 30, 40, a width condition and a length condition.
  const size_t caret = text.find('^');
  // Without a caret the part starts at the first character.
  const size_t begin = caret == std::string::npos ? 0 : caret + 1;
  size_t end = text.rfind('-');
  // A "-" in front of the first caret belongs to the text before the part, so it does not end it,
  // and the part runs to the end of the text.
  if (end == std::string::npos || (caret != std::string::npos && end < caret)) end = text.size();
  // The test avoids a wrapped length when nothing lies between the two marks, as in "^-".
  std::string part = end > begin ? text.substr(begin, end - begin) : std::string();

  // The first pair of parentheses is read as the range. If it is missing or not closed, the range
  // keeps its former numbers.
  const size_t open = part.find('(');
  const size_t close = open == std::string::npos ? std::string::npos : part.find(')', open);
  if (close != std::string::npos) {
    size_t at = open + 1;
    for (size_t i = 0; i < limits.range.size(); ++i) {
      // The last slot does not look for a comma and reads up to the closing parenthesis. With
      // surplus numbers it still gets its own, because ReadNumber stops at the comma that follows.
      const size_t comma = i + 1 < limits.range.size() ? part.find(',', at) : std::string::npos;
      // A comma beyond the closing parenthesis belongs to later text and must not stretch this
      // number.
      const size_t stop = comma == std::string::npos || comma > close ? close : comma;
      // Slots without a number become 0. With "(7,8)" the first two get 7 and 8, then the position
      // has reached the closing parenthesis and the remaining slots are cleared.
      limits.range[i] = at < close ? ReadNumber(part, at, stop) : 0;
      // Once the closing parenthesis is reached the position stays there, so later rounds cannot
      // read past it.
      at = stop < close ? stop + 1 : close;
    }
  }

  // Takes one "^...)" group per round. Each round erases through its closing parenthesis, so the
  // part gets shorter and the loop ends when no caret, or no parenthesis after one, is left.
  for (;;) {
    const size_t mark = part.find('^');
    if (mark == std::string::npos) break;
    const size_t stop = part.find(')', mark);
    if (stop == std::string::npos) break;
    // The length stop - mark includes the closing parenthesis, so the piece handed over looks like
    // ">=WIDTH(5)" and ReadParenthesisedNumber finds both ends.
    CSPConstraintChecker::ParseSizeCondition(part.substr(mark + 1, stop - mark), limits);
    part.erase(0, stop + 1);
  }
}

// Fills one dimension of the limits from one condition. A later condition on the same dimension
// replaces an earlier one, since there is one limit and one operator for each.
void CSPConstraintChecker::ParseSizeCondition(const std::string& condition, SPSizeMacroLimits& limits) {
  std::string op;
  // The two-character operators are tested before their one-character beginnings; with ">" first,
  // ">=WIDTH(5)" would be read as ">". The rfind with position 0 asks whether the text starts with
  // the operator.
  if (condition.rfind(">=", 0) == 0)
    op = ">=";
  else if (condition.rfind(">", 0) == 0)
    op = ">";
  else if (condition.rfind("<=", 0) == 0)
    op = "<=";
  else if (condition.rfind("<", 0) == 0)
    op = "<";
  else
    return;
  // WIDTH is looked for first, so a condition that held both words would count as a width
  // condition. With neither word the limits stay unchanged.
  if (condition.find("WIDTH") != std::string::npos) {
    // Number and operator are set together, because the test in FlagCustomSize needs both.
    limits.widthLimit = ReadParenthesisedNumber(condition);
    limits.widthOperator = op;
  } else if (condition.find("LENGTH") != std::string::npos) {
    limits.lengthLimit = ReadParenthesisedNumber(condition);
    limits.lengthOperator = op;
  }
}

// Gives 0 when there is no opening parenthesis or no digits after it. FlagCustomSize treats a
// limit below 1 as a condition that does not hold, so such a text cannot raise a flag for a size
// within the range.
int32_t CSPConstraintChecker::ReadParenthesisedNumber(const std::string& text) {
  const size_t open = text.find('(');
  if (open == std::string::npos) return 0;
  const size_t close = text.find(')', open + 1);
  // A missing closing parenthesis is tolerated: the number is then read up to the end of the text
  // or its first other character.
  return ReadNumber(text, open + 1, close == std::string::npos ? text.size() : close);
}

// ---------------------------------------------------------------- flags

std::string CSPConstraintChecker::ReadFlag(const std::string& flag) const {
  std::string value;
  if (!m_dataMgr || FAILED(m_dataMgr->GetCurrentOption(flag, value))) return {};
  return value;
}

// Writes the value straight to the data manager. It can be const because the change is made in the
// manager and not in the checker.
void CSPConstraintChecker::SetFlag(const std::string& flag) const {
  if (m_dataMgr) m_dataMgr->SetCurrentOption(flag, kTrue);
}

// Goes through TrySolveConstraintAction with the current constraint side instead of writing the
// option directly. The custom size test, the cannot-invert rules and the pre-printed rule use this
// way; the other rules use SetFlag. Keep the two apart when adding a rule.
void CSPConstraintChecker::SetFlagThroughEngine(const std::string& flag) const {
  if (m_dataMgr) m_dataMgr->TrySolveConstraintAction(flag, kTrue, m_dataMgr->GetConstraintSide());
}

// ---------------------------------------------------------------- shared tests

void CSPConstraintChecker::FlagSizeNotListed(const CSPElement* element, const std::string& flag,
                                             const std::string& macro) {
  // The shared "not listed" tests raise the flag when a known list lacks the value, and do nothing
  // when it has it. Callers check the element kind and the flag before they get here.
  if (element && IsNotInMacroList(macro, element->GetPaperSize())) SetFlag(flag);
}

void CSPConstraintChecker::FlagTypeNotListed(const CSPElement* element, const std::string& flag,
                                             const std::string& macro) {
  if (element && IsNotInMacroList(macro, element->GetPaperType())) SetFlag(flag);
}

void CSPConstraintChecker::FlagSizeInNeitherList(const CSPElement* element, const std::string& flag,
                                                 const std::string& macroA, const std::string& macroB) {
  // Both lists have to be known. IsInMacroList answers false for an unknown macro, so without this
  // test a missing list would look like a size that is in neither one.
  if (!element || !m_macros.count(macroA) || !m_macros.count(macroB)) return;
  const std::string size = element->GetPaperSize();
  // Being in one of the two lists is enough to pass. A size listed in A but not in B raises
  // nothing.
  if (!IsInMacroList(macroA, size) && !IsInMacroList(macroB, size)) SetFlag(flag);
}

void CSPConstraintChecker::FlagStapleSize(const CSPElement* element, const std::string& flag,
                                          const std::string& macro) {
  if (!element) return;
  // The custom size is an entry name that says nothing about its dimensions, so it is not looked
  // up in the list. Its length and width are measured against the custom staple macro instead.
  if (element->GetPaperSize() != kSPSpecifySize)
    FlagSizeNotListed(element, flag, macro);
  else
    FlagCustomSize(element, flag, kStapleCustomMacro);
}

void CSPConstraintChecker::FlagStapleSizeEitherFeed(const CSPElement* element, const std::string& flag,
                                                    const std::string& macroA, const std::string& macroB) {
  // Works like FlagStapleSize for named sizes in two lists. For a custom size both helpers run the
  // same measurement and the two macros play no part.
  if (!element) return;
  if (element->GetPaperSize() != kSPSpecifySize)
    FlagSizeInNeitherList(element, flag, macroA, macroB);
  else
    FlagCustomSize(element, flag, kStapleCustomMacro);
}

// Raises the flag for a custom size that lies outside the range, and also for one inside the range
// that meets both the length and the width condition. Any other size inside the range puts the
// flag to "False".
void CSPConstraintChecker::FlagCustomSize(const CSPElement* element, const std::string& flag,
                                          const std::string& macro) {
  if (!element || !m_dataMgr) return;
  SPSizeMacroLimits limits;
  ReadSizeMacro(macro, limits);
  // The macro numbers are compared with the element's dimensions times 100, so a length of 210 is
  // judged as 21000. Widening to 64 bits comes first, because the product of a large 32-bit length
  // would overflow.
  const int64_t length = int64_t{element->GetCustomLength()} * 100;
  const int64_t width = int64_t{element->GetCustomWidth()} * 100;
  // The range slots are least width, least length, greatest width and greatest length, in that
  // order. The borders belong to the range: a width equal to slot 0 or slot 2 is still inside.
  const bool outOfRange =
      length > limits.range[3] || length < limits.range[1] || width > limits.range[2] || width < limits.range[0];
  if (!outOfRange) {
    auto holds = [](const std::string& op, int32_t limit, int64_t size) {
      // A limit below 1 stands for a condition that was not given or could not be read. It counts
      // as not met, so a macro with only one of the two conditions never raises the flag for a
      // size within the range.
      if (limit < 1) return false;
      // This has to be handled here, since CompareWithOperator would let any size pass for "<=".
      if (op == "<=") return size <= limit;
      return CompareWithOperator(op, limit, size);
    };
    // With the limits ">=" 20000 for the length and "<" 15000 for the width, an element of 210 by
    // 100 becomes 21000 and 10000, meets both and goes on to the flag. At 210 by 160 the width is
    // 16000, so the flag is written as "False".
    if (!(holds(limits.lengthOperator, limits.lengthLimit, length) &&
          holds(limits.widthOperator, limits.widthLimit, width))) {
      // The rules that lead here have checked FlagIsFalse beforehand, so this write does not undo
      // a "True" left by an earlier element.
      m_dataMgr->SetCurrentOption(flag, kFalse);
      return;
    }
  }
  // Reached from both cases, out of range or both conditions met.
  SetFlagThroughEngine(flag);
}


// ---------------------------------------------------------------- rule tables

namespace {

// The kinds of element a rule judges.
enum class Kinds { kCovers, kInserts, kExceptions, kAll };
// What an element of those kinds must further be.
enum class When { kAlways, kBlank, kBlankNotFromInserter };
// The shared test a table rule runs.
enum class Test { kSizeNotListed, kTypeNotListed, kStapleSize, kStapleSizeEitherFeed };

// Serves the table-driven rules. The punch rules ask the same question through IsJudged and its
// own enumeration, so a new element kind has to be added in both.
bool IsOf(const CSPElement& element, Kinds kinds) {
  switch (kinds) {
    case Kinds::kCovers:
      return IsCover(element);
    case Kinds::kInserts:
      return element.GetKind() == kSPKindInsert;
    case Kinds::kExceptions:
      return element.GetKind() == kSPKindException;
    case Kinds::kAll:
      return true;
  }
  // Reached only for a value outside the enumeration; such a row judges nothing.
  return false;
}

// The extra condition on top of the element kind. In the tables, conditions other than kAlways
// occur on cover rows.
bool Meets(const CSPElement& element, When when) {
  switch (when) {
    case When::kAlways:
      return true;
    case When::kBlank:
      return IsBlank(element);
    case When::kBlankNotFromInserter:
      // Both parts are needed: a blank cover fed from the inserter is left out, and so is a
      // printed cover from another source.
      return IsBlank(element) && !FromInserter(element);
  }
  return false;
}

// The names below are used by rule bodies and table rows that do not take their macro from the
// call. Apart from kInvertCustomMacro, the macro names here must match rows of kMacros.
constexpr char kStapleTypeMacro[] = "@CM_PaperType_CanSelectWhen_Staple";
constexpr char kBiFoldSizeMacro[] = "@CM_PaperSize_CanSelectWhen_FoldingType_BiFold";
constexpr char kBiFoldTypeMacro[] = "@CM_PaperType_CanSelectWhen_FoldingType_BiFold";
constexpr char kFoldAndStapleTypeMacro[] = "@CM_PaperType_CanSelectWhen_FoldingType_FoldAndStaple";
constexpr char kBookletSizeMacro[] = "@CM_PaperSize_CanSelectWhen_BookletFinishing";
constexpr char kZFoldHalfSheetMacro[] = "@CM_PaperType_CanSelectWhen_ZFoldHalfSheet";
constexpr char kDuplexTypeMacro[] = "@CM_PaperType_CanSelectWhen_Duplex";
constexpr char kSmallSizeMacro[] = "@CM_PaperSize_Small";
constexpr char kBigSizeMacro[] = "@CM_PaperSize_Big";
// Like the custom staple macro, this one holds numeric limits and is read from the device
// description, so it has no row in kMacros.
constexpr char kInvertCustomMacro[] = "@CM_PaperSize_Custom_CanInvert";
// A feature name, not a macro. RuleInserterUsed asks the data manager for its state.
constexpr char kInserterFeature[] = "SPTray8Inserter";

// A rule of one kind, one condition and one shared test. The macros are
// the call's unless the row names one.
struct TableRule {
  // The key of the row. TableRuleOf returns the first match, so a body should appear once.
  SPRuleBody body;
  Kinds kinds;
  When when;
  Test test;
  // Null means the first macro of the call is used. The second macro of an either-feed rule comes
  // from the call in any case.
  const char* macro;
};
// clang-format off
constexpr TableRule kTableRules[] = {
    // Staple: paper type.
    {B::kRule6623, Kinds::kInserts, When::kAlways, Test::kTypeNotListed, kStapleTypeMacro},
    {B::kRule6664, Kinds::kExceptions, When::kAlways, Test::kTypeNotListed, kStapleTypeMacro},
    {B::kRule6704, Kinds::kCovers, When::kAlways, Test::kTypeNotListed, kStapleTypeMacro},
    // Staple: paper size of inserts.
    {B::kShared4, Kinds::kInserts, When::kAlways, Test::kStapleSizeEitherFeed, nullptr},
    {B::kShared5, Kinds::kInserts, When::kAlways, Test::kStapleSize, nullptr},
    {B::kShared6, Kinds::kInserts, When::kAlways, Test::kSizeNotListed, nullptr},
    // Staple: paper size of exceptions.
    {B::kShared33, Kinds::kExceptions, When::kAlways, Test::kSizeNotListed, nullptr},
    {B::kShared34, Kinds::kExceptions, When::kAlways, Test::kStapleSize, nullptr},
    {B::kShared35, Kinds::kExceptions, When::kAlways, Test::kStapleSizeEitherFeed, nullptr},
    // Staple: paper size of covers. One list: blank covers not from the
    // inserter; a pair of lists: every cover.
    {B::kShared50, Kinds::kCovers, When::kBlankNotFromInserter, Test::kSizeNotListed, nullptr},
    {B::kShared51, Kinds::kCovers, When::kBlankNotFromInserter, Test::kStapleSize, nullptr},
    {B::kShared52, Kinds::kCovers, When::kAlways, Test::kStapleSizeEitherFeed, nullptr},
    // Folding-kind series.
    {B::kShared24, Kinds::kInserts, When::kAlways, Test::kSizeNotListed, nullptr},
    {B::kShared25, Kinds::kInserts, When::kAlways, Test::kTypeNotListed, nullptr},
    {B::kShared26, Kinds::kExceptions, When::kAlways, Test::kSizeNotListed, nullptr},
    {B::kShared27, Kinds::kExceptions, When::kAlways, Test::kTypeNotListed, nullptr},
    {B::kShared28, Kinds::kCovers, When::kBlank, Test::kSizeNotListed, nullptr},
    {B::kShared29, Kinds::kCovers, When::kAlways, Test::kTypeNotListed, nullptr},
    // Single fold and booklet rules.
    {B::kRule6721, Kinds::kCovers, When::kBlankNotFromInserter, Test::kSizeNotListed, kBiFoldSizeMacro},
    {B::kRule7076, Kinds::kCovers, When::kBlankNotFromInserter, Test::kSizeNotListed, kBiFoldSizeMacro},
    {B::kRule7068, Kinds::kInserts, When::kAlways, Test::kSizeNotListed, kBiFoldSizeMacro},
    {B::kRule7081, Kinds::kExceptions, When::kAlways, Test::kSizeNotListed, kBiFoldSizeMacro},
    {B::kRule7078, Kinds::kCovers, When::kAlways, Test::kTypeNotListed, kBiFoldTypeMacro},
    {B::kRule7072, Kinds::kInserts, When::kAlways, Test::kTypeNotListed, kBiFoldTypeMacro},
    {B::kRule7083, Kinds::kExceptions, When::kAlways, Test::kTypeNotListed, kBiFoldTypeMacro},
    {B::kRule7079, Kinds::kCovers, When::kAlways, Test::kTypeNotListed, kFoldAndStapleTypeMacro},
    {B::kRule7070, Kinds::kInserts, When::kAlways, Test::kTypeNotListed, kFoldAndStapleTypeMacro},
    {B::kRule7085, Kinds::kExceptions, When::kAlways, Test::kTypeNotListed, kFoldAndStapleTypeMacro},
    {B::kRule7074, Kinds::kInserts, When::kAlways, Test::kSizeNotListed, kBookletSizeMacro},
    {B::kRule7087, Kinds::kExceptions, When::kAlways, Test::kSizeNotListed, kBookletSizeMacro},
};
// clang-format on

const TableRule* TableRuleOf(SPRuleBody body) {
  for (const TableRule& row : kTableRules)
    if (row.body == body) return &row;
  // RuleOfTable does nothing for null. BodyOf sends every body it does not name to RuleOfTable, so
  // a new body needs either a case there or a row in this table to have an effect.
  return nullptr;
}

// The output-method series: the kind, the condition and whether the paper
// size (else the paper type) is looked up.
struct OutputSeries {
  // One row covers a whole rule with its six output-method flags; the flags themselves come from
  // the call.
  SPRuleBody body;
  Kinds kinds;
  When when;
  // Chooses the column of kOutputMacros: true reads the size list and looks up the paper size,
  // false reads the type list and looks up the paper type.
  bool size;
};
// Rules come in pairs, size then type, for inserts, exceptions and covers. For covers the size row
// asks for a blank cover not fed from the inserter, while the type row judges all covers.
constexpr OutputSeries kOutputSeries[] = {
    {B::kRule6652, Kinds::kInserts, When::kAlways, true},
    {B::kRule6654, Kinds::kInserts, When::kAlways, false},
    {B::kRule6689, Kinds::kExceptions, When::kAlways, true},
    {B::kRule6691, Kinds::kExceptions, When::kAlways, false},
    {B::kRule6724, Kinds::kCovers, When::kBlankNotFromInserter, true},
    {B::kRule6726, Kinds::kCovers, When::kAlways, false},
};

// The lists of each output method.
struct OutputMacros {
  // The ending of the flag name selects the row, so a flag added to an output series must end in
  // one of these texts to be judged at all.
  const char* suffix;
  const char* size;
  const char* type;
};
// RuleOutputSeries walks the flags of its call and finds the matching lists here, so the flags of
// a call may stand in any order.
constexpr OutputMacros kOutputMacros[] = {
    {"_FACEUP", "@CM_PaperSize_CanOutput_OutputMethod_FaceUp", "@CM_PaperType_CanOutput_OutputMethod_FaceUp"},
    {"_TOP", "@CM_PaperSize_CanOutput_OutputMethod_Top", "@CM_PaperType_CanOutput_OutputMethod_Top"},
    {"_LARGESTACK", "@CM_PaperSize_CanOutput_OutputMethod_LargeStack",
     "@CM_PaperType_CanOutput_OutputMethod_LargeStack"},
    {"_HCSTACK", "@CM_PaperSize_CanOutput_OutputMethod_HCStack", "@CM_PaperType_CanOutput_OutputMethod_HCStack"},
    {"_FACEDOWN", "@CM_PaperSize_CanOutput_OutputMethod_FaceDown", "@CM_PaperType_CanOutput_OutputMethod_FaceDown"},
    {"_MAILBIN", "@CM_PaperSize_CanOutput_OutputMethod_MailBin", "@CM_PaperType_CanOutput_OutputMethod_MailBin"},
};

// The text must be longer than the suffix, which also keeps the unsigned subtraction from
// wrapping: "_TOP" alone does not match "_TOP".
bool EndsWith(const std::string& text, const char* suffix) {
  const std::string s = suffix;
  return text.size() > s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

const OutputMacros* OutputMacrosOf(const std::string& flag) {
  for (const OutputMacros& row : kOutputMacros)
    if (EndsWith(flag, row.suffix)) return &row;
  // RuleOutputSeries skips a flag for which no row is found and goes on with the next.
  return nullptr;
}

// The kind of element of the bodies that judge one kind with rules of
// their own.
struct BodyKinds {
  // Used where bodies share one function and differ only in the kind of element they judge.
  SPRuleBody body;
  Kinds kinds;
};
// The three bodies run RuleZFoldHalfSheet; the row decides whether covers, exceptions or inserts
// are looked at.
constexpr BodyKinds kZFoldSeries[] = {
    {B::kShared94, Kinds::kCovers},
    {B::kShared95, Kinds::kExceptions},
    {B::kShared96, Kinds::kInserts},
};
// The three bodies run RulePresence, where merely having an element of this kind in the list
// raises the flags.
constexpr BodyKinds kPresence[] = {
    {B::kRule6551, Kinds::kCovers},
    {B::kRule6558, Kinds::kInserts},
    {B::kRule6589, Kinds::kExceptions},
};

// The array is taken by reference so that its length is deduced and the same lookup works for both
// tables.
template <size_t N>
const BodyKinds* BodyKindsOf(const BodyKinds (&rows)[N], SPRuleBody body) {
  for (const BodyKinds& row : rows)
    if (row.body == body) return &row;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- rule bodies

CSPConstraintChecker::RuleFn CSPConstraintChecker::BodyOf(SPRuleBody body) {
  // Several body values may share one function, which then reads call.body again to find its own
  // row. Cases are needed only for bodies with logic of their own.
  switch (body) {
    case B::kCoverPunchType:
      return &CSPConstraintChecker::RuleCoverPunchType;
    case B::kInsertPunchType:
      return &CSPConstraintChecker::RuleInsertPunchType;
    case B::kExceptionPunchType:
      return &CSPConstraintChecker::RuleExceptionPunchType;
    case B::kCoverPunchLef:
      return &CSPConstraintChecker::RuleCoverPunchLef;
    case B::kCoverPunchSef:
      return &CSPConstraintChecker::RuleCoverPunchSef;
    case B::kInsertPunchLef:
      return &CSPConstraintChecker::RuleInsertPunchLef;
    case B::kInsertPunchSef:
      return &CSPConstraintChecker::RuleInsertPunchSef;
    case B::kExceptionPunchLef:
      return &CSPConstraintChecker::RuleExceptionPunchLef;
    case B::kExceptionPunchSef:
      return &CSPConstraintChecker::RuleExceptionPunchSef;
    case B::kCoverPunchNeither:
      return &CSPConstraintChecker::RuleCoverPunchNeither;
    case B::kInsertPunchNeither:
      return &CSPConstraintChecker::RuleInsertPunchNeither;
    case B::kExceptionPunchNeither:
      return &CSPConstraintChecker::RuleExceptionPunchNeither;
    case B::kPaperTypeIs:
      return &CSPConstraintChecker::RulePaperTypeIs;
    // RuleOutputSeries looks these six up in kOutputSeries; a body listed in one place but not in
    // the other would not be judged as intended.
    case B::kRule6652:
    case B::kRule6654:
    case B::kRule6689:
    case B::kRule6691:
    case B::kRule6724:
    case B::kRule6726:
      return &CSPConstraintChecker::RuleOutputSeries;
    case B::kShared94:
    case B::kShared95:
    case B::kShared96:
      return &CSPConstraintChecker::RuleZFoldHalfSheet;
    case B::kRule6551:
    case B::kRule6558:
    case B::kRule6589:
      return &CSPConstraintChecker::RulePresence;
    case B::kRule6868:
      return &CSPConstraintChecker::RuleInserterUsed;
    case B::kRule6614:
      return &CSPConstraintChecker::RuleCoverNotBoth;
    case B::kRule6618:
      return &CSPConstraintChecker::RuleCoverDuplex;
    case B::kRule7915:
      return &CSPConstraintChecker::RuleCoverOneSide;
    case B::kRuleSC16251:
      return &CSPConstraintChecker::RuleBackCoverPrinted;
    case B::kShared97:
      return &CSPConstraintChecker::RulePrintedCoverPaper;
    case B::kRule6851:
      return &CSPConstraintChecker::RuleSizeClass;
    case B::kShared101:
      return &CSPConstraintChecker::RuleSizeCannotInvert;
    case B::kShared102:
      return &CSPConstraintChecker::RuleTypeListed;
    case B::kShared103:
      return &CSPConstraintChecker::RulePrePrinted;
    // Everything else is described by kTableRules. A body without a row there is accepted without
    // complaint and has no effect.
    default:
      return &CSPConstraintChecker::RuleOfTable;
  }
}

// The test of element kind for the punch rules; covers means front or back.
bool CSPConstraintChecker::IsJudged(const CSPElement& element, Judged judged) {
  switch (judged) {
    case Judged::kCovers:
      return IsCover(element);
    case Judged::kInserts:
      return element.GetKind() == kSPKindInsert;
    case Judged::kExceptions:
      return element.GetKind() == kSPKindException;
  }
  return false;
}

// Raises the flag when the paper type is not in the punch list. The flag test stands before the
// lookup, so once one element has conflicted the rest are passed over.
void CSPConstraintChecker::PunchType(const CSPElement* element, const SPRuleCall& call, Judged judged) {
  if (!element || !call.flags[0]) return;
  const std::string flag = call.flags[0];
  if (!IsJudged(*element, judged) || !FlagIsFalse(flag)) return;
  // Covers and inserts only when they are not fed from the inserter.
  if (judged != Judged::kExceptions && FromInserter(*element)) return;
  FlagTypeNotListed(element, flag, kPunchTypeMacro);
}

// The rule table calls members through one pointer type, so the kind cannot be an argument. Each
// small wrapper fixes it and passes the rest on.
void CSPConstraintChecker::RuleCoverPunchType(const CSPElement* e, const SPRuleCall& c) {
  PunchType(e, c, Judged::kCovers);
}
void CSPConstraintChecker::RuleInsertPunchType(const CSPElement* e, const SPRuleCall& c) {
  PunchType(e, c, Judged::kInserts);
}
void CSPConstraintChecker::RuleExceptionPunchType(const CSPElement* e, const SPRuleCall& c) {
  PunchType(e, c, Judged::kExceptions);
}

// Tests one feed direction and keeps a second flag equal to the first. In call 66, for example,
// the test writes "SP_CNST_6626_2HOLES" and the result is copied to "SP_CNST_7108_2HOLES".
void CSPConstraintChecker::PunchOneDirection(const CSPElement* element, const SPRuleCall& call, Judged judged,
                                             bool lef) {
  // Both flags are required, as the second one is the target of the copy.
  if (!element || !call.flags[0] || !call.flags[1]) return;
  const std::string flag = call.flags[0];
  const std::string mirror = call.flags[1];
  // The suffix of the first flag picks the lists, and lef then chooses the column. The mirror
  // flag's own suffix is not examined.
  const PunchMacros* macros = PunchMacrosOf(flag);
  bool tested = false;
  if (macros && IsJudged(*element, judged) && FlagIsFalse(flag)) {
    // Exceptions have no further condition; the two lines below narrow covers and inserts. Covers
    // must be blank and not from the inserter, inserts just not from the inserter.
    bool meets = true;
    if (judged == Judged::kCovers) meets = IsBlank(*element) && !FromInserter(*element);
    if (judged == Judged::kInserts) meets = !FromInserter(*element);
    if (meets) {
      FlagSizeNotListed(element, flag, lef ? macros->lef : macros->sef);
      // Set after the test whatever its outcome, so a "False" result is copied to the mirror flag
      // as well.
      tested = true;
    }
  }
  // The cover series copy their flag for every element, the others after a
  // test only.
  if (tested || judged == Judged::kCovers) m_dataMgr->SetCurrentOption(mirror, ReadFlag(flag));
}

void CSPConstraintChecker::RuleCoverPunchLef(const CSPElement* e, const SPRuleCall& c) {
  PunchOneDirection(e, c, Judged::kCovers, true);
}
void CSPConstraintChecker::RuleCoverPunchSef(const CSPElement* e, const SPRuleCall& c) {
  PunchOneDirection(e, c, Judged::kCovers, false);
}
void CSPConstraintChecker::RuleInsertPunchLef(const CSPElement* e, const SPRuleCall& c) {
  PunchOneDirection(e, c, Judged::kInserts, true);
}
void CSPConstraintChecker::RuleInsertPunchSef(const CSPElement* e, const SPRuleCall& c) {
  PunchOneDirection(e, c, Judged::kInserts, false);
}
void CSPConstraintChecker::RuleExceptionPunchLef(const CSPElement* e, const SPRuleCall& c) {
  PunchOneDirection(e, c, Judged::kExceptions, true);
}
void CSPConstraintChecker::RuleExceptionPunchSef(const CSPElement* e, const SPRuleCall& c) {
  PunchOneDirection(e, c, Judged::kExceptions, false);
}

// Raises a flag when the paper size is in neither feed direction's punch list. One call carries
// four flags, one for each hole pattern, and each is judged by itself.
void CSPConstraintChecker::PunchNeither(const CSPElement* element, const SPRuleCall& call, Judged judged) {
  if (!element || !IsJudged(*element, judged)) return;
  // Only covers have conditions here: blank and not from the inserter.
  if (judged == Judged::kCovers && (!IsBlank(*element) || FromInserter(*element))) return;
  for (const char* flag : call.flags) {
    // The unused slots of a call are null and come after the used ones, so the first null ends the
    // work.
    if (!flag) break;
    const PunchMacros* macros = PunchMacrosOf(flag);
    // A pattern that is already flagged is skipped, while the others are still tested for this
    // element.
    if (macros && FlagIsFalse(flag)) FlagSizeInNeitherList(element, flag, macros->lef, macros->sef);
  }
}

void CSPConstraintChecker::RuleCoverPunchNeither(const CSPElement* e, const SPRuleCall& c) {
  PunchNeither(e, c, Judged::kCovers);
}
void CSPConstraintChecker::RuleInsertPunchNeither(const CSPElement* e, const SPRuleCall& c) {
  PunchNeither(e, c, Judged::kInserts);
}
void CSPConstraintChecker::RuleExceptionPunchNeither(const CSPElement* e, const SPRuleCall& c) {
  PunchNeither(e, c, Judged::kExceptions);
}

// Here call.first is a paper type and not a macro name: call 100 passes "Thin". The kind of
// element is not looked at, so covers, inserts and exceptions all count.
void CSPConstraintChecker::RulePaperTypeIs(const CSPElement* element, const SPRuleCall& call) {
  if (!element || !call.flags[0] || !call.first) return;
  if (!FlagIsFalse(call.flags[0])) return;
  if (element->GetPaperType() == call.first) SetFlag(call.flags[0]);
}

void CSPConstraintChecker::RuleOfTable(const CSPElement* element, const SPRuleCall& call) {
  // Runs the rules that need nothing but a kind, a condition and one shared test. The row gives
  // these three, the call gives the flag and, where the row has none, the macro.
  const TableRule* row = TableRuleOf(call.body);
  if (!row || !element || !call.flags[0]) return;
  const std::string flag = call.flags[0];
  // Kind, flag and condition must all allow the test. Leaving out the flag test would let
  // FlagCustomSize write "False" over the conflict of an earlier element.
  if (!IsOf(*element, row->kinds) || !FlagIsFalse(flag) || !Meets(*element, row->when)) return;
  // A row's own macro wins over that of the call. The folding series shows the other case: the
  // same body kShared24 runs with the CTriFold list for one flag and the BiFold list for another.
  const char* macroA = row->macro ? row->macro : call.first;
  if (!macroA) return;
  switch (row->test) {
    case Test::kSizeNotListed:
      FlagSizeNotListed(element, flag, macroA);
      break;
    case Test::kTypeNotListed:
      FlagTypeNotListed(element, flag, macroA);
      break;
    case Test::kStapleSize:
      FlagStapleSize(element, flag, macroA);
      break;
    case Test::kStapleSizeEitherFeed:
      // Without a second list nothing is judged, since "in neither list" needs two.
      if (call.second) FlagStapleSizeEitherFeed(element, flag, macroA, call.second);
      break;
  }
}

void CSPConstraintChecker::RuleOutputSeries(const CSPElement* element, const SPRuleCall& call) {
  const OutputSeries* series = nullptr;
  // Each body has one row in kOutputSeries, so the loop finds at most one match although it does
  // not stop at it.
  for (const OutputSeries& row : kOutputSeries)
    if (row.body == call.body) series = &row;
  // Kind and condition hold for the whole call and are tested once, before the flags are walked.
  if (!series || !element || !IsOf(*element, series->kinds) || !Meets(*element, series->when)) return;
  for (const char* name : call.flags) {
    if (!name) break;
    const std::string flag = name;
    const OutputMacros* macros = OutputMacrosOf(flag);
    // Goes on instead of returning, so one output method that is already flagged does not keep the
    // others from being tested.
    if (!macros || !FlagIsFalse(flag)) continue;
    if (series->size)
      FlagSizeNotListed(element, flag, macros->size);
    else
      FlagTypeNotListed(element, flag, macros->type);
  }
}

// Judges the paper type against two lists, the half-sheet Z-fold list and the one named by the
// call for an output method.
void CSPConstraintChecker::RuleZFoldHalfSheet(const CSPElement* element, const SPRuleCall& call) {
  const BodyKinds* row = BodyKindsOf(kZFoldSeries, call.body);
  if (!row || !element || !call.flags[0] || !call.first) return;
  const std::string flag = call.flags[0];
  if (!IsOf(*element, row->kinds) || !FlagIsFalse(flag)) return;
  const std::string type = element->GetPaperType();
  // The type must be in both lists to pass. A type that is in the Z-fold list but missing from
  // "@CM_PaperType_CanOutput_OutputMethod_Top" raises "SP_CNST_7181_TOP" for a cover.
  if (IsNotInMacroList(kZFoldHalfSheetMacro, type) || IsNotInMacroList(call.first, type)) SetFlag(flag);
}

// Looks at nothing but the kind of the element: the first cover, insert or exception raises the
// whole group of flags of its call.
void CSPConstraintChecker::RulePresence(const CSPElement* element, const SPRuleCall& call) {
  const BodyKinds* row = BodyKindsOf(kPresence, call.body);
  if (!row || !element || !call.flags[0]) return;
  // The first flag stands for the group. The flags are set together, so testing it alone is enough
  // to skip later elements, and its place at the front of the call matters.
  if (!IsOf(*element, row->kinds) || !FlagIsFalse(call.flags[0])) return;
  for (const char* flag : call.flags)
    if (flag) SetFlag(flag);
}

// Covers and inserts fed from the inserter raise the flag; exceptions are not considered.
void CSPConstraintChecker::RuleInserterUsed(const CSPElement* element, const SPRuleCall& call) {
  if (!element || !call.flags[0]) return;
  const std::string flag = call.flags[0];
  const int32_t kind = element->GetKind();
  if ((!IsCover(*element) && kind != kSPKindInsert) || !FlagIsFalse(flag) || !FromInserter(*element)) return;
  // A hidden inserter feature raises no conflict, even when an element still carries the inserter
  // setting.
  if (m_dataMgr->GetFeatureState(kInserterFeature) != Kppf::kCstActionHide) SetFlag(flag);
}

// Raises its three flags together for the first cover whose option is anything but "Both". As in
// RulePresence, the first flag is the one tested.
void CSPConstraintChecker::RuleCoverNotBoth(const CSPElement* element, const SPRuleCall& call) {
  if (!element || !call.flags[0] || !IsCover(*element) || !FlagIsFalse(call.flags[0])) return;
  if (element->GetCoverOptions() == "Both") return;
  for (const char* flag : call.flags)
    if (flag) SetFlag(flag);
}

void CSPConstraintChecker::RuleCoverDuplex(const CSPElement* element, const SPRuleCall& call) {
  if (!element || !IsCover(*element)) return;
  // Read all three before testing any: a flag set by this element's first
  // test does not keep the others from theirs, nor make them tested twice.
  bool open[3] = {};
  // A null slot counts as closed, so the flag pointer used further down is never null.
  for (size_t i = 0; i < 3; ++i) open[i] = call.flags[i] && FlagIsFalse(call.flags[i]);
  // The tests go by position and must keep the flag order of call 22: option, cover, paper type. A
  // cover with printing "Blank", cover option "None" and a type missing from the duplex list
  // raises only "SP_CNST_6618_PAPERTYPE".
  const bool conflict[3] = {
      element->GetPrintingOptions() == "Printed",
      element->GetCoverOptions() != "None",
      IsNotInMacroList(kDuplexTypeMacro, element->GetPaperType()),
  };
  for (size_t i = 0; i < 3; ++i)
    if (open[i] && conflict[i]) SetFlag(call.flags[i]);
}

// Flags a cover printed on one side only, that is with "Front" or "Back". Blank covers and those
// set to "Both" pass.
void CSPConstraintChecker::RuleCoverOneSide(const CSPElement* element, const SPRuleCall& call) {
  if (!element || !call.flags[0] || !IsCover(*element) || !FlagIsFalse(call.flags[0])) return;
  const std::string printing = element->GetPrintingOptions();
  if (printing == "Front" || printing == "Back") SetFlag(call.flags[0]);
}

void CSPConstraintChecker::RuleBackCoverPrinted(const CSPElement* element, const SPRuleCall& call) {
  if (!element || !call.flags[0] || !IsCover(*element) || !FlagIsFalse(call.flags[0])) return;
  // The test above lets front covers through as well, so the exact kind is checked again here; any
  // back cover that is not blank conflicts.
  if (element->GetKind() == kSPKindBackCover && !IsBlank(*element)) SetFlag(call.flags[0]);
}

// Here the list names the paper types that conflict, so being listed raises the flag, the reverse
// of the "not listed" rules. An unknown macro gives false and raises nothing.
void CSPConstraintChecker::RulePrintedCoverPaper(const CSPElement* element, const SPRuleCall& call) {
  if (!element || !call.flags[0] || !call.first || !IsCover(*element) || !FlagIsFalse(call.flags[0])) return;
  if (!IsBlank(*element) && IsInMacroList(call.first, element->GetPaperType())) SetFlag(call.flags[0]);
}

// A size must belong to the small or the big list. Elements of any kind are judged, and a size in
// neither list raises both flags of the call.
void CSPConstraintChecker::RuleSizeClass(const CSPElement* element, const SPRuleCall& call) {
  if (!element || !call.flags[0] || !FlagIsFalse(call.flags[0])) return;
  // If one list were unknown, sizes that belong to it would look unclassified, so the rule does
  // nothing unless both exist.
  if (!m_macros.count(kSmallSizeMacro) || !m_macros.count(kBigSizeMacro)) return;
  // The size name is looked up as it stands. A custom size is not measured here, unlike in the
  // staple rules.
  const std::string size = element->GetPaperSize();
  if (IsInMacroList(kSmallSizeMacro, size) || IsInMacroList(kBigSizeMacro, size)) return;
  // The second flag follows the first; just the first is tested at the top.
  for (const char* flag : call.flags)
    if (flag) SetFlag(flag);
}

// Named sizes conflict when they are in the list given by the call. A custom size has no useful
// name to look up and is measured by the limits of kInvertCustomMacro.
void CSPConstraintChecker::RuleSizeCannotInvert(const CSPElement* element, const SPRuleCall& call) {
  if (!element || !call.flags[0] || !call.first || !FlagIsFalse(call.flags[0])) return;
  const std::string flag = call.flags[0];
  if (element->GetPaperSize() == kSPSpecifySize)
    FlagCustomSize(element, flag, kInvertCustomMacro);
  else if (IsInMacroList(call.first, element->GetPaperSize()))
    SetFlagThroughEngine(flag);
}

// Raises the flag when the paper type is in the call's list, for an element of any kind. Call 102
// uses it twice, for types that cannot be inverted and for tab paper.
void CSPConstraintChecker::RuleTypeListed(const CSPElement* element, const SPRuleCall& call) {
  if (!element || !call.flags[0] || !call.first || !FlagIsFalse(call.flags[0])) return;
  if (IsInMacroList(call.first, element->GetPaperType())) SetFlagThroughEngine(call.flags[0]);
}

void CSPConstraintChecker::RulePrePrinted(const CSPElement* element, const SPRuleCall& call) {
  if (!element || !call.flags[0] || !call.first) return;
  // Paper counts when it is used on both sides: a cover with printing "Both", or an exception
  // whose duplex setting is not "None". Inserts match neither half and are never judged here.
  const bool judged = (IsCover(*element) && element->GetPrintingOptions() == "Both") ||
                      (element->GetKind() == kSPKindException && element->GetExceptionDuplex() != "None");
  if (!judged || !FlagIsFalse(call.flags[0])) return;
  // The list is consulted last, after usage and flag, so a listed type on a cover printed on one
  // side raises nothing.
  if (IsInMacroList(call.first, element->GetPaperType())) SetFlagThroughEngine(call.flags[0]);
}

// Tells whether at least one cover or insert in the list is fed from the inserter. It relies on
// EvaluateRules having checked the data manager.
void CSPConstraintChecker::RuleInserterInList() {
  // The "False" is written first, so an absent list or one without a match leaves a definite
  // value.
  m_dataMgr->SetCurrentOption(kFlagInserterInList, kFalse);
  const int32_t key = 0;
  CSP_ListViewDisplayInfo* list = GetSPDisplayInfo(GetSPDisplayInfoRegistry(), &key);
  if (!list) return;
  for (const std::unique_ptr<CSPElement>& element : list->Elements()) {
    // Exceptions are left out whatever their inserter setting says.
    if (element->GetKind() != kSPKindException && FromInserter(*element)) {
      m_dataMgr->SetCurrentOption(kFlagInserterInList, kTrue);
      // One match settles the answer, so the rest of the list need not be looked at.
      return;
    }
  }
}

}  // namespace sheetui
