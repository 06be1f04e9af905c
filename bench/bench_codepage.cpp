// Code-page conversion through the framework (length query, then convert)
// against a plain iconv loop over the same text with one descriptor.
#include <benchmark/benchmark.h>

#include <bit>
#include <iconv.h>
#include <string>
#include <vector>

#include "framework/platform/text_conv.h"

namespace {

// The byte order is spelled out because iconv treats plain "UTF-16" as text with a byte order
// mark. With the host's own order named, the bytes of a char16_t string go in and out unchanged.
constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// A description-file-like text: keywords in ASCII, display names in
// Japanese; about 6 KB of UTF-8.
const std::u16string& SampleWide() {
  static const std::u16string text = [] {
    std::u16string t;
    for (int i = 0; i < 60; ++i)
      t += u"*Feature: PaperSize\r\n*Name: \"用紙サイズ\"\r\n*Option: A4 { *Name: \"A4 (210 × 297 mm)\" }\r\n";
    return t;
  }();
  return text;
}

const std::string& SampleUtf8() {
  static const std::string text = Kppf::WideToUtf8(SampleWide());
  return text;
}

const std::string& Sample932() {
  static const std::string text = Kppf::WideToMultiByte(SampleWide(), 932);
  return text;
}

// Converts `in` with `cd` into a reused buffer, as a caller that owns one
// descriptor would.
size_t IconvOnce(iconv_t cd, const std::string& in, std::vector<char>& out) {
  // The descriptor is reused for every pass, so a call without input first puts it back in its
  // initial conversion state.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* inp = const_cast<char*>(in.data());
  size_t inLeft = in.size();
  char* outp = out.data();
  size_t outLeft = out.size();
  iconv(cd, &inp, &inLeft, &outp, &outLeft);
  // iconv lowers outLeft by what it writes, so the difference is the number of bytes produced.
  return out.size() - outLeft;
}

// Opening the descriptor and allocating the output happen before the loop, so only the conversion
// is timed.
void RunIconv(benchmark::State& state, const char* to, const char* from, const std::string& in) {
  iconv_t cd = iconv_open(to, from);
  // iconv_open reports failure as -1 cast to iconv_t, not as null.
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    state.SkipWithError("iconv_open failed");
    return;
  }
  // Four bytes for each input byte is ample for the pairs used here. ASCII doubles from UTF-8 to
  // UTF-16, so 100 bytes need 200 and get 416.
  std::vector<char> out(in.size() * 4 + 16);
  for (auto _ : state) benchmark::DoNotOptimize(IconvOnce(cd, in, out));
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

std::string WideBytes(const std::u16string& w) {
  // w.size() counts 16-bit units, hence the factor of two. The explicit length also keeps the zero
  // bytes that ASCII characters have in UTF-16.
  return std::string(reinterpret_cast<const char*>(w.data()), w.size() * 2);
}

void BM_Utf8ToWide(benchmark::State& state) {
  const std::string& in = SampleUtf8();
  for (auto _ : state) benchmark::DoNotOptimize(Kppf::Utf8ToWide(in));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_Utf8ToWide);

void BM_IconvUtf8ToUtf16(benchmark::State& state) { RunIconv(state, kUtf16, "UTF-8", SampleUtf8()); }
BENCHMARK(BM_IconvUtf8ToUtf16);

void BM_WideToUtf8(benchmark::State& state) {
  const std::u16string& in = SampleWide();
  for (auto _ : state) benchmark::DoNotOptimize(Kppf::WideToUtf8(in));
  // Counts two bytes per unit, as RunIconv does with the output of WideBytes, so both rates refer
  // to the same input size.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size() * 2));
}
BENCHMARK(BM_WideToUtf8);

// The temporary from WideBytes is made before RunIconv starts timing and lives until it returns.
void BM_IconvUtf16ToUtf8(benchmark::State& state) { RunIconv(state, "UTF-8", kUtf16, WideBytes(SampleWide())); }
BENCHMARK(BM_IconvUtf16ToUtf8);

void BM_Cp932ToWide(benchmark::State& state) {
  const std::string& in = Sample932();
  for (auto _ : state) benchmark::DoNotOptimize(Kppf::MultiByteToWide(in, 932));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_Cp932ToWide);

void BM_IconvCp932ToUtf16(benchmark::State& state) { RunIconv(state, kUtf16, "CP932", Sample932()); }
BENCHMARK(BM_IconvCp932ToUtf16);

void BM_WideToCp932(benchmark::State& state) {
  const std::u16string& in = SampleWide();
  for (auto _ : state) benchmark::DoNotOptimize(Kppf::WideToMultiByte(in, 932));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size() * 2));
}
BENCHMARK(BM_WideToCp932);

void BM_IconvUtf16ToCp932(benchmark::State& state) { RunIconv(state, "CP932", kUtf16, WideBytes(SampleWide())); }
BENCHMARK(BM_IconvUtf16ToCp932);

}  // namespace
