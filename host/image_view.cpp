/*
 * Walks a job's operators, and for each BeginImage has the reader collect the image that starts
 * there, then prints one summary line and one line per block. Values without a known name are
 * printed with a question mark, so an unusual job still gets a full listing.
 */
#include "host/image_view.h"

#include <cstdio>
#include <string>

#include "host/pclxl_reader/pclxl_image.h"

namespace kphost {
namespace {

const char* SpaceName(int space) {
  switch (space) {
    case 1: return "eGray";
    case 2: return "eRGB";
    case 6: return "eSRGB";
    case 0: return "no colour space";
  }
  return "colour space ?";
}

const char* CompressionName(int mode) {
  switch (mode) {
    case pclxl::kNoCompression: return "none";
    case pclxl::kRleCompression: return "RLE";
    case pclxl::kJpegCompression: return "JPEG";
    case pclxl::kDeltaRowCompression: return "delta row";
  }
  return "compression ?";
}

}  // namespace

void ListImages(const pclxl::Job& job, std::ostream& out) {
  int number = 0;
  for (size_t i = 0; i < job.operators.size(); ++i) {
    if (std::string(job.operators[i].name) != "BeginImage") continue;
    // Counted before the image is collected, so an unreadable one keeps its number and later
    // images do not shift.
    ++number;
    char offset[24];
    // At least eight hex digits: offset 298 prints as 0000012a. The buffer also holds the sixteen
    // digits of a 64-bit offset.
    std::snprintf(offset, sizeof offset, "%08zx", job.operators[i].offset);
    out << "image " << number << " at " << offset << ": ";
    pclxl::ImageInfo image;
    pclxl::ReadError error;
    if (!pclxl::CollectImage(job, i, image, error)) {
      out << error.Text() << "\n";
      continue;
    }
    out << image.width << "x" << image.height << " " << SpaceName(image.colorSpace) << " " << image.bitsPerComponent
        << "-bit " << (image.colorMapping == 1 ? "indexed" : "direct") << ", " << image.blocks.size()
        << (image.blocks.size() == 1 ? " block" : " blocks") << "\n";
    for (const pclxl::ImageBlock& block : image.blocks)
      out << "  block " << block.startLine << "+" << block.blockHeight << ": " << CompressionName(block.compressMode)
          << ", " << (block.data ? block.data->size() : 0) << " bytes\n";
  }
}

}  // namespace kphost
