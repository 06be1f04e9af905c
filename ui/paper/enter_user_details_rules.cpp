/*
 * Works out the prompt's defaults, identification and OK state purely from model variables, with
 * no window involved. At the opening, the reset and then the choice of "AccountSpecify" write to
 * the model; the OK rule later reads that choice and the popup texts without writing anything.
 * Failed reads and layout exceptions end in "leave things as they are".
 */
#include "ui/paper/enter_user_details_rules.h"

#include <list>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/constraints/cst_handler.h"
#include "framework/platform/data_mgr.h"

namespace sheetui {

namespace {

constexpr char kAccountSpecify[] = "AccountSpecify";
constexpr char kSelectAccountingId[] = "SelectAccountingID";
constexpr char kOwnerName[] = "JobOwnerName_Popup";
constexpr char kBillingId[] = "BillingID_Popup";

bool Read(Kppf::IDataMgr* dataMgr, const char* feature, std::string& value) {
  value.clear();
  return SUCCEEDED(dataMgr->GetCurrentOption(feature, value));
}

// 0: unreadable, 1: empty, 2: holds text.
int TextState(Kppf::IDataMgr* dataMgr, const char* feature) {
  std::u16string text;
  if (FAILED(dataMgr->GetCurrentOptionW(feature, text))) return 0;
  // Keeping unreadable apart from empty matters: only 1 dims OK, while 0 lets the caller try
  // another variable or keep the state.
  return text.empty() ? 1 : 2;
}

}  // namespace

void ResetUserDetailsToDefaults(Kppf::IDataMgr* dataMgr, const std::string& dialog) {
  std::string mode;
  if (!Read(dataMgr, "AccountMode", mode)) return;
  std::string previous;
  const char* setting =
      mode == "Administrator" ? "DisplayPreviousAccountSettings_Admin" : "DisplayPreviousAccountSettings_User";
  // Only an explicit "False" resets; an unreadable setting or any other value keeps the previous
  // entries.
  if (!Read(dataMgr, setting, previous) || previous != "False") return;
  std::list<std::string> controls;
  try {
    if (!dataMgr->EnumLayout(dialog, controls, false)) return;
  } catch (const std::invalid_argument&) {
    return;  // a layout without the dialog
  }
  for (const std::string& control : controls) {
    std::vector<std::string> features;
    try {
      if (!dataMgr->GetFeatureList(control, features)) continue;
    } catch (const std::invalid_argument&) {
      // One control that cannot be looked up does not stop the reset of the rest.
      continue;
    }
    for (const std::string& feature : features) {
      std::vector<std::string> defaults;
      // A single default may itself be the empty string, which clears the entry. With two
      // defaults, such as "A" and "B", there is no telling which applies, so the current value
      // stays.
      if (SUCCEEDED(dataMgr->GetFeatureAttribute(feature, "DefaultOption", defaults)) && defaults.size() == 1)
        dataMgr->SetCurrentOption(feature, defaults.front());
    }
  }
}

void ChooseAccountSpecify(Kppf::IDataMgr* dataMgr) {
  std::string selection;
  if (!Read(dataMgr, "AccountIDSelection", selection)) return;
  if (selection == "UserID_AccountID") {
    dataMgr->SetCurrentOption(kAccountSpecify, "JobOwner");
  } else if (selection == "BillingID") {
    dataMgr->SetCurrentOption(kAccountSpecify, "BillingID");
  } else if (selection == "UseAll") {
    std::string select;
    // With "UseAll" and, say, "AccountID", the value already in "AccountSpecify" stands.
    if (Read(dataMgr, kSelectAccountingId, select) && select == "None")
      dataMgr->SetCurrentOption(kAccountSpecify, "BillingID");
  }
}

int32_t EnterUserDetailsOkState(Kppf::IDataMgr* dataMgr, int32_t state) {
  std::string specify;
  if (!Read(dataMgr, kAccountSpecify, specify)) {
    const int owner = TextState(dataMgr, kOwnerName);
    // A readable owner name settles it alone: with an empty name and billing ID "42", OK is still
    // dimmed.
    if (owner != 0) return owner == 1 ? Kppf::kCstActionDimOut : state;
    return TextState(dataMgr, kBillingId) == 1 ? Kppf::kCstActionDimOut : state;
  }
  if (specify == "JobOwner") {
    std::string select;
    // The read comes first in the condition, so an unreadable selection returns before `select` is
    // compared.
    if (!Read(dataMgr, kSelectAccountingId, select) || select == "AccountID" || select == "None") return state;
    return TextState(dataMgr, kOwnerName) == 1 ? Kppf::kCstActionDimOut : state;
  }
  if (specify == "BillingID") return TextState(dataMgr, kBillingId) == 1 ? Kppf::kCstActionDimOut : state;
  return state;
}

}  // namespace sheetui
