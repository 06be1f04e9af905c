/*
 * Gives each test one opened port and access to its printer nodes, status rows and spooler log.
 * SetUp registers the printer and the port and backs the port with a file before it opens it. It
 * clears the changed marks last, so a test starts with none left over from opening.
 */
#include "jobmon/testing/status_fixture.h"

#include "jobmon/heap.h"

namespace jobmon::testing {

void StatusTest::SetUp() {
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

void StatusTest::TearDown() {
  // The base destructor would close the port too, but the fakes are members of this class and
  // would be gone by then.
  if (h_) Close(h_);
  h_ = nullptr;
}

PrinterNode& StatusTest::AddNode(FakeStatusManager* fake, uint64_t mask) {
  HeapObject<PrinterNode> node = MakeHeapObject<PrinterNode>();
  EXPECT_TRUE(node);
  node->printerName = CopyWideText(u"Printer A");
  node->modelMask = mask;
  if (fake) {
    fake->Bind(*node);
    fake->Watch(port_->section.get());
  }
  // Walking the links instead of the nodes lets an empty list take the same path as a filled one.
  // The release then leaves the node to the port's list.
  PrinterNode** at = &port_->printerNodes;
  while (*at) at = &(*at)->next;
  *at = node.release();
  return **at;
}

StatusVariable& StatusTest::Row(const char* name) {
  StatusVariable* row = FindVariable(*port_, name, false);
  EXPECT_NE(row, nullptr) << name;
  return *row;
}

void StatusTest::ClearChanged() {
  // The row with a null name ends the table.
  for (StatusVariable* r = port_->status.table->rows; r->name; ++r) r->changed = 0;
}

std::vector<compat::SpoolerPortStatus> StatusTest::PortLog() {
  auto p = sys_->spooler().FindPort(u"USB001");
  return p ? p->statusLog : std::vector<compat::SpoolerPortStatus>{};
}

std::vector<BYTE> StatusTest::Bytes(const void* p, size_t n) {
  const auto* b = static_cast<const BYTE*>(p);
  return std::vector<BYTE>(b, b + n);
}

}  // namespace jobmon::testing
