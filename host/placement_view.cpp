/*
 * Walks the operators of a parsed PCL XL job and recovers two things per page: page transforms,
 * gathered step by step while one is open, and rectangles, recognised from four line paths in a
 * row. ReadPlacements returns one entry per page, even for a page where nothing was found, and
 * ListPlacements prints that result. Operators that fit neither pattern are passed over.
 */
#include "host/placement_view.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace kphost {
namespace {

// The single line of a path NewPath, SetCursor, LinePath (one end point),
// PaintPath starting at `i`.
struct Segment {
  long x0, y0, x1, y1;
};

// Gives nullopt when fewer than four operators remain from `i`, so a path at the end of a page is
// no segment. The casts cut fractions off the coordinates.
std::optional<Segment> SegmentAt(const std::vector<const pclxl::Operator*>& ops, size_t i) {
  if (i + 3 >= ops.size()) return std::nullopt;
  const std::string a = ops[i]->name, b = ops[i + 1]->name, c = ops[i + 2]->name, d = ops[i + 3]->name;
  if (a != "NewPath" || b != "SetCursor" || c != "LinePath" || d != "PaintPath") return std::nullopt;
  const auto from = ops[i + 1]->XyOf("Point");
  const auto to = ops[i + 2]->XyOf("EndPoint");
  if (!from || !to) return std::nullopt;
  return Segment{static_cast<long>(from->x), static_cast<long>(from->y), static_cast<long>(to->x),
                 static_cast<long>(to->y)};
}

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

}  // namespace

std::vector<SheetPlacement> ReadPlacements(const pclxl::Job& job) {
  std::vector<SheetPlacement> sheets;
  for (const auto& page : job.Pages()) {
    SheetPlacement sheet;
    std::optional<PageTransformView> open;
    for (size_t i = 0; i < page.size(); ++i) {
      const pclxl::Operator& op = *page[i];
      const std::string name = op.name;
      if (name == "SetPageDefaultCTM") {
        open = PageTransformView{};
      } else if (open && name == "SetPageOrigin") {
        // Steps add up: 100,50 and then 20,0 give 120,50.
        if (const auto o = op.XyOf("PageOrigin")) open->originX += o->x, open->originY += o->y;
      } else if (open && name == "SetPageRotation") {
        open->angle = static_cast<long>(op.Int("PageAngle").value_or(0));
      } else if (open && name == "SetPageScale") {
        // The scale completes a transform. One that has no SetPageScale is dropped, and a later
        // origin counts only after a new SetPageDefaultCTM.
        if (const auto s = op.XyOf("PageScale")) open->scaleX = s->x, open->scaleY = s->y;
        sheet.transforms.push_back(*open);
        open.reset();
      } else if (name == "NewPath") {
        // Four lines, each starting where the one before ended, back to the
        // first start, each upright or level.
        Segment s[4] = {};
        bool frame = true;
        for (int k = 0; k < 4 && frame; ++k) {
          const auto segment = SegmentAt(page, i + 4 * k);
          frame = segment && (segment->x0 == segment->x1 || segment->y0 == segment->y1) &&
                  (k == 0 || (segment->x0 == s[k - 1].x1 && segment->y0 == s[k - 1].y1));
          if (frame) s[k] = *segment;
        }
        // s[0] and s[2] start at opposite corners, so a figure without width or height is refused.
        // Starts 10,10, 10,50, 90,50 and 90,10 give the frame 10,10 to 90,50.
        if (frame && s[3].x1 == s[0].x0 && s[3].y1 == s[0].y0 && s[0].x0 != s[2].x0 && s[0].y0 != s[2].y0) {
          sheet.frames.push_back(FrameView{std::min(s[0].x0, s[2].x0), std::min(s[0].y0, s[2].y0),
                                           std::max(s[0].x0, s[2].x0), std::max(s[0].y0, s[2].y0)});
          // A frame takes 16 operators; the loop's own step adds the last.
          i += 15;
        }
      }
    }
    sheets.push_back(std::move(sheet));
  }
  return sheets;
}

void ListPlacements(const pclxl::Job& job, std::ostream& out) {
  const std::vector<SheetPlacement> sheets = ReadPlacements(job);
  for (size_t n = 0; n < sheets.size(); ++n) {
    const std::string sheet = "sheet " + std::to_string(n + 1) + ": ";
    for (const PageTransformView& t : sheets[n].transforms)
      out << sheet << "transform origin " << Number(t.originX) << "," << Number(t.originY) << " angle " << t.angle
          << " scale " << Number(t.scaleX) << "," << Number(t.scaleY) << "\n";
    for (const FrameView& f : sheets[n].frames)
      out << sheet << "frame " << f.left << "," << f.top << " to " << f.right << "," << f.bottom << "\n";
  }
}

}  // namespace kphost
