// kphost print plays the application on a printer DC: the user-interface
// plug-in's document events hand the job data to the render plug-in on
// each of its three roads (by escape; in the 32-bit print host through the
// job-information file; on a shared network printer through the separate
// data job), and the printed job carries it. The jobs are read back with
// the test-side PCL XL reader.
#include "host/print_dc.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "compat/testing/source_tree.h"
#include "framework/jobheader/job_info_table.h"
#include "host/pclxl_reader/pclxl_reader.h"
#include "host/print.h"

namespace kphost {
namespace {

class PrintDcTest : public ::testing::Test {
 protected:
  PrintDcTest() {
    static int serial = 0;
    folder_ = std::filesystem::temp_directory_path() /
              ("kp-print-dc-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  ~PrintDcTest() override { std::filesystem::remove_all(folder_); }

  PrintOptions Options() {
    PrintOptions options;
    options.root = folder_ / ("root" + std::to_string(++runs_));
    options.data = compat::testing::SourceDir() / "data";
    options.plugin = KP_RENDERHOOK_PATH;
    options.uiPlugin = KP_SHEETUI_PATH;
    options.out = folder_ / "job.prn";
    return options;
  }
  pclxl::Job ReadOut(const PrintOptions& options) {
    std::ifstream file(options.out, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    pclxl::Job job;
    pclxl::ReadError error;
    EXPECT_TRUE(pclxl::ReadJob(bytes, job, error)) << error.Text();
    return job;
  }
  // Files under `dir` (but the plug-ins' modules) whose bytes hold `text`
  // in ANSI or UTF-16.
  static std::vector<std::string> FilesHolding(const std::filesystem::path& dir, const std::string& text) {
    std::string wide;
    for (const char c : text) wide += std::string{c, '\0'};
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ec)) {
      // The plug-ins copied from the build hold no job's data.
      if (!entry.is_regular_file() || entry.path().extension() == ".dll") continue;
      std::ifstream file(entry.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      if (bytes.find(text) != std::string::npos || bytes.find(wide) != std::string::npos)
        found.push_back(entry.path().string());
    }
    return found;
  }
  // The job-information files left in any temporary folder of the system.
  static size_t JobInfoFilesUnder(const std::filesystem::path& root) {
    size_t count = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root, ec))
      if (entry.is_regular_file() && entry.path().extension() == ".fif") ++count;
    return count;
  }
  static bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  std::filesystem::path folder_;
  int runs_ = 0;
};

// The secure-print job of the three roads: its document name holds CR LF,
// "@PJL" and a quote, which no PJL line and no comment may carry.
TEST_F(PrintDcTest, ASecurePrintJobCarriesItsJobDataOnEveryRoad) {
  const std::string passcode = "73915";
  const std::string document = "Q3\r\n@PJL SET HOLD=\"OFF\" report";
  // The name as the job carries it: CR and LF gone, and in quoted values
  // the quotes too.
  const std::string unquoted = "Q3@PJL SET HOLD=\"OFF\" report";
  const std::string cleaned = "Q3@PJL SET HOLD=OFF report";
  struct Road {
    const char* name;
    bool host32;
    bool shared;
  };
  for (const Road& road : {Road{"escape", false, false}, Road{"job-information file", true, false},
                           Road{"separate data job", true, true}}) {
    SCOPED_TRACE(road.name);
    PrintOptions options = Options();
    options.settings = {"HardDisk=True", "JobType=SecurePrint", "SecurePrintUserID=ann",
                        "SecurePrintPasscode=" + passcode};
    options.document = document;
    options.host32 = road.host32;
    options.shared = road.shared;
    options.show = true;
    std::ostringstream out, err;
    ASSERT_EQ(RunPrint(options, out, err), 0) << out.str() << err.str();
    const std::string shown = out.str();

    // The events reached the user-interface plug-in, which sent the job
    // data on this road.
    EXPECT_NE(shown.find("DOCUMENTEVENT_STARTDOCPOST: 1"), std::string::npos) << shown;
    EXPECT_NE(shown.find("  job type: \"SecurePrint\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("  secure-print user ID: \"ann\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("  secure-print passcode: ***"), std::string::npos) << shown;
    const bool byFile = road.host32 && !road.shared;
    EXPECT_EQ(shown.find("KQDn ") != std::string::npos, road.shared) << shown;
    EXPECT_EQ(shown.find("despooled:") != std::string::npos, road.host32) << shown;
    if (road.shared)
      EXPECT_NE(shown.find("\"KP Sample\" (priority 99): printed"), std::string::npos) << shown;
    // On the file road no block is sent by escape: the 32-bit print host
    // leaves it in the file, which the render plug-in reads at despool.
    if (byFile) EXPECT_EQ(shown.find("KQDj, a block"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("  job-information file ") != std::string::npos, byFile) << shown;

    const pclxl::Job job = ReadOut(options);
    const std::vector<std::string>& pjl = job.pjlLines;
    std::string header;
    for (const std::string& line : pjl) header += line + "\n";
    EXPECT_TRUE(HasLine(pjl, "@PJL SET HOLD=STORE")) << header;
    EXPECT_TRUE(HasLine(pjl, "@PJL SET HOLDTYPE=PRIVATE")) << header;
    EXPECT_TRUE(HasLine(pjl, "@PJL SET USERNAME=\"ann\"")) << header;
    const bool keyed = std::any_of(pjl.begin(), pjl.end(), [](const std::string& line) {
      return line.rfind("@PJL SET HOLDKEY=\"", 0) == 0 || line.rfind("@PJL SET HOLDENCRYPTKEY=\"", 0) == 0;
    });
    EXPECT_TRUE(keyed) << header;
    EXPECT_TRUE(HasLine(pjl, "@PJL COMMENT DNAME=" + unquoted)) << header;
    EXPECT_TRUE(HasLine(pjl, "@PJL SET JOBATTR=\"@ACNA=" + cleaned + "\"")) << header;
    for (const std::string& line : pjl) {
      EXPECT_EQ(line.find('\r'), std::string::npos) << line;
      EXPECT_NE(line.rfind("@PJL SET HOLD=\"OFF", 0), 0u) << "the name started no command of its own: " << line;
      EXPECT_NE(line.rfind("@PJL SET HOLD=OFF", 0), 0u) << "the name started no command of its own: " << line;
      EXPECT_EQ(line.find(passcode), std::string::npos) << line;
    }
    // The same name in the PCL XL comment that stamps the job, and the
    // job-information comment of the trailer tells a job the device holds.
    const pclxl::Operator* stamp = job.First("Comment");
    ASSERT_NE(stamp, nullptr);
    const std::string stamped = stamp->Text("CommentData").value_or("");
    EXPECT_NE(stamped.find("[" + cleaned + "]"), std::string::npos) << stamped;
    EXPECT_TRUE(HasLine(job.trailerLines, "@PJL COMMENT KPJOBINFO STOREDJOBTYPE=SECURITY"));

    // No job-information file is left, and the passcode is nowhere in the
    // clear: not in the output, the errors, nor any file of the system.
    EXPECT_EQ(JobInfoFilesUnder(options.root), 0u);
    EXPECT_EQ(shown.find(passcode), std::string::npos);
    EXPECT_EQ(err.str().find(passcode), std::string::npos);
    EXPECT_EQ(FilesHolding(options.root, passcode), std::vector<std::string>{});
  }
}

TEST_F(PrintDcTest, TheJobsMessageBoxesTakeTheAnswersInOrder) {
  // A colour profile asked for that the printer does not hold: the render
  // plug-in warns, and only an "ok" lets the job print uncorrected.
  const std::vector<std::string> profile = {"OutputColor=COLOR", "ColorAdjustMode=ON", "ColorCorrection=ICC",
                                            "ColorProfileUse=ON", "ColorProfile=NONE"};
  struct Case {
    std::vector<std::string> answers;
    int code;
    const char* says;
  };
  const std::filesystem::path replies = folder_ / "replies.txt";
  std::ofstream(replies) << "# the warning\nok\n";
  for (const Case& c : {Case{{"ok"}, 0, "-> ok"}, Case{{"@" + replies.string()}, 0, "-> ok"},
                        Case{{"cancel"}, 1, "failed"}, Case{{"ok", "yes"}, 1, "1 --answer reply was not used"}}) {
    SCOPED_TRACE(c.answers.front());
    PrintOptions options = Options();
    options.settings = profile;
    options.answers = c.answers;
    options.show = true;
    std::ostringstream out, err;
    EXPECT_EQ(RunPrint(options, out, err), c.code) << out.str() << err.str();
    EXPECT_NE((out.str() + err.str()).find(c.says), std::string::npos) << out.str() << err.str();
  }
}

// A printer whose jobs ask for the user's details: the prompt of the
// sample (its owner-name box, item 2520) is filled from an @FILE script and
// its answer reaches the job information and, as the job owner, the job
// header; cancelled, message 76 is answered and StartDocW fails with
// ERROR_PRINT_CANCELLED (63).
TEST_F(PrintDcTest, TheUserDetailsPromptIsAnsweredFromAScript) {
  const std::filesystem::path confirm = folder_ / "confirm.txt";
  std::ofstream(confirm) << "# the user-details prompt\ntype 2520 carol\ndialog ok\n";
  const std::filesystem::path cancel = folder_ / "cancel.txt";
  std::ofstream(cancel) << "dialog cancel\nok\n";
  const std::filesystem::path dangling = folder_ / "dangling.txt";
  std::ofstream(dangling) << "type 2520 carol\n";
  struct Case {
    const char* what;
    std::string answer;
    int code;
    std::vector<std::string> says;
  } cases[] = {
      {"confirmed", "@" + confirm.string(), 0,
       {"      account record: flags 0x00000002, prompt owner \"carol\"\n",
        "\n  @PJL SET JOBATTR=\"@JOAU=carol\"\n"}},
      {"cancelled", "@" + cancel.string(), 1,
       {"StartDocW: error 63", "\"User Details\": \"The user details were not entered. The job is not printed.\" -> ok"}},
      {"typing without a dialog", "@" + dangling.string(), 2, {"'type' lines without a 'dialog ok'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrintOptions options = Options();
    options.settings = {"AccountingSystem=Standard", "AccountPopup_User=On"};
    options.answers = {c.answer};
    options.show = true;
    std::ostringstream out, err;
    EXPECT_EQ(RunPrint(options, out, err), c.code) << out.str() << err.str();
    for (const std::string& line : c.says)
      EXPECT_NE((out.str() + err.str()).find(line), std::string::npos) << line << "\n" << out.str() << err.str();
  }
}

// --show names below each box the message that showed it, by its number
// and the string ids of its caption and text; a box of no numbered message
// (the render plug-in's colour-profile warning) has no such line.
TEST_F(PrintDcTest, TheJobsBoxesNameTheirMessagesByNumberAndStringIds) {
  const std::filesystem::path cancel = folder_ / "cancel-details.txt";
  std::ofstream(cancel) << "dialog cancel\nok\n";
  struct Case {
    const char* what;
    std::vector<std::string> settings;
    std::string answer;
    int code;
    const char* message;  // null: the box has no message line
  } cases[] = {
      {"a short passcode",
       {"HardDisk=True", "JobType=SecurePrint", "SecurePrintUserID=u1", "SecurePrintPasscode=12",
        "MinDigitPasscode=4"},
       "ok", 0, "message 78, caption 4032, text 4033"},
      {"the user details not entered", {"AccountingSystem=Standard", "AccountPopup_User=On"}, "@" + cancel.string(), 1,
       "message 76, caption 4028, text 4029"},
      {"a colour profile the printer lacks",
       {"OutputColor=COLOR", "ColorAdjustMode=ON", "ColorCorrection=ICC", "ColorProfileUse=ON", "ColorProfile=NONE"},
       "ok", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrintOptions options = Options();
    options.settings = c.settings;
    options.answers = {c.answer};
    options.show = true;
    std::ostringstream out, err;
    EXPECT_EQ(RunPrint(options, out, err), c.code) << out.str() << err.str();
    const std::string shown = out.str();
    const size_t list = shown.find("message boxes of the job and their answers:\n");
    ASSERT_NE(list, std::string::npos) << shown;
    const size_t box = shown.find("\n  message box \"", list);
    ASSERT_NE(box, std::string::npos) << shown;
    const size_t boxEnd = shown.find('\n', box + 1);
    ASSERT_NE(boxEnd, std::string::npos);
    const std::string next = shown.substr(boxEnd + 1, shown.find('\n', boxEnd + 1) - boxEnd - 1);
    if (c.message) {
      EXPECT_EQ(next, std::string("    ") + c.message) << shown;
    } else {
      EXPECT_EQ(next.rfind("    message ", 0), std::string::npos) << shown;
    }
  }
}

// The job information's account record as --show lists it: both groups of
// fields, passwords hidden; a field that fills its whole length has no NUL
// and is read to its own end, not on into the next field.
TEST(JobDataBlockLinesTest, TheAccountRecordsFieldsAreEachReadToTheirEnd) {
  Kppf::CJobInfoTable table(Kppf::JobInfoTableHost::kSheetUi);
  table.BuildIndex();
  Kppf::JobAccountRecord record;
  record.flags = Kppf::JobAccountRecord::kFlagPrompt;
  record.ownerName.fill(u'a');
  record.accountId[0] = u'7';
  record.promptOwnerName.fill(u'c');
  record.promptOwnerPassword[0] = u'x';
  ASSERT_TRUE(table.SetAccountRecord(record));
  std::vector<BYTE> info(table.GetSerializedLength());
  info.resize(table.Serialize(info.data(), info.size()));
  std::vector<BYTE> block;
  const auto put = [&block](uint32_t v) {
    for (int i = 0; i < 4; ++i) block.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  for (const uint32_t v : {0xFFFFFFFEu, 12u, 0x10000u, 1u, static_cast<uint32_t>(info.size() + 8)}) put(v);
  put(4098);
  put(static_cast<uint32_t>(info.size()));
  block.insert(block.end(), info.begin(), info.end());
  while (block.size() % 4) block.push_back(0);
  put(0xFFFFFFFFu);
  put(0);
  const std::vector<std::string> lines = JobDataBlockLines(block.data(), block.size());
  const std::string expected = "    account record: flags 0x00000002, owner \"" + std::string(33, 'a') +
                               "\", account ID \"7\", prompt owner \"" + std::string(33, 'c') +
                               "\", prompt owner password ***";
  EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << ::testing::PrintToString(lines);
}

TEST_F(PrintDcTest, BadAnswersAndOptionsAreRefused) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--answer", "maybe"}, std::vector<std::string>{"--shared"},
        std::vector<std::string>{"--document", std::string(300, 'd')}}) {
    std::vector<std::string> all = {"--root", (folder_ / "r").string(), "--data",
                                    (compat::testing::SourceDir() / "data").string(), "--out",
                                    (folder_ / "job.prn").string()};
    all.insert(all.end(), args.begin(), args.end());
    std::ostringstream out, err;
    EXPECT_EQ(PrintCommand(all, KP_RENDERHOOK_PATH, KP_SHEETUI_PATH, "", out, err), 2) << args.front();
    EXPECT_EQ(err.str().rfind("kphost: print: ", 0), 0u) << err.str();
  }
  // A setting that neither the core driver nor the model holds, and an
  // option the model's feature does not have.
  PrintOptions options = Options();
  options.settings = {"NoSuchFeature=On"};
  std::ostringstream out, err;
  EXPECT_EQ(RunPrint(options, out, err), 1);
  EXPECT_NE(err.str().find("neither the core driver nor the sample model has the option NoSuchFeature=On"),
            std::string::npos)
      << err.str();
  options = Options();
  options.settings = {"JobType=Held"};
  std::ostringstream out2, err2;
  EXPECT_EQ(RunPrint(options, out2, err2), 1);
  EXPECT_NE(err2.str().find("has the option JobType=Held"), std::string::npos) << err2.str();
}

// --show lists each page's end with the job object's query of the page's
// output (0 at a page end) and its answer, and the document's end with the
// query for the document end (1); a watermark or header/footer the render
// plug-in answers due would follow it in its brackets.
TEST_F(PrintDcTest, EachPageEndListsThePageOutputQueryAndItsAnswer) {
  PrintOptions options = Options();
  options.pages = 2;
  options.show = true;
  std::ostringstream out, err;
  ASSERT_EQ(RunPrint(options, out, err), 0) << err.str();
  // The lines of the events from the first page end on, each event with
  // the page-output lines that follow it.
  std::vector<std::string> seen;
  std::istringstream lines(out.str());
  bool started = false;
  for (std::string line; std::getline(lines, line);) {
    if (line == "  DOCUMENTEVENT_ENDPAGE: 1") started = true;
    if (!started) continue;
    if (line.rfind("  DOCUMENTEVENT_", 0) == 0 || line.find(": 0x50") != std::string::npos) seen.push_back(line);
    if (line == "  DOCUMENTEVENT_DELETEDC: 1") break;
  }
  const std::string none = " (watermark due 0, on the page 0, header/footer due 0)";
  EXPECT_EQ(seen, (std::vector<std::string>{"  DOCUMENTEVENT_ENDPAGE: 1", "  render part 1: 0x5001 page end: 1" + none,
                                            "  DOCUMENTEVENT_STARTPAGE: 0", "  DOCUMENTEVENT_ENDPAGE: 1",
                                            "  render part 1: 0x5001 page end: 1" + none, "  DOCUMENTEVENT_ENDDOC: 1",
                                            "  render part 1: 0x5001 document end: 1" + none,
                                            "  DOCUMENTEVENT_DELETEDC: 1"}))
      << out.str();
}

TEST(PrivateEscapeLinesTest, ABlockIsListedItemByItemAndATruncatedOneStops) {
  // {-2, 12}, {0x10000, 1, 12}, item 8193 of 4 bytes "A\0B\0" (+pad), end.
  std::vector<BYTE> block = {0xFE, 0xFF, 0xFF, 0xFF, 12, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 12, 0, 0, 0,
                             0x01, 0x20, 0, 0, 4, 0, 0, 0, 'A', 0, 'B', 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
  std::vector<std::string> lines = PrivateEscapeLines(0x4B51446A, static_cast<ULONG>(block.size()), block.data(), 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"KQDj, a block of 40 bytes: 1",
                                             "  item 8193 (feature/option pairs), 4 bytes", "    A=B"}));
  // The item claims more than the block holds.
  block[24] = 200;
  lines = PrivateEscapeLines(0x4B51446A, static_cast<ULONG>(block.size()), block.data(), 1);
  EXPECT_EQ(lines.back(), "  item 8193 runs past the block");
  EXPECT_EQ(PrivateEscapeLines(0x4B51446A, 3, block.data(), 1).back(), "  (not a job-data block)");
  EXPECT_TRUE(PrivateEscapeLines(0x1234, 0, nullptr, 0).empty());
}

// The Unidrv job object's page-output escapes as --show lists them: the
// query with its argument, answer and (only when answered) the due flags,
// the brackets and the extra page by their argument; an input too short
// for its argument says so.
TEST(PrivateEscapeLinesTest, ThePageOutputEscapesNameTheirArgumentAndAnswer) {
  const int32_t zero = 0, one = 1, seven = 7;
  const int32_t state[11] = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  struct Case {
    ULONG code;
    const void* input;
    ULONG inputSize;
    ULONG answer;
    const void* output;
    ULONG outputSize;
    const char* line;
  } cases[] = {
      {0x5001, &zero, 4, 1, state, sizeof state,
       "0x5001 page end: 1 (watermark due 1, on the page 0, header/footer due 1)"},
      {0x5001, &one, 4, 0, state, sizeof state, "0x5001 document end: 0"},
      {0x5001, &one, 4, 1, state, 8, "0x5001 document end: 1"},
      {0x5001, &seven, 4, static_cast<ULONG>(-1), nullptr, 0, "0x5001 7: -1"},
      {0x5001, &zero, 3, 1, nullptr, 0, "0x5001 (no argument): 1"},
      {0x5003, &one, 4, 1, nullptr, 0, "0x5003 begin: 1"},
      {0x5003, &zero, 4, static_cast<ULONG>(-1), nullptr, 0, "0x5003 end: -1"},
      {0x5044, &one, 4, 1, nullptr, 0, "0x5044 extra page start: 1"},
      {0x5044, &zero, 4, 1, nullptr, 0, "0x5044 extra page end: 1"},
      {0x5007, state, 44, 1, nullptr, 0, "0x5007 header/footer record, 44 bytes: 1"},
      {0x502E, &one, 2, 0, nullptr, 0, "0x502E stored block read: 0"},
      {0x5034, &zero, 2, 850, nullptr, 0, "0x5034 attribute block size: 850"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(PrivateEscapeLines(c.code, c.inputSize, c.input, c.answer, c.outputSize, c.output),
              std::vector<std::string>{c.line});
  }
}

// The PostScript core's watermark block: its point, page, continuation and
// text length, or why it does not read.
TEST(PrivateEscapeLinesTest, AWatermarkBlockNamesItsPointAndPage) {
  std::vector<BYTE> block(65548, 0);
  block[0] = 1;
  block[6] = 1;  // 0x10000 data bytes
  block[8] = 105;
  block[10] = 2;
  block[12] = 'x';
  EXPECT_EQ(PrivateEscapeLines(0x4B51446F, static_cast<ULONG>(block.size()), block.data(), 1),
            std::vector<std::string>{"KQDo point 105 page 2 continued, 1 bytes of text: 1"});
  block[8] = 9;
  const std::vector<std::string> lines = PrivateEscapeLines(0x4B51446F, static_cast<ULONG>(block.size()), block.data(), 0);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("KQDo (a watermark block for injection point 9", 0), 0u) << lines[0];
}

}  // namespace
// A secure-print passcode shorter than the minimum asks whether to print
// the job normally: OK prints it without holding it, Cancel refuses the
// document.
TEST_F(PrintDcTest, AShortSecurePrintPasscodeAsksWhetherToPrintNormally) {
  for (const std::string answer : {"ok", "cancel"}) {
    SCOPED_TRACE(answer);
    PrintOptions options = Options();
    options.settings = {"HardDisk=True", "JobType=SecurePrint", "SecurePrintUserID=u1", "SecurePrintPasscode=12",
                        "MinDigitPasscode=4"};
    options.answers = {answer};
    options.show = true;
    std::ostringstream out, err;
    const int code = RunPrint(options, out, err);
    const std::string shown = out.str();
    if (answer == "ok") {
      ASSERT_EQ(code, 0) << shown << err.str();
      EXPECT_NE(shown.find("  job type: \"NormalPrint\""), std::string::npos) << shown;
      EXPECT_EQ(shown.find("HOLD="), std::string::npos) << "a job printed normally is not held";
      EXPECT_NE(shown.find("\" -> ok"), std::string::npos) << shown;
      EXPECT_NE(shown.find("KQDj"), std::string::npos) << shown;
    } else {
      EXPECT_EQ(code, 1);
      EXPECT_NE(err.str().find("StartDocW (the driver refused the document)"), std::string::npos) << err.str();
      EXPECT_EQ(shown.find("KQDj"), std::string::npos) << "no job data goes for a refused document";
    }
  }
}

}  // namespace kphost
