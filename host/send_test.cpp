// The host program's send command: a file through the loaded monitor to a
// loopback device, and to a file port.
#include "host/send.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>

#include "compat/testing/test_system.h"
#include "host/standin/device_sim.h"

namespace kphost {
namespace {

using namespace std::chrono_literals;

TEST(SendCommandTest, SendsAFileToADeviceAndToAFilePort) {
  compat::testing::TestSystem scratch;  // only for its folder
  const auto root = scratch.Host(u"C:\\kphost-root");
  const auto file = scratch.Host(u"C:\\job.prn");
  compat::testing::WriteHostFile(file, "\x1b%-12345X@PJL ENTER LANGUAGE=PCLXL\r\n) HP-PCL XL;3;0\r\n");
  DeviceSimulator device;
  std::string error;
  ASSERT_TRUE(device.Start(&error)) << error;

  SendOptions options;
  options.root = root;
  options.monitor = KP_JOBMON_PATH;
  options.port = "IP_127.0.0.1";
  options.device = "127.0.0.1:" + std::to_string(device.port());
  options.file = file;
  std::ostringstream out, err;
  ASSERT_EQ(RunSend(options, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("sent 53 bytes to IP_127.0.0.1"), std::string::npos) << out.str();
  ASSERT_TRUE(device.WaitForClosedSessions(1, 5s));
  EXPECT_EQ(device.Received(), compat::testing::ReadHostFile(file));

  SendOptions toFile = options;
  toFile.device.clear();
  toFile.port = "FILE1:";
  toFile.toFile = scratch.Host(u"C:\\out\\file1.prn");
  ASSERT_EQ(RunSend(toFile, out, err), 0) << err.str();
  EXPECT_EQ(compat::testing::ReadHostFile(toFile.toFile), compat::testing::ReadHostFile(file));

  toFile.file = scratch.Host(u"C:\\missing.prn");
  EXPECT_EQ(RunSend(toFile, out, err), 1);
}

}  // namespace
}  // namespace kphost
