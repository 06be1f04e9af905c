// The accounting web page's address and the identity it is opened for.
#include "ui/docevents/accounting_web_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace sheetui {
namespace {

// Clears the whole field first so that a shorter text is NUL-terminated. `text` must be at most 32
// characters to keep that terminator; nothing here checks it.
void Put(std::array<char16_t, 33>& field, const std::u16string& text) {
  field.fill(u'\0');
  std::copy(text.begin(), text.end(), field.begin());
}

// The three possible sources hold different names, so the result shows which one was used. A
// record with flags 0 must behave like no record at all, and the combined-flags case fixes the
// order of the checks.
TEST(AccountingWebPageTest, TheIdentityComesFromTheRecordByItsFlags) {
  struct Case {
    const char* what;
    std::optional<int32_t> flags;  // nullopt: no record
    const char16_t* identity;
  } cases[] = {
      {"no record: the user name", std::nullopt, u"jobuser"},
      {"no flags: the user name", 0, u"jobuser"},
      {"prompted: the prompt's owner name", Kppf::JobAccountRecord::kFlagPrompt, u"prompted"},
      {"prompted wins over an entered name",
       Kppf::JobAccountRecord::kFlagPrompt | Kppf::JobAccountRecord::kFlagEnterName, u"prompted"},
      {"entered name: the owner name", Kppf::JobAccountRecord::kFlagEnterName, u"owner"},
      {"from the outside prompt: the owner name", Kppf::JobAccountRecord::kFlagFromPrompt, u"owner"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Kppf::JobAccountRecord record;
    Put(record.ownerName, u"owner");
    Put(record.promptOwnerName, u"prompted");
    if (c.flags) record.flags = *c.flags;
    // Without flags a null pointer is passed, although the local record is filled in, which covers
    // the branch for a job without one.
    EXPECT_EQ(AccountingIdentity(c.flags ? &record : nullptr, "jobuser"), c.identity);
  }
}

TEST(AccountingWebPageTest, TheAddressCarriesTheEncodedIdentityAndOnlyWebAddressesAreOpened) {
  struct Case {
    const char* what;
    const char* page;
    const char16_t* identity;
    const char16_t* url;  // null: nothing opened
  } cases[] = {
      {"a plain identity", "http://acct.example/login", u"ann", u"http://acct.example/login?kpid=ann"},
      {"space and slash encoded", "https://acct.example/p", u"a b/c", u"https://acct.example/p?kpid=a+b%2Fc"},
      {"a non-ASCII identity as UTF-8", "http://h/", u"\u00e9", u"http://h/?kpid=%C3%A9"},
      {"the scheme in any case", "HTTPS://h/", u"x", u"HTTPS://h/?kpid=x"},
      {"empty identity", "http://h/", u"", nullptr},
      {"unknown user", "http://h/", u"UnknownUser", nullptr},
      {"a file address", "file:///etc/passwd", u"ann", nullptr},
      {"a program", "calc.exe", u"ann", nullptr},
      {"an empty address", "", u"ann", nullptr},
      {"a scheme only starting like http", "httpx://h/", u"ann", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts non-empty so that the refused cases show that the address is cleared, not just left
    // untouched.
    std::u16string url = u"left over";
    EXPECT_EQ(BuildAccountingPageUrl(c.page, c.identity, url), c.url != nullptr);
    EXPECT_EQ(url, c.url ? std::u16string(c.url) : std::u16string());
  }
}

}  // namespace
}  // namespace sheetui
