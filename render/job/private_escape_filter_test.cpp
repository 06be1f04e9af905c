// The UI plug-in's private escapes through DrvEscape of the linked-in
// plug-in on the sample printer, with job-data blocks built as the UI
// plug-in builds them; the render escape handler that the job data hands
// records to is played by a recorder.
#include "render/job/private_escape_filter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "compat/print_oem.h"
#include "compat/testing/system.h"
#include "framework/jobheader/job_info_table.h"
#include "framework/platform/job_info_file_name.h"
#include "framework/platform/spooler_info.h"
#include "framework/platform/temp_folder.h"
#include "render/entry/ddi_hooks.h"
#include "render/job/job_data_receiver.h"
#include "render/testing/job_data_block.h"
#include "render/testing/job_fixture.h"

namespace {

using Blob = std::vector<unsigned char>;
using render::testing::JobDataBlockWriter;

// One escape handed on to the render escape handler. The input is copied, so that it can be
// compared after the caller's buffer is gone, while the output stays a bare pointer because the
// tests compare which buffer was passed.
struct HandedOn {
  ULONG code;
  Blob input;
  ULONG outputSize;
  void* output;
};
// Global because the handler is a plain function without a context argument; SetUp empties it, so
// no test sees the calls of an earlier one.
std::vector<HandedOn> g_handed;

// Stands in for the render escape handler and notes each call before it answers.
ULONG RecordEscape(SURFOBJ*, ULONG code, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) {
  const auto* bytes = static_cast<const unsigned char*>(input);
  g_handed.push_back({code, Blob(bytes, bytes + inputSize), outputSize, output});
  // A snapshot (0x5029) of another size than 12 bytes is refused with -1 as a ULONG, which lets a
  // test drive the failure path: the 2-byte snapshot {1, 2} gives 0xFFFFFFFF, the 12-byte one
  // gives 1.
  return code == 0x5029 && inputSize != 12 ? 0xFFFFFFFF : 1;
}

// Runs a test with the recorder in place of the real handler and offers short ways to send escapes
// and reach the PDEV's state.
class PrivateEscapeTest : public render::testing::RenderJobTest {
 protected:
  void SetUp() override {
    RenderJobTest::SetUp();
    g_handed.clear();
    // The handler outlives the test, so the one it replaces is kept and put back in TearDown.
    previous_ = render::SetJobDataEscapeHandler(RecordEscape);
  }
  void TearDown() override {
    render::SetJobDataEscapeHandler(previous_);
    RenderJobTest::TearDown();
  }

  // Takes pointer before size on both sides, whereas DrvEscape wants the size first. The cast only
  // satisfies its non-const input parameter.
  ULONG Escape(ULONG code, const void* in, size_t inSize, void* out = nullptr, size_t outSize = 0) {
    return render::DrvEscape(Surface(), code, static_cast<ULONG>(inSize), const_cast<void*>(in),
                             static_cast<ULONG>(outSize), out);
  }
  ULONG Escape(ULONG code, const Blob& in, void* out = nullptr, size_t outSize = 0) {
    return Escape(code, in.data(), in.size(), out, outSize);
  }
  // Builds the 8 bytes of input that KQDm insists on: the selector, then a zero DWORD as filler.
  ULONG Query(DWORD selector, void* out, size_t outSize) {
    const DWORD in[2] = {selector, 0};
    return Escape(render::kEscQueryRenderState, in, sizeof in, out, outSize);
  }
  render::COemPdev* Owner() { return Pdev().owner(); }
  // Usable between the start and the end of a document; outside it there is no receiver to read.
  render::CJobDataReceiver* Receiver() { return Owner()->JobDataReceiver; }

  // The host path of a file in the user's temporary folder.
  std::filesystem::path TempFile(const std::u16string& name) {
    std::u16string folder;
    EXPECT_TRUE(Kppf::GetUserTempFolder(folder));
    return sys_.Host(folder + name);
  }
  static Blob WideName(const std::u16string& name) {
    // One unit more than the name, zero-filled, so the last two bytes are the NUL; an empty name
    // gives just those two.
    Blob b((name.size() + 1) * 2, 0);
    std::memcpy(b.data(), name.c_str(), name.size() * 2);
    return b;
  }

  render::RenderEscapeFunction previous_ = nullptr;
};

// Calls the filter directly, because DrvEscape passes a declined code on to the render escape
// handler, whose answer would then hide the filter's 0.
TEST_F(PrivateEscapeTest, SupportIsAnsweredForTheFiltersOwnCodesOnly) {
  const struct {
    DWORD code;
    ULONG answer;
  } cases[] = {
      {render::kEscSetJobInfo, 1},    {render::kEscJobData, 1},   {render::kEscQueryRenderState, 1},
      {render::kEscEnableJobData, 1}, {render::kEscOpenJobDataFile, 1},
      {render::kEscPostScriptWatermark, 0},  // goes on to the escape handler
      {0x4B51446B, 0},                       // "KQDk"
      {0, 0},
  };
  render::CPrivateEscapeFilter filter;
  for (const auto& c : cases) {
    // A local copy, since the table is const and Dispatch takes a non-const input.
    DWORD code = c.code;
    EXPECT_EQ(filter.Dispatch(Surface(), QUERYESCSUPPORT, sizeof code, &code, 0, nullptr), c.answer) << std::hex
                                                                                                     << c.code;
  }
  // The code is a supported one, so the 0 below can come only from the input size of 2.
  DWORD code = render::kEscJobData;
  EXPECT_EQ(filter.Dispatch(Surface(), QUERYESCSUPPORT, 2, &code, 0, nullptr), 0u) << "too short to hold a code";
  EXPECT_EQ(filter.Dispatch(nullptr, QUERYESCSUPPORT, sizeof code, &code, 0, nullptr), 0u);
  EXPECT_EQ(filter.Dispatch(Surface(), render::kEscPostScriptWatermark, 0, nullptr, 0, nullptr), 0u);
}

// Follows one document through several job-data blocks: the snapshot must reach the handler after
// the parse, and must not stay behind in the receiver, which lives on until the document ends.
TEST_F(PrivateEscapeTest, JobDataIsParsedAndItsSnapshotReplayedOnceWithTheCallersOutput) {
  ASSERT_TRUE(StartDoc());
  const Blob snapshot = {1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
  // Item 8200 carries the snapshot and item 8199 two values. Checking both shows that the block
  // was parsed as a whole and not merely searched for its snapshot.
  const Blob block = JobDataBlockWriter().Item(8200, snapshot).Values(8199, 3, 4).Build();
  BYTE out[16] = {};
  EXPECT_EQ(Escape(render::kEscJobData, block, out, sizeof out), 1u);
  EXPECT_EQ(Receiver()->itemValues8199[1], 4);
  ASSERT_EQ(g_handed.size(), 1u);
  EXPECT_EQ(g_handed[0].code, 0x5029u);
  EXPECT_EQ(g_handed[0].input, snapshot);
  // Compares addresses: the handler gets the caller's own buffer, so it can answer straight into
  // it.
  EXPECT_EQ(g_handed[0].output, out);
  EXPECT_EQ(g_handed[0].outputSize, sizeof out);

  // A later block without a snapshot does not bring the old one back.
  g_handed.clear();
  EXPECT_EQ(Escape(render::kEscJobData, JobDataBlockWriter().Values(8199, 5, 6).Build()), 1u);
  EXPECT_TRUE(g_handed.empty());
  // A snapshot the handler refuses fails the escape.
  EXPECT_EQ(Escape(render::kEscJobData, JobDataBlockWriter().Item(8200, Blob{1, 2}).Build()), 0xFFFFFFFFu);
  // A block that does not parse.
  EXPECT_EQ(Escape(render::kEscJobData, Blob(15, 0)), 0xFFFFFFFFu);
  // Ending the document takes the receiver away. The same 15 zero bytes that failed to parse above
  // are then answered with 1, because nothing parses them.
  ASSERT_TRUE(EndDoc());
  // No receiver after the document: taken and dropped.
  EXPECT_EQ(Escape(render::kEscJobData, Blob(15, 0)), 1u);
}

// The order of the steps matters: the state is asked before enabling, after it, and once StartDoc
// has used it up.
TEST_F(PrivateEscapeTest, RenderStateSelectors) {
  // Starts at 7 so that a 0 found later must have been written by the query.
  DWORD out[2] = {7, 7};
  EXPECT_EQ(Query(2, out, 4), 0xFFFFFFFFu) << "selector 2 needs 8 bytes";
  EXPECT_EQ(Query(2, nullptr, 8), 0xFFFFFFFFu);
  // A successful query answers the number of bytes it wrote, here 8, while the state itself is in
  // the first DWORD.
  EXPECT_EQ(Query(2, out, 8), 8u);
  EXPECT_EQ(out[0], 0u);
  EXPECT_EQ(Query(6, out, 8), 8u);
  EXPECT_EQ(out[0], 0u) << "no document yet";
  const DWORD enable[2] = {1, 0};
  // Has to come before StartDoc, which consumes the enabled state.
  ASSERT_EQ(Escape(render::kEscEnableJobData, enable, sizeof enable), 1u);
  EXPECT_EQ(Query(2, out, 8), 8u);
  EXPECT_EQ(out[0], 2u);
  EXPECT_EQ(Query(5, out, 8), 0xFFFFFFFFu) << "no receiver before the document";
  ASSERT_TRUE(StartDoc());
  EXPECT_EQ(Query(6, out, 8), 8u);
  EXPECT_EQ(out[0], 1u);
  EXPECT_EQ(Query(2, out, 8), 8u);
  EXPECT_EQ(out[0], 0u) << "the document took the enabled state";
  EXPECT_EQ(Query(9, out, 8), 0xFFFFFFFFu);
  // Selector 2 is valid, but the input is 4 bytes instead of 8, so the size alone makes this fail.
  const DWORD shortIn = 2;
  EXPECT_EQ(Escape(render::kEscQueryRenderState, &shortIn, sizeof shortIn, out, 8), 0xFFFFFFFFu);

  // Selector 5: the job data's pairs; a small output asks for the size.
  const std::string pairs("Duplex\0VERTICAL\0", 16);
  // The 16 bytes are "Duplex" with its NUL (7) and "VERTICAL" with its NUL (9). The length is
  // given explicitly because the text has a NUL inside.
  ASSERT_EQ(Escape(render::kEscJobData, JobDataBlockWriter().Item(8193, pairs.data(), pairs.size()).Build()), 1u);
  char text[32] = {};
  // The answer is the size needed, not an error, so a caller can ask with a small buffer, allocate
  // and ask again.
  EXPECT_EQ(Query(5, text, 4), 16u);
  EXPECT_EQ(text[0], 0) << "nothing copied";
  EXPECT_EQ(Query(5, text, sizeof text), 16u);
  EXPECT_EQ(std::string(text, 16), pairs);
  ASSERT_TRUE(EndDoc());
}

// The answer is three parts laid end to end: the public DEVMODE, the part of the driver-extra area
// that the core claims, and the plug-in's section. The test edits the live DEVMODE in place, so
// each change is undone before the next check relies on it.
TEST_F(PrivateEscapeTest, DevmodeSelectorsCopyPublicCorePartAndPluginSection) {
  DEVMODEW* dm = Pdev().publicDevmode();
  const DWORD size = dm->dmSize, extra = dm->dmDriverExtra;
  // The sample's driver-extra area holds the Unidrv core's length word.
  ASSERT_GT(extra, 10u);
  const auto* base = reinterpret_cast<const BYTE*>(dm);
  WORD unidrvPart = 0;
  // The core's length is a WORD at offset 8 of the driver-extra area, which starts right behind
  // the public part. It is copied out bytewise, so alignment does not matter.
  std::memcpy(&unidrvPart, base + size + 8, 2);
  ASSERT_GT(unidrvPart, 0u);
  ASSERT_NE(Owner()->PrivateDevmode, nullptr);
  DWORD section = 0;
  // The plug-in's section begins with its own length as a DWORD.
  std::memcpy(&section, Owner()->PrivateDevmode, 4);
  ASSERT_GT(section, 0u);

  // For example, a public part of 220 bytes, a core length of 100 in an extra area of 200 and a
  // section of 40 give 220 + 100 + 40 = 360.
  const DWORD total = size + std::min<DWORD>(unidrvPart, extra) + section;
  EXPECT_EQ(Query(3, nullptr, 0), total) << "a null output asks for the size";
  // Four bytes more than needed, filled with 0xEE: the byte behind the total shows a write past
  // the end, and the first byte shows whether anything was copied at all.
  std::vector<BYTE> out(total + 4, 0xEE);
  EXPECT_EQ(Query(3, out.data(), total - 1), total);
  EXPECT_EQ(out[0], 0xEE) << "too small: nothing copied";
  EXPECT_EQ(Query(3, out.data(), out.size()), total);
  const DWORD core = std::min<DWORD>(unidrvPart, extra);
  EXPECT_EQ(std::memcmp(out.data(), base, size + core), 0);
  EXPECT_EQ(std::memcmp(out.data() + size + core, Owner()->PrivateDevmode, section), 0);
  EXPECT_EQ(out[total], 0xEE);
  // The PostScript core's length word (at 114) needs a driver-extra area of
  // 117 bytes; with one of 116 there is no PostScript core part.
  dm->dmDriverExtra = 116;
  // The length word at 114 ends at byte 116, so an area of exactly 116 bytes has nothing behind
  // the word and counts as having no core part.
  EXPECT_EQ(Query(4, nullptr, 0), size + section) << "no PostScript core part";
  dm->dmDriverExtra = static_cast<WORD>(extra);
  // Depends on the sample: its driver-extra area may be too short for the PostScript length word.
  if (extra >= 117) {
    WORD psPart = 0;
    std::memcpy(&psPart, base + size + 114, 2);
    EXPECT_EQ(Query(4, nullptr, 0), size + std::min<DWORD>(psPart, extra) + section);
  }

  // A core part length beyond the driver-extra area copies no more than it.
  const WORD huge = 0xFFFF;
  std::memcpy(reinterpret_cast<BYTE*>(dm) + size + 8, &huge, 2);
  // The claimed 65535 bytes are cut to the size of the area, so the core's part is then the whole
  // of it.
  EXPECT_EQ(Query(3, nullptr, 0), size + extra + section);
  // Too small a driver-extra area for the length word: no core part.
  dm->dmDriverExtra = 10;
  // The same edge for the Unidrv core: its word at 8 ends at byte 10, and an area of just 10 bytes
  // gives no core part.
  EXPECT_EQ(Query(3, nullptr, 0), size + section);
  dm->dmDriverExtra = static_cast<WORD>(extra);
  // The length word and dmDriverExtra are back to their first values before the fixture takes the
  // PDEV down.
  std::memcpy(reinterpret_cast<BYTE*>(dm) + size + 8, &unidrvPart, 2);
}

// Sends a well-formed table first, so that the unchanged user name cannot be put down to a
// malformed input.
TEST_F(PrivateEscapeTest, SetJobInfoLoadsNothing) {
  ASSERT_TRUE(StartDoc());
  Kppf::CJobInfoTable forged;
  forged.BuildIndex();
  ASSERT_TRUE(forged.SetString(Kppf::kJobInfoUserName, "mallory"));
  // The tag takes the first 4 bytes and the serialized table follows directly.
  Blob in(4 + forged.GetSerializedLength());
  const DWORD tag = render::kSetJobInfoTag;
  std::memcpy(in.data(), &tag, 4);
  ASSERT_NE(forged.Serialize(in.data() + 4, in.size() - 4), 0u);
  // Taken after StartDoc, which may have filled in a name of its own; the checks compare with this
  // and not with an empty string.
  const std::string before = Receiver()->JobInfo.GetEntryBytes(Kppf::kJobInfoUserName);
  EXPECT_EQ(Escape(render::kEscSetJobInfo, in), 1u);
  EXPECT_EQ(Receiver()->JobInfo.GetEntryBytes(Kppf::kJobInfoUserName), before);
  EXPECT_FALSE(Receiver()->JobInfoReceived());
  // The tag lies low byte first, so this turns 0x53 into 0x52. The answer stays 1: a caller cannot
  // tell a wrong tag from a right one.
  in[0] ^= 1;  // not the tag
  EXPECT_EQ(Escape(render::kEscSetJobInfo, in), 1u);
  EXPECT_EQ(Escape(render::kEscSetJobInfo, nullptr, 0), 1u);
  EXPECT_EQ(Receiver()->JobInfo.GetEntryBytes(Kppf::kJobInfoUserName), before);
  ASSERT_TRUE(EndDoc());
}

// The same two escapes are sent with DocEventJob 0 and then 1, since that flag decides between
// parsing a block and writing it to the file.
TEST_F(PrivateEscapeTest, JobDataFileOfTheSeparateJob) {
  const std::u16string name = u"0123456789.fif";
  const Blob block = JobDataBlockWriter().Values(8199, 9, 10).Build();
  // Not the separate job: nothing is opened, and the block is parsed.
  ASSERT_TRUE(StartDoc());
  ASSERT_EQ(Owner()->DocEventJob, 0);
  EXPECT_EQ(Escape(render::kEscOpenJobDataFile, WideName(name)), 1u);
  EXPECT_EQ(Owner()->JobDataFile, nullptr);
  EXPECT_FALSE(std::filesystem::exists(TempFile(name)));
  EXPECT_EQ(Escape(render::kEscJobData, block), 1u);
  EXPECT_EQ(Receiver()->itemValues8199[0], 9);

  // The separate job writes the block into the file.
  Owner()->DocEventJob = 1;
  EXPECT_EQ(Escape(render::kEscOpenJobDataFile, WideName(name)), 1u);
  ASSERT_NE(Owner()->JobDataFile, nullptr);
  // The first half left 9 here and the block would bring 9 again, so the value is cleared to make
  // a parse visible.
  Receiver()->itemValues8199[0] = 0;
  EXPECT_EQ(Escape(render::kEscJobData, block), 1u);
  EXPECT_EQ(Owner()->JobDataFile, nullptr) << "closed once written";
  EXPECT_EQ(Receiver()->itemValues8199[0], 0) << "written, not parsed";
  // Read after the file is closed, so all of the block is on disk; it is the raw block, with
  // nothing added before or behind.
  const std::string written = compat::testing::ReadHostFile(TempFile(name));
  EXPECT_EQ(Blob(written.begin(), written.end()), block);
  // The job information holds secrets: its owner alone may read the file.
  const auto perms = std::filesystem::status(TempFile(name)).permissions();
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);

  // Names that would leave the temporary folder open nothing.
  for (const std::u16string bad : {u"..\\evil.fif", u"sub\\a.fif", u"sub/a.fif", u"C:a.fif", u"..", u""}) {
    // A refused name is answered with 1 as well, so the refusal shows only in JobDataFile staying
    // null.
    EXPECT_EQ(Escape(render::kEscOpenJobDataFile, WideName(bad)), 1u);
    EXPECT_EQ(Owner()->JobDataFile, nullptr) << std::string(bad.begin(), bad.end());
  }
  // A name without its NUL is taken up to the end of the input.
  const Blob unterminated(reinterpret_cast<const unsigned char*>(u"abc.fif"),
                           reinterpret_cast<const unsigned char*>(u"abc.fif") + 14);
  // The 14 bytes are the seven UTF-16 units of the name, so the end of the input is the only thing
  // that ends it.
  EXPECT_EQ(Escape(render::kEscOpenJobDataFile, unterminated), 1u);
  EXPECT_NE(Owner()->JobDataFile, nullptr);
  EXPECT_TRUE(std::filesystem::exists(TempFile(u"abc.fif")));
  // The flag was set by hand; it goes back so that the document ends as the ordinary one it was
  // started as.
  Owner()->DocEventJob = 0;
  ASSERT_TRUE(EndDoc());
}

// At the start of the real job, the file named from the job's spooler
// record as the UI plug-in names it is read, parsed and deleted.
class JobDataFileTest : public PrivateEscapeTest {
 protected:
  // Starts the spool job and answers its file's name.
  std::u16string SpoolJobFileName() {
    Pdev();
    // Held in strings of their own because DOC_INFO_1W takes pointers to writable text.
    std::u16string doc = u"Report", type = u"RAW";
    DOC_INFO_1W info{doc.data(), nullptr, type.data()};
    // The file name is derived from the spooler's record of the job, so the job must exist first;
    // its id is kept for DrvStart.
    jobId_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
    EXPECT_NE(jobId_, 0u);
    Kppf::CJobInfoBuffer job(printer_, jobId_, 1);
    EXPECT_TRUE(job.Refresh());
    Kppf::CJobInfoFileName fileName;
    fileName.SetJob(*job.As<JOB_INFO_1W>());
    std::u16string name;
    EXPECT_EQ(fileName.GetFileName(name), S_OK);
    return name;
  }
  // Starts the driver's document under the id of the spool job, so that both look at the same
  // spooler record.
  BOOL DrvStart() {
    WCHAR doc[] = u"Report";
    return render::DrvStartDoc(Surface(), doc, jobId_);
  }
};

TEST_F(JobDataFileTest, TheJobsFileIsReadParsedAndDeleted) {
  const std::u16string name = SpoolJobFileName();
  ASSERT_EQ(name.size(), 170u);
  const Blob block = JobDataBlockWriter().Values(8199, 11, 12).Build();
  // Must be in place before DrvStart, because the document start is when the file is looked for.
  compat::testing::WriteHostFile(TempFile(name), std::string(block.begin(), block.end()));
  ASSERT_TRUE(DrvStart());
  EXPECT_EQ(Receiver()->itemValues8199[0], 11);
  EXPECT_EQ(Receiver()->itemValues8199[1], 12);
  EXPECT_FALSE(std::filesystem::exists(TempFile(name))) << "deleted once read";
  ASSERT_TRUE(EndDoc());
}

// Calls the reader directly with a receiver of its own, so that its three-way answer can be seen:
// -1 for a file that fails to parse, 0 for none.
TEST_F(JobDataFileTest, AFileThatDoesNotParseIsDeletedAndNotCountedAsRead) {
  const std::u16string name = SpoolJobFileName();
  compat::testing::WriteHostFile(TempFile(name), std::string(40, '\x01'));
  std::u16string path;
  render::CJobDataFileWriter writer;
  ASSERT_TRUE(writer.BuildJobInfoPath(printer_, jobId_, path));
  render::CJobDataReceiver receiver;
  EXPECT_EQ(writer.ReadJobDataFile(Owner()->Model, &receiver, path, Surface()), -1);
  EXPECT_FALSE(std::filesystem::exists(TempFile(name)));
  // The failed read above already deleted the file, so the same path now names nothing.
  EXPECT_EQ(writer.ReadJobDataFile(Owner()->Model, &receiver, path, Surface()), 0) << "no file: nothing to read";
  EXPECT_TRUE(writer.WriteStartDocData(Owner(), printer_, jobId_, Surface())) << "a missing file is no failure";
  EXPECT_FALSE(writer.BuildJobInfoPath(printer_, jobId_ + 100, path)) << "no such job";
  // No driver document was started here, so the spool job is ended on the printer handle itself.
  EndDocPrinter(printer_);
}

// Enabling before the start announces that the job data will come by KQDj, so the file must be
// left alone even though it exists.
TEST_F(JobDataFileTest, AnEnabledDocumentReadsNoFile) {
  const std::u16string name = SpoolJobFileName();
  const Blob block = JobDataBlockWriter().Values(8199, 11, 12).Build();
  compat::testing::WriteHostFile(TempFile(name), std::string(block.begin(), block.end()));
  const DWORD enable[2] = {1, 0};
  ASSERT_EQ(Escape(render::kEscEnableJobData, enable, sizeof enable), 1u);
  ASSERT_TRUE(DrvStart());
  // The start moves the state from 1, set by KQDl, to 2.
  EXPECT_EQ(Owner()->JobDataState, 2);
  // Reading the file would have put 11 here.
  EXPECT_EQ(Receiver()->itemValues8199[0], 0);
  EXPECT_TRUE(std::filesystem::exists(TempFile(name))) << "the job data comes by escape";
  ASSERT_TRUE(EndDoc());
}

}  // namespace
