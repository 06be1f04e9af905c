// The render escape handler on a PDEV of its own whose settings a test
// scripts: the answers of the support question, the copy count, the
// technology, the application interface and its descriptors, colour and
// layout, the UI plug-in's blocks and blobs and their lock, and the bounds
// of every record.
#include "render/job/render_escape.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "compat/windows.h"
#include "render/entry/host_process.h"
#include "render/entry/render_pdev.h"
#include "render/job/job_controller.h"
#include "render/pclxl/bitmap_blt.h"
#include "render/testing/ddm_pdev_fixture.h"

namespace render {
namespace {

using Bytes = std::vector<BYTE>;

// Packs each value as the given number of bytes, lowest first: {0x1201, 2} gives 01 12. A width
// must not exceed 4, since the shift is on a DWORD.
Bytes Le(std::initializer_list<std::pair<DWORD, int>> fields) {
  Bytes b;
  for (auto [value, width] : fields)
    for (int i = 0; i < width; ++i) b.push_back(static_cast<BYTE>(value >> (8 * i)));
  return b;
}
// Copies because a field may lie at an odd offset. Neither this nor Word16 checks the range, so
// the buffer must reach past the field.
DWORD Word32(const Bytes& b, size_t at) {
  DWORD v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
WORD Word16(const Bytes& b, size_t at) { return static_cast<WORD>(b[at] | b[at + 1] << 8); }

// Runs each escape through HandleRenderEscape on a surface that leads to the fixture's PDEV, with
// the device model's answers scripted in maps. A test changes those maps or the PDEV, sends bytes
// through Esc, Query or Interface, and then looks at the result, the output bytes and the PDEV's
// fields.
class EscapeTest : public testing::DdmPdevTest {
 protected:
  EscapeTest() {
    devobj_.pdevOEM = Pdev()->Owner;
    Pdev()->Owner->RenderPdev = Pdev();
    surface_.dhpdev = reinterpret_cast<DHPDEV>(&devobj_);
    Pdev()->JobBlock = &jobBlock_;
    // These settings describe a device on which the application interface and its colour, layout
    // and accounting ids are available. Tests switch single values to take one of them away.
    Model().values = {{1333, 0}, {1358, 1}, {12, 1}, {8205, 0x02010000}, {1332, 1}, {4103, 1}, {5202, 0},
                      {16, 1},   {295, 1},  {264, 0}, {294, 0},          {321, 0},  {296, 0},   {270, 2},
                      {6, 0}};
    Model().current = {{"pfsst_FeatureSet", "KP"}, {"PDLKind", "PCL"}};
    Model().featureAttributes["Copies/*MaxValue:"] = {"999"};
    // Has to follow the model values, because the state is worked out from them. A test that
    // changes such a value, for example 8205, calls it again.
    InitAppEscapeState(Pdev());
  }
  ~EscapeTest() override {
    // The escapes allocate the blobs, so they are released here. JobBlock points at a member of
    // this fixture and is detached before that member goes away.
    FreeEscapeBlobs(Pdev()->JobResources.EscapeBlobs);
    Pdev()->JobBlock = nullptr;
  }

  // An empty input is passed as a null pointer with size 0, and so is a missing or empty output.
  // The tests use this to reach the handler's checks for absent buffers.
  LONG Esc(ULONG code, const Bytes& in, Bytes* out = nullptr) {
    return static_cast<LONG>(HandleRenderEscape(&surface_, code, static_cast<ULONG>(in.size()),
                                                in.empty() ? nullptr : const_cast<BYTE*>(in.data()),
                                                out ? static_cast<ULONG>(out->size()) : 0,
                                                out && !out->empty() ? out->data() : nullptr));
  }
  LONG Query(WORD code) { return Esc(8, Le({{code, 2}})); }
  // The input is a size word of 8, which counts itself, then the command and an id. Command 1
  // switches the interface on, 2 switches it off and 3 asks for the descriptor of the id.
  LONG Interface(WORD command, WORD id = 0, Bytes* out = nullptr) {
    return Esc(0x1071, Le({{8, 4}, {command, 2}, {id, 2}}), out);
  }
  AppEscapeState& App() { return Pdev()->JobState.AppEscape; }

  DEVOBJ devobj_{};
  SURFOBJ surface_{};
  RenderJobBlock6148 jobBlock_{};
};

// The answer is not always 0 or 1: code 17 gives the largest copy count, 999, and code 20 gives
// 0x1071. Code 0x1072 goes from 0 to 1 once the interface is on. An input shorter than the 2-byte
// code is an error, -1, which differs from the 0 of an unsupported code.
TEST_F(EscapeTest, SupportQuestionAnswersEachCode) {
  struct Case {
    WORD code;
    LONG answer;
  } cases[] = {{17, 999}, {20, 0x1071}, {19, 1}, {0x1071, 1}, {0x1072, 0}, {0x1080, 0}, {0x5001, 1},
               {0x5021, 1}, {0x5100, 1}, {0x5011, 0}, {0x5045, 0}, {9999, 0}};
  for (const Case& c : cases) EXPECT_EQ(Query(c.code), c.answer) << std::hex << c.code;
  // The application escapes answer once the interface is on.
  ASSERT_EQ(Interface(1), 1);
  EXPECT_EQ(Query(0x1072), 1);
  EXPECT_EQ(Query(0x1086), 1);
  Model().values[1333] = 1;
  Model().values[1358] = 0;
  EXPECT_EQ(Query(17), 0);
  EXPECT_EQ(Query(19), 0);
  EXPECT_EQ(Esc(8, {}), -1);
  EXPECT_EQ(Esc(8, {0x11}), -1);
}

// With the trailing marker cleared, an ordinary escape answers 0 and sets the last error, while
// the support question still gets its usual answer. The marker is put back before the fixture is
// torn down.
TEST_F(EscapeTest, DamagedPdevIsRefusedButTheSupportQuestionIsAnswered) {
  Pdev()->TrailMarker = 0;
  SetLastError(0);
  EXPECT_EQ(Esc(17, Le({{3, 4}})), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(Query(20), 0x1071);
  Pdev()->TrailMarker = kRenderPdevMarker;
}

// The count is clamped to 1 at the bottom and to the feature's maximum at the top. It is taken as
// unsigned, so 0xFFFFFFFF becomes 999 and not a negative count. The result must agree in three
// places: the PDEV, the output word and the last write to setting 12.
TEST_F(EscapeTest, CopyCountIsLimitedByTheFeaturesMaximum) {
  struct Case {
    DWORD asked;
    int32_t copies;
  } cases[] = {{0, 1}, {5000, 999}, {7, 7}, {999, 999}, {0xFFFFFFFF, 999}};
  for (const Case& c : cases) {
    Model().writes.clear();
    Bytes out(4, 0xAA);
    EXPECT_EQ(Esc(17, Le({{c.asked, 4}}), &out), 1) << c.asked;
    EXPECT_EQ(Pdev()->Copies, c.copies) << c.asked;
    EXPECT_EQ(Word32(out, 0), static_cast<DWORD>(c.copies));
    ASSERT_FALSE(Model().writes.empty());
    EXPECT_EQ(Model().writes.back(), (std::pair<WORD, int32_t>{12, c.copies}));
  }
  // Without a maximum the copies stay.
  Model().featureAttributes.erase("Copies/*MaxValue:");
  Pdev()->Copies = 4;
  EXPECT_EQ(Esc(17, Le({{20, 4}})), 1);
  EXPECT_EQ(Pdev()->Copies, 4);
  EXPECT_EQ(Esc(17, {1, 0}), -1);
  Model().values[1333] = 1;
  EXPECT_EQ(Esc(17, Le({{20, 4}})), -1);
}

// The answer is four letters and a NUL, so four bytes of output are too few. The short buffer must
// stay untouched, and the failure is 0 with a last error, not a negative result.
TEST_F(EscapeTest, TechnologyNeedsFiveBytes) {
  Bytes out(5, 0xAA);
  EXPECT_EQ(Esc(20, {}, &out), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), 5), std::string("PCL6\0", 5));
  Bytes small(4, 0xAA);
  SetLastError(0);
  EXPECT_EQ(Esc(20, {}, &small), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(small, Bytes(4, 0xAA));
}

// Each kind of bad request has its own result: -4 for a wrong size word, -1 for a short input or a
// missing output, -2 for an unknown command.
TEST_F(EscapeTest, InterfaceControlCommands) {
  EXPECT_EQ(Interface(1), 1);
  EXPECT_EQ(App().appEscapeEnabled, 1);
  EXPECT_EQ(Interface(2), 1);
  EXPECT_EQ(App().appEscapeEnabled, 0);
  EXPECT_EQ(Esc(0x1071, Le({{9, 4}, {1, 2}, {0, 2}})), -4);
  EXPECT_EQ(Esc(0x1071, Le({{8, 4}, {1, 2}})), -1);
  EXPECT_EQ(Interface(7), -2);
  Bytes out(4);
  EXPECT_EQ(Interface(0x6585, 0, &out), 1);
  EXPECT_EQ(Word32(out, 0), 0x4B505045u);
  // The word is stored lowest byte first, so the bytes have to be read backwards to spell the
  // letters.
  EXPECT_EQ(std::string(out.rbegin(), out.rend()), "KPPE");
  EXPECT_EQ(Interface(0x6585), -1);
  EXPECT_EQ(Interface(3, 0x1104), -1);
}

// A descriptor takes 18 bytes: the size word at 0, a 2-byte code at 4 and three words at 6, 10 and
// 14. An output of exactly 18 bytes is accepted whatever its size word says, here 0xAAAAAAAA, and
// that word is left alone.
TEST_F(EscapeTest, DescriptorIsWrittenFromTheTable) {
  Bytes out(18, 0xAA);
  ASSERT_EQ(Interface(3, 0x1104, &out), 1);
  EXPECT_EQ(Word16(out, 4), 0x1074);
  EXPECT_EQ(Word32(out, 6), 0x31Fu);
  EXPECT_EQ(Word32(out, 10), 0x8Bu);
  EXPECT_EQ(Word32(out, 14), 0u);
  EXPECT_EQ(Word32(out, 0), 0xAAAAAAAAu);  // the size word is the caller's

  // A larger output says 18 in its first word; a smaller one is never
  // written past its end, whatever its first word says.
  Bytes larger = Le({{18, 4}});
  larger.resize(24, 0xAA);
  ASSERT_EQ(Interface(3, 0x1101, &larger), 1);
  EXPECT_EQ(Word16(larger, 4), 0x1071);
  EXPECT_EQ(Word32(larger, 6), 0x7F8Fu);
  EXPECT_EQ(Word32(larger, 10), 0xFF00u);
  EXPECT_EQ(Word32(larger, 14), 0xFF00u);
  // The byte after the 18 is still the filler, so a larger buffer is not written beyond the
  // descriptor.
  EXPECT_EQ(larger[18], 0xAA);
  Bytes claims = Le({{18, 4}});
  claims.resize(16, 0xAA);
  const Bytes before = claims;
  // The first word claims 18 but the buffer has 16. The real size decides, and nothing is written.
  EXPECT_EQ(Interface(3, 0x1104, &claims), -4);
  EXPECT_EQ(claims, before);
  Bytes unsized(20, 0);
  EXPECT_EQ(Interface(3, 0x1104, &unsized), -4);
  Bytes any(18);
  EXPECT_EQ(Interface(3, 0x1999, &any), -3);
}

// The same id can have several table rows, and the version picks between them: 0x02010000 takes
// the 0x1102 row with flags 0x10, 0x02000000 the one with flags 0. Changing 8205 has no effect
// until the state is set up again.
TEST_F(EscapeTest, DescriptorAvailabilityFollowsVersionAndDevice) {
  DdmEscapeDescriptor d{};
  // Version 2.1 finds the first 0x1102 row, 2.0 the second.
  ASSERT_EQ(HandleDdmEscape(Pdev(), 0x1102, &d), 0);
  EXPECT_EQ(d.flags, 0x10u);
  Model().values[8205] = 0x02000000;
  InitAppEscapeState(Pdev());
  ASSERT_EQ(HandleDdmEscape(Pdev(), 0x1102, &d), 0);
  EXPECT_EQ(d.flags, 0u);
  EXPECT_EQ(HandleDdmEscape(Pdev(), 0x1103, &d), -1);  // 2.1 only
  // Without DDM 1332 the version is 2.0 whatever the protocol.
  Model().values[8205] = 0x02010000;
  Model().values[1332] = 0;
  InitAppEscapeState(Pdev());
  EXPECT_EQ(App().appEscapeVersion, 0x02000000u);
  Model().values[1332] = 1;
  InitAppEscapeState(Pdev());
  EXPECT_EQ(App().appEscapeVersion, 0x02010000u);

  struct Case {
    const char* what;
    WORD id;
    int result;
    std::function<void()> change;
  } cases[] = {
      {"colour on a colour device", 0x1103, 0, [] {}},
      {"colour on a mono device", 0x1103, -1, [this] { App().colourDevice = 0; }},
      {"colour with DDM 5202 1", 0x1103, -1, [this] { Model().values[5202] = 1; }},
      {"colour not changeable", 0x1103, -1,
       [this] { Model().featureAttributes["OutputColor/*CustomizeFlag:"] = {"NotChange"}; }},
      {"colour preconfigured", 0x1103, -1,
       [this] { Pdev()->JobControl.OutputColorPreconfigured = 1; }},
      {"image with no copy count", 0x1102, -1, [this] { Model().values[1333] = 1; }},
      {"accounting on a KP device", 0x1110, 0, [] {}},
      {"accounting on another set", 0x1116, -1,
       [this] { Model().current["pfsst_FeatureSet"] = "XY"; }},
      {"accounting on PostScript", 0x1110, -1, [this] { Model().current["PDLKind"] = "PS"; }},
      {"version outside the range", 0x1101, -1, [this] { App().appEscapeVersion = 0x03000000; }},
  };
  for (const Case& c : cases) {
    // Each case spoils one condition, asks with no descriptor so that only availability is tested,
    // and then everything is put back. InitAppEscapeState restores the colour device and the
    // version, which some cases change directly in the state.
    c.change();
    EXPECT_EQ(HandleDdmEscape(Pdev(), c.id, nullptr), c.result) << c.what;
    Model().values[5202] = 0;
    Model().values[1333] = 0;
    Model().featureAttributes.erase("OutputColor/*CustomizeFlag:");
    Model().current = {{"pfsst_FeatureSet", "KP"}, {"PDLKind", "PCL"}};
    Pdev()->JobControl.OutputColorPreconfigured = 0;
    InitAppEscapeState(Pdev());
  }
  // Layout flags lose bits 0x0C without DDM 4103.
  App().ddm4103Value = 0;
  ASSERT_EQ(HandleDdmEscape(Pdev(), 0x1104, &d), 0);
  // 0x31F without the bits 0x0C is 0x313.
  EXPECT_EQ(d.flags, 0x313u);
}

// An application escape that is unavailable answers 0 and stores nothing, either because the
// interface is off or because its id is not offered. The escapes 0x1075 and 0x1077 answer 0 even
// with the interface on.
TEST_F(EscapeTest, ApplicationEscapesNeedTheInterface) {
  EXPECT_EQ(Esc(0x1073, Le({{0x1201, 2}})), 0);
  EXPECT_EQ(App().colourOverrideOn, 0u);
  ASSERT_EQ(Interface(1), 1);
  EXPECT_EQ(Esc(0x1075, Le({{0, 4}})), 0);
  EXPECT_EQ(Esc(0x1077, Le({{0, 4}})), 0);
  App().colourDevice = 0;  // the colour escape's id is unavailable
  EXPECT_EQ(Esc(0x1073, Le({{0x1201, 2}})), 0);
}

// The support question and the escape itself must agree before and after the interface is switched
// on. A stored text starts at byte 2 of the attributes, and bit 0x01 of byte 0 is set along with
// it.
TEST_F(EscapeTest, JobAttributesGoThroughTheInterface) {
  const Bytes owner = {'a', 'l', 'i', 'c', 'e', 0};
  EXPECT_EQ(Query(0x1080), 0);
  EXPECT_EQ(Esc(0x1080, owner), 0) << "the interface is off";
  EXPECT_EQ(Pdev()->JobState.Attributes.bytes[0], 0);
  ASSERT_EQ(Interface(1), 1);
  EXPECT_EQ(Query(0x1080), 1);
  EXPECT_EQ(Esc(0x1080, owner), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Pdev()->JobState.Attributes.bytes + 2)), "alice");
  EXPECT_NE(Pdev()->JobState.Attributes.bytes[0] & 0x01, 0);
  // Another set of device features offers no accounting.
  Model().current["pfsst_FeatureSet"] = "XY";
  EXPECT_EQ(Esc(0x1081, owner), 0);
}

// Order matters here. 0x1203 is refused with -6 until 0x1201 has handed the colour to the
// application, after which 0x1203, 0x1204 and 0x1205 store 1, 2 and 0. Values on either side of
// the range, 0x1200 and 0x1206, give -3.
TEST_F(EscapeTest, ColourModeValues) {
  ASSERT_EQ(Interface(1), 1);
  EXPECT_EQ(Esc(0x1073, Le({{0x1200, 2}})), -3);
  EXPECT_EQ(Esc(0x1073, Le({{0x1206, 2}})), -3);
  EXPECT_EQ(Esc(0x1073, Le({{0x1203, 2}})), -6);  // the application does not control the colour
  EXPECT_EQ(Esc(0x1073, Le({{0x1201, 2}})), 1);
  EXPECT_EQ(App().colourOverrideOn, 1u);
  EXPECT_EQ(App().colourModeOverride, 0);
  EXPECT_EQ(Esc(0x1073, Le({{0x1204, 2}})), 1);
  EXPECT_EQ(App().colourModeOverride, 2);
  EXPECT_EQ(Esc(0x1073, Le({{0x1203, 2}})), 1);
  EXPECT_EQ(App().colourModeOverride, 1);
  EXPECT_EQ(Esc(0x1073, Le({{0x1205, 2}})), 1);
  EXPECT_EQ(App().colourModeOverride, 0);
  Pdev()->PdevFlags |= kPdevDocumentStarted;
  // Once the document has started, even switching the override on again or off is refused, and the
  // earlier choice stays.
  EXPECT_EQ(Esc(0x1073, Le({{0x1201, 2}})), -6);
  EXPECT_EQ(Esc(0x1073, Le({{0x1202, 2}})), -6);
  EXPECT_EQ(App().colourOverrideOn, 1u);
  EXPECT_EQ(Esc(0x1073, {0x01}), -1);
}

// Function 0x1301 reads the duplex setting, 0x1302 sets it, 0x1303 reads the pages per sheet and
// 0x1304 sets them. A set is only stored as an override in the application state; -1 there means
// no override.
TEST_F(EscapeTest, LayoutFunctions) {
  ASSERT_EQ(Interface(1), 1);
  auto layout = [&](WORD function, WORD value, Bytes* out = nullptr) {
    return Esc(0x1074, Le({{8, 4}, {function, 2}, {value, 2}}), out);
  };
  Bytes out(2);
  Model().values[16] = 2;
  EXPECT_EQ(layout(0x1301, 0, &out), 1);
  EXPECT_EQ(Word16(out, 0), 0x1312);
  Model().values[16] = 5;
  EXPECT_EQ(layout(0x1301, 0, &out), -1);
  EXPECT_EQ(layout(0x1301, 0), -4);
  EXPECT_EQ(layout(0x1302, 0x1312), -6);  // the device cannot print both sides
  // Bit 0x1000 of setting 6 is what lets the duplex override through. The same kind of request
  // gave -6 without it.
  Model().values[6] = 0x1000;
  EXPECT_EQ(layout(0x1302, 0x1313), 1);
  EXPECT_EQ(App().duplexOverride, 3);
  EXPECT_EQ(layout(0x1302, 0x1311), 1);
  EXPECT_EQ(App().duplexOverride, 1);
  EXPECT_EQ(layout(0x1302, 0x1314), 1);
  EXPECT_EQ(App().duplexOverride, -1);
  EXPECT_EQ(layout(0x1302, 0x1315), -5);

  Model().values[295] = 4;
  EXPECT_EQ(layout(0x1303, 0, &out), 1);
  EXPECT_EQ(Word16(out, 0), 4);
  Model().values[321] = 2;  // a poster or booklet
  EXPECT_EQ(layout(0x1303, 0, &out), 1);
  EXPECT_EQ(Word16(out, 0), 0);
  Model().values[321] = 0;
  Model().values[295] = 3;
  EXPECT_EQ(layout(0x1303, 0, &out), -1);

  struct NupCase {
    WORD value;
    LONG result;
    int16_t nup, order, orientation, layout, poster;
  } cases[] = {{2, 1, 2, 1, 1, -1, 0}, {1, 1, 1, 0, 1, -1, 0}, {16, 1, 16, 3, 1, -1, 0},
               {0, 1, -1, -1, -1, -1, -1}, {3, -5, -1, -1, -1, -1, -1}};
  // The rows build on each other. Value 0 resets all five overrides to -1, and value 3, which is
  // not offered, follows it and must leave them that way. The image order depends on the count: 0
  // for one page, 1 for two and 3 for sixteen.
  for (const NupCase& c : cases) {
    EXPECT_EQ(layout(0x1304, c.value), c.result) << c.value;
    const AppEscapeState& s = App();
    EXPECT_EQ((std::vector<int16_t>{s.nupOverride, s.imageOrderOverride, s.nupOrientationOverride,
                                    s.layoutOverride, s.posterOverride}),
              (std::vector<int16_t>{c.nup, c.order, c.orientation, c.layout, c.poster}))
        << c.value;
  }
  Model().featureAttributes["MultipleUp/*CustomizeFlag:"] = {"NotChange"};
  EXPECT_EQ(layout(0x1304, 4), -5);
  EXPECT_EQ(layout(0x1399, 0), -3);
  EXPECT_EQ(Esc(0x1074, Le({{12, 4}, {0x1302, 2}, {0x1311, 2}})), -4);
}

// A feature is locked only by the exact attribute value "NotChange" and only while the interface
// is on. Another value such as "None", or no attribute, leaves it changeable.
TEST_F(EscapeTest, FeatureChangeableOnlyWhileTheInterfaceIsOn) {
  Model().featureAttributes["MultipleUp/*CustomizeFlag:"] = {"NotChange"};
  EXPECT_EQ(IsFeatureChangeable(Pdev(), 295), 1);
  App().appEscapeEnabled = 1;
  EXPECT_EQ(IsFeatureChangeable(Pdev(), 295), 0);
  EXPECT_EQ(IsFeatureChangeable(Pdev(), 264), 1);
  Model().featureAttributes["ImageOrder/*CustomizeFlag:"] = {"None"};
  EXPECT_EQ(IsFeatureChangeable(Pdev(), 264), 1);
  Model().featureAttributes["NupOrientation/*CustomizeFlag:"] = {"NotChange"};
  EXPECT_EQ(IsFeatureChangeable(Pdev(), 294), 0);
  EXPECT_EQ(IsFeatureChangeable(Pdev(), 16), 1);
}

TEST_F(EscapeTest, OverridesAreWrittenToTheJobSettings) {
  AppEscapeState& s = App();
  // None set: only the saved values are read.
  Model().writes.clear();
  ASSERT_EQ(ApplyAppEscapeOverrides(Pdev(), &s), 0);
  EXPECT_TRUE(Model().writes.empty());
  EXPECT_EQ(s.overridesApplied, 1);
  EXPECT_EQ(s.saved[6], 2);  // the colour mode before

  s.appEscapeEnabled = 1;
  s.duplexOverride = 2;
  s.nupOverride = 4;
  s.imageOrderOverride = 3;
  s.posterOverride = 0;
  s.colourOverrideOn = 1;
  Model().featureAttributes["MultipleUp/*CustomizeFlag:"] = {"NotChange"};
  Model().writes.clear();
  // Five overrides are set, but four settings are written: the pages per sheet, setting 295, are
  // marked "NotChange" and drop out. The expected list also fixes the order of the writes.
  ASSERT_EQ(ApplyAppEscapeOverrides(Pdev(), &s), 0);
  const std::vector<std::pair<WORD, int32_t>> expected = {{16, 2}, {264, 3}, {296, 0}, {270, 0}};
  EXPECT_EQ(Model().writes, expected);
  EXPECT_EQ(ApplyAppEscapeOverrides(nullptr, &s), -1);
}

// The input is a size word followed by that many bytes. Reading back takes two steps, selector 0
// for the size and 1 for the bytes, and the output must then have exactly the blob's size: 6 bytes
// for a blob of 5 is refused.
TEST_F(EscapeTest, ApplicationBlobReplacesBlobBWithinItsInput) {
  ASSERT_EQ(Interface(1), 1);
  const EscapeBlob& blob = Pdev()->JobResources.EscapeBlobs.jobData8198;
  Bytes in = Le({{5, 4}});
  for (BYTE b : {1, 2, 3, 4, 5}) in.push_back(b);
  ASSERT_EQ(Esc(0x1078, in), 1);
  ASSERT_EQ(blob.size, 5u);
  EXPECT_EQ(Bytes(blob.data, blob.data + 5), (Bytes{1, 2, 3, 4, 5}));
  // Read back by 0x502E.
  Bytes size(4);
  EXPECT_EQ(Esc(0x502E, Le({{0, 2}}), &size), 1);
  EXPECT_EQ(Word32(size, 0), 5u);
  Bytes bytes(5);
  EXPECT_EQ(Esc(0x502E, Le({{1, 2}}), &bytes), 1);
  EXPECT_EQ(bytes, (Bytes{1, 2, 3, 4, 5}));
  Bytes wrong(6);
  EXPECT_EQ(Esc(0x502E, Le({{1, 2}}), &wrong), -1);

  // A size past the input, or of 1 to 3 bytes, drops the blob.
  Bytes past = Le({{50, 4}, {7, 4}});
  // The size says 50 but only 4 bytes follow. The call fails and the blob stored before is gone
  // too, so the blob is stored afresh before the next bad size is tried.
  EXPECT_EQ(Esc(0x1078, past), -1);
  EXPECT_EQ(blob.data, nullptr);
  ASSERT_EQ(Esc(0x1078, in), 1);
  EXPECT_EQ(Esc(0x1078, Le({{2, 4}, {0, 2}})), -1);
  EXPECT_EQ(blob.size, 0u);
  EXPECT_EQ(Esc(0x1078, Le({{0x10000, 4}})), -4);
}

// --- The UI plug-in's escapes --------------------------------------------------

TEST_F(EscapeTest, BlocksGoInAndOut) {
  // The filler bytes differ from block to block, so a block read back from the wrong place would
  // show. One byte less than the block is refused in both directions.
  Bytes devmode(kDevmodeBlockSize, 0x5A);
  ASSERT_EQ(Esc(0x5005, devmode), 1);
  Bytes back(kDevmodeBlockSize);
  ASSERT_EQ(Esc(0x5002, {}, &back), 1);
  EXPECT_EQ(back, devmode);
  EXPECT_EQ(Esc(0x5005, Bytes(kDevmodeBlockSize - 1, 1)), -1);
  Bytes small(kDevmodeBlockSize - 1);
  EXPECT_EQ(Esc(0x5002, {}, &small), -1);

  Bytes job(kJobBlockSize, 0x33);
  ASSERT_EQ(Esc(0x500B, job), 1);
  Bytes jobBack(kJobBlockSize);
  ASSERT_EQ(Esc(0x500C, {}, &jobBack), 1);
  EXPECT_EQ(jobBack, job);

  Bytes attributes(850, 0x44);
  ASSERT_EQ(Esc(0x5033, attributes), 1);
  Bytes size(4);
  EXPECT_EQ(Esc(0x5034, Le({{0, 2}}), &size), 1);
  EXPECT_EQ(Word32(size, 0), 850u);
  Bytes attributesBack(850);
  EXPECT_EQ(Esc(0x5034, Le({{1, 2}}), &attributesBack), 1);
  EXPECT_EQ(attributesBack, attributes);
  // The attributes are fixed at 850 bytes, and an output that is one byte too long is refused as
  // well.
  Bytes tooLong(851);
  EXPECT_EQ(Esc(0x5034, Le({{1, 2}}), &tooLong), -1);
}

TEST_F(EscapeTest, JobValuesGoInAndOut) {
  JobPageFlags& job = Pdev()->JobPage;
  job.physicalPageIndex = 7;
  job.pageNumber = 3;
  Pdev()->JobId = 42;
  Pdev()->JobControl.DirectFax = 1;
  struct Case {
    ULONG code;
    DWORD value;
  } reads[] = {{0x500A, 7}, {0x500D, 3}, {0x5043, 42}, {0x5009, 1}};
  for (const Case& c : reads) {
    Bytes out(4);
    EXPECT_EQ(Esc(c.code, {}, &out), 1) << std::hex << c.code;
    EXPECT_EQ(Word32(out, 0), c.value) << std::hex << c.code;
    Bytes none;
    // Without an output 0x5009 answers its value's absence with 0, where the other three report
    // -1.
    EXPECT_EQ(Esc(c.code, {}, &none), c.code == 0x5009 ? 0 : -1) << std::hex << c.code;
  }
  Bytes out(4);
  // The output receives the mode from before the change, so it reads 0 although the call has just
  // set 1. A value of 2 sets the mode back to 0.
  EXPECT_EQ(Esc(0x5040, Le({{1, 4}}), &out), 1);
  EXPECT_EQ(job.layoutSaveMode, 1u);
  EXPECT_EQ(Word32(out, 0), 0u);  // the value before
  EXPECT_EQ(Esc(0x5040, Le({{2, 4}})), 1);
  EXPECT_EQ(job.layoutSaveMode, 0u);
  EXPECT_EQ(Esc(0x5044, Le({{1, 4}})), 1);
  EXPECT_EQ(job.insertedPage, 1u);
  EXPECT_EQ(Esc(0x5044, {}, &out), 1);
  EXPECT_EQ(Word32(out, 0), 1u);
  EXPECT_EQ(Esc(0x5030, Le({{5, 4}, {0xFFFFFFFF, 4}})), 1);
  EXPECT_EQ(Pdev()->JobSettings.jobDataValue1, 5);
  EXPECT_EQ(Pdev()->JobSettings.jobDataValue2, -1);
  EXPECT_EQ(Esc(0x5030, Le({{5, 4}})), -1);
  EXPECT_EQ(Esc(0x502B, Le({{3, 4}})), 1);
  EXPECT_EQ(Pdev()->JobResources.EscapeBlobs.formStoreMode, 3);
  EXPECT_EQ(Esc(0x5011, Le({{3, 4}})), 0);
}

// The snapshot is 12 bytes: the interface switch at 0, the colour override at 4 and the colour
// mode at 8. The state is reset between the two calls, so the values checked at the end can only
// have come from the snapshot.
TEST_F(EscapeTest, SnapshotRoundTrip) {
  App().appEscapeEnabled = 1;
  App().colourOverrideOn = 1;
  App().colourModeOverride = 2;
  Bytes snapshot(12, 0xAA);
  ASSERT_EQ(Esc(0x5028, {}, &snapshot), 1);
  EXPECT_EQ(Word32(snapshot, 0), 1u);
  EXPECT_EQ(Word32(snapshot, 4), 1u);
  EXPECT_EQ(Word16(snapshot, 8), 2);
  InitAppEscapeState(Pdev());
  ASSERT_EQ(Esc(0x5029, snapshot), 1);
  EXPECT_EQ(App().appEscapeEnabled, 1);
  EXPECT_EQ(App().colourOverrideOn, 1u);
  EXPECT_EQ(App().colourModeOverride, 2);
  EXPECT_EQ(Esc(0x5029, Bytes(11)), -1);
}

// The input is an id and four margins, and they are stored with the margins first and the id last.
// Id 9 matches the model's record, so its 11 to 14 replace the 1 to 4 sent; id 8 does not match,
// and the sent values are kept, with 0xFFFF read as -1.
TEST_F(EscapeTest, MarginsTakeTheModelsWhenTheIdMatches) {
  Pdev()->JobControl.PrintMargins = PrintMarginRecord{9, 0, 11, 12, 13, 14};
  const int16_t* m = Pdev()->PageLayout.escapeMargins;
  ASSERT_EQ(Esc(0x5010, Le({{9, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}})), 1);
  EXPECT_EQ((std::vector<int16_t>(m, m + 5)), (std::vector<int16_t>{11, 12, 13, 14, 9}));
  ASSERT_EQ(Esc(0x5010, Le({{8, 2}, {1, 2}, {2, 2}, {3, 2}, {0xFFFF, 2}})), 1);
  EXPECT_EQ((std::vector<int16_t>(m, m + 5)), (std::vector<int16_t>{1, 2, 3, -1, 8}));
  EXPECT_EQ(Esc(0x5010, Bytes(9)), -1);
}

// The output word is 1 when exactly one of the two holds, a present plug-in or an open job. The
// result is -1 only when neither does.
TEST_F(EscapeTest, PresenceTest) {
  Bytes out(4);
  EXPECT_EQ(Esc(0x502A, {}, &out), -1);  // no UI plug-in, no job
  EXPECT_EQ(Word32(out, 0), 0u);
  Pdev()->JobPage.jobState = kJobOpen;
  EXPECT_EQ(Esc(0x502A, {}, &out), 1);
  EXPECT_EQ(Word32(out, 0), 1u);
  ASSERT_EQ(Esc(0x5020, {}), 1);
  EXPECT_EQ(Pdev()->JobControl.UiPluginPresent, 1);
  EXPECT_EQ(Esc(0x502A, {}, &out), 1);
  EXPECT_EQ(Word32(out, 0), 0u);
  Pdev()->JobPage.jobState = 0;
  EXPECT_EQ(Esc(0x502A, {}, &out), 1);
  EXPECT_EQ(Word32(out, 0), 1u);
}

// 300 characters are cut to 260, which leaves room for the terminator. In the second input the odd
// fifth byte is half a character and is dropped. A name that starts with NUL is refused.
TEST_F(EscapeTest, DocumentNameIsCutAndBoundedByItsInput) {
  std::u16string name(300, u'd');
  Bytes in(reinterpret_cast<const BYTE*>(name.data()), reinterpret_cast<const BYTE*>(name.data()) + 600);
  ASSERT_EQ(Esc(0x5023, in), 1);
  EXPECT_EQ(std::u16string(Pdev()->DocumentName), std::u16string(260, u'd'));
  // No NUL in the input: the name ends with the input.
  ASSERT_EQ(Esc(0x5023, Le({{'a', 2}, {'b', 2}, {'c', 1}})), 1);
  EXPECT_EQ(std::u16string(Pdev()->DocumentName), u"ab");
  EXPECT_EQ(Esc(0x5023, Le({{0, 2}, {'b', 2}})), -1);
}

// The fields lie at fixed offsets in a record of 2112 bytes. The helper writes no NUL; the zeroed
// record supplies it. The address field spans 522 to 554, 16 characters, so sixteen nines leave no
// terminator and the stored address is cut to 15.
TEST_F(EscapeTest, JobNamesAreTakenFieldByField) {
  Bytes record(2112, 0);
  auto put = [&](size_t at, const std::u16string& text) { std::memcpy(record.data() + at, text.data(), 2 * text.size()); };
  put(0, u"host");
  put(522, u"10.0.0.1");
  put(554, u"doc");
  put(1076, u"user");
  put(1590, u"printer");
  // The address field without a NUL of its own.
  put(522, std::u16string(16, u'9'));
  ASSERT_EQ(Esc(0x502C, record), 1);
  const JobNamesRecord& names = Pdev()->JobNames;
  EXPECT_EQ(std::u16string(names.hostName), u"host");
  EXPECT_EQ(std::u16string(names.hostAddress), std::u16string(15, u'9'));
  EXPECT_EQ(std::u16string(names.documentName), u"doc");
  EXPECT_EQ(std::u16string(names.userName), u"user");
  EXPECT_EQ(std::u16string(names.printerName), u"printer");
  EXPECT_EQ(Esc(0x502C, Bytes(2111)), -1);
}

TEST_F(EscapeTest, PageMarksTableIsBoundedByItsInput) {
  // Two entries of 4 bytes: (4 + 8) * 2 = 24 bytes after the header.
  Bytes in = Le({{2, 4}, {4, 4}, {0, 4}, {0, 4}, {0, 4}});
  for (int i = 0; i < 24; ++i) in.push_back(static_cast<BYTE>(i));
  ASSERT_EQ(Esc(0x5025, in), 1);
  const auto* table = reinterpret_cast<const PageMarksTable*>(Pdev()->JobResources.EscapeBlobs.pageMarks);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->count, 2u);
  EXPECT_EQ(table->entrySize, 4u);
  EXPECT_EQ(Bytes(table->data, table->data + 24), Bytes(in.begin() + 20, in.end()));
  // The second section starts after two entries of 4 bytes, and the third 4 bytes later. Both
  // pointers lead into the table's own data.
  EXPECT_EQ(table->second, table->data + 8);
  EXPECT_EQ(table->third, table->data + 12);

  struct Case {
    const char* what;
    Bytes in;
  } cases[] = {
      {"one byte short", [&] { Bytes b = in; b.pop_back(); return b; }()},
      {"a header only", Bytes(19)},
      {"a count that overflows 32 bits", Le({{0x20000000, 4}, {0xFFFFFFF8, 4}, {0, 4}, {0, 4}, {0, 4}})},
      {"the largest count and size", Le({{0xFFFFFFFF, 4}, {0xFFFFFFFF, 4}, {0, 4}, {0, 4}, {0, 4}, {0, 4}})},
  };
  // In 32 bits an entry size of 0xFFFFFFF8 plus 8 wraps to 0, so a table of 0x20000000 entries
  // would seem to need no bytes at all. The size check has to hold against such counts.
  for (const Case& c : cases) EXPECT_EQ(Esc(0x5025, c.in), -1) << c.what;
  // An empty table is a table.
  EXPECT_EQ(Esc(0x5025, Le({{0, 4}, {100, 4}, {0, 4}, {0, 4}, {0, 4}})), 1);
}

// The second store is shorter than the first, so the size shows that the old bytes are replaced
// and not added to. The last row leaves a single 9 in storeWholeJob, which the reads through
// 0x5042 below rely on.
TEST_F(EscapeTest, BlobsAreReplacedAndReadBack) {
  RenderEscapeBlobs& blobs = Pdev()->JobResources.EscapeBlobs;
  struct Case {
    ULONG code;
    EscapeBlob* blob;
  } cases[] = {{0x502D, &blobs.jobData8197}, {0x502F, &blobs.blob502F}, {0x5031, &blobs.jobData8198},
               {0x5032, &blobs.blob5032},    {0x5041, &blobs.storeWholeJob}};
  for (const Case& c : cases) {
    ASSERT_EQ(Esc(c.code, {1, 2, 3}), 1) << std::hex << c.code;
    ASSERT_EQ(c.blob->size, 3u);
    EXPECT_EQ(Bytes(c.blob->data, c.blob->data + 3), (Bytes{1, 2, 3}));
    ASSERT_EQ(Esc(c.code, {9}), 1);
    EXPECT_EQ(c.blob->size, 1u);
    EXPECT_EQ(c.blob->data[0], 9);
  }
  Bytes out(1);
  EXPECT_EQ(Esc(0x5042, Le({{1, 2}}), &out), 1);
  EXPECT_EQ(out[0], 9);
  EXPECT_EQ(Esc(0x5042, Le({{2, 2}}), &out), -1);
}

// The lock is taken for a started job and for one that is not open, but not for a job that is open
// and has not started its output.
TEST_F(EscapeTest, LockKeepsTheBlocks) {
  JobPageFlags& job = Pdev()->JobPage;
  int16_t& lock = Pdev()->JobSettings.escapeLock;
  // Open but not started: the blocks stay unlocked.
  job.jobState = kJobOpen;
  ASSERT_EQ(Esc(0x5021, Le({{0, 2}})), 1);
  EXPECT_EQ(lock, 0);
  job.jobState = kJobOpen | kJobOutputStarted;
  ASSERT_EQ(Esc(0x5021, Le({{0, 2}})), 1);
  EXPECT_EQ(lock, kEscapeLockBlocks);
  // Locked: the setting escapes answer without storing.
  struct Case {
    ULONG code;
    Bytes in;
    LONG result;
  } cases[] = {{0x5005, Bytes(kDevmodeBlockSize, 7), 1}, {0x500B, Bytes(kJobBlockSize, 7), 1},
               {0x5023, Le({{'x', 2}, {0, 2}}), 1},       {0x5025, Bytes(20), 1},
               {0x5024, Bytes(10, 1), 1},                 {0x5007, Bytes(kHeaderFooterInfoSize, 7), 1},
               {0x502D, {1}, -1}, {0x502F, {1}, -1}, {0x5031, {1}, -1}, {0x5032, {1}, -1},
               {0x5033, Bytes(850, 7), -1}, {0x5041, {1}, -1}};
  // The refused escapes come in two kinds: some answer 1 as if they had stored the data, others
  // answer -1. The result alone does not show whether data was kept, so the fields are checked
  // afterwards.
  for (const Case& c : cases) EXPECT_EQ(Esc(c.code, c.in), c.result) << std::hex << c.code;
  const RenderEscapeBlobs& blobs = Pdev()->JobResources.EscapeBlobs;
  EXPECT_EQ(Pdev()->Devmode.bytes[0], 0);
  EXPECT_EQ(jobBlock_.bytes[0], 0);
  EXPECT_EQ(Pdev()->DocumentName[0], 0);
  EXPECT_EQ(Pdev()->JobState.Attributes.bytes[0], 0);
  EXPECT_EQ(blobs.pageMarks, nullptr);
  EXPECT_EQ(blobs.headerFooterInfo, nullptr);
  EXPECT_EQ(blobs.jobData8197.data, nullptr);
  EXPECT_EQ(Pdev()->JobResources.FaxSendList, nullptr);
  // Unlocked again, explicitly.
  ASSERT_EQ(Esc(0x5021, Le({{1, 2}})), 1);
  EXPECT_EQ(lock, kEscapeLockExplicitUnlock);
  EXPECT_EQ(Esc(0x5005, Bytes(kDevmodeBlockSize, 7)), 1);
  EXPECT_EQ(Pdev()->Devmode.bytes[0], 7);
  // A job that is not open takes the lock too.
  job.jobState = 0;
  ASSERT_EQ(Esc(0x5021, Le({{0, 2}})), 1);
  // Locking again adds its bit and keeps the mark of the earlier explicit unlock.
  EXPECT_EQ(lock, kEscapeLockBlocks | kEscapeLockExplicitUnlock);
  EXPECT_EQ(Esc(0x5021, {}), -1);
  // Unlocked, a PDEV that is not the fax variant keeps no send list.
  lock = 0;
  EXPECT_EQ(Esc(0x5024, Bytes(10, 1)), 1);
  EXPECT_EQ(Pdev()->JobResources.FaxSendList, nullptr);
  EXPECT_EQ(Esc(0x5024, {}), 0);
}

TEST_F(EscapeTest, HeaderFooterPartsGoInAndOut) {
  Bytes out(kHeaderFooterInfoSize, 0xAA);
  Pdev()->JobPage.physicalPageIndex = 6;
  // The call fails, yet the output is cleared and the page number is filled from the physical page
  // index, 6. After the texts are stored, the same place holds pageNumber, 2.
  EXPECT_EQ(Esc(0x5006, {}, &out), -1);  // nothing stored yet
  EXPECT_EQ(Word32(out, 0), 0u);
  EXPECT_EQ(Word16(out, 16), 0);
  EXPECT_EQ(Word16(out, 732), 6);

  Bytes in(kHeaderFooterInfoSize, 0);
  auto put = [&](size_t at, const std::u16string& text) { std::memcpy(in.data() + at, text.data(), 2 * text.size()); };
  put(16, u"Title");
  put(144, u"Owner");
  put(734, u"Four");
  put(756, u"Five");
  ASSERT_EQ(Esc(0x5007, in), 1);
  JobSettings& s = Pdev()->JobSettings;
  s.headerFooterOn = 1;
  // 0xFFFF switches a slot off. Slot 1 belongs to the second text, so "Owner" is stored but not
  // returned; slot 3 has no text, so switching it off hides nothing. The document name comes from
  // the PDEV and not from the stored parts.
  const WORD slots[6] = {1, 0xFFFF, 3, 0xFFFF, 5, 6};
  std::memcpy(s.headerFooterSlot, slots, sizeof slots);
  std::u16string doc = u"Report";
  std::memcpy(Pdev()->DocumentName, doc.c_str(), 2 * (doc.size() + 1));
  Pdev()->JobPage.pageNumber = 2;
  ASSERT_EQ(Esc(0x5006, {}, &out), 1);
  auto text = [&](size_t at) { return std::u16string(reinterpret_cast<const char16_t*>(out.data() + at)); };
  EXPECT_EQ(Word32(out, 0), 1u);
  EXPECT_EQ(Word16(out, 4 + 2), 0xFFFF);
  EXPECT_EQ(text(16), u"Title");
  EXPECT_EQ(text(144), u"");  // slot 1 is off
  EXPECT_EQ(text(210), u"Report");
  EXPECT_EQ(text(734), u"Four");
  EXPECT_EQ(text(756), u"Five");
  EXPECT_EQ(Word16(out, 732), 2);
  EXPECT_EQ(Esc(0x5007, Bytes(kHeaderFooterInfoSize - 1)), -1);
}

// With 5163 at 0 the handler asks 5127, and the value 7 there makes it take text 5121. That text
// replaces the one given at offset 144.
TEST_F(EscapeTest, HeaderFooterTakesTheAccountUserId) {
  Model().globals["*CapSupport_VQJ:"] = "False";
  Model().values[5163] = 0;
  Model().values[5127] = 7;
  Model().texts[5121] = u"acct-user";
  Bytes in(kHeaderFooterInfoSize, 0);
  std::u16string given = u"given";
  std::memcpy(in.data() + 144, given.data(), 2 * given.size());
  ASSERT_EQ(Esc(0x5007, in), 1);
  // The pointer stays good for the second call, because the block and its parts are reused once
  // they are allocated.
  const auto* parts = reinterpret_cast<const HeaderFooterParts*>(Pdev()->JobResources.EscapeBlobs.headerFooterInfo);
  ASSERT_NE(parts, nullptr);
  ASSERT_NE(parts->parts[1], nullptr);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(parts->parts[1])), u"acct-user");
  // An empty account text keeps the given one.
  Model().texts[5121] = u"";
  ASSERT_EQ(Esc(0x5007, in), 1);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(parts->parts[1])), u"given");
}

TEST_F(EscapeTest, OverlayPageInfoOutsideAPageIsEmpty) {
  Bytes out(44, 0xAA);
  ASSERT_EQ(Esc(0x5001, {}, &out), 1);
  EXPECT_EQ(out, Bytes(44, 0));
  Bytes small(43);
  EXPECT_EQ(Esc(0x5001, {}, &small), -1);
  // The state must be fully open here, otherwise the call would answer zeros before it reaches the
  // page count of 0.
  Pdev()->JobPage.jobState = kJobOpen | kJobOutputStarted | kJobPhysicalPageOpen;
  Pdev()->JobSettings.nupCount = 0;
  EXPECT_EQ(Esc(0x5001, {}, &out), -1);
}

TEST_F(EscapeTest, OverlayPageInfoGivesTheImageableAreasInPixels) {
  Model().values[20] = 600;
  JobPageFlags& job = Pdev()->JobPage;
  JobSettings& s = Pdev()->JobSettings;
  job.jobState = kJobPageOpenBits | kJobPageDrawn;
  s.nupCount = 1;
  s.ddm1288On = 1;
  s.headerFooterOn = 1;
  PaperRecord& form = Pdev()->FormPaper;
  form.left = 18432 / 6;  // 1/6 inch: 100 pixels
  form.top = 18432 / 3;
  form.right = 18432 * 8;
  form.bottom = 18432 * 11;
  PaperRecord& media = Pdev()->MediaPaper;
  media.left = media.top = 0;
  media.right = 18432 * 8;
  media.bottom = 18432 * 10;
  Bytes out(44);
  // With one page to a sheet, the page about to be drawn makes the count 1, and 1 % 1 = 0 means
  // the sheet is full. At 600 pixels to the inch the form's bottom of 11 inches gives 6600 and the
  // media's 10 inches give 6000.
  ASSERT_EQ(Esc(0x5001, {}, &out), 1);
  // The page about to be drawn ends the sheet: the header and footer are
  // drawn now (word 2), and the watermark of this first page.
  EXPECT_EQ(Word32(out, 0), 1u);
  EXPECT_EQ(Word32(out, 4), 0u);
  EXPECT_EQ(Word32(out, 8), 1u);
  EXPECT_EQ((std::vector<DWORD>{Word32(out, 12), Word32(out, 16), Word32(out, 20), Word32(out, 24)}),
            (std::vector<DWORD>{100, 200, 4800, 6600}));
  EXPECT_EQ((std::vector<DWORD>{Word32(out, 28), Word32(out, 32), Word32(out, 36), Word32(out, 40)}),
            (std::vector<DWORD>{0, 0, 4800, 6000}));
  // A landscape page exchanges the media area's axes.
  Pdev()->PageLayout.landscape = 1;
  Pdev()->PageLayout.nupCount = 1;
  ASSERT_EQ(Esc(0x5001, {}, &out), 1);
  EXPECT_EQ((std::vector<DWORD>{Word32(out, 28), Word32(out, 32), Word32(out, 36), Word32(out, 40)}),
            (std::vector<DWORD>{0, 0, 6000, 4800}));
  // Nothing drawn yet: no overlay now.
  job.jobState &= ~kJobPageDrawn;
  ASSERT_EQ(Esc(0x5001, {}, &out), 1);
  EXPECT_EQ(Word32(out, 0), 0u);
  EXPECT_EQ(Word32(out, 8), 0u);
}

TEST_F(EscapeTest, PaperRegionIsKeptForTheProcess) {
  // The region is kept for the whole process, so it is forgotten both before the test and after
  // it, or it would carry over into other tests.
  ForgetCountryCaches();
  ASSERT_EQ(Esc(0x5100, {1}), 1);
  EXPECT_EQ(GetLocalePaperRegion(1), 1);
  ASSERT_EQ(Esc(0x5100, {2}), 1);
  EXPECT_EQ(GetLocalePaperRegion(1), 2);
  // Region 5 is accepted with 1 but not stored, so the 2 from the call before remains.
  ASSERT_EQ(Esc(0x5100, {5}), 1);
  EXPECT_EQ(GetLocalePaperRegion(1), 2);
  EXPECT_EQ(Esc(0x5100, {}), -1);
  ForgetCountryCaches();
}

// --- The JPEG checks -------------------------------------------------------------

TEST(JpegMarkersTest, ScanFindsTheFrameHeader) {
  // A frame segment of length 11, which counts its own two bytes: precision 8, a height and a
  // width of 16, then 3 components at index 9. It carries the details of one component only, so
  // the scan is expected to take the count as it stands.
  const Bytes sof = {0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x10, 0x00, 0x10, 0x03, 1, 0x11, 0};
  auto with = [](Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  struct Case {
    const char* what;
    Bytes bytes;
    int result;
    int components;
  } cases[] = {
      {"start and frame", with({0xFF, 0xD8}, sof), 0, 3},
      {"a table before the frame", with({0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x04, 1, 2}, sof), 0, 3},
      {"progressive frame", with({0xFF, 0xD8}, {0xFF, 0xC2, 0x00, 0x0B, 8, 0, 1, 0, 1, 1, 1, 0x11, 0}), 0, 1},
      {"restart markers and stuffed bytes", with({0xFF, 0xD8, 0xFF, 0xD0, 0x12, 0xFF, 0x00, 0x34}, sof), 0, 3},
      {"fill bytes", with({0xFF, 0xD8, 0xFF, 0xFF}, sof), 0, 3},
      {"start and end", {0xFF, 0xD8, 0xFF, 0xD9}, 3, 0},
      {"end only", {0xFF, 0xD9}, 2, 0},
      {"a second start", {0xFF, 0xD8, 0xFF, 0xD8, 0xFF, 0xD9}, -1, 0},
      {"a table is no frame", {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x02, 0xFF, 0xD9}, 3, 0},
      {"frame cut short", {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x10}, -1, 0},
      {"segment past the end", {0xFF, 0xD8, 0xFF, 0xE0, 0x10, 0x00, 0x01}, -1, 0},
      {"segment length below 2", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01, 0xFF, 0xD9}, -1, 0},
      {"a lone 0xFF", {0xFF, 0xD8, 0xFF}, -1, 0},
      {"nothing", {}, -1, 0},
  };
  // Result 0 means a frame was found, 3 a start and an end without a frame, 2 an end alone and -1
  // damaged data. The component count starts at 0 and must stay 0 unless a frame is found.
  for (const Case& c : cases) {
    int components = 0;
    EXPECT_EQ(ScanJpegMarkers(c.bytes.data(), &components, static_cast<DWORD>(c.bytes.size())), c.result) << c.what;
    EXPECT_EQ(components, c.components) << c.what;
  }
  EXPECT_EQ(ScanJpegMarkers(nullptr, nullptr, 4), -1);
}

// A data block: the image header at 40, the bitmap information at 72, the
// JPEG bytes at 112.
Bytes JpegBlock(int components, WORD width = 16, WORD height = 8) {
  Bytes b(112, 0);
  auto put = [&](size_t at, DWORD v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<BYTE>(v >> (8 * i));
  };
  put(40 + 12, width, 2);
  put(40 + 14, height, 2);
  put(40 + 16, 112, 4);
  put(40 + 20, 72, 4);
  put(40 + 28, 0xCC0020, 4);
  put(72, 40, 4);
  put(76, width, 4);
  put(80, height, 4);
  // The compression field of the bitmap information, 16 bytes into it; 4 is BI_JPEG.
  put(88, 4, 4);
  // 17 bytes in all, the length the test's header gives. The component count is at index 11, and
  // the high bytes of both sizes are fixed at 0, so width and height must stay below 256.
  const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0, static_cast<BYTE>(height), 0,
                      static_cast<BYTE>(width), static_cast<BYTE>(components), 1, 0x11, 0, 0xFF, 0xD9};
  b.insert(b.end(), jpeg.begin(), jpeg.end());
  return b;
}

TEST(JpegMarkersTest, AcceptableJpegIsASoundColourImage) {
  DownloadedBitmapHeader header{};
  header.imageHeaderOffset = 40;
  header.partLength = header.dataLength = 17;
  struct Case {
    const char* what;
    int result;
    void (*change)(Bytes&, DownloadedBitmapHeader&);
  } cases[] = {
      {"colour", 1, [](Bytes&, DownloadedBitmapHeader&) {}},
      {"grey", 0, [](Bytes& b, DownloadedBitmapHeader&) { b[112 + 11] = 1; }},
      {"a reserved word", 0, [](Bytes& b, DownloadedBitmapHeader&) { b[40 + 8] = 1; }},
      {"sizes that differ", 0, [](Bytes& b, DownloadedBitmapHeader&) { b[76] = 17; }},
      {"not JPEG", 0, [](Bytes& b, DownloadedBitmapHeader&) { b[88] = 0; }},
      {"rotation 45", 0, [](Bytes&, DownloadedBitmapHeader& h) { h.rotation = 45; }},
      {"rotation 270", 1, [](Bytes&, DownloadedBitmapHeader& h) { h.rotation = 270; }},
      {"header past the block", 0, [](Bytes&, DownloadedBitmapHeader& h) { h.imageHeaderOffset = 110; }},
      {"bytes past the block", 0, [](Bytes&, DownloadedBitmapHeader& h) { h.partLength = 18; }},
  };
  // Each case spoils a fresh block and header. The block is 112 + 17 = 129 bytes long, so a part
  // length of 18 ends one byte past it, and an image header at 110 leaves only 19 bytes where the
  // block gives it 32.
  for (const Case& c : cases) {
    Bytes block = JpegBlock(3);
    DownloadedBitmapHeader h = header;
    c.change(block, h);
    EXPECT_EQ(IsAcceptableJpeg(block.data(), &h, static_cast<DWORD>(block.size())), c.result) << c.what;
  }
}

}  // namespace
}  // namespace render
