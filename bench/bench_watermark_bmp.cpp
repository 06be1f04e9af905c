// The bitmap file of a bitmap watermark, which the job reads on every page:
// LoadBmpFile of an A4 picture at 300 dots per inch (2480 x 3508), with
// density 60 and mono, against a plain loop that reads the same file with
// one ReadFile and applies the same per-byte formulas (the density to every
// channel, then the grey of every coloured pixel; for the 8-bit file to its
// colour table, its pixels only read).
//
// Counters (by this thread's processor time): files per second of both and
// `time_ratio`, LoadBmpFile's time over the loop's (1 is as fast):
// LoadBmpFile is expected within 1.5 for the 24-bit file and within 1.2 for
// the 8-bit one. `bytes_ratio` 1 shows both made the same pixels.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "compat/gdi_dib.h"
#include "compat/testing/system.h"
#include "compat/windows.h"
#include "ui/docevents/watermark_bitmap_file.h"

namespace {

constexpr int kWidth = 2480;
constexpr int kHeight = 3508;
constexpr int32_t kDensity = 60;
constexpr char16_t kFile[] = u"C:\\bench\\mark.bmp";

using kpbench::Seconds;

// A .bmp of `bits` (24, or 8 with a 256-colour table) of a smooth coloured
// picture at 3780 pixels per metre.
std::string BmpFile(int bits) {
  const uint32_t stride = (static_cast<uint32_t>(kWidth) * bits / 8 + 3) / 4 * 4;
  const uint32_t table = bits == 8 ? 256 * 4 : 0;
  const uint32_t offset = 54 + table;
  std::string file(offset + static_cast<size_t>(stride) * kHeight, '\0');
  const auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  file[0] = 'B';
  file[1] = 'M';
  put(2, static_cast<uint32_t>(file.size()), 4);
  put(10, offset, 4);
  put(14, 40, 4);
  put(18, kWidth, 4);
  put(22, kHeight, 4);
  put(26, 1, 2);
  put(28, static_cast<uint32_t>(bits), 2);
  put(34, stride * kHeight, 4);
  put(38, 3780, 4);
  put(42, 3780, 4);
  for (uint32_t c = 0; c < table / 4; ++c) put(54 + 4 * c, (c << 16) | ((255 - c) << 8) | (c * 7 % 256), 4);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      char* p = &file[offset + static_cast<size_t>(y) * stride + static_cast<size_t>(bits / 8) * x];
      if (bits == 8) {
        p[0] = static_cast<char>((x + y) % 256);
      } else {
        p[0] = static_cast<char>(x * 255 / kWidth);
        p[1] = static_cast<char>(y * 255 / kHeight);
        p[2] = static_cast<char>((x + y) % 256);
      }
    }
  return file;
}

class Files {
 public:
  explicit Files(int bits) {
    root_ = std::filesystem::temp_directory_path() / ("kp-bench-bmp-" + std::to_string(getpid()));
    system_ = std::make_unique<compat::System>(root_);
    compat::System::Install(system_.get());
    std::filesystem::create_directories(system_->MapPath(u"C:\\bench"));
    std::ofstream(system_->MapPath(kFile), std::ios::binary) << BmpFile(bits);
  }
  ~Files() {
    compat::System::Install(nullptr);
    system_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

 private:
  std::filesystem::path root_;
  std::unique_ptr<compat::System> system_;
};

BYTE Density(BYTE c) { return static_cast<BYTE>(c + (255 - c) * (100 - kDensity) / 100); }
void Grey(BYTE* bgr) {
  if (bgr[0] == bgr[1] && bgr[1] == bgr[2]) return;
  bgr[0] = bgr[1] = bgr[2] = static_cast<BYTE>(((bgr[0] + bgr[2]) * 85 + bgr[1] * 86) / 256);
}

// The plain loop: the whole file in one ReadFile, then the formulas over
// the colour table or the pixels. Answers the pixel bytes made (0 when the
// file cannot be read).
size_t PlainLoop(std::vector<BYTE>& bytes, int bits) {
  const HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(kFile), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  const DWORD size = GetFileSize(file, nullptr);
  bytes.resize(size);
  DWORD read = 0;
  const bool ok = ReadFile(file, bytes.data(), size, &read, nullptr) && read == size;
  CloseHandle(file);
  if (!ok) return 0;
  const uint32_t offset = bytes[10] | (bytes[11] << 8) | (bytes[12] << 16) | (static_cast<uint32_t>(bytes[13]) << 24);
  if (bits == 8) {
    for (BYTE* quad = bytes.data() + 54; quad < bytes.data() + offset; quad += 4) {
      for (int c = 0; c < 3; ++c) quad[c] = Density(quad[c]);
      Grey(quad);
    }
    return size - offset;
  }
  const size_t stride = (3 * static_cast<size_t>(kWidth) + 3) / 4 * 4;
  for (int y = 0; y < kHeight; ++y) {
    BYTE* row = bytes.data() + offset + stride * static_cast<size_t>(y);
    for (int x = 0; x < kWidth; ++x) {
      BYTE* bgr = row + 3 * x;
      for (int c = 0; c < 3; ++c) bgr[c] = Density(bgr[c]);
      Grey(bgr);
    }
  }
  return size - offset;
}

void BM_LoadBmpFile(benchmark::State& state, int bits) {
  Files files(bits);
  double load = 0, plain = 0;
  size_t loadBytes = 0, plainBytes = 0;
  std::vector<BYTE> bytes;
  bool ok = true;
  for (auto _ : state) {
    load += Seconds([&] {
      const HGLOBAL block = sheetui::LoadBmpFile(reinterpret_cast<LPCWSTR>(kFile), true, kDensity);
      if (!block) {
        ok = false;
        return;
      }
      const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(block));
      const size_t stride = (static_cast<size_t>(header->biWidth) * header->biBitCount + 31) / 32 * 4;
      loadBytes = stride * static_cast<size_t>(header->biHeight < 0 ? -header->biHeight : header->biHeight);
      benchmark::DoNotOptimize(header);
      GlobalUnlock(block);
      GlobalFree(block);
    });
    plain += Seconds([&] {
      plainBytes = PlainLoop(bytes, bits);
      benchmark::DoNotOptimize(bytes.data());
    });
  }
  if (!ok || plainBytes == 0) {
    state.SkipWithError("the file was not read");
    return;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["load_files_per_s"] = n / load;
  state.counters["plain_files_per_s"] = n / plain;
  state.counters["time_ratio"] = load / plain;
  state.counters["bytes_ratio"] = static_cast<double>(loadBytes) / static_cast<double>(plainBytes);
}

BENCHMARK_CAPTURE(BM_LoadBmpFile, bits24, 24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadBmpFile, bits8, 8)->Unit(benchmark::kMillisecond);

}  // namespace
