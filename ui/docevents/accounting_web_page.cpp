/*
 * Picks the name that identifies a job's user and builds the accounting page's address from it,
 * refusing names and addresses that must not be opened.
 */
#include "ui/docevents/accounting_web_page.h"

#include <cctype>

#include "framework/platform/text_conv.h"
#include "framework/platform/url_encode.h"

namespace sheetui {
namespace {

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  size_t i = 0;
  for (; prefix[i]; ++i)
    if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

std::u16string AccountingIdentity(const Kppf::JobAccountRecord* record, const std::string& userName) {
  if (record) {
    // Tested first, so a record with both kFlagPrompt and kFlagEnterName yields the prompt's owner
    // name.
    if (record->flags & Kppf::JobAccountRecord::kFlagPrompt)
      return Kppf::AccountFieldText(record->promptOwnerName.data(), record->promptOwnerName.size());
    if (record->flags & (Kppf::JobAccountRecord::kFlagFromPrompt | Kppf::JobAccountRecord::kFlagEnterName))
      return Kppf::AccountFieldText(record->ownerName.data(), record->ownerName.size());
  }
  return Kppf::Utf8ToWide(userName);
}

bool BuildAccountingPageUrl(const std::string& pageUrl, const std::u16string& identity, std::u16string& url) {
  // Cleared before the checks, so a refusal never leaves an earlier address in `url`.
  url.clear();
  if (identity.empty() || identity == u"UnknownUser") return false;
  if (!StartsWithNoCase(pageUrl, "http://") && !StartsWithNoCase(pageUrl, "https://")) return false;
  url = Kppf::Utf8ToWide(pageUrl + "?kpid=" + Kppf::UrlEncode(Kppf::WideToUtf8(identity)));
  return true;
}

}  // namespace sheetui
