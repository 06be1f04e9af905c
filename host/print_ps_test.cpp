// kphost print --core ps: the document through the stand-in PostScript core
// as a PostScript job that reads back with its set-up and each page, which
// Ghostscript renders page by page without a complaint; the arguments that
// do not go with it.
#include "host/print.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "compat/testing/source_tree.h"
#include "compat/winddiui.h"
#include "framework/model/description_cache.h"
#include "framework/platform/resource_handler.h"
#include "host/pscript/ps_job_reader.h"
#include "host/watermark.h"

namespace kphost {
namespace {

class PrintPostScriptTest : public ::testing::Test {
 protected:
  PrintPostScriptTest() {
    static int serial = 0;
    folder_ = std::filesystem::temp_directory_path() /
              ("kp-print-ps-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  ~PrintPostScriptTest() override { std::filesystem::remove_all(folder_); }

  PrintOptions Options(const std::vector<std::string>& settings, int pages) {
    PrintOptions options;
    options.root = folder_ / ("root" + std::to_string(++runs_));
    options.data = compat::testing::SourceDir() / "data";
    options.plugin = KP_RENDERHOOK_PATH;
    options.uiPlugin = KP_SHEETUI_PATH;
    options.settings = settings;
    options.pages = pages;
    options.postScript = true;
    options.show = true;
    options.out = folder_ / "job.ps";
    return options;
  }

  static std::string ReadText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }

  std::filesystem::path folder_;
  int runs_ = 0;
};

TEST_F(PrintPostScriptTest, TheJobReadsBackPageByPageAndGhostscriptRendersEachPage) {
  struct Case {
    std::vector<std::string> settings;
    int pages;
    int boxWidth, boxHeight;  // points
    const char* orientation;
  } cases[] = {
      {{}, 3, 596, 842, "Portrait"},
      {{"PageSize=Letter", "%Orientation=Landscape", "Resolution=300dpi"}, 2, 612, 792, "Landscape"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    const PrintOptions options = Options(c.settings, c.pages);
    std::ostringstream out, err;
    ASSERT_EQ(RunPrint(options, out, err), 0) << out.str() << err.str();
    EXPECT_EQ(err.str(), "");
    // The printer's page language is PostScript; the plug-in ran the
    // document events under the PostScript core and got the DC's DEVMODE
    // from it.
    EXPECT_NE(out.str().find("the printer's page language (PDLKind): PS\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("DOCUMENTEVENT_STARTPAGE: 1"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("render part 1: KQDm selector 4: "), std::string::npos) << out.str();
    const std::string job = ReadText(options.out);
    ReadPostScriptJob read;
    std::string error;
    ASSERT_TRUE(ReadPostScriptJobText(job, read, error)) << error;
    EXPECT_EQ(read.title, "kphost print");
    EXPECT_EQ(read.orientation, c.orientation);
    EXPECT_EQ(read.boundingBox[2], c.boxWidth);
    EXPECT_EQ(read.boundingBox[3], c.boxHeight);
    ASSERT_EQ(read.pages.size(), static_cast<size_t>(c.pages));
    for (int page = 0; page < c.pages; ++page)
      EXPECT_NE(read.pages[static_cast<size_t>(page)].marks.find("(kphost print: page " + std::to_string(page + 1) +
                                                                  ")"),
                std::string::npos);
    EXPECT_NE(out.str().find("PostScript job \"kphost print\": " + std::to_string(c.pages) + " pages"),
              std::string::npos);

    // Ghostscript: exit 0, nothing on standard error, one picture a page.
    const std::filesystem::path pictures = folder_ / ("png" + std::to_string(runs_));
    std::filesystem::create_directories(pictures);
    const std::string command = "gs -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72 -sOutputFile='" +
                                (pictures / "page%d.png").string() + "' '" + options.out.string() + "' >'" +
                                (folder_ / "gs.out").string() + "' 2>'" + (folder_ / "gs.err").string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << command;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "Ghostscript (gs, Debian's ghostscript package) did not run: "
                                      << ReadText(folder_ / "gs.out") << ReadText(folder_ / "gs.err");
    EXPECT_EQ(ReadText(folder_ / "gs.err"), "");
    std::vector<std::string> made;
    for (const auto& entry : std::filesystem::directory_iterator(pictures)) made.push_back(entry.path().filename());
    std::sort(made.begin(), made.end());
    std::vector<std::string> expected;
    for (int page = 1; page <= c.pages; ++page) expected.push_back("page" + std::to_string(page) + ".png");
    EXPECT_EQ(made, expected);
    for (const std::string& name : made) EXPECT_GT(std::filesystem::file_size(pictures / name), 0u) << name;
  }
}

// Where the watermark goes travels with it in the DEVMODE: over each page
// (before showpage), over the first page only, or under each page (at the
// end of its set-up); a page without it has empty pieces.
TEST_F(PrintPostScriptTest, TheWatermarksPlacementReachesTheJob) {
  struct Case {
    std::vector<std::string> settings;
    std::vector<std::string> pages;  // each page's drawing: "over", "under" or "none"
  } cases[] = {
      {{"wmName=Draft"}, {"over", "over"}},
      {{"wmName=Draft", "WatermarkFirstPageOnly=On"}, {"over", "none"}},
      {{"wmName=Draft", "WatermarkOptions=Background"}, {"under", "under"}},
      {{}, {"none", "none"}},
  };
  for (const Case& c : cases) {
    const PrintOptions options = Options(c.settings, 2);
    SCOPED_TRACE(options.root.filename().string());
    std::ostringstream out, err;
    ASSERT_EQ(RunPrint(options, out, err), 0) << out.str() << err.str();
    ReadPostScriptJob read;
    std::string error;
    ASSERT_TRUE(ReadPostScriptJobText(ReadText(options.out), read, error)) << error;
    std::vector<std::string> drawn;
    for (const ReadPage& page : read.pages) {
      std::string where = "none";
      for (const ReadInjection& piece : page.pieces) {
        if (piece.text.empty()) continue;
        where = piece.foundAt == PSINJECT_ENDPAGESETUP ? "under" : piece.foundAt == PSINJECT_SHOWPAGE ? "over" : "?";
      }
      drawn.push_back(where);
    }
    EXPECT_EQ(drawn, c.pages) << out.str();
  }
}

// A watermark the user saved with kphost watermark is kept in the root's
// registry: --set wmName chooses it there, and the job defines and draws
// it; a root without it refuses the name.
TEST_F(PrintPostScriptTest, AWatermarkSavedInTheRootCanBeChosen) {
  const PrintOptions options = Options({"wmName=Mine", "wmText=MINE"}, 1);
  {
    std::ostringstream out, err;
    ASSERT_EQ(RunWatermark({"save", u"Mine", options.root, options.data}, out, err), 0) << err.str();
    Kppf::CResourceAccess::ReleaseModules();
    Kppf::CDXDSingleton::ReleaseDescription();
  }
  std::ostringstream out, err;
  ASSERT_EQ(RunPrint(options, out, err), 0) << out.str() << err.str();
  EXPECT_EQ(err.str(), "");
  const std::string job = ReadText(options.out);
  EXPECT_NE(job.find("globaldict /DrawWatermark {"), std::string::npos) << job;
  EXPECT_NE(job.find("DrawWatermark\r\ngrestore\r\n"), std::string::npos) << job;

  PrintOptions elsewhere = options;
  elsewhere.root = folder_ / "other";
  std::ostringstream otherOut, otherErr;
  EXPECT_EQ(RunPrint(elsewhere, otherOut, otherErr), 1);
  EXPECT_NE(otherErr.str().find("kphost: print: --set wmName: no watermark is named \"Mine\"\n"), std::string::npos)
      << otherErr.str();
}

// --core takes two words; the PostScript core writes a file, so the
// options of the port, the 32-bit print host, the job data and the fax do
// not go with it.
TEST_F(PrintPostScriptTest, ArgumentsThatDoNotGoWithThePostScriptCoreAreRefused) {
  const std::string data = (compat::testing::SourceDir() / "data").string();
  const std::string root = (folder_ / "root").string();
  struct Case {
    std::vector<std::string> extra;
    const char* error;
  } cases[] = {
      {{"--core", "pcl", "--out", "x"}, "--core takes unidrv or ps, not 'pcl'"},
      {{"--core", "ps", "--port", "FILE1:", "--to", "x"}, "--port does not go with --core ps"},
      {{"--core", "ps", "--host32", "--out", "x"}, "--host32 does not go with --core ps"},
      {{"--core", "ps", "--owner", "ann", "--account", "1", "--out", "x"}, "--owner does not go with --core ps"},
      {{"--core", "ps", "--fax-destinations", "2", "--out", "x"}, "--fax-destinations does not go with --core ps"},
      {{"--core", "ps", "--copies", "2", "--out", "x"}, "--copies does not go with --core ps"},
      {{"--core", "ps", "--numbered", "--out", "x"}, "--numbered does not go with --core ps"},
      {{"--core", "ps"}, "--core ps writes the job to --out FILE"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--root", root, "--data", data};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    std::ostringstream out, err;
    EXPECT_EQ(PrintCommand(args, KP_RENDERHOOK_PATH, KP_SHEETUI_PATH, "", out, err), 2) << c.error;
    EXPECT_EQ(err.str().rfind(std::string("kphost: print: ") + c.error + "\n", 0), 0u) << err.str();
  }
}

}  // namespace
}  // namespace kphost
