/*
 * Rebuilds the pixel rows of one image from a job's operator list in two steps that share an
 * ImageInfo. CollectImage must run first: it checks the attributes and lists the blocks, each with
 * a pointer into the job, so the job has to stay alive and unchanged until DecodeImage is done.
 * DecodeImage then sends each block to the decoder its compression mode names and places the
 * resulting rows, insisting that each row of the image is filled exactly once. Failures come back
 * as false with a text; the block decoders give only the text, and DecodeImage adds the operator
 * and its offset. Because sizes and run lengths come from the input, they are checked before they
 * are used to allocate, copy or index.
 */
#include "host/pclxl_reader/pclxl_image.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace kphost::pclxl {
namespace {

// Decoded images above this size are refused: the sizes come from the file.
constexpr size_t kMaxImageBytes = size_t{256} << 20;

// libjpeg reports a fatal error through error_exit, which must not return:
// it jumps back to DecodeJpegInto with the message kept.
struct JpegErrorManager {
  // Must stay the first member: libjpeg hands back only a pointer to this part, and OnJpegError
  // casts it to the whole struct.
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Formats the message while the libjpeg object is still intact, then jumps; setjmp in
// DecodeJpegInto returns a second time, now with 1.
void OnJpegError(j_common_ptr info) {
  JpegErrorManager* manager = reinterpret_cast<JpegErrorManager*>(info->err);
  (*info->err->format_message)(info, manager->message);
  std::longjmp(manager->jump, 1);
}

// Drops libjpeg's warnings and trace messages, so nothing is printed and data that libjpeg can
// recover from still decodes.
void OnJpegMessage(j_common_ptr, int) {}

// Only objects without destructors live in this frame, so the jump back
// from libjpeg skips none.
bool DecodeJpegInto(const uint8_t* data, size_t size, JpegImage* image, uint32_t width, uint32_t height, char* message,
                    size_t messageSize) {
  jpeg_decompress_struct info;
  JpegErrorManager errors;
  // Fills in the default handlers and returns the address of base, so the two replacements below
  // must come after it.
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = OnJpegError;
  errors.base.emit_message = OnJpegMessage;
  errors.message[0] = '\0';
  // The first pass returns 0 and goes on; a fatal libjpeg error below comes back here with 1. The
  // pixels already stored belong to the caller's image, not to this frame, so they are not lost by
  // the jump, and DecodeJpeg releases them.
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_decompress(&info);
    std::snprintf(message, messageSize, "%s", errors.message);
    return false;
  }
  jpeg_create_decompress(&info);
  // libjpeg reads straight from the caller's bytes, which must stay in place until decompression
  // ends.
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  // A width or height of 0 means that any value is accepted for that side.
  if ((width != 0 && info.image_width != width) || (height != 0 && info.image_height != height)) {
    std::snprintf(message, messageSize, "a JPEG of %ux%u where %ux%u is due", info.image_width, info.image_height,
                  width, height);
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_start_decompress(&info);
  // The output fields are valid only after jpeg_start_decompress. Widening the width first makes
  // the product a size_t.
  const size_t stride = size_t{info.output_width} * info.output_components;
  // Dividing the limit instead of multiplying the sizes keeps the test free of overflow; the zero
  // test before it guards the division.
  if (stride == 0 || size_t{info.output_height} > kMaxImageBytes / stride) {
    std::snprintf(message, messageSize, "a JPEG image of %ux%u is too large", info.output_width, info.output_height);
    jpeg_destroy_decompress(&info);
    return false;
  }
  image->width = info.output_width;
  image->height = info.output_height;
  image->components = static_cast<uint32_t>(info.output_components);
  image->pixels.assign(stride * info.output_height, 0);
  // jpeg_read_scanlines advances output_scanline itself, so the row address has to be worked out
  // anew on each pass.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = image->pixels.data() + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// Rounds up to the next multiple: 10 bytes with multiple 4 give 13 / 4 * 4 = 12, and 12 stays 12.
// The multiple must not be 0, which CollectImage ensures by refusing values outside 1..255.
size_t Padded(size_t bytes, uint32_t multiple) { return (bytes + multiple - 1) / multiple * multiple; }

// Gives a std::string, so that an error text can be joined to it with +.
std::string Name(const Operator& op) { return op.name; }

}  // namespace

// Rounds the bits up to whole bytes: 10 pixels of 3 components at 1 bit are 30 bits, thus 4 bytes.
size_t ImageInfo::RowBytes() const { return (size_t{width} * components * bitsPerComponent + 7) / 8; }

// Example: FE 41 01 42 43 decodes to 41 41 41 42 43, since 254 repeats the next byte 257 - 254 = 3
// times and 1 copies two literals. On failure `out` keeps what was decoded so far. Empty input
// succeeds with empty output.
bool DecodePackBits(std::span<const uint8_t> in, std::vector<uint8_t>& out, std::string& error) {
  out.clear();
  size_t i = 0;
  while (i < in.size()) {
    const uint8_t n = in[i++];
    if (n < 128) {
      const size_t count = size_t{n} + 1;
      // Here i is at most in.size(), so the subtraction cannot wrap. The error text uses i - 1 to
      // point at the count byte.
      if (in.size() - i < count) {
        error = "a literal run of " + std::to_string(count) + " bytes at input byte " + std::to_string(i - 1) +
                " passes the end of the data";
        return false;
      }
      // The limit is tested before each run is added, since a two-byte repeat run can grow to 128
      // bytes.
      if (out.size() + count > kMaxImageBytes) {
        error = "the run-length data decodes to more than 256 MiB";
        return false;
      }
      out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(i),
                 in.begin() + static_cast<std::ptrdiff_t>(i + count));
      i += count;
    } else if (n > 128) {
      if (i >= in.size()) {
        error = "a repeat run at input byte " + std::to_string(i - 1) + " has no byte to repeat";
        return false;
      }
      if (out.size() + 257 - n > kMaxImageBytes) {
        error = "the run-length data decodes to more than 256 MiB";
        return false;
      }
      out.insert(out.end(), size_t{257} - n, in[i++]);
    }
  }
  return true;
}

// One seed buffer is changed in place and copied out after each row, so a row states only its
// differences from the row above. A row of length 0 therefore repeats the previous row, or is all
// zeros if it is the first.
bool DecodeDeltaRows(std::span<const uint8_t> in, size_t rowBytes, size_t rows, bool bigEndian,
                     std::vector<std::vector<uint8_t>>& out, std::string& error) {
  out.clear();
  if (rowBytes != 0 && rows > kMaxImageBytes / rowBytes) {
    error = "the delta-row image is larger than 256 MiB";
    return false;
  }
  std::vector<uint8_t> seed(rowBytes, 0);
  size_t i = 0;
  for (size_t row = 0; row < rows; ++row) {
    if (in.size() - i < 2) {
      error = "row " + std::to_string(row) + " has no length (input byte " + std::to_string(i) + ")";
      return false;
    }
    // The bytes 01 02 are 258 in big-endian order and 513 in little-endian order.
    const size_t length = bigEndian ? (size_t{in[i]} << 8 | in[i + 1]) : (size_t{in[i + 1]} << 8 | in[i]);
    i += 2;
    if (in.size() - i < length) {
      error = "row " + std::to_string(row) + " of " + std::to_string(length) + " bytes passes the end of the data";
      return false;
    }
    const size_t end = i + length;
    size_t position = 0;  // in the row: just after the last replacement
    while (i < end) {
      const uint8_t command = in[i++];
      // The top three bits give 1 to 8 replacement bytes and the low five the offset. Command 0x41
      // has count 3 and offset 1: at the start of a row it replaces bytes 1 to 3, and the next
      // offset counts from byte 4.
      const size_t count = static_cast<size_t>(command >> 5) + 1;
      size_t offset = command & 0x1F;
      if (offset == 31) {
        uint8_t more = 255;
        // Each added byte of 255 asks for another one: 31, 255, 10 make an offset of 296. An
        // offset of exactly 31 still needs a following 0.
        while (more == 255) {
          if (i >= end) {
            error = "row " + std::to_string(row) + ": an offset runs past the row's data";
            return false;
          }
          more = in[i++];
          offset += more;
        }
      }
      if (end - i < count) {
        error = "row " + std::to_string(row) + ": " + std::to_string(count) + " replacement bytes pass the row's data";
        return false;
      }
      // The order matters: each test ensures that the unsigned subtraction in the next one cannot
      // wrap. Passing all three means that position + offset + count is at most rowBytes, which
      // the memcpy below relies on.
      if (offset > rowBytes || rowBytes - offset < position || rowBytes - offset - position < count) {
        error = "row " + std::to_string(row) + ": a replacement at byte " + std::to_string(position + offset) +
                " passes the row's " + std::to_string(rowBytes) + " bytes";
        return false;
      }
      position += offset;
      std::memcpy(seed.data() + position, in.data() + i, count);
      position += count;
      i += count;
    }
    out.push_back(seed);
  }
  if (i != in.size()) {
    error = std::to_string(in.size() - i) + " bytes are left after the last row";
    return false;
  }
  return true;
}

// The image is emptied on entry and again on failure, because an error in mid-scan leaves sizes
// and some pixels behind.
bool DecodeJpeg(std::span<const uint8_t> in, JpegImage& image, std::string& error, uint32_t width, uint32_t height) {
  image = JpegImage{};
  if (in.empty()) {
    error = "no JPEG data";
    return false;
  }
  char message[JMSG_LENGTH_MAX + 64] = {};
  if (!DecodeJpegInto(in.data(), in.size(), &image, width, height, message, sizeof message)) {
    image = JpegImage{};
    error = std::string("JPEG: ") + message;
    return false;
  }
  return true;
}

// Fills `image` as it goes, so after a failure it may be partly set and should not be used.
bool CollectImage(const Job& job, size_t beginIndex, ImageInfo& image, ReadError& error) {
  image = ImageInfo{};
  if (beginIndex >= job.operators.size() || std::string_view(job.operators[beginIndex].name) != "BeginImage") {
    error = {beginIndex < job.operators.size() ? job.operators[beginIndex].offset : 0,
             "operator " + std::to_string(beginIndex) + " is no BeginImage"};
    return false;
  }
  // The colour space in force: SetColorSpace, saved by PushGS, restored by
  // PopGS.
  std::vector<int> saved;
  // Replays the operators before the image. For example, SetColorSpace 2, PushGS, SetColorSpace 1,
  // PopGS leaves 2 in force. A PopGS with nothing saved changes nothing, as does a SetColorSpace
  // without an integer ColorSpace.
  int space = 0;
  for (size_t i = 0; i < beginIndex; ++i) {
    const Operator& op = job.operators[i];
    const std::string_view name = op.name;
    if (name == "SetColorSpace") {
      if (std::optional<int64_t> s = op.Int("ColorSpace")) space = static_cast<int>(*s);
    } else if (name == "PushGS") {
      saved.push_back(space);
    } else if (name == "PopGS" && !saved.empty()) {
      space = saved.back();
      saved.pop_back();
    }
  }
  const Operator& begin = job.operators[beginIndex];
  image.beginIndex = beginIndex;
  image.colorSpace = space;
  image.bigEndian = job.header.bigEndian;
  const std::optional<int64_t> mapping = begin.Int("ColorMapping");
  const std::optional<int64_t> depth = begin.Int("ColorDepth");
  const std::optional<int64_t> width = begin.Int("SourceWidth");
  const std::optional<int64_t> height = begin.Int("SourceHeight");
  if (!mapping || !depth || !width || !height) {
    error = {begin.offset, "BeginImage lacks ColorMapping, ColorDepth, SourceWidth or SourceHeight as integers"};
    return false;
  }
  if (*mapping != 0 && *mapping != 1) {
    error = {begin.offset, "BeginImage has ColorMapping " + std::to_string(*mapping)};
    return false;
  }
  // Indexed by ColorDepth, whose range is checked before the lookup: 0, 1 and 2 give 1, 4 and 8
  // bits.
  static const uint32_t kBits[] = {1, 4, 8};
  if (*depth < 0 || *depth > 2) {
    error = {begin.offset, "BeginImage has ColorDepth " + std::to_string(*depth)};
    return false;
  }
  image.colorMapping = static_cast<int>(*mapping);
  image.bitsPerComponent = kBits[*depth];
  if (*width < 1 || *width > 65535 || *height < 1 || *height > 65535) {
    error = {begin.offset, "BeginImage of " + std::to_string(*width) + "x" + std::to_string(*height) +
                               " pixels (each side 1..65535)"};
    return false;
  }
  image.width = static_cast<uint32_t>(*width);
  image.height = static_cast<uint32_t>(*height);
  // An indexed pixel is a single index whatever the colour space, so only direct pixels depend on
  // the space: 1 is grey, 2 and 6 are RGB.
  if (image.colorMapping == 1 || space == 1) {
    image.components = 1;
  } else if (space == 2 || space == 6) {
    image.components = 3;
  } else {
    error = {begin.offset,
             "BeginImage of direct pixels without a grey or RGB colour space in force (" + std::to_string(space) + ")"};
    return false;
  }
  for (size_t i = beginIndex + 1; i < job.operators.size(); ++i) {
    const Operator& op = job.operators[i];
    const std::string_view name = op.name;
    if (name == "EndImage") {
      image.endIndex = i;
      return true;
    }
    // Between BeginImage and EndImage only ReadImage is accepted; any other operator ends the
    // collection with an error at its own offset.
    if (name != "ReadImage") {
      error = {op.offset,
               Name(op) + " inside the image that BeginImage at offset " + std::to_string(begin.offset) + " opens"};
      return false;
    }
    ImageBlock block;
    block.index = i;
    block.offset = op.offset;
    const std::optional<int64_t> start = op.Int("StartLine");
    const std::optional<int64_t> rows = op.Int("BlockHeight");
    if (!start || !rows) {
      error = {op.offset, "ReadImage lacks StartLine or BlockHeight as integers"};
      return false;
    }
    block.startLine = static_cast<uint32_t>(*start);
    block.blockHeight = static_cast<uint32_t>(*rows);
    // An absent mode means uncompressed. An unknown one is kept here and refused by DecodeImage.
    block.compressMode = static_cast<int>(op.Int("CompressMode").value_or(kNoCompression));
    const int64_t pad = op.Int("PadBytesMultiple").value_or(4);
    if (pad < 1 || pad > 255) {
      error = {op.offset, "ReadImage has PadBytesMultiple " + std::to_string(pad)};
      return false;
    }
    block.padBytesMultiple = static_cast<uint32_t>(pad);
    if (!op.hasData) {
      error = {op.offset, "ReadImage without its data"};
      return false;
    }
    // Points at the operator's own bytes without copying them, so the block is valid only as long
    // as the job's operators are.
    block.data = &op.data;
    image.blocks.push_back(block);
  }
  error = {begin.offset, "no EndImage closes the image that BeginImage opens"};
  return false;
}

bool DecodeImage(const ImageInfo& image, std::vector<std::vector<uint8_t>>& rows, ReadError& error) {
  rows.clear();
  const size_t rowBytes = image.RowBytes();
  // Together with the row size this bounds the whole result before any row is allocated.
  if (rowBytes != 0 && image.height > kMaxImageBytes / rowBytes) {
    error = {0, "the image (" + std::to_string(image.width) + "x" + std::to_string(image.height) +
                    ") is larger than 256 MiB"};
    return false;
  }
  rows.assign(image.height, {});
  // Marks the rows already delivered; it finds overlaps before a block is decoded and gaps after
  // the last one.
  std::vector<bool> covered(image.height, false);
  for (const ImageBlock& block : image.blocks) {
    const std::vector<uint8_t>& data = *block.data;
    // Puts the block's operator, lines and offset in front of the message and drops the rows
    // already placed, so a failed call leaves `rows` empty. It returns false so that callers can
    // return its result directly.
    auto fail = [&](const std::string& message) {
      error = {block.offset, "ReadImage (operator " + std::to_string(block.index) + ", StartLine " +
                                 std::to_string(block.startLine) + ", BlockHeight " +
                                 std::to_string(block.blockHeight) + "): " + message};
      rows.clear();
      return false;
    };
    // Testing startLine first keeps the subtraction from wrapping, and no sum of the two values is
    // formed that could overflow.
    if (block.startLine > image.height || image.height - block.startLine < block.blockHeight)
      return fail("the block passes the image's " + std::to_string(image.height) + " rows");
    for (uint32_t r = 0; r < block.blockHeight; ++r)
      if (covered[block.startLine + r]) return fail("row " + std::to_string(block.startLine + r) + " comes twice");
    std::vector<std::vector<uint8_t>> decoded;
    std::string why;
    switch (block.compressMode) {
      case kNoCompression:
      case kRleCompression: {
        std::vector<uint8_t> plain;
        const std::vector<uint8_t>* bytes = &data;
        if (block.compressMode == kRleCompression) {
          if (!DecodePackBits(data, plain, why)) return fail(why);
          bytes = &plain;
        }
        const size_t stride = Padded(rowBytes, block.padBytesMultiple);
        // The size must match exactly, with the last row padded too: 3 rows of 10 bytes padded to
        // 4 need 36 bytes. The row slices below depend on this.
        if (bytes->size() != stride * block.blockHeight)
          return fail(std::to_string(bytes->size()) + " bytes of pixels where " + std::to_string(block.blockHeight) +
                      " rows of " + std::to_string(stride) + " bytes are due");
        // Rows start a stride apart, but only rowBytes are copied, which drops the padding.
        for (uint32_t r = 0; r < block.blockHeight; ++r)
          decoded.emplace_back(bytes->begin() + static_cast<std::ptrdiff_t>(stride * r),
                               bytes->begin() + static_cast<std::ptrdiff_t>(stride * r + rowBytes));
        break;
      }
      case kDeltaRowCompression:
        if (!DecodeDeltaRows(data, rowBytes, block.blockHeight, image.bigEndian, decoded, why)) return fail(why);
        break;
      case kJpegCompression: {
        JpegImage jpeg;
        if (!DecodeJpeg(data, jpeg, why, image.width, block.blockHeight)) return fail(why);
        // Still needed after the size check in DecodeJpeg: that one treats a BlockHeight of 0 as
        // any height, and it knows nothing of components or depth. Once this passes, a JPEG row is
        // exactly rowBytes long, so the slices below line up.
        if (jpeg.width != image.width || jpeg.height != block.blockHeight || jpeg.components != image.components ||
            image.bitsPerComponent != 8)
          return fail("a JPEG of " + std::to_string(jpeg.width) + "x" + std::to_string(jpeg.height) + " with " +
                      std::to_string(jpeg.components) + " components for rows of " + std::to_string(image.width) +
                      " pixels of " + std::to_string(image.components) + " components");
        for (uint32_t r = 0; r < block.blockHeight; ++r)
          decoded.emplace_back(jpeg.pixels.begin() + static_cast<std::ptrdiff_t>(rowBytes * r),
                               jpeg.pixels.begin() + static_cast<std::ptrdiff_t>(rowBytes * (r + 1)));
        break;
      }
      default:
        return fail("unknown CompressMode " + std::to_string(block.compressMode));
    }
    // Each case above leaves exactly blockHeight rows in `decoded`, so they can be moved out by
    // index.
    for (uint32_t r = 0; r < block.blockHeight; ++r) {
      rows[block.startLine + r] = std::move(decoded[r]);
      covered[block.startLine + r] = true;
    }
  }
  for (uint32_t r = 0; r < image.height; ++r)
    if (!covered[r]) {
      // A gap belongs to no block, so the error gives the offset of the last ReadImage, or 0 when
      // the image has none.
      error = {image.blocks.empty() ? 0 : image.blocks.back().offset,
               "row " + std::to_string(r) + " of the image is in no ReadImage block"};
      rows.clear();
      return false;
    }
  return true;
}

}  // namespace kphost::pclxl
