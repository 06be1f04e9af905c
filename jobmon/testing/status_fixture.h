// The status tests' fixture: an opened USB port of the supported model on a
// printer of the monitor, and printer nodes bound to fake status managers.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "compat/spooler.h"
#include "compat/testing/spooler.h"
#include "jobmon/status/printer_node.h"
#include "jobmon/status/status_publication.h"
#include "jobmon/status/status_variables.h"
#include "jobmon/testing/fake_status_manager.h"
#include "jobmon/testing/port_fixture.h"
#include "jobmon/text_helpers.h"

namespace jobmon::testing {

class StatusTest : public PortTest {
 protected:
  void SetUp() override;
  // The nodes call into the fakes until the port is closed.
  void TearDown() override;

  // Appends a node of `mask` for printer "Printer A", bound to `fake` when
  // given.
  PrinterNode& AddNode(FakeStatusManager* fake, uint64_t mask = kSupportedModelMask);

  StatusVariable& Row(const char* name);
  void SetWords(DWORD w0, DWORD w1, DWORD w2) { SetPrinterStatus(*port_, w0, w1, w2); }
  void ClearChanged();
  std::vector<compat::SpoolerPortStatus> PortLog();
  static std::vector<BYTE> Bytes(const void* p, size_t n);
  static std::vector<DWORD> Words(DWORD a, DWORD b, DWORD c) { return {a, b, c}; }

  FakeStatusManager fakeA_, fakeB_, fakeC_;
  HANDLE h_ = nullptr;
  PortContext* port_ = nullptr;
};

}  // namespace jobmon::testing
