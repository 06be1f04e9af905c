/*
 * Builds a PostScript job as one string in memory. StartDoc writes the header and prolog, AddMarks
 * gathers a page's marks in a buffer, and EndPage writes the whole page at once, so pieces can
 * still arrive while the page is open. The set-up section is held back until the first EndPage, or
 * until EndDoc when the document had no page. Escape sorts incoming blocks into one collector for
 * the set-up and one for the page; writing a section drains its collector.
 */
#include "host/pscript/ps_core_driver.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "compat/codepage.h"
#include "compat/winddiui.h"

namespace kphost {
namespace {

constexpr char kEol[] = "\r\n";

// Micrometres to points, with four decimals.
std::string Points(int64_t micrometres) {
  char text[48];
  // 6350 micrometres give 18.0000 and 290650 give 823.8898.
  std::snprintf(text, sizeof text, "%.4f", static_cast<double>(micrometres) * 72.0 / 25400.0);
  return text;
}

int32_t Dots(int64_t micrometres, int32_t resolution) {
  // The product is taken in 64 bits and the division drops the fraction: 197300 micrometres at 300
  // dots per inch are 2330.3, so 2330.
  return static_cast<int32_t>(micrometres * resolution / 25400);
}

// The title of the document: printable ASCII, other characters as '?'.
std::string Title(const std::u16string& document) {
  std::string title;
  // Line breaks become '?' too, so a title cannot end its %%Title line early. A surrogate pair
  // gives two '?'.
  for (const char16_t c : document) title.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
  return title;
}

}  // namespace

std::string PostScriptString(std::string_view text) {
  std::string out = "(";
  for (const char c : text) {
    // Without the cast, a byte such as 0xE9 could be negative and print as a long octal number.
    const auto u = static_cast<unsigned char>(c);
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u >= 0x7F) {
      char octal[8];
      // Three digits, padded with zeros, keep a digit that follows in the text from being read as
      // part of the escape.
      std::snprintf(octal, sizeof octal, "\\%03o", u);
      out += octal;
    } else {
      out += c;
    }
  }
  return out + ")";
}

PostScriptCoreDriver::PostScriptCoreDriver(PostScriptPaper paper) : paper_(std::move(paper)) {
  // The page set-up divides by the resolution, so zero must not reach it.
  if (paper_.resolution <= 0) paper_.resolution = 600;
}

int32_t PostScriptCoreDriver::PageWidthDots() const {
  // Widening before the subtraction keeps it from overflowing 32 bits. In landscape the sheet's
  // vertical extent becomes the page's width.
  return Dots(paper_.landscape ? int64_t{paper_.top} - paper_.bottom : int64_t{paper_.right} - paper_.left,
              paper_.resolution);
}

int32_t PostScriptCoreDriver::PageHeightDots() const {
  return Dots(paper_.landscape ? int64_t{paper_.right} - paper_.left : int64_t{paper_.top} - paper_.bottom,
              paper_.resolution);
}

bool PostScriptCoreDriver::StartDoc(const std::u16string& document) {
  if (docOpen_) return false;
  docOpen_ = true;
  pageOpen_ = false;
  setUpWritten_ = false;
  pages_ = 0;
  job_.clear();
  // The bounding box takes whole points, rounded up so that it encloses the sheet: 210000
  // micrometres are 595.3 points, written as 596.
  const std::string width = std::to_string(static_cast<int64_t>(std::ceil(paper_.width * 72.0 / 25400.0)));
  const std::string height = std::to_string(static_cast<int64_t>(std::ceil(paper_.height * 72.0 / 25400.0)));
  job_ += "%!PS-Adobe-3.0";
  job_ += kEol;
  job_ += "%%Title: " + Title(document) + kEol;
  job_ += "%%Creator: kphost PostScript core";
  job_ += kEol;
  job_ += "%%BoundingBox: 0 0 " + width + " " + height + kEol;
  job_ += std::string("%%Orientation: ") + (paper_.landscape ? "Landscape" : "Portrait") + kEol;
  job_ += "%%Pages: (atend)";
  job_ += kEol;
  job_ += "%%DocumentData: Clean7Bit";
  job_ += kEol;
  job_ += "%%LanguageLevel: 2";
  job_ += kEol;
  job_ += "%%EndComments";
  job_ += kEol;
  job_ += "%%BeginProlog";
  job_ += kEol;
  // The page's marks: a filled rectangle (x y w h gray), a line (x1 y1 x2 y2
  // width) and a line of text at its baseline (x y size string), in device
  // dots with y down.
  job_ += "/KPRect { gsave setgray rectfill grestore } bind def";
  job_ += kEol;
  // Once setlinewidth has taken the width, the roll brings x1 y1 to the top for moveto and leaves
  // x2 y2 for lineto.
  job_ += "/KPLine { gsave setlinewidth 4 2 roll moveto lineto stroke grestore } bind def";
  job_ += kEol;
  // The roll puts the string beneath x y size. The flip comes after moveto, so the position is
  // read with y down while the glyphs stand upright.
  job_ += "/KPText { gsave 4 1 roll /Helvetica findfont exch scalefont setfont moveto 1 -1 scale show grestore }"
          " bind def";
  job_ += kEol;
  job_ += "%%EndProlog";
  job_ += kEol;
  return true;
}

void PostScriptCoreDriver::WriteSetUp() {
  if (setUpWritten_) return;
  setUpWritten_ = true;
  job_ += "%%BeginSetup";
  job_ += kEol;
  job_ += "%%BeginFeature: *PageSize " + paper_.name + kEol;
  job_ += "<< /PageSize [" + Points(paper_.width) + " " + Points(paper_.height) + "] >> setpagedevice" + kEol;
  job_ += "%%EndFeature";
  job_ += kEol;
  WritePieces(setUp_.TakeAll());
  job_ += "%%EndSetup";
  job_ += kEol;
}

void PostScriptCoreDriver::WritePieces(const std::vector<Injection>& pieces) {
  for (const Injection& piece : pieces) {
    // The byte count leaves out the line break added after the text. It lets a reader step over
    // the text whatever lines it holds; "% back" at point 102 for page 0 gives "102 0 6".
    job_ += "%KPInject: " + std::to_string(piece.point) + " " + std::to_string(piece.page) + " " +
            std::to_string(piece.text.size()) + kEol;
    job_ += piece.text;
    job_ += kEol;
    job_ += "%KPInjectEnd";
    job_ += kEol;
  }
}

bool PostScriptCoreDriver::StartPage() {
  if (!docOpen_ || pageOpen_) return false;
  pageOpen_ = true;
  // The page collector is left alone here, since it may already hold this page's pieces.
  marks_.clear();
  return true;
}

bool PostScriptCoreDriver::AddMarks(std::string_view postscript) {
  if (!pageOpen_) return false;
  marks_ += postscript;
  // Ends the marks with a line break so that what EndPage writes next starts on its own line.
  if (!marks_.empty() && marks_.back() != '\n') marks_ += kEol;
  return true;
}

bool PostScriptCoreDriver::EndPage() {
  if (!pageOpen_) return false;
  pageOpen_ = false;
  // Must come before the %%Page line, as the set-up stands ahead of the first page.
  WriteSetUp();
  const std::string number = std::to_string(++pages_);
  const std::string res = std::to_string(paper_.resolution);
  job_ += "%%Page: " + number + " " + number + kEol;
  job_ += "%%BeginPageSetup";
  job_ += kEol;
  job_ += "/KPPageSave save def";
  job_ += kEol;
  if (paper_.landscape) {
    // After the quarter turn x runs up the sheet and, with the negative scale, y runs to its
    // right, so the turned page's top left is the area's lower left corner.
    job_ += Points(paper_.left) + " " + Points(paper_.bottom) + " translate 90 rotate 72 " + res +
            " div dup neg scale" + kEol;
  } else {
    job_ += Points(paper_.left) + " " + Points(paper_.top) + " translate 72 " + res + " div dup neg scale" + kEol;
  }
  WritePieces(page_.TakePoint(PSINJECT_ENDPAGESETUP));
  job_ += "%%EndPageSetup";
  job_ += kEol;
  job_ += marks_;
  marks_.clear();
  // Written after the marks and before showpage, so these pieces paint over the marks on the same
  // sheet.
  WritePieces(page_.TakePoint(PSINJECT_SHOWPAGE));
  job_ += "showpage";
  job_ += kEol;
  job_ += "KPPageSave restore";
  job_ += kEol;
  job_ += "%%PageTrailer";
  job_ += kEol;
  return true;
}

bool PostScriptCoreDriver::EndDoc(bool aborted) {
  if (!docOpen_) return false;
  if (pageOpen_ && !aborted) EndPage();
  pageOpen_ = false;
  docOpen_ = false;
  // Pieces for a page that never started are dropped, or they would turn up on the next document's
  // first page.
  page_.TakeAll();
  if (aborted) {
    setUp_.TakeAll();
    return true;
  }
  // Does nothing when a page has already written the set-up.
  WriteSetUp();
  job_ += "%%Trailer";
  job_ += kEol;
  job_ += "%%Pages: " + std::to_string(pages_) + kEol;
  job_ += "%%EOF";
  job_ += kEol;
  return true;
}

ULONG PostScriptCoreDriver::Escape(ULONG code, ULONG inputSize, const void* input) {
  if (code != kEscPostScriptWatermark) return 0;
  WatermarkBlock block;
  std::string error;
  if (!ReadWatermarkBlock(input, inputSize, block, error)) {
    refusals_.push_back(error);
    return 0;
  }
  if (block.point == PSINJECT_ENDSETUP && setUpWritten_) {
    // The set-up has gone out: the piece (or its continuation) has no place.
    size_t kept = block.text.size();
    // The limit covers the text of all late pieces together, so late blocks cannot grow the list
    // without bound.
    for (const Injection& piece : late_) kept += piece.text.size();
    if (kept > kMostInjectedText) {
      refusals_.push_back("more than " + std::to_string(kMostInjectedText) + " bytes of late watermark code");
      return 0;
    }
    // A continuation joins the last late piece when point and page both match; otherwise it is
    // refused below.
    if (block.continued && !late_.empty() && late_.back().point == block.point && late_.back().page == block.page) {
      late_.back().text += block.text;
      ++late_.back().blocks;
    } else if (!block.continued) {
      late_.push_back({block.point, block.page, std::move(block.text), 1});
    } else {
      refusals_.push_back("a continued watermark block for point 17 of page " + std::to_string(block.page) +
                          " without its piece's first block");
      return 0;
    }
    return 1;
  }
  InjectionCollector& into = block.point == PSINJECT_ENDSETUP ? setUp_ : page_;
  if (!into.Take(std::move(block), error)) {
    refusals_.push_back(error);
    return 0;
  }
  return 1;
}

}  // namespace kphost
