// kphost watermark render: the current watermark of the sample printer
// painted on one page through the watermark painter, as the job-time
// watermark (PostScript, PCL XL) or the preview (the screen) paints it.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace kphost {

inline constexpr char kWatermarkRenderSynopsis[] =
    "kphost watermark render --pdl PS|PCL|screen --to FILE [--paper FORM] [--dpi N] [--select NAME]\n"
    "       [--set FEATURE=VALUE]... [--transparent] --root DIR --data DIR";
inline constexpr char kWatermarkRenderDescription[] =
    "  paint the current watermark of the sample printer (first selected by NAME, then changed\n"
    "  by each --set, for example wmAngle=30) on one page of the form FORM (A4 unless given)\n"
    "  through the watermark painter: PS and PCL through a printer device context of that\n"
    "  \"PDLKind\" at N dots per inch (600 unless given), screen through a screen device context\n"
    "  at the screen's resolution. The page is the form's size in design units (pixels of the\n"
    "  screen), its printable area the form's. --transparent (or \"WatermarkOptions\" of\n"
    "  \"Transparency\", as the job-time watermark reads it) paints with the hatched brush.\n"
    "  Prints the record, the surface, the painter's answer, the\n"
    "  watermark's extent and bounds, and writes FILE: PS a PostScript page, PCL a PCL XL job\n"
    "  of one page (read back by the test-side reader, its operators counted), screen a 24-bit\n"
    "  .bmp. A watermark that cannot be read or selected, or a FILE that cannot be written,\n"
    "  exits with 1\n";

struct WatermarkRenderOptions {
  std::string pdl;               // PS, PCL or screen
  std::filesystem::path to;      // the file written
  std::string paper = "A4";      // a form of the stand-in system
  int dpi = 600;                 // of PS and PCL
  std::u16string select;         // a watermark selected first (none: empty)
  std::vector<std::pair<std::string, std::string>> sets;  // FEATURE=VALUE, in order
  bool transparent = false;      // the hatched brush whatever "WatermarkOptions" holds
  std::filesystem::path root;    // the stand-in system's root folder
  std::filesystem::path data;    // the bundled sample model (data/)
};

// Runs the rendering and writes what it did to `out`. 0; 1 when the sample
// cannot be installed or read, the watermark cannot be selected or read as
// a record, or FILE cannot be written (the reason on `err`); 2 for a
// --set the model refuses or a form the system does not have.
int RunWatermarkRender(const WatermarkRenderOptions& options, std::ostream& out, std::ostream& err);

// `kphost watermark render ARGS...` (the arguments after "render"): a bad
// command line gives one line "kphost: watermark: render: <what is wrong>"
// and the usage on `err`, and 2; --help the usage on `out` and 0.
int WatermarkRenderCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kphost
