/*
 * Brings the monitor up on a private test system for each test and takes it down again. The
 * constructor runs the DLL entry point and fills the init block before InitializeMonitor supplies
 * the handle that Open needs. Open remembers each port handle, so the destructor can close what a
 * test left open before it shuts the monitor down. LockHolder is separate: it takes a port's lock
 * on a second thread.
 */
#include "jobmon/testing/port_fixture.h"

#include "jobmon/status/monitored_port.h"
#include "jobmon/status/status_variables.h"

namespace jobmon::testing {

PortTest::PortTest() {
  DllEntryPoint(nullptr, DLL_PROCESS_ATTACH, nullptr);
  sys_->clock().SetVirtual();
  init_.cbSize = sizeof init_;
  init_.hSpooler = this;
  init_.hckRegistry = this;
  init_.pMonitorReg = &reg_;
  table_ = InitializeMonitor(&init_, &monitor_);
}

PortTest::~PortTest() {
  for (HANDLE h : opened_) ClosePort(h);
  Shutdown(monitor_);
}

HANDLE PortTest::Open(const std::u16string& name, const std::u16string& printer) {
  std::u16string n = name, p = printer;
  HANDLE h = nullptr;
  if (!OpenPortEx(monitor_, ports_.handle(), n.data(), p.data(), &h, ports_.table())) return nullptr;
  opened_.push_back(h);
  return h;
}

void PortTest::Close(HANDLE h) {
  EXPECT_TRUE(ClosePort(h));
  // Forgotten here so that the destructor does not close the same handle again.
  std::erase(opened_, h);
}

DWORD PortTest::JobStatusOf(PortContext& port) {
  DWORD v = 0;
  GetVariableDword(port, "JobStatus", &v);
  return v;
}

DWORD PortTest::PrinterStatusWord(PortContext& port, int i) {
  DWORD w[3];
  GetPrinterStatus(port, w);
  return w[i];
}

void PortTest::AddTcpIpPort(const std::u16string& name, const std::u16string& address) {
  compat::SpoolerPort port;
  port.name = name;
  port.monitorName = u"TCPMON.DLL";
  port.xcvData[u"IPAddress"] = address;
  ASSERT_TRUE(sys_->spooler().AddPort(port));
}

void PortTest::UseDeviceServices(const DeviceServices& services) {
  Shutdown(monitor_);
  // Cleared so that a failed initialisation cannot leave the handle just shut down for later use.
  monitor_ = nullptr;
  table_ = InitializeMonitor(&init_, &monitor_, services);
  ASSERT_NE(table_, nullptr);
}

void PortTest::ChangeDeviceServices(PortContext& port, const DeviceServices& services) {
  PortSection section(port);
  port.endpoint.services = services;
}

void PortTest::SetWindowsVersion(DWORD major, DWORD minor) {
  compat::OsVersionSettings v = sys_->osVersion();
  v.major = major;
  v.minor = minor;
  sys_->setOsVersion(v);
  ReadWindowsVersion();
}

// The three flags are declared before thread_, so they are initialised before the thread can touch
// them. The constructor returns once the lock attempt is over, whether it succeeded or not, so
// held() is final by then and a test should check it.
LockHolder::LockHolder(PortContext& port)
    : thread_([this, &port] {
        held_ = AcquirePortLock(port, 0);
        ready_ = true;
        while (!release_) std::this_thread::yield();
        if (held_) ReleasePortLock(port);
      }) {
  while (!ready_) std::this_thread::yield();
}

LockHolder::~LockHolder() {
  release_ = true;
  thread_.join();
}

}  // namespace jobmon::testing
