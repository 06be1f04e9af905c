/*
 * Runs the reading and saving of export files against scripted file dialogs, recorded message
 * boxes and a folder on the host. A test first queues the answers to the dialogs, then calls the
 * function and compares the list, the boxes shown and the recorded dialog calls. Export files are
 * made either by the real writer or as raw text where the header has to be unusual. The fixture
 * stores a user entry A with three copies, which serves as the selected entry and as the name
 * already listed.
 */
#include "ui/favorites/favorite_file_exchange.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compat/testing/file_dialog.h"
#include "compat/testing/message_box.h"
#include "compat/testing/spooler.h"
#include "compat/combase.h"
#include "framework/platform/host_detection.h"
#include "ui/favorites/favorite_data_cache.h"
#include "ui/favorites/favorite_ini_file_info.h"
#include "ui/testing/favorite_combo_fixture.h"

namespace sheetui {
namespace {

using compat::testing::CancelFileDialog;
using compat::testing::ChooseFile;
using ValueMap = std::map<std::string, std::u16string>;

// Ends with the separator, since file names are appended to it directly.
constexpr char16_t kFolder[] = u"C:\\fav\\";

class FavoriteFileExchangeTest : public testing::FavoriteComboTest {
 protected:
  void SetUp() override {
    FavoriteComboTest::SetUp();
    // Has to exist before a test writes its raw or read-only file here.
    std::filesystem::create_directories(sys_.Host(kFolder));
    dm_.featureAttributes[{"FavoriteNameEdit", "*MaxLength:"}] = {"40"};
    dm_.featureNames["Favorites"] = u"Favorites";
    dm_.featureNames["FavoriteFileType"] = u"Settings (%s)";
    dm_.featureNames["FavoriteFileFilter"] = u"*.qvn";
    dm_.featureNames["FavoriteFileReadTitle"] = u"Read";
    dm_.featureNames["FavoriteFileSaveTitle"] = u"Save";
    // The strings come in pairs of caption and text. The short texts let Boxes show which message
    // appeared and what was inserted: %1 is the file in 4094, %2 the entry's name in 4105 and
    // 4147.
    dm_.dllStrings.insert({{4093, u"m10"}, {4094, u"%1 cannot be used"}, {4099, u"m57"}, {4105, u"%2 is listed"},
                           {4146, u"m61"}, {4147, u"%2 corrected"}});
    // A standing answer for the message boxes, so tests queue answers for the file dialogs only.
    sys_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK, false});
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    // Host detection is cached. Without a reset here and in TearDown, a test that changes the
    // system version could leave its result to the next one.
    Kppf::ResetHostDetectionCaches();
    window_ = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    AddUserEntry(u"A", u"first", {{"Copies", u"3"}});
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the window goes before COM is closed, and the base fixture comes
    // last.
    DestroyWindow(window_);
    CoUninitialize();
    Kppf::ResetHostDetectionCaches();
    FavoriteComboTest::TearDown();
  }

  // An export file written by the export file's own writer.
  std::u16string ExportFile(const std::u16string& file, const std::u16string& name, ValueMap values) {
    FavoriteEntry entry;
    entry.name = entry.storedName = name;
    entry.comment = u"from a file";
    entry.values = std::move(values);
    const std::u16string path = kFolder + file;
    // EXPECT and not ASSERT, because gtest's fatal checks cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(CFavoriteINIFileInfo(path, &dm_).WriteFile(entry));
    return path;
  }
  // A file in the export file's form with its own header text.
  std::u16string RawFile(const std::u16string& file, std::u16string_view text) {
    // The byte order mark of little-endian UTF-16. Each unit follows with its low byte first, so
    // "A" (0x0041) is written as 41 00.
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
      bytes += static_cast<char>(unit & 0xFF);
      bytes += static_cast<char>(unit >> 8);
    }
    compat::testing::WriteHostFile(sys_.Host(kFolder + file), bytes);
    return kFolder + file;
  }
  // The boxes shown: caption and text.
  std::vector<std::string> Boxes() {
    std::vector<std::string> boxes;
    for (const compat::MessageBoxRecord& box : sys_->messageBoxes().Shown())
      boxes.push_back(Kppf::WideToUtf8(box.caption + u": " + box.text));
    return boxes;
  }

  HWND window_ = nullptr;
};

TEST(FavoriteFileNameTest, TheProposedFileName) {
  // The second name puts each of the eleven forbidden characters between two of twelve letters, so
  // a character missing from the set would show in the result. In the first, the trim and the
  // removal of "/" both take part.
  struct Case {
    std::u16string name;
    std::u16string file;
  } cases[] = {
      {u" My Set/1 ", u"My Set1"},
      {u"a\\b/c:d,e;f*g?h\"i<j>k|l", u"abcdefghijkl"},
      {u"   ", u"   "},
      {u"", u""},
      {u"  Caf\u00e9 \u65e5\u672c  ", u"Caf\u00e9 \u65e5\u672c"},
      // Only U+0020 counts as a blank at the ends.
      {u"\tName\u3000", u"\tName\u3000"},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeDefaultFavoriteFileName(c.name), c.file) << Kppf::WideToUtf8(c.name);
}

TEST(FavoriteFileNameTest, TheFilterDescriptionTakesThePatternAsText) {
  EXPECT_EQ(FavoriteFileTypeText(u"Settings (%s)", u"*.qvn"), u"Settings (*.qvn)");
  // Would come out differently if the description were used as a format: "%n" and "%d" stay, and
  // of two "%s" only the first is replaced.
  EXPECT_EQ(FavoriteFileTypeText(u"%n%d %s %s", u"*.qvn"), u"%n%d *.qvn %s");
  EXPECT_EQ(FavoriteFileTypeText(u"Settings", u"*.qvn"), u"Settings");
}

TEST_F(FavoriteFileExchangeTest, CheckingAnImportedEntry) {
  // In the second case "A3" is replaced by "Letter", and Copies disappears because its correction
  // "1" is the default. In the third neither correction is of a relevant feature, so there is no
  // message and "On" is not stored. In the last the locked Duplex refuses its value, so the
  // correction to "Letter" is ignored and the entry stays as read.
  struct Case {
    const char* what;
    bool customised;                     // Duplex locked at "None"
    std::vector<Kppf::CstSolution> opening;  // the answer to "DocProp" = "OPEN"
    ValueMap read;
    ValueMap kept;
    std::vector<std::string> boxes;
  } cases[] = {
      {"every value fits", false, {}, {{"Copies", u"2"}}, {{"Copies", u"2"}}, {}},
      {"a paper size the opening rules correct", false,
       {{"DocProp", "OPEN"}, {"PaperSize", "Letter"}, {"Copies", "1"}},
       {{"PaperSize", u"A3"}, {"Copies", u"2"}},
       // The correction stored, a default removed, "DocProp" never stored.
       {{"PaperSize", u"Letter"}},
       // The name paragraph and a line per listed correction.
       {"m61: A correctedPaper SizeCopies"}},
      {"corrections that do not count", false, {{"DocProp", "OPEN"}, {"DeviceCollate", "On"}},
       {{"Copies", u"2"}}, {{"Copies", u"2"}}, {}},
      {"a value a customised build cannot take", true, {{"PaperSize", "Letter"}},
       {{"Duplex", u"DuplexLongEdge"}, {"Copies", u"2"}}, {{"Duplex", u"DuplexLongEdge"}, {"Copies", u"2"}},
       {"m112: fixed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Boxes and model settings are cleared for each case; otherwise those of the case before would
    // count again.
    sys_->messageBoxes().Clear();
    model_.globals.clear();
    model_.featureAttributes.clear();
    if (c.customised) {
      model_.globals["*CustomizedDriver:"] = "True";
      model_.featureAttributes[{"Duplex", "*CustomizeFlag:"}] = {"NotChange"};
      model_.featureAttributes[{"Duplex", "DefaultOption"}] = {"None"};
    }
    dm_.solveAnswers = {{{"DocProp", "OPEN"}, c.opening}};
    // Compared again after the check: the options have to be back whether it ended silently, with
    // message 61 or with 112.
    const auto before = dm_.current;
    FavoriteEntry entry;
    entry.name = entry.storedName = u"A";
    entry.values = c.read;
    CheckImportedSetting(&dm_, window_, entry);
    EXPECT_EQ(entry.values, c.kept);
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(dm_.current, before);
  }
}

TEST_F(FavoriteFileExchangeTest, ReadingAFileOfThisDriverAfterOneOfAnother) {
  // The model name is another driver's, so the file is turned down and its entry named Other never
  // reaches the list.
  const std::u16string other =
      RawFile(u"other.qvn", u"[Header]\r\nModel Name=Other Driver\r\nSel Name=Other\r\n[Copies]\r\nKeyword=2\r\n");
  const std::u16string good = ExportFile(u"good.qvn", u"New", {{"Copies", u"2"}});
  // Answers are used in the order queued. The unusable file comes first, so the second is reached
  // only if the dialog is shown again.
  sys_->uiScript().QueueAnswer(ChooseFile(other));
  sys_->uiScript().QueueAnswer(ChooseFile(good));
  CFavoriteDataCache list(&dm_);
  // A place other than the end of the list, so that a selection moved to the new entry would be
  // noticed.
  list.SetSelectedIndex(list.IndexOf(u"A"));
  EXPECT_TRUE(ReadFavoriteFromFile(&dm_, window_, list));
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"m10: other.qvn cannot be used"}));
  // Appended at the end, the selection unmoved.
  ASSERT_EQ(list.GetNames().back(), u"New");
  EXPECT_EQ(list.GetEntries().back()->values, (ValueMap{{"Copies", u"2"}}));
  EXPECT_EQ(list.GetEntries().back()->comment, u"from a file");
  EXPECT_EQ(list.GetSelectedEntry()->name, u"A");

  const std::vector<compat::FileDialogCall> calls = sys_->fileDialogs().Calls();
  // One call for each round of the loop, the rejected file's included.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_FALSE(calls[0].save);
  EXPECT_EQ(calls[0].title, u"Read");
  ASSERT_EQ(calls[0].filters.size(), 1u);
  EXPECT_EQ(calls[0].filters[0].description, u"Settings (*.qvn)");
  EXPECT_EQ(calls[0].filters[0].pattern, u"*.qvn");
  EXPECT_EQ(calls[0].owner, window_);
  // The export folder, made when it was missing.
  ASSERT_FALSE(calls[0].folder.empty());
  EXPECT_TRUE(std::filesystem::is_directory(sys_.Host(calls[0].folder)));
}

TEST_F(FavoriteFileExchangeTest, TheOpenDialogsOptionsAndCancelling) {
  // The classic dialog of older systems shows the flags as they are.
  compat::OsVersionSettings xp;
  // Version 5.1, which leads to GetOpenFileNameW and so to flags that can be compared.
  xp.major = 5;
  xp.minor = 1;
  sys_->setOsVersion(xp);
  // SetUp has already reset the caches, but that was before the version changed.
  Kppf::ResetHostDetectionCaches();
  sys_->uiScript().QueueAnswer(CancelFileDialog());
  CFavoriteDataCache list(&dm_);
  const auto names = list.GetNames();
  // Cancelling answers true, like a completed read, so the unchanged names and the absence of
  // boxes are what show that nothing was read.
  EXPECT_TRUE(ReadFavoriteFromFile(&dm_, window_, list));
  EXPECT_EQ(list.GetNames(), names);
  EXPECT_TRUE(Boxes().empty());
  const std::vector<compat::FileDialogCall> calls = sys_->fileDialogs().Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].function, "GetOpenFileNameW");
  // Only the low 16 bits are compared, which leaves out any higher flags added on the way. The
  // expected 0x1804 is 0x1000 for an existing file, 0x800 for an existing path and 0x4 for the
  // hidden read-only box.
  EXPECT_EQ(calls[0].flags & 0xFFFFu, kFavoriteOpenOptions);
}

TEST_F(FavoriteFileExchangeTest, AFileUnderAListedNameOrWithoutAName) {
  // The "Sel Name" is empty, so the file is refused for want of a name and the dialog comes up
  // again for the second answer.
  const std::u16string unnamed = RawFile(u"unnamed.qvn", u"[Header]\r\nModel Name=Fav Driver\r\nSel Name=\r\n"
                                                         u"[Copies]\r\nKeyword=2\r\n");
  const std::u16string listed = ExportFile(u"listed.qvn", u"A", {{"Copies", u"9"}});
  sys_->uiScript().QueueAnswer(ChooseFile(unnamed));
  sys_->uiScript().QueueAnswer(ChooseFile(listed));
  // The opening rules would correct the copies: an entry under a listed
  // name is not checked.
  dm_.solveAnswers = {{{"DocProp", "OPEN"}, {{"Copies", "1"}}}};
  CFavoriteDataCache list(&dm_);
  // Starts at the first entry, so the move to the appended one can be seen.
  list.SetSelectedIndex(0);
  const size_t count = list.GetEntries().size();
  EXPECT_FALSE(ReadFavoriteFromFile(&dm_, window_, list));
  // No message 61 follows, although the rules have a correction ready. The kept "9" below confirms
  // that the check was skipped.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"m10: unnamed.qvn cannot be used", "m57: A is listed"}));
  ASSERT_EQ(list.GetEntries().size(), count + 1);
  // The new entry is selected; the stored one is still there.
  EXPECT_EQ(list.GetSelectedIndex(), static_cast<int32_t>(count));
  EXPECT_EQ(list.GetSelectedEntry()->values, (ValueMap{{"Copies", u"9"}}));
  EXPECT_FALSE(list.GetSelectedEntry()->fromStore);
  // IndexOf gives the first entry of the name, which is the stored one and not the new one at the
  // end.
  EXPECT_TRUE(list.GetEntries()[static_cast<size_t>(list.IndexOf(u"A"))]->fromStore);
}

TEST_F(FavoriteFileExchangeTest, SavingTheSelectedEntryReadsBackEqual) {
  // Saving takes the name from this option and not from the selected entry, so it has to be set
  // even though A is selected below.
  dm_.current["FavoriteNameEdit"] = "A";
  sys_->uiScript().QueueAnswer(ChooseFile(std::u16string(kFolder) + u"out.qvn"));
  CFavoriteDataCache list(&dm_);
  list.SetSelectedIndex(list.IndexOf(u"A"));
  const auto names = list.GetNames();
  EXPECT_TRUE(SaveFavoriteToFile(&dm_, window_, list));
  EXPECT_TRUE(Boxes().empty());
  // The name is written to a copy, so the list is the same after saving.
  EXPECT_EQ(list.GetNames(), names);

  const std::vector<compat::FileDialogCall> calls = sys_->fileDialogs().Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].save);
  EXPECT_EQ(calls[0].title, u"Save");
  EXPECT_EQ(calls[0].fileName, u"A");
  EXPECT_EQ(calls[0].defaultExtension, u"qvn");
  // Which dialog function runs depends on the system version; the flags are compared only when it
  // is the classic one.
  if (calls[0].function == "GetSaveFileNameW") EXPECT_EQ(calls[0].flags, kFavoriteSaveOptions);

  // A new object reads the file from disk, so the comparison covers what was really written. The
  // header is checked first, in the order ReadFavoriteFromFile uses.
  CFavoriteINIFileInfo file(std::u16string(kFolder) + u"out.qvn", &dm_);
  EXPECT_TRUE(file.CheckHeader());
  FavoriteEntry read;
  ASSERT_TRUE(file.ReadFile(read));
  EXPECT_EQ(read.name, u"A");
  EXPECT_EQ(read.comment, u"first");
  EXPECT_EQ(read.values, (ValueMap{{"Copies", u"3"}}));
}

TEST_F(FavoriteFileExchangeTest, TheSaveDialogProposesTheCleanedName) {
  // Outer blanks and a forbidden character at once, so the proposal below shows both steps of the
  // cleaning.
  dm_.current["FavoriteNameEdit"] = " My Set/1 ";
  sys_->uiScript().QueueAnswer(CancelFileDialog());
  CFavoriteDataCache list(&dm_);
  EXPECT_FALSE(SaveFavoriteToFile(&dm_, window_, list));
  const std::vector<compat::FileDialogCall> calls = sys_->fileDialogs().Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].fileName, u"My Set1");
  // A cancelled dialog and a failed write both answer false; only the failed write shows a box.
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(FavoriteFileExchangeTest, AFileThatCannotBeWrittenIsReported) {
  dm_.current["FavoriteNameEdit"] = "A";
  const std::u16string path = std::u16string(kFolder) + u"locked.qvn";
  // The file has to exist before it can be marked read-only, and the mark is what makes the write
  // fail.
  compat::testing::WriteHostFile(sys_.Host(path), "old");
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  sys_->uiScript().QueueAnswer(ChooseFile(path));
  CFavoriteDataCache list(&dm_);
  list.SetSelectedIndex(list.IndexOf(u"A"));
  EXPECT_FALSE(SaveFavoriteToFile(&dm_, window_, list));
  // The message names the file alone, without its folder.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"m10: locked.qvn cannot be used"}));
}

}  // namespace
}  // namespace sheetui
