/*
 * Appends the PostScript that draws a job's watermark to the text of three points in the job: end
 * of set-up, end of page set-up and before showpage. Each piece first tests the page's options,
 * then picks a block, which wraps coordinate changes in gsave and grestore around a body. A body
 * is either a fresh drawing, made by running the painter on a memory DC and collecting what the
 * driver wrote, or a call of the DrawWatermark procedure. The set-up piece of page 0 must
 * therefore reach the printer before the pages that call the procedure. Failed reads and
 * exceptions from the settings lead to less output, not to an error.
 */
#include "ui/docevents/ps_watermark_code.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>

#include "compat/gdi.h"
#include "compat/printer_dc.h"
#include "compat/spooler.h"
#include "framework/constraints/settings_predicates.h"
#include "framework/manager/device_model_mgr.h"
#include "framework/model/device_model_mgr.h"
#include "framework/platform/spooler_info.h"
#include "ui/docevents/ps_watermark_geometry.h"
#include "ui/docevents/x_spooler.h"
#include "ui/watermark/dc.h"
#include "ui/watermark/graphics.h"
#include "ui/watermark/mini_gdi.h"
#include "ui/watermark/watermark_info.h"
#include "ui/watermark/watermark_painter.h"

namespace sheetui {

namespace {

constexpr char kCrLf[] = "\r\n";
// The set-up piece defines the procedure under this name and the bodies call it by the same name,
// so the two cannot drift apart.
constexpr char kDrawWatermark[] = "DrawWatermark";

// Micrometres to pixels of the screen's resolution `r`: trunc(float(v * r)
// / 1000 / 25.4 + 0.5), the product a signed 32-bit integer, the rest in
// single precision.
int32_t ToScreenPixels(int32_t microns, int32_t r) {
  // Multiplying as unsigned makes an overflow wrap instead of being undefined. For example, 210000
  // micrometres at 96 dpi give 20160000, then 793.70, and with the added half 794.
  const auto product = static_cast<int32_t>(static_cast<uint32_t>(microns) * static_cast<uint32_t>(r));
  return TruncToInt32(static_cast<double>(static_cast<float>(product) / 1000.0f / 25.4f + 0.5f));
}

// Missing settings or an exception count as no watermark, so the pieces that test this write
// nothing.
bool IsSelected(const PSWatermarkPageInfo& page) {
  if (page.settings == nullptr) return false;
  try {
    return Kppf::IsWatermarkSelected(*page.settings);
  } catch (const std::exception&) {
    return false;
  }
}

// On false the record may not be filled in, so callers return before they append anything.
bool ReadWatermark(const PSWatermarkPageInfo& page, Kppf::WatermarkRecord& record) {
  if (page.settings == nullptr) return false;
  try {
    Kppf::CWatermarkInfo info(page.settings);
    return info.GetInfo(&record);
  } catch (const std::exception&) {
    return false;
  }
}

// A time stamp takes the same path as text everywhere below, including the shared procedure.
bool IsTextType(int32_t type) { return type == Kppf::kWatermarkText || type == Kppf::kWatermarkTimeStamp; }

// A resolution without a scale (0, or a device-quality code) makes no code.
bool HasResolution(const PSWatermarkPageInfo& page) { return page.resolution > 0; }

// The drawing of the page's generator for a page of `paper` with `area`.
std::string Drawing(const PSWatermarkPageInfo& page, SIZE paper, const RECT& area) {
  // Without a generator the drawing is empty, but the callers still write their surrounding gsave
  // and grestore.
  if (page.generator == nullptr) return {};
  return page.generator->Generate(page.settings, paper, area, page.printer, page.devmode);
}

std::string PageDrawing(const PSWatermarkPageInfo& page) {
  return Drawing(page, GetPaperSizeMicrons(page), GetImageableAreaMicrons(page));
}

// The body of a watermark of `type`: text, bitmap or none.
void AppendBody(const PSWatermarkPageInfo& page, int32_t type, std::string& text) {
  if (IsTextType(type)) {
    BuildTextWatermarkBody(page, text);
  } else if (type == Kppf::kWatermarkBitmap) {
    BuildBitmapWatermarkBody(page, text);
  }
}

// The end of the set-up defined DrawWatermark for this job.
bool HasProcedure(const PSWatermarkPageInfo& page) { return !IsMixed(page) && IsRepeatOff(page); }

}  // namespace

// ---------------------------------------------------------------------------
// CWMJobGeneratorT

template <class TSettingsMgr>
CWMJobGeneratorT<TSettingsMgr>::CWMJobGeneratorT() : m_screen(std::make_unique<Kppf::GDIInfo>()) {}

// Defined here because the header only forward-declares GDIInfo, and unique_ptr needs the complete
// type to delete it.
template <class TSettingsMgr>
CWMJobGeneratorT<TSettingsMgr>::~CWMJobGeneratorT() = default;

template <class TSettingsMgr>
std::string CWMJobGeneratorT<TSettingsMgr>::Generate(Kppf::IDeviceModelMgr* settings, SIZE paper, const RECT& area,
                                                     HANDLE printer, const DEVMODEW* devmode) const {
  // A null settings pointer also fails this cast, so one test covers both cases.
  auto* model = dynamic_cast<TSettingsMgr*>(settings);
  if (model == nullptr || printer == nullptr) return {};
  const int32_t rx = m_screen->m_resolutionX, ry = m_screen->m_resolutionY;
  // Horizontal lengths use the screen's x resolution and vertical ones its y resolution, since the
  // two may differ.
  const SIZE surface{ToScreenPixels(paper.cx, rx), ToScreenPixels(paper.cy, ry)};
  const RECT page{ToScreenPixels(area.left, rx), ToScreenPixels(area.top, ry), ToScreenPixels(area.right, rx),
                  ToScreenPixels(area.bottom, ry)};

  Kppf::CPrinterInfoBuffer info(printer, 2);
  // The printer name and DEVMODE that the record points to belong to the buffer in info, which has
  // to outlive the CreateDCW call.
  const auto* record = info.Refresh() ? info.As<PRINTER_INFO_2W>() : nullptr;
  if (record == nullptr || record->pPrinterName == nullptr) return {};
  const HDC printerDc =
      CreateDCW(reinterpret_cast<LPCWSTR>(u"WINSPOOL"), record->pPrinterName, nullptr, record->pDevMode);
  if (printerDc == nullptr) return {};
  const HDC memoryDc = CreateCompatibleDC(printerDc);
  if (memoryDc == nullptr) {
    DeleteDC(printerDc);
    return {};
  }

  std::string result;
  {
    // The drawing layer writes into the spooler's buffer; the DEVMODE is
    // only read.
    Kppf::CPrintDC printDc(memoryDc, model, const_cast<DEVMODEW*>(devmode));
    // The spooler collects the driver's output in memory. It has to be the sink before the painter
    // draws, and to live until its buffer has been copied into the result.
    auto spooler = std::make_unique<CXSpooler>();
    printDc.SetSink(spooler.get());
    auto graphics = std::make_unique<Kppf::CGraphics>(printDc);
    auto painter = std::make_unique<Kppf::CWatermarkPainter>(graphics.get(), memoryDc, surface, page, RECT{0, 0, 0, 0});
    std::string option;
    try {
      // If the option cannot be read, the painter keeps its own default and the watermark is still
      // drawn.
      if (model->GetCurrentOption("WatermarkOptions", option) == S_OK && option == "Transparency")
        painter->m_transparent = true;
    } catch (const std::exception&) {
    }
    try {
      Kppf::CWatermarkInfo watermark(model);
      // A record that cannot be read leaves the drawing out. An exception is swallowed here so
      // that the clean-up below still runs.
      if (watermark.GetInfo(&painter->m_record)) {
        if (IsTextType(painter->m_record.type)) {
          painter->DrawTextWatermark();
        } else {
          painter->DrawBitmapWatermark();
        }
      }
    } catch (const std::exception&) {
    }
    if (const Kppf::XDriverBuffer* buffer = spooler->m_buffer.get()) {
      const auto* data = reinterpret_cast<const char*>(buffer->Data());
      // Copies up to the first NUL or the used length, whichever comes first, so the buffer need
      // not be terminated.
      result.assign(data, strnlen(data, buffer->used));
    }
    DeleteDC(memoryDc);
    painter.reset();
    graphics.reset();
    spooler.reset();
  }
  DeleteDC(printerDc);
  return result;
}

// The member definitions are visible only here and the header declares this instantiation extern,
// so another settings class would need its own line here to link.
template class CWMJobGeneratorT<Kppf::CDeviceModelMgr>;

// ---------------------------------------------------------------------------
// Conditions

bool ReadFeatureOption(const PSWatermarkPageInfo& page, const char* feature, std::string& option) {
  if (page.settings == nullptr) return false;
  try {
    std::string value;
    // The DEVMODE is asked only when the current option cannot be read. A current option that
    // reads as empty gives false without that second try.
    if (page.settings->GetCurrentOption(feature, value) != S_OK) {
      const DWORD size = page.devmode ? static_cast<DWORD>(page.devmode->dmSize) + page.devmode->dmDriverExtra : 0;
      const char* read = nullptr;
      if (page.settings->GetOptionFromDevmode(page.devmode, size, feature, &read) != S_OK || read == nullptr)
        return false;
      value = read;
    }
    if (value.empty()) return false;
    // Assigned only on success, so the caller's string is unchanged when the answer is false.
    option = value;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool IsFeatureOption(const PSWatermarkPageInfo& page, const char* feature, const char* option) {
  std::string value;
  return ReadFeatureOption(page, feature, value) && value == option;
}

// Not the negation of IsFeatureOption: both are false when the option cannot be read.
bool IsOtherFeatureOption(const PSWatermarkPageInfo& page, const char* feature, const char* option) {
  std::string value;
  return ReadFeatureOption(page, feature, value) && value != option;
}

bool IsBackground(const PSWatermarkPageInfo& page) { return IsFeatureOption(page, "WatermarkOptions", "Background"); }
bool IsFirstOnly(const PSWatermarkPageInfo& page) { return IsFeatureOption(page, "WatermarkFirstPageOnly", "On"); }
bool IsRepeatOn(const PSWatermarkPageInfo& page) { return IsFeatureOption(page, "wmRepeatOnWholePage", "On"); }
bool IsRepeatOff(const PSWatermarkPageInfo& page) { return IsFeatureOption(page, "wmRepeatOnWholePage", "Off"); }
bool IsMixed(const PSWatermarkPageInfo& page) { return IsFeatureOption(page, "EnableMixSizePrint", "True"); }

// Reads only the current option, without the DEVMODE fallback of ReadFeatureOption. The result is
// never below 1.
int32_t GetPagesPerSheet(Kppf::IDeviceModelMgr& settings) {
  std::string option;
  try {
    if (settings.GetCurrentOption("MultipleUp", option) != S_OK) option.clear();
  } catch (const std::exception&) {
    option.clear();
  }
  if (option == "2Up") return 2;
  if (option == "4Up") return 4;
  if (option == "6Up") return 6;
  if (option == "9Up") return 9;
  if (option == "16Up") return 16;
  return 1;
}

// ---------------------------------------------------------------------------
// Pieces

void BuildEndSetupPiece(const PSWatermarkPageInfo& page, std::string& text) {
  // Only the first page of the job carries the definition; later pages rely on it.
  if (!HasResolution(page) || !IsSelected(page) || page.pageIndex != 0) return;
  Kppf::WatermarkRecord record{};
  if (!ReadWatermark(page, record)) return;
  if (IsMixed(page) || !IsTextType(record.type) || !IsRepeatOff(page)) return;
  text += kCrLf;
  // A dictionary in global memory cannot hold a local procedure, so global allocation is switched
  // on before the braces are scanned. The old mode stays on the stack under the definition, and
  // the closing setglobal takes it back.
  text += "currentglobal true setglobal globaldict /";
  text += kDrawWatermark;
  text += " {\r\n";
  text += "gsave";
  text += kCrLf;
  text += PageDrawing(page);
  text += "grestore} put setglobal\r\n";
}

void BuildEndPageSetupPiece(const PSWatermarkPageInfo& page, std::string& text) {
  if (!HasResolution(page) || !IsSelected(page) || !IsBackground(page)) return;
  if (IsFirstOnly(page) && page.pageIndex != 0) return;
  // With repeat on, one watermark serves the whole sheet, so only its first page draws it: with
  // 4Up these are pages 0, 4 and 8. The test for 0 or below keeps the remainder from dividing by
  // zero.
  if (IsRepeatOn(page) && (page.pagesPerSheet <= 0 || page.pageIndex % page.pagesPerSheet != 0)) return;
  if (IsFitToOutputPaper(page)) {
    BuildFitWatermarkBlock(page, text);
  } else {
    BuildWatermarkBlock(page, text);
  }
}

void BuildShowPagePiece(const PSWatermarkPageInfo& page, std::string& text) {
  // Whatever is not Background counts as foreground, including an option that cannot be read.
  if (!HasResolution(page) || !IsSelected(page) || IsBackground(page)) return;
  if (IsFirstOnly(page) && page.pageIndex != 0) {
    if (page.pagesPerSheet == 1 || IsRepeatOff(page)) return;
    // First page only then means the first sheet: with 4Up, pages 0 to 3 carry the watermark and
    // page 4 does not.
    if (IsRepeatOn(page) && page.pageIndex >= page.pagesPerSheet) return;
  }
  const bool fit = IsFitToOutputPaper(page);
  if (page.pagesPerSheet != 1 || IsMixed(page)) {
    if (fit) {
      BuildFitWatermarkBlock(page, text);
    } else {
      BuildWatermarkBlock(page, text);
    }
  } else if (fit) {
    BuildFitWatermarkBlock(page, text);
  } else {
    BuildPlainForegroundBlock(page, text);
  }
}

// ---------------------------------------------------------------------------
// Blocks

void BuildWatermarkBlock(const PSWatermarkPageInfo& page, std::string& text) {
  if (!IsSelected(page)) return;
  Kppf::WatermarkRecord record{};
  // Read before the first append, so a failure cannot leave a gsave without its grestore.
  if (!ReadWatermark(page, record)) return;
  text += "gsave";
  text += kCrLf;
  BuildPageTransform(page, text);
  AppendBody(page, record.type, text);
  text += "grestore";
  text += kCrLf;
}

void BuildPlainForegroundBlock(const PSWatermarkPageInfo& page, std::string& text) {
  if (!IsSelected(page)) return;
  Kppf::WatermarkRecord record{};
  if (!ReadWatermark(page, record)) return;
  // Stricter than a pagesPerSheet of 1, which also stands for an unreadable or unknown MultipleUp;
  // such a page gets nothing from this block.
  if (!IsFeatureOption(page, "MultipleUp", "None") || IsBackground(page)) return;
  // The page's own content may have changed the clip and the matrix by now, so both go back to
  // their defaults: points, with the origin at the lower left.
  text += "gsave\r\ninitclip\r\ninitmatrix\r\n";
  if (page.landscape) {
    // After the turn the x axis runs up the sheet and the page lies on the negative y side, the
    // same side as after the translate of the portrait case.
    text += "90 rotate";
    text += kCrLf;
  } else {
    // The paper height in whole points, rounded: 297000 micrometres give 841.89, so the line reads
    // 0 842 translate and the origin moves to the top edge.
    const float height = static_cast<float>(GetPaperSizeMicrons(page).cy) * 72.0f / 25.4f / 1000.0f + 0.5f;
    text += FormatPostScript("0 %d %s", static_cast<int>(TruncToInt32(height)), "translate") + kCrLf;
  }
  text += DeviceScaleLine(page);
  text += ImageableClipLine(page);
  BuildImageRotationAndMirroring(page, text);
  AppendBody(page, record.type, text);
  text += "grestore";
  text += kCrLf;
}

// Everything that can fail is read before the first append, so the block is written whole or not
// at all. The selection is not tested here; the pieces have done so.
void BuildFitWatermarkBlock(const PSWatermarkPageInfo& page, std::string& text) {
  Kppf::WatermarkRecord record{};
  if (!ReadWatermark(page, record)) return;
  const int32_t percent = GetFitZoomPercent(page);
  // Without a zoom there is nothing to scale by.
  if (percent <= 0) return;
  const double z = percent / 100.0;
  RECT output{};
  if (!GetOutputImageableAreaPixels(page, output)) return;
  const bool repeatOn = IsRepeatOn(page);
  SIZE outputPaper{};
  RECT outputArea{};
  if (repeatOn && (!GetOutputPaperSizeMicrons(page, outputPaper) || !GetOutputImageableAreaMicrons(page, outputArea)))
    return;
  const RECT area = GetImageableAreaPixels(page);
  const double w = static_cast<double>(output.right) - output.left, h = static_cast<double>(output.bottom) - output.top;
  const double aw = static_cast<double>(area.right) - area.left, ah = static_cast<double>(area.bottom) - area.top;
  // Centres the output area, measured before the zoom, on the page's area. With a zoom of 50
  // percent, an output width of 3000 and a page width of 5000, half of 6000 less half of 5000 puts
  // the left edge at -500, and cw is 6000. The sign is forced, so the edge is never positive.
  const double x = -std::fabs(static_cast<double>(TruncToInt32(w * 0.5 / z - aw * 0.5 + 0.5)));
  const double y = -std::fabs(static_cast<double>(TruncToInt32(h * 0.5 / z - ah * 0.5 + 0.5)));
  const int32_t cw = TruncToInt32(w / z + 0.5), ch = TruncToInt32(h / z + 0.5);
  text += "gsave";
  text += kCrLf;
  text += FormatPostScript("%d %d %d %d rectclip", static_cast<int>(TruncToInt32(x)), static_cast<int>(TruncToInt32(y)), static_cast<int>(cw),
                 static_cast<int>(ch)) +
          kCrLf;
  if (repeatOn) {
    // Together with the scale below, this puts the output area's own left edge on x. With
    // output.left 100, x -500 and z 0.5 the move is -700, and 100 scaled by 2 brings it back to
    // -500.
    text += FormatPostScript("%.0f %.0f %s", x - output.left / z, y - output.top / z, "translate") + kCrLf;
  } else {
    // Device dots are never negative here (MicronsToDots).
    text += FormatPostScript("%d %d %s", static_cast<int>(-output.left), static_cast<int>(-output.top), "translate") + kCrLf;
    text += (page.landscape ? FormatPostScript("%d %d %s ", 0, 0, "translate") : FormatPostScript("%d 0 %s ", 0, "translate")) + kCrLf;
  }
  if (repeatOn) {
    text += FormatPostScript("%.2f %.2f %s", 1 / z, 1 / z, "scale") + kCrLf;
    // A repeated watermark is laid out for the output paper rather than the page, and the scale of
    // 1/z makes it fill the clip: 3000 wide becomes 6000.
    text += Drawing(page, outputPaper, outputArea);
  } else if (!IsTextType(record.type)) {
    text += PageDrawing(page);
  } else if (HasProcedure(page)) {
    text += kDrawWatermark;
    text += kCrLf;
  } else {
    // DrawWatermark was never defined for this job: the drawing itself.
    BuildTextWatermarkBody(page, text);
  }
  text += "\r\ngrestore\r\n";
}

void BuildTextWatermarkBody(const PSWatermarkPageInfo& page, std::string& text) {
  if (HasProcedure(page)) {
    text += kDrawWatermark;
    text += kCrLf;
    return;
  }
  // PostScript reads this line as a comment, so the line end after the name is needed; without it
  // the start of the drawing would be part of the comment.
  text += "%%";
  text += kDrawWatermark;
  text += kCrLf;
  text += PageDrawing(page);
  text += kCrLf;
}

// The set-up piece defines the procedure only for text types, so a bitmap's drawing is written out
// in full each time.
void BuildBitmapWatermarkBody(const PSWatermarkPageInfo& page, std::string& text) {
  text += PageDrawing(page);
  text += kCrLf;
}

}  // namespace sheetui
