/*
 * Runs the whole capability walk in temporary folders and checks its printed text, for both core
 * drivers, for changed model data and for a missing plug-in. The fixture gives each test a root
 * folder of its own; Run calls the walk and collects both streams, and ExpectInOrder looks for the
 * wanted lines from top to bottom. The tests tell computed answers from cached ones by the
 * bracketed note at the end of a line, so many expected strings are kept without it and completed
 * for each round.
 */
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

// Owns the folders on disk: whatever a test makes below `root_` or in `extraData_` is removed with
// the fixture, also after a failed assertion.
class CapsWalkTest : public ::testing::Test {
 protected:
  CapsWalkTest() {
    // GoogleTest makes a new fixture object for each test, so the counter has to be static to tell
    // the tests of one process apart; the process id does the same for test programs running side
    // by side.
    static int serial = 0;
    root_ = std::filesystem::temp_directory_path() /
            ("kp-caps-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    std::filesystem::remove_all(root_);
  }
  ~CapsWalkTest() override {
    std::filesystem::remove_all(root_);
    // The extra data folder lies beside the root, not inside it, so removing the root does not
    // take it along. It stays empty for tests that never call DataWith.
    if (!extraData_.empty()) std::filesystem::remove_all(extraData_);
  }

  // A data folder of the sample with `extra` (description text) among its
  // files.
  std::filesystem::path DataWith(const std::string& extra) {
    const std::filesystem::path data = root_.parent_path() / (root_.filename().string() + "-data");
    // Cleared first because copy reports an error when a target file already exists.
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    std::filesystem::copy(SourceDir() / "data" / "sample", data / "sample");
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before any run reads it.
    std::ofstream(data / "sample" / "KPCAPS.dxdt") << extra;
    extraData_ = data;
    return data;
  }

  // An empty `data` path means the source tree's own sample.
  int Run(bool postScript, std::string& out, std::string& err, const std::filesystem::path& data = {}) {
    std::ostringstream o, e;
    // The options are filled by position: root, data, plug-in, then the choice of PostScript. A
    // new field in the middle of CapsWalkOptions would shift them.
    const int code = kphost::RunCapsWalk(
        {root_, data.empty() ? SourceDir() / "data" : data, KP_SHEETUI_PATH, postScript}, o, e);
    // The description is held by a singleton that outlives the call; it is released so that a
    // later run with other data does not start from this one's.
    Kppf::CDXDSingleton::ReleaseDescription();
    out = o.str();
    err = e.str();
    return code;
  }

  // Splits at line feeds and drops them; a line feed at the very end adds no empty line.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // `want` start lines of `text` in this order, other lines between them.
  static void ExpectInOrder(const std::string& text, const std::vector<std::string>& want) {
    // Lines are compared by their beginning, so an expectation may stop before a part that varies,
    // such as a time or the rest of a key path.
    const std::vector<std::string> lines = Lines(text);
    size_t at = 0;
    for (const std::string& w : want) {
      while (at < lines.size() && lines[at].rfind(w, 0) != 0) ++at;
      EXPECT_LT(at, lines.size()) << "missing line, or out of order: " << w << "\nin:\n" << text;
      // Stops at the first line not found: the search has used up the text, so every later one
      // would fail too.
      if (at == lines.size()) return;
      // Steps past the line just matched, so that a text wanted twice, such as "cache entries
      // below", must really appear twice.
      ++at;
    }
  }

  std::filesystem::path root_;
  std::filesystem::path extraData_;
};

// The sample with a stapling finisher installed and a monochrome imager
// (a later default replaces the sample's).
constexpr char kFinisherAndMono[] = R"(*Feature: Finisher
{
    *DefaultOption: BFinisher
}
*Feature: pfsst_ImagerType
{
    *DefaultOption: Mono
    *Option: Mono
    {
    }
}
)";

// Under Unidrv the sample answers every capability: its papers and custom
// size, the extents of its fixed papers, its trays by their DEVMODE numbers
// (names cut to the 23 units of their field), its resolutions, the duplex
// unit, no finisher, a colour imager, and the values that need no model.
// The second round is answered from the entries the first wrote.
TEST_F(CapsWalkTest, UnidrvAnswersTwiceTheSecondTimeFromTheCache) {
  std::string out, err;
  // An assertion and not an expectation, since the checks below mean nothing when the walk has
  // failed.
  ASSERT_EQ(Run(false, out, err), 0) << err;
  EXPECT_EQ(err, "");
  // The text ends before the bracketed note, so that the same answer can be required in both
  // rounds, with "computed" in the first and "from the cache" in the second.
  const std::string papers = "  DC_PAPERS (2): count 0x0004DC01, 4; list 0x0004DC01, 4: 9, 1, 8, 256";
  const std::string names =
      "  DC_PAPERNAMES (16): count 0x0004DC01, 4; list 0x0004DC01, 4: \"A4\", \"Letter\", \"A3\", \"Custom Size\"";
  // The two halves come from different papers: 2100 is the width of A4 and 2794 the height of
  // Letter. The custom size of 2000 x 3000 is narrower but does not count.
  const std::string minimum = "  DC_MINEXTENT (4): S_OK, 0x0AEA0834 (2100 x 2794 tenths of a mm)";
  const std::string bins = "  DC_BINS (6): count 0x0004DC01, 4; list 0x0004DC01, 4: 7, 257, 258, 4";
  // The first name is cut to 23 characters, which with the terminator fill the 24 units of a
  // 48-byte field.
  const std::string binNames =
      "  DC_BINNAMES (12): count 0x0004DC01, 4; list 0x0004DC01, 4: \"Automatic Tray Selectio\", \"Tray 1\", "
      "\"Tray 2\", \"Multi-Purpose Tray\"";
  const std::string resolutions =
      "  DC_ENUMRESOLUTIONS (13): count 0x0004DC01, 2; list 0x0004DC01, 2: 600 x 600, 1200 x 1200";
  // The numbers can be checked by hand. Four tray names of 48 bytes make the 192 bytes of data,
  // four paper names of 128 bytes make 512, and the minimum extent is stored as 2794 * 65536 +
  // 2100 = 183109684. The entries are listed by name, not in the order of the questions.
  ExpectInOrder(out, {
                         "core driver: Unidrv",
                         "per-user key of the printer: HKCU\\Software\\Kesto Palvane\\KP Sample\\",
                         "DevMode(OEMDM_DEFAULT): S_OK",
                         "round 1:",
                         papers + " [computed, cache entry written]",
                         "  DC_PAPERSIZE (3): count 0x0004DC01, 4; list 0x0004DC01, 4: 2100 x 2970, 2159 x 2794, "
                         "2970 x 4200, 2000 x 3000 [computed, cache entry written]",
                         minimum + " [computed, cache entry written]",
                         "  DC_MAXEXTENT (5): S_OK, 0x10680B9A (2970 x 4200 tenths of a mm) [computed",
                         bins + " [computed, cache entry written]",
                         "  DC_DUPLEX (7): S_OK, 1 [computed, cache entry written]",
                         binNames + " [computed, cache entry written]",
                         resolutions + " [computed, cache entry written]",
                         "  DC_TRUETYPE (15): S_OK, 7 (DCTT_BITMAP | DCTT_DOWNLOAD | DCTT_SUBDEV) [no cache entry]",
                         names + " [computed, cache entry written]",
                         "  DC_ORIENTATION (17): S_OK, 90 [no cache entry]",
                         "  DC_COLLATE (22): S_OK, 1 [no cache entry]",
                         "  DC_STAPLE (30): S_OK, 0 [computed, cache entry written]",
                         "  DC_COLORDEVICE (32): S_OK, 1 [no cache entry]",
                         "  DC_NUP (33): count 0x0004DC01, 1; list 0x0004DC01, 1: 1 [no cache entry]",
                         "cache entries below HKCU\\Software\\Kesto Palvane\\KP Sample\\",
                         "  DC_BINNAMES: Data 192 bytes, Result 4, UpdateTime ",
                         "  DC_BINS: Data 8 bytes, Result 4, UpdateTime ",
                         "  DC_DUPLEX: Result 1, UpdateTime ",
                         "  DC_ENUMRESOLUTIONS: Data 16 bytes, Result 2, UpdateTime ",
                         "  DC_MAXEXTENT: Result 275254170, UpdateTime ",
                         "  DC_MINEXTENT: Result 183109684, UpdateTime ",
                         "  DC_PAPERNAMES: Data 512 bytes, Result 4, UpdateTime ",
                         "  DC_PAPERS: Data 8 bytes, Result 4, UpdateTime ",
                         "  DC_PAPERSIZE: Data 32 bytes, Result 4, UpdateTime ",
                         "  DC_STAPLE: Result 0, UpdateTime ",
                         "round 2:",
                         papers + " [from the cache]",
                         minimum + " [from the cache]",
                         bins + " [from the cache]",
                         "  DC_DUPLEX (7): S_OK, 1 [from the cache]",
                         binNames + " [from the cache]",
                         resolutions + " [from the cache]",
                         "  DC_TRUETYPE (15): S_OK, 7 (DCTT_BITMAP | DCTT_DOWNLOAD | DCTT_SUBDEV) [no cache entry]",
                         names + " [from the cache]",
                         "  DC_STAPLE (30): S_OK, 0 [from the cache]",
                         "  DC_COLORDEVICE (32): S_OK, 1 [no cache entry]",
                         "cache entries below",
                         "Release: 0",
                         "DllCanUnloadNow: S_OK",
                         "FreeLibrary: freed",
                     });
  EXPECT_EQ(out.find("not answered"), std::string::npos) << out;
  // The same entries after both rounds: nothing was computed again.
  const size_t first = out.find("cache entries below");
  // Starts one character after the first match, or the same listing would be found again.
  const size_t second = out.find("cache entries below", first + 1);
  ASSERT_NE(second, std::string::npos) << out;
  const size_t end = out.find("Release:", second);
  // The listings contain each "UpdateTime", so an entry computed again in the second round, a
  // second later, would make the two texts differ even with the same result.
  EXPECT_EQ(out.substr(first, out.find("round 2:") - first), out.substr(second, end - second));
}

// With a finisher installed and a monochrome imager the single values
// follow (colour has no entry: it is never cached).
TEST_F(CapsWalkTest, AFinisherAndAMonochromeImagerChangeTheValues) {
  std::string out, err;
  // The data folder differs from the sample only by the added description file, so the changes
  // from 0 to 1 for stapling and from 1 to 0 for colour come from it.
  ASSERT_EQ(Run(false, out, err, DataWith(kFinisherAndMono)), 0) << err;
  EXPECT_EQ(err, "");
  ExpectInOrder(out, {
                         "round 1:",
                         "  DC_STAPLE (30): S_OK, 1 [computed, cache entry written]",
                         "  DC_COLORDEVICE (32): S_OK, 0 [no cache entry]",
                         "cache entries below",
                         "  DC_STAPLE: Result 1, UpdateTime ",
                         "round 2:",
                         "  DC_STAPLE (30): S_OK, 1 [from the cache]",
                         "  DC_COLORDEVICE (32): S_OK, 0 [no cache entry]",
                     });
}

// Under PostScript the plug-in answers its six indices only: the papers the
// PPD maps, the PPD's custom page size (the current custom size) and the
// custom size of the default paper's dimension, named by their forms; the
// duplex unit, the finisher, and the collate rule, which needs the model
// every time, so it has no entry (and the sample, without metafile spooling
// or an electronic sort, cannot collate).
TEST_F(CapsWalkTest, PostScriptAnswersItsOwnIndices) {
  // Both passes use the same root folder, yet each expects its first round to compute its answers,
  // so no cache entry may carry over from one walk to the next.
  for (const bool finisher : {false, true}) {
    SCOPED_TRACE(finisher ? "with a finisher" : "the sample");
    std::string out, err;
    ASSERT_EQ(Run(true, out, err, finisher ? DataWith(kFinisherAndMono) : std::filesystem::path()), 0) << err;
    EXPECT_EQ(err, "");
    // The three paper lists run in step: the fourth entry is 32767, 2000 x 3000, "PostScript
    // Custom Page Size", and the fifth is 256, 2159 x 2794, "Custom Size".
    const std::string papers = "  DC_PAPERS (2): count 0x0004DC01, 5; list 0x0004DC01, 5: 9, 1, 8, 32767, 256";
    const std::string staple = finisher ? "  DC_STAPLE (30): S_OK, 1" : "  DC_STAPLE (30): S_OK, 0";
    // A capability that is not implemented ends after its status, with no list and no note about
    // the cache, because AskRound goes straight on to the next one.
    ExpectInOrder(out, {
                           "core driver: PostScript",
                           "round 1:",
                           papers + " [computed, cache entry written]",
                           "  DC_PAPERSIZE (3): count 0x0004DC01, 5; list 0x0004DC01, 5: 2100 x 2970, 2159 x 2794, "
                           "2970 x 4200, 2000 x 3000, 2159 x 2794 [computed, cache entry written]",
                           "  DC_MINEXTENT (4): E_NOTIMPL, not answered",
                           "  DC_BINS (6): E_NOTIMPL, not answered",
                           "  DC_DUPLEX (7): S_OK, 1 [computed, cache entry written]",
                           "  DC_ENUMRESOLUTIONS (13): E_NOTIMPL, not answered",
                           "  DC_TRUETYPE (15): E_NOTIMPL, not answered",
                           "  DC_PAPERNAMES (16): count 0x0004DC01, 5; list 0x0004DC01, 5: \"A4\", \"Letter\", \"A3\", "
                           "\"PostScript Custom Page Size\", \"Custom Size\" [computed, cache entry written]",
                           "  DC_COLLATE (22): S_OK, 0 [no cache entry]",
                           staple + " [computed, cache entry written]",
                           "  DC_COLORDEVICE (32): E_NOTIMPL, not answered",
                           "  DC_NUP (33): E_NOTIMPL, not answered",
                           "round 2:",
                           papers + " [from the cache]",
                           "  DC_DUPLEX (7): S_OK, 1 [from the cache]",
                           "  DC_COLLATE (22): S_OK, 0 [no cache entry]",
                           staple + " [from the cache]",
                       });
  }
}

TEST_F(CapsWalkTest, WithoutThePlugInItFails) {
  std::ostringstream out, err;
  // Calls the walk directly, because Run always passes the built plug-in; the empty path stands
  // for a tree that builds none.
  EXPECT_EQ(kphost::RunCapsWalk({root_, SourceDir() / "data", "", false}, out, err), 1);
  // Run is not used here, so the release it would do has to be repeated.
  Kppf::CDXDSingleton::ReleaseDescription();
  // The whole error text is compared, so the walk must stop at this first step and add no second
  // message.
  EXPECT_EQ(err.str(),
            "kphost: caps: the user-interface plug-in sheetui.dll that the sample driver lists is not built (this "
            "tree builds no user-interface plug-in)\n");
}

}  // namespace
