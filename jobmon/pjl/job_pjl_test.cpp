/*
 * Checks the exact bytes of the PJL header and trailer, the cleaning of names, and the scan of a
 * job's first buffer. PjlTest opens ports, binds a printer node with a user name, and hands the
 * port's endpoint and framing to the writers. ScanTest builds on it with a bound USB001 port for
 * each test, feeds strings to the scan and reads the results from the port's framing and JobStatus
 * bits. Those results stay in the port between calls, so a test that scans twice resets them or
 * sets the language by hand in between.
 */
#include "jobmon/pjl/job_pjl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "compat/testing/spooler.h"
#include "jobmon/pjl/job_stream_scan.h"
#include "jobmon/pjl/pjl_value.h"
#include "jobmon/testing/port_fixture.h"
#include "jobmon/status/job_list.h"
#include "jobmon/status/printer_node.h"
#include "jobmon/status/status_variables.h"
#include "jobmon/text_helpers.h"

namespace jobmon::testing {
namespace {

const std::string kUelText = "\x1B%-12345X";

class PjlTest : public PortTest {
 protected:
  // Opens a port whose output goes to the same host file whatever its name; the tests pick the
  // name for the kind of port it stands for.
  PortContext& OpenPort(const std::u16string& name) {
    ports_.AddFilePort(name, sys_.Host(u"C:\\out.prn"));
    HANDLE h = Open(name);
    EXPECT_NE(h, nullptr);
    return Ctx(h);
  }
  // A current printer node whose manager counts as bound, and a user name in
  // SendingJobInfo.
  void BindNode(PortContext& port, const char* user = "alice") {
    HeapObject<PrinterNode> node = MakeHeapObject<PrinterNode>();
    ASSERT_TRUE(node);
    node->printerName = CopyWideText(u"Printer A");
    node->manager = &port;  // never called: the header only asks whether one is bound
    node->next = port.printerNodes;
    // The port's list takes the node over from its HeapObject, as the new head and the current
    // node.
    port.printerNodes = port.currentNode = node.release();
    SetUser(port, user);
  }
  void SetUser(PortContext& port, const char* user) {
    StatusVariable* row = FindVariable(port, "SendingJobInfo", true);
    ASSERT_NE(row, nullptr);
    // Zeroed first, and the copy below stops one byte short, so the user name is NUL-terminated
    // even when it is cut.
    SendingJobInfoRecord s{};
    std::strncpy(s.user, user, sizeof s.user - 1);
    SetVariableData(row, &s, true);
    row->recordFlags |= kJobInfoHasData;
  }
  // Turns every option on but leaves userName empty, because Header fills it from the port. Copies
  // and quantity differ, so that a mix-up of the two would show.
  static JobPjlOptions AllFlags(const char* jcid) {
    JobPjlOptions o;
    o.statusLines = o.jobLine = o.name = o.user = o.copiesQty = 1;
    std::strncpy(o.nameText, jcid, sizeof o.nameText - 1);
    o.copies = 2;
    o.quantity = 3;
    return o;
  }
  // The header as the monitor writes it for the port's job: the user name
  // with it when the user flag is set.
  static std::string Header(const JobPjlOptions& given, PortContext& port) {
    JobPjlOptions o = given;
    if (o.user) UserNameForJob(o.userName, sizeof o.userName, port);
    char out[kPjlHeaderSize];
    // The header has no NUL at its end, so the string is built from the returned length. The
    // writer runs as an argument, before the constructor reads the buffer.
    return std::string(out, WriteJobPjlHeader(out, o, port.endpoint));
  }
  // `size` is what the writer is told and may be at most the 256 bytes of the local buffer.
  static std::string Trailer(const JobPjlOptions& o, PortContext& port, size_t size = 256) {
    char out[256];
    return std::string(out, WriteJobPjlTrailer(out, size, o, port.endpoint, port.job.framing));
  }
};

TEST_F(PjlTest, HeaderWithEveryFlagOnUsb) {
  PortContext& usb = OpenPort(u"USB001");
  BindNode(usb);
  EXPECT_EQ(Header(AllFlags("03ABC"), usb),
            kUelText +
                "@PJL USTATUS DEVICE=ON\r\n@PJL USTATUS JOB=ON\r\n@PJL USTATUS PAGE=ON\r\n@PJL INFO STATUS\r\n"
                "@PJL JOB NAME=\"03ABC\" USER=\"alice\"\r\n@PJL SET COPIES=2\r\n@PJL SET QTY=3\r\n");
}

// The job line, copies and quantity do not depend on a bidirectional port, so they remain, and so
// does USER.
TEST_F(PjlTest, HeaderOnAPortThatIsNotBidirectionalHasNoStatusLinesNorName) {
  PortContext& lpt = OpenPort(u"LPT1:");
  BindNode(lpt);
  EXPECT_EQ(Header(AllFlags("03ABC"), lpt),
            kUelText + "@PJL JOB USER=\"alice\"\r\n@PJL SET COPIES=2\r\n@PJL SET QTY=3\r\n");
  // With status lines ruled out by the port and NAME unable to call for a header, not even the UEL
  // is written.
  JobPjlOptions none;
  none.statusLines = none.name = 1;  // not due on this port
  EXPECT_EQ(Header(none, lpt), "");
}

TEST_F(PjlTest, HeaderOfAStandardTcpIpPortCarriesTheJcidAsJobAttribute) {
  PortContext& usb = OpenPort(u"USB001");
  // Added to the kind the port already has. The name flag stays 0 below, and the JCID is expected
  // all the same.
  usb.endpoint.kind |= kKindTcpIp;
  JobPjlOptions o;
  o.jobLine = 1;
  std::strcpy(o.nameText, "0123ABCD");
  EXPECT_EQ(Header(o, usb), kUelText + "@PJL SET JOBATTR=\"@JCID=0123ABCD\"\r\n");
}

TEST_F(PjlTest, Trailers) {
  PortContext& usb = OpenPort(u"USB001");
  JobPjlOptions o;
  o.jobLine = o.name = 1;
  std::strcpy(o.nameText, "03XYZ");
  EXPECT_EQ(Trailer(o, usb), "@PJL EOJ NAME=\"03XYZ\"\r\n" + kUelText);
  // The Ctrl-D needs a UEL of its own behind it, so the UEL is expected at both ends of the
  // trailer.
  usb.job.framing.ctrlDBeforeTrailer = TRUE;
  EXPECT_EQ(Trailer(o, usb), "\x04" + kUelText + "@PJL EOJ NAME=\"03XYZ\"\r\n" + kUelText);
  // Cut to size - 1 characters.
  EXPECT_EQ(Trailer(o, usb, 5), std::string("\x04") + kUelText.substr(0, 3));
  // Without the job line nothing is written, although the Ctrl-D flag is still set.
  o.jobLine = 0;
  EXPECT_EQ(Trailer(o, usb), "");
}

TEST_F(PjlTest, UserNames) {
  PortContext& usb = OpenPort(u"USB001");
  BindNode(usb);
  // The first name has 20 characters and becomes 13 and three dots. The literal with the Shift-JIS
  // pair is split before "cd", since c and d are hex digits and would be read into the escape.
  struct Case {
    const char* user;
    const char* sent;
  } cases[] = {
      {"abcdefghijklmnopqrst", "abcdefghijklm..."},  // 20 characters
      {"abcdefghijklmnop", "abcdefghijklmnop"},      // 16: kept
      {"ab\x82\xA0" "cd", ""},                          // Shift-JIS pair: not sent
      {"abcdefghijklmnop\x82\xA0", "abcdefghijklm..."},  // the pair lies after the first 16 bytes
      {"ev\"il\r\n\x1B%-12345X", "evil%-12345X"},       // cleaned
  };
  for (const Case& c : cases) {
    SetUser(usb, c.user);
    char out[32];
    const size_t n = UserNameForJob(out, sizeof out, usb);
    EXPECT_EQ(std::string(out, n), c.sent) << c.user;
  }
  // Not sent: no USER field at all.
  SetUser(usb, "\x88\x9F");
  JobPjlOptions o;
  o.jobLine = o.user = 1;
  // 0x88 is a lead byte and 0x9F a trail byte, so the name comes back empty and the job line is
  // left without fields.
  EXPECT_EQ(Header(o, usb), kUelText + "@PJL JOB\r\n");
}

// No node is bound and SendingJobInfo is not filled here, so the name has to come from the
// spooler's record for the port's job id.
TEST_F(PjlTest, UserNameFromTheSpoolersJobRecord) {
  ASSERT_TRUE(sys_.AddPrinter(u"Printer A", u"Plain"));
  compat::SpoolerJob job;
  job.userName = u"bob";
  PortContext& usb = OpenPort(u"USB001");
  usb.job.id = sys_->spooler().AddJob(u"Printer A", job);
  char out[32];
  EXPECT_EQ(std::string(out, UserNameForJob(out, sizeof out, usb)), "bob");
}

TEST_F(PjlTest, JcidInHeaderIsCleaned) {
  PortContext& usb = OpenPort(u"USB001");
  JobPjlOptions o;
  o.jobLine = o.name = 1;
  // Quote, CR, LF and ESC are dropped, so what would have been a second PJL command stays plain
  // text inside the quoted name.
  std::strcpy(o.nameText, "ab\"\r\n@PJL RDYMSG\x1B");
  EXPECT_EQ(Header(o, usb), kUelText + "@PJL JOB NAME=\"ab@PJL RDYMSG\"\r\n");
}

TEST(PjlValueTest, DropsControlsAndQuotes) {
  char out[16];
  // Of eight bytes the tab, the quote, DEL and ESC go, which leaves four. The literal is split
  // because "\x1Bd" would be a single escape.
  EXPECT_EQ(CleanPjlValue(out, sizeof out, "a\tb\"c\x7F\x1B" "d", true), 4u);
  EXPECT_STREQ(out, "abcd");
  EXPECT_EQ(CleanPjlValue(out, sizeof out, "a\"b", false), 3u);
  EXPECT_STREQ(out, "a\"b");
  // A size of 4 holds three characters and the NUL.
  EXPECT_EQ(CleanPjlValue(out, 4, "abcdef", true), 3u);
  EXPECT_STREQ(out, "abc");
  EXPECT_EQ(CleanPjlValue(out, sizeof out, nullptr, true), 0u);
  // With a size of 0 not even the NUL is written, so `out` keeps its earlier content.
  EXPECT_EQ(CleanPjlValue(out, 0, "abc", true), 0u);
}

// --- the job-stream scan ---

class ScanTest : public PjlTest {
 protected:
  void SetUp() override {
    port_ = &OpenPort(u"USB001");
    BindNode(*port_);
  }
  // Takes the string by non-const reference because the scan may blank bytes in it.
  void Scan(std::string& data) { ScanJobStreamOfPort(*port_, reinterpret_cast<BYTE*>(data.data()), data.size()); }
  PortContext* port_ = nullptr;
};

TEST_F(ScanTest, ModeAndLanguage) {
  // The mode line has to come before ENTER, which ends the scan; the byte after it stands for the
  // job's own data.
  std::string data = kUelText + "@PJL JOB MODE=PRINTER\r\n@PJL ENTER LANGUAGE=PCLXL\r\n\xC0\x00";
  Scan(data);
  EXPECT_EQ(port_->job.framing.language, kLanguagePclXl);
  EXPECT_TRUE(JobStatusOf(*port_) & kJobStatusModePrinter);
  EXPECT_FALSE(JobStatusOf(*port_) & kJobStatusModeFax);
  EXPECT_TRUE(port_->job.framing.startsWithUel);
  EXPECT_TRUE(port_->job.framing.pjlEnterSeen);
}

TEST_F(ScanTest, Languages) {
  struct Case {
    std::string data;
    LONG language;
    BOOL postScript;
  } cases[] = {
      {kUelText + "@PJL ENTER LANGUAGE=POSTSCRIPT\r\n", kLanguagePostScript, TRUE},
      {kUelText + "@PJL ENTER LANGUAGE=TRNL-2\r\n", kLanguagePclXl, FALSE},
      {kUelText + "@PJL ENTER LANGUAGE=PCL\r\n", kLanguageOther, FALSE},
      {kUelText + "@PJL SET RESOLUTION=600\r\n", kLanguageOther, FALSE},
      {"%!PS-Adobe-3.0\n", kLanguagePostScript, TRUE},
      {"\x1B" "E plain PCL", kLanguageOther, FALSE},
      {"", kLanguageOther, FALSE},
  };
  for (Case& c : cases) {
    // Needed for each case: a language already known as PostScript or PCL XL makes the scan return
    // at once, and the case would see the result of the one before.
    ResetJobStreamScan(port_->job.framing);
    // The reset leaves this flag alone, and while it is set a POSTSCRIPT line does not set the
    // language.
    port_->job.framing.isPostScript = FALSE;
    Scan(c.data);
    EXPECT_EQ(port_->job.framing.language, c.language) << c.data;
    EXPECT_EQ(port_->job.framing.isPostScript, c.postScript) << c.data;
  }
}

TEST_F(ScanTest, JcidIsTakenAndCopied) {
  // The identifier line stands before ENTER, because the copy at the language is taken when ENTER
  // is read.
  std::string data = kUelText + "@PJL SET JOBATTR=\"@JCID=JOB-42\"\r\n@PJL ENTER LANGUAGE=PCLXL\r\n";
  Scan(data);
  EXPECT_TRUE(port_->job.framing.jcidFound);
  EXPECT_STREQ(port_->job.framing.jcid, "JOB-42");
  EXPECT_STREQ(port_->job.framing.jcidAtLanguage, "JOB-42");
}

TEST_F(ScanTest, EmptyJcidBecomesSixBlanksInTheData) {
  // A JCID already in place shows that an empty one in the stream neither replaces nor clears it.
  std::strcpy(port_->job.framing.jcid, "MADE-AT-START");
  std::string data = kUelText + "@PJL SET JOBATTR=\"@JCID=\"\r\n@PJL ENTER LANGUAGE=PCLXL\r\n";
  // Six blanks replace six characters, so the data keeps its length and the lines after it do not
  // move.
  const std::string expected = kUelText + "@PJL SET JOBATTR=\"      \"\r\n@PJL ENTER LANGUAGE=PCLXL\r\n";
  Scan(data);
  EXPECT_EQ(data, expected);
  EXPECT_FALSE(port_->job.framing.jcidFound);
  EXPECT_STREQ(port_->job.framing.jcid, "MADE-AT-START");
}

TEST_F(ScanTest, ScanStopsAfterEnterAndLinesEndAtLf) {
  // The mode line after ENTER is not looked at; a CR alone does not end a line.
  std::string data = kUelText + "@PJL ENTER LANGUAGE=PCLXL\r\n@PJL JOB MODE=DIRECTFAX\r\n";
  Scan(data);
  EXPECT_FALSE(JobStatusOf(*port_) & kJobStatusModeFax);
  ResetJobStreamScan(port_->job.framing);
  // Up to the LF this is a single line that begins with "@PJL COMMENT", so the ENTER behind the CR
  // is not at a line start and no marker matches.
  std::string cr = kUelText + "@PJL COMMENT x\r@PJL ENTER LANGUAGE=PCLXL\r\n";
  Scan(cr);
  EXPECT_EQ(port_->job.framing.language, kLanguageOther);
}

TEST_F(ScanTest, OnlyTheFirstBufferIsScanned) {
  // The buffer breaks off inside the JOBATTR line. The nine characters left of it are fewer than
  // the 24 the marker needs, so no identifier is taken.
  std::string first = kUelText + "@PJL JOB MODE=PRINTER\r\n@PJL SET ";
  std::string second = "JOBATTR=\"@JCID=LATE\"\r\n@PJL ENTER LANGUAGE=POSTSCRIPT\r\n";
  Scan(first);
  EXPECT_EQ(port_->job.framing.language, kLanguageOther);
  // A later buffer is not scanned once the language is known (WritePort
  // scans only while it is 0); a second call for a known language stops.
  port_->job.framing.language = kLanguagePclXl;
  Scan(second);
  EXPECT_EQ(port_->job.framing.language, kLanguagePclXl);
  // The scan clears this flag before it returns for a known language, and the identifier in the
  // second buffer is not read.
  EXPECT_FALSE(port_->job.framing.jcidFound);
  EXPECT_STRNE(port_->job.framing.jcid, "LATE");
}

}  // namespace
}  // namespace jobmon::testing
