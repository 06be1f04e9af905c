// Test support for the status tests: an opened USB port of the supported
// model on a printer of the monitor, and printer nodes bound to fake status
// managers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compat/spooler.h"
#include "compat/testing/spooler.h"
#include "jobmon/port/port_test_support.h"
#include "jobmon/status/printer_node.h"
#include "jobmon/status/status_manager_fake.h"
#include "jobmon/status/status_publication.h"
#include "jobmon/status/status_variables.h"
#include "jobmon/text_helpers.h"

namespace jobmon::testing {

class StatusTest : public PortTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sys_.AddPrinter(u"Printer A", u"KP Sendrix TR718 d PCL 6", u"USB001"));
    if (!sys_->spooler().FindPort(u"USB001")) {
      compat::SpoolerPort p;
      p.name = u"USB001";
      ASSERT_TRUE(sys_->spooler().AddPort(p));
    }
    ports_.AddFilePort(u"USB001", sys_.Host(u"C:\\usb.prn"));
    h_ = Open(u"USB001");
    ASSERT_NE(h_, nullptr);
    port_ = &Ctx(h_);
    port_->device.modelMask = kSupportedModelMask;
    ClearChanged();
  }
  // The nodes call into the fakes until the port is closed.
  void TearDown() override {
    if (h_) Close(h_);
    h_ = nullptr;
  }

  // Appends a node of `mask` for printer "Printer A", bound to `fake` when
  // given.
  PrinterNode& AddNode(FakeStatusManager* fake, uint64_t mask = kSupportedModelMask) {
    HeapObject<PrinterNode> node = MakeHeapObject<PrinterNode>();
    EXPECT_TRUE(node);
    node->printerName = CopyWideText(u"Printer A");
    node->modelMask = mask;
    if (fake) {
      fake->Bind(*node);
      fake->Watch(port_->section.get());
    }
    PrinterNode** at = &port_->printerNodes;
    while (*at) at = &(*at)->next;
    *at = node.release();
    return **at;
  }

  StatusVariable& Row(const char* name) {
    StatusVariable* row = FindVariable(*port_, name, false);
    EXPECT_NE(row, nullptr) << name;
    return *row;
  }
  void SetWords(DWORD w0, DWORD w1, DWORD w2) { SetPrinterStatus(*port_, w0, w1, w2); }
  void ClearChanged() {
    for (StatusVariable* r = port_->status.table->rows; r->name; ++r) r->changed = 0;
  }
  std::vector<compat::SpoolerPortStatus> PortLog() {
    auto p = sys_->spooler().FindPort(u"USB001");
    return p ? p->statusLog : std::vector<compat::SpoolerPortStatus>{};
  }
  static std::vector<BYTE> Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const BYTE*>(p);
    return std::vector<BYTE>(b, b + n);
  }
  static std::vector<DWORD> Words(DWORD a, DWORD b, DWORD c) { return {a, b, c}; }

  FakeStatusManager fakeA_, fakeB_, fakeC_;
  HANDLE h_ = nullptr;
  PortContext* port_ = nullptr;
};

}  // namespace jobmon::testing
