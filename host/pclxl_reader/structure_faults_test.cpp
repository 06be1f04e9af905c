// The structure check that render tests run over a read stream, on
// hand-made streams with one fault each (and one without).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/pclxl_reader/pclxl_reader.h"
#include "host/pclxl_reader/testing/pclxl_helpers.h"

namespace kphost::pclxl {
namespace {

using testing::Bytes;
using testing::Piece;
using testing::StructureFaults;

// Operators without attributes.
const Piece kSession = {0x41}, kEndSession = {0x42}, kPage = {0x43}, kEndPage = {0x44};
// kNewPath opens no group and belongs to none, so the check has no rule of its own for it. Inside
// an image it stands for any operator that breaks into the group.
const Piece kOpen = {0x48}, kClose = {0x49}, kPop = {0x60}, kPush = {0x61}, kNewPath = {0x85};
// SourceHeight 2, BeginImage; EndImage.
const Piece kBeginImage = {0xC1, 0x02, 0x00, 0xF8, 0x6B, 0xB0}, kEndImage = {0xB2};
// ReadImage of StartLine 0 or 1, BlockHeight 1 (its data left empty).
const Piece kRow0 = {0xC1, 0x00, 0x00, 0xF8, 0x6D, 0xC1, 0x01, 0x00, 0xF8, 0x63, 0xB1, 0xFB, 0x00};
// It differs from kRow0 in StartLine alone. The sound job sends kRow1 before kRow0, so the check
// has to accept blocks in any order as long as each row comes once.
const Piece kRow1 = {0xC1, 0x01, 0x00, 0xF8, 0x6D, 0xC1, 0x01, 0x00, 0xF8, 0x63, 0xB1, 0xFB, 0x00};
// FontName "F": BeginFontHeader, EndFontHeader; BeginChar, EndChar.
const Piece kFontHeader = {0xC8, 0xC0, 0x01, 'F', 0xF8, 0xA8, 0x4F, 0x51};
// The font name has to match the one in kFontHeader, because BeginChar is checked against the
// names of finished headers. There is no ReadChar between the two operators: an empty group is no
// fault.
const Piece kChar = {0xC8, 0xC0, 0x01, 'F', 0xF8, 0xA8, 0x52, 0x54};
// StreamName "S" (its length a uint16): BeginStream, EndStream; ExecStream.
const Piece kStream = {0xC8, 0xC1, 0x01, 0x00, 'S', 0xF8, 0x8B, 0x5B, 0x5D};
// It names the same "S" that kStream defines, so the order of the two pieces alone decides whether
// a case is sound.
const Piece kExec = {0xC8, 0xC1, 0x01, 0x00, 'S', 0xF8, 0x8B, 0x5E};

// Each case is read by ReadJob first and then checked, so a stream has to be well formed byte by
// byte even where its structure is wrong. A case can list two faults where one mistake leads to a
// second: a page without a data source is reported at BeginPage, and again at the end because no
// OpenDataSource was seen.
TEST(StructureFaultsTest, NamesEachFaultOfAStreamsStructure) {
  struct Case {
    const char* what;
    std::vector<uint8_t> stream;
    // Parts of the messages, in the order the check reports them: stream order first, then the
    // faults found at the end of the job.
    std::vector<std::string> says;  // one fault for each; none: sound
  };
  // An offset in a message is that of the operator's own byte, after its attributes. In the path
  // case the image's six bytes start at 0x2e, so BeginImage is at 0x33; two rows of 13 bytes
  // follow from 0x34, which puts NewPath at 0x4e and EndImage at 0x4f.
  const Case cases[] = {
      {"a sound job",
       Bytes({kSession, kOpen, kStream, kFontHeader, kPage, kPush, kChar, kExec, kBeginImage, kRow1, kRow0, kEndImage,
              kPop, kEndPage, kClose, kEndSession}),
       {}},
      {"a sound job without CloseDataSource and EndSession", Bytes({kSession, kOpen, kPage, kEndPage}), {}},
      {"no data source", Bytes({kSession, kPage, kEndPage}), {"without an open data source", "no OpenDataSource"}},
      {"two sessions", Bytes({kSession, kOpen, kSession}), {"a second session", "not the first operator"}},
      {"an operator before the session", Bytes({kOpen, kSession}), {"before BeginSession", "not the first operator"}},
      {"a page not ended", Bytes({kSession, kOpen, kPage}), {"a page not ended"}},
      {"a page inside a page", Bytes({kSession, kOpen, kPage, kPage, kEndPage}), {"BeginPage at 0x2e: inside a page"}},
      {"EndPage outside a page", Bytes({kSession, kOpen, kEndPage}), {"outside a page"}},
      {"a PushGS left open", Bytes({kSession, kOpen, kPage, kPush, kEndPage}), {"1 PushGS left without PopGS"}},
      {"a PopGS without PushGS", Bytes({kSession, kOpen, kPage, kPop, kEndPage}), {"PopGS at 0x2e: without PushGS"}},
      {"an operator after EndSession", Bytes({kSession, kOpen, kEndSession, kClose}), {"after EndSession"}},
      {"a second data source", Bytes({kSession, kOpen, kClose, kOpen}), {"a second data source"}},
      {"a row in no block",
       Bytes({kSession, kOpen, kPage, kBeginImage, kRow0, kEndImage, kEndPage}),
       {"row 1 of the image is in no ReadImage"}},
      {"a row twice",
       Bytes({kSession, kOpen, kPage, kBeginImage, kRow0, kRow0, kRow1, kEndImage, kEndPage}),
       {"row 0 comes again"}},
      {"a path inside an image",
       Bytes({kSession, kOpen, kPage, kBeginImage, kRow0, kRow1, kNewPath, kEndImage, kEndPage}),
       {"NewPath at 0x4e: inside BeginImage at 0x33", "EndImage at 0x4f: without BeginImage"}},
      {"an image not ended",
       Bytes({kSession, kOpen, kPage, kBeginImage, kRow0}),
       {"BeginImage not ended", "a page not ended"}},
      {"a ReadImage without BeginImage", Bytes({kSession, kOpen, kPage, kRow0, kEndPage}), {"without BeginImage"}},
      {"a character before its font's header",
       Bytes({kSession, kOpen, kChar, kFontHeader}),
       {"font \"F\" has no header before it"}},
      {"a stream run before it is defined",
       Bytes({kSession, kOpen, kExec, kStream}),
       {"stream \"S\" is not defined before it"}},
  };
  // The stream starts after the PJL line and the header: at 0x2b.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Job job;
    ReadError error;
    // The PJL line has 26 bytes and the header 17, together 43 or 0x2b; changing either text moves
    // the offsets that the cases expect. A failed read ends the whole test, not just this case.
    ASSERT_TRUE(ReadJob(Bytes({"@PJL ENTER LANGUAGE=PCLXL\n", ") HP-PCL XL;2;1;\n", c.stream}), job, error))
        << error.Text();
    const std::vector<std::string> faults = StructureFaults(job);
    std::string all;
    for (const std::string& f : faults) all += f + "\n";
    // The counts must agree before the loop below indexes `says` by fault number, so this has to
    // be an ASSERT. It also catches extra faults, which a search for the expected texts alone
    // would miss.
    ASSERT_EQ(faults.size(), c.says.size()) << all;
    for (size_t i = 0; i < faults.size(); ++i) EXPECT_NE(faults[i].find(c.says[i]), std::string::npos) << all;
  }
}

}  // namespace
}  // namespace kphost::pclxl
