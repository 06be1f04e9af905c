/*
 * Checks the listing, page-range and step modes of the special-pages command by running them in
 * the test process and comparing the exit code and the text on the two streams. Show calls the
 * listing function directly, while Steps goes through the whole command with its argument parsing.
 * Both leave their text in the fixture's out and err, replacing that of the run before, and
 * StepBlock then cuts one step's report out of out, so it must follow a Steps call. Page lists and
 * bad command lines need neither the sample nor a scratch folder and are plain tests without the
 * fixture.
 */
#include "host/specialpages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compat/testing/source_tree.h"
#include "host/sample_command_fixture.h"

namespace {

using compat::testing::SourceDir;

// Relative to the source folder, so each use joins it to SourceDir(). Its records fill offsets 4
// to 51 of 8283 bytes, and the tests below rely on those offsets.
const std::filesystem::path kFixture = "framework/settings/testdata/special_pages_summary.bin";

// Gives the tests a root inside the scratch folder and the bundled data folder as the sample. Runs
// within one test share that root, so a test that needs a fresh one has to remove it itself.
class SpecialPagesCommandTest : public kphost::testing::SampleCommandTest {
 protected:
  SpecialPagesCommandTest() : SampleCommandTest("specialpages") {}
  // The sample's special pages, of `value` when it is not empty; the exit
  // code, standard output in `out`, errors in `err`.
  int Show(const std::filesystem::path& value = {}) {
    std::ostringstream o, e;
    // The braces fill SpecialPagesOptions by position: root, data, value. An empty value path is
    // passed on as it is and means the printer's current value, not a file.
    const int code = kphost::RunSpecialPagesShow({scratch_ / "root", SourceDir() / "data", value}, o, e);
    out = o.str();
    err = e.str();
    return code;
  }
  std::filesystem::path File(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = scratch_ / name;
    // Binary mode keeps the bytes as given on every platform. The stream is a temporary, so it is
    // flushed and closed at the end of this statement and the file is complete before its path is
    // returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // `kphost specialpages STEPS... --root --data`; the exit code.
  int Steps(std::vector<std::string> args) {
    // The two folders go behind the last step, which shows that they belong to the run and not to
    // a step. A test must not pass them itself, because an option given twice is refused. The
    // vector is a copy, so the caller's arguments stay as they were.
    args.insert(args.end(), {"--root", (scratch_ / "root").string(), "--data", (SourceDir() / "data").string()});
    std::ostringstream o, e;
    const int code = kphost::SpecialPagesCommand(args, o, e);
    out = o.str();
    err = e.str();
    return code;
  }
  // The block the steps print for step `number` (0: the start).
  std::string StepBlock(int number) const {
    // The colon belongs to the heading searched for: without it, step 1 would also match the
    // heading of a step 10.
    const std::string head = number == 0 ? "start: " : "step " + std::to_string(number) + ": ";
    const size_t at = out.find(head);
    // A step that was not printed gives an empty text, so a search in it fails the expectation
    // instead of throwing.
    if (at == std::string::npos) return {};
    // The block ends where a later line begins with "step ". The newline found is kept by the + 1
    // below, so the last line of a block can be matched with its line end; the last step runs to
    // the end of the output.
    const size_t end = out.find("\nstep ", at + 1);
    return out.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
  }
  std::string out, err;
};

// The value of a front cover, an insert and an exception, named by the
// sample's options and shown as the special-pages list shows it.
TEST_F(SpecialPagesCommandTest, ListsTheRecordsAndElementsOfAValue) {
  const std::filesystem::path fixture = SourceDir() / kFixture;
  ASSERT_EQ(Show(fixture), 0) << err;
  EXPECT_EQ(err, "");
  // The whole output is compared, so a new or reordered line fails here. Each offset is the one
  // before plus its length: 4 + 14 = 18, 18 + 17 = 35, 35 + 16 = 51. Lengths are in tenths of a
  // millimetre and the element text puts the width first, so 2970 and 2100 become "210.0 x 297.0
  // mm". With the tray 8 inserter on, element 2 names the inserter in place of size, colour and
  // type.
  EXPECT_EQ(out, "SpecialPagesSummary (" + fixture.string() + "): 8283 bytes\n" +
                     "record 1 at 4: front cover (type 1), length 14\n"
                     "  CoverOptions: 1 FrontOnly\n"
                     "  SPPaperSize: 256 SpecifySize\n"
                     "  SPPaperColor: 2 Blue\n"
                     "  SPPaperType: 1 Plain\n"
                     "  CoverPrintingOptions: 66 Printed\n"
                     "  SPTray8Inserter: 96 Off\n"
                     "  Units: 112 Millimeter\n"
                     "  custom length: 2970 (0.1 mm)\n"
                     "  custom width: 2100 (0.1 mm)\n"
                     "record 2 at 18: insert (type 3), length 17\n"
                     "  InsertOptions: 6 After\n"
                     "  SPPaperSize: 9 A4\n"
                     "  SPPaperColor: 33 Custom1\n"
                     "  SPPaperType: 18 Tab2\n"
                     "  SPTray8Inserter: 97 On\n"
                     "  Units: 113 Inches\n"
                     "  quantity: 2\n"
                     "  page: 3\n"
                     "  custom length: 1000 (0.1 mm)\n"
                     "  custom width: 900 (0.1 mm)\n"
                     "record 3 at 35: exception (type 4), length 16\n"
                     "  SPPaperSize: 8 A3\n"
                     "  SPPaperColor: 1 White\n"
                     "  SPPaperType: 49 Custom1\n"
                     "  ExceptionDuplex: 81 Simplex\n"
                     "  Units: 114 Point\n"
                     "  first page: 5\n"
                     "  last page: 7\n"
                     "  custom length: 1234 (0.1 mm)\n"
                     "  custom width: 567 (0.1 mm)\n"
                     "end at 51\n"
                     "element 1: pages \"Front Cover\", kind \"Cover\", settings \"Printed; 210.0 x 297.0 mm, Blue, "
                     "Plain\"\n"
                     "element 2: pages \"3\", kind \"Insert\", settings \"Sheets: 2; Tray 8 Inserter\"\n"
                     "element 3: pages \"5-7\", kind \"Exception\", settings \"1-Sided; A3, White, Custom Type 1\"\n");
}

// A back cover names the back-cover features; a number no option carries
// says so; an insert on page 0 goes before the first page.
TEST_F(SpecialPagesCommandTest, NamesABackCoversFeaturesAndNumbersWithoutOption) {
  // Records start at offset 4, so four bytes have to stand in front of the first one.
  std::string value(4, '\0');
  // The explicit length is needed because the literal holds zero bytes; without it the string
  // would stop at the first of them. It has to equal the record length in the expected listing,
  // here 14 and for the next record 17.
  value += std::string("\x02\x0e\x04\x08\x00\xc8\x31\x42\x61\x71\x10\x00\x20\x00", 14);
  value += std::string("\x03\x11\x05\x09\x00\x02\x12\x60\x72\x01\x00\x00\x00\x00\x00\x00\x00", 17);
  // A zero where the next record's type would stand ends the list. It lies at 4 + 14 + 17 = 35,
  // the offset the "end at" line shows. The value need not have the full 8283 bytes.
  value += '\0';
  ASSERT_EQ(Show(File("back.bin", value)), 0) << err;
  // Each text is looked for on its own, so the order of the lines is not checked here. The last
  // one stops after the kind and leaves the insert's settings text open.
  for (const char* line : {"record 1 at 4: back cover (type 2), length 14\n", "  SPPaperSize2nd: 8 A3\n",
                           "  SPPaperColor2nd: 200 (no option)\n", "  SPPaperType2nd: 49 Custom1\n",
                           "  BackCoverPrintingOptions: 66 Printed\n", "  SPTray8Inserter2nd: 97 On\n",
                           "  page: 0 (before the first page)\n", "end at 35\n",
                           "element 1: pages \"Back Cover\", kind \"Cover\", settings \"Printed; Tray 8 Inserter\"\n",
                           "element 2: pages \"Before the First Page\", kind \"Insert\""})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n--- in ---\n" << out;
}

// The sample's default value: 8283 zero bytes, an empty list.
TEST_F(SpecialPagesCommandTest, TheSamplePrintersCurrentValueIsAnEmptyList) {
  // The comparison is exact, so it also proves that an empty list prints no element line at all.
  ASSERT_EQ(Show(), 0) << err;
  EXPECT_EQ(out, "SpecialPagesSummary (current): 8283 bytes\nend at 4\n");
}

// Two ways of being malformed and two of being too short. Each still exits with 0, because the
// listing reports the state of the value and does not treat it as a failure of the command.
TEST_F(SpecialPagesCommandTest, MalformedAndShortValuesShowNoElements) {
  std::string typeFive = compat::testing::ReadFileBytes(SourceDir() / kFixture);
  // Offset 35 is where the third record begins with its type. The types listed run from 1 to 4, so
  // 5 makes the record unknown while the two before it remain well formed.
  typeFive[35] = 5;
  struct Case {
    const char* name;
    std::string bytes;
    const char* records;
  } cases[] = {
      {"type5.bin", typeFive, "records: malformed"},
      {"cut.bin", typeFive.substr(0, 20), "records: malformed"},
      {"empty.bin", "", "records: none (4 bytes or fewer"},
      {"count.bin", std::string("\x03\x00\x00\x00", 4), "records: none (4 bytes or fewer"},
  };
  // The cut value ends at byte 20, inside the second record, which runs from 18 to 35; the changed
  // byte at 35 is no longer part of it, so only the cut makes it malformed. The value of exactly 4
  // bytes tests the edge of the size rule: its first byte is not zero, yet no record is looked
  // for.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Show(File(c.name, c.bytes)), 0) << err;
    // The newline in front requires the text to begin a line.
    EXPECT_NE(out.find(std::string("\n") + c.records), std::string::npos) << out;
    EXPECT_EQ(out.find("element"), std::string::npos) << out;
    // One bad record withholds the good ones too: the first record of both malformed values is
    // intact and still must not be listed.
    EXPECT_EQ(out.find("record 1"), std::string::npos) << out;
  }
}

TEST_F(SpecialPagesCommandTest, AValueFileThatCannotBeReadFails) {
  EXPECT_EQ(Show(scratch_ / "missing.bin"), 1);
  EXPECT_NE(err.find("missing.bin"), std::string::npos) << err;
  // The failure comes before anything is written, so no partial listing reaches standard output.
  EXPECT_EQ(out, "");
  // One byte over the limit, 1048577 bytes, is the smallest size that must be refused.
  EXPECT_EQ(Show(File("huge.bin", std::string(kphost::kMaxSpecialPagesValueFile + 1, '\0'))), 1);
  EXPECT_NE(err.find("larger than"), std::string::npos) << err;
  // The folder exists, so a check for existence alone would let it through.
  EXPECT_EQ(Show(scratch_), 1);  // a folder
}

// One run through the tab's commands: each step with its result, the list,
// the last operation, whether Undo is possible, and the value's records.
TEST_F(SpecialPagesCommandTest, StepsRunTheListThroughTheTabsCommands) {
  // Nine steps in one run. Settings carry over: step 3 gives no page list and places its inserts
  // at 3 and 4 because step 2 set InsertPages. Step 5 is the only one that selects rows; the
  // selection seen after both successful undos comes from it.
  ASSERT_EQ(Steps({"add-covers",     "--set",    "CoverOptions=FrontOnly",
                   "add-inserts",    "--set",    "InsertPages=3-4",  // InsertOptions is Before: behind a front cover, none
                   "add-inserts",    "--set",    "InsertOptions=After",
                   "add-exceptions", "--set",    "ExceptionPages=2-5",  "--set", "SPPaperSize=A3",
                   "edit",           "--select", "3",                   "--set", "InsertPages=7",
                   "undo",           "undo",     "delete-all",          "undo"}),
            0)
      << err;
  EXPECT_EQ(err, "");
  // Block 0 is the state before any step, so the later blocks can be read as changes to it.
  EXPECT_EQ(StepBlock(0),
            "start: SpecialPagesSummary of the printer\n"
            "list: empty\n"
            "last operation: 0 (none)\n"
            "undo: not possible\n"
            "value: 8283 bytes\n"
            "  end at 4\n");
  // The record grows the list from 4 to 4 + 14 = 18, while the value keeps its 8283 bytes. Custom
  // length and width are written although the size is Letter; the settings text then shows the
  // named size and ignores them.
  EXPECT_EQ(StepBlock(1),
            "step 1: add-covers --set CoverOptions=FrontOnly\n"
            "result: 0 (placed)\n"
            "list: 1 element\n"
            "  1: pages \"Front Cover\", kind \"Cover\", settings \"Blank; Letter, White, Plain\", not selected\n"
            "last operation: 1 (add covers)\n"
            "undo: possible\n"
            "value: 8283 bytes\n"
            "  record 1 at 4: front cover (type 1), length 14: CoverOptions: 1 FrontOnly, SPPaperSize: 1 Letter, "
            "SPPaperColor: 1 White, SPPaperType: 1 Plain, CoverPrintingOptions: 65 Blank, SPTray8Inserter: 96 Off, "
            "Units: 113 Inches, custom length: 2970 (0.1 mm), custom width: 2100 (0.1 mm)\n"
            "  end at 18\n");
  // A Before insert behind a front cover: placed, nothing added.
  EXPECT_NE(StepBlock(2).find("result: 0 (placed)\nlist: 1 element\n"), std::string::npos) << StepBlock(2);
  // Being placed is enough to count as an operation, even when the list did not grow.
  EXPECT_NE(StepBlock(2).find("last operation: 2 (add inserts)\n"), std::string::npos) << StepBlock(2);
  // The exception over 2 to 5 stands in front of the inserts at 3 and 4.
  EXPECT_NE(StepBlock(4).find("list: 4 elements\n"
                              "  1: pages \"Front Cover\", kind \"Cover\", settings \"Blank; Letter, White, Plain\", "
                              "not selected\n"
                              "  2: pages \"2-5\", kind \"Exception\", settings \"A3, White, Plain\", not selected\n"
                              "  3: pages \"3\", kind \"Insert\", settings \"Sheets: 1; Letter, White, Plain\", not "
                              "selected\n"
                              "  4: pages \"4\""),
            std::string::npos)
      << StepBlock(4);
  // The records are written in list order, so the exception comes before the inserts although it
  // was added last. The offsets follow from the lengths: 4 + 14 = 18, + 16 = 34, + 17 = 51, + 17 =
  // 68.
  for (const char* record : {"record 1 at 4: front cover", "record 2 at 18: exception (type 4), length 16",
                             "first page: 2, last page: 5", "record 3 at 34: insert", "record 4 at 51: insert",
                             "end at 68\n"})
    EXPECT_NE(StepBlock(4).find(record), std::string::npos) << record << "\n" << StepBlock(4);
  // The insert at 3, selected, moves to 7; Undo gives it back, selected.
  EXPECT_NE(StepBlock(5).find("  4: pages \"7\""), std::string::npos) << StepBlock(5);
  // Page 7 sorts behind the insert at 4, which is why the edited insert is now row 4 and no longer
  // row 3.
  EXPECT_NE(StepBlock(5).find("last operation: 4 (edit)\n"), std::string::npos) << StepBlock(5);
  EXPECT_NE(StepBlock(6).find("result: changed\n"), std::string::npos) << StepBlock(6);
  EXPECT_NE(StepBlock(6).find("  3: pages \"3\", kind \"Insert\", settings \"Sheets: 1; Letter, White, Plain\", "
                              "selected\n"),
            std::string::npos)
      << StepBlock(6);
  // Undo reaches back one operation: once the edit is taken back, the add steps before it cannot
  // be undone.
  EXPECT_NE(StepBlock(6).find("last operation: 7 (undo)\nundo: not possible\n"), std::string::npos);
  // A step that is not offered does not end the run. The steps after it still execute and the exit
  // code stays 0.
  EXPECT_NE(StepBlock(7).find("result: not offered (nothing to undo)\n"), std::string::npos) << StepBlock(7);
  // Delete All, then Undo: the whole list back with its selection.
  EXPECT_NE(StepBlock(8).find("result: changed\nlist: empty\nlast operation: 6 (delete all)\nundo: possible\n"
                              "value: 8283 bytes\n  end at 4\n"),
            std::string::npos)
      << StepBlock(8);
  // Row 3 was the selected row when everything was deleted, so it has to come back selected.
  const std::string restored = StepBlock(9);
  EXPECT_NE(restored.find("list: 4 elements\n"), std::string::npos) << restored;
  EXPECT_NE(restored.find("  3: pages \"3\", kind \"Insert\", settings \"Sheets: 1; Letter, White, Plain\", "
                          "selected\n"),
            std::string::npos)
      << restored;
  // The stored value is restored together with the list, ending at 68 as it did after step 4.
  EXPECT_NE(restored.find("end at 68\n"), std::string::npos) << restored;
}

// A value given as a file is the list the tab finds; refusals leave it.
TEST_F(SpecialPagesCommandTest, StepsStartFromAValueAndReportRefusals) {
  // An option of the whole run may also stand before the first step. The three steps are each
  // turned down for a different reason, so the list keeps its three elements to the end.
  ASSERT_EQ(Steps({"--value", (SourceDir() / kFixture).string(), "add-inserts", "--set", "InsertOptions=After",
                   "--set", "InsertPages=5-", "move-up", "--select", "2", "delete", "--select", "none"}),
            0)
      << err;
  const std::string start = StepBlock(0);
  // A search from the back that may only match at position 0 is a test for the beginning of the
  // text.
  EXPECT_EQ(start.rfind("start: SpecialPagesSummary from ", 0), 0u) << start;
  EXPECT_NE(start.find("  1: pages \"Front Cover\", kind \"Cover\", settings \"Printed; 210.0 x 297.0 mm, Blue, "
                       "Plain\", selected\n"),
            std::string::npos)
      << start;
  EXPECT_NE(start.find("  record 3 at 35: exception"), std::string::npos) << start;
  // Pages 5 to 999: more than 250 inserts.
  EXPECT_NE(StepBlock(1).find("result: 1 (refused: the page list goes beyond the largest page or makes more than "
                              "250 inserts)\nlist: 3 elements\n"),
            std::string::npos)
      << StepBlock(1);
  // A refused step is not recorded, so the last operation is still the initial 0. The open end
  // counts up to page 999, which would make 999 - 5 + 1 = 995 inserts.
  EXPECT_NE(StepBlock(1).find("last operation: 0 (none)\n"), std::string::npos) << StepBlock(1);
  // Row 2 is the insert at page 3. It is the only one at that page, so it has no neighbour to
  // change places with.
  EXPECT_NE(StepBlock(2).find("result: not offered (only inserts at one page move among themselves)\n"),
            std::string::npos)
      << StepBlock(2);
  // The word none clears the selection, and without one there is nothing to delete.
  EXPECT_NE(StepBlock(3).find("result: not offered (nothing selected)\nlist: 3 elements\n"), std::string::npos)
      << StepBlock(3);
}

// The model of key 0 is the process's; each run resets it at its end, as
// the list view does when it is destroyed.
TEST_F(SpecialPagesCommandTest, EachRunStartsFromTheValueNotFromTheLastRun) {
  // Both makes a front and a back cover, two elements that would be easy to notice if they carried
  // over.
  ASSERT_EQ(Steps({"add-covers", "--set", "CoverOptions=Both"}), 0) << err;
  ASSERT_NE(StepBlock(1).find("list: 2 elements\n"), std::string::npos) << out;
  // With the folder gone, nothing left under it can feed the second run. Covers in the next start
  // block could then only come from the model held in the process.
  std::filesystem::remove_all(scratch_ / "root");
  ASSERT_EQ(Steps({"undo"}), 0) << err;
  EXPECT_NE(StepBlock(0).find("list: empty\nlast operation: 0 (none)\nundo: not possible\n"), std::string::npos)
      << out;
  // The undo state must be reset as well, not just the list; otherwise this step would bring back
  // something of the first run.
  EXPECT_NE(StepBlock(1).find("result: not offered (nothing to undo)\n"), std::string::npos) << out;
}

// These command lines are well formed and fail only when carried out, so the exit code is 1,
// unlike the 2 of a bad command line.
TEST_F(SpecialPagesCommandTest, StepsThatCannotBeAppliedFail) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"delete", "--select", "2"}, "--select 2: the list has 0 elements"},
      {{"add-covers", "--set", "NoSuchFeature=1"}, "step 1: the model refuses NoSuchFeature=1"},
      {{"add-exceptions", "--value", (scratch_ / "missing.bin").string()}, "missing.bin"},
  };
  // A row beyond the list is an error even where the step itself would not be offered: delete on
  // an empty list stops the run with 1 instead of being skipped. The last case puts --value behind
  // a step and it still counts for the whole run.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(Steps(c.args), 1);
    EXPECT_NE(err.find(c.error), std::string::npos) << err;
  }
}

// Leaving the tab checks the special pages: a blank Letter front cover
// cannot be punched with two holes lying across (the sample's list takes
// A4 only), so that flag and its mirror read "True", and the sample's rule
// on the flag dims the Blank printing option of covers; opened again, the
// tab finds the cover using that option. Without the cover nothing reads
// "True" and nothing is dimmed.
TEST_F(SpecialPagesCommandTest, LeavingTheTabShowsTheConflictsAndWhatTheRulesDim) {
  // The tab is left three times: with an empty list, with the cover, and after the cover is
  // deleted. The first and last show that flags and dimming follow the current list.
  ASSERT_EQ(Steps({"leave-tab", "add-covers", "--set", "CoverOptions=FrontOnly", "--set", "SPPaperSize=Letter",
                   "--set", "CoverPrintingOptions=Blank", "leave-tab", "open-tab", "delete-all", "leave-tab"}),
            0)
      << err;
  EXPECT_EQ(err, "");
  const size_t first = out.find("step 1: leave-tab\n");
  const size_t second = out.find("step 3: leave-tab\n");
  const size_t open = out.find("step 4: open-tab\n");
  const size_t third = out.find("step 6: leave-tab\n");
  // The positions are used as bounds for substr below. A heading that is missing has to stop the
  // test here, since a start of npos would throw.
  ASSERT_NE(first, std::string::npos) << out;
  ASSERT_NE(second, std::string::npos) << out;
  ASSERT_NE(open, std::string::npos) << out;
  ASSERT_NE(third, std::string::npos) << out;
  // This slice also holds step 2, up to the second leaving of the tab. The text looked for ends
  // with an empty list, so it can only match step 1.
  const std::string empty = out.substr(first, second - first);
  EXPECT_NE(empty.find("result: the special pages checked\nconflict flags: none reads True\n"
                       "dimmed or hidden: nothing\nlist: empty\n"),
            std::string::npos)
      << empty;
  const std::string cover = out.substr(second, open - second);
  EXPECT_NE(cover.find("conflict flags: SP_CNST_6626_2HOLES, SP_CNST_7031, SP_CNST_7108_2HOLES\n"
                       "dimmed or hidden: CoverPrintingOptions.Blank dimmed\n"),
            std::string::npos)
      << cover;
  // Leaving the tab dims the option but does not mark the element. The mark is set from what is
  // found disabled when the tab is opened, so it must not appear before step 4.
  EXPECT_EQ(cover.find("uses a disabled option"), std::string::npos) << cover;
  const std::string reopened = out.substr(open, third - open);
  EXPECT_NE(reopened.find("result: the special-page constraints refreshed, the list reloaded\nlist: 1 element\n"),
            std::string::npos)
      << reopened;
  EXPECT_NE(reopened.find(", not selected, uses a disabled option\n"), std::string::npos) << reopened;
  // Nothing lingers from the second check: once the cover is gone, the flags no longer read "True"
  // and the dimming is lifted.
  const std::string cleared = out.substr(third);
  EXPECT_NE(cleared.find("conflict flags: none reads True\ndimmed or hidden: nothing\n"), std::string::npos)
      << cleared;
}

// Leaving the tab with an A3 insert, which the sample's staple lists hold
// in neither feed direction, and a back cover printed on: the insert's
// staple flags and the printed-cover flags read "True", and the sample's
// rule on the first staple flag dims A3, which the insert then uses. A
// blank back cover sets no cover flag, an A4 insert no staple flag.
TEST_F(SpecialPagesCommandTest, LeavingTheTabShowsTheStapleAndCoverConflicts) {
  // Settings stay from step to step, so step 2 sets Letter to keep the A3 of the insert away from
  // the cover. Steps 6 and 7 in turn rely on InsertOptions, InsertPages and CoverOptions from the
  // first two steps and change only size and printing.
  ASSERT_EQ(Steps({"add-inserts", "--set", "InsertOptions=After", "--set", "InsertPages=3", "--set", "SPPaperSize=A3",
                   "add-covers", "--set", "CoverOptions=BackOnly", "--set", "SPPaperSize=Letter", "--set",
                   "BackCoverPrintingOptions=Printed", "leave-tab", "open-tab", "delete-all", "add-inserts", "--set",
                   "SPPaperSize=A4", "add-covers", "--set", "BackCoverPrintingOptions=Blank", "leave-tab"}),
            0)
      << err;
  EXPECT_EQ(err, "");
  const size_t left = out.find("step 3: leave-tab\n");
  const size_t open = out.find("step 4: open-tab\n");
  const size_t again = out.find("step 8: leave-tab\n");
  ASSERT_NE(left, std::string::npos) << out;
  ASSERT_NE(open, std::string::npos) << out;
  ASSERT_NE(again, std::string::npos) << out;
  const std::string conflicts = out.substr(left, open - left);
  EXPECT_NE(conflicts.find("conflict flags: SP_CNST_6621, SP_CNST_6627, SP_CNST_6628, SP_CNST_6634, "
                           "SP_CNST_6618_OPTION, SP_CNST_7031, SP_CNST_SC16251\n"
                           "dimmed or hidden: SPPaperSize.A3 dimmed\n"),
            std::string::npos)
      << conflicts;
  // The slice runs from step 4 through step 7. Only the list of step 4 still has an A3 insert and
  // a printed cover, so the later lists cannot satisfy these searches.
  const std::string reopened = out.substr(open, again - open);
  EXPECT_NE(reopened.find("kind \"Insert\", settings \"Sheets: 1; A3, White, Plain\", not selected, uses a disabled "
                          "option\n"),
            std::string::npos)
      << reopened;
  // The newline right after "not selected" shows that the cover carries no mark: only the element
  // that uses the dimmed size is marked.
  EXPECT_NE(reopened.find("kind \"Cover\", settings \"Printed; Letter, White, Plain\", not selected\n"),
            std::string::npos)
      << reopened;
  // SP_CNST_7031 still reads "True" with the A4 insert and the blank cover, so it does not depend
  // on the A3 sheet or the printing. The other six flags of step 3 are gone, and A3 is no longer
  // dimmed.
  const std::string clean = out.substr(again);
  EXPECT_NE(clean.find("conflict flags: SP_CNST_7031\ndimmed or hidden: nothing\n"), std::string::npos) << clean;
}

// Commas and spaces both separate ranges. In "1-2-3" the second hyphen cannot extend a finished
// range and opens a new one without a start, giving "1-2" and "-3". Numbers too large for an int
// are held at 2147483647, and an end held there is shown as open, so "5-99999999999" prints as
// "5-". Text without a digit or hyphen has no pages and is not an error.
TEST(SpecialPagesPagesTest, ListsTheRangesOfAPageList) {
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"3, 5-7", "3\n5-7\n"},
      {"-4 9-", "-4\n9-\n"},
      {"-", "-\n"},
      {"1-2-3", "1-2\n-3\n"},
      {"", "no pages\n"},
      {"x", "no pages\n"},
      {"99999999999", "2147483647\n"},
      {"5-99999999999", "5-\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    EXPECT_EQ(kphost::RunSpecialPagesPages(c.text, out), 0);
    EXPECT_EQ(out.str(), c.shown) << c.text;
  }
}

// The mistake in the arguments is reported before missing folders: a --set without "=" is named
// although --root and --data are absent too. A data folder without a sample is also found at this
// stage and gives 2, not the 1 of a run that fails.
TEST(SpecialPagesArgumentsTest, ABadCommandLineIsRefusedBeforeAnyWork) {
  struct Case {
    std::vector<std::string> args;
    const char* named;
  } cases[] = {
      {{}, "show or pages is missing"},
      {{"list"}, "'list'"},
      {{"add-covers"}, "steps: --root DIR and --data DIR are missing"},
      {{"add-covers", "--set", "CoverOptions"}, "add-covers: --set takes FEATURE=VALUE"},
      {{"add-covers", "--set"}, "--set needs a value"},
      {{"delete", "--select", "0"}, "delete: --select takes row numbers from 1"},
      {{"delete", "--select", "1,,2"}, "--select takes row numbers"},
      {{"delete", "--select", "1", "--select", "2"}, "delete: --select is given more than once"},
      {{"undo", "redo"}, "unknown step 'redo'"},
      {{"undo", "--bogus"}, "unknown option --bogus"},
      {{"undo", "--root", "r", "--root", "r"}, "more than once"},
      {{"undo", "--root", "/nonexistent/root", "--data", "/nonexistent/data"}, "holds no sample model"},
      {{"--root", "r", "--data", "d"}, "show or pages is missing, or a list step"},
      {{"--root", "r", "--set", "A=B", "undo"}, "--set comes after the step it belongs to"},
      {{"pages"}, "TEXT is missing"},
      {{"pages", "1", "2"}, "one TEXT"},
      {{"show"}, "--root DIR and --data DIR are missing"},
      {{"show", "--root", "/nonexistent/root"}, "--data DIR is missing"},
      {{"show", "--root"}, "--root needs a value"},
      {{"show", "--root", "--data", "x"}, "--root needs a value"},
      {{"show", "--root", "r", "--root", "r"}, "more than once"},
      {{"show", "--bogus"}, "unknown option --bogus"},
      {{"show", "value.bin"}, "unexpected argument 'value.bin'"},
      {{"show", "--root", "/nonexistent/root", "--data", "/nonexistent/data"}, "holds no sample model"},
  };
  // The streams are new for each case, so no message of an earlier case can satisfy a check.
  for (const Case& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(kphost::SpecialPagesCommand(c.args, out, err), 2) << c.named;
    // Only the first line is searched for the reason, because the usage text behind it mentions
    // many of the same words.
    const std::string first = err.str().substr(0, err.str().find('\n'));
    EXPECT_EQ(first.rfind("kphost: specialpages: ", 0), 0u) << first;
    EXPECT_NE(first.find(c.named), std::string::npos) << first;
    EXPECT_NE(err.str().find("usage: kphost specialpages"), std::string::npos);
    EXPECT_EQ(out.str(), "");
  }
  std::ostringstream out, err;
  // A request for help is answered even though TEXT is missing, and it goes to standard output
  // with exit code 0.
  EXPECT_EQ(kphost::SpecialPagesCommand({"pages", "--help"}, out, err), 0);
  EXPECT_EQ(out.str().rfind("usage: kphost specialpages", 0), 0u);
}

}  // namespace
