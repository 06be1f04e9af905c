/*
 * Checks the special-pages checker against a loaded sample description, using real elements and a
 * data manager that notes each request before passing it on. Most fixture tests put elements into
 * the shared key-0 list, run a whole evaluation and read the flags back; others call one shared
 * test or lookup directly. The expected flag names, macro rows and step order are held as text
 * tables and split into words for comparison. The shared registry is released before and after
 * each fixture test, so elements do not carry over. The size-text parser, number reader and
 * operator comparison are tested without a description.
 */
#include "ui/specialpages/sp_constraint_checker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ui/specialpages/sp_display_info_registry.h"
#include "ui/specialpages/sp_element.h"
#include "ui/testing/sample_model_fixture.h"

namespace sheetui {
namespace {

using Pair = std::pair<std::string, std::string>;
using Pairs = std::vector<Pair>;

// The names of the conflict flags in the order they are reset, written out
// here a second time.
constexpr char kFlagNames[] = R"(
SP_CNST_6624 SP_CNST_6626_2HOLES SP_CNST_6626_3HOLES SP_CNST_6626_4HOLES SP_CNST_6626_COIL
SP_CNST_6697_2HOLES SP_CNST_6697_3HOLES SP_CNST_6697_4HOLES SP_CNST_6697_COIL SP_CNST_6700_2HOLES
SP_CNST_6700_3HOLES SP_CNST_6700_4HOLES SP_CNST_6700_COIL SP_CNST_6621 SP_CNST_6623 SP_CNST_6627
SP_CNST_6628 SP_CNST_6629 SP_CNST_6630 SP_CNST_6631 SP_CNST_6632 SP_CNST_6633 SP_CNST_6634
SP_CNST_6644 SP_CNST_6646_2HOLES SP_CNST_6646_3HOLES SP_CNST_6646_4HOLES SP_CNST_6646_COIL
SP_CNST_6648_2HOLES SP_CNST_6648_3HOLES SP_CNST_6648_4HOLES SP_CNST_6648_COIL SP_CNST_6651_2HOLES
SP_CNST_6651_3HOLES SP_CNST_6651_4HOLES SP_CNST_6651_COIL SP_CNST_6868 SP_CNST_6586 SP_CNST_6589
SP_CNST_6595 SP_CNST_6551 SP_CNST_6548 SP_CNST_6618_COVER SP_CNST_6618_OPTION SP_CNST_6618_PAPERTYPE
SP_CNST_6553 SP_CNST_6558 SP_CNST_6566 SP_CNST_6569 SP_CNST_6574 SP_CNST_6577 SP_CNST_6580
SP_CNST_6598 SP_CNST_6601 SP_CNST_6604 SP_CNST_6614 SP_CNST_6615 SP_CNST_6616 SP_CNST_6657_Z_FOLD
SP_CNST_6657_TWO_FOLD SP_CNST_6657_TWO_FOLD_MULTI SP_CNST_6657_THREE_FOLD SP_CNST_6659_Z_FOLD
SP_CNST_6659_TWO_FOLD SP_CNST_6659_TWO_FOLD_MULTI SP_CNST_6659_THREE_FOLD SP_CNST_6693_Z_FOLD
SP_CNST_6693_TWO_FOLD SP_CNST_6693_TWO_FOLD_MULTI SP_CNST_6693_THREE_FOLD SP_CNST_6695_Z_FOLD
SP_CNST_6695_TWO_FOLD SP_CNST_6695_TWO_FOLD_MULTI SP_CNST_6695_THREE_FOLD SP_CNST_6664 SP_CNST_6681
SP_CNST_6704 SP_CNST_6729_Z_FOLD SP_CNST_6729_THREE_FOLD SP_CNST_6729_TWO_FOLD
SP_CNST_6729_TWO_FOLD_MULTI SP_CNST_6731_Z_FOLD SP_CNST_6731_THREE_FOLD SP_CNST_6731_TWO_FOLD
SP_CNST_6731_TWO_FOLD_MULTI SP_CNST_6661 SP_CNST_6662 SP_CNST_6663 SP_CNST_6665 SP_CNST_6666
SP_CNST_6667 SP_CNST_6668 SP_CNST_6669 SP_CNST_6670 SP_CNST_6683_2HOLES SP_CNST_6683_3HOLES
SP_CNST_6683_4HOLES SP_CNST_6683_COIL SP_CNST_6685_2HOLES SP_CNST_6685_3HOLES SP_CNST_6685_4HOLES
SP_CNST_6685_COIL SP_CNST_6688_2HOLES SP_CNST_6688_3HOLES SP_CNST_6688_4HOLES SP_CNST_6688_COIL
SP_CNST_6701 SP_CNST_6702 SP_CNST_6703 SP_CNST_6705 SP_CNST_6706 SP_CNST_6707 SP_CNST_6708
SP_CNST_6709 SP_CNST_6710 SP_CNST_6721 SP_CNST_6972 SP_CNST_7017 SP_CNST_7019 SP_CNST_6652_FACEUP
SP_CNST_6652_TOP SP_CNST_6652_LARGESTACK SP_CNST_6652_HCSTACK SP_CNST_6652_FACEDOWN
SP_CNST_6652_MAILBIN SP_CNST_6654_FACEUP SP_CNST_6654_TOP SP_CNST_6654_LARGESTACK
SP_CNST_6654_HCSTACK SP_CNST_6654_FACEDOWN SP_CNST_6654_MAILBIN SP_CNST_6689_FACEUP SP_CNST_6689_TOP
SP_CNST_6689_LARGESTACK SP_CNST_6689_HCSTACK SP_CNST_6689_FACEDOWN SP_CNST_6689_MAILBIN
SP_CNST_6691_FACEUP SP_CNST_6691_TOP SP_CNST_6691_LARGESTACK SP_CNST_6691_HCSTACK
SP_CNST_6691_FACEDOWN SP_CNST_6691_MAILBIN SP_CNST_6724_FACEUP SP_CNST_6724_TOP
SP_CNST_6724_LARGESTACK SP_CNST_6724_HCSTACK SP_CNST_6724_FACEDOWN SP_CNST_6724_MAILBIN
SP_CNST_6726_FACEUP SP_CNST_6726_TOP SP_CNST_6726_LARGESTACK SP_CNST_6726_HCSTACK
SP_CNST_6726_FACEDOWN SP_CNST_6726_MAILBIN SP_CNST_6851 SP_CNST_6852 SP_CNST_7031 SP_CNST_7645
SP_CNST_7108_2HOLES SP_CNST_7108_3HOLES SP_CNST_7108_4HOLES SP_CNST_7108_COIL SP_CNST_7109_2HOLES
SP_CNST_7109_3HOLES SP_CNST_7109_4HOLES SP_CNST_7109_COIL SP_CNST_7085 SP_CNST_7087 SP_CNST_7102
SP_CNST_7103 SP_CNST_7104 SP_CNST_7105 SP_CNST_7106 SP_CNST_7107 SP_CNST_7079 SP_CNST_7090
SP_CNST_7091 SP_CNST_7092 SP_CNST_7093 SP_CNST_7094 SP_CNST_7095 SP_CNST_7070 SP_CNST_7074
SP_CNST_7096 SP_CNST_7097 SP_CNST_7098 SP_CNST_7099 SP_CNST_7100 SP_CNST_7101 SP_CNST_7081
SP_CNST_7083 SP_CNST_7076 SP_CNST_7078 SP_CNST_7068 SP_CNST_7072 SP_CNST_7110_2HOLES
SP_CNST_7110_3HOLES SP_CNST_7110_4HOLES SP_CNST_7110_COIL SP_CNST_7111_2HOLES SP_CNST_7111_3HOLES
SP_CNST_7111_4HOLES SP_CNST_7111_COIL SP_CNST_7112_2HOLES SP_CNST_7112_3HOLES SP_CNST_7112_4HOLES
SP_CNST_7112_COIL SP_CNST_7113_2HOLES SP_CNST_7113_3HOLES SP_CNST_7113_4HOLES SP_CNST_7113_COIL
SP_CNST_7181_NONE SP_CNST_7181_TOP SP_CNST_7181_LARGESTACK SP_CNST_7181_FACEUP SP_CNST_7181_FACEDOWN
SP_CNST_7181_HCSTACK SP_CNST_7181_MAILBIN SP_CNST_7183_NONE SP_CNST_7183_TOP SP_CNST_7183_LARGESTACK
SP_CNST_7183_FACEUP SP_CNST_7183_FACEDOWN SP_CNST_7183_HCSTACK SP_CNST_7183_MAILBIN
SP_CNST_7185_NONE SP_CNST_7185_TOP SP_CNST_7185_LARGESTACK SP_CNST_7185_FACEUP SP_CNST_7185_FACEDOWN
SP_CNST_7185_HCSTACK SP_CNST_7185_MAILBIN SP_CNST_7915 SP_CNST_SC16251
SP_CNST_7965_7966_7967_7968_INDEX1_2 SP_CNST_7965_7966_7967_7968_OHPSHEET
SP_CNST_7965_7966_7967_7968_EXCEPTTHICKTYPE SP_CNST_6624_6644_6681_THIN_PAPER
SP_CNST_PaperType_CannotInvert SP_CNST_PaperType_PrePrinted SP_CNST_PaperType_Tab
SP_CNST_PaperSize_CannotInvert
)";

// The macros the checker evaluates, each with its feature, in order.
constexpr char kMacroRows[] = R"(
PaperType @CM_PaperType_CanSelectWhen_Punch
PaperSize @CM_PaperSize_CanSelectWhen_LEF_PunchHole2
PaperSize @CM_PaperSize_CanSelectWhen_LEF_PunchHole3
PaperSize @CM_PaperSize_CanSelectWhen_LEF_PunchHole4
PaperSize @CM_PaperSize_CanSelectWhen_LEF_PunchHole_Coil
PaperSize @CM_PaperSize_CanSelectWhen_SEF_PunchHole2
PaperSize @CM_PaperSize_CanSelectWhen_SEF_PunchHole3
PaperSize @CM_PaperSize_CanSelectWhen_SEF_PunchHole4
PaperSize @CM_PaperSize_CanSelectWhen_SEF_PunchHole_Coil
PaperSize @CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2
PaperSize @CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2
PaperSize @CM_PaperType_CanSelectWhen_Staple
PaperSize @CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple1
PaperSize @CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple1
PaperSize @CM_PaperSize_CanSelectWhen_FoldingType_CTriFold
PaperSize @CM_PaperSize_CanSelectWhen_FoldingType_BiFold
PaperType @CM_PaperType_CanSelectWhen_FoldingType_CTriFold
PaperType @CM_PaperType_CanSelectWhen_FoldingType_BiFold
PaperType @CM_PaperType_CanSelectWhen_FoldingType_FoldAndStaple
PaperSize @CM_PaperSize_CanOutput_OutputMethod_Top
PaperSize @CM_PaperSize_CanOutput_OutputMethod_LargeStack
PaperSize @CM_PaperSize_CanOutput_OutputMethod_HCStack
PaperSize @CM_PaperSize_CanOutput_OutputMethod_FaceUp
PaperSize @CM_PaperSize_CanOutput_OutputMethod_FaceDown
PaperSize @CM_PaperSize_CanOutput_OutputMethod_MailBin
PaperSize @CM_PaperSize_Small
PaperSize @CM_PaperSize_Big
PaperType @CM_PaperType_CanSelectWhen_Duplex
PaperType @CM_PaperType_CanOutput_OutputMethod_FaceUp
PaperType @CM_PaperType_CanOutput_OutputMethod_Top
PaperType @CM_PaperType_CanOutput_OutputMethod_LargeStack
PaperType @CM_PaperType_CanOutput_OutputMethod_HCStack
PaperType @CM_PaperType_CanOutput_OutputMethod_FaceDown
PaperType @CM_PaperType_CanOutput_OutputMethod_MailBin
PaperSize @CM_PaperSize_CanSelectWhen_BookletFinishing
PaperType @CM_PaperType_CanOutput_OutputMethod_None
PaperSize @CM_PaperSize_Can_LEF_Rear_Staple
PaperSize @CM_PaperSize_Can_SEF_Rear_Staple
PaperSize @CM_PaperSize_Can_LEF_Rear_Staple_And_Only_SEF
PaperSize @CM_PaperSize_Can_SEF_Rear_Staple_And_Only_LEF
PaperType @CM_PaperType_CanSelectWhen_ZFoldHalfSheet
PaperType @CM_SPPaperSize_CanSelectBy_SPPaperType_Tab
PaperType @CM_SPPaperSize_CanSelectBy_SPPaperType_OHP
PaperType @CM_SPPaperSize_CanSelectBy_SPPaperType_ExceptThickType
PaperSize @CM_PaperSize_Cannot_Invert
PaperType @CM_PaperType_Cannot_Invert
PaperType @CM_PaperType_Tab
PaperType @CM_PaperType_PrePrinted
)";

// The per-element order: "<step> rule FLAG..." (a rule of its own),
// "<step> shared GROUP; GROUP..." (a shared rule first used here) or
// "<step> againN GROUP; ..." (the shared rule of step N), each group a flag
// and its arguments.
constexpr char kSteps[] = R"(
1 rule SP_CNST_6624
2 rule SP_CNST_6700_2HOLES SP_CNST_6700_3HOLES SP_CNST_6700_4HOLES SP_CNST_6700_COIL
3 rule SP_CNST_6623
4 shared SP_CNST_6621 @CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2 @CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2; SP_CNST_6629 @CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple1 @CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple1; SP_CNST_6634 @CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2 @CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2
5 shared SP_CNST_6627 @CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2; SP_CNST_6628 @CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2
6 shared SP_CNST_6630 @CM_PaperSize_Can_LEF_Rear_Staple; SP_CNST_6631 @CM_PaperSize_Can_SEF_Rear_Staple
7 again5 SP_CNST_6632 @CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2; SP_CNST_6633 @CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2
8 rule SP_CNST_6644
9 rule SP_CNST_6646_2HOLES SP_CNST_7110_2HOLES
10 rule SP_CNST_6646_3HOLES SP_CNST_7110_3HOLES
11 rule SP_CNST_6646_4HOLES SP_CNST_7110_4HOLES
12 rule SP_CNST_6646_COIL SP_CNST_7110_COIL
13 rule SP_CNST_6648_2HOLES SP_CNST_7111_2HOLES
14 rule SP_CNST_6648_3HOLES SP_CNST_7111_3HOLES
15 rule SP_CNST_6648_4HOLES SP_CNST_7111_4HOLES
16 rule SP_CNST_6648_COIL SP_CNST_7111_COIL
17 rule SP_CNST_6651_2HOLES SP_CNST_6651_3HOLES SP_CNST_6651_4HOLES SP_CNST_6651_COIL
18 rule SP_CNST_6868
19 rule SP_CNST_6589 SP_CNST_6586 SP_CNST_6595 SP_CNST_6598 SP_CNST_6601 SP_CNST_6604 SP_CNST_7019
20 rule SP_CNST_6551 SP_CNST_6548 SP_CNST_6553 SP_CNST_7017
21 rule SP_CNST_6614 SP_CNST_6615 SP_CNST_6616
22 rule SP_CNST_6618_OPTION SP_CNST_6618_COVER SP_CNST_6618_PAPERTYPE
23 rule SP_CNST_6558 SP_CNST_6566 SP_CNST_6569 SP_CNST_6574 SP_CNST_6577 SP_CNST_6580 SP_CNST_6972
24 shared SP_CNST_6657_Z_FOLD @CM_PaperSize_CanSelectWhen_FoldingType_CTriFold; SP_CNST_6657_THREE_FOLD @CM_PaperSize_CanSelectWhen_FoldingType_CTriFold; SP_CNST_6657_TWO_FOLD @CM_PaperSize_CanSelectWhen_FoldingType_BiFold; SP_CNST_6657_TWO_FOLD_MULTI @CM_PaperSize_CanSelectWhen_FoldingType_BiFold
25 shared SP_CNST_6659_Z_FOLD @CM_PaperType_CanSelectWhen_FoldingType_CTriFold; SP_CNST_6659_THREE_FOLD @CM_PaperType_CanSelectWhen_FoldingType_CTriFold; SP_CNST_6659_TWO_FOLD @CM_PaperType_CanSelectWhen_FoldingType_BiFold; SP_CNST_6659_TWO_FOLD_MULTI @CM_PaperType_CanSelectWhen_FoldingType_FoldAndStaple
26 shared SP_CNST_6693_Z_FOLD @CM_PaperSize_CanSelectWhen_FoldingType_CTriFold; SP_CNST_6693_THREE_FOLD @CM_PaperSize_CanSelectWhen_FoldingType_CTriFold; SP_CNST_6693_TWO_FOLD @CM_PaperSize_CanSelectWhen_FoldingType_BiFold; SP_CNST_6693_TWO_FOLD_MULTI @CM_PaperSize_CanSelectWhen_FoldingType_BiFold
27 shared SP_CNST_6695_Z_FOLD @CM_PaperType_CanSelectWhen_FoldingType_CTriFold; SP_CNST_6695_THREE_FOLD @CM_PaperType_CanSelectWhen_FoldingType_CTriFold; SP_CNST_6695_TWO_FOLD @CM_PaperType_CanSelectWhen_FoldingType_BiFold; SP_CNST_6695_TWO_FOLD_MULTI @CM_PaperType_CanSelectWhen_FoldingType_FoldAndStaple
28 shared SP_CNST_6729_Z_FOLD @CM_PaperSize_CanSelectWhen_FoldingType_CTriFold; SP_CNST_6729_THREE_FOLD @CM_PaperSize_CanSelectWhen_FoldingType_CTriFold; SP_CNST_6729_TWO_FOLD @CM_PaperSize_CanSelectWhen_FoldingType_BiFold; SP_CNST_6729_TWO_FOLD_MULTI @CM_PaperSize_CanSelectWhen_FoldingType_BiFold
29 shared SP_CNST_6731_Z_FOLD @CM_PaperType_CanSelectWhen_FoldingType_CTriFold; SP_CNST_6731_THREE_FOLD @CM_PaperType_CanSelectWhen_FoldingType_CTriFold; SP_CNST_6731_TWO_FOLD @CM_PaperType_CanSelectWhen_FoldingType_BiFold; SP_CNST_6731_TWO_FOLD_MULTI @CM_PaperType_CanSelectWhen_FoldingType_FoldAndStaple
30 rule SP_CNST_6664
31 rule SP_CNST_6681
32 rule SP_CNST_6704
33 shared SP_CNST_6661 @CM_PaperSize_Can_SEF_Rear_Staple
34 shared SP_CNST_6662 @CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2
35 shared SP_CNST_6663 @CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple1 @CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple1
36 again33 SP_CNST_6665 @CM_PaperSize_Can_LEF_Rear_Staple
37 again35 SP_CNST_6666 @CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2 @CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2
38 again34 SP_CNST_6667 @CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2
39 again35 SP_CNST_6668 @CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2 @CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2
40 again34 SP_CNST_6669 @CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2; SP_CNST_6670 @CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2
41 rule SP_CNST_6683_2HOLES SP_CNST_7112_2HOLES
42 rule SP_CNST_6683_3HOLES SP_CNST_7112_3HOLES
43 rule SP_CNST_6683_4HOLES SP_CNST_7112_4HOLES
44 rule SP_CNST_6683_COIL SP_CNST_7112_COIL
45 rule SP_CNST_6685_2HOLES SP_CNST_7113_2HOLES
46 rule SP_CNST_6685_3HOLES SP_CNST_7113_3HOLES
47 rule SP_CNST_6685_4HOLES SP_CNST_7113_4HOLES
48 rule SP_CNST_6685_COIL SP_CNST_7113_COIL
49 rule SP_CNST_6688_2HOLES SP_CNST_6688_3HOLES SP_CNST_6688_4HOLES SP_CNST_6688_COIL
50 shared SP_CNST_6701 @CM_PaperSize_Can_SEF_Rear_Staple_And_Only_LEF
51 shared SP_CNST_6702 @CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2
52 shared SP_CNST_6703 @CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple1 @CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple1
53 again50 SP_CNST_6705 @CM_PaperSize_Can_LEF_Rear_Staple_And_Only_SEF
54 again52 SP_CNST_6706 @CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2 @CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2
55 again51 SP_CNST_6707 @CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2
56 again52 SP_CNST_6708 @CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2 @CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2
57 again51 SP_CNST_6709 @CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2; SP_CNST_6710 @CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2
58 rule SP_CNST_6721
59 rule SP_CNST_6652_FACEUP SP_CNST_6652_TOP SP_CNST_6652_LARGESTACK SP_CNST_6652_HCSTACK SP_CNST_6652_FACEDOWN SP_CNST_6652_MAILBIN
60 rule SP_CNST_6654_FACEUP SP_CNST_6654_TOP SP_CNST_6654_LARGESTACK SP_CNST_6654_HCSTACK SP_CNST_6654_FACEDOWN SP_CNST_6654_MAILBIN
61 rule SP_CNST_6689_FACEUP SP_CNST_6689_TOP SP_CNST_6689_LARGESTACK SP_CNST_6689_HCSTACK SP_CNST_6689_FACEDOWN SP_CNST_6689_MAILBIN
62 rule SP_CNST_6691_FACEUP SP_CNST_6691_TOP SP_CNST_6691_LARGESTACK SP_CNST_6691_HCSTACK SP_CNST_6691_FACEDOWN SP_CNST_6691_MAILBIN
63 rule SP_CNST_6724_FACEUP SP_CNST_6724_TOP SP_CNST_6724_LARGESTACK SP_CNST_6724_HCSTACK SP_CNST_6724_FACEDOWN SP_CNST_6724_MAILBIN
64 rule SP_CNST_6726_FACEUP SP_CNST_6726_TOP SP_CNST_6726_LARGESTACK SP_CNST_6726_HCSTACK SP_CNST_6726_FACEDOWN SP_CNST_6726_MAILBIN
65 rule SP_CNST_6851 SP_CNST_6852
66 rule SP_CNST_6626_2HOLES SP_CNST_7108_2HOLES
67 rule SP_CNST_6626_3HOLES SP_CNST_7108_3HOLES
68 rule SP_CNST_6626_4HOLES SP_CNST_7108_4HOLES
69 rule SP_CNST_6626_COIL SP_CNST_7108_COIL
70 rule SP_CNST_6697_2HOLES SP_CNST_7109_2HOLES
71 rule SP_CNST_6697_3HOLES SP_CNST_7109_3HOLES
72 rule SP_CNST_6697_4HOLES SP_CNST_7109_4HOLES
73 rule SP_CNST_6697_COIL SP_CNST_7109_COIL
74 rule SP_CNST_7085
75 rule SP_CNST_7087
76 again34 SP_CNST_7102 @CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2; SP_CNST_7103 @CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2
77 again33 SP_CNST_7104 @CM_PaperSize_Can_LEF_Rear_Staple; SP_CNST_7105 @CM_PaperSize_Can_SEF_Rear_Staple
78 again34 SP_CNST_7106 @CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2; SP_CNST_7107 @CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2
79 rule SP_CNST_7079
80 again51 SP_CNST_7090 @CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2; SP_CNST_7091 @CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2
81 again50 SP_CNST_7092 @CM_PaperSize_Can_LEF_Rear_Staple; SP_CNST_7093 @CM_PaperSize_Can_SEF_Rear_Staple
82 again51 SP_CNST_7094 @CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2; SP_CNST_7095 @CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2
83 rule SP_CNST_7070
84 rule SP_CNST_7074
85 again5 SP_CNST_7096 @CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2; SP_CNST_7097 @CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2
86 again6 SP_CNST_7098 @CM_PaperSize_Can_LEF_Rear_Staple; SP_CNST_7099 @CM_PaperSize_Can_SEF_Rear_Staple
87 again5 SP_CNST_7100 @CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2; SP_CNST_7101 @CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2
88 rule SP_CNST_7081
89 rule SP_CNST_7083
90 rule SP_CNST_7076
91 rule SP_CNST_7078
92 rule SP_CNST_7068
93 rule SP_CNST_7072
94 shared SP_CNST_7181_NONE @CM_PaperType_CanOutput_OutputMethod_None; SP_CNST_7181_TOP @CM_PaperType_CanOutput_OutputMethod_Top; SP_CNST_7181_LARGESTACK @CM_PaperType_CanOutput_OutputMethod_LargeStack; SP_CNST_7181_FACEUP @CM_PaperType_CanOutput_OutputMethod_FaceUp; SP_CNST_7181_FACEDOWN @CM_PaperType_CanOutput_OutputMethod_FaceDown; SP_CNST_7181_HCSTACK @CM_PaperType_CanOutput_OutputMethod_None; SP_CNST_7181_MAILBIN @CM_PaperType_CanOutput_OutputMethod_None
95 shared SP_CNST_7183_NONE @CM_PaperType_CanOutput_OutputMethod_None; SP_CNST_7183_TOP @CM_PaperType_CanOutput_OutputMethod_Top; SP_CNST_7183_LARGESTACK @CM_PaperType_CanOutput_OutputMethod_LargeStack; SP_CNST_7183_FACEUP @CM_PaperType_CanOutput_OutputMethod_FaceUp; SP_CNST_7183_FACEDOWN @CM_PaperType_CanOutput_OutputMethod_FaceDown; SP_CNST_7183_HCSTACK @CM_PaperType_CanOutput_OutputMethod_None; SP_CNST_7183_MAILBIN @CM_PaperType_CanOutput_OutputMethod_None
96 shared SP_CNST_7185_NONE @CM_PaperType_CanOutput_OutputMethod_None; SP_CNST_7185_TOP @CM_PaperType_CanOutput_OutputMethod_Top; SP_CNST_7185_LARGESTACK @CM_PaperType_CanOutput_OutputMethod_LargeStack; SP_CNST_7185_FACEUP @CM_PaperType_CanOutput_OutputMethod_FaceUp; SP_CNST_7185_FACEDOWN @CM_PaperType_CanOutput_OutputMethod_FaceDown; SP_CNST_7185_HCSTACK @CM_PaperType_CanOutput_OutputMethod_None; SP_CNST_7185_MAILBIN @CM_PaperType_CanOutput_OutputMethod_None
97 shared SP_CNST_7965_7966_7967_7968_INDEX1_2 @CM_SPPaperSize_CanSelectBy_SPPaperType_Tab; SP_CNST_7965_7966_7967_7968_OHPSHEET @CM_SPPaperSize_CanSelectBy_SPPaperType_OHP; SP_CNST_7965_7966_7967_7968_EXCEPTTHICKTYPE @CM_SPPaperSize_CanSelectBy_SPPaperType_ExceptThickType
98 rule SP_CNST_7915
99 rule SP_CNST_SC16251
100 shared SP_CNST_6624_6644_6681_THIN_PAPER Thin
101 shared SP_CNST_PaperSize_CannotInvert @CM_PaperSize_Cannot_Invert
102 shared SP_CNST_PaperType_CannotInvert @CM_PaperType_Cannot_Invert; SP_CNST_PaperType_Tab @CM_PaperType_Tab
103 shared SP_CNST_PaperType_PrePrinted @CM_PaperType_PrePrinted
)";

// Splits at any run of blanks or line breaks, so the text tables can be wrapped freely and their
// leading and trailing line breaks yield no empty word. A name must therefore not contain a blank.
// Empty text gives an empty vector.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The plug-in's data manager over the sample, recording what the checker
// asks and writes; a write of a name in `refused` is refused (nothing is
// stored).
class RecordingDataMgr : public CDataMgr {
 public:
  // Notes the write before deciding on refusal, so a refused write still shows up in `writes`.
  // That lets a test prove that the checker went on after a failure and also that the stored value
  // did not change.
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    // Only names beginning with "SP_CNST_" are noted. Ordinary settings such as Duplex stay out of
    // the log, which keeps exact comparisons and counts, such as the 244 writes of an empty-list
    // evaluation, about flags alone.
    if (feature.rfind("SP_CNST_", 0) == 0) writes.emplace_back(feature, option);
    // Returning before the base call leaves the old value in the store. Tests use this to hold a
    // flag at a value that the reset would otherwise replace with "False".
    if (refused.count(feature)) return E_FAIL;
    return CDataMgr::SetCurrentOption(feature, option);
  }
  // Notes the macro first and the feature second, then lets the real evaluation answer. Order and
  // count of the entries show when the checker evaluates: 48 entries after construction, and still
  // 48 after lookups.
  bool EvaluateMacro(const std::string& macro, const std::string& feature, std::vector<std::string>& options) override {
    macroCalls.emplace_back(macro, feature);
    return CDataMgr::EvaluateMacro(macro, feature, options);
  }
  // Notes the request and its handler, then runs the real engine, so the description's rules tied
  // to the flag take effect during the test. Replacing the base call with a plain store would
  // break the test that expects Duplex to change.
  bool TrySolveConstraintAction(const std::string& feature, const std::string& option,
                                Kppf::ICstHandler* handler) override {
    engineWrites.emplace_back(feature, option);
    handlers.push_back(handler);
    return CDataMgr::TrySolveConstraintAction(feature, option, handler);
  }
  std::string Read(const std::string& name) {
    std::string value;
    return SUCCEEDED(GetCurrentOption(name, value)) ? value : "<none>";
  }
  // The values written to `flag`, in order.
  std::vector<std::string> WritesOf(const std::string& flag) const {
    // Refused writes are part of the result, because they are logged too. The list covers the time
    // since `writes` was last cleared; after Evaluate() its first entry for a flag is the "False"
    // of the reset.
    std::vector<std::string> values;
    for (const auto& [f, v] : writes)
      if (f == flag) values.push_back(v);
    return values;
  }

  // Pairs of flag name and requested text, in call order. Setup writes land here as well, so a
  // test that compares the whole log has to clear it after its own preparations.
  Pairs writes;
  // Pairs of macro and feature. Evaluate() does not clear this log, so a second checker on the
  // same data manager would add another 48 entries.
  Pairs macroCalls;
  // Pairs of feature and option handed to the constraint engine. An empty log after a custom-size
  // test shows that its "False" was written plainly.
  Pairs engineWrites;
  // One entry for each engine request, in the same order as `engineWrites`. The two match by index
  // only until `engineWrites` is cleared, since this vector is not cleared with it; tests look at
  // the last entry.
  std::vector<Kppf::ICstHandler*> handlers;
  // Names whose plain writes fail. It stays in force until a test assigns it again, so values a
  // test wants in such a flag must be stored before the name is put here.
  std::set<std::string> refused;
};

// The sample's description with the macros and rules these tests judge by.
// Paper types that punching takes: Plain. Two holes: A4 lying across (LEF);
// A4 or A3 fed short edge first (SEF). Three, four holes and coil: A4, A3,
// Letter either way. The custom staple limits: widths 1000 to 2970 and
// lengths 1480 to 4320 (each × 100), a conflict at a width of at least
// 2100 with a length below 2970. SP_CNST_6703 set through the engine
// changes two-sided printing to None.
const char kMacros[] = R"kp(
*ConstraintMacro: CM_PaperType_CanSelectWhen_Punch
{
    *Return: LIST(Plain)
}
*ConstraintMacro: CM_PaperSize_CanSelectWhen_LEF_PunchHole2
{
    *Return: LIST(A4)
}
*ConstraintMacro: CM_PaperSize_CanSelectWhen_SEF_PunchHole2
{
    *Return: LIST(A4,A3)
}
*ConstraintMacro: CM_PaperSize_CanSelectWhen_LEF_PunchHole3
{
    *Return: LIST(A4,A3,Letter)
}
*ConstraintMacro: CM_PaperSize_CanSelectWhen_SEF_PunchHole3
{
    *Return: LIST(A4,A3,Letter)
}
*ConstraintMacro: CM_PaperSize_CanSelectWhen_LEF_PunchHole4
{
    *Return: LIST(A4,A3,Letter)
}
*ConstraintMacro: CM_PaperSize_CanSelectWhen_SEF_PunchHole4
{
    *Return: LIST(A4,A3,Letter)
}
*ConstraintMacro: CM_PaperSize_CanSelectWhen_LEF_PunchHole_Coil
{
    *Return: LIST(A4,A3,Letter)
}
*ConstraintMacro: CM_PaperSize_CanSelectWhen_SEF_PunchHole_Coil
{
    *Return: LIST(A4,A3,Letter)
}
*ConstraintMacro: CM_PaperSize_Small
{
    *Switch: Duplex
    {
        *Case: LIST(None)
        {
            *Return: LIST(A4)
        }
    }
    *Return: LIST(A3)
}
*ConstraintMacro: CM_PaperSize_Custom_CanSelectWhen_Staple
{
    *Return: "PaperSize^RANGE(100000,148000,297000,432000)^>=WIDTH(210000)^<LENGTH(297000)"
}
*ConstraintMacro: CM_Custom_AtMost
{
    *Return: "PaperSize^RANGE(0,0,500000,500000)^<=LENGTH(297000)^>WIDTH(100)"
}
*ConstraintMacro: CM_Custom_NoReturn
{
    *Switch: Duplex
    {
    }
}
*ConstraintsArray: CustomSizeConflict
{
    *Constraint: LIST(SP_CNST_6703.LIST(True),SILENTCHANGE,Duplex.None)
}
)kp";

// The flags as the description declares them: model values of any text,
// "False" until written.
std::string FlagFeatures() {
  // Builds one feature declaration for each of the names in the flag table. Without a declaration
  // a flag would read as the empty text, and since a rule goes on only at exactly "False", it
  // would never be tested and the conflict cases could not turn "True".
  std::string text;
  for (const std::string& name : Words(kFlagNames))
    text +=
        "*Feature: " + name +
        "\n{\n    *OEMDataType: TEMPORARY\n    *DataType: STR(8)\n    *InputType: Text\n    *DefaultOption: False\n}\n";
  return text;
}

// The defaults, blank and not from the inserter, make a front cover that the punch size rules
// judge. Passing "Printed" or "On" takes it out of those size rules. The two zeros are the custom
// dimensions, which do not matter for a named size.
std::unique_ptr<CSPElement> Cover(const std::string& size, const std::string& type,
                                  const std::string& printing = "Blank", const std::string& inserter = "Off",
                                  int32_t kind = kSPKindFrontCover) {
  return std::make_unique<CSP_CoverElement>("FrontOnly", size, "White", type, printing, inserter, "Millimeter", 0, 0,
                                            kind, kSPNotSelected);
}
// With the inserter at its default "Off" the insert is judged by the punch type and one-direction
// size rules; "On" leaves only the rule that looks at both feed directions together.
std::unique_ptr<CSPElement> Insert(const std::string& size, const std::string& type,
                                   const std::string& inserter = "Off") {
  return std::make_unique<CSP_InsertElement>("After", size, "White", type, inserter, "Millimeter", 1, 1, 0, 0,
                                             kSPNotSelected);
}
// Has no printing or inserter argument: the punch rules judge an exception whatever its other
// settings, so size and type alone decide the outcome.
std::unique_ptr<CSPElement> Exception(const std::string& size, const std::string& type) {
  return std::make_unique<CSP_ExceptionElement>(size, "White", type, "Millimeter", 0, 0, kSPNotSelected);
}
// Takes the length first and the width second, while a size macro's range gives the width bounds
// first. Values are unscaled: 3000 here is compared as 300000 with the macro's numbers. Swapping
// the arguments would change which limits a case exercises.
std::unique_ptr<CSPElement> CustomInsert(int32_t length, int32_t width) {
  return std::make_unique<CSP_InsertElement>("After", kSPSpecifySize, "White", "Plain", "Off", "Millimeter", 1, 1,
                                             length, width, kSPNotSelected);
}

// The flags of the punch rules and their mirrors.
bool IsPunchFlag(const std::string& flag) {
  // The first three prefixes have no trailing underscore because those flags have no suffix of
  // their own. "SP_CNST_6624" therefore also matches the thin-paper flag, so an element of type
  // "Thin" would add that flag to PunchFlagsSet().
  for (const char* prefix :
       {"SP_CNST_6624", "SP_CNST_6644", "SP_CNST_6681", "SP_CNST_6626_", "SP_CNST_6697_", "SP_CNST_6646_",
        "SP_CNST_6648_", "SP_CNST_6651_", "SP_CNST_6683_", "SP_CNST_6685_", "SP_CNST_6688_", "SP_CNST_6700_",
        "SP_CNST_7108_", "SP_CNST_7109_", "SP_CNST_7110_", "SP_CNST_7111_", "SP_CNST_7112_", "SP_CNST_7113_"}) {
    // A search that may start only at position 0 is a test for a prefix, so a number standing
    // further along in a flag's name does not count as a match.
    if (flag.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// Gives each test a fresh data manager wired to the sample model, plus access to the same key-0
// list that EvaluateRules walks. Tests change that list directly and then call Evaluate(), which
// builds a new checker each time.
class SPConstraintCheckerTest : public testing::SampleModelTest {
 protected:
  // The description has to be loaded before the data manager is wired, because the pointers handed
  // over below belong to the objects of the base fixture.
  void SetUp() override {
    // The registry is reached through a global accessor and so outlives a single test. Releasing
    // it here gives a clean start even if an earlier test left elements behind.
    ReleaseSPDisplayInfoRegistry();
    // The macros and the flag declarations go in as one text. A fatal failure inside Load ends
    // only Load itself, so this wrapper is needed to stop SetUp before it uses objects that may
    // not have been created.
    ASSERT_NO_FATAL_FAILURE(Load(kMacros + FlagFeatures()));
    // The data manager is given plain pointers obtained with get(); the base fixture keeps
    // ownership of the model manager and of the three handlers set below.
    dm_.SetDeviceModelMgr(manager_.get());
    // This handler is also the one that the custom-size test expects to find in the last recorded
    // engine request.
    dm_.SetConstraintHandler(cstHandler_.get());
    dm_.SetLayoutHandler(layout_.get());
    dm_.SetResourceHandler(resources_.get());
  }
  void TearDown() override {
    // Released before the base fixture is taken down, so that the elements of this test do not
    // remain in the global registry for the next one.
    ReleaseSPDisplayInfoRegistry();
    testing::SampleModelTest::TearDown();
  }
  // Returns a reference to the live list, looked up again at each call. Elements pushed here are
  // owned by the list, and clear() or pop_back() destroys them, so a test must not keep a pointer
  // to one across those calls.
  SPElementList& List() {
    const int32_t key = 0;
    return GetSPDisplayInfo(GetSPDisplayInfoRegistry(), &key)->Elements();
  }
  // Evaluates the key-0 list with a new checker.
  void Evaluate() {
    // Both write logs start empty, so the assertions that follow see this evaluation alone. The
    // stored flag values, `macroCalls`, `handlers` and `refused` are kept, and a refused flag can
    // thus carry an old value into the rules.
    dm_.writes.clear();
    dm_.engineWrites.clear();
    // A new checker for each run is what makes changed settings count, because the macro lists are
    // fixed at construction.
    CSPConstraintChecker checker(&dm_);
    checker.EvaluateRules();
  }
  // The punch flags that read "True".
  std::set<std::string> PunchFlagsSet() {
    // Reads the stored flag values and not the write log, so it shows the final state of the last
    // evaluation. The set drops order, which allows comparing two runs over the same elements in a
    // different order.
    std::set<std::string> set;
    for (const char* flag : SPConstraintFlags())
      if (IsPunchFlag(flag) && dm_.Read(flag) == "True") set.insert(flag);
    return set;
  }

  // A new fixture object is made for each test, so the logs, the refused names and the stored
  // values start fresh every time.
  RecordingDataMgr dm_;
};

TEST_F(SPConstraintCheckerTest, TheFlagsAreTheNamesOfTheFamilyInResetOrder) {
  const std::vector<std::string> expected = Words(kFlagNames);
  // The sizes are asserted first because the loop below indexes both sequences with the same
  // counter; a shorter span would otherwise be read past its end.
  ASSERT_EQ(expected.size(), 243u);
  ASSERT_EQ(SPConstraintFlags().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(SPConstraintFlags()[i], expected[i]) << i;
  // A set drops duplicates, so equal sizes mean that no name occurs twice. A doubled name would go
  // unnoticed by the element-wise comparison if both tables had it.
  EXPECT_EQ(std::set<std::string>(expected.begin(), expected.end()).size(), expected.size());
}

// Construction evaluates each macro once, in table order, for its own
// feature (one paper-type macro for PaperSize, three special-page size
// macros for PaperType), and nothing more.
TEST_F(SPConstraintCheckerTest, ConstructionEvaluatesTheMacrosInOrderWithTheirFeatures) {
  const std::vector<std::string> words = Words(kMacroRows);
  Pairs expected;
  // The table writes the feature first and the macro second, while the log holds the macro first,
  // so the two words are swapped. The bound `i + 1` keeps the second word inside the vector.
  for (size_t i = 0; i + 1 < words.size(); i += 2) expected.emplace_back(words[i + 1], words[i]);
  ASSERT_EQ(expected.size(), 48u);
  CSPConstraintChecker checker(&dm_);
  EXPECT_EQ(dm_.macroCalls, expected);
  // Row 11, counted from 0, is a macro with "PaperType" in its name that is evaluated for
  // PaperSize. The feature thus cannot be worked out from the macro's name, and the table has to
  // state it.
  EXPECT_EQ(dm_.macroCalls.at(11), (Pair{"@CM_PaperType_CanSelectWhen_Staple", "PaperSize"}));
  // Rows 41 to 43 are the opposite case: "SPPaperSize" in the name but PaperType as the feature.
  // Correcting either group to fit its name would change what the evaluation is asked for.
  for (size_t row : {41u, 42u, 43u}) EXPECT_EQ(dm_.macroCalls.at(row).second, "PaperType") << row;
  // Lookups read the evaluated lists, they never evaluate again.
  checker.IsInMacroList("@CM_PaperSize_Small", "A4");
  checker.IsNotInMacroList("@CM_PaperSize_Small", "A4");
  EXPECT_EQ(dm_.macroCalls.size(), 48u);
}

TEST_F(SPConstraintCheckerTest, LookupsOfListedMissingAndUnknownMacros) {
  // The two lookups are not opposites of each other. A macro with an empty list gives false and
  // true, while one without an entry gives false for both, so neither may be replaced by the
  // negation of the other.
  CSPConstraintChecker checker(&dm_);
  const struct Case {
    const char* macro;
    const char* value;
    bool in;
    bool notIn;
  } cases[] = {
      {"@CM_PaperSize_CanSelectWhen_SEF_PunchHole2", "A3", true, false},
      {"@CM_PaperSize_CanSelectWhen_SEF_PunchHole2", "Letter", false, true},
      // Exact text: case and whole name count.
      {"@CM_PaperSize_CanSelectWhen_SEF_PunchHole2", "a3", false, true},
      {"@CM_PaperSize_CanSelectWhen_SEF_PunchHole2", "A", false, true},
      {"@CM_PaperSize_CanSelectWhen_SEF_PunchHole2", "", false, true},
      // One of the 48 the description lacks: an empty list, nothing listed.
      {"@CM_PaperSize_Big", "A4", false, true},
      {"@CM_PaperSize_Big", "", false, true},
      // Not one of the 48: no entry, both false, even when the description
      // defines it.
      {"@CM_Custom_AtMost", "A4", false, false},
      {"@CM_Nothing", "A4", false, false},
      // The name is kept with its "@".
      {"CM_PaperSize_CanSelectWhen_SEF_PunchHole2", "A3", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.macro) + " " + c.value);
    EXPECT_EQ(checker.IsInMacroList(c.macro, c.value), c.in);
    EXPECT_EQ(checker.IsNotInMacroList(c.macro, c.value), c.notIn);
  }
}

// The lists are those of the settings when the checker was made: a change
// made between two lookups does not reach them; a new checker sees it.
TEST_F(SPConstraintCheckerTest, TwoLookupsSeeTheSameListWhateverChangesBetween) {
  // CM_PaperSize_Small switches on Duplex: with None it returns A4, otherwise A3. The setting must
  // be made before the checker is built, since that is the moment at which the macro is evaluated.
  ASSERT_EQ(dm_.SetCurrentOption("Duplex", "None"), S_OK);
  CSPConstraintChecker checker(&dm_);
  EXPECT_TRUE(checker.IsInMacroList("@CM_PaperSize_Small", "A4"));
  ASSERT_EQ(dm_.SetCurrentOption("Duplex", "DuplexLongEdge"), S_OK);
  EXPECT_TRUE(checker.IsInMacroList("@CM_PaperSize_Small", "A4"));
  EXPECT_FALSE(checker.IsInMacroList("@CM_PaperSize_Small", "A3"));
  // Built after the change, so its evaluation passes the None case and takes the outer return. It
  // holds A3 and not A4, while the first checker still answers from its own list.
  CSPConstraintChecker later(&dm_);
  EXPECT_TRUE(later.IsInMacroList("@CM_PaperSize_Small", "A3"));
  EXPECT_FALSE(later.IsInMacroList("@CM_PaperSize_Small", "A4"));
}

TEST_F(SPConstraintCheckerTest, ResetWritesEveryFlagFalseInOrderPastARefusedWrite) {
  // These two values must be stored before `refused` is assigned, because a refused write is not
  // stored. One flag will be refused at the reset and keep "True", the other will be cleared.
  ASSERT_EQ(dm_.SetCurrentOption("SP_CNST_6624", "True"), S_OK);
  ASSERT_EQ(dm_.SetCurrentOption("SP_CNST_6651_COIL", "True"), S_OK);
  // Refuses the first flag of the order, one in the middle and the last, so a loop that stopped at
  // the first failure would leave a visibly shorter log.
  dm_.refused = {"SP_CNST_6624", "SP_CNST_6868", "SP_CNST_PaperSize_CannotInvert"};
  CSPConstraintChecker checker(&dm_);
  // Drops the two setup writes, which went through the same log. Without this the comparison with
  // the 243 expected pairs would fail.
  dm_.writes.clear();
  checker.ResetFlags();
  Pairs expected;
  for (const std::string& name : Words(kFlagNames)) expected.emplace_back(name, "False");
  EXPECT_EQ(dm_.writes, expected);
  EXPECT_EQ(dm_.Read("SP_CNST_6651_COIL"), "False");
  EXPECT_EQ(dm_.Read("SP_CNST_6624"), "True");
}

TEST_F(SPConstraintCheckerTest, AnEmptyListLeavesEveryFlagFalseAndStillRunsTheListRule) {
  // Starts four flags at "True", among them the two that are handled outside the per-element
  // rules, so that a "False" afterwards shows a real write and not just the declared default.
  for (const char* flag : {"SP_CNST_7031", "SP_CNST_7645", "SP_CNST_6626_2HOLES", "SP_CNST_SC16251"})
    ASSERT_EQ(dm_.SetCurrentOption(flag, "True"), S_OK);
  Evaluate();
  for (const char* flag : SPConstraintFlags()) EXPECT_EQ(dm_.Read(flag), "False") << flag;
  // The reset, then the inserter rule's own "False", once, after it.
  EXPECT_EQ(dm_.WritesOf("SP_CNST_7645"), (std::vector<std::string>{"False", "False"}));
  // 243 writes come from the reset and one from the list rule. With no element, no per-element
  // rule runs and "SP_CNST_7031" is not set, so nothing else is written.
  EXPECT_EQ(dm_.writes.size(), 244u);
  EXPECT_EQ(dm_.writes.back(), (Pair{"SP_CNST_7645", "False"}));
  EXPECT_TRUE(dm_.WritesOf("SP_CNST_7031") == std::vector<std::string>{"False"});
}

TEST_F(SPConstraintCheckerTest, OneElementMarksTheListAndAConflictGoneIsCleared) {
  // An insert that conflicts with no punch rule.
  List().push_back(Insert("A4", "Plain"));
  Evaluate();
  EXPECT_EQ(dm_.Read("SP_CNST_7031"), "True");
  // The mark for a non-empty list is the last write of the evaluation, after the list rule. A rule
  // call added behind it would fail here.
  EXPECT_EQ(dm_.writes.back(), (Pair{"SP_CNST_7031", "True"}));
  EXPECT_TRUE(PunchFlagsSet().empty());

  // Letter is missing from both two-hole lists but present in the lists for three holes, four
  // holes and coil, so the two-hole flag is the one to watch. The A4 insert before it does not
  // conflict.
  List().push_back(Insert("Letter", "Plain"));
  Evaluate();
  EXPECT_EQ(dm_.Read("SP_CNST_6646_2HOLES"), "True");
  // Removes the Letter insert and leaves the A4 one. The flag was "True" after the run before, so
  // its return to "False" depends on the reset at the start of the next evaluation.
  List().pop_back();
  Evaluate();
  EXPECT_EQ(dm_.Read("SP_CNST_6646_2HOLES"), "False");
  EXPECT_EQ(dm_.Read("SP_CNST_7110_2HOLES"), "False");
  List().clear();
  Evaluate();
  EXPECT_EQ(dm_.Read("SP_CNST_7031"), "False");
}

// The step table against the order written out above: each step's calls
// with their flags and arguments, a rule of its own for "rule" steps, a
// body no earlier step used for "shared" steps, and the body of step N for
// "againN" steps.
TEST_F(SPConstraintCheckerTest, TheStepTableIsTheOrderOfTheRules) {
  // One expected call. A "rule" line of the table becomes a single entry that holds all its flags;
  // a "shared" or "again" line becomes one entry for each group between semicolons.
  struct Expected {
    int32_t step;
    std::string kind;
    std::vector<std::string> words;  // the flags, or a group's flag and arguments
  };
  std::vector<Expected> expected;
  std::istringstream lines(kSteps);
  for (std::string line; std::getline(lines, line);) {
    // The raw text begins with a line break, so the first line read is empty and has to be skipped
    // before a step number is looked for.
    if (line.empty()) continue;
    std::istringstream in(line);
    int32_t step = 0;
    std::string kind;
    in >> step >> kind;
    std::string rest;
    // Takes what is left of the line after the step and the kind. Its leading blank does no harm,
    // since Words drops it.
    std::getline(in, rest);
    if (kind == "rule") {
      expected.push_back({step, kind, Words(rest)});
      continue;
    }
    std::istringstream groups(rest);
    for (std::string group; std::getline(groups, group, ';');) expected.push_back({step, kind, Words(group)});
  }
  // Counts calls, not steps: step 4, for instance, has three groups and gives three calls. This
  // also guards the test's own parsing before the entries are matched by index.
  ASSERT_EQ(expected.size(), 158u);
  const auto calls = SPRuleCalls();
  ASSERT_EQ(calls.size(), expected.size());

  // Three records drive the body checks: the body of each step met so far, the bodies used by
  // shared steps, and all bodies seen up to now. They fill up in table order, so "againN" can only
  // refer to an earlier step.
  std::map<int32_t, SPRuleBody> bodyOfStep;
  std::set<SPRuleBody> sharedBodies, seen;
  std::set<int32_t> steps;
  for (size_t i = 0; i < calls.size(); ++i) {
    const SPRuleCall& call = calls[i];
    const Expected& e = expected[i];
    SCOPED_TRACE("call " + std::to_string(i) + " of step " + std::to_string(e.step));
    EXPECT_EQ(call.step, e.step);
    steps.insert(call.step);
    // Collects the flags that are not null from the seven slots, so a call with fewer flags
    // compares equal to its shorter list of words.
    std::vector<std::string> flags;
    for (const char* f : call.flags)
      if (f) flags.emplace_back(f);
    // A body may serve several "rule" steps, as the one-direction punch series do with one step
    // for each suffix, so no new body is demanded here. It only must not be a body that a shared
    // step has used.
    if (e.kind == "rule") {
      EXPECT_EQ(flags, e.words);
      EXPECT_EQ(call.first, nullptr);
      EXPECT_EQ(call.second, nullptr);
      EXPECT_EQ(sharedBodies.count(call.body), 0u);
    } else {
      // Each group needs a flag and at least one argument. The assertion ends the test before the
      // second word is read from a line that lacks it.
      ASSERT_GE(e.words.size(), 2u);
      EXPECT_EQ(flags, std::vector<std::string>{e.words[0]});
      // A null argument is compared as empty text, because building a string from a null pointer
      // is not allowed. The second argument is then expected to be empty unless the group has a
      // third word.
      EXPECT_EQ(call.first ? call.first : "", e.words[1]);
      EXPECT_EQ(call.second ? call.second : "", e.words.size() > 2 ? e.words[2] : "");
      if (e.kind == "shared") {
        // The first group of a "shared" step has to bring a body not seen before, in a rule step
        // or in a shared one. Later groups of the same step have to repeat that body.
        if (!bodyOfStep.count(e.step))
          EXPECT_EQ(seen.count(call.body), 0u) << "a new body";
        else
          EXPECT_EQ(call.body, bodyOfStep[e.step]);
      } else {
        // "again" has five letters, so the rest is the step number: "again33" gives 33. The
        // assertion below stops the test if that step has not come up yet, before the map is
        // indexed with it.
        const int32_t of = std::stoi(e.kind.substr(5));
        ASSERT_TRUE(bodyOfStep.count(of)) << e.kind;
        EXPECT_EQ(call.body, bodyOfStep[of]);
      }
      sharedBodies.insert(call.body);
    }
    // Stored only at the first call of a step, and only after the checks above, which rely on the
    // step being absent until then.
    if (!bodyOfStep.count(e.step)) bodyOfStep[e.step] = call.body;
    EXPECT_EQ(call.body, bodyOfStep[e.step]) << "one body per step";
    seen.insert(call.body);
  }
  // 103 different whole numbers with the smallest 1 and the largest 103 leave no gap, so these
  // three checks together show that each step has at least one call.
  EXPECT_EQ(steps.size(), 103u);
  EXPECT_EQ(*steps.begin(), 1);
  EXPECT_EQ(*steps.rbegin(), 103);
  // Every flag a call names is one of the family.
  const std::set<std::string> family(SPConstraintFlags().begin(), SPConstraintFlags().end());
  for (const SPRuleCall& call : calls)
    for (const char* f : call.flags) {
      if (f) {
        EXPECT_EQ(family.count(f), 1u) << f;
      }
    }
}

// The punch rules over single elements: which punch flags (and mirrors)
// read "True" after the evaluation.
TEST_F(SPConstraintCheckerTest, PunchRulesOverSingleElements) {
  using Set = std::set<std::string>;
  struct Case {
    const char* what;
    std::unique_ptr<CSPElement> element;
    Set flags;
  };
  // Filled with push_back because each case owns its element through a unique_ptr: an initializer
  // list would have to copy the cases, which such a member does not allow.
  std::vector<Case> cases;
  // A3 is missing from the LEF two-hole list, which holds only A4, but is in the SEF one. So one
  // direction conflicts with its mirror, while the rule for neither direction finds A3 in one list
  // and stays quiet.
  cases.push_back({"a blank cover whose size only the SEF two-hole list allows",
                   Cover("A3", "Plain"),
                   {"SP_CNST_6626_2HOLES", "SP_CNST_7108_2HOLES"}});
  cases.push_back({"a blank back cover likewise",
                   Cover("A3", "Plain", "Blank", "Off", kSPKindBackCover),
                   {"SP_CNST_6626_2HOLES", "SP_CNST_7108_2HOLES"}});
  cases.push_back({"a blank cover from the inserter", Cover("Letter", "Thick", "Blank", "On"), {}});
  // Letter would fail the two-hole lists, yet only the type flag is set: a printed cover is left
  // out of the size series, while its type Thick is still checked against the list that holds
  // Plain.
  cases.push_back({"a printed cover", Cover("Letter", "Thick", "Printed"), {"SP_CNST_6624"}});
  cases.push_back({"a printed cover from the inserter", Cover("Letter", "Thick", "Printed", "On"), {}});
  // B5 is in none of the lists, so all four suffixes conflict in both directions: 8 flags, their 8
  // mirrors and the 4 flags for neither direction make 20. Plain is allowed, so the type flag is
  // missing.
  cases.push_back({"a blank cover of a size no list holds",
                   Cover("B5", "Plain"),
                   {"SP_CNST_6626_2HOLES", "SP_CNST_6626_3HOLES", "SP_CNST_6626_4HOLES", "SP_CNST_6626_COIL",
                    "SP_CNST_7108_2HOLES", "SP_CNST_7108_3HOLES", "SP_CNST_7108_4HOLES", "SP_CNST_7108_COIL",
                    "SP_CNST_6697_2HOLES", "SP_CNST_6697_3HOLES", "SP_CNST_6697_4HOLES", "SP_CNST_6697_COIL",
                    "SP_CNST_7109_2HOLES", "SP_CNST_7109_3HOLES", "SP_CNST_7109_4HOLES", "SP_CNST_7109_COIL",
                    "SP_CNST_6700_2HOLES", "SP_CNST_6700_3HOLES", "SP_CNST_6700_4HOLES", "SP_CNST_6700_COIL"}});
  // Being fed from the inserter switches off the type rule and both one-direction series. The rule
  // for neither direction still runs, and Letter is in neither two-hole list, which leaves a
  // single flag.
  cases.push_back({"an insert from the inserter", Insert("Letter", "Thick", "On"), {"SP_CNST_6651_2HOLES"}});
  // The same paper without the inserter gives six flags: the type, one two-hole flag with its
  // mirror for each direction, and the flag for neither direction. Letter is in the lists of the
  // other suffixes.
  cases.push_back({"an insert",
                   Insert("Letter", "Thick"),
                   {"SP_CNST_6644", "SP_CNST_6646_2HOLES", "SP_CNST_7110_2HOLES", "SP_CNST_6648_2HOLES",
                    "SP_CNST_7111_2HOLES", "SP_CNST_6651_2HOLES"}});
  // Matches the insert case flag for flag in the exception's own number series, which shows that
  // the two kinds do not write into each other's flags.
  cases.push_back({"an exception",
                   Exception("Letter", "Thick"),
                   {"SP_CNST_6681", "SP_CNST_6683_2HOLES", "SP_CNST_7112_2HOLES", "SP_CNST_6685_2HOLES",
                    "SP_CNST_7113_2HOLES", "SP_CNST_6688_2HOLES"}});
  // A custom size is looked up by its name like any other.
  cases.push_back({"a custom-size exception",
                   Exception(kSPSpecifySize, "Plain"),
                   {"SP_CNST_6683_2HOLES", "SP_CNST_6683_3HOLES", "SP_CNST_6683_4HOLES", "SP_CNST_6683_COIL",
                    "SP_CNST_7112_2HOLES", "SP_CNST_7112_3HOLES", "SP_CNST_7112_4HOLES", "SP_CNST_7112_COIL",
                    "SP_CNST_6685_2HOLES", "SP_CNST_6685_3HOLES", "SP_CNST_6685_4HOLES", "SP_CNST_6685_COIL",
                    "SP_CNST_7113_2HOLES", "SP_CNST_7113_3HOLES", "SP_CNST_7113_4HOLES", "SP_CNST_7113_COIL",
                    "SP_CNST_6688_2HOLES", "SP_CNST_6688_3HOLES", "SP_CNST_6688_4HOLES", "SP_CNST_6688_COIL"}});
  cases.push_back({"paper types differing in case", Exception("A4", "plain"), {"SP_CNST_6681"}});
  cases.push_back({"an element that conflicts with nothing", Exception("A4", "Plain"), {}});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    List().clear();
    // The element moves into the list and the case's pointer becomes null. Clearing the list first
    // destroys the element of the case before, so each evaluation sees just one.
    List().push_back(std::move(c.element));
    Evaluate();
    EXPECT_EQ(PunchFlagsSet(), c.flags);
  }
}

// The conflicts of several elements add up, whatever their order; a flag
// that reads "True" is not searched again.
TEST_F(SPConstraintCheckerTest, ElementsAddUpAndAFoundConflictIsNotSearchedAgain) {
  // Both inserts are Thick and both miss the LEF two-hole list, so each would set the same flags.
  // B5 also misses the three-hole list, and the A3 cover adds a conflict of another series.
  List().push_back(Insert("Letter", "Thick"));
  List().push_back(Insert("B5", "Thick"));
  List().push_back(Cover("A3", "Plain"));
  Evaluate();
  const std::set<std::string> forward = PunchFlagsSet();
  // One "False" from the reset and one "True" from the first conflicting insert. The second insert
  // finds the flag at "True" and writes nothing; testing again would show as a third entry.
  EXPECT_EQ(dm_.WritesOf("SP_CNST_6644"), (std::vector<std::string>{"False", "True"}));
  EXPECT_EQ(dm_.WritesOf("SP_CNST_6646_2HOLES"), (std::vector<std::string>{"False", "True"}));
  // Now the cover comes first and the Letter insert last. The log changes with the order, but the
  // final set of flags must not, so only the sets are compared.
  List().reverse();
  Evaluate();
  EXPECT_EQ(PunchFlagsSet(), forward);
  EXPECT_EQ(forward.count("SP_CNST_6646_3HOLES"), 1u);  // B5 only
  EXPECT_EQ(forward.count("SP_CNST_6626_2HOLES"), 1u);  // the cover
}

// The mirrors of the cover series are written for every element, those of
// the other series only after a test.
TEST_F(SPConstraintCheckerTest, MirrorsFollowTheirFlags) {
  List().push_back(Insert("A4", "Plain"));
  List().push_back(Exception("A4", "Plain"));
  Evaluate();
  // One write comes from the reset and one for each of the two elements, although neither is a
  // cover. The mirror is copied from its flag even when the element is not judged.
  EXPECT_EQ(dm_.WritesOf("SP_CNST_7108_2HOLES"), (std::vector<std::string>{"False", "False", "False"}));
  // The reset and one copy after the insert was tested. The exception adds nothing here, because
  // this series does not touch its mirror for an element of another kind.
  EXPECT_EQ(dm_.WritesOf("SP_CNST_7110_2HOLES"), (std::vector<std::string>{"False", "False"}));
  EXPECT_EQ(dm_.WritesOf("SP_CNST_7112_2HOLES"), (std::vector<std::string>{"False", "False"}));
  // Without an element of a series' kind, the series and its mirror stay
  // "False".
  for (const char* flag : {"SP_CNST_6626_2HOLES", "SP_CNST_7108_2HOLES", "SP_CNST_6700_COIL", "SP_CNST_6624"})
    EXPECT_EQ(dm_.Read(flag), "False") << flag;
}

// A rule tests only when its flag reads exactly "False": a flag that reads
// the empty text or another spelling (its reset refused here) is never
// tested; its mirror copies what the flag reads.
TEST_F(SPConstraintCheckerTest, OnlyAFlagReadingFalseIsTested) {
  // Both values are stored before the names are refused, and the refusal then keeps the reset from
  // replacing them. This is how the rules come to meet a flag that reads neither "True" nor
  // "False".
  ASSERT_EQ(dm_.SetCurrentOption("SP_CNST_6626_2HOLES", ""), S_OK);
  ASSERT_EQ(dm_.SetCurrentOption("SP_CNST_6644", "false"), S_OK);
  dm_.refused = {"SP_CNST_6626_2HOLES", "SP_CNST_6644"};
  List().push_back(Cover("A3", "Plain"));
  List().push_back(Insert("Letter", "Thick"));
  Evaluate();
  EXPECT_EQ(dm_.Read("SP_CNST_6626_2HOLES"), "");
  // The reset of the mirror is not refused and gives the first "False". Then each of the two
  // elements copies the flag's empty text into it, so the mirror ends empty too, although an A3
  // cover would normally conflict.
  EXPECT_EQ(dm_.WritesOf("SP_CNST_7108_2HOLES"), (std::vector<std::string>{"False", "", ""}));
  EXPECT_EQ(dm_.Read("SP_CNST_7108_2HOLES"), "");
  EXPECT_EQ(dm_.Read("SP_CNST_6644"), "false");
  // A different flag of the same insert still works: Letter is not in the LEF two-hole list. The
  // block is therefore tied to the single flag and does not stop the other rules for that element.
  EXPECT_EQ(dm_.Read("SP_CNST_6646_2HOLES"), "True");
}

TEST_F(SPConstraintCheckerTest, ThinPaperIsTheExactType) {
  // Holds a function and not an element, because the table is const and a unique_ptr could not be
  // moved out of it. Each case makes its element just before it is used.
  const struct Case {
    std::function<std::unique_ptr<CSPElement>()> make;
    const char* result;
  } cases[] = {
      {[] { return Cover("A4", "Thin", "Printed", "On"); }, "True"},
      {[] { return Insert("A4", "Thin", "On"); }, "True"},
      {[] { return Exception("A4", "Thin"); }, "True"},
      {[] { return Exception("A4", "thin"); }, "False"},
      {[] { return Exception("A4", "Thin "); }, "False"},
  };
  for (const Case& c : cases) {
    // Needed so that an element of type "Thin" from an earlier case cannot set the flag again for
    // the cases that expect "False".
    List().clear();
    List().push_back(c.make());
    Evaluate();
    EXPECT_EQ(dm_.Read("SP_CNST_6624_6644_6681_THIN_PAPER"), c.result) << List().front()->GetPaperType();
  }
}

// ---------------------------------------------------------------- custom sizes

TEST_F(SPConstraintCheckerTest, CustomSizesAgainstTheStapleLimits) {
  // Sizes are multiplied by 100 before the comparison. For 2969 x 2100, 296900 is below 297000 and
  // 210000 reaches 210000, so both conditions hold and it conflicts. At 2970 x 2100 the length is
  // 297000, not below the limit, and there is no conflict.
  const struct Case {
    int32_t length, width;
    const char* result;
  } cases[] = {
      // The bounds are in range; in range it conflicts only when the width
      // is at least 2100 and the length below 2970.
      {4320, 1000, "False"},
      {1480, 1000, "False"},
      {3000, 2970, "False"},
      {1480, 2970, "True"},
      {2000, 2500, "True"},
      {2969, 2100, "True"},
      {2970, 2100, "False"},
      {2000, 2099, "False"},
      // Out of range.
      {4321, 1500, "True"},
      {1479, 1500, "True"},
      {2000, 999, "True"},
      {2000, 2971, "True"},
      {-1, 1500, "True"},
      // Large sizes are compared in 64 bits: × 100 in 32 bits would wrap to
      // a length in range (200004) with a width that holds no condition.
      {42951673, 2000, "True"},
      {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), "True"},
      {std::numeric_limits<int32_t>::min(), 1500, "True"},
  };
  // One checker serves all cases, since the custom-size macro is not among the 48 lists held in
  // its map; its text is read from the description when the size is tested.
  CSPConstraintChecker checker(&dm_);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " x " + std::to_string(c.width));
    ASSERT_EQ(dm_.SetCurrentOption("SP_CNST_6662", "False"), S_OK);
    // Cleared for each case so that the exact comparison below sees one request at most. The
    // handlers are left alone, which is why only the last of them is checked.
    dm_.engineWrites.clear();
    auto element = CustomInsert(c.length, c.width);
    checker.FlagCustomSize(element.get(), "SP_CNST_6662", "@CM_PaperSize_Custom_CanSelectWhen_Staple");
    EXPECT_EQ(dm_.Read("SP_CNST_6662"), c.result);
    // A conflict goes through the engine with the data manager's constraint
    // side; no conflict is a plain "False".
    if (std::string(c.result) == "True") {
      EXPECT_EQ(dm_.engineWrites, (Pairs{{"SP_CNST_6662", "True"}}));
      EXPECT_EQ(dm_.handlers.back(), cstHandler_.get());
    } else {
      EXPECT_TRUE(dm_.engineWrites.empty());
      EXPECT_EQ(dm_.writes.back(), (Pair{"SP_CNST_6662", "False"}));
    }
  }
}

TEST_F(SPConstraintCheckerTest, CustomSizeLimitsOfOtherShapes) {
  // For 2970 x 2, the length 297000 is at most 297000 and the width 200 is above 100, so both
  // conditions hold. A length of 2971 gives 297100 and breaks the first; a width of 1 gives 100
  // and breaks the second.
  const struct Case {
    const char* macro;
    int32_t length, width;
    const char* result;
  } cases[] = {
      // "<=" on the length is tested as such; ">" on the width by the
      // operator.
      {"@CM_Custom_AtMost", 2970, 2, "True"},
      {"@CM_Custom_AtMost", 2971, 2, "False"},
      {"@CM_Custom_AtMost", 2970, 1, "False"},
      // A macro the description lacks, or one without a "*Return:": every
      // limit 0, so every size above 0 conflicts and 0 x 0 does not.
      {"@CM_Custom_Missing", 1, 0, "True"},
      {"@CM_Custom_Missing", 0, 1, "True"},
      {"@CM_Custom_Missing", 0, 0, "False"},
      {"@CM_Custom_NoReturn", 10, 10, "True"},
      {"@CM_Custom_NoReturn", 0, 0, "False"},
  };
  CSPConstraintChecker checker(&dm_);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.macro) + " " + std::to_string(c.length) + " x " + std::to_string(c.width));
    ASSERT_EQ(dm_.SetCurrentOption("SP_CNST_6662", "False"), S_OK);
    auto element = CustomInsert(c.length, c.width);
    checker.FlagCustomSize(element.get(), "SP_CNST_6662", c.macro);
    EXPECT_EQ(dm_.Read("SP_CNST_6662"), c.result);
  }
  // No element: nothing at all.
  dm_.writes.clear();
  // The null check has to come before any write. Even the plain "False" of a fitting size must not
  // appear, hence the cleared log.
  checker.FlagCustomSize(nullptr, "SP_CNST_6662", "@CM_Custom_Missing");
  EXPECT_TRUE(dm_.writes.empty());
}

// A conflict written through the engine acts at once: the description's
// rule on the flag changes two-sided printing as the flag is set.
TEST_F(SPConstraintCheckerTest, ACustomSizeConflictActsThroughTheEngine) {
  ASSERT_EQ(dm_.SetCurrentOption("Duplex", "DuplexLongEdge"), S_OK);
  ASSERT_EQ(dm_.SetCurrentOption("SP_CNST_6703", "False"), S_OK);
  CSPConstraintChecker checker(&dm_);
  // 3000 x 1500 becomes 300000 by 150000: inside the range, with a width below 210000, so there is
  // no conflict. The rule tied to the flag reacts to "True" only, and Duplex keeps its value.
  auto fits = CustomInsert(3000, 1500);
  checker.FlagCustomSize(fits.get(), "SP_CNST_6703", "@CM_PaperSize_Custom_CanSelectWhen_Staple");
  EXPECT_EQ(dm_.Read("Duplex"), "DuplexLongEdge");
  // The length becomes 500000, above the maximum of 432000, so the size is out of range and "True"
  // goes through the engine. A plain write would set the flag too, but the change of Duplex
  // expected below is what tells the two apart.
  auto conflicting = CustomInsert(5000, 1500);
  checker.FlagCustomSize(conflicting.get(), "SP_CNST_6703", "@CM_PaperSize_Custom_CanSelectWhen_Staple");
  EXPECT_EQ(dm_.Read("SP_CNST_6703"), "True");
  EXPECT_EQ(dm_.Read("Duplex"), "None");
}

// The staple forms: a fixed size by its list, a custom size by the staple
// limits.
TEST_F(SPConstraintCheckerTest, StapleTestsSendCustomSizesToTheLimits) {
  CSPConstraintChecker checker(&dm_);
  // The two-hole punch lists serve as the fixed-size lists because their contents are known here:
  // LEF holds A4, SEF holds A4 and A3. A3 thus conflicts with the LEF list alone and fits when
  // either feed direction will do.
  const std::string lef = "@CM_PaperSize_CanSelectWhen_LEF_PunchHole2";
  const std::string sef = "@CM_PaperSize_CanSelectWhen_SEF_PunchHole2";
  const struct Case {
    std::function<std::unique_ptr<CSPElement>()> make;
    bool either;
    const char* result;
  } cases[] = {
      {[] { return Insert("A3", "Plain"); }, false, "True"},
      {[] { return Insert("A4", "Plain"); }, false, "False"},
      {[] { return Insert("A3", "Plain"); }, true, "False"},
      {[] { return Insert("Letter", "Plain"); }, true, "True"},
      // "SpecifySize" is in no list, but only its dimensions count.
      {[] { return CustomInsert(3000, 1500); }, false, "False"},
      {[] { return CustomInsert(3000, 1500); }, true, "False"},
      {[] { return CustomInsert(5000, 1500); }, true, "True"},
  };
  for (const Case& c : cases) {
    // A fixed size that fits writes nothing at all, so a "True" left by the case before would stay
    // and be taken for this one's result.
    ASSERT_EQ(dm_.SetCurrentOption("SP_CNST_6621", "False"), S_OK);
    auto element = c.make();
    SCOPED_TRACE(element->GetPaperSize() + (c.either ? " either" : " one"));
    if (c.either)
      checker.FlagStapleSizeEitherFeed(element.get(), "SP_CNST_6621", lef, sef);
    else
      checker.FlagStapleSize(element.get(), "SP_CNST_6621", lef);
    EXPECT_EQ(dm_.Read("SP_CNST_6621"), c.result);
  }
  // Neither list: both macros must be held.
  ASSERT_EQ(dm_.SetCurrentOption("SP_CNST_6621", "False"), S_OK);
  auto b5 = Insert("B5", "Plain");
  // B5 is not in the LEF list, but the second macro has no entry in the checker, and without both
  // entries no conflict is reported. The next call uses a macro that has an entry with an empty
  // list, and there B5 does conflict.
  checker.FlagSizeInNeitherList(b5.get(), "SP_CNST_6621", lef, "@CM_Custom_AtMost");
  EXPECT_EQ(dm_.Read("SP_CNST_6621"), "False");
  checker.FlagSizeInNeitherList(b5.get(), "SP_CNST_6621", lef, "@CM_PaperSize_Big");
  EXPECT_EQ(dm_.Read("SP_CNST_6621"), "True");
}

// ---------------------------------------------------------------- the size macro reader

TEST(SPSizeMacroText, ConditionsAndRanges) {
  // Every field starts with a value of its own, so the expected results can tell a field that was
  // left alone from one that was set to 0. With a record of zeros, "kept" and "read as 0" would
  // look the same.
  SPSizeMacroLimits handed;
  handed.range = {1, 2, 3, 4};
  handed.widthLimit = 7;
  handed.widthOperator = ">";
  handed.lengthLimit = 8;
  handed.lengthOperator = "<";
  // In "X^RANGE^>WIDTH(3)" the first parenthesised list is "(3)", so it fills the range as 3,0,0,0
  // and is then read again as the width condition. In "^<WIDTH(4^>LENGTH(5)" the text up to ")" is
  // one condition, which names WIDTH and takes 4; the length stays at 8.
  const struct Case {
    const char* text;
    SPSizeMacroLimits result;
  } cases[] = {
      {"PaperSize^RANGE(1000,1480,2970,4320)^>=WIDTH(2100)^<LENGTH(2970)",
       {{1000, 1480, 2970, 4320}, 2100, 2970, ">=", "<"}},
      {"PaperSize^RANGE(1000,1480,2970,4320)^>=WIDTH(2100)^<LENGTH(2970)-Only A4 - and more words",
       {{1000, 1480, 2970, 4320}, 2100, 2970, ">=", "<"}},
      // The later condition on a dimension wins.
      {"X^R(0,0,0,0)^>WIDTH(10)^<=WIDTH(20)", {{0, 0, 0, 0}, 20, 8, "<=", "<"}},
      // A condition that starts with "=" is ignored, as one naming neither
      // dimension; one naming both is a width condition.
      {"X^R(5,6,7,8)^=LENGTH(5)^>=DEPTH(9)^<=LENGTH WIDTH(3)", {{5, 6, 7, 8}, 3, 8, "<=", "<"}},
      // Without "^" the text starts at the beginning.
      {"RANGE( 11, +12 ,13,14x)", {{11, 12, 13, 14}, 7, 8, ">", "<"}},
      // A "-" anywhere after the first "^" starts the remainder, a sign
      // too: the range loses its ")".
      {"RANGE(11,-12,13,14)", {{1, 2, 3, 4}, 7, 8, ">", "<"}},
      // A "-" before the first "^" is no remainder.
      {"A-B^R(1,2,3,40)^<LENGTH(9)", {{1, 2, 3, 40}, 7, 9, ">", "<"}},
      // A negative number starts the remainder: the condition loses its ")".
      {"X^R(1,2,3,4)^>=WIDTH(-5)", {{1, 2, 3, 4}, 7, 8, ">", "<"}},
      // Numbers the list lacks read 0; text without "(" keeps the range;
      // the range is the first parenthesised list wherever it stands.
      {"X^R(9,8)^<=WIDTH()", {{9, 8, 0, 0}, 0, 8, "<=", "<"}},
      {"X^RANGE", {{1, 2, 3, 4}, 7, 8, ">", "<"}},
      {"X^RANGE^>WIDTH(3)", {{3, 0, 0, 0}, 3, 8, ">", "<"}},
      {"", {{1, 2, 3, 4}, 7, 8, ">", "<"}},
      // A condition runs to the next ")", over a "^"; a "^" without a ")"
      // after it ends the scan.
      {"X^R(1,1,1,1)^<WIDTH(4^>LENGTH(5)", {{1, 1, 1, 1}, 4, 8, "<", "<"}},
      {"X^R(1,1,1,1)^<WIDTH(4", {{1, 1, 1, 1}, 7, 8, ">", "<"}},
      // Numbers beyond 32 bits are held at the ends.
      {"X^R(99999999999,1,0,0)", {{2147483647, 1, 0, 0}, 7, 8, ">", "<"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case starts from a new copy, since the parser changes only the fields it finds values
    // for and would otherwise carry results from one text into the next.
    SPSizeMacroLimits limits = handed;
    ParseSizeMacroText(c.text, limits);
    EXPECT_EQ(limits.range, c.result.range);
    EXPECT_EQ(limits.widthLimit, c.result.widthLimit);
    EXPECT_EQ(limits.lengthLimit, c.result.lengthLimit);
    EXPECT_EQ(limits.widthOperator, c.result.widthOperator);
    EXPECT_EQ(limits.lengthOperator, c.result.lengthOperator);
  }
}

TEST(SPSizeMacroText, NumbersInParentheses) {
  // The search for ")" starts after the first "(", so ")(5)" gives 5, and "(+7" is read to its
  // end. The lowest value is written as -2147483647 - 1 because 2147483648 does not fit a 32-bit
  // int before the minus sign is applied.
  const struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"WIDTH(2100)", 2100},
      {"x( -12y)", -12},
      {"(+7", 7},
      {"(abc)", 0},
      {"no number", 0},
      {"(1)(2)", 1},
      {")(5)", 5},
      {"(2147483648)", 2147483647},
      {"(-99999999999)", -2147483647 - 1},
  };
  for (const Case& c : cases) EXPECT_EQ(CSPConstraintChecker::ReadParenthesisedNumber(c.text), c.value) << c.text;
}

TEST(SPSizeMacroText, CompareWithOperator) {
  // Only the three operators ">=", ">" and "<" are compared. "<=" with limit 10 and value 99
  // answers true like any unknown text, so a new caller has to deal with "<=" itself. The blank in
  // "> " is enough to make it unknown, and the last case needs 64 bits.
  const struct Case {
    const char* op;
    int64_t limit, value;
    bool result;
  } cases[] = {
      {">=", 10, 10, true},
      {">=", 10, 9, false},
      {">", 10, 10, false},
      {">", 10, 11, true},
      {"<", 10, 9, true},
      {"<", 10, 10, false},
      {"<=", 10, 99, true},
      {"", 10, -99, true},
      {"=", 10, 3, true},
      {"> ", 10, 3, true},
      {">", 1, int64_t{1} << 40, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompareWithOperator(c.op, c.limit, c.value), c.result) << c.op << " " << c.limit << " " << c.value;
}

// Through the description: the first "*Return:" of the top-level macro;
// a macro or a return that is not there leaves the record as handed in.
TEST_F(SPConstraintCheckerTest, TheReaderFindsTheMacroInTheDescription) {
  CSPConstraintChecker checker(&dm_);
  SPSizeMacroLimits limits;
  checker.ReadSizeMacro("@CM_PaperSize_Custom_CanSelectWhen_Staple", limits);
  // These numbers are already in the scale of the macro; the reader does not multiply them. The
  // range is in the order minimum width, minimum length, maximum width, maximum length.
  EXPECT_EQ(limits, (SPSizeMacroLimits{{100000, 148000, 297000, 432000}, 210000, 297000, ">=", "<"}));
  // Filled with values that none of the texts would give, so equality afterwards shows that the
  // reader touched no field, not even an operator.
  SPSizeMacroLimits handed{{1, 2, 3, 4}, 5, 6, ">", "<="};
  // Covers a name that is not in the description, a macro that has a switch but no return, and two
  // names with nothing left once the first character is gone.
  for (const char* macro : {"@CM_Custom_Missing", "@CM_Custom_NoReturn", "", "@"}) {
    SPSizeMacroLimits kept = handed;
    checker.ReadSizeMacro(macro, kept);
    EXPECT_EQ(kept, handed) << macro;
  }
  // The name loses exactly its first character.
  SPSizeMacroLimits other;
  // The first character is dropped without looking at it, so the "X" is treated like an "@" and
  // the macro is found. A caller that passes a name without the prefix would lose its first letter
  // and find nothing.
  checker.ReadSizeMacro("XCM_Custom_AtMost", other);
  EXPECT_EQ(other.lengthOperator, "<=");
}

}  // namespace
}  // namespace sheetui
