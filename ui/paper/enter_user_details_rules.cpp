#include "ui/paper/enter_user_details_rules.h"

#include <string>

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
  return text.empty() ? 1 : 2;
}

}  // namespace

void ChooseAccountSpecify(Kppf::IDataMgr* dataMgr) {
  std::string selection;
  if (!Read(dataMgr, "AccountIDSelection", selection)) return;
  if (selection == "UserID_AccountID") {
    dataMgr->SetCurrentOption(kAccountSpecify, "JobOwner");
  } else if (selection == "BillingID") {
    dataMgr->SetCurrentOption(kAccountSpecify, "BillingID");
  } else if (selection == "UseAll") {
    std::string select;
    if (Read(dataMgr, kSelectAccountingId, select) && select == "None")
      dataMgr->SetCurrentOption(kAccountSpecify, "BillingID");
  }
}

int32_t EnterUserDetailsOkState(Kppf::IDataMgr* dataMgr, int32_t state) {
  std::string specify;
  if (!Read(dataMgr, kAccountSpecify, specify)) {
    const int owner = TextState(dataMgr, kOwnerName);
    if (owner != 0) return owner == 1 ? Kppf::kCstActionDimOut : state;
    return TextState(dataMgr, kBillingId) == 1 ? Kppf::kCstActionDimOut : state;
  }
  if (specify == "JobOwner") {
    std::string select;
    if (!Read(dataMgr, kSelectAccountingId, select) || select == "AccountID" || select == "None") return state;
    return TextState(dataMgr, kOwnerName) == 1 ? Kppf::kCstActionDimOut : state;
  }
  if (specify == "BillingID") return TextState(dataMgr, kBillingId) == 1 ? Kppf::kCstActionDimOut : state;
  return state;
}

}  // namespace sheetui
