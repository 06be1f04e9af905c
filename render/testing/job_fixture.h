// Test support: documents printed through the drawing hooks of the
// linked-in render plug-in on the sample printer, with DDM ids of the
// PDEV's model answering a test's values (overriding_model.h), and the job
// the spooler received read back with the host's PCL XL reader.
//
// A test may install the sample with additions (install_, before SetUp)
// and replace the DC's PDEV in the middle of a job as the core driver
// does when the application changes its DEVMODE (ResetTo).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "compat/print_core.h"
#include "compat/spooler.h"
#include "compat/testing/spooler.h"
#include "host/pclxl_reader/pclxl_reader.h"
#include "render/entry/ddi_hooks.h"
#include "render/entry/render_pdev.h"
#include "render/testing/overriding_model.h"
#include "render/testing/plugin_fixture.h"

namespace render::testing {

class RenderJobTest : public RenderPluginTest {
 protected:
  void SetUp() override {
    Overrides().clear();
    TextOverrides().clear();
    previousMaker_ = SetDeviceModelMaker(MakeOverridingModel);
    InstallSample(install_);
  }
  void TearDown() override { SetDeviceModelMaker(previousMaker_); }

  TestPdev& Pdev() {
    if (!pdev_) pdev_ = &EnableTestPdev();
    return *pdev_;
  }
  RenderPdev* Render() { return Pdev().pdev(); }
  SURFOBJ* Surface() { return &Pdev().surface; }

  // The default DEVMODE with the core driver's options `settings`
  // (feature, option) set.
  std::vector<BYTE> DevmodeWith(const std::vector<std::pair<std::string, std::string>>& settings) {
    std::vector<BYTE> devmode = DefaultDevmode();
    for (const auto& [feature, option] : settings) {
      const PRINT_FEATURE_OPTION pair{feature.c_str(), option.c_str()};
      DWORD written = 0, result = 0;
      EXPECT_EQ(Helper().SetOptions(reinterpret_cast<DEVMODEW*>(devmode.data()), static_cast<DWORD>(devmode.size()),
                                    FALSE, &pair, 1, &written, &result),
                S_OK)
          << feature << "=" << option;
    }
    return devmode;
  }
  // The DC's PDEV replaced by a new one for `devmode` (ResetPDEV, then the
  // old one disabled), as between two pages of a job.
  bool ResetTo(std::vector<BYTE> devmode) {
    TestPdev& old = Pdev();
    TestPdev& next = EnableTestPdev(std::move(devmode));
    if (Plugin()->ResetPDEV(&old.devobj, &next.devobj) != S_OK) return false;
    DisableTestPdev(old);
    pdev_ = &next;
    return true;
  }

  // The spool job GDI starts on the DC's printer, then DrvStartDoc.
  BOOL StartDoc(DWORD jobId = 0xFFFFFFFF) {
    Pdev();
    std::u16string doc = u"Report", type = u"RAW";
    DOC_INFO_1W info{doc.data(), nullptr, type.data()};
    jobId_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
    EXPECT_NE(jobId_, 0u);
    WCHAR name[] = u"Report";
    return DrvStartDoc(Surface(), name, jobId == 0xFFFFFFFF ? jobId_ : jobId);
  }
  BOOL Draw() {
    RECTL rect{10, 10, 20, 20};
    POINTL point{0, 0};
    SURFOBJ bitmap{};
    bitmap.iType = STYPE_BITMAP;
    // ROP4 0xAAAA keeps the page as it is: the call opens the page and
    // writes nothing.
    return DrvBitBlt(Surface(), &bitmap, nullptr, nullptr, nullptr, &rect, &point, nullptr, nullptr, nullptr, 0xAAAA);
  }
  BOOL Page(bool draw) {
    if (!DrvStartPage(Surface())) return FALSE;
    if (draw && !Draw()) return FALSE;
    return DrvSendPage(Surface());
  }
  BOOL EndDoc(FLONG flags = 0) {
    const BOOL ended = DrvEndDoc(Surface(), flags);
    EndDocPrinter(printer_);
    return ended;
  }
  std::vector<BYTE> Bytes() {
    const auto job = sys_->spooler().FindJob(kSamplePrinterName, jobId_);
    return job ? job->data : std::vector<BYTE>();
  }
  kphost::pclxl::Job Read() {
    const std::vector<BYTE> bytes = Bytes();
    kphost::pclxl::Job job;
    kphost::pclxl::ReadError error;
    EXPECT_TRUE(kphost::pclxl::ReadJob(bytes, job, error)) << error.Text();
    return job;
  }
  // The Comment texts in order.
  static std::vector<std::string> Comments(const kphost::pclxl::Job& job) {
    std::vector<std::string> texts;
    for (const kphost::pclxl::Operator* op : job.All("Comment")) texts.push_back(op->Text("CommentData").value_or(""));
    return texts;
  }
  static size_t CountEnding(const std::vector<std::string>& texts, const std::string& end) {
    size_t n = 0;
    for (const std::string& t : texts)
      if (t.size() >= end.size() && t.compare(t.size() - end.size(), end.size(), end) == 0) ++n;
    return n;
  }
  static std::vector<std::string> Names(const kphost::pclxl::Job& job) {
    std::vector<std::string> names;
    for (const kphost::pclxl::Operator& op : job.operators) names.push_back(op.name);
    return names;
  }

  SampleInstall install_;
  DeviceModelMaker previousMaker_ = nullptr;
  TestPdev* pdev_ = nullptr;
  DWORD jobId_ = 0;
};

}  // namespace render::testing
