// The stand-in PostScript core driver's render side for one DC: it writes
// the document as a PostScript job (DSC 3.0) and places the pieces of
// PostScript the user-interface plug-in hands it by escape (KQDo,
// ps_injection.h) at their injection points.
//
// The job:
//
//   %!PS-Adobe-3.0, the header comments (%%Title, %%BoundingBox of the
//   sheet in points, %%Pages: (atend), %%Orientation), %%EndComments
//   %%BeginProlog ... %%EndProlog      the core's procedures
//   %%BeginSetup                       the sheet's size (setpagedevice),
//     pieces of point 17               then the pieces for the end of the set-up
//   %%EndSetup
//   per page N (from 1):
//   %%Page: N N
//   %%BeginPageSetup
//     /KPPageSave save def             the page inside save/restore under that
//                                      fixed name
//     the page set-up                  one unit per device dot, y down, the
//                                      origin at the imageable area's top left
//                                      corner (of the turned page in landscape)
//     pieces of point 102
//   %%EndPageSetup
//     the page's marks
//     pieces of point 105
//   showpage
//   KPPageSave restore
//   %%PageTrailer
//   %%Trailer, %%Pages: N, %%EOF
//
// Lines end in CR LF. Each piece stands framed as
//
//   %KPInject: POINT PAGE BYTES        the point, the block's page number and
//   <BYTES bytes of the piece>         the text's length, the text, a line
//   %KPInjectEnd                       break and the end line
//
// (comments to PostScript), in the order the pieces came. The pieces that
// arrive while no page is open belong to the next page (the document
// events hand them over at the page's start, before the core starts it),
// those that arrive during a page to that page. The set-up is written with
// the first page, so the pieces of point 17 the first page brings are in
// it; any that come later are not placed (late()).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compat/win_types.h"
#include "host/pscript/ps_injection.h"

namespace kphost {

// The sheet and the resolution of a job.
struct PostScriptPaper {
  std::string name = "A4";
  int32_t width = 210000, height = 297000;  // micrometres
  // The imageable area in micrometres, as the PPD gives it: from the
  // sheet's lower left corner, left, top (its upper edge), right, bottom.
  int32_t left = 6350, top = 290650, right = 203650, bottom = 6350;
  int32_t resolution = 600;  // device dots per inch
  bool landscape = false;
};

class PostScriptCoreDriver {
 public:
  explicit PostScriptCoreDriver(PostScriptPaper paper);

  const PostScriptPaper& paper() const { return paper_; }
  // The imageable area's width and height in device dots (of the turned
  // page in landscape): the extent of the page set-up's coordinates.
  int32_t PageWidthDots() const;
  int32_t PageHeightDots() const;

  // False when a document is open already.
  bool StartDoc(const std::u16string& document);
  // False without a document or with a page open.
  bool StartPage();
  // PostScript for the open page's marks, in the page set-up's coordinates.
  // False without an open page.
  bool AddMarks(std::string_view postscript);
  // Writes the open page. False without one.
  bool EndPage();
  // Ends the document (a page still open ends first); an aborted document
  // gets no trailer. False without a document.
  bool EndDoc(bool aborted);

  // An escape of the DC: KQDo answers 1 when the block was taken, 0 when it
  // was refused (refusals() says why); every other escape is not known (0).
  ULONG Escape(ULONG code, ULONG inputSize, const void* input);

  // The job written so far.
  const std::string& job() const { return job_; }
  // Why blocks were refused, in order.
  const std::vector<std::string>& refusals() const { return refusals_; }
  // Pieces of point 17 that came after the set-up was written.
  const std::vector<Injection>& late() const { return late_; }
  int pages() const { return pages_; }

 private:
  void WriteSetUp();
  void WritePieces(const std::vector<Injection>& pieces);

  PostScriptPaper paper_;
  std::string job_;
  bool docOpen_ = false;
  bool pageOpen_ = false;
  bool setUpWritten_ = false;
  int pages_ = 0;
  std::string marks_;
  InjectionCollector setUp_;  // point 17, until the set-up is written
  InjectionCollector page_;   // points 102 and 105 of the open or next page
  std::vector<std::string> refusals_;
  std::vector<Injection> late_;
};

// A PostScript string literal of `text` (8-bit characters): parentheses
// and backslashes escaped, other bytes outside printable ASCII as octal.
std::string PostScriptString(std::string_view text);

}  // namespace kphost
