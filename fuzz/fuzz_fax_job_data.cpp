// kp-fuzz-link: sheetui_core
// Any bytes as a fax job's data: the one-time file of the temporary folder,
// the fax library's answer text, and a flattened fax result record (its
// kinds, paper byte and flags as they come, each text pointer leading
// anywhere in or near the block, texts without their NUL) through the cover
// page's layout and its PostScript or PCL XL wrapper on a memory DC.
// Input: two bytes n, then n bytes of the file; one byte of flags; two
// bytes m, then m bytes of the library's text; the rest is the record's
// block. Checks: entry 22 never holds more than 25,712 bytes, entries 23
// and 24 never more than 32; a file read is gone and its bytes (up to a
// NUL among them) are entry 22, a file not read stays; the record's texts
// are read only inside the block (AddressSanitizer sees the block's exact
// end); a PCL XL page that begins also ends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compat/fileapi.h"
#include "compat/gdi.h"
#include "framework/jobheader/job_info_table.h"
#include "framework/platform/temp_folder.h"
#include "framework/testing/fake_data_mgr.h"
#include "framework/testing/fake_model_mgr.h"
#include "fuzz/fuzz_support.h"
#include "ui/docevents/fax_cover_layout.h"
#include "ui/docevents/fax_job_data.h"
#include "ui/docevents/x_spooler.h"
#include "ui/watermark/dc.h"
#include "ui/watermark/graphics.h"
#include "ui/watermark/mini_gdi.h"

namespace {

using kpfuzz::Check;

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  size_t Size16() { return Byte() | static_cast<size_t>(Byte()) << 8; }
  std::string Bytes(size_t n) {
    n = std::min(n, size_ - at_);
    std::string out(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return out;
  }
  std::string Rest() { return Bytes(size_ - at_); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

void CheckEntries(const Kppf::CJobInfoTable& jobInfo) {
  Check(jobInfo.GetEntrySize(Kppf::kJobInfoFaxData) <= sheetui::kFaxDataTextLimit + 1);
  Check(jobInfo.GetEntrySize(sheetui::kJobInfoFaxLine1) <= 32);
  Check(jobInfo.GetEntrySize(sheetui::kJobInfoFaxLine2) <= 32);
}

// The data manager of the layout: its strings and a scripted model.
class DataMgr : public Kppf::testing::FailingDataMgr {
 public:
  Kppf::testing::ScriptedModelMgr model;
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    return model.GetCurrentOption(feature, option);
  }
  bool LoadString(UINT id, std::u16string& text) override {
    text = id == sheetui::kFaxLabelA ? u"A:" : id == sheetui::kFaxLabelB ? u"B:" : u"Heading";
    return true;
  }
  Kppf::IDeviceModelMgr* GetDeviceModelMgr() override { return &model; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 40000) return 0;
  kpfuzz::RunSystem("fax_job_data");
  Reader in(data, size);

  // The one-time file.
  const std::string file = in.Bytes(in.Size16());
  std::u16string folder;
  Check(Kppf::GetUserTempFolder(folder));
  const std::u16string path = folder + u"fax.txt";
  Check(kpfuzz::WriteFile(path, file));
  Kppf::testing::ScriptedModelMgr model;
  model.current["FileNameOneTime"] = "fax.txt";
  Kppf::CJobInfoTable jobInfo;
  jobInfo.BuildIndex();
  const bool read = sheetui::ReadOneTimeFaxFile(model, jobInfo);
  CheckEntries(jobInfo);
  const bool gone = GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;
  Check(read == gone);
  // A text entry: the file's bytes up to a NUL in them.
  if (read) Check(jobInfo.GetString(Kppf::kJobInfoFaxData) == file.substr(0, file.find('\0')));
  if (!gone) DeleteFileW(path.c_str());

  // The library's text.
  const uint8_t flags = in.Byte();
  const std::string text = in.Bytes(in.Size16());
  sheetui::StoreFaxText(text, (flags & 1) != 0, jobInfo);
  CheckEntries(jobInfo);

  // The record: the rest is the block; each pointer field becomes an
  // offset from the block's start (its own two low bytes), which may lead
  // anywhere from before the block to beyond its end.
  std::string rest = in.Rest();
  if (rest.size() < sizeof(Kppf::FaxResultRecord)) rest.resize(sizeof(Kppf::FaxResultRecord), '\0');
  auto block = std::make_unique<BYTE[]>(rest.size());
  std::memcpy(block.get(), rest.data(), rest.size());
  const auto base = reinterpret_cast<uintptr_t>(block.get());
  for (size_t field = offsetof(Kppf::FaxResultRecord, destinations); field < sizeof(Kppf::FaxResultRecord);
       field += sizeof(uintptr_t)) {
    const size_t raw = block[field] | static_cast<size_t>(block[field + 1]) << 8;
    const uintptr_t pointer = raw == 0 ? 0 : base + raw % (rest.size() + 64) - 32;
    std::memcpy(block.get() + field, &pointer, sizeof pointer);
  }
  const sheetui::FaxCoverRecord fax(block.get(), rest.size());
  fax.Destinations();

  // The cover page: the layout through the drawing layer's driver of the
  // page language, inside its wrapper.
  DataMgr dataMgr;
  const bool pcl = (flags & 2) != 0;
  dataMgr.model.current["PDLKind"] = pcl ? "PCL" : "PS";
  DEVMODEW devmode{};
  devmode.dmSize = sizeof devmode;
  devmode.dmPrintQuality = static_cast<short>(flags & 4 ? 600 : 300);
  const HDC screen = GetDC(nullptr);
  const HDC memory = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  Check(memory != nullptr);
  {
    Kppf::CPrintDC printDc(memory, &dataMgr.model, &devmode);
    sheetui::CXSpooler spooler;
    printDc.SetSink(&spooler);
    Kppf::CGraphics graphics(printDc);
    Kppf::GDIInfo screenInfo;
    sheetui::FaxCoverLayoutContext context;
    context.graphics = &graphics;
    context.memoryDc = memory;
    context.resolution = &screenInfo;
    context.fax = fax;
    context.dataMgr = &dataMgr;
    const std::string paperName = sheetui::GetCoverPaperName(fax);
    std::unique_ptr<sheetui::IQFaxCoverSheetInjection> injection =
        sheetui::MakeCoverSheetInjection(pcl ? "PCL" : "PS");
    Check(injection != nullptr);
    Kppf::XDriverBufferPtr page;
    injection->Begin(paperName, SIZE{210000, 297000}, SIZE{graphics.GetResolutionX(), graphics.GetResolutionY()}, page);
    sheetui::LayoutFaxCoverText(context);
    injection->End(page);
    Check(page != nullptr && page->used >= 2);
    if (pcl) {
      // BeginPage and PushGS, then PopGS and EndPage at the end.
      const bool begun = page->used >= 14 && page->Data()[12] == 0x43;
      Check(begun == (paperName == "A4" || paperName == "Letter"));
      Check(page->Data()[page->used - 2] == 0x60 && page->Data()[page->used - 1] == 0x44);
    }
  }
  DeleteDC(memory);
  return 0;
}
