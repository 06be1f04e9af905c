/*
 * Runs external programs to get reference results that tests can compare with. A PostScript
 * fragment is wrapped into a one-page program, rendered by Ghostscript to a PNG in a scratch
 * folder, and decoded through libpng into the page's colours. Bytes to encode go to Python through
 * a scratch file, and its output comes back as the text. Failures are reported as error text, so
 * callers check that before using the result.
 */
#include "ui/testing/postscript_page_oracle.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "host/pclxl_reader/testing/ghostscript_oracle.h"

namespace sheetui::testing {

using kphost::pclxl::testing::ProgramRun;
using kphost::pclxl::testing::ReadBytes;
using kphost::pclxl::testing::RunGhostscript;
using kphost::pclxl::testing::RunProgram;
using kphost::pclxl::testing::ScratchFolder;

// At does no range check, so the block must lie within the page; an empty block gives 0.
int RenderedPage::Count(int left, int top, int right, int bottom, COLORREF color) const {
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) n += At(x, y) == color;
  return n;
}

bool DecodePng(const std::vector<uint8_t>& png, RenderedPage& page) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return false;
  // Asking for RGB makes libpng convert every PNG to three bytes per pixel. With a row stride of 0
  // the rows are packed, so on a page 2 wide, pixel (1,1) has index 3 and bytes 9 to 11.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  page.width = static_cast<int>(image.width);
  page.height = static_cast<int>(image.height);
  page.pixels.resize(static_cast<size_t>(page.width) * page.height);
  for (size_t i = 0; i < page.pixels.size(); ++i) page.pixels[i] = RGB(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
  return true;
}

RenderedPage RenderPostScriptFragment(const std::string& fragment, int width, int height) {
  RenderedPage page;
  ScratchFolder scratch("kp-ps-page");
  const std::string w = std::to_string(width), h = std::to_string(height);
  // The flip maps y to height - y: on a page 100 high, y = 10 lands at 90 in PostScript's upward
  // axis.
  const std::string program = "%!PS\n<</PageSize [" + w + " " + h + "]>> setpagedevice\n0 " + h +
                              " translate 1 -1 scale\n" + fragment + "\nshowpage\n";
  const std::filesystem::path output = scratch.path() / "page.png";
  const ProgramRun run = RunGhostscript("png16m", {"-r72"}, program, output);
  if (!run.Succeeded()) {
    page.error = "gs: " + run.Describe();
    return page;
  }
  // gs reports PostScript errors on its output and may still exit with 0.
  if (run.output.find("Error") != std::string::npos) {
    page.error = "gs: " + run.output;
    return page;
  }
  if (!DecodePng(ReadBytes(output), page)) page.error = "gs wrote no PNG: " + run.output;
  return page;
}

std::string PythonAscii85(const std::vector<uint8_t>& bytes, std::string& error) {
  ScratchFolder scratch("kp-a85");
  const std::filesystem::path in = scratch.path() / "in.bin";
  {
    // The inner block closes the stream, so the bytes are flushed before Python opens the file.
    std::ofstream f(in, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const ProgramRun run = RunProgram(
      {"python3", "-c",
       "import base64,sys; sys.stdout.write(base64.a85encode(open(sys.argv[1],'rb').read()).decode('ascii'))",
       in.string()},
      scratch.path());
  if (!run.Succeeded()) {
    error = "python3: " + run.Describe();
    return {};
  }
  return run.output;
}

}  // namespace sheetui::testing
