#include "host/caps_walk.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compat/testing/source_tree.h"
#include "framework/model/description_cache.h"

namespace {

using compat::testing::SourceDir;

class CapsWalkTest : public ::testing::Test {
 protected:
  CapsWalkTest() {
    static int serial = 0;
    root_ = std::filesystem::temp_directory_path() /
            ("kp-caps-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    std::filesystem::remove_all(root_);
  }
  ~CapsWalkTest() override {
    std::filesystem::remove_all(root_);
    if (!extraData_.empty()) std::filesystem::remove_all(extraData_);
  }

  // A data folder of the sample with `extra` (description text) among its
  // files.
  std::filesystem::path DataWith(const std::string& extra) {
    const std::filesystem::path data = root_.parent_path() / (root_.filename().string() + "-data");
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    std::filesystem::copy(SourceDir() / "data" / "sample", data / "sample");
    std::ofstream(data / "sample" / "KPCAPS.dxdt") << extra;
    extraData_ = data;
    return data;
  }

  int Run(bool postScript, std::string& out, std::string& err, const std::filesystem::path& data = {}) {
    std::ostringstream o, e;
    const int code = kphost::RunCapsWalk(
        {root_, data.empty() ? SourceDir() / "data" : data, KP_SHEETUI_PATH, postScript}, o, e);
    Kppf::CDXDSingleton::ReleaseDescription();
    out = o.str();
    err = e.str();
    return code;
  }

  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // `want` start lines of `text` in this order, other lines between them.
  static void ExpectInOrder(const std::string& text, const std::vector<std::string>& want) {
    const std::vector<std::string> lines = Lines(text);
    size_t at = 0;
    for (const std::string& w : want) {
      while (at < lines.size() && lines[at].rfind(w, 0) != 0) ++at;
      EXPECT_LT(at, lines.size()) << "missing line, or out of order: " << w << "\nin:\n" << text;
      if (at == lines.size()) return;
      ++at;
    }
  }

  std::filesystem::path root_;
  std::filesystem::path extraData_;
};

// What the sample lacks for the bins and the single values: the input bins
// by their DEVMODE numbers, the duplex unit, a finisher and the imager.
constexpr char kCapsFeatures[] = R"(*Feature: InputBin
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Auto
    *Option: Auto
    {
        *rcNameID: RESDLL.StringRes.2040
        *DdmMap: 7
    }
    *Option: Tray1
    {
        *rcNameID: RESDLL.StringRes.2041
        *DdmMap: 1
    }
    *Option: Tray2
    {
        *rcNameID: RESDLL.StringRes.2042
        *DdmMap: 0x3
    }
}
*Feature: DuplexOption
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: True
    *Option: True
    {
    }
    *Option: False
    {
    }
}
*Feature: Finisher
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: FinisherA
    *Option: FinisherA
    {
    }
    *Option: None
    {
    }
}
*Feature: pfsst_ImagerType
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Mono
    *Option: Mono
    {
    }
    *Option: Color
    {
    }
}
)";

// Under Unidrv the sample answers papers, extents, resolutions and the
// values that need no model; it has no bins of the feature the list reads,
// no duplex unit, finisher or imager. The second round is answered from the
// entries the first wrote.
TEST_F(CapsWalkTest, UnidrvAnswersTwiceTheSecondTimeFromTheCache) {
  std::string out, err;
  ASSERT_EQ(Run(false, out, err), 0) << err;
  EXPECT_EQ(err, "");
  const std::string papers = "  DC_PAPERS (2): count 0x0004DC01, 3; list 0x0004DC01, 3: 9, 1, 8";
  const std::string names = "  DC_PAPERNAMES (16): count 0x0004DC01, 3; list 0x0004DC01, 3: \"A4\", \"Letter\", \"A3\"";
  const std::string minimum = "  DC_MINEXTENT (4): S_OK, 0x0AEA0834 (2100 x 2794 tenths of a mm)";
  ExpectInOrder(out, {
                         "core driver: Unidrv",
                         "per-user key of the printer: HKCU\\Software\\Kesto Palvane\\KP Sample\\",
                         "DevMode(OEMDM_DEFAULT): S_OK",
                         "round 1:",
                         papers + " [computed, cache entry written]",
                         "  DC_PAPERSIZE (3): count 0x0004DC01, 3; list 0x0004DC01, 3: 2100 x 2970, 2159 x 2794, "
                         "2970 x 4200 [computed, cache entry written]",
                         minimum + " [computed, cache entry written]",
                         "  DC_MAXEXTENT (5): S_OK, 0x10680B9A (2970 x 4200 tenths of a mm) [computed",
                         "  DC_BINS (6): E_NOTIMPL, not answered",
                         // The duplex unit the sample reads back from the device.
                         "  DC_DUPLEX (7): S_OK, 1 [computed, cache entry written]",
                         "  DC_ENUMRESOLUTIONS (13): count 0x0004DC01, 2; list 0x0004DC01, 2: 0 x 0, 0 x 0 [computed",
                         "  DC_TRUETYPE (15): S_OK, 7 (DCTT_BITMAP | DCTT_DOWNLOAD | DCTT_SUBDEV) [no cache entry]",
                         names + " [computed, cache entry written]",
                         "  DC_ORIENTATION (17): S_OK, 90 [no cache entry]",
                         "  DC_COLLATE (22): S_OK, 1 [no cache entry]",
                         "  DC_STAPLE (30): E_NOTIMPL, not answered",
                         "  DC_COLORDEVICE (32): E_NOTIMPL, not answered",
                         "  DC_NUP (33): count 0x0004DC01, 1; list 0x0004DC01, 1: 1 [no cache entry]",
                         "cache entries below HKCU\\Software\\Kesto Palvane\\KP Sample\\",
                         "  DC_ENUMRESOLUTIONS: Data 16 bytes, Result 2, UpdateTime ",
                         "  DC_MAXEXTENT: Result 275254170, UpdateTime ",
                         "  DC_PAPERNAMES: Data 384 bytes, Result 3, UpdateTime ",
                         "  DC_PAPERS: Data 6 bytes, Result 3, UpdateTime ",
                         "round 2:",
                         papers + " [from the cache]",
                         minimum + " [from the cache]",
                         "  DC_TRUETYPE (15): S_OK, 7 (DCTT_BITMAP | DCTT_DOWNLOAD | DCTT_SUBDEV) [no cache entry]",
                         names + " [from the cache]",
                         "cache entries below",
                         "Release: 0",
                         "DllCanUnloadNow: S_OK",
                         "FreeLibrary: freed",
                     });
  // The same entries after both rounds: nothing was computed again.
  const size_t first = out.find("cache entries below");
  const size_t second = out.find("cache entries below", first + 1);
  ASSERT_NE(second, std::string::npos) << out;
  const size_t end = out.find("Release:", second);
  EXPECT_EQ(out.substr(first, out.find("round 2:") - first), out.substr(second, end - second));
}

// With the bins, the duplex unit, a finisher and the imager described, the
// bins come with their names (cut to the 23 units of their field) and the
// values with their entries (colour has none: it is never cached).
TEST_F(CapsWalkTest, BinsAndValuesOfADescriptionThatHasThem) {
  std::string out, err;
  ASSERT_EQ(Run(false, out, err, DataWith(kCapsFeatures)), 0) << err;
  EXPECT_EQ(err, "");
  const std::string bins = "  DC_BINS (6): count 0x0004DC01, 3; list 0x0004DC01, 3: 7, 1, 3";
  const std::string names =
      "  DC_BINNAMES (12): count 0x0004DC01, 3; list 0x0004DC01, 3: \"Automatic Tray Selectio\", \"Tray 1\", "
      "\"Tray 2\"";
  ExpectInOrder(out, {
                         "round 1:",
                         bins + " [computed, cache entry written]",
                         "  DC_DUPLEX (7): S_OK, 1 [computed, cache entry written]",
                         names + " [computed, cache entry written]",
                         "  DC_STAPLE (30): S_OK, 1 [computed, cache entry written]",
                         "  DC_COLORDEVICE (32): S_OK, 0 [no cache entry]",
                         "cache entries below",
                         "  DC_BINNAMES: Data 144 bytes, Result 3, UpdateTime ",
                         "  DC_BINS: Data 6 bytes, Result 3, UpdateTime ",
                         "round 2:",
                         bins + " [from the cache]",
                         "  DC_DUPLEX (7): S_OK, 1 [from the cache]",
                         names + " [from the cache]",
                         "  DC_STAPLE (30): S_OK, 1 [from the cache]",
                         "  DC_COLORDEVICE (32): S_OK, 0 [no cache entry]",
                     });
}

// Under PostScript the plug-in answers its six indices only (the sample's
// papers are the Unidrv core's); the collate rule needs the model every
// time, so it has no entry.
TEST_F(CapsWalkTest, PostScriptAnswersItsOwnIndices) {
  for (const bool withFeatures : {false, true}) {
    SCOPED_TRACE(withFeatures ? "with the bins and values" : "the sample");
    std::string out, err;
    ASSERT_EQ(Run(true, out, err, withFeatures ? DataWith(kCapsFeatures) : std::filesystem::path()), 0) << err;
    EXPECT_EQ(err, "");
    ExpectInOrder(out, {
                           "core driver: PostScript",
                           "round 1:",
                           "  DC_PAPERS (2): E_NOTIMPL, not answered",
                           "  DC_MINEXTENT (4): E_NOTIMPL, not answered",
                           "  DC_BINS (6): E_NOTIMPL, not answered",
                           "  DC_DUPLEX (7): S_OK, 1 [computed, cache entry written]",
                           "  DC_TRUETYPE (15): E_NOTIMPL, not answered",
                           "  DC_COLLATE (22): S_OK, 0 [no cache entry]",
                           withFeatures ? "  DC_STAPLE (30): S_OK, 1 [computed, cache entry written]"
                                        : "  DC_STAPLE (30): E_NOTIMPL, not answered",
                           "  DC_COLORDEVICE (32): E_NOTIMPL, not answered",
                           "  DC_NUP (33): E_NOTIMPL, not answered",
                           "round 2:",
                           "  DC_DUPLEX (7): S_OK, 1 [from the cache]",
                           "  DC_COLLATE (22): S_OK, 0 [no cache entry]",
                       });
  }
}

TEST_F(CapsWalkTest, WithoutThePlugInItFails) {
  std::ostringstream out, err;
  EXPECT_EQ(kphost::RunCapsWalk({root_, SourceDir() / "data", "", false}, out, err), 1);
  Kppf::CDXDSingleton::ReleaseDescription();
  EXPECT_EQ(err.str(),
            "kphost: caps: the user-interface plug-in sheetui.dll that the sample driver lists is not built (this "
            "tree builds no user-interface plug-in)\n");
}

}  // namespace
