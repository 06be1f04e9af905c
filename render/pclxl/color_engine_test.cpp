/*
 * Checks the colour conversion of a job, from the arithmetic of the adjustments up to the loading
 * of an external engine. The first tests call the build and apply functions on plain values. The
 * later ones share a fixture that puts DDM numbers into a model PDEV, opens a context from them,
 * and then converts solid colours or inspects what the context holds. Spooler, modules, message
 * boxes and the colour folder are simulated, so a test decides which files and entry points exist
 * and which button the user presses. Settings that choose an adjustment, transform or engine must
 * be in the model before the context is opened.
 */
#include "render/pclxl/color_engine.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "compat/message_box.h"
#include "compat/testing/message_box.h"
#include "compat/testing/module.h"
#include "compat/testing/resource.h"
#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"
#include "render/pclxl/colour_detection.h"
#include "render/testing/ddm_pdev_fixture.h"

namespace render {
namespace {

// Each row of the expected matrix sums to k because the f terms cancel: for red, 0.7f + 0.3k +
// 0.59(k - f) + 0.11(k - f) = k. A grey therefore changes only with contrast and offset, whatever
// the saturation.
TEST(ColorAdjustmentBuild, MatrixAndOffsetFromBrightnessSaturationContrast) {
  // Expected from the adjustment's definition: contrast k, saturation
  // factor f, offset 0.5 b + (1 - k) 255.
  struct Case {
    int b, s, c;
    // Saturation maps to f with a different slope on each side of 0: -100 gives 0.5 and -50 gives
    // 0.75, while 100 gives 2. Contrast 100 gives k = 1.3, so its offset is (1 - 1.3) * 255 =
    // -76.5.
    double k, f, offset;
  } cases[] = {
      {0, 0, 0, 1, 1, 0},          {40, 0, 0, 1, 1, 20},    {-100, 0, 0, 1, 1, -50},
      {0, -100, 0, 1, 0.5, 0},     {0, 100, 0, 1, 2, 0},    {0, -50, 0, 1, 0.75, 0},
      {0, 0, 100, 1.3, 1, -76.5},  {0, 0, -100, 0.7, 1, 76.5},
      {0, 300, 0, 1, 2, 0},        {250, 0, -400, 0.7, 1, 50 + 76.5},  // clamped to -100..100
  };
  for (const Case& c : cases) {
    ColorAdjustment a{};
    BuildColorAdjustment(&a, c.b, c.s, c.c);
    const double k = c.k, f = c.f;
    const double m[9] = {0.7 * f + 0.3 * k, 0.59 * (k - f), 0.11 * (k - f), 0.3 * (k - f), 0.41 * f + 0.59 * k,
                         0.11 * (k - f),    0.3 * (k - f),  0.59 * (k - f), 0.89 * f + 0.11 * k};
    // The tolerance is one unit of 1/65536, so the builder may truncate or round the fixed-point
    // value.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(a.matrix[i], m[i] * 65536, 1.0) << c.b << " " << c.s << " " << c.c << " " << i;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a.offset[i], c.offset * 65536, 1.0) << c.b << " " << c.s << " " << c.c;
  }
  // Saturation and contrast 0: the identity.
  ColorAdjustment id{};
  BuildColorAdjustment(&id, 30, 0, 0);
  // Compared exactly, since 65536 is 1.0 without a fraction. Brightness 30 must act through the
  // offset alone and leave the matrix untouched.
  EXPECT_EQ(std::vector<int32_t>(id.matrix, id.matrix + 9),
            (std::vector<int32_t>{65536, 0, 0, 0, 65536, 0, 0, 0, 65536}));
}

// Two rows traced: pure red at saturation -100 (f = 0.5, k = 1) gives red (0.35 + 0.3) * 255 = 165
// and green and blue 0.3 * 0.5 * 255 = 38. At contrast 100 the green of {0, 128, 255} is 0.09 *
// 255 + 1.177 * 128 - 76.5 = 97, while blue comes out below 0 and is clamped.
TEST(ColorAdjustmentApply, PixelsBlueFirstClampedToBytes) {
  struct Case {
    int b, s, c;
    std::vector<BYTE> in, out;  // blue, green, red
  } cases[] = {
      {0, 0, 0, {10, 20, 30, 255, 0, 128}, {10, 20, 30, 255, 0, 128}},
      {40, 0, 0, {10, 20, 30, 250, 0, 128}, {30, 40, 50, 255, 20, 148}},
      {-100, 0, 0, {10, 20, 30, 200, 100, 60}, {0, 0, 0, 150, 50, 10}},
      // Saturation -100 on pure red: half the colour, half its grey.
      {0, -100, 0, {0, 0, 255}, {38, 38, 165}},
      // Full saturation keeps a grey as it is.
      {0, 100, 0, {90, 90, 90}, {90, 90, 90}},
      // More contrast: the colour moves away from mid grey (offset -76.5).
      {0, 0, 100, {0, 128, 255}, {0, 97, 224}},
  };
  for (const Case& c : cases) {
    ColorAdjustment a{};
    BuildColorAdjustment(&a, c.b, c.s, c.c);
    std::vector<BYTE> out(c.in.size());
    ApplyColorAdjustment(&a, c.in.data(), out.data(), c.in.size() / 3);
    // One step of difference is allowed because the exact results have fractions, such as 165.75
    // for the desaturated red.
    for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.out[i], 1) << c.b << " " << c.s << " " << c.c << " " << i;
  }
  const BYTE in[] = {1, 2, 3};
  // Starts at zero, so the comparison below passes only if the call without an adjustment really
  // wrote the pixels.
  BYTE out[3] = {};
  ApplyColorAdjustment(nullptr, in, out, 1);
  EXPECT_EQ(std::memcmp(in, out, 3), 0);
}

TEST(GreyAdjustmentBuild, GainAndOffset) {
  GreyAdjustment g{};
  // Brightness 20 adds 0.5 * 20 = 10 and contrast 100 takes off 76.5, which leaves an offset of
  // -66.5.
  BuildGreyAdjustment(&g, 20, 100);
  EXPECT_NEAR(g.gain, 1.3 * 65536, 1);
  EXPECT_NEAR(g.offset, (10 - 76.5) * 65536, 1);
  // Brightness 500 is clamped to 100 and so gives an offset of 50. Contrast 0 leaves the gain at
  // exactly 1.0.
  BuildGreyAdjustment(&g, 500, 0);
  EXPECT_EQ(g.gain, 65536);
  EXPECT_EQ(g.offset, 50 * 65536);
}

// Holds one context at a time, built from the model's DDM numbers. The baseline is colour mode
// with every other listed setting at 0, so a test names only the values it changes.
class ColorEngineTest : public testing::DdmPdevTest {
 protected:
  ColorEngineTest() {
    // Each number the tests rely on gets an explicit 0, so that a case without an entry for it
    // means "off" rather than "cannot be read".
    for (WORD id : {270, 273, 1314, 274, 275, 276, 277, 278, 279, 280, 281, 282, 283, 284, 285, 1326, 1327, 286, 287,
                    288, 1303, 1304, 1305, 291, 454, 455})
      Model().values[id] = 0;
    Model().values[270] = 2;  // colour
    Model().values[293] = 2;  // the colour settings apply
  }
  // Runs before the members are destroyed, so the simulated system is still there while the
  // context lets go of its module and transforms. A null context is accepted, which covers tests
  // that closed it themselves.
  ~ColorEngineTest() override { CloseColorEngine(&context_); }

  // Closes the previous context first, so a test can change settings and open again without
  // leaking. No resources are passed, so a warning shows the built-in text, and no printer, so an
  // engine cannot find its folder.
  int Open() {
    CloseColorEngine(&context_);
    return OpenColorEngine(&context_, Pdev(), nullptr, nullptr, nullptr);
  }
  // Converts the colours as one row, three bytes each. The buffer has room for three bytes per
  // colour whatever the result; when the colours went to grey only the first third holds output,
  // so the rest is cut off before the comparison.
  std::vector<BYTE> Solid(std::vector<BYTE> in, int kind, int* result, DWORD detection = kColourNotTested) {
    std::vector<BYTE> out(in.size());
    *result = ConvertSolidColour(context_, &detection, Pdev(), nullptr, in.data(), out.data(),
                                 static_cast<DWORD>(in.size() / 3), 1, 0, kind, 0);
    if (*result == kColoursToGrey) out.resize(in.size() / 3);
    return out;
  }
  // Writes a small RGB profile into the simulated colour folder. Its curves are linear (gamma
  // 1.0), so converting to sRGB changes mid tones visibly and a test can tell that the profile was
  // applied.
  void InstallProfile(const std::string& name) {
    cmsCIExyY white = {0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.0);
    // One curve serves all three channels. The caller still owns it after the profile is created,
    // so it is freed once, not three times.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsSetProfileVersion(p, 2.1);
    cmsUInt32Number size = 0;
    // The first save has no buffer and only reports the size; the second one fills a string of
    // that size.
    cmsSaveProfileToMem(p, nullptr, &size);
    std::string bytes(size, '\0');
    cmsSaveProfileToMem(p, bytes.data(), &size);
    cmsCloseProfile(p);
    cmsFreeToneCurve(curve);
    // Widens character by character, which is right for ASCII names only.
    const std::u16string wide(name.begin(), name.end());
    compat::testing::WriteHostFile(system_.Host(u"C:\\Windows\\System32\\spool\\drivers\\color\\" + wide), bytes);
  }

  compat::testing::TestSystem system_;
  ColorContext* context_ = nullptr;
};

// DDM 273 is a set of bits: with 1314 on, 1 asks for text, 2 for graphics and 4 for images, so 6
// builds the last two. A wanted kind still needs a value other than 0, which is why 273 = 7 alone
// builds nothing. With 1314 off the shared values count instead, and the text value in 275 has no
// effect.
TEST_F(ColorEngineTest, SettingsDecideWhatIsBuilt) {
  struct Case {
    const char* what;
    std::vector<std::pair<WORD, int>> values;
    WORD flags;
  } cases[] = {
      {"nothing asked", {}, 0},
      {"adjustment wanted but all values 0", {{1314, 1}, {273, 7}}, 0},
      {"text adjustment", {{1314, 1}, {273, 1}, {275, 10}}, kBuildTextAdjustment},
      {"text grey too", {{1314, 1}, {273, 1}, {283, 10}, {1326, 1}}, kBuildTextAdjustment | kBuildTextGrey},
      {"no grey in monochrome", {{1314, 1}, {273, 1}, {283, 10}, {1326, 1}, {270, 1}}, kBuildTextAdjustment},
      {"graphics and images", {{1314, 1}, {273, 6}, {280, 5}, {281, 5}, {1327, 1}},
       kBuildGraphicsAdjustment | kBuildGraphicsGrey | kBuildImageAdjustment},
      {"per-kind values unused when shared", {{273, 1}, {275, 10}}, 0},
      {"shared", {{273, 4}, {278, -20}, {1327, 1}}, kBuildSharedAdjustment | kBuildSharedGrey},
      {"monitor", {{286, 1}, {287, 1}, {288, 3}}, kBuildMonitorTransform},
      {"monitor index out of range", {{286, 1}, {287, 6}, {288, 3}}, 0},
      {"engine", {{291, 3}}, kBuildColorEngine},
  };
  for (const Case& c : cases) {
    for (const auto& [id, v] : c.values) Model().values[id] = v;
    ColorSettings settings;
    EXPECT_EQ(BuildColorSettings(Pdev(), &settings), c.flags) << c.what;
    // Puts back the fixture's baseline, 2 for the mode and 0 for the rest; otherwise a case would
    // inherit the settings of the one before.
    for (const auto& [id, v] : c.values) Model().values[id] = id == 270 ? 2 : 0;
  }
}

TEST_F(ColorEngineTest, MonitorTransformOnlyForAUsableWhitePoint) {
  Model().values[286] = 1;
  Model().values[288] = 3;
  Model().values[287] = 3;  // white point 0
  ASSERT_EQ(Open(), 0);
  // An unusable white point is not an error: opening succeeds and the transform is simply left
  // out.
  EXPECT_EQ(context_->monitor, nullptr);
  Model().values[287] = 2;
  ASSERT_EQ(Open(), 0);
  ASSERT_NE(context_->monitor, nullptr);
  // 9300 K: a graphics colour goes through the transform.
  int result = 0;
  const std::vector<BYTE> out = Solid({255, 255, 247}, kColourObjectGraphics, &result);
  EXPECT_EQ(result, kColoursKept);
  // Byte 2 is red, as blue comes first. The bluish 9300 K white pulls it down from 247 to below
  // 240.
  EXPECT_LT(out[2], 240);
  // Tested for equality, so no other step may be set for graphics.
  EXPECT_EQ(context_->graphicsSteps, kStepMonitor);
}

// Each row isolates one rule, often beside a twin that differs in a single setting. In the last
// row brightness 40 adds 0.5 * 40 = 20 to the grey byte, so 100 becomes 120; the monochrome row
// shows that {255, 255, 254}, one step from white, already turns black.
TEST_F(ColorEngineTest, SolidColourRules) {
  struct Case {
    const char* what;
    std::vector<std::pair<WORD, int>> values;
    int kind;
    std::vector<BYTE> in;
    int result;
    std::vector<BYTE> out;
    // By default the page test has given no answer, so the conversion must examine the colours
    // itself. The kGreyExact row shows the opposite: an earlier grey result sends {200, 201, 200}
    // as grey although its bytes differ.
    DWORD detection = kColourNotTested;
  } cases[] = {
      {"nothing applies", {}, kColourObjectText, {1, 2, 3}, kColoursKept, {1, 2, 3}},
      {"neutral graphics go grey", {{455, 2}}, kColourObjectGraphics, {200, 200, 200}, kColoursToGrey, {200}},
      {"a colour is not grey", {{455, 2}}, kColourObjectGraphics, {200, 201, 200}, kColoursKept, {200, 201, 200}},
      {"detection calls it grey", {{455, 2}}, kColourObjectGraphics, {200, 201, 200}, kColoursToGrey, {200},
       kGreyExact},
      {"switch of the other kind", {{455, 2}}, kColourObjectText, {200, 200, 200}, kColoursKept, {200, 200, 200}},
      {"no grey in monochrome", {{455, 3}, {270, 1}}, kColourObjectText, {200, 200, 200}, kColoursKept,
       {200, 200, 200}},
      {"monochrome black", {{454, 3}, {270, 1}}, kColourObjectText, {255, 255, 254, 255, 255, 255}, kColoursKept,
       {0, 0, 0, 255, 255, 255}},
      {"black only in monochrome", {{454, 3}}, kColourObjectText, {255, 255, 254}, kColoursKept, {255, 255, 254}},
      {"text adjustment", {{1314, 1}, {273, 1}, {275, 40}}, kColourObjectText, {10, 20, 30}, kColoursKept,
       {30, 40, 50}},
      {"graphics keep theirs", {{1314, 1}, {273, 1}, {275, 40}}, kColourObjectGraphics, {10, 20, 30}, kColoursKept,
       {10, 20, 30}},
      {"grey adjustment after grey", {{1314, 1}, {273, 2}, {276, 40}, {1327, 1}, {455, 2}}, kColourObjectGraphics,
       {100, 100, 100}, kColoursToGrey, {120}},
  };
  for (const Case& c : cases) {
    for (const auto& [id, v] : c.values) Model().values[id] = v;
    // Adjustments are built when the context is opened, so every case needs a fresh one after its
    // values are set.
    ASSERT_EQ(Open(), 0) << c.what;
    int result = 0;
    EXPECT_EQ(Solid(c.in, c.kind, &result, c.detection), c.out) << c.what;
    EXPECT_EQ(result, c.result) << c.what;
    for (const auto& [id, v] : c.values) Model().values[id] = id == 270 ? 2 : 0;
  }
}

TEST_F(ColorEngineTest, OverlayDrawingBypassesTheConversion) {
  Model().values[1314] = 1;
  Model().values[273] = 1;
  Model().values[275] = 40;
  ASSERT_EQ(Open(), 0);
  // Set after opening, so the context already holds a text adjustment that would add 20 to each
  // byte. Unchanged pixels and empty steps show that the overlay alone turns it off.
  Pdev()->JobPage.headerFooterOverlay = 1;
  int result = 0;
  EXPECT_EQ(Solid({10, 20, 30}, kColourObjectText, &result), (std::vector<BYTE>{10, 20, 30}));
  EXPECT_EQ(context_->textSteps, 0);
}

TEST_F(ColorEngineTest, SolidColourArguments) {
  ASSERT_EQ(Open(), 0);
  BYTE in[3] = {}, out[3] = {};
  EXPECT_EQ(ConvertSolidColour(context_, nullptr, Pdev(), nullptr, in, out, 1, 1, 0, 2, 0), -1);
  // 65536 is one above the limit. The buffers hold a single colour, so the size has to be refused
  // before pixels are touched.
  EXPECT_EQ(ConvertSolidColour(context_, nullptr, Pdev(), nullptr, in, out, 65536, 1, 0, 0, 0), -5);
  EXPECT_EQ(ConvertSolidColour(context_, nullptr, nullptr, nullptr, in, out, 1, 1, 0, 0, 0), -1);
}

TEST_F(ColorEngineTest, ProfilesFromTheColourFolder) {
  InstallProfile("monitor.icc");
  Model().values[286] = 2;
  Model().values[1303] = 1;
  Model().values[1304] = 1;
  Model().values[1305] = 1;
  Model().texts[1832] = u"monitor.icc";
  ASSERT_EQ(Open(), 0);
  ASSERT_NE(context_->vectorProfile, nullptr);
  // Both pointers name the same transform, so closing has to recognise the sharing and must not
  // free it through each pointer.
  EXPECT_EQ(context_->imageProfile, context_->vectorProfile) << "images share the first profile";
  EXPECT_TRUE(system_->messageBoxes().Shown().empty());
  // Linear curves: a mid grey is lightened into sRGB.
  int result = 0;
  const std::vector<BYTE> out = Solid({128, 128, 128}, kColourObjectText, &result);
  // 128 / 255 is 0.502 in linear light, which the sRGB curve turns into about 0.737, or 188 of
  // 255.
  EXPECT_NEAR(out[0], 188, 2);
  EXPECT_EQ(CloseColorEngine(&context_), 0) << "the shared transform is freed once";
  EXPECT_EQ(context_, nullptr);
  EXPECT_EQ(CloseColorEngine(&context_), 0);
  // The cast picks the overload: a bare nullptr would fit the RenderPdev version just as well.
  EXPECT_EQ(CloseColorEngine(static_cast<ColorContext**>(nullptr)), -1);
}

// The first profile is usable and 1305 stays 0, so images depend on the second one, which fails in
// every row. OK keeps the context with the first profile only; Cancel gives -4 and leaves no
// context.
TEST_F(ColorEngineTest, UnusableProfileAsksOnce) {
  InstallProfile("monitor.icc");
  Model().values[286] = 2;
  Model().values[1303] = 1;
  Model().values[1304] = 1;
  Model().texts[1832] = u"monitor.icc";
  struct Case {
    const char* what;
    std::u16string second;
    int button;
    int result;
  } cases[] = {
      {"missing, OK", u"missing.icc", IDOK, 0},
      {"missing, Cancel", u"missing.icc", IDCANCEL, -4},
      {"a path outside the folders", u"..\\..\\x.icc", IDOK, 0},
      {"a drive", u"C:x.icc", IDCANCEL, -4},
  };
  for (const Case& c : cases) {
    Model().texts[1833] = c.second;
    // Drops the boxes of the previous case, so the count below covers this opening alone.
    system_->messageBoxes().Clear();
    system_->messageBoxes().QueueReply(c.button);
    EXPECT_EQ(Open(), c.result) << c.what;
    const auto shown = system_->messageBoxes().Shown();
    // Must stop the test on a mismatch, because the next lines read the first entry.
    ASSERT_EQ(shown.size(), 1u) << c.what;
    EXPECT_EQ(shown[0].type, UINT{MB_ICONINFORMATION | MB_OKCANCEL});
    // Without the package's strings the built-in text is shown.
    EXPECT_EQ(shown[0].text, u"ICC Profile cannot be used. \nDocuments will be printed without color correction.");
    if (c.result == 0) {
      ASSERT_NE(context_, nullptr);
      EXPECT_NE(context_->vectorProfile, nullptr);
      EXPECT_EQ(context_->imageProfile, nullptr) << "images go uncorrected";
    } else {
      EXPECT_EQ(context_, nullptr) << c.what;
    }
  }
  // The first profile failing: the second is not tried.
  Model().texts[1832] = u"gone.icc";
  // This profile is installed and would load, so a null image profile shows that the failure of
  // the first one ended the attempt.
  Model().texts[1833] = u"monitor.icc";
  system_->messageBoxes().Clear();
  system_->messageBoxes().QueueReply(IDOK);
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(system_->messageBoxes().Shown().size(), 1u);
  EXPECT_EQ(context_->vectorProfile, nullptr);
  EXPECT_EQ(context_->imageProfile, nullptr);
}

// A stand-in interface library: what the plug-in calls, in order.
std::vector<std::string>* g_engineCalls = nullptr;
// Returns a handle other than 0, since 0 in the context means that no engine is in use. The fakes
// write through g_engineCalls unchecked, so a test must point it at a live vector before an engine
// is loaded or released.
uintptr_t FakeLoad(const char* path) {
  g_engineCalls->push_back(std::string("load ") + path);
  return 77;
}
int FakeFree(uintptr_t h) {
  g_engineCalls->push_back("free " + std::to_string(h));
  return 0;
}
int FakeDelete(uintptr_t h) {
  g_engineCalls->push_back("delete " + std::to_string(h));
  return 0;
}
// These four record nothing; the tests need them only as addresses that complete the table of
// entry points.
int FakeBegin(uintptr_t, int, int) { return 0; }
int FakeParam(uintptr_t, const BYTE*, int, int) { return 0; }
int FakeEnd(uintptr_t) { return 0; }
int FakeConvert(uintptr_t, const BYTE*, BYTE*, int, int) { return 0; }

TEST_F(ColorEngineTest, EngineNeedsAllSevenEntryPoints) {
  std::vector<std::string> calls;
  g_engineCalls = &calls;
  Model().globals["*RMTmqIFDLL:"] = "kptmqif.dll";
  Model().globals["*RMTmqDLL:"] = "kptmq.dll";
  Model().values[291] = 1;
  compat::ModuleExports exports = {
      {"TmqLib_LoadTmqLib32", compat::ExportOf(&FakeLoad)},
      {"TmqLib_FreeTmqLib32", compat::ExportOf(&FakeFree)},
      {"TmqLib_CreateParam_Begin32", compat::ExportOf(&FakeBegin)},
      {"TmqLib_CreateParam32", compat::ExportOf(&FakeParam)},
      {"TmqLib_CreateParam_End32", compat::ExportOf(&FakeEnd)},
      {"TmqLib_DeleteParam32", compat::ExportOf(&FakeDelete)},
  };
  // Six of seven: the library is loaded, the engine never.
  system_->modules().AddFakeModule("kptmqif.dll", exports);
  // A missing entry point does not fail the job: opening returns 0, shows no warning and leaves
  // the engine at 0, while the library stays loaded until the context is closed.
  ASSERT_EQ(Open(), 0);
  EXPECT_NE(context_->engineModule, nullptr);
  EXPECT_EQ(context_->engine, 0u);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(system_->messageBoxes().Shown().empty());
  EXPECT_EQ(CloseColorEngine(&context_), 0);
  EXPECT_TRUE(calls.empty()) << "no engine to free";
  // All seven, but no printer to find the driver folder by: no engine.
  exports["TmqLib_ColorConvert32"] = compat::ExportOf(&FakeConvert);
  system_->modules().AddFakeModule("kptmqif.dll", exports);
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(context_->engine, 0u);
  EXPECT_NE(context_->entries.convert, nullptr);
  // An engine in use is released with its parameters first.
  context_->engine = 77;
  EXPECT_EQ(CloseColorEngine(&context_), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"delete 77", "free 77"}));
  // No engine mode: nothing is loaded.
  Model().values[291] = 0;
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(context_->engineModule, nullptr);
  g_engineCalls = nullptr;
}

TEST_F(ColorEngineTest, TheEngineIsLoadedFromTheDriverFolder) {
  std::vector<std::string> calls;
  g_engineCalls = &calls;
  Model().globals["*RMTmqIFDLL:"] = "kptmqif.dll";
  Model().globals["*RMTmqDLL:"] = "kptmq.dll";
  Model().values[291] = 2;
  system_->modules().AddFakeModule(
      "kptmqif.dll", compat::ModuleExports{{"TmqLib_LoadTmqLib32", compat::ExportOf(&FakeLoad)},
                                           {"TmqLib_FreeTmqLib32", compat::ExportOf(&FakeFree)},
                                           {"TmqLib_CreateParam_Begin32", compat::ExportOf(&FakeBegin)},
                                           {"TmqLib_CreateParam32", compat::ExportOf(&FakeParam)},
                                           {"TmqLib_CreateParam_End32", compat::ExportOf(&FakeEnd)},
                                           {"TmqLib_DeleteParam32", compat::ExportOf(&FakeDelete)},
                                           {"TmqLib_ColorConvert32", compat::ExportOf(&FakeConvert)}});
  compat::SpoolerDriver driver;
  driver.name = u"Colour Driver";
  driver.driverPath = u"UNIDRV.DLL";
  ASSERT_TRUE(system_->spooler().AddDriver(driver));
  compat::SpoolerPrinter p;
  p.name = u"Colour Printer";
  p.driverName = driver.name;
  ASSERT_TRUE(system_->spooler().AddPrinter(p));
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(p.name.data(), &printer, &defaults));

  // Called directly because Open() passes no printer, and the driver folder is found through the
  // printer.
  ASSERT_EQ(OpenColorEngine(&context_, Pdev(), nullptr, nullptr, printer), 0);
  const std::u16string folder = system_->driverDirectory();
  // The engine gets a full path in narrow characters: the driver folder, a backslash and the name
  // from the model's globals.
  const std::string expected = "load " + std::string(folder.begin(), folder.end()) + "\\kptmq.dll";
  EXPECT_EQ(calls, (std::vector<std::string>{expected}));
  EXPECT_EQ(context_->engine, 77u);
  EXPECT_TRUE(system_->messageBoxes().Shown().empty());
  // Opened again with the engine in use: it is not loaded a second time.
  const uintptr_t engine = context_->engine;
  ColorSettings settings;
  // Binds the same context a second time. The handle already in it must survive, and the call list
  // must not grow.
  ASSERT_EQ(ColorEngineBinding(Pdev(), BuildColorSettings(Pdev(), &settings), context_, settings, printer), 0);
  EXPECT_EQ(context_->engine, engine);
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(CloseColorEngine(&context_), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{expected, "delete 77", "free 77"}));

  // An engine name with a folder is not looked for anywhere.
  calls.clear();
  Model().globals["*RMTmqDLL:"] = "..\\kptmq.dll";
  // The rejected name is treated like an absent engine: the job opens normally, without a load
  // call.
  ASSERT_EQ(OpenColorEngine(&context_, Pdev(), nullptr, nullptr, printer), 0);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(context_->engine, 0u);
  CloseColorEngine(&context_);
  ClosePrinter(printer);
  g_engineCalls = nullptr;
}

// String 4089 is the caption and 4090 the format whose %1 takes the file name. One module has both
// and the other only the caption, so the two lookups are shown to fall back independently.
TEST_F(ColorEngineTest, TheWarningNamesTheProfileWithThePackagesTexts) {
  std::string error;
  ASSERT_TRUE(compat::AddFakeResourceModule(system_->modules(), u"C:\\Windows\\System32\\kpcolour.dll",
                                            "KPRESOURCE 1\nSTRINGTABLE\n4089 \"Color Profile\"\n"
                                            "4090 \"The color profile %1 cannot be used.\"\nEND\n",
                                            error))
      << error;
  ASSERT_TRUE(compat::AddFakeResourceModule(system_->modules(), u"C:\\Windows\\System32\\kpnoformat.dll",
                                            "KPRESOURCE 1\nSTRINGTABLE\n4089 \"Color Profile\"\nEND\n", error))
      << error;
  HMODULE strings = LoadLibraryW(u"C:\\Windows\\System32\\kpcolour.dll");
  HMODULE captionOnly = LoadLibraryW(u"C:\\Windows\\System32\\kpnoformat.dll");
  ASSERT_NE(strings, nullptr);
  ASSERT_NE(captionOnly, nullptr);
  const std::u16string fallback =
      u"ICC Profile cannot be used. \nDocuments will be printed without color correction.";
  struct Case {
    const char* what;
    HMODULE resources;
    const WCHAR* file;
    int button;
    std::u16string text, caption;
    int result;
  } cases[] = {
      {"the name after its last backslash", strings, u"C:\\Profiles\\sub\\monitor.icc", IDOK,
       u"The color profile monitor.icc cannot be used.", u"Color Profile", 0},
      {"a bare name, Cancel", strings, u"scanner.icc", IDCANCEL, u"The color profile scanner.icc cannot be used.",
       u"Color Profile", -4},
      {"no file name", strings, u"", IDOK, fallback, u"Color Profile", 0},
      {"no format string", captionOnly, u"monitor.icc", IDCANCEL, fallback, u"Color Profile", -3},
      {"no strings at all", nullptr, u"monitor.icc", IDOK, fallback, u"", 0},
  };
  for (const Case& c : cases) {
    system_->messageBoxes().Clear();
    system_->messageBoxes().QueueReply(c.button);
    // For rows that end in OK, -4 goes in and 0 must come back; for Cancel rows the expected
    // result is itself the error passed in, so -3 and -4 must both return unchanged.
    EXPECT_EQ(ShowProfileWarning(c.resources, c.file, c.result == 0 ? -4 : c.result), c.result) << c.what;
    const auto shown = system_->messageBoxes().Shown();
    ASSERT_EQ(shown.size(), 1u) << c.what;
    EXPECT_EQ(shown[0].text, c.text) << c.what;
    EXPECT_EQ(shown[0].caption, c.caption) << c.what;
    EXPECT_EQ(shown[0].type, UINT{MB_ICONINFORMATION | MB_OKCANCEL}) << c.what;
  }
  // A profile that fails at the job's start shows the package's text.
  InstallProfile("monitor.icc");
  Model().values[286] = 2;
  Model().values[1303] = 1;
  Model().texts[1832] = u"gone.icc";
  system_->messageBoxes().Clear();
  system_->messageBoxes().QueueReply(IDOK);
  // Needed here because the next call bypasses Open(), which would otherwise close the old
  // context.
  CloseColorEngine(&context_);
  ASSERT_EQ(OpenColorEngine(&context_, Pdev(), nullptr, strings, nullptr), 0);
  ASSERT_EQ(system_->messageBoxes().Shown().size(), 1u);
  // Shows that the resources given at opening reach the warning, together with the profile name
  // from DDM 1832.
  EXPECT_EQ(system_->messageBoxes().Shown()[0].text, u"The color profile gone.icc cannot be used.");
  FreeLibrary(strings);
  FreeLibrary(captionOnly);
}

}  // namespace
}  // namespace render
