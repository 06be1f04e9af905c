// Where a job puts its pages: per sheet (physical page) the page transforms
// its stream writes and the frames drawn around its N-up slots, read back
// from the operators.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "host/pclxl_reader/pclxl_reader.h"

namespace kphost {

// A page transform as the stream writes it: SetPageDefaultCTM, the origin
// moved (in one or more SetPageOrigin steps), SetPageRotation and
// SetPageScale.
struct PageTransformView {
  double originX = 0, originY = 0;
  long angle = 0;
  double scaleX = 1, scaleY = 1;
};

// A frame: four single lines that close an upright rectangle, one after
// the other.
struct FrameView {
  long left = 0, top = 0, right = 0, bottom = 0;
};

struct SheetPlacement {
  std::vector<PageTransformView> transforms;
  std::vector<FrameView> frames;
};

// The sheets of `job`, in order.
std::vector<SheetPlacement> ReadPlacements(const pclxl::Job& job);

// Writes per sheet
//
//   sheet <n>: transform origin <x>,<y> angle <a> scale <sx>,<sy>
//   sheet <n>: frame <left>,<top> to <right>,<bottom>
//
// one line each transform and frame, in the stream's order.
void ListPlacements(const pclxl::Job& job, std::ostream& out);

}  // namespace kphost
