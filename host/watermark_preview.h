// kphost watermark preview: the two watermark previews of the sample
// printer (the watermark tab's and the editor's) on headless windows, their
// geometry as text, their pictures as .bmp files, and scripted mouse steps
// on the editor's preview.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace kphost {

inline constexpr char kWatermarkPreviewSynopsis[] =
    "kphost watermark preview [--select NAME] [--set FEATURE=VALUE]... [--size WxH] [--pictures DIR]\n"
    "       [--down X,Y | --move X,Y | --up]... --root DIR --data DIR";
inline constexpr char kWatermarkPreviewDescription[] =
    "  show the current watermark of the sample printer (first selected by NAME, then changed\n"
    "  by each --set, for example wmPreviewOrientation=Landscape or wmHorizontal=200) in the\n"
    "  watermark tab's preview and in the editor's, each a window of W x H pixels (200 x 200\n"
    "  unless given) painted once. The preview settings are first taken from the job's paper\n"
    "  and orientation, as the tab does. For each preview: the paper and orientation, the page\n"
    "  rectangle, the paper canvas and its scale, the printable area (micrometres, canvas and\n"
    "  control pixels), the margins in canvas and control pixels, the watermark's extent and\n"
    "  bounds, and whether the canvases were built by that paint. --pictures writes each\n"
    "  preview's composed picture as DIR/<layout name>.bmp. The mouse steps go to the editor's\n"
    "  preview in order, X,Y in its client pixels, the left button held from --down to --up:\n"
    "  each prints whether it drags, the offsets written and the texts of items 41038 and\n"
    "  41040; after --up the editor's preview is painted again (its picture is the last). A\n"
    "  watermark that cannot be selected or a picture that cannot be written exits with 1\n";

struct WatermarkPreviewStep {
  std::string kind;  // down, move or up
  int x = 0;
  int y = 0;
};

struct WatermarkPreviewOptions {
  std::u16string select;
  std::vector<std::pair<std::string, std::string>> sets;
  int width = 200;
  int height = 200;
  std::filesystem::path pictures;  // none: empty
  std::vector<WatermarkPreviewStep> steps;
  std::filesystem::path root;
  std::filesystem::path data;
};

// Runs the previews and writes what they show to `out`: 0; 1 when the
// sample cannot be installed, the watermark cannot be selected or a picture
// cannot be written (the reason on `err`); 2 for a --set the model refuses.
int RunWatermarkPreview(const WatermarkPreviewOptions& options, std::ostream& out, std::ostream& err);

// `kphost watermark preview ARGS...`: a bad command line gives one line
// "kphost: watermark: preview: <what is wrong>" and the usage on `err`, and
// 2; --help the usage on `out` and 0.
int WatermarkPreviewCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kphost
