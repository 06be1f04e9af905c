// kphost show: the listing of a hand-made job line by line, and the built
// program over Ghostscript's pxlcolor output, a hand-made file and bad
// input (one line on standard error, exit code 1).
#include "host/show.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/pclxl_reader/testing/ghostscript_oracle.h"
#include "host/pclxl_reader/testing/pclxl_helpers.h"

namespace kphost {
namespace {

using pclxl::testing::Bytes;
using pclxl::testing::FramedJob;
using pclxl::testing::ProgramRun;
using pclxl::testing::RunGhostscript;
using pclxl::testing::RunProgram;
using pclxl::testing::ScratchFolder;

// A small job written from the binding's tables.
std::vector<uint8_t> HandMadeJob() {
  // Each inner list is one operator. Its attributes come first, each a value followed by 0xF8 and
  // the attribute's id, with numbers low byte first: 0x58, 0x02 is 600. Embedded data, as in
  // PassThrough, follows the operator's tag instead. Changing the length of any list moves the
  // offsets that three tests below expect.
  return FramedJob({
      // UnitsPerMeasure uint16_xy 600,600; Measure eInch; ErrorReport 0; BeginSession
      {0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0xC0, 0x00, 0xF8, 0x8F, 0x41},
      // Comment "a\b"
      {0xC8, 0xC0, 0x03, 'a', '\\', 'b', 0xF8, 0x81, 0x47},
      // PenWidth real32 1.5, SetPenWidth
      {0xC5, 0x00, 0x00, 0xC0, 0x3F, 0xF8, 0x4B, 0x7A},
      // RGBColor ubyte_array 0 128 255, SetBrushSource
      {0xC8, 0xC0, 0x03, 0x00, 0x80, 0xFF, 0xF8, 0x0B, 0x63},
      // PassThrough of 3 bytes with an ESC, EndSession
      {0xBF, 0xFB, 0x03, 0x1B, 'E', 0x00, 0x42},
  });
}

// Binary mode keeps a 0x0A byte from being translated on platforms that do so. The stream closes
// on return, so a program started afterwards sees the flushed bytes.
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A final LF adds no empty element, and a last line without LF still counts, so the size is the
// number of lines written; empty text gives none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Comparing the whole vector also catches a wrong order or an extra line. An operator's offset is
// that of its tag, not of its first attribute: the first list has 16 bytes with the tag last, so
// BeginSession is at 0x43 + 15 = 0x52. PassThrough has its tag first, at 0x6d, and EndSession
// follows its 6 bytes at 0x73.
TEST(ShowTest, ListsEachPartOfAJob) {
  pclxl::Job job;
  pclxl::ReadError error;
  ASSERT_TRUE(pclxl::ReadJob(HandMadeJob(), job, error)) << error.Text();
  std::ostringstream out;
  ListJob(job, out);
  // The stream starts after 46 bytes of PJL and the 21-byte header: at 0x43.
  EXPECT_EQ(Lines(out.str()),
            (std::vector<std::string>{
                "pjl: \\x1b%-12345X@PJL JOB",
                "pjl: @PJL ENTER LANGUAGE=PCLXL",
                "stream header: binding ')' (low byte first), class 2, revision 1, comment \"test\"",
                "00000052 BeginSession UnitsPerMeasure=uint16_xy:600,600 Measure=ubyte:0(eInch) "
                "ErrorReport=ubyte:0(eNoReporting)",
                "0000005b Comment CommentData=ubyte_array:[97 92 98]",
                "00000063 SetPenWidth PenWidth=real32:1.5",
                "0000006c SetBrushSource RGBColor=ubyte_array:[0 128 255]",
                "0000006d PassThrough data 3 bytes",
                "00000073 EndSession",
                "trailer: \\x1b%-12345X@PJL EOJ",
            }));
}

TEST(ShowTest, ListsThePointsOfPathOperators) {
  // A LinePath of 17 unsigned byte points, one more than is shown. Its 34 data bytes count up from
  // 0, so point i reads 2i,2i+1: the sixteenth is 30,31 and 32,33 must give way to the dots.
  std::vector<uint8_t> many = {0xC1, 17, 0x00, 0xF8, 0x4D, 0xC0, 0x00, 0xF8, 0x50, 0x9B, 0xFB, 34};
  for (uint8_t i = 0; i < 34; ++i) many.push_back(i);
  pclxl::Job job;
  pclxl::ReadError error;
  ASSERT_TRUE(pclxl::ReadJob(FramedJob({
                                 // NumberOfPoints 2, PointType eSByte, LineRelPath: (10, 5), (-10, -2)
                                 {0xC1, 0x02, 0x00, 0xF8, 0x4D, 0xC0, 0x01, 0xF8, 0x50, 0x9D, 0xFB, 0x04, 0x0A,
                                  0x05, 0xF6, 0xFE},
                                 // NumberOfPoints 1, PointType eSInt16, BezierPath with a short datum
                                 {0xC1, 0x01, 0x00, 0xF8, 0x4D, 0xC0, 0x03, 0xF8, 0x50, 0x93, 0xFB, 0x02, 0x01,
                                  0x02},
                                 many,
                             }),
                             job, error))
      << error.Text();
  std::ostringstream out;
  ListJob(job, out);
  const std::vector<std::string> lines = Lines(out.str());
  // Two PJL lines, the stream header, three operators and one trailer line. The check is an ASSERT
  // because the lines below index into the vector; the operators are at 3, 4 and 5.
  ASSERT_EQ(lines.size(), 7u) << out.str();
  EXPECT_EQ(lines[3],
            "0000004c LineRelPath NumberOfPoints=uint16:2 PointType=ubyte:1(eSByte) data 4 bytes points 10,5 -10,-2");
  // One point of two 16-bit values needs 4 bytes and the datum has 2, so PathPointsText returns
  // nothing.
  EXPECT_EQ(lines[4].find(" points"), std::string::npos) << "data that does not hold its points: " << lines[4];
  EXPECT_NE(lines[5].find(" points 0,1 2,3 "), std::string::npos) << lines[5];
  EXPECT_NE(lines[5].find(" 30,31 ..."), std::string::npos) << "the first 16: " << lines[5];
}

TEST(ShowTest, PrintableEscapesWhatIsNotPrintableAscii) {
  // The explicit length 7 is needed because the text holds a NUL, at which the plain constructor
  // would stop.
  EXPECT_EQ(Printable(std::string("a\x1b\\\x00\xff z", 7)), "a\\x1b\\\\\\x00\\xff z");
}

// Runs the built program rather than calling ListJob, so argument handling, file reading and exit
// codes are covered too. ErrorOf leaves the exit code of its run in lastCode_, so a test must call
// it before looking at that field; Show returns its code in the ProgramRun and leaves the field
// alone.
class ShowProgramTest : public ::testing::Test {
 protected:
  ProgramRun Show(const std::filesystem::path& file) { return RunProgram({KP_KPHOST_PATH, "show", file.string()}, errors_.path()); }
  // Standard output and error apart: one run into each.
  std::string ErrorOf(const std::filesystem::path& file) {
    const std::filesystem::path err = scratch_.path() / "err.txt";
    // The shell takes the three arguments after the script as $0 (the program), $1 (the job file)
    // and $2 (the file for standard error). Quoting them in the script keeps paths with spaces
    // whole, and the closing exit passes on the program's own code.
    ProgramRun run = RunProgram({"sh", "-c", std::string("\"$0\" show \"$1\" 2>\"$2\" >/dev/null; exit $?"),
                                 KP_KPHOST_PATH, file.string(), err.string()},
                                errors_.path());
    const std::vector<uint8_t> bytes = pclxl::testing::ReadBytes(err);
    lastCode_ = run.exitCode;
    return std::string(bytes.begin(), bytes.end());
  }
  ScratchFolder scratch_{"kp-show"};
  ScratchFolder errors_{"kp-show-runs"};
  // -1 stands for no run yet, so it matches neither the 0 nor the 1 that the tests expect.
  int lastCode_ = -1;
};

TEST_F(ShowProgramTest, ListsGhostscriptsPxlcolorOutput) {
  const std::filesystem::path file = scratch_.path() / "page.pxl";
  // Each drawing step gives operators to look for below: the blue fill an RGBColor of 0 0 255, the
  // text ReadChar, the picture BeginImage and ReadImage. The picture's procedure yields 24 bytes,
  // one row of 8 RGB pixels, and colorimage calls it again for each of the 8 rows.
  const ProgramRun gs = RunGhostscript("pxlcolor", {"-dCompressMode=1"},
                                       "%!PS\n0 0 1 setrgbcolor 72 72 144 108 rectfill\n"
                                       "/Helvetica findfont 20 scalefont setfont 72 300 moveto (Hi) show\n"
                                       "72 400 translate 64 64 scale 8 8 8 [8 0 0 -8 0 8]\n"
                                       "{ <ff0000ff0000ff0000ff0000ff0000ff0000ff0000ff0000> } false 3 colorimage\n"
                                       "showpage\n",
                                       file);
  ASSERT_TRUE(gs.Succeeded()) << gs.Describe();
  const ProgramRun run = Show(file);
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  const std::vector<std::string> lines = Lines(run.output);
  // True if one single line both begins with `start` and contains `part`. An empty string matches
  // any line, so either condition can be switched off.
  auto has = [&](const std::string& start, const std::string& part) {
    for (const std::string& l : lines)
      if (l.rfind(start, 0) == 0 && l.find(part) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("pjl: \\x1b%-12345X@PJL", "")) << run.output;
  EXPECT_TRUE(has("stream header: binding ')' (low byte first), class ", "1 NUL before LF")) << run.output;
  EXPECT_TRUE(has("trailer: \\x1b%-12345X", "")) << run.output;
  // Operator lines: 8 hex digits, the name, the attributes.
  size_t operators = 0;
  // The first character that is not a lowercase hex digit must be the space at index 8, which
  // rules out lines such as "pjl: " and "trailer: ".
  for (const std::string& l : lines)
    if (l.size() > 9 && l[8] == ' ' && l.find_first_not_of("0123456789abcdef") == 8) ++operators;
  EXPECT_GT(operators, 10u);
  EXPECT_TRUE(has("", " BeginSession UnitsPerMeasure=uint16_xy:")) << run.output;
  EXPECT_TRUE(has("", " SetBrushSource RGBColor=ubyte_array:[0 0 255]")) << run.output;
  EXPECT_TRUE(has("", " ReadChar CharCode=")) << run.output;
  EXPECT_TRUE(has("", " BeginImage ColorDepth=ubyte:2(e8Bit)")) << run.output;
  EXPECT_TRUE(has("", " ReadImage StartLine=uint16:0")) << run.output;
  EXPECT_TRUE(has("", " data ")) << run.output;
  EXPECT_TRUE(has("", " EndPage PageCopies=")) << run.output;
  // This is a second run of the program, and it sets the exit code checked next.
  EXPECT_EQ(ErrorOf(file), "");
  EXPECT_EQ(lastCode_, 0);
}

TEST_F(ShowProgramTest, ListsAHandMadeFile) {
  const std::filesystem::path file = scratch_.path() / "hand.prn";
  WriteFile(file, HandMadeJob());
  const ProgramRun run = Show(file);
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  // The line feeds on both sides make this match a complete line, so extra text after the byte
  // count would fail.
  EXPECT_NE(run.output.find("\n0000006d PassThrough data 3 bytes\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\ntrailer: \\x1b%-12345X@PJL EOJ\n"), std::string::npos) << run.output;
}

// Bad input: exit code 1 and exactly one line on standard error that names
// the file, the offset and the fault.
TEST_F(ShowProgramTest, RefusesBadInputWithOneLine) {
  const std::vector<uint8_t> good = HandMadeJob();
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;  // empty: no file at all
    std::string says;
  };
  std::vector<uint8_t> cut(good.begin(), good.end() - 20);  // inside the PassThrough's data
  // In the second case the header takes 17 bytes and 0x41 sits at 0x11, which puts the unknown tag
  // 0x45 at 0x12.
  const Case cases[] = {
      {"a stream cut inside embedded data", cut, "offset 0x6e (110): embedded data of 3 bytes"},
      {"an unknown operator", Bytes({") HP-PCL XL;2;1;\n", {0x41, 0x45}}), "offset 0x12 (18): unknown tag 0x45"},
      {"the ASCII binding", Bytes({"' HP-PCL XL;2;1;\n"}), "ASCII binding"},
      {"no stream", Bytes({"@PJL JOB\n"}), "no PCL XL stream header"},
      {"no file", {}, "cannot open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path file = scratch_.path() / "bad.prn";
    // The cases share one path. Without the removal, the last case would find the file of the case
    // before it instead of none.
    std::filesystem::remove(file);
    if (!c.bytes.empty()) WriteFile(file, c.bytes);
    const std::string err = ErrorOf(file);
    EXPECT_EQ(lastCode_, 1) << err;
    const std::vector<std::string> lines = Lines(err);
    // An ASSERT, since lines[0] is read next and would not exist if the program had printed
    // nothing.
    ASSERT_EQ(lines.size(), 1u) << err;
    EXPECT_EQ(lines[0].rfind("kphost: show: " + file.string() + ": ", 0), 0u) << err;
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace kphost
