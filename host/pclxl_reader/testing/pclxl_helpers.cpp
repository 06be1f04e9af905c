/*
 * Compresses raw pixels to a JPEG in memory and checks the order and nesting of a parsed job's
 * operators. The check is one pass over the operators: while a group such as an image is open, its
 * reads and its end are handled first, and other operators go on to the rules for session, data
 * source, page and graphics state. What it needs to remember is held in local variables, so calls
 * do not affect each other. It carries on after a fault and returns the messages in the order
 * found.
 */
#include "host/pclxl_reader/testing/pclxl_helpers.h"

#include <jpeglib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kphost::pclxl::testing {

// `pixels` must hold height rows of width * components bytes without padding; the size is not
// checked. A component count other than 3 is declared as grayscale.
std::vector<uint8_t> EncodeJpeg(uint32_t width, uint32_t height, int components, const std::vector<uint8_t>& pixels,
                                int quality) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  // The error manager has to be in place before jpeg_create_compress, which can already report
  // errors. libjpeg's standard handler exits the process on a fatal error, so there is no failure
  // return here.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  // A null buffer of size 0 makes libjpeg allocate the memory and enlarge it as needed.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = components;
  info.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  // The defaults depend on in_color_space, so that is set before, and the quality after, or the
  // defaults would replace it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const size_t stride = size_t{width} * static_cast<size_t>(components);
  // jpeg_write_scanlines advances next_scanline, which ends the loop. For RGB 10 pixels wide the
  // stride is 30, so row 2 starts at byte 60.
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + stride * info.next_scanline);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  // `buffer` and `size` are final only after jpeg_finish_compress. jpeg_destroy_compress does not
  // release this memory, hence the free below.
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

}  // namespace kphost::pclxl::testing

namespace kphost::pclxl::testing {
namespace {

std::string At(const Operator& op) {
  char text[32];
  std::snprintf(text, sizeof text, " at 0x%zx: ", op.offset);
  return op.name + std::string(text);
}

// The operators that open a group of reads and the ones that may follow.
struct Group {
  const char* begin;
  const char* read;
  const char* end;
};
// The check keeps a pointer to the entry of the open group, so the table has to outlive the call.
// A group added here gets the nesting rules without further code.
const Group kGroups[] = {
    {"BeginImage", "ReadImage", "EndImage"},
    {"BeginRastPattern", "ReadRastPattern", "EndRastPattern"},
    {"BeginFontHeader", "ReadFontHeader", "EndFontHeader"},
    {"BeginChar", "ReadChar", "EndChar"},
    {"BeginStream", "ReadStream", "EndStream"},
};

}  // namespace

std::vector<std::string> StructureFaults(const Job& job) {
  std::vector<std::string> faults;
  const Group* group = nullptr;  // the group open
  size_t groupBegin = 0;
  // `source` stays true after CloseDataSource, so a data source is open when `source` is set and
  // `closed` is not.
  bool session = false, early = false, ended = false, source = false, closed = false, page = false;
  int saved = 0;  // PushGS less PopGS in the page
  std::vector<std::string> fonts, streams;
  std::string font, stream;  // the names of the open header and stream
  std::vector<bool> rows;    // of the open image
  for (size_t i = 0; i < job.operators.size(); ++i) {
    const Operator& op = job.operators[i];
    const std::string_view name = op.name;
    // There is no `continue` here: the operator is still held to the other rules and can bring a
    // second fault.
    if (ended) faults.push_back(At(op) + "after EndSession");
    if (group) {
      if (name == group->read) {
        if (std::string_view(group->read) == "ReadImage") {
          const int64_t start = op.Int("StartLine").value_or(-1), height = op.Int("BlockHeight").value_or(-1);
          // A missing attribute became -1 and fails here too. For an image of 2 rows, StartLine 1
          // with BlockHeight 2 ends at 3 and does not fit. The test must come before the loop,
          // which indexes `rows` unchecked.
          if (start < 0 || height < 1 || static_cast<size_t>(start + height) > rows.size()) {
            faults.push_back(At(op) + "StartLine " + std::to_string(start) + " and BlockHeight " +
                             std::to_string(height) + " do not fit the image's " + std::to_string(rows.size()) +
                             " rows");
          } else {
            for (int64_t r = start; r < start + height; ++r) {
              if (rows[static_cast<size_t>(r)]) faults.push_back(At(op) + "row " + std::to_string(r) + " comes again");
              rows[static_cast<size_t>(r)] = true;
            }
          }
        }
        // Without this the loop over kGroups below would report the read as having no begin.
        continue;
      }
      if (name == group->end) {
        if (std::string_view(group->end) == "EndImage") {
          // Just the first missing row is named, so an image without any blocks gives one fault
          // and not one for each row.
          for (size_t r = 0; r < rows.size(); ++r)
            if (!rows[r]) {
              faults.push_back(At(op) + "row " + std::to_string(r) + " of the image is in no ReadImage");
              break;
            }
        }
        // A name counts as defined when its group ends, not when it begins.
        if (std::string_view(group->end) == "EndFontHeader") fonts.push_back(font);
        if (std::string_view(group->end) == "EndStream") streams.push_back(stream);
        group = nullptr;
        continue;
      }
      char opened[24];
      std::snprintf(opened, sizeof opened, "0x%zx", job.operators[groupBegin].offset);
      faults.push_back(At(op) + "inside " + job.operators[groupBegin].name + " at " + opened);
      // The group is given up and the operator goes on to the rules below. The group's own end
      // then finds nothing open: NewPath inside an image gives one fault for itself and another at
      // EndImage.
      group = nullptr;
    }
    // No group is open at this point, so a read or an end is a stray one.
    for (const Group& g : kGroups) {
      if (name == g.read || name == g.end) faults.push_back(At(op) + "without " + g.begin);
      if (name == g.begin) {
        group = &g;
        groupBegin = i;
      }
    }
    if (name == "BeginSession") {
      if (session) faults.push_back(At(op) + "a second session");
      if (i != 0) faults.push_back(At(op) + "not the first operator");
      session = true;
    } else if (!session && !early) {
      faults.push_back(At(op) + "before BeginSession");
      early = true;  // one fault for all of them
    }
    if (name == "EndSession") {
      if (page) faults.push_back(At(op) + "inside a page");
      ended = true;
    }
    if (name == "OpenDataSource") {
      // A source that was opened and closed still counts, so opening it again is a fault.
      if (source || closed) faults.push_back(At(op) + "a second data source");
      if (page) faults.push_back(At(op) + "inside a page");
      source = true;
    }
    if (name == "CloseDataSource") {
      if (!source || closed) faults.push_back(At(op) + "no data source open");
      if (page) faults.push_back(At(op) + "inside a page");
      closed = true;
    }
    if (name == "BeginPage") {
      if (page) faults.push_back(At(op) + "inside a page");
      if (!source || closed) faults.push_back(At(op) + "without an open data source");
      page = true;
      // Each page starts its own count, so a PushGS left open on one page is not reported again on
      // the next.
      saved = 0;
    }
    if (name == "EndPage") {
      if (!page) faults.push_back(At(op) + "outside a page");
      if (saved != 0) faults.push_back(At(op) + std::to_string(saved) + " PushGS left without PopGS");
      page = false;
    }
    if (name == "PushGS") ++saved;
    // The count is lowered for PopGS alone, since && stops at the name. Setting it back to 0 keeps
    // one surplus PopGS from also upsetting the balance at EndPage.
    if (name == "PopGS" && --saved < 0) {
      faults.push_back(At(op) + "without PushGS");
      saved = 0;
    }
    if (name == "BeginImage") {
      const int64_t height = op.Int("SourceHeight").value_or(0);
      // An invalid height leaves `rows` empty. Later blocks of that image then do not fit, while
      // EndImage finds no row missing.
      rows.assign(height > 0 && height <= 65535 ? static_cast<size_t>(height) : 0, false);
      if (rows.empty()) faults.push_back(At(op) + "no SourceHeight of 1..65535");
    }
    if (name == "BeginFontHeader") font = op.Text("FontName").value_or("");
    if (name == "BeginStream") stream = op.Text("StreamName").value_or("");
    if (name == "BeginChar") {
      const std::string f = op.Text("FontName").value_or("");
      if (std::find(fonts.begin(), fonts.end(), f) == fonts.end())
        faults.push_back(At(op) + "font \"" + f + "\" has no header before it");
    }
    if (name == "ExecStream") {
      const std::string s = op.Text("StreamName").value_or("");
      if (std::find(streams.begin(), streams.end(), s) == streams.end())
        faults.push_back(At(op) + "stream \"" + s + "\" is not defined before it");
    }
  }
  // An unfinished image gets this message alone, without a check of its rows, as that happens at
  // EndImage. A missing CloseDataSource or EndSession is accepted.
  if (group) faults.push_back(std::string(job.operators[groupBegin].name) + " not ended");
  if (page) faults.push_back("a page not ended");
  if (!job.operators.empty() && !source) faults.push_back("no OpenDataSource");
  return faults;
}

}  // namespace kphost::pclxl::testing
