// The rules of the job-time prompt for the user details (owner name,
// account and billing IDs): which identification the job uses and when its
// OK button may be pressed. Unreadable variables count as not given.
#pragma once

#include <cstdint>
#include <string>

namespace Kppf {
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

// When "DisplayPreviousAccountSettings_Admin" (mode "Administrator") or
// "_User" (any other "AccountMode") is "False": every feature the controls
// of `dialog` can be bound to goes back to its "DefaultOption" when that
// has exactly one value. Nothing when the mode or the setting is unreadable.
void ResetUserDetailsToDefaults(Kppf::IDataMgr* dataMgr, const std::string& dialog);

// "AccountSpecify" from "AccountIDSelection": "UserID_AccountID" gives
// "JobOwner", "BillingID" gives "BillingID", "UseAll" with
// "SelectAccountingID" "None" gives "BillingID"; anything else leaves it.
void ChooseAccountSpecify(Kppf::IDataMgr* dataMgr);

// The OK button's state from `state` (the main handler's): dimmed (8) when
// the identification the job uses is required and its text is empty.
//   "AccountSpecify" unreadable: by "JobOwnerName_Popup" when it can be
//     read, else by "BillingID_Popup" (dimmed when readable and empty);
//   "JobOwner": the name is required unless "SelectAccountingID" is
//     unreadable, "AccountID" or "None";
//   "BillingID": dimmed when "BillingID_Popup" is readable and empty;
//   anything else: `state`.
int32_t EnterUserDetailsOkState(Kppf::IDataMgr* dataMgr, int32_t state);

}  // namespace sheetui
