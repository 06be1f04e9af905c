/*
 * Reads a PostScript job in one forward pass and takes it apart into header fields, set-up pieces
 * and pages. Cursor hands out lines or counted bytes, and Reader checks them against the fixed
 * order of header, prolog, set-up, pages and trailer. Section does the work between two structure
 * lines and passes each injected piece to Frame. The first mismatch ends the reading: Fail writes
 * the reason and its false is handed up through the callers.
 */
#include "host/pscript/ps_job_reader.h"

#include <charconv>
#include <utility>

namespace kphost {
namespace {

// The position in the job. Next() returns views into the job's own text, so that text must outlive
// them, and Reader asks done() before Next(), which gives an empty line at the end of the text.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}
  bool done() const { return at_ >= text_.size(); }
  size_t line() const { return line_; }
  // The next line without its line break (CR LF or LF).
  std::string_view Next() {
    const size_t end = text_.find('\n', at_);
    std::string_view line = text_.substr(at_, end == std::string_view::npos ? std::string_view::npos : end - at_);
    at_ = end == std::string_view::npos ? text_.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++line_;
    return line;
  }
  // `count` bytes as they stand, then a line break; false when they run
  // past the text or no line break follows.
  bool Bytes(size_t count, std::string& out) {
    // at_ stays within the text, so this subtraction cannot wrap, while at_ + count could for a
    // huge count.
    if (count > text_.size() - at_) return false;
    out.assign(text_.substr(at_, count));
    for (const char c : out) line_ += c == '\n';
    at_ += count;
    if (text_.compare(at_, 2, "\r\n") == 0) {
      at_ += 2;
    } else if (text_.compare(at_, 1, "\n") == 0) {
      at_ += 1;
    } else {
      return false;
    }
    return true;
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
  size_t line_ = 0;
};

bool StartsWith(std::string_view line, std::string_view prefix) { return line.substr(0, prefix.size()) == prefix; }

// Whole-number words of `text`, separated by single blanks.
bool Numbers(std::string_view text, std::vector<int64_t>& numbers) {
  // "17 0 250" gives 17, 0 and 250. Two blanks in a row make an empty word and are refused, as are
  // "12pt" (from_chars stops before its end) and a number beyond 64 bits. An empty text succeeds
  // with no numbers, so callers check the count as well.
  numbers.clear();
  while (!text.empty()) {
    const size_t blank = text.find(' ');
    const std::string_view word = text.substr(0, blank);
    int64_t v = 0;
    const auto r = std::from_chars(word.data(), word.data() + word.size(), v);
    if (word.empty() || r.ec != std::errc() || r.ptr != word.data() + word.size()) return false;
    numbers.push_back(v);
    if (blank == std::string_view::npos) break;
    text.remove_prefix(blank + 1);
  }
  return true;
}

class Reader {
 public:
  Reader(std::string_view job, std::string& error) : cursor_(job), error_(error) {}

  bool Fail(const std::string& what) {
    error_ = "line " + std::to_string(cursor_.line()) + ": " + what;
    return false;
  }

  bool Expect(std::string_view line) {
    if (cursor_.done()) return Fail("the job ends before " + std::string(line));
    if (cursor_.Next() != line) return Fail("no " + std::string(line) + " here");
    return true;
  }

  // A frame whose first line `line` has been read.
  bool Frame(std::string_view line, ReadInjection& piece) {
    // "%KPInject: 102 3 40" announces 40 bytes for point 102 of page 3. The text is taken by count
    // and not line by line, so a piece may itself hold lines such as showpage or %%EndSetup. The
    // count must be known not to be negative before its cast to size_t.
    std::vector<int64_t> n;
    if (!Numbers(line.substr(std::string_view("%KPInject: ").size()), n) || n.size() != 3 || n[0] < 0 ||
        n[0] > 0xFFFF || n[1] < 0 || n[1] > 0xFFFF || n[2] < 0)
      return Fail("a %KPInject: line without its point, page and byte count");
    piece.point = static_cast<int>(n[0]);
    piece.page = static_cast<int>(n[1]);
    if (!cursor_.Bytes(static_cast<size_t>(n[2]), piece.text))
      return Fail("a piece of " + std::to_string(n[2]) + " bytes that runs past the job or has no line break after it");
    if (cursor_.done() || cursor_.Next() != "%KPInjectEnd") return Fail("a piece without its %KPInjectEnd line");
    return true;
  }

  // The lines up to `end`: pieces into `pieces` (those that only pieces
  // follow found at `point`), other lines into `plain`.
  bool Section(std::string_view end, int point, std::vector<ReadInjection>& pieces, std::string* plain) {
    // Index of the first piece that no plain line has followed yet. For piece A, a plain line,
    // pieces B and C, then `end`, it moves to 1 at the plain line, so B and C get `point` and A
    // keeps 0. It starts at pieces.size() because the sections of a page share one vector, and the
    // pieces of an earlier section must keep their place.
    size_t trailing = pieces.size();
    while (true) {
      if (cursor_.done()) return Fail("the job ends before " + std::string(end));
      const std::string_view line = cursor_.Next();
      if (line == end) break;
      if (StartsWith(line, "%KPInject: ")) {
        ReadInjection piece;
        if (!Frame(line, piece)) return false;
        pieces.push_back(std::move(piece));
        continue;
      }
      if (line == "%KPInjectEnd") return Fail("a %KPInjectEnd line without its piece");
      // These lines are misplaced inside a section. The test for `end` comes first, which lets
      // %%PageTrailer close the section after showpage.
      if (StartsWith(line, "%%Page:") || StartsWith(line, "%%Trailer") || StartsWith(line, "%%EOF") ||
          StartsWith(line, "%%BeginSetup") || StartsWith(line, "%%BeginPageSetup") ||
          StartsWith(line, "%%PageTrailer"))
        return Fail(std::string(line.substr(0, 16)) + " before " + std::string(end));
      trailing = pieces.size();
      // Each kept line ends in a bare LF here, whatever line break the job has.
      if (plain) {
        *plain += line;
        *plain += '\n';
      }
    }
    for (size_t i = trailing; i < pieces.size(); ++i) pieces[i].foundAt = point;
    return true;
  }

  bool Read(ReadPostScriptJob& read) {
    if (cursor_.done() || !StartsWith(cursor_.Next(), "%!PS-Adobe-3.0")) return Fail("no %!PS-Adobe-3.0 line first");
    while (true) {
      if (cursor_.done()) return Fail("the job ends before %%EndComments");
      const std::string_view line = cursor_.Next();
      if (line == "%%EndComments") break;
      if (StartsWith(line, "%%Title: ")) read.title = std::string(line.substr(9));
      if (StartsWith(line, "%%Orientation: ")) read.orientation = std::string(line.substr(15));
      if (StartsWith(line, "%%BoundingBox: ")) {
        std::vector<int64_t> n;
        if (!Numbers(line.substr(15), n) || n.size() != 4) return Fail("a %%BoundingBox: line without four numbers");
        for (int i = 0; i < 4; ++i) read.boundingBox[i] = static_cast<int>(n[static_cast<size_t>(i)]);
      }
    }
    if (!Expect("%%BeginProlog")) return false;
    // Collected only so that a piece in the prolog can be refused.
    std::vector<ReadInjection> none;
    if (!Section("%%EndProlog", 0, none, nullptr)) return false;
    if (!none.empty()) return Fail("a piece in the prolog");
    if (!Expect("%%BeginSetup")) return false;
    if (!Section("%%EndSetup", 17, read.setUp, nullptr)) return false;
    while (true) {
      if (cursor_.done()) return Fail("the job ends before %%Trailer");
      const std::string_view line = cursor_.Next();
      if (line == "%%Trailer") break;
      if (!StartsWith(line, "%%Page: ")) return Fail("no %%Page: or %%Trailer line here");
      std::vector<int64_t> n;
      // The second number must be the next ordinal: after two pages only a line such as "%%Page: 3
      // 3" passes. The first number may be any whole number.
      if (!Numbers(line.substr(8), n) || n.size() != 2 || n[1] != static_cast<int64_t>(read.pages.size()) + 1)
        return Fail("page " + std::to_string(read.pages.size() + 1) + " is not the next %%Page:");
      ReadPage page;
      page.ordinal = static_cast<int>(n[1]);
      if (!Expect("%%BeginPageSetup")) return false;
      if (!Section("%%EndPageSetup", 102, page.pieces, nullptr)) return false;
      if (!Section("showpage", 105, page.pieces, &page.marks)) return false;
      // Point 0 leaves pieces after showpage without a place, though they are still kept with the
      // page.
      if (!Section("%%PageTrailer", 0, page.pieces, nullptr)) return false;
      read.pages.push_back(std::move(page));
    }
    bool counted = false;
    while (true) {
      if (cursor_.done()) return Fail("the job ends before %%EOF");
      const std::string_view line = cursor_.Next();
      if (line == "%%EOF") break;
      if (StartsWith(line, "%%Pages: ")) {
        std::vector<int64_t> n;
        if (!Numbers(line.substr(9), n) || n.size() != 1 || n[0] != static_cast<int64_t>(read.pages.size()))
          return Fail("the trailer's %%Pages: is not the " + std::to_string(read.pages.size()) + " pages of the job");
        counted = true;
      }
    }
    // Without this, a job cut down to fewer pages could pass if its trailer named no count.
    if (!counted) return Fail("a trailer without %%Pages:");
    if (!cursor_.done()) return Fail("more after %%EOF");
    return true;
  }

 private:
  Cursor cursor_;
  std::string& error_;
};

}  // namespace

bool ReadPostScriptJobText(std::string_view job, ReadPostScriptJob& read, std::string& error) {
  // Clears what an earlier job left. After a failure `read` holds the parts read before it, so
  // only a true result makes it usable.
  read = ReadPostScriptJob{};
  Reader reader(job, error);
  return reader.Read(read);
}

}  // namespace kphost
