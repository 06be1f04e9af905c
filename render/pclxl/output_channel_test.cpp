/*
 * Checks the output channel, its temporary files and its record table by comparing exact bytes,
 * write sizes and dialogs with what is expected. The channel tests write through the fixture's
 * channel and then look at the printer calls, the file or the spool. The temporary-file tests
 * start with one open file and use injected write faults and queued dialog answers to walk through
 * the retry loop. Table-driven tests call Restart for each case, so that one case's writes and
 * boxes do not count in the next. The record table needs no fixture and is tested on its own.
 */
#include "render/pclxl/output_channel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/fileapi.h"
#include "compat/message_box.h"
#include "render/job/work_files.h"
#include "render/testing/pclxl_stream_fixture.h"

namespace render {
namespace {

using testing::Bytes;
using testing::Concat;

// Bytes that differ from one to the next, so a byte lost, doubled or moved
// shows.
std::vector<BYTE> Pattern(size_t n, int seed = 0) {
  std::vector<BYTE> bytes(n);
  // 13 is odd, so the values repeat only after 256 bytes. Seed 1 begins 1, 14, 27 and seed 2
  // begins 2, 15, 28, which tells two joined blocks apart.
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<BYTE>((i * 13 + seed) & 0xFF);
  return bytes;
}

std::string Narrow(const std::u16string& text) {
  std::string out;
  // Non-ASCII characters become '?', so a wrong one still shows up as a difference in the
  // comparison.
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

std::vector<BYTE> ReadWholeFile(const std::u16string& path) {
  HANDLE file = OpenWorkFile(path.c_str(), kWorkFileReadOnly);
  if (file == INVALID_HANDLE_VALUE) return {};
  // Holds 65536 bytes, more than these tests write to a file. A file that cannot be opened gives
  // the same empty result as an empty one.
  std::vector<BYTE> out(1 << 16);
  DWORD read = 0;
  ReadWorkFile(file, out.data(), static_cast<DWORD>(out.size()), &read);
  CloseHandle(file);
  out.resize(read);
  return out;
}

class OutputChannelTest : public testing::PclXlStreamTest {
 protected:
  int Write(const std::vector<BYTE>& bytes) {
    return WriteStreamBytes(Channel(), static_cast<DWORD>(bytes.size()), bytes.data());
  }
};

TEST_F(OutputChannelTest, WritesThatFitWaitAndOneThatDoesNotFlushesFirstAndGoesStraightThrough) {
  // The rows sit on both sides of the 2048-byte limit, with the buffer empty, partly filled and
  // full.
  struct Case {
    size_t before;   // bytes already waiting
    size_t length;   // the write
    std::vector<DWORD> sizes;  // WritePrinter calls it causes
    DWORD fill;      // waiting afterwards
  } cases[] = {
      {2000, 48, {}, 2048},              // exactly the free space
      {2000, 49, {2000, 49}, 0},         // one byte more
      {0, 2048, {}, 2048},
      {0, 2049, {2049}, 0},              // nothing waits: no empty flush
      {2048, 1, {2048, 1}, 0},
      {10, 5000, {10, 5000}, 0},         // not split to top the buffer up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.before) + " + " + std::to_string(c.length));
    Restart();
    const std::vector<BYTE> first = Pattern(c.before, 1), second = Pattern(c.length, 2);
    if (c.before) {
      ASSERT_EQ(Write(first), static_cast<int>(c.before));
    }
    // No first block is longer than 2048 bytes, so it must still be waiting; the sizes below then
    // come from the second write alone.
    ASSERT_TRUE(WriteSizes().empty());
    EXPECT_EQ(Write(second), static_cast<int>(c.length));
    // The sizes show how the bytes were grouped, which the joined output cannot: for 10 + 5000 it
    // must be 10 and 5000, not 2048 and the rest.
    EXPECT_EQ(WriteSizes(), c.sizes);
    EXPECT_EQ(Channel()->fill, c.fill);
    // In rows such as 2000 + 48 the bytes were still waiting a moment ago, so the sizes and the
    // fill are read before this.
    EXPECT_EQ(Printed(), Concat(first, second));
  }
}

TEST_F(OutputChannelTest, AValueThatFindsTheBufferFullFlushesOnceAndFollowsInOrder) {
  // A buffer filled to the last byte has no room even for EmitByte, so each emitter must take the
  // path past the buffer.
  const std::vector<BYTE> full = Pattern(kOutputBufferSize);
  // The expected bytes are lowest first. -2.5f is 0xC0200000 as an IEEE single, hence 00 00 20 C0.
  struct Case {
    const char* name;
    int (*emit)(RenderPdev*);
    std::vector<BYTE> bytes;
  } cases[] = {
      {"byte", [](RenderPdev* p) { return EmitByte(p, 0xA5); }, Bytes({0xA5})},
      {"uint16", [](RenderPdev* p) { return EmitUInt16(p, 0x1234); }, Bytes({0x34, 0x12})},
      {"uint32", [](RenderPdev* p) { return EmitUInt32(p, 0x89ABCDEF); }, Bytes({0xEF, 0xCD, 0xAB, 0x89})},
      {"real32", [](RenderPdev* p) { return EmitReal32(p, -2.5f); }, Bytes({0x00, 0x00, 0x20, 0xC0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    ASSERT_EQ(Write(full), static_cast<int>(kOutputBufferSize));
    EXPECT_EQ(c.emit(Pdev()), 0);
    // Exactly two printer calls: the 2048 waiting bytes, then the whole value in one piece of 1, 2
    // or 4 bytes.
    EXPECT_EQ(WriteSizes(), (std::vector<DWORD>{kOutputBufferSize, static_cast<DWORD>(c.bytes.size())}));
    EXPECT_EQ(Delivered(), Concat(full, c.bytes));
    EXPECT_EQ(Channel()->fill, 0u);
  }
}

TEST_F(OutputChannelTest, AClosedChannelTakesNothing) {
  ASSERT_EQ(EmitByte(Pdev(), 1), 0);
  ASSERT_EQ(SetOutputMode(Channel(), kOutputClosed), 0);  // flushes the byte
  const BYTE b = 7;
  // Refused although the buffer is empty and has room, because the mode is tested before the fit.
  EXPECT_EQ(WriteStreamBytes(Channel(), 1, &b), -1);
  EXPECT_EQ(EmitByte(Pdev(), 1), -1);
  EXPECT_EQ(EmitUInt32(Pdev(), 1), -1);
  // -1 even with nothing waiting: the closed mode is tested before the empty buffer, which would
  // otherwise give 0.
  EXPECT_EQ(FlushStreamBuffer(Channel()), -1);
  EXPECT_EQ(Delivered(), Bytes({1}));
  // Without a channel at all.
  PclXlOutputChannel* channel = Pdev()->Output;
  Pdev()->Output = nullptr;
  EXPECT_EQ(EmitByte(Pdev(), 1), -1);
  EXPECT_EQ(WriteStreamBytes(nullptr, 1, &b), -1);
  // Put back so that the channel can again be reached through the PDEV.
  Pdev()->Output = channel;
}

TEST_F(OutputChannelTest, ZeroLengthAndMissingBytes) {
  // A length of 0 is answered before the pointer is looked at, so null is acceptable here and
  // fails in the next call.
  EXPECT_EQ(WriteStreamBytes(Channel(), 0, nullptr), 0);
  EXPECT_EQ(WriteStreamBytes(Channel(), 3, nullptr), -1);
  EXPECT_EQ(Channel()->fill, 0u);
}

TEST_F(OutputChannelTest, AFileModeWithoutAFileShowsTheMessageFailsAndEmptiesTheBuffer) {
  struct Case {
    UINT messageId;
    std::string text;
  } cases[] = {{kFormFileWriteFailureString, kFormWriteFailure}, {0, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.messageId);
    Restart();
    Channel()->messageId = c.messageId;
    // Two answers, one for the failed flush and one for the failed direct write below.
    sys_->messageBoxes().QueueReply(IDOK);
    sys_->messageBoxes().QueueReply(IDOK);
    // The switch succeeds without a file: SetOutputMode checks the mode's range, not its sink, and
    // nothing is waiting to be flushed.
    ASSERT_EQ(SetOutputMode(Channel(), kOutputFile), 0);
    // Still a success, since 100 bytes only go into the buffer. The missing file shows at the
    // flush.
    ASSERT_EQ(Write(Pattern(100)), 100);
    EXPECT_EQ(FlushStreamBuffer(Channel()), -1);
    EXPECT_EQ(Channel()->fill, 0u);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Narrow(boxes[0].text), c.text);
    EXPECT_EQ(Narrow(boxes[0].caption), kWriteFailureTitle);
    EXPECT_EQ(boxes[0].type, MB_SETFOREGROUND | MB_ICONINFORMATION);
    // A write that does not fit fails the same way, once per failed write.
    EXPECT_EQ(Write(Pattern(3000)), -1);
    // One more box, not two: the buffer was empty, so the flush ahead of the 3000 bytes had
    // nothing to write.
    EXPECT_EQ(Boxes().size(), 2u);
    EXPECT_TRUE(Delivered().empty());
  }
}

TEST_F(OutputChannelTest, AModeOutsideTheKnownOnesChangesNothing) {
  ASSERT_EQ(Write(Pattern(10)), 10);
  // Set directly, because SetOutputMode would not store it. 9 and -1 lie on either side of the
  // range 0 to 5.
  Channel()->mode = 9;
  EXPECT_EQ(SetOutputMode(Channel(), kOutputPrinter), -1);
  EXPECT_EQ(Channel()->mode, 9);
  EXPECT_EQ(Channel()->fill, 10u);
  Channel()->mode = -1;
  EXPECT_EQ(SetOutputMode(Channel(), kOutputPrinter), -1);
  EXPECT_EQ(Channel()->mode, -1);
  // The current mode is valid again, so the next refusal can come only from the requested one.
  Channel()->mode = kOutputPrinter;
  // Nor is an unknown mode taken.
  EXPECT_EQ(SetOutputMode(Channel(), 6), -1);
  EXPECT_EQ(Channel()->mode, kOutputPrinter);
  // The ten bytes still wait, which shows that the refusal comes before the flush.
  EXPECT_EQ(Channel()->fill, 10u);
  EXPECT_TRUE(WriteSizes().empty());
}

TEST_F(OutputChannelTest, ClosingWithoutAPrinterFailsButStillFlushes) {
  const std::u16string path = u"C:\\Windows\\Temp\\form.out";
  ASSERT_EQ(OpenOutputFileChannel(Channel(), path.c_str()), 0);
  ASSERT_EQ(Channel()->mode, kOutputFile);
  const std::vector<BYTE> bytes = Pattern(300);
  ASSERT_EQ(Write(bytes), 300);
  // Takes the printer away while the file is open, so the close has a file to finish but must
  // still fail.
  Channel()->printer = nullptr;
  // The file is flushed and closed before the missing printer is noticed. That early return leaves
  // mode 1 in place, so the channel still accepts the five bytes written further down.
  EXPECT_EQ(CloseOutputChannel(Channel()), -1);
  EXPECT_EQ(Channel()->fill, 0u);
  EXPECT_EQ(Channel()->file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadWholeFile(path), bytes);

  // In printer mode the flush is tried (and fails: no printer) and the
  // buffer is empty afterwards.
  ASSERT_EQ(Write(Pattern(5)), 5);
  EXPECT_EQ(CloseOutputChannel(Channel()), -1);
  // Empty although the flush failed, since the buffer is cleared whatever the sink answered.
  EXPECT_EQ(Channel()->fill, 0u);
  EXPECT_TRUE(Delivered().empty());
}

TEST_F(OutputChannelTest, ClosingWithAPrinterFlushesForgetsItAndCloses) {
  ASSERT_EQ(Write(Pattern(30)), 30);
  EXPECT_EQ(CloseOutputChannel(Channel()), 0);
  EXPECT_EQ(Channel()->mode, kOutputClosed);
  EXPECT_EQ(Channel()->printer, nullptr);
  EXPECT_EQ(Delivered(), Pattern(30));
  // The handle is its owner's: still open.
  const BYTE b = 1;
  DWORD written = 0;
  // WritePrinter takes a non-const pointer, hence the cast. Success here means the close only
  // dropped the channel's copy of the handle.
  EXPECT_TRUE(WritePrinter(job_, const_cast<BYTE*>(&b), 1, &written));
}

TEST_F(OutputChannelTest, ClosingAFileModeClosesTheFileFirst) {
  struct Case {
    int16_t mode;
    bool printer;  // the printer is given the bytes too
  } cases[] = {{kOutputFile, false}, {kOutputPrinterAndFile, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Restart();
    const std::u16string path = u"C:\\Windows\\Temp\\closing.out";
    ASSERT_EQ(OpenOutputFileChannel(Channel(), path.c_str()), 0);
    // For mode 3 this repeats the mode that opening has already set; with nothing waiting it is
    // harmless and answers 0.
    ASSERT_EQ(SetOutputMode(Channel(), c.mode), 0);
    ASSERT_EQ(Write(Pattern(70)), 70);
    EXPECT_EQ(CloseOutputChannel(Channel()), 0);
    EXPECT_EQ(Channel()->mode, kOutputClosed);
    EXPECT_EQ(Channel()->file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadWholeFile(path), Pattern(70));
    // In mode 4 the printer must hold the 70 bytes exactly once. The flush before the mode switch
    // delivers them, and the flushes after it find an empty buffer.
    EXPECT_EQ(Delivered(), c.printer ? Pattern(70) : std::vector<BYTE>{});
  }
}

TEST_F(OutputChannelTest, FileModesWriteTheFileAndThePrinterAsTheModeSays) {
  struct Case {
    int16_t mode;
    bool printer;
    bool file;
  } cases[] = {{kOutputPrinter, true, false},
               {kOutputFile, false, true},
               {kOutputPrinterAndFile, true, true},
               {kOutputFileOnly, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Restart();
    const std::u16string path = u"C:\\Windows\\Temp\\both.out";
    ASSERT_EQ(OpenOutputFileChannel(Channel(), path.c_str()), 0);
    ASSERT_EQ(SetOutputMode(Channel(), c.mode), 0);
    // The two sizes cover both routes to a sink: 40 bytes wait in the buffer, then 2500 do not
    // fit, so the 40 are flushed and the 2500 go straight through.
    const std::vector<BYTE> small = Pattern(40, 3), large = Pattern(2500, 4);
    ASSERT_EQ(Write(small), 40);
    ASSERT_EQ(Write(large), 2500);
    // Nothing is left to deliver by now, so 0 here is the answer for an empty buffer.
    ASSERT_EQ(FlushStreamBuffer(Channel()), 0);
    const std::vector<BYTE> both = Concat(small, large);
    EXPECT_EQ(Delivered(), c.printer ? both : std::vector<BYTE>{});
    // CloseOutputFile goes back to the printer.
    EXPECT_EQ(CloseOutputFile(Channel()), 0);
    EXPECT_EQ(Channel()->mode, kOutputPrinter);
    // In printer mode the file was created but given nothing, so it reads back empty.
    EXPECT_EQ(ReadWholeFile(path), c.file ? both : std::vector<BYTE>{});
    EXPECT_TRUE(Boxes().empty());
  }
}

TEST_F(OutputChannelTest, ASecondFileIsRefusedWhileOneIsOpen) {
  ASSERT_EQ(OpenOutputFileChannel(Channel(), u"C:\\Windows\\Temp\\one.out"), 0);
  HANDLE first = Channel()->file;
  EXPECT_EQ(OpenOutputFileChannel(Channel(), u"C:\\Windows\\Temp\\two.out"), -1);
  EXPECT_EQ(Channel()->file, first);
  // The second path must not exist at all: the refusal comes before the file would be created.
  EXPECT_EQ(GetFileAttributesW(u"C:\\Windows\\Temp\\two.out"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(CloseOutputFile(Channel()), 0);
}

TEST_F(OutputChannelTest, AFileThatCannotBeMadeLeavesTheModeAlone) {
  EXPECT_EQ(OpenOutputFileChannel(Channel(), u"C:\\NoSuchFolder\\x.out"), -1);
  // The failed creation returns before SetOutputMode, so the channel goes on writing to the
  // printer.
  EXPECT_EQ(Channel()->file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Channel()->mode, kOutputPrinter);
  // With no file to close this is an error, not a silent success.
  EXPECT_EQ(CloseOutputFile(Channel()), -1);
}

TEST_F(OutputChannelTest, AFailedPrinterWriteFailsWithoutAMessage) {
  FailPrinterWrites(1);
  ASSERT_EQ(Write(Pattern(10)), 10);
  // The first printer write still gets through and the second fails, as the two flush results
  // show.
  EXPECT_EQ(FlushStreamBuffer(Channel()), 0);
  ASSERT_EQ(Write(Pattern(10)), 10);
  EXPECT_EQ(FlushStreamBuffer(Channel()), -1);
  EXPECT_EQ(Channel()->fill, 0u);
  // The failed flush emptied the buffer, so this failure comes from the direct write of the 3000
  // bytes.
  EXPECT_EQ(Write(Pattern(3000)), -1);
  EXPECT_TRUE(Boxes().empty());
  // The channel stays usable.
  ASSERT_TRUE(sys_->spooler().SetDocumentFaults(printerName_, {}));
  EXPECT_EQ(EmitByte(Pdev(), 9), 0);
  // The bytes of the failed writes are gone for good; the new byte follows directly on the first
  // ten.
  EXPECT_EQ(Printed(), Concat(Pattern(10), Bytes({9})));
}

TEST_F(OutputChannelTest, PageRecordingAppendsToTheSpool) {
  // Must come before the recording mode is used, because AppendToSpool refuses a spool that is not
  // open and enabled.
  ASSERT_EQ(OpenTempFile(&Channel()->spool), 0);
  ASSERT_EQ(SetOutputMode(Channel(), kOutputPageRecording), 0);
  const std::vector<BYTE> a = Pattern(100, 5), b = Pattern(3000, 6);
  ASSERT_EQ(Write(a), 100);
  // 100 waiting bytes and 3000 new ones do not fit together, so the spool gets two appends and
  // must end at 3100 in the right order.
  ASSERT_EQ(Write(b), 3000);
  ASSERT_EQ(FlushStreamBuffer(Channel()), 0);
  EXPECT_EQ(GetTempFileSize(&Channel()->spool), 3100u);
  EXPECT_TRUE(Delivered().empty());
  std::vector<BYTE> back(3100);
  // The appends left the position at the end, where a read of 3100 bytes would be refused.
  ASSERT_EQ(SeekTempFile(&Channel()->spool, 0), 0);
  EXPECT_EQ(ReadTempFile(&Channel()->spool, back.data(), 3100), 3100);
  EXPECT_EQ(back, Concat(a, b));
  // A spool that is not open takes nothing.
  ASSERT_EQ(DeleteTempFile(&Channel()->spool), 0);
  ASSERT_EQ(Write(a), 100);
  // The write before it succeeded because it only filled the buffer. The closed spool is noticed
  // when the flush tries to append.
  EXPECT_EQ(FlushStreamBuffer(Channel()), -1);
}

// ---------------------------------------------------------------------------
// Temporary files

class TempFileTest : public testing::PclXlStreamTest {
 protected:
  void SetUp() override {
    testing::PclXlStreamTest::SetUp();
    InitTempFileState(&state_, false, module_);
    ASSERT_EQ(OpenTempFile(&state_), 0);
    // Kept apart from the state, since DeleteTempFile clears the name there and the fault needs
    // it.
    name_ = state_.name;
  }
  void TearDown() override {
    // Some tests have already deleted the file. It goes before the base tear-down, while the
    // fixture's system is still in place.
    if (state_.name[0]) DeleteTempFile(&state_);
    testing::PclXlStreamTest::TearDown();
  }
  // With `failures` 1 a retry gets through; with 0 the writes go on failing, as the two full-disk
  // tests below expect.
  void DiskFullAfter(uint64_t bytes, DWORD failures) {
    sys_->setFileWriteFault(compat::FileWriteFault{name_, bytes, failures});
  }
  int Write(const std::vector<BYTE>& bytes) {
    return WriteTempFile(&state_, bytes.data(), static_cast<DWORD>(bytes.size()));
  }

  TempFileState state_{};
  std::u16string name_;
};

// The plug-in's temporary files in the temporary folder.
int TempFilesMade() {
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW(u"C:\\Windows\\Temp\\KPP*.TMP", &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  // Starts at 1 because FindFirstFileW has already delivered the first match.
  int n = 1;
  while (FindNextFileW(find, &found)) ++n;
  FindClose(find);
  return n;
}

TEST_F(TempFileTest, AFileIsMadeUnderAUniqueNameInTheTemporaryFolder) {
  // Searching backwards from index 0 can match only at the start, so this is a prefix test; the
  // rest of the name is free.
  EXPECT_EQ(name_.rfind(u"C:\\Windows\\Temp\\KPP", 0), 0u) << Narrow(name_);
  EXPECT_EQ(state_.enabled, 1);
  EXPECT_EQ(TempFilesMade(), 1);
  ASSERT_EQ(Write(Pattern(10)), 10);
  // Opening again deletes the first one: one file, empty.
  ASSERT_EQ(OpenTempFile(&state_), 0);
  // Still one file: had the first been left behind, there would be two.
  EXPECT_EQ(TempFilesMade(), 1);
  EXPECT_EQ(GetTempFileSize(&state_), 0u);
  // Asks the file itself for its end, whereas the line above reads only the recorded size.
  EXPECT_EQ(SeekTempFileEnd(&state_), 0);
  // Copied first, because the delete clears the name in the state.
  const std::u16string second = state_.name;
  EXPECT_EQ(DeleteTempFile(&state_), 0);
  EXPECT_FALSE(GetFileAttributesW(second.c_str()) != INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(TempFilesMade(), 0);
  EXPECT_EQ(state_.name[0], 0);
  EXPECT_EQ(state_.enabled, 0);
  EXPECT_EQ(Write(Pattern(1)), -1);
  // A state with nothing open deletes nothing and succeeds.
  EXPECT_EQ(DeleteTempFile(&state_), 0);
}

TEST_F(TempFileTest, SizeFollowsTheHighestWriteAndReadsStayInsideIt) {
  ASSERT_EQ(Write(Pattern(50)), 50);
  EXPECT_EQ(GetTempFileSize(&state_), 50u);
  ASSERT_EQ(SeekTempFile(&state_, 10), 10);
  ASSERT_EQ(Write(Pattern(5, 9)), 5);
  // Bytes 10 to 14 were overwritten inside the first 50, so the size stays while the position
  // moves to 15.
  EXPECT_EQ(GetTempFileSize(&state_), 50u);
  EXPECT_EQ(state_.position, 15u);
  // 50 would be allowed as the end of the file; 51 lies past it and must leave the position alone.
  EXPECT_EQ(SeekTempFile(&state_, 51), -1);
  EXPECT_EQ(state_.position, 15u);
  BYTE buffer[64];
  EXPECT_EQ(ReadTempFile(&state_, buffer, 36), -1);  // 15 + 36 passes 50
  ASSERT_EQ(SeekTempFile(&state_, 8), 8);
  // The eight bytes from 8 to 15 cross both edges of the patch: two old, five new, one old.
  ASSERT_EQ(ReadTempFile(&state_, buffer, 8), 8);
  std::vector<BYTE> expected = Pattern(50);
  const std::vector<BYTE> patch = Pattern(5, 9);
  std::copy(patch.begin(), patch.end(), expected.begin() + 10);
  EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 8), std::vector<BYTE>(expected.begin() + 8, expected.begin() + 16));
  EXPECT_EQ(SeekTempFileEnd(&state_), 50);
  EXPECT_EQ(FlushTempFile(&state_), 0);
  // The length is tested before the pointer, so the null that an empty vector may hand over does
  // no harm.
  EXPECT_EQ(Write({}), 0);
}

TEST_F(TempFileTest, AFullDiskAsksAndOkWritesTheRestFromWhereItBelongs) {
  ASSERT_EQ(Write(Pattern(4)), 4);
  DiskFullAfter(6, 1);  // room is made after the first failure
  // One answer for one failure: the loop then writes the remainder and asks nothing more.
  sys_->messageBoxes().QueueReply(IDOK);
  const std::vector<BYTE> bytes = Pattern(20, 7);
  EXPECT_EQ(Write(bytes), 20);
  EXPECT_EQ(Boxes().size(), 1u);
  // 4 + 20 is 24. A retry that began again without moving on would count the bytes of the first
  // attempt twice.
  EXPECT_EQ(state_.position, 24u);
  EXPECT_EQ(GetTempFileSize(&state_), 24u);
  EXPECT_EQ(state_.enabled, 1);
  std::vector<BYTE> back(24);
  ASSERT_EQ(SeekTempFile(&state_, 0), 0);
  ASSERT_EQ(ReadTempFile(&state_, back.data(), 24), 24);
  // Compares the contents too, since the right size alone would not show a remainder written at
  // the wrong place.
  EXPECT_EQ(back, Concat(Pattern(4), bytes));
}

TEST_F(TempFileTest, CancelDisablesTheFile) {
  DiskFullAfter(3, 0);
  // The answers are used in order: the first failure is retried, the retry fails as well, and the
  // second box ends the write.
  sys_->messageBoxes().QueueReply(IDOK);
  sys_->messageBoxes().QueueReply(IDCANCEL);
  EXPECT_EQ(Write(Pattern(10)), -1);
  EXPECT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(state_.enabled, 0);
  // Refused at the start by the disabled state, so no further dialog answer is needed.
  EXPECT_EQ(Write(Pattern(1)), -1);
  EXPECT_EQ(FlushTempFile(&state_), -1);
  EXPECT_EQ(Boxes().size(), 2u);  // a disabled file asks nothing
}

TEST_F(TempFileTest, TheRetryDialogNamesTheDriveOfTheFile) {
  struct Case {
    std::u16string name;
    std::string format;  // string 4124; none when empty
    std::string text;
  } cases[] = {
      {u"C:\\Windows\\Temp\\KPP1.TMP", "",
       "Unable to write to print file. \nCheck that you have sufficient disk space on C drive. \n\n"
       "Click \"OK\" to try again or \n\"Cancel\" to stop printing."},
      {u"d:\\spool\\KPP2.TMP", "Drive %c: is full", "Drive D: is full"},
      {u"\\\\server\\share\\KPP3.TMP", "Drive [%c] is full", "Drive [ ] is full"},
      {u"KPP4.TMP", "Drive [%c] is full", "Drive [ ] is full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.name));
    Restart();
    static int modules = 0;
    // The counter gives each case its own module path, ending in kpretrya, kpretryb and so on, so
    // one case's strings cannot serve another.
    const std::u16string path = u"C:\\Windows\\System32\\kpretry" + std::u16string(1, static_cast<char16_t>(u'a' + modules++)) + u".dll";
    // An empty format adds no string 4124, so LoadStringW finds nothing and the built-in text is
    // used.
    HMODULE module = AddStringsModule(path, c.format.empty() ? "" : "4124 \"" + c.format + "\"\n");
    TempFileState state{};
    InitTempFileState(&state, false, module);
    // The name is written in directly, NUL included. AskRetryWrite only reads it, so the file need
    // not exist.
    std::char_traits<char16_t>::copy(state.name, c.name.c_str(), c.name.size() + 1);
    sys_->messageBoxes().QueueReply(IDCANCEL);
    EXPECT_EQ(AskRetryWrite(&state), IDCANCEL);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Narrow(boxes[0].text), c.text);
    // The caption is expected even in the case without a format string, as the two are loaded
    // separately.
    EXPECT_EQ(Narrow(boxes[0].caption), kRetryCaption);
    EXPECT_EQ(boxes[0].type, MB_SETFOREGROUND | MB_ICONINFORMATION | MB_OKCANCEL);
    FreeLibrary(module);
  }
  EXPECT_EQ(AskRetryWrite(nullptr), IDCANCEL);
}

// ---------------------------------------------------------------------------
// The record table

TEST(ByteBufferTest, GrowingKeepsTheRecordsAndAddsZeroedOnes) {
  ByteBuffer buffer{};
  ASSERT_EQ(InitByteBuffer(&buffer, 12, 2), 0);
  EXPECT_EQ(buffer.capacity, 2);
  EXPECT_EQ(buffer.growthStep, 2);
  // Two records of 12 bytes make 24, filled with 1 to 24. None is zero, so a lost byte cannot pass
  // for a fresh one.
  for (int i = 0; i < 24; ++i) buffer.records[i] = static_cast<BYTE>(i + 1);
  ASSERT_EQ(GrowByteBuffer(&buffer), 0);
  EXPECT_EQ(buffer.capacity, 4);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(buffer.records[i], i + 1);
  // Growing from two to four records doubles the table to 48 bytes; the upper half must be zero
  // without having been written.
  for (int i = 24; i < 48; ++i) EXPECT_EQ(buffer.records[i], 0);
  FreeByteBuffer(&buffer);
  EXPECT_EQ(buffer.records, nullptr);
  EXPECT_EQ(buffer.capacity, 0);
  EXPECT_EQ(buffer.recordSize, 0);
}

TEST(ByteBufferTest, ACapacityPastSixteenBitsIsRefused) {
  ByteBuffer buffer{};
  ASSERT_EQ(InitByteBuffer(&buffer, 1, 40000), 0);
  // 40000 + 40000 is 80000, past 65535. Cut to 16 bits it would be 14464, smaller than the table
  // already is.
  EXPECT_EQ(GrowByteBuffer(&buffer), -1);
  // The refusal comes before the allocation, so the old table stays whole and still has to be
  // freed.
  EXPECT_EQ(buffer.capacity, 40000);
  FreeByteBuffer(&buffer);
}

}  // namespace
}  // namespace render
