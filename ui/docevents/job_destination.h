// The destination text of a job (entry 11 of the job information): where
// the job goes, as the user sees it.
#pragma once

#include <string>

#include "framework/platform/data_mgr.h"

namespace sheetui {

// The string put between a mailbox's display name and its number.
inline constexpr UINT kMailboxNumberSeparatorId = 26100;

// A mailbox job: the display name of "MailboxNumber" without its
// accelerator marks, string 26100 when it loads, and the mailbox number
// (the number alone when the display name cannot be read). A form job: its
// "FormName". Any other job: the display name of the current option of
// "OutputMethod" under the PostScript core, of "OutputBin" under the
// Unidrv core. A value that cannot be read leaves its part empty.
std::u16string BuildDestinationText(Kppf::IDataMgr* settings, const std::string& jobType, bool postScript);

}  // namespace sheetui
