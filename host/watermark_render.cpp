/*
 * Paints the sample printer's current watermark on one page and saves it as a PostScript page, a
 * PCL XL job or a 24-bit picture. The command line is parsed into options, the watermark is
 * selected, changed and read as a record while the data manager is open, and that record is then
 * painted and written. Layout is in design units at the screen's resolution for all three outputs;
 * the printer resolution enters through the device mode and the frame around the output. Printer
 * drivers leave a page fragment in a sink, which is framed before writing, while the screen driver
 * paints a bitmap. Exit code 2 means a refused request, 1 a failed run.
 */
#include "host/watermark_render.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <system_error>

#include "compat/gdi.h"
#include "compat/testing/gdi.h"
#include "compat/testing/registry.h"
#include "compat/testing/spooler.h"
#include "compat/testing/system.h"
#include "framework/platform/text_conv.h"
#include "host/demo.h"
#include "host/pclxl_reader/pclxl_reader.h"
#include "host/pdl_kind_model.h"
#include "host/sample_model.h"
#include "host/watermark.h"
#include "host/surface_bmp.h"
#include "ui/entry/data_mgr.h"
#include "ui/watermark/dc.h"
#include "ui/watermark/graphics.h"
#include "ui/watermark/water_mark_list.h"
#include "ui/watermark/watermark_info.h"
#include "ui/watermark/watermark_painter.h"

namespace kphost {
namespace {

// Returns 2 so that a caller can report the mistake and leave in one statement, as in "return
// Usage(err, ...)".
int Usage(std::ostream& err, const std::string& message) {
  err << "kphost: watermark: render: " << message << "\nusage: " << kWatermarkRenderSynopsis << "\n";
  return 2;
}

std::string Quoted(const std::u16string& text) { return QuotedWatermarkText(text); }

std::string RectText(const RECT& r) {
  // Four 32-bit numbers of at most 11 characters, seven punctuation marks and the final zero need
  // 52 bytes, so 96 cannot overflow.
  char text[96];
  std::snprintf(text, sizeof text, "(%d,%d)-(%d,%d)", static_cast<int>(r.left), static_cast<int>(r.top),
                static_cast<int>(r.right), static_cast<int>(r.bottom));
  return text;
}

// A length in micrometres in design units of `resolution` dots per inch, as
// the document events convert the paper: the product in 32 bits, the
// division in single precision.
LONG DesignUnits(LONG micrometres, int resolution) {
  // At 96 dots per inch the A4 width gives 210000 * 96 = 20160000. The multiplication itself is
  // done in 64 bits, and only its low 32 bits are kept.
  const int32_t product = static_cast<int32_t>(int64_t{micrometres} * resolution);
  // Adding 0.5 before the cast rounds a positive length to the nearest unit: 20160000 / 1000 /
  // 25.4 is about 793.7, which becomes 794. The A4 height gives about 1122.5 and becomes 1123.
  // Changing the precision or the order of the divisions can move such borderline results by one
  // unit.
  return static_cast<LONG>(static_cast<float>(product) / 1000.0f / 25.4f + 0.5f);
}

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  // Binary mode keeps the PCL XL bytes as they are, without line end translation. If the file
  // cannot be opened, the stream is already in a failed state, the write does nothing and the
  // result is false; missing folders are not created.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

// A PostScript page of the form's size (points) around the fragment, whose
// user space runs y down from the top left corner in device pixels of
// `dpi`.
std::string PostScriptPage(const std::string& fragment, const SIZEL& micrometres, int dpi) {
  // 72 points to the inch and 25400 micrometres to the inch, rounded to whole points: A4 is 595.3
  // x 841.9 and becomes 595 x 842.
  const long w = static_cast<long>(micrometres.cx * 72.0 / 25400 + 0.5),
             h = static_cast<long>(micrometres.cy * 72.0 / 25400 + 0.5);
  const std::string ws = std::to_string(w), hs = std::to_string(h), d = std::to_string(dpi);
  // The translate moves the origin to the top edge, and the negative vertical scale makes y run
  // down. At 600 dpi one unit of the fragment is 72 / 600 = 0.12 points. Both must come before the
  // fragment, whose coordinates are device pixels.
  return "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 " + ws + " " + hs + "\n%%Pages: 1\n%%EndComments\n%%Page: 1 1\n" +
         "<</PageSize [" + ws + " " + hs + "]>> setpagedevice\n0 " + hs + " translate 72 " + d + " div 72 " + d +
         " div neg scale\n" + fragment + "showpage\n%%EOF\n";
}

// The MediaSize enumeration of a form PCL XL names; -1 for another.
int MediaSizeCode(const std::string& form) {
  static const std::map<std::string, int> kCodes = {{"Letter", 0},    {"Legal", 1}, {"A4", 2}, {"Executive", 3},
                                                    {"Ledger", 4},    {"A3", 5},    {"A5", 16}};
  const auto it = kCodes.find(form);
  return it == kCodes.end() ? -1 : it->second;
}

// A PCL XL job of one page around `fragment`: the stream header, a session
// of `dpi` dots per inch, a data source and a portrait page of the form
// (by its enumeration, or its name).
std::string FramedPclJob(const std::string& fragment, int dpi, const std::string& form) {
  // Two-byte values go out low byte first, matching the ")" that opens the stream header below.
  // 300 is 0x012C and is written as 2C 01.
  const auto lo = [](int v) { return static_cast<char>(v & 0xFF); };
  const auto hi = [](int v) { return static_cast<char>((v >> 8) & 0xFF); };
  std::string session = {'\xD1', lo(dpi), hi(dpi), lo(dpi), hi(dpi), '\xF8', '\x89',  // UnitsPerMeasure
                         '\xC0', '\x00', '\xF8', '\x86',                            // Measure eInch
                         '\xC0', '\x03', '\xF8', '\x8F', '\x41'};                   // BeginSession
  // The explicit lengths here and below are needed because these literals hold zero bytes; without
  // them the string would end at the first zero.
  session += std::string("\xC0\x00\xF8\x88\xC0\x01\xF8\x82\x48", 9);                // OpenDataSource
  session += std::string("\xC0\x00\xF8\x28", 4);                                    // Orientation
  const int code = MediaSizeCode(form);
  if (code >= 0) {
    session += {'\xC0', static_cast<char>(code)};
  } else {
    // The length is written as a single byte, so a longer name is cut to 255 characters to keep
    // the count and the bytes that follow in step.
    const std::string name = form.substr(0, 255);
    session += {'\xC8', '\xC0', static_cast<char>(name.size())};
    session += name;
  }
  session += std::string("\xF8\x25\x43", 3);  // MediaSize, BeginPage
  // The stream header line must come before the first binary operator, and the three closing bytes
  // must follow the fragment.
  return std::string("\x1B%-12345X@PJL ENTER LANGUAGE=PCLXL\r\n) HP-PCL XL;2;0;kphost watermark render\n") + session +
         fragment + std::string("\x44\x49\x42", 3) + "\x1B%-12345X@PJL EOJ\r\n";
}

const char* TypeName(int32_t type) {
  // Streaming a null character pointer is undefined, so a type without a text gets a placeholder.
  // The position and border texts are guarded the same way where the record is printed.
  const char* text = Kppf::WatermarkTypeText(type);
  return text != nullptr ? text : "(unknown)";
}

// The form as the spooler lists it, with lengths in micrometres. DesignUnits turns them into
// painting units; PostScriptPage takes the size directly.
struct PaperForm {
  std::string name;
  SIZEL size;
  RECTL printable;
};

// Paints `record` on a page of `form` and writes the output.
int PaintOnPage(const WatermarkRenderOptions& options, const Kppf::WatermarkRecord& record, bool transparent,
                const PaperForm& form, std::ostream& out, std::ostream& err) {
  const bool screen = options.pdl == "screen";
  const Kppf::GDIInfo info;
  // These are the screen's dots per inch even for PS and PCL, so an A4 surface is 794 x 1123 at 96
  // dpi whatever --dpi says. The device context has its own resolution, printed further down.
  const int rx = info.m_resolutionX, ry = info.m_resolutionY;
  const SIZE surface{DesignUnits(form.size.cx, rx), DesignUnits(form.size.cy, ry)};
  const RECT page{DesignUnits(form.printable.left, rx), DesignUnits(form.printable.top, ry),
                  DesignUnits(form.printable.right, rx), DesignUnits(form.printable.bottom, ry)};
  out << "paper: " << form.name << ", " << form.size.cx << " x " << form.size.cy << " micrometres\n";
  out << "surface: " << surface.cx << " x " << surface.cy << " design units at " << rx << " x " << ry
      << " dots per inch, page " << RectText(page) << ", margins 0\n";

  const HDC screenDc = GetDC(nullptr);
  const HDC dc = CreateCompatibleDC(screenDc);
  // The bitmap is made compatible with the screen's device context, because a new memory device
  // context holds a one-pixel monochrome bitmap and would give a monochrome canvas. The printer
  // drivers write to the sink and need no canvas.
  const HBITMAP canvas = screen ? CreateCompatibleBitmap(screenDc, surface.cx, surface.cy) : nullptr;
  ReleaseDC(nullptr, screenDc);
  if (dc == nullptr || (screen && canvas == nullptr)) {
    if (dc != nullptr) DeleteDC(dc);
    err << "kphost: watermark: render: no canvas of " << surface.cx << " x " << surface.cy << " can be made\n";
    return 1;
  }
  // The previous bitmap is kept because it has to be selected back before the canvas can be
  // deleted.
  const HGDIOBJ oldBitmap = canvas != nullptr ? SelectObject(dc, canvas) : nullptr;
  // A new bitmap has no defined contents. It is made white before painting, since the count of
  // painted pixels below takes every pixel that is not white as painted.
  if (canvas != nullptr) {
    const RECT all{0, 0, surface.cx, surface.cy};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }

  int code = 0;
  // The model, the device mode and the sink are declared before the device context that is given
  // their addresses, so they outlive it on every way out.
  PdlKindModel model(screen ? "" : options.pdl);
  DEVMODEW devmode{};
  devmode.dmSize = sizeof devmode;
  // The range 72 to 2400 that the command line enforces fits the signed 16-bit field. A caller
  // that fills the options itself has to keep to it as well.
  devmode.dmPrintQuality = static_cast<short>(options.dpi);
  Kppf::XDriverSink sink;
  std::unique_ptr<Kppf::CDC> deviceContext;
  if (screen) {
    deviceContext = std::make_unique<Kppf::CPaintDC>(dc, &model);
  } else {
    deviceContext = std::make_unique<Kppf::CPrintDC>(dc, &model, &devmode);
    deviceContext->SetSink(&sink);
  }
  // An exception becomes exit code 1 here, so the clean-up at the end of the function still runs
  // and frees the device context and the canvas.
  try {
    Kppf::CGraphics graphics(*deviceContext);
    out << "device context: " << (screen ? "CPaintDC, driver CXDriverDisp" : "CPrintDC, driver ")
        << (screen ? "" : options.pdl == "PS" ? "CXDriverPS" : "CXDriverPCL") << ", " << graphics.GetResolutionX()
        << " x " << graphics.GetResolutionY() << " dots per inch\n";
    // The page rectangle is the form's printable area, not the whole sheet, and the four margins
    // are zero.
    Kppf::CWatermarkPainter painter(&graphics, dc, surface, page, {0, 0, 0, 0});
    painter.m_record = record;
    painter.m_transparent = transparent;
    // A time stamp is painted as text, and any other type goes the bitmap way.
    const bool text = record.type == Kppf::kWatermarkText || record.type == Kppf::kWatermarkTimeStamp;
    // The answer is only printed. A false one does not change the exit code, and the file is still
    // written, possibly with nothing drawn in it.
    const bool drawn = text ? painter.DrawTextWatermark() : painter.DrawBitmapWatermark();
    out << (text ? "DrawTextWatermark: " : "DrawBitmapWatermark: ") << (drawn ? "true" : "false") << "\n";
    RECT extent{}, bounds{};
    if (painter.GetExtent(&extent)) {
      out << "extent: " << extent.right << " x " << extent.bottom << " design units\n";
    } else {
      out << "extent: none (the bitmap does not load)\n";
    }
    if (painter.GetBounds(&bounds)) {
      out << "bounds: " << RectText(bounds) << "\n";
    } else {
      out << "bounds: none (both offsets are 0, the watermark repeats, or it has no extent)\n";
    }
  } catch (const std::exception& e) {
    err << "kphost: watermark: render: " << e.what() << "\n";
    code = 1;
  }
  // The driver's device context is released while dc still exists, because it was built on it. The
  // graphics and painter objects that use it ended with the try block.
  deviceContext.reset();

  if (code == 0 && screen) {
    const compat::PixelSurface pixels = compat::System::Current().display().BitmapPixels(canvas);
    size_t painted = 0;
    for (COLORREF c : pixels.pixels) painted += c != RGB(255, 255, 255);
    out << "output: a " << pixels.width << " x " << pixels.height << " picture, " << painted << " pixels painted\n";
    if (!WriteSurfaceBmp(pixels, options.to)) {
      err << "kphost: watermark: render: " << options.to.string() << ": cannot be written\n";
      code = 1;
    } else {
      out << "written: " << options.to.string() << " (a 24-bit picture)\n";
    }
  } else if (code == 0) {
    // A sink that received nothing may have no buffer, which counts as an empty fragment; the
    // frame is then written around nothing.
    const std::string output = sink.m_buffer ? sink.m_buffer->Text() : std::string();
    const bool pcl = options.pdl == "PCL";
    out << "output: " << output.size() << " bytes of " << (pcl ? "PCL XL" : "PostScript") << "\n";
    // The PCL XL frame identifies the paper by the form's name, while the PostScript frame uses
    // its size.
    const std::string file =
        pcl ? FramedPclJob(output, options.dpi, form.name) : PostScriptPage(output, form.size, options.dpi);
    if (pcl) {
      pclxl::Job job;
      pclxl::ReadError error;
      const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(file.data()), file.size());
      // The complete framed job is parsed before it reaches the disk. If the reader refuses it,
      // the code becomes 1 and FILE is not written, though the line of counts is still printed.
      if (!pclxl::ReadJob(bytes, job, error)) {
        err << "kphost: watermark: render: the reader refuses the PCL XL output: " << error.Text() << "\n";
        code = 1;
      }
      out << "read back: " << job.operators.size() << " operators";
      for (const char* name : {"PaintPath", "NewPath", "SetPenWidth", "SetPenSource", "SetBrushSource"})
        out << ", " << job.Count(name) << " " << name;
      out << "\n";
    }
    if (code == 0) {
      if (!WriteFile(options.to, file)) {
        err << "kphost: watermark: render: " << options.to.string() << ": cannot be written\n";
        code = 1;
      } else {
        out << "written: " << options.to.string() << (pcl ? " (a PCL XL job of one page)" : " (a PostScript page)")
            << "\n";
      }
    }
  }
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back first, then the context is deleted and last the canvas.
  if (oldBitmap != nullptr) SelectObject(dc, oldBitmap);
  DeleteDC(dc);
  if (canvas != nullptr) DeleteObject(canvas);
  return code;
}

}  // namespace

int RunWatermarkRender(const WatermarkRenderOptions& options, std::ostream& out, std::ostream& err) {
  // All work with the data manager happens inside this function, which WithWatermarkDataMgr is
  // given to call. Its return value is meant as the exit code.
  const auto use = [&](compat::System& system, sheetui::CDataMgr& dataMgr) {
    // The selection comes first so that each --set changes the watermark just selected. A nonzero
    // code from either step ends the run before anything is painted.
    if (const int code = SelectNamedWatermark(dataMgr, options.select, "watermark: render", err)) return code;
    if (const int code = ApplyWatermarkSettings(dataMgr, options.sets, "watermark: render", err)) return code;
    PaperForm form;
    bool found = false;
    for (const compat::SpoolerForm& f : system.spooler().Forms()) {
      // The name must match exactly, including case. The size and printable area come from the
      // system's form, so a name it does not list cannot be painted and gives 2.
      if (Kppf::WideToUtf8(f.name) == options.paper) {
        form = {options.paper, f.size, f.imageableArea};
        found = true;
        break;
      }
    }
    if (!found) {
      err << "kphost: watermark: render: --paper " << options.paper << ": the system has no such form\n";
      return 2;
    }
    std::u16string name;
    dataMgr.GetCurrentOptionW("wmName", name);
    Kppf::WatermarkRecord record{};
    Kppf::CWatermarkInfo info(dataMgr.GetDeviceModelMgr());
    if (!info.GetInfo(&record)) {
      err << "kphost: watermark: render: the current watermark settings cannot be read as a record\n";
      return 1;
    }
    std::string mode;
    // --transparent wins outright. Without it the feature must both be readable and hold exactly
    // "Transparency"; a feature that cannot be read means not transparent.
    const bool transparent = options.transparent ||
                             (SUCCEEDED(dataMgr.GetCurrentOption("WatermarkOptions", mode)) && mode == "Transparency");
    // The bound matters because a text that fills the array may have no terminating zero.
    size_t units = 0;
    while (units < Kppf::kWatermarkTextUnits && record.text[units] != 0) ++units;
    out << "watermark: " << Quoted(name) << ", " << TypeName(record.type) << " "
        << Quoted(std::u16string(record.text, units)) << ", angle " << record.angle << ", position "
        << (Kppf::WatermarkPositionText(record.position) ? Kppf::WatermarkPositionText(record.position) : "(unknown)")
        << ", offsets " << record.horizontal << ", " << record.vertical << ", border "
        << (Kppf::WatermarkBorderText(record.border) ? Kppf::WatermarkBorderText(record.border) : "(unknown)")
        << (record.repeatOnWholePage ? ", repeated" : "") << (transparent ? ", transparent" : "") << "\n";
    return PaintOnPage(options, record, transparent, form, out, err);
  };
  return WithWatermarkDataMgr(options.root, options.data, "watermark: render", err, use);
}

int WatermarkRenderCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Help is looked for in a pass of its own, so it is answered even when other arguments are wrong
  // or missing.
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") {
      out << "usage: " << kWatermarkRenderSynopsis << "\n" << kWatermarkRenderDescription;
      return 0;
    }
  WatermarkRenderOptions options;
  bool pdl = false, to = false, paper = false, dpi = false, select = false, root = false, data = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Maps each option that may be given once to its flag. --set has none because it may be
    // repeated, so a null pointer means either --set or an unknown argument, and the check below
    // tells them apart.
    bool* seen = a == "--pdl"      ? &pdl
                 : a == "--to"     ? &to
                 : a == "--paper"  ? &paper
                 : a == "--dpi"    ? &dpi
                 : a == "--select" ? &select
                 : a == "--root"   ? &root
                 : a == "--data"   ? &data
                                   : nullptr;
    if (a == "--transparent") {
      if (options.transparent) return Usage(err, "--transparent is given more than once");
      options.transparent = true;
      continue;
    }
    if (seen == nullptr && a != "--set") {
      if (!a.empty() && a[0] == '-') return Usage(err, "unknown option " + a);
      return Usage(err, "unexpected argument '" + a + "'");
    }
    if (seen != nullptr && *seen) return Usage(err, a + " is given more than once");
    // A following word that begins with two dashes is taken as the next option, not as a value:
    // "--to --dpi 300" reports that --to needs a value. A single dash passes, so "--dpi -5" gets
    // as far as the range check.
    if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].rfind("--", 0) == 0)
      return Usage(err, a + " needs a value");
    const std::string& value = args[++i];
    if (seen != nullptr) *seen = true;
    if (a == "--pdl") {
      if (value != "PS" && value != "PCL" && value != "screen")
        return Usage(err, "--pdl " + value + " is none of PS, PCL and screen");
      options.pdl = value;
    } else if (a == "--to") {
      options.to = value;
    } else if (a == "--paper") {
      options.paper = value;
    } else if (a == "--dpi") {
      size_t used = 0;
      int n = 0;
      try {
        n = std::stoi(value, &used);
      } catch (const std::exception&) {
        used = 0;
      }
      // stoi stops at the first character that is no digit, so "600x" uses 3 of 4 characters and
      // is refused. Text that is no number, or one too large, throws and leaves used at 0, which
      // never equals the size of a value known not to be empty.
      if (used != value.size() || n < 72 || n > 2400) return Usage(err, "--dpi " + value + " is no number from 72 to 2400");
      options.dpi = n;
    } else if (a == "--select") {
      options.select = Kppf::Utf8ToWide(value);
    } else if (a == "--set") {
      // The split is at the first equals sign, so a value may contain more of them: "A=b=c" sets A
      // to "b=c". "A=" gives an empty value, while an empty feature name is refused.
      const size_t eq = value.find('=');
      if (eq == std::string::npos || eq == 0) return Usage(err, "--set takes FEATURE=VALUE, not '" + value + "'");
      options.sets.emplace_back(value.substr(0, eq), value.substr(eq + 1));
    } else if (a == "--root") {
      options.root = value;
    } else {
      options.data = value;
    }
  }
  // Missing options are reported only after the whole line has been parsed, so a bad value is
  // reported before a missing option.
  if (!pdl) return Usage(err, "--pdl is missing");
  if (!to) return Usage(err, "--to FILE is missing");
  if (!root || !data) return Usage(err, std::string(!root ? "--root DIR" : "--data DIR") + " is missing");
  // The flag is tested, not options.dpi, which holds 600 even when --dpi was not given.
  if (dpi && options.pdl == "screen")
    return Usage(err, "--dpi is the printer's resolution; the screen paints at the screen's");
  // With an error code the test does not throw; a path that is missing or cannot be read counts as
  // no folder.
  std::error_code ec;
  if (!std::filesystem::is_directory(options.data / "sample", ec))
    return Usage(err, "--data " + options.data.string() + " holds no sample model (no folder 'sample' in it)");
  return RunWatermarkRender(options, out, err);
}

}  // namespace kphost
