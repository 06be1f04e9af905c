// Test support for the port tests: a private system with a virtual clock,
// the monitor initialised as the spooler does it, and the host's port
// monitor below it.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "compat/module.h"
#include "compat/monitor.h"
#include "compat/spooler.h"
#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"
#include "host/port_monitor.h"
#include "jobmon/monitor_state.h"
#include "jobmon/port/monitor_entry.h"
#include "jobmon/port/port_context.h"

namespace jobmon::testing {

class PortTest : public ::testing::Test {
 protected:
  PortTest() {
    DllEntryPoint(nullptr, DLL_PROCESS_ATTACH, nullptr);
    sys_->clock().SetVirtual();
    init_.cbSize = sizeof init_;
    init_.hSpooler = this;
    init_.hckRegistry = this;
    init_.pMonitorReg = &reg_;
    table_ = InitializeMonitor(&init_, &monitor_);
  }
  ~PortTest() override {
    for (HANDLE h : opened_) ClosePort(h);
    Shutdown(monitor_);
  }

  // Opens `name` through the monitor; null with the last error on failure.
  HANDLE Open(const std::u16string& name, const std::u16string& printer = u"Printer A") {
    std::u16string n = name, p = printer;
    HANDLE h = nullptr;
    if (!OpenPortEx(monitor_, ports_.handle(), n.data(), p.data(), &h, ports_.table())) return nullptr;
    opened_.push_back(h);
    return h;
  }
  void Close(HANDLE h) {
    EXPECT_TRUE(ClosePort(h));
    std::erase(opened_, h);
  }
  static PortContext& Ctx(HANDLE h) { return *static_cast<PortContext*>(h); }
  static DWORD JobStatusOf(PortContext& port) {
    DWORD v = 0;
    GetVariableDword(port, "JobStatus", &v);
    return v;
  }
  static DWORD PrinterStatusWord(PortContext& port, int i) {
    DWORD w[3];
    GetPrinterStatus(port, w);
    return w[i];
  }

  // A Standard TCP/IP port on the spooler's list with its address.
  void AddTcpIpPort(const std::u16string& name, const std::u16string& address) {
    compat::SpoolerPort port;
    port.name = name;
    port.monitorName = u"TCPMON.DLL";
    port.xcvData[u"IPAddress"] = address;
    ASSERT_TRUE(sys_->spooler().AddPort(port));
  }

  void SetWindowsVersion(DWORD major, DWORD minor) {
    compat::OsVersionSettings v = sys_->osVersion();
    v.major = major;
    v.minor = minor;
    sys_->setOsVersion(v);
    ReadWindowsVersion();
  }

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
  explicit LockHolder(PortContext& port)
      : thread_([this, &port] {
          held_ = AcquirePortLock(port, 0);
          ready_ = true;
          while (!release_) std::this_thread::yield();
          if (held_) ReleasePortLock(port);
        }) {
    while (!ready_) std::this_thread::yield();
  }
  ~LockHolder() {
    release_ = true;
    thread_.join();
  }
  bool held() const { return held_; }

 private:
  std::atomic<bool> ready_{false}, release_{false}, held_{false};
  std::thread thread_;
};

}  // namespace jobmon::testing
