/*
 * Drives the open and save file dialogs with a scripted user in place of a real one. A test builds
 * a request with Record, queues the user's answer, calls the dialog function, and then compares
 * the record and its buffers, the extended error and the log of dialog calls with what it expects.
 * The answer must be queued before the call, because the call takes it while it runs. Requests
 * made in one test share the fixture's two text buffers, so what one call writes is still there
 * when the next begins.
 */
#include "compat/commdlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "compat/codepage.h"
#include "compat/fileapi.h"
#include "compat/testing/file_dialog.h"
#include "compat/testing/ui_fixture.h"

namespace {

using compat::FileDialogCall;
using compat::testing::CancelFileDialog;
using compat::testing::ChooseFile;
using compat::testing::ScriptedAnswer;
using compat::testing::WriteHostFile;

// Two pairs, as callers build them: each text ends in a NUL, then one more.
constexpr char16_t kFilters[] = u"Bitmaps (*.bmp)\0*.bmp;*.dib\0All files\0*.*\0";

class FileDialogTest : public compat::testing::UiScriptTest {
 protected:
  // The two files also supply the folders C:\Data and C:\Data\Sub, which the start folders and the
  // existence checks below depend on.
  FileDialogTest() {
    WriteHostFile(system_.Host(u"C:\\Data\\a.bmp"), "BM");
    WriteHostFile(system_.Host(u"C:\\Data\\Sub\\b.bmp"), "BM");
    owner_ = MakeWindow(nullptr, WS_POPUP);
  }

  // Returns a copy of the log as it stands, so fetch it again after each dialog call. A reference
  // to an element of the returned vector must not outlive the statement.
  std::vector<FileDialogCall> Calls() { return system_->fileDialogs().Calls(); }

  // A record as the callers fill it: 260-unit buffers, filters, index 1.
  OPENFILENAMEW Record(DWORD flags, const char16_t* defaultExtension = nullptr) {
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner_;
    ofn.lpstrFilter = kFilters;
    ofn.nFilterIndex = 1;
    // The record points into the fixture and nothing is cleared here: text already in file_ goes
    // to the dialog as the proposed name.
    ofn.lpstrFile = file_;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrFileTitle = title_;
    ofn.nMaxFileTitle = MAX_PATH;
    ofn.lpstrInitialDir = u"C:\\Data";
    ofn.lpstrTitle = u"Open Watermark";
    ofn.Flags = flags;
    ofn.lpstrDefExt = defaultExtension;
    return ofn;
  }

  HWND owner_ = nullptr;
  char16_t file_[MAX_PATH] = {};
  char16_t title_[MAX_PATH] = {};
};

TEST_F(FileDialogTest, OpenIsRecordedAndAnswersTheScriptedPath) {
  OPENFILENAMEW ofn = Record(OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER | OFN_NOCHANGEDIR, u"bmp");
  // The 2 is the file type the user picks, counted from 1. It differs from the record's 1, so the
  // check of nFilterIndex shows that the choice is written back.
  script().QueueAnswer(ChooseFile(u"C:\\Data\\a.bmp", 2));
  ASSERT_TRUE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(std::u16string(file_), u"C:\\Data\\a.bmp");
  EXPECT_EQ(std::u16string(title_), u"a.bmp");
  // "C:\Data\" is 8 units long, so the name starts at 8. The dot is at 9 and the extension at 10.
  EXPECT_EQ(ofn.nFileOffset, 8);
  EXPECT_EQ(ofn.nFileExtension, 10);
  EXPECT_EQ(ofn.nFilterIndex, 2u);
  EXPECT_EQ(ofn.Flags & OFN_EXTENSIONDIFFERENT, 0u);

  const std::vector<FileDialogCall> calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  const FileDialogCall& call = calls[0];
  EXPECT_EQ(call.function, "GetOpenFileNameW");
  EXPECT_FALSE(call.save);
  EXPECT_EQ(call.owner, owner_);
  EXPECT_EQ(call.title, u"Open Watermark");
  EXPECT_EQ(call.folder, u"C:\\Data");
  EXPECT_EQ(call.fileName, u"");
  ASSERT_EQ(call.filters.size(), 2u);
  EXPECT_EQ(call.filters[0].description, u"Bitmaps (*.bmp)");
  EXPECT_EQ(call.filters[0].pattern, u"*.bmp;*.dib");
  EXPECT_EQ(call.filters[1].description, u"All files");
  EXPECT_EQ(call.filters[1].pattern, u"*.*");
  // The log keeps the index as the caller passed it; the user's choice is kept apart in
  // chosenFilterIndex.
  EXPECT_EQ(call.filterIndex, 1u);
  EXPECT_EQ(call.flags, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER | OFN_NOCHANGEDIR);
  EXPECT_EQ(call.defaultExtension, u"bmp");
  EXPECT_EQ(call.path, u"C:\\Data\\a.bmp");
  EXPECT_EQ(call.chosenFilterIndex, 2u);
  EXPECT_EQ(script().UsedAnswers().back().takenBy, "GetOpenFileNameW: Open Watermark");
}

TEST_F(FileDialogTest, SaveTakesNamesFromTheStartFolderAndAddsTheDefaultExtension) {
  struct Case {
    const char16_t* folder;
    const char16_t* defaultExtension;
    const char16_t* scripted;
    const char16_t* expected;
    // The unit after the last dot: in "C:\Data\export.fav" the dot is at 14, giving 15. Without a
    // dot it is the text's length (13 for "C:\Data\noext"), and for a name that ends in a dot it
    // is 0.
    WORD extensionOffset;
    // True when a default extension was given and the result has another one. Case does not count,
    // and without a default it stays false.
    bool extensionDifferent;
  };
  const Case cases[] = {
      {u"C:\\Data", u"fav", u"export", u"C:\\Data\\export.fav", 15, false},
      {u"C:\\Data", u"fav", u"export.txt", u"C:\\Data\\export.txt", 15, true},
      {u"C:\\Data", u"FAV", u"export.fav", u"C:\\Data\\export.fav", 15, false},
      {u"C:\\Data", u"jpeg", u"pic", u"C:\\Data\\pic.jpe", 12, false},  // three characters
      {u"C:\\Data", u".fav", u"x", u"C:\\Data\\x.fav", 10, false},
      {u"C:\\Data", u"txt", u"note.", u"C:\\Data\\note.", 0, true},
      {u"C:\\Data", nullptr, u"noext", u"C:\\Data\\noext", 13, false},
      {u"C:\\Data", nullptr, u"Sub\\..\\y.bin", u"C:\\Data\\y.bin", 10, false},
      {u"C:\\Data", nullptr, u"Sub/c.bin", u"C:\\Data\\Sub\\c.bin", 14, false},
      {u"C:\\Data", nullptr, u"\\top.bin", u"C:\\top.bin", 7, false},
      {u"C:\\Data", nullptr, u"D:\\Other\\w.fav", u"D:\\Other\\w.fav", 11, false},
      {u"Data\\Sub", nullptr, u"z.bin", u"C:\\Data\\Sub\\z.bin", 14, false},  // from the current folder
      {nullptr, nullptr, u"z.bin", u"C:\\z.bin", 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(compat::Utf16ToUtf8(c.expected));
    OPENFILENAMEW ofn = Record(OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR, c.defaultExtension);
    ofn.lpstrInitialDir = c.folder;
    script().QueueAnswer(ChooseFile(c.scripted));
    ASSERT_TRUE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(std::u16string(file_), c.expected);
    EXPECT_EQ(ofn.nFileExtension, c.extensionOffset);
    EXPECT_EQ((ofn.Flags & OFN_EXTENSIONDIFFERENT) != 0, c.extensionDifferent);
    EXPECT_EQ(Calls().back().path, c.expected);
    EXPECT_EQ(ofn.nFilterIndex, 1u);  // the type shown stays chosen
  }
}

TEST_F(FileDialogTest, SaveRecordsTheProposedNameAndMayReplaceAFile) {
  OPENFILENAMEW ofn = Record(OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR, u"bmp");
  // copy writes 12 units and no NUL; the text ends because file_ starts out zeroed.
  std::u16string(u"proposed.bmp").copy(file_, 12);
  ofn.lpstrTitle = nullptr;
  script().QueueAnswer(ChooseFile(u"C:\\Data\\a.bmp"));  // exists: the user said replace
  ASSERT_TRUE(GetSaveFileNameW(&ofn));
  // Copied, not bound by reference, since the vector that Calls returns is gone after this line.
  const FileDialogCall call = Calls().back();
  EXPECT_EQ(call.function, "GetSaveFileNameW");
  EXPECT_TRUE(call.save);
  EXPECT_EQ(call.fileName, u"proposed.bmp");
  EXPECT_EQ(call.title, u"");
  EXPECT_EQ(script().UsedAnswers().back().takenBy, "GetSaveFileNameW");
}

TEST_F(FileDialogTest, CancelAndAMissingAnswerGiveFalseWithoutAnError) {
  OPENFILENAMEW ofn = Record(OFN_FILEMUSTEXIST);
  file_[0] = u'k';
  script().QueueAnswer(CancelFileDialog());
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_TRUE(script().Failures().empty());
  EXPECT_EQ(file_[0], u'k');  // the buffer is left alone

  // No answer is left now. The caller sees the same as for a cancel, but the script records a
  // failure.
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(script().TakeFailures(),
            std::vector<std::string>{
                "GetOpenFileNameW: Open Watermark: the script has no answer left (a file answer was needed)"});
  const std::vector<FileDialogCall> calls = Calls();
  ASSERT_EQ(calls.size(), 2u);  // both were shown
  EXPECT_TRUE(calls[0].path.empty());
  EXPECT_TRUE(calls[1].path.empty());
}

TEST_F(FileDialogTest, ChoicesTheDialogWouldRefuseAreScriptErrors) {
  struct Case {
    DWORD flags;
    ScriptedAnswer answer;
    const char* failure;
  };
  // Flags of 0 show that the last five refusals need no flag. In the third row both the file and
  // its folder are missing, and the file is what gets reported. Type 3 is out of range because
  // kFilters holds two pairs.
  const Case cases[] = {
      {OFN_FILEMUSTEXIST, ChooseFile(u"C:\\Data\\missing.bmp"), "names no file that exists"},
      {OFN_PATHMUSTEXIST, ChooseFile(u"C:\\Nowhere\\new.bmp"), "lies in no folder that exists"},
      {OFN_FILEMUSTEXIST, ChooseFile(u"C:\\Nowhere\\new.bmp"), "names no file that exists"},
      {0, ChooseFile(u"C:\\Data\\Sub"), "names a folder, not a file"},
      {0, ChooseFile(u"C:\\Data\\"), "names a folder, not a file"},
      {0, ChooseFile(u"C:\\Data\\a|b.bmp"), "is no full path of good form"},
      {0, ChooseFile(u"C:\\Data\\a:b.bmp"), "is no full path of good form"},
      {0, ChooseFile(u"C:\\Data\\a.bmp", 3), "comes with the file type 3, but the dialog offers 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure);
    OPENFILENAMEW ofn = Record(c.flags);
    script().QueueAnswer(c.answer);
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    const std::vector<std::string> failures = script().TakeFailures();
    ASSERT_EQ(failures.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(failures[0].rfind("GetOpenFileNameW: Open Watermark: the scripted path \"", 0), 0u) << failures[0];
    EXPECT_NE(failures[0].find(c.failure), std::string::npos) << failures[0];
    EXPECT_TRUE(Calls().back().path.empty());
  }
}

TEST_F(FileDialogTest, APathTooLongForTheBufferGivesBufferTooSmall) {
  struct Case {
    DWORD maxFile;
    // 0 means that no title is wanted, so its length is not checked.
    DWORD maxTitle;
    bool fits;
  };
  // "C:\Data\a.bmp" needs 14 units, "a.bmp" 6.
  const Case cases[] = {{14, 6, true}, {13, 6, false}, {1, 6, false}, {14, 5, false}, {14, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.maxFile << "/" << c.maxTitle);
    // The filler makes any stray write visible. file_[0] is then zeroed so that the proposed name
    // is empty.
    std::fill(std::begin(file_), std::end(file_), u'?');
    file_[0] = 0;
    std::fill(std::begin(title_), std::end(title_), u'?');
    OPENFILENAMEW ofn = Record(OFN_NOCHANGEDIR);
    ofn.nMaxFile = c.maxFile;
    ofn.nMaxFileTitle = c.maxTitle;
    script().QueueAnswer(ChooseFile(u"C:\\Data\\a.bmp"));
    EXPECT_EQ(GetOpenFileNameW(&ofn), c.fits ? TRUE : FALSE);
    if (c.fits) {
      EXPECT_EQ(CommDlgExtendedError(), 0u);
      EXPECT_EQ(std::u16string(file_), u"C:\\Data\\a.bmp");
    } else {
      EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
      EXPECT_EQ(Calls().back().extendedError, FNERR_BUFFERTOOSMALL);
      // The size needed when the path is what does not fit; nothing else
      // written.
      EXPECT_EQ(file_[0], c.maxFile < 14 ? u'\x0E' : 0);
      // The needed size takes a single unit, so 14 is stored even in a buffer of 1 unit, and the
      // unit after it keeps its filler.
      EXPECT_EQ(file_[1], u'?');
      EXPECT_EQ(title_[0], u'?');
    }
  }
}

TEST_F(FileDialogTest, RecordsOfBadFormAreRefusedBeforeAskingTheUser) {
  // One answer serves the whole test: the three refused calls must leave it queued, and the valid
  // call at the end takes it.
  script().QueueAnswer(ChooseFile(u"C:\\Data\\a.bmp"));
  OPENFILENAMEW ofn = Record(0);
  ofn.lStructSize = 0;
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
  ofn = Record(0);
  ofn.lpstrFile = nullptr;
  EXPECT_FALSE(GetSaveFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
  EXPECT_FALSE(GetSaveFileNameW(nullptr));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(script().PendingAnswers(), 1u);

  // The older record size is taken; a filter list ends at an empty text or
  // at a description without a pattern.
  ofn = Record(0);
  ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
  // The literal's own closing NUL follows "Orphan" as an empty pattern, so that description is
  // dropped and one filter remains.
  ofn.lpstrFilter = u"Bitmaps\0*.bmp\0Orphan\0";
  EXPECT_TRUE(GetOpenFileNameW(&ofn));
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].filters.size(), 1u);
}

TEST_F(FileDialogTest, TheChosenFolderBecomesCurrentUnlessNoChangeDir) {
  OPENFILENAMEW ofn = Record(OFN_NOCHANGEDIR);
  script().QueueAnswer(ChooseFile(u"C:\\Data\\Sub\\b.bmp"));
  ASSERT_TRUE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(system_->currentDirectory(), u"C:\\");
  ofn = Record(0);
  script().QueueAnswer(ChooseFile(u"C:\\Data\\Sub\\b.bmp"));
  ASSERT_TRUE(GetOpenFileNameW(&ofn));
  // The current folder becomes that of the chosen file, without a closing backslash.
  EXPECT_EQ(system_->currentDirectory(), u"C:\\Data\\Sub");
}

TEST_F(FileDialogTest, TheExtendedErrorIsPerThread) {
  OPENFILENAMEW ofn = Record(0);
  ofn.lStructSize = 1;
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  // Starts at 1 so that the 0 expected below can only come from the other thread's call.
  DWORD other = 1;
  std::thread([&] { other = CommDlgExtendedError(); }).join();
  EXPECT_EQ(other, 0u);
  // Asking on the other thread has not cleared this thread's error.
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

}  // namespace
