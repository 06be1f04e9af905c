/*
 * Checks the sending of the device resource file against a simulated system: files are put into a
 * driver folder, device data naming one of them is written and opened, and the bytes that reach
 * the printer are compared. A test puts its file, names it with NameResource and then sends. The
 * fixture owns the readers the PDEV points at, so they stay open across the send.
 */
#include "render/pclxl/device_resource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/fileapi.h"
#include "compat/testing/module.h"
#include "render/entry/device_data_reader.h"
#include "render/job/job_controller.h"
#include "render/testing/device_data_writer.h"
#include "render/testing/pclxl_stream_fixture.h"

namespace render {
namespace {

using testing::DdProperty;
using testing::DdText;
using testing::DeviceDataWriter;

// Multiplying by 11 alone would repeat after 256 bytes. The added i / 256 makes byte 256 a 1 where
// byte 0 is 0, so lost or swapped blocks show up in a comparison.
std::vector<BYTE> Resource(size_t n) {
  std::vector<BYTE> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<BYTE>(i * 11 + i / 256);
  return bytes;
}

class DeviceResourceTest : public testing::PclXlStreamTest {
 protected:
  void SetUp() override {
    testing::PclXlStreamTest::SetUp();
    folder_ = sys_->driverDirectory() + u"\\";
    sys_->modules().setProgramPath(folder_ + u"kphost.exe");
    // Writing into the job needs its output started; the last test takes that flag away to see the
    // refusal.
    Pdev()->JobPage.jobState = kJobOpen | kJobOutputStarted;
  }
  void TearDown() override {
    // The PDEV points at this fixture's readers, so it lets go of them before they are closed and
    // before the base teardown runs.
    Pdev()->DddFile = Pdev()->CddFile = nullptr;
    CloseDeviceDataReader(&cdd_);
    CloseDeviceDataReader(&ddd_);
    testing::PclXlStreamTest::TearDown();
  }
  // Device data whose property 28 names `name`, opened for the PDEV.
  void NameResource(const std::string& name) {
    // A test may name several files in turn, so the readers of the previous round are closed
    // before the device data is written anew.
    CloseDeviceDataReader(&cdd_);
    CloseDeviceDataReader(&ddd_);
    DeviceDataWriter writer;
    writer.SetProperty(kDevicePropertyResourceFile, DdProperty::Text(DdText::Plain(name)));
    ASSERT_TRUE(writer.WritePair(sys_.Host(folder_), "model"));
    ASSERT_EQ(OpenDeviceDataFiles((folder_ + u"model.ddd").c_str(), &ddd_, &cdd_), 0);
    Pdev()->DddFile = &ddd_;
    Pdev()->CddFile = &cdd_;
  }
  void PutFile(const std::u16string& path, const std::vector<BYTE>& bytes) {
    compat::testing::WriteHostFile(sys_.Host(path), std::string(bytes.begin(), bytes.end()));
  }

  std::u16string folder_;
  DeviceDataReader ddd_{}, cdd_{};
};

TEST_F(DeviceResourceTest, TheFileGoesIntoTheJobInBlocks) {
  const std::vector<BYTE> bytes = Resource(40000);
  PutFile(folder_ + u"devres.bin", bytes);
  NameResource("devres.bin");
  EXPECT_EQ(SendDeviceResourceFile(Pdev()), 0);
  EXPECT_EQ(WriteSizes(), (std::vector<DWORD>{16384, 16384, 7232}));
  EXPECT_EQ(Printed(), bytes);
}

TEST_F(DeviceResourceTest, OnlyTheBaseNameCountsInTheDriversFolder) {
  // The different lengths tell which of the two files was sent.
  const std::vector<BYTE> inFolder = Resource(100), outside = Resource(50);
  PutFile(folder_ + u"secret.bin", inFolder);
  PutFile(u"C:\\secret.bin", outside);
  // The first three names are cut down to secret.bin, ".." and "C:\" leave no file name, and
  // missing.bin is a name without a file.
  struct Case {
    std::string name;
    int result;
  } cases[] = {{"..\\..\\..\\..\\..\\..\\secret.bin", 0}, {"C:\\secret.bin", 0}, {"sub/secret.bin", 0},
               {"..", -1}, {"C:\\", -1}, {"missing.bin", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    NameResource(c.name);
    EXPECT_EQ(SendDeviceResourceFile(Pdev()), c.result);
    EXPECT_EQ(Printed(), c.result == 0 ? inFolder : std::vector<BYTE>{});
  }
  EXPECT_EQ(GetFileAttributesW((folder_ + u"missing.bin").c_str()), INVALID_FILE_ATTRIBUTES);  // nothing made
}

TEST_F(DeviceResourceTest, AfterAFailedBlockTheRestIsNotSent) {
  PutFile(folder_ + u"devres.bin", Resource(40000));
  NameResource("devres.bin");
  FailPrinterWrites(1);  // the second block fails
  EXPECT_EQ(SendDeviceResourceFile(Pdev()), -1);
  const std::vector<BYTE> all = Resource(40000);
  // The first block went out before the failure and stays delivered; the third is read but not
  // tried.
  EXPECT_EQ(Delivered(), std::vector<BYTE>(all.begin(), all.begin() + 16384));
  EXPECT_EQ(Channel()->fill, 0u);
}

TEST_F(DeviceResourceTest, NothingIsSentBeforeTheJobsOutputStarted) {
  PutFile(folder_ + u"devres.bin", Resource(10));
  NameResource("devres.bin");
  Pdev()->JobPage.jobState = kJobOpen;
  EXPECT_EQ(SendDeviceResourceFile(Pdev()), -1);
  EXPECT_TRUE(Printed().empty());
  Pdev()->DddFile = nullptr;
  EXPECT_EQ(SendDeviceResourceFile(Pdev()), -1);
}

}  // namespace
}  // namespace render
