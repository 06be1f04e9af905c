// The settings block of the settings-by-id escape: a get of the sample
// model's whole block (command 2, sub-command 1, of exactly the size the
// session gives) on an open session over the printer's stored default,
// against the peer that reads the same ids straight from the session's
// settings manager (GetValue, GetStringA or GetLogFontA by the id's kind)
// into a buffer of its own, without the block's sizes, entries and id
// translation.
//
// Counters: block_us, the microseconds of one get, peer_us, and ratio
// (block over peer), which is to stay at most 1.5.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "compat/spooler.h"
#include "compat/testing/system.h"
#include "compat/wingdi.h"
#include "framework/manager/device_model_mgr.h"
#include "framework/model/description_cache.h"
#include "framework/settings/devmode_handler.h"
#include "framework/settings/plugin_devmode_section.h"
#include "host/demo.h"
#include "host/sample_model.h"
#include "host/standin/core_helper.h"
#include "host/standin/core_tables.h"
#include "ui/docevents/ddm_session.h"

namespace {

std::filesystem::path DataDir() {
  if (const char* dir = std::getenv("KP_SOURCE_DIR")) return std::filesystem::path(dir) / "data";
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "data";
}

// The sample printer with the default DEVMODE the plug-in builds stored as
// its printer-wide default, and an open session of the printer-wide
// defaults over it.
class BlockFixture {
 public:
  BlockFixture() : system_(root_) {
    std::ostringstream err;
    std::vector<std::u16string> files;
    if (!kphost::InstallSampleModel(system_.get(), DataDir(), files, err)) return;
    if (!kphost::LoadSampleCoreTables(DataDir(), "bench", tables_, err)) return;
    printer_ = kphost::OpenSamplePrinter(PRINTER_ALL_ACCESS, err);
    if (!printer_) return;
    Kppf::PostScriptCoreFlag = Kppf::kCoreUnidrv;
    helper_ = std::make_unique<kphost::StandInCoreHelperUni>(tables_);
    helper_->SetDeviceName(kphost::kSamplePrinter);
    Kppf::CDeviceDescription_PlugIn* description = kphost::SampleDescription(printer_, "bench", err);
    if (!description) return;
    Kppf::CDevmodeHandler handler(printer_, Kppf::kPluginKindUi);
    const DWORD sectionSize = handler.GetPrivateDevmodeSize();
    std::vector<BYTE> coreOnly = helper_->MakeDevmode();
    std::vector<BYTE> bytes = helper_->MakeDevmode(sectionSize);
    auto* devmode = reinterpret_cast<DEVMODEW*>(bytes.data());
    auto* section = reinterpret_cast<Kppf::PluginDevmodeHeader*>(bytes.data() + bytes.size() - sectionSize);
    Kppf::WriteNewPluginHeader(section, sectionSize);
    helper_->BindCurrentDevmode(devmode, static_cast<DWORD>(bytes.size()));
    Kppf::CDeviceModelMgr manager;
    manager.SetDeviceDescription(description);
    manager.SetPrinter(printer_);
    manager.SetCoreHelperUni(helper_.get());
    manager.SetPublicDevmode(devmode);
    manager.SetPrivateDevmode(section);
    OEMDMPARAM params{};
    params.cbSize = sizeof params;
    params.hPrinter = printer_;
    params.pPublicDMIn = reinterpret_cast<DEVMODEW*>(coreOnly.data());
    params.pPublicDMOut = devmode;
    params.pOEMDMOut = section;
    params.cbBufSize = sectionSize;
    if (manager.Initialize(true) != S_OK || handler.BuildDefault(&params, &manager) != S_OK) return;
    PRINTER_INFO_8W info{devmode};
    if (!SetPrinterW(printer_, 8, reinterpret_cast<LPBYTE>(&info), 0)) return;

    session_ = std::make_unique<sheetui::CDdmSession>(printer_, helper_.get(), 1);
    if (Send(sheetui::kDdmControl, sheetui::kDdmOpen, 0) != sheetui::kDdmDone) return;
    if (Send(sheetui::kDdmQuerySize, sheetui::kDdmSettingsBlock, 0) != sheetui::kDdmDone) return;
    std::memcpy(&blockSize_, record_.data() + offsetof(sheetui::DdmEscapeHeader, size), sizeof blockSize_);
    // The peer's ids and their kinds, found before it is timed.
    ids_ = session_->BlockIds();
    for (WORD id : ids_) {
      int32_t kind = -1;
      sizes_.push_back(session_->GetSettings()->GetValueSize(id, &kind));
      kinds_.push_back(kind);
    }
    peerValues_.resize(blockSize_);
    ok_ = !ids_.empty() && Block() == sheetui::kDdmDone;
  }
  ~BlockFixture() {
    session_.reset();
    if (printer_) ClosePrinter(printer_);
    Kppf::CDXDSingleton::ReleaseDescription();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  bool ok() const { return ok_; }
  size_t count() const { return ids_.size(); }

  // The whole block by escape. Block and Peer stay out of line, so that an
  // instruction count can single them out.
  [[gnu::noinline]] int32_t Block() {
    return Send(sheetui::kDdmGet, sheetui::kDdmSettingsBlock, 0, blockSize_);
  }

  // The same ids read straight from the settings manager.
  [[gnu::noinline]] void Peer() {
    Kppf::CDeviceModelMgrDdm& settings = *session_->GetSettings();
    auto* devmode = reinterpret_cast<DEVMODEW*>(const_cast<BYTE*>(session_->GetDevmodeCopy().data()));
    const auto devmodeSize = static_cast<DWORD>(session_->GetDevmodeCopy().size());
    BYTE* at = peerValues_.data();
    for (size_t i = 0; i < ids_.size(); ++i) {
      if (kinds_[i] == 0) {
        int32_t value = 0;
        settings.GetValue(devmode, devmodeSize, ids_[i], &value);
        std::memcpy(at, &value, sizeof value);
      } else if (kinds_[i] == 1) {
        DWORD length = sizes_[i];
        settings.GetStringA(devmode, devmodeSize, ids_[i], reinterpret_cast<char*>(at), &length);
      } else {
        LOGFONTA font{};
        settings.GetLogFontA(ids_[i], &font);
        std::memcpy(at, &font, sizeof font);
      }
      at += sizes_[i];
    }
    benchmark::DoNotOptimize(peerValues_.data());
  }

 private:
  int32_t Send(uint16_t command, uint16_t sub, uint32_t flags, uint32_t size = 0) {
    record_.assign(sizeof(sheetui::DdmEscapeHeader) + size, 0);
    const sheetui::DdmEscapeHeader header{0, command, sub, flags, size};
    std::memcpy(record_.data(), &header, sizeof header);
    if (!session_->HandleEscape(helper_.get(), sheetui::kDdmEscape, record_.data(), record_.size(), false)) return 0;
    int32_t result = 0;
    std::memcpy(&result, record_.data(), sizeof result);
    return result;
  }

  std::filesystem::path root_ = std::filesystem::temp_directory_path() / ("kp-bench-ddm-" + std::to_string(getpid()));
  kphost::HostSystem system_;
  kphost::CoreTables tables_;
  HANDLE printer_ = nullptr;
  std::unique_ptr<kphost::StandInCoreHelperUni> helper_;
  std::unique_ptr<sheetui::CDdmSession> session_;
  std::vector<BYTE> record_;
  uint32_t blockSize_ = 0;
  std::vector<WORD> ids_;
  std::vector<DWORD> sizes_;
  std::vector<int32_t> kinds_;
  std::vector<BYTE> peerValues_;
  bool ok_ = false;
};

void BM_DdmBlockAgainstReadingItsIds(benchmark::State& state) {
  BlockFixture fixture;
  if (!fixture.ok()) {
    state.SkipWithError("the sample's session could not be opened");
    return;
  }
  double blockSeconds = 0, peerSeconds = 0;
  int64_t rounds = 0;
  for (auto _ : state) {
    const auto a = std::chrono::steady_clock::now();
    const int32_t result = fixture.Block();
    const auto b = std::chrono::steady_clock::now();
    fixture.Peer();
    const auto c = std::chrono::steady_clock::now();
    if (result != sheetui::kDdmDone) {
      state.SkipWithError("the block was not answered 1");
      break;
    }
    blockSeconds += std::chrono::duration<double>(b - a).count();
    peerSeconds += std::chrono::duration<double>(c - b).count();
    ++rounds;
  }
  if (rounds > 0) {
    state.counters["ids"] = static_cast<double>(fixture.count());
    state.counters["block_us"] = blockSeconds / static_cast<double>(rounds) * 1e6;
    state.counters["peer_us"] = peerSeconds / static_cast<double>(rounds) * 1e6;
    state.counters["ratio"] = blockSeconds / peerSeconds;
  }
}
BENCHMARK(BM_DdmBlockAgainstReadingItsIds)->Unit(benchmark::kMicrosecond);

}  // namespace
