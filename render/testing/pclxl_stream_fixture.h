// Test support for the PCL XL stream writer: a PDEV (DdmPdevTest, with its
// scripted settings) on a test system whose output channel writes into a
// RAW job of a printer, the message strings of the channel's module, and a
// way to see what reached the printer.
//
//   EmitByte(Pdev(), 0x41);
//   EXPECT_EQ(Printed(), Bytes({0x41}));  // flushes first
//
// The channel's module is a resource module with the strings the writer
// shows; a message box needs a reply the test queues, or the test fails.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "compat/memory.h"
#include "compat/module.h"
#include "compat/spooler.h"
#include "compat/testing/message_box.h"
#include "compat/testing/resource.h"
#include "compat/testing/spooler.h"
#include "compat/testing/system.h"
#include "compat/testing/test_system.h"
#include "compat/testing/ui_fixture.h"
#include "render/entry/render_pdev.h"
#include "render/job/raw_print_job.h"
#include "render/pclxl/output_channel.h"
#include "render/testing/ddm_pdev_fixture.h"

namespace render::testing {

inline std::vector<BYTE> Bytes(std::initializer_list<int> values) {
  std::vector<BYTE> out;
  for (int v : values) out.push_back(static_cast<BYTE>(v));
  return out;
}
inline std::vector<BYTE> Bytes(std::string_view text) { return std::vector<BYTE>(text.begin(), text.end()); }
inline std::vector<BYTE> Concat(std::vector<BYTE> a, const std::vector<BYTE>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Comes first among the fixture's bases, so the system is there before
// the PDEV and its model are made, and outlives them.
struct StreamTestSystem {
  compat::testing::TestSystem sys_;
  // A box without a scripted reply fails the test.
  compat::testing::ExpectNoUiFailures noUiFailures_;
};

class PclXlStreamTest : protected StreamTestSystem, public DdmPdevTest {
 protected:
  static constexpr char16_t kPrinterName[] = u"Stream Printer";
  static constexpr char16_t kModulePath[] = u"C:\\Windows\\System32\\kpstrings.dll";
  // The texts of the channel's module.
  static constexpr char kWriteFailureTitle[] = "Write error";
  static constexpr char kFormWriteFailure[] = "The form file could not be written.";
  static constexpr char kRetryCaption[] = "Printing";
  static constexpr char kFormExtension[] = "frm";

  void SetUp() override {
    printer_ = sys_.OpenNewLocalPrinter(printerName_, u"KP Render Driver");
    ASSERT_NE(printer_, nullptr);
    module_ = AddStringsModule(kModulePath, "");
    ASSERT_NE(module_, nullptr);
    StartChannel();
  }
  void TearDown() override {
    EndChannel();
    if (printer_) ClosePrinter(printer_);
  }

  // A new RAW job on the printer and a new channel that writes into it.
  void StartChannel() {
    job_ = OpenRawPrinterJob(printer_, u"Stream test");
    ASSERT_NE(job_, nullptr);
    Pdev()->Printer = job_;
    Pdev()->Output = NewOutputChannel(module_);
    ASSERT_NE(Pdev()->Output, nullptr);
    ASSERT_EQ(BeginOutputChannel(Channel(), job_), 0);
  }
  void EndChannel() {
    FreeOutputChannel(Pdev()->Output);
    Pdev()->Output = nullptr;
    if (job_) {
      EndPagePrinter(job_);
      EndDocPrinter(job_);
      ClosePrinter(job_);
    }
    job_ = nullptr;
    sys_->messageBoxes().Clear();
  }
  // The next case of a table: a new job and channel, no boxes.
  void Restart() {
    EndChannel();
    StartChannel();
  }

  // A resource module at `path` with the writer's strings and the
  // STRINGTABLE lines `extra`, loaded; null (and a test failure) when it
  // cannot be.
  HMODULE AddStringsModule(std::u16string_view path, const std::string& extra) {
    std::string error;
    const std::string strings = std::string("KPRESOURCE 1\nSTRINGTABLE\n4121 \"") + kWriteFailureTitle +
                                "\"\n4122 \"" + kFormWriteFailure + "\"\n4123 \"" + kRetryCaption +
                                "\"\n26103 \"" + kFormExtension + "\"\n" + extra + "END\n";
    EXPECT_TRUE(compat::AddFakeResourceModule(sys_->modules(), path, strings, error)) << error;
    const std::u16string p(path);
    HMODULE module = LoadLibraryW(p.c_str());
    EXPECT_NE(module, nullptr);
    return module;
  }

  PclXlOutputChannel* Channel() { return Pdev()->Output; }
  compat::SpoolerJob Job() {
    const auto p = sys_->spooler().FindPrinter(printerName_);
    if (!p || p->jobs.empty()) return {};
    return p->jobs.back();
  }
  // What the printer has been given so far, without flushing.
  std::vector<BYTE> Delivered() { return Job().data; }
  // The sizes of the WritePrinter calls so far.
  std::vector<DWORD> WriteSizes() { return Job().writeSizes; }
  // Flushes the channel and answers all the printer was given.
  std::vector<BYTE> Printed() {
    EXPECT_EQ(FlushStreamBuffer(Channel()), 0);
    return Delivered();
  }
  std::vector<compat::MessageBoxRecord> Boxes() { return sys_->messageBoxes().Shown(); }
  void FailPrinterWrites(DWORD good) {
    compat::SpoolerDocumentFaults faults;
    faults.writesBeforeFault = good;
    faults.writeError = ERROR_NOT_ENOUGH_MEMORY;
    ASSERT_TRUE(sys_->spooler().SetDocumentFaults(printerName_, faults));
  }

  std::u16string printerName_ = kPrinterName;  // the printer of printer_
  HANDLE printer_ = nullptr;
  HANDLE job_ = nullptr;
  HMODULE module_ = nullptr;
};

}  // namespace render::testing
