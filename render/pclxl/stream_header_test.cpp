#include "render/pclxl/stream_header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/testing/clock.h"
#include "compat/timeapi.h"
#include "render/testing/pclxl_stream_fixture.h"
#include "render/testing/pclxl_stream_helpers.h"

namespace render {
namespace {

using testing::CommentTexts;
using testing::SplitPclXl;

// 2024-03-05 14:07:09 UTC in 100-nanosecond steps since 1601.
constexpr uint64_t kMarch5th = 133541212290000000ull;

class StreamHeaderTest : public testing::PclXlStreamTest {
 protected:
  void SetUp() override {
    testing::PclXlStreamTest::SetUp();
    sys_->clock().SetVirtual(kMarch5th);
  }
  std::string PrintedText() {
    const auto bytes = Printed();
    return std::string(bytes.begin(), bytes.end());
  }
  std::vector<std::string> PrintedComments() {
    std::string error;
    const auto ops = SplitPclXl(Printed(), 0, &error);
    EXPECT_TRUE(error.empty()) << error;
    return CommentTexts(ops);
  }
  void SetDocumentName(const std::u16string& name) {
    std::char_traits<char16_t>::copy(Pdev()->DocumentName, name.c_str(), name.size() + 1);
  }
};

TEST_F(StreamHeaderTest, TheHeaderLineNamesTheClampedProtocolAndTheWindowsVersion) {
  struct Case {
    std::optional<int32_t> protocol;  // DDM 8205; none: not readable
    DWORD major, minor;
    bool versionFails;
    std::string line;
  } cases[] = {
      {0x02010000, 10, 0, false, ") HP-PCL XL;2;1;KPZQL2-1.0.0,WINNT-a.0,ZQL2DRV-6.4.5.1\n"},
      {0x02000000, 6, 1, false, ") HP-PCL XL;2;1;KPZQL2-0.0.0,WINNT-6.1,ZQL2DRV-6.4.5.1\n"},
      {0x01010802, 6, 3, false, ") HP-PCL XL;2;1;KPZQL2-0.0.0,WINNT-6.3,ZQL2DRV-6.4.5.1\n"},   // below 2.0
      {0x03000000, 10, 0, false, ") HP-PCL XL;2;1;KPZQL2-1.0.0,WINNT-a.0,ZQL2DRV-6.4.5.1\n"},   // above 2.1
      {0x02000304, 10, 0, false, ") HP-PCL XL;2;1;KPZQL2-0.3.4,WINNT-a.0,ZQL2DRV-6.4.5.1\n"},   // inside the range
      {0x02010000, 10, 0, true, ") HP-PCL XL;2;1;KPZQL2-1.0.0,WINNT-5.0,ZQL2DRV-6.4.5.1\n"},    // no version
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Restart();
    if (c.protocol)
      Model().values[8205] = *c.protocol;
    else
      Model().values.erase(8205);
    compat::OsVersionSettings os;
    os.major = c.major;
    os.minor = c.minor;
    os.versionQueryFails = c.versionFails;
    sys_->setOsVersion(os);
    EXPECT_EQ(PclXlStreamHeader(Pdev()), 0);
    EXPECT_EQ(PrintedText(), c.line);
  }
}

TEST_F(StreamHeaderTest, AFailedWriteEndsTheHeader) {
  ASSERT_EQ(SetOutputMode(Channel(), kOutputClosed), 0);
  EXPECT_EQ(PclXlStreamHeader(Pdev()), -1);
  EXPECT_TRUE(Delivered().empty());
}

TEST_F(StreamHeaderTest, APageStartLaterWritesTheElapsedMilliseconds) {
  EXPECT_EQ(LogComment(Pdev(), nullptr, kLogStartTick), 0);
  EXPECT_TRUE(Printed().empty());
  sys_->clock().Advance(1500);
  EXPECT_EQ(LogComment(Pdev(), kLogStartPage, kLogElapsed), 0);
  sys_->clock().Advance(250);
  EXPECT_EQ(LogComment(Pdev(), kLogEndJob, kLogElapsed), 0);
  EXPECT_EQ(LogComment(Pdev(), u"plain", 0), 0);
  EXPECT_EQ(PrintedComments(),
            (std::vector<std::string>{"\"[1500ms]StartPage\"", "\"[1750ms]EndJob\"", "\"plain\""}));
}

TEST_F(StreamHeaderTest, TheElapsedTimeIsTheUnsignedDifferencePrintedSigned) {
  Pdev()->JobPage.jobStartTick = GetTickCount() + 20;  // the tick count wrapped since
  EXPECT_EQ(LogComment(Pdev(), u"x", kLogElapsed), 0);
  EXPECT_EQ(PrintedComments(), (std::vector<std::string>{"\"[-20ms]x\""}));
}

TEST_F(StreamHeaderTest, TheStampNamesTheTimeTheDocumentCutAt64AndThePort) {
  const std::u16string name100 = std::u16string(60, u'd') + u"ABCDEFGHIJ" + std::u16string(30, u'z');
  struct Case {
    std::u16string document;
    std::string expected;
  } cases[] = {
      {name100, "\"[2024,03/05,14:07:09][" + std::string(60, 'd') + "ABCD][LPT1:]\""},
      {u"", "\"[2024,03/05,14:07:09][][LPT1:]\""},
      {u"R\u00e9sum\u00e9", "\"[2024,03/05,14:07:09][R\xe9sum\xe9][LPT1:]\""},  // ANSI code page 1252
      // The application's name loses its control characters and quotes:
      // it cannot end the quoted comment nor start a line of its own.
      {u"Q3\r\n@PJL SET X=\"1\"\x1b%-12345X", "\"[2024,03/05,14:07:09][Q3@PJL SET X=1%-12345X][LPT1:]\""},
  };
  for (const Case& c : cases) {
    Restart();
    SetDocumentName(c.document);
    EXPECT_EQ(LogComment(Pdev(), u"", kLogJobStamp), 0);
    EXPECT_EQ(PrintedComments(), std::vector<std::string>{c.expected});
  }
}

TEST_F(StreamHeaderTest, WithoutThePrintersRecordThePortBracketStaysEmpty) {
  SetDocumentName(u"doc");
  HANDLE printer = Pdev()->Printer;
  Pdev()->Printer = nullptr;
  Pdev()->JobPage.jobStartTick = GetTickCount();
  EXPECT_EQ(LogComment(Pdev(), u"t", kLogJobStamp | kLogElapsed), 0);
  Pdev()->Printer = printer;
  const auto texts = PrintedComments();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].substr(0, 23), "\"[2024,03/05,14:07:09][");
  EXPECT_EQ(texts[0].substr(23), "doc][][0ms]t\"");
}

TEST_F(StreamHeaderTest, ALongTextIsCutAt260Bytes) {
  const std::u16string text(300, u'q');
  EXPECT_EQ(LogComment(Pdev(), text.c_str(), 0), 0);
  EXPECT_EQ(PrintedComments(), std::vector<std::string>{"\"" + std::string(260, 'q') + "\""});
  EXPECT_EQ(LogComment(nullptr, u"x", 0), -1);
}

class JobIdCommentTest : public StreamHeaderTest {
 protected:
  static constexpr char16_t kDddPath[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KPZQL.DDD";
  void SetUp() override {
    StreamHeaderTest::SetUp();
    // A printer whose driver lists the device-data file.
    EndChannel();
    ClosePrinter(printer_);
    printerName_ = u"Listed Printer";
    printer_ = sys_.OpenNewLocalPrinter(printerName_, u"KP Listed Driver", {kDddPath});
    ASSERT_NE(printer_, nullptr);
    StartChannel();
    compat::OsVersionSettings os;
    os.major = 10;
    os.minor = 0;
    os.build = 19045;
    os.servicePack = u"SP1";
    sys_->setOsVersion(os);
    SetDocumentName(u"Report");
  }
};

TEST_F(JobIdCommentTest, ThreeCommentsEndingWithTheProtocolVersion) {
  Model().values[8205] = 0x02010000;
  ASSERT_EQ(LogComment(Pdev(), nullptr, kLogStartTick), 0);
  sys_->clock().Advance(7);
  EXPECT_EQ(JobIdComment(Pdev()), 0);
  const auto texts = PrintedComments();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "\"[2024,03/05,14:07:09][Report][LPT1:]\"");
  EXPECT_EQ(texts[1], "\"[7ms][KPZQL.DDD:0:0][a:0:4a65:2:SP1][2010000]\"");
  EXPECT_EQ(texts[2], "\"[7ms][PF06040501][DRV-x64]\"");
}

TEST_F(JobIdCommentTest, TheProtocolIsNotClampedHereAndTheReadersVersionsShow) {
  Model().values[8205] = 0x03000102;
  DeviceDataReader ddd{}, cdd{};
  ddd.dataVersion = 0x01020003;
  cdd.dataVersion = 0xABC;
  Pdev()->DddFile = &ddd;
  Pdev()->CddFile = &cdd;
  EXPECT_EQ(JobIdComment(Pdev()), 0);
  Pdev()->DddFile = Pdev()->CddFile = nullptr;
  const auto texts = PrintedComments();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[1].substr(texts[1].find(']') + 1), "[KPZQL.DDD:1020003:abc][a:0:4a65:2:SP1][3000102]\"");
}

TEST_F(JobIdCommentTest, WithoutTheWindowsVersionOnlyTheStampIsWritten) {
  compat::OsVersionSettings os;
  os.versionQueryFails = true;
  sys_->setOsVersion(os);
  EXPECT_EQ(JobIdComment(Pdev()), 0);
  EXPECT_EQ(PrintedComments(), std::vector<std::string>{"\"[2024,03/05,14:07:09][Report][LPT1:]\""});
}

TEST_F(StreamHeaderTest, WithoutADeviceDataFileOnlyTheStampIsWritten) {
  EXPECT_EQ(JobIdComment(Pdev()), 0);
  EXPECT_EQ(PrintedComments().size(), 1u);
}

}  // namespace
}  // namespace render
