/*
 * Collects the data of a fax job and draws its cover page in the printer's language. The fax text
 * comes from a file that is read once and deleted, or from the fax library's prompt, and either
 * way ends in the entry kJobInfoFaxData. FaxCoverRecord is a view that owns nothing, so the
 * library's block has to outlive it. Generate picks a wrapper by PDLKind, lets the layout draw
 * into a spooler of its own, joins the wrapper's start, the drawing and the wrapper's end in one
 * page buffer, and copies that into the output last.
 */
#include "ui/docevents/fax_job_data.h"

#include <cstring>
#include <exception>
#include <utility>

#include "compat/gdi.h"
#include "compat/printer_dc.h"
#include "compat/spooler.h"
#include "framework/manager/device_model_mgr.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/driver_library.h"
#include "framework/platform/kp_file.h"
#include "framework/platform/spooler_info.h"
#include "framework/platform/system_ui_info.h"
#include "framework/platform/temp_folder.h"
#include "ui/docevents/fax_cover_layout.h"
#include "ui/docevents/ps_watermark_geometry.h"
#include "ui/docevents/x_spooler.h"
#include "ui/watermark/dc.h"
#include "ui/watermark/graphics.h"
#include "ui/watermark/mini_gdi.h"
#include "ui/watermark/water_mark_pre_def.h"

namespace sheetui {

namespace {

constexpr char kCrLf[] = "\r\n";

// The length is narrowed to 32 bits for the buffer call, so a caller must not pass 4 GB or more.
bool Append(Kppf::XDriverBufferPtr& out, const void* bytes, size_t length) {
  return Kppf::AppendXDriverBuffer(out, bytes, static_cast<uint32_t>(length));
}

bool AppendLine(Kppf::XDriverBufferPtr& out, const std::string& line) {
  const std::string text = line + kCrLf;
  return Append(out, text.data(), text.size());
}

}  // namespace

// ---------------------------------------------------------------------------
// FaxCoverRecord

bool FaxCoverRecord::IsPresent() const {
  if (!HasRecord()) return false;
  DWORD value = 0;
  // Copied out rather than read through a cast, since a bare byte pointer promises no alignment.
  std::memcpy(&value, block_, sizeof value);
  return value != 0;
}

// 0 can stand for "none" because an accepted pointer leads at least sizeof(FaxResultRecord) bytes
// into the block.
size_t FaxCoverRecord::OffsetOf(size_t field) const {
  if (!HasRecord()) return 0;
  uintptr_t pointer = 0;
  std::memcpy(&pointer, block_ + field, sizeof pointer);
  const auto base = reinterpret_cast<uintptr_t>(block_);
  // The lower bound is tested first, so the subtraction cannot wrap. With a block of 200 bytes at
  // 0x1000, the pointer 0x10C8 gives 200, one past the last byte, and is refused; a null pointer
  // fails the lower bound.
  if (pointer < base + sizeof(Kppf::FaxResultRecord) || pointer - base >= size_) return 0;
  return static_cast<size_t>(pointer - base);
}

std::u16string FaxCoverRecord::TextAt(size_t offset, size_t* next) const {
  std::u16string text;
  size_t at = offset;
  // Asks for a whole UTF-16 unit: with 3 bytes left one unit is read and the odd last byte is
  // ignored.
  while (at + sizeof(char16_t) <= size_) {
    char16_t c = 0;
    std::memcpy(&c, block_ + at, sizeof c);
    at += sizeof c;
    if (c == 0) {
      if (next) *next = at;
      return text;
    }
    text.push_back(c);
  }
  if (next) *next = size_;
  return text;
}

std::u16string FaxCoverRecord::Text(FaxRecordText which) const {
  const size_t field = offsetof(Kppf::FaxResultRecord, texts) + sizeof(WCHAR*) * static_cast<size_t>(which);
  // The offset above is mere arithmetic; a value outside the enum returns here before anything is
  // read with it.
  if (which < kFaxSingleDestination || which > kFaxSenderLine3) return {};
  const size_t offset = OffsetOf(field);
  return offset ? TextAt(offset) : std::u16string();
}

std::vector<std::u16string> FaxCoverRecord::Destinations() const {
  std::vector<std::u16string> list;
  size_t at = OffsetOf(offsetof(Kppf::FaxResultRecord, destinations));
  if (at == 0) return list;
  while (at < size_) {
    size_t next = size_;
    std::u16string one = TextAt(at, &next);
    // An empty text is the list's end mark, so a list that starts with one has no destinations. A
    // single odd byte at the block's end also reads as empty and stops the loop; otherwise `at`
    // grows by at least one unit each time round.
    if (one.empty()) break;
    list.push_back(std::move(one));
    at = next;
  }
  return list;
}

// ---------------------------------------------------------------------------
// The job's fax data

bool ReadOneTimeFaxFile(Kppf::IDeviceModelMgr& model, Kppf::CJobInfoTable& jobInfo) {
  std::u16string name;
  try {
    // A model that throws counts the same as one without the variable.
    if (model.GetCurrentOptionW("FileNameOneTime", name) != S_OK) return false;
  } catch (const std::exception&) {
    return false;
  }
  // Only a file of the temporary folder: a plain name.
  if (name.empty() || !Kppf::IsPlainLibraryName(name)) return false;
  std::u16string folder;
  if (!Kppf::GetUserTempFolder(folder) || folder.empty()) return false;
  if (folder.back() != u'\\') folder += u'\\';
  const std::u16string path = folder + name;
  std::vector<BYTE> bytes;
  {
    Kppf::CKpFile file;
    if (!file.Open(path.c_str(), 0)) return false;
    const DWORD size = file.GetSize();
    if (size == 0 || size > kFaxDataTextLimit) return false;
    // The extra zero byte is the entry's NUL: a file of 100 bytes becomes an entry of 101.
    bytes.resize(size + 1, 0);
    DWORD read = 0;
    // A read may return fewer bytes than asked for, so it is repeated. A return of 0 ends the
    // loop, and the comparison with `size` below then tells a short file from a whole one.
    while (read < size) {
      const DWORD got = file.Read(bytes.data() + read, size - read);
      if (got == 0) break;
      read += got;
    }
    // Read whole: every byte the size told, and nothing after them.
    if (read != size || file.AtEnd() != 1) return false;
    // Stored before the file is deleted, so an entry the table refuses does not cost the user the
    // fax text.
    if (!jobInfo.SetEntry(Kppf::kJobInfoFaxData, bytes.data(), bytes.size())) return false;
    file.Close();
  }
  DeleteFileW(path.c_str());
  return true;
}

// With `jobLens`, "a\nb\nc\nd" gives "a" and "b" as the two lines and "c\nd" as the rest. With a
// single line feed the second search fails and the second line's entry is not set. Just the line
// feed is removed: a carriage return before it stays at the end of its line.
void StoreFaxText(const std::string& text, bool jobLens, Kppf::CJobInfoTable& jobInfo) {
  std::string rest = text;
  if (jobLens) {
    size_t cut = rest.find('\n');
    if (cut != std::string::npos) {
      jobInfo.SetString(kJobInfoFaxLine1, rest.substr(0, cut).c_str());
      rest.erase(0, cut + 1);
      cut = rest.find('\n');
      if (cut != std::string::npos) {
        jobInfo.SetString(kJobInfoFaxLine2, rest.substr(0, cut).c_str());
        rest.erase(0, cut + 1);
      }
    }
  }
  jobInfo.SetString(Kppf::kJobInfoFaxData, rest.c_str());
}

bool RunFaxPrompt(Kppf::CSystemUIInfo* uiInfo, Kppf::IDataMgr* dataMgr, HWND owner,
                  const std::function<bool(const std::string&)>& capSupported, Kppf::CJobInfoTable& jobInfo,
                  Kppf::FaxResultHolder& faxData, bool* cancelled) {
  Kppf::CQFaxHandlerProxy proxy(uiInfo, dataMgr);
  const bool callback = proxy.Entries().SetupGDPCallbackAio != nullptr;
  if (callback) {
    // Set before the callback is registered, so that a call from the library finds the data
    // manager in place.
    Kppf::SetFaxCallbackDataMgr(dataMgr);
    proxy.Entries().SetupGDPCallbackAio(&Kppf::FaxAddressCallback);
  }
  // An empty std::function would throw when called; here it means that no capability is supported,
  // which leads to the plain StartDocFax.
  const auto supported = [&](const char* name) { return capSupported && capSupported(name); };
  std::string text;
  BOOL wasCancelled = FALSE;
  const auto handle = reinterpret_cast<UINT_PTR>(owner);
  BOOL result = FALSE;
  if (supported("CapSupport_AIO")) {
    result = proxy.StartDocFaxAio(handle, text, wasCancelled);
  } else if (supported("CapSupport_ENABLE_FAX_COVER_SHEET")) {
    result = proxy.StartDocFaxEx(handle, text, faxData, wasCancelled);
  } else {
    result = proxy.StartDocFax(handle, text, wasCancelled);
  }
  // The data manager lives only for this prompt: the callback must not
  // reach it afterwards.
  if (callback) Kppf::SetFaxCallbackDataMgr(nullptr);
  // The flag is raised here but not lowered, so the caller must start it at false.
  if (cancelled && wasCancelled) *cancelled = true;
  if (result != 1) return false;
  StoreFaxText(text, supported("CapSupport_JOBLENS"), jobInfo);
  return true;
}

// ---------------------------------------------------------------------------
// The cover page's paper

std::string GetCoverPaperName(const FaxCoverRecord& fax) {
  // A block too short for the record also reports paper kind 0 and so yields "A4"; IsPresent has
  // to be asked first to tell the two apart.
  switch (fax.PaperKind()) {
    case kFaxPaperA4: return "A4";
    case kFaxPaperLetter: return "Letter";
    default: return {};
  }
}

void GetCoverPaperGeometry(Kppf::IDeviceModelMgr* settings, const FaxCoverRecord& fax, SIZE& paper, RECT& area) {
  // Zeroed before any return, so results of an earlier call do not survive a missing model or
  // option.
  paper = SIZE{0, 0};
  area = RECT{0, 0, 0, 0};
  if (!settings) return;
  const std::string name = GetCoverPaperName(fax);
  try {
    std::vector<std::string> values;
    if (settings->GetOptionAttribute("PaperSize", name, "ImageableArea", values) == S_OK && values.size() >= 4) {
      area.left = Kppf::AtoiText(values[3]);
      area.top = Kppf::AtoiText(values[1]);
      area.right = Kppf::AtoiText(values[2]);
      area.bottom = Kppf::AtoiText(values[0]);
    }
    // Left-over strings of the first query would satisfy the size test of the second.
    values.clear();
    if (settings->GetOptionAttribute("PaperSize", name, "PaperDimension", values) == S_OK && values.size() >= 2) {
      paper.cx = Kppf::AtoiText(values[0]);
      paper.cy = Kppf::AtoiText(values[1]);
    }
  } catch (const std::exception&) {
  }
}

// ---------------------------------------------------------------------------
// The page-language wrappers

bool CQFaxCoverSheetInjection_PS::Begin(const std::string&, SIZE paperMicrons, SIZE resolution,
                                        Kppf::XDriverBufferPtr& out) {
  // Micrometres to millimetres to inches to points, with 0.5 added so that the truncation rounds:
  // 210000 gives 595.28, then 595.78, then 595; 297000 gives 841.89, then 842.39, then 842.
  const auto points = [](LONG microns) {
    return TruncToInt32(static_cast<double>(static_cast<float>(microns) / 1000.0f / 25.4f * 72.0f + 0.5f));
  };
  const int32_t w = points(paperMicrons.cx), h = points(paperMicrons.cy);
  // Points per pixel: 72 / 600 = 0.12. A resolution of 0 gives a scale of 0 instead of a division
  // by zero.
  const double sx = resolution.cx ? 72.0 / resolution.cx : 0.0, sy = resolution.cy ? 72.0 / resolution.cy : 0.0;
  // The translate must precede the scales, because its distance is in points; after them it would
  // be taken in pixels with y turned down. The chain stops at the first line that cannot be
  // appended.
  return AppendLine(out, "%%QFax Cover Sheet") && AppendLine(out, "save") &&
         AppendLine(out, FormatPostScript("<</PageSize [%d %d]>>setpagedevice", w, h)) &&
         AppendLine(out, FormatPostScript("0 %d translate", h)) &&
         AppendLine(out, FormatPostScript("%.2f %.2f scale", 1.0, -1.0)) &&
         AppendLine(out, FormatPostScript("%.2f %.2f scale", sx, sy));
}

bool CQFaxCoverSheetInjection_PS::End(Kppf::XDriverBufferPtr& out) {
  // The page is shown while the cover's page size still holds; "restore" then undoes everything
  // since the "save" in Begin.
  return AppendLine(out, "showpage") && AppendLine(out, "restore");
}

bool CQFaxCoverSheetInjection_PCL::Begin(const std::string& paperName, SIZE, SIZE, Kppf::XDriverBufferPtr& out) {
  static constexpr BYTE kPortrait[] = {0xC0, 0x00, 0xF8, 0x28};
  if (!Append(out, kPortrait, sizeof kPortrait)) return false;
  // True here does not mean that a page began: just the orientation was written. Generate turns
  // such papers away beforehand, since End would close a page that was not opened.
  if (paperName != "A4" && paperName != "Letter") return true;
  const BYTE media = paperName == "A4" ? 2 : 0;
  const BYTE start[] = {0xC0, media, 0xF8, 0x25, 0xC0, 0x01, 0xF8, 0x26, 0x43, 0x61};
  return Append(out, start, sizeof start);
}

bool CQFaxCoverSheetInjection_PCL::End(Kppf::XDriverBufferPtr& out) {
  static constexpr BYTE kEnd[] = {0x60, 0x44};
  return Append(out, kEnd, sizeof kEnd);
}

std::unique_ptr<IQFaxCoverSheetInjection> MakeCoverSheetInjection(const std::string& pdlKind) {
  if (pdlKind == "PS") return std::make_unique<CQFaxCoverSheetInjection_PS>();
  if (pdlKind == "PCL") return std::make_unique<CQFaxCoverSheetInjection_PCL>();
  return nullptr;
}

// ---------------------------------------------------------------------------
// CFaxCoverSheetJobGenerator

CFaxCoverSheetJobGenerator::CFaxCoverSheetJobGenerator(std::unique_ptr<Kppf::GDIInfo> resolution)
    : m_resolution(resolution ? std::move(resolution) : std::make_unique<Kppf::GDIInfo>()) {}

// Defined here because the header merely declares GDIInfo, and unique_ptr needs the complete type
// to delete it.
CFaxCoverSheetJobGenerator::~CFaxCoverSheetJobGenerator() = default;

CFaxCoverSheetJobGenerator::Result CFaxCoverSheetJobGenerator::Generate(Kppf::XDriverBufferPtr& output,
                                                                        Kppf::IDataMgr* dataMgr, HANDLE printer,
                                                                        const FaxCoverRecord& fax,
                                                                        const DEVMODEW* devmode) const {
  output.reset();
  // Made before the checks, so the early kMade returns hand back an empty buffer instead of none.
  if (!Kppf::CreateXDriverBuffer(output)) return kNoBuffer;
  Kppf::IDeviceModelMgr* model = dataMgr ? dataMgr->GetDeviceModelMgr() : nullptr;
  if (!model || !printer || !devmode) return kMade;

  std::string pdl;
  try {
    // An unreadable PDLKind becomes the empty string, which has no wrapper and so ends in
    // kNoCoverPage.
    if (model->GetCurrentOption("PDLKind", pdl) != S_OK) pdl.clear();
  } catch (const std::exception&) {
    pdl.clear();
  }
  const std::unique_ptr<IQFaxCoverSheetInjection> injection = MakeCoverSheetInjection(pdl);
  const std::string paperName = GetCoverPaperName(fax);
  // No wrapper for the language, or a PCL XL page that could not begin.
  if (!injection || (pdl == "PCL" && paperName.empty())) {
    output.reset();
    return kNoCoverPage;
  }

  // The printer's name and DEVMODE point into this buffer, so it must live until CreateDCW has
  // returned.
  Kppf::CPrinterInfoBuffer info(printer, 2);
  const auto* record = info.Refresh() ? info.As<PRINTER_INFO_2W>() : nullptr;
  if (!record || !record->pPrinterName) return kMade;
  const HDC printerDc =
      CreateDCW(reinterpret_cast<LPCWSTR>(u"WINSPOOL"), record->pPrinterName, nullptr, record->pDevMode);
  if (!printerDc) return kMade;
  const HDC memoryDc = CreateCompatibleDC(printerDc);
  // The memory DC does not depend on the printer's DC once it is made. From here on the memory DC
  // must be deleted on the way out.
  DeleteDC(printerDc);
  if (!memoryDc) return kMade;

  Kppf::XDriverBufferPtr page;
  {
    // The drawing layer writes into the spooler's buffer; the DEVMODE is
    // only read.
    Kppf::CPrintDC printDc(memoryDc, model, const_cast<DEVMODEW*>(devmode));
    auto spooler = std::make_unique<CXSpooler>();
    printDc.SetSink(spooler.get());
    auto graphics = std::make_unique<Kppf::CGraphics>(printDc);

    SIZE paper{0, 0};
    RECT area{0, 0, 0, 0};
    GetCoverPaperGeometry(model, fax, paper, area);
    // Two resolutions are in play: the layout's positions use this one, while the wrapper's scale
    // uses the one of the drawing driver.
    const int32_t rx = m_resolution->m_resolutionX, ry = m_resolution->m_resolutionY;
    FaxCoverLayoutContext context;
    context.graphics = graphics.get();
    context.memoryDc = memoryDc;
    context.paper = SIZE{MicronsToDots(paper.cx, rx), MicronsToDots(paper.cy, ry)};
    // Not edges: the last two members hold width and height. A left of 5000 and a right of 205000
    // micrometres give a width of 200000, turned into dots.
    context.area = RECT{MicronsToDots(area.left, rx), MicronsToDots(area.top, ry),
                        MicronsToDots(area.right - area.left, rx), MicronsToDots(area.bottom - area.top, ry)};
    context.resolution = m_resolution.get();
    context.fax = fax;
    context.dataMgr = dataMgr;

    if (Kppf::CreateXDriverBuffer(page)) {
      injection->Begin(paperName, paper, SIZE{graphics->GetResolutionX(), graphics->GetResolutionY()}, page);
      // The layout draws into the spooler's buffer, not into `page`; the Append below is what puts
      // the drawing between the wrapper's start and end.
      LayoutFaxCoverText(context);
      if (const Kppf::XDriverBuffer* drawn = spooler->m_buffer.get(); drawn && drawn->used)
        Append(page, drawn->Data(), drawn->used);
      injection->End(page);
    }
    DeleteDC(memoryDc);
    graphics.reset();
    spooler.reset();
  }
  // If the copy fails, the output is replaced by a new empty buffer, so half a page is not handed
  // on.
  if (page && page->used && !Append(output, page->Data(), page->used)) {
    output.reset();
    return Kppf::CreateXDriverBuffer(output) ? kMade : kNoBuffer;
  }
  return kMade;
}

}  // namespace sheetui
