// Pixels per second of the render plug-in's colour transform against
// lcms2's cmsDoTransform (TYPE_BGR_8 into sRGB, the same profile and the
// same pixels): the matrix form from a monitor description and from an ICC
// matrix/TRC profile, and the grid form from a 16-bit table profile. The
// plug-in should reach at least half of lcms2's rate in each form.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "compat/testing/system.h"
#include "render/pclxl/colour_transform.h"

namespace {

// 65536 pixels, so each buffer holds 196608 bytes at three bytes a pixel.
constexpr size_t kPixels = 1 << 16;

// Pseudo-random bytes from a fixed seed, so each benchmark and each run transforms the same
// pixels.
std::vector<BYTE> Pixels() {
  std::vector<BYTE> p(3 * kPixels);
  uint32_t seed = 12345;
  for (BYTE& b : p) {
    seed = seed * 1664525u + 1013904223u;
    // Takes the top byte, because the low bits of a generator modulo 2^32 repeat after short
    // periods.
    b = static_cast<BYTE>(seed >> 24);
  }
  return p;
}

// An RGB profile with a D65 white point, the sRGB primaries and one gamma 2.2 curve for all
// channels. The caller closes it.
cmsHPROFILE MatrixProfile() {
  cmsCIExyY white = {0.3127, 0.3290, 1.0};
  cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
  // The profile holds its own copies of the curves. The three entries are one curve, so it is
  // freed once.
  cmsFreeToneCurve(curve);
  cmsSetProfileVersion(p, 2.1);
  return p;
}

// Called by lcms2 for each grid node: cargo is the RGB to Lab transform, which converts that one
// node. Returning 0 would stop the sampling.
cmsInt32Number Sample(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
  cmsDoTransform(static_cast<cmsHTRANSFORM>(cargo), in, out, 1);
  return 1;
}

// Builds a profile that describes the colours of MatrixProfile as a sampled grid in place of
// curves and a matrix. The caller closes it.
cmsHPROFILE TableProfile() {
  cmsHPROFILE source = MatrixProfile();
  cmsHPROFILE lab = cmsCreateLab2Profile(nullptr);
  cmsHTRANSFORM toLab = cmsCreateTransform(source, TYPE_RGB_16, lab, TYPE_Lab_16, INTENT_RELATIVE_COLORIMETRIC, 0);
  cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
  cmsSetDeviceClass(p, cmsSigInputClass);
  cmsSetColorSpace(p, cmsSigRgbData);
  cmsSetPCS(p, cmsSigLabData);
  cmsPipeline* pipe = cmsPipelineAlloc(nullptr, 3, 3);
  // 17 points per channel give 17 * 17 * 17 = 4913 nodes of three values. The null table is filled
  // by the sampling call that follows, which needs toLab still open.
  cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 17, 3, 3, nullptr);
  cmsStageSampleCLut16bit(clut, Sample, toLab, 0);
  // The pipeline takes over the stage, so cmsPipelineFree below releases the grid too. cmsWriteTag
  // stores a copy, which is why the pipeline can go before the profile is saved.
  cmsPipelineInsertStage(pipe, cmsAT_END, clut);
  cmsWriteTag(p, cmsSigAToB0Tag, pipe);
  cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  cmsSetProfileVersion(p, 2.1);
  cmsPipelineFree(pipe);
  cmsDeleteTransform(toLab);
  cmsCloseProfile(lab);
  cmsCloseProfile(source);
  return p;
}

// The profile saved where the plug-in reads it; its ANSI path.
std::string Install(cmsHPROFILE profile, const char* name) {
  // Created and installed on the first call only, then kept for the rest of the process, so later
  // calls map their paths under the same root.
  static compat::System* system = [] {
    auto* s = new compat::System(std::filesystem::temp_directory_path() / "kp-bench-colour");
    compat::System::Install(s);
    return s;
  }();
  const std::string windows = std::string("C:\\color\\") + name;
  // Widens the path character by character, which is right only for ASCII names.
  const auto host = system->MapPath(std::u16string(windows.begin(), windows.end()));
  std::filesystem::create_directories(host.parent_path());
  cmsSaveProfileToFile(profile, host.string().c_str());
  return windows;
}

void RunPlugin(benchmark::State& state, const render::ColorTransform& t) {
  const std::vector<BYTE> in = Pixels();
  std::vector<BYTE> out(in.size());
  for (auto _ : state) {
    render::ApplyColorTransform(&t, in.data(), out.data(), kPixels);
    benchmark::DoNotOptimize(out.data());
  }
  // Items are pixels, so the reported rate is pixels per second here and in RunLcms.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPixels));
}

// The source profile stays the caller's to close; the sRGB profile and the transform are released
// here.
void RunLcms(benchmark::State& state, cmsHPROFILE source) {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  // Flags of 0 leave lcms2's default optimisations on.
  cmsHTRANSFORM t = cmsCreateTransform(source, TYPE_BGR_8, srgb, TYPE_BGR_8, INTENT_RELATIVE_COLORIMETRIC, 0);
  const std::vector<BYTE> in = Pixels();
  std::vector<BYTE> out(in.size());
  for (auto _ : state) {
    cmsDoTransform(t, in.data(), out.data(), kPixels);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPixels));
  cmsDeleteTransform(t);
  cmsCloseProfile(srgb);
}

void BM_PluginMonitor(benchmark::State& state) {
  render::ColorTransform t{};
  // These arguments have to describe the same monitor as MatrixProfile, or the comparison with
  // BM_LcmsMonitor would be between different transforms.
  render::BuildMonitorTransform(&t, 6500, 22);
  RunPlugin(state, t);
}
void BM_LcmsMonitor(benchmark::State& state) {
  cmsHPROFILE p = MatrixProfile();  // the same monitor as a profile
  RunLcms(state, p);
  cmsCloseProfile(p);
}
void BM_PluginMatrixProfile(benchmark::State& state) {
  cmsHPROFILE p = MatrixProfile();
  render::ColorTransform t{};
  if (render::LoadIccProfileTransform(&t, Install(p, "matrix.icc").c_str()) != 0) state.SkipWithError("load");
  // The plug-in loaded the profile from the saved file, so this handle is no longer needed for the
  // run.
  cmsCloseProfile(p);
  RunPlugin(state, t);
  render::FreeColorTransform(&t);
}
void BM_LcmsMatrixProfile(benchmark::State& state) {
  cmsHPROFILE p = MatrixProfile();
  RunLcms(state, p);
  cmsCloseProfile(p);
}
void BM_PluginTableProfile(benchmark::State& state) {
  cmsHPROFILE p = TableProfile();
  render::ColorTransform t{};
  if (render::LoadIccProfileTransform(&t, Install(p, "table.icc").c_str()) != 0) state.SkipWithError("load");
  cmsCloseProfile(p);
  RunPlugin(state, t);
  render::FreeColorTransform(&t);
}
void BM_LcmsTableProfile(benchmark::State& state) {
  cmsHPROFILE p = TableProfile();
  RunLcms(state, p);
  cmsCloseProfile(p);
}

// Benchmarks run in the order of registration, so each plug-in result is followed by its lcms2
// counterpart.
BENCHMARK(BM_PluginMonitor);
BENCHMARK(BM_LcmsMonitor);
BENCHMARK(BM_PluginMatrixProfile);
BENCHMARK(BM_LcmsMatrixProfile);
BENCHMARK(BM_PluginTableProfile);
BENCHMARK(BM_LcmsTableProfile);

}  // namespace
