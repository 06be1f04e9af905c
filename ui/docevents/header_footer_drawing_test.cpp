// The job-time header and footer: the texts filled at job start, the items
// drawn from the record the render plug-in gives back (joined where they
// share a place), the record built from the spooler's job when it cannot,
// the font, and the closing bracket on every path.
#include "ui/docevents/header_footer_drawing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compat/registry.h"
#include "compat/testing/clock.h"
#include "compat/testing/registry.h"
#include "ui/testing/job_time_drawing_fixture.h"

namespace {

using sheetui::HeaderFooterContext;
using sheetui::HeaderFooterRecord;
using sheetui::testing::Area;
using sheetui::testing::JobTimeDrawingTest;
using Lines = std::vector<std::string>;


// The record's raw bytes, in the form a scripted escape answer takes.
std::vector<BYTE> Bytes(const HeaderFooterRecord& record) {
  return std::vector<BYTE>(record.bytes, record.bytes + sizeof record.bytes);
}

// Points a context at the fixture's settings and DEVMODE and fixes clock, user and computer, so
// that the expected texts are constant. The context is given no model description here, so page
// numbers use the built-in "Page %d".
class HeaderFooterDrawingTest : public JobTimeDrawingTest {
 protected:
  void SetUp() override {
    JobTimeDrawingTest::SetUp();
    hf_.settings = &settings_;
    hf_.devmode = &devmode_;
    // A starting set of options. Tests that assign `options` as a whole drop these entries too.
    settings_.options = {{"HFFont", "Arial"}, {"HFFontSize", "9"}, {"HFFontColor", "Black"}};
    // 24 December 2024, 09:05 local time (UTC here).
    SYSTEMTIME when{2024, 12, 2, 24, 9, 5, 0, 0};
    FILETIME utc{};
    SystemTimeToFileTime(&when, &utc);
    // The virtual clock takes one 64-bit count, so the two halves of the FILETIME are put together
    // with the high one shifted by 32 bits.
    sys_->clock().SetVirtual((static_cast<uint64_t>(utc.dwHighDateTime) << 32) | utc.dwLowDateTime);
    sys_->setUserName(u"alice");
    sys_->setComputerName(u"DESK");
  }
  // The items' texts as drawn, with the bracket escapes.
  Lines Texts() {
    Lines out;
    // A drawn line reads "text 0,0 name". The search from index 5 finds the blank after the
    // coordinates, and the rest, "name", is kept. Other lines, such as offsets and other escapes,
    // are dropped.
    for (const std::string& line : Drawing())
      if (line.rfind("text ", 0) == 0) out.push_back(line.substr(line.find(' ', 5) + 1));
      else if (line.rfind("escape 0x5008", 0) == 0) out.push_back(line);
    return out;
  }
  void On(std::initializer_list<const char*> features) {
    for (const char* f : features) settings_.options[f] = "On";
  }
  HeaderFooterContext hf_;
};

TEST_F(HeaderFooterDrawingTest, ItemsAtOnePlaceAreJoinedAndDrawnInTheBrackets) {
  HeaderFooterRecord record;
  sheetui::SetRecordEnabled(record, 1);
  // Clears every place first, so the items not positioned below, here the document name, are not
  // drawn.
  for (int item = 0; item < sheetui::kHeaderFooterItemCount; ++item) sheetui::SetRecordPosition(record, item, -1);
  sheetui::SetRecordText(record, sheetui::kHFUserName, u"name");
  sheetui::SetRecordPosition(record, sheetui::kHFUserName, 0x103);
  sheetui::SetRecordPosition(record, sheetui::kHFUserId, 0x103);  // empty: not appended
  sheetui::SetRecordText(record, sheetui::kHFDate, u"12/24/2024");
  sheetui::SetRecordPosition(record, sheetui::kHFDate, 0x103);
  sheetui::SetRecordPageNumber(record, 7);
  sheetui::SetRecordPosition(record, sheetui::kHFPageNumber, 0x203);
  sheetui::SetRecordText(record, sheetui::kHFTime, u"09:05");
  sheetui::SetRecordPosition(record, sheetui::kHFTime, 0x301);
  // Makes the render plug-in's escape succeed with this record, so the fallback is not involved.
  AnswerWith(sheetui::kEscGetHeaderFooter, 1, Bytes(record));
  EXPECT_EQ(sheetui::RunHeaderFooter(hf_, dc_, Area(1000, 800), 0), 1);
  // The user name takes in the date from the same place, and the date does not appear again on its
  // own. The page number and the time have places of their own and make separate lines.
  EXPECT_EQ(Texts(), (Lines{"escape 0x5008 1", "name : 12/24/2024", "Page 7", "09:05", "escape 0x5008 0"}));
  // Outside booklets each item is moved by its own offset escape.
  const Lines drawing = Drawing();
  // Guards the indexed reads below. The comparisons with rfind at position 0 test how a line
  // begins, so the vertical offset is left open.
  ASSERT_GE(drawing.size(), 4u);
  EXPECT_EQ(drawing[0], "escape 0x5006");
  EXPECT_EQ(drawing[2].rfind("offset 0,", 0), 0u) << drawing[2];
  EXPECT_EQ(drawing[3].rfind("text 0,0 name", 0), 0u) << drawing[3];
  ExpectBalanced();
}

TEST_F(HeaderFooterDrawingTest, BookletsUseRectangleAWithoutOffsetsOrAskThePageOutputAgain) {
  HeaderFooterRecord record;
  sheetui::SetRecordEnabled(record, 1);
  for (int item = 0; item < sheetui::kHeaderFooterItemCount; ++item) sheetui::SetRecordPosition(record, item, -1);
  sheetui::SetRecordPageNumber(record, 3);
  sheetui::SetRecordPosition(record, sheetui::kHFPageNumber, 0x203);
  sheetui::SetRecordText(record, sheetui::kHFTime, u"09:05");
  sheetui::SetRecordPosition(record, sheetui::kHFTime, 0x101);
  AnswerWith(sheetui::kEscGetHeaderFooter, 1, Bytes(record));
  settings_.options["PageLayout"] = "Booklet";
  // "Booklet" with "None" passes the booklet flag on to the drawing and asks for no new page
  // output.
  settings_.options["MultipleUp"] = "None";
  EXPECT_EQ(sheetui::RunHeaderFooter(hf_, dc_, Area(1000, 800), 0), 1);
  for (const std::string& line : Drawing()) EXPECT_NE(line.rfind("offset", 0), 0u) << line;
  // With pages per sheet the page output is asked again before each item; a
  // refusal ends the items with 0.
  settings_.options["MultipleUp"] = "2Up";
  // Forgets the first run's lines, so the later comparison sees the second run alone.
  sys_->display().ClearDrawn();
  int asked = 0;
  Answer(sheetui::kEscQueryPageOutput, [&](ULONG, const BYTE* input, ULONG, PVOID) -> ULONG {
    int32_t argument = -1;
    // The escape's input must be the last argument given to RunHeaderFooter, which is 1 in this
    // run.
    std::memcpy(&argument, input, 4);
    EXPECT_EQ(argument, 1);
    // Agrees to the first request and refuses the second.
    return ++asked < 2 ? 1 : 0;
  });
  EXPECT_EQ(sheetui::RunHeaderFooter(hf_, dc_, Area(1000, 800), 1), 0);
  EXPECT_EQ(asked, 2);
  // The page number was drawn after the first request. The refusal came before the time could be
  // drawn, and the closing bracket followed all the same.
  EXPECT_EQ(Texts(), (Lines{"escape 0x5008 1", "Page 3", "escape 0x5008 0"}));
  ExpectBalanced();
}

TEST_F(HeaderFooterDrawingTest, WithNothingEnabledOrNoRecordOnlyTheClosingBracketIsSent) {
  HeaderFooterRecord record;  // enabled 0
  AnswerWith(sheetui::kEscGetHeaderFooter, 1, Bytes(record));
  // Having nothing to draw counts as success, so the answer is 1 although no opening bracket was
  // sent.
  EXPECT_EQ(sheetui::RunHeaderFooter(hf_, dc_, Area(1000, 800), 0), 1);
  EXPECT_EQ(Texts(), Lines{"escape 0x5008 0"});
  // No record from the render plug-in, none of its own, no job: -1.
  sys_->display().ClearDrawn();
  AnswerWith(sheetui::kEscGetHeaderFooter, 0);
  // The context's record is not enabled, so the fallback goes on to ask for a job, and a refused
  // job id leaves it with nothing.
  AnswerWith(sheetui::kEscQueryJobId, 0);
  EXPECT_EQ(sheetui::RunHeaderFooter(hf_, dc_, Area(1000, 800), 0), -1);
  EXPECT_EQ(Texts(), Lines{"escape 0x5008 0"});
  // A refused opening bracket: -1, closed all the same.
  sys_->display().ClearDrawn();
  sheetui::SetRecordEnabled(record, 1);
  AnswerWith(sheetui::kEscGetHeaderFooter, 1, Bytes(record));
  // Refuses both brackets, since they share one escape code. The opening refusal makes the answer
  // -1, and the closing one is ignored.
  AnswerWith(sheetui::kEscHeaderFooterBracket, 0);
  EXPECT_EQ(sheetui::RunHeaderFooter(hf_, dc_, Area(1000, 800), 0), -1);
  EXPECT_EQ(Texts(), (Lines{"escape 0x5008 1", "escape 0x5008 0"}));
  ExpectBalanced();
}

TEST_F(HeaderFooterDrawingTest, TheTextsAtJobStartFollowTheSettingsAndTheLocale) {
  On({"HFUserNameToPrint", "HFDateToPrint", "HFTimeToPrint", "HFUserIDToPrint"});
  sheetui::FillHeaderFooterTexts(hf_);
  EXPECT_EQ(sheetui::GetRecordEnabled(hf_.record), 1);
  EXPECT_EQ(sheetui::GetRecordText(hf_.record, sheetui::kHFUserName), u"alice");
  // No owner capability is set, so the user ID is the local user, a backslash and the computer
  // name.
  EXPECT_EQ(sheetui::GetRecordText(hf_.record, sheetui::kHFUserId), u"alice\\DESK");
  EXPECT_EQ(sheetui::GetRecordText(hf_.record, sheetui::kHFDate), u"12/24/2024");
  EXPECT_EQ(sheetui::GetRecordText(hf_.record, sheetui::kHFTime), u"09:05");
  struct Order {
    int idate;
    const char16_t* date;
  } orders[] = {{1, u"24/12/2024"}, {2, u"2024/12/24"}, {-1, u"2024/12/24"}};
  // The fixture's own locale already covered month first. An order of -1 matches neither "0" nor
  // "1" and therefore gives the year-first form.
  for (const Order& o : orders) {
    compat::LocaleSettings locale = sys_->locale();
    locale.dateOrder = o.idate;
    sys_->setLocale(locale);
    sheetui::FillHeaderFooterTexts(hf_);
    EXPECT_EQ(sheetui::GetRecordText(hf_.record, sheetui::kHFDate), o.date) << o.idate;
  }
  // SYSTEM without a default logon user: an empty name; only ideographic
  // blanks: "UnknownUser"; no computer name: "UnkownHost".
  sys_->setUserName(u"SYSTEM");
  // At 22 characters the name exceeds the 15 that the buffer allows, so reading it fails and the
  // substitute appears.
  sys_->setComputerName(u"A-NAME-TOO-LONG-FOR-IT");
  sheetui::FillHeaderFooterTexts(hf_);
  EXPECT_EQ(sheetui::GetRecordText(hf_.record, sheetui::kHFUserName), u"");
  // The user part is empty, but the backslash is still written.
  EXPECT_EQ(sheetui::GetRecordText(hf_.record, sheetui::kHFUserId), u"\\UnkownHost");
  sys_->setUserName(u"\u3000\u3000");
  sheetui::FillHeaderFooterTexts(hf_);
  EXPECT_EQ(sheetui::GetRecordText(hf_.record, sheetui::kHFUserName), u"UnknownUser");
  // Nothing on: every text emptied and nothing enabled.
  settings_.options = {};
  // The record still holds texts from the runs above, so this shows that items switched off are
  // blanked and not merely skipped.
  sheetui::FillHeaderFooterTexts(hf_);
  EXPECT_EQ(sheetui::GetRecordEnabled(hf_.record), 0);
  for (int item : {sheetui::kHFUserName, sheetui::kHFUserId, sheetui::kHFDate, sheetui::kHFTime})
    EXPECT_EQ(sheetui::GetRecordText(hf_.record, item), u"") << item;
}

TEST_F(HeaderFooterDrawingTest, TheOwnerNameOfModelsWithJobOwnersComesFromTheAccountSettings) {
  On({"HFUserIDToPrint"});
  // The key must be spelled as HasCapability builds it, with asterisk and colon.
  settings_.globals["*CapSupport_VQJ:"] = "True";
  struct Case {
    std::map<std::string, std::string> options;
    const char16_t* id;
  } cases[] = {
      {{{"AccountMode", "Administrator"}, {"AccountPopup_Admin", "On"}, {"JobOwnerName_Popup", "popped"}}, u"popped"},
      {{{"AccountMode", "Administrator"}, {"SpecifyJobOwnerName_Admin", "EnterName"}, {"JobOwnerName_Admin", "boss"}},
       u"boss"},
      {{{"AccountMode", "User"}, {"SpecifyJobOwnerName_User", "EnterName"}, {"JobOwnerName_User", "bob"}}, u"bob"},
      {{{"AccountMode", "User"}, {"SpecifyJobOwnerName_User", "UseLoginName"}}, u"alice"},
      // An empty owner name takes the local user.
      {{{"AccountMode", "User"}, {"SpecifyJobOwnerName_User", "EnterName"}, {"JobOwnerName_User", ""}}, u"alice"},
  };
  // The first case sets no specify option, which shows that the popup alone decides. The last two
  // reach the local user by different ways: one through the login-name setting, the other because
  // the entered name is blank.
  for (const Case& c : cases) {
    settings_.options = c.options;
    // Assigning the case's options removed this switch, and without it the user ID would be
    // blanked.
    settings_.options["HFUserIDToPrint"] = "On";
    sheetui::FillHeaderFooterTexts(hf_);
    EXPECT_EQ(sheetui::GetRecordText(hf_.record, sheetui::kHFUserId), c.id);
  }
  // The local user needed and not to be had: the field keeps what it held.
  settings_.options = {{"HFUserIDToPrint", "On"}, {"AccountMode", "User"}};
  // No specify option is set, so the owner must come from the local user. For this account none is
  // reported, and the lookup fails without touching the record.
  sys_->setUserName(u"SYSTEM");
  sheetui::SetRecordText(hf_.record, sheetui::kHFUserId, u"before");
  sheetui::FillHeaderFooterTexts(hf_);
  EXPECT_EQ(sheetui::GetRecordText(hf_.record, sheetui::kHFUserId), u"before");
}

TEST_F(HeaderFooterDrawingTest, WithoutTheRenderPluginsRecordTheSpoolersJobFillsIt) {
  On({"HFUserNameToPrint", "HFDocNameToPrint", "HFPageNumberToPrint", "HFTimeToPrint"});
  settings_.options["HFUserNamePosition"] = "LeftTop";
  settings_.options["HFDocNamePosition"] = "NoSuchPlace";  // stays -1
  settings_.options["HFPageNumberPosition"] = "Bottom";
  settings_.options["HFTimePosition"] = "RightTop";
  // Moves local time an hour ahead of UTC, so a submission at 09:05 must print as 10:05. An
  // unconverted time would be noticed.
  sys_->clock().SetLocalOffsetMinutes(60);
  DOCINFOW info{sizeof(DOCINFOW), reinterpret_cast<LPCWSTR>(u"report"), nullptr, nullptr, 0};
  // Starting a document creates the spooler job that the fallback then looks up through the
  // printer handle opened below.
  const int job = StartDocW(dc_, &info);
  ASSERT_GT(job, 0);
  HANDLE printer = nullptr;
  std::u16string name = sheetui::testing::kDrawingPrinter;
  ASSERT_TRUE(OpenPrinterW(reinterpret_cast<LPWSTR>(name.data()), &printer, nullptr));
  hf_.printer = printer;
  AnswerWith(sheetui::kEscGetHeaderFooter, 0);
  // The page value has a bit set above the low 16, which must be cut off to leave page 9.
  const int32_t id = job, page = 0x10009;
  AnswerWith(sheetui::kEscQueryJobId, 1, std::vector<BYTE>(reinterpret_cast<const BYTE*>(&id), reinterpret_cast<const BYTE*>(&id) + 4));
  AnswerWith(sheetui::kEscQueryPageNumber, 1,
             std::vector<BYTE>(reinterpret_cast<const BYTE*>(&page), reinterpret_cast<const BYTE*>(&page) + 4));
  EXPECT_EQ(sheetui::RunHeaderFooter(hf_, dc_, Area(1000, 800), 0), 1);
  const std::optional<compat::SpoolerJob> spooled = sys_->spooler().FindJob(sheetui::testing::kDrawingPrinter, job);
  ASSERT_TRUE(spooled);
  // The document name is missing because its keyword names no known place.
  EXPECT_EQ(Texts(), (Lines{"escape 0x5008 1", "alice", "Page 9", "10:05",
                            "escape 0x5008 0"}));
  // The text was stored in the context's record nevertheless; it is the position of -1 that kept
  // it off the page.
  EXPECT_EQ(sheetui::GetRecordText(hf_.record, sheetui::kHFDocName), u"report");
  EXPECT_EQ(sheetui::GetRecordPosition(hf_.record, sheetui::kHFDocName), -1);
  EXPECT_EQ(sheetui::GetRecordEnabled(hf_.record), 1);
  // From then on the context's own record serves, its page asked again.
  sys_->display().ClearDrawn();
  EXPECT_EQ(sheetui::RunHeaderFooter(hf_, dc_, Area(1000, 800), 0), 1);
  // Two brackets and three items again: drawing the first page did not use up the positions in the
  // context's record.
  EXPECT_EQ(Texts().size(), 5u);
  ClosePrinter(printer);
  AbortDoc(dc_);
  ExpectBalanced();
}

TEST_F(HeaderFooterDrawingTest, TheFontIsTheDesktopsFaceOrOneMadeFromTheSettings) {
  settings_.options["HFFontBold"] = "On";
  LOGFONTW font{};
  sheetui::BuildHeaderFooterFont(hf_, font);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(font.lfFaceName)), u"Arial");
  EXPECT_EQ(font.lfHeight, -75);  // 9 points at 600 dpi
  EXPECT_EQ(font.lfWidth, 0);
  EXPECT_EQ(font.lfWeight, FW_BOLD);
  // A quality of 0 tells the copied desktop font from a made one, which would carry PROOF_QUALITY.
  EXPECT_EQ(font.lfQuality, 0);  // the desktop's own font
  settings_.options["HFFont"] = "No Such Face";
  settings_.options["HFFontItalic"] = "On";
  // The same structure is passed in again. With bold gone, a weight of 0 below shows that nothing
  // of the first font is left in it.
  settings_.options.erase("HFFontBold");
  sheetui::BuildHeaderFooterFont(hf_, font);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(font.lfFaceName)), u"No Such Face");
  EXPECT_EQ(font.lfQuality, PROOF_QUALITY);
  EXPECT_EQ(font.lfCharSet, 0);  // no string table
  EXPECT_EQ(font.lfWeight, 0);
  EXPECT_EQ(font.lfItalic, 1);
}

}  // namespace
