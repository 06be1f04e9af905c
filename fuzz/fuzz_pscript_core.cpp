// kp-fuzz-link: kphost_pscript
// The stand-in PostScript core's two readers: with an even first byte the
// rest is a job for ReadPostScriptJobText (it answers, and a job it reads
// has its pages numbered from 1 in order and every piece found at 0, 17,
// 102 or 105); with an odd one the rest drives a PostScriptCoreDriver:
// each record's first byte picks a step (start a document, start a page,
// add marks, end a page, end the document, abort it, or a KQDo block made
// from the record: its continuation, point, page, data-bytes field, text
// and a stray byte after the text, so malformed blocks come too). Checks:
// every block the core takes is one ReadWatermarkBlock reads; a document
// that ends is a job that reads back, with the pieces taken for each page
// placed at their points.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "compat/winddiui.h"
#include "fuzz/fuzz_support.h"
#include "host/pscript/ps_core_driver.h"
#include "host/pscript/ps_injection.h"
#include "host/pscript/ps_job_reader.h"

namespace {

using kpfuzz::Check;

void ReadJob(const uint8_t* data, size_t size) {
  kphost::ReadPostScriptJob read;
  std::string error;
  if (!kphost::ReadPostScriptJobText(std::string_view(reinterpret_cast<const char*>(data), size), read, error)) {
    Check(!error.empty());
    return;
  }
  for (size_t i = 0; i < read.pages.size(); ++i) {
    Check(read.pages[i].ordinal == static_cast<int>(i) + 1);
    for (const kphost::ReadInjection& piece : read.pages[i].pieces)
      Check(piece.foundAt == 0 || piece.foundAt == 102 || piece.foundAt == 105);
  }
  for (const kphost::ReadInjection& piece : read.setUp) Check(piece.foundAt == 0 || piece.foundAt == 17);
}

void CheckEnded(const kphost::PostScriptCoreDriver& driver, int pages) {
  kphost::ReadPostScriptJob read;
  std::string error;
  Check(kphost::ReadPostScriptJobText(driver.job(), read, error));
  Check(read.pages.size() == static_cast<size_t>(pages));
  for (const kphost::ReadInjection& piece : read.setUp) Check(piece.foundAt == PSINJECT_ENDSETUP && piece.point == 17);
  for (const kphost::ReadPage& page : read.pages)
    for (const kphost::ReadInjection& piece : page.pieces) Check(piece.foundAt == piece.point);
}

void DriveCore(const uint8_t* data, size_t size) {
  static std::vector<BYTE> block(kphost::kWatermarkBlockSize);
  kphost::PostScriptPaper paper;
  paper.resolution = 300;
  kphost::PostScriptCoreDriver driver(paper);
  size_t at = 0;
  while (at < size) {
    const uint8_t step = data[at++];
    switch (step % 7) {
      case 0:
        driver.StartDoc(u"fuzz");
        break;
      case 1:
        driver.StartPage();
        break;
      case 2:
        driver.AddMarks("0 0 1 1 0.5 KPRect");
        break;
      case 3:
        driver.EndPage();
        break;
      case 4:
        if (driver.EndDoc(false)) CheckEnded(driver, driver.pages());
        break;
      case 5:
        driver.EndDoc(true);
        break;
      default: {
        // continuation, point, page, flags, text length (one byte), text.
        if (size - at < 5) return;
        const uint8_t continuation = data[at] % 3, pick = data[at + 1], page = data[at + 2], flags = data[at + 3];
        size_t length = data[at + 4];
        at += 5;
        if (length > size - at) length = size - at;
        static constexpr uint16_t kPoints[] = {17, 102, 105, 100};
        std::memset(block.data(), 0, block.size());
        const uint32_t head[2] = {continuation, (flags & 1) ? 0xFFFFu : 0x10000u};
        std::memcpy(block.data(), head, 8);
        const uint16_t pointAndPage[2] = {kPoints[pick % 4], page};
        std::memcpy(block.data() + 8, pointAndPage, 4);
        std::memcpy(block.data() + 12, data + at, length);
        if (flags & 2) block[12 + length + 1] = 'x';
        if (flags & 4) std::memset(block.data() + 12, 'y', kphost::kWatermarkBlockData);
        at += length;
        const ULONG blockSize = (flags & 8) ? static_cast<ULONG>(block.size() - 1) : static_cast<ULONG>(block.size());
        const ULONG answer = driver.Escape(kphost::kEscPostScriptWatermark, blockSize, block.data());
        kphost::WatermarkBlock read;
        std::string error;
        if (answer == 1) Check(kphost::ReadWatermarkBlock(block.data(), blockSize, read, error));
        break;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 1 << 16) return 0;
  if (data[0] % 2 == 0)
    ReadJob(data + 1, size - 1);
  else
    DriveCore(data + 1, size - 1);
  return 0;
}
