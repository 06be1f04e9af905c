// The accounting web page a job may open in the user's browser once its job
// data went: the page's address with the identity of the job's user.
#pragma once

#include <string>

#include "framework/jobheader/job_info_table.h"

namespace sheetui {

// The identity the page is opened for: with the account record (null when
// the job has none) flagged as prompted, the owner name the prompt took;
// flagged as filled from the outside accounting prompt or with an entered
// owner name, the record's owner name; otherwise the job's user name
// (UTF-8).
std::u16string AccountingIdentity(const Kppf::JobAccountRecord* record, const std::string& userName);

// The page's address: `pageUrl` (UTF-8), "?kpid=" and the identity
// form-encoded as UTF-8 ("a b/c" as "a+b%2Fc"). False, and no address, for
// an empty identity or "UnknownUser", and for an address that is not an
// http: or https: URL (the address is handed to the shell, which would
// open a file or start a program as well).
bool BuildAccountingPageUrl(const std::string& pageUrl, const std::u16string& identity, std::u16string& url);

}  // namespace sheetui
