/*
 * Checks form paths, the page start with the form overlay and the switch to a form file, against a
 * fake model whose settings and form folder the tests fill in. The usual path is OverlayJob, which
 * stores a form and turns the overlay on, then StartPage, then PrintedOperators, which splits the
 * output into PCL XL operators to compare. Tests that look at several outputs call Restart in
 * between, since each expected list holds the operators of one page start. Refusals are tested
 * with files and folders outside the form folder, which must be neither used nor created.
 */
#include "render/pclxl/form_overlay.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compat/fileapi.h"
#include "compat/memory.h"
#include "render/job/job_controller.h"
#include "render/job/stored_pages.h"
#include "render/job/work_files.h"
#include "render/pclxl/output_channel.h"
#include "render/pclxl/page_store.h"
#include "render/pclxl/stream_encoder.h"
#include "render/testing/fake_form_folder_model.h"
#include "render/testing/pclxl_stream_fixture.h"
#include "render/testing/pclxl_stream_helpers.h"

namespace render {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::OperatorCodes;
using testing::PclXlOperator;
using testing::SplitPclXl;

// SetUp creates this folder. The path tables below spell it out again, so both have to change
// together.
constexpr char16_t kFormFolder[] = u"C:\\Forms";

// Used for failure messages only: a character outside ASCII becomes "?", so the result is no good
// for comparing paths.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// A failed ASSERT leaves this helper but not the test that called it, which then goes on without
// the file. The return type has to stay void for ASSERT to compile.
void WriteWholeFile(const std::u16string& path, const std::vector<BYTE>& bytes) {
  HANDLE file = OpenWorkFile(path.c_str(), kWorkFileCreate);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << Narrow(path);
  DWORD written = 0;
  ASSERT_TRUE(WriteWorkFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written));
  CloseHandle(file);
}

// Reads at most 65536 bytes in a single call. A file that cannot be opened gives the same empty
// result as an empty file, so use Exists where the difference matters.
std::vector<BYTE> ReadWholeFile(const std::u16string& path) {
  HANDLE file = OpenWorkFile(path.c_str(), kWorkFileReadOnly);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::vector<BYTE> out(1 << 16);
  DWORD read = 0;
  ReadWorkFile(file, out.data(), static_cast<DWORD>(out.size()), &read);
  CloseHandle(file);
  out.resize(read);
  return out;
}

// True for folders as well as files; the refusal test relies on that to show that no folder was
// made.
bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The form file's contents: bytes that show their place, more than one
// read piece.
std::vector<BYTE> FormBytes() {
  // Since 31 is odd, any 256 bytes in a row all differ: 7, 38, 69 and so on, repeating after 256.
  std::vector<BYTE> bytes(5000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>(i * 31 + 7);
  return bytes;
}

class FormOverlayTest : public testing::PclXlStreamTest {
 protected:
  // The base SetUp runs first, because the model and the job state are put into the device it
  // prepares. The raw pointer is taken before the move: afterwards the tests change settings
  // through `forms_`, while ownership has gone to UseModel.
  void SetUp() override {
    testing::PclXlStreamTest::SetUp();
    auto model = std::make_unique<testing::FakeFormFolderModel>();
    forms_ = model.get();
    UseModel(std::move(model));
    ASSERT_TRUE(CreateDirectoryW(kFormFolder, nullptr));
    // Without the output-started flag every page start would be refused with -1.
    Pdev()->JobPage.jobState = kJobOpen | kJobOutputStarted;
  }
  std::u16string PathOf(const WCHAR* made) {
    if (!made) return u"<none>";
    std::u16string out(made);
    GlobalFree(const_cast<WCHAR*>(made));
    return out;
  }
  // A stream that cannot be split is recorded as a failure here, but the operators found are still
  // returned. Callers that index into the list therefore compare its codes with ASSERT first, or
  // check the whole list.
  std::vector<PclXlOperator> PrintedOperators() {
    std::string error;
    auto ops = SplitPclXl(Printed(), 0, &error);
    EXPECT_TRUE(error.empty()) << error;
    return ops;
  }
  // An overlay job with the form `name` holding `bytes` in the form folder.
  void OverlayJob(const std::u16string& name, const std::vector<BYTE>& bytes) {
    // The file gets the extension but the setting does not, because completing the path appends
    // it.
    WriteWholeFile(std::u16string(kFormFolder) + u"\\" + name + u".frm", bytes);
    forms_->texts[kDdmOverlayFormName] = name;
    Pdev()->JobSettings.formOverlayOn = 1;
  }
  // Colour, source and size are fixed, so results differ only through the settings and the job
  // state.
  int StartPage() { return DownloadFormMacro(Pdev(), 0x01, 1, 2, customSize_); }

  testing::FakeFormFolderModel* forms_ = nullptr;
  const float customSize_[2] = {100.0f, 200.0f};
};

TEST_F(FormOverlayTest, ABareNameGetsTheFormFolderAndAPathMustLieInsideIt) {
  // The folder with its separator takes 9 characters and ".frm" takes 4, so 250 more make 263,
  // over the limit of 260.
  const std::u16string longName(250, u'n');
  struct Case {
    std::u16string name;
    std::u16string path;
  } cases[] = {
      {u"logo", u"C:\\Forms\\logo.frm"},
      {u"logo.frm", u"C:\\Forms\\logo.frm.frm"},
      {u"C:\\Forms\\sub\\logo", u"C:\\Forms\\sub\\logo.frm"},
      {u"c:\\forms\\logo", u"c:\\forms\\logo.frm"},
      {u"C:\\Other\\logo", u"<none>"},
      {u"C:\\FormsX\\logo", u"<none>"},
      {u"C:\\Forms\\..\\logo", u"<none>"},
      {u"C:\\Forms\\sub\\.\\logo", u"<none>"},
      {u"C:\\Forms\\\\logo", u"<none>"},
      {u"\\\\srv\\share\\logo", u"<none>"},
      {u"..", u"<none>"},
      {u"a/b", u"<none>"},
      {u"D:logo", u"<none>"},
      {u"", u"<none>"},
      {longName, u"<none>"},  // with the folder and extension past 260 characters
  };
  // The table shows that an extension already present is kept and another added, that the folder
  // is compared without regard to case while the caller's spelling stays, and that "C:\FormsX"
  // does not pass as "C:\Forms" merely because it begins the same way.
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.name));
    EXPECT_EQ(PathOf(MakeFormPath(c.name.c_str(), Pdev())), c.path);
  }
  EXPECT_EQ(PathOf(MakeFormPath(nullptr, Pdev())), u"<none>");
  // Without the model's form folder nothing is a form path.
  forms_->folder.clear();
  EXPECT_EQ(PathOf(MakeFormPath(u"logo", Pdev())), u"<none>");
}

// The two long folders lie on either side of the 138 character limit, which counts folder,
// separator and name before the extension: 129 + 1 + 4 = 134 passes, 139 + 1 + 4 = 144 does not.
TEST_F(FormOverlayTest, TheSettingsNameABaseNameInTheFormFolderOrOneBelowIt) {
  struct Case {
    std::u16string folder;  // DDM 1829
    std::u16string name;    // DDM 340
    std::u16string path;
  } cases[] = {
      {u"", u"logo", u"C:\\Forms\\logo.frm"},
      {u"C:\\Forms", u"logo", u"C:\\Forms\\logo.frm"},
      {u"C:\\Forms\\", u"logo", u"C:\\Forms\\logo.frm"},
      {u"C:\\Forms\\Dept", u"logo", u"C:\\Forms\\Dept\\logo.frm"},
      {u"C:\\Forms\\" + std::u16string(120, u'd'), u"logo", u"C:\\Forms\\" + std::u16string(120, u'd') + u"\\logo.frm"},
      {u"", u"..\\x.frm", u"<none>"},
      {u"", u"C:\\x.frm", u"<none>"},
      {u"\\\\srv\\share", u"logo", u"<none>"},
      {u"C:\\Windows", u"logo", u"<none>"},
      {u"C:\\Forms\\..", u"logo", u"<none>"},
      {u"", u"", u"<none>"},
      {u"C:\\Forms\\" + std::u16string(130, u'd'), u"logo", u"<none>"},  // past 138 characters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.folder + u" | " + c.name));
    forms_->texts[kDdmFormFolder] = c.folder;
    forms_->texts[kDdmOverlayFormName] = c.name;
    EXPECT_EQ(PathOf(FormFilePath(Pdev(), kDdmOverlayFormName)), c.path);
  }
}

TEST_F(FormOverlayTest, TheFormIsSentWithTheFirstPageAndExecutedOnEveryPage) {
  const std::vector<BYTE> form = FormBytes();
  OverlayJob(u"logo", form);
  EXPECT_EQ(StartPage(), 0);
  auto ops = PrintedOperators();
  // The form goes out before BeginPage and is executed after it, inside its own PushGS and PopGS.
  // Both stream names must be the same, or the execution would not find what was sent.
  ASSERT_EQ(OperatorCodes(ops), Bytes({kOpBeginStream, kOpReadStream, kOpEndStream, kOpComment, kOpComment,
                                       kOpBeginPage, kOpPushGS, kOpExecStream, kOpPopGS}));
  EXPECT_EQ(ops[0].Text(kAttrStreamName), "MACRO");
  EXPECT_EQ(ops[1].Tag(kAttrStreamDataLength), kTagUInt32);
  EXPECT_EQ(ops[1].Number(kAttrStreamDataLength), 5000);
  EXPECT_EQ(ops[1].data, form);
  EXPECT_EQ(ops[7].Text(kAttrStreamName), "MACRO");

  for (WORD page = 1; page <= 2; ++page) {
    SCOPED_TRACE(page);
    Restart();
    // Only index 0 counts as the first page. On later ones the form is executed from the printer's
    // copy and not sent again.
    Pdev()->JobPage.physicalPageIndex = page;
    EXPECT_EQ(StartPage(), 0);
    EXPECT_EQ(OperatorCodes(PrintedOperators()),
              Bytes({kOpComment, kOpComment, kOpBeginPage, kOpPushGS, kOpExecStream, kOpPopGS}));
  }
}

// Sending and executing are decided separately: a booklet does neither at this point, a separator
// sheet sends without executing, and a form-making job does both but writes no page start.
TEST_F(FormOverlayTest, WhatTheJobKindChangesAboutTheOverlay) {
  OverlayJob(u"logo", FormBytes());
  struct Case {
    const char* name;
    int32_t booklet, noJobFraming;
    DWORD outputMode;
    std::vector<BYTE> codes;
  } cases[] = {
      {"booklet", 1, 0, 0, Bytes({kOpComment, kOpComment, kOpBeginPage})},
      {"separator sheet", 0, 0, kOutputSeparatorSheet,
       Bytes({kOpBeginStream, kOpReadStream, kOpEndStream, kOpComment, kOpComment, kOpBeginPage})},
      {"a job that makes a form", 0, 1, 0,
       Bytes({kOpBeginStream, kOpReadStream, kOpEndStream, kOpPushGS, kOpExecStream, kOpPopGS})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    // All three values are written for every case, so none is carried over from the case before.
    Pdev()->JobSettings.booklet = c.booklet;
    Pdev()->JobSettings.noJobFraming = c.noJobFraming;
    Pdev()->JobPage.outputMode = c.outputMode;
    EXPECT_EQ(StartPage(), 0);
    EXPECT_EQ(OperatorCodes(PrintedOperators()), c.codes);
  }
}

// A booklet's pages are stored with their page start and sent out of
// order: every replayed page start downloads the form again and runs it.
TEST_F(FormOverlayTest, ABookletDownloadsTheFormAgainAtEveryReplayedPageStart) {
  const std::vector<BYTE> form = FormBytes();
  OverlayJob(u"logo", form);
  Pdev()->JobSettings.booklet = 1;
  ASSERT_EQ(BeginStoredJob(Pdev(), 0, 2), 0);
  for (WORD page = 0; page < 2; ++page) {
    ASSERT_EQ(BeginStoredPage(Pdev(), page, 1, 0x0C, 0, 0, 0), 0);
    Pdev()->JobPage.physicalPageIndex = page;
    Pdev()->JobPage.jobState |= kJobPhysicalPageOpen;
    // With the booklet setting on, this page start holds no form operators; those expected below
    // are added at the replay.
    EXPECT_EQ(StartPage(), 0);
    EXPECT_EQ(EmitEndPage(Pdev()), 0);
    ASSERT_EQ(CommitStoredPage(Pdev(), page), 0);
  }
  EXPECT_TRUE(Printed().empty()) << "nothing goes out while the pages are stored";
  // Page 1 goes out before page 0. Both sheets must still give the same operators, so the download
  // cannot depend on the page index.
  for (WORD page : {WORD{1}, WORD{0}})
    EXPECT_EQ(ApplyStoredForm(Pdev(), page, 0x03, nullptr, kNoStoredPage, 0, -1), 0);
  const auto ops = PrintedOperators();
  const std::vector<BYTE> one = Bytes({kOpBeginStream, kOpReadStream, kOpEndStream, kOpComment, kOpComment,
                                       kOpBeginPage, kOpPushGS, kOpExecStream, kOpPopGS, kOpPushGS, kOpPopGS,
                                       kOpEndPage});
  EXPECT_EQ(OperatorCodes(ops), Concat(one, one));
  EXPECT_EQ(ops[1].data, form);
  EXPECT_EQ(DiscardStoredJob(Pdev()), 0);
}

// Both cases return 0 and start the page without any stream operator; executing a stream that was
// never sent has to be avoided too.
TEST_F(FormOverlayTest, AnEmptyOrMissingFormMeansNoOverlayAndIsLeftAlone) {
  OverlayJob(u"empty", {});
  EXPECT_EQ(StartPage(), 0);
  EXPECT_EQ(OperatorCodes(PrintedOperators()), Bytes({kOpComment, kOpComment, kOpBeginPage}));
  EXPECT_TRUE(Exists(u"C:\\Forms\\empty.frm"));

  Restart();
  forms_->texts[kDdmOverlayFormName] = u"missing";
  EXPECT_EQ(StartPage(), 0);
  EXPECT_EQ(OperatorCodes(PrintedOperators()), Bytes({kOpComment, kOpComment, kOpBeginPage}));
  EXPECT_FALSE(Exists(u"C:\\Forms\\missing.frm"));  // looking does not make it
}

TEST_F(FormOverlayTest, AFormOutsideTheFormFolderIsNeitherSentNorExecuted) {
  // Files a name escaping the folder would reach.
  WriteWholeFile(u"C:\\x.frm", FormBytes());
  // A name "x.frm" gets a second extension, so this is the file it would reach. With both files
  // present, a refusal cannot be mistaken for a missing file.
  WriteWholeFile(u"C:\\x.frm.frm", FormBytes());
  struct Case {
    std::u16string folder, name;
  } cases[] = {{u"", u"..\\x.frm"}, {u"", u"C:\\x.frm"}, {u"\\\\srv\\share", u"x"}, {u"C:\\", u"x.frm"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.folder + u" | " + c.name));
    Restart();
    Pdev()->JobSettings.formOverlayOn = 1;
    forms_->texts[kDdmFormFolder] = c.folder;
    forms_->texts[kDdmOverlayFormName] = c.name;
    // The refused path makes the whole call -1, yet the steps after it still run.
    EXPECT_EQ(StartPage(), -1);
    // The page itself still starts.
    EXPECT_EQ(OperatorCodes(PrintedOperators()), Bytes({kOpComment, kOpComment, kOpBeginPage}));
  }
  EXPECT_TRUE(Exists(u"C:\\x.frm"));
}

// The two refusals share one output, which has to be empty after both.
TEST_F(FormOverlayTest, NoPageStartBeforeTheOutputOrWithoutACustomSize) {
  OverlayJob(u"logo", FormBytes());
  Pdev()->JobPage.jobState = kJobOpen;
  EXPECT_EQ(StartPage(), -1);
  Pdev()->JobPage.jobState = kJobOpen | kJobOutputStarted;
  EXPECT_EQ(DownloadFormMacro(Pdev(), 1, 1, 2, nullptr), -1);
  EXPECT_TRUE(Printed().empty());
}

TEST_F(FormOverlayTest, AJobThatMakesAFormWritesItIntoTheFormFolder) {
  // Neither "Made" nor "Here" exists yet, so the call has to create two levels.
  forms_->texts[kDdmFormFolder] = u"C:\\Forms\\Made\\Here";
  forms_->texts[kDdmStoredFormName] = u"letterhead";
  EXPECT_EQ(PrepareFormStorePath(Pdev()), 0);
  EXPECT_EQ(Channel()->mode, kOutputFile);
  EXPECT_EQ(Channel()->messageId, kFormFileWriteFailureString);
  ASSERT_EQ(EmitComment(Pdev(), "form"), 0);
  // The form file is closed before it is read back.
  ASSERT_EQ(CloseOutputFile(Channel()), 0);
  // Only the comment reaches the file, with 4 as the length of "form" and no stream header before
  // it.
  EXPECT_EQ(ReadWholeFile(u"C:\\Forms\\Made\\Here\\letterhead.frm"),
            Bytes({0xC8, 0xC0, 0x04, 'f', 'o', 'r', 'm', 0xF8, 0x81, 0x47}));
  EXPECT_TRUE(Delivered().empty());
}

// After each refusal the channel must still be in printer mode with no file open, which is also
// the state the next case starts from.
TEST_F(FormOverlayTest, AFormToBeMadeOutsideTheFolderIsRefused) {
  struct Case {
    std::u16string folder, name;
  } cases[] = {{u"", u"..\\evil"}, {u"C:\\Elsewhere", u"evil"}, {u"\\\\srv\\share", u"evil"}, {u"", u""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.folder + u" | " + c.name));
    forms_->texts[kDdmFormFolder] = c.folder;
    forms_->texts[kDdmStoredFormName] = c.name;
    EXPECT_EQ(PrepareFormStorePath(Pdev()), -1);
    EXPECT_EQ(Channel()->mode, kOutputPrinter);
    EXPECT_EQ(Channel()->file, INVALID_HANDLE_VALUE);
  }
  EXPECT_FALSE(Exists(u"C:\\Elsewhere"));
  EXPECT_FALSE(Exists(u"C:\\evil.frm"));
}

}  // namespace
}  // namespace render
