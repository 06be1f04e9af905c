/*
 * Polls a USB printer through a simulated port and registry and checks what reaches the port
 * record and the status variables. A test builds a device ID with StatusBlockBuilder, hands it to
 * SetDevice and calls PollDeviceId, which matches the model, decodes the status block and stores
 * the values. The results are read back through Data, Dword or the fields of port_. Several tests
 * poll more than once and compare with the state the earlier poll left, so the order of their
 * steps matters.
 */
#include "jobmon/status/device_id.h"

#include <gtest/gtest.h>

#include <cstring>

#include "compat/registry.h"
#include "compat/testing/registry.h"
#include "compat/timeapi.h"
#include "jobmon/status/device_status_block.h"
#include "jobmon/status/job_list.h"
#include "jobmon/testing/status_block_helpers.h"
#include "jobmon/status/status_mappings.h"
#include "jobmon/testing/status_fixture.h"

namespace jobmon::testing {
namespace {

class DeviceIdTest : public StatusTest {
 protected:
  void SetDevice(const std::string& id) { ports_.SetDeviceId(u"USB001", id); }
  void SetDriver(std::u16string_view driver) {
    sys_->registry().SetString(HKEY_LOCAL_MACHINE, u"System\\CurrentControlSet\\control\\Print\\Printers\\Printer A",
                               u"Printer Driver", driver);
    // MatchModel looks the driver up only when the port has no model index, so without this reset
    // the row of the earlier driver would stay in force.
    port_->device.modelIndex = 0;
  }
  // Copies the bytes out, so that a value taken before a poll can be compared with the one after
  // it. A row without data gives an empty vector.
  std::vector<BYTE> Data(const char* name) {
    StatusVariable& row = Row(name);
    if (!row.data) return {};
    const DWORD n = VariableDataSize(row);
    return std::vector<BYTE>(row.data.get(), row.data.get() + n);
  }
  // The result of the read is dropped and v starts at 0, so a check through this helper tells
  // something only when it expects another value, as the checks here do.
  DWORD Dword(const char* name) {
    DWORD v = 0;
    GetVariableDword(*port_, name, &v);
    return v;
  }
};

TEST_F(DeviceIdTest, SupportedModelIsRecognisedInAnyCase) {
  for (const char* model : {"Sendrix TR718 d", "SENDRIX tr718 D"}) {
    // Cleared so that the second spelling has to set the flag itself and cannot pass on the result
    // of the first.
    port_->device.state.Clear(kDeviceRecognised);
    SetDevice(StatusBlockBuilder().DeviceId(model));
    EXPECT_TRUE(PollDeviceId(*port_)) << model;
    EXPECT_TRUE(port_->device.state.Has(kDeviceRecognised));
    EXPECT_TRUE(port_->device.modelRecognised);
    EXPECT_EQ(port_->device.modelMask, kSupportedModelMask);
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Data("PrinterManufacturer").data())), "Kesto Palvane");
  // The name keeps the spelling the device sent last, not that of the model table; its 15
  // characters are below the limit of 31, so nothing is cut.
  EXPECT_STREQ(port_->device.config.systemName, "SENDRIX tr718 D");
}

TEST_F(DeviceIdTest, OtherDriverOrModelIsNotRecognised) {
  struct Case {
    const char* what;
    std::u16string driver;
    std::string model;
  };
  // The first case fails on the driver, whose mask shares no bit with the model's row. The second
  // has the right driver, but its model text is one character longer than the row's, so a prefix
  // match would wrongly accept it.
  const Case cases[] = {
      {"another driver", u"KP Other Printer PCL 6", "Sendrix TR718 d"},
      {"a longer model text", u"KP Sendrix TR718 d PCL 6", "Sendrix TR718 dx"},
  };
  for (const Case& c : cases) {
    SetDriver(c.driver);
    SetDevice(StatusBlockBuilder().DeviceId(c.model));
    EXPECT_FALSE(PollDeviceId(*port_)) << c.what;
    EXPECT_EQ(PrinterStatusWord(*port_, 0), 0u) << c.what;
    EXPECT_EQ(PrinterStatusWord(*port_, 1), 512u) << c.what;
    EXPECT_FALSE(port_->device.state.Has(kDeviceRecognised)) << c.what;
    EXPECT_EQ(port_->device.modelMask, 0u) << c.what;
  }
}

TEST_F(DeviceIdTest, UnacceptedTextChangesNothing) {
  const std::string good = StatusBlockBuilder().DeviceId();
  SetDevice(good);
  ASSERT_TRUE(PollDeviceId(*port_));
  // Reads the four flag words afresh at each call, so the same lambda gives the state before and
  // after a rejected text.
  const auto marks = [&] {
    return std::vector<DWORD>{port_->state.Bits(), port_->job.state.Bits(), port_->device.state.Bits(),
                              port_->poll.state.Bits()};
  };
  const std::vector<DWORD> state = marks();
  const std::vector<BYTE> status = Data("PrinterStatus");
  // Each text breaks one rule of AcceptDeviceId. In the second, the trailing blanks alone would be
  // allowed, but 257 is one more than kMaxBlankRun; the third still ends with ';' and fails only
  // for the run inside it.
  const std::string texts[] = {
      good.substr(0, good.size() - 1),           // no final ';'
      good + std::string(257, ' '),              // a run of 257 blanks
      good.substr(0, 10) + std::string(300, ' ') + good.substr(10),
  };
  for (const std::string& t : texts) {
    SetDevice(StatusBlockBuilder().U32(0, 172).DeviceId().substr(0, 0) + t);
    EXPECT_FALSE(PollDeviceId(*port_));
    EXPECT_EQ(marks(), state);
    EXPECT_EQ(Data("PrinterStatus"), status);
  }
  SetDevice(good + std::string(256, ' '));  // 256 trailing blanks are allowed
  EXPECT_TRUE(PollDeviceId(*port_));
}

TEST_F(DeviceIdTest, RawStatusAndEmptyCurrentTray) {
  // Tray 1 (slot 1): kind 3, level class 2 (empty); the current feeder is it.
  StatusBlockBuilder b;
  // Offset 48 is the word of tray 1 (42 + 6 * 1), with code 2 for both paper type and paper size.
  // Raw status 172 maps to internal status 28.
  b.U32(0, 172).U16(48, 0xE000 | (2 << 7) | 2).U16(66, 1 << 13);
  SetDevice(b.DeviceId());
  ASSERT_TRUE(PollDeviceId(*port_));
  DWORD icon = 0, words[3];
  StatusCodeWords(28, &icon, words);
  EXPECT_EQ(Data("PrinterStatus"), Bytes(words, 12));
  EXPECT_TRUE(port_->status.idlePaperOut);

  ASSERT_NE(AppendJobNode(*port_, 7), nullptr);  // a job runs
  ASSERT_TRUE(PollDeviceId(*port_));
  // The block is unchanged; with a job in the list the empty current tray now gives status 40
  // instead of 28.
  StatusCodeWords(40, &icon, words);
  EXPECT_EQ(Data("PrinterStatus"), Bytes(words, 12));
  EXPECT_EQ(Dword("CurrentFeeder"), 1u);
  // ErrNoPaper2: tray 1, A4 (9), type byte 42, orientation 3.
  const WORD noPaper[4] = {1, 9, 42, 3};
  b.U16(66, (1 << 13) | (2 << 8) | 2);
  SetDevice(b.DeviceId());
  ASSERT_TRUE(PollDeviceId(*port_));
  // The expected words follow from the code tables: size code 2 is paper size 9 with orientation
  // 3, and type code 2 has type byte 42.
  EXPECT_EQ(Data("ErrNoPaper2"), Bytes(noPaper, 8));
}

TEST_F(DeviceIdTest, MemoryTonerAndCover) {
  struct Case {
    BYTE memory;
    DWORD kb;
  };
  // The memory byte counts units of 32 MB, so 4 gives 128 MB or 131072 KB, while 0 stands for 16
  // MB.
  for (const Case c : {Case{0, 16 * 1024}, Case{4, 131072}}) {
    StatusBlockBuilder b;
    b.U8(14, c.memory).U16(15, 0x0107).U16(17, 0x7700).U16(19, 0x7F00).U16(21, 0x3200).U16(25, 0x7700);
    SetDevice(b.DeviceId());
    ASSERT_TRUE(PollDeviceId(*port_));
    EXPECT_EQ(Dword("PrinterMemory"), c.kb);
    EXPECT_EQ(port_->device.config.memoryKb, c.kb);
    EXPECT_EQ(port_->device.config.memoryMb, c.kb / 1024);
  }
  // The level is the high byte without its top bit: 0x77 is 119, which becomes 254 for toner but
  // stays 119 for a drum, and 0x7F becomes 255.
  EXPECT_EQ(Data("TonerRemain"), (std::vector<BYTE>{254, 255, 0x32, 0}));
  EXPECT_EQ(Data("DrumRemain"), (std::vector<BYTE>{119, 0, 0, 0}));
  // The cover word is compared after an exclusive or with 0x10F, so 0x0107 leaves only bit 3, the
  // value 8.
  EXPECT_EQ(Dword("ErrCoverOpen"), 0x0107u ^ 0x10Fu);
}

TEST_F(DeviceIdTest, TraysAndOptionsReachTheConfiguration) {
  StatusBlockBuilder b;
  // Bypass: kind 1 (2001), class 1, type 3, size 6 (letter); tray 2: kind 2 (1), class 3, size 28.
  b.U16(42, 0x4000 | 0x1000 | (3 << 7) | 6).U16(54, 0x8000 | 0x3000 | 28).U16(68, 0x4007);
  // These are toner words with only bits 5 and 6 in use, which neither SupplyRemain nor
  // TonerSupplyError looks at.
  b.U16(17, 1 << 5).U16(19, 2 << 5).U16(23, 2 << 5);
  SetDevice(b.DeviceId());
  ASSERT_TRUE(PollDeviceId(*port_));
  const std::vector<BYTE> bins = Data("PrinterBinConfig");
  // A DWORD count comes first, then one record of 12 bytes per tray, so the records start at 4 and
  // 16. Tray 1 has a zero word and gets no record.
  ASSERT_EQ(bins.size(), 4u + 2 * 12);
  DWORD count;
  std::memcpy(&count, bins.data(), 4);
  EXPECT_EQ(count, 2u);
  WORD first[3], second[3];
  std::memcpy(first, bins.data() + 4, 6);
  std::memcpy(second, bins.data() + 16, 6);
  EXPECT_EQ(std::vector<WORD>(first, first + 3), (std::vector<WORD>{2001, 2001, 1}));
  EXPECT_EQ(bins[4 + 6], 254);  // level of class 1 on the bypass tray
  EXPECT_EQ(bins[4 + 7], 6);    // type byte of type 3
  EXPECT_EQ(std::vector<WORD>(second, second + 3), (std::vector<WORD>{2, 1, 9}));
  EXPECT_EQ(bins[16 + 6], 254);
  const DeviceConfigRecord& config = port_->device.config;
  EXPECT_EQ(config.trayCount, 2u);
  EXPECT_EQ(config.trays[0].trayNumber, 1u);
  EXPECT_EQ(config.trays[0].trayKind, 5u);
  EXPECT_EQ(config.trays[0].mediaType, 3u);
  EXPECT_EQ(config.trays[0].width, 2794);
  // The configuration keeps trays by their slot in the block, unlike the packed list above: tray 2
  // is at index 2 although trayCount is 2, so a loop up to trayCount would miss it.
  EXPECT_EQ(config.trays[2].trayNumber, 3u);
  EXPECT_EQ(config.trays[2].mediaSize, 25u);
  EXPECT_EQ(config.trays[2].height, 2970);
  EXPECT_EQ(config.duplexModule, 1);
  EXPECT_EQ(config.hardDisk, 1);
  EXPECT_EQ(config.ramDisk, 1);
  // Options sorted: 1, 3001, 7001, 8005, 8010, 8012.
  const std::vector<BYTE> opts = Data("PrinterOptConfig");
  ASSERT_EQ(opts.size(), 4u + 6 * 8);
  std::vector<WORD> ids;
  for (size_t i = 0; i < 6; ++i) {
    WORD id;
    std::memcpy(&id, opts.data() + 4 + 8 * i, 2);
    ids.push_back(id);
  }
  EXPECT_EQ(ids, (std::vector<WORD>{1, 3001, 7001, 8005, 8010, 8012}));
}

TEST_F(DeviceIdTest, OtherFormatIsNotUnderstood) {
  SetDevice(StatusBlockBuilder().DeviceId());
  ASSERT_TRUE(PollDeviceId(*port_));
  // Removes the change marks of the first poll; otherwise the later check for an unmarked
  // PrinterMemory could not tell which poll had set them.
  ClearChanged();
  SetDevice(StatusBlockBuilder().U8(12, 17).U8(14, 4).DeviceId());
  EXPECT_FALSE(PollDeviceId(*port_));
  EXPECT_FALSE(port_->device.state.Has(kDeviceRecognised));
  EXPECT_EQ(PrinterStatusWord(*port_, 0), kPrinterStatusNoStatus);
  // Stored, not marked.
  EXPECT_EQ(Dword("PrinterMemory"), 131072u);
  EXPECT_EQ(Row("PrinterMemory").changed, 0u);

  DWORD status = 0;
  // The '*' is in the third place of its group, where it fails the decode; at the start of a group
  // it would be skipped.
  ParseDeviceId("MDL:Sendrix TR718 d;STS:AB*D;", *port_, &status);  // bad base64
  EXPECT_EQ(status, kStatusNotUnderstood);
  ParseDeviceId("MDL:Sendrix TR718 d;STS:" + StatusBlockBuilder().Size(40).Text() + ";", *port_, &status);
  EXPECT_EQ(status, kStatusNotUnderstood);  // too short for its fields
}

TEST_F(DeviceIdTest, NoDeviceIdMakesTheDeviceSilentAndEndsItsJobs) {
  SetDevice(StatusBlockBuilder().DeviceId());
  ASSERT_TRUE(PollDeviceId(*port_));
  // The job is only listed and kJobActive is not set by hand as in the next test; the poll is
  // expected to make a single attempt and still empty the list.
  ASSERT_NE(AppendJobNode(*port_, 7), nullptr);
  SetDevice("");
  // The difference of two DWORD tick counts stays right even when the counter wraps between them.
  const DWORD before = GetTickCount();
  EXPECT_FALSE(PollDeviceId(*port_));
  EXPECT_TRUE(port_->device.state.Has(kDeviceSilent));
  EXPECT_FALSE(port_->device.state.Has(kDeviceRecognised));
  EXPECT_EQ(PrinterStatusWord(*port_, 1), kPrinterStatusSilent);
  EXPECT_EQ(port_->jobHead, nullptr);
  EXPECT_EQ(port_->device.portMode, 0u);
  EXPECT_LT(GetTickCount() - before, 1000u);  // one attempt: no retry wait

  // Answering again: re-read status, recognised once more.
  SetDevice(StatusBlockBuilder().DeviceId());
  EXPECT_TRUE(PollDeviceId(*port_));
  EXPECT_FALSE(port_->device.state.Has(kDeviceSilent));
  EXPECT_TRUE(port_->device.state.Has(kDeviceRereadStatus));
}

TEST_F(DeviceIdTest, DuringAJobThreeAttempts) {
  SetDevice("");
  // This flag, not a job node, is what makes the poll try three times here; the waits of 1,000 ms
  // fall only between attempts, hence 2,000 ms.
  port_->job.state.Set(kJobActive);
  const DWORD before = GetTickCount();
  EXPECT_FALSE(PollDeviceId(*port_));
  EXPECT_GE(GetTickCount() - before, 2000u);  // two waits between three attempts
  port_->job.state.Clear(kJobActive);
}

}  // namespace
}  // namespace jobmon::testing
