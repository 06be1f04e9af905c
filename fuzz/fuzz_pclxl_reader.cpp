// kp-fuzz-link: kp_pclxl_reader
// The PCL XL reader and its image decoders over any bytes, as `kphost show`
// reads a file a person hands it: no read past the input, every offset it
// reports inside the input and in order, and every image it collects
// decoded (or refused) within its bounds; a job ticket in front is the
// input's first bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "host/pclxl_reader/pclxl_image.h"
#include "host/pclxl_reader/pclxl_reader.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kphost::pclxl;
  // The input in a buffer of its own size, so AddressSanitizer sees a read
  // past its end.
  const std::vector<uint8_t> bytes(data, data + size);
  Job job;
  ReadError error;
  const bool ok = ReadJob(bytes, job, error);
  Check(ok || !error.message.empty());
  Check(error.offset <= size);
  if (job.header.size != 0) Check(job.header.offset + job.header.size <= size);
  // A job ticket is the input's first bytes, before the stream header.
  Check(job.ticket.size() <= size && std::equal(job.ticket.begin(), job.ticket.end(), bytes.begin(),
                                                [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }));
  if (job.header.size != 0) Check(job.ticket.size() <= job.header.offset);
  size_t last = job.header.offset + job.header.size;
  for (const Operator& op : job.operators) {
    Check(op.offset >= last && op.offset < size);
    for (const Attribute& a : op.attributes) {
      Check(a.offset >= last && a.offset < op.offset);
      (void)a.value.Format(a.id);
    }
    if (op.hasData) {
      Check(op.dataOffset > op.offset && op.dataOffset + op.data.size() <= size);
      Check(std::equal(op.data.begin(), op.data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(op.dataOffset)));
      last = op.dataOffset + op.data.size();
    } else {
      last = op.offset + 1;
    }
  }
  if (job.hasTrailer) Check(job.trailerOffset >= last && job.trailerOffset < size);
  if (!ok) return 0;
  for (size_t i = 0; i < job.operators.size(); ++i) {
    if (std::string_view(job.operators[i].name) != "BeginImage") continue;
    ImageInfo image;
    if (!CollectImage(job, i, image, error)) continue;
    Check(image.endIndex > i && image.endIndex < job.operators.size());
    // Large images (the JPEG of one may come from a few bytes) would only
    // slow the run down.
    if (image.RowBytes() * image.height > (size_t{4} << 20)) continue;
    std::vector<std::vector<uint8_t>> rows;
    if (DecodeImage(image, rows, error)) {
      Check(rows.size() == image.height);
      for (const std::vector<uint8_t>& row : rows) Check(row.size() == image.RowBytes());
    } else {
      Check(rows.empty() && !error.message.empty());
    }
  }
  // The decoders on their own over the raw input.
  std::vector<uint8_t> plain;
  std::string why;
  if (DecodePackBits(bytes, plain, why)) Check(plain.size() <= size * 128);
  std::vector<std::vector<uint8_t>> rows;
  if (DecodeDeltaRows(bytes, 16, size / 2 + 1, false, rows, why)) Check(rows.size() == size / 2 + 1);
  JpegImage jpeg;
  if (DecodeJpeg(bytes, jpeg, why, 64, 64)) Check(jpeg.pixels.size() == size_t{64} * 64 * jpeg.components);
  return 0;
}
