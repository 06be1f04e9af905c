// kphost sheet on the sample's Special Pages tab: the list of the special
// pages saved with the printing preferences, its rows, the buttons' states,
// and the commands a script clicks.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "compat/windows.h"
#include "framework/settings/special_page_records.h"
#include "host/sheet_command_fixture.h"

namespace {

// The tab's place among the printing-preferences pages.
constexpr int kSpecialPagesPage = 5;

// The sample model's "*Value:" numbers of the options the records name
// (data/sample/KPSAMPLE.dxd).
constexpr BYTE kFrontOnly = 1, kBothDifferent = 4, kWhite = 1, kBlue = 2, kPlain = 1, kTab2 = 18, kPrinted = 66, kInserterOff = 96,
               kAfter = 6, kSimplex = 81, kMillimeter = 112;
constexpr uint16_t kLetter = 1, kA4 = 9, kA3 = 8;

// A SpecialPagesSummary value built record by record.
class ValueBuilder {
 public:
  ValueBuilder() : value_(Kppf::kSpecialPagesSummarySize, 0) {}

  // A front (else back) cover; `options` is the CoverOptions of the list.
  ValueBuilder& Cover(bool front, BYTE options, uint16_t paper, BYTE colour, BYTE type) {
    namespace f = Kppf::sp_cover;
    BYTE* r = Record(front ? Kppf::kSPRecordFrontCover : Kppf::kSPRecordBackCover, Kppf::kSPCoverRecordSize);
    r[f::kCoverOptions] = options;
    Put16(r + f::kPaperSize, paper);
    r[f::kPaperColor] = colour;
    r[f::kPaperType] = type;
    r[f::kPrintingOption] = kPrinted;
    r[f::kTray] = kInserterOff;
    r[f::kUnits] = kMillimeter;
    return *this;
  }
  ValueBuilder& Insert(uint16_t page, uint16_t paper, BYTE colour, BYTE type) {
    namespace f = Kppf::sp_insert;
    BYTE* r = Record(Kppf::kSPRecordInsert, Kppf::kSPInsertRecordSize);
    r[f::kInsertOptions] = kAfter;
    Put16(r + f::kPaperSize, paper);
    r[f::kPaperColor] = colour;
    r[f::kPaperType] = type;
    r[f::kTray] = kInserterOff;
    r[f::kUnits] = kMillimeter;
    Put16(r + f::kQuantity, 1);
    Put16(r + f::kPage, page);
    return *this;
  }
  ValueBuilder& Exception(uint16_t first, uint16_t last, uint16_t paper) {
    namespace f = Kppf::sp_exception;
    BYTE* r = Record(Kppf::kSPRecordException, Kppf::kSPExceptionRecordSize);
    Put16(r + f::kPaperSize, paper);
    r[f::kPaperColor] = kWhite;
    r[f::kPaperType] = kPlain;
    r[f::kDuplex] = kSimplex;
    r[f::kUnits] = kMillimeter;
    Put16(r + f::kFirstPage, first);
    Put16(r + f::kLastPage, last);
    return *this;
  }
  // Writes the value (its terminator and the rest zero) to `file`.
  void WriteTo(const std::filesystem::path& file) const {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(value_.data()), static_cast<std::streamsize>(value_.size()));
  }

 private:
  static void Put16(BYTE* at, uint16_t v) {
    at[0] = static_cast<BYTE>(v & 0xFF);
    at[1] = static_cast<BYTE>(v >> 8);
  }
  BYTE* Record(BYTE type, size_t size) {
    BYTE* r = value_.data() + at_;
    r[0] = type;
    r[1] = static_cast<BYTE>(size);
    at_ += size;
    ++value_[0];
    return r;
  }

  std::vector<BYTE> value_;
  size_t at_ = Kppf::kSPRecordsOffset;
};

class SheetSpecialPagesTest : public kphost::testing::SheetCommandTest {
 protected:
  ~SheetSpecialPagesTest() override { std::filesystem::remove_all(Values()); }

  // The folder of the test's values, beside the system's root.
  std::filesystem::path Values() const { return root_.string() + "-values"; }
  // `value` written into the folder as `name`; its path.
  std::string Save(const ValueBuilder& value, const std::string& name) {
    std::filesystem::create_directories(Values());
    const std::filesystem::path file = Values() / name;
    value.WriteTo(file);
    return file.string();
  }
  // `kphost sheet` with the list of `file` saved first, on the Special
  // Pages tab, then `actions`.
  int RunTab(const std::string& file, std::vector<std::string> actions, std::string& out, std::string& err) {
    actions.insert(actions.begin(), {"--special-pages", file, "--page", std::to_string(kSpecialPagesPage)});
    return Run(actions, out, err);
  }
  // The tree's line of the summary list: its rows, the selected ones
  // starred.
  static std::string List(const std::vector<std::string>& rows, bool focused = false) {
    std::string line = "    SysListView32 #2451 \"\" enabled visible";
    if (focused) line += " focused";
    if (!rows.empty()) line += " items:";
    for (size_t i = 0; i < rows.size(); ++i) line += (i ? ", " : " ") + rows[i];
    return line;
  }
  // The tree's line of the button of item `id` with caption `caption`.
  static std::string Button(int id, const std::string& caption, bool enabled, const std::string& rest = "") {
    return "    Button #" + std::to_string(id) + " \"" + caption + "\" " + (enabled ? "enabled" : "disabled") +
           " visible" + rest;
  }
};

// The rows of the sample's list below.
const std::string kCoverRow = "\"Front Cover | Cover | Printed; A4, White, Plain\"";
const std::string kLetterRow = "\"2 | Insert | Sheets: 1; Letter, Blue, Plain\"";
const std::string kTabRow = "\"2 | Insert | Sheets: 1; A4, White, Tab Stock 2(1)\"";
const std::string kPagesRow = "\"5-6 | Exception | 1-Sided; A4, White, Plain\"";
std::string Starred(const std::string& row) { return "*" + row; }

// A front cover, two sheets inserted after page 2 and an exception over
// pages 5 to 6.
ValueBuilder FourPages() {
  return ValueBuilder()
      .Cover(true, kFrontOnly, kA4, kWhite, kPlain)
      .Insert(2, kLetter, kBlue, kPlain)
      .Insert(2, kA4, kWhite, kTab2)
      .Exception(5, 6, kA4);
}

// The tab lists the saved special pages with the first selected, and a
// script moves the second insert before the first, keeps it after a No,
// deletes it after a Yes, brings it back with Undo and deletes everything;
// each button is enabled as the list then allows.
TEST_F(SheetSpecialPagesTest, AScriptMovesDeletesUndoesAndDeletesAll) {
  std::string out, err;
  ASSERT_EQ(RunTab(Save(FourPages(), "four.bin"),
                   {"--set", "LST_T010_SpecialPagesSummary=#3", "--click", "BTN_T010_IncreasePageOrder", "--click",
                    "BTN_T010_SpecialPagesDelete", "--answer", "no", "--click", "BTN_T010_SpecialPagesDelete",
                    "--answer", "yes", "--click", "BTN_T010_SpecialPagesUndo", "--click",
                    "BTN_T010_SpecialPagesDeleteAll", "--answer", "yes"},
                   out, err),
            0)
      << out << err;
  const std::string deleteQuestion =
      "message box \"Delete Special Pages\": \"Delete the selected special pages?\" -> ";
  ExpectInOrder(
      out,
      {"special pages saved with the printing preferences: SpecialPagesSummary of 8283 bytes (" + Values().string() +
           "/four.bin)",
       "> --page " + std::to_string(kSpecialPagesPage), PageLine(kSpecialPagesPage, "Special Pages"),
       "    Static #2450 \"Covers, inserted sheets and exception pages of this document:\" enabled visible",
       List({Starred(kCoverRow), kLetterRow, kTabRow, kPagesRow}), Button(2452, "&Edit...", true, " tip: \"Edit...\""),
       Button(2453, "&Delete", true, " tip: \"Delete\""), Button(2454, "Delete &All", true, " tip: \"Delete All\""),
       Button(2455, "&Undo", false), Button(2456, "Move Up", false), Button(2457, "Move Down", false),
       Button(2458, "Add &Covers...", true, " tip: \"Add Covers...\""),
       Button(2459, "Add &Inserts...", true, " tip: \"Add Inserts...\""),
       Button(2460, "Add E&xceptions...", true, " tip: \"Add Exceptions...\""),
       "    Static #2462 \"\" enabled visible tip: \"Add Covers\" picture 2465 drawn 24x32",
       "    Static #2463 \"\" enabled visible tip: \"Add Inserts\" picture 2466 drawn 24x32",
       "    Static #2464 \"\" enabled visible tip: \"Add Exceptions\" picture 2467 drawn 24x32",
       Button(2461, "&Help", true, " tip: \"Help\""),
       // The second insert selected: it can move up, not down.
       "> --set LST_T010_SpecialPagesSummary=#3", List({kCoverRow, kLetterRow, Starred(kTabRow), kPagesRow}, true),
       Button(2455, "&Undo", false), Button(2456, "Move Up", true, " tip: \"Move Up\""),
       Button(2457, "Move Down", false),
       // Moved up: it stays selected and can only move down again, which
       // takes the focus from the arrow it left; Undo is offered.
       "> --click BTN_T010_IncreasePageOrder", List({kCoverRow, Starred(kTabRow), kLetterRow, kPagesRow}),
       Button(2455, "&Undo", true, " tip: \"Undo\""), Button(2456, "Move Up", false, " tip: \"Move Up\""),
       Button(2457, "Move Down", true, " focused tip: \"Move Down\""),
       // No keeps it; Yes deletes it and selects the next row.
       "> --click BTN_T010_SpecialPagesDelete", deleteQuestion + "no",
       List({kCoverRow, Starred(kTabRow), kLetterRow, kPagesRow}), "> --click BTN_T010_SpecialPagesDelete",
       deleteQuestion + "yes", List({kCoverRow, Starred(kLetterRow), kPagesRow}),
       Button(2455, "&Undo", true, " tip: \"Undo\""), Button(2457, "Move Down", false, " tip: \"Move Down\""),
       // Undo brings the list before the delete back, once; the focus goes
       // to Help.
       "> --click BTN_T010_SpecialPagesUndo", List({kCoverRow, Starred(kTabRow), kLetterRow, kPagesRow}),
       Button(2455, "&Undo", false, " tip: \"Undo\""), Button(2461, "&Help", true, " focused tip: \"Help\""),
       // Deleting everything leaves no row and only the Add buttons, Help
       // and Undo, which takes the focus.
       "> --click BTN_T010_SpecialPagesDeleteAll",
       "message box \"Delete All Special Pages\": \"Delete all special pages?\" -> yes", List({}),
       Button(2452, "&Edit...", false, " tip: \"Edit...\""), Button(2453, "&Delete", false, " tip: \"Delete\""),
       Button(2454, "Delete &All", false, " tip: \"Delete All\""),
       Button(2455, "&Undo", true, " focused tip: \"Undo\""), Button(2456, "Move Up", false, " tip: \"Move Up\""),
       Button(2457, "Move Down", false, " tip: \"Move Down\""),
       Button(2458, "Add &Covers...", true, " tip: \"Add Covers...\""), "> Cancel", "  windows: 0 (0 before the sheet)"});
}

// The flags line of an Add dialog's trace: `open` the one that reads True.
std::string Flags(const std::string& open = "") {
  std::string line;
  for (const char* flag : {"IsOpenAddCoversDialog", "IsOpenAddInsertsDialog", "IsOpenAddExceptionsDialog"})
    line += std::string(line.empty() ? "" : " ") + flag + "=" + (open == flag ? "True" : "False");
  return line;
}

// The Add buttons and pictures open their dialogs, each marked open while
// it runs; cancelled, the list and what Undo offers stay as they were.
TEST_F(SheetSpecialPagesTest, TheAddButtonsAndPicturesOpenTheirDialogs) {
  std::string out, err;
  ASSERT_EQ(RunTab(Save(FourPages(), "four.bin"),
                   {"--click", "BTN_T010_AddCovers", "--cancel", "--click", "BMP_T010_AddInserts", "--cancel",
                    "--click", "BTN_T010_AddExceptions", "--cancel", "--click", "BMP_T010_AddExceptions", "--cancel"},
                   out, err),
            0)
      << out << err;
  const std::string rows = List({Starred(kCoverRow), kLetterRow, kTabRow, kPagesRow});
  ExpectInOrder(
      out, {"> --click BTN_T010_AddCovers",
            "special pages: DLG_D035_AddCovers open: \"Add Covers\", " + Flags("IsOpenAddCoversDialog"),
            "dialog \"Add Covers\"", "> --cancel",
            "special pages: DLG_D035_AddCovers cancelled, the list kept, " + Flags(), rows,
            Button(2455, "&Undo", false), "> --click BMP_T010_AddInserts",
            "special pages: DLG_D036_AddInserts open: \"Add Inserts\", " + Flags("IsOpenAddInsertsDialog"),
            "dialog \"Add Inserts\"", "> --cancel", rows, "> --click BTN_T010_AddExceptions",
            "special pages: DLG_D037_AddExceptions open: \"Add Exceptions\", " + Flags("IsOpenAddExceptionsDialog"),
            "dialog \"Add Exceptions\"", "> --cancel",
            "special pages: DLG_D037_AddExceptions cancelled, the list kept, " + Flags(), rows,
            "> --click BMP_T010_AddExceptions", "dialog \"Add Exceptions\"", "> --cancel", rows,
            Button(2455, "&Undo", false), "> Cancel"});
}

// The Job tab's Special Pages button opens the special pages as a dialog of
// their own, which lists the saved special pages when it opens; its OK
// checks the special pages' rules and closes it.
TEST_F(SheetSpecialPagesTest, TheSpecialPagesDialogListsTheSavedSpecialPages) {
  constexpr int kJobPage = 9;
  std::string out, err;
  ASSERT_EQ(Run({"--special-pages", Save(FourPages(), "four.bin"), "--page", std::to_string(kJobPage), "--click",
                 "BTN_T013_SpecialPages", "--ok"},
                out, err),
            0)
      << out << err;
  std::string list = "    SysListView32 #3185 \"\" enabled visible focused items: ";
  list += Starred(kCoverRow) + ", " + kLetterRow + ", " + kTabRow + ", " + kPagesRow;
  ExpectInOrder(out, {"> --click BTN_T013_SpecialPages", "dialog \"Special Pages\"", list, "> --ok",
                      PageLine(kJobPage, "Job") + " changed"});
}

// A script adds both covers, inserts after pages 3 to 5 (the OK button
// waits for the pages) and an exception after a refused page range; each
// OK prints the list it wrote, and the tab lists it.
TEST_F(SheetSpecialPagesTest, AScriptAddsCoversInsertsAndExceptions) {
  std::string out, err;
  ASSERT_EQ(RunTab(Save(FourPages(), "four.bin"),
                   {"--click", "BTN_T010_AddCovers", "--set", "CMB_D035_CoverOptions=Front and Back Covers", "--ok",
                    "--click", "BTN_T010_AddInserts", "--set", "CMB_D036_InsertOptions=After", "--set",
                    "EDT_D036_InsertPages=3-5", "--ok", "--click", "BTN_T010_AddExceptions", "--set",
                    "EDT_D037_ExceptionPages=9-3", "--answer", "ok", "--set", "EDT_D037_ExceptionPages=8", "--ok"},
                   out, err),
            0)
      << out << err;
  const std::string backRow = "\"Back Cover | Cover | Blank; A4, White, Plain\"";
  ExpectInOrder(
      out,
      {"> --click BTN_T010_AddCovers",
       "    ComboBox #2701 \"Front Cover Only\" enabled visible focused items: \"None\", *\"Front Cover Only\", "
       "\"Back Cover Only\", \"Front and Back Covers\", \"Different Front and Back Covers\"",
       "> --ok", "special pages: DLG_D035_AddCovers OK: placed, " + Flags(), "special pages: list: 5 elements",
       // The back cover takes the front cover's paper.
       "special pages:   5: pages \"Back Cover\", kind \"Cover\", settings \"Blank; A4, White, Plain\"",
       "special pages: SpecialPagesSummary: 8283 bytes", List({kCoverRow, kLetterRow, kTabRow, kPagesRow, backRow}),
       "> --click BTN_T010_AddInserts", "> --set CMB_D036_InsertOptions=After", "dialog \"Add Inserts\"",
       "    Button #1 \"OK\" disabled visible tip: \"OK\" default", "> --set EDT_D036_InsertPages=3-5",
       "    Edit #2723 \"3-5\" enabled visible tip: \"Insert Pages:\"",
       "    Button #1 \"OK\" enabled visible tip: \"OK\" default", "> --ok",
       "special pages: DLG_D036_AddInserts OK: placed, " + Flags(), "special pages: list: 8 elements",
       "special pages:   4: pages \"3\", kind \"Insert\", settings \"Sheets: 1; Letter, White, Plain\"",
       "> --click BTN_T010_AddExceptions", "> --set EDT_D037_ExceptionPages=9-3",
       "message box \"Page Range\": \"Exception Pages: a page range cannot end before the page it starts at.\" -> ok",
       "    Edit #2723 \"\" enabled visible focused tip: \"Exception Pages:\"", "> --set EDT_D037_ExceptionPages=8",
       "> --ok",
       "special pages: DLG_D037_AddExceptions OK: placed, " + Flags(), "special pages: list: 9 elements",
       "special pages:   8: pages \"8\", kind \"Exception\", settings \"Letter, White, Plain\"", "> Cancel"});
}

// The Add Covers dialog's paper: the summary boxes show both covers' paper
// and the document's, the select-paper button's menu shows its entries and
// command ids, a size picked there goes to both covers, and the custom-size
// entry opens the size dialog, which swaps a width larger than the length
// (for both covers) and says so.
TEST_F(SheetSpecialPagesTest, TheCoversPaperMenuPicksASizeAndTheCustomSizeDialogSwapsWidthAndLength) {
  // The tree's line of summary box `id`: its size line (`size`), then the
  // colour and type lines, each name after `prefix`.
  auto Summary = [](int id, const std::string& size, const std::string& prefix) {
    return "    Edit #" + std::to_string(id) + " \"" + size + "\\r\\n" + prefix + "Paper Color: White\\r\\n" + prefix +
           "Paper Type: Plain\\r\\n\" enabled visible tip: \"Paper:\" read-only";
  };
  std::string out, err;
  ASSERT_EQ(RunTab(Save(ValueBuilder(), "empty.bin"),
                   {"--click", "BTN_T010_AddCovers", "--set", "CMB_D035_CoverOptions=Front and Back Covers", "--click",
                    "BTN_D035_CoverSelectPaper", "--choose", "Paper Size/A3", "--click", "BTN_D035_CoverSelectPaper",
                    "--choose", "Custom Size...", "--set", "RBN_D040_CustomPageUnits_Millimeter=on", "--set",
                    "SPN_D040_CustomPageWidth=300", "--set", "SPN_D040_CustomPageLength=200", "--answer", "ok", "--ok",
                    "--click", "BTN_D035_BackCoverSelectPaper", "--choose", "Custom Size...", "--set",
                    "RBN_D040_CustomPageUnits2nd_Millimeter=on", "--cancel", "--ok"},
                   out, err),
            0)
      << out << err;
  ExpectInOrder(
      out,
      {"> --click BTN_T010_AddCovers", Summary(3150, "Paper Size: Letter", ""),
       Summary(3154, "Paper Size: A4", ""),
       "> --click BTN_D035_CoverSelectPaper --choose Paper Size/A3", "  2 \"Tray 8 Inserter  \"", "  3 ---",
       "  4 \"Paper Size\" >", "    5 \"A4\"", "    6 \"Letter\" checked", "    7 \"A3\"", "  9 \"Paper Color\" >",
       "  13 \"Paper Type\" >", "  17 \"C&ustom Size...\"", "  chosen: 7",
       Summary(3150, "Paper Size: A3", ""),
       Summary(3152, "Back Cover Paper Size: A3", "Back Cover "),
       "> --click BTN_D035_CoverSelectPaper --choose Custom Size...", "  chosen: 17",
       "dialog \"Special Page Paper Size\"", "> --set SPN_D040_CustomPageLength=200",
       "    Edit #3175 \"300.0\" enabled visible tip: \"Width:\"",
       "    Edit #3179 \"200.0\" enabled visible tip: \"Length:\"", "> --ok",
       "message box \"Custom Paper Size\": \"The width was larger than the length: the two values have been "
       "swapped.\" -> ok",
       "dialog \"Add Covers\"", "> --click BTN_D035_BackCoverSelectPaper --choose Custom Size...",
       "dialog \"Back Cover Paper Size\"", "> --set RBN_D040_CustomPageUnits2nd_Millimeter=on",
       "    Edit #3175 \"200.0\" enabled visible tip: \"Back Cover Width:\"",
       "    Edit #3179 \"300.0\" enabled visible tip: \"Back Cover Length:\"", "> --cancel", "> --ok",
       "special pages: DLG_D035_AddCovers OK: placed, " + Flags()});
}

// Edit opens the dialog of the selection's kind with its title and the
// selection's settings.
TEST_F(SheetSpecialPagesTest, EditOpensTheSelectionsDialog) {
  std::string out, err;
  ASSERT_EQ(RunTab(Save(FourPages(), "four.bin"),
                   {"--set", "LST_T010_SpecialPagesSummary=#4", "--click", "BTN_T010_SpecialPagesEdit", "--cancel"},
                   out, err),
            0)
      << out << err;
  ExpectInOrder(out, {"> --click BTN_T010_SpecialPagesEdit",
                      "special pages: DLG_D037_AddExceptions open: \"Edit Exceptions\", " +
                          Flags("IsOpenAddExceptionsDialog"),
                      "dialog \"Edit Exceptions\"",
                      "    ComboBox #2721 \"1-Sided\" enabled visible focused items: \"As the Document\", "
                      "*\"1-Sided\", \"2-Sided\"",
                      "    Edit #2723 \"5-6\" enabled visible tip: \"Exception Pages:\"", "> --cancel",
                      List({kCoverRow, kLetterRow, kTabRow, Starred(kPagesRow)}), "> Cancel"});
}

// A click on either cover of a list that ends with a back cover selects
// both; deleting them and undoing brings both back.
TEST_F(SheetSpecialPagesTest, TheCoversAreSelectedTogether) {
  const std::string file = Save(ValueBuilder()
                                    .Cover(true, kBothDifferent, kA4, kWhite, kPlain)
                                    .Insert(2, kLetter, kBlue, kPlain)
                                    .Cover(false, kBothDifferent, kLetter, kBlue, kPlain),
                                "covers.bin");
  std::string out, err;
  ASSERT_EQ(RunTab(file,
                   {"--set", "LST_T010_SpecialPagesSummary=#2", "--set", "LST_T010_SpecialPagesSummary=Back Cover",
                    "--click", "BTN_T010_SpecialPagesDelete", "--answer", "yes", "--click",
                    "BTN_T010_SpecialPagesUndo"},
                   out, err),
            0)
      << out << err;
  const std::string front = "\"Front Cover | Cover | Printed; A4, White, Plain\"";
  const std::string back = "\"Back Cover | Cover | Printed; Letter, Blue, Plain\"";
  ExpectInOrder(out, {List({Starred(front), kLetterRow, Starred(back)}), "> --set LST_T010_SpecialPagesSummary=#2",
                      List({front, Starred(kLetterRow), back}, true),
                      "> --set LST_T010_SpecialPagesSummary=Back Cover",
                      List({Starred(front), kLetterRow, Starred(back)}, true), "> --click BTN_T010_SpecialPagesDelete",
                      List({Starred(kLetterRow)}), "> --click BTN_T010_SpecialPagesUndo",
                      List({Starred(front), kLetterRow, Starred(back)})});
}

// Undo is refused while the list it would bring back holds a special page
// on a paper the sample's rules have taken away: leaving the tab finds that
// an inserted A3 sheet cannot be stapled, and the rule on that takes A3
// from the special pages' papers.
TEST_F(SheetSpecialPagesTest, UndoIsRefusedForAListOnAPaperTheRulesTookAway) {
  const std::string file =
      Save(ValueBuilder().Cover(true, kFrontOnly, kA4, kWhite, kPlain).Insert(2, kA3, kWhite, kPlain), "a3.bin");
  std::string out, err;
  ASSERT_EQ(RunTab(file, {"--set", "LST_T010_SpecialPagesSummary=#1", "--click", "BTN_T010_SpecialPagesDelete",
                          "--answer", "yes"},
                   out, err),
            0)
      << out << err;
  ExpectInOrder(out, {"> --click BTN_T010_SpecialPagesDelete",
                      List({Starred("\"2 | Insert | Sheets: 1; A3, White, Plain\"")}), Button(2455, "&Undo", false)});
}

// What the command refuses: a value it cannot read, a row the list does
// not have.
TEST_F(SheetSpecialPagesTest, AValueOrRowThatIsNotThereFailsTheCommand) {
  const std::string four = Save(FourPages(), "four.bin");
  const std::string large = (Values() / "large.bin").string();
  {
    std::ofstream(large, std::ios::binary) << std::string(Kppf::kSpecialPagesSummarySize + 1, '\0');
  }
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string error;
  } cases[] = {
      {{"--special-pages", (Values() / "missing.bin").string()},
       1,
       "kphost: sheet: --special-pages: cannot read " + (Values() / "missing.bin").string() + " (no such file)\n"},
      {{"--special-pages", large},
       1,
       "kphost: sheet: --special-pages: " + large + " is larger than the 8283 bytes SpecialPagesSummary holds\n"},
      {{"--special-pages", four, "--page", std::to_string(kSpecialPagesPage), "--set", "LST_T010_SpecialPagesSummary=#5"},
       1,
       "kphost: sheet: --set LST_T010_SpecialPagesSummary=#5: the SysListView32 has no row \"#5\"\n"},
      {{"--special-pages", four, "--special-pages", four}, 2, "kphost: sheet: --special-pages is given more than once\n"},
      {{"--special-pages"}, 2, "kphost: sheet: --special-pages needs a value (sample or FILE)\n"},
  };
  for (const Case& c : cases) {
    std::string out, err;
    EXPECT_EQ(Run(c.args, out, err), c.code) << c.error << out;
    EXPECT_EQ(err.substr(0, err.find('\n') + 1), c.error) << err;
  }
}

}  // namespace
