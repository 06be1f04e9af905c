/*
 * Carries a block of job data to the printer in a separate one-page job. PrintDataJob drives it:
 * CreateDataJobDC marks a copy of the DEVMODE, opens a DC on it and starts the document and page,
 * SendDataJobEscapes sends the file name and then the block, and PrintDataJob ends the job and
 * deletes the DC. The caller's DEVMODE is not changed, and the DC belongs to whoever called
 * CreateDataJobDC.
 */
#include "ui/docevents/data_job.h"

#include <cstring>
#include <exception>
#include <memory>
#include <new>

#include "compat/gdi.h"
#include "compat/printer_dc.h"
#include "compat/spooler.h"
#include "framework/model/description_cache.h"
#include "framework/platform/spooler_info.h"
#include "framework/settings/dm_lite_access.h"
#include "framework/settings/plugin_devmode_section.h"
#include "ui/docevents/job_info_file.h"
#include "ui/docevents/render_send_data.h"
#include "ui/docevents/secret_memory.h"

namespace sheetui {

namespace {

// The highest priority the Windows spooler accepts.
constexpr DWORD kDataJobPriority = 99;

// The plug-in section of `devmode` behind the core driver's part whose size
// WORD is at `at` in that part when dmDriverExtra is at least `least`.
Kppf::PluginDevmodeHeader* SectionOf(DEVMODEW* devmode, int kind) {
  // `at` is where the core part stores its own size, and the plug-in section starts that many
  // bytes past dmSize. With kind 2, dmDriverExtra 300 and a stored size of 200, the section starts
  // at 200 and has 100 bytes for its header and data.
  size_t at = 0, least = 0;
  if (kind == 1) {
    at = 114;
    least = 117;
  } else if (kind >= 2 && kind <= 4) {
    at = 8;
    least = 11;
  } else {
    return nullptr;
  }
  const DWORD extra = devmode->dmDriverExtra;
  if (extra < least) return nullptr;
  BYTE* core = reinterpret_cast<BYTE*>(devmode) + devmode->dmSize;
  WORD coreSize = 0;
  // Copied out because nothing guarantees that the private part is aligned for direct reads.
  std::memcpy(&coreSize, core + at, sizeof coreSize);
  // The order matters: `extra - coreSize` is unsigned and would wrap to a huge value if the first
  // test did not rule out a larger coreSize.
  if (coreSize > extra || extra - coreSize < sizeof(Kppf::PluginDevmodeHeader)) return nullptr;
  auto* section = reinterpret_cast<Kppf::PluginDevmodeHeader*>(core + coreSize);
  Kppf::PluginDevmodeHeader header;
  std::memcpy(&header, section, sizeof header);
  if (header.signature != Kppf::kPluginDevmodeSignature || header.size > extra - coreSize) return nullptr;
  return section;
}

}  // namespace

HRESULT MarkDevmodeAsDataJob(HANDLE printer, DEVMODEW* devmode, int kind) {
  if (!devmode) return E_FAIL;
  Kppf::PluginDevmodeHeader* section = SectionOf(devmode, kind);
  if (!section) return E_FAIL;
  try {
    Kppf::CDeviceDescription_PlugIn* description = Kppf::CDXDSingleton::Instance().GetDescription(printer);
    if (!description) return E_FAIL;
    Kppf::CDMLiteAccess access(printer, description, devmode, section, nullptr);
    if (!access.Load()) return E_FAIL;
    // Changes the section inside `devmode` itself, so callers pass a copy.
    return access.SetIntValue("DocEventCreateJobType", 1);
  } catch (const std::exception&) {
    // Exceptions become E_FAIL here, so callers have only the HRESULT to check.
    return E_FAIL;
  }
}

HDC CreateDataJobDC(HANDLE printer, const DEVMODEW* devmode, int kind) {
  if (!devmode) return nullptr;
  const size_t size = static_cast<size_t>(devmode->dmSize) + devmode->dmDriverExtra;
  std::unique_ptr<BYTE[]> copy(new (std::nothrow) BYTE[size]);
  if (!copy) return nullptr;
  std::memcpy(copy.get(), devmode, size);
  // The copy's private part holds the job's settings: wiped when it goes.
  struct Wipe {
    BYTE* bytes;
    size_t size;
    // `wipe` is declared after `copy` and so is destroyed first, which clears the bytes while they
    // are still allocated, on the early returns as well.
    ~Wipe() { WipeForRelease(bytes, size); }
  } wipe{copy.get(), size};
  auto* marked = reinterpret_cast<DEVMODEW*>(copy.get());
  if (MarkDevmodeAsDataJob(printer, marked, kind) != S_OK) return nullptr;
  Kppf::CPrinterInfoBuffer info(printer, 4);
  if (!info.Refresh() || !info.As<PRINTER_INFO_4W>() || !info.As<PRINTER_INFO_4W>()->pPrinterName) return nullptr;
  const std::u16string name = reinterpret_cast<const char16_t*>(info.As<PRINTER_INFO_4W>()->pPrinterName);
  const auto* wide = reinterpret_cast<LPCWSTR>(name.c_str());
  const HDC dc = CreateDCW(reinterpret_cast<LPCWSTR>(u"WINSPOOL"), wide, nullptr, marked);
  if (!dc) return nullptr;
  DOCINFOW doc{sizeof(DOCINFOW), wide, nullptr, reinterpret_cast<LPCWSTR>(u"emf"), 0};
  // The returned value is the spooler's job id, needed below to change the job; zero or less means
  // failure.
  const int job = StartDocW(dc, &doc);
  if (job < 1) {
    DeleteDC(dc);
    return nullptr;
  }
  if (StartPage(dc) < 1) {
    DeleteDC(dc);
    return nullptr;
  }
  // SetJobW at level 1 takes a whole JOB_INFO_1W, so the current record is read and only two
  // fields are changed. Position 0 leaves the job's place unspecified. Failure here is tolerated:
  // the job still prints, at its ordinary priority.
  Kppf::CJobInfoBuffer record(printer, static_cast<DWORD>(job), 1);
  if (record.Refresh() && record.GetBuffer()) {
    auto* jobInfo = reinterpret_cast<JOB_INFO_1W*>(record.GetBuffer());
    jobInfo->Priority = kDataJobPriority;
    jobInfo->Position = 0;
    SetJobW(printer, static_cast<DWORD>(job), 1, record.GetBuffer(), 0);
  }
  return dc;
}

HRESULT SendDataJobEscapes(HANDLE printer, HDC dc, DWORD jobId, uint32_t size, const BYTE* block) {
  if (!dc) return E_FAIL;
  std::u16string name;
  if (GetJobInfoFileName(printer, jobId, name) != S_OK) return E_FAIL;
  // Counts bytes including the terminating NUL: a 10-character name is sent as 22 bytes.
  const int nameBytes = static_cast<int>((name.size() + 1) * sizeof(char16_t));
  // The name must go first and be accepted; otherwise the block is not sent at all.
  if (ExtEscape(dc, static_cast<int>(kEscOpenJobDataFile), nameBytes, reinterpret_cast<LPCSTR>(name.c_str()), 0,
                nullptr) < 1)
    return E_FAIL;
  return ExtEscape(dc, static_cast<int>(kEscJobData), static_cast<int>(size), reinterpret_cast<LPCSTR>(block), 0,
                   nullptr) >= 1
             ? S_OK
             : E_FAIL;
}

HRESULT PrintDataJob(const DataJobInput& input, uint32_t size, const BYTE* block) {
  if (!block || size == 0) return E_FAIL;
  const HDC dc = CreateDataJobDC(input.printer, input.devmode, input.kind);
  if (!dc) return E_FAIL;
  const HRESULT sent = SendDataJobEscapes(input.printer, dc, input.jobId, size, block);
  // Each result is stored separately so that a failed step does not skip the next. The page,
  // document and DC are closed even when the escapes failed, and `sent` counts only if all three
  // succeed.
  const bool pageEnded = EndPage(dc) >= 1;
  const bool docEnded = EndDoc(dc) >= 1;
  const bool deleted = DeleteDC(dc) != FALSE;
  return pageEnded && docEnded && deleted ? sent : E_FAIL;
}

}  // namespace sheetui
