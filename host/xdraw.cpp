/*
 * Draws a fixed figure through the Kppf drawing layer and reports what each call answered and what
 * came out. XdrawCommand parses the arguments, reads the bitmap file, sets up a temporary
 * HostSystem and hands over to Draw. That builds a canvas and a device context for the chosen
 * kind, draws through CGraphics, then takes the result from the canvas pixels for the screen or
 * from the sink for a printer. Sink output is only a fragment, so FramedPclJob or PostScriptPage
 * wraps it before it is written.
 */
#include "host/xdraw.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <sstream>
#include <string>

#include "compat/gdi.h"
#include "compat/testing/gdi.h"
#include "compat/testing/system.h"
#include "host/demo.h"
#include "host/pclxl_reader/pclxl_reader.h"
#include "host/pdl_kind_model.h"
#include "host/show.h"
#include "host/surface_bmp.h"
#include "ui/watermark/bitmap.h"
#include "ui/watermark/dc.h"
#include "ui/watermark/graphics.h"
#include "ui/watermark/path.h"

namespace kphost {
namespace {

constexpr int kPageWidth = 320;
constexpr int kPageHeight = 200;
// Goes into the DEVMODEW; the session header in FramedPclJob states the same 600, so the two have
// to change together.
constexpr int kPrintQuality = 600;
constexpr RECT kRectangle{20, 20, 140, 100};
constexpr RECT kEllipse{160, 20, 300, 100};
constexpr POINT kTextOrigin{20, 120};
constexpr LONG kTextHeight = 48;  // the characters' height in pixels
constexpr RECT kPicture{200, 115, 300, 190};

int Usage(std::ostream& err, const std::string& message) {
  err << "kphost: xdraw: " << message << "\nusage: " << kXdrawSynopsis << "\n";
  return 2;
}

// At most 52 bytes are needed, four numbers of up to 11 characters, 7 of punctuation and the
// terminator, so the text is not cut off.
std::string RectText(const RECT& r) {
  char text[64];
  std::snprintf(text, sizeof text, "(%d,%d)-(%d,%d)", static_cast<int>(r.left), static_cast<int>(r.top),
                static_cast<int>(r.right), static_cast<int>(r.bottom));
  return text;
}

const char* Answer(bool ok) { return ok ? "true" : "false"; }

// A PCL XL job of one page around `fragment`: the stream header, a session
// of 600 dots per inch, a data source and a Letter page.
std::string FramedPclJob(const std::string& fragment) {
  // The arrays hold zero bytes, so their lengths come from sizeof; as C strings they would stop
  // short.
  const unsigned char session[] = {0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86,
                                   0xC0, 0x03, 0xF8, 0x8F, 0x41,                          // BeginSession
                                   0xC0, 0x00, 0xF8, 0x88, 0xC0, 0x01, 0xF8, 0x82, 0x48,  // OpenDataSource
                                   0xC0, 0x00, 0xF8, 0x28, 0xC0, 0x00, 0xF8, 0x25, 0x43};  // BeginPage
  const unsigned char end[] = {0x44, 0x49, 0x42};  // EndPage, CloseDataSource, EndSession
  return std::string("\x1B%-12345X@PJL ENTER LANGUAGE=PCLXL\r\n) HP-PCL XL;2;0;kphost xdraw\n") +
         std::string(reinterpret_cast<const char*>(session), sizeof session) + fragment +
         std::string(reinterpret_cast<const char*>(end), sizeof end) + "\x1B%-12345X@PJL EOJ\r\n";
}

// A PostScript page of the fragment, its user space y down from the top
// left corner, one unit a point.
std::string PostScriptPage(const std::string& fragment) {
  // PostScript's origin is the bottom left. Moving it up by the page height and flipping y puts a
  // fragment's y of 20 at 200 - 20 = 180 above the bottom edge.
  const std::string w = std::to_string(kPageWidth), h = std::to_string(kPageHeight);
  return "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 " + w + " " + h + "\n%%Pages: 1\n%%EndComments\n%%Page: 1 1\n" +
         "<</PageSize [" + w + " " + h + "]>> setpagedevice\n0 " + h + " translate 1 -1 scale\n" + fragment +
         "showpage\n%%EOF\n";
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

struct Options {
  std::string pdl, bmp, to;
};

// Returns 0 or 1. Once the canvas exists, failures set the code instead of returning, so that
// control still reaches the GDI cleanup at the end.
int Draw(const Options& options, const std::string& bitmapBytes, std::ostream& out, std::ostream& err) {
  const bool screen = options.pdl == "screen";
  PdlKindModel model(screen ? "" : options.pdl);
  DEVMODEW devmode{};
  devmode.dmSize = sizeof devmode;
  devmode.dmPrintQuality = kPrintQuality;
  if (!options.bmp.empty()) {
    // CBitmap is given a Windows path, so the bytes read from the host file are placed where that
    // path maps in the current system.
    const std::filesystem::path host = compat::System::Current().MapPath(u"C:\\pictures\\picture.bmp");
    std::filesystem::create_directories(host.parent_path());
    if (!WriteFile(host.string(), bitmapBytes)) {
      err << "kphost: xdraw: the bitmap cannot be put on the stand-in system\n";
      return 1;
    }
  }
  // The canvas: a memory device context over a white colour bitmap.
  const HDC screenDc = GetDC(nullptr);
  const HDC dc = CreateCompatibleDC(screenDc);
  // Made from the screen's context because a fresh memory context holds a monochrome bitmap, and
  // one made to match it would be monochrome as well.
  const HBITMAP canvas = CreateCompatibleBitmap(screenDc, kPageWidth, kPageHeight);
  ReleaseDC(nullptr, screenDc);
  const HGDIOBJ oldBitmap = SelectObject(dc, canvas);
  const RECT all{0, 0, kPageWidth, kPageHeight};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

  int code = 0;
  // Declared ahead of the device context that is given its address, and outside the try block
  // because its buffer is read afterwards.
  Kppf::XDriverSink sink;
  std::unique_ptr<Kppf::CDC> deviceContext;
  if (screen) {
    deviceContext = std::make_unique<Kppf::CPaintDC>(dc, &model);
  } else {
    deviceContext = std::make_unique<Kppf::CPrintDC>(dc, &model, &devmode);
    deviceContext->SetSink(&sink);
  }
  try {
    Kppf::CGraphics graphics(*deviceContext);
    out << "pdl: " << options.pdl << "\n";
    out << "device context: " << (screen ? "CPaintDC" : "CPrintDC") << ", ";
    // No driver is not an error: the drawing calls below still run and report their own answers.
    // The driver name printed otherwise is derived from the option, not from the driver object.
    if (!graphics.GetDriver()) {
      out << "no driver was made (PDLKind " << options.pdl << ")";
    } else {
      out << "driver " << (screen ? "CXDriverDisp" : options.pdl == "PS" ? "CXDriverPS" : "CXDriverPCL");
    }
    out << ", resolution " << graphics.GetResolutionX() << " x " << graphics.GetResolutionY() << "\n";

    std::unique_ptr<Kppf::CBitmap> bitmap;
    if (!options.bmp.empty()) {
      bitmap = std::make_unique<Kppf::CBitmap>(u"C:\\pictures\\picture.bmp");
      if (!bitmap->Load() || !bitmap->IsLoaded()) {
        err << "kphost: xdraw: " << options.bmp
            << ": the drawing layer does not load this bitmap (not \"BM\", a bit count of 0, or sizes, a colour "
               "table or rows that reach past the file)\n";
        code = 1;
      }
    }
    if (code == 0) {
      Kppf::CPath rectangle, ellipse, text;
      rectangle.AddRectangle(kRectangle);
      ellipse.AddEllipse(kEllipse);
      LOGFONTW font{};
      // A negative height asks for the characters' own height; a positive one would mean the cell,
      // which includes internal leading.
      font.lfHeight = -kTextHeight;
      font.lfWeight = 700;
      // copy adds no terminator; the zeroed LOGFONTW supplies it.
      std::u16string(u"Arial").copy(font.lfFaceName, 5);
      const bool outlined = text.AddText(u"Ab", Kppf::CFont(font), kTextOrigin);
      Kppf::CSolidBrush red(RGB(255, 0, 0)), green(RGB(0, 128, 0));
      out << "rectangle " << RectText(kRectangle) << ", " << rectangle.m_points.size()
          << " points, filled red: " << Answer(graphics.FillPath(red, rectangle)) << "\n";
      out << "ellipse " << RectText(kEllipse) << ", " << ellipse.m_points.size()
          << " points, stroked blue 4 wide: "
          << Answer(graphics.StrokePath(Kppf::CPen(Kppf::kBrushSolid, 4, RGB(0, 0, 255)), ellipse)) << "\n";
      out << "text \"Ab\" at (" << kTextOrigin.x << "," << kTextOrigin.y << "), " << kTextHeight
          << " pixels high, " << text.m_points.size() << " outline points" << (outlined ? "" : " (none read)")
          << ", filled green: " << Answer(graphics.FillPath(green, text)) << "\n";
      if (bitmap) {
        out << "bitmap " << bitmap->GetWidth() << " x " << bitmap->GetHeight() << " into " << RectText(kPicture)
            << ": " << Answer(graphics.DrawImage(*bitmap, kPicture)) << "\n";
      }
    }
  } catch (const std::exception& e) {
    err << "kphost: xdraw: " << e.what() << "\n";
    code = 1;
  }

  if (code == 0) {
    // The sink is not attached for the screen and may have no buffer, which counts as empty
    // output.
    const std::string output = sink.m_buffer ? sink.m_buffer->Text() : std::string();
    if (screen) {
      const compat::PixelSurface pixels = compat::System::Current().display().BitmapPixels(canvas);
      size_t drawn = 0;
      // Each comparison adds 0 or 1, so a pixel painted pure white counts as not drawn.
      for (COLORREF c : pixels.pixels) drawn += c != RGB(255, 255, 255);
      out << "output: a " << pixels.width << " x " << pixels.height << " picture, " << drawn << " pixels drawn\n";
      if (!options.to.empty()) {
        if (!WriteSurfaceBmp(pixels, options.to)) {
          err << "kphost: xdraw: " << options.to << ": cannot be written\n";
          code = 1;
        } else {
          out << "written: " << options.to << "\n";
        }
      }
    } else if (output.empty()) {
      // With no output there is nothing to frame: no file is written even if --to was given, and
      // the code stays 0.
      out << "output: nothing\n";
    } else {
      const bool pcl = options.pdl == "PCL";
      out << "output: " << output.size() << " bytes of " << (pcl ? "PCL XL" : "PostScript") << "\n";
      const std::string file = pcl ? FramedPclJob(output) : PostScriptPage(output);
      if (pcl) {
        kphost::pclxl::Job job;
        kphost::pclxl::ReadError error;
        const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(file.data()), file.size());
        const bool read = kphost::pclxl::ReadJob(bytes, job, error);
        // Listed even when the read failed; a refused job then sets the code to 1, which also
        // keeps it from being written below.
        ListJob(job, out);
        if (!read) {
          err << "kphost: xdraw: the reader refuses the PCL XL output: " << error.Text() << "\n";
          code = 1;
        }
      }
      if (code == 0 && !options.to.empty()) {
        if (!WriteFile(options.to, file)) {
          err << "kphost: xdraw: " << options.to << ": cannot be written\n";
          code = 1;
        } else {
          out << "written: " << options.to << (pcl ? " (a PCL XL job of one page)" : " (a PostScript page)")
              << "\n";
        }
      }
    }
  }
  // The wrapper goes while dc still exists, and the canvas is deselected before its deletion
  // because GDI does not delete a bitmap that is selected into a context.
  deviceContext.reset();
  SelectObject(dc, oldBitmap);
  DeleteDC(dc);
  DeleteObject(canvas);
  return code;
}

}  // namespace

int XdrawCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      out << "usage: " << kXdrawSynopsis << "\n" << kXdrawDescription;
      return 0;
    }
  }
  Options options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string* target = a == "--pdl" ? &options.pdl : a == "--bmp" ? &options.bmp : a == "--to" ? &options.to : nullptr;
    if (target == nullptr) {
      if (!a.empty() && a[0] == '-') return Usage(err, "unknown option " + a);
      return Usage(err, "unexpected argument '" + a + "'");
    }
    // An empty string stands for "not given". That works because the next check turns away empty
    // values.
    if (!target->empty()) return Usage(err, a + " is given more than once");
    // A value beginning with -- is taken for the next option, so "--pdl --to x" reports that --pdl
    // lacks its value. A single leading dash is accepted.
    if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].rfind("--", 0) == 0)
      return Usage(err, a + " needs a value (" + (a == "--pdl" ? "PS, PCL, QWL or screen" : "FILE") + ")");
    *target = args[++i];
  }
  if (options.pdl.empty()) return Usage(err, "--pdl is missing");
  if (options.pdl != "PS" && options.pdl != "PCL" && options.pdl != "QWL" && options.pdl != "screen")
    return Usage(err, "--pdl " + options.pdl + " is none of PS, PCL, QWL and screen");
  std::string bitmapBytes;
  if (!options.bmp.empty()) {
    std::ifstream in(options.bmp, std::ios::binary);
    std::ostringstream buffer;
    // Opening a directory as a stream can succeed, hence the separate test. Streaming a file of no
    // bytes sets the fail bit, so an empty file is also reported as unreadable.
    if (!in || !(buffer << in.rdbuf()) || std::filesystem::is_directory(options.bmp)) {
      err << "kphost: xdraw: " << options.bmp << ": cannot be read\n";
      return 1;
    }
    bitmapBytes = buffer.str();
  }
  // A system of its own, in a temporary folder, holds the bitmap.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("kphost-xdraw-" + std::to_string(::getpid()));
  // The process id keeps runs at the same time apart, and a folder left under the same id is
  // cleared first. With ec passed, a failed removal does not throw.
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  int code = 0;
  {
    // The inner scope ends the system before its folder is removed.
    HostSystem system(root);
    code = Draw(options, bitmapBytes, out, err);
  }
  std::filesystem::remove_all(root, ec);
  return code;
}

}  // namespace kphost
