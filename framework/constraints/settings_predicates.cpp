/*
 * Answers questions about the current driver settings and makes a few rule-driven changes to them.
 * The yes/no checks on a single setting read its text and compare it exactly, letter case
 * included, so a failed read gives false. Lookups that yield a value have their own fallback, such
 * as the ANSI code page or the unchanged index. The functions that change settings go through
 * SetCurrentOption one setting at a time, and nothing is rolled back. The conflict check runs from
 * cheap questions to the constraint solver and stops at the first answer that settles the matter.
 */
#include "framework/constraints/settings_predicates.h"

#include <cstring>
#include <vector>

#include "compat/codepage.h"
#include "framework/constraints/cst_handler.h"
#include "framework/model/device_model_mgr.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/customize_info.h"

namespace Kppf {
namespace {

// Despite the name, `option` may be any text: callers also ask for "Show" and "System". An
// unreadable feature is never a match.
bool IsOn(IDeviceModelMgr& manager, const char* feature, const char* option) {
  std::string current;
  return manager.GetCurrentOption(feature, current) == S_OK && current == option;
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// A feature locked by customisation at another option than `option`, or
// locked without a readable fixed option.
bool IsLockedAway(CCustomizeInfo& customize, const std::string& feature, const std::string& option) {
  // With "OutputColor" locked at "Gray", asking for "Color" gives true and asking for "Gray" gives
  // false. An unlocked feature gives false for any option.
  return customize.IsNotChangeable(feature) && !customize.IsFixedToOption(feature, option);
}

}  // namespace

UINT GetModelCodePage(IDeviceModelMgr& manager) {
  UINT codePage = GetACP();
  std::string featureSet;
  if (manager.GetCurrentOption("pfsst_FeatureSet", featureSet) != S_OK) return codePage;
  std::vector<std::string> values;
  uint32_t value = 0;
  // The order matters: values must be known to hold something before front() is called. A text
  // that does not parse, or a parsed 0, keeps the GetACP result.
  if (manager.GetOptionAttribute("pfsst_FeatureSet", featureSet, "*CodePage:", values) == S_OK && !values.empty() &&
      ParseUnsignedDecimal(values.front().c_str(), value) && value != 0)
    codePage = value;
  return codePage;
}

bool IsWatermarkSelected(IDeviceModelMgr& manager) {
  std::u16string name;
  return manager.GetCurrentOptionW("wmName", name) == S_OK && !name.empty();
}

bool IsAnyHeaderFooterItemOn(IDeviceModelMgr& manager) {
  for (const char* feature : {"HFUserNameToPrint", "HFUserIDToPrint", "HFDocNameToPrint", "HFPageNumberToPrint",
                              "HFDateToPrint", "HFTimeToPrint"})
    if (IsOn(manager, feature, "On")) return true;
  return false;
}

bool IsCenterTrayDefaultOutput(IDeviceModelMgr& manager) {
  std::string value;
  return manager.GetGlobalAttribute("*CapSupport_CFIN_DEFAULTOUTBIN_CENTER:", value) == S_OK && value == "True";
}

bool IsWarningDisplayOn(IDeviceModelMgr& manager) { return IsOn(manager, "WarningDisplaying", "Show"); }

bool IsOptionSelected(IDataMgr& dataMgr, const std::string& feature, const std::string& option) {
  std::string current;
  // The status is tested first, so an unreadable feature does not match even when `option` is
  // empty.
  return dataMgr.GetCurrentOption(feature, current) == S_OK && current == option;
}

HRESULT GetBidiFeatureName(IDataMgr& dataMgr, std::string& name) {
  std::string featureSet;
  // `name` is written only on the branches that return S_OK, so a caller's preset text survives a
  // failure.
  if (dataMgr.GetCurrentOption("pfsst_FeatureSet", featureSet) != S_OK) return E_FAIL;
  if (featureSet == "KP" || featureSet == "ZVB") {
    name = "GetTrayInfomation";
    return S_OK;
  }
  if (featureSet == "VZ") {
    name = "BiDirectionalCommunication";
    return S_OK;
  }
  return E_FAIL;
}

DWORD MapTrayNumber(IDataMgr& dataMgr, DWORD index) {
  std::string composition;
  // This comes before the index 0 case, so with an unreadable composition index 0 stays 0 instead
  // of becoming 1.
  if (dataMgr.GetCurrentOption("TrayComposition", composition) != S_OK) return index;
  if (index == 0) return 1;
  if (composition == "4TrayHC") {
    // The high-capacity feeder takes the number after the fourth tray.
    if (index <= 2) return index;
    // Index 3 becomes 5 here, and below index 5 becomes 6.
    if (index <= 4) return index + 2;
    return index + 1;
  }
  if (index <= 4) return index;
  return index + 1;
}

void ApplyFeatureOptionPairs(IDeviceModelMgr& manager, DWORD length, const BYTE* buffer) {
  if (buffer == nullptr) return;
  const char* text = reinterpret_cast<const char*>(buffer);
  DWORD offset = 0;
  while (offset < length) {
    // The search is limited to the bytes that remain, so a result equal to that limit means no NUL
    // was found.
    const size_t featureLength = strnlen(text + offset, length - offset);
    if (featureLength == 0 || featureLength == length - offset) return;  // empty, or no NUL inside
    const DWORD optionOffset = offset + static_cast<DWORD>(featureLength) + 1;
    if (optionOffset >= length) return;
    const size_t optionLength = strnlen(text + optionOffset, length - optionOffset);
    if (optionLength == length - optionOffset) return;
    manager.SetCurrentOption(std::string(text + offset, featureLength), std::string(text + optionOffset, optionLength));
    // Steps past the option's NUL. For "A", NUL, "x", NUL the option starts at 2 and the next
    // feature at 4.
    offset = optionOffset + static_cast<DWORD>(optionLength) + 1;
  }
}

bool ApplyMailboxBinRule(IDeviceModelMgr& manager, const std::string& requested) {
  if (!IsOn(manager, "SpecifyMailboxBin", "System")) return false;
  std::string method, bin;
  // A failed read counts as empty text, which differs from any mailbox request, so the rule can
  // still apply through the bin.
  if (manager.GetCurrentOption("OutputMethod", method) != S_OK) method.clear();
  if (manager.GetCurrentOption("OutputBin", bin) != S_OK) bin.clear();
  const bool applies = requested != method && Contains(requested, "MailBin") &&
                       (Contains(method, "MailBin") || bin == "TopTray" || bin == "CenterTray");
  if (!applies) return false;
  // The method goes first; if it is refused, the bin is not touched.
  if (manager.SetCurrentOption("OutputMethod", requested) != S_OK) return false;
  // "MailBin" + n names the bin "MainBin" + n. The requested text holds
  // "MailBin", so it has a fourth character.
  std::string newBin = requested;
  newBin[3] = 'n';
  // When only this second setting fails the result is false, yet "OutputMethod" already holds
  // `requested`.
  return manager.SetCurrentOption("OutputBin", newBin) == S_OK;
}

bool CanSelectOptionWithoutConflict(IDataMgr& dataMgr, const std::string& feature, const std::string& option) {
  IDeviceModelMgr* manager = dataMgr.GetDeviceModelMgr();
  CDriverCustomizeInfo driver(manager, nullptr, dataMgr.GetPrinter());
  if (!driver.IsCustomizedDriver()) return true;
  if (IsOptionSelected(dataMgr, feature, option)) return true;

  CCustomizeInfo customize(manager, nullptr);
  // A locked feature asked for its own fixed option passes this check and goes on to the
  // constraint questions.
  if (IsLockedAway(customize, feature, option)) return false;

  CWhyCstInfo why;
  dataMgr.ApplyRulesAndClear(nullptr, 0, feature, option, why);
  // Only the kind and the causes decide; the call's own return value is not used.
  const int32_t kind = why.GetKind();
  if (kind == kCstActionNotAllow || kind == kCstActionDimOut || kind == kCstActionHide) {
    // The option is held back by a setting the administrator fixed.
    for (const CstSolution& cause : why.GetCauses())
      if (customize.IsFixedToOption(cause.feature, cause.option)) return false;
  }

  CFinalSolutionsInfo solutions;
  // Reached also when the option is held back only by settings that are not fixed. Here the test
  // is whether the solved changes would move a locked feature away from its fixed option.
  dataMgr.SolveWithLayoutRules(nullptr, 0, feature, option, solutions);
  for (const CstSolution& change : solutions.GetSolutions())
    if (IsLockedAway(customize, change.feature, change.option)) return false;
  return true;
}

}  // namespace Kppf
