// The port tests' fixture: a private system with a virtual clock, the
// monitor initialised as the spooler does it, and the host's stand-in port
// monitor below it.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "compat/module.h"
#include "compat/monitor.h"
#include "compat/spooler.h"
#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"
#include "compat/win_types.h"
#include "host/standin/port_monitor.h"
#include "jobmon/device_services.h"
#include "jobmon/monitor_state.h"
#include "jobmon/port/monitor_entry.h"
#include "jobmon/port/port_context.h"

namespace jobmon::testing {

class PortTest : public ::testing::Test {
 protected:
  PortTest();
  ~PortTest() override;

  // Opens `name` through the monitor; null with the last error on failure.
  HANDLE Open(const std::u16string& name, const std::u16string& printer = u"Printer A");
  void Close(HANDLE h);
  static PortContext& Ctx(HANDLE h) { return *static_cast<PortContext*>(h); }
  static DWORD JobStatusOf(PortContext& port);
  static DWORD PrinterStatusWord(PortContext& port, int i);

  // A Standard TCP/IP port on the spooler's list with its address.
  void AddTcpIpPort(const std::u16string& name, const std::u16string& address);

  void SetWindowsVersion(DWORD major, DWORD minor);

  // Initialises the monitor again with `services`: the ports opened from
  // now on reach their devices there (a loopback agent or device of the
  // test); the ports already open keep theirs.
  void UseDeviceServices(const DeviceServices& services);
  // Points the clients that an open port makes from now on at `services`.
  static void ChangeDeviceServices(PortContext& port, const DeviceServices& services);

  compat::testing::TestSystem sys_;
  kphost::PortMonitor ports_;
  MONITORREG reg_{};
  MONITORINIT init_{};
  HANDLE monitor_ = nullptr;
  LPMONITOR2 table_ = nullptr;
  std::vector<HANDLE> opened_;
};

// A thread that holds the port lock until the holder is destroyed.
class LockHolder {
 public:
  explicit LockHolder(PortContext& port);
  ~LockHolder();
  bool held() const { return held_; }

 private:
  std::atomic<bool> ready_{false}, release_{false}, held_{false};
  std::thread thread_;
};

}  // namespace jobmon::testing
