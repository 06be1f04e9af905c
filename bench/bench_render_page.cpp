// The sample page (host/unidrv/sample_page.h) through the stand-in Unidrv
// core driver into the built render plug-in, loaded as kphost loads it and
// writing into the stand-in spooler (memory), against Ghostscript's
// pxlcolor device on the PostScript rendition of the same page
// (bench/render_page.ps), run in process through libgs: both at 600 dpi on
// A4, 20-page jobs (the text: a bold Courier line and a slanted DejaVu Sans
// line, through the device fonts as the sample prints TrueType text). Counters: the pages per second and the bytes per page of
// each, and their ratios (speed_ratio: the plug-in's pages per second over
// Ghostscript's, 1 is as fast; size_ratio: its bytes per page over
// Ghostscript's). The run is kept short: two iterations.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <ghostscript/iapi.h>
#include <ghostscript/ierrors.h>

#include "compat/spooler.h"
#include "compat/testing/spooler.h"
#include "compat/testing/system.h"
#include "host/demo.h"
#include "host/plugin_walk.h"
#include "host/standin/core_public.h"
#include "host/standin/core_tables.h"
#include "host/unidrv/core_driver.h"
#include "host/unidrv/sample_page.h"

namespace {

constexpr int kPages = 20;
constexpr int kDpi = 600;

std::filesystem::path SourceDir() { return KP_SOURCE_DIR; }

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The plug-in's side: the sample printer with the built plug-in, the core
// driver up to its PDEV, kept for every job.
class PluginPrinter {
 public:
  explicit PluginPrinter(const std::filesystem::path& root) : system_(root) {
    std::u16string listed;
    std::filesystem::path source;
    std::ostringstream err;
    ok_ = kphost::InstallRenderPlugin(system_, SourceDir() / "data", KP_RENDERHOOK_PATH, "bench", listed, source, err);
    kphost::CoreTables tables;
    std::string error;
    ok_ = ok_ && kphost::LoadCoreTables(SourceDir() / "data/sample/KPSAMPLE_UNIDRV.features", tables, error);
    if (!ok_) {
      std::cerr << err.str() << error << "\n";
      return;
    }
    helper_ = std::make_unique<kphost::StandInCoreHelperUni>(tables);
    std::u16string name = kphost::kSamplePrinter;
    HANDLE printer = nullptr;
    if (OpenPrinterW(name.data(), &printer, nullptr)) {
      helper_->SetForms(kphost::ReadForms(printer));
      ClosePrinter(printer);
    }
    helper_->SetDeviceName(kphost::kSamplePrinter);
    driver_ = std::make_unique<kphost::UnidrvCoreDriver>(kphost::kSamplePrinter, *helper_);
    ok_ = driver_->Load(listed) && driver_->CreatePlugin() == S_OK && driver_->QueryInfo() == S_OK &&
          driver_->Publish() == S_OK && driver_->BuildDevmode() == S_OK && driver_->EnableDriver() == S_OK &&
          driver_->QueryHooks() == S_OK && driver_->EnablePdev() == S_OK && driver_->QueryHooks() == S_OK;
  }
  ~PluginPrinter() {
    if (driver_) driver_->Teardown();
  }
  bool ok() const { return ok_; }

  // One job of kPages pages; its bytes, or 0 when a step failed.
  size_t PrintJob() {
    if (!driver_->StartDoc(u"bench")) return 0;
    for (int page = 0; page < kPages; ++page) {
      if (!driver_->StartPage()) return 0;
      kphost::DrawSamplePage(*driver_);
      if (!driver_->SendPage()) return 0;
    }
    if (!driver_->EndDoc()) return 0;
    const size_t bytes = driver_->JobBytes().size();
    system_.get().spooler().RemoveJob(kphost::kSamplePrinter, driver_->jobId());
    return bytes;
  }

 private:
  kphost::HostSystem system_;
  std::unique_ptr<kphost::StandInCoreHelperUni> helper_;
  std::unique_ptr<kphost::UnidrvCoreDriver> driver_;
  bool ok_ = false;
};

// Ghostscript's side: one instance per job, the prolog once, the page
// procedure once per page; the bytes of the output file.
size_t GhostscriptJob(const std::string& prolog, const std::filesystem::path& output) {
  void* gs = nullptr;
  if (gsapi_new_instance(&gs, nullptr) < 0) return 0;
  gsapi_set_arg_encoding(gs, GS_ARG_ENCODING_UTF8);
  const std::string out = "-sOutputFile=" + output.string();
  const std::string resolution = "-r" + std::to_string(kDpi);
  const char* args[] = {"gs", "-q", "-dQUIET", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pxlcolor",
                        "-sPAPERSIZE=a4", "-dFIXEDMEDIA", resolution.c_str(), out.c_str()};
  int code = gsapi_init_with_args(gs, static_cast<int>(std::size(args)), const_cast<char**>(args));
  int exitCode = 0;
  if (code >= 0) code = gsapi_run_string(gs, prolog.c_str(), 0, &exitCode);
  for (int page = 0; code >= 0 && page < kPages; ++page) code = gsapi_run_string(gs, "samplepage\n", 0, &exitCode);
  const int exited = gsapi_exit(gs);
  gsapi_delete_instance(gs);
  if (code < 0 || exited < 0) return 0;
  std::error_code ec;
  const auto size = std::filesystem::file_size(output, ec);
  return ec ? 0 : static_cast<size_t>(size);
}

void BM_SamplePageJob(benchmark::State& state) {
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("kp-bench-render-" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch);
  const std::string prolog = ReadAll(SourceDir() / "bench/render_page.ps");
  {
    PluginPrinter printer(scratch / "root");
    if (!printer.ok() || prolog.empty()) {
      state.SkipWithError("the plug-in's printer or the PostScript page could not be set up");
      return;
    }
    double pluginSeconds = 0, gsSeconds = 0;
    size_t pluginBytes = 0, gsBytes = 0;
    int jobs = 0;
    for (auto _ : state) {
      const auto a = std::chrono::steady_clock::now();
      const size_t p = printer.PrintJob();
      const auto b = std::chrono::steady_clock::now();
      const size_t g = GhostscriptJob(prolog, scratch / "gs.pxl");
      const auto c = std::chrono::steady_clock::now();
      if (p == 0 || g == 0) {
        state.SkipWithError("a job failed");
        break;
      }
      pluginSeconds += std::chrono::duration<double>(b - a).count();
      gsSeconds += std::chrono::duration<double>(c - b).count();
      pluginBytes += p;
      gsBytes += g;
      ++jobs;
    }
    if (jobs > 0) {
      const double pages = static_cast<double>(jobs) * kPages;
      const double pluginRate = pages / pluginSeconds, gsRate = pages / gsSeconds;
      const double pluginPerPage = pluginBytes / pages, gsPerPage = gsBytes / pages;
      state.counters["renderhook_pages_per_s"] = pluginRate;
      state.counters["gs_pages_per_s"] = gsRate;
      state.counters["speed_ratio"] = pluginRate / gsRate;
      state.counters["renderhook_bytes_per_page"] = pluginPerPage;
      state.counters["gs_bytes_per_page"] = gsPerPage;
      state.counters["size_ratio"] = pluginPerPage / gsPerPage;
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
}
BENCHMARK(BM_SamplePageJob)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
