/*
 * Tests the form file reader on small files written to the test system's disk and opened through
 * the class itself. The main test is a table of whole files, each with the kind and the body
 * expected from it, and the body is cut out of the original bytes with the offsets the search
 * reports. The others cover what a failed search or open leaves behind and how the document name
 * is cut. Many rows sit exactly on a limit, so their lengths matter.
 */
#include "ui/paper/form_file.h"

#include <gtest/gtest.h>

#include <string>

#include "compat/testing/test_system.h"
#include "framework/testing/framework_fixture.h"

namespace {

using compat::testing::WriteHostFile;
using sheetui::CKpFormFile;

// Nine bytes, ESC and eight characters; the rows at the 1024-byte limit count on this length.
const std::string kUel = "\x1b%-12345X";
const std::string kEnd = "@PJL COMMENT KPJOBINFO END";

// Supplies one form file for tests that need a single open file. Tests that go through several
// files make their own object for each.
class FormFileTest : public ::Kppf::testing::FrameworkTest {
 protected:
  // Writes `bytes` as C:\forms\<name> and opens it with `extension`.
  void OpenBytes(const std::string& bytes, const char16_t* name = u"f.frm", const char16_t* extension = u".frm") {
    const std::u16string path = std::u16string(u"C:\\forms\\") + name;
    WriteHostFile(sys_.Host(path.c_str()), bytes);
    ASSERT_TRUE(file_.OpenWithExtension(path.c_str(), 0, extension));
  }
  CKpFormFile file_;
};

// One file and what the search should make of it. The kind of a row without a frame is 0, the
// value of a new object.
struct FrameCase {
  const char* what;
  std::string bytes;
  bool found;
  int kind;
  std::string body;  // what a form print sends: body start .. trailer start, or .. the end for kind 3
};

std::string Repeat(char c, size_t n) { return std::string(n, c); }

TEST_F(FormFileTest, FindsTheFrameOfEachKindOrNone) {
  // The filler lengths place a sequence on or just past a limit. With 1015 bytes after it, the
  // 9-byte exit sequence starts 1024 bytes from the end and is found; with 1016 it starts one byte
  // too early. A header line may hold 1024 bytes before its LF or CR LF, and the 1025th fails. The
  // zero byte in the body does no harm because the backward scan has already stopped at the exit
  // sequence. In the row with the sequence before the language line, the trailer would start at 0
  // and the body at 15.
  const FrameCase cases[] = {
      {"short language line first", "@PL> PCLXL\nBODY" + kUel, true, 1, "BODY"},
      {"PJL lines before the language line are cut",
       kUel + "@PJL JOB\r\n@PJL SET X=1\n@PJL ENTER LANGUAGE=PCLXL\r\nBODY\n" + kUel + "@PJL EOJ\n" + kUel, true, 2,
       "BODY\n" + kUel + "@PJL EOJ\n"},
      {"the last exit sequence is the trailer", "@PL>X\nB" + kUel + "@PJL EOJ\r\n", true, 1, "B"},
      {"end comment after the last exit sequence",
       "@PJL ENTER LANGUAGE=PCL\nBODY" + kUel + "@PJL EOJ\n" + kEnd + "\n", true, 3,
       "BODY" + kUel + "@PJL EOJ\n" + kEnd + "\n"},
      {"end comment at the file's end without LF", "@PL>X\nB" + kUel + "\n" + kEnd, true, 3, "B" + kUel + "\n" + kEnd},
      {"end comment before the last exit sequence", "@PL>X\nB\n" + kEnd + "\n" + kUel, true, 1, "B\n" + kEnd + "\n"},
      {"end comment not right after the LF", "@PL>X\nB" + kUel + "\n " + kEnd, true, 1, "B"},
      {"a CR before the language line's LF belongs to the line", "@PL>X\r\nB" + kUel, true, 1, "B"},
      {"header line of exactly 1024 bytes then LF", Repeat('h', 1024) + "\n@PL>\nB" + kUel, true, 1, "B"},
      {"header line of 1024 bytes then CR LF", Repeat('h', 1024) + "\r\n@PL>\nB" + kUel, true, 1, "B"},
      {"empty body", "@PL>\n" + kUel, true, 1, ""},
      {"header line over 1024 bytes", Repeat('h', 1025) + "\n@PL>\nB" + kUel, false, 0, ""},
      {"header line of 1024 bytes then CR and no LF", Repeat('h', 1024) + "\rx\n@PL>\nB" + kUel, false, 0, ""},
      {"no language line", "@PJL JOB\n@PJL EOJ\n" + kUel, false, 0, ""},
      {"language line not at the line's start", " @PL>\nB" + kUel, false, 0, ""},
      {"language line without LF at the end of the file", "@PL>" + kUel, false, 0, ""},
      {"no exit sequence", "@PL>\nBODY\n", false, 0, ""},
      {"incomplete exit sequence at the end", "@PL>\nB\x1b%-12345", false, 0, ""},
      {"exit sequence beyond the last 1024 bytes", "@PL>\nB" + kUel + Repeat('t', 1016), false, 0, ""},
      {"exit sequence starting 1024 bytes from the end", "@PL>\nB" + kUel + Repeat('t', 1015), true, 1, "B"},
      {"zero byte in the tail read", "@PL>\nB" + kUel + std::string("a\0b", 3), false, 0, ""},
      {"zero byte before the read tail is body", "@PL>\nB" + std::string(1, '\0') + Repeat('b', 1100) + kUel, true, 1,
       "B" + std::string(1, '\0') + Repeat('b', 1100)},
      {"last exit sequence before the language line", kUel + "\n@PL>\nBODY", false, 0, ""},
      {"empty file", "", false, 0, ""},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew for each row, so no frame carries over. It is destroyed, and the file closed,
    // before the next row writes to the same path.
    CKpFormFile f;
    WriteHostFile(sys_.Host(u"C:\\forms\\case.frm"), c.bytes);
    ASSERT_TRUE(f.OpenWithExtension(u"C:\\forms\\case.frm", 0, u".frm"));
    ASSERT_EQ(f.FindFrame(), c.found);
    // Checked before the skip below, so rows without a frame also prove that the kind stays 0.
    EXPECT_EQ(f.FrameKind(), c.kind);
    if (!c.found) continue;
    EXPECT_EQ(f.FileSize(), c.bytes.size());
    const uint32_t end = c.kind == 3 ? f.FileSize() : f.TrailerStart();
    // Stops the test before the subtraction below, which is unsigned and would wrap if the end
    // came first.
    ASSERT_LE(f.BodyStart(), end);
    EXPECT_EQ(c.bytes.substr(f.BodyStart(), end - f.BodyStart()), c.body);
    if (c.kind != 3) {
      // The trailer offset has to point at the ESC itself, not at the byte after it.
      EXPECT_EQ(c.bytes.substr(f.TrailerStart(), kUel.size()), kUel);
    }
    // The position is back at the start.
    EXPECT_EQ(f.ReadByte(), static_cast<unsigned char>(c.bytes[0]));
  }
}

TEST_F(FormFileTest, AFailedScanKeepsTheFileOpenAndTheFrameUnset) {
  // The header is complete here and the body would start at 5, so the search fails in the tail.
  // The zeros expected below show that the offset already found is not stored.
  OpenBytes("@PL>\nno exit sequence");
  EXPECT_FALSE(file_.FindFrame());
  EXPECT_EQ(file_.FrameKind(), 0);
  EXPECT_EQ(file_.BodyStart(), 0u);
  EXPECT_EQ(file_.FileSize(), 0u);
  // 5 bytes for the language line with its LF and 16 for the text.
  EXPECT_EQ(file_.GetSize(), 21u);  // still open
}

TEST_F(FormFileTest, AClosedFileHasNoFrame) {
  CKpFormFile f;
  // No file has been opened yet, so there is no handle to search; the last check repeats this
  // after a failed open.
  EXPECT_FALSE(f.FindFrame());
  EXPECT_FALSE(f.OpenWithExtension(u"C:\\forms\\missing.frm", 0, u".frm"));
  EXPECT_EQ(f.Path(), u"C:\\forms\\missing.frm");  // the path is kept before the open
  EXPECT_EQ(f.Extension(), u"");                    // the extension only after it
  EXPECT_FALSE(f.FindFrame());
}

TEST_F(FormFileTest, DocumentNameCutsAFourCharacterExtensionAtTheEnd) {
  struct {
    const char16_t* name;
    const char16_t* extension;
    const char16_t* documentName;
  } const cases[] = {
      {u"Invoice.frm", u".frm", u"Invoice"},
      {u"Invoice.frm", u".form", u"Invoice.frm"},
      {u"a.form", u".form", u"a.form"},  // five characters remain: kept
      {u"x.frm.txt", u".frm", u"x.frm.txt"},
      {u"x.frm.frm", u".frm", u"x.frm"},
      {u"Invoice.FRM", u".frm", u"Invoice.FRM"},
      {u"Invoice.frm", u"", u"Invoice.frm"},
  };
  for (const auto& c : cases) {
    // The trace takes narrow characters, so the name is converted one by one, which works because
    // the names are plain ASCII.
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    CKpFormFile f;
    const std::u16string path = std::u16string(u"C:\\forms\\deep\\") + c.name;
    // The content does not matter, but the file must exist: the extension is stored only after a
    // successful open, and without it nothing would be cut.
    WriteHostFile(sys_.Host(path.c_str()), "x");
    ASSERT_TRUE(f.OpenWithExtension(path.c_str(), 0, c.extension));
    EXPECT_EQ(f.GetDocumentName(), c.documentName);
  }
  // Never opened, so its path is empty and so is the name.
  CKpFormFile none;
  EXPECT_EQ(none.GetDocumentName(), u"");
}

}  // namespace
