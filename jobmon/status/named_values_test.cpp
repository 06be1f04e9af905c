/*
 * Checks GetPrinterDataFromPort from the caller's side: values asked for by name, port control
 * codes, and PJL queries to a simulated device. NamedValueTest::Ask fills a buffer with a known
 * byte, makes the call and keeps buffer, last error and returned size for the checks after it, so
 * a further Ask replaces the previous answer. A delivered named value still comes with FALSE and
 * ERROR_INVALID_PARAMETER, so the tests judge by the bytes and the size. The derived fixtures add
 * a queued spooler job with a status manager, or a device on loopback that answers over the back
 * channel.
 */
#include "jobmon/status/named_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "compat/kernel.h"
#include "compat/registry.h"
#include "compat/testing/registry.h"
#include "compat/testing/spooler.h"
#include "compat/timeapi.h"
#include "host/standin/device_sim.h"
#include "jobmon/port/job_path.h"
#include "jobmon/port/port_data.h"
#include "jobmon/testing/port_fixture.h"
#include "jobmon/registry_keys.h"
#include "jobmon/status/device_config.h"
#include "jobmon/status/job_list.h"
#include "jobmon/testing/status_block_helpers.h"
#include "jobmon/status/status_variables.h"
#include "jobmon/testing/fake_qstatmgr.h"

namespace jobmon::testing {
namespace {

// PJL's Universal Exit Language sequence, nine bytes long. The hex escape ends by itself at the
// percent sign, which is no hex digit.
const std::string kUel = "\x1B%-12345X";
// Prefilled into the output, so that a byte the monitor left alone can be told from one it set to
// zero.
constexpr BYTE kFill = 0xAB;
constexpr DWORD kUntouched = 0xA5A5A5A5u;

// The value name of "GetPJL:" with `command` as 8-bit text after it.
std::u16string PjlName(const std::string& command) {
  std::u16string name = u"GetPJL:";
  // Room for the bytes and at least one whole zero unit, whatever the length. The 12 bytes of
  // "@PJL INFO ID" get (12 + 2) / 2 + 1 = 8 units, or 16 bytes with four zeros at the end; 13
  // bytes also get 8 units and keep three.
  std::u16string tail((command.size() + 2) / 2 + 1, u'\0');
  std::memcpy(tail.data(), command.data(), command.size());
  return name + tail;
}

// A registered printer of the supported model on "USB001", and helpers to
// ask the monitor for named values.
class NamedValueTest : public PortTest {
 protected:
  void SetUp() override {
    // The printer must be registered on the port before a test opens that port under the printer's
    // name.
    ASSERT_TRUE(sys_.AddPrinter(u"Printer A", u"KP Sendrix TR718 d PCL 6", u"USB001"));
    std::u16string key = kMonitorPrintersKey;
    // The registry key carries the model name without the leading "KP " of the driver name above.
    ASSERT_TRUE(sys_->registry().CreateKey(HKEY_LOCAL_MACHINE, key + u"\\Sendrix TR718 d PCL 6\\Status Variables"));
  }

  // A port whose device answers `deviceId` (none when empty).
  HANDLE OpenFilePort(const std::u16string& name = u"USB001", const std::string& deviceId = "",
                      const std::u16string& printer = u"Printer A") {
    // What the port writes lands in a host file named after the port, which DeviceFile reads back.
    ports_.AddFilePort(name, sys_.Host(u"C:\\" + name + u".prn"));
    if (!deviceId.empty()) ports_.SetDeviceId(name, deviceId);
    return Open(name, printer);
  }
  std::string DeviceFile(const std::u16string& name = u"USB001") {
    return compat::testing::ReadHostFile(sys_.Host(u"C:\\" + name + u".prn"));
  }

  // Asks `name` with an output of `size` bytes (filled with kFill first);
  // the answer is in out_, the last error in error_, the returned size in
  // returned_ (kUntouched when the monitor left it).
  BOOL Ask(HANDLE h, std::u16string name, DWORD size, bool nullOut = false) {
    // Size 0 is a size query; the buffer still gets one byte so that data() points at something.
    // Long and DwordAt copy four bytes unchecked, so they need an Ask of at least that size before
    // them.
    out_.assign(std::max<DWORD>(size, 1), kFill);
    returned_ = kUntouched;
    const BOOL r = GetPrinterDataFromPort(h, 0, name.data(), nullptr, 0,
                                          nullOut ? nullptr : reinterpret_cast<LPWSTR>(out_.data()), size, &returned_);
    // Read directly after the call, before another API call can replace the last error.
    error_ = GetLastError();
    return r;
  }
  LONG Long() const {
    LONG v;
    std::memcpy(&v, out_.data(), sizeof v);
    return v;
  }
  DWORD DwordAt(size_t at) const {
    DWORD v;
    std::memcpy(&v, out_.data() + at, sizeof v);
    return v;
  }
  // Looks at no more than the buffer holds, so a larger `n` is no overrun.
  bool Untouched(size_t n) const {
    return std::all_of(out_.begin(), out_.begin() + std::min(n, out_.size()), [](BYTE b) { return b == kFill; });
  }

  std::vector<BYTE> out_;
  DWORD returned_ = 0;
  DWORD error_ = 0;
};

// A four-byte answer sets the returned size to 4 both on delivery and when the buffer is short or
// missing. The last error tells these apart: ERROR_INVALID_PARAMETER with the value,
// ERROR_INSUFFICIENT_BUFFER without it. An unknown name leaves the returned size alone.
TEST_F(NamedValueTest, IsWakeupAndTheBufferRules) {
  HANDLE h = OpenFilePort();
  ASSERT_NE(h, nullptr);
  struct Case {
    const char* what;
    std::u16string name;
    DWORD size;
    bool nullOut;
    DWORD error;
    DWORD returned;
    bool answered;  // out holds 330
  };
  // "IsWakeupNow" is there to show that the whole name is compared: a prefix match would answer it
  // like "IsWakeup". The three-byte case shows that a short buffer gets no part of the number.
  const Case cases[] = {
      {"four bytes", u"IsWakeup", 4, false, ERROR_INVALID_PARAMETER, 4, true},
      {"a larger buffer", u"IsWakeup", 16, false, ERROR_INVALID_PARAMETER, 4, true},
      {"three bytes", u"IsWakeup", 3, false, ERROR_INSUFFICIENT_BUFFER, 4, false},
      {"no buffer", u"IsWakeup", 4, true, ERROR_INSUFFICIENT_BUFFER, 4, false},
      {"a longer name", u"IsWakeupNow", 4, false, ERROR_INVALID_PARAMETER, kUntouched, false},
      {"an unknown name", u"NoSuchValue", 4, false, ERROR_INVALID_PARAMETER, kUntouched, false},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Ask(h, c.name, c.size, c.nullOut)) << c.what;
    EXPECT_EQ(error_, c.error) << c.what;
    EXPECT_EQ(returned_, c.returned) << c.what;
    if (c.answered)
      EXPECT_EQ(Long(), kIsWakeupAnswer) << c.what;
    else
      EXPECT_TRUE(Untouched(c.size)) << c.what;
  }
  // With no port, name, output or size pointer the call must fail cleanly instead of following one
  // of the nulls.
  EXPECT_FALSE(GetPrinterDataFromPort(nullptr, 0, nullptr, nullptr, 0, nullptr, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(NamedValueTest, WakeUpAndStopPollingToggleThePollingRequest) {
  HANDLE h = OpenFilePort();
  ASSERT_NE(h, nullptr);
  PortContext& port = Ctx(h);
  // Set beforehand, so that the last check of the test proves that "Wake Up" cleared it.
  port.state.Set(kPortTerminateManager);
  struct Step {
    std::u16string name;
    LONG answer;
    BOOL pollingAfter;
  };
  // The steps share one port and build on each other. Stopping is refused while nothing was
  // requested, the first "Wake Up" is done and sets the request, the second is refused because it
  // is already set; the next stop clears it and the one after is refused again.
  const Step steps[] = {
      {u"Stop Polling", kNamedValueRefused, FALSE}, {u"Wake Up", kNamedValueDone, TRUE},
      {u"Wake Up", kNamedValueRefused, TRUE},       {u"Stop Polling", kNamedValueDone, FALSE},
      {u"Stop Polling", kNamedValueRefused, FALSE},
  };
  for (const Step& s : steps) {
    EXPECT_FALSE(Ask(h, s.name, 4));
    EXPECT_EQ(error_, ERROR_INVALID_PARAMETER);
    EXPECT_EQ(returned_, 4u);
    EXPECT_EQ(Long(), s.answer);
    EXPECT_EQ(port.poll.wakeUpRequest, s.pollingAfter);
  }
  // "Wake Up" lets the status manager be bound again.
  EXPECT_FALSE(port.state.Has(kPortTerminateManager));
}

TEST_F(NamedValueTest, WakeUpOnALocalPortEndsAtOnce) {
  HANDLE h = OpenFilePort(u"LPT1:");
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(Ctx(h).endpoint.kind & kKindLocal);
  // Asked twice, because a request left standing by the first call would show as a refusal of the
  // second, as it does on the USB port.
  for (int i = 0; i < 2; ++i) {
    Ask(h, u"Wake Up", 4);
    EXPECT_EQ(Long(), kNamedValueDone);
    EXPECT_FALSE(Ctx(h).poll.wakeUpRequest);
  }
}

TEST_F(NamedValueTest, SuspendStopsARunningPollThread) {
  HANDLE h = OpenFilePort();
  ASSERT_NE(h, nullptr);
  PortContext& port = Ctx(h);

  // Without a poll thread there is nothing to stop.
  Ask(h, u"Suspend", 4);
  EXPECT_EQ(Long(), kNamedValueDone);
  EXPECT_FALSE(port.poll.suspendRequest);

  // A stand-in of the poll thread: woken, it sees the request and stops.
  port.poll.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ASSERT_NE(port.poll.wake, nullptr);
  ResetEvent(port.poll.stopped);
  // Set before the thread starts and before the ask: without this flag "Suspend" finds nothing to
  // stop and leaves no request, as the first part of the test shows.
  port.poll.state.Set(kPollRunning);
  bool sawRequest = false;
  std::thread poller([&] {
    if (WaitForSingleObject(port.poll.wake, INFINITE) == WAIT_OBJECT_0) sawRequest = port.poll.suspendRequest;
    port.poll.state.Clear(kPollRunning);
    SetEvent(port.poll.stopped);
  });
  Ask(h, u"Suspend", 4);
  // `sawRequest` is a plain bool written by the other thread; only the join makes reading it here
  // well defined.
  poller.join();
  EXPECT_EQ(Long(), kNamedValueDone);
  EXPECT_TRUE(sawRequest);
  EXPECT_FALSE(port.poll.state.Has(kPollRunning));

  // With a job active the same request is refused. The mark is taken back at the end, so that
  // closing the port does not meet a job that never was.
  port.job.state.Set(kJobActive);
  Ask(h, u"Suspend", 4);
  EXPECT_EQ(Long(), kNamedValueRefused);
  port.job.state.Clear(kJobActive);
}

// The device configuration of a device with a bypass tray and tray 2
// (letter and A4), duplex unit, hard disk and RAM disk, 128 MB.
std::string ConfiguredDevice(uint8_t memory = 4) {
  StatusBlockBuilder b;
  // The byte at 14 counts memory in steps of 32 MB: the default 4 gives the 128 MB expected below,
  // 8 gives 256 and 2 gives 64.
  b.U8(14, memory).U16(42, 0x4000 | 0x1000 | (3 << 7) | 6).U16(54, 0x8000 | 0x3000 | 28).U16(68, 0x4007);
  return b.DeviceId();
}

TEST_F(NamedValueTest, InputTraysAsTheUserInterfaceReadsThem) {
  HANDLE h = OpenFilePort(u"USB001", ConfiguredDevice());
  ASSERT_NE(h, nullptr);

  // The size query.
  EXPECT_FALSE(Ask(h, u"LM_InputTray", 0));
  EXPECT_EQ(error_, ERROR_INSUFFICIENT_BUFFER);
  // A count of four bytes, then 32 bytes for each tray: two trays make 68.
  EXPECT_EQ(returned_, 4u + 32 * 2);

  // `returned_` is passed by value, so the 68 of the size query still reaches the call although
  // Ask then overwrites the member with kUntouched.
  EXPECT_FALSE(Ask(h, u"LM_InputTray", returned_));
  EXPECT_EQ(error_, ERROR_INVALID_PARAMETER);
  // Unlike "IsWakeup", a delivered tray list does not report its size; the caller has it from the
  // size query.
  EXPECT_EQ(returned_, kUntouched);
  EXPECT_EQ(DwordAt(0), 2u);
  // Record 0, the bypass tray: kind 5, media type 3, 279.4 x 215.9 mm.
  EXPECT_EQ(DwordAt(4), 1u);
  // Record 0 begins after the count, at offset 4, so an offset here is four more than the offset
  // in the record. The two lengths at 24 and 28 are in tenths of a millimetre: 2794 is 279.4 mm.
  EXPECT_EQ(DwordAt(8), 5u);
  EXPECT_EQ(DwordAt(16), 3u);
  EXPECT_EQ(DwordAt(24), 2794u);
  EXPECT_EQ(DwordAt(28), 2159u);

  // A buffer larger than the value: the rest is not written.
  EXPECT_FALSE(Ask(h, u"LM_InputTray", 200));
  EXPECT_TRUE(std::all_of(out_.begin() + 72, out_.end(), [](BYTE b) { return b == kFill; }));
}

TEST_F(NamedValueTest, DeviceValuesHaveTheirSizesAndBytes) {
  HANDLE h = OpenFilePort(u"USB001", ConfiguredDevice());
  ASSERT_NE(h, nullptr);
  struct Case {
    std::u16string name;
    DWORD size;
    DWORD value;  // the value's little-endian number (not for LM_SysName)
  };
  const Case cases[] = {
      {u"LM_MemorySizeInMByte", 4, 128}, {u"LM_MemorySizeInKByte", 4, 131072}, {u"LM_HardDisk", 2, 1},
      {u"LM_RamDisk", 2, 1},             {u"LM_DuplexModule", 2, 1},           {u"LM_Finisher", 2, 0},
  };
  // Each value is asked for twice: with no room, to get its size, and with eight bytes, more than
  // any of them needs, to see that nothing is written behind it.
  for (const Case& c : cases) {
    Ask(h, c.name, 0);
    EXPECT_EQ(error_, ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(returned_, c.size);
    Ask(h, c.name, 8);
    EXPECT_EQ(error_, ERROR_INVALID_PARAMETER);
    DWORD v = 0;
    // `v` starts at zero and only the value's own bytes are copied in, so that two-byte and
    // four-byte values compare as the same kind of number. The two memory sizes must agree: 128 *
    // 1024 = 131072.
    std::memcpy(&v, out_.data(), c.size);
    EXPECT_EQ(v, c.value);
    EXPECT_TRUE(std::all_of(out_.begin() + c.size, out_.end(), [](BYTE b) { return b == kFill; }));
  }
  Ask(h, u"LM_SysName", 32);
  // The buffer was filled with kFill, so this string ends after its 15 characters only if the
  // monitor wrote the terminating zero.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out_.data())), "Sendrix TR718 d");
  // A smaller buffer takes what fits.
  Ask(h, u"LM_SysName", 4);
  // Four bytes leave no room for a terminator, hence the explicit length. The name is cut without
  // an ERROR_INSUFFICIENT_BUFFER, unlike the fixed-size values.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out_.data()), 4), "Send");
  EXPECT_EQ(returned_, kUntouched);
}

TEST_F(NamedValueTest, SilentDeviceAnswersMinusOne) {
  HANDLE h = OpenFilePort();  // no device ID: the device does not answer
  ASSERT_NE(h, nullptr);
  // Both a text and a record list turn into the four-byte number -1 when the device is silent, and
  // here the returned size is set, to 4. A reader has to look for that before it takes the bytes
  // for a name or a count.
  for (const char16_t* name : {u"LM_SysName", u"LM_InputTray"}) {
    EXPECT_FALSE(Ask(h, name, 32));
    EXPECT_EQ(Long(), -1);
    EXPECT_EQ(returned_, 4u);
    EXPECT_EQ(error_, ERROR_INVALID_PARAMETER);
  }
  EXPECT_TRUE(Ctx(h).device.state.Has(kDeviceSilent));
}

TEST_F(NamedValueTest, ValuesAreReadAgainOnceASecondOld) {
  HANDLE h = OpenFilePort(u"USB001", ConfiguredDevice(4));
  ASSERT_NE(h, nullptr);
  Ask(h, u"LM_MemorySizeInMByte", 4);
  EXPECT_EQ(DwordAt(0), 128u);
  ports_.SetDeviceId(u"USB001", ConfiguredDevice(8));
  // Tests both sides of the age limit: one millisecond before it the old 128 still comes back, and
  // at the limit the new 256. The read in between must not restart the age, or the last one would
  // give 128 too.
  Sleep(kLmValueMaxAgeMs - 1);
  Ask(h, u"LM_MemorySizeInMByte", 4);
  EXPECT_EQ(DwordAt(0), 128u);  // still fresh
  Sleep(1);
  Ask(h, u"LM_MemorySizeInMByte", 4);
  EXPECT_EQ(DwordAt(0), 256u);
}

TEST_F(NamedValueTest, EachPortAnswersForItsOwnDevice) {
  ASSERT_TRUE(sys_.AddPrinter(u"Printer B", u"KP Sendrix TR718 d PCL 6", u"USB002"));
  HANDLE a = OpenFilePort(u"USB001", ConfiguredDevice(4));
  HANDLE b = OpenFilePort(u"USB002", ConfiguredDevice(2), u"Printer B");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // The order matters. Port B is read after port A, so a value kept in common would hold B's 2 *
  // 32 = 64 when A is asked again; A must still answer its own 4 * 32 = 128.
  Ask(a, u"LM_MemorySizeInMByte", 4);
  Ask(b, u"LM_MemorySizeInMByte", 4);  // port B applied a status block last
  EXPECT_EQ(DwordAt(0), 64u);
  Ask(a, u"LM_MemorySizeInMByte", 4);
  EXPECT_EQ(DwordAt(0), 128u);
}

TEST_F(NamedValueTest, InputTrayOfAPortThatNeverBoundHasAllFiveRecords) {
  HANDLE h = OpenFilePort(u"LPT1:");  // not bidirectional: no status block ever
  ASSERT_NE(h, nullptr);
  Ask(h, u"LM_InputTray", 0);
  EXPECT_EQ(error_, ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(returned_, kLmInputTrayUnboundSize);
  // 4 + 5 * 32 = 164: without a status block to tell which trays exist, the size covers all five
  // records.
  EXPECT_EQ(kLmInputTrayUnboundSize, 164u);
}

// Control codes.

class ControlCodeTest : public NamedValueTest {
 protected:
  void SetUp() override {
    // The base comes first, since it registers the printer that the job is added to.
    NamedValueTest::SetUp();
    compat::SpoolerJob job;
    job.document = u"doc";
    job.userName = u"alice";
    jobId_ = sys_->spooler().AddJob(u"Printer A", job);
    h_ = OpenFilePort(u"USB001", ConfiguredDevice());
    ASSERT_NE(h_, nullptr);
  }
  // Takes the data by value because WritePort wants a pointer to writable bytes.
  void StartJob(std::string data) {
    std::u16string printer = u"Printer A", doc = u"doc", type = u"RAW";
    DOC_INFO_1W info{doc.data(), nullptr, type.data()};
    ASSERT_TRUE(StartDocPort(h_, printer.data(), jobId_, 1, reinterpret_cast<LPBYTE>(&info)));
    // Without the bidirectional path the cancel tests would not exercise the handling they check,
    // so the helper stops here.
    ASSERT_TRUE(Ctx(h_).job.bidiPath);
    size_t at = 0;
    // A write may take only part of the data, so the loop goes on from what was taken. The limit
    // of 100 calls keeps a port that accepts nothing from hanging the test; the check after the
    // loop then reports the shortfall.
    for (int calls = 0; at < data.size() && calls < 100; ++calls) {
      DWORD written = 0;
      ASSERT_TRUE(WritePort(h_, reinterpret_cast<BYTE*>(data.data() + at), data.size() - at, &written));
      at += written;
    }
    ASSERT_EQ(at, data.size());
  }
  bool PortMonitorAsked(DWORD code) {
    // The recorded call holds the code as a decimal number. A test that looks for a missing call
    // clears the records first if earlier calls could match.
    const std::string line = "GetPrinterDataFromPort USB001 " + std::to_string(code);
    const auto calls = ports_.Calls();
    return std::find(calls.begin(), calls.end(), line) != calls.end();
  }
  size_t Commands(DWORD command) {
    auto p = sys_->spooler().FindPrinter(u"Printer A");
    // Counts the command for this fixture's job only, so commands for other jobs of the printer do
    // not disturb the result.
    return std::count_if(p->jobCommands.begin(), p->jobCommands.end(), [&](const compat::SpoolerJobCommand& c) {
      return c.jobId == jobId_ && c.command == command;
    });
  }

  FakeQstatmgr statusManager_{sys_};  // the printer's manager binds: the job takes the bidirectional path
  HANDLE h_ = nullptr;
  DWORD jobId_ = 0;
};

TEST_F(ControlCodeTest, CancelOfAPostScriptJobEndsItWithCtrlDAndTheTrailer) {
  const std::string job = "%!PS-Adobe-3.0\n/Helvetica findfont 12 scalefont setfont\n";
  StartJob(job);
  ASSERT_TRUE(Ctx(h_).job.framing.isPostScript);
  // Copied before the cancel, so that the expected trailer does not depend on what the cancel
  // leaves in the job's framing.
  const std::string jcid = Ctx(h_).job.framing.jcid;
  ASSERT_FALSE(jcid.empty());
  ports_.ClearRecords();
  DWORD returned = 0;
  // The result is FALSE although the cancel is carried out; the job state, the spooler command and
  // the device data below are the evidence.
  EXPECT_FALSE(GetPrinterDataFromPort(h_, kControlJobCancel, nullptr, nullptr, 0, nullptr, 0, &returned));
  EXPECT_FALSE(PortMonitorAsked(kControlJobCancel));
  EXPECT_TRUE(JobStatusOf(Ctx(h_)) & kJobStatusStopped);
  EXPECT_TRUE(Ctx(h_).job.state.Has(kJobCanceled));
  EXPECT_EQ(Ctx(h_).jobHead, nullptr);
  EXPECT_EQ(Commands(JOB_CONTROL_DELETE), 1u);
  ASSERT_TRUE(EndDocPort(h_));
  const std::string device = DeviceFile();
  // Ctrl-D ends the PostScript job, the UEL returns the device to PJL, and the EOJ line names the
  // job by its `jcid`. The comparison is with the very end of the data, so nothing may follow the
  // closing UEL.
  const std::string tail = "\x04" + kUel + "@PJL EOJ NAME=\"" + jcid + "\"\r\n" + kUel;
  ASSERT_GE(device.size(), tail.size());
  EXPECT_EQ(device.substr(device.size() - tail.size()), tail);
  EXPECT_NE(device.find(job), std::string::npos);
  // The trailer is written once.
  EXPECT_EQ(device.find("@PJL EOJ"), device.rfind("@PJL EOJ"));
}

TEST_F(ControlCodeTest, CancelOfAnotherJobWritesNoTrailer) {
  // The same cancel for a PCL XL job: the job list is emptied as well, but neither the cancel nor
  // EndDocPort may add an EOJ line.
  StartJob(kUel + "@PJL ENTER LANGUAGE=PCLXL\r\n\xC0\x01PAGEDATA");
  EXPECT_FALSE(GetPrinterDataFromPort(h_, kControlJobCancel, nullptr, nullptr, 0, nullptr, 0, nullptr));
  EXPECT_EQ(Ctx(h_).jobHead, nullptr);
  ASSERT_TRUE(EndDocPort(h_));
  EXPECT_EQ(DeviceFile().find("@PJL EOJ"), std::string::npos);
}

TEST_F(ControlCodeTest, ResetStaysWithTheMonitorAndMarksTheUsbPort) {
  BYTE reset = 1;
  // The reset code brings one byte of input and no output. It must be handled without being passed
  // on, leaving the port marked and the job canceled.
  EXPECT_FALSE(GetPrinterDataFromPort(h_, IOCTL_PAR_SET_INFORMATION, nullptr, reinterpret_cast<LPWSTR>(&reset), 1,
                                      nullptr, 0, nullptr));
  EXPECT_FALSE(PortMonitorAsked(IOCTL_PAR_SET_INFORMATION));
  EXPECT_TRUE(Ctx(h_).device.usbResetMark);
  EXPECT_TRUE(Ctx(h_).job.state.Has(kJobCanceled));
}

TEST_F(ControlCodeTest, OtherCodesGoToThePortMonitor) {
  char id[2048] = {};
  DWORD returned = 0;
  ASSERT_TRUE(GetPrinterDataFromPort(h_, IOCTL_PAR_QUERY_DEVICE_ID, nullptr, nullptr, 0, reinterpret_cast<LPWSTR>(id),
                                     sizeof id, &returned));
  // `returned` is the length of the ID without a terminator, so it can bound the string.
  EXPECT_EQ(std::string(id, returned), ConfiguredDevice());
  // The document the control opened stays open.
  EXPECT_TRUE(Ctx(h_).state.Has(kPortDocOpen));

  // In memory-flow mode, while the device takes data, the port monitor is
  // not asked.
  ports_.ClearRecords();
  Ctx(h_).device.portMode |= kPortModeMemoryFlow;
  Ctx(h_).device.takeData = TRUE;
  returned = 0;
  EXPECT_TRUE(GetPrinterDataFromPort(h_, IOCTL_PAR_QUERY_DEVICE_ID, nullptr, nullptr, 0,
                                     reinterpret_cast<LPWSTR>(id), sizeof id, &returned));
  // The call succeeds with a returned size of 1, so a caller cannot take TRUE alone as a sign that
  // an ID was delivered.
  EXPECT_EQ(returned, 1u);
  EXPECT_FALSE(PortMonitorAsked(IOCTL_PAR_QUERY_DEVICE_ID));
}

TEST_F(ControlCodeTest, CancelAfterAFailedUsbWriteSendsTheJobTailAgain) {
  struct Case {
    const char* what;
    DWORD lastWriteError;
    bool rewritten;
  };
  const Case cases[] = {
      {"a write that timed out", ERROR_TIMEOUT, true},
      {"a write the user canceled", ERROR_CANCELLED, false},
  };
  for (const Case& c : cases) {
    HANDLE h = OpenFilePort(u"USB002", ConfiguredDevice());
    ASSERT_NE(h, nullptr);
    PortContext& port = Ctx(h);
    // 80 bytes in two different halves, so that a tail sent only in part or in the wrong order
    // does not compare equal.
    const std::string tail = std::string(40, 'T') + std::string(40, 'U');
    std::memcpy(port.job.output.lastBytesSent, tail.data(), tail.size());
    // Sets up the state of a failed USB write by hand; the error code alone decides whether the
    // cancel sends the tail again.
    port.job.output.writeFailed = TRUE;
    port.job.output.lastWriteError = c.lastWriteError;
    EXPECT_FALSE(GetPrinterDataFromPort(h, kControlJobCancel, nullptr, nullptr, 0, nullptr, 0, nullptr)) << c.what;
    // Demands a cleared failure mark only where the tail was sent again.
    EXPECT_FALSE(port.job.output.writeFailed && c.rewritten) << c.what;
    Close(h);  // the document the control opened ends with the port
    EXPECT_EQ(DeviceFile(u"USB002"), c.rewritten ? tail : "") << c.what;
    // Both cases use the same device file, so what the first one wrote has to go before the second
    // expects an empty file.
    std::filesystem::remove(sys_.Host(u"C:\\USB002.prn"));
  }
}

TEST(FramePjlQueryCommand, AcceptsOneCleanPjlLine) {
  struct Case {
    std::string in;
    bool ok;
    std::string line;  // between the UELs, without CR LF
  };
  // One line is accepted with or without CR LF or a lone LF, and with one UEL on either side. A
  // second line, a lone CR, control characters and lower case are refused, while a byte such as E9
  // passes. "@PJL COMMENT " has 13 characters, so kMaxPjlQueryLine - 13 fillers just reach the
  // limit and one more exceeds it.
  const Case cases[] = {
      {"@PJL INFO ID", true, "@PJL INFO ID"},
      {"@PJL INFO ID\r\n", true, "@PJL INFO ID"},
      {"@PJL INFO ID\n", true, "@PJL INFO ID"},
      {kUel + "@PJL INQUIRE COPIES\r\n" + kUel, true, "@PJL INQUIRE COPIES"},
      {"@PJL", true, "@PJL"},
      {"@PJL SET JOBNAME=\"caf\xE9\"", true, "@PJL SET JOBNAME=\"caf\xE9\""},
      {"", false, ""},
      {"PJL INFO ID", false, ""},
      {"@PJLX INFO", false, ""},
      {"@pjl info id", false, ""},
      {"@PJL INFO ID\r\n@PJL RESET", false, ""},
      {"@PJL INFO ID\r", false, ""},
      {"@PJL INFO\tID", false, ""},
      {"@PJL INFO ID\r\n\r\n", false, ""},
      {"@PJL ENTER LANGUAGE=PCL\r\n" + kUel + "\x1B" "E", false, ""},
      {kUel + kUel + "@PJL INFO ID", false, ""},
      {"@PJL INFO ID\x7F", false, ""},
      {"@PJL COMMENT " + std::string(kMaxPjlQueryLine - 13, 'x'), true, "@PJL COMMENT " + std::string(kMaxPjlQueryLine - 13, 'x')},
      {"@PJL COMMENT " + std::string(kMaxPjlQueryLine - 12, 'x'), false, ""},
  };
  for (const Case& c : cases) {
    // A refused command must leave the output string as it was, which this text makes visible.
    std::string framed = "unchanged";
    EXPECT_EQ(FramePjlQueryCommand(c.in, &framed), c.ok) << c.in;
    EXPECT_EQ(framed, c.ok ? kUel + c.line + "\r\n" + kUel : "unchanged") << c.in;
  }
}

// Queries over the back channel of a device on loopback.
class BackChannelTest : public NamedValueTest {
 protected:
  void SetUp() override {
    NamedValueTest::SetUp();
    std::string error;
    // The simulator has to run before the port is added, because the port is given the number it
    // listens on.
    ASSERT_TRUE(device_.Start(&error)) << error;
    device_.SetPjlAnswers(true);
    ports_.AddDevicePort(u"USB001", "127.0.0.1", device_.port());
    ports_.SetDeviceId(u"USB001", ConfiguredDevice());
    h_ = Open(u"USB001");
    ASSERT_NE(h_, nullptr);
  }
  kphost::DeviceSimulator device_;
  HANDLE h_ = nullptr;
};

TEST_F(BackChannelTest, ServiceTagComesFromTheDevice) {
  device_.SetServiceTag("7KQ2P9XEXTRA");
  EXPECT_FALSE(Ask(h_, u"LM_ServiceTag", 16));
  EXPECT_EQ(error_, ERROR_INVALID_PARAMETER);
  // The tag is cut to its first seven characters and the other nine of the 16 bytes are zero, not
  // kFill.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out_.data()), 16), std::string("7KQ2P9X") + std::string(9, '\0'));
  EXPECT_NE(device_.Received().find(kUel + "@PJL INFO SERVICETAG\r\n" + kUel), std::string::npos);
  Ask(h_, u"LM_ServiceTagStatus", 4);
  EXPECT_EQ(Long(), kQueryAnswered);
  EXPECT_EQ(returned_, 4u);
  // The document the query opened is closed again.
  EXPECT_FALSE(Ctx(h_).state.Has(kPortDocOpen));
}

TEST_F(BackChannelTest, DisplayLanguageComesFromTheDevice) {
  device_.SetDisplayLanguage("JAPANESE");
  EXPECT_FALSE(Ask(h_, u"LM_DisplayLang", 4));
  WORD language = 0;
  // The language is a two-byte number, so only half of the four-byte buffer is read.
  std::memcpy(&language, out_.data(), 2);
  EXPECT_EQ(language, 14);
  EXPECT_NE(device_.Received().find(kUel + "@PJL DINQUIRE LANG\r\n" + kUel), std::string::npos);
  Ask(h_, u"LM_DisplayLangStatus", 4);
  EXPECT_EQ(Long(), kQueryAnswered);
}

TEST_F(BackChannelTest, QueriesThatGetNoAnswerSayWhy) {
  enum Arrange { kNoReply, kJobsQueued, kSilentDevice };
  struct Case {
    const char* what;
    std::u16string name, status;
    Arrange arrange;
    LONG expected;
  };
  const Case cases[] = {
      {"no reply", u"LM_DisplayLang", u"LM_DisplayLangStatus", kNoReply,
       static_cast<LONG>(ERROR_INVALID_PRINTER_STATE)},
      {"jobs queued", u"LM_ServiceTag", u"LM_ServiceTagStatus", kJobsQueued,
       static_cast<LONG>(ERROR_INVALID_PRINTER_STATE)},
      {"a silent device", u"LM_ServiceTag", u"LM_ServiceTagStatus", kSilentDevice,
       static_cast<LONG>(ERROR_DEVICE_NOT_CONNECTED)},
  };
  for (const Case& c : cases) {
    // "No reply" sets no value on the device, so the query goes out and nothing comes back. The
    // other two give the device a tag, so that its absence from the answer must come from the
    // queued job or the silent device.
    if (c.arrange != kNoReply) device_.SetServiceTag("7KQ2P9X");
    if (c.arrange == kJobsQueued) {
      ASSERT_NE(AppendJobNode(Ctx(h_), 9), nullptr);
    }
    if (c.arrange == kSilentDevice) ports_.SetDeviceId(u"USB001", "");
    EXPECT_FALSE(Ask(h_, c.name, 8)) << c.what;
    EXPECT_EQ(error_, ERROR_INVALID_PARAMETER) << c.what;
    // A query without an answer gives zeros over the whole buffer, not the untouched fill byte;
    // the reason is found in the matching status value.
    EXPECT_TRUE(std::all_of(out_.begin(), out_.end(), [](BYTE b) { return b == 0; })) << c.what;
    Ask(h_, c.status, 4);
    EXPECT_EQ(Long(), c.expected) << c.what;
    // The queued job would otherwise make the next case fail for the wrong reason.
    FreeJobList(Ctx(h_));
  }
}

TEST_F(BackChannelTest, GetPjlSendsOneCleanLineAndGivesTheRawReply) {
  EXPECT_FALSE(Ask(h_, PjlName("@PJL INFO ID"), 256));
  EXPECT_EQ(error_, ERROR_INVALID_PARAMETER);
  const std::string reply = "@PJL INFO ID\r\n\"Sendrix TR718 d\"\r\n\f";
  // The reply comes back raw, with its echo line, quotes and closing form feed: 12 + 2 + 17 + 2 +
  // 1 = 34 bytes, and zeros fill the rest of the 256.
  EXPECT_EQ(returned_, reply.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out_.data()), reply.size()), reply);
  EXPECT_TRUE(std::all_of(out_.begin() + reply.size(), out_.end(), [](BYTE b) { return b == 0; }));
  EXPECT_NE(device_.Received().find(kUel + "@PJL INFO ID\r\n" + kUel), std::string::npos);

  // A buffer smaller than the reply takes its start.
  Ask(h_, PjlName("@PJL INFO ID"), 8);
  EXPECT_EQ(returned_, 8u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out_.data()), 8), reply.substr(0, 8));

  // A command with a second line never reaches the device.
  const size_t before = device_.Received().size();
  Ask(h_, PjlName("@PJL INFO ID\r\n@PJL RESET"), 64);
  // A refused command returns no bytes and a cleared buffer. The length of what the device
  // received must not grow either, since the first line alone would be a valid query.
  EXPECT_EQ(returned_, 0u);
  EXPECT_TRUE(std::all_of(out_.begin(), out_.end(), [](BYTE b) { return b == 0; }));
  EXPECT_EQ(device_.Received().size(), before);
}

}  // namespace
}  // namespace jobmon::testing
