// kp-fuzz-link: renderhook_core kp_pclxl_reader
// Any bytes as a part of the JPEG bitmap an application hands over: the
// part's header (offsets, lengths, rotation, clip box), the size the
// application claims for its block, and the block itself (the image
// header, the bitmap information and the JPEG bytes anywhere in it),
// through EmitDownloadedBitmap, and the block's JPEG checks
// (ScanJpegMarkers on the whole block, IsAcceptableJpeg on the part). The
// block is exactly as long as the input leaves it, so nothing may be read
// outside it (the sanitizers); the result is 0, -1 or -5; a part the JPEG
// check accepts as colour makes the page a colour page; and a whole image
// that was accepted must read back as a sound PCL XL stream.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "compat/kernel.h"
#include "compat/memory.h"
#include "compat/testing/system.h"
#include "fuzz/fuzz_render_pdev.h"
#include "fuzz/fuzz_support.h"
#include "host/pclxl_reader/pclxl_reader.h"
#include "render/entry/render_pdev.h"
#include "render/job/render_escape.h"
#include "render/pclxl/bitmap_blt.h"
#include "render/pclxl/graphics_state.h"
#include "render/pclxl/output_channel.h"
#include "render/testing/fake_ddm_model.h"

namespace {

using kpfuzz::Check;

constexpr char16_t kOutput[] = u"C:\\fuzz\\image.pxl";

uint32_t Word32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }

// A PDEV of its own with a channel that writes into a file and an open
// page of A4 paper at 600 dpi.
struct Pdev : kpfuzz::RenderPdevOfItsOwn {
  Pdev() : kpfuzz::RenderPdevOfItsOwn("app-image", {{20, 600}, {21, 600}, {270, 2}, {455, 0}, {454, 0}}) {
    SetA4At600Dpi();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Pdev holder;
  render::RenderPdev* pdev = &holder.pdev;
  // The part's header: six words and the block size, then the block.
  constexpr size_t kHeader = 26;
  if (size < kHeader) return 0;
  render::DownloadedBitmapHeader header{};
  header.imageHeaderOffset = Word32(data);
  header.dataLength = Word32(data + 4);
  header.continuation = Word32(data + 8);
  header.partLength = Word32(data + 12);
  header.rotation = static_cast<int16_t>(data[16] | (data[17] << 8));
  header.clipBoxOffset = Word32(data + 18);
  const DWORD blockSize = Word32(data + 22);
  std::vector<uint8_t> block(data + kHeader, data + size);
  const DWORD length = static_cast<DWORD>(block.size());

  int components = -7;
  const int scanned = render::ScanJpegMarkers(block.empty() ? nullptr : block.data(), &components, length);
  Check(scanned >= -1 && scanned <= 3);
  Check(scanned == 0 ? components >= 0 && components <= 255 : components == -7);
  const DWORD limit = blockSize ? std::min(blockSize, length) : length;
  const int acceptable = render::IsAcceptableJpeg(block.empty() ? nullptr : block.data(), &header, limit);
  Check(acceptable == 0 || acceptable == 1);

  Check(render::OpenOutputFileChannel(pdev->Output, kOutput) == 0);
  render::ResetGraphicsState(pdev);
  render::ForgetClipObject(pdev);
  pdev->JobPage.pageValue = 0;
  const int result = render::EmitDownloadedBitmap(pdev, block.empty() ? nullptr : block.data(), &header, blockSize,
                                                  static_cast<DWORD>(block.size()));
  Check(result == 0 || result == -1 || result == -5);
  if (acceptable == 1 && header.continuation == 0) Check(pdev->JobPage.pageValue == 2);
  Check(pdev->JobPage.pageValue == 0 || pdev->JobPage.pageValue == 2);
  Check(render::CloseOutputFile(pdev->Output) == 0);
  // A whole image in one part is a sound stream.
  if (result == 0 && header.continuation == 0 && header.partLength == header.dataLength) {
    std::ifstream file(compat::System::Current().MapPath(kOutput), std::ios::binary);
    std::vector<uint8_t> stream = {')', ' ', 'H', 'P', '-', 'P', 'C', 'L', ' ', 'X', 'L', ';', '2', ';', '1', '\n'};
    stream.insert(stream.end(), std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    kphost::pclxl::Job job;
    kphost::pclxl::ReadError error;
    Check(kphost::pclxl::ReadJob(stream, job, error));
    Check(job.Count("BeginImage") == 1 && job.Count("EndImage") == 1);
  }
  return 0;
}
