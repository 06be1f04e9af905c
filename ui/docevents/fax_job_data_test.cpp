// The fax job's data: the one-time file of the temporary folder, the fax
// library's prompt through its stand-in module, the fax text's entries, the
// bounded reading of the library's record, the cover page's paper and its
// page-language wrappers, and the generator's answers where no page is
// drawn.
#include "ui/docevents/fax_job_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "compat/testing/test_system.h"
#include "framework/platform/system_ui_info.h"
#include "framework/platform/temp_folder.h"
#include "framework/testing/fake_model_mgr.h"
#include "framework/testing/framework_fixture.h"
#include "framework/testing/outside_library_helpers.h"
#include "ui/testing/fax_cover_fixture.h"

namespace sheetui::testing {
namespace {

using Kppf::CJobInfoTable;

class FaxJobDataTest : public Kppf::testing::FrameworkTest {
 protected:
  // Looks at the host file that stands behind the Windows path, so it sees what the tested code
  // really deleted.
  bool Exists(const std::u16string& path) { return std::filesystem::exists(sys_->MapPath(path)); }
};

// The sizes sit on both sides of each limit: 0 and 1, then 25711 and 25712. Reading and deleting
// go together, so one flag gives both the expected answer and whether the file is gone.
TEST_F(FaxJobDataTest, TheOneTimeFileBecomesTheFaxTextAndIsDeleted) {
  struct Case {
    const char* name;
    size_t size;
    bool read;
  } cases[] = {
      {"a hundred bytes", 100, true},
      {"one byte", 1, true},
      {"the largest", kFaxDataTextLimit, true},
      {"empty", 0, false},
      {"one byte too many", kFaxDataTextLimit + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = UserTempFolder() + u"fax.txt";
    std::string bytes(c.size, '\0');
    // Running letters instead of one repeated byte make a shifted or doubled part show in the
    // comparison.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
    PutSystemFile(path, bytes);
    Kppf::testing::ScriptedModelMgr model;
    model.current["FileNameOneTime"] = "fax.txt";
    CJobInfoTable jobInfo;
    jobInfo.BuildIndex();
    EXPECT_EQ(ReadOneTimeFaxFile(model, jobInfo), c.read);
    EXPECT_EQ(Exists(path), !c.read);
    if (c.read) {
      EXPECT_EQ(jobInfo.GetString(Kppf::kJobInfoFaxData), bytes);
      // The size counts the NUL, which GetString alone would not show.
      EXPECT_EQ(jobInfo.GetEntrySize(Kppf::kJobInfoFaxData), c.size + 1);
    } else {
      EXPECT_FALSE(jobInfo.IsPresent(Kppf::kJobInfoFaxData));
    }
    // A refused file is still there; it is removed so that the next case starts without it.
    std::filesystem::remove(sys_->MapPath(path));
  }
}

// Only a plain name of the temporary folder is read; a file another name
// leads to stays where it is.
TEST_F(FaxJobDataTest, TheOneTimeFileIsOnlyAPlainNameOfTheTemporaryFolder) {
  // A decoy: code that cut "..\x.txt" or "sub/x.txt" down to its last part would find this file,
  // read it and delete it. The check after the loop shows that it was left alone.
  PutSystemFile(UserTempFolder() + u"x.txt", "inside");
  const struct {
    const char* variable;  // null: none
    const char16_t* elsewhere;  // a file the name would reach, made first
  } cases[] = {
      {nullptr, nullptr},
      {"", nullptr},
      {"missing.txt", nullptr},
      {"..\\x.txt", u"C:\\x.txt"},
      {"C:\\Windows\\win.ini", u"C:\\Windows\\win.ini"},
      {"\\\\srv\\share\\x", nullptr},
      {"sub/x.txt", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable ? c.variable : "(no variable)");
    if (c.elsewhere) PutSystemFile(c.elsewhere, "elsewhere");
    Kppf::testing::ScriptedModelMgr model;
    // Null leaves the variable unset, which is a different path from a variable set to the empty
    // string.
    if (c.variable) model.current["FileNameOneTime"] = c.variable;
    CJobInfoTable jobInfo;
    jobInfo.BuildIndex();
    EXPECT_FALSE(ReadOneTimeFaxFile(model, jobInfo));
    EXPECT_FALSE(jobInfo.IsPresent(Kppf::kJobInfoFaxData));
    // The answer false is not enough: the file reached by the name must also still exist.
    if (c.elsewhere) EXPECT_TRUE(Exists(c.elsewhere));
  }
  EXPECT_TRUE(Exists(UserTempFolder() + u"x.txt"));
}

// The rows cover no line feed, one, two and three. With one, the first line is split off and the
// second line's entry stays absent; with three, the third line feed remains in the rest. The last
// row has the same text as the first, so `jobLens` alone accounts for the difference.
TEST_F(FaxJobDataTest, TheFaxTextIsSplitAtLineFeedsForTheDocumentMonitor) {
  struct Case {
    const char* name;
    const char* text;
    bool jobLens;
    const char* line1;  // null: absent
    const char* line2;
    const char* rest;
  } cases[] = {
      {"three lines", "first\nsecond\nthird", true, "first", "second", "third"},
      {"more lines keep theirs", "a\nb\nc\nd", true, "a", "b", "c\nd"},
      {"two lines", "first\nrest", true, "first", nullptr, "rest"},
      {"one line", "only", true, nullptr, nullptr, "only"},
      {"without the model's reading", "first\nsecond\nthird", false, nullptr, nullptr, "first\nsecond\nthird"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CJobInfoTable jobInfo;
    // A new table for each row, so an entry of the row before cannot pass for one of this row.
    jobInfo.BuildIndex();
    StoreFaxText(c.text, c.jobLens, jobInfo);
    EXPECT_EQ(jobInfo.IsPresent(kJobInfoFaxLine1), c.line1 != nullptr);
    if (c.line1) EXPECT_EQ(jobInfo.GetString(kJobInfoFaxLine1), c.line1);
    EXPECT_EQ(jobInfo.IsPresent(kJobInfoFaxLine2), c.line2 != nullptr);
    if (c.line2) EXPECT_EQ(jobInfo.GetString(kJobInfoFaxLine2), c.line2);
    EXPECT_EQ(jobInfo.GetString(Kppf::kJobInfoFaxData), c.rest);
  }
}

// ---------------------------------------------------------------------------
// The prompt through the fax library's stand-in

class HelpUiInfo : public Kppf::CSystemUIInfo {
 public:
  // The handle is an arbitrary number; GetHelpFile is overridden to answer without looking at a
  // printer.
  HelpUiInfo() : Kppf::CSystemUIInfo(reinterpret_cast<HANDLE>(0x1234)) {}
  bool GetHelpFile(std::u16string& path) const override {
    path = u"C:\\drivers\\KPHELP.CHM";
    return true;
  }
};

class FaxPromptTest : public FaxJobDataTest {
 protected:
  void Install(const char* built) {
    Kppf::testing::InstallDriverLibrary(sys_, built, u"KPFAX.DLL");
    own_ = LoadLibraryW(u"KPFAX.DLL");
    ASSERT_NE(own_, nullptr);
    // The second value is the dialog's answer, which Dialog changes later; it starts as accepted.
    compat::ProcAs<void(BOOL, BOOL, BOOL)>(GetProcAddress(own_, "FaxFakeSet"))(1, 1, 1);
    // The model names the library to load, so a test that does not call Install has none.
    data_.model.globals["*QFaxDLL:"] = "KPFAX.DLL";
    data_.model.globals["*ModelName:"] = "Model 5";
    data_.strings[20835] = u"Software\\Vendor\\Phonebook";
    data_.strings[20846] = u"Software\\Vendor\\Aio";
  }
  void TearDown() override {
    // Null in a test that ran without the library.
    if (own_) FreeLibrary(own_);
    Kppf::FreeFaxResult(holder_);
  }
  void Dialog(BOOL answer) { compat::ProcAs<void(BOOL, BOOL, BOOL)>(GetProcAddress(own_, "FaxFakeSet"))(1, answer, 1); }
  void Answer(const char* text) { compat::ProcAs<void(const char*)>(GetProcAddress(own_, "FaxFakeAnswer"))(text); }
  void Record(const Kppf::FaxResultRecord* r) {
    compat::ProcAs<void(const Kppf::FaxResultRecord*)>(GetProcAddress(own_, "FaxFakeRecord"))(r);
  }
  std::string Log() {
    // Zero-filled, so the result is an empty string if nothing is written.
    char out[4096] = {};
    compat::ProcAs<void(char*, DWORD)>(GetProcAddress(own_, "FaxFakeLog"))(out, sizeof(out));
    return out;
  }
  // `caps` plays the model: a name in the list is supported and any other is not. The window
  // handle is an arbitrary number.
  bool Run(std::vector<std::string> caps, bool* cancelled) {
    return RunFaxPrompt(
        &ui_, &data_, reinterpret_cast<HWND>(0x77),
        [caps](const std::string& name) { return std::find(caps.begin(), caps.end(), name) != caps.end(); },
        jobInfo_, holder_, cancelled);
  }

  HMODULE own_ = nullptr;
  FaxCoverDataMgr data_;
  HelpUiInfo ui_;
  CJobInfoTable jobInfo_;
  Kppf::FaxResultHolder holder_;
};

// The first row supports both capabilities, which shows that "CapSupport_AIO" wins over the cover
// sheet. The record must be filled by StartDocFaxEx and by neither of the others.
TEST_F(FaxPromptTest, TheModelChoosesTheDialog) {
  Install(KP_FAX_FAKE_PATH);
  struct Case {
    std::vector<std::string> caps;
    // The opening bracket belongs to the name: without it "StartDocFax" would also be found in
    // "StartDocFaxEx(" and "StartDocFaxAio(".
    const char* entry;
    const char* text;
    bool record;
  } cases[] = {
      {{"CapSupport_AIO", "CapSupport_ENABLE_FAX_COVER_SHEET"}, "StartDocFaxAio(", "aio text", false},
      {{"CapSupport_ENABLE_FAX_COVER_SHEET"}, "StartDocFaxEx(", "fax ex text", true},
      {{}, "StartDocFax(", "fax text", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // Releases the record of the row before, so that the check on `holder_` speaks for this row.
    Kppf::FreeFaxResult(holder_);
    Dialog(1);
    jobInfo_.BuildIndex();
    bool cancelled = false;
    EXPECT_TRUE(Run(c.caps, &cancelled));
    EXPECT_FALSE(cancelled);
    // Both checks below use this one log. If the callback was not registered, its search gives
    // npos, the largest size_t, and the order check fails rather than passes.
    const std::string log = Log();
    EXPECT_NE(log.find(c.entry), std::string::npos) << log;
    // The device-address callback is registered before the dialog runs.
    EXPECT_LT(log.find("SetupGDPCallbackAio("), log.find(c.entry)) << log;
    EXPECT_EQ(jobInfo_.GetString(Kppf::kJobInfoFaxData), c.text);
    EXPECT_EQ(holder_.record != nullptr, c.record);
    // The prompt must have cleared the callback's data manager again, since it does not outlive
    // the prompt.
    EXPECT_EQ(Kppf::GetFaxCallbackDataMgr(), nullptr);
  }
}

TEST_F(FaxPromptTest, ALibraryWithoutTheCallbackEntryStillAsks) {
  Install(KP_FAX_NOCALLBACK_FAKE_PATH);
  jobInfo_.BuildIndex();
  bool cancelled = false;
  EXPECT_TRUE(Run({}, &cancelled));
  EXPECT_EQ(Log().find("SetupGDPCallbackAio"), std::string::npos);
  EXPECT_NE(Log().find("StartDocFax("), std::string::npos);
  EXPECT_EQ(jobInfo_.GetString(Kppf::kJobInfoFaxData), "fax text");
}

TEST_F(FaxPromptTest, ACancelledDialogFailsAndSaysSo) {
  Install(KP_FAX_FAKE_PATH);
  // Both dialogs are tried because they fill different results: the one with the cover sheet must
  // also leave the record empty when it is cancelled.
  for (const bool cover : {false, true}) {
    SCOPED_TRACE(cover ? "with the cover sheet" : "plain");
    Dialog(0);
    jobInfo_.BuildIndex();
    bool cancelled = false;
    EXPECT_FALSE(Run(cover ? std::vector<std::string>{"CapSupport_ENABLE_FAX_COVER_SHEET"} : std::vector<std::string>{},
                     &cancelled));
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(jobInfo_.IsPresent(Kppf::kJobInfoFaxData));
    EXPECT_EQ(holder_.record, nullptr);
  }
}

// Without the library nothing is asked and the prompt fails, not cancelled.
TEST_F(FaxPromptTest, WithoutTheLibraryThePromptFails) {
  // Install is not called here. The library's result is then not 1, and the cancelled flag keeps
  // the false it started with, so a caller can tell this failure from a user's cancel.
  jobInfo_.BuildIndex();
  bool cancelled = false;
  EXPECT_FALSE(Run({}, &cancelled));
  EXPECT_FALSE(cancelled);
}

TEST_F(FaxPromptTest, TheLibrarysLinesGoToTheDocumentMonitorsEntries) {
  Install(KP_FAX_FAKE_PATH);
  // Two line feeds: the first two parts become the monitor's lines and the number alone remains as
  // the fax text.
  Answer("Sales\nJane\n0123 4567");
  jobInfo_.BuildIndex();
  bool cancelled = false;
  ASSERT_TRUE(Run({"CapSupport_JOBLENS"}, &cancelled));
  EXPECT_EQ(jobInfo_.GetString(kJobInfoFaxLine1), "Sales");
  EXPECT_EQ(jobInfo_.GetString(kJobInfoFaxLine2), "Jane");
  EXPECT_EQ(jobInfo_.GetString(Kppf::kJobInfoFaxData), "0123 4567");
}

// The record the library filled is kept whole, in a block whose size is
// known, so that its texts read back within it.
TEST_F(FaxPromptTest, TheCoverSheetRecordIsKeptWithItsTexts) {
  Install(KP_FAX_FAKE_PATH);
  // The written \0 ends the second number and the literal's own NUL forms the empty string that
  // closes the list.
  char16_t list[] = u"0123\0+81 3\0";
  char16_t comment[] = u"See attached";
  char16_t sender[] = u"Jane Roe";
  Kppf::FaxResultRecord r{};
  // Any value other than 0 makes the record count as present.
  r.value = 1;
  r.byte4 = kFaxPaperLetter;
  r.byte5 = kFaxDestinationList;
  r.byte6 = 1;
  r.destinations = reinterpret_cast<WCHAR*>(list);
  r.texts[kFaxComment] = reinterpret_cast<WCHAR*>(comment);
  r.texts[kFaxSenderLine1] = reinterpret_cast<WCHAR*>(sender);
  Record(&r);
  jobInfo_.BuildIndex();
  bool cancelled = false;
  ASSERT_TRUE(Run({"CapSupport_ENABLE_FAX_COVER_SHEET"}, &cancelled));
  // A view into the block of `holder_`, which must not be freed while `fax` is in use.
  const FaxCoverRecord fax(holder_);
  ASSERT_TRUE(fax.IsPresent());
  EXPECT_EQ(fax.PaperKind(), kFaxPaperLetter);
  EXPECT_EQ(fax.SenderFlag(), 1);
  EXPECT_EQ(fax.Destinations(), (std::vector<std::u16string>{u"0123", u"+81 3"}));
  EXPECT_EQ(fax.Text(kFaxComment), u"See attached");
  EXPECT_EQ(fax.Text(kFaxSenderLine1), u"Jane Roe");
  // This text's pointer was left null in `r`, and a text without a pointer reads as empty.
  EXPECT_EQ(fax.Text(kFaxSenderLine2), u"");
}

// ---------------------------------------------------------------------------
// The record read within its block

TEST(FaxCoverRecordTest, TextsAreReadOnlyInsideTheBlock) {
  FaxCoverFields fields;
  fields.destinations = std::vector<std::u16string>{u"one", u"two"};
  fields.texts[kFaxComment] = u"comment";
  FaxCoverBlock block(fields);
  EXPECT_EQ(block.Record().Text(kFaxComment), u"comment");

  // A pointer before the block, into the record itself, or past its end.
  for (const ptrdiff_t offset : {ptrdiff_t{-64}, ptrdiff_t{8}, static_cast<ptrdiff_t>(block.bytes().size())}) {
    SCOPED_TRACE(offset);
    // A fresh block for each pass, because its pointers are overwritten below.
    FaxCoverBlock moved(fields);
    // The cast turns -64 into a huge unsigned number, and the addition wraps round to 64 bytes
    // before the block. Offset 8 lies inside the record, and the block's size is the first byte
    // past its end.
    const uintptr_t at = reinterpret_cast<uintptr_t>(moved.bytes().data()) + static_cast<uintptr_t>(offset);
    moved.record().texts[kFaxComment] = reinterpret_cast<WCHAR*>(at);
    moved.record().destinations = reinterpret_cast<WCHAR*>(at);
    EXPECT_EQ(moved.Record().Text(kFaxComment), u"");
    EXPECT_TRUE(moved.Record().Destinations().empty());
  }

  // The comment is the block's last text: without its NUL it ends with the
  // block, and a list without its closing empty string too.
  FaxCoverBlock cut(fields);
  std::vector<BYTE>& bytes = cut.bytes();
  // Shrinking a vector does not move its storage, so the pointers kept in the block still lead to
  // the right places. These two bytes are the comment's NUL.
  bytes.resize(bytes.size() - 2);
  EXPECT_EQ(FaxCoverRecord(bytes.data(), bytes.size()).Text(kFaxComment), u"comment");
  // Now the last letter goes too, and the text ends one letter earlier instead of being read
  // beyond the block.
  bytes.resize(bytes.size() - 2);
  EXPECT_EQ(FaxCoverRecord(bytes.data(), bytes.size()).Text(kFaxComment), u"commen");
  FaxCoverFields listOnly;
  listOnly.destinations = std::vector<std::u16string>{u"one", u"two"};
  FaxCoverBlock open(listOnly);
  // Removes the closing empty string but keeps the NUL of "two", so the reading offset lands
  // exactly on the block's size and the loop ends.
  open.bytes().resize(open.bytes().size() - 2);
  EXPECT_EQ(FaxCoverRecord(open.bytes().data(), open.bytes().size()).Destinations(),
            (std::vector<std::u16string>{u"one", u"two"}));

  // A block shorter than the record holds nothing.
  EXPECT_FALSE(FaxCoverRecord(bytes.data(), sizeof(Kppf::FaxResultRecord) - 1).IsPresent());
  // Byte 4 does lie inside the shortened block, but the accessors ask for a whole record first and
  // answer 0 otherwise.
  EXPECT_EQ(FaxCoverRecord(bytes.data(), sizeof(Kppf::FaxResultRecord) - 1).PaperKind(), 0);
}

TEST(FaxCoverRecordTest, TheRecordCountsOnlyWithAFirstValueOtherThanZero) {
  FaxCoverFields fields;
  fields.value = 0;
  EXPECT_FALSE(FaxCoverBlock(fields).Record().IsPresent());
  // 7 rather than 1 shows that the test is for "not 0".
  fields.value = 7;
  EXPECT_TRUE(FaxCoverBlock(fields).Record().IsPresent());
  // A default record has no block at all and must answer without reading one.
  EXPECT_FALSE(FaxCoverRecord().IsPresent());
}

// ---------------------------------------------------------------------------
// Paper and page-language wrappers

TEST(FaxCoverPaperTest, ThePaperKindNamesThePaper) {
  // 2 is the first kind without a name and 255 the largest a BYTE can hold.
  const struct {
    BYTE kind;
    const char* name;
  } cases[] = {{0, "A4"}, {1, "Letter"}, {2, ""}, {255, ""}};
  for (const auto& c : cases) {
    FaxCoverFields fields;
    fields.paper = c.kind;
    // The braces turn the BYTE into an int, so a failure prints a number and not a character.
    EXPECT_EQ(GetCoverPaperName(FaxCoverBlock(fields).Record()), c.name) << int{c.kind};
  }
}

TEST(FaxCoverPaperTest, TheImageableAreaIsReadFourthSecondThirdFirst) {
  Kppf::testing::ScriptedModelMgr model;
  // Four different numbers, so that any mix-up of the order shows. The "x" after 44 and the blank
  // before 215900 check that text around a number does not spoil it.
  model.optionAttributes[{"PaperSize", "Letter", "ImageableArea"}] = {"11", "22", "33", "44x"};
  model.optionAttributes[{"PaperSize", "Letter", "PaperDimension"}] = {" 215900", "279400"};
  FaxCoverFields fields;
  fields.paper = kFaxPaperLetter;
  SIZE paper{};
  RECT area{};
  GetCoverPaperGeometry(&model, FaxCoverBlock(fields).Record(), paper, area);
  EXPECT_EQ(area.left, 44);
  EXPECT_EQ(area.top, 22);
  EXPECT_EQ(area.right, 33);
  EXPECT_EQ(area.bottom, 11);
  EXPECT_EQ(paper.cx, 215900);
  EXPECT_EQ(paper.cy, 279400);

  // Another paper's values are not this one's.
  fields.paper = kFaxPaperA4;
  // `paper` and `area` still hold the Letter values here, so the zeros also prove that they are
  // reset when the model has nothing for A4.
  GetCoverPaperGeometry(&model, FaxCoverBlock(fields).Record(), paper, area);
  EXPECT_EQ(paper.cx, 0);
  EXPECT_EQ(area.left, 0);
}

TEST(FaxCoverInjectionTest, ThePostScriptPageIsSetUpForThePaperAndResolution) {
  // Letter is 8.5 by 11 inches, so 8.5 * 72 = 612 and 11 * 72 = 792 points. Its row has 300 dots
  // per inch across and 600 down, giving 0.24 and 0.12, so swapped axes would be noticed.
  const struct {
    SIZE microns;
    SIZE resolution;
    const char* expected;
  } cases[] = {
      {{210000, 297000},
       {600, 600},
       "%%QFax Cover Sheet\r\nsave\r\n<</PageSize [595 842]>>setpagedevice\r\n0 842 translate\r\n"
       "1.00 -1.00 scale\r\n0.12 0.12 scale\r\n"},
      {{215900, 279400},
       {300, 600},
       "%%QFax Cover Sheet\r\nsave\r\n<</PageSize [612 792]>>setpagedevice\r\n0 792 translate\r\n"
       "1.00 -1.00 scale\r\n0.24 0.12 scale\r\n"},
  };
  for (const auto& c : cases) {
    // Starts without a buffer: the first line appended has to create it.
    Kppf::XDriverBufferPtr out;
    CQFaxCoverSheetInjection_PS ps;
    // The paper's name is empty because the PostScript wrapper works from the size alone.
    ASSERT_TRUE(ps.Begin("", c.microns, c.resolution, out));
    EXPECT_EQ(out->Text(), c.expected);
    ASSERT_TRUE(ps.End(out));
    EXPECT_EQ(out->Text(), std::string(c.expected) + "showpage\r\nrestore\r\n");
  }
}

TEST(FaxCoverInjectionTest, ThePclXlPageBeginsOnlyForA4AndLetter) {
  using Bytes = std::vector<BYTE>;
  // The first four bytes are the same in each row. Letter and A4 then differ in one byte, the
  // sixth, which is 0x00 for Letter and 0x02 for A4; without a known paper nothing follows the
  // first four.
  const struct {
    const char* paper;
    Bytes begin;
  } cases[] = {
      {"Letter", {0xC0, 0x00, 0xF8, 0x28, 0xC0, 0x00, 0xF8, 0x25, 0xC0, 0x01, 0xF8, 0x26, 0x43, 0x61}},
      {"A4", {0xC0, 0x00, 0xF8, 0x28, 0xC0, 0x02, 0xF8, 0x25, 0xC0, 0x01, 0xF8, 0x26, 0x43, 0x61}},
      {"", {0xC0, 0x00, 0xF8, 0x28}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paper);
    Kppf::XDriverBufferPtr out;
    CQFaxCoverSheetInjection_PCL pcl;
    // Succeeds for the empty name as well, and the paper size of 1 by 1 has no influence on the
    // bytes.
    ASSERT_TRUE(pcl.Begin(c.paper, SIZE{1, 1}, SIZE{600, 600}, out));
    EXPECT_EQ(Bytes(out->Data(), out->Data() + out->used), c.begin);
  }
  Kppf::XDriverBufferPtr out;
  ASSERT_TRUE(CQFaxCoverSheetInjection_PCL().End(out));
  EXPECT_EQ(Bytes(out->Data(), out->Data() + out->used), (Bytes{0x60, 0x44}));
  EXPECT_EQ(MakeCoverSheetInjection("QWL"), nullptr);
  // The language's name is compared exactly, so lower case finds no wrapper.
  EXPECT_EQ(MakeCoverSheetInjection("ps"), nullptr);
}

// ---------------------------------------------------------------------------
// The generator where no page is drawn

TEST_F(FaxJobDataTest, WithoutModelPrinterOrDevmodeTheCoverIsAnEmptyRecord) {
  FaxCoverDataMgr data;
  // A language that does have a wrapper, so an empty result can be due to nothing but the missing
  // part of the row.
  data.model.current["PDLKind"] = "PS";
  FaxCoverFields fields;
  FaxCoverBlock block(fields);
  DEVMODEW devmode{};
  devmode.dmSize = sizeof devmode;
  // An arbitrary number: in these rows the generator returns before it asks anything of the
  // printer.
  const auto printer = reinterpret_cast<HANDLE>(0x55);
  const struct {
    const char* name;
    bool model;
    HANDLE printer;
    const DEVMODEW* devmode;
  } cases[] = {
      {"no model", false, printer, &devmode},
      {"no printer", true, nullptr, &devmode},
      {"no DEVMODE", true, printer, nullptr},
  };
  CFaxCoverSheetJobGenerator generator(std::make_unique<Kppf::GDIInfo>());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    data.hasModel = c.model;
    Kppf::XDriverBufferPtr out;
    ASSERT_EQ(generator.Generate(out, &data, c.printer, block.Record(), c.devmode), CFaxCoverSheetJobGenerator::kMade);
    ASSERT_TRUE(out);
    // A buffer exists but holds nothing, unlike the kNoCoverPage answer, which leaves no buffer.
    // Its record still has a size, the starting capacity plus 12 bytes.
    EXPECT_EQ(out->used, 0u);
    EXPECT_EQ(out->RecordSize(), size_t{Kppf::kXDriverBufferStart} + 12);
  }
}

// The first two rows have a good paper and a language without a wrapper; the last two have a
// wrapper but a paper whose page it could not begin.
TEST_F(FaxJobDataTest, NoCoverPageForOtherLanguagesOrAPclPaperItCannotBegin) {
  FaxCoverDataMgr data;
  DEVMODEW devmode{};
  devmode.dmSize = sizeof devmode;
  const struct {
    const char* pdl;
    BYTE paper;
  } cases[] = {{"QWL", kFaxPaperA4}, {"TRNL", kFaxPaperLetter}, {"PCL", 2}, {"PCL", 255}};
  CFaxCoverSheetJobGenerator generator(std::make_unique<Kppf::GDIInfo>());
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pdl) + " " + std::to_string(c.paper));
    data.model.current["PDLKind"] = c.pdl;
    FaxCoverFields fields;
    fields.paper = c.paper;
    FaxCoverBlock block(fields);
    Kppf::XDriverBufferPtr out;
    // The made-up printer handle does no harm, as this answer is decided before the printer is
    // looked up.
    EXPECT_EQ(generator.Generate(out, &data, reinterpret_cast<HANDLE>(0x55), block.Record(), &devmode),
              CFaxCoverSheetJobGenerator::kNoCoverPage);
    // The buffer made at the start must have been released again.
    EXPECT_FALSE(out);
  }
}

}  // namespace
}  // namespace sheetui::testing
