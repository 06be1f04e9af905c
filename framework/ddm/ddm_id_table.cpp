/*
 * Holds a constant table that maps DDM ids to the adapter classes answering them, plus a short
 * list of ids that some of those classes read through the description instead. The two getters
 * hand out views of the arrays without copying, and the lookup scans the main table for the rows
 * covering one id. The code here does not evaluate a row's condition or extra rule, so a caller
 * that wants the class for a particular device must filter the rows itself. Both arrays are
 * constant and live for the whole program, so returned views and pointers stay valid.
 */
#include "framework/ddm/ddm_id_table.h"

#include <iterator>

namespace Kppf {

namespace {

using C = DdmRowCondition;
using V = DdmIdValue;
using X = DdmIdExtra;
// Value for the readOnly column. Mark a row RO only when its class answers a write with S_OK and
// leaves the value alone, because the registry test writes to the RO rows that exist on its
// devices and expects exactly that.
constexpr bool RO = true;
// Value for the readOnly column of ids whose adapter takes writes. The read-only test skips these
// rows.
constexpr bool RW = false;

// Columns follow the member order of DdmIdEntry, and both ends of a run are inclusive: 392 to 403
// is twelve ids, 5889 to 5928 is forty. Keep rows ascending by first id. Two rows may share an id
// only when their conditions exclude each other, as 262 does with kNotPS and kPS, and 4357 with
// the two family conditions. The condition must equal the one in the class's registration row, so
// changing one side means changing the other. A class may fill several rows; textLength stays 0
// unless the value is kText.
const DdmIdEntry kDdmIdTable[] = {
    {1, 1, "CDdmAdpt_DeviceName", "device name", V::kText, 32, RO, C::kAlways, X::kNone},
    {2, 2, "CDdmAdpt_SpecVersion", "specification version", V::kInteger, 0, RO, C::kAlways, X::kNone},
    {3, 3, "CDdmAdpt_DMDriverVersion", "DEVMODE driver version field", V::kInteger, 0, RO, C::kAlways, X::kNone},
    {6, 6, "CDdmAdpt_DMFields", "DEVMODE field mask", V::kInteger, 0, RW, C::kAlways, X::kNone},
    {8, 8, "CDdmAdpt_RequisiteFeatures", "PaperSize", V::kInteger, 0, RO, C::kNotPS, X::kFeatureUnmapped},
    {9, 9, "CDdmAdpt_PaperWidthLength", "DEVMODE paper length", V::kInteger, 0, RW, C::kAlways, X::kNone},
    {10, 10, "CDdmAdpt_PaperWidthLength", "DEVMODE paper width", V::kInteger, 0, RW, C::kAlways, X::kNone},
    {14, 14, "CDdmAdpt_PrintQuality", "DEVMODE print quality and Y resolution, packed", V::kInteger, 0, RW,
     C::kAlways, X::kNone},
    {19, 19, "CDdmAdpt_FormName", "DEVMODE form name", V::kText, 32, RW, C::kAlways, X::kNone},
    {20, 20, "CDdmAdpt_ResolutionPQYR", "DEVMODE print quality", V::kInteger, 0, RW, C::kAlways, X::kNone},
    {21, 21, "CDdmAdpt_ResolutionPQYR", "DEVMODE Y resolution", V::kInteger, 0, RW, C::kAlways, X::kNone},
    {257, 257, "CDdmAdpt_DMStructVersion", "driver version code", V::kInteger, 0, RO, C::kAlways, X::kNone},
    {258, 258, "CDdmAdpt_DriverVersion", "driver version code", V::kInteger, 0, RO, C::kAlways, X::kNone},
    {259, 259, "CDdmAdpt_ModelName", "the printer's driver name", V::kText, 32, RO, C::kAlways, X::kNone},
    {262, 262, "CDdmAdpt_OutputPaperSize", "OutputPaperSize, FitToNewPage", V::kInteger, 0, RW, C::kNotPS,
     X::kNone},
    {262, 262, "CDdmAdpt_OutputPaperSize_PS", "output paper size", V::kInteger, 0, RW, C::kPS, X::kNone},
    {264, 264, "CDdmAdpt_NupType", "MultipleUp, ImageOrder", V::kInteger, 0, RW, C::kAlways, X::kVistaUnderPS},
    {270, 270, "CDdmAdpt_RequisiteFeatures", "OutputColor", V::kInteger, 0, RO, C::kNotPS, X::kFeatureUnmapped},
    {271, 271, "CDdmAdpt_RequisiteFeatures", "ImageQuality", V::kInteger, 0, RO, C::kNotPS, X::kFeatureUnmapped},
    {273, 273, "CDdmAdpt_AdjustObject", "ids 274 to 285, 1314", V::kInteger, 0, RO, C::kNotPS, X::kNone},
    {287, 287, "CDdmAdpt_ColorTemperature", "colour temperature", V::kInteger, 0, RW, C::kAlways, X::kNone},
    {288, 288, "CDdmAdpt_GammaCorrection", "gamma correction", V::kInteger, 0, RW, C::kAlways, X::kNone},
    {293, 293, "CDdmAdpt_ICMMode", "graphics and image adjustment mode", V::kInteger, 0, RW, C::kQWL, X::kNone},
    {298, 298, "CDdmAdpt_StampNameList", "id 297", V::kText, 32, RW, C::kAlways, X::kNone},
    {301, 301, "CDdmAdpt_StampColor", "id 1855", V::kInteger, 0, RW, C::kAlways, X::kNone},
    {321, 321, "CDdmAdpt_PageComposeType", "page layout", V::kInteger, 0, RW, C::kAlways, X::kNone},
    {325, 325, "CDdmAdpt_MarginEdge", "margin edge", V::kInteger, 0, RW, C::kAlways, X::kNone},
    {326, 326, "CDdmAdpt_StapleEdge", "StapleInMenu", V::kInteger, 0, RW, C::kAlways, X::kNone},
    {328, 328, "CDdmAdpt_MixPageOrientation", "MixPageOrientation", V::kInteger, 0, RW, C::kAlways, X::kNone},
    {331, 331, "CDdmAdpt_OffsetCatch", "OffsetStacking", V::kInteger, 0, RW, C::kAlways, X::kNone},
    {334, 334, "CDdmAdpt_PrintType", "JobType", V::kInteger, 0, RW, C::kNotPS, X::kNone},
    {336, 336, "CDdmAdpt_PrintType", "JobType", V::kInteger, 0, RW, C::kNotPS, X::kNone},
    {342, 342, "CDdmAdpt_MixStaple", "EnableMixSizePrint, StapleInMenu", V::kInteger, 0, RW, C::kAlways, X::kNone},
    {343, 343, "CDdmAdpt_MixPunch", "EnableMixSizePrint, PunchHoleInMenu", V::kInteger, 0, RO, C::kAlways,
     X::kNone},
    {344, 344, "CDdmAdpt_PunchEdge", "PunchHoleInMenu", V::kInteger, 0, RW, C::kAlways, X::kNone},
    {359, 359, "CDdmAdpt_HeaderLFHeight", "HFFontSize", V::kInteger, 0, RW, C::kNotPS, X::kNone},
    {383, 383, "CDdmAdpt_RequisiteFeatures", "Margins", V::kInteger, 0, RO, C::kNotPS, X::kFeatureUnmapped},
    {385, 385, "CDdmAdpt_DefaultFontSize", "FontSetupNotAppFontSize", V::kInteger, 0, RW, C::kNotPS, X::kNone},
    {392, 403, "CDdmAdpt_FixedQuality", "fixed quality settings", V::kInteger, 0, RW, C::kAlways, X::kNone},
    {435, 435, "CDdmAdpt_LorecaseNo", "MailboxNumber", V::kText, 5, RW, C::kAlways, X::kNone},
    {441, 441, "CDdmAdpt_SeparatorOptions", "SeparatorOptions", V::kInteger, 0, RW, C::kPsPclTrnl, X::kNone},
    {445, 445, "CDdmAdpt_PunchHoleSetting", "PunchHoleInMenu", V::kInteger, 0, RW, C::kAlways, X::kNone},
    {448, 448, "CDdmAdpt_FoldingType", "FoldingType", V::kInteger, 0, RW, C::kAlways, X::kNone},
    {450, 450, "CDdmAdpt_FoldingType", "FoldingType", V::kInteger, 0, RW, C::kAlways, X::kNone},
    {451, 451, "CDdmAdpt_DelayedPrintTime", "DelayedPrintTime", V::kInteger, 0, RW, C::kAlways, X::kNone},
    {452, 452, "CDdmAdpt_DelayedPrintTime", "DelayedPrintTime", V::kInteger, 0, RW, C::kAlways, X::kNone},
    {474, 474, "CDdmAdpt_OffsetCatch", "OffsetStacking", V::kInteger, 0, RW, C::kAlways, X::kNone},
    {1287, 1287, "CDdmAdpt_WatermarkOptions", "WatermarkOptions", V::kInteger, 0, RW, C::kAlways, X::kNone},
    {1291, 1291, "CDdmAdpt_CenterMargin", "CenterMargin", V::kInteger, 0, RW, C::kPsPclTrnl, X::kNone},
    {1292, 1292, "CDdmAdpt_CenterMargin", "CenterMargin", V::kInteger, 0, RW, C::kPsPclTrnl, X::kNone},
    {1304, 1304, "CDdmAdpt_ProfileInputImage", "ProfileInputImage", V::kInteger, 0, RW, C::kNotPS, X::kNone},
    {1305, 1305, "CDdmAdpt_ProfileInputImage", "ProfileInputImage", V::kInteger, 0, RW, C::kNotPS, X::kNone},
    {1313, 1313, "CDdmAdpt_SeparatorOptions", "SeparatorOptions", V::kInteger, 0, RW, C::kPsPclTrnl, X::kNone},
    {1318, 1318, "CDdmAdpt_RequisiteFeatures", "PrintAsGray", V::kInteger, 0, RO, C::kNotPS, X::kFeatureUnmapped},
    {1320, 1320, "CDdmAdpt_TonerSave", "TonerSave", V::kInteger, 0, RW, C::kAlways, X::kNone},
    {1338, 1338, "CDdmAdpt_WatermarkOptions", "WatermarkOptions", V::kInteger, 0, RW, C::kAlways, X::kNone},
    {1355, 1355, "CDdmAdpt_RequisiteFeatures", "BarcodeMode", V::kInteger, 0, RO, C::kNotPS, X::kFeatureUnmapped},
    {1360, 1360, "CDdmAdpt_UseTabCoatPaper", "tab and coated paper use", V::kInteger, 0, RW, C::kAlways, X::kNone},
    {1366, 1366, "CDdmAdpt_GradationEnhance", "GradationCorrection", V::kInteger, 0, RW, C::kNotPS, X::kNone},
    {1793, 1793, "CDdmAdpt_DMStructVersion", "driver version code", V::kInteger, 0, RO, C::kAlways, X::kNone},
    {1856, 1856, "CDdmAdpt_StampScale", "watermark scale", V::kInteger, 0, RW, C::kAlways, X::kNone},
    {1858, 1858, "CDdmAdpt_Password", "MailboxPassword", V::kPerIdText, 0, RW, C::kAlways, X::kNone},
    {1883, 1883, "CDdmAdpt_WayfindPaperSize", "WayfindPaperSize", V::kInteger, 0, RW, C::kNotPS, X::kNone},
    {4355, 4355, "CDdmAdpt_MemorySelect", "InstalledMemory", V::kInteger, 0, RW, C::kNotPS, X::kNone},
    {4357, 4357, "CDdmAdpt_TrayModuleSelect", "TrayComposition", V::kInteger, 0, RW, C::kNotKisyuFamily, X::kNone},
    {4357, 4357, "CDdmAdpt_TrayModuleSelect_Kisyu", "TrayComposition", V::kInteger, 0, RW, C::kKisyuFamily,
     X::kNone},
    {5126, 5126, "CDdmAdpt_FewColorPrint", "none (always 516)", V::kInteger, 0, RO, C::kNotPS, X::kNone},
    {5137, 5137, "CDdmAdpt_ModelID", "*ModelID:", V::kInteger, 0, RO, C::kAlways, X::kNone},
    {5153, 5153, "CDdmAdpt_FewColorPrint", "PDLKind", V::kInteger, 0, RO, C::kNotPS, X::kNone},
    {5159, 5159, "CDdmAdpt_Password", "SecurePrintPasscode", V::kPerIdText, 0, RW, C::kAlways, X::kNone},
    {5160, 5160, "CDdmAdpt_Password", "JobOwnerNamePassword_Admin", V::kPerIdText, 0, RW, C::kAlways, X::kNone},
    {5161, 5161, "CDdmAdpt_Password", "JobOwnerNamePassword_User", V::kPerIdText, 0, RW, C::kAlways, X::kNone},
    {5175, 5175, "CDdmAdpt_Password", "JobOwnerNamePassword_Popup", V::kPerIdText, 0, RW, C::kAlways, X::kNone},
    {5181, 5181, "CDdmAdpt_Password", "BillingIDPassword_Admin", V::kPerIdText, 0, RW, C::kAlways, X::kNone},
    {5182, 5182, "CDdmAdpt_Password", "BillingIDPassword_User", V::kPerIdText, 0, RW, C::kAlways, X::kNone},
    {5185, 5185, "CDdmAdpt_Password", "BillingIDPassword_Popup", V::kPerIdText, 0, RW, C::kAlways, X::kNone},
    {5186, 5186, "CDdmAdpt_EnableVQJ", "AccountingSystem", V::kInteger, 0, RW, C::kAlways, X::kNone},
    {5199, 5199, "CDdmAdpt_ConfigEnableBidi", "BiDirectionalCommunication", V::kInteger, 0, RW, C::kAlways,
     X::kNone},
    {5203, 5203, "CDdmAdpt_EnableVQJ", "AccountingSystem", V::kInteger, 0, RW, C::kAlways, X::kNone},
    {5889, 5928, "CDdmAdpt_CustomPaperSize", "custom paper sizes, two runs of 20", V::kInteger, 0, RO, C::kAlways,
     X::kNone},
    {5929, 5948, "CDdmAdpt_CustomPaperName", "custom paper names", V::kText, 32, RO, C::kAlways, X::kNone},
    // The trays and their paper: six runs of fifteen ids and six of five.
    {6145, 6159, "CDdmAdpt_PaperInDevice", "trays and their paper", V::kPerId, 0, RW, C::kAlways, X::kNone},
    {6160, 6174, "CDdmAdpt_PaperInDevice", "trays and their paper", V::kPerId, 0, RW, C::kAlways, X::kNone},
    {6175, 6189, "CDdmAdpt_PaperInDevice", "trays and their paper", V::kPerId, 0, RW, C::kAlways, X::kNone},
    {6190, 6204, "CDdmAdpt_PaperInDevice", "trays and their paper", V::kPerId, 0, RW, C::kAlways, X::kNone},
    {6205, 6219, "CDdmAdpt_PaperInDevice", "trays and their paper", V::kPerId, 0, RW, C::kAlways, X::kNone},
    {6220, 6224, "CDdmAdpt_PaperInDevice", "trays and their paper", V::kPerId, 0, RW, C::kAlways, X::kNone},
    {6235, 6239, "CDdmAdpt_PaperInDevice", "trays and their paper", V::kPerId, 0, RW, C::kAlways, X::kNone},
    {6250, 6254, "CDdmAdpt_PaperInDevice", "trays and their paper", V::kPerId, 0, RW, C::kAlways, X::kNone},
    {6265, 6269, "CDdmAdpt_PaperInDevice", "trays and their paper", V::kPerId, 0, RW, C::kAlways, X::kNone},
    {6280, 6284, "CDdmAdpt_PaperInDevice", "trays and their paper", V::kPerId, 0, RW, C::kAlways, X::kNone},
    {6295, 6309, "CDdmAdpt_PaperInDevice", "trays and their paper", V::kPerId, 0, RW, C::kAlways, X::kNone},
    {6310, 6314, "CDdmAdpt_PaperInDevice", "trays and their paper", V::kPerId, 0, RW, C::kAlways, X::kNone},
    {8204, 8204, "CDdmAdpt_DMStructVersion", "driver version code", V::kInteger, 0, RO, C::kAlways, X::kNone},
    {8209, 8209, "CDdmAdpt_NetworkAddress", "NetworkAddress without \":\"", V::kText, 42, RW, C::kAlways, X::kNone},
    {8213, 8213, "CDdmAdpt_NetworkAddress", "NetworkAddress with \":\"", V::kText, 42, RW, C::kAlways, X::kNone},
    {29185, 29192, "CDdmAdpt_PasswordWithEncrypting", "password features", V::kPerIdText, 0, RW, C::kAlways, X::kNone},
    {29199, 29199, "CDdmAdpt_TonerSave", "TonerSave", V::kInteger, 0, RW, C::kAlways, X::kNone},
    {29215, 29215, "CDdmAdpt_NegativeImage", "NegativeImage", V::kInteger, 0, RW, C::kPS, X::kMonoImager},
};

// Each row reads as reader, first, last, with an inclusive range. Reader 273 needs two rows
// because 274 to 285 and 1314 do not adjoin. The reader must be the first id of a row in
// kDdmIdTable, while the ids in the range must not be covered by that table: 297 is absent there,
// although the row for 298 names it as its source. Giving one of these ids a coded adapter means
// removing it here and adding it above.
const DdmIdFromDescription kDdmIdsFromDescription[] = {
    {273, 274, 285},
    {273, 1314, 1314},
    {298, 297, 297},
    {448, 465, 465},
    {301, 1855, 1855},
};

}  // namespace

// The span takes its length from the array, so a new row is visible to callers without a count to
// update. Its elements are const, and rows that share an id come out as neighbours, in table
// order.
std::span<const DdmIdEntry> GetDdmIdTable() { return kDdmIdTable; }

// Gives pairs of reader and range rather than single ids, so a caller has to walk first to last
// itself, and the same reader can turn up in more than one element.
std::span<const DdmIdFromDescription> GetDdmIdsFromDescription() { return kDdmIdsFromDescription; }

// Scans the whole table instead of stopping at the first hit, since an id can have alternative
// classes. For 262 the result is the kNotPS row followed by the kPS row; for 297 it is empty, as
// no row covers it. An empty result therefore means only that no coded adapter is listed, and the
// description may still map the id. Id 0 also gives an empty result, because the smallest first id
// is 1.
std::vector<const DdmIdEntry*> FindDdmIdEntries(WORD id) {
  std::vector<const DdmIdEntry*> found;
  for (const DdmIdEntry& entry : kDdmIdTable) {
    // Both bounds count as inside: 6224 matches the run 6220 to 6224, while 6225 falls in the gap
    // before 6235 and matches nothing. The loop variable has to stay a reference, because the
    // address stored here must be that of the table's own row; with a copy per pass, the pointers
    // would dangle once the loop moved on.
    if (entry.first <= id && id <= entry.last) found.push_back(&entry);
  }
  // The caller owns the vector but not the rows it points to, which must not be deleted. Order is
  // table order, so with alternatives the position says nothing about which one applies to a
  // device.
  return found;
}

}  // namespace Kppf
