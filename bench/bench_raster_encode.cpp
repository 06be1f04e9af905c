// The render plug-in's image block encoders on a 3000 x 3000 24-bit image,
// photo-like and flat-banded: the run-length and delta-row blocks of
// WriteImageBlocks and the JPEG of CompressJpegImage (through its scratch
// file, as the plug-in makes it), against a plain libjpeg-turbo loop over
// the same pixels (jpeg_mem_dest, quality 83, optimised coding, baseline
// tables, blue-green-red input). The output goes into a file channel of a
// stand-in system. Counters (by this thread's processor time): megabytes
// of source pixels per second of each and their ratios to the plain JPEG
// loop (`*_ratio`, 1 is as fast): the plug-in's JPEG is expected at 0.8 or
// more, RLE and delta row at 2 or more; `*_kept` is 0 when the method gave
// way to raw blocks (a first block that does not shrink).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <ctime>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "bench/bench_timing.h"
#include "compat/kernel.h"
#include "compat/memory.h"
#include "compat/testing/system.h"
#include "render/entry/render_pdev.h"
#include "render/pclxl/image_store.h"
#include "render/pclxl/output_channel.h"
#include "render/pclxl/raster_encoding.h"

namespace {

constexpr DWORD kWidth = 3000;
constexpr DWORD kHeight = 3000;
constexpr double kMegabytes = 3.0 * kWidth * kHeight / 1e6;

std::vector<uint8_t> Photo() {
  std::vector<uint8_t> px(3u * kWidth * kHeight);
  for (DWORD y = 0; y < kHeight; ++y)
    for (DWORD x = 0; x < kWidth; ++x) {
      uint8_t* p = &px[3u * (y * kWidth + x)];
      p[0] = static_cast<uint8_t>(60 + 60 * ((x / 37 + y / 53) % 3) + (x * 7 + y * 3) % 23);
      p[1] = static_cast<uint8_t>(100 + (x * y / 997) % 90);
      p[2] = static_cast<uint8_t>(30 + (x + 2 * y) * 190 / (3 * kWidth));
    }
  return px;
}
std::vector<uint8_t> Bands() {
  std::vector<uint8_t> px(3u * kWidth * kHeight);
  for (DWORD y = 0; y < kHeight; ++y) {
    const uint8_t v = static_cast<uint8_t>((y / 100) * 37);
    std::memset(&px[3u * y * kWidth], v, 3u * kWidth);
  }
  return px;
}

// A PDEV with a file channel and the job's image store in a stand-in
// system of its own.
class Encoder {
 public:
  Encoder() {
    root_ = std::filesystem::temp_directory_path() / ("kp-bench-raster-" + std::to_string(getpid()));
    system_ = std::make_unique<compat::System>(root_);
    compat::System::Install(system_.get());
    std::filesystem::create_directories(system_->MapPath(u"C:\\bench"));
    std::memset(&pdev_, 0, sizeof pdev_);
    pdev_.LeadMarker = pdev_.TrailMarker = render::kRenderPdevMarker;
    pdev_.Output = render::NewOutputChannel(nullptr);
    pdev_.Output->mode = render::kOutputPrinter;
    render::OpenOutputFileChannel(pdev_.Output, u"C:\\bench\\out.pxl");
    render::CreateImageStore(&pdev_, 2);
  }
  ~Encoder() {
    render::CloseOutputFile(pdev_.Output);
    render::FreeImageStore(&pdev_);
    render::FreeOutputChannel(pdev_.Output);
    compat::System::Install(nullptr);
    system_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  // The image's blocks; `*kept` tells whether the compression held (a
  // first block that does not shrink sends the image raw).
  bool Blocks(const std::vector<uint8_t>& px, WORD compression, bool* kept) {
    render::ImageBlockState state{};
    state.compression = compression;
    const bool ok = render::WriteImageBlocks(&pdev_, 3 * kWidth, kHeight, &state, px.data()) == 1;
    *kept = state.compression == compression;
    return ok;
  }
  bool Jpeg(std::vector<uint8_t>& work, const std::vector<uint8_t>& px) {
    std::memcpy(work.data(), px.data(), px.size());
    BYTE kind = render::kImageDirect, mark = render::kJpegMarkNone;
    DWORD size = static_cast<DWORD>(px.size());
    return render::CompressJpegImage(render::ImageScratchFile(&pdev_), &kind, 24, kWidth, kHeight, &mark, &size,
                                     work.data()) == render::kJpegCompressed;
  }

 private:
  std::filesystem::path root_;
  std::unique_ptr<compat::System> system_;
  render::RenderPdev pdev_;
};

// The plain loop: the same pixels into memory.
unsigned long PlainJpeg(const std::vector<uint8_t>& px) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = kWidth;
  info.image_height = kHeight;
  info.input_components = 3;
  info.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&info);
  info.optimize_coding = TRUE;
  jpeg_set_quality(&info, 83, TRUE);
  jpeg_start_compress(&info, TRUE);
  for (DWORD y = 0; y < kHeight; ++y) {
    JSAMPROW row = const_cast<uint8_t*>(px.data()) + 3u * kWidth * y;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::free(out);
  return size;
}

using kpbench::Seconds;

void BM_RasterEncode(benchmark::State& state, bool photo) {
  const std::vector<uint8_t> px = photo ? Photo() : Bands();
  std::vector<uint8_t> work(px.size());
  Encoder encoder;
  double plain = 0, jpeg = 0, rle = 0, delta = 0;
  bool ok = true, rleKept = false, deltaKept = false;
  for (auto _ : state) {
    plain += Seconds([&] { benchmark::DoNotOptimize(PlainJpeg(px)); });
    jpeg += Seconds([&] { ok = encoder.Jpeg(work, px) && ok; });
    rle += Seconds([&] { ok = encoder.Blocks(px, render::kBlockRle, &rleKept) && ok; });
    delta += Seconds([&] { ok = encoder.Blocks(px, render::kBlockDeltaRow, &deltaKept) && ok; });
  }
  if (!ok) state.SkipWithError("an encoder failed");
  // 1 when the method held for the whole image, 0 when it sent it raw.
  state.counters["rle_kept"] = rleKept;
  state.counters["delta_row_kept"] = deltaKept;
  const double n = static_cast<double>(state.iterations());
  state.counters["plain_jpeg_MBps"] = kMegabytes * n / plain;
  state.counters["jpeg_MBps"] = kMegabytes * n / jpeg;
  state.counters["rle_MBps"] = kMegabytes * n / rle;
  state.counters["delta_row_MBps"] = kMegabytes * n / delta;
  state.counters["jpeg_ratio"] = plain / jpeg;
  state.counters["rle_ratio"] = plain / rle;
  state.counters["delta_row_ratio"] = plain / delta;
}

BENCHMARK_CAPTURE(BM_RasterEncode, photo, true)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RasterEncode, bands, false)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
