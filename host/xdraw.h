// kphost xdraw: a fixed figure drawn through the watermarks' mini drawing
// layer on one of its output drivers, as the watermark preview (the
// screen) and the job-time watermark and fax cover sheet (PostScript, PCL
// XL) draw.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kphost {

inline constexpr char kXdrawSynopsis[] = "kphost xdraw --pdl PS|PCL|QWL|screen [--bmp FILE] [--to FILE]";
inline constexpr char kXdrawDescription[] =
    "  draw a fixed figure on a 320 x 200 page through the watermarks' mini drawing layer:\n"
    "  a filled red rectangle, a stroked blue ellipse, \"Ab\" as filled green outlines and,\n"
    "  with --bmp, the .bmp FILE; PS, PCL and QWL draw through a printer device context whose\n"
    "  \"PDLKind\" is that option (PostScript, PCL XL, or no driver at all), screen through a\n"
    "  screen device context. Each drawing is listed with its answer. --to writes PS as a\n"
    "  one-page PostScript file, PCL as a one-page PCL XL job around the fragment (whose\n"
    "  listing through the reader is printed too), screen as a 24-bit .bmp. A --bmp FILE the\n"
    "  layer does not load, or an output that cannot be written, exits with 1\n";

// `kphost xdraw ARGS...` (the arguments after "xdraw"): 0; 1 when the
// bitmap cannot be read or loaded or the output cannot be written (one line
// "kphost: xdraw: ..." on `err`); 2 for a bad command line, with the usage.
int XdrawCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kphost
