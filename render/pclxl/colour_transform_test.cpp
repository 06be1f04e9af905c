/*
 * Checks the colour transforms against three kinds of reference: formulas written out here, lcms2
 * (as a library and through its transicc tool), and profiles assembled byte by byte. The profile
 * tests write a file through the fixture, load it by its Windows path with
 * LoadIccProfileTransform, run pixels through ApplyColorTransform and compare the bytes with the
 * reference. For saturated colours the lcms2 side is given a target built from
 * ComputeAdaptationMatrix, so those comparisons leave the white adaptation itself out; a separate
 * test pins that matrix. Pixel buffers are blue first, while the transicc text and the scanner
 * table sampling are red first.
 */
#include "render/pclxl/colour_transform.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "compat/testing/test_system.h"

namespace render {
namespace {

// Ends in a separator, so that Path can append a bare file name.
constexpr char kFolder[] = "C:\\Windows\\System32\\spool\\drivers\\color\\";

// Owns the grid for one test scope and frees it even when a failed ASSERT returns early. It must
// not be copied: both copies would hold the same grid pointer and both destructors would free it.
// The zeroed start has mode 0, which is kTransformMatrix, so a check for kTransformUnusable (-1)
// after a failed build proves that the call itself wrote the mode.
struct Transform {
  ColorTransform t{};
  ~Transform() { FreeColorTransform(&t); }
};

// The sRGB encoding of a linear value 0..1, as the standard gives it.
double EncodeSrgb(double x) {
  // Matrix products can leave 0..1 for colours outside sRGB; the clamp gives them the end levels a
  // byte output would have.
  x = x < 0 ? 0 : x > 1 ? 1 : x;
  // The level stays unrounded, so callers compare with a tolerance that includes the rounding of
  // the byte under test.
  return 255.0 * (x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055);
}

// Inverse of EncodeSrgb for a byte level. The branch point 0.04045 is 12.92 x 0.0031308: level 10
// (0.0392) is decoded on the straight part, level 11 (0.0431) on the power curve.
double DecodeSrgb(int v) {
  const double x = v / 255.0;
  return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
}

class ColourTransformTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) { return kFolder + name; }
  std::u16string WidePath(const std::string& name) {
    // Widens char by char, which is right for ASCII names such as those used here.
    const std::string p = Path(name);
    return std::u16string(p.begin(), p.end());
  }
  // Saves an lcms2 profile as version 2 under `name` in the colour folder.
  void Save(cmsHPROFILE profile, const std::string& name) {
    // By default lcms2 creates version 4 profiles, whose curves and tables may use tag types that
    // version 2 does not have. The version is set on the caller's profile object itself, not on a
    // copy.
    cmsSetProfileVersion(profile, 2.1);
    cmsUInt32Number size = 0;
    // With a null buffer lcms2 reports just the size needed; the second call fills the buffer. A
    // failed ASSERT leaves this helper but not the calling test.
    ASSERT_TRUE(cmsSaveProfileToMem(profile, nullptr, &size));
    std::string bytes(size, '\0');
    ASSERT_TRUE(cmsSaveProfileToMem(profile, bytes.data(), &size));
    compat::testing::WriteHostFile(system_.Host(WidePath(name)), bytes);
  }
  void SaveBytes(const std::vector<BYTE>& bytes, const std::string& name) {
    compat::testing::WriteHostFile(system_.Host(WidePath(name)),
                                   std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  std::vector<BYTE> Load(const std::string& name) {
    const std::string s = compat::testing::ReadHostFile(system_.Host(WidePath(name)));
    return std::vector<BYTE>(s.begin(), s.end());
  }
  // The most a level differs between ours and lcms2's transform of the
  // `source` profile into `target` over a grid of colours; with `neutral`
  // only over the grey axis.
  // With `linearLight` the levels are those of linear light (the encoded
  // bytes decoded).
  int MostDifference(const ColorTransform& t, cmsHPROFILE source, cmsHPROFILE target, bool neutral = false,
                     bool linearLight = false) {
    // Both sides take and give blue-first bytes, so one index addresses the same channel in both
    // results. The relative intent maps the source white to the target white, as the transforms
    // under test do.
    cmsHTRANSFORM lcms = cmsCreateTransform(source, TYPE_BGR_8, target, TYPE_BGR_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void.
    EXPECT_NE(lcms, nullptr);
    int most = 0;
    std::vector<BYTE> in;
    if (neutral) {
      for (int v = 0; v < 256; ++v) in.insert(in.end(), {BYTE(v), BYTE(v), BYTE(v)});
    } else {
      // Steps of 15 reach both 0 and 255, giving 18 levels per channel and 5832 colours, so the
      // corners of the cube are included.
      for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 15)
          for (int b = 0; b < 256; b += 15) in.insert(in.end(), {BYTE(b), BYTE(g), BYTE(r)});
    }
    std::vector<BYTE> ours(in.size()), theirs(in.size());
    ApplyColorTransform(&t, in.data(), ours.data(), in.size() / 3);
    cmsDoTransform(lcms, in.data(), theirs.data(), static_cast<cmsUInt32Number>(in.size() / 3));
    for (size_t i = 0; i < in.size(); ++i) {
      // Decoding first shrinks differences in the steep dark part of the curve: levels 0 and 10
      // are 10 apart as bytes but 10 / 12.92 = 0.77 apart in linear light, which rounds to 1.
      const int d = linearLight ? static_cast<int>(std::lround(255 * std::abs(DecodeSrgb(ours[i]) - DecodeSrgb(theirs[i]))))
                                : std::abs(ours[i] - theirs[i]);
      most = std::max(most, d);
    }
    cmsDeleteTransform(lcms);
    return most;
  }
  // sRGB as the transforms reach it: linear sRGB from D50 connection
  // values through the plug-in's white adaptation, then the sRGB curve.
  // lcms2 adapts with its own (Bradford) matrix, which differs from the
  // plug-in's in saturated colours by up to a few per cent of linear light;
  // given the plug-in's adaptation as the target's colorants, lcms2
  // evaluates every other step on its own.
  static cmsHPROFILE AdaptedSrgb() {
    const double d50[3] = {0.9642, 1.0, 0.8249};
    double m[9], inverse[9];
    // The matrix takes connection values to linear sRGB, so its inverse takes linear sRGB back to
    // connection values, and the inverse's columns are the colorants this profile needs.
    ComputeAdaptationMatrix(m, d50);
    EXPECT_TRUE(InvertMatrix3(m, inverse));
    cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
    cmsSetDeviceClass(p, cmsSigDisplayClass);
    cmsSetColorSpace(p, cmsSigRgbData);
    cmsSetPCS(p, cmsSigXYZData);
    const cmsTagSignature colorants[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    const cmsTagSignature curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    // Parameters of lcms2's curve type 4 in its order gamma, a, b, c, d: (a x + b) ^ gamma from d
    // upwards and c x below it, which is the sRGB decoding.
    const cmsFloat64Number srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
    for (int c = 0; c < 3; ++c) {
      // Reads column c of the row-major inverse: for green (c = 1) elements 1, 4 and 7 are its X,
      // Y and Z.
      cmsCIEXYZ xyz = {inverse[c], inverse[3 + c], inverse[6 + c]};
      cmsWriteTag(p, colorants[c], &xyz);
      cmsWriteTag(p, curves[c], curve);
    }
    cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    // cmsWriteTag stored its own copy in each tag, so the curve is still ours to free.
    cmsFreeToneCurve(curve);
    return p;
  }
  // An RGB monitor profile with the sRGB primaries, one gamma for the three channels and, unless
  // told otherwise, a D65 white. lcms2 adapts the colorants to the D50 connection space as it
  // builds the profile. The caller closes the result.
  static cmsHPROFILE MatrixProfile(double gamma, cmsCIExyY white = {0.3127, 0.3290, 1.0}) {
    cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    // One curve fills the three slots; the profile keeps copies, so it is freed once.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return p;
  }

  // Stands for the Windows file system: Host gives the host file behind a Windows path, which is
  // how a profile saved by a test is found by the loader. Each test gets a new fixture object and
  // so its own instance.
  compat::testing::TestSystem system_;
};

TEST(SrgbEncoding, EveryEntryFollowsTheEncodingCurve) {
  const BYTE* table = SrgbEncodingTable();
  for (int i = 0; i < 4096; ++i) {
    // The divisor is 4095, so the last index is exactly 1.0 and must encode to 255. Index 1 gives
    // 255 x 12.92 / 4095 = 0.80, which rounds to 1.
    const double x = i / 4095.0;
    const double e = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1.0 / 2.4) - 0.055;
    ASSERT_EQ(table[i], static_cast<int>(std::floor(255.0 * e + 0.5))) << i;
  }
}

TEST(MonitorTransform, RefusesValuesOutsideItsTables) {
  struct Case {
    int white, gamma, result;
  } cases[] = {{5000, 10, 0}, {6500, 22, 0}, {9300, 26, 0}, {0, 22, -1}, {6500, 20, -1}, {7000, 22, -1}, {6500, 0, -1}};
  for (const Case& c : cases) {
    Transform t;
    EXPECT_EQ(BuildMonitorTransform(&t.t, c.white, c.gamma), c.result) << c.white << " " << c.gamma;
    EXPECT_EQ(t.t.mode, c.result == 0 ? kTransformMatrix : kTransformUnusable);
  }
}

TEST(MonitorTransform, D65KeepsWhiteAndBlackAndFollowsTheColorimetry) {
  Transform t;
  ASSERT_EQ(BuildMonitorTransform(&t.t, 6500, 22), 0);
  // Four pixels, blue first: white, black, pure red, and a colour of blue 40, green 200, red 90.
  const BYTE in[] = {255, 255, 255, 0, 0, 0, 0, 0, 255, 40, 200, 90};
  BYTE out[sizeof in];
  ApplyColorTransform(&t.t, in, out, 4);
  EXPECT_EQ(std::vector<BYTE>(out, out + 6), std::vector<BYTE>({255, 255, 255, 0, 0, 0}));
  // The 6500 K primaries are the sRGB ones: a colour keeps its linear
  // light, from the gamma 2.2 curve into the sRGB curve.
  for (int i = 6; i < 12; ++i) EXPECT_NEAR(out[i], EncodeSrgb(std::pow(in[i] / 255.0, 2.2)), 1.5) << i;
}

TEST(MonitorTransform, NearWhiteCornersKeepWhiteAt9300Kelvin) {
  Transform t;
  ASSERT_EQ(BuildMonitorTransform(&t.t, 9300, 22), 0);
  EXPECT_EQ(t.t.nearWhite, 1);
  // Red 247 lies just outside the near-white cube: (247 / 255) ^ 2.2 x 65535 is about 61097, below
  // 0xEFFF (61439). The corners therefore do not apply to the second pixel.
  const BYTE in[] = {255, 255, 255, 255, 255, 247};  // blue first
  BYTE out[6];
  ApplyColorTransform(&t.t, in, out, 2);
  EXPECT_EQ(std::vector<BYTE>(out, out + 3), std::vector<BYTE>({255, 255, 255}));
  // (247, 255, 255) goes through the 9300 K primaries and the sRGB matrix,
  // where white is bluish: its red comes out well below white.
  const double p[9] = {0.3918, 0.3208, 0.2368, 0.2074, 0.7177, 0.0749, 0.0249, 0.1534, 1.2275};
  // The first matrix takes linear monitor RGB to XYZ, this one XYZ to linear sRGB, with no white
  // adaptation between them. Linear red comes to about 0.775, or level 228, while green and blue
  // exceed 1 and are clamped to 255.
  const double x[9] = {3.241, -1.5374, -0.4986, -0.9692, 1.876, 0.0416, 0.0556, -0.204, 1.057};
  const double lin[3] = {std::pow(247 / 255.0, 2.2), 1, 1};
  double xyz[3], rgb[3];
  for (int i = 0; i < 3; ++i) xyz[i] = p[3 * i] * lin[0] + p[3 * i + 1] * lin[1] + p[3 * i + 2] * lin[2];
  for (int i = 0; i < 3; ++i) rgb[i] = x[3 * i] * xyz[0] + x[3 * i + 1] * xyz[1] + x[3 * i + 2] * xyz[2];
  // The prediction is red first and the pixel blue first, hence the falling output index.
  EXPECT_NEAR(out[5], EncodeSrgb(rgb[0]), 1.5);
  EXPECT_NEAR(out[4], EncodeSrgb(rgb[1]), 1.5);
  EXPECT_NEAR(out[3], EncodeSrgb(rgb[2]), 1.5);
  EXPECT_LT(out[5], 240);
  // The near-white cube is continuous with the matrix at its low corner
  // and reaches white at its top corner.
  const BYTE near[] = {248, 248, 248};
  BYTE nearOut[3];
  ApplyColorTransform(&t.t, near, nearOut, 1);
  // Guards against a dip on entering the cube: the grey's red may not fall noticeably below that
  // of the pixel just outside.
  EXPECT_GT(nearOut[2], out[5] - 2);
}

TEST(ColorTransformApply, CopiesWithoutAUsableTransform) {
  Transform t;
  // Needed because the zeroed structure would otherwise count as a matrix transform with black
  // curves.
  t.t.mode = kTransformUnusable;
  const BYTE in[] = {1, 2, 3, 4, 5, 6};
  BYTE out[6] = {};
  ApplyColorTransform(&t.t, in, out, 2);
  EXPECT_EQ(std::memcmp(in, out, 6), 0);
  ApplyColorTransform(nullptr, in, out, 2);
  EXPECT_EQ(std::memcmp(in, out, 6), 0);
}

TEST(AdaptationMatrix, TakesTheWhiteToSrgbWhite) {
  const double whites[][3] = {{0.9642, 1.0, 0.8249}, {0.9504, 1.0, 1.0889}, {1.0, 1.0, 1.0}};
  for (const auto& w : whites) {
    double m[9];
    ComputeAdaptationMatrix(m, w);
    // The adapted white must give equal red, green and blue of 1.0, which the sRGB curve encodes
    // as 255.
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(m[3 * r] * w[0] + m[3 * r + 1] * w[1] + m[3 * r + 2] * w[2], 1.0, 0.01);
  }
  // The second row is twice the first, so the determinant is zero. The 7 in the output shows
  // whether a refused inversion wrote anything.
  const double zero[9] = {1, 2, 3, 2, 4, 6, 0, 0, 1};
  double out[9] = {7};
  EXPECT_FALSE(InvertMatrix3(zero, out));
  EXPECT_EQ(out[0], 7);
  const double m[9] = {2, 0, 1, 1, 3, 0, 0, 1, 4};
  double inv[9], id[9];
  ASSERT_TRUE(InvertMatrix3(m, inv));
  MultiplyMatrix3(m, inv, id);
  // Indices 0, 4 and 8 are the diagonal. The determinant of the matrix is 25, so rounding error
  // stays far below the tolerance.
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(id[i], i % 4 == 0 ? 1 : 0, 1e-12);
}

TEST_F(ColourTransformTest, MatrixProfilesAgreeWithLcms) {
  cmsHPROFILE adapted = AdaptedSrgb();
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  const double gammas[] = {1.0, 1.8, 2.2};
  for (double g : gammas) {
    cmsHPROFILE p = MatrixProfile(g);
    Save(p, "m.icc");
    Transform t;
    ASSERT_EQ(LoadIccProfileTransform(&t.t, Path("m.icc").c_str()), 0) << g;
    EXPECT_EQ(t.t.mode, kTransformMatrix);
    // The whole colour grid is compared with the adapted target, since saturated colours are where
    // the two adaptations part.
    EXPECT_LE(MostDifference(t.t, p, adapted), 2) << g;
    // Greys can also be held against lcms2's own sRGB: both adaptations take white to white, and a
    // grey is a scaled white.
    EXPECT_LE(MostDifference(t.t, p, srgb, true), 2) << g;
    cmsCloseProfile(p);
  }
  // The sRGB monitor itself: lcms2's own sRGB differs only where the two
  // white adaptations differ.
  cmsHPROFILE self = MatrixProfile(2.2);
  Transform s;
  Save(self, "srgb.icc");
  ASSERT_EQ(LoadIccProfileTransform(&s.t, Path("srgb.icc").c_str()), 0);
  EXPECT_LE(MostDifference(s.t, self, srgb, true), 2);
  cmsCloseProfile(self);
  cmsCloseProfile(srgb);
  cmsCloseProfile(adapted);
  // A warmer monitor: its white is adapted to sRGB white.
  cmsHPROFILE warm = MatrixProfile(2.2, {0.3457, 0.3585, 1.0});
  Save(warm, "w.icc");
  Transform t;
  ASSERT_EQ(LoadIccProfileTransform(&t.t, Path("w.icc").c_str()), 0);
  const BYTE white[] = {255, 255, 255};
  BYTE out[3];
  ApplyColorTransform(&t.t, white, out, 1);
  for (BYTE v : out) EXPECT_GE(v, 253);
  cmsCloseProfile(warm);
}

// lcms2's command-line calculator, transicc, as a second peer: the same
// profile into sRGB through the plug-in's white adaptation.
TEST_F(ColourTransformTest, MatrixProfileAgreesWithTransicc) {
  if (std::system("transicc -h > /dev/null 2>&1") == 127) GTEST_SKIP() << "transicc is not installed";
  cmsHPROFILE p = MatrixProfile(1.8);
  Save(p, "t.icc");
  cmsCloseProfile(p);
  cmsHPROFILE adapted = AdaptedSrgb();
  Save(adapted, "adapted.icc");
  cmsCloseProfile(adapted);
  Transform t;
  ASSERT_EQ(LoadIccProfileTransform(&t.t, Path("t.icc").c_str()), 0);
  std::vector<BYTE> in;
  std::string lines;
  // Steps of 51 give 6 levels per channel, 216 colours in all. The bytes and the text line of a
  // colour are added together, so their order matches while the channel order differs.
  for (int r = 0; r < 256; r += 51)
    for (int g = 0; g < 256; g += 51)
      for (int b = 0; b < 256; b += 51) {
        in.insert(in.end(), {BYTE(b), BYTE(g), BYTE(r)});
        lines += std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) + "\n";
      }
  lines += "q\n";
  // Any name would do here: just the host folder that holds the saved profiles is wanted.
  const auto folder = system_.Host(WidePath("x")).parent_path();
  compat::testing::WriteHostFile(folder / "in.txt", lines);
  // The option -t1 selects the relative colorimetric intent, as in MostDifference, and -n asks for
  // terse output, so that a result line is three bare numbers. The quotes keep paths with spaces
  // whole.
  const std::string command = "transicc -i '" + (folder / "t.icc").string() + "' -o '" +
                              (folder / "adapted.icc").string() + "' -t1 -n < '" + (folder / "in.txt").string() +
                              "' > '" + (folder / "out.txt").string() + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::vector<double> values;
  std::istringstream out(compat::testing::ReadHostFile(folder / "out.txt"));
  for (std::string line; std::getline(out, line);) {
    std::istringstream fields(line);
    double r, g, b;
    // Lines that do not begin with three numbers are dropped; the size check after the loop then
    // catches missing or extra results.
    if (fields >> r >> g >> b) values.insert(values.end(), {r, g, b});
  }
  ASSERT_EQ(values.size(), in.size());
  std::vector<BYTE> ours(in.size());
  ApplyColorTransform(&t.t, in.data(), ours.data(), in.size() / 3);
  for (size_t i = 0; i < in.size(); i += 3) {
    const double theirs[3] = {values[i], values[i + 1], values[i + 2]};  // red first
    for (int c = 0; c < 3; ++c) {
      // The peer prints numbers rather than bytes, so they are limited to the range a byte can
      // hold before the comparison.
      const double expected = std::min(255.0, std::max(0.0, theirs[c]));
      // For c = 0 (red) this reads byte i + 2 of the blue-first pixel, for c = 2 (blue) byte i.
      EXPECT_NEAR(ours[i + 2 - c], expected, 2.5) << i / 3 << " " << c;
    }
  }
}

TEST_F(ColourTransformTest, OneEntryCurveOfGammaOneIsTheIdentity) {
  cmsHPROFILE p = MatrixProfile(1.0);
  Save(p, "g1.icc");
  cmsCloseProfile(p);
  // The curve is stored as one entry 0x0100.
  const std::vector<BYTE> bytes = Load("g1.icc");
  bool oneEntry = false;
  for (size_t i = 0; i + 14 <= bytes.size(); ++i)
    if (!std::memcmp(&bytes[i], "curv\0\0\0\0\0\0\0\1\1\0", 14)) oneEntry = true;
  ASSERT_TRUE(oneEntry);
  Transform t;
  ASSERT_EQ(LoadIccProfileTransform(&t.t, Path("g1.icc").c_str()), 0);
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) ASSERT_EQ(t.t.curves[c][i], i * 257) << c << " " << i;
}

// A scanner profile whose A2B0 is a 16-bit table sampled from a source
// profile into Lab.
cmsHPROFILE ScannerProfile(cmsHPROFILE source, int points) {
  cmsHPROFILE lab = cmsCreateLab2Profile(nullptr);
  // Without the cache and the optimisation lcms2 evaluates each node through the full chain
  // instead of a precomputed approximation, so the table holds accurate samples.
  cmsHTRANSFORM toLab = cmsCreateTransform(source, TYPE_RGB_16, lab, TYPE_Lab_16, INTENT_RELATIVE_COLORIMETRIC,
                                           cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
  cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
  // An input class profile without matrix tags leaves the loader nothing but the A2B0 table to
  // work from.
  cmsSetDeviceClass(p, cmsSigInputClass);
  cmsSetColorSpace(p, cmsSigRgbData);
  cmsSetPCS(p, cmsSigLabData);
  cmsPipeline* pipe = cmsPipelineAlloc(nullptr, 3, 3);
  cmsStage* clut = cmsStageAllocCLut16bit(nullptr, static_cast<cmsUInt32Number>(points), 3, 3, nullptr);
  // Calls the function once per node, points cubed times, with the node's 16-bit RGB. The lambda
  // captures nothing, since it must convert to a plain function pointer; the transform travels
  // through the cargo argument. Returning zero would stop the sampling.
  cmsStageSampleCLut16bit(
      clut,
      [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) -> cmsInt32Number {
        cmsDoTransform(static_cast<cmsHTRANSFORM>(cargo), in, out, 1);
        return 1;
      },
      toLab, 0);
  // The pipeline takes over the stage, so it is freed with the pipeline and not by itself.
  cmsPipelineInsertStage(pipe, cmsAT_END, clut);
  cmsWriteTag(p, cmsSigAToB0Tag, pipe);
  cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  cmsPipelineFree(pipe);
  cmsDeleteTransform(toLab);
  cmsCloseProfile(lab);
  return p;
}

TEST_F(ColourTransformTest, ScannerTableUsesTheGridAndAgreesWithLcms) {
  cmsHPROFILE adapted = AdaptedSrgb();
  cmsHPROFILE source = MatrixProfile(1.8, {0.3457, 0.3585, 1.0});
  // 17 points match the side of the transform's own grid. With 9 points every second grid node
  // falls between table nodes and must be interpolated; with 33 every second table node is passed
  // over.
  for (int points : {17, 9, 33}) {
    cmsHPROFILE p = ScannerProfile(source, points);
    Save(p, "s.icc");
    const std::vector<BYTE> bytes = Load("s.icc");
    ASSERT_NE(std::search(bytes.begin(), bytes.end(), std::begin("mft2"), std::end("mft2") - 1), bytes.end());
    Transform t;
    ASSERT_EQ(LoadIccProfileTransform(&t.t, Path("s.icc").c_str()), 0) << points;
    EXPECT_EQ(t.t.mode, kTransformGrid);
    ASSERT_NE(t.t.grid, nullptr);
    // The table is interpolated in Lab by lcms2 and in linear sRGB by the
    // grid: near-zero channels of saturated colours differ in the steep
    // start of the encoding (and dark greys, the grid being linear in
    // light), so the levels compared are of linear light.
    EXPECT_LE(MostDifference(t.t, p, adapted, false, true), 2) << points;
    const BYTE ends[] = {255, 255, 255, 0, 0, 0};
    BYTE out[6];
    ApplyColorTransform(&t.t, ends, out, 2);
    // White must come out exact, while black may be off by 2 levels.
    EXPECT_EQ(std::vector<BYTE>(out, out + 3), std::vector<BYTE>({255, 255, 255})) << points;
    for (int i = 3; i < 6; ++i) EXPECT_LE(out[i], 2) << points;
    cmsCloseProfile(p);
  }
  cmsCloseProfile(source);
  cmsCloseProfile(adapted);
}

TEST_F(ColourTransformTest, MonitorWithTableAndMatrixTagsUsesTheMatrix) {
  cmsHPROFILE p = MatrixProfile(2.2);
  cmsHPROFILE source = MatrixProfile(2.2);
  cmsHPROFILE table = ScannerProfile(source, 9);
  // The pipeline belongs to the table profile, so it is not freed here and that profile has to
  // stay open until the tag is written.
  cmsPipeline* pipe = static_cast<cmsPipeline*>(cmsReadTag(table, cmsSigAToB0Tag));
  cmsWriteTag(p, cmsSigAToB0Tag, pipe);
  Save(p, "mt.icc");
  Transform t;
  ASSERT_EQ(LoadIccProfileTransform(&t.t, Path("mt.icc").c_str()), 0);
  EXPECT_EQ(t.t.mode, kTransformMatrix);
  // The matrix takes precedence for a monitor, and no grid may be allocated along the way.
  EXPECT_EQ(t.t.grid, nullptr);
  cmsCloseProfile(table);
  cmsCloseProfile(source);
  cmsCloseProfile(p);
}

// A profile header of 128 bytes, a tag count and tags (signature and
// data), laid out one after the other.
std::vector<BYTE> MakeProfile(const char* cls, const char* space, const char* pcs, const char* magic,
                              const std::vector<std::pair<std::string, std::vector<BYTE>>>& tags) {
  // Starts with the 128-byte header and the 4-byte tag count, all zero. Fields that are not filled
  // in below stay zero.
  std::vector<BYTE> p(132, 0);
  std::memcpy(&p[12], cls, 4);
  std::memcpy(&p[16], space, 4);
  std::memcpy(&p[20], pcs, 4);
  std::memcpy(&p[36], magic, 4);
  // Profile numbers are big-endian. The lambda indexes the vector afresh on each call, so it stays
  // valid after the resize below.
  auto put32 = [&](size_t at, uint32_t v) {
    p[at] = BYTE(v >> 24), p[at + 1] = BYTE(v >> 16), p[at + 2] = BYTE(v >> 8), p[at + 3] = BYTE(v);
  };
  put32(128, static_cast<uint32_t>(tags.size()));
  p.resize(132 + 12 * tags.size());
  // Tag data begins right behind the table: with seven tags at 132 + 7 x 12 = 216. No padding is
  // added, so a tag of 14 bytes leaves the next one unaligned.
  size_t offset = p.size();
  for (size_t i = 0; i < tags.size(); ++i) {
    std::memcpy(&p[132 + 12 * i], tags[i].first.data(), 4);
    put32(132 + 12 * i + 4, static_cast<uint32_t>(offset));
    put32(132 + 12 * i + 8, static_cast<uint32_t>(tags[i].second.size()));
    offset += tags[i].second.size();
  }
  // Must follow the order of the table loop, as the offsets were computed from it.
  for (const auto& tag : tags) p.insert(p.end(), tag.second.begin(), tag.second.end());
  // The first header field is the total size, known once the data has been appended.
  put32(0, static_cast<uint32_t>(p.size()));
  return p;
}

std::vector<BYTE> XyzTag(double x, double y, double z) {
  std::vector<BYTE> t = {'X', 'Y', 'Z', ' ', 0, 0, 0, 0};
  for (double v : {x, y, z}) {
    // Signed 16.16 fixed point, truncated: 0.4124 becomes 27027 and 1.0 becomes 65536. Going
    // through int32_t keeps a negative value in two's complement.
    const auto f = static_cast<uint32_t>(static_cast<int32_t>(v * 65536));
    t.insert(t.end(), {BYTE(f >> 24), BYTE(f >> 16), BYTE(f >> 8), BYTE(f)});
  }
  return t;
}

// A 256-entry curve tag of the sRGB decoding.
std::vector<BYTE> SrgbCurveTag() {
  // The last four bytes are the big-endian entry count, 256.
  std::vector<BYTE> t = {'c', 'u', 'r', 'v', 0, 0, 0, 0, 0, 0, 1, 0};
  for (int i = 0; i < 256; ++i) {
    const double x = i / 255.0;
    const auto v = static_cast<uint16_t>(std::lround(65535 * (x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4))));
    t.insert(t.end(), {BYTE(v >> 8), BYTE(v)});
  }
  return t;
}

// The sRGB monitor described in its own D65 terms: colorants of the sRGB
// primaries and the sRGB curves.
std::vector<std::pair<std::string, std::vector<BYTE>>> MatrixTags() {
  // The three colorants add up to the white point: 0.4124 + 0.3576 + 0.1805 = 0.9505 in X, and
  // likewise 1.0 and 1.089. The order matters to the failure test, which patches the first table
  // entry and replaces the curve at index 3, rTRC.
  const std::vector<BYTE> curve = SrgbCurveTag();
  return {{"rXYZ", XyzTag(0.4124, 0.2126, 0.0193)}, {"gXYZ", XyzTag(0.3576, 0.7152, 0.1192)},
          {"bXYZ", XyzTag(0.1805, 0.0722, 0.9505)}, {"rTRC", curve},
          {"gTRC", curve},                         {"bTRC", curve},
          {"wtpt", XyzTag(0.9505, 1.0, 1.089)}};
}

TEST_F(ColourTransformTest, EachFailureFromAProfileMadeToCauseIt) {
  auto tags = MatrixTags();
  const std::vector<BYTE> good = MakeProfile("mntr", "RGB ", "XYZ ", "acsp", tags);
  auto without = [&](const char* name) {
    // Works on a copy, so the shared tag list stays complete for the other cases.
    auto t = tags;
    t.erase(std::find_if(t.begin(), t.end(), [&](auto& e) { return e.first == name; }));
    return MakeProfile("mntr", "RGB ", "XYZ ", "acsp", t);
  };
  std::vector<BYTE> bigTable = good;  // a tag count far past the file's end
  // Sets the top byte of the big-endian count, which becomes 0x10000007.
  bigTable[128] = 0x10;
  std::vector<BYTE> bigTag = good;  // the first tag claims more than the file holds
  // Top byte of the first tag's size: 20 bytes become 0x7F000014.
  bigTag[132 + 8] = 0x7F;
  std::vector<BYTE> farTag = good;  // the first tag lies past the file's end
  // Top byte of the first tag's offset: 216 becomes 0x010000D8.
  farTag[132 + 4] = 0x01;
  auto badCurve = tags;
  // The tag itself lies wholly inside the file, so it counts as an unusable matrix tag (-7) and
  // not as a short file (-3).
  badCurve[3].second = {'c', 'u', 'r', 'v', 0, 0, 0, 0, 0, 0, 0x10, 0, 1, 0};  // 4096 entries claimed
  // Connection space failures depend on the class: a monitor in Lab is refused with the header
  // (-6), whereas a scanner with a space that is neither XYZ nor Lab gets as far as -7.
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    int result;
  } cases[] = {
      {"good", good, 0},
      {"nicc signature", MakeProfile("mntr", "RGB ", "XYZ ", "nicc", tags), 0},
      {"scanner with Lab and matrix tags", MakeProfile("scnr", "RGB ", "Lab ", "acsp", tags), 0},
      {"short header", std::vector<BYTE>(good.begin(), good.begin() + 100), -3},
      {"tag table past the end", bigTable, -3},
      {"tag past the end", bigTag, -3},
      {"tag offset past the end", farTag, -3},
      {"no signature", MakeProfile("mntr", "RGB ", "XYZ ", "abcd", tags), -5},
      {"output class", MakeProfile("prtr", "RGB ", "XYZ ", "acsp", tags), -6},
      {"CMYK", MakeProfile("mntr", "CMYK", "XYZ ", "acsp", tags), -6},
      {"monitor in Lab", MakeProfile("mntr", "RGB ", "Lab ", "acsp", tags), -6},
      {"other connection space", MakeProfile("scnr", "RGB ", "RGB ", "acsp", tags), -7},
      {"no gTRC", without("gTRC"), -7},
      {"no bXYZ", without("bXYZ"), -7},
      {"no white", without("wtpt"), -7},
      {"curve shorter than its count", MakeProfile("mntr", "RGB ", "XYZ ", "acsp", badCurve), -7},
  };
  for (const Case& c : cases) {
    SaveBytes(c.bytes, "f.icc");
    Transform t;
    EXPECT_EQ(LoadIccProfileTransform(&t.t, Path("f.icc").c_str()), c.result) << c.what;
    EXPECT_EQ(t.t.mode, c.result == 0 ? kTransformMatrix : kTransformUnusable) << c.what;
  }
  // No test step saves this name, so the open itself fails.
  Transform t;
  EXPECT_EQ(LoadIccProfileTransform(&t.t, Path("missing.icc").c_str()), -2);
  EXPECT_EQ(t.t.mode, kTransformUnusable);
}

TEST_F(ColourTransformTest, SrgbDescribedInD65TermsIsTheIdentity) {
  SaveBytes(MakeProfile("mntr", "RGB ", "XYZ ", "acsp", MatrixTags()), "h.icc");
  Transform t;
  ASSERT_EQ(LoadIccProfileTransform(&t.t, Path("h.icc").c_str()), 0);
  std::vector<BYTE> in;
  // Steps of 5 include 0 and 255 and give 52 levels per channel, 140608 colours.
  for (int r = 0; r < 256; r += 5)
    for (int g = 0; g < 256; g += 5)
      for (int b = 0; b < 256; b += 5) in.insert(in.end(), {BYTE(b), BYTE(g), BYTE(r)});
  std::vector<BYTE> out(in.size());
  ApplyColorTransform(&t.t, in.data(), out.data(), in.size() / 3);
  int most = 0;
  // The bytes are promoted to int before the subtraction, so a darker output gives a negative
  // difference and not a wrapped one.
  for (size_t i = 0; i < in.size(); ++i) most = std::max(most, std::abs(out[i] - in[i]));
  EXPECT_LE(most, 2);
  // Blue first in and out: a pure red stays red.
  const BYTE red[] = {0, 0, 255};
  BYTE redOut[3];
  ApplyColorTransform(&t.t, red, redOut, 1);
  EXPECT_GE(redOut[2], 253);
  EXPECT_LE(redOut[0], 2);
}

}  // namespace
}  // namespace render
