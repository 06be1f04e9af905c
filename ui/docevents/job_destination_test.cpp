// The destination text of a job: the mailbox, the form or the output.
#include "ui/docevents/job_destination.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

TEST(JobDestinationTest, TheTextNamesTheMailboxTheFormOrTheOutput) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> settings;
    const char* jobType;
    // With the same two output settings, true expects "Hold the job" and false expects "Upper
    // tray".
    bool postScript;
    bool names;       // the display names and string 26100 can be read
    const char16_t* text;
  } cases[] = {
      {"mailbox 12", {{"MailboxNumber", "12"}}, "SaveToMailBox", false, true, u"Mailbox No. 12"},
      {"mailbox without its display name", {{"MailboxNumber", "12"}}, "SaveToMailBox", true, false, u"12"},
      {"mailbox number unreadable", {}, "SaveToMailBox", false, true, u"Mailbox No. "},
      {"form", {{"FormName", "letterhead"}, {"OutputBin", "Tray1"}}, "Form", false, true, u"letterhead"},
      {"PostScript, normal print: the output method",
       {{"OutputMethod", "Hold"}, {"OutputBin", "Tray1"}}, "NormalPrint", true, true, u"Hold the job"},
      {"Unidrv, normal print: the output bin",
       {{"OutputMethod", "Hold"}, {"OutputBin", "Tray1"}}, "NormalPrint", false, true, u"Upper tray"},
      {"Unidrv, the bin's display name missing", {{"OutputBin", "Tray1"}}, "SecurePrint", false, false, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScriptedDataMgr data;
    // A feature the row leaves out gets no entry, which is how a row plays an unreadable setting.
    for (const auto& [feature, option] : c.settings) data.current[feature] = option;
    // Rows without names fall back: the mailbox row to the bare "12", the output bin row to an
    // empty text.
    if (c.names) {
      // The expected "Mailbox No. 12" proves the accelerator mark is stripped and the parts join
      // in order: "Mailbox", " No. ", "12".
      data.featureNames["MailboxNumber"] = u"&Mailbox";
      data.strings[kMailboxNumberSeparatorId] = u" No. ";
      // Both outputs have a display name in these rows, so the text alone shows which feature was
      // asked.
      data.optionNames[{"OutputMethod", "Hold"}] = u"Hold the job";
      data.optionNames[{"OutputBin", "Tray1"}] = u"Upper tray";
    }
    EXPECT_EQ(BuildDestinationText(&data, c.jobType, c.postScript), c.text);
  }
}

}  // namespace
}  // namespace sheetui
